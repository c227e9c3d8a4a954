// The scope's rules without a drive: queue sizing per type, the channel
// set-up, the item lists and channel controls, the resolution of a channel
// at start, and the parsing of the 130-byte stream blocks.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cstring>
#include <vector>

#include "link/Scope_ds.h"
#include "platform/thread/UiCall.h"
#include "scope/GainHooks.h"
#include "scope/ScopeItems.h"
#include "scope/ScopeThread_KIVO.h"
#include "scope/ScopeTypes.h"
#include "shell/Globals.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

using test::TextsTest;

// The state the scope functions work on, without any real window: four channels, each wired to its
// own queue, their controls and the scope settings. item and ch point into the object itself, so a
// Window must not be copied or moved.
struct Window {
    std::array<CQueue_Short, 4> q;
    std::array<CSCP_CHITEM_II, 4> item;
    std::array<CSCP_CHITEM_II*, 4> ch{};
    CSCP_INF inf;
    SCOPE_CONTROLS controls;
    Window() {
        for (int k = 0; k < 4; ++k) {
            item[k].queue = &q[k];
            ch[k] = &item[k];
            // The tag carries the channel number from 1 to 4; the drop-down code adds
            // kComboExtFlag to it, as the drop-down test checks.
            controls[k].comboTag = k + 1;
        }
    }
};

// ---- sizing ----

struct SizeCase {
    const char* name;
    int type;
    // Goes in as nScopeSec and is compared with factorAfter in the same field afterwards, since
    // types 2 and 3 set it back to 1.
    int factor;
    DeviceID dev;
    bool highBaud;
    std::int16_t hlOld, ltUnit, catchFreq;
    std::int64_t capacity;
    int factorAfter;
    double ts;  // NaN: unchanged
    int combo;
    int image;
};

TEST(ScopeSizing, PerType) {
    // Preset into dDSP_Data_Ts before the call and expected back from the types that leave the
    // sample period alone. No real period is negative, so an accidental write would show.
    const double keep = -1;
    const DeviceID none{};
    const DeviceID rplus{3, 1, 1, 1003, 0, 0};
    // Capacity is a per-type unit times the factor: type 101 with factor 2 gives 2 * 40000 =
    // 80000, type 211 with factor 3 gives 3 * 20000 = 60000. Types 2 and 3 have a fixed size
    // instead. For type 2 the period also scales with nCatchFreqFT, hence the 2 * 1000.0 / 15015.
    const SizeCase cases[] = {
        {"no drive: type 1 holds 4000 samples", 1, 1, none, false, 0, 1, 1, 4000, 1, keep, 0, 9},
        {"type 1 grows with the factor; 6 shows image 10", 1, 6, none, false, 0, 1, 1, 24000, 6, keep, 0, 10},
        {"type 2 resets the factor and keeps 40000", 2, 5, none, false, 0, 1, 2, 40000, 1, 2 * 1000.0 / 15015, 1, 9},
        {"type 2 on R+ takes its base period", 2, 1, rplus, false, 0, 1, 1, 40000, 1, 1000.0 / 11994, 1, 9},
        {"type 3 resets the factor and keeps 50000", 3, 4, none, false, 0, 1, 1, 50000, 1, 0.4, 2, 9},
        {"type 101 standard baud", 101, 2, none, false, 0, 1, 1, 80000, 2, 0.5, 3, 9},
        {"type 101 high baud", 101, 1, none, true, 0, 1, 1, 40000, 1, 0.16666667, 3, 9},
        {"type 201 at low baud takes nL_T_Unit", 201, 1, none, false, 0, 5, 1, 160000, 1, 5, 4, 9},
        {"type 201 old high baud", 201, 1, none, false, 1, 5, 1, 160000, 1, 0.125, 4, 9},
        {"type 203", 203, 2, none, false, 0, 1, 1, 640000, 2, 0.0625, 4, 9},
        {"type 211", 211, 3, none, false, 0, 7, 1, 60000, 3, 7, 4, 9},
        {"type 303", 303, 1, none, false, 0, 1, 1, 80000, 1, 0.25, 5, 9},
        {"an unknown type sizes as type 1", 77, 2, none, false, 0, 1, 1, 8000, 2, keep, 0, 9},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.inf.nScopeSec = static_cast<std::int16_t>(c.factor);
        w.inf.nH_L_Baud_old = c.hlOld;
        w.inf.nL_T_Unit = c.ltUnit;
        w.inf.nCatchFreqFT = c.catchFreq;
        SCOPE_SIZING s;
        s.dDSP_Data_Ts = keep;
        ASSERT_TRUE(SetupScopeQueueSize(c.type, w.inf, w.ch, c.dev, c.highBaud, s)) << gLastError.get();
        EXPECT_EQ(s.capacity, c.capacity);
        EXPECT_EQ(w.inf.nScopeSec, c.factorAfter);
        EXPECT_NEAR(s.dDSP_Data_Ts, c.ts, 1e-9);
        EXPECT_EQ(s.comboIndex, c.combo);
        EXPECT_EQ(s.secBuffImage, c.image);
        EXPECT_EQ(s.selectFirstRate, c.type == 302);
        // Sizing also resets the view of each channel to the whole queue; end is the capacity
        // itself, not the index of the last slot.
        for (const CSCP_CHITEM_II& it : w.item) {
            EXPECT_EQ(it.queue->Capacity(), c.capacity);
            EXPECT_EQ(it.start, 0);
            EXPECT_EQ(it.end, c.capacity);
        }
    }
}

