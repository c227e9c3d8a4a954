// The motor parameter set, the identification wizard and the Z adjustment
// against the simulated drive with its motor model switched on.
#pragma once

#include <utility>
#include <vector>

#include "params/ParaJobTest.h"
#include "shell/IniSettings.h"
#include "tuning/Motordist_ds.h"
#include "tuning/Zadjust_ds.h"

namespace kivo::test {

inline constexpr std::uint16_t kP501Word = 0x0E5A, kZWord = 0x5A0E;

class MotorTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        IniSettings()->WriteString("DriveAccess", kP501OpenWordKey, "0x0E5A");
        IniSettings()->WriteString("DriveAccess", kZAdjustWordKey, "0x5A0E");
    }
    // A drive of `series` with the motor model (identification run of `identMs`).
    void StartMotorDrive(int series = 4, int identMs = 300, std::uint16_t identAlarm = 0, bool oldZ = false) {
        StartDrive(series);
        sim::SimConfig c = drive->Config();
        c.motor.on = true;
        c.motor.p501Word = kP501Word;
        c.motor.zWord = kZWord;
        c.motor.identMs = identMs;
        c.motor.identAlarm = identAlarm;
        c.motor.oldZadjust = oldZ;
        drive->SetConfig(c);
        drive->ClearWriteLog();
    }
    using W = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    W Writes() const {
        W out;
        for (const auto& x : drive->WriteLog()) out.emplace_back(x.addr, x.value);
        return out;
    }
    // The low words written to the registers of [lo, hi), in order.
    std::vector<std::uint16_t> WrittenIn(std::uint16_t lo, std::uint16_t hi) const {
        std::vector<std::uint16_t> out;
        for (const auto& x : drive->WriteLog())
            if (x.addr >= lo && x.addr < hi) out.push_back(x.addr);
        return out;
    }
    std::int32_t Reg32(std::uint16_t a) const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(drive->Reg(a + 1)) << 16 | drive->Reg(a));
    }
};

}  // namespace kivo::test
