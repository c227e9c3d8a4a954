// KIVO_Soft: the configuration program of the KIVO servo drives.
#include <QApplication>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "link/ui/Setting.h"
#include "monitor/ui/MonState.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeRType.h"
#include "params_ui/ParaList.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MSG.h"
#include "shell/MainState.h"
#include "shell/Mylog.h"
#include "shell/ui/WelcomeForm.h"
#include "ecam/ui/E_CAM.h"
#include "monitor/ui/Alarm.h"
#include "monitor/ui/AnalogZero.h"
#include "monitor/ui/DIO.h"
#include "motion/ui/CapCmp.h"
#include "motion/ui/PrMode.h"
#include "tuning/ui/Gain_Jog.h"
#include "tools/ui/EncoderRW.h"
#include "tools/ui/KIVO_Tools.h"
#include "tuning/ui/MotorDistinguish.h"
#include "tuning/ui/SysDist.h"
#include "tuning/ui/Zadjust.h"
#include "tools/ui/ParaConfgTool.h"

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // QApplication ends the process when it can't reach a display, so this is tested first. A
    // non-empty QT_QPA_PLATFORM passes, since plugins such as offscreen need no display.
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
        // The event loop is not running yet, so the splash is painted only because events are
        // handled here. The sleep then blocks for a second, and the closing brace destroys the
        // splash.
        app.processEvents();
        QThread::msleep(1000);
    }
    QApplication::setApplicationName("Norva KIVO-Soft");
    kivo::InstallMessageBox();

    kivo::TMain_F mainForm;
    // Leaves before any other form is built or connected to a main window that did not start.
    if (mainForm.InitFailed()) return 1;
    // This form and the settings form are declared after mainForm, so they are destroyed before
    // the window they point to. The thread passed as a raw pointer stays in mainForm's hands.
    kivo::TMSG_F msgForm(&mainForm);
    kivo::TSetting_F settingForm(&mainForm, mainForm.gBgThread.get());
    kivo::ConnectMainWindow(mainForm, settingForm);
    kivo::ConnectParaList(mainForm);
    kivo::ConnectGainJog(mainForm);
    kivo::ConnectECam(mainForm);
    kivo::ConnectMonState(mainForm);
    kivo::ConnectScope(mainForm);
    kivo::ConnectAlarm(mainForm);
    kivo::ConnectDIO(mainForm);
    kivo::ConnectAnalogZero(mainForm);
    kivo::ConnectKIVOTools(mainForm);
    kivo::ConnectMotorDistinguish(mainForm);
    kivo::ConnectSysDist(mainForm);
    kivo::ConnectZadjust(mainForm);
    kivo::ConnectPrMode(mainForm);
    kivo::ConnectCapCmp(mainForm);
    kivo::ConnectParaConfgTool(mainForm);
    kivo::ConnectEncoderRW(mainForm);
    // The available geometry leaves out the space that panels and docks reserve.
    mainForm.PlaceOnScreen(mainForm.screen()->availableGeometry());
    // The FFT analyser is the last start-up window: it lets the start-up timer
    // open the settings dialog.
    kivo::ConnectScopeRType(mainForm);
    return app.exec();
}
