// The rotary cutter's tables without a display: the admissible range of the
// cut length L, the speed range of the dynamic-sync method, the shape factor
// K, and the Cutting (6 areas) and Cutting II (7 areas) position rows. Each
// is a function of plain inputs; the editor parses its boxes, calls these and
// writes the grid only with a finished result. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

inline constexpr double kCutterPi = 3.141592653589793;
inline constexpr double kCutterInvPi = 0.3183098861837907;

// Set while a cutter generator runs: the K slider's handler then does nothing.
extern bool gCutterGenerating;

// "%0.3f" of a value.
std::string CutterFixed3(double v);
// "(%0.3f~%0.3f)" of the L range for the pitch dLk.
std::string CutterRangeText(double minRatio, double maxRatio, double dLk);
inline const char* const kCutterRangeUnknown = "(?~?)";

// Zone counts of the dynamic-sync method for N areas and the degrees of the
// S-curve tail SS, the acceleration S2 and the synchronous zone S3.
struct CutterZones {
    int ns0 = 0, ns1 = 0, ns2 = 0, ns3 = 0, nsS = 0;
};
bool CutterDynZones(int n, int ss, int s2, int s3, CutterZones& z, std::string& err);

// The L range ratios for a method (2 Cutting, 3 Cutting II, 4 dynamic sync,
// other: the plain rule); `custom` takes the ratios of the parameter dialog.
// For method 4 the zones give the maximum; their failure leaves 0.03 / 1.88
// and returns false with the text.
struct CutterRatioIn {
    int method = 2;
    bool custom = false;
    double customMin = 0.3, customMax = 3.0;
    int n = 200, ss = 100, s2 = 60, s3 = 30;
};
bool CutterLRatios(const CutterRatioIn& in, double& minRatio, double& maxRatio, std::string& err);

// "% (-v% ~ v%)" with v = trunc(q / R * 100 - 100) held to 0..50, R = knives * L / dLd1.
bool CutterSpeedText(double q, int knifeNo, double bigL, double dLd1, std::string& text);

// K and its slider range from the length ratio R (false for R <= 0: keep the old ones).
struct CutterK {
    double k = 0, kMin = 0, kMax = 0;
};
bool CutterKFor(double r, CutterK& out);

// The inputs of a Cutting or Cutting II run.
struct CutterIn {
    int method = 2;  // 2 Cutting, 3 Cutting II
    std::int32_t gearA = 1, gearB = 1, knifeNo = 1;
    double dLd1 = 0, dLd2 = 0, encoderPls = 0, pu = 0, bigL = 0, vcp = 0;
    bool haveP584 = false;
    double p584 = 0;  // with haveP584: the typed P5-84
    double minRatio = 0.3, maxRatio = 3.0;
};

// A finished run: the table row and what the editor shows beside it.
struct CutterRun {
    double dLk = 0, vr = 0, r = 0, lMin = 0, lMax = 0, pa = 0, pb = 0, pc = 0, ps = 0, pm = 0;
    CutterK k;
    std::vector<std::string> row;                    // slave positions of points 0..N
    std::string p584;                                // empty with haveP584
    std::string pulseS, pulseM;                      // "%0.3f"
    std::vector<std::array<std::string, 3>> result;  // rows of the result grid
};

// Checks every input and, for a new generation, chooses K (Cutting: by R;
// Cutting II: the closed form). False with "Cutter Input Error! \n" and the
// reason, or the range texts, and nothing computed.
bool CutterGenerate(const CutterIn& in, CutterRun& out, std::string& err);
// The table row for a given K (the slider): the same inputs, K as given.
bool CutterFill(const CutterIn& in, double k, CutterRun& out, std::string& err);

// The dynamic-sync and printer tables: six zones over N areas (wait,
// accelerate, synchronous, decelerate, wait, S-curve tail), a travel per
// area, its moving average and the positions.
struct CutterSyncRun {
    CutterZones z;
    double r = 0, nr = 0, acc = 0, v1 = 0, v2 = 0, u = 0;
    bool warn = false;            // R above NR: the ratio warning (the table is still built)
    int shift = 0;                // printer, shifted form: the falling run at the start
    std::vector<double> h, s, p;  // travels, smoothed travels, positions (length units)
    std::vector<std::string> row;
    std::string zonesText, infoText;
    std::string p584;         // empty with haveP584
    std::string encoderText;  // empty with haveP584
    std::string pulseS, pulseM;
};

struct CutterSyncIn {
    int n = 200, ss = 100, s2 = 60, s3 = 30;  // degrees of the dynamic-sync page
    double dLd1 = 0;
    std::int32_t bigL = 0, gearA = 1, gearB = 1, knifeNo = 1;
    double pu = 0, encoderPls = 0, dLd2 = 0, vcp = 0;
    bool haveP584 = false;
    double p584 = 0;
};
bool CutterDynamicSync(const CutterSyncIn& in, CutterSyncRun& out, std::string& err);

struct CutterPrinterIn {
    int n = 60;
    std::int32_t gearA = 1, gearB = 1;
    double encoderPls = 10000;
    bool haveP584 = false;
    double p584 = 0;
    double pu = 100000, deg1 = 0, degS = 20, degA = 5, d2 = 100, pl = 200, bl = 20, d1 = 30;
    bool shifted = true;
};
bool CutterPrinter(const CutterPrinterIn& in, CutterSyncRun& out, std::string& err);

// The degree preview of the dynamic-sync page: the wait degrees PS1 from the
// others and the zone counts shown (at least 1 each, NNS what is left).
struct CutterPreview {
    int ps1 = 0, pss = 0, ps3 = 0, nn1 = 0, nn2 = 0, nn3 = 0, nns = 0;
};
bool CutterDegreePreview(int n, int ps2, int ps3, int pss, CutterPreview& out);
// The same preview for the printer way: the synchronous degrees PS3 from the
// print length over the master circumference (false when that is 0), with
// the extra synchronous degrees `sysAdd`.
bool CutterPrinterPreview(int n, double sysAdd, int ps1, int pss, double pl, double dLd2, CutterPreview& out,
                          std::string& err);

// The fixed example the dynamic-sync page sketches: 200 areas, a 30 degree
// tail, 60 degrees of acceleration, 60 synchronous, a cut of 2000 on a 1884
// pitch.
bool CutterSketchExample(CutterSyncRun& out, std::string& err);

// One candidate of the developer sweep: the Cutting II row for K with the
// inputs of the last generation, made into a table and its curves with
// `detail` steps per area. `good` when the slave velocity at points 0..3
// keeps rising (R > 1) or keeps falling (R <= 1).
bool CutterSweepJudge(const CutterIn& in, double k, std::int32_t detail, bool& good, std::string& err);

}  // namespace kivo
