// The alarm viewer's encoder pages: the error table, the raw read/write
// commands and the flash dump (the last two only with the developer box).
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <QFontMetrics>
#include <cstdio>

#include "link/Comm_base.h"
#include "monitor/Encoder_ds.h"
#include "monitor/MonThread.h"
#include "monitor/ui/Alarm.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

namespace {

constexpr int kEncRequestWaitMs = 20, kEncNextWordMs = 50, kEncTimerMs = 200;

struct Heading {
    const char* name;
    int id;
};
constexpr Heading kEncHeadings[16] = {
    {"Coffset", 301}, {"Coffset1", 302},        {"POSCNT", 303},       {"rbuf0", 304},
    {"CF : SF", 305}, {"Pulse1 : Pulse0", 306}, {"CRC : Pulse2", 307}, {"Sin", 308},
    {"Cos", 309},     {"angle", 311},           {"Quad", 321},         {"Quad_c", 312},
    {"Cal_st", 313},  {"Modes_flag", 314},      {"W15", 315},          {"enc_warn : enc_err", 316},
};

QLineEdit* Edit(QWidget* parent, const char* name, const char* text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

void Put(QTableWidget* g, int row, int col, const std::string& text) {
    if (row >= g->rowCount() || col >= g->columnCount()) return;
    QTableWidgetItem* it = g->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        g->setItem(row, col, it);
    }
    it->setText(Q(text));
}

std::string Hex04(std::int16_t v) {
    char b[48];
    std::snprintf(b, sizeof b, "%d[0x%04X]", v, static_cast<unsigned>(static_cast<int>(v)));
    return b;
}

std::string Byte02(int v) {
    char b[32];
    std::snprintf(b, sizeof b, "%d[0x%02X]", v, static_cast<unsigned>(v));
    return b;
}

}  // namespace

