/*
 * Builds the binary scope recording, writes its column text, and turns a parsed file back into a
 * recording. The builder first picks the channels, then computes every section size, and only then
 * emits bytes, because the directory near the front already names where the later sections start.
 * Those size formulas and the Out writer must therefore change together. In the other direction,
 * ScopeFileRecording checks the parsed data against the same block sizes and fills its result only
 * after every check has passed.
 */
#include "scope/ScopeFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "link/Scope_ds.h"
#include "params/FileObj.h"
#include "platform/file/SafeFile.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

static_assert(kScopeMaxQueueSamples == kMaxScopeDataCount, "a recording the window makes can be opened again");

// Atomic, so that one thread can set it while another reads it without a lock.
std::atomic<std::uint8_t> gScopeFileLoading{0};

namespace {

// Appends values to a growing byte buffer, low byte first whatever the host's byte order:
// U16(0x1002) adds 02 10. Wider writes are composed of narrower ones.
class Out {
public:
    std::vector<std::uint8_t> b;
    void U8(std::uint8_t v) { b.push_back(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void F32(float f) {
        std::uint32_t u;
        // Takes the float's bits unchanged; a numeric cast to an integer would lose the fraction.
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void F64(double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        U32(static_cast<std::uint32_t>(u));
        U32(static_cast<std::uint32_t>(u >> 32));
    }
    void Zeros(std::size_t n) { b.insert(b.end(), n, 0); }
    // Fills with the character '0' (0x30), unlike Zeros, which writes zero bytes. Data blocks end
    // with this filler, reserved fields with zero bytes.
    void Pad(std::size_t n) { b.insert(b.end(), n, '0'); }
    void Bytes(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
    // Must produce exactly TextBlock(s) bytes, since section sizes are computed with that before
    // anything is written. Five characters give 2 + 5 + 9 = 16 bytes; text beyond 65535 bytes is
    // cut so that the length fits its field.
    void Text(const std::string& s) {
        const std::size_t l = std::min<std::size_t>(s.size(), 0xFFFF);
        U16(static_cast<std::uint16_t>(l));
        Bytes(s.substr(0, l));
        Pad(Pad16(l + 2));
    }
    // A section header is 16 bytes: id 2, size 4, reserved 2 + 8. The size passed in has to
    // include these 16 bytes.
    void Section(std::uint16_t id, std::uint32_t size, std::uint16_t firstReserved = 0) {
        U16(id);
        U32(size);
        U16(firstReserved);
        Zeros(8);
    }
};

std::uint64_t TextBlock(const std::string& s) { return Block16(std::min<std::size_t>(s.size(), 0xFFFF) + 2); }

// The size a section's header at `start` declares.
bool SectionSize(const std::string& file, std::uint32_t start, std::uint32_t& size) {
    std::ifstream in(file, std::ios::binary);
    std::uint8_t b[6];
    // The first six bytes are the 2-byte id and the 4-byte size that Section writes. A failed seek
    // or a short read returns false and leaves size unset.
    if (!in.seekg(start) || !in.read(reinterpret_cast<char*>(b), 6)) return false;
    size = static_cast<std::uint32_t>(b[2]) | static_cast<std::uint32_t>(b[3]) << 8 |
           static_cast<std::uint32_t>(b[4]) << 16 | static_cast<std::uint32_t>(b[5]) << 24;
    return true;
}

}  // namespace

// The parts have fixed places up to section 2: header 0..127, directory 128..223, section 1
// 224..367, section 2 from 368. What follows depends on the length of the texts and on n, the base
// channel's sample count, which applies to all channels.
std::vector<std::uint8_t> BuildScopeFileV1002(const SCOPE_FILE_IN& in) {
    std::uint64_t n = 0;
    if (in.baseCh >= 0 && in.baseCh < 4 && in.ch[static_cast<std::size_t>(in.baseCh)] &&
        in.ch[static_cast<std::size_t>(in.baseCh)]->queue)
        n = static_cast<std::uint64_t>(in.ch[static_cast<std::size_t>(in.baseCh)]->queue->Count());
    // The channels the recording holds: a channel of the type that took no
    // samples while the base channel did (not shown, or not sent at this
    // rate) was never recorded and is not written as one of zeros.
    std::vector<const CSCP_CHITEM_II*> used;
    std::vector<int> numbers;
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II* c = in.ch[static_cast<std::size_t>(i)];
        if (!c || !c->bUsed) continue;
        if (n > 0 && (!c->queue || c->queue->Count() == 0)) continue;
        used.push_back(c);
        // The original channel number is kept beside the record, because skipping CH2 would
        // otherwise turn CH3 into the second channel of the file.
        numbers.push_back(i + 1);
    }
    const std::uint64_t u = used.size();
    const bool type1 = in.inf.nScopeType == SCOPE_R_CONTI;
    std::uint64_t s2 = 16 + TextBlock(in.note);
    for (const CSCP_CHITEM_II* c : used) s2 += 32 + TextBlock(c->asFormat) + TextBlock(c->asChName);
    // One block of 4-byte samples per channel, and on type 1 a second one for the time steps. With
    // n = 1000 a block is 4000 + 16 = 4016 bytes, as a multiple of 16 still gets a full pad.
    const std::uint64_t s15 = 16 + (type1 ? 2 : 1) * u * Block16(4 * n);
    const std::uint64_t s17 = 16 + u * FlagBlock(n);

    Out o;
    // The sum is the exact length of the finished file, so the buffer does not have to grow.
    o.b.reserve(static_cast<std::size_t>(368 + s2 + s15 + s17));
    // Header.
    o.U16(kFileCodeScp);
    o.U16(kScpVersion1002);
    o.U32(static_cast<std::uint32_t>(in.dev.DeviceTypeCode()));
    o.U16(static_cast<std::uint16_t>(in.dev.subtype));
    o.U16(in.fwWord);
    o.Zeros(4);
    // The version field is always 32 bytes: longer text is cut, shorter text is filled with zero
    // bytes, so the header stays at 128.
    const std::string ver = in.version.substr(0, 32);
    o.Bytes(ver);
    o.Zeros(32 - ver.size());
    o.Zeros(80);
    // Directory.
    o.Section(0, 96, 5);
    // Each start is the previous start plus the previous size (128 + 96 = 224, 224 + 144 = 368).
    // Changing the size of a section moves all starts after it.
    const std::uint32_t starts[5] = {128, 224, 368, static_cast<std::uint32_t>(368 + s2),
                                     static_cast<std::uint32_t>(368 + s2 + s15)};
    const std::uint16_t ids[5] = {0, 1, 2, 15, 17};
    for (int k = 0; k < 5; ++k) {
        o.U16(ids[k]);
        o.U32(starts[k]);
        o.Zeros(10);
    }
    // Section 1.
    o.Section(1, 144);
    // Bit 2 announces the flag blocks of section 17; ScopeFileRecording takes the sample flags of
    // a file only when it is set.
    o.U16(static_cast<std::uint16_t>(in.inf.nFlag | 2));
    o.U16(144);
    o.U16(static_cast<std::uint16_t>(u));
    o.U16(static_cast<std::uint16_t>(in.inf.nTrigType));
    o.U32(static_cast<std::uint32_t>(in.inf.nTrgLevel));
    o.U32(static_cast<std::uint32_t>(n));
    o.U16(static_cast<std::uint16_t>(in.inf.nCatchFreqFT));
    o.U16(static_cast<std::uint16_t>(in.inf.nCatchPoins));
    o.U16(static_cast<std::uint16_t>(in.inf.nScopeSec));
    o.U16(static_cast<std::uint16_t>(in.inf.nScopeType));
    o.U16(static_cast<std::uint16_t>(in.inf.nH_L_Baud_old));
    o.U16(static_cast<std::uint16_t>(in.inf.nL_T_Unit));
    // Fills section 1 up to its declared size: 16 header bytes, 28 bytes of fields and 100 zeros
    // make 144.
    o.Zeros(100);
    // Section 2.
    o.Section(2, static_cast<std::uint32_t>(s2));
    o.Text(in.note);
    for (std::size_t k = 0; k < used.size(); ++k) {
        const CSCP_CHITEM_II& c = *used[k];
        // The fixed part of a channel record is 2 + 2 + 4 + 8 + 4 + 12 = 32 bytes, the 32 counted
        // per channel in s2.
        o.U16(static_cast<std::uint16_t>(numbers[k]));
        o.U16(0);
        o.U32(static_cast<std::uint32_t>(c.nChFlag));
        o.F64(c.dCH_Scaler);
        o.U32(static_cast<std::uint32_t>(c.nIdx));
        o.Zeros(12);
        o.Text(c.asFormat);
        o.Text(c.asChName);
    }
    // The samples of a channel, oldest first (at most n of them).
    auto slotOf = [](const CQueue_Short& q, std::uint64_t k) {
        const std::int64_t cap = q.Capacity();
        std::int64_t s = (static_cast<std::int64_t>(q.WriteIndex()) - q.Count() + static_cast<std::int64_t>(k)) % cap;
        return static_cast<std::int32_t>(s < 0 ? s + cap : s);
    };
    // Section 15.
    o.Section(15, static_cast<std::uint32_t>(s15));
    for (const CSCP_CHITEM_II* c : used) {
        const CQueue_Short* q = c->queue;
        const std::uint64_t held = q ? static_cast<std::uint64_t>(q->Count()) : 0;
        // Every channel writes exactly n samples, as s15 assumes: a shorter one is filled up with
        // 0 at the newest end, a longer one gives its oldest n.
        for (std::uint64_t k = 0; k < n; ++k)
            o.U32(static_cast<std::uint32_t>(k < held ? q->ValueAt(slotOf(*q, k)) : 0));
        o.Pad(Pad16(4 * n));
        if (type1) {
            for (std::uint64_t k = 0; k < n; ++k) o.F32(k < held ? q->TimeStepAt(slotOf(*q, k)) : 0.0f);
            o.Pad(Pad16(4 * n));
        }
    }
    // Section 17.
    o.Section(17, static_cast<std::uint32_t>(s17));
    for (const CSCP_CHITEM_II* c : used) {
        const CQueue_Short* q = c->queue;
        const std::uint64_t held = q ? static_cast<std::uint64_t>(q->Count()) : 0;
        const std::uint64_t bytes = (n + 7) / 8;
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(bytes), 0);
        // One bit per sample, lowest bit first: sample 10 is bit 2 of byte 1. Samples beyond those
        // held keep a 0 bit.
        for (std::uint64_t k = 0; k < n; ++k)
            if (k < held && q->FlagAt(slotOf(*q, k)) != 0) bits[static_cast<std::size_t>(k / 8)] |= 1u << (k % 8);
        o.b.insert(o.b.end(), bits.begin(), bits.end());
        // FlagBlock is always larger than the bytes used, so this difference cannot wrap: n = 1000
        // needs 125 bytes in a block of 128, n = 120 needs 15 in 32.
        o.Pad(static_cast<std::size_t>(FlagBlock(n) - bytes));
    }
    return o.b;
}

bool Save_Scope_Data_V1002(const std::string& fileName, const SCOPE_FILE_IN& in, const std::string& formName) {
    const std::vector<std::uint8_t> bytes = BuildScopeFileV1002(in);
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(fileName, bytes.data(), bytes.size(), &e)) {
        std::string step = e.step == SafeWriteStep::Create ? "Can't Open for writing file !" : "Write SCP Code Error !";
        gLastError = GetFormMsg(formName, 1, " Save_Scope_Data_V1002 Error  !") + "\n\n" + step + "\n" + fileName +
                     ": " + std::strerror(e.error);
        return false;
    }
    return true;
}

std::string ScopeColumnText(const std::array<const CSCP_CHITEM_II*, 4>& ch, const std::array<std::string, 4>& names,
                            std::int64_t lines, const std::array<std::int64_t, 4>* from) {
    std::string out;
    // Only an estimate, sized for two columns (2 * 35 + 2 for the line end); with more columns the
    // string grows by itself.
    out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(lines, 0) * 72 + 256));
    char b[96];
    std::vector<int> cols;
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II* c = ch[static_cast<std::size_t>(i)];
        // B32 is tested only for CH3 and CH4, so CH1 and CH2 keep their own column even when it is
        // set.
        if (!c || !c->bUsed || (i >= 2 && c->B32())) continue;
        cols.push_back(i);
        if (c->ByAdr()) {
            std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(c->nIdx));
            out += "CH" + std::to_string(i + 1) + ": Addr.=" + b + "\r\n";
        } else {
            out += "CH" + std::to_string(i + 1) + ":" + names[static_cast<std::size_t>(i)] + "\r\n";
        }
    }
    out += "\r\n\r\n";
    for (int i : cols) {
        std::snprintf(b, sizeof b, "%35s", ("CH" + std::to_string(i + 1)).c_str());
        out += b;
    }
    out += "\r\n";
    for (std::int64_t k = 0; k < lines; ++k) {
        for (int i : cols) {
            const CSCP_CHITEM_II& c = *ch[static_cast<std::size_t>(i)];
            std::int32_t v = 0;
            // Each channel has its own offset, so one text line can combine different ring
            // positions. Past the samples held the cell stays 0 and the columns remain aligned.
            const std::int64_t at = k + (from ? (*from)[static_cast<std::size_t>(i)] : 0);
            // Only samples the channel holds.
            if (c.queue && at >= 0 && at < c.queue->Count()) {
                const CQueue_Short& q = *c.queue;
                const std::int64_t cap = q.Capacity();
                std::int64_t s = (static_cast<std::int64_t>(q.WriteIndex()) - q.Count() + at) % cap;
                if (s < 0) s += cap;
                v = q.ValueAt(static_cast<std::int32_t>(s));
            }
            std::snprintf(b, sizeof b, "%35d", v);
            out += b;
        }
        out += "\r\n";
    }
    return out;
}

