/*
 * Keeps the capture and compare settings with their value arrays in a CAP_CMP_MODEL and moves them
 * between edit texts, .cac files and the drive. Taking the edits, reading a file and reading an
 * area or the whole array fill a copy, which replaces the model only on success. Drive work runs
 * under the COM-port lock. Array values pass through a window: the start index goes to P5-11, then
 * P5-12 is read or written repeatedly. Burning takes two steps, CcBurnStart and then CcBurnPoll
 * until it reports the end.
 */
#include "motion/CapCmp_ds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "motion/PrTools.h"
#include "platform/file/SafeFile.h"
#include "platform/ini/MemIniFile.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

// The default text stands in the code, so each call shows what the message says.
std::string Msg(int id, const std::string& def) { return GetMsg("CapCmp_F", id, def); }

std::string Trimmed(const std::string& s) {
    // The cast to unsigned char is needed because isspace is undefined for negative values, which
    // plain char can give for non-ASCII bytes. A text of blanks alone becomes empty.
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The text the class library gives for a failed integer conversion.
std::string NotAnInteger(const std::string& text) { return "'" + Trimmed(text) + "' is not a valid integer value"; }

// The drive takes a 32-bit value as two registers, low half first. Going through unsigned keeps
// the shift defined for negative numbers: -2 gives 0xFFFE and 0xFFFF.
std::uint16_t Lo(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); }
std::uint16_t Hi(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16); }
// Keeps the low 16 bits and reads them as signed, so 40000 becomes -25536.
std::int16_t S16(std::int32_t v) { return static_cast<std::int16_t>(Lo(v)); }

// The lock held by an operation until it ends.
class Held {
public:
    // Unlocks only what this object took. An operation that failed to get the lock must not give
    // back the lock of another owner.
    ~Held() {
        if (held_) UnlockCom();
    }
    bool Lock(int owner, std::string& err) {
        held_ = LockCom(owner);
        if (!held_) err = gLastError.get();
        return held_;
    }
    bool Open(int owner, const std::string& wrongModel, DeviceID& dev, std::string& err) {
        // CcOpenR7 has already unlocked when it returns false, so held_ must be false then, or the
        // destructor would unlock a second time.
        return held_ = CcOpenR7(owner, wrongModel, dev, err);
    }

private:
    bool held_ = false;
};

// `n` counts 32-bit values here, while WriteWords counts single registers. The caller holds the
// port lock and passes the heading in `fail`; the cause is added behind it.
bool ReadInts(std::uint16_t addr, std::uint16_t n, std::int32_t* v, const std::string& fail, std::string& err) {
    if (!GetComm()->Read_N_INT(addr, n, v)) {
        err = fail + DriveFailureText(GetComm().get());
        return false;
    }
    return true;
}

bool WriteWords(std::uint16_t addr, std::initializer_list<std::uint16_t> words, const std::string& fail,
                std::string& err) {
    // The number of words in the braces is the number of registers written, so one word writes a
    // single register and leaves the one after it alone.
    const std::vector<std::uint16_t> w(words);
    if (!GetComm()->Write_N(addr, static_cast<std::uint16_t>(w.size()), w.data())) {
        err = fail + DriveFailureText(GetComm().get());
        return false;
    }
    return true;
}

// Values through the array window from the index the drive holds: two per
// 4-register read, an odd last one alone.
bool ReadWindow(std::vector<std::int32_t>& vals, const std::string& fail, std::string& err) {
    // The size of `vals` decides how much is read, so it must be set before. Five values take two
    // reads of two and one of one. The test i + 1 < n, unlike i < n - 1, also holds for an empty
    // vector, where n - 1 would wrap around.
    const std::size_t n = vals.size();
    for (std::size_t i = 0; i + 1 < n; i += 2)
        if (!ReadInts(kCcRegP512, 2, &vals[i], fail, err)) return false;
    return n % 2 == 0 || ReadInts(kCcRegP512, 1, &vals[n - 1], fail, err);
}

// The array size in the first register of P5-10, refused outside 0..4096.
bool ReadArraySize(std::int32_t& size, const std::string& fail, std::string& err) {
    std::uint16_t w[2] = {0, 0};
    if (!GetComm()->Read_N(kCcRegP510, 2, w)) {
        err = fail + DriveFailureText(GetComm().get());
        return false;
    }
    // Read as signed, so a register of 0xFFFF is -1 and is refused instead of passing as 65535.
    // `size` changes only after the check.
    const std::int16_t s = static_cast<std::int16_t>(w[0]);
    if (s < 0 || s > kCcMaxCount) {
        err = fail + "The drive gave the data array size " + std::to_string(s) + " (0~" + std::to_string(kCcMaxCount) +
              ")";
        return false;
    }
    size = s;
    return true;
}

