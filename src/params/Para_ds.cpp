#include "params/Para_ds.h"

#include "shell/IniSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

std::atomic<std::int32_t> gAxisCount{1};
std::atomic<std::int32_t> gValueSlot{0};

namespace {

constexpr const char* kBadSlot = "CPara_Info: value slot out of range: ";
constexpr const char* kNotExist = "Not Exist!";

bool ValidSlot(int slot) { return slot >= 0 && slot < kValueSlots; }

std::string Hex32(std::int64_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
    return buf;
}

std::string Hex16(std::int64_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04hX", static_cast<unsigned short>(static_cast<std::uint16_t>(v)));
    return buf;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool AllOf(const std::string& s, bool hex) {
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!ok) return false;
    }
    return true;
}

std::string StripZeros(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == '0') ++i;
    return s.substr(i);
}

// R7 and R7S position-path parameters: group 6 from index 2, and group 7.
bool IsPathPara(int g, int i) { return (g == 6 && i >= 2) || g == 7; }
int PathNumber(int g, int i) { return g == 6 ? i / 2 : i / 2 + 50; }

}  // namespace

char LocaleDecimalSep() { return IsDecimalComma() ? ',' : '.'; }

int GroupCapacity(int count) {
    // trunc((n + 2.5) * 0.2) * 5 + 5, on integers: (2n + 5) / 10 never lies
    // on a boundary, so the integer quotient is the truncated product.
    const std::int64_t n = count < 0 ? 0 : count;
    return static_cast<int>((2 * n + 5) / 10 * 5 + 5);
}

std::string FormatScaled(std::int64_t v, int decimals, char decimalSep) {
    if (decimals <= 0) return std::to_string(v);
    const bool neg = v < 0;
    const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string digits = std::to_string(mag);
    const size_t d = static_cast<size_t>(decimals);
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    digits.insert(digits.size() - d, 1, decimalSep);
    return neg ? "-" + digits : digits;
}

ParaEntryResult ParseScaledText(const std::string& text, int decimals, char decimalSep, std::int64_t& out,
                                bool* isHex) {
    if (isHex) *isHex = false;
    std::string t = TrimBlanks(text);
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        t.erase(0, 1);
    }
    if (t.empty()) return ParaEntryResult::NotNumber;
    const auto overflow = [neg] { return neg ? ParaEntryResult::BelowMin : ParaEntryResult::AboveMax; };

    // Hexadecimal after "$", "x", "X", "0x" or "0X": the raw value.
    size_t prefix = 0;
    if (t[0] == '$' || t[0] == 'x' || t[0] == 'X')
        prefix = 1;
    else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        prefix = 2;
    if (prefix > 0) {
        std::string digits = t.substr(prefix);
        if (digits.empty() || !AllOf(digits, true)) return ParaEntryResult::NotNumber;
        digits = StripZeros(digits);
        if (digits.size() > 16) return overflow();
        std::int64_t v = digits.empty() ? 0 : StrToInt64Ex("0x" + digits);
        if (v < 0) return overflow();  // beyond 63 bits
        out = neg ? -v : v;
        if (isHex) *isHex = true;
        return ParaEntryResult::Ok;
    }

    // Decimal: the digits scaled by 10^decimals exactly.
    if (decimalSep != '.' && decimalSep != ',') return ParaEntryResult::NotNumber;
    std::string whole = t, frac;
    if (size_t p = t.find(decimalSep); p != std::string::npos) {
        whole = t.substr(0, p);
        frac = t.substr(p + 1);
    }
    if ((whole.empty() && frac.empty()) || !AllOf(whole, false) || !AllOf(frac, false))
        return ParaEntryResult::NotNumber;
    const size_t d = decimals < 0 ? 0 : static_cast<size_t>(decimals);
    if (frac.size() > d) return ParaEntryResult::TooManyDecimals;
    std::string digits = StripZeros(whole + frac + std::string(d - frac.size(), '0'));
    if (digits.size() > 18) return overflow();
    const std::int64_t v = digits.empty() ? 0 : StrToInt64Ex(digits);
    out = neg ? -v : v;
    return ParaEntryResult::Ok;
}

