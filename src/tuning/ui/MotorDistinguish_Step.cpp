#include "tuning/ui/MotorDistinguish_Step.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/Para_ds.h"
#include "platform/sync/Tick.h"
#include "platform/sync/TimeOut.h"
#include "platform/text/TextUtil.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"

namespace kivo {

namespace {

constexpr const char* kSection = "MotorDistinguish_Step_F";
constexpr std::uint16_t kIdentDone = 80;

// One register transaction (or a few) under the COM-port lock.
bool Locked(const std::function<bool(BASE_COMM&)>& body) {
    if (!LockCom(COMLOCK_MOTOR_PARAM)) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool ok = body(*comm);
    UnlockCom();
    return ok;
}

bool ReadLow(std::uint16_t reg, std::uint16_t& low) {
    return Locked([&](BASE_COMM& c) {
        std::uint16_t w[2] = {0, 0};
        if (!c.Read_N(reg, 2, w)) return false;
        low = w[0];
        return true;
    });
}

bool Write1(std::uint16_t reg, std::uint16_t v) {
    return Locked([&](BASE_COMM& c) { return c.Write_1(reg, v); });
}

bool WriteUnlockPair() {
    std::uint16_t w1 = 0, w2 = 0;
    if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2)) return false;
    return Locked([&](BASE_COMM& c) { return c.Write_1(REG_P2_08, w1) && c.Write_1(REG_P2_08, w2); });
}

std::optional<std::int32_t> Whole(const QLineEdit* e) {
    const std::optional<std::int64_t> v = DecimalInteger(Trim(S(e->text())));
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

QString Caption(const std::string& key, const std::string& def) { return Q(GetCaption(kSection, key, def)); }

}  // namespace

std::function<void(bool)> TMotorDistinguish_Step_F::reconnect = [](bool online) {
    if (TMain_F* m = MainForm(); m && m->connectRoute) m->connectRoute(online);
};
int TMotorDistinguish_Step_F::pollCount = 0;

TMotorDistinguish_Step_F::TMotorDistinguish_Step_F(MOTOR_PARA_CLASS* set, QWidget* parent)
    : QDialog(parent), Pars(set) {
    setObjectName(kSection);
    setModal(true);
    BuildForm();
    SetFormOpen(FormId::MotorDistinguish_Step, true);
}

TMotorDistinguish_Step_F::~TMotorDistinguish_Step_F() {
    if (Running()) bbStopClick();
    SetFormOpen(FormId::MotorDistinguish_Step, false);
}

