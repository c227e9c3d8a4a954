// The monitor side of the simulated drive: a value per monitor variable code
// that moves with time, and the registers through which a master selects a
// code and reads its value.
//
//   series 4, 5  selection 0x5A, value 0x58 (2 words, low first);
//                an R7 (series 4) below firmware 1003: 0x2A and 0x1A
//   series 1     code 0x600, argument 0x601, value 0x602 (1 word), only after
//                the P2-08 unlock sequence (exception 2 otherwise)
//   series 2     code written to register 4, value read back there (1 word)
//
// The value registers are parameters too: only the read that follows a
// selection write answers the monitor value, any other read the parameter.
//
// Series 4 and 5 also present what the master configured: block-data
// register P0-(25+n) (register 50 + 2n) holds the parameters that mapping
// word P0-(35+n) (register 70 + 2n) names, the high half's parameter in the
// high word and the low half's in the low word, or one 32-bit parameter when
// both halves name it; status register P0-(09+n) (18 + 2n) holds the monitor
// variable that selection P0-(17+n) (34 + 2n) names. While a word is 0 its
// register reads as any other register.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

namespace kivo::sim {

class CRegisterMap;

class CSimMonitor {
public:
    // Maps the mapping words and selections of series 4 and 5 in `regs` as
    // plain registers at 0.
    void Reset(int series, int firmware, CRegisterMap& regs);
    // A fixed value for `code` in place of the moving one.
    void SetValue(int code, std::int32_t value) { fixed_[code] = value; }
    // The moving value of `code`: code * 1000 plus the tenths of seconds since start, modulo 1000.
    std::int32_t Value(int code) const;

    // Register hooks; true when the access is the monitor's (`exception`
    // then holds 0 or a Modbus exception code). A write of the R code
    // register is seen but left to the other hooks (returns false).
    bool Read(std::uint16_t addr, std::uint16_t count, bool open, const CRegisterMap& regs,
              std::vector<std::uint16_t>& out, std::uint8_t& exception);
    bool Write(std::uint16_t addr, std::uint16_t value, bool open, std::uint8_t& exception);

private:
    int series_ = 0, firmware_ = 0;
    std::uint16_t selected_ = 0;
    bool armed_ = false;  // a selection was written and its value not yet read
    std::map<int, std::int32_t> fixed_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::uint16_t SelReg() const { return series_ == 4 && firmware_ < 1003 ? 0x2A : 0x5A; }
    std::uint16_t ValReg() const { return series_ == 4 && firmware_ < 1003 ? 0x1A : 0x58; }
};

}  // namespace kivo::sim
