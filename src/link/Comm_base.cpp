/*
 * Carries out the register operations of a drive connection on top of single-try requests that a
 * protocol class overrides. Each operation picks the RTU or ASCII request by RtuFlag and hands it
 * to Retry, which records the outcome in LastResult. A failed try, or a fault of the port itself,
 * leads to ReopenAfterFailure, and a port that stays shut is posted to the main window once. The
 * text functions take ErrCode apart and add the frames still held in the buffers, so they describe
 * only the latest exchange and must be called before the next one.
 */
#include "link/Comm_base.h"

#include "shell/IniSettings.h"

#include <algorithm>
#include <cstdio>

#include "link/Comm_zrw.h"
#include "platform/sync/Tick.h"
#include "platform/sync/TimeOut.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

std::atomic<HWND> gMainNotifyHandle{0};

// Holds a plain object from the start, so a call through GetComm() before any connect returns a
// failure instead of going through a null pointer.
std::atomic<std::shared_ptr<BASE_COMM>> gComm{std::make_shared<BASE_COMM>()};
std::atomic<bool> gOnLine{false};

BASE_COMM::BASE_COMM() { Device.Clear(); }

BASE_COMM::~BASE_COMM() {
    // A derived class has closed its port in its own destructor already;
    // this is the plain object's (empty) CloseCom.
    BASE_COMM::CloseCom();
}

// ---- the plain object: every operation fails or does nothing ----

