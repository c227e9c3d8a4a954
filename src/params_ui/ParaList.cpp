/*
 * Runs the parameter list window: a tab with a grid for each parameter group, and at times a
 * compare page and a FUP page, all filled from sets that a background worker loads. A command
 * waits in PrepareThread for the suspended worker and hands it the window's sets; StartJob then
 * stores the job code and resumes it. The worker's messages are queued to the user-interface
 * thread and end in MsgHdlr_ParaRead, which copies data from ParaMain to the grids and
 * acknowledges the events the worker waits on. JobsGiven and JobEnds show whether a job is still
 * outstanding, and work that reads the sets is put off until they agree.
 */
#include "params_ui/ParaList.h"
#include "params_ui/ParaWizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaSet.h"
#include "params_ui/ParaListRules.h"
#include "platform/help/Help.h"
#include "platform/process/ProgramDir.h"
#include "platform/sync/TimeOut.h"
#include "shell/ui/ToolWindowSize.h"
#include "shell/ui/Captions.h"
#include "shell/Globals.h"
#include "shell/ui/MAIN.h"
#include "shell/MainState.h"
#include "shell/ui/Pictures.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

// Bit n stands for list window number n, from 1 to 31. The constructor claims the lowest free bit
// and FormClose gives it back.
std::atomic<std::int32_t> gParaListMask{0};
// Asks the next window that is constructed to load the definitions at once; the constructor clears
// it after starting that load.
std::atomic<std::uint8_t> gParaListAutoRead{0};
// The Device.extra value for which RebuildTexts last built texts. FormActivate compares it with
// the window's own set to find stale texts.
std::atomic<std::int32_t> gParaTextMode{0};

namespace {

constexpr const char* kSection = "ParaList_F";
constexpr std::uint32_t kThreadWaitMs = 3000;
constexpr int kMaxGroupParams = 256;
const QColor kValueFill(207, 209, 203);
const QColor kEditorColour(253, 179, 206);
const QColor kEditorFocusColour(211, 238, 239);

std::string Txt(int id, const std::string& def) { return GetMsg(kSection, id, def); }

// Lower case and without the dot, so "A.PAR" gives "par".
std::string Ext(const std::string& name) { return S(QFileInfo(Q(name)).suffix().toLower()); }

// Waits until the worker is suspended, giving the processor up between checks.
bool WaitSuspended(CParaThread* w, std::uint32_t ms) {
    if (!w) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!w->Suspended()) {
        // Asks once more at the deadline, because the worker may have become suspended since the
        // test at the head of the loop.
        if (std::chrono::steady_clock::now() >= deadline) return w->Suspended();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QPixmap Placeholder(const QColor& colour, const QString& letter) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, letter);
    return pm;
}

// Draws the value cells and the attribute icons of a parameter grid.
class CParaGridDelegate : public QStyledItemDelegate {
public:
    // setItemDelegate does not take ownership; the grid as parent deletes the delegate when its
    // page goes.
    CParaGridDelegate(TParaList_F* form, QTableWidget* grid) : QStyledItemDelegate(grid), m_form(form), m_grid(grid) {}

    // Value cells are painted here completely and skip the base class, so they show no selection
    // colour. The other cells are painted by the base class first and may then get an attribute
    // icon on top.
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override {
        const int col = idx.column();
        if (m_form->IsValueCol(col)) {
            p->save();
            p->fillRect(opt.rect, kValueFill);
            p->setPen(Qt::blue);
            // A one-pixel outline reaches one pixel past the right and bottom of its rectangle;
            // the smaller rectangle keeps it inside the cell.
            p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
            p->setPen(m_grid->palette().color(QPalette::Text));
            if (m_grid->property("foreign").toBool()) p->setPen(Qt::red);
            p->drawText(opt.rect.adjusted(2, 2, 0, 0), Qt::AlignVCenter | Qt::TextWordWrap, idx.data().toString());
            p->restore();
            return;
        }
        QStyledItemDelegate::paint(p, opt, idx);
        const unsigned icon = ParaIconOfColumn(col);
        // EditEnabled is switched off while a file or drive job fills the set, so no record is
        // looked at during that time.
        if (!icon || !m_form->EditEnabled) return;
        int g = 0, pos = 0;
        // A row of an extra page can belong to any group, so the parameter is looked up and not
        // taken from the row number.
        if (!m_form->RowParameter(m_grid, idx.row(), g, pos)) return;
        const CPara_Info* rec = m_form->ParaMain.GetPara(g, pos);
        if (!rec || pos >= m_form->ParaMain.GetGroupCount(g) || !(ParaIconFlags(*rec) & icon)) return;
        const QPixmap& pm = icon == PICON_READONLY ? m_form->BmpReadOnly
                            : icon == PICON_NOFLY  ? m_form->BmpNoFly
                            : icon == PICON_REBOOT ? m_form->BmpReBoot
                                                   : m_form->BmpRam;
        p->drawPixmap(opt.rect.topLeft(), pm);
    }

private:
    TParaList_F* m_form;
    QTableWidget* m_grid;
};

}  // namespace

// ---------------------------------------------------------------- hooks

std::function<std::string(QWidget*, bool, const std::string&, const std::string&)> TParaList_F::askFileName =
    [](QWidget* parent, bool save, const std::string& title, const std::string& filter) {
        QFileDialog d(parent, Q(title), QString(), Q(filter));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Qt appends this when the name typed for saving has no extension.
        d.setDefaultSuffix("par");
        // The overwrite question is the window's own.
        d.setOption(QFileDialog::DontConfirmOverwrite);
        // An empty string means that the user cancelled; the callers then return without a
        // message.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::string();
        return S(d.selectedFiles().first());
    };

