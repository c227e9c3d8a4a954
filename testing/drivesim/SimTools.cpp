/*
 * Answers the register requests that reach a simulated R7's hidden group and encoder mailbox,
 * ahead of the parameter table. Write watches the words sent to P2-08, which set or clear the two
 * flags that Read and Write check before they touch the hidden addresses. A mailbox command works
 * on the index and data words stored before it and leaves its result in the status and output
 * words for a later Read. Both hooks pass every request on until Configure has seen series 4.
 */
#include "SimTools.h"

#include "SimRegisters.h"

namespace kivo::sim {

namespace {
constexpr std::uint16_t kP2_08 = 0x0210, kP2_15 = 0x021E;
constexpr std::uint16_t kH2First = 0xFE1E, kH2Last = 0xFE23;    // H2-15..H2-17
constexpr std::uint16_t kBoxFirst = 0xFE24, kBoxLast = 0xFE2D;  // H2-18..H2-22
constexpr std::uint16_t kIndex = 0xFE24, kData = 0xFE26, kCommand = 0xFE28, kStatus = 0xFE2A, kOut = 0xFE2C;
constexpr std::uint16_t kStatusRefused = 1;
}  // namespace

void CSimTools::Configure(const SimConfig& cfg) {
    active_ = cfg.series == 4;
    accessCode_ = cfg.accessCode;
    encoderUnlock_ = cfg.encoderUnlock;
    scmd_ = cfg.scmdGuard;
    encoderRefuse_ = cfg.encoderRefuse;
}

void CSimTools::Reset(const SimConfig& cfg, CRegisterMap& regs, bool map) {
    Configure(cfg);
    if (!map || !active_) return;
    // Three parameters of two words each, 0x021E to 0x0223. The write log is cleared afterwards so
    // that this set-up does not stay in it as writes.
    for (std::uint16_t a = kP2_15; a < kP2_15 + 6; ++a) regs.Set(a, 0);
    regs.ClearWriteLog();
}

bool CSimTools::Read(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out,
                     std::uint8_t& exception) {
    exception = 0;
    const std::uint32_t end = static_cast<std::uint32_t>(addr) + count - 1;
    if (!active_ || end < kH2First || addr > kBoxLast) return false;
    const bool inH2 = addr >= kH2First && end <= kH2Last;
    const bool inBox = addr >= kBoxFirst && end <= kBoxLast;
    // A request must lie wholly inside one group whose flag is open. One that spans 0xFE23 and
    // 0xFE24 fits neither group and gets the exception even with both open.
    if ((!inH2 || !h2Open_) && (!inBox || !encoderOpen_)) {
        exception = kExIllegalAddress;
        return true;
    }
    out.clear();
    for (std::uint32_t a = addr; a <= end; ++a) {
        std::uint16_t v = 0;
        if (a == kStatus)
            v = status_;
        else if (a == kOut)
            v = out_;
        else if (a == kIndex)
            v = index_;
        else if (a == kData)
            v = data_;
        else if (auto it = h2_.find(static_cast<std::uint16_t>(a)); it != h2_.end())
            v = it->second;
        out.push_back(v);
    }
    return true;
}

void CSimTools::Command(std::uint16_t cmd) {
    // Indexes 10 to 17 select words 0 to 7 of the store, high byte first: with index 11 and data
    // 0x1234, command 9 puts 0x12 in byte 2 and 0x34 in byte 3. encoderRefuse_ counts words from
    // 1, so 2 refuses index 11 and 0 refuses none.
    const int word = index_ - 10;
    const bool stored = word >= 0 && word < 8;
    if ((cmd == 10 || cmd == 9) && stored && encoderRefuse_ != word + 1) {
        if (cmd == 10) {
            out_ = static_cast<std::uint16_t>(store_[2 * word] << 8 | store_[2 * word + 1]);
        } else {
            store_[2 * word] = static_cast<std::uint8_t>(data_ >> 8);
            store_[2 * word + 1] = static_cast<std::uint8_t>(data_ & 0xFF);
        }
        status_ = 0;
    } else if (cmd == 8 && index_ == 101 && data_ == scmd_ && scmd_ != 0) {
        scmdSet_ = true;
        status_ = 0;
    } else {
        status_ = kStatusRefused;
    }
}

bool CSimTools::Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, bool paramAccessOpen,
                      std::uint8_t& exception, int& servo) {
    exception = 0;
    servo = -1;
    if (!active_ || values.empty()) return false;
    const std::uint32_t end = static_cast<std::uint32_t>(addr) + values.size() - 1;
    if (addr == kP2_08 && values.size() == 1) {
        const std::uint16_t w = values[0];
        if (refuse_ && *refuse_ == w) {
            exception = kExIllegalValue;
            return true;
        }
        if (w == 0) {
            h2Open_ = encoderOpen_ = false;
        } else if (paramAccessOpen && accessCode_ != 0 && w == accessCode_) {
            h2Open_ = true;
        }
        // A refused word has returned above and never enters this history. The three unlock words
        // must therefore be the latest three accepted ones, in order, with no other P2-08 write
        // between them.
        recent_.push_back(w);
        if (recent_.size() > 3) recent_.pop_front();
        if (encoderUnlock_ != std::array<std::uint16_t, 3>{} && recent_.size() == 3 &&
            std::equal(recent_.begin(), recent_.end(), encoderUnlock_.begin()))
            encoderOpen_ = true;
        return false;
    }
    if (addr == kP2_15) {
        if (values[0] == 1) servo = 1;
        if (values[0] == 0xFFFF) servo = 0;
        return false;
    }
    if (end < kH2First || addr > kBoxLast) return false;
    const bool inH2 = addr >= kH2First && end <= kH2Last;
    const bool inBox = addr >= kBoxFirst && end <= kBoxLast;
    if ((!inH2 || !h2Open_) && (!inBox || !encoderOpen_)) {
        exception = kExIllegalAddress;
        return true;
    }
    // Addresses are handled in ascending order, so one request covering 0xFE24 to 0xFE28 stores
    // the index and data before the command uses them.
    for (std::uint32_t a = addr; a <= end; ++a) {
        const std::uint16_t v = values[a - addr];
        if (a == kIndex) {
            index_ = v;
            indexes_.push_back(v);
        } else if (a == kData) {
            data_ = v;
        } else if (a == kCommand) {
            Command(v);
        } else if (inH2) {
            h2_[static_cast<std::uint16_t>(a)] = v;
        }
    }
    return true;
}

SimToolsState CSimTools::State() const {
    SimToolsState s;
    s.h2Open = h2Open_;
    s.encoderOpen = encoderOpen_;
    s.scmdSet = scmdSet_;
    auto reg = [this](std::uint16_t a) {
        auto it = h2_.find(a);
        return it == h2_.end() ? std::uint16_t{0} : it->second;
    };
    s.h2_15 = reg(0xFE1E);
    s.h2_17 = reg(0xFE22);
    s.encoder = store_;
    s.indexes = indexes_;
    return s;
}

}  // namespace kivo::sim
