// The simulated KIVO drive: answers Modbus ASCII or RTU on a pseudo-terminal the
// way a drive answers on its serial port. Core C++ only.
//
//   kivo::sim::CDriveSim sim({.station = 3, .framing = kivo::sim::Framing::ASCII});
//   sim.Start();
//   open(sim.PtyPath()) ... talk to it as to a drive ...
//
// It answers functions 3, 6, 16, 0x67 (identification) and 0xF0 (parameter
// definition), the registers of its family (16-bit R and T, 32-bit R7, T7, K and
// R7S), Modbus exceptions where the drive gives them, and injects faults on demand.
// A pty has no real line: the simulation reads the baud rate (and data bits and
// parity where the pty keeps them) that the master set on the slave side and
// takes bytes sent at another rate for line noise; with `wireTiming` it holds the
// line for each frame's time on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivo::sim {

// Faults of the scope of the 16-bit drives (SimScope.h).
enum class ScopeFault {
    None,
    BadBlockChecksum,  // the next stream blocks carry a wrong check byte
    MidBlockStart,     // the stream goes on with the tail of a block (the read starts mid-block)
    FailedBlockRead,   // the next reads of a polled block get no answer (channel, or -1: any)
};

enum class Framing { ASCII, RTU };

// The motor model of an R7 (SimMotor.h): motor parameters, identification
// run and Z-position adjustment. Off unless `on`.
struct MotorModel {
    bool on = false;
    std::uint16_t p501Word = 0;    // P2-08 word that opens P5-01; 0: any non-zero word
    std::uint16_t zWord = 0;       // P2-08 word after the unlock pair that opens H2; 0: none needed
    int identMs = 3000;            // length of an identification run
    std::uint16_t identAlarm = 0;  // not 0: the run ends in this alarm
    bool oldZadjust = false;       // H2-17's maximum is 9 (firmware without the adjustment)
    std::int32_t zStart = 1200;    // Z offset before the adjustment
    // The registers of the electrical identification (with `on`): H3-09,
    // H3-10, H3-11 (`h3_11`), H3-13 (`ratedSpeed`), H2-28 behind the unlock
    // pair; P1-12, P5-07, P5-60 and the KE set-up's parameters as plain ones.
    bool electric = false;
    std::int16_t h3_11 = 1000;
    std::int16_t ratedSpeed = 3000;
    // The streamed signals of the motor (SimMotorSignals.h), with `electric`:
    // resistance (ohm), inductance (H) and back-EMF constant.
    bool streamed = false;
    double R = 2.0, L = 0.005, KE = 0.03;
};

