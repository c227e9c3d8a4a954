#include "SimMonitor.h"

namespace kivo::sim {

void CSimMonitor::Reset(int series, int firmware) {
    series_ = series;
    firmware_ = firmware;
    selected_ = 0;
    armed_ = false;
}

std::int32_t CSimMonitor::Value(int code) const {
    if (auto it = fixed_.find(code); it != fixed_.end()) return it->second;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    return code * 1000 + static_cast<std::int32_t>((ms / 100) % 1000);
}

bool CSimMonitor::Read(std::uint16_t addr, std::uint16_t count, bool open, std::vector<std::uint16_t>& out,
                       std::uint8_t& exception) {
    exception = 0;
    if ((series_ == 4 || series_ == 5) && addr == ValReg() && count == 2 && armed_) {
        armed_ = false;
        const auto v = static_cast<std::uint32_t>(Value(selected_));
        out = {static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>(v >> 16)};
        return true;
    }
    if (series_ == 1 && addr == 0x602 && count == 1) {
        if (!open) {
            exception = 2;
            return true;
        }
        out = {static_cast<std::uint16_t>(Value(selected_))};
        return true;
    }
    if (series_ == 2 && addr == 4 && count == 1 && armed_) {
        armed_ = false;
        out = {static_cast<std::uint16_t>(Value(selected_))};
        return true;
    }
    return false;
}

bool CSimMonitor::Write(std::uint16_t addr, std::uint16_t value, bool open, std::uint8_t& exception) {
    exception = 0;
    if ((series_ == 4 || series_ == 5) && addr == SelReg()) {
        selected_ = value;
        armed_ = true;
        return true;
    }
    if (series_ == 1 && addr == 0x600) {
        if (open) selected_ = value;
        return false;
    }
    if (series_ == 1 && addr == 0x601) {
        if (!open) exception = 2;
        return true;
    }
    if (series_ == 2 && addr == 4) {
        selected_ = value;
        armed_ = true;
        return true;
    }
    return false;
}

}  // namespace kivo::sim
