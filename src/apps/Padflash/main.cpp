// Padflash: the keypad firmware loader.
#include <QApplication>
#include <QMainWindow>

#include "loaders/ui/LoaderWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setObjectName("Form1");
    w.setWindowTitle("KVR-T Brevlo Flasher 1.000");
    w.resize(480, 320);
    // The window stays owned here; RunLoaderWindow gets a reference, and its result becomes the
    // exit code.
    return kivo::RunLoaderWindow("Padflash", w);
}
