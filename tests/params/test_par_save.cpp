// Saving a parameter set as a .par file (job 21, format 0x1003): the bytes
// against golden files built here from the layout tables, the file read
// back by CFileObj, the failure texts and events, and failed saves (read-only
// folder, a file size limit half-way, a missing folder, a folder in the
// target's place) that leave the old file as it was and no temporary file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/ComLock.h"
#include "params/FileObj.h"
#include "params/ParaThread.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

// ------------------------------------------------------------ test data --

// Little-endian byte builder for the golden files.
struct LE {
    // Bytes in file order. The builder methods append and return the builder, so a record reads as
    // one chain, and size() doubles as the current file offset.
    Bytes b;
    LE& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first: 0x6730 is stored as 30 67. u32 builds on this, so its low word comes before
    // its high word.
    LE& u16(std::uint16_t v) { return u8(v & 0xFF).u8(static_cast<std::uint8_t>(v >> 8)); }
    LE& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(static_cast<std::uint16_t>(v >> 16)); }
    LE& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    LE& str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A section head takes 16 bytes: 2 for the id, 4 for the size, 10 blank. The size passed in
    // counts these 16 bytes too.
    LE& head(std::uint16_t id, std::uint32_t size) { return u16(id).u32(size).zeros(10); }
    std::size_t size() const { return b.size(); }
};

// One parameter as the test describes it.
struct TPara {
    std::int32_t index;
    bool is32;                      // new layout: a 32-bit value (ATTR_708 bit 13)
    // A 16-bit parameter uses just the low word of these numbers, see Raw32.
    std::array<std::int32_t, 3> v;  // value of each slot
};

// A set as the test describes it; groups after `visible` are hidden ones.
struct TSet {
    std::int16_t series = 4;
    std::int16_t subtype = 0;
    std::int32_t firmware = 1003;
    // When set, the first version field of section 1 takes `latest` in place of `firmware`; the
    // second one holds `firmware` either way.
    bool foreign = false;
    std::int32_t latest = 0;
    int visible = 0;
    int hidden = 0;
    // Indexed by group, then by position in the group. The position is not the parameter's index
    // number: R7Set has index 5 at position 2.
    std::vector<std::vector<TPara>> groups;
    std::array<std::string, kPathMemoCount> memos;
};

// Chooses between the two layouts: these series get sections 14 and 6 (32-bit values), the others
// sections 13 and 5 (16-bit values). MakeSet and Golden both ask here, so a set and its expected
// file agree on the layout.
bool WideSeries(int s) { return s == 4 || s == 5 || s == 6 || s == 8; }

// The definition block of a parameter, distinct for each.
std::array<std::uint16_t, 16> DefBlock(bool wide, int g, int k, bool is32) {
    std::array<std::uint16_t, 16> w{};
    // Group in the top hex digit, position in the next, word number in the lowest: group 1,
    // position 2, word 3 gives 0x2203. Blocks of different parameters differ as long as positions
    // stay below 16. A wrong block in the file thus shows which parameter it came from.
    for (int i = 0; i < 16; ++i) w[i] = static_cast<std::uint16_t>(0x1000 * (g + 1) + 0x100 * k + i);
    // One word of the pattern is overwritten, because it must say how the value is read rather
    // than carry a test number.
    if (wide)
        w[6] = is32 ? 0x2000 : 0x0000;  // ATTR_708: 32-bit or signed 16-bit
    else
        w[3] = 0x0002;  // old layout, signed
    return w;
}

// Turns the description into a live set. Group total and group counts go in before AllocateGroups,
// and the parameters are filled after it, since GetPara hands out the entries that the allocation
// made.
std::unique_ptr<PARA_CLASS> MakeSet(const TSet& t) {
    const bool wide = WideSeries(t.series);
    auto set = std::make_unique<PARA_CLASS>();
    set->DeleteAllocation();
    set->SetDevice(DeviceID{3, t.series, t.subtype, t.firmware, 0, 0});
    set->SetGroupTotal(static_cast<int>(t.groups.size()));
    for (std::size_t g = 0; g < t.groups.size(); ++g)
        set->SetGroupCount(static_cast<int>(g), static_cast<int>(t.groups[g].size()));
    set->nVisibleGpNo = t.visible;
    set->nHiddenGpNo = t.hidden;
    set->bForeignVer = t.foreign;
    set->nLatestVer = t.latest;
    set->asPrMemo = t.memos;
    EXPECT_TRUE(set->AllocateGroups());
    for (int g = 0; g < static_cast<int>(t.groups.size()); ++g) {
        for (int k = 0; k < static_cast<int>(t.groups[g].size()); ++k) {
            const TPara& tp = t.groups[g][k];
            CPara_Info* p = set->GetPara(g, k);
            const auto def = DefBlock(wide, g, k, tp.is32);
            p->LoadDefinition(def.data(), wide);
            p->nGroup = g;
            p->nIndex = tp.index;
            // Hidden groups get negative display numbers counting down from -1: with two visible
            // groups, group 2 becomes -1 and group 3 would become -2.
            p->nDispGroup = g < t.visible ? g : t.visible - g - 1;
            for (int s = 0; s < 3; ++s) p->SetValueAt(tp.v[s], s);
        }
    }
    return set;
}

// The raw field value of a parameter: 32-bit sets hold the value as the
// definition reads it (16-bit ones sign-extended), 16-bit sets its low word.
std::uint32_t Raw32(const TPara& p, int slot) {
    // The cast through int16 drops the high word and spreads the sign: -300 becomes 0xFFFFFED4,
    // and 77 stays 77. A 32-bit value passes unchanged, so 0x7FFFFFFF is kept whole.
    return p.is32 ? static_cast<std::uint32_t>(p.v[slot])
                  : static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(p.v[slot])));
}

