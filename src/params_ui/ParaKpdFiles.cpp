/*
 * Builds and runs the modal dialog that shows the ROM blocks of a keypad as a grid, where row 0 is
 * a header made of ordinary cells and row r stands for block r - 1. Each activation blanks the
 * rows and clears the used flags; a scan then asks the worker for the block count and for each
 * block's words, and fills the grid and KpdRowUsed together. Those flags, the selected cell and
 * DeviceType decide whether the rename/delete menu opens. DeviceType has to be set before the
 * dialog is shown, because the number of columns depends on it.
 */
#include "params_ui/ParaKpdFiles.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "params/ParaThread.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaKpdFilesRules.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

TParaKpdFiles_F* ParaKpdFiles_F = nullptr;
std::function<int(TParaKpdFiles_F&)> TParaKpdFiles_F::showModal;

namespace {

constexpr const char* kSection = "ParaKpdFiles_F";

std::string FormMsg(int n, const char* def) { return GetFormMsg(kSection, n, def); }

void SetCell(QTableWidget* g, int r, int c, const QString& t) {
    if (QTableWidgetItem* it = g->item(r, c))
        it->setText(t);
    else
        g->setItem(r, c, new QTableWidgetItem(t));
}

QString Cell(const QTableWidget* g, int r, int c) {
    const QTableWidgetItem* it = g->item(r, c);
    return it ? it->text() : QString();
}

}  // namespace

// While the dialog exists, both arguments are ignored and the worker of the first call stays in
// use.
TParaKpdFiles_F* CreateParaKpdFiles(CParaThread* worker, QWidget* parent) {
    if (!ParaKpdFiles_F) ParaKpdFiles_F = new TParaKpdFiles_F(worker, parent);
    return ParaKpdFiles_F;
}

// The shared dialog is made again on the next use once it is freed.
TParaKpdFiles_F::~TParaKpdFiles_F() {
    if (ParaKpdFiles_F == this) ParaKpdFiles_F = nullptr;
}

TParaKpdFiles_F::TParaKpdFiles_F(CParaThread* worker, QWidget* parent) : QDialog(parent), m_worker(worker) {
    setObjectName("ParaKpdFiles_F");
    setWindowTitle("KeyPad Files");
    setModal(true);
    auto* top = new QVBoxLayout(this);
    gpbxFileList = new QGroupBox("KeyPad File List :  ", this);
    gpbxFileList->setObjectName("gpbxFileList");
    auto* gl = new QVBoxLayout(gpbxFileList);
    // Room for the header row and 25 blocks; a scan sets the row count from the keypad's own
    // number.
    strgdFileInfo = new QTableWidget(26, 5, gpbxFileList);
    strgdFileInfo->setObjectName("strgdFileInfo");
    strgdFileInfo->horizontalHeader()->hide();
    strgdFileInfo->verticalHeader()->hide();
    strgdFileInfo->verticalHeader()->setDefaultSectionSize(18);
    strgdFileInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    strgdFileInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    strgdFileInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[5] = {44, 76, 50, 52, 186};
    for (int c = 0; c < 5; ++c) strgdFileInfo->setColumnWidth(c, widths[c]);
    gl->addWidget(strgdFileInfo);
    top->addWidget(gpbxFileList, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->hide();
    top->addWidget(ProgressBar1);
    auto* h = new QHBoxLayout;
    bbScan = new QPushButton("Scan", this);
    bbScan->setObjectName("bbScan");
    bbReadWrite = new QPushButton("Read_Write", this);
    bbReadWrite->setObjectName("bbReadWrite");
    bbReadWrite->setEnabled(false);
    bbCancel = new QPushButton("Cancel", this);
    bbCancel->setObjectName("bbCancel");
    h->addWidget(bbScan);
    h->addStretch(1);
    h->addWidget(bbReadWrite);
    h->addWidget(bbCancel);
    top->addLayout(h);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    muRename = PopupMenu1->addAction("Rename");
    muRename->setObjectName("muRename");
    muDeleteRom = PopupMenu1->addAction("Delete");
    muDeleteRom->setObjectName("muDeleteRom");
    resize(460, 560);

    connect(bbScan, &QPushButton::clicked, this, [this] { bbScanClick(); });
    connect(bbReadWrite, &QPushButton::clicked, this, [this] { done(1); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { done(2); });
    // Qt reports -1 when the grid has no current cell, so PopupAt and muRenameClick test the range
    // of SelRow before they use it.
    connect(strgdFileInfo, &QTableWidget::currentCellChanged, this, [this](int r, int c) {
        SelRow = r;
        SelCol = c;
    });
    connect(strgdFileInfo, &QTableWidget::cellDoubleClicked, this, [this] { done(1); });
    strgdFileInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strgdFileInfo, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // For a scrolling widget the point is given in viewport coordinates, so the viewport has
        // to map it.
        if (PopupAt(p.x())) PopupMenu1->popup(strgdFileInfo->viewport()->mapToGlobal(p));
    });
    connect(muRename, &QAction::triggered, this, [this] { muRenameClick(); });
    connect(muDeleteRom, &QAction::triggered, this, [this] { muDeleteRomClick(); });
    SetHeader();
}

