#include "tuning/ui/MotorDistinguish.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <vector>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "tuning/ui/MotorDistinguish_Step.h"
#include "tuning/ui/Fit.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

namespace {

constexpr const char* kSection = "MotorDistinguish_F";
constexpr int kRowHeight = 18;
// The rows of sgPart1 for a rotary and a linear motor (entry indexes).
const std::vector<int> kPart1Rotary = {9, 10, 11, 12, 13, 14, kMotorH120, 15, kMotorH133, 16, 17, 19, 20, 21};
const std::vector<int> kPart1Linear = {12, 13, 14, kMotorH120, 15, kMotorH133, 17, 19, 20, 21};

std::string Key(int entry) {
    if (entry == kMotorH120) return "H120";
    if (entry == kMotorH133) return "H133";
    char buf[8];
    std::snprintf(buf, sizeof buf, "PM%02d", entry);
    return buf;
}

// Column 1 painted as its window wants: green for input, grey for read-only rows.
class CMotorCellDelegate : public QStyledItemDelegate {
public:
    CMotorCellDelegate(TMotorDistinguish_F* form, QTableWidget* grid)
        : QStyledItemDelegate(grid), m_form(form), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        bool grey = false;
        if (index.column() != 1 || !m_form->Painted(m_grid, index.row(), &grey)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QRect r = option.rect;
        p->fillRect(r, grey ? QColor(210, 210, 217) : QColor(225, 236, 210));
        p->setPen(option.palette.color(QPalette::Highlight));
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(option.palette.color(QPalette::Text));
        p->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignVCenter | Qt::TextWordWrap, index.data().toString());
    }

private:
    TMotorDistinguish_F* m_form;
    QTableWidget* m_grid;
};

}  // namespace

TMotorDistinguish_F::TMotorDistinguish_F(QWidget* parent) : QWidget(parent) {
    setObjectName(kSection);
    setAttribute(Qt::WA_DeleteOnClose);
    m_row.fill(-1);
    BuildForm();
    askFileName = [this](bool save) {
        const QString f = save ? QFileDialog::getSaveFileName(this, QString(), QString(), "*.mts;;ALL Files(*.*)")
                               : QFileDialog::getOpenFileName(this, QString(), QString(), "*.mts;;ALL(*.*)");
        std::string name = S(f);
        if (save && !name.empty() && QFileInfo(f).suffix().isEmpty()) name += ".mts";
        return name;
    };
    runWizard = [](TMotorDistinguish_Step_F& w) { w.exec(); };
    Pars.Clear();
    Pars.valid = true;
    ShowInForm(Pars);
    SetFormOpen(FormId::MotorDistinguish, true);
}

TMotorDistinguish_F::~TMotorDistinguish_F() { FormClose(); }

QTableWidget* TMotorDistinguish_F::MakeGrid(const char* name, int rows, int nameWidth) {
    auto* g = new QTableWidget(rows, 3, this);
    g->setObjectName(name);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(kRowHeight + 2);
    // The names stay readable in any font.
    g->setColumnWidth(0, std::max(nameWidth, g->fontMetrics().horizontalAdvance("PM-00") + 10));
    // The value column holds the widest resolution the set can give (PM-02 at
    // its top with the largest interpolation factor) with the margins of the
    // cell's painting.
    const std::optional<double> widest = MotorResolution(1, 2147483648.0, 2048);
    const int valueWidth =
        std::max(110, g->fontMetrics().horizontalAdvance(Q(FormatResolution(widest.value_or(0)))) + 12);
    g->setColumnWidth(1, valueWidth);
    g->setColumnWidth(2, 280);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setMinimumWidth(g->columnWidth(0) + valueWidth + 120);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setItemDelegate(new CMotorCellDelegate(this, g));
    g->installEventFilter(this);
    g->setFixedHeight(rows * (kRowHeight + 2) + 4);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) g->setItem(r, c, new QTableWidgetItem);
    connect(g, &QTableWidget::currentCellChanged, this,
            [this, g](int row, int col, int, int) { SelectCell(g, row, col); });
    connect(g, &QTableWidget::cellClicked, this, [this, g](int row, int col) { SelectCell(g, row, col); });
    return g;
}

