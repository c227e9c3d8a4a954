/*
 * Turns cutter and printer dimensions into rows of cam positions in pulses, with the limits and
 * texts that go beside them. The Cutting rows come from CutterGenerate or CutterFill: Check
 * refuses bad input and derives the ratios, then Fill places a few points on a pitch of 100000
 * parts and mirrors them. The dynamic-sync and printer rows start from zone counts, get a travel
 * per area from Profile, are summed into positions and become text in Cells. Each of these builds
 * a local run and moves it to the caller at the very end, so a failure leaves the earlier result
 * whole. CutterFill also reads the run it is given, so it belongs after a CutterGenerate.
 */
#include "ecam/CutterTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ecam/CamEdit.h"
#include "ecam/Ecam_ds.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

bool gCutterGenerating = false;

namespace {

// Rounds halves up for positive values: 33.5 gives 34. Negative values are drawn towards zero, so
// -1.2 gives 0.
int Rnd(double x) { return static_cast<int>(std::trunc(x + 0.5)); }

std::string InputError(const std::string& why) { return "Cutter Input Error! \n" + why; }

// Drops the fraction and does not round: 16666.9 gives "16666". The range test is written so that
// NaN fails it too; casting such a value to 32 bits would be undefined.
bool Cell(double v, std::string& out) {
    const double t = std::trunc(v);
    if (!(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max())) return false;
    out = std::to_string(static_cast<std::int32_t>(t));
    return true;
}

// The row, the pulses and the result grid for the run's K.
bool Fill(const CutterIn& in, CutterRun& r, std::string& err) {
    // Relies on Check having set vr and r and refused the zero divisors, and on the caller having
    // set r.k.k.
    const double v = r.vr * r.r;
    const double K = r.k.k;
    // Pulses for one hundred-thousandth of a knife pitch. With gears 1:1, pu = 100000 and two
    // knives it is 0.5, so the whole pitch takes 50000 pulses.
    r.ps = static_cast<double>(in.gearB) * in.pu / in.gearA * 0.00001 / in.knifeNo;
    std::vector<double> first;
    if (in.method == 3) {
        r.pc = 50000 - 7142.857 * v;
        r.pa = (50000 - 17857.125 * v) * K;
        r.pb = 40000 - 14285.714 * v + 0.2 * r.pa;
        first = {r.pa, r.pb, r.pc};
    } else {
        // Zero at K = 1/6, which a K handed to CutterFill can reach.
        const double den = K * 1.5 - 0.25;
        if (den == 0) {
            err = "CalcuateCutterTable() Failed!";
            return false;
        }
        // With R = 1 and no speed change v is 1 and K is 2, so PA = 45834 / 2.75 = 16667 and PB =
        // 33334: nearly even sixths of the pitch, as a knife running at constant speed needs.
        r.pa = (62500 - 16666 * v) / den;
        r.pb = r.pa * K;
        r.pc = 0;
        first = {r.pa, r.pb, 50000};
    }
    std::vector<std::string> row{"0"};
    std::string cell;
    for (double p : first) {
        if (!Cell(p * r.ps, cell)) {
            err = "CalcuateCutterTable() Failed! A position does not fit 32 bits.";
            return false;
        }
        row.push_back(cell);
    }
    // The second half mirrors the first about half the pitch (Cutting's middle
    // point 50000 is its own mirror).
    const std::size_t mirrored = in.method == 3 ? 3 : 2;
    // Walks backwards so that the positions go on rising. Cutting II gives 0, PA, PB, PC, then the
    // mirrors of PC, PB, PA and the end: 8 points, 7 areas. Cutting leaves its middle point out of
    // the mirroring and ends with 7 points, 6 areas.
    for (std::size_t i = mirrored; i-- > 0;) {
        if (!Cell((100000 - first[i]) * r.ps, cell)) {
            err = "CalcuateCutterTable() Failed! A position does not fit 32 bits.";
            return false;
        }
        row.push_back(cell);
    }
    // The end point keeps its fraction, unlike the cells before it, so readers of the row must
    // parse it as a float.
    row.push_back(CamFloatText(100000 * r.ps));
    r.row = std::move(row);
    // Master pulses per length unit, from the typed P5-84 over the cut length or from the
    // encoder's pulses over its circumference.
    r.pm = in.haveP584 ? in.p584 / in.bigL : in.encoderPls / in.dLd2;
    r.pulseS = CutterFixed3(in.pu / in.dLd1 * in.gearB / in.gearA);
    r.pulseM = CutterFixed3(r.pm);
    r.result = {{"l1(dLd1)=", CamFloatText(in.dLd1), "\xE5\x88\x87\xE5\x88\x80\xE7\x9B\xB4\xE5\xBE\x91"},
                {"l(dLk)=", CamFloatText(r.dLk), "\xE4\xB8\x80\xE5\x88\x80\xE4\xB9\x8B\xE9\x95\xB7"},
                {"l2(dLd2)=", CamFloatText(in.dLd2), "Encoder\xE5\x91\xA8\xE9\x95\xB7"},
                {"R(R)=", CamFloatText(r.r), "R"},
                {"K(K)=", CamFloatText(K), "K"},
                {"Vm(K)=", CamFloatText(r.vr), ""},
                {"PA=", CamFloatText(r.pa), ""},
                {"PB=", CamFloatText(r.pb), ""}};
    if (in.method != 3) r.result.push_back({"PC=", CamFloatText(r.pc), ""});
    r.result.push_back({"Ps=", CamFloatText(r.ps), ""});
    return true;
}

// Fills dLk, vr, the L limits, r and, without a typed P5-84, its text; Fill builds on these. L is
// tested before the speed, so when both are off the L text is the one reported.
bool Check(const CutterIn& in, CutterRun& r, std::string& err) {
    // Every divisor first: a zero one ends the run before anything is computed.
    if (in.gearA == 0) return err = InputError("Gear Ratio A must not be 0."), false;
    // The comma expression stores the text in err and then returns false.
    if (in.knifeNo < 1) return err = InputError("Knife No must be 1 or more."), false;
    if (in.dLd1 == 0) return err = InputError("The knife circumference must not be 0."), false;
    if (in.bigL == 0) return err = InputError("L must not be 0."), false;
    if (!in.haveP584 && in.dLd2 == 0) return err = InputError("The encoder circumference must not be 0."), false;
    r.dLk = in.dLd1 / in.knifeNo;
    r.vr = (in.vcp + 100) * 0.01;
    r.lMax = in.maxRatio * r.dLk;
    r.lMin = in.minRatio * r.dLk;
    // The lower limit has a slack of 0.00001 for an L that sits on it but falls just under through
    // rounding; the upper limit has none.
    if (in.bigL > r.lMax || in.bigL < r.lMin - 0.00001) {
        err = GetMsg("E_CAM_F", 32, "L is out of range!") + CamFloatText(r.lMin) + "~" + CamFloatText(r.lMax);
        return false;
    }
    // The negated comparison also refuses a NaN speed.
    if (in.vcp > 20 || !(in.vcp >= -20)) {
        err = GetMsg("E_CAM_F", 33, "V is out of range! (-20%~20%)");
        return false;
    }
    r.r = in.bigL / r.dLk;
    if (!in.haveP584) {
        // Master pulses over one cut length: 10000 pulses per turn, L = 2000 and a circumference
        // of 1000 give 20000.
        const double p584 = std::trunc(in.encoderPls * in.bigL / in.dLd2);
        if (!(std::abs(p584) <= std::numeric_limits<std::int32_t>::max()))
            return err = InputError("P5-84 does not fit 32 bits."), false;
        r.p584 = std::to_string(static_cast<std::int64_t>(p584));
    }
    return true;
}

}  // namespace

