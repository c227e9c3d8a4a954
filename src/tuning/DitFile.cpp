/*
 * Saves a response set as a binary or a text file and loads either form back. Both writers build
 * the whole file in memory before they hand it to WriteFileReplacing. The files carry settings and
 * samples but no spectra or resonances, so LoadDitFile reads into a copy of the target, trying the
 * binary form first and the text form second, runs the analysis on that copy and replaces the
 * target at the end. Failures found here come back as false with the reason in gLastError.
 */
#include "tuning/DitFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "params/ByteReader.h"
#include "platform/file/SafeFile.h"
#include "platform/ini/MemIniFile.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"

namespace kivo {

// Entry i describes nGainPar[i], so the order here is the order of the slots. The binary form
// files group and index with the value, the text form uses the code as its key.
const DIT_GAIN_PAR kDitGainPars[14] = {
    {1, 37, "P1-37"}, {2, 0, "P2-00"},  {2, 2, "P2-02"},  {2, 4, "P2-04"},  {2, 6, "P2-06"},
    {2, 23, "P2-23"}, {2, 24, "P2-24"}, {2, 25, "P2-25"}, {2, 26, "P2-26"}, {2, 43, "P2-43"},
    {2, 44, "P2-44"}, {2, 45, "P2-45"}, {2, 46, "P2-46"}, {2, 49, "P2-49"},
};

namespace {

// 4194304 points, or 16 MiB for a channel at 4 bytes a sample, which keeps the sample section's
// size well inside its 32-bit field.
constexpr std::int32_t kMaxPoints = 0x400000;

// n & (n - 1) clears the lowest set bit, so it is 0 for 4096 but 4 for 6. It is 0 for n = 0 as
// well, which the lower bound rules out.
bool PointCountOk(std::int64_t n) { return n >= 2 && n <= kMaxPoints && (n & (n - 1)) == 0; }

// Zero bytes after n bytes up to the next multiple of 16 strictly above n.
std::size_t PadAfter(std::size_t n) { return (n / 16 + 1) * 16 - n; }

// Appends fields byte by byte, low byte first, so the layout depends on neither the machine's byte
// order nor struct padding: 0x12345678 is stored as 78 56 34 12. Nothing is aligned on its own;
// the callers add the zero bytes that bring a block to its fixed length.
class CWriter {
public:
    std::string bytes;
    void U16(std::uint32_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Zero(std::size_t n) { bytes.append(n, '\0'); }
    // Longer text is cut and shorter text is filled with zeros. Text of the full width has no NUL
    // behind it, so a reader must stop at the width.
    void Text(const std::string& s, std::size_t width) {
        const std::string t = s.substr(0, width);
        bytes += t;
        Zero(width - t.size());
    }
    // A section header takes 16 bytes: 2 for the id, 4 for the size and 10 zeros. ReadDitFile
    // steps over the same 16 before it reads the fields.
    void Section(int id, std::uint32_t size) {
        U16(static_cast<std::uint32_t>(id));
        U32(size);
        Zero(10);
    }
};

bool ReadBytes(const std::string& name, std::vector<std::uint8_t>& out) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

std::string Str(int v) { return std::to_string(v); }

}  // namespace

// ---------------------------------------------------------------- binary form

bool DitFileBytes(const BODE_DS& set, const std::string& version, std::string& out) {
    const std::string prefix = "Write System Analysis File Failed! \n";
    // The count comes from the settings, not from the arrays, so the two can disagree; the test
    // below keeps the sample loop inside px and py.
    const std::int32_t n = set.nCatchPoints;
    // A count the layout cannot carry, or more points than the set holds, is not written.
    if (!PointCountOk(n) || static_cast<std::size_t>(n) > set.px.size() ||
        static_cast<std::size_t>(n) > set.py.size()) {
        gLastError = prefix + "Sec[4] Data write error !";
        return false;
    }
    CWriter w;
    // 672 bytes precede section 4, which adds its 16-byte header and two channels with up to 16
    // bytes of padding. For 4096 points that makes 33488 bytes.
    w.bytes.reserve(672 + 2 * (4 * static_cast<std::size_t>(n) + 16) + 16);
    // The header fills exactly 128 bytes: 16 of fields, 32 of version text and 80 zeros. The
    // directory's address and the reader's seek both count on this.
    w.U16(kDitFileCode);
    w.U16(kDitFileVersion);
    w.U16(0);
    w.U32(static_cast<std::uint32_t>(set.DevId.DeviceTypeCode()));
    w.U16(static_cast<std::uint16_t>(set.DevId.subtype));
    w.U16(1);
    w.U16(0);
    w.Text(version, 32);
    w.Zero(80);
    // Directory.
    w.U16(0);
    w.U32(96);
    w.U16(5);
    w.Zero(8);
    // Fixed addresses, which hold as long as the sections keep their lengths: 128 + 96 = 224, 224
    // + 144 = 368, 368 + 144 = 512 and 512 + 160 = 672. A field added to a section must be taken
    // from its zero bytes, or the later addresses and the section size have to change with it.
    const std::uint32_t starts[5] = {128, 224, 368, 512, 672};
    for (int i = 0; i < 5; ++i) {
        w.U16(static_cast<std::uint32_t>(i));
        w.U32(starts[i]);
        w.Zero(10);
    }
    // 1: measurement options.
    w.Section(1, 144);
    // The reader takes these seven values in the same order. It drops the first, so a loaded set
    // keeps the line it had before.
    for (std::int32_t v : {set.nLineId, set.nRatedCurrent, set.nCH1Idx, set.nCH2Idx, set.nSizePower, n, set.nBodeType})
        w.I32(v);
    w.U16(2);
    w.Zero(98);
    // 2: drive information.
    w.Section(2, 144);
    for (std::int32_t v : {set.nP231, set.nP232, set.nH100, set.nH101}) w.I32(v);
    // The 16 characters go out without the NUL; the reader puts the end back by clearing its whole
    // array first.
    w.bytes.append(set.BarCode.data(), 16);
    w.I32(set.nSampleFrq);
    // The point count is filed a second time. With sections read in directory order, this one
    // replaces the count from section 1.
    w.I32(n);
    w.Zero(8);
    w.Text(set.asSampleTime, 32);
    w.Zero(48);
    // 3: gain parameters.
    w.Section(3, 160);
    w.U16(14);
    w.Zero(14);
    for (int i = 0; i < 14; ++i) {
        w.U16(static_cast<std::uint32_t>(kDitGainPars[i].group));
        w.U16(static_cast<std::uint32_t>(kDitGainPars[i].index));
        w.I32(set.nGainPar[static_cast<std::size_t>(i)]);
    }
    // The 14 entries take 112 bytes, already a multiple of 16, and still get 16 zeros. The reader
    // computes the same padding, so both sides must use PadAfter.
    w.Zero(PadAfter(8 * 14));
    // 4: samples.
    const std::size_t block = 4 * static_cast<std::size_t>(n);
    w.Section(4, static_cast<std::uint32_t>(16 * (block / 16) + 32));
    for (const std::vector<std::int32_t>* ch : {&set.px, &set.py}) {
        for (std::int32_t i = 0; i < n; ++i) w.I32((*ch)[static_cast<std::size_t>(i)]);
        w.Zero(PadAfter(block));
    }
    // The caller's string changes only here, after the set has passed the checks.
    out.swap(w.bytes);
    return true;
}

bool WriteDitFile(const std::string& fileName, const BODE_DS& set, const std::string& version) {
    std::string bytes;
    if (!DitFileBytes(set, version, bytes)) return false;
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(fileName, bytes.data(), bytes.size(), &e)) {
        gLastError = std::string("Write System Analysis File Failed! \n") +
                     (e.step == SafeWriteStep::Create ? "Write Parameter File Init Failed !" : "File Close Error !") +
                     "\n" + std::strerror(e.error);
        return false;
    }
    return true;
}

// Follows the directory to the sections, wherever they lie in the file. Fields go into the set as
// they are read, so a failure can leave it partly changed with bReady at 0; LoadDitFile therefore
// passes a copy. The sample section relies on nCatchPoints, so section 1 or 2 has to come before
// it in the directory, or the count already in the set is used.
bool ReadDitFile(const std::string& fileName, BODE_DS& set) {
    set.bReady = 0;
    std::vector<std::uint8_t> bytes;
    try {
        if (!ReadBytes(fileName, bytes)) throw KivoError("Write Parameter File Init Failed !");
        CByteReader r(bytes);
        if (r.U16("Read File Code error !") != kDitFileCode) throw KivoError("Read File Code error !");
        r.U16("Read File Ver error !");
        r.U16("Read Flag error !");
        // The high half is the family and the low half the series: 0x00020005 gives family 2 and
        // series 5.
        const std::uint32_t code = r.U32("Read Seier ID error !");
        set.DevId.family = static_cast<std::int16_t>(code >> 16);
        set.DevId.series = static_cast<std::int16_t>(code & 0xFFFF);
        set.DevId.subtype = r.S16("Read Dev2 error !");
        set.DevId.extra = 0;
        r.Seek(128, "Seek fp of Header Blank Error !");
        if (r.U16("Read Sec0 : Sec ID error !") != 0) throw KivoError("Unknown Secetion ID!");
        r.U32("Read Sec0 : SecSize error !");
        const std::uint16_t count = r.U16("Read Sec0 : Sec. No. error !");
        if (count > kDitMaxSections) throw KivoError("Read Sec0 : Sec. No. error !");
        r.Skip(8, "Seek fp of Sec0 Blank Error !");
        // The whole directory is collected first, because following an entry moves the read
        // position away from it.
        std::vector<std::pair<std::uint16_t, std::uint32_t>> dir;
        for (int i = 0; i < count; ++i) {
            const std::uint16_t id = r.U16("Read Sec0 :Sec[n] ID error !");
            const std::uint32_t at = r.U32("Read Sec0 :Sec[n] Addr. error !");
            r.Skip(10, "Seek fp of Sec0 for each Sec. Blank Error !");
            dir.emplace_back(id, at);
        }
        // k is the position in the directory, not the section id, and it is the number the
        // messages show. The id at the address must repeat the one in the directory, which catches
        // an address that points elsewhere. The writer's first entry is the directory itself, with
        // id 0; it passes this test and falls through to the default case.
        for (std::size_t k = 0; k < dir.size(); ++k) {
            const std::string n = std::to_string(k);
            r.Seek(dir[k].second, "Seek fp of Sec" + n + " to Sec. begin addr. Error !");
            if (r.U16("Read Sec" + n + " : Sec ID error !") != dir[k].first) throw KivoError("Unknown Secetion ID!");
            r.U32("Read Sec" + n + " : SecSize error !");
            r.Skip(10, "Seek fp of Sec" + n + " Blank Error !");
            switch (dir[k].first) {
            case 1: {
                r.S32("Read Sec1 : BodeOpt error !");
                set.nRatedCurrent = r.S32("Read Sec1 : nRatedCurrent error !");
                set.nCH1Idx = r.S32("Read Sec1 : CH1 Idx error !");
                set.nCH2Idx = r.S32("Read Sec1 : CH2 Idx error !");
                set.nSizePower = r.S32("Read Sec1 : power error !");
                set.nCatchPoints = r.S32("Read Sec1 : nCatchPoints error !");
                if (!PointCountOk(set.nCatchPoints)) throw KivoError("Read Sec1 : nCatchPoints error !");
                set.nBodeType = r.S32("Read Sec1 : nBodeType error !");
                r.Skip(100, "Seek fp of Sec1 Blank Error !");
                break;
            }
            case 2: {
                set.nP231 = r.S32("Read Sec2 : P2-31 error !");
                set.nP232 = r.S32("Read Sec2 : P2-32 error !");
                set.nH100 = r.S32("Read Sec2 : nH100 error !");
                set.nH101 = r.S32("Read Sec2 : nH101 error !");
                const std::uint8_t* bc = r.Take(16, "Read Sec2 : BarCode error !");
                set.BarCode.fill(0);
                std::memcpy(set.BarCode.data(), bc, 16);
                set.nSampleFrq = r.S32("Read Sec2 : nSampleFrq error !");
                set.nCatchPoints = r.S32("Read Sec2 : nCatchPoints error !");
                if (!PointCountOk(set.nCatchPoints)) throw KivoError("Read Sec2 : nCatchPoints error !");
                r.Skip(8, "Seek fp of Sec2 Blank Error !");
                const std::uint8_t* t = r.Take(32, "Read Sec2 : Time error !");
                // The search is limited to the 32 bytes of the field, because a time text that
                // fills it has no NUL.
                const void* end = std::memchr(t, 0, 32);
                set.asSampleTime.assign(reinterpret_cast<const char*>(t),
                                        end ? static_cast<const std::uint8_t*>(end) - t : 32);
                r.Skip(48, "Seek fp of Sec2 Blank Error !");
                break;
            }
            case 3: {
                const std::int16_t parNo = r.S16("Read Sec3 : Data No error !");
                if (parNo < 0) throw KivoError("Read Sec3 : Data No error !");
                r.Skip(14, "Seek fp of Sec3 Blank I Error !");
                for (int i = 0; i < parNo; ++i) {
                    const std::uint16_t g = r.U16("Read Sec3 : Par. G error !");
                    const std::uint16_t p = r.U16("Read Sec3 : Par. P error !");
                    const std::int32_t v = r.S32("Read Sec3 : Par. Val. error !");
                    // Values are matched by group and index, so the file may list them in another
                    // order or include unknown ones, which are passed over. A parameter the file
                    // lacks keeps the set's value, and of two equal entries the later one counts.
                    for (int j = 0; j < 14; ++j)
                        if (kDitGainPars[j].group == g && kDitGainPars[j].index == p)
                            set.nGainPar[static_cast<std::size_t>(j)] = v;
                }
                // Stays at 14 whatever count the file gives, as nGainPar has 14 slots.
                set.nParNo = 14;
                r.Skip(PadAfter(8 * static_cast<std::size_t>(parNo)), "Seek fp of Sec3 Blank II Error !");
                break;
            }
            case 4: {
                const std::int32_t np = set.nCatchPoints;
                const std::size_t block = 4 * static_cast<std::size_t>(np);
                // Both channels must be in the file before anything is allocated.
                if (!PointCountOk(np) || r.Left() < 2 * block) throw KivoError("Read Sec4 : Data error !");
                // Sizes px and py for the loops below and drops earlier results, which would not
                // belong to the new samples.
                if (!set.InitDataArray(np)) throw KivoError(gLastError.get());
                for (std::vector<std::int32_t>* ch : {&set.px, &set.py}) {
                    for (std::int32_t i = 0; i < np; ++i)
                        (*ch)[static_cast<std::size_t>(i)] = r.S32("Read Sec4 : Data error !");
                    // Skipping no more than what is left accepts a file that ends right after the
                    // second channel, without its padding.
                    if (r.Left() > 0) r.Skip(std::min(r.Left(), PadAfter(block)), "Seek fp of Sec4 Blank I Error !");
                }
                break;
            }
            default: break;
            }
        }
    } catch (const std::exception& e) {
        gLastError = std::string("Read System Analysis File Failed! \n") + e.what();
        return false;
    }
    set.bReady = 1;
    return true;
}

// ---------------------------------------------------------------- text form

bool WriteDitText(const std::string& fileName, const BODE_DS& set) {
    const std::int32_t n = set.nCatchPoints;
    if (!PointCountOk(n) || static_cast<std::size_t>(n) > set.px.size() ||
        static_cast<std::size_t>(n) > set.py.size()) {
        gLastError = "Save File Failed! :\nThe point count " + std::to_string(n) + " does not match the data!";
        return false;
    }
    std::string t;
    t.reserve(128 * static_cast<std::size_t>(n) + 1024);
    auto key = [&](const std::string& k, const std::string& v) { t += k + "=" + v + "\n"; };
    t += "[Header]\n";
    key("FileCode", Str(kDitTextFileCode));
    key("FileVer", Str(kDitTextFileVersion));
    // The names written here are the keys Open_SysDisFile_V1001 looks up, so a renamed key would
    // make it fall back to the default. It does not read this one: the line stays with the set.
    key("BodeOpt", Str(set.nLineId));
    key("DEV0", Str(set.DevId.family));
    key("DEV1", Str(set.DevId.series));
    key("DEV2", Str(set.DevId.subtype));
    t += "\n[Input]\n";
    key("RatedCurrent", Str(set.nRatedCurrent));
    key("CH1Idx", Str(set.nCH1Idx));
    key("CH2Idx", Str(set.nCH2Idx));
    key("size power", Str(set.nSizePower));
    key("CatchPoints", Str(n));
    key("BodeType", Str(set.nBodeType));
    key("AllowMoveMac", set.bAllowMoveMac ? "1" : "0");
    t += "\n[Gain]\n";
    for (int i = 0; i < 14; ++i) key(kDitGainPars[i].code, Str(set.nGainPar[static_cast<std::size_t>(i)]));
    t += "\n[Inf]\n";
    key("P2-31", Str(set.nP231));
    key("P2-32", Str(set.nP232));
    key("H1-00", Str(set.nH100));
    key("H1-01", Str(set.nH101));
    // Limited to 16 characters, the most the reader accepts, even when no NUL comes earlier.
    key("Barcode", std::string(set.BarCode.data(), strnlen(set.BarCode.data(), 16)));
    key("Sample Rate", Str(set.nSampleFrq));
    key("Time", set.asSampleTime);
    key("DataBad", set.bDataBad ? "1" : "0");
    t += "\n[Data]\n";
    // A column heading for people. The reader looks up ten-digit keys, so this entry is not taken
    // for a sample.
    key("    Fields", "       CH1 x,         CH2 y,      sys_mag,      sys_phs,      sys_frq");
    // The longest line takes 61 characters, with both samples at -2147483648.00000, so 128 leaves
    // room.
    char line[128];
    for (std::int32_t i = 0; i < n; ++i) {
        // The C locale's decimal point, whatever the user's locale.
        std::snprintf(line, sizeof line, "%010d=      %12.5f,      %12.5f; \n", i,
                      static_cast<double>(set.px[static_cast<std::size_t>(i)]),
                      static_cast<double>(set.py[static_cast<std::size_t>(i)]));
        t += line;
    }
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(fileName, t.data(), t.size(), &e)) {
        gLastError = std::string("Save File Failed! :\nSave File Failed!\n") + std::strerror(e.error);
        return false;
    }
    return true;
}