void TMotorDistinguish_Step_F::BuildForm() {
    setWindowTitle("Motor Identification");
    resize(511, 404);
    auto* outer = new QVBoxLayout(this);
    stMark = new QLabel(this);
    stMark->setObjectName("stMark");
    outer->addWidget(stMark);
    pc1 = new QStackedWidget(this);
    pc1->setObjectName("pc1");
    outer->addWidget(pc1, 1);
    auto page = [&] {
        auto* p = new QWidget(pc1);
        pc1->addWidget(p);
        return p;
    };
    auto radio = [&](QWidget* p, TRadioGroup*& g, const char* name, const char* title, const QStringList& items) {
        g = new TRadioGroup(p);
        g->setObjectName(name);
        g->setTitle(QString::fromUtf8(title));
        g->setItems(items);
        g->setItemIndex(0);
        return g;
    };
    auto label = [&](QWidget* p, QLabel*& l, const char* name, const char* text) {
        l = new QLabel(QString::fromUtf8(text), p);
        l->setObjectName(name);
        return l;
    };
    auto edit = [&](QWidget* p, QLineEdit*& e, const char* name) {
        e = new QLineEdit(p);
        e->setObjectName(name);
        return e;
    };
    QLabel* unused = nullptr;

    // Page 0: where the values come from.
    QWidget* p0 = page();
    auto* l0 = new QVBoxLayout(p0);
    l0->addWidget(radio(
        p0, rgParOpt, "rgParOpt", "Select ",
        {"All parameters use Default values", "Load all parameters from drive", "All parameters keep current vaules"}));
    l0->addStretch();

    // Page 1: ratings.
    QWidget* p1 = page();
    auto* g1 = new QGridLayout(p1);
    g1->addWidget(radio(p1, rgPM_00, "rgPM_00", "PM-00",
                        {"PM synchronous motor", "PM synchronous linear motor"}),
                  0, 0, 1, 3);
    struct Row {
        QLabel** name;
        const char* nameId;
        const char* text;
        QLineEdit** ed;
        const char* edId;
        QLabel** unit;
        const char* unitId;
        const char* unitText;
    };
    const Row rows1[] = {
        {&stPM11, "stPM11", "PM-11 Rated Speed", &edPM11, "edPM11", &stPM11U, "stPM11U", "(10~3000 rpm)"},
        {&stPM12, "stPM12", "PM-12 Max. Speed", &edPM12, "edPM12", &stPM12U, "stPM12U", "(10~5000 rpm)"},
        {&stPM13, "stPM13", "PM-13 Rated Torque", &edPM13, "edPM13", &stPM13U, "stPM13U", "(0~26880 (0.01Nm))"},
        {&unused, "stPM14", "PM-14 Motor Rated Current", &edPM14, "edPM14", &unused, "stPM14U", "(0~ (0.01Amp)"},
        {&unused, "stPM15", "PM-15 Motor Max. Current", &edPM15, "edPM15", &unused, "stPM15U", "0~ (0.01Amp))"},
        {&stPM16, "stPM16", "PM-16 Motor Inertia", &edPM16, "edPM16", &stPM16U, "stPM16U", "(0~2147483648 (10^-7kg-m^2))"},
        {&unused, "stH120", "H1-20 Drive Rated Current", &edH120, "edH120", &unused, "stH120U", "(0.01Amp)"},
        {&unused, "stH133", "H1-33 Drive Max. Current", &edH133, "edH133", &unused, "stH133U", "(0.01Amp)"},
    };
    int r = 1;
    for (const Row& row : rows1) {
        g1->addWidget(label(p1, *row.name, row.nameId, row.text), r, 0);
        g1->addWidget(edit(p1, *row.ed, row.edId), r, 1);
        g1->addWidget(label(p1, *row.unit, row.unitId, row.unitText), r, 2);
        ++r;
    }
    edH120->setReadOnly(true);
    edH133->setReadOnly(true);
    g1->setRowStretch(r, 1);
    connect(rgPM_00, &TRadioGroup::itemIndexChanged, this, &TMotorDistinguish_Step_F::rgPM_00Click);

    // Page 2: encoder.
    QWidget* p2 = page();
    auto* g2 = new QGridLayout(p2);
    g2->addWidget(radio(p2, rgPM01_Y, "rgPM01_Y", "Hole Component", {"0 : No", "1 : Yes"}), 0, 0);
    g2->addWidget(radio(p2, rgPM01_X, "rgPM01_X", "Encoder Type", {"0 : A/B pulse", "1 : sin/cos signal"}), 0, 1, 1, 2);
    connect(rgPM01_X, &TRadioGroup::itemIndexChanged, this, &TMotorDistinguish_Step_F::rgPM01_XClick);
    g2->addWidget(label(p2, unused, "stPM02", "PM-02 sin/cos Resolution"), 1, 0);
    g2->addWidget(label(p2, stPM02C, "stPM02C", ""), 1, 3);
    g2->addWidget(edit(p2, edPM02, "edPM02"), 1, 1);
    g2->addWidget(label(p2, stPM02un, "stPM02un", ""), 1, 2);
    g2->addWidget(label(p2, unused, "stPM02CT", "Resolution after Interpolation"), 2, 0);
    g2->addWidget(label(p2, stPM02CV, "stPM02CV", ""), 2, 1);
    g2->addWidget(label(p2, stPM02CU, "stPM02CU", ""), 2, 2);
    g2->addWidget(label(p2, stPM03, "stPM03", "PM-03 Interpolation Factor"), 3, 0);
    g2->addWidget(edit(p2, edPM03, "edPM03"), 3, 1);
    g2->addWidget(label(p2, stPM03U, "stPM03U", "(2~2048)"), 3, 2);
    g2->addWidget(label(p2, stPM10, "stPM10", "PM-10 Pole Pitch"), 4, 0);
    g2->addWidget(edit(p2, edPM10, "edPM10"), 4, 1);
    g2->addWidget(label(p2, stPM10U, "stPM10U", "(0~32767 (0.1mm/360))"), 4, 2);
    g2->addWidget(label(p2, unused, "stP155", "Speed Limit of the Mechanism"), 5, 0);
    g2->addWidget(edit(p2, edP155, "edP155"), 5, 1);
    g2->addWidget(label(p2, stP155unit, "stP155unit", ""), 5, 2);
    g2->setRowStretch(6, 1);
    for (QLineEdit* e : {edPM02, edPM03, edPM10, edP155})
        connect(e, &QLineEdit::textChanged, this, &TMotorDistinguish_Step_F::edPM02Change);

    // Pages 3 and 6: a power cycle, confirmed by the button (page 3 is no step).
    auto rebootPage = [&](QLabel*& info, const char* infoId, const char* text, QPushButton*& button,
                          const char* buttonId) {
        QWidget* p = page();
        auto* l = new QVBoxLayout(p);
        l->addWidget(label(p, info, infoId, text));
        button = new QPushButton("Power Has Been Cycled", p);
        button->setObjectName(buttonId);
        connect(button, &QPushButton::clicked, this, [this] { bbNext->setEnabled(true); });
        l->addWidget(button);
        l->addStretch();
    };
    QLabel* warn = nullptr;
    rebootPage(warn, "stReboot", "Please switch the drive off and on again!", BitBtn6, "BitBtn6");
    warn->setStyleSheet("color:red;");

    // Page 4: the run.
    QWidget* p4 = page();
    auto* l4 = new QGridLayout(p4);
    bbStart = new QPushButton("Start", p4);
    bbStart->setObjectName("bbStart");
    bbStop = new QPushButton("Stop", p4);
    bbStop->setObjectName("bbStop");
    bbStop->setEnabled(false);
    ProgressBar1 = new QProgressBar(p4);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 60000);
    ProgressBar1->setTextVisible(false);
    QLabel* w4 = nullptr;
    label(p4, w4, "stWarn", "Warning! ");
    w4->setStyleSheet("color:red;");
    label(p4, stAleCode, "stAleCode", "--");
    bbAlarmReset = new QPushButton("Alarm Reset", p4);
    bbAlarmReset->setObjectName("bbAlarmReset");
    l4->addWidget(bbStart, 0, 0);
    l4->addWidget(bbStop, 0, 1);
    l4->addWidget(ProgressBar1, 1, 0, 1, 3);
    l4->addWidget(w4, 2, 0);
    l4->addWidget(stAleCode, 2, 1);
    l4->addWidget(bbAlarmReset, 2, 2);
    l4->setRowStretch(3, 1);
    connect(bbStart, &QPushButton::clicked, this, &TMotorDistinguish_Step_F::bbStartClick);
    connect(bbStop, &QPushButton::clicked, this, &TMotorDistinguish_Step_F::bbStopClick);
    connect(bbAlarmReset, &QPushButton::clicked, this, &TMotorDistinguish_Step_F::bbAlarmResetClick);

    // Page 5: the direction.
    QWidget* p5 = page();
    auto* l5 = new QVBoxLayout(p5);
    QLabel* q5 = nullptr;
    l5->addWidget(label(p5, q5, "stStep5Inf", "Does the motor move in the positive direction?"));
    l5->addWidget(radio(p5, rgPM01_Z, "rgPM01_Z", "", {"0 : Yes", "1 : No"}));
    l5->addStretch();

    rebootPage(stStep6Inf, "stStep6Inf", "Motor identification done!     Please switch the drive off and on again!", BitBtn1, "BitBtn1");

    // Page 7: summary.
    QWidget* p7 = page();
    auto* l7 = new QVBoxLayout(p7);
    sgPars = new QTableWidget(24, 3, p7);
    sgPars->setObjectName("sgPars");
    sgPars->horizontalHeader()->hide();
    sgPars->verticalHeader()->hide();
    sgPars->setColumnWidth(0, 36);
    sgPars->setColumnWidth(2, 280);
    for (int i = 0; i < 24; ++i)
        for (int c = 0; c < 3; ++c) sgPars->setItem(i, c, new QTableWidgetItem);
    l7->addWidget(sgPars);

    auto* bottom = new QHBoxLayout;
    stInf = new QLabel("Information", this);
    stInf->setObjectName("stInf");
    stInf->setWordWrap(true);
    bbPrev = new QPushButton("Previous", this);
    bbPrev->setObjectName("bbPrev");
    bbNext = new QPushButton("Next", this);
    bbNext->setObjectName("bbNext");
    bbClose = new QPushButton("Close", this);
    bbClose->setObjectName("bbClose");
    bottom->addWidget(stInf, 1);
    bottom->addWidget(bbPrev);
    bottom->addWidget(bbNext);
    bottom->addWidget(bbClose);
    outer->addLayout(bottom);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->hide();
    outer->addWidget(Memo1);
    connect(bbNext, &QPushButton::clicked, this, &TMotorDistinguish_Step_F::bbNextClick);
    connect(bbPrev, &QPushButton::clicked, this, &TMotorDistinguish_Step_F::bbPrevClick);
    connect(bbClose, &QPushButton::clicked, this, &TMotorDistinguish_Step_F::reject);
    auto* action1 = new QShortcut(QKeySequence("Ctrl+D"), this);
    connect(action1, &QShortcut::activated, this, [this] { Memo1->setVisible(!Memo1->isVisible()); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TMotorDistinguish_Step_F::Timer1Timer);
}

