#include "tools/EncoderRW_ds.h"

#include <chrono>
#include <thread>

#include "shell/IniSettings.h"
#include "tools/ToolLink.h"

namespace kivo {

int gEncoderScmdWaitMs = 50;
int gEncoderWordWaitMs = 200;

namespace {

struct ENCODER_WORDS {
    std::uint16_t unlock[3] = {};
    std::uint16_t scmd = 0;
};

bool Settings(ENCODER_WORDS& w, std::string& error) {
    for (int i = 0; i < 3; ++i)
        if (!ReadDriveAccessWord(kEncoderUnlockKeys[i], w.unlock[i])) {
            error = gLastError.get();
            return false;
        }
    if (!ReadDriveAccessWord(kScmdGuardKey, w.scmd)) {
        error = gLastError.get();
        return false;
    }
    return true;
}

// The lock, the drive's family, the unlock words; closes the access again
// with a zero word to P2-08 whatever happened after the first unlock word.
class CEncoderSession {
public:
    explicit CEncoderSession(const ENCODER_WORDS& w) : m_lock(COMLOCK_ENCODER), m_words(w) {}
    ~CEncoderSession() {
        if (m_owed) GetComm()->Write_1(REG_P2_08, 0);
    }
    bool Open(std::string& error) {
        if (!m_lock) {
            error = gLastError.get();
            return false;
        }
        if (!ToolWideDrive(error)) return false;
        for (std::uint16_t word : m_words.unlock) {
            m_owed = true;
            if (!ToolWrite(REG_P2_08, word, error)) return false;
        }
        return true;
    }

private:
    CToolLock m_lock;
    ENCODER_WORDS m_words;
    bool m_owed = false;
};

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool EncoderBytes(const std::string& text, std::array<std::uint8_t, 16>& bytes, std::string& error) {
    if (text.size() > 16) {
        error = "A bar code has at most 16 characters.";
        return false;
    }
    bytes.fill(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) {
            error = "A bar code holds printable ASCII characters only (letters, digits, signs and blanks).";
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return true;
}

bool EncoderRead(ENCODER_CODE& code, std::string& error) {
    ENCODER_WORDS w;
    if (!Settings(w, error)) return false;
    CEncoderSession session(w);
    if (!session.Open(error)) return false;
    for (int i = 0; i < 8; ++i) {
        std::uint16_t status = 0, word = 0;
        if (!ToolWrite(kEncIndex, static_cast<std::uint16_t>(10 + i), error) || !ToolWrite(kEncCommand, 10, error) ||
            !ToolRead(kEncStatus, 1, &status, error))
            return false;
        if (status != 0) {
            error = "Bar Code Can't Read !!!";
            return false;
        }
        if (!ToolRead(kEncOut, 1, &word, error)) return false;
        code.bytes[static_cast<std::size_t>(2 * i)] = word >> 8;
        code.bytes[static_cast<std::size_t>(2 * i + 1)] = word & 0xFF;
    }
    code.text.clear();
    for (int b : code.bytes) {
        if (b == 0) break;
        code.text += static_cast<char>(b);
    }
    return true;
}

bool EncoderWrite(const std::string& text, bool scmd, std::string& error) {
    std::array<std::uint8_t, 16> bytes{};
    if (!EncoderBytes(text, bytes, error)) return false;
    ENCODER_WORDS w;
    if (!Settings(w, error)) return false;
    CEncoderSession session(w);
    if (!session.Open(error)) return false;
    if (scmd) {
        if (!ToolWrite(kEncIndex, kEncScmdIndex, error) || !ToolWrite(kEncData, w.scmd, error) ||
            !ToolWrite(kEncCommand, 8, error))
            return false;
        Wait(gEncoderScmdWaitMs);
    }
    for (int j = 0; j < 8; ++j) {
        const auto word = static_cast<std::uint16_t>(bytes[static_cast<std::size_t>(2 * j)] << 8 |
                                                     bytes[static_cast<std::size_t>(2 * j + 1)]);
        std::uint16_t status = 0;
        if (!ToolWrite(kEncIndex, static_cast<std::uint16_t>(10 + j), error) || !ToolWrite(kEncData, word, error) ||
            !ToolWrite(kEncCommand, 9, error))
            return false;
        Wait(gEncoderWordWaitMs);
        if (!ToolRead(kEncStatus, 1, &status, error)) return false;
        if (status != 0) {
            error = "Bar Code Can't Write !!!";
            return false;
        }
    }
    return true;
}

}  // namespace kivo
