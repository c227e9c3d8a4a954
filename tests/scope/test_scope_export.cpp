// The scope recording's other forms: the column text of the shown view, the
// workbook read back by an independent reader (openpyxl), the INI-text form
// and the value grid's cells.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "PyCheck.h"
#include "TempDir.h"
#include "link/Scope_ds.h"
#include "platform/ini/MemIniFile.h"
#include "scope/ScopeExport.h"
#include "scope/ScopeTypes.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

// Channels whose sample k is base + k (capacity `cap`, `n` written, so the
// ring wraps when n > cap).
struct Rec {
    // Each used ch[i].queue points into q of the same object, so a Rec has to stay where it was
    // built: a copy would still point at the queues of the first one.
    std::array<CSCP_CHITEM_II, 4> ch;
    std::array<CQueue_Short, 4> q;
    Rec(std::vector<int> used, int cap, int n, bool steps = false) {
        for (int c : used) {
            auto i = static_cast<std::size_t>(c);
            EXPECT_TRUE(q[i].SetSize(cap));
            std::vector<std::int32_t> v;
            std::vector<float> t;
            for (int k = 0; k < n; ++k) {
                // The base is 1000 * (c + 1), so CH1 counts from 1000 and CH3 from 3000, which
                // lets a check tell the channels apart.
                v.push_back(1000 * (c + 1) + k);
                // The steps cycle through 0.5, 1.5 and 2.5, which a float holds exactly, so their
                // text form can be compared character by character.
                t.push_back(0.5f + static_cast<float>(k % 3));
            }
            if (steps)
                q[i].IN_N_Time(v.data(), t.data(), n);
            else
                q[i].IN_N(v.data(), n, 1);
            ch[i].bUsed = 1;
            ch[i].queue = &q[i];
            ch[i].asChName = "Item" + std::to_string(c + 1);
            ch[i].asFormat = "%6.2f";
            ch[i].dCH_Scaler = 0.5;
        }
    }
    // Hands out all four channels, used or not, so an exporter gets no null entry and has to go by
    // bUsed. The pointers hold as long as the Rec lives.
    std::array<const CSCP_CHITEM_II*, 4> items() const { return {&ch[0], &ch[1], &ch[2], &ch[3]}; }
    std::array<std::string, 4> names() const {
        return {ch[0].asChName, ch[1].asChName, ch[2].asChName, ch[3].asChName};
    }
};

// Only text closed by CR LF becomes a line; an open tail is dropped. Empty lines are kept, because
// the tests address lines by index.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t b = 0;
    for (std::size_t e; (e = text.find("\r\n", b)) != std::string::npos; b = e + 2)
        out.push_back(text.substr(b, e - b));
    return out;
}

TEST(ScopeDisplayText, TakesTheViewFromItsStartAsTheTypeCountsIt) {
    struct CASE {
        const char* what;
        int type, cap, n, start, end;
        // Both ends of the view count, so 100 to 199 is 100 lines; with 150 samples just 100 to
        // 149 remain, which is 50. Across the ring end, slots 990 to 999 and 0 to 9 give 20.
        std::size_t lines;
        int first;  // sample number of the first data line
    };
    const CASE cases[] = {
        {"offset 100 to 199", SCOPE_R7_8K, 1000, 300, 100, 199, 100, 100},
        {"end past the samples", SCOPE_R7_8K, 1000, 150, 100, 199, 50, 100},
        // Type 1 counts ring positions: 1500 written into 1000 slots puts
        // the oldest (sample 500) at slot 500, so slot 700 is sample 700
        // and slot 100 is sample 1100.
        {"ring position", SCOPE_R_CONTI, 1000, 1500, 700, 799, 100, 700},
        {"view across the ring end", SCOPE_R_CONTI, 1000, 1500, 990, 9, 20, 990},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        Rec r({0, 1}, c.cap, c.n, c.type == SCOPE_R_CONTI);
        for (auto& ch : r.ch) {
            ch.start = c.start;
            ch.end = c.end;
        }
        const std::vector<std::string> l = Lines(ScopeDisplayText(r.items(), r.names(), c.type, 0));
        // Stops the test on a wrong count, since l[5], the first data line, is read below.
        ASSERT_EQ(l.size(), 5 + c.lines);  // two headings, two empty lines, the title
        EXPECT_EQ(l[0], "CH1:Item1");
        std::istringstream first(l[5]);
        int a = 0, b = 0;
        first >> a >> b;
        EXPECT_EQ(a, 1000 + c.first);
        EXPECT_EQ(b, 2000 + c.first);
        EXPECT_EQ(l[5].size(), 70u);
    }
}

