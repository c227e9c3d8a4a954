// The digital I/O window's rules and drive exchanges: the inputs and outputs
// of each family, their function parameters and texts, the polled state
// words, software DI control, DO forcing, jog, forced servo on, function
// writes and the release of everything the window took over. No window code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

inline constexpr int kDioMaxDI = 14, kDioMaxDO = 6;

// Inputs, outputs and the SysMessage sections of their function names.
struct DIO_FAMILY {
    int di = 0, dos = 0;
    std::string diSection, doSection;
};
DIO_FAMILY DioFamily(const DeviceID& dev);
// Series 4, 5, 6 and 8: two registers per parameter, 8-bit function codes.
bool DioWide(const DeviceID& dev);

// The registers of the parameters the window uses (the low word on the
// 32-bit families).
struct DIO_REGS {
    std::uint16_t p1_01, p1_55, p2_08, p2_30, p3_06, p4_05, p4_06, p4_07, p4_09;
};
DIO_REGS DioRegisters(const DeviceID& dev);
// Function parameter of DIn (1 ... 14) and DOn (1 ... 6; DO6 of the T7 is P2-37).
std::uint16_t DiFunctionRegister(const DeviceID& dev, int n);
std::uint16_t DoFunctionRegister(const DeviceID& dev, int n);

// A function assignment: code + 256 (32-bit) or + 100 (16-bit) for contact A.
std::uint16_t EncodeDioFunction(bool wide, int code, bool contactA);
void DecodeDioFunction(bool wide, std::uint16_t value, int& code, bool& contactA);
// The text of an assignment from the SysMessage section; default the code
// and "(A)" or "(B)"; " (B)" appended for contact B.
std::string DioFunctionText(const std::string& section, bool wide, std::uint16_t value);
// The code between the first "[" and the first "]" of an edit-list entry; -1 for none.
int DioEntryCode(const std::string& entry);
// The control mode text of a P1-01 value.
std::string ControlModeText(const DeviceID& dev, std::uint16_t p1_01);

// The P2-08 command words of the window.
inline constexpr std::uint16_t kDioMaskCommand = 12;  // before a change of the software-control mask
inline constexpr std::uint16_t kDoForceModeOn = 406;  // 32-bit families: forced-output mode
inline constexpr std::uint16_t kDoForceModeOff = 400;
inline constexpr std::uint16_t kJogDirection1 = 4998, kJogDirection2 = 4999;
inline constexpr std::int16_t kJogRefusedException = 40;  // the drive's answer to a jog with the servo off

// Drive exchanges under the COM-port lock (owner COMLOCK_DIO); false with
// the text to show in `error`; the lock is released on every path.

// The drive's identity (vendor identification only); `lockRefused` tells a
// refused lock from a failed read.
bool DioIdentify(DeviceID& dev, std::string& error, bool* lockRefused = nullptr);
// The function values of the family's DIs and DOs and the firmware word.
bool DioReadFunctions(DeviceID& dev, std::array<std::uint16_t, kDioMaxDI>& di,
                      std::array<std::uint16_t, kDioMaxDO>& dos, std::string& error);
struct DIO_STATE {
    std::uint16_t p1_01 = 0, p4_06 = 0, p4_07 = 0, p4_09 = 0, p3_06 = 0;
};
bool DioReadState(const DeviceID& dev, DIO_STATE& out, std::string& error);
// One poll of the window, made off the window's thread: the identity, the
// function values when the drive is another than `known` or `functionsDue`,
// then the state words. A failure says whether the lock was refused, the
// port is gone (the link has said so to the main window) or the drive is
// only silent (no answer: it may be asked again); `identified` tells how far
// the poll came.
struct DIO_POLL {
    bool ok = false;
    bool identified = false, functionsRead = false;
    bool lockRefused = false, portGone = false, silent = false;
    std::string error;
    DeviceID fresh;
    std::array<std::uint16_t, kDioMaxDI> di{};
    std::array<std::uint16_t, kDioMaxDO> dos{};
    DIO_STATE state;
};
DIO_POLL DioPoll(const DeviceID& known, bool functionsDue);

// Whether DOn shows on (16-bit: P4-06 while any bit is forced, else P4-09).
bool DioOutputOn(const DeviceID& dev, const DIO_STATE& s, int n);

// 12 to P2-08, then the DI states to P4-07 and the mask to P3-06.
bool DioWriteSoftwareControl(const DeviceID& dev, std::uint16_t p4_07, std::uint16_t p3_06, std::string& error);
bool DioWriteSoftwareStates(const DeviceID& dev, std::uint16_t p4_07, std::string& error);
bool DioWriteForcedOutputs(const DeviceID& dev, std::uint16_t p4_06, std::string& error);
bool DioForcedOutputMode(const DeviceID& dev, bool on, std::string& error);

// The jog speed as typed: 1 ... P1-55 (read under the lock). `speed` is set
// only when the text is good.
bool DioCheckJogSpeed(const DeviceID& dev, const std::string& text, int& speed, std::string& error);
// Jog while a button is held: the speed to P4-05, then the direction code.
// A drive that refuses it with exception 40 (servo off) gives `servoOff`.
bool DioJogStart(const DeviceID& dev, int speed, bool firstDirection, bool invert, bool& servoOff, std::string& error);
// The jog stop word: 0 (32-bit) or 5000 (16-bit) to P4-05.
bool DioJogStop(const DeviceID& dev, std::string& error);
// Forced servo on: 32-bit families save P2-30 first; off writes 0 and then
// the saved value back when it was not 1.
bool DioForceServo(const DeviceID& dev, bool on, std::uint16_t& saved, std::string& error);
bool DioWriteFunction(std::uint16_t reg, std::uint16_t value, std::string& error);
// Every DI back on its input (0 to P4-07 and P3-06; not when `keepDI`) and,
// on the 32-bit families, the forced-output mode left (400 to P2-08).
bool DioRelease(const DeviceID& dev, bool keepDI, std::string& error);

}  // namespace kivo
