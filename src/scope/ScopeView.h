// The saved views of the scope window and the bound checks of a new view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

class CSCP_CHITEM_II;

// One saved view: per channel start, low 32 bits of MaxV, end, low 32 bits of MinV.
struct VIEW_ENTRY {
    std::array<std::array<std::int32_t, 4>, 4> ch{};
};
VIEW_ENTRY CurrentView(const std::array<CSCP_CHITEM_II*, 4>& ch);
// Writes an entry back (MaxV and MinV sign-extended).
void RestoreView(const VIEW_ENTRY& v, const std::array<CSCP_CHITEM_II*, 4>& ch);

// A ring of 20 slots that holds at most 19 views.
class CViewHistory {
public:
    static constexpr int kSlots = 20;
    void Clear() { m_head = m_tail = 0; }
    void Push(const VIEW_ENTRY& v);
    // Takes the newest view; false when there is none.
    bool Pop(VIEW_ENTRY& out);
    int Count() const { return (m_tail - m_head + kSlots) % kSlots; }
    const VIEW_ENTRY& Slot(int n) const { return m_slots[static_cast<std::size_t>(((n % kSlots) + kSlots) % kSlots)]; }
    // Menu captions, newest first: "[n] Max=".
    std::vector<std::string> MenuCaptions() const;
    // The slot number in a caption "[n] ..."; -1 when there is none.
    static int SlotOfCaption(const std::string& caption);
    int Head() const { return m_head; }
    int Tail() const { return m_tail; }

private:
    std::array<VIEW_ENTRY, kSlots> m_slots{};
    int m_head = 0, m_tail = 0;
};

// Widens and bounds a new sample range for a queue of `capacity`. False
// with "CheckNew_start_end() Failed!out of  range! " shown when it cannot.
bool CheckNew_start_end(std::int32_t& start, std::int32_t& end, std::int32_t capacity);
// Widens and bounds a new value range to 16 bits, or 32 with `wide`. False
// with the log line when it cannot.
bool CheckNew_Max_Min(bool wide, std::int64_t& max, std::int64_t& min);

}  // namespace kivo
