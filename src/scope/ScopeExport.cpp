/*
 * Turns a scope recording held in ring queues into column text, workbook sheets, INI text and grid
 * cells, and into the points of a printed trace. Samples are read here through SlotFromOldest,
 * which maps a distance from the oldest sample to a ring slot; OffsetFromOldest is its inverse and
 * converts the display start of a continuous recording. The builders make the complete content in
 * memory first, and thin save functions then hand it to a writer. Write index and count are read
 * anew for each sample, so a queue must not be written to during a call.
 */
#include "scope/ScopeExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "link/Scope_ds.h"
#include "platform/file/SafeFile.h"
#include "platform/ini/MemIniFile.h"
#include "shell/Globals.h"

namespace kivo {

namespace {

// Four digits are the minimum width, not a limit: 5 gives 0x0005, while -2 gives 0xFFFFFFFE,
// because the value passes through 32 bits before it is printed.
std::string Hex4(std::int64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%04X", static_cast<unsigned>(static_cast<std::int32_t>(v)));
    return b;
}
std::string Hex8(std::int64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(static_cast<std::int32_t>(v)));
    return b;
}
// A real number in general format (up to 15 significant digits).
std::string General(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}
// Bytes a text takes in the binary layout: a 2-byte length, at most 65535 bytes of text, then 1 to
// 16 bytes of padding. Five characters give 7 + 9 = 16; fourteen give 16 + 16 = 32, since a full
// block is padded too.
std::uint64_t TextBlock(const std::string& s) { return Block16(std::min<std::size_t>(s.size(), 0xFFFF) + 2); }

// The base channel alone sets the recording's sample count. An index outside 0..3, an absent
// channel or one without a queue counts as 0.
std::int64_t BaseCount(const SCOPE_FILE_IN& in) {
    if (in.baseCh < 0 || in.baseCh > 3) return 0;
    const CSCP_CHITEM_II* b = in.ch[static_cast<std::size_t>(in.baseCh)];
    return b && b->queue ? b->queue->Count() : 0;
}

// The failed step recorded in e selects the message, so a target that could not be created reads
// differently from a broken write. A null error is allowed and drops the reason.
bool WriteWhole(const std::string& fileName, const std::string& text, std::string* error) {
    SAFE_WRITE_ERROR e;
    if (WriteFileReplacing(fileName, text.data(), text.size(), &e)) return true;
    if (error)
        *error = std::string(e.step == SafeWriteStep::Create ? "Can't Open for writing file !"
                                                             : "Writing SCP Code Error !") +
                 "\n" + fileName + ": " + std::strerror(e.error);
    return false;
}

}  // namespace

// With capacity 10, write index 3 and 10 samples held, the oldest sample sits in slot 3, so slot 1
// is 8 places after it. A queue of capacity 0 gives 0 instead of dividing by it.
std::int64_t OffsetFromOldest(const CQueue_Short& q, std::int32_t pos) {
    const std::int64_t cap = q.Capacity();
    if (cap <= 0) return 0;
    // Index minus count can be negative and % keeps that sign, so one capacity is added to get
    // back into 0..cap-1; the distance below needs the same step.
    std::int64_t oldest = (static_cast<std::int64_t>(q.WriteIndex()) - q.Count()) % cap;
    if (oldest < 0) oldest += cap;
    std::int64_t d = (pos - oldest) % cap;
    return d < 0 ? d + cap : d;
}

// Undoes OffsetFromOldest: with capacity 10, write index 3 and 10 samples, k = 8 gives (3 - 10 +
// 8) % 10 = slot 1. It does not check k against the count; callers keep k within the samples held.
std::int32_t SlotFromOldest(const CQueue_Short& q, std::int64_t k) {
    const std::int64_t cap = q.Capacity();
    if (cap <= 0) return 0;
    std::int64_t s = (static_cast<std::int64_t>(q.WriteIndex()) - q.Count() + k) % cap;
    return static_cast<std::int32_t>(s < 0 ? s + cap : s);
}