std::function<bool(const std::string&, const std::string&)> TParaList_F::askYesNo = [](const std::string& text,
                                                                                       const std::string& caption) {
    return QMessageBox::question(nullptr, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
};

std::function<bool(const std::string&, const std::string&, std::string*)> TParaList_F::openHelp =
    [](const std::string& file, const std::string& topic, std::string* error) { return ShowHelp(file, topic, error); };

// ---------------------------------------------------------------- life cycle

namespace {

// The list windows by handle (user-interface thread only), for the worker's
// page switch.
std::map<HWND, TParaList_F*>& Lists() {
    static std::map<HWND, TParaList_F*> lists;
    return lists;
}

void InstallPageSwitch() {
    // The initialiser of the static runs once in the program, at the first window, so later
    // windows do not register the handler again. The handler only queues the switch, which lets it
    // be called from another thread than the user interface's.
    static const bool installed = [] {
        CParaThread::SetShowGroupPageHandler([](HWND target, int page, std::function<void()> done) {
            QMetaObject::invokeMethod(
                qApp,
                [target, page, done = std::move(done)] {
                    // The window is looked up when the queued call runs, as it may have closed in
                    // the meantime. done() is called in either case, so the asking side hears back
                    // even when there is no window to switch.
                    const auto it = Lists().find(target);
                    if (it != Lists().end()) it->second->ShowPage(page);
                    done();
                },
                Qt::QueuedConnection);
        });
        return true;
    }();
    (void)installed;
}

}  // namespace

// Claims a window number, builds the widgets and registers for messages. The order counts:
// messages find finished widgets, and m_handle is set before StartConfigLoad, because
// PrepareThread passes it to the worker as the target window. An exception ends in a message box
// and leaves a window with what was built up to then.
TParaList_F::TParaList_F(CParaThread* worker, QWidget* parent)
    : QWidget(parent), m_worker(worker), m_requests(worker, {&ParaMain, &ParaTarget, &ParaRef}) {
    setObjectName("ParaList_F");
    setAttribute(Qt::WA_DeleteOnClose);
    try {
        for (int n = 1; n <= 31; ++n) {
            const std::int32_t bit = 1 << n;
            // The lowest free number is taken: with windows 1 and 3 open the mask is binary 1010,
            // so the new window becomes number 2.
            if ((gParaListMask.load() & bit) == 0) {
                gParaListMask |= bit;
                InstanceNo = n;
                break;
            }
        }
        SetFormOpen(FormId::ParaList, true);
        CaptionLang = gLanguage.load();
        SaveName = Txt(61, "No Saved !");
        BuildForm();
        LoadIcons();
        // The message is copied into a queued call, which runs in this window's thread. Qt drops
        // queued calls whose receiver has been destroyed.
        m_handle = RegisterMsgTarget([this](const MSG& m) {
            QMetaObject::invokeMethod(
                this, [this, m] { MsgHdlr_ParaRead(static_cast<int>(m.wParam), m.lParam); }, Qt::QueuedConnection);
        });
        m_requests.SetTarget(m_handle);
        Lists()[m_handle] = this;
        InstallPageSwitch();
        UpdateCaption();
        if (gParaListAutoRead.load()) {
            StartConfigLoad();
            gParaListAutoRead = 0;
        }
    } catch (const std::exception& e) {
        ShowMsg(std::string("@4-1-0 \nParameter Form init fail!\nGetLastError()=") + e.what());
    }
}

// The window is first cut off from new messages and taken out of Lists, so a page switch still
// queued finds no entry. FormClose is called for a window that is deleted without a close event;
// after a normal close it returns at once.
TParaList_F::~TParaList_F() {
    // No further events. A job still working for this window is cancelled
    // and waited for before the sets go (m_requests, after them).
    if (m_handle) UnregisterMsgTarget(m_handle);
    Lists().erase(m_handle);
    m_handle = 0;
    FormClose();
    // The shared dialog outlives this window, so it has to let go of the two sets before they are
    // destroyed as members.
    if (ParaForm_F) ParaForm_F->ForgetSets(&ParaMain, &ParaRef);
}

// Called by closeEvent and again by the destructor; m_closed lets only the first call do the work.
// If the FUP page cannot be saved, the reason goes to the message list and closing goes on.
void TParaList_F::FormClose() {
    if (m_closed) return;
    m_closed = true;
    if (FupPage >= 0 && !SaveFUP()) AppendErrMsg(gLastError.get());
    try {
        PageCount = 0;
        if (InstanceNo > 0) gParaListMask &= ~(1 << InstanceNo);
        // The form still counts as open while another window holds a bit.
        SetFormOpen(FormId::ParaList, gParaListMask.load() != 0);
    } catch (const std::exception& e) {
        ShowMsg(std::string("ParaList Form Close Error!") + e.what());
    }
}

void TParaList_F::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

void TParaList_F::changeEvent(QEvent* e) {
    // ActivationChange is also sent when a window stops being active, hence the second test.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QWidget::changeEvent(e);
}

void TParaList_F::BuildForm() {
    resize(900, 560);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    ToolBarPara = new QToolBar(this);
    ToolBarPara->setObjectName("ToolBarPara");
    auto tool = [this](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(ToolBarPara);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        ToolBarPara->addWidget(b);
        return b;
    };
    tbOpen = tool("tbOpen", "Open", "Open Para. File (*.par)");
    tbSave = tool("tbSave", "Save", "Save Para. File (*.par)");
    tbReadPara = tool("tbReadPara", "Read", "Read Parameters");
    tbWritePara = tool("tbWritePara", "Write", "Write Parameters");
    tbCmpaPara = tool("tbCmpaPara", "Compare", "Compare Parameters");
    tbCverPara = tool("tbCverPara", "Convert", "Convert Parameters");
    tbConfig = tool("tbConfig", "Config", "Open Configurations");
    tbParaPrint = tool("tbParaPrint", "Print", "Print Parameters");
    tbParaDif = tool("tbParaDif", "Diff.", "");
    tbFUP = tool("tbFUP", "FUP", "");
    tbPW = tool("tbPW", "Password", "");
    ToolBarPara->addSeparator();
    tbStop = tool("tbStop", "Stop", "");
    tbHelp = tool("tbHelp", "Help", "");
    SetCommand(tbOpen, [this] { tbOpenClick(); });
    SetCommand(tbSave, [this] { tbSaveClick(); });
    SetCommand(tbReadPara, [this] { tbReadParaClick(); });
    SetCommand(tbWritePara, [this] { tbWriteParaClick(); });
    SetCommand(tbCmpaPara, [this] { tbCmpaParaClick(); });
    SetCommand(tbCverPara, [this] { tbCverParaClick(); });
    SetCommand(tbConfig, [this] { tbConfigClick(); });
    SetCommand(tbPW, [this] { tbPWClick(); });
    // The other buttons wait for their commands.
    SetToolBarEnabled(true);
    // Stop and Help are connected directly and are not in the list of SetToolBarEnabled, so they
    // stay usable while a job has the command buttons disabled.
    connect(tbStop, &QToolButton::clicked, this, &TParaList_F::tbStopClick);
    connect(tbHelp, &QToolButton::clicked, this, &TParaList_F::tbHelpClick);
    // Development buttons: part of the form, never shown.
    auto hidden = [this](const char* name, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->hide();
        return b;
    };
    tbModelInf = hidden("tbModelInf", "Show Model Information");
    ToolButton4 = hidden("ToolButton4", "");
    ToolButton6 = hidden("ToolButton6", "");
    ToolButton7 = hidden("ToolButton7", "");
    connect(tbModelInf, &QToolButton::clicked, this, &TParaList_F::tbModelInfClick);
    connect(ToolButton4, &QToolButton::clicked, this, &TParaList_F::ToolButton4Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TParaList_F::ToolButton6Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TParaList_F::ToolButton7Click);
    v->addWidget(ToolBarPara);

    // The grids' popup menu. The entries of the tool-bar commands are hidden
    // (the tool buttons reach them); Print waits for its command.
    popmuPara = new QMenu(this);
    popmuPara->setObjectName("popmuPara");
    auto entry = [this](const char* name, const char* caption, bool visible) {
        QAction* a = popmuPara->addAction(caption);
        a->setObjectName(name);
        a->setVisible(visible);
        return a;
    };
    muOpenParaFile = entry("muOpenParaFile", "Open Para File ...", false);
    muSaveParaFile = entry("muSaveParaFile", "Save Para File ...", false);
    muReadfromDev = entry("muReadfromDev", "Read from Dev.", false);
    muWritetoDev = entry("muWritetoDev", "Write to Dev. ...", false);
    muCompare = entry("muCompare", "Compare", false);
    muConvertVersion = entry("muConvertVersion", "Convert Version ...", false);
    muConfig = entry("muConfig", "Config ...", false);
    muPrint = entry("muPrint", "Print ...", true);
    muMessageView = entry("muMessageView", "Message View ", true);
    CloseCmpResultPage1 = entry("CloseCmpResultPage1", "Close Cmp. Result Page", true);
    connect(muOpenParaFile, &QAction::triggered, this, &TParaList_F::tbOpenClick);
    connect(muWritetoDev, &QAction::triggered, this, &TParaList_F::tbWriteParaClick);
    connect(muCompare, &QAction::triggered, this, &TParaList_F::tbCmpaParaClick);
    connect(muConvertVersion, &QAction::triggered, this, &TParaList_F::tbCverParaClick);
    connect(muConfig, &QAction::triggered, this, &TParaList_F::tbConfigClick);
    connect(muSaveParaFile, &QAction::triggered, this, &TParaList_F::tbSaveClick);
    connect(muReadfromDev, &QAction::triggered, this, &TParaList_F::tbReadParaClick);
    connect(muMessageView, &QAction::triggered, this, &TParaList_F::muMessageViewClick);
    connect(CloseCmpResultPage1, &QAction::triggered, this, &TParaList_F::CloseCmpPage);
    BuildPrintAndFupCommands();

    pgctlPara = new QTabWidget(this);
    pgctlPara->setObjectName("pgctlPara");
    // The signal also comes while tabs are inserted or deleted, so the handler has to cope with a
    // page that is not counted yet.
    connect(pgctlPara, &QTabWidget::currentChanged, this, [this](int) { pgctlParaChange(); });
    v->addWidget(pgctlPara, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* legend = new QHBoxLayout(Panel1);
    legend->setContentsMargins(6, 2, 6, 2);
    v->addWidget(Panel1);

    StatusBar_Para = new QStatusBar(this);
    StatusBar_Para->setObjectName("StatusBar_Para");
    StatusBar_Para->setSizeGripEnabled(false);
    const int widths[4] = {50, 200, 50, 50};
    for (int k = 0; k < 4; ++k) {
        auto* l = new QLabel(StatusBar_Para);
        l->setMinimumWidth(widths[k]);
        StatusPanel[static_cast<size_t>(k)] = l;
        StatusBar_Para->addWidget(l, k == 1 ? 1 : 0);
    }
    pbPara = new QProgressBar(StatusBar_Para);
    pbPara->setObjectName("pbPara");
    pbPara->setMaximumWidth(180);
    // Not 0 to 0, which Qt shows as an endless busy bar.
    pbPara->setRange(0, 1);
    pbPara->setValue(0);
    StatusBar_Para->addPermanentWidget(pbPara);
    v->addWidget(StatusBar_Para);

    // One line editor serves the grids and is placed inside them for editing. Code that deletes a
    // grid has to take the editor back first, or it would be deleted as a child.
    InputEd = new QLineEdit(this);
    InputEd->setObjectName("InputEd");
    InputEd->hide();
    InputEd->installEventFilter(this);
}

// Sets the four pixmaps that the grid delegate draws and builds the legend from them. Both arrays
// have to keep the same order, because the legend texts are matched to the icons by position.
void TParaList_F::LoadIcons() {
    struct ICON {
        QPixmap* pm;
        const char* file;
        QColor colour;
        const char* letter;
    };
    const ICON icons[] = {{&BmpReadOnly, "ReadOnly.bmp", QColor(128, 128, 128), "R"},
                          {&BmpNoFly, "NoFly.bmp", QColor(200, 60, 40), "S"},
                          {&BmpReBoot, "ReBoot.bmp", QColor(40, 90, 200), "B"},
                          {&BmpRam, "Ram.bmp", QColor(40, 150, 60), "M"}};
    // The cast relies on the layout BuildForm gave to Panel1, so BuildForm has to run first.
    auto* legend = static_cast<QHBoxLayout*>(Panel1->layout());
    const char* texts[] = {"Read Only", "Not changeable while Servo On", "Effective after restart", "RAM only"};
    int k = 0;
    for (const ICON& i : icons) {
        *i.pm = LoadIconPicture(i.file);
        // Our own small picture when the program folder has none.
        if (i.pm->isNull()) *i.pm = Placeholder(i.colour, i.letter);
        auto* img = new QLabel(Panel1);
        img->setObjectName(QString("Image%1").arg(k + 1));
        img->setPixmap(*i.pm);
        auto* txt = new QLabel(texts[k], Panel1);
        txt->setObjectName(QString("StaticText%1").arg(k + 1));
        legend->addWidget(img);
        legend->addWidget(txt);
        legend->addSpacing(12);
        ++k;
    }
    legend->addStretch(1);
}

// Brings up to date what may have changed while the window was inactive: captions, title, texts
// that depend on language or text mode, and the Password button. With a job outstanding only the
// captions are loaded; the job-end event then calls this again because of m_activatePending.
void TParaList_F::FormActivate() {
    try {
        LoadCaptionsEx(this, kSection);
        // While a job of this window runs, the worker may be writing the
        // sets: what reads them waits for the job's end (201).
        if (JobEnds < JobsGiven) {
            m_activatePending = true;
            return;
        }
        m_activatePending = false;
        UpdateCaption();
        if (CaptionLang != gLanguage.load() || ParaMain.Device.extra != gParaTextMode.load()) RebuildTexts();
        tbPW->setEnabled(HasCommand(tbPW) && ParaMain.Device.DeviceTypeCode() == DEV_R7);
    } catch (const std::exception& e) {
        gLastError = std::string("TParaList_F::FormActivate():") + e.what();
    }
}

// The texts that depend on the language or on the rotary/linear choice.
void TParaList_F::RebuildTexts() {
    for (int g = 0; g < PageCount && g < ParaMain.nTotGpNo; ++g) {
        QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
        // Rows of the two extra pages do not follow the positions of a group, so they cannot be
        // filled by row number.
        if (!grid || g == CmpPage || g == FupPage) continue;
        for (int r = 0; r < grid->rowCount() && r < ParaMain.GetGroupCount(g); ++r) {
            SetCellText(grid, r, ColDesc(), Q(ParaMain.GetDescription(g, r)));
            SetCellText(grid, r, kColCode, Q(ParaMain.Get_ParCode(g, r)));
            SetCellText(grid, r, ColUnit(), Q(ParaMain.GetUnitText(g, r)));
        }
        const std::pair<int, std::string> heads[] = {
            {kColCode, Txt(13, "   Code")},        {ColUnit(), Txt(15, "   Unit")},
            {ColMin(), Txt(16, "   Min")},         {ColMax(), Txt(17, "   Max")},
            {ColDefault(), Txt(18, "   Default")}, {ColDesc(), Txt(19, "   Description")}};
        for (const auto& [col, text] : heads) grid->setHorizontalHeaderItem(col, new QTableWidgetItem(Q(text)));
        for (int k = 0; k < ValueSlots; ++k) {
            QString h = Q(Txt(14, "   Value"));
            if (k >= 1) h += QString("[%1]").arg(k + 1);
            // Value and mark columns alternate, so slot k lies 2 * k columns behind slot 0. The
            // second slot is titled "[2]", while the first has no number.
            grid->setHorizontalHeaderItem(kColValue + 2 * k, new QTableWidgetItem(h));
        }
    }
    if (CmpPage >= 0 && CmpPage < PageCount) {
        // The last row is the empty one kept for the next difference.
        QTableWidget* cmp = GroupGrid[static_cast<size_t>(CmpPage)];
        for (int r = 0; cmp && r + 1 < cmp->rowCount(); ++r) {
            int g = 0, pos = 0;
            if (RowParameter(cmp, r, g, pos)) SetCellText(cmp, r, ColDesc(), Q(ParaMain.GetDescription(g, pos)));
        }
        pgctlPara->setTabText(CmpPage, Q(Txt(63, "Compare Result")));
    }
    // Remembers what the texts were built for; without this FormActivate would rebuild them at
    // every activation.
    CaptionLang = gLanguage.load();
    gParaTextMode = ParaMain.Device.extra;
}

// ---------------------------------------------------------------- grid helpers

QString TParaList_F::CellText(const QTableWidget* grid, int row, int col) {
    // A position outside the grid and a cell without an item both give an empty string, so callers
    // need no check of their own.
    if (!grid || row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount()) return {};
    const QTableWidgetItem* it = grid->item(row, col);
    return it ? it->text() : QString();
}

// Writes outside the grid are dropped without notice. A new item gets no editable flag, so Qt does
// not open an editor of its own in it.
void TParaList_F::SetCellText(QTableWidget* grid, int row, int col, const QString& text) {
    if (!grid || row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount()) return;
    QTableWidgetItem* it = grid->item(row, col);
    if (!it) {
        it = new QTableWidgetItem(text);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, col, it);
    } else {
        it->setText(text);
    }
}

// Turns a grid row into a group index and a position in ParaMain. On a group page these are the
// page and the row. On an extra page the name in column 0 is parsed: "P1 - 02" gives group number
// 1 and index 2, and "H1 - 00" gives group number -1 and index 0, which are then looked up. The
// outputs are meant for use only when the result is true.
bool TParaList_F::RowParameter(const QTableWidget* grid, int row, int& group, int& pos) const {
    int page = -1;
    for (int p = 0; p < PageCount; ++p)
        if (GroupGrid[static_cast<size_t>(p)] == grid) page = p;
    if (page < 0 || row < 0 || row >= grid->rowCount()) return false;
    if (page != FupPage && page != CmpPage) {
        group = page;
        pos = row;
        return page < ParaMain.nTotGpNo && row < ParaMain.GetGroupCount(page);
    }
    // Extra pages name their parameter in column 0 ("P1 - 02", "H1 - 00").
    const QString name = CellText(grid, row, kColName).toUpper();
    const int dash = name.indexOf('-');
    // An empty cell gives -1, and a dash before position 2 leaves no room for the letter and a
    // digit.
    if (dash < 2) return false;
    bool ok1 = false, ok2 = false;
    int g = name.mid(1, dash - 1).trimmed().toInt(&ok1);
    const int idx = name.mid(dash + 1).trimmed().toInt(&ok2);
    if (!ok1 || !ok2) return false;
    if (name.startsWith('H')) g = -g;
    const int ga = ParaMain.GetGroupArrayIndex(g);
    // The group is stored only after the position was found; the comma expression then yields
    // true.
    return ga >= 0 && CParaThread::Find_Para_Index(nullptr, &ParaMain, ga, idx, pos) && (group = ga, true);
}

QTableWidget* TParaList_F::FindFupRow(const QString& name, int& row) const {
    // Looks for the row whose name text is equal, so that a value or mark can be shown on the FUP
    // page too. Null means that there is no FUP page or no such row on it.
    if (FupPage < 0) return nullptr;
    QTableWidget* fup = GroupGrid[static_cast<size_t>(FupPage)];
    for (int r = 0; fup && r < fup->rowCount(); ++r)
        if (CellText(fup, r, kColName) == name) {
            row = r;
            return fup;
        }
    return nullptr;
}

// ---------------------------------------------------------------- pages

bool TParaList_F::CreateNew_Page(int position, int rows, bool editable) {
    // step and caption serve the error text only: they tell which stage of the build threw and for
    // which page.
    int step = 0;
    QString caption;
    try {
        step = 1;
        if (position < 0 || position >= kMaxPages)
            throw KivoError("The parameter list holds at most " + std::to_string(kMaxPages) + " pages!");
        caption = editable ? QString::asprintf("  P %d - XX  ", position) : Q(Txt(63, "Compare Result"));
        // Positions from nVisibleGpNo on are numbered anew with an H: with 8 visible groups,
        // position 8 becomes H 1 and position 9 becomes H 2.
        if (editable && position >= ParaMain.nVisibleGpNo && position < ParaMain.nTotGpNo)
            caption = QString::asprintf("  H %d - XX  ", position - ParaMain.nVisibleGpNo + 1);
        auto* page = new QWidget(pgctlPara);
        GroupPage[static_cast<size_t>(position)] = page;
        // Qt makes the first tab current at once, which runs pgctlParaChange before the grid
        // exists. That call passes the page over, because PageCount does not include it until the
        // caller raises it after success.
        pgctlPara->insertTab(position, page, caption);
        step = 2;
        // Fixed before the grid is made, because the headers and widths below are built for this
        // number of value and mark pairs.
        ValueSlots = std::clamp(gAxisCount.load(), 1, kValueSlots);
        auto* grid = new QTableWidget(std::max(rows, 0), ColCount(), page);
        grid->setObjectName(QString("strgd%1").arg(position));
        GroupGrid[static_cast<size_t>(position)] = grid;
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(grid);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(16);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setWordWrap(false);
        step = 3;
        // Red text needs two ways: the palette colours the cells drawn by the base class, and the
        // property tells the delegate to do the same for the value cells it draws itself.
        grid->setProperty("foreign", ParaMain.bForeignVer);
        if (ParaMain.bForeignVer) {
            QPalette pal = grid->palette();
            pal.setColor(QPalette::Text, Qt::red);
            grid->setPalette(pal);
        }
        step = 4;
        grid->setItemDelegate(new CParaGridDelegate(this, grid));
        // A page made with editable false, such as the compare page, gets none of these handlers
        // and no popup menu.
        if (editable) {
            connect(grid, &QTableWidget::cellClicked, this,
                    [this, grid](int row, int col) { SelectCell(grid, col, row); });
            connect(grid, &QTableWidget::cellDoubleClicked, this,
                    [this, grid](int row, int col) { GridHelpDblClick(grid, col, row); });
            grid->setMouseTracking(true);
            // Mouse events arrive at the viewport and key events at the grid, so the filter is
            // needed on both.
            grid->viewport()->installEventFilter(this);
            grid->installEventFilter(this);
            grid->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(grid, &QWidget::customContextMenuRequested, this,
                    [this, grid](const QPoint& at) { popmuPara->popup(grid->viewport()->mapToGlobal(at)); });
            connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                    [this, grid](int) { strgdTopLeftChanged(grid); });
        }
        step = 5;
        QStringList headers;
        std::vector<int> widths;
        char ver[32];
        // The firmware number counts thousandths: 1234 is shown as "V 1.234".
        std::snprintf(ver, sizeof ver, "V%6.3f", ParaMain.Device.firmware * 0.001);
        headers << ver << ""
                << ""
                << ""
                << "" << Q(Txt(13, "   Code"));
        widths = {46, 16, 16, 16, 16, 60};
        // The value, limit and default columns as wide as the longest value
        // of a 32-bit parameter in the grid's font (with the cell's margins).
        const int number = std::max({80, grid->fontMetrics().horizontalAdvance("-2147483648") + 12,
                                     grid->fontMetrics().horizontalAdvance("-2147.483648") + 12});
        for (int k = 0; k < ValueSlots; ++k) {
            QString h = Q(Txt(14, "   Value"));
            if (k >= 1) h += QString("[%1]").arg(k + 1);
            headers << h << "*";
            widths.push_back(number);
            widths.push_back(12);
        }
        headers << Q(Txt(15, "   Unit")) << "" << Q(Txt(16, "   Min")) << Q(Txt(17, "   Max")) << Q(Txt(18, " Default"))
                << Q(Txt(19, "   Description"));
        // Unit, a three-pixel divider, minimum, maximum, default and description. The loop below
        // reads widths by column number, so there has to be an entry for each column of
        // ColCount().
        for (int w : {60, 3, number, number, number, 400}) widths.push_back(w);
        grid->setHorizontalHeaderLabels(headers);
        // The wide description column starts its caption at its left edge, so
        // that the caption shows while the column runs past the grid's right.
        if (QTableWidgetItem* h = grid->horizontalHeaderItem(ColDesc()))
            h->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The name column at least as wide as a name in the grid's font.
        widths[0] = std::max(widths[0], grid->fontMetrics().horizontalAdvance("H10 - 00") + 8);
        for (int c = 0; c < ColCount(); ++c) grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
        grid->horizontalHeader()->setMinimumSectionSize(3);
        step = 6;
        // Connected after the widths are set, so the set-up above does not run the handler once
        // for each column.
        if (editable)
            connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
                    [this, grid] { strgdTopLeftChanged(grid); });
        ComputePtrRanges(grid);
        return true;
    } catch (const std::exception& e) {
        gLastError = "TParaList_F::CreateNew_Page() Error! at GP=" + std::to_string(position) + ", Cap=" + S(caption) +
                     ", Step=" + std::to_string(step) + ", cBuff=" + S(caption) + ", \n" + e.what();
        return false;
    }
}