TEST(ScopePrintTrace, PointsBySampleAndNoDivisionByAnEmptyView) {
    Rec r({0}, 1000, 300);
    CSCP_CHITEM_II& c = r.ch[0];
    // Sample 100 has the value 1100. In the first case it lies 100 below the maximum in a range of
    // 200, so its y is 200 + 100 * 2340 / 200 = 1370; the x step for the span of 5 is 924.
    struct CASE {
        int start, end;
        std::int64_t max, min;
        std::size_t points;
        int x1, y0;  // x of the second point, y of the first
    };
    const CASE cases[] = {
        {100, 105, 1200, 1000, 6, 1796 + 924, 200 + (1200 - 1100) * 2340 / 200},
        // A span and a range of 0: one point, its y as for a range of 1.
        {100, 100, 1100, 1100, 1, 0, 200},
        {100, 100, 1000, 1000, 1, 0, 200 - 100 * 2340},
    };
    for (const CASE& k : cases) {
        c.start = k.start;
        c.end = k.end;
        c.MaxV = k.max;
        c.MinV = k.min;
        const auto pts = PrintTracePoints(c, SCOPE_R7_8K, 1796, 200);
        ASSERT_EQ(pts.size(), k.points);
        EXPECT_EQ(pts[0][0], 1796);
        EXPECT_EQ(pts[0][1], k.y0);
        if (k.points > 1) {
            EXPECT_EQ(pts[1][0], k.x1);
        }
    }
}

TEST(ScopeWorkbook, SheetsAndCellsAsAnIndependentReaderSeesThem) {
    test::TempDir dir;
    Rec r({0, 2}, 4000, 100, true);
    // Sample 0 of CH1 is -1; a negative sample shows eight hex digits.
    CQueue_Short& q = r.q[0];
    // The refill has to start from an emptied queue, or the -1 would land behind the 100 samples
    // the constructor wrote.
    q.Clear();
    std::vector<std::int32_t> v(100);
    std::vector<float> t(100, 0.25f);
    for (int k = 0; k < 100; ++k) v[static_cast<std::size_t>(k)] = k == 0 ? -1 : k;
    q.IN_N_Time(v.data(), t.data(), 100);
    SCOPE_FILE_IN in;
    in.dev.family = 3;
    in.dev.series = 1;
    in.dev.subtype = 2;
    in.inf.nScopeType = SCOPE_R_CONTI;
    in.inf.nScopeSec = 20;
    in.note = "bench run";
    in.ch = r.items();
    in.baseCh = 0;
    // The name asks for .xls, but the file is written as .xlsx, and nothing may be left under the
    // name given.
    const std::string name = dir.file("rec.xls");
    ASSERT_TRUE(SaveScopeExcel(name, in, r.names(), 2)) << gLastError.get();
    EXPECT_FALSE(dir.exists("rec.xls"));
    ASSERT_TRUE(dir.exists("rec.xlsx"));
    const std::string out = test::RunPython(dir.file("check.py"), R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(",".join(wb.sheetnames))
h = wb["Scp Header Information"]
print(h.cell(1, 1).value, h.cell(1, 3).value, h.cell(1, 4).value, h.cell(9, 3).value, h.cell(9, 6).value)
print(h.cell(10, 4).value, h.cell(17, 1).value, h.cell(17, 2).value)
print(h.cell(19, 1).value, h.cell(19, 4).value, h.cell(20, 2).value, h.cell(21, 2).value, h.cell(27, 1).value, h.cell(29, 2).value)
c = wb["Channel1"]
print(c.cell(1, 1).value, c.cell(1, 2).value, c.cell(2, 1).value, c.cell(7, 4).value, type(c.cell(2, 1).value).__name__)
print(c.cell(16, 1).value, c.cell(17, 1).value, c.cell(23, 4).value, c.cell(23, 5).value)
)",
                                            {dir.file("rec.xlsx")});
    // Rows hold 16 samples, so row 7, column 4 is sample 6 * 16 + 3 = 99, or 0x0063. Step cells
    // show the bit pattern of the float: 0x3E800000 is 0.25f. An empty cell prints as None.
    EXPECT_EQ(out,
              "Scp Header Information,Channel1,Channel3\n"
              "0x6660 0x00030001 0x00000002 0x0002 0x00000064\n"
              "0x0001 0x0009 bench run\n"
              "0x0001 0.5 %6.2f Item1 0x0003 Item3\n"
              // Sample 16 at row 2, column 1; 100 samples: steps from row 100 / 16 + 11 = 17.
              "0xFFFFFFFF 0x0001 0x0010 0x0063 str\n"
              "None 0x3E800000 0x3E800000 None\n");
}