bool Resize(std::vector<std::int32_t>& vals, std::int32_t& count, std::int32_t n, const std::string& fail,
            std::string& err) {
    // Checked before the vector is touched, so a count of -1 or 4097 neither allocates memory nor
    // changes the old values.
    if (n < 0 || n > kCcMaxCount) {
        err = fail + "The count " + std::to_string(n) + " is out of range (0~" + std::to_string(kCcMaxCount) + ")";
        return false;
    }
    // The vector and its count change together and agree from here on. The old values are lost:
    // the new elements are all 0.
    vals.assign(static_cast<std::size_t>(n), 0);
    count = n;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- model

bool InitCAPAry(CAP_CMP_MODEL& m, std::int32_t n, std::string& err) {
    // The count and the vector must be changed through this call, since the loops over the
    // captured values trust nTotCapNo.
    return Resize(m.CapVals, m.nTotCapNo, n, "InitCAPAry() failed! \n", err);
}

bool InitCMPAry(CAP_CMP_MODEL& m, std::int32_t n, std::string& err) {
    return Resize(m.CmpVals, m.nTotCmpNo, n, "InitCMPAry() failed! \n", err);
}

bool InitDataAry(CAP_CMP_MODEL& m, std::int32_t n, std::string& err) {
    // Sets nNowArySize, the size of the array in the model. nDrvArySize, the size the drive
    // reported, is a separate number and stays as it is.
    return Resize(m.AryVals, m.nNowArySize, n, "InitCMPAry() failed! : \nInitial Dara Array Failed! \n", err);
}

void NewCapCmpModel(CAP_CMP_MODEL& m) {
    // The text is not looked at: the sizes 1, 1 and 800 used below lie within the limit, so none
    // of the three calls can refuse.
    std::string err;
    m.P5_36 = 0;
    m.P5_37 = 0;
    m.P5_38 = 1;
    // 8208 is 2 * 4096 + 1 * 16, which DecodeP539 gives back as u = 2 and y = 1 with all else 0.
    // The enable bit is clear.
    m.P5_39 = 8208;
    m.P5_76 = 0;
    InitCAPAry(m, 1, err);
    m.P5_56 = 50;
    m.P5_57 = 0;
    m.P5_58 = 1;
    // 6553616 is 100 * 65536 + 1 * 16, so cba = 100 and y = 1, again with the enable bit clear.
    m.P5_59 = 6553616;
    InitCMPAry(m, 1, err);
    m.P5_10 = 800;
    m.P5_11 = m.P5_12 = m.P5_13 = 0;
    m.P5_81 = 100;
    m.P5_82 = 5;
    InitDataAry(m, m.P5_10, err);
}

std::int32_t ComposeP539(const CAP_WORD& w) {
    // The flags take bits 1 to 3, and y, z and u take four bits each from bit 4 up. With x1, y = 1
    // and u = 2 the sum is 2 + 16 + 8192 = 8210. The fields must be 0 to 15: nothing is masked, so
    // y = 16 would count as z = 1.
    const std::uint32_t v = (w.x1 ? 2u : 0u) + (w.x2 ? 4u : 0u) + (w.x3 ? 8u : 0u) +
                            static_cast<std::uint32_t>(w.y) * 16u + static_cast<std::uint32_t>(w.z) * 256u +
                            static_cast<std::uint32_t>(w.u) * 4096u;
    // Bit 0 is the enable bit and has no field in CAP_WORD. CacTakeTexts adds it afterwards from
    // the model.
    return static_cast<std::int32_t>(v & ~1u);
}

std::int32_t ComposeP559(const CMP_WORD& w) {
    // The layout differs from P5-39: there are two flags, and cba starts at bit 16. Bits 3 and 12
    // to 15 have no field and come out as 0.
    const std::uint32_t v = (w.x1 ? 2u : 0u) + (w.x2 ? 4u : 0u) + static_cast<std::uint32_t>(w.y) * 16u +
                            static_cast<std::uint32_t>(w.z) * 256u + static_cast<std::uint32_t>(w.cba) * 65536u;
    return static_cast<std::int32_t>(v & ~1u);
}

CAP_WORD DecodeP539(std::int32_t word) {
    // The inverse of ComposeP539, taken unsigned so that the shifts bring in zeros. In v >> 4 &
    // 0xF the shift binds first. The enable bit is dropped and must be read from the word itself.
    const auto v = static_cast<std::uint32_t>(word);
    return CAP_WORD{(v & 2) != 0,
                    (v & 4) != 0,
                    (v & 8) != 0,
                    static_cast<int>(v >> 4 & 0xF),
                    static_cast<int>(v >> 8 & 0xF),
                    static_cast<int>(v >> 12 & 0xF)};
}

CMP_WORD DecodeP559(std::int32_t word) {
    const auto v = static_cast<std::uint32_t>(word);
    // cba is twelve bits wide, 0 to 4095. 6553616 >> 16 is 100.
    return CMP_WORD{(v & 2) != 0, (v & 4) != 0, static_cast<int>(v >> 4 & 0xF), static_cast<int>(v >> 8 & 0xF),
                    static_cast<int>(v >> 16 & 0xFFF)};
}

bool CcParseInt(const std::string& text, std::int32_t& out) {
    // The whole text must be a decimal number with at most one sign. " +12 " gives 12, while "",
    // "-", "1 2" and "0x10" fail. `out` is written only on success, which the callers that pass
    // model fields rely on.
    const std::string t = Trimmed(text);
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    if (i >= t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        v = v * 10 + (t[i] - '0');
        // Stopping here keeps `v` from overflowing on a long row of digits. 2147483648 itself must
        // still pass, because with a minus sign it is the smallest valid value; the check after
        // the loop refuses it without one.
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::string CcLabel(std::int32_t i) {
    char b[24];
    // Padded to three digits but not cut: 7 gives [007] and 1234 gives [1234].
    std::snprintf(b, sizeof b, "[%03d]", i);
    return b;
}

std::string CcValue(std::int32_t v) {
    char b[24];
    // The width of ten includes the sign, so -5 becomes -000000005. CcParseInt reads these texts
    // back, leading zeros and all.
    std::snprintf(b, sizeof b, "%010d", v);
    return b;
}

// ---------------------------------------------------------------- .cac file

bool CacTakeTexts(const CAC_SAVE_TEXTS& t, CAP_CMP_MODEL& m, std::string& err) {
    // All edits go into a copy, so an input error in the last row leaves the model as it was.
    CAP_CMP_MODEL r = m;
    const std::string inputError = Msg(17, "Input Error!");
    std::int32_t u = 0, cba = 0;
    // The order of the edits decides which one a failure names first.
    struct Edit {
        const std::string* text;
        std::int32_t* field;
    };
    std::int32_t p539 = 0, p559 = 0;
    const Edit edits[] = {{&t.p536, &r.P5_36}, {&t.p537, &r.P5_37}, {&t.p538, &r.P5_38}, {&t.uText, &u},
                          {&t.p556, &r.P5_56}, {&t.p557, &r.P5_57}, {&t.p558, &r.P5_58}, {&t.cbaText, &cba},
                          {&t.p510, &r.P5_10}, {&t.p511, &r.P5_11}, {&t.p512, &r.P5_12}, {&t.p513, &r.P5_13},
                          {&t.p581, &r.P5_81}, {&t.p582, &r.P5_82}};
    for (const Edit& e : edits)
        if (!CcParseInt(*e.text, *e.field)) {
            err = inputError;
            return false;
        }
    // The flags and digits come ready in t.cap, but u was typed as a text and replaces what t.cap
    // held. cba is handled the same way below.
    CAP_WORD cw = t.cap;
    cw.u = u;
    CMP_WORD mw = t.cmp;
    mw.cba = cba;
    p539 = ComposeP539(cw);
    p559 = ComposeP559(mw);
    // The enable bits stay what the drive said; the file never holds them.
    r.P5_39 = p539 | (m.P5_39 & 1);
    r.P5_59 = p559 | (m.P5_59 & 1);
    const std::string rowError = "  " + Msg(17, "input error!");
    for (std::int32_t j = 0; j < r.nTotCmpNo; ++j) {
        const auto k = static_cast<std::size_t>(j);
        // A missing cell or a missing element counts as an input error, so a grid shorter than the
        // count cannot lead to a read past its end. The captured values are not taken from the
        // texts at all.
        if (k >= t.cmpCells.size() || k >= r.CmpVals.size() || !CcParseInt(t.cmpCells[k], r.CmpVals[k])) {
            err = "CMP Array " + CcLabel(j) + rowError;
            return false;
        }
    }
    // The data array is taken up to the size the drive reported and not up to nNowArySize.
    for (std::int32_t j = 0; j < r.nDrvArySize; ++j) {
        const auto k = static_cast<std::size_t>(j);
        if (k >= t.aryCells.size() || k >= r.AryVals.size() || !CcParseInt(t.aryCells[k], r.AryVals[k])) {
            err = CcLabel(j) + rowError;
            return false;
        }
    }
    m = std::move(r);
    return true;
}

std::string CacFileText(const CAP_CMP_MODEL& m) {
    std::string out;
    auto section = [&](const char* name) {
        // The empty line goes before each section but the first, so the header opens the text.
        if (!out.empty()) out += "\r\n";
        out += "[" + std::string(name) + "]\r\n";
    };
    auto key = [&](const std::string& k, std::int32_t v) { out += k + "=" + std::to_string(v) + "\r\n"; };
    section("Header");
    key("FileCode", kCacFileCode);
    key("FileVer", kCacFileVer);
    key("DEV1", kCacDevR7);
    key("DEV2", 0);
    key("AryInf", 1);
    section("PARA");
    key("P5-36", m.P5_36);
    key("P5-37", m.P5_37);
    key("P5-38", m.P5_38);
    // A word of 8209 is saved as 8208.
    key("P5-39", m.P5_39 & ~1);
    key("P5-76", m.P5_76);
    key("P5-56", m.P5_56);
    key("P5-57", m.P5_57);
    key("P5-58", m.P5_58);
    key("P5-59", m.P5_59 & ~1);
    key("P5-10", m.P5_10);
    key("P5-11", m.P5_11);
    key("P5-12", m.P5_12);
    key("P5-13", m.P5_13);
    key("P5-81", m.P5_81);
    key("P5-82", m.P5_82);
    key("nTotCapNo", m.nTotCapNo);
    key("nTotCmpNo", m.nTotCmpNo);
    key("nNowArySize", m.nNowArySize);
    auto values = [&](const char* name, const std::vector<std::int32_t>& v, std::int32_t n) {
        section(name);
        // The keys are the indexes from 0 up, as CacReadText asks for them. The shorter of count
        // and vector ends the loop.
        for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) < v.size(); ++i)
            key(std::to_string(i), v[static_cast<std::size_t>(i)]);
    };
    values("CAPVALS", m.CapVals, m.nTotCapNo);
    values("CMPVALS", m.CmpVals, m.nTotCmpNo);
    values("ARYVALS", m.AryVals, m.nDrvArySize);
    out += "\r\n";
    return out;
}

bool CacWriteFile(const std::string& path, const CAP_CMP_MODEL& m, std::string& err) {
    // The text is complete in memory before the file is touched.
    const std::string text = CacFileText(m);
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(path, text.data(), text.size(), &e)) {
        err = "Can't write " + path + ": " + std::strerror(e.error);
        return false;
    }
    return true;
}

