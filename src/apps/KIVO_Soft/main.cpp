// KIVO_Soft: the configuration program of the KIVO servo drives.
#include <QApplication>
#include <QRadioButton>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "link/Setting.h"
#include "shell/MAIN.h"
#include "shell/MSG.h"
#include "shell/MainState.h"
#include "shell/Mylog.h"
#include "shell/WelcomeForm.h"

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(platform && *platform)) {
        std::fprintf(stderr,
                     "KIVO_Soft needs a graphical display, and none was found "
                     "(DISPLAY and WAYLAND_DISPLAY are not set).\n");
        return 1;
    }
    QApplication app(argc, argv);
    kivo::CMyLog log;
    {
        kivo::TWelcomeForm_F splash;
        splash.show();
        app.processEvents();
        QThread::msleep(1000);
    }
    QApplication::setApplicationName("Norva KIVO-Soft");
    kivo::InstallMessageBox();

    kivo::TMain_F mainForm;
    if (mainForm.InitFailed()) return 1;
    kivo::TMSG_F msgForm(&mainForm);
    kivo::TSetting_F settingForm(&mainForm, mainForm.gBgThread.get());
    mainForm.showSettingsDialog = [&settingForm] { settingForm.exec(); };
    settingForm.onLanguageChanged = [&mainForm] { mainForm.ChangeLanguage(); };
    settingForm.hooks.applyLanguage = [&mainForm] { mainForm.ChangeLanguage(); };
    settingForm.onMainWindowOutput = [&mainForm](const kivo::CONNECT_OUTPUT& out) {
        if (out.mainCaption) mainForm.setWindowTitle(QString::fromStdString(*out.mainCaption));
        if (out.onOffPicture) mainForm.SetOnOffPicture(*out.onOffPicture);
    };
    mainForm.connectRoute = [&settingForm](bool online) {
        (online ? settingForm.rbOnLine : settingForm.rbOffLine)->setChecked(true);
        return settingForm.Connect();
    };
    mainForm.applySettingRoute = [&settingForm] {
        settingForm.rbOnLine->setChecked(true);
        return settingForm.ApplySetting();
    };
    mainForm.checkOffLine = [&settingForm] { settingForm.rbOffLine->setChecked(true); };
    mainForm.showMaximized();
    // The start-up timer opens the settings dialog once the windows are built.
    kivo::gOpenSettingsAtStart = true;
    return app.exec();
}
