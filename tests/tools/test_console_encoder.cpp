// The raw drive console and the encoder bar code against the simulated R7.
#include <gtest/gtest.h>

#include "tools/Console_ds.h"
#include "tools/DevToolsSim.h"
#include "tools/EncoderRW_ds.h"

namespace kivo {
namespace {

using test::DevToolsTest;

class ConsoleTest : public DevToolsTest {
protected:
    CONSOLE_RESULT Send(int cmd, const std::string& addr, const std::string& count,
                        std::vector<std::string> inputs = {}) {
        CONSOLE_REQUEST q;
        q.cmd = cmd;
        q.addrText = addr;
        q.countText = count;
        q.inputs = std::move(inputs);
        return RunConsoleRequest(q);
    }
};

TEST_F(ConsoleTest, HexAndDecimalAddressesReachTheSameRegisterInBothFramings) {
    for (sim::Framing f : {sim::Framing::RTU, sim::Framing::ASCII}) {
        Start(4, f);
        drive->SetReg(0x0010, 0xBEEF);
        drive->SetReg(0x0011, 0x0002);
        for (const char* addr : {"0x0010", "16"}) {
            SCOPED_TRACE(addr);
            const CONSOLE_RESULT r = Send(CON_READ_N, addr, "2");
            ASSERT_TRUE(r.checked) << r.error;
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.status, "OK");
            EXPECT_EQ(r.results[0], "-16657");
            EXPECT_EQ(r.results[1], "2");
            EXPECT_EQ(r.results[2], "");
            ASSERT_GE(r.trace.size(), 4u);
            EXPECT_EQ(r.trace[0], "--------------------");
            EXPECT_EQ(r.trace[1], "OK");
            EXPECT_FALSE(r.trace[2].empty());  // the request frame
        }
        drive.reset();
    }
}

TEST_F(ConsoleTest, TextsOutsideTheirRangesAreRefusedWithNothingSent) {
    Start();
    struct {
        const char* name;
        int cmd;
        const char* addr;
        const char* count;
        std::vector<std::string> inputs;
    } cases[] = {
        {"count above the buffer", CON_READ_N, "0", "21", {}},
        {"count 0", CON_READ_N, "0", "0", {}},
        {"count -1", CON_READ_N, "0", "-1", {}},
        {"address past 0xFFFF", CON_READ_N, "0x10000", "1", {}},
        {"address with letters after the digits", CON_READ_N, "12abc", "1", {}},
        {"registers running past 0xFFFF", CON_WRITE_N, "0xFFFF", "2", {"1", "2"}},
        {"a word above 65535", CON_WRITE_1, "0x0300", "1", {"70000"}},
        {"a word below -32768", CON_WRITE_N, "0x0300", "1", {"-32769"}},
        {"an empty input cell", CON_WRITE_N, "0x0300", "2", {"1"}},
    };
    const auto before = drive->Requests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CONSOLE_RESULT r = Send(c.cmd, c.addr, c.count, c.inputs);
        EXPECT_FALSE(r.checked);
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(drive->Requests(), before);
}

TEST_F(ConsoleTest, WritesConfigAndDeviceId) {
    Start();
    drive->SetReg(0x0300, 0);
    drive->SetReg(0x0301, 0);
    CONSOLE_RESULT r = Send(CON_WRITE_1, "0x0300", "3", {"5", "9"});
    ASSERT_TRUE(r.ok) << r.trace[1];
    EXPECT_EQ(std::count(r.results.begin(), r.results.end(), ""), static_cast<long>(r.results.size()));
    EXPECT_EQ(drive->Reg(0x0300), 5);
    drive->SetReg(0x0400, 0);
    drive->SetReg(0x0401, 0);
    r = Send(CON_WRITE_N, "0x0400", "2", {"-1", "0x20"});
    ASSERT_TRUE(r.ok) << r.trace[1];
    EXPECT_EQ(drive->Reg(0x0400), 0xFFFF);
    EXPECT_EQ(drive->Reg(0x0401), 0x20);
    r = Send(CON_CONFIG, "0x0100", "1");
    ASSERT_TRUE(r.ok) << r.trace[1];
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(r.results[static_cast<std::size_t>(i)].empty()) << i;
    EXPECT_EQ(r.results[16], "");
    r = Send(CON_DEVICE_ID, "0", "5");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(std::vector<std::string>(r.results.begin(), r.results.begin() + 4),
              (std::vector<std::string>{"3", "4", "0", ""}));
    // A refused request: "Failed" and the link's text.
    r = Send(CON_READ_N, "0x7000", "1");
    EXPECT_TRUE(r.checked);
    EXPECT_EQ(r.status, "Failed");
    EXPECT_NE(r.trace[1], "OK");
    // Off line the lock is refused and nothing is sent.
    gOnLine = false;
    const auto before = drive->Requests();
    r = Send(CON_READ_N, "0", "1");
    EXPECT_EQ(r.status, "Failed");
    EXPECT_FALSE(r.trace.back().empty());
    EXPECT_EQ(drive->Requests(), before);
}

class EncoderTest : public DevToolsTest {
protected:
    void SetUp() override {
        DevToolsTest::SetUp();
        gEncoderScmdWaitMs = 1;
        gEncoderWordWaitMs = 1;
    }
    void TearDown() override {
        gEncoderScmdWaitMs = 50;
        gEncoderWordWaitMs = 200;
        DevToolsTest::TearDown();
    }
    void ExpectClosed() {
        EXPECT_FALSE(drive->ToolsState().encoderOpen);
        ASSERT_FALSE(drive->CommandWords().empty());
        EXPECT_EQ(drive->CommandWords().back(), 0);
        EXPECT_EQ(gComLockOwner.load(), 0);
    }
};

TEST_F(EncoderTest, AWrittenCodeReadsBackInUpperCaseAndTheAccessClosesAfterEachCommand) {
    Start();
    std::string error;
    ASSERT_TRUE(EncoderWrite("abc123", false, error)) << error;
    ExpectClosed();
    const sim::SimToolsState s = drive->ToolsState();
    EXPECT_EQ(std::string(s.encoder.begin(), s.encoder.begin() + 6), "ABC123");
    EXPECT_EQ(s.encoder[6], 0);
    EXPECT_EQ(std::count(s.indexes.begin(), s.indexes.end(), 101), 0);
    ENCODER_CODE code;
    ASSERT_TRUE(EncoderRead(code, error)) << error;
    ExpectClosed();
    EXPECT_EQ(code.text, "ABC123");
    EXPECT_EQ(code.bytes[0], 0x41);
    EXPECT_EQ(code.bytes[15], 0);
    // With S_CMD the setting goes first.
    ASSERT_TRUE(EncoderWrite("X", true, error)) << error;
    const sim::SimToolsState after = drive->ToolsState();
    EXPECT_TRUE(after.scmdSet);
    EXPECT_EQ(std::count(after.indexes.begin(), after.indexes.end(), 101), 1);
}

TEST_F(EncoderTest, ARefusedThirdWordKeepsTheFirstTwoWordsBytes) {
    Start();
    std::string error;
    ASSERT_TRUE(EncoderWrite("ABCDEFGH", false, error)) << error;
    sim::SimConfig c = drive->Config();
    c.encoderRefuse = 3;
    drive->SetConfig(c);
    ENCODER_CODE code;
    EXPECT_FALSE(EncoderRead(code, error));
    EXPECT_EQ(error, "Bar Code Can't Read !!!");
    EXPECT_EQ(code.bytes[3], 'D');
    EXPECT_EQ(code.bytes[4], -1);
    ExpectClosed();
    EXPECT_FALSE(EncoderWrite("ABCDEFGH", false, error));
    EXPECT_EQ(error, "Bar Code Can't Write !!!");
    ExpectClosed();
}

TEST_F(EncoderTest, RefusalsBeforeAnythingIsSent) {
    Start();
    std::string error;
    EXPECT_FALSE(EncoderWrite("caf\xC3\xA9", false, error));
    EXPECT_NE(error.find("ASCII"), std::string::npos) << error;
    EXPECT_FALSE(EncoderWrite("12345678901234567", false, error));
    IniSettings()->WriteString("DriveAccess", "EncoderUnlock2", "");
    ENCODER_CODE code;
    EXPECT_FALSE(EncoderRead(code, error));
    EXPECT_NE(error.find("EncoderUnlock2"), std::string::npos) << error;
    EXPECT_EQ(drive->Requests(), 0u);
    IniSettings()->WriteString("DriveAccess", "EncoderUnlock2", "0x2222");
    drive.reset();
    Start(2);
    EXPECT_FALSE(EncoderRead(code, error));
    EXPECT_NE(error.find("32-bit"), std::string::npos) << error;
    EXPECT_FALSE(EncoderWrite("A", true, error));
    EXPECT_TRUE(Writes().empty());
    gOnLine = false;
    EXPECT_FALSE(EncoderRead(code, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kivo