// Rounds down to a multiple of 16. The section sizes add 32 to it, 16 for the head and 16 so that
// blank bytes always follow the data. Data of 12 bytes gives 0 + 32, leaving 4 blanks; data of
// exactly 16 bytes gives 16 + 32, leaving a full 16 blanks.
std::uint64_t F16(std::uint64_t v) { return v / 16 * 16; }

struct GoldenParams {
    std::string version;  // the about box's version text
    std::array<std::uint8_t, 38> model;
    // Matches the default caller kind of ParSaveTest::Save, so a test that leaves both alone
    // compares like with like.
    std::uint16_t callerKind = 1;
    int slot = 0;  // active value slot
};

// The whole file of a set, written from the tables of the format.
Bytes Golden(const TSet& t, const GoldenParams& gp) {
    // Three choices follow from the series: wide or old layout, the path memos of series 4
    // (section 8), and the three-slot values of series 6 (section 24).
    const bool wide = WideSeries(t.series);
    const bool r7 = t.series == 4;
    const bool k = t.series == 6;
    const std::uint64_t G = t.groups.size();
    std::uint64_t N = 0;
    for (const auto& g : t.groups) N += g.size();

    // Directory order and sizes.
    std::vector<std::pair<std::uint16_t, std::uint64_t>> secs = {{1, 144}, {2, F16(4 * G + 4) + 32}};
    // The value section must stay third in this list: the code for section 1 takes the address of
    // the first value from start[2].
    if (wide) {
        secs.push_back({14, F16(8 * N) + 32});
        secs.push_back({6, 48 * N + 32});
    } else {
        secs.push_back({13, F16(6 * N) + 32});
        secs.push_back({5, F16(40 * N) + 32});
    }
    secs.push_back({7, 64});
    if (r7) secs.push_back({8, 9248});
    if (k) secs.push_back({24, 16 * N + 32});
    // One more than the sections, because the directory lists itself as entry 0.
    const std::uint16_t n = static_cast<std::uint16_t>(secs.size() + 1);
    std::vector<std::uint64_t> start;
    // The first section follows the 128-byte header, the 16-byte directory head and n entries of
    // 16 bytes. With six sections n is 7, and 144 + 112 gives 256.
    std::uint64_t at = 144 + 16u * n;
    for (const auto& s : secs) {
        start.push_back(at);
        at += s.second;
    }

    LE f;
    // Header.
    f.u16(0x6730).u16(0x1003).u16(0).u32(0x30000u + static_cast<std::uint16_t>(t.series));
    f.u16(static_cast<std::uint16_t>(t.subtype)).u16(gp.callerKind).u16(0);
    // Cut at 32 bytes with no terminating zero; a shorter text is filled up with zeros. This cut
    // counts plain bytes, so a test with a multi-byte character at the border has to pass the text
    // already shortened.
    const std::string ver = gp.version.substr(0, 32);
    f.str(ver).zeros(32 - ver.size()).zeros(80);
    // 16 bytes of numbers, 32 of version text and 80 blank. The directory entry for id 0 relies on
    // this offset.
    EXPECT_EQ(f.size(), 128u);
    // Directory.
    f.u16(0).u32(16u * n + 16).u16(n).zeros(8);
    // Entry 0 points at the directory itself, at offset 128. The entries after it have the same 16
    // bytes: id, address, 10 blank.
    f.u16(0).u32(128).zeros(10);
    for (std::size_t i = 0; i < secs.size(); ++i)
        f.u16(secs[i].first).u32(static_cast<std::uint32_t>(start[i])).zeros(10);

    for (std::size_t i = 0; i < secs.size(); ++i) {
        // Checked before and after a section is written, so a mistake in the size table is
        // reported at the section that caused it rather than as a shifted file.
        EXPECT_EQ(f.size(), start[i]) << "section " << secs[i].first;
        const auto size = static_cast<std::uint32_t>(secs[i].second);
        f.head(secs[i].first, size);
        switch (secs[i].first) {
        case 1:
            // The second number is the file address of the first value: past the 16-byte section
            // head and the 2 + 2 bytes of group and index. For R7Set that is 448 + 20 = 468.
            f.u32(1).u32(static_cast<std::uint32_t>(start[2] + 20));
            // For R7Set, which is foreign, this writes 1005 and then 1003; for a set that is not
            // foreign the firmware number appears twice.
            f.u32(static_cast<std::uint32_t>(t.foreign ? t.latest : t.firmware));
            f.u32(static_cast<std::uint32_t>(t.firmware)).zeros(112);
            break;
        case 2:
            f.u16(static_cast<std::uint16_t>(t.visible)).u16(static_cast<std::uint16_t>(t.hidden));
            for (const auto& g : t.groups) f.u32(static_cast<std::uint32_t>(g.size()));
            // Fills the section up to its size from the list. Three groups: 4 bytes of counts and
            // 12 of group sizes make 16, then 16 - 12 + 12 = 16 blanks, 48 bytes with the head.
            f.zeros(F16(4 * G + 4) - 4 * G + 12);
            break;
        case 13:
            // Records of 6 bytes, with the active slot's low word as the value.
            for (std::size_t g = 0; g < G; ++g)
                for (const TPara& p : t.groups[g])
                    f.u16(static_cast<std::uint16_t>(g))
                        .u16(static_cast<std::uint16_t>(p.index))
                        .u16(static_cast<std::uint16_t>(p.v[gp.slot]));
            // Never zero blanks: N = 3 gives 18 data bytes and 14 blanks, and N = 0 gives 16.
            f.zeros(16 - (6 * N) % 16);
            break;
        case 14:
            for (std::size_t g = 0; g < G; ++g)
                for (const TPara& p : t.groups[g])
                    f.u16(static_cast<std::uint16_t>(g))
                        .u16(static_cast<std::uint16_t>(p.index))
                        .u32(Raw32(p, gp.slot));
            // Records of 8 bytes. N = 6 makes 48 bytes and 16 blanks; N = 3 makes 24 bytes and 8
            // blanks.
            f.zeros(F16(8 * N) + 16 - 8 * N);
            break;
        case 24:
            for (std::size_t g = 0; g < G; ++g)
                for (const TPara& p : t.groups[g]) {
                    f.u16(static_cast<std::uint16_t>(g)).u16(static_cast<std::uint16_t>(p.index));
                    // All three slots are written whatever slot is active, so a record is 4 + 12 =
                    // 16 bytes and the data needs no rounding.
                    for (int s = 0; s < 3; ++s) f.u32(Raw32(p, s));
                }
            f.zeros(16);
            break;
        case 5:
            for (std::size_t g = 0; g < G; ++g)
                for (std::size_t kk = 0; kk < t.groups[g].size(); ++kk) {
                    // The old layout has no 32-bit parameters, so the flag is passed as false;
                    // DefBlock ignores it here anyway. Block, group and index make 40 bytes, with
                    // the numbers behind the block, unlike section 6.
                    for (std::uint16_t w : DefBlock(false, static_cast<int>(g), static_cast<int>(kk), false)) f.u16(w);
                    f.u32(static_cast<std::uint32_t>(g)).u32(static_cast<std::uint32_t>(t.groups[g][kk].index));
                }
            f.zeros(F16(40 * N) + 16 - 40 * N);
            break;
        case 6:
            for (std::size_t g = 0; g < G; ++g)
                for (std::size_t kk = 0; kk < t.groups[g].size(); ++kk) {
                    const TPara& p = t.groups[g][kk];
                    // Group and index come before the block here and take 16 bits each. With 32
                    // bytes of block and 12 blank, the record is 48 bytes.
                    f.u16(static_cast<std::uint16_t>(g)).u16(static_cast<std::uint16_t>(p.index));
                    for (std::uint16_t w : DefBlock(true, static_cast<int>(g), static_cast<int>(kk), p.is32)) f.u16(w);
                    f.zeros(12);
                }
            f.zeros(16);
            break;
        case 7:
            for (std::uint8_t c : gp.model) f.u8(c);
            f.zeros(10);
            break;
        case 8:
            // The memo count and 14 blanks, then 64 records of 2 + 2 + 140 = 144 bytes. Together
            // with the head that gives 16 + 16 + 9216 = 9248, the fixed size in the section list.
            f.u16(64).zeros(14);
            for (int p = 0; p < 64; ++p) {
                f.u16(static_cast<std::uint16_t>(p)).u16(0);
                const std::string& m = t.memos[p];
                // The fill below is an unsigned difference and would wrap for a longer memo, so
                // callers describe a cut memo by its already shortened text.
                EXPECT_LE(m.size(), 140u) << "the golden takes memos that fit";
                f.str(m).zeros(140 - m.size());
            }
            break;
        }
        EXPECT_EQ(f.size(), start[i] + secs[i].second) << "section " << secs[i].first;
    }
    return f.b;
}

