// Zeroing of the analog command inputs of the T family: the offsets of the
// speed and torque inputs and the drive's zeroing commands. No window code.
#pragma once

#include <cstdint>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

inline constexpr std::uint16_t kRegSpeedOffset = 0x0416;   // P4-22, mV, signed
inline constexpr std::uint16_t kRegTorqueOffset = 0x0417;  // P4-23
inline constexpr std::uint16_t kRegZeroCommand = 0x040A;   // P4-10
inline constexpr std::uint16_t kZeroSpeed = 7, kZeroTorque = 8;
// [DriveAccess] key of the word the drive wants on P2-08 before a zeroing command.
inline constexpr const char* kZeroGuardWordKey = "ZeroGuardWord";

struct ZERO_OFFSETS {
    bool identified = false;  // the drive answered its identification
    bool zeroable = false;    // a T-family drive: the commands are open
    std::int16_t speed = 0, torque = 0;
};
// Under the COM-port lock (owner COMLOCK_ANALOG). False (with the text in
// `error`) when the lock or an offset read fails; a failed identification
// is no failure (identified stays false).
bool ReadZeroOffsets(DeviceID& dev, ZERO_OFFSETS& out, std::string& error);
// The guard word, then `command` to P4-10. Refused, with nothing written,
// when the drive is no T or the guard word is not set.
bool SendZeroCommand(DeviceID& dev, std::uint16_t command, std::string& error);

}  // namespace kivo
