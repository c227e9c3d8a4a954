// Pages 301 (which parts of the PR set-up a write covers) and 501/601 (the
// inputs of a series of index-position paths) of the multi-page dialog; the
// PR path editor reads their controls after the result 1.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "params_ui/ParaForm.h"
#include "params_ui/ParaSetRules.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaForm_F";

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, bool on) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

QLineEdit* Box(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QComboBox* PickList(QWidget* parent, const char* name, bool emptyLast) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (int k = 0; k < 16; ++k) c->addItem("#" + QString::number(k));
    if (emptyLast) c->addItem(QString());
    c->setCurrentIndex(0);
    return c;
}

TRadioGroup* Options(QWidget* parent, const char* name, const QString& title, const QStringList& items) {
    auto* g = new TRadioGroup(parent);
    g->setObjectName(name);
    g->setTitle(title);
    g->setItems(items);
    g->setItemIndex(0);
    return g;
}

// The folded gear box: its check box and the box's margins.
int FoldedGearHeight(const QGroupBox& box, const QCheckBox& check) {
    const QMargins m = box.contentsMargins() + box.layout()->contentsMargins();
    return check.sizeHint().height() + m.top() + m.bottom();
}

}  // namespace

void TParaForm_F::BuildPrPages() {
    tsPrWriteRange = AddPage("tsPrWriteRange");
    {
        auto* v = new QVBoxLayout(tsPrWriteRange);
        auto* box = new QGroupBox(tsPrWriteRange);
        box->setObjectName("GroupBox7");
        auto* bl = new QVBoxLayout(box);
        cbPrWriteTime = Check(box, "cbPrWriteTime", "Time", true);
        cbPrWriteGlobal = Check(box, "cbPrWriteGlobal", "Global", true);
        cbPrWriteHome = Check(box, "cbPrWriteHome", "Home", true);
        cbPrWritePath = Check(box, "cbPrWritePath", "Path", true);
        cbPrWriteAll = Check(box, "cbPrWriteAll", "Select All", true);
        for (QCheckBox* c : {cbPrWriteTime, cbPrWriteGlobal, cbPrWriteHome, cbPrWritePath}) {
            bl->addWidget(c);
            connect(c, &QCheckBox::clicked, this, [this] { cbPrWriteClick(); });
        }
        bl->addWidget(cbPrWriteAll);
        connect(cbPrWriteAll, &QCheckBox::clicked, this, [this] { cbPrWriteAllClick(); });
        v->addWidget(box);
        auto* h = new QHBoxLayout;
        h->addStretch();
        h->addWidget(Closer(tsPrWriteRange, "Button4", "OK", PDLG_OK));
        h->addWidget(Closer(tsPrWriteRange, "Button5", "Cancel", PDLG_CANCEL));
        v->addLayout(h);
    }

    tsPrIdxPos = AddPage("tsPrIdxPos");
    auto* g = new QGridLayout(tsPrIdxPos);
    auto label = [&](const char* name, const QString& text, int row, int col) {
        auto* l = new QLabel(text, tsPrIdxPos);
        l->setObjectName(name);
        g->addWidget(l, row, col);
        return l;
    };
    auto* picture = new QLabel(tsPrIdxPos);
    picture->setObjectName("zzz");
    g->addWidget(picture, 0, 2, 3, 2);
    label("stPrStartPr", "Begginer of Pr Path", 0, 0);
    g->addWidget(edPrStartPr = Box(tsPrIdxPos, "edPrStartPr", "1"), 0, 1);
    label("stPrP252", "P252 Index Position", 1, 0);
    g->addWidget(edPrP252 = Box(tsPrIdxPos, "edPrP252", "100000"), 1, 1);
    label("stP252I", "", 1, 2);
    label("stPrKnife", "Knife", 2, 0);
    g->addWidget(edPrKnife = Box(tsPrIdxPos, "edPrKnife", "10"), 2, 1);
    label("stKnifeI", "", 2, 2);
    g->addWidget(cbInterval = Check(tsPrIdxPos, "cbInterval", "set the interval between tow paths", false), 3, 0);
    g->addWidget(edInterval = Box(tsPrIdxPos, "edInterval", "0"), 3, 1);
    edInterval->setEnabled(false);
    connect(cbInterval, &QCheckBox::clicked, this, [this] { cbIntervalClick(); });
    label("stPrSpd", "SPD", 4, 0);
    g->addWidget(cbPr_SPD = PickList(tsPrIdxPos, "cbPr_SPD", true), 4, 1);
    label("stPrAcc", "ACC", 5, 0);
    g->addWidget(cbPr_ACC = PickList(tsPrIdxPos, "cbPr_ACC", false), 5, 1);
    label("stPrDec", "DEC", 6, 0);
    g->addWidget(cbPr_DEC = PickList(tsPrIdxPos, "cbPr_DEC", true), 6, 1);
    label("stPrDly", "DLY", 7, 0);
    g->addWidget(cbPr_DLY = PickList(tsPrIdxPos, "cbPr_DLY", true), 7, 1);
    g->addWidget(rgPrOPT_DIR = Options(tsPrIdxPos, "rgPrOPT_DIR", "OPT : DIR",
                                       {"0 : Forward", "1 : Backward", "2 : The Shortest Distance"}),
                 4, 2, 2, 1);
    g->addWidget(rgOPT_INS = Options(tsPrIdxPos, "rgOPT_INS", "OPT : INS", {"0 : NO", "1 : YES"}), 4, 3);
    g->addWidget(rgOPT_AUTO = Options(tsPrIdxPos, "rgOPT_AUTO", "OPT : OVLP", {"0 : NO", "1 : YES"}), 5, 3);
    g->addWidget(rgOPT2_SLOW = Options(tsPrIdxPos, "rgOPT2_SLOW", "OPT2 : SLOW", {"0 : 0.1 r/min", "1 : 0.01 r/min"}),
                 6, 2);
    g->addWidget(rgOPT2_AUTO = Options(tsPrIdxPos, "rgOPT2_AUTO", "OPT2 : Auto", {"0 : NO", "1 : YES"}), 6, 3);
    gGear = new QGroupBox(tsPrIdxPos);
    gGear->setObjectName("gGear");
    {
        auto* gl = new QGridLayout(gGear);
        gl->addWidget(
            cbCaleEgear = Check(gGear, "cbCaleEgear", "calculate electronic gear ratio (P1-44, P1-45)", false), 0, 0, 1,
            4);
        gl->addWidget(new QLabel("Gear A", gGear), 1, 0);
        gl->addWidget(edGA = Box(gGear, "edGA", "1"), 1, 1);
        gl->addWidget(new QLabel("Gear B", gGear), 2, 0);
        gl->addWidget(edGB = Box(gGear, "edGB", "1"), 2, 1);
        bbCaleGear = new QPushButton("===>", gGear);
        bbCaleGear->setObjectName("bbCaleGear");
        gl->addWidget(bbCaleGear, 1, 2, 2, 1);
        stP144 = new QLabel("P1-44=", gGear);
        stP144->setObjectName("stP144");
        stP145 = new QLabel("P1-45=", gGear);
        stP145->setObjectName("stP145");
        gl->addWidget(stP144, 1, 3);
        gl->addWidget(stP145, 2, 3);
        for (QWidget* w : std::initializer_list<QWidget*>{edGA, edGB, bbCaleGear}) w->setEnabled(false);
    }
    for (QWidget* w : gGear->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != cbCaleEgear) w->setVisible(false);
    gGear->setFixedHeight(FoldedGearHeight(*gGear, *cbCaleEgear));
    g->addWidget(gGear, 8, 0, 1, 4);
    connect(cbCaleEgear, &QCheckBox::clicked, this, [this] { cbCaleEgearClick(); });
    connect(bbCaleGear, &QPushButton::clicked, this, [this] { bbCaleGearClick(); });
    g->addWidget(cbDownPars = Check(tsPrIdxPos, "cbDownPars", "Download P1-44, P1-45, P2-52 to Servo", false), 9, 0, 1,
                 4);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(Closer(tsPrIdxPos, "BitBtn14", "OK", PDLG_OK));
    h->addWidget(Closer(tsPrIdxPos, "BitBtn13", "Cancel", PDLG_CANCEL));
    g->addLayout(h, 10, 0, 1, 4);
}