// A file that can't be opened gives an empty vector, which a comparison with a golden file then
// reports as a size difference.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Names starting with a dot are listed as well, so a leftover temporary file shows up whatever it
// is called.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// First differing offset, for readable failures.
std::string FirstDiff(const Bytes& a, const Bytes& b) {
    // Compares the common length first. When one file is just the start of the other there is no
    // differing byte, and the two sizes are reported instead.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return "first difference at " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
                   std::to_string(b[i]);
    return a.size() == b.size() ? "equal" : "sizes " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}

// The 38 bytes as section 7 must hold them: 34 of text, then two little-endian 16-bit numbers.
// SetModelInfo puts the same content into the global the save reads, so the numbers in both
// functions must be changed together.
std::array<std::uint8_t, 38> ModelBytes() {
    std::array<std::uint8_t, 38> m{};
    const char comment[] = "Line 4 conveyor";
    // The terminating zero is left out; the array is zero-filled already, so the text is still
    // followed by zeros up to byte 31.
    std::memcpy(m.data(), comment, sizeof comment - 1);
    m[31] = 'A', m[32] = '7', m[33] = 0;
    m[34] = 0xFE, m[35] = 0xFF;  // model series -2
    m[36] = 0x34, m[37] = 0x12;  // model 0x1234
    return m;
}

void SetModelInfo() {
    const auto m = ModelBytes();
    MODEL_INFO info;
    // Just the 34 text bytes are copied. The two numbers are set as members, so their byte order
    // in the file is the doing of the code under test.
    std::memcpy(info.szModel, m.data(), 34);
    info.nModel1 = -2;
    info.nModel2 = 0x1234;
    gModelInfo = info;
}

// An R7 set: two visible groups and one hidden group, index numbers with a
// gap, values of both signs in 16- and 32-bit parameters, three memos.
TSet R7Set() {
    TSet t;
    t.series = 4;
    t.subtype = 2;
    t.firmware = 1003;
    t.foreign = true;  // definitions of the newest stored version
    t.latest = 1005;
    t.visible = 2;
    t.hidden = 1;
    // Six parameters in all, N = 6. The largest and smallest 32-bit values and the negative 16-bit
    // one would reveal a lost high word or a missing sign extension.
    t.groups = {{{0, true, {1003, 0, 0}}, {1, true, {-5, 0, 0}}, {5, false, {-300, 0, 0}}},
                {{0, true, {0x7FFFFFFF, 0, 0}}, {2, true, {-2147483647 - 1, 0, 0}}},
                {{0, false, {77, 0, 0}}}};
    t.memos[0] = "Home";
    t.memos[1] = "Pick";
    t.memos[63] = std::string(140, 'z');  // exactly the field
    return t;
}

