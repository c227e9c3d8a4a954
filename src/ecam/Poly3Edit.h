// Editing rules of the 3-polynomial page without a display: the chart's
// geometry and scales, which point and segment the pointer is over, dragging
// a point inside its limits, inserting and deleting points of the curve and
// rows of the point grid, the kind cells, the detail grid's rows and the
// developer's quick table of ramps. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ecam/Poly3_ds.h"

namespace kivo {

// The chart area of the polynomial chart: one pixel per degree across.
struct Poly3Rect {
    int left = 20, top = 10, right = 380, bottom = 210;
};
inline constexpr Poly3Rect kPoly3Chart{};

// Scales of a curve whose display range is [minPos, maxPos]: 1 pixel per
// degree, 200 pixels over the range (a zero range counts as 1).
struct Poly3Scale {
    double x = 1, y = 1, maxPos = 100, minPos = -100;
    int X(double deg) const;
    int Y(double pos) const;
};
Poly3Scale Poly3ScaleOf(const CPOLY3& poly);

// What the pointer at (x, y) is over: the degree and position under it, the
// left point of the segment (`newIdx`), the nearer of its two points
// (`idxA`, the left one on a tie), the nearest detail point (`idxB`).
// `idxA` and `idxB` keep their values past the last point.
struct Poly3Hover {
    int newDeg = 0;
    double newPos = 0;
    int idxA = 0, idxB = 0, newIdx = 0;
};
bool Poly3Inside(int x, int y);
void Poly3HoverAt(const CPOLY3& poly, const Poly3Scale& sc, int x, int y, Poly3Hover& h);

// Drags point `idx` to the pointer: its position from y held to
// [minV, maxV]; the first and last points keep their degree, a middle one
// takes the degree under x held between its neighbours' (whole degrees).
// False when idx is no point.
bool Poly3Drag(CPOLY3& poly, const Poly3Scale& sc, int idx, int x, int y, double maxV, double minV);

// The chart's Insert and Delete: a new point at `index` (1..count - 1, the
// right point of the hovered segment) or the point at `index` removed.
// Refused: an index that is no place for it, a degree outside its
// neighbours', a delete that would leave fewer than two points.
bool Poly3InsertPoint(CPOLY3& poly, int index, const POLY3_POINT& p, std::string& err);
bool Poly3DeletePoint(CPOLY3& poly, int index, std::string& err);

// Rows of the point grid (degree, position, kind, angle 1, angle 2).
using Poly3Row = std::array<std::string, 5>;
// The grid's Insert: an empty row of kind 2 at `row` (0-based point row),
// the rows from there down one lower, the new last row "NA" in its kind and
// angles. Delete: the row removed, the last row's kind and angles "NA";
// refused at two rows.
bool Poly3GridInsert(std::vector<Poly3Row>& rows, int row);
bool Poly3GridDelete(std::vector<Poly3Row>& rows, int row, std::string& err);

// The kind combo's choice (0..2) applied to a row: kind 1 has no angles,
// kind 2 only the start angle (90 where it was "NA"), kind 3 both (90, 270
// where they were "NA").
void Poly3SetKind(Poly3Row& row, int item);
// The combo's item for a kind cell ("[n]:..." or a plain n); -1 unknown.
int Poly3KindItem(const std::string& cell);

// Rows of the detail grid: index, degree, position x factor,
// "slope1,angle1", "slope2,angle2".
std::vector<std::array<std::string, 5>> Poly3DetailRows(const CPOLY3& poly, double factor);

// The drag limit boxes after a drawing: maxV raised to the range's top
// (whole, at least 1), minV lowered to the range's bottom; a box that is no
// number stays as it is.
void Poly3DragLimits(const CPOLY3& poly, std::string& maxV, std::string& minV);

// The developer's quick table: rows of (anything numeric, target, areas n,
// kind) from the running position `initPos`: kind 1 a straight ramp, kind 2
// a constant-acceleration ramp (accelerating half, decelerating half),
// kind 3 a cosine ramp, each over n areas to its target. `cells` are the
// slave positions of points 0..C; refused: n below 1, an unknown kind, a
// cell that is no number, more than 720 areas.
bool Poly3QuickTable(const std::vector<std::array<std::string, 4>>& rows, const std::string& initPos,
                     std::vector<std::string>& cells, std::string& err);

}  // namespace kivo
