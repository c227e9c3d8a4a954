// The parameter list's page of frequently used parameters ("[#]"): copies of
// group-page rows gathered from any group, kept between runs in [FUP] of
// the settings file (one key per row, in row order).
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>

#include <QListWidget>

#include "params_ui/ParaForm.h"
#include "params_ui/ParaList.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaList_F";
constexpr const char* kFupSection = "FUP";
const QColor kFupColour(247, 228, 217);

std::string Txt(int id, const std::string& def) { return GetMsg(kSection, id, def); }

// The group number of a name "P<g> - <ii>": the trimmed text between the
// "P" and the "-"; false for anything else (an "H" name among them).
bool GroupOfName(const std::string& name, int& group) {
    const QString n = Q(name).trimmed().toUpper();
    const int p = n.indexOf('P'), dash = n.indexOf('-');
    if (p != 0 || dash < 2) return false;
    bool ok = false;
    group = n.mid(1, dash - 1).trimmed().toInt(&ok);
    return ok && group >= 0;
}

void SwapRows(QTableWidget* grid, int a, int b) {
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem* x = grid->takeItem(a, c);
        QTableWidgetItem* y = grid->takeItem(b, c);
        grid->setItem(a, c, y);
        grid->setItem(b, c, x);
    }
}

}  // namespace

QTableWidget* TParaList_F::FupGrid() const {
    return FupPage >= 0 && FupPage < PageCount ? GroupGrid[static_cast<std::size_t>(FupPage)] : nullptr;
}

bool TParaList_F::CreateFUP() {
    try {
        if (FupPage >= 0) return true;
        const int p = PageCount;
        if (!CreateNew_Page(p, 0, true)) throw KivoError(gLastError.get());
        pgctlPara->setTabText(p, Q("[#]" + Txt(106, "Frequently Used Para.")));
        QTableWidget* grid = GroupGrid[static_cast<std::size_t>(p)];
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Base, kFupColour);
        grid->setPalette(pal);
        FupPage = static_cast<std::int16_t>(p);
        ++PageCount;
        return true;
    } catch (const std::exception& e) {
        gLastError = std::string("TParaList_F::CreateFUP() Failed! \n") + e.what();
        return false;
    }
}

bool TParaList_F::FindGroupRow(const std::string& name, bool ignoreCase, int& page, int& row) const {
    int g = 0;
    if (!GroupOfName(name, g) || g >= ParaMain.nVisibleGpNo || g >= PageCount || g == FupPage || g == CmpPage)
        return false;
    const QTableWidget* grid = GroupGrid[static_cast<std::size_t>(g)];
    if (!grid) return false;
    const QString want = ignoreCase ? Q(name).trimmed().toUpper() : Q(name);
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString have = CellText(grid, r, kColName);
        if ((ignoreCase ? have.toUpper() : have) == want) {
            page = g;
            row = r;
            return true;
        }
    }
    return false;
}

void TParaList_F::AppendFupRow(int page, int row) {
    QTableWidget* fup = FupGrid();
    const QTableWidget* src = GroupGrid[static_cast<std::size_t>(page)];
    if (!fup || !src) return;
    const int r = fup->rowCount();
    fup->setRowCount(r + 1);
    for (int c = 0; c < src->columnCount() && c < fup->columnCount(); ++c)
        SetCellText(fup, r, c, CellText(src, row, c));
}

void TParaList_F::OpenOftenParOften() {
    try {
        if (FupPage < 0 && !CreateFUP()) throw KivoError(gLastError.get());
        const auto ini = IniSettings();
        if (!ini) throw KivoError("The settings file is not open!");
        for (const std::string& key : ini->ReadSection(kFupSection)) {
            const std::string name = Trim(key);
            if (name.empty()) continue;
            int row = -1;
            if (FindFupRow(Q(name), row)) continue;
            // A name that names no row (an "H" name, a group without a page)
            // is passed over; the names after it still come.
            int page = 0, r = 0;
            if (!FindGroupRow(name, true, page, r)) continue;
            AppendFupRow(page, r);
        }
    } catch (const std::exception& e) {
        gLastError = std::string("TParaList_F::OpenOftenParOften() Failed!") + e.what();
    }
}

