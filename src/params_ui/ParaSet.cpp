/*
 * Edits one parameter in a modal dialog, which shows a sheet of fitting controls and translates
 * between their state and the raw number. SetParaSet ties the dialog to a parameter set; SetupPara
 * then fills the sheet through Prepare and runs the dialog. When the user moves a control, its
 * handler rebuilds the number, usually through Compose, which keeps nValue, ParaCopy and the value
 * box in step. While code moves the controls, m_busy is up and the handlers return at once. OK and
 * Write parse the value box again and check the texts of Results, since one sheet can set several
 * parameters.
 */
#include "params_ui/ParaSet.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <array>
#include <cstdio>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/DeviceID.h"
#include "params/ParaThread.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaListRules.h"
#include "params_ui/ParaSetParts.h"
#include "params_ui/ParaSetRules.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "platform/process/ProgramDir.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Pictures.h"

namespace kivo {

using namespace paraset;

// The one instance of the dialog, set by CreateParaSet and cleared by the destructor.
TParaSet_F* ParaSet_F = nullptr;
// When set, SetupPara calls this in place of exec() and returns its result, so the dialog can be
// driven without a modal loop.
std::function<int(TParaSet_F&)> TParaSet_F::showModal;

namespace {

constexpr const char* kSection = "ParaSet_F";

// Expects b from 0 to 15. Bit(0x0400, 10) is true.
bool Bit(std::uint16_t w, int b) { return (w >> b) & 1; }

// The combo item index of a bracket code; -1 when no item holds it.
int ItemOfCode(const QComboBox* c, int code) {
    // Items are found by the code in their text and not by their position, because a list may skip
    // codes. The first match wins, and the -1 for no match clears the choice when it is passed to
    // setCurrentIndex.
    for (int k = 0; k < c->count(); ++k)
        if (BracketCode(S(c->itemText(k))) == code) return k;
    return -1;
}

// The code of the chosen item; with no choice the value's own code `kept`.
int ChosenCode(const QComboBox* c, int kept) {
    // Two cases fall back to `kept`: nothing is chosen, or the chosen text holds no bracket code.
    // A value the list cannot show thus survives a change made in another control.
    const auto v = c->currentIndex() >= 0 ? BracketCode(S(c->currentText())) : std::nullopt;
    return v ? *v : kept;
}

// The digit sheets: a parameter, its groups and how each digit maps to an item.
struct DIGIT_SHEET {
    // Parameter group and number, the key DigitSheet searches by.
    int group, index;
    const char* items[3];  // item captions of X, Y, Z separated by '|'; null: none
    bool three[3];         // the group's third item stands for 3 ("[3]")
};
// In a plain group the position of an item is its digit, so the order of the captions matters.
// P1-74 shows the exception: its Y list ends in "[3]", and the flag makes the third item stand for
// 3 instead of 2. P2-27 has no X captions here because cbP227X supplies that digit.
constexpr DIGIT_SHEET kDigitSheets[] = {
    {1, 2, {"[0]|[1]", "[0]|[1]", nullptr}, {false, false, false}},
    {1,
     3,
     {"[0] : GMON1(+),AMON2(+)|[1] : GMON1(+),AMON2(-)|[2] : GMON1(-),AMON2(+)|[3] : GMON1(-),AMON2(-)", "0|1",
      nullptr},
     {false, false, false}},
    {1, 32, {"[0]|[1]", "[0]|[1]|[3]", nullptr}, {false, true, false}},
    {1, 48, {"0|1", "0|1", nullptr}, {false, false, false}},
    {1, 74, {"0|1", "[0]|[1]|[3]", "0|1"}, {false, true, false}},
    {2, 27, {nullptr, "[0]:b|[1]:a", nullptr}, {false, false, false}},
    {5, 15, {"[0]|[1]", "[0]|[1]", nullptr}, {false, false, false}},
};

// Null means that the parameter has no digit sheet; Prepare then goes on to its later cases, and
// DigitsChanged does nothing.
const DIGIT_SHEET* DigitSheet(int g, int i) {
    for (const DIGIT_SHEET& d : kDigitSheets)
        if (d.group == g && d.index == i) return &d;
    return nullptr;
}

// The R7 alarm entries of AlarmInf.ini in the program folder; malformed
// entries are left out and logged.
std::vector<SET_ITEM> R7Alarms() {
    // The file and the language are read anew on each call, so the list follows a change of either
    // one.
    CMemIniFile ini(GetProgramDir() + "/AlarmInf.ini");
    std::string skipped;
    auto items = AlarmItems(
        ini.ReadSections(), [&](const std::string& s, const std::string& k) { return ini.ReadString(s, k, ""); },
        gLanguage.load(), &skipped);
    if (!skipped.empty()) Log(skipped);
    return items;
}

// The limit is handed on to MonitorItems; the item chooser asks with 200 and the source list with
// 123. Without a caption store the section counts as empty, which is no error here.
std::vector<SET_ITEM> R7Monitors(int limit) {
    IniStore cap = IniCaption();
    std::string skipped;
    auto items = MonitorItems(
        cap ? cap->ReadSection("R7_Mon_Item") : std::vector<std::string>{}, limit,
        [](int n) { return GetCaptionMsg("R7_Mon_Item", n, "< Empty Item >"); }, &skipped);
    if (!skipped.empty()) Log(skipped);
    return items;
}

// The painter of the P0-46 bit grid.
class Sg1Painter : public QStyledItemDelegate {
public:
    // Passes the painting of each cell back to the form. The form pointer is only borrowed, and
    // the grid given as parent owns the delegate.
    Sg1Painter(const TParaSet_F* form, QObject* parent) : QStyledItemDelegate(parent), m_form(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        m_form->sg1DrawCell(painter, option, index);
    }

private:
    const TParaSet_F* m_form;
};

}  // namespace

// Builds the dialog on the first call and returns the same one afterwards, so the parent of a
// later call has no effect. Once the dialog is destroyed, the next call builds a new one.
TParaSet_F* CreateParaSet(QWidget* parent) {
    if (!ParaSet_F) ParaSet_F = new TParaSet_F(parent);
    return ParaSet_F;
}

// The order counts: FillSourceMon works on a list that BuildForm has to create first, and captions
// can be loaded only into controls that exist. A failure to load captions is logged and the dialog
// still opens.
TParaSet_F::TParaSet_F(QWidget* parent) : QDialog(parent) {
    setObjectName(kSection);
    setWindowTitle("Parameter Helper");
    setModal(true);
    BuildForm();
    FillSourceMon();
    try {
        LoadCaptions(this);
    } catch (const std::exception& e) {
        Log(std::string("ParaSet_F captions: ") + e.what());
    }
}

TParaSet_F::~TParaSet_F() {
    // The pointer is cleared only when it names this object, so destroying another instance would
    // not drop the shared one.
    if (ParaSet_F == this) ParaSet_F = nullptr;
}

// Adds an empty page. Its object name is the key by which Show finds it, so the name must be
// unique among the pages and match the text given to Show.
QWidget* TParaSet_F::AddSheet(const char* name) {
    auto* w = new QWidget(pcPages);
    w->setObjectName(name);
    pcPages->addWidget(w);
    return w;
}

// Builds every sheet once; Prepare later only fills and shows them. Lists with fixed items are
// filled before their signals are connected, because the first item added becomes the current one,
// and that change would run a handler before a parameter was prepared.
void TParaSet_F::BuildForm() {
    auto* top = new QVBoxLayout(this);
    auto* info = new QGridLayout;
    stName = Lbl(this, "stName");
    stAbr = Lbl(this, "stAbr");
    stUnit = Lbl(this, "stUnit");
    stMaxMin = Lbl(this, "stMaxMin");
    stDef = Lbl(this, "stDef");
    stDes = Lbl(this, "stDes");
    stDes->setWordWrap(true);
    st32bit = Lbl(this, "st32bit");
    imgReadOnly = Lbl(this, "imgReadOnly", "Read Only");
    imgServoOn = Lbl(this, "imgServoOn", "Servo Off Only");
    imgReboot = Lbl(this, "imgReboot", "Restart");
    imgRam = Lbl(this, "imgRam", "RAM");
    info->addWidget(stName, 0, 0, 1, 2);
    info->addWidget(stAbr, 0, 2);
    info->addWidget(stUnit, 0, 3);
    info->addWidget(stMaxMin, 1, 0);
    info->addWidget(stDef, 1, 1);
    info->addWidget(st32bit, 1, 2);
    auto* icons = new QHBoxLayout;
    for (QLabel* l : {imgReadOnly, imgServoOn, imgReboot, imgRam}) icons->addWidget(l);
    info->addLayout(icons, 1, 3);
    info->addWidget(stDes, 2, 0, 1, 4);
    top->addLayout(info);
    auto* valRow = new QHBoxLayout;
    stVal = Lbl(this, "stVal", "Value : ");
    edVal = Edit(this, "edVal");
    sstDes = Lbl(this, "sstDes");
    valRow->addWidget(stVal);
    valRow->addWidget(edVal);
    valRow->addWidget(sstDes, 1);
    top->addLayout(valRow);
    pcPages = new QStackedWidget(this);
    pcPages->setObjectName("pcPages");
    top->addWidget(pcPages, 1);

    // An empty page for parameters that are edited in the value box alone; Plain shows it.
    AddSheet("tsNone");

    {  // digit sheets
        QWidget* p = AddSheet("tsDigits");
        auto* l = new QHBoxLayout(p);
        // The three groups start without items. Prepare fills them from kDigitSheets, so one sheet
        // serves all parameters of that table.
        rgDigitX = Radio(p, "rgDigitX", "X", {});
        rgDigitY = Radio(p, "rgDigitY", "Y", {});
        rgDigitZ = Radio(p, "rgDigitZ", "Z", {});
        cbP227X = Combo(p, "cbP227X");
        // Nine items for the X digit of P2-27, where the item position is the digit; this list
        // takes the place of the X group there.
        cbP227X->addItems(Numbered("", 0, 8));
        l->addWidget(cbP227X);
        for (TRadioGroup* g : {rgDigitX, rgDigitY, rgDigitZ}) {
            l->addWidget(g);
            connect(g, &TRadioGroup::itemIndexChanged, this, [this] { DigitsChanged(); });
        }
        connect(cbP227X, &QComboBox::currentIndexChanged, this, [this] { DigitsChanged(); });
    }
    {  // P1-01
        QWidget* p = AddSheet("tsP101");
        auto* l = new QVBoxLayout(p);
        cbP101X = Combo(p, "cbP101X");
        rbP101Z_0 = new QRadioButton("[0]", p);
        rbP101Z_0->setObjectName("rbP101Z_0");
        rbP101Z_1 = new QRadioButton("[1]", p);
        rbP101Z_1->setObjectName("rbP101Z_1");
        rgP101U = Radio(p, "rgP101U", "U", {"[0]", "[1]"});
        for (QWidget* w : std::initializer_list<QWidget*>{cbP101X, rbP101Z_0, rbP101Z_1, rgP101U}) l->addWidget(w);
        connect(cbP101X, &QComboBox::currentIndexChanged, this, [this] { P101Changed(); });
        // One connection is enough for the pair: the two buttons exclude each other, so choosing
        // either one toggles this one. A second connection would compose the value twice.
        connect(rbP101Z_0, &QRadioButton::toggled, this, [this] { P101Changed(); });
        connect(rgP101U, &TRadioGroup::itemIndexChanged, this, [this] { P101Changed(); });
    }
    {  // P1-44 ... gears: each numerator over the common denominator P1-45, its ratio beside it
        QWidget* p = AddSheet("tsP144");
        auto* l = new QGridLayout(p);
        QLineEdit** boxes[5] = {&edP144, &edP145, &edP260, &edP261, &edP262};
        const char* names[5] = {"edP144", "edP145", "edP260", "edP261", "edP262"};
        const char* captions[5] = {"P1-44 :", "P1-45 :", "P2-60 :", "P2-61 :", "P2-62 :"};
        for (int k = 0; k < 5; ++k) {
            *boxes[k] = Edit(p, names[k]);
            // Skipping two letters turns the box name into the label name: "edP144" gives
            // "stP144".
            l->addWidget(Lbl(p, (std::string("st") + (names[k] + 2)).c_str(), captions[k]), k, 0);
            l->addWidget(*boxes[k], k, 1);
            connect(*boxes[k], &QLineEdit::textChanged, this, [this] { GearChanged(); });
        }
        // Only the three P2 gears repeat the denominator beside them. P1-44 stands directly above
        // the P1-45 box itself.
        QLabel** denominators[3] = {&stM_260, &stM_261, &stM_262};
        const char* dn[3] = {"stM_260", "stM_261", "stM_262"};
        for (int k = 0; k < 3; ++k) {
            l->addWidget(Lbl(p, (std::string("stDiv") + (dn[k] + 4)).c_str(), "/"), k + 2, 2);
            *denominators[k] = Lbl(p, dn[k]);
            l->addWidget(*denominators[k], k + 2, 3);
        }
        // stValG1 .. stValG4: P1-44, P2-60, P2-61 and P2-62 over P1-45.
        QLabel** ratios[4] = {&stValG1, &stValG2, &stValG3, &stValG4};
        const char* rn[4] = {"stValG1", "stValG2", "stValG3", "stValG4"};
        // Grid rows of the four ratios. Row 1 is left out because it holds P1-45, the denominator
        // of them all.
        const int rows[4] = {0, 2, 3, 4};
        for (int k = 0; k < 4; ++k) {
            *ratios[k] = Lbl(p, rn[k]);
            l->addWidget(*ratios[k], rows[k], 4);
        }
        l->setColumnStretch(4, 1);
        l->setRowStretch(5, 1);
    }
    {  // P2-10 ... input/output functions
        QWidget* p = AddSheet("tsP210");
        auto* l = new QVBoxLayout(p);
        // The list and the contact choice sit on a panel of their own, so Prepare can hide both at
        // once when the model has no function list for the parameter.
        paP210 = new QWidget(p);
        paP210->setObjectName("paP210");
        auto* pl = new QHBoxLayout(paP210);
        cbP210 = Combo(paP210, "cbP210");
        rgP210Z = Radio(paP210, "rgP210Z", "", {"[0]:b", "[1]:a"});
        pl->addWidget(cbP210, 1);
        pl->addWidget(rgP210Z);
        l->addWidget(paP210);
        connect(cbP210, &QComboBox::currentIndexChanged, this, [this] { P210Changed(); });
        connect(rgP210Z, &TRadioGroup::itemIndexChanged, this, [this] { P210Changed(); });
    }
    {  // P3-01 ... communication
        QWidget* p = AddSheet("tsP300");
        auto* l = new QFormLayout(p);
        // X and Y share these rates. The position in the list is the digit that is stored, so the
        // order must not change.
        const QStringList rates = {"0 : 4800", "1 : 9600", "2 : 19200", "3 : 38400", "4 : 57600", "5 : 115200"};
        stP301X = Lbl(p, "stP301X", "P3-05 X:");
        cbP301X = Combo(p, "cbP301X");
        cbP301X->addItems(rates);
        stP301Y = Lbl(p, "stP301Y", "Y :");
        cbP301Y = Combo(p, "cbP301Y");
        cbP301Y->addItems(rates);
        stP301Z = Lbl(p, "stP301Z", "Z :");
        cbP301Z = Combo(p, "cbP301Z");
        cbP301Z->addItems({"0 : 125 Kbit/s", "1 : 250 Kbit/s", "2 : 500 Kbit/s", "3 : 750 Kbit/s", "4 : 1.0 Mbit/s"});
        stP302 = Lbl(p, "stP302", "X :");
        cbP302 = Combo(p, "cbP302");
        cbP302->addItems({"0 : 7, N, 2(MODBUS, ASCII)", "1 : 7, E, 1(MODBUS, ASCII)", "2 : 7, O, 1(MODBUS, ASCII)",
                          "3 : 8, N, 2(MODBUS, ASCII)", "4 : 8, E, 1(MODBUS, ASCII)", "5 : 8, O, 1(MODBUS, ASCII)",
                          "6 : 8, N, 2(MODBUS, RTU)  ", "7 : 8, E, 1(MODBUS, RTU)  ", "8 : 8, O, 1(MODBUS, RTU)  "});
        rgP303 = Radio(p, "rgP303", "", {"[0]", "[1]"});
        rgP305 = Radio(p, "rgP305", "", {});
        l->addRow(stP301X, cbP301X);
        l->addRow(stP301Y, cbP301Y);
        l->addRow(stP301Z, cbP301Z);
        l->addRow(stP302, cbP302);
        l->addRow(rgP303);
        l->addRow(rgP305);
        for (QComboBox* c : {cbP301X, cbP301Y, cbP301Z})
            connect(c, &QComboBox::currentIndexChanged, this, [this] { P301Changed(); });
        // For P3-02 the item position is the whole value, unlike the X, Y and Z lists, which each
        // give one digit. The test for i >= 0 keeps a cleared list from composing -1.
        connect(cbP302, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (!m_busy && i >= 0) Compose(i);
        });
        for (TRadioGroup* g : {rgP303, rgP305})
            connect(g, &TRadioGroup::itemIndexChanged, this, [this](int i) {
                if (!m_busy && i >= 0) Compose(i);
            });
    }
    {  // P3-09
        QWidget* p = AddSheet("tsP309");
        auto* pl = new QVBoxLayout(p);
        paP309 = new QWidget(p);
        paP309->setObjectName("paP309");
        pl->addWidget(paP309);
        auto* l = new QHBoxLayout(paP309);
        edP309M = Edit(paP309, "edP309M");
        edP309D = Edit(paP309, "edP309D");
        edP309T = Edit(paP309, "edP309T");
        edP309E = Edit(paP309, "edP309E");
        // The boxes stand from the highest digit on the left to the lowest on the right, so the
        // row reads like the hexadecimal number.
        for (QLineEdit* e : {edP309E, edP309T, edP309D, edP309M}) {
            l->addWidget(e);
            connect(e, &QLineEdit::textChanged, this, [this] { P309Changed(); });
        }
    }
    {  // P4-00..P4-04 alarm history: low and high word
        QWidget* p = AddSheet("tsP400");
        auto* l = new QFormLayout(p);
        // Neither list has a handler: the alarm history is only shown, and a choice here does not
        // touch the value.
        cbP400L = Combo(p, "cbP400L");
        cbP400H = Combo(p, "cbP400H");
        stP400H = Lbl(p, "stP400H", "High Word :");
        l->addRow(Lbl(p, "stP400L", "Low Word :"), cbP400L);
        l->addRow(stP400H, cbP400H);
    }
    {  // P4-05 jog
        QWidget* p = AddSheet("tsP405");
        auto* l = new QHBoxLayout(p);
        rgP405 = Radio(p, "rgP405", "", {"0 : Stop Jog", "1~5000 : Jog Speed", "4998 : CCW", "4999 : CW"});
        edP405 = Edit(p, "edP405");
        l->addWidget(rgP405);
        l->addWidget(edP405);
        connect(rgP405, &TRadioGroup::itemIndexChanged, this, [this](int i) {
            if (m_busy) return;
            // Item 1 has no fixed text because its speed comes from edP405. The texts go straight
            // to the value box and not through Compose, so nValue follows only when ReadValueBox
            // parses the box. Item 2, for example, puts "4998" there.
            static const char* kTexts[4] = {"0", nullptr, "4998", "4999"};
            if (i == 1)
                edVal->setText(edP405->text());
            else if (i >= 0 && i < 4)
                edVal->setText(kTexts[i]);
        });
        connect(edP405, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (!m_busy) edVal->setText(t);
        });
    }
    {  // P4-07 ... bit display
        QWidget* p = AddSheet("tsP406");
        auto* l = new QVBoxLayout(p);
        // One row only; Prepare sets the number of columns to the number of bits it gets from
        // P406Grid.
        sgDIO = new QTableWidget(1, 1, p);
        sgDIO->setObjectName("sgDIO");
        sgDIO->verticalHeader()->hide();
        sgDIO->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(sgDIO);
    }
    {  // P4-10
        QWidget* p = AddSheet("tsP410");
        auto* l = new QHBoxLayout(p);
        rgP410 = Radio(p, "rgP410", "", Numbered("", 0, 6));
        bbP410 = new QPushButton("Donwload", p);
        bbP410->setObjectName("bbP410");
        stP410State = Lbl(p, "stP410State", "Servo is ON");
        l->addWidget(rgP410);
        l->addWidget(bbP410);
        l->addWidget(stP410State);
        connect(rgP410, &TRadioGroup::itemIndexChanged, this, [this](int i) {
            if (!m_busy && i >= 0) Compose(i);
        });
        connect(bbP410, &QPushButton::clicked, this, [this] { bbP410Click(); });
    }
    {  // P5-04
        QWidget* p = AddSheet("tsP504");
        auto* l = new QVBoxLayout(p);
        cbP5_04_X = Combo(p, "cbP5_04_X");
        // The item position is the X digit, 0 to 8, and the two lists below work the same way for
        // Y and Z. The order of the texts is therefore part of the value.
        cbP5_04_X->addItems(
            {"X=0: Forward homing, PL (positive limit) as the origin", "X=1: Reverse homing, NL (negative limit) as the origin",
             "X=2: Forward homing, ORG: OFF->ON as the origin",
             "X=3: Reverse homing, ORG: OFF->ON as the origin", "X=4: Forward, the Z pulse found directly as the origin",
             "X=5: Reverse, the Z pulse found directly as the origin", "X=6: Forward homing, ORG: ON->OFF as the origin",
             "X=7: Reverse homing, ORG: ON->OFF as the origin", "X=8: The present position defined as the origin"});
        cbP5_04_Y = Combo(p, "cbP5_04_Y");
        cbP5_04_Y->addItems({"Y=0: Go back to find Z", "Y=1: Find Z ahead, without going back", "Y=2: Never find Z"});
        cbP5_04_Z = Combo(p, "cbP5_04_Z");
        cbP5_04_Z->addItems({"Z=0: Show an error", "Z=1: Reverse the direction"});
        for (QComboBox* c : {cbP5_04_X, cbP5_04_Y, cbP5_04_Z}) {
            l->addWidget(c);
            connect(c, &QComboBox::currentIndexChanged, this, [this] { P504Changed(); });
        }
    }
    {  // P6-00, P6-01
        QWidget* p = AddSheet("tsP600");
        auto* l = new QFormLayout(p);
        cbP6_00_Path = Combo(p, "cbP6_00_Path");
        QStringList paths = {"0: STOP"};
        // The item position equals the path number, with STOP at 0 and PATH #63 last. The single
        // digits get a trailing blank to keep the same length.
        for (int k = 1; k <= 63; ++k) paths << QString("PATH #%1%2").arg(k).arg(k < 10 ? " " : "");
        cbP6_00_Path->addItems(paths);
        cbP6_00_Acc = Combo(p, "cbP6_00_Acc");
        cbP6_00_Acc->addItems(Numbered("ACC Time #", 0, 15));
        cbP6_00_Dec1 = Combo(p, "cbP6_00_Dec1");
        cbP6_00_Dec1->addItems(Numbered("DEC Time #", 0, 15));
        cbP6_00_Dec2 = Combo(p, "cbP6_00_Dec2");
        cbP6_00_Dec2->addItems(Numbered("DEC Time #", 0, 15));
        cbP6_00_Dly = Combo(p, "cbP6_00_Dly");
        cbP6_00_Dly->addItems(Numbered("Delay Time #", 0, 15));
        rgP6_00_Boot = Radio(p, "rgP6_00_Boot", "", {"0: No homing", "1: Start homing"});
        edP601 = Edit(p, "edP601");
        stP601_Range = Lbl(p, "stP601_Range");
        for (QComboBox* c : {cbP6_00_Path, cbP6_00_Acc, cbP6_00_Dec1, cbP6_00_Dec2, cbP6_00_Dly}) {
            l->addRow(c);
            connect(c, &QComboBox::currentIndexChanged, this, [this] { P600Changed(); });
        }
        l->addRow(rgP6_00_Boot);
        connect(rgP6_00_Boot, &TRadioGroup::itemIndexChanged, this, [this] { P600Changed(); });
        l->addRow(edP601, stP601_Range);
    }

    {  // P0-03 channels and P0-46 bits
        QWidget* p = AddSheet("tsP001");
        auto* l = new QVBoxLayout(p);
        // This sheet is shared by all group 0 parameters that pick from lists, and by the P0-46
        // bit grid. Prepare first resets it and then shows or hides its parts for each parameter,
        // so a control added here needs its place in that reset too.
        cbItemsX = Combo(p, "cbItemsX");
        cbItemsY = Combo(p, "cbItemsY");
        stX = Lbl(p, "stX", "X : ");
        stY = Lbl(p, "stY", "Y : ");
        stSetP017 = Lbl(p, "stSetP017");
        stP001Note = Lbl(p, "stP001Note");
        stP001Note->setWordWrap(true);
        Image1 = Lbl(p, "Image1");
        Memo1 = Lbl(p, "Memo1");
        Memo1->setWordWrap(true);
        Memo1->setStyleSheet("background-color: #C1FAA9");
        sg1 = new QTableWidget(16, 3, p);
        sg1->setObjectName("sg1");
        sg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        sg1->setColumnWidth(0, 30);
        sg1->setColumnWidth(1, 20);
        sg1->setColumnWidth(2, 320);
        sg1->setItemDelegate(m_sg1Painter = new Sg1Painter(this, sg1));
        ckSetP017 = new QCheckBox("Set the following parameter", p);
        ckSetP017->setObjectName("ckSetP017");
        bbSetP017 = new QPushButton("Set P0-17", p);
        bbSetP017->setObjectName("bbSetP017");
        l->addWidget(stSetP017);
        l->addWidget(ckSetP017);
        auto* rx = new QHBoxLayout;
        rx->addWidget(stX);
        rx->addWidget(cbItemsX, 1);
        rx->addWidget(bbSetP017);
        l->addLayout(rx);
        auto* ry = new QHBoxLayout;
        ry->addWidget(stY);
        ry->addWidget(cbItemsY, 1);
        l->addLayout(ry);
        l->addWidget(stP001Note);
        l->addWidget(Image1);
        l->addWidget(Memo1);
        // For the monitor values the list stays locked until the box is checked, since the choice
        // would be written to another parameter.
        connect(ckSetP017, &QCheckBox::clicked, this, [this] { cbItemsX->setEnabled(ckSetP017->isChecked()); });
        connect(bbSetP017, &QPushButton::clicked, this, [this] { bbSetP017Click(); });
        l->addWidget(sg1);
        connect(cbItemsX, &QComboBox::currentIndexChanged, this, [this](int k) {
            // The position is used as an index into m_items, so the two must be filled together in
            // the same order; the range is checked because Prepare fills the same list with other
            // texts for P0-03.
            if (m_busy || k < 0 || static_cast<size_t>(k) >= m_items.size()) return;
            // Item 0 of the alarm list is the reset entry, the only one of that list that changes
            // the value.
            if (nGroup == 0 && nIndex == 1 && k == 0) edVal->setText("0");  // alarm reset
            // The monitor selections take the code of the item at once. P0-09 to P0-13 are missing
            // on purpose from this range: they show a monitor value, and Results sends their
            // choice to the parameter eight numbers higher.
            if (nGroup == 0 && (nIndex == 2 || (nIndex >= 17 && nIndex <= 21)))
                edVal->setText(QString::number(m_items[static_cast<size_t>(k)].code));
            if (nGroup == 0 && nIndex == 2) ShowP002Picture();
        });
        // A second handler on cbItemsX beside the one above. Both run on each change, and the
        // tests on nGroup and nIndex decide which of them acts.
        for (QComboBox* c : {cbItemsX, cbItemsY})
            connect(c, &QComboBox::currentIndexChanged, this, [this] {
                if (m_busy || !(nGroup == 0 && nIndex == 3)) return;
                // A channel without choice keeps the value's digit.
                edVal->setText(Q(ComposeP003Text(ChosenItem(cbItemsX, Nib(nValue, 0)),
                                                 ChosenItem(cbItemsY, Nib(nValue, 1)))));
            });
    }
    {  // P0-25..P0-42 mapping pairs
        QWidget* p = AddSheet("tsP025_P042");
        auto* l = new QGridLayout(p);
        edVal1 = Edit(p, "edVal1");
        edV3 = Edit(p, "edV3");
        edV4 = Edit(p, "edV4");
        edVal2 = Edit(p, "edVal2");
        cbItems3 = Combo(p, "cbItems3");
        cbItems4 = Combo(p, "cbItems4");
        cbItems5 = Combo(p, "cbItems5");
        cbItems6 = Combo(p, "cbItems6");
        cbSameP025_035 = new QCheckBox("Set both", p);
        cbSameP025_035->setObjectName("cbSameP025_035");
        stHigh = Lbl(p, "stHigh");
        stLow = Lbl(p, "stLow");
        stP035 = Lbl(p, "stP035");
        stP045 = Lbl(p, "stP045");
        l->addWidget(stP035, 4, 0);
        l->addWidget(stP045, 4, 1, 1, 2);
        l->addWidget(stHigh, 5, 1, 1, 2);
        l->addWidget(stLow, 6, 1, 1, 2);
        l->addWidget(edVal1, 0, 0);
        l->addWidget(edV3, 1, 0);
        l->addWidget(edV4, 2, 0);
        l->addWidget(edVal2, 0, 1, 1, 2);
        l->addWidget(cbItems3, 1, 1);
        l->addWidget(cbItems4, 1, 2);
        l->addWidget(cbItems5, 2, 1);
        l->addWidget(cbItems6, 2, 2);
        l->addWidget(cbSameP025_035, 3, 0);
        BitBtn1 = new QPushButton("Write", p);
        BitBtn1->setObjectName("BitBtn1");
        BitBtn2 = new QPushButton("Set", p);
        BitBtn2->setObjectName("BitBtn2");
        l->addWidget(BitBtn1, 3, 1);
        l->addWidget(BitBtn2, 3, 2);
        connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
        connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
        // The edit boxes of this sheet report textEdited, which fires for typing but not for
        // setText. The handlers write into each other's boxes, and textChanged would answer those
        // writes as well.
        for (QLineEdit* e : {edV3, edV4}) connect(e, &QLineEdit::textEdited, this, [this, e] { MappingChanged(e); });
        connect(edVal1, &QLineEdit::textEdited, this, [this] { edVal1Change(); });
        connect(edVal2, &QLineEdit::textEdited, this, [this] { edVal2Change(); });
        connect(cbSameP025_035, &QCheckBox::clicked, this, [this] { cbSameP025_035Click(); });
        for (QComboBox* c : {cbItems3, cbItems4, cbItems5, cbItems6})
            connect(c, &QComboBox::currentIndexChanged, this, [this, c] { MappingChanged(c); });
    }
    {  // single choices and bit words
        QWidget* p = AddSheet("tsChoice");
        auto* l = new QHBoxLayout(p);
        rgChoice = Radio(p, "rgChoice", "", {});
        cbP249 = Combo(p, "cbP249");
        // The position is the stored number: 4 is shown as "[04] 1800 Hz" and 31 as "[1F] 100 Hz".
        // Exactly 32 entries are needed, since the loop below reads them all.
        static const int kHz[32] = {2500, 2250, 2100, 2000, 1800, 1600, 1500, 1400, 1300, 1200, 1100,
                                    1000, 950,  900,  850,  800,  750,  700,  650,  600,  550,  500,
                                    450,  400,  350,  300,  250,  200,  175,  150,  125,  100};
        for (int k = 0; k < 32; ++k)
            cbP249->addItem(QString::asprintf("[%02X] %d Hz", static_cast<unsigned>(k), kHz[k]));
        stJustInf = Lbl(p, "stJustInf");
        stJustInf->setWordWrap(true);
        l->addWidget(rgChoice);
        l->addWidget(cbP249);
        l->addWidget(stJustInf, 1);
        // One group for each bit of a 16-bit word, with rgBits[k] standing for bit k. Prepare
        // shows only those a parameter uses, and ChoiceChanged relies on the hidden ones being
        // marked as hidden.
        for (int k = 0; k < 16; ++k) {
            auto* g = Radio(p, "rgBit", QString::number(k), {"[0]", "[1]"});
            g->setObjectName(QString("rgBit%1").arg(k));
            rgBits.push_back(g);
            l->addWidget(g);
            connect(g, &TRadioGroup::itemIndexChanged, this, [this] { ChoiceChanged(); });
        }
        connect(rgChoice, &TRadioGroup::itemIndexChanged, this, [this] { ChoiceChanged(); });
        connect(cbP249, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(); });
    }
    {  // P5-39
        QWidget* p = AddSheet("tsP539");
        auto* l = new QGridLayout(p);
        cbP539X1 = new QCheckBox("X1 : ", p);
        cbP539X1->setObjectName("cbP539X1");
        cbP539X2 = new QCheckBox("X2 : ", p);
        cbP539X2->setObjectName("cbP539X2");
        cbP539X3 = new QCheckBox("X3 : ", p);
        cbP539X3->setObjectName("cbP539X3");
        rgP539Y = Radio(p, "rgP539Y", "P5-39 Y : axle source",
                        {"0 : Capture Disable", "1 : AUX ENC", "2 : Pulse Cmd", "3 : Main ENC"});
        rgP539Z = Radio(p, "rgP539Z", "P5-39 Z : Trigger Logic", {"0 : NO", "1 : NC"});
        edP539U = Edit(p, "edP539U");
        // This box sets a second parameter and has no handler; Results takes its text as it stands
        // when X1 is checked.
        edP576 = Edit(p, "edP576");
        l->addWidget(cbP539X1, 0, 0);
        l->addWidget(cbP539X2, 1, 0);
        l->addWidget(cbP539X3, 2, 0);
        l->addWidget(rgP539Y, 0, 1, 3, 1);
        l->addWidget(rgP539Z, 0, 2, 2, 1);
        l->addWidget(Lbl(p, "stP539U", "P5-39 U : Trigger Time Interval "), 3, 0);
        l->addWidget(edP539U, 3, 1);
        l->addWidget(Lbl(p, "stP539URange", "(0~15ms)"), 3, 2);
        l->addWidget(Lbl(p, "stP576", "P5-76 :"), 4, 0);
        l->addWidget(edP576, 4, 1);
        for (QCheckBox* c : {cbP539X1, cbP539X2, cbP539X3})
            connect(c, &QCheckBox::clicked, this, [this] { P539Changed(); });
        for (TRadioGroup* g : {rgP539Y, rgP539Z})
            connect(g, &TRadioGroup::itemIndexChanged, this, [this] { P539Changed(); });
        connect(edP539U, &QLineEdit::textEdited, this, [this] { P539Changed(); });
    }
    {  // P5-59
        QWidget* p = AddSheet("tsP559");
        auto* l = new QGridLayout(p);
        cbP559X1 = new QCheckBox("X1 : ", p);
        cbP559X1->setObjectName("cbP559X1");
        cbP559X2 = new QCheckBox("X2 : ", p);
        cbP559X2->setObjectName("cbP559X2");
        rgP559Y = Radio(p, "rgP559Y", "P5-59 Y : axle source",
                        {"0 : Capture Disable", "1 : AUX ENC", "2 : Pulse Cmd", "3 : Main ENC"});
        rgP559Z = Radio(p, "rgP559Z", "P5-59 Z : Trigger Logic", {"0 : NO", "1 : NC"});
        edP559CBA = Edit(p, "edP559CBA");
        l->addWidget(cbP559X1, 0, 0);
        l->addWidget(cbP559X2, 1, 0);
        l->addWidget(rgP559Y, 0, 1, 3, 1);
        l->addWidget(rgP559Z, 0, 2, 2, 1);
        l->addWidget(Lbl(p, "stP559CBA", "P5-59 CBA :  Output pulse (ms)"), 3, 0);
        l->addWidget(edP559CBA, 3, 1);
        l->addWidget(Lbl(p, "stP559CBARange", "(1~4095)"), 3, 2);
        for (QCheckBox* c : {cbP559X1, cbP559X2}) connect(c, &QCheckBox::clicked, this, [this] { P559Changed(); });
        for (TRadioGroup* g : {rgP559Y, rgP559Z})
            connect(g, &TRadioGroup::itemIndexChanged, this, [this] { P559Changed(); });
        connect(edP559CBA, &QLineEdit::textEdited, this, [this] { P559Changed(); });
    }
    {  // P5-88
        QWidget* p = AddSheet("tsP588");
        auto* l = new QGridLayout(p);
        gbP588_Y =
            Radio(p, "gbP588_Y", "Y", {"0 : CAP axis", "1 : AUX  ENC", "2 : Pulse Cmd", "3 : PR command", "4 : Time axis (1ms)"});
        gbP588_Z = Radio(p, "gbP588_Z", "Z", {"0: At once", "1: DI -CAM ON", "2: Any point of the capture axis"});
        cbP588_U_0 = new QCheckBox("0: Stay engaged", p);
        cbP588_U_0->setObjectName("cbP588_U_0");
        cbP588_U_1 = new QCheckBox("1: DI-CAM OFF", p);
        cbP588_U_1->setObjectName("cbP588_U_1");
        cbP588_U_2 = new QCheckBox("2: Master axis past the set travel ECRD (incremental)                     , the sign gives the direction", p);
        cbP588_U_2->setObjectName("cbP588_U_2");
        cbP588_U_8 = new QCheckBox("8 : Cam off after disengaging", p);
        cbP588_U_8->setObjectName("cbP588_U_8");
        rgP588_U2 =
            Radio(p, "rgP588_U2", "",
                  {"2: Escap to stop status. Stop position is  precise!", "4: Escap to lead state, lead value is",
                   "6: Escap to stop status, and keep velocity continually."});
        cbP588_BA = Combo(p, "cbP588_BA");
        // Item 0 means no path, and from 1 on the position is the PR number, so 64 items cover 0
        // to 63.
        cbP588_BA->addItem("0:N/A");
        for (int k = 1; k <= 63; ++k) cbP588_BA->addItem(QString::asprintf("PR%02d", k));
        edP589 = Edit(p, "edP589");
        edP592V = Edit(p, "edP592V");
        l->addWidget(gbP588_Y, 0, 0, 3, 1);
        l->addWidget(gbP588_Z, 0, 1, 3, 1);
        l->addWidget(cbP588_U_0, 0, 2);
        l->addWidget(cbP588_U_1, 1, 2);
        l->addWidget(cbP588_U_2, 2, 2);
        l->addWidget(rgP588_U2, 3, 2);
        l->addWidget(cbP588_U_8, 4, 2);
        l->addWidget(cbP588_BA, 3, 0);
        l->addWidget(edP589, 4, 0);
        l->addWidget(edP592V, 4, 1);
        for (QCheckBox* c : {cbP588_U_0, cbP588_U_1, cbP588_U_2, cbP588_U_8})
            connect(c, &QCheckBox::clicked, this, [this] { P588Changed(); });
        for (TRadioGroup* g : {gbP588_Y, gbP588_Z, rgP588_U2})
            connect(g, &TRadioGroup::itemIndexChanged, this, [this] { P588Changed(); });
        connect(cbP588_BA, &QComboBox::currentIndexChanged, this, [this] { P588Changed(); });
    }
    {  // P5-03: seven lists of the acceleration table
        QWidget* p = AddSheet("tsP503");
        auto* l = new QFormLayout(p);
        // The position in this array links a list to its entry in the array of PrepareP503.
        // Prepare and P503Changed repeat the same order, so all three have to change together.
        QComboBox** lists[7] = {&cbP503X, &cbP503Y, &cbP503Z, &cbP503W, &cbP503A, &cbP503B, &cbP503D};
        static const char* kNames[7] = {"cbP503X", "cbP503Y", "cbP503Z", "cbP503W", "cbP503A", "cbP503B", "cbP503D"};
        static const char* kLbl[7] = {"X : PL", "Y : NL", "Z : SPL", "W : SNL", "A : OVF", "B : CTO", "D : STP"};
        for (int k = 0; k < 7; ++k) {
            *lists[k] = Combo(p, kNames[k]);
            l->addRow(Lbl(p, (std::string("st") + (kNames[k] + 2)).c_str(), kLbl[k]), *lists[k]);
            connect(*lists[k], &QComboBox::currentIndexChanged, this, [this] { P503Changed(); });
        }
    }
    {  // P5-98, P5-99: the four event lists of the edited one
        QWidget* p = AddSheet("tsP598");
        auto* l = new QGridLayout(p);
        static const char kPart[4] = {'X', 'Y', 'Z', 'U'};
        for (int k = 0; k < 4; ++k) {
            // Both parameters have their lists on this one sheet, in rows 0 to 3 and 4 to 7; the Z
            // list of P5-99 lands in row 6. Prepare hides the four that are not being edited.
            for (int which = 0; which < 2; ++which) {
                const std::string name = std::string(which ? "P5_99_" : "P5_98_") + kPart[k];
                QComboBox* c = Combo(p, ("cb" + name).c_str());
                QLabel* t = Lbl(p, ("st" + name).c_str(), QString("%1 :").arg(kPart[k]));
                (which ? cbP5_99 : cbP5_98)[k] = c;
                (which ? stP5_99 : stP5_98)[k] = t;
                l->addWidget(t, which * 4 + k, 0);
                l->addWidget(c, which * 4 + k, 1);
                connect(c, &QComboBox::currentIndexChanged, this, [this] { P598Changed(); });
            }
        }
    }

    {  // notch filters: three pairs of boxes, each named with its range, and P2-47
        QWidget* p = AddSheet("tsP223P247");
        auto* l = new QVBoxLayout(p);
        paP223 = new QWidget(p);
        paP223->setObjectName("paP223");
        auto* g = new QGridLayout(paP223);
        QLineEdit** boxes[6] = {&edP223, &edP224, &edP243, &edP244, &edP245, &edP246};
        QLabel** ranges[6] = {&stRangP223, &stRangP224, &stRangP243, &stRangP244, &stRangP245, &stRangP246};
        const char* names[6] = {"P223", "P224", "P243", "P244", "P245", "P246"};
        const char* captions[6] = {"P2-23 :", "P2-24 :", "P2-43 :", "P2-44 :", "P2-45 :", "P2-46 :"};
        for (int k = 0; k < 6; ++k) {
            // Two filters per row, three grid columns each. For k = 3, which is P2-44, this gives
            // row 1 and column 3, so label, box and range take columns 3, 4 and 5. Column 6 stays
            // free for the check boxes.
            const int row = k / 2, col = (k % 2) * 3;
            const std::string n = names[k];
            g->addWidget(Lbl(paP223, ("st" + n).c_str(), captions[k]), row, col);
            *boxes[k] = Edit(paP223, ("ed" + n).c_str());
            g->addWidget(*boxes[k], row, col + 1);
            *ranges[k] = Lbl(paP223, ("stRang" + n).c_str());
            g->addWidget(*ranges[k], row, col + 2);
        }
        QCheckBox** checks[3] = {&cbP224, &cbP244, &cbP246};
        const char* cn[3] = {"cbP224", "cbP244", "cbP246"};
        for (int k = 0; k < 3; ++k) {
            *checks[k] = new QCheckBox("0", paP223);
            (*checks[k])->setObjectName(cn[k]);
            g->addWidget(*checks[k], k, 6);
            // Picks the second box of the row: 1, 3 and 5 are P2-24, P2-44 and P2-46.
            QLineEdit* second = *boxes[k * 2 + 1];
            QCheckBox* box = *checks[k];
            // Checking writes 0 into the box and locks it; unchecking only unlocks it, so the 0
            // stays until something else is typed. The two pointers are captured by value because
            // the loop variables are gone when the click comes.
            connect(box, &QCheckBox::clicked, this, [box, second] {
                if (box->isChecked()) second->setText("0");
                second->setEnabled(!box->isChecked());
            });
        }
        g->addWidget(Lbl(paP223, "stP247", "P2-47 :"), 3, 0);
        rbP247X0 = new QRadioButton("0", paP223);
        rbP247X0->setObjectName("rbP247X0");
        rbP247X1 = new QRadioButton("1", paP223);
        rbP247X1->setObjectName("rbP247X1");
        rbP247X2 = new QRadioButton("2", paP223);
        rbP247X2->setObjectName("rbP247X2");
        auto* x = new QHBoxLayout;
        for (QRadioButton* r : {rbP247X0, rbP247X1, rbP247X2}) x->addWidget(r);
        x->addStretch();
        g->addLayout(x, 3, 1, 1, 6);
        g->setColumnStretch(7, 1);
        l->addWidget(paP223);
        l->addStretch();
    }
    {  // P1-00
        QWidget* p = AddSheet("tsP100");
        auto* l = new QHBoxLayout(p);
        auto* pics = new QVBoxLayout;
        // The buttons are numbered from 1, as P100Button counts them, which leaves 0 free for a
        // value that matches none.
        for (int k = 0; k < 6; ++k) {
            rbP100X[k] = new QRadioButton(QString("X%1").arg(k + 1), p);
            rbP100X[k]->setObjectName(QString("rbP100X_%1").arg(k + 1));
            pics->addWidget(rbP100X[k]);
            connect(rbP100X[k], &QRadioButton::clicked, this, [this] { P100Changed(); });
        }
        l->addLayout(pics);
        rgP100Y = Radio(p, "rgP100Y", "Y", {"[0]", "[1]", "[2]", "[3]"});
        rgP100U = Radio(p, "rgP100U", "U", {"[0]", "[1]"});
        l->addWidget(rgP100Y);
        l->addWidget(rgP100U);
        for (TRadioGroup* r : {rgP100Y, rgP100U})
            connect(r, &TRadioGroup::itemIndexChanged, this, [this] { P100Changed(); });
    }

    BuildP602();

    auto* bottom = new QHBoxLayout;
    bbOK = new QPushButton("OK", this);
    bbOK->setObjectName("bbOK");
    bbCancel = new QPushButton("Cancel", this);
    bbCancel->setObjectName("bbCancel");
    bbWrite = new QPushButton("Write To Servo", this);
    bbWrite->setObjectName("bbWrite");
    bbPH = new QPushButton("Help", this);
    bbPH->setObjectName("bbPH");
    BitBtn3 = new QPushButton("Reload", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->hide();
    bottom->addWidget(bbPH);
    bottom->addWidget(BitBtn3);
    bottom->addStretch();
    bottom->addWidget(bbWrite);
    bottom->addWidget(bbOK);
    bottom->addWidget(bbCancel);
    top->addLayout(bottom);
    connect(bbOK, &QPushButton::clicked, this, [this] { bbOKClick(); });
    connect(bbWrite, &QPushButton::clicked, this, [this] { bbWriteClick(); });
    // Cancel ends with 2, OK and Write end with 1, and SetupPara returns 7 when the sheet could
    // not be prepared. Esc ends with QDialog's own 0, so only 1 means that values were accepted.
    connect(bbCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(bbPH, &QPushButton::clicked, this, [this] { bbPHClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

// The set is borrowed and nothing here deletes it, so it must stay alive while the dialog is in
// use. Only mode 1 offers writing to the drive, and Prepare hides that button again for a
// read-only parameter.
void TParaSet_F::SetParaSet(PARA_CLASS* set, int mode) {
    pParaSet = set;
    nMode = mode;
    bbWrite->setVisible(mode == 1);
}

std::string TParaSet_F::SheetName() const { return m_sheet; }

// Without a set the code is 0; the model tests then run on that number.
int TParaSet_F::Model() const { return pParaSet ? pParaSet->Device.DeviceTypeCode() : 0; }

// GetPara takes a position in the group, so the number of the parameter is looked up first. A
// parameter that is missing gives 0, just like one that holds 0; use SetRecOf where that
// difference counts.
std::int64_t TParaSet_F::SetValueOf(int g, int i) const {
    int pos = -1;
    if (!pParaSet || !CParaThread::Find_Para_Index(nullptr, pParaSet, g, i, pos)) return 0;
    const CPara_Info* r = pParaSet->GetPara(g, pos);
    return r ? r->GetValue() : 0;
}

// The counterpart of SetValueOf for texts; a parameter the set does not have gives an empty text.
std::string TParaSet_F::SetTextOf(int g, int i) const {
    int pos = -1;
    if (!pParaSet || !CParaThread::Find_Para_Index(nullptr, pParaSet, g, i, pos)) return {};
    const CPara_Info* r = pParaSet->GetPara(g, pos);
    return r ? r->GetValueText() : std::string();
}

// The common way out of the sheet handlers. ParaCopy supplies the text format, and only the low 32
// bits go into it, so 0xF0000000 becomes the negative number with the same bits. It does not look
// at m_busy, so that test belongs in the handler.
void TParaSet_F::Compose(std::int64_t v) {
    nValue = v;
    ParaCopy.SetValue(static_cast<std::int32_t>(v & 0xFFFFFFFF));
    edVal->setText(Q(ParaCopy.GetValueText()));
}

// The name is remembered because Results needs to know which sheet is up: the same parameter can
// have a full sheet on one model and the plain one on another.
void TParaSet_F::Show(const char* sheet) {
    m_sheet = sheet;
    QWidget* shown = pcPages->findChild<QWidget*>(sheet, Qt::FindDirectChildrenOnly);
    if (!shown) return;
    // Only the shown sheet counts for the dialog's size: a wide sheet of
    // another row does not stretch this one.
    for (int k = 0; k < pcPages->count(); ++k) {
        QWidget* w = pcPages->widget(k);
        w->setSizePolicy(w == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                         w == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    pcPages->setCurrentWidget(shown);
}

// Opens the value box for typing. No control composes a value on this sheet, so what is typed is
// first looked at by ReadValueBox.
void TParaSet_F::Plain(const std::string& note) {
    Show("tsNone");
    edVal->setReadOnly(false);
    sstDes->setText(Q(note));
}

void TParaSet_F::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    PlaceInWorkArea(*this);
}

// Shows the dialog for one record and returns its closing code, or 7 after a message when Prepare
// throws or no set was given. SetParaSet has to be called before.
int TParaSet_F::SetupPara(const CPara_Info& rec) {
    try {
        if (!pParaSet) throw KivoError("No parameter set to edit!");
        Prepare(rec);
    } catch (const std::exception& e) {
        // Say why instead of silently not showing the dialog.
        ShowMsg(e.what());
        return 7;
    }
    // Runs after Prepare because it adapts captions and the source list to the current model and
    // language.
    FormActivate();
    if (showModal) return showModal(*this);
    return exec();
}

// Fills the head of the dialog and then looks for the sheet of the parameter. The cases are tried
// from top to bottom and each one returns, so a special case must stand above a general one: P6-00
// and P6-01 are taken before the rest of group 6 goes to PrepareP602. A parameter that fits none
// gets the plain value box.
void TParaSet_F::Prepare(const CPara_Info& rec) {
    // This blocks the signals of the dialog itself and not those of its controls. The handlers of
    // the controls are held off by m_busy.
    const QSignalBlocker block(this);
    m_busy = true;
    // Lowers m_busy on every return and also when a case throws. Without it, one failed
    // preparation would leave all handlers dead.
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{m_busy};

    ParaCopy = rec;
    m_restorePdef = false;
    resize(700, 409);
    const int g = rec.nGroup, i = rec.nIndex;
    nGroup = g;
    nIndex = i;
    nValue = rec.GetValue();
    bWriteToDrive = false;
    // PsModel groups several device types; where one exact type matters, the code below compares
    // Model() as well.
    const PsModel m = PsModelOf(Model());
    stName->setText(Q(rec.GetName()));
    stAbr->setText(Q(GetParaDefText(5, g, i)));
    stUnit->setText(Q(GetParaDefText(8, g, i)));
    stMaxMin->setText(Q(rec.GetMinText() + " ~ " + rec.GetMaxText()));
    stDef->setText(Q(rec.GetDefaultText()));
    int pos = -1;
    stDes->setText(CParaThread::Find_Para_Index(nullptr, pParaSet, g, i, pos) ? Q(pParaSet->GetDescription(g, pos))
                                                                              : QString());
    // The bits of this word mean different things in the two layouts: read-only is bit 10 in the
    // new one and bit 5 in the old one. In the old layout the other icons come from combinations.
    // With 0x0018, bits 3 and 4 are set, so the restart icon shows, while the servo icon and the
    // RAM icon stay hidden.
    const std::uint16_t a = rec.GetAttr708();
    const bool n = rec.bNewLayout, ro = n ? Bit(a, 10) : Bit(a, 5);
    imgReadOnly->setVisible(ro);
    imgServoOn->setVisible(n ? Bit(a, 8) : (!Bit(a, 4) && !ro));
    imgReboot->setVisible(n ? Bit(a, 9) : (!Bit(a, 2) && Bit(a, 3) && !ro));
    imgRam->setVisible((n ? Bit(a, 11) : (Bit(a, 2) && !Bit(a, 3) && !ro)) || (n && Bit(a, 5)));
    // Only the new layout can mark a parameter as 32 bits wide; a record in the old layout reads
    // "16bit" here.
    st32bit->setText(n && Bit(a, 13) ? "32bit" : "16bit");
    bbWrite->setVisible(nMode == 1 && !ro);
    stVal->setText("Value : ");
    stVal->show();
    edVal->setText(Q(rec.GetValueText()));
    edVal->show();
    // The box is locked by default, since most sheets compose the number themselves. The cases
    // that need typing unlock it, and it has to be locked again here because the dialog is reused.
    edVal->setReadOnly(true);
    sstDes->clear();
    // The shared sheet of group 0 starts plain.
    Fill(cbItemsX, {});
    Fill(cbItemsY, {});
    for (QWidget* x : std::initializer_list<QWidget*>{bbSetP017, Image1, sg1, Memo1, stSetP017, ckSetP017}) x->hide();
    for (QWidget* x : std::initializer_list<QWidget*>{cbItemsX, stP001Note, stX, stY, cbItemsY}) x->show();
    cbItemsX->setEnabled(true);
    stX->setText("X : ");
    stY->setText("Y : ");
    resize(700, 410);
    const std::int64_t v = rec.GetValue();
    const std::string restartNote = GetMsg(kSection, 1, "Set 0 to disable this function.");

    if (g == 1 && i == 0) {
        rgP100Y->setItemIndex(Nib(v, 1));
        rgP100U->setItemIndex(Nib(v, 3) ? 1 : 0);
        const int b = P100Button(v);
        for (int k = 0; k < 6; ++k) {
            // A button in an exclusive group cannot be unchecked by setChecked(false) while it is
            // the chosen one. The exclusion is lifted for a moment, so that a value without a
            // matching picture leaves all six unchecked.
            rbP100X[k]->setAutoExclusive(false);
            rbP100X[k]->setChecked(k + 1 == b);
            rbP100X[k]->setAutoExclusive(true);
        }
        resize(700, 450);
        Show("tsP100");
        return;
    }
    if (g == 2 && (i == 23 || i == 24 || (i >= 43 && i <= 47))) {
        // The test on the exact type singles out the other members of the R7 family: they get
        // neither the panel nor an open value box. The R and T models lose the panel too but may
        // type the value.
        if (m == PsModel::R7 && Model() != DEV_R7) {
            paP223->hide();
        } else if (m == PsModel::R || m == PsModel::T) {
            paP223->hide();
            edVal->setReadOnly(false);
        } else {
            paP223->show();
            stVal->hide();
            edVal->hide();
            // The numbers stand in the same order as the boxes and the ranges, with the second of
            // each pair at 1, 3 and 5. The check box loop reaches them through k * 2 + 1.
            const int idx[6] = {23, 24, 43, 44, 45, 46};
            QLineEdit* boxes[6] = {edP223, edP224, edP243, edP244, edP245, edP246};
            QLabel* ranges[6] = {stRangP223, stRangP224, stRangP243, stRangP244, stRangP245, stRangP246};
            for (int k = 0; k < 6; ++k) {
                boxes[k]->setText(Q(SetTextOf(2, idx[k])));
                const CPara_Info* r = SetRecOf(2, idx[k]);
                ranges[k]->setText(r ? Q(r->GetMinText() + "~" + r->GetMaxText()) : QString());
            }
            QCheckBox* checks[3] = {cbP224, cbP244, cbP246};
            for (int k = 0; k < 3; ++k) {
                checks[k]->setChecked(SetValueOf(2, idx[k * 2 + 1]) == 0);
                boxes[k * 2 + 1]->setEnabled(!checks[k]->isChecked());
            }
            const std::int64_t p247 = SetValueOf(2, 47);
            // Lifted so that a P2-47 outside 0 to 2 shows no button. GetPageValue then returns
            // nothing, and Results leaves that parameter out.
            rbP247X0->setAutoExclusive(false);
            rbP247X1->setAutoExclusive(false);
            rbP247X2->setAutoExclusive(false);
            rbP247X0->setChecked(p247 == 0);
            rbP247X1->setChecked(p247 == 1);
            rbP247X2->setChecked(p247 == 2);
            for (QRadioButton* r : {rbP247X0, rbP247X1, rbP247X2}) r->setAutoExclusive(true);
        }
        Show("tsP223P247");
        return;
    }
    if (const DIGIT_SHEET* d = DigitSheet(g, i)) {
        // P2-27 is read from the set, the other parameters from the record passed in.
        const std::int64_t src = g == 2 && i == 27 ? SetValueOf(2, 27) : v;
        TRadioGroup* groups[3] = {rgDigitX, rgDigitY, rgDigitZ};
        const bool t7 = m == PsModel::T7;
        for (int k = 0; k < 3; ++k) {
            const bool shown =
                d->items[k] && !(t7 && ((g == 1 && (i == 48 || i == 74)))) && !(g == 1 && i == 32 && k == 0 && !t7);
            // The items are replaced before the choice is made, because the groups still hold
            // those of the last parameter.
            groups[k]->setItems(d->items[k] ? Q(d->items[k]).split('|') : QStringList());
            groups[k]->setVisible(shown);
            const int digit = Nib(src, k);
            // With P1-32 at 0x31 the Y digit is 3, which is the third item and not a fourth, hence
            // the translation in groups with that flag.
            groups[k]->setItemIndex(d->three[k] ? ThreeItemIndex(digit) : digit);
        }
        cbP227X->setVisible(g == 2 && i == 27);
        // The list ends at 8, so a higher digit shows no choice; DigitsChanged then keeps the
        // digit of the value.
        cbP227X->setCurrentIndex(Nib(src, 0) <= 8 ? Nib(src, 0) : -1);
        Show("tsDigits");
        return;
    }
    if (g == 1 && i == 1) {
        QStringList items;
        for (int k = 0; k < P101ItemCount(m); ++k)
            items << Q(GetSysMsg(P101Section(m), k, "[" + std::to_string(k) + "]"));
        // Every text is checked before the list is filled, because choosing and composing go by
        // the code in the text. One text without a code would make an item that cannot be stored,
        // so the sheet is refused with a message.
        for (const QString& it : items)
            if (!BracketCode(S(it))) throw KivoError("The control mode text \"" + S(it) + "\" holds no code!");
        Fill(cbP101X, items);
        const P101Parts p = PrepareP101(m, v);
        cbP101X->setCurrentIndex(ItemOfCode(cbP101X, p.code));
        (p.z ? rbP101Z_1 : rbP101Z_0)->setChecked(true);
        rgP101U->setVisible(p.uShown);
        rgP101U->setItemIndex(p.u);
        Show("tsP101");
        return;
    }
    if ((g == 1 && (i == 6 || i == 7 || i == 8)) || (g == 2 && (i == 25 || i == 26 || i == 28)) || (g == 3 && i == 4))
        return Plain(restartNote);
    // Any of these five opens the whole gear sheet. The value box is hidden because the five boxes
    // hold the texts that Results hands over.
    if ((g == 1 && (i == 44 || i == 45)) || (g == 2 && i >= 60 && i <= 62)) {
        stVal->hide();
        edVal->hide();
        edP144->setText(Q(SetTextOf(1, 44)));
        edP145->setText(Q(SetTextOf(1, 45)));
        edP260->setText(Q(SetTextOf(2, 60)));
        edP261->setText(Q(SetTextOf(2, 61)));
        edP262->setText(Q(SetTextOf(2, 62)));
        for (QLabel* d : {stM_260, stM_261, stM_262}) d->setText(edP145->text());
        for (QLabel* r : {stValG1, stValG2, stValG3, stValG4}) r->clear();
        Show("tsP144");
        // The flag is lowered early so that GearChanged does its work and fills in the ratios. The
        // guard lowering it again on return does no harm.
        m_busy = false;
        GearChanged();
        return;
    }
    if (g == 2 && ((i >= 10 && i <= 22) || (i >= 36 && i <= 41))) {
        // An empty section means that the model has no function list for this input or output. The
        // panel is hidden then, and only some models get the value box opened.
        const std::string section = DioSection(m, g, i);
        if (section.empty()) {
            paP210->hide();
            if (i >= 36 && (m == PsModel::R || (m == PsModel::T && i <= 38))) edVal->setReadOnly(false);
            Show("tsP210");
            return;
        }
        QStringList items;
        // Inputs and outputs differ in how many entries they have, and the section name tells
        // which kind this is.
        const bool output = section.find("_DO_") != std::string::npos;
        for (const std::string& t : FunctionListTexts([&](int k) { return GetSysMsg(section, k, ""); }, 100,
                                                      DioEntryCount(m, output))) {
            if (!BracketCode(t)) throw KivoError("The function text \"" + t + "\" holds no code!");
            items << Q(t);
        }
        Fill(cbP210, items);
        const DioParts p = PrepareDio(v);
        // A code that the list does not know gives no choice; P210Changed keeps that code while
        // only the contact is changed.
        cbP210->setCurrentIndex(ItemOfCode(cbP210, p.code));
        rgP210Z->setItemIndex(p.contact);
        paP210->show();
        Show("tsP210");
        return;
    }
    if (g == 3 && (i == 1 || i == 2 || i == 3 || i == 5)) {
        stP301X->setVisible(i == 1);
        cbP301X->setVisible(i == 1);
        stP301Y->setVisible(m == PsModel::T7);
        cbP301Y->setVisible(m == PsModel::T7);
        stP301Z->setVisible(m == PsModel::R7 && Model() == DEV_R7 && i == 1);
        cbP301Z->setVisible(m == PsModel::R7 && Model() == DEV_R7 && i == 1);
        stP302->setVisible(i == 2);
        cbP302->setVisible(i == 2);
        rgP303->setVisible(i == 3);
        QStringList p305;
        // The interface choices depend on the exact type. The position is the stored value, so 1
        // means 422 in one list and 485 in another. Other types get an empty group.
        if (Model() == DEV_R)
            p305 = {"0: 232", "1: 422", "2: 485"};
        else if (Model() == DEV_R7)
            p305 = {"0: 232", "1: 485"};
        else if (Model() == DEV_T7)
            p305 = {"0: 232 MODBUS", Q("1: 232 " + GetMsg(kSection, 305, "with PC Software"))};
        rgP305->setItems(p305);
        rgP305->setVisible(i == 5);
        // A digit beyond the end of its list shows no choice. With six rates, a digit of 9 clears
        // the list, and P301Changed still keeps the 9 when another list is used.
        cbP301X->setCurrentIndex(Nib(v, 0) < cbP301X->count() ? Nib(v, 0) : -1);
        cbP301Y->setCurrentIndex(Nib(v, 1) < cbP301Y->count() ? Nib(v, 1) : -1);
        cbP301Z->setCurrentIndex(Nib(v, 2) < cbP301Z->count() ? Nib(v, 2) : -1);
        cbP302->setCurrentIndex(Nib(v, 0) < cbP302->count() ? Nib(v, 0) : -1);
        rgP303->setItemIndex(Nib(v, 0));
        if (i == 5) rgP305->setItemIndex(Nib(v, 0));
        Show("tsP300");
        return;
    }
    if (g == 3 && i == 9) {
        QLineEdit* boxes[4] = {edP309M, edP309D, edP309T, edP309E};
        // Each box shows one hexadecimal digit as a decimal number: 0x00A5 gives 5, 10, 0 and 0
        // from M to E.
        for (int k = 0; k < 4; ++k) boxes[k]->setText(QString::number(Nib(v, k)));
        paP309->setVisible(m != PsModel::T7);
        Show("tsP309");
        return;
    }
    if (g == 4 && i == 5) {
        const int item = P405Item(v);
        rgP405->setItemIndex(item);
        if (item == 1) edP405->setText(QString::number(v));
        Show("tsP405");
        return;
    }
    if (g == 4 && i >= 7 && i <= 9) {
        const BitGrid grid = P406Grid(i, v);
        const int cols = static_cast<int>(grid.cells.size());
        sgDIO->setColumnCount(cols);
        QStringList header;
        for (const std::string& h : grid.header) header << Q(h);
        sgDIO->setHorizontalHeaderLabels(header);
        for (int c = 0; c < cols; ++c) {
            sgDIO->setColumnWidth(c, 35);
            sgDIO->setItem(0, c, new QTableWidgetItem(Q(grid.cells[static_cast<size_t>(c)])));
        }
        // Makes the grid just wide enough for its cells: eight of them give 36 * 8 + 4 = 292
        // pixels.
        sgDIO->setFixedWidth(36 * cols + 4);
        Show("tsP406");
        return;
    }
    if (g == 4 && i == 10) {
        rgP410->setItemIndex(static_cast<int>(v));
        stP410State->hide();
        Show("tsP410");
        return;
    }
    if (g == 5 && i == 4) {
        cbP5_04_X->setCurrentIndex(Nib(v, 0) <= 8 ? Nib(v, 0) : -1);
        cbP5_04_Y->setCurrentIndex(Nib(v, 1) < 3 ? Nib(v, 1) : -1);
        cbP5_04_Z->setCurrentIndex(Nib(v, 2) < 2 ? Nib(v, 2) : -1);
        // The lists the value's X rules out show it as a choice of X does.
        P504Parts p{ChosenItem(cbP5_04_X, Nib(v, 0)), cbP5_04_Y->currentIndex(), cbP5_04_Z->currentIndex()};
        // Called only for what it does to p: it settles which lists are usable with this X and
        // what they show. The number it returns is dropped, since opening the sheet must not
        // change the value.
        ComposeP504(p, v);
        cbP5_04_Y->setEnabled(p.yEnabled);
        cbP5_04_Z->setEnabled(p.zEnabled);
        cbP5_04_Y->setCurrentIndex(p.y);
        cbP5_04_Z->setCurrentIndex(p.z);
        Show("tsP504");
        return;
    }
    if (g == 6 && (i == 0 || i == 1)) {
        // Both rows open the same sheet, so the word of P6-00 is read from the set whichever row
        // was chosen.
        const std::int64_t w = SetValueOf(6, 0);
        const P600Parts p = PrepareP600(w);
        // A path number beyond the 64 items shows no choice, and P600Changed keeps it.
        cbP6_00_Path->setCurrentIndex(p.path < 64 ? p.path : -1);
        cbP6_00_Acc->setCurrentIndex(p.acc);
        cbP6_00_Dec1->setCurrentIndex(p.dec1);
        cbP6_00_Dec2->setCurrentIndex(p.dec2);
        cbP6_00_Dly->setCurrentIndex(p.dly);
        rgP6_00_Boot->setItemIndex(p.boot);
        edP601->setText(Q(SetTextOf(6, 1)));
        int p601 = -1;
        if (CParaThread::Find_Para_Index(nullptr, pParaSet, 6, 1, p601))
            if (const CPara_Info* r = pParaSet->GetPara(6, p601))
                stP601_Range->setText(Q(r->GetMinText() + "~" + r->GetMaxText()));
        if (i == 1) {
            // The caller writes the value box to P6-00 for both rows.
            nValue = w;
            edVal->setText(Q(SetTextOf(6, 0)));
        }
        Show("tsP600");
        return;
    }
    if (g == 4 && i <= 4) {
        QStringList texts = {"[AL000] None"};
        // Entry k of this vector belongs to entry k of the texts, with "None" put first by hand
        // for code 0. Both grow together in the loop, which is what lets the position found below
        // serve as a list index.
        std::vector<SET_ITEM> items = {{0, 0, "[AL000] None"}};
        for (const SET_ITEM& it : R7Alarms()) {
            items.push_back(it);
            texts << Q(it.text);
        }
        Fill(cbP400L, texts);
        Fill(cbP400H, texts);
        auto at = [&](std::int64_t code) {
            for (size_t k = 0; k < items.size(); ++k)
                if (items[k].code == code) return static_cast<int>(k);
            return -1;
        };
        // One value holds two alarm codes, a 16-bit word each. With 0x00060011 the low list looks
        // for 0x11 and the high one for 0x06; a code without an entry leaves its list without a
        // choice.
        cbP400L->setCurrentIndex(at(v & 0xFFFF));
        cbP400H->setCurrentIndex(at((v >> 16) & 0xFFFF));
        cbP400H->setVisible(Model() == DEV_R7);
        stP400H->setVisible(Model() == DEV_R7);
        Show("tsP400");
        return;
    }
    if (g == 0 && (i == 1 || i == 2 || (i >= 9 && i <= 13) || (i >= 17 && i <= 21))) {
        // Covers two kinds of rows: monitor values (P0-09 to P0-13) and the parameters that select
        // what they show (P0-17 to P0-21). Only for the first kind are the check box and its label
        // shown.
        const bool monitorSel = (i >= 9 && i <= 13) || (i >= 17 && i <= 21);
        stX->setVisible(monitorSel);
        stY->hide();
        cbItemsY->hide();
        bbSetP017->setVisible(monitorSel);
        ckSetP017->setVisible(i >= 9 && i <= 13);
        stSetP017->setVisible(i >= 9 && i <= 13);
        if (monitorSel) {
            // The selection parameter stands eight numbers after its value, so P0-10 leads to
            // P0-18; a selection row is its own target.
            const int target = i <= 13 ? i + 8 : i;
            stVal->setText(QString::asprintf("P0-%02d Value : ", i));
            stX->setText(QString::asprintf("P0-%02d : ", target));
            bbSetP017->setText(QString::asprintf("Set P0-%02d", target));
        }
        m_items.clear();
        QStringList texts;
        // The reset entry must be the first item, since the handler of cbItemsX takes position 0
        // of P0-01 for the reset.
        if (i == 1) m_items.push_back({0, 0, "[AL000] " + GetCaption(kSection, "bbP001", "Alarm Reset")});
        const bool alarms = i == 1;
        for (const SET_ITEM& it : alarms ? R7Alarms() : R7Monitors(200)) m_items.push_back(it);
        for (const SET_ITEM& it : m_items) texts << Q(it.text);
        Fill(cbItemsX, texts);
        // Chooses the first item that matches, or none. No match is an ordinary case here, because
        // a number without a name is not in the list.
        auto select = [&](QComboBox* c, auto match) {
            int at = -1;
            for (size_t k = 0; k < m_items.size() && at < 0; ++k)
                if (match(m_items[k], k)) at = static_cast<int>(k);
            c->setCurrentIndex(at);
        };
        if (i == 1) {
            // The reset entry at 0 is skipped, and so is a value of 0: with no alarm present
            // nothing is chosen, and picking the reset is then a real change that fires the
            // handler.
            select(cbItemsX, [&](const SET_ITEM& it, size_t k) { return k > 0 && v != 0 && it.number == v; });
        } else if (i == 2) {
            select(cbItemsX, [&](const SET_ITEM& it, size_t) { return it.number == v; });
            ShowP002Picture();
        } else {
            const int target = i <= 13 ? i + 8 : i;
            // The list shows what the selection parameter holds and not the value of the edited
            // row, which for P0-09 to P0-13 is a reading.
            const std::int64_t tv = SetValueOf(0, target);
            select(cbItemsX, [&](const SET_ITEM& it, size_t) { return it.number == tv; });
            // The check box keeps its state from the last use, so the lock is set here from that
            // state.
            cbItemsX->setEnabled(!(i >= 9 && i <= 13) || ckSetP017->isChecked());
        }
        Show("tsP001");
        return;
    }
    if (g == 0 && (i == 3 || i == 46)) {
        ckSetP017->hide();
        bbSetP017->hide();
    }
    if (g == 0 && i == 3) {
        QStringList items;
        for (int j = 0; j < 8; ++j)
            items << Q("[" + std::to_string(j) + "]:" + GetSysMsg("P0-03", j, std::to_string(j)));
        Fill(cbItemsX, items);
        Fill(cbItemsY, items);
        stX->setText("X : CH1=");
        stY->setText("Y : CH2=");
        cbItemsX->setCurrentIndex(Nib(v, 0) < 8 ? Nib(v, 0) : -1);
        cbItemsY->setCurrentIndex(Nib(v, 1) < 8 ? Nib(v, 1) : -1);
        Show("tsP001");
        return;
    }
    if (g == 0 && i == 46) {
        for (QWidget* x : std::initializer_list<QWidget*>{stP001Note, stX, cbItemsX, stY, cbItemsY}) x->hide();
        sg1->show();
        for (int b = 0; b < 16; ++b) {
            // Each row takes bit number, state and name. The delegate colours the middle cell by
            // its text, so it has to stay "1" or "0".
            sg1->setItem(b, 0, new QTableWidgetItem(QString("Bit%1").arg(b)));
            sg1->setItem(b, 1, new QTableWidgetItem((v >> b) & 1 ? "1" : "0"));
            sg1->setItem(b, 2, new QTableWidgetItem(Q(GetSysMsg("P0-46", b, ""))));
        }
        Show("tsP001");
        return;
    }
    if (g == 0 && ((i >= 25 && i <= 32) || (i >= 35 && i <= 42))) {
        if (m == PsModel::T7) return Plain("");
        // The parameters come in pairs ten numbers apart: a holds a value and b tells where it
        // maps to. Opening P0-38 gives a = 28 and b = 38, so either row shows the same pair.
        const int a = i <= 32 ? i : i - 10, b = a + 10;
        const bool valueSide = i == a;
        edVal1->setText(Q(SetTextOf(0, a)));
        edVal2->setText(Q(SetTextOf(0, b)));
        const auto pv = static_cast<std::uint32_t>(SetValueOf(0, a));
        // The value carries two 16-bit halves, shown in decimal with the high one first.
        edV3->setText(QString::number(pv >> 16));
        edV4->setText(QString::number(pv & 0xFFFF));
        // The mapping word holds a group and a number for each half, one byte each. 0x012C0203
        // stands for P1-44 in the high half and P2-03 in the low half.
        const auto w = static_cast<std::uint32_t>(SetValueOf(0, b));
        QStringList groups;
        for (int k = 0; k < pParaSet->nTotGpNo; ++k) groups << QString::number(k);
        // The choices follow the number of parameters in the group, so this list has to be made
        // again whenever the group changes.
        auto indexes = [&](int grp) {
            QStringList l;
            for (int k = 0; k < pParaSet->GetGroupCount(grp); ++k) l << QString::number(k);
            return l;
        };
        Fill(cbItems3, groups);
        Fill(cbItems5, groups);
        Fill(cbItems4, indexes(static_cast<int>(w >> 24)));
        Fill(cbItems6, indexes(static_cast<int>((w >> 8) & 0xFF)));
        cbItems3->setCurrentIndex(static_cast<int>(w >> 24));
        cbItems4->setCurrentIndex(static_cast<int>((w >> 16) & 0xFF));
        cbItems5->setCurrentIndex(static_cast<int>((w >> 8) & 0xFF));
        cbItems6->setCurrentIndex(static_cast<int>(w & 0xFF));
        (void)valueSide;
        stP035->setText(QString("P0-%1 :").arg(a) + QString(30, ' ') + "=");
        stP045->setText(QString("P0-%1 :").arg(b) + QString(30, ' ') + "=");
        // Called by hand because the check box may still be checked from the last use, and the
        // sides have to be locked or opened for the new parameter.
        cbSameP025_035Click();
        MappingDescriptions();
        Show("tsP025_P042");
        return;
    }
    if (g == 2 && (i == 30 || i == 32 || i == 33 || i == 49 || i == 50 || i == 31 || i == 48 || i == 65 || i == 66)) {
        // The sheet is shared by nine parameters, so everything on it is hidden first; otherwise
        // the controls of the last one would stay visible.
        rgChoice->hide();
        cbP249->hide();
        stJustInf->hide();
        for (TRadioGroup* r : rgBits) r->hide();
        if (i == 30) {
            rgChoice->setItems({"[0]", "[1]", "[-1]", "[5]", "[-5]", "[6]", "[-6]", "[7]", "[-7]", "[8]", "[-8]"});
            // P2-30 opens without a choice, and its present value stays in the value box.
            // ChoiceChanged takes the number from the brackets, so "[-5]" composes -5.
            rgChoice->setItemIndex(-1);
            rgChoice->show();
        } else if (i == 32 || i == 33 || i == 50) {
            rgChoice->setItems(i == 32 ? QStringList{"[0]", "[1]", "[3]"} : QStringList{"[0]", "[1]"});
            rgChoice->setItemIndex(i == 32 ? ThreeItemIndex(static_cast<int>(v)) : static_cast<int>(v));
            rgChoice->show();
        } else if (i == 49) {
            cbP249->setCurrentIndex(v >= 0 && v < 32 ? static_cast<int>(v) : -1);
            cbP249->show();
        } else if (i == 31 || i == 48) {
            stJustInf->setText(
                i == 31 ? "1~50Hz         : Low stiffness and low responsiveness\n"
                          "51~250Hz     : Medium stiffness and medium responsiveness\n"
                          "251~850Hz   : High stiffness and high responsiveness\n"
                          "851~1000Hz : Extremely high stiffness and extremely high responsiveness"
                        : "When the setting value is smaller, the system will become more sensitive enough to detect "
                          "and find the resonance.");
            stJustInf->show();
        } else {
            static const int k265[] = {0, 1, 6, 8, 9, 10, 11, 12, 13, 15};
            static const int k266[] = {2, 4, 5};
            // The numbers in the table are both the bits to show and the indexes into rgBits.
            // P2-65 shows ten groups and P2-66 three.
            const int* bits = i == 65 ? k265 : k266;
            const int n = i == 65 ? 10 : 3;
            for (int k = 0; k < n; ++k) {
                rgBits[static_cast<size_t>(bits[k])]->setItemIndex((v >> bits[k]) & 1);
                rgBits[static_cast<size_t>(bits[k])]->show();
            }
        }
        Show("tsChoice");
        return;
    }
    if (g == 5 && i == 39) {
        // The boxes stand for bits 1 to 3 of the lowest digit. With 0x5126 that digit is 6, so X1
        // and X2 are checked; Y is 2, Z is 1 and U is 5.
        cbP539X1->setChecked((v >> 1) & 1);
        cbP539X2->setChecked((v >> 2) & 1);
        cbP539X3->setChecked((v >> 3) & 1);
        rgP539Y->setItemIndex(Nib(v, 1));
        rgP539Z->setItemIndex(Nib(v, 2));
        edP539U->setText(QString::number(Nib(v, 3)));
        edP576->setText(Q(SetTextOf(5, 76)));
        // P5-76 can be edited only with X1 checked, the same condition under which Results hands
        // it over.
        edP576->setEnabled(cbP539X1->isChecked());
        Show("tsP539");
        return;
    }
    if (g == 5 && i == 59) {
        cbP559X1->setChecked((v >> 1) & 1);
        cbP559X2->setChecked((v >> 2) & 1);
        rgP559Y->setItemIndex(Nib(v, 1));
        rgP559Z->setItemIndex(Nib(v, 2));
        edP559CBA->setText(QString::number(P559Cba(v)));
        Show("tsP559");
        return;
    }
    if (g == 5 && i == 88) {
        const P588Parts p = PrepareP588(v);
        gbP588_Y->setItemIndex(p.y);
        gbP588_Z->setItemIndex(p.z);
        cbP588_U_0->setChecked(p.u0);
        cbP588_U_1->setChecked(p.u1);
        cbP588_U_2->setChecked(p.u2);
        cbP588_U_8->setChecked(p.u8);
        rgP588_U2->setItemIndex(p.u2Item);
        cbP588_BA->setCurrentIndex(p.ba < 64 ? p.ba : -1);
        edP589->setText(Q(SetTextOf(5, 89)));
        edP592V->setText(Q(SetTextOf(5, 92)));
        // "Stay engaged" rules out the other ways of disengaging, so they are locked with it, as
        // P588Changed does on a click. The boxes of P5-89 and P5-92 are open only with choice 2.
        for (QWidget* x : std::initializer_list<QWidget*>{cbP588_U_1, cbP588_U_2, cbP588_U_8}) x->setEnabled(!p.u0);
        for (QWidget* x : std::initializer_list<QWidget*>{rgP588_U2, edP589, edP592V}) x->setEnabled(p.u2);
        Show("tsP588");
        return;
    }
    if (g == 5 && i == 3) {
        QStringList items;
        // Each item shows the time stored for it: with 200 in P5-23, item 3 reads "AC 3 :
        // 200(P5-23)". The texts are made anew each time because these times may have changed.
        for (int k = 0; k < 16; ++k)
            items << QString::asprintf("AC%2d : ", k) + QString::number(SetValueOf(5, 20 + k)) +
                         QString("(P5-%1)").arg(20 + k);
        const auto d = PrepareP503(v);
        QComboBox* lists[7] = {cbP503X, cbP503Y, cbP503Z, cbP503W, cbP503A, cbP503B, cbP503D};
        for (int k = 0; k < 7; ++k) {
            Fill(lists[k], items);
            lists[k]->setCurrentIndex(d[static_cast<size_t>(k)]);
        }
        Show("tsP503");
        return;
    }
    if (g == 5 && (i == 98 || i == 99)) {
        // Fourteen items for the digits 0 to 13: 0 does nothing and digit k stands for path 50 +
        // k, so 3 is PR #53. A digit of 14 or 15 shows no choice.
        QStringList items = {"Do nothing "};
        for (int k = 51; k <= 63; ++k) items << QString("PR #%1%2").arg(k).arg(k < 60 ? " " : "");
        for (int k = 0; k < 4; ++k) {
            for (QComboBox* c : {cbP5_98[k], cbP5_99[k]}) Fill(c, items);
            (i == 98 ? cbP5_98 : cbP5_99)[k]->setCurrentIndex(Nib(v, k) < 14 ? Nib(v, k) : -1);
            for (QWidget* x : std::initializer_list<QWidget*>{cbP5_98[k], stP5_98[k]}) x->setVisible(i == 98);
            for (QWidget* x : std::initializer_list<QWidget*>{cbP5_99[k], stP5_99[k]}) x->setVisible(i == 99);
        }
        Show("tsP598");
        return;
    }
    // P6-00 and P6-01 have returned above, so these are the rows of the path pairs.
    if (g == 6 || g == 7) return PrepareP602(rec);
    Plain("");
}

// Puts the three digits together with weights 1, 16 and 256. On P1-74, X = 1, the third Y item and
// Z = 0 give 1 + 3 * 16 = 49, which is 0x31.
void TParaSet_F::DigitsChanged() {
    if (m_busy) return;
    const DIGIT_SHEET* d = DigitSheet(nGroup, nIndex);
    if (!d) return;
    TRadioGroup* groups[3] = {rgDigitX, rgDigitY, rgDigitZ};
    int digit[3] = {};
    // A digit whose list shows no choice keeps the value's digit.
    for (int k = 0; k < 3; ++k) {
        const int idx = groups[k]->itemIndex();
        if (!d->items[k]) continue;
        digit[k] = idx < 0 ? Nib(nValue, k) : d->three[k] ? ThreeItemDigit(idx) : idx;
    }
    if (nGroup == 2 && nIndex == 27) digit[0] = ChosenItem(cbP227X, Nib(nValue, 0));
    const bool t7 = PsModelOf(Model()) == PsModel::T7;
    // Outside the T7 model the X group of P1-32 is hidden, so the digit nobody can see is written
    // as 0.
    if (nGroup == 1 && nIndex == 32 && !t7) digit[0] = 0;
    Compose(digit[0] + digit[1] * 16 + digit[2] * 256);
}

void TParaSet_F::P101Changed() {
    if (m_busy) return;
    const PsModel m = PsModelOf(Model());
    // The present value is taken apart first, so that a control without a choice can give its old
    // part back. The model is passed both ways because the layout of the value depends on it.
    const P101Parts kept = PrepareP101(m, nValue);
    Compose(ComposeP101(m, ChosenCode(cbP101X, kept.code), rbP101Z_1->isChecked(), ChosenItem(rgP101U, kept.u)));
}

void TParaSet_F::P210Changed() {
    if (m_busy) return;
    const DioParts kept = PrepareDio(nValue);
    Compose(ComposeDio(ChosenCode(cbP210, kept.code), ChosenItem(rgP210Z, kept.contact)));
}

// Only refreshes the displayed ratios and never composes, since the five box texts are handed over
// as they are. A denominator that is no number or below 1 leaves the old ratios standing.
void TParaSet_F::GearChanged() {
    if (m_busy) return;
    const auto nn = SheetInt(S(edP145->text()));
    if (!nn || *nn < 1) return;
    for (QLabel* d : {stM_260, stM_261, stM_262}) d->setText(edP145->text());
    QLineEdit* ms[4] = {edP144, edP260, edP261, edP262};
    QLabel* out[4] = {stValG1, stValG2, stValG3, stValG4};
    for (int k = 0; k < 4; ++k) {
        const auto mk = SheetInt(S(ms[k]->text()));
        // The first numerator that cannot be read ends the update; the ratios above it are already
        // new, those below keep their last text.
        if (!mk) return;
        const auto r = GearRatioOf(*mk, *nn);
        if (!r) return;
        // P1-44 at 16 over P1-45 at 10 shows "=1.6". The colour marks a ratio that GearRatioOf
        // reports as outside its range.
        out[k]->setText("=" + QString::number(r->ratio, 'g', 15));
        out[k]->setStyleSheet(r->outside ? "color: red" : "color: black");
    }
}

void TParaSet_F::P301Changed() {
    // The sheet also serves other P3 parameters, whose own handlers compose them, so these lists
    // act for P3-01 only.
    if (m_busy || nIndex != 1) return;
    Compose(ComposeP301(PsModelOf(Model()), ChosenItem(cbP301X, Nib(nValue, 0)), ChosenItem(cbP301Y, Nib(nValue, 1)),
                        ChosenItem(cbP301Z, Nib(nValue, 2))));
}

void TParaSet_F::P309Changed() {
    if (m_busy) return;
    // A box outside 0..15 would spill into its neighbour: nothing is composed.
    if (const auto v = ComposeP309({S(edP309M->text()), S(edP309D->text()), S(edP309T->text()), S(edP309E->text())}))
        Compose(*v);
}

void TParaSet_F::P504Changed() {
    if (m_busy) return;
    // Raised because the lists are set again below, and each of those changes would enter this
    // handler a second time.
    m_busy = true;
    P504Parts p{ChosenItem(cbP5_04_X, Nib(nValue, 0)), cbP5_04_Y->currentIndex(), cbP5_04_Z->currentIndex()};
    const std::int64_t v = ComposeP504(p, nValue);
    cbP5_04_Y->setEnabled(p.yEnabled);
    cbP5_04_Z->setEnabled(p.zEnabled);
    cbP5_04_Y->setCurrentIndex(p.y);
    cbP5_04_Z->setCurrentIndex(p.z);
    m_busy = false;
    Compose(v);
}

// Each part is read from its control or kept from the present value, so changing one list leaves a
// path number that the list cannot show as it was.
void TParaSet_F::P600Changed() {
    if (m_busy) return;
    const P600Parts kept = PrepareP600(nValue);
    const P600Parts p{ChosenItem(cbP6_00_Path, kept.path), ChosenItem(cbP6_00_Acc, kept.acc),
                      ChosenItem(cbP6_00_Dec1, kept.dec1), ChosenItem(cbP6_00_Dec2, kept.dec2),
                      ChosenItem(cbP6_00_Dly, kept.dly),   ChosenItem(rgP6_00_Boot, kept.boot)};
    Compose(ComposeP600(p));
}

// Lists the parameters the sheet sets, each as a text still to be checked. Most rows give just
// themselves, a shared sheet gives several, and an empty list means that nothing is to be handed
// over. ResultsAccepted goes through the same list, so a new case here is checked without further
// work.
std::vector<TParaSet_F::PARA_RESULT> TParaSet_F::Results() const {
    const int g = nGroup, i = nIndex;
    if ((g == 1 && (i == 44 || i == 45)) || (g == 2 && i >= 60 && i <= 62))
        return {{1, 44, S(edP144->text())},
                {1, 45, S(edP145->text())},
                {2, 60, S(edP260->text())},
                {2, 61, S(edP261->text())},
                {2, 62, S(edP262->text())}};
    // A copy of the edited record turns nValue into text, so that the text has the format of that
    // parameter.
    CPara_Info v = ParaCopy;
    v.SetValue(static_cast<std::int32_t>(nValue & 0xFFFFFFFF));
    if (g == 0 && ((i >= 9 && i <= 13) || (i >= 17 && i <= 21))) {
        // The chosen monitor item goes to the selection parameter; from a
        // monitor value only while "Set the following parameter" is checked.
        // With no item chosen (the parameter holds a number the list lacks)
        // nothing is handed over: the value stays as the drive has it.
        const auto code = cbItemsX->currentIndex() >= 0 ? BracketCode(S(cbItemsX->currentText())) : std::nullopt;
        if (!code) return {};
        const std::string n = std::to_string(*code);
        if (i >= 17) return {{0, i, n}};
        if (ckSetP017->isChecked()) return {{0, i + 8, n}};
        return {};
    }
    // The sheet name is tested as well, because these rows open with the plain value box on T7.
    // The pair boxes then hold nothing for this parameter, and the last line of the method
    // applies.
    if (g == 0 && ((i >= 25 && i <= 32) || (i >= 35 && i <= 42)) && SheetName() == "tsP025_P042") {
        const bool valueSide = i <= 32;
        std::vector<PARA_RESULT> r = {{0, i, S((valueSide ? edVal1 : edVal2)->text())}};
        // Adds the partner ten numbers away: from P0-28 that is P0-38, and the other way round.
        if (cbSameP025_035->isChecked())
            r.push_back({0, valueSide ? i + 10 : i - 10, S((valueSide ? edVal2 : edVal1)->text())});
        return r;
    }
    if ((g == 6 && i >= 2) || g == 7) {
        // Clears the lowest bit to find the even row of the pair: 7 gives 6, and 6 stays 6. The
        // even row takes the composed word and the odd one the path data.
        const int j = i & ~1;
        CPara_Info def{};
        // When the odd row was opened, ParaCopy has the format of the data, so the text of the
        // even row is made with that row's own record.
        if (const CPara_Info* r = SetRecOf(g, j)) def = *r;
        def.SetValue(static_cast<std::int32_t>(nValue & 0xFFFFFFFF));
        return {{g, j, i == j ? v.GetValueText() : def.GetValueText()}, {g, j + 1, PathDataText()}};
    }
    if (g == 6 && (i == 0 || i == 1)) {
        int pos = -1;
        CPara_Info p600{};
        if (pParaSet && CParaThread::Find_Para_Index(nullptr, pParaSet, 6, 0, pos)) p600 = *pParaSet->GetPara(6, pos);
        // Both rows edit the word of P6-00, so its own record formats it even when P6-01 was
        // opened.
        p600.SetValue(static_cast<std::int32_t>(nValue & 0xFFFFFFFF));
        return {{6, 0, p600.GetValueText()}, {6, 1, S(edP601->text())}};
    }
    if (g == 2 && (i == 23 || i == 24 || (i >= 43 && i <= 47)) && !paP223->isHidden()) {
        // Each box's own text, checked as typed (a text that is no number is
        // refused, never taken as 0); P2-47 with no button keeps its value.
        QLineEdit* boxes[6] = {edP223, edP224, edP243, edP244, edP245, edP246};
        const int idx[6] = {23, 24, 43, 44, 45, 46};
        std::vector<PARA_RESULT> r;
        // A parameter that the set does not contain is left out instead of being handed over
        // without a target.
        for (int k = 0; k < 6; ++k)
            if (SetRecOf(2, idx[k])) r.push_back({2, idx[k], S(boxes[k]->text())});
        if (const CPara_Info* p247 = SetRecOf(2, 47))
            if (const auto x = GetPageValue(2, 47)) {
                CPara_Info c = *p247;
                c.SetValue(static_cast<std::int32_t>(*x));
                r.push_back({2, 47, c.GetValueText()});
            }
        return r;
    }
    if (g == 5 && i == 39) {
        std::vector<PARA_RESULT> r = {{g, i, v.GetValueText()}};
        if (cbP539X1->isChecked()) r.push_back({5, 76, S(edP576->text())});
        return r;
    }
    if (g == 5 && i == 88) return {{g, i, v.GetValueText()}, {5, 89, S(edP589->text())}, {5, 92, S(edP592V->text())}};
    return {{g, i, v.GetValueText()}};
}

void TParaSet_F::P100Changed() {
    if (m_busy) return;
    int b = 0;
    for (int k = 0; k < 6; ++k)
        if (rbP100X[k]->isChecked()) b = k + 1;
    // Without a matching picture the value keeps its own X part, without a
    // choice its Y and U digits.
    Compose(ComposeP100(b, ChosenItem(rgP100Y, Nib(nValue, 1)), ChosenItem(rgP100U, Nib(nValue, 3)), nValue));
}

// Reads one entry of the notch filter sheet as a number, without a range check. Nothing is
// returned for a parameter that is not on the sheet, a text that is no number, or P2-47 with no
// button chosen.
std::optional<std::int64_t> TParaSet_F::GetPageValue(int group, int index) const {
    if (group != 2) return std::nullopt;
    const QLineEdit* box = index == 23   ? edP223
                           : index == 24 ? edP224
                           : index == 43 ? edP243
                           : index == 44 ? edP244
                           : index == 45 ? edP245
                           : index == 46 ? edP246
                                         : nullptr;
    if (box) return SheetInt(S(box->text()));
    if (index != 47) return std::nullopt;
    if (rbP247X0->isChecked()) return 0;
    if (rbP247X1->isChecked()) return 1;
    if (rbP247X2->isChecked()) return 2;
    return std::nullopt;
}

void TParaSet_F::FormActivate() {
    const bool t7 = Model() == DEV_T7;
    stP301X->setText(Q(GetCaption(kSection, t7 ? "stP301X_T7" : "stP301X", "P3-05 X:")));
    // The texts of the source list depend on the language, so the list is built again only when
    // the language changed since the last fill.
    if (m_monLanguage != gLanguage.load()) FillSourceMon();
}

void TParaSet_F::FillSourceMon() {
    // The choice is kept by its position. If the new list is too short for that position, it is
    // cleared.
    const int keep = cbSourceMon->currentIndex();
    QStringList texts;
    for (const SET_ITEM& it : R7Monitors(123)) texts << Q(it.text);
    Fill(cbSourceMon, texts);
    const QSignalBlocker b(cbSourceMon);
    cbSourceMon->setCurrentIndex(keep < cbSourceMon->count() ? keep : -1);
    m_monLanguage = gLanguage.load();
}

// The pointer leads into the set itself, so it is valid only as long as the set keeps that record;
// null means that the parameter is missing.
const CPara_Info* TParaSet_F::SetRecOf(int g, int i) const {
    int pos = -1;
    if (!pParaSet || !CParaThread::Find_Para_Index(nullptr, pParaSet, g, i, pos)) return nullptr;
    return pParaSet->GetPara(g, pos);
}

void TParaSet_F::ShowP002Picture() {
    // Monitor item 18 comes with a picture of what it shows; the list skips
    // the numbers without a name, so the item is found by its number.
    const int k = cbItemsX->currentIndex();
    if (k < 0 || static_cast<size_t>(k) >= m_items.size() || m_items[static_cast<size_t>(k)].number != 18) {
        Image1->hide();
        return;
    }
    const QImage img = LoadIconJpeg("P0-02-18.JPG");
    Image1->setPixmap(QPixmap::fromImage(img));
    // A picture that could not be loaded hides the label instead of leaving an empty space.
    Image1->setVisible(!img.isNull());
}

// Draws the whole cell without the base delegate, so a selected cell looks like any other. Only a
// "1" in the middle column gets the coloured background.
void TParaSet_F::sg1DrawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data().toString();
    // The painter is shared by all cells of the grid, so its pen has to be put back afterwards.
    painter->save();
    if (index.column() == 1 && text.trimmed() == "1")
        painter->fillRect(option.rect, QColor(0xC1, 0xFA, 0xA9));  // the colour 11139777
    else
        painter->fillRect(option.rect, option.palette.base());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    painter->restore();
}

void TParaSet_F::MappingChanged(QObject* sender) {
    if (m_busy) return;
    m_busy = true;  // the boxes set here start no further rounds
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{m_busy};
    // Works out the pair as Prepare does. The side being edited feeds the value box; the other
    // side only keeps its own box, which Results reads when both are to be set.
    const int a = nIndex <= 32 ? nIndex : nIndex - 10;
    const bool valueSide = nIndex == a;
    if (sender == edV3 || sender == edV4) {
        // A word outside 0..65535 would spill into the other: nothing is composed.
        const auto v = ComposeMappingValue(S(edV3->text()), S(edV4->text()));
        if (!v) {
            edVal1->setText("Error!");
            return;
        }
        edVal1->setText(Q(Hex8(*v)));
        if (valueSide) Compose(*v);
        return;
    }
    // Fills the number list for a new group and keeps the position where the new list is long
    // enough, else takes 0. False means that the group text names no group of the set; the caller
    // then leaves everything as it was.
    auto refill = [&](QComboBox* grp, QComboBox* idx) {
        const auto gnum = SheetInt(S(grp->currentText()));
        if (!gnum || *gnum < 0 || *gnum >= pParaSet->nTotGpNo) return false;
        const int keep = idx->currentIndex();
        QStringList l;
        for (int k = 0; k < pParaSet->GetGroupCount(static_cast<int>(*gnum)); ++k) l << QString::number(k);
        Fill(idx, l);
        idx->setCurrentIndex(keep < idx->count() ? keep : 0);
        return true;
    };
    if (sender == cbItems3 && !refill(cbItems3, cbItems4)) return;
    if (sender == cbItems5 && !refill(cbItems5, cbItems6)) return;
    MappingDescriptions();
    // Joins the four texts again into the word that Prepare took apart: P1-44 and P2-03 give
    // 0x012C0203.
    const auto w = ComposeMappingWord(S(cbItems3->currentText()), S(cbItems4->currentText()),
                                      S(cbItems5->currentText()), S(cbItems6->currentText()));
    if (!w) return;
    edVal2->setText(Q(Hex8(*w)));
    if (!valueSide) Compose(*w);
    // With both parameters being set and both halves mapped to the same target, the high half of
    // the value is locked; a different target opens it again.
    if (cbSameP025_035->isChecked())
        edV3->setEnabled(!(cbItems3->currentText() == cbItems5->currentText() &&
                           cbItems4->currentText() == cbItems6->currentText()));
}

void TParaSet_F::MappingDescriptions() {
    auto desc = [&](QComboBox* grp, QComboBox* idx) {
        // An incomplete choice or an unknown parameter gives an empty text, so the label never
        // keeps the description of an earlier target.
        const auto gg = SheetInt(S(grp->currentText())), ii = SheetInt(S(idx->currentText()));
        if (!gg || !ii || !pParaSet) return QString();
        int pos = -1;
        if (!CParaThread::Find_Para_Index(nullptr, pParaSet, static_cast<int>(*gg), static_cast<int>(*ii), pos))
            return QString();
        return Q(pParaSet->GetDescription(static_cast<int>(*gg), pos));
    };
    stHigh->setText(desc(cbItems3, cbItems4));
    stLow->setText(desc(cbItems5, cbItems6));
}

// The edited side is always open and the other one only while both are to be set. For P0-28 with
// the box unchecked, the value boxes can be used and the mapping boxes are locked.
void TParaSet_F::cbSameP025_035Click() {
    const bool valueSide = nIndex <= 32;
    const bool both = cbSameP025_035->isChecked();
    for (QWidget* x : std::initializer_list<QWidget*>{edVal1, edV3, edV4, BitBtn1}) x->setEnabled(valueSide || both);
    for (QWidget* x : std::initializer_list<QWidget*>{edVal2, cbItems3, cbItems4, cbItems5, cbItems6, BitBtn2})
        x->setEnabled(!valueSide || both);
}

void TParaSet_F::edVal1Change() {
    if (m_busy) return;
    m_busy = true;
    const auto v = SheetInt(S(edVal1->text()));
    // A text that is no number leaves the two halves alone. It still goes to the value box below,
    // where ReadValueBox refuses it on OK.
    if (v) {
        const auto u = static_cast<std::uint32_t>(*v);
        edV3->setText(QString::number(u >> 16));
        edV4->setText(QString::number(u & 0xFFFF));
    }
    if (nIndex <= 32) edVal->setText(edVal1->text());
    m_busy = false;
}

void TParaSet_F::edVal2Change() {
    if (m_busy || !pParaSet) return;
    // Setting the lists below fires their handlers, and MappingChanged would write edVal2 again
    // while the user is still typing in it.
    m_busy = true;
    if (const auto w = SheetInt(S(edVal2->text()))) {
        const auto u = static_cast<std::uint32_t>(*w);
        auto indexes = [&](int grp) {
            QStringList l;
            // A typed group can be as high as 255, so it is compared with the number of groups
            // before the set is asked for its size.
            if (grp < pParaSet->nTotGpNo)
                for (int k = 0; k < pParaSet->GetGroupCount(grp); ++k) l << QString::number(k);
            return l;
        };
        cbItems3->setCurrentIndex(static_cast<int>(u >> 24));
        // The number list has to be filled for the new group before its position is set, since it
        // still holds the numbers of the old group.
        Fill(cbItems4, indexes(static_cast<int>(u >> 24)));
        cbItems4->setCurrentIndex(static_cast<int>((u >> 16) & 0xFF));
        cbItems5->setCurrentIndex(static_cast<int>((u >> 8) & 0xFF));
        Fill(cbItems6, indexes(static_cast<int>((u >> 8) & 0xFF)));
        cbItems6->setCurrentIndex(static_cast<int>(u & 0xFF));
        MappingDescriptions();
    }
    if (nIndex >= 35) edVal->setText(edVal2->text());
    m_busy = false;
}

void TParaSet_F::ChoiceChanged() {
    if (m_busy) return;
    const int i = nIndex;
    if (i == 30) {
        if (const auto c = BracketCode(S(rgChoice->itemText(rgChoice->itemIndex())))) Compose(*c);
    } else if (i == 32 || i == 33 || i == 50) {
        // No choice: the value stays.
        if (const int k = rgChoice->itemIndex(); k >= 0) Compose(i == 32 ? ThreeItemDigit(k) : k);
    } else if (i == 49) {
        if (const int k = cbP249->currentIndex(); k >= 0) Compose(k);
    } else if (i == 65 || i == 66) {
        // The bits the sheet does not show keep the value's own.
        std::int64_t v = nValue;
        for (size_t b = 0; b < rgBits.size(); ++b) {
            // isHidden() tells whether the group itself was hidden. isVisible() would also be
            // false when only the sheet around it is not on the screen.
            if (rgBits[b]->isHidden()) continue;
            const std::int64_t bit = std::int64_t{1} << b;
            const int k = rgBits[b]->itemIndex();
            // Changes this one bit and no other: with 0x0003, setting bit 1 to "[0]" gives 0x0001.
            if (k >= 0) v = k == 1 ? v | bit : v & ~bit;
        }
        Compose(v);
    }
}

void TParaSet_F::P539Changed() {
    if (m_busy) return;
    const int y = ChosenItem(rgP539Y, Nib(nValue, 1)), z = ChosenItem(rgP539Z, Nib(nValue, 2));
    // U outside 0..15 would spill into the next digit: nothing is composed.
    const auto v =
        ComposeP539(cbP539X1->isChecked(), cbP539X2->isChecked(), cbP539X3->isChecked(), y, z, S(edP539U->text()));
    if (v) Compose(*v);
    // Follows X1 even when U could not be read and nothing was composed.
    edP576->setEnabled(cbP539X1->isChecked());
}

void TParaSet_F::P559Changed() {
    if (m_busy) return;
    // CBA outside 1..4095 would spill into bits 28-31: nothing is composed.
    const auto v = ComposeP559(cbP559X1->isChecked(), cbP559X2->isChecked(), ChosenItem(rgP559Y, Nib(nValue, 1)),
                               ChosenItem(rgP559Z, Nib(nValue, 2)), S(edP559CBA->text()));
    if (v) Compose(*v);
}

void TParaSet_F::P588Changed() {
    if (m_busy) return;
    const bool u0 = cbP588_U_0->isChecked();
    for (QCheckBox* c : {cbP588_U_1, cbP588_U_2, cbP588_U_8}) {
        c->setEnabled(!u0);
        // setChecked() does not fire clicked, so no second round starts. The boxes must be cleared
        // before the next loop, which reads the state of choice 2.
        if (u0) c->setChecked(false);
    }
    for (QWidget* x : std::initializer_list<QWidget*>{rgP588_U2, edP589, edP592V})
        x->setEnabled(cbP588_U_2->isChecked());
    // A list without choice keeps its part of the value.
    const P588Parts kept = PrepareP588(nValue);
    P588Parts p;
    p.y = ChosenItem(gbP588_Y, kept.y);
    p.z = ChosenItem(gbP588_Z, kept.z);
    p.u0 = u0;
    p.u1 = cbP588_U_1->isChecked();
    p.u2 = cbP588_U_2->isChecked();
    p.u8 = cbP588_U_8->isChecked();
    p.u2Item = ChosenItem(rgP588_U2, kept.u2Item);
    p.ba = ChosenItem(cbP588_BA, kept.ba);
    Compose(ComposeP588(p));
}

void TParaSet_F::P503Changed() {
    if (m_busy) return;
    const QComboBox* lists[7] = {cbP503X, cbP503Y, cbP503Z, cbP503W, cbP503A, cbP503B, cbP503D};
    // Starts from the present seven entries, so a list without a choice gives its old one back.
    std::array<int, 7> d = PrepareP503(nValue);
    for (int k = 0; k < 7; ++k) d[static_cast<size_t>(k)] = ChosenItem(lists[k], d[static_cast<size_t>(k)]);
    Compose(ComposeP503(d));
}

void TParaSet_F::P598Changed() {
    if (m_busy) return;
    QComboBox* const* l = nIndex == 98 ? cbP5_98 : cbP5_99;
    auto at = [&](int k) { return ChosenItem(l[k], Nib(nValue, k)); };
    // Each list gives one hexadecimal digit, X the lowest. Choices 1, 0, 3 and 0 give 1 + 3 * 256
    // = 769, which is 0x301.
    Compose(at(0) + at(1) * 16 + at(2) * 256 + at(3) * 4096);
}

// Brings nValue up to date with the text in the box, which matters where it was typed directly or
// set by the jog sheet without Compose. On a refusal nValue stays as it was.
bool TParaSet_F::ReadValueBox() {
    // The value box is checked as the list's grid checks an entry, with the
    // grid's messages: a refused text keeps the dialog open.
    const PARA_TYPED typed = ParaTextToValue(*pParaSet, ParaCopy, S(edVal->text()));
    if (!typed.ok) {
        ShowMsg(typed.message);
        return false;
    }
    nValue = typed.value;
    return true;
}

// Checks every text that Results hands over and stops with a message at the first one refused.
// Parameters that are missing or read-only are passed over, and so is a neighbour whose text was
// not changed: an old value out of range there does not block OK.
bool TParaSet_F::ResultsAccepted() const {
    for (const PARA_RESULT& r : Results()) {
        int pos = -1;
        if (!CParaThread::Find_Para_Index(nullptr, pParaSet, r.group, r.index, pos)) continue;
        const CPara_Info* target = pParaSet->GetPara(r.group, pos);
        if (!target || ParaReadOnly(*target)) continue;
        const bool edited = r.group == nGroup && r.index == nIndex;
        if (!edited && r.text == target->GetValueText()) continue;  // handed over unchanged
        const PARA_TYPED typed = ParaTextToValue(*pParaSet, *target, r.text);
        if (!typed.ok) {
            // A box of the sheet, not the value box, is named with its parameter.
            ShowMsg(edited && !edVal->isHidden() ? typed.message : target->GetName() + " : " + typed.message);
            return false;
        }
    }
    return true;
}

void TParaSet_F::bbOKClick() {
    bWriteToDrive = false;
    // The order matters: ReadValueBox puts the typed number into nValue, and ResultsAccepted
    // builds its texts from nValue. The other way round, the number from before the edit would be
    // checked.
    if (!PathAccepted() || !ReadValueBox() || !ResultsAccepted()) return;
    done(1);
}

void TParaSet_F::bbWriteClick() {
    if (!PathAccepted() || !ReadValueBox() || !ResultsAccepted()) return;
    // Set only after all checks have passed, and before done(1), so that the flag is in place when
    // the dialog returns. OK closes with the same code, so this flag is what tells the two buttons
    // apart.
    bWriteToDrive = true;
    done(1);
}

}  // namespace kivo
