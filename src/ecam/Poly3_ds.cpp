/*
 * Keeps the points of a piecewise curve over the master angle and expands them into evenly spaced
 * detail records. FindMCD_DEG picks nStepNo, the number of records between two points, from the
 * segment widths. CalcDetail then turns the handle angles into slopes and fills pDetail, from
 * which FindMaxMin takes the display range. Insert and Delete redo just the first of these steps,
 * and only with bAutoStep set, so the other two have to follow a change of points. nPointNo must
 * equal the size of pPoint, or CalcDetail refuses.
 */
#include "ecam/Poly3_ds.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

CPOLY3::CPOLY3() {
    pPoint.resize(6);
    for (int i = 0; i < 6; ++i) pPoint[static_cast<std::size_t>(i)].dDeg = i * 360.0 / 5;
}

bool CPOLY3::SetPointNo(std::int32_t n) {
    if (n < 0) {
        gLastError = "CPOLY3::SetPointNo(): point count " + std::to_string(n) + " out of range!";
        return false;
    }
    try {
        // The old points are dropped, not carried over: the new array holds default points.
        // nStepNo and pDetail are not touched and still describe the old curve.
        std::vector<POLY3_POINT> fresh(static_cast<std::size_t>(n));
        pPoint.swap(fresh);
    } catch (const std::bad_alloc&) {
        gLastError = "Out of memory";
        return false;
    }
    nPointNo = n;
    return true;
}

bool CPOLY3::Insert(std::int32_t index, const POLY3_POINT& point) {
    if (index < 0 || index > nPointNo) {
        gLastError = "CPOLY3::Insert() failed! :\n" + GetMsg("E_CAM_F", 126, "Point index out of range: ") +
                     std::to_string(index);
        return false;
    }
    try {
        pPoint.insert(pPoint.begin() + index, point);
    } catch (const std::bad_alloc&) {
        gLastError = "CPOLY3::Insert() failed! :\nOut of memory";
        return false;
    }
    ++nPointNo;
    if (bAutoStep) FindMCD_DEG();
    return true;
}

bool CPOLY3::Delete(std::int32_t index) {
    if (index < 0 || index >= nPointNo) {
        gLastError = "CPOLY3::Delete() failed! :\n" + GetMsg("E_CAM_F", 126, "Point index out of range: ") +
                     std::to_string(index);
        return false;
    }
    pPoint.erase(pPoint.begin() + index);
    --nPointNo;
    if (bAutoStep) FindMCD_DEG();
    return true;
}

bool CPOLY3::FindMCD_DEG() {
    if (nPointNo < 2) {
        nStepNo = 0;
        return true;
    }
    std::vector<std::int64_t> d(static_cast<std::size_t>(nPointNo - 1));
    for (std::size_t k = 0; k < d.size(); ++k)
        d[k] = static_cast<std::int64_t>(std::trunc(pPoint[k + 1].dDeg - pPoint[k].dDeg));
    const std::int64_t m = *std::min_element(d.begin(), d.end());
    const bool equal = std::all_of(d.begin(), d.end(), [&](std::int64_t x) { return x == d[0]; });
    if (equal) {
        nStepNo = 0;
        const std::int64_t d0 = d[0];
        // nStepNo is one less than the number of parts. Widths of 72 are divisible by 2 and get 1
        // record in between, widths of 45 split into 3 parts and get 2, and a width of 7 finds no
        // divisor and stays at 0.
        for (std::int64_t k = 2; k < d0 / 2; ++k)
            if (d0 % k == 0) {
                nStepNo = static_cast<std::int32_t>(k - 1);
                break;
            }
        return true;
    }
    // Equal or falling angles give a step of 0 or below: no reduction is
    // possible there, and the step then counts as 1.
    std::int64_t g = m;
    // Euclid's scheme on all widths at once: a width that g does not divide is cut to its
    // remainder, and the smallest value becomes the next g. Widths of 60, 90 and 210 start with g
    // = 60 and become 60, 30, 30, and 30 then divides them all.
    while (g > 1) {
        std::int64_t r = g;
        for (std::int64_t& x : d) {
            if (x % g != 0) x %= g;
            r = std::min(r, x);
        }
        if (r == g || r <= 1) break;
        g = r;
    }
    if (g < 1) g = 1;
    nStepNo = static_cast<std::int32_t>(d[0] / g);
    return true;
}

// The angle counts from the vertical, so 45 gives a slope of 1, 135 gives -1 and 90 is flat. At 0
// and 180 the tangent has no finite value, and 0 is returned instead. Fractions of a degree are
// dropped first.
double Poly3HandleSlope(double angle) {
    const std::int64_t a = static_cast<std::int64_t>(std::trunc(angle)) % 360;
    if (a == 0 || a == 90 || a == 180 || a == 270) return 0;
    constexpr double kPi = 3.141592653589793, kDeg = 0.005555555555555556;
    if (a > 90) return std::tan((450 - a) * kPi * kDeg);
    return std::tan((90 - a) * kPi * kDeg);
}

