// The parameter model: one drive's parameter set (PARA_CLASS) and one
// parameter (CPara_Info) with the rules that turn raw values into numbers
// and display texts and typed texts back into raw values.
//
// Building a set (definition loaders):
//   DeleteAllocation(); SetDevice(id); SetGroupTotal(n); SetGroupCount(g, c)
//   per group; AllocateGroups(); then per record LoadDefinition() with
//   nGroup, nIndex and nDispGroup filled; values follow through SetValue or
//   SetValueAt.
//
// Group array positions: visible groups P0.. come first (array index =
// group number). The group at position nVisibleGpNo + k (k from 0) is the
// hidden group H(k+1); its register block is (-1 - k) * 0x100 as a 16-bit
// number: H1 0xFF00, H2 0xFE00, H3 0xFD00. Its group number (display group)
// is -(k+1).
//
// The model has no lock: a worker fills a window's set only while the window
// waits for its acknowledge.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "link/DeviceID.h"

namespace kivo {

inline constexpr int kValueSlots = 3;                             // value slots of a record (axes of the K drive)
inline constexpr int kDefWords = 16;                              // words of a definition block
inline constexpr int kPathMemoCount = 64;                         // PR#0 .. PR#63
inline constexpr int kNoGroup = std::numeric_limits<int>::min();  // GetGroupNumber outside a set

// Number of value slots in use in every record (1; the K drive's axis
// count, at most 3). The definition loaders set it.
extern std::atomic<std::int32_t> gAxisCount;
// The slot that GetValue, SetValue and the value texts use; every
// definition loader sets it to 0. A value outside 0..2 is never used as an
// index: the plain operations then fail like a bad slot given to ...At.
extern std::atomic<std::int32_t> gValueSlot;

// Bits of ATTR_708 that the model reads.
inline constexpr std::uint16_t ATTR708_OLD_SIGNED = 0x0002;          // old: 1 signed
inline constexpr std::uint16_t ATTR708_OLD_DECIMALS = 0x0F00;        // old: decimal places
inline constexpr std::uint16_t ATTR708_NEW_DECIMAL_CODE = 0x0007;    // new: decimal code (d = c - 1)
inline constexpr std::uint16_t ATTR708_NEW_DEVICE_DEFAULT = 0x0008;  // new: default depends on device
inline constexpr std::uint16_t ATTR708_NEW_UNSIGNED = 0x0080;        // new: 1 unsigned
inline constexpr std::uint16_t ATTR708_NEW_32BIT = 0x2000;           // new: 1 32-bit value
inline constexpr std::uint16_t ATTR708_NEW_HEX = 0xC000;             // new: display base (not 0 = hex)
inline constexpr std::uint16_t ATTR709_OLD_HEX = 0x2000;             // old: hex display

// Result of turning a typed text into a raw value.
enum class ParaEntryResult {
    Ok,
    NotNumber,        // not a decimal or hexadecimal number
    TooManyDecimals,  // more digits after the separator than the parameter's decimal places
    AboveMax,         // greater than the maximum
    BelowMin,         // less than the minimum
};

struct PARA_ENTRY {
    ParaEntryResult result = ParaEntryResult::NotNumber;
    std::int64_t value = 0;  // the raw value when result is Ok
    std::string message;     // the failure text (also stored in gLastError); empty when Ok
    explicit operator bool() const { return result == ParaEntryResult::Ok; }
};

// Converts a typed number to a raw integer without range check.
// Decimal: leading/trailing blanks, an optional sign, digits with at most
// `decimals` digits after `decimalSep` ('.' or ','; the other character is
// refused); the value is the digits scaled by 10^decimals exactly ("1.15"
// with 2 decimals is 115). Hexadecimal: an optional sign, then "$", "x",
// "X", "0x" or "0X" and hex digits; the raw value, never scaled (*isHex is
// set). A magnitude of 10^18 or more (16 hex digits or more beyond 63 bits)
// is reported as AboveMax/BelowMin by sign.
ParaEntryResult ParseScaledText(const std::string& text, int decimals, char decimalSep, std::int64_t& out,
                                bool* isHex = nullptr);
// Exact decimal text of v / 10^decimals with `decimalSep` ("%0.<d>f").
std::string FormatScaled(std::int64_t v, int decimals, char decimalSep);
// Records made for a group of `count` parameters:
// trunc((count + 2.5) * 0.2) * 5 + 5 (5 for 0-2, 10 for 3-7, 15 for 8-12, ...).
int GroupCapacity(int count);
// The separator of the user's locale ('.' or ',').
char LocaleDecimalSep();

// One parameter. A flat record with no virtual operations and no
// constructor work, copied whole between sets and scratch records.
class CPara_Info {
public:
    CPara_Info() = default;

