// The motor encoder behind the drive's H2 mailbox: its unlock sequence, the
// requests, the error table, the raw commands of the two read/write methods,
// the result bytes and the flash dump. No window code; every exchange runs
// under the COM-port lock with the alarm viewer's owner id.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kivo {

class BASE_COMM;

// Mailbox registers (32-bit parameters of group H2, low word first).
inline constexpr std::uint16_t kMailboxIndex = 0xFE24, kMailboxStatus = 0xFE2A, kMailboxCommand = 0xFE28,
                               kMailboxResult = 0xFE2C;
// [DriveAccess] keys of the three P2-08 words that open the mailbox.
inline constexpr const char* kMailboxWordKeys[3] = {"MailboxWord1", "MailboxWord2", "MailboxWord3"};
using MailboxWords = std::array<std::uint16_t, 3>;
// The three words; false with the reason in `error` while one is unset.
bool ReadMailboxWords(MailboxWords& words, std::string& error);
// Writes the sequence to P2-08: each word as a 32-bit parameter (high word 0)
// or into the single register.
bool WriteMailboxUnlock(BASE_COMM& comm, const MailboxWords& words, bool asParameters);
// Index, data and command as three 32-bit values at 0xFE24.
bool MailboxRequest(BASE_COMM& comm, std::uint32_t index, std::uint32_t data, std::uint32_t command);

// The error table: EEPROM words 48 ... 239, twelve groups of sixteen.
inline constexpr int kEncErrGroups = 12, kEncErrWords = 16, kEncErrFirstIndex = 48;
// The read one word at a time, for a timer-driven caller: Begin takes the
// lock and writes the unlock sequence; each Request/Collect pair reads one
// word (the caller waits between them); End releases the lock. After a
// failure the caller ends the job.
class CEncErrTableJob {
public:
    ~CEncErrTableJob() { End(); }
    bool Begin(std::string& error);
    bool Request(std::string& error);
    // The word just read: group (row - 2 of the grid), word (column - 1).
    bool Collect(int& group, int& word, std::int16_t& value, std::string& error);
    void End();
    bool Running() const { return m_locked; }
    bool Finished() const { return m_next >= kEncErrGroups * kEncErrWords; }
    int Done() const { return m_next; }

private:
    bool m_locked = false;
    int m_next = 0;
};

// Method 1: entry 0..3 of the command choice (codes 9 to 12), the index,
// value and word-count texts. The word count must be 1 ... 256 (a write
// command takes one word). `onStart` gets the word count once the lock is
// held, `onWord` each word's two result words; the words read so far stay
// with the caller after a failure.
struct EncMethod1 {
    int entry = 1;
    std::string index, value, wordNo;
};
bool RunEncMethod1(const EncMethod1& in, const std::function<void(int)>& onStart,
                   const std::function<void(int, std::int16_t, std::int16_t)>& onWord, std::string& error);
// Method 2: one free command of index Byte1, data Byte3 * 256 + Byte2;
// Byte1 .. Byte3 must be 0 ... 255.
bool RunEncMethod2(const std::string& byte1, const std::string& byte2, const std::string& byte3,
                   const std::string& idCmd, std::string& error);
// The four result registers; false (silently) when the read fails.
bool ReadEncResult(std::array<std::uint16_t, 4>& out);
// The flash dump: five pages of 256 words, each word to `onWord`.
bool RunEncFlashDump(const std::function<void(int page, int index, std::int16_t value)>& onWord, std::string& error);

// The waits between mailbox requests are the encoder's own times; a test
// may run them at `percent` of their length (100: as they are).
void SetEncoderWaitPercent(int percent);
// `ms` as long as the waits run now.
std::uint32_t EncoderWaitMs(std::uint32_t ms);

// Texts of a result: "%d[0x%04X], %d[0x%04X]" of two words, and the ASCII
// row "[%c%c],[%c%c]" of their four bytes.
std::string EncResultText(std::int16_t b, std::int16_t c);
std::string EncAsciiText(std::int16_t b, std::int16_t c);

// Name of error group `group` by the language file's `format`, which must
// hold one integer conversion (%d, %02d, %i, %u) and no other; any other
// format (none, several, or a text or pointer conversion) gives `fallback`.
std::string EncGroupName(const std::string& format, const char* fallback, int group);

}  // namespace kivo
