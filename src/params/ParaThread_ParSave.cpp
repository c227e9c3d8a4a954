// Writing .par files (job 21), format 0x1003.
//
// The file is built in memory field by field, each field noted with the
// text that names it when it cannot be written, and then handed whole to
// WriteFileReplacing: a temporary file in the target's folder, flushed, and
// renamed over the target. A failed save leaves an existing file as it was
// and no temporary file; the text of the field at which the write stopped
// goes to gLastError.
//
// Layout (little-endian, no gaps): 128-byte header, the directory at 128
// (section 0), then the sections in directory order:
//   0, 1 sub-header, 2 group information, 13 (16-bit sets) or 14 (32-bit
//   sets: series 4, 5, 6, 8) values, 5 (old layout) or 6 (new layout)
//   definitions, 7 model information, 8 PR path memos (R7 only), 24 all
//   value slots (K only).
// Every section starts with a 16-byte head: u16 id, u32 size, 10 zeros.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "params/FileObj.h"
#include "params/ParaThread.h"
#include "platform/file/SafeFile.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr std::uint16_t kParFormat1003 = 0x1003;
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kSectionHead = 16;
constexpr std::size_t kVersionTextSize = 32;
constexpr std::size_t kMemoTextSize = 140;
constexpr std::uint64_t kMaxFieldU16 = 0xFFFF;
constexpr std::int32_t kMaxGroups = 0xFFFF;  // visible and hidden counts are u16 fields

constexpr const char* kSemiHiddenText =
    "Write Section 2 : Group Information Semi-Hidden Group no. write error !\n"
    "This file format keeps the semi-hidden group H3 only behind the hidden groups H1 and H2: open the file "
    "with the hidden parameters enabled and save it again.";

std::uint64_t Floor16(std::uint64_t v) { return v / 16 * 16; }