    std::int64_t nValue[kValueSlots];      // the value slots
    std::int64_t nPrevValue[kValueSlots];  // value before the last store; [0] also the reference value
    char szCode[6];                        // filled by Get_Code
    char szUnit[6];                        // filled by GetUnit
    std::uint16_t wDef[kDefWords];         // definition block (old or new layout)
    std::int32_t nGroup;                   // array index of the record's group in its set
    std::int32_t nIndex;                   // index inside the group (ii of Pg-ii)
    std::int32_t nDispGroup;               // group number shown; -1 H1, -2 H2, -3 H3
    std::uint8_t bModified;                // changed in the editor, not yet written
    std::uint8_t bNewLayout;               // definition in the new (32-bit family) layout
    // Bit s set: value slot s holds no known value (the drive did not give
    // it, the file did not carry it). Storing a value in a slot clears its bit.
    std::uint8_t bUnread;

    // Copies the block in, clears the slots, stores word 15 (words 14:15 for
    // a new-layout 32-bit value) as the current value, clears the modified
    // flag, marks every slot unread and sets the reference value (nPrevValue[0]).
    void LoadDefinition(const std::uint16_t* block, bool newLayout);

    // Derived properties.
    bool IsUnsigned() const;
    bool Is32Bit() const;
    bool IsHex() const;
    int GetDecimals() const;
    bool IsDeviceDefault() const;  // new layout: the default depends on the device
    // Old layout ATTR_708 bit 12: not in use (left out of reads, writes and files).
    bool IsNotInUse() const;
    bool IsReadOnly() const;  // new layout ATTR_708 bit 10, old bit 5
    bool IsMapped() const;    // a mapping parameter: new layout bit 6, old bit 14
    // Left out of a write-all: not in use, read only, or excluded (new layout
    // bit 4, old bit 13).
    bool IsOutOfWriteAll() const;
    std::uint16_t GetAttr708() const;
    std::uint16_t GetAttr709() const;

    // Values. A slot outside 0..2 stores its failure in gLastError and gives 0
    // (Set: stores nothing).
    std::int64_t GetValue() const;
    std::int64_t GetValueAt(int slot) const;
    std::int64_t SetValue(std::int32_t value);
    std::int64_t SetValueAt(std::int32_t value, int slot);
    // Whether slot `slot` holds no known value; a slot outside 0..2 is never unread.
    bool IsUnread(int slot) const;
    // Marks slot `slot` as holding no known value (or, with false, as known).
    void SetUnread(int slot, bool unread = true);
    std::int64_t GetMax() const;
    std::int64_t GetMin() const;
    std::int64_t GetDefault() const;

    // Display texts; without a separator the locale's (IsDecimalComma).
    std::string GetValueText() const;
    std::string GetValueText(char decimalSep) const;
    std::string GetValueTextAt(int slot) const;
    std::string GetValueTextAt(int slot, char decimalSep) const;
    std::string GetMaxText() const;
    std::string GetMaxText(char decimalSep) const;
    std::string GetMinText() const;
    std::string GetMinText(char decimalSep) const;
    std::string GetDefaultText() const;
    std::string GetDefaultText(char decimalSep) const;

    // A typed text (decimal with this parameter's places, or hexadecimal)
    // to a raw value within GetMin..GetMax. A hexadecimal text without sign
    // of a signed parameter is read as a two's-complement number of the
    // parameter's width (0xFFFB of a signed 16-bit parameter is -5).
    PARA_ENTRY ParseEntry(const std::string& text, char decimalSep) const;