// ---------------------------------------------------------------- life cycle

void TMotorDistinguish_Step_F::FormActivate() { LoadCaptionsEx(this, kSection); }

void TMotorDistinguish_Step_F::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
}

void TMotorDistinguish_Step_F::resizeEvent(QResizeEvent* e) {
    // stMark spans the window through the layout; a fixed width here would
    // make the window grow with it.
    QDialog::resizeEvent(e);
}

void TMotorDistinguish_Step_F::closeEvent(QCloseEvent* e) {
    // The frame's close: a running identification is stopped first.
    if (Running()) bbStopClick();
    QDialog::closeEvent(e);
}

void TMotorDistinguish_Step_F::reject() {
    // Close and Esc.
    if (Running()) bbStopClick();
    QDialog::reject();
}

bool TMotorDistinguish_Step_F::Running() const { return Timer1->isActive(); }

int TMotorDistinguish_Step_F::Page() const { return pc1->currentIndex(); }

void TMotorDistinguish_Step_F::ShowPage(int page) { pc1->setCurrentIndex(page); }

int TMotorDistinguish_Step_F::MotorType() const {
    return MotorTypeOf(rgPM_00->itemIndex() == 1, rgPM01_X->itemIndex());
}

// ---------------------------------------------------------------- steps

void TMotorDistinguish_Step_F::bbNextClick() { GoToStep(nextStep); }

