/*
 * Drives a servo drive's registers for jogging and for a test that moves between two taught
 * positions. Setup identifies the drive, saves register blocks into m_saved and overwrites them
 * with panel values; Restore later writes those images back in an order that depends on the drive
 * family. PanelApplied links the two: the W1 and WN helpers set it on a successful write, and it
 * is cleared once nothing is left to give back. SoftInputWord is the local copy of the word sent
 * to register 4-07, shared by servo, alarm, jog and test code. Shutdown unwinds a session in
 * order: test, jog, servo, registers.
 */
#include "tuning/GainPanel.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "params/Para_ds.h"
#include "platform/sync/TimeOut.h"
#include "platform/text/TextUtil.h"
#include "scope/GainHooks.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Texts.h"
#include "tuning/Gain_Compute.h"

namespace kivo {

namespace {

constexpr const char* kForm = "Gain_Jog_F";

// Lo and Hi cut a 32-bit value into two register words and Join reverses that. 100000 is 0x186A0,
// so Lo gives 0x86A0 and Hi gives 1. The casts to unsigned keep negative values well defined: -2
// becomes 0xFFFE and 0xFFFF.
std::uint16_t Lo(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); }
std::uint16_t Hi(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16); }
std::int32_t Join(std::uint16_t lo, std::uint16_t hi) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}

// The integer of a trimmed text, or false with the conversion's text.
bool ToInt(const std::string& text, int& out) {
    const std::string t = Trim(text);
    // Parsed in 64 bits first, so that a number too large for int is refused here instead of
    // wrapping. On failure `out` keeps its old value.
    const std::optional<std::int64_t> v = DecimalInteger(t);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
        gLastError = "'" + t + "' is not a valid integer value";
        return false;
    }
    out = static_cast<int>(*v);
    return true;
}

std::string TestError(const std::string& text) { return GetFormMsg(kForm, 17, "Pr Mode Running Error:") + "\n" + text; }

void ArmWait() {
    if (gScopeArmDelayMs.load() > 0) DelayMs(static_cast<std::uint32_t>(gScopeArmDelayMs.load()));
}

// Holds the COM-port lock for a scope when asked to.
class CPanelLock {
public:
    // With `take` false the object is inert: Take succeeds without locking and the destructor
    // releases nothing. That is for callers that already hold the lock or must work beside its
    // holder.
    explicit CPanelLock(bool take = true) : m_take(take) {}
    ~CPanelLock() {
        // Released only if Take got the lock, so early returns need no unlock of their own and a
        // failed Take is not followed by a stray UnlockCom.
        if (m_locked) UnlockCom();
    }
    bool Take() {
        if (!m_take) return true;
        m_locked = LockCom(COMLOCK_GAIN_JOG);
        return m_locked;
    }

private:
    bool m_take;
    bool m_locked = false;
};

}  // namespace

// Only family 3 is supported; within it the series picks the register layout and the command
// sequences. PF_NONE makes Setup refuse the drive before it writes anything.
PANEL_FAMILY PanelFamilyOf(const DeviceID& dev) {
    if (dev.family != 3) return PF_NONE;
    switch (dev.series) {
    case 4: return PF_R7;
    case 5: return PF_T7;
    case 1: return PF_R;
    default: return PF_NONE;
    }
}

// The group goes in the high byte and the index in the low byte. PF_R has one word per parameter,
// the others two, so Reg(2, 30) is 0x21E on PF_R and 0x23C on the rest. Word counts passed to Save
// and WN depend on this: eight words are eight parameters on PF_R but four elsewhere.
std::uint16_t CGainPanel::Reg(int group, int index) const {
    const int step = Family() == PF_R ? 1 : 2;
    return static_cast<std::uint16_t>(group * 0x100 + index * step);
}

void CGainPanel::InitPanelDefaults() {
    PanelAcc = 200;
    PanelDec = 200;
    PanelSCurve = 20;
    PanelSpeed = 200;
}

// ---------------------------------------------------------------- transfers

bool CGainPanel::W1(std::uint16_t addr, std::uint16_t v) {
    if (!GetComm()->Write_1(addr, v)) return false;
    // Marks that the drive now holds panel values, which is what makes a later Restore do its work
    // instead of returning at once.
    PanelApplied = true;
    return true;
}

bool CGainPanel::WN(std::uint16_t addr, const std::vector<std::uint16_t>& v) {
    if (!GetComm()->Write_N(addr, static_cast<std::uint16_t>(v.size()), v.data())) return false;
    PanelApplied = true;
    return true;
}

// Two-word parameters go out low word first, in one transaction, matching the order Tick uses with
// Join.
bool CGainPanel::W32(std::uint16_t addr, std::int32_t v) { return WN(addr, {Lo(v), Hi(v)}); }

// Reads the present contents of a block and keeps them under its start address. It has to run
// before the first write to that block, or the image would hold the panel's value. A failed read
// stores nothing, and the restore then skips the block.
bool CGainPanel::Save(std::uint16_t addr, int words) {
    std::vector<std::uint16_t> buf(static_cast<std::size_t>(words));
    if (!GetComm()->Read_N(addr, static_cast<std::uint16_t>(words), buf.data())) return false;
    m_saved.push_back({addr, std::move(buf)});
    return true;
}

// Matches the exact start address only: an address inside a saved block is not found. An empty
// result means the block was never saved.
std::vector<std::uint16_t> CGainPanel::Saved(std::uint16_t addr) const {
    for (const SAVED& s : m_saved)
        if (s.addr == addr) return s.words;
    return {};
}

bool CGainPanel::WritePair(const char* key1, const char* key2) {
    std::uint16_t w1 = 0, w2 = 0;
    // Both words are looked up before either is written, so a missing second key cannot leave the
    // drive with half of the pair.
    if (!ReadDriveAccessWord(key1, w1) || !ReadDriveAccessWord(key2, w2)) return false;
    const std::uint16_t p208 = Reg(2, 8);
    return W1(p208, w1) && W1(p208, w2);
}

