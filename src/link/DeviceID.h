// Identification of a connected drive.
#pragma once

#include <cstdint>

namespace kivo {

struct DeviceID {
    std::int16_t family = 0;    // 3 is a servo drive
    std::int16_t series = 0;    // 1 R, 2 T, 4 R7, 5 T7, 6 K, 8 R7S
    std::int16_t subtype = 0;   // model within the series
    std::int32_t firmware = 0;  // value of register 0x0000 (P0-00)
    std::int32_t reserved = 0;  // always 0
    std::int32_t extra = 0;     // R7S only: value of register 0xFD00

    void Clear() { *this = DeviceID{}; }
    // The code by which features are switched: family * 0x10000 + series.
    std::int32_t DeviceTypeCode() const { return static_cast<std::int32_t>(family) * 0x10000 + series; }
};

// Device type codes.
constexpr std::int32_t DEV_R = 0x30001;
constexpr std::int32_t DEV_T = 0x30002;
constexpr std::int32_t DEV_R7 = 0x30004;
constexpr std::int32_t DEV_T7 = 0x30005;
constexpr std::int32_t DEV_K = 0x30006;
constexpr std::int32_t DEV_R7S = 0x30008;
constexpr std::int32_t DEV_KEYPAD_A = 0x30800;
constexpr std::int32_t DEV_KEYPAD_B = 0x30801;

}  // namespace kivo
