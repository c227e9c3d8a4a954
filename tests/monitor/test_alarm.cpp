// The alarm viewer's rules (series, sections, code texts, the search) and its
// drive exchanges against the simulated drive.
#include <gtest/gtest.h>

#include "monitor/Alarm_ds.h"
#include "monitor/Encoder_ds.h"
#include "params/ParaJobTest.h"
#include "platform/ini/MemIniFile.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

using test::ParaJobTest;

// An identity built by hand for rules that need no link. The firmware keeps DeviceID's default, so
// a test that cares about it sets it itself.
DeviceID Dev(int series, int subtype) {
    DeviceID d;
    d.family = 3;
    d.series = static_cast<std::int16_t>(series);
    d.subtype = static_cast<std::int16_t>(subtype);
    return d;
}

TEST(AlarmRules, SeriesEntriesPrefixesAndCodeTexts) {
    struct Case {
        int series, subtype;
        const char* code;  // as decimal text
        int current, history;
        const char *currentPrefix, *historyPrefix;
        std::uint16_t reg;
        std::int16_t value;
        const char *shown, *inHistory;
    };
    // The subtype and the code together pick the prefix of the current alarm: 1/1 with code 24
    // gives RP_ALE, with 23 it falls back to R_ALE, while the history stays at R_ALE. Subtype 4/1
    // has no entry (-1) and empty prefixes, yet its register and its code format still follow the
    // series.
    const Case cases[] = {
        {1, 0, "4", 0, 0, "R_ALE", "R_ALE", 1, 4, "4", "4"},
        {1, 1, "24", 1, 1, "RP_ALE", "R_ALE", 1, 24, "24", "24"},
        {1, 1, "23", 1, 1, "R_ALE", "R_ALE", 1, 23, "23", "23"},
        {1, 4, "4", 2, 2, "RT_ALE", "R_ALE", 1, 4, "4", "4"},
        {1, 4, "24", 2, 2, "R_ALE", "R_ALE", 1, 24, "24", "24"},
        {2, 0, "13", 3, 3, "T_ALE", "T_ALE", 1, 13, "13", "13"},
        {4, 0, "19", 4, 4, "R7_ALE", "R7_ALE", 2, 0x13, "0x13", "0x13"},
        {4, 9, "5", 4, 4, "R7_ALE", "R7_ALE", 2, 5, "0x05", "0x5"},
        {4, 1, "5", -1, -1, "", "", 2, 5, "0x05", "0x5"},
        {5, 0, "19", 5, 4, "R7_ALE", "R7_ALE", 2, 0x13, "0x13", "0x13"},
        {5, 1, "19", 6, 4, "R7_ALE", "R7_ALE", 2, -1, "0xFFFFFFFF", "0xFFFFFFFF"},
        {6, 0, "1", -1, -1, "", "", 1, 1, "1", "0x1"},
        {8, 0, "1", -1, -1, "", "", 1, 1, "1", "0x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.series) + "/" + std::to_string(c.subtype) + " code " + c.code);
        const DeviceID d = Dev(c.series, c.subtype);
        EXPECT_EQ(AlarmEntryForCurrent(d), c.current);
        EXPECT_EQ(AlarmEntryForHistory(d), c.history);
        EXPECT_EQ(AlarmCurrentPrefix(d, c.code), c.currentPrefix);
        EXPECT_EQ(AlarmHistoryPrefix(d), c.historyPrefix);
        EXPECT_EQ(AlarmCodeRegister(d), c.reg);
        // The current code is padded to two hexadecimal digits and the history code is not, so 5
        // reads 0x05 and 0x5. On series 6 and 8 the current code is decimal but the history code
        // hexadecimal. A value of -1 is widened with its sign, hence 0xFFFFFFFF and not 0xFFFF.
        EXPECT_EQ(FormatCurrentAlarmCode(d, c.value), c.shown);
        EXPECT_EQ(FormatHistoryAlarmCode(d, c.value), c.inHistory);
    }
}

// The group names' format comes from a language file: only a format of one
// integer is used, anything else (which would read a missing argument) is not.
TEST(AlarmRules, EncoderGroupNamesTakeOnlyAOneIntegerFormat) {
    // An escaped %% is no conversion, so "%% %3i" still counts as one integer and pads 7 to three
    // places. "%ld" is refused because it would read a long where an int is passed, and "%n"
    // because it would write through its argument.
    const struct {
        const char* format;
        const char* name;
    } cases[] = {
        {"Gruppe %d", "Gruppe 7"},
        {"G%02d Error", "G07 Error"},
        {"%% %3i", "%   7"},
        {"Group", "Error Group 07"},
        {"%s", "Error Group 07"},
        {"%d %d", "Error Group 07"},
        {"%n", "Error Group 07"},
        {"%f", "Error Group 07"},
        {"%ld", "Error Group 07"},
        {"50%", "Error Group 07"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncGroupName(c.format, "Error Group %02d", 7), c.name) << c.format;
}

TEST(AlarmRules, SearchParsesByEntryAndSetsTheIdentity) {
    struct Case {
        int entry;
        const char* text;
        AlarmSearch result;
        int code;
        int series, subtype;
    };
    // The entry sets both the number base and the identity: "13" is 0x13 = 19 under entry 5 but 13
    // under entry 3. The hexadecimal entries take bare digits, so "0x13" is refused, and "1g" is
    // refused as a whole instead of being read as 1.
    const Case cases[] = {
        {5, "13", AlarmSearch::Show, 19, 4, 0},     // T7: hexadecimal
        {6, " ff ", AlarmSearch::Show, 255, 4, 0},  // trimmed
        {3, "13", AlarmSearch::Show, 13, 2, 0},
        {1, "24", AlarmSearch::Show, 24, 1, 1},
        {2, "0", AlarmSearch::Show, 0, 1, 4},
        {3, "  ", AlarmSearch::Nothing, 0, 2, 0},  // the identity of an earlier search stays
        {4, "", AlarmSearch::Nothing, 0, 4, 0},    // the 32-bit entries set it first
        {-1, "13", AlarmSearch::Nothing, 0, 7, 7},
        {3, "abc", AlarmSearch::NoNumber, 0, 2, 0},
        {4, "0x13", AlarmSearch::NoNumber, 0, 4, 0},
        {4, "1g", AlarmSearch::NoNumber, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " '" + c.text + "'");
        // Entry -1 has to leave the identity alone, so its row starts from 7/7, which no entry in
        // the table sets. The others start from 2/0, which makes a change to series 1 or 4 visible
        // even when the text is empty.
        DeviceID d = Dev(c.series == 7 ? 7 : 2, c.series == 7 ? 7 : 0);
        // The search may replace the series and subtype only; this firmware has to survive every
        // row.
        d.firmware = 1234;
        int code = 0;
        std::string error;
        EXPECT_EQ(ParseAlarmSearch(c.entry, c.text, d, code, error), c.result);
        if (c.result == AlarmSearch::Show) {
            EXPECT_EQ(code, c.code);
        }
        if (c.result == AlarmSearch::NoNumber) {
            EXPECT_NE(error, "");
        }
        EXPECT_EQ(d.series, c.series);
        EXPECT_EQ(d.subtype, c.subtype);
        EXPECT_EQ(d.firmware, 1234);
    }
}

TEST(AlarmRules, TextsOfASectionAndThePictureOfTheTFamily) {
    CMemIniFile f;
    f.SetText(
        "[R7_ALE19]\nName0=Overcurrent\nContent0=Too much current\nReasonA0=Short\nCheckB0=Wiring\n"
        "HandleE0=Replace\nReasonF0=Not read\nName1=Other language\n");
    // The last argument is the digit at the end of the keys, so 0 reads Name0 and 1 reads Name1
    // from the same section.
    const ALARM_TEXTS t = ReadAlarmTexts(f, "R7_ALE19", 0);
    EXPECT_EQ(t.name, "Overcurrent");
    EXPECT_EQ(t.content, "Too much current");
    // The letter of the key gives the first index, A to E being 0 to 4. Reason, Check and Handle
    // give the second, 0 to 2. HandleE0 therefore lands in causes[4][2].
    EXPECT_EQ(t.causes[0][0], "Short");
    EXPECT_EQ(t.causes[1][1], "Wiring");
    EXPECT_EQ(t.causes[4][2], "Replace");
    EXPECT_EQ(ReadAlarmTexts(f, "R7_ALE19", 1).name, "Other language");
    // A missing section gives empty texts, not an error.
    EXPECT_EQ(ReadAlarmTexts(f, "R7_ALE20", 0).name, "");

    // Only series 2 has pictures, and only for codes above zero. The test looks for the end part
    // alone, so the directory in front of it does not matter.
    EXPECT_NE(AlarmPicturePath(Dev(2, 0), "13").find("icons/A13.jpg"), std::string::npos);
    EXPECT_EQ(AlarmPicturePath(Dev(2, 0), "0"), "");
    EXPECT_EQ(AlarmPicturePath(Dev(2, 0), "-3"), "");
    EXPECT_EQ(AlarmPicturePath(Dev(1, 0), "13"), "");
    EXPECT_EQ(AlarmPicturePath(Dev(4, 0), "13"), "");
}

class AlarmDriveTest : public ParaJobTest {};

TEST_F(AlarmDriveTest, CurrentAlarmFromTheRegisterOfTheFamily) {
    struct Case {
        int series;
        std::uint16_t alarm;
        std::int16_t code;
    };
    for (const Case& c : {Case{5, 0x13, 0x13}, Case{6, 0x21, 0}, Case{1, 24, 24}, Case{4, 0xFFFF, -1}}) {
        SCOPED_TRACE(c.series);
        // From the second row on a drive is already running, and its port is closed before
        // StartDrive sets up the next one.
        if (drive) GetComm()->CloseCom();
        StartDrive(c.series);
        drive->SetAlarm(c.alarm);
        DeviceID dev;
        // None of the codes in the table is 7, so a read that succeeds without storing its result
        // shows up. dev starts empty as well, because the call itself has to identify the drive.
        std::int16_t code = 7;
        std::string error;
        ASSERT_TRUE(ReadCurrentAlarmCode(dev, code, error)) << error;
        EXPECT_EQ(dev.series, c.series);
        // Series 6 keeps the alarm at 0x0002 (its P0-01) but the viewer reads 0x0001.
        EXPECT_EQ(code, c.series == 6 ? static_cast<std::int16_t>(drive->Reg(0x0001)) : c.code);
        EXPECT_EQ(gComLockOwner.load(), 0);
    }
}

TEST_F(AlarmDriveTest, HistoryReadsEachEntryAndSkipsAFailedOne) {
    for (auto framing : {sim::Framing::RTU, sim::Framing::ASCII}) {
        for (int series : {2, 4}) {
            SCOPED_TRACE(std::to_string(series) + (framing == sim::Framing::RTU ? " RTU" : " ASCII"));
            if (drive) GetComm()->CloseCom();
            StartDrive(series, framing);
            for (std::uint16_t code : {5, 4, 3, 2, 1}) drive->SetAlarm(code);  // newest first: 1 ... 5
            const bool wide = series == 4;
            // The entries start at 0x0400 and lie one register apart on series 2, two apart on
            // series 4. Entry 2 is thus at 0x0402 or at 0x0400 + 2 * 2 = 0x0404.
            drive->SetReadFault(wide ? 0x0404 : 0x0402, 2);
            DeviceID dev;
            std::array<ALARM_HISTORY_ENTRY, 5> h;
            std::string error;
            // A failed entry does not fail the whole call; it is reported through that entry's
            // read flag, which callers must test before using the code.
            ASSERT_TRUE(ReadAlarmHistoryCodes(dev, h, error)) << error;
            for (int i = 0; i < 5; ++i) {
                SCOPED_TRACE(i);
                // 16-bit: the pair at 0x0401 covers 0x0402 as well and fails too.
                const bool failed = wide ? i == 2 : (i == 1 || i == 2);
                EXPECT_EQ(h[i].read, !failed);
                if (!failed) {
                    EXPECT_EQ(h[i].code, i + 1);
                }
            }
            // The entry after a failed one is read again correctly: the link is in step.
            std::int16_t code = 0;
            ASSERT_TRUE(ReadCurrentAlarmCode(dev, code, error)) << error;
            EXPECT_EQ(code, 1);
        }
    }
}

TEST_F(AlarmDriveTest, ResetWritesZeroOnlyOnTheWideFamilies) {
    for (int series : {1, 2, 5}) {
        SCOPED_TRACE(series);
        if (drive) GetComm()->CloseCom();
        StartDrive(series);
        drive->SetAlarm(9);
        drive->ClearWriteLog();
        DeviceID dev;
        std::string error;
        // On series 1 and 2 the reset reports success without writing anything, so the alarm 9
        // stays in its register.
        ASSERT_TRUE(ResetDriveAlarm(dev, error)) << error;
        const auto log = drive->WriteLog();
        if (series == 5) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].addr, 0x0002);
            EXPECT_EQ(log[0].value, 0);
            EXPECT_EQ(drive->Reg(0x0002), 0);
        } else {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(drive->Reg(0x0001), 9);
        }
    }
    // This uses the drive left over from the last pass of the loop, so 5 has to stay last in the
    // list: series 1 and 2 make no write that the fault could refuse.
    drive->SetRegFault(0x0002, 4);
    DeviceID dev;
    std::string error;
    EXPECT_FALSE(ResetDriveAlarm(dev, error));
    // A match at position 0 means the message starts with this line; the cause after the line
    // break is left open. The lock has to be released on this path too.
    EXPECT_EQ(error.rfind("Alarm reset failed!\n", 0), 0u) << error;
    EXPECT_EQ(gComLockOwner.load(), 0);
}

TEST_F(AlarmDriveTest, OffLineTheLockRefusesAndNothingIsRead) {
    DeviceID dev;
    std::int16_t code = 5;
    std::string error;
    EXPECT_FALSE(ReadCurrentAlarmCode(dev, code, error));
    EXPECT_NE(error.find("Off-Line"), std::string::npos) << error;
    // No drive was started, so the call ends at the lock and must leave the caller's code as it
    // was.
    EXPECT_EQ(code, 5);
}

}  // namespace
}  // namespace kivo