void TMotorDistinguish_F::BuildForm() {
    setWindowTitle("Motor Parameter Editor");
    resize(852, 631);
    // The content scrolls when the window is smaller than the grids need.
    QWidget* content = ScrollingContent(this);
    auto* outer = new QVBoxLayout(content);
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar1");
    auto tool = [&](QToolButton*& b, const char* name, const char* text, void (TMotorDistinguish_F::*fn)()) {
        b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(text);
        if (fn) connect(b, &QToolButton::clicked, this, fn);
        bar->addWidget(b);
    };
    tool(tbSave, "tbSave", "Save", &TMotorDistinguish_F::tbSaveClick);
    tool(tbOpen, "tbOpen", "Open", &TMotorDistinguish_F::tbOpenClick);
    tool(tbNewEdit, "tbNewEdit", "New", &TMotorDistinguish_F::tbNewEditClick);
    tool(tbLoadFromDrv, "tbLoadFromDrv", "Load from Drive", &TMotorDistinguish_F::tbLoadFromDrvClick);
    tool(tbWriteToDrv, "tbWriteToDrv", "Write to Drive", &TMotorDistinguish_F::tbWriteToDrvClick);
    tool(tbHelp, "tbHelp", "Help", nullptr);
    outer->addWidget(bar);
    auto* bar2 = new QHBoxLayout;
    bbRunStep = new QPushButton("Run Motor Analysis", this);
    FitCaption(bbRunStep);
    bbRunStep->setObjectName("bbRunStep");
    connect(bbRunStep, &QPushButton::clicked, this, &TMotorDistinguish_F::bbRunStepClick);
    bar2->addWidget(bbRunStep);
    bar2->addStretch();
    outer->addLayout(bar2);

    auto radio = [&](TRadioGroup*& g, const char* name, const char* title, const QStringList& items) {
        g = new TRadioGroup(this);
        g->setObjectName(name);
        g->setTitle(title);
        g->setItems(items);
        g->setItemIndex(0);
    };
    radio(rgPM_00, "rgPM_00", "PM-00", {"PM synchronous motor", "PM synchronous linear motor"});
    radio(rgPM01_X, "rgPM01_X", "PM-01.X", {"0 : A/B pulse", "1 : sin/cos signal"});
    radio(rgPM01_Y, "rgPM01_Y", "PM-01.Y Hole", {"0 : No", "1 : Yes"});
    radio(rgPM06X, "rgPM06X", "PM06.X UVW", {"0 : Same", "1 : Opposite"});
    radio(rgPM06Y, "rgPM06Y", "PM-06.Y", {"0 : Same", "1 : Opposite"});
    connect(rgPM_00, &TRadioGroup::itemIndexChanged, this, &TMotorDistinguish_F::rgPM_00Click);
    connect(rgPM01_X, &TRadioGroup::itemIndexChanged, this, &TMotorDistinguish_F::rgPM01_XClick);
    connect(rgPM01_Y, &TRadioGroup::itemIndexChanged, this, &TMotorDistinguish_F::rgPM01_YClick);

    auto title = [&](TStaticText*& t, const char* name, const QString& text) {
        t = new TStaticText(text, this);
        t->setObjectName(name);
    };
    title(stPart1, "stPart1", "Motor Parameters");
    title(stPart2, "stPart2", "Current Loop Gain");
    title(stPart3, "stPart3", "Feedback Setting");
    sgPart1 = MakeGrid("sgPart1", 14, 36);
    sgPart2 = MakeGrid("sgPart2", 4, 36);
    sgPart3 = MakeGrid("sgPart3", 1, 36);
    sgPart4 = MakeGrid("sgPart4", 5, 40);
    sgPart4->setToolTip("Read Only");

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(rgPM_00);
    left->addWidget(stPart1);
    left->addWidget(sgPart1);
    left->addWidget(stPart2);
    left->addWidget(sgPart2);
    left->addStretch();
    auto* right = new QVBoxLayout;
    auto* radios = new QHBoxLayout;
    radios->addWidget(rgPM01_X);
    radios->addWidget(rgPM01_Y);
    right->addLayout(radios);
    auto* radios2 = new QHBoxLayout;
    radios2->addWidget(rgPM06X);
    radios2->addWidget(rgPM06Y);
    right->addLayout(radios2);
    right->addWidget(sgPart3);
    right->addWidget(stPart3);
    right->addWidget(sgPart4);
    right->addStretch();
    body->addLayout(left, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    edInput = new QLineEdit(content);
    edInput->setObjectName("edInput");
    edInput->hide();
    edInput->installEventFilter(this);
    connect(edInput, &QLineEdit::textEdited, this, &TMotorDistinguish_F::edInputChange);
}

// ---------------------------------------------------------------- life cycle

void TMotorDistinguish_F::FormActivate() {
    if (m_closed) return;
    LoadCaptionsEx(this, kSection);
    LayoutRows();
}

void TMotorDistinguish_F::FormClose() {
    if (m_closed) return;
    m_closed = true;
    SetFormOpen(FormId::MotorDistinguish, false);
}

void TMotorDistinguish_F::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

// ---------------------------------------------------------------- layout

int TMotorDistinguish_F::MotorType() const { return MotorTypeOf(rgPM_00->itemIndex() == 1, rgPM01_X->itemIndex()); }

TMotorDistinguish_F::PART4_ROWS TMotorDistinguish_F::Part4Rows() const {
    const int x = rgPM01_X->itemIndex() == 1 ? 1 : 0;
    const bool linear = rgPM_00->itemIndex() == 1;
    PART4_ROWS r{};
    r.pm03 = x == 1 ? 1 : -1;
    r.resolution = 1 + x;
    r.pm10 = linear ? r.resolution + 1 : -1;
    r.p155 = r.resolution + 1 + (linear ? 1 : 0);
    return r;
}

bool TMotorDistinguish_F::Editable(const QTableWidget* grid, int row) const {
    bool grey = false;
    return Painted(grid, row, &grey) && !grey;
}

bool TMotorDistinguish_F::Painted(const QTableWidget* grid, int row, bool* grey) const {
    *grey = false;
    if (grid == sgPart1) {
        const std::vector<int>& rows = rgPM_00->itemIndex() == 1 ? kPart1Linear : kPart1Rotary;
        if (row < 0 || row >= static_cast<int>(rows.size())) return false;
        const int e = rows[static_cast<std::size_t>(row)];
        *grey = e == kMotorH120 || e == kMotorH133;
        return true;
    }
    if (grid == sgPart4) {
        const PART4_ROWS r = Part4Rows();
        if (row < 0 || row > r.p155) return false;
        *grey = row == r.resolution;
        return true;
    }
    return row >= 0 && row < grid->rowCount();
}

QString TMotorDistinguish_F::Cell(const QTableWidget* grid, int row, int col) const {
    const QTableWidgetItem* it = grid->item(row, col);
    return it ? it->text() : QString();
}

void TMotorDistinguish_F::SetCell(QTableWidget* grid, int row, int col, const QString& text) {
    if (row < 0 || row >= grid->rowCount()) return;
    grid->item(row, col)->setText(text);
}

void TMotorDistinguish_F::FillPart1() {
    const std::vector<int>& rows = Pars.IsLinear() ? kPart1Linear : kPart1Rotary;
    m_row.fill(-1);
    for (std::size_t r = 0; r < rows.size(); ++r) m_row[static_cast<std::size_t>(rows[r])] = static_cast<int>(r);
}

bool TMotorDistinguish_F::ShowInForm(MOTOR_PARA_CLASS& set) {
    m_updating = true;
    if (!set.valid) {
        m_updating = false;
        gLastError = "Show Parameters in Form Failed! :\nData is not correct! \nIt can't be shown in form!";
        return false;
    }
    auto text = [&](int entry) { return QString::number(set.value[static_cast<std::size_t>(entry)]); };
    rgPM_00->setItemIndex(set.IsLinear() ? 1 : 0);
    const std::vector<int>& rows = set.IsLinear() ? kPart1Linear : kPart1Rotary;
    m_row.fill(-1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        m_row[static_cast<std::size_t>(rows[r])] = static_cast<int>(r);
        SetCell(sgPart1, static_cast<int>(r), 1, text(rows[r]));
    }
    for (int r = 0; r < 4; ++r) SetCell(sgPart2, r, 1, text(22 + r));
    rgPM01_Y->setItemIndex(static_cast<int>((set.value[1] >> 4) & 0xF) == 1 ? 1 : 0);
    rgPM06Y->setItemIndex(static_cast<int>((set.value[6] >> 4) & 0xF) == 1 ? 1 : 0);
    SetCell(sgPart3, 0, 1, text(7));
    rgPM01_X->setItemIndex((set.value[1] & 0xF) == 1 ? 1 : 0);
    const PART4_ROWS p4 = Part4Rows();
    SetCell(sgPart4, 0, 1, text(2));
    if (p4.pm03 >= 0) SetCell(sgPart4, p4.pm03, 1, text(3));
    if (p4.pm10 >= 0) SetCell(sgPart4, p4.pm10, 1, text(10));
    SetCell(sgPart4, p4.p155, 1, text(kMotorP155));
    rgPM06X->setItemIndex((set.value[6] & 0xF) == 1 ? 1 : 0);
    rgPM_00Click();
    rgPM01_YClick();
    rgPM01_XClick();
    LayoutRows();
    m_updating = false;
    return true;
}

void TMotorDistinguish_F::LayoutRows() {
    const bool linear = rgPM_00->itemIndex() == 1;
    const std::string s = linear ? "_L" : "_M";
    auto desc = [&](int entry, bool suffixed) { return Q(GetCaption(kSection, Key(entry) + (suffixed ? s : ""), "")); };
    const std::vector<int>& rows = linear ? kPart1Linear : kPart1Rotary;
    m_row.fill(-1);
    for (int r = 0; r < sgPart1->rowCount(); ++r) {
        if (r < static_cast<int>(rows.size())) {
            const int e = rows[static_cast<std::size_t>(r)];
            m_row[static_cast<std::size_t>(e)] = r;
            SetCell(sgPart1, r, 0, Q(MOTOR_PARA_CLASS::GetParName(e)));
            SetCell(sgPart1, r, 2, desc(e, e != kMotorH120 && e != kMotorH133));
        } else {
            for (int c = 0; c < 3; ++c) SetCell(sgPart1, r, c, QString());
        }
    }
    for (int r = 0; r < 4; ++r) {
        SetCell(sgPart2, r, 0, Q(MOTOR_PARA_CLASS::GetParName(22 + r)));
        SetCell(sgPart2, r, 2, desc(22 + r, true));
    }
    SetCell(sgPart3, 0, 0, "PM-07");
    SetCell(sgPart3, 0, 2, desc(7, false));

    const int c = MotorType();
    const int x = rgPM01_X->itemIndex() == 1 ? 1 : 0;
    const PART4_ROWS p4 = Part4Rows();
    SetCell(sgPart4, 0, 0, "PM-02");
    SetCell(sgPart4, 0, 2, Q(GetCaption(kSection, "PM02_" + std::to_string(c), "")));
    if (p4.pm03 >= 0) {
        SetCell(sgPart4, p4.pm03, 0, "PM-03");
        SetCell(sgPart4, p4.pm03, 2, Q(GetCaption(kSection, "PM03_" + std::to_string(x), "")));
    }
    SetCell(sgPart4, p4.resolution, 0, QString());
    SetCell(sgPart4, p4.resolution, 2, Q(GetCaption(kSection, "PMCV_" + std::to_string(c), "")));
    if (p4.pm10 >= 0) {
        SetCell(sgPart4, p4.pm10, 0, "PM-10");
        SetCell(sgPart4, p4.pm10, 2, Q(GetCaption(kSection, "PM10_L", "")));
    }
    CalcFeedbackResolution();

    if (!Pars.SetValue(2, S(Cell(sgPart4, 0))) || (RowOf(12) >= 0 && !Pars.SetValue(12, S(Cell(sgPart1, RowOf(12)))))) {
        ShowMsg(gLastError.get());
        return;
    }
    // The range shown is the range the checks of P1-55 use.
    const MOTOR_SPEED_LIMIT l = ApplyEditorSpeedLimit(Pars, c);
    // PM-02 = 0 on a rotary motor gives no limit to show.
    std::string p155 = GetCaption(kSection, "P155", "");
    if (l.ok) p155 += " 10~" + std::to_string(l.limit) + l.unit;
    SetCell(sgPart4, p4.p155, 0, "P1-55");
    SetCell(sgPart4, p4.p155, 2, Q(p155));
    for (int r = p4.p155 + 1; r < sgPart4->rowCount(); ++r)
        for (int k = 0; k < 3; ++k) SetCell(sgPart4, r, k, QString());
    sgPart1->viewport()->update();
    sgPart4->viewport()->update();
}

void TMotorDistinguish_F::CalcFeedbackResolution() {
    const PART4_ROWS p4 = Part4Rows();
    const QString t = Cell(sgPart4, 0).trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) {
        ShowMsg("Input error! \n" + NotFloatMsg(S(t)));
        return;
    }
    double n = 0;
    if (p4.pm03 >= 0) {
        const QString nt = Cell(sgPart4, p4.pm03).trimmed();
        const int ni = nt.toInt(&ok);
        if (!ok) {
            ShowMsg("Input error! \n" + NotIntegerMsg(S(nt)));
            return;
        }
        n = ni;
    }
    const std::optional<double> q = MotorResolution(MotorType(), v, n);
    SetCell(sgPart4, p4.resolution, 1, q ? Q(FormatResolution(*q)) : QString());
}

