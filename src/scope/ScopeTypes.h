// The scope's shared records: the scope information record of a window, the
// record of one channel, and the scope types with the sizing of the channel
// queues and the channel set-up of a type (as rules the window applies to its
// controls).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "link/Comm_zrw.h"
#include "link/DeviceID.h"

namespace kivo {

class CMonItem;
class CQueue_Short;

// One per scope window.
struct CSCP_INF {
    std::int16_t nFlag = 0;          // bit 0 "Use Long Term" (1024 points); bit 1 read from a 0x1002 file
    std::int16_t nScopeSec = 1;      // time factor: the window holds nScopeSec * 20 s
    std::int16_t nScopeType = 1;     // scope type code
    std::int16_t nTrigType = 0;      // 0 right now, 1 rising, 2 falling
    std::int32_t nTrgLevel = 0;      // rpm, absolute value
    std::int16_t nCatchFreqFT = 1;   // sampling divider of a triggered capture (1..1023)
    std::int16_t nCatchPoins = 512;  // points of a triggered capture
    std::int16_t nAssignBaud = 0;    // T stream: 4297 standard, 4298 high baud (low 12 bits: baud index)
    std::int16_t nH_L_Baud_old = 0;  // R7 old stream at high baud
    std::int16_t nL_T_Unit = 1;      // ms per sample of the low-baud stream; -1 at a fixed rate
};

// Points of a triggered capture (512 or 1024): set by the window that starts
// it, uploaded by the capture thread.
extern std::atomic<int> gScopePoints;

// Channel flag bits of CSCP_CHITEM_II::nChFlag.
inline constexpr std::int32_t CHFLAG_BYADR = 1;    // bByAdr: channel set to an address
inline constexpr std::int32_t CHFLAG_EXTITEM = 2;  // bExtItem: item from an extended list
inline constexpr std::int32_t CHFLAG_B32 = 4;      // bB32: 32-bit value

// One channel. Its controls live in the window; the window owns the queue.
class CSCP_CHITEM_II {
public:
    CSCP_CHITEM_II() = default;

    std::uint8_t bUsed = 0;  // the channel exists for the scope type
    std::uint8_t bShow = 1;  // recorded and drawn
    std::int16_t nAssignedAdrV = 0;
    std::int32_t nIdx = 0;  // item code, or the address of a by-address channel
    std::int32_t nI = 0;
    std::int32_t nIdxCmd = 0;  // selector sent to a streaming drive
    std::int32_t nChFlag = 0;
    double dCH_Scaler = 1.0;
    std::string asChName;
    std::string asFormat;
    std::int32_t nColor = 0;
    std::int32_t BaseValue = 0;
    std::int32_t start = 0, end = 0;
    std::int64_t MaxV = 0, MinV = 0;
    std::int64_t nXYMax = 0, nXYMin = 0;
    std::int32_t nFFTStart = 0, nFFTEnd = 0, nFFTMax = 0, nFFTMin = 0;
    std::int32_t x_pos = 0;
    double d_X = 0, d_Y = 0, d_XY_X = 0, d_XY_Y = 0;
    float fPixPerMs = 0, fSpanMs = 0;
    std::int16_t nShowMode = 0;  // readout: 0 value, 1 bit lamps, 2 hexadecimal
    CQueue_Short* queue = nullptr;
    std::int32_t nItemCount = 0;
    std::int32_t nTimeBase = 0;
    const CMonItem* pItemTable = nullptr;
    std::string asMonSection;

