// The motor encoder's 16-character bar code, read and written through the
// drive's encoder mailbox of hidden registers. No window code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kivo {

inline constexpr std::uint16_t kEncIndex = 0xFE24;    // H2-18
inline constexpr std::uint16_t kEncData = 0xFE26;     // H2-19
inline constexpr std::uint16_t kEncCommand = 0xFE28;  // H2-20
inline constexpr std::uint16_t kEncStatus = 0xFE2A;   // H2-21
inline constexpr std::uint16_t kEncOut = 0xFE2C;      // H2-22
inline constexpr std::uint16_t kEncScmdIndex = 101;

// [DriveAccess] keys of the three unlock words and the S_CMD guard word (no
// built-in values).
inline constexpr const char* kEncoderUnlockKeys[3] = {"EncoderUnlock1", "EncoderUnlock2", "EncoderUnlock3"};
inline constexpr const char* kScmdGuardKey = "SCmdGuard";

struct ENCODER_CODE {
    std::array<int, 16> bytes;  // -1: not read
    std::string text;           // the bytes up to the first zero byte
    ENCODER_CODE() { bytes.fill(-1); }
};

// "Read": false with the reason in `error`; the bytes read before a failure
// stay in `code`.
bool EncoderRead(ENCODER_CODE& code, std::string& error);
// "Write": the text in upper case, padded with zero bytes to 16; with `scmd`
// the S_CMD setting first. Only printable ASCII, at most 16 characters.
bool EncoderWrite(const std::string& text, bool scmd, std::string& error);
// The 16 bytes a bar code text is written as; false for a text the encoder
// cannot hold.
bool EncoderBytes(const std::string& text, std::array<std::uint8_t, 16>& bytes, std::string& error);

// Waits of the write (the drive's time to store a word); tests shorten them.
extern int gEncoderScmdWaitMs;  // 50
extern int gEncoderWordWaitMs;  // 200

}  // namespace kivo