bool TMotorDistinguish_F::CollectFromForm(MOTOR_PARA_CLASS& set) {
    auto from = [&](int entry, const QTableWidget* grid, int row) { return set.SetValue(entry, S(Cell(grid, row))); };
    set.SetValue(0, std::to_string(rgPM_00->itemIndex()));
    FillPart1();
    for (int e : {12, 13, 14, 15})
        if (!from(e, sgPart1, RowOf(e))) return false;
    if (!set.IsLinear())
        for (int e : {9, 10, 11, 16})
            if (!from(e, sgPart1, RowOf(e))) return false;
    for (int e : {17, 19, 20, 21})
        if (!from(e, sgPart1, RowOf(e))) return false;
    for (int r = 0; r < 4; ++r)
        if (!from(22 + r, sgPart2, r)) return false;
    const int x = rgPM01_X->itemIndex() == 1 ? 1 : 0;
    const int y = rgPM01_Y->itemIndex() == 1 ? 1 : 0;
    set.SetValue(1, std::to_string(x + 16 * y));
    set.SetValue(6, std::to_string((rgPM06X->itemIndex() == 1 ? 1 : 0) + 16 * (rgPM06Y->itemIndex() == 1 ? 1 : 0)));
    if (y == 1 && !from(7, sgPart3, 0)) return false;
    const PART4_ROWS p4 = Part4Rows();
    if (!from(2, sgPart4, 0)) return false;
    if (p4.pm03 >= 0 && !from(3, sgPart4, p4.pm03)) return false;
    if (p4.pm10 >= 0 && !from(10, sgPart4, p4.pm10)) return false;
    ApplyEditorSpeedLimit(set, MotorType());
    if (!from(kMotorP155, sgPart4, p4.p155)) return false;
    set.valid = true;
    return true;
}

