/*
 * Limits how many copies run at once by means of numbered lock files. TryTakeSlot tries them from
 * 0 up and keeps the descriptor of the first it can flock; that open descriptor is the slot, and
 * closing it gives the slot back. The free functions use one object for the whole process, behind
 * a mutex.
 */
#include "platform/sync/InstanceSlots.h"

#include <cerrno>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/sync/NamedLock.h"

namespace kivo {

CInstanceSlots::CInstanceSlots(std::string name, int count, std::string dir)
    : m_name(std::move(name)), m_count(count), m_dir(std::move(dir)) {}

CInstanceSlots::~CInstanceSlots() { ReleaseSlot(); }

bool CInstanceSlots::TryTakeSlot() {
    if (m_fd >= 0) return true;
    m_errno = 0;
    const std::string dir = m_dir.empty() ? RuntimeLockDir() : m_dir;
    for (int i = 0; i < m_count; ++i) {
        const std::string path = dir + "/" + m_name + "." + std::to_string(i) + ".lock";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_errno = errno;
            continue;
        }
        int r;
        do {
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (r != 0 && errno == EINTR);
        if (r == 0) {
            m_fd = fd;
            m_slot = i;
            return true;
        }
        // EWOULDBLOCK only means that another holder has this slot. If all are simply in use,
        // m_errno stays 0.
        if (errno != EWOULDBLOCK) m_errno = errno;
        ::close(fd);
    }
    return false;
}

void CInstanceSlots::ReleaseSlot() {
    if (m_fd < 0) return;
    ::close(m_fd);  // drops the flock
    m_fd = -1;
    m_slot = -1;
}

namespace {
std::mutex gSlotMutex;
CInstanceSlots& ProgramSlots() {
    // Built at first use; its destructor frees the slot at normal exit.
    static CInstanceSlots slots;
    return slots;
}
}  // namespace

bool TryTakeSlot() {
    std::lock_guard lock(gSlotMutex);
    return ProgramSlots().TryTakeSlot();
}

void ReleaseSlot() {
    std::lock_guard lock(gSlotMutex);
    ProgramSlots().ReleaseSlot();
}

}  // namespace kivo
