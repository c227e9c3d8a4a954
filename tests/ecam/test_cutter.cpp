// The rotary cutter's tables: the L range, the dynamic-sync zones and speed
// label, K by the length ratio, the Cutting and Cutting II rows against
// their closed forms, and the inputs that are refused before any division.
#include <gtest/gtest.h>

#include <cmath>

#include "ecam/CamEdit.h"
#include "ecam/CutterTables.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

using Cutter = test::TextsTest;

CutterIn Plain(int method, double bigL) {
    CutterIn in;
    in.method = method;
    in.dLd1 = 1000;
    in.dLd2 = 500;
    in.encoderPls = 10000;
    in.pu = 100000;
    in.bigL = bigL;
    if (method == 3) {
        in.minRatio = 0.07;
        in.maxRatio = 2.5;
    }
    return in;
}

TEST_F(Cutter, RangesZonesAndSpeedLabel) {
    const double dLk = 600 * kCutterPi;
    EXPECT_EQ(CutterRangeText(0.3, 3.0, dLk), "(565.487~5654.867)");
    EXPECT_EQ(CutterRangeText(0.07, 2.5, dLk).substr(0, 9), "(131.947~");
    CutterZones z;
    std::string err;
    ASSERT_TRUE(CutterDynZones(200, 30, 60, 60, z, err));
    EXPECT_EQ((std::array<int, 5>{z.ns0, z.ns2, z.ns3, z.ns1, z.nsS}), (std::array<int, 5>{17, 33, 50, 34, 16}));
    CutterRatioIn in;
    in.method = 4;
    in.ss = 30;
    in.s2 = 60;
    in.s3 = 60;
    double lo = 0, hi = 0;
    ASSERT_TRUE(CutterLRatios(in, lo, hi, err));
    EXPECT_DOUBLE_EQ(hi, 200.0 / 84);
    EXPECT_DOUBLE_EQ(lo, 0.03);
    in.s2 = 170;  // leaves no wait zone
    EXPECT_FALSE(CutterLRatios(in, lo, hi, err));
    EXPECT_DOUBLE_EQ(hi, 1.88);
    EXPECT_NE(err.find("out of range"), std::string::npos);
    std::string text;
    for (auto [bigL, want] : {std::pair{1884.939, "% (-50% ~ 50%)"}, std::pair{3000.0, "% (-18% ~ 18%)"},
                              std::pair{4000.0, "% (-0% ~ 0%)"}}) {
        ASSERT_TRUE(CutterSpeedText(1.886, 1, bigL, 1884.939, text));
        EXPECT_EQ(text, want) << bigL;
    }
    EXPECT_FALSE(CutterSpeedText(1.886, 0, 1000, 1884.939, text));
}

TEST_F(Cutter, KFollowsTheLengthRatio) {
    struct Case {
        double bigL, k, kMin, kMax;
    } cases[] = {
        {1000, 2.0, 1.5, 2.0}, {1200, 2.2, 2.0, 2.5}, {2500, 6, 6, 6}, {500, 1.75, 1.5, 2.0}, {1800, 4.6, 2.5, 6}};
    for (const Case& c : cases) {
        CutterRun run;
        std::string err;
        ASSERT_TRUE(CutterGenerate(Plain(2, c.bigL), run, err)) << c.bigL << err;
        EXPECT_NEAR(run.k.k, c.k, 1e-12) << c.bigL;
        EXPECT_DOUBLE_EQ(run.k.kMin, c.kMin);
        EXPECT_DOUBLE_EQ(run.k.kMax, c.kMax);
    }
}

