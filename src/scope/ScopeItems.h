// The scope's item tables (one base list per scope type, extended lists of
// some types, the by-address item) and the rules of the channel controls:
// list choice, the combo's Tag, the readout mode, 32-bit pairing, the show
// box refusals at the high rates, and the resolution of a channel's choice
// into its record when a capture starts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "params/Datatype.h"
#include "scope/ScopeTypes.h"

namespace kivo {

extern const std::vector<CMonItem> gScopeItemsR;         // type 1
extern const std::vector<CMonItem> gScopeItemsRTrig;     // type 2
extern const std::vector<CMonItem> gScopeItemsRHP;       // type 3
extern const std::vector<CMonItem> gScopeItemsT;         // type 101
extern const std::vector<CMonItem> gScopeItemsTExt;      // type 101, extended
extern const std::vector<CMonItem> gScopeItemsR7Old;     // type 201
extern const std::vector<CMonItem> gScopeItemsR7;        // types 202, 203, 211, 302, 303
extern const CMonItem gScopeAdrItem;                     // every by-address channel
extern const std::vector<CMonItem> gScopeItemsR7OldExt;  // type 201, extended
extern const std::vector<CMonItem> gScopeItemsR7Ext;     // types 202, 203, 211, 302, 303, extended

inline constexpr int kComboExtFlag = 16;  // in a channel combo's Tag while its extended list is shown

// The list of a scope type: its rows and the text section of their names.
struct SCOPE_ITEM_LIST {
    bool exists = false;  // false: the type has no such list (the channel keeps its own)
    const CMonItem* rows = nullptr;
    int count = 0;
    std::string section;
};
SCOPE_ITEM_LIST ScopeItemList(int type, bool extended);

// The names a list shows: GetSysMsg(section, code, English name).
std::vector<std::string> ScopeItemTexts(const SCOPE_ITEM_LIST& list);

// Fills channel `ch`'s combo (SetChComobBoxItems). False with
// "SetChComobBoxItems() Error!:\n" and the reason in gLastError.
bool SetChComobBoxItems(int ch, bool b32, bool byAddr, int type, bool ext, std::int32_t code, SCOPE_CH_CONTROLS& c,
                        CSCP_CHITEM_II& item);

// The channel of a combo's Tag.
inline int ComboChannel(int tag) { return (tag & 0x0F) - 1; }

// Drop-down of a channel combo: the base or (with Shift) the extended list.
void ChannelDropDown(int type, bool shift, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item);
inline void ChannelCloseUp(SCOPE_CH_CONTROLS& c) { c.comboWidth = 170; }
// Change of a channel combo: a status word item advances the readout mode.
void ChannelChange(SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item);

// Next readout mode: value, bit cells, hexadecimal.
void AdvanceShowMode(SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item, bool show);
// Bit panel height for the channel's width, then the change step.
void PrepareBitPanel(SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item);

// The ADR box of channel `ch` changed.
bool ByAddrClick(int ch, int type, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item);
// The 32-bit box of channel `ch` changed: the partner's controls follow.
void Pair32Bit(int ch, SCOPE_CONTROLS& c);
// The show box of channel `ch` changed. highRate: rgHRate item 1 (16K, 4K).
// Refused channels are cleared again and not used.
void ShowBoxClick(int ch, bool highRate, SCOPE_CONTROLS& c, CSCP_CHITEM_II& item);

// The window's state that the resolution reads.
struct SCOPE_RESOLVE_CTX {
    int scopeType = 1;
    bool keepSameSize = false;       // cbKeepSameSize
    bool forMScope = false;          // cbM_SCP
    bool oldScope = false;           // ckOldScp
    std::int32_t seriesSubtype = 0;  // the drive's series * 0x10000 + subtype
    std::string formName = "ScopeALL_F";
};

// The address a by-address channel sends: the 0x3F8000 rule unless "For M Scope".
std::uint32_t ChannelAddress(std::uint32_t typed, bool forMScope);
// Decimal, or hexadecimal with "0x". False when the text is no integer.
bool ParseChannelAddress(const std::string& text, std::int32_t& out);

// Turns channel `ch`'s controls into its record at the start of a capture
// (ResolveChannelItem). False with the text in gLastError.
bool ResolveChannelItem(int ch, const SCOPE_RESOLVE_CTX& ctx, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item);
// After all channels, on R7, T7 and R7S: CH3 and CH4 repeat the selector
// and flags of a 32-bit CH1 and CH2.
void RepeatUpperHalves(std::int32_t deviceTypeCode, const std::array<CSCP_CHITEM_II*, 4>& ch);

// The old-scope option changed: the four combos get the defaults of type 201
// (codes 0, 1, 3, 4) or 202 (0, 1, 2, 51), 16-bit items of the base list.
void SetR7DefaultItems(bool oldScope, SCOPE_CONTROLS& c, const std::array<CSCP_CHITEM_II*, 4>& ch);

// The hidden channel-type selector of CH1 (cbCHtype1: "[IDX] Normal",
// "[ADR] Address", "[VAR] Vairables", "[VAR] Parameters", "[CAN] CANopen").
struct CHTYPE_VIEW {
    bool comboVisible = true;  // cbxCh1
    int comboWidth = 170;
    bool rangeVisible = false;    // stVarRange1 "(0~127)"
    bool entriesVisible = false;  // cbPG1, cbPP1, stParG1, stParP1
    std::string parG, parP;       // stParG1, stParP1 texts
    int parWidth = 0;
    bool entriesEditable = false;  // drop-down with edit (items 3) or simple (4)
    int ppLeft = 0;                // cbPP1's left
    bool entriesCleared = false;
};
CHTYPE_VIEW CbCHtype1Change(int itemIndex, int type, SCOPE_CH_CONTROLS& c, CSCP_CHITEM_II& item);

}  // namespace kivo