// ---------------------------------------------------------------- CPara_Info

std::uint16_t CPara_Info::GetAttr708() const { return bNewLayout ? wDef[6] : wDef[3]; }
std::uint16_t CPara_Info::GetAttr709() const { return bNewLayout ? wDef[7] : wDef[4]; }

bool CPara_Info::IsUnsigned() const {
    const std::uint16_t a = GetAttr708();
    if (bNewLayout) return (a & (ATTR708_NEW_UNSIGNED | ATTR708_NEW_HEX)) != 0;
    return (a & ATTR708_OLD_SIGNED) == 0;
}

bool CPara_Info::Is32Bit() const { return bNewLayout && (GetAttr708() & ATTR708_NEW_32BIT) != 0; }

bool CPara_Info::IsHex() const {
    if (bNewLayout) return (GetAttr708() & ATTR708_NEW_HEX) != 0;
    return (GetAttr709() & ATTR709_OLD_HEX) != 0;
}

int CPara_Info::GetDecimals() const {
    const std::uint16_t a = GetAttr708();
    if (!bNewLayout) return (a & ATTR708_OLD_DECIMALS) >> 8;
    const int c = a & ATTR708_NEW_DECIMAL_CODE;
    return c > 0 ? c - 1 : 0;
}

bool CPara_Info::IsDeviceDefault() const { return bNewLayout && (GetAttr708() & ATTR708_NEW_DEVICE_DEFAULT) != 0; }

bool CPara_Info::IsNotInUse() const { return !bNewLayout && (GetAttr708() & 0x1000) != 0; }
bool CPara_Info::IsReadOnly() const { return (GetAttr708() & (bNewLayout ? 0x0400 : 0x0020)) != 0; }
bool CPara_Info::IsMapped() const { return (GetAttr708() & (bNewLayout ? 0x0040 : 0x4000)) != 0; }
bool CPara_Info::IsOutOfWriteAll() const {
    return IsNotInUse() || IsReadOnly() || (GetAttr708() & (bNewLayout ? 0x0010 : 0x2000)) != 0;
}

std::int64_t CPara_Info::ReadNumber(std::uint16_t high, std::uint16_t low) const {
    if (bNewLayout) {
        if (Is32Bit() || !IsUnsigned()) {
            const std::uint32_t u = (static_cast<std::uint32_t>(high) << 16) | low;
            return IsUnsigned() ? static_cast<std::int64_t>(u)
                                : static_cast<std::int64_t>(static_cast<std::int32_t>(u));
        }
        return low;
    }
    return IsUnsigned() ? static_cast<std::int64_t>(low) : static_cast<std::int64_t>(static_cast<std::int16_t>(low));
}

std::int64_t CPara_Info::ReadSlot(std::int64_t raw) const {
    const std::uint32_t u = static_cast<std::uint32_t>(raw);
    if (bNewLayout && (Is32Bit() || !IsUnsigned()))
        return ReadNumber(static_cast<std::uint16_t>(u >> 16), static_cast<std::uint16_t>(u));
    return ReadNumber(0, static_cast<std::uint16_t>(u));
}

void CPara_Info::LoadDefinition(const std::uint16_t* block, bool newLayout) {
    std::memcpy(wDef, block, sizeof wDef);
    bNewLayout = newLayout ? 1 : 0;
    for (int s = 0; s < kValueSlots; ++s) nValue[s] = nPrevValue[s] = 0;
    std::memset(szCode, 0, sizeof szCode);
    std::memset(szUnit, 0, sizeof szUnit);
    // A 32-bit value of the new layout comes in words 14:15; every other
    // value is word 15 with its sign.
    const std::uint32_t both = (static_cast<std::uint32_t>(wDef[14]) << 16) | wDef[15];
    SetValue(bNewLayout && Is32Bit() ? static_cast<std::int32_t>(both)
                                     : static_cast<std::int32_t>(static_cast<std::int16_t>(wDef[15])));
    bModified = 0;
    // A definition carries no value of the drive: every slot is unread
    // until a read, a file or an entry gives it one.
    bUnread = (1u << kValueSlots) - 1u;
    if (bNewLayout)
        nPrevValue[0] = (Is32Bit() || !IsUnsigned()) ? static_cast<std::int64_t>(both) : wDef[15];
    else
        nPrevValue[0] = static_cast<std::int16_t>(wDef[15]);
}

