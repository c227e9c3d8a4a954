#include "monitor/MonMapping.h"

#include <cstdlib>

#include "link/Comm_base.h"
#include "params/Para_ds.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr std::uint16_t kRegP2_08 = 0x210;
constexpr std::uint16_t kRegGroupCount = 0xFE02, kRegGroupSelect = 0xFE04, kRegGroupSize = 0xFE06;
constexpr std::uint16_t kRegMap = 70, kRegMapHigh = 78, kRegSel = 34;

std::uint32_t Word32(const std::uint16_t* w) {
    return static_cast<std::uint32_t>(w[0]) | static_cast<std::uint32_t>(w[1]) << 16;
}

// A trimmed decimal number; false with the conversion's error text.
bool ToInt(const std::string& text, int& out, std::string& error) {
    const auto b = text.find_first_not_of(" \t");
    const auto e = text.find_last_not_of(" \t");
    const std::string t = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    char* end = nullptr;
    const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || v < -1000000 || v > 1000000) {
        error = "'" + t + "' is not a valid integer value";
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool ReadR7MonConfig(BASE_COMM& comm, R7MonConfig& cfg) {
    std::uint16_t w1 = 0, w2 = 0;
    if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2)) return false;
    bool ok = false;
    std::uint16_t count = 0;
    if (comm.Write_1(kRegP2_08, w1) && comm.Write_1(kRegP2_08, w2) && comm.Read_N(kRegGroupCount, 1, &count)) {
        ok = true;
        const int groups = count & 0xFF;
        std::vector<int> sizes(static_cast<std::size_t>(groups), 0);
        for (int g = 0; g < groups; ++g) {
            std::uint16_t size = 0;
            if (comm.Write_1(kRegGroupSelect, static_cast<std::uint16_t>(g)) && comm.Read_N(kRegGroupSize, 1, &size))
                sizes[static_cast<std::size_t>(g)] = static_cast<std::int16_t>(size);
            else
                ok = false;  // that group then offers no index
        }
        cfg.groupSizes = std::move(sizes);
        std::uint16_t w[10];
        if (comm.Read_N(kRegMap, 8, w))
            for (int n = 0; n < 4; ++n) cfg.map[n] = Word32(w + 2 * n);
        if (comm.Read_N(kRegMapHigh, 8, w))
            for (int n = 0; n < 4; ++n) cfg.map[4 + n] = Word32(w + 2 * n);
        if (comm.Read_N(kRegSel, 10, w))
            for (int n = 0; n < 5; ++n) cfg.sel[n] = static_cast<std::int32_t>(Word32(w + 2 * n));
    }
    // The closing pair, whatever happened after the unlock.
    const std::string reason = gLastError.get();
    if (comm.Write_1(kRegP2_08, 0)) comm.Write_1(kRegP2_08, w2);
    if (!ok) gLastError = reason;
    return ok;
}

bool CheckMapRows(const std::array<MapRowText, 8>& rows, const std::vector<int>& sizes,
                  std::array<std::uint32_t, 8>& words, std::string& error) {
    std::array<std::uint32_t, 8> out{};
    const int groups = static_cast<int>(sizes.size());
    auto inRange = [&](int g, int i) {
        return g >= 0 && g < groups && i >= 0 && i < sizes[static_cast<std::size_t>(g)];
    };
    for (int n = 0; n < 8; ++n) {
        const MapRowText& r = rows[static_cast<std::size_t>(n)];
        int lg = 0, li = 0, hg = 0, hi = 0;
        if (!ToInt(r.lg, lg, error) || !ToInt(r.li, li, error) || !ToInt(r.hg, hg, error) || !ToInt(r.hi, hi, error))
            return false;
        if (!inRange(lg, li) || !inRange(hg, hi)) {
            error = GetCaptionMsg("R7_Mon_Item", 200 + n, "MAP#" + std::to_string(n + 1)) + " " +
                    GetFormMsg("MonState_F", 11, "out of the range of parameter index!");
            return false;
        }
        out[static_cast<std::size_t>(n)] = static_cast<std::uint32_t>(lg) << 8 | static_cast<std::uint32_t>(li) |
                                           static_cast<std::uint32_t>(hi) << 16 | static_cast<std::uint32_t>(hg) << 24;
    }
    words = out;
    return true;
}

bool WriteMapWords(BASE_COMM& comm, const std::array<std::uint32_t, 8>& words) {
    std::uint16_t w[16];
    for (int n = 0; n < 8; ++n) {
        w[2 * n] = static_cast<std::uint16_t>(words[static_cast<std::size_t>(n)] & 0xFFFF);
        w[2 * n + 1] = static_cast<std::uint16_t>(words[static_cast<std::size_t>(n)] >> 16);
    }
    return comm.Write_N(kRegMap, 8, w) && comm.Write_N(kRegMapHigh, 8, w + 8);
}

std::string DescribeMapWord(std::uint32_t word, const DeviceID& id) {
    auto part = [&](int g, int i) {
        const std::string p = std::to_string(g) + "-" + std::to_string(i);
        return " [P" + p + ":" + GetParaText(g, i, "P" + p, id) + "]";
    };
    const int g = (word >> 8) & 0xFF, i = word & 0xFF, G = (word >> 24) & 0xFF, I = (word >> 16) & 0xFF;
    std::string out;
    if ((word >> 16) != (word & 0xFFFF)) out = part(G, I) + ", ";
    return out + part(g, i);
}

}  // namespace kivo