// ---------------------------------------------------------------- radio groups

void TMotorDistinguish_F::rgPM_00Click() {
    if (!m_updating) {
        Pars.SetValue(0, std::to_string(rgPM_00->itemIndex()));
        if (!ShowInForm(Pars)) ShowMsg(gLastError.get());
    }
    HideEditor();
    sgPart1->viewport()->update();
    sgPart4->viewport()->update();
}

void TMotorDistinguish_F::rgPM01_XClick() {
    const int x = rgPM01_X->itemIndex() == 1 ? 1 : 0;
    if (!m_updating) {
        const int y = rgPM01_Y->itemIndex() == 1 ? 1 : 0;
        Pars.SetValue(1, std::to_string(x + 16 * y));
        if (!ShowInForm(Pars)) ShowMsg(gLastError.get());
    }
    HideEditor();
    sgPart4->viewport()->update();
    if (x == 1) SetCell(sgPart4, 1, 1, QString::number(Pars.value[3]));
    CalcFeedbackResolution();
}

void TMotorDistinguish_F::rgPM01_YClick() {
    const bool y = rgPM01_Y->itemIndex() == 1;
    rgPM06Y->setVisible(y);
    sgPart3->setVisible(y);
}

// ---------------------------------------------------------------- in-place editor

void TMotorDistinguish_F::HideEditor() {
    edInput->hide();
    m_editGrid = nullptr;
    m_editRow = -1;
}