// The first `max` bytes of a UTF-8 text, without splitting a character at
// the cut (at most three bytes are given up for that).
std::string CutText(const std::string& s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t n = max;
    while (n > 0 && n + 3 > max && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    if ((static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n = max;  // not UTF-8: plain cut
    return s.substr(0, n);
}

// The bytes of the file under construction, with the text of every field.
class CParImage {
public:
    // A field's failure text: `text` alone, or text + a + tail, or
    // text + a + "-" + b + tail (parameter fields: group and position).
    struct Mark {
        std::size_t end;
        const char* text;
        const char* tail;
        std::int32_t a;
        std::int32_t b;
    };
    static constexpr std::int32_t kNoNumber = std::numeric_limits<std::int32_t>::min();

    std::vector<std::uint8_t> bytes;

    void Reserve(std::uint64_t n) { bytes.reserve(static_cast<std::size_t>(n)); }
    std::size_t Size() const { return bytes.size(); }

    void U16(std::uint16_t v, const char* text) { U16(v, Mark{0, text, nullptr, kNoNumber, kNoNumber}); }
    void U16(std::uint16_t v, Mark m) {
        Put(v & 0xFF);
        Put(v >> 8);
        Note(m);
    }
    void U32(std::uint32_t v, const char* text) { U32(v, Mark{0, text, nullptr, kNoNumber, kNoNumber}); }
    void U32(std::uint32_t v, Mark m) {
        for (int i = 0; i < 4; ++i) Put(v >> (8 * i));
        Note(m);
    }
    void Words(const std::uint16_t* w, std::size_t n, Mark m) {
        for (std::size_t i = 0; i < n; ++i) {
            Put(w[i] & 0xFF);
            Put(w[i] >> 8);
        }
        Note(m);
    }
    // `text` bytes, then zeros up to `width` (the text is at most `width`).
    void Text(const std::string& s, std::size_t width, const char* text) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.insert(bytes.end(), width - s.size(), 0);
        Note(Mark{0, text, nullptr, kNoNumber, kNoNumber});
    }
    void Raw(const void* p, std::size_t n, const char* text) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        Note(Mark{0, text, nullptr, kNoNumber, kNoNumber});
    }
    void Zeros(std::uint64_t n, const char* text) { Zeros(n, Mark{0, text, nullptr, kNoNumber, kNoNumber}); }
    void Zeros(std::uint64_t n, Mark m) {
        if (n == 0) return;
        bytes.insert(bytes.end(), static_cast<std::size_t>(n), 0);
        Note(m);
    }
    // Section head: id, size, 10 zero bytes, each with its own text.
    void Head(std::uint16_t id, std::uint32_t size, const char* idText, const char* sizeText, const char* blankText) {
        U16(id, idText);
        U32(size, sizeText);
        Zeros(10, blankText);
    }

    // The text of the field that holds byte `offset` (the last field when
    // the offset lies behind every field).
    std::string TextAt(std::size_t offset) const {
        if (m_marks.empty()) return "";
        auto it = std::upper_bound(m_marks.begin(), m_marks.end(), offset,
                                   [](std::size_t off, const Mark& m) { return off < m.end; });
        return Compose(it == m_marks.end() ? m_marks.back() : *it);
    }
    static std::string Compose(const Mark& m) {
        std::string s = m.text;
        if (m.a != kNoNumber) s += std::to_string(m.a);
        if (m.b != kNoNumber) s += "-" + std::to_string(m.b);
        if (m.tail) s += m.tail;
        return s;
    }

private:
    void Put(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void Note(Mark m) {
        m.end = bytes.size();
        m_marks.push_back(m);
    }
    std::vector<Mark> m_marks;
};

using Mark = CParImage::Mark;
constexpr std::int32_t kNoNumber = CParImage::kNoNumber;

Mark ParaMark(const char* text, std::int32_t g, std::int32_t k, const char* tail) { return Mark{0, text, tail, g, k}; }
Mark NumMark(const char* text, std::int32_t n, const char* tail) { return Mark{0, text, tail, n, kNoNumber}; }

// A failure while the image is built: the text of the field that cannot
// hold what the set gives it.
struct FieldFailure {
    std::string text;
};

// Section ids.
enum : std::uint16_t {
    SEC_DIRECTORY = 0,
    SEC_SUBHEADER = 1,
    SEC_GROUPS = 2,
    SEC_DEF16 = 5,
    SEC_DEF32 = 6,
    SEC_MODEL = 7,
    SEC_MEMOS = 8,
    SEC_VALUES16 = 13,
    SEC_VALUES32 = 14,
    SEC_VALUES_ALL = 24,
};

struct SECTION_PLAN {
    std::uint16_t id;
    std::uint64_t start;
    std::uint64_t size;
};

// Texts of the value sections (13, 14, 24) that differ only by their words.
struct VALUE_TEXTS {
    const char* headId;
    const char* headSize;
    const char* headBlank;
    const char* recPrefix;  // + g-k + " Group write error !" / " Para. write error !"
    const char* valPrefix;  // + g-k + " error !"
    const char* fill;
};
constexpr VALUE_TEXTS kValues16Texts = {
    "Write Section 13 : 16-bit Parameter Value Section Info ID error!",
    "Write Section 13 : 16-bit Parameter Value Section Info Size error!",
    "Write Section 13 : 16-bit Parameter Value Section Info blank error!!",
    "Write Section 13 : Para Value P",
    "Write Section 13 : 16-bit Parameter Value P",
    "Write Section 3 : 16-bit Parameter Value Reserved Blank error !",
};
constexpr VALUE_TEXTS kValues32Texts = {
    "Write Section 14 : 32-bit Parameter Value Section Info ID error!",
    "Write Section 14 : 32-bit Parameter Value Section Info Size error!",
    "Write Section 14 : 32-bit Parameter Value Section Info blank error!!",
    "Write Section 14 : Para Value P",
    "Write Section 14 : 32-bit Parameter Value P",
    "Write Section 14 : 32-bit Parameter Value Reserved Blank error !",
};
constexpr VALUE_TEXTS kValuesAllTexts = {
    "Write Section 24 : Multi-axis Parameter Value Section Info ID error!",
    "Write Section 24 : Multi-axis Parameter Value Section Info Size error!",
    "Write Section 24 : Multi-axis Parameter Value Section Info blank error!!",
    "Write Section 24 : Para Value P",
    "Write Section 24 : Multi-axis Parameter Value P",
    "Write Section 24 : Multi-axis Parameter Value Reserved Blank error !",
};

// Builds the whole 0x1003 image of a set.
class CParBuilder {
public:
    CParBuilder(const PARA_CLASS& set, std::int16_t callerKind, const MODEL_INFO& model, std::string versionText,
                int valueSlot)
        : m_set(set),
          m_callerKind(callerKind),
          m_model(model),
          m_versionText(std::move(versionText)),
          m_slot(valueSlot) {}

    void Build() {
        Plan();
        m_img.Reserve(m_fileSize);
        Header();
        Directory();
        for (const SECTION_PLAN& s : m_plan) {
            const std::size_t at = m_img.Size();
            switch (s.id) {
            case SEC_SUBHEADER: SubHeader(s); break;
            case SEC_GROUPS: Groups(s); break;
            case SEC_VALUES16: Values(s, kValues16Texts, 2); break;
            case SEC_VALUES32: Values(s, kValues32Texts, 4); break;
            case SEC_VALUES_ALL: Values(s, kValuesAllTexts, 0); break;
            case SEC_DEF16: Definitions16(s); break;
            case SEC_DEF32: Definitions32(s); break;
            case SEC_MODEL: ModelInfo(s); break;
            case SEC_MEMOS: Memos(s); break;
            default: break;
            }
            // The plan and the bytes must agree, or the directory would lie.
            if (at != s.start || m_img.Size() != s.start + s.size)
                throw FieldFailure{"Write Section " + std::to_string(s.id) + " size error!"};
        }
    }

    const CParImage& Image() const { return m_img; }

private:
    // ---- the plan: N, the 32-bit decision, the sections, their starts ----
    void Plan() {
        m_groups = std::max(0, m_set.nTotGpNo);
        m_wide = m_set.Is32BitSet();
        m_r7 = m_set.Device.DeviceTypeCode() == DEV_R7;
        m_allSlots = m_set.Device.series == 6;  // K: three value slots (axes)
        // The file's visible and hidden counts never name more groups than
        // the file lists, so that a reader taking visible + hidden counts
        // from section 2 stays inside it.
        m_visible = std::clamp(m_set.nVisibleGpNo, 0, m_groups);
        m_hidden = std::clamp(m_set.nHiddenGpNo, 0, m_groups - m_visible);
        if (m_set.nSemiHiddenGpNo > 0) {
            // The format has no semi-hidden count: its one semi-hidden group,
            // H3, is found by a reader as the third hidden group, which it
            // is when the set holds H1 and H2 before it. Without them the
            // group would stand where a reader takes another group.
            if (m_set.nSemiHiddenGpNo != 1 || m_set.nHiddenGpNo != 2 || m_groups != m_visible + 3)
                throw FieldFailure{kSemiHiddenText};
            m_hidden = 3;
        }
        // Every group must be one that a reader takes from the counts.
        if (m_visible + m_hidden != m_groups)
            throw FieldFailure{"Write Section 2 : Group Information Hidden Group no. write error !"};
        if (m_visible > kMaxGroups)
            throw FieldFailure{"Write Section 2 : Group Information Visible Group no. write error !"};
        if (m_hidden > kMaxGroups)
            throw FieldFailure{"Write Section 2 : Group Information Hidden Group no. write error !"};
        m_count = 0;
        for (int g = 0; g < m_groups; ++g) {
            const int c = m_set.GetGroupCount(g);
            if (c < 0 || c > kMaxGroupSize)
                throw FieldFailure{"Write Section 2 : Group Information Group Cap[" + std::to_string(g) +
                                   "] write error !"};
            m_count += static_cast<std::uint64_t>(c);
        }
        const std::uint64_t n = m_count, g = static_cast<std::uint64_t>(m_groups);
        DefinitionLayout();

        std::vector<std::pair<std::uint16_t, std::uint64_t>> sections;
        sections.emplace_back(SEC_SUBHEADER, 144);
        sections.emplace_back(SEC_GROUPS, Floor16(4 * g + 4) + 32);
        if (m_wide)
            sections.emplace_back(SEC_VALUES32, Floor16(8 * n) + 32);
        else
            sections.emplace_back(SEC_VALUES16, Floor16(6 * n) + 32);
        if (m_newLayout)
            sections.emplace_back(SEC_DEF32, 48 * n + 32);
        else
            sections.emplace_back(SEC_DEF16, Floor16(40 * n) + 32);
        sections.emplace_back(SEC_MODEL, 64);
        if (m_r7) sections.emplace_back(SEC_MEMOS, 32 + kPathMemoCount * 144);
        if (m_allSlots) sections.emplace_back(SEC_VALUES_ALL, Floor16(RecordSize24() * n) + 32);

        m_entries = static_cast<std::uint16_t>(sections.size() + 1);
        m_dirSize = 16u * m_entries + 16u;
        std::uint64_t at = kHeaderSize + m_dirSize;
        m_plan.clear();
        for (const auto& [id, size] : sections) {
            m_plan.push_back(SECTION_PLAN{id, at, size});
            at += size;
            // Every start and size is a u32 field, and a file larger than
            // the reader takes could not be opened again.
            if (at > kMaxDataFileSize)
                throw FieldFailure{"Write Section 0 : Section" + std::to_string(m_plan.size()) + " Start Addr error!"};
        }
        m_fileSize = at;
    }

    // The definitions go to the section of their layout (section 6 the new
    // one, section 5 the old one), so that a reader decodes them as they are
    // held: a K set with old-layout definitions keeps them in section 5. A
    // set without records takes its family's section; a set that mixes both
    // layouts cannot be written.
    void DefinitionLayout() {
        m_newLayout = m_wide;
        bool first = true;
        for (int g = 0; g < m_groups; ++g) {
            for (int k = 0; k < m_set.GetGroupCount(g); ++k) {
                const CPara_Info* p = m_set.GetPara(g, k);
                if (!p) continue;  // refused with its record's text later
                const bool newLayout = p->bNewLayout != 0;
                if (first) {
                    m_newLayout = newLayout;
                    first = false;
                } else if (newLayout != m_newLayout) {
                    throw FieldFailure{
                        CParImage::Compose(ParaMark(m_newLayout ? "Write Section 6 : 32-bit Config. Section P"
                                                                : "Write Section 6 : 16-bit Config. Section P",
                                                    g, k, " Config. error!"))};
                }
            }
        }
    }

    static std::uint64_t RecordSize24() { return 4 + 4 * static_cast<std::uint64_t>(kValueSlots); }

    const SECTION_PLAN& Section(std::uint16_t id) const {
        for (const SECTION_PLAN& s : m_plan)
            if (s.id == id) return s;
        return m_plan.front();
    }

    // ---- header and directory ----
    void Header() {
        m_img.U16(kFileCodePar, "PAR FILE CODE write error !");
        m_img.U16(kParFormat1003, "S/W Version ID write error !");
        m_img.U16(0, "S/W Version ID write error !");  // main header flag
        m_img.U32(static_cast<std::uint32_t>(m_set.Device.DeviceTypeCode()), "S/W DeviceID write error !");
        m_img.U16(static_cast<std::uint16_t>(m_set.Device.subtype), "S/W DeviceID write error !");
        m_img.U16(static_cast<std::uint16_t>(m_callerKind), "S/W DeviceID write error !");
        m_img.U16(0, "Write Header Reserverd Blank I error !");
        m_img.Text(CutText(m_versionText, kVersionTextSize), kVersionTextSize, "Write Header Software Ver Error !");
        m_img.Zeros(80, "Write Header Reserverd Blank error !");
    }

    void Directory() {
        m_img.U16(SEC_DIRECTORY, "Write Section 0 ID error!");
        m_img.U32(m_dirSize, "Write Section 0 Size error!");
        m_img.U16(m_entries, "Write Section 0 Section No error !");
        m_img.Zeros(8, "Write Section 0 blank error!!");
        DirEntry(0, SEC_DIRECTORY, kHeaderSize);
        std::int32_t e = 1;
        for (const SECTION_PLAN& s : m_plan) DirEntry(e++, s.id, s.start);
    }

    void DirEntry(std::int32_t e, std::uint16_t id, std::uint64_t start) {
        m_img.U16(id, NumMark("Write Section 0 : Section", e, " ID of Start Addr error!"));
        m_img.U32(static_cast<std::uint32_t>(start), NumMark("Write Section 0 : Section", e, " Start Addr error!"));
        m_img.Zeros(10, NumMark("Write Section0: Section", e, " blank of Start Addr error!!"));
    }

    // ---- section 1 ----
    void SubHeader(const SECTION_PLAN& s) {
        m_img.Head(SEC_SUBHEADER, static_cast<std::uint32_t>(s.size),
                   "Write Section 1 : Sub-header Section Info ID error!",
                   "Write Section 1 : Sub-header Section Info Size error!",
                   "Write Section 1 : Sub-header Section Info blank error!!");
        m_img.U32(1, "Write Section 1 : Sub-header Sub-Flag error !");  // the file carries definitions
        const SECTION_PLAN& values = Section(m_wide ? SEC_VALUES32 : SEC_VALUES16);
        m_img.U32(static_cast<std::uint32_t>(values.start + 20),
                  "Write Section 1 : Sub-header Start addr of First Parameter value error !");
        // Definitions of another firmware version: the version they belong to.
        const std::int32_t cfgVer = m_set.bForeignVer ? m_set.nLatestVer : m_set.Device.firmware;
        m_img.U32(static_cast<std::uint32_t>(cfgVer), "Write Section 1 : CofgVer error !");
        // The values' own version when the set holds one, else the firmware's.
        const std::int32_t paraVer = m_set.nParaVer != 0 ? m_set.nParaVer : m_set.Device.firmware;
        m_img.U32(static_cast<std::uint32_t>(paraVer), "Write Section 1 : ParVer error !");
        m_img.Zeros(112, "Write Section 1 : Sub-header Reserved Blank error !");
    }

    // ---- section 2 ----
    void Groups(const SECTION_PLAN& s) {
        m_img.Head(SEC_GROUPS, static_cast<std::uint32_t>(s.size),
                   "Write Section 2 : Group Information Section Info ID error!",
                   "Write Section 2 : Group Information Section Info Size error!",
                   "Write Section 2 : Group Information Section Info blank error!!");
        m_img.U16(static_cast<std::uint16_t>(m_visible),
                  "Write Section 2 : Group Information Visible Group no. write error !");
        m_img.U16(static_cast<std::uint16_t>(m_hidden),
                  "Write Section 2 : Group Information Hidden Group no. write error !");
        for (int g = 0; g < m_groups; ++g)
            m_img.U32(static_cast<std::uint32_t>(m_set.GetGroupCount(g)),
                      NumMark("Write Section 2 : Group Information Group Cap[", g, "] write error !"));
        const std::uint64_t g = static_cast<std::uint64_t>(m_groups);
        m_img.Zeros(Floor16(4 * g + 4) - 4 * g + 12, "Write Section 2 : Group Information Reserved Blank error !");
    }

    // ---- records ----
    // Calls f(g, k, record) for every parameter in file order. A record the
    // set cannot give, or whose group or index does not fit its u16 field,
    // fails with the text of that record's first field.
    template <class F>
    void EachPara(const char* prefix, const char* groupTail, const char* indexTail, F&& f) const {
        auto fits = [](std::int32_t v) { return v >= 0 && static_cast<std::uint64_t>(v) <= kMaxFieldU16; };
        for (int g = 0; g < m_groups; ++g) {
            const int count = m_set.GetGroupCount(g);
            for (int k = 0; k < count; ++k) {
                const CPara_Info* p = m_set.GetPara(g, k);
                if (!p || !fits(p->nGroup)) throw FieldFailure{CParImage::Compose(ParaMark(prefix, g, k, groupTail))};
                if (!fits(p->nIndex)) throw FieldFailure{CParImage::Compose(ParaMark(prefix, g, k, indexTail))};
                f(g, k, *p);
            }
        }
    }

    // Values: `width` 2 (section 13), 4 (section 14), 0 every slot (24).
    void Values(const SECTION_PLAN& s, const VALUE_TEXTS& t, int width) {
        m_img.Head(s.id, static_cast<std::uint32_t>(s.size), t.headId, t.headSize, t.headBlank);
        const bool slotOk = m_slot >= 0 && m_slot < kValueSlots;
        EachPara(t.recPrefix, " Group write error !", " Para. write error !", [&](int g, int k, const CPara_Info& p) {
            m_img.U16(static_cast<std::uint16_t>(p.nGroup), ParaMark(t.recPrefix, g, k, " Group write error !"));
            m_img.U16(static_cast<std::uint16_t>(p.nIndex), ParaMark(t.recPrefix, g, k, " Para. write error !"));
            const Mark valueMark = ParaMark(t.valPrefix, g, k, " error !");
            if (width == 0) {
                for (int slot = 0; slot < kValueSlots; ++slot)
                    m_img.U32(static_cast<std::uint32_t>(p.GetValueAt(slot)), valueMark);
                return;
            }
            if (!slotOk) throw FieldFailure{CParImage::Compose(valueMark)};
            const std::int64_t v = p.GetValueAt(m_slot);
            if (width == 2)
                m_img.U16(static_cast<std::uint16_t>(v), valueMark);
            else
                m_img.U32(static_cast<std::uint32_t>(v), valueMark);
        });
        const std::uint64_t data = m_img.Size() - s.start - kSectionHead;
        m_img.Zeros(Floor16(data) + 16 - data, t.fill);
    }

    void Definitions16(const SECTION_PLAN& s) {
        m_img.Head(SEC_DEF16, static_cast<std::uint32_t>(s.size),
                   "Write Section 5 : 16-bit Config. Section Info ID error!",
                   "Write Section 5 : 16-bit Config. Section Info Size error!",
                   "Write Section 5 : 16-bit Config. Section Info blank error!");
        const char* pre = "Write Section 5 : 16-bit Config. Section P";
        EachPara(pre, " Group idx error!", " Para idx error!", [&](int g, int k, const CPara_Info& p) {
            m_img.Words(p.wDef, kDefWords,
                        ParaMark("Write Section 6 : 16-bit Config. Section P", g, k, " Config. error!"));
            m_img.U32(static_cast<std::uint32_t>(p.nGroup), ParaMark(pre, g, k, " Group idx error!"));
            m_img.U32(static_cast<std::uint32_t>(p.nIndex), ParaMark(pre, g, k, " Para idx error!"));
        });
        const std::uint64_t data = 40 * m_count;
        m_img.Zeros(Floor16(data) + 16 - data, "Write Section 6 : 16-bit Config. Section Reserved Blank error !");
    }

    void Definitions32(const SECTION_PLAN& s) {
        m_img.Head(SEC_DEF32, static_cast<std::uint32_t>(s.size),
                   "Write Section 6 : 32-bit Config. Section Info ID error!",
                   "Write Section 6 : 32-bit Config. Section Info Size error!",
                   "Write Section 6 : 32-bit Config. Section Info blank error!");
        const char* pre = "Write Section 6 : 32-bit Config. Section P";
        EachPara(pre, " Group idx error!", " Para idx error!", [&](int g, int k, const CPara_Info& p) {
            m_img.U16(static_cast<std::uint16_t>(p.nGroup), ParaMark(pre, g, k, " Group idx error!"));
            m_img.U16(static_cast<std::uint16_t>(p.nIndex), ParaMark(pre, g, k, " Para idx error!"));
            m_img.Words(p.wDef, kDefWords, ParaMark(pre, g, k, " Config. error!"));
            m_img.Zeros(12, "Write Section 6 : 32-bit Config. Reserved blank error!");
        });
        m_img.Zeros(16, "Write Section 6 : 32-bit Config. Section Reserved Blank error !");
    }

    // ---- section 7 ----
    void ModelInfo(const SECTION_PLAN& s) {
        m_img.Head(SEC_MODEL, static_cast<std::uint32_t>(s.size),
                   "Write Section 7 : ModelInfomation Section Info ID error!",
                   "Write Section 7 : ModelInfomation Section Info Size error!",
                   "Write Section 7 : ModelInfomation Section Info blank error!!");
        std::uint8_t rec[kModelInfoSize] = {};
        static_assert(sizeof m_model.szModel == 34 && kModelInfoSize == 38);
        std::memcpy(rec, m_model.szModel, sizeof m_model.szModel);
        // The comment holds at most 30 characters and its zero.
        if (!std::memchr(rec, 0, 31)) rec[30] = 0;
        const auto m1 = static_cast<std::uint16_t>(m_model.nModel1), m2 = static_cast<std::uint16_t>(m_model.nModel2);
        rec[34] = static_cast<std::uint8_t>(m1 & 0xFF);
        rec[35] = static_cast<std::uint8_t>(m1 >> 8);
        rec[36] = static_cast<std::uint8_t>(m2 & 0xFF);
        rec[37] = static_cast<std::uint8_t>(m2 >> 8);
        m_img.Raw(rec, sizeof rec, "Write Section 7 : Model Infomation Section Model Informaiton Content error !");
        m_img.Zeros(10, "Write Section 7 : Write Pr Path Memo Section Reserved Blank error !");
    }

    // ---- section 8 ----
    void Memos(const SECTION_PLAN& s) {
        m_img.Head(SEC_MEMOS, static_cast<std::uint32_t>(s.size),
                   "Write Section 8 : Pr Path Memo Section Info ID error!",
                   "Write Section 8 : Pr Path Memo Section Info Size error!",
                   "Write Section 8 : Pr Path Memo Section Info blank error!!");
        m_img.U16(kPathMemoCount, "Write Section 8 : Pr Path No. Section Info ID error!");
        m_img.Zeros(14, "Write Section 8 : Pr Path Blank Section Info blank error!!");
        for (int p = 0; p < kPathMemoCount; ++p) {
            m_img.U16(static_cast<std::uint16_t>(p), "Write Section 8 : Pr Path Memo Section Index error!");
            m_img.U16(0, "Write Section 8 : Pr Path Memo Section Index blank error!!");
            // The field holds 140 bytes: a longer memo is cut there.
            const std::string memo = CutText(m_set.asPrMemo[static_cast<std::size_t>(p)], kMemoTextSize);
            m_img.Raw(memo.data(), memo.size(), "Write Section 8 : Pr Path Memo String Error !");
            m_img.Zeros(kMemoTextSize - memo.size(), "Write Section 8 : Pr Path  Memo String Blank error!!");
        }
    }

    const PARA_CLASS& m_set;
    const std::int16_t m_callerKind;
    const MODEL_INFO m_model;
    const std::string m_versionText;
    const int m_slot;

    CParImage m_img;
    std::vector<SECTION_PLAN> m_plan;
    int m_groups = 0;
    int m_visible = 0;
    int m_hidden = 0;
    std::uint64_t m_count = 0;
    bool m_wide = false;
    bool m_newLayout = false;  // definitions in the new layout (section 6)
    bool m_r7 = false;
    bool m_allSlots = false;
    std::uint16_t m_entries = 0;
    std::uint32_t m_dirSize = 0;
    std::uint64_t m_fileSize = 0;
};

}  // namespace

bool CParaThread::Save_Parameter_File() {
    const std::string saveFailed = GetMsg("ParaThread", 30, "Save to Parameter File Failed !");
    // A system failure of making or placing the file, with the system's reason.
    auto systemText = [&](int err) {
        return "@4-1-0.Save_Parameter_File()\n" + saveFailed + "\nGetLastError()=" + std::to_string(err) + ":" +
               std::strerror(err);
    };
    auto fieldText = [&](const std::string& field) { return saveFailed + "(*.par)" + "\n\n" + field; };
    auto fail = [&](const std::string& text) {
        gLastError = text;
        Post(PEV_SAVE_FAILED, PJOB_SAVE_PAR);
        return false;
    };

    const PARA_CLASS* set = PrimarySet;
    if (!set) return fail(fieldText("No parameter set given!"));
    if (FileName.empty()) return fail(systemText(ENOENT));

    CParBuilder builder(*set, CallerKind, gModelInfo, gSoftwareVersionText.get(), gValueSlot.load());
    try {
        builder.Build();
    } catch (const FieldFailure& f) {
        return fail(fieldText(f.text));
    } catch (const std::bad_alloc&) {
        return fail(systemText(ENOMEM));
    }

    const CParImage& img = builder.Image();
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(FileName, img.bytes.data(), img.bytes.size(), &e)) {
        switch (e.step) {
        case SafeWriteStep::Write: return fail(fieldText(img.TextAt(e.written)));
        case SafeWriteStep::Flush: return fail(fieldText("Parameter File Close Error !"));
        default: return fail(systemText(e.error));
        }
    }
    Post(PEV_SAVE_DONE, PJOB_SAVE_PAR);
    return true;
}

}  // namespace kivo
