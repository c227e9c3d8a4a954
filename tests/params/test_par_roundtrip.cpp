// Open, save and open again: .par files of every family and every form the
// program reads, built here byte by byte from the format's tables, go
// through job 25 (open), job 21 (save) and job 25 again. Both opened sets
// must agree in every field of every record, in both versions, the path
// memos and the model information; a file of the form the writer writes
// comes back byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ParFiles.h"
#include "ParaJobTest.h"
#include "params/FileObj.h"
#include "shell/DevFlags.h"
#include "shell/MainState.h"

using namespace kivo;
using namespace kivo::test;

namespace {

using parfile::Bytes;
using parfile::F16;
using parfile::P16;
using parfile::Sectioned;

bool WideFamily(std::uint32_t dev) {
    const std::uint32_t s = dev & 0xFFFF;
    return s == 4 || s == 5 || s == 6 || s == 8;
}

// One file: its device, form, groups and versions.
struct ParCase {
    const char* name;
    std::uint32_t dev;
    std::uint16_t format;                    // 0x1002, 0x1003 or 0x1005
    std::vector<int> visible, hidden, semi;  // parameters of each group
    bool defs = true;
    bool showHidden = false;
    bool defsInSection5 = false;  // 0x1003 of a 32-bit family: old-layout definitions in section 5
    std::uint16_t cfgVer = 1003, paraVer = 1003;
};

// The content of a case's file, group by group in file order.
class ParModel {
public:
    explicit ParModel(const ParCase& c) : c(c) {
        for (std::size_t i = 0; i < c.visible.size(); ++i) Add(c.visible[i], static_cast<int>(i));
        for (std::size_t h = 0; h < c.hidden.size(); ++h)
            Add(c.hidden[h], c.format == 0x1005 ? -1 - static_cast<int>(h) : static_cast<int>(counts.size()));
        for (int n : c.semi) Add(n, c.format == 0x1005 ? -3 : static_cast<int>(counts.size()));
        wide = WideFamily(c.dev);
        if (c.format == 0x1002)
            newLayout = wide;
        else if (c.format == 0x1003)
            newLayout = wide && !c.defsInSection5;
        else
            newLayout = c.dev == 0x30004 || c.dev == 0x30005;
        slots = c.dev == 0x30006 ? 3 : 1;
        fits16 = !wide || c.format == 0x1002;
    }

    const ParCase& c;
    std::vector<int> counts, numbers;  // per file group: parameters, group number in the records
    bool wide = false, newLayout = false, fits16 = true;
    int slots = 1;

    int G() const { return static_cast<int>(counts.size()); }
    int N() const {
        int n = 0;
        for (int x : counts) n += x;
        return n;
    }
    bool Is32(int k) const { return newLayout && k % 2 == 0; }

