/*
 * Turns the texts typed into the cam editor into a cam table and the eleven values P5-81 to P5-91,
 * which stand in para[0] to para[10]. CamInitTable lays out evenly spaced points first; the four
 * step checks then parse the grid and fields into the table and para, and CamCheckStepInputs runs
 * them together. Checks return false and leave their reason in the shared gLastError, while the
 * parsers hand theirs back through err. The rest serves the editor's display: check-box rules,
 * chart picking, speed texts and log dumps.
 */
#include "ecam/CamEdit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

// Cuts control characters as well as blanks at both ends. The casts to unsigned char keep bytes
// above 0x7F, such as those of a UTF-8 degree sign, from counting as negative and being cut.
std::string TrimText(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

std::string NotInteger(const std::string& t) { return "'" + t + "' is not a valid integer value"; }
std::string NotFloat(const std::string& t) { return "'" + t + "' is not a valid floating point value"; }

std::string AreaRangeText() { return GetMsg("E_CAM_F", 12, "Area size out of range! Must in 5~720."); }

// The degree sign as the editor writes it, and in the older code page.
const char* const kDegreeSigns[] = {"\xC2\xB0", "\xA2\x58"};

}  // namespace

std::string CamFloatText(double v) {
    // The general form with up to 15 significant digits: 100000, 2.5,
    // 33333.3333333333; the exponent only where the digits do not reach.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The whole trimmed text must be a number that fits 32 bits: "12a", "1.5" and an empty text fail.
// On failure out keeps its value and err quotes the text.
bool CamParseInt(const std::string& text, std::int32_t& out, std::string& err) {
    std::string t = TrimText(text);
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
    if (b != e && *b == '+') ++b;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (t.empty() || ec != std::errc() || p != e) {
        err = NotInteger(t);
        return false;
    }
    out = v;
    return true;
}

// Accepts a comma as the decimal sign, so "2,5" gives 2.5. There is no thousands separator:
// "1,000" reads as 1, and "1,000.5" fails because it ends up with two points.
bool CamParseFloat(const std::string& text, double& out, std::string& err) {
    std::string t = TrimText(text);
    for (char& c : t)
        if (c == ',') c = '.';
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    double v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    // from_chars also reads "inf" and "nan", hence the test for a finite value.
    if (t.empty() || ec != std::errc() || p != e || !std::isfinite(v)) {
        err = NotFloat(t);
        return false;
    }
    out = v;
    return true;
}

// Resets all eleven parameters and the step inputs, but carries nS and nNS over into the new
// table.
void CamNewTable(CamStepTexts& t, CamStep3& s3, CamParaArray& para) {
    for (int i = 0; i <= 10; ++i) para[i] = 0;
    CamStepTexts fresh;
    fresh.nS = t.nS;
    fresh.nNS = t.nNS;
    t = fresh;
    s3 = CamStep3();
}

std::string CamWorkVersionText(int version) { return "Work Version:" + std::to_string(version); }

// Writes n only when the text is a number within the area limits; otherwise n is untouched and
// gLastError tells which of the two failed.
bool CamReadAreaNo(const std::string& text, std::int32_t& n) {
    std::string err;
    std::int32_t v = 0;
    if (!CamParseInt(text, v, err)) {
        gLastError = GetMsg("E_CAM_F", 11, "Input error, check again please!") + " \n" + err;
        return false;
    }
    if (v < kCamMinAreas || v > kCamMaxAreas) {
        gLastError = GetMsg("E_CAM_F", 11, "Input error, check again please!") + " \n" + AreaRangeText();
        return false;
    }
    n = v;
    return true;
}

// Areas lie between points, so n areas need n + 1 points, both ends included. With 8 areas the
// master positions are 0, 45, 90 and so on up to 360.
bool CamInitTable(const std::string& areaText, CECAM_TABLE& tbl, CamGridTexts& grid) {
    std::int32_t n = 0;
    if (!CamReadAreaNo(areaText, n)) return false;
    if (!tbl.InitTable(n + 1)) return false;
    tbl.dDegMax = 360;
    tbl.dDegMin = 0;
    grid.master.resize(n + 1);
    grid.y.resize(n + 1);
    for (std::int32_t i = 0; i <= n; ++i) {
        tbl.pDeg[i] = (tbl.dDegMax - tbl.dDegMin) / n * i;
        grid.master[i] = CamFloatText(tbl.pDeg[i]);
        // Only blank cells get the default i + 1; values already typed survive a change of the
        // area count.
        if (TrimText(grid.y[i]).empty()) grid.y[i] = std::to_string(i + 1);
    }
    return true;
}

// Reads "72°" as 72: everything from the first degree sign on is dropped, in either encoding. A
// sign that is not found gives npos, the largest size_t, so min passes over it.
bool CamParseMaster(const std::string& cell, double& out, std::string& err) {
    std::string t = TrimText(cell);
    size_t cut = std::string::npos;
    for (const char* sign : kDegreeSigns) cut = std::min(cut, t.find(sign));
    if (cut != std::string::npos) t = t.substr(0, cut);
    return CamParseFloat(t, out, err);
}

// Writes into the table and para as it goes and stops at the first bad input, so after a failure
// the points before it have already been replaced.
bool CamCheckStep1(const CamGridTexts& grid, const CamStepTexts& t, CECAM_TABLE& tbl, CamParaArray& para) {
    std::string err;
    // The grid is the table's working copy: a grid of another size than the
    // table would read past its arrays.
    if (grid.Columns() != tbl.nTotP || static_cast<int>(grid.master.size()) != tbl.nTotP ||
        static_cast<int>(tbl.pY.size()) != tbl.nTotP || static_cast<int>(tbl.pDeg.size()) != tbl.nTotP) {
        gLastError = GetMsg("E_CAM_F", 11, "Input error, check again please!") + " \n" + AreaRangeText();
        return false;
    }
    for (int i = 0; i < grid.Columns(); ++i) {
        double y = 0;
        if (!CamParseFloat(grid.y[i], y, err)) {
            gLastError = err;
            return false;
        }
        // Fractions are dropped toward zero: 12.9 becomes 12 and -12.9 becomes -12. The range is
        // tested while the value is still a double, because converting one that does not fit is
        // undefined.
        y = std::trunc(y);
        if (y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max()) {
            gLastError = "Point " + std::to_string(i) + ": " + NotInteger(TrimText(grid.y[i]));
            return false;
        }
        tbl.pY[i] = static_cast<std::int32_t>(y);
        double deg = 0;
        if (!CamParseMaster(grid.master[i], deg, err)) {
            gLastError = err;
            return false;
        }
        tbl.pDeg[i] = deg;
        for (int j = 0; j < i; ++j) {
            // Master positions must rise strictly; an equal position is refused too.
            if (!(deg > tbl.pDeg[j])) {
                gLastError = "Point " + std::to_string(i) + GetMsg("E_CAM_F", 14, "can't large thna previous points!");
                return false;
            }
        }
    }
    if (!CamParseInt(t.areaNo, para[1], err) || !CamParseInt(t.p583, para[2], err) ||
        !CamParseInt(t.p584, para[3], err)) {
        gLastError = err;
        return false;
    }
    if (para[1] < kCamMinAreas || para[1] > kCamMaxAreas) {
        gLastError = AreaRangeText();
        return false;
    }
    if (para[2] < 1 || para[2] > 32767) {
        gLastError = GetMsg("E_CAM_F", 12, "Area size out of range! Must in 1~32767.");
        return false;
    }
    if (para[3] < 10 || para[3] > 0x40000000) {
        gLastError = GetMsg("E_CAM_F", 12, "Area size out of range! Must in 10~1073741824.");
        return false;
    }
    // Only these two ways of creating a curve read an S-curve number, each from its own field. For
    // the others it is stored as 0 and the fields are not even parsed.
    std::int32_t s = 0;
    if (t.createWay == kCamWayProfile1 || t.createWay == kCamWayDynSync) {
        if (!CamParseInt(t.createWay == kCamWayProfile1 ? t.nS : t.nNS, s, err)) {
            gLastError = err;
            return false;
        }
    }
    tbl.nScurveNo = s;
    return true;
}

bool CamCheckStep2(const CamStepTexts& t, const CECAM_TABLE& tbl, CamParaArray& para) {
    std::string err;
    const std::string prefix = "Please cheack step 2 input value again! \n";
    if (!CamParseInt(t.p585, para[4], err) || !CamParseInt(t.p586, para[5], err) ||
        !CamParseInt(t.p587, para[6], err) || !CamParseInt(t.p590, para[9], err) ||
        !CamParseInt(t.p591, para[10], err)) {
        gLastError = prefix + err;
        return false;
    }
    // Areas are numbered from 0, so a table of 8 areas allows 0 to 7. P5-86 and P5-87 only have to
    // be valid integers.
    const std::int32_t top = tbl.nArea - 1;
    const std::pair<int, const char*> checks[] = {{4, "P5-85"}, {9, "P5-90"}, {10, "P5-91"}};
    for (auto [i, name] : checks) {
        if (para[i] < 0 || para[i] > top) {
            gLastError = prefix + name + " must be 0~" + std::to_string(top);
            return false;
        }
    }
    return true;
}

// Packs the choices into one hex digit: 1 for diCamOff, 2, 4 or 6 for distance with option 0, 1 or
// 2, and 8 for offAfter. DiCamOff, distance with option 1 and offAfter give 1 + 4 + 8 = 13. An
// option of -1, none chosen, counts as 0.
int CamDisengageKind(const CamDisengage& u) {
    if (u.never) return 0;
    int k = 0;
    if (u.diCamOff) k += 1;
    if (u.distance) k += 2 * std::max(u.distanceOption, 0) + 2;
    if (u.offAfter) k += 8;
    return k;
}

// The lowest hex digit stays 0. With ba 2, kind 13, z 1 and y 3 the result is 0x2D130. The fields
// are added without masking, so z and y must stay within 0 to 15 or they spill into the next
// digit.
std::int32_t CamComposeP588(const CamStep3& s3) {
    return s3.ba * 0x10000 + CamDisengageKind(s3.u) * 0x1000 + s3.z * 0x100 + s3.y * 0x10;
}

bool CamCheckStep3(const CamStep3& s3, const CamStepTexts& t, CamParaArray& para) {
    std::string err;
    // Composed from choices rather than text, so it can't fail and is stored even when P5-89 is
    // refused.
    para[7] = CamComposeP588(s3);
    if (!CamParseInt(t.p589, para[8], err)) {
        gLastError = "Please cheack step 3 input value again! \n" + err;
        return false;
    }
    return true;
}

bool CamCheckStep4(const CamStepTexts& t, CamParaArray& para) {
    std::string err;
    if (!CamParseInt(t.p581, para[0], err)) {
        gLastError = "Please cheack step 4 input value again! \n" + err;
        return false;
    }
    return true;
}

bool CamCheckStepInputs(const CamGridTexts& grid, const CamStepTexts& t, const CamStep3& s3, CECAM_TABLE& tbl,
                        CamParaArray& para) {
    // Every step runs even after one has failed, so the user sees all the reasons at once. Each
    // step overwrites gLastError, so its text is collected before the next one starts.
    std::string all;
    if (!CamCheckStep1(grid, t, tbl, para)) all += gLastError.get() + " \n";
    if (!CamCheckStep2(t, tbl, para)) all += gLastError.get() + " \n";
    if (!CamCheckStep3(s3, t, para)) all += gLastError.get() + " \n";
    if (!CamCheckStep4(t, para)) all += gLastError.get() + " \n";
    if (all.empty()) return true;
    gLastError = all;
    return false;
}

// Checking "never" clears the other three. Unchecking it while none of them is set puts it back,
// so this click can't leave the group empty.
void CamNeverClicked(CamDisengage& u) {
    if (u.never) {
        u.diCamOff = u.distance = u.offAfter = false;
    } else if (!u.diCamOff && !u.distance && !u.offAfter) {
        u.never = true;
    }
}

void CamOtherDisengageClicked(CamDisengage& u, bool clickedNowChecked) {
    // Unchecking a box changes nothing here. If that leaves no box set, CamDisengageKind gives 0,
    // the same as for "never".
    if (clickedNowChecked) {
        u.never = false;
        if (u.distanceOption < 0) u.distanceOption = 0;
    }
}

// Reports failure in two ways: a blank field or a zero divisor puts "Input Error!" in shown and
// leaves err empty, while an unreadable number fills err and leaves shown alone. A readable
// masterV is stored even if pulseM then fails.
bool CamMasterSpeed(const std::string& masterV, const std::string& pulseM, double& dMasterV, std::string& shown,
                    std::string& err) {
    err.clear();
    if (TrimText(masterV).empty() || TrimText(pulseM).empty()) {
        shown = "Input Error!";
        return false;
    }
    double m = 0, p = 0;
    if (!CamParseFloat(masterV, m, err)) return false;
    dMasterV = m;
    if (!CamParseFloat(pulseM, p, err)) return false;
    if (p == 0) {
        shown = "Input Error!";
        return false;
    }
    shown = CamFloatText(m / p);
    return true;
}

// Fewer areas get more detail: 5 areas give 145, 720 give 2. Blank, unreadable or non-positive
// text leaves detail as it was.
void CamDetailForAreas(const std::string& areaText, std::int32_t& detail) {
    std::int32_t n = 0;
    std::string err;
    if (TrimText(areaText).empty() || !CamParseInt(areaText, n, err) || n <= 0) return;
    detail = 720 / n + 1;
}

std::string CamPerSecond(const std::string& unit) { return unit + "/s"; }

// The first three factors are multiplied as 64-bit integers, so their product must fit; detail
// comes in as a double. Zero pulses give 0 instead of a division by zero.
double CamDCK(std::int64_t masterV, std::int64_t areas, std::int64_t cycles, std::int64_t detail, std::int64_t pulses) {
    if (pulses == 0) return 0;
    return static_cast<double>(masterV * areas * cycles) * static_cast<double>(detail) / static_cast<double>(pulses);
}

// The span without its fraction, held between 4 and 10: 3.9 gives 4, 7.8 gives 7 and 50 gives 10.
// The negated test also sends a NaN to 4.
int CamYDivisions(double maxV, double minV) {
    double r = std::trunc(maxV - minV);
    if (!(r > 3)) return 4;
    if (r > 10) return 10;
    return static_cast<int>(r);
}

// Maps a chart x to the nearest sample. With d_X2 at 8, a point 100 pixels right of kCamChartLeft
// gives 12.5, rounded to 13, plus nStart. Clamping happens before the conversion, so a click
// outside the curve picks its first or last sample.
std::int32_t CamSampleAt(int x, const CURVEINF& c, std::int32_t total) {
    if (total <= 0 || c.d_X2 <= 0) return 0;
    double s = std::trunc((x - kCamChartLeft) / c.d_X2 + 0.5) + c.nStart;
    if (s < 0) s = 0;
    if (s > total - 1) s = total - 1;
    return static_cast<std::int32_t>(s);
}

// Each point covers detail + 1 samples: with detail 4, samples 1 to 5 belong to point 1 and 6 to
// 10 to point 2. Sample 0 also gives 1, as integer division rounds toward zero. A detail of -1
// would divide by zero.
std::int32_t CamPickPoint(std::int32_t idx, std::int32_t detail) { return (idx - 1) / (detail + 1) + 1; }

// Replaces the lowest hex digit of low with 1 or 0 and clears the highest of high, keeping the
// other bits: switching on turns 0x1237 into 0x1231, and 0xA123 becomes 0x0123.
void CamSwitchWords(std::uint16_t& low, std::uint16_t& high, bool on) {
    low = static_cast<std::uint16_t>((low & 0xFFF0) | (on ? 1 : 0));
    high = static_cast<std::uint16_t>(high & 0x0FFF);
}

std::vector<std::string> CamInfoLines(const CECAM_TABLE& tbl) {
    std::vector<std::string> out;
    const std::pair<const char*, const CURVEINF*> curves[] = {{"cY", &tbl.cY}, {"cV", &tbl.cV}, {"cA", &tbl.cA}};
    for (auto [name, c] : curves) {
        std::string n = std::string("TblInf.") + name;
        out.push_back(n + ".d_X, d_X2=" + CamFloatText(c->d_X) + "," + CamFloatText(c->d_X2));
        out.push_back(n + ".main_pos, SetX=" + std::to_string(c->main_pos) + "," + std::to_string(c->SetX));
        out.push_back(n + ".d_Y=" + CamFloatText(c->d_Y) + ", " + n + ".dMaxV=" + CamFloatText(c->dMaxV) + ", " + n +
                      ".dMinV=" + CamFloatText(c->dMinV));
    }
    out.push_back("TblInf.nArea, nTot_Point_N=" + std::to_string(tbl.nArea) + "," + std::to_string(tbl.nTotP));
    out.push_back("nDetailY_No, nTotDetailNo=" + std::to_string(tbl.nDetailY_No) + "," +
                  std::to_string(tbl.nTotDetailNo));
    return out;
}

std::vector<std::string> CamCheckLogLines(const CamParaArray& para, const CECAM_TABLE& tbl) {
    std::vector<std::string> out;
    char hex[16];
    for (int i = 0; i <= 10; ++i) {
        // The cast shows a negative value as its 32-bit pattern, so -1 appears as 0xFFFFFFFF.
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<std::uint32_t>(para[i]));
        out.push_back("P5-" + std::to_string(81 + i) + "=" + std::to_string(para[i]) + "(" + hex + ")");
    }
    for (std::int32_t j = 0; j < tbl.nTotP && j < static_cast<std::int32_t>(tbl.pY.size()); ++j)
        out.push_back("Point[" + std::to_string(j) + "]=" + std::to_string(tbl.pY[j]));
    return out;
}