std::string ScopeDisplayText(const std::array<const CSCP_CHITEM_II*, 4>& ch, const std::array<std::string, 4>& names,
                             int scopeType, int baseCh) {
    const bool type1 = scopeType == SCOPE_R_CONTI;
    std::array<std::int64_t, 4> from{};
    for (std::size_t i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II* c = ch[i];
        if (!c) continue;
        // ScopeColumnText counts from the oldest sample, so a ring position has to be converted
        // first; for the other scope types the start already is such an offset.
        from[i] = type1 && c->queue ? OffsetFromOldest(*c->queue, c->start) : c->start;
    }
    std::int64_t lines = 0;
    if (baseCh >= 0 && baseCh < 4 && ch[static_cast<std::size_t>(baseCh)]) {
        const CSCP_CHITEM_II& b = *ch[static_cast<std::size_t>(baseCh)];
        lines = static_cast<std::int64_t>(b.end) - b.start + 1;
        // A view from slot 8 to slot 2 in a ring of 10 gives 2 - 8 + 1 = -5, and adding 10 makes 5
        // lines: slots 8, 9, 0, 1, 2.
        if (type1 && lines <= 0 && b.queue) lines += b.queue->Capacity();
        // Samples left from the view's start on: 7 held with a start offset of 4 leave 3 lines.
        // Without a queue this is 0, so only the headings are produced.
        const std::int64_t held = b.queue ? b.queue->Count() - from[static_cast<std::size_t>(baseCh)] : 0;
        lines = std::max<std::int64_t>(0, std::min(lines, held));
    }
    return ScopeColumnText(ch, names, lines, &from);
}

std::vector<std::array<int, 2>> PrintTracePoints(const CSCP_CHITEM_II& c, int scopeType, int left, int top) {
    std::vector<std::array<int, 2>> out;
    if (!c.queue) return out;
    const CQueue_Short& q = *c.queue;
    const bool type1 = scopeType == SCOPE_R_CONTI;
    const std::int64_t from = type1 ? OffsetFromOldest(q, c.start) : c.start;
    std::int64_t count = static_cast<std::int64_t>(c.end) - c.start + 1;
    if (type1 && count <= 0) count += q.Capacity();
    // The upper bound keeps every read within the samples held; the lower bound matters because a
    // start beyond the newest sample makes the difference negative, which the reserve below could
    // not take.
    count = std::max<std::int64_t>(0, std::min<std::int64_t>(count, q.Count() - from));
    const double xStep =
        4620.0 / static_cast<double>(std::max<std::int64_t>(1, static_cast<std::int64_t>(c.end) - c.start));
    // MaxV lies on the top edge and y grows downwards: with a range of 0..100, value 25 lands at
    // 75 * 23.4 = 1755 below top. Values outside the range are not clipped.
    const double yScale = 2340.0 / static_cast<double>(std::max<std::int64_t>(1, c.MaxV - c.MinV));
    out.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int32_t v = q.ValueAt(SlotFromOldest(q, from + k));
        out.push_back({static_cast<int>(left + static_cast<double>(k) * xStep),
                       static_cast<int>(static_cast<double>(c.MaxV - v) * yScale + top)});
    }
    return out;
}

bool SaveScopeDisplayText(const std::string& fileName, const std::array<const CSCP_CHITEM_II*, 4>& ch,
                          const std::array<std::string, 4>& names, int scopeType, int baseCh, std::string* error) {
    return WriteWhole(fileName, ScopeDisplayText(ch, names, scopeType, baseCh), error);
}