    // The definition block of parameter k of file group g (word 15 zero, as
    // the loaders keep it).
    void Block(int g, int k, std::uint16_t* w) const {
        std::fill(w, w + 16, 0);
        if (newLayout) {
            const bool is32 = Is32(k);
            const std::int32_t max = is32 ? 200000 + 100 * g + k : 30000 - k;
            const std::int32_t min = is32 ? -200000 - k : -1000 - g;
            const std::int32_t def = 10 * g + k;
            w[0] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(max) >> 16);
            w[1] = static_cast<std::uint16_t>(max & 0xFFFF);
            w[2] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(min) >> 16);
            w[3] = static_cast<std::uint16_t>(min & 0xFFFF);
            w[4] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(def) >> 16);
            w[5] = static_cast<std::uint16_t>(def & 0xFFFF);
            w[6] = static_cast<std::uint16_t>((is32 ? 0x2000 : 0) | (1 + k % 3));
            w[7] = static_cast<std::uint16_t>(g & 0xFF);
            w[8] = static_cast<std::uint16_t>('A' + (g & 7)), w[9] = static_cast<std::uint16_t>('a' + k % 26);
            w[11] = 0x6D6D;
        } else {
            w[0] = static_cast<std::uint16_t>(30000 + k);
            w[1] = static_cast<std::uint16_t>(-300 - (g & 0xFF));
            w[2] = static_cast<std::uint16_t>(k);
            w[3] = static_cast<std::uint16_t>(0x0002 | ((k % 3) << 8));
            w[4] = k == 1 ? 0x2000 : 0;
            w[5] = 'P', w[6] = static_cast<std::uint16_t>('0' + (g & 7)), w[7] = '-';
            w[8] = static_cast<std::uint16_t>('0' + k % 10);
            w[10] = 'm', w[11] = 'm';
        }
    }
    // Value of slot s of parameter k of file group g.
    std::int32_t Value(int g, int k, int s) const {
        const int gi = g < 0 ? 20 - g : g;
        const std::int32_t sign = k % 4 == 3 ? -1 : 1;
        if (Is32(k) && !fits16) return sign * (70000 + 1000 * gi + 10 * k + s);
        return sign * (100 * gi + 10 * k + 1 + s);
    }
    // The 38-byte model information record.
    static Bytes Model() {
        Bytes m;
        const char comment[] = "Line 4 conveyor";
        for (std::size_t i = 0; i < 31; ++i) m.u8(i < sizeof comment - 1 ? comment[i] : 0);
        m.u8('A').u8('7').u8(0);
        return m.u16(0xFFFE).u16(0x1234);
    }
    static std::string Memo(int p) {
        if (p == 0) return "Home";
        if (p == 5) return "path five";
        if (p == 63) return std::string(140, 'z');
        return "";
    }

    Bytes File() const { return c.format == 0x1002 ? File1002() : c.format == 0x1003 ? File1003() : File1005(); }

