// Answers the file dialog a window opens itself (no hook) with Cancel and
// tells how the window had asked for it.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <functional>

namespace kivo::test {

// Runs `open`, which shows a file dialog; true when a dialog came up that
// leaves the overwrite question to the window.
inline bool DialogLeavesOverwriteToWindow(const std::function<void()>& open) {
    bool seen = false, leaves = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            leaves = d->testOption(QFileDialog::DontConfirmOverwrite);
            d->reject();
        }
    });
    poll.start();
    open();
    poll.stop();
    return seen && leaves;
}

}  // namespace kivo::test
