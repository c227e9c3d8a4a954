/*
 * Saves and loads the cam editor's state. Saving turns a CamEcdData into INI text in memory and
 * then writes that text to disk in one go. Loading takes the whole file into memory and looks at
 * its first two bytes: the file code there selects the binary reader, anything else is parsed as
 * INI. Both ways fill a local CamEcdData, which is moved to the caller only after the last check,
 * so a refused file leaves the caller's data as it was. The key tables and ParaFields are shared
 * by both directions, so a saved key is looked up under the same name when loaded.
 */
#include "ecam/CamFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "ecam/Poly3Sample.h"
#include "platform/file/SafeFile.h"
#include "platform/ini/MemIniFile.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

// Must stay in step with ParaFields, since both are walked with one index. P5-88 is not in the
// list because it is held as an integer and handled apart. P5-19 stands last so that the save loop
// can cover the first 11 and write it separately.
const char* const kPara[] = {"P5-81", "P5-82", "P5-83", "P5-84", "P5-85", "P5-86",
                             "P5-87", "P5-89", "P5-90", "P5-91", "P5-92", "P5-19"};
// The position in this list is the index into cutPtr, and likewise for kCutPtrAdvKeys and
// cutPtrAdv, so reordering a list would attach values to other keys.
const char* const kCutPtrKeys[] = {"CutterUnit", "PL", "BL", "GearA", "GearB", "Pu", "d1", "EnCoderPls", "d2"};
const char* const kCutPtrAdvKeys[] = {"Deg1", "DegS", "DegA"};

// The pointers lead into `d` itself, so the same array serves for reading and for assigning the
// fields; it must not outlive `d`.
std::array<std::string*, 12> ParaFields(CamEcdData& d) {
    return {&d.p581, &d.p582, &d.p583, &d.p584, &d.p585, &d.p586, &d.p587, &d.p589, &d.p590, &d.p591, &d.p592, &d.p519};
}

// Pairs an INI key with the field it fills. One table drives both save and load, so a new [Cutter]
// text needs only a new row here.
struct CutterKey {
    const char* key;
    std::string CamEcdData::*field;
};
const CutterKey kCutter[] = {{"CutterUnit", &CamEcdData::cutterUnit},
                             {"GearA", &CamEcdData::gearA},
                             {"GearB", &CamEcdData::gearB},
                             {"KnifeNo", &CamEcdData::knifeNo},
                             {"D1", &CamEcdData::d1},
                             {"D2", &CamEcdData::d2},
                             {"EnCoderPls", &CamEcdData::encoderPls},
                             {"Pu", &CamEcdData::pu},
                             {"BigL", &CamEcdData::bigL},
                             {"Vcp", &CamEcdData::vcp}};

// A key the window sends to the drive (or builds its curve from) must be in
// the file: a missing one is damage, not a default.
bool Require(const CMemIniFile& ini, const std::string& section, const std::string& key, std::string& err) {
    if (ini.ValueExists(section, key)) return true;
    err = "The file is damaged: the key \"" + key + "\" of section [" + section + "] is missing!";
    return false;
}

// Drops the conversion text, because the caller reports the number of the bad point instead.
bool IsNumber(const std::string& text) {
    double v = 0;
    std::string err;
    return CamParseFloat(text, v, err);
}

