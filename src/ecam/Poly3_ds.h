// The point list of the 3-polynomial way of building a cam table: points
// (master angle, slave position) with a segment type and tangent handles,
// expanded into a dense detail list. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

struct POLY3_POINT {
    double dDeg = 0;         // master angle, degrees
    double dPos = 0;         // slave position
    double dSlope1 = 0;      // slope at the start of the segment from this point (position per scaled step)
    double dAngle1 = 90;     // direction of the first tangent handle, degrees
    double dSlope2 = 0;      // slope at the end of that segment (cubic only)
    double dAngle2 = 270;    // direction of the second tangent handle
    std::int32_t nType = 3;  // 0 or 1 line, 2 constant acceleration, 3 cubic
};

class CPOLY3 {
public:
    CPOLY3();

    std::int32_t nPointNo = 6;
    std::int32_t nStepNo = 0;     // interior samples per segment
    std::int32_t nTotStepNo = 0;  // detail records, (nPointNo - 1) * (nStepNo + 1) + 1
    std::vector<POLY3_POINT> pPoint;
    std::vector<POLY3_POINT> pDetail;
    bool bAutoStep = true;  // Insert and Delete run FindMCD_DEG
    double dMaxPos = 100, dMinPos = -100;
    std::string markPicture = "icons/pos1.bmp";

    // A fresh list of n default points (n >= 0).
    bool SetPointNo(std::int32_t n);
    // index 0..nPointNo: the point goes in there.
    bool Insert(std::int32_t index, const POLY3_POINT& point);
    // index 0..nPointNo - 1.
    bool Delete(std::int32_t index);
    // nStepNo from the angle steps (always true).
    bool FindMCD_DEG();
    // Slopes from the handles and the detail list. Refuses fewer than two
    // points, falling angles and segment types outside 0..3, changing nothing.
    bool CalcDetail();
    bool FindMaxMin();
};

// The slope a tangent handle at `angle` degrees gives.
double Poly3HandleSlope(double angle);

}  // namespace kivo
