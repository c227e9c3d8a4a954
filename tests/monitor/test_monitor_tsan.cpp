// The window replaces the binding and the selection while the thread polls.
#include "MonThreadTest.h"

namespace kivo::test {
namespace {

TEST_F(MonThreadTest, RebindingAndSelectingWhilePolling) {
    const DeviceID d = StartDrive(4, 0);
    Rows a({{1, true}, {2, false}, {3, true}, {4, false}, {5, true}});
    Rows b({{6, true}, {7, true}});
    Run(d, a.item(0), a.n);
    std::size_t values = 0;
    for (int i = 0; i < 60; ++i) {
        Rows& r = i % 2 ? a : b;
        thread->Bind(r.item(0), r.n, d);
        a.item(i % a.n)->selected = (i / 3) % 2 == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        MSG m;
        while (window.TryGet(m))
            if (MonKind(m.wParam) == MON_WH_VALUE) ++values;
    }
    // However slow the machine, the thread polls on under the last binding.
    thread->Bind(a.item(0), a.n, d);
    a.item(0)->selected = true;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    MSG m;
    while (values == 0 && Clock::now() < deadline)
        if (window.Wait(m, 20) && MonKind(m.wParam) == MON_WH_VALUE) ++values;
    thread->Unbind();
    Stop();
    EXPECT_GT(values, 0u);
}

}  // namespace
}  // namespace kivo::test