// Little-endian reader over the whole file that fails instead of running past it.
class Bytes {
public:
    explicit Bytes(std::vector<unsigned char> b) : b_(std::move(b)) {}
    std::size_t Size() const { return b_.size(); }
    // Keeps at_ at or below the size, which the reads rely on: their `b_.size() - at_` is unsigned
    // and would wrap if at_ were past the end. Seeking exactly to the end is allowed; the next
    // read then fails.
    bool Seek(std::size_t at) {
        if (at > b_.size()) return false;
        at_ = at;
        return true;
    }
    bool Skip(std::size_t n) { return Seek(at_ + n) && at_ <= b_.size(); }
    bool U16(std::uint16_t& v) {
        if (b_.size() - at_ < 2) return false;
        // Low byte first: the bytes 30 68 (hex) give 0x30 | 0x68 << 8 = 0x6830, which is
        // kEcdFileCode.
        v = static_cast<std::uint16_t>(b_[at_] | b_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (b_.size() - at_ < 4) return false;
        // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted
        // by 24 would not fit a signed int.
        v = static_cast<std::uint32_t>(b_[at_]) | static_cast<std::uint32_t>(b_[at_ + 1]) << 8 |
            static_cast<std::uint32_t>(b_[at_ + 2]) << 16 | static_cast<std::uint32_t>(b_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool I32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!U32(u)) return false;
        // Reuses the bit pattern as a signed value, so FF FF FF FF reads as -1.
        v = static_cast<std::int32_t>(u);
        return true;
    }
    // Takes the bytes as they are, without looking for a terminator or converting an encoding.
    bool Text(std::size_t n, std::string& out) {
        if (b_.size() - at_ < n) return false;
        out.assign(reinterpret_cast<const char*>(b_.data() + at_), n);
        at_ += n;
        return true;
    }

private:
    std::vector<unsigned char> b_;
    std::size_t at_ = 0;
};

// Walks the fixed layout front to back: header, section list, parameters, table points, then the
// optional sections by their start address. On failure `d` may be partly filled, so the caller has
// to drop it.
bool ReadV1001(Bytes& f, CamEcdData& d, std::string& err) {
    // Returns false itself, so that each read can name its step and leave in a single statement.
    auto fail = [&](const std::string& step) {
        err = "Open_CAM_ECD_File_V1001() failed! \n" + step;
        return false;
    };
    // Apart from the count `n`, the values read into these variables only move the reader forward;
    // the file code was already compared in CamReadEcd.
    std::uint16_t code = 0, ver = 0, flag = 0, dev3 = 0, secId = 0, n = 0;
    std::uint32_t series = 0, secSize = 0;
    if (!f.U16(code)) return fail("Read FILE CODE Failed !");
    if (!f.U16(ver)) return fail("Read File Version ID Failed !");
    if (!f.U16(flag)) return fail("Read Flag Failed !");
    if (!f.U32(series)) return fail("Read Series ID Failed !");
    if (!f.U16(dev3)) return fail("Read Dev3 Failed !");
    if (!f.Skip(116)) return fail("Skip Header reserved blank error !");
    if (!f.U16(secId)) return fail("Read Sec. Inf. SecID Failed !");
    if (!f.U32(secSize)) return fail("Read Sec. Inf. SecSize Failed !");
    if (!f.U16(n)) return fail("Read Sec. Inf. SecNo Failed !");
    if (!f.Skip(8)) return fail("Skip Sec. reserved blank error !");
    // Every entry takes 16 bytes: a count the file cannot hold is damage.
    if (static_cast<std::size_t>(n) * 16 > f.Size()) return fail("Read Sec. Inf. of each SecID Failed !");
    // Each entry is 2 bytes of id, 4 of start address and 10 reserved, which makes the 16 bytes
    // used in the check above.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> entries;
    for (int i = 0; i < n; ++i) {
        std::uint16_t id = 0;
        std::uint32_t start = 0;
        if (!f.U16(id)) return fail("Read Sec. Inf. of each SecID Failed !");
        if (!f.U32(start)) return fail("Read Sec. Inf. of each Sec. start adr. Failed !");
        if (!f.Skip(10)) return fail("Skip Sec. Inf. of each Sec reserved blank error !");
        entries.emplace_back(id, start);
    }
    if (!f.Skip(144)) return fail("Skip sub-header error !");
    if (!f.U16(secId)) return fail("Read Sec2. Inf. SecID Failed !");
    if (!f.U32(secSize)) return fail("Read Sec2. Inf. SecSize Failed !");
    if (!f.Skip(10)) return fail("Skip Sec2. reserved blank error !");
    // Index i holds P5-(81 + i), so para[1] is P5-82, the area count, and para[10] is P5-91.
    for (int i = 0; i < 11; ++i)
        if (!f.I32(d.para[static_cast<std::size_t>(i)])) return fail("Read Sec2. P5-81~P5-91 Parameter Failed !");
    std::int32_t work = 0;
    if (!f.I32(work)) return fail("Read Sec2. WorkVer Parameter Failed !");
    d.workVersion = work;
    const std::int32_t areas = d.para[1];
    // Checked before the table is read, because this number from the file sets how many points the
    // loop below takes.
    if (areas < kCamMinAreas || areas > kCamMaxAreas)
        return fail(GetMsg("E_CAM_F", 12, "Area size out of range! Must in 5~720."));
    if (!f.U16(secId)) return fail("Read Sec3. Inf. SecID Failed !");
    if (!f.U32(secSize)) return fail("Read Sec3. Inf. SecSize Failed !");
    if (!f.Skip(10)) return fail("Skip Sec3. reserved blank error !");
    d.pY.clear();
    // N areas have N + 1 boundary points, hence `<=`: 5 areas read 6 values.
    for (int i = 0; i <= areas; ++i) {
        std::int32_t y = 0;
        if (!f.I32(y)) return fail("Read Sec3. CAM table data Failed ! at " + std::to_string(i));
        d.pY.push_back(y);
    }
    // The first four entries are passed over, as the parameters and the table were already read in
    // sequence. The later ones are reached through their absolute start address, so they may lie
    // anywhere in the file. Ids other than 4 and 5 are ignored, and without those two the hasInfo
    // and hasProfile flags stay false.
    for (std::size_t e = 4; e < entries.size(); ++e) {
        const auto [id, start] = entries[e];
        if (!f.Seek(start)) return fail("Skip Sec" + std::to_string(e) + ". CAM Table blank error !");
        if (id == 4) {
            std::uint16_t m = 0;
            std::int32_t ps = 0, pm = 0, vm = 0;
            if (!f.U16(secId)) return fail("Read Sec4. Inf. SecID Failed !");
            if (!f.U32(secSize)) return fail("Read Sec4. Inf. SecSize Failed !");
            if (!f.Skip(10)) return fail("Skip Sec4. reserved blank error !");
            if (!f.U16(m)) return fail("Read Sec4. Unit size Failed !");
            if (!f.Text(m, d.infoUnit)) return fail("Read Sec4. Unit  error !");
            // The 2 length bytes and the m text bytes are padded to blocks of 16: with m = 2 the
            // remainder is 4 and 12 bytes are skipped. When m + 2 is already a multiple of 16, a
            // whole further block of 16 is skipped.
            if (!f.Skip(16 - (m + 2) % 16)) return fail("Skip Sec4. Unit blank error !");
            if (!f.I32(ps)) return fail("Read Sec4. Ps Failed !");
            if (!f.I32(pm)) return fail("Read Sec4. Pm Failed !");
            if (!f.I32(vm)) return fail("Read Sec4. Vm Failed !");
            // The next section is found by Seek, so this skip only demands that the file really
            // holds these bytes.
            if (!f.Skip(58)) return fail("Skip Sec4. CAM Table blank error !");
            d.pulseS = std::to_string(ps);
            d.pulseM = std::to_string(pm);
            d.masterV = std::to_string(vm);
            d.hasInfo = true;
        } else if (id == 5) {
            if (!f.U16(secId)) return fail("Read Sec5. Inf. SecID Failed !");
            if (!f.U32(secSize)) return fail("Read Sec5. Inf. SecSize Failed !");
            if (!f.Skip(10)) return fail("Skip Sec5. reserved blank error !");
            const char* zones[] = {"IDLE1", "ACC", "CONST", "DEC", "IDLE2"};
            // Each zone stores its percentage followed by its number of areas; z indexes both
            // shares and points.
            for (int z = 0; z < 5; ++z) {
                std::int32_t share = 0, pts = 0;
                if (!f.I32(share)) return fail(std::string("Read Sec5. ") + zones[z] + "(%) Failed !");
                if (!f.I32(pts)) return fail(std::string("Read Sec5. ") + zones[z] + "(NO) Failed !");
                d.shares[static_cast<std::size_t>(z)] = std::to_string(share);
                d.points[static_cast<std::size_t>(z)] = std::to_string(pts);
            }
            std::int32_t lead = 0, s = 0;
            if (!f.I32(lead)) return fail("Read Sec5. Lead Failed !");
            if (!f.I32(s)) return fail("Read Sec5. S-Curve Failed !");
            if (!f.Skip(40)) return fail("Skip Sec5 Auto Create 1 blank error !");
            d.lead = std::to_string(lead);
            d.sCurve = std::to_string(s);
            d.hasProfile = true;
        }
    }
    // Tells the user of the data to take the parameters and positions from para and pY. The p5..
    // texts still hold their defaults and `table` is empty after a binary read.
    d.binary = true;
    d.nImgFrom = 1;
    return true;
}

// The 3-polynomial points as the grid showed them: degree, position and
// angles as saved ("NA" where unused), the kind as its list text. The points
// must make a curve that samples into a table, or the file is refused.
bool ReadCubic(const CMemIniFile& ini, CamEcdData& d, std::string& err) {
    if (!Require(ini, "cubic", "TotNo", err)) return false;
    std::int32_t tot = 0;
    std::string why;
    // A curve needs at least two points, and the upper bound also limits the number of keys looked
    // up below.
    if (!CamParseInt(ini.ReadString("cubic", "TotNo", ""), tot, why) || tot < 2 || tot > kCamMaxAreas + 1) {
        err = "The 3-polynomial point count of the file is out of range.";
        return false;
    }
    d.autoDecideCMN = ini.ReadInteger("cubic", "bAutoDecide_nCMN", 1) != 0;
    d.nCMN = ini.ReadInteger("cubic", "nCMN", 10);
    d.sampDeg = ini.ReadInteger("cubic", "SampDeg", 5);
    std::vector<std::array<std::string, 5>> rows;
    for (int r = 0; r < tot; ++r) {
        std::array<std::string, 5> row;
        for (int c = 0; c < 5; ++c) {
            // Rows count from 0 and columns from 1, so the first row has the keys "0.1" to "0.5"
            // and a TotNo of 2 requires ten keys up to "1.5".
            const std::string key = std::to_string(r) + "." + std::to_string(c + 1);
            if (!Require(ini, "cubic", key, err)) return false;
            row[static_cast<std::size_t>(c)] = Trim(ini.ReadString("cubic", key, ""));
        }
        rows.push_back(row);
    }
    CPOLY3 curve;
    curve.bAutoStep = d.autoDecideCMN;
    // A stored nCMN matters only when the number of steps is not decided automatically; CamSaveEcd
    // writes 0 for it in the automatic case, so it is not range-checked there.
    if (!d.autoDecideCMN) {
        if (d.nCMN < 0 || d.nCMN > 10000) {
            err = "The number of sub-points must be 0..10000.";
            return false;
        }
        curve.nStepNo = d.nCMN;
    }
    // A trial run: the samples are used only for their count and then dropped, as the table's own
    // points come from the [Talbe] section.
    std::vector<std::string> samples;
    if (!Poly3ReadGrid(rows, curve, err) || !Poly3Sample(curve, std::to_string(d.sampDeg), 1, samples, err))
        return false;
    std::int32_t areas = 0;
    // Samples are points, so the areas are one fewer: 73 samples make 72 areas. CamReadAreaNo
    // applies the same 5..720 limits as for P5-82.
    if (!CamReadAreaNo(std::to_string(samples.size() - 1), areas)) {
        err = "SampDeg=" + std::to_string(d.sampDeg) + " : " + gLastError.get();
        return false;
    }
    for (auto& row : rows) {
        // The stored number 1..3 becomes the text at index k - 1 of the list. Any other cell, such
        // as "NA", stays as saved. This comes after the trial run, which works on the cells as
        // stored.
        const std::string kind = CamCubicKindText(row[2]);
        std::int32_t k = 0;
        if (CamParseInt(kind, k, why) && k >= 1 && k <= 3) row[2] = kPoly3KindTexts[k - 1];
    }
    d.cubic = std::move(rows);
    return true;
}

}  // namespace