std::string CutterFixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0.3f", v);
    return buf;
}

std::string CutterRangeText(double minRatio, double maxRatio, double dLk) {
    return "(" + CutterFixed3(minRatio * dLk) + "~" + CutterFixed3(dLk * maxRatio) + ")";
}

// For N = 200, SS = 30, S2 = 60 and S3 = 60 the counts are ns0 = 17, ns2 = 33, ns3 = 50 and ns1 =
// 34 (33.5 rounded), which leaves nsS = 16. The tail is what remains and not ns0, so 2 * ns1 + 2 *
// ns2 + ns3 + nsS is exactly N, whatever the rounding did. Profile depends on that sum.
bool CutterDynZones(int n, int ss, int s2, int s3, CutterZones& z, std::string& err) {
    CutterZones r;
    r.ns0 = Rnd(ss * static_cast<double>(n) / 360);
    r.ns2 = Rnd(s2 * static_cast<double>(n) / 360);
    // The tail's degrees are added to the synchronous zone because the moving average in Profile,
    // nsS areas wide, takes about that much off the flat part again.
    r.ns3 = Rnd((s3 + ss) * static_cast<double>(n) / 360);
    r.ns1 = Rnd((n - r.ns3 - 2 * r.ns2 - r.ns0) * 0.5);
    r.nsS = n - 2 * r.ns2 - 2 * r.ns1 - r.ns3;
    if (r.ns1 < 1 || r.ns2 < 1 || r.ns3 < 1 || r.nsS < 1) {
        err = GetMsg("E_CAM_F", 64, "The range of input degree is out of range!") + "\n" +
              GetMsg("E_CAM_F", 67,
                     "In order to avoid this situation, you can decrease the input of Acc. degree or Syns. degree.");
        return false;
    }
    z = r;
    return true;
}

