// The cam editor's 3-polynomial page: the point grid with its kind combo and
// pop-up menu, the chart in which points are hovered, dragged, inserted and
// deleted, the detail grid, OK and the sampling into the cam table, and the
// page's developer buttons. The chart is drawn once into an image; the
// pointer's mark is painted over it.
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "ecam/Poly3Edit.h"
#include "ecam/Poly3Sample.h"
#include "ecam/ui/E_CAM.h"
#include "platform/process/ProgramDir.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

// A column whose cells no text editor opens on, whatever the grid's edit triggers.
class CNoEditorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With a null editor the view starts no editing. BuildPoly3Page() sets this on the index and
    // kind columns of sgM, where sgMSelectCell() alone would not be enough, as it switches the
    // triggers of the whole grid.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The low byte is red and the third byte is blue: 0xFF0000 gives pure blue, 0x00FFFF yellow.
QColor Bgr(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

std::string Cell(const QTableWidget* t, int r, int c) {
    const QTableWidgetItem* it = t->item(r, c);
    return it ? S(it->text()) : std::string();
}
// Makes the item if the cell has none. Setting the text fires itemChanged, so writing a kind cell
// of sgM also runs the handler that keeps cbPoly2Curve in step.
void SetCell(QTableWidget* t, int r, int c, const std::string& text) {
    QTableWidgetItem* it = t->item(r, c);
    if (!it) t->setItem(r, c, it = new QTableWidgetItem);
    it->setText(Q(text));
}

}  // namespace

// The chart of the curve: the cached image and the pointer's mark over it.
class Poly3View : public QWidget {
public:
    // The view takes its fixed size from imgP3, so the image must exist before the view is made.
    // As the image is drawn unscaled at the origin, mouse positions are image positions and need
    // no conversion.
    explicit Poly3View(TE_CAM_F* form) : QWidget(form), m_form(form) {
        // Without tracking, moves would arrive only while a button is down and hovering would not
        // work.
        setMouseTracking(true);
        setFixedSize(form->imgP3.size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, m_form->imgP3);
        // A negative MarkX means no mark; DrawPoly3() sets it after each redraw until the pointer
        // finds a new place.
        if (m_form->MarkX < 0) return;
        if (!m_form->bmpMark.isNull()) {
            p.drawImage(m_form->MarkX, m_form->MarkY, m_form->bmpMark);
        } else {
            // Stands in when the mark's bitmap could not be loaded. MarkX and MarkY lie 4 pixels
            // left of and above the curve point, so the 8 pixel frame is centred on it.
            p.setPen(Qt::black);
            p.setBrush(Qt::NoBrush);
            p.drawRect(m_form->MarkX, m_form->MarkY, 8, 8);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        m_form->imgP3MouseDown(e->button(), static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
        // The press handler comes first: it fills PrepPoint and nInsertIdx, which the menu's
        // Insert and Delete use.
        if (e->button() == Qt::RightButton) m_form->pmPoly3->popup(e->globalPosition().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_form->imgP3MouseMove(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
    }
    // Called for the release of whichever button; imgP3MouseUp() does nothing unless a drag is
    // running.
    void mouseReleaseEvent(QMouseEvent*) override { m_form->imgP3MouseUp(); }
    // The right press opened the chart's own menu: the window's menu stays shut.
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }

private:
    TE_CAM_F* m_form;
};

// A combo box that reports its drop-down and close-up.
class DropCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Each hook may be left empty and is then skipped.
    std::function<void()> onDropDown, onCloseUp, onEnter;
    void showPopup() override {
        // Runs before the list is opened, so a hook that widens the box has done so by the time
        // the list takes its place and width.
        if (onDropDown) onDropDown();
        m_dropped = true;
        QComboBox::showPopup();
    }
    // Hiding the box (also while its window is destroyed) closes no list that was not open.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (!m_dropped) return;
        m_dropped = false;
        if (onCloseUp) onCloseUp();
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        if (onEnter) onEnter();
        QComboBox::enterEvent(e);
    }

private:
    bool m_dropped = false;
};

// Returns the plain QComboBox type, so callers need not know DropCombo; the hooks can be set only
// through here. The parent owns the box, and a null function is a valid hook.
QComboBox* NewDropCombo(QWidget* parent, std::function<void()> down, std::function<void()> up,
                        std::function<void()> enter) {
    auto* c = new DropCombo(parent);
    c->onDropDown = std::move(down);
    c->onCloseUp = std::move(up);
    c->onEnter = std::move(enter);
    return c;
}

// Builds the widgets in dependency order: image before view, grid before the combo that lives in
// its viewport. The signals are connected last, so filling in the start values runs no handler.
void TE_CAM_F::BuildPoly3Page() {
    auto* poly = new QVBoxLayout(tsPoly3);
    auto* top = new QHBoxLayout;
    cbAssignCMN = new QCheckBox("Assign CMN", tsPoly3);
    cbAssignCMN->setObjectName("cbAssignCMN");
    cbAssignCMN->setChecked(true);
    edAssignCMN = new QLineEdit("10", tsPoly3);
    edAssignCMN->setObjectName("edAssignCMN");
    edSapRate = new QLineEdit("5", tsPoly3);
    edSapRate->setObjectName("edSapRate");
    for (QLineEdit* e : {edAssignCMN, edSapRate}) e->setFixedWidth(60);
    bbSampToTbl = new QPushButton("Start Sample", tsPoly3);
    bbSampToTbl->setObjectName("bbSampToTbl");
    top->addWidget(cbAssignCMN);
    top->addWidget(edAssignCMN);
    top->addWidget(new QLabel("Sample deg.", tsPoly3));
    top->addWidget(edSapRate);
    top->addWidget(bbSampToTbl);
    top->addStretch();
    poly->addLayout(top);

    // The chart over the grids: the page scrolls down rather than sideways.
    auto* body = new QVBoxLayout;
    auto* grids = new QTabWidget(tsPoly3);
    grids->setObjectName("pcPoly3Grid");
    auto* sga = new QWidget;
    sga->setObjectName("tsPoly3_SGA");
    auto* sgb = new QWidget;
    sgb->setObjectName("tsPoly3_SGB");
    grids->addTab(sga, "Points");
    grids->addTab(sgb, "Details");
    // Row 0 holds the titles, so point p sits in row p + 1. The title row is written by
    // SetPoly3Grid(), which also sets the row count.
    sgM = new QTableWidget(1, 6, sga);
    sgM->setObjectName("sgM");
    sgM->horizontalHeader()->hide();
    sgM->verticalHeader()->hide();
    sgM->setMouseTracking(true);
    sgM->viewport()->setMouseTracking(true);
    // A table gets its mouse events on the viewport and its key events on itself, so the form's
    // event filter is installed on both.
    sgM->viewport()->installEventFilter(this);
    sgM->installEventFilter(this);
    sgM->setContextMenuPolicy(Qt::CustomContextMenu);
    const int widths[] = {44, 44, 56, 112, 40, 40};
    for (int c = 0; c < 6; ++c) sgM->setColumnWidth(c, widths[c]);
    sgM->verticalHeader()->setDefaultSectionSize(20);
    sgM->setItemDelegateForColumn(0, new CNoEditorDelegate(sgM));
    sgM->setItemDelegateForColumn(3, new CNoEditorDelegate(sgM));
    (new QVBoxLayout(sga))->addWidget(sgM);
    sgM2 = new QTableWidget(1, 6, sgb);
    sgM2->setObjectName("sgM2");
    sgM2->horizontalHeader()->hide();
    sgM2->verticalHeader()->hide();
    sgM2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(sgb))->addWidget(sgM2);
    grids->setMinimumHeight(150);