std::int64_t CPara_Info::GetValue() const { return GetValueAt(gValueSlot.load()); }

std::int64_t CPara_Info::GetValueAt(int slot) const {
    if (!ValidSlot(slot)) {
        gLastError = kBadSlot + std::to_string(slot);
        return 0;
    }
    return ReadSlot(nValue[slot]);
}

std::int64_t CPara_Info::SetValue(std::int32_t value) { return SetValueAt(value, gValueSlot.load()); }

std::int64_t CPara_Info::SetValueAt(std::int32_t value, int slot) {
    if (!ValidSlot(slot)) {
        gLastError = kBadSlot + std::to_string(slot);
        return 0;
    }
    nPrevValue[slot] = nValue[slot];
    std::int64_t v;
    if (bNewLayout && Is32Bit())
        v = IsUnsigned() ? static_cast<std::int64_t>(static_cast<std::uint32_t>(value)) : value;
    else if (bNewLayout)
        v = IsUnsigned() ? static_cast<std::int64_t>(static_cast<std::uint16_t>(value))
                         : static_cast<std::int64_t>(static_cast<std::int16_t>(value));
    else
        v = static_cast<std::uint16_t>(value);  // reading applies the sign
    nValue[slot] = v;
    bUnread = static_cast<std::uint8_t>(bUnread & ~(1u << slot));
    return v;
}

bool CPara_Info::IsUnread(int slot) const { return slot >= 0 && slot < kValueSlots && ((bUnread >> slot) & 1u) != 0; }

void CPara_Info::SetUnread(int slot, bool unread) {
    if (slot < 0 || slot >= kValueSlots) return;
    const auto bit = static_cast<std::uint8_t>(1u << slot);
    bUnread = static_cast<std::uint8_t>(unread ? bUnread | bit : bUnread & ~bit);
}

std::int64_t CPara_Info::GetMax() const { return bNewLayout ? ReadNumber(wDef[0], wDef[1]) : ReadNumber(0, wDef[0]); }
std::int64_t CPara_Info::GetMin() const { return bNewLayout ? ReadNumber(wDef[2], wDef[3]) : ReadNumber(0, wDef[1]); }
std::int64_t CPara_Info::GetDefault() const {
    return bNewLayout ? ReadNumber(wDef[4], wDef[5]) : ReadNumber(0, wDef[2]);
}

std::string CPara_Info::GetValueText() const { return GetValueTextAt(gValueSlot.load(), LocaleDecimalSep()); }
std::string CPara_Info::GetValueText(char decimalSep) const { return GetValueTextAt(gValueSlot.load(), decimalSep); }
std::string CPara_Info::GetValueTextAt(int slot) const { return GetValueTextAt(slot, LocaleDecimalSep()); }

std::string CPara_Info::GetValueTextAt(int slot, char decimalSep) const {
    if (!ValidSlot(slot)) {
        gLastError = kBadSlot + std::to_string(slot);
        return "";
    }
    const std::int64_t v = GetValueAt(slot);
    if (nGroup == 5 && nIndex == 19)  // P5-19 is always decimal
        return FormatScaled(v, bNewLayout && Is32Bit() ? 6 : GetDecimals(), decimalSep);
    if (IsHex()) return bNewLayout && Is32Bit() ? Hex32(v) : Hex16(v);
    return FormatScaled(v, GetDecimals(), decimalSep);
}

