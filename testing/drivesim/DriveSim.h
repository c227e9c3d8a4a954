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

#include <cstdint>
#include <memory>
#include <string>

namespace kivo::sim {

enum class Framing { ASCII, RTU };

struct SimConfig {
    int station = 1;                 // answers this station (and never to others)
    Framing framing = Framing::RTU;  // the framing it understands
    int baud = 115200;               // the line rate it listens at
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
    std::int16_t family = 3, series = 4, subtype = 0;  // identity (default R7)
    std::int32_t firmware = 1003;    // P0-00
    std::int32_t extra = 0;          // R7S: register 0xFD00
    bool wireTiming = false;         // hold the line for each frame's wire time at `baud`
    // What a drive does beyond the above:
    bool answers255 = true;          // station 255 reaches any drive (the master's "any station")
    bool identifies = true;          // answers 0x67; false: illegal function, like old firmware
    std::uint16_t accessWord = 0;    // P2-08 word that opens the hidden groups (0xFD00...); 0: any non-zero word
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
    // exceptionCode for Fault::Exception, delayMs for Fault::Slow.
    void SetFault(Fault f, int count = -1, int exceptionCode = 2, int delayMs = 0);

    // Raw register access: no checks, no side effects. SetReg on an unmapped
    // address maps it as a plain register.
    std::uint16_t Reg(std::uint16_t addr) const;
    void SetReg(std::uint16_t addr, std::uint16_t value);

    std::uint64_t Requests() const;  // requests received and understood (for this drive)
    std::uint64_t Answers() const;   // answers put on the line (faulty ones included)

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kivo::sim
