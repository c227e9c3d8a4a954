// KIVO_Soft: the configuration program of the KIVO servo drives.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>

#include "shell/Captions.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kivo::SetShowMsgHandler([](const std::string& text) {
        QMessageBox::information(nullptr, QApplication::applicationName(), kivo::Q(text));
    });
    if (!kivo::Init_INI_File()) {
        QMessageBox::critical(nullptr, "KIVO_Soft", "Open INI File Fail!");
        return 1;
    }
    kivo::gLanguage = kivo::ReadLangSW();

    QMainWindow main;
    main.setObjectName("Main_F");
    main.setWindowTitle("KIVO_Soft");
    main.setCentralWidget(new QMdiArea(&main));
    main.resize(1024, 720);
    kivo::LoadCaptions(&main);
    main.show();
    int rc = app.exec();
    kivo::Free_INI_File();
    return rc;
}