// ---------------------------------------------------------------- set-up

bool CGainPanel::Setup(int& motorRow) {
    // Stays -1 unless SetupR resolves a motor code to a row.
    motorRow = -1;
    if (!LockCom(COMLOCK_GAIN_JOG)) return false;
    bool ok = false;
    // Tells the handler below whose values PanelApplied refers to: until this is set they belong
    // to the earlier session, and a failure must not start a restore on their behalf.
    bool started = false;
    Notice.clear();
    try {
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        DeviceID dev;
        // Failures are thrown to the single handler below, so the lock taken above is released in
        // one place.
        if (!ReadDriveDevice(dev)) throw KivoError(gLastError.get());
        std::uint16_t fw[2] = {};
        if (!comm->Read_N(REG_P0_00, 2, fw)) throw KivoError(gLastError.get());
        dev.firmware = fw[0];
        // An earlier restore that failed goes first, and only to the drive
        // its images were taken from: they are that drive's own values.
        if (PanelApplied) {
            const DeviceID& a = m_savedFrom;
            // The port and station count as well as the device's identity: two drives of the same
            // model on different stations must not receive each other's saved values.
            const bool same = a.family == dev.family && a.series == dev.series && a.subtype == dev.subtype &&
                              a.firmware == dev.firmware && a.extra == dev.extra && m_savedPort == comm->PortIndex &&
                              m_savedStation == comm->Station;
            // Restore takes the lock again inside Setup's own; each of the two takes has its own
            // UnlockCom. If this restore fails, the set-up stops and the old images are kept for
            // another try.
            if (same && !Restore()) throw KivoError(gLastError.get());
            if (!same) {
                // PortIndex counts from zero, so index 2 is shown as COM3.
                Notice = GetFormMsg(kForm, 136, "The earlier drive's settings were not restored:") + " " +
                         GetDeviceName(a) + " (COM" + std::to_string(m_savedPort + 1) + ", station " +
                         std::to_string(m_savedStation) + ")!\n" +
                         GetFormMsg(kForm, 3, "Please Check Parameters manually");
                // The images are dropped with the flag, since they hold another drive's values and
                // must not reach this one.
                m_saved.clear();
                PanelApplied = false;
            }
        }
        started = true;
        TargetDevice = dev;
        // Every command word the sequences need is there before anything is written.
        std::uint16_t w = 0;
        // From here to the last key check the words read into w are thrown away; only whether they
        // can be read matters. PF_R7 needs its own command word, the other two families a second
        // unlock pair.
        const PANEL_FAMILY f = Family();
        if (f == PF_NONE) throw KivoError("Don't support this type of Servo : " + GetDeviceName(dev));
        if (!ReadDriveAccessWord(kUnlockWord1Key, w) || !ReadDriveAccessWord(kUnlockWord2Key, w))
            throw KivoError(gLastError.get());
        if (f == PF_R7 && !ReadDriveAccessWord(kR7P501CommandKey, w)) throw KivoError(gLastError.get());
        if (f != PF_R7 &&
            (!ReadDriveAccessWord(kPanelUnlock2Word1Key, w) || !ReadDriveAccessWord(kPanelUnlock2Word2Key, w)))
            throw KivoError(gLastError.get());
        m_saved.clear();
        // Remembered with the images, so that the next Setup can tell whether they belong to the
        // drive it finds.
        m_savedFrom = dev;
        m_savedPort = comm->PortIndex;
        m_savedStation = comm->Station;
        m_p501Touched = m_unlock1Written = m_h208Touched = false;
        PanelApplied = false;
        SoftInputWord = 0;
        ok = f == PF_R7 ? SetupR7() : f == PF_T7 ? SetupT7() : SetupR(motorRow);
        if (!ok) throw KivoError(gLastError.get());
    } catch (const std::exception& e) {
        // Copied before Restore runs, because a failing restore replaces gLastError. The final
        // text holds the original cause first and the restore's error after it.
        std::string text = e.what();
        // What the set-up changed goes back at once.
        if (started && PanelApplied && !Restore()) text += "\n" + gLastError.get();
        gLastError = text;
        ok = false;
    }
    UnlockCom();
    return ok;
}