TEST(ScopeSizing, RefusesFactorsThatDoNotFit) {
    struct Case {
        const char* name;
        int type;
        // 32767 is the largest value nScopeSec can hold; times 320000 it is about 10.5 billion,
        // which no longer fits 32 bits. The other two rows sit one step past the limit: 420 *
        // 40000 is 16,800,000 and 53 * 320000 is 16,960,000, while 419 and 52 are accepted in the
        // capacity test below.
        int factor;
        const char* reason;
    } cases[] = {
        {"factor 0", 1, 0, "below 1"},
        {"negative factor", 203, -3, "below 1"},
        {"beyond the queue's limit", 203, 32767, "beyond the queue's limit"},
        // More than a recording file may hold per channel: 420 x 40000 samples.
        {"a T window past what it can record", 101, 420, "the time factor 420 is beyond 419"},
        {"16K past what it can record", 203, 53, "the time factor 53 is beyond 52"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // A size no scope type would choose, so any resize before the refusal shows up in the
        // capacity check at the end.
        ASSERT_TRUE(w.q[0].SetSize(10));
        w.inf.nScopeSec = static_cast<std::int16_t>(c.factor);
        SCOPE_SIZING s;
        const std::array<CSCP_CHITEM_II*, 4> one{w.ch[0]};  // a refusal that allocated would cost one queue
        EXPECT_FALSE(SetupScopeQueueSize(c.type, w.inf, one, DeviceID{}, false, s));
        const std::string e = gLastError.get();
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the prefix; the reason may stand anywhere after it.
        EXPECT_EQ(e.rfind("Setup Scope Queue size Failed : ", 0), 0u) << e;
        EXPECT_NE(e.find(c.reason), std::string::npos) << e;
        EXPECT_EQ(w.q[0].Capacity(), 10);  // nothing was touched
    }
}

// What a queue is made to hold: a factor's worth up to the window's limit,
// and for a loaded recording no more than it holds (nor less than one
// factor's worth).
TEST(ScopeSizing, CapacityByFactorAndByWhatARecordingHolds) {
    struct Case {
        const char* name;
        int type;
        // hold is the number of samples in a loaded recording, 0 when there is none. It is kept
        // between one unit and factor * unit: for type 101 and factor 6 that is 40000 to 240000,
        // so 100000 stays, 1000 is raised to 40000 and 1000000 is cut to 240000.
        std::int64_t factor, hold, capacity;
    } cases[] = {
        {"the longest T recording", 101, 419, 0, 419 * 40000},
        {"the longest 16K recording", 203, 52, 0, 52 * 320000},
        {"a short recording of a long window", 101, 6, 100000, 100000},
        {"a recording below one factor's worth", 101, 6, 1000, 40000},
        {"a recording longer than its window keeps the window's", 101, 6, 1000000, 240000},
        {"a fixed type ignores the factor", 2, 30000, 0, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t cap = 0;
        std::string why;
        ASSERT_TRUE(ScopeQueueCapacity(c.type, c.factor, c.hold, cap, &why)) << why;
        EXPECT_EQ(cap, c.capacity);
    }
    std::int64_t cap = 0;
    std::string why;
    EXPECT_FALSE(ScopeQueueCapacity(101, 30000, 5000, cap, &why));  // what it holds does not excuse the factor
    EXPECT_NE(why.find("the time factor 30000 is beyond 419, the most scope type 101 records"), std::string::npos)
        << why;
}

// ---- channel set-up per type ----

class ScopeItemsTest : public TextsTest {
protected:
    // The override replaces the base's SetUp, so that one has to be called by hand, and before
    // Open().
    void SetUp() override {
        TextsTest::SetUp();
        Open();
    }
};

TEST_F(ScopeItemsTest, ChannelsForType) {
    struct Case {
        const char* name;
        int type;
        std::array<bool, 4> used;
        // These are rows of the list, not item codes: for type 1 the items 3, 2 and 8 stand in
        // rows 1, 0 and 6.
        std::array<int, 4> selected;  // combo row, -1 none
        bool ch12Locked, b32Enabled;
    } cases[] = {
        {"type 1: CH1-CH3, default items 3, 2, 8", 1, {1, 1, 1, 0}, {1, 0, 6, -1}, false, false},
        {"type 2: codes 23, 24", 2, {1, 1, 0, 0}, {1, 0, -1, -1}, false, false},
        {"type 3: locked CH1, CH2", 3, {1, 1, 0, 0}, {7, 8, -1, -1}, true, false},
        {"type 101: locked, codes 24, 25", 101, {1, 1, 0, 0}, {1, 0, -1, -1}, true, false},
        {"type 202: four channels, 0, 1, 2, 51", 202, {1, 1, 1, 1}, {0, 1, 2, 6}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // Ticked beforehand so that the set-up has something to clear; without this the check on
        // CH3's show box at the end could pass by default.
        w.controls[2].showChecked = w.controls[3].showChecked = true;
        SCOPE_TYPE_VIEW view;
        SetupChannelsForType(c.type, w.controls, w.ch, view);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(w.item[k].bUsed != 0, c.used[k]);
            EXPECT_EQ(w.controls[k].comboIndex, c.selected[k]);
            EXPECT_EQ(w.controls[k].comboEnabled, c.used[k]);
        }
        // Locked means that both show boxes are disabled; one that stays enabled is enough to
        // count as unlocked.
        EXPECT_EQ(!w.controls[0].showEnabled && !w.controls[1].showEnabled, c.ch12Locked);
        EXPECT_EQ(w.controls[0].b32Enabled, c.b32Enabled);
        // Type 1 uses CH3 and still unticks its show box, so being recorded and being shown are
        // two separate states.
        if (c.type < 4 || c.type == 101) {
            EXPECT_FALSE(w.controls[2].showChecked);
        }
    }
}

TEST_F(ScopeItemsTest, TablesRowForRow) {
    struct Case {
        // A reference to the global table, so the test reads what the program uses. Names are
        // compared exactly, with their leading and trailing blanks.
        const std::vector<CMonItem>& table;
        std::size_t rows;
        int row;
        int code;
        const char* name;
    } cases[] = {
        {gScopeItemsR, 17, 16, 18, "Motor feedback rotation number (relative value)/Position latch rotation number"},
        {gScopeItemsRTrig, 13, 6, 0, "Motor rotation speed [rpm]"},
        {gScopeItemsRHP, 21, 9, 46, "pulse_cmd_turn_number    "},
        {gScopeItemsT, 18, 17, 77, "Z pulse "},
        {gScopeItemsTExt, 75, 0, 255, "Assign Address ..."},
        {gScopeItemsTExt, 75, 74, 74, "#motor_protect_temper"},
        {gScopeItemsR7Old, 16, 15, 31, "System Buff 3 "},
        {gScopeItemsR7, 32, 30, 27007, "Main/Auxiliary Encoder Position Error [Pulse]"},
        {gScopeItemsR7OldExt, 74, 6, 110, "DSP 20K ISR Time"},
        {gScopeItemsR7OldExt, 74, 73, 115, " SYNC CMD         "},
        {gScopeItemsR7Ext, 95, 65, 0x427F, " TORQUE_MOTOR_DSP              "},
        {gScopeItemsR7Ext, 95, 94, 122, " Spectrum output "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to stop the test on a wrong size, because the row is indexed unchecked below.
        // Several cases look at the last row, where a missing or doubled entry further up would
        // show as a shift.
        ASSERT_EQ(c.table.size(), c.rows);
        EXPECT_EQ(c.table[static_cast<std::size_t>(c.row)].nIdx, c.code);
        EXPECT_EQ(c.table[static_cast<std::size_t>(c.row)].asName, c.name);
    }
    EXPECT_DOUBLE_EQ(gScopeItemsR7OldExt[24].dScale, 0.5);
    EXPECT_EQ(gScopeItemsR7Ext[71].asFormat, "%10.3f");
    EXPECT_EQ(gScopeAdrItem.asName, "Address : ");
}

TEST_F(ScopeItemsTest, DropDownListsAndTag) {
    Window w;
    SCOPE_CH_CONTROLS& c = w.controls[0];
    CSCP_CHITEM_II& it = w.item[0];
    // Selecting by code: item 24 is row 0 of the type 2 list, the same row the channel set-up
    // gives CH2.
    ASSERT_TRUE(SetChComobBoxItems(0, false, false, 2, false, 24, c, it));
    EXPECT_EQ(c.comboIndex, 0);
    // Type 2 with Shift: the trigger list stays, the channel counts as extended.
    ChannelDropDown(2, true, c, it);
    EXPECT_EQ(it.pItemTable, gScopeItemsRTrig.data());
    // The flag is added on top of the channel number, so both can be read back from the one tag.
    EXPECT_EQ(c.comboTag, 1 + kComboExtFlag);
    EXPECT_EQ(c.comboWidth, 420);
    // Types 1 and 3 with Shift: empty and extended; the start then asks for an item.
    for (int type : {1, 3}) {
        ChannelDropDown(type, true, c, it);
        EXPECT_TRUE(c.comboItems.empty());
        EXPECT_EQ(c.comboIndex, -1);
        SCOPE_RESOLVE_CTX ctx;
        ctx.scopeType = type;
        EXPECT_FALSE(ResolveChannelItem(0, ctx, c, it));
        EXPECT_NE(gLastError.get().find("Channel 1: Select one channel item!"), std::string::npos);
    }
    // A remembered row beyond the new list selects the last row.
    ChannelDropDown(202, true, c, it);
    // The base list for type 202 has 32 rows, so a remembered row 90 is brought down to 31.
    // Opening without Shift also takes the extended flag out of the tag.
    c.comboIndex = 90;
    ChannelDropDown(202, false, c, it);
    EXPECT_EQ(c.comboTag, 1);
    EXPECT_EQ(c.comboIndex, 31);
    // Back to the base list with a row the list holds.
    c.comboIndex = 12;
    ChannelDropDown(202, false, c, it);
    EXPECT_EQ(c.comboIndex, 12);
    ChannelCloseUp(c);
    // Opening widens the combo to 420 for the long item names; closing has to bring it back to
    // 170.
    EXPECT_EQ(c.comboWidth, 170);
}

TEST_F(ScopeItemsTest, StatusWordAdvancesTheReadout) {
    Window w;
    SCOPE_CH_CONTROLS& c = w.controls[0];
    CSCP_CHITEM_II& it = w.item[0];
    // Item 39 is the status word for type 202. Choosing it again does not reselect it but moves
    // the readout on: bit cells, then hexadecimal, then neither, which is nShowMode 0 again.
    ASSERT_TRUE(SetChComobBoxItems(0, false, false, 202, false, 39, c, it));
    ChannelChange(c, it);
    EXPECT_TRUE(c.bitPanelVisible);
    EXPECT_EQ(c.bitPanelHeight, 17);
    ChannelChange(c, it);  // "DI Status Word" again: bit cells to hexadecimal
    EXPECT_FALSE(c.bitPanelVisible);
    EXPECT_TRUE(c.hexVisible);
    ChannelChange(c, it);
    EXPECT_FALSE(c.hexVisible);
    EXPECT_EQ(it.nShowMode, 0);
}

TEST_F(ScopeItemsTest, PairingAndShowRefusals) {
    {
        Window w;
        // A 32-bit CH1 takes CH3 for its upper half: CH3 loses its show tick, is marked 32-bit
        // itself and can't choose an item. Clearing CH1 has to undo this, including the tick.
        w.controls[0].b32Checked = true;
        Pair32Bit(0, w.controls);
        EXPECT_FALSE(w.controls[2].showChecked);
        EXPECT_TRUE(w.controls[2].b32Checked);
        EXPECT_FALSE(w.controls[2].comboEnabled);
        w.controls[0].b32Checked = false;
        Pair32Bit(0, w.controls);
        EXPECT_TRUE(w.controls[2].showChecked);
        EXPECT_FALSE(w.controls[2].b32Checked);
        // A 32-bit CH4 makes CH2 32-bit, which takes CH4's slot.
        w.controls[3].b32Checked = true;
        Pair32Bit(3, w.controls);
        EXPECT_TRUE(w.controls[1].b32Checked);
        EXPECT_FALSE(w.controls[3].showChecked);
    }
    struct Case {
        const char* name;
        // At the high rate CH2 and CH4 are not available. A 32-bit channel also blocks its
        // partner, CH3 for CH1 and CH4 for CH2, and both rules add up: a 32-bit CH1 at the high
        // rate leaves CH1 alone.
        bool highRate, ch1Wide, ch2Wide;
        std::array<bool, 4> allowed;
    } cases[] = {
        {"16K: CH2 and CH4 refused", true, false, false, {1, 0, 1, 0}},
        {"16K with CH1 32-bit: only CH1", true, true, false, {1, 0, 0, 0}},
        {"8K with CH1 32-bit: CH3 refused", false, true, false, {1, 1, 0, 1}},
        {"8K with CH2 32-bit: CH4 refused", false, false, true, {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // Set directly rather than through Pair32Bit, so that the refusals seen below are the work
        // of ShowBoxClick itself.
        w.controls[0].b32Checked = c.ch1Wide;
        w.controls[1].b32Checked = c.ch2Wide;
        for (int k = 0; k < 4; ++k) {
            // The box is ticked before the call, as a click leaves it. A refusal shows as the tick
            // taken back, with bUsed and the combo following it.
            w.controls[k].showChecked = true;
            ShowBoxClick(k, c.highRate, w.controls, w.item[k]);
            EXPECT_EQ(w.controls[k].showChecked, c.allowed[k]) << k;
            EXPECT_EQ(w.item[k].bUsed != 0, c.allowed[k]) << k;
            EXPECT_EQ(w.controls[k].comboEnabled, c.allowed[k]) << k;
        }
    }
}

TEST_F(ScopeItemsTest, R7DefaultsAndChannelType) {
    Window w;
    // The flag chooses between two sets of defaults. The check goes through the selected row to
    // the text, so it holds even if the list order changes.
    SetR7DefaultItems(true, w.controls, w.ch);
    EXPECT_EQ(w.controls[2].comboItems[static_cast<std::size_t>(w.controls[2].comboIndex)], "Error Pos.  [User Unit]");
    SetR7DefaultItems(false, w.controls, w.ch);
    EXPECT_EQ(w.controls[3].comboItems[static_cast<std::size_t>(w.controls[3].comboIndex)], "Motor speed [r/min]");
    // Choice 1 turns the combo into an editable address field; choice 3 hides it and shows the
    // entry fields in its place. The second call runs on the same control, so it also has to leave
    // address mode behind.
    const CHTYPE_VIEW adr = CbCHtype1Change(1, 202, w.controls[0], w.item[0]);
    EXPECT_TRUE(adr.comboVisible);
    EXPECT_TRUE(w.controls[0].adrChecked);
    EXPECT_TRUE(w.controls[0].comboEditable);
    const CHTYPE_VIEW par = CbCHtype1Change(3, 202, w.controls[0], w.item[0]);
    EXPECT_FALSE(par.comboVisible);
    EXPECT_TRUE(par.entriesVisible);
    EXPECT_EQ(par.ppLeft, 104);
}

// ---- resolution at start ----

TEST_F(ScopeItemsTest, ResolveByAddress) {
    struct Case {
        const char* name;
        const char* text;
        bool forM;
        // Addresses from 0x10000 up to 0x0FFFFFFF get 0x3F8000 ORed in: 65537 is 0x10001 and
        // becomes 0x3F8001. Since bit 16 is already part of the mask, 0x10000 becomes 0x3F8000
        // itself.
        std::uint32_t sent;
    } cases[] = {
        {"below 0x10000 stays", "0xFFFF", false, 0xFFFF},
        {"bit 16 gets the 0x3F8000 bits", "0x10000", false, 0x3F8000},
        {"highest below 0x10000000 has them already", "0x0FFFFFFF", false, 0x0FFFFFFF},
        {"0x10000000 stays", "0x10000000", false, 0x10000000},
        {"decimal text", "65537", false, 0x3F8001},
        {"For M Scope leaves it as typed", "0x10000", true, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        SCOPE_CH_CONTROLS& ctl = w.controls[1];
        // The third argument puts the channel in address mode, where the text starts as "0x0000"
        // and the item is taken from what is typed, not from a row.
        ASSERT_TRUE(SetChComobBoxItems(1, false, true, 202, false, 0, ctl, w.item[1]));
        EXPECT_EQ(ctl.comboText, "0x0000");
        ctl.comboText = c.text;
        SCOPE_RESOLVE_CTX ctx;
        ctx.scopeType = 202;
        ctx.forMScope = c.forM;
        ASSERT_TRUE(ResolveChannelItem(1, ctx, ctl, w.item[1])) << gLastError.get();
        EXPECT_EQ(static_cast<std::uint32_t>(w.item[1].nIdx), c.sent);
        EXPECT_EQ(static_cast<std::uint32_t>(w.item[1].nIdxCmd), c.sent);
        EXPECT_TRUE(w.item[1].ByAdr());
        EXPECT_EQ(w.item[1].asChName, "Address : ");
    }
    // Text that is no number: a shown channel stops the start, a hidden one becomes 0.
    Window w;
    SCOPE_CH_CONTROLS& ctl = w.controls[0];
    ASSERT_TRUE(SetChComobBoxItems(0, false, true, 202, false, 0, ctl, w.item[0]));
    ctl.comboText = "0xZZ";
    SCOPE_RESOLVE_CTX ctx;
    ctx.scopeType = 202;
    EXPECT_FALSE(ResolveChannelItem(0, ctx, ctl, w.item[0]));
    EXPECT_NE(gLastError.get().find("CH1  input error! please check again!"), std::string::npos) << gLastError.get();
    // With the same bad text, hiding the channel is all that changes. The start then goes on, and
    // both the index and the shown text are reset to 0.
    ctl.showChecked = false;
    EXPECT_TRUE(ResolveChannelItem(0, ctx, ctl, w.item[0]));
    EXPECT_EQ(w.item[0].nIdx, 0);
    EXPECT_EQ(ctl.comboText, "0x0000");
    std::int32_t v = 0;
    // Refused are empty text, a bare prefix, a sign after the prefix, trailing letters and, in
    // both notations, 2^32, the first value beyond 32 bits.
    for (const char* bad : {"", "0x", "0x-5", "12a", "0x100000000", "4294967296"})
        EXPECT_FALSE(ParseChannelAddress(bad, v)) << bad;
    EXPECT_TRUE(ParseChannelAddress(" 0xFFFFFFFF ", v));
    // Blanks around the number are accepted, and all 32 bits are used: 0xFFFFFFFF is -1 in the
    // signed result.
    EXPECT_EQ(v, -1);
}

TEST_F(ScopeItemsTest, ResolveItems) {
    struct Case {
        const char* name;
        int type;
        std::int32_t code;
        bool oldScope;
        std::int32_t seriesSubtype;
        // For an R7 the selector is a base plus the item code: 51 is 0x33, so it is 0x10000033, or
        // 0xE033 for the old scope. For type 2 the code is sent unchanged.
        std::int32_t cmd;
        // The same item scales differently by device, and the format follows: item 2 has no
        // decimals on R+ but one on R.
        double scale;
        const char* format;
    } cases[] = {
        {"R7 selector", 202, 51, false, 0, 0x10000033, 0.1, "%10.1f"},
        {"R7 old scope selector", 202, 51, true, 0, 0xE033, 0.1, "%10.1f"},
        {"type 2 item 49 on RT", 2, 49, false, 0x10004, 49, 0.02731640625, "%10.1f"},
        {"type 2 item 49 on R+", 2, 49, false, 0x10001, 49, 0.234609375, "%10.1f"},
        {"type 2 item 2 on R+", 2, 2, false, 0x10001, 2, 0.016276041666666668, "%10.0f"},
        {"type 2 item 2 on R", 2, 2, false, 0x10000, 2, 0.0451068129330254, "%10.1f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        ASSERT_TRUE(SetChComobBoxItems(0, false, false, c.type, false, c.code, w.controls[0], w.item[0]));
        SCOPE_RESOLVE_CTX ctx;
        ctx.scopeType = c.type;
        ctx.oldScope = c.oldScope;
        ctx.seriesSubtype = c.seriesSubtype;
        ASSERT_TRUE(ResolveChannelItem(0, ctx, w.controls[0], w.item[0])) << gLastError.get();
        EXPECT_EQ(w.item[0].nIdx, c.code);
        EXPECT_EQ(w.item[0].nIdxCmd, c.cmd);
        EXPECT_DOUBLE_EQ(w.item[0].dCH_Scaler, c.scale);
        EXPECT_EQ(w.item[0].asFormat, c.format);
        // A 16-bit channel tops out at 32767, a 32-bit one, checked below, at 2147483647.
        EXPECT_EQ(w.item[0].MaxV, 32767);
    }
    // CH1 32-bit on an R7: CH3 repeats its selector and flags; not on an R.
    for (std::int32_t dev : {DEV_R7, DEV_R}) {
        Window w;
        // The second argument makes CH1 32-bit, which is what RepeatUpperHalves looks for when it
        // copies the selector and flags to CH3. On an R, CH3 must stay at 0.
        ASSERT_TRUE(SetChComobBoxItems(0, true, false, 202, false, 51, w.controls[0], w.item[0]));
        SCOPE_RESOLVE_CTX ctx;
        ctx.scopeType = 202;
        ASSERT_TRUE(ResolveChannelItem(0, ctx, w.controls[0], w.item[0]));
        EXPECT_EQ(w.item[0].MaxV, 2147483647LL);
        RepeatUpperHalves(dev, w.ch);
        EXPECT_EQ(w.item[2].nIdxCmd, dev == DEV_R7 ? 0x10000033 : 0);
        EXPECT_EQ(w.item[2].nChFlag, dev == DEV_R7 ? CHFLAG_B32 : 0);
    }
}

// ---- stream blocks ----

// A block of pairs (a + k, b + k), k = 0..31, with its check byte.
std::vector<std::uint8_t> Block(int a, int b) {
    std::vector<std::uint8_t> out(kHsBlockSize);
    out[0] = 0xFF;
    // Layout of the 130 bytes: the start byte 0xFF, 32 pairs of 4 bytes and the check byte. Pair k
    // begins at 1 + 4 * k, low byte first, so the last one ends at byte 128.
    for (int k = 0; k < kHsPairs; ++k) {
        // The cast keeps negative values in two's complement: -100 is 0xFF9C and goes out as 9C
        // FF. The data can therefore contain 0xFF as well, and a start byte alone does not prove a
        // block start.
        const auto v1 = static_cast<std::uint16_t>(a + k), v2 = static_cast<std::uint16_t>(b + k);
        out[1 + 4 * k] = v1 & 0xFF;
        out[2 + 4 * k] = v1 >> 8;
        out[3 + 4 * k] = v2 & 0xFF;
        out[4 + 4 * k] = v2 >> 8;
    }
    unsigned sum = 0;
    for (int i = 1; i < kHsBlockSize - 1; ++i) sum += out[static_cast<std::size_t>(i)];
    // Makes bytes 1 to 129 add up to 0 modulo 256; the start byte is left out. For a sum that
    // already ends in 00 the cast turns 256 into 0.
    out[kHsBlockSize - 1] = static_cast<std::uint8_t>(256 - (sum & 0xFF));
    return out;
}

// Joins blocks and drops the first skip bytes, which gives a capture that begins in the middle of
// a block. The first channel runs on from block to block: 100 to 131, then 132 and so on.
std::vector<std::uint8_t> Stream(int blocks, int skip) {
    std::vector<std::uint8_t> s;
    for (int b = 0; b < blocks; ++b) {
        const auto blk = Block(100 + 32 * b, -100 - 32 * b);
        s.insert(s.end(), blk.begin(), blk.end());
    }
    return {s.begin() + skip, s.end()};
}

// The first pair of a block is the mean with the block before it, truncated
// toward zero; the first block of a capture has none before it.
TEST(ScopeBlocks, FirstPairIsAveragedWithTheBlockBeforeInTheSameCapture) {
    CQueue_Short q1, q2;
    ASSERT_TRUE(q1.SetSize(100));
    ASSERT_TRUE(q2.SetSize(100));
    HS_SINK sink{&q1, &q2};
    DecodeHsBlock(Block(101, -101).data(), sink);
    EXPECT_EQ(q1.ValueAt(0), 101);
    EXPECT_EQ(q2.ValueAt(0), -101);
    EXPECT_EQ(q1.ValueAt(1), 102);
    // The sink remembers the last pair of a block, here 132 and -70, for the average at the start
    // of the next one. One sink therefore belongs to one capture.
    EXPECT_EQ(sink.last1, 101 + 31);
    EXPECT_EQ(sink.last2, -101 + 31);
    DecodeHsBlock(Block(301, -301).data(), sink);
    // Index 32 is the first pair of the second block: (301 + 132) / 2 is 216.5 and becomes 216.
    // The next pair, 302, is stored as it came.
    EXPECT_EQ(q1.ValueAt(32), (301 + 132) / 2);
    EXPECT_EQ(q2.ValueAt(32), -185);  // (-301 - 70) / 2 toward zero
    EXPECT_EQ(q1.ValueAt(33), 302);
}

TEST(ScopeBlocks, Parsing) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool good;
        int blocks;
        int realign;
        bool hsGood;
    };
    std::vector<std::uint8_t> badSum = Stream(10, 0);
    // Flips one bit in the check byte of the fourth block; its data stays intact, yet the whole
    // block has to go.
    badSum[130 * 3 + 129] ^= 0x01;
    std::vector<std::uint8_t> junk = Stream(10, 0);
    // Overwrites the start byte of the fifth block. The check byte still fits, as the sum doesn't
    // cover the start byte, so the loss is due to the start byte alone.
    junk[130 * 4] = 0x00;
    const Case cases[] = {
        {"ten aligned blocks", Stream(10, 0), true, 10, 0, true},
        {"mid-block start: good blocks kept, the missing bytes asked for", Stream(11, 50), false, 9, 80, false},
        {"a bad check byte loses its block", badSum, false, 9, 0, false},
        {"a block without its start byte is lost", junk, false, 9, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.bytes.size(), 1300u);
        CQueue_Short q1, q2;
        ASSERT_TRUE(q1.SetSize(1000));
        ASSERT_TRUE(q2.SetSize(1000));
        // Queues and sink are new for each case, so the count below is 32 samples for each good
        // block and nothing else.
        HS_SINK sink{&q1, &q2, 0, 0};
        const T_PARSE t = ParseTBlocks(c.bytes.data(), 1300, sink);
        EXPECT_EQ(t.good, c.good);
        EXPECT_EQ(t.blocks, c.blocks);
        EXPECT_EQ(t.realign, c.realign);
        EXPECT_EQ(q1.Count(), 32 * c.blocks);
        // Looks at the same 1300 bytes without storing any. Unlike ParseTBlocks it rejects the
        // whole capture for one bad block.
        const HS_CHECK h = CheckHsBlocks(c.bytes.data(), 1300);
        EXPECT_EQ(h.good, c.hsGood);
    }
    // The R+ check: a mid-block start asks for the bytes up to the cut block's end.
    const auto mid = Stream(11, 50);
    // The 1300 bytes hold an 80-byte rest, nine whole blocks (1170) and 50 bytes of a cut one, so
    // 130 - 50 = 80 bytes are missing up to the next block start.
    EXPECT_EQ(CheckHsBlocks(mid.data(), 1300).realign, 80);
    HS_SINK none;
    EXPECT_FALSE(DecodeHsBlocks(mid.data(), 80, none));
}

// ---- the thread's dump and the wait for the user-interface thread ----

TEST(ScopeThreadDump, Text) {
    CScpRThread t;
    CSCP_CHITEM_II a, b;
    a.bUsed = 1;
    // CH1 and CH2 are set and CH3 is left out, so the dump shows a used channel, an unused one and
    // a null pointer. The thread is not started; the text is compared to the last comma.
    t.CH1 = &a;
    t.CH2 = &b;
    t.nUserFormID = 521;
    t.nTrgLevel = 1000;
    t.nCatchFreq = 8;
    EXPECT_EQ(t.DumpSetting(),
              "nUserFormID=521, bAdvanceMode=0*CH1 bUsed=1*CH2 bUsed=0 *CH3 is NULL, , nCH1Idx=0, nCH2Idx=0, "
              "nCH_NO=0, nTrigType=0, nTrgLevel=1000, nCatchFreq=8, nCatchPoins=0, bAssign_x=0");
}

TEST(UiCall, NeverWaitsForever) {
    using Clock = std::chrono::steady_clock;
    // Calls from a new thread, because on the user-interface thread the job would run at once. The
    // join comes before the return, so r is complete and the captured references are still alive.
    auto callFromWorker = [](const std::function<bool()>& cancel, int timeoutMs, std::atomic<int>& ran) {
        UiCallResult r{};
        std::thread([&] { r = RunInUiThreadAndWait([&] { ++ran; }, cancel, timeoutMs); }).join();
        return r;
    };
    std::atomic<int> ran{0};
    EXPECT_EQ(callFromWorker({}, 100, ran), UiCallResult::NoExecutor);
    // An executor whose thread never gets to the jobs (it is waiting for the worker).
    std::vector<std::function<void()>> parked;
    // The executor runs on the worker's thread, so the list it fills needs the lock.
    std::mutex m;
    SetUiExecutor([&](std::function<void()> job) {
        std::lock_guard lock(m);
        parked.push_back(std::move(job));
    });
    const auto t0 = Clock::now();
    EXPECT_EQ(callFromWorker({}, 150, ran), UiCallResult::TimedOut);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(150));
    const auto t1 = Clock::now();
    // The timeout is a minute, but the call must be back within 5 seconds: the cancel function has
    // to be asked during the wait, not at its end.
    EXPECT_EQ(callFromWorker([] { return true; }, 60000, ran), UiCallResult::Cancelled);
    EXPECT_LT(Clock::now() - t1, std::chrono::seconds(5));
    // Jobs given up before they started never run afterwards.
    for (auto& job : parked) job();
    // The test has run the parked jobs by now, as a late thread would. A job whose caller gave up
    // must do nothing, since what it refers to may be gone.
    EXPECT_EQ(ran.load(), 0);
    // From the user-interface thread itself the job runs at once.
    EXPECT_EQ(RunInUiThreadAndWait([&] { ++ran; }, {}, 0), UiCallResult::Done);
    EXPECT_EQ(ran.load(), 1);
    // The executor holds references to parked and m, which end with this test, and the NoExecutor
    // check above relies on none being set.
    SetUiExecutor(nullptr);
    // Without a gain window the actions do nothing.
    EXPECT_FALSE(GainWindowOpen());
    EXPECT_FALSE(SyncTogglePrTest({}));
}

}  // namespace
}  // namespace kivo