std::vector<std::string> CamPointDump(const CECAM_TABLE& tbl, std::int32_t n) {
    std::vector<std::string> out;
    // Compared in 64 bits and cut to the last stored point. An empty table gives -1, so nothing is
    // listed.
    const std::int32_t last = std::min<std::int64_t>(n, static_cast<std::int64_t>(tbl.pY.size()) - 1);
    for (std::int32_t i = 0; i <= last; ++i)
        out.push_back("Now TblInf.pY[" + std::to_string(i) + "]=" + std::to_string(tbl.pY[i]));
    return out;
}

// Row 0 holds the sample numbers, row 1 the points and rows 2 to 5 the four curves; column 0 is
// kept for headings. Points fill successive columns, so a point does not stand above its own
// sample.
void CamTableDump(const CECAM_TABLE& tbl, CamTextGrid& grid, std::string& info) {
    const int detail = std::max(0, tbl.nTotDetailNo);
    grid.Resize(6, detail + 1);
    const char* heads[] = {"Y", "V", "A", "V_S"};
    for (int r = 0; r < 4; ++r) grid.at(r + 2, 0) = heads[r];
    const int points = std::min<int>(tbl.nTotP, static_cast<int>(tbl.pY.size()));
    for (int i = 0; i < points && i < detail; ++i)
        grid.at(1, i + 1) = std::to_string(tbl.pY[static_cast<std::size_t>(i)]);
    const CURVEINF* curves[] = {&tbl.cY, &tbl.cV, &tbl.cA, &tbl.cV0};
    for (int j = 0; j < detail; ++j) {
        grid.at(0, j + 1) = std::to_string(j);
        for (int r = 0; r < 4; ++r) {
            const auto& d = curves[r]->pData;
            // A curve may hold fewer values than nTotDetailNo; its remaining cells are not
            // written.
            if (static_cast<std::size_t>(j) < d.size())
                grid.at(r + 2, j + 1) = CamFloatText(d[static_cast<std::size_t>(j)]);
        }
    }
    info = "TblInf.nTotDetailNo=" + std::to_string(tbl.nTotDetailNo) +
           "\nTblInf.nDetailY_No =" + std::to_string(tbl.nDetailY_No) + "\nTblInf.nTotP=" + std::to_string(tbl.nTotP) +
           ", TblInf.nArea=" + std::to_string(tbl.nArea) + "\nTblInf.nScurveNo=" + std::to_string(tbl.nScurveNo) +
           "TblInf.cY.nOffSetH=" + std::to_string(tbl.cY.nOffSetH);
}

}  // namespace kivo