std::string CPara_Info::LimitText(std::int64_t v, int which, char decimalSep) const {
    if (which == 2 && IsDeviceDefault()) return GetGlobalSysMsg(44, "Depend on Devices");
    if (IsHex()) {
        if (bNewLayout) return Is32Bit() ? Hex32(v) : Hex16(v);
        return Hex16(wDef[which]);
    }
    return FormatScaled(v, GetDecimals(), decimalSep);
}

std::string CPara_Info::GetMaxText() const { return GetMaxText(LocaleDecimalSep()); }
std::string CPara_Info::GetMaxText(char decimalSep) const { return LimitText(GetMax(), 0, decimalSep); }
std::string CPara_Info::GetMinText() const { return GetMinText(LocaleDecimalSep()); }
std::string CPara_Info::GetMinText(char decimalSep) const { return LimitText(GetMin(), 1, decimalSep); }
std::string CPara_Info::GetDefaultText() const { return GetDefaultText(LocaleDecimalSep()); }
std::string CPara_Info::GetDefaultText(char decimalSep) const { return LimitText(GetDefault(), 2, decimalSep); }

PARA_ENTRY CPara_Info::ParseEntry(const std::string& text, char decimalSep) const {
    PARA_ENTRY e;
    const int d = GetDecimals();
    bool hex = false;
    std::int64_t v = 0;
    e.result = ParseScaledText(text, d, decimalSep, v, &hex);
    if (e.result == ParaEntryResult::Ok && hex && !IsUnsigned()) {
        const std::string t = TrimBlanks(text);
        const bool signedText = !t.empty() && (t[0] == '+' || t[0] == '-');
        const int bits = Is32Bit() ? 32 : 16;
        if (!signedText && v >= 0 && v < (std::int64_t{1} << bits))
            v = bits == 32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v))
                           : static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    }
    if (e.result == ParaEntryResult::Ok) {
        if (v > GetMax())
            e.result = ParaEntryResult::AboveMax;
        else if (v < GetMin())
            e.result = ParaEntryResult::BelowMin;
    }
    switch (e.result) {
    case ParaEntryResult::Ok: e.value = v; return e;
    case ParaEntryResult::NotNumber: e.message = d > 0 ? NotFloatMsg(text) : NotIntegerMsg(text); break;
    case ParaEntryResult::TooManyDecimals:
        e.message = text + GetMsg("My_Str", 4, " Too Many Decimal Places ! At Most ") + std::to_string(d);
        break;
    case ParaEntryResult::AboveMax: e.message = GreaterThanMsg(text, GetMaxText(decimalSep)); break;
    case ParaEntryResult::BelowMin: e.message = LessThanMsg(text, GetMinText(decimalSep)); break;
    }
    gLastError = e.message;
    return e;
}

bool CPara_Info::FitsWidth(std::int64_t v) const {
    if (bNewLayout && Is32Bit())
        return IsUnsigned() ? v >= 0 && v <= static_cast<std::int64_t>(UINT32_MAX) : v >= INT32_MIN && v <= INT32_MAX;
    return IsUnsigned() ? v >= 0 && v <= UINT16_MAX : v >= INT16_MIN && v <= INT16_MAX;
}

std::int64_t CPara_Info::HexPattern(std::int64_t v) const {
    if (IsUnsigned() || v < 0) return v;
    if (bNewLayout && Is32Bit())
        return v <= static_cast<std::int64_t>(UINT32_MAX) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v))
                                                          : v;
    return v <= UINT16_MAX ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v)) : v;
}

std::string CPara_Info::RangeFault(std::int64_t v, const std::string& text) const {
    const std::string shown = "\"" + text + "\": ";
    if (v > GetMax()) return GreaterThanMsg(shown, GetMaxText());
    if (v < GetMin()) return LessThanMsg(shown, GetMinText());
    if (!FitsWidth(v))
        return shown + "does not fit a " + std::string(IsUnsigned() ? "unsigned " : "signed ") +
               (bNewLayout && Is32Bit() ? "32" : "16") + "-bit value !";
    return {};
}