// An old-layout set with one visible group per count. Signs alternate and the group number moves
// the values by 100: {2, 1} gives 1, -2 and 101. An empty list gives a set without groups.
TSet TSetOf(const std::vector<int>& counts) {
    TSet t;
    t.series = 2;
    t.subtype = 1;
    t.firmware = 1207;
    t.visible = static_cast<int>(counts.size());
    for (std::size_t g = 0; g < counts.size(); ++g) {
        std::vector<TPara> ps;
        for (int i = 0; i < counts[g]; ++i)
            ps.push_back({i, false, {(i % 2 ? -1 : 1) * (100 * static_cast<int>(g) + i + 1), 0, 0}});
        t.groups.push_back(ps);
    }
    return t;
}

// A K set: every parameter holds a distinct value in each of its three slots.
TSet KSet() {
    TSet t;
    t.series = 6;
    t.firmware = 1010;
    t.visible = 2;
    // The 16-bit parameter has different signs in its slots, so reading the wrong slot or skipping
    // the sign extension changes the bytes.
    t.groups = {{{0, true, {11, 12, 13}}, {1, true, {-21, -22, -23}}}, {{0, false, {-31, 32, -33}}}};
    return t;
}

// ------------------------------------------------------------- fixture ----

struct Ev {
    // wParam and lParam of a thread message: the event and, for the save results, the job number.
    std::intptr_t w, l;
    bool operator==(const Ev&) const = default;
};
// Lets GoogleTest print the events by their numbers when two lists differ.
std::ostream& operator<<(std::ostream& o, const Ev& e) { return o << "(" << e.w << ", " << e.l << ")"; }

// Runs saves and collects their events. The save reads several globals (value slot, model info,
// version text), so SetUp gives them known values and TearDown puts them back; otherwise one test
// would change the files of the next.
class ParSaveTest : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        CreateComMutex(dir.file("locks"));
        gValueSlot = 0;
        gAxisCount = 1;
        // Must be kept before SetModelInfo overwrites it.
        m_savedModel = gModelInfo;
        m_savedVersion = gSoftwareVersionText.get();
        SetModelInfo();
        // A folder of its own, apart from the lock file, so that Listing shows nothing but what
        // the saves left behind.
        folder = dir.file("out");
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The worker is ended first, while the globals and the window it uses still exist. It
        // sleeps between jobs, so it has to be resumed to notice the end command, and it is waited
        // for before the object goes.
        if (thread) {
            thread->Command = CParaThread::JOB_END;
            thread->Resume();
            thread->Terminate();
            thread->WaitFor();
            thread.reset();
        }
        gValueSlot = 0;
        gAxisCount = 1;
        gModelInfo = m_savedModel;
        gSoftwareVersionText = m_savedVersion;
        std::error_code ec;
        // A test may stop early with the folder still read-only; its owner gets full rights again
        // so that it can be cleared away. The error code keeps a missing folder from throwing
        // here.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        TextsTest::TearDown();
    }

    // Job 21 through the worker: the events between (202, 21) and (201, 0).
    std::vector<Ev> Save(PARA_CLASS* set, const std::string& file, std::int16_t callerKind = 1) {
        // Made on the first save and kept for later ones, so several saves in a test also show
        // that the worker can take one job after another.
        if (!thread) thread = std::make_unique<CParaThread>();
        // One limit of ten seconds for the whole call, shared by the wait for the idle worker and
        // the wait for the events.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The job's fields may be changed only while the worker is suspended. If it never gets
        // there, the event loop below finds the deadline passed and the test fails with the
        // message at the end.
        while (!thread->Suspended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        thread->TargetWnd = window.Handle();
        thread->CallerKind = callerKind;
        thread->PrimarySet = set;
        thread->SetFileName(file);
        thread->Command = PJOB_SAVE_PAR;
        // Comes last: from here on the worker reads the fields set above.
        thread->Resume();
        std::vector<Ev> got;
        MSG m;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!window.Wait(m, 100)) continue;
            EXPECT_EQ(m.message, MSG_PARA_THREAD);
            if (m.wParam == PEV_JOB_START) {
                EXPECT_EQ(m.lParam, PJOB_SAVE_PAR);
                continue;
            }
            // The normal way out. Start and end events are left out of the result, so a good save
            // compares equal to kSaved and a failed one to kFailed.
            if (m.wParam == PEV_JOB_END) return got;
            got.push_back({m.wParam, m.lParam});
        }
        ADD_FAILURE() << "no end of job 21";
        return got;
    }

    // Job 21 in a child process after `prepare` (a file size limit, fewer
    // rights): its result, events and last-error text.
    struct ChildSave {
        // The defaults are also what a child that ended without a report leaves behind.
        bool ok = false;
        std::vector<Ev> events;
        std::string lastError;
    };
    // A lowered hard limit or a given-up user id can't be taken back by an ordinary process, so
    // such a save runs in a process that ends afterwards. The old file and the folder are shared
    // through the file system, and the parent inspects them.
    ChildSave SaveInChild(PARA_CLASS* set, const std::string& file, const std::function<void()>& prepare) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // Runs before the save, and may end the child with its own exit code when it can't set
            // up the condition.
            prepare();
            // The child has its own queue, so its events stay out of the parent's window.
            CMsgQueue q;
            CParaThread t;  // never resumed: the job runs in this thread
            t.TargetWnd = q.Handle();
            t.CallerKind = 1;
            t.PrimarySet = set;
            t.SetFileName(file);
            // A fork copies only the calling thread, so no worker exists here and the job is
            // called directly. Start and end events don't come into it; the list holds what the
            // save itself posts.
            const bool ok = t.Save_Parameter_File();
            std::ostringstream out;
            // The report is plain text: result, number of events, one line for each event, then
            // the error text up to the end. The error text goes last because it may contain line
            // breaks itself.
            out << (ok ? 1 : 0) << "\n";
            MSG m;
            std::vector<Ev> evs;
            while (q.TryGet(m)) evs.push_back({m.wParam, m.lParam});
            out << evs.size() << "\n";
            for (const Ev& e : evs) out << e.w << " " << e.l << "\n";
            out << gLastError.get();
            const std::string s = out.str();
            std::size_t done = 0;
            while (done < s.size()) {
                // A pipe may take fewer bytes than offered, so the rest is sent in further rounds.
                // The file size limit applies to files, not pipes, so the report gets through even
                // with a limit of 0.
                const ssize_t n = ::write(fds[1], s.data() + done, s.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        // Read to the end before waiting for the child: waiting first could hang both sides if the
        // report filled the pipe. The end is seen because the parent has closed its own writing
        // side.
        std::string s;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit codes 3 and 4 of the `prepare` functions surface here, which tells a failed
        // setup from a failed save.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        ChildSave r;
        std::istringstream in(s);
        int ok = 0;
        std::size_t count = 0;
        in >> ok >> count;
        r.ok = ok != 0;
        for (std::size_t i = 0; i < count; ++i) {
            Ev e{};
            in >> e.w >> e.l;
            r.events.push_back(e);
        }
        // Drops the line break after the last number, so that the error text starts with its own
        // first character.
        in.get();
        r.lastError.assign(std::istreambuf_iterator<char>(in), {});
        return r;
    }

    // Sets the global version text and the expected one together. Called before Save it decides
    // what gets written; called after Save it only serves the comparison, as the file already
    // exists.
    GoldenParams Params(const std::string& version, int slot = 0) {
        gSoftwareVersionText = version;
        GoldenParams gp;
        gp.version = version;
        gp.model = ModelBytes();
        gp.slot = slot;
        return gp;
    }

    // Receives the worker's events; Save hands out its handle before each job.
    CMsgQueue window;
    std::unique_ptr<CParaThread> thread;
    std::string folder;

private:
    MODEL_INFO m_savedModel;
    std::string m_savedVersion;
};