struct SimConfig {
    int station = 1;                 // answers this station (and never to others)
    Framing framing = Framing::RTU;  // the framing it understands
    int baud = 115200;               // the line rate it listens at
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
    std::int16_t family = 3, series = 4, subtype = 0;  // identity (default R7)
    std::int32_t firmware = 1003;                      // P0-00
    std::int32_t extra = 0;                            // R7S: register 0xFD00
    bool wizardParams = false;                         // R7: the set-up wizard's P1-55 and P2-62 and all below
    bool wireTiming = false;                           // hold the line for each frame's wire time at `baud`
    // What a drive does beyond the above:
    bool answers255 = true;        // station 255 reaches any drive (the master's "any station")
    bool identifies = true;        // answers 0x67; false: illegal function, like old firmware
    std::uint16_t accessWord = 0;  // P2-08 word that opens the hidden groups (0xFD00...); 0: any non-zero word
    // P2-08 unlock sequence: word 1 then word 2 opens the parameter access; a zero
    // word then word 2 closes it again (relock). Both 0: the drive has no sequence.
    std::uint16_t unlockWord1 = 0, unlockWord2 = 0;
    // The streaming link of the newer series (their USB port): requests come as plain
    // RTU frames, and everything the drive sends goes out in stream packets; a Modbus
    // answer is a type-0 packet. While a stream runs, an answer takes the place of
    // one sample packet (the drive's rows of that packet are lost).
    bool zrw = false;
    // The R7 password model: P5-05 (0x050A, first word 0 while a password is
    // set), P5-94 (0x05BC, protection level), P5-95/P5-96 (0x05BE/0x05C0, new
    // and entered password) and P5-97 (0x05C2): command 3 sets P5-95 when
    // P5-96 repeats it (status 0x1003), 4 clears it when P5-96 holds it
    // (status 0x1004); a wrong password is refused (exception 3) with the
    // status 0xE000 + tries left. Plain registers of their own.
    bool password = false;
    // Not 0: P4-10 (0x0414, two words) is there and takes a write only while
    // P2-08 holds this word (refused with exception 2 otherwise).
    std::uint16_t p410Enable = 0;
    // The cam side of the R7 (SimCam.h), there when the data array size (P5-10)
    // is not 0: the array, the cam parameters, the protection word at 0x050A, the P2-08 pair that burns the array (both 0:
    // none) and the time until P2-08 reads 999, and the ATTR_708 that P5-19's
    // definition answers (-1: the table's).
    int camArray = 0;
    int protection = 1;
    std::uint16_t burnWord1 = 0, burnWord2 = 0;
    int burnMs = 6000;
    int p519Attr = -1;
    // A capture armed by bit 0 of P5-39 lands this long after it (SimCapture.h).
    int captureAfterMs = 500;
    // How long each PR path of an R7 runs after P5-07 started it (SimPr.h).
    int prStepMs = 300;
    // The developer tools' registers of an R7 (SimTools.h): the P2-08 word that,
    // after the unlock pair, opens H2-15 and H2-17 (0: never); the three P2-08
    // words that open the encoder mailbox (all 0: never); the S_CMD guard word;
    // the encoder word (1..8) whose read and write answer a refusing status.
    std::uint16_t accessCode = 0;
    std::array<std::uint16_t, 3> encoderUnlock{};
    std::uint16_t scmdGuard = 0;
    int encoderRefuse = 0;
    MotorModel motor;
    // Not 0: a keypad of this device type (0x30800, 0x30801) in place of the
    // drive, with `keypadBlocks` parameter-ROM blocks (SimKeypad.h).
    std::int32_t keypad = 0;
    int keypadBlocks = 10;
    // With the encoder unlock above: the encoder's EEPROM and flash behind the
    // mailbox (SimEncoder.h) in place of the bar-code store of the tools.
    bool encoderMemory = false;
    // The drive's own digital I/O (SimDio.h): DI states under the P3-06
    // mask, DO states following forced outputs, a jog refused while the servo
    // is off. Off: those registers are whatever a test maps.
    bool dio = false;
    // Not 0 on a T: P4-10 := 7 or 8 right after this P2-08 word zeroes the
    // speed or torque offset P4-22 / P4-23 (SimDio.h).
    std::uint16_t zeroGuard = 0;
    // The plant behind the frequency-response sweep (SimSysDist.h).
    double plantFn = 300, plantZeta = 0.1;
};

// One command the encoder behind the H2 mailbox carried out (SimEncoder.h).
struct EncoderCommand {
    std::uint32_t code = 0, index = 0, data = 0;
    bool operator==(const EncoderCommand&) const = default;
};

// The developer tools' side of the drive (SimTools.h).
struct SimToolsState {
    bool h2Open = false, encoderOpen = false, scmdSet = false;
    std::uint16_t h2_15 = 0, h2_17 = 0;      // low words
    std::array<std::uint8_t, 16> encoder{};  // the encoder store (the bar code)
    std::vector<std::uint16_t> indexes;      // every index written to H2-18, in order
};

// The drive's fastest sampling: a step of 0.0625 ms.
constexpr double kMaxStreamRateHz = 16000.0;

// Sample values of a stream: channel k of row n is start[k] + step[k] * n, cut to
// 16 bits (or 32 bits for channels 1 and 2 when `wide`).
struct StreamPattern {
    std::int32_t start[4] = {0, 0, 0, 0};
    std::int32_t step[4] = {1, 1, 1, 1};
    bool wide = false;  // channels 1 and 2 as 32-bit values (bytes 0-3 and 4-7 of a block)
    // A signal of its own per channel in place of start + step * n (null: none).
    using SignalFn = std::function<std::int32_t(std::uint64_t row)>;
    SignalFn signal[4];
    // Channel 1 or 2 alone as a 32-bit value over its own and its partner's bytes.
    bool wideCh[2] = {false, false};
    // The value the drive sends for channel k (0..3) of row n.
    std::int32_t Value(int k, std::uint64_t row) const;
};

// Stream packet types the drive sends.
enum class StreamKind : std::uint8_t {
    Blocks = 9,   // 8 sample blocks of 8 bytes: ch1 @0, ch3 @2, ch2 @4, ch4 @6 (16-bit LE)
    Pairs = 10,   // 16 blocks of 4 bytes: ch1 @0, ch3 @2
    Row = 16,     // one 8-byte block and a status byte
    Status = 17,  // 10 status bytes
};
// Rows one packet of the kind carries (1 for Status).
int RowsPerPacket(StreamKind kind);

