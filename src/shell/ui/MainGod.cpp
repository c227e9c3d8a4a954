/*
 * Builds the modal options dialog page by page and ties its controls to program-wide flags. Each
 * time it is shown, showEvent loads the captions and then has FormActivate copy the flags into
 * their boxes, so the dialog starts from the current state. The way back is split: BitBtn4Click
 * writes the configuration source at once, bbOkClick shows or hides menu actions, and the
 * remaining boxes are left for other code to read. Mouse moves record whether the pointer is in
 * the top-left corner, and a double-click uses that record to show or hide two groups.
 */
#include "shell/ui/MainGod.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "params/ParaThread.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/DevFlags.h"
#include "shell/ui/MAIN.h"

namespace kivo {

namespace {

// The parent owns the box, so the members that keep these pointers never delete them. Box also
// places the check box in the layout, while Button leaves that to its caller.
QCheckBox* Box(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    return b;
}

// Any non-zero flag value counts as on.
void SetFlag(QCheckBox* box, const std::atomic<std::uint8_t>& flag) { box->setChecked(flag.load() != 0); }

}  // namespace

TMainGod_F::TMainGod_F(QWidget* parent) : QDialog(parent) {
    setObjectName("MainGod_F");
    setWindowTitle("God Mode Setting");
    setModal(true);
    // Without tracking, Qt reports moves only while a button is held, and pointerAtCorner would
    // not follow a pointer that is merely moved to the corner.
    setMouseTracking(true);
    auto* outer = new QVBoxLayout(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    outer->addWidget(PageControl1, 1);

    // The switches.
    auto* main = new QWidget(PageControl1);
    main->setObjectName("TabSheet1");
    auto* ml = new QVBoxLayout(main);
    ckHidden = Box(main, ml, "ckHidden", "Enable Hidden Parameters");
    ckDbgScope = Box(main, ml, "ckDbgScope", "Enable Debug Scope Buffer");
    ckBurn = Box(main, ml, "ckBurn", "Enable Burn Functions");
    ckParTool = Box(main, ml, "ckParTool", "Para. Config. Tool");
    ckFFTExtItem = Box(main, ml, "ckFFTExtItem", "Open FFT Extention Item");
    cbEnableDevTool = Box(main, ml, "cbEnableDevTool", "Enable Developing Tools");
    cbEncRW = Box(main, ml, "cbEncRW", "Enable Encoder Read/Write");
    cbKIVOToolSet = Box(main, ml, "cbKIVOToolSet", "KIVO Tool Set");
    cbECAM_Lrange = Box(main, ml, "cbECAM_Lrange", "E-CAM : Enable User Set  L Range");
    auto* src = new QHBoxLayout;
    rgCfgSource = new TRadioGroup(main);
    rgCfgSource->setObjectName("rgCfgSource");
    rgCfgSource->setTitle("Set Confg. Source");
    rgCfgSource->setItems({"Config in CFI File", "Config in DB"});
    // Only a starting value: FormActivate sets the choice from gCfgFromDB at every show.
    rgCfgSource->setItemIndex(0);
    src->addWidget(rgCfgSource, 1);
    BitBtn4 = Button(main, "BitBtn4", "Set Cofg. Source");
    connect(BitBtn4, &QPushButton::clicked, this, &TMainGod_F::BitBtn4Click);
    src->addWidget(BitBtn4, 0, Qt::AlignBottom);
    ml->addLayout(src);
    ml->addStretch(1);
    PageControl1->addTab(main, "Options");

    auto* sw = new QWidget(PageControl1);
    sw->setObjectName("tsSW");
    auto* swl = new QVBoxLayout(sw);
    rgParFileFormat = new TRadioGroup(sw);
    rgParFileFormat->setObjectName("rgParFileFormat");
    rgParFileFormat->setTitle("Parameter File Format");
    rgParFileFormat->setItems({"ALL save to File Code=0x6730, File Ver=0x1032",
                               "ALL save to File Code=0x6730, File Ver=0x1001",
                               "R7 save to  File Code=0x6730, File Ver=0x1032, others to  File Code=0x6730, "
                               "File Ver=0x1001"});
    rgParFileFormat->setItemIndex(0);
    // Hidden until a double-click with the pointer at the corner; FormDblClick switches it
    // together with GroupBox2.
    rgParFileFormat->hide();
    swl->addWidget(rgParFileFormat);
    swl->addStretch(1);
    PageControl1->addTab(sw, "SW");

    auto* old = new QWidget(PageControl1);
    old->setObjectName("tsOLD");
    auto* ol = new QVBoxLayout(old);
    auto* file = new QHBoxLayout;
    edBackPic = new QLineEdit(old);
    edBackPic->setObjectName("edBackPic");
    file->addWidget(edBackPic, 1);
    BitBtn2 = Button(old, "BitBtn2", "File Source....");
    connect(BitBtn2, &QPushButton::clicked, this, &TMainGod_F::BitBtn2Click);
    file->addWidget(BitBtn2);
    ol->addLayout(file);
    auto* client = new QHBoxLayout;
    ckClient = Box(old, client, "ckClient", "Client");
    BitBtn3 = Button(old, "BitBtn3", "OK");
    client->addWidget(BitBtn3);
    client->addStretch(1);
    ol->addLayout(client);
    GroupBox2 = new QGroupBox(old);
    GroupBox2->setObjectName("GroupBox2");
    auto* gl = new QVBoxLayout(GroupBox2);
    auto* versions = new QLabel("  1.008     1.010     1.012         ", GroupBox2);
    versions->setObjectName("lbVersions");
    gl->addWidget(versions);
    ckCtlPnl = Box(GroupBox2, gl, "ckCtlPnl", "Control Panel");
    ckFFT = Box(GroupBox2, gl, "ckFFT", "FFT Support");
    ckP2_30 = Box(GroupBox2, gl, "ckP2_30", "P2-30 = 5 Enable");
    ckDSP1KTrg = Box(GroupBox2, gl, "ckDSP1KTrg", "DSP 1K Trigger ");
    GroupBox2->hide();
    ol->addWidget(GroupBox2);
    GroupBox3 = new QGroupBox("Old Functins", old);
    GroupBox3->setObjectName("GroupBox3");
    auto* g3 = new QVBoxLayout(GroupBox3);
    ckNewTool = Box(GroupBox3, g3, "ckNewTool", "Enable CAP/CMP");
    GroupBox3->hide();
    ol->addWidget(GroupBox3);
    ol->addStretch(1);
    PageControl1->addTab(old, "OLD");

    auto* ts2 = new QWidget(PageControl1);
    ts2->setObjectName("TabSheet2");
    auto* tl = new QVBoxLayout(ts2);
    Edit1 = new QLineEdit(ts2);
    Edit1->setObjectName("Edit1");
    tl->addWidget(Edit1);
    Memo1 = new QPlainTextEdit(ts2);
    Memo1->setObjectName("Memo1");
    tl->addWidget(Memo1, 1);
    PageControl1->addTab(ts2, "Notes");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bbOk = Button(this, "bbOk", "OK");
    bbOk->setDefault(true);
    // bbOkClick runs before accept(), so the menu actions are already updated when the dialog
    // reports its result.
    connect(bbOk, &QPushButton::clicked, this, [this] {
        bbOkClick();
        accept();
    });
    buttons->addWidget(bbOk);
    bbCancel = Button(this, "bbCancel", "Cancel");
    // Cancel skips bbOkClick, but a source already set with BitBtn4 stays set, because that button
    // writes the flag directly.
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(bbCancel);
    outer->addLayout(buttons);
    FitButtonCaptions(this);
}

// Overwrites ticks left in the flag boxes by an earlier cancelled showing. Boxes without a flag
// here, such as cbEnableDevTool and cbEncRW, are not touched and keep their state as long as the
// dialog object lives.
void TMainGod_F::FormActivate() {
    SetFlag(ckHidden, gShowHidden);
    SetFlag(ckDbgScope, gDbgScopeBuf);
    SetFlag(ckBurn, gBurnMenu);
    SetFlag(ckParTool, gParaToolMenu);
    // Item 1 is "Config in DB", so any non-zero flag selects it; BitBtn4Click does the reverse
    // mapping.
    rgCfgSource->setItemIndex(gCfgFromDB.load() != 0 ? 1 : 0);
    SetFlag(ckCtlPnl, gCtlPanelEnable);
    SetFlag(ckFFT, gFftSupport);
    SetFlag(ckP2_30, gP230Enable);
    SetFlag(ckDSP1KTrg, gDsp1kTrigger);
    // Repeated from the constructor because showEvent has loaded the captions since then.
    FitButtonCaptions(this);
}

// Without a main window nothing is applied. The actions are looked up by object name, and a name
// that is not found is skipped, so renaming an action silently detaches it from this switch.
void TMainGod_F::bbOkClick() {
    TMain_F* main = MainForm();
    if (!main) return;
    const bool dev = cbEnableDevTool->isChecked();
    for (const char* name : {"muMotorAna", "MotorParameterSetting1", "MotorParameterWizard1"})
        if (auto* a = main->findChild<QAction*>(name)) a->setVisible(dev);
}

// Coordinates are relative to the dialog: (4, 0) is at the corner, (5, 0) is not.
void TMainGod_F::FormMouseMove(int x, int y) { pointerAtCorner = x <= 4 && y <= 4; }

// Uses the position of the last move, not that of the double-click itself, so it relies on
// FormMouseMove having run before. Both groups get the same state.
void TMainGod_F::FormDblClick() {
    GroupBox2->setVisible(pointerAtCorner);
    rgParFileFormat->setVisible(pointerAtCorner);
}

void TMainGod_F::BitBtn4Click() { gCfgFromDB = rgCfgSource->itemIndex() != 0 ? 1 : 0; }

void TMainGod_F::BitBtn2Click() {
    const QString name = QFileDialog::getOpenFileName(this);
    // A cancelled file dialog returns an empty name, and the previous path is kept.
    if (!name.isEmpty()) edBackPic->setText(name);
}

void TMainGod_F::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Captions come first, because FormActivate ends by fitting the buttons to them.
    LoadCaptions(this);
    FormActivate();
}

void TMainGod_F::mouseMoveEvent(QMouseEvent* e) {
    // toPoint() rounds: 4.4 becomes 4 and still counts as the corner, 4.6 becomes 5 and does not.
    const QPoint p = e->position().toPoint();
    FormMouseMove(p.x(), p.y());
    QDialog::mouseMoveEvent(e);
}

void TMainGod_F::mouseDoubleClickEvent(QMouseEvent* e) {
    FormDblClick();
    QDialog::mouseDoubleClickEvent(e);
}

}  // namespace kivo