void TMotorDistinguish_F::SelectCell(QTableWidget* grid, int row, int col) {
    if (col != 1 || !Editable(grid, row)) {
        if (grid == sgPart4 && row == Part4Rows().resolution) sgPart4->setToolTip("Read Only");
        HideEditor();
        return;
    }
    grid->setToolTip(QString());
    m_editGrid = grid;
    m_editRow = row;
    const QRect cell = grid->visualItemRect(grid->item(row, 1));
    const QPoint at = grid->viewport()->mapTo(edInput->parentWidget(), cell.topLeft());
    edInput->setGeometry(QRect(at, QSize(grid->columnWidth(1), kRowHeight + 2)));
    edInput->setText(Cell(grid, row));
    edInput->show();
    edInput->raise();
}

void TMotorDistinguish_F::edInputChange() {
    if (!m_editGrid) return;
    m_haveValues = true;
    SetCell(m_editGrid, m_editRow, 1, edInput->text());
    if (m_editGrid == sgPart4) CalcFeedbackResolution();
}

bool TMotorDistinguish_F::eventFilter(QObject* o, QEvent* e) {
    if (o == edInput && e->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && m_editGrid) m_editGrid->setFocus();
        return false;
    }
    auto* grid = qobject_cast<QTableWidget*>(o);
    if (!grid || e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    const QString t = static_cast<QKeyEvent*>(e)->text();
    if (t.size() != 1 || !(t[0].isDigit() || t[0] == '-')) return false;
    if (m_editGrid != grid || !edInput->isVisible()) return true;  // a row that takes no input: nothing happens
    edInput->setFocus();
    edInput->setText(t);
    edInput->setCursorPosition(1);
    edInputChange();
    return true;
}