bool CutterLRatios(const CutterRatioIn& in, double& minRatio, double& maxRatio, std::string& err) {
    if (in.custom) {
        minRatio = in.customMin;
        maxRatio = in.customMax;
    } else if (in.method == 3) {
        minRatio = 0.07;
        maxRatio = 2.5;
    } else if (in.method == 4) {
        minRatio = 0.03;
        maxRatio = 1.88;
        CutterZones z;
        if (!CutterDynZones(in.n, in.ss, in.s2, in.s3, z, err)) return false;
        // The same quotient as nr in CutterDynamicSync: the ratio at which the waiting speed V1
        // falls to 0. With 33 and 50 areas it is 200 / 84 = 2.38.
        maxRatio = static_cast<double>(in.n) / (z.ns2 + z.ns3 + 1);
    } else {
        minRatio = 0.3;
        maxRatio = 3.0;
    }
    return true;
}

bool CutterSpeedText(double q, int knifeNo, double bigL, double dLd1, std::string& text) {
    if (dLd1 == 0 || knifeNo < 1 || bigL == 0) return false;
    const double r = knifeNo * bigL / dLd1;
    // The headroom between the present ratio R and the highest ratio q, in percent: q = 1.25 at R
    // = 1 gives 25. An R above q gives 0, not a negative range.
    double v = std::trunc(q / r * 100 - 100);
    if (v < 0) v = 0;
    if (v >= 50) v = 50;
    const std::string t = std::to_string(static_cast<int>(v));
    text = "% (-" + t + "% ~ " + t + "%)";
    return true;
}

// The pieces join without a jump: K is 2 at R = 1, 2.5 at R = 1.5 and 6 at R = 2. K lies within
// its slider range in every piece; from R = 2 on the range shrinks to the single value 6.
bool CutterKFor(double r, CutterK& out) {
    if (r <= 0) return false;
    if (r <= 1)
        out = {2 - (1 - r) * 0.5, 1.5, 2.0};
    else if (r <= 1.5)
        out = {r + 1, 2.0, 2.5};
    else if (r < 2)
        out = {(r - 1.5) * 7 + 2.5, 2.5, 6.0};
    else
        out = {6, 6.0, 6.0};
    return true;
}

// Chooses K afresh and sets the slider range with it, whereas CutterFill keeps the range and takes
// K from outside.
bool CutterGenerate(const CutterIn& in, CutterRun& out, std::string& err) {
    CutterRun r;
    if (!Check(in, r, err)) return false;
    const double v = r.vr * r.r;
    if (in.method == 3) {
        // Keeps the divisor `den` below positive: at 2.8 it is still 0.05, and just beyond that it
        // turns negative.
        if (v > 2.8) {
            err = "Vm * R must <= 2.8!";
            return false;
        }
        // Solves 9 * PA = 10 * PB + 100000 - 6 * PC together with the PB and PC formulas of Fill,
        // then divides by Fill's factor for PA to get K. These constants must change together with
        // those in Fill. At v = 1 the result is PA = 14286, PB = 28571, PC = 42857, even sevenths
        // of the pitch, with K = 0.444.
        const double pc0 = 50000 - 7142.857 * v;
        const double pb0 = (40000 - 14285.714 * v + (100000 - 6 * pc0) / 45) * 9 / 7;
        const double pa0 = (10 * pb0 + 100000 - 6 * pc0) / 9;
        const double den = 50000 - 17857.125 * v;
        double k = den != 0 ? pa0 / den : 0;
        // Above v = 2 or so the closed form turns negative; K is then held at 0, which puts PA at
        // 0. NaN ends up here as well.
        if (!(k >= 0)) k = 0;
        r.k = {k, 0, 1};
    } else if (!CutterKFor(r.r, r.k)) {
        err = InputError("R must be above 0.");
        return false;
    }
    if (!Fill(in, r, err)) return false;
    out = std::move(r);
    return true;
}