void TParaList_F::CloseCmpPage() {
    if (CmpPage < 0 || CmpPage >= PageCount) return;
    CloseExtraPage(CmpPage);
}

// Removes one extra page and closes the gap it leaves. The editor is taken out of the grid before
// the page is deleted, because it would go with it as a child. Page numbers behind the gap drop by
// one: with FupPage 10 and CmpPage 11, closing page 10 leaves FupPage -1 and CmpPage 10.
void TParaList_F::CloseExtraPage(int p) {
    if (p < 0 || p >= PageCount) return;
    HideEditor();
    InputEd->setParent(this);
    InputEd->hide();
    GridEventsOff = true;
    const QTableWidget* gone = GroupGrid[static_cast<size_t>(p)];
    // Compared while the grid still exists; after the delete below these pointers would point to
    // freed memory.
    if (EditGrid == gone) EditGrid = nullptr;
    if (m_editGrid == gone) m_editGrid = nullptr;
    delete GroupPage[static_cast<size_t>(p)];  // its grid goes with it
    // The pages behind it (the other extra page) move up one position with
    // their grids, rows, captions and behaviour.
    for (int k = p; k + 1 < PageCount; ++k) {
        GroupPage[static_cast<size_t>(k)] = GroupPage[static_cast<size_t>(k + 1)];
        GroupGrid[static_cast<size_t>(k)] = GroupGrid[static_cast<size_t>(k + 1)];
    }
    --PageCount;
    GroupPage[static_cast<size_t>(PageCount)] = nullptr;
    GroupGrid[static_cast<size_t>(PageCount)] = nullptr;
    if (FupPage == p)
        FupPage = -1;
    else if (FupPage > p)
        --FupPage;
    if (CmpPage == p) {
        CmpPage = -1;
        CmpGrid = nullptr;  // its grid went with the page
    } else if (CmpPage > p)
        --CmpPage;
    GridEventsOff = false;
    PtrRanges = {};
    // The ranges were just cleared, so they are computed again for the page that is now in front.
    pgctlParaChange();
}