private:
    void Add(int count, int number) {
        counts.push_back(count);
        numbers.push_back(number);
    }
    // Records in file order: f(file group, position).
    template <class F>
    void Each(F&& f) const {
        for (int i = 0; i < G(); ++i)
            for (int k = 0; k < counts[static_cast<std::size_t>(i)]; ++k) f(i, k);
    }
    int Num(int i) const { return numbers[static_cast<std::size_t>(i)]; }
    Bytes Defs40() const {
        Bytes d;
        Each([&](int i, int k) {
            std::uint16_t w[16];
            Block(Num(i), k, w);
            for (auto x : w) d.u16(x);
            d.u32(static_cast<std::uint32_t>(Num(i))).u32(static_cast<std::uint32_t>(k));
        });
        return d;
    }
    Bytes Defs48() const {
        Bytes d;
        Each([&](int i, int k) {
            std::uint16_t w[16];
            Block(Num(i), k, w);
            d.u16(static_cast<unsigned>(Num(i))).u16(static_cast<unsigned>(k));
            for (auto x : w) d.u16(x);
            d.zeros(12);
        });
        return d;
    }
    Bytes Memos() const {
        Bytes m;
        m.u16(64).zeros(14);
        for (int p = 0; p < 64; ++p) {
            m.u16(static_cast<unsigned>(p)).u16(0);
            const std::string t = Memo(p);
            for (std::size_t i = 0; i < 140; ++i) m.u8(i < t.size() ? static_cast<unsigned char>(t[i]) : 0);
        }
        return m;
    }
    Bytes Slots(std::size_t n) const {
        Bytes v;
        Each([&](int i, int k) {
            v.u16(static_cast<unsigned>(Num(i))).u16(static_cast<unsigned>(k));
            for (std::size_t s = 0; s < n; ++s)
                v.u32(static_cast<std::uint32_t>(Value(Num(i), k, static_cast<int>(s))));
        });
        return v;
    }

    // Form 0x1002: sub-header at 128, groups at 256, 6-byte value records,
    // the model information behind them, 40-byte definition entries.
    Bytes File1002() const {
        const unsigned g = static_cast<unsigned>(G()), n = static_cast<unsigned>(N());
        const unsigned L = 132 + 4 * g;
        Bytes f;
        f.u16(0x6730).u16(0x1002).u16(0).u32(c.dev).u16(0).padTo(128);
        f.u16(c.defs ? 1 : 0).u16(L).u32(c.cfgVer).u32(c.paraVer).padTo(256);
        f.u16(static_cast<unsigned>(c.visible.size())).u16(static_cast<unsigned>(c.hidden.size()));
        for (int x : counts) f.u32(static_cast<std::uint32_t>(x));
        f.padTo(128 + L);
        Each([&](int i, int k) {
            f.u16(static_cast<unsigned>(Num(i))).u16(static_cast<unsigned>(k));
            f.u16(static_cast<std::uint16_t>(Value(Num(i), k, 0)));
        });
        f.padTo(128 + L + P16(6 * n));
        f.add(Model());
        f.padTo(304 + P16(4 * g + 4) + P16(6 * n));
        return f.add(Defs40());
    }

    // Form 0x1003 exactly as the format's tables give it.
    Bytes File1003() const {
        const std::uint64_t g = static_cast<std::uint64_t>(G()), n = static_cast<std::uint64_t>(N());
        const bool r7 = c.dev == 0x30004, k = c.dev == 0x30006;
        const std::size_t entries = 6 + (r7 ? 1 : 0) + (k ? 1 : 0);
        const std::uint64_t valuesAt = 144 + 16 * entries + 144 + F16(4 * g + 4) + 32;
        Bytes s1;
        s1.u32(c.defs ? 1 : 0).u32(static_cast<std::uint32_t>(valuesAt + 20)).u32(c.cfgVer).u32(c.paraVer).zeros(112);
        Bytes s2;
        s2.u16(static_cast<unsigned>(c.visible.size())).u16(static_cast<unsigned>(c.hidden.size()));
        for (int x : counts) s2.u32(static_cast<std::uint32_t>(x));
        s2.zeros(F16(4 * g + 4) - 4 * g + 12);
        Bytes vals;
        Each([&](int i, int kk) {
            vals.u16(static_cast<unsigned>(Num(i))).u16(static_cast<unsigned>(kk));
            if (wide)
                vals.u32(static_cast<std::uint32_t>(Value(Num(i), kk, 0)));
            else
                vals.u16(static_cast<std::uint16_t>(Value(Num(i), kk, 0)));
        });
        const std::uint64_t vn = (wide ? 8 : 6) * n;
        vals.zeros(F16(vn) + 16 - vn);
        Bytes defs;
        const bool sec6 = wide && !c.defsInSection5;
        if (sec6) {
            defs = Defs48();
            defs.zeros(16);
        } else {
            defs = Defs40();
            defs.zeros(F16(40 * n) + 16 - 40 * n);
        }
        Bytes s7 = Model();
        s7.zeros(10);
        std::vector<std::pair<int, Bytes>> secs{
            {1, s1}, {2, s2}, {wide ? 14 : 13, vals}, {sec6 ? 6 : 5, defs}, {7, s7}};
        if (r7) secs.push_back({8, Memos()});
        if (k) {
            Bytes s24 = Slots(3);
            s24.zeros(F16(16 * n) + 16 - 16 * n);
            secs.push_back({24, s24});
        }
        return Sectioned(0x1003, c.dev, secs);
    }

    // Form 0x1005: axis number, semi-hidden groups, negative group numbers;
    // 32-bit values in section 24, definitions in section 6 for R7 and T7.
    Bytes File1005() const {
        Bytes s1;
        s1.u32(c.defs ? 1 : 0).u32(0).u32(c.cfgVer).u32(c.paraVer).u16(static_cast<unsigned>(slots)).zeros(110);
        Bytes s2;
        s2.u16(static_cast<unsigned>(c.visible.size()))
            .u16(static_cast<unsigned>(c.hidden.size()))
            .u16(static_cast<unsigned>(c.semi.size()))
            .zeros(10);
        for (int i = 0; i < G(); ++i)
            s2.u16(static_cast<unsigned>(Num(i))).u16(static_cast<unsigned>(counts[static_cast<std::size_t>(i)]));
        std::vector<std::pair<int, Bytes>> secs{{1, s1}, {2, s2}};
        if (wide) {
            secs.push_back({24, Slots(static_cast<std::size_t>(slots))});
        } else {
            Bytes vals;
            Each([&](int i, int k) {
                vals.u16(static_cast<unsigned>(Num(i))).u16(static_cast<unsigned>(k));
                vals.u16(static_cast<std::uint16_t>(Value(Num(i), k, 0)));
            });
            secs.push_back({13, vals});
        }
        secs.push_back({newLayout ? 6 : 5, newLayout ? Defs48() : Defs40()});
        Bytes s7 = Model();
        s7.zeros(10);
        secs.push_back({7, s7});
        if (c.dev == 0x30004) secs.push_back({8, Memos()});
        return Sectioned(0x1005, c.dev, secs);
    }
};

