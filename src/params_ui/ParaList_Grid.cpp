// The parameter list's grids: selection, pointer and help, and the direct
// entry of a value in the grid's editor.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "params_ui/ParaList.h"
#include "params_ui/ParaListRules.h"
#include "params_ui/ParaSet.h"
#include "platform/help/Help.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaList_F";
const QColor kEditorColour(253, 179, 206);
const QColor kEditorFocusColour(211, 238, 239);

std::string Txt(int id, const std::string& def) { return GetMsg(kSection, id, def); }

}  // namespace

// ---------------------------------------------------------------- grid events

void TParaList_F::SelectCell(QTableWidget* grid, int col, int row) {
    if (GridEventsOff) return;
    CurRow = row;
    CurCol = col;
    if (!EditEnabled) return;
    HideEditor();
    if (!(col == kColCode || IsValueCol(col) || IsMarkCol(col))) return;
    try {
        int g = 0, pos = 0;
        const int page = pgctlPara->indexOf(grid->parentWidget());
        CurOnFup = page >= 0 && pgctlPara->tabText(page).contains("[#]");
        if (!RowParameter(grid, row, g, pos)) return;
        CurGroup = g;
        CurIndex = pos;
        EditGrid = grid;
        if (IsValueCol(col)) {
            ShowEditor(grid, col, row);
        } else if (col == kColCode) {
            SetCellText(grid, row, kColMark, "R");
            if (!PrepareThread()) throw KivoError(gLastError.get());
            m_worker->Group = CurGroup;
            m_worker->Index = CurIndex;
            FollowRead = false;
            SingleReadPending = true;
            m_worker->Set_Read_Option(7);
            StartJob(PJOB_READ_1);
        } else {
            const QString mark = CellText(grid, row, col);
            grid->setToolTip(mark == "/"   ? "Not wrritten in the operation of Write All"
                             : mark == "*" ? "This parameter is modified but not yet written to Servo!"
                                           : QString());
        }
    } catch (const std::exception& e) {
        ShowMsg(std::string("frmPara strgdSelectCellFnt2 : ") + e.what());
    }
}

void TParaList_F::GridHelpDblClick(QTableWidget* grid, int col, int row) {
    if (GridEventsOff || col != ColDesc()) return;
    int g = 0, pos = 0;
    if (!RowParameter(grid, row, g, pos)) return;
    const CPara_Info* rec = ParaMain.GetPara(g, pos);
    if (!rec) return;
    const std::string topic = "/HTML/" + GetSeriesCode(ParaMain.Device) + "_" + ParaHelpTopic(ParaMain, *rec);
    std::string err;
    if (openHelp && !openHelp(HelpFileName(gLanguage.load()), topic, &err)) gLastError = err;
}

