/*
 * Turns the entries of the PR path, table, general and homing pages into raw values of a parameter
 * set, reorders paths inside that set, and sends the values to the drive. Data passes in two
 * stages: the checking functions and the path commands store into the set's records and mark them
 * modified, then the writers read those records, split them into 16-bit words and clear the mark
 * once the drive has taken them. Bad input leaves as a PrInputError, while a failed drive write is
 * reported through gLastError or the job's own error text. The full path write is a job that works
 * on a snapshot of the set, so progress comes back to the set by a separate call.
 */
#include "motion/PrMode_ds.h"

#include <charconv>
#include <vector>

#include "link/ComLock.h"
#include "motion/PrTools.h"
#include "link/Comm_base.h"
#include "params/ParaThread.h"
#include "params/Para_ds.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::string Pname(int group, int index) {
    return "P" + std::to_string(group) + "-" + std::string(index < 10 ? "0" : "") + std::to_string(index);
}

// Throws instead of returning null, so callers can use the result directly. The reference points
// into the set itself, not to a copy.
CPara_Info& Need(PARA_CLASS& set, int group, int index) {
    CPara_Info* r = PrRecord(set, group, index);
    if (!r) throw PrInputError(Pname(group, index) + " is not in the parameter set!");
    return *r;
}

// Keeps the low 32 bits, so 4294967295 is stored as the bit pattern of -1. The modified mark is
// set even when the value is unchanged; a caller that cares has to compare first, as PrCheckPath
// does.
void Store(CPara_Info& rec, std::int64_t v) {
    rec.SetValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    rec.bModified = 1;
}

// The number conversion of the settings pages: the text scaled exactly by the
// parameter's decimal places, within 32 bits.
bool Convert(const CPara_Info& rec, const std::string& text, std::int64_t& v) {
    // The upper bound follows the signedness: both limits still fit the 32 bits that Store keeps.
    return PrScaleText(text, rec.GetDecimals(), v, INT32_MIN, rec.IsUnsigned() ? UINT32_MAX : INT32_MAX);
}

std::string TraceLine(const std::string& name, std::int64_t v) {
    return name + " new V=" + std::to_string(v) + " Modify=true";
}

}  // namespace

// The position found within the group is what GetPara takes, not the parameter's own index. A
// parameter that is not found gives null.
CPara_Info* PrRecord(PARA_CLASS& set, int group, int index) {
    int pos = -1;
    if (!CParaThread::Find_Para_Index(nullptr, &set, group, index, pos)) return nullptr;
    return set.GetPara(group, pos);
}

const CPara_Info* PrRecord(const PARA_CLASS& set, int group, int index) {
    int pos = -1;
    if (!CParaThread::Find_Para_Index(nullptr, &set, group, index, pos)) return nullptr;
    return set.GetPara(group, pos);
}

// A path is two neighbouring parameters, the definition and then its data. A missing record reads
// as 0 and makes the result false, but the other word is still filled in.
bool PrPathWords(const PARA_CLASS& set, int n, std::uint32_t& pdef, std::int32_t& pdat) {
    const PR_PARAM p = PrPathParam(n);
    const CPara_Info* d = PrRecord(set, p.group, p.index);
    const CPara_Info* a = PrRecord(set, p.group, p.index + 1);
    pdef = d ? static_cast<std::uint32_t>(d->GetValue()) : 0;
    pdat = a ? static_cast<std::int32_t>(a->GetValue()) : 0;
    return d && a;
}

std::string PrFormatValue(const PARA_CLASS& set, int group, int index, std::int64_t value) {
    const CPara_Info* rec = PrRecord(set, group, index);
    if (!rec) return "";
    // The value is formatted through a copy of the record, so its decimals and format apply while
    // the set's own value and mark stay as they are.
    CPara_Info scratch = *rec;
    scratch.SetValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    return scratch.GetValueText();
}

