// The motor parameter set of the motor editor and the identification
// wizard: the motor parameters PM-00..PM-25, the drive's current ratings
// H1-20 and H1-33 and P1-55, with their limits (rotary and linear), the
// drive transfers and the .mts motor data file.
//
// Calling order: construct; Clear(); valid = 1; then any operation. The
// drive operations need the program on-line and a 32-bit drive (R7, T7):
// the motor registers of an R or T drive are other registers, so they are
// refused there before anything is written. The hidden-register unlock pair
// ([DriveAccess] UnlockWord1/UnlockWord2) and the word that opens P5-01
// ([DriveAccess] P501OpenWord) are settings; while one is unset the
// operations that need it refuse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

inline constexpr int kMotorEntries = 29;
// Entry indexes besides PM-00 .. PM-25 (0 .. 25).
inline constexpr int kMotorH120 = 26, kMotorH133 = 27, kMotorP155 = 28;
inline constexpr int kMtsFileCode = 0x6B30;  // 27440
inline constexpr int kMtsFileVer = 0x1001;   // 4097
// [DriveAccess] key of the P2-08 word that opens P5-01 for the identification set-up.
inline constexpr const char* kP501OpenWordKey = "P501OpenWord";
// Registers.
inline constexpr std::uint16_t kRegP0_01 = 0x0002;
inline constexpr std::uint16_t kRegP1_01 = 0x0102;
inline constexpr std::uint16_t kRegP2_30 = 0x023C;
inline constexpr std::uint16_t kRegP5_01 = 0x0502;
inline constexpr std::uint16_t kRegPM04 = 0xFD08;

// Register of an entry (0 for an index outside the set).
std::uint16_t MotorRegister(int index);

struct MOTOR_PARA_CLASS {
    MOTOR_PARA_CLASS();

    bool valid = false;
    DeviceID device;
    std::array<std::int64_t, kMotorEntries> value{};
    std::array<std::int64_t, kMotorEntries> maxLinear{}, minLinear{}, maxRotary{}, minRotary{};

    bool Clear();
    // Trims and checks `text` against the limits of the current motor type
    // (linear while PM-00 is 1) and stores it; false with the reason in
    // gLastError, the old value kept.
    bool SetValue(int index, const std::string& text);
    static std::string GetParName(int index);
    bool IsLinear() const { return value[0] == 1; }
    std::int64_t Max(int index) const { return IsLinear() ? maxLinear[index] : maxRotary[index]; }
    std::int64_t Min(int index) const { return IsLinear() ? minLinear[index] : minRotary[index]; }
    // "PM-13 is out of range!" when the stored value is outside its limits, else "".
    std::string RangeError(int index) const;

    bool ReadFromDrive();
    bool WriteBasePars();
    bool WriteRestPars();
    bool WriteToDrive();
    bool StartIdentify();
    bool SaveMtsFile(const std::string& fileName) const;
    bool OpenMtsFile(const std::string& fileName);
};

// The motor type c: digit X of PM-01 (0 A/B pulses, 1 sin/cos) + 2 for a
// linear motor.
int MotorTypeOf(bool linear, int encoderX);

// The encoder resolution after interpolation and the P1-55 speed limit
// that follows from it, capped by PM-12: c = 0 q = 4 PM-02, L = 3e8 / q
// (rpm); c = 1 q = PM-02 PM-03, L = 5e6 / q (0.001 m/s); c = 2 q = PM-02 / 4,
// L = 2e-6 q (rpm); c = 3 q = PM-02 / PM-03, L = 2e-4 q (0.001 m/s). No
// value (ok false) where a division has no result (a resolution of 0).
struct MOTOR_SPEED_LIMIT {
    bool ok = false;
    double resolution = 0;  // counts per revolution (or per length unit)
    std::int64_t limit = 0;
    std::string unit;  // "rpm" or " (0.001m/s)"
};
// The resolution alone (no value for c = 3 with PM-03 = 0).
std::optional<double> MotorResolution(int c, double pm02, double pm03);
MOTOR_SPEED_LIMIT MotorSpeedLimit(int c, double pm02, double pm03, std::int64_t pm12);
// The P1-55 limit of the motor editor, straight from PM-02 (64-bit integer
// division), capped by PM-12: c = 0 L = 300000000 / PM-02 (rpm); c = 1
// L = 5000000 / PM-02 (0.001 m/s); c = 2 L = PM-02 / 500000 (rpm); c = 3
// L = PM-02 / 5000 (0.001 m/s). No value (ok false) for a division by 0.
// `resolution` stays 0: the editor shows its resolution row on its own.
MOTOR_SPEED_LIMIT MotorEditorSpeedLimit(int c, std::int64_t pm02, std::int64_t pm12);
// The P1-55 range of the motor editor: 10 up to the editor's limit above,
// from the set's PM-02 and PM-12 for motor type c, put into both limit
// tables of P1-55, so that the range the editor shows is the range that
// its checks (SetValue, WriteToDrive) use. Without a limit (PM-02 = 0 on a
// rotary motor) no value passes. Returns the limit for the editor's text.
MOTOR_SPEED_LIMIT ApplyEditorSpeedLimit(MOTOR_PARA_CLASS& set, int c);
// P1-55's limits back to the set's fixed table (for an owner with its own rule).
void ResetSpeedLimitRange(MOTOR_PARA_CLASS& set);
// "%0.5f" of the resolution.
std::string FormatResolution(double q);

}  // namespace kivo
