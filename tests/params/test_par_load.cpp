// Reading .par files: definitions (job 5 and the 0x1003 loader), values
// (job 11) and the open job (25). The files are built byte by byte here
// from the layouts of each header form; damaged and truncated copies of
// each must be refused with the step's text and leave the set as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LegacyXls.h"
#include "ParFiles.h"
#include "ParaJobTest.h"
#include "params/FileObj.h"
#include "platform/ini/MemIniFile.h"
#include "shell/DevFlags.h"
#include "shell/MainState.h"

using namespace kivo;
using namespace kivo::test;

namespace {

using parfile::Bytes;
using parfile::P16;
using parfile::Sectioned;

// One test parameter set: counts per file group and the group number each
// group's records carry.
struct Layout {
    // Order matters: visible groups come first, then hidden, then semi-hidden. The builders write
    // the counts in this order, so an index here is also the group's position in the file.
    std::vector<int> counts;
    std::vector<int> numbers;  // group number in the records
    // Groups of each kind, not parameters; MakeLayout makes the three add up to G().
    int visible = 0, hidden = 0, semi = 0;
    int N() const {
        int n = 0;
        for (int c : counts) n += c;
        return n;
    }
    int G() const { return static_cast<int>(counts.size()); }
};

// Hidden groups either continue the visible numbering, as the 0x1003 tests expect, or count down
// from -1 when negativeHidden is set, as the 0x1005 tests expect. Example: ({3, 4}, {2}, {2},
// true) gives counts 3, 4, 2, 2 and numbers 0, 1, -1, -3.
Layout MakeLayout(std::vector<int> visibleCounts, std::vector<int> hiddenCounts = {}, std::vector<int> semiCounts = {},
                  bool negativeHidden = false) {
    Layout l;
    l.visible = static_cast<int>(visibleCounts.size());
    l.hidden = static_cast<int>(hiddenCounts.size());
    l.semi = static_cast<int>(semiCounts.size());
    int g = 0;
    for (int c : visibleCounts) l.counts.push_back(c), l.numbers.push_back(g++);
    for (std::size_t h = 0; h < hiddenCounts.size(); ++h)
        l.counts.push_back(hiddenCounts[h]), l.numbers.push_back(negativeHidden ? -1 - static_cast<int>(h) : g++);
    // Each semi-hidden group gets the same number -3, so a layout with two of them would hold two
    // groups that cannot be told apart by number.
    for (int c : semiCounts) l.counts.push_back(c), l.numbers.push_back(-3);
    return l;
}

// The maximum of parameter (g, k): 10000 + 10 g + k, 0x100000 more on the
// 32-bit layout; above every value the files give it.
std::int64_t ExpectedMax(int g, int k, bool wide) {
    // A negative group is moved up past the visible ones: -1 counts as 91 and -3 as 93, so (-3, 1)
    // gives 10931. Neighbouring groups share maxima once k reaches 10: (0, 10) and (1, 0) are both
    // 10010.
    return (wide ? 0x100000 : 0) + 10000 + 10 * (g < 0 ? 90 - g : g) + k;
}
// The definition block of parameter (g, k).
void Block(int g, int k, bool wide, std::uint16_t* w) {
    // The caller's array is not initialised, so every word is zeroed first; words that neither
    // branch sets reach the file as 0.
    std::fill(w, w + 16, 0);
    const auto max = static_cast<std::uint32_t>(ExpectedMax(g, k, wide));
    if (wide) {
        // The 32-bit maximum stands high word first, unlike the byte order within a word. For (1,
        // 1) it is 1058587, or 0x10271B, which gives w[0] = 0x0010 and w[1] = 0x271B.
        w[0] = static_cast<std::uint16_t>(max >> 16), w[1] = static_cast<std::uint16_t>(max & 0xFFFF);
        w[5] = static_cast<std::uint16_t>(k);
        w[6] = 0x2001;                   // 32-bit, no decimals
        w[14] = 0x1234, w[15] = 0x5678;  // a value the loader must clear (word 15)
    } else {
        w[0] = static_cast<std::uint16_t>(max);
        w[2] = static_cast<std::uint16_t>(k);
        w[3] = 0x0002;  // signed
        w[5] = 'C', w[6] = 'D';
        // Not zero on purpose: ExpectDefinitions wants word 15 to be 0 after loading, and a zero
        // here would let a loader pass that does not clear it.
        w[15] = 0x7777;
    }
}

// An entry is the 32-byte block followed by group and index as 32-bit numbers, 40 bytes in all. A
// negative group number is sign-extended, so -3 is written as 0xFFFFFFFD.
Bytes Entries40(const Layout& l, bool wide) {
    Bytes e;
    for (int i = 0; i < l.G(); ++i)
        for (int k = 0; k < l.counts[i]; ++k) {
            std::uint16_t w[16];
            Block(l.numbers[i], k, wide, w);
            for (auto x : w) e.u16(x);
            e.u32(static_cast<std::uint32_t>(l.numbers[i])).u32(static_cast<std::uint32_t>(k));
        }
    return e;
}
// Here group and index come before the block, as 16-bit words, and 12 reserved bytes follow: 4 +
// 32 + 12 = 48. The block is in the 32-bit layout each time, so only wide sets may use these
// entries.
Bytes Entries48(const Layout& l) {
    Bytes e;
    for (int i = 0; i < l.G(); ++i)
        for (int k = 0; k < l.counts[i]; ++k) {
            std::uint16_t w[16];
            Block(l.numbers[i], k, true, w);
            e.u16(static_cast<std::uint16_t>(l.numbers[i])).u16(static_cast<std::uint16_t>(k));
            for (auto x : w) e.u16(x);
            e.zeros(12);
        }
    return e;
}
// Gives 38 bytes: a 34-byte text field filled up with zeros, then two words. A text of 34
// characters or more is cut and leaves no closing zero. The job 11 test reads the 7 back as
// nModel1.
Bytes ModelInfo(const char* text) {
    Bytes m;
    for (int i = 0; i < 34; ++i) m.u8(i < static_cast<int>(std::strlen(text)) ? text[i] : 0);
    return m.u16(7).u16(9);
}
// Value of parameter (g, k) in the files: 100 g + k (as a 16-bit word).
std::uint16_t FileValue(int g, int k) { return static_cast<std::uint16_t>(100 * (g < 0 ? 50 - g : g) + k); }

// Form A (0x2319): groups at 4, one word per parameter, the model
// information, the definitions flag and the 40-byte entries.
Bytes File2319(const Layout& l, std::size_t* flagAt = nullptr) {
    // Nothing is aligned in this form, so each offset is the plain sum of what stands before it.
    // Three groups with 40 parameters give 8 header bytes + 12 for the counts + 80 for the values
    // + 38 of model information = 138 for the flag.
    Bytes f;
    f.u16(0x2319).u16(0x0001).u16(static_cast<unsigned>(l.visible)).u16(static_cast<unsigned>(l.hidden));
    for (int c : l.counts) f.u32(static_cast<std::uint32_t>(c));
    // The values carry no group or index here, so only their order says whose they are; the loop
    // must walk the groups as the counts list them. The very first value is 1003, the firmware
    // number the tests use.
    for (int i = 0; i < l.G(); ++i)
        for (int k = 0; k < l.counts[i]; ++k) f.u16(i == 0 && k == 0 ? 1003 : FileValue(i, k));
    f.add(ModelInfo("form A"));
    if (flagAt) *flagAt = f.size();
    // The flag is a single byte, which leaves the entries at an odd offset, 139 in the example
    // above.
    f.u8(1);
    return f.add(Entries40(l, false));
}

// Forms B and E (0x6730 v0x1002; 0x231A or 0x6730 v0x1001).
Bytes FileOld(std::uint16_t code, std::uint16_t ver, std::uint32_t dev, const Layout& l,
              std::size_t* defsAt = nullptr) {
    // The two versions differ in three ways that must change together: the header has an extra
    // word before the device code, the value records are 6 bytes instead of 2, and the firmware
    // number stands in a different place.
    const bool b = code == 0x6730 && ver == 0x1002;
    const unsigned g = static_cast<unsigned>(l.G()), n = static_cast<unsigned>(l.N());
    // Chosen so that 128 + L is the first byte after the group counts: 256 + 4 + 4 g. With 10
    // groups L is 172 and the values start at 300.
    const unsigned L = 132 + 4 * g;
    Bytes f;
    f.u16(code).u16(ver);
    if (b) {
        f.u16(0).u32(dev).u16(0).padTo(128);
        f.u16(1).u16(L).u32(1003).u32(1003).padTo(256);
    } else {
        f.u32(dev).u16(0).padTo(128);
        f.u16(1).u16(L).padTo(256);
    }
    f.u16(static_cast<unsigned>(l.visible)).u16(static_cast<unsigned>(l.hidden));
    for (int c : l.counts) f.u32(static_cast<std::uint32_t>(c));
    f.padTo(128 + L);
    for (int i = 0; i < l.G(); ++i)
        for (int k = 0; k < l.counts[i]; ++k) {
            // Only version 0x1002 names the parameter in each record; in the other version the
            // order alone decides, as in form A.
            if (b) f.u16(static_cast<unsigned>(l.numbers[i])).u16(static_cast<unsigned>(k));
            f.u16(i == 0 && k == 0 ? 1003 : FileValue(i, k));
        }
    f.padTo(128 + L + P16((b ? 6 : 2) * n));
    f.add(ModelInfo("old form"));
    // Computed apart from the running size, so that the entries land at the offset the format
    // gives. For version 0x1001 with 10 groups and 100 parameters it is 304 + 48 + 208 = 560.
    const std::size_t defs = 304 + P16(4 * g + 4) + P16((b ? 6 : 2) * n);
    if (!b) {
        f.padTo(180 + L + P16(2 * n));
        // The firmware word is written only when there is room before the entries. With 10 groups
        // and 100 parameters the padding above already ends at 560, where the entries start, so
        // the word is left out.
        if (f.size() < defs) f.u16(1003);
    }
    f.padTo(defs);
    if (defsAt) *defsAt = defs;
    // These blocks are in the 16-bit layout whatever dev says; a test that wants a 32-bit set in
    // this form has to overwrite the tail itself.
    return f.add(Entries40(l, false));
}

// A version 0x1003 file as our writer makes it: 32-bit sets (series 4, 5, 6,
// 8) with sections 14 and 6, others with 13 and 5; section 24 with
// `slots` values when slots > 0; section 8 with the memo of path 5.
Bytes File1003(std::uint32_t dev, const Layout& l, int slots = 0, std::vector<std::pair<int, int>> extraRecords = {},
               bool defsLast = false) {
    // The low half of the device code is the series: 0x30004 gives 4, which is wide, and 0x30002
    // gives 2, which is not.
    const int series = static_cast<int>(dev & 0xFFFF);
    const bool wide = series == 4 || series == 5 || series == 6 || series == 8;
    Bytes s1;
    // The first number is the flag that says definitions are present. It starts 16 bytes after the
    // section offset that FindSection gives, which is why the tests clear the byte at s1 + 16.
    s1.u32(1).u32(0).u32(1003).u32(1003).zeros(112);
    Bytes s2;
    s2.u16(static_cast<unsigned>(l.visible)).u16(static_cast<unsigned>(l.hidden));
    for (int c : l.counts) s2.u32(static_cast<std::uint32_t>(c));
    s2.zeros(12);
    Bytes vals;
    for (int i = 0; i < l.G(); ++i)
        for (int k = 0; k < l.counts[i]; ++k) {
            // extra records replace the first records of group 0
            int grp = l.numbers[i], idx = k;
            // Only the address of the record changes, its value stays. With {{9, 0}} the first
            // record names parameter (9, 0), and no record is left for (0, 0).
            if (i == 0 && k < static_cast<int>(extraRecords.size()))
                grp = extraRecords[k].first, idx = extraRecords[k].second;
            vals.u16(static_cast<unsigned>(grp)).u16(static_cast<unsigned>(idx));
            // The 0x10000 on top puts the value beyond 16 bits, so a loader that read only the low
            // word would be caught: (1, 1) holds 65637, not 101.
            if (wide)
                vals.u32(0x10000u + FileValue(i, k));
            else
                vals.u16(FileValue(i, k));
        }
    vals.zeros(16);
    std::vector<std::pair<int, Bytes>> secs{{1, s1}, {2, s2}, {wide ? 14 : 13, vals}};
    if (slots > 0) {
        Bytes s24;
        for (int i = 0; i < l.G(); ++i)
            for (int k = 0; k < l.counts[i]; ++k) {
                s24.u16(static_cast<unsigned>(l.numbers[i])).u16(static_cast<unsigned>(k));
                // The slot values differ from those of section 14, so a test can tell which
                // section was read. For (1, 1) the three slots hold 1101, 2101 and 3101, while
                // section 14 says 65637.
                for (int s = 0; s < slots; ++s) s24.u32(static_cast<std::uint32_t>(1000 * (s + 1) + FileValue(i, k)));
            }
        secs.push_back({24, s24});
    }
    Bytes defs = wide ? Entries48(l) : Entries40(l, false);
    defs.zeros(16);
    // With defsLast the definitions become the last section, so that cutting the end of the file
    // hits the entries and nothing else.
    if (!defsLast) secs.push_back({wide ? 6 : 5, defs});
    Bytes s7 = ModelInfo("sectioned");
    s7.zeros(10);
    secs.push_back({7, s7});
    // Only this device code gets the path memos: a 16-byte head and 64 records of 144 bytes, a
    // 4-byte path number and 140 characters. Every memo but that of path 5 is empty.
    if (dev == 0x30004) {
        Bytes s8;
        s8.u16(64).zeros(14);
        for (int p = 0; p < 64; ++p) {
            s8.u16(static_cast<unsigned>(p)).u16(0);
            const std::string memo = p == 5 ? "path five" : "";
            for (std::size_t i = 0; i < 140; ++i) s8.u8(i < memo.size() ? memo[i] : 0);
        }
        secs.push_back({8, s8});
    }
    if (defsLast) secs.push_back({wide ? 6 : 5, defs});
    return Sectioned(0x1003, dev, secs);
}

// A version 0x1005 file: semi-hidden groups, group numbers -1, -2, -3.
Bytes File1005(std::uint32_t dev, const Layout& l, std::uint16_t ver = 0x1005) {
    // Decides only between 48-byte entries in section 6 and 40-byte entries in section 5; the
    // values below are 16-bit words in section 13 either way.
    const bool wide = dev == 0x30004 || dev == 0x30005;
    Bytes s1;
    s1.u32(1).u32(0).u32(1003).u32(1003).u16(1).zeros(110);
    Bytes s2;
    // Three group counts stand here, padded to 16 bytes, and then each group gives its number and
    // its size. The number is needed because hidden and semi-hidden groups are not numbered by
    // position.
    s2.u16(static_cast<unsigned>(l.visible))
        .u16(static_cast<unsigned>(l.hidden))
        .u16(static_cast<unsigned>(l.semi))
        .zeros(10);
    for (int i = 0; i < l.G(); ++i) s2.u16(static_cast<unsigned>(l.numbers[i])).u16(static_cast<unsigned>(l.counts[i]));
    // The value is made from the group's number, not its position as in File1003. A value placed
    // in the wrong group therefore shows: (-3, 1) holds 5301 wherever the group ends up.
    Bytes vals;
    for (int i = 0; i < l.G(); ++i)
        for (int k = 0; k < l.counts[i]; ++k)
            vals.u16(static_cast<unsigned>(l.numbers[i])).u16(static_cast<unsigned>(k)).u16(FileValue(l.numbers[i], k));
    vals.zeros(16);
    Bytes defs = wide ? Entries48(l) : Entries40(l, false);
    Bytes s7 = ModelInfo("v1005");
    s7.zeros(10);
    return Sectioned(ver, dev, {{1, s1}, {2, s2}, {13, vals}, {wide ? 6 : 5, defs}, {7, s7}});
}

class ParLoadTest : public ParaJobTest {
protected:
    // The base class sets up first; the set is then made anew, so that no test starts with groups
    // from another.
    void SetUp() override {
        ParaJobTest::SetUp();
        gCfgFromDB = 0;
        set = std::make_unique<PARA_CLASS>();
    }
    // These globals outlive the test object, so they are put back here for whichever test runs
    // next.
    void TearDown() override {
        ParaJobTest::TearDown();
        gCfgFromDB = 0;
        gOnLine = false;
    }
    std::string Write(const std::string& name, const Bytes& f) const {
        // The stream is a temporary that is destroyed at the end of this statement, so the data is
        // flushed and the file closed before the path is handed out.
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(f.b.data()), static_cast<std::streamsize>(f.size()));
        return dir.file(name);
    }
    // Gives the set the identity of the file (the caller's part of job 5).
    void IdentityFrom(const std::string& path, PARA_CLASS& s) {
        CFileObj fo;
        // A failed ASSERT leaves only this helper, not the test that called it; the set then keeps
        // the identity it had.
        ASSERT_TRUE(fo.Open(path)) << gLastError.get();
        // The device code is split into its two halves: 0x30004 becomes 3 and 4.
        s.SetDevice(DeviceID{static_cast<std::int16_t>(fo.nDeviceType >> 16),
                             static_cast<std::int16_t>(fo.nDeviceType & 0xFFFF), static_cast<std::int16_t>(fo.nSubType),
                             fo.nCfgVer, 0, 0});
    }
    // Runs the job on the worker against `set` and gives back the events it posted, in order.
    // SilentFlag is cleared each time because Direct leaves it at 1 on the same worker object.
    std::vector<Ev> Run(int job, const std::string& path, std::function<bool(const Ev&)> onItem = {}) {
        thread->SetFileName(path);
        thread->SilentFlag = 0;
        // The events RunJob is to treat as waiting ones. A job without any, such as the save
        // further down, passes a predicate that answers false each time.
        const auto waits = [](std::intptr_t w) {
            return w == PEV_GROUP_START || w == PEV_DEF_STORED || w == PEV_VALUE_READ || w == PEV_GROUP_STRUCTURE;
        };
        return RunJob(job, set.get(), waits, onItem, 60);
    }
    // The loaders called directly and silently (no window needed).
    bool Direct(int job, const std::string& path, PARA_CLASS& s) {
        // Runs the loader on the test's own thread, so no events are collected; the result is the
        // return value and gLastError.
        thread->SetFileName(path);
        thread->SilentFlag = 1;
        thread->PrimarySet = &s;
        // Setting Command to 0 is how the tests cancel a job, so it must hold the job code while
        // the loader runs; it is cleared again so that no job seems to be active afterwards.
        thread->Command = job;
        // Every job code but PJOB_LOAD_PAR goes to the 0x1003 definition loader. That loader
        // refuses 0x1005 files, so those need a direct call of their own loader.
        const bool ok = job == PJOB_LOAD_PAR ? thread->Load_Para_from_ParFile() : thread->Load_Config_from_ParFile();
        thread->Command = 0;
        return ok;
    }
    static int Count(const std::vector<Ev>& ev, std::intptr_t w) {
        int n = 0;
        for (const Ev& e : ev) n += e.w == w;
        return n;
    }
    // Also false when the store cannot be opened, so after the store has been removed, true means
    // that the job wrote it anew.
    bool CfiHas(const std::string& section) const {
        CMemIniFile ini;
        return ini.Open(dir.file("CfgAll.cfi")) && ini.SectionExists(section);
    }
};