void TMotorDistinguish_Step_F::bbPrevClick() {
    if (nextStep < 2) return;
    --nextStep;
    if (nextStep == 4) --nextStep;  // page 3 is no step
    ShowPage(nextStep - 1);
    bbNext->setEnabled(true);
}

void TMotorDistinguish_Step_F::GoToStep(int step) {
    stInf->clear();
    auto fail = [this] { stInf->setText(Q(gLastError.get())); };
    switch (step) {
    case 0:
        ShowPage(0);
        nextStep = 1;
        break;
    case 1: {
        const int opt = rgParOpt->itemIndex();
        if (opt == 0) {
            Pars->Clear();
            Pars->valid = true;
        } else if (opt == 1) {
            if (!Pars->ReadFromDrive()) return fail();
        } else {
            Pars->valid = true;
        }
        if (!ShowInPages(*Pars)) return fail();
        ShowPage(1);
        nextStep = 2;
        break;
    }
    case 2: {
        const bool ok = CheckPage1();
        const bool linear = rgPM_00->itemIndex() == 1;
        for (QWidget* w : std::initializer_list<QWidget*>{edPM10, stPM10, stPM10U}) w->setVisible(linear);
        if (!ok) return fail();
        edPM02Change();  // P1-55's range follows the PM-12 just taken
        ShowPage(2);
        nextStep = 3;
        break;
    }
    case 3: {
        if (!CheckPage2()) return fail();
        Memo1->clear();
        for (int e : {0, 1, 2, 3, 11, 12, 13, 14, 15, 16, kMotorH120, kMotorH133})
            Memo1->appendPlainText(
                Q(MOTOR_PARA_CLASS::GetParName(e) + "=" + std::to_string(Pars->value[static_cast<std::size_t>(e)])));
        if (!Pars->WriteBasePars() || !Pars->StartIdentify()) return fail();
        ShowPage(4);
        nextStep = 5;
        break;
    }
    case 5:
        ShowPage(5);
        bbNext->setEnabled(true);
        bbPrev->setEnabled(true);
        nextStep = 6;
        break;
    case 6: {
        std::uint16_t low = 0;
        if (!ReadLow(kRegP1_01, low)) return fail();
        low = rgPM01_Z->itemIndex() == 1 ? static_cast<std::uint16_t>(low | 0x0100)
                                         : static_cast<std::uint16_t>(low & 0xF0FF);
        if (!Write1(kRegP1_01, low)) return fail();
        bbNext->setEnabled(false);
        ShowPage(6);
        nextStep = 7;
        break;
    }
    case 7: {
        std::int32_t alarm = 0;
        if (!ReconnectAndReadAlarm(alarm)) return fail();
        const auto w = static_cast<std::uint16_t>(alarm & 0xFFFF);
        if (w == kIdentDone) {
            nextStep = 6;
            stStep6Inf->setText(Q(GetMsg(kSection, 13, "Please reboot servo again!")));
            bbNext->setEnabled(false);
            return;
        }
        if (w > 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", w);
            stInf->setText(Q("There is an alarm! Alarm=" + std::string(hex) + " \nPlease check the alarm!"));
        }
        if (!Pars->ReadFromDrive()) return fail();
        ShowPage(7);
        FillSummary();
        nextStep = 7;
        accept();
        break;
    }
    default: break;
    }
}

