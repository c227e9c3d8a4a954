// The exchange files: saving (jobs 22 to 24), the header readers, the value
// imports and the open job (25) with them; the files read by independent
// readers (openpyxl, python-docx); damaged files refused with the set kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ParaJobTest.h"
#include "PyCheck.h"
#include "params/Exchange.h"
#include "platform/office/Office.h"
#include "shell/DevFlags.h"
#include "shell/MainState.h"

// glibc keeps the names of a locale loaded through LOCPATH (the decimal
// comma case) where the leak checker cannot see them.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace kivo::test {
namespace {

struct XPara {
    int index;
    std::uint16_t attr708;
    std::int64_t min, max, def, value;
};

bool Wide(int series) { return series == 4 || series == 5 || series == 6 || series == 8; }

// A set built by hand: per group the parameters; groups from `visible` on are hidden.
std::unique_ptr<PARA_CLASS> BuildSet(int series, int firmware, const std::vector<std::vector<XPara>>& groups,
                                     int visible) {
    const bool wide = Wide(series);
    auto set = std::make_unique<PARA_CLASS>();
    set->DeleteAllocation();
    set->SetDevice(DeviceID{3, static_cast<std::int16_t>(series), 0, firmware, 0, 0});
    set->nVisibleGpNo = visible;
    set->nHiddenGpNo = static_cast<int>(groups.size()) - visible;
    set->SetGroupTotal(static_cast<int>(groups.size()));
    for (std::size_t g = 0; g < groups.size(); ++g)
        set->SetGroupCount(static_cast<int>(g), static_cast<int>(groups[g].size()));
    EXPECT_TRUE(set->AllocateGroups());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t k = 0; k < groups[g].size(); ++k) {
            const XPara& x = groups[g][k];
            std::uint16_t w[16] = {};
            auto hi = [](std::int64_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16); };
            auto lo = [](std::int64_t v) { return static_cast<std::uint16_t>(v); };
            if (wide) {
                w[0] = hi(x.max), w[1] = lo(x.max), w[2] = hi(x.min), w[3] = lo(x.min), w[4] = hi(x.def),
                w[5] = lo(x.def);
                w[6] = x.attr708;
                w[14] = hi(x.value), w[15] = lo(x.value);
            } else {
                w[0] = lo(x.max), w[1] = lo(x.min), w[2] = lo(x.def), w[3] = x.attr708, w[15] = lo(x.value);
            }
            CPara_Info* p = set->GetPara(static_cast<int>(g), static_cast<int>(k));
            p->LoadDefinition(w, wide);
            p->nGroup = static_cast<int>(g);
            p->nIndex = x.index;
            p->nDispGroup = static_cast<int>(g) < visible ? static_cast<int>(g) : visible - static_cast<int>(g) - 1;
        }
    }
    return set;
}

// 31 groups of an R7: a 10-digit value, a 2-place value, a 32-bit hex value.
std::unique_ptr<PARA_CLASS> R7Set31(int groups = 31, int hidden = 0) {
    std::vector<std::vector<XPara>> g;
    for (int i = 0; i < groups + hidden; ++i) {
        const std::int64_t big = i % 2 ? -2147483647 - 1 + i : 1234567890 + i;
        const std::int64_t small = i % 3 ? 29 + i : -(29 + i);
        g.push_back({{0, 0x2000, INT32_MIN, INT32_MAX, 0, big},
                     {1, 0x0003, -32768, 32767, 100, small},
                     {2, 0xC000 | 0x2000 | 0x0080, 0, 0xFFFFFFFF, 0, 0xFFFFFFF0 + i % 16}});
    }
    return BuildSet(4, 1003, g, groups);
}

class ExchangeTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        gCfgFromDB = 0;
    }
    void TearDown() override {
        ParaJobTest::TearDown();
        unsetenv("LC_NUMERIC");
        unsetenv("LOCPATH");
    }
    // The set's definitions into the text store, as a drive read leaves them.
    void StoreDefinitions(PARA_CLASS& s) {
        WaitIdle();
        thread->PrimarySet = &s;
        ASSERT_TRUE(thread->Store_Config()) << gLastError.get();
    }
    std::vector<Ev> Run(int job, const std::string& path, PARA_CLASS* target) {
        thread->SetFileName(path);
        thread->SilentFlag = 0;
        const auto waits = [](std::intptr_t w) {
            return w == PEV_GROUP_START || w == PEV_DEF_STORED || w == PEV_VALUE_READ || w == 18 ||
                   w == PEV_GROUP_STRUCTURE;
        };
        return RunJob(job, target, waits, {}, 60);
    }
    static int Count(const std::vector<Ev>& ev, std::intptr_t w) {
        int n = 0;
        for (const Ev& e : ev) n += e.w == w;
        return n;
    }
    // A locale that writes a decimal comma, made for the test.
    bool UseDecimalComma() {
        const std::string loc = dir.file("loc");
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + loc + "/de_DE.UTF-8' >/dev/null 2>&1";
        std::filesystem::create_directories(loc);
        if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(loc + "/de_DE.UTF-8")) return false;
        setenv("LOCPATH", loc.c_str(), 1);
        setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
        return LocaleDecimalSep() == ',';
    }
};

