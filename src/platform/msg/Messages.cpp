#include "platform/msg/Messages.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <utility>

namespace kivo {
namespace {

struct Target {
    // Recursive so that a delivery function may post to its own handle or
    // unregister it without deadlocking.
    std::recursive_mutex mutex;
    bool closed = false;
    int depth = 0;  // deliveries in progress (only ever in the lock holder's thread)
    std::function<void(const MSG&)> deliver;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<Target>> targets;
    std::atomic<HWND> next{1};
};

// Never destroyed, so windows that unregister during static destruction
// still find it.
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

std::shared_ptr<Target> Find(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.targets.find(hwnd);
    return it == r.targets.end() ? nullptr : it->second;
}

}  // namespace

HWND RegisterMsgTarget(std::function<void(const MSG&)> deliver) {
    if (!deliver) return 0;
    auto t = std::make_shared<Target>();
    t->deliver = std::move(deliver);
    Registry& r = Reg();
    HWND h = r.next.fetch_add(1);
    if (h == 0) h = r.next.fetch_add(1);  // after 2^32 registrations; never in practice
    std::lock_guard<std::mutex> lock(r.mutex);
    r.targets.emplace(h, std::move(t));
    return h;
}

void UnregisterMsgTarget(HWND hwnd) {
    if (hwnd == 0) return;
    std::shared_ptr<Target> t;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.targets.find(hwnd);
        if (it == r.targets.end()) return;
        t = std::move(it->second);
        r.targets.erase(it);
    }
    // Waits for a delivery running in another thread.
    std::lock_guard<std::recursive_mutex> lock(t->mutex);
    t->closed = true;
    // Frees what the function holds now, unless we are inside it.
    if (t->depth == 0) t->deliver = nullptr;
}

bool IsMsgTarget(HWND hwnd) { return Find(hwnd) != nullptr; }

bool PostMessage(HWND hwnd, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) {
    std::shared_ptr<Target> t = Find(hwnd);
    if (!t) return false;
    std::lock_guard<std::recursive_mutex> lock(t->mutex);
    if (t->closed) return false;
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    ++t->depth;
    try {
        t->deliver(m);
    } catch (...) {
        --t->depth;
        throw;
    }
    --t->depth;
    return true;
}

CMsgQueue::CMsgQueue() {
    m_hwnd = RegisterMsgTarget([this](const MSG& m) { Push(m); });
}

CMsgQueue::~CMsgQueue() { UnregisterMsgTarget(m_hwnd); }

void CMsgQueue::Push(const MSG& m) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(m);
    }
    m_cv.notify_one();
}

bool CMsgQueue::Wait(MSG& out, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return !m_queue.empty(); };
    if (timeoutMs < 0) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    out = m_queue.front();
    m_queue.pop_front();
    return true;
}

bool CMsgQueue::TryGet(MSG& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.empty()) return false;
    out = m_queue.front();
    m_queue.pop_front();
    return true;
}

std::size_t CMsgQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void CMsgQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

}  // namespace kivo
