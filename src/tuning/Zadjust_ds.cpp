#include "tuning/Zadjust_ds.h"

#include <cstdio>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "params/ParaThread.h"
#include "params/Para_ds.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr const char* kForm = "Zadjust_F";
constexpr std::uint16_t kP0_01 = 0x0002, kP0_09 = 0x0012, kP0_10 = 0x0014, kP0_17 = 0x0022, kP0_18 = 0x0024;
constexpr std::uint16_t kP2_30 = 0x023C;
constexpr std::uint16_t kH2_15 = 0xFE1E, kH2_17 = 0xFE22, kH2_18 = 0xFE24, kH2_38 = 0xFE4C;
constexpr std::uint16_t kH2_17Number = 0xFE11;  // its definition block (function 0xF0)

// The COM-port lock for one handler; released when it goes out of scope.
class CHold {
public:
    CHold() : m_held(LockCom(COMLOCK_TOOL_FORMS)) {}
    ~CHold() {
        if (m_held) UnlockCom();
    }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;
    explicit operator bool() const { return m_held; }

private:
    bool m_held;
};

bool Read32(BASE_COMM& c, std::uint16_t reg, std::int32_t& out) {
    std::uint16_t w[2] = {0, 0};
    if (!c.Read_N(reg, 2, w)) return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[1]) << 16 | w[0]);
    return true;
}

std::string AlarmNowText(int code) { return GetMsg(kForm, 2, "Now is Allarm :") + ZAlarmText(code); }

}  // namespace

std::uint16_t ZInputRegister(int i) {
    return static_cast<std::uint16_t>(i < 8 ? 0x0214 + 2 * i : 0x0248 + 2 * (i - 8));
}

std::uint32_t ZPositionColour(std::int32_t v) {
    if (v == 2345) return 0x000000;            // black
    if (v >= -4 && v <= 4) return 0x0000FF;    // red
    if (v >= -30 && v <= 30) return 0x008000;  // green
    return 0xFF0000;                           // blue
}

std::string ZAlarmText(int code) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Alarm 0x%02X", static_cast<unsigned>(code) & 0xFFFF);
    return buf;
}

bool CZadjust::InitAct(ZADJUST_VIEW& view) {
    initDone = false;
    firmwareRefused = false;
    std::uint16_t w1 = 0, w2 = 0, zw = 0;
    if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2) ||
        !ReadDriveAccessWord(kZAdjustWordKey, zw))
        return false;
    CHold hold;
    if (!hold) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    BASE_COMM& c = *comm;
    DeviceID d;
    if (!GetDeviceInfo(0, &d)) return false;
    if (d.family == 3 && (d.series == 1 || d.series == 2)) {
        gLastError = GetMsg(kForm, 20,
                            "The Z-position adjustment works on the 32-bit drives (R7) only; "
                            "an R or T drive keeps other data at its registers. Nothing was written.");
        return false;
    }
    if (!c.Write_1(kP2_30, 5) || !c.Write_1(kP0_17, 18) || !c.Write_1(kP0_18, 12)) return false;
    std::int32_t z = 0, cur = 0, alarm = 0;
    if (!Read32(c, kP0_09, z)) return false;
    view.havePos = true;
    view.zpos = z;
    if (!Read32(c, kP0_10, cur)) return false;
    view.haveBar = true;
    view.bar = static_cast<std::uint16_t>(cur & 0xFFFF);
    rampStep = kZRampIdle;
    tickRunning = true;
    if (!Read32(c, kP0_01, alarm)) return false;
    view.haveAlarm = true;
    view.alarm = alarm;
    if (alarm >= 1) {
        gLastError = AlarmNowText(alarm);
        return false;
    }
    std::uint16_t block[16] = {};
    if (!c.Write_1(REG_P2_08, w1) || !c.Write_1(REG_P2_08, w2) || !c.Write_1(REG_P2_08, zw) ||
        !c.Read_CFG(kH2_17Number, 16, block))
        return false;
    gParaScratch.LoadDefinition(block, true);
    if (gParaScratch.GetMax() < 10) {
        firmwareRefused = true;
        gLastError = GetMsg(kForm, 3, "Don't support this version of Firmware!");
        return false;
    }
    initDone = true;
    return true;
}

bool CZadjust::Activate(ZADJUST_VIEW& view) {
    if (!InitAct(view)) return false;
    CHold hold;
    return hold && GetComm()->Write_1(kH2_18, 12);
}

