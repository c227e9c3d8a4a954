// The grid's point operations on the slave-position texts: the batch input,
// Insert and Delete, and the point text file.
#include <gtest/gtest.h>

#include "ecam/CamPoints.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

using CamPoints = test::TextsTest;

std::vector<std::string> Ys(int n) {
    std::vector<std::string> v;
    for (int i = 0; i <= n; ++i) v.push_back(std::to_string(i * 10));
    return v;
}

TEST_F(CamPoints, BatchOperations) {
    struct Case {
        const char* what;
        CamFastInput in;
        std::vector<std::string> want;  // points 0..6 afterwards
    };
    auto in = [](int op, const char* from, const char* to, const char* offset, const char* interval,
                 const char* start = "5") {
        CamFastInput f;
        f.op = op;
        f.from = from;
        f.to = to;
        f.offset = offset;
        f.interval = interval;
        f.start = start;
        return f;
    };
    const Case cases[] = {
        {"Increase", in(kCamOpIncrease, "0", "10", "1", "2"), {"5", "10", "7", "30", "9", "50", "11"}},
        {"Decrease", in(kCamOpDecrease, "1", "3", "2", "1", "100"), {"0", "100", "98", "96", "40", "50", "60"}},
        {"+", in(kCamOpAdd, "2", "4", "1.5", "1"), {"0", "10", "21.5", "31.5", "41.5", "50", "60"}},
        {"*", in(kCamOpMul, "5", "20", "3", "1"), {"0", "10", "20", "30", "40", "150", "180"}},
        {"/", in(kCamOpDiv, "1", "1", "4", "1"), {"0", "2.5", "20", "30", "40", "50", "60"}},
        {"Copy", in(kCamOpCopy, "0", "3", "1", "2"), {"0", "10", "0", "10", "0", "10", "60"}},
        {"Exchange", in(kCamOpExchange, "0", "1", "1", "5"), {"50", "60", "20", "30", "40", "0", "10"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ys = Ys(6);
        std::string err;
        ASSERT_TRUE(CamApplyFastInput(ys, c.in, err)) << c.what << ": " << err;
        EXPECT_EQ(ys, c.want) << c.what;
    }
    // Refused: nothing changes.
    const Case refused[] = {
        {"/ 0", in(kCamOpDiv, "0", "6", "0", "1"), {}},
        {"range", in(kCamOpAdd, "0", "800", "1", "1"), {}},
        {"order", in(kCamOpAdd, "5", "2", "1", "1"), {}},
        {"text", in(kCamOpAdd, "0", "6", "x", "1"), {}},
    };
    for (const Case& c : refused) {
        std::vector<std::string> ys = Ys(6);
        ys[3] = "abc";
        const auto before = ys;
        std::string err;
        EXPECT_FALSE(CamApplyFastInput(ys, c.in, err)) << c.what;
        EXPECT_EQ(err.rfind("Cheack Value Error! \n", 0), 0u) << c.what;
        EXPECT_EQ(ys, before) << c.what;
    }
    std::string err;
    CamFastInput bad = in(kCamOpAdd, "0", "6", "1", "0");
    EXPECT_FALSE(CamCheckFastRange(bad, err));
    EXPECT_EQ(err, "Interval Points Must >=1 !");
}

TEST_F(CamPoints, InsertAndDeleteKeepTheTableSizeRange) {
    std::vector<std::string> ys = Ys(5), master(6);
    std::string err;
    ASSERT_TRUE(CamInsertPoint(master, ys, 2, err));
    EXPECT_EQ(ys, (std::vector<std::string>{"0", "10", "", "20", "30", "40", "50"}));
    EXPECT_EQ(master.back(), "360");
    EXPECT_EQ(master[1], "60");
    ASSERT_TRUE(CamDeletePoint(master, ys, 2, err));
    EXPECT_EQ(ys, Ys(5));
    // At N = 5 a delete and at N = 720 an insert are refused unchanged.
    EXPECT_FALSE(CamDeletePoint(master, ys, 1, err));
    EXPECT_NE(err.find("5~720"), std::string::npos);
    EXPECT_EQ(ys, Ys(5));
    std::vector<std::string> big = Ys(720), bigMaster(721);
    EXPECT_FALSE(CamInsertPoint(bigMaster, big, 3, err));
    EXPECT_EQ(big.size(), 721u);
}

TEST_F(CamPoints, ImportTakesValuesThatASeparatorEnds) {
    struct Case {
        const char* bytes;
        std::vector<std::string> want;
        bool full;
    } cases[] = {
        {"10,20;30\r\n", {"10", "20", "30", "30", "40", "50"}, false},
        {"10,20;30", {"10", "20", "20", "30", "40", "50"}, false},
        {"1\t2 3|4|", {"1", "2", "20", "30", "40", "50"}, false},
        {"1,2,3,4,5,6,7,8,", {"1", "2", "3", "4", "5", "6"}, false},
        {"7,\xFF"
         "8,",
         {"7", "10", "20", "30", "40", "50"},
         false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ys = Ys(5);
        bool full = false;
        std::string err;
        ASSERT_TRUE(CamImportPoints(ys, c.bytes, true, "", "", "Tab", full, err)) << c.bytes << err;
        EXPECT_EQ(ys, c.want) << c.bytes;
        EXPECT_EQ(full, c.full) << c.bytes;
    }
    // A range past the table's end imports what fits and says so.
    std::vector<std::string> ys = Ys(5);
    bool full = false;
    std::string err;
    ASSERT_TRUE(CamImportPoints(ys, "1,2,3,4,5,6,7,8,", false, "3", "10", "Tab", full, err));
    EXPECT_TRUE(full);
    EXPECT_EQ(ys, (std::vector<std::string>{"0", "10", "20", "1", "2", "3"}));
    // "|" counts only when chosen; refusals change nothing.
    ys = Ys(5);
    ASSERT_TRUE(CamImportPoints(ys, "1|2,", false, "1", "3", "|", full, err));
    EXPECT_EQ(ys[1], "1");
    EXPECT_EQ(ys[2], "2");
    for (auto [bytes, from] :
         {std::pair<std::string, const char*>{"1,2,", "-1"}, {std::string(100, '7') + ",", "0"}, {"1,x2,", "0"}}) {
        ys = Ys(5);
        EXPECT_FALSE(CamImportPoints(ys, bytes, false, from, "5", "Tab", full, err)) << from;
        EXPECT_EQ(err.rfind("Import points failed! \n", 0), 0u);
        EXPECT_EQ(ys, Ys(5));
    }
}

TEST_F(CamPoints, ExportWritesEachTextAndItsSeparator) {
    const std::vector<std::string> ys = {"1", "2.5", "3", "4"};
    std::string bytes, err;
    ASSERT_TRUE(CamExportPoints(ys, false, "0", "2", 1, "", true, bytes, err));
    EXPECT_EQ(bytes, "1\r\n2\r\n3\r\n");
    ASSERT_TRUE(CamExportPoints(ys, true, "", "", -1, "#", false, bytes, err));
    EXPECT_EQ(bytes, "1#2.5#3#4#");
    ASSERT_TRUE(CamExportPoints(ys, false, "2", "99", 0, "", false, bytes, err));
    EXPECT_EQ(bytes, "3\t4\t");
    EXPECT_FALSE(CamExportPoints(ys, false, "-2", "1", 0, "", false, bytes, err));
    EXPECT_EQ(err, "Export Points Failed! \nInput Error of From or End Point !");
    EXPECT_EQ(CamGearPu("10", "128"), "100000");
    EXPECT_EQ(CamGearPu("10", "0"), "Error!");
}

}  // namespace
}  // namespace kivo
