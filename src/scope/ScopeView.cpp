/*
 * Saves and restores the channels' sample and value ranges, keeps saved views in a ring, and
 * widens and bounds newly chosen ranges. CurrentView makes the entry that CViewHistory stores; Pop
 * hands back the newest one and RestoreView writes it to the channels. A null channel is skipped
 * both ways, so its part of the entry stays zero. One ring slot stays free, because an equal head
 * and tail mean empty.
 */
#include "scope/ScopeView.h"

#include <cstdlib>

#include "scope/ScopeTypes.h"
#include "shell/Routines.h"

namespace kivo {

VIEW_ENTRY CurrentView(const std::array<CSCP_CHITEM_II*, 4>& ch) {
    VIEW_ENTRY v;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!ch[i]) continue;
        v.ch[i] = {ch[i]->start, static_cast<std::int32_t>(ch[i]->MaxV), ch[i]->end,
                   static_cast<std::int32_t>(ch[i]->MinV)};
    }
    return v;
}

void RestoreView(const VIEW_ENTRY& v, const std::array<CSCP_CHITEM_II*, 4>& ch) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (!ch[i]) continue;
        ch[i]->start = v.ch[i][0];
        ch[i]->MaxV = v.ch[i][1];
        ch[i]->end = v.ch[i][2];
        ch[i]->MinV = v.ch[i][3];
    }
}

void CViewHistory::Push(const VIEW_ENTRY& v) {
    m_slots[static_cast<std::size_t>(m_tail)] = v;
    // Taking the last free slot drops the oldest view: with head 0 and tail 19 the head moves to
    // 1, the tail to 0, and Count gives 19.
    if ((m_tail + 1) % kSlots == m_head) m_head = (m_head + 1) % kSlots;
    m_tail = (m_tail + 1) % kSlots;
}

bool CViewHistory::Pop(VIEW_ENTRY& out) {
    if (Count() == 0) return false;
    m_tail = (m_tail - 1 + kSlots) % kSlots;
    out = m_slots[static_cast<std::size_t>(m_tail)];
    return true;
}

std::vector<std::string> CViewHistory::MenuCaptions() const {
    std::vector<std::string> out;
    for (int k = Count(); k >= 1; --k) out.push_back("[" + std::to_string((m_head + k - 1) % kSlots) + "] Max=");
    return out;
}

int CViewHistory::SlotOfCaption(const std::string& caption) {
    const auto a = caption.find('['), b = caption.find(']');
    if (a == std::string::npos || b == std::string::npos || b <= a + 1) return -1;
    char* endp = nullptr;
    const std::string num = caption.substr(a + 1, b - a - 1);
    const long n = std::strtol(num.c_str(), &endp, 10);
    if (*endp != '\0' || n < 0 || n >= kSlots) return -1;
    return static_cast<int>(n);
}

bool CheckNew_start_end(std::int32_t& start, std::int32_t& end, std::int32_t capacity) {
    const std::int64_t n = capacity;
    if (start > 0)
        --start;
    else if (start < 0)
        start = 0;
    if (end <= n - 2)
        ++end;
    else if (end > n - 1)
        end = static_cast<std::int32_t>(n - 1);
    // Equal ends still need a width: 5..5 of 100 has already become 4..6 above, while a capacity
    // of 1 leaves 0..0 and fails.
    if (end < start) end = start;
    if (end == start) {
        if (start > 0)
            --start;
        else if (end < n - 1)
            ++end;
        else {
            ShowMsg("CheckNew_start_end() Failed!out of  range! ");
            return false;
        }
    }
    return true;
}

bool CheckNew_Max_Min(bool wide, std::int64_t& max, std::int64_t& min) {
    const std::int64_t hi = wide ? 2147483647LL : 32767, lo = wide ? -2147483648LL : -32768;
    if (max < hi) ++max;
    if (min > lo) --min;
    if (max > hi) max = hi;
    if (min < lo) min = lo;
    // A max below min is first made equal and then opened by one: 3 and 10 become 4 and 9, then 4
    // and 4, then 5 and 4.
    if (max < min) min = max;
    if (max == min) {
        if (max < hi)
            ++max;
        else if (min > lo)
            --min;
        else {
            Log("CheckNew_Max_Min() Failed!out of  range! ");
            return false;
        }
    }
    return true;
}

}  // namespace kivo