// Both records are looked up before anything is stored, so a missing one leaves the set untouched.
// The current data word is handed to ComposePrPath, and a word is stored only when the composed
// one differs, which keeps unedited paths from being marked modified.
PR_COMPOSED PrCheckPath(PARA_CLASS& set, int n, const PR_PAGE& page, const std::string* memo,
                        const std::string& dataCaption, const PrTrace& trace) {
    const PR_PARAM p = PrPathParam(n);
    CPara_Info& def = Need(set, p.group, p.index);
    CPara_Info& dat = Need(set, p.group, p.index + 1);
    const PR_COMPOSED c = ComposePrPath(page, set, static_cast<std::int32_t>(dat.GetValue()), dataCaption);
    if (static_cast<std::uint32_t>(def.GetValue()) != c.pdef) {
        Store(def, c.pdef);
        if (trace) trace("Now Set P" + std::to_string(p.group) + "-" + std::to_string(p.index) + " Modify=true");
    }
    if (static_cast<std::int32_t>(dat.GetValue()) != c.pdat) {
        Store(dat, static_cast<std::uint32_t>(c.pdat));
        if (trace) trace("Now Set P" + std::to_string(p.group) + "-" + std::to_string(p.index + 1) + " Modify=true");
    }
    // A null memo keeps the stored one. A longer text is cut to kPrMemoMax characters, and a path
    // number without a memo slot is skipped.
    if (memo && n >= 0 && n < kPathMemoCount) set.asPrMemo[static_cast<std::size_t>(n)] = memo->substr(0, kPrMemoMax);
    return c;
}