// In all three set-up sequences a chain stops at its first failure and returns false. What was
// saved up to then, together with the touched flags, tells the restore how far the sequence came.
bool CGainPanel::SetupR7() {
    const std::uint16_t p230 = Reg(2, 30), p407 = Reg(4, 7), p501 = Reg(5, 1);
    std::uint16_t cmd = 0;
    if (!ReadDriveAccessWord(kR7P501CommandKey, cmd)) return false;
    if (!W1(p230, 5)) return false;
    if (!Save(Reg(1, 1), 2) || !W1(Reg(1, 1), 1)) return false;
    // Set before the writes, so that RestoreR7 repeats the 5-01 sequence even when this one breaks
    // off halfway.
    m_p501Touched = true;
    // The command word has to reach 2-08 ahead of the two writes to 5-01. The last value depends
    // on firmware: 1037 gets 1, 1038 gets 12.
    if (!W1(Reg(2, 8), cmd) || !W1(p501, 0) || !W1(p501, TargetDevice.firmware >= 1038 ? 12 : 1)) return false;
    if (!Save(Reg(4, 5), 2) || !Save(Reg(1, 34), 6) || !Save(Reg(5, 41), 6)) return false;
    DelayMs(600);
    if (!Save(Reg(3, 6), 2) || !Save(p407, 2) || !W1(p407, 0) || !W1(Reg(3, 6), 0x3FFF)) return false;
    // Each call covers four two-word parameters: 2-10 to 2-13, then 2-14 to 2-17. RestoreR7 picks
    // its words by this split.
    if (!Save(Reg(2, 10), 8) || !Save(Reg(2, 14), 8)) return false;
    static const std::uint16_t kInputs[8] = {0x101, 0x108, 0x111, 0x112, 0x102, 0x146, 0, 0x121};
    for (int i = 0; i < 8; ++i)
        if (!W1(Reg(2, 10 + i), kInputs[i])) return false;
    // 16 is the bit that AlarmReset pulses on this family; the closing 0 leaves no input bit set,
    // in step with SoftInputWord, which Setup zeroed.
    if (!W1(p407, 128) || !W1(p407, 16) || !W1(p407, 0)) return false;
    // The images cover 6-02 to 6-07, although 6-03 and 6-05 are not written here: StartTestBody
    // later puts the taught positions there.
    if (!Save(Reg(6, 2), 8) || !Save(Reg(6, 6), 4)) return false;
    if (!WN(Reg(6, 2), {4099, 16}) || !WN(Reg(6, 4), {4099, 16}) || !WN(Reg(6, 6), {7, 0}) || !WN(Reg(6, 7), {1, 0}))
        return false;
    // 1-36 already lies inside the six words saved from 1-34, but Saved looks up start addresses
    // only, so restoring it as its own block needs this second image. Both are taken before the
    // write below.
    if (!Save(Reg(5, 20), 4) || !Save(Reg(1, 36), 2)) return false;
    if (!W1(Reg(5, 20), Lo(PanelAcc)) || !W1(Reg(5, 21), Lo(PanelDec)) || !W1(Reg(1, 36), Lo(PanelSCurve)))
        return false;
    // Four words, because DownloadParams and StartTestBody also overwrite 5-61.
    if (!Save(Reg(5, 60), 4) || !W1(Reg(5, 60), Lo(PanelSpeed))) return false;
    if (!Save(Reg(0, 18), 6) || !W1(Reg(0, 18), 0) || !W1(Reg(0, 19), 15) || !W1(Reg(0, 20), 41)) return false;
    return W1(p230, 0xFFFB);
}

