#include "scope/ScopeTypes.h"

#include <algorithm>

#include "link/Scope_ds.h"
#include "scope/ScopeItems.h"
#include "shell/Globals.h"

namespace kivo {

std::atomic<int> gScopePoints{512};

void CSCP_CHITEM_II::ResetValueRange() {
    if (B32()) {
        MaxV = 2147483647LL;
        MinV = -2147483648LL;
    } else {
        MaxV = 32767;
        MinV = -32768;
    }
}

namespace {

constexpr SCOPE_TYPE_ROW kTypes[] = {
    {SCOPE_R_CONTI, 0, 33, 4000, 0, 0b0111}, {SCOPE_R_TRIG, 1, 36, 0, 40000, 0b0011},
    {SCOPE_RP_HS, 2, 37, 0, 50000, 0b0011},  {SCOPE_T, 3, 39, 40000, 0, 0b0011},
    {SCOPE_R7_OLD, 4, 0, 160000, 0, 0b1111}, {SCOPE_R7_8K, 4, 0, 160000, 0, 0b1111},
    {SCOPE_R7_16K, 4, 0, 320000, 0, 0b1111}, {SCOPE_LOW_BAUD, 4, 0, 20000, 0, 0b1111},
    {SCOPE_T7_2K, 5, 0, 40000, 0, 0b1111},   {SCOPE_T7_4K, 5, 0, 80000, 0, 0b1111},
};

const char* const kSizeFailed = "Setup Scope Queue size Failed : ";

}  // namespace

const SCOPE_TYPE_ROW* FindScopeType(int code) {
    for (const SCOPE_TYPE_ROW& r : kTypes)
        if (r.code == code) return &r;
    return nullptr;
}

bool IsStreamScopeType(int code) {
    const SCOPE_TYPE_ROW* r = FindScopeType(code);
    return r != nullptr && r->threadState == 0;
}

double TriggerBasePeriod(std::int32_t seriesSubtype) {
    switch (seriesSubtype) {
    case 0x10001: return 1.0 / 11994.0;
    case 0x10004:
    case 0x10005: return 1.0 / 13968.0;
    default: return 1.0 / 15015.0;
    }
}

std::int64_t MaxTimeFactor(int type) {
    const SCOPE_TYPE_ROW* row = FindScopeType(type);
    const SCOPE_TYPE_ROW& r = row ? *row : *FindScopeType(SCOPE_R_CONTI);
    return r.fixedSamples != 0 ? 0 : kScopeMaxQueueSamples / r.perFactor;
}

bool ScopeQueueCapacity(int type, std::int64_t factor, std::int64_t holdAtMost, std::int64_t& capacity,
                        std::string* error) {
    const SCOPE_TYPE_ROW* row = FindScopeType(type);
    const SCOPE_TYPE_ROW& r = row ? *row : *FindScopeType(SCOPE_R_CONTI);
    if (r.fixedSamples != 0) {
        capacity = r.fixedSamples;
        return true;
    }
    // Worked out in 64 bits: a large factor must fail, not wrap.
    if (factor < 1) {
        if (error) *error = "the time factor " + std::to_string(factor) + " is below 1";
        return false;
    }
    if (factor > MaxTimeFactor(type)) {
        if (error)
            *error = std::to_string(factor * r.perFactor) + " samples are beyond the queue's limit of " +
                     std::to_string(kScopeMaxQueueSamples) + " (the time factor " + std::to_string(factor) +
                     " is beyond " + std::to_string(MaxTimeFactor(type)) + ", the most scope type " +
                     std::to_string(type) + " records)";
        return false;
    }
    capacity = factor * r.perFactor;
    if (holdAtMost > 0) capacity = std::min(capacity, std::max(holdAtMost, r.perFactor));
    return true;
}

bool SetupScopeQueueSize(int type, CSCP_INF& inf, const std::array<CSCP_CHITEM_II*, 4>& ch, const DeviceID& dev,
                         bool highBaud, SCOPE_SIZING& sizing) {
    const SCOPE_TYPE_ROW* row = FindScopeType(type);
    const SCOPE_TYPE_ROW& r = row ? *row : *FindScopeType(SCOPE_R_CONTI);
    if (type == SCOPE_R_TRIG || type == SCOPE_RP_HS) inf.nScopeSec = 1;
    std::int64_t capacity = 0;
    std::string error;
    if (!ScopeQueueCapacity(type, inf.nScopeSec, sizing.holdAtMost, capacity, &error)) {
        gLastError = std::string(kSizeFailed) + error;
        return false;
    }

    sizing.comboIndex = row ? r.comboIndex : 0;
    sizing.selectFirstRate = type == SCOPE_T7_2K;
    if (row) {
        switch (type) {
        case SCOPE_R_CONTI: break;  // measured per sample
        case SCOPE_R_TRIG:
            sizing.dDSP_Data_Ts = inf.nCatchFreqFT * 1000.0 * TriggerBasePeriod(SeriesSubtype(dev));
            break;
        case SCOPE_RP_HS: sizing.dDSP_Data_Ts = 0.4; break;
        case SCOPE_T: sizing.dDSP_Data_Ts = highBaud ? 0.16666667 : 0.5; break;
        case SCOPE_R7_OLD: sizing.dDSP_Data_Ts = inf.nH_L_Baud_old == 1 ? 0.125 : inf.nL_T_Unit; break;
        case SCOPE_R7_8K: sizing.dDSP_Data_Ts = 0.125; break;
        case SCOPE_R7_16K: sizing.dDSP_Data_Ts = 0.0625; break;
        case SCOPE_LOW_BAUD: sizing.dDSP_Data_Ts = inf.nL_T_Unit; break;
        case SCOPE_T7_2K: sizing.dDSP_Data_Ts = 0.5; break;
        case SCOPE_T7_4K: sizing.dDSP_Data_Ts = 0.25; break;
        default: break;
        }
    }
    sizing.capacity = capacity;
    sizing.ckFFT = false;
    for (CSCP_CHITEM_II* c : ch) {
        if (c == nullptr || c->queue == nullptr) continue;
        if (!c->queue->SetSize(static_cast<std::int32_t>(capacity))) {
            gLastError = std::string(kSizeFailed) + gLastError.get();
            return false;
        }
        c->start = 0;
        c->end = static_cast<std::int32_t>(capacity);
    }
    sizing.secBuffImage = inf.nScopeSec == 6 ? 10 : 9;
    return true;
}

bool ChannelOfType(int type, int channel) {
    if (channel < 2) return true;
    const bool stream = IsStreamScopeType(type);
    return channel == 2 ? type == SCOPE_R_CONTI || stream : stream;
}

std::int32_t DefaultChannelItem(int type, int channel) {
    static constexpr std::int32_t kNone = 255;
    switch (type) {
    case SCOPE_R_CONTI: {
        static constexpr std::int32_t items[4] = {3, 2, 8, kNone};
        return items[channel & 3];
    }
    case SCOPE_R_TRIG:
    case SCOPE_RP_HS: return channel == 0 ? 23 : channel == 1 ? 24 : kNone;
    case SCOPE_T: return channel == 0 ? 24 : channel == 1 ? 25 : kNone;
    default:
        if (IsStreamScopeType(type)) {
            static constexpr std::int32_t items[4] = {0, 1, 2, 51};
            return items[channel & 3];
        }
        return kNone;
    }
}

void SetupChannelsForType(int type, SCOPE_CONTROLS& c, const std::array<CSCP_CHITEM_II*, 4>& ch,
                          SCOPE_TYPE_VIEW& view) {
    const bool stream = IsStreamScopeType(type);
    view.optionPage = 1;
    for (int k = 0; k < 3; ++k) c[k].comboIndex = -1;
    if (type < 4 || type == SCOPE_T) {
        c[2].showChecked = false;
        c[3].showChecked = false;
        c[0].b32Checked = false;
        c[1].b32Checked = false;
    }
    // Every channel's state comes from this type alone, whatever an earlier
    // type left disabled.
    for (int k = 0; k < 4; ++k) {
        const bool used = ChannelOfType(type, k);
        if (ch[k]) ch[k]->bUsed = used ? 1 : 0;
        c[k].showEnabled = c[k].comboEnabled = c[k].colourEnabled = c[k].adrEnabled = used;
        c[k].b32Enabled = used && stream;
    }
    view.ckFFT = false;
    if (type == SCOPE_RP_HS || type == SCOPE_T) {
        for (int k = 0; k < 2; ++k) {
            c[k].showChecked = true;
            c[k].showEnabled = false;
        }
    } else {
        c[0].showEnabled = c[1].showEnabled = true;
    }
    if (type == SCOPE_R7_OLD || type == SCOPE_R7_8K || type == SCOPE_R7_16K || type == SCOPE_LOW_BAUD)
        c[0].showChecked = c[1].showChecked = c[3].showChecked = true;
    view.stopGroupVisible = true;
    // The upper half of a 32-bit CH1 or CH2 keeps its partner's controls.
    if (stream)
        for (int k = 0; k < 2; ++k)
            if (c[k].b32Checked) Pair32Bit(k, c);
    for (int k = 0; k < 4; ++k) {
        if (ch[k] == nullptr) continue;
        SetChComobBoxItems(k, c[k].b32Checked, c[k].adrChecked, type, false, DefaultChannelItem(type, k), c[k], *ch[k]);
    }
}

}  // namespace kivo
