// The drive test page of the developer tools: forced servo on, the SVPWM
// test, clearing alarm 13 and the reset command, and giving the drive back
// what the page changed. No window code.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

// Registers of the 32-bit families.
inline constexpr std::uint16_t kRegP2_15 = 0x021E;  // forced servo on; P2-15..P2-17 follow (low, high words)
inline constexpr std::uint16_t kRegH2_15 = 0xFE1E;  // SVPWM test value
inline constexpr std::uint16_t kRegH2_17 = 0xFE22;  // test mode
inline constexpr std::uint16_t kSvpwmMode = 5;
inline constexpr std::uint16_t kAle13Bit = 0x0100;
inline constexpr std::uint16_t kResetCommand = 10;

// [DriveAccess] key of the word that opens the drive's internal registers
// after the unlock pair (no built-in value).
inline constexpr const char* kInternalAccessKey = "InternalAccessCode";

// The H2-15 text as the value written: a whole decimal number, its low 16
// bits ("-1" is 0xFFFF, "70000" is 4464). False with the reason otherwise.
bool H215Value(const std::string& text, std::uint16_t& value, std::string& error);

class CDevToolsDrive {
public:
    // "Force Servo On": 1 when ticked, 0xFFFF when not.
    bool ForceServo(bool on, std::string& error);
    bool Svpwm(const std::string& h215Text, std::string& error);
    bool ClearAle13(std::string& error);
    bool Reset(std::string& error);
    // On close: a forced servo on is ended, H2-17 gets back its value from
    // before the first SVPWM, and the access is closed.
    bool Restore(std::string& error);

    bool ServoForced() const { return m_forced; }
    bool ModeSaved() const { return m_modeSaved; }

private:
    bool m_forced = false;
    bool m_modeSaved = false;
    std::uint16_t m_mode = 0;  // H2-17 before the first SVPWM
    bool m_accessOpen = false;
};

}  // namespace kivo
