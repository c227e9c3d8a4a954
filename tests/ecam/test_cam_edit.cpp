// The cam editor's rules: new table, grid texts, step checks, disengage
// boxes, information panel, chart scales and diagnostics.
#include <gtest/gtest.h>

#include "ecam/CamEdit.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

// The tests feed the cam editor's functions with the texts a user would type and check the
// numbers, messages and table that come out. Editor builds a valid starting state, and a test then
// spoils or changes single texts before it runs a step check. A check that passes fills the table
// and the parameter array; one that fails returns false and leaves its message in gLastError. That
// message is global, so it has to be read before another call can replace it.
const std::string kMsg11 = "Input error, check again please! \n";

struct Editor {
    CamStepTexts t;
    CamStep3 s3;
    CamParaArray para{};
    CECAM_TABLE tbl;
    CamGridTexts grid;
    Editor() {
        // The 7 marks untouched slots: after CamNewTable, entries 0 to 10 must be 0 while entry 16
        // still holds 7.
        para.fill(7);
        CamNewTable(t, s3, para);
        // The area number comes from the texts CamNewTable has just filled in, so the order is
        // fixed. EXPECT is used because a fatal ASSERT cannot stand in a constructor.
        EXPECT_TRUE(CamInitTable(t.areaNo, tbl, grid)) << gLastError.get();
    }
};

TEST(CamEdit, NewTableValuesAndGrid) {
    Editor e;
    EXPECT_EQ(e.t.areaNo, "5");
    EXPECT_EQ(e.t.p583, "1");
    EXPECT_EQ(e.t.p584, "3600");
    EXPECT_EQ(e.t.p581, "100");
    EXPECT_EQ(e.t.p591, "1");
    EXPECT_TRUE(e.s3.u.never);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(e.para[i], 0);
    EXPECT_EQ(e.para[16], 7);
    EXPECT_EQ(CamWorkVersionText(kCamNewWorkVersion), "Work Version:1006");
    // Five areas have six boundary points, 360 / 5 = 72 degrees apart.
    ASSERT_EQ(e.grid.Columns(), 6);
    const char* master[] = {"0", "72", "144", "216", "288", "360"};
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(e.grid.master[i], master[i]);
        EXPECT_EQ(e.grid.y[i], std::to_string(i + 1));
    }
}

TEST(CamEdit, AreaNumberBoundsKeepGridAndTable) {
    Editor e;
    e.grid.y[2] = "42";
    struct Case {
        const char* text;
        bool ok;
        const char* reason;
    } cases[] = {
        {"720", true, ""},
        {"5", true, ""},
        {"4", false, "Area size out of range! Must in 5~720."},
        {"721", false, "Area size out of range! Must in 5~720."},
        {"abc", false, "'abc' is not a valid integer value"},
        {"", false, "'' is not a valid integer value"},
    };
    // The cases share one editor: 720 grows the table to 721 points, 5 brings it back to 6, and
    // the refused texts after that must leave those 6 alone.
    for (const auto& c : cases) {
        CamGridTexts before = e.grid;
        std::int32_t points = e.tbl.nTotP;
        bool ok = CamInitTable(c.text, e.tbl, e.grid);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(e.tbl.nTotP, std::stoi(c.text) + 1);
            EXPECT_EQ(e.grid.y[2], "42") << "existing Y texts survive";
        } else {
            EXPECT_EQ(gLastError.get(), kMsg11 + c.reason);
            EXPECT_EQ(e.grid.y, before.y);
            EXPECT_EQ(e.grid.master, before.master);
            EXPECT_EQ(e.tbl.nTotP, points);
        }
    }
}

TEST(CamEdit, Step1ReadsGrid) {
    Editor e;
    e.grid.y[1] = "12.9";
    e.grid.y[2] = "-12.9";
    // The suffix is the degree sign in UTF-8, which the check has to accept after the number.
    // 216.5 still lies between its neighbours 144 and 288.
    e.grid.master[3] = "216.5\xC2\xB0";
    ASSERT_TRUE(CamCheckStep1(e.grid, e.t, e.tbl, e.para)) << gLastError.get();
    EXPECT_EQ(e.tbl.pY[1], 12);
    // Fractions are cut toward zero: rounding down would give -13 here.
    EXPECT_EQ(e.tbl.pY[2], -12);
    EXPECT_DOUBLE_EQ(e.tbl.pDeg[3], 216.5);
    // Entry i holds parameter P5-(81 + i), so entry 1 is the area number and entry 3 is P5-84.
    EXPECT_EQ(e.para[1], 5);
    EXPECT_EQ(e.para[3], 3600);
}

