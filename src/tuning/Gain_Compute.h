// The off-line gain computation of the gain tuning window: from a machine
// type, a bandwidth, an inertia ratio and a rigidity to the loop gains
// (P1-37, P2-00 ... P2-26, P2-49) in their 16-bit value slots, with the
// tables it uses. No Qt; the RT type reads its motor data from the drive.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

// Machine types: the entry index of the window's type list.
enum GAIN_MACHINE : int {
    MAC_NONE = -1,
    MAC_R = 0,
    MAC_R_PLUS = 1,
    MAC_RT = 2,
    MAC_T = 3,
    MAC_R7 = 4,
    MAC_T7 = 5,
    MAC_T7J = 6,
};
inline constexpr int kMachineTypeCount = 7;

// The type of a drive (MAC_NONE for a device that has none).
int MachineTypeOfDevice(const DeviceID& dev);

// Motor data of the R computation (row = motor-type entry).
struct GAIN_MOTOR {
    const char* name;
    float A;   // dimensionless
    float Jm;  // kg m^2
    float Kt;  // N m / A
};
inline constexpr int kGainMotorCount = 12;
extern const GAIN_MOTOR kGainMotorTable[kGainMotorCount];
// P2-49 list index -> frequency in Hz.
extern const int kP249FreqTable[32];
// Motor table row of a drive motor code (kind 0..2, power code 0..7); -1: none.
extern const int kMotorCodeRows[3][8];
int MotorRowOfCode(int kind, int powerCode);

// Value slots of the calculation and "In Drive" columns.
enum GAIN_SLOT : int {
    SLOT_P2_00 = 0,
    SLOT_P2_02 = 2,
    SLOT_P2_04 = 4,
    SLOT_P2_06 = 6,
    SLOT_P2_23 = 7,
    SLOT_P2_24 = 8,
    SLOT_P2_25 = 9,
    SLOT_P2_26 = 10,
    SLOT_P1_37 = 11,
    SLOT_P2_43 = 12,
    SLOT_P2_44 = 13,
    SLOT_P2_45 = 14,
    SLOT_P2_46 = 15,
    SLOT_P2_49 = 16,
    SLOT_P2_47 = 18,
};
using GAIN_VALUES = std::array<std::int16_t, 19>;

struct GAIN_INPUT {
    int machineType = MAC_NONE;
    int motorRow = 0;      // R: the motor-type entry
    std::string bw, j, r;  // texts of the bandwidth, inertia ratio and rigidity edits
};

struct GAIN_RESULT {
    bool ok = false;
    std::string message;   // the failure text (also in gLastError)
    GAIN_VALUES values{};  // the calculation values with the computed slots replaced
    DeviceID target;       // the device the values belong to
    // What the window shows.
    std::string p137Text;  // "----" when not computed
    std::string rMaxText;  // "(max=399)"
    std::string bwText;    // the bandwidth P2-04 implies
    int p249 = -1;         // list index to select, -1: not computed
};

// The computation. `current` and `target` are the window's values; on any
// failure they come back unchanged in the result (ok false). RT takes and
// releases the COM-port lock and reads its motor behind the [DriveAccess]
// unlock pair.
GAIN_RESULT ComputeGains(const GAIN_INPUT& in, const GAIN_VALUES& current, const DeviceID& target);

// The bandwidth P2-04 implies, as the readout shows it: empty for a blank or
// non-integer text.
std::string BandwidthOfP204(const std::string& p204Text);

// Identification of the connected drive; every R7 variant reads as series 4
// subtype 0 with no extra word. False with the reason in gLastError.
bool ReadDriveDevice(DeviceID& out);

// Drive registers of the RT motor data (signed 16 bits each).
inline constexpr std::uint16_t kRtRegA = 0x050C;   // A * 100
inline constexpr std::uint16_t kRtRegJm = 0x0505;  // Jm * 1e7
inline constexpr std::uint16_t kRtRegKt = 0x0507;  // Kt * 1000

}  // namespace kivo