// Every group and record of `s` against the layout's first `groups` groups.
void ExpectDefinitions(const PARA_CLASS& s, const Layout& l, int groups, bool wide) {
    // ASSERT rather than EXPECT, because the loops below would otherwise index groups that do not
    // exist. Passing fewer groups than the layout has leaves its last groups out of the check.
    ASSERT_EQ(s.nTotGpNo, groups);
    for (int g = 0; g < groups; ++g) {
        ASSERT_EQ(s.GetGroupCount(g), l.counts[g]) << "group " << g;
        for (int k = 0; k < l.counts[g]; ++k) {
            const CPara_Info* p = s.GetPara(g, k);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->nIndex, k);
            // The position g finds the parameter, but the maximum comes from the group's number in
            // the file, so a hidden or semi-hidden group stored at the wrong place is noticed.
            EXPECT_EQ(p->GetMax(), ExpectedMax(l.numbers[g], k, wide)) << g << "-" << k;
            EXPECT_EQ(p->bNewLayout, wide ? 1 : 0);
            EXPECT_EQ(p->wDef[15], 0) << "word 15 is cleared";
        }
    }
}

// One row of a table test: how to build the file, whether its definitions use the 32-bit layout,
// and the store section it must produce. The job 25 table leaves the section empty and does not
// look at it.
struct FormCase {
    const char* name;
    std::function<Bytes(const Layout&)> build;
    bool wide;
    const char* storeSection;
};

