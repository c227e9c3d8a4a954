// kivo-drivesim: a simulated KIVO drive on a pseudo-terminal. Prints the pty's
// path on one line and serves until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "DriveSim.h"
#include "SimMotorSignals.h"
#include "SimZrwScope.h"
#include "SimSysDist.h"
#include "SimGainMotor.h"

namespace {

// The caller picks the stream: --help prints to stdout and ends with 0, an unknown option prints
// to stderr and ends with 2. The text is written by hand and not derived from the option chain in
// main, so an option added or changed there needs its line here too.
void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: kivo-drivesim [--station N] [--rtu|--ascii] [--baud N] [--format 8N1]\n"
                 "                     [--series N] [--subtype N] [--firmware N] [--extra N]\n"
                 "                     [--unlock W1:W2] [--wire-timing] [--zrw [--stream TYPE:RATE[:CHANNELS]]]\n"
                 "                     [--log-writes] [--password] [--p410-enable W] [--alarm CODE]\n"
                 "                     [--array N] [--protection W] [--burn W1:W2] [--burn-ms N] [--p519-attr W]\n"
                 "                     [--access-code W] [--encoder-unlock A,B,C] [--scmd W] [--encoder-refuse N]\n"
                 "                     [--motor-data [--p501-word W] [--z-word W] [--ident-ms N] [--ident-alarm CODE]\n"
                 "                      [--old-zadjust]] [--motor R=..,L=..,KE=..,rated=..] [--encoder-memory]\n"
                 "                     [--refuse-write ADDR]... [--capture-after-ms N] [--fail-after N]\n"
                 "                     [--pr-step-ms N] [--servo-on]\n"
                 "                     [--keypad TYPE [--blocks N]]\n"
                 "                     [--dio [--di BITS]] [--zero-guard W] [--plant fn=HZ,zeta=Z] [--status-packet N]\n"
                 "  series: 1 R, 2 T, 4 R7 (default), 5 T7, 6 K, 8 R7S; R7 firmware 1010 has its\n"
                 "        own table (one parameter more, one lower maximum, one shown in hex);\n"
                 "        R7 firmware 1025 and later has the PR paths (P6-00..P7-27) and their\n"
                 "        tables and settings (P5-03..P5-09, P5-20..P5-75, P5-98, P5-99); an R7\n"
                 "        has the set-up wizard's parameters (P1-46..P1-55, P2-10..P2-62)\n"
                 "  refuse-write: a write touching register ADDR gets exception 4 (repeatable)\n"
                 "  capture-after-ms: with --array, bit 0 of P5-39 arms a capture that lands\n"
                 "        P5-38 ramp values (100, 200, ...) at P5-36 after N ms (default 500)\n"
                 "  fail-after: the N-th read (function 3) from the start gets no answer, once\n"
                 "  pr-step-ms: R7 firmware 1025 and later: N (1..63) written to P5-07 runs path N\n"
                 "        for N ms (default 300) with P5-07 reading N; a TYPE 3 path goes on with\n"
                 "        the next, a JUMP with its target, else P5-07 reads 0; 1000 stops\n"
                 "  servo-on: the drive starts with the servo on (bit 1 of P0-46)\n"
                 "  log-writes: one line per register a write changes: order, address, value\n"
                 "  format: data bits (7, 8), parity (N, E, O), stop bits (1, 2)\n"
                 "  zrw: the streaming link (answers in type-0 stream packets); --stream sends\n"
                 "        sample packets of TYPE 9, 10, 16 or 17 at RATE rows/s (up to 16000)\n"
                 "        for CHANNELS channels (default 4), ramp values\n"
                 "  alarm: the drive shows alarm CODE (and has it first in its history)\n"
                 "  unlock: the P2-08 unlock pair (W1:W2 or W1,W2, decimal or 0x hex); on R\n"
                 "        (series 1) it opens the motor data at 0x050C, 0x0505, 0x0507\n"
                 "  password: the R7 password model (P5-05, P5-94..P5-97)\n"
                 "  p410-enable: P4-10 (0x0414) takes a write only after P2-08 := W\n"
                 "  array: R7 data array size P5-10 (0, the default: no cam side); protection: the word at\n"
                 "        0x050A (0: password protection on); burn: the P2-08 pair that stores\n"
                 "        the array, P2-08 reading 999 burn-ms later (default 6000);\n"
                 "        p519-attr: ATTR_708 of P5-19's definition\n"
                 "  access-code: R7: the P2-08 word that, after the unlock pair, opens H2-15/H2-17\n"
                 "  encoder-unlock: R7: the three P2-08 words that open the encoder mailbox\n"
                 "        (H2-18..H2-22); scmd: its S_CMD guard word; encoder-refuse: the\n"
                 "        encoder word (1..8) whose commands answer a refusing status\n"
                 "  motor-data: the R7 motor data: PM-00..PM-25, H1-20, H1-33 and P1-55 behind the\n"
                 "        unlock pair, P5-01 after P2-08 := the p501 word, an identification run\n"
                 "        (PM-04 := 1, P2-30 := 1) of N ms (3000) that ends with P0-01 = 80 or\n"
                 "        the ident alarm, and the Z adjustment (H2 behind the unlock pair and\n"
                 "        the z word; old-zadjust: firmware without it)\n"
                 "  motor: with --zrw on an R7, a motor of resistance R (ohm), inductance L (H),\n"
                 "        back-EMF constant KE and rated speed (rpm) whose torque command, currents,\n"
                 "        VQS, IQS and speed stream as the motor identification reads them\n"
                 "  keypad: a keypad of device type TYPE (0x30800, 0x30801) in place of the drive,\n"
                 "        with N parameter-ROM blocks (default 10, 1..100)\n"
                 "  encoder-memory: with encoder-unlock, the encoder's EEPROM and flash behind\n"
                 "        the mailbox (series 4, 5) in place of the bar-code store\n"
                 "  dio: the drive's own digital I/O (P3-06 mask, forced outputs, jog only with\n"
                 "        the servo on); di: the hardware input bits (bit 0 = DI1)\n"
                 "  zero-guard: on a T, the P2-08 word before P4-10 := 7 / 8 zeroes P4-22 / P4-23\n"
                 "  plant: with --zrw on an R7 or T7, the plant of the frequency-response sweep\n"
                 "        (H2-28 := 3 or 7, then P3-08 := 2; default fn=300,zeta=0.1); status-packet:\n"
                 "        after N sample packets of each stream an unasked answer takes a slot\n"
                 "  --model motor [--jl R] [--tune-word W] [--tune-never]: a motor with load\n"
                 "        (JL/Jm = R, default 4) behind the software inputs, jog, the\n"
                 "        two-position tests and the monitors of the gain panel; on T the\n"
                 "        auto tuning (armed after P2-08 := W; never ending with --tune-never)\n");
}