// "" when equal, else the first differing offset and both bytes there.
std::string FirstDiff(const Bytes& got, const Bytes& want) {
    const std::size_t n = std::min(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i)
        if (got.b[i] != want.b[i])
            return "offset " + std::to_string(i) + ": " + std::to_string(got.b[i]) + " instead of " +
                   std::to_string(want.b[i]);
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    return "";
}

// What one open gives: the set and the model information.
struct Opened {
    std::unique_ptr<PARA_CLASS> set;
    MODEL_INFO model;
    bool ok = false;  // job 25 ended with its end event
};

// Every field of every record, the identity and both versions, the group
// layout, the memos and the model information of two opened sets.
void ExpectSameSet(const Opened& a, const Opened& b) {
    const PARA_CLASS& x = *a.set;
    const PARA_CLASS& y = *b.set;
    EXPECT_EQ(x.Device.family, y.Device.family);
    EXPECT_EQ(x.Device.series, y.Device.series);
    EXPECT_EQ(x.Device.subtype, y.Device.subtype);
    EXPECT_EQ(x.Device.firmware, y.Device.firmware) << "definition version";
    EXPECT_EQ(x.Device.extra, y.Device.extra);
    EXPECT_EQ(x.nParaVer, y.nParaVer) << "parameter version";
    EXPECT_EQ(x.bForeignVer, y.bForeignVer);
    ASSERT_EQ(x.nTotGpNo, y.nTotGpNo);
    EXPECT_EQ(x.nVisibleGpNo, y.nVisibleGpNo);
    for (int g = 0; g < x.nTotGpNo; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        ASSERT_EQ(x.GetGroupCount(g), y.GetGroupCount(g));
        for (int k = 0; k < x.GetGroupCount(g); ++k) {
            SCOPED_TRACE("position " + std::to_string(k));
            const CPara_Info& p = *x.GetPara(g, k);
            const CPara_Info& q = *y.GetPara(g, k);
            for (int s = 0; s < kValueSlots; ++s) {
                EXPECT_EQ(p.nValue[s], q.nValue[s]) << "slot " << s;
                EXPECT_EQ(p.nPrevValue[s], q.nPrevValue[s]) << "slot " << s;
            }
            EXPECT_EQ(0, std::memcmp(p.szCode, q.szCode, sizeof p.szCode));
            EXPECT_EQ(0, std::memcmp(p.szUnit, q.szUnit, sizeof p.szUnit));
            for (int w = 0; w < kDefWords; ++w) EXPECT_EQ(p.wDef[w], q.wDef[w]) << "word " << w;
            EXPECT_EQ(p.nGroup, q.nGroup);
            EXPECT_EQ(p.nIndex, q.nIndex);
            EXPECT_EQ(p.nDispGroup, q.nDispGroup);
            EXPECT_EQ(p.bModified, q.bModified);
            EXPECT_EQ(p.bNewLayout, q.bNewLayout);
        }
    }
    for (int m = 0; m < kPathMemoCount; ++m)
        EXPECT_EQ(x.asPrMemo[static_cast<std::size_t>(m)], y.asPrMemo[static_cast<std::size_t>(m)]) << "memo " << m;
    EXPECT_EQ(0, std::memcmp(a.model.szModel, b.model.szModel, sizeof a.model.szModel));
    EXPECT_EQ(a.model.nModel1, b.model.nModel1);
    EXPECT_EQ(a.model.nModel2, b.model.nModel2);
}