// ---------------------------------------------------------------- job 5: the header forms

TEST_F(ParLoadTest, Job5LoadsEveryHeaderFormAndStoresTheSet) {
    // Three groups of different sizes, 9 parameters in all, so that swapped groups would fail the
    // size check.
    const Layout l = MakeLayout({3, 4, 2});
    const std::vector<FormCase> cases = {
        {"a.par", [](const Layout& x) { return File2319(x); }, false, "T-Ver1003"},
        {"b.PAR", [](const Layout& x) { return FileOld(0x231A, 0x1001, 0x30002, x); }, false, "T-Ver1003"},
        {"c.par", [](const Layout& x) { return FileOld(0x6730, 0x1001, 0x30001, x); }, false, "R-Ver1003"},
        {"d.par", [](const Layout& x) { return FileOld(0x6730, 0x1002, 0x30002, x); }, false, "T-Ver1003"},
        {"e.par", [](const Layout& x) { return File1003(0x30004, x); }, true, "R7-Ver1003"},
        {"f.par", [](const Layout& x) { return File1003(0x30002, x); }, false, "T-Ver1003"},
        {"g.par", [](const Layout& x) { return File1003(0x30005, x); }, true, "T7-Ver1003"},
        {"h.par", [](const Layout& x) { return File1003(0x30006, x); }, true, "K-Ver1003"},
        {"i.par", [](const Layout& x) { return File1003(0x30008, x); }, true, "R7S-Ver1003"},
        {"j.par", [](const Layout& x) { return File1005(0x30004, x); }, true, "R7-Ver1003"},
        {"k.par", [](const Layout& x) { return File1005(0x30002, x); }, false, "T-Ver1003"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows expect the same section, T-Ver1003 for instance. Without removing the
        // store, one left by an earlier row would satisfy the check.
        std::filesystem::remove(dir.file("CfgAll.cfi"));
        set = std::make_unique<PARA_CLASS>();
        const std::string path = Write(c.name, c.build(l));
        IdentityFrom(path, *set);
        set->Device.firmware = 1003;  // form A and E carry it in the values / config version
        const auto ev = Run(PJOB_LOAD_CONFIG_1005, path);
        ASSERT_FALSE(ev.empty());
        ASSERT_EQ(ev.back(), (Ev{PEV_CFG_READ_DONE, 0})) << gLastError.get();
        EXPECT_EQ(ev.front(), (Ev{PEV_GROUP_START, 3}));
        EXPECT_EQ(Count(ev, PEV_GROUP_START), 3);
        // One event for each parameter: 3 + 4 + 2.
        EXPECT_EQ(Count(ev, PEV_DEF_STORED), 9);
        // The last parameter of the last group, to show that the events carry the parameter's
        // address and run to the end.
        EXPECT_NE(std::find(ev.begin(), ev.end(), Ev{PEV_DEF_STORED, ParaItem(2, 1)}), ev.end());
        ExpectDefinitions(*set, l, 3, c.wide);
        EXPECT_TRUE(CfiHas(c.storeSection));
        EXPECT_EQ(gAxisCount.load(), std::string(c.name) == "h.par" ? 3 : 1) << "K files have three value slots";
    }
}

TEST_F(ParLoadTest, EntriesStartWhereTheOldFormsPutThem) {
    // 0x2319 with 3 groups and 40 parameters: the flag at 138, the first entry at 139.
    std::size_t flagAt = 0;
    const Layout a = MakeLayout({10, 20, 10});
    File2319(a, &flagAt);
    EXPECT_EQ(flagAt, 138u);
    // 0x1001 with 10 groups and 100 parameters: entries at 560.
    std::size_t defsAt = 0;
    const Layout b = MakeLayout({10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    const std::string path = Write("v1001.par", FileOld(0x6730, 0x1001, 0x30002, b, &defsAt));
    EXPECT_EQ(defsAt, 560u);
    IdentityFrom(path, *set);
    // The set is loaded twice in this test, first with 10 groups and then with 3, so the second
    // check also shows that the groups of the first file are gone. The identity is taken from the
    // first file only.
    ASSERT_TRUE(Direct(PJOB_LOAD_CONFIG_1005, path, *set)) << gLastError.get();
    ExpectDefinitions(*set, b, 10, false);
    const std::string pathA = Write("a.par", File2319(a));
    ASSERT_TRUE(Direct(PJOB_LOAD_CONFIG_1005, pathA, *set)) << gLastError.get();
    ExpectDefinitions(*set, a, 3, false);
}

// ---------------------------------------------------------------- damaged files

TEST_F(ParLoadTest, TruncatedAndCorruptedFilesAreRefusedAndLeaveTheSetAsItWas) {
    const Layout l = MakeLayout({3, 4}, {2});
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"2319", File2319(l)},
        {"231A", FileOld(0x231A, 0x1001, 0x30002, l)},
        {"1002", FileOld(0x6730, 0x1002, 0x30002, l)},
        {"R7", File1003(0x30004, l)},
        {"T", File1003(0x30002, l)},
        {"1005", File1005(0x30004, MakeLayout({3, 4}, {2}, {2}, true))},
    };
    // Makes the loaders read the hidden group too, so that cuts and changed bytes inside it count
    // as well.
    gShowHidden = 1;
    for (const auto& [name, whole] : files) {
        SCOPED_TRACE(name);
        // A good set first; every failed load must leave it as it is.
        PARA_CLASS good;
        const std::string okPath = Write("ok.par", whole);
        IdentityFrom(okPath, good);
        const bool v1005 = std::string(name) == "1005";
        // Direct would send a 0x1005 file to the 0x1003 loader, which refuses it whole, and every
        // cut would then fail for the wrong reason. This calls the matching loader with the same
        // setup.
        auto load = [&](PARA_CLASS& s, const std::string& p) {
            if (!v1005) return Direct(PJOB_LOAD_CONFIG_1005, p, s);
            thread->SetFileName(p);
            thread->SilentFlag = 1;
            thread->PrimarySet = &s;
            thread->Command = PJOB_LOAD_CONFIG_1005;
            const bool ok = thread->Load_Config_from_ParFile_V1005();
            thread->Command = 0;
            return ok;
        };
        ASSERT_TRUE(load(good, okPath)) << gLastError.get();
        // The good set gets its values as well, so the value loader has parameters to fill when it
        // is given the cut files.
        ASSERT_TRUE(Direct(PJOB_LOAD_PAR, okPath, good)) << gLastError.get();
        const int total = good.nTotGpNo;
        const std::int64_t firstMax = good.GetPara(0, 1)->GetMax();

        // Every cut of the file, from the header to the last byte.
        for (std::size_t len = 0; len < whole.size(); len += (len < 200 ? 1 : 7)) {
            Bytes cut;
            cut.b.assign(whole.b.begin(), whole.b.begin() + static_cast<std::ptrdiff_t>(len));
            const std::string p = Write("cut.par", cut);
            const bool defs = load(good, p);
            // The text is copied at once because the value load that follows may replace
            // gLastError.
            const std::string defText = gLastError.get();
            const bool vals = Direct(PJOB_LOAD_PAR, p, good);
            const std::string valText = gLastError.get();
            // A cut in the padding after the last section may still be whole.
            if (!defs) {
                EXPECT_EQ(defText.rfind("Load Config from Parameter File Error !, At P", 0), 0u) << len << defText;
            }
            if (!vals) {
                EXPECT_EQ(valText.rfind("Load Para from File Error !\n\n", 0), 0u) << len << valText;
            }
            ASSERT_EQ(good.nTotGpNo, total) << len;
            ASSERT_EQ(good.GetPara(0, 1)->GetMax(), firstMax) << len;
            // One refusal is enough, because the two loaders read different sections: a cut near
            // the end of a sectioned file can leave the definitions whole and take away only the
            // model text or the memos.
            if (len < whole.size() - 64) {
                EXPECT_FALSE(defs && vals) << len;
            }
        }
        // Single damaged bytes: group counts and section offsets made huge.
        for (std::size_t at = 0; at < std::min<std::size_t>(whole.size(), 400); ++at) {
            Bytes bad = whole;
            bad.b[at] = 0xFF;
            const std::string p = Write("bad.par", bad);
            // Takes the definitions of each changed file, so that `good` keeps its own groups even
            // when a changed byte still gives a loadable file.
            PARA_CLASS scratch;
            load(scratch, p);  // either result, but no crash and no read outside the file
            Direct(PJOB_LOAD_PAR, p, good);
            // 15 is the most groups a set may have; a file with 16 is refused in the test of the
            // refusals below. A count raised to 255 must therefore not come through.
            ASSERT_LE(scratch.nTotGpNo, 15);
        }
    }
}

TEST_F(ParLoadTest, AFileEndingInsideAnEntryNamesThatEntry) {
    const Layout l = MakeLayout({5, 4});
    const Bytes whole = File1003(0x30004, l, 0, {}, true);
    // The entries of section 6 (the last section) start 16 bytes after its head; cut inside the
    // block of entry 3 of group 1.
    CFileObj fo;
    const std::string full = Write("full.par", whole);
    ASSERT_TRUE(fo.Open(full));
    std::uint32_t s6 = 0;
    ASSERT_TRUE(fo.FindSection(6, s6));
    // Skips the section head (16), the five entries of group 0 and three of group 1 (8 x 48 =
    // 384), then group and index (4), and ends 10 bytes into the 32-byte block: 414 bytes after
    // the section's start.
    const std::size_t cutAt = s6 + 16 + 48 * (5 + 3) + 4 + 10;
    Bytes cut;
    cut.b.assign(whole.b.begin(), whole.b.begin() + static_cast<std::ptrdiff_t>(cutAt));
    const std::string p = Write("cut.par", cut);
    // Taken from the whole file, so the test does not depend on what can still be opened of the
    // cut one.
    IdentityFrom(full, *set);
    const auto ev = Run(PJOB_LOAD_CONFIG_1005, p);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_FAILED, 0}));
    EXPECT_EQ(gLastError.get(), "Load Config from Parameter File Error !, At P1-3\n\nP(1,3) Read error !");
    // Eight whole entries stand before the cut, yet none is stored: the entries have to be read
    // completely before the first one is placed.
    EXPECT_EQ(Count(ev, PEV_DEF_STORED), 0) << "nothing placed from a damaged file";
}