// A finished or failed save posts exactly one result event, so whole lists are compared and an
// extra event fails the test.
const std::vector<Ev> kSaved = {{PEV_SAVE_DONE, PJOB_SAVE_PAR}};
const std::vector<Ev> kFailed = {{PEV_SAVE_FAILED, PJOB_SAVE_PAR}};
// Followed by the name of the field at which writing stopped. kSystemFailed is for failures around
// the file itself and is followed by the errno number, a colon and its text.
const std::string kWriteFailed = "Save to Parameter File Failed !(*.par)\n\n";
const std::string kSystemFailed = "@4-1-0.Save_Parameter_File()\nSave to Parameter File Failed !\nGetLastError()=";

// -------------------------------------------------------------- golden ----

TEST_F(ParSaveTest, FilesMatchTheLayoutByteForByte) {
    struct Case {
        const char* name;
        TSet set;
        std::string version;
        int slot;
        std::int16_t callerKind;
    };
    const Case cases[] = {
        // 40 bytes of version text: 32 of them, no terminating zero.
        {"R7", R7Set(), "Version :V4.07.05 build 1000 (2024-05-17)", 0, 3},
        // 18 bytes: 14 zero bytes follow. N odd: section 5 ends with 8 zeros.
        {"T odd", TSetOf({2, 1}), "Version :V4.07.05 ", 0, 1},
        {"T even", TSetOf({2, 2}), "Version :V4.07.05 ", 0, 2},
        // The active slot (1) goes to section 14, all three to section 24.
        {"K", KSet(), "Version :V4.07.05", 1, 1},
        {"empty", TSetOf({}), "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The save reads the active slot from this global, while Golden gets it through Params;
        // both must name the same slot.
        gValueSlot = c.slot;
        auto set = MakeSet(c.set);
        const std::string file = folder + "/" + c.name + ".par";
        // Has to come before Save, since it also installs the version text the file will carry.
        GoldenParams gp = Params(c.version, c.slot);
        gp.callerKind = static_cast<std::uint16_t>(c.callerKind);
        EXPECT_EQ(Save(set.get(), file, c.callerKind), kSaved) << gLastError.get();
        const Bytes want = Golden(c.set, gp);
        const Bytes got = ReadBytes(file);
        // Compared as one truth value, because printing two vectors of up to ten thousand bytes
        // would bury the offset that matters.
        EXPECT_TRUE(got == want) << FirstDiff(got, want);
    }
    // One file for each case and nothing else, so any further name would be a leftover.
    EXPECT_EQ(Listing(folder).size(), std::size(cases)) << "no temporary file is left";
}

// Checks the format from the reader's side. Addresses and sizes are written out as numbers and not
// taken from Golden, so a mistake shared by Golden and the save would still be seen.
TEST_F(ParSaveTest, SavedFilesOpenWithTheFileObject) {
    struct Case {
        const char* name;
        TSet set;
        std::uint32_t type;
        std::uint16_t cfgVer;
        std::vector<std::uint16_t> ids;
        std::vector<std::uint32_t> starts;
        std::uintmax_t size;
    };
    // R7 traced: 128 + 16 + 7 * 16 = 256; section 1 takes 144, so 400; section 2 takes 48, so 448;
    // 6 values take 80, so 528; 6 definitions take 320, so 848; the model info takes 64, so 912;
    // the memos take 9248, so 10160.
    const Case cases[] = {
        {"R7", R7Set(), 0x30004, 1005, {0, 1, 2, 14, 6, 7, 8}, {128, 256, 400, 448, 528, 848, 912}, 10160},
        {"T", TSetOf({2, 1}), 0x30002, 1207, {0, 1, 2, 13, 5, 7}, {128, 240, 384, 416, 464, 608}, 672},
        {"K", KSet(), 0x30006, 1010, {0, 1, 2, 14, 6, 7, 24}, {128, 256, 400, 432, 480, 656, 720}, 800},
        // No groups: section 2 and section 13 of 32 bytes each, six entries.
        {"empty", TSetOf({}), 0x30002, 1207, {0, 1, 2, 13, 5, 7}, {128, 240, 384, 416, 448, 480}, 544},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = MakeSet(c.set);
        const std::string file = folder + "/" + c.name + ".par";
        // ASSERT, because without a saved file the checks below would only repeat the same
        // failure.
        ASSERT_EQ(Save(set.get(), file), kSaved) << gLastError.get();
        EXPECT_EQ(fs::file_size(file), c.size);
        CFileObj fo(file);
        ASSERT_TRUE(fo.bOpen) << gLastError.get();
        EXPECT_EQ(fo.nFileCode, 0x6730);
        EXPECT_EQ(fo.nFileVer, 0x1003);
        EXPECT_EQ(fo.nMainHeaderFlag, 0);
        EXPECT_EQ(fo.nDeviceType, c.type);
        EXPECT_EQ(fo.nSubType, static_cast<std::uint16_t>(c.set.subtype));
        EXPECT_EQ(fo.nSubFlag, 1u);
        // 1005 for R7, the version of its definitions, while the parameter version below stays at
        // the firmware's 1003.
        EXPECT_EQ(fo.nCfgVer, c.cfgVer);
        EXPECT_EQ(fo.nParaVer, static_cast<std::uint16_t>(c.set.firmware));
        // Index 3 here is the value section, because SecAddr starts with the directory itself.
        EXPECT_EQ(fo.nSubHeaderTotalLen, c.starts[3] + 20) << "address of the first value";
        EXPECT_EQ(fo.nVisibleGrp, c.set.visible);
        EXPECT_EQ(fo.nHiddenGrp, c.set.hidden);
        std::vector<std::int32_t> caps;
        for (const auto& g : c.set.groups) caps.push_back(static_cast<std::int32_t>(g.size()));
        EXPECT_EQ(fo.GrpCap, caps);
        EXPECT_EQ(fo.nSecNo, c.ids.size());
        EXPECT_EQ(fo.SecID, c.ids);
        EXPECT_EQ(fo.SecAddr, c.starts);
        std::uint32_t s7 = 0;
        EXPECT_TRUE(fo.FindSection(7, s7));
        std::uint8_t model[kModelInfoSize] = {};
        ASSERT_TRUE(fo.ReadModelInfo(model)) << gLastError.get();
        const auto want = ModelBytes();
        EXPECT_EQ(0, std::memcmp(model, want.data(), kModelInfoSize));
    }
}

// The sizes of a bigger R7 set: 5 groups, 200 parameters.
TEST_F(ParSaveTest, SectionStartsOfALargerR7Set) {
    // Traced: 200 values take 8 * 200 + 32 = 1632 bytes, so section 6 starts at 448 + 1632 = 2080.
    // The definitions take 48 * 200 + 32 = 9632, giving 11712; 64 more give 11776, and the memos
    // end the file at 21024.
    TSet t;
    t.series = 4;
    t.visible = 5;
    for (int g = 0; g < 5; ++g) {
        std::vector<TPara> ps;
        for (int i = 0; i < 40; ++i) ps.push_back({i, true, {g * 1000 + i, 0, 0}});
        t.groups.push_back(ps);
    }
    auto set = MakeSet(t);
    const std::string file = folder + "/big.par";
    ASSERT_EQ(Save(set.get(), file), kSaved) << gLastError.get();
    EXPECT_EQ(fs::file_size(file), 21024u);
    CFileObj fo(file);
    ASSERT_TRUE(fo.bOpen) << gLastError.get();
    EXPECT_EQ(fo.SecAddr, (std::vector<std::uint32_t>{128, 256, 400, 448, 2080, 11712, 11776}));
    // The version text was not set by this test, so the current one is read and passed back
    // unchanged.
    const Bytes want = Golden(t, Params(gSoftwareVersionText.get()));
    const Bytes got = ReadBytes(file);
    EXPECT_TRUE(got == want) << FirstDiff(got, want);
}

// Texts that do not fit their fields: a memo of more than 140 bytes is cut
// at 140, never inside a character; the version text likewise at 32.
TEST_F(ParSaveTest, LongTextsAreCutToTheirFields) {
    TSet t = R7Set();
    auto set = MakeSet(t);
    // The long texts go into the set alone; `t` gets the shortened ones after the save and
    // describes the expected file.
    set->asPrMemo[5] = std::string(150, 'a');
    set->asPrMemo[6] = std::string(139, 'b') + "\xC3\xA9";              // "é" would straddle byte 140
    const std::string version = std::string(31, 'v') + "\xE2\x80\xA2";  // a 3-byte character at byte 31
    gSoftwareVersionText = version;
    const std::string file = folder + "/cut.par";
    ASSERT_EQ(Save(set.get(), file), kSaved) << gLastError.get();

    t.memos[5] = std::string(140, 'a');
    // 139 bytes plus a 2-byte character make 141. Keeping half of the character is not allowed, so
    // byte 139 of the field is a zero.
    t.memos[6] = std::string(139, 'b');
    // The 3-byte character would cover bytes 31 to 33, beyond the field of 32, so it is dropped
    // whole and a zero takes its place.
    GoldenParams gp = Params(std::string(31, 'v'));
    const Bytes want = Golden(t, gp);
    const Bytes got = ReadBytes(file);
    EXPECT_TRUE(got == want) << FirstDiff(got, want);
}

// A set whose group counts say more than it holds: the file's visible and
// hidden counts never name more groups than section 2 lists.
TEST_F(ParSaveTest, GroupCountsNeverExceedTheListedGroups) {
    TSet t = TSetOf({2, 1});
    auto set = MakeSet(t);
    // Two visible groups already account for both listed ones, so the hidden count is expected as
    // 0, not 2. The golden file needs no change, as `t` says 0 as well.
    set->nHiddenGpNo = 2;  // hidden groups on the drive, not loaded
    const std::string file = folder + "/h.par";
    ASSERT_EQ(Save(set.get(), file), kSaved) << gLastError.get();
    CFileObj fo(file);
    ASSERT_TRUE(fo.bOpen) << gLastError.get();
    EXPECT_EQ(fo.nVisibleGrp, 2);
    EXPECT_EQ(fo.nHiddenGrp, 0);
    EXPECT_EQ(fo.GrpCap, (std::vector<std::int32_t>{2, 1}));
    const Bytes got = ReadBytes(file);
    EXPECT_TRUE(got == Golden(t, Params(gSoftwareVersionText.get())));
}

// ------------------------------------------------------------ failures ----

class ParSaveFailTest : public ParSaveTest {
protected:
    // The base SetUp goes first, since it makes the folder the old file is written to.
    void SetUp() override {
        ParSaveTest::SetUp();
        target = folder + "/old.par";
        WriteBytes(target, kOld);
    }
    // Checks content and listing together: the target must be untouched, and it must be the
    // folder's one entry.
    void ExpectOldFileKept() {
        const Bytes got = ReadBytes(target);
        EXPECT_EQ(std::string(got.begin(), got.end()), kOld);
        EXPECT_EQ(Listing(folder), std::set<std::string>{"old.par"}) << "no temporary file is left";
    }
    // 3013 bytes, longer than the small files saved here, so remains of it behind a shorter new
    // file would be noticed.
    const std::string kOld = std::string("the old file\n") + std::string(3000, 'o');
    std::string target;
};

TEST_F(ParSaveFailTest, ReadOnlyFolderKeepsTheOldFile) {
    auto set = MakeSet(R7Set());
    // Reading and entering stay allowed, writing does not: the old file can be found, but no new
    // file can be made beside it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The rights are given up in the child, so the test process keeps its own. The group id goes
    // before the user id, because after the user change the process may no longer change its
    // group.
    const ChildSave r = SaveInChild(set.get(), target, [] {
        // The super-user writes into read-only folders: give up the rights first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.events, kFailed);
    // The system's reason is expected here rather than a field name, as no field was reached.
    EXPECT_EQ(r.lastError, kSystemFailed + std::to_string(EACCES) + ":" + std::strerror(EACCES));
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    ExpectOldFileKept();
}

// The disk fills up half-way (a file size limit in a child process): the
// failure names the field at which the write stopped.
TEST_F(ParSaveFailTest, WriteFailingHalfWayNamesTheFieldAndKeepsTheOldFile) {
    struct Case {
        TSet set;
        // Equals the offset at which writing stops, so a limit inside a field must produce that
        // field's text.
        rlim_t limit;  // bytes the temporary file may grow to
        std::string field;
    };
    // Examples of the offsets: the device type covers header bytes 6 to 9, so a limit of 7 hits
    // it. Directory entry 3 starts at 144 + 48 = 192, and its address 2 bytes later. In section 2
    // at 400, head and counts take 20 bytes and two group sizes 8 more, so 428 is where the third
    // size begins.
    const Case cases[] = {
        {R7Set(), 0, "PAR FILE CODE write error !"},
        {R7Set(), 7, "S/W DeviceID write error !"},
        {R7Set(), 20, "Write Header Software Ver Error !"},
        {R7Set(), 144 + 3 * 16 + 2, "Write Section 0 : Section3 Start Addr error!"},
        {R7Set(), 256 + 24, "Write Section 1 : CofgVer error !"},
        {R7Set(), 400 + 20 + 8, "Write Section 2 : Group Information Group Cap[2] write error !"},
        // Section 14 at 448: record 3 (P1-0) value field at 448 + 16 + 3 * 8 + 4.
        {R7Set(), 448 + 16 + 3 * 8 + 4, "Write Section 14 : 32-bit Parameter Value P1-0 error !"},
        {R7Set(), 448 + 16 + 6 * 8, "Write Section 14 : 32-bit Parameter Value Reserved Blank error !"},
        // Section 6 at 528: record 1 (P0-1) definition block.
        {R7Set(), 528 + 16 + 48 + 4, "Write Section 6 : 32-bit Config. Section P0-1 Config. error!"},
        {R7Set(), 528 + 16 + 48 + 36, "Write Section 6 : 32-bit Config. Reserved blank error!"},
        {R7Set(), 848 + 16, "Write Section 7 : Model Infomation Section Model Informaiton Content error !"},
        // Section 8 at 912: memo 1's text.
        {R7Set(), 912 + 32 + 144 + 4, "Write Section 8 : Pr Path Memo String Error !"},
        {R7Set(), 912 + 32 + 2 * 144 + 4 + 10, "Write Section 8 : Pr Path  Memo String Blank error!!"},
        // T: section 13 at 416, section 5 at 464.
        {TSetOf({2, 1}), 416 + 16 + 6 + 2, "Write Section 13 : Para Value P0-1 Para. write error !"},
        {TSetOf({2, 1}), 416 + 16 + 18, "Write Section 3 : 16-bit Parameter Value Reserved Blank error !"},
        {TSetOf({2, 1}), 464 + 16 + 40, "Write Section 6 : 16-bit Config. Section P0-1 Config. error!"},
        {TSetOf({2, 1}), 464 + 16 + 40 + 32 + 4, "Write Section 5 : 16-bit Config. Section P0-1 Para idx error!"},
        {TSetOf({2, 1}), 464 + 16 + 120, "Write Section 6 : 16-bit Config. Section Reserved Blank error !"},
        // K: section 24 at 720, record 2's second slot.
        {KSet(), 720 + 16 + 2 * 16 + 8, "Write Section 24 : Multi-axis Parameter Value P1-0 error !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto set = MakeSet(c.set);
        const rlim_t limit = c.limit;
        // By default the signal SIGXFSZ kills a process that writes past its limit. Ignored, it
        // lets the write return an error, which is what a full disk looks like to the save.
        const ChildSave r = SaveInChild(set.get(), target, [limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit l{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(4);
        });
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.events, kFailed);
        // The text ends with the field name, with no errno part.
        EXPECT_EQ(r.lastError, kWriteFailed + c.field);
        ExpectOldFileKept();
    }
}

TEST_F(ParSaveFailTest, NoFolderAndAFolderInPlaceFailWithTheSystemReason) {
    auto set = MakeSet(TSetOf({2}));
    // The folder of the target does not exist, so the save can't create its file there.
    EXPECT_EQ(Save(set.get(), folder + "/missing/x.par"), kFailed);
    EXPECT_EQ(gLastError.get(), kSystemFailed + std::to_string(ENOENT) + ":" + std::strerror(ENOENT));
    ExpectOldFileKept();

    fs::create_directory(folder + "/sub.par");
    EXPECT_EQ(Save(set.get(), folder + "/sub.par"), kFailed);
    EXPECT_EQ(gLastError.get(), kSystemFailed + std::to_string(EISDIR) + ":" + std::strerror(EISDIR));
    // The old file and the folder made above, and nothing more: what the save had written before
    // it met the folder is gone.
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"old.par", "sub.par"}));
    // Shows that the new file was not moved into the folder that has the target's name.
    EXPECT_TRUE(fs::is_empty(folder + "/sub.par"));
}

// Counts and numbers that do not fit their fields refuse the save before a
// byte is written.
TEST_F(ParSaveFailTest, ValuesThatDoNotFitTheirFieldsRefuseTheSave) {
    struct Case {
        const char* field;
        // Damages one thing in an otherwise good set; the {2, 1} set has the parameters P0-0, P0-1
        // and P1-0 to choose from.
        std::function<void(PARA_CLASS&)> spoil;
    };
    // Each value lies just outside its field: one parameter more than a group may have, an index
    // of 0x10000 whose low word would be 0, a negative group number, and slot 7 where a parameter
    // has three slots.
    const Case cases[] = {
        {"Write Section 2 : Group Information Group Cap[1] write error !",
         [](PARA_CLASS& s) {
             // The groups are allocated again so that the count and the entries match; the size
             // alone must be the reason for the refusal.
             s.SetGroupCount(1, kMaxGroupSize + 1);
             ASSERT_TRUE(s.AllocateGroups());
         }},
        {"Write Section 13 : Para Value P1-0 Para. write error !",
         [](PARA_CLASS& s) { s.GetPara(1, 0)->nIndex = 0x10000; }},
        {"Write Section 13 : Para Value P0-1 Group write error !", [](PARA_CLASS& s) { s.GetPara(0, 1)->nGroup = -1; }},
        {"Write Section 13 : 16-bit Parameter Value P0-0 error !", [](PARA_CLASS&) { gValueSlot = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh set for each case, so the damage of one doesn't reach the next.
        auto set = MakeSet(TSetOf({2, 1}));
        c.spoil(*set);
        EXPECT_EQ(Save(set.get(), target), kFailed);
        EXPECT_EQ(gLastError.get(), kWriteFailed + c.field);
        // The slot is a global and outlives the set, so it is put back before the next save.
        gValueSlot = 0;
        ExpectOldFileKept();
    }
    // No set at all is reported like a field that can't be written, with a text of its own after
    // the same opening.
    EXPECT_EQ(Save(nullptr, target), kFailed);
    EXPECT_EQ(gLastError.get(), kWriteFailed + "No parameter set given!");
    ExpectOldFileKept();
}

// A good save replaces the old file.
TEST_F(ParSaveFailTest, ASaveReplacesTheOldFile) {
    TSet t = TSetOf({3});
    auto set = MakeSet(t);
    ASSERT_EQ(Save(set.get(), target), kSaved) << gLastError.get();
    // The new file has 672 bytes against the old 3013, so equality also proves that no tail of the
    // old content is left.
    EXPECT_TRUE(ReadBytes(target) == Golden(t, Params(gSoftwareVersionText.get())));
    EXPECT_EQ(Listing(folder), std::set<std::string>{"old.par"});
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

// Saving over a file keeps that file's permissions; a new file gets the
// usual ones (0666 less the umask).
TEST_F(ParSaveFailTest, ASaveOverAFileKeepsItsPermissions) {
    // A fixed umask makes the result for a new file predictable: 0666 without 022 is 0644. The
    // umask belongs to the whole process, so it holds for the worker thread too.
    const mode_t oldMask = ::umask(022);
    auto set = MakeSet(TSetOf({3}));
    // With this umask a newly created file would lose the group's write right of 0664, and 0600
    // and 0640 are narrower than the usual 0644. None of the three can come out right by chance.
    for (const mode_t mode : {mode_t{0600}, mode_t{0664}, mode_t{0640}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_EQ(Save(set.get(), target), kSaved) << gLastError.get();
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // st_mode also holds the file type; the mask leaves the permission bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    // A name not used before, so there are no permissions to take over.
    const std::string fresh = folder + "/new.par";
    ASSERT_EQ(Save(set.get(), fresh), kSaved) << gLastError.get();
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t{0644});
    ::umask(oldMask);
}

}  // namespace
}  // namespace kivo