namespace {

// The file's sections and keys (names folded); the first of a repeated key counts.
struct CacSections {
    std::map<std::string, std::map<std::string, std::string>> sec;
    const std::map<std::string, std::string>* Find(const std::string& name) const {
        // Null means that the section is absent, while a section without keys gives an empty map.
        // The pointer is good as long as the map it points into.
        auto it = sec.find(FoldCase(name));
        return it == sec.end() ? nullptr : &it->second;
    }
};

bool ParseCac(const std::string& text, CacSections& out, std::string& err) {
    std::string current;
    bool inSection = false;
    std::size_t lineNo = 0, pos = 0;
    while (pos <= text.size()) {
        // A last line without a line end is taken up to the end of the text, and `pos` then lies
        // one past it, which ends the loop. The carriage return of a CRLF file is removed by the
        // trimming.
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            current = FoldCase(Trimmed(line.substr(1, line.size() - 2)));
            // Creates the entry even when no key follows, so that an empty section is still found.
            // A section name that comes twice continues the first one.
            out.sec[current];
            inSection = true;
            continue;
        }
        const auto eq = line.find('=');
        // A line that is neither blank, remark, section nor key stops the parsing, as does a key
        // before the first section. What was read so far stays in `out`, and CacReadText uses it.
        if (eq == std::string::npos || !inSection) {
            err = "The file is damaged at line " + std::to_string(lineNo) + ": \"" + line + "\"";
            return false;
        }
        // Only the first "=" splits the line, so further ones belong to the value. emplace leaves
        // an existing key alone.
        out.sec[current].emplace(FoldCase(Trimmed(line.substr(0, eq))), Trimmed(line.substr(eq + 1)));
    }
    return true;
}

