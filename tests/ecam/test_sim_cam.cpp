// The cam side of the simulated R7, as a master sees it over the link: the
// data array behind P5-11/P5-12, the engaged state of P5-88, the protection
// word, P5-19's definition and the EEPROM burn.
#include <gtest/gtest.h>

#include <thread>

#include "params/ParaJobTest.h"

namespace kivo {
namespace {

using test::ParaJobTest;

class SimCamTest : public ParaJobTest {
protected:
    // Changes a copy of the current settings and hands the whole back, so what an earlier call set
    // stays in force.
    void Configure(const std::function<void(sim::SimConfig&)>& change) {
        sim::SimConfig c = drive->Config();
        change(c);
        drive->SetConfig(c);
    }
    std::int32_t Read32(std::uint16_t addr) {
        std::int32_t v = 0;
        EXPECT_TRUE(GetComm()->Read_N_INT(addr, 1, &v)) << gLastError.get();
        return v;
    }
};

TEST_F(SimCamTest, ArrayMovesItsAddressPerValueAndRefusesThePastEnd) {
    StartDrive(4);
    Configure([](sim::SimConfig& c) { c.camArray = 5; });
    auto comm = GetComm();
    EXPECT_EQ(Read32(0x0514), 5);
    const std::uint16_t p510[2] = {9, 0};
    // The array size is fixed by the drive and can be read but not written.
    EXPECT_FALSE(comm->Write_N(0x0514, 2, p510));

    const std::int32_t start = 1;
    ASSERT_TRUE(comm->Write_N_INT(0x0516, 1, &start));
    const std::int32_t pair[2] = {-7, 100000};
    const std::int32_t one = 42;
    // 0x0516 holds the array address and 0x0518 is the window to the value there. Writing two
    // values moves the address from 1 to 3, and the single value then lands in element 3 and
    // leaves it at 4.
    ASSERT_TRUE(comm->Write_N_INT(0x0518, 2, pair));
    ASSERT_TRUE(comm->Write_N_INT(0x0518, 1, &one));
    EXPECT_EQ(Read32(0x0516), 4);
    EXPECT_EQ(drive->DataArray(), (std::vector<std::int32_t>{0, -7, 100000, 42, 0}));
    // Two values from address 4 would run past the end: refused, nothing moves.
    EXPECT_FALSE(comm->Write_N_INT(0x0518, 2, pair));
    EXPECT_EQ(Read32(0x0516), 4);
    EXPECT_EQ(drive->DataArray()[4], 0);

    ASSERT_TRUE(comm->Write_N_INT(0x0516, 1, &start));
    std::int32_t back[2] = {0, 0};
    // Reading moves the address too: two values from 1 leave it at 3, and the next read returns 42
    // from there. Reading 0x0516 itself moves nothing.
    ASSERT_TRUE(comm->Read_N_INT(0x0518, 2, back));
    EXPECT_EQ(back[0], -7);
    EXPECT_EQ(back[1], 100000);
    EXPECT_EQ(Read32(0x0518), 42);
    EXPECT_EQ(Read32(0x0516), 4);
}

TEST_F(SimCamTest, EngagedStateFollowsTheCamCommand) {
    StartDrive(4);
    Configure([](sim::SimConfig& c) { c.camArray = 800; });
    auto comm = GetComm();
    // The last digit of the low word switches the cam on or off. Engaged shows as 0x1000 added to
    // the high word, which otherwise reads back as written.
    const std::uint16_t on[2] = {0x1231, 0x0001}, off[2] = {0x1230, 0x0001};
    ASSERT_TRUE(comm->Write_N(0x05B0, 2, on));
    EXPECT_EQ(drive->Reg(0x05B1), 0x1001);
    ASSERT_TRUE(comm->Write_N(0x05B0, 2, off));
    EXPECT_EQ(drive->Reg(0x05B1), 0x0001);
    EXPECT_EQ(Read32(0x050A), 1);
    Configure([](sim::SimConfig& c) { c.protection = 0; });
    EXPECT_EQ(Read32(0x050A), 0);
}

TEST_F(SimCamTest, DefinitionOfP519AnswersTheChosenAttribute) {
    StartDrive(4);
    Configure([](sim::SimConfig& c) { c.camArray = 800; });
    std::uint16_t block[16] = {};
    // The definition is asked for by the parameter's own number, 0x13 = 19, while the value
    // registers lie at twice the number. Word 6 of the block holds the attribute.
    ASSERT_TRUE(GetComm()->Read_CFG(0x0513, 16, block)) << gLastError.get();
    EXPECT_EQ(block[6], 0x2007);
    // The new attribute applies to the next read, without restarting the drive.
    Configure([](sim::SimConfig& c) { c.p519Attr = 0x0404; });
    ASSERT_TRUE(GetComm()->Read_CFG(0x0513, 16, block));
    EXPECT_EQ(block[6], 0x0404);
}

TEST_F(SimCamTest, BurnPairStoresTheArrayAndReports999Later) {
    StartDrive(4);
    Configure([](sim::SimConfig& c) {
        c.camArray = 800;
        c.burnWord1 = 0x0A0B;
        c.burnWord2 = 0x0C0D;
        // Long enough for the read right after the burn to see it unfinished; the sleep below adds
        // 50 ms so that it has surely ended.
        c.burnMs = 300;
    });
    drive->SetDataArray({5, 6, 7});
    auto comm = GetComm();
    const std::uint16_t w1 = 0x0A0B, w2 = 0x0C0D;
    // The second word alone burns nothing.
    ASSERT_TRUE(comm->Write_N(0x0210, 1, &w2));
    EXPECT_EQ(drive->Burns(), 0);
    // The two words have to arrive in this order, each as its own write to the same register. The
    // lone second word above must not count towards the pair.
    ASSERT_TRUE(comm->Write_N(0x0210, 1, &w1));
    ASSERT_TRUE(comm->Write_N(0x0210, 1, &w2));
    EXPECT_EQ(drive->Burns(), 1);
    EXPECT_EQ(drive->BurnedArray()[2], 7);
    // Read32 fetches two registers, and the mask keeps the low word, where the state is reported.
    EXPECT_NE(Read32(0x0210) & 0xFFFF, 999);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(Read32(0x0210) & 0xFFFF, 999);
}

}  // namespace
}  // namespace kivo