bool TMotorDistinguish_Step_F::ReconnectAndReadAlarm(std::int32_t& alarm) {
    if (reconnect) reconnect(false);
    DelayMs(100);
    if (reconnect) reconnect(true);
    std::uint16_t low = 0;
    if (!ReadLow(kRegP0_01, low)) return false;
    alarm = static_cast<std::int16_t>(low);
    return true;
}

// ---------------------------------------------------------------- pages

bool TMotorDistinguish_Step_F::ShowInPages(MOTOR_PARA_CLASS& set) {
    if (!set.valid) {
        gLastError = "Show Parameters in Form Failed! :\nData is not correct! \nIt can't be shown in form!";
        return false;
    }
    auto text = [&](int e) { return QString::number(set.value[static_cast<std::size_t>(e)]); };
    rgPM_00->setItemIndex(set.IsLinear() ? 1 : 0);
    edH120->setText(text(kMotorH120));
    edH133->setText(text(kMotorH133));
    const std::pair<QLineEdit*, int> edits[] = {{edPM11, 11}, {edPM12, 12}, {edPM13, 13}, {edPM14, 14},
                                                {edPM15, 15}, {edPM16, 16}, {edPM10, 10}};
    for (const auto& [e, i] : edits) e->setText(text(i));
    rgPM01_X->setItemIndex((set.value[1] & 0xF) == 1 ? 1 : 0);
    rgPM01_Y->setItemIndex(((set.value[1] >> 4) & 0xF) == 1 ? 1 : 0);
    for (QLineEdit* e : {edPM02, edPM03, edP155}) e->blockSignals(true);
    edPM02->setText(text(2));
    edPM03->setText(text(3));
    edP155->setText(text(kMotorP155));
    for (QLineEdit* e : {edPM02, edPM03, edP155}) e->blockSignals(false);
    rgPM_00Click();
    return true;
}