TEST(CamEdit, Step1Refusals) {
    struct Case {
        const char* what;
        void (*edit)(Editor&);
        std::string error;  // empty: passes
    } cases[] = {
        {"falling master", [](Editor& e) { e.grid.master[3] = "100"; }, "Point 3can't large thna previous points!"},
        {"equal master", [](Editor& e) { e.grid.master[2] = "72"; }, "Point 2can't large thna previous points!"},
        {"P5-83 max", [](Editor& e) { e.t.p583 = "32767"; }, ""},
        {"P5-83 over", [](Editor& e) { e.t.p583 = "32768"; }, "Area size out of range! Must in 1~32767."},
        {"P5-83 zero", [](Editor& e) { e.t.p583 = "0"; }, "Area size out of range! Must in 1~32767."},
        {"P5-84 max", [](Editor& e) { e.t.p584 = "1073741824"; }, ""},
        {"P5-84 over", [](Editor& e) { e.t.p584 = "1073741825"; }, "Area size out of range! Must in 10~1073741824."},
        {"P5-84 under", [](Editor& e) { e.t.p584 = "9"; }, "Area size out of range! Must in 10~1073741824."},
        {"Y beyond 32 bits", [](Editor& e) { e.grid.y[4] = "2147483648"; },
         "Point 4: '2147483648' is not a valid integer value"},
        {"Y letters", [](Editor& e) { e.grid.y[0] = "x"; }, "'x' is not a valid floating point value"},
        {"grid of another size",
         [](Editor& e) {
             // Both rows grow to seven columns while the area number text stays 5, so grid and
             // text disagree.
             e.grid.y.push_back("9");
             e.grid.master.push_back("400");
         },
         kMsg11 + "Area size out of range! Must in 5~720."},
    };
    for (const auto& c : cases) {
        // A new editor for each case keeps one bad text from causing the next case's error.
        Editor e;
        c.edit(e);
        bool ok = CamCheckStep1(e.grid, e.t, e.tbl, e.para);
        EXPECT_EQ(ok, c.error.empty()) << c.what;
        if (!ok) {
            EXPECT_EQ(gLastError.get(), c.error) << c.what;
        }
    }
}

