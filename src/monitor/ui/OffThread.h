// Drive work of a window on a thread of the pool: `work` runs there and its
// result comes back to `done` on the window's thread, unless the window has
// gone meanwhile. The window is served while the drive takes its time.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

namespace kivo {

template <class Work, class Done>
void RunOffThread(QObject* window, Work work, Done done) {
    QPointer<QObject> self(window);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            qApp,
            [self, result = std::move(result), done = std::move(done)]() mutable {
                if (self) done(result);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kivo
