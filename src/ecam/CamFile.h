// The cam editor's file (.ecd): the INI form the editor writes, with the step
// inputs, every generator's inputs, the information panel and the table's
// slave positions, and the older binary form V1001, read only. A file is read
// and checked whole before anything of it is used. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ecam/CamEdit.h"

namespace kivo {

inline constexpr int kEcdFileCode = 26672;  // 0x6830
inline constexpr int kEcdFileVer = 4097;    // 0x1001
inline constexpr int kEcdDevR7 = 196612;    // 0x30004

struct CamEcdData {
    int nImgFrom = 0;
    // [PARA]: the texts of the step inputs and the engage word P5-88.
    std::string p581 = "100", p582 = "5", p583 = "1", p584 = "3600", p585 = "0", p586 = "0", p587 = "0", p589 = "0",
                p590 = "0", p591 = "1", p592 = "0", p519 = "1.000";
    std::int32_t p588 = 0;
    // [Profile1]
    std::array<std::string, 5> shares{"8", "27", "30", "13", "22"};
    std::string lead = "100000", sCurve = "10";
    int matchType = 0;
    // [Cutter]
    std::string cutterUnit = "MM", gearA = "1", gearB = "1", knifeNo = "1", d1 = "600", d2 = "250",
                encoderPls = "10000", pu = "100000", bigL = "1884", vcp = "0";
    bool haveP584 = false;
    // [CutPrint]: rows 1..9 of the printer's value list and rows 1..3 of its advanced list.
    std::array<std::string, 9> cutPtr{"mm", "200", "20", "1", "1", "100000", "30", "10000", "100"};
    std::array<std::string, 3> cutPtrAdv{"10", "40", "10"};
    // [Info]
    std::string infoUnit = "mm", pulseS = "100000", pulseM = "100000", masterV = "100";
    bool pulseMChecked = true;
    // [cubic] (3-polynomial way only): the point rows, columns 1..5, as the
    // grid shows them (the kind as its list text; a file stores its number).
    bool autoDecideCMN = true;
    int nCMN = 10, sampDeg = 5;
    std::vector<std::array<std::string, 5>> cubic;
    // [Talbe]: slave position texts of points 0..N.
    std::vector<std::string> table;

    // The binary form's own fields.
    bool binary = false;
    int workVersion = 0;
    CamParaArray para{};  // P5-81..P5-91 in [0..10]
    std::vector<std::int32_t> pY;
    bool hasInfo = false, hasProfile = false;
    std::array<std::string, 5> points;  // areas per Profile1 zone (binary form)
};

// Writes the INI form through a temporary file; an earlier content does not survive.
bool CamSaveEcd(const std::string& path, const CamEcdData& d, std::string& err);
// Reads either form; false with the reason (nothing of the file is given).
// An INI file must hold every key the window sends to the drive or builds
// its curve from (the [PARA] keys, the table's points 0..N, the
// 3-polynomial points); a key only shown may be missing and takes its default.
bool CamReadEcd(const std::string& path, CamEcdData& d, std::string& err);
// The text of a 3-polynomial curve-type cell as stored: what stands between
// its first "[" and the next "]".
std::string CamCubicKindText(const std::string& cell);

}  // namespace kivo
