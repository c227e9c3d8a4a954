/*
 * Carries a curve between the point grid, a CPOLY3 and the slave positions of the cam table.
 * Poly3ReadGrid parses the rows, computes the detail in a copy and hands it back only on success,
 * and Poly3GridRows writes a curve out as rows again. Poly3Sample evaluates the segments with the
 * slopes stored in the points, so CalcDetail must have run since the last change of an angle or a
 * kind.
 */
#include "ecam/Poly3Sample.h"

#include <cmath>

#include "ecam/CamEdit.h"
#include "platform/text/TextUtil.h"

namespace kivo {

const char* const kPoly3KindTexts[3] = {"[1]:Constant Line", "[2]:Constant Acc.", "[3]:Cubic Curve"};

namespace {

bool IsNA(const std::string& t) { return Trim(t) == "NA"; }

}  // namespace

bool Poly3ReadGrid(const std::vector<std::array<std::string, 5>>& rows, CPOLY3& out, std::string& err) {
    if (rows.size() < 2) {
        err = "BitBtn8Click() failed! :\nThe curve needs two points at least.";
        return false;
    }
    std::vector<POLY3_POINT> points;
    std::string why;
    for (std::size_t q = 0; q < rows.size(); ++q) {
        const auto& r = rows[q];
        POLY3_POINT p;
        auto fail = [&](const std::string& reason) {
            err = "BitBtn8Click() failed! :\nPoint " + std::to_string(q) + ": " + reason;
            return false;
        };
        if (!CamParseFloat(r[0], p.dDeg, why) || !CamParseFloat(r[1], p.dPos, why)) return fail(why);
        if (p.dDeg < 0 || p.dDeg > 360) return fail("the degree must lie in 0..360.");
        if (!points.empty() && !(p.dDeg > points.back().dDeg)) return fail("the degrees must rise.");
        if (!IsNA(r[2])) {
            std::string kind = r[2];
            const auto open = kind.find('['), close = kind.find(']');
            if (open != std::string::npos)
                kind = kind.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            std::int32_t k = 0;
            if (!CamParseInt(kind, k, why) || k < 1 || k > 3) return fail("the curve type must be 1, 2 or 3.");
            p.nType = k;
        }
        if (!IsNA(r[3]) && !CamParseFloat(r[3], p.dAngle1, why)) return fail(why);
        if (!IsNA(r[4]) && !CamParseFloat(r[4], p.dAngle2, why)) return fail(why);
        points.push_back(p);
    }
    // The copy carries settings such as bAutoStep into the new curve and leaves out untouched if a
    // later step fails.
    CPOLY3 next = out;
    // This call sets nPointNo. Assigning pPoint alone could leave the two counts apart, which
    // CalcDetail refuses.
    next.SetPointNo(static_cast<std::int32_t>(points.size()));
    next.pPoint = points;
    // CalcDetail divides the segments by the step number found here, so the order matters.
    if (next.bAutoStep) next.FindMCD_DEG();
    if (!next.CalcDetail()) {
        err = "BitBtn8Click() failed! :\nThe curve cannot be computed.";
        return false;
    }
    out = std::move(next);
    return true;
}

std::vector<std::array<std::string, 5>> Poly3GridRows(const CPOLY3& poly) {
    std::vector<std::array<std::string, 5>> rows;
    for (std::size_t i = 0; i < poly.pPoint.size(); ++i) {
        const POLY3_POINT& p = poly.pPoint[i];
        const int kind = p.nType < 1 ? 1 : p.nType > 3 ? 3 : p.nType;
        rows.push_back({CamFloatText(p.dDeg), CamFloatText(p.dPos), kPoly3KindTexts[kind - 1], CamFloatText(p.dAngle1),
                        CamFloatText(p.dAngle2)});
        if (kind == 1) rows.back()[3] = rows.back()[4] = "NA";
        if (kind == 2) rows.back()[4] = "NA";
    }
    if (!rows.empty()) rows.back()[2] = rows.back()[3] = rows.back()[4] = "NA";
    return rows;
}

bool Poly3Sample(const CPOLY3& poly, const std::string& stepText, double factor, std::vector<std::string>& row,
                 std::string& err) {
    std::int32_t step = 0;
    std::string why;
    if (!CamParseInt(stepText, step, why) || step < 1 || step > 360) {
        err = "SampleFromPoly() failed! :\n at i=0 The sample step must be a whole number of degrees from 1 to 360.";
        return false;
    }
    // Whole division: a step of 50 gives 7 areas, whose last sample would lie at 350 degrees but
    // takes the last point's position below. A step above 72 gives fewer than 5 areas and is
    // refused.
    const int n = 360 / step;
    if (n < kCamMinAreas || n > kCamMaxAreas) {
        err = "SampleFromPoly() failed! :\n at i=0 " + std::string("Area size out of range! Must in 5~720.");
        return false;
    }
    // Samples that lie before the first point's degree are not written by the loops below and stay
    // empty.
    std::vector<std::string> out(static_cast<std::size_t>(n) + 1);
    const auto& pts = poly.pPoint;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const POLY3_POINT& a = pts[i];
        const POLY3_POINT& b = pts[i + 1];
        // r is the first sample at or after the segment's start and e the last one before its end,
        // both judged by whole degrees. From 40 to 90 at step 10, r is 4 and e is 8, while sample
        // 9 belongs to the next segment.
        int r = static_cast<int>(std::trunc(a.dDeg / step));
        if (static_cast<int>(std::trunc(a.dDeg)) % step != 0) ++r;
        int e = static_cast<int>(std::trunc(b.dDeg / step));
        if (static_cast<int>(std::trunc(b.dDeg)) % step == 0) --e;
        // A segment that falls between two samples, such as 41 to 49 at step 10, has r = 5 and e =
        // 4. Counting it as 1 avoids a division by zero, and its loop does not run.
        const double s = std::max(1, e - r + 1);
        const double D = b.dPos - a.dPos, P0 = a.dPos;
        double u = std::trunc(std::abs(D) / s);
        // The floor of 1 keeps log10 away from zero. D = 1000 over 5 samples gives u = 200, G =
        // 100 and S = 500, so t goes 0, 100, 200 and the polynomial has risen by D at t = S.
        if (!(u > 0)) u = 1;
        const double G = std::pow(10.0, std::trunc(std::log10(u)));
        const double S = s * G;
        const double m1 = a.dSlope1, m2 = a.dSlope2;
        for (int j = r; j <= e && j <= n; ++j) {
            if (j < 0) continue;
            const double t = std::trunc(G * (j - r));
            double v = 0;
            if (a.nType <= 1)
                v = P0 + (j - r) * D / s;
            else if (a.nType == 2)
                v = P0 + t * m1 + t * t * ((D - m1 * S) / (S * S));
            else
                v = P0 + t * m1 + t * t * ((3 * (D - m1 * S) - S * (m2 - m1)) / (S * S)) +
                    t * t * t * (((m2 - m1) * S - 2 * (D - m1 * S)) / (S * S * S));
            out[static_cast<std::size_t>(j)] = CamFloatText(v * factor);
        }
    }
    if (!pts.empty()) out[static_cast<std::size_t>(n)] = CamFloatText(pts.back().dPos * factor);
    row = std::move(out);
    return true;
}

}  // namespace kivo
