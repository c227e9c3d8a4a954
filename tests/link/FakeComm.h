// A connection object whose protocol operations are scripted by the test,
// for the logic of BASE_COMM (retries, identification, servo check) and
// for the COM-port lock's checks.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "link/Comm_base.h"

namespace kivo::test {

class FakeComm : public BASE_COMM {
public:
    FakeComm() { RtuFlag = true; }

    // Registers that answer; a read touching any other register fails.
    std::map<std::uint16_t, std::uint16_t> regs;
    // Reads that fail before the registers answer (counted down).
    int failReads = 0;
    bool writesFail = false;
    std::function<bool(DeviceID*)> identify;  // empty: no answer
    bool comFailed = false;

    int inits = 0, closes = 0, reads = 0, idTries = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> readCalls;  // address, count
    std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;     // address, value
    std::vector<std::vector<std::uint16_t>> blockWrites;

    bool InitCom(int, int, int) override {
        ++inits;
        ErrCode = 1100000;  // like a real InitCom: its own code on entry
        OpenFlag = true;
        return true;
    }
    bool CloseCom() override {
        ++closes;
        OpenFlag = false;
        return true;
    }
    bool IsComFailed() override { return comFailed; }

    bool Read_N_RTU(std::uint8_t, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override {
        ++reads;
        readCalls.emplace_back(address, count);
        ErrCode = 1212000;
        if (failReads > 0) {
            --failReads;
            ErrCode = 1212007;
            return false;
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            const auto it = regs.find(static_cast<std::uint16_t>(address + i));
            if (it == regs.end()) {
                ErrCode = 1212009;
                return false;
            }
            buf[i] = it->second;
        }
        return true;
    }
    bool Read_N_ASCII(std::uint8_t st, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override {
        return Read_N_RTU(st, address, count, buf);
    }
    bool Write_1_RTU(std::uint8_t, std::uint16_t address, std::uint16_t value, bool) override {
        writes.emplace_back(address, value);
        if (writesFail) return false;
        regs[address] = value;
        return true;
    }
    bool Write_1_ASCII(std::uint8_t st, std::uint16_t address, std::uint16_t value) override {
        return Write_1_RTU(st, address, value, true);
    }
    bool Write_N_RTU(std::uint8_t, std::uint16_t address, std::uint16_t count, const std::uint16_t* values) override {
        blockWrites.emplace_back(values, values + count);
        if (writesFail) return false;
        for (std::uint16_t i = 0; i < count; ++i) regs[static_cast<std::uint16_t>(address + i)] = values[i];
        return true;
    }
    bool Write_N_ASCII(std::uint8_t st, std::uint16_t address, std::uint16_t count,
                       const std::uint16_t* values) override {
        return Write_N_RTU(st, address, count, values);
    }
    bool Read_DeviceID_RTU(std::uint8_t, DeviceID* out) override {
        ++idTries;
        return identify && identify(out);
    }
    bool Read_DeviceID_ASCII(std::uint8_t st, DeviceID* out) override { return Read_DeviceID_RTU(st, out); }
    void SetRetry(int tries) override { RetryLimit = tries; }
};

}  // namespace kivo::test