bool SaveScopeText(const std::string& fileName, const std::array<const CSCP_CHITEM_II*, 4>& ch,
                   const std::array<std::string, 4>& names, std::int64_t lines) {
    // No offsets are passed, so every column starts at its channel's oldest sample.
    const std::string text = ScopeColumnText(ch, names, lines);
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(fileName, text.data(), text.size(), &e)) {
        gLastError = std::string(e.step == SafeWriteStep::Create ? "Can't Open for writing file !"
                                                                 : "Writing SCP Code Error !") +
                     "\n" + fileName + ": " + std::strerror(e.error);
        return false;
    }
    return true;
}

// Works on a local recording and assigns out at the very end, so a false return leaves the
// caller's recording untouched. A null error is allowed.
bool ScopeFileRecording(CFileObj&& f, SCOPE_RECORDING& out, std::string* error, const std::string& formName) {
    auto fail = [&](const std::string& t) {
        if (error) *error = t;
        return false;
    };
    if (f.nFileCode != kFileCodeScp)
        return fail(GetFormMsg(formName, 34, "This file is NOT KIVO Series Scope File! Open Failed!"));
    SCOPE_RECORDING r;
    r.inf.nFlag = static_cast<std::int16_t>(f.nScpSubFlag);
    r.inf.nTrigType = static_cast<std::int16_t>(f.nTrigType);
    r.inf.nTrgLevel = static_cast<std::int32_t>(f.nTrigLevel);
    r.inf.nCatchFreqFT = static_cast<std::int16_t>(f.nCatchFreq);
    r.inf.nCatchPoins = static_cast<std::int16_t>(f.nCatchPoints);
    r.inf.nScopeSec = static_cast<std::int16_t>(f.ScpSec[0]);
    r.inf.nScopeType = static_cast<std::int16_t>(f.ScpSec[1]);
    r.inf.nH_L_Baud_old = static_cast<std::int16_t>(f.ScpSec[2]);
    r.inf.nL_T_Unit = static_cast<std::int16_t>(f.ScpSec[3]);
    r.shownCount = f.nChNo;
    r.dev.Clear();
    // The type code holds the family in its upper and the series in its lower 16 bits: 0x00030002
    // gives family 3, series 2.
    r.dev.family = static_cast<std::int16_t>(f.nDeviceType / 0x10000);
    r.dev.series = static_cast<std::int16_t>(f.nDeviceType % 0x10000);
    r.dev.subtype = static_cast<std::int16_t>(f.nMachineType);
    r.note = f.asTitle;
    auto damaged = [&](const std::string& step) {
        return fail("Open " + f.asFormatDesc + " Failed!\n" + step + "\nForm:" + f.asFileName);
    };
    // A type the window does not know gives no queue size, rate or channels
    // to open the recording with.
    if (FindScopeType(r.inf.nScopeType) == nullptr)
        return damaged("Unknown Scope Type: " + std::to_string(r.inf.nScopeType) + " !");
    // The queue the type and factor give must be one the window can record
    // before anything changes.
    std::int64_t capacity = 0;
    std::string why;
    // Only the verdict counts here; the computed capacity is not passed on.
    if (!ScopeQueueCapacity(r.inf.nScopeType, r.inf.nScopeSec, 0, capacity, &why))
        return fail("Setup Scope Queue size Failed : " + why);
    const bool v1002 = f.nFileVer == kScpVersion1002;
    // The note and the channel records lie inside the section that declares them.
    if (v1002) {
        std::uint32_t start = 0, size = 0;
        // The size is read again from the file on disk, so that file must still be there under its
        // name. If no section 2 is found, this check is skipped.
        if (f.FindSection(2, start)) {
            if (!SectionSize(f.asFileName, start, size)) return damaged("Read Section2 Size error !");
            // Repeats the sum the builder uses for s2. A 5-character note and one channel with
            // empty texts need 16 + 16 + 32 + 16 + 16 = 96 bytes; a smaller declared size is
            // refused, a larger one accepted.
            std::uint64_t used = 16 + TextBlock(f.asTitle);
            if (used > size) return damaged(" Read Sec2: Title Text error !");
            for (const SSCP_CHITEM& it : f.ChItems) used += 32 + TextBlock(it.asFormat) + TextBlock(it.asName);
            if (used > size) return damaged(" Sec2: CHi CH_N error !");
        }
    }
    const bool flags = v1002 && (f.nScpSubFlag & 2) != 0;
    // Record k belongs to sample array k. A record with a number outside 1..4 is passed over
    // without shifting the others, and the loop ends with the shorter list.
    for (std::size_t k = 0; k < f.ChItems.size() && k < f.Data.size(); ++k) {
        const SSCP_CHITEM& it = f.ChItems[k];
        if (it.nCH_N < 1 || it.nCH_N > 4) continue;
        SCOPE_FILE_CH c;
        c.ch = it.nCH_N - 1;
        // Version 0x1002 supplies a 32-bit index; for others the low 16 bits are sign-extended, so
        // 0xFFFF becomes -1.
        c.nIdx = v1002 ? static_cast<std::int32_t>(it.nIdx_32bit)
                                               : static_cast<std::int16_t>(it.nIdx);
        c.nChFlag = static_cast<std::int32_t>(it.nChFlag);
        c.scale = it.dScale;
        c.format = it.asFormat;
        c.name = it.asName;
        c.values = std::move(f.Data[k]);
        if (r.inf.nScopeType == SCOPE_R_CONTI && k < f.TimeStamp.size()) {
            c.steps.resize(f.TimeStamp[k].size());
            // Time stamps hold raw float bits and are copied, not converted. The empty case is
            // left out because memcpy must not be given a null pointer, even for 0 bytes.
            if (!c.steps.empty()) std::memcpy(c.steps.data(), f.TimeStamp[k].data(), 4 * c.steps.size());
        }
        if (flags && k < f.BoolMark.size()) c.flags = std::move(f.BoolMark[k]);
        r.channels.push_back(std::move(c));
    }
    // Channel records that give no channel: the file holds no recording.
    if (f.nChNo > 0 && r.channels.empty()) {
        const bool numbered = std::any_of(f.ChItems.begin(), f.ChItems.end(),
                                          [](const SSCP_CHITEM& it) { return it.nCH_N >= 1 && it.nCH_N <= 4; });
        if (numbered) return damaged("Read Channel 1 Data Error !");
        return damaged(v1002 ? " Sec2: CHi CH_N error !" : " Read sub-header: CHi CH_N error !");
    }
    out = std::move(r);
    return true;
}

}  // namespace kivo