namespace {

// A number with a decimal point as a sample (truncated toward zero).
bool SampleOf(const std::string& text, std::int32_t& out) {
    const std::string s = Trim(text);
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be a number: \"12x\" is refused, and so are infinity and NaN. The limit
    // keeps the conversion to int32 in range; \"-12.9\" becomes -12.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > 2147483647.0) return false;
    out = static_cast<std::int32_t>(std::trunc(v));
    return true;
}

}  // namespace

// Parses the samples into local arrays first, so a bad count, bar code or data line changes
// nothing in the set but bReady. Later steps do write to the set, and the samples are put in last.
bool Open_SysDisFile_V1001(const std::string& fileName, BODE_DS& set) {
    set.bReady = 0;
    const std::string prefix = "Open_SysDisFile_V1001() Failed! :\n";
    try {
        CMemIniFile ini;
        if (!ini.Open(fileName) || !ini.FileExisted()) throw KivoError("Open File Failed!");
        if (ini.ReadInteger("Header", "FileCode", 0) != kDitTextFileCode) throw KivoError("Unknow file format!");
        // A higher version number is accepted; a missing one reads as 0 and is refused as old.
        if (ini.ReadInteger("Header", "FileVer", 0) < kDitTextFileVersion)
            throw KivoError("This is an old version format of file, it can't be open!");
        const int n = ini.ReadInteger("Input", "CatchPoints", 0);
        if (!PointCountOk(n))
            throw KivoError("CatchPoints=" + std::to_string(n) +
                            " is not a point count from 2 to 4194304 (a power of two)!");
        const std::string barcode = ini.ReadString("Inf", "Barcode", "");
        if (barcode.size() > 16) throw KivoError("The bar code is longer than 16 characters!");
        // The data lines are checked before the set changes.
        std::map<std::string, std::string> data;
        // The map makes the lookups below quick even for millions of points. emplace keeps the
        // first of two lines with the same key.
        for (auto& [k, v] : ini.ReadSectionValues("Data")) data.emplace(k, v);
        std::vector<std::int32_t> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        char key[16];
        for (int i = 0; i < n; ++i) {
            std::snprintf(key, sizeof key, "%010d", i);
            const auto it = data.find(key);
            // A missing line becomes \"0\", which has no comma and so fails the test below: a gap
            // in the data refuses the file instead of counting as a zero sample.
            const std::string v = it == data.end() ? "0" : it->second;
            const std::size_t comma = v.find(',');
            // The second value ends at the semicolon, or at the end of the text without one.
            // \"12.00000, -7.00000;\" gives 12 and -7, and anything after the semicolon is
            // ignored.
            const std::size_t semi = comma == std::string::npos ? std::string::npos : v.find(';', comma + 1);
            if (comma == std::string::npos || !SampleOf(v.substr(0, comma), x[static_cast<std::size_t>(i)]) ||
                !SampleOf(v.substr(comma + 1, semi == std::string::npos ? std::string::npos : semi - comma - 1),
                          y[static_cast<std::size_t>(i)]))
                throw KivoError("'" + v + "' is not a valid floating point value (" + key + ")");
        }
        set.DevId.family = static_cast<std::int16_t>(ini.ReadInteger("Header", "DEV0", 0));
        set.DevId.series = static_cast<std::int16_t>(ini.ReadInteger("Header", "DEV1", 0));
        set.DevId.subtype = static_cast<std::int16_t>(ini.ReadInteger("Header", "DEV2", 0));
        set.nRatedCurrent = ini.ReadInteger("Input", "RatedCurrent", 0);
        set.nCH1Idx = ini.ReadInteger("Input", "CH1Idx", 0);
        set.nCH2Idx = ini.ReadInteger("Input", "CH2Idx", 0);
        set.nSizePower = ini.ReadInteger("Input", "size power", 12);
        set.nCatchPoints = n;
        set.nBodeType = ini.ReadInteger("Input", "BodeType", 1);
        set.bAllowMoveMac = ini.ReadInteger("Input", "AllowMoveMac", 0) != 0;
        set.nParNo = 14;  // the binary layout has room for these 14
        for (int i = 0; i < 14; ++i)
            set.nGainPar[static_cast<std::size_t>(i)] = ini.ReadInteger("Gain", kDitGainPars[i].code, 0);
        set.nP231 = ini.ReadInteger("Inf", "P2-31", 0);
        set.nP232 = ini.ReadInteger("Inf", "P2-32", 0);
        set.nH100 = ini.ReadInteger("Inf", "H1-00", 0);
        set.nH101 = ini.ReadInteger("Inf", "H1-01", 0);
        set.BarCode.fill(0);
        std::memcpy(set.BarCode.data(), barcode.data(), barcode.size());
        set.nSampleFrq = ini.ReadInteger("Inf", "Sample Rate", 0);
        set.asSampleTime = ini.ReadString("Inf", "Time", "");
        // Four spellings count as true and other text as false. The binary form has no such field,
        // so ReadDitFile leaves the flag as it was.
        const std::string bad = Trim(ini.ReadString("Inf", "DataBad", "0"));
        set.bDataBad = bad == "1" || bad == "-1" || bad == "true" || bad == "True";
        // Must come before the swaps, because it replaces the samples with zeros.
        if (!set.InitDataArray(n)) throw KivoError(gLastError.get());
        set.px.swap(x);
        set.py.swap(y);
    } catch (const std::exception& e) {
        gLastError = prefix + e.what();
        return false;
    }
    set.bReady = 1;
    return true;
}