std::vector<office::WB_SHEET> ScopeWorkbookSheets(const SCOPE_FILE_IN& in, const std::array<std::string, 4>& names,
                                                  int shownCount) {
    std::vector<office::WB_SHEET> sheets(1);
    sheets.reserve(5);  // the header sheet stays where h refers to it
    // Later rounds of the channel loop still write through h after sheets were appended. Room for
    // one header and four channels rules out the reallocation that would leave h dangling.
    office::WB_SHEET& h = sheets[0];
    h.name = "Scp Header Information";
    const std::int64_t n = BaseCount(in);
    // Size computed from the text blocks of the note and the used channels, not measured from a
    // file; it only ends up in cell (9, 2).
    std::uint64_t total = 128 + TextBlock(in.note);
    for (const CSCP_CHITEM_II* c : in.ch)
        if (c && c->bUsed) total += 16 + TextBlock(c->asFormat) + TextBlock(c->asChName);
    h.Set(1, 1, Hex4(0x6660));
    h.Set(1, 2, Hex4(0x1001));
    h.Set(1, 3, Hex8(in.dev.DeviceTypeCode()));
    h.Set(1, 4, Hex8(in.dev.subtype));
    h.Set(9, 1, Hex4(in.inf.nFlag));
    h.Set(9, 2, Hex4(static_cast<std::int64_t>(total)));
    h.Set(9, 3, Hex4(shownCount));
    h.Set(9, 4, Hex4(in.inf.nTrigType));
    h.Set(9, 5, Hex8(in.inf.nTrgLevel));
    h.Set(9, 6, Hex8(n));
    h.Set(10, 1, Hex4(in.inf.nCatchFreqFT));
    h.Set(10, 2, Hex4(in.inf.nCatchPoins));
    h.Set(10, 3, Hex4(in.inf.nScopeSec));
    h.Set(10, 4, Hex4(in.inf.nScopeType));
    h.Set(17, 1, Hex4(static_cast<std::int64_t>(in.note.size())));
    h.Set(17, 2, in.note);
    const bool type1 = in.inf.nScopeType == SCOPE_R_CONTI;
    for (int c = 0; c < 4; ++c) {
        const CSCP_CHITEM_II* it = in.ch[static_cast<std::size_t>(c)];
        if (!it || !it->bUsed) continue;
        // Each channel has a fixed place whether or not its neighbours are used: CH1 starts at row
        // 19, CH2 at 23, CH4 at 31. Three rows are filled and the fourth stays empty.
        const int r = 19 + 4 * c;
        h.Set(r, 1, Hex4(c + 1));
        h.Set(r, 2, Hex4(it->nIdx));
        h.Set(r, 3, Hex8(it->nChFlag));
        h.Set(r, 4, General(it->dCH_Scaler));
        h.Set(r + 1, 1, Hex4(static_cast<std::int64_t>(it->asFormat.size())));
        h.Set(r + 1, 2, it->asFormat);
        const std::string& name = names[static_cast<std::size_t>(c)];
        h.Set(r + 2, 1, Hex4(static_cast<std::int64_t>(name.size())));
        h.Set(r + 2, 2, name);
        office::WB_SHEET s;
        s.name = "Channel" + std::to_string(c + 1);
        const CQueue_Short* q = it->queue;
        // A channel without a queue counts 0 samples, so the loops never touch the null pointer;
        // its sheet is still added, empty.
        const std::int64_t count = q ? q->Count() : 0;
        for (std::int64_t k = 0; k < count; ++k)
            s.Set(static_cast<int>(k / 16 + 1), static_cast<int>(k % 16 + 1), Hex4(q->ValueAt(SlotFromOldest(*q, k))));
        if (type1) {
            // For 40 samples the values fill rows 1 to 3 and b is 12, so the steps start at row
            // 13, clear of the values.
            const std::int64_t b = count / 16 + 10;
            for (std::int64_t k = 0; k < count; ++k) {
                const float step = q->TimeStepAt(SlotFromOldest(*q, k));
                std::uint32_t bits;
                // Copies the bit pattern instead of converting the number, so a step of 1.0
                // appears as 0x3F800000.
                std::memcpy(&bits, &step, 4);
                s.Set(static_cast<int>(k / 16 + b + 1), static_cast<int>(k % 16 + 1),
                      Hex8(static_cast<std::int32_t>(bits)));
            }
        }
        sheets.push_back(std::move(s));
    }
    return sheets;
}

std::string ScopeWorkbookName(const std::string& fileName) {
    // Searching for the slash too keeps a dot in a directory name from counting as an extension:
    // in "a.xls/data" the last hit is the slash and the name stays as it is.
    const std::size_t dot = fileName.find_last_of("./");
    if (dot != std::string::npos && fileName[dot] == '.') {
        std::string ext = fileName.substr(dot + 1);
        // The cast to unsigned char is required, since tolower is undefined for negative char
        // values. Only the copy is lowered: "A.XLS" becomes "A.XLSx".
        for (char& x : ext) x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
        if (ext == "xls") return fileName + "x";
    }
    return fileName;
}

bool SaveScopeExcel(const std::string& fileName, const SCOPE_FILE_IN& in, const std::array<std::string, 4>& names,
                    int shownCount) {
    std::string error;
    if (office::WriteWorkbook(ScopeWorkbookName(fileName), ScopeWorkbookSheets(in, names, shownCount), &error))
        return true;
    gLastError = "Save Scope Data as Excel File Failed!\n\n" + error;
    return false;
}