// ---------------------------------------------------------------- refusals

TEST_F(ParLoadTest, RefusalsOfTheDefinitionLoaders) {
    const Layout l = MakeLayout({2, 2});
    struct Case {
        const char* file;
        Bytes bytes;
        bool direct0x1003;  // the 0x1003 loader itself, else job 5
        std::string text;
    };
    const std::string prefix = "Load Config from Parameter File Error !, At P0-0\n\n";
    // The first row has valid .par bytes under another extension, so the name alone causes that
    // refusal. The 0x1005 row calls the 0x1003 loader directly, because job 5 would pick the right
    // loader and succeed.
    const std::vector<Case> cases = {
        {"x.txt", File1003(0x30004, l), false, prefix + "No Configurations in this file!"},
        {"v5.par", File1005(0x30004, l), true,
         prefix +
             "Don't support this version of the parameter file format!\nMaybe update new software can improve it! "},
        {"v6.par", File1005(0x30004, l, 0x1006), false,
         prefix + "This this a newer file format which this version of KIVO_Soft has not yet support! \n"
                  "Please update the newest version of KIVO_Soft to open this file!"},
        {"g16.par", File1003(0x30002, MakeLayout(std::vector<int>(16, 1))), false, prefix + "Para Group No. > Limit !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string p = Write(c.file, c.bytes);
        if (c.direct0x1003) {
            EXPECT_FALSE(Direct(PJOB_LOAD_CONFIG_1005, p, *set));
        } else {
            const auto ev = Run(PJOB_LOAD_CONFIG_1005, p);
            // The whole event list is compared, so a refusal may not post a group or a warning
            // before the failure.
            EXPECT_EQ(ev, (std::vector<Ev>{{PEV_FAILED, 0}}));
        }
        EXPECT_EQ(gLastError.get(), c.text);
    }
    // Without definitions (sub-flag bit 0 clear).
    Bytes none = File1003(0x30002, l);
    const std::string p = Write("none.par", none);
    CFileObj fo;
    ASSERT_TRUE(fo.Open(p));
    std::uint32_t s1 = 0;
    ASSERT_TRUE(fo.FindSection(1, s1));
    // Clears the definitions flag in section 1. The entries themselves stay in the file, so the
    // flag alone must be enough for the refusal.
    none.b[s1 + 16] = 0;
    EXPECT_FALSE(Direct(PJOB_LOAD_CONFIG_1005, Write("none.par", none), *set));
    EXPECT_EQ(gLastError.get(), prefix + "No Configurations in this file!");
}

// ---------------------------------------------------------------- hidden groups

TEST_F(ParLoadTest, HiddenGroupsFollowShowHidden) {
    const Layout l = MakeLayout({2, 2, 2, 2, 2, 2, 2, 2}, {3, 1});
    const std::string p = Write("h.par", File1003(0x30002, l));
    for (const int show : {0, 1}) {
        SCOPED_TRACE(show);
        gShowHidden = show;
        set = std::make_unique<PARA_CLASS>();
        IdentityFrom(p, *set);
        const auto ev = Run(PJOB_LOAD_CONFIG_1005, p);
        ASSERT_EQ(ev.back(), (Ev{PEV_CFG_READ_DONE, 0})) << gLastError.get();
        EXPECT_EQ(set->nTotGpNo, show ? 10 : 8);
        // The file's count of hidden groups is kept even when they are not loaded; only nTotGpNo
        // tells whether they are there.
        EXPECT_EQ(set->nHiddenGpNo, 2);
        EXPECT_EQ(Count(ev, PEV_NO_HIDDEN_GROUPS), 0);
        if (show) {
            // Within the set the hidden groups sit at positions 8 and 9, after the visible ones,
            // but are displayed as -1 and -2; the name follows the displayed number and gives H2.
            EXPECT_EQ(set->GetPara(8, 2)->nDispGroup, -1);
            EXPECT_EQ(set->GetPara(9, 0)->nDispGroup, -2);
            EXPECT_EQ(set->GetPara(9, 0)->GetName(), "H2 - 00");
        }
    }
    // Hidden groups asked for, the file has none: 103 first, then the groups.
    gShowHidden = 1;
    const std::string q = Write("v.par", File1003(0x30002, MakeLayout({2, 2})));
    set = std::make_unique<PARA_CLASS>();
    IdentityFrom(q, *set);
    const auto ev = Run(PJOB_LOAD_CONFIG_1005, q);
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[0], (Ev{PEV_NO_HIDDEN_GROUPS, 0}));
    EXPECT_EQ(ev[1], (Ev{PEV_GROUP_START, 2}));
    EXPECT_EQ(ev.back(), (Ev{PEV_CFG_READ_DONE, 0}));
    EXPECT_EQ(set->nTotGpNo, 2);
}

