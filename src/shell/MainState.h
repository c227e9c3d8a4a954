// State that the main window keeps for the whole run and that windows and
// workers share.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

extern DeviceID gDevice;                         // identification of the connected drive
extern std::atomic<std::uint8_t> gScopeRunning;  // a capture runs
extern std::atomic<int> gLanguageApplied;        // language at start
extern std::atomic<bool> gOpenSettingsAtStart;   // the start-up timer may open the settings dialog

// Tool windows of the main window: one flag each, set while the window exists.
enum class FormId : int {
    ScopeALL,
    Gain_Jog,
    DIO,
    MonState,
    AnalogZero,
    Alarm,
    ParaList,
    ParaWizard,
    ParaConfgTool,
    KIVO_Tools,
    E_CAM,
    PrMode,
    CapCmp,
    EncoderRW,
    SysDist,
    SysDistDlg,
    Zadjust,
    MotorDistinguish,
    MotorDistinguish_Step,
    Count
};
extern std::array<std::atomic<std::uint8_t>, static_cast<size_t>(FormId::Count)> gFormOpen;
inline bool FormOpen(FormId id) { return gFormOpen[static_cast<size_t>(id)].load() != 0; }
inline void SetFormOpen(FormId id, bool open) { gFormOpen[static_cast<size_t>(id)] = open ? 1 : 0; }
// The gain window keeps this equal to its check box cbxEnabelPanel (the
// control panel of auto gain tuning is switched on) and clears it on close.
extern std::atomic<std::uint8_t> gGainPanelOn;
// The gain window exists and its control panel is on: the parameter windows
// and jobs refuse to read or write the drive.
inline bool GainPanelOpen() { return FormOpen(FormId::Gain_Jog) && gGainPanelOn.load() != 0; }

// Counters of the drive-link events the reader thread reports, by the
// label the debug page shows ("APP_INF_4.01", ..., "others").
class CCommStats {
public:
    struct Result {
        bool goOffline = false;    // codes 11, 12, 13 of kind 4
        bool portFailure = false;  // kind 4
        bool other = false;        // counted as "others": worth a log line
    };
    Result Count(int kind, int code);
    std::uint32_t Total() const { return m_total; }
    std::uint32_t Get(const std::string& label) const;
    const std::map<std::string, std::uint32_t>& All() const { return m_counts; }
    void Clear();

private:
    std::uint32_t m_total = 0;
    std::map<std::string, std::uint32_t> m_counts;
};
extern CCommStats gCommStats;  // touched in the user-interface thread only

}  // namespace kivo