// Removes the pages and their grids only; ParaMain keeps its contents, which lets ShowSetPages
// build the pages again. PageCount is lowered before each delete, so a signal from the tab widget
// meanwhile does not reach a page that is going away.
bool TParaList_F::Delete_All_Para_Tab() {
    HideEditor();
    InputEd->setParent(this);
    InputEd->hide();
    GridEventsOff = true;
    CmpPage = FupPage = -1;
    CmpGrid = nullptr;
    while (PageCount > 0) {
        --PageCount;
        const auto p = static_cast<size_t>(PageCount);
        delete GroupPage[p];  // the grid goes with its page
        GroupPage[p] = nullptr;
        GroupGrid[p] = nullptr;
    }
    // Pages the group count did not reach (a refused page) go as well.
    while (pgctlPara->count() > 0) delete pgctlPara->widget(0);
    EditGrid = m_editGrid = nullptr;
    PtrRanges = {};
    GridEventsOff = false;
    return true;
}

void TParaList_F::TrimRows() {
    // A definition read leaves out reserved parameters: rows past the
    // group's final count stay empty and are dropped.
    for (int g = 0; g < PageCount && g < ParaMain.nTotGpNo; ++g) {
        QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
        if (grid && g != CmpPage && g != FupPage && grid->rowCount() > ParaMain.GetGroupCount(g))
            grid->setRowCount(ParaMain.GetGroupCount(g));
    }
    if (pgctlPara->currentWidget()) pgctlPara->currentWidget()->update();
}

// A button is enabled only if it also has a command, so one without stays grey when a job ends.
// Password has the further condition that the set belongs to an R7.
void TParaList_F::SetToolBarEnabled(bool enabled) {
    for (QToolButton* b :
         {tbOpen, tbSave, tbReadPara, tbWritePara, tbCmpaPara, tbCverPara, tbConfig, tbParaPrint, tbParaDif, tbFUP})
        b->setEnabled(enabled && HasCommand(b));
    tbPW->setEnabled(enabled && HasCommand(tbPW) && ParaMain.Device.DeviceTypeCode() == DEV_R7);
}

// Replaces the command of a button; an empty function removes it and disables the button. The old
// connection is dropped first, or one click would run both commands. Giving a command does not
// enable the button: that is left to SetToolBarEnabled, which reads the property set here through
// HasCommand.
void TParaList_F::SetCommand(QToolButton* button, std::function<void()> command) {
    if (!button) return;
    disconnect(button, &QToolButton::clicked, this, nullptr);
    const bool has = static_cast<bool>(command);
    if (has) connect(button, &QToolButton::clicked, this, [command = std::move(command)] { command(); });
    button->setProperty("kivoCommand", has);
    if (!has) button->setEnabled(false);
}

bool TParaList_F::HasCommand(const QToolButton* button) { return button && button->property("kivoCommand").toBool(); }

// A page number from the worker may be out of date by the time it arrives, so one outside the
// present pages is ignored.
void TParaList_F::ShowPage(int page) {
    if (page >= 0 && page < PageCount) pgctlPara->setCurrentIndex(page);
}

void TParaList_F::SetParaStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel < 4) StatusPanel[static_cast<size_t>(panel)]->setText(Q(text));
}

void TParaList_F::UpdateCaption() {
    std::string cap = GetCaption(kSection, "Cap", "Parameter Editor");
    // Window bits start at bit 1, so the mask is above 1 as soon as one window is counted. The
    // unsigned cast keeps bit 31 from turning the value negative.
    if (static_cast<std::uint32_t>(gParaListMask.load()) > 1) cap += std::to_string(InstanceNo) + " : ";
    cap += " [" + GetDeviceName(ParaMain.Device) + "]   ";
    // 11 stands for values from a file or drive, with FileName empty after a drive read; 3 for a
    // conversion, 9 for a conversion with writing and 10 for a failed or incomplete load. Other
    // kinds add nothing to the title.
    switch (ContentKind) {
    case 11: cap += FileName; break;
    case 3: cap += Txt(102, "Convert Version"); break;
    case 9:
        cap += Txt(103, "Convert Version and write") + "  Ver" + std::to_string(ParaRef.Device.firmware) + "=>" +
               std::to_string(ParaMain.Device.firmware);
        break;
    case 10: cap += Txt(104, "Open Failed"); break;
    default: break;
    }
    setWindowTitle(Q(cap));
}

// ---------------------------------------------------------------- the worker

