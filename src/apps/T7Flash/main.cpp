// T7Flash: the drive DSP and FPGA firmware loader.
#include <QApplication>
#include <QDialog>
#include <cstdio>

#include "loaders/ui/LoaderWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog w;
    char title[128];
    // The size bound cuts a title longer than 127 characters instead of overrunning the buffer,
    // and the result is always terminated.
    std::snprintf(title, sizeof title, "%s Firmware Update Tools %s %s %s", "KVR-T7 DSP+FPGA", "V3.03",
                  "(Customer Version)", "");
    w.setWindowTitle(title);
    w.resize(480, 320);
    return kivo::RunLoaderWindow("T7Flash", w);
}