void TAlarm_f::BuildEncPages() {
    // ---- error table
    tbEncErr = new QWidget;
    tbEncErr->setObjectName("tbEncErr");
    auto* e = new QVBoxLayout(tbEncErr);
    sgEncErr = MakeAlarmGrid(tbEncErr, "sgEncErr", 17, 14);
    sgEncErr->setWordWrap(true);
    for (int c = 1; c < 17; ++c) sgEncErr->setColumnWidth(c, 48);
    sgEncErr->verticalHeader()->setDefaultSectionSize(18);
    e->addWidget(sgEncErr, 1);
    auto* row = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(tbEncErr);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, kEncErrGroups * kEncErrWords);
    ProgressBar1->setValue(0);
    bbShowEncErr = Button(tbEncErr, "bbShowEncErr", "Show Encoder Eroor Information");
    row->addWidget(ProgressBar1, 1);
    row->addWidget(bbShowEncErr);
    e->addLayout(row);
    PageControl1->addTab(tbEncErr, "Encoder Error");
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kEncTimerMs);
    m_encStep = new QTimer(this);
    m_encStep->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(m_encStep, &QTimer::timeout, this, [this] { EncStep(); });
    connect(bbShowEncErr, &QPushButton::clicked, this, [this] { bbShowEncErrClick(); });

    // ---- read/write
    tsEncEditor = new QWidget;
    tsEncEditor->setObjectName("tsEncEditor");
    auto* w = new QVBoxLayout(tsEncEditor);
    auto* g1 = new QGroupBox("Encoder Read/Write Method 1", tsEncEditor);
    g1->setObjectName("GroupBox1");
    auto* l1 = new QGridLayout(g1);
    rgEncCmd = new TRadioGroup(g1);
    rgEncCmd->setObjectName("rgEncCmd");
    rgEncCmd->setTitle("ID Cmd");
    rgEncCmd->setItems({"0x09 : Write EEPROM", "0x0A : Read EEPROM", "0x0B : Write FLASH", "0x0C : Read FLASH"});
    rgEncCmd->setItemIndex(1);
    edEncIdx = Edit(g1, "edEncIdx", "0");
    edEncVal = Edit(g1, "edEncVal", "");
    edWordNo = Edit(g1, "edWordNo", "1");
    bbExeEncCmd = Button(g1, "bbExeEncCmd", "OK");
    edEncRlt = Edit(g1, "edEncRlt", "");
    edEncRlt->setReadOnly(true);
    l1->addWidget(rgEncCmd, 0, 0, 5, 1);
    const char* labels[4] = {"Index", "Write Val", "Read Word No:", "Write Result"};
    QLineEdit* edits[4] = {edEncIdx, edEncVal, edWordNo, edEncRlt};
    for (int k = 0; k < 4; ++k) {
        l1->addWidget(new QLabel(labels[k], g1), k, 1);
        l1->addWidget(edits[k], k, 2);
    }
    l1->addWidget(bbExeEncCmd, 4, 2);
    w->addWidget(g1);
    auto* g2 = new QGroupBox("Encoder Read/Write Method 2", tsEncEditor);
    g2->setObjectName("GroupBox2");
    auto* l2 = new QGridLayout(g2);
    edIDCMD = Edit(g2, "edIDCMD", "10");
    edByte1 = Edit(g2, "edByte1", "10");
    edByte2 = Edit(g2, "edByte2", "0");
    edByte3 = Edit(g2, "edByte3", "0");
    const char* labels2[4] = {"ID CMD=", "Byte1=", "Byte2=", "Byte3="};
    QLineEdit* edits2[4] = {edIDCMD, edByte1, edByte2, edByte3};
    for (int k = 0; k < 4; ++k) {
        l2->addWidget(new QLabel(labels2[k], g2), 0, 2 * k);
        l2->addWidget(edits2[k], 0, 2 * k + 1);
    }
    BitBtn2 = Button(g2, "BitBtn2", "Send CMD");
    BitBtn3 = Button(g2, "BitBtn3", "Read Encoder");
    l2->addWidget(BitBtn2, 0, 8);
    l2->addWidget(BitBtn3, 1, 8);
    const char* byteNames[4] = {"stByte1", "stByte2", "stByte3", "stByte4"};
    const char* byteTexts[4] = {"Byte1=", "Byte2=", "Byte3=", "Byte4="};
    for (int k = 0; k < 4; ++k) {
        stByte[k] = new QLabel(byteTexts[k], g2);
        stByte[k]->setObjectName(byteNames[k]);
        l2->addWidget(stByte[k], 1, 2 * k, 1, 2);
    }
    w->addWidget(g2);
    sgRWrlt = MakeAlarmGrid(tsEncEditor, "sgRWrlt", 5, 3);
    sgRWrlt->horizontalHeader()->setDefaultSectionSize(130);
    w->addWidget(sgRWrlt, 1);
    BitBtn4 = Button(tsEncEditor, "BitBtn4", "clear");
    w->addWidget(BitBtn4, 0, Qt::AlignRight);
    PageControl1->addTab(tsEncEditor, "Encoder Read/Write");
    connect(bbExeEncCmd, &QPushButton::clicked, this, [this] { bbExeEncCmdClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    // ---- flash
    tsECDflash = new QWidget;
    tsECDflash->setObjectName("tsECDflash");
    auto* f = new QVBoxLayout(tsECDflash);
    auto* top = new QHBoxLayout;
    BitBtn5 = Button(tsECDflash, "BitBtn5", "READ FLASH");
    rgShow = new TRadioGroup(tsECDflash);
    rgShow->setObjectName("rgShow");
    rgShow->setTitle("Format of display");
    rgShow->setItems({"16 words per row", "One column per page"});
    rgShow->setItemIndex(1);
    top->addWidget(BitBtn5);
    top->addWidget(rgShow);
    top->addStretch();
    f->addLayout(top);
    sgFlash = MakeAlarmGrid(tsECDflash, "sgFlash", 6, 260);
    f->addWidget(sgFlash, 1);
    PageControl1->addTab(tsECDflash, "Encoder Flash");
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
}

void TAlarm_f::ShowEncPages() {
    const bool on = EncRWEnabled && EncRWEnabled();
    PageControl1->setTabVisible(PageControl1->indexOf(tsEncEditor), on);
    PageControl1->setTabVisible(PageControl1->indexOf(tsECDflash), on);
}

void TAlarm_f::InitEncGrid(const char* groupFormat) {
    // 80 pixels, or what the group names need in this font.
    sgEncErr->setColumnWidth(0, std::max(80, sgEncErr->fontMetrics().horizontalAdvance("Error Group 00") + 12));
    const QFontMetrics fm(sgEncErr->font());
    for (int c = 1; c < 17; ++c) {
        Put(sgEncErr, 0, c, kEncHeadings[c - 1].name);
        Put(sgEncErr, 1, c, S(GetFormMsg(this, kEncHeadings[c - 1].id, "")));
        // 48 pixels, or the longest word of the column's headings.
        int need = 48;
        for (int r = 0; r < 2; ++r)
            if (const QTableWidgetItem* it = sgEncErr->item(r, c))
                for (const QString& word : it->text().split(' ', Qt::SkipEmptyParts))
                    need = std::max(need, fm.horizontalAdvance(word) + 12);
        sgEncErr->setColumnWidth(c, need);
    }
    const std::string format = S(GetFormMsg(this, 299, groupFormat));
    for (int g = 1; g <= kEncErrGroups; ++g) Put(sgEncErr, g + 1, 0, EncGroupName(format, groupFormat, g));
    sgEncErr->resizeRowToContents(0);
    sgEncErr->resizeRowToContents(1);
}

// ---------------------------------------------------------------- error table

void TAlarm_f::bbShowEncErrClick() {
    InitEncGrid("Group %02d Error");
    for (int r = 2; r < 14; ++r)
        for (int c = 1; c < 17; ++c) Put(sgEncErr, r, c, "");
    if (Timer1->isActive() || m_encBusy) {
        m_encContinue = false;  // the read stops before its next word
        return;
    }
    m_encContinue = true;
    Timer1->start();
}

void TAlarm_f::Timer1Timer() {
    if (m_encBusy) {
        Log("RUNNING");
        return;
    }
    Timer1->stop();
    m_encBusy = true;
    ProgressBar1->setValue(0);
    m_encJob = std::make_unique<CEncErrTableJob>();
    std::string error;
    if (!m_encJob->Begin(error)) return EncFinish(false, error);
    m_encCollect = false;
    EncStep();
}

// One step of the table read: a request, then (20 ms later) its result,
// then (50 ms later) the next request; the window stays live in between.
void TAlarm_f::EncStep() {
    if (!m_encJob) return;
    std::string error;
    if (!m_encCollect) {
        if (!m_encContinue || m_encJob->Finished()) return EncFinish(true, "");
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        if (!m_encJob->Request(error)) return EncFinish(false, error);
        m_encCollect = true;
        m_encStep->start(static_cast<int>(EncoderWaitMs(kEncRequestWaitMs)));
        return;
    }
    int group = 0, word = 0;
    std::int16_t value = 0;
    if (!m_encJob->Collect(group, word, value, error)) return EncFinish(false, error);
    Put(sgEncErr, group + 2, word + 1, std::to_string(value));
    m_encCollect = false;
    m_encStep->start(static_cast<int>(EncoderWaitMs(kEncNextWordMs)));
}

void TAlarm_f::EncFinish(bool ok, const std::string& error) {
    m_encStep->stop();
    Timer1->stop();
    // A port that is gone is said by the main window, in its own box.
    bool portGone = false;
    if (!ok && m_encJob)
        if (const auto comm = GetComm()) portGone = LinkPortGone(*comm);
    m_encJob.reset();  // lets the port go
    m_encBusy = false;
    m_encContinue = false;
    sgEncErr->scrollToItem(sgEncErr->item(0, 1));
    if (ok)
        ShowMsg(S(GetFormMsg(this, 288, "Read OK!")));
    else if (portGone)
        AppendErrMsg(S(GetFormMsg(this, 287, "Read Failed!")) + " : \n" + error);
    else
        ShowMsg(S(GetFormMsg(this, 287, "Read Failed!")) + " : \n" + error);
}

// ---------------------------------------------------------------- read/write

void TAlarm_f::bbExeEncCmdClick() {
    EncMethod1 in;
    in.entry = rgEncCmd->itemIndex();
    in.index = S(edEncIdx->text());
    in.value = S(edEncVal->text());
    in.wordNo = S(edWordNo->text());
    std::string error;
    const bool ok = RunEncMethod1(
        in,
        [&](int n) {
            // The row names ("Read Result=>", "ASCII" set off by spaces) whole.
            const QFontMetrics fm(sgRWrlt->font());
            sgRWrlt->setColumnWidth(0, std::max({80, fm.horizontalAdvance("Read Result=>") + 12,
                                                 fm.horizontalAdvance("                ASCII") + 12}));
            if (sgRWrlt->columnCount() < 2 * n + 1) sgRWrlt->setColumnCount(2 * n + 1);
            for (int c = 1; c < sgRWrlt->columnCount(); ++c) Put(sgRWrlt, 0, c, std::to_string(c));
            if (in.entry == 0 || in.entry == 2) edWordNo->setText("1");
        },
        [&](int j, std::int16_t b, std::int16_t c) {
            const std::string text = EncResultText(b, c);
            edEncRlt->setText(Q(text));
            const int last = sgRWrlt->rowCount() - 1;
            Put(sgRWrlt, last - 1, 0, "Read Result=>");
            Put(sgRWrlt, last - 1, j + 1, text);
            Put(sgRWrlt, last, 0, "                ASCII");
            Put(sgRWrlt, last, j + 1, EncAsciiText(b, c));
        },
        error);
    if (!ok) return ShowMsg(error);
    sgRWrlt->setRowCount(sgRWrlt->rowCount() + 2);  // the next run fills these
}

void TAlarm_f::BitBtn2Click() {
    std::string error;
    if (!RunEncMethod2(S(edByte1->text()), S(edByte2->text()), S(edByte3->text()), S(edIDCMD->text()), error))
        ShowMsg(error);
}

void TAlarm_f::BitBtn3Click() {
    std::array<std::uint16_t, 4> w{};
    if (!ReadEncResult(w)) return;
    stByte[1]->setText(Q("Byte2=" + Byte02(w[0] & 0xFF)));
    stByte[2]->setText(Q("Byte3=" + Byte02(w[0] >> 8)));
    stByte[3]->setText(Q("Byte4=" + Byte02(w[2] & 0xFF)));
    stByte[0]->setText(Q("Byte1=" + Byte02(w[2] >> 8)));
}

void TAlarm_f::BitBtn4Click() {
    sgRWrlt->clearContents();
    sgRWrlt->setColumnCount(5);
    sgRWrlt->setRowCount(3);
}

// ---------------------------------------------------------------- flash

void TAlarm_f::BitBtn5Click() {
    const bool perRow = rgShow->itemIndex() == 0;  // 16 words per row
    sgFlash->clearContents();
    if (perRow) {
        sgFlash->setColumnCount(17);
        sgFlash->setRowCount(82);
    } else {
        sgFlash->setColumnCount(6);
        sgFlash->setRowCount(260);
        for (int i = 0; i < 256; ++i) Put(sgFlash, i + 1, 0, std::to_string(i));
        for (int p = 0; p < 5; ++p) Put(sgFlash, 0, p + 1, "Page" + std::to_string(p));
    }
    std::string error;
    const bool ok = RunEncFlashDump(
        [&](int p, int i, std::int16_t v) {
            if (!perRow) {
                Put(sgFlash, i + 1, p + 1, Hex04(v));
                return;
            }
            const int row = 16 * p + i / 16 + 1;
            char b[64];
            std::snprintf(b, sizeof b, "%d: %d[0x%04X]", i, v, static_cast<unsigned>(static_cast<int>(v)));
            Put(sgFlash, row, i % 16 + 1, b);
            if (i % 16 == 0) Put(sgFlash, row, 0, "Page" + std::to_string(p) + ": idx" + std::to_string(i));
        },
        error);
    ShowMsg(ok ? std::string("Read Flash OK!") : error);
}

}  // namespace kivo
