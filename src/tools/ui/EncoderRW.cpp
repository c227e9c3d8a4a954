/*
 * Builds the bar-code window and handles its three buttons. Read fills the sixteen byte labels and
 * the text label from EncoderRead, the copy button carries the text label into the edit line, and
 * Write sends the edit line through EncoderWrite. Both drive calls run inside the click handler,
 * so the window does not respond until they return. The open flag of FormId::EncoderRW is set at
 * the end of the constructor and cleared once, by whichever of closeEvent and the destructor
 * reaches FormClose first.
 */
#include "tools/ui/EncoderRW.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/text/TextUtil.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "tools/EncoderRW_ds.h"

namespace kivo {

TEncoderRW_F::TEncoderRW_F(QWidget* parent) : QWidget(parent) {
    setObjectName("EncoderRW_F");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Encoder Edit");
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    PageControl1->addTab(page, "Barcode");
    auto* empty = new QWidget;
    empty->setObjectName("TabSheet2");
    PageControl1->addTab(empty, "Spare");
    outer->addWidget(PageControl1, 1);
    auto* g = new QGridLayout(page);
    auto label = [page](const char* name, const char* text) {
        auto* l = new QLabel(text, page);
        l->setObjectName(name);
        return l;
    };
    g->addWidget(label("Label1", "Bar Code ==> "), 0, 0);
    stRead = label("stRead", "Press 'Read'");
    g->addWidget(stRead, 0, 1, 1, 8);
    g->addWidget(label("Label3", "HEX : 0 ~ 7"), 1, 0);
    g->addWidget(label("Label4", "HEX : 8 ~ F"), 2, 0);
    static const char* const kNames[16] = {"stR0", "stR1", "stR2", "stR3", "stR4", "stR5", "stR6", "stR7",
                                           "stR8", "stR9", "stRA", "stRB", "stRC", "stRD", "stRE", "stRF"};
    // Eight labels to a row, beside the two HEX captions: i = 10 is stRA and lands in row 1 + 10 /
    // 8 = 2, column 1 + 10 % 8 = 3.
    for (int i = 0; i < 16; ++i) {
        stR[static_cast<std::size_t>(i)] = label(kNames[i], "--");
        g->addWidget(stR[static_cast<std::size_t>(i)], 1 + i / 8, 1 + i % 8);
    }
    bbCopy = new QPushButton("V V V", page);
    bbCopy->setObjectName("bbCopy");
    g->addWidget(bbCopy, 3, 1, 1, 2);
    g->addWidget(label("Label2", "Bar Code <== "), 4, 0);
    edBarCode = new QLineEdit("New BarCode", page);
    edBarCode->setObjectName("edBarCode");
    // The limit also holds for text set from code, so what bbCopyClick puts here is cut to 16
    // characters too.
    edBarCode->setMaxLength(16);
    g->addWidget(edBarCode, 4, 1, 1, 8);
    bbRead = new QPushButton("Read", page);
    bbRead->setObjectName("bbRead");
    bbWrite = new QPushButton("Write", page);
    bbWrite->setObjectName("bbWrite");
    cbSCMD = new QCheckBox("Set S_CMD   ", page);
    cbSCMD->setObjectName("cbSCMD");
    g->addWidget(bbRead, 5, 1, 1, 2);
    g->addWidget(bbWrite, 5, 3, 1, 2);
    g->addWidget(cbSCMD, 5, 5, 1, 3);
    stInf = new QLabel("--", this);
    stInf->setObjectName("stInf");
    // Room for a failure's lines from the start: the page above keeps its
    // size when one comes, so its buttons are not squashed.
    stInf->setWordWrap(true);
    stInf->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stInf->setMinimumHeight(3 * stInf->fontMetrics().lineSpacing());
    outer->addWidget(stInf);
    connect(bbRead, &QPushButton::clicked, this, [this] { bbReadClick(); });
    connect(bbWrite, &QPushButton::clicked, this, [this] { bbWriteClick(); });
    connect(bbCopy, &QPushButton::clicked, this, [this] { bbCopyClick(); });
    SetFormOpen(FormId::EncoderRW, true);
}

TEncoderRW_F::~TEncoderRW_F() { FormClose(); }

std::string TEncoderRW_F::ByteToHex(std::uint8_t b) {
    char buf[4];
    // Two digits and the terminating zero fit in the buffer for every byte value; 10 gives "0A".
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

void TEncoderRW_F::bbReadClick() {
    stInf->setText("Read BarCode..... Waiting........");
    // Paints the waiting text before the blocking read. User input is held back until later, so a
    // second click cannot enter a handler from here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ENCODER_CODE code;
    std::string error;
    const bool ok = EncoderRead(code, error);
    // The labels are filled before the result is checked, so bytes that did arrive show even when
    // the read fails. A negative entry leaves its label's text as it was.
    for (std::size_t i = 0; i < 16; ++i)
        if (code.bytes[i] >= 0) stR[i]->setText(Q(ByteToHex(static_cast<std::uint8_t>(code.bytes[i]))));
    if (!ok) {
        ShowMsg("Read Err : " + error);
        stRead->setText("- - -");
        stInf->setText(Q("Read BarCode failed! \n" + error));
        return;
    }
    stRead->setText(Q(code.text));
    stInf->setText("Read BarCode OK!");
}

void TEncoderRW_F::bbWriteClick() {
    stInf->setText("Write BarCode..... Waiting........");
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::string error;
    // The text goes out as typed, without trimming. After a success stRead keeps its text; only
    // another Read shows what the encoder now holds.
    if (!EncoderWrite(S(edBarCode->text()), cbSCMD->isChecked(), error)) {
        ShowMsg("Write Err : " + error);
        stRead->setText("- - -");
        stInf->setText(Q("Write BarCode failed! \n" + error));
        return;
    }
    stInf->setText("Write BarCode OK!");
}

void TEncoderRW_F::bbCopyClick() { edBarCode->setText(stRead->text().trimmed()); }

void TEncoderRW_F::FormClose() {
    // A closed window comes here twice, from closeEvent and then from the destructor, since it is
    // deleted on close. The flag makes the second call do nothing.
    if (m_closed) return;
    m_closed = true;
    SetFormOpen(FormId::EncoderRW, false);
}

void TEncoderRW_F::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

TEncoderRW_F* OpenEncoderRWWindow(TMain_F& main) {
    // One instance: a window that is already open is raised and returned, and a new form is made
    // only when there is none.
    if (auto* open = RaiseToolWindow<TEncoderRW_F>(main, FormId::EncoderRW)) return open;
    auto* form = new TEncoderRW_F;
    QMdiSubWindow* sub = AddToolWindow(main, form, QPoint(40, 40));
    sub->show();
    main.mdiArea()->setActiveSubWindow(sub);
    return form;
}

void ConnectEncoderRW(TMain_F& main) {
    main.openEncoderRW = [&main] { OpenEncoderRWWindow(main); };
}

}  // namespace kivo
