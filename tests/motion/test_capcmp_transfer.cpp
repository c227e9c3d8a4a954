// The capture/compare page's own drive commands against the simulated R7 in
// both framings: the enable switches and the compare table's array write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/ComLock.h"
#include "motion/CapCmp_Transfer.h"
#include "motion/CapCmp_ds.h"
#include "params/ParaJobTest.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Starts the simulated drive with every array element at 1, so an element that a write should not
// have touched is easy to recognise. The write log is cleared last, which removes the entries of
// the setup.
class CapCmpTransferTest : public ParaJobTest, public ::testing::WithParamInterface<sim::Framing> {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        StartDrive(4, GetParam(), 1003, [](sim::SimConfig& c) {
            c.camArray = 800;
            c.captureAfterMs = 60000;
        });
        drive->SetDataArray(std::vector<std::int32_t>(800, 1));
        drive->ClearWriteLog();
    }
    // Joins the low word at reg and the high word after it, without going through the link.
    std::uint32_t Pair(std::uint16_t reg) {
        return drive->Reg(reg) | static_cast<std::uint32_t>(drive->Reg(static_cast<std::uint16_t>(reg + 1))) << 16;
    }
    DeviceID dev;
    std::string err;
};

// The word is read, bit 0 is flipped and the result is written back, so the fields above it must
// come through unchanged: 0x00640010 becomes 0x00640011 and then 0x00640010 again.
TEST_P(CapCmpTransferTest, TheSwitchFlipsOnlyBitZeroAndAFailureChangesNothing) {
    drive->SetReg(kCcRegP559, 0x0010);
    drive->SetReg(kCcRegP559 + 1, 0x0064);
    std::int32_t word = -1;
    ASSERT_TRUE(CcToggleEnable(kCcRegP559, "5-59", dev, word, err)) << err;
    EXPECT_EQ(word, 0x00640011);
    EXPECT_EQ(Pair(kCcRegP559), 0x00640011u);
    ASSERT_TRUE(CcToggleEnable(kCcRegP559, "5-59", dev, word, err)) << err;
    EXPECT_EQ(word, 0x00640010);

    for (const sim::Fault f : {sim::Fault::NoReply, sim::Fault::BadChecksum}) {
        drive->SetFault(f);
        // A failed toggle must leave the caller's word alone; -1 would be overwritten by any value
        // handed out.
        word = -1;
        EXPECT_FALSE(CcToggleEnable(kCcRegP539, "5-39", dev, word, err));
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(word, -1);
        drive->SetFault(sim::Fault::None);
        EXPECT_FALSE(ComLockedByThisThread());
    }
    EXPECT_EQ(Pair(kCcRegP559), 0x00640010u);
    // The next request goes through.
    ASSERT_TRUE(CcToggleEnable(kCcRegP539, "5-39", dev, word, err)) << err;
    // Bit 0 is 1 after one successful toggle, so neither failed attempt had flipped it in the
    // drive.
    EXPECT_EQ(word & 1, 1);
}

// Three values go as one pair and one single. Elements 99 and 103 must still be 1: a wrong start
// would hit the first, and a last value padded to a pair would hit the second.
TEST_P(CapCmpTransferTest, TheCompareTableGoesInPairsFromItsStartAndAnOddLastOneAlone) {
    ASSERT_TRUE(CcWriteCmpArray(100, {10, -20, 30}, dev, err)) << err;
    const auto a = drive->DataArray();
    EXPECT_EQ(std::vector<std::int32_t>(a.begin() + 99, a.begin() + 104),
              (std::vector<std::int32_t>{1, 10, -20, 30, 1}));
    // With P5-11 refused there is no valid start index, so the values must not be sent; element
    // 201 keeps its 1.
    drive->SetRegFault(kCcRegP511, 4);
    EXPECT_FALSE(CcWriteCmpArray(200, {5, 6}, dev, err));
    EXPECT_EQ(err.rfind("Wrtie P5-56 CMP start addr. failed! \n", 0), 0u) << err;
    EXPECT_EQ(drive->DataArray()[201], 1);
    drive->SetRegFault(kCcRegP511, 0);
    EXPECT_FALSE(ComLockedByThisThread());
    ASSERT_TRUE(CcWriteCmpArray(200, {5, 6}, dev, err)) << err;
    EXPECT_EQ(drive->DataArray()[201], 6);
}

INSTANTIATE_TEST_SUITE_P(Framing, CapCmpTransferTest, ::testing::Values(sim::Framing::RTU, sim::Framing::ASCII),
                         [](const auto& i) { return i.param == sim::Framing::RTU ? "RTU" : "ASCII"; });

}  // namespace