const char* CPara_Info::Get_Code() {
    std::memset(szCode, 0, sizeof szCode);
    if (!bNewLayout)
        for (int k = 0; k < 5; ++k) szCode[k] = static_cast<char>(wDef[5 + k] & 0xFF);
    if (szCode[0] == 0) std::strcpy(szCode, " ");
    return szCode;
}

const char* CPara_Info::GetUnit() {
    std::memset(szUnit, 0, sizeof szUnit);
    if (!bNewLayout)
        for (int k = 0; k < 5; ++k) szUnit[k] = static_cast<char>(wDef[10 + k] & 0xFF);
    if (szUnit[0] == 0) std::strcpy(szUnit, " ");
    return szUnit;
}

std::string CPara_Info::GetName() const {
    char buf[48];
    if (nDispGroup < 0)
        std::snprintf(buf, sizeof buf, "H%lld - %02d", -static_cast<long long>(nDispGroup), nIndex);
    else
        std::snprintf(buf, sizeof buf, "P%d - %02d", nGroup, nIndex);
    return buf;
}

// ---------------------------------------------------------------- PARA_CLASS

PARA_CLASS::PARA_CLASS() = default;
PARA_CLASS::~PARA_CLASS() = default;

bool PARA_CLASS::SetDevice(DeviceID id) {
    Device = id;
    nParaVer = 0;
    return true;
}

void PARA_CLASS::SetGroupTotal(int n) {
    if (n < 0) n = 0;
    m_counts.assign(static_cast<size_t>(n), 0);
    nTotGpNo = n;
    nSemiHiddenGpNo = 0;  // a new layout has none until its loader gives it one
}

void PARA_CLASS::SetGroupCount(int groupArrayIndex, int count) {
    if (groupArrayIndex < 0 || static_cast<size_t>(groupArrayIndex) >= m_counts.size()) return;
    m_counts[static_cast<size_t>(groupArrayIndex)] = count < 0 ? 0 : count;
}

void PARA_CLASS::ReleaseGroups() {
    m_groups.clear();
    m_capacity.clear();
    nAllocGpNo = 0;
}

bool PARA_CLASS::AllocateGroups() {
    ReleaseGroups();
    try {
        m_groups.reserve(m_counts.size());
        m_capacity.reserve(m_counts.size());
        for (std::int32_t count : m_counts) {
            const int cap = GroupCapacity(count);
            m_groups.push_back(std::make_unique<CPara_Info[]>(static_cast<size_t>(cap)));
            m_capacity.push_back(cap);
        }
    } catch (const std::bad_alloc&) {
        ReleaseGroups();
        gLastError = "ParInf.nTotGpNo=" + std::to_string(nTotGpNo);
        return false;
    }
    nAllocGpNo = static_cast<std::int32_t>(m_groups.size());
    return true;
}

bool PARA_CLASS::DeleteAllocation() {
    nGpLimit = -1;
    return true;
}

bool PARA_CLASS::CopyClass(const PARA_CLASS& src) {
    if (&src == this) return true;
    try {
        DeleteAllocation();
        // Build the copy aside first: a failure leaves this set as it was.
        std::vector<std::int32_t> counts = src.m_counts;
        std::vector<std::int32_t> capacity;
        std::vector<std::unique_ptr<CPara_Info[]>> groups;
        capacity.reserve(counts.size());
        groups.reserve(counts.size());
        for (size_t g = 0; g < counts.size(); ++g) {
            const int n = counts[g];
            auto records = std::make_unique<CPara_Info[]>(static_cast<size_t>(n));
            // Never read past what the source really holds.
            int have = 0;
            if (g < src.m_groups.size()) have = std::min(n, src.m_capacity[g]);
            if (have > 0)
                std::memcpy(static_cast<void*>(records.get()), src.m_groups[g].get(),
                            static_cast<size_t>(have) * sizeof(CPara_Info));
            groups.push_back(std::move(records));
            capacity.push_back(n);
        }
        Device = src.Device;
        nTotGpNo = static_cast<std::int32_t>(counts.size());
        nHiddenGpNo = src.nHiddenGpNo;
        nVisibleGpNo = src.nVisibleGpNo;
        nSemiHiddenGpNo = src.nSemiHiddenGpNo;
        bForeignVer = src.bForeignVer;
        nParaVer = src.nParaVer;
        m_counts = std::move(counts);
        m_capacity = std::move(capacity);
        m_groups = std::move(groups);
        nAllocGpNo = static_cast<std::int32_t>(m_groups.size());
        asPrMemo = src.asPrMemo;
    } catch (const std::exception& e) {
        gLastError = std::string("PARA_CLASS::CopyClass() Failed! :\n") + e.what();
        return false;
    }
    return true;
}

