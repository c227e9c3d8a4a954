// Start of a firmware loader program: one copy at a time; a second start
// brings the running copy's window to the front and ends.
#pragma once

#include <QApplication>
#include <QWidget>

#include "platform/process/InstanceBeacon.h"

namespace kivo {

// Shows `window` and runs the program, or raises the copy that runs
// already. Call after the QApplication is made.
inline int RunLoaderWindow(const char* instanceId, QWidget& window) {
    if (RaiseRunningInstance(instanceId)) return 0;
    CInstanceBeacon beacon(instanceId, [&window] {
        QMetaObject::invokeMethod(
            &window,
            [&window] {
                window.showNormal();
                window.raise();
                window.activateWindow();
            },
            Qt::QueuedConnection);
    });
    // Another copy won the race to the socket since our first look.
    if (!beacon.IsListening() && RaiseRunningInstance(instanceId)) return 0;
    window.show();
    return QApplication::exec();
}

}  // namespace kivo
