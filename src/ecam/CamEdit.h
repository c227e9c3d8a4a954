// Rules of the cam editor that need no display: the new-table values, the
// table grid's texts, the four step checks with the P5-88 composition, the
// disengage boxes of step 3, the information panel's conversions, the chart
// scales and the diagnostics' lines. The editor window holds the texts and
// hands them here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ecam/Ecam_ds.h"

namespace kivo {

inline constexpr int kCamNewWorkVersion = 1006;
inline constexpr int kCamParaCount = 18;
using CamParaArray = std::array<std::int32_t, kCamParaCount>;

// Creation ways of the editor's choice list (index into it).
enum CamCreateWay : int {
    kCamWayNone = -1,
    kCamWayManual = 0,
    kCamWayProfile1 = 1,
    kCamWayCutting = 2,
    kCamWayCuttingII = 3,
    kCamWayDynSync = 4,
    kCamWayPoly3 = 5,
    kCamWayPrinter = 6,
};

// The step edits, as texts.
struct CamStepTexts {
    std::string areaNo = "5";  // P5-82, N
    std::string p581 = "100", p583 = "1", p584 = "3600";
    std::string p585 = "0", p586 = "0", p587 = "0", p589 = "0", p590 = "0", p591 = "1", p592V = "0";
    std::string nS, nNS;  // smoothing windows of the Profile1 and dynamic-sync pages
    int createWay = kCamWayNone;
};

// The disengage boxes of step 3.
struct CamDisengage {
    bool never = true;        // 0: never disengage
    bool diCamOff = false;    // 1: DI CAM OFF
    bool distance = false;    // 2: after a distance, with distanceOption
    bool offAfter = false;    // 8: cam off after disengaging
    int distanceOption = -1;  // option group of the distance box, -1 none
};

struct CamStep3 {
    int y = 0, z = 0, ba = 0;  // command source, engage time, PR path at disengage
    CamDisengage u;
};

// Texts of the table grid's point columns: master value (row 1) and slave
// position (row 2) of each point.
struct CamGridTexts {
    std::vector<std::string> master, y;
    int Columns() const { return static_cast<int>(y.size()); }
};

// Shortest decimal text of a value, as the editor writes numbers.
std::string CamFloatText(double v);
// Trimmed whole 32-bit number; false with the conversion text in `err`.
bool CamParseInt(const std::string& text, std::int32_t& out, std::string& err);
bool CamParseFloat(const std::string& text, double& out, std::string& err);

// The new-table state: step texts, the P5-88 boxes and zero parameters.
void CamNewTable(CamStepTexts& t, CamStep3& s3, CamParaArray& para);
std::string CamWorkVersionText(int version);

// N from the area text, 5..720; false with messages 11 + 12 (or the
// conversion text) in gLastError.
bool CamReadAreaNo(const std::string& text, std::int32_t& n);
// Sizes the table for N areas and refreshes the grid texts (master values,
// Y texts 1..N+1 where a column has none; existing Y texts are kept). On a
// bad N nothing changes.
bool CamInitTable(const std::string& areaText, CECAM_TABLE& tbl, CamGridTexts& grid);

// Master value of a cell: the part before the first degree sign.
bool CamParseMaster(const std::string& cell, double& out, std::string& err);

bool CamCheckStep1(const CamGridTexts& grid, const CamStepTexts& t, CECAM_TABLE& tbl, CamParaArray& para);
bool CamCheckStep2(const CamStepTexts& t, const CECAM_TABLE& tbl, CamParaArray& para);
bool CamCheckStep3(const CamStep3& s3, const CamStepTexts& t, CamParaArray& para);
bool CamCheckStep4(const CamStepTexts& t, CamParaArray& para);
// All four in order; the failing ones' texts joined, each with " \n".
bool CamCheckStepInputs(const CamGridTexts& grid, const CamStepTexts& t, const CamStep3& s3, CECAM_TABLE& tbl,
                        CamParaArray& para);

int CamDisengageKind(const CamDisengage& u);
std::int32_t CamComposeP588(const CamStep3& s3);
// Click rules of the disengage boxes.
void CamNeverClicked(CamDisengage& u);
void CamOtherDisengageClicked(CamDisengage& u, bool clickedNowChecked);

// Information panel.
// Master speed in units: false with "Input Error!" when a field is empty or
// the pulse count is 0; `err` holds a conversion text when one is bad.
bool CamMasterSpeed(const std::string& masterV, const std::string& pulseM, double& dMasterV, std::string& shown,
                    std::string& err);
// Detail steps per area for the area text: 720 / N + 1; an empty, zero,
// negative or non-numeric N leaves `detail` as it was.
void CamDetailForAreas(const std::string& areaText, std::int32_t& detail);
std::string CamPerSecond(const std::string& unit);

// Chart.
inline constexpr int kCamChartLeft = 70, kCamChartTop = 15, kCamChartRight = 538, kCamChartBottom = 235;
// Detail samples per second of the simulated master; 0 when the pulse count
// is 0 (then no synchronous level is drawn).
double CamDCK(std::int64_t masterV, std::int64_t areas, std::int64_t cycles, std::int64_t detail, std::int64_t pulses);
int CamYDivisions(double maxV, double minV);
// Sample under the pointer, clamped to the drawn range.
std::int32_t CamSampleAt(int x, const CURVEINF& c, std::int32_t total);
// Table point a press at a sample picks.
std::int32_t CamPickPoint(std::int32_t idx, std::int32_t detail);

// P5-88 words with the cam switched on or off.
void CamSwitchWords(std::uint16_t& low, std::uint16_t& high, bool on);

// Diagnostics.
std::vector<std::string> CamInfoLines(const CECAM_TABLE& tbl);
std::vector<std::string> CamCheckLogLines(const CamParaArray& para, const CECAM_TABLE& tbl);
std::vector<std::string> CamPointDump(const CECAM_TABLE& tbl, std::int32_t n);

// A grid of texts, row by row (the developer grids show these).
struct CamTextGrid {
    int rows = 0, cols = 0;
    std::vector<std::string> cells;
    void Resize(int r, int c) {
        rows = r;
        cols = c;
        cells.assign(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), std::string());
    }
    std::string& at(int r, int c) { return cells[static_cast<std::size_t>(r) * cols + c]; }
    const std::string& at(int r, int c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
};

// The dump of a table and its detail curves: row 0 the detail index, row 1
// the point positions, rows 2..5 Y, V, A and the S-curve velocity per
// detail sample (column j + 1 for sample j); `info` the sizes.
void CamTableDump(const CECAM_TABLE& tbl, CamTextGrid& grid, std::string& info);

}  // namespace kivo