bool TMotorDistinguish_Step_F::CheckPage1() {
    // Taken into a copy: the set changes only when every value passed.
    MOTOR_PARA_CLASS s = *Pars;
    s.value[0] = rgPM_00->itemIndex() == 1 ? 1 : 0;
    const std::pair<QLineEdit*, int> edits[] = {{edPM11, 11}, {edPM12, 12}, {edPM13, 13},
                                                {edPM14, 14}, {edPM15, 15}, {edPM16, 16}};
    for (const auto& [e, i] : edits) {
        const std::optional<std::int32_t> v = Whole(e);
        if (!v) {
            gLastError = NotIntegerMsg(Trim(S(e->text())));
            return false;
        }
        s.value[static_cast<std::size_t>(i)] = *v;
    }
    std::string list;
    const std::vector<int> checked =
        s.IsLinear() ? std::vector<int>{12, 13, 14, 15} : std::vector<int>{11, 12, 13, 14, 15, 16};
    for (int i : checked)
        if (!s.RangeError(i).empty())
            list += MOTOR_PARA_CLASS::GetParName(i) + " " + GetMsg(kSection, 11, " is out of range!") + ", \n";
    if (!list.empty()) {
        gLastError = list;
        return false;
    }
    *Pars = s;
    return true;
}

bool TMotorDistinguish_Step_F::CheckPage2() {
    MOTOR_PARA_CLASS s = *Pars;
    const int x = rgPM01_X->itemIndex() == 1 ? 1 : 0;
    const int y = rgPM01_Y->itemIndex() == 1 ? 1 : 0;
    s.value[1] = x + 16 * y;
    const int c = MotorType();
    std::vector<std::pair<QLineEdit*, int>> edits{{edPM02, 2}};
    if (c == 1 || c == 3) edits.push_back({edPM03, 3});
    if (s.IsLinear()) edits.push_back({edPM10, 10});
    edits.push_back({edP155, kMotorP155});
    std::string list;
    for (const auto& [e, i] : edits) {
        const std::optional<std::int32_t> v = Whole(e);
        if (!v) {
            gLastError = NotIntegerMsg(Trim(S(e->text())));
            return false;
        }
        s.value[static_cast<std::size_t>(i)] = *v;
        // PM-03 against its rotary limits, PM-10 against its linear ones, as the drive wants them.
        bool out = !s.RangeError(i).empty();
        if (i == 3) out = *v < s.minRotary[3] || *v > s.maxRotary[3];
        if (i == 10) out = *v < s.minLinear[10] || *v > s.maxLinear[10];
        // P1-55 against the range its label shows (10 up to the limit of
        // the values above it).
        if (i == kMotorP155) {
            const MOTOR_SPEED_LIMIT l = MotorSpeedLimit(c, static_cast<double>(s.value[2]),
                                                        static_cast<double>(s.value[3]), s.value[12]);
            out = !l.ok || *v < 10 || *v > l.limit;
        }
        if (out) list += MOTOR_PARA_CLASS::GetParName(i) + " " + GetMsg(kSection, 11, " is out of range!") + ", \n";
    }
    if (!list.empty()) {
        gLastError = list;
        return false;
    }
    *Pars = s;
    return true;
}

