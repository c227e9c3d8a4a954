// The stop condition of a scope capture: a channel, a comparison, a value
// and the time the capture goes on once the value is reached.
#pragma once

#include <cstdint>

namespace kivo {

struct CSCP_STOP {
    std::uint8_t bEnable = 0;         // "Enable Stop Condition"
    std::int32_t nCh = 0;             // 0..3: CH1..CH4
    std::int32_t nOperation = 0;      // 0 ">=", 1 "=", 2 "<="
    double dValue = 0.0;              // typed units; raw sample units after Run
    std::int32_t nLastingMs = 20000;  // ms the capture goes on after the value is first reached
};

}  // namespace kivo