std::string ScopeIniText(const SCOPE_FILE_IN& in) {
    CMemIniFile ini;
    ini.WriteInteger("Header", "FileCode", 26166);
    ini.WriteInteger("Header", "FileVer", 4098);
    ini.WriteInteger("Header", "DEV1", in.dev.DeviceTypeCode());
    ini.WriteInteger("Header", "DEV2", in.dev.subtype);
    const char* sub = "SubHeader";
    ini.WriteInteger(sub, "SubFlag", in.inf.nFlag);
    ini.WriteInteger(sub, "SubH_Size", 144);
    ini.WriteInteger(sub, "ChNo", 4);
    ini.WriteInteger(sub, "TrgType", in.inf.nTrigType);
    ini.WriteInteger(sub, "TrgLevel", in.inf.nTrgLevel);
    ini.WriteInteger(sub, "DataSize", static_cast<int>(BaseCount(in)));
    ini.WriteInteger(sub, "CatchFT", in.inf.nCatchFreqFT);
    ini.WriteInteger(sub, "CatchPoint", in.inf.nCatchPoins);
    ini.WriteInteger(sub, "ScpSec", in.inf.nScopeSec);
    ini.WriteInteger(sub, "ScpType", in.inf.nScopeType);
    ini.WriteInteger(sub, "HLBaud", in.inf.nH_L_Baud_old);
    ini.WriteInteger(sub, "LTUnit", in.inf.nL_T_Unit);
    ini.WriteString(sub, "Note", in.note);
    const bool type1 = in.inf.nScopeType == SCOPE_R_CONTI;
    for (int c = 0; c < 4; ++c) {
        const CSCP_CHITEM_II* it = in.ch[static_cast<std::size_t>(c)];
        const std::string sec = "CH" + std::to_string(c + 1);
        // An absent channel gets no section, while a present but unused one is written in full
        // with ChUsed 0.
        if (!it) continue;
        ini.WriteInteger(sec, "ChUsed", it->bUsed ? 1 : 0);
        ini.WriteInteger(sec, "CHn", c + 1);
        ini.WriteInteger(sec, "ChFlag", it->nChFlag);
        ini.WriteString(sec, "ChScaler", General(it->dCH_Scaler));
        ini.WriteInteger(sec, "ChIdx2", it->nIdx);
        ini.WriteString(sec, "ChFmt", it->asFormat);
        ini.WriteString(sec, "ChName", it->asChName);
        const CQueue_Short* q = it->queue;
        const std::int64_t count = q ? q->Count() : 0;
        std::string values, steps;
        for (std::int64_t j = 1; j <= count; ++j) {
            const std::int32_t slot = SlotFromOldest(*q, j - 1);
            values += std::to_string(q->ValueAt(slot)) + ",";
            // A float widened to double shows its stored value: a step of 0.1 is written as
            // 0.100000001490116.
            if (type1) steps += General(q->TimeStepAt(slot)) + ",";
            // Values go out in lines of 100, each ending in a comma, with the last line taking the
            // rest. With 250 samples, j = 250 gives key (250 + 99) / 100 = 3, holding samples 201
            // to 250.
            if (j % 100 == 0 || j == count) {
                const std::string key = std::to_string((j + 99) / 100);
                ini.WriteString(sec + "Val", key, values);
                if (type1) ini.WriteString(sec + "Tme", key, steps);
                values.clear();
                steps.clear();
            }
        }
    }
    return ini.GetText();
}

bool SaveScopeIniFile(const std::string& fileName, const SCOPE_FILE_IN& in) {
    std::string error;
    if (WriteWhole(fileName, ScopeIniText(in), &error)) return true;
    gLastError = "Save File Failed!\n" + error;
    return false;
}

std::string ScopeGridCell(const std::array<const CSCP_CHITEM_II*, 4>& ch, std::int64_t k) {
    std::string out;
    for (int c = 0; c < 3; ++c) {
        const CSCP_CHITEM_II* it = ch[static_cast<std::size_t>(c)];
        if (!it || !it->bUsed) continue;
        const CQueue_Short* q = it->queue;
        // A position outside the held samples shows 0 rather than dropping the channel. The
        // narrowing happens before scaling: 40000 becomes -25536, and with a scale of 0.5 CH1
        // reads "[1]-25536(-12768),".
        const auto v = static_cast<std::int16_t>(q && k >= 0 && k < q->Count() ? q->ValueAt(SlotFromOldest(*q, k)) : 0);
        out += "[" + std::to_string(c + 1) + "]" + std::to_string(v) + "(" + General(v * it->dCH_Scaler) + "),";
    }
    return out;
}

}  // namespace kivo