bool TParaList_F::SaveFUP() {
    QTableWidget* fup = FupGrid();
    if (!fup) return true;
    try {
        const auto ini = IniSettings();
        if (!ini) throw KivoError("The settings file is not open!");
        ini->EraseSection(kFupSection);
        for (int r = 0; r < fup->rowCount(); ++r)
            ini->WriteString(kFupSection, S(CellText(fup, r, kColName)), std::to_string(r + 1));
        std::string error;
        if (!ini->Save(&error)) throw KivoError(error);
        return true;
    } catch (const std::exception& e) {
        gLastError = std::string("TParaList_F::SaveFUP() Failed! \n") + e.what();
        return false;
    }
}

void TParaList_F::tbFUPClick() {
    OpenOftenParOften();
    if (FupPage >= 0) pgctlPara->setCurrentIndex(FupPage);
}

void TParaList_F::OpenFUP1Click() {
    if (FupPage < 0) OpenOftenParOften();
    if (FupPage >= 0) pgctlPara->setCurrentIndex(FupPage);
}

void TParaList_F::AddToFUPClick() {
    const int page = pgctlPara->currentIndex();
    if (page < 0 || page >= ParaMain.nTotGpNo || page == FupPage || page == CmpPage || page >= PageCount) return;
    QTableWidget* grid = GroupGrid[static_cast<std::size_t>(page)];
    const int row = grid ? grid->currentRow() : -1;
    if (row < 0 || row >= grid->rowCount()) return;
    if (FupPage < 0) {
        const bool previous =
            askYesNo &&
            askYesNo(Txt(117, "Do you want to load the previous Frequently Used Paramter group?"), "KIVO-Soft");
        if (previous)
            OpenOftenParOften();
        else
            CreateFUP();
        pgctlPara->setCurrentIndex(page);
        if (FupPage < 0) return;
    }
    int have = -1;
    if (FindFupRow(CellText(grid, row, kColName), have)) return;
    AppendFupRow(page, row);
}

void TParaList_F::DeleteFromFUP1Click() {
    QTableWidget* fup = FupGrid();
    if (!fup) return;
    const int row = fup->currentRow();
    // A selection past the last row deletes nothing.
    if (row < 0 || row >= fup->rowCount()) return;
    fup->removeRow(row);
}

void TParaList_F::Moveup1Click() {
    QTableWidget* fup = FupGrid();
    if (!fup) return;
    const int row = fup->currentRow();
    if (row >= 1 && row < fup->rowCount() && fup->rowCount() >= 2) SwapRows(fup, row, row - 1);
}

void TParaList_F::Movedown1Click() {
    QTableWidget* fup = FupGrid();
    if (!fup) return;
    const int row = fup->currentRow();
    if (row >= 0 && row + 1 < fup->rowCount()) SwapRows(fup, row, row + 1);
}

void TParaList_F::CloseFUP1Click() {
    if (FupPage >= 0) CloseExtraPage(FupPage);
}

void TParaList_F::EditFUP1Click() {
    QTableWidget* fup = FupGrid();
    if (!fup) return;
    // The list page of the multi-page dialog edits the names.
    TParaForm_F* dlg = Dlg();
    dlg->lbFUP->clear();
    for (int r = 0; r < fup->rowCount(); ++r) dlg->lbFUP->addItem(CellText(fup, r, kColName));
    if (dlg->OpenParaDlg(112) != PDLG_OK) return;
    std::vector<std::string> names;
    for (int i = 0; i < dlg->lbFUP->count(); ++i) names.push_back(S(dlg->lbFUP->item(i)->text()));
    fup->setRowCount(0);
    for (const std::string& name : names) {
        int page = 0, row = 0;
        if (FindGroupRow(name, false, page, row)) AppendFupRow(page, row);
    }
}

void TParaList_F::popmuParaPopup() {
    const int page = pgctlPara ? pgctlPara->currentIndex() : -1;
    const bool exists = FupPage >= 0;
    const bool onFup = exists && page == FupPage;
    const QTableWidget* grid = page >= 0 && page < PageCount ? GroupGrid[static_cast<std::size_t>(page)] : nullptr;
    OpenFUP1->setVisible(true);
    CloseFUP1->setVisible(exists);
    EditFUP1->setVisible(exists);
    AddToFUP->setVisible(!onFup && grid && grid->currentRow() >= 0);
    DeleteFromFUP1->setVisible(onFup);
    Moveup1->setVisible(onFup);
    Movedown1->setVisible(onFup);
    ReflashFUP1->setVisible(false);
    CloseCmpResultPage1->setVisible(CmpPage >= 0);
}

}  // namespace kivo
