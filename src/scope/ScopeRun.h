// Run control of the scope window without the window: which scope type a
// drive and the options give, the stream unpacking of a capture, the drive
// writes that start and end a stream, and the stop condition.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/DeviceID.h"
#include "link/ScpStop.h"

namespace kivo {

class BASE_COMM;
class CQueue_Short;
class CSCP_CHITEM_II;

// The scope type of a Run: the drive and the scope-type combo's entry, the
// "High Baud rate" box and the second entry of the rate choice. 0 when the
// drive does not support the entry, with the text in *error.
int RunScopeType(const DeviceID& dev, int comboIndex, bool highBaud, bool secondRate, std::string* error);

// gStreamUnpack for the channels: CH1 at byte 1, CH3 at 3, CH2 at 5, CH4 at
// 7; a 32-bit channel reads an int32 at its position.
void SetupStreamUnpack(const std::array<CSCP_CHITEM_II*, 4>& ch);

// P2-30 := 7 at Run: R7 above firmware 1012, every T7.
bool P230AtRun(const DeviceID& dev);
// P2-30 := -7 at Stop: R7 whose firmware word (read at Run) is above 1002, every T7.
bool P230AtStop(std::int32_t deviceTypeCode, std::int32_t firmwareWord);

// Samples per notification: twice the samples per plot pixel, plus ten.
std::int32_t StreamNotifyCount(int scopeSec, std::int64_t capacity, int plotW);
std::int32_t StreamNotifyCountForDx(double dX);

// Registers of the stream set-up.
inline constexpr std::uint16_t SCP_REG_SEL_CH1 = 0x0008;
inline constexpr std::uint16_t SCP_REG_SEL_CH3 = 0x000A;
inline constexpr std::uint16_t SCP_REG_SEL_CH2 = 0x000C;
inline constexpr std::uint16_t SCP_REG_SEL_CH4 = 0x000E;
inline constexpr std::uint16_t SCP_REG_P2_30 = 0x023C;
inline constexpr std::uint16_t SCP_REG_P3_08 = 0x0310;

// The longest low-baud sample time in ms (P3-08 takes it in 12 bits).
inline constexpr int kMaxLowBaudMs = 0xFFF;

struct STREAM_START {
    int type = 202;
    DeviceID dev;
    std::array<CQueue_Short*, 4> queues{};
    std::array<std::int32_t, 4> selector{};  // nIdxCmd of CH1..CH4
    bool onlyCh1Ch3 = false;                 // second rate with High Baud rate: CH2 and CH4 not written
    bool patchOn = false;
    int patchMode = 0;
    std::int32_t patchValue = 0;
    int lowBaudMs = 1;         // edLScpTime
    bool oldHighBaud = false;  // ckOldScp and cbHighBaud
    std::int32_t notifyCount = 10;
};

struct STREAM_STARTED {
    std::int16_t savedP308 = 0;  // as trimmed at Run: restored at Stop
    std::int16_t p308On = 0;     // nP308_on
    std::int32_t firmwareWord = 0;
    std::int16_t nL_T_Unit = 1;
    std::int16_t nH_L_Baud_old = 0;
};

// The drive writes that start a stream, under the caller's COM-port lock.
// False with the text in *error at the first failure (the writes before it
// stay as written).
bool StartStreamCapture(BASE_COMM& comm, const STREAM_START& in, STREAM_STARTED& out, std::string* error);
// P3-08 back and, where the drive takes it, P2-30 := -7. A failed P2-30
// write is logged; false when the P3-08 write failed.
bool StopStreamCapture(BASE_COMM& comm, std::int32_t deviceTypeCode, const STREAM_STARTED& st);

// The stop condition while a capture runs.
class CScopeStopRun {
public:
    // The condition of this capture (dValue in raw sample units).
    void Begin(const CSCP_STOP& rec, bool enabled);
    // One sample of channel `ch`, in the order they were taken.
    void Check(int ch, std::int32_t value);
    // After a batch: true once when the capture must stop.
    bool EndBatch(double sampleMs);

    const CSCP_STOP& Record() const { return m_rec; }
    bool Enabled() const { return m_enabled; }
    bool Reached() const { return m_reached; }
    bool Stopped() const { return m_stopped; }
    std::int64_t Count() const { return m_count; }

private:
    CSCP_STOP m_rec;
    bool m_enabled = false, m_reached = false, m_stopped = false;
    std::int64_t m_count = 0;
};

}  // namespace kivo
