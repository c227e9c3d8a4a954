// The Profile1 way of building a cam table: five zones of the master cycle
// (IDLE1, ACC, CONST, DEC, IDLE2) as shares or as areas, a slave travel per
// cycle (Lead) and a smoothing width; a trapezoidal speed over the table's
// points, smoothed and summed into slave positions. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// Shares (percent, texts of the first four zones) to areas per zone for N
// areas; IDLE2's share is what the four leave. `red` when the shares pass
// 100 %. False (nothing computed) when a text is no number.
struct CamZones {
    std::array<double, 5> share{};
    std::array<std::int32_t, 5> points{};
    bool red = false;
};
bool CamSharesToPoints(const std::string& areaText, const std::array<std::string, 4>& shares, CamZones& out);
// Areas of the first four zones to shares; IDLE2 takes the rest. `red` when
// the areas pass N.
bool CamPointsToShares(const std::string& areaText, const std::array<std::string, 4>& points, CamZones& out);
// The "%0.1f" text of a share.
std::string CamShareText(double share);

enum class CamMatch { None = 0, P584 = 1, Lead = 2 };

struct CamProfileIn {
    std::int32_t n = 0;               // areas N (the table has N + 1 points)
    std::array<std::int32_t, 5> z{};  // areas per zone
    std::int64_t lead = 0;            // slave travel per cycle, PUU
    std::int32_t nS = 0;              // smoothing width in points
    CamMatch match = CamMatch::None;
    double pulseM = 0, pulseS = 0;  // master and slave pulses per unit
    double m = 0, p = 0;            // P5-83 and P5-84
};

struct CamProfileOut {
    std::vector<double> v, s, pos, padded;  // N + 1 points each (padded: nS zeros, then v)
    std::vector<std::int32_t> y;            // the table's slave positions, rounded
    double a = 0, dDec = 0;
    std::int64_t lead = 0;    // the lead used (matched or given)
    std::int64_t p584 = -1;   // the matched P5-84 (-1: not matched)
    bool sOverIdle2 = false;  // nS > z5: "S > IDLE2!" is shown, generation goes on
};

// The whole generation; false with the text the editor shows (nothing
// computed) when the zones do not add up or a divisor is 0.
bool CamProfile1(const CamProfileIn& in, CamProfileOut& out, std::string& err);

}  // namespace kivo
