/*
 * Simulates encoder memory reached through a 12-register mailbox. Read and Write claim accesses
 * that start inside it and refuse them unless the recorded P2-08 words end with the unlock
 * sequence. Write stores its words in the mailbox cells first and then runs Execute if the command
 * register was reached; Execute leaves status and result in the same cells for a later Read. The
 * selected flash page persists between commands.
 */
#include "SimEncoder.h"

#include "SimRegisters.h"

namespace kivo::sim {

namespace {

constexpr int kIndex = 0, kData = 2, kCommand = 4, kStatus = 6, kResult = 8;  // offsets from 0xFE24

}  // namespace

// Leaves the memory contents, selected page and log alone, so a new configuration does not lose
// them.
void CSimEncoder::Configure(const SimConfig& cfg) {
    on_ = (cfg.series == 4 || cfg.series == 5) && cfg.encoderMemory;
    words_ = cfg.encoderUnlock;
}

void CSimEncoder::Reset(const SimConfig& cfg) {
    Configure(cfg);
    cells_ = {};
    for (int i = 0; i < 256; ++i) {
        eeprom_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(0x1000 + i);
        for (int p = 0; p < 5; ++p)
            flash_[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(p * 0x100 + i);
    }
    page_ = 0;
    log_.clear();
}

// Evaluated anew for each access, with no open flag kept: one more word on P2-08 shifts the
// sequence out of the last three places and closes the mailbox.
bool CSimEncoder::Open(const CRegisterMap& regs) const {
    const std::vector<std::uint16_t>& w = regs.CommandWords();
    if (words_ == std::array<std::uint16_t, 3>{} || w.size() < 3) return false;
    return w[w.size() - 3] == words_[0] && w[w.size() - 2] == words_[1] && w[w.size() - 1] == words_[2];
}

bool CSimEncoder::Read(std::uint16_t addr, std::uint16_t count, const CRegisterMap& regs,
                       std::vector<std::uint16_t>& out, std::uint8_t& exception) const {
    if (!on_ || addr < kFirst || addr >= kEnd) return false;
    exception = 0;
    // The end is exclusive: 4 registers from 0xFE2C reach 0xFE30 and pass, while 5 are refused.
    if (!Open(regs) || addr + count > kEnd) {
        exception = kExIllegalAddress;
        return true;
    }
    out.assign(cells_.begin() + (addr - kFirst), cells_.begin() + (addr - kFirst + count));
    return true;
}

bool CSimEncoder::Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, const CRegisterMap& regs,
                        std::uint8_t& exception) {
    if (!on_ || addr < kFirst || addr >= kEnd) return false;
    exception = 0;
    if (!Open(regs) || addr + values.size() > kEnd) {
        exception = kExIllegalAddress;
        return true;
    }
    for (std::size_t i = 0; i < values.size(); ++i) cells_[addr - kFirst + i] = values[i];
    const int first = addr - kFirst, last = first + static_cast<int>(values.size());
    // Runs after all values are stored, so one 6-register write from 0xFE24 can carry index, data
    // and command. The low command word triggers it; a write of 0xFE29 alone does not.
    if (first <= kCommand && last > kCommand) Execute();
    return true;
}

void CSimEncoder::Execute() {
    auto pair = [&](int at) {
        return static_cast<std::uint32_t>(cells_[static_cast<std::size_t>(at)]) |
               static_cast<std::uint32_t>(cells_[static_cast<std::size_t>(at + 1)]) << 16;
    };
    const EncoderCommand c{pair(kCommand), pair(kIndex), pair(kData)};
    // Logged before the checks, so commands that end with status 1 are recorded too.
    log_.push_back(c);
    std::uint16_t status = 0;
    std::uint16_t w0 = 0, w2 = 0;
    const bool inRange = c.index < 256;
    switch (c.code) {
    case 8:
        // The page check here is what keeps page_ between 0 and 4, which the flash accesses below
        // rely on when indexing.
        if (c.index == 70 && c.data < 5)
            page_ = static_cast<int>(c.data);
        else
            status = 1;
        break;
    case 9:
    case 11:
        if (!inRange) {
            status = 1;
        } else if (c.code == 9) {
            eeprom_[c.index] = static_cast<std::uint16_t>(c.data);
        } else {
            flash_[static_cast<std::size_t>(page_)][c.index] = static_cast<std::uint16_t>(c.data);
        }
        break;
    case 10:
        if (inRange)
            w0 = eeprom_[c.index];
        else
            status = 1;
        break;
    case 12:
        if (inRange) {
            const std::uint16_t v = flash_[static_cast<std::size_t>(page_)][c.index];
            // Page 2, word 3 starts as 0x0203 and is answered as 0x0002 in word 0 and 0x0300 in
            // word 2.
            w0 = static_cast<std::uint16_t>(v >> 8);
            w2 = static_cast<std::uint16_t>((v & 0xFF) << 8);
        } else {
            status = 1;
        }
        break;
    default: status = 1; break;
    }
    cells_[kStatus] = status;
    // A failed command leaves the previous result in place, so a client has to look at the status
    // first. Successful writes and page selections set the result to 0.
    if (status == 0) {
        cells_[kResult] = w0;
        cells_[kResult + 1] = 0;
        cells_[kResult + 2] = w2;
        cells_[kResult + 3] = 0;
    }
}

}  // namespace kivo::sim
