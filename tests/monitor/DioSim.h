// The digital I/O registers that the simulated drive's parameter table does
// not map, mapped as plain registers: P1-55 3000, DIn function n, DOn 100 + n.
#pragma once

#include "DriveSim.h"
#include "monitor/DIO_ds.h"

namespace kivo::test {

inline void MapDioRegisters(sim::CDriveSim& drive, const DeviceID& d) {
    const DIO_REGS r = DioRegisters(d);
    const bool wide = DioWide(d);
    auto map = [&](std::uint16_t a, std::uint16_t v) {
        drive.SetReg(a, v);
        if (wide) drive.SetReg(static_cast<std::uint16_t>(a + 1), 0);
    };
    for (std::uint16_t a : {r.p2_30, r.p4_05, r.p4_06, r.p4_07, r.p4_09}) map(a, 0);
    map(r.p1_55, 3000);
    for (int n = 1; n <= kDioMaxDI; ++n) map(DiFunctionRegister(d, n), static_cast<std::uint16_t>(n));
    for (int n = 1; n <= kDioMaxDO; ++n) map(DoFunctionRegister(d, n), static_cast<std::uint16_t>(100 + n));
    drive.ClearWriteLog();
}

}  // namespace kivo::test
