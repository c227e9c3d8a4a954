/*
 * Applies pointer and grid edits to a CPOLY3 curve and to the text rows that describe it.
 * Poly3ScaleOf derives the scales from the curve's display range, and hovering and dragging use
 * them to turn pixels back into degrees and positions. The edits change points or row texts but do
 * not recompute the detail curve, so CPOLY3::CalcDetail has to run before pDetail matches the
 * points again. Poly3QuickTable works without a curve and builds slave positions directly from
 * rows of ramps.
 */
#include "ecam/Poly3Edit.h"

#include <algorithm>
#include <cmath>

#include "ecam/CamEdit.h"
#include "ecam/Ecam_ds.h"
#include "ecam/Poly3Sample.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"

namespace kivo {

namespace {

int Tr(double v) { return static_cast<int>(std::trunc(v)); }

// The first index from 1 whose degree lies beyond `deg`, less one, then the
// nearer of that one and the next; `idx` unchanged when deg is past them all.
template <typename Deg>
void Nearest(std::size_t count, Deg degOf, int deg, int& idx, int* left) {
    for (std::size_t i = 1; i < count; ++i)
        if (deg < degOf(i)) {
            // Points at 0, 72 and 144 with deg = 120 stop at i = 2 and give the left index 1. The
            // right point is then 24 away and the left one 48, so idx becomes 2 while left stays
            // 1.
            idx = static_cast<int>(i) - 1;
            break;
        }
    if (left) *left = idx;
    // idx may be a value kept from an earlier call, so it is checked against the count before it
    // is used as an index.
    if (idx >= 0 && static_cast<std::size_t>(idx) + 1 < count &&
        std::abs(Tr(degOf(static_cast<std::size_t>(idx) + 1) - deg)) <
            std::abs(Tr(degOf(static_cast<std::size_t>(idx)) - deg)))
        ++idx;
}

}  // namespace

int Poly3Scale::X(double deg) const { return Tr(kPoly3Chart.left + x * deg); }
// Pixels grow downward, so maxPos lies on the top edge. With a range of 0..100 the scale is 2, and
// position 75 lands at 10 + 25 * 2 = 60. Poly3HoverAt and Poly3Drag do the same sum backwards.
int Poly3Scale::Y(double pos) const { return Tr(kPoly3Chart.top + (maxPos - pos) * y); }

Poly3Scale Poly3ScaleOf(const CPOLY3& poly) {
    Poly3Scale s;
    s.maxPos = poly.dMaxPos;
    s.minPos = poly.dMinPos;
    double span = poly.dMaxPos - poly.dMinPos;
    if (span == 0) span = 1;
    s.x = 1;
    s.y = (kPoly3Chart.bottom - kPoly3Chart.top) / span;
    return s;
}

bool Poly3Inside(int x, int y) {
    return x >= kPoly3Chart.left && x <= kPoly3Chart.right && y >= kPoly3Chart.top && y <= kPoly3Chart.bottom;
}

void Poly3HoverAt(const CPOLY3& poly, const Poly3Scale& sc, int x, int y, Poly3Hover& h) {
    h.newDeg = Tr((x - kPoly3Chart.left) / sc.x);
    h.newPos = sc.maxPos - (y - kPoly3Chart.top) / sc.y;
    const auto& pts = poly.pPoint;
    Nearest(
        pts.size(), [&](std::size_t i) { return pts[i].dDeg; }, h.newDeg, h.idxA, &h.newIdx);
    const auto& det = poly.pDetail;
    Nearest(
        det.size(), [&](std::size_t i) { return det[i].dDeg; }, h.newDeg, h.idxB, nullptr);
}

bool Poly3Drag(CPOLY3& poly, const Poly3Scale& sc, int idx, int x, int y, double maxV, double minV) {
    const int n = static_cast<int>(poly.pPoint.size());
    if (idx < 0 || idx >= n) return false;
    double v = sc.maxPos - (y - kPoly3Chart.top) / sc.y;
    v = std::min(v, maxV);
    v = std::max(v, minV);
    POLY3_POINT& p = poly.pPoint[static_cast<std::size_t>(idx)];
    p.dPos = v;
    if (idx == 0 || idx == n - 1) return true;
    // A middle point stays strictly between its neighbours: the degrees keep rising.
    const int lo = Tr(poly.pPoint[static_cast<std::size_t>(idx) - 1].dDeg) + 1;
    // Neighbours at 10.5 and 20.5 leave the whole degrees 11..20. Neighbours at 10 and 11 give lo
    // = 11 and hi = 10, so there is no room and only the position moves.
    const int hi = static_cast<int>(std::ceil(poly.pPoint[static_cast<std::size_t>(idx) + 1].dDeg)) - 1;
    if (lo > hi) return true;
    int d = Tr((x - kPoly3Chart.left) / sc.x);
    d = std::clamp(d, lo, hi);
    p.dDeg = d;
    return true;
}

bool Poly3InsertPoint(CPOLY3& poly, int index, const POLY3_POINT& p, std::string& err) {
    const int n = static_cast<int>(poly.pPoint.size());
    if (index < 1 || index > n - 1) {
        err = "No segment to insert a point into.";
        return false;
    }
    const double before = poly.pPoint[static_cast<std::size_t>(index) - 1].dDeg;
    const double after = poly.pPoint[static_cast<std::size_t>(index)].dDeg;
    // The negated test refuses a degree equal to a neighbour's and also one that is not a number.
    if (!(p.dDeg > before && p.dDeg < after)) {
        err = "The new point must lie between its neighbours' degrees.";
        return false;
    }
    if (!poly.Insert(index, p)) {
        err = gLastError.get();
        return false;
    }
    return true;
}

bool Poly3DeletePoint(CPOLY3& poly, int index, std::string& err) {
    // CPOLY3::Delete checks just the index, so the minimum of two points is kept here.
    if (poly.nPointNo <= 2) {
        err = "The curve needs two points at least.";
        return false;
    }
    if (!poly.Delete(index)) {
        err = gLastError.get();
        return false;
    }
    return true;
}

bool Poly3GridInsert(std::vector<Poly3Row>& rows, int row) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    rows.insert(rows.begin() + row, Poly3Row{"", "", kPoly3KindTexts[1], "NA", "NA"});
    // The reference is taken after the insert, which may move the rows in memory. The last row
    // starts no segment, so it carries no kind and no angles.
    Poly3Row& last = rows.back();
    last[2] = last[3] = last[4] = "NA";
    return true;
}

