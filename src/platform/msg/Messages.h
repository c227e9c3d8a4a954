// Window handles and message posting.
//
// A message target is anything that wants to receive (message, wParam,
// lParam) posts from other threads: a Qt window registers a target whose
// delivery function queues the message into its event loop, tests and core
// users take a CMsgQueue. Core threads only ever hold the handle, never a
// pointer to the window, so a post to a window that has gone is simply
// dropped.
//
// Rules:
//  - handles are numbers > 0, handed out in rising order and never reused
//    during a run; 0 means "no window";
//  - PostMessage may be called from any thread; it calls the target's
//    delivery function in the posting thread and returns false (message
//    dropped) when the handle is unknown or already unregistered;
//  - deliveries to one target never overlap, and once UnregisterMsgTarget
//    has returned the delivery function is never called again (a call in
//    progress in another thread is waited for), so a window may unregister
//    in its destructor;
//  - a delivery function must be quick and must not block on the thread
//    that unregisters it (it normally only appends to a queue). It may post
//    further messages or unregister its own handle.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace kivo {

using HWND = std::uint32_t;

struct MSG {
    HWND hwnd = 0;
    std::uint32_t message = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// The suite's message codes.
inline constexpr std::uint32_t MSG_COMM_EVENT = 0x819A;
inline constexpr std::uint32_t MSG_PARA_THREAD = 0x819B;
inline constexpr std::uint32_t MSG_MON_THREAD = 0x819C;
inline constexpr std::uint32_t MSG_BG_THREAD = 0x819E;
inline constexpr std::uint32_t MSG_SCOPE_FFT = 0x81A0;
inline constexpr std::uint32_t MSG_SCOPE_EVENT = 0x81A2;
inline constexpr std::uint32_t MSG_GO_OFFLINE = 123456;

// Registers a target and returns its new handle. An empty function gives 0.
HWND RegisterMsgTarget(std::function<void(const MSG&)> deliver);
// Removes a target; unknown handles and 0 are ignored.
void UnregisterMsgTarget(HWND hwnd);
// Whether the handle names a registered target right now.
bool IsMsgTarget(HWND hwnd);
// Delivers (hwnd, msg, wParam, lParam) to the target. False when the handle
// is unknown or closed; the message is then dropped.
bool PostMessage(HWND hwnd, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam);

// A message target that keeps what is posted to it in a queue.
class CMsgQueue {
public:
    CMsgQueue();
    ~CMsgQueue();
    CMsgQueue(const CMsgQueue&) = delete;
    CMsgQueue& operator=(const CMsgQueue&) = delete;

    HWND Handle() const { return m_hwnd; }
    // Takes the oldest message, waiting up to timeoutMs (negative: without
    // limit). False on time-out.
    bool Wait(MSG& out, int timeoutMs);
    // Takes the oldest message if there is one.
    bool TryGet(MSG& out);
    std::size_t Size() const;
    void Clear();

private:
    void Push(const MSG& m);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<MSG> m_queue;
    HWND m_hwnd = 0;
};

}  // namespace kivo
