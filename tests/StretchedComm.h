// The Modbus link with its read time-outs made `stretch` times longer, for
// tests whose peer (the simulated drive, a libmodbus server behind socat)
// runs beside the sanitizer-instrumented master on a machine that may be
// busy: a peer kept off the processor for longer than the baud rate's read
// time-out (15 ms at 115200) would fail a request whose test is about what
// is answered, not when. A read still ends as soon as its answer is in.
// Tests of the time-outs themselves (a late answer, a tail that comes after
// the wait) keep the link's own time-outs: a stretch of 1.
#pragma once

#include <cstdint>

#include "link/Comm_kivo.h"

namespace kivo::test {

inline constexpr std::uint32_t kBusyMachineStretch = 8;

class CStretchedComm : public CKIVO_COMM {
public:
    explicit CStretchedComm(std::uint32_t stretch = kBusyMachineStretch) : m_stretch(stretch) {}
    bool SetupCom(int baudIndex, int protocolIndex) override {
        const bool ok = CKIVO_COMM::SetupCom(baudIndex, protocolIndex);
        COMMTIMEOUTS t = Port.GetTimeouts();
        t.ReadIntervalTimeout *= m_stretch;
        t.ReadTotalTimeoutConstant *= m_stretch;
        Port.SetTimeouts(t);
        Timeouts = t;
        return ok;
    }

private:
    std::uint32_t m_stretch;
};

}  // namespace kivo::test