// A key's integer: false when present and not an integer. A missing key is
// refused as damage when `needed`; otherwise it leaves `v` as it was.
bool KeyInt(const CacSections& f, const char* section, const std::string& key, std::int32_t& v, std::string& err,
            bool needed = true) {
    const auto* s = f.Find(section);
    if (!s || s->find(FoldCase(key)) == s->end()) {
        if (!needed) return true;
        err = "The file is damaged: [" + std::string(section) + "] " + key + " is missing";
        return false;
    }
    // The value goes straight into the caller's variable, which CcParseInt changes only when the
    // text is a valid number.
    const auto it = s->find(FoldCase(key));
    if (CcParseInt(it->second, v)) return true;
    err = "[" + std::string(section) + "] " + key + "=" + it->second + " : not an integer value";
    return false;
}

}  // namespace

bool CacReadText(const std::string& text, CAP_CMP_MODEL& m, std::string& err) {
    CacSections f;
    std::string damaged;
    // A parse failure is kept and not reported yet. The sections before the damage are enough to
    // tell whether the file is of this kind, and that message goes first.
    const bool parsed = ParseCac(text, f, damaged);
    std::int32_t code = 0, dev = 0;
    std::string ignore;
    // A file without a readable file code (empty, random bytes, a cut header)
    // is a damaged one; a file of another kind says so before anything else.
    const auto* header = f.Find("Header");
    if (!header || header->find(FoldCase("FileCode")) == header->end() ||
        !KeyInt(f, "Header", "FileCode", code, ignore)) {
        err = Trimmed(text).empty() ? "The file is damaged: it is empty"
                                    : "The file is damaged: [Header] FileCode is missing or unreadable";
        return false;
    }
    if (code != kCacFileCode) {
        err = Msg(40, "Only Support CAP/CMP Files(*.cac)!");
        return false;
    }
    if (!parsed) {
        err = damaged;
        return false;
    }
    // A missing or unreadable DEV1 is treated like one of another model, so the text from KeyInt
    // is dropped.
    if (!KeyInt(f, "Header", "DEV1", dev, ignore) || dev != kCacDevR7) {
        err = "This is not an KIVO-R7 Type file(*.cac)";
        return false;
    }
    // Starting from the current model keeps what a file does not carry, such as the drive's
    // identity, its array size and the E-CAM area.
    CAP_CMP_MODEL r = m;
    // The data array's own settings P5-10 to P5-13 are only shown: a file
    // without them gives their values of a new window. Every other key goes
    // to the drive (or sizes what does) and must be there.
    CAP_CMP_MODEL fresh;
    NewCapCmpModel(fresh);
    r.P5_10 = fresh.P5_10;
    r.P5_11 = fresh.P5_11;
    r.P5_12 = fresh.P5_12;
    r.P5_13 = fresh.P5_13;
    struct Key {
        const char* name;
        std::int32_t* field;
    };
    // The three counts go into locals first. They reach the model through the Init calls, which
    // check the range and size the vectors to match.
    std::int32_t nCap = 0, nCmp = 0, nAry = 0;
    const Key keys[] = {{"P5-36", &r.P5_36},  {"P5-37", &r.P5_37},   {"P5-38", &r.P5_38}, {"P5-39", &r.P5_39},
                        {"P5-76", &r.P5_76},  {"P5-56", &r.P5_56},   {"P5-57", &r.P5_57}, {"P5-58", &r.P5_58},
                        {"P5-59", &r.P5_59},  {"P5-10", &r.P5_10},   {"P5-11", &r.P5_11}, {"P5-12", &r.P5_12},
                        {"P5-13", &r.P5_13},  {"P5-81", &r.P5_81},   {"P5-82", &r.P5_82}, {"nTotCapNo", &nCap},
                        {"nTotCmpNo", &nCmp}, {"nNowArySize", &nAry}};
    if (!f.Find("PARA")) {
        err = "The file is incomplete: section [PARA] is missing";
        return false;
    }
    for (const Key& k : keys) {
        const bool shownOnly = k.field == &r.P5_10 || k.field == &r.P5_11 || k.field == &r.P5_12 || k.field == &r.P5_13;
        if (!KeyInt(f, "PARA", k.name, *k.field, err, !shownOnly)) return false;
    }
    // The vectors need their final size before the loop below, which takes the number of keys to
    // ask for from them.
    if (!InitCAPAry(r, nCap, err) || !InitCMPAry(r, nCmp, err) || !InitDataAry(r, nAry, err)) return false;
    struct Values {
        const char* section;
        std::vector<std::int32_t>* vals;
    };
    for (const Values& v :
         {Values{"CAPVALS", &r.CapVals}, Values{"CMPVALS", &r.CmpVals}, Values{"ARYVALS", &r.AryVals}}) {
        // A count of 0 needs no section. Otherwise a count of 3 needs the keys 0, 1 and 2, and
        // keys beyond that are ignored.
        if (v.vals->empty()) continue;
        if (!f.Find(v.section)) {
            err = "The file is incomplete: section [" + std::string(v.section) + "] is missing";
            return false;
        }
        for (std::size_t i = 0; i < v.vals->size(); ++i)
            if (!KeyInt(f, v.section, std::to_string(i), (*v.vals)[i], err)) return false;
    }
    m = std::move(r);
    return true;
}

bool CacReadFile(const std::string& path, CAP_CMP_MODEL& m, std::string& err) {
    // Binary mode leaves the line ends alone, and ParseCac copes with both kinds.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = Msg(37, "File Not Exists!");
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Asked only after the copy, because the stream iterators simply stop at a read error and
    // would pass a cut text off as the whole file.
    if (in.bad()) {
        err = "Can't read " + path;
        return false;
    }
    return CacReadText(text, m, err);
}

// ---------------------------------------------------------------- area check