bool CGainPanel::SetupT7() {
    const std::uint16_t p230 = Reg(2, 30), p407 = Reg(4, 7);
    if (!W1(p230, 5)) return false;
    if (!Save(Reg(3, 6), 2) || !Save(p407, 2) || !W1(p407, 0) || !W1(Reg(3, 6), 15)) return false;
    if (!Save(Reg(2, 10), 8) || !Save(Reg(2, 14), 8)) return false;
    static const std::uint16_t kInputs[8] = {0x101, 0x137, 0x138, 0x102, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        if (!W1(Reg(2, 10 + i), kInputs[i])) return false;
    if (!Save(Reg(0, 18), 6) || !W1(Reg(0, 18), 0) || !W1(Reg(0, 19), 15) || !W1(Reg(0, 20), 41)) return false;
    // Raised before the pair is sent, so that RestoreT7 relocks even if only the first word got
    // through. The flag for H2(8) below works the same way.
    m_unlock1Written = true;
    if (!WritePair(kUnlockWord1Key, kUnlockWord2Key)) return false;
    m_h208Touched = true;
    if (!W32(H2(8), 1)) return false;
    if (!Save(Reg(1, 1), 2) || !WritePair(kPanelUnlock2Word1Key, kPanelUnlock2Word2Key) || !W1(Reg(1, 1), 0))
        return false;
    // Saved but not written here: DownloadParams changes these registers later, and the restore
    // needs their values from before that.
    if (!Save(Reg(1, 34), 6) || !Save(Reg(4, 5), 2) || !Save(Reg(1, 68), 2) || !Save(Reg(1, 77), 2)) return false;
    PanelApplied = true;
    return W1(p230, 0);
}

bool CGainPanel::SetupR(int& motorRow) {
    const std::uint16_t p230 = Reg(2, 30), p407 = Reg(4, 7);
    // On older firmware 2-30 is left alone unless gP230Enable asks for it. StartTestBody applies
    // the same condition, so the two must stay alike.
    const bool withP230 = TargetDevice.firmware >= 1012 || gP230Enable.load() != 0;
    if (withP230 && !W1(p230, 5)) return false;
    if (!Save(Reg(3, 6), 1) || !W1(p407, 0) || !W1(Reg(3, 6), 255)) return false;
    if (!Save(Reg(2, 10), 8)) return false;
    // The index is listed with each value because 2-15 and 2-16 are not changed. They still lie
    // inside the saved block of eight one-word parameters.
    static const std::pair<int, std::uint16_t> kInputs[] = {{10, 101}, {11, 108}, {12, 111},
                                                            {13, 112}, {14, 102}, {17, 121}};
    for (const auto& [index, value] : kInputs)
        if (!W1(Reg(2, index), value)) return false;
    m_unlock1Written = true;
    if (!WritePair(kUnlockWord1Key, kUnlockWord2Key)) return false;
    if (!Save(Reg(1, 1), 1)) return false;
    // Only the last two decimal digits count: 101 % 100 is 1 and nothing is written, while 100 %
    // 100 is 0 and needs the second unlock pair and a new value. RestoreR repeats this test to
    // learn whether the register was changed. Indexing [0] is valid because the Save above
    // succeeded.
    if (Saved(Reg(1, 1))[0] % 100 != 1 &&
        (!WritePair(kPanelUnlock2Word1Key, kPanelUnlock2Word2Key) || !W1(Reg(1, 1), 1)))
        return false;
    if (!W1(p407, 128) || !W1(p407, 16) || !W1(p407, 0)) return false;
    // 1-15 to 1-18 take the target words that StartTestBody writes for the test.
    if (!Save(Reg(1, 15), 4)) return false;
    // With one word per parameter, 1-34 to 1-36 fit in a single three-word write.
    if (!Save(Reg(1, 34), 3) || !WN(Reg(1, 34), {Lo(PanelAcc), Lo(PanelDec), Lo(PanelSCurve)})) return false;
    if (!Save(Reg(2, 36), 2) || !WN(Reg(2, 36), {Lo(PanelSpeed), Lo(PanelSpeed)})) return false;
    if (!Save(Reg(0, 6), 3) || !WN(Reg(0, 6), {1, 0, 14})) return false;
    std::uint16_t p500[2] = {};
    if (!GetComm()->Read_N(Reg(5, 0), 2, p500)) return false;
    // Only this subtype is looked up by motor code, and an unknown code fails the set-up. For the
    // other subtypes motorRow stays -1 and that is no error.
    if (TargetDevice.series == 1 && TargetDevice.subtype == 0) {
        motorRow = MotorRowOfCode(static_cast<std::int16_t>(p500[0]), static_cast<std::int16_t>(p500[1]));
        if (motorRow < 0) {
            gLastError = "Model Read from Drv is Not Defined !!!";
            return false;
        }
    }
    return !withP230 || W1(p230, 5);
}

// ---------------------------------------------------------------- restore

bool CGainPanel::Restore() {
    if (!LockCom(COMLOCK_GAIN_JOG)) return false;
    // Nothing was written since the last successful restore, so there is nothing to give back and
    // this counts as success.
    if (!PanelApplied) {
        UnlockCom();
        return true;
    }
    std::string err;
    switch (Family()) {
    case PF_R7: RestoreR7(err); break;
    case PF_T7: RestoreT7(err); break;
    case PF_R: RestoreR(err); break;
    default: break;
    }
    UnlockCom();
    // On an error the images, the flags and PanelApplied all stay, so that Shutdown or the next
    // Setup can try again.
    if (!err.empty()) {
        gLastError = err;
        return false;
    }
    PanelApplied = false;
    m_saved.clear();
    m_p501Touched = m_unlock1Written = m_h208Touched = false;
    return true;
}

namespace {

// Collects the text of each failed step so that a restore can go on past it and return as much as
// possible. It must be called directly after the transfer, while gLastError still holds that
// transfer's text.
struct CRestoreLog {
    std::string& err;
    void operator()(bool ok) const {
        if (!ok) err += "\n" + gLastError.get();
    }
};

}  // namespace

void CGainPanel::RestoreR7(std::string& err) {
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const CRestoreLog check{err};
    auto block = [&](std::uint16_t addr) {
        const std::vector<std::uint16_t> w = Saved(addr);
        // A block without an image was never reached by the set-up and is skipped, which lets one
        // routine undo a partial set-up too.
        if (!w.empty()) check(comm->Write_N(addr, static_cast<std::uint16_t>(w.size()), w.data()));
    };
    check(comm->Write_1(Reg(2, 30), 0xFFFB));
    block(Reg(1, 1));
    if (m_p501Touched) {
        std::uint16_t cmd = 0;
        check(ReadDriveAccessWord(kR7P501CommandKey, cmd) && comm->Write_1(Reg(2, 8), cmd));
        check(comm->Write_1(Reg(5, 1), 0));
        // This failure ends the restore, unlike the others: the remaining blocks are not written
        // after a failed 5-01 step. They stay in m_saved for the next attempt.
        if (!comm->Write_1(Reg(5, 1), TargetDevice.firmware >= 1038 ? 12 : 1)) {
            err += "\n" + gLastError.get();
            return;
        }
        DelayMs(600);
    }
    block(Reg(3, 6));
    block(Reg(4, 7));
    for (int i = 7; i >= 0; --i) {
        // Finds the low word of each input parameter in the two images. For i = 5 the block is the
        // one from 2-14, the word index is (5 % 4) * 2 = 2, and the target is 2-15.
        const std::vector<std::uint16_t> w = Saved(Reg(2, i < 4 ? 10 : 14));
        if (!w.empty()) check(comm->Write_1(Reg(2, 10 + i), w[static_cast<std::size_t>((i % 4) * 2)]));
    }
    const std::vector<std::uint16_t> paths = Saved(Reg(6, 2));
    if (!paths.empty())
        for (int i = 0; i < 4; ++i) check(comm->Write_N(Reg(6, 2 + i), 2, paths.data() + 2 * i));
    block(Reg(6, 6));
    for (std::uint16_t a : {Reg(5, 20), Reg(1, 36), Reg(5, 60), Reg(0, 18), Reg(4, 5), Reg(1, 34), Reg(5, 41)})
        block(a);
}

void CGainPanel::RestoreT7(std::string& err) {
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const CRestoreLog check{err};
    auto block = [&](std::uint16_t addr) {
        const std::vector<std::uint16_t> w = Saved(addr);
        if (!w.empty()) check(comm->Write_N(addr, static_cast<std::uint16_t>(w.size()), w.data()));
    };
    check(comm->Write_1(Reg(2, 30), 0));
    block(Reg(1, 1));
    block(Reg(3, 6));
    block(Reg(4, 7));
    for (int i = 0; i < 8; ++i) {
        const std::vector<std::uint16_t> w = Saved(Reg(2, i < 4 ? 10 : 14));
        if (!w.empty()) check(comm->Write_1(Reg(2, 10 + i), w[static_cast<std::size_t>((i % 4) * 2)]));
    }
    block(Reg(1, 34));
    // No image exists for H2(8), so the flag decides, and the register is set to zero instead of
    // to an earlier value.
    if (m_h208Touched) {
        const std::uint16_t zero[2] = {0, 0};
        check(comm->Write_N(H2(8), 2, zero));
    }
    if (m_unlock1Written) {
        std::uint16_t w2 = 0;
        // The second unlock word is fetched before anything is sent. The relock then repeats the
        // pair on 2-08 with kHiddenRelockWord in place of the first word.
        check(ReadDriveAccessWord(kUnlockWord2Key, w2) && comm->Write_1(Reg(2, 8), kHiddenRelockWord) &&
              comm->Write_1(Reg(2, 8), w2));
    }
    for (std::uint16_t a : {Reg(0, 18), Reg(4, 5), Reg(1, 68), Reg(1, 77)}) block(a);
}

void CGainPanel::RestoreR(std::string& err) {
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const CRestoreLog check{err};
    auto block = [&](std::uint16_t addr) {
        const std::vector<std::uint16_t> w = Saved(addr);
        if (!w.empty()) check(comm->Write_N(addr, static_cast<std::uint16_t>(w.size()), w.data()));
    };
    block(Reg(3, 6));
    block(Reg(2, 10));
    if (m_unlock1Written) {
        std::uint16_t w2 = 0;
        check(ReadDriveAccessWord(kUnlockWord2Key, w2) && comm->Write_1(Reg(2, 8), kHiddenRelockWord) &&
              comm->Write_1(Reg(2, 8), w2));
    }
    const std::vector<std::uint16_t> p101 = Saved(Reg(1, 1));
    // Same test as in SetupR: when the saved value already ended in 01 the register was not
    // written, and neither the unlock nor the write is needed. The chain makes sure 1-01 is
    // written only after both unlock words went through.
    if (!p101.empty() && p101[0] % 100 != 1) {
        std::uint16_t a = 0, b = 0;
        check(ReadDriveAccessWord(kPanelUnlock2Word1Key, a) && ReadDriveAccessWord(kPanelUnlock2Word2Key, b) &&
              comm->Write_1(Reg(2, 8), a) && comm->Write_1(Reg(2, 8), b) && comm->Write_1(Reg(1, 1), p101[0]));
    }
    for (std::uint16_t a : {Reg(1, 15), Reg(1, 34), Reg(2, 36), Reg(0, 6)}) block(a);
}

// ---------------------------------------------------------------- servo, alarm, jog

bool CGainPanel::SetServoOn(bool on, bool& testStopped) {
    testStopped = false;
    if (on)
        SoftInputWord |= 1;
    else
        SoftInputWord = static_cast<std::uint16_t>(SoftInputWord & ~1u);
    const PANEL_FAMILY f = Family();
    if ((f == PF_R7 || f == PF_T7) && gPrTestRunning.load()) {
        // On these families a servo switch during a test also ends the test, with the same bit
        // StopTest uses on PF_R7. Switching off with the word at 5 sends 0x24. The caller learns
        // of it through testStopped.
        SoftInputWord |= 0x20;
        gPrTestRunning = 0;
        testStopped = true;
    }
    if (!GetComm()->Write_1(Reg(4, 7), SoftInputWord)) {
        gLastError = std::string("Turn Servo On/Off :") + (on ? "1" : "0") + " Error: \n" + gLastError.get();
        return false;
    }
    return true;
}

bool CGainPanel::ServoButton(bool& testStopped) {
    testStopped = false;
    CPanelLock lock;
    if (!lock.Take()) return false;
    return SetServoOn((SoftInputWord & 1) == 0, testStopped);
}

void CGainPanel::AlarmReset() {
    CPanelLock lock;
    if (!lock.Take()) return;
    // The reset is a pulse on one bit: the servo bit is cleared first, then the reset bit goes up
    // and down in separate writes. T7 has it on another bit than the other two families.
    const std::uint16_t bit = Family() == PF_T7 ? 0x08 : 0x10;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    SoftInputWord = static_cast<std::uint16_t>(SoftInputWord & ~1u);
    comm->Write_1(Reg(4, 7), SoftInputWord);
    SoftInputWord |= bit;
    comm->Write_1(Reg(4, 7), SoftInputWord);
    SoftInputWord = static_cast<std::uint16_t>(SoftInputWord & ~bit);
    comm->Write_1(Reg(4, 7), SoftInputWord);
}

bool CGainPanel::JogPress(bool forward) {
    CPanelLock lock;
    if (!lock.Take()) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const std::uint16_t p405 = Reg(4, 5);
    if (!comm->Write_1(p405, Lo(PanelSpeed))) return false;
    // Set after the speed write but before the start command: if the start command reports a
    // failure, a release is still owed and JogRelease will send one.
    JogActive = true;
    JogReleaseFailed = false;
    m_jogForward = forward;
    if (Family() == PF_T7) {
        m_servoBitBeforeJog = (SoftInputWord & 1) != 0;
        // Replaces the whole word: bit 0 with bit 1 for forward, bit 0 with bit 2 for reverse. The
        // former servo bit is kept above because JogRelease has to bring it back.
        SoftInputWord = forward ? 3 : 5;
        return comm->Write_1(Reg(4, 7), SoftInputWord);
    }
    // Here 4-05 takes both the speed, written above, and the direction command, so the speed must
    // go first.
    return comm->Write_1(p405, forward ? 4998 : 4999);
}

bool CGainPanel::JogRelease() {
    if (!JogActive) return true;
    CPanelLock lock;
    if (!lock.Take()) {
        // Not written: still owed, and this failure is the one reported.
        JogReleaseFailed = true;
        return false;
    }
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    // A stop command is tried twice before it is given up; JogActive then stays set with
    // JogReleaseFailed, and Tick repeats the release once the drive answers.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ok;
        if (Family() == PF_T7) {
            SoftInputWord = m_servoBitBeforeJog ? 1 : 0;
            ok = comm->Write_1(Reg(4, 7), SoftInputWord);
        } else {
            ok = comm->Write_1(Reg(4, 5), Family() == PF_R ? 5000 : 0);
        }
        if (ok) {
            JogActive = JogReleaseFailed = false;
            return true;
        }
    }
    JogReleaseFailed = true;
    return false;
}