bool CutterFill(const CutterIn& in, double k, CutterRun& out, std::string& err) {
    // Starts from the earlier run so that kMin and kMax survive; just k.k is replaced further
    // down.
    CutterRun r = out;
    if (!Check(in, r, err)) return false;
    r.k.k = k;
    if (!Fill(in, r, err)) return false;
    out = std::move(r);
    return true;
}

namespace {

int RndInt(double x) { return static_cast<int>(std::trunc(x + 0.5)); }

// The profile values and travels for a repeat of `repeat` length units.
bool Profile(int n, const CutterZones& z, double r, double repeat, CutterSyncRun& run, std::string& err) {
    // M - 1 is a divisor below. Dynamic-sync zones are each at least 1, so M is 4 or more there;
    // printer zones may be 0 and can bring M down to 1.
    const int m = n - z.ns2 - z.ns3;
    if (m == 1 || z.ns2 == 0 || n == 0) {
        err = "The zones leave no room for the ramps (M = 1 or no acceleration area).";
        return false;
    }
    // Chosen so that the N areas add up to exactly one repeat while the synchronous areas travel r
    // * repeat / n. For the sketch example (repeat 1884, r * repeat = 2000, M = 117) V1 is 9, V2
    // is 10 and acc is 1/33: 200 * 9 + 84 = 1884.
    run.acc = (r - 1) * repeat / (z.ns2 * static_cast<double>(m - 1));
    run.v1 = (r / n - (r - 1) / (m - 1)) * repeat;
    run.v2 = z.ns2 * run.acc + run.v1;
    std::vector<double>& h = run.h;
    h.clear();
    for (int i = 0; i < z.ns1; ++i) h.push_back(run.v1);
    for (int j = 0; j < z.ns2; ++j) h.push_back((j + 1) * run.acc + run.v1);
    for (int k = 0; k < z.ns3; ++k) h.push_back(run.v2);
    // Begins at V2 and ends one step above V1, the mirror image of the ramp up. Both ramps
    // together count for ns2 + 1 full areas, which the formulas above take into account.
    for (int l = 0; l < z.ns2; ++l) h.push_back(run.v2 - l * run.acc);
    for (int i = 0; i < z.ns1 + z.nsS; ++i) h.push_back(run.v1);
    // The loops yield N values; one more is added because the row has N + 1 points.
    h.resize(static_cast<std::size_t>(n) + 1, run.v1);
    if (z.nsS > 1) {
        // Waiting travel is put in front so that the window is full from the first area on. Each
        // s[i] is then the mean of h[i] and the nsS - 1 values before it. The tail of V1 at the
        // end of h lets the window run empty of the ramp before the repeat closes.
        std::vector<double> t(static_cast<std::size_t>(z.nsS), run.v1);
        t.insert(t.end(), h.begin(), h.end());
        double sum = z.nsS * run.v1;
        run.s.assign(h.size(), 0.0);
        for (std::size_t i = 0; i < h.size(); ++i) {
            sum = sum + t[i + static_cast<std::size_t>(z.nsS)] - t[i];
            run.s[i] = sum / z.nsS;
        }
    } else {
        run.s = h;
    }
    return true;
}

bool Cells(CutterSyncRun& run, std::size_t count, std::string& err) {
    run.row.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // Rounds to the nearest pulse, where Cell cuts off. Requires count to be no larger than
        // run.p.
        const double v = std::trunc(run.p[i] * run.u + 0.5);
        if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())) {
            err = "Point " + std::to_string(i) + ": the position does not fit 32 bits.";
            return false;
        }
        run.row.push_back(std::to_string(static_cast<std::int32_t>(v)));
    }
    return true;
}

