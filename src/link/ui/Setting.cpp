/*
 * The settings dialog collects the model, language, port and line settings, and hands a snapshot
 * of its controls (Input) to a CConnector, whose answer comes back through Apply. The Modbus
 * detection runs in the background worker instead: bbAutoDetcClick fills the job record `inf` and
 * starts it, and OnBgThreadMessage receives the worker's posts in the dialog's own thread. Model,
 * language, device list and connection object are program-wide globals that other windows read as
 * well. The worker holds a pointer to `inf`, so each way out of the dialog first goes through
 * StopDetection. ConnectMainWindow ties the dialog to the main window with callbacks and must run
 * while both objects exist.
 */
#include "link/ui/Setting.h"

#include "params/Datatype.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "link/ComLock.h"
#include "link/PortList.h"
#include "link/ThdBackground.h"
#include "params/Datatype.h"
#include "platform/msg/Messages.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MSG.h"
#include "shell/ui/Pictures.h"
#include "shell/ui/ToolWindowSize.h"
#include "shell/Common.h"
#include "shell/ui/Controls.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::string Txt(int id, const std::string& def) { return GetFormMsg("Setting_F", id, def); }

// Blocks the calling thread without handling events. The callers here run in the user-interface
// thread, so the windows stand still meanwhile; keep the times as short as the 5 ms used below.
void Wait(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

// Whether the texts in use are those of the language's file set.
bool TextsOfLanguageLoaded(int language) {
    // Compares the end of the loaded caption file's path with the name that belongs to the
    // language: for file set 2 the path has to end in "Caption_2.ini". Without a caption store the
    // answer is false, which makes the callers read the files again.
    const IniStore captions = IniCaption();
    if (!captions) return false;
    const std::string file = "Caption_" + std::to_string(LanguageFileSet(language)) + ".ini";
    const std::string& path = captions->FileName();
    // The length is compared first, because the subtraction is unsigned and would wrap for a path
    // shorter than the file name.
    return path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0;
}

}  // namespace

std::function<bool(const std::string&, bool)> TSetting_F::askUser = [](const std::string& text, bool yesNo) {
    const auto buttons = yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel;
    // Owned by the window that asks (the dialog, or the main window at start-up).
    const auto answer = QMessageBox::question(MessageOwner(MainForm()), QString(), Q(text), buttons);
    // Both positive buttons count as consent, so a caller gets the same true for Yes and for Ok.
    // Every other answer is a refusal.
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
};

// The pages are built before the signals are connected, as the connections need the widgets.
// Values set while building therefore reach no handler; where one is needed, it is called by hand
// further down.
TSetting_F::TSetting_F(QWidget* parent, TAppBackgroundThread* bgThread) : QDialog(parent), m_bgThread(bgThread) {
    setObjectName("Setting_F");
    setWindowTitle("Setting");
    resize(393, 620);  // the properties page whole
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    outer->addWidget(PageControl1, 1);
    BuildUsbPage();
    BuildOtherPages();

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton("Help", this);
    BitBtn1->setObjectName("BitBtn1");
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    bbOK = new QPushButton("OK", this);
    bbOK->setObjectName("bbOK");
    bbOK->setDefault(true);
    buttons->addWidget(bbOK);
    bbCancel = new QPushButton("Cancel", this);
    bbCancel->setObjectName("bbCancel");
    buttons->addWidget(bbCancel);
    outer->addLayout(buttons);
    stInf = new TStaticText(this);
    stInf->setObjectName("stInf");
    stInf->setWordWrap(true);
    outer->addWidget(stInf);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this,
            [this] { pbAuto->setValue(pbAuto->value() > 59 ? pbAuto->value() - 10 : pbAuto->value() + 1); });
    auto* action1 = new QShortcut(QKeySequence("Ctrl+Alt+T"), this);
    action1->setObjectName("Action1");
    connect(action1, &QShortcut::activated, this, &TSetting_F::Action1Execute);

    connect(bbCancel, &QPushButton::clicked, this, &TSetting_F::bbCancelClick);
    connect(bbOK, &QPushButton::clicked, this, &TSetting_F::bbOKClick);
    connect(bbAutoDetc, &QPushButton::clicked, this, &TSetting_F::bbAutoDetcClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TSetting_F::BitBtn1Click);
    connect(bbWriteCom, &QPushButton::clicked, this, &TSetting_F::bbWriteComClick);
    connect(rdgpLang, &TRadioGroup::itemIndexChanged, this, [this] { rdgpLangClick(); });
    connect(rbOnLine, &QRadioButton::clicked, this, &TSetting_F::rbOnLineClick);
    connect(rbOffLine, &QRadioButton::clicked, this, &TSetting_F::rbOffLineClick);
    connect(rbCN4, &QRadioButton::clicked, this, [this] { rbCN4Click(rbCN4); });
    connect(rbCN3, &QRadioButton::clicked, this, [this] { rbCN4Click(rbCN3); });
    connect(rgT7ComType, &TRadioGroup::itemIndexChanged, this, [this] { rgT7ComTypeClick(); });
    connect(cbDevType, &QComboBox::activated, this, [this] { cbDevTypeChange(); });
    // The model change unchecks it in code: its arrangement follows every
    // change of state, not only a click.
    connect(cbUserSetUSB, &QCheckBox::toggled, this, &TSetting_F::cbUserSetUSBClick);
    // The model change and the activation set these in code too: the port
    // and station controls follow every change of state.
    connect(cbAssignPort, &QCheckBox::toggled, this, &TSetting_F::cbAssignPortClick);
    connect(cbAssignStat, &QCheckBox::toggled, this, &TSetting_F::cbAssignStatClick);
    // cbAssignPort was checked while the page was built, before its signal was connected. These
    // two calls bring the port and station controls to the group that fits the starting state: the
    // port into the automatic group, the station into the manual one.
    cbAssignPortClick();
    cbAssignStatClick();
    connect(cbDevList, &QComboBox::activated, this, [this] { cbDevListChange(); });
    connect(cbShowAllPort, &QCheckBox::clicked, this, &TSetting_F::cbShowAllPortClick);
    connect(cbShowHelp, &QCheckBox::clicked, this, &TSetting_F::cbShowHelpClick);

    // The handler may be entered in the thread that posts, and widgets may only be touched in
    // their own thread. The message is therefore copied and queued to the dialog; Qt drops a
    // queued call whose dialog has been destroyed in the meantime.
    m_handle = RegisterMsgTarget([this](const MSG& m) {
        QMetaObject::invokeMethod(
            this, [this, m] { OnBgThreadMessage(static_cast<int>(m.wParam), m.lParam); }, Qt::QueuedConnection);
    });
    inf.owner = m_handle;
    // An identification that found no drive clears the model choice of the
    // hidden page; it may come from the parameter worker.
    SetDevByUserClearHandler([this] {
        QMetaObject::invokeMethod(
            this, [this] { cbDevByUser->setCurrentIndex(-1); }, Qt::QueuedConnection);
    });

    // Construction reads only settings; no drive is contacted.
    gOnLine = false;
    try {
        cbDevType->clear();
        for (int i = 0; i < 7; ++i) cbDevType->addItem(kModelNames[i]);
        // Both service pages stay hidden until Ctrl+Alt+T shows them (Action1Execute). The tab
        // index is looked up from the page each time, so the order of the tabs may change without
        // breaking this.
        PageControl1->setTabVisible(PageControl1->indexOf(tsInstUSBDriver), false);
        PageControl1->setTabVisible(PageControl1->indexOf(tsProperty), false);
        if (TakeFirstRun()) PageControl1->setCurrentWidget(TabSheet_Lang);
        CheckUSBDriverNow();
        gDevIdx = ReadDevIdx();
        // The stored line settings of the last model go into the connection object without opening
        // the port. FormActivate later reads them back from there to fill the controls.
        const COM_SETTING c = ReadComSetting(gDevIdx, true);
        if (auto comm = GetComm()) {
            comm->PortIndex = c.port;
            comm->Station = c.station;
            comm->BaudIndex = c.baud;
            comm->ProtocolIndex = c.protocol;
        }
    } catch (const std::exception& e) {
        gLastError = e.what();
        CheckUSBDriverNow();
    }
}

// Passes the driver check's questions on to askUser, which is looked up at the moment of the
// question, so a replacement set later takes effect. With an empty askUser each question counts as
// answered with no.
bool TSetting_F::CheckUSBDriverNow() {
    return CheckUSBDriver(
        [](const std::string& text, AskButtons b) { return askUser ? askUser(text, b == AskButtons::YesNo) : false; });
}

TSetting_F::~TSetting_F() {
    // The worker reads the job record `inf` while a detection runs.
    StopDetection();
    // The handler captures this dialog, so it has to be taken back before the object goes away; a
    // later identification would otherwise call into a destroyed dialog. The message target goes
    // last, after the worker has let go of the record and sent its final post.
    SetDevByUserClearHandler(nullptr);
    if (m_handle) UnregisterMsgTarget(m_handle);
}

