/*
 * Turns a table of slave positions, one for each equal part of the master cycle, into detail
 * curves of position, velocity, acceleration and smoothed velocity. InitTable sizes the point
 * arrays, pY is filled from outside, and one of the two public builders then runs the shared
 * interpolation, which sizes the curves, writes their samples and smooths the velocity. FindMaxMin
 * has to run before SetScale, because the sample range behind the x scale is stored there. A
 * failing call returns false and leaves its reason in gLastError.
 */
#include "ecam/Ecam_ds.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

// ---------------------------------------------------------------- CURVEINF

bool CURVEINF::SetSize(std::int32_t n) {
    if (n < 0) {
        gLastError = "CURVEINF::SetSize() nPname=" + std::to_string(nPname) + " Failed :\nsize " + std::to_string(n);
        return false;
    }
    try {
        // The new array is built apart and swapped in, so a failed allocation leaves the old
        // samples and nSize as they were. Pointers taken from pData before a call must not be used
        // after it.
        std::vector<double> fresh(static_cast<std::size_t>(n), 0.0);
        pData.swap(fresh);
    } catch (const std::bad_alloc&) {
        gLastError = "CURVEINF::SetSize() nPname=" + std::to_string(nPname) + " Failed :\nOut of memory";
        return false;
    }
    nSize = n;
    return true;
}

void CURVEINF::FindMaxMin(std::int32_t start, std::int32_t end) {
    // The range is stored as given, before clipping and even for an empty array, because SetScale
    // takes its sample count from it.
    nStart = start;
    nEnd = end;
    const std::int32_t last = static_cast<std::int32_t>(pData.size()) - 1;
    if (last < 0) return;
    const std::int32_t s = std::clamp(start, 0, last), e = std::clamp(end, 0, last);
    dMaxV = dMinV = pData[static_cast<std::size_t>(s)];
    for (std::int32_t k = s + 1; k <= e; ++k) {
        const double v = pData[static_cast<std::size_t>(k)];
        if (v > dMaxV) dMaxV = v;
        if (v < dMinV) dMinV = v;
    }
}

void CURVEINF::SetScale(std::int32_t width, std::int32_t height) {
    // An empty sample range counts as one sample, as a flat value range counts as 1.
    const std::int64_t samples = std::max<std::int64_t>(1, static_cast<std::int64_t>(nEnd) - nStart);
    d_X2 = static_cast<double>(width) / static_cast<double>(samples);
    double range = dMaxV - dMinV;
    if (!(range >= 1.0)) range = 1.0;
    d_Y = height / range;
}

// ---------------------------------------------------------------- CECAM_TABLE

CECAM_TABLE::CECAM_TABLE() {
    cY.markPicture = "icons/pos1.bmp";
    cV.markPicture = "icons/pos2.bmp";
    cV0.markPicture = "icons/pos2.bmp";
    cA.markPicture = "icons/pos3.bmp";
    // SetSize puts this id into its error text, so a failed allocation names its curve.
    cY.nPname = 100;
    cV.nPname = 200;
    cV0.nPname = 400;
    cA.nPname = 300;
}

std::int64_t CECAM_TABLE::Lead() const {
    if (pY.empty()) return 0;
    return static_cast<std::int64_t>(pY.back()) - static_cast<std::int64_t>(pY.front());
}

bool CECAM_TABLE::InitTable(std::int32_t n) {
    const std::string prefix = "CECAM_TABLE::InitTable() failed! \n:";
    // The size is checked before anything is released: a refused size keeps the table.
    if (n < kCamMinAreas + 1 || n > kCamMaxAreas + 1) {
        gLastError = prefix + GetMsg("E_CAM_F", 12, "Area size out of range! Must in 5~720.");
        return false;
    }
    try {
        // Both arrays are built before either is swapped in, so running out of memory on the
        // second still leaves the old table whole.
        std::vector<std::int32_t> y(static_cast<std::size_t>(n), 0);
        std::vector<double> deg(static_cast<std::size_t>(n), 0.0);
        pY.swap(y);
        pDeg.swap(deg);
    } catch (const std::bad_alloc&) {
        gLastError = prefix + "Out of memory";
        return false;
    }
    nTotP = n;
    nArea = n - 1;
    return true;
}