enum class StreamFault {
    None,
    BadChecksum,       // the check bytes of the next packets are wrong
    LengthOutOfRange,  // a start byte and a length byte of `arg` (101..255) before the next packets
    Gap,               // the next packets are not sent (their rows are lost)
    Noise,             // `arg` bytes of noise (no start byte among them) before the next packets
    Reply,             // an answer nobody asked for (a status answer) takes the next packets' slots
};

struct StreamStats {
    std::uint64_t rows = 0;         // rows sent in sample packets
    std::uint64_t packets = 0;      // sample packets sent (faulty ones included)
    std::uint64_t answerSlots = 0;  // packet slots taken by Modbus answers
    std::uint64_t skippedRows = 0;  // rows lost to answer slots and Gap faults
    std::uint64_t faults = 0;       // packets a stream fault touched
    std::uint64_t writeDrops = 0;   // packets the master did not take in time (pty full)
};

enum class Fault {
    None,
    NoReply,        // the request is carried out, no answer
    BadChecksum,    // the answer's CRC or LRC is wrong
    Exception,      // an exception answer with the given code; the request is not carried out
    ShortReply,     // only the first half of the answer
    GarbageBefore,  // bytes of noise before the answer
    GarbageAfter,   // bytes of noise after the answer
    Slow,           // the answer comes delayMs late
    Vanish,         // the port disappears (the pty is closed; it stays closed)
    WrongStation,   // the answer carries another station
    WrongFunction,  // the answer carries another function code
    // Faults of the line between a late or broken answer and the next one:
    LateTail,           // the first half of the answer, the rest delayMs later
    StrayByte,          // a byte with bit 7 set (the function | 0x80) right after the station
    EchoOtherRegister,  // the echo of a write (6, 16) names the next register
    EchoOtherCount,     // the echo of a write names another value (6) or count (16)
};

// One register changed by a write (functions 6 and 16, broadcasts included):
// its address, the word written, and its place in the order of all writes
// since the drive started (1, 2, ...).
struct SimWrite {
    std::uint16_t addr = 0;
    std::uint16_t value = 0;
    std::uint64_t order = 0;
    bool operator==(const SimWrite&) const = default;
};

class CDriveSim {
public:
    explicit CDriveSim(SimConfig cfg = {});
    ~CDriveSim();  // stops
    CDriveSim(const CDriveSim&) = delete;
    CDriveSim& operator=(const CDriveSim&) = delete;

    // Opens a pty pair and serves on its own thread. After a Vanish fault it
    // opens a new pair (a new path).
    bool Start();
    void Stop();
    std::string PtyPath() const;  // the device path the master opens

    // Change station, framing, line, identity live. A new series maps the new
    // family's registers at their defaults.
    void SetConfig(const SimConfig& cfg);
    SimConfig Config() const;

    // Fault on the next `count` requests (-1: until cleared, Fault::None clears);
    // exceptionCode for Fault::Exception, delayMs for Fault::Slow (an answer late
    // by delayMs) and Fault::LateTail.
    void SetFault(Fault f, int count = -1, int exceptionCode = 2, int delayMs = 0);
    // Fault `f` on every request (as SetFault with count -1) from the request
    // after the one that brings `writes` more entries into the write log: a
    // link that goes down at a known point of a sequence, whatever the timing.
    void SetFaultAfterWrites(std::size_t writes, Fault f, int exceptionCode = 2);
    // Fault `f` on every request (as SetFault with count -1) from the first
    // read (function 3) that touches register `addr`, that read included: a
    // link that goes down at a known parameter of a read. Fault::None takes
    // it away. With `count` > 0 only that many requests get the fault (a
    // drive that goes silent for a while and then answers again).
    void SetFaultFromRead(std::uint16_t addr, Fault f, int count = -1);
    // The n-th read (function 3) from now gets no answer (SimCam.h); 0: none.
    void FailReadAfter(int n);

    // Raw register access: no checks, no side effects. SetReg on an unmapped
    // address maps it as a plain register.
    std::uint16_t Reg(std::uint16_t addr) const;
    void SetReg(std::uint16_t addr, std::uint16_t value);

