// The connection interface to the drive.
//
// BASE_COMM holds the port settings and state that every protocol class
// shares, declares the operations a protocol class implements (a plain
// BASE_COMM fails or does nothing in every one of them), and adds the
// register operations with retries and the texts of the link's error codes.
// CKIVO_COMM (Comm_kivo.h) is the Modbus ASCII/RTU master; the streaming
// class derives from it in the same way.
//
// The object is not synchronised: callers bracket every transaction with
// LockCom/UnlockCom (ComLock.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/DeviceID.h"
#include "link/ScpStop.h"
#include "platform/msg/Messages.h"
#include "platform/serial/SerialPort.h"

namespace kivo {

class TComThrd;
class CQueue_Short;

// Serial set-up record with the fields and meaning of the Win32 DCB.
struct DCB {
    std::uint32_t DCBlength = 0;
    std::uint32_t BaudRate = 0;
    std::uint8_t fBinary = 0;
    std::uint8_t fParity = 0;
    std::uint8_t fOutxCtsFlow = 0;
    std::uint8_t fOutxDsrFlow = 0;
    std::uint8_t fDtrControl = 0;
    std::uint8_t fDsrSensitivity = 0;
    std::uint8_t fTXContinueOnXoff = 0;
    std::uint8_t fOutX = 0;
    std::uint8_t fInX = 0;
    std::uint8_t fErrorChar = 0;
    std::uint8_t fNull = 0;
    std::uint8_t fRtsControl = 0;
    std::uint8_t fAbortOnError = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;    // NOPARITY, ODDPARITY, EVENPARITY
    std::uint8_t StopBits = 0;  // ONESTOPBIT, TWOSTOPBITS
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
};
inline constexpr std::uint8_t NOPARITY = 0;
inline constexpr std::uint8_t ODDPARITY = 1;
inline constexpr std::uint8_t EVENPARITY = 2;
inline constexpr std::uint8_t ONESTOPBIT = 0;
inline constexpr std::uint8_t TWOSTOPBITS = 2;
inline constexpr std::uint8_t DTR_CONTROL_ENABLE = 1;
inline constexpr std::uint8_t RTS_CONTROL_ENABLE = 1;

// Job of an automatic detection (filled by the settings dialog).
struct AUTODETECT_INF_CLASS {
    std::int32_t msgId = 0;              // message of the progress posts (MSG_BG_THREAD)
    HWND owner = 0;                      // window that receives them
    std::int32_t fixedPort = 0;          // 0-based port index tried when useFixedPort is set
    std::int32_t station = 0;            // station tried after the broadcast station 255
    std::vector<std::int32_t> portList;  // COM numbers (1-based) tried in order otherwise
    bool useFixedPort = false;
};

// Progress post of Auto_Detect: wParam, and the lParam of a combination.
inline constexpr std::intptr_t BG_DETECT_FOUND = 1000;
inline constexpr std::intptr_t BG_DETECT_TRYING = 1001;
inline constexpr std::intptr_t BG_DETECT_FAILED = 1002;
constexpr std::intptr_t DetectProgressParam(int port, int baud, int protocol) {
    return static_cast<std::intptr_t>(port) * 0x10000 + baud * 0x100 + protocol;
}

// Error code: class * 1000000 + function * 1000 + cause.
inline constexpr int COMM_CLASS_KIVO = 1;
inline constexpr int COMM_CLASS_ZRW = 2;

enum CommFunction : int {
    FN_INITCOM = 100,
    FN_SETUPCOM = 101,
    FN_AUTO_DETECT = 102,
    FN_READ_N_ASCII = 211,
    FN_READ_N_RTU = 212,
    FN_READ_SCOPE = 213,
    FN_READ_DEVICEID_ASCII = 214,
    FN_READ_DEVICEID_RTU = 215,
    FN_READ_CFG_ASCII = 216,
    FN_READ_CFG_RTU = 217,
    FN_WRITE_1_ASCII = 311,
    FN_WRITE_1_RTU = 312,
    FN_WRITE_N_ASCII = 313,
    FN_WRITE_N_RTU = 314,
};

enum CommCause : int {
    CAUSE_NONE = 0,             // count above the limit, unexpected error
    CAUSE_OPEN = 1,             // opening the port failed
    CAUSE_SETUP = 4,            // the serial set-up was refused
    CAUSE_WRITE = 5,            // writing the request failed
    CAUSE_READ = 6,             // reading the answer failed
    CAUSE_NO_ANSWER = 7,        // no answer byte arrived
    CAUSE_ASCII_START = 8,      // ASCII answer does not begin with ':'
    CAUSE_EXCEPTION = 9,        // exception answer
    CAUSE_BYTE_COUNT = 10,      // byte count does not fit the request
    CAUSE_LRC = 11,             // LRC mismatch
    CAUSE_CRC = 12,             // CRC mismatch
    CAUSE_INCOMPLETE = 13,      // the answer stayed shorter than awaited
    CAUSE_FOREIGN_ANSWER = 14,  // the answer is not the request's: another station or function, or
                                // a write echo naming another register, value or count
    CAUSE_INIT_SETUP = 51,      // InitCom: opened, set-up failed
    CAUSE_INIT_UNEXPECTED = 53,
};

// The word written into P2-08 (register 0x0210) to open the hidden
// registers (0xFD00...) of an R7S drive is the setting [DriveAccess]
// HiddenWord of KIVO_SOFT.ini.
inline constexpr const char* kHiddenAccessKey = "HiddenWord";
inline constexpr std::uint16_t REG_P0_00 = 0x0000;
inline constexpr std::uint16_t REG_P2_08 = 0x0210;
inline constexpr std::uint16_t REG_P3_00 = 0x0300;
inline constexpr std::uint16_t REG_H1_00 = 0xFD00;

// State of the streaming link; only the streaming class gives it meaning.
struct STREAM_STATE {
    std::uint8_t flag = 0;
    std::int32_t words[5] = {0, 0, 0, 0, 20000};
    std::int32_t counters[4] = {};
    std::int32_t extra[8] = {};
};

class BASE_COMM {
public:
    static constexpr std::size_t kBufferSize = 100;