bool CPOLY3::CalcDetail() {
    auto fail = [](const std::string& text) {
        gLastError = "CPOLY3::CalcDetail() failed! :\n" + text;
        return false;
    };
    if (nPointNo < 2 || static_cast<std::int32_t>(pPoint.size()) != nPointNo)
        return fail(GetMsg("E_CAM_F", 127, "At least two points are needed!"));
    if (nStepNo < 0) return fail("Step number out of range: " + std::to_string(nStepNo));
    for (std::int32_t i = 0; i + 1 < nPointNo; ++i) {
        const POLY3_POINT& p = pPoint[static_cast<std::size_t>(i)];
        if (pPoint[static_cast<std::size_t>(i) + 1].dDeg < p.dDeg)
            return fail(GetMsg("E_CAM_F", 128, "The master angles must not fall from point to point! Point ") +
                        std::to_string(i + 1));
        if (p.nType < 0 || p.nType > 3)
            return fail(GetMsg("E_CAM_F", 129, "Unknown segment type at point ") + std::to_string(i + 1) + ": " +
                        std::to_string(p.nType));
    }
    // nStepNo records between two points make nStepNo + 1 steps: 6 points with nStepNo = 1 give 5
    // * 2 + 1 = 11 records.
    const std::int64_t C = static_cast<std::int64_t>(nStepNo) + 1;
    const std::int64_t total = (static_cast<std::int64_t>(nPointNo) - 1) * C + 1;
    if (total > 0x7FFFFFFF) return fail("Too many detail records!");
    // The records are built apart and swapped in at the end, so a refusal or a lack of memory
    // leaves pDetail and the points' slopes as they were.
    std::vector<POLY3_POINT> detail;
    try {
        detail.resize(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc&) {
        gLastError = "Out of memory";
        return false;
    }
    for (std::int32_t i = 0; i + 1 < nPointNo; ++i) {
        POLY3_POINT& p = pPoint[static_cast<std::size_t>(i)];
        p.dSlope1 = Poly3HandleSlope(p.dAngle1);
        p.dSlope2 = Poly3HandleSlope(p.dAngle2);
        // Slopes that a kind does not use are cleared in the points themselves, because
        // Poly3Sample reads them from there. This has to follow the two conversions above, which
        // would overwrite the zeros.
        if (p.nType == 1) p.dSlope1 = p.dSlope2 = 0;
        if (p.nType == 2) p.dSlope2 = 0;
    }
    for (std::int32_t i = 0; i + 1 < nPointNo; ++i) {
        const POLY3_POINT& p = pPoint[static_cast<std::size_t>(i)];
        const POLY3_POINT& q = pPoint[static_cast<std::size_t>(i) + 1];
        const std::int64_t base = static_cast<std::int64_t>(i) * C;
        const double s1 = p.dSlope1, s2 = p.dSlope2, diff = q.dPos - p.dPos;
        const double D = (q.dDeg - p.dDeg) / static_cast<double>(C);
        const double Cd = static_cast<double>(C);
        POLY3_POINT& first = detail[static_cast<std::size_t>(base)];
        first = p;
        first.nType = 0;
        auto rec = [&](std::int64_t j) -> POLY3_POINT& {
            POLY3_POINT& r = detail[static_cast<std::size_t>(base + j)];
            r.dDeg = p.dDeg + static_cast<double>(j) * D;
            r.dAngle1 = p.dAngle1;
            r.dAngle2 = p.dAngle2;
            return r;
        };
        if (p.nType <= 1) {
            for (std::int64_t j = 1; j <= nStepNo; ++j) {
                POLY3_POINT& r = rec(j);
                r.dPos = p.dPos + static_cast<double>(j) * diff / Cd;
                r.dSlope1 = r.dSlope2 = s1;
            }
            continue;
        }
        double qn = std::trunc(std::fabs(diff) / Cd);
        if (qn < 1) qn = 1;
        const double E = std::trunc(std::log10(qn));
        // Slopes count per unit of I, not per degree. With diff = 1000 and C = 2, qn is 500, F is
        // 100 and G is 200. A kind 2 segment with s1 = 1 then has V = 0.02, and its middle record
        // at I = 100 lies 200 + 100 = 300 above the start.
        const double F = std::pow(10.0, E);
        const double G = Cd * F;
        for (std::int64_t j = 0; j <= nStepNo; ++j) {
            POLY3_POINT& r = rec(j);
            const double I = std::trunc(static_cast<double>(j) * F);
            if (p.nType == 2) {
                const double V = (diff - s1 * G) / (G * G);
                r.dPos = I * I * V + p.dPos + I * s1;
                r.dSlope1 = r.dSlope2 = s1;
            } else {
                // c2 and c3 are solved so that at I = G the curve has risen by diff and has the
                // slope s2.
                const double c2 = (3 * (diff - G * s1) - G * (s2 - s1)) / (G * G);
                const double c3 = (G * (s2 - s1) - 2 * (diff - G * s1)) / (G * G * G);
                r.dPos = I * I * I * c3 + I * I * c2 + I * s1 + p.dPos;
                r.dSlope1 = s1;
                r.dSlope2 = s2;
            }
        }
    }
    POLY3_POINT& last = detail.back();
    const POLY3_POINT& lp = pPoint.back();
    last.dDeg = lp.dDeg;
    last.dPos = lp.dPos;
    last.dSlope1 = lp.dSlope1;
    last.dSlope2 = lp.dSlope2;
    pDetail.swap(detail);
    nTotStepNo = static_cast<std::int32_t>(total);
    return true;
}

bool CPOLY3::FindMaxMin() {
    if (pDetail.empty()) return true;
    dMaxPos = dMinPos = pDetail[0].dPos;
    for (const POLY3_POINT& r : pDetail) {
        if (r.dPos > dMaxPos) dMaxPos = r.dPos;
        if (r.dPos < dMinPos) dMinPos = r.dPos;
    }
    // The steps build on each other: a flat curve at 100 first gets the maximum 101 and then
    // 111.1, and a maximum of 1000 becomes 1100, which leaves room above the curve.
    if (dMaxPos > 0 && dMaxPos < 1) dMaxPos = 1;
    if (dMaxPos <= dMinPos) dMaxPos = dMinPos + 1;
    dMaxPos *= 1.1;
    return true;
}

}  // namespace kivo
