// The developer options dialog (Ctrl+Alt+G in the main window): switches
// program-wide flags that show hidden menus and pages and enable functions
// on older firmware. Nothing is stored; the settings last for the run.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kivo {

class TRadioGroup;

class TMainGod_F : public QDialog {
    Q_OBJECT
public:
    explicit TMainGod_F(QWidget* parent = nullptr);

    // Boxes mirroring the flags; the main window copies them at OK.
    QCheckBox* ckHidden = nullptr;
    QCheckBox* ckDbgScope = nullptr;
    QCheckBox* ckBurn = nullptr;
    QCheckBox* ckParTool = nullptr;
    TRadioGroup* rgCfgSource = nullptr;
    QPushButton* BitBtn4 = nullptr;  // "Set Cofg. Source"
    QCheckBox* ckCtlPnl = nullptr;
    QCheckBox* ckFFT = nullptr;
    QCheckBox* ckP2_30 = nullptr;
    QCheckBox* ckDSP1KTrg = nullptr;

    // Boxes whose state is the setting itself.
    QCheckBox* ckFFTExtItem = nullptr;
    QCheckBox* cbEnableDevTool = nullptr;
    QCheckBox* cbEncRW = nullptr;  // read by the alarm window whenever it is activated
    QCheckBox* cbKIVOToolSet = nullptr;
    QCheckBox* ckNewTool = nullptr;
    QCheckBox* cbECAM_Lrange = nullptr;

    QTabWidget* PageControl1 = nullptr;
    TRadioGroup* rgParFileFormat = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;  // "Old Functins", never shown
    QLineEdit* edBackPic = nullptr;
    QPushButton* BitBtn2 = nullptr;  // "File Source...."
    QCheckBox* ckClient = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    // True while the pointer's last position over the client area was
    // within 4 pixels of its top-left corner.
    bool pointerAtCorner = false;

    // Fills the flag boxes and the source choice from the flags.
    void FormActivate();
    // Applies the directly read boxes (development tool menu items).
    void bbOkClick();
    void FormMouseMove(int x, int y);
    // Shows the hidden group and the file-format choice when the pointer
    // rested at the corner, hides them otherwise.
    void FormDblClick();
    void BitBtn4Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

}  // namespace kivo