    // The write log: every register a write has changed, in order. SetReg and
    // refused writes leave no entry; a new table (series or firmware variant)
    // starts an empty log.
    std::vector<SimWrite> WriteLog() const;
    void ClearWriteLog();
    // Called on the drive's thread for each new entry of the log.
    void SetWriteObserver(std::function<void(const SimWrite&)> observer);
    // A write that touches register `addr` is refused with exception `code` and
    // changes nothing; code 0 takes the fault away.
    void SetRegFault(std::uint16_t addr, std::uint8_t code);
    // A write to register `addr` is answered as done but the register keeps
    // `value` (a drive that does not take a value); Unpin takes that away.
    void PinReg(std::uint16_t addr, std::uint16_t value);
    // SetReg only while the register still holds `expected` (true when set):
    // a model of the drive never overwrites what a master wrote meanwhile.
    bool SetRegIf(std::uint16_t addr, std::uint16_t expected, std::uint16_t value);
    void UnpinReg(std::uint16_t addr);
    // The monitor variable `code` reads `value` from now on (SimMonitor.h).
    void SetMonValue(int code, std::int32_t value);
    // A read that touches register `addr` is refused with exception `code`;
    // code 0 takes the fault away.
    void SetReadFault(std::uint16_t addr, std::uint8_t code);
    // Raises alarm `code` on P0-01 (register 0x0001, 0x0002 on the 32-bit
    // families) and puts it at the front of the five-entry history at 0x0400
    // (P4-00 ... P4-04). Writing 0 to P0-01 resets the current alarm.
    void SetAlarm(std::uint16_t code);
    // Servo on or off: bit 1 of the drive's status words.
    void SetServoOn(bool on);
    // The encoder behind the mailbox: every command carried out, in order,
    // and its EEPROM words.
    std::vector<EncoderCommand> EncoderCommands() const;
    // The digital I/O model (SimConfig::dio): the hardware inputs and the
    // drive's own outputs, bit n-1 for DIn / DOn.
    void SetHardwareInputs(std::uint16_t bits);
    void SetDriveOutputs(std::uint16_t bits);
    std::uint16_t EncoderEeprom(int index) const;
    void SetEncoderEeprom(int index, std::uint16_t value);

    // Streaming (SimConfig::zrw): sample packets of `kind` at `rateHz` rows per
    // second (at most kMaxStreamRateHz) for `channels` channels (the others send 0).
    // False when not in zrw mode or the rate is out of range. A running stream is
    // replaced; the row count starts again at 0.
    bool StartStream(StreamKind kind, int channels, double rateHz, const StreamPattern& pattern = {});
    void StopStream();
    bool Streaming() const;
    // Fault on the next `count` sample packets (Fault None clears).
    void SetStreamFault(StreamFault f, int count = 1, int arg = 0);
    StreamStats Stream() const;

    // Whether the P2-08 unlock sequence has opened the parameter access (and no
    // relock has closed it since), and every word written to P2-08 in order.
    bool ParamAccessOpen() const;
    std::vector<std::uint16_t> CommandWords() const;

    // What a definition reader gets from the drive for its visible groups:
    // each parameter number (group * 0x100 + index, every index below the
    // group's count) with its 16-word block of function 0xF0.
    struct Definition {
        int group = 0, index = 0;
        std::array<std::uint16_t, 16> block{};
    };
    std::vector<Definition> Definitions() const;
    int VisibleGroups() const;

    // The scope of the 16-bit drives (SimScope.h).
    void SetScopeFault(ScopeFault f, int count = 1, int channel = -1);
    void ScriptScopeCounts(int channel, const std::vector<int>& counts);
    bool ScopeStreaming() const;
    std::uint64_t ScopeBlocksSent() const;

    // The R7's data array (SimCam.h), and the copy the last burn stored.
    std::vector<std::int32_t> DataArray() const;
    void SetDataArray(const std::vector<std::int32_t>& values);
    std::vector<std::int32_t> BurnedArray() const;
    int Burns() const;
    SimToolsState ToolsState() const;
    // A write of `word` to P2-08 is refused (exception 3) from now on.
    void RefuseCommandWord(std::uint16_t word);
    // The keypad's ROM (SimConfig::keypad): register `reg` of block `block`.
    std::uint16_t KeypadReg(int block, std::uint16_t reg) const;
    void SetKeypadReg(int block, std::uint16_t reg, std::uint16_t value);

    // The motor model (MotorModel): whether an identification runs, and the Z offset.
    bool MotorIdentRunning() const;
    void SetMotorZ(std::int32_t z);

    std::uint64_t Requests() const;  // requests received and understood (for this drive)
    std::uint64_t Answers() const;   // answers put on the line (faulty ones included)

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kivo::sim