    pcPoly3Rlt = new QTabWidget(tsPoly3);
    pcPoly3Rlt->setObjectName("pcPoly3Rlt");
    tsCubicImg = new QWidget;
    tsCubicImg->setObjectName("tsCubicImg");
    tsCubicSampTBL = new QWidget;
    tsCubicSampTBL->setObjectName("tsCubicSampTBL");
    pcPoly3Rlt->addTab(tsCubicImg, "Curve");
    pcPoly3Rlt->addTab(tsCubicSampTBL, "Table");
    auto* sampled = new QVBoxLayout(tsCubicSampTBL);
    tablePoly = new QWidget(tsCubicSampTBL);
    (new QVBoxLayout(tablePoly))->setContentsMargins(0, 0, 0, 0);
    sampled->addWidget(tablePoly);
    sampled->addStretch();
    imgP3 = QImage(462, 235, QImage::Format_RGB32);  // room for the limit boxes right of the chart
    imgP3.fill(Bgr(0x99CCCC));
    const QImage mark(Q(GetProgramDir() + "/icons/pos1.bmp"));
    // A missing file leaves bmpMark null, and the view then draws a plain frame instead.
    bmpMark = mark.isNull() ? QImage() : mark.convertToFormat(QImage::Format_ARGB32);
    // The form goes in as constructor argument because the view reads and calls it; the widget is
    // moved under the tab page right after.
    poly3View = new Poly3View(this);
    poly3View->setParent(tsCubicImg);
    poly3View->setObjectName("imgP3");
    edMaxV = new QLineEdit("100000", poly3View);
    edMaxV->setObjectName("edMaxV");
    edMinV = new QLineEdit("0", poly3View);
    edMinV->setObjectName("edMinV");
    for (QLineEdit* e : {edMaxV, edMinV}) e->setFixedWidth(50);
    edMaxV->move(kPoly3Chart.right + 28, std::max(0, kPoly3Chart.top - 10));
    edMinV->move(kPoly3Chart.right + 28, kPoly3Chart.bottom - 18);
    auto* img = new QVBoxLayout(tsCubicImg);
    img->addWidget(poly3View);
    img->addStretch();
    body->addWidget(pcPoly3Rlt, 0, Qt::AlignLeft);
    body->addWidget(grids, 1);
    poly->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    bbCreatePoly3 = new QPushButton("OK", tsPoly3);
    bbCreatePoly3->setObjectName("bbCreatePoly3");
    stPoly3Inf1 = new QLabel("", tsPoly3);
    stPoly3Inf1->setObjectName("stPoly3Inf1");
    stPoly3Inf2 = new QLabel("", tsPoly3);
    stPoly3Inf2->setObjectName("stPoly3Inf2");
    // The two labels stay hidden, though imgP3MouseMove() keeps writing the hover state into them.
    stPoly3Inf1->hide();
    stPoly3Inf2->hide();
    bottom->addWidget(bbCreatePoly3);
    bottom->addWidget(stPoly3Inf1);
    bottom->addWidget(stPoly3Inf2);
    bottom->addStretch();
    poly->addLayout(bottom);