bool Poly3GridDelete(std::vector<Poly3Row>& rows, int row, std::string& err) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    if (rows.size() <= 2) {
        err = "The curve needs two points at least.";
        return false;
    }
    rows.erase(rows.begin() + row);
    Poly3Row& last = rows.back();
    last[2] = last[3] = last[4] = "NA";
    return true;
}

void Poly3SetKind(Poly3Row& row, int item) {
    if (item < 0 || item > 2) return;
    row[2] = kPoly3KindTexts[item];
    auto na = [](const std::string& t) { return Trim(t) == "NA"; };
    if (item == 0) {
        row[3] = row[4] = "NA";
    } else if (item == 1) {
        if (na(row[3])) row[3] = "90";
        row[4] = "NA";
    } else {
        if (na(row[3])) row[3] = "90";
        if (na(row[4])) row[4] = "270";
    }
}

int Poly3KindItem(const std::string& cell) {
    std::string t = cell;
    const auto open = t.find('['), close = t.find(']');
    // "[2]:Constant Acc." is cut to "2", which gives item 1. Without a closing bracket, or with
    // one before the opening bracket, the rest of the text is taken.
    if (open != std::string::npos)
        t = t.substr(open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
    std::int32_t n = 0;
    std::string why;
    if (!CamParseInt(t, n, why) || n < 1 || n > 3) return -1;
    return n - 1;
}

std::vector<std::array<std::string, 5>> Poly3DetailRows(const CPOLY3& poly, double factor) {
    std::vector<std::array<std::string, 5>> rows;
    rows.reserve(poly.pDetail.size());
    for (std::size_t k = 0; k < poly.pDetail.size(); ++k) {
        const POLY3_POINT& d = poly.pDetail[k];
        rows.push_back({std::to_string(k), CamFloatText(d.dDeg), CamFloatText(d.dPos * factor),
                        CamFloatText(d.dSlope1) + "," + CamFloatText(d.dAngle1),
                        CamFloatText(d.dSlope2) + "," + CamFloatText(d.dAngle2)});
    }
    return rows;
}

void Poly3DragLimits(const CPOLY3& poly, std::string& maxV, std::string& minV) {
    const double a = std::max(1.0, std::trunc(poly.dMaxPos));
    // The power of a logarithm can land a hair below the whole number it came from, and the 1e-9
    // makes up for a shortfall smaller than that before the truncation. A dMaxPos of 110.5 gives
    // 110.
    const double top = std::trunc(std::pow(10.0, std::log10(a)) + 1e-9);
    double v = 0;
    std::string why;
    if (CamParseFloat(maxV, v, why) && top > v) maxV = CamFloatText(top);
    if (CamParseFloat(minV, v, why) && v > poly.dMinPos) minV = CamFloatText(poly.dMinPos);
}

bool Poly3QuickTable(const std::vector<std::array<std::string, 4>>& rows, const std::string& initPos,
                     std::vector<std::string>& cells, std::string& err) {
    std::int32_t p0 = 0;
    std::string why;
    if (!CamParseInt(initPos, p0, why)) return err = why, false;
    // Point 0 is the start position, so pos holds one entry more than there are areas, and the
    // limit test below subtracts it. With no filled row, cells receives this one position.
    std::vector<double> pos{static_cast<double>(p0)};
    double p = p0;
    constexpr double kPi = 3.141592653589793;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (Trim(row[0]).empty()) break;
        std::int32_t any = 0, target = 0, n = 0, kind = 0;
        auto fail = [&](const std::string& reason) {
            err = "Row " + std::to_string(r + 1) + ": " + reason;
            return false;
        };
        if (!CamParseInt(row[0], any, why) || !CamParseInt(row[1], target, why) || !CamParseInt(row[2], n, why) ||
            !CamParseInt(row[3], kind, why))
            return fail(why);
        if (n < 1) return fail("the area count must be 1 or more.");
        if (kind < 1 || kind > 3) return fail("the kind must be 1, 2 or 3.");
        if (pos.size() - 1 + static_cast<std::size_t>(n) > static_cast<std::size_t>(kCamMaxAreas))
            return fail("more than " + std::to_string(kCamMaxAreas) + " areas.");
        const double d = target - p;
        for (int j = 1; j <= n; ++j) {
            const double u = static_cast<double>(j) / n;
            double f = u;
            // A kind 2 ramp from 0 to 1000 over 4 areas gives 125, 500, 875 and 1000. The two
            // parabolas meet at u = 0.5 with f = 0.5.
            if (kind == 2) f = u <= 0.5 ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
            if (kind == 3) f = (1 - std::cos(kPi * j / n)) / 2;
            pos.push_back(p + f * d);
        }
        p = target;
    }
    std::vector<std::string> out;
    out.reserve(pos.size());
    for (double v : pos) out.push_back(CamFloatText(v));
    // cells is replaced only here, after the rows have passed, so a refusal leaves the caller's
    // old cells in place.
    cells = std::move(out);
    return true;
}

}  // namespace kivo
