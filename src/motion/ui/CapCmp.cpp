/*
 * Builds the capture/compare window and moves data between its controls, the shared model and .cac
 * files. Opening a file loads it into the model, from which ShowCAP(), ShowCMP() and
 * ShowDataArray() redraw the controls; saving goes the other way, from the control texts gathered
 * by SaveTexts() through the model to the file. Helpers that fail return false and leave their
 * text in gLastError for the caller to show. BuildForm() has to run first, because the display
 * methods use the controls it sets up.
 */
#include "motion/ui/CapCmp.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "link/Comm_base.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "platform/sync/TimeOut.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

namespace {

std::string Txt(int id, const std::string& def) { return GetMsg("CapCmp_F", id, def); }

// Cells are read-only unless asked otherwise; only the edit flag is removed, so they can still be
// selected. The item belongs to the table once setItem() has taken it.
QTableWidgetItem* Cell(const QString& text, bool editable = false) {
    auto* it = new QTableWidgetItem(text);
    if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// The glyph of an enable button from the program's icons folder.
QIcon Glyph(bool on) {
    const std::filesystem::path p =
        std::filesystem::path(GetProgramDir()) / "icons" / (on ? "on_16x16.bmp" : "off_16x16.bmp");
    return QIcon(QString::fromStdString(p.string()));
}

}  // namespace

// ---------------------------------------------------------------- life cycle

TCapCmp_F::TCapCmp_F(QWidget* parent) : QWidget(parent) {
    setObjectName("CapCmp_F");
    setWindowTitle("Capture/Compare");
    // Closing this widget does not by itself delete it, so the model and the controls can outlast
    // a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetFormOpen(FormId::CapCmp, true);
    // Creates the controls that tbNewEditClick() fills further down, so it has to come before it.
    BuildForm();
    ConnectOnline();
    move(0, 0);
    // Only the intervals are set in this constructor; neither timer is started by the lines here.
    Timer2.setInterval(800);
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    tmrUpgrade.setInterval(200);
    model.nDrvArySize = 800;
    // Called directly to start with a new model; BuildForm() hides the toolbar button of the same
    // name.
    tbNewEditClick();
    // The data array counts as not loaded; its 800 zeros stay in storage and grid.
    model.nNowArySize = 0;
}

TCapCmp_F::~TCapCmp_F() {
    // The grid's header reports its geometry while the children go: no
    // handler of this window may run then.
    if (sgDataAry) sgDataAry->horizontalHeader()->disconnect(this);
    Timer2.stop();
    tmrUpgrade.stop();
    // Undoes the flag set in the constructor. OpenCapCmpWindow() relies on it to tell a new window
    // from one that is already there.
    SetFormOpen(FormId::CapCmp, false);
}

void TCapCmp_F::FormActivate() {
    try {
        gLastCommError.clear();
        LoadCaptions(this);
        const int left = gLanguage == 1 || gLanguage == 2 ? 260 : gLanguage == 3 ? 460 : 330;
        // Moved by hand only when no layout manages the parent, since a layout would set the
        // position again. The x position depends on the language; y is kept.
        if (edP576 && edP576->parentWidget() && !edP576->parentWidget()->layout()) edP576->move(left, edP576->y());
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

void TCapCmp_F::BuildForm() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    // Takes the member pointer by reference, so one call creates the button, stores it and adds it
    // to the bar.
    auto tool = [this](QToolButton*& b, const char* name, const char* caption) {
        b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(caption);
        ToolBar1->addWidget(b);
    };
    tool(tbSave, "tbSave", "Save");
    tool(tbOpen, "tbOpen", "Open");
    tool(tbNewEdit, "tbNewEdit", "New");
    tool(tbLoadFromDrv, "tbLoadFromDrv", "Load from Drive");
    tool(tbWriteToDrv, "tbWriteToDrv", "Write to Drive");
    ToolBar1->addSeparator();  // between the drive commands and the password
    tool(tbPW, "tbPW", "Password");
    // A widget in a toolbar is hidden through its action, not by hiding the widget. The positions
    // count in the order of adding, from 0 for tbSave, so a tool inserted further up shifts both
    // numbers.
    ToolBar1->actions().at(2)->setVisible(false);  // tbNewEdit
    ToolBar1->actions().at(4)->setVisible(false);  // tbWriteToDrv
    // Only the file and password buttons are connected here; tbLoadFromDrv and tbWriteToDrv get no
    // handler in this method.
    connect(tbSave, &QToolButton::clicked, this, [this] { tbSaveClick(); });
    connect(tbOpen, &QToolButton::clicked, this, [this] { tbOpenClick(); });
    connect(tbNewEdit, &QToolButton::clicked, this, [this] { tbNewEditClick(); });
    connect(tbPW, &QToolButton::clicked, this, [this] { tbPWClick(); });
    top->addWidget(ToolBar1);

    pcPage = new QTabWidget(this);
    pcPage->setObjectName("pcPage");
    tsCAC = new QWidget;
    tsCAC->setObjectName("tsCAC");
    tsAry = new QWidget;
    tsAry->setObjectName("tsAry");
    pcPage->addTab(tsCAC, "Capture/Compare");
    pcPage->addTab(tsAry, "Data Array Editor");
    top->addWidget(pcPage, 1);

    // Capture/compare page: the two value grids on the left, the sheet beside them.
    auto* cac = new QHBoxLayout(tsCAC);
    paDataAry = new QWidget(tsCAC);
    paDataAry->setObjectName("paDataAry");
    auto* left = new QVBoxLayout(paDataAry);
    // Makes a grid with the columns label, running number and value, without headers. For an
    // editable grid the flags set by Cell() still decide cell by cell, which leaves only the value
    // column open.
    auto grid = [this](QTableWidget*& g, const char* name, bool editable) {
        g = new QTableWidget(0, 3, paDataAry);
        g->setObjectName(name);
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        g->setColumnWidth(0, 40);
        g->setColumnWidth(1, 30);
        g->setColumnWidth(2, 120);
        if (!editable) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    };
    // Returns the button as well as storing it, so that it can be created inside the addWidget()
    // call.
    auto button = [](QWidget* parent, QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(caption, parent);
        b->setObjectName(name);
        return b;
    };
    auto* capTitle = new QHBoxLayout;
    capTitle->addWidget(new QLabel("CAP Data Array"));
    capTitle->addWidget(button(paDataAry, bbRefeshCapAry, "bbRefeshCapAry", "Reflash"));
    // The title's label was made without a parent; it gets one when its layout is added here.
    left->addLayout(capTitle);
    grid(sgCAP, "sgCAP", false);
    left->addWidget(sgCAP, 1);
    auto* cmpTitle = new QHBoxLayout;
    cmpTitle->addWidget(new QLabel("CMP Data Array"));
    cmpTitle->addWidget(button(paDataAry, bbRefeshCmpAry, "bbRefeshCmpAry", "Refresh"));
    left->addLayout(cmpTitle);
    grid(sgCMP, "sgCMP", true);
    left->addWidget(sgCMP, 1);
    left->addWidget(button(paDataAry, bbWriteCMPary, "bbWriteCMPary", "Write CMP array"));
    paDataAry->setFixedWidth(230);
    cac->addWidget(paDataAry);
    paSheet = new QWidget(tsCAC);
    paSheet->setObjectName("paSheet");
    cac->addWidget(paSheet, 1);
    BuildCapCmpSheet();
    // The two count fields must exist by now, which is why this follows BuildCapCmpSheet(). Mouse
    // presses on them reach stP538Click() and stP558Click() through eventFilter().
    stP538->installEventFilter(this);
    stP558->installEventFilter(this);

    auto* ary = new QVBoxLayout(tsAry);
    ary->setContentsMargins(0, 0, 0, 0);
    ary->addWidget(BuildArrayPage());

    stInfo = new QLabel(this);
    stInfo->setObjectName("stInfo");
    stInfo->setWordWrap(true);
    stInfo->setMinimumHeight(32);
    stInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(stInfo);
    resize(1120, 640);
}

// ---------------------------------------------------------------- tables

bool TCapCmp_F::InitCAPAry(int n) {
    std::string err;
    // The namespace is needed: the plain name would find this member function instead of the one
    // that works on the model. On failure the count shown in stP538 stays as it was.
    if (!kivo::InitCAPAry(model, n, err)) {
        gLastError = err;
        return false;
    }
    stP538->setText(QString::number(n));
    return true;
}

bool TCapCmp_F::InitCMPAry(int n) {
    std::string err;
    // Works like InitCAPAry(), for the compare table and its count in stP558.
    if (!kivo::InitCMPAry(model, n, err)) {
        gLastError = err;
        return false;
    }
    stP558->setText(QString::number(n));
    return true;
}

bool TCapCmp_F::InitDataAry(int n) {
    std::string err;
    // No control is updated here, so the caller has to redraw the data array itself.
    if (!kivo::InitDataAry(model, n, err)) {
        gLastError = err;
        return false;
    }
    return true;
}

// Shows one table and copies its values into the data-array grid as well, so the two pages agree.
// With start 100, element 5 is numbered "005" in the table and goes to row 105 of the array grid.
// An empty vector leaves the table without rows.
void TCapCmp_F::ShowTable(QTableWidget* grid, std::int32_t start, const std::vector<std::int32_t>& vals) {
    // Only the compare values can be edited by hand; the capture table is for display.
    const bool editable = grid == sgCMP;
    grid->setRowCount(static_cast<int>(vals.size()));
    for (int i = 0; i < static_cast<int>(vals.size()); ++i) {
        const std::int32_t v = vals[static_cast<std::size_t>(i)];
        grid->setItem(i, 0, Cell(Q(CcLabel(start + i))));
        char b[16];
        std::snprintf(b, sizeof b, "%03d", i);
        grid->setItem(i, 1, Cell(b));
        grid->setItem(i, 2, Cell(Q(CcValue(v)), editable));
        // The element's row of the data-array grid, where the grid has it.
        const std::int64_t row = static_cast<std::int64_t>(start) + i;
        // Elements beyond the array grid are left out: with start 795 and ten values, a grid of
        // 800 rows takes the first five.
        if (row >= 0 && row < sgDataAry->rowCount()) {
            // Marks the change as made by the program while setText() or setItem() makes the grid
            // report it. It must be cleared again right after, or later edits by the user would
            // look the same.
            m_filling = true;
            if (QTableWidgetItem* it = sgDataAry->item(static_cast<int>(row), 1))
                it->setText(Q(CcValue(v)));
            else
                sgDataAry->setItem(static_cast<int>(row), 1, Cell(Q(CcValue(v)), true));
            m_filling = false;
        }
    }
}

void TCapCmp_F::ShowCapStatus() {
    // Bit 0 of the word is the enable bit; the icon and the text both follow the model, not the
    // check boxes.
    const bool on = model.P5_39 & 1;
    bbCAPon->setIcon(Glyph(on));
    stCapStatus->setText(Q("CAP " + (on ? Txt(15, "Enabled") : Txt(16, "Disabled"))));
}

void TCapCmp_F::ShowCmpStatus() {
    const bool on = model.P5_59 & 1;
    bbCMPon->setIcon(Glyph(on));
    stCmpStatus->setText(Q("CMP " + (on ? Txt(15, "Enabled") : Txt(16, "Disabled"))));
}

namespace {

// Keeps the index within the group's buttons: 5 in a group of three selects the last, index 2, and
// a negative value the first. SaveTexts() reads the selected index back, so a save takes the
// limited value. A group without buttons ends at -1, no selection.
void SetRadio(TRadioGroup* g, int v) { g->setItemIndex(std::min(std::max(v, 0), g->count() - 1)); }

}  // namespace

bool TCapCmp_F::ShowCAP(int mode) {
    try {
        // mode is a bit set: 1 fills the fields, 2 fills the table and 3 does both. The status is
        // refreshed in every case.
        if (mode & 1) {
            edP536->setText(QString::number(model.P5_36));
            edP537->setText(QString::number(model.P5_37));
            edP538->setText(QString::number(model.P5_38));
            // The start and count appear in a second pair of fields too; SaveTexts() reads the
            // first pair.
            edPP536->setText(QString::number(model.P5_36));
            edPP538->setText(QString::number(model.P5_38));
            const CAP_WORD w = DecodeP539(model.P5_39);
            cbP539X1->setChecked(w.x1);
            cbP539X2->setChecked(w.x2);
            cbP539X3->setChecked(w.x3);
            SetRadio(rgP539Y, w.y);
            SetRadio(rgP539Z, w.z);
            edP539U->setText(QString::number(w.u));
            edP576->setText(QString::number(model.P5_76));
            // Called by hand because setChecked() does not emit clicked().
            cbP539X1Click();
        }
        ShowCapStatus();
        if (mode & 2) ShowTable(sgCAP, model.P5_36, model.CapVals);
        return true;
    } catch (const std::exception& e) {
        gLastError = std::string("ShowCAP() Error! ") + e.what();
        return false;
    }
}

bool TCapCmp_F::ShowCMP(int mode) {
    // Takes the same mode bits as ShowCAP().
    try {
        if (mode & 1) {
            edP556->setText(QString::number(model.P5_56));
            edP557->setText(QString::number(model.P5_57));
            edP558->setText(QString::number(model.P5_58));
            edPP556->setText(QString::number(model.P5_56));
            edPP558->setText(QString::number(model.P5_58));
            const CMP_WORD w = DecodeP559(model.P5_59);
            cbP559X1->setChecked(w.x1);
            cbP559X2->setChecked(w.x2);
            SetRadio(rgP559Y, w.y);
            SetRadio(rgP559Z, w.z);
            edP559CBA->setText(QString::number(w.cba));
        }
        ShowCmpStatus();
        if (mode & 2) ShowTable(sgCMP, model.P5_56, model.CmpVals);
        return true;
    } catch (const std::exception&) {
        // Unlike in ShowCAP(), the text of the exception is not added.
        gLastError = "ShowCMP() Error!";
        return false;
    }
}

bool TCapCmp_F::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == stP538) stP538Click();
        if (watched == stP558) stP558Click();
    }
    // The press is not consumed, so the field still gets it after the count has been put in.
    return QWidget::eventFilter(watched, event);
}