    // The hint beside the angle columns: how a handle angle sets the slope.
    paHint = new QLabel(tsPoly3);
    paHint->setObjectName("paHint");
    const QPixmap hint(Q(GetProgramDir() + "/icons/poly3hint.bmp"));
    if (hint.isNull())
        paHint->setText("m1, m2: handle angles in degrees\n90 / 270: flat,  45: rising,  135: falling");
    else
        paHint->setPixmap(hint);
    paHint->setFrameShape(QFrame::Box);
    paHint->setAutoFillBackground(true);
    paHint->hide();

    // As a child of the viewport the box is placed in the same coordinates as the cells and is
    // clipped with them. It grows to 120 pixels while the list is open and shrinks back to the
    // column width when it closes.
    cbPoly2Curve = NewDropCombo(
        sgM->viewport(), [this] { cbPoly2Curve->setFixedWidth(120); },
        [this] { cbPoly2Curve->setFixedWidth(sgM->columnWidth(3)); }, nullptr);
    cbPoly2Curve->setObjectName("cbPoly2Curve");
    // The position in kPoly3KindTexts becomes the list index, which is what Poly3KindItem() and
    // Poly3SetKind() work with.
    for (const char* t : kPoly3KindTexts) cbPoly2Curve->addItem(t);
    cbPoly2Curve->hide();

    // Two menus with different reach: the chart's menu changes Poly3 at once, while the grid's
    // menu changes only the texts in sgM until OK reads them.
    pmPoly3 = new QMenu(this);
    pmInsert = pmPoly3->addAction("Insert");
    pmInsert->setObjectName("pmInsert");
    Delete1 = pmPoly3->addAction("Delete");
    Delete1->setObjectName("Delete1");
    pmGrid = new QMenu(this);
    Insert1 = pmGrid->addAction("Insert");
    Insert1->setObjectName("Insert1");
    Delete2 = pmGrid->addAction("Delete");
    Delete2->setObjectName("Delete2");

    connect(bbCreatePoly3, &QPushButton::clicked, this, [this] { bbCreatePoly3Click(); });
    // The lambda drops the checked flag that clicked carries; connected directly, it could land in
    // the show parameter.
    connect(bbSampToTbl, &QPushButton::clicked, this, [this] { bbSampToTblClick(); });
    // Clicked does not fire on setChecked(), so code that sets the box, such as DrawPoly3(), has
    // to call the handler itself.
    connect(cbAssignCMN, &QCheckBox::clicked, this, [this] { cbAssignCMNClick(); });
    connect(pmInsert, &QAction::triggered, this, [this] { pmInsertClick(); });
    connect(Delete1, &QAction::triggered, this, [this] { Delete1Click(); });
    connect(Insert1, &QAction::triggered, this, [this] { Insert1Click(); });
    connect(Delete2, &QAction::triggered, this, [this] { Delete2Click(); });
    connect(sgM, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmGrid->popup(sgM->viewport()->mapToGlobal(at)); });
    connect(sgM, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { sgMSelectCell(row, col); });
    // A click on the kind cell that is already current brings the list back over it.
    connect(sgM, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // currentCellChanged stays silent for a click on the current cell, so this is the only way
        // back to a list that was hidden meanwhile.
        if (col == 3 && cbPoly2Curve->isHidden()) sgMSelectCell(row, col);
    });
    // The list over a kind cell always shows the kind the cell holds, whoever rewrote it.
    connect(sgM, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (it->column() != 3 || it->row() != nPolyComboRow || cbPoly2Curve->isHidden()) return;
        // A row that became the last one, for instance after a delete, has no curve piece after it
        // and so takes no kind list.
        if (it->row() >= sgM->rowCount() - 1) {
            cbPoly2Curve->hide();
            return;
        }
        cbPoly2Curve->setCurrentIndex(Poly3KindItem(it->text().toStdString()));
    });
    // Activated fires for a choice by the user and not for setCurrentIndex(), so the itemChanged
    // handler above cannot set off a loop with cbPoly2CurveChange().
    connect(cbPoly2Curve, qOverload<int>(&QComboBox::activated), this, [this] { cbPoly2CurveChange(); });
}

// Edit1 feeds the slope button and edInitPos the quick table button, while sgV1 is filled by
// BitBtn9Click(). None of the inputs is checked before its button is pressed.
void TE_CAM_F::BuildPoly3DevPage() {
    auto* dev = new QVBoxLayout(tsPolyProp);
    auto* row1 = new QHBoxLayout;
    BitBtn9 = new QPushButton("Show M1, M2", tsPolyProp);
    BitBtn9->setObjectName("BitBtn9");
    Edit1 = new QLineEdit("45", tsPolyProp);
    Edit1->setObjectName("Edit1");
    BitBtn10 = new QPushButton("Slope", tsPolyProp);
    BitBtn10->setObjectName("BitBtn10");
    edInitPos = new QLineEdit("0", tsPolyProp);
    edInitPos->setObjectName("edInitPos");
    BitBtn7 = new QPushButton(">>>>", tsPolyProp);
    BitBtn7->setObjectName("BitBtn7");
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn9, Edit1, BitBtn10, edInitPos, BitBtn7}) row1->addWidget(w);
    row1->addStretch();
    dev->addLayout(row1);
    sgV1 = new QTableWidget(1, 5, tsPolyProp);
    sgV1->setObjectName("sgV1");
    dev->addWidget(sgV1);
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
}