bool TParaList_F::eventFilter(QObject* watched, QEvent* e) {
    if (watched == InputEd) {
        switch (e->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
                InputEdKeyUp(key);
                return true;
            }
            break;
        }
        case QEvent::FocusIn: {
            QPalette pal = InputEd->palette();
            pal.setColor(QPalette::Base, kEditorFocusColour);
            InputEd->setPalette(pal);
            break;
        }
        case QEvent::FocusOut: {
            QPalette pal = InputEd->palette();
            pal.setColor(QPalette::Base, kEditorColour);
            InputEd->setPalette(pal);
            InputEdExit();
            break;
        }
        case QEvent::MouseButtonDblClick: InputEdDblClick(); return true;
        default: break;
        }
        return QWidget::eventFilter(watched, e);
    }
    if (GridEventsOff) return QWidget::eventFilter(watched, e);
    // Grids: digit keys go to the shown editor; the pointer's cursor and hint.
    if (e->type() == QEvent::MouseMove)
        if (auto* vp = qobject_cast<QWidget*>(watched))
            if (auto* grid = qobject_cast<QTableWidget*>(vp->parentWidget()); grid && grid->viewport() == vp)
                GridMouseMove(grid, static_cast<QMouseEvent*>(e)->position().toPoint().x());
    if (auto* grid = qobject_cast<QTableWidget*>(watched); grid && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        if (!InputEd->isHidden() && m_editGrid == grid && t.size() == 1 && (t[0].isDigit() || t[0] == '-')) {
            InputEd->setFocus();
            InputEd->setText(t);
            InputEd->setModified(true);
            InputEd->setCursorPosition(1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TParaList_F::ComputePtrRanges(QTableWidget* grid) {
    // Each range follows its column as it lies in the viewport now.
    auto range = [grid](int col) {
        PTR_RANGE r;
        const int x = grid->columnViewportPosition(col);
        const int w = grid->columnWidth(col);
        if (x < 0 && x + w <= 0) return r;
        r.left = std::max(x, 0);
        r.right = x + w;
        return r;
    };
    PtrRanges.grid = grid;
    PtrRanges.code = range(kColCode);
    PtrRanges.value = range(kColValue);
    PtrRanges.mark = range(kColMark);
    PtrRanges.desc = range(ColDesc());
}

void TParaList_F::strgdTopLeftChanged(QTableWidget* grid) {
    if (GridEventsOff || !grid) return;
    try {
        ComputePtrRanges(grid);
    } catch (const std::exception& e) {
        Log(std::string("TParaList_F::strgdTopLeftChanged() : ") + e.what());
    }
}

void TParaList_F::GridMouseMove(QTableWidget* grid, int x) {
    if (GridEventsOff || !grid) return;
    try {
        if (PtrRanges.grid != grid) ComputePtrRanges(grid);
        QWidget* vp = grid->viewport();
        if (PtrRanges.desc.Holds(x)) {
            vp->setCursor(Qt::WhatsThisCursor);
            grid->setToolTip(Q(Txt(72, "Get Help")));
        } else if (PtrRanges.value.Holds(x)) {
            vp->setCursor(Qt::IBeamCursor);
            grid->setToolTip(
                Q(Txt(73, "Edit Parameter") + " \n" + Txt(108, "Or double click to open Parameter Helper")));
        } else if (PtrRanges.code.Holds(x)) {
            vp->setCursor(Qt::DragMoveCursor);
            grid->setToolTip(Q(Txt(74, "Re-read parameter")));
        } else if (!PtrRanges.mark.Holds(x)) {
            vp->setCursor(Qt::ArrowCursor);
            grid->setToolTip(QString());
        }
    } catch (const std::exception& e) {
        ShowMsg(std::string("fmPara Error! GetLastError()=") + e.what());
    }
}

// ---------------------------------------------------------------- direct entry

void TParaList_F::ShowEditor(QTableWidget* grid, int col, int row) {
    m_editGrid = grid;
    m_editCol = col;
    m_editRow = row;
    InputEd->setParent(grid->viewport());
    InputEd->setText(CellText(grid, row, col));
    InputEd->setModified(false);
    QRect r = grid->visualItemRect(grid->item(row, col) ? grid->item(row, col) : nullptr);
    if (!grid->item(row, col)) {
        SetCellText(grid, row, col, "");
        r = grid->visualItemRect(grid->item(row, col));
    }
    InputEd->setGeometry(r.x(), r.y(), 80, 16);
    QPalette pal = InputEd->palette();
    pal.setColor(QPalette::Base, kEditorColour);
    InputEd->setPalette(pal);
    InputEd->setFrame(false);
    const CPara_Info* rec = ParaMain.GetPara(CurGroup, CurIndex);
    InputEd->setReadOnly(rec && ParaReadOnly(*rec));
    InputEd->show();
    InputEd->raise();
    if (InputEd->isReadOnly()) InputEd->setFocus();
}

void TParaList_F::HideEditor() {
    if (InputEd->isHidden()) return;
    // Leaving the editor may apply its text.
    if (InputEd->hasFocus()) {
        InputEd->clearFocus();  // FocusOut applies
    } else {
        InputEdExit();
    }
    InputEd->hide();
}

void TParaList_F::InputEdKeyUp(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (Refused(false)) {
            ShowMsg(gLastError.get());
            return;
        }
        m_enterHandled = true;
        const CPara_Info* rec = ParaMain.GetPara(CurGroup, CurIndex);
        if (rec && !ParaReadOnly(*rec)) SetParaValue(CurGroup, CurIndex, S(InputEd->text()), true);
        InputEd->setModified(false);
        if (EditGrid) EditGrid->setFocus();
        // The exit that the focus change caused has passed (or none came).
        m_enterHandled = false;
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (EditGrid) EditGrid->setFocus();
        if (InputEd->hasFocus()) return;
        InputEdExit();
    }
}

void TParaList_F::InputEdExit() {
    if (m_enterHandled) {
        m_enterHandled = false;
        return;
    }
    const CPara_Info* rec = ParaMain.GetPara(CurGroup, CurIndex);
    if (!rec || ParaReadOnly(*rec) || !InputEd->isModified()) return;
    SetCellText(m_editGrid, m_editRow, m_editCol, InputEd->text());
    SetParaValue(CurGroup, CurIndex, S(InputEd->text()), false);
    InputEd->setModified(false);
}

void TParaList_F::InputEdDblClick() {
    // The Parameter Helper: the single-parameter dialog for R7 and T7 sets.
    const int model = ParaMain.Device.DeviceTypeCode();
    if (model != DEV_R7 && model != DEV_T7) return;
    const CPara_Info* rec = ParaMain.GetPara(CurGroup, CurIndex);
    if (!rec) return;
    const int g = CurGroup, pos = CurIndex;
    TParaSet_F* dlg = CreateParaSet(nullptr);
    dlg->SetParaSet(&ParaMain, 1);
    if (dlg->SetupPara(*rec) != 1) return;
    for (const TParaSet_F::PARA_RESULT& r : dlg->Results()) {
        int at = -1;
        if (!CParaThread::Find_Para_Index(nullptr, &ParaMain, r.group, r.index, at)) continue;
        const CPara_Info* target = ParaMain.GetPara(r.group, at);
        if (!target || ParaReadOnly(*target)) continue;
        // Only what changed is entered (the boxes of the other rows stay as shown).
        if (!(r.group == rec->nGroup && r.index == rec->nIndex) && r.text == target->GetValueText()) continue;
        if (r.group == g && at == pos && !InputEd->isHidden()) {
            InputEd->setText(Q(r.text));
            InputEd->setModified(false);
        }
        if (!SetParaValue(r.group, at, r.text, dlg->bWriteToDrive)) break;
    }
}

bool TParaList_F::SetParaValue(int g, int pos, const std::string& text, bool write) {
    CPara_Info* rec = ParaMain.GetPara(g, pos);
    QTableWidget* grid = g >= 0 && g < PageCount ? GroupGrid[static_cast<size_t>(g)] : nullptr;
    bool locked = false, otherDrive = false;
    try {
        if (!rec || !grid || pos >= ParaMain.GetGroupCount(g)) throw KivoError("No such parameter in the set!");
        if (!PrepareThread()) throw KivoError(gLastError.get());
        const PARA_TYPED typed = ParaTextToValue(ParaMain, *rec, text);
        if (!typed.ok) throw KivoError(typed.message);
        // A value of this set goes only to a drive of the set's type.
        if (write) {
            if (const std::string why = SingleWriteRefusal(); !why.empty()) {
                otherDrive = true;
                throw KivoError(why);
            }
        }
        rec->SetValue(static_cast<std::int32_t>(typed.value & 0xFFFFFFFF));
        rec->bModified = 1;
        const QString valueText = Q(rec->GetValueText());
        const QString name = CellText(grid, pos, kColName);
        int frow = -1;
        QTableWidget* fup = FindFupRow(name, frow);
        SetCellText(grid, pos, kColValue, valueText);
        if (fup) SetCellText(fup, frow, kColValue, valueText);
        auto mark = [&](const QString& m) {
            SetCellText(grid, pos, kColMark, m);
            if (fup) SetCellText(fup, frow, kColMark, m);
        };
        if (!write) {
            mark("*");
            return true;
        }
        const std::uint16_t addr = ParaWriteAddress(ParaMain, *rec);
        if (ParaMain.Device.DeviceTypeCode() == DEV_T7 && rec->nGroup == 3 && rec->nIndex == 5) {
            const bool yes = askYesNo && askYesNo(Txt(120, "Change P3-05 would cause communication failed!") + "\n" +
                                                      Txt(121, "Continue to change?"),
                                                  gProductTitle.get());
            if (!yes) {
                mark("*");
                return true;
            }
        }
        bool written = false;
        if (LockCom(COMLOCK_PARA_THREAD)) {
            locked = true;
            const auto v = static_cast<std::uint64_t>(typed.value);
            const std::uint16_t words[2] = {static_cast<std::uint16_t>(v & 0xFFFF),
                                            static_cast<std::uint16_t>((v >> 16) & 0xFFFF)};
            if (auto comm = GetComm()) written = comm->Write_N(addr, ParaMain.Is32BitSet() ? 2 : 1, words);
            UnlockCom();
            locked = false;
        }
        if (written) {
            mark("");
            rec->bModified = 0;
        } else {
            mark("*");
            AppendErrMsg(gLastError.get());
        }
        if (ParaNeedsRestart(*rec)) ShowMsg(Txt(115, "Please to restart the Servo to enable new setting! "));
        return written;
    } catch (const std::exception& e) {
        if (locked) UnlockCom();
        if ((!write || otherDrive) && rec && grid) {
            const QString stored = Q(ParaShownValue(*rec, gValueSlot.load()));
            if (!InputEd->isHidden()) InputEd->setText(stored);
            SetCellText(grid, pos, kColValue, stored);
        }
        ShowMsg(e.what());
        return false;
    }
}

}  // namespace kivo
