// The view of a frequency-response set on the window's two plots: the plot
// area, the limits and scales that map values to pixels, the nearest point
// under a cursor and the zoom of the shown band. No Qt.
#pragma once

#include <cstdint>

#include "tuning/Bode_ds.h"

namespace kivo {

// The plot area inside each image (left, top, right, bottom).
struct PLOT_RECT {
    int left = 60, top = 20, right = 560, bottom = 150;
};
inline constexpr PLOT_RECT gPlotRect{};

// The limits of `set` over its shown band nS .. nE (magnitude range symmetric
// about 0 dB and rounded out, phase +-180 or the unwrapped extent) and the
// pixel scales of the plots. False (nothing changed) when the band is not
// within the set's results.
bool FindMinMax(BODE_DS& set);
// A band of one point, or a flat range, gets the scale of a unit range.
bool CalcScales(BODE_DS& set);

// The point of `set` nearest to log10 frequency `v` within nS .. nE (a tie
// goes to the upper point); `previous` when no point lies above v.
std::int32_t NearestPoint(const BODE_DS& set, double v, std::int32_t previous);

// Zoom in to the pixels left .. right of the plot, using the scales of `axis`:
// false (nothing changed) for a rectangle of at most 12 x 12 pixels.
bool ZoomIn(BODE_DS& axis, int left, int top, int right, int bottom);
// Three times the band around its centre, at most to the set's own band end
// (the last point at or below 2000 Hz).
void ZoomOut(BODE_DS& axis);

}  // namespace kivo
