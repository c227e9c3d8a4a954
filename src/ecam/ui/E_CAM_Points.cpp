// The table grid's pop-up menu of the cam editor: batch input, Insert and
// Delete of a point, and the point text file.
#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ecam/CamPoints.h"
#include "ecam/ui/E_CAM.h"
#include "ecam/ui/ECAM_FastInput.h"
#include "platform/file/SafeFile.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

// Column 0 is skipped, so entry i of the result belongs to grid column i + 1. A cell without an
// item gives an empty string, which keeps the length at columnCount() - 1 and the indexes aligned
// with the columns.
std::vector<std::string> TE_CAM_F::GridRow(int row) const {
    std::vector<std::string> v;
    for (int c = 1; c < sgCAMtable->columnCount(); ++c) {
        const QTableWidgetItem* it = sgCAMtable->item(row, c);
        v.push_back(it ? S(it->text()) : std::string());
    }
    return v;
}

// Counterpart of GridRow(): text i goes to column i + 1, and missing items are made on the way. It
// stops at the shorter of the list and the grid, so surplus texts are dropped without a message;
// widen the grid first.
void TE_CAM_F::SetGridRow(int row, const std::vector<std::string>& texts) {
    for (int i = 0; i < static_cast<int>(texts.size()) && i + 1 < sgCAMtable->columnCount(); ++i) {
        if (!sgCAMtable->item(row, i + 1)) sgCAMtable->setItem(row, i + 1, new QTableWidgetItem);
        sgCAMtable->item(row, i + 1)->setText(Q(texts[static_cast<std::size_t>(i)]));
    }
}

// Made on first use and then kept, with the form as its Qt parent, so the fields the user filled
// in are still there at the next call.
TECAM_FastInput_F& TE_CAM_F::FastInputDialog() {
    if (!m_fastInput) m_fastInput = new TECAM_FastInput_F(this);
    return *m_fastInput;
}

bool TE_CAM_F::RunFastInput(QWidget* page) {
    TECAM_FastInput_F& d = FastInputDialog();
    d.ShowPage(page);
    // When runFastInputDialog is set, it stands in for the modal run and its result counts as the
    // user's OK or Cancel.
    if (runFastInputDialog) return runFastInputDialog(d);
    return d.exec() == QDialog::Accepted;
}

// Both cutting ways offer no insert or delete of single points. The check runs before each popup
// because the way can change between two openings.
void TE_CAM_F::PopupMenu1Popup() {
    const int way = cbCreateTable->currentIndex();
    const bool cutting = way == kCamWayCutting || way == kCamWayCuttingII;
    puInser1point1->setVisible(!cutting);
    puDelete1->setVisible(!cutting);
}

void TE_CAM_F::BuildGridMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    puFastInput = PopupMenu1->addAction("Fast Input Y");
    PopupMenu1->addSeparator();
    puInser1point1 = PopupMenu1->addAction("Insert 1 point");
    puDelete1 = PopupMenu1->addAction("Delete");
    PopupMenu1->addSeparator();
    ImportPoint1 = PopupMenu1->addAction("Import Points");
    ExportPoints1 = PopupMenu1->addAction("Export Points");
    connect(puFastInput, &QAction::triggered, this, [this] { puFastInputClick(); });
    connect(puInser1point1, &QAction::triggered, this, [this] { puInser1point1Click(); });
    connect(puDelete1, &QAction::triggered, this, [this] { puDelete1Click(); });
    connect(ImportPoint1, &QAction::triggered, this, [this] { ImportPoint1Click(); });
    connect(ExportPoints1, &QAction::triggered, this, [this] { ExportPoints1Click(); });
    sgCAMtable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgCAMtable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The column is stored before the menu opens, since Insert and Delete read nSelCol later,
        // when the pointer has moved on to the menu.
        sgCAMtableRightClick(at.x());
        PopupMenu1Popup();
        PopupMenu1->popup(sgCAMtable->viewport()->mapToGlobal(at));
    });
}

void TE_CAM_F::sgCAMtableRightClick(int x) {
    // The column under the pointer, scrolled columns included.
    const int col = sgCAMtable->columnAt(x);
    // columnAt() gives -1 beside the last column; the earlier choice then stays in force.
    if (col >= 0) nSelCol = col;
}

void TE_CAM_F::puFastInputClick() {
    TECAM_FastInput_F& d = FastInputDialog();
    do {
        if (!RunFastInput(d.tsFastInput)) return;
        // The row is read again on each pass, so with the keep box checked every input builds on
        // the result of the one before. Cancel or a refused input ends the loop, and passes
        // already applied stay in the grid.
        std::vector<std::string> ys = GridRow(2);
        std::string err;
        if (!CamApplyFastInput(ys, d.FastInput(), err)) {
            ShowMsg(err);
            return;
        }
        SetGridRow(2, ys);
    } while (d.cbKeepAct->isChecked());
}

