/*
 * Fits a frequency-response set to the two plots and moves the band nS..nE that they show.
 * FindMinMax stores the limits of the current band in the set, and CalcScales then divides the
 * plot size by their ranges, so it must run second. Zooming moves nS and nE alone: the stored
 * limits and scales describe the former band until both functions have run again, and ZoomIn reads
 * them to turn pixels back into log10 frequency.
 */
#include "tuning/Bode_view.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// An empty set fails here, because nE = 0 is not below a size of 0. The sample arrays are tested
// too, since FindMinMax reads them with the same indexes as the bins.
bool BandOk(const BODE_DS& s) {
    const auto n = static_cast<std::int32_t>(s.sys_mag.size());
    return s.nS >= 0 && s.nS <= s.nE &&
           s.nE<n&& static_cast<std::int32_t>(s.sys_frq_log.size()) >=
                n&& static_cast<std::int32_t>(s.sys_phs_mod.size()) >= n&& static_cast<std::int32_t>(s.px.size())>
               s.nE &&
           static_cast<std::int32_t>(s.py.size()) > s.nE;
}

// The last point at or below 2000 Hz: the end of the set's own band.
std::int32_t BandEnd(const BODE_DS& s) {
    std::int32_t e = 0;
    // Stopping at the first point above 2000 Hz relies on ascending frequencies. At 8000 Hz and
    // 4096 points, bin 1024 lies at exactly 2000 Hz and still counts.
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(s.sys_frq.size()); ++k) {
        if (s.sys_frq[static_cast<std::size_t>(k)] > 2000) break;
        e = k;
    }
    return e;
}

}  // namespace

bool FindMinMax(BODE_DS& s) {
    if (!BandOk(s)) return false;
    const auto at = [](const auto& v, std::int32_t k) { return v[static_cast<std::size_t>(k)]; };
    double maxX = at(s.px, s.nS), minX = maxX, maxY = at(s.py, s.nS), minY = maxY;
    double maxMag = at(s.sys_mag, s.nS), minMag = maxMag, maxPhs = at(s.sys_phs_mod, s.nS), minPhs = maxPhs;
    double maxF = at(s.sys_frq_log, s.nS), minF = maxF;
    for (std::int32_t k = s.nS; k <= s.nE; ++k) {
        maxX = std::max<double>(maxX, at(s.px, k));
        minX = std::min<double>(minX, at(s.px, k));
        maxY = std::max<double>(maxY, at(s.py, k));
        minY = std::min<double>(minY, at(s.py, k));
        maxMag = std::max(maxMag, at(s.sys_mag, k));
        minMag = std::min(minMag, at(s.sys_mag, k));
        maxPhs = std::max(maxPhs, at(s.sys_phs_mod, k));
        minPhs = std::min(minPhs, at(s.sys_phs_mod, k));
        maxF = std::max(maxF, at(s.sys_frq_log, k));
        minF = std::min(minF, at(s.sys_frq_log, k));
    }
    s.dMaxX = maxX;
    s.dMinX = minX;
    s.dMaxY = maxY;
    s.dMinY = minY;
    s.dMaxLogF = maxF;
    s.dMinLogF = minF;
    // The magnitude range is symmetric about 0 dB, rounded out to 3 dB and 10 % more.
    if (std::fabs(std::trunc(maxMag)) > std::fabs(std::trunc(minMag))) {
        // Adding 1 after the cut moves the limit outward even from a multiple of 3: a peak of 20
        // dB gives 21, then 23 with the 10 %, so the plot runs from -23 to 23.
        maxMag = (std::trunc(maxMag / 3) + 1) * 3;
        maxMag = std::trunc(maxMag * 1.1);
        minMag = -maxMag;
    } else {
        minMag = (std::trunc(minMag / 3) - 1) * 3;
        minMag = std::trunc(minMag * 1.1);
        maxMag = std::fabs(minMag);
    }
    s.dMaxMag = maxMag;
    s.dMinMag = minMag;
    if (!s.bModPhase) {
        s.dMaxPhs = 180;
        s.dMinPhs = -180;
    } else {
        const double m = std::fabs(minPhs) < maxPhs ? maxPhs : std::fabs(minPhs);
        s.dMaxPhs = m;
        s.dMinPhs = m > 0 ? -m : 2 * m;
    }
    return true;
}

bool CalcScales(BODE_DS& s) {
    const auto span = [](double d) { return d == 0 ? 1.0 : d; };
    const int w = gPlotRect.right - gPlotRect.left, h = gPlotRect.bottom - gPlotRect.top;
    s.dSclT = w / span(static_cast<double>(s.nE - s.nS));
    s.dSclX = h / span(s.dMaxX - s.dMinX);
    s.dSclY = h / span(s.dMaxY - s.dMinY);
    s.dSclF = w / span(s.dMaxLogF - s.dMinLogF);
    s.dSclMag = h / span(s.dMaxMag - s.dMinMag);
    s.dSclPhs = h / span(s.dMaxPhs - s.dMinPhs);
    return true;
}

std::int32_t NearestPoint(const BODE_DS& s, double v, std::int32_t previous) {
    const auto n = static_cast<std::int32_t>(s.sys_frq_log.size());
    const std::int32_t end = std::min(s.nE, n - 1);
    for (std::int32_t i = std::max(0, s.nS); i <= end; ++i) {
        const double f = s.sys_frq_log[static_cast<std::size_t>(i)];
        if (f > v) {
            if (i > 0 && v - s.sys_frq_log[static_cast<std::size_t>(i - 1)] < f - v) return i - 1;
            return i;
        }
    }
    return previous;
}

bool ZoomIn(BODE_DS& s, int left, int top, int right, int bottom) {
    if (right - left <= 12 && bottom - top <= 12) return false;
    if (s.dSclF == 0) return false;
    const double xl = s.dMinLogF + (left - gPlotRect.left) / s.dSclF;
    const double xr = s.dMinLogF + (right - gPlotRect.left) / s.dSclF;
    const auto n = static_cast<std::int32_t>(s.sys_frq_log.size());
    const std::int32_t from = s.nS, to = std::min(s.nE, n);
    std::int32_t ns = s.nS, ne = s.nE;
    bool haveS = false, haveE = false;
    // The band grows outward to whole points: from the one before the first point beyond xl to the
    // first point beyond xr. nE is not tested, because ne already holds it when no earlier point
    // qualifies.
    for (std::int32_t i = from; i < to; ++i) {
        const double f = s.sys_frq_log[static_cast<std::size_t>(i)];
        if (!haveS && f > xl) {
            ns = std::max(0, i - 1);
            haveS = true;
        }
        if (!haveE && f > xr) {
            ne = i;
            haveE = true;
        }
    }
    // A band of one point cannot be drawn: the view stays.
    if (ne <= ns) return false;
    s.nS = ns;
    s.nE = ne;
    return true;
}

void ZoomOut(BODE_DS& s) {
    // The width is taken before nS moves, since both ends use it. A band 100..200 becomes 0..300
    // if the set reaches that far, but 20..120 becomes 0..220: a clipped side is not made up on
    // the other.
    const std::int32_t d = s.nE - s.nS;
    s.nS = std::max(s.nS - d, 0);
    s.nE = std::min(s.nE + d, BandEnd(s));
}

}  // namespace kivo
