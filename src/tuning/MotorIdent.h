// The motor electrical identification of an R7, run by the scope window: the
// resistance from ten steady current steps, the inductance from the spectra
// of current and voltage under the drive's test signal, and the back-EMF
// constant from steady-speed runs of two PR paths; from R and L it sets the
// current-loop registers H3-09 and H3-10. It is a chain of scope captures:
// each step writes registers, starts a capture through the window's Run,
// and evaluates the samples when the capture ends.
//
// The window is reached only through MOTOR_IDENT_HOST. Every step's
// register accesses run under the COM-port lock (owner COMLOCK_SCOPE). The
// waits are continuations through `after`, so the event loop keeps running.
// The unlock pair ([DriveAccess] UnlockWord1/UnlockWord2) and the two mode
// commands (IdentModeA/IdentModeB) are settings: while one is unset Start
// refuses with nothing written. Data that gives no result (a zero fit, a
// current line of 0, a spectrum too short, gains outside their register)
// end the run with a memo line and no gain is written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sync/TimeOut.h"

namespace kivo {

inline constexpr const char* kIdentModeAKey = "IdentModeA";
inline constexpr const char* kIdentModeBKey = "IdentModeB";

// The channel set-ups of the steps (the scope window's channel table).
enum IDENT_CHANNELS : int { IDENT_CH_R = 0, IDENT_CH_L = 1, IDENT_CH_KE = 2 };

struct MOTOR_IDENT_HOST {
    std::function<void()> run;                                      // the window's Run: start or stop a capture
    std::function<void(int channels)> setChannels;                  // IDENT_CH_*
    std::function<void(bool on, int value)> stopCondition;          // CH1 equal to value for 300 ms
    std::function<std::vector<std::int32_t>(int channel)> samples;  // channel 0..2 of the last capture
    // The spectra of two sample rows: the magnitudes of each row's lines; false when none.
    std::function<bool(const std::vector<float>& ch1, const std::vector<float>& ch2, std::vector<double>& mag1,
                       std::vector<double>& mag2)>
        spectrum;
    std::function<void(int ms, std::function<void()> next)> after;  // `next` after ms, the event loop running
    std::function<void(const std::string& line)> memo;
    std::function<void()> clearMemo;
};

// ---- the rules (no drive, no window) ----
// Torque command of a resistance run code (200 .. 1000: 105 .. 145 %).
int IdentIcmdOfRun(int run);
// Whether a current offset (avg3 - 1000) repeats run 100 or 101.
bool IdentRepeatsRun(double avg3, int run);
// Spectrum line of frequency f with P lines (8 kHz sampling); -1 without one.
int IdentSpectrumLine(double f, int lines);
// KE run at speed level d (0 .. 9): target speed and threshold, 0.1 rpm.
double IdentKeTarget(int ratedSpeed, int d);
double IdentKeThreshold(int ratedSpeed, int d);
// Slope of the least-squares line through the points; false when the
// denominator is 0 or the slope no finite number.
bool IdentFitSlope(const double* x, const double* y, int n, double& slope);

// One resistance capture: the first CH1 sample equal to baseV at m, then the
// CH2 and CH3 averages over samples m + 1599 .. m + 1998.
struct IDENT_R_POINT {
    bool found = false;   // a sample equals baseV
    bool enough = false;  // the capture holds m + 1999 samples
    int m = 0;
    std::int64_t sum2 = 0, sum3 = 0;
    double avg2 = 0, avg3 = 0;
};
IDENT_R_POINT IdentResistancePoint(const std::vector<std::int32_t>& ch1, const std::vector<std::int32_t>& ch2,
                                   const std::vector<std::int32_t>& ch3, int baseV);

// One KE run: the KE of its steady part, false when it has none or its
// average speed misses the target.
bool IdentKeOfRun(const std::vector<std::int32_t>& speed, const std::vector<std::int32_t>& voltage,
                  const std::vector<std::int32_t>& current, double target, double threshold, double dR, double& ke);

class CMotorIdent {
public:
    explicit CMotorIdent(MOTOR_IDENT_HOST host) : m_host(std::move(host)) {}

    // ToolButton15: starts the identification; false (nothing written) when a word is unset.
    bool Start();
    // The window: a capture ended by the stop condition (calls CalculateR
    // during the resistance steps), a new CH1 sample during a KE capture
    // (true when the stop rule ends the capture: the window stops it and
    // calls CaptureStoppedForKe), and Stop by the user.
    void CaptureEndedByStopCondition();
    bool KeStopRule(std::int32_t v);
    void CaptureStoppedForKe();
    void Cancel();

    void IdentRunStep(int run);
    void CalculateR();
    void CalculateL(std::function<void()> next);
    void CalculateKE();
    void ProcessKE(int step);

    bool bIdentActive = false;
    int nIcmd = 0, nIdentRun = 0, nBaseV = 0;
    std::uint32_t nIdentStartTick = 0;
    std::int32_t nH3_11Value = 0;
    std::array<double, 10> Rx{}, Ry{};
    double dR = 0, dL = 0, dKE = 0;
    int nRatedSpeed = 0;
    bool bKEArmed = false;
    CTimeOut KETimeOut;
    std::array<double, 20> dKEs{};
    int nKECount = 0;
    bool gainsWritten = false;

private:
    void Line(const std::string& s);
    void Fail(const char* head, const std::string& text);
    bool Write(std::uint16_t reg, std::uint16_t v);
    void StorePoint(int j, const IDENT_R_POINT& p);
    void FitAndGains();
    void KeRun(int code, int path, int delayMs);

    MOTOR_IDENT_HOST m_host;
    std::uint16_t m_w1 = 0, m_w2 = 0, m_modeA = 0, m_modeB = 0;
    int m_generation = 0;  // a cancelled run's continuations find another one
};

}  // namespace kivo
