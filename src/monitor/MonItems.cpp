#include "monitor/MonItems.h"

#include <cstdio>
#include <vector>
#include <mutex>

#include "shell/Texts.h"

namespace kivo {

namespace {

struct ScaleOf {
    int code;
    float scale;
    const char* format;
};

template <std::size_t N>
void AddRun(std::vector<CMonItemSel>& rows, int firstCode, int lastCode, int& no, bool sel,
            const ScaleOf (&scales)[N]) {
    for (int c = firstCode; c <= lastCode; ++c) {
        const ScaleOf* s = nullptr;
        for (const auto& e : scales)
            if (e.code == c) s = &e;
        if (s != nullptr && c < 200)
            rows.emplace_back(sel, static_cast<std::int16_t>(no), s->format, s->scale, c);
        else
            rows.emplace_back(sel, static_cast<std::int16_t>(no), c);
        ++no;
    }
}

constexpr ScaleOf kR7Scales[] = {{7, 0.1f, "%0.1f"}, {8, 0.01f, "%0.2f"}, {10, 0.01f, "%0.2f"}};
constexpr ScaleOf kRScales[] = {{9, 0.01f, "%0.2f"}, {11, 0.01f, "%0.2f"}, {16, 0.1f, "%0.1f"}};
constexpr ScaleOf kTScales[] = {{7, 0.01f, "%0.2f"}, {9, 0.01f, "%0.2f"}, {10, 0.01f, "%0.2f"}, {14, 0.1f, "%0.1f"}};

// Built once; the rows never move afterwards.
CMonItemSel* Build(int which, int& count) {
    static std::vector<CMonItemSel> tables[4];
    static std::once_flag once;
    std::call_once(once, [] {
        int no = 0;
        AddRun(tables[0], 0, 18, no, true, kR7Scales);
        AddRun(tables[0], 200, 207, no, false, kR7Scales);
        AddRun(tables[0], 300, 304, no, false, kR7Scales);
        no = 0;
        AddRun(tables[1], 2, 16, no, true, kRScales);
        AddRun(tables[1], 33, 34, no, true, kRScales);
        AddRun(tables[1], 200, 207, no, false, kRScales);
        AddRun(tables[1], 300, 304, no, false, kRScales);
        no = 0;
        AddRun(tables[2], 2, 16, no, true, kRScales);
        AddRun(tables[2], 33, 34, no, true, kRScales);
        no = 18;  // 17 is skipped
        AddRun(tables[2], 42, 43, no, true, kRScales);
        AddRun(tables[2], 200, 207, no, false, kRScales);
        AddRun(tables[2], 300, 304, no, false, kRScales);
        no = 0;
        AddRun(tables[3], 0, 15, no, true, kTScales);
        AddRun(tables[3], 200, 207, no, false, kTScales);
        AddRun(tables[3], 300, 304, no, false, kTScales);
    });
    count = static_cast<int>(tables[which].size());
    return tables[which].data();
}

MonTable Table(int which, const char* section) {
    MonTable t;
    t.items = Build(which, t.count);
    t.section = section;
    return t;
}

}  // namespace

MonTable MonTableR7() { return Table(0, "R7_Mon_Item"); }
MonTable MonTableR() { return Table(1, "R_Mon_Item"); }
MonTable MonTableRP() { return Table(2, "RP_Mon_Item"); }
MonTable MonTableT() { return Table(3, "T_Mon_Item"); }

MonTable ChooseMonTable(const DeviceID& id) {
    if (id.family != 3) return {};
    switch (id.series) {
    case 4: return MonTableR7();
    case 5: return id.subtype == 0 || id.subtype == 1 ? MonTableR7() : MonTable{};
    case 1:
        if (id.subtype == 0 || id.subtype == 4) return MonTableR();
        if (id.subtype == 1) return MonTableRP();
        return {};
    case 2: return id.subtype == 0 ? MonTableT() : MonTable{};
    default: return {};
    }
}

std::string MonItemName(const MonTable& table, const CMonItemSel& item) {
    return GetCaptionMsg(table.section, item.code, "< Empty Item >");
}

std::string FormatMonValue(const CMonItemSel& item, std::int32_t value) {
    char buf[64];
    if (item.code >= 300) {
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(value));
    } else if (item.code >= 200) {
        const auto u = static_cast<std::uint32_t>(value);
        std::snprintf(buf, sizeof buf, "[%d],[%d]", static_cast<std::int16_t>(u >> 16),
                      static_cast<std::int16_t>(u & 0xFFFF));
    } else {
        std::snprintf(buf, sizeof buf, item.format.c_str(), static_cast<double>(value) * item.scale);
    }
    return buf;
}

}  // namespace kivo