// Builds the page with two groups, automatic and manual. The port and station controls exist only
// once: they are created in the manual group and later travel between the two grids
// (MovePortControls, MoveStationControls).
void TSetting_F::BuildUsbPage() {
    TabSheet_USB = new QWidget(PageControl1);
    TabSheet_USB->setObjectName("TabSheet_USB");
    auto* v = new QVBoxLayout(ScrollingContent(TabSheet_USB));

    auto* top = new QFormLayout;
    cbDevType = new QComboBox(TabSheet_USB);
    cbDevType->setObjectName("cbDevType");
    top->addRow(new QLabel("Device Type :", TabSheet_USB), cbDevType);
    v->addLayout(top);

    auto* panel3 = new QHBoxLayout;
    rbOffLine = new QRadioButton("Off-Line", TabSheet_USB);
    rbOffLine->setObjectName("rbOffLine");
    rbOffLine->setChecked(true);
    rbOnLine = new QRadioButton("On-Line", TabSheet_USB);
    rbOnLine->setObjectName("rbOnLine");
    panel3->addWidget(rbOffLine);
    panel3->addWidget(rbOnLine);
    cbUserSetUSB = new QCheckBox("Manual Setting", TabSheet_USB);
    cbUserSetUSB->setObjectName("cbUserSetUSB");
    panel3->addStretch();
    panel3->addWidget(cbUserSetUSB);
    v->addLayout(panel3);

    gbAutoDete = new QGroupBox("Auto Detect", TabSheet_USB);
    gbAutoDete->setObjectName("gbAutoDete");
    auto* ag = new QGridLayout(gbAutoDete);
    stSelDevInf = new TStaticText(gbAutoDete);
    stSelDevInf->setObjectName("stSelDevInf");
    stSelDevInf->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ag->addWidget(stSelDevInf, 0, 0, 1, 3);
    auto* devList = new TDropDownComboBox(gbAutoDete);
    devList->onDropDown = [this] { cbDevListDropDown(); };
    cbDevList = devList;
    cbDevList->setObjectName("cbDevList");
    ag->addWidget(cbDevList, 1, 0, 1, 3);
    cbAssignPort = new QCheckBox("Assign Port", gbAutoDete);
    cbAssignPort->setObjectName("cbAssignPort");
    cbAssignPort->setChecked(true);
    ag->addWidget(cbAssignPort, 2, 0);
    cbAssignStat = new QCheckBox("Assign Sataion", gbAutoDete);
    cbAssignStat->setObjectName("cbAssignStat");
    // Row 3 is left out on purpose: when the port controls are moved into this group, the "Show
    // All Port" box takes it, below the port list in row 2.
    ag->addWidget(cbAssignStat, 4, 0);
    bbAutoDetc = new QPushButton("Auto Detect", gbAutoDete);
    bbAutoDetc->setObjectName("bbAutoDetc");
    ag->addWidget(bbAutoDetc, 5, 0);
    pbAuto = new QProgressBar(gbAutoDete);
    pbAuto->setObjectName("pbAuto");
    // A range for one port. bbAutoDetcClick sets it anew before each background run, with 54 steps
    // for each port to be tried.
    pbAuto->setRange(0, 54);
    pbAuto->setValue(0);
    ag->addWidget(pbAuto, 5, 1);
    stPos = new TStaticText(gbAutoDete);
    stPos->setObjectName("stPos");
    ag->addWidget(stPos, 5, 2);
    v->addWidget(gbAutoDete);

    gbManulSet = new QGroupBox(TabSheet_USB);
    gbManulSet->setObjectName("gbManulSet");
    auto* mg = new QGridLayout(gbManulSet);
    lbPort = new QLabel("Port :", gbManulSet);
    lbPort->setObjectName("lbPort");
    auto* portList = new TDropDownComboBox(gbManulSet);
    portList->onDropDown = [this] { cbxPortDropDown(); };
    cbxPort = portList;
    cbxPort->setObjectName("cbxPort");
    for (const std::string& name : AllComPortNames()) cbxPort->addItem(Q(name));
    cbShowAllPort = new QCheckBox("Show All Port", gbManulSet);
    cbShowAllPort->setObjectName("cbShowAllPort");
    cbShowAllPort->setChecked(true);
    lbStation = new QLabel("Station :", gbManulSet);
    lbStation->setObjectName("lbStation");
    cbxStation = new QComboBox(gbManulSet);
    cbxStation->setObjectName("cbxStation");
    // Editable, because the list ends at 24 while stations such as 127 occur. The code sets and
    // reads the station as text for that reason and not by the item index.
    cbxStation->setEditable(true);
    for (int i = 1; i <= 24; ++i) cbxStation->addItem(QString::number(i));
    cbxStation->setEditText("127");
    lbBaud = new QLabel("Baud :", gbManulSet);
    lbBaud->setObjectName("lbBaud");
    cbxBaud = new QComboBox(gbManulSet);
    cbxBaud->setObjectName("cbxBaud");
    // The position in this list is the baud index itself: it goes into gComm's BaudIndex and, from
    // bbWriteComClick, to the drive. Inserting or reordering items would change what is sent; 3
    // has to remain 38400.
    cbxBaud->addItems({"0 : 4800", "1 : 9600", "2 : 19200", "3 : 38400", "4 : 57600", "5 : 115200"});
    lbPtcl = new QLabel("Protocol :", gbManulSet);
    lbPtcl->setObjectName("lbPtcl");
    cbxProtocol = new QComboBox(gbManulSet);
    cbxProtocol->setObjectName("cbxProtocol");
    // As with the baud rates, the position is the protocol index that is stored and written to the
    // drive: 0 to 5 are the ASCII framings, 6 to 8 the RTU ones. The properties page copies these
    // items in the same order.
    cbxProtocol->addItems({"0 : 7,N,2  ( ASCII )", "1 : 7,E,1  ( ASCII )", "2 : 7,O,1  ( ASCII )",
                           "3 : 8,N,2  ( ASCII )", "4 : 8,E,1  ( ASCII )", "5 : 8,O,1  ( ASCII )", "6 : 8,N,2  ( RTU )",
                           "7 : 8,E,1  ( RTU )", "8 : 8,O,1  ( RTU )"});
    mg->addWidget(lbPort, 0, 0);
    mg->addWidget(cbxPort, 0, 1);
    mg->addWidget(cbShowAllPort, 0, 2);
    mg->addWidget(lbStation, 1, 0);
    mg->addWidget(cbxStation, 1, 1);
    mg->addWidget(lbBaud, 2, 0);
    mg->addWidget(cbxBaud, 2, 1);
    mg->addWidget(lbPtcl, 3, 0);
    mg->addWidget(cbxProtocol, 3, 1);
    bbWriteCom = new QPushButton("Write to Drive", gbManulSet);
    bbWriteCom->setObjectName("bbWriteCom");
    mg->addWidget(bbWriteCom, 4, 1);
    v->addWidget(gbManulSet);

    stT7Note = new TStaticText("Please make sure if P3-05 is set to 1.", TabSheet_USB);
    stT7Note->setObjectName("stT7Note");
    stT7Note->hide();
    v->addWidget(stT7Note);
    rgT7ComType = new TRadioGroup(TabSheet_USB);
    rgT7ComType->setObjectName("rgT7ComType");
    rgT7ComType->setItems({"P3-05=0: RS-232 via Modbus communication", "P3-05=1: RS-232 upon KIVO-Soft software"});
    rgT7ComType->setItemIndex(1);
    v->addWidget(rgT7ComType);
    gbR7ComType = new QGroupBox("Select Port Connector", TabSheet_USB);
    gbR7ComType->setObjectName("gbR7ComType");
    auto* rg = new QGridLayout(gbR7ComType);
    rbCN4 = new QRadioButton("CN4 (USB)", gbR7ComType);
    rbCN4->setObjectName("rbCN4");
    rbCN4->setChecked(true);
    rbCN3 = new QRadioButton("CN3 (RS-485/232)", gbR7ComType);
    rbCN3->setObjectName("rbCN3");
    imgCN4 = new TImage(gbR7ComType);
    imgCN4->setObjectName("imgCN4");
    imgCN4->setPixmap(LoadIconPicture("CN4.bmp"));
    imgCN4->onClick = [this] { imgCN4Click(imgCN4); };
    imgCN3 = new TImage(gbR7ComType);
    imgCN3->setObjectName("imgCN3");
    imgCN3->setPixmap(LoadIconPicture("CN3.bmp"));
    imgCN3->onClick = [this] { imgCN4Click(imgCN3); };
    rg->addWidget(imgCN4, 0, 0, Qt::AlignHCenter);
    rg->addWidget(imgCN3, 0, 1, Qt::AlignHCenter);
    rg->addWidget(rbCN4, 1, 0, Qt::AlignHCenter);
    rg->addWidget(rbCN3, 1, 1, Qt::AlignHCenter);
    v->addWidget(gbR7ComType);
    v->addStretch();
    PageControl1->addTab(TabSheet_USB, "USB Port");
}

