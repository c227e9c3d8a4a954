#include "params_ui/ParaForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params_ui/ParaFormRules.h"
#include "params_ui/ParaWizardRules.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Pictures.h"
#include "shell/ui/Captions.h"
#include "shell/ui/ToolWindowSize.h"
#include "shell/ui/Controls.h"

namespace kivo {

TParaForm_F* ParaForm_F = nullptr;
std::function<int(TParaForm_F&, int)> TParaForm_F::showModal;

namespace {

constexpr const char* kSection = "ParaForm_F";

struct PAGE_SIZE {
    int code, height, width;
};
// Height x width of the form for each page.
constexpr PAGE_SIZE kSizes[] = {
    {100, 320, 400}, {101, 240, 512}, {102, 260, 462}, {103, 205, 461}, {104, 402, 474}, {105, 208, 398},
    {106, 373, 385}, {107, 258, 259}, {108, 400, 585}, {109, 238, 357}, {110, 308, 438}, {111, 350, 520},
    {112, 356, 460}, {201, 165, 308}, {211, 270, 500}, {301, 240, 420}, {401, 190, 420}, {402, 190, 420},
    {501, 660, 620}, {601, 660, 620},
};

// A label that checks its option when clicked (the pictures of page 108).
class CClickLabel : public QLabel {
public:
    CClickLabel(QRadioButton* target, QWidget* parent) : QLabel(parent), m_target(target) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (m_target) m_target->setChecked(true);
        QLabel::mousePressEvent(e);
    }

private:
    QRadioButton* m_target;
};

QLabel* Text(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

TParaForm_F* CreateParaForm(QWidget* parent) {
    if (!ParaForm_F) ParaForm_F = new TParaForm_F(parent);
    return ParaForm_F;
}

TParaForm_F::TParaForm_F(QWidget* parent) : QDialog(parent) {
    setObjectName("ParaForm_F");
    setWindowTitle(Q(GetCaption(kSection, "Cap", "KIVO_Soft")));
    setModal(true);
    BuildForm();
    WizardChoice = -1;
    try {
        LoadCaptions(this);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

TParaForm_F::~TParaForm_F() {
    if (ParaForm_F == this) ParaForm_F = nullptr;
}

// ---------------------------------------------------------------- form

QWidget* TParaForm_F::AddPage(const char* name) {
    auto* page = new QWidget(pcType);
    page->setObjectName(name);
    pcType->addWidget(page);
    if (pcType->currentWidget() != page) page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return page;
}

QPushButton* TParaForm_F::Closer(QWidget* page, const char* name, const char* text, int result) {
    auto* b = new QPushButton(text, page);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    return b;
}

void TParaForm_F::BuildForm() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    stCap = Text(this, "stCap", QString());
    stCap->setAlignment(Qt::AlignCenter);
    stCap->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stCap->setFixedHeight(30);
    v->addWidget(stCap);
    pcType = new QStackedWidget(this);
    pcType->setObjectName("pcType");
    // Only the shown page counts for the dialog's size: two choices do not
    // open as large as the largest page.
    connect(pcType, &QStackedWidget::currentChanged, this, [this] {
        for (int i = 0; i < pcType->count(); ++i) {
            const QSizePolicy::Policy p = i == pcType->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            pcType->widget(i)->setSizePolicy(p, p);
        }
        pcType->updateGeometry();
        // A shown dialog turned to a larger page grows for it, kept on the screen.
        if (isVisible()) PlaceInWorkArea(*this);
    });
    v->addWidget(pcType, 1);
    BuildMsgPages();
    BuildVersionPages();
    BuildCommandPages();
    BuildPasswordPage();
    BuildPrPages();
}

void TParaForm_F::BuildMsgPages() {
    // 100: a message with its detail.
    tsMsg = AddPage("tsMsg");
    {
        auto* l = new QVBoxLayout(tsMsg);
        stMainErr = Text(tsMsg, "stMainErr", QString());
        stMainErr->setWordWrap(true);
        stMainErr->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        stMainErr->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(stMainErr, 1);
        auto* h = new QHBoxLayout;
        bbShowDetail = new QPushButton("Detail", tsMsg);
        bbShowDetail->setObjectName("bbShowDetail");
        connect(bbShowDetail, &QPushButton::clicked, this, &TParaForm_F::bbShowDetailClick);
        BitBtn7 = Closer(tsMsg, "BitBtn7", "OK", PDLG_OK);
        h->addWidget(bbShowDetail);
        h->addStretch(1);
        h->addWidget(BitBtn7);
        l->addLayout(h);
    }
    // 109: the cam note of Save.
    tsMsgForm = AddPage("tsMsgForm");
    {
        auto* l = new QVBoxLayout(tsMsgForm);
        stSaveECam = Text(tsMsgForm, "stSaveECam", "The E-CAM table is not saved in the parameter file.");
        stSaveECam2 = Text(tsMsgForm, "stSaveECam2", "Please save it in the E-CAM window (*.ecd).");
        stSaveECam->setWordWrap(true);
        stSaveECam2->setWordWrap(true);
        ckDonotShowSaveECAm = new QCheckBox("Don't show again", tsMsgForm);
        ckDonotShowSaveECAm->setObjectName("ckDonotShowSaveECAm");
        BitBtn4 = Closer(tsMsgForm, "BitBtn4", "OK", PDLG_OK);
        l->addWidget(stSaveECam);
        l->addWidget(stSaveECam2);
        l->addStretch(1);
        l->addWidget(ckDonotShowSaveECAm);
        l->addWidget(BitBtn4, 0, Qt::AlignRight);
    }
    // 201: the cam editor's L range.
    tsECAM_L_range = AddPage("tsECAM_L_range");
    {
        auto* g = new QGridLayout(tsECAM_L_range);
        cbECAM_Lrange = new QCheckBox("User Assign Range", tsECAM_L_range);
        cbECAM_Lrange->setObjectName("cbECAM_Lrange");
        edL_max = new QLineEdit(tsECAM_L_range);
        edL_max->setObjectName("edL_max");
        edL_min = new QLineEdit(tsECAM_L_range);
        edL_min->setObjectName("edL_min");
        Button3 = Closer(tsECAM_L_range, "Button3", "OK", PDLG_OK);
        Button1 = Closer(tsECAM_L_range, "Button1", "Cancel", PDLG_CANCEL);
        g->addWidget(cbECAM_Lrange, 0, 0, 1, 2);
        g->addWidget(Text(tsECAM_L_range, "lbL_max", "Max :"), 1, 0);
        g->addWidget(edL_max, 1, 1);
        g->addWidget(Text(tsECAM_L_range, "lbL_min", "Min :"), 2, 0);
        g->addWidget(edL_min, 2, 1);
        g->addWidget(Button3, 3, 0);
        g->addWidget(Button1, 3, 1);
    }
    // 211: the gain window's mode warning.
    tsGainMode = AddPage("tsGainMode");
    {
        auto* l = new QVBoxLayout(tsGainMode);
        auto* warn = Text(tsGainMode, "lbGainWarn", "Warning : ");
        QFont f = warn->font();
        f.setBold(true);
        warn->setFont(f);
        auto* pic = Text(tsGainMode, "imgGainMode", QString());
        pic->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
        auto* top = new QHBoxLayout;
        top->addWidget(pic);
        top->addWidget(warn, 1);
        l->addLayout(top);
        l->addWidget(Text(tsGainMode, "lbGainMode1", "Not in Manual Tuning Mode !"));
        l->addWidget(Text(tsGainMode, "lbGainMode2", "( Turn Servo OFF before change Mode)"));
        l->addWidget(Text(tsGainMode, "lbGainMode3", "Ready to Change to Manual Tuning Mode ?"));
        auto* h = new QHBoxLayout;
        bbYes = Closer(tsGainMode, "bbYes", "Yes", PDLG_YES);
        bbNo = Closer(tsGainMode, "bbNo", "No", PDLG_NO);
        h->addStretch(1);
        h->addWidget(bbYes);
        h->addWidget(bbNo);
        l->addStretch(1);
        l->addLayout(h);
    }
    // 401, 402: frequency-response file options.
    auto option = [this](const char* pageName, const char* groupName, const char* caption, const QStringList& items,
                         const char* ok, const char* cancel, TRadioGroup*& group, QPushButton*& okB,
                         QPushButton*& cancelB) {
        QWidget* page = AddPage(pageName);
        auto* l = new QVBoxLayout(page);
        group = new TRadioGroup(page);
        group->setObjectName(groupName);
        group->setTitle(caption);
        group->setItems(items);
        group->setItemIndex(0);
        okB = Closer(page, ok, "OK", PDLG_OK);
        cancelB = Closer(page, cancel, "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(okB);
        h->addWidget(cancelB);
        l->addWidget(group, 1);
        l->addLayout(h);
        return page;
    };
    tbDIST_SaveOpt = option("tbDIST_SaveOpt", "rgDistSaveOption", "Save Option", {"Save A-Line", "Save B-Line"},
                            "Button7", "Button6", rgDistSaveOption, Button7, Button6);
    tbDIST_OpenOpt = option("tbDIST_OpenOpt", "rgDistLoadOpt", "Load Option", {"Load to A-Line", "Load to B-Line"},
                            "Button9", "Button8", rgDistLoadOpt, Button9, Button8);
}

void TParaForm_F::BuildCommandPages() {
    // 102: what to compare with.
    tsParCmp = AddPage("tsParCmp");
    {
        auto* l = new QVBoxLayout(tsParCmp);
        rgCmpType = new TRadioGroup(tsParCmp);
        rgCmpType->setObjectName("rgCmpType");
        rgCmpType->setItems({"Current Values in Working Area VS. Default Values in Drive",
                             "Current Values in Working Area VS. Current Values in Drive",
                             "Current Values in Working Area VS. Default Values in Working Area",
                             "Current Values in Working Area VS. File : "});
        rgCmpType->setItemIndex(0);
        edFile = new QLineEdit(tsParCmp);
        edFile->setObjectName("edFile");
        bbFile = new QPushButton("....", tsParCmp);
        bbFile->setObjectName("bbFile");
        bbFile->setFixedWidth(40);
        edFile->setEnabled(false);
        bbFile->setEnabled(false);
        connect(rgCmpType, &TRadioGroup::itemIndexChanged, this, [this](int i) {
            edFile->setEnabled(i == 3);
            bbFile->setEnabled(i == 3);
        });
        connect(bbFile, &QPushButton::clicked, this, [this] {
            QFileDialog d(this, QString(), QString(),
                          "Parameter File [ *.par ] (*.par *.PAR);;Word File [*.doc] (*.doc *.docx);;Execel File [*.xls] "
                          "(*.xls *.xlsx);;Text File [*.txt] (*.txt);;All [*.*] (*)");
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setDefaultSuffix("par");
            d.setFileMode(QFileDialog::ExistingFile);
            if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
                edFile->setText(d.selectedFiles().first());
        });
        auto* f = new QHBoxLayout;
        f->addWidget(edFile, 1);
        f->addWidget(bbFile);
        OKBtn = Closer(tsParCmp, "OKBtn", "OK", PDLG_OK);
        CancelBtn = Closer(tsParCmp, "CancelBtn", "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(OKBtn);
        h->addWidget(CancelBtn);
        l->addWidget(rgCmpType, 1);
        l->addLayout(f);
        l->addLayout(h);
    }
    // 105: write option.
    tsParWrite = AddPage("tsParWrite");
    {
        auto* l = new QVBoxLayout(tsParWrite);
        rdgpOption = new TRadioGroup(tsParWrite);
        rdgpOption->setObjectName("rdgpOption");
        rdgpOption->setTitle("Write Option : ");
        rdgpOption->setItems({"Write Changed Parameters", "Write All Parameters"});
        rdgpOption->setItemIndex(0);
        bbWriteOk = Closer(tsParWrite, "bbWriteOk", "Write", PDLG_OK);
        bbWriteCanl = Closer(tsParWrite, "bbWriteCanl", "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(bbWriteOk);
        h->addWidget(bbWriteCanl);
        l->addWidget(rdgpOption, 1);
        l->addLayout(h);
    }
    // 106: model information.
    tsModel = AddPage("tsModel");
    {
        auto* l = new QVBoxLayout(tsModel);
        gpbxInfo = new QGroupBox("Parameter Infomation : ", tsModel);
        gpbxInfo->setObjectName("gpbxInfo");
        auto* g = new QGridLayout(gpbxInfo);
        cbxModel = new QComboBox(gpbxInfo);
        cbxModel->setObjectName("cbxModel");
        cbxModel->addItems({"100 W", "200 W L", "400 W L", "750 W L", "1 KW L", "2 KW L", "3 KW L", "1 KW M", "2 KW M",
                            "3 KW M", "<Unknown>"});
        connect(cbxModel, &QComboBox::activated, this, [this](int) { UpdateKeypadNameMask(); });
        mskedKpName = new QLineEdit(gpbxInfo);
        mskedKpName->setObjectName("mskedKpName");
        edComment = new QLineEdit(gpbxInfo);
        edComment->setObjectName("edComment");
        edComment->setMaxLength(30);
        g->addWidget(Text(gpbxInfo, "lbMotor", "Motor Type :"), 0, 0);
        g->addWidget(cbxModel, 0, 1);
        g->addWidget(Text(gpbxInfo, "lbFilename", "KeyPad FileName  :"), 1, 0);
        g->addWidget(mskedKpName, 1, 1);
        g->addWidget(Text(gpbxInfo, "lbComment", "Comment  :"), 2, 0);
        g->addWidget(edComment, 2, 1);
        bbModelOk = new QPushButton("OK", tsModel);
        bbModelOk->setObjectName("bbModelOk");
        connect(bbModelOk, &QPushButton::clicked, this, &TParaForm_F::bbModelOkClick);
        bbModelCanl = Closer(tsModel, "bbModelCanl", "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(bbModelOk);
        h->addWidget(bbModelCanl);
        l->addWidget(gpbxInfo, 1);
        l->addLayout(h);
    }
    // 107: the keypad file name.
    tsKpdInput = AddPage("tsKpdInput");
    {
        auto* l = new QVBoxLayout(tsKpdInput);
        Label1 = Text(tsKpdInput, "Label1", "");
        Label2 = Text(tsKpdInput, "Label2", "");
        Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Edit1 = new QLineEdit(tsKpdInput);
        Edit1->setObjectName("Edit1");
        Edit1->setMaxLength(2);
        auto* name = new QHBoxLayout;
        name->addWidget(Label2, 1);
        name->addWidget(Edit1);
        bbKpdInputOk = new QPushButton("OK", tsKpdInput);
        bbKpdInputOk->setObjectName("bbKpdInputOk");
        connect(bbKpdInputOk, &QPushButton::clicked, this, &TParaForm_F::bbKpdInputOkClick);
        Button2 = Closer(tsKpdInput, "Button2", "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(bbKpdInputOk);
        h->addWidget(Button2);
        l->addWidget(Label1);
        l->addLayout(name);
        l->addStretch(1);
        l->addLayout(h);
    }
    // 108: the wizard's input choice.
    tsParWizardInput = AddPage("tsParWizardInput");
    {
        auto* g = new QGridLayout(tsParWizardInput);
        lbLogicP = Text(tsParWizardInput, "lbLogicP", "Positive logic");
        lbLogicN = Text(tsParWizardInput, "lbLogicN", "Negative logic");
        g->addWidget(lbLogicP, 0, 0);
        g->addWidget(lbLogicN, 3, 0);
        for (int k = 0; k < 6; ++k) {
            const int row = k < 3 ? 1 : 4, col = k % 3;
            rbP100[k] = new QRadioButton(tsParWizardInput);
            rbP100[k]->setObjectName(QString("rbP100_%1").arg(k + 1));
            imgP100[k] = new CClickLabel(rbP100[k], tsParWizardInput);
            imgP100[k]->setObjectName(QString("imgP100_%1").arg(k + 1));
            imgP100[k]->setFrameStyle(QFrame::Box);
            imgP100[k]->setMinimumSize(150, 80);
            imgP100[k]->setAlignment(Qt::AlignCenter);
            // The pulse types in the order of the options: A/B phase, CW/CCW,
            // pulse and sign, each in positive and then negative logic.
            static constexpr int kCodes[6] = {0, 1, 2, 100, 101, 102};
            const QImage pic = LoadIconJpeg(WzPulsePicture(kCodes[k]));
            if (!pic.isNull())
                imgP100[k]->setPixmap(
                    QPixmap::fromImage(pic).scaled(150, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            lbfP100[k] = Text(tsParWizardInput, "", QString("Input %1").arg(k + 1));
            lbfP100[k]->setObjectName(QString("lbfP100_%1").arg(k + 1));
            auto* cell = new QVBoxLayout;
            cell->addWidget(imgP100[k]);
            auto* line = new QHBoxLayout;
            line->addWidget(rbP100[k]);
            line->addWidget(lbfP100[k], 1);
            cell->addLayout(line);
            g->addLayout(cell, row, col);
        }
        bbWizardInput = new QPushButton("OK", tsParWizardInput);
        bbWizardInput->setObjectName("bbWizardInput");
        connect(bbWizardInput, &QPushButton::clicked, this, [this] {
            static constexpr std::int16_t kChoice[6] = {0, 1, 2, 100, 101, 102};
            for (int k = 0; k < 6; ++k)
                if (rbP100[k]->isChecked()) WizardChoice = kChoice[k];
            done(PDLG_OK);
        });
        bbWizardCanl = Closer(tsParWizardInput, "bbWizardCanl", "Cancel", PDLG_CANCEL);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(bbWizardInput);
        h->addWidget(bbWizardCanl);
        g->addLayout(h, 6, 0, 1, 3);
    }
    // 111: register test.
    tsParaOper = AddPage("tsParaOper");
    {
        auto* l = new QVBoxLayout(tsParaOper);
        auto* top = new QHBoxLayout;
        rgOperator = new TRadioGroup(tsParaOper);
        rgOperator->setObjectName("rgOperator");
        rgOperator->setItems({"03 : Read_N", "06 : Write_1", "10 : Write_N", "F0 : COnfig"});
        rgOperator->setItemIndex(0);
        top->addWidget(rgOperator);
        auto* fields = new QGridLayout;
        edAdr = new QLineEdit("0x000", tsParaOper);
        edAdr->setObjectName("edAdr");
        edDataNo = new QLineEdit("1", tsParaOper);
        edDataNo->setObjectName("edDataNo");
        fields->addWidget(Text(tsParaOper, "lbAdr", "Address :"), 0, 0);
        fields->addWidget(edAdr, 0, 1);
        fields->addWidget(Text(tsParaOper, "lbDataNo", "Count :"), 1, 0);
        fields->addWidget(edDataNo, 1, 1);
        bbOperOK = new QPushButton("OK", tsParaOper);
        bbOperOK->setObjectName("bbOperOK");
        connect(bbOperOK, &QPushButton::clicked, this, &TParaForm_F::RegOperClick);
        BitBtn5 = Closer(tsParaOper, "BitBtn5", "Cancel", PDLG_CANCEL);
        fields->addWidget(bbOperOK, 2, 0);
        fields->addWidget(BitBtn5, 2, 1);
        top->addLayout(fields, 1);
        l->addLayout(top);
        sgVals = new QTableWidget(4, 17, tsParaOper);
        sgVals->setObjectName("sgVals");
        sgVals->verticalHeader()->hide();
        sgVals->horizontalHeader()->setDefaultSectionSize(56);
        // The row names ("16b-DEC" and the like) whole in the first column.
        sgVals->setColumnWidth(0, std::max(56, sgVals->fontMetrics().horizontalAdvance("16b-DEC") + 12));
        QStringList heads{""};
        for (int c = 1; c <= 16; ++c) heads << QString::number(c);
        sgVals->setHorizontalHeaderLabels(heads);
        l->addWidget(sgVals, 1);
    }
    // 112: frequently used parameters.
    tsFUP = AddPage("tsFUP");
    {
        auto* g = new QGridLayout(tsFUP);
        lbGP = new QListWidget(tsFUP);
        lbGP->setObjectName("lbGP");
        lbPN = new QListWidget(tsFUP);
        lbPN->setObjectName("lbPN");
        lbFUP = new QListWidget(tsFUP);
        lbFUP->setObjectName("lbFUP");
        lbFUP->setSelectionMode(QAbstractItemView::ExtendedSelection);
        stParName = Text(tsFUP, "stParName", QString());
        stParName->setWordWrap(true);
        BitBtn10 = new QPushButton(">>>", tsFUP);
        BitBtn10->setObjectName("BitBtn10");
        BitBtn9 = new QPushButton("<<<", tsFUP);
        BitBtn9->setObjectName("BitBtn9");
        BitBtn8 = Closer(tsFUP, "BitBtn8", "OK", PDLG_OK);
        BitBtn6 = Closer(tsFUP, "BitBtn6", "Cancel", PDLG_CANCEL);
        connect(lbGP, &QListWidget::itemClicked, this, [this] { lbGPClick(); });
        connect(lbPN, &QListWidget::itemClicked, this, [this] { lbPNClick(); });
        connect(lbPN, &QListWidget::itemDoubleClicked, this, [this] { AddFup(); });
        connect(BitBtn10, &QPushButton::clicked, this, &TParaForm_F::AddFup);
        connect(BitBtn9, &QPushButton::clicked, this, &TParaForm_F::DeleteSelectedFup);
        connect(lbFUP, &QListWidget::itemDoubleClicked, this, [this] { lbFUPDblClick(); });
        auto* mid = new QVBoxLayout;
        mid->addStretch(1);
        mid->addWidget(BitBtn10);
        mid->addWidget(BitBtn9);
        mid->addStretch(1);
        g->addWidget(lbGP, 0, 0);
        g->addWidget(lbPN, 0, 1);
        g->addLayout(mid, 0, 2);
        g->addWidget(lbFUP, 0, 3);
        g->addWidget(stParName, 1, 0, 1, 4);
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(BitBtn8);
        h->addWidget(BitBtn6);
        g->addLayout(h, 2, 0, 1, 4);
    }
    // 114: conversion written.
    tsCvtWrite = AddPage("tsCvtWrite");
    {
        stCvtWriteOK = Text(tsCvtWrite, "stCvtWriteOK", "Version Conversion OK and Write to Device OK!");
        stCvtWriteOK->adjustSize();
        stCvtWriteOK->move(12, 12);
        bbCW_OK = Closer(tsCvtWrite, "bbCW_OK", "OK", PDLG_OK);
        bbVerDiff = Closer(tsCvtWrite, "bbVerDiff", "Version Differences", PDLG_VERSION_DIFF);
        bbCW_OK->adjustSize();
        bbVerDiff->adjustSize();
        // Below the text until the page is fitted on opening.
        const int y = 12 + stCvtWriteOK->height() + 16;
        bbCW_OK->move(12, y);
        bbVerDiff->move(12 + bbCW_OK->width() + 12, y);
    }
}

void TParaForm_F::FitCvtWritePage() {
    stCvtWriteOK->adjustSize();
    bbCW_OK->adjustSize();
    bbVerDiff->adjustSize();
    const int left = stCvtWriteOK->x();
    const int width = std::max(stCvtWriteOK->width() + 3 * left + 10, 4 * left + bbCW_OK->width() + bbVerDiff->width());
    resize(width, 155);
    const int inner = width - 2 * layout()->contentsMargins().left();
    const int y = 12 + stCvtWriteOK->height() + 16;
    bbCW_OK->move(left, y);
    // The right button keeps to the right edge.
    bbVerDiff->move(inner - 2 * left - bbVerDiff->width() + left, y);
}

// ---------------------------------------------------------------- opening

int TParaForm_F::OpenParaDlg(int code) {
    try {
        m_code = code;
        stCap->setFixedHeight(30);
        stCap->setText(Q(GetFormMsg(kSection, code, "")));
        // A page without a title shows no empty strip above it.
        stCap->setVisible(!stCap->text().trimmed().isEmpty());
        SetupPage(code);
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect r = s->availableGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
    } catch (const std::exception& e) {
        ShowMsg("ParaForm_F::OpenParaDlg() Failed! Type=" + std::to_string(code) + " \n" + e.what());
        return PDLG_NO;
    }
    if (showModal) {
        FormActivate();  // as the showing does
        return showModal(*this, code);
    }
    return exec();
}

void TParaForm_F::SetupPage(int code) {
    QWidget* page = nullptr;
    switch (code) {
    case 100:
        page = tsMsg;
        stMainErr->setText(Q(gLastError.get()));
        break;
    case 101:
        page = tsParCfg;
        rbServo->setVisible(true);
        FillConfigVersions();
        break;
    case 102: page = tsParCmp; break;
    case 103:
        page = tsParChgVer;
        FillTargetVersions();
        break;
    case 104:
        page = tsParCvtUser;
        ShowConversionValue();
        break;
    case 105: page = tsParWrite; break;
    case 106:
        page = tsModel;
        ShowModelInfo();
        break;
    case 107: page = tsKpdInput; break;
    case 108: page = tsParWizardInput; break;
    case 109: page = tsMsgForm; break;
    case 110:
        page = tsSetPw;
        PwState = 0;
        edPW1->clear();
        edPW2->clear();
        RefreshPasswordState();
        bbReflash->setVisible(PwState == 0);
        break;
    case 301: page = tsPrWriteRange; break;
    case 501:
    case 601:
        // 501 refreshes the pick lists from the PR path editor's; without
        // one they keep their items "#0".."#15".
        page = tsPrIdxPos;
        break;
    case 111:
        page = tsParaOper;
        for (int r = 0; r < 4; ++r) {
            static const char* kRows[4] = {"16b-DEC", "16b-HEX", "32b-DEC", "32b-HEX"};
            sgVals->setItem(r, 0, new QTableWidgetItem(kRows[r]));
        }
        break;
    case 112: {
        page = tsFUP;
        lbGP->clear();
        lbPN->clear();
        const int groups = WorkPara ? WorkPara->nTotGpNo : 0;
        for (int n = 0; n < groups; ++n) lbGP->addItem("Group " + QString::number(n));
        if (lbGP->count() > 0) {
            lbGP->setCurrentRow(0);
            lbGPClick();
        }
        break;
    }
    case 114: page = tsCvtWrite; break;
    case 201: {
        page = tsECAM_L_range;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", ECamLMax);
        edL_max->setText(buf);
        std::snprintf(buf, sizeof buf, "%.15g", ECamLMin);
        edL_min->setText(buf);
        break;
    }
    case 211: page = tsGainMode; break;
    case 401: page = tbDIST_SaveOpt; break;
    case 402: page = tbDIST_OpenOpt; break;
    default: throw KivoError("There is no page of this type!");
    }
    pcType->setCurrentWidget(page);
    // The minimum the form's layout set for the page shown before would hold
    // the form at that page's size: the layout takes the new page's first.
    pcType->updateGeometry();
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    if (code == 114) {
        FitCvtWritePage();
        return;
    }
    // The page's own size, as far as a laptop's work area (less the window's
    // frame) holds it; a page that needs more gets what it needs.
    QSize room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen())
        room = LaptopRoom(sc) - (frameGeometry().size() - geometry().size());
    for (const PAGE_SIZE& s : kSizes)
        if (s.code == code) resize(QSize(s.width, s.height).boundedTo(room).expandedTo(minimumSizeHint()));
}

void TParaForm_F::reject() { done(PDLG_CANCEL); }

void TParaForm_F::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
    // A page that grew with its text is placed again.
    PlaceInWorkArea(*this);
}

void PlaceInWorkArea(QWidget& dialog) {
    // Centred on the screen's work area, as far as the dialog fits in it, at
    // the size its content needs.
    if (QLayout* l = dialog.layout()) l->activate();
    dialog.resize(dialog.size().expandedTo(dialog.minimumSizeHint()));
    if (const QScreen* s = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen()) {
        QRect r = s->availableGeometry();
        // A laptop screen of 768 lines whose work area is given with its task
        // bar: the dialog keeps to the part the task bar leaves.
        if (r.height() <= 768) r.setHeight(LaptopRoom(s).height());
        const QRect f = dialog.frameGeometry();
        const int x = std::clamp(r.center().x() - f.width() / 2, r.left(), std::max(r.left(), r.right() - f.width()));
        const int y = std::clamp(r.center().y() - f.height() / 2, r.top(), std::max(r.top(), r.bottom() - f.height()));
        dialog.move(x, y);
    }
}

void TParaForm_F::FormActivate() {
    try {
        // The caption loader rebuilds the pick lists; a typed version stays.
        const QString typed = cbVer->currentText();
        LoadCaptions(this);
        if (cbVer->currentText() != typed) cbVer->setEditText(typed);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TParaForm_F::resizeEvent(QResizeEvent* e) {
    // The title strip spans the form (the layout keeps it so).
    QDialog::resizeEvent(e);
}

// ---------------------------------------------------------------- simple pages

void TParaForm_F::ShowModelInfo() {
    EditModelInfo = gModelInfo;
    const int series = EditModelInfo.nModel1, number = EditModelInfo.nModel2;
    const int k = series * 100 + number;
    int item = -1;
    if (k == 204 || k == 205 || k == 206)
        item = number + 3;
    else if (k >= 107)
        item = 10;
    else if (number >= 0 && number <= 10)
        item = number;
    cbxModel->setCurrentIndex(item);
    UpdateKeypadNameMask();
    const QString typed = QString::fromLatin1(EditModelInfo.szModel + 31, 2).trimmed().remove(QChar('\0'));
    mskedKpName->setText(mskedKpName->text().left(5) + typed);
    EditModelInfo.szModel[30] = 0;
    edComment->setText(QString::fromLatin1(EditModelInfo.szModel));
}

void TParaForm_F::UpdateKeypadNameMask() {
    const int item = cbxModel->currentIndex();
    if (item >= 0 && item <= 6) {
        EditModelInfo.nModel1 = 1;
        EditModelInfo.nModel2 = static_cast<std::int16_t>(item);
        mskedKpName->setInputMask(QString("\\T\\L\\0\\0\\%1-nn;_").arg(item));
    } else if (item >= 7 && item <= 9) {
        EditModelInfo.nModel1 = 2;
        EditModelInfo.nModel2 = static_cast<std::int16_t>(item - 3);
        mskedKpName->setInputMask(QString("\\T\\M\\0\\0\\%1-nn;_").arg(item - 3));
    } else {
        mskedKpName->setInputMask("\\T\\U\\n\\k\\n\\o\\w\\n");
    }
}

void TParaForm_F::bbModelOkClick() {
    if (cbxModel->currentIndex() == 10 || cbxModel->currentIndex() < 0) {
        ShowMsg(GetFormMsg(kSection, 6000, "Unknown Model !") + "\n\n" +
                GetFormMsg(kSection, 6001, "Choose a Correct one !"));
        return;
    }
    const std::string comment = S(edComment->text().left(30));
    std::memset(EditModelInfo.szModel, 0, 31);
    std::memcpy(EditModelInfo.szModel, comment.data(), std::min<std::size_t>(comment.size(), 30));
    const std::string name = S(mskedKpName->text().mid(6, 2).trimmed());
    EditModelInfo.szModel[31] = name.size() > 0 ? name[0] : 0;
    EditModelInfo.szModel[32] = name.size() > 1 ? name[1] : 0;
    EditModelInfo.szModel[33] = 0;
    gModelInfo = EditModelInfo;
    done(PDLG_OK);
}

void TParaForm_F::bbKpdInputOkClick() {
    if (const int e = KeypadNameError(S(Edit1->text()))) {
        ShowMsg(e == 7001 ? GetFormMsg(kSection, 7001, "File Name Must be two digits!")
                          : GetFormMsg(kSection, 7002, "File Name must be numbers!"));
        return;
    }
    done(PDLG_OK);
}

void TParaForm_F::bbShowDetailClick() {
    stMainErr->setText(stMainErr->text() + "\n---------------------------------------------\n" +
                       Q(gLastCommError.get()));
}

void TParaForm_F::RegOperClick() {
    std::vector<std::string> row0;
    for (int c = 1; c <= 16; ++c) {
        const QTableWidgetItem* it = sgVals->item(0, c);
        row0.push_back(it ? S(it->text()) : std::string());
    }
    const REG_TEST req = RegTestRequest(rgOperator->itemIndex(), S(edAdr->text()), S(edDataNo->text()), row0);
    if (!req.ok) {
        ShowMsg(req.message);
        return;
    }
    bool ok = false;
    std::vector<std::uint16_t> words(static_cast<size_t>(req.count), 0);
    if (LockCom(COMLOCK_PARA_WIZARD)) {
        if (const auto comm = GetComm()) {
            switch (req.op) {
            case 0: ok = comm->Read_N(req.address, static_cast<std::uint16_t>(req.count), words.data()); break;
            case 1: ok = comm->Write_1(req.address, req.values[0]); break;
            case 2: ok = comm->Write_N(req.address, static_cast<std::uint16_t>(req.count), req.values.data()); break;
            default: break;
            }
        } else {
            gLastError = "No drive connection";
        }
        UnlockCom();
    }
    if (!ok) {
        ShowMsg(gLastError.get());
        return;
    }
    if (req.op == 0)
        for (int c = 0; c < req.count; ++c)
            sgVals->setItem(
                0, c + 1,
                new QTableWidgetItem(QString::number(static_cast<std::int16_t>(words[static_cast<size_t>(c)]))));
}

void TParaForm_F::lbGPClick() {
    lbPN->clear();
    const int g = lbGP->currentRow();
    if (!WorkPara || g < 0 || g >= WorkPara->nTotGpNo) return;
    for (int k = 0; k < WorkPara->GetGroupCount(g); ++k) lbPN->addItem(Q(WorkPara->GetName(g, k)));
}

void TParaForm_F::lbPNClick() {
    const int g = lbGP->currentRow(), k = lbPN->currentRow();
    if (!WorkPara || g < 0 || k < 0 || k >= WorkPara->GetGroupCount(g)) return;
    stParName->setText(Q(WorkPara->GetDescription(g, k)));
}

void TParaForm_F::AddFup() {
    const QListWidgetItem* it = lbPN->currentItem();
    if (!it) return;
    if (!lbFUP->findItems(it->text(), Qt::MatchExactly).isEmpty()) return;
    lbFUP->addItem(it->text());
}

void TParaForm_F::DeleteSelectedFup() {
    for (QListWidgetItem* it : lbFUP->selectedItems()) delete it;
}

void TParaForm_F::lbFUPDblClick() {
    if (QListWidgetItem* it = lbFUP->currentItem()) delete it;
}

}  // namespace kivo