// A click puts back the model's full count, for example after InitCAPAry() has shown a smaller
// one.
void TCapCmp_F::stP538Click() { stP538->setText(QString::number(model.nTotCapNo)); }
void TCapCmp_F::stP558Click() { stP558->setText(QString::number(model.nTotCmpNo)); }

// ---------------------------------------------------------------- file

void TCapCmp_F::tbNewEditClick() {
    try {
        // The model is renewed first, since everything below only copies from it into the
        // controls.
        NewCapCmpModel(model);
        stP538->setText(QString::number(model.nTotCapNo));
        stP558->setText(QString::number(model.nTotCmpNo));
        ShowCAP(3);
        ShowCMP(3);
        for (auto [e, v] :
             {std::pair{edPP510, model.P5_10}, std::pair{edPP511, model.P5_11}, std::pair{edPP512, model.P5_12},
              std::pair{edPP513, model.P5_13}, std::pair{edPP581, model.P5_81}, std::pair{edPP582, model.P5_82}})
            e->setText(QString::number(v));
        ShowDataArray(false);
    } catch (const std::exception& e) {
        ShowMsg(std::string("tbNewEditClick() Error! :\n ") + e.what());
    }
}

bool TCapCmp_F::Ask(const std::string& text, const std::string& title) {
    // A callback that is set answers instead of the message box, so no modal dialog opens.
    if (askYesNo) return askYesNo(text, title);
    return QMessageBox::question(this, Q(title), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TCapCmp_F::tbOpenClick() {
    try {
        const std::string name =
            askFileName ? askFileName(false)
                        : S(QFileDialog::getOpenFileName(this, QString(), QString(), "CAP/CMP Files(*.cac);;All(*.*)"));
        // An empty name means the dialog was cancelled, which is no error.
        if (name.empty()) return;
        if (!std::filesystem::exists(name)) {
            ShowMsg(Txt(37, "File Not Exists!"));
            return;
        }
        OpenCacFile(name);
    } catch (const std::exception& e) {
        ShowMsg(Txt(41, "Open Files Failed!") + " \n\n" + e.what());
    }
}

bool TCapCmp_F::ReadCacFile(const std::string& name) {
    std::string err;
    if (!CacReadFile(name, model, err)) {
        gLastError = err;
        return false;
    }
    // Only the two counts are shown here; the fields and grids are redrawn by OpenCacFile().
    stP538->setText(QString::number(model.nTotCapNo));
    stP558->setText(QString::number(model.nTotCmpNo));
    return true;
}

bool TCapCmp_F::OpenCacFile(const std::string& name) {
    std::string failure;
    // Checked here and not only in the file dialog, because ConnectCapCmp() also passes names in
    // directly. Lower case makes "X.CAC" acceptable. The file is not read when the suffix is
    // wrong.
    if (S(QFileInfo(Q(name)).suffix().toLower()) != "cac")
        failure = Txt(40, "Only Support CAP/CMP Files(*.cac)!");
    else if (!ReadCacFile(name))
        failure = gLastError.get();
    if (!failure.empty()) {
        ShowMsg(Txt(41, "Open Files Failed!") + " \n\n" + failure);
        return false;
    }
    std::string r = Txt(36, "Open File Ok!");
    if (!ShowCAP(3)) r = gLastError.get();
    if (!ShowCMP(3)) r += gLastError.get() + " \n";
    if (!ShowDataArray(false)) r += gLastError.get() + " \n";
    ShowMsg(r);
    // True means that the file has been read into the model, even when a part of it could not be
    // displayed.
    return true;
}

// Collects the texts as they stand, without converting them; CacTakeTexts() gets them together
// with the model, so a number that cannot be read is not noticed here.
CAC_SAVE_TEXTS TCapCmp_F::SaveTexts() const {
    CAC_SAVE_TEXTS t;
    auto s = [](const QLineEdit* e) { return S(e->text()); };
    t.p536 = s(edP536), t.p537 = s(edP537), t.p538 = s(edP538);
    t.p556 = s(edP556), t.p557 = s(edP557), t.p558 = s(edP558);
    t.p510 = s(edPP510), t.p511 = s(edPP511), t.p512 = s(edPP512), t.p513 = s(edPP513);
    t.p581 = s(edPP581), t.p582 = s(edPP582);
    // The final 0 only fills the place of u, which travels as text in uText; cbaText does the same
    // for the compare word.
    t.cap = CAP_WORD{cbP539X1->isChecked(), cbP539X2->isChecked(), cbP539X3->isChecked(),
                     rgP539Y->itemIndex(),  rgP539Z->itemIndex(),  0};
    t.uText = s(edP539U);
    t.cmp = CMP_WORD{cbP559X1->isChecked(), cbP559X2->isChecked(), rgP559Y->itemIndex(), rgP559Z->itemIndex(), 0};
    t.cbaText = s(edP559CBA);
    // A row without an item adds an empty text, so that the position in cmpCells stays equal to
    // the row.
    for (int r = 0; r < sgCMP->rowCount(); ++r)
        t.cmpCells.push_back(sgCMP->item(r, 2) ? S(sgCMP->item(r, 2)->text()) : std::string());
    t.aryCells = GridValues();
    return t;
}

bool TCapCmp_F::WriteCacFile(const std::string& name) {
    std::string err;
    // The order matters: the writing call runs only after the texts have been taken into the
    // model, so refused input does not get as far as the file.
    if (!CacTakeTexts(SaveTexts(), model, err) || !CacWriteFile(name, model, err)) {
        gLastError = err;
        return false;
    }
    return true;
}

void TCapCmp_F::tbSaveClick() {
    const std::string name =
        askFileName
            ? askFileName(true)
            // The window asks its own overwrite question (below).
            : S(QFileDialog::getSaveFileName(this, QString(), QString(), "CAP/CMP Files(*.cac);;ALL Files(*.*)",
                                             nullptr, QFileDialog::DontConfirmOverwrite));
    if (name.empty()) return;
    // Only .cac files are written; any other name is told so before the overwrite question.
    if (S(QFileInfo(Q(name)).suffix().toLower()) != "cac") {
        ShowMsg(Txt(40, "Only Support CAP/CMP Files(*.cac)!"));
        return;
    }
    // The question is asked only for a file that exists; answering no leaves without writing and
    // without a message.
    if (std::filesystem::exists(name) &&
        !Ask(GetMsg("ParaList_F", 5, "File Existed, Overwrite it ?"), GetMsg("ParaList_F", 6, "Write Parameter file")))
        return;
    if (WriteCacFile(name))
        ShowMsg(Txt(38, "Save as Files OK!"));
    else
        ShowMsg(Txt(39, "Save as Files Failed!") + " \n\n" + gLastError.get());
}

// ---------------------------------------------------------------- info line

bool TCapCmp_F::ShowInfo(int kind, bool append, const std::string& text) {
    // Kind 2 is shown in red, anything else in blue. The colour applies to the whole label, so an
    // appended line also recolours the text before it.
    stInfo->setStyleSheet(kind == 2 ? "color: red;" : "color: blue;");
    const QString now = append ? stInfo->text() + " \n" + Q(text) : Q(text);
    stInfo->setText(now);
    return true;
}

std::string TCapCmp_F::InfoText() const { return S(stInfo->text()); }

void TCapCmp_F::Failed(const std::string& text) { ShowInfo(2, false, text); }

void TCapCmp_F::DriveFailed(const std::string& text, bool lossSaidBefore) {
    // A streaming link's reader may still be finding that the port went
    // away: its verdict is waited for while it runs.
    if (!lossSaidBefore && AwaitLinkLossSaid(1500))
        Failed(text);
    else
        ShowMsg(text);
}

// ---------------------------------------------------------------- main window

TCapCmp_F* OpenCapCmpWindow(TMain_F& main) {
    // Read before the call below, because constructing the form sets the flag. Afterwards a new
    // window could not be told from an old one, and a size chosen by the user would be
    // overwritten.
    const bool open = FormOpen(FormId::CapCmp);
    TCapCmp_F* form = OpenActivatedToolWindow<TCapCmp_F>(main, FormId::CapCmp, QPoint(0, 0));
    // A new window within the window area; what does not fit scrolls.
    if (!open && form)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) SizeToolWindowToContent(sub, QSize(1120, 680));
    return form;
}

void ConnectCapCmp(TMain_F& main) {
    // The callbacks are stored in main itself and refer back to it, so the reference lives as long
    // as they do.
    main.openCapCmp = [&main] { OpenCapCmpWindow(main); };
    main.openCacFile = [&main](const std::string& fileName) {
        // The window is opened or brought up first, since the file is loaded into its model;
        // without a window the name is ignored.
        if (TCapCmp_F* form = OpenCapCmpWindow(main)) form->OpenCacFile(fileName);
    };
}

}  // namespace kivo