// The first open against the file's own content.
void ExpectFileContent(const Opened& o, const ParModel& m) {
    const PARA_CLASS& s = *o.set;
    const ParCase& c = m.c;
    EXPECT_EQ(s.Device.DeviceTypeCode(), static_cast<std::int32_t>(c.dev));
    EXPECT_EQ(s.Device.firmware, c.cfgVer);
    EXPECT_EQ(s.nParaVer, c.paraVer);
    // The groups the set holds, in file order.
    std::vector<int> held;
    for (std::size_t i = 0; i < m.counts.size(); ++i) {
        const bool hidden = i >= c.visible.size() && i < c.visible.size() + c.hidden.size();
        if (!hidden || c.showHidden) held.push_back(static_cast<int>(i));
    }
    ASSERT_EQ(s.nTotGpNo, static_cast<int>(held.size()));
    for (int g = 0; g < s.nTotGpNo; ++g) {
        const int fi = held[static_cast<std::size_t>(g)];
        const int number = m.numbers[static_cast<std::size_t>(fi)];
        ASSERT_EQ(s.GetGroupCount(g), m.counts[static_cast<std::size_t>(fi)]) << "group " << g;
        for (int k = 0; k < s.GetGroupCount(g); ++k) {
            SCOPED_TRACE("P" + std::to_string(g) + "-" + std::to_string(k));
            const CPara_Info& p = *s.GetPara(g, k);
            EXPECT_EQ(p.nIndex, k);
            EXPECT_EQ(p.nGroup, g);
            EXPECT_EQ(p.bNewLayout, m.newLayout ? 1 : 0);
            // Definitions of the store are the store's: only the file's are checked here.
            std::uint16_t w[16];
            m.Block(number, k, w);
            if (c.defs) {
                EXPECT_EQ(0, std::memcmp(p.wDef, w, sizeof w)) << "definition block";
            }
            if (c.defs && fi >= static_cast<int>(c.visible.size())) {
                EXPECT_EQ(p.nDispGroup, fi < static_cast<int>(c.visible.size() + c.hidden.size())
                                            ? -1 - (fi - static_cast<int>(c.visible.size()))
                                            : -3);
            }
            const int slots = c.format == 0x1002 ? 1 : m.slots;
            for (int sl = 0; sl < slots; ++sl) EXPECT_EQ(p.GetValueAt(sl), m.Value(number, k, sl)) << "slot " << sl;
        }
    }
    if (c.dev == 0x30004 && c.format != 0x1002) {
        for (int p = 0; p < kPathMemoCount; ++p) EXPECT_EQ(s.asPrMemo[static_cast<std::size_t>(p)], ParModel::Memo(p));
    }
    const Bytes model = ParModel::Model();
    EXPECT_EQ(0, std::memcmp(o.model.szModel, model.b.data(), sizeof o.model.szModel));
    EXPECT_EQ(o.model.nModel1, -2);
    EXPECT_EQ(o.model.nModel2, 0x1234);
}

const std::vector<Ev> kSaved = {{PEV_SAVE_DONE, PJOB_SAVE_PAR}};

class ParRoundTripTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        gCfgFromDB = 0;
        m_version = gSoftwareVersionText.get();
        gSoftwareVersionText = "";
    }
    void TearDown() override {
        ParaJobTest::TearDown();
        gSoftwareVersionText = m_version;
    }
    std::string Write(const std::string& name, const Bytes& f) const {
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(f.b.data()), static_cast<std::streamsize>(f.size()));
        return dir.file(name);
    }
    static Bytes Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        Bytes b;
        b.b.assign(std::istreambuf_iterator<char>(in), {});
        return b;
    }
    // Job 25 on a new set; the last event in `last`.
    Opened Open(const std::string& path, Ev* last = nullptr) {
        Opened o;
        o.set = std::make_unique<PARA_CLASS>();
        thread->SetFileName(path);
        thread->SilentFlag = 0;
        const auto waits = [](std::intptr_t w) {
            return w == PEV_GROUP_START || w == PEV_DEF_STORED || w == PEV_VALUE_READ || w == PEV_GROUP_STRUCTURE;
        };
        const auto ev = RunJob(PJOB_OPEN_FILE, o.set.get(), waits, {}, 60);
        const Ev end = ev.empty() ? Ev{-1, -1} : ev.back();
        if (last)
            *last = end;
        else
            EXPECT_EQ(end, (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        o.ok = end == Ev{PEV_VALUES_DONE, 0};
        o.model = gFileModelInfo;
        return o;
    }
    // Job 21 of an opened set, with its model information as the window gives it.
    std::vector<Ev> Save(const Opened& o, const std::string& path) {
        gModelInfo = o.model;
        thread->SetFileName(path);
        return RunJob(
            PJOB_SAVE_PAR, o.set.get(), [](std::intptr_t) { return false; }, {}, 60);
    }

    // One case through open, save, open.
    void RoundTrip(const ParCase& c) {
        gShowHidden = c.showHidden ? 1 : 0;
        const ParModel m(c);
        const Bytes file = m.File();
        const std::string src = Write("src.par", file);
        const Opened first = Open(src);
        if (!first.ok) return;
        ExpectFileContent(first, m);

        const std::string saved = dir.file("saved.par");
        ASSERT_EQ(Save(first, saved), kSaved) << gLastError.get();
        CFileObj fo;
        ASSERT_TRUE(fo.Open(saved)) << gLastError.get();
        EXPECT_EQ(fo.nCfgVer, c.cfgVer);
        EXPECT_EQ(fo.nParaVer, c.paraVer);
        const bool allHeld = c.hidden.empty() || c.showHidden;
        if (c.format == 0x1003 && c.defs && allHeld) {
            const Bytes& want = file;
            EXPECT_EQ(FirstDiff(Read(saved), want), "") << "byte for byte";
        }

        const Opened again = Open(saved);
        if (!again.ok) return;
        ExpectSameSet(first, again);
    }

private:
    std::string m_version;
};

}  // namespace