int PARA_CLASS::GetGroupCount(int groupArrayIndex) const {
    if (groupArrayIndex < 0 || static_cast<size_t>(groupArrayIndex) >= m_counts.size()) return 0;
    return m_counts[static_cast<size_t>(groupArrayIndex)];
}

int PARA_CLASS::GetCapacity(int groupArrayIndex) const {
    if (groupArrayIndex < 0 || static_cast<size_t>(groupArrayIndex) >= m_capacity.size()) return 0;
    return m_capacity[static_cast<size_t>(groupArrayIndex)];
}

const CPara_Info* PARA_CLASS::GetPara(int groupArrayIndex, int pos) const {
    if (pos < 0 || pos >= GetCapacity(groupArrayIndex)) return nullptr;
    return &m_groups[static_cast<size_t>(groupArrayIndex)][static_cast<size_t>(pos)];
}

CPara_Info* PARA_CLASS::GetPara(int groupArrayIndex, int pos) {
    return const_cast<CPara_Info*>(std::as_const(*this).GetPara(groupArrayIndex, pos));
}

int PARA_CLASS::GetLastIndex(int groupArrayIndex) const {
    const CPara_Info* p = GetPara(groupArrayIndex, GetGroupCount(groupArrayIndex) - 1);
    return p ? p->nIndex : -1;
}

int PARA_CLASS::GetGroupArrayIndex(int g) const {
    // H(k+1) (group number -(k+1)) sits at position visible + k.
    const std::int64_t idx = g >= 0 ? g : static_cast<std::int64_t>(nVisibleGpNo) - g - 1;
    return idx >= 0 && idx < nTotGpNo ? static_cast<int>(idx) : -1;
}

int PARA_CLASS::GroupPosition(int g) const {
    if (g >= 0) return g;
    const bool hiddenHeld = nHiddenGpNo > 0 && nTotGpNo >= nVisibleGpNo + nHiddenGpNo;
    const std::int64_t pos = static_cast<std::int64_t>(nVisibleGpNo) - g - (hiddenHeld ? 1 : 3);
    return pos > std::numeric_limits<int>::max() ? -1 : static_cast<int>(pos);
}

int PARA_CLASS::GetGroupNumber(int groupArrayIndex) const {
    if (groupArrayIndex < 0 || groupArrayIndex >= nTotGpNo) return kNoGroup;
    if (groupArrayIndex < nVisibleGpNo) return groupArrayIndex;
    return -(groupArrayIndex - nVisibleGpNo + 1);
}

std::uint16_t PARA_CLASS::GetGroupRegBase(int groupArrayIndex) const {
    const int g = GetGroupNumber(groupArrayIndex);
    if (g == kNoGroup) return 0;
    // 32-bit families: the group number, hidden H(k+1) as (-1 - k) * 0x100
    // taken to 16 bits. 16-bit families: the array index for every group, so
    // their hidden groups follow the visible ones.
    const int block = Is32BitSet() ? g : groupArrayIndex;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(block) * 0x100u);
}