TEST_F(ParLoadTest, Format1005PlacesRecordsByGroupNumber) {
    // 2 visible, 2 hidden (-1, -2), 1 semi-hidden (-3).
    const Layout l = MakeLayout({2, 3}, {2, 1}, {2}, true);
    const std::string p = Write("v.par", File1005(0x30004, l));
    for (const int show : {0, 1}) {
        SCOPED_TRACE(show);
        gShowHidden = show;
        set = std::make_unique<PARA_CLASS>();
        IdentityFrom(p, *set);
        const auto ev = Run(PJOB_LOAD_CONFIG_1005, p);
        ASSERT_EQ(ev.back(), (Ev{PEV_CFG_READ_DONE, 0})) << gLastError.get();
        // The semi-hidden group is the last one: after 2 visible and 2 hidden groups it is at
        // position 4, and without the hidden ones it moves up to 2.
        const int semi = show ? 4 : 2;
        ASSERT_EQ(set->nTotGpNo, semi + 1);
        // Unlike the 0x1003 loader in the test above, this one counts hidden groups only when they
        // are loaded.
        EXPECT_EQ(set->nHiddenGpNo, show ? 2 : 0);
        EXPECT_EQ(set->nSemiHiddenGpNo, 1);
        EXPECT_EQ(set->GroupPosition(-3), semi);
        EXPECT_EQ(Count(ev, PEV_GROUP_START), show ? 5 : 3) << "no event 2 for hidden groups not loaded";
        // 2 + 3 + 2 + 1 + 2 = 10 with the hidden groups, 2 + 3 + 2 = 7 without.
        EXPECT_EQ(Count(ev, PEV_DEF_STORED), show ? 10 : 7);
        EXPECT_EQ(set->GetPara(semi, 1)->nDispGroup, -3);
        EXPECT_EQ(set->GetPara(semi, 1)->nGroup, semi);
        EXPECT_EQ(set->GetPara(semi, 1)->GetMax(), ExpectedMax(-3, 1, true));
        if (show) {
            EXPECT_EQ(set->GetPara(3, 0)->GetMax(), ExpectedMax(-2, 0, true));
        }
        // The values follow the same numbering.
        const auto vals = Run(PJOB_LOAD_PAR, p);
        ASSERT_EQ(vals.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        EXPECT_EQ(set->GetPara(semi, 1)->GetValue(), FileValue(-3, 1));
        EXPECT_EQ(set->GetPara(1, 2)->GetValue(), FileValue(1, 2));
        EXPECT_EQ(Count(vals, PEV_VALUE_READ), show ? 10 : 7);
    }
}

// Visible numbers are positions already, -1 is the first place after the visible groups, and in
// each check here -3 is the last place, nTotGpNo - 1.
TEST_F(ParLoadTest, GroupPositionRule) {
    PARA_CLASS s;
    s.nVisibleGpNo = 5;
    s.nHiddenGpNo = 2;
    s.nTotGpNo = 8;
    EXPECT_EQ(s.GroupPosition(3), 3);
    EXPECT_EQ(s.GroupPosition(-1), 5);
    EXPECT_EQ(s.GroupPosition(-3), 7);
    s.nHiddenGpNo = 0;
    s.nTotGpNo = 6;
    EXPECT_EQ(s.GroupPosition(-3), 5);
    // With 5 visible groups and a total of 6 there is no room for two hidden ones, so the total
    // must decide and not the hidden count: the answer stays 5 instead of 7.
    s.nHiddenGpNo = 2;  // counted but not loaded
    EXPECT_EQ(s.GroupPosition(-3), 5);
}

// ---------------------------------------------------------------- job 11

TEST_F(ParLoadTest, Job11TakesTheValuesAndPassesOverUnknownGroups) {
    // A T file whose value section carries a record of group 9; the set has 8 groups.
    const Layout l = MakeLayout({2, 2, 2, 2, 2, 2, 2, 2});
    const std::string p = Write("t.par", File1003(0x30002, l, 0, {{9, 0}}));
    IdentityFrom(p, *set);
    ASSERT_EQ(Run(PJOB_LOAD_CONFIG_1005, p).back(), (Ev{PEV_CFG_READ_DONE, 0})) << gLastError.get();
    const auto ev = Run(PJOB_LOAD_PAR, p);
    ASSERT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    // The file has 16 records; the one for group 9 is passed over without an event and without
    // ending the job.
    EXPECT_EQ(Count(ev, PEV_VALUE_READ), 15);
    EXPECT_EQ(set->GetPara(0, 0)->GetValue(), 0) << "its record was group 9's";
    EXPECT_EQ(set->GetPara(7, 1)->GetValue(), FileValue(7, 1));
    EXPECT_EQ(std::string(gFileModelInfo.szModel), "sectioned");
    EXPECT_EQ(gFileModelInfo.nModel1, 7);

    // An R7 file: 32-bit values and the path memos.
    set = std::make_unique<PARA_CLASS>();
    const std::string r7 = Write("r7.par", File1003(0x30004, MakeLayout({3, 2})));
    IdentityFrom(r7, *set);
    ASSERT_EQ(Run(PJOB_LOAD_CONFIG_1005, r7).back(), (Ev{PEV_CFG_READ_DONE, 0}));
    // The file holds an empty memo for path 6, and it must replace this text: empty memos are
    // loaded, not skipped.
    set->asPrMemo[6] = "old";
    const auto ev7 = Run(PJOB_LOAD_PAR, r7);
    ASSERT_EQ(ev7.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    EXPECT_EQ(set->GetPara(1, 1)->GetValue(), 0x10000 + FileValue(1, 1));
    EXPECT_EQ(set->asPrMemo[5], "path five");
    EXPECT_EQ(set->asPrMemo[6], "");
}

TEST_F(ParLoadTest, KFileSetsThreeValueSlots) {
    const std::string p = Write("k.par", File1003(0x30006, MakeLayout({2, 2}), 3));
    IdentityFrom(p, *set);
    ASSERT_EQ(Run(PJOB_LOAD_CONFIG_1005, p).back(), (Ev{PEV_CFG_READ_DONE, 0})) << gLastError.get();
    EXPECT_EQ(gAxisCount.load(), 3);
    ASSERT_EQ(Run(PJOB_LOAD_PAR, p).back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    // The slots must hold 1101, 2101 and 3101, the values of section 24; the single value of
    // section 14 would be 65637.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(set->GetPara(1, 1)->GetValueAt(s), 1000 * (s + 1) + FileValue(1, 1));
}

// A value of the file its parameter may not hold refuses that record: the
// parameter keeps its value, the others load, and the worker lists it. A
// 16-bit word is read with the parameter's sign.
TEST_F(ParLoadTest, Job11RefusesAValueItsParameterMayNotHold) {
    struct Case {
        std::uint32_t dev;
        // The record as it stands in the file, low byte first: group 1, index 1, then the value,
        // 0x10065 in the wide file and 101 in the other.
        std::vector<std::uint8_t> record, value;  // P1-01's record, the value written instead
        const char* why;
    } const kCases[] = {
        {0x30004, {1, 0, 1, 0, 101, 0, 1, 0}, {0, 0, 0x20, 0}, "Greater than  1058587"},  // 32-bit: 0x200000
        {0x30002, {1, 0, 1, 0, 101, 0}, {0x40, 0x9C}, "Less than  0"},                   // 16-bit: 40000 is -25536
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dev);
        Bytes f = File1003(c.dev, MakeLayout({2, 3}));
        const auto at = std::search(f.b.begin(), f.b.end(), c.record.begin(), c.record.end());
        ASSERT_NE(at, f.b.end());
        // The search covers the whole file, so the pattern must occur only once; a second match
        // would mean that the bytes changed below might not be the value record.
        ASSERT_EQ(std::search(at + 1, f.b.end(), c.record.begin(), c.record.end()), f.b.end());
        // Four bytes on, past group and index, so only the value changes and the record still
        // names P1-01.
        std::copy(c.value.begin(), c.value.end(), at + 4);
        const std::string p = Write("bad.par", f);
        set = std::make_unique<PARA_CLASS>();
        IdentityFrom(p, *set);
        ASSERT_EQ(Run(PJOB_LOAD_CONFIG_1005, p).back(), (Ev{PEV_CFG_READ_DONE, 0})) << gLastError.get();
        // Neither the default 0 nor the file's 101, so a parameter that still holds 5 afterwards
        // was really left alone.
        set->GetPara(1, 1)->SetValue(5);
        const auto ev = Run(PJOB_LOAD_PAR, p);
        ASSERT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        // Four of the five records; the refused one posts no value event and does not turn the job
        // into a failure.
        EXPECT_EQ(Count(ev, PEV_VALUE_READ), 4);
        EXPECT_EQ(Count(ev, PEV_FAILED), 0);
        EXPECT_EQ(set->GetPara(1, 1)->GetValue(), 5);
        // The mask drops the 0x10000 that the wide file adds, so one check serves both rows.
        EXPECT_EQ(set->GetPara(1, 2)->GetValue() & 0xFFFF, FileValue(1, 2));
        const std::vector<std::string> refused = thread->RefusedValues();
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].rfind("P1 - 01: ", 0), 0u) << refused[0];
        EXPECT_NE(refused[0].find(c.why), std::string::npos) << refused[0];
        EXPECT_NE(thread->RefusedNote().find("1 value of the file was refused"), std::string::npos);
    }
}