    bool ByAdr() const { return (nChFlag & CHFLAG_BYADR) != 0; }
    bool ExtItem() const { return (nChFlag & CHFLAG_EXTITEM) != 0; }
    bool B32() const { return (nChFlag & CHFLAG_B32) != 0; }
    // The value range of the channel: 16 or 32 bits by bB32.
    void ResetValueRange();
};

// The two readers of the stream unpacking (the drive link's decoders).
inline constexpr StreamDecoder ReadStreamInt16 = DecodeStream16;
inline constexpr StreamDecoder ReadStreamInt32 = DecodeStream32;

// ---- scope types ----

enum ScopeTypeCode : std::int16_t {
    SCOPE_R_CONTI = 1,     // R, RT: polled continuous
    SCOPE_R_TRIG = 2,      // R, RT, R+: triggered
    SCOPE_RP_HS = 3,       // R+: high-speed continuous
    SCOPE_T = 101,         // T stream
    SCOPE_R7_OLD = 201,    // R7, R7S: old rate
    SCOPE_R7_8K = 202,     // R7, R7S
    SCOPE_R7_16K = 203,    // R7, R7S
    SCOPE_LOW_BAUD = 211,  // R7, R7S, T7
    SCOPE_T7_2K = 302,
    SCOPE_T7_4K = 303,
};

struct SCOPE_TYPE_ROW {
    std::int16_t code;
    int comboIndex;             // entry of cbScopeType
    int threadState;            // capture thread state; 0 on the comm stream
    std::int64_t perFactor;     // samples per time factor, or
    std::int64_t fixedSamples;  // a capacity independent of the factor (0: none)
    std::uint8_t channels;      // bit k: CHk+1 is used
};
// The row of a type code; null when unknown.
const SCOPE_TYPE_ROW* FindScopeType(int code);
// The comm-stream types (201, 202, 203, 211, 302, 303).
bool IsStreamScopeType(int code);

// Base period (s) of the triggered capture by the drive's series * 0x10000 + subtype.
double TriggerBasePeriod(std::int32_t seriesSubtype);
inline std::int32_t SeriesSubtype(const DeviceID& d) { return d.series * 0x10000 + d.subtype; }

// The most samples a channel queue holds: as many as a recording file may
// hold per channel, so that whatever the window records it can save and
// open again.
inline constexpr std::int64_t kScopeMaxQueueSamples = 0x1000000;
// The largest time factor of a type whose queue grows with the factor; 0 on
// a type of a fixed capacity.
std::int64_t MaxTimeFactor(int type);
// The capacity of the queues of `type` at `factor` (an unknown type sizes as
// type 1). With `holdAtMost` above 0 a queue that grows with the factor is
// made no larger than that, nor smaller than one factor's worth. False with
// the reason behind "Setup Scope Queue size Failed : " in *error when the
// factor is below 1 or the capacity passes kScopeMaxQueueSamples.
bool ScopeQueueCapacity(int type, std::int64_t factor, std::int64_t holdAtMost, std::int64_t& capacity,
                        std::string* error);

// What SetupScopeQueueSize changes besides the record and the queues.
struct SCOPE_SIZING {
    std::int64_t holdAtMost = 0;   // in: see ScopeQueueCapacity (a loaded recording's samples)
    std::int64_t capacity = 0;     // nQueSize
    double dDSP_Data_Ts = 0;       // sample time in ms (type 1 leaves the caller's value)
    int comboIndex = 0;            // cbScopeType
    bool selectFirstRate = false;  // rgHRate := its first entry (type 302)
    bool ckFFT = false;            // cleared
    int secBuffImage = 9;          // tbSecBuff: 10 when the window holds 120 s
};

// Sizes the four queues for `type`. `inf` gives the factor (types 2 and 3
// reset it to 1); `sizing.dDSP_Data_Ts` comes in as the window's current
// value. `highBaud` is the hidden "High Baud rate" option (type 101).
// False with "Setup Scope Queue size Failed : " and the reason in gLastError
// when ScopeQueueCapacity refuses (nothing is touched then) or a queue
// cannot be allocated (queues sized before keep their new size).
bool SetupScopeQueueSize(int type, CSCP_INF& inf, const std::array<CSCP_CHITEM_II*, 4>& ch, const DeviceID& dev,
                         bool highBaud, SCOPE_SIZING& sizing);

// The channel controls that the type set-up and the item rules act on. The
// window copies them to cbxCh1.., ckCh1.., ckCh1_ByAddr.., ckCh1_32bit..,
// paClCh1.., paDI1.. and stHEXch1...
struct SCOPE_CH_CONTROLS {
    int comboTag = 0;  // channel + 1, + 16 while the extended list is shown
    std::vector<std::string> comboItems;
    int comboIndex = -1;         // selected row, -1 none
    bool comboEditable = false;  // by-address: an editable box
    std::string comboText;       // its text
    bool comboEnabled = true;
    int comboWidth = 170;
    bool showChecked = true, showEnabled = true;
    bool adrChecked = false, adrEnabled = true;
    bool b32Checked = false, b32Enabled = true;
    bool colourEnabled = true;
    int bitPanelHeight = 17;
    bool bitPanelVisible = false;
    bool hexVisible = false;
};
using SCOPE_CONTROLS = std::array<SCOPE_CH_CONTROLS, 4>;

// The rest of the window that the type set-up touches.
struct SCOPE_TYPE_VIEW {
    int optionPage = 1;  // PageControl2: "Condition"
    bool ckFFT = false;
    bool stopGroupVisible = true;
};

// Whether channel 0..3 exists (`bUsed`) on a type: CH3 on type 1 and the
// streaming types, CH4 on the streaming types only.
bool ChannelOfType(int type, int channel);

// The default item of a channel for a type (255 selects nothing).
std::int32_t DefaultChannelItem(int type, int channel);

// Puts the channel controls and records into the state of `type` (the
// combos are then filled by SetChComobBoxItems).
void SetupChannelsForType(int type, SCOPE_CONTROLS& c, const std::array<CSCP_CHITEM_II*, 4>& ch, SCOPE_TYPE_VIEW& view);

}  // namespace kivo
