// The version pages of the multi-page dialog: where definitions come from
// (101), the target version of a conversion (103) and a value the
// conversion could not carry over (104).
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "params/Datatype.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaFormRules.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaForm_F";

QLabel* Text(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The seven attribute lines of one parameter box of page 104.
QGroupBox* ParaBox(QWidget* page, const char* name, const char* prefix, QLabel** out[7]) {
    auto* box = new QGroupBox(page);
    box->setObjectName(name);
    auto* g = new QGridLayout(box);
    static const char* kFields[7] = {"Name", "Code", "Val", "Unit", "Range", "Sign", "Hex"};
    static const char* kHeads[7] = {"Name :", "Code :", "Value :", "Unit :", "Range :", "Sign :", "Format :"};
    for (int k = 0; k < 7; ++k) {
        const QString n = QString("st%1%2").arg(prefix, kFields[k]);
        auto* head = new QLabel(kHeads[k], box);
        head->setObjectName(n + "Head");
        auto* value = new QLabel(box);
        value->setObjectName(n);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        g->addWidget(head, k, 0);
        g->addWidget(value, k, 1);
        *out[k] = value;
    }
    g->setColumnStretch(1, 1);
    return box;
}

}  // namespace

void TParaForm_F::BuildVersionPages() {
    // 101: definition source.
    tsParCfg = new QWidget(pcType);
    tsParCfg->setObjectName("tsParCfg");
    pcType->addWidget(tsParCfg);
    {
        auto* l = new QVBoxLayout(tsParCfg);
        gbCfgSrc = new QGroupBox(tsParCfg);
        gbCfgSrc->setObjectName("gbCfgSrc");
        auto* g = new QGridLayout(gbCfgSrc);
        rbSpec = new QRadioButton("Specified Version", gbCfgSrc);
        rbSpec->setObjectName("rbSpec");
        rbFile = new QRadioButton("From Parameter File (*.par)", gbCfgSrc);
        rbFile->setObjectName("rbFile");
        rbServo = new QRadioButton("From Servo", gbCfgSrc);
        rbServo->setObjectName("rbServo");
        cbSeries = new QComboBox(gbCfgSrc);
        cbSeries->setObjectName("cbSeries");
        for (const PARA_SERIES_ITEM& s : kSeriesItems) cbSeries->addItem(s.text);
        cbSeries->setCurrentIndex(-1);
        cbVer = new QComboBox(gbCfgSrc);
        cbVer->setObjectName("cbVer");
        cbVer->setEditable(true);
        cbVer->setMinimumWidth(100);
        connect(cbSeries, &QComboBox::currentIndexChanged, this, [this](int) { FillConfigVersions(); });
        g->addWidget(rbSpec, 0, 0);
        g->addWidget(cbSeries, 0, 1);
        g->addWidget(cbVer, 0, 2);
        g->addWidget(rbFile, 1, 0, 1, 3);
        g->addWidget(rbServo, 2, 0, 1, 3);
        stParCfgMark = Text(tsParCfg, "stParCfgMark");
        bbOK = Closer(tsParCfg, "bbOK", "Load", PDLG_OK);
        bbCancel = Closer(tsParCfg, "bbCancel", "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addWidget(stParCfgMark, 1);
        h->addWidget(bbOK);
        h->addWidget(bbCancel);
        l->addWidget(gbCfgSrc, 1);
        l->addLayout(h);
    }
    // 103: target version.
    tsParChgVer = new QWidget(pcType);
    tsParChgVer->setObjectName("tsParChgVer");
    pcType->addWidget(tsParChgVer);
    {
        auto* l = new QVBoxLayout(tsParChgVer);
        auto* top = new QHBoxLayout;
        rdgpCvtVersion = new TRadioGroup(tsParChgVer);
        rdgpCvtVersion->setObjectName("rdgpCvtVersion");
        rdgpCvtVersion->setTitle("Target Version : ");
        rdgpCvtVersion->setItems({"the Same as the Connected Driver's ", "as Selected :"});
        rdgpCvtVersion->setItemIndex(0);
        cbxVersion = new QComboBox(tsParChgVer);
        cbxVersion->setObjectName("cbxVersion");
        cbxVersion->setMinimumWidth(100);
        top->addWidget(rdgpCvtVersion, 1);
        top->addWidget(cbxVersion, 0, Qt::AlignBottom);
        BitBtn2 = Closer(tsParChgVer, "BitBtn2", "Convert", PDLG_OK);
        BitBtn3 = Closer(tsParChgVer, "BitBtn3", "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(BitBtn2);
        h->addWidget(BitBtn3);
        l->addLayout(top, 1);
        l->addLayout(h);
    }
    // 104: a value the conversion could not carry over.
    tsParCvtUser = new QWidget(pcType);
    tsParCvtUser->setObjectName("tsParCvtUser");
    pcType->addWidget(tsParCvtUser);
    {
        auto* l = new QVBoxLayout(tsParCvtUser);
        reMsg = new QTextEdit(tsParCvtUser);
        reMsg->setObjectName("reMsg");
        reMsg->setReadOnly(true);
        reMsg->setFixedHeight(48);
        QPalette pal = reMsg->palette();
        pal.setColor(QPalette::Base, Qt::red);
        pal.setColor(QPalette::Text, Qt::white);
        reMsg->setPalette(pal);
        l->addWidget(reMsg);
        QLabel** news[7] = {&stName, &stCode, &stVal, &stUnit, &stRange, &stSign, &stHex};
        QLabel** olds[7] = {&stOldName, &stOldCode, &stOldVal, &stOldUnit, &stOldRange, &stOldSign, &stOldHex};
        auto* boxes = new QHBoxLayout;
        grpbxNew = ParaBox(tsParCvtUser, "grpbxNew", "", news);
        grpbxOld = ParaBox(tsParCvtUser, "grpbxOld", "Old", olds);
        boxes->addWidget(grpbxNew, 1);
        boxes->addWidget(grpbxOld, 1);
        l->addLayout(boxes, 1);
        auto* entry = new QHBoxLayout;
        stNew = Text(tsParCvtUser, "stNew", "New Value :");
        edVal = new QLineEdit(tsParCvtUser);
        edVal->setObjectName("edVal");
        BitBtn1 = new QPushButton("Enter", tsParCvtUser);
        BitBtn1->setObjectName("BitBtn1");
        BitBtn1->setDefault(true);
        connect(BitBtn1, &QPushButton::clicked, this, &TParaForm_F::BitBtn1Click);
        connect(edVal, &QLineEdit::returnPressed, this, &TParaForm_F::BitBtn1Click);
        entry->addWidget(stNew);
        entry->addWidget(edVal, 1);
        entry->addWidget(BitBtn1);
        l->addLayout(entry);
        auto* h = new QHBoxLayout;
        cbUseDef = new QCheckBox("All use Default Value", tsParCvtUser);
        cbUseDef->setObjectName("cbUseDef");
        bbDefault = Closer(tsParCvtUser, "bbDefault", "Default", PDLG_CANCEL);
        h->addWidget(cbUseDef, 1);
        h->addWidget(bbDefault);
        l->addLayout(h);
    }
}

// ---------------------------------------------------------------- 101

void TParaForm_F::FillConfigVersions() {
    const int item = cbSeries->currentIndex();
    const bool known = item >= 0 && item < kSeriesItemCount;
    const int series = known ? kSeriesItems[item].series : -1;
    const std::string key = known ? kSeriesItems[item].key : std::string();
    // The typed or chosen version stays while the list is refilled.
    const QString typed = cbVer->currentText();
    cbVer->clear();
    std::vector<int> versions;
    std::string error;
    if (!known) {
        cbVer->setEditText(typed);
        return;
    }
    if (!StoredVersions(series, key, versions, &error)) {
        cbVer->setEditText(typed);
        if (gCfgFromDB.load() == 1) ShowMsg(error);  // the table store says why
        return;
    }
    for (int v : versions) cbVer->addItem(QString::number(v));
    cbVer->setCurrentIndex(cbVer->findText(typed));
    if (cbVer->currentText() != typed) cbVer->setEditText(typed);
}

// ---------------------------------------------------------------- 103

void TParaForm_F::FillTargetVersions() {
    cbxVersion->clear();
    try {
        if (!WorkPara) throw KivoError("No working parameter set!");
        std::vector<int> versions;
        std::string error;
        const bool ok =
            StoredVersions(WorkPara->Device.series, GetSeriesCode(WorkPara->Device) + "-Ver", versions, &error);
        for (int v : versions)
            cbxVersion->addItem(gCfgFromDB.load() == 1 ? Q(TableVersionText(v)) : QString::number(v));
        if (cbxVersion->count() > 0) cbxVersion->setCurrentIndex(0);
        if (!ok) throw KivoError(error);
    } catch (const std::exception& e) {
        gLastError = std::string("TParaForm_F::FillTargetVersions(): ") + e.what();
    }
}

int TParaForm_F::GetSelectedVersion() {
    int v = 0;
    std::string error;
    if (!ParseSelectedVersion(S(cbxVersion->currentText()), v, &error)) {
        gLastError = error;
        return 0;
    }
    return v;
}

// ---------------------------------------------------------------- 104

void TParaForm_F::ShowConversionValue() {
    try {
        CPara_Info& rec = gParaScratch;     // the parameter under the new definition
        CPara_Info& old = gConvertScratch;  // the same under the old one
        reMsg->setPlainText(Q(gParaNote.get()) + "\n" +
                            Q(GetFormMsg(kSection, 4004, "Please Input the Correct Value !")));
        CvtMax = static_cast<std::int32_t>(rec.GetMax());
        CvtMin = static_cast<std::int32_t>(rec.GetMin());
        grpbxNew->setTitle(
            Q(VersionCaption(GetFormMsg(kSection, 4005, "Target : V"), WorkPara ? WorkPara->Device.firmware : 0)));
        stName->setText(Q(rec.GetName()));
        stCode->setText(Q(rec.Get_Code()));
        stUnit->setText(Q(rec.GetUnit()));
        stRange->setText(Q(CvtRangeText(rec)));
        stVal->setText(Q(rec.GetDefaultText()));
        edVal->setText(Q(rec.GetDefaultText()));
        stSign->setText(Q(CvtSignText(rec)));
        stHex->setText(Q(CvtBaseText(rec)));
        grpbxOld->setTitle(
            Q(VersionCaption(GetFormMsg(kSection, 4006, "Source : Ver"), RefPara ? RefPara->Device.firmware : 0)));
        stOldName->setText(Q(old.GetName()));
        stOldCode->setText(Q(old.Get_Code()));
        stOldUnit->setText(Q(old.GetUnit()));
        stOldRange->setText(Q(CvtRangeText(old)));
        stOldVal->setText(Q(old.GetValueText()));
        stOldSign->setText(Q(CvtSignText(old)));
        stOldHex->setText(Q(CvtBaseText(old)));
    } catch (const std::exception& e) {
        gLastError = std::string("TParaForm_F::ShowConversionValue(): ") + e.what();
    }
}

void TParaForm_F::BitBtn1Click() {
    const CVT_ENTRY e = CvtEntryToValue(gParaScratch, S(edVal->text()), LocaleDecimalSep());
    if (!e.ok) {
        ShowMsg(e.message);
        return;
    }
    gParaScratch.SetValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(e.value & 0xFFFFFFFF)));
    done(PDLG_OK);
}

}  // namespace kivo