TEST_F(ParLoadTest, CancellingJob11MidGroupPostsNeitherDoneNorFailed) {
    const std::string p = Write("t.par", File1003(0x30002, MakeLayout({6, 6})));
    IdentityFrom(p, *set);
    ASSERT_EQ(Run(PJOB_LOAD_CONFIG_1005, p).back(), (Ev{PEV_CFG_READ_DONE, 0}));
    int seen = 0;
    const auto ev = Run(PJOB_LOAD_PAR, p, [&](const Ev& e) {
        // The values arrive in file order, so the third event belongs to (0, 2). That value is
        // already in the set when the job is cancelled, which the check below relies on.
        if (e.w == PEV_VALUE_READ && ++seen == 3) {
            thread->Command = 0;  // the window cancels
            return false;
        }
        return true;
    });
    EXPECT_EQ(Count(ev, PEV_VALUE_READ), 3);
    EXPECT_EQ(Count(ev, PEV_VALUES_DONE), 0);
    EXPECT_EQ(Count(ev, PEV_FAILED), 0);
    EXPECT_EQ(set->GetPara(0, 2)->GetValue(), FileValue(0, 2));
    EXPECT_EQ(set->GetPara(0, 4)->GetValue(), 0) << "not reached";
}

// ---------------------------------------------------------------- job 25