void ExpectSameValues(const PARA_CLASS& a, const PARA_CLASS& b) {
    ASSERT_EQ(a.nTotGpNo, b.nTotGpNo);
    for (int g = 0; g < a.nTotGpNo; ++g) {
        ASSERT_EQ(a.GetGroupCount(g), b.GetGroupCount(g)) << "group " << g;
        for (int k = 0; k < a.GetGroupCount(g); ++k)
            EXPECT_EQ(a.GetPara(g, k)->GetValue(), b.GetPara(g, k)->GetValue()) << a.GetPara(g, k)->GetName();
    }
}

// ---------------------------------------------------------------- round trips

TEST_F(ExchangeTest, SavedFilesOpenAgainWithTheSameValues) {
    struct Case {
        const char* name;
        int saveJob;
        const char* file;
        bool comma;
    } const kCases[] = {
        {"text", PJOB_SAVE_TEXT, "set.txt", false},
        {"workbook", PJOB_SAVE_EXCEL, "set.xlsx", false},
        {"document", PJOB_SAVE_WORD, "set.docx", false},
        {"text, decimal comma", PJOB_SAVE_TEXT, "comma.txt", true},
        {"workbook, decimal comma", PJOB_SAVE_EXCEL, "comma.xlsx", true},
        {"document, decimal comma", PJOB_SAVE_WORD, "comma.docx", true},
    };
    // The table store (the text store keeps 20 groups at most).
    gCfgFromDB = 1;
    auto original = R7Set31();
    StoreDefinitions(*original);
    gBuildText = "build 1000 (2024-05-17)";  // a dash in the header's text rows names no parameter
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.comma && !UseDecimalComma()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
        const std::string path = dir.file(c.file);
        const auto saved = Run(c.saveJob, path, original.get());
        ASSERT_EQ(saved, (std::vector<Ev>{{PEV_SAVE_DONE, c.saveJob}})) << gLastError.get();
        if (c.comma) {
            EXPECT_EQ(original->GetPara(4, 1)->GetValueText(), "0,33");
        }
        PARA_CLASS back;
        const auto ev = Run(PJOB_OPEN_FILE, path, &back);
        ASSERT_FALSE(ev.empty());
        ASSERT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        EXPECT_EQ(Count(ev, PEV_CFG_LOADED), 1);
        EXPECT_EQ(Count(ev, PEV_GROUP_START), 31);
        EXPECT_EQ(Count(ev, 20), 0) << "no row failed";
        EXPECT_EQ(Count(ev, c.saveJob == PJOB_SAVE_WORD ? 18 : PEV_VALUE_READ), 93);
        EXPECT_EQ(back.Device.DeviceTypeCode(), DEV_R7);
        EXPECT_EQ(back.Device.firmware, 1003);
        ExpectSameValues(*original, back);
        EXPECT_EQ(back.GetPara(12, 0)->GetValue(), 1234567902);
        EXPECT_EQ(back.GetPara(13, 0)->GetValue(), -2147483648LL + 13);
        EXPECT_EQ(back.GetPara(13, 2)->GetValueText(), "0xFFFFFFFD");
        unsetenv("LC_NUMERIC");
    }
}