    BASE_COMM();
    BASE_COMM(const BASE_COMM&) = delete;
    BASE_COMM& operator=(const BASE_COMM&) = delete;

    // ---- operations of a protocol class (the plain object fails them) ----
    virtual ~BASE_COMM();
    virtual bool InitCom(int portIndex, int baudIndex, int protocolIndex);
    virtual bool SetupCom(int baudIndex, int protocolIndex);
    virtual bool CloseCom();
    virtual bool Auto_Detect(AUTODETECT_INF_CLASS* job);
    virtual bool Read_DeviceID_Auto(std::uint8_t station, DeviceID* out);
    virtual bool Read_DeviceID_ASCII(std::uint8_t station, DeviceID* out);
    virtual bool Read_DeviceID_RTU(std::uint8_t station, DeviceID* out);
    virtual bool Read_CFG_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    virtual bool Read_CFG_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    virtual bool Read_CFG_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    virtual bool Read_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    virtual bool Read_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    virtual bool Read_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    virtual bool Write_1_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t value);
    virtual bool Write_1_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t value);
    virtual bool Write_1_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t value, bool waitAnswer);
    virtual bool Write_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                              const std::uint16_t* values);
    virtual bool Write_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                               const std::uint16_t* values);
    virtual bool Write_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                             const std::uint16_t* values);
    // Sends a one-register write and does not wait for the answer.
    virtual bool Send_Write_1(std::uint8_t station, std::uint16_t address, std::uint16_t value);
    virtual bool IsOpen();
    virtual std::string GetTxText();
    virtual std::string GetRxText();
    virtual void ClearBuffers();
    virtual std::int16_t GetExceptionCode();
    virtual void SetRetry(int tries);
    // Raw read of a block of scope samples; non-zero on success.
    virtual int Read_Scope(std::uint8_t* buf, int size);
    virtual bool IsComFailed();
    virtual int GetThreadCmd();
    virtual void ProcessIO();
    virtual void SetThreadCmd(int command);
    virtual TComThrd* GetComThread();
    virtual int GetCounter();
    virtual DCB* GetDCB(DCB* out);
    virtual void SetNotify(HWND window, std::uint32_t message);
    virtual void SetScopeBuffers(CQueue_Short* q1, CQueue_Short* q2, CQueue_Short* q3, CQueue_Short* q4);
    virtual void StopScopeStream();
    virtual void ClearErrCounters();
    virtual void SetNotifyCount(int samples);
    virtual std::int32_t* GetErrCounters();
    virtual std::int32_t* GetStatCounters();
    virtual void GetReserved(int* out);

    // ---- register operations on this object's port and station ----
    bool OpenCom();
    bool Write_1_NoReply(std::uint16_t address, std::uint16_t value);
    bool Read_CFG(std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    // Re-opens the port after every failed try.
    bool Read_N(std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    // Up to 4 32-bit values from 2 * count registers, low word first.
    bool Read_N_INT(std::uint16_t address, std::uint16_t count, std::int32_t* values);
    bool Write_1(std::uint16_t address, std::uint16_t value);
    bool Write_N(std::uint16_t address, std::uint16_t count, const std::uint16_t* values);
    bool Write_N_INT(std::uint16_t address, std::uint16_t count, const std::int32_t* values);
    bool GetDeviceCode(DeviceID* out);
    bool UpdateDeviceCode();
    bool IsServoOn();
    bool GetOpenFlag() const { return OpenFlag; }

    // ---- texts of the last failure ----
    std::string ModbusErrText();
    std::string ErrCodeText() const;
    std::string ErrCauseText();
    std::string ErrFuncText();
    static std::string FormatErrCode(int code);  // "CERR#c.fff.ccc"
    static std::string FunctionText(int function);
    static std::string CauseText(int cause);

    // ---- state shared by the protocol classes ----
    std::int32_t PortIndex = 0;      // 0-based; the port is COM<PortIndex + 1>
    std::int32_t Station = 0;        // low 8 bits are the Modbus station
    std::int32_t ProtocolIndex = 0;  // 0..9, RTU framing above 5
    std::int32_t BaudIndex = 0;
    CSerialPort Port;
    DCB Dcb;
    COMMTIMEOUTS Timeouts;
    std::atomic<bool> OpenFlag{false};
    bool RtuFlag = false;
    std::uint8_t RxBuf[kBufferSize] = {};
    std::uint8_t TxBuf[kBufferSize] = {};
    std::uint32_t TxCount = 0;
    std::uint32_t RxCount = 0;
    std::int32_t ReadAttempts = 0;  // an answer is collected with at most this + 1 read calls
    bool LastResult = false;
    std::int32_t RetryCount = 0;
    std::int32_t RetryLimit = 1;
    std::int32_t ErrCode = 0;
    std::int32_t ModbusExcCode = 0;
    std::atomic<bool> StopAutoDetect{false};
    STREAM_STATE Stream;
    DeviceID Device;
    std::int32_t NotifyCount = 0;
    // Used by the streaming class.
    std::int32_t LinkKind = 0;
    std::int32_t LinkCounters[8] = {};
    std::uint8_t NoBreakCount = 0;
    std::uint8_t PatchEnabled = 0;
    std::int32_t PatchMode = 0;
    std::int32_t PatchValue = 0;
    // The stop condition of the running capture (the scope window copies its
    // own record here at Run).
    CSCP_STOP ScpStop;

protected:
    // The retry loop: tries until one succeeds or RetryLimit tries were
    // made (at least one); with `reopen` the port is closed and opened again
    // after every failed try.
    template <class Try>
    bool Retry(Try&& once, bool reopen);
    void ReopenAfterFailure();
    // The serial link's last failure was the port's own (its write or read
    // refused), not a silent or garbled drive.
    bool PortFault() const {
        const int cause = ErrCode % 1000;
        return ErrCode / 1000000 == COMM_CLASS_KIVO && (cause == CAUSE_WRITE || cause == CAUSE_READ);
    }
    // A port that could not be opened again while on-line was said to the
    // main window (once, until the port opens again).
    std::atomic<bool> m_portLostSaid{false};

public:
    // True from the moment a lost port was said to the main window (which
    // goes off-line and shows the failure in its own box) until the port
    // opens again: a window whose request failed with it puts the failure in
    // its message pane instead of showing a second box.
    bool PortLossSaid() const { return m_portLostSaid.load(); }
    // Says a port that cannot be opened again to the main window, which goes
    // off-line (once while on-line, until the port opens again): for a loop
    // that opens the port at a line of its own and finds it gone.
    void SayPortLost();

protected:

    // The retried forms of the protocol classes: the RTU or ASCII request
    // by RtuFlag, in the retry loop above.
    bool RetryDeviceID(std::uint8_t station, DeviceID* out);
    bool RetryCFG(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf);
    bool RetryRead_N(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf, bool reopen);
    bool RetryWrite_1(std::uint8_t station, std::uint16_t address, std::uint16_t value);
    bool RetryWrite_N(std::uint8_t station, std::uint16_t address, std::uint16_t count, const std::uint16_t* values);
};

template <class Try>
bool BASE_COMM::Retry(Try&& once, bool reopen) {
    RetryCount = 0;
    do {
        LastResult = once();
        ++RetryCount;
        if (!LastResult && reopen) ReopenAfterFailure();
    } while (!LastResult && RetryCount < RetryLimit);
    // A request that could not be written, or whose answer could not be read
    // at all, on a request retried without reopening (the writes): one try
    // to open the port again tells a vanished port, which is said to the
    // main window, from a passing fault.
    if (!LastResult && !reopen && PortFault()) ReopenAfterFailure();
    return LastResult;
}

// The current connection object. At start a plain BASE_COMM; the connect
// routes store a protocol object. Take a copy (gComm.load()) for the length
// of a transaction: a replaced object lives on until its last user is done.
extern std::atomic<std::shared_ptr<BASE_COMM>> gComm;
// The main window's handle for MSG_COMM_EVENT (a link given up, see
// Comm_zrw.h for the events); the main window sets it.
extern std::atomic<HWND> gMainNotifyHandle;
inline std::shared_ptr<BASE_COMM> GetComm() { return gComm.load(); }
// The current link's loss was already said by the main window (see
// BASE_COMM::PortLossSaid).
inline bool LinkLossSaid() {
    const auto c = gComm.load();
    return c && c->PortLossSaid();
}
// After a failed request: whether the link says, within `ms`, that its port
// went away. The streaming link's reader finds that out on its own thread a
// little after the request failed; only while it runs is it waited for.
bool AwaitLinkLossSaid(int ms);

// The on-line flag of the program (set by the main window and the settings dialog).
extern std::atomic<bool> gOnLine;

}  // namespace kivo