bool PARA_CLASS::Is32BitSet() const {
    const int s = Device.series;
    return s == 4 || s == 5 || s == 6 || s == 8;
}

std::uint16_t PARA_CLASS::GetParaAddress(int groupArrayIndex, int index) const {
    const std::uint32_t offset = static_cast<std::uint32_t>(index) * (Is32BitSet() ? 2u : 1u);
    return static_cast<std::uint16_t>(GetGroupRegBase(groupArrayIndex) + offset);
}

void PARA_CLASS::MarkUnread(int slots) {
    for (int g = 0; g < nTotGpNo; ++g)
        for (int k = 0; k < GetGroupCount(g); ++k)
            if (CPara_Info* rec = GetPara(g, k))
                for (int s = 0; s < slots && s < kValueSlots; ++s) rec->SetUnread(s);
}

void PARA_CLASS::KeepUnreadFrom(const PARA_CLASS& before, int slots) {
    const bool sameModel = before.nTotGpNo > 0 && before.Device.family == Device.family &&
                           before.Device.series == Device.series && before.Device.subtype == Device.subtype;
    for (int g = 0; g < nTotGpNo; ++g) {
        const int bg = sameModel ? before.GetGroupArrayIndex(GetGroupNumber(g)) : -1;
        for (int k = 0; k < GetGroupCount(g); ++k) {
            CPara_Info* rec = GetPara(g, k);
            if (!rec || rec->bUnread == 0) continue;
            const CPara_Info* old = nullptr;
            for (int j = 0; bg >= 0 && j < before.GetGroupCount(bg) && !old; ++j)
                if (const CPara_Info* o = before.GetPara(bg, j); o && o->nIndex == rec->nIndex) old = o;
            for (int s = 0; s < slots && s < kValueSlots; ++s) {
                if (!rec->IsUnread(s)) continue;
                if (old) {
                    rec->nValue[s] = old->nValue[s];
                    rec->nPrevValue[s] = old->nPrevValue[s];
                    rec->SetUnread(s, old->IsUnread(s));
                    if (s == 0) rec->bModified = old->bModified;
                } else {
                    rec->SetValueAt(static_cast<std::int32_t>(rec->GetDefault()), s);
                    rec->SetUnread(s);
                }
            }
        }
    }
}

std::vector<std::string> PARA_CLASS::UnreadNames(unsigned slotMask,
                                                  const std::function<bool(const CPara_Info&)>& counts) const {
    std::vector<std::string> names;
    for (int g = 0; g < nTotGpNo; ++g)
        for (int k = 0; k < GetGroupCount(g); ++k) {
            const CPara_Info* rec = GetPara(g, k);
            if (!rec || rec->bUnread == 0 || (counts && !counts(*rec))) continue;
            for (int s = 0; s < kValueSlots; ++s)
                if (((slotMask >> s) & 1u) && rec->IsUnread(s))
                    names.push_back(s == 0 ? rec->GetName() : rec->GetName() + " [" + std::to_string(s + 1) + "]");
        }
    return names;
}

std::string PARA_CLASS::UnreadText(const std::string& what, const std::vector<std::string>& names) {
    if (names.empty()) return {};
    constexpr std::size_t kShown = 20;
    std::string text = what + ":";
    for (std::size_t k = 0; k < names.size() && k < kShown; ++k) text += (k ? ", " : " ") + names[k];
    if (names.size() > kShown) text += " (+" + std::to_string(names.size() - kShown) + ")";
    return text;
}

std::string PARA_CLASS::GetName(int groupArrayIndex, int pos) const {
    const CPara_Info* p = GetPara(groupArrayIndex, pos);
    return p ? p->GetName() : std::string();
}