// ---------------------------------------------------------------- grid and chart

std::vector<Poly3Row> TE_CAM_F::Poly3GridTexts() const {
    std::vector<Poly3Row> rows;
    // Starts below the titles and leaves out the index column: entries 0 to 4 of a row are Theta,
    // R, Curve Type, m1 and m2, as typed and unchecked.
    for (int r = 1; r < sgM->rowCount(); ++r) {
        Poly3Row row;
        for (int c = 0; c < 5; ++c) row[static_cast<std::size_t>(c)] = Cell(sgM, r, c + 1);
        rows.push_back(row);
    }
    return rows;
}

// Replaces the whole content of sgM, index column included, so a "<==" marker and texts not yet
// taken over by OK are lost unless they are part of rows.
void TE_CAM_F::SetPoly3Grid(const std::vector<Poly3Row>& rows) {
    sgM->setRowCount(static_cast<int>(rows.size()) + 1);
    const char* titles[] = {"", "Theta", "R", "Curve Type", "m1", "m2"};
    for (int c = 0; c < 6; ++c) SetCell(sgM, 0, c, titles[c]);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        SetCell(sgM, r + 1, 0, std::to_string(r));
        for (int c = 0; c < 5; ++c)
            SetCell(sgM, r + 1, c + 1, rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    }
    // After a delete the marked row may be gone: with 5 points left, a mark on 5 falls back to 4,
    // the last valid index.
    nMarkRow = std::min(nMarkRow, static_cast<int>(rows.size()) - 1);
}

// The grid shows the curve first, then the check box and its number are carried into Poly3, and
// the drawing comes last because it depends on that step setting.
void TE_CAM_F::Init3Poly() {
    SetPoly3Grid(Poly3GridRows(Poly3));
    cbAssignCMNClick();
    DrawPoly3();
}

// One power of ten per decimal place: index 2 gives 100. No selection (-1) counts as 0 and gives
// 1.
double TE_CAM_F::Poly3Factor() const { return std::trunc(std::pow(10.0, std::max(0, cbP519->currentIndex()))); }

// Paints over the entire image, so the previous curve is gone afterwards and DrawPoly3() must call
// it before drawing.
void TE_CAM_F::DrawPoly3Backgrd() {
    QPainter p(&imgP3);
    const Poly3Rect& r = kPoly3Chart;
    p.fillRect(imgP3.rect(), Bgr(0x99CCCC));
    // A QRect made from two points includes both corners, hence the - 1 on the right and the
    // bottom.
    p.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), Bgr(0xBCD2E9));
    // Every second 10 pixel band is tinted: b = 1 covers left + 10 to left + 19, b = 35 ends at
    // left + 359.
    for (int b = 1; b <= 35; b += 2)
        p.fillRect(QRect(QPoint(r.left + 10 * b, r.top), QPoint(r.left + 10 * b + 9, r.bottom - 1)), Bgr(0xDADAED));
    QFont f = p.font();
    f.setPointSize(7);
    p.setFont(f);
    const int asc = p.fontMetrics().ascent();
    p.setPen(Qt::black);
    // drawText() takes the baseline, so the ascent is added to a position meant as the top edge of
    // the text.
    p.drawText(r.right + 2, r.top - 7 + asc, "max");
    p.drawText(r.right + 2, r.bottom - 10 + asc, "min");
    edMaxV->move(r.right + 28, std::max(0, r.top - 10));
    edMinV->move(r.right + 28, r.bottom - 18);
    for (int i = 0; i <= 12; ++i) {
        // One pixel stands for one degree: i = 3 is drawn 90 pixels from the left edge and
        // labelled 90, i = 12 closes the turn at 360.
        const int x = r.left + 30 * i;
        p.setPen(QPen(Bgr(0xC0C0C0), 1, Qt::DotLine));
        p.drawLine(x, r.top, x, r.bottom);
        p.setPen(QPen(Bgr(0xFF0000), 1, Qt::SolidLine));
        p.drawLine(x, r.bottom, x, r.bottom + 5);
        p.setPen(Qt::black);
        p.drawText(x - 7, r.bottom + 5 + asc, QString::number(30 * i));
    }
}