std::string ZonesText(int n, const CutterZones& z) {
    return "nTotN=" + std::to_string(n) + ",ns1=" + std::to_string(z.ns1) + ", ns2=" + std::to_string(z.ns2) +
           ", ns3=" + std::to_string(z.ns3) + ", nsS=" + std::to_string(z.nsS);
}

// Divides by bigL or dLd2 unchecked, so callers refuse zeros first. With a typed P5-84 the encoder
// text and p584 are left as they are.
void Pulses(bool haveP584, double p584, double bigL, double encoderPls, double dLd2, CutterSyncRun& run) {
    if (haveP584) {
        run.pulseM = CutterFixed3(p584 / bigL);
        return;
    }
    run.pulseM = CutterFixed3(encoderPls / dLd2);
    run.encoderText = CamFloatText(encoderPls);
    run.p584 = std::to_string(static_cast<std::int64_t>(std::trunc(encoderPls * bigL / dLd2)));
}

}  // namespace

bool CutterDynamicSync(const CutterSyncIn& in, CutterSyncRun& out, std::string& err) {
    CutterSyncRun run;
    if (!CutterDynZones(in.n, in.ss, in.s2, in.s3, run.z, err)) return false;
    run.zonesText = ZonesText(in.n, run.z);
    run.nr = static_cast<double>(in.n) / (run.z.ns2 + run.z.ns3 + 1);
    // Every divisor and value first: nothing is written before the whole row is known.
    if (in.gearA == 0) return err = "Cutter Input Error! \nGear Ratio A must not be 0.", false;
    if (in.knifeNo < 1) return err = "Cutter Input Error! \nKnife No must be 1 or more.", false;
    if (in.dLd1 == 0) return err = "Cutter Input Error! \nThe knife circumference must not be 0.", false;
    if (in.bigL == 0) return err = "Cutter Input Error! \nL must not be 0.", false;
    if (!in.haveP584 && in.dLd2 == 0)
        return err = "Cutter Input Error! \nThe encoder circumference must not be 0.", false;
    const double dLk = in.dLd1 / in.knifeNo;
    run.r = (in.vcp + 100) * 0.01 * (in.bigL / dLk);
    // Above NR the waiting speed V1 is negative and the slave runs backwards there. That is only
    // flagged; the table is still built.
    run.warn = !(run.nr >= run.r);
    if (!Profile(in.n, run.z, run.r, dLk, run, err)) return false;
    run.infoText = "Acc=" + CamFloatText(run.acc) + ", V1=" + CamFloatText(run.v1) + ", V2=" + CamFloatText(run.v2) +
                   ", \nR=" + CamFloatText(run.r) + ", NR=" + CamFloatText(run.nr) +
                   ", \nn1=" + std::to_string(run.z.ns1) + ", ns2=" + std::to_string(run.z.ns2) +
                   ", ns3=" + std::to_string(run.z.ns3) + ", nsS=" + std::to_string(run.z.nsS);
    // Pulses per length unit of the knife's path; the knife number cancels out against dLk. The
    // sketch example has 100000 / 1884 = 53.08.
    run.u = in.pu / in.knifeNo * in.gearB / in.gearA / dLk;
    run.p.assign(run.h.size(), 0.0);
    // Starts at 0 and skips s[0], so the N travels s[1] to s[N] make up the repeat.
    for (std::size_t i = 1; i < run.p.size(); ++i) run.p[i] = run.p[i - 1] + run.s[i];
    if (!Cells(run, run.p.size(), err)) return false;
    // The end is computed directly from the gear and the knife number, which keeps the errors of
    // summing and rounding out of the repeat length.
    run.row.back() = CamFloatText(static_cast<double>(in.gearB) * in.pu / in.gearA / in.knifeNo);
    Pulses(in.haveP584, in.p584, in.bigL, in.encoderPls, in.dLd2, run);
    run.pulseS = CutterFixed3(in.pu / in.dLd1 * in.gearB / in.gearA);
    out = std::move(run);
    return true;
}

