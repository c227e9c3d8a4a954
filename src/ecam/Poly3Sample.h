// The 3-polynomial page's two table steps without a display: its point grid
// read into a scratch point list, and the sampling of the points' segments at
// a fixed degree step into the cam table's slave positions. No Qt.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ecam/Poly3_ds.h"

namespace kivo {

// The kind texts of the segment kinds 1..3.
extern const char* const kPoly3KindTexts[3];

// Rows of the point grid: degree, position, kind text, start angle, end
// angle ("NA" where unused). Every cell is checked, the degrees must rise
// and lie in 0..360, and two points at least; `out` is changed only then.
bool Poly3ReadGrid(const std::vector<std::array<std::string, 5>>& rows, CPOLY3& out, std::string& err);
// The grid rows of a point list (the last row's kind and angles "NA").
std::vector<std::array<std::string, 5>> Poly3GridRows(const CPOLY3& poly);

// The samples at `stepText` degrees (an integer 1..360): N = 360 / step areas,
// row[j] the position of sample j times `factor`, the last point's position
// in row[N]. The slopes are the list's as CalcDetail left them.
bool Poly3Sample(const CPOLY3& poly, const std::string& stepText, double factor, std::vector<std::string>& row,
                 std::string& err);

}  // namespace kivo