// Edits copies of rows 1 and 2, sizes TblInf for the new count and only then rebuilds the grid
// from the copies. A false return leaves grid texts and column count as they were.
bool TE_CAM_F::ResizePoints(bool insert) {
    if (nSelCol < 1) return false;
    std::vector<std::string> master = GridRow(1), ys = GridRow(2);
    std::string err;
    // Column 0 holds no point, so grid column 3 means point 2.
    const int at = nSelCol - 1;
    // The new size is checked before anything changes: grid and table stay together.
    if (!(insert ? CamInsertPoint(master, ys, at, err) : CamDeletePoint(master, ys, at, err))) {
        ShowMsg(err);
        return false;
    }
    const int points = static_cast<int>(ys.size());
    if (!TblInf.InitTable(points)) {
        ShowMsg((insert ? "Insert 1 point faile! :" : "Delete 1 point failed! :") + gLastError.get());
        return false;
    }
    // The points are the borders of the areas, so there is one area fewer than points.
    TblInf.nArea = points - 1;
    sgCAMtable->setColumnCount(points + 1);
    for (int c = 1; c <= points; ++c) {
        if (!sgCAMtable->item(0, c)) sgCAMtable->setItem(0, c, new QTableWidgetItem);
        sgCAMtable->item(0, c)->setText(QString::number(c - 1));
        // Spreads the points evenly over the full turn: 5 points give 360 / 4 = 90 degrees a step,
        // hence 0, 90, 180, 270 and 360.
        TblInf.pDeg[static_cast<std::size_t>(c - 1)] = 360.0 / (points - 1) * (c - 1);
    }
    // Written after setColumnCount(), because SetGridRow() drops what lies past the last column.
    SetGridRow(1, master);
    SetGridRow(2, ys);
    edAreaNo->setText(QString::number(points - 1));
    DrawCamBackground(-1);
    DrawCircuit();
    return true;
}

bool TE_CAM_F::puInser1point1Click() { return ResizePoints(true); }
bool TE_CAM_F::puDelete1Click() { return ResizePoints(false); }

bool TE_CAM_F::ImportPoint1Click() {
    TECAM_FastInput_F& d = FastInputDialog();
    if (!RunFastInput(d.tsInsertPoints)) return false;
    // Binary mode hands the bytes over unchanged, line ends included.
    std::ifstream in(S(d.edFPath->text()), std::ios::binary);
    if (!in) {
        ShowMsg("Import points failed! \nOpen File Failed!");
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> ys = GridRow(2);
    bool full = false;
    std::string err;
    if (!CamImportPoints(ys, bytes, d.cbAllPoints->isChecked(), S(d.edFromP->text()), S(d.edEndP->text()),
                         S(d.cbSeperater->currentText()), full, err)) {
        ShowMsg(err);
        return false;
    }
    SetGridRow(2, ys);
    // Too many points in the file is no failure: those that fit are in the grid by now, and the
    // user is told about the rest.
    if (full)
        ShowMsg(GetMsg("E_CAM_F", 6, "The number of points to be imported exceeds the talbe size!") + " \n" +
                GetMsg("E_CAM_F", 7, "The remained points would not be imported!"));
    return true;
}

// Runs the same dialog page as the import, so path, range and separator carry over from one to the
// other. The whole text is built in memory first; a refused range returns before the target file
// is touched.
bool TE_CAM_F::ExportPoints1Click() {
    TECAM_FastInput_F& d = FastInputDialog();
    if (!RunFastInput(d.tsInsertPoints)) return false;
    // findText() gives -1 for a separator that is not in the list, which is why the text itself is
    // passed along with the index.
    const int index = d.cbSeperater->findText(d.cbSeperater->currentText());
    std::string bytes, err;
    if (!CamExportPoints(GridRow(2), d.cbAllPoints->isChecked(), S(d.edFromP->text()), S(d.edEndP->text()), index,
                         S(d.cbSeperater->currentText()), d.cbSaveOnlyInt->isChecked(), bytes, err)) {
        ShowMsg(err);
        return false;
    }
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(S(d.edFPath->text()), bytes.data(), bytes.size(), &e)) {
        ShowMsg("Export Points Failed! \n" + std::string(std::strerror(e.error)));
        return false;
    }
    ShowMsg(GetMsg("E_CAM_F", 5, "Export OK!"));
    return true;
}

}  // namespace kivo
