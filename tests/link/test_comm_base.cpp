// BASE_COMM: the plain object, the retry rules, the 32-bit register pairs,
// drive identification, the servo-on check and the error texts.
#include <gtest/gtest.h>

#include <memory>

#include "FakeComm.h"
#include "PtyPeer.h"
#include "link/Comm_base.h"
#include "link/Comm_kivo.h"
#include "shell/Globals.h"

using namespace kivo;
using namespace kivo::test;

namespace {

class CommBase : public LinkTest {};

TEST_F(CommBase, PlainObjectFailsEveryOperationAndLeavesTheLastErrorAlone) {
    BASE_COMM plain;
    gLastError = "untouched";
    std::uint16_t w[8] = {};
    std::int32_t v[2] = {};
    DeviceID id;
    EXPECT_FALSE(plain.InitCom(0, 5, 7));
    EXPECT_FALSE(plain.OpenCom());
    EXPECT_FALSE(plain.IsOpen());
    EXPECT_FALSE(plain.Read_N(0, 1, w));
    EXPECT_FALSE(plain.Read_N_INT(0, 2, v));
    EXPECT_FALSE(plain.Write_1(0, 1));
    EXPECT_FALSE(plain.Write_N(0, 2, w));
    EXPECT_FALSE(plain.Write_N_INT(0, 1, v));
    EXPECT_FALSE(plain.Read_CFG(0, 16, w));
    EXPECT_FALSE(plain.Write_1_NoReply(0, 1));
    EXPECT_FALSE(plain.GetDeviceCode(&id));
    EXPECT_FALSE(plain.IsServoOn());
    EXPECT_FALSE(plain.Auto_Detect(nullptr));
    EXPECT_EQ(plain.Read_Scope(nullptr, 0), 0);
    EXPECT_EQ(plain.GetErrCounters(), nullptr);
    EXPECT_EQ(plain.GetComThread(), nullptr);
    plain.SetRetry(3);
    EXPECT_EQ(plain.RetryLimit, 1);
    DCB dcb;
    dcb.BaudRate = 1234;
    plain.GetDCB(&dcb);
    EXPECT_EQ(dcb.BaudRate, 0u);
    EXPECT_EQ(gLastError.get(), "untouched");
}

TEST_F(CommBase, GlobalConnectionStartsPlainAndSurvivesReplacementWhileInUse) {
    const std::shared_ptr<BASE_COMM> first = GetComm();
    ASSERT_TRUE(first);
    EXPECT_EQ(dynamic_cast<CKIVO_COMM*>(first.get()), nullptr);
    EXPECT_FALSE(first->IsOpen());

    std::weak_ptr<BASE_COMM> watch = first;
    gComm.store(std::make_shared<CKIVO_COMM>());
    EXPECT_FALSE(watch.expired()) << "a user's copy keeps the replaced object alive";
    EXPECT_NE(dynamic_cast<CKIVO_COMM*>(GetComm().get()), nullptr);
    gComm.store(std::make_shared<BASE_COMM>());
}

// ---- retries ----

TEST_F(CommBase, ReadNReopensThePortAfterEveryFailedTryTheLastIncluded) {
    struct Case {
        int limit, failing, reads, reopens;
        bool ok;
    };
    for (const Case c :
         {Case{1, 1, 1, 1, false}, Case{3, 9, 3, 3, false}, Case{3, 1, 2, 1, true}, Case{3, 0, 1, 0, true}}) {
        FakeComm f;
        f.regs[0x0100] = 7;
        f.SetRetry(c.limit);
        f.failReads = c.failing;
        std::uint16_t w = 0;
        EXPECT_EQ(f.Read_N(0x0100, 1, &w), c.ok) << c.limit << "/" << c.failing;
        EXPECT_EQ(f.reads, c.reads);
        EXPECT_EQ(f.RetryCount, c.reads);
        EXPECT_EQ(f.closes, c.reopens);
        EXPECT_EQ(f.inits, c.reopens);
    }
}

TEST_F(CommBase, AReopenKeepsTheCodeOfTheFailedTry) {
    FakeComm f;
    f.failReads = 1;
    std::uint16_t w = 0;
    ASSERT_FALSE(f.Read_N(0, 1, &w));
    EXPECT_EQ(f.inits, 1);
    EXPECT_EQ(f.ErrCode, 1212007);
}

TEST_F(CommBase, OtherRetryingOperationsTryUpToTheLimitWithoutReopening) {
    FakeComm f;
    f.SetRetry(3);
    f.writesFail = true;
    EXPECT_FALSE(f.Write_1(0x0210, 5));
    EXPECT_EQ(f.writes.size(), 3u);
    const std::uint16_t two[2] = {1, 2};
    EXPECT_FALSE(f.Write_N(0x0300, 2, two));
    EXPECT_EQ(f.blockWrites.size(), 3u);
    f.failReads = 100;
    std::int32_t v = 0;
    EXPECT_FALSE(f.Read_N_INT(0, 1, &v));
    EXPECT_EQ(f.reads, 3);
    EXPECT_EQ(f.closes, 0);
    EXPECT_EQ(f.inits, 0);
}

// ---- 32-bit values ----

TEST_F(CommBase, ReadNIntJoinsLowAndHighWordsAndRefusesMoreThanFour) {
    FakeComm f;
    for (std::uint16_t a = 0; a < 8; ++a) f.regs[static_cast<std::uint16_t>(0x0200 + a)] = 0;
    f.regs[0x0200] = 0x1234;
    f.regs[0x0201] = 0x0001;
    f.regs[0x0206] = 0xFFFE;
    f.regs[0x0207] = 0xFFFF;
    std::int32_t v[5] = {};
    ASSERT_TRUE(f.Read_N_INT(0x0200, 4, v));
    ASSERT_EQ(f.readCalls.size(), 1u);
    EXPECT_EQ(f.readCalls[0], std::make_pair(std::uint16_t(0x0200), std::uint16_t(8)));
    EXPECT_EQ(v[0], 0x11234);
    EXPECT_EQ(v[3], -2);

    gLastError.clear();
    EXPECT_FALSE(f.Read_N_INT(0x0200, 5, v));
    EXPECT_EQ(gLastError.get(), "Max size of Read_N_INT() is 4!");
    EXPECT_EQ(f.reads, 1) << "nothing may be sent";
}

TEST_F(CommBase, WriteNIntSplitsEachValueLowWordFirstAndRefusesMoreThanFour) {
    FakeComm f;
    const std::int32_t v[5] = {0x11234, -2, 0, 0, 0};
    ASSERT_TRUE(f.Write_N_INT(0x0300, 2, v));
    ASSERT_EQ(f.blockWrites.size(), 1u);
    EXPECT_EQ(f.blockWrites[0], (std::vector<std::uint16_t>{0x1234, 0x0001, 0xFFFE, 0xFFFF}));
    EXPECT_FALSE(f.Write_N_INT(0x0300, 5, v));
    EXPECT_EQ(gLastError.get(), "Max size of Write_N_INT() is 4!");
    EXPECT_EQ(f.blockWrites.size(), 1u);
}

// ---- identification ----

std::function<bool(DeviceID*)> Identity(std::int16_t series, std::int16_t subtype = 0) {
    return [=](DeviceID* d) {
        d->family = 3;
        d->series = series;
        d->subtype = subtype;
        return true;
    };
}

TEST_F(CommBase, IdentifiedDriveGetsItsSignedFirmwareAndOnlyR7SItsExtraWord) {
    {
        FakeComm f;
        f.identify = Identity(4, 0);
        f.regs[0x0000] = 0xFFF6;  // a negative version number
        DeviceID d;
        d.extra = 77;
        ASSERT_TRUE(f.GetDeviceCode(&d));
        EXPECT_EQ(d.DeviceTypeCode(), DEV_R7);
        EXPECT_EQ(d.firmware, -10);
        EXPECT_EQ(d.extra, 77) << "only an R7S reads its extra word";
        EXPECT_TRUE(f.writes.empty());
    }
    {
        FakeComm f;
        f.identify = Identity(8);
        f.regs[0x0000] = 1003;
        f.regs[0xFD00] = 0x8123;
        DeviceID d;
        // The access word is a setting: without it nothing is unlocked.
        EXPECT_FALSE(f.GetDeviceCode(&d));
        EXPECT_TRUE(f.writes.empty());
        EXPECT_NE(gLastError.get().find("[DriveAccess] HiddenWord"), std::string::npos);
        IniSettings()->WriteString("DriveAccess", "HiddenWord", "0x5AA5");
        ASSERT_TRUE(f.GetDeviceCode(&d));
        EXPECT_EQ(d.DeviceTypeCode(), DEV_R7S);
        EXPECT_EQ(d.firmware, 1003);
        EXPECT_EQ(d.extra, 0x8123);
        ASSERT_EQ(f.writes.size(), 1u);
        EXPECT_EQ(f.writes[0], std::make_pair(REG_P2_08, std::uint16_t{0x5AA5}));
    }
}

TEST_F(CommBase, AnUnreadFirmwareVersionFailsTheIdentification) {
    FakeComm f;
    f.identify = Identity(4);
    DeviceID d;
    d.firmware = 555;
    EXPECT_FALSE(f.GetDeviceCode(&d));
    EXPECT_EQ(d.firmware, 555);
}

TEST_F(CommBase, DriveWithoutIdentificationAnswerIsTakenForAnRFamilyDrive) {
    FakeComm f;
    f.regs[0x0000] = 0x0123;
    DeviceID d;
    d.series = 5;
    d.extra = 9;
    ASSERT_TRUE(f.GetDeviceCode(&d));
    EXPECT_EQ(d.DeviceTypeCode(), DEV_R);
    EXPECT_EQ(d.subtype, 0);
    EXPECT_EQ(d.firmware, 0x0123);
    EXPECT_EQ(d.extra, 0);
}

TEST_F(CommBase, SilentDriveFailsAfterThreeRegisterReadsWhateverTheRetryLimit) {
    for (const int limit : {1, 3}) {
        FakeComm f;
        f.SetRetry(limit);
        DeviceID d;
        EXPECT_FALSE(f.GetDeviceCode(&d));
        EXPECT_EQ(f.idTries, limit);
        EXPECT_EQ(f.reads, 3 * limit) << "three Read_N of " << limit << " tries each";
        for (const auto& rc : f.readCalls) EXPECT_EQ(rc.first, 0x0000);
    }
}

TEST_F(CommBase, ServoOnIsBitOneOfTheStatusWordOfTheSeries) {
    IniSettings()->WriteString("DriveAccess", "HiddenWord", "0x5AA5");
    struct Case {
        std::int16_t series;
        std::uint16_t reg;
        std::uint16_t status;
        bool on;
    };
    for (const Case c :
         {Case{1, 0x0011, 0x0002, true}, Case{1, 0x0011, 0x0001, false}, Case{2, 0x0009, 0x0003, true},
          Case{4, 0x005C, 0x0002, true}, Case{5, 0x005C, 0xFFFD, false}, Case{8, 0x005C, 0x0002, true}}) {
        FakeComm f;
        f.identify = Identity(c.series);
        f.regs[0x0000] = 1;
        f.regs[0xFD00] = 0;
        f.regs[c.reg] = c.status;
        EXPECT_EQ(f.IsServoOn(), c.on) << "series " << c.series;
        EXPECT_EQ(f.readCalls.back().first, c.reg);
    }
    FakeComm k;  // K drive: no status register known
    k.identify = Identity(6);
    k.regs[0x0000] = 1;
    EXPECT_FALSE(k.IsServoOn());
    EXPECT_EQ(k.readCalls.size(), 1u);
    FakeComm dead;
    EXPECT_FALSE(dead.IsServoOn());
}

// ---- texts ----

TEST_F(CommBase, ErrorCodesAndFunctionTexts) {
    EXPECT_EQ(BASE_COMM::FormatErrCode(1211009), "CERR#1.211.009");
    EXPECT_EQ(BASE_COMM::FormatErrCode(2121007), "CERR#2.121.007");
    EXPECT_EQ(BASE_COMM::FunctionText(211), "Read_N_ASCII() Failed!");
    EXPECT_EQ(BASE_COMM::FunctionText(101), "SetupCom() Failed!");
    EXPECT_EQ(BASE_COMM::FunctionText(121), "121 Error Code!");

    FakeComm f;
    f.ErrCode = 1211009;
    f.ModbusExcCode = 0x31;
    EXPECT_EQ(f.ErrCauseText(), "CERR#1.211.009:Error Code=9 :\n[0x31]: Access Data Number Error! (0xF6 CMD)");
    EXPECT_EQ(f.ErrFuncText(),
              "CERR#1.211.009Read_N_ASCII() Failed!:Error Code=9 :\n[0x31]: Access Data Number Error! (0xF6 CMD)"
              "\n CMD : \n    IN  : ");
    f.ErrCode = 1101004;  // no request lines for the set-up functions
    EXPECT_EQ(f.ErrFuncText(), "CERR#1.101.004SetupCom() Failed!:Error Code=4");
    f.ErrCode = 2121007;
    EXPECT_EQ(f.ErrCauseText(), "CERR#2.121.007:Error Code=7");
}

TEST_F(CommBase, ModbusExceptionTexts) {
    CKIVO_COMM c;
    c.RtuFlag = true;
    c.ModbusExcCode = 2;
    EXPECT_EQ(c.ModbusErrText(), "[0x02]: Parameter Error: Read/Write unexisted parameter");
    c.ModbusExcCode = 0x29;
    EXPECT_EQ(c.ModbusErrText(), "[0x29]: SON Protection: This parameter cannot be enabled when Servo On! ");
    c.ModbusExcCode = 0x50;
    const std::uint8_t tx[] = {0x01, 0x03};
    std::memcpy(c.TxBuf, tx, 2);
    c.TxCount = 2;
    c.RxBuf[0] = 0x01;
    c.RxBuf[1] = 0x83;
    c.RxBuf[2] = 0x50;
    c.RxCount = 3;
    EXPECT_EQ(c.ModbusErrText(),
              "[0x50]: Cmd Parameter Err ! Not Supported ! \nModbus Error code=80=>01 83 50 , Cmd=01 03 ");
}

TEST_F(CommBase, CauseAndExceptionTextsComeFromTheLanguageFiles) {
    dir.write("Message_1.ini", "[COMM]\n1007.0=The drive does not answer\n[MODBUS]\n2.0=No such parameter\n");
    Open();
    FakeComm f;
    f.ErrCode = 1212007;
    EXPECT_EQ(f.ErrCauseText(), "CERR#1.212.007:The drive does not answer");
    f.ModbusExcCode = 2;
    EXPECT_EQ(f.ModbusErrText(), "[0x02]: No such parameter");
}

}  // namespace
