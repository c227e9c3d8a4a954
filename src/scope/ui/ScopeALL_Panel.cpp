// The scope window's side option panel: its header folds and opens the
// panel and turns auto-hide on and off; with auto-hide on the panel folds
// while the mouse is over the plot and opens again when it comes back over
// the options. Also the developer trace rows written into the main window's
// debug grid.
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MainDebug.h"

namespace kivo {

namespace {

// The header's pictures by their number in the main window's image list:
// 19 open the panel, 20 fold it, 21 auto-hide off, 22 auto-hide on.
QIcon HeaderImage(int image) {
    QStyle* st = QApplication::style();
    switch (image) {
    case 19: return st->standardIcon(QStyle::SP_ArrowLeft);
    case 20: return st->standardIcon(QStyle::SP_ArrowRight);
    case 21: return st->standardIcon(QStyle::SP_TitleBarNormalButton);
    default: return st->standardIcon(QStyle::SP_TitleBarShadeButton);
    }
}

}  // namespace

QWidget* TScopeALL_F::BuildSidePanelHeader(QWidget* panel) {
    paSCPfnt = panel;
    paSCPfnt->setObjectName("paSCPfnt");
    hcSCP_Head = new QWidget(panel);
    hcSCP_Head->setObjectName("hcSCP_Head");
    auto* l = new QHBoxLayout(hcSCP_Head);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (int k = 0; k < 2; ++k) {
        auto* b = new QToolButton(hcSCP_Head);
        b->setObjectName(QString("hcSCP_HeadSection%1").arg(k));
        b->setAutoRaise(true);
        b->setFixedSize(15, 20);  // both fit the folded panel
        b->setIcon(HeaderImage(hcImages[static_cast<std::size_t>(k)]));
        hcSections[static_cast<std::size_t>(k)] = b;
        l->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, k] { hcSCP_HeadSectionClick(k); });
    }
    hcSections[1]->setToolTip("Auto Hide");
    l->addStretch(1);
    // A resize the layout does later to the width already given changes nothing.
    new CEventHook(paSCPfnt, {QEvent::Resize}, [this](QEvent*) {
        if (paSCPfnt->width() == nPanelWidth) return;
        nPanelWidth = paSCPfnt->width();
        paSCPfntResize();
    });
    return hcSCP_Head;
}

void TScopeALL_F::HookSidePanel() {
    // Moving over the options opens an auto-hidden panel again.
    const char* names[] = {"PageControl2", "Memo1",      "tbTrigSetting", "cbHighBaud", "gbTirgScp", "gpStopCondi",
                           "ckFFT",        "tbFineTune", "GroupBox4",     "GroupBox3",  "cbCH1_F",   "ckByTime",
                           "ckByValue",    "btTimeTune", "Memo2",         "cbFineTune"};
    for (const char* n : names) {
        QWidget* w = paSCPfnt->findChild<QWidget*>(n);
        if (!w) continue;
        new CEventHook(w, {QEvent::Enter, QEvent::MouseMove}, [this](QEvent*) { PageControl2MouseMove(); });
    }
    new CEventHook(hcSCP_Head, {QEvent::Enter}, [this](QEvent*) { PageControl2MouseMove(); });
}

void TScopeALL_F::SetPanelWidth(int w) {
    if (paSCPfnt->width() == w && paSCPfnt->minimumWidth() == w) return;
    nPanelWidth = w;
    paSCPfnt->setFixedWidth(w);
    paSCPfnt->resize(w, paSCPfnt->height());
    paSCPfntResize();
}

void TScopeALL_F::hcSCP_HeadSectionClick(int section) {
    if (section == 0) {
        const bool open = paSCPfnt->width() < 215;
        SetPanelWidth(open ? 215 : 30);
        hcImages[0] = open ? 20 : 19;
    } else {
        hcImages[1] = hcImages[1] == 21 ? 22 : 21;
    }
    for (std::size_t k = 0; k < 2; ++k) hcSections[k]->setIcon(HeaderImage(hcImages[k]));
}

void TScopeALL_F::paSCPfntResize() {
    hcImages[0] = paSCPfnt->width() < 230 ? 19 : 20;
    if (hcSections[0]) hcSections[0]->setIcon(HeaderImage(hcImages[0]));
}

void TScopeALL_F::PageControl2MouseMove() {
    if (AutoHide() && paSCPfnt->width() < 230) SetPanelWidth(230);
}

void TScopeALL_F::DebugRow(int row, const std::string& text) {
    if (!bDebugInf) return;
    QTableWidget* g = debugGrid;
    if (!g)
        if (TMain_F* m = MainForm(); m && m->debugPages()) g = m->debugPages()->sgI;
    if (!g) return;
    if (g->rowCount() <= row) g->setRowCount(row + 1);
    if (g->columnCount() < 1) g->setColumnCount(1);
    g->setItem(row, 0, new QTableWidgetItem(Q(text)));
}

}  // namespace kivo
