// What the settings dialog's OK stores is there after a restart, and lines
// that someone added to KIVO_SOFT.ini while the program ran survive its saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <cstdlib>
#include <memory>

#include "DriveSim.h"
#include "link/Comm_base.h"
#include "link/PtyPeer.h"
#include "link/ui/Setting.h"
#include "platform/ini/MemIniFile.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/MAIN.h"

namespace kivo::test {
namespace {

using sim::CDriveSim;
using sim::Framing;
using sim::SimConfig;

class SettingsKept : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        gDevice.Clear();
        TSetting_F::askUser = [](const std::string&, bool) { return false; };
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        Stop();
        SetShowMsgHandler(nullptr);
        gComm = std::make_shared<BASE_COMM>();
        gOnLine = false;
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    // Starts the program: the main window and its settings dialog.
    void Start() {
        main = std::make_unique<TMain_F>();
        ASSERT_FALSE(main->InitFailed());
        setting = std::make_unique<TSetting_F>(main.get(), main->gBgThread.get());
        ConnectMainWindow(*main, *setting);
    }
    // Ends it as the user does: the dialog and the main window go.
    void Stop() {
        if (auto c = GetComm()) c->CloseCom();
        setting.reset();
        main.reset();
    }
    std::string File() { return dir.read("KIVO_SOFT.ini"); }

    std::unique_ptr<TMain_F> main;
    std::unique_ptr<TSetting_F> setting;
    std::vector<std::string> shown;
};

TEST_F(SettingsKept, OkOnKivoTCom5IsWhatTheNextRunShows) {
    SimConfig c;
    c.station = 1;
    c.framing = Framing::RTU;
    c.baud = 38400;
    c.series = 2;  // KIVO-T
    CDriveSim drive(c);
    ASSERT_TRUE(drive.Start());
    Start();
    // The README's step, done while the program runs: the simulator's
    // terminal goes into the file by hand.
    const std::string before = File();
    dir.write("KIVO_SOFT.ini", before + "\n[Ports]\nCOM5=" + drive.PtyPath() + "\n");

    setting->show();
    setting->cbDevType->setCurrentIndex(3);
    setting->cbDevTypeChange();
    setting->cbxPort->setCurrentIndex(4);
    setting->cbxStation->setEditText("1");
    setting->cbxBaud->setCurrentIndex(3);
    setting->cbxProtocol->setCurrentIndex(6);
    setting->rbOnLine->setChecked(true);
    setting->bbOKClick();
    ASSERT_TRUE(gOnLine) << (shown.empty() ? gLastError.get() : shown.back());
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_T);
    EXPECT_NE(File().find("COM5=" + drive.PtyPath()), std::string::npos) << File();
    Stop();

    // The hand-made line is still there, beside what the program stored.
    CMemIniFile after(dir.file("KIVO_SOFT.ini"));
    EXPECT_EQ(after.ReadString("Ports", "COM5", ""), drive.PtyPath());
    EXPECT_EQ(after.ReadInteger("Global", "DevIdx", -1), 3);
    EXPECT_EQ(after.ReadInteger("Dev3", "Port", -1), 4);
    EXPECT_EQ(after.ReadInteger("Dev3", "Baud", -1), 3);
    EXPECT_EQ(after.ReadInteger("Dev3", "Protocol", -1), 6);

    // Restarted, the dialog shows KIVO-T on COM5 again.
    Start();
    setting->show();
    QApplication::processEvents();
    EXPECT_EQ(setting->cbDevType->currentIndex(), 3);
    EXPECT_EQ(setting->cbxPort->currentText(), "COM5");
    EXPECT_EQ(setting->cbxStation->currentText(), "1");
    EXPECT_EQ(setting->cbxBaud->currentIndex(), 3);
    EXPECT_EQ(setting->cbxProtocol->currentIndex(), 6);
    EXPECT_FALSE(gOnLine);  // a new run starts off-line
    setting->hide();
}

}  // namespace
}  // namespace kivo::test