// The exchange files carry the first value of a K's parameters only. Opened
// over a K's set, the other values keep what that set held; opened over no
// K's set, they are unread (never made 0), and a value the file refuses is
// left unread too, holding no value beyond its parameter's limits.
TEST_F(ExchangeTest, AKsOtherValuesAreKeptOrUnreadOnOpen) {
    struct Case {
        const char* name;
        int saveJob;
        const char* file;
    } const kCases[] = {
        {"text", PJOB_SAVE_TEXT, "k.txt"},
        {"workbook", PJOB_SAVE_EXCEL, "k.xlsx"},
        {"document", PJOB_SAVE_WORD, "k.docx"},
    };
    gAxisCount = 3;
    // P0-00 (1..1000) holds 7 / 8 / 9, P0-01 (-500..500) -3 / 4 / -5.
    auto k = BuildSet(6, 1003, {{{0, 0x0000, 1, 1000, 10, 7}, {1, 0x0000, -500, 500, 0, -3}}}, 1);
    for (int s = 1; s < 3; ++s) {
        k->GetPara(0, 0)->SetValueAt(7 + s, s);
        k->GetPara(0, 1)->SetValueAt(s == 1 ? 4 : -5, s);
    }
    StoreDefinitions(*k);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gAxisCount = 3;
        const std::string path = dir.file(c.file);
        ASSERT_EQ(Run(c.saveJob, path, k.get()), (std::vector<Ev>{{PEV_SAVE_DONE, c.saveJob}})) << gLastError.get();
        // Over the K's own set: every value as it was.
        PARA_CLASS same;
        same.CopyClass(*k);
        ASSERT_EQ(Run(PJOB_OPEN_FILE, path, &same).back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        for (int p = 0; p < 2; ++p)
            for (int s = 0; s < 3; ++s) {
                EXPECT_EQ(same.GetPara(0, p)->GetValueAt(s), k->GetPara(0, p)->GetValueAt(s)) << p << "/" << s;
                EXPECT_FALSE(same.GetPara(0, p)->IsUnread(s)) << p << "/" << s;
            }
        // Over an empty set: the first values only; the others unread.
        PARA_CLASS fresh;
        ASSERT_EQ(Run(PJOB_OPEN_FILE, path, &fresh).back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        ASSERT_EQ(fresh.Device.DeviceTypeCode(), DEV_K);
        EXPECT_EQ(fresh.GetPara(0, 0)->GetValueAt(0), 7);
        EXPECT_EQ(fresh.GetPara(0, 1)->GetValueAt(0), -3);
        EXPECT_EQ(fresh.UnreadNames(7u),
                  (std::vector<std::string>{"P0 - 00 [2]", "P0 - 00 [3]", "P0 - 01 [2]", "P0 - 01 [3]"}));
        for (int p = 0; p < 2; ++p)
            for (int s = 1; s < 3; ++s) {
                const CPara_Info* r = fresh.GetPara(0, p);
                EXPECT_GE(r->GetValueAt(s), r->GetMin());
                EXPECT_LE(r->GetValueAt(s), r->GetMax());
            }
    }
}

TEST_F(ExchangeTest, ImportJobsChangeOnlyTheValuesTheFileHolds) {
    // Jobs 16 to 18 on a set that holds the definitions already; a value
    // that does not read gives event 20 and leaves its parameter alone.
    auto original = R7Set31(2);
    const std::string txt = dir.file("v.txt");
    ASSERT_EQ(Run(PJOB_SAVE_TEXT, txt, original.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_TEXT}));
    std::string text = dir.read("v.txt");
    const std::string good = original->GetPara(1, 1)->GetValueText();  // "0.30"
    const std::size_t at = text.find("P1 - 01");
    ASSERT_NE(at, std::string::npos);
    text.replace(text.find(good, at), good.size(), "abcd");
    dir.write("v.txt", text);
    auto target = R7Set31(2);
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 3; ++k) target->GetPara(g, k)->SetValue(7);
    thread->ExchangeFormatVersion = 0;
    const auto ev = Run(PJOB_IMPORT_TEXT, txt, target.get());
    EXPECT_EQ(Count(ev, PEV_VALUE_READ), 5);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), Ev{20, 0x10001}), 1);
    EXPECT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0}));
    EXPECT_EQ(target->GetPara(1, 1)->GetValue(), 7);
    EXPECT_EQ(target->GetPara(1, 0)->GetValue(), original->GetPara(1, 0)->GetValue());

    const std::string xlsx = dir.file("v.xlsx");
    ASSERT_EQ(Run(PJOB_SAVE_EXCEL, xlsx, original.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_EXCEL}));
    for (int k = 0; k < 3; ++k) target->GetPara(0, k)->SetValue(7);
    const auto ev2 = Run(PJOB_IMPORT_EXCEL, xlsx, target.get());
    EXPECT_EQ(ev2.back(), (Ev{PEV_VALUES_DONE, 0}));
    ExpectSameValues(*original, *target);
}