bool CGainPanel::DownloadParams(const std::string& accText, const std::string& decText, const std::string& scText,
                                const std::string& speedText, const PANEL_LABELS& labels) {
    int acc = 0, sc = 0, dec = 0, speed = 0;
    if (!ToInt(accText, acc) || !ToInt(scText, sc)) return false;
    const PANEL_FAMILY f = Family();
    if (f == PF_T7) {
        // Limits are checked for T7 only. This family also has no separate deceleration: decText
        // is not parsed, PanelDec keeps its value, and acc is sent for both.
        if (acc < 1 || acc > 100) {
            gLastError = labels.acc + " : 1 ~ 100!";
            return false;
        }
        if (sc < 1 || sc > 100) {
            gLastError = labels.scurve + " : 1 ~ 100!";
            return false;
        }
        if (!ToInt(speedText, speed)) return false;
        if (speed < 1 || speed > 3000) {
            gLastError = labels.speed + " : 1 ~ 3000!";
            return false;
        }
    } else if (!ToInt(decText, dec) || !ToInt(speedText, speed)) {
        return false;
    }
    // The accepted values are stored before the transfer, so they stay in force for later steps
    // even when the lock or a write fails.
    PanelAcc = acc;
    PanelSCurve = sc;
    PanelSpeed = speed;
    if (f != PF_T7) PanelDec = dec;
    CPanelLock lock;
    if (!lock.Take()) return false;
    switch (f) {
    case PF_R7:
        return W1(Reg(2, 30), 5) && WN(Reg(5, 20), {Lo(acc), 0, Lo(dec), 0}) &&
               WN(Reg(1, 34), {Lo(acc), 0, Lo(dec), 0, Lo(sc), 0}) &&
               WN(Reg(5, 60), {Lo(10 * speed), Hi(10 * speed), Lo(10 * speed), Hi(10 * speed)});
    case PF_T7:
        return WN(Reg(1, 34), {Lo(acc), 0, Lo(acc), 0}) && W32(Reg(1, 68), acc) && W32(Reg(1, 36), sc) &&
               W32(Reg(1, 77), sc) && W32(H2(6), speed) && W32(Reg(4, 5), speed);
    case PF_R: return WN(Reg(1, 34), {Lo(acc), Lo(dec), Lo(sc)}) && WN(Reg(2, 36), {Lo(speed), Lo(speed)});
    default: gLastError = "Don't support this type of Servo : " + GetDeviceName(TargetDevice); return false;
    }
}

