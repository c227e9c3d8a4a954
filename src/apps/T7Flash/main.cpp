// T7Flash: the drive DSP and FPGA firmware loader.
#include <QApplication>
#include <QDialog>
#include <cstdio>

#include "platform/process/InstanceBeacon.h"

namespace {
constexpr char kInstanceId[] = "T7Flash";
}

int main(int argc, char** argv) {
    // One loader at a time: a running copy comes to the front instead.
    if (kivo::RaiseRunningInstance(kInstanceId)) return 0;
    QApplication app(argc, argv);
    QDialog w;
    char title[128];
    std::snprintf(title, sizeof title, "%s Firmware Update Tools %s %s %s", "KVR-T7 DSP+FPGA", "V3.03",
                  "(Customer Version)", "");
    w.setWindowTitle(title);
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