// A value of the file its parameter may not hold (beyond its limits or its
// width) refuses its row, as a value that is no number does: event 20, the
// parameter keeps its value, and the worker lists the row with the reason.
// The files are written from a set whose parameters take any 32-bit value.
TEST_F(ExchangeTest, ValuesBeyondTheirParametersAreRefusedByEveryReader) {
    struct Case {
        std::uint16_t fileAttr;  // the parameter as the file was written
        std::int64_t value;
        std::uint16_t attr;  // the parameter that reads it
        std::int64_t min, max;
        bool taken;
        const char* why;
    } const kCases[] = {
        {0x2000, 99999, 0x0000, -5000, 20000, false, "Greater than  20000"},
        {0x2000, -9999, 0x0000, -5000, 20000, false, "Less than  -5000"},
        {0x2000, 15000, 0x0000, -5000, 20000, true, ""},
        {0x2000, -5000, 0x0000, -5000, 20000, true, ""},
        {0xE080, 0xFFFF, 0xC000, 0, 0x1132, false, "Greater than  0x1132"},  // hex
        {0xE080, 0x1132, 0xC000, 0, 0x1132, true, ""},
        {0x2000, -1, 0x2080, 0, 0xFFFFFFFF, false, "Less than  0"},  // unsigned 32-bit
        {0x2080, 0xFFFFFFFF, 0x2080, 0, 0xFFFFFFFF, true, ""},
        {0x2000, 40000, 0x0000, 0, 70000, false, "does not fit a signed 16-bit value"},
        {0x2002, 125, 0x0002, -100, 100, false, "Greater than  10.0"},  // one place
        {0x2002, -100, 0x0002, -100, 100, true, ""},
    };
    std::vector<XPara> written, reading;
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        const Case& c = kCases[k];
        const bool fileUnsigned = (c.fileAttr & 0x0080) != 0;
        written.push_back({static_cast<int>(k), c.fileAttr, fileUnsigned ? 0 : INT32_MIN,
                           fileUnsigned ? 0xFFFFFFFF : INT32_MAX, 0, c.value});
        reading.push_back({static_cast<int>(k), c.attr, c.min, c.max, 0, 7});
    }
    auto source = BuildSet(4, 1003, {written}, 1);
    struct Format {
        int saveJob, importJob;
        const char* file;
    } const kFormats[] = {{PJOB_SAVE_TEXT, PJOB_IMPORT_TEXT, "v.txt"},
                          {PJOB_SAVE_EXCEL, PJOB_IMPORT_EXCEL, "v.xlsx"},
                          {PJOB_SAVE_WORD, PJOB_IMPORT_WORD, "v.docx"}};
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.file);
        const std::string path = dir.file(f.file);
        ASSERT_EQ(Run(f.saveJob, path, source.get()).back(), (Ev{PEV_SAVE_DONE, f.saveJob})) << gLastError.get();
        auto target = BuildSet(4, 1003, {reading}, 1);
        thread->ExchangeFormatVersion = 0;
        const auto ev = Run(f.importJob, path, target.get());
        ASSERT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        const std::vector<std::string> refused = thread->RefusedValues();
        std::size_t n = 0;
        for (std::size_t k = 0; k < std::size(kCases); ++k) {
            const Case& c = kCases[k];
            SCOPED_TRACE(k);
            const CPara_Info* p = target->GetPara(0, static_cast<int>(k));
            EXPECT_EQ(p->GetValue(), c.taken ? c.value : 7);
            EXPECT_EQ(std::count(ev.begin(), ev.end(), Ev{20, static_cast<std::intptr_t>(k)}), c.taken ? 0 : 1);
            if (c.taken) continue;
            ASSERT_LT(n, refused.size());
            EXPECT_EQ(refused[n].rfind(p->GetName() + ": ", 0), 0u) << refused[n];
            EXPECT_NE(refused[n].find(c.why), std::string::npos) << refused[n];
            ++n;
        }
        EXPECT_EQ(refused.size(), n);
        EXPECT_NE(thread->RefusedNote().find(std::to_string(n) + " values of the file were refused"),
                  std::string::npos)
            << thread->RefusedNote();
    }
    // A file that is fine reports nothing.
    auto fine = BuildSet(4, 1003, {reading}, 1);
    const std::string path = dir.file("fine.txt");
    ASSERT_EQ(Run(PJOB_SAVE_TEXT, path, fine.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_TEXT}));
    ASSERT_EQ(Run(PJOB_IMPORT_TEXT, path, fine.get()).back(), (Ev{PEV_VALUES_DONE, 0}));
    EXPECT_TRUE(thread->RefusedValues().empty());
    EXPECT_EQ(thread->RefusedNote(), "");
}

// The rule of one value: limits, width and the sign of a hexadecimal bit pattern.
TEST(ExchangeHeader, ValuesMeetTheirParametersLimitsAndWidth) {
    auto set = BuildSet(4, 1003,
                        {{{0, 0x0000, -5, 5, 0, 0},
                          {1, 0x2000, INT32_MIN, INT32_MAX, 0, 0},
                          {2, 0x0080, 0, 0xFFFF, 0, 0},
                          {3, 0xE080, 0, 0xFFFFFFFF, 0, 0}}},
                        1);
    struct Case {
        int k;
        const char* text;
        bool ok;
        std::int64_t value;
    } const kCases[] = {
        {0, "0xFFFB", true, -5},  // a signed 16-bit pattern
        {0, "0xFFFA", false, 0},
        {0, "-0x5", true, -5},
        {0, "0x0005", true, 5},
        {0, "0xFFFFFFFB", false, 0},  // wider than the parameter
        {1, "0xFFFFFFFF", true, -1},
        {1, "4294967295", false, 0},
        {1, "-2147483648", true, INT32_MIN},
        {2, "65535", true, 65535},
        {2, "65536", false, 0},
        {2, "-1", false, 0},
        {3, "0xFFFFFFFF", true, 0xFFFFFFFF},
        {3, "-1", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.k) + " " + c.text);
        CPara_Info* p = set->GetPara(0, c.k);
        p->SetValue(3);
        std::vector<EXCH_ITEM> items;
        char name[16];
        std::snprintf(name, sizeof name, "P0 - %02d", c.k);
        ASSERT_TRUE(ApplyExchangeRows(*set, {{name, {c.text}}}, FractionRule::Truncate, items, {}));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].ok, c.ok) << items[0].why;
        EXPECT_EQ(p->GetValue(), c.ok ? c.value : 3);
        EXPECT_EQ(items[0].param, c.ok ? "" : p->GetName());
    }
}

