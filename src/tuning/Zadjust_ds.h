// The drive side of the Z-position adjustment of an R7: the adjustment
// mode (P2-30 := 5, P0-09 the Z position, P0-10 the output current), the
// ten-step ramp of H2-38, Stop, the freeing of the inputs assigned to the
// functions 0x21..0x23 with their functions kept for the close, and the
// closing sequence that takes the drive out of the mode.
//
// Every operation takes the COM-port lock (owner COMLOCK_TOOL_FORMS) for its
// transactions and releases it on every path. The unlock pair and the
// further P2-08 word ([DriveAccess] UnlockWord1/UnlockWord2, ZAdjustWord)
// are settings; while one is unset InitAct refuses. A 16-bit drive (R, T)
// is refused before anything is written: the registers here are the R7's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sync/TimeOut.h"

namespace kivo {

inline constexpr const char* kZAdjustWordKey = "ZAdjustWord";
inline constexpr int kZRampIdle = 11;
inline constexpr std::uint32_t kZRampStepMs = 500;

// What a handler read for the window to show; `have*` tells what it got to.
struct ZADJUST_VIEW {
    bool havePos = false;
    std::int32_t zpos = 0;
    bool haveBar = false;
    int bar = 0;  // 0..100: the ramp step or the output current
    bool haveAlarm = false;
    int alarm = 0;  // P0-01
};

// The text colour of a Z position (0x00BBGGRR): black for 2345, red within
// -4..4, green up to 30 away, blue beyond.
std::uint32_t ZPositionColour(std::int32_t v);
// Whether the fine scale shows the position (|v| <= 30).
inline bool ZFineScaleShown(std::int32_t v) { return v >= -30 && v <= 30; }
// "Alarm 0x%02X".
std::string ZAlarmText(int code);

class CZadjust {
public:
    // InitAct: the mode, the first readings, the alarm and the firmware check.
    bool InitAct(ZADJUST_VIEW& view);
    // Activation: InitAct, then H2-18 := 12.
    bool Activate(ZADJUST_VIEW& view);
    // Start: InitAct, then H2-17 := 9, H2-38 := 0, P2-30 := 1 and the ramp.
    bool Start(ZADJUST_VIEW& view);
    // One 50 ms tick: position, ramp step or current, alarm.
    bool Tick(ZADJUST_VIEW& view);
    // P2-30 := -1, H2-17 := 10 after a good InitAct; the ramp ends in any case.
    bool Stop();
    // Alarm reset and input clearing; `lines` gets "DI1:289" for each freed input.
    bool ClearEMGS(ZADJUST_VIEW& view, std::vector<std::string>& lines);
    // The closing sequence after a good InitAct: the kept inputs back, then
    // P2-30 := -1, H2-17 := 10, P2-30 := -5, H2-15 := 0, H2-17 := 0. It goes on
    // after a failed write; false with every failure in gLastError.
    bool Close();

    int rampStep = kZRampIdle;  // 1..10 while ramping
    CTimeOut rampTimer;
    bool initDone = false;
    std::array<std::int16_t, 14> savedInputs{};  // DI1..DI8, DI9..DI14; 0: nothing kept
    bool tickRunning = false;                    // the 50 ms tick runs (from the first InitAct)
    bool firmwareRefused = false;                // the last InitAct found H2-17's maximum below 10
};

// Registers of the inputs DI1..DI8 (P2-10..P2-17) and DI9..DI14 (P2-36..P2-41).
std::uint16_t ZInputRegister(int i);

}  // namespace kivo
