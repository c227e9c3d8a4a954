#include "monitor/Encoder_ds.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "platform/sync/Tick.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"

namespace kivo {

namespace {

constexpr std::uint16_t kRegP2_08 = 0x0210;
constexpr std::uint32_t kCmdSelectPage = 8, kCmdReadEeprom = 10, kCmdReadFlash = 12, kPageIndex = 70;
constexpr int kFlashPages = 5, kFlashWords = 256, kMaxWords = 256;
constexpr std::uint32_t kRequestWaitMs = 20, kAfterCommandMs = 50, kPageWaitMs = 20;
std::atomic<int> gWaitPercent{100};

void Wait(std::uint32_t ms) {
    if (const std::uint32_t scaled = EncoderWaitMs(ms)) Sleep(scaled);
}

class Lock {
public:
    bool Take() { return held_ = LockCom(COMLOCK_ALARM); }
    ~Lock() {
        if (held_) UnlockCom();
    }

private:
    bool held_ = false;
};

bool ToLong(const std::string& text, long& out) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtol(t.c_str(), &end, 10);
    return *end == '\0';
}

// The status word; false with the link's text when it cannot be read, `done`
// false when the encoder refused the request.
bool Status(BASE_COMM& comm, bool& done) {
    std::uint16_t w = 0;
    if (!comm.Read_N(kMailboxStatus, 1, &w)) return false;
    done = w == 0;
    return true;
}

// Lock, mailbox words, unlock sequence: the start of every operation.
bool Open(Lock& lock, bool asParameters, std::string& error) {
    MailboxWords words{};
    if (!ReadMailboxWords(words, error)) return false;  // nothing written
    if (!lock.Take()) {
        error = gLastError.get();
        return false;
    }
    const auto comm = GetComm();
    if (!comm || !WriteMailboxUnlock(*comm, words, asParameters)) {
        error = gLastError.get();
        return false;
    }
    return true;
}

}  // namespace

bool ReadMailboxWords(MailboxWords& words, std::string& error) {
    for (int k = 0; k < 3; ++k)
        if (!ReadDriveAccessWord(kMailboxWordKeys[k], words[static_cast<std::size_t>(k)])) {
            error = gLastError.get();
            return false;
        }
    return true;
}

bool WriteMailboxUnlock(BASE_COMM& comm, const MailboxWords& words, bool asParameters) {
    for (std::uint16_t w : words) {
        const std::uint16_t pair[2] = {w, 0};
        if (!(asParameters ? comm.Write_N(kRegP2_08, 2, pair) : comm.Write_1(kRegP2_08, w))) return false;
    }
    return true;
}

bool MailboxRequest(BASE_COMM& comm, std::uint32_t index, std::uint32_t data, std::uint32_t command) {
    const std::uint16_t w[6] = {
        static_cast<std::uint16_t>(index & 0xFFFF),   static_cast<std::uint16_t>(index >> 16),
        static_cast<std::uint16_t>(data & 0xFFFF),    static_cast<std::uint16_t>(data >> 16),
        static_cast<std::uint16_t>(command & 0xFFFF), static_cast<std::uint16_t>(command >> 16)};
    return comm.Write_N(kMailboxIndex, 6, w);
}

// ---------------------------------------------------------------- error table

bool CEncErrTableJob::Begin(std::string& error) {
    End();
    m_next = 0;
    MailboxWords words{};
    if (!ReadMailboxWords(words, error)) return false;
    if (!LockCom(COMLOCK_ALARM)) {
        error = gLastError.get();
        return false;
    }
    m_locked = true;
    const auto comm = GetComm();
    if (!comm || !WriteMailboxUnlock(*comm, words, true)) {
        error = gLastError.get();
        return false;
    }
    return true;
}

bool CEncErrTableJob::Request(std::string& error) {
    const auto comm = GetComm();
    if (!m_locked || !comm ||
        !MailboxRequest(*comm, kEncErrFirstIndex + static_cast<std::uint32_t>(m_next), 0, kCmdReadEeprom)) {
        error = gLastError.get();
        return false;
    }
    return true;
}