void TMotorDistinguish_Step_F::FillSummary() {
    const int rows[] = {6, 7, 2, 3, 9, 10, 11, 12, 13, 14, kMotorH120, 15, kMotorH133, 16, 17, 19, 21, 22, 23, 24, 25};
    int r = 0;
    for (int e : rows) {
        sgPars->item(r, 0)->setText(Q(MOTOR_PARA_CLASS::GetParName(e)));
        sgPars->item(r, 1)->setText(QString::number(Pars->value[static_cast<std::size_t>(e)]));
        ++r;
    }
}

void TMotorDistinguish_Step_F::rgPM_00Click() {
    const bool linear = rgPM_00->itemIndex() == 1;
    const std::string t = linear ? "L" : "M";
    // PM-12 and PM-13 have other limits for a linear motor; the English texts
    // are those of the shipped caption file.
    stPM12->setText(Caption("stPM12_" + t, "PM-12 Max. Speed"));
    stPM13->setText(Caption("stPM13_" + t, "PM-13 Rated Torque"));
    stPM12U->setText(Caption("stPM12U_" + t, linear ? "(10~15999)" : "(10~5000 rpm)"));
    stPM13U->setText(Caption("stPM13U_" + t, linear ? "(0~1000000)" : "(0~26880 (0.01Nm))"));
    for (QWidget* w : std::initializer_list<QWidget*>{stPM11, edPM11, stPM11U, stPM16, edPM16, stPM16U})
        w->setVisible(!linear);
    rgPM01_XClick();
}

void TMotorDistinguish_Step_F::rgPM01_XClick() {
    static const char* const units[4][2] = {{"0~2^31 (pulses/revolution)", "counts/revolution"},
                                            {"0~2^31 (periods/revolution)", "counts/revolution"},
                                            {"0~2^31 (10^-5 um/pulse)", "10^-5 um/count"},
                                            {"0~2^31 (0.001 um/period)", "10^-3 um/count"}};
    const int c = MotorType();
    const int x = rgPM01_X->itemIndex() == 1 ? 1 : 0;
    stPM02un->setText(units[c][0]);
    stPM02CU->setText(units[c][1]);
    const MOTOR_SPEED_LIMIT l =
        MotorSpeedLimit(c, static_cast<double>(Pars->value[2]), static_cast<double>(Pars->value[3]), Pars->value[12]);
    stP155unit->setText(l.ok ? Q("10~" + std::to_string(l.limit) + l.unit) : QString());
    stPM02C->setText(Caption("stPM02C_" + std::to_string(x), ""));
    for (QWidget* w : std::initializer_list<QWidget*>{stPM03, edPM03, stPM03U}) w->setVisible(x == 1);
    edPM02Change();
}

void TMotorDistinguish_Step_F::edPM02Change() {
    bool ok = false;
    const double q = edPM02->text().trimmed().toDouble(&ok);
    if (!ok) return;
    const int c = MotorType();
    double n = 0;
    if (c == 1 || c == 3) {
        n = edPM03->text().trimmed().toDouble(&ok);
        if (!ok) return;
    }
    const MOTOR_SPEED_LIMIT l = MotorSpeedLimit(c, q, n, Pars->value[12]);
    const std::optional<double> res = MotorResolution(c, q, n);
    // A resolution of 0 (or PM-03 = 0) has no limit: both texts stay empty.
    stP155unit->setText(l.ok ? Q("10~" + std::to_string(l.limit) + l.unit) : QString());
    stPM02CV->setText(res ? Q(FormatResolution(*res)) : QString());
}

// ---------------------------------------------------------------- the run

