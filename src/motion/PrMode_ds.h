// The path editor's work on its parameter set: taking the pages into the set
// (the path page, the Speed/Time tables, the Global and Homing settings) with
// their input checks, and writing paths and pages to the drive under the
// COM-port lock. No window code: the window reads its controls into the
// page structs below and shows what these return.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "motion/PrWords.h"

namespace kivo {

class CPara_Info;
class PARA_CLASS;

// Appends a line to the editor's trace.
using PrTrace = std::function<void(const std::string&)>;

inline constexpr int kPrMemoMax = 140;  // characters of a path memo

// Record of P<group>-<index> in the set (group = array index of a visible group); null when none.
CPara_Info* PrRecord(PARA_CLASS& set, int group, int index);
const CPara_Info* PrRecord(const PARA_CLASS& set, int group, int index);
// The words of path n (0..63); false when the set lacks them (then 0, 0).
bool PrPathWords(const PARA_CLASS& set, int n, std::uint32_t& pdef, std::int32_t& pdat);
// Display text of `value` as a value of P<group>-<index>; empty when the set
// has no such parameter.
std::string PrFormatValue(const PARA_CLASS& set, int group, int index, std::int64_t value);

// The path page into path n: composes the words, stores a changed word with
// its modified mark (and a trace line), and the memo unless it is null (the
// placeholder shows). Throws PrInputError.
PR_COMPOSED PrCheckPath(PARA_CLASS& set, int n, const PR_PAGE& page, const std::string* memo,
                        const std::string& dataCaption, const PrTrace& trace = {});

// Speed/Time page: texts of the ACC/DEC, delay and speed edits.
using PrTableTexts = std::array<std::array<std::string, kPrTableSize>, 3>;
// Each entry against its definition's limits, in the order ACC i, DLY i,
// SPD i; entries before a refused one stay stored. Throws PrInputError.
void PrCheckTables(PARA_CLASS& set, const PrTableTexts& texts);

struct PR_GLOBAL_PAGE {
    std::string p1_44, p1_45, p5_08, p5_09;
    std::array<int, 6> p5_03{};  // PL, NL, SPL, SNL, OVF, STP list indexes (-1: none)
    std::array<int, 4> p5_98{}, p5_99{};
};
void PrCheckGlobal(PARA_CLASS& set, const PR_GLOBAL_PAGE& page, const PrTrace& trace = {});

struct PR_HOMING_PAGE {
    int x = -1, y = -1, z = -1;  // P5-04 mode lists (-1 contributes 0)
    int path = -1, acc = -1, dec1 = -1, dly = -1, boot = -1;
    int dec2 = 0;  // kept from the show
    std::string p5_05, p5_06, p6_01;
};
void PrCheckHoming(PARA_CLASS& set, const PR_HOMING_PAGE& page, const PrTrace& trace = {});

// ---- the path page's time labels ----
// How long a ramp of the ACC/DEC table entry `rampMs` takes at a speed,
// relative to 3000 r/min: a SPEED path's target in 0.1 r/min, a POSITION
// path's speed entry as stored with `d` decimal places (r/min).
double PrSpeedRampMs(std::int64_t rampMs, std::int32_t speed01);
double PrPositionRampMs(std::int64_t rampMs, std::int64_t speedRaw, int d);
// "Time=%0.3f ms", always with a decimal point.
std::string PrTimeText(double ms);

// ---- clipboard and reordering of paths ----
// Each changes path words of the set (and moves the memos with their paths)
// and marks the records it changed. The result lists the paths whose tree
// buttons show a changed type.
std::vector<int> PrPaste(PARA_CLASS& set, int n, std::uint32_t pdef, std::int32_t pdat);
std::vector<int> PrClean(PARA_CLASS& set, int n);
// Paths n..62 move to n+1..63 (the old PR#63 is lost), n is cleaned.
std::vector<int> PrInsert(PARA_CLASS& set, int n);
// Path n changes place with n-1 (up) or n+1 (down); nothing at the ends.
std::vector<int> PrMove(PARA_CLASS& set, int n, bool up);

// The symbol of a path button: what the path does at its end, drawn in the
// area (left, top)-(right, bottom) beside the caption. A path of TYPE 0 has
// only the filled area.
struct PR_LINE {
    int x1, y1, x2, y2;
    bool operator==(const PR_LINE&) const = default;
};
struct PR_SYMBOL {
    bool defined = false;
    std::vector<PR_LINE> lines;
    std::string text;  // JUMP: "Pr" + the target
    int textX = 0, textY = 0;
};
PR_SYMBOL PrPathSymbol(std::uint32_t pdef, const std::string& pdatText, int left, int top, int right, int bottom);

// The parameters (group, index) that a write of one part carries: 0 the
// Speed/Time tables, 1 the Global settings, 2 the Homing settings, 3 every
// path; PrPathParams the two words of path n.
std::vector<std::pair<int, int>> PrPartParams(int part);
// "P5-55": the name of P<group>-<index> in the editor's texts.
std::string PrParamName(int group, int index);
std::vector<std::pair<int, int>> PrPathParams(int n);

// Writing PR#01 .. PR#63 to the connected drive (owner 0x20C) in a thread
// other than the window's, so that the window stays painted and can say which
// path is being written. The words are taken from the set when the job is
// made; Run() writes them in order under one hold of the lock and stops at
// the first path that fails (a drive that stops answering costs one time-out,
// not one per path). The set is touched only by TakeWritten(), in the
// window's thread.
class CPrAllPathsJob {
public:
    explicit CPrAllPathsJob(const PARA_CLASS& set);
    // Writes the paths (any thread; once).
    void Run();
    // The path being written (1..63); 0 before the first.
    int At() const { return m_at.load(); }
    // PR#01 .. PR#Written() are on the drive.
    int Written() const { return m_written.load(); }
    // Run() has returned.
    bool Finished() const { return m_finished.load(); }
    // After Finished(): every path written; else Error() names the path that failed.
    bool Ok() const { return Finished() && m_written.load() == kPrPathCount; }
    std::string Error() const;
    // Clears the modified marks of the paths written since the last call and
    // returns their numbers.
    std::vector<int> TakeWritten(PARA_CLASS& set);

private:
    struct Words {
        bool present = false;
        std::string missing;  // why not, when not present
        std::uint16_t w[4] = {};
    };
    const std::string m_title;  // of the failure text, looked up in the window's thread
    std::array<Words, kPrPathCount + 1> m_words{};
    std::atomic<int> m_at{0}, m_written{0};
    std::atomic<bool> m_finished{false};
    int m_taken = 0;
    mutable std::mutex m_mutex;
    std::string m_error;
};

// Writes paths and pages of `set` to the connected drive (owner 0x20C).
// Every write is one register block; a block the drive refuses leaves the
// page's other blocks to go, any other failure (no answer, a garbled one)
// ends the page there. After a write that succeeded the
// modified marks of the parameters it carried are cleared (a failed write
// keeps them), and `refresh` is told the tree button (category, item) to
// show again. The results are false with the reason in gLastError.
class CPrWriter {
public:
    using Refresh = std::function<void(int category, int item)>;
    // Made in the window's thread (the failure titles are looked up there);
    // the writes may then run in another.
    explicit CPrWriter(PARA_CLASS& set, Refresh refresh = {});

    bool WritePath(int n);  // path n's four registers
    bool WriteAllPaths();   // PR#01 .. PR#63, up to the first path that fails
    bool WriteTables();     // the 48 table entries in 24 pairs
    bool WriteGlobal();     // P1-44/45, P5-03, P5-08/09, P5-98/99
    bool WriteHoming();     // P5-04..06, P6-00/01

private:
    struct Block {
        int group, index, count;  // `count` consecutive parameters
    };
    // One block under the held lock; false with gLastError.
    bool WriteBlock(const Block& b);
    bool WritePage(const Block* blocks, int n, const std::string& title, int category, int items);
    PARA_CLASS& m_set;
    Refresh m_refresh;
    const std::string m_timeTitle, m_globalTitle, m_homeTitle;
};

}  // namespace kivo