    // The values a record may hold: 16 bits, or 32 on the new layout's
    // 32-bit parameters, signed or unsigned as the parameter is.
    bool FitsWidth(std::int64_t v) const;
    // A hexadecimal number written without sign as the parameter's bit
    // pattern: for a signed parameter a pattern of its width is read as a
    // two's-complement number (0xFFFB of a signed 16-bit parameter is -5);
    // any other number stays as it is.
    std::int64_t HexPattern(std::int64_t v) const;
    // Why `v` may not be stored (beyond the limits GetMin..GetMax, or beyond
    // the width), `text` being how the value was written; empty when it may.
    std::string RangeFault(std::int64_t v, const std::string& text) const;

    // Old layout: the five characters of words 5-9 / 10-14 (" " when the
    // first is zero); new layout: " ". The pointer is the record's own text.
    const char* Get_Code();
    const char* GetUnit();
    // "P%d - %02d", or "H%d - %02d" for a negative display group.
    std::string GetName() const;

private:
    std::int64_t ReadNumber(std::uint16_t high, std::uint16_t low) const;
    std::int64_t ReadSlot(std::int64_t raw) const;
    std::string LimitText(std::int64_t v, int which, char decimalSep) const;
};
static_assert(std::is_trivially_copyable_v<CPara_Info>);
static_assert(std::is_trivially_default_constructible_v<CPara_Info>);

// The parameter set of one drive. Owned by the window or job that made it;
// it owns its count array, group arrays and path memos. Not copyable by
// assignment: use CopyClass.
class PARA_CLASS {
public:
    PARA_CLASS();
    ~PARA_CLASS();
    PARA_CLASS(const PARA_CLASS&) = delete;
    PARA_CLASS& operator=(const PARA_CLASS&) = delete;
    PARA_CLASS(PARA_CLASS&&) noexcept = default;
    PARA_CLASS& operator=(PARA_CLASS&&) noexcept = default;

    std::int32_t nAllocGpNo = 0;                       // group arrays the set holds
    DeviceID Device;                                   // drive identity
    std::int32_t nLatestVer = 0;                       // newest definition version in the store for this device type
    std::int32_t nTotGpNo = 0;                         // group arrays
    std::int32_t nVisibleGpNo = 0;                     // visible groups (P0 upwards), first in the arrays
    std::int32_t nHiddenGpNo = 0;                      // hidden groups held after the visible ones
    std::int32_t nGpLimit = 0;                         // at most this many groups loaded; <= 0 no limit
    std::int32_t nSemiHiddenGpNo = 0;                  // semi-hidden groups after the visible ones
    bool bForeignVer = false;                          // definitions of another firmware version
    std::int32_t nParaVer = 0;                         // version of the values ("Para. Ver"); 0: firmware
    char szKpdName[2] = {0, 0};                        // keypad parameter-ROM file name
    std::int16_t nKpdWord[2] = {0, 0};                 // keypad file header words
    std::array<std::string, kPathMemoCount> asPrMemo;  // PR#0 .. PR#63

    // ---- structure ----
    // The identity; the values' own version (nParaVer) is cleared.
    bool SetDevice(DeviceID id);
    // Releases the count array and makes n zero counts (n < 0 is taken as 0);
    // the set then holds no semi-hidden group.
    void SetGroupTotal(int n);
    // Stores the count of a group; nothing for an index outside the count
    // array; a negative count is taken as 0.
    void SetGroupCount(int groupArrayIndex, int count);
    // One record array per group of GroupCapacity(count) zeroed records.
    // False, with "ParInf.nTotGpNo=<n>" in gLastError, when memory fails.
    bool AllocateGroups();
    // Starts a new load: group limit -1; releases nothing.
    bool DeleteAllocation();
    // This set becomes a deep copy of `src` (records exactly the count).
    bool CopyClass(const PARA_CLASS& src);

    // ---- access ----
    int GetGroupCount(int groupArrayIndex) const;  // 0 outside the set
    int GetCapacity(int groupArrayIndex) const;    // records made for the group; 0 outside
    // Record at a position of a group (position < capacity); nullptr outside.
    CPara_Info* GetPara(int groupArrayIndex, int pos);
    const CPara_Info* GetPara(int groupArrayIndex, int pos) const;
    // The index field of the group's last record; -1 for an empty or unknown group.
    int GetLastIndex(int groupArrayIndex) const;