void TParaForm_F::cbPrWriteAllClick() {
    if (m_prGuard) return;
    m_prGuard = true;
    for (QCheckBox* c : {cbPrWriteTime, cbPrWriteGlobal, cbPrWriteHome, cbPrWritePath})
        c->setChecked(cbPrWriteAll->isChecked());
    m_prGuard = false;
}

void TParaForm_F::cbPrWriteClick() {
    if (m_prGuard) return;
    m_prGuard = true;
    cbPrWriteAll->setChecked(cbPrWriteTime->isChecked() && cbPrWriteGlobal->isChecked() && cbPrWriteHome->isChecked() &&
                             cbPrWritePath->isChecked());
    m_prGuard = false;
}

void TParaForm_F::cbIntervalClick() { edInterval->setEnabled(cbInterval->isChecked()); }

void TParaForm_F::cbCaleEgearClick() {
    const bool on = cbCaleEgear->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edGA, edGB, bbCaleGear}) w->setEnabled(on);
    // Folded, the box keeps only its check box, which must stay in sight.
    for (QWidget* w : gGear->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != cbCaleEgear) w->setVisible(on);
    // Unfolded, the box takes what its rows need (a fixed height would press
    // its boxes flat).
    if (on) {
        gGear->setMinimumHeight(0);
        gGear->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        gGear->setFixedHeight(FoldedGearHeight(*gGear, *cbCaleEgear));
    }
    cbDownPars->setText(Q(GetCaption(kSection, on ? "cbDownPars1" : "cbDownPars", cbDownPars->text().toStdString())));
}

void TParaForm_F::bbCaleGearClick() {
    // Any text that is no number, or nothing to divide by, leaves both texts.
    const auto p = SheetInt(edPrP252->text().toStdString()), a = SheetInt(edGA->text().toStdString()),
               b = SheetInt(edGB->text().toStdString());
    if (!p || !a || !b) return;
    const auto r = IndexGearRatio(*p, *a, *b);
    if (!r) return;
    stP144->setText("P1-44=" + QString::number(r->p144));
    stP145->setText("P1-45=" + QString::number(r->p145));
}

}  // namespace kivo