// ---------------------------------------------------------------- commands

void TMotorDistinguish_F::tbSaveClick() {
    const std::string f = askFileName(true);
    if (f.empty()) return;
    if (!CollectFromForm(Pars) || !Pars.SaveMtsFile(f)) return ShowMsg(gLastError.get());
    ShowMsg(GetFormMsg(kSection, 1, "Save Files OK!"));
}

void TMotorDistinguish_F::tbOpenClick() {
    const std::string f = askFileName(false);
    if (f.empty()) return;
    if (!Pars.OpenMtsFile(f)) return ShowMsg(gLastError.get());
    m_haveValues = true;
    if (!ShowInForm(Pars)) return ShowMsg(gLastError.get());
    ShowMsg(GetFormMsg(kSection, 2, "Open Files OK!"));
}

void TMotorDistinguish_F::tbNewEditClick() {
    Pars.Clear();
    Pars.valid = true;
    m_haveValues = false;
    if (!ShowInForm(Pars)) ShowMsg(gLastError.get());
}

void TMotorDistinguish_F::tbLoadFromDrvClick() {
    HideEditor();
    LoadFromDrive();
}

void TMotorDistinguish_F::LoadFromDrive() {
    if (!Pars.ReadFromDrive()) return ShowMsg(gLastError.get());
    m_haveValues = true;
    if (!ShowInForm(Pars)) ShowMsg(gLastError.get());
}

void TMotorDistinguish_F::tbWriteToDrvClick() {
    // The defaults the form opens with (or New gives) are no motor's data:
    // writing them would overwrite the drive's motor parameters.
    if (!m_haveValues)
        return ShowMsg(GetFormMsg(kSection, 4,
                                  "Nothing was written: the form holds no motor's data yet. Load the parameters "
                                  "from the drive, open a file or type the values first!"));
    if (!CollectFromForm(Pars) || !Pars.WriteToDrive()) return ShowMsg(gLastError.get());
    ShowMsg(GetFormMsg(kSection, 3, "Write To Servo OK!"));
}

void TMotorDistinguish_F::bbRunStepClick() {
    if (!LockCom(COMLOCK_TOOL_FORMS)) return ShowMsg(gLastError.get());
    DeviceID d;
    const bool ok = GetComm()->GetDeviceCode(&d);
    UnlockCom();
    if (!ok) return ShowMsg(gLastError.get());
    Pars.device = d;
    {
        // The wizard checks P1-55 by its own rule; the editor's comes back with the form.
        ResetSpeedLimitRange(Pars);
        TMotorDistinguish_Step_F wizard(&Pars, this);
        wizard.GoToStep(0);
        runWizard(wizard);
    }
    LoadFromDrive();
}

// ---------------------------------------------------------------- main window

TMotorDistinguish_F* OpenMotorDistinguishWindow(TMain_F& main) {
    const bool isNew = !FormOpen(FormId::MotorDistinguish);
    TMotorDistinguish_F* form = OpenActivatedToolWindow<TMotorDistinguish_F>(main, FormId::MotorDistinguish);
    if (auto* sub = isNew ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr)
        SizeToolWindow(sub, QSize(852 + 16, 631 + 32));
    return form;
}

void ConnectMotorDistinguish(TMain_F& main) {
    main.openMotorEditor = [&main] { OpenMotorDistinguishWindow(main); };
}

}  // namespace kivo
