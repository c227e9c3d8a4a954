/*
 * Converts a cam cycle split into five zones between percentage shares and area counts, and
 * generates slave positions from such zones. The two conversions take four zones from text and
 * give the fifth whatever is left. CamProfile1 checks the zones, optionally derives P5-84 or the
 * lead, builds a trapezoidal speed per point, averages it over nS points and sums it. Each
 * function works on a local result and assigns the output only on success, so a failure leaves the
 * caller's previous output as it was.
 */
#include "ecam/Profile1.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "ecam/CamEdit.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::string ZonesText() {
    return GetMsg("E_CAM_F", 9, "The points of each area doesn't match total points!") + "\n" +
           GetMsg("E_CAM_F", 10, "The total points = E-CAM Areas Number + 1");
}

}  // namespace

bool CamSharesToPoints(const std::string& areaText, const std::array<std::string, 4>& shares, CamZones& out) {
    std::int32_t n = 0;
    std::string err;
    if (!CamParseInt(areaText, n, err)) return false;
    CamZones r;
    double rest = 100;
    for (int k = 0; k < 4; ++k) {
        if (!CamParseFloat(shares[static_cast<std::size_t>(k)], r.share[static_cast<std::size_t>(k)], err))
            return false;
        rest -= r.share[static_cast<std::size_t>(k)];
    }
    r.share[4] = rest;
    r.red = rest < 0;
    std::int64_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        // Rounds half up: 6 areas at 27 % give 1.62, plus 0.5 is 2.12, so 2 areas. The negated
        // comparison on the next line also turns away NaN and keeps the cast to 32 bits defined.
        const double z = std::trunc(n * r.share[static_cast<std::size_t>(k)] * 0.01 + 0.5);
        if (!(std::abs(z) < 1e9)) return false;
        r.points[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(z);
        sum += r.points[static_cast<std::size_t>(k)];
    }
    // The fifth zone absorbs the rounding of the other four. With 6 areas and shares 8, 27, 30 and
    // 13 the zones get 0, 2, 2 and 1, which leaves 1.
    r.points[4] = static_cast<std::int32_t>(n - sum);
    out = r;
    return true;
}

bool CamPointsToShares(const std::string& areaText, const std::array<std::string, 4>& points, CamZones& out) {
    std::int32_t n = 0;
    std::string err;
    if (!CamParseInt(areaText, n, err) || n == 0) return false;  // shares of 0 areas have no meaning
    CamZones r;
    std::int64_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        if (!CamParseInt(points[static_cast<std::size_t>(k)], r.points[static_cast<std::size_t>(k)], err)) return false;
        sum += r.points[static_cast<std::size_t>(k)];
    }
    const std::int64_t z5 = n - sum;
    if (z5 < std::numeric_limits<std::int32_t>::min()) return false;
    r.points[4] = static_cast<std::int32_t>(z5);
    r.red = z5 < 0;
    double rest = 100;
    for (int k = 0; k < 4; ++k) {
        r.share[static_cast<std::size_t>(k)] = r.points[static_cast<std::size_t>(k)] * 100.0 / n;
        rest -= r.share[static_cast<std::size_t>(k)];
    }
    r.share[4] = rest;
    out = r;
    return true;
}

std::string CamShareText(double share) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0.1f", share);
    return buf;
}

