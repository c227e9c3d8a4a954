// Padflash: the keypad firmware loader.
#include <QApplication>
#include <QMainWindow>

#include "platform/process/InstanceBeacon.h"

namespace {
constexpr char kInstanceId[] = "Padflash";
}

int main(int argc, char** argv) {
    // One loader at a time: a running copy comes to the front instead.
    if (kivo::RaiseRunningInstance(kInstanceId)) return 0;
    QApplication app(argc, argv);
    QMainWindow w;
    w.setObjectName("Form1");
    w.setWindowTitle("KVR-T Brevlo Flasher 1.000");
    w.resize(480, 320);
    kivo::CInstanceBeacon beacon(kInstanceId, [&w] {
        QMetaObject::invokeMethod(
            &w,
            [&w] {
                w.showNormal();
                w.raise();
                w.activateWindow();
            },
            Qt::QueuedConnection);
    });
    // Another copy won the race to the socket since our first look.
    if (!beacon.IsListening() && kivo::RaiseRunningInstance(kInstanceId)) return 0;
    w.show();
    return app.exec();
}