// ---------------------------------------------------------------- opening

bool LoadDitFile(const std::string& fileName, BODE_DS& target) {
    // Work on a copy keeps the target intact when reading or analysis fails. Settings that the
    // file does not carry, such as the markers, come from the target.
    BODE_DS scratch = target;
    if (!ReadDitFile(fileName, scratch)) {
        // Starts afresh, since the failed binary attempt may have filled some fields. If the text
        // form fails as well, gLastError holds its message, not the binary one.
        scratch = target;
        if (!Open_SysDisFile_V1001(fileName, scratch)) return false;
    }
    // The rate has to be known before DO_fft, which keeps bins according to it, and it sets the
    // frequency axis: bin 1024 of 4096 is 2000 Hz at a rate of 8000 but 1000 Hz at 4000. Another
    // device keeps the target's rate.
    if (scratch.DevId.DeviceTypeCode() == DEV_R7) scratch.nSampleRate = 8000;
    if (scratch.DevId.DeviceTypeCode() == DEV_T7) scratch.nSampleRate = 4000;
    // The steps run from left to right, each building on the ones before, and the first failure
    // stops the chain with the target unchanged.
    if (!scratch.DO_fft() || !scratch.DO_FFT_II() || !scratch.Find_StartEnd() || !scratch.FindResonances())
        return false;
    scratch.bReady = 1;
    target = std::move(scratch);
    return true;
}

}  // namespace kivo