bool CGainPanel::Tick(PANEL_TICK& out) {
    CPanelLock lock;
    if (!lock.Take()) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    std::uint16_t alarm = 0;
    // The alarm read doubles as the test for contact; if it fails, the fields of `out` and the
    // stored positions stay as they were.
    if (!comm->Read_N(Reg(0, 1), 1, &alarm)) return false;
    // The drive answers again: the release that failed is written now.
    if (JogActive && JogReleaseFailed) JogRelease();
    out.alarm = static_cast<std::int16_t>(alarm);
    AlarmPresent = alarm != 0;
    if (Family() == PF_R) {
        std::uint16_t st = 0, p006[3] = {};
        if (!comm->Read_N(Reg(6, 37), 1, &st) || !comm->Read_N(Reg(0, 6), 3, p006)) return false;
        out.state = st;
        out.servoOn = (st & 2) != 0;
        // PF_R reports the position as revolutions and pulses in separate signed words; NowPos is
        // not updated for this family, and CalcPrTargets works from the taught pair.
        NowRev = static_cast<std::int16_t>(p006[0]);
        NowPulse = static_cast<std::int16_t>(p006[1]);
        EstInertiaTenths = static_cast<std::int16_t>(p006[2]);
        EstInertia = EstInertiaTenths * 0.1;
        out.shownPos = NowRev;
    } else {
        std::uint16_t w[6] = {};
        if (!comm->Read_N(Reg(0, 10), 6, w)) return false;
        out.state = w[4];
        out.servoOn = (w[4] & 2) != 0;
        NowPos = Join(w[0], w[1]);
        // Only the displayed value is scaled on T7: 6400 is shown as 200. NowPos stays raw because
        // Teach copies it and StartTestBody sends it back to the drive.
        out.shownPos = Family() == PF_T7 ? NowPos / 32 : NowPos;
        const std::int32_t j = Join(w[2], w[3]);
        // A negative estimate is taken as 0. The count is in tenths, so 15 is shown as 1.5, while
        // SetJ writes the 15.
        EstInertiaTenths = j < 0 ? 0 : j;
        EstInertia = EstInertiaTenths * 0.1;
    }
    out.inertia = EstInertia;
    return true;
}

bool DriveAnswers() {
    CPanelLock lock;
    // If the lock cannot be had nothing was learned about the drive, and it is reported as
    // answering.
    if (!lock.Take()) return true;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    std::uint16_t w = 0;
    if (comm->Read_N(REG_P0_00, 1, &w)) return true;
    // An answer that came, refused or garbled, is the drive's; none at all, or no port, is not.
    const int cause = comm->ErrCode % 1000;
    return cause != CAUSE_NO_ANSWER && cause != CAUSE_OPEN && cause != CAUSE_WRITE && cause != CAUSE_READ;
}

// ---------------------------------------------------------------- two-position test

void CGainPanel::Teach(int point) {
    if (point == 1) {
        TeachPos1 = NowPos;
        TeachRev1 = NowRev;
        TeachPulse1 = NowPulse;
        gPrPos1Taught = 1;
    } else {
        TeachPos2 = NowPos;
        TeachRev2 = NowRev;
        TeachPulse2 = NowPulse;
        gPrPos2Taught = 1;
    }
    // Makes the next StartTestBody on PF_R compute and send new targets instead of reusing those
    // already in the drive.
    TeachChanged = true;
}