std::string PARA_CLASS::GetDescription(int g, int i) const {
    if (g < 0 || g >= nTotGpNo) return kNotExist;
    const std::int32_t code = Device.DeviceTypeCode();
    if ((code == DEV_R7 || code == DEV_R7S) && IsPathPara(g, i)) {
        if (i < 0 || i >= GetGroupCount(g)) return kNotExist;
        const bool even = i % 2 == 0;
        std::string role = GetMsg("ParaList_F", even ? 222 : 223, even ? "Definition" : "Data");
        if (role.empty()) role = " ";
        return "PATH#" + std::to_string(PathNumber(g, i)) + "  " + role;
    }
    return GetParaText(g, i, "  ", Device);
}

namespace {

// The language-file section of the unit ("UNIT") or code ("CODE") texts of
// a device; empty for devices whose texts come from the definition.
std::string TextSection(const DeviceID& dev, const char* kind) {
    switch (dev.DeviceTypeCode()) {
    case DEV_R7: return std::string("R7-") + kind;
    case DEV_T7: return std::string("T7-") + kind;
    case DEV_R7S: return std::string(dev.extra != 0 ? "R7S_L-" : "R7S_R-") + kind;
    default: return "";
    }
}

std::string LookUp(const std::string& section, int g, int i) {
    char key[32];
    std::snprintf(key, sizeof key, "P%d-%02d", g, i);
    IniStore store = IniSysMessage();
    return store ? store->ReadString(section, key, " ") : std::string(" ");
}

}  // namespace

std::string PARA_CLASS::GetUnitText(int g, int i) {
    std::string text;
    const std::string section = TextSection(Device, "UNIT");
    if (!section.empty()) {
        text = LookUp(section, g, i);
    } else if (CPara_Info* p = GetPara(g, i)) {
        text = p->GetUnit();
    }
    return text.empty() ? " " : text;
}

std::string PARA_CLASS::Get_ParCode(int g, int i) {
    try {
        std::string text;
        const std::string section = TextSection(Device, "CODE");
        if (!section.empty()) {
            text = LookUp(section, g, i);
        } else if (CPara_Info* p = GetPara(g, i)) {
            text = p->Get_Code();
        }
        if (Device.DeviceTypeCode() == DEV_R7 && IsPathPara(g, i))
            text = (i % 2 == 0 ? "PDEF" : "PDAT") + std::to_string(PathNumber(g, i));
        return text.empty() ? " " : text;
    } catch (const std::exception& e) {
        gLastError = std::string("PARA_CLASS::Get_ParCode() : \n") + e.what();
        return "--";
    }
}

bool PARA_CLASS::CheckServoOn(bool& servoOn) {
    servoOn = false;
    const auto fail = [] {
        gLastError = "Check If Servo ON Failed! : \n" + gLastError.get();
        return false;
    };
    if (!LockCom(COMLOCK_SERVO_ON_CHECK)) return fail();
    std::uint16_t status = 0;
    bool ok = true;
    std::shared_ptr<BASE_COMM> comm = GetComm();
    const std::int32_t code = Device.DeviceTypeCode();
    const bool asks = code == DEV_R || code == DEV_T || code == DEV_R7 || code == DEV_T7;
    if (asks && !comm) {
        gLastError = "No drive connection";
        ok = false;
    } else if (code == DEV_R) {
        std::uint16_t w1 = 0, w2 = 0;
        if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2)) {
            UnlockCom();
            return fail();
        }
        ok = comm->Write_1(kHiddenUnlockAddr, w1) && comm->Write_1(kHiddenUnlockAddr, w2) &&
             comm->Read_N(0x0625, 1, &status);
        // Relock also after a failed read, keeping the first failure's text.
        const std::string firstError = gLastError.get();
        const bool relocked = comm->Write_1(kHiddenUnlockAddr, kHiddenRelockWord);
        if (!ok) gLastError = firstError;
        ok = ok && relocked;
    } else if (code == DEV_T) {
        ok = comm->Read_N(0x0009, 1, &status);
    } else if (code == DEV_R7 || code == DEV_T7) {
        ok = comm->Read_N(0x005C, 1, &status);
    }
    UnlockCom();
    if (!ok) return fail();
    servoOn = (status & 0x0002) != 0;
    return true;
}

}  // namespace kivo
