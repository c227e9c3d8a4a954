// The electronic cam table: N + 1 points (slave position per master angle)
// of one master cycle cut into N equal areas, and the detail curves that a
// local periodic cubic interpolation makes of them (position Y, velocity V,
// acceleration A and the smoothed velocity V0). No Qt: the editor draws
// what these hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// Areas a table may have.
inline constexpr int kCamMinAreas = 5;
inline constexpr int kCamMaxAreas = 720;

// One detail curve: its samples, extremes and drawing scales.
class CURVEINF {
public:
    double d_X = 0;                     // not used by the model; shown in the editor's diagnostics
    double d_X2 = 0;                    // x drawing scale, pixels per sample (SetScale)
    double d_Y = 0;                     // y drawing scale, pixels per value unit (SetScale)
    std::string markPicture;            // file of the marker drawn on the picked point ("icons/pos1.bmp")
    std::int32_t nSize = 10;            // capacity of pData (10 before any array exists)
    std::int32_t main_pos = 0;          // table point picked in the editor
    std::int32_t SetX = 0;              // sample index of the picked point
    std::int32_t nStart = 0, nEnd = 0;  // sample range last measured by FindMaxMin
    double dMaxV = 0, dMinV = 0;
    std::vector<double> pData;  // the curve (empty after construction)
    std::int64_t nOffSetH = 0;  // lead of the table (Y, V, A), 0 for V0; 64 bits, as the lead can pass 32
    std::int32_t nMarkX = 0, nMarkY = 0;
    std::int32_t nPname = 0;  // curve id: 100 Y, 200 V, 400 V0, 300 A

    // A new array of n samples (contents dropped). False, with the text in
    // gLastError, for a negative size or when it cannot be had.
    bool SetSize(std::int32_t n);
    // Extremes of pData[nStart..nEnd] (the range is clipped to the array).
    void FindMaxMin(std::int32_t nStart, std::int32_t nEnd);
    // Pixels per sample and per value unit for a chart of width x height; a
    // range below 1 (also an empty one) counts as 1.
    void SetScale(std::int32_t width, std::int32_t height);
};

class CECAM_TABLE {
public:
    CECAM_TABLE();

    std::int32_t nTotP = 0;        // points, N + 1
    std::int32_t nArea = 0;        // areas N
    std::int32_t nScurveNo = 0;    // velocity smoothing window in areas; below 2: none
    std::vector<double> pDeg;      // master angle of each point, degrees
    std::vector<std::int32_t> pY;  // slave position of each point, PUU
    double dDegMax = 0, dDegMin = 0;
    std::int32_t nDetailY_No = 0;   // L, detail steps per area
    std::int32_t nTotDetailNo = 0;  // samples of each detail curve
    CURVEINF cY, cV, cV0, cA;

    // Point arrays for nTotP points (values undefined until filled). A size
    // outside 6..721 points is refused before anything changes, so the old
    // table stays whole.
    bool InitTable(std::int32_t nTotP);
    // Builds the four curves from pY with L steps per area (L >= 1).
    bool CalcCurve(std::int32_t L);
    // The same with L + 1 steps per area, every sample by the cubic.
    bool CaleCurve_II(std::int32_t L);

    // Slave travel of one master cycle: last point minus first point.
    std::int64_t Lead() const;
    bool HasTable() const { return nTotP >= kCamMinAreas + 1 && static_cast<std::int32_t>(pY.size()) == nTotP; }

private:
    bool Interpolate(std::int32_t L, bool second);
};

}  // namespace kivo