void TSetting_F::BuildOtherPages() {
    TabSheet_Lang = new QWidget(PageControl1);
    TabSheet_Lang->setObjectName("TabSheet_Lang");
    auto* lv = new QVBoxLayout(TabSheet_Lang);
    rdgpLang = new TRadioGroup(TabSheet_Lang);
    rdgpLang->setObjectName("rdgpLang");
    rdgpLang->setTitle(" Select Language :  ");
    rdgpLang->setItems({"1.  English", "2.  Traditional Chinese", "3.  Simplified Chinese"});
    rdgpLang->setItemIndex(0);
    lv->addWidget(rdgpLang);
    lv->addStretch();
    PageControl1->addTab(TabSheet_Lang, "Language");

    TabSheet_Comm = new QWidget(PageControl1);
    TabSheet_Comm->setObjectName("TabSheet_Comm");
    auto* cv = new QVBoxLayout(TabSheet_Comm);
    cbDevByUser = new QComboBox(TabSheet_Comm);
    cbDevByUser->setObjectName("cbDevByUser");
    // These names only last until LanguageTexts replaces them with the seven texts of the current
    // language, in the same order.
    for (int i = 0; i < 7; ++i) cbDevByUser->addItem(kModelNames[i]);
    cv->addWidget(cbDevByUser);
    cv->addStretch();
    PageControl1->addTab(TabSheet_Comm, "Comm Port");

    tsInstUSBDriver = new QWidget(PageControl1);
    tsInstUSBDriver->setObjectName("tsInstUSBDriver");
    auto* uv = new QVBoxLayout(ScrollingContent(tsInstUSBDriver));
    stUsbInstInf = new TStaticText("Information", tsInstUSBDriver);
    stUsbInstInf->setObjectName("stUsbInstInf");
    stUsbInstInf->setWordWrap(true);
    uv->addWidget(stUsbInstInf);
    Memo1 = new QPlainTextEdit(tsInstUSBDriver);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    uv->addWidget(Memo1, 1);
    auto* ub = new QHBoxLayout;
    auto* readInf = new QPushButton("Read USB INF", tsInstUSBDriver);
    readInf->setObjectName("BitBtn2");
    connect(readInf, &QPushButton::clicked, this, [this] {
        std::vector<std::string> memo;
        CheckUSBDevice(memo);
        for (const auto& line : memo) Memo1->appendPlainText(Q(line));
    });
    ub->addWidget(readInf);
    auto* scan = new QPushButton("Port Diagnostics", tsInstUSBDriver);
    scan->setObjectName("BitBtn5");
    connect(scan, &QPushButton::clicked, this, &TSetting_F::BitBtn5Click);
    ub->addWidget(scan);
    uv->addLayout(ub);
    auto* yn = new QHBoxLayout;
    bbYes = new QPushButton("CheckRegistry", tsInstUSBDriver);
    bbYes->setObjectName("bbYes");
    connect(bbYes, &QPushButton::clicked, this, &TSetting_F::bbYesClick);
    bbNo = new QPushButton("No", tsInstUSBDriver);
    bbNo->setObjectName("bbNo");
    connect(bbNo, &QPushButton::clicked, this, &TSetting_F::bbNoClick);
    yn->addStretch();
    yn->addWidget(bbYes);
    yn->addWidget(bbNo);
    uv->addLayout(yn);
    PageControl1->addTab(tsInstUSBDriver, "Install USB Driver");

    tsProperty = new QWidget(PageControl1);
    tsProperty->setObjectName("tsProperty");
    auto* pv = new QVBoxLayout(ScrollingContent(tsProperty));
    auto* reset = new QPushButton("All Back to Default Setting", tsProperty);
    reset->setObjectName("BitBtn3");
    connect(reset, &QPushButton::clicked, this, &TSetting_F::BitBtn3Click);
    pv->addWidget(reset);
    Memo2 = new QPlainTextEdit(tsProperty);
    Memo2->setObjectName("Memo2");
    Memo3 = new QPlainTextEdit(tsProperty);
    Memo3->setObjectName("Memo3");
    pv->addWidget(Memo2, 1);
    pv->addWidget(Memo3, 1);
    // "Advance Manual Connect Port": a direct connection for service staff.
    auto* gb2 = new QGroupBox("Advance Manual Connect Port", tsProperty);
    gb2->setObjectName("GroupBox2");
    auto* g2 = new QFormLayout(gb2);
    ComboBox1 = new QComboBox(gb2);
    ComboBox1->setObjectName("ComboBox1");
    for (const std::string& name : AllComPortNames()) ComboBox1->addItem(Q(name));
    ComboBox1->setCurrentText("COM5");
    ComboBox2 = new QComboBox(gb2);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->setEditable(true);
    ComboBox2->setEditText("127");
    ComboBox3 = new QComboBox(gb2);
    ComboBox3->setObjectName("ComboBox3");
    // Here the number in the brackets counts, not the position: BitBtn4Click cuts it out of the
    // text. The last item is at position 8 but gives baud index 401, so each new item needs its
    // own number in brackets.
    ComboBox3->addItems({"[0] : 4800", "[1] : 9600", "[2] : 19200", "[3] : 38400", "[4] : 57600", "[5] : 115200",
                         "[6]: 115200 x 2", "[7] : 115200 x 4", "[401]:115200*8"});
    ComboBox3->setCurrentIndex(6);
    ComboBox4 = new QComboBox(gb2);
    ComboBox4->setObjectName("ComboBox4");
    // Copied from the USB page, which is why BuildUsbPage has to run before this method. The
    // position again equals the protocol index.
    for (int i = 0; i < cbxProtocol->count(); ++i) ComboBox4->addItem(cbxProtocol->itemText(i));
    ComboBox4->setCurrentIndex(6);
    rgCOMmode = new TRadioGroup(gb2);
    rgCOMmode->setObjectName("rgCOMmode");
    rgCOMmode->setTitle("COMM Mode");
    rgCOMmode->setItems({"KIVO_COM", "ZRW_COM"});
    rgCOMmode->setItemIndex(0);
    cbForceDev = new QCheckBox("Assign Device", gb2);
    cbForceDev->setObjectName("cbForceDev");
    // Family, series and subtype that BitBtn4Click puts into gDevice, but only while "Assign
    // Device" is checked.
    Edit1 = new QLineEdit("3", gb2);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit("4", gb2);
    Edit2->setObjectName("Edit2");
    Edit3 = new QLineEdit("0", gb2);
    Edit3->setObjectName("Edit3");
    auto* connectBtn = new QPushButton("Connect", gb2);
    connectBtn->setObjectName("BitBtn4");
    connect(connectBtn, &QPushButton::clicked, this, &TSetting_F::BitBtn4Click);
    g2->addRow("Port", ComboBox1);
    g2->addRow("Station", ComboBox2);
    g2->addRow("Baud", ComboBox3);
    g2->addRow("Protocol", ComboBox4);
    g2->addRow(rgCOMmode);
    g2->addRow(cbForceDev);
    auto* ids = new QHBoxLayout;
    ids->addWidget(Edit1);
    ids->addWidget(Edit2);
    ids->addWidget(Edit3);
    g2->addRow("Family, series, subtype", ids);
    g2->addRow(connectBtn);
    pv->addWidget(gb2);
    cbShowHelp = new QCheckBox("Help", tsProperty);
    cbShowHelp->setObjectName("cbShowHelp");
    cbShowHelp->hide();
    pv->addWidget(cbShowHelp);
    PageControl1->addTab(tsProperty, "Properties");
}

// A show event that comes from the window system, such as restoring a minimised window, is
// spontaneous and does not reload the controls. Only a show requested by the program, as exec()
// makes, does.
bool TSetting_F::event(QEvent* e) {
    // The dialog shows the current settings each time it is brought up, not
    // each time the window system activates it: a message box of its own
    // (the detection's result, an error) hands the activation back when it
    // closes, and reloading then would throw away what the dialog has just
    // found or the user has just chosen.
    if (e->type() == QEvent::Show && !e->spontaneous()) FormActivate();
    return QDialog::event(e);
}

// The index that the whole dialog branches on, or -1 without a choice: 0 to 3 are the models with
// Modbus line settings only, 4 is the R7 and 5 and 6 are the T7 family. It must keep matching the
// order of kModelNames.
int TSetting_F::ModelIndex() const { return cbDevType->currentIndex(); }