// Recalculates the detail points and brings image, detail grid, step box and mark in line with
// Poly3. sgM is left alone; callers that change points update it themselves. On failure the empty
// background stays, gLastError tells why, and the detail grid keeps its old rows.
bool TE_CAM_F::DrawPoly3() {
    DrawPoly3Backgrd();
    if (!Poly3.CalcDetail()) {
        gLastError = "DrawPoly3() failed! :\n" + gLastError.get();
        poly3View->update();
        return false;
    }
    // While a point is dragged the value range stays as it was at the press. Fitting it on every
    // move would shift the scale under the pointer and make the point run away from it.
    if (m_keepRange) {
        Poly3.dMaxPos = m_dragScale.maxPos;
        Poly3.dMinPos = m_dragScale.minPos;
    } else {
        Poly3.FindMaxMin();
    }
    const Poly3Scale sc = Poly3ScaleOf(Poly3);
    {
        // The block ends the painter on imgP3 before the view is asked to paint from that image.
        QPainter p(&imgP3);
        QPolygon line;
        for (const POLY3_POINT& d : Poly3.pDetail) line << QPoint(sc.X(d.dDeg), sc.Y(d.dPos));
        p.setPen(QPen(Bgr(0xFF0000), 1));
        p.drawPolyline(line);
        p.setPen(Qt::NoPen);
        p.setBrush(Bgr(0x00FFFF));
        for (const POLY3_POINT& pt : Poly3.pPoint) {
            // Unlike the curve, the squares start from the unrounded position. The corners are
            // inclusive: x = 100.6 gives 98 to 102, a square 5 pixels wide.
            const double x = kPoly3Chart.left + sc.x * pt.dDeg, y = kPoly3Chart.top + (sc.maxPos - pt.dPos) * sc.y;
            p.drawRect(QRect(QPoint(static_cast<int>(std::trunc(x - 2)), static_cast<int>(std::trunc(y - 2))),
                             QPoint(static_cast<int>(std::trunc(x + 2)), static_cast<int>(std::trunc(y + 2)))));
        }
    }
    // The factor follows the decimal places chosen in cbP519, so the details are shown at the same
    // scale as the samples.
    const auto rows = Poly3DetailRows(Poly3, Poly3Factor());
    sgM2->setRowCount(static_cast<int>(rows.size()) + 1);
    const char* titles[] = {"", "deg", "pos", "m1,ang1", "m2,ang2"};
    for (int c = 0; c < 5; ++c) SetCell(sgM2, 0, c, titles[c]);
    for (int k = 0; k < static_cast<int>(rows.size()); ++k)
        for (int c = 0; c < 5; ++c)
            SetCell(sgM2, k + 1, c, rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)]);
    const bool assigned = !Poly3.bAutoStep;
    // setChecked() does not emit clicked, so the handler is called by hand. The comparison keeps
    // it from running on every redraw.
    if (cbAssignCMN->isChecked() != assigned) {
        cbAssignCMN->setChecked(assigned);
        cbAssignCMNClick();
    }
    // Comes after the handler, which reads this box, so the text ends up as the number Poly3
    // really holds.
    edAssignCMN->setText(QString::number(Poly3.nStepNo));
    // The mark belonged to a spot on the old curve, so it is hidden until the pointer moves again.
    MarkX = MarkY = -1;
    poly3View->update();
    return true;
}

// Carries the check box and its number into Poly3. A refused number leaves nStepNo unchanged,
// although bAutoStep has switched already.
void TE_CAM_F::cbAssignCMNClick() {
    Poly3.bAutoStep = !cbAssignCMN->isChecked();
    if (cbAssignCMN->isChecked()) {
        std::int32_t n = 0;
        std::string why;
        // why stays empty when the text is a number but out of range: 12000 parses, fails the
        // limit and gets the message below, while a text that is no number brings its own reason.
        if (CamParseInt(S(edAssignCMN->text()), n, why) && n >= 0 && n <= 10000)
            Poly3.nStepNo = n;
        else
            ShowMsg(why.empty() ? "The number of sub-points must be 0..10000." : why);
    } else {
        Poly3.FindMCD_DEG();
    }
}

