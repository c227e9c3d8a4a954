// Modbus ASCII/RTU master on a COM port (connection type 1).
//
// Every request is written and its answer read in the calling thread. The
// answer is awaited by its length: a read ends as soon as the awaited
// number of characters (ASCII) or bytes (RTU) has come, or, for an exception
// answer, as soon as that shorter frame has come; otherwise after the read
// calls allowed (ReadAttempts + 1, each bounded by the baud rate's read
// time-out).
//
// Functions: 3 (read holding registers), 6 (write one register), 16 (write
// several registers), the drive's own 0x67 (identification) and 0xF0
// (16-word parameter description), raw scope blocks, and the automatic
// detection of port, baud rate, framing and station.
//
// An answer belongs to its request only when its station, its function and,
// for a write, its echo of the register and the value or count are the
// request's. After a failed answer (a time-out, a broken or foreign answer)
// the next request waits until the line has been quiet for a guard time
// ([Comm] QuietGuard of KIVO_SOFT.ini, a share of the failed request's
// answer time-out) and throws away what arrives meanwhile, so that a late
// answer or the tail of a broken one is never taken for the next answer. An
// ASCII answer starts at its ':'.
//
// COM<n> is the device path given to n in [Ports] of KIVO_SOFT.ini (CComPortMap).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/Comm_base.h"

namespace kivo {

class CKIVO_COMM : public virtual BASE_COMM {
public:
    // Baud index: bits per second and the read time-out constant (ms).
    struct BaudEntry {
        int bps;
        std::uint32_t readTimeoutMs;
    };
    // Protocol index: framing and byte format.
    struct FormatEntry {
        bool rtu;
        int dataBits;
        char parity;  // 'N', 'E', 'O'
        int stopBits;
    };
    static BaudEntry BaudOf(int baudIndex);
    static FormatEntry FormatOf(int protocolIndex);

    // Largest counts whose frames fit the 100-byte buffers.
    static constexpr int kMaxReadRtu = 10;
    static constexpr int kMaxReadAscii = 22;
    static constexpr int kMaxCfg = 16;
    static constexpr int kMaxWriteAscii = 20;
    static constexpr int kMaxWriteRtu = 45;
    // Read_Scope reads size + kScopeSlack bytes: the caller's buffer must hold them.
    static constexpr int kScopeSlack = 1300;

    // LRC: two's complement of the 8-bit sum; CRC-16 of Modbus (0xFFFF, 0xA001).
    static std::uint8_t Lrc(const std::uint8_t* bytes, std::size_t n);
    static std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t n);

    CKIVO_COMM();
    ~CKIVO_COMM() override;

    bool InitCom(int portIndex, int baudIndex, int protocolIndex) override;
    bool SetupCom(int baudIndex, int protocolIndex) override;
    bool CloseCom() override;
    bool Auto_Detect(AUTODETECT_INF_CLASS* job) override;

    bool Read_DeviceID_Auto(std::uint8_t station, DeviceID* out) override;
    bool Read_DeviceID_ASCII(std::uint8_t station, DeviceID* out) override;
    bool Read_DeviceID_RTU(std::uint8_t station, DeviceID* out) override;
    bool Read_CFG_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_CFG_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_CFG_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Write_1_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t value) override;
    bool Write_1_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t value) override;
    bool Write_1_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t value, bool waitAnswer) override;
    bool Write_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                      const std::uint16_t* values) override;
    bool Write_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                       const std::uint16_t* values) override;
    bool Write_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                     const std::uint16_t* values) override;
    // The RTU frame of function 6, whatever the framing, without waiting.
    bool Send_Write_1(std::uint8_t station, std::uint16_t address, std::uint16_t value) override;

    bool IsOpen() override;
    std::string GetTxText() override;
    std::string GetRxText() override;
    void ClearBuffers() override;
    std::int16_t GetExceptionCode() override;
    void SetRetry(int tries) override;
    int Read_Scope(std::uint8_t* buf, int size) override;
    DCB* GetDCB(DCB* out) override;
    std::int32_t* GetErrCounters() override;
    std::int32_t* GetStatCounters() override;

    std::int32_t ErrCounters[20] = {};
    std::int32_t StatCounters[20] = {};

private:
    // One request: what is sent, what answer is awaited and how it is checked.
    struct Request {
        int function = 0;  // function id of the error code
        std::uint8_t station = 0;
        std::uint8_t modbusFn = 0;
        std::size_t awaited = 0;        // answer length, characters or bytes
        int readCalls = 0;              // read calls allowed
        bool cfg = false;               // description read: completeness first, no exception test
        int byteCount = -1;             // byte count the answer must carry; -1: none (writes)
        bool exceptionMessage = false;  // the exception text is the failure's message
        bool echo = false;              // a write: the answer echoes register and value or count
        std::string writeFailMessage;
        std::string readFailMessage;
    };
    Request NewRequest(bool ascii, int fnAscii, int fnRtu, std::uint8_t station, std::uint8_t modbusFn,
                       std::size_t rtuLength) const;
    // The functions of both framings.
    bool ReadWords(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    bool WriteWord(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t value, bool waitAnswer);
    bool WriteWords(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t count,
                    const std::uint16_t* values);
    bool ReadIdentity(bool ascii, std::uint8_t station, DeviceID* out);
    bool ReadDescription(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t count,
                         std::uint16_t* buf);

    bool Transact(const Request& q, const std::uint8_t* pdu, std::size_t pduLen, bool ascii, bool waitAnswer);
    bool Fail(int cause, const std::string& message);
    bool RefuseCount(int function, const std::string& message);
    void SetCode(int function, int cause = 0);
    // Words of an answer that passed the checks.
    std::uint16_t AnswerWord(bool ascii, int index) const;

    // The quiet-line guard after a failed answer.
    void ArmGuard();
    void WaitQuietLine();
    bool IsExceptionFrame(const Request& q, bool ascii) const;

    std::string m_setupMessage;  // message of the last failed SetupCom
    int m_lineBaud = -1;         // baud and protocol index of the last SetupCom
    int m_lineProtocol = -1;
    std::uint32_t m_answerWaitMs = 0;  // answer time-out of the request under way
    struct Guard {
        bool pending = false;
        std::chrono::steady_clock::time_point since;  // the failure
        std::chrono::milliseconds length{0};
        std::string path;  // the line it guards: device, baud and protocol index
        int baud = -1;
        int protocol = -1;
    } m_guard;
};

}  // namespace kivo