bool CEncErrTableJob::Collect(int& group, int& word, std::int16_t& value, std::string& error) {
    const auto comm = GetComm();
    std::uint16_t w[4] = {0, 0, 0, 0};
    if (!m_locked || !comm || !comm->Read_N(kMailboxResult, 4, w)) {
        error = gLastError.get();
        return false;
    }
    group = m_next / kEncErrWords;
    word = m_next % kEncErrWords;
    value = static_cast<std::int16_t>(w[0]);
    ++m_next;
    return true;
}

void CEncErrTableJob::End() {
    if (m_locked) UnlockCom();
    m_locked = false;
}

// ---------------------------------------------------------------- method 1

bool RunEncMethod1(const EncMethod1& in, const std::function<void(int)>& onStart,
                   const std::function<void(int, std::int16_t, std::int16_t)>& onWord, std::string& error) {
    static const std::uint32_t kCodes[4] = {9, 10, 11, 12};
    long index = 0, value = 0, n = 0;
    const bool write = in.entry == 0 || in.entry == 2;
    if (!ToLong(in.index, index) || (write && !ToLong(in.value, value))) {
        error = "  Input Error!!";
        return false;
    }
    if (in.entry < 0 || in.entry > 3) {
        error = "Unknown Operation!!";
        return false;
    }
    if (write) {
        n = 1;
    } else if (!ToLong(in.wordNo, n) || n < 1 || n > kMaxWords) {
        // A count beyond 256 would hold the port for hours.
        error = "  Input Error!!";
        return false;
    }
    const int words = static_cast<int>(n);
    Lock lock;
    if (!Open(lock, false, error)) return false;
    onStart(words);
    const auto comm = GetComm();
    const std::uint32_t code = kCodes[in.entry];
    std::uint32_t idx = static_cast<std::uint32_t>(index);
    std::uint32_t data = write ? static_cast<std::uint32_t>(value) : 0;
    auto fail = [&](bool linkOk) {
        error = linkOk ? "Bar Code Can't Read !!!" : gLastError.get();
        return false;
    };
    for (int j = 0; j < words; ++j) {
        bool done = false;
        const std::uint16_t w4[4] = {static_cast<std::uint16_t>(idx & 0xFFFF), static_cast<std::uint16_t>(idx >> 16),
                                     static_cast<std::uint16_t>(data & 0xFFFF), static_cast<std::uint16_t>(data >> 16)};
        if (!comm->Write_N(kMailboxIndex, 4, w4)) return fail(false);
        Wait(kRequestWaitMs);
        if (!Status(*comm, done)) return fail(false);
        if (!done) return fail(true);
        for (int pass = 0; pass < (write ? 2 : 1); ++pass) {
            if (!comm->Write_1(kMailboxCommand, static_cast<std::uint16_t>(code))) return fail(false);
            Wait(kRequestWaitMs);
            if (!Status(*comm, done)) return fail(false);
            if (!done) return fail(true);
            if (pass == 0) Wait(kAfterCommandMs);
        }
        ++idx;
        std::uint16_t r[4] = {0, 0, 0, 0};
        if (!comm->Read_N(kMailboxResult, 4, r)) return fail(false);
        // The next request carries the result words 2 and 3 as its data.
        data = static_cast<std::uint32_t>(r[2]) | static_cast<std::uint32_t>(r[3]) << 16;
        onWord(j, static_cast<std::int16_t>(r[0]), static_cast<std::int16_t>(r[2]));
    }
    return true;
}

// ---------------------------------------------------------------- method 2

bool RunEncMethod2(const std::string& byte1, const std::string& byte2, const std::string& byte3,
                   const std::string& idCmd, std::string& error) {
    long b1 = 0, b2 = 0, b3 = 0, cmd = 0;
    // A byte above 255 would spill into the next one.
    if (!ToLong(byte1, b1) || b1 < 0 || b1 > 255) {
        error = "Byte1 Input Error!";
        return false;
    }
    if (!ToLong(byte3, b3) || !ToLong(byte2, b2) || b2 < 0 || b2 > 255 || b3 < 0 || b3 > 255) {
        error = "Byte2 or Byte3 Input Error!";
        return false;
    }
    if (!ToLong(idCmd, cmd)) {
        error = "ID CMD Input Error!";
        return false;
    }
    Lock lock;
    if (!Open(lock, false, error)) return false;
    const auto comm = GetComm();
    bool done = false;
    if (!MailboxRequest(*comm, static_cast<std::uint32_t>(b1), static_cast<std::uint32_t>(b3 * 256 + b2),
                        static_cast<std::uint32_t>(cmd))) {
        error = gLastError.get();
        return false;
    }
    Wait(kRequestWaitMs);
    if (!Status(*comm, done)) {
        error = gLastError.get();
        return false;
    }
    if (!done) {
        error = "Bar Code Can't Read !!!";
        return false;
    }
    return true;
}

