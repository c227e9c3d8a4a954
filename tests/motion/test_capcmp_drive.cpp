// The capture/compare transfers against the simulated R7: the data array
// read and write, the table reads and the single-parameter write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motion/CapCmp_ds.h"
#include "params/ParaJobTest.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test starts with a simulated drive whose data array has 800 known elements and with a new
// model. The framing is the test parameter, so the same expectations have to hold for RTU and
// ASCII.
class CapCmpDriveTest : public ParaJobTest, public ::testing::WithParamInterface<sim::Framing> {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        StartDrive(4, GetParam());
        // The configuration is read, changed and set back, so settings other than the array size
        // stay as StartDrive made them.
        sim::SimConfig c = drive->Config();
        c.camArray = 800;
        drive->SetConfig(c);
        std::vector<std::int32_t> a(800);
        // Every third element is below -65536, for example element 3 is -70003, and the others
        // grow to 799000. Such values need both 16-bit words, so a lost or swapped half shows.
        for (int i = 0; i < 800; ++i) a[static_cast<std::size_t>(i)] = i % 3 ? i * 1000 : -i - 70000;
        drive->SetDataArray(a);
        NewCapCmpModel(m);
    }
    // A 32-bit parameter takes two registers, low word first. For -9 they hold 0xFFF7 and 0xFFFF.
    void SetPair(std::uint16_t reg, std::int32_t v) {
        drive->SetReg(reg, static_cast<std::uint16_t>(v & 0xFFFF));
        drive->SetReg(static_cast<std::uint16_t>(reg + 1),
                      static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
    }
    CAP_CMP_MODEL m;
};

// The register of P5-nn is 0x0500 + 2 * nn, so 0x05A2 is P5-81 and 0x0548 is P5-36. Called with
// true, the read brings P5-36 and P5-38 into the model along with the array.
TEST_P(CapCmpDriveTest, ReadDataArrayTakesTheArrayInPairsAndAnOddLastOne) {
    SetPair(0x05A2, 100);
    SetPair(0x05A4, 5);
    SetPair(0x0548, 10);
    SetPair(0x054C, 4);
    std::string err;
    ASSERT_TRUE(CcReadDataArray(m, true, err)) << err;
    EXPECT_EQ(m.nNowArySize, 800);
    EXPECT_EQ(m.AryVals, drive->DataArray());
    EXPECT_EQ(m.P5_81, 100);
    EXPECT_EQ(m.P5_82, 5);
    EXPECT_EQ(m.P5_36, 10);
    EXPECT_EQ(m.P5_38, 4);

    // Seven elements: two parameter reads, the index, three pairs and one single.
    sim::SimConfig c = drive->Config();
    c.camArray = 7;
    drive->SetConfig(c);
    // An odd length forces the last element to be read alone; reading it as a pair would reach
    // past the end of the array.
    drive->SetDataArray({1, -2, 3, -4, 5, -6, 7});
    // The request counter is never reset here, so the cost of one read is the difference between
    // two readings.
    const auto before = drive->Requests();
    ASSERT_TRUE(CcReadDataArray(m, false, err)) << err;
    EXPECT_EQ(drive->Requests() - before, 2u + 1u + 3u + 1u);
    EXPECT_EQ(m.AryVals, (std::vector<std::int32_t>{1, -2, 3, -4, 5, -6, 7}));
    EXPECT_FALSE(ComLockedByThisThread());
}

// The new values must replace the work copy only after the whole transfer has succeeded. Each
// failure is followed by checks on the old copy and on the communication lock, because a lock left
// held would block later requests.
TEST_P(CapCmpDriveTest, AFailedReadLeavesTheWorkCopyAndTheNextRequestWorks) {
    std::string err;
    ASSERT_TRUE(CcReadDataArray(m, false, err)) << err;
    const std::vector<std::int32_t> copy = m.AryVals;
    // The drive now differs from the work copy in every element, so even a partly stored read
    // would be seen.
    drive->SetDataArray(std::vector<std::int32_t>(800, 5));
    for (sim::Fault f : {sim::Fault::NoReply, sim::Fault::BadChecksum}) {
        SCOPED_TRACE(static_cast<int>(f));
        drive->SetFault(f, 1);
        // The fault hits the first request: P5-81.
        EXPECT_FALSE(CcReadDataArray(m, false, err));
        EXPECT_EQ(err.rfind("ShowDataArray() Error! :\nRead P5-81 E-CAM Parameters failed! \n", 0), 0u) << err;
        EXPECT_EQ(m.AryVals, copy);
        EXPECT_EQ(m.nNowArySize, 800);
        EXPECT_FALSE(ComLockedByThisThread());
    }
    // A refusal after the work copy was sized for the new read.
    drive->SetRegFault(0x0516, 4);
    EXPECT_FALSE(CcReadDataArray(m, false, err));
    EXPECT_NE(err.find("Wrtie P5-11 to set start addr. for reading data array failed! \n"), std::string::npos) << err;
    EXPECT_EQ(m.AryVals, copy);
    drive->SetRegFault(0x0516, 0);
    ASSERT_TRUE(CcReadDataArray(m, false, err)) << err;
    EXPECT_EQ(m.AryVals, std::vector<std::int32_t>(800, 5));
}