// ---------------------------------------------------------------- independent readers

TEST_F(ExchangeTest, WorkbookAndDocumentAsOtherReadersSeeThem) {
    std::vector<std::vector<XPara>> g;
    for (int i = 0; i < 8; ++i) {
        std::vector<XPara> ps;
        for (int k = 0; k < 25; ++k) ps.push_back({k, 0x2000, INT32_MIN, INT32_MAX, 5, 1000 * i + k});
        g.push_back(ps);
    }
    auto set = BuildSet(4, 1003, g, 8);
    gSoftwareVersionText = "Version :V1.0.0";
    gBuildText = "B1000";
    const std::string xlsx = dir.file("e.xlsx"), docx = dir.file("e.docx");
    ASSERT_EQ(Run(PJOB_SAVE_EXCEL, xlsx, set.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_EXCEL}));
    ASSERT_EQ(Run(PJOB_SAVE_WORD, docx, set.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_WORD}));
    int rc = 0;
    const std::string out = RunPython(dir.file("c.py"), R"(
import sys, openpyxl, docx
from docx.oxml.ns import qn
wb = openpyxl.load_workbook(sys.argv[1])
print('sheets', wb.sheetnames)
h = wb['Header Information']
print('row1', [h.cell(1, c).value for c in range(1, 6)])
print('row9', [h.cell(9, c).value for c in range(1, 5)])
print('row17', [h.cell(17, c).value for c in range(1, 8)])
print('row18', [h.cell(18, c).value for c in (1, 3, 5, 7)], 'row19', h.cell(19, 1).value)
print('texts', h.cell(21, 1).value, h.cell(22, 1).value, h.cell(3, 9).value)
s = wb['P3-XX']
print('p3', s.cell(1, 1).value, s.cell(1, 1).font.b, s.cell(1, 1).fill.fgColor.rgb, s.cell(2, 1).value, s.cell(2, 3).value, s.max_row)
print('widths', [s.column_dimensions[c].width for c in 'ABH'])
d = docx.Document(sys.argv[2])
t = d.tables[0]
print('tables', len(d.tables), 'rows', len(t.rows), 'cols', len(t.columns))
def shade(r, c):
    s = t.cell(r, c)._tc.tcPr.find(qn('w:shd'))
    return None if s is None else s.get(qn('w:fill'))
print('row1', repr(t.cell(0, 3).text), 'cap2', t.cell(1, 0).text, shade(1, 0), shade(1, 7), t.cell(1, 0).paragraphs[0].runs[0].bold)
print('data', t.cell(2, 0).text, t.cell(2, 2).text, shade(2, 0))
print('hdr', t.cell(211, 0).text, shade(211, 3), t.cell(212, 0).text, t.cell(212, 1).text, t.cell(220, 1).text)
print('counts', t.cell(228, 0).text, t.cell(228, 2).text, t.cell(229, 0).text, t.cell(230, 0).text, t.cell(231, 0).text, t.cell(232, 0).text)
)",
                                      {xlsx, docx}, &rc);
    ASSERT_EQ(rc, 0) << out;
    for (const char* want : {
             "sheets ['P0-XX', 'P1-XX', 'P2-XX', 'P3-XX', 'P4-XX', 'P5-XX', 'P6-XX', 'P7-XX', 'Header Information']",
             "row1 ['26464', '4098', '0', '196612', '0']",
             "row9 ['0', '176', '1003', '1003']",
             "row17 ['8', '0', '25', None, '25', None, '25']",
             "row18 ['25', '25', '25', '25'] row19 25",
             "texts Version :V1.0.0 B1000 KIVO-R7 Servo",
             "p3 Paramter True FFFFFF99 P3 - 00 3000 26",
             "widths [10.",
             "tables 1 rows 233 cols 8",
             "row1 'KIVO-R7 Servo' cap2 Paramter E0E0E0 E0E0E0 True",
             "data P0 - 00 0 None",
             "hdr Header Information E0E0E0 26448 4098 176",
             "counts 8 25 25 25 Version :V1.0.0 B1000",
         })
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

// ---------------------------------------------------------------- header readers

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t e = text.find("\r\n", from);
        out.push_back(text.substr(from, e - from));
        from = e + 2;
    }
    return out;
}

std::size_t DashedLine(const std::vector<std::string>& l) {
    for (std::size_t i = l.size(); i-- > 0;)
        if (l[i].find("------") != std::string::npos) return i;
    return 0;
}

