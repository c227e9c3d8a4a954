// The drive side of the gain window's control panel: the set-up that puts an
// R7, T7 or R drive into software-driven PR mode for manual tests and the
// restore that gives back what it saved, the servo switch, alarm reset, jog,
// the download of ramp times and speed, the monitor reads, the two-position
// test and the inertia ratio transfer. No Qt; the window calls it in the
// user-interface thread and shows what it returns.
//
// Every routine takes the COM-port lock itself (owner COMLOCK_GAIN_JOG) unless
// it says otherwise; the lock is re-entrant, so a caller that already holds
// it may call any of them. Failures return false with the text in gLastError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/DeviceID.h"

namespace kivo {

// The families the panel works with.
enum PANEL_FAMILY : int { PF_NONE = 0, PF_R7 = 1, PF_T7 = 2, PF_R = 3 };
PANEL_FAMILY PanelFamilyOf(const DeviceID& dev);

// [DriveAccess] keys of the P2-08 command words the panel needs besides the
// first unlock pair (UnlockWord1, UnlockWord2): the second unlock pair and the
// command that lets an R7 take P5-01. No built-in values.
inline constexpr const char* kPanelUnlock2Word1Key = "PanelUnlockWord1";
inline constexpr const char* kPanelUnlock2Word2Key = "PanelUnlockWord2";
inline constexpr const char* kR7P501CommandKey = "R7P501Command";

// What one monitor tick read.
struct PANEL_TICK {
    std::int16_t alarm = 0;
    bool servoOn = false;
    std::uint16_t state = 0;  // R7, T7: low word of P0-12; R: P6-37
    std::int32_t shownPos = 0;
    double inertia = 0;
};

// Texts the panel's download puts in front of its range messages (the captions
// of the T7 labels).
struct PANEL_LABELS {
    std::string acc = "Acc. / Dec. Time", scurve = "S-Curve", speed = "Jog Speed";
};

// After a failed request: whether the drive still answers a read of P0-00
// (an exception or a garbled answer counts as one).
// A port that cannot be opened again is said to the main window by the link
// on the way (LinkLossSaid then tells it). True when the COM-port lock cannot
// be had, as nothing can then be told of the drive.
bool DriveAnswers();

class CGainPanel {
public:
    // ---- state shared with the window ----
    DeviceID TargetDevice;
    std::uint16_t SoftInputWord = 0;
    int PanelAcc = 200, PanelDec = 200, PanelSCurve = 20, PanelSpeed = 200;
    bool PanelApplied = false;  // the drive holds changes the restore has to take back
    bool AlarmPresent = false;
    bool SoftPrActive = false;
    bool TeachChanged = true;
    bool JogActive = false;         // a jog was started and not yet ended in the drive
    bool JogReleaseFailed = false;  // the last try to end it failed (it was reported)
    int PrDelayMs = 500;
    std::int32_t PrDelayWord = 0;
    std::int32_t NowPos = 0, NowRev = 0, NowPulse = 0;
    std::int32_t TeachPos1 = 0, TeachPos2 = 0;
    std::int32_t TeachRev1 = 0, TeachPulse1 = 0, TeachRev2 = 0, TeachPulse2 = 0;
    std::int32_t PrDistance = 0;
    double EstInertia = 0;
    std::int32_t EstInertiaTenths = 0;  // the ratio in tenths as the drive reported it (0 when negative)
    // What the last set-up has to tell besides its result: that the restore
    // owed to an earlier drive was dropped (empty otherwise).
    std::string Notice;

    PANEL_FAMILY Family() const { return PanelFamilyOf(TargetDevice); }
    // The register of parameter Pg-ii of the target's family.
    std::uint16_t Reg(int group, int index) const;
    static std::uint16_t H2(int index) { return static_cast<std::uint16_t>(0xFE00 + 2 * index); }

    void InitPanelDefaults();