// The size comes from P5-10 at 0x0514 and decides how much is allocated and transferred, so it is
// checked before use. 4097 is one above the limit; 0xFFFF is far above it and would be -1 as a
// signed word.
TEST_P(CapCmpDriveTest, ASizeOutsideTheArrayRangeIsABadReply) {
    std::string err;
    for (std::uint16_t size : {std::uint16_t{0xFFFF}, std::uint16_t{4097}}) {
        const std::vector<std::int32_t> copy = m.AryVals;
        drive->SetReg(0x0514, size);
        EXPECT_FALSE(CcReadDataArray(m, false, err));
        EXPECT_NE(err.find("The drive gave the data array size"), std::string::npos) << err;
        EXPECT_EQ(m.AryVals, copy);
        // Starts at -1 so that the 0 below proves that the failed write sets the count itself.
        std::int32_t written = -1;
        EXPECT_FALSE(CcWriteDataArray(m, std::vector<std::string>(800, "1"), nullptr, written, err));
        EXPECT_EQ(written, 0);
    }
}

// The number written is the smaller of the drive's size and the work copy's size. When they
// differ, the callback is told once and the transfer goes on with the smaller number.
TEST_P(CapCmpDriveTest, WriteDataArrayWritesOnlyWhatBothSidesHold) {
    std::string err;
    std::vector<std::string> cells;
    for (int i = 0; i < 800; ++i) cells.push_back(CcValue(-3 * i));
    // A drive of 500 elements against a work copy of 800.
    sim::SimConfig c = drive->Config();
    c.camArray = 500;
    drive->SetConfig(c);
    drive->SetDataArray(std::vector<std::int32_t>(500, 9));
    drive->ClearWriteLog();
    std::vector<std::string> notes;
    std::int32_t written = 0;
    ASSERT_TRUE(CcWriteDataArray(
        m, cells, [&](const std::string& t) { notes.push_back(t); }, written, err))
        << err;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "The array size in work area is not the same as in the Servo! \n Only write size 500");
    EXPECT_EQ(written, 500);
    const auto a = drive->DataArray();
    for (int i = 0; i < 500; ++i) ASSERT_EQ(a[static_cast<std::size_t>(i)], -3 * i) << i;
    // The model takes all 800 cells, including the 300 that have no place in the drive.
    EXPECT_EQ(m.AryVals[799], -3 * 799);
    // Index 0 first, then the values.
    ASSERT_FALSE(drive->WriteLog().empty());
    EXPECT_EQ(drive->WriteLog().front().addr, 0x0516);

    // A work copy of 7 against the drive's 500: seven values, the last alone.
    ASSERT_TRUE(InitDataAry(m, 7, err));
    m.nDrvArySize = 500;
    notes.clear();
    ASSERT_TRUE(CcWriteDataArray(
        m, cells, [&](const std::string& t) { notes.push_back(t); }, written, err))
        << err;
    EXPECT_EQ(written, 7);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].substr(notes[0].size() - 2), " 7");
    EXPECT_EQ(drive->DataArray()[6], -18);
    EXPECT_EQ(drive->DataArray()[7], -21);  // from the first write

    // A text that is no number: nothing reaches the drive.
    cells[3] = "12a";
    drive->ClearWriteLog();
    EXPECT_FALSE(CcWriteDataArray(m, cells, nullptr, written, err));
    EXPECT_EQ(err, "Data Array Input Error!");
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_FALSE(ComLockedByThisThread());
}

// The capture table lies inside the data array: start 795 with 5 values covers 795 to 799, the
// last elements there are.
TEST_P(CapCmpDriveTest, TableReadsAndTheSingleParameterWrite) {
    SetPair(0x0548, 795);  // P5-36
    SetPair(0x054A, 3);    // P5-37
    SetPair(0x054C, 5);    // P5-38
    // The value is the default word 0x2010 with bit 0 set. A read from the drive keeps that bit in
    // the model.
    SetPair(0x054E, 0x2011);
    SetPair(0x0598, -9);  // P5-76
    std::string range, err;
    ASSERT_TRUE(CcReadCap(m, 3, true, range, err)) << err;
    EXPECT_EQ(range, "(0~799)");
    EXPECT_EQ(m.nTotCapNo, 5);
    EXPECT_EQ(m.P5_39, 0x2011);
    EXPECT_EQ(m.P5_76, -9);
    const auto a = drive->DataArray();
    EXPECT_EQ(m.CapVals, (std::vector<std::int32_t>(a.begin() + 795, a.end())));
    // A table that would reach past the array's end is refused and changes nothing.
    SetPair(0x054C, 6);
    EXPECT_FALSE(CcReadCap(m, 3, true, range, err));
    EXPECT_EQ(err.rfind("Get_CAP_Data() Failed! \n", 0), 0u) << err;
    EXPECT_EQ(m.nTotCapNo, 5);

    // The text may have blanks around the number. On success err carries a message too, so only
    // the return value tells success from failure.
    ASSERT_TRUE(CcDownloadPara(m, 5, 81, " 40 ", err)) << err;
    EXPECT_EQ(err, "P5-81Download OK!");
    EXPECT_EQ(m.nEcamStart, 40);
    // The model holds the number of E-CAM points, one more than P5-82. That parameter is not set
    // in this test, so the expectation is taken from the register.
    EXPECT_EQ(m.nEcamCount, static_cast<std::int16_t>(drive->Reg(0x05A4) + 1));
    EXPECT_EQ(drive->Reg(0x05A2), 40);
    EXPECT_FALSE(CcDownloadPara(m, 5, 36, "x", err));
    EXPECT_EQ(err, "P5-36 Failed! : 'x' is not a valid integer value");
    EXPECT_FALSE(ComLockedByThisThread());
}

INSTANTIATE_TEST_SUITE_P(Framings, CapCmpDriveTest, ::testing::Values(sim::Framing::RTU, sim::Framing::ASCII),
                         [](const auto& i) { return i.param == sim::Framing::RTU ? "RTU" : "ASCII"; });

}  // namespace