bool CutterPrinter(const CutterPrinterIn& in, CutterSyncRun& out, std::string& err) {
    CutterSyncRun run;
    // The master's turn is dLd2 and the slave's repeat is print plus blank length, dLd1. Their
    // quotient becomes R.
    const double dLd2 = in.d2 * kCutterPi, dLd1 = in.pl + in.bl;
    if (in.gearA == 0) return err = "Cutter Input Error! \nGear Ratio A must not be 0.", false;
    if (in.d1 == 0) return err = "Cutter Input Error! \nd1 must not be 0.", false;
    if (in.d2 == 0) return err = "Cutter Input Error! \nd2 must not be 0.", false;
    if (dLd1 == 0) return err = "Cutter Input Error! \nPL + BL must not be 0.", false;
    const int n = in.n;
    const int ns0 = RndInt(n * in.degS / 360);
    CutterZones& z = run.z;
    z.ns1 = RndInt(n * in.deg1 / 360);
    const double deg3 = in.pl / dLd2 * 360 + in.degS + in.degA;
    z.ns3 = RndInt(n * deg3 / 360);
    // An odd area left by the integer division goes to the tail. The default inputs give ns0 = 3,
    // ns1 = 0, ns3 = 42 and ns2 = 15 / 2 = 7, so nsS is 4.
    z.ns2 = (n - 2 * z.ns1 - z.ns3 - ns0) / 2;
    z.nsS = n - 2 * (z.ns1 + z.ns2) - z.ns3;
    run.zonesText = ZonesText(n, z);
    if (z.ns1 < 0 || z.ns2 < 1 || z.ns3 < 0 || z.nsS < 0) {
        err = GetMsg("E_CAM_F", 64, "The range of input degree is out of range!") + "\n" +
              GetMsg("E_CAM_F", 67,
                     "In order to avoid this situation, you can decrease the input of Acc. degree or Syns. degree.");
        return false;
    }
    run.r = dLd2 / dLd1;
    if (!Profile(n, z, run.r, dLd1, run, err)) return false;
    run.infoText = "Acc=" + CamFloatText(run.acc) + ", V1=" + CamFloatText(run.v1) + ", V2=" + CamFloatText(run.v2) +
                   ", \nR=" + CamFloatText(run.r) + ", \nn1=" + std::to_string(z.ns1) +
                   ", ns2=" + std::to_string(z.ns2) + ", ns3=" + std::to_string(z.ns3) +
                   ", nsS=" + std::to_string(z.nsS);
    run.u = in.gearB * in.pu / in.gearA / (in.d1 * kCutterPi);
    std::vector<double>& p = run.p;
    p.assign(run.s.size(), 0.0);
    p[0] = run.s[0];
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] + run.s[i];
    if (in.shifted) {
        // With a negative V1 the positions first fall. k finds the lowest point of that fall, 3
        // for the default inputs, and the table is turned to begin there. The test k < n comes
        // first and keeps p[k + 1] inside the row.
        int k = 0;
        while (k < n && p[static_cast<std::size_t>(k)] > p[static_cast<std::size_t>(k) + 1]) ++k;
        run.shift = k;
        std::vector<double> q(p.size(), 0.0);
        for (int i = k; i <= n; ++i) q[static_cast<std::size_t>(i - k)] = p[static_cast<std::size_t>(i)];
        // The skipped start is appended one repeat later. Index n - k is written by both loops and
        // this one wins, so the seam is p[0] plus dLd1. The last point is p[k] + dLd1, which makes
        // the row exactly one repeat long once q[0] is taken off; hence no end cell is set by hand
        // as in the other branch.
        for (int j = 0; j <= k; ++j) q[static_cast<std::size_t>(n - k + j)] = p[static_cast<std::size_t>(j)] + dLd1;
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = q[i] - q[0];
        if (!Cells(run, p.size(), err)) return false;
    } else {
        if (!Cells(run, p.size(), err)) return false;
        run.row.back() = CamFloatText(in.gearB * in.pu / in.gearA * dLd1 / (in.d1 * kCutterPi));
    }
    // One master turn stands in for the cut length here, so a computed P5-84 is the encoder's
    // pulses per turn.
    Pulses(in.haveP584, in.p584, dLd2, in.encoderPls, dLd2, run);
    run.pulseS = CutterFixed3(in.pu / (in.d1 * kCutterPi) * in.gearB / in.gearA);
    out = std::move(run);
    return true;
}