bool CZadjust::Start(ZADJUST_VIEW& view) {
    if (!InitAct(view)) {
        gLastError = GetMsg(kForm, 5, "Initial action failed!") + " \n" + gLastError.get();
        return false;
    }
    CHold hold;
    if (!hold) return false;
    const std::shared_ptr<BASE_COMM> c = GetComm();
    if (!c->Write_1(kH2_17, 9) || !c->Write_1(kH2_38, 0) || !c->Write_1(kP2_30, 1)) return false;
    rampStep = 1;
    rampTimer.Start(kZRampStepMs);
    tickRunning = true;
    return true;
}

bool CZadjust::Tick(ZADJUST_VIEW& view) {
    CHold hold;
    if (!hold) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    BASE_COMM& c = *comm;
    std::int32_t z = 0, cur = 0, alarm = 0;
    if (!Read32(c, kP0_09, z)) return false;
    view.havePos = true;
    view.zpos = z;
    if (rampStep < kZRampIdle && rampTimer.Expired()) {
        const auto level = static_cast<std::uint16_t>(10 * rampStep);
        if (!c.Write_1(kH2_38, level) || !c.Write_1(kH2_17, 9)) return false;
        view.haveBar = true;
        view.bar = level;
        ++rampStep;
        rampTimer.Start(kZRampStepMs);
    } else {
        if (!Read32(c, kP0_10, cur)) return false;
        view.haveBar = true;
        view.bar = static_cast<std::uint16_t>(cur & 0xFFFF);
    }
    if (!Read32(c, kP0_01, alarm)) return false;
    view.haveAlarm = true;
    view.alarm = alarm;
    if (alarm >= 1) gLastError = AlarmNowText(alarm);
    return true;
}

bool CZadjust::Stop() {
    rampStep = kZRampIdle;
    if (!initDone) return true;
    CHold hold;
    if (!hold) return false;
    const std::shared_ptr<BASE_COMM> c = GetComm();
    return c->Write_1(kP2_30, 0xFFFF) && c->Write_1(kH2_17, 10);
}

bool CZadjust::ClearEMGS(ZADJUST_VIEW& view, std::vector<std::string>& lines) {
    auto fail = [&] {
        if (!gOnLine) gLastError = GetMsg(kForm, 5, "Please set Servo ON!") + " :\n" + gLastError.get();
        return false;
    };
    CHold hold;
    if (!hold) return fail();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    BASE_COMM& c = *comm;
    if (!c.Write_1(kP2_30, 5)) return fail();
    for (int i = 0; i < 14; ++i) {
        std::int32_t f = 0;
        if (!Read32(c, ZInputRegister(i), f)) return fail();
        const auto low = static_cast<std::uint16_t>(f & 0xFFFF);
        const int function = low & 0xFF;
        if (function < 0x21 || function > 0x23) continue;
        savedInputs[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(low);
        if (!c.Write_1(ZInputRegister(i), 0)) return fail();
        lines.push_back((i < 8 ? "DI" + std::to_string(i + 1) : "EDI" + std::to_string(i + 1)) + ":" +
                        std::to_string(static_cast<std::int16_t>(low)));
    }
    if (!c.Write_1(kP0_01, 0)) {
        gLastError = GetMsg("Alarm_f", 33, "Alarm reset failed!") + "\n" + gLastError.get();
        return fail();
    }
    std::int32_t alarm = 0;
    if (!Read32(c, kP0_01, alarm)) return fail();
    view.haveAlarm = true;
    view.alarm = alarm;
    return true;
}

bool CZadjust::Close() {
    if (!gOnLine || !initDone) return true;
    rampStep = kZRampIdle;
    CHold hold;
    if (!hold) return false;
    const std::shared_ptr<BASE_COMM> c = GetComm();
    std::string failures;
    auto write = [&](std::uint16_t reg, std::uint16_t v) {
        if (c->Write_1(reg, v)) return;
        char head[48];
        std::snprintf(head, sizeof head, "0x%04X := %u: ", reg, v);
        failures += (failures.empty() ? "" : "\n") + std::string(head) + gLastError.get();
    };
    // Every step is tried, so that what the link allows is written back.
    for (int i = 0; i < 14; ++i) {
        const std::int16_t kept = savedInputs[static_cast<std::size_t>(i)];
        if (kept <= 0) continue;
        const std::string before = failures;
        write(ZInputRegister(i), static_cast<std::uint16_t>(kept));
        if (failures == before) savedInputs[static_cast<std::size_t>(i)] = 0;
    }
    write(kP2_30, 0xFFFF);
    write(kH2_17, 10);
    write(kP2_30, 0xFFFB);
    write(kH2_15, 0);
    write(kH2_17, 0);
    initDone = false;
    if (failures.empty()) return true;
    gLastError = failures;
    return false;
}

}  // namespace kivo