bool BASE_COMM::InitCom(int, int, int) { return false; }
bool BASE_COMM::SetupCom(int, int) { return false; }
// The false here does not signal a refused close: ReopenAfterFailure ignores the result and goes
// on to InitCom.
bool BASE_COMM::CloseCom() { return false; }
bool BASE_COMM::Auto_Detect(AUTODETECT_INF_CLASS*) { return false; }
bool BASE_COMM::Read_DeviceID_Auto(std::uint8_t, DeviceID*) { return false; }
bool BASE_COMM::Read_DeviceID_ASCII(std::uint8_t, DeviceID*) { return false; }
bool BASE_COMM::Read_DeviceID_RTU(std::uint8_t, DeviceID*) { return false; }
bool BASE_COMM::Read_CFG_Auto(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool BASE_COMM::Read_CFG_ASCII(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool BASE_COMM::Read_CFG_RTU(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool BASE_COMM::Read_N_Auto(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool BASE_COMM::Read_N_ASCII(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool BASE_COMM::Read_N_RTU(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool BASE_COMM::Write_1_Auto(std::uint8_t, std::uint16_t, std::uint16_t) { return false; }
bool BASE_COMM::Write_1_ASCII(std::uint8_t, std::uint16_t, std::uint16_t) { return false; }
bool BASE_COMM::Write_1_RTU(std::uint8_t, std::uint16_t, std::uint16_t, bool) { return false; }
bool BASE_COMM::Write_N_Auto(std::uint8_t, std::uint16_t, std::uint16_t, const std::uint16_t*) { return false; }
bool BASE_COMM::Write_N_ASCII(std::uint8_t, std::uint16_t, std::uint16_t, const std::uint16_t*) { return false; }
bool BASE_COMM::Write_N_RTU(std::uint8_t, std::uint16_t, std::uint16_t, const std::uint16_t*) { return false; }
bool BASE_COMM::Send_Write_1(std::uint8_t, std::uint16_t, std::uint16_t) { return false; }
// Reads the shared flag, so a derived class that keeps OpenFlag up to date gets a correct answer
// without overriding this.
bool BASE_COMM::IsOpen() { return OpenFlag; }
std::string BASE_COMM::GetTxText() { return {}; }
std::string BASE_COMM::GetRxText() { return {}; }
void BASE_COMM::ClearBuffers() {}
std::int16_t BASE_COMM::GetExceptionCode() { return 0; }
void BASE_COMM::SetRetry(int) {}
int BASE_COMM::Read_Scope(std::uint8_t*, int) { return 0; }
bool BASE_COMM::IsComFailed() { return false; }
// Zero means that no link thread is at work; AwaitLinkLossSaid stops waiting as soon as it sees
// it.
int BASE_COMM::GetThreadCmd() { return 0; }
void BASE_COMM::ProcessIO() {}
void BASE_COMM::SetThreadCmd(int) {}
TComThrd* BASE_COMM::GetComThread() { return nullptr; }
int BASE_COMM::GetCounter() { return 0; }
// Returns its argument, null included, and on the plain object hands out an all-zero record.
DCB* BASE_COMM::GetDCB(DCB* out) {
    if (out) *out = DCB{};
    return out;
}
void BASE_COMM::SetNotify(HWND, std::uint32_t) {}
void BASE_COMM::SetScopeBuffers(CQueue_Short*, CQueue_Short*, CQueue_Short*, CQueue_Short*) {}
void BASE_COMM::StopScopeStream() {}
void BASE_COMM::ClearErrCounters() {}
void BASE_COMM::SetNotifyCount(int) {}
// Null on the plain object, as with GetStatCounters, so test the pointer before indexing it.
std::int32_t* BASE_COMM::GetErrCounters() { return nullptr; }
std::int32_t* BASE_COMM::GetStatCounters() { return nullptr; }
void BASE_COMM::GetReserved(int* out) {
    if (out) *out = 0;
}

// ---- register operations ----

void BASE_COMM::ReopenAfterFailure() {
    // The failed try's code stays the one to report when the port comes back.
    const std::int32_t code = ErrCode;
    // Closing comes first because the Modbus class refuses InitCom while OpenFlag is set. The
    // result does not matter here.
    CloseCom();
    Sleep(5);
    if (InitCom(PortIndex, BaudIndex, ProtocolIndex)) {
        // InitCom writes its own codes even when it succeeds. After a failed RTU read with
        // 1212006, a good reopening leaves 1101000, and without this line the read failure would
        // be reported as a set-up code.
        ErrCode = code;
        // Re-arms the notice, so that a later loss of the port is posted again.
        m_portLostSaid = false;
        return;
    }
    SayPortLost();
}

// The on-line test stands before the exchange on purpose: off-line, the flag stays clear, and the
// loss can still be said once the program is on-line. The exchange tests and sets in one step, so
// two threads that find the loss together post one message.
void BASE_COMM::SayPortLost() {
    // The port is gone (the cable's bridge pulled, the device removed): the
    // main window goes off-line as it does when the streaming link loses its
    // port, rather than showing "ON Line" over a closed port.
    if (gOnLine.load() && !m_portLostSaid.exchange(true))
        PostMessage(gMainNotifyHandle.load(), MSG_COMM_EVENT, ZRW_COMM_PORT, 12);  // a read failure: the link is given up
}

// Opens with the stored indexes, which must be set beforehand. The Modbus class returns false when
// its port is already open.
bool BASE_COMM::OpenCom() { return InitCom(PortIndex, BaudIndex, ProtocolIndex); }

// Goes out once and outside Retry, since there is no answer by which a try could be judged. True
// therefore does not mean that the drive accepted the value. The cast keeps the low 8 bits of
// Station: 257 would address station 1.
bool BASE_COMM::Write_1_NoReply(std::uint16_t address, std::uint16_t value) {
    return Send_Write_1(static_cast<std::uint8_t>(Station), address, value);
}

// Does not reopen between tries. Retry reopens once at the end, and only when the last failure was
// the port's own write or read.
bool BASE_COMM::Read_CFG(std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    const auto st = static_cast<std::uint8_t>(Station);
    return Retry(
        [&] { return RtuFlag ? Read_CFG_RTU(st, address, count, buf) : Read_CFG_ASCII(st, address, count, buf); },
        false);
}

// The reopening also follows the last failed try, so with RetryLimit 1 a failed read still closes
// and opens the port, and the next request finds it fresh.
bool BASE_COMM::Read_N(std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    const auto st = static_cast<std::uint8_t>(Station);
    return Retry([&] { return RtuFlag ? Read_N_RTU(st, address, count, buf) : Read_N_ASCII(st, address, count, buf); },
                 true);
}

// Fetches each value as two registers into a local array and assembles them after the whole read
// has succeeded, so a failure leaves the caller's values untouched.
bool BASE_COMM::Read_N_INT(std::uint16_t address, std::uint16_t count, std::int32_t* values) {
    // The limit comes from regs: 4 values fill its 8 words. A refusal sends nothing and leaves
    // ErrCode as it was.
    if (count > 4) {
        gLastError = "Max size of Read_N_INT() is 4!";
        return false;
    }
    std::uint16_t regs[8] = {};
    const auto st = static_cast<std::uint8_t>(Station);
    const auto n = static_cast<std::uint16_t>(2 * count);
    if (!Retry([&] { return RtuFlag ? Read_N_RTU(st, address, n, regs) : Read_N_ASCII(st, address, n, regs); }, false))
        return false;
    // Registers 0x5678, 0x1234 give 0x12345678, and 0xFFFF, 0xFFFF give -1. The widening to 32
    // unsigned bits must come before the shift, or a high word from 0x8000 up would be shifted
    // into the sign bit of an int.
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(regs[2 * i]) |
                                              (static_cast<std::uint32_t>(regs[2 * i + 1]) << 16));
    return true;
}

// In RTU the write waits for the drive's echo. When the port itself failed, Retry may open it
// again afterwards, but the value is not sent once more and the result stays false.
bool BASE_COMM::Write_1(std::uint16_t address, std::uint16_t value) {
    const auto st = static_cast<std::uint8_t>(Station);
    return Retry([&] { return RtuFlag ? Write_1_RTU(st, address, value, true) : Write_1_ASCII(st, address, value); },
                 false);
}

bool BASE_COMM::Write_N(std::uint16_t address, std::uint16_t count, const std::uint16_t* values) {
    const auto st = static_cast<std::uint8_t>(Station);
    return Retry(
        [&] { return RtuFlag ? Write_N_RTU(st, address, count, values) : Write_N_ASCII(st, address, count, values); },
        false);
}

// The counterpart of Read_N_INT with the same limit and word order: -2 is 0xFFFFFFFE and goes out
// as 0xFFFE, then 0xFFFF.
bool BASE_COMM::Write_N_INT(std::uint16_t address, std::uint16_t count, const std::int32_t* values) {
    if (count > 4) {
        gLastError = "Max size of Write_N_INT() is 4!";
        return false;
    }
    std::uint16_t regs[8] = {};
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint32_t>(values[i]);
        regs[2 * i] = static_cast<std::uint16_t>(v & 0xFFFF);
        regs[2 * i + 1] = static_cast<std::uint16_t>(v >> 16);
    }
    const auto st = static_cast<std::uint8_t>(Station);
    const auto n = static_cast<std::uint16_t>(2 * count);
    return Retry([&] { return RtuFlag ? Write_N_RTU(st, address, n, regs) : Write_N_ASCII(st, address, n, regs); },
                 false);
}

// Builds the identity in steps: identification request, firmware word, and for series 8 one more
// word from the hidden registers. A false return can leave out partly rewritten, for instance with
// a new family beside an old firmware, so callers must look at the result first.
bool BASE_COMM::GetDeviceCode(DeviceID* out) {
    const auto st = static_cast<std::uint8_t>(Station);
    std::uint16_t word = 0;
    if (Retry([&] { return RtuFlag ? Read_DeviceID_RTU(st, out) : Read_DeviceID_ASCII(st, out); }, false)) {
        // Without its firmware version the identity is not complete: a
        // failed read of P0-00 fails the whole identification.
        if (!Read_N(REG_P0_00, 1, &word)) return false;
        out->firmware = static_cast<std::int16_t>(word);
        if (out->series == 8) {
            std::uint16_t access = 0;
            if (!ReadDriveAccessWord(kHiddenAccessKey, access)) return false;
            // The access word has to be written before H1-00 is read, because that register
            // belongs to the hidden range which P2-08 opens.
            if (!Write_1(REG_P2_08, access)) return false;
            if (!Read_N(REG_H1_00, 1, &word)) return false;
            out->extra = word;
        }
        return true;
    }
    // A drive that answers register reads but not the identification
    // request is an R-family drive.
    bool ok = false;
    // Each of these rounds is a full Read_N with its own tries and reopenings: with RetryLimit 2,
    // up to 6 requests go out before the drive counts as silent.
    for (int i = 0; i < 3 && !ok; ++i) ok = Read_N(REG_P0_00, 1, &word);
    if (ok) out->firmware = static_cast<std::int16_t>(word);
    out->family = 3;
    out->series = 1;
    out->subtype = 0;
    out->extra = 0;
    return ok;
}

bool BASE_COMM::UpdateDeviceCode() { return GetDeviceCode(&Device); }

// Identifies the drive anew on each call, because the status register depends on its type. False
// stands for servo off, an unknown type and a failed read alike.
bool BASE_COMM::IsServoOn() {
    if (!UpdateDeviceCode()) return false;
    std::uint16_t address = 0;
    switch (Device.DeviceTypeCode()) {
    case DEV_R7:
    case DEV_T7:
    case DEV_R7S:  // an R7 variant: the R7 status word
        address = 0x005C;
        break;
    case DEV_R: address = 0x0011; break;
    case DEV_T: address = 0x0009; break;
    default:  // no status register known (K): taken as servo off
        return false;
    }
    std::uint16_t status = 0;
    if (!Read_N(address, 1, &status)) return false;
    // Bit 1 carries the state: a status of 0x0003 gives true, 0x0001 gives false.
    return (status & 0x0002) != 0;
}

// ---- texts ----

std::string BASE_COMM::FormatErrCode(int code) {
    char buf[64];
    // Code 1212007 splits into 1, 212 and 7 and prints as CERR#1.212.007.
    std::snprintf(buf, sizeof buf, "CERR#%d.%03d.%03d", code / 1000000, code % 1000000 / 1000, code % 1000);
    return buf;
}

std::string BASE_COMM::FunctionText(int function) {
    switch (function) {
    case FN_INITCOM: return "InitCom() Failed!";
    case FN_SETUPCOM: return "SetupCom() Failed!";
    case FN_AUTO_DETECT: return "Auto_Detect() Failed!";
    case FN_READ_N_ASCII: return "Read_N_ASCII() Failed!";
    case FN_READ_N_RTU: return "Read_N_RTU() Failed!";
    case FN_READ_SCOPE: return "Read_Scope() Failed!";
    case FN_READ_DEVICEID_ASCII: return "Read_DeviceID_ASCII() Failed!";
    case FN_READ_DEVICEID_RTU: return "Read_DeviceID_RTU() Failed!";
    case FN_READ_CFG_ASCII: return "Read_CFG_ASCII() Failed!";
    case FN_READ_CFG_RTU: return "Read_CFG_RTU() Failed!";
    case FN_WRITE_1_ASCII: return "Write_1_ASCII() Failed!";
    case FN_WRITE_1_RTU: return "Write_1_RTU() Failed!";
    case FN_WRITE_N_ASCII: return "Write_N_ASCII() Failed!";
    case FN_WRITE_N_RTU: return "Write_N_RTU() Failed!";
    default: return std::to_string(function) + " Error Code!";
    }
}

// Cause texts are kept under 1000 + cause, so cause 7 is looked up as message 1007, apart from the
// low numbers used for ordinary messages of the same section.
std::string BASE_COMM::CauseText(int cause) {
    return GetMsg("COMM", 1000 + cause, "Error Code=" + std::to_string(cause));
}

std::string BASE_COMM::ErrCodeText() const { return FormatErrCode(ErrCode); }

// Means something only right after an exception answer, since ModbusExcCode keeps its value
// through other failures. The callers here test for CAUSE_EXCEPTION first.
std::string BASE_COMM::ModbusErrText() {
    char head[32];
    std::snprintf(head, sizeof head, "[0x%02hX]: ", static_cast<unsigned short>(ModbusExcCode));
    const char* def = nullptr;
    switch (ModbusExcCode) {
    case 1: def = "Group Error: Read/Write unexisted parameter group"; break;
    case 2: def = "Parameter Error: Read/Write unexisted parameter"; break;
    case 3: def = "Value Error: Setting value is not within the setting range"; break;
    case 4: def = "Numbers of Data Error: Numbers of read and write data exceed the maximum."; break;
    case 5: def = "0 Number Error: Number of read and write data is 0."; break;
    case 6: def = "Writ the READ ONLY parameter!"; break;
    case 7:
        def =
            "Illegal Value: Although the setting value is within the setting range, it is not a legal "
            "value for this parameter. ";
        break;
    case 8: def = "Password Err ! Parameter is write Protected !"; break;
    case 9: def = "SON Protection: This parameter cannot be enabled when Servo On!"; break;
    case 0x27:
        def =
            "llegal Value: Although the setting value is within the setting range, it is not a legal "
            "value for this parameter.";
        break;
    case 0x28: def = "Password Err ! Parameter is write Protected !"; break;
    case 0x29: def = "SON Protection: This parameter cannot be enabled when Servo On! "; break;
    case 0x31: def = "Access Data Number Error! (0xF6 CMD)"; break;
    case 0x35: def = "Read Address Error : access to odd address!"; break;
    case 0x36: def = "Read Bits Error : access only 16 bits of 32-bit parameters!"; break;
    default: break;
    }
    // Codes that share an English text, such as 8 and 0x28, are still looked up under their own
    // numbers and can be translated separately.
    if (def) return head + GetMsg("MODBUS", ModbusExcCode, def);
    // An unlisted code shows both frames: 10 gives the head [0x0A] and the number 10 in decimal.
    // The buffers must still hold the failed exchange at this point.
    return head + GetMsg("COMM", 9, "Cmd Parameter Err ! Not Supported !") +
           " \nModbus Error code=" + std::to_string(ModbusExcCode) + "=>" + GetRxText() + ", Cmd=" + GetTxText();
}

std::string BASE_COMM::ErrCauseText() {
    const int cause = ErrCode % 1000;
    std::string s = ErrCodeText() + ":" + CauseText(cause);
    if (cause == CAUSE_EXCEPTION) s += " :\n" + ModbusErrText();
    return s;
}

std::string BASE_COMM::ErrFuncText() {
    const int cause = ErrCode % 1000;
    // Drops the class and then the cause: 1212009 becomes 212009 and then 212, the RTU register
    // read.
    const int function = ErrCode % 1000000 / 1000;
    std::string s = ErrCodeText() + FunctionText(function) + ":" + CauseText(cause);
    if (cause == CAUSE_EXCEPTION) s += " :\n" + ModbusErrText();
    // Opening and setting up send no request, so the buffers would show the frames of some earlier
    // exchange.
    if (function != FN_INITCOM && function != FN_SETUPCOM)
        s += "\n CMD : " + GetTxText() + "\n    IN  : " + GetRxText();
    return s;
}

// Takes the station as an argument, like the other retried forms below, so that a station can be
// probed without changing the member Station.
bool BASE_COMM::RetryDeviceID(std::uint8_t station, DeviceID* out) {
    return Retry([&] { return RtuFlag ? Read_DeviceID_RTU(station, out) : Read_DeviceID_ASCII(station, out); }, false);
}

bool BASE_COMM::RetryCFG(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return Retry(
        [&] {
            return RtuFlag ? Read_CFG_RTU(station, address, count, buf) : Read_CFG_ASCII(station, address, count, buf);
        },
        false);
}

bool BASE_COMM::RetryRead_N(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf,
                            bool reopen) {
    return Retry(
        [&] { return RtuFlag ? Read_N_RTU(station, address, count, buf) : Read_N_ASCII(station, address, count, buf); },
        reopen);
}

bool BASE_COMM::RetryWrite_1(std::uint8_t station, std::uint16_t address, std::uint16_t value) {
    return Retry(
        [&] { return RtuFlag ? Write_1_RTU(station, address, value, true) : Write_1_ASCII(station, address, value); },
        false);
}

bool BASE_COMM::RetryWrite_N(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                             const std::uint16_t* values) {
    return Retry(
        [&] {
            return RtuFlag ? Write_N_RTU(station, address, count, values)
                           : Write_N_ASCII(station, address, count, values);
        },
        false);
}

// Polls until the loss has been said, the link thread is idle or the time is up. The loss is
// tested first, so even a wait of 0 ms reports one that is already known.
bool AwaitLinkLossSaid(int ms) {
    CTimeOut t;
    // A negative time counts as 0; cast without the clamp, -1 would become a wait of some 49 days.
    t.Start(static_cast<std::uint32_t>(std::max(ms, 0)));
    for (;;) {
        if (LinkLossSaid()) return true;
        // Fetched anew in each round: the copy keeps the object alive during the test, and a
        // connection replaced meanwhile is noticed.
        const auto comm = GetComm();
        if (!comm || comm->GetThreadCmd() == 0 || t.Expired()) return false;
        Sleep(10);
    }
}

}  // namespace kivo
