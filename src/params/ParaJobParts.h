// Pieces that the worker's drive jobs share (the ParaThread*.cpp units):
// the P2-08 register, register words as values, the link's failure text, the
// COM-port lock held to the end of a job and the drive's parameter access.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/FileObj.h"
#include "params/ParaThread.h"
#include "params/Para_ds.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"

namespace kivo::parajob {

// P2-08: the drive's special command word.
inline std::uint16_t CommandRegister(bool wide) { return wide ? 0x0210 : 0x0208; }

// A 16-bit register as the parameter's value: sign-extended for signed ones.
inline std::int32_t Word16Value(const CPara_Info& p, std::uint16_t w) {
    return p.IsUnsigned() ? static_cast<std::int32_t>(w) : static_cast<std::int32_t>(static_cast<std::int16_t>(w));
}

inline std::int32_t Word32Value(std::uint16_t lo, std::uint16_t hi) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) << 16 | lo);
}

// The link's reason for the last failed transaction.
inline std::string LinkFailure(BASE_COMM& comm) {
    return comm.GetExceptionCode() > 0 ? comm.ModbusErrText() : gLastError.get();
}

// After a parameter write at `addr` whose first word is `word`, the link
// follows the drive's communication parameters. 32-bit families: P3-00 of an
// R7 different from the link's station sets `stationChanged` (the drive
// takes it at its next start), a T7 takes it as the link's station. 16-bit
// families take a new station, baud rate or format (P3-00 to P3-02) at once:
// the port is reopened after `pauseMs`; false when that fails (gLastError).
inline bool FollowCommWrite(BASE_COMM& comm, bool wide, std::int32_t type, std::uint16_t addr, std::uint16_t word,
                            int pauseMs, bool& stationChanged) {
    if (wide) {
        if (addr == REG_P3_00) {
            if (type == DEV_R7 && word != (comm.Station & 0xFF)) stationChanged = true;
            if (type == DEV_T7) comm.Station = word;
        }
        return true;
    }
    if (addr < 0x0300 || addr > 0x0302) return true;
    if (addr == 0x0300) comm.Station = word;
    if (addr == 0x0301) comm.BaudIndex = word;
    if (addr == 0x0302) comm.ProtocolIndex = word;
    comm.CloseCom();
    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    return comm.OpenCom();
}

// The model information of a 16-bit drive: `text` (at most 30 characters,
// then three blanks after its zero) and the words of P5-00 and P5-01.
inline MODEL_INFO DriveModelInfo(const std::string& text, const std::uint16_t (&words)[2]) {
    MODEL_INFO info;
    const std::string t = text.substr(0, 30);
    std::memcpy(info.szModel, t.data(), t.size());
    info.szModel[31] = info.szModel[32] = info.szModel[33] = ' ';
    info.nModel1 = static_cast<std::int16_t>(words[0]);
    info.nModel2 = static_cast<std::int16_t>(words[1]);
    return info;
}

// The start of the jobs that open a parameter file (open 25, compare 26):
// the file must exist and be a .par file; then its header is read into
// `fo` and its identity into `id`. False with the reason in `why`.
bool OpenParFileIdentity(const std::string& name, CFileObj& fo, DeviceID& id, std::string& why);

// Holds the COM-port lock from Lock_Comm to the end of a job.
class ComHold {
public:
    ComHold() = default;
    ComHold(const ComHold&) = delete;
    ComHold& operator=(const ComHold&) = delete;
    ~ComHold() { Release(); }
    void Taken() { m_held = true; }
    void Release() {
        if (m_held) UnlockCom();
        m_held = false;
    }

private:
    bool m_held = false;
};

// The unlock of the drive's parameter access (two words to P2-08) and the
// relock (a zero word, then the second word). Once the first word went out,
// the relock is owed on every way out of the job.
class AccessUnlock {
public:
    AccessUnlock(BASE_COMM& comm, bool wide) : m_comm(comm), m_reg(CommandRegister(wide)) {}

    bool Unlock() {
        std::uint16_t w1 = 0;
        if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, m_word2)) return false;
        if (!m_comm.Write_1(m_reg, w1)) return false;
        m_owed = true;
        return m_comm.Write_1(m_reg, m_word2);
    }
    bool Owed() const { return m_owed; }
    bool Relock() {
        m_owed = false;
        return m_comm.Write_1(m_reg, 0) && m_comm.Write_1(m_reg, m_word2);
    }

private:
    BASE_COMM& m_comm;
    std::uint16_t m_reg;
    std::uint16_t m_word2 = 0;
    bool m_owed = false;
};

}  // namespace kivo::parajob
