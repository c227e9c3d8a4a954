/*
 * Moves servo gains, notch filters and the inertia ratio between the window's entries and the
 * drive, and runs the auto tuning of a T drive. A download checks its entries first, then takes
 * the COM-port lock, asks the connected drive for its identity, writes and reads back value by
 * value, and at the end compares what was read with what was sent. `calc` carries the values meant
 * for the drive, `drive` those it answered with, and the bits of `read` mark the `drive` slots
 * that are fresh. Tuning goes through P2-47: its ones digit starts a run and is 0 again when the
 * run is over. Failures leave their text in gLastError.
 */
#include "tuning/GainTransfer.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "platform/sync/TimeOut.h"
#include "platform/text/TextUtil.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr const char* kForm = "Gain_Jog_F";

// Releases the COM-port lock on every way out.
class CHeldLock {
public:
    // The lock can be refused, so a caller has to test Locked() before it talks to the drive. The
    // destructor gives back only a lock that was really taken.
    explicit CHeldLock(int owner) : m_locked(LockCom(owner)) {}
    ~CHeldLock() {
        if (m_locked) UnlockCom();
    }
    bool Locked() const { return m_locked; }

private:
    bool m_locked;
};

// Whole decimal numbers that fit one signed register. Text that is no number, or a value such as
// 40000, gives nullopt instead of being cut to 16 bits.
std::optional<std::int16_t> Slot16(const std::string& text) {
    const std::optional<std::int64_t> v = DecimalInteger(Trim(text));
    if (!v || *v < -32768 || *v > 32767) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

// trunc(real * 10) of a text with "." or ",".
std::optional<std::int16_t> Tenths16(const std::string& text) {
    std::string t = Trim(text);
    for (char& c : t)
        if (c == ',') c = '.';
    // Without this test an empty entry would pass as 0: strtod consumes nothing, and `end` then
    // equals the end of the empty text.
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Trailing characters are refused by the `end` test. The isfinite test is needed as well,
    // because strtod accepts words such as "inf" and "nan".
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
    // Digits past the first decimal are cut off, not rounded: "12.59" gives 125.9 and then 125.
    const double x = std::trunc(v * 10);
    if (x < -32768 || x > 32767) return std::nullopt;
    return static_cast<std::int16_t>(x);
}

std::string Abort(const std::string& field, const std::string& text) {
    return GetFormMsg(kForm, 1, "Download Abort !") + "\n\n" + field + " " + text;
}

// `name` brings its own opening bracket. With the name "P2-00 (", 35 read and 40 written, the line
// begins "P2-00 (35)!=(40)".
std::string VerifyLine(const char* name, std::int16_t read, std::int16_t written) {
    return std::string(name) + std::to_string(read) + ")!=(" + std::to_string(written) + ")" +
           GetFormMsg(kForm, 0, "Data Verify Error !") + "\n";
}

// IsWideDevice looks at nothing but the series, so two devices that match here also share the
// register layout. Entries checked against the target's layout therefore stay valid for the
// connected drive.
bool SameDevice(const DeviceID& a, const DeviceID& b) { return a.series == b.series && a.subtype == b.subtype; }

// `box` is the index into the tick array, `slot` the index into GAIN_VALUES and the bit number in
// `read`. `text` is a member pointer, so one loop can fetch each entry's own string from the
// download request.
struct ENTRY {
    int box;
    int slot;
    const char* name;
    int group, index;
    const std::string GAIN_DOWNLOAD::*text;
};

// Boxes 1 and 8 (P1-37 and P2-49) are missing here because DownloadGains handles them by separate
// rules. The row order also matters to kNames in that routine.
const ENTRY kGainEntries[] = {
    {2, SLOT_P2_00, "P2-00", 2, 0, &GAIN_DOWNLOAD::p200},  {3, SLOT_P2_02, "P2-02", 2, 2, &GAIN_DOWNLOAD::p202},
    {4, SLOT_P2_04, "P2-04", 2, 4, &GAIN_DOWNLOAD::p204},  {5, SLOT_P2_06, "P2-06", 2, 6, &GAIN_DOWNLOAD::p206},
    {6, SLOT_P2_25, "P2-25", 2, 25, &GAIN_DOWNLOAD::p225}, {7, SLOT_P2_26, "P2-26", 2, 26, &GAIN_DOWNLOAD::p226},
};
// Boxes above 11 exist for the wide families alone. Box 9, the P2-47 list, is handled apart
// because its mode decides whether those rows are written.
const ENTRY kNotchEntries[] = {
    {10, SLOT_P2_23, "P2-23", 2, 23, &GAIN_DOWNLOAD::p223}, {11, SLOT_P2_24, "P2-24", 2, 24, &GAIN_DOWNLOAD::p224},
    {12, SLOT_P2_43, "P2-43", 2, 43, &GAIN_DOWNLOAD::p243}, {13, SLOT_P2_44, "P2-44", 2, 44, &GAIN_DOWNLOAD::p244},
    {14, SLOT_P2_45, "P2-45", 2, 45, &GAIN_DOWNLOAD::p245}, {15, SLOT_P2_46, "P2-46", 2, 46, &GAIN_DOWNLOAD::p246},
};

// One write and its read-back into `drive`.
bool WriteBack(const DeviceID& dev, int group, int index, std::int16_t value, GAIN_VALUES& drive, int slot,
               std::uint32_t& read) {
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const std::uint16_t reg = GainReg(dev, group, index);
    std::uint16_t back[2] = {};
    // One word is written even on a wide drive, while the read-back fetches the whole two-word
    // parameter there. The `&&` skips the read when the write failed, so neither `drive` nor its
    // bit in `read` changes on a failure.
    if (!comm->Write_1(reg, static_cast<std::uint16_t>(value)) || !comm->Read_N(reg, IsWideDevice(dev) ? 2 : 1, back))
        return false;
    // Word 0 carries the value; a wide parameter's second word is dropped. The comparison with the
    // written value is left to the caller, so one differing value does not stop the remaining
    // writes.
    drive[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(back[0]);
    read |= 1u << slot;
    return true;
}

std::string NotFitText() { return GetMsg("PrMode_F", 16, "Input Error!"); }

// The entries of the P2-49 and P2-47 lists and of the P2-31 list of the T page.
constexpr int kP249Entries = 32, kP247Entries = 3, kP231Entries = 16;

// A list entry; -1 (no entry chosen) or anything past the list is none.
bool IsEntry(int index, int entries) { return index >= 0 && index < entries; }

}  // namespace

// In these series a parameter takes two registers, in the others one. The answer sets both the
// addresses and the word counts throughout the gain routines.
bool IsWideDevice(const DeviceID& dev) {
    return dev.series == 4 || dev.series == 5 || dev.series == 6 || dev.series == 8;
}

// P2-25 is 0x0200 + 25 * 2 = 0x0232 on a wide device and 0x0200 + 25 = 0x0219 on the others.
std::uint16_t GainReg(const DeviceID& dev, int group, int index) {
    return static_cast<std::uint16_t>(group * 0x100 + index * (IsWideDevice(dev) ? 2 : 1));
}

// The stored number means different things by machine type: 15 shows as "15" for the first two
// types and as "1.5" for those that count in tenths. Tenths16 is the way back for the latter.
std::string P137Text(int t, std::int16_t v) {
    if (t == MAC_R_PLUS || t == MAC_T) return std::to_string(v);
    if (t == MAC_R7 || t == MAC_T7 || t == MAC_T7J) {
        char b[32];
        std::snprintf(b, sizeof b, "%0.1f", v * 0.1);
        std::string s = b;
        if (IsDecimalComma())
            for (char& c : s)
                if (c == '.') c = ',';
        return s;
    }
    return "----";
}

// `drive` is replaced as soon as the device is accepted, before the values are read. After a later
// failure `v` can be partly refreshed, and the bits in `read` tell which slots were.
bool ReadGainParams(DeviceID& drive, GAIN_VALUES& v, std::uint32_t& read) {
    read = 0;
    CHeldLock lock(COMLOCK_GAIN_JOG);
    if (!lock.Locked()) return false;
    DeviceID dev;
    if (!ReadDriveDevice(dev)) return false;
    if (dev.DeviceTypeCode() == DEV_KEYPAD_A || dev.DeviceTypeCode() == DEV_KEYPAD_B) {
        gLastError = GetMsg("Setting_F", 15, "Don't support this type of Drive!");
        return false;
    }
    drive = dev;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    auto put = [&](int slot, std::uint16_t w) {
        v[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(w);
        read |= 1u << slot;
    };
    if (IsWideDevice(dev)) {
        struct STEP {
            const char* prefix;
            std::uint16_t addr, count;
            std::vector<std::pair<int, int>> slots;  // slot, word
        };
        // Each step is one block read, and `slots` picks the first word of each wanted parameter
        // out of it. P2-02, for example, sits at 0x0204, which is word 4 of the block at 0x0200.
        const STEP steps[] = {
            {"2:", 0x014A, 2, {{SLOT_P1_37, 0}}},
            {"3:", 0x0200, 10, {{SLOT_P2_00, 0}, {SLOT_P2_02, 4}, {SLOT_P2_04, 8}}},
            {"4:", 0x020C, 2, {{SLOT_P2_06, 0}}},
            {"5:", 0x022E, 8, {{SLOT_P2_23, 0}, {SLOT_P2_24, 2}, {SLOT_P2_25, 4}, {SLOT_P2_26, 6}}},
            {"6:", 0x0256, 8, {{SLOT_P2_43, 0}, {SLOT_P2_44, 2}, {SLOT_P2_45, 4}, {SLOT_P2_46, 6}}},
            {"7:", 0x0262, 2, {{SLOT_P2_49, 0}}},
            {"8:", 0x025E, 2, {{SLOT_P2_47, 0}}},
        };
        for (const STEP& s : steps) {
            // The buffer has to hold the largest `count` in the table, which is 10.
            std::uint16_t w[10] = {};
            if (!comm->Read_N(s.addr, s.count, w)) {
                // The prefix tells which block failed.
                gLastError = s.prefix + gLastError.get();
                return false;
            }
            for (const auto& [slot, word] : s.slots) put(slot, w[word]);
        }
    } else {
        std::uint16_t a = 0, b[7] = {}, c[4] = {};
        if (!comm->Read_N(0x0125, 1, &a) || !comm->Read_N(0x0200, 7, b) || !comm->Read_N(0x0217, 4, c)) return false;
        put(SLOT_P1_37, a);
        // This loop relies on slots 0 to 6 standing for P2-00 to P2-06 in register order, and the
        // next one on four consecutive slots from SLOT_P2_23. Reordering the slots would put
        // values under wrong names.
        for (int i = 0; i < 7; ++i) put(i, b[i]);
        for (int i = 0; i < 4; ++i) put(SLOT_P2_23 + i, c[i]);
    }
    return true;
}

// True does not by itself mean that something was written: when the user says no in `confirm`, the
// result is true with `declined` set. A caller has to look at both.
bool DownloadGains(const GAIN_DOWNLOAD& in, GAIN_VALUES& calc, GAIN_VALUES& drive, std::uint32_t& read,
                   bool& declined) {
    declined = false;
    read = 0;
    const int t = in.machineType;
    // These machine types have no P1-37 download, so a tick in box 1 is passed over for them
    // without a message.
    const bool withP137 = t != MAC_R && t != MAC_RT && t != MAC_NONE;
    // Every ticked entry is checked before the drive is touched.
    GAIN_VALUES values = calc;
    if (in.tick[1] && withP137) {
        const bool tenths = t == MAC_R7 || t == MAC_T7 || t == MAC_T7J;
        const std::optional<std::int16_t> v = tenths ? Tenths16(in.p137) : Slot16(in.p137);
        if (!v) {
            gLastError = Abort("P1-37", NotFitText());
            return false;
        }
        values[SLOT_P1_37] = *v;
    }
    for (const ENTRY& e : kGainEntries) {
        if (!in.tick[e.box]) continue;
        const std::optional<std::int16_t> v = Slot16(in.*e.text);
        if (!v) {
            gLastError = Abort(e.name, NotFitText());
            return false;
        }
        values[static_cast<std::size_t>(e.slot)] = *v;
    }
    // P2-49 goes only to the 32-bit families; a list showing no entry gives no value to write.
    if (in.tick[8] && IsWideDevice(in.target) && !IsEntry(in.p249, kP249Entries)) {
        // The list index itself is the value written to P2-49, so -1 must not get through. The
        // other families skip this check because box 8 is not written for them.
        gLastError = Abort("P2-49", NotFitText());
        return false;
    }
    if (in.tick[8] && IsEntry(in.p249, kP249Entries)) values[SLOT_P2_49] = static_cast<std::int16_t>(in.p249);

    CHeldLock lock(COMLOCK_GAIN_JOG);
    if (!lock.Locked()) {
        gLastError = Abort("", gLastError.get());
        return false;
    }
    DeviceID dev;
    if (!ReadDriveDevice(dev)) {
        gLastError = Abort("", gLastError.get());
        return false;
    }
    // The drive on the line may differ from the one the entries were made for, and the same
    // register address can then belong to another parameter.
    if (!SameDevice(in.target, dev)) {
        gLastError = Abort("", GetFormMsg(kForm, 32, "The device is not the same! Can NOT download!") + "\n\n" +
                                   GetFormMsg(kForm, 33, "The current device :") + GetDeviceName(in.target) + "\n" +
                                   GetMsg("Setting_F", 120, "The connected device type:") + GetDeviceName(dev));
        return false;
    }
    // The question is asked with the COM-port lock held, so the drive that was just identified
    // stays the one in use until the answer comes.
    if (in.confirm && !in.confirm()) {
        declined = true;
        return true;
    }
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool wide = IsWideDevice(dev);
    std::string field;
    auto fail = [&] {
        gLastError = Abort(field, gLastError.get());
        return false;
    };
    // The drive takes gains only in its manual gain mode.
    std::uint16_t p232[2] = {};
    const std::uint16_t r232 = GainReg(dev, 2, 32);
    if (!comm->Read_N(r232, wide ? 2 : 1, p232)) return fail();
    // The ones digit of P2-32 holds the gain mode, and 0 is manual. Without a `manualMode`
    // callback, or when it refuses, the download ends before any write.
    if (p232[0] % 10 != 0) {
        if (!in.manualMode || !in.manualMode()) {
            gLastError = Abort("", GetFormMsg(kForm, 16, "Set Manual to download values!"));
            return false;
        }
        // Clears the ones digit and keeps the digits above it: 12 becomes 10. A wide drive gets
        // both words in one request, the second as 0.
        const std::uint16_t manual[2] = {static_cast<std::uint16_t>(p232[0] / 10 * 10), 0};
        if (!(wide ? comm->Write_N(r232, 2, manual) : comm->Write_1(r232, manual[0]))) return fail();
        DelayMs(200);
    }
    // The caller's `calc` changes only from here on, so a download refused earlier leaves it as it
    // was. When a later write fails it already holds the new values.
    calc = values;
    if (in.tick[1]) {
        field = "P1-37";
        if (withP137 && !WriteBack(dev, 1, 37, calc[SLOT_P1_37], drive, SLOT_P1_37, read)) return fail();
    }
    for (const ENTRY& e : kGainEntries) {
        if (!in.tick[e.box]) continue;
        // Set before the write so that `fail` can name the parameter that stopped the download.
        // Parameters written before it stay in the drive.
        field = e.name;
        if (!WriteBack(dev, e.group, e.index, calc[static_cast<std::size_t>(e.slot)], drive, e.slot, read))
            return fail();
    }
    if (wide && in.tick[8]) {
        field = "P2-49";
        if (!WriteBack(dev, 2, 49, calc[SLOT_P2_49], drive, SLOT_P2_49, read)) return fail();
    }
    field.clear();
    if (!wide) {
        std::uint16_t b[7] = {}, c[4] = {};
        // These reads replace the single read-backs with the state after the last write, so a gain
        // altered by a later write shows up in the comparison. They also refresh slots whose boxes
        // were not ticked.
        if (!comm->Read_N(0x0200, 7, b) || !comm->Read_N(0x0217, 4, c)) return fail();
        for (int i = 0; i < 7; ++i) {
            drive[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(b[i]);
            read |= 1u << i;
        }
        for (int i = 0; i < 4; ++i) {
            drive[static_cast<std::size_t>(SLOT_P2_23 + i)] = static_cast<std::int16_t>(c[i]);
            read |= 1u << (SLOT_P2_23 + i);
        }
    }
    std::string lines;
    if (in.tick[1] && withP137 && drive[SLOT_P1_37] != calc[SLOT_P1_37])
        lines += VerifyLine("P1-37 (", drive[SLOT_P1_37], calc[SLOT_P1_37]);
    // Runs parallel to kGainEntries. `i` therefore advances for unticked rows too, and a new or
    // moved row needs the same change in both tables.
    static const char* const kNames[] = {"P2-00 (", "P2-02 (", "P2-04 (", "P2-06 (", "P2-25 (", "P2-26 ("};
    int i = 0;
    for (const ENTRY& e : kGainEntries) {
        const auto s = static_cast<std::size_t>(e.slot);
        if (in.tick[e.box] && drive[s] != calc[s]) lines += VerifyLine(kNames[i], drive[s], calc[s]);
        ++i;
    }
    if (!lines.empty()) {
        // A mismatch is reported as a failure although the writes were made; nothing is written
        // back to the earlier values.
        gLastError = Abort("", lines);
        return false;
    }
    return true;
}

// Checks, lock and identity test follow the same order as in DownloadGains, but there is no
// question to the user and no switch to manual gain mode.
bool DownloadNotch(const GAIN_DOWNLOAD& in, GAIN_VALUES& calc, GAIN_VALUES& drive, std::uint32_t& read) {
    read = 0;
    const bool wideTarget = IsWideDevice(in.target);
    GAIN_VALUES values = calc;
    for (const ENTRY& e : kNotchEntries) {
        // Rows above box 11 are checked for a wide target whatever the P2-47 mode is. A text that
        // does not fit stops the download even if the mode would later skip that row.
        if (!in.tick[e.box] || (e.box > 11 && !wideTarget)) continue;
        const std::optional<std::int16_t> v = Slot16(in.*e.text);
        if (!v) {
            gLastError = Abort(e.name, NotFitText());
            return false;
        }
        values[static_cast<std::size_t>(e.slot)] = *v;
    }
    if (wideTarget && in.tick[9]) {
        if (!IsEntry(in.p247, kP247Entries)) {
            gLastError = Abort("P2-47", NotFitText());
            return false;
        }
        values[SLOT_P2_47] = static_cast<std::int16_t>(in.p247);
    }

    CHeldLock lock(COMLOCK_GAIN_JOG);
    if (!lock.Locked()) {
        gLastError = Abort("", gLastError.get());
        return false;
    }
    DeviceID dev;
    if (!ReadDriveDevice(dev)) {
        gLastError = Abort("", gLastError.get());
        return false;
    }
    if (!SameDevice(in.target, dev)) {
        gLastError = Abort("", GetFormMsg(kForm, 32, "The device is not the same! Can NOT download!"));
        return false;
    }
    calc = values;
    std::string field;
    auto fail = [&] {
        gLastError = Abort(field, gLastError.get());
        return false;
    };
    const bool wide = IsWideDevice(dev);
    int mode = in.p247;  // what the list shows
    if (wide && in.tick[9]) {
        field = "P2-47";
        // P2-47 has to go first, because the value read back from it, not the one chosen in the
        // list, decides whether boxes 12 to 15 are written. With box 9 unticked the list's entry
        // decides.
        if (!WriteBack(dev, 2, 47, calc[SLOT_P2_47], drive, SLOT_P2_47, read)) return fail();
        mode = drive[SLOT_P2_47];
    }
    // Indexed by box number, the highest being 15. Rows skipped for the mode must stay out of the
    // comparison, since `drive` still holds an older value for them.
    bool written[16] = {};
    for (const ENTRY& e : kNotchEntries) {
        if (!in.tick[e.box]) continue;
        if (e.box > 11 && (!wide || mode != 0)) continue;  // the drive sets them itself in modes 1 and 2
        field = e.name;
        if (!WriteBack(dev, e.group, e.index, calc[static_cast<std::size_t>(e.slot)], drive, e.slot, read))
            return fail();
        written[e.box] = true;
    }
    field.clear();
    std::string lines;
    for (const ENTRY& e : kNotchEntries) {
        const auto s = static_cast<std::size_t>(e.slot);
        // Hooked to the row of box 12 only for the order of the report, after P2-24 and before
        // P2-43. It does not depend on box 12 being ticked.
        if (e.box == 12 && wide && in.tick[9] && drive[SLOT_P2_47] != calc[SLOT_P2_47])
            lines += VerifyLine("P2-47 (", drive[SLOT_P2_47], calc[SLOT_P2_47]);
        if (written[e.box] && drive[s] != calc[s])
            lines += VerifyLine((std::string(e.name) + " (").c_str(), drive[s], calc[s]);
    }
    if (!lines.empty()) {
        gLastError = Abort("", lines);
        return false;
    }
    return true;
}

// The address is worked out from `target` without asking the drive, so `target` has to be the
// connected device. P2-30 is 0x023C on a wide one and 0x021E on the others.
bool WriteP230(const DeviceID& target, std::int16_t value) {
    CHeldLock lock(COMLOCK_GAIN_JOG);
    if (!lock.Locked()) return false;
    return GetComm()->Write_1(GainReg(target, 2, 30), static_cast<std::uint16_t>(value));
}

// ---------------------------------------------------------------- auto tuning

namespace {

// Fixed addresses in the layout with one register per parameter (0x0200 + 31 = 0x021F). They fit
// the T drive that IsT accepts, not a wide device.
constexpr std::uint16_t kP231 = 0x021F, kP232 = 0x0220, kP244 = 0x022C, kP247 = 0x022F, kP208 = 0x0208;

bool IsT(const DeviceID& d) { return d.family == 3 && d.series == 2; }

// The P2-32 write of an assigned bandwidth.
bool WriteBandwidthX(const TUNE_BANDWIDTH& bw, std::uint16_t p232) {
    if (bw.x != 1 && bw.x != 2) {
        gLastError = GetFormMsg(kForm, 15, "must select P232");
        return false;
    }
    // Only the ones digit is exchanged: with P2-32 at 25 and x = 1, 21 is written. The caller
    // passes the value just read so that the upper digits survive.
    return GetComm()->Write_1(kP232, static_cast<std::uint16_t>(p232 / 10 * 10 + bw.x));
}

// An assigned bandwidth needs an entry of the P2-31 list.
bool CheckBandwidthEntry(const TUNE_BANDWIDTH& bw) {
    // Without an assigned bandwidth the list may show no entry.
    if (!bw.assign || IsEntry(bw.p231, kP231Entries)) return true;
    gLastError = "P2-31 " + NotFitText();
    return false;
}

}  // namespace

bool ReadTunePage(TUNE_PAGE& out) {
    CHeldLock lock(COMLOCK_GAIN);
    if (!lock.Locked()) return false;
    DeviceID dev;
    if (!ReadDriveDevice(dev)) return false;
    if (!IsT(dev)) {
        gLastError = GetFormMsg(kForm, 28, "Not KIVO-T Drive, Can't Read !");
        return false;
    }
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    std::uint16_t a = 0, b = 0, c = 0, d[3] = {};
    // The last read takes P2-44 to P2-46 in one request: turns, frequency in tenths and time.
    // `out` is filled only after all four reads succeeded, so a failed read leaves the page as it
    // was.
    if (!comm->Read_N(kP231, 1, &a) || !comm->Read_N(kP232, 1, &b) || !comm->Read_N(kP247, 1, &c) ||
        !comm->Read_N(kP244, 3, d)) {
        gLastError = gLastError.get() + "  ";
        return false;
    }
    out.p231 = a;
    out.p232 = b;
    out.p247 = c;
    out.turn = static_cast<std::int16_t>(d[0]);
    out.freq10 = static_cast<std::int16_t>(d[1]);
    out.time = static_cast<std::int16_t>(d[2]);
    return true;
}

// The device type is not tested here, so the caller has to know that a T drive is connected.
bool ReadTuneBandwidth(int& p231, int& p232) {
    CHeldLock lock(COMLOCK_GAIN);
    if (!lock.Locked()) return false;
    std::uint16_t a = 0, b = 0;
    if (!GetComm()->Read_N(kP231, 1, &a) || !GetComm()->Read_N(kP232, 1, &b)) return false;
    p231 = a;
    p232 = b;
    return true;
}

// On false, `out` may already hold some or all of the refused settings, so it must not be used
// then.
bool ParseTuneSettings(const std::string& turn, const std::string& freq, const std::string& time, TUNE_SETTINGS& out) {
    try {
        const auto in16 = [](const std::string& t) {
            // The lower bound is written as a subtraction because 0x80000000 would be an unsigned
            // literal and its negation would stay positive.
            return static_cast<std::int16_t>(CheckIntRange(t, 0x7FFFFFFF, -0x7FFFFFFF - 1));
        };
        out.turn = in16(turn);
        out.freq = static_cast<std::int16_t>(10 * in16(freq));
        out.time = in16(time);
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
    const std::string head =
        GetFormMsg(kForm, 10, "Parameter setting Error, Please check the range of Values !") + "\n\n";
    if (out.turn < 1 || out.turn > 3) {
        gLastError = head + GetFormMsg(kForm, 18, "Motor Rotation Number") + " : 1~3";
        return false;
    }
    // `freq` is ten times the whole number entered, so an entry of 5 is tested as 50. The limit of
    // 100 is thus the entry 10 that the message names.
    if (out.freq < 1 || out.freq > 100) {
        gLastError = head + GetFormMsg(kForm, 19, "Motor Rotation Frequency") + " : 1~10";
        return false;
    }
    if (out.time < 1 || out.time > 60) {
        gLastError = head + GetFormMsg(kForm, 20, "Motor Rotation Time") + " : 1~60";
        return false;
    }
    return true;
}

bool TuneWriteNow(const TUNE_SETTINGS& s, const TUNE_BANDWIDTH& bw) {
    if (!CheckBandwidthEntry(bw)) return false;
    std::uint16_t word = 0;
    // Fetched before the lock and before any write, so a missing command word ends the routine
    // with the drive unchanged.
    if (!ReadDriveAccessWord(kAutoTuneCommandKey, word)) return false;
    CHeldLock lock(COMLOCK_GAIN);
    if (!lock.Locked()) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    std::uint16_t p247 = 0, p232 = 0;
    if (!comm->Read_N(kP247, 1, &p247) || !comm->Read_N(kP232, 1, &p232)) return false;
    // Keeps the ones digit, the drive's present run state, and builds the tens digit anew: 1 with
    // an assigned bandwidth, otherwise 0. With P2-47 at 1, an assigned bandwidth gives 11.
    std::uint16_t mode = p247 % 10;
    if (bw.assign) {
        mode = static_cast<std::uint16_t>(mode + 10);
        if (!WriteBandwidthX(bw, p232)) return false;
    }
    const std::uint16_t three[3] = {static_cast<std::uint16_t>(s.turn), static_cast<std::uint16_t>(s.freq),
                                    static_cast<std::uint16_t>(s.time)};
    // With no entry chosen (the bandwidth is the drive's) P2-31 keeps its value.
    return comm->Write_N(kP244, 3, three) &&
           (!IsEntry(bw.p231, kP231Entries) || comm->Write_1(kP231, static_cast<std::uint16_t>(bw.p231))) &&
           comm->Write_1(kP208, word) && comm->Write_1(kP247, mode);
}

// As with DownloadGains, true with `declined` set means that no run was started. `tuneMode` is set
// only after the final write succeeded; the caller keeps it for TuneStop.
bool TuneStart(const std::string& turn, const std::string& freq, const std::string& time, const TUNE_BANDWIDTH& bw,
               const std::function<bool()>& ready, int& tuneMode, TUNE_SETTINGS& s, bool& declined) {
    declined = false;
    std::uint16_t word = 0;
    if (!ReadDriveAccessWord(kAutoTuneCommandKey, word)) return false;
    CHeldLock lock(COMLOCK_GAIN);
    if (!lock.Locked()) return false;
    DeviceID dev;
    if (!ReadDriveDevice(dev)) return false;
    if (!IsT(dev)) {
        gLastError = "Not KIVO-T!";
        return false;
    }
    if (ready && !ready()) {
        declined = true;
        return true;
    }
    if (!ParseTuneSettings(turn, freq, time, s) || !CheckBandwidthEntry(bw)) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    int mode = 1;
    if (bw.assign) {
        std::uint16_t p232 = 0;
        if (!comm->Read_N(kP232, 1, &p232) || !WriteBandwidthX(bw, p232)) return false;
        // The ones digit 1 starts the run and the tens digit 1 marks the assigned bandwidth, hence
        // 11 here and plain 1 otherwise.
        mode = 11;
        if (!comm->Write_1(kP231, static_cast<std::uint16_t>(bw.p231))) return false;
    }
    std::uint16_t p247 = 0;
    if (!comm->Read_N(kP247, 1, &p247)) return false;
    // A ones digit other than 0 means that a run is still open in the drive; starting over it is
    // refused.
    if (p247 % 10 != 0) {
        gLastError = GetFormMsg(kForm, 17, "Error : Previous Tuning not Finished !");
        return false;
    }
    const std::uint16_t three[3] = {static_cast<std::uint16_t>(s.turn), static_cast<std::uint16_t>(s.freq),
                                    static_cast<std::uint16_t>(s.time)};
    if (!comm->Write_N(kP244, 3, three) || !comm->Write_1(kP208, word) ||
        !comm->Write_1(kP247, static_cast<std::uint16_t>(mode)))
        return false;
    tuneMode = mode;
    return true;
}

bool TuneStop(int& tuneMode) {
    // Clears the run digit and keeps the bandwidth digit: 11 becomes 10 and 1 becomes 0. This
    // happens even when the lock or the write fails, and a second call then sends the same value
    // again.
    tuneMode = tuneMode / 10 * 10;
    CHeldLock lock(COMLOCK_GAIN);
    if (!lock.Locked()) return false;
    return GetComm()->Write_1(kP247, static_cast<std::uint16_t>(tuneMode));
}

// Called once per timer interval while a run is on. With `timeout` at 1000 and an interval of 500,
// two calls return TT_BUSY and the third ends the run.
TUNE_TICK TuneTick(int& timeout, int& left, int intervalMs) {
    if (timeout < 1) {
        CHeldLock lock(COMLOCK_GAIN);
        // Writes 0, which clears the tens digit as well, unlike TuneStop. The result is not
        // tested: the caller gets TT_TIMEOUT either way.
        if (lock.Locked()) GetComm()->Write_1(kP247, 0);
        return TT_TIMEOUT;
    }
    {
        CHeldLock lock(COMLOCK_GAIN);
        if (!lock.Locked()) return TT_LOCK_FAILED;
        std::uint16_t p247 = 0;
        // A failed read counts as still busy, so a brief loss of the link does not end the run; if
        // it lasts, the timeout does.
        if (GetComm()->Read_N(kP247, 1, &p247) && p247 % 10 == 0) return TT_DONE;
    }
    // Time is counted only on this path. A tick that could not get the lock returns earlier and
    // uses up none of it.
    timeout -= intervalMs;
    left -= intervalMs;
    return TT_BUSY;
}

}  // namespace kivo