AREA_CHECK CheckArrayAreas(const std::string& capStart, const std::string& cmpStart, const CAP_CMP_MODEL& m) {
    // `ok` becomes false only for a start that is not a number. Overlaps and areas that are too
    // long are put in `warning`, and the caller decides what they mean.
    AREA_CHECK r;
    std::int32_t c32 = 0, m32 = 0;
    if (!CcParseInt(capStart, c32)) {
        r.ok = false;
        r.text = NotAnInteger(capStart);
        return r;
    }
    if (!CcParseInt(cmpStart, m32)) {
        r.ok = false;
        r.text = NotAnInteger(cmpStart);
        return r;
    }
    enum Area { Cap, Cmp, Ecam };
    // The typed starts and both counts are cut to signed 16 bits, while the E-CAM numbers are
    // taken as the model holds them.
    const std::int32_t start[3] = {S16(c32), S16(m32), m.nEcamStart};
    const std::int32_t count[3] = {S16(m.nTotCapNo), S16(m.nTotCmpNo), m.nEcamCount};
    const std::int32_t C = start[Cap], M = start[Cmp], E = start[Ecam];
    std::string w;
    if (C == M) w += Msg(20, "The start address of data array for Capture and Compare are the same!") + "\n";
    if (C == E) w += Msg(21, "The start address of data array for Capture and E-CAM are the same!") + "\n";
    if (M == E) w += Msg(22, "The start address of data array for Compare and E-CAM are the same!") + "\n";
    // The three areas are put in order of their start, so each test below has to look in one
    // direction only. Equal starts fall into one of the branches too, and their order does not
    // matter.
    Area lo, mid, hi;
    if (C > M) {
        if (C > E) {
            if (M > E)
                lo = Ecam, mid = Cmp, hi = Cap;
            else
                lo = Cmp, mid = Ecam, hi = Cap;
        } else {
            lo = Cmp, mid = Cap, hi = Ecam;
        }
    } else if (M > E) {
        if (E > C)
            lo = Cap, mid = Ecam, hi = Cmp;
        else
            lo = Ecam, mid = Cap, hi = Cmp;
    } else {
        lo = Cap, mid = Cmp, hi = Ecam;
    }
    bool ecam = false;
    // The lowest and the highest must be compared as well: a long low area can run over the middle
    // one into the high one.
    for (auto [a, b] : {std::pair{lo, mid}, std::pair{lo, hi}, std::pair{mid, hi}}) {
        // The end is exclusive: 100 elements from 0 leave 100 free for the next area, while a
        // start of 99 overlaps.
        if (start[a] + count[a] <= start[b]) continue;
        // One bit for each area makes the pair independent of its order: capture and compare give
        // 3, capture and E-CAM 5, compare and E-CAM 6.
        const int pair = (1 << a) | (1 << b);
        if (pair == ((1 << Cap) | (1 << Cmp))) {
            w += Msg(23, "The range of data array for Capture and Compare are overlapped! ") + "\n";
        } else if (pair == ((1 << Cap) | (1 << Ecam))) {
            w += Msg(24, "The range of data array for Capture and E-CAM are overlapped! ") + "\n";
            ecam = true;
        } else {
            w += Msg(25, "The range of data array for E-CAM and Compare are overlapped!") + "\n";
            ecam = true;
        }
    }
    const std::string size = " (" + Msg(30, "The data array size:") + std::to_string(m.nDrvArySize) + ")\n";
    // In an array of 800, a start of 790 with 10 elements just fits, and with 20 it reaches 810
    // and is reported.
    if (C + count[Cap] > m.nDrvArySize)
        w += Msg(28, "The start address with amount of Capture exceeds data array range!") + size;
    if (M + count[Cmp] > m.nDrvArySize)
        w += Msg(29, "The start address with amount of Compare exceeds data array range!") + size;
    if (w.empty()) return r;
    r.warning = Msg(19, "Warning : ") + "\n";
    if (ecam)
        r.warning += Msg(26, "The start address of E-CAM data array(P5-81)=") + std::to_string(E) + ", " +
                     Msg(27, "E-CAM area number(P5-82)=") + std::to_string(m.nEcamCount - 1) + "\n";
    r.warning += w;
    return r;
}

// ---------------------------------------------------------------- block commands

namespace {

// Takes 64 bits because the callers add and subtract typed 32-bit numbers, whose sum could
// overflow.
bool InGrid(const std::vector<std::string>& vals, std::int64_t k) {
    return k >= 0 && k < static_cast<std::int64_t>(vals.size());
}

bool MoveInputs(const std::vector<std::string>& vals, const std::string& nText, const std::string& sText,
                const std::string& eText, bool up, std::int32_t& n, std::int32_t& s, std::int32_t& e,
                std::string& err) {
    // Set before the checks, so each refusal carries this text; it is cleared at the end.
    err = "Error!";
    if (!CcParseInt(nText, n) || !CcParseInt(sText, s) || !CcParseInt(eText, e)) return false;
    // The rotated stretch must lie in the element rows.
    const std::int64_t first = up ? static_cast<std::int64_t>(s) - n : s;
    const std::int64_t last = up ? e : static_cast<std::int64_t>(e) + n;
    // Moving rows 5 to 7 by 2 touches rows 3 to 7 on the way up and 5 to 9 on the way down. With
    // both outer rows in the grid, all rows between them are too, and the moves need no further
    // checks.
    if (n < 1 || e < s || !InGrid(vals, first) || !InGrid(vals, last)) return false;
    err.clear();
    return true;
}

}  // namespace

bool BlockMoveUp(std::vector<std::string>& vals, const std::string& nText, const std::string& sText,
                 const std::string& eText, std::string& err) {
    std::int32_t n = 0, s = 0, e = 0;
    if (!MoveInputs(vals, nText, sText, eText, true, n, s, e, err)) return false;
    // The block and the n rows above it change places. With A B C D E, n = 2 and rows 2 to 4, the
    // rows A B go to the end and the saved C D E to the front, which gives C D E A B.
    const std::vector<std::string> saved(vals.begin() + s, vals.begin() + e + 1);
    // Copied from the bottom up. When n is larger than the block, source and target overlap, and
    // this order reads each row before it is overwritten.
    for (std::int32_t j = 0; j < n; ++j)
        vals[static_cast<std::size_t>(e - j)] = vals[static_cast<std::size_t>(s - 1 - j)];
    for (std::size_t k = 0; k < saved.size(); ++k) vals[static_cast<std::size_t>(s - n) + k] = saved[k];
    return true;
}