// Works in two modes: with a drag running it moves the grabbed point and lets grid, chart and cam
// table follow; otherwise it records what lies under the pointer in hover. A later press, drag or
// menu command relies on that record.
void TE_CAM_F::imgP3MouseMove(int x, int y) {
    const Poly3Scale sc = Poly3ScaleOf(Poly3);
    if (bPolyDrag) {
        double maxV = 0, minV = 0;
        std::string why;
        // The limits are read on each move, so an edited box counts at once. A bad number only
        // sets gLastError, since a message box for every move would block the drag.
        if (!CamParseFloat(S(edMaxV->text()), maxV, why) || !CamParseFloat(S(edMinV->text()), minV, why)) {
            gLastError = "imgP3MouseMove() failed! :\n" + why;
            return;
        }
        // Uses the scale frozen at the press and the point last hovered; false means there is
        // nothing to redraw.
        if (!Poly3Drag(Poly3, m_dragScale, hover.idxA, x, y, maxV, minV)) return;
        const POLY3_POINT& p = Poly3.pPoint[static_cast<std::size_t>(hover.idxA)];
        SetCell(sgM, hover.idxA + 1, 2, CamFloatText(p.dPos));
        SetCell(sgM, hover.idxA + 1, 1, CamFloatText(p.dDeg));
        // Keeps the hover record with the moved point, cut to whole degrees: 45.7 becomes 45.
        hover.newDeg = static_cast<int>(p.dDeg);
        // Set only around this one call, so every other redraw fits the value range again.
        m_keepRange = true;
        DrawPoly3();
        m_keepRange = false;
        // The cam table follows each move, and without show a failed sampling raises no message
        // during the drag.
        bbSampToTblClick(false);
        return;
    }
    // Outside the plot the last hover record and mark remain, and a right press there still refers
    // to them.
    if (!Poly3Inside(x, y)) return;
    // Takes the "<==" off the old row while nMarkRow still names it; the new row is marked at the
    // end.
    if (!bRowMarkLock) SetCell(sgM, nMarkRow + 1, 0, std::to_string(nMarkRow));
    Poly3HoverAt(Poly3, sc, x, y, hover);
    if (hover.idxB >= 0 && static_cast<std::size_t>(hover.idxB) < Poly3.pDetail.size()) {
        const POLY3_POINT& d = Poly3.pDetail[static_cast<std::size_t>(hover.idxB)];
        // Shifts by 4 pixels so that the 8 pixel mark is centred on the curve point.
        MarkX = static_cast<int>(std::trunc(kPoly3Chart.left + d.dDeg * sc.x - 4));
        MarkY = static_cast<int>(std::trunc(kPoly3Chart.top + (sc.maxPos - d.dPos) * sc.y - 4));
    }
    stPoly3Inf1->setText(Q("nIdxA=" + std::to_string(hover.idxA) + ", \nnIdxB=" + std::to_string(hover.idxB) +
                           ", \nnNewIdx=" + std::to_string(hover.newIdx)));
    stPoly3Inf2->setText(Q("nNewDeg=" + std::to_string(hover.newDeg) + ", \nnNewPos=" + CamFloatText(hover.newPos)));
    if (!bRowMarkLock) {
        nMarkRow = hover.newIdx;
        SetCell(sgM, nMarkRow + 1, 0, std::to_string(nMarkRow) + "<==");
    }
    poly3View->update();
}

// The right button prepares a point for the chart's menu, every other button starts a drag. Both
// go by the last hover record and not by x and y, so imgP3MouseMove() must have run before.
void TE_CAM_F::imgP3MouseDown(Qt::MouseButton button, int x, int y) {
    (void)x;
    (void)y;
    if (button == Qt::RightButton) {
        PrepPoint = POLY3_POINT{};
        PrepPoint.dDeg = hover.newDeg;
        PrepPoint.dPos = hover.newPos;
        // The new point takes kind and slopes from the point before it; with no such point the
        // defaults of POLY3_POINT stay.
        if (hover.newIdx >= 0 && static_cast<std::size_t>(hover.newIdx) < Poly3.pPoint.size()) {
            const POLY3_POINT& at = Poly3.pPoint[static_cast<std::size_t>(hover.newIdx)];
            PrepPoint.nType = at.nType;
            PrepPoint.dSlope1 = at.dSlope1;
            PrepPoint.dSlope2 = at.dSlope2;
        }
        PrepPoint.dAngle1 = PrepPoint.dAngle2 = 0;
        // Insert puts the new point behind the hovered one and Delete1Click() subtracts the 1
        // again: with newIdx 2, Insert works at 3 and Delete at 2.
        nInsertIdx = hover.newIdx + 1;
        return;
    }
    bPolyDrag = true;
    // Kept for the whole drag, because both Poly3Drag() and the redraws in between must use the
    // same range.
    m_dragScale = Poly3ScaleOf(Poly3);
    // Each press flips the lock: the first pins the "<==" marker to the hovered row, the next lets
    // it follow the pointer again.
    bRowMarkLock = !bRowMarkLock;
    if (bRowMarkLock) nMarkRow = hover.newIdx;
}

void TE_CAM_F::imgP3MouseUp() {
    if (!bPolyDrag) return;
    // Cleared before the redraw, which now fits the value range to the moved point.
    bPolyDrag = false;
    DrawPoly3();
}

// Relies on the right press having set nInsertIdx and PrepPoint. The grid is rebuilt from the
// curve, so texts typed into sgM but not yet confirmed with OK are replaced.
bool TE_CAM_F::pmInsertClick() {
    std::string err;
    if (!Poly3InsertPoint(Poly3, nInsertIdx, PrepPoint, err)) {
        ShowMsg(err);
        return false;
    }
    SetPoly3Grid(Poly3GridRows(Poly3));
    DrawPoly3();
    return true;
}

bool TE_CAM_F::Delete1Click() {
    std::string err;
    // nInsertIdx is the place behind the hovered point, so - 1 names the point itself.
    if (!Poly3DeletePoint(Poly3, nInsertIdx - 1, err)) {
        ShowMsg(err);
        return false;
    }
    SetPoly3Grid(Poly3GridRows(Poly3));
    DrawPoly3();
    return true;
}

// Changes the grid texts only; curve and chart follow when OK reads the grid. Row 0 holds the
// titles, so selected row 3 means entry 2.
bool TE_CAM_F::Insert1Click() {
    if (nPolySelRow < 1) return false;
    auto rows = Poly3GridTexts();
    if (!Poly3GridInsert(rows, nPolySelRow - 1)) return false;
    SetPoly3Grid(rows);
    return true;
}

bool TE_CAM_F::Delete2Click() {
    if (nPolySelRow < 1) return false;
    auto rows = Poly3GridTexts();
    std::string err;
    if (!Poly3GridDelete(rows, nPolySelRow - 1, err)) {
        // An empty err is a refusal without a message; the grid stays as it is either way.
        if (!err.empty()) ShowMsg(err);
        return false;
    }
    SetPoly3Grid(rows);
    return true;
}