    // ---- group numbering and addresses ----
    // Array index of group number g (g >= 0 visible; -1 H1, -2 H2, -3 H3);
    // -1 when the set holds no such group.
    int GetGroupArrayIndex(int g) const;
    // Group number of an array position: the position for visible groups,
    // -(k+1) for position nVisibleGpNo + k; kNoGroup outside the set.
    int GetGroupNumber(int groupArrayIndex) const;
    // Group position of a group number as the .par files of format 0x1005
    // carry it: g itself for g >= 0; for a negative g, nVisibleGpNo - g - 1
    // while the set holds its hidden groups, else nVisibleGpNo - g - 3 (so -3,
    // the semi-hidden group, follows the visible or the hidden ones). The
    // result may lie outside the set: callers check it.
    int GroupPosition(int g) const;
    // Register block of a group, the one rule for the drive's definitions,
    // values and writes: on the 32-bit families g * 0x100 for visible groups
    // and 0xFF00, 0xFE00, 0xFD00 for the hidden positions; on the 16-bit
    // families array index * 0x100 for every group (hidden groups follow the
    // visible ones); 0 outside the set. A definition is asked for by
    // (base | index), a value is at GetParaAddress.
    std::uint16_t GetGroupRegBase(int groupArrayIndex) const;
    // A set of the 32-bit families (series 4, 5, 6, 8): two registers per parameter.
    bool Is32BitSet() const;
    // Register of parameter `index` of a group: base + index (16-bit sets)
    // or base + index * 2 (32-bit sets).
    std::uint16_t GetParaAddress(int groupArrayIndex, int index) const;

    // Marks the first `slots` value slots of every record as unread.
    void MarkUnread(int slots);
    // Each of the first `slots` slots still unread takes the value, the
    // reference value and the unread state of the same parameter (group
    // number and index) in `before` when `before` holds a set of the same
    // model (family, series, subtype). A slot it cannot take from there
    // stays unread and holds the parameter's default, so that no value
    // beyond the parameter's limits stays in the set.
    void KeepUnreadFrom(const PARA_CLASS& before, int slots);
    // The names of the parameters (in group order) that `counts` takes and
    // whose slots of `slotMask` (bit s: slot s) hold a value not known; a
    // slot other than the first is named with its number ("P5 - 07 [2]").
    std::vector<std::string> UnreadNames(unsigned slotMask,
                                         const std::function<bool(const CPara_Info&)>& counts = {}) const;
    // The refusal of an operation that would carry unread values: "" when
    // `names` is empty, else `what`, a colon and the names (at most 20, then
    // the count of the others).
    static std::string UnreadText(const std::string& what, const std::vector<std::string>& names);

    // ---- texts ----
    std::string GetName(int groupArrayIndex, int pos) const;
    std::string GetDescription(int groupArrayIndex, int pos) const;
    std::string GetUnitText(int groupArrayIndex, int pos);
    std::string Get_ParCode(int groupArrayIndex, int pos);

    // ---- drive ----
    // Asks the drive (under the COM-port lock, owner 0x132) whether the
    // servo is on. False, with the reason in gLastError, when the lock or a
    // transaction fails.
    bool CheckServoOn(bool& servoOn);

private:
    void ReleaseGroups();
    std::vector<std::int32_t> m_counts;                   // parameters per group
    std::vector<std::int32_t> m_capacity;                 // records made per group
    std::vector<std::unique_ptr<CPara_Info[]>> m_groups;  // one record array per group
};

// The drive's unlock words, written one at a time to P2-08 before a
// hidden-register access, are the settings [DriveAccess] UnlockWord1 and
// UnlockWord2 of KIVO_SOFT.ini (they have no built-in value); 0 relocks.
inline constexpr const char* kUnlockWord1Key = "UnlockWord1";
inline constexpr const char* kUnlockWord2Key = "UnlockWord2";
inline constexpr std::uint16_t kHiddenUnlockAddr = 0x0208;  // P2-08 of the 16-bit families
inline constexpr std::uint16_t kHiddenRelockWord = 0;

}  // namespace kivo