bool CamProfile1(const CamProfileIn& in, CamProfileOut& out, std::string& err) {
    // Both sides count points: sum starts at 1 for the point that closes the last area, so zones
    // 16, 54, 60, 26 and 44 fit n = 200.
    const std::int64_t total = static_cast<std::int64_t>(in.n) + 1;
    std::int64_t sum = 1;
    for (std::int32_t z : in.z) {
        if (z < 0) {
            err = ZonesText();
            return false;
        }
        sum += z;
    }
    if (sum != total || in.n < 1) {
        err = ZonesText();
        return false;
    }
    const std::int32_t z1 = in.z[0], z2 = in.z[1], z3 = in.z[2], z4 = in.z[3], z5 = in.z[4];
    // The speed ramps up over ACC: without ACC areas there is no ramp to divide by.
    if (z2 == 0) {
        err = "Profile1: the ACC zone needs at least one area.";
        return false;
    }
    CamProfileOut r;
    r.sOverIdle2 = in.nS > z5;
    r.lead = in.lead;
    // Twice the area under the trapezoid at a top speed of 1, since each ramp counts half. Zones
    // 54, 60 and 26 give 120 + 54 + 26 = 200.
    const double constAreas = 2.0 * z3 + z2 + z4;
    if (in.match != CamMatch::None) {
        if (in.pulseS == 0 || in.pulseM == 0) {
            err = "Profile1: the master and slave pulses per unit must not be 0.";
            return false;
        }
        const double p = in.pulseM / in.pulseS;
        if (in.match == CamMatch::P584) {
            // Picks P so that master and slave move equally fast in the constant zone. With m = 1,
            // equal pulses, lead 100000, n = 200 and constAreas 200 it is 200000, or 1000 pulses
            // per area on both sides.
            const double v = std::trunc(in.m * p * static_cast<double>(in.lead) * in.n / constAreas * 2);
            if (!(std::abs(v) <= std::numeric_limits<std::int32_t>::max())) {
                err = "Profile1: the matched P5-84 does not fit 32 bits.";
                return false;
            }
            r.p584 = static_cast<std::int64_t>(v);
        } else {
            if (in.m == 0) {
                err = "Profile1: P5-83 must not be 0.";
                return false;
            }
            // The same relation solved for the lead: P 3600 with m = 1, n = 200 and constAreas 200
            // gives 1800.
            const double v = std::trunc(in.p * (in.pulseS / in.pulseM) / in.m * constAreas / in.n * 0.5);
            if (!(std::abs(v) <= std::numeric_limits<std::int32_t>::max())) {
                err = "Profile1: the matched Lead does not fit 32 bits.";
                return false;
            }
            r.lead = static_cast<std::int64_t>(v);
        }
    }
    const double lead = static_cast<double>(r.lead);
    // The speed gained per point. Lead 100000 with zones 54, 60 and 26 gives about 18.52, so 54
    // steps reach 1000 and all the speeds add up to the lead.
    r.a = lead * 2 / z2 / (z2 + 2.0 * z3 + z4);
    r.dDec = z4 >= 1 ? z2 * r.a / z4 : z2 * r.a;
    r.v.assign(static_cast<std::size_t>(total), 0.0);
    // Index 0 stays at speed 0 as the start point, and the points after the DEC loop keep the
    // zeros of the assign, which makes IDLE2.
    std::size_t k = 1;
    k += static_cast<std::size_t>(z1);  // IDLE1: 0
    for (std::int32_t i = 1; i <= z2; ++i) r.v[k++] = i * r.a;
    for (std::int32_t i = 0; i < z3; ++i) r.v[k++] = z2 * r.a;
    for (std::int32_t i = 1; i <= z4; ++i) r.v[k++] = z2 * r.a - i * r.dDec;
    const int nS = in.nS;
    r.padded.assign(static_cast<std::size_t>(std::max(nS, 0)), 0.0);
    r.padded.insert(r.padded.end(), r.v.begin(), r.v.end());
    if (nS >= 2) {
        r.s.assign(r.v.size(), 0.0);
        double run = 0;
        for (std::size_t j = 0; j < r.v.size(); ++j) {
            // The nS leading zeros let one subtraction drop the oldest speed: padded[j + nS] is
            // v[j] and padded[j] is v[j - nS]. So s[j] is the mean of the last nS speeds, which
            // delays the end of the motion into IDLE2.
            run = run + r.padded[j + static_cast<std::size_t>(nS)] - r.padded[j];
            r.s[j] = run / nS;
        }
    } else {
        r.s = r.v;
    }
    r.pos.assign(r.v.size(), 0.0);
    r.y.assign(r.v.size(), 0);
    for (std::size_t j = 0; j < r.v.size(); ++j) {
        const double p = j == 0 ? r.s[0] : r.pos[j - 1] + r.s[j];
        r.pos[j] = p > lead ? lead : p;
        const double y = std::trunc(r.pos[j] + 0.5);
        if (!(std::abs(y) <= std::numeric_limits<std::int32_t>::max())) {
            err = "Profile1: a position does not fit 32 bits.";
            return false;
        }
        r.y[j] = static_cast<std::int32_t>(y);
    }
    out = std::move(r);
    return true;
}

}  // namespace kivo