TEST_F(Cutter, CuttingRowIsPointSymmetricAboutHalfThePitch) {
    CutterRun run;
    std::string err;
    ASSERT_TRUE(CutterGenerate(Plain(2, 1200), run, err)) << err;
    const double K = 2.2, pa = (62500 - 16666 * 1.2) / (K * 1.5 - 0.25), pb = pa * K;
    const std::vector<std::string> want = {
        "0",     std::to_string(static_cast<int>(pa)),          std::to_string(static_cast<int>(pb)),
        "50000", std::to_string(static_cast<int>(100000 - pb)), std::to_string(static_cast<int>(100000 - pa)),
        "100000"};
    EXPECT_EQ(run.row, want);
    EXPECT_EQ(run.p584, std::to_string(static_cast<long>(10000 * 1200 / 500.0)));
    EXPECT_EQ(run.pulseS, "100.000");
    EXPECT_EQ(run.pulseM, "20.000");
    // Three knives: the last cell is the unrounded pitch.
    CutterIn three = Plain(2, 300);
    three.knifeNo = 3;
    ASSERT_TRUE(CutterGenerate(three, run, err)) << err;
    EXPECT_EQ(run.row.back(), "33333.3333333333");
    for (std::size_t i = 0; i + 1 < run.row.size(); ++i) EXPECT_EQ(run.row[i].find('.'), std::string::npos);
    // The slider: K as given, the same inputs.
    ASSERT_TRUE(CutterGenerate(Plain(2, 1200), run, err));
    ASSERT_TRUE(CutterFill(Plain(2, 1200), 2.4, run, err));
    EXPECT_EQ(run.row[2], std::to_string(static_cast<int>((62500 - 16666 * 1.2) / (2.4 * 1.5 - 0.25) * 2.4)));
}

TEST_F(Cutter, CuttingTwoClosedFormAndItsLimit) {
    CutterIn in = Plain(3, 2000);
    in.vcp = 20;
    CutterRun run;
    std::string err;
    ASSERT_TRUE(CutterGenerate(in, run, err)) << err;  // Vr * R = 2.4
    const double v = 2.4, pc0 = 50000 - 7142.857 * v;
    const double pb0 = (40000 - 14285.714 * v + (100000 - 6 * pc0) / 45) * 9 / 7;
    const double pa0 = (10 * pb0 + 100000 - 6 * pc0) / 9;
    const double K = pa0 / (50000 - 17857.125 * v);
    EXPECT_NEAR(run.k.k, std::max(K, 0.0), 1e-9);
    ASSERT_EQ(run.row.size(), 8u);
    EXPECT_EQ(run.row[3], std::to_string(static_cast<int>(pc0)));
    EXPECT_EQ(run.row[4], std::to_string(static_cast<int>(100000 - pc0)));
    EXPECT_EQ(run.row.back(), "100000");
    in.bigL = 2400;
    EXPECT_FALSE(CutterGenerate(in, run, err));
    EXPECT_EQ(err, "Vm * R must <= 2.8!");
    in.bigL = 2333.33;  // Vr * R just under 2.8: passes, its K is negative and becomes 0
    ASSERT_TRUE(CutterGenerate(in, run, err)) << err;
    EXPECT_EQ(run.k.k, 0);
}