// Goes row by row, taking the acceleration, delay and speed entry of one row before the next row.
// Each value is stored as soon as it passes, so when row 3 throws, rows 0 to 2 are already in the
// set.
void PrCheckTables(PARA_CLASS& set, const PrTableTexts& texts) {
    static const char* const kNotNumber[3] = {"ADC/DEC Time #", "DLY Time #", "SPD Time #"};
    static const char* const kOutOfRange[3] = {"ADC/DEC Time #", "ADLY Time #", "SPD Time #"};
    static const PrTable kTables[3] = {PrTable::Acc, PrTable::Delay, PrTable::Speed};
    for (int i = 0; i < kPrTableSize; ++i) {
        for (int t = 0; t < 3; ++t) {
            CPara_Info& rec = Need(set, 5, PrTableIndex(kTables[t], i));
            const std::string& text = texts[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
            std::int64_t v = 0;
            // The bounds are far wider than 32 bits on purpose of the messages: a number that is
            // merely too large still converts here and is then reported as out of range below, not
            // as an input error.
            if (!PrScaleText(text, rec.GetDecimals(), v, INT64_MIN / 2, INT64_MAX / 2))
                throw PrInputError(kNotNumber[t] + std::to_string(i) + " " + GetMsg(kPrSection, 16, "Input Error!"));
            if (v > rec.GetMax() || v < rec.GetMin())
                throw PrInputError(kOutOfRange[t] + std::to_string(i) + " " +
                                   GetMsg(kPrSection, 34, "out of max/min range!"));
            Store(rec, v);
        }
    }
}

// All fields are tested and all typed texts converted before the first Store, so a refused entry
// leaves the set unchanged. A negative field counts as not valid and is refused.
void PrCheckGlobal(PARA_CLASS& set, const PR_GLOBAL_PAGE& page, const PrTrace& trace) {
    for (int f : page.p5_03)
        if (f < 0) throw PrInputError("P5-03 Input Error!");
    for (int f : page.p5_98)
        if (f < 0) throw PrInputError("P5-98 Input Error!");
    for (int f : page.p5_99)
        if (f < 0) throw PrInputError("P5-99 Input Error!");
    const std::uint32_t p5_03 = ComposeP5_03(page.p5_03);
    const std::uint32_t p5_98 = ComposeEvents(page.p5_98);
    const std::uint32_t p5_99 = ComposeEvents(page.p5_99);
    struct Entry {
        int g, i;
        const std::string* text;
        std::int64_t v;
    };
    Entry typed[4] = {{1, 44, &page.p1_44, 0}, {1, 45, &page.p1_45, 0}, {5, 8, &page.p5_08, 0}, {5, 9, &page.p5_09, 0}};
    for (Entry& e : typed)
        if (!Convert(Need(set, e.g, e.i), *e.text, e.v)) throw PrInputError(Pname(e.g, e.i) + " Input Error!");
    // Copies the typed entries by value, so it has to come after the loop that fills in their v.
    // Its order is the order of storing and of the trace lines.
    const Entry all[7] = {typed[0],
                          typed[1],
                          {5, 3, nullptr, p5_03},
                          typed[2],
                          typed[3],
                          {5, 98, nullptr, p5_98},
                          {5, 99, nullptr, p5_99}};
    for (const Entry& e : all) {
        Store(Need(set, e.g, e.i), e.v);
        if (trace) trace(TraceLine(Pname(e.g, e.i), e.v));
    }
}

// Works in the same two steps as PrCheckGlobal: compose and convert everything first, then store
// and trace in parameter order.
void PrCheckHoming(PARA_CLASS& set, const PR_HOMING_PAGE& page, const PrTrace& trace) {
    const std::uint32_t p5_04 = ComposeP5_04(page.x, page.y, page.z);
    for (int f : {page.path, page.acc, page.dec1, page.dly, page.boot})
        if (f < 0) throw PrInputError("P6-00 Input Error!");
    const std::uint32_t p6_00 = ComposeP6_00({page.path, page.acc, page.dec1, page.dec2, page.dly, page.boot});
    struct Entry {
        int g, i;
        const std::string* text;
        std::int64_t v;
    };
    Entry typed[3] = {{5, 5, &page.p5_05, 0}, {5, 6, &page.p5_06, 0}, {6, 1, &page.p6_01, 0}};
    for (Entry& e : typed)
        if (!Convert(Need(set, e.g, e.i), *e.text, e.v)) throw PrInputError(Pname(e.g, e.i) + " Input Error!");
    const Entry all[5] = {{5, 4, nullptr, p5_04}, typed[0], typed[1], {6, 0, nullptr, p6_00}, typed[2]};
    for (const Entry& e : all) {
        Store(Need(set, e.g, e.i), e.v);
        if (trace) trace(TraceLine(Pname(e.g, e.i), e.v));
    }
}

// ---------------------------------------------------------------- time labels

double PrSpeedRampMs(std::int64_t rampMs, std::int32_t speed01) {
    // The ramp time applies to a speed of 3000 and is scaled down in proportion; the 0.1 turns
    // speed01 from tenths into whole units. With rampMs 200 and speed01 10000 the result is 200 *
    // 10000 / 3000 * 0.1, about 66.667 ms. The cast comes first so that no integer division drops
    // the fraction.
    return static_cast<double>(rampMs) * speed01 / 3000 * 0.1;
}

// The raw speed carries d decimal places, removed here by d divisions by 10. With rampMs 200,
// speedRaw 15000 and d 1, the speed is 1500 and the result 100 ms.
double PrPositionRampMs(std::int64_t rampMs, std::int64_t speedRaw, int d) {
    double s = static_cast<double>(speedRaw);
    for (int k = 0; k < d; ++k) s /= 10;
    return static_cast<double>(rampMs) * s / 3000;
}

std::string PrTimeText(double ms) {
    char buf[64];
    // to_chars writes a decimal point whatever the locale, giving texts such as "Time=66.667 ms".
    const auto r = std::to_chars(buf, buf + sizeof buf, ms, std::chars_format::fixed, 3);
    return "Time=" + std::string(buf, r.ptr) + " ms";
}

// ---------------------------------------------------------------- clipboard and reordering

namespace {

// Pointers into the set, so a Put through them changes what a later GetValue returns.
struct PathRecs {
    CPara_Info* def;
    CPara_Info* dat;
};

PathRecs Path(PARA_CLASS& set, int n) {
    const PR_PARAM p = PrPathParam(n);
    return {&Need(set, p.group, p.index), &Need(set, p.group, p.index + 1)};
}

void Put(PathRecs r, std::uint32_t pdef, std::int32_t pdat) {
    Store(*r.def, pdef);
    Store(*r.dat, static_cast<std::uint32_t>(pdat));
}

// Does no range check, so the caller has to test n first, as PrInsert and PrMove do.
std::string& Memo(PARA_CLASS& set, int n) { return set.asPrMemo[static_cast<std::size_t>(n)]; }

}  // namespace

// Only the two words are replaced; the path's memo stays. Like the other path commands it returns
// the numbers of the paths it changed.
std::vector<int> PrPaste(PARA_CLASS& set, int n, std::uint32_t pdef, std::int32_t pdat) {
    Put(Path(set, n), pdef, pdat);
    return {n};
}

// Zeroes both words but keeps the memo, whereas PrInsert also clears the memo of the path it
// empties.
std::vector<int> PrClean(PARA_CLASS& set, int n) {
    Put(Path(set, n), 0, 0);
    return {n};
}

// Makes room at n by moving the later paths one place up; the content of the last path is lost.
// Inserting at kPrPathCount - 1 copies that path to kPrPathCount, then empties it, and returns
// those two numbers, the higher first. A number outside 1 to kPrPathCount changes nothing and
// returns an empty list.
std::vector<int> PrInsert(PARA_CLASS& set, int n) {
    if (n < 1 || n > kPrPathCount) return {};
    std::vector<int> changed;
    // Runs from the top down so that each path is copied before it is overwritten; upwards, the
    // content of path n would be repeated through all the later ones.
    for (int b = kPrPathCount - 1; b >= n; --b) {
        const PathRecs from = Path(set, b);
        Put(Path(set, b + 1), static_cast<std::uint32_t>(from.def->GetValue()),
            static_cast<std::int32_t>(from.dat->GetValue()));
        Memo(set, b + 1) = Memo(set, b);
        changed.push_back(b + 1);
    }
    Put(Path(set, n), 0, 0);
    Memo(set, n).clear();
    changed.push_back(n);
    return changed;
}

// Swaps the path with its neighbour, memo included. Moving path 1 up or the last path down has no
// partner and returns an empty list.
std::vector<int> PrMove(PARA_CLASS& set, int n, bool up) {
    const int m = up ? n - 1 : n + 1;
    if (n < 1 || n > kPrPathCount || m < 1 || m > kPrPathCount) return {};
    const PathRecs a = Path(set, n), b = Path(set, m);
    // Both words of a are saved first, because the first Put overwrites the record they are read
    // from.
    const auto ad = static_cast<std::uint32_t>(a.def->GetValue());
    const auto aa = static_cast<std::int32_t>(a.dat->GetValue());
    Put(a, static_cast<std::uint32_t>(b.def->GetValue()), static_cast<std::int32_t>(b.dat->GetValue()));
    Put(b, ad, aa);
    std::swap(Memo(set, n), Memo(set, m));
    return {n, m};
}

// ---------------------------------------------------------------- the tree's symbols

PR_SYMBOL PrPathSymbol(std::uint32_t pdef, const std::string& pdatText, int left, int top, int, int bottom) {
    // Draws in a cell split at half its height: the entry line fills the upper half and the exit
    // the lower. With left 0, top 0 and bottom 20, the entry runs from (8,0) to (8,10), the stop
    // bars lie at y 10 and 12, and a path that goes on continues to (8,20). Type 0 returns an
    // empty symbol with `defined` unset.
    PR_SYMBOL s;
    const PR_DEF d = DecodePrDef(pdef);
    if (d.type == 0) return s;
    s.defined = true;
    const int h = (bottom - top) / 2;
    auto line = [&](int x1, int y1, int x2, int y2) { s.lines.push_back({x1, y1, x2, y2}); };
    // The entry: with INS a step in from the left.
    if (d.ins) {
        line(left + 5, top, left + 5, top + 5);
        line(left + 5, top + 5, left + 8, top + 5);
        line(left + 8, top + 5, left + 8, top + h);
    } else {
        line(left + 8, top, left + 8, top + h);
    }
    auto stop = [&] {
        line(left + 5, top + h, left + 11, top + h);
        line(left + 5, top + h + 2, left + 11, top + h + 2);
    };
    auto next = [&] { line(left + 8, top + h, left + 8, bottom); };
    auto overlap = [&] {
        if (!d.autoOvlp) return;
        line(left + 5, bottom, left + 5, bottom - 5);
        line(left + 5, bottom - 5, left + 8, bottom - 5);
    };
    // The exit depends on the type. autoOvlp decides between going on and stopping for speed and
    // write paths, but only adds the overlap hook for position and index paths; an index path goes
    // on by auto2. Any other type shows just its entry line.
    switch (d.type) {
    case PR_SPEED:
    case PR_WRITE: d.autoOvlp ? next() : stop(); break;
    case PR_POS_STOP:
        stop();
        overlap();
        break;
    case PR_POS_NEXT:
        next();
        overlap();
        break;
    case PR_JUMP:
        line(left + 8, top + h, left + 8, top + h + 5);
        line(left + 8, top + h + 5, left + 13, top + h + 5);
        s.text = "Pr" + pdatText;
        s.textX = left + 18;
        s.textY = top + h - 3;
        break;
    case PR_INDEX:
        overlap();
        d.auto2 ? next() : stop();
        break;
    default: break;
    }
    return s;
}

// ---------------------------------------------------------------- writers

std::string PrParamName(int group, int index) { return Pname(group, index); }

std::vector<std::pair<int, int>> PrPathParams(int n) {
    const PR_PARAM p = PrPathParam(n);
    return {{p.group, p.index}, {p.group, p.index + 1}};
}

// The part numbers are the same as the categories given to the refresh callback: 0 tables, 1
// general, 2 homing, 3 paths. Part 2, for example, gives P5-04 to P5-06, P6-00 and P6-01. An
// unknown part gives an empty list.
std::vector<std::pair<int, int>> PrPartParams(int part) {
    std::vector<std::pair<int, int>> out;
    auto run = [&](int g, int from, int count) {
        for (int k = 0; k < count; ++k) out.push_back({g, from + k});
    };
    switch (part) {
    case 0:
        for (int base : {20, 40, 60}) run(5, base, kPrTableSize);
        break;
    case 1:
        run(1, 44, 2);
        run(5, 3, 1);
        run(5, 8, 2);
        run(5, 98, 2);
        break;
    case 2:
        run(5, 4, 3);
        run(6, 0, 2);
        break;
    case 3:
        for (int n = 1; n <= kPrPathCount; ++n)
            for (const auto& w : PrPathParams(n)) out.push_back(w);
        break;
    default: break;
    }
    return out;
}

CPrWriter::CPrWriter(PARA_CLASS& set, Refresh refresh)
    : m_set(set),
      m_refresh(std::move(refresh)),
      m_timeTitle(GetCaption("ParaForm_F", "cbPrWriteTime", "Write Speed,Time Setting Paramters Error!")),
      m_globalTitle(GetCaption("ParaForm_F", "cbPrWriteGlobal", "Write General Setting Parameters Error!")),
      m_homeTitle(GetCaption("ParaForm_F", "cbPrWriteHome", "Write Homing Setting Parameters Error!")) {}

// Sends b.count consecutive parameters in one write. All records are gathered first, so a missing
// one fails before anything is sent. It takes no lock itself: the callers hold a PrLock around it.
bool CPrWriter::WriteBlock(const Block& b) {
    std::vector<std::uint16_t> words;
    std::vector<CPara_Info*> recs;
    for (int k = 0; k < b.count; ++k) {
        CPara_Info* r = PrRecord(m_set, b.group, b.index + k);
        if (!r) {
            gLastError = Pname(b.group, b.index + k) + " is not in the parameter set!";
            return false;
        }
        const auto v = static_cast<std::uint32_t>(r->GetValue());
        // Each parameter takes two registers, low word first: 0x00012345 goes out as 0x2345,
        // 0x0001.
        words.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
        words.push_back(static_cast<std::uint16_t>(v >> 16));
        recs.push_back(r);
    }
    const auto comm = GetComm();
    // The group is the high byte and each index covers two registers, so P5-98 is 5 * 0x100 + 196
    // = 0x05C4.
    const auto addr = static_cast<std::uint16_t>(b.group * 0x100 + b.index * 2);
    if (!comm || !comm->Write_N(addr, static_cast<std::uint16_t>(words.size()), words.data())) {
        gLastError = DriveFailureText(comm.get());
        return false;
    }
    // The marks are cleared only after the write succeeded, so a failed block stays marked as
    // modified.
    for (CPara_Info* r : recs) r->bModified = 0;
    return true;
}

bool CPrWriter::WritePath(int n) {
    const PrLock lock;
    if (!lock) return false;
    const PR_PARAM p = PrPathParam(n);
    if (!WriteBlock({p.group, p.index, 2})) return false;
    // Items count from 0 while paths count from 1, hence n - 1; path 0 has no item to refresh.
    if (m_refresh && n >= 1) m_refresh(3, n - 1);
    return true;
}

// Takes a snapshot of the words, so Run needs no access to the set and later edits do not reach
// this job. A missing record is only noted here and becomes an error when Run gets to that path,
// after the paths before it have been written.
CPrAllPathsJob::CPrAllPathsJob(const PARA_CLASS& set)
    : m_title(GetCaption("ParaForm_F", "cbPrWritePath", "Write All PR Path Parameters Error!")) {
    for (int n = 1; n <= kPrPathCount; ++n) {
        Words& w = m_words[static_cast<std::size_t>(n)];
        const PR_PARAM p = PrPathParam(n);
        const CPara_Info* def = PrRecord(set, p.group, p.index);
        const CPara_Info* dat = PrRecord(set, p.group, p.index + 1);
        if (!def || !dat) {
            w.missing = Pname(p.group, def ? p.index + 1 : p.index) + " is not in the parameter set!";
            continue;
        }
        const auto d = static_cast<std::uint32_t>(def->GetValue());
        const auto a = static_cast<std::uint32_t>(dat->GetValue());
        w.present = true;
        w.w[0] = static_cast<std::uint16_t>(d & 0xFFFF);
        w.w[1] = static_cast<std::uint16_t>(d >> 16);
        w.w[2] = static_cast<std::uint16_t>(a & 0xFFFF);
        w.w[3] = static_cast<std::uint16_t>(a >> 16);
    }
}

// Writes the paths in ascending order under one lock and stops at the first failure, so m_written
// is both the last path done and the count of paths done.
void CPrAllPathsJob::Run() {
    std::string error;
    {
        const PrLock lock;
        if (!lock) {
            error = gLastError.get();
        } else {
            for (int n = 1; n <= kPrPathCount; ++n) {
                m_at = n;
                Words& w = m_words[static_cast<std::size_t>(n)];
                std::string why;
                if (!w.present) {
                    why = w.missing;
                } else {
                    const auto comm = GetComm();
                    if (!comm)
                        why = "No connection!";
                    else if (!comm->Write_N(PrPathRegister(n), 4, w.w))
                        why = DriveFailureText(comm.get());
                }
                if (!why.empty()) {
                    error = m_title + "\nPR " + std::to_string(n) + " path " + why + "\n";
                    break;
                }
                m_written = n;
            }
        }
    }
    {
        // The error text is stored before m_finished is set, so that whoever sees the job finished
        // finds the final text. The drive lock has been given back by then.
        const std::lock_guard<std::mutex> g(m_mutex);
        m_error = error;
    }
    m_finished = true;
}

std::string CPrAllPathsJob::Error() const {
    const std::lock_guard<std::mutex> g(m_mutex);
    return m_error;
}

// Reports the paths written since the previous call and clears their modified marks. With m_taken
// at 3 and m_written at 5 it returns 4 and 5, and an immediate second call returns nothing new
// unless Run has moved on. The bound is loaded once, so paths finished during the loop wait for
// the next call.
std::vector<int> CPrAllPathsJob::TakeWritten(PARA_CLASS& set) {
    std::vector<int> paths;
    for (const int upTo = m_written.load(); m_taken < upTo;) {
        const int n = ++m_taken;
        const PR_PARAM p = PrPathParam(n);
        for (int k = 0; k < 2; ++k)
            if (CPara_Info* r = PrRecord(set, p.group, p.index + k)) r->bModified = 0;
        paths.push_back(n);
    }
    return paths;
}

// Runs the job in the calling thread. The marks are cleared before the refresh so that the
// callback sees the new state, and the refresh covers all paths even when the job stopped early.
bool CPrWriter::WriteAllPaths() {
    CPrAllPathsJob job(m_set);
    job.Run();
    job.TakeWritten(m_set);
    if (m_refresh)
        for (int n = 1; n <= kPrPathCount; ++n) m_refresh(3, n - 1);
    if (job.Ok()) return true;
    gLastError = job.Error();
    return false;
}

// Sends the blocks under one lock and collects the failures into one message under `title`. The
// inner scope gives the lock back before the refresh callbacks run. Without the lock it returns at
// once, with no refresh.
bool CPrWriter::WritePage(const Block* blocks, int n, const std::string& title, int category, int items) {
    std::string errors;
    {
        const PrLock lock;
        if (!lock) return false;
        // A block the drive refused leaves the others to go; any other
        // failure ends the page: a drive that stopped answering costs one
        // time-out, not one per block.
        for (int k = 0; k < n; ++k) {
            if (WriteBlock(blocks[k])) continue;
            // Copied right away, since the next failing block would overwrite gLastError.
            errors += gLastError.get() + "\n";
            const auto comm = GetComm();
            if (!comm || comm->ErrCode % 1000 != CAUSE_EXCEPTION) break;  // an exception answer: refused
        }
    }
    if (m_refresh)
        for (int i = 0; i < items; ++i) m_refresh(category, i);
    if (errors.empty()) return true;
    gLastError = title + "\n" + errors;
    return false;
}

bool CPrWriter::WriteTables() {
    std::vector<Block> blocks;
    // Entries go out in pairs, two parameters or four words per write, which relies on
    // kPrTableSize being even; an odd size would make the last pair reach past its table.
    for (int base : {20, 40, 60})
        for (int i = 0; i < kPrTableSize; i += 2) blocks.push_back({5, base + i, 2});
    return WritePage(blocks.data(), static_cast<int>(blocks.size()), m_timeTitle, 0, 3);
}

bool CPrWriter::WriteGlobal() {
    // A block can only cover consecutive indexes, so P5-03 and P5-08 need separate writes while
    // P5-98 and P5-99 share one.
    const Block blocks[] = {{1, 44, 2}, {5, 3, 1}, {5, 8, 2}, {5, 98, 2}};
    return WritePage(blocks, 4, m_globalTitle, 1, 4);
}

bool CPrWriter::WriteHoming() {
    const Block blocks[] = {{5, 4, 3}, {6, 0, 2}};
    return WritePage(blocks, 2, m_homeTitle, 2, 3);
}

}  // namespace kivo