// Fills the controls in two passes: first from the connection object and the globals, then by
// cbDevTypeChange from the stored section of the model. An exception is shown and leaves the
// controls as far as they were set.
void TSetting_F::FormActivate() {
    try {
        LoadCaptions(this);
        if (auto comm = GetComm()) {
            SelectPort(comm->PortIndex);
            cbxStation->setEditText(QString::number(comm->Station));
            cbxBaud->setCurrentIndex(comm->BaudIndex);
            cbxProtocol->setCurrentIndex(comm->ProtocolIndex);
        }
        ShowLanguage();
        bbWriteCom->setEnabled(gOnLine);
        cbAssignStat->setChecked(gBroadCast.load() != 0);
        cbDevType->setCurrentIndex(gDevIdx.load());
        // Called by hand, because the combo box reports `activated` only for a choice by the user.
        // It comes after the controls were filled from gComm, since the stored values of models 0
        // to 3 replace port, station, baud rate and protocol set above.
        cbDevTypeChange();
        if (gOnLine) {
            rbOnLine->setChecked(true);
            SetStatusText(3, "ON Line");
        } else {
            rbOffLine->setChecked(true);
            SetStatusText(3, "OFF Line");
        }
        PageControl1->setTabVisible(PageControl1->indexOf(TabSheet_Comm), false);
        FitButtonCaptions(this);
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

// Does nothing unless the worker still holds this dialog's record, so a job started with another
// record is left alone. Otherwise it blocks until the worker has let go; only then may `inf` be
// changed or destroyed.
void TSetting_F::StopDetection() {
    if (!m_bgThread || !m_bgThread->UsesJob(&inf)) return;
    m_bgThread->CancelJob(&inf);
    // Its result (and the progress still queued) belongs to a closed dialog.
    m_dropDetectPosts = true;
    SetDetectButtons(true);
    pbAuto->setValue(0);
    stPos->clear();
}

// Accept, reject and the close box all end up here in Qt, which makes it the one place for the
// closing work. The detection is stopped before FormClose, so no worker is changing the connection
// while the final state is shown.
void TSetting_F::done(int result) {
    // Esc and the close box while a detection runs: it stops first.
    StopDetection();
    FormClose();
    QDialog::done(result);
}

void TSetting_F::FormClose() {
    cbShowHelpClick();
    // Family 0 is taken as no drive identified. The rest of the program then gets the identity of
    // the chosen model, or that of model 4 without a choice, so that the status bar has a device
    // to name.
    if (gDevice.family == 0) {
        const int model = ModelIndex();
        gDevice = model >= 0 ? ModelDeviceID(model) : ModelDeviceID(4);
        gDevice.extra = 0;
    }
    SetStatusText(3, gOnLine ? "ON Line" : "OFF Line");
    SetStatusText(4, GetDeviceName(gDevice));
}

// Switches between waiting and detecting. The detect button itself stays enabled in both states,
// because during a run it is the button that stops it; OK, Cancel and writing are blocked for that
// time.
void TSetting_F::SetDetectButtons(bool idle) {
    bbAutoDetc->setText(Q(idle ? Txt(4, "Start Auto Detect") : Txt(5, "Stop Auto Detect")));
    bbWriteCom->setEnabled(idle);
    bbCancel->setEnabled(idle);
    bbOK->setEnabled(idle);
}

void TSetting_F::SetVCLEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{cbxPort, bbAutoDetc, cbAssignStat, cbxStation, cbxBaud,
                                                      cbxProtocol, bbWriteCom})
        w->setEnabled(enabled);
}

// Handles the worker's three posts: one combination being tried, nothing found, drive found. It
// runs in the dialog's thread, after the queue. Posts of a cancelled run are discarded until the
// next start clears the flag.
void TSetting_F::OnBgThreadMessage(int code, std::intptr_t arg) {
    if (m_dropDetectPosts) return;
    auto comm = GetComm();
    if (code == BG_DETECT_TRYING) {
        // The three indices are packed into one number: port from bit 16 up, baud rate in bits 8
        // to 15, protocol in the lowest byte. 0x00020306 gives port index 2 (COM3), baud index 3
        // (38400) and protocol index 6 (8,N,2 RTU).
        SelectPort(static_cast<int>((arg >> 16) & 0xFFFF));
        cbxBaud->setCurrentIndex(static_cast<int>((arg >> 8) & 0xFF));
        cbxProtocol->setCurrentIndex(static_cast<int>(arg & 0xFF));
        // One step for each combination tried, stopped at the end of the range: Qt ignores a value
        // beyond the maximum. The text beside the bar shows the same count, for example 12/54.
        pbAuto->setValue(std::min(pbAuto->value() + 1, pbAuto->maximum()));
        stPos->setText(QString("%1/%2").arg(pbAuto->value()).arg(pbAuto->maximum()));
    } else if (code == BG_DETECT_FAILED) {
        pbAuto->setValue(pbAuto->maximum());
        bbWriteCom->setEnabled(false);
        // The T7's device list comes back beside the bar, which keeps
        // showing how far the detection went.
        if (IsT7Family()) cbDevList->show();
        ShowMsg(gLastError.get());
        SetDetectButtons(true);
    } else if (code == BG_DETECT_FOUND && comm) {
        pbAuto->setValue(pbAuto->maximum());
        comm->CloseCom();
        Wait(5);
        // Opens the port once with the settings the detection left in gComm. If that fails, the
        // detection does not count as a success: the buttons come back and nothing is stored.
        if (!comm->InitCom(comm->PortIndex, comm->BaudIndex, comm->ProtocolIndex)) {
            ShowMsg("InitCom Error:  ComBaud=" + std::to_string(comm->BaudIndex) +
                    ", protocol=" + std::to_string(comm->ProtocolIndex) + "\n" + gLastError.get());
            SetDetectButtons(true);
            return;
        }
        SelectPort(comm->PortIndex);
        cbxStation->setEditText(QString::number(comm->Station));
        cbxBaud->setCurrentIndex(comm->BaudIndex);
        cbxProtocol->setCurrentIndex(comm->ProtocolIndex);
        Wait(5);
        SetDetectButtons(true);
        bbWriteCom->setEnabled(true);
        if (IsT7Family()) {
            cbDevList->show();
            const char* section = ModelIndex() == 6 ? "T7J_KIVO" : "T7_KIVO";
            SaveT7CommSetting(section, {comm->PortIndex, cbxBaud->currentIndex(), cbxProtocol->currentIndex()},
                              comm->Station);
            // The device list holds COM numbers from 1, PortListIndex counts from 0, hence the +
            // 1: for COM5 the index is 4 and the entry's port 5. Without a match the selection
            // stays as it was.
            for (int i = 0; i < static_cast<int>(gDeviceList.size()); ++i)
                if (gDeviceList[static_cast<size_t>(i)].port == PortListIndex() + 1) {
                    cbDevList->setCurrentIndex(i);
                    break;
                }
            // The panel names what was found, not the USB test's "No devices
            // found!" from before the detection.
            stSelDevInf->setStyleSheet("color: black;");
            if (cbDevList->currentIndex() >= 0)
                cbDevListChange();
            else
                stSelDevInf->setText(cbxPort->currentText());
            KeepFoundPort();
            // Two words, 1 and 0, go to address 0x030A over the port opened above, so this has to
            // come before CloseCom. A failed write is shown, but the detection still ends as a
            // success.
            const std::uint16_t p305[2] = {1, 0};
            if (!comm->Write_N(0x030A, 2, p305)) ShowMsg(gLastError.get());
        }
        comm->CloseCom();
        rbOnLine->setChecked(true);
        gLastCommError.clear();
        ShowMsg(Txt(0, "Auto Detection Success !"));
    }
}

// Takes a snapshot of the controls, so that CConnector works on plain values and needs no widget.
// The port comes in two forms: portIndex counts from 0 (-1 for none), devListCom is a COM number
// from 1 (0 for none).
CONNECT_INPUT TSetting_F::Input() const {
    CONNECT_INPUT in;
    in.model = ModelIndex();
    in.online = rbOnLine->isChecked();
    in.stationText = S(cbxStation->currentText());
    in.portIndex = PortListIndex();
    in.baudIndex = cbxBaud->currentIndex();
    in.protocolIndex = cbxProtocol->currentIndex();
    in.manualSetting = cbUserSetUSB->isChecked();
    in.assignStation = cbAssignStat->isChecked();
    in.assignPort = cbAssignPort->isChecked();
    in.connectorCN4 = rbCN4->isChecked();
    in.t7ComType = rgT7ComType->itemIndex();
    // The order decides which bridge is used: first the entry selected in the device list, then
    // the port remembered from a detection, and that only for the model it was made with. The
    // bounds check covers a combo box that no longer matches gDeviceList.
    const int sel = cbDevList->currentIndex();
    if (sel >= 0 && sel < static_cast<int>(gDeviceList.size()))
        in.devListCom = gDeviceList[static_cast<size_t>(sel)].port;
    else if (m_foundModel == in.model)
        in.devListCom = m_foundCom;  // a detection found the drive on a port the device list does not hold
    else
        in.devListCom = 0;
    in.language = ChosenItem(rdgpLang, gLanguage.load());  // a language the group has no item for stays
    return in;
}