TEST_F(Cutter, RangeChecksAndRefusedInputs) {
    struct Case {
        const char* what;
        void (*change)(CutterIn&);
        const char* text;  // empty: passes
    } cases[] = {
        {"L at Lmin", [](CutterIn& in) { in.bigL = 300; }, ""},
        {"L below Lmin", [](CutterIn& in) { in.bigL = 299.9999; }, "L is out of range!300~3000"},
        {"L above Lmax", [](CutterIn& in) { in.bigL = 3000.001; }, "L is out of range!"},
        {"Vcp 20", [](CutterIn& in) { in.vcp = 20; }, ""},
        {"Vcp -20", [](CutterIn& in) { in.vcp = -20; }, ""},
        {"Vcp 20.001", [](CutterIn& in) { in.vcp = 20.001; }, "V is out of range! (-20%~20%)"},
        {"GearA 0", [](CutterIn& in) { in.gearA = 0; }, "Cutter Input Error! \n"},
        {"KnifeNo 0", [](CutterIn& in) { in.knifeNo = 0; }, "Cutter Input Error! \n"},
        {"dLd1 0", [](CutterIn& in) { in.dLd1 = 0; }, "Cutter Input Error! \n"},
        {"BigL 0", [](CutterIn& in) { in.bigL = 0; }, "Cutter Input Error! \n"},
        {"dLd2 0", [](CutterIn& in) { in.dLd2 = 0; }, "Cutter Input Error! \n"},
        {"dLd2 0 with P5-84",
         [](CutterIn& in) {
             in.dLd2 = 0;
             in.haveP584 = true;
             in.p584 = 5000;
         },
         ""},
        {"cell beyond 32 bits", [](CutterIn& in) { in.pu = 1e12; }, "CalcuateCutterTable() Failed!"},
    };
    for (const Case& c : cases) {
        CutterIn in = Plain(2, 1000);
        c.change(in);
        CutterRun run;
        run.row = {"kept"};
        std::string err;
        const bool ok = CutterGenerate(in, run, err);
        EXPECT_EQ(ok, *c.text == 0) << c.what << ": " << err;
        if (!ok) {
            EXPECT_EQ(err.rfind(c.text, 0), 0u) << c.what << ": " << err;
            EXPECT_EQ(run.row, std::vector<std::string>{"kept"}) << c.what;
        }
    }
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

CutterSyncIn SyncStart() {
    CutterSyncIn in;
    in.dLd1 = 1884.939;
    in.bigL = 2000;
    in.pu = 100000;
    in.encoderPls = 10000;
    in.dLd2 = 785.398;
    return in;
}

TEST_F(Cutter, DynamicSyncWithTheStartValues) {
    CutterSyncRun run;
    std::string err;
    ASSERT_TRUE(CutterDynamicSync(SyncStart(), run, err)) << err;
    EXPECT_EQ(run.zonesText, "nTotN=200,ns1=3, ns2=33, ns3=72, nsS=56");
    EXPECT_NEAR(run.v2, 10, 1e-9);
    EXPECT_NEAR(run.nr, 200.0 / 106, 1e-12);
    EXPECT_NEAR(run.r, 2000 / 1884.939, 1e-12);
    EXPECT_FALSE(run.warn);
    double sum = 0;
    for (int i = 0; i < 200; ++i) sum += run.h[static_cast<std::size_t>(i)];
    EXPECT_NEAR(sum, 1884.939, 1e-9);
    ASSERT_EQ(run.row.size(), 201u);
    EXPECT_EQ(run.row.front(), "0");
    EXPECT_EQ(run.row.back(), "100000");
    EXPECT_EQ(run.p584, std::to_string(static_cast<long>(10000 * 2000 / 785.398)));
    // 64 degrees of acceleration leave no wait zone.
    CutterSyncIn in = SyncStart();
    in.s2 = 64;
    EXPECT_FALSE(CutterDynamicSync(in, run, err));
    EXPECT_NE(err.find("out of range!\n"), std::string::npos) << err;
    // R above NR warns and moves the slave backwards in the wait zones.
    in = SyncStart();
    in.bigL = 3700;
    ASSERT_TRUE(CutterDynamicSync(in, run, err)) << err;
    EXPECT_TRUE(run.warn);
    EXPECT_LT(run.v1, 0);
}

TEST_F(Cutter, PrinterTablesShiftedAndPlain) {
    CutterPrinterIn in;
    CutterSyncRun run;
    std::string err;
    ASSERT_TRUE(CutterPrinter(in, run, err)) << err;
    EXPECT_EQ(run.zonesText, "nTotN=60,ns1=0, ns2=7, ns3=42, nsS=4");
    EXPECT_NEAR(run.v1, -4.18, 0.01);
    const double u = 100000 / (30 * kCutterPi);
    EXPECT_EQ(run.row.front(), "0");
    EXPECT_EQ(run.row.back(), std::to_string(static_cast<long>(std::trunc(220 * u + 0.5))));
    in.shifted = false;
    ASSERT_TRUE(CutterPrinter(in, run, err));
    EXPECT_EQ(run.row.back(), CamFloatText(100000.0 * 220 / (30 * kCutterPi)));
    in.degS = 150;  // no acceleration area is left
    EXPECT_FALSE(CutterPrinter(in, run, err));
    EXPECT_NE(err.find("out of range!\n"), std::string::npos);
}

TEST_F(Cutter, ZeroDivisorsOfTheSyncTablesAreRefused) {
    struct Case {
        const char* what;
        bool printer;
        void (*sync)(CutterSyncIn&);
        void (*print)(CutterPrinterIn&);
    } cases[] = {
        {"GearA", false, [](CutterSyncIn& in) { in.gearA = 0; }, nullptr},
        {"KnifeNo", false, [](CutterSyncIn& in) { in.knifeNo = 0; }, nullptr},
        {"dLd1", false, [](CutterSyncIn& in) { in.dLd1 = 0; }, nullptr},
        {"dLd2", false, [](CutterSyncIn& in) { in.dLd2 = 0; }, nullptr},
        {"printer GearA", true, nullptr, [](CutterPrinterIn& in) { in.gearA = 0; }},
        {"d1", true, nullptr, [](CutterPrinterIn& in) { in.d1 = 0; }},
        {"d2", true, nullptr, [](CutterPrinterIn& in) { in.d2 = 0; }},
        {"PL + BL", true, nullptr,
         [](CutterPrinterIn& in) {
             in.pl = 0;
             in.bl = 0;
         }},
    };
    for (const Case& c : cases) {
        CutterSyncRun run;
        run.row = {"kept"};
        std::string err;
        bool ok = true;
        if (c.printer) {
            CutterPrinterIn in;
            c.print(in);
            ok = CutterPrinter(in, run, err);
        } else {
            CutterSyncIn in = SyncStart();
            c.sync(in);
            ok = CutterDynamicSync(in, run, err);
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
        EXPECT_EQ(run.row, std::vector<std::string>{"kept"}) << c.what;
    }
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST_F(Cutter, PrinterDegreePreview) {
    struct Case {
        int n;
        double sysAdd, pl, ld2;
        int ps1, pss;
        int ps3, nn1, nn2, nn3, nns;
    } cases[] = {
        // PL 1 on a 785.398 circumference: no synchronous degrees of its own.
        {60, 50, 1, 785.398, 0, 20, 0, 1, 21, 12, 4},
        // PL 200 on 314.159: 229 degrees; 360 areas keep every count at its degrees.
        {360, 50, 200, 314.159, 10, 20, 229, 10, 10, 299, 21},
    };
    for (const Case& c : cases) {
        CutterPreview pv;
        std::string err;
        ASSERT_TRUE(CutterPrinterPreview(c.n, c.sysAdd, c.ps1, c.pss, c.pl, c.ld2, pv, err)) << err;
        EXPECT_EQ((std::array<int, 5>{pv.ps3, pv.nn1, pv.nn2, pv.nn3, pv.nns}),
                  (std::array<int, 5>{c.ps3, c.nn1, c.nn2, c.nn3, c.nns}))
            << c.n;
        EXPECT_EQ(2 * (pv.nn1 + pv.nn2) + pv.nn3 + pv.nns, c.n);
    }
    CutterPreview pv;
    std::string err;
    EXPECT_FALSE(CutterPrinterPreview(60, 50, 0, 20, 1, 0, pv, err));
    EXPECT_FALSE(err.empty());
}

TEST_F(Cutter, SweepJudgesTheVelocityAtTheFirstPoints) {
    // Cutting II with R = 1.5: the slave has to speed up from point 0 on.
    CutterIn in = Plain(3, 1500);
    std::string err;
    int good = 0, bad = 0;
    for (int l = 0; l <= 100; l += 10) {
        bool ok = false;
        ASSERT_TRUE(CutterSweepJudge(in, l * 0.01, 103, ok, err)) << err;
        // The judge agrees with the velocities of the row it judged.
        CutterRun run;
        ASSERT_TRUE(CutterFill(in, l * 0.01, run, err));
        CECAM_TABLE t;
        ASSERT_TRUE(t.InitTable(8));
        for (int i = 0; i < 8; ++i) t.pY[i] = static_cast<std::int32_t>(std::stod(run.row[i]));
        ASSERT_TRUE(t.CalcCurve(103));
        const double v[] = {t.cV.pData[0], t.cV.pData[103], t.cV.pData[206], t.cV.pData[309]};
        const bool rising = v[1] >= v[0] && v[2] >= std::max(v[0], v[1]) && v[3] >= std::max({v[0], v[1], v[2]});
        EXPECT_EQ(ok, rising) << l;
        (ok ? good : bad)++;
    }
    EXPECT_GT(good, 0);
    EXPECT_GT(bad, 0);
    // An L outside the range is the fill's own refusal.
    bool ok = false;
    EXPECT_FALSE(CutterSweepJudge(Plain(3, 2600), 0.5, 103, ok, err));
}

TEST_F(Cutter, SketchExampleIsTheFixedProfile) {
    CutterSyncRun run;
    std::string err;
    ASSERT_TRUE(CutterSketchExample(run, err)) << err;
    EXPECT_EQ((std::array<int, 5>{run.z.ns0, run.z.ns1, run.z.ns2, run.z.ns3, run.z.nsS}),
              (std::array<int, 5>{17, 34, 33, 50, 16}));
    EXPECT_DOUBLE_EQ(run.r, 2000.0 / 1884);
    ASSERT_EQ(run.h.size(), 201u);
    EXPECT_DOUBLE_EQ(run.h[80], run.v2);
}

}  // namespace
}  // namespace kivo