// Remembers the row for the grid's menu, sets whether typing is allowed in the cell, and lays the
// kind list over a kind cell.
void TE_CAM_F::sgMSelectCell(int row, int col) {
    nPolySelRow = row;
    // The row index is fixed and the kind is chosen from the list only.
    sgM->setEditTriggers(col == 0 || col == 3 ? QAbstractItemView::NoEditTriggers
                                              : QAbstractItemView::AllEditTriggers);
    // A kind describes the piece from a point to the next, so the last point has none. With 5
    // points the grid has 6 rows, and rows 1 to 4 get the list while row 5 does not.
    if (col != 3 || row < 1 || row >= sgM->rowCount() - 1) {
        cbPoly2Curve->hide();
        return;
    }
    nPolyComboRow = row;
    nPolyComboCol = 3;
    const int item = Poly3KindItem(Cell(sgM, row, 3));
    // An unknown text is only noted in gLastError; the negative index leaves the box blank, so the
    // cell's text is not replaced by a kind nobody chose.
    if (item < 0) gLastError = "Unknown curve type: " + Cell(sgM, row, 3);
    cbPoly2Curve->setCurrentIndex(item);
    // visualItemRect() needs an item, so an empty one is made for a bare cell.
    if (!sgM->item(row, 3)) SetCell(sgM, row, 3, "");
    const QRect cell = sgM->visualItemRect(sgM->item(row, 3));
    cbPoly2Curve->setGeometry(cell.left(), cell.top(), sgM->columnWidth(3), cell.height());
    cbPoly2Curve->show();
}

void TE_CAM_F::cbPoly2CurveChange() {
    // The grid may have been rebuilt with fewer rows since the list was placed.
    if (nPolyComboRow < 1 || nPolyComboRow >= sgM->rowCount()) return;
    Poly3Row row;
    for (int c = 0; c < 5; ++c) row[static_cast<std::size_t>(c)] = Cell(sgM, nPolyComboRow, c + 1);
    // The whole row is passed, as a new kind can also change m1 and m2. Only entries 2 to 4 go
    // back, grid columns 3 to 5, so Theta and R keep what was typed.
    Poly3SetKind(row, cbPoly2Curve->currentIndex());
    for (int c = 2; c < 5; ++c) SetCell(sgM, nPolyComboRow, c + 1, row[static_cast<std::size_t>(c)]);
}

void TE_CAM_F::sgMMouseMove(int x, int y) {
    int edge = sgM->columnWidth(0);
    // Adds up the visible columns before m1, plus a pixel for each grid line. With the start
    // widths and no scrolling: 44 + 45 + 57 + 113 = 259, so the hint appears right of 259. Columns
    // scrolled out of view are not counted.
    for (int c = std::max(1, sgM->columnAt(sgM->columnWidth(0) + 1)); c <= 3; ++c) edge += sgM->columnWidth(c) + 1;
    if (x > edge) {
        // The hint is a child of the page and not of the grid, so the position is converted. The
        // offset keeps it clear of the pointer.
        const QPoint at = sgM->viewport()->mapTo(tsPoly3, QPoint(x + 20, y + 30));
        paHint->adjustSize();
        paHint->move(at);
        paHint->raise();
        paHint->show();
    } else {
        paHint->hide();
    }
}

// ---------------------------------------------------------------- OK and sampling

bool TE_CAM_F::SampleFromPoly() {
    std::vector<std::string> row;
    std::string err;
    // Sampling fills a local row, so a bad sample step fails before the cam table is touched.
    if (!Poly3Sample(Poly3, S(edSapRate->text()), Poly3Factor(), row, err)) {
        gLastError = err;
        return false;
    }
    return WritePoly3Samples(row);
}

bool TE_CAM_F::WritePoly3Samples(const std::vector<std::string>& row) {
    // The grid is sized only when the whole row is known: a refused size leaves it.
    const QString before = edAreaNo->text();
    // The samples include both ends, so 73 of them make 72 areas. The box is set before
    // InitCamTable() runs and gets its old text back if the size is refused.
    edAreaNo->setText(QString::number(static_cast<int>(row.size()) - 1));
    if (!InitCamTable()) {
        Log(gLastError.get());
        edAreaNo->setText(before);
        return false;
    }
    // Sample i goes to column i + 1 of row 2, the row from which the table's pop-up commands read
    // their values.
    for (int i = 0; i < static_cast<int>(row.size()); ++i)
        SetCell(sgCAMtable, 2, i + 1, row[static_cast<std::size_t>(i)]);
    return true;
}

void TE_CAM_F::bbSampToTblClick(bool show) {
    // Both texts mean one with three decimals, written with the decimal sign in use; "1,000" is
    // not a thousand here.
    edP519->setText(IsDecimalComma() ? "1,000" : "1.000");
    if (!SampleFromPoly()) {
        // Drags pass false and stay quiet; the reason is still in gLastError.
        if (show) ShowMsg(gLastError.get());
        return;
    }
    DrawCamBackground(-1);
    DrawCircuit();
    bbDrawClick();
}