// Carries out the connector's answer; an output that is not set leaves its control alone. The
// order matters: the entries are filled before one is selected, and the selection stands before
// cbDevListChange evaluates it.
void TSetting_F::Apply(const CONNECT_OUTPUT& out) {
    if (out.checkOffLine) rbOffLine->setChecked(true);
    if (out.stationText) cbxStation->setEditText(Q(*out.stationText));
    if (out.portListIndex) SelectPort(*out.portListIndex);
    if (out.devListEntries) {
        cbDevList->clear();
        for (const std::string& e : *out.devListEntries) cbDevList->addItem(Q(e));
    }
    if (out.devListIndex) cbDevList->setCurrentIndex(*out.devListIndex);
    if (out.devListChanged) cbDevListChange();
    // Comes after cbDevListChange, which writes the same label. An explicit text from the
    // connector therefore wins over the name of the selected device.
    if (out.selDevInfText) {
        stSelDevInf->setText(Q(*out.selDevInfText));
        stSelDevInf->setStyleSheet(out.selDevInfRed ? "color: red;" : "color: black;");
    }
    if (onMainWindowOutput) onMainWindowOutput(out);
}

// The output is applied on failure as well, so the controls show how far the connector got. The
// reason for a false is left to the caller: the OK button shows gLastError.
bool TSetting_F::ApplySetting() {
    CConnector c;
    c.Hooks = hooks;
    CONNECT_OUTPUT out;
    const bool ok = c.ApplySetting(Input(), out);
    Apply(out);
    // The main window also uses this method while the dialog is not on the screen
    // (applySettingRoute); accept() is only meant for a dialog that is being shown.
    if (ok && out.closeDialog && isVisible()) accept();
    return ok;
}

// The same path as ApplySetting, but with the connector's Connect. Its result goes back unchanged
// and the dialog is not closed.
int TSetting_F::Connect() {
    CConnector c;
    c.Hooks = hooks;
    CONNECT_OUTPUT out;
    const int r = c.Connect(Input(), out);
    Apply(out);
    return r;
}

void TSetting_F::bbOKClick() {
    if (!ApplySetting()) ShowMsg(gLastError.get());
}

// Model 4 is tested over its bridge right here. Models 5 and 6 go through two bridge tests first
// and reach the Modbus detection only when neither finds a drive; models 0 to 3 go there directly.
// The bridge tests block this thread, the Modbus detection runs in the worker and reports through
// OnBgThreadMessage.
void TSetting_F::bbAutoDetcClick() {
    const int model = ModelIndex();
    if (model < 0) {
        ShowMsg(Txt(30, "Please select one device type before auto-detect!"));
        return;
    }
    // A click while a detection runs only stops it.
    if (m_bgThread && m_bgThread->Busy()) {
        // Only raises the stop flag and returns at once. The buttons come back later, when the
        // worker posts its failed result; waiting here would freeze the window.
        m_bgThread->RequestStop();
        return;
    }
    bbAutoDetc->setEnabled(false);
    // Forgets the port of an earlier detection, so that Input() does not offer it again when this
    // run finds nothing.
    m_foundModel = -1;
    try {
        CConnector c;
        c.Hooks = hooks;
        if (model == 4) {
            cbDevList->show();
            SetProgressVisible(false);
            CONNECT_OUTPUT out;
            const int r = c.Test_Connect_ZWR(out, 4);
            Apply(out);
            // 1 is a success and a negative result an error with its reason in gLastError. For 0
            // no box appears; what there is to show has already come through Apply.
            if (r == 1) {
                gLastCommError.clear();
                ShowMsg(Txt(0, "Auto Detection Success!"));
            } else if (r < 0) {
                ShowMsg(gLastError.get());
            }
            bbAutoDetc->setEnabled(true);
            return;
        }
        if (model == 5 || model == 6) {
            cbDevList->show();
            SetProgressVisible(false);
            const int r = c.T7_KIVO_P305(Input());
            if (r > 0) {
                auto comm = GetComm();
                cbxProtocol->setCurrentIndex(comm->ProtocolIndex);
                SelectPort(comm->PortIndex);
                cbxStation->setEditText(QString::number(comm->Station));
                cbxBaud->setCurrentIndex(comm->BaudIndex);
                // The controls above were filled with the values the test left in gComm; from here
                // on the object uses index 6 for both. Protocol 6 is 8,N,2 RTU. Baud index 6,
                // listed on the properties page as 115200 x 2, has no item in this page's baud
                // list, so this has to follow the filling.
                comm->BaudIndex = 6;
                comm->ProtocolIndex = 6;
                // Rescans and selects the first bridge. The search for the found port has to come
                // afterwards, or its selection would be overwritten.
                UpdateDevList();
                for (int i = 0; i < static_cast<int>(gDeviceList.size()); ++i)
                    if (gDeviceList[static_cast<size_t>(i)].port == PortListIndex() + 1) {
                        cbDevList->setCurrentIndex(i);
                        break;
                    }
                KeepFoundPort();
                bbAutoDetc->setEnabled(true);
                gLastCommError.clear();
                ShowMsg(Txt(0, "Auto Detection Success !"));
                return;
            }
            CONNECT_OUTPUT out;
            const int r2 = c.Test_Connect_ZWR(out, 5);
            Apply(out);
            bbAutoDetc->setEnabled(true);
            // A positive result ends the detection with success and -1 ends it with the error.
            // With 0 the method goes on to the Modbus detection below.
            if (r2 > 0) {
                gLastCommError.clear();
                ShowMsg(Txt(0, "Auto Detection Success !"));
                return;
            }
            if (r2 == -1) {
                ShowMsg(gLastError.get());
                return;
            }
        }
        // The Modbus detection, in the background worker.
        bbAutoDetc->setEnabled(true);
        cbDevList->hide();
        SetProgressVisible(true);
        if (m_bgThread && m_bgThread->Busy()) {
            // Only a running detection needs the stop flag. CMD_DONE means the job is over and the
            // worker's loop is about to set the command back to idle by itself; a new click can
            // then start.
            if (m_bgThread->Command.load() == TAppBackgroundThread::CMD_AUTO_DETECT) m_bgThread->RequestStop();
            return;
        }
        const bool t7 = model == 5 || model == 6;
        // An empty field gets a usable default, 127 for the T7 family and 1 for the others, so
        // that the number check below does not reject it.
        if (cbxStation->currentText().trimmed().isEmpty()) cbxStation->setEditText(t7 ? "127" : "1");
        bool ok = false;
        // Parsed even when no station is assigned, because inf.station receives the number in both
        // cases. Text that is not a number ends the start with a message; the range is only
        // checked for an assigned station.
        const int station = cbxStation->currentText().trimmed().toInt(&ok);
        if (!ok) throw KivoError(Txt(6, "Station number must be an interger"));
        if (cbAssignStat->isChecked()) {
            if (model == 5 && (station < 1 || station > 127))
                throw KivoError(Txt(1, "Station no. must be within range!") + "(1~127)");
            if (model != 5 && (station < 1 || station > 255))
                throw KivoError(Txt(1, "Station no. must be within range!") + "(1~254)");
        }
        if (!NewComType(COM_TYPE_KIVO)) throw KivoError(gLastError.get());
        // Fetched after NewComType, so that the settings below go to the connection object in use
        // from now on, which is also the one the worker gets.
        auto comm = GetComm();
        const T7_COMM_SETTING t7s = ReadT7CommSetting("T7_KIVO");
        comm->PortIndex = PortListIndex();
        comm->BaudIndex = t7s.baud;
        comm->ProtocolIndex = t7s.protocol;
        // The typed station counts only when it is assigned; otherwise the object starts with 255.
        comm->Station = cbAssignStat->isChecked() ? station : 255;
        inf.owner = m_handle;
        inf.msgId = static_cast<std::int32_t>(MSG_BG_THREAD);
        inf.useFixedPort = cbAssignPort->isChecked();
        // Counts from 0, unlike the entries of inf.portList, which are COM numbers from 1. For
        // COM3 this field is 2, while the list would hold 3.
        inf.fixedPort = PortListIndex();
        if (!cbAssignPort->isChecked()) {
            UpdateDevList();
            // UpdateDevList has just selected its first entry. The selection is taken back, so
            // that the list does not name a bridge before the detection has found one.
            cbDevList->setCurrentIndex(-1);
            inf.portList.clear();
            // Every bridge listed, COM1 included: here COM numbers are given
            // out in the order the ports are first seen, so the drive's own
            // bridge may well be COM1, and the built-in ports are no bridges.
            for (const ST_DEVICE& dev : gDeviceList) inf.portList.push_back(dev.port);
            // No bridge present: the port of the port list, rather than a
            // detection that tries no line settings at all.
            if (inf.portList.empty() && PortListIndex() >= 0) inf.portList.push_back(PortListIndex() + 1);
        }
        inf.station = station;
        // A stop request of an earlier run may have left the flag set, and the new detection would
        // end before its first combination. It has to be cleared before the job starts; clearing
        // it later could lose a stop meant for this run.
        comm->StopAutoDetect = false;
        if (gScopeRunning.load() == 1) {
            ShowMsg(GetGlobalSysMsg(1, "Scope is Running!"));
            return;
        }
        comm->CloseCom();
        pbAuto->setValue(0);
        SetDetectButtons(false);
        const int ports = cbAssignPort->isChecked() ? 1 : static_cast<int>(inf.portList.size());
        // 54 steps for each port: one assigned port gives 54, two listed bridges give 108. The
        // lower bound of 1 keeps an empty list from producing the range 0 to 0, which Qt draws as
        // an endless busy bar.
        pbAuto->setRange(0, 54 * std::max(1, ports));
        // StopDetection leaves this flag set. Without the reset the posts of the new run would be
        // dropped and the buttons would stay in the detecting state.
        m_dropDetectPosts = false;
        // The worker refuses when it is busy or has not yet let go of a record. No post will come
        // in that case, so the buttons are put back here.
        if (!m_bgThread || !m_bgThread->StartAutoDetect(&inf)) {
            SetDetectButtons(true);
            throw KivoError("Auto_Detect() Failed!");
        }
    } catch (const std::exception& e) {
        bbAutoDetc->setEnabled(true);
        ShowMsg(e.what());
    }
}

