/*
 * Runs the system analysis window: it starts a measurement on the drive, follows the capture and
 * draws the result as magnitude and phase plots with up to two lines. bode_a holds the measured
 * line (or a loaded file); bode_b holds a line to compare, taken from a file or copied from
 * bode_a. bbRunClick checks the inputs and opens the run dialog. Stream events then reach
 * OnScopeEvent through the event queue, and once enough points have come it has CaleFFT analyse
 * Que[0] and Que[1]. The display handlers redraw through DrawBode, which also sets pBode, the set
 * that the cursor, zoom and markers work on. StopAndRelease has to run before the window goes,
 * because the channels point into its own queues.
 */
#include "tuning/ui/SysDist.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "params/Datatype.h"
#include "params_ui/ParaForm.h"
#include "scope/ui/ScopeALL.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "tuning/Bode_view.h"
#include "tuning/DitFile.h"
#include "tuning/SysDist.h"
#include "tuning/ui/Fit.h"
#include "tuning/ui/SysDistDlg.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

// The constructor stores the window here, and the destructor clears it only if it still points to
// the window being destroyed, so a newer window's pointer is not wiped.
TSysDist_F* SysDist_F = nullptr;

namespace {

// Edges of the plot area in image pixels. The mouse code converts between pixels and plot values
// against them, so they must be the edges the plots are drawn with.
constexpr int L = gPlotRect.left, T = gPlotRect.top, R = gPlotRect.right;

// A read-only table whose cells come from a function: a dump of millions
// of columns costs only the cells on screen.
class CFnTable : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Swaps size and cell function together between begin and end reset, so the view drops what it
    // knew of the old table and never asks the new function for an old index.
    void Set(int rows, int cols, std::function<QString(int, int)> cell) {
        beginResetModel();
        m_rows = rows;
        m_cols = cols;
        m_cell = std::move(cell);
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return m_rows; }
    int columnCount(const QModelIndex& = {}) const override { return m_cols; }
    QVariant data(const QModelIndex& i, int role) const override {
        // Before the first Set there is no cell function, and calling an empty std::function would
        // throw; the cell is then simply blank.
        if (role != Qt::DisplayRole || !m_cell) return {};
        return m_cell(i.row(), i.column());
    }

private:
    int m_rows = 0, m_cols = 0;
    std::function<QString(int, int)> m_cell;
};

// The cast is unchecked, so this may be used only on views made by MakeDump, whose model is a
// CFnTable.
CFnTable* Model(QTableView* v) { return static_cast<CFnTable*>(v->model()); }

QTableView* MakeDump(QWidget* parent, const char* name) {
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    // The view is the model's parent, because setModel does not take ownership; the model is
    // deleted along with the view.
    v->setModel(new CFnTable(v));
    v->horizontalHeader()->setDefaultSectionSize(60);
    v->verticalHeader()->setDefaultSectionSize(16);
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    return v;
}

// Up to 15 significant digits without trailing zeros, so 0.5 shows as "0.5" and very large or
// small values switch to exponent form.
QString G(double v) { return QString::number(v, 'g', 15); }

// Cuts toward zero, so 120.7 gives 120 and -3.9 gives -3. Casting a double outside the int range
// is undefined in C++, so values are first held to ±2e9, and NaN or infinity become 0.
int TruncI(double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -2e9, 2e9)) : 0; }

// The colour is kept twice: as a property, which PlotOptions reads back as the line colour, and as
// a style sheet, which only shows it. Change it through this function so the two stay equal.
void SetPanelColour(QPushButton* b, const QColor& c) {
    b->setProperty("colour", c);
    b->setStyleSheet(QString("background: %1").arg(c.name()));
}
QColor PanelColour(const QPushButton* b) { return b->property("colour").value<QColor>(); }
QColor BoxColour(const QCheckBox* b) { return b->property("colour").value<QColor>(); }
void SetBoxColour(QCheckBox* b, const QColor& c) {
    b->setProperty("colour", c);
    b->setStyleSheet(QString("color: %1").arg(c.name()));
}

std::string Msg(const char* section, int id, const char* def) { return GetMsg(section, id, def); }

}  // namespace

// ---------------------------------------------------------------- life cycle