// Reads options, grid and samples into locals, and only then replaces Poly3, redraws and fills the
// cam table. Errors are returned in gLastError; bbCreatePoly3Click() shows them.
bool TE_CAM_F::CreatePoly3Table() {
    // The grid goes into a scratch list first: the curve changes only with a whole, rising grid.
    CPOLY3 next = Poly3;
    next.bAutoStep = !cbAssignCMN->isChecked();
    if (cbAssignCMN->isChecked()) {
        std::int32_t n = 0;
        std::string why;
        if (!CamParseInt(S(edAssignCMN->text()), n, why) || n < 0 || n > 10000) {
            gLastError =
                "BitBtn8Click() failed! :\n" + (why.empty() ? "The number of sub-points must be 0..10000." : why);
            return false;
        }
        next.nStepNo = n;
    }
    std::string err;
    if (!Poly3ReadGrid(Poly3GridTexts(), next, err)) {
        gLastError = err;
        return false;
    }
    std::vector<std::string> row;
    // Sampled from the scratch curve, so a bad sample step also leaves the current curve in place.
    if (!Poly3Sample(next, S(edSapRate->text()), Poly3Factor(), row, err)) {
        gLastError = err;
        return false;
    }
    Poly3 = std::move(next);
    nImgFrom = 6;
    edP519->setText(IsDecimalComma() ? "1,000" : "1.000");
    DrawPoly3();
    std::string maxV = S(edMaxV->text()), minV = S(edMinV->text());
    // The box texts go in and come back adjusted to the new curve; imgP3MouseMove() reads them as
    // limits for the next drag.
    Poly3DragLimits(Poly3, maxV, minV);
    edMaxV->setText(Q(maxV));
    edMinV->setText(Q(minV));
    pcPoly3Rlt->setCurrentWidget(tsCubicImg);
    // From here on the new curve is kept, even when the cam table refuses its size and false is
    // returned.
    if (!WritePoly3Samples(row)) return false;
    DrawCamBackground(-1);
    DrawCircuit();
    bbDrawClick();
    return true;
}

bool TE_CAM_F::bbCreatePoly3Click() {
    if (CreatePoly3Table()) return true;
    ShowMsg(gLastError.get());
    return false;
}

// ---------------------------------------------------------------- developer buttons

void TE_CAM_F::BitBtn9Click() {
    sgV1->setRowCount(Poly3.nPointNo + 1);
    const char* titles[] = {"", "deg", "M1", "deg", "M2"};
    for (int c = 0; c < 5; ++c) SetCell(sgV1, 0, c, titles[c]);
    // Bounded by both the count and the list's real length, so a difference between them leaves
    // rows empty and does not read past the end.
    for (int i = 0; i < Poly3.nPointNo && i < static_cast<int>(Poly3.pPoint.size()); ++i) {
        const POLY3_POINT& p = Poly3.pPoint[static_cast<std::size_t>(i)];
        const std::string cells[] = {std::to_string(i), CamFloatText(p.dAngle1), CamFloatText(p.dSlope1),
                                     CamFloatText(p.dAngle2), CamFloatText(p.dSlope2)};
        for (int c = 0; c < 5; ++c) SetCell(sgV1, i + 1, c, cells[c]);
    }
}

void TE_CAM_F::BitBtn10Click() {
    double x = 0;
    std::string why;
    if (!CamParseFloat(S(Edit1->text()), x, why)) {
        ShowMsg(why);
        return;
    }
    const double whole = std::trunc(x);
    // Folds whole turns away and keeps the fraction: 405.5 gives 405 mod 360 = 45, plus 0.5 =
    // 45.5.
    const double y = std::fmod(whole, 360.0) + (x - whole);
    Log(CamFloatText(y));
    constexpr double kPi = 3.141592653589793;
    // The angle is measured from the vertical, so the slope is the tangent of 90 minus it: 45
    // gives 1, 90 gives 0, 135 gives -1. Above 180 the opposite direction is used: 225 gives 1
    // again and 270 gives 0. The result goes only to the log.
    const double slope = y > 180 ? std::tan((90 - (y - 180)) * kPi / 180) : std::tan((90 - y) * kPi / 180);
    Log(CamFloatText(slope));
}

// Fills the cam table straight from the grid texts and leaves Poly3 and the chart as they are.
// Only Theta, R, kind and m1 are used; m2 is not passed on.
bool TE_CAM_F::BitBtn7Click() {
    std::vector<std::array<std::string, 4>> rows;
    for (int r = 1; r < sgM->rowCount(); ++r)
        rows.push_back({Cell(sgM, r, 1), Cell(sgM, r, 2), Cell(sgM, r, 3), Cell(sgM, r, 4)});
    std::vector<std::string> cells;
    std::string err;
    if (!Poly3QuickTable(rows, S(edInitPos->text()), cells, err)) {
        ShowMsg(err);
        return false;
    }
    edP519->setText(IsDecimalComma() ? "1,000" : "1.000");
    if (!WritePoly3Samples(cells)) {
        ShowMsg(gLastError.get());
        return false;
    }
    // Written last, after the table has its new size; the start position goes above the first
    // point.
    SetCell(sgCAMtable, 0, 1, S(edInitPos->text()));
    return true;
}

}  // namespace kivo