// With L = 10 an area takes 10 steps here and 11 in CaleCurve_II, so 5 areas give 51 or 56
// samples.
bool CECAM_TABLE::CalcCurve(std::int32_t L) { return Interpolate(L, false); }

bool CECAM_TABLE::CaleCurve_II(std::int32_t L) { return Interpolate(L, true); }

namespace {

// Samples of the velocity curve averaged over the last p samples, counting
// samples before the start as 0: one running-sum pass.
void Smooth(const std::vector<double>& v, std::int64_t p, std::vector<double>& out) {
    double sum = 0;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by p from the start makes the result climb from 0: a constant 4 with p = 4
        // gives 1, 2, 3, 4, 4. out must be another vector than v, since v[i - p] is read after
        // out[i - p] was written.
        sum += v[i];
        if (static_cast<std::int64_t>(i) >= p) sum -= v[i - static_cast<std::size_t>(p)];
        out[i] = sum / static_cast<double>(p);
    }
}

// A flat range gets a width of 1 % of its value on each side (0 stays 0).
void Widen(CURVEINF& c) {
    if (c.dMaxV != c.dMinV) return;
    // fabs keeps the maximum above the minimum for negative values too: -200 becomes -202..-198.
    const double v = c.dMaxV, d = std::fabs(v) * 0.01;
    c.dMaxV = v + d;
    c.dMinV = v - d;
}

void TakeIn(CURVEINF& c, double v) {
    if (v > c.dMaxV) c.dMaxV = v;
    if (v < c.dMinV) c.dMinV = v;
}

}  // namespace