bool CGainPanel::CalcPrTargets(double ratio, std::int16_t words[4]) {
    // Zero is caught by the first test. NaN passes it, since NaN != 0 is true, and is stopped with
    // infinity by isfinite. The division below can then rely on a usable ratio.
    if (!(ratio != 0) || !std::isfinite(ratio)) {
        gLastError = GetFormMsg(kForm, 132, "The gear ratio P1-44 / P1-45 is not usable (P1-45 = 0)!");
        return false;
    }
    const double a = std::trunc((static_cast<double>(TeachRev1) * 10000 + TeachPulse1) / ratio);
    const double b = std::trunc((static_cast<double>(TeachRev2) * 10000 + TeachPulse2) / ratio);
    // Each target is two signed words: revolutions and pulses.
    constexpr double kMax = 32767.0 * 10000 + 9999;
    // Beyond the two-word limit of 327679999, the distance must also fit the 32-bit PrDistance. A
    // failure leaves both it and `words` unchanged.
    if (std::fabs(a) > kMax || std::fabs(b) > kMax || std::fabs(a - b) > 2147483647.0) {
        gLastError =
            GetFormMsg(kForm, 133, "The taught positions do not fit the drive's target words (P1-15 ~ P1-18)!");
        return false;
    }
    const auto ia = static_cast<std::int64_t>(a), ib = static_cast<std::int64_t>(b);
    PrDistance = static_cast<std::int32_t>(ia - ib);
    // Division and remainder both truncate toward zero, so the two words share a sign. 3
    // revolutions and 5000 pulses at ratio 2 give 17500, sent as 1 and 7500; -17500 becomes -1 and
    // -7500.
    words[0] = static_cast<std::int16_t>(ia / 10000);
    words[1] = static_cast<std::int16_t>(ia % 10000);
    words[2] = static_cast<std::int16_t>(ib / 10000);
    words[3] = static_cast<std::int16_t>(ib % 10000);
    return true;
}

int CGainPanel::CalcPrMinDwell(std::int32_t d, double x) const {
    const double v = PanelSpeed;
    // Pulses per millisecond at speed v, with 10000 pulses to a revolution and 60000 ms to a
    // minute.
    const double c = v * 10000 * (1.0 / 60000);
    // A speed of zero or less would make the division below meaningless, so the minimum is used.
    if (c <= 0) return 300;
    const double ta = PanelAcc * v * (1.0 / 3000), td = PanelDec * v * (1.0 / 3000);
    // `ramp` is the distance used up by speeding up and slowing down. If the move is longer, the
    // rest runs at full speed. With speed, acc and dec at 200, d = 100000 and x = 1, ramp is 444,
    // the time is about 3013 ms, and the result is 4518 after the 1.4 margin and 300 ms.
    const double ramp = std::trunc((ta + td) * c * 0.5);
    const double need = std::trunc(std::fabs(static_cast<double>(d)) * x);
    if (ramp < need) return static_cast<int>(std::trunc((ta + td + (need - ramp) / c) * 1.4 + 300));
    return static_cast<int>(std::trunc((ta + td) * 1.2 + 300));
}

bool CGainPanel::StartTest(const std::string& delayText, bool takeLock, const std::function<void()>& runDownload,
                           std::string& delayShown) {
    delayShown.clear();
    if (!gPrPos1Taught.load() || !gPrPos2Taught.load()) {
        gLastError = TestError(GetMsg("ALL", 2, "Position Not Teached OK !"));
        return false;
    }
    bool locked = false;
    bool ok = false;
    if (takeLock) {
        locked = LockCom(COMLOCK_GAIN_JOG);
        if (!locked) {
            gLastError = TestError(gLastError.get());
            return false;
        }
    }
    ArmWait();
    ok = StartTestBody(delayText, runDownload, delayShown);
    // Set only after the body succeeded. With takeLock false the lock is left entirely to the
    // caller.
    if (ok) gPrTestRunning = 1;
    if (locked) UnlockCom();
    return ok;
}

bool CGainPanel::StartTestBody(const std::string& delayText, const std::function<void()>& runDownload,
                               std::string& delayShown) {
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const std::uint16_t p230 = Reg(2, 30);
    int delay = 0;
    // Puts the common heading before the pending error text; ownText keeps a message that is
    // already complete as it stands.
    auto fail = [](bool ownText = false) {
        if (!ownText) gLastError = TestError(gLastError.get());
        return false;
    };
    if (!ToInt(delayText, delay)) return fail();
    switch (Family()) {
    case PF_R7: {
        const std::int32_t s = 10 * PanelSpeed;
        if (!W1(p230, 5) || !WN(Reg(5, 60), {Lo(s), Hi(s), Lo(s), Hi(s)}) || !W32(Reg(6, 3), TeachPos1) ||
            !W32(Reg(6, 5), TeachPos2))
            return fail();
        ArmWait();
        TeachChanged = false;
        PrDelayWord = delay;
        if (!W1(Reg(5, 41), Lo(delay))) return fail();
        DelayMs(100);
        // Bits 0, 1 and 2 go up together, then bit 1 alone drops after 70 ms. That makes a pulse
        // on bit 1 while the servo bit stays on; RStep pulses the same bit.
        SoftInputWord = 7;
        if (!W1(Reg(4, 7), 7)) return fail();
        DelayMs(70);
        SoftInputWord = 5;
        if (!W1(Reg(4, 7), 5)) return fail();
        return true;
    }
    case PF_T7: {
        if (!W1(p230, 5) || !W32(H2(4), TeachPos1) || !W32(H2(5), TeachPos2)) return fail();
        ArmWait();
        TeachChanged = false;
        // Subtracted in 64 bits: 2000000000 and -2000000000 give 4000000000, which is refused,
        // where 32 bits would overflow. Equal positions give 0 and are refused too.
        const std::int64_t offset = std::llabs(static_cast<std::int64_t>(TeachPos1) - TeachPos2);
        if (offset < 1 || offset > 0x7FFFFFFF) {
            gLastError = GetFormMsg(kForm, 122, "The offset between two POS is out off range!(1~0x7FFFFFFF)");
            return fail(true);
        }
        PrDelayWord = delay + PanelAcc;
        if (!WN(H2(7), {Lo(PrDelayWord), 0})) return fail();
        DelayMs(100);
        // Runs before the start command below, so that whatever the caller downloads here precedes
        // the motion.
        if (runDownload) runDownload();
        if (!W32(H2(8), 3)) return fail();
        return true;
    }
    case PF_R: {
        // The ratio and the targets are checked before anything is written.
        std::uint16_t g[2] = {};
        if (!comm->Read_N(Reg(1, 44), 2, g)) return fail();
        const double ratio =
            static_cast<std::int16_t>(g[1]) == 0
                ? 0.0
                : static_cast<double>(static_cast<std::int16_t>(g[0])) / static_cast<std::int16_t>(g[1]);
        std::int16_t targets[4] = {};
        if (TeachChanged && !CalcPrTargets(ratio, targets)) return fail();
        if (!TeachChanged && ratio == 0) {
            // Called for its error text only: with ratio 0 it returns before it touches the
            // targets.
            CalcPrTargets(ratio, targets);
            return fail();
        }
        if ((TargetDevice.firmware >= 1012 || gP230Enable.load()) && !W1(p230, 5)) return fail();
        ArmWait();
        if (TeachChanged) {
            if (!WN(Reg(1, 15), {static_cast<std::uint16_t>(targets[0]), static_cast<std::uint16_t>(targets[1]),
                                 static_cast<std::uint16_t>(targets[2]), static_cast<std::uint16_t>(targets[3])}))
                return fail();
            ArmWait();
            TeachChanged = false;
        }
        PrDelayMs = delay;
        // PrDistance keeps its value from the last calculation, so the dwell is also right when
        // the targets were not sent again. A requested 500 with a minimum of 4518 becomes 4518,
        // and delayShown hands the new value back for display.
        const int minDwell = std::max(300, CalcPrMinDwell(PrDistance, ratio));
        gScopeCaptureTimeoutMs = minDwell;
        if (PrDelayMs < minDwell) {
            PrDelayMs = minDwell;
            delayShown = std::to_string(minDwell);
        }
        DelayMs(100);
        // No motion is commanded yet on this family: the flag only lets RStep issue the moves one
        // by one.
        SoftPrActive = true;
        return true;
    }
    default: gLastError = "Don't support this type of Servo : " + GetDeviceName(TargetDevice); return fail();
    }
}

