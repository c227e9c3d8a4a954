// The R7 mapping words: the full read against the simulated drive, the row
// checks and the grid's description of a word.
#include <map>

#include "MonThreadTest.h"
#include "monitor/MonMapping.h"

namespace kivo::test {
namespace {

using MappingTest = MonThreadTest;

TEST_F(MappingTest, FullReadTakesGroupsWordsAndSelectionsAndClosesAgain) {
    StartDrive(4, 0);
    for (int n = 0; n < 16; ++n)
        drive->SetReg(static_cast<std::uint16_t>(70 + n), static_cast<std::uint16_t>(0x100 + n));
    for (int n = 0; n < 10; ++n)
        drive->SetReg(static_cast<std::uint16_t>(34 + n), static_cast<std::uint16_t>(n % 2 ? 0 : 7 + n));
    R7MonConfig cfg;
    ASSERT_TRUE(LockCom(COMLOCK_MONITOR));
    const bool ok = ReadR7MonConfig(*GetComm(), cfg);
    UnlockCom();
    ASSERT_TRUE(ok) << gLastError.get();
    std::map<int, int> sizes;
    for (const auto& d : drive->Definitions()) sizes[d.group] = std::max(sizes[d.group], d.index + 1);
    ASSERT_EQ(static_cast<int>(cfg.groupSizes.size()), drive->VisibleGroups());
    for (int g = 0; g < drive->VisibleGroups(); ++g) EXPECT_EQ(cfg.groupSizes[g], sizes[g]) << g;
    for (int n = 0; n < 8; ++n) EXPECT_EQ(cfg.map[n], (0x101u + 2 * n) << 16 | (0x100u + 2 * n)) << n;
    EXPECT_EQ(cfg.sel[0], 7);
    EXPECT_EQ(cfg.sel[4], 15);
    const auto words = drive->CommandWords();
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(std::vector<std::uint16_t>(words.end() - 4, words.end()),
              (std::vector<std::uint16_t>{0x2B3C, 0x4D5E, 0, 0x4D5E}));
    EXPECT_FALSE(drive->ParamAccessOpen());
}

TEST_F(MappingTest, FailingGroupReadStillWritesTheClosingPair) {
    StartDrive(4, 0);
    drive->SetRegFault(0xFE04, 2);
    R7MonConfig cfg;
    cfg.map[0] = 0x12345678;
    ASSERT_TRUE(LockCom(COMLOCK_MONITOR));
    const bool ok = ReadR7MonConfig(*GetComm(), cfg);
    UnlockCom();
    EXPECT_FALSE(ok);
    const auto words = drive->CommandWords();
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(std::vector<std::uint16_t>(words.end() - 2, words.end()), (std::vector<std::uint16_t>{0, 0x4D5E}));
    EXPECT_FALSE(drive->ParamAccessOpen());
}

TEST_F(MappingTest, UnsetUnlockWordsReadNothing) {
    StartDrive(4, 0);
    IniSettings()->DeleteKey("DriveAccess", kUnlockWord1Key);
    drive->ClearWriteLog();
    R7MonConfig cfg;
    ASSERT_TRUE(LockCom(COMLOCK_MONITOR));
    EXPECT_FALSE(ReadR7MonConfig(*GetComm(), cfg));
    UnlockCom();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_NE(gLastError.get().find(kUnlockWord1Key), std::string::npos);
}

TEST(MapRows, Checks) {
    const std::vector<int> sizes = {10, 10, 10, 10, 50, 10, 10, 10};  // G = 8, group 4 with 50
    std::array<MapRowText, 8> good;
    for (auto& r : good) r = {"1", "2", " 4 ", "49"};
    struct Case {
        const char* name;
        std::vector<int> sizes;
        MapRowText row1;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"index 49 of group 4", sizes, {"4", "49", "4", "49"}, nullptr},
        {"index 50 of group 4", sizes, {"1", "2", "4", "50"}, "MAP#1 out of the range of parameter index!"},
        {"high group -1", sizes, {"-1", "0", "1", "1"}, "MAP#1 out of the range of parameter index!"},
        {"group 8", sizes, {"1", "0", "8", "0"}, "MAP#1 out of the range of parameter index!"},
        {"before any read", {}, {"0", "0", "0", "0"}, "MAP#1 out of the range of parameter index!"},
        {"not a number", sizes, {"1", "x", "1", "1"}, "'x' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = good;
        rows[0] = c.row1;
        std::array<std::uint32_t, 8> words{};
        words.fill(0xAAAA5555);
        std::string error;
        const bool ok = CheckMapRows(rows, c.sizes, words, error);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(words[0], 0x04310431u);
            EXPECT_EQ(words[1], 0x01020431u);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(words[1], 0xAAAA5555u);  // nothing taken over from a failed check
        }
    }
}

TEST(MapRows, Description) {
    DeviceID r7;
    r7.family = 3;
    r7.series = 4;
    EXPECT_EQ(DescribeMapWord(0x010A010B, r7), " [P1-10:P1-10],  [P1-11:P1-11]");
    EXPECT_EQ(DescribeMapWord(0x02050205, r7), " [P2-5:P2-5]");
}

}  // namespace
}  // namespace kivo::test