bool BlockMoveDown(std::vector<std::string>& vals, const std::string& nText, const std::string& sText,
                   const std::string& eText, std::string& err) {
    std::int32_t n = 0, s = 0, e = 0;
    if (!MoveInputs(vals, nText, sText, eText, false, n, s, e, err)) return false;
    // The mirror of BlockMoveUp: A B C D E with n = 2 and rows 0 to 2 becomes D E A B C. Here the
    // copy runs from the top down, so that overlapping rows are read before they are overwritten.
    const std::vector<std::string> saved(vals.begin() + s, vals.begin() + e + 1);
    for (std::int32_t j = 0; j < n; ++j)
        vals[static_cast<std::size_t>(s + j)] = vals[static_cast<std::size_t>(e + 1 + j)];
    for (std::size_t k = 0; k < saved.size(); ++k) vals[static_cast<std::size_t>(s + n) + k] = saved[k];
    return true;
}

bool BlockCopySwap(std::vector<std::string>& vals, bool swap, const std::string& srcS, const std::string& srcE,
                   const std::string& dstS, const std::string& dstE, std::string& err) {
    struct In {
        const char* name;
        const std::string* text;
        std::int32_t v;
    };
    // The order matters twice: it decides which bad input is named first, and `fine` below uses
    // the same indexes to name a row outside the grid.
    In in[4] = {{"Source Start", &srcS, 0},
                {"Source End", &srcE, 0},
                {"Destination Start", &dstS, 0},
                {"Destination End", &dstE, 0}};
    for (In& i : in)
        if (!CcParseInt(*i.text, i.v)) {
            err = std::string(i.name) + " Input Error!";
            return false;
        }
    // Widened to 64 bits so that the differences of typed numbers cannot overflow. Rows 0 to 9 and
    // 20 to 29 both give 9 and match.
    const std::int64_t ss = in[0].v, se = in[1].v, ds = in[2].v, de = in[3].v;
    if (se - ss != de - ds) {
        err = "The range of source and destination  are not the same!";
        return false;
    }
    // Both blocks in the element rows, each end at or after its start.
    const bool fine[4] = {InGrid(vals, ss), InGrid(vals, se) && se >= ss, InGrid(vals, ds),
                          InGrid(vals, de) && de >= ds};
    for (int k = 0; k < 4; ++k)
        if (!fine[k]) {
            err = std::string(in[k].name) + " Input Error!";
            return false;
        }
    const auto len = static_cast<std::size_t>(se - ss + 1);
    const auto s0 = static_cast<std::size_t>(ss), d0 = static_cast<std::size_t>(ds);
    if (!swap) {
        for (std::size_t i = 0; i < len; ++i) vals[d0 + i] = vals[s0 + i];
        return true;
    }
    // The source rows are overwritten first, so their texts are saved for the destination.
    const std::vector<std::string> saved(vals.begin() + static_cast<std::ptrdiff_t>(s0),
                                         vals.begin() + static_cast<std::ptrdiff_t>(s0 + len));
    for (std::size_t k = 0; k < len; ++k) {
        vals[s0 + k] = vals[d0 + k];
        vals[d0 + k] = saved[k];
    }
    return true;
}

// ---------------------------------------------------------------- drive

bool CcOpenR7(int owner, const std::string& wrongModel, DeviceID& dev, std::string& err) {
    // The lock is still held when this returns true, and the caller must give it back. On false it
    // is already free, and `err` says why.
    if (!LockCom(owner)) {
        err = gLastError.get();
        return false;
    }
    DeviceID d;
    if (!GetComm()->GetDeviceCode(&d)) {
        err = gLastError.get();
        UnlockCom();
        return false;
    }
    // Set before the model is checked, so after a refusal the caller still knows which drive is
    // connected. If the identification itself fails, `dev` is untouched.
    dev = d;
    if (d.DeviceTypeCode() != DEV_R7) {
        err = wrongModel;
        UnlockCom();
        return false;
    }
    return true;
}

bool CcReadDataArray(CAP_CMP_MODEL& m, bool withAreas, std::string& err) {
    CAP_CMP_MODEL r = m;
    std::string why;
    // The work is a lambda so that Held gives the lock back before the result is handled, and so
    // that all failures get the same heading in one place.
    auto run = [&] {
        Held held;
        if (!held.Lock(COMLOCK_CAPCMP, why)) return false;
        std::int32_t v[4] = {};
        if (!ReadInts(kCcRegP581, 2, v, "Read P5-81 E-CAM Parameters failed! \n", why)) return false;
        r.P5_81 = v[0];
        r.P5_82 = v[1];
        if (!ReadInts(kCcRegP510, 4, v, "Read P5-10 Parameters failed! \n", why)) return false;
        r.P5_10 = v[0];
        r.P5_11 = v[1];
        r.P5_12 = v[2];
        r.P5_13 = v[3];
        // The areas bring only start and amount. The second value of each read is left out, and
        // the capture and compare tables keep their size.
        if (withAreas) {
            if (!ReadInts(kCcRegP536, 3, v, "Read P5-36 Parameters failed! \n", why)) return false;
            r.P5_36 = v[0];
            r.P5_38 = v[2];
            if (!ReadInts(kCcRegP556, 3, v, "Read P5-56 Parameters failed! \n", why)) return false;
            r.P5_56 = v[0];
            r.P5_58 = v[2];
        }
        if (r.P5_10 < 0 || r.P5_10 > kCcMaxCount) {
            why = "Read P5-10 Parameters failed! \nThe drive gave the data array size " + std::to_string(r.P5_10) +
                  " (0~" + std::to_string(kCcMaxCount) + ")";
            return false;
        }
        // Gives AryVals the size that ReadWindow then reads, and clears the old values.
        if (!InitDataAry(r, r.P5_10, why)) return false;
        // Sets the window to element 0. Without it the read would begin wherever the drive's index
        // stands.
        if (!WriteWords(kCcRegP511, {0, 0}, "Wrtie P5-11 to set start addr. for reading data array failed! \n", why))
            return false;
        return ReadWindow(r.AryVals, "Read Capture Array Data failed! \n", why);
    };
    if (!run()) {
        err = "ShowDataArray() Error! :\n" + why;
        return false;
    }
    m = std::move(r);
    return true;
}

