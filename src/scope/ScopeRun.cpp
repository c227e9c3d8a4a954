/*
 * Picks the capture type from the drive and the window's choices, and does the register work
 * around a link stream. StartStreamCapture fills a STREAM_STARTED, and StopStreamCapture needs
 * that same record to restore P3-08 and decide on P2-30, so it must be kept until the stop has
 * gone through. While samples arrive, CScopeStopRun takes Begin once, Check per sample and
 * EndBatch after a batch.
 */
#include "scope/ScopeRun.h"

#include <cmath>

#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "scope/ScopeTypes.h"

namespace kivo {

int RunScopeType(const DeviceID& dev, int comboIndex, bool highBaud, bool secondRate, std::string* error) {
    const std::int32_t code = dev.DeviceTypeCode();
    int type = 0;
    if (code == DEV_R && comboIndex >= 0 && comboIndex <= 2) {
        type = comboIndex + 1;
    } else if (code == DEV_T && comboIndex == 3) {
        type = SCOPE_T;
    } else if ((code == DEV_R7 || code == DEV_R7S) && comboIndex == 4) {
        // Firmware below 36 has one type at either baud setting; StartStreamCapture tells the two
        // apart later through oldHighBaud.
        if (dev.firmware < 36)
            type = SCOPE_R7_OLD;
        else if (highBaud)
            type = secondRate ? SCOPE_R7_16K : SCOPE_R7_8K;
        else
            type = SCOPE_LOW_BAUD;
    } else if (code == DEV_T7 && comboIndex == 5) {
        type = highBaud ? (secondRate ? SCOPE_T7_4K : SCOPE_T7_2K) : SCOPE_LOW_BAUD;
    }
    if (type == 0 && error)
        *error = GetFormMsg("ScopeALL_F", 43, "The connected Servo doesn't support the selected type of Scope!");
    return type;
}

void SetupStreamUnpack(const std::array<CSCP_CHITEM_II*, 4>& ch) {
    static constexpr int kPos[4] = {1, 5, 3, 7};
    for (int k = 0; k < 4; ++k) {
        gStreamUnpack.pos[k] = kPos[k];
        // A null channel gets the 16-bit reader, so decode[k] is set for all four. A 32-bit CH1
        // covers bytes 1 to 4 and with them CH3's position, as CH2 does with CH4's.
        const bool b32 = ch[static_cast<std::size_t>(k)] && ch[static_cast<std::size_t>(k)]->B32();
        gStreamUnpack.decode[k] = b32 ? ReadStreamInt32 : ReadStreamInt16;
    }
}

bool P230AtRun(const DeviceID& dev) {
    const std::int32_t code = dev.DeviceTypeCode();
    return (code == DEV_R7 && dev.firmware > 1012) || code == DEV_T7;
}

// Tests the word read from register 0 at Run, where P230AtRun tests dev.firmware, so the two
// limits are not interchangeable.
bool P230AtStop(std::int32_t code, std::int32_t firmwareWord) {
    return (code == DEV_R7 && firmwareWord > 1002) || code == DEV_T7;
}

std::int32_t StreamNotifyCount(int scopeSec, std::int64_t capacity, int plotW) {
    if (plotW <= 0) plotW = 1;
    // Truncated before the doubling: 10 * 16000 / 900 gives 177, so 364 samples.
    const auto perPixel = static_cast<std::uint64_t>(static_cast<double>(scopeSec) * capacity / plotW);
    return static_cast<std::int32_t>(2.0 * static_cast<double>(perPixel) + 10);
}

std::int32_t StreamNotifyCountForDx(double dX) { return static_cast<std::int32_t>(2 / dX + 10); }

bool StartStreamCapture(BASE_COMM& comm, const STREAM_START& in, STREAM_STARTED& out, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    ClearStreamPacket();
    // Queues, counters and patch values are in place before P3-08 is written, as samples can
    // arrive from then on.
    comm.SetScopeBuffers(in.queues[0], in.queues[1], in.queues[2], in.queues[3]);
    comm.ClearErrCounters();
    comm.PatchEnabled = in.patchOn ? 1 : 0;
    if (in.patchOn) {
        comm.PatchMode = in.patchMode;
        comm.PatchValue = in.patchValue;
    }
    struct SEL {
        int ch;
        std::uint16_t reg;
    };
    static constexpr SEL kSel[4] = {
        {0, SCP_REG_SEL_CH1}, {1, SCP_REG_SEL_CH2}, {2, SCP_REG_SEL_CH3}, {3, SCP_REG_SEL_CH4}};
    for (const SEL& s : kSel) {
        if (in.onlyCh1Ch3 && (s.ch == 1 || s.ch == 3)) continue;
        const auto v = static_cast<std::uint32_t>(in.selector[static_cast<std::size_t>(s.ch)]);
        // Low word first: 0x00120034 goes out as 0x0034, 0x0012.
        const std::uint16_t w[2] = {static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>(v >> 16)};
        if (!comm.Write_N(s.reg, 2, w)) return fail("CH" + std::to_string(s.ch + 1) + ":" + gLastError.get());
    }
    out.nL_T_Unit = static_cast<std::int16_t>(in.lowBaudMs);
    out.nH_L_Baud_old = in.oldHighBaud ? 1 : 0;
    if (P230AtRun(in.dev)) {
        const std::uint16_t w[2] = {7, 0};
        if (!comm.Write_N(SCP_REG_P2_30, 2, w)) return fail("Wrtie P2-30 failed! \n" + gLastError.get());
    }
    std::uint16_t p308 = 0, fw = 0;
    if (!comm.Read_N(SCP_REG_P3_08, 1, &p308) || !comm.Read_N(0, 1, &fw)) return fail(gLastError.get());
    out.firmwareWord = fw;
    std::uint16_t on = 0;
    comm.SetNotifyCount(in.notifyCount);
    if (in.type == SCOPE_LOW_BAUD) {
        p308 = static_cast<std::uint16_t>(p308 & 0xFF00);
        // The time sits above the low four bits, which hold 1: 5 ms gives 0x51, and 0xFFF gives
        // 0xFFF1, the largest that fits.
        on = static_cast<std::uint16_t>(in.lowBaudMs * 16 + 1);
    } else {
        int rate = 2;
        if (in.type == SCOPE_R7_16K || in.type == SCOPE_T7_4K) {
            rate = 3;
            // -1 stands for a rate the stream fixes itself; HzPerLine takes a value not above 0 as
            // no sample time.
            out.nL_T_Unit = -1;
        } else if (!(in.type == SCOPE_R7_OLD && !in.oldHighBaud)) {
            out.nL_T_Unit = -1;
        }
        p308 = static_cast<std::uint16_t>(p308 & 0xFFF0);
        on = static_cast<std::uint16_t>(p308 + rate);
    }
    // Saved with the mode bits cleared, not as read, so writing it back at Stop ends the stream
    // even if P3-08 still held a mode from before.
    out.savedP308 = static_cast<std::int16_t>(p308);
    if (!comm.Write_1(SCP_REG_P3_08, on)) return fail(gLastError.get());
    out.p308On = static_cast<std::int16_t>(on);
    return true;
}

// P2-30 is still tried when the P3-08 write failed, but P3-08 alone decides the result, on which
// RunStreamStop repeats the call.
bool StopStreamCapture(BASE_COMM& comm, std::int32_t code, const STREAM_STARTED& st) {
    if (!comm.IsOpen()) return false;
    const bool ok = comm.Write_1(SCP_REG_P3_08, static_cast<std::uint16_t>(st.savedP308));
    if (P230AtStop(code, st.firmwareWord)) {
        const std::uint16_t w[2] = {0xFFF9, 0};
        if (!comm.Write_N(SCP_REG_P2_30, 2, w)) Log("Wrtie P2-30=-7failed! \n" + gLastError.get());
    }
    return ok;
}

void CScopeStopRun::Begin(const CSCP_STOP& rec, bool enabled) {
    m_rec = rec;
    m_enabled = enabled;
    m_reached = m_stopped = false;
    m_count = 0;
}

void CScopeStopRun::Check(int ch, std::int32_t value) {
    if (!m_enabled || m_stopped || ch != m_rec.nCh) return;
    // Reaching the condition latches: later samples of the channel count even when the value has
    // fallen back, and the sample that met it is the first one counted.
    if (!m_reached) {
        const double v = value;
        switch (m_rec.nOperation) {
        case 0: m_reached = v >= m_rec.dValue; break;
        case 1: m_reached = v == m_rec.dValue; break;
        case 2: m_reached = v <= m_rec.dValue; break;
        default: break;
        }
    }
    if (m_reached) ++m_count;
}

bool CScopeStopRun::EndBatch(double sampleMs) {
    if (!m_enabled || m_stopped || !m_reached) return false;
    // 80 counted samples of 0.125 ms satisfy a lasting time of 10 ms; a time of 0 stops at the
    // batch that reached the condition.
    if (m_rec.nLastingMs <= static_cast<double>(m_count) * sampleMs) {
        m_stopped = true;
        return true;
    }
    return false;
}

}  // namespace kivo
