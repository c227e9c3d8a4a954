// The communication settings dialog: drive model, port, station, baud rate
// and framing, automatic detection, writing the settings into the drive,
// the language choice and going on-line or off-line.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>

#include "link/Comm_base.h"
#include "link/Connect.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace kivo {

class TRadioGroup;
class TStaticText;
class TAppBackgroundThread;

// A drop-down list that says when it is dropped down, before its list shows.
class TDropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override {
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
};

// A picture that can be clicked.
class TImage : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TSetting_F : public QDialog {
    Q_OBJECT
public:
    // `bgThread` runs the Modbus automatic detection (may be null in tests
    // that do not detect).
    explicit TSetting_F(QWidget* parent = nullptr, TAppBackgroundThread* bgThread = nullptr);
    ~TSetting_F() override;

    // The dialog's message handle (MSG_BG_THREAD arrives here).
    HWND Handle() const { return m_handle; }

    void FormActivate();
    void FormClose();
    void OnBgThreadMessage(int code, std::intptr_t arg);
    void SetDetectButtons(bool idle);
    // Stops a running Modbus detection and waits until the worker has let go
    // of `inf`; the buttons are idle again and its late posts are dropped.
    void StopDetection();
    void SetVCLEnabled(bool enabled);

    void bbAutoDetcClick();
    void bbOKClick();
    void BitBtn4Click();
    // The routes with what the dialog's controls say.
    CONNECT_INPUT Input() const;
    // Shows what a route asks the dialog and the main window to show.
    void Apply(const CONNECT_OUTPUT& out);
    bool ApplySetting();
    int Connect();

    void bbWriteComClick();
    void bbCancelClick();
    void rdgpLangClick();
    // Shows the language in use (gLanguage) in the language group and, when
    // that changes the group's choice, applies it as a click does.
    void ShowLanguage();
    void rbOnLineClick();
    void rbOffLineClick();
    void rbCN4Click(QObject* sender);
    // The connector pictures: checks rbCN4 for imgCN4 and rbCN3 for imgCN3,
    // by the sender's name, and arranges the dialog as that button's click does.
    void imgCN4Click(QObject* sender);
    // "CheckRegistry": the USB driver check once more.
    void bbYesClick();
    // The driver is not to be installed: says what that means and goes back
    // to the "USB Port" page.
    void bbNoClick();
    void rgT7ComTypeClick();
    void cbDevTypeChange();
    void cbUserSetUSBClick();
    void cbAssignPortClick();
    void cbAssignStatClick();
    void UpdateDevList();
    void cbDevListChange();
    void cbDevListDropDown();
    void cbxPortDropDown();
    // The port index (COM number - 1) of the port list's entry, by its name
    // ("COM5": 4); -1 when no entry is chosen. The list holds COM1 to COM254
    // or, with "Show All Port" unchecked, only the ports present.
    int PortListIndex() const;
    // Chooses the entry of port index i (COM i + 1); no entry when the list
    // does not hold it.
    void SelectPort(int portIndex);
    void cbShowAllPortClick();
    void Action1Execute();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn5Click();
    void cbShowHelpClick();
    bool CheckUSBDriverNow();

    // The model index of cbDevType (-1: none), and the family helpers.
    int ModelIndex() const;
    bool IsR7() const { return ModelIndex() == 4; }
    bool IsT7Family() const { return ModelIndex() == 5 || ModelIndex() == 6; }

    // Pages and controls, by their names.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet_USB = nullptr;
    QWidget* TabSheet_Lang = nullptr;
    QWidget* TabSheet_Comm = nullptr;
    QWidget* tsInstUSBDriver = nullptr;
    QWidget* tsProperty = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
    QPushButton* BitBtn1 = nullptr;
    TStaticText* stInf = nullptr;
    QComboBox* cbDevType = nullptr;
    QRadioButton* rbOffLine = nullptr;
    QRadioButton* rbOnLine = nullptr;
    QCheckBox* cbUserSetUSB = nullptr;
    QGroupBox* gbAutoDete = nullptr;
    TStaticText* stSelDevInf = nullptr;
    QComboBox* cbDevList = nullptr;
    QCheckBox* cbAssignPort = nullptr;
    QCheckBox* cbAssignStat = nullptr;
    QPushButton* bbAutoDetc = nullptr;
    QProgressBar* pbAuto = nullptr;
    TStaticText* stPos = nullptr;
    QLabel* lbPort = nullptr;
    QComboBox* cbxPort = nullptr;
    QCheckBox* cbShowAllPort = nullptr;
    QGroupBox* gbManulSet = nullptr;
    QLabel* lbBaud = nullptr;
    QComboBox* cbxBaud = nullptr;
    QLabel* lbPtcl = nullptr;
    QComboBox* cbxProtocol = nullptr;
    QLabel* lbStation = nullptr;
    QComboBox* cbxStation = nullptr;
    QPushButton* bbWriteCom = nullptr;
    TStaticText* stT7Note = nullptr;
    TRadioGroup* rgT7ComType = nullptr;
    QGroupBox* gbR7ComType = nullptr;
    QRadioButton* rbCN4 = nullptr;
    QRadioButton* rbCN3 = nullptr;
    TImage* imgCN4 = nullptr;
    TImage* imgCN3 = nullptr;
    QPushButton* bbYes = nullptr;
    QPushButton* bbNo = nullptr;
    TRadioGroup* rdgpLang = nullptr;
    QComboBox* cbDevByUser = nullptr;
    TStaticText* stUsbInstInf = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QCheckBox* cbShowHelp = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    TRadioGroup* rgCOMmode = nullptr;
    QCheckBox* cbForceDev = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QTimer* Timer1 = nullptr;

    // Runs after a language choice so that the main window translates the
    // other windows (the main window sets it).
    std::function<void()> onLanguageChanged;
    // Shows a route's caption and on/off picture in the main window.
    std::function<void(const CONNECT_OUTPUT&)> onMainWindowOutput;
    // Hooks of the routes into other windows (the tuning window's panel,
    // the language refresh of every window).
    CONNECT_HOOKS hooks;

    // Asks the user a yes/no (or OK/cancel) question; a message box by
    // default. Tests replace it.
    static std::function<bool(const std::string&, bool yesNo)> askUser;

    // The job record of the Modbus automatic detection.
    AUTODETECT_INF_CLASS inf;

protected:
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    // The texts of gLanguage for this dialog and, through onLanguageChanged,
    // for every other window.
    void ApplyLanguage();
    // The dialog's own texts of the language in use.
    void LanguageTexts();
    void BuildUsbPage();
    void BuildOtherPages();
    void ShowRoute(bool usb, const std::string& modbusNote);
    void MovePortControls(bool intoAutoGroup);
    void MoveStationControls(bool intoAutoGroup);
    // The detection's progress bar and its position text, shown together.
    void SetProgressVisible(bool visible);
    // A T7 detection that succeeded: OK takes the port it found, also when
    // the device list holds no entry for it.
    void KeepFoundPort();

    TAppBackgroundThread* m_bgThread;
    HWND m_handle = 0;
    bool m_inLanguageChange = false;
    bool m_dropDetectPosts = false;  // posts of a detection stopped by closing the dialog
    int m_foundModel = -1;  // the model of the last successful T7 detection (-1: none)
    int m_foundCom = 0;     // its COM number
};

class TMain_F;
// Joins the main window and the settings dialog: the start-up timer and the
// menu show the dialog, F3/F4, the on/off picture and MSG_GO_OFFLINE run its
// routes, and its routes set the main window's caption and picture.
void ConnectMainWindow(TMain_F& main, TSetting_F& setting);

}  // namespace kivo