bool CcWriteDataArray(CAP_CMP_MODEL& m, const std::vector<std::string>& cells,
                      const std::function<void(const std::string&)>& sizeNote, std::int32_t& written,
                      std::string& err) {
    // `written` counts the elements the drive accepted, so after a failure part way the caller
    // knows how far the write came.
    written = 0;
    // Only the work copy's elements have a place; the grid's texts are taken first.
    const std::int32_t have = std::min<std::int32_t>(m.nNowArySize, static_cast<std::int32_t>(m.AryVals.size()));
    const std::int32_t take = std::min(have, m.nDrvArySize);
    std::vector<std::int32_t> vals(m.AryVals);
    for (std::int32_t i = 0; i < take; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (k >= cells.size() || !CcParseInt(cells[k], vals[k])) {
            err = Msg(35, "Data Array Input Error!");
            return false;
        }
    }
    // The grid's values enter the model before the drive is opened and stay there even if the
    // transfer fails.
    m.AryVals = vals;
    Held held;
    if (!held.Open(COMLOCK_CAPCMP, GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"), m.DevId,
                   err))
        return false;
    std::int32_t d = 0;
    if (!ReadArraySize(d, "Read P5-10 Parameters failed! \n", err)) return false;
    // The drive is asked for its size again, since it can differ from the one in the model. With
    // 800 elements taken and 600 in the drive, 600 are written; with 1000 in the drive, 800 are.
    const std::int32_t n = std::min(take, d);
    if (d != m.nDrvArySize || n != d) {
        if (sizeNote)
            sizeNote("The array size in work area is not the same as in the Servo! \n Only write size " +
                     std::to_string(n));
    }
    if (!WriteWords(kCcRegP511, {0, 0}, "Write Data Array Error! \n", err)) return false;
    auto comm = GetComm();
    for (std::int32_t j = 0; j + 1 < n; j += 2) {
        const std::uint16_t w[4] = {Lo(vals[j]), Hi(vals[j]), Lo(vals[j + 1]), Hi(vals[j + 1])};
        if (!comm->Write_N(kCcRegP512, 4, w)) {
            err = "Write Data Array Error! \n" + DriveFailureText(comm.get());
            return false;
        }
        // For five values this gives 2 and 4, and the single write after the loop makes it 5.
        written = j + 2;
    }
    if (n % 2) {
        const std::uint16_t w[2] = {Lo(vals[n - 1]), Hi(vals[n - 1])};
        if (!comm->Write_N(kCcRegP512, 2, w)) {
            err = "Write Data Array Error! \n" + DriveFailureText(comm.get());
            return false;
        }
        written = n;
    }
    return true;
}

namespace {

// What differs between the capture and the compare read.
struct AreaRead {
    std::uint16_t reg;
    const char* prefix;
    const char* readPars;
    const char* writeStart;
    const char* readVals;
    // Selects the members of the model that are filled, and whether P5-76 is read as well.
    bool capture;
};

bool ReadArea(const AreaRead& a, CAP_CMP_MODEL& m, int mode, bool resize, std::string& rangeText, std::string& err) {
    // `mode` is a set of bits: 1 takes the parameters, 2 the table values and 3 both. The start
    // and the drive's array size are refreshed in each case. `resize` sizes the table to the
    // amount; without it the table keeps its present count.
    CAP_CMP_MODEL r = m;
    std::string why;
    auto run = [&] {
        Held held;
        if (!held.Open(COMLOCK_CAPCMP, GetMsg("PrMode_F", 14, "The connected device is NOT KIVO-R7 device!"), r.DevId,
                       why))
            return false;
        // The register is read from firmware 1026 on only. A value of 0 ends the read before any
        // parameter is taken.
        if (r.DevId.firmware >= 1026) {
            std::uint16_t p = 1;
            if (!GetComm()->Read_N(kCcRegProtect, 1, &p)) {
                why = DriveFailureText(GetComm().get());
                return false;
            }
            if (p == 0) {
                why = GetGlobalSysMsg(28, "Password protection has been enabled!") + "\n" +
                      GetGlobalSysMsg(27, "It can't load parameter from Drive!");
                return false;
            }
        }
        if (!ReadArraySize(r.nDrvArySize, "Read P5-10 Parameters failed! \n", why)) return false;
        std::int32_t v[4] = {};
        if (!ReadInts(a.reg, 4, v, a.readPars, why)) return false;
        // References into the copy, so one body serves both kinds. They stay good through the Init
        // calls, which change the contents of the vector and the count but not the objects
        // themselves.
        std::int32_t& start = a.capture ? r.P5_36 : r.P5_56;
        std::int32_t& amount = a.capture ? r.P5_38 : r.P5_58;
        std::vector<std::int32_t>& vals = a.capture ? r.CapVals : r.CmpVals;
        std::int32_t& count = a.capture ? r.nTotCapNo : r.nTotCmpNo;
        start = v[0];
        if (mode & 1) {
            (a.capture ? r.P5_37 : r.P5_57) = v[1];
            amount = v[2];
            (a.capture ? r.P5_39 : r.P5_59) = v[3];
            if (a.capture && !ReadInts(kCcRegP576, 1, &r.P5_76, a.readPars, why)) return false;
        }
        // Must come before the values, because ReadWindow reads as many as the vector holds.
        if (resize && !(a.capture ? InitCAPAry(r, amount, why) : InitCMPAry(r, amount, why))) return false;
        if (!(mode & 2)) return true;
        // The values come from the array: a table that reaches past its end is refused.
        if (start < 0 || static_cast<std::int64_t>(start) + count > r.nDrvArySize) {
            why = std::string(a.readVals) + "The table [" + std::to_string(start) + "] + " + std::to_string(count) +
                  " exceeds the data array (" + std::to_string(r.nDrvArySize) + ")";
            return false;
        }
        // The start lies within the array by now, at most 4096, so Hi(start) is 0 and both
        // branches send the same two words.
        const bool wrote = a.capture ? WriteWords(kCcRegP511, {Lo(start), 0}, a.writeStart, why)
                                     : WriteWords(kCcRegP511, {Lo(start), Hi(start)}, a.writeStart, why);
        return wrote && ReadWindow(vals, a.readVals, why);
    };
    if (!run()) {
        err = std::string(a.prefix) + why;
        return false;
    }
    // The valid indexes end one below the size: 800 elements give (0~799).
    rangeText = "(0~" + std::to_string(r.nDrvArySize - 1) + ")";
    m = std::move(r);
    return true;
}

}  // namespace