void TMotorDistinguish_Step_F::bbStartClick() {
    auto failed = [this](const std::string& text) {
        Timer1->stop();
        bbStart->setEnabled(true);
        bbNext->setEnabled(true);
        bbPrev->setEnabled(true);
        bbStop->setEnabled(false);
        stInf->setText(Q(text));
    };
    std::uint16_t w1 = 0, w2 = 0;
    if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2))
        return failed(gLastError.get());
    std::int32_t alarm = 0;
    if (!ReconnectAndReadAlarm(alarm)) return failed(gLastError.get());
    if (alarm >= 1) {
        stInf->setText(Q("There is an alarm : " + std::to_string(alarm)));
        return;
    }
    ProgressBar1->show();
    ProgressBar1->setValue(0);
    bbAlarmReset->hide();
    stInf->setText("Executing.... \nPlease Wait!");
    runStart = GetTickCount();
    bbStart->setEnabled(false);
    bbStop->setEnabled(true);
    Timer1->start();
    bool pm04 = false;
    const bool ok = Locked([&](BASE_COMM& c) {
        if (!c.Write_1(REG_P2_08, w1) || !c.Write_1(REG_P2_08, w2) || !c.Write_1(kRegPM04, 1)) return false;
        pm04 = true;
        return c.Write_1(kRegP2_30, 1);
    });
    if (!ok) {
        std::string text = gLastError.get();
        // What was started is taken back.
        if (pm04) text += EndRun();
        return failed(text);
    }
    bbNext->setEnabled(false);
    bbPrev->setEnabled(false);
}

std::string TMotorDistinguish_Step_F::EndRun() {
    std::string failures;
    auto note = [&](bool ok) {
        if (!ok) failures += " \n" + gLastError.get();
    };
    note(Write1(kRegP2_30, 0xFFFF));
    note(WriteUnlockPair());
    note(Write1(kRegPM04, 0));
    return failures;
}

void TMotorDistinguish_Step_F::Timer1Timer() {
    ++pollCount;
    const std::uint32_t ms = GetTickCount() - runStart;
    stMark->setText(QString("%1:%2").arg(pollCount).arg(ms));
    std::uint16_t low = 0;
    if (!ReadLow(kRegP0_01, low)) {
        stInf->setText(Q(gLastError.get()));
        return;
    }
    const auto w = static_cast<std::int16_t>(low);
    stAleCode->setText(QString::number(w));
    ProgressBar1->setValue(ms > 56000 ? 30000 : static_cast<int>(ms));
    if (w == kIdentDone) {
        if (!Write1(kRegP2_30, 0xFFFF) || !Write1(kRegPM04, 0)) {
            stInf->setText(Q(gLastError.get()));
            return;  // the next tick tries again
        }
        Timer1->stop();
        bbStop->setEnabled(false);
        stInf->setText("OK! \nExecution Finished!");
        ProgressBar1->setValue(ProgressBar1->maximum());
        GoToStep(5);
        stInf->setText("OK! \nExecution Finished!");
        return;
    }
    if (w <= 0) return;
    Timer1->stop();
    ProgressBar1->hide();
    const std::string failures = EndRun();
    stInf->setText(Q("Alarm : " + std::to_string(w) + failures));
    bbAlarmReset->show();
    bbStart->setEnabled(true);
    bbStop->setEnabled(false);
}

void TMotorDistinguish_Step_F::bbStopClick() {
    bbNext->setEnabled(true);
    bbPrev->setEnabled(true);
    const std::string failures = EndRun();
    Timer1->stop();
    bbStart->setEnabled(true);
    bbStop->setEnabled(false);
    if (!failures.empty()) stInf->setText(Q(failures));
}

void TMotorDistinguish_Step_F::bbAlarmResetClick() {
    if (!Write1(kRegP0_01, 0)) stInf->setText(Q(gLastError.get()));
}

}  // namespace kivo