// Opens the port directly with the values of the properties page, without CConnector. On success
// the program is on-line and the dialog closes; each failure shows its reason and keeps the dialog
// open.
void TSetting_F::BitBtn4Click() {
    // Stores no settings and leaves the retry limit; errors go to a plain box.
    auto fail = [this](const std::string& text) { QMessageBox::information(this, QString(), Q(text)); };
    try {
        if (!NewComType(rgCOMmode->itemIndex() == 1 ? COM_TYPE_ZRW : COM_TYPE_KIVO)) return fail(gLastError.get());
        auto comm = GetComm();
        bool ok = false;
        const int station = ComboBox2->currentText().trimmed().toInt(&ok);
        if (!ok) return fail("'" + S(ComboBox2->currentText()) + "' is not a valid integer value");
        const QString baudText = ComboBox3->currentText();
        const int open = baudText.indexOf('['), close = baudText.indexOf(']');
        // Takes the number between the brackets: "[401]:115200*8" has them at 0 and 4, which cuts
        // out "401". An item without brackets gives 0.
        const int baud = open >= 0 && close > open ? baudText.mid(open + 1, close - open - 1).toInt(&ok) : 0;
        if (!ok) return fail("'" + S(baudText) + "' is not a valid baud rate");
        // The position is used as the port index here, not the number in the text as in
        // PortListIndex. The list therefore has to begin with COM1 and run without gaps.
        comm->PortIndex = ComboBox1->currentIndex();
        comm->Station = station;
        comm->BaudIndex = baud;
        comm->ProtocolIndex = ComboBox4->currentIndex();
        if (!comm->OpenCom()) return fail(gLastError.get());
        gOnLine = true;
        SetStatusText(3, "ON Line");
        CONNECT_OUTPUT out;
        out.onOffPicture = true;
        if (onMainWindowOutput) onMainWindowOutput(out);
        comm->GetDeviceCode(&gDevice);  // the result is not checked: the developer may force it below
        if (cbForceDev->isChecked()) {
            gDevice.family = static_cast<std::int16_t>(Edit1->text().trimmed().toInt());
            gDevice.series = static_cast<std::int16_t>(Edit2->text().trimmed().toInt());
            gDevice.subtype = static_cast<std::int16_t>(Edit3->text().trimmed().toInt());
        }
        accept();
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

// Writes station, baud rate and protocol to the drive one after the other, with the port closed
// and opened again after each write. The first step that fails throws, so nothing further is sent
// and the message shows the reason.
void TSetting_F::bbWriteComClick() {
    if (gScopeRunning.load() == 1) {
        ShowMsg(GetGlobalSysMsg(1, "Scope is Running!"));
        return;
    }
    auto comm = GetComm();
    try {
        if (!comm) throw KivoError(gLastError.get());
        bool ok = false;
        const int station = cbxStation->currentText().trimmed().toInt(&ok);
        if (!ok) throw KivoError(Txt(6, "Station number must be an interger"));
        const int model = ModelIndex();
        if (model >= 0 && model <= 3) {
            // For models 0 to 3 the two checks together allow 1 to 127. They differ only in the
            // range they name: 300 is stopped here, 200 by the next line.
            if (station < 1 || station > 254) throw KivoError(Txt(1, "Station no. must be within range)") + "(1~254)");
            if (station > 127) throw KivoError(Txt(1, "Station no. must be within range)") + "(1~127)");
        }
        if (comm->IsOpen()) comm->CloseCom();
        // Brings the port up with the values gComm holds at that moment, so the changed field has
        // to be set before the call. A port that does not open again ends the whole sequence.
        auto reopen = [&] {
            comm->CloseCom();
            if (!comm->OpenCom()) throw KivoError(gLastError.get());
        };
        if (!comm->OpenCom()) throw KivoError(gLastError.get());
        if (!comm->Write_1(0x0300, static_cast<std::uint16_t>(station))) throw KivoError(gLastError.get());
        // gComm takes over each value right after its write has succeeded. If a later step throws,
        // the object still holds what was written up to then.
        comm->Station = station;
        reopen();
        // Models 4 and 5 get the station only; baud rate and protocol are written for the other
        // models.
        if (model != 4 && model != 5) {
            // Each setting goes out at the settings in force before it; the
            // port is reopened with the new value after it.
            if (!comm->Write_1(0x0301, static_cast<std::uint16_t>(cbxBaud->currentIndex())))
                throw KivoError(gLastError.get());
            comm->BaudIndex = cbxBaud->currentIndex();
            reopen();
            if (!comm->Write_1(0x0302, static_cast<std::uint16_t>(cbxProtocol->currentIndex())))
                throw KivoError(gLastError.get());
            comm->ProtocolIndex = cbxProtocol->currentIndex();
            reopen();
        }
        // Released before the message box opens, because the box holds this method until the user
        // closes it and other users of the port would have to wait that long.
        UnlockCom();
        std::string text = Txt(3, "Set Com Port Satation, Baud Rate, Protocol Successfully!");
        if (model == 4)
            text += "\n\n" + GetMsg("ParaList_F", 116, "Station has been changed!") + "\n\n" +
                    GetMsg("ParaList_F", 115, "Please to restart the Servo to enable new setting! ");
        ShowMsg(text);
    } catch (const std::exception& e) {
        ShowMsg(std::string("Write Error!\n") + e.what());
        UnlockCom();
    }
}

void TSetting_F::bbCancelClick() {
    if (gOnLine) {
        SetStatusText(3, "ON Line");
    } else {
        // Has to happen before reject(), which runs FormClose through done(). FormClose gives a
        // device of family 0 the identity of the chosen model, but a cancelled choice is not meant
        // to count, so model 4 is set first.
        if (gDevice.DeviceTypeCode() == 0) gDevice = ModelDeviceID(4);
        SetStatusText(3, "OFF Line");
    }
    SetStatusText(4, GetDeviceName(gDevice));
    reject();
}

// Brings the radio group, the loaded texts and gLanguage into line. ConnectMainWindow calls it at
// the start and FormActivate each time the dialog is shown.
void TSetting_F::ShowLanguage() {
    // The group shows the language in use; a language it has no item for
    // leaves it without a choice.
    const int language = gLanguage.load();
    const int shown = language >= 0 && language < rdgpLang->count() ? language : -1;
    // Has to be determined before setItemIndex removes the difference. The last branch needs it to
    // know whether the dialog's own texts are out of date although the right file set is loaded.
    const bool choiceChanged = rdgpLang->itemIndex() != shown;
    if (choiceChanged) rdgpLang->setItemIndex(shown);
    // The program starts on the texts of file set 1 whatever the stored
    // language: another set is read, and every window translated, as a
    // click on the language does. A language chosen in the main window's
    // menu has been applied already; the dialog only takes its own texts.
    if (!TextsOfLanguageLoaded(language))
        ApplyLanguage();
    else if (choiceChanged)
        LanguageTexts();
}

void TSetting_F::rdgpLangClick() {
    // ShowLanguage clears the choice for a language without an item. That must not be stored as
    // language -1.
    if (rdgpLang->itemIndex() < 0) return;
    gLanguage = rdgpLang->itemIndex();
    ApplyLanguage();
}

// The flag stops a second entry: onLanguageChanged runs foreign code, which may change the
// language group and lead back here. The files are read first, because both the dialog and the
// main window take their texts from them.
void TSetting_F::ApplyLanguage() {
    if (m_inLanguageChange) return;
    m_inLanguageChange = true;
    Reload_INI_File();
    LanguageTexts();
    if (onLanguageChanged) onLanguageChanged();
    m_inLanguageChange = false;
}

void TSetting_F::LanguageTexts() {
    LoadCaptions(this);
    FitButtonCaptions(this);
    // Clearing the box also clears its selection, so the index is kept and set again. The items
    // stand for the same models in each language, which makes the index valid afterwards.
    const int selected = cbDevByUser->currentIndex();
    cbDevByUser->clear();
    for (int i = 200; i <= 206; ++i) cbDevByUser->addItem(Q(Txt(i, "")));
    cbDevByUser->setCurrentIndex(selected);
    // Set after LoadCaptions, because this label is put together from two texts and would
    // otherwise be left with whatever the caption file gives it.
    stUsbInstInf->setText(Q(Txt(19, "USB Driver is not installed, it's unable to connect to Servo!") + "\n\n\n" +
                            Txt(20, "Install USB Driver?")));
}

// Connected to `clicked`, so it runs for the user's click but not when code checks the button.
// That matters because UpdateDevList ends in cbDevListChange, which checks it itself.
void TSetting_F::rbOnLineClick() {
    if (IsR7() || IsT7Family()) {
        UpdateDevList();
        cbDevList->show();
        SetProgressVisible(false);
    }
}

void TSetting_F::SetProgressVisible(bool visible) {
    // The position text belongs to the bar.
    pbAuto->setVisible(visible);
    stPos->setVisible(visible);
}

void TSetting_F::KeepFoundPort() {
    m_foundModel = ModelIndex();
    // Stored as a COM number, like the ports of the device list. Without a selected port the index
    // is -1 and the result 0, the same value Input() uses for no port.
    m_foundCom = PortListIndex() + 1;
}

// Going off-line also forgets the port a detection found, so a later connection has to choose or
// detect one again.
void TSetting_F::rbOffLineClick() {
    m_foundModel = -1;
    cbDevList->clear();
    stSelDevInf->setText(QString());
}

// Arranges the page for one of the two ways to reach an R7 or T7 drive and is shared by rbCN4Click
// and rgT7ComTypeClick. It enables the assign boxes for Modbus without looking at the model;
// cbDevTypeChange sets their final state afterwards.
void TSetting_F::ShowRoute(bool usb, const std::string& modbusNote) {
    // The USB route picks a bridge from the device list; the Modbus route
    // shows the detection progress and the line settings.
    cbDevList->setVisible(usb);
    SetProgressVisible(!usb);
    stSelDevInf->setVisible(usb);
    if (!usb) {
        cbAssignPort->setEnabled(true);
        cbAssignStat->setEnabled(true);
    }
    stInf->setText(usb ? QString() : Q(modbusNote));
    for (QWidget* w : std::initializer_list<QWidget*>{lbBaud, cbxBaud, lbPtcl, cbxProtocol}) w->setVisible(!usb);
}

void TSetting_F::rbCN4Click(QObject* sender) {
    if (!IsR7()) return;
    gbManulSet->show();
    // Any sender but the CN3 button means the USB route. The note about the scope is only shown
    // for CN3, as ShowRoute clears it for USB.
    ShowRoute(sender != rbCN3, Txt(34, "Scope can't run on-line monitor function if you select CN3 connector!"));
}

void TSetting_F::imgCN4Click(QObject* sender) {
    if (!sender) return;
    // The picture is recognised by its object name, so the names given in BuildUsbPage are part of
    // the logic and may not be changed alone. Any other sender is ignored.
    QRadioButton* button = sender->objectName() == "imgCN4"   ? rbCN4
                           : sender->objectName() == "imgCN3" ? rbCN3
                                                              : nullptr;
    if (!button) return;
    // setChecked does not send `clicked`, so the handler is called by hand to make the picture act
    // like its button.
    button->setChecked(true);
    rbCN4Click(button);
}

void TSetting_F::bbYesClick() { CheckUSBDriverNow(); }

void TSetting_F::bbNoClick() {
    ShowMsg(Txt(19, "USB Driver is not installed, it's unable to connect to Servo!"));
    PageControl1->setCurrentWidget(TabSheet_USB);
}

void TImage::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    if (onClick) onClick();
}

// Item 1 is the direct route over the bridge, item 0 the Modbus route. The reminder about P3-05
// appears only for the direct route with manual setting on.
void TSetting_F::rgT7ComTypeClick() {
    const bool p305 = rgT7ComType->itemIndex() == 1;
    ShowRoute(p305, Txt(33,
                        "Select P3-05=0:0: RS-232 via Modbus communication, Scope can't run on-line "
                        "monitor function!"));
    stT7Note->setVisible(p305 && cbUserSetUSB->isChecked());
}

// Rearranges the USB page for the chosen model and loads its stored settings. General visibility
// comes first, then the branch of the model, then the states that must hold whatever the branch
// did. Several setChecked calls trigger handlers that arrange controls themselves, so moving a
// line can change the result.
void TSetting_F::cbDevTypeChange() {
    try {
        stInf->setText(QString());
        const int idx = ModelIndex();
        const bool manual = cbUserSetUSB->isChecked();
        const bool r7 = idx == 4, t7 = idx == 5 || idx == 6, newer = idx >= 4 && idx <= 6;
        cbDevList->setVisible((r7 && rbCN4->isChecked()) || (t7 && rgT7ComType->itemIndex() == 1));
        stSelDevInf->setVisible(r7 && rbCN4->isChecked());
        SetProgressVisible(!newer);
        for (QWidget* w : std::initializer_list<QWidget*>{lbBaud, lbPtcl, cbxBaud, cbxProtocol}) w->setVisible(!newer);
        // Checked for model 0 only. A change of state also moves the station controls between the
        // groups, through the toggled signal.
        cbAssignStat->setChecked(idx == 0);
        stT7Note->setVisible(manual && t7);
        rgT7ComType->setVisible(manual && t7);
        gbR7ComType->setVisible(manual && r7);
        IniStore s = IniSettings();
        // Each model has its own section, for example "DEV5" for index 5. Without a settings store
        // the default given by the caller is used.
        auto read = [&](const char* key, int def) {
            return s ? s->ReadInteger("DEV" + std::to_string(idx), key, def) : def;
        };
        if (idx >= 0 && idx <= 3) {
            SelectPort(read("Port", 0));
            // The station itself, also one beyond the list's items; none for 0.
            const int station = read("Sta", 0);
            if (station > 0)
                cbxStation->setEditText(QString::number(station));
            else
                cbxStation->setCurrentIndex(-1);
            cbxBaud->setCurrentIndex(read("Baud", 0));
            cbxProtocol->setCurrentIndex(read("Protocol", 0));
            // Models 0 to 3 have no manual switch. If the box was still checked from another
            // model, its handler runs here and brings the assign boxes and the detect button back.
            cbUserSetUSB->setChecked(false);
        } else if (t7) {
            SelectPort(read("Port", 0));
            cbxStation->setEditText(QString::number(read("Sta", 127)));
            // 7 lies beyond the list of six, so the smaller value applies and the last item, index
            // 5 (115200), is selected. A longer list would move the choice up to at most 7.
            cbxBaud->setCurrentIndex(std::min(7, cbxBaud->count() - 1));
            cbxProtocol->setCurrentIndex(6);
            gbManulSet->setVisible(manual);
            if (rbOnLine->isChecked()) UpdateDevList();
            cbAssignPort->setEnabled(false);
            cbAssignStat->setChecked(false);
            stSelDevInf->raise();
            // Applies the chosen T7 route last in this branch, as it decides anew which of the
            // list, the progress bar and the line settings are visible.
            rgT7ComTypeClick();
        } else if (r7) {
            cbAssignPort->setEnabled(false);
            cbAssignStat->setChecked(false);
            stSelDevInf->raise();
            gbManulSet->setVisible(manual);
            cbxStation->setEditText(QString::number(read("Sta", 127)));
            if (rbOnLine->isChecked()) UpdateDevList();
            if (manual) {
                cbAssignPort->setChecked(false);
                cbAssignStat->setChecked(false);
            } else if (!rbCN4->isChecked()) {
                // Back on CN4: its arrangement, as a click on it gives.
                rbCN4->setChecked(true);
                rbCN4Click(rbCN4);
            }
            if (rbCN3->isChecked()) rbCN4Click(rbCN3);
        }
        // Has to stay behind the branches: rbCN4Click shows the manual group for the R7 in any
        // case, and this line hides it again unless manual setting is on.
        gbManulSet->setVisible(!newer || (newer && manual));
        if (t7) cbAssignPort->setChecked(false);
        cbUserSetUSB->setVisible(newer);
        // ShowRoute may have enabled both assign boxes, so the model's rule is applied after it.
        // The R7 allows neither; model 0 keeps its station box checked and locked.
        cbAssignPort->setEnabled(!r7);
        cbAssignStat->setEnabled(idx != 0 && idx != 4);
        // Without a choice the last valid model stays in the global, so -1 never gets there from
        // here.
        if (idx >= 0) gDevIdx = idx;
        bbAutoDetc->raise();
    } catch (...) {
        // The layout stays as far as it was arranged.
    }
}

// Only models 4 to 6 hide their manual group behind this switch; the others keep it as it is. With
// manual setting on, the automatic detection is blocked.
void TSetting_F::cbUserSetUSBClick() {
    const int idx = ModelIndex();
    const bool manual = cbUserSetUSB->isChecked();
    const bool t7 = idx == 5 || idx == 6;
    if (idx >= 4 && idx <= 6) gbManulSet->setVisible(manual);
    // An assign box disappears only while manual setting is on and the box is checked; an
    // unchecked one remains within reach.
    cbAssignPort->setVisible(!manual || !cbAssignPort->isChecked());
    cbAssignStat->setVisible(!manual || !cbAssignStat->isChecked());
    bbAutoDetc->setEnabled(!manual);
    stT7Note->setVisible(manual && t7 && rgT7ComType->itemIndex() == 1);
    rgT7ComType->setVisible(manual && t7);
    gbR7ComType->setVisible(manual && idx == 4);
}

// The same widgets are moved, not copied: adding one to the other grid takes it out of its old
// layout and gives it the new parent. Its text and selection survive the move. Both groups must
// have a grid layout, because the cast does not check it.
void TSetting_F::MovePortControls(bool intoAutoGroup) {
    auto* grid = static_cast<QGridLayout*>((intoAutoGroup ? gbAutoDete : gbManulSet)->layout());
    // Row 2 is the row of the "Assign Port" box. That box fills column 0 of the automatic group,
    // so label and list start one column further right than in the manual group.
    const int row = intoAutoGroup ? 2 : 0;
    grid->addWidget(lbPort, row, intoAutoGroup ? 1 : 0);
    grid->addWidget(cbxPort, row, intoAutoGroup ? 2 : 1);
    // In the narrow automatic group the box goes under the list.
    if (intoAutoGroup)
        grid->addWidget(cbShowAllPort, row + 1, 2);
    else
        grid->addWidget(cbShowAllPort, row, 2);
}

void TSetting_F::MoveStationControls(bool intoAutoGroup) {
    auto* grid = static_cast<QGridLayout*>((intoAutoGroup ? gbAutoDete : gbManulSet)->layout());
    // Row 4 puts the station beside its "Assign" box in the automatic group; in the manual group
    // it is the second row, under the port.
    const int row = intoAutoGroup ? 4 : 1;
    grid->addWidget(lbStation, row, intoAutoGroup ? 1 : 0);
    grid->addWidget(cbxStation, row, intoAutoGroup ? 2 : 1);
}

void TSetting_F::cbAssignPortClick() { MovePortControls(cbAssignPort->isChecked()); }
void TSetting_F::cbAssignStatClick() { MoveStationControls(cbAssignStat->isChecked()); }

// Rescans the bridges and rebuilds the list in the order of gDeviceList, as cbDevListChange looks
// the device up by the position in the box.
void TSetting_F::UpdateDevList() {
    const std::vector<std::string> entries = UpdateBridgeDeviceList();
    cbDevList->clear();
    for (const std::string& e : entries) cbDevList->addItem(Q(e));
    if (!entries.empty()) {
        stSelDevInf->setStyleSheet("color: black;");
        // With at least one bridge the first is selected and evaluated at once. This has a side
        // effect: cbDevListChange checks "On-Line". A scan that finds nothing leaves the two
        // buttons alone.
        cbDevList->setCurrentIndex(0);
        cbDevListChange();
    } else {
        stSelDevInf->setStyleSheet("color: red;");
        stSelDevInf->setText(Q(Txt(18, "No devices found!")));
    }
}

void TSetting_F::cbDevListChange() {
    const int i = cbDevList->currentIndex();
    // Covers both an empty selection (-1) and a list box that is longer than gDeviceList, so no
    // entry outside the vector is read.
    if (i < 0 || i >= static_cast<int>(gDeviceList.size())) return;
    stSelDevInf->setText(Q(gDeviceList[static_cast<size_t>(i)].name));
    rbOnLine->setChecked(true);
}

void TSetting_F::cbDevListDropDown() { UpdateDevList(); }

// Scans for the ports present just before the list opens, so a newly plugged adapter appears. With
// "Show All Port" checked the full list stays as it is.
void TSetting_F::cbxPortDropDown() {
    if (cbShowAllPort->isChecked()) return;
    const QString kept = cbxPort->currentText();
    cbxPort->clear();
    try {
        // Its own scan: gDeviceList belongs to the USB device list.
        for (const std::string& e : UpdatePortDeviceList()) cbxPort->addItem(Q(e));
    } catch (...) {
        // The list stays as far as it was built.
    }
    // Selected by text, since a port's position changes with each scan. If the port is gone,
    // findText gives -1, the box is left without a choice and PortListIndex answers -1.
    cbxPort->setCurrentIndex(cbxPort->findText(kept));
}

void TSetting_F::cbShowAllPortClick() {
    if (cbShowAllPort->isChecked()) {
        const QString kept = cbxPort->currentText();
        cbxPort->clear();
        for (const std::string& name : AllComPortNames()) cbxPort->addItem(Q(name));
        cbxPort->setCurrentIndex(cbxPort->findText(kept));
    } else {
        cbxPortDropDown();
    }
}

// Reads the number out of the text, because the position in the shortened list says nothing about
// the port. "COM5" gives 4; an empty text, "COM0", a number above kMaxComPort or anything after
// the digits gives -1.
int TSetting_F::PortListIndex() const {
    const QString text = cbxPort->currentText();
    if (!text.startsWith("COM")) return -1;
    bool ok = false;
    const int com = text.mid(3).toInt(&ok);
    return ok && com >= 1 && com <= kMaxComPort ? com - 1 : -1;
}

// The counterpart of PortListIndex: index 4 selects "COM5". A port the list does not hold leaves
// the box without a selection; nothing is added.
void TSetting_F::SelectPort(int portIndex) {
    cbxPort->setCurrentIndex(cbxPort->findText("COM" + QString::number(portIndex + 1)));
}

// The state of one tab decides for both, so the two service pages appear and disappear together.
void TSetting_F::Action1Execute() {
    const bool show = !PageControl1->isTabVisible(PageControl1->indexOf(tsInstUSBDriver));
    PageControl1->setTabVisible(PageControl1->indexOf(tsInstUSBDriver), show);
    PageControl1->setTabVisible(PageControl1->indexOf(tsProperty), show);
}

void TSetting_F::BitBtn1Click() { OpenHelpTopic(PageControl1->currentWidget() == TabSheet_Lang ? 274 : 273); }

// Resets the stored settings and then lists what the store holds: its sections in the upper field,
// the keys whose name contains "def" in the lower one. The controls of the other pages are not
// reloaded here.
void TSetting_F::BitBtn3Click() {
    ResetSettingsToDefaults();
    IniStore s = IniSettings();
    Memo2->clear();
    Memo3->clear();
    if (!s) return;
    for (const std::string& section : s->ReadSections()) {
        Memo2->appendPlainText(Q(section));
        for (const std::string& key : s->ReadSection(section))
            if (key.find("def") != std::string::npos) Memo3->appendPlainText(Q(key));
    }
}

void TSetting_F::BitBtn5Click() { ScanComPorts(); }

void TSetting_F::cbShowHelpClick() { resize(cbShowHelp->isChecked() ? 825 : 393, 620); }

// The callbacks keep references to both windows, so neither may be destroyed while the other can
// still call. Once connected, the main window reaches the connection functions only through these
// routes.
void ConnectMainWindow(TMain_F& main, TSetting_F& setting) {
    main.showSettingsDialog = [&setting] { setting.exec(); };
    setting.onLanguageChanged = [&main] { main.ChangeLanguage(); };
    setting.hooks.applyLanguage = [&main] { main.ChangeLanguage(); };
    setting.hooks.releaseTuningPanel = [&main] {
        // Checked at the time of the call, so the main window may set or clear its function after
        // this connection was made.
        if (main.releaseTuningPanel) main.releaseTuningPanel();
    };
    setting.onMainWindowOutput = [&main](const CONNECT_OUTPUT& out) {
        if (out.mainCaption) main.setWindowTitle(Q(*out.mainCaption));
        if (out.onOffPicture) main.SetOnOffPicture(*out.onOffPicture);
    };
    // Checking the button in code does not send `clicked`, so neither the bridge scan nor the
    // clearing of the device list runs. The connection works with what the dialog's controls hold
    // at that moment.
    main.connectRoute = [&setting](bool online) {
        (online ? setting.rbOnLine : setting.rbOffLine)->setChecked(true);
        return setting.Connect();
    };
    main.applySettingRoute = [&setting] {
        setting.rbOnLine->setChecked(true);
        return setting.ApplySetting();
    };
    main.checkOffLine = [&setting] { setting.rbOffLine->setChecked(true); };
    // Every window in the stored language from the start; the main window
    // was built on the texts of file set 1. Nothing is connected yet: no
    // route runs, and the stored connection stays in gComm.
    if (!TextsOfLanguageLoaded(gLanguage.load())) {
        // The files are read here directly instead of through ApplyLanguage, which would call back
        // into the main window's language change.
        Reload_INI_File();
        LoadCaptions(&main);
        main.SetToolBarHints();
    }
    // Finds the right file set loaded by now, so it only sets the radio group and, if the choice
    // changed, the dialog's own texts.
    setting.ShowLanguage();
}

}  // namespace kivo