TEST(CamEdit, Step2Bounds) {
    const std::string prefix = "Please cheack step 2 input value again! \n";
    struct Case {
        const char* p590;
        const char* p591;
        std::string error;
    } cases[] = {
        {"19", "0", ""},
        {"20", "0", prefix + "P5-90 must be 0~19"},
        {"0", "20", prefix + "P5-91 must be 0~19"},
        {"-1", "0", prefix + "P5-90 must be 0~19"},
        {"q", "0", prefix + "'q' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        Editor e;
        // The upper limit is one less than the number of areas, 19 for 20. Only the table is
        // resized here and the area text still says 5, so the limit has to come from the table.
        ASSERT_TRUE(CamInitTable("20", e.tbl, e.grid));
        e.t.p590 = c.p590;
        e.t.p591 = c.p591;
        bool ok = CamCheckStep2(e.t, e.tbl, e.para);
        EXPECT_EQ(ok, c.error.empty()) << c.p590 << " " << c.p591;
        if (!ok) {
            EXPECT_EQ(gLastError.get(), c.error);
        }
    }
}

TEST(CamEdit, P588Composition) {
    CamStep3 s3;
    s3.u.never = false;
    s3.u.diCamOff = true;
    s3.u.offAfter = true;
    s3.y = 2;
    s3.z = 1;
    s3.ba = 5;
    // Read from the right, the hex digits are 0, then y = 2, z = 1, a 9 for the two set boxes
    // together, and ba = 5.
    EXPECT_EQ(CamComposeP588(s3), 0x59120);
    CamStep3 d;
    d.u.never = false;
    d.u.distance = true;
    d.u.distanceOption = 1;
    EXPECT_EQ(CamDisengageKind(d.u), 4);
    EXPECT_EQ(CamDisengageKind(CamStep3().u), 0);
}

TEST(CamEdit, FailingStepsReportedInOrder) {
    Editor e;
    e.grid.master[2] = "10";
    e.t.p590 = "9";
    e.t.p581 = "x";
    // An early failure does not stop the later steps. Steps 1, 2 and 4 each add their message,
    // closed by a space and a line break.
    EXPECT_FALSE(CamCheckStepInputs(e.grid, e.t, e.s3, e.tbl, e.para));
    EXPECT_EQ(gLastError.get(),
              "Point 2can't large thna previous points! \n"
              "Please cheack step 2 input value again! \nP5-90 must be 0~4 \n"
              "Please cheack step 4 input value again! \n'x' is not a valid integer value \n");
    Editor ok;
    EXPECT_TRUE(CamCheckStepInputs(ok.grid, ok.t, ok.s3, ok.tbl, ok.para)) << gLastError.get();
    EXPECT_EQ(ok.para[0], 100);
}

TEST(CamEdit, DisengageBoxes) {
    CamDisengage u;
    u.never = false;  // cleared alone
    CamNeverClicked(u);
    // With no other box set, never comes back on, so the boxes are not left without a choice.
    EXPECT_TRUE(u.never);
    u.diCamOff = true;
    CamOtherDisengageClicked(u, true);
    EXPECT_FALSE(u.never);
    u.distance = true;
    CamOtherDisengageClicked(u, true);
    EXPECT_EQ(u.distanceOption, 0);
    u.never = true;
    CamNeverClicked(u);
    // Choosing never clears the other boxes.
    EXPECT_FALSE(u.diCamOff || u.distance || u.offAfter);
}

TEST(CamEdit, InformationPanel) {
    struct Case {
        const char* v;
        const char* p;
        bool ok;
        const char* shown;
    } cases[] = {
        {"100", "100000", true, "0.001"},
        {"", "100", false, "Input Error!"},
        {"100", " ", false, "Input Error!"},
        {"100", "0", false, "Input Error!"},
    };
    for (const auto& c : cases) {
        double m = -1;
        // The value -1 and the text old are markers that show which outputs a call wrote.
        std::string shown = "old", err;
        EXPECT_EQ(CamMasterSpeed(c.v, c.p, m, shown, err), c.ok);
        EXPECT_EQ(shown, c.shown);
    }
    double m = -1;
    std::string shown = "old", err;
    EXPECT_FALSE(CamMasterSpeed("50", "z", m, shown, err));
    // The speed is stored before the second text is parsed, so it is kept although the call fails;
    // the shown text is not touched.
    EXPECT_EQ(m, 50);
    EXPECT_EQ(shown, "old");
    EXPECT_EQ(err, "'z' is not a valid floating point value");

    struct Density {
        const char* text;
        int expect;
    } dens[] = {{"5", 145}, {"200", 4}, {"720", 2}, {"", 33}, {"0", 33}, {"ab", 33}, {"-3", 33}};
    for (const auto& d : dens) {
        // 33 is a marker: an empty, zero, negative or non-numeric text must leave the detail as it
        // was.
        std::int32_t detail = 33;
        CamDetailForAreas(d.text, detail);
        EXPECT_EQ(detail, d.expect) << d.text;
    }
}

TEST(CamEdit, ChartScales) {
    // The division count stays within 4 to 10: a maximum of 2 gives 4, 7 gives 7 and 1000 gives
    // 10.
    EXPECT_EQ(CamYDivisions(2, 0), 4);
    EXPECT_EQ(CamYDivisions(7, 0), 7);
    EXPECT_EQ(CamYDivisions(1000, 0), 10);
    EXPECT_EQ(CamPickPoint(1450, 145), 10);
    // Points count from 1 here, so sample 0 picks point 1.
    EXPECT_EQ(CamPickPoint(0, 145), 1);
    // 100 pulses/s x 720 areas x 32767 cycles passes 32 bits.
    EXPECT_DOUBLE_EQ(CamDCK(100, 720, 32767, 2, 3600), 100.0 * 720 * 32767 * 2 / 3600);
    // A zero last argument gives 0 instead of a division by zero.
    EXPECT_EQ(CamDCK(100, 5, 1, 145, 0), 0);
    CURVEINF c;
    c.d_X2 = 0.5;
    EXPECT_EQ(CamSampleAt(kCamChartRight, c, 726), 725);
    EXPECT_EQ(CamSampleAt(kCamChartLeft, c, 726), 0);
    // At 0.5 pixels a sample, 10 pixels from the left edge is sample 10 / 0.5 = 20. The edges give
    // the first and last of the 726 samples, 0 and 725.
    EXPECT_EQ(CamSampleAt(kCamChartLeft + 10, c, 726), 20);
}

TEST(CamEdit, SwitchWords) {
    std::uint16_t lo = 0x1234, hi = 0xF001;
    CamSwitchWords(lo, hi, true);
    // Only the lowest digit of the low word changes, to 1 for on and 0 for off; the high word
    // loses its top digit.
    EXPECT_EQ(lo, 0x1231);
    EXPECT_EQ(hi, 0x0001);
    lo = 0x1234;
    CamSwitchWords(lo, hi, false);
    EXPECT_EQ(lo, 0x1230);
}

TEST(CamEdit, Diagnostics) {
    Editor e;
    auto lines = CamInfoLines(e.tbl);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[9], "TblInf.nArea, nTot_Point_N=5,6");
    // Only the label is compared, so the numbers after it are left open.
    EXPECT_EQ(lines[3].rfind("TblInf.cV.d_X, d_X2=", 0), 0u);
    e.para[7] = -2;
    auto log = CamCheckLogLines(e.para, e.tbl);
    EXPECT_EQ(log[6], "P5-87=0(0x00000000)");
    // Entry 7 is P5-88, and -2 appears in hex as its 32-bit two's complement.
    EXPECT_EQ(log[7], "P5-88=-2(0xFFFFFFFE)");
    EXPECT_EQ(log.size(), 11u + 6u);
    // The last point is included: 0 to 5 makes six lines.
    EXPECT_EQ(CamPointDump(e.tbl, 5).size(), 6u);
    // N larger than the table stops at its last point.
    auto dump = CamPointDump(e.tbl, 50);
    ASSERT_EQ(dump.size(), 6u);
    EXPECT_EQ(dump.back(), "Now TblInf.pY[5]=" + std::to_string(e.tbl.pY[5]));
}

}  // namespace
}  // namespace kivo