namespace {

TEST_F(ParRoundTripTest, OpenSaveOpenKeepsEverything) {
    const std::vector<int> v = {3, 2}, h = {2, 1};
    const ParCase cases[] = {
        // The form the writer writes, every family, with and without hidden groups.
        {"R 0x1003", 0x30001, 0x1003, v, {}, {}},
        {"T 0x1003 hidden", 0x30002, 0x1003, v, h, {}, true, true},
        {"R7 0x1003 hidden", 0x30004, 0x1003, v, h, {}, true, true},
        {"R7S 0x1003", 0x30008, 0x1003, v, {}, {}},
        {"T7 0x1003", 0x30005, 0x1003, {4, 1, 3}, {}, {}},
        {"K 0x1003", 0x30006, 0x1003, v, {}, {}},
        {"K 0x1003 section 5", 0x30006, 0x1003, v, {}, {}, true, false, true},
        {"T 0x1003 versions", 0x30002, 0x1003, v, {}, {}, true, false, false, 1003, 1010},
        {"R7 0x1003 hidden not shown", 0x30004, 0x1003, v, h, {}},
        // The older form.
        {"R 0x1002", 0x30001, 0x1002, v, {}, {}},
        {"T 0x1002 hidden", 0x30002, 0x1002, v, h, {}, true, true},
        {"R7 0x1002", 0x30004, 0x1002, v, {}, {}},
        {"R7S 0x1002", 0x30008, 0x1002, v, {}, {}},
        {"T7 0x1002", 0x30005, 0x1002, v, {}, {}, true, false, false, 1003, 1010},
        {"K 0x1002", 0x30006, 0x1002, v, {}, {}},
        // The newer form, semi-hidden groups among them.
        {"R 0x1005", 0x30001, 0x1005, v, {}, {}},
        {"T 0x1005 hidden and semi", 0x30002, 0x1005, v, {2, 2}, {3}, true, true},
        {"R7 0x1005 hidden and semi", 0x30004, 0x1005, v, {1, 2}, {2}, true, true},
        {"R7S 0x1005", 0x30008, 0x1005, v, {}, {}},
        {"T7 0x1005 hidden", 0x30005, 0x1005, v, {2, 2}, {}, true, true},
        {"K 0x1005 hidden not shown", 0x30006, 0x1005, v, {2}, {}, true, false, false, 1002, 1011},
    };
    for (const ParCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoundTrip(c);
        // Without definitions: those of the store, which the file with them
        // has put there. The store decodes definitions by the family, keeps
        // no semi-hidden group and numbers hidden groups of the old layout
        // like visible ones: such sets come from the store otherwise than
        // from their file, so they are left out here.
        const ParModel m(c);
        const bool oldHidden = !m.newLayout && c.showHidden && !c.hidden.empty();
        if (m.newLayout != m.wide || !c.semi.empty() || oldHidden) continue;
        ParCase bare = c;
        bare.defs = false;
        SCOPED_TRACE("without definitions");
        RoundTrip(bare);
    }
}

// A semi-hidden group without the hidden groups before it has no place in
// the written form: the save fails with a text that says so and leaves no
// file.
TEST_F(ParRoundTripTest, ASemiHiddenGroupWithoutTheHiddenOnesIsNotSaved) {
    const ParCase c{"T 0x1005 semi", 0x30002, 0x1005, {3, 2}, {2, 1}, {2}};
    const ParModel m(c);
    const Opened o = Open(Write("semi.par", m.File()));
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.set->nTotGpNo, 3);
    ASSERT_EQ(o.set->nSemiHiddenGpNo, 1);
    const std::string saved = dir.file("saved.par");
    EXPECT_EQ(Save(o, saved), (std::vector<Ev>{{PEV_SAVE_FAILED, PJOB_SAVE_PAR}}));
    EXPECT_EQ(gLastError.get(),
              "Save to Parameter File Failed !(*.par)\n\n"
              "Write Section 2 : Group Information Semi-Hidden Group no. write error !\n"
              "This file format keeps the semi-hidden group H3 only behind the hidden groups H1 and H2: open the "
              "file with the hidden parameters enabled and save it again.");
    EXPECT_FALSE(std::filesystem::exists(saved));
}

}  // namespace

namespace {

// The value records of section 24 are read in the width the file gives
// them, not in the number of slots in use: a K set of a one- or two-axis
// drive takes every value of a file saved with three.
TEST_F(ParRoundTripTest, KValuesAreReadInTheFilesRecordWidth) {
    const ParCase c{"K 0x1003", 0x30006, 0x1003, {3, 2}, {}, {}};
    const ParModel m(c);
    const std::string path = Write("k.par", m.File());
    Opened o = Open(path);
    ASSERT_TRUE(o.ok);
    for (const int axes : {1, 2}) {
        SCOPED_TRACE(axes);
        for (int g = 0; g < o.set->nTotGpNo; ++g)
            for (int k = 0; k < o.set->GetGroupCount(g); ++k)
                for (int s = 0; s < kValueSlots; ++s) o.set->GetPara(g, k)->SetValueAt(0, s);
        gAxisCount = axes;
        thread->SetFileName(path);
        thread->SilentFlag = 1;
        thread->PrimarySet = o.set.get();
        thread->Command = PJOB_LOAD_PAR;
        ASSERT_TRUE(thread->Load_Para_from_ParFile()) << gLastError.get();
        thread->Command = 0;
        for (int g = 0; g < o.set->nTotGpNo; ++g)
            for (int k = 0; k < o.set->GetGroupCount(g); ++k)
                for (int s = 0; s < kValueSlots; ++s)
                    EXPECT_EQ(o.set->GetPara(g, k)->GetValueAt(s), m.Value(g, k, s)) << g << "-" << k << " slot " << s;
    }
}

}  // namespace