bool TParaList_F::PrepareThread() {
    try {
        if (!m_worker) throw KivoError("No parameter worker!");
        // Blocks the user interface for up to three seconds. The fields below belong to the
        // worker's request and are changed only once it is suspended, since a running job may be
        // using them.
        if (!WaitSuspended(m_worker, kThreadWaitMs)) {
            gLastError = Txt(109, "Parameter Operation is running! \n\nPlease wait a whie and try it again!");
            return false;
        }
        m_worker->TargetWnd = m_handle;
        m_worker->SilentFlag = 0;
        m_worker->CallerKind = 1;
        m_worker->PrimarySet = &ParaMain;
        m_worker->SecondSet = &ParaRef;
        return true;
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
}

// Clears the read state and remembers what to return to if the read breaks off. tbReadParaClick
// has changed ContentKind by the time it calls this, so it stores its own saved values in m_read
// afterwards.
void TParaList_F::StartDriveRead() {
    m_read = READ_STATE{};
    m_read.running = true;
    m_read.oldDataLoaded = DataLoaded;
    m_read.oldContentKind = ContentKind;
    StartJob(PJOB_READ_DRIVE_ALL);
}

// Moves the place where the read would stop past the n parameters that have arrived. In a group of
// 20, position 15 with n = 5 gives 20, which is the end, so the place becomes position 0 of the
// next group.
void TParaList_F::ReadProgress(int g, int pos, int n) {
    if (!m_read.running) return;
    m_read.group = g;
    m_read.pos = pos + n;
    if (m_read.pos >= ParaMain.GetGroupCount(g)) {
        m_read.group = g + 1;
        m_read.pos = 0;
    }
    // Named now, while the worker waits on the item: a set given back at the
    // end no longer holds the parameter.
    const CPara_Info* rec = m_read.group < ParaMain.nTotGpNo ? ParaMain.GetPara(m_read.group, m_read.pos) : nullptr;
    m_read.where = rec ? Txt(232, "The read stopped at") + " " + rec->GetName() : std::string();
}

// Settles a drive read whose job ended without all values. Either the set is the old one again,
// and the old pages and state return, or a partly read set stays on show. It runs at the job's
// end, when the worker no longer changes the set.
void TParaList_F::ReadIncomplete() {
    m_read.running = false;
    const bool givenBack = m_worker && m_worker->ReadAllGaveBack.load();
    if ((givenBack || PageCount == 0) && ParaMain.nTotGpNo > 0) {
        // The worker gave the set back as it was (or never touched it), and
        // so are its pages and state.
        try {
            Delete_All_Para_Tab();
            ShowSetPages();
        } catch (const std::exception& e) {
            AppendErrMsg(e.what());
        }
        DataLoaded = m_read.oldDataLoaded;
        ContentKind = m_read.oldContentKind;
        FileName = m_read.oldFileName;
    } else {
        // What was read stays on its pages and the values it did not reach
        // show what the set kept; the set is incomplete until a load
        // completes: no Write and no Save of it.
        ShowSetValues();
        DataLoaded = false;
        ContentKind = 10;
        const std::string where = ReadStopText();
        if (!where.empty()) {
            // The message list keeps a single stop line; that of an earlier read is taken out
            // before the new one is added.
            if (!m_stopLine.empty()) RemoveMainMsg(m_stopLine);
            AddMsg(where);
            m_stopLine = where;
            SetParaStatusText(3, where);
        }
    }
    UpdateCaption();
    SetToolBarEnabled(true);
    SetEditEnabled(true);
}

// Copies the values ParaMain holds now into the group pages and into FUP rows of the same name.
// Rows are matched by position, and the smaller of row count and group count limits the loop.
void TParaList_F::ShowSetValues() {
    for (int g = 0; g < PageCount && g < ParaMain.nTotGpNo; ++g) {
        QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
        if (!grid || g == CmpPage || g == FupPage) continue;
        const int rows = std::min(grid->rowCount(), ParaMain.GetGroupCount(g));
        for (int r = 0; r < rows; ++r) {
            const CPara_Info* rec = ParaMain.GetPara(g, r);
            const QString name = CellText(grid, r, kColName);
            if (!rec || name.isEmpty()) continue;  // a row the definitions left empty
            int frow = -1;
            QTableWidget* fup = FindFupRow(name, frow);
            for (int s = 0; s < ValueSlots; ++s) {
                const QString text = Q(ParaShownValue(*rec, s));
                // bModified belongs to the whole parameter, so the star appears in each of its
                // slots.
                const QString mark = rec->bModified ? "*" : "";
                SetCellText(grid, r, kColValue + 2 * s, text);
                SetCellText(grid, r, kColMark + 2 * s, mark);
                if (fup) {
                    SetCellText(fup, frow, kColValue + 2 * s, text);
                    SetCellText(fup, frow, kColMark + 2 * s, mark);
                }
            }
        }
    }
    if (pgctlPara->currentWidget()) pgctlPara->currentWidget()->update();
}

void TParaList_F::ForgetReadStop() {
    // An empty m_stopLine means that no such line is in the message list.
    if (m_stopLine.empty()) return;
    RemoveMainMsg(m_stopLine);
    m_stopLine.clear();
}

// Expects a suspended worker whose request, including a file name if the job needs one, is already
// filled in. The bookkeeping and the job code are set before Resume, because the worker may start
// at once.
void TParaList_F::StartJob(int job) {
    // Counted when its end (201) comes to this window: a job given on a
    // request another window left (the sample definitions) reports there.
    if (m_worker->TargetWnd == m_handle) ++JobsGiven;
    // For these jobs event 20 collects the names of unread parameters in m_notRead, and
    // ParaRead_OK reports a drive read and not a file.
    m_valuesFromDrive = job == PJOB_READ_ALL || job == PJOB_READ_DRIVE_ALL || job == PJOB_READ_CONFIG;
    m_notRead.clear();
    m_worker->Command = job;
    m_worker->Resume();
}

// Lists the events after which the handler sets gUiAck. An event that the worker waits on has to
// be in this list, or the handler's end would not release the worker.
bool TParaList_F::IsAckEvent(int event) {
    switch (event) {
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 18:
    case 22:
    case 25:
    case 26: return true;
    default: return false;
    }
}

// Handles the worker's messages in the user-interface thread. Many events pack a group into the
// upper and an index into the lower 16 bits of lParam: 0x00030007 is group 3, index 7. Others use
// lParam as a plain number. An exception is logged here, so that the acknowledgement at the end is
// reached in that case too.
void TParaList_F::MsgHdlr_ParaRead(int event, std::intptr_t lParam) {
    const int g = static_cast<int>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
    const int i = static_cast<int>(static_cast<std::uint32_t>(lParam) & 0xFFFF);
    ++EventCount[event];
    try {
        SetStatusText(2, "[ParaList] ParaThread Message:" + std::to_string(event));
        SetParaStatusText(3, "ParaThd Msg=" + std::to_string(event) + ", Cmd=" + std::to_string(lParam));
        switch (event) {
        case PEV_FAILED:
            m_openPending = false;  // a refused file: the window stays as it was
            SetToolBarEnabled(true);
            ParaRead_Failed(static_cast<int>(lParam));
            ParaComp_Failed(static_cast<int>(lParam));
            // A keypad write that failed says why (the parameters stay marked).
            if (KpdWriting) {
                KpdWriting = false;
                ShowMsg(gLastError.get());
            }
            break;
        case PEV_VALUES_DONE:
            // Tells the job-end event that the values are all here; without it that event would
            // treat the drive read as broken off.
            m_read.complete = true;
            NotWrittenCount = static_cast<int>(lParam);
            gLastCommError.clear();
            SetToolBarEnabled(true);
            ReplaceEvent(event);
            ParaRead_OK();
            break;
        case PEV_GROUP_START:
            // Has to come before the new page is made, since taking the file deletes the pages
            // that exist.
            TakeOpenedFile();
            ParaRead_Init_Gp(static_cast<int>(lParam));
            break;
        case PEV_GROUP_STRUCTURE: TakeOpenedFile(); break;
        case PEV_DEF_STORED:
            ParaRead_Get_Conf(g, i);
            if (m_read.running && !m_read.complete) ReadProgress(g, i, 1);
            break;
        case PEV_VALUE_READ:
            // One event can stand for up to five parameters, fewer at the end of a group: at
            // position 18 of 20 it covers 2.
            if (m_read.running && !m_read.complete)
                ReadProgress(g, i, std::min(5, std::max(1, ParaMain.GetGroupCount(g) - i)));
            ParaRead_Get_Para(g, i);
            break;
        case 10: ParaRead_Get_Para(g, i); break;
        case PEV_CFG_READ_DONE:
            ReplaceEvent(event);
            ParaRead_Drv_Config_OK();
            break;
        case PEV_CFG_LOADED:
            // Kinds 3 and 9 are not finished when the definitions are loaded:
            // ParaRead_DB_Config_OK starts their conversion job next.
            if (ContentKind != 3 && ContentKind != 9) ReplaceEvent(event);
            ParaRead_DB_Config_OK();
            break;
        case PEV_WRITTEN: ParaWrite_Item(g, i, true); break;
        case PEV_WRITE_DONE:
            KpdWriting = false;
            SetToolBarEnabled(true);
            ParaWrite_OK();
            break;
        case PEV_COMM_CHANGED: ParaWrite_CommChanged(); break;
        case PEV_DEFAULT_TAKEN: ParaCvt_Default(g, i); break;
        case PEV_NEEDS_VALUE: ParaCvt_AskUser(g, i); break;
        case PEV_MODEL_READ: ParaComp_Model(); break;
        case PEV_COMPARED: ParaComp_Get_Para(g, i); break;
        case PEV_COMPARE_DONE:
            SetToolBarEnabled(true);
            ParaComp_Finish(static_cast<int>(lParam));
            break;
        case 18: ParaRead_Get_Para_V1002(g, i); break;
        case PEV_WRITE_FAILED:
            ParaWrite_Item(g, i, false);
            if (const CPara_Info* rec = ParaMain.GetPara(g, i)) NotWritten.push_back(rec->GetName());
            break;
        case PEV_WRITE_ALL_NOTE: ParaWriteAll_Note(g, i); break;
        case 20:
            if (m_valuesFromDrive) {
                // Here the upper half holds a group number and not an array index. The 16-bit cast
                // brings the sign back: 0xFFFF becomes -1, the number of group H1.
                const auto number = static_cast<std::int16_t>(g);
                const int ga = ParaMain.GetGroupArrayIndex(number);
                int pos = -1;
                if (ga >= 0 && CParaThread::Find_Para_Index(nullptr, &ParaMain, ga, i, pos))
                    m_notRead.push_back(ParaMain.GetPara(ga, pos)->GetName());
            }
            if (TMain_F* m = MainForm(); m && m->messagePane() && !m->messagePane()->isVisible()) m->N19Click();
            AddMsg("P" + std::to_string(g) + "-" + std::to_string(i) + " " + Txt(206, "Read Failed!"));
            AllEqual = false;  // a compare that could not read a value is no proof of equality
            break;
        case PEV_NOT_WRITTEN: ParaWriteAll_NotWritten(g, i); break;
        case PEV_FILE_COMPARE: ParaComp_File(lParam); break;
        case PEV_SAVE_DONE:
            SetToolBarEnabled(true);
            // The exchange files carry one value a parameter.
            if (lParam != PJOB_SAVE_PAR && std::clamp(gAxisCount.load(), 1, kValueSlots) > 1)
                ShowMsg(Txt(7, "Save as files OK!") + "\n\n" +
                        Txt(238, "Only the first value of each parameter of a K is written to this file!"));
            else
                ShowMsg(Txt(7, "Save as files OK!"));
            break;
        case PEV_SAVE_FAILED:
            SetToolBarEnabled(true);
            ShowMsg("Save File Failed!\n" + gLastError.get());
            break;
        case PEV_READ_ALL_DONE:
            m_read.running = false;
            ForgetReadStop();
            SetToolBarEnabled(true);
            pbPara->setValue(pbPara->maximum());
            break;
        case PEV_READ_ALL_FAILED: {
            SetToolBarEnabled(true);
            std::string text = "Read Failed! \n" + gLastError.get();
            // The place is named only when the partly read set stays on show; after the worker
            // gave the old set back it would say nothing about what the window holds.
            if (m_read.running && PageCount > 0 && !(m_worker && m_worker->ReadAllGaveBack.load())) {
                if (const std::string where = ReadStopText(); !where.empty()) text += "\n\n" + where;
            }
            ShowMsg(text);
            break;
        }
        case PEV_JOB_END:
            SetStatusText(2, "[ParaLis]ParaThread Suspended! From " + std::to_string(lParam));
            ++JobEnds;
            // An end still queued from a job given before the current one
            // (a save, a read) belongs to that job: what the current job
            // holds (an open, a compare, a replaced set) stays until the
            // worker has ended every job the window gave it.
            if (JobEnds < JobsGiven) break;
            if (m_openPending) {  // stopped before the file was taken
                m_openPending = false;
                SetToolBarEnabled(true);
                SetEditEnabled(true);
            }
            ReplaceJobEnd();
            CmpRunning = false;
            // Messages are handled in the order they were queued, so the progress and completion
            // events of the read have been dealt with by now.
            if (m_read.running) {
                if (m_read.complete)
                    m_read.running = false;
                else
                    ReadIncomplete();
            }
            // Makes up for the refresh that FormActivate put off while the worker had the sets.
            if (m_activatePending) FormActivate();
            break;
        case PEV_PROGRESS:
            SetParaStatusText(1, "Now in :" + std::to_string(lParam));
            // The definitions have moved the place through the groups; the values start again at
            // the first parameter.
            if (m_read.running && lParam == PSTEP_VALUES) {  // the values from the first
                m_read.group = m_read.pos = 0;
                const CPara_Info* rec = ParaMain.nTotGpNo > 0 ? ParaMain.GetPara(0, 0) : nullptr;
                m_read.where = rec ? Txt(232, "The read stopped at") + " " + rec->GetName() : std::string();
            }
            break;
        default: break;
        }
    } catch (const std::exception& e) {
        Log(std::string("MsgHdlr_ParaRead() Failed!: \n") + e.what());
    }
    // Never leave the worker waiting, whatever became of the event.
    if (IsAckEvent(event)) gUiAck = 1;
}

// Switches the window to the opened file. It is called at each group's events, but m_openPending
// lets only the first call delete the old pages.
void TParaList_F::TakeOpenedFile() {
    if (!m_openPending) return;
    m_openPending = false;
    setWindowTitle(Q(GetCaption(kSection, "Cap", "Parameter Editor")));
    FileName = m_openName;
    ContentKind = 11;
    Delete_All_Para_Tab();
}

// Adds the page of the next group, whose position is the present PageCount. The refusals set
// gUiAck before they show their box, so the worker is not kept waiting until the user closes it.
void TParaList_F::ParaRead_Init_Gp(int count) {
    if (PageCount >= kMaxPages) {
        // Refused rather than written past the page arrays; the job stops.
        const std::string text = "TParaList_F::ParaRead_Init_Gp() Failed! Alloc_GpNo=" + std::to_string(PageCount) +
                                 " \nThe parameter set has more groups than the " + std::to_string(kMaxPages) +
                                 " pages the parameter list can show!";
        if (m_worker) m_worker->Command = 0;
        gUiAck = 1;
        ShowMsg(text);
        return;
    }
    if (count < 0 || count > kMaxGroupParams) {
        // A drive group holds at most 256 parameters: anything else is a
        // garbled count, refused rather than made into a grid.
        if (m_worker) m_worker->Command = 0;
        gUiAck = 1;
        ShowMsg("TParaList_F::ParaRead_Init_Gp() Failed! Alloc_GpNo=" + std::to_string(PageCount) +
                " \nGroup parameter count " + std::to_string(count) + " is out of range!");
        return;
    }
    if (!CreateNew_Page(PageCount, count, true)) {
        const std::string text = "TParaList_F::ParaRead_Init_Gp() Failed! Alloc_GpNo=" + std::to_string(PageCount) +
                                 " \n" + gLastError.get();
        gUiAck = 1;
        ShowMsg(text);
        return;
    }
    pgctlPara->setCurrentIndex(PageCount);
    ++PageCount;
    // Progress is counted in groups here, and at least 1 is used as the maximum to avoid the busy
    // display of an empty range.
    pbPara->setRange(0, std::max(ParaMain.nTotGpNo, 1));
    pbPara->setValue(std::min(PageCount, pbPara->maximum()));
}

// Fills one row from the definition record the worker has just stored. An error sets the worker's
// job code to 0 and is logged without a message box.
void TParaList_F::ParaRead_Get_Conf(int g, int i) {
    try {
        const int total = ParaMain.nTotGpNo;
        if (g >= total)
            throw KivoError("Group " + std::to_string(g) + " is out of range (" + std::to_string(total) + ")!");
        if (i >= ParaMain.GetGroupCount(g))
            throw KivoError("Group " + std::to_string(g) + " index " + std::to_string(i) + " is out of range" +
                            std::to_string(total) + "!");
        CPara_Info* rec = ParaMain.GetPara(g, i);
        if (!rec) throw KivoError("Group " + std::to_string(g) + " index " + std::to_string(i) + " is out of range!");
        // Such a record gets no texts, and ShowSetValues later knows its row by the empty name.
        if (!rec->bNewLayout && (rec->GetAttr708() & 0x1000)) return;
        const int page = rec->nGroup;
        // The page is taken from the record and not from g, so it is checked separately, also
        // against the pages that were really made.
        if (page < 0 || page >= total || page >= PageCount)
            throw KivoError("Group " + std::to_string(page) + " is out of range (" + std::to_string(total) + ")!");
        QTableWidget* grid = GroupGrid[static_cast<size_t>(page)];
        // The group may have been announced with fewer rows than now arrive.
        if (i >= grid->rowCount()) grid->setRowCount(i + 1);
        SetCellText(grid, i, kColName, Q(rec->GetName()));
        SetCellText(grid, i, kColCode, Q(ParaMain.Get_ParCode(g, i)));
        // Kind 7 is a load of definitions alone. The defaults are stored as values in the set
        // itself, so that the grid and the set agree.
        if (ContentKind == 7) {
            for (int s = 0; s < ValueSlots; ++s) {
                rec->SetValueAt(static_cast<std::int32_t>(rec->GetDefault()), s);
                SetCellText(grid, i, kColValue + 2 * s, Q(rec->GetDefaultText()));
            }
        } else {
            // The row shows what the set holds until a value comes: a
            // parameter that the values pass over (a file's record for a
            // group the set does not hold) shows it too, as Save writes it.
            for (int s = 0; s < ValueSlots; ++s) SetCellText(grid, i, kColValue + 2 * s, Q(ParaShownValue(*rec, s)));
        }
        SetCellText(grid, i, ColUnit(), Q(ParaMain.GetUnitText(g, i)));
        const bool mapped = ParaMapped(*rec);
        SetCellText(grid, i, ColMin(), mapped ? "*" : Q(rec->GetMinText()));
        SetCellText(grid, i, ColMax(), mapped ? "*" : Q(rec->GetMaxText()));
        SetCellText(grid, i, ColDefault(), Q(rec->GetDefaultText()));
        SetCellText(grid, i, ColDesc(), Q(ParaMain.GetDescription(rec->nGroup, i)));
        // The attribute icons are drawn from the record, which has just
        // arrived: a row painted before it came would keep the icons of an
        // empty record.
        for (int c = 1; c <= 4; ++c) grid->update(grid->model()->index(i, c));
    } catch (const std::exception& e) {
        gLastError = "P" + std::to_string(g) + "-" + std::to_string(i) + ":" + e.what();
        if (m_worker) m_worker->Command = 0;  // stops the definition job
        LogInf("ParaRead_Get_Conf()::" + gLastError.get());
    }
}

// Shows parameters whose values have arrived: a block of up to five in a PJOB_READ_ALL job,
// otherwise one. The group page, the FUP page and an editor open on the row are brought to the
// same value. An error is kept in gLastError only.
void TParaList_F::ParaRead_Get_Para(int g, int i) {
    try {
        if (g >= ParaMain.nTotGpNo || g >= PageCount)
            throw KivoError("Group Index is out of range! i=" + std::to_string(g));
        const int count = ParaMain.GetGroupCount(g);
        // An index at or past the group's count names no parameter.
        if (i >= count)
            throw KivoError("Caption Index is out of range! At Group=" + std::to_string(g) +
                            ", Cap Index=" + std::to_string(i));
        QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
        if (CurOnFup && FupPage >= 0) pgctlPara->setCurrentIndex(FupPage);
        const int n = m_worker && m_worker->Command.load() == PJOB_READ_ALL ? std::min(5, count - i) : 1;
        for (int k = 0; k < n; ++k) {
            const int pos = i + k;
            CPara_Info* rec = ParaMain.GetPara(g, pos);
            if (!rec || pos >= grid->rowCount()) break;
            const QString name = CellText(grid, pos, kColName);
            int frow = -1;
            QTableWidget* fup = FindFupRow(name, frow);
            for (int s = 0; s < ValueSlots; ++s) {
                const QString text = Q(ParaShownValue(*rec, s));
                SetCellText(grid, pos, kColValue + 2 * s, text);
                SetCellText(grid, pos, kColMark + 2 * s, "");
                if (fup) {
                    SetCellText(fup, frow, kColValue + 2 * s, text);
                    SetCellText(fup, frow, kColMark + 2 * s, "");
                }
                if (ContentKind == 9 && ParaOutOfWriteAll(*rec)) SetCellText(grid, pos, kColMark + 2 * s, "/");
            }
            // The value now comes from the worker and replaces an edit, so the flag is cleared
            // along with the star.
            rec->bModified = 0;
            // An editor open on this row would otherwise go on showing the old text.
            if (!InputEd->isHidden() && m_editGrid == grid && m_editRow == pos)
                InputEd->setText(CellText(grid, pos, kColValue));
        }
        // Top row i - 23 of a grid whose row 0 is the header: position i - 24.
        if (FollowRead && i % 23 == 1)
            grid->scrollToItem(grid->item(i >= 24 ? i - 24 : 0, kColName), QAbstractItemView::PositionAtTop);
        // The range is set again here because jobs that bring only values do not pass through
        // ParaRead_Init_Gp.
        pbPara->setRange(0, std::max(ParaMain.nTotGpNo, 1));
        pbPara->setValue(std::min(g + 1, pbPara->maximum()));
        // A single value read into the set means that the set may differ from the file it was
        // saved to, so the saved name is dropped.
        if (SingleReadPending) {
            SaveName = Txt(61, "No Saved !");
            UpdateCaption();
            SingleReadPending = false;
        }
    } catch (const std::exception& e) {
        gLastError =
            "TParaList_F::ParaRead_Get_Para() Exception at" + std::to_string(g) + "-" + std::to_string(i) + e.what();
    }
}

// Finds the parameter by its own index x, which need not be its position in the group, and takes
// the position found as the grid row. Only the slot in gValueSlot is read, and it is shown in the
// first value column.
void TParaList_F::ParaRead_Get_Para_V1002(int g, int x) {
    // Shared by all list windows for the run of the program, as the page
    // switches of the conversion and compare events.
    static int lastPage = -1;
    int page = -1, step = 0;
    try {
        if (g == 0) Log("P" + std::to_string(g) + "-" + std::to_string(x) + " in [][]");
        step = 1;
        const int count = g < ParaMain.nTotGpNo ? ParaMain.GetGroupCount(g) : 0;
        for (int r = 0; r < count; ++r) {
            CPara_Info* rec = ParaMain.GetPara(g, r);
            if (!rec || rec->nIndex != x) continue;
            step = 2;
            page = rec->nGroup;
            if (page < 0 || page >= PageCount || !GroupGrid[static_cast<size_t>(page)])
                throw KivoError("Group " + std::to_string(page) + " has no page!");
            if (page != lastPage) pgctlPara->setCurrentIndex(page);
            QTableWidget* grid = GroupGrid[static_cast<size_t>(page)];
            step = 3;
            SetCellText(grid, r, kColValue, Q(ParaShownValue(*rec, gValueSlot.load())));
            rec->bModified = 0;
            if (!InputEd->isHidden() && m_editGrid == grid && m_editRow == r)
                InputEd->setText(CellText(grid, r, kColValue));
            SetCellText(grid, r, kColMark, "");
            lastPage = page;
            break;
        }
        if (SingleReadPending) {
            SaveName = Txt(61, "No Saved !");
            UpdateCaption();
            SingleReadPending = false;
        }
    } catch (const std::exception& e) {
        Log("TParaList_F::ParaRead_Get_Para_V1002() Exception at" + std::to_string(g) + "-" + std::to_string(x) +
            ",=P" + std::to_string(page) + "-" + std::to_string(x) + ", istp=" + std::to_string(step));
        Log(std::string("TParaList_F::ParaRead_Get_Para_V1002() GetLaseError()=") + e.what());
    }
}

void TParaList_F::ParaWrite_CommChanged() {
    // The drive takes its new station after a restart: the link keeps its
    // station and is set to the R7's baud rate and format for the reconnect.
    if (const std::shared_ptr<BASE_COMM> comm = GetComm()) {
        comm->BaudIndex = 401;
        comm->ProtocolIndex = 6;
    }
    ShowMsg(Txt(116, "Station has been changed!") + "\n\n" +
            Txt(115, "Please to restart the Servo to enable new setting! "));
    gOnLine = true;
}

void TParaList_F::ParaRead_Drv_Config_OK() {
    try {
        TrimRows();
        UpdateCaption();
        SetToolBarEnabled(true);
        if (gParaListAutoRead.load()) ShowMsg(Txt(23, "Read Configurations OK !"));
        SetEditEnabled(true);
    } catch (const std::exception& e) {
        ShowMsg(std::string(e.what()) + "\n" + gLastError.get());
        SetEditEnabled(true);
    }
}

// Decides what follows once the definitions are in. Kinds 3 and 9 go on with a conversion job,
// kind 11 returns because the same job still brings its values, and kind 7 ends here with the
// defaults as loaded data.
void TParaList_F::ParaRead_DB_Config_OK() {
    try {
        const std::string cap = GetCaption(kSection, "Cap", "Parameter Editor");
        setWindowTitle(
            Q(cap + ":" + Txt(23, "Read Configurations OK !") + " Ver=" + std::to_string(ParaMain.Device.firmware)));
        if (ParaMain.nTotGpNo < 1) {
            SetToolBarEnabled(true);
            ShowMsg("Total Group No is < 1!");
            return;
        }
        TrimRows();
        if (ContentKind == 11) return;
        // The event can arrive while the loading job is still winding down, and the next job may
        // be started only on a suspended worker.
        if (!WaitSuspended(m_worker, kThreadWaitMs)) {
            ShowMsg(Txt(24, "Thread not Response !"));
            SetEditEnabled(true);
            return;
        }
        int job = 0;
        switch (ContentKind) {
        case 3: job = PJOB_CONVERT; break;
        case 9: job = PJOB_CONVERT_WRITE_ALL; break;
        case 10: job = 0; break;
        case 7:
        default:
            SetToolBarEnabled(true);
            DataLoaded = true;
            SetEditEnabled(true);
            setWindowTitle(
                Q(cap + ":" + GetDeviceName(ParaMain.Device) + " Ver" + std::to_string(ParaMain.Device.firmware)));
            return;
        }
        StartJob(job);
    } catch (const std::exception& e) {
        ShowMsg(std::string("@4-1-0.ParaRead_DB_Config_OK() \nAfter Opening Config. Ok, to read parameter "
                            "function fail! \nGetLastError()=") +
                e.what());
    }
}

// Ends the jobs that bring in values. Editing is allowed again, empty rows are cut off, and
// ContentKind picks the report. DataLoaded is set after the report, and from then on tbSaveClick
// accepts the set.
void TParaList_F::ParaRead_OK() {
    try {
        SetEditEnabled(true);
        ForgetReadStop();  // the set is whole again
        if (ContentKind != 3) gModelInfo = gFileModelInfo;
        UpdateCaption();
        TrimRows();
        switch (ContentKind) {
        case 3:
            AddMsg(" ");
            AddMsg(Txt(37, "Version Conversion OK !"));
            ShowMsg(Txt(37, "Version Conversion OK !"));
            break;
        case 9: ParaCvtWrite_Report(); break;
        case 11: {
            // A load keeps the values it did not give from the set before, or
            // leaves them unread: the grid shows what the set now holds.
            ShowSetValues();
            // Only a file load can have refused values to tell about; for a drive read the note
            // stays empty.
            const std::string refused = m_worker && !m_valuesFromDrive ? m_worker->RefusedNote() : std::string();
            // A read from the drive names what it did not get, kept or not.
            const std::string unread =
                m_valuesFromDrive && !m_notRead.empty()
                    ? PARA_CLASS::UnreadText(Txt(233, "The read is incomplete! These parameters were not read"),
                                             m_notRead)
                    : UnreadRefusal(m_valuesFromDrive
                                        ? Txt(233, "The read is incomplete! These parameters were not read")
                                        : Txt(234, "The file is read, but these parameters hold no value of it"),
                                    SavedSlots(PJOB_SAVE_PAR));
            // Parameters without a proper value come before the success texts, so an incomplete
            // load is not reported as OK. For a drive read the names collected by event 20 are
            // used first; if there are none, the set is searched for values that are still unread.
            if (!unread.empty())
                ShowMsg(unread + refused);
            else if (m_valuesFromDrive)
                ShowMsg(Txt(235, "Read from Drive OK !"));
            else
                // The values of the file that were refused (the parameters kept theirs) say so here.
                ShowMsg(Txt(25, "Read from Para File OK !") + refused);
            break;
        }
        default: break;
        }
        DataLoaded = true;
        for (int g = 0; g < PageCount; ++g)
            if (QTableWidget* grid = GroupGrid[static_cast<size_t>(g)]; grid && grid->rowCount() > 0)
                grid->scrollToTop();
        pbPara->setValue(pbPara->maximum());
        // A count above 5 makes sure that position 5 exists. An unread value is not taken for 0,
        // or the password note would appear without the drive having reported it.
        if (ParaMain.Device.DeviceTypeCode() == DEV_R7 && ParaMain.GetGroupCount(5) > 5) {
            if (const CPara_Info* p505 = ParaMain.GetPara(5, 5); p505 && !p505->IsUnread(0) && p505->GetValue() == 0)
                ShowMsg(GetGlobalSysMsg(28, "Password protection has been enabled!"));
        }
    } catch (const std::exception& e) {
        ShowMsg(std::string("@4-1-0\nParaRead_OK() fail!\nGetLastError()=") + e.what());
    }
}

void TParaList_F::ParaRead_Failed(int cause) {
    // Otherwise the next value event of another job would be taken for the answer to this single
    // read and reset the saved name.
    SingleReadPending = false;
    // Copied once, so the branches report the same text even if gLastError changes while they run.
    const std::string err = gLastError.get();
    switch (cause) {
    case PFAIL_DB_OTHER:
        AppendErrMsg(err);
        ShowMsg("Open Config. From Database Fail!");
        break;
    case PFAIL_WRITES_IN_ROW:
    case PFAIL_READS_IN_ROW: {
        AppendErrMsg(err);
        const std::string text =
            (cause == PFAIL_WRITES_IN_ROW
                 ? Txt(224, "Write all parameters to Servo failed for too many times, automaticall stop writing!")
                 : Txt(226, "Fail to read parameters for too many times! automatically stop reading!")) +
            "\n" + Txt(225, "Please check communication and write it again!");
        AppendErrMsg(text);
        // Inside a Read the failure of the whole read follows with its own
        // message box: one box for one failure.
        if (!m_read.running) ShowMsg(text);
        break;
    }
    case PFAIL_CFI:
        AppendErrMsg(err);
        ShowMsg("Open Config. From CFI Fail! \n" + err);
        SetToolBarEnabled(true);
        break;
    default: AppendErrMsg(err); break;
    }
    SetEditEnabled(true);
}

// Shows the result of writing one parameter. After success the star and bModified are cleared
// together, also on the FUP page. After a failure both stay, so the parameter still counts as
// changed, and the reason goes to the message list.
void TParaList_F::ParaWrite_Item(int g, int i, bool written) {
    CPara_Info* rec = ParaMain.GetPara(g, i);
    if (!rec || g >= PageCount || i >= ParaMain.GetGroupCount(g)) return;
    QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
    if (!written) {
        if (TMain_F* m = MainForm()) m->ShowMsgPanel(true);
        AddMsg(rec->GetName() + " " + Txt(207, "Write Failed!") + ":" + gLastError.get());
        return;
    }
    SetCellText(grid, i, kColMark, "");
    rec->bModified = 0;
    int frow = -1;
    if (QTableWidget* fup = FindFupRow(CellText(grid, i, kColName), frow)) {
        SetCellText(fup, frow, kColMark, "");
        SetCellText(fup, frow, kColValue, Q(rec->GetValueText()));
    }
}

// ---------------------------------------------------------------- commands

bool TParaList_F::Refused(bool needsDrive) {
    // True means refused, with the reason in gLastError for the caller to show. The on-line test
    // comes first, so its text is the one given when both conditions apply.
    try {
        if (needsDrive && !gOnLine.load())
            throw KivoError(GetGlobalSysMsg(105, "It's Off-Line now! Please Set it On-Line!"));
        if (GainPanelOpen())
            throw KivoError(
                GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
        return false;
    } catch (const KivoError& e) {
        gLastError = e.what();
        return true;
    }
}

// Only starts the load: true means that the job was given to the worker, and whether the file
// could be read is known later from its events. False leaves the reason in gLastError.
bool TParaList_F::OpenParameterFiles(const std::string& fileName) {
    try {
        // Parameter files and the exchange files; anything else is refused
        // before anything in the window changes.
        if (!IsParaFileExt(Ext(fileName)))
            throw KivoError(Txt(84, "Don't support this file format!") + "\n" + fileName);
        ClearMainMsg();
        SetToolBarEnabled(false);
        if (!PrepareThread()) throw KivoError(gLastError.get());
        // The window keeps its pages, rows and title until the worker has
        // taken the file (its first group arrives, TakeOpenedFile): a file it
        // refuses leaves the window as it was. Meanwhile the set is the
        // worker's: no editing, no icons drawn from it.
        SetEditEnabled(false);
        m_openPending = true;
        m_openName = fileName;
        // The name is part of the request, so it is set after PrepareThread has found the worker
        // suspended and before StartJob resumes it.
        m_worker->SetFileName(fileName);
        StartJob(PJOB_OPEN_FILE);
        return true;
    } catch (const std::exception& e) {
        SetToolBarEnabled(true);
        gLastError = e.what();
        return false;
    }
}

void TParaList_F::tbOpenClick() {
    // A hook that is not set counts as a cancelled dialog.
    const std::string name =
        askFileName ? askFileName(this, false, Txt(34, "Load Parameter file"), kParaFileFilter) : std::string();
    if (name.empty()) return;
    if (!OpenParameterFiles(name)) ShowMsg(gLastError.get());
}

// Goes through what can stop a save before the worker is touched: no loaded data, no name, an
// unknown format, unread values, and an existing file that is to be kept. These exits leave the
// tool bar enabled; once the job runs, the event for its success or failure enables it.
void TParaList_F::tbSaveClick() {
    if (!DataLoaded) {
        ShowMsg(Txt(4, "No Parameters can be Saved !"));
        return;
    }
    std::string name =
        askFileName ? askFileName(this, true, Txt(35, "Save to Parameter file"), kParaFileFilter) : std::string();
    if (name.empty()) return;
    try {
        SetToolBarEnabled(false);
        int job = 0;
        // Gives the job for the file format, 0 for an unknown one, and may return another name.
        // The overwrite question therefore comes later and asks about the final name.
        name = ExchangeSaveName(name, job);
        if (job == 0) {
            ShowMsg(Txt(84, "Don't support this file format!"));
            SetToolBarEnabled(true);
            return;
        }
        if (const std::string why =
                UnreadRefusal(Txt(236, "Not saved! These parameters hold no value read or typed"), SavedSlots(job));
            !why.empty()) {
            ShowMsg(why);
            SetToolBarEnabled(true);
            return;
        }
        // Without the question hook an existing file is kept.
        if (QFileInfo::exists(Q(name)) &&
            !(askYesNo && askYesNo(Txt(5, "File Existed, Overwrite it ?"), Txt(6, "Write Parameter file")))) {
            SetToolBarEnabled(true);
            return;
        }
        SaveName = S(QFileInfo(Q(name)).fileName());
        UpdateCaption();
        if (!PrepareThread()) {
            SetToolBarEnabled(true);
            ShowMsg(gLastError.get());
            return;
        }
        m_worker->SetFileName(name);
        StartJob(job);
        // The caption names the set's own model.
        std::string list = Txt(81, "KIVO-T Parameters List");
        // The text comes from the language table and may lack the word, so its position is checked
        // first. 6 is the length of the word replaced.
        if (const std::size_t at = list.find("KIVO-T"); at != std::string::npos)
            list.replace(at, 6, GetDeviceName(ParaMain.Device));
        setWindowTitle(Q(list + " : " + name));
        ShowECamSaveNote();
    } catch (const std::exception&) {
        SetToolBarEnabled(true);
    }
}

// Starts a full read from the drive. The checks come before the pages are deleted, so a refusal
// leaves the grids in place. The former state is moved aside first and put into m_read for
// ReadIncomplete.
void TParaList_F::tbReadParaClick() {
    try {
        FollowRead = true;
        if (Refused(true)) throw KivoError(gLastError.get());
        if (!PrepareThread()) throw KivoError(gLastError.get());
        if (!Delete_All_Para_Tab()) ShowMsg(gLastError.get());
        const bool loaded = DataLoaded;
        const int kind = ContentKind;
        std::string name = std::move(FileName);
        ContentKind = 11;
        FileName.clear();
        SetToolBarEnabled(false);
        SetEditEnabled(false);
        // Resets m_read, so the saved state can only be stored after it. The worker may already be
        // running then, but its events are queued and are not handled before this function
        // returns.
        StartDriveRead();
        m_read.oldDataLoaded = loaded;
        m_read.oldContentKind = kind;
        m_read.oldFileName = std::move(name);
    } catch (const std::exception& e) {
        SetToolBarEnabled(true);
        SetEditEnabled(true);
        ContentKind = 10;
        UpdateCaption();
        ShowMsg(e.what());
    }
}

// Job code 0 is the request to stop that the refusals in this window use too. The call does not
// wait; what becomes of an unfinished read is settled when the job-end event arrives.
void TParaList_F::tbStopClick() {
    SetToolBarEnabled(true);
    if (m_worker) m_worker->Command = 0;
    UnlockCom();
}

void TParaList_F::tbHelpClick() {
    for (int g = 0; g < ParaMain.nTotGpNo; ++g) AddMsg(std::to_string(ParaMain.GetLastIndex(g)));
    OpenHelpTopic(1025);
}

void TParaList_F::muMessageViewClick() {
    if (TMain_F* m = MainForm(); m && m->messagePane() && !m->messagePane()->isVisible()) m->N19Click();
}

// The index is -1 when the last tab has gone, and a tab being inserted is not yet counted in
// PageCount; neither has a grid to work on.
void TParaList_F::pgctlParaChange() {
    try {
        const int page = pgctlPara->currentIndex();
        if (page >= 0 && page < PageCount)
            if (QTableWidget* grid = GroupGrid[static_cast<size_t>(page)]) ComputePtrRanges(grid);
    } catch (const std::exception& e) {
        Log(std::string("TParaList_F::pgctlParaChange() : ") + e.what());
    }
}

void TParaList_F::LoadSampleConfig(const std::string& fileName) {
    if (!QFileInfo::exists(Q(fileName))) {
        SetParaStatusText(3, "Sameple Configure File Not Exist!");
        return;
    }
    // The request is used as the last one left it, but never changed under
    // a running job.
    if (!m_worker || !m_worker->Suspended()) {
        gLastError = Txt(109, "Parameter Operation is running! \n\nPlease wait a whie and try it again!");
        SetParaStatusText(3, gLastError.get());
        return;
    }
    m_worker->SetFileName(fileName);
    StartJob(PJOB_LOAD_CONFIG_1005);
}

void TParaList_F::SetThreadSilent(bool silent) {
    if (m_worker) m_worker->SilentFlag = silent ? 1 : 0;
}

void TParaList_F::ToolButton4Click() {
    LoadSampleConfig(ProgramFile("SamplePara.PAR"));
    gParaListAutoRead = 0;
}

void TParaList_F::ToolButton6Click() { AppendErrMsg("nRL=" + std::to_string(ParaMain.Device.extra)); }

void TParaList_F::ToolButton7Click() {
    for (int g = 0; g < ParaMain.nTotGpNo; ++g)
        Log(std::to_string(g) + ":" + std::to_string(ParaMain.GetGroupCount(g)));
}

// Chooses where the definitions come from. On-line, the stored ones are used if the drive's
// version is among them, otherwise they are read from the drive. Off-line, the latest stored
// version is taken and marked as foreign, which makes the grids use red text. A failure is only
// kept in gLastError.
void TParaList_F::StartConfigLoad() {
    try {
        if (!PrepareThread()) throw KivoError(gLastError.get());
        ParaMain.SetDevice(gDevice);
        int job = PJOB_LOAD_CONFIG;
        if (gOnLine.load()) {
            ParaMain.bForeignVer = false;
            bool stored = false;
            // A failed look-up counts as "not stored": the drive has them.
            if (!m_worker->Check_Ver_Exist(gDevice, stored)) stored = false;
            job = stored ? PJOB_LOAD_CONFIG : PJOB_READ_CONFIG;
        } else {
            if (!m_worker->Find_Latest_Ver(&ParaMain)) return;
            ParaMain.Device.firmware = ParaMain.nLatestVer;
            ParaMain.bForeignVer = true;
        }
        // Set before the job starts, because the handlers of its events choose their branch by it,
        // for instance to fill in the defaults.
        ContentKind = 7;
        SetToolBarEnabled(false);
        StartJob(job);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// ---------------------------------------------------------------- main window

QMdiSubWindow* ShowParaChild(QMdiArea& area, QWidget* form, QSize preferred) {
    // The sub-window becomes the parent of the form, so closing it deletes the form as well.
    QMdiSubWindow* sub = area.addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->move(0, 0);
    SizeToolWindow(sub, preferred);
    sub->show();
    return sub;
}

// Reuses the first list window found in the area, or makes one if there is none. With an empty
// name an existing window is only brought to the front. The result is the window used, even if the
// file was not accepted.
TParaList_F* OpenParaListWindow(TMain_F& main, const std::string& fileName) {
    TParaList_F* form = nullptr;
    if (FormOpen(FormId::ParaList)) {
        for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
            if (auto* f = qobject_cast<TParaList_F*>(sub->widget())) {
                form = f;
                sub->showNormal();
                main.mdiArea()->setActiveSubWindow(sub);
                break;
            }
    }
    if (!form) {
        // Set before the window is made, because its constructor reads the flag. With a file name
        // it has to be 0, or the automatic load would occupy the worker just when the file is to
        // be opened.
        gParaListAutoRead = fileName.empty() ? 1 : 0;
        form = new TParaList_F(main.gParaThread.get());
        ShowParaChild(*main.mdiArea(), form, QSize(900, 560));
    }
    if (!fileName.empty() && !form->OpenParameterFiles(fileName)) ShowMsg(gLastError.get());
    return form;
}

void ConnectParaList(TMain_F& main) {
    // The multi-page dialog lives from the start to the end of the program.
    CreateParaForm(&main);
    CreateParaSet(&main);
    // The hooks hold main by reference and are stored in main itself, so they do not outlive it.
    main.openParaList = [&main](const std::string& fileName) { OpenParaListWindow(main, fileName); };
    main.openParaWizard = [&main] { OpenParaWizardWindow(main); };
}

}  // namespace kivo