TEST(ScopeIniText, LinesOfAHundredSamples) {
    struct CASE {
        int n;
        // 250 samples make lines of 100, 100 and 50; 200 make two full lines and no empty third.
        std::vector<std::string> keys;
    };
    for (const CASE& c : {CASE{250, {"1", "2", "3"}}, CASE{200, {"1", "2"}}}) {
        SCOPED_TRACE(c.n);
        Rec r({1}, 4000, c.n, true);
        SCOPE_FILE_IN in;
        in.inf.nScopeType = SCOPE_R_CONTI;
        in.inf.nL_T_Unit = 3;
        in.note = "note text";
        in.ch = r.items();
        in.baseCh = 1;
        CMemIniFile ini;
        ini.SetText(ScopeIniText(in));
        EXPECT_EQ(ini.ReadSection("CH2Val"), c.keys);
        EXPECT_EQ(ini.ReadSection("CH2Tme"), c.keys);
        EXPECT_EQ(ini.ReadSection("CH1Val"), std::vector<std::string>{});
        EXPECT_EQ(ini.ReadInteger("SubHeader", "LTUnit", -1), 3);
        EXPECT_EQ(ini.ReadString("SubHeader", "Note", ""), "note text");
        EXPECT_EQ(ini.ReadInteger("SubHeader", "DataSize", -1), c.n);
        // An unused channel still gets its header section, though no value section. The default of
        // -1 tells a missing key from a written 0.
        EXPECT_EQ(ini.ReadInteger("CH1", "ChUsed", -1), 0);
        EXPECT_EQ(ini.ReadString("CH2", "ChScaler", ""), "0.5");
        const std::string first = ini.ReadString("CH2Val", "1", "");
        EXPECT_EQ(first.substr(0, 10), "2000,2001,");
        // Each value is followed by a comma, the last of a line included, so the commas count the
        // samples.
        EXPECT_EQ(std::count(first.begin(), first.end(), ','), 100);
        EXPECT_EQ(ini.ReadString("CH2Tme", "1", "").substr(0, 8), "0.5,1.5,");
        const std::string last = ini.ReadString("CH2Val", c.keys.back(), "");
        EXPECT_EQ(std::count(last.begin(), last.end(), ','), c.n - 100 * (static_cast<int>(c.keys.size()) - 1));
    }
}

TEST(ScopeGridCell, LowHalfOfCh1ToCh3WithTheScaledValue) {
    Rec r({0, 1, 3}, 100, 20);
    r.q[0].Clear();
    // The low 16 bits of 0x12345 are 0x2345, or 9029, and half of that is 4514.5. -3 stays -3, so
    // the low half is read as signed. CH4 is in use too but must not appear in the text.
    const std::int32_t wide[] = {0x12345, -3};
    r.q[0].IN_N(wide, 2, 1);
    EXPECT_EQ(ScopeGridCell(r.items(), 0), "[1]9029(4514.5),[2]2000(1000),");
    EXPECT_EQ(ScopeGridCell(r.items(), 1), "[1]-3(-1.5),[2]2001(1000.5),");
}

}  // namespace
}  // namespace kivo
