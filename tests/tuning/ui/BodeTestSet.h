// An analysed frequency-response set for the system analysis window tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "tuning/Bode_ds.h"

namespace kivo {

// An analysed R7 set of 4096 points from two fixed pseudo-random channels.
inline BODE_DS MakeSet(std::uint32_t seed) {
    BODE_DS s;
    s.DevId.family = 3;
    s.DevId.series = 4;
    s.nSampleRate = 8000;
    EXPECT_TRUE(s.InitDataArray(4096));
    std::uint32_t r = seed;
    auto next = [&r] { return static_cast<std::int32_t>((r = r * 1664525u + 1013904223u) >> 20) - 2048; };
    for (int k = 0; k < 4096; ++k) {
        s.py[static_cast<std::size_t>(k)] = next();
        s.px[static_cast<std::size_t>(k)] = s.py[static_cast<std::size_t>(k)] / 2 + next() / 8;
    }
    EXPECT_TRUE(s.DO_fft() && s.DO_FFT_II() && s.Find_StartEnd() && s.FindResonances());
    s.bReady = 1;
    return s;
}

}  // namespace kivo