// Two 16-bit words as W1:W2 or W1,W2 (decimal or 0x hex).
bool ParsePair(const char* s, std::uint16_t& w1, std::uint16_t& w2) {
    // %i takes decimal and 0x hex, and reads a leading 0 as octal. A negative number turns into a
    // huge unsigned value, so the 0xFFFF test refuses it as well: -1 becomes 0xFFFFFFFF. The colon
    // form is tried first; when it does not yield two numbers the text is scanned again from its
    // start with a comma.
    unsigned a = 0, b = 0;
    if ((std::sscanf(s, "%i:%i", reinterpret_cast<int*>(&a), reinterpret_cast<int*>(&b)) != 2 &&
         std::sscanf(s, "%i,%i", reinterpret_cast<int*>(&a), reinterpret_cast<int*>(&b)) != 2) ||
        a > 0xFFFF || b > 0xFFFF)
        return false;
    // The outputs are written only after both words passed, so a failed parse leaves the caller's
    // configuration as it was.
    w1 = static_cast<std::uint16_t>(a);
    w2 = static_cast<std::uint16_t>(b);
    return true;
}

// Reads one whole number within lo..hi, both included, and leaves `out` alone on failure. Base 0
// lets the prefix decide: 0x1F is 31 and 010 is 8.
bool ToInt(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise make a good number fail.
    errno = 0;
    const long v = std::strtol(s, &end, 0);
    // `end == s` catches text without digits, such as an empty argument, and `*end` catches
    // leftovers, so 12x is refused and not read as 12.
    if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseFormat(const std::string& f, kivo::sim::SimConfig& cfg) {
    if (f.size() != 3) return false;
    if (f[0] != '7' && f[0] != '8') return false;
    // toupper is defined only for unsigned char values and EOF, hence the inner cast. The parity
    // letter may come in either case, and 7e1 is stored as 7, E and 1.
    const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(f[1])));
    if (parity != 'N' && parity != 'E' && parity != 'O') return false;
    if (f[2] != '1' && f[2] != '2') return false;
    // All three characters have been checked by now, so cfg never takes half a format, and
    // subtracting '0' gives the digit's value.
    cfg.dataBits = f[0] - '0';
    cfg.parity = parity;
    cfg.stopBits = f[2] - '0';
    return true;
}

}  // namespace