void TParaKpdFiles_F::SetHeader() {
    SetCell(strgdFileInfo, 0, 0, Q(FormMsg(11, "Idx")));
    SetCell(strgdFileInfo, 0, 1, Q(FormMsg(12, "Drv Type")));
    SetCell(strgdFileInfo, 0, 2, Q(FormMsg(13, "J Type")));
    SetCell(strgdFileInfo, 0, 3, Q(FormMsg(14, "  Watt")));
    SetCell(strgdFileInfo, 0, 4, Q(FormMsg(15, "    File Name ")));
}

// The hook skips exec() and with it showEvent, so it needs its own call of FormActivate; exec()
// gets that call through showEvent.
int TParaKpdFiles_F::ShowModal() {
    if (showModal) {
        FormActivate();
        return showModal(*this);
    }
    return exec();
}

void TParaKpdFiles_F::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
}

// Brings the dialog to its state before a scan. A failure to load the captions is kept in
// gLastError and does not stop the rest. The used flags are cleared together with the texts, so
// that the popup rule cannot act on rows of an earlier scan.
void TParaKpdFiles_F::FormActivate() {
    try {
        LoadCaptions(this);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
    SetHeader();
    // A 0x30801 keypad keeps no file names.
    strgdFileInfo->setColumnCount(DeviceType == 0x30801 ? 4 : 5);
    if (DeviceType != 0x30801) strgdFileInfo->setColumnWidth(4, 185);
    for (int r = 1; r < strgdFileInfo->rowCount(); ++r)
        for (int c = 1; c < strgdFileInfo->columnCount(); ++c) SetCell(strgdFileInfo, r, c, QString());
    KpdRowUsed.fill(0);
}

void TParaKpdFiles_F::SetWriteMode() {
    // The selector uses the object name set in the constructor; under another name the colour
    // would not apply.
    setStyleSheet("QDialog#ParaKpdFiles_F { background-color: olive; }");
    setWindowTitle(Q(FormMsg(2, "Select Keypad File to Write to")));
    bbReadWrite->setText(Q(FormMsg(3, "Write KeyPad")));
}

// The widths of columns 0 to 3 give the left edge of the name column: 44 + 76 + 50 + 52 = 222 with
// the starting widths. The selected row counts, not the row under the pointer.
bool TParaKpdFiles_F::PopupAt(int x) const {
    int first = 0;
    for (int c = 0; c < 4; ++c) first += strgdFileInfo->columnWidth(c);
    const bool used = SelRow >= 0 && SelRow < static_cast<int>(KpdRowUsed.size()) && KpdRowUsed[SelRow];
    return KpdPopupAllowed(x, first, SelCol, DeviceType, used);
}

// Fills the grid block by block with direct worker calls, so the window waits until they return. A
// failure at any point throws to the one handler below, which shows the reason and disables the
// read/write button; rows filled before it keep their texts.
void TParaKpdFiles_F::bbScanClick() {
    bbReadWrite->setEnabled(true);
    std::string why;
    try {
        std::int16_t n = 0;
        if (!m_worker) throw KivoError("No parameter worker!");
        if (!m_worker->Get_Keypad_Rom_Block_Size(n)) throw KivoError(gLastError.get());
        // The upper limit keeps row numbers inside KpdRowUsed with its 101 entries: n = 100 uses
        // rows 1 to 100.
        if (n < 1 || n > 100) throw KivoError(FormMsg(4, "Get Rom Block Size out of Range !"));
        strgdFileInfo->setRowCount(n + 1);
        for (int i = 0; i < n; ++i) SetCell(strgdFileInfo, i + 1, 0, QString::number(i));
        const std::string empty = FormMsg(8, "   Empty");
        for (int i = 0; i < n; ++i) {
            std::uint16_t words[5] = {};
            // One element more than the two name characters, zeroed, so that KpdRowTexts finds a
            // terminated string.
            char name[3] = {};
            if (!m_worker->Get_Keypad_File_Info(static_cast<std::int16_t>(i), words, name))
                throw KivoError(FormMsg(5, "Get KeyPad File Info #") + std::to_string(i) + FormMsg(6, " Error !") +
                                "\n" + gLastError.get());
            const KPD_ROW row = KpdRowTexts(words, name, empty);
            KpdRowUsed[static_cast<std::size_t>(i + 1)] = row.used ? 1 : 0;
            SetCell(strgdFileInfo, i + 1, 1, Q(row.drive));
            SetCell(strgdFileInfo, i + 1, 2, Q(row.jType));
            SetCell(strgdFileInfo, i + 1, 3, Q(row.watt));
            // With four columns there is no file name cell to write to.
            if (strgdFileInfo->columnCount() > 4) SetCell(strgdFileInfo, i + 1, 4, Q(row.fileName));
        }
        return;
    } catch (const std::exception& e) {
        why = e.what();
    }
    // Reached after a failure only, since success returns inside the try block.
    gLastError = FormMsg(9, "Reading KeyPad Information Error !") + "\n\n" + why;
    ShowMsg(gLastError.get());
    bbReadWrite->setEnabled(false);
}

// Lets the user change the last two characters of the file name: a text ending in " - 07" is split
// so that Edit1 holds "07" and Label2 all before it. Row 0 is the header, hence the test for rows
// below 1.
void TParaKpdFiles_F::muRenameClick() {
    if (SelCol != 4 || DeviceType != 0x30800 || SelRow < 1) return;
    const QString old = Cell(strgdFileInfo, SelRow, 4);
    TParaForm_F* d = CreateParaForm(nullptr);
    d->Label1->setText(old);
    // left() returns the whole string for a negative count, so a text shorter than two characters
    // needs the lower bound 0 to give an empty prefix.
    d->Label2->setText(old.left(std::max<qsizetype>(0, old.size() - 2)));
    d->Edit1->setText(old.right(2));
    if (d->OpenParaDlg(107) != PDLG_OK) return;
    const std::string typed = S(d->Edit1->text().trimmed());
    SetCell(strgdFileInfo, SelRow, 4, d->Label2->text() + d->Edit1->text().trimmed());
    // The length is tested before typed[0] and typed[1] are read. The block number is one less
    // than the grid row.
    if (!m_worker || typed.size() != 2 || !m_worker->Rename_Keypad_File(SelRow - 1, typed[0], typed[1])) {
        // The keypad kept its name: the grid shows it again.
        SetCell(strgdFileInfo, SelRow, 4, old);
        ShowMsg(FormMsg(10, "Reaname Error! \n") + gLastError.get());
    }
}

// Grid row 5 means block 4. The grid itself is not changed here; the next scan reads the block
// again.
void TParaKpdFiles_F::muDeleteRomClick() {
    const int block = SelRow - 1;
    if (m_worker && m_worker->Delete_Keypad_Rom_Block(block))
        ShowMsg("Delete OK! ROM Block" + std::to_string(block));
    else
        ShowMsg("Delete Failed! ROM Block" + std::to_string(block) + "\n" + gLastError.get());
}

}  // namespace kivo