bool CutterDegreePreview(int n, int ps2, int ps3, int pss, CutterPreview& out) {
    auto c = [n](double x) { return std::max(1, RndInt(n * x / 360)); };
    CutterPreview r;
    // Halving drops an odd degree, and the next line hands it to the tail: 60, 30 and 101 degrees
    // give PS1 = 54 and a tail of 102.
    r.ps1 = (360 - 2 * ps2 - ps3 - pss) / 2;
    r.pss = 360 - 2 * (r.ps1 + ps2) - ps3;
    r.nn1 = c(r.ps1);
    r.nn2 = c(ps2);
    r.nn3 = c(ps3);
    // Has no floor of 1 as the other counts do, so zones that overfill N show up as a zero or
    // negative rest.
    r.nns = n - 2 * (r.nn1 + r.nn2) - r.nn3;
    out = r;
    return true;
}

bool CutterPrinterPreview(int n, double sysAdd, int ps1, int pss, double pl, double dLd2, CutterPreview& out,
                          std::string& err) {
    if (dLd2 == 0) {
        err = "The master circumference must not be 0.";
        return false;
    }
    auto c = [n](double x) { return std::max(1, RndInt(n * x / 360)); };
    CutterPreview r;
    r.ps1 = ps1;
    r.pss = pss;
    // Whole degrees, cut off: 200 over 314.159 gives 229.
    r.ps3 = static_cast<int>(std::trunc(pl / dLd2 * 360));
    r.nn1 = c(ps1);
    r.nn3 = std::max(1, RndInt((r.ps3 + sysAdd + pss) * n / 360));
    const int nns = c(pss);
    // The tail's own count serves only to size the ramps; the tail shown is the rest. For N = 60
    // with 229 + 5 + 20 degrees and no wait, nn3 = 42, nn1 = 1 and nns = 3, so nn2 = 6 and the
    // tail shown is 4.
    r.nn2 = std::max(1, static_cast<int>(std::trunc((n - 2 * r.nn1 - r.nn3 - nns) * 0.5)));
    r.nns = n - 2 * (r.nn1 + r.nn2) - r.nn3;
    out = r;
    return true;
}

bool CutterSketchExample(CutterSyncRun& out, std::string& err) {
    CutterSyncIn in;
    in.n = 200;
    in.ss = 30;
    in.s2 = 60;
    in.s3 = 60;
    in.dLd1 = 1884;
    in.bigL = 2000;
    in.pu = 100000;
    in.encoderPls = 10000;
    in.dLd2 = 1;
    // No speed change and one knife: R = 2000 / 1884 = 1.06, well under NR = 2.38, so no ratio
    // warning is raised.
    return CutterDynamicSync(in, out, err);
}

// `good` is written only once the curve exists; on failure it keeps its old value.
bool CutterSweepJudge(const CutterIn& in, double k, std::int32_t detail, bool& good, std::string& err) {
    CutterIn two = in;
    two.method = 3;
    CutterRun run;
    if (!CutterFill(two, k, run, err)) return false;
    CECAM_TABLE t;
    const std::int32_t n = static_cast<std::int32_t>(run.row.size()) - 1;
    if (!t.InitTable(n + 1)) return err = gLastError.get(), false;
    t.dDegMax = 360;
    t.dDegMin = 0;
    for (std::int32_t i = 0; i <= n; ++i) {
        double y = 0;
        // Parsed as a float because the row's end cell may carry a fraction.
        if (!CamParseFloat(run.row[static_cast<std::size_t>(i)], y, err)) return false;
        t.pDeg[static_cast<std::size_t>(i)] = 360.0 / n * i;
        t.pY[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::trunc(y));
    }
    if (!t.CalcCurve(detail)) return err = gLastError.get(), false;
    good = true;
    const bool rising = run.r > 1;
    double edge = 0;
    // Points 0 to 3 span the first half of the 7 areas; the rest mirrors it. Each velocity is
    // compared with the highest (or lowest) so far, and equal values pass. If the curve holds
    // fewer samples, only the points present are judged.
    for (std::int32_t i = 0; i <= 3 && i <= n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(detail);
        if (at >= t.cV.pData.size()) break;
        const double v = t.cV.pData[at];
        if (i > 0 && (rising ? v < edge : v > edge)) good = false;
        edge = i == 0 ? v : rising ? std::max(edge, v) : std::min(edge, v);
    }
    return true;
}

}  // namespace kivo