bool CECAM_TABLE::Interpolate(std::int32_t L, bool second) {
    int nStep = 100;
    auto fail = [&](const std::string& text) {
        gLastError = second ? "CECAM_TABLE::CaleCurve_II() failed! \n:" + text
                            : "CECAM_TABLE::CalcCurve() failed! \n: At nStep=" + std::to_string(nStep) + " : \n" + text;
        return false;
    };
    // Stage 100: sizes.
    if (L < 1) return fail(GetMsg("E_CAM_F", 124, "Detail steps per area must be 1 or more!"));
    if (!HasTable()) return fail(GetMsg("E_CAM_F", 125, "The cam table has no points!"));
    const std::int64_t S = second ? static_cast<std::int64_t>(L) + 1 : L;
    const std::int64_t total = static_cast<std::int64_t>(nArea) * S + 1;
    if (total > 0x7FFFFFFF) return fail("Too many detail samples!");
    nDetailY_No = L;
    nTotDetailNo = static_cast<std::int32_t>(total);
    for (CURVEINF* c : {&cY, &cV, &cV0, &cA})
        if (!c->SetSize(nTotDetailNo)) return fail(gLastError.get());
    const std::int64_t lead = Lead();
    cY.nOffSetH = cV.nOffSetH = cA.nOffSetH = lead;
    cV0.nOffSetH = 0;

    // Stage 200: one cubic per area from the six surrounding points; beyond the
    // ends the table repeats, shifted by its lead.
    nStep = 200;
    // The last point is the first one a cycle later, so the wrap goes by nArea and not by nTotP.
    // With 5 areas, j = -1 reads pY[4] - lead and j = 6 reads pY[1] + lead.
    auto P = [&](std::int64_t j) -> double {
        if (j < 0)
            return static_cast<double>(static_cast<std::int64_t>(pY[static_cast<std::size_t>(j + nArea)]) - lead);
        if (j >= nTotP)
            return static_cast<double>(static_cast<std::int64_t>(pY[static_cast<std::size_t>(j - nArea)]) + lead);
        return static_cast<double>(pY[static_cast<std::size_t>(j)]);
    };
    // The second form takes its neighbours from one extended array of nArea + 5 values.
    auto P2 = [&](std::int64_t j) -> double {
        if (j < 0)
            return static_cast<double>(static_cast<std::int64_t>(pY[static_cast<std::size_t>(j + nArea)]) - lead);
        if (j >= nArea)
            return static_cast<double>(static_cast<std::int64_t>(pY[static_cast<std::size_t>(j - nArea)]) + lead);
        return static_cast<double>(pY[static_cast<std::size_t>(j)]);
    };
    double* y = cY.pData.data();
    double* v = cV.pData.data();
    double* a3 = cA.pData.data();
    bool first = true;
    auto put = [&](std::int64_t h, double yy, double vv, double aa) {
        y[h] = yy;
        v[h] = vv;
        a3[h] = aa;
        // The first sample seeds the extremes, so those of an earlier calculation do not widen the
        // new range.
        if (first) {
            cY.dMaxV = cY.dMinV = yy;
            cV.dMaxV = cV.dMinV = vv;
            cA.dMaxV = cA.dMinV = aa;
            first = false;
        }
        TakeIn(cY, yy);
        TakeIn(cV, vv);
        TakeIn(cA, aa);
    };
    const double Ld = static_cast<double>(S);
    const std::int32_t points = second ? nArea : nTotP;
    for (std::int32_t i = 0; i < points; ++i) {
        auto N = [&](std::int64_t j) { return second ? P2(j) : P(j); };
        const double pm2 = N(i - 2), pm1 = N(i - 1), p0 = N(i), p1 = N(i + 1), p2 = N(i + 2), p3 = N(i + 3);
        // m0 and m1 are the slopes per detail step at the two ends of the area. A straight table
        // rising 10 per area with 10 steps gives 0.75 * 20 / 10 - 0.125 * 40 / 10 = 1. The next
        // area gets its m0 from the same points as this m1, so the velocity does not jump at the
        // joint.
        const double m0 = 0.75 * (p1 - pm1) / Ld - 0.125 * (p2 - pm2) / Ld;
        const double m1 = 0.75 * (p2 - p0) / Ld - 0.125 * (p3 - pm1) / Ld;
        const double dY = p1 - p0;
        // Velocity is a * t * t + b * t + c, with m0 at t = 0, m1 at t = S and a position gain of
        // dY between them. Its integral gives the position terms a / 3 and b / 2, its derivative
        // the acceleration.
        const double a = 3 * (m0 + m1 - 2 * dY / Ld) / (Ld * Ld);
        const double b = 6 * dY / (Ld * Ld) - 4 * m0 / Ld - 2 * m1 / Ld;
        const double c = m0;
        const std::int64_t base = S * i;
        if (second) {
            // t = S writes the same sample as t = 0 of the next area, which then replaces it. The
            // last area has no successor, so its t = S fills the final sample.
            for (std::int64_t t = 0; t <= S; ++t) {
                const double td = static_cast<double>(t);
                put(base + t, td * td * td * (a * (1.0 / 3)) + p0 + td * td * (b * 0.5) + c * td,
                    td * td * a + b * td + c, 2 * a * td + b);
            }
            continue;
        }
        put(base, pY[static_cast<std::size_t>(i)], c, b);
        // The last point starts no area of its own and fills just the final sample, with the
        // acceleration of the repeated first area.
        if (i >= nArea) continue;
        for (std::int64_t j = 1; j < S; ++j) {
            const double t = static_cast<double>(j);
            put(base + j, t * t * t * (a * (1.0 / 3)) + p0 + t * t * (b * 0.5) + c * t, t * t * a + b * t + c,
                2 * a * t + b);
        }
    }

    // Stage 300: the smoothed velocity.
    nStep = 300;
    if (nScurveNo < 2) {
        cV0.pData = cV.pData;
    } else {
        Smooth(cV.pData, static_cast<std::int64_t>(nScurveNo) * L, cV0.pData);
    }

    // Stage 400: flat ranges get a width, with the maximum above the minimum.
    nStep = 400;
    Widen(cV);
    Widen(cA);
    return true;
}

}  // namespace kivo