TEST_F(ParLoadTest, Job25OpensAParFileWithItsDefinitionsAndValues) {
    const std::string p = Write("open.PAR", File1003(0x30004, MakeLayout({3, 2})));
    // IdentityFrom is not called here: unlike job 5, job 25 has to set the device and the firmware
    // from the file itself.
    const auto ev = Run(PJOB_OPEN_FILE, p);
    ASSERT_FALSE(ev.empty());
    ASSERT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    EXPECT_EQ(Count(ev, PEV_CFG_READ_DONE), 1);
    EXPECT_EQ(Count(ev, PEV_VALUE_READ), 5);
    EXPECT_EQ(set->Device.DeviceTypeCode(), DEV_R7);
    EXPECT_EQ(set->Device.firmware, 1003);
    EXPECT_EQ(set->GetPara(1, 1)->GetValue(), 0x10000 + FileValue(1, 1));
    EXPECT_TRUE(CfiHas("R7-Ver1003"));

    // The same file without definitions takes them from the store now.
    Bytes noDefs = File1003(0x30004, MakeLayout({3, 2}));
    CFileObj fo;
    ASSERT_TRUE(fo.Open(p));
    std::uint32_t s1 = 0;
    ASSERT_TRUE(fo.FindSection(1, s1));
    // The offset was found in the first file. It fits this one too because both were built with
    // the same arguments, so their bytes are equal up to this change.
    noDefs.b[s1 + 16] = 0;
    set = std::make_unique<PARA_CLASS>();
    const auto ev2 = Run(PJOB_OPEN_FILE, Write("nodefs.par", noDefs));
    ASSERT_EQ(ev2.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    // PEV_CFG_LOADED is the event for definitions from the store, PEV_CFG_READ_DONE the one for
    // those read from the file. The section needed here was stored by the open above.
    EXPECT_EQ(Count(ev2, PEV_CFG_LOADED), 1);
    EXPECT_EQ(set->GetPara(1, 1)->GetValue(), 0x10000 + FileValue(1, 1));
}

TEST_F(ParLoadTest, Job25RefusesWhatItCannotOpenAndKeepsTheSet) {
    // A loaded set that the refusals must leave alone.
    const std::string good = Write("good.par", File1003(0x30002, MakeLayout({2, 2})));
    ASSERT_EQ(Run(PJOB_OPEN_FILE, good).back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    const std::string open = "Open file failed!: \n\n";
    Bytes damaged = File1003(0x30004, MakeLayout({3, 2}));
    // The memos of section 8 stand last in this file, so the cut leaves the definitions whole and
    // the job fails only at its last step, the values.
    damaged.b.resize(damaged.size() - 200);
    Bytes defsCut = File1003(0x30004, MakeLayout({3, 2}), 0, {}, true);
    // 16 of the 20 bytes are the zeros that close the section, so the last entry, P1-1, lacks only
    // four. Its block is complete, and the entry must still be refused.
    defsCut.b.resize(defsCut.size() - 20);  // into the reserved bytes of the last entry
    int py = 0;
    std::string made = test::WriteLegacyWorkbooks(dir, &py);
    // The workbooks used below come from these helpers, so the test cannot go on without them;
    // their output is shown when one fails.
    ASSERT_EQ(py, 0) << made;
    made = test::WriteLargeLegacyWorkbook(dir, &py);
    ASSERT_EQ(py, 0) << made;
    made = test::WriteLargeOpenXmlWorkbooks(dir, &py);
    ASSERT_EQ(py, 0) << made;
    const std::string tooLarge = open + "Read Version from Excel File Error! :\nThe workbook is too large: ";
    const std::string legacy =
        open + "Read Version from Excel File Error! :\nThe Excel 97-2003 workbook could not be read: ";
    // Each row gives a file and the start of the text expected for it. Only the start is compared,
    // since some texts go on with details of the step that failed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Write("list.txt", Bytes{}),
         open + "Read Version from Text File Error! :\nThe file holds no header information"},
        {dir.file("long.xls"), legacy},
        {dir.file("cut.xls"), legacy},
        {Write("list.xls", Bytes{}), open + "Read Version from Excel File Error! :\nThe file is no Excel workbook!"},
        {dir.file("large.xls"), tooLarge + "its texts come to more than 64 MiB!"},
        {dir.file("shared.xlsx"), tooLarge + "its texts come to more than 64 MiB!"},
        {dir.file("many.xlsx"), tooLarge + "more than 1048576 of its cells hold something!"},
        {Write("list.abc", Bytes{}), open + "Don't support this file format!"},
        {dir.file("missing.par"), open + "File not Exists !"},
        {Write("v6.par", File1005(0x30004, MakeLayout({2}), 0x1006)),
         open + "Open Parameter File of PAR Format Failed!"},
        {Write("cut.par", damaged), open + "Load Para from File Error !\n\n"},
        {Write("cut6.par", defsCut), open + "Load Config from Parameter File Error !, At P1-1\n\n"},
    };
    for (const auto& [path, prefix] : cases) {
        SCOPED_TRACE(path);
        const auto ev = Run(PJOB_OPEN_FILE, path);
        EXPECT_EQ(ev, (std::vector<Ev>{{PEV_FAILED, 0}}));
        EXPECT_EQ(gLastError.get().rfind(prefix, 0), 0u) << gLastError.get();
        // Most of the refused .par files name an R7 device. Finding DEV_T here shows that the
        // identity is not taken over before the whole open has succeeded.
        EXPECT_EQ(set->Device.DeviceTypeCode(), DEV_T);
        EXPECT_EQ(set->nTotGpNo, 2);
        EXPECT_EQ(set->GetPara(1, 1)->GetValue(), FileValue(1, 1));
    }
}