    // The set-up of the drive (TargetDevice's family; the firmware word of
    // P0-00 becomes TargetDevice's firmware). A restore still owed goes first
    // when the drive is the one it is owed to (identity, port and station);
    // for any other drive the images are dropped and Notice says so. A set-up that fails after it
    // has changed the drive restores at once what it saved; the text then
    // holds the set-up's failure and, when that restore failed too, its
    // failures. `motorRow` gets the R motor row (-1 when not read).
    bool Setup(int& motorRow);
    // Writes back exactly what the set-up saved and changed; nothing while
    // PanelApplied is false. A failed write does not stop the others; false
    // with one line per failure (PanelApplied then stays true and the saved
    // images are kept for the next try).
    bool Restore();
    // The saved image of a register (empty when the set-up did not save it).
    std::vector<std::uint16_t> Saved(std::uint16_t addr) const;

    // Takes no lock (its callers hold it, the scope's capture among them).
    // `testStopped` is set when it ended a running two-position test.
    bool SetServoOn(bool on, bool& testStopped);
    bool ServoButton(bool& testStopped);  // the opposite of bit 0, under the lock
    void AlarmReset();                    // three writes; results not tested
    bool JogPress(bool forward);
    // Ends a jog: the family's release write, tried twice. Nothing while no jog runs.
    // A failure (the lock refused among them) leaves JogActive set and sets
    // JogReleaseFailed: the release is still owed, and the monitor tick
    // writes it once the drive answers again (the shutdown tries it too).
    bool JogRelease();
    // The download of ramp times and speed from the texts of the edits.
    bool DownloadParams(const std::string& acc, const std::string& dec, const std::string& scurve,
                        const std::string& speed, const PANEL_LABELS& labels);
    bool Tick(PANEL_TICK& out);

    // ---- the two-position test ----
    void Teach(int point);
    // Starts the test. `takeLock` false while a scope capture holds it.
    // `runDownload` is the window's download (T7; it reports its own failures).
    // `delayShown` gets the dwell the R start raised the entry to (empty
    // otherwise). False with the text to show in gLastError.
    bool StartTest(const std::string& delayText, bool takeLock, const std::function<void()>& runDownload,
                   std::string& delayShown);
    // Stops it; `scopeRunning` makes an R7 stop that cannot be written pass
    // silently (the capture's own stop follows). A failed stop leaves the test
    // running and returns false with the text.
    bool StopTest(bool takeLock, bool scopeRunning);
    // One step of the R test (the stepping timer): false when the test ended.
    bool RStep(int& nextIntervalMs);
    bool CalcPrTargets(double ratio, std::int16_t words[4]);
    int CalcPrMinDwell(std::int32_t distance, double ratio) const;
    // "Set J": P1-37 := the inertia ratio in tenths between P2-30 := 0 and 5.
    bool SetJ();

    // Puts the drive back as it was: ends the test and a jog, switches the
    // servo off and restores. Every step is tried; false with their failures.
    bool Shutdown();

private:
    struct SAVED {
        std::uint16_t addr;
        std::vector<std::uint16_t> words;
    };
    std::vector<SAVED> m_saved;
    // The drive the images were taken from: its identity, port and station.
    DeviceID m_savedFrom;
    int m_savedPort = -1, m_savedStation = -1;
    bool m_p501Touched = false, m_unlock1Written = false, m_h208Touched = false, m_servoBitBeforeJog = false;
    bool m_jogForward = true;

    bool W1(std::uint16_t addr, std::uint16_t v);
    bool WN(std::uint16_t addr, const std::vector<std::uint16_t>& v);
    bool W32(std::uint16_t addr, std::int32_t v);
    bool Save(std::uint16_t addr, int words);
    bool WritePair(const char* key1, const char* key2);
    bool SetupR7();
    bool SetupT7();
    bool SetupR(int& motorRow);
    void RestoreR7(std::string& err);
    void RestoreT7(std::string& err);
    void RestoreR(std::string& err);
    bool StartTestBody(const std::string& delayText, const std::function<void()>& runDownload, std::string& delayShown);
};

}  // namespace kivo