TEST(ExchangeHeader, TextHeaderBlockByGroupCount) {
    struct Case {
        const char* name;
        int groups;
        int address;
        std::vector<int> countLineNumbers;  // numbers on each count line, then -1 for an empty line
    } const kCases[] = {
        {"8 groups", 8, 176, {5, 4, 1}},
        {"3 groups", 3, 160, {5, 0}},
        {"no groups", 0, 144, {2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto set = R7Set31(c.groups);
        const std::string text = BuildExchangeText(*set);
        ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
        const std::vector<std::string> l = Lines(text);
        const std::size_t k = DashedLine(l);
        ASSERT_GT(k, 0u);
        EXPECT_NE(l[k + 9].find(std::string(9, ' ') + std::to_string(c.address) + ", "), std::string::npos) << l[k + 9];
        for (std::size_t i = 0; i < c.countLineNumbers.size(); ++i) {
            const std::string& line = l[k + 17 + i];
            std::size_t n = 0;
            for (std::size_t p = line.find(", "); p != std::string::npos; p = line.find(", ", p + 1)) ++n;
            EXPECT_EQ(n, static_cast<std::size_t>(c.countLineNumbers[i])) << line;
        }
        EXPECT_EQ(l[k + 17 + c.countLineNumbers.size()].rfind("     ", 0), 0u) << "the version line follows";
        if (c.groups == 0) {
            EXPECT_EQ(l[1], "");
            EXPECT_EQ(l[3], "");
            EXPECT_EQ(l[4].find("[ Header Information]"), 5u);
        }
        EXCH_HEADER h;
        std::string err;
        ASSERT_TRUE(ReadTextHeader(l, h, &err)) << err;
        EXPECT_EQ(h.fileCode, 0x6740);
        EXPECT_EQ(h.formatVersion, 0x1002);
        EXPECT_EQ(h.Device().DeviceTypeCode(), DEV_R7);
        EXPECT_EQ(h.firmware, 1003);
    }
}

TEST(ExchangeHeader, EdgeCasesOfTheThreeReaders) {
    auto set = R7Set31(3);
    std::vector<std::string> l = Lines(BuildExchangeText(*set));
    EXCH_HEADER h;
    std::string err;

    // A description with "------" ahead of the header: the real header wins.
    std::vector<std::string> dashed = l;
    dashed.insert(dashed.begin() + 3, "     P0 - 09          0 ------ see the manual");
    ASSERT_TRUE(ReadTextHeader(dashed, h, &err)) << err;
    EXPECT_EQ(h.deviceType, DEV_R7);
    EXPECT_EQ(h.firmware, 1003);

    // A file cut in its header block.
    std::vector<std::string> cut(l.begin(), l.begin() + static_cast<long>(DashedLine(l) + 10));
    EXPECT_FALSE(ReadTextHeader(cut, h, &err));
    EXPECT_EQ(err.rfind("Read Version from Text File Error! :\nList index out of bounds", 0), 0u) << err;

    // Format 0x1001: the firmware from the P0-00 row, 1.5 at characters 50 to 58.
    std::vector<std::string> old = {"KIVO-R7 Servo", std::string(5, ' ') + std::string(85, '-'),
                                    "26432, 4097, 196612, 2"};
    for (int i = 0; i < 16; ++i) old.push_back("");
    std::string row = "P0 - 00       1.000" + std::string(30, ' ');
    row += "      1.5   Firmware";
    old.push_back(row);
    ASSERT_TRUE(ReadTextHeader(old, h, &err)) << err;
    EXPECT_EQ(h.firmware, 1500);
    EXPECT_EQ(h.subtype, 2);

    // The workbook: version 4099 is refused; 0x1001 takes column 7 of P0-00.
    office::WB_READ_SHEET hs;
    hs.name = " header information ";
    hs.cells[{1, 1}] = "26464";
    hs.cells[{1, 2}] = "4099";
    EXPECT_FALSE(ReadExcelHeader({hs}, h, &err));
    EXPECT_EQ(err, "Read Version from Excel File Error! :\nDon't support this version of file format!");
    hs.cells[{1, 2}] = "4097";
    hs.cells[{1, 3}] = "196612";
    office::WB_READ_SHEET p0;
    p0.name = "P0-XX";
    p0.cells[{2, 1}] = "P0 - 00";
    p0.cells[{2, 3}] = "1.000";
    p0.cells[{2, 7}] = "1.5";
    p0.rows = 2;
    ASSERT_TRUE(ReadExcelHeader({p0, hs}, h, &err)) << err;
    EXPECT_EQ(h.firmware, 1500);
    EXPECT_EQ(h.deviceType, DEV_R7);

    // The document of 31 groups, a hidden group and a P0-00 whose default
    // depends on the device: the header is found below them all.
    auto big = R7Set31(31, 1);
    std::uint16_t w[16] = {};
    std::copy(std::begin(big->GetPara(0, 0)->wDef), std::end(big->GetPara(0, 0)->wDef), w);
    w[6] |= ATTR708_NEW_DEVICE_DEFAULT;
    big->GetPara(0, 0)->LoadDefinition(w, true);
    const office::DOCUMENT d = BuildExchangeDocument(*big);
    std::vector<std::vector<office::DOC_CELL>> table = d.rows;
    ASSERT_TRUE(ReadWordHeader(table, h, &err)) << err;
    EXPECT_EQ(h.deviceType, DEV_R7);
    EXPECT_EQ(h.firmware, 1003);
    EXPECT_EQ(h.formatVersion, 0x1002);
}

TEST(ExchangeHeader, ValueTexts) {
    struct Case {
        const char* text;
        int decimals;
        FractionRule rule;
        bool ok;
        std::int32_t value;
    } const kCases[] = {
        {"0.29", 2, FractionRule::Truncate, true, 29},
        {"0,29", 2, FractionRule::Truncate, true, 29},
        {"1.15", 2, FractionRule::Truncate, true, 115},
        {"12.55", 1, FractionRule::Truncate, true, 125},
        {"12.55", 1, FractionRule::MustBeWhole, false, 0},
        {"12.50", 1, FractionRule::MustBeWhole, true, 125},
        {"12", 1, FractionRule::Truncate, true, 12},
        {"-0.5", 1, FractionRule::Truncate, true, -5},
        {"-2147483648", 0, FractionRule::Truncate, true, INT32_MIN},
        {"4294967295", 0, FractionRule::Truncate, true, -1},
        {"4294967296", 0, FractionRule::Truncate, false, 0},
        {"0xFFFFFFF0", 0, FractionRule::Truncate, true, -16},
        {"0x0010", 2, FractionRule::Truncate, true, 16},
        {"", 0, FractionRule::Truncate, false, 0},
        {"1.2.3", 1, FractionRule::Truncate, false, 0},
        {"Depend on Devices", 0, FractionRule::Truncate, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::int32_t v = 0;
        std::string why;
        EXPECT_EQ(ExchangeValue(c.text, c.decimals, c.rule, v, &why), c.ok) << why;
        if (c.ok) EXPECT_EQ(v, c.value);
    }
}

TEST(ExchangeHeader, TextValueIsFoundAfterTheName) {
    // A group 10 name is one character longer: its value is read whole, and
    // the code column is never taken for the value.
    auto set = R7Set31(12);
    set->GetPara(10, 0)->SetValue(-1234567890);
    const std::vector<std::string> l = Lines(BuildExchangeText(*set));
    PARA_CLASS back;
    back.CopyClass(*set);
    back.GetPara(10, 0)->SetValue(0);
    std::vector<EXCH_ITEM> items;
    ASSERT_TRUE(ApplyExchangeRows(back, TextRows(l, 0x1002), FractionRule::Truncate, items, {}));
    EXPECT_EQ(back.GetPara(10, 0)->GetValue(), -1234567890);
    for (const EXCH_ITEM& it : items) EXPECT_TRUE(it.ok) << it.groupNumber << "-" << it.index << ": " << it.why;
}

// A row whose value is no number is refused naming that text, not what the
// second look at the row (the earlier format's place) found there.
TEST(ExchangeHeader, ARefusedTextValueIsNamedAsTheRowHoldsIt) {
    for (const char* bad : {"abc", "12x", "7.abc", "1.2.3"}) {
        SCOPED_TRACE(bad);
        auto set = R7Set31(1);
        std::vector<std::string> l = Lines(BuildExchangeText(*set));
        bool found = false;
        for (std::string& line : l) {
            const std::size_t at = line.find("P0 - 01");
            if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
            // The value stands at characters 20 to 31 after the leading blanks.
            const std::string v = std::string(12 - std::strlen(bad), ' ') + bad;
            line.replace(at + 19, 12, v);
            found = true;
        }
        ASSERT_TRUE(found);
        const std::int32_t before = set->GetPara(0, 1)->GetValue();
        std::vector<EXCH_ITEM> items;
        ASSERT_TRUE(ApplyExchangeRows(*set, TextRows(l, 0x1002), FractionRule::Truncate, items, {}));
        EXPECT_EQ(set->GetPara(0, 1)->GetValue(), before);
        const auto it = std::find_if(items.begin(), items.end(), [](const EXCH_ITEM& i) { return !i.ok; });
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->index, 1);
        EXPECT_EQ(it->why, std::string("\"") + bad + "\" is no number");
    }
}

// ---------------------------------------------------------------- refusals

TEST_F(ExchangeTest, DamagedFilesAreRefusedAndTheSetStays) {
    auto original = R7Set31(3);
    StoreDefinitions(*original);
    const std::string good = dir.file("good.xlsx");
    ASSERT_EQ(Run(PJOB_SAVE_EXCEL, good, original.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_EXCEL}));
    PARA_CLASS work;
    ASSERT_EQ(Run(PJOB_OPEN_FILE, good, &work).back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();

    const std::string whole = dir.read("good.xlsx");
    dir.write("cut.xlsx", whole.substr(0, whole.size() - 300));
    office::WB_SHEET only;
    only.name = "P0-XX";
    only.Set(1, 1, "Parameter");
    ASSERT_TRUE(office::WriteWorkbook(dir.file("noheader.xlsx"), {only}, nullptr));
    dir.write("old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0'));
    dir.write("long.txt", "KIVO-R7 Servo\r\n" + std::string(5000, 'x') + "\r\n");
    dir.write("latin.txt", "KIVO-R7 Servo\r\nP0 - 00 caf\xE9\r\n");  // no header: legacy bytes decode
    struct Case {
        const char* file;
        const char* says;
    } const kCases[] = {
        {"cut.xlsx", "Read Version from Excel File Error! :\nThe file is not a whole Office Open XML file"},
        {"noheader.xlsx", "Read Version from Excel File Error! :\nThe file holds no header information"},
        {"old.doc", "Read Version from Word File Error! :\nThis is a Word 97-2003 document (.doc)"},
        {"long.txt", "Read Version from Text File Error! :\nLine 2 of the file is longer than 4096"},
        {"latin.txt", "Read Version from Text File Error! :\nThe file holds no header information"},
        {"missing.docx", "File not Exists !"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const auto ev = Run(PJOB_OPEN_FILE, dir.file(c.file), &work);
        EXPECT_EQ(ev, (std::vector<Ev>{{PEV_FAILED, 0}}));
        EXPECT_EQ(gLastError.get().rfind(std::string("Open file failed!: \n\n") + c.says, 0), 0u) << gLastError.get();
        ExpectSameValues(*original, work);
    }
}

TEST_F(ExchangeTest, AFailedSaveReportsItsStep) {
    auto set = R7Set31(2);
    struct Case {
        int job;
        const char* prefix;
    } const kCases[] = {{PJOB_SAVE_TEXT, "Save as Txt File Error!\n\nThe file could not be created"},
                        {PJOB_SAVE_WORD, "Save as Word File Error!\n\nSave to "},
                        {PJOB_SAVE_EXCEL, "Save as Execel File Error!\n\nSave to "}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.prefix);
        // A folder that does not exist: no temporary file can be made.
        const auto ev = Run(c.job, dir.file("missing/x.txt"), set.get());
        EXPECT_EQ(ev, (std::vector<Ev>{{PEV_SAVE_FAILED, c.job}}));
        EXPECT_EQ(gLastError.get().rfind(c.prefix, 0), 0u) << gLastError.get();
    }
}

TEST_F(ExchangeTest, ACancelledOpenLeavesTheSetAsItWas) {
    auto original = R7Set31(3);
    StoreDefinitions(*original);
    const std::string path = dir.file("c.txt");
    ASSERT_EQ(Run(PJOB_SAVE_TEXT, path, original.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_TEXT}));
    auto other = R7Set31(2);
    other->GetPara(1, 1)->SetValue(-3);
    // Cancelled while the definitions arrive: the window never saw a value.
    thread->SetFileName(path);
    const auto ev = RunJob(
        PJOB_OPEN_FILE, other.get(), [](std::intptr_t w) { return w == PEV_GROUP_START || w == PEV_DEF_STORED; },
        [&](const Ev&) {
            thread->Command = 0;
            return true;
        },
        60);
    EXPECT_EQ(Count(ev, PEV_VALUES_DONE), 0);
    // The set was replaced whole before the events went out: it is either
    // the new set or, when cancelled earlier, the old one; never a mixture.
    if (other->nTotGpNo == 2) {
        EXPECT_EQ(other->GetPara(1, 1)->GetValue(), -3);
    } else {
        ExpectSameValues(*original, *other);
    }
}

TEST_F(ExchangeTest, AVersionStoredOnlyOnTheDriveIsReadFromIt) {
    StartDrive(4);
    gDevice = DeviceID{3, 4, 0, 1003, 0, 0};  // as the connect step identified it
    // The drive's identity, in a text file; the store is empty.
    auto probe = R7Set31(1);
    probe->SetDevice(gDevice);
    const std::string path = dir.file("drive.txt");
    ASSERT_EQ(Run(PJOB_SAVE_TEXT, path, probe.get()).back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_TEXT}));
    dir.write("CfgAll.cfi", "[REC]\r\n");  // a store without any R7 version
    PARA_CLASS back;
    const auto ev = Run(PJOB_OPEN_FILE, path, &back);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    EXPECT_GT(back.nTotGpNo, 1) << "the drive's own definitions";
    EXPECT_EQ(back.Device.firmware, gDevice.firmware);
}

}  // namespace
}  // namespace kivo::test