// A Stop that comes while job 25 looks the file's version up a second time
// (after its first test of the job code) is not lost.
TEST_F(ParLoadTest, Job25TakesAStopBetweenItsTestAndItsNextStep) {
    const std::string withDefs = Write("open.PAR", File1003(0x30004, MakeLayout({3, 2})));
    // This first open fills the store with the R7 section that the second open will look up, and
    // gives the set the values it must keep.
    ASSERT_EQ(Run(PJOB_OPEN_FILE, withDefs).back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    const std::int64_t value = set->GetPara(1, 1)->GetValue();
    Bytes noDefs = File1003(0x30004, MakeLayout({3, 2}));
    CFileObj fo;
    ASSERT_TRUE(fo.Open(withDefs));
    std::uint32_t s1 = 0;
    ASSERT_TRUE(fo.FindSection(1, s1));
    noDefs.b[s1 + 16] = 0;  // no definitions: they come from the store
    const std::string path = Write("nodefs.par", noDefs);

    // The store becomes a pipe: each look-up waits until the test feeds it,
    // and the Stop lands while the second one waits.
    const std::string cfi = dir.file("CfgAll.cfi");
    std::ifstream in(cfi, std::ios::binary);
    const std::string store((std::istreambuf_iterator<char>(in)), {});
    in.close();
    ASSERT_FALSE(store.empty());
    std::filesystem::remove(cfi);
    // Opening a pipe for reading waits until someone opens it for writing, so the worker stops at
    // each look-up for as long as the feeder likes.
    ASSERT_EQ(::mkfifo(cfi.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> opens{0};
    std::thread feeder([&] {
        while (!stop) {
            // With O_NONBLOCK this open fails while nobody is reading, instead of waiting. A
            // success therefore means that the worker is in a look-up, and the loop can still
            // notice `stop` when no further one comes.
            const int fd = ::open(cfi.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // Command is cleared before any data is written, so the worker is still waiting for
            // the store when the Stop arrives and cannot have gone past the look-up.
            if (++opens == 2) thread->Command = 0;  // Stop
            // The descriptor does not block, so the store has to fit into the pipe at once; a
            // larger one would be written in part and fail this check.
            EXPECT_EQ(::write(fd, store.data(), store.size()), static_cast<ssize_t>(store.size()));
            ::close(fd);
            // Gives the worker time to see the end of the data and close the pipe. Opening it
            // again too early would reach the same reader and count one look-up twice.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto ev = Run(PJOB_OPEN_FILE, path);
    // Set only after the job has ended, since the worker would wait for good without a feeder; the
    // join must come before the locals the thread uses go away.
    stop = true;
    feeder.join();
    // A third look-up would mean that the worker went on after the Stop.
    EXPECT_EQ(opens.load(), 2);
    EXPECT_EQ(ev, std::vector<Ev>{});  // cancelled: no definitions, no values, no failure
    EXPECT_EQ(set->Device.DeviceTypeCode(), DEV_R7);
    ASSERT_EQ(set->nTotGpNo, 2);
    EXPECT_EQ(set->GetPara(1, 1)->GetValue(), value);
}

}  // namespace

namespace {

// Our own writer's K and R7S files (definitions in section 6) open again.
TEST_F(ParLoadTest, OwnKAndR7SFilesOpenAgain) {
    for (const std::uint32_t dev : {0x30006u, 0x30008u}) {
        SCOPED_TRACE(dev);
        std::filesystem::remove(dir.file("CfgAll.cfi"));
        set = std::make_unique<PARA_CLASS>();
        // The K file needs section 24 for its three value slots; the R7S file is built without it.
        const std::string src = Write("src.par", File1003(dev, MakeLayout({3, 2}), dev == 0x30006u ? 3 : 0));
        ASSERT_EQ(Run(PJOB_OPEN_FILE, src).back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        const std::string saved = dir.file("saved.par");
        // The name is set directly because the save does not go through Run, which would treat it
        // as a file to be read.
        thread->SetFileName(saved);
        const auto save = RunJob(
            PJOB_SAVE_PAR, set.get(), [](std::intptr_t) { return false; }, {}, 60);
        ASSERT_FALSE(save.empty());
        ASSERT_EQ(save.back(), (Ev{PEV_SAVE_DONE, PJOB_SAVE_PAR})) << gLastError.get();
        std::filesystem::remove(dir.file("CfgAll.cfi"));  // the definitions must come from the file
        auto back = std::make_unique<PARA_CLASS>();
        // Leaves the set that was saved in `back`, so its values can be compared with those of the
        // file, and makes the empty one the target of the next job.
        std::swap(set, back);
        const auto ev = Run(PJOB_OPEN_FILE, saved);
        ASSERT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        EXPECT_EQ(Count(ev, PEV_CFG_READ_DONE), 1);
        ASSERT_EQ(set->nTotGpNo, 2);
        EXPECT_EQ(set->GetPara(1, 1)->bNewLayout, 1);
        EXPECT_EQ(set->GetPara(1, 1)->GetMax(), ExpectedMax(1, 1, true));
        EXPECT_EQ(set->GetPara(1, 1)->GetValue(), back->GetPara(1, 1)->GetValue());
    }
}

}  // namespace

namespace {

// Job 25 opens every form that job 5 reads the definitions of, the forms
// without a section directory included.
TEST_F(ParLoadTest, Job25OpensEveryFormWithDefinitions) {
    // Five parameters, so the entries take 200 bytes in the 40-byte form.
    const Layout l = MakeLayout({3, 2});
    const FormCase cases[] = {
        {"0x2319", [](const Layout& x) { return File2319(x); }, false, ""},
        {"0x231A 0x1001", [](const Layout& x) { return FileOld(0x231A, 0x1001, 0x30002, x); }, false, ""},
        {"0x6730 0x1001", [](const Layout& x) { return FileOld(0x6730, 0x1001, 0x30002, x); }, false, ""},
        {"0x6730 0x1002", [](const Layout& x) { return FileOld(0x6730, 0x1002, 0x30002, x); }, false, ""},
        {"0x6730 0x1002 R7", [](const Layout& x) { return FileOld(0x6730, 0x1002, 0x30004, x); }, true, ""},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a store the definitions can only come from the file, which is the point of each
        // row.
        std::filesystem::remove(dir.file("CfgAll.cfi"));
        set = std::make_unique<PARA_CLASS>();
        Bytes f = c.build(l);
        if (c.wide) {
            // The 32-bit families' blocks in the 40-byte entries.
            const Bytes wide = Entries40(l, true);
            // The entries are the last thing in this form and have the same size in both layouts,
            // so copying over the last 200 bytes replaces each entry exactly and moves nothing
            // else.
            std::copy(wide.b.begin(), wide.b.end(), f.b.end() - static_cast<std::ptrdiff_t>(wide.size()));
        }
        const auto ev = Run(PJOB_OPEN_FILE, Write("form.par", f));
        ASSERT_FALSE(ev.empty());
        ASSERT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        EXPECT_EQ(Count(ev, PEV_CFG_READ_DONE), 1);
        ExpectDefinitions(*set, l, 2, c.wide);
        // The builders write 1003 as the first value in place of FileValue(0, 0), which would be 0
        // and could not be told from a value that was never loaded.
        EXPECT_EQ(set->GetPara(0, 0)->GetValue(), 1003);
        EXPECT_EQ(set->GetPara(1, 1)->GetValue(), FileValue(1, 1));
    }
}

}  // namespace
