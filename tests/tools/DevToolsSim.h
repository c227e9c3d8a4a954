// The developer tools against the simulated drive: a drive of a series on
// a pty with the unlock pair, the internal-access code and the encoder's
// words, in the settings and in the drive.
#pragma once

#include "params/ParaJobTest.h"
#include "tools/DevTools_ds.h"

namespace kivo::test {

inline constexpr std::uint16_t kAccessCode = 0x5A5A;

class DevToolsTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        IniSettings()->WriteString("DriveAccess", kInternalAccessKey, "0x5A5A");
        IniSettings()->WriteString("DriveAccess", "EncoderUnlock1", "0x1111");
        IniSettings()->WriteString("DriveAccess", "EncoderUnlock2", "0x2222");
        IniSettings()->WriteString("DriveAccess", "EncoderUnlock3", "0x3333");
        IniSettings()->WriteString("DriveAccess", "SCmdGuard", "0x4444");
    }
    void Start(int series = 4, sim::Framing framing = sim::Framing::RTU) {
        StartDrive(series, framing);
        sim::SimConfig c = drive->Config();
        c.accessCode = kAccessCode;
        c.encoderUnlock = {0x1111, 0x2222, 0x3333};
        c.scmdGuard = 0x4444;
        drive->SetConfig(c);
        drive->ClearWriteLog();
    }
    using W = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    W Writes() const {
        W out;
        for (const auto& x : drive->WriteLog()) out.emplace_back(x.addr, x.value);
        return out;
    }
    bool ServoBit() const { return (drive->Reg(0x005C) & 0x2) != 0; }
};

}  // namespace kivo::test