TSysDist_F::TSysDist_F(QWidget* parent) : QWidget(parent) {
    setObjectName("SysDist_F");
    setWindowTitle("System Analysis");
    // Closing deletes the window. That is why closeEvent can only refuse or release everything:
    // after an accepted close nothing may use the window again.
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormOpen(FormId::SysDist, true);
    SysDist_F = this;
    // The message is passed on as a queued call, so OnScopeEvent runs later in the window's own
    // thread, whichever thread reported it. With this as the context object, Qt drops calls still
    // waiting when the window is destroyed.
    m_handle = RegisterMsgTarget([this](const MSG& m) {
        if (m.message != MSG_SCOPE_EVENT) return;
        QMetaObject::invokeMethod(
            this, [this, m] { OnScopeEvent(static_cast<int>(m.wParam), m.lParam); }, Qt::QueuedConnection);
    });
    runDialog = [](TSysDistDlg_F& d) { d.exec(); };
    askFileName = [this](bool save) {
        const QString filter = save ? "*.dit (*.dit);;ALL Files(*.*) (*)" : "*.dit (*.dit);;ALL (*)";
        QFileDialog d(this, QString(), QString(), filter);
        // A name typed without an ending gets ".dit", so it passes the suffix test in tbSaveClick.
        d.setDefaultSuffix("dit");
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (!save) d.setFileMode(QFileDialog::ExistingFile);
        // The dialog itself does not ask before an existing file is chosen; tbSaveClick puts that
        // question with its own translated text.
        d.setOption(QFileDialog::DontConfirmOverwrite);
        // An empty string stands for a cancelled dialog; the callers then return without a
        // message.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? S(d.selectedFiles().first())
                                                                             : std::string();
    };
    askColour = [this](QColor& c) {
        const QColor got = QColorDialog::getColor(c, this);
        // Cancelling the colour dialog gives an invalid colour. The caller's colour then stays as
        // it was and false tells it not to redraw.
        if (!got.isValid()) return false;
        c = got;
        return true;
    };
    askYesNo = [this](const std::string& text, const std::string& caption) {
        return QMessageBox::question(this, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // A failure while building is logged and does not leave the constructor, so members created
    // after the failing step stay as they were. Code that can run on such a window has to test its
    // pointers, as StopAndRelease does for the dialog.
    try {
        BuildForm();
        // 21 puts the A line in front and 12 the B line; the two popup menu entries switch between
        // them.
        nDrawOrder = 21;
        // ShowBodeInfo tells the two sets apart by nLineId: 2 selects the B column of the gain
        // panel, another value the A column.
        bode_a.nLineId = 1;
        bode_a.nLineTag = 1;
        bode_b.nLineId = 2;
        bode_b.nLineTag = 2;
        bode_a.DevId = gDevice;
        bode_a.nChNo = 4;
        bode_a.nQueueSize = kSysDistQueueSize;
        static constexpr std::int32_t kColours[4] = {0x00FFFF, 0xFFFFFF, 0x00FF00, 0x0080FF};
        // Plain pointers into this object: each channel to its queue, and chItems to the channels.
        // bbRunClick hands chItems to the dialog, so they must not be used once the window is
        // gone.
        for (std::size_t i = 0; i < 4; ++i) {
            Ch[i].nColor = kColours[i];
            Ch[i].queue = &Que[i];
            chItems[i] = &Ch[i];
        }
        // pBode must point to a set before DrawGrid and before the first mouse event, since the
        // mouse handlers use it without a null test. bode_a is not ready yet, so the grid is drawn
        // without data.
        pBode = &bode_a;
        ClearPlots();
        DrawGrid();
        // Built last, after the queues and plots it reports to. The window is its parent;
        // bbRunClick fills in the set, the channels and the message target before each opening.
        SysDistDlg_F = new TSysDistDlg_F(this);
        SysDistDlg_F->setModal(true);
    } catch (const std::exception& e) {
        Log(std::string("TSysDist_F: ") + e.what());
    }
}

TSysDist_F::~TSysDist_F() {
    // Covers a window destroyed without a close event. After a normal close the call does nothing,
    // because m_closed is already set.
    StopAndRelease();
    if (SysDist_F == this) SysDist_F = nullptr;
}

void TSysDist_F::StopAndRelease() {
    // Entered from both closeEvent and the destructor; the flag makes the second call harmless to
    // a stream or message target that is already released. It is set first, so OnScopeEvent
    // ignores events from here on.
    if (m_closed) return;
    m_closed = true;
    // The stream lets go of the queues, and the drive is restored, before
    // the window's data goes.
    if (SysDistDlg_F) {
        SysDistDlg_F->FormClose();
        SysDistDlg_F->hide();
    }
    if (auto c = GetComm()) {
        CQueue_Short* q[4] = {};
        if (auto* z = dynamic_cast<CZRW_COMM*>(c.get())) z->ScopeBuffers(q);
        // The link is asked whose buffers it fills. Only when the first one is this window's
        // Que[0] is the stream detached; a stream into other buffers, started elsewhere, keeps
        // running.
        if (q[0] == &Que[0]) SysDistDetachStream();
    }
    // Comes after the stream is detached, so the target is still registered while the link lets go
    // of the queues.
    UnregisterMsgTarget(m_handle);
    SetFormOpen(FormId::SysDist, false);
}

void TSysDist_F::closeEvent(QCloseEvent* e) {
    // A read from the drive under way ends first.
    if (m_busy) return e->ignore();
    // The release happens while the window is still whole; WA_DeleteOnClose deletes it only after
    // the event has been accepted.
    StopAndRelease();
    e->accept();
}

void TSysDist_F::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The coloured strip follows the window's width with 2 pixels free on each side. Resize events
    // can come before BuildForm has made it, hence the test, and a window narrower than 4 pixels
    // gives width 0 rather than a negative one.
    if (stMark) stMark->setGeometry(2, stMark->y(), std::max(0, width() - 4), stMark->height());
}

void TSysDist_F::FormActivate() {
    LoadCaptions(this);
    // The hints are set after the captions are loaded. They are built from the gain codes and
    // bode_a.DevId, so activating the window also brings them up to date with the set's device.
    SetGainHints();
}

// ---------------------------------------------------------------- form

void TSysDist_F::BuildForm() {
    // The content scrolls when the window is smaller than the plots and the readout need.
    auto* top = new QVBoxLayout(ScrollingContent(this));
    top->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    // Takes the member pointer by reference, so one call creates the button, stores it in its
    // member and puts it in the bar in the order of the calls.
    auto tool = [&](QToolButton*& b, const char* name, const char* text, const char* hint) {
        b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
    };
    tool(tbOpen, "tbOpen", "Open", "Open Scope File");
    tool(tbSave, "tbSave", "Save", "Save");
    tool(tbShowALL, "tbShowALL", "Show ALL", "Show ALL");
    tool(tbHelp, "tbHelp", "Next", "Next");
    bbRun = new QPushButton("Run", this);
    bbRun->setObjectName("bbRun");
    BitBtn2 = new QPushButton("Show Bode", this);
    BitBtn2->setObjectName("BitBtn2");
    bar->addWidget(bbRun);
    bar->addWidget(BitBtn2);
    cbAnaType = new QComboBox(this);
    cbAnaType->setObjectName("cbAnaType");
    // The number in brackets is data, not decoration: bbRunClick parses it into nBodeType and
    // ShowBodeInfo finds the entry for a loaded file by it. Keep the "[n]" form when texts change.
    cbAnaType->addItems({"[1] : Speed Open Loop", "[2] : Speed Close Loop"});
    bar->addWidget(cbAnaType);
    stRatedCurrent = new QLabel("Rated Current(%)", this);
    stRatedCurrent->setObjectName("stRatedCurrent");
    edRatedCurrent = new QLineEdit("50", this);
    edRatedCurrent->setObjectName("edRatedCurrent");
    edRatedCurrent->setMaximumWidth(60);
    bar->addWidget(stRatedCurrent);
    bar->addWidget(edRatedCurrent);
    bar->addStretch();
    top->addLayout(bar);
    stMark = new QLabel(this);
    stMark->setObjectName("stMark");
    stMark->setFixedHeight(3);
    stMark->setStyleSheet("background: #4060a0");
    top->addWidget(stMark);

    auto edit = [&](QWidget* parent, QLineEdit*& e, const char* name, const char* text) {
        e = new QLineEdit(text, parent);
        e->setObjectName(name);
        // Room for the largest point count, 4194304.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance("4194304") + 16);
        // The upper limit is 70 pixels unless the font needs more for seven digits. With a minimum
        // of 84, for example, it becomes 84 too, so the limits never cross.
        e->setMaximumWidth(std::max(70, e->minimumWidth()));
        return e;
    };
    auto box = [&](QWidget* parent, QCheckBox*& b, const char* name, const char* text, bool on) {
        b = new QCheckBox(text, parent);
        b->setObjectName(name);
        b->setChecked(on);
        return b;
    };
    auto* dev = new QVBoxLayout;
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    {
        auto* h = new QHBoxLayout(GroupBox1);
        stPower = new QLabel("Catch Points : 2", GroupBox1);
        stPower->setObjectName("stPower");
        h->addWidget(stPower);
        h->addWidget(edit(GroupBox1, edPower, "edPower", "12"));
        h->addWidget(new QLabel("=", GroupBox1));
        h->addWidget(edit(GroupBox1, edCatchPoints, "edCatchPoints", "4096"));
        // Not typed by the user: edPowerChange computes it from the exponent in edPower. The start
        // texts 12 and 4096 agree because 2^12 = 4096.
        edCatchPoints->setReadOnly(true);
        h->addWidget(box(GroupBox1, cbCH1_X, "cbCH1_X", "dB", true));
        h->addWidget(box(GroupBox1, cbCH2_Y, "cbCH2_Y", "Deg", true));
        h->addWidget(box(GroupBox1, cbCH1x, "cbCH1x", "CH1 x", false));
        h->addWidget(box(GroupBox1, cbCH2y, "cbCH2y", "CH2 y", false));
        h->addWidget(box(GroupBox1, cbGridLine, "cbGridLine", "Grid", true));
        h->addStretch();
        // The colours must be set before the first PlotOptions call, which the constructor makes
        // through DrawGrid; a box without the property would give an invalid colour.
        SetBoxColour(cbCH1x, QColor(0, 128, 128));
        SetBoxColour(cbCH2y, TColorToQColor(0x8000FF));
        SetBoxColour(cbGridLine, QColor(192, 192, 192));
        SetBoxColour(cbCH1_X, QColor(192, 192, 192));
        SetBoxColour(cbCH2_Y, QColor(192, 192, 192));
        // These four boxes redraw on a click and offer a colour choice on a right click. The grid
        // box, connected below, has the click alone, so its colour stays fixed.
        for (QCheckBox* b : {cbCH1_X, cbCH2_Y, cbCH1x, cbCH2y}) {
            connect(b, &QCheckBox::clicked, this, [this] { cbCH1xClick(); });
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(b, &QWidget::customContextMenuRequested, this, [this, b] { ChooseBoxColour(b); });
        }
        connect(cbGridLine, &QCheckBox::clicked, this, [this] { cbGridLineClick(); });
    }
    GroupBox4 = new QGroupBox(this);
    GroupBox4->setObjectName("GroupBox4");
    {
        auto* h = new QHBoxLayout(GroupBox4);
        auto lab = [&](QLabel*& l, const char* name, const char* text) {
            l = new QLabel(text, GroupBox4);
            l->setObjectName(name);
            h->addWidget(l);
        };
        lab(stHzS, "stHzS", "H2-31");
        h->addWidget(edit(GroupBox4, edHzS, "edHzS", "1"));
        lab(stHzE, "stHzE", "H2-32");
        h->addWidget(edit(GroupBox4, edHzE, "edHzE", "2000"));
        lab(stHzInc, "stHzInc", "H2-33 (f/ms)");
        h->addWidget(edit(GroupBox4, edHzInc, "edHzInc", "4096"));
        lab(stHzOffset, "stHzOffset", "H2-34 (%/ms)");
        h->addWidget(edit(GroupBox4, edHzOffset, "edHzOffset", "100"));
        h->addWidget(box(GroupBox4, cbAllowMoveMac, "cbAllowMoveMac", "H2-28 Flag: allow the machine to move", false));
        h->addStretch();
    }
    // Hidden until actDebugExecute shows them, but still in use: bbRunClick reads the point count
    // and the frequency settings from these fields, so their start texts are the defaults of a
    // normal run.
    GroupBox1->setVisible(false);
    GroupBox4->setVisible(false);
    dev->addWidget(GroupBox1);
    dev->addWidget(GroupBox4);
    top->addLayout(dev);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    auto* bode = new QWidget;
    bode->setObjectName("TabSheet1");
    auto* data = new QWidget;
    data->setObjectName("TabSheet2");
    PageControl1->addTab(bode, "Bode");
    PageControl1->addTab(data, "Data");
    top->addWidget(PageControl1, 1);
    BuildBodePage(bode);
    BuildDataPage(data);

    actDebug = new QAction("Debug", this);
    actDebug->setObjectName("actDebug");
    actDebug->setShortcut(QKeySequence("Ctrl+D"));
    // Ctrl+D works only while this window or one of its children has the focus, so it does not
    // take the key from other tool windows.
    actDebug->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actDebug);
    connect(actDebug, &QAction::triggered, this, [this] { actDebugExecute(); });

    connect(tbOpen, &QToolButton::clicked, this, [this] { tbOpenClick(); });
    connect(tbSave, &QToolButton::clicked, this, [this] { tbSaveClick(); });
    connect(tbShowALL, &QToolButton::clicked, this, [this] { tbShowALLClick(); });
    connect(tbHelp, &QToolButton::clicked, this, [this] { tbHelpClick(); });
    connect(bbRun, &QPushButton::clicked, this, [this] { bbRunClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Connected after edPower got its start text, so building the form does not trigger a
    // recalculation.
    connect(edPower, &QLineEdit::textChanged, this, [this] { edPowerChange(); });
    resize(1000, 600);
}

void TSysDist_F::BuildBodePage(QWidget* page) {
    auto* h = new QHBoxLayout(page);
    auto* plots = new QVBoxLayout;
    // Both plots share the same mouse handlers, so moving or dragging in one plot moves the
    // markers in both. They differ in the magnitude flag, which picks the marker height.
    auto image = [&](CScopeImage*& img, const char* name, bool magnitude) {
        img = new CScopeImage(page);
        img->setObjectName(name);
        img->image = QImage(kBodeImageW, kBodeImageH, QImage::Format_RGB32);
        // The widget is exactly as large as its image, so mouse positions are image pixels and can
        // be compared with the plot edges without scaling.
        img->setFixedSize(kBodeImageW, kBodeImageH);
        img->setMouseTracking(true);
        img->onMove = [this](QMouseEvent* e) {
            imgMagMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
        };
        img->onPress = [this](QMouseEvent* e) {
            if (e->button() == Qt::LeftButton)
                imgMagMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
        };
        img->onRelease = [this](QMouseEvent* e) {
            if (e->button() == Qt::LeftButton) imgMagMouseUp(e->position().toPoint().x(), e->position().toPoint().y());
        };
        img->onDouble = [this](QMouseEvent*) { imgMagDblClick(); };
        // Markers and the zoom frame are painted over the image instead of into it, so moving them
        // needs just an update() and not a new DrawBode.
        img->overlay = [this, magnitude](QPainter& p) { PaintMarkers(p, magnitude); };
        img->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(img, &QWidget::customContextMenuRequested, this,
                [this, img](const QPoint& at) { PopupMenu1->popup(img->mapToGlobal(at)); });
        plots->addWidget(img);
    };
    image(imgMag, "imgMag", true);
    image(imgPhs, "imgPhs", false);
    auto* readout = new QGridLayout;
    auto lab = [&](QLabel*& l, const char* name, const QString& text, int row, int col) {
        l = new QLabel(text, page);
        l->setObjectName(name);
        readout->addWidget(l, row, col);
        return l;
    };
    readout->addWidget(new QLabel("Hz", page), 0, 1);
    readout->addWidget(new QLabel("dB", page), 0, 2);
    readout->addWidget(new QLabel("Deg", page), 0, 3);
    cbShowAline = new QCheckBox("A-Line : Analysis Data", page);
    cbShowAline->setObjectName("cbShowAline");
    cbShowAline->setChecked(true);
    cbShowBline = new QCheckBox("B-Line : Compare Data", page);
    cbShowBline->setObjectName("cbShowBline");
    readout->addWidget(cbShowAline, 1, 0);
    readout->addWidget(cbShowBline, 2, 0);
    lab(stHz, "stHz", "0", 1, 1);
    lab(stDb, "stDb", "0", 1, 2);
    lab(stDg, "stDg", "0", 1, 3);
    lab(stHzB, "stHzB", "0", 2, 1);
    lab(stDbB, "stDbB", "0", 2, 2);
    lab(stDgB, "stDgB", "0", 2, 3);
    paALineColor = new QPushButton(page);
    paALineColor->setObjectName("paALineColor");
    paALineColor->setFixedSize(24, 16);
    SetPanelColour(paALineColor, QColor(0, 255, 0));
    paBLineColor = new QPushButton(page);
    paBLineColor->setObjectName("paBLineColor");
    paBLineColor->setFixedSize(24, 16);
    SetPanelColour(paBLineColor, QColor(255, 255, 0));
    readout->addWidget(paALineColor, 1, 4);
    readout->addWidget(paBLineColor, 2, 4);
    // stFrqLog and stPos are filled on mouse moves even while hidden; actDebugExecute makes them
    // visible.
    lab(stFrqLog, "stFrqLog", "0", 3, 0)->setVisible(false);
    lab(stPos, "stPos", "", 3, 1)->setVisible(false);
    plots->addLayout(readout);
    auto* status = new QHBoxLayout;
    stState = new QLabel("   ", page);
    stState->setObjectName("stState");
    stState->setAutoFillBackground(true);
    stText = new QLabel(page);
    stText->setObjectName("stText");
    stGetModInf = new QLabel(page);
    stGetModInf->setObjectName("stGetModInf");
    status->addWidget(stState);
    status->addWidget(stText, 1);
    status->addWidget(stGetModInf);
    plots->addLayout(status);
    plots->addStretch();
    h->addLayout(plots);

    auto* side = new QVBoxLayout;
    auto* res = new QGridLayout;
    for (int r = 0; r < 3; ++r) {
        auto* f = new QLabel(QString("Resonance Frq %1").arg(r + 1), page);
        f->setObjectName(QString("stFrq%1").arg(r + 1));
        stMaxMag[static_cast<std::size_t>(r)] = new QLabel("___", page);
        stMaxMag[static_cast<std::size_t>(r)]->setObjectName(QString("stMaxMag%1").arg(r + 1));
        stDB[static_cast<std::size_t>(r)] = new QLabel("dB=--", page);
        stDB[static_cast<std::size_t>(r)]->setObjectName(QString("stDB%1").arg(r + 1));
        res->addWidget(f, r, 0);
        res->addWidget(stMaxMag[static_cast<std::size_t>(r)], r, 1);
        res->addWidget(stDB[static_cast<std::size_t>(r)], r, 2);
    }
    side->addLayout(res);
    auto* gains = new QGridLayout;
    gains->addWidget(new QLabel("A", page), 0, 1);
    gains->addWidget(new QLabel("B", page), 0, 2);
    for (int i = 0; i < 14; ++i) {
        const DIT_GAIN_PAR& p = kDitGainPars[i];
        // Builds object names from the parameter code without the dash and first letter: a code
        // "P2-31" gives "stP231", "stR231" and, for the B column, "stR231_B".
        const QString code = QString(p.code).remove('-');
        const auto k = static_cast<std::size_t>(i);
        stP[k] = new QLabel(p.code, page);
        stP[k]->setObjectName("stP" + code.mid(1));
        stR[k] = new QLabel("0", page);
        stR[k]->setObjectName("stR" + code.mid(1));
        stR_B[k] = new QLabel("0", page);
        stR_B[k]->setObjectName("stR" + code.mid(1) + "_B");
        gains->addWidget(stP[k], i + 1, 0);
        gains->addWidget(stR[k], i + 1, 1);
        gains->addWidget(stR_B[k], i + 1, 2);
    }
    side->addLayout(gains);
    bbSetToBase = new QPushButton("Copy A-Line To B-Line", page);
    bbSetToBase->setObjectName("bbSetToBase");
    bbReadPar = new QPushButton("Read Current Values", page);
    bbReadPar->setObjectName("bbReadPar");
    // The button is hidden, but its handler still works: bbRunClick calls bbReadParClick to read
    // the gains before a run.
    bbReadPar->setVisible(false);
    side->addWidget(bbSetToBase);
    side->addWidget(bbReadPar);
    // DrawBode writes rows 1 to 8, four for each of two sets, so nine rows is the least that holds
    // them; row 0 stays empty.
    sgInfo = new QTableWidget(9, 4, page);
    sgInfo->setObjectName("sgInfo");
    sgInfo->setVisible(false);
    side->addWidget(sgInfo);
    cbModfyPhase = new QCheckBox("Modified Phase", page);
    cbModfyPhase->setObjectName("cbModfyPhase");
    cbModfyPhase->setVisible(false);
    side->addWidget(cbModfyPhase);
    side->addStretch();
    h->addLayout(side);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    SaveasText1 = PopupMenu1->addAction("Save as Text");
    SetALinetofront1 = PopupMenu1->addAction("Set A-Line to front");
    SetBLinetofront1 = PopupMenu1->addAction("Set B-Line to front");
    ViewModifiedPhase1 = PopupMenu1->addAction("View Modified Phase");
    SaveasText1->setObjectName("SaveasText1");
    SetALinetofront1->setObjectName("SetALinetofront1");
    SetBLinetofront1->setObjectName("SetBLinetofront1");
    ViewModifiedPhase1->setObjectName("ViewModifiedPhase1");
    connect(SaveasText1, &QAction::triggered, this, [this] { SaveasText1Click(); });
    connect(SetALinetofront1, &QAction::triggered, this, [this] { SetALinetofront1Click(); });
    connect(SetBLinetofront1, &QAction::triggered, this, [this] { SetBLinetofront1Click(); });
    connect(ViewModifiedPhase1, &QAction::triggered, this, [this] { ViewModifiedPhase1Click(); });
    connect(cbShowAline, &QCheckBox::clicked, this, [this] { cbShowBlineClick(); });
    connect(cbShowBline, &QCheckBox::clicked, this, [this] { cbShowBlineClick(); });
    connect(paALineColor, &QPushButton::clicked, this, [this] { paALineColorClick(); });
    connect(paBLineColor, &QPushButton::clicked, this, [this] { paBLineColorClick(); });
    connect(cbModfyPhase, &QCheckBox::clicked, this, [this] { cbModfyPhaseClick(); });
    connect(bbSetToBase, &QPushButton::clicked, this, [this] { bbSetToBaseClick(); });
    connect(bbReadPar, &QPushButton::clicked, this, [this] { bbReadParClick(); });
}

void TSysDist_F::BuildDataPage(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(text, page);
        b->setObjectName(name);
        FitCaption(b);
        bar->addWidget(b);
    };
    button(BitBtn1, "BitBtn1", "Show Data-original");
    button(BitBtn3, "BitBtn3", "Show A-Line Inf.");
    button(BitBtn4, "BitBtn4", "Show B-Line Inf.");
    button(BitBtn5, "BitBtn5", "log(n)");
    Edit1 = new QLineEdit("8.6872", page);
    Edit1->setObjectName("Edit1");
    bar->addWidget(Edit1);
    button(BitBtn6, "BitBtn6", "Show Data");
    bar->addStretch();
    v->addLayout(bar);
    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName("Memo1");
    v->addWidget(Memo1);
    // The three tables start empty and fill on request: sg1 from BitBtn1Click with the raw queues,
    // sgA and sgB from BitBtn6Click with the two sets.
    sg1 = MakeDump(page, "sg1");
    sgA = MakeDump(page, "sgA");
    sgB = MakeDump(page, "sgB");
    v->addWidget(sg1);
    v->addWidget(sgA);
    v->addWidget(sgB);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
}

QImage TSysDist_F::magImage() const { return imgMag->image; }
QImage TSysDist_F::phsImage() const { return imgPhs->image; }

// ---------------------------------------------------------------- measurement

void TSysDist_F::edPowerChange() {
    bool ok = false;
    const int power = edPower->text().trimmed().toInt(&ok);
    // A text that is no number leaves the point count as it is.
    if (!ok) return;
    // The cap of 0x400000 is 2^22 = 4194304, so an exponent of 12 gives 4096 and 30 gives 4194304.
    // A negative exponent gives a fraction that is cut to 0, which bbRunClick refuses as fewer
    // than two points.
    const double n = std::min(std::pow(2.0, power), static_cast<double>(0x400000));
    edCatchPoints->setText(QString::number(static_cast<std::int64_t>(n)));
}

void TSysDist_F::bbRunClick() {
    // The dialog works on the window's own objects, not on copies: bode_a receives the result, and
    // notifyWnd lets stream events come back to OnScopeEvent.
    SysDistDlg_F->pBode = &bode_a;
    SysDistDlg_F->chItems = chItems;
    SysDistDlg_F->notifyWnd = m_handle;
    // The tests run from the cheapest to those that talk to the drive, and each one ends the click
    // with a message. Nothing in bode_a has been changed up to this point.
    if (GainPanelOpen())
        return ShowMsg(Msg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
    // The last run's settings are still on their way back to the drive.
    if (SysDistRestorePending())
        return ShowMsg(Msg("SysDist", 14,
                           "The drive's settings of the last analysis are not yet put back! Please wait until the "
                           "drive answers again."));
    SYSDIST_WORDS words;
    if (!ReadSysDistWords(words)) return ShowMsg(gLastError.get());
    DeviceID dev;
    std::string error;
    // While the check runs, m_busy is set and closeEvent refuses to close, because the lambda
    // refers to local variables of this call.
    if (!RunServed(this, m_busy, [&] { return SysDistCheckDrive(dev, error); })) return ShowMsg(error);
    cbShowAline->setChecked(true);
    DrawBode();  // the plot follows the box, also when the run stops before it starts
    const std::string bad = "  " + Msg("ScopeALL_F", 39, "Input error!");
    auto number = [&](const QString& text, const QString& label, std::int32_t& out) {
        // toInt accepts whole numbers only, so an empty field, "12.5" or "abc" throws. The label
        // goes in front of the message, so the user sees which field is meant.
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok) throw std::runtime_error(S(label) + bad);
        out = v;
    };
    try {
        number(edPower->text(), QString(), bode_a.nSizePower);
        number(edCatchPoints->text(), QString(), bode_a.nCatchPoints);
        // Fewer than two points give no spectrum: refused before the drive is touched.
        if (bode_a.nCatchPoints < 2) throw std::runtime_error(bad);
        const QString type = cbAnaType->currentText();
        const int open = static_cast<int>(type.indexOf('[')), close = static_cast<int>(type.indexOf(']'));
        // Takes the number between the brackets: "[2] : Speed Close Loop" has them at 0 and 2, so
        // mid(1, 1) gives "2". Without a bracket pair an empty text is passed, which fails with
        // the whole entry as label.
        number(open >= 0 && close > open ? type.mid(open + 1, close - open - 1) : QString(), type, bode_a.nBodeType);
        bode_a.bAllowMoveMac = cbAllowMoveMac->isChecked() ? 1 : 0;
        number(edRatedCurrent->text(), stRatedCurrent->text(), bode_a.nRatedCurrent);
        number(edHzS->text(), stHzS->text(), bode_a.nFreqStart);
        number(edHzE->text(), stHzE->text(), bode_a.nFreqStop);
        number(edHzInc->text(), stHzInc->text(), bode_a.nFreqStep);
        number(edHzOffset->text(), stHzOffset->text(), bode_a.nAmpStep);
    } catch (const std::exception& e) {
        return ShowMsg(e.what());
    }
    // Reads the gains just before the run, so the A column shows the values the measurement is
    // made with. If some cannot be read, the message comes first and the dialog still opens.
    bbReadParClick();
    runDialog(*SysDistDlg_F);
}

void TSysDist_F::OnScopeEvent(int event, std::intptr_t count) {
    // While the dialog's start is under way (on its own thread) the run is not yet the window's to follow.
    if (m_closed || (SysDistDlg_F && SysDistDlg_F->Busy())) return;
    // Counted before the tests on the run below, so these packets are counted even when no capture
    // of this window is under way.
    if (event == 103) {
        const int old = gStatusPacketCount.fetch_add(1);
        stState->setText(QString::number(old));
        stGetModInf->setText(QString::number(old + 1));
    }
    CSysDist* run = SysDistDlg_F ? SysDistDlg_F->run.get() : nullptr;
    // Events without a streaming run of this window end here; the stream may belong to something
    // else or have ended while the event was still queued.
    if (gScopeRunning.load() != 1 || !run || !run->streaming) return;
    auto colour = [&](const QColor& c) { stState->setStyleSheet(QString("background: %1").arg(c.name())); };
    if (event == 0) return colour(Qt::red);
    if (event == 101) {
        stState->setText(QString::number(count));
        return;
    }
    if (event == 102) {
        // The link was given up: the capture ends here, and the dialog says why.
        const std::string why = gLastError.get();
        // The reason was copied out of gLastError first, so whatever ending the run writes there
        // cannot replace the cause shown to the user.
        SysDistDlg_F->EndRun();
        bbRun->setText("Run");
        SysDistDlg_F->ShowStatusError("The link to the drive was lost! \n" + why);
        return;
    }
    if (event == 103) {
        // Marks the data as bad but does not stop: the event's count still goes to the progress
        // bar and nRecvCount, so the capture reaches its end.
        bode_a.bDataBad = 1;
        colour(Qt::red);
    }
    // Held at the bar's maximum, because more points are received than were asked for and setValue
    // ignores a value beyond the range.
    SysDistDlg_F->ProgressBar1->setValue(
        std::min(SysDistDlg_F->ProgressBar1->maximum(), SysDistDlg_F->ProgressBar1->value() + static_cast<int>(count)));
    colour(Qt::green);
    stState->setText(QString::number(count));
    // The capture runs more than 300 points past the request: for 4096 points it ends once
    // nRecvCount is at least 4397. The test uses the count before this event is added, so it is
    // the event after the one crossing the limit that ends the run.
    if (bode_a.nRecvCount > bode_a.nCatchPoints + 300) {
        bbRun->setText("Run");
        // The run is ended before the analysis, so CaleFFT works on the queues after the capture
        // is over.
        SysDistDlg_F->EndRun();
        if (CaleFFT(bode_a.nCatchPoints)) {
            SysDistDlg_F->SetStep(4);
            ShowMsg("OK!");
        } else {
            SysDistDlg_F->ShowStatusError("Call CaleFFT() Failed in MsgHdlr! \n" + gLastError.get());
            ShowMsg("Call CaleFFT() Failed in MsgHdlr! \n" + gLastError.get());
        }
        return;
    }
    bode_a.nRecvCount += static_cast<std::int32_t>(count);
}

// A slot the analysis kept no resonance in holds frequency 0: it shows "-"
// like a resonance below -15 dB, not "0" and "dB=0".
void TSysDist_F::ShowResonances(const BODE_DS& set, bool ok) {
    for (std::size_t r = 0; r < 3; ++r) {
        if (!ok) {
            stMaxMag[r]->setText("___");
            stDB[r]->setText("dB=--");
        } else if (set.dResFrq[r] > 0 && set.dResMag[r] >= -15) {
            stMaxMag[r]->setText(QString::number(TruncI(set.dResFrq[r])));
            stDB[r]->setText("dB=" + QString::number(TruncI(set.dResMag[r])));
        } else {
            stMaxMag[r]->setText("-");
            stDB[r]->setText("dB=-");
        }
    }
}

bool TSysDist_F::CaleFFT(std::int32_t n) {
    // Que[0] and Que[1] are the two analysed channels. On failure the method leaves the labels,
    // pBode and the plots alone, and the callers show gLastError.
    if (!SysDistAnalyse(bode_a, Que[0], Que[1], n)) return false;
    ShowResonances(bode_a, true);
    pBode = &bode_a;
    DrawBode();
    return true;
}

// Analyses what the queues hold now, without a new run, with the point count last stored in
// bode_a.
void TSysDist_F::BitBtn2Click() {
    if (!CaleFFT(bode_a.nCatchPoints)) ShowMsg(gLastError.get());
}

void TSysDist_F::BitBtn1Click() {
    CQueue_Short& q1 = Que[0];
    CQueue_Short& q2 = Que[1];
    const int n = q1.Count();
    // The queues are rings, so sample i is at (oldest + i) modulo the capacity: with capacity 8
    // and oldest 6, sample 3 is at (6 + 3) % 8 = 1. The lower limit of 1 keeps the modulo from
    // dividing by zero on a queue without storage.
    const std::int32_t o1 = q1.Oldest(), o2 = q2.Oldest();
    const std::int32_t c1 = std::max(1, q1.Capacity()), c2 = std::max(1, q2.Capacity());
    // One column more than there are samples, since column 0 holds the row names. The positions
    // are fixed now, but the values are read when a cell is painted, so the table shows later
    // queue contents until the button is pressed again.
    Model(sg1)->Set(3, n + 1, [&q1, &q2, o1, o2, c1, c2, n](int row, int col) -> QString {
        if (col == 0) return row == 1 ? "CH1" : row == 2 ? "CH2" : QString();
        const int i = col - 1;
        if (i >= n) return {};
        if (row == 0) return QString::number(i);
        if (row == 1) return QString::number(q1.ValueAt((o1 + i) % c1));
        return QString::number(q2.ValueAt((o2 + i) % c2));
    });
}

// ---------------------------------------------------------------- plots

BODE_PLOT_OPTS TSysDist_F::PlotOptions() const {
    BODE_PLOT_OPTS o;
    o.grid = cbGridLine->isChecked();
    o.magLines = cbCH1_X->isChecked();
    o.phsLines = cbCH2_Y->isChecked();
    o.ch1Trace = cbCH1x->isChecked();
    o.ch2Trace = cbCH2y->isChecked();
    o.showA = cbShowAline->isChecked();
    o.showB = cbShowBline->isChecked();
    // Tick labels come with the debug strip: actDebugExecute shows GroupBox1 and with it the
    // labels at the next drawing.
    o.tickLabels = GroupBox1->isVisible();
    o.drawOrder = nDrawOrder;
    o.gridColour = BoxColour(cbGridLine);
    o.aColour = PanelColour(paALineColor);
    o.bColour = PanelColour(paBLineColor);
    o.ch1Colour = BoxColour(cbCH1x);
    o.ch2Colour = BoxColour(cbCH2y);
    return o;
}

void TSysDist_F::ClearPlots() {
    // The kivo:: is needed: inside the class the plain name means this method, which would hide
    // the drawing function. DrawGrid and DrawBode below do the same.
    kivo::ClearPlots(imgMag->image, imgPhs->image);
    imgMag->update();
    imgPhs->update();
}

bool TSysDist_F::DrawGrid() {
    const bool ok =
        kivo::DrawGrid(imgMag->image, imgPhs->image, pBode && pBode->bReady ? pBode : nullptr, PlotOptions());
    imgMag->update();
    imgPhs->update();
    return ok;
}

bool TSysDist_F::DrawBode() {
    std::string status;
    BODE_DS* p = kivo::DrawBode(imgMag->image, imgPhs->image, bode_a, bode_b, PlotOptions(), &status);
    // With nothing drawn, pBode keeps its old set, so it never becomes null and the mouse handlers
    // can go on using it.
    if (!p) return false;
    // The set that was returned becomes the one for the cursor, zoom and markers; this is how
    // pBode can move to bode_b.
    pBode = p;
    imgMag->update();
    imgPhs->update();
    const std::pair<const char*, const BODE_DS*> rows[2] = {{"pBode->", pBode}, {"bode_b.", &bode_b}};
    for (int r = 0; r < 2; ++r) {
        const BODE_DS& s = *rows[r].second;
        const QString head = rows[r].first;
        const QString titles[4] = {"nS/nE", "Mag Max/Min", "Phs Max/Min", "Frq Max/Min"};
        // The third column holds the scale factors that belong to the limits beside them.
        const double v[4][3] = {{static_cast<double>(s.nS), static_cast<double>(s.nE), s.dSclT},
                                {s.dMaxMag, s.dMinMag, s.dSclMag},
                                {s.dMaxPhs, s.dMinPhs, s.dSclPhs},
                                {s.dMaxLogF, s.dMinLogF, s.dSclF}};
        for (int i = 0; i < 4; ++i) {
            // Row 0 is left free: pBode fills rows 1 to 4 and bode_b rows 5 to 8 (1 + 4 * 1 + 3 =
            // 8). setItem deletes the item it replaces, so repeated drawing does not pile up
            // items.
            const int row = 1 + 4 * r + i;
            sgInfo->setItem(row, 0, new QTableWidgetItem(head + titles[i]));
            for (int c = 0; c < 3; ++c) sgInfo->setItem(row, c + 1, new QTableWidgetItem(G(v[i][c])));
        }
    }
    // Written on success too, when the status is empty. A caller that needs an earlier error text
    // has to read gLastError before it redraws.
    gLastError = status;
    // The count stays readable on the dark green.
    stState->setStyleSheet(status.empty() ? "background: #008000; color: white" : "background: #ff0000");
    stText->setText(Q(status));
    return true;
}

void TSysDist_F::cbCH1xClick() { DrawBode(); }

void TSysDist_F::ChooseBoxColour(QCheckBox* box) {
    QColor c = BoxColour(box);
    if (!askColour(c)) return;
    SetBoxColour(box, c);
    DrawBode();
}

// ---------------------------------------------------------------- files

void TSysDist_F::tbOpenClick() {
    const std::string name = askFileName(false);
    if (name.empty()) return;
    try {
        if (!OpenDitFile(name)) ShowMsg(gLastError.get());
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

bool TSysDist_F::OpenDitFile(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) {
        gLastError = Msg("SysDist", 29, "File not Exists !");
        return false;
    }
    TParaForm_F* dlg = CreateParaForm(nullptr);
    // A cancelled choice returns true, since false makes the callers show gLastError, and
    // cancelling is no error.
    if (dlg->OpenParaDlg(402) != PDLG_OK) return true;
    const bool toB = dlg->rgDistLoadOpt->itemIndex() == 1;
    if (toB) {
        cbShowBline->setChecked(true);
        DrawBode();  // the B line shows, also when this file is refused
    }
    // The suffix is compared in lower case, so "RUN.DIT" is accepted as well.
    if (S(QFileInfo(Q(fileName)).suffix().toLower()) != "dit") {
        gLastError = "Don't support this file format!";
        return false;
    }
    BODE_DS& target = toB ? bode_b : bode_a;
    if (!LoadDitFile(fileName, target)) return false;
    // Drawn first and then described: ShowBodeInfo fills the gain column and, for the A line, the
    // analysis type and the resonances.
    DrawBode();
    ShowBodeInfo(target);
    return true;
}

void TSysDist_F::ShowBodeInfo(const BODE_DS& set) {
    auto& column = set.nLineId == 2 ? stR_B : stR;
    for (std::size_t i = 0; i < 14; ++i) column[i]->setText(QString::number(set.nGainPar[i]));
    // The analysis type and the resonance labels belong to the A line, so loading a B line changes
    // just its gain column.
    if (set.nLineId == 2) return;
    for (int i = 0; i < cbAnaType->count(); ++i) {
        const QString t = cbAnaType->itemText(i);
        const int open = static_cast<int>(t.indexOf('[')), close = static_cast<int>(t.indexOf(']'));
        bool ok = false;
        const int v = open >= 0 && close > open ? t.mid(open + 1, close - open - 1).trimmed().toInt(&ok) : 0;
        // Without a matching entry the selection stays. That happens for type 3 while the debug
        // strip is hidden, because actDebugExecute adds the "[3]" entry.
        if (ok && v == set.nBodeType) {
            cbAnaType->setCurrentIndex(i);
            break;
        }
    }
    ShowResonances(set, true);
}

void TSysDist_F::tbSaveClick() {
    if (!bode_a.bReady && !bode_b.bReady) return ShowMsg(Msg("SysDist", 3, "No Data Exist!"));
    TParaForm_F* dlg = CreateParaForm(nullptr);
    bool saveB = false;
    // With no B line there is nothing to choose: the option is set to the A line and the question
    // is left out.
    if (bode_b.bReady) {
        if (dlg->OpenParaDlg(401) != PDLG_OK) return;
        saveB = dlg->rgDistSaveOption->itemIndex() == 1;
    } else {
        dlg->rgDistSaveOption->setItemIndex(0);
    }
    const std::string name = askFileName(true);
    if (name.empty()) return;
    if (S(QFileInfo(Q(name)).suffix().toLower()) != "dit")
        return ShowMsg(Msg("ScopeALL_F", 33, "Don't support this file format!"));
    std::error_code ec;
    if (std::filesystem::exists(name, ec) &&
        !askYesNo(Msg("ParaList_F", 5, "File Existed, Overwrite it ?"), Msg("ParaList_F", 6, "Write Parameter file")))
        return;
    const BODE_DS& set = saveB ? bode_b : bode_a;
    if (WriteDitFile(name, set, gSoftwareVersionText.get()))
        ShowMsg("OK");
    else
        ShowMsg(gLastError.get());
}

void TSysDist_F::SaveasText1Click() {
    if (!bode_a.bReady && !bode_b.bReady) return ShowMsg(Msg("SysDist", 3, "No Data Exist!"));
    const BODE_DS* set = bode_a.bReady ? &bode_a : &bode_b;
    // The choice is offered only when both sets hold data; otherwise the one that is ready is
    // written.
    if (bode_a.bReady && bode_b.bReady) {
        TParaForm_F* dlg = CreateParaForm(nullptr);
        if (dlg->OpenParaDlg(401) != PDLG_OK) return;
        set = dlg->rgDistSaveOption->itemIndex() == 1 ? &bode_b : &bode_a;
    }
    const std::string name = askFileName(true);
    if (name.empty()) return;
    if (WriteDitText(name, *set))
        ShowMsg("OK");
    else
        ShowMsg(gLastError.get());
}

// ---------------------------------------------------------------- cursors, zoom, lines

void TSysDist_F::PaintMarkers(QPainter& p, bool magnitude) {
    // White combined by exclusive-or inverts what lies beneath, so the markers stay visible on the
    // background as well as on lines of any colour.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    auto mark = [&](const BODE_DS& s) {
        const int y = magnitude ? s.nMarkYMag : s.nMarkYPhs;
        // Two ways to hide a marker: HideMarkers sets the heights to -100, and imgMagDblClick sets
        // nMarkX to -10. A set whose marker is hidden is skipped here.
        if (y == -100 || s.nMarkX < 0) return;
        // A 9 x 9 cross-hair whose centre is the point.
        p.setPen(QColor(255, 255, 255));
        p.drawRect(s.nMarkX, y, 8, 8);
        p.drawLine(s.nMarkX + 4, y - 3, s.nMarkX + 4, y + 11);
    };
    mark(bode_a);
    mark(bode_b);
    if (gBodeDragging && !rcZoom.isNull()) {
        p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
        // Called once for each plot, so the dragged frame shows at the same place in both.
        p.drawRect(rcZoom.normalized());
    }
}

void TSysDist_F::HideMarkers() {
    if (pBode->bReady) pBode->nMarkYMag = pBode->nMarkYPhs = -100;
    // When pBode is bode_b the line above has already dealt with it; otherwise the compared line's
    // marker is hidden here.
    if (pBode != &bode_b && bode_b.bReady) bode_b.nMarkYMag = bode_b.nMarkYPhs = -100;
}

void TSysDist_F::imgMagMouseMove(int x, int y) {
    // An exception must not pass through Qt's event handling, so the mouse handlers swallow it;
    // the worst result is a marker left where it was.
    try {
        if (gBodeDragging) {
            // During a drag only the frame follows the mouse. The cursor values stay as they are
            // until the button is released.
            rcZoom = QRect(ptPress, QPoint(x, y)).normalized();
            imgMag->update();
            imgPhs->update();
            return;
        }
        BODE_DS& P = *pBode;
        // Outside the plot's width there is no frequency to look up, and a scale of 0 would make
        // the division below meaningless.
        if (x < L || x > R || !P.bReady || P.dSclF == 0) return;
        // Pixel to log-frequency. With dSclF = 200 and dMinLogF = 0, a mouse 400 pixels right of L
        // gives v = 2; place() goes the other way and puts the marker at L + 400 - 4.
        const double v = (x - L) / P.dSclF + P.dMinLogF;
        nCursorA = NearestPoint(P, v, nCursorA);
        stPos->setText(QString("%1, dFrq=%2").arg(nCursorA).arg(G(v)));
        // The B line is searched for the same v on its own, because its points may lie at other
        // frequencies than those of the A line.
        if (&P != &bode_b && bode_b.bReady) nCursorB = NearestPoint(bode_b, v, nCursorB);
        auto place = [&](BODE_DS& s, std::int32_t c) {
            // Keeps the index within the last band and the shown range. std::clamp needs an upper
            // bound that is not below 0, so the set must hold at least one band.
            c = std::clamp(c, 0, std::min(s.nE, s.nBand - 1));
            const auto k = static_cast<std::size_t>(c);
            const std::vector<double>& ph = s.bModPhase ? s.sys_phs_mod : s.sys_phs;
            // Even for the B line the scales come from P, since both lines are drawn on the same
            // axes. The 4 taken off moves from the point to the upper left corner of the marker's
            // 8-pixel square.
            s.nMarkX = TruncI(L + (s.sys_frq_log[k] - P.dMinLogF) * P.dSclF - 4);
            s.nMarkYMag = TruncI(T + (P.dMaxMag - s.sys_mag[k]) * P.dSclMag - 4);
            s.nMarkYPhs = TruncI(T + (P.dMaxPhs - ph[k]) * P.dSclPhs - 4);
            return c;
        };
        // When P is bode_b itself, its visibility hangs on the B box; a hidden line gets no marker
        // and its readout keeps the last values.
        const bool shown = &P == &bode_b ? cbShowBline->isChecked() : cbShowAline->isChecked();
        if (shown) {
            const std::int32_t c = place(P, nCursorA);
            const auto k = static_cast<std::size_t>(c);
            const std::vector<double>& ph = P.bModPhase ? P.sys_phs_mod : P.sys_phs;
            stHz->setText(QString::number(TruncI(P.sys_frq[k])));
            stDb->setText(QString::number(TruncI(P.sys_mag[k])));
            stDg->setText(QString::number(TruncI(ph[k])));
            stFrqLog->setText(G(P.sys_frq_log[k]));
        }
        if (&P != &bode_b && bode_b.bReady && cbShowBline->isChecked()) place(bode_b, nCursorB);
        if (cbShowBline->isChecked() && bode_b.bReady) {
            const auto k = static_cast<std::size_t>(std::clamp(nCursorB, 0, std::min(bode_b.nE, bode_b.nBand - 1)));
            const std::vector<double>& ph = bode_b.bModPhase ? bode_b.sys_phs_mod : bode_b.sys_phs;
            stHzB->setText(QString::number(TruncI(bode_b.sys_frq[k])));
            stDbB->setText(QString::number(TruncI(bode_b.sys_mag[k])));
            stDgB->setText(QString::number(TruncI(ph[k])));
        }
        imgMag->update();
        imgPhs->update();
    } catch (...) {}
}

void TSysDist_F::imgMagMouseDown(int x, int y) {
    try {
        rcZoom = QRect(QPoint(x, y), QPoint(x, y));
        ptPress = QPoint(x, y);
        // Set here and cleared in imgMagMouseUp; in between, mouse moves stretch the frame rather
        // than moving the cursor.
        gBodeDragging = true;
        HideMarkers();
        imgMag->update();
        imgPhs->update();
    } catch (...) {}
}

void TSysDist_F::imgMagMouseUp(int x, int y) {
    try {
        if (!gBodeDragging) return;
        rcZoom = QRect(ptPress, QPoint(x, y)).normalized();
        // Sorted, so a drag to the left or upward zooms into the same area as one to the right or
        // downward.
        const int left = std::min(ptPress.x(), x), right = std::max(ptPress.x(), x);
        const int top = std::min(ptPress.y(), y), bottom = std::max(ptPress.y(), y);
        if (pBode->bReady && ZoomIn(*pBode, left, top, right, bottom)) DrawBode();
        gBodeDragging = false;
        imgMag->update();
        imgPhs->update();
    } catch (...) {
        // Cleared on failure too; otherwise the next mouse moves would go on drawing the frame
        // with no button held.
        gBodeDragging = false;
    }
}

void TSysDist_F::imgMagDblClick() {
    if (!pBode->bReady) return;
    ZoomOut(*pBode);
    // The old marker positions belong to the former scale, so both are moved out of sight until
    // the next mouse move places them again.
    pBode->nMarkX = bode_b.nMarkX = -10;
    DrawBode();
}

void TSysDist_F::tbShowALLClick() {
    HideMarkers();
    // The range is found anew before drawing, because DrawBode draws with the range stored in the
    // set.
    if (pBode->bReady) pBode->Find_StartEnd();
    DrawBode();
}

void TSysDist_F::cbShowBlineClick() { DrawBode(); }

void TSysDist_F::paALineColorClick() {
    QColor c = PanelColour(paALineColor);
    if (!askColour(c)) return;
    SetPanelColour(paALineColor, c);
    DrawBode();
}

void TSysDist_F::paBLineColorClick() {
    QColor c = PanelColour(paBLineColor);
    if (!askColour(c)) return;
    SetPanelColour(paBLineColor, c);
    DrawBode();
}

void TSysDist_F::SetALinetofront1Click() {
    nDrawOrder = 21;
    DrawBode();
}

void TSysDist_F::SetBLinetofront1Click() {
    nDrawOrder = 12;
    DrawBode();
}

void TSysDist_F::cbModfyPhaseClick() {
    // The box puts both lines on the same phase, while the menu entry below flips each line's own
    // flag. Both then go through tbShowALLClick, as the other phase data can need another range.
    bode_a.bModPhase = bode_b.bModPhase = cbModfyPhase->isChecked() ? 1 : 0;
    tbShowALLClick();
}

void TSysDist_F::ViewModifiedPhase1Click() {
    bode_a.bModPhase = bode_a.bModPhase ? 0 : 1;
    bode_b.bModPhase = bode_b.bModPhase ? 0 : 1;
    tbShowALLClick();
}

void TSysDist_F::cbGridLineClick() { DrawBode(); }
void TSysDist_F::tbHelpClick() { DrawBode(); }

// ---------------------------------------------------------------- gain panel, developer views

void TSysDist_F::bbReadParClick() {
    std::string error;
    int n = 0;
    // The lambda returns true because the result is in n and error. m_busy holds off a close
    // meanwhile, since the gains are written into bode_a, a member of this window.
    RunServed(this, m_busy, [&] {
        n = ReadSysDistGains(bode_a, error);
        return true;
    });
    // n is how many gains were read from the front of the list. After a break at 5, for example,
    // labels 0 to 4 are new, the others keep their old text, and the error is shown.
    for (int i = 0; i < n; ++i)
        stR[static_cast<std::size_t>(i)]->setText(QString::number(bode_a.nGainPar[static_cast<std::size_t>(i)]));
    if (n < 14) ShowMsg(error);
}

void TSysDist_F::bbSetToBaseClick() {
    for (std::size_t i = 0; i < 14; ++i) stR_B[i]->setText(stR[i]->text());
    // If the copy fails, the reason is shown first; the B box is ticked and the plot redrawn in
    // either case.
    if (!bode_b.CopyFrom(bode_a)) ShowMsg(gLastError.get());
    cbShowBline->setChecked(true);
    DrawBode();
}

void TSysDist_F::SetGainHints() {
    for (std::size_t i = 0; i < 14; ++i) {
        const DIT_GAIN_PAR& p = kDitGainPars[i];
        const QString hint = QString(p.code) + "  " + Q(GetParaText(p.group, p.index, p.code, bode_a.DevId));
        stP[i]->setToolTip(hint);
        stR[i]->setToolTip(hint);
        stR_B[i]->setToolTip(hint);
    }
}

void TSysDist_F::actDebugExecute() {
    const bool show = !GroupBox1->isVisible();
    GroupBox1->setVisible(show);
    GroupBox4->setVisible(show);
    if (layout()) layout()->activate();  // the minimum height without the strip, before the resize
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        SizeToolWindow(sub, QSize(sub->width(), show ? 800 : 600));  // no taller than the window area
    else
        resize(width(), show ? 800 : 600);
    // These three are switched over from their own state rather than set from show. They start
    // hidden like the strip, so they go along with it.
    sgInfo->setVisible(!sgInfo->isVisible());
    stFrqLog->setVisible(!stFrqLog->isVisible());
    stPos->setVisible(!stPos->isVisible());
    // The extra entry is added at index 2, behind the two fixed ones, and removed from there. The
    // count test keeps the fixed entries from being removed.
    if (show)
        cbAnaType->addItem("[3] Circuit close loop");
    else if (cbAnaType->count() > 2)
        cbAnaType->removeItem(2);
}

namespace {
void LineInfo(QPlainTextEdit* memo, const BODE_DS& s) {
    memo->appendPlainText(Q(GetDeviceName(s.DevId)));
    memo->appendPlainText(QString("P2-31=%1").arg(s.nP231));
    memo->appendPlainText(QString("P2-32=%1").arg(s.nP232));
    memo->appendPlainText(QString("H1-00=%1").arg(s.nH100));
    memo->appendPlainText(QString("H1-01=%1").arg(s.nH101));
    memo->appendPlainText(QString("Sameple Rate=%1").arg(s.nSampleFrq));
    memo->appendPlainText("barcode=" +
                          QString::fromLatin1(s.BarCode.data(), static_cast<int>(strnlen(s.BarCode.data(), 16))));
    memo->appendPlainText("Time=" + Q(s.asSampleTime));
}

void Dump(QTableView* view, const BODE_DS& s) {
    static const char* kTitles[10] = {"",        "CH1 org x", "CH1 rlt X", "CH2 org y",    "CH2 rlt X",
                                      "sys_mag", "sys_phs",   "sys_frq",   "log(sys_frq)", "sys_frq_log"};
    const BODE_DS* p = &s;
    const std::int32_t nS = s.nS;
    // Column 1 is point nS. With nS = 10 and nE = 12 there are 5 columns: the names, points 10 and
    // 11, and two blank ones. The set is referred to, not copied, so it must live as long as the
    // table, and cells painted later show its current data.
    Model(view)->Set(10, std::max(1, s.nE - s.nS + 3), [p, nS](int row, int col) -> QString {
        if (col == 0) return kTitles[row];
        const std::int64_t k = nS + col - 1;
        if (k >= p->nE || k < 0) return {};
        const auto i = static_cast<std::size_t>(k);
        auto cplx = [](double re, double im) { return "[" + G(re) + "],[" + G(im) + "],"; };
        // The arrays of a set can differ in length, for instance when it was loaded rather than
        // measured; a point beyond an array's end shows 0.
        auto at = [i](const std::vector<double>& v) { return i < v.size() ? v[i] : 0.0; };
        switch (row) {
        case 0: return QString::number(k);
        case 1: return cplx(i < p->px.size() ? p->px[i] : 0, 0);
        case 2: return cplx(at(p->fftX.re), at(p->fftX.im));
        case 3: return cplx(i < p->py.size() ? p->py[i] : 0, 0);
        case 4: return cplx(at(p->fftY.re), at(p->fftY.im));
        case 5: return G(at(p->sys_mag));
        case 6: return G(at(p->sys_phs));
        case 7: return G(at(p->sys_frq));
        // Frequency 0 would give minus infinity, so it is shown as "0".
        case 8: return at(p->sys_frq) == 0 ? QString("0") : G(std::log10(at(p->sys_frq)));
        default: return G(at(p->sys_frq_log));
        }
    });
}
}  // namespace

void TSysDist_F::BitBtn3Click() { LineInfo(Memo1, bode_a); }
void TSysDist_F::BitBtn4Click() { LineInfo(Memo1, bode_b); }

void TSysDist_F::BitBtn5Click() {
    bool ok = false;
    const double x = Edit1->text().trimmed().toDouble(&ok);
    if (!ok) return ShowMsg(S("'" + Edit1->text() + "' is not a valid floating point value"));
    // Zero and negative numbers pass the check above: the logarithm of 0 prints as minus infinity
    // and that of a negative number as not-a-number.
    Memo1->appendPlainText("log(x)=" + G(std::log(x)));
    Memo1->appendPlainText("log10(x)=" + G(std::log10(x)));
    char buf[128];
    // %f writes out all digits, so an input like 1e200 needs more than the buffer; snprintf cuts
    // the line at 127 characters.
    std::snprintf(buf, sizeof buf, " log of %f is  %f \n", x, std::log(x));
    Memo1->appendPlainText(buf);
}

void TSysDist_F::BitBtn6Click() {
    // A set without data is skipped, and its table keeps what it showed before.
    if (bode_a.bReady) Dump(sgA, bode_a);
    if (bode_b.bReady) Dump(sgB, bode_b);
}

// ---------------------------------------------------------------- main window

TSysDist_F* OpenSysDistWindow(TMain_F& main) {
    // Has to be asked before opening, because the window's constructor marks the form as open.
    const bool isNew = !FormOpen(FormId::SysDist);
    TSysDist_F* form = OpenActivatedToolWindow<TSysDist_F>(main, FormId::SysDist);
    // Only a new window is sized, so one that is already open keeps the size the user gave it.
    if (auto* sub = isNew ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr)
        SizeToolWindow(sub, QSize(1000 + 16, 600 + 32));
    return form;
}

void ConnectSysDist(TMain_F& main) {
    main.openSysDist = [&main] { OpenSysDistWindow(main); };
    main.openDitFile = [&main](const std::string& fileName) {
        TSysDist_F* w = OpenSysDistWindow(main);
        // A cancelled load returns true and stays silent; the window remains open either way.
        if (!w->OpenDitFile(fileName)) ShowMsg(gLastError.get());
    };
}

}  // namespace kivo