bool ReadEncResult(std::array<std::uint16_t, 4>& out) {
    Lock lock;
    if (!lock.Take()) return false;
    const auto comm = GetComm();
    std::uint16_t w[4] = {0, 0, 0, 0};
    if (!comm || !comm->Read_N(kMailboxResult, 4, w)) return false;
    out = {w[0], w[1], w[2], w[3]};
    return true;
}

// ---------------------------------------------------------------- flash dump

bool RunEncFlashDump(const std::function<void(int, int, std::int16_t)>& onWord, std::string& error) {
    Lock lock;
    if (!Open(lock, false, error)) return false;
    const auto comm = GetComm();
    for (int p = 0; p < kFlashPages; ++p) {
        bool done = false;
        if (!MailboxRequest(*comm, kPageIndex, static_cast<std::uint32_t>(p), kCmdSelectPage)) {
            error = gLastError.get();
            return false;
        }
        Wait(kRequestWaitMs);
        if (!Status(*comm, done)) {
            error = gLastError.get();
            return false;
        }
        if (!done) {
            error = "CMD Code Write Failed !!!";
            return false;
        }
        Wait(kPageWaitMs);
        for (int i = 0; i < kFlashWords; ++i) {
            if (!MailboxRequest(*comm, static_cast<std::uint32_t>(i), 0, kCmdReadFlash)) {
                error = gLastError.get();
                return false;
            }
            Wait(kRequestWaitMs);
            if (!Status(*comm, done)) {
                error = gLastError.get();
                return false;
            }
            if (!done) {
                error = " Write index of this page Failed !!!";
                return false;
            }
            std::uint16_t r[4] = {0, 0, 0, 0};
            if (!comm->Read_N(kMailboxResult, 4, r)) {
                error = gLastError.get();
                return false;
            }
            onWord(p, i, static_cast<std::int16_t>((r[0] & 0xFF) << 8 | (r[2] >> 8)));
        }
    }
    return true;
}

void SetEncoderWaitPercent(int percent) { gWaitPercent = percent < 0 ? 0 : percent; }

std::uint32_t EncoderWaitMs(std::uint32_t ms) {
    return static_cast<std::uint32_t>(ms * static_cast<std::uint32_t>(gWaitPercent.load()) / 100u);
}

// ---------------------------------------------------------------- texts

std::string EncResultText(std::int16_t b, std::int16_t c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d[0x%04X], %d[0x%04X]", b, static_cast<unsigned>(static_cast<int>(b)), c,
                  static_cast<unsigned>(static_cast<int>(c)));
    return buf;
}

std::string EncAsciiText(std::int16_t b, std::int16_t c) {
    const auto ub = static_cast<std::uint16_t>(b), uc = static_cast<std::uint16_t>(c);
    auto ch = [](unsigned v) { return static_cast<char>(v & 0xFF); };
    // Built by hand: a zero byte stays a character of its own.
    std::string out = "[";
    out += ch(ub >> 8u);
    out += ch(ub);
    out += "],[";
    out += ch(uc >> 8u);
    out += ch(uc);
    return out + "]";
}

namespace {

// Whether `format` converts exactly one int and nothing else.
bool OneIntConversion(const std::string& format) {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        if (i >= format.size() || !std::strchr("diu", format[i])) return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

std::string EncGroupName(const std::string& format, const char* fallback, int group) {
    char name[128];
    std::snprintf(name, sizeof name, OneIntConversion(format) ? format.c_str() : fallback, group);
    return name;
}

}  // namespace kivo