// "TYPE:RATE[:CHANNELS]"
bool ParseStream(const std::string& text, kivo::sim::StreamKind& kind, double& rate, int& channels) {
    // For 9:16000:4 the scan gives type 9, rate 16000 and the rest ":4", from which the channel
    // count is read. Without a third part the scan matches two fields, `rest` stays empty and the
    // count is 4. The width 63 leaves room for the terminating zero in the 64 characters.
    int type = 0;
    char rest[64] = {};
    if (std::sscanf(text.c_str(), "%d:%lf%63s", &type, &rate, rest) < 2) return false;
    channels = 4;
    if (rest[0] == ':' && std::sscanf(rest + 1, "%d", &channels) != 1) return false;
    if (type != 9 && type != 10 && type != 16 && type != 17) return false;
    // The packet type doubles as the enumerator's value, so the cast is valid only after the test
    // above has limited it to the four known types.
    kind = static_cast<kivo::sim::StreamKind>(type);
    // The rate and channel count are already stored when this range test runs, so a caller must
    // not use them after a false result; main ends the program then.
    return rate > 0 && rate <= kivo::sim::kMaxStreamRateHz && channels >= 1 && channels <= 4;
}

int main(int argc, char** argv) {
    kivo::sim::SimConfig cfg;
    // The program's R7 has the set-up wizard's parameters too (P1-46..P1-55,
    // P2-10..P2-62), as a real one does; the library keeps the smaller table
    // its tests count on.
    cfg.wizardParams = true;
    bool stream = false;
    bool logWrites = false;
    bool servoOn = false;
    bool motorModel = false;
    kivo::sim::GainMotorConfig motorCfg;
    // Zero means the option was not given, for this count as well as for alarm, hardwareInputs and
    // failAfter below; the code after the loop tests for that before it applies them.
    int statusPacket = 0;
    std::uint16_t alarm = 0;
    std::uint16_t hardwareInputs = 0;
    kivo::sim::StreamKind streamKind = kivo::sim::StreamKind::Blocks;
    double streamRate = 0;
    int streamChannels = 4;
    std::vector<std::uint16_t> refusedWrites;  // writes touching these registers get exception 4
    int failAfter = 0;                         // the n-th read gets no answer
    // Options take effect from left to right, so a repeated one replaces its earlier value, except
    // --refuse-write, which collects. An option with an argument advances i itself, and the loop's
    // own ++i then moves on to the next option.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Reads the number that follows the current option, or ends the program with status 2.
        // Callers therefore need no error check, and the limits they pass must fit the type they
        // cast to, as 0..65535 does for a 16-bit register word.
        auto value = [&](long lo, long hi, long& out) {
            // The argc test has to come first: argv[argc] is a null pointer, which strtol must not
            // be given.
            if (i + 1 >= argc || !ToInt(argv[i + 1], lo, hi, out)) {
                std::fprintf(stderr, "kivo-drivesim: %s needs a number from %ld to %ld\n", a.c_str(), lo, hi);
                std::exit(2);
            }
            ++i;
        };
        long v = 0;
        if (a == "--station") {
            value(1, 255, v);
            cfg.station = static_cast<int>(v);
        } else if (a == "--rtu") {
            cfg.framing = kivo::sim::Framing::RTU;
        } else if (a == "--ascii") {
            cfg.framing = kivo::sim::Framing::ASCII;
        } else if (a == "--baud") {
            value(300, 4000000, v);
            cfg.baud = static_cast<int>(v);
        } else if (a == "--format") {
            if (i + 1 >= argc || !ParseFormat(argv[i + 1], cfg)) {
                std::fprintf(stderr, "kivo-drivesim: --format needs a format such as 8N1 or 7E1\n");
                return 2;
            }
            ++i;
        } else if (a == "--series") {
            value(1, 255, v);
            cfg.series = static_cast<std::int16_t>(v);
        } else if (a == "--subtype") {
            value(0, 255, v);
            cfg.subtype = static_cast<std::int16_t>(v);
        } else if (a == "--firmware") {
            value(0, 65535, v);
            cfg.firmware = static_cast<std::int32_t>(v);
        } else if (a == "--extra") {
            value(0, 65535, v);
            cfg.extra = static_cast<std::int32_t>(v);
        } else if (a == "--unlock") {
            if (i + 1 >= argc || !ParsePair(argv[i + 1], cfg.unlockWord1, cfg.unlockWord2)) {
                std::fprintf(stderr, "kivo-drivesim: --unlock needs WORD1:WORD2 such as 0x1234:0x5678\n");
                return 2;
            }
            ++i;
        } else if (a == "--encoder-memory") {
            cfg.encoderMemory = true;
        } else if (a == "--dio") {
            cfg.dio = true;
        } else if (a == "--di") {
            value(0, 65535, v);
            // Kept in a local because it is applied to the simulator object, which does not exist
            // until parsing is over. The alarm, the refused registers, the read to fail and the
            // servo state wait in the same way.
            hardwareInputs = static_cast<std::uint16_t>(v);
        } else if (a == "--plant") {
            double fn = 0, zeta = 0;
            // Both names are matched literally and in this order, so zeta=0.1,fn=300 is refused.
            // The plant's numbers reach cfg only when both are above zero.
            if (i + 1 >= argc || std::sscanf(argv[i + 1], "fn=%lf,zeta=%lf", &fn, &zeta) != 2 || fn <= 0 || zeta <= 0) {
                std::fprintf(stderr, "kivo-drivesim: --plant needs fn=HZ,zeta=Z such as fn=300,zeta=0.1\n");
                return 2;
            }
            ++i;
            cfg.plantFn = fn;
            cfg.plantZeta = zeta;
        } else if (a == "--status-packet") {
            value(1, 1000000, v);
            statusPacket = static_cast<int>(v);
        } else if (a == "--zero-guard") {
            value(1, 65535, v);
            cfg.zeroGuard = static_cast<std::uint16_t>(v);
        } else if (a == "--password") {
            cfg.password = true;
        } else if (a == "--p410-enable") {
            value(0, 65535, v);
            cfg.p410Enable = static_cast<std::uint16_t>(v);
        } else if (a == "--array") {
            value(0, 4096, v);
            cfg.camArray = static_cast<int>(v);
        } else if (a == "--protection") {
            value(0, 65535, v);
            cfg.protection = static_cast<int>(v);
        } else if (a == "--burn") {
            if (i + 1 >= argc || !ParsePair(argv[i + 1], cfg.burnWord1, cfg.burnWord2)) {
                std::fprintf(stderr, "kivo-drivesim: --burn needs WORD1:WORD2 such as 0x1234:0x5678\n");
                return 2;
            }
            ++i;
        } else if (a == "--burn-ms") {
            value(0, 600000, v);
            cfg.burnMs = static_cast<int>(v);
        } else if (a == "--p519-attr") {
            value(0, 65535, v);
            cfg.p519Attr = static_cast<int>(v);
        } else if (a == "--access-code") {
            value(0, 65535, v);
            cfg.accessCode = static_cast<std::uint16_t>(v);
        } else if (a == "--scmd") {
            value(0, 65535, v);
            cfg.scmdGuard = static_cast<std::uint16_t>(v);
        } else if (a == "--encoder-refuse") {
            value(0, 8, v);
            cfg.encoderRefuse = static_cast<int>(v);
        } else if (a == "--encoder-unlock") {
            int w[3] = {};
            // The words are scanned as plain ints, so each needs its own check for 0..0xFFFF
            // before the cast; without it 0x10011 would be cut down to 0x11 unnoticed.
            if (i + 1 >= argc || std::sscanf(argv[i + 1], "%i,%i,%i", &w[0], &w[1], &w[2]) != 3 || w[0] < 0 ||
                w[0] > 0xFFFF || w[1] < 0 || w[1] > 0xFFFF || w[2] < 0 || w[2] > 0xFFFF) {
                std::fprintf(stderr, "kivo-drivesim: --encoder-unlock needs A,B,C such as 0x11,0x22,0x33\n");
                return 2;
            }
            for (int k = 0; k < 3; ++k)
                cfg.encoderUnlock[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(w[k]);
            ++i;
        } else if (a == "--keypad") {
            // The range admits just the two device types 0x30800 and 0x30801; in decimal they are
            // 198656 and 198657.
            value(0x30800, 0x30801, v);
            cfg.keypad = static_cast<std::int32_t>(v);
        } else if (a == "--blocks") {
            value(1, 100, v);
            cfg.keypadBlocks = static_cast<int>(v);
        } else if (a == "--alarm") {
            value(0, 65535, v);
            alarm = static_cast<std::uint16_t>(v);
        } else if (a == "--motor-data") {
            cfg.motor.on = true;
        } else if (a == "--motor") {
            if (i + 1 >= argc || !kivo::sim::ParseMotorOption(argv[i + 1], cfg.motor)) {
                std::fprintf(stderr,
                             "kivo-drivesim: --motor needs R=..,L=..,KE=..,rated=.. such as "
                             "R=2.0,L=0.005,KE=0.03,rated=3000\n");
                return 2;
            }
            ++i;
        } else if (a == "--p501-word") {
            value(0, 65535, v);
            cfg.motor.p501Word = static_cast<std::uint16_t>(v);
        } else if (a == "--z-word") {
            value(0, 65535, v);
            cfg.motor.zWord = static_cast<std::uint16_t>(v);
        } else if (a == "--ident-ms") {
            value(0, 600000, v);
            cfg.motor.identMs = static_cast<int>(v);
        } else if (a == "--ident-alarm") {
            value(1, 65535, v);
            cfg.motor.identAlarm = static_cast<std::uint16_t>(v);
        } else if (a == "--old-zadjust") {
            cfg.motor.oldZadjust = true;
        } else if (a == "--capture-after-ms") {
            value(0, 600000, v);
            cfg.captureAfterMs = static_cast<int>(v);
        } else if (a == "--fail-after") {
            value(1, 1000000000, v);
            failAfter = static_cast<int>(v);
        } else if (a == "--pr-step-ms") {
            value(1, 600000, v);
            cfg.prStepMs = static_cast<int>(v);
        } else if (a == "--servo-on") {
            servoOn = true;
        } else if (a == "--refuse-write") {
            value(0, 0xFFFF, v);
            refusedWrites.push_back(static_cast<std::uint16_t>(v));
        } else if (a == "--wire-timing") {
            cfg.wireTiming = true;
        } else if (a == "--zrw") {
            cfg.zrw = true;
            // The streaming link is set up with RTU framing here. Because options apply in order,
            // a framing option placed after --zrw replaces this setting.
            cfg.framing = kivo::sim::Framing::RTU;
        } else if (a == "--stream") {
            if (i + 1 >= argc || !ParseStream(argv[i + 1], streamKind, streamRate, streamChannels)) {
                std::fprintf(stderr, "kivo-drivesim: --stream needs TYPE:RATE[:CHANNELS] such as 9:16000:4\n");
                return 2;
            }
            ++i;
            // Only noted here. The stream itself starts after the pseudo-terminal is open and the
            // streaming registers are mapped, so --stream may stand before or after --zrw on the
            // command line.
            stream = true;
        } else if (a == "--model") {
            // The model's name is a required argument, and motor is the only one accepted.
            if (i + 1 >= argc || std::string(argv[i + 1]) != "motor") {
                std::fprintf(stderr, "kivo-drivesim: --model knows only: motor\n");
                return 2;
            }
            ++i;
            motorModel = true;
        } else if (a == "--jl") {
            value(0, 1000, v);
            // Whole ratios only, since the number passes through ToInt: 4 is taken, 2.5 is
            // refused.
            motorCfg.jl = static_cast<double>(v);
        } else if (a == "--tune-word") {
            value(0, 65535, v);
            motorCfg.tuneWord = static_cast<std::uint16_t>(v);
        } else if (a == "--tune-never") {
            motorCfg.tuneNever = true;
        } else if (a == "--log-writes") {
            logWrites = true;
        } else if (a == "--help" || a == "-h") {
            // Returns as soon as it is met, so options after it are not looked at, while a wrong
            // option before it has already ended the program.
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "kivo-drivesim: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Block the stop signals before the server thread starts, so that only
    // sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the signal mask of the thread that creates it. Everything that may
    // start a thread must therefore stay below this call; a thread with the signals unblocked
    // could take SIGINT or SIGTERM with the default action and end the process without the orderly
    // stop at the end.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kivo::sim::CDriveSim sim(cfg);
    // The alarm, servo state, faults and inputs are set before Start, so they are in place for the
    // first request a master sends.
    if (alarm != 0) sim.SetAlarm(alarm);
    if (servoOn) sim.SetServoOn(true);
    // Each address from --refuse-write is given exception code 4.
    for (std::uint16_t r : refusedWrites) sim.SetRegFault(r, 4);
    if (failAfter > 0) sim.FailReadAfter(failAfter);
    if (hardwareInputs != 0) sim.SetHardwareInputs(hardwareInputs);
    // Stays empty without --log-writes. The same function object goes to the simulator as its
    // write observer and to the motor model, so both receive it whether it is empty or not.
    std::function<void(const kivo::sim::SimWrite&)> logger;
    if (logWrites)
        logger = [](const kivo::sim::SimWrite& w) {
            // The cast makes the order number match %llu whatever integer type it has. Flushing
            // each line lets a program that reads the log through a pipe see a write when it
            // happens, not when the buffer fills.
            std::printf("write %llu: 0x%04X = 0x%04X\n", static_cast<unsigned long long>(w.order), w.addr, w.value);
            std::fflush(stdout);
        };
    sim.SetWriteObserver(logger);
    // Both helpers are built on a reference to sim. Being declared after it, they are destroyed
    // before it on every return from here on, which must stay so if these declarations are moved.
    std::unique_ptr<kivo::sim::CSimGainMotor> motor;
    std::unique_ptr<kivo::sim::CSimStatusPacket> statusPackets;
    if (motorModel) motor = std::make_unique<kivo::sim::CSimGainMotor>(sim, motorCfg, logger);
    // The message uses errno, so no other call that might change it belongs between the failed
    // Start and strerror.
    if (!sim.Start()) {
        std::fprintf(stderr, "kivo-drivesim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    // A launching program reads this line to learn where to connect. std::endl flushes it, since
    // output to a pipe is otherwise buffered and the reader would wait while the simulator runs
    // on.
    std::cout << sim.PtyPath() << std::endl;
    // The scope and sweep registers belong to the streaming link and are mapped only for it. For
    // the same reason --status-packet has no effect without --zrw.
    if (cfg.zrw) {
        kivo::sim::MapZrwScopeRegisters(sim);
        kivo::sim::MapSysDistRegisters(sim);
        if (statusPacket > 0) statusPackets = std::make_unique<kivo::sim::CSimStatusPacket>(sim, statusPacket);
    }
    // StartStream is called only when --stream was given. Its failure ends the program with 2, the
    // status used for wrong options, after stopping the simulator that is already running.
    if (stream && !sim.StartStream(streamKind, streamChannels, streamRate)) {
        std::fprintf(stderr, "kivo-drivesim: --stream needs --zrw\n");
        sim.Stop();
        return 2;
    }

    int sig = 0;
    // Sleeps here until one of the two blocked signals arrives; the simulator's own threads do the
    // serving meanwhile. Which signal it was makes no difference to what follows.
    sigwait(&stopSignals, &sig);
    // The helpers go first, while the simulator they refer to is still running: the status packet
    // sender owns a thread that works on sim. Only then is the simulator itself stopped.
    statusPackets.reset();
    motor.reset();
    sim.Stop();
    return 0;
}