bool CGainPanel::StopTest(bool takeLock, bool scopeRunning) {
    CPanelLock lock(takeLock);
    if (!lock.Take()) {
        gLastError = TestError(gLastError.get());
        return false;
    }
    switch (Family()) {
    case PF_R7:
        SoftInputWord |= 0x20;
        // While the scope runs, a failed stop write is tolerated and the test still counts as
        // ended.
        if (!GetComm()->Write_1(Reg(4, 7), SoftInputWord) && !scopeRunning) {
            gLastError = TestError(gLastError.get());
            return false;
        }
        break;
    case PF_T7: {
        const std::uint16_t w[2] = {1, 0};
        if (!GetComm()->Write_N(H2(8), 2, w)) {
            gLastError = TestError(gLastError.get());
            return false;
        }
        break;
    }
    // PF_R needs no write to stop: RStep sees the cleared flag at its next call and ends the
    // cycle.
    default: SoftPrActive = false; break;
    }
    gPrTestRunning = 0;
    return true;
}

// One move of the PF_R test. The result says whether the caller should come back, after
// nextIntervalMs. An alarm found by Tick ends the cycle before another move is sent.
bool CGainPanel::RStep(int& nextIntervalMs) {
    gPrTestRunning = 1;
    if (AlarmPresent) SoftPrActive = false;
    if (!SoftPrActive) {
        gPrTestRunning = 0;
        return false;
    }
    nextIntervalMs = PrDelayMs;
    // While a capture samples the drive its thread holds the lock; the two
    // writes then go between its transactions.
    CPanelLock lock(gScopeRunning.load() == 0);
    // Without the lock this move is left out but the cycle goes on, to be tried again after the
    // same interval.
    if (!lock.Take()) return true;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    // Bit 2 flips on each call to choose the other position, and bit 1 is pulsed to start the
    // move. From 1 the word goes to 7 and 5, and on the next call to 3 and 1.
    SoftInputWord = static_cast<std::uint16_t>((SoftInputWord ^ 0x04) | 0x02);
    comm->Write_1(Reg(4, 7), SoftInputWord);
    DelayMs(70);
    SoftInputWord = static_cast<std::uint16_t>(SoftInputWord & ~0x02u);
    if (!comm->Write_1(Reg(4, 7), SoftInputWord)) {
        SoftPrActive = false;
        gPrTestRunning = 0;
        return false;
    }
    return true;
}

bool CGainPanel::SetJ() {
    if (Family() == PF_T7) return true;
    CPanelLock lock;
    if (!lock.Take()) return false;
    // The inertia write is framed by 2-30 at 0 before and at 5 after; if it fails, the closing
    // write is not sent. T7 has returned above without any write.
    return W1(Reg(2, 30), 0) && W1(Reg(1, 37), Lo(EstInertiaTenths)) && W1(Reg(2, 30), 5);
}

bool CGainPanel::Shutdown() {
    std::string err;
    // Each failure is noted and the next step still runs, so a failed stop does not keep the
    // registers from being restored.
    auto note = [&](bool ok) {
        if (!ok) err += (err.empty() ? "" : "\n") + gLastError.get();
    };
    if (gPrTestRunning.load() || SoftPrActive) {
        note(StopTest(true, false));
        // Cleared even if StopTest failed, so that no further step is taken during the shutdown.
        SoftPrActive = false;
        gPrTestRunning = 0;
    }
    note(JogRelease());
    if (PanelApplied) {
        // The servo goes off before Restore, which gives the input assignments back. The inner
        // scope releases this lock before Restore takes its own.
        CPanelLock lock;
        bool stopped = false;
        note(lock.Take() && SetServoOn(false, stopped));
    }
    note(Restore());
    // Written last, because the steps above overwrite gLastError as they go.
    if (!err.empty()) gLastError = err;
    return err.empty();
}

}  // namespace kivo
