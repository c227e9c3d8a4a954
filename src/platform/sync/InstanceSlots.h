// The instance limit: a few slots that running copies of a program take,
// one each ("KIVO_Soft_ALLI", three slots).
//
// A slot is a lock file "<name>.<i>.lock" in the runtime folder held with
// flock(); the kernel drops it when its process ends, so a copy that dies
// or is killed frees its slot. Programs started from a copy (exec) do not
// inherit its slot.
#pragma once

#include <string>

namespace kivo {

class CInstanceSlots {
public:
    // `dir` empty: RuntimeLockDir() (NamedLock.h).
    explicit CInstanceSlots(std::string name = "KIVO_Soft_ALLI", int count = 3, std::string dir = "");
    ~CInstanceSlots();
    CInstanceSlots(const CInstanceSlots&) = delete;
    CInstanceSlots& operator=(const CInstanceSlots&) = delete;

    // Takes a free slot without waiting. True when one was free or this
    // object already holds one; false when all are taken (or a slot file
    // cannot be opened: LastErrno() tells).
    bool TryTakeSlot();
    // Frees the slot this object holds, if any.
    void ReleaseSlot();
    bool HoldsSlot() const { return m_fd >= 0; }
    // Index of the slot held, -1 when none.
    int Slot() const { return m_slot; }
    int LastErrno() const { return m_errno; }

private:
    std::string m_name;
    int m_count;
    std::string m_dir;
    int m_fd = -1;
    int m_slot = -1;
    int m_errno = 0;
};

// The program's own slot of "KIVO_Soft_ALLI" (3 slots).
bool TryTakeSlot();
void ReleaseSlot();

}  // namespace kivo