bool CcReadCap(CAP_CMP_MODEL& m, int mode, bool resize, std::string& rangeText, std::string& err) {
    // Built once and never changed. The texts name the operation in the error message, and the
    // final true makes ReadArea fill the capture members.
    static const AreaRead a{kCcRegP536,
                            "Get_CAP_Data() Failed! \n",
                            "Read Capture Parameters failed! \n",
                            "Wrtie P5-36 CAP start addr. failed! \n",
                            "Read Capture Array Data failed! \n",
                            true};
    return ReadArea(a, m, mode, resize, rangeText, err);
}

bool CcReadCmp(CAP_CMP_MODEL& m, int mode, bool resize, std::string& rangeText, std::string& err) {
    // The same for compare: with false at the end ReadArea fills the compare members and leaves
    // P5-76 alone.
    static const AreaRead a{kCcRegP556,
                            "Get_CMP_Data() Failed! \n",
                            "Read Compare Parameters failed! \n",
                            "Wrtie P5-56 CMP start addr. failed! \n",
                            "Read Compare Array Data failed! \n",
                            false};
    return ReadArea(a, m, mode, resize, rangeText, err);
}

bool CcDownloadPara(CAP_CMP_MODEL& m, int group, int index, const std::string& text, std::string& result) {
    char name[16];
    std::snprintf(name, sizeof name, "P%d-%02d", group, index);
    std::string why;
    auto run = [&] {
        std::int32_t v = 0;
        // The text is checked before the port is locked, so a typing error never reaches the
        // drive.
        if (!CcParseInt(text, v)) {
            why = NotAnInteger(text);
            return false;
        }
        Held held;
        if (!held.Lock(COMLOCK_CAPCMP, why)) return false;
        // A parameter takes two registers and a group 256: P5-39 is 5 * 256 + 39 * 2 = 0x054E.
        const auto reg = static_cast<std::uint16_t>(group * 0x100 + index * 2);
        if (!WriteWords(reg, {Lo(v), Hi(v)}, "", why)) return false;
        // Read back after each write, whichever parameter it was, because CheckArrayAreas works
        // with these three numbers and the write may have changed them. They go straight into the
        // model and not into a copy.
        std::uint16_t w[4] = {};
        if (!GetComm()->Read_N(kCcRegP581, 4, w)) {
            why = "Read 5-81 failed! \n" + DriveFailureText(GetComm().get());
            return false;
        }
        m.nEcamStart = static_cast<std::int16_t>(w[0]);
        // w[2] is the low half of P5-82, as w[0] and w[1] belong to P5-81. The number of elements
        // is one more than the parameter, so 5 gives 6.
        m.nEcamCount = static_cast<std::int16_t>(static_cast<std::int16_t>(w[2]) + 1);
        if (!GetComm()->Read_N(kCcRegP510, 2, w)) {
            why = "Read 5-10 failed! \n" + DriveFailureText(GetComm().get());
            return false;
        }
        m.nDrvArySize = static_cast<std::int16_t>(w[0]);
        return true;
    };
    if (!run()) {
        result = name + Msg(13, " Failed!") + " : " + why;
        return false;
    }
    result = name + Msg(10, "Download OK!");
    return true;
}

bool CcBurnStart(DeviceID& dev, std::string& err) {
    std::uint16_t w1 = 0, w2 = 0;
    // Both words are fetched before the drive is opened, so nothing is sent when either one cannot
    // be had.
    if (!ReadDriveAccessWord(kEepromBurnWord1Key, w1) || !ReadDriveAccessWord(kEepromBurnWord2Key, w2)) {
        err = gLastError.get();
        return false;
    }
    Held held;
    if (!held.Open(COMLOCK_CAPCMP, GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"), dev, err))
        return false;
    std::uint16_t servo[2] = {0, 0};
    if (!GetComm()->Read_N(kCcRegServo, 2, servo)) {
        err = "Check if Servo ON failed! \n" + DriveFailureText(GetComm().get());
        return false;
    }
    // Bit 1 of the first register tells that the servo is on, and burning is refused then. The
    // test runs under the same lock as the writes that follow.
    if (servo[0] & 0x0002) {
        err = GetMsg("ParaList_F", 101, "Servo is ON now! Please set Servo off!");
        return false;
    }
    // The two words go to the same register one after the other, in this order, each as a write of
    // its own. If the first fails, the second is not sent. Success means only that both were
    // accepted; the outcome comes from CcBurnPoll.
    for (std::uint16_t w : {w1, w2})
        if (!WriteWords(kCcRegP208, {w}, "Wrtie P2-08 failed! \n", err)) return false;
    return true;
}

bool CcBurnPoll(bool& done, std::string& err) {
    // The lock is taken for a single poll and given back, so other users of the port get their
    // turn between two polls.
    Held held;
    if (!held.Lock(COMLOCK_CAPCMP, err)) return false;
    std::uint16_t w[2] = {0, 0};
    if (!GetComm()->Read_N(kCcRegP208, 2, w)) {
        err = "Read Burn EEPROM result failed! : \n" + DriveFailureText(GetComm().get());
        return false;
    }
    // A true return with `done` false means that the burning still runs and the caller has to ask
    // again. On a failed read `done` keeps its value.
    done = w[0] == kCcBurnDone;
    return true;
}

}  // namespace kivo