// A cell without "[" is returned whole, so "NA" and a bare "2" pass through unchanged. This lets
// the function serve both list texts and cells that already hold the stored form.
std::string CamCubicKindText(const std::string& cell) {
    const auto open = cell.find('[');
    if (open == std::string::npos) return cell;
    const auto close = cell.find(']', open + 1);
    // "a[2]b" gives "2"; when the closing bracket is missing, everything after "[" is taken.
    return cell.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// Writes only the text fields and P5-88; para, pY and the other fields of the binary form are not
// stored. The caller must have put the positions into `table` beforehand.
bool CamSaveEcd(const std::string& path, const CamEcdData& src, std::string& err) {
    // A copy, because ParaFields hands out non-const pointers and `src` must not change.
    CamEcdData d = src;
    CMemIniFile ini;
    ini.SetText("");
    // CamReadEcd refuses a file whose FileCode or DEV1 differs; FileVer and DEV2 are written but
    // not looked at on loading.
    ini.WriteString("Header", "FileCode", std::to_string(kEcdFileCode));
    ini.WriteString("Header", "FileVer", std::to_string(kEcdFileVer));
    ini.WriteString("Header", "DEV1", std::to_string(kEcdDevR7));
    ini.WriteString("Header", "DEV2", "0");
    ini.WriteString("Header", "nImgFrom", std::to_string(d.nImgFrom));
    const auto para = ParaFields(d);
    for (int i = 0; i < 11; ++i) ini.WriteString("PARA", kPara[i], *para[static_cast<std::size_t>(i)]);
    ini.WriteString("PARA", "P5-19", d.p519);
    ini.WriteString("PARA", "P5-88", std::to_string(d.p588));
    for (int k = 0; k < 5; ++k)
        ini.WriteString("Profile1", "edProfile1_S" + std::to_string(k + 1), d.shares[static_cast<std::size_t>(k)]);
    ini.WriteString("Profile1", "Lead", d.lead);
    ini.WriteString("Profile1", "S-curve", d.sCurve);
    ini.WriteString("Profile1", "MatchType", std::to_string(d.matchType));
    for (const CutterKey& c : kCutter) ini.WriteString("Cutter", c.key, d.*c.field);
    ini.WriteString("Cutter", "HaveP584", d.haveP584 ? "1" : "0");
    for (int i = 0; i < 9; ++i) ini.WriteString("CutPrint", kCutPtrKeys[i], d.cutPtr[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 3; ++i)
        ini.WriteString("CutPrint", kCutPtrAdvKeys[i], d.cutPtrAdv[static_cast<std::size_t>(i)]);
    ini.WriteString("Info", "InfoUnit", d.infoUnit);
    ini.WriteString("Info", "PulseS", d.pulseS);
    ini.WriteString("Info", "PulseM", d.pulseM);
    ini.WriteString("Info", "PulseMChecked", d.pulseMChecked ? "1" : "0");
    ini.WriteString("Info", "MasterV", d.masterV);
    // The value 6 marks the 3-polynomial way in the file. It is not the CamCreateWay index, where
    // kCamWayPoly3 is 5 and 6 is the printer. CamReadEcd tests the same number, so the two must
    // change together.
    if (d.nImgFrom == 6) {
        ini.WriteString("cubic", "TotNo", std::to_string(d.cubic.size()));
        ini.WriteString("cubic", "bAutoDecide_nCMN", d.autoDecideCMN ? "1" : "0");
        ini.WriteString("cubic", "nCMN", d.autoDecideCMN ? "0" : std::to_string(d.nCMN));
        ini.WriteString("cubic", "SampDeg", std::to_string(d.sampDeg));
        for (std::size_t r = 0; r < d.cubic.size(); ++r)
            for (int c = 0; c < 5; ++c) {
                // Only column 3, the curve kind, is reduced to its number; ReadCubic turns it back
                // into the list text.
                const std::string& cell = d.cubic[r][static_cast<std::size_t>(c)];
                ini.WriteString("cubic", std::to_string(r) + "." + std::to_string(c + 1),
                                c == 2 ? CamCubicKindText(cell) : cell);
            }
    }
    // Loading requires the keys 0..N for the N in P5-82, so `table` needs N + 1 texts: with P5-82
    // = 5, the keys 0 to 5. The section name is spelled this way in the reader too, and changing
    // it would make existing files unreadable.
    for (std::size_t i = 0; i < d.table.size(); ++i) ini.WriteString("Talbe", std::to_string(i), d.table[i]);
    const std::string text = ini.GetText();
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(path, text.data(), text.size(), &e)) {
        err = "Save E-CAM file failed: " + path + " (" + std::strerror(e.error) + ")";
        return false;
    }
    return true;
}

bool CamReadEcd(const std::string& path, CamEcdData& out, std::string& err) {
    // Binary mode hands over the bytes unaltered; line-end translation would shift the offsets of
    // the binary form.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = GetMsg("ScopeALL_F", 32, "File not Exists !");
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CamEcdData d;
    // The code's two bytes are the characters "0h" in a text, so an INI file that starts with a
    // section bracket cannot be mistaken for the binary form.
    if (bytes.size() >= 2 && (bytes[0] | bytes[1] << 8) == kEcdFileCode) {
        Bytes f(std::move(bytes));
        if (!ReadV1001(f, d, err)) return false;
        out = std::move(d);
        return true;
    }
    CMemIniFile ini;
    ini.SetText(std::string(bytes.begin(), bytes.end()));
    // With 0 as the default, a missing key and a file that is no INI at all are refused here as
    // well.
    if (ini.ReadInteger("Header", "FileCode", 0) != kEcdFileCode) {
        err = GetMsg("ScopeALL_F", 33, "Don't support this file format!");
        return false;
    }
    if (ini.ReadInteger("Header", "DEV1", 0) != kEcdDevR7) {
        err = "This is not an KIVO-R7 Type file(*.ecd)";
        return false;
    }
    d.nImgFrom = ini.ReadInteger("Header", "nImgFrom", 0);
    // A fresh object supplies the fallback texts, so the defaults are kept in one place, the
    // member initialisers of CamEcdData.
    CamEcdData defaults;
    auto para = ParaFields(d);
    const auto paraDefaults = ParaFields(defaults);
    for (int i = 0; i < 12; ++i) {
        if (!Require(ini, "PARA", kPara[i], err)) return false;
        *para[static_cast<std::size_t>(i)] =
            ini.ReadString("PARA", kPara[i], *paraDefaults[static_cast<std::size_t>(i)]);
    }
    if (!Require(ini, "PARA", "P5-88", err)) return false;
    {
        std::string why;
        // Parsed strictly instead of through ReadInteger, so that a malformed engage word refuses
        // the file rather than turning into a default.
        if (!CamParseInt(ini.ReadString("PARA", "P5-88", ""), d.p588, why)) {
            err = "P5-88 : " + GetMsg("E_CAM_F", 11, "Input error, check again please!") + " \n" + why;
            return false;
        }
    }
    std::int32_t n = 0;
    // Needs p582 from the loop above, and yields the N that decides how many table points must be
    // present.
    if (!CamReadAreaNo(d.p582, n)) {
        err = gLastError.get();
        return false;
    }
    // The key numbers start at 1: "edProfile1_S1" fills shares[0].
    for (int k = 0; k < 5; ++k)
        d.shares[static_cast<std::size_t>(k)] = ini.ReadString("Profile1", "edProfile1_S" + std::to_string(k + 1),
                                                               defaults.shares[static_cast<std::size_t>(k)]);
    d.lead = ini.ReadString("Profile1", "Lead", defaults.lead);
    d.sCurve = ini.ReadString("Profile1", "S-curve", defaults.sCurve);
    d.matchType = ini.ReadInteger("Profile1", "MatchType", 0);
    for (const CutterKey& c : kCutter) d.*c.field = ini.ReadString("Cutter", c.key, defaults.*c.field);
    d.haveP584 = ini.ReadInteger("Cutter", "HaveP584", 0) != 0;
    for (int i = 0; i < 9; ++i)
        d.cutPtr[static_cast<std::size_t>(i)] =
            ini.ReadString("CutPrint", kCutPtrKeys[i], defaults.cutPtr[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 3; ++i)
        d.cutPtrAdv[static_cast<std::size_t>(i)] =
            ini.ReadString("CutPrint", kCutPtrAdvKeys[i], defaults.cutPtrAdv[static_cast<std::size_t>(i)]);
    d.infoUnit = ini.ReadString("Info", "InfoUnit", defaults.infoUnit);
    d.pulseS = ini.ReadString("Info", "PulseS", defaults.pulseS);
    d.pulseM = ini.ReadString("Info", "PulseM", defaults.pulseM);
    d.pulseMChecked = ini.ReadInteger("Info", "PulseMChecked", 1) != 0;
    d.masterV = ini.ReadString("Info", "MasterV", defaults.masterV);
    // For the other creation ways the [cubic] section is not read, and the point list stays empty.
    if (d.nImgFrom == 6 && !ReadCubic(ini, d, err)) return false;
    for (int i = 0; i <= n; ++i) {
        if (!Require(ini, "Talbe", std::to_string(i), err)) return false;
        std::string v = ini.ReadString("Talbe", std::to_string(i), "0");
        if (!IsNumber(v)) {
            err = "Point " + std::to_string(i) + " : " + GetMsg("E_CAM_F", 11, "Input error, check again please!");
            return false;
        }
        // The text is stored, not the parsed number, so a position keeps the digits it was saved
        // with.
        d.table.push_back(v);
    }
    // The only assignment to `out` on the INI path, reached once each check has passed.
    out = std::move(d);
    return true;
}

}  // namespace kivo
