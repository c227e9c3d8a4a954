/*
 * Runs the cam table editor: step pages on the left, chart, disk, readouts and point grid on the
 * right. Texts from the boxes and the grid pass through the CamCheck functions together with
 * TblInf and nCamPara; bbDrawClick then computes the curves and paints them into two images, which
 * CamImageView shows. The index of cbCreateTable, the way, decides which page, boxes and generator
 * apply. The pointer handlers use the scales that the last drawing left in the curve records, so
 * they wait for bChartDrawn. Closing and destruction share FormClose, which does its work once.
 */
#include "ecam/ui/E_CAM.h"

#include "ecam/CamTransfer.h"
#include "ecam/Poly3Sample.h"
#include "ecam/ui/CamTextModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableView>
#include <QPolygon>
#include <QProgressBar>
#include <QTabBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "link/ComLock.h"
#include "motion/ui/CategoryList.h"
#include "link/Comm_base.h"
#include "platform/process/ProgramDir.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

namespace {

// A colour written 0x00BBGGRR.
QColor C(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
// Cuts toward zero, so 3.9 becomes 3 and -0.5 becomes 0. The drawing code uses it for all its
// pixel positions, which keeps lines, markers and labels on the same pixel for the same value.
int T(double v) { return static_cast<int>(std::trunc(v)); }
constexpr double kPi = 3.14156;
double Rad(double deg) { return deg * (1.0 / 180) * kPi; }
const char* const kDeg = "\xC2\xB0";

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf and
// does not overrun the buffer.
std::string Fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

QLineEdit* Edit(const char* name, const char* text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}
QLabel* Label(const char* name, const char* text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
QCheckBox* Box(const char* name, const char* text, bool checked, QWidget* parent) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    b->setChecked(checked);
    return b;
}

// Puts the page's content into a scroll area of its own.
void ScrollPage(QWidget* page) {
    // Moves a finished page into a scroll area: the layout goes to a new inner widget, and the
    // page gets a plain layout that holds just the scroll area. A page without a layout is left
    // alone. It has to run after the page is filled, because it moves the widgets that exist at
    // that moment.
    QLayout* layout = page->layout();
    if (!layout) return;
    auto* inner = new QWidget;
    inner->setObjectName(page->objectName() + "_in");
    std::vector<QWidget*> loose;
    // The child list is copied before anything moves, since reparenting changes page->children()
    // while it would be walked. Windows that merely have the page as parent, such as popups, are
    // left out.
    for (QObject* o : page->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) loose.push_back(w);
    // Qt takes the layout off the old page and reparents the widgets it manages. Children that
    // stand in no layout stay behind, and the loop below carries those over.
    inner->setLayout(layout);
    for (QWidget* w : loose) {
        if (w->parentWidget() == inner) continue;
        // setParent hides a widget, so its state is noted first. isHidden is asked rather than
        // isVisible, because before the window is shown isVisible is false even for widgets that
        // are meant to appear.
        const bool shown = !w->isHidden();
        w->setParent(inner);
        w->setVisible(shown);
    }
    auto* area = new QScrollArea(page);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(inner);
    auto* frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(area);
}

}  // namespace

// A label that reports a click.
class ClickLabel : public QLabel {
public:
    ClickLabel(const char* text, QWidget* parent) : QLabel(text, parent) {}
    // Either callback may stay empty. Qt sends a normal press before a double click, so a label
    // with both set would run onClick first and onDoubleClick after it.
    std::function<void()> onClick, onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onClick) onClick();
        QLabel::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
        QLabel::mouseDoubleClickEvent(e);
    }
};

// An image shown at its own size; the editor paints the markers over it.
class CamImageView : public QWidget {
public:
    // Borrows the form and the image without owning them; the images are members of the form, so
    // they live as long as the view needs them. The size is taken from the image here, so the
    // image must already have its final size. Mouse tracking lets the chart receive moves without
    // a pressed button.
    CamImageView(TE_CAM_F* form, QImage* img, bool chart) : QWidget(form), m_form(form), m_img(img), m_chart(chart) {
        setMouseTracking(chart);
        setFixedSize(img->size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The image is read again on each paint, so after drawing into it an update() of the view
        // is enough to show the result.
        p.drawImage(0, 0, *m_img);
        // The markers sit on top of the image and are not part of it, so moving them needs no
        // redraw of the curves. They are left out until a curve has been drawn, as their positions
        // depend on its scale.
        if (!m_chart || !m_form->bChartDrawn) return;
        const std::pair<QCheckBox*, std::pair<const CURVEINF*, QColor>> marks[] = {
            {m_form->ckY, {&m_form->TblInf.cY, m_form->colY}},
            {m_form->ckY1, {&m_form->TblInf.cV, m_form->colV}},
            {m_form->ckY2, {&m_form->TblInf.cA, m_form->colA}}};
        for (const auto& [box, cc] : marks) {
            // A mark at x = 0 counts as not placed yet; imgCAMMouseMove sets the position when the
            // pointer first crosses the chart.
            if (!box->isChecked() || cc.first->nMarkX == 0) continue;
            p.setPen(Qt::black);
            p.setBrush(cc.second);
            p.drawRect(cc.first->nMarkX, cc.first->nMarkY, 8, 8);
        }
        // A negative x means that no point is picked. bbDrawClick sets (-1, -1) after each
        // successful drawing, because the old pixel position belongs to the old scale.
        if (m_form->pressMark.x() >= 0) {
            const QPoint m = m_form->pressMark;
            p.setPen(m_form->colY);
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(QPolygon({m, m + QPoint(-5, -5), m + QPoint(5, -5)}));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (m_chart) m_form->imgCAMMouseDown(e->position().x(), e->position().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (m_chart) m_form->imgCAMMouseMove(e->position().x(), e->position().y());
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (m_chart) m_form->imgCAMMouseUp();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (m_chart) m_form->imgCAMDblClick();
    }

private:
    TE_CAM_F* m_form;
    QImage* m_img;
    bool m_chart;
};

TE_CAM_F::TE_CAM_F(QWidget* parent)
    : QWidget(parent), imgCAM(660, 262, QImage::Format_RGB32), imgCircuit(300, 300, QImage::Format_RGB32) {
    setObjectName("E_CAM_F");
    SetFormOpen(FormId::E_CAM, true);
    imgCAM.fill(C(0xE0E6DF));
    imgCircuit.fill(C(0xCDC5A9));
    // Everything after this line uses the widgets, so the form has to be built first. The two
    // images are filled before it because the views take their size from them.
    BuildForm();
    std::int32_t n = 145;
    std::string err;
    // The boxes got their first texts before any signal was connected, so the members that mirror
    // them are read once by hand here and below. A text that does not parse leaves the member at
    // its default.
    if (CamParseInt(S(ed_nDetailY_No->text()), n, err)) TblInf.nDetailY_No = n;
    nImgFrom = 0;
    bChartDrawn = bShowVA = false;
    tbNewEditClick();
    Device.family = 3;
    Device.series = 4;
    Device.subtype = 0;
    Device.extra = 0;
    ShowEcamOnOffState(false);
    double v = 0;
    if (CamParseFloat(S(edPulseS->text()), v, err)) dPulseS = v;
    if (CamParseFloat(S(edMaster_V->text()), v, err)) dMasterV = v;
    edProfile1Change();
    DrawProfile1Sketch(nullptr);
    DrawDynamicSyncSketch();
}

// The window may be destroyed without a close event, and FormClose then does the clean-up. After a
// normal close it returns at once because of m_closed.
TE_CAM_F::~TE_CAM_F() { FormClose(); }

void TE_CAM_F::BuildForm() {
    setWindowTitle("E-CAM");
    // Everything scrolls in a window smaller than its content (a small
    // screen); each setting page scrolls on its own, so the widest page does
    // not widen the window.
    m_content = ScrollingContent(this);
    m_content->setObjectName("paContent");
    auto* whole = new QVBoxLayout(m_content);
    auto* tools = new QHBoxLayout;
    whole->addLayout(tools);
    auto* outer = new QHBoxLayout;
    whole->addLayout(outer, 1);

    // ---- left: top panel, step navigation, setting pages (under the tool row)
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);
    auto tool = [&](const char* name, const char* text) {
        auto* t = new QToolButton(this);
        t->setObjectName(name);
        t->setText(text);
        tools->addWidget(t);
        return t;
    };
    tbNewEdit = tool("tbNewEdit", "New");
    tbOpen = tool("tbOpen", "Open File");
    tbSave = tool("tbSave", "Save as Files");
    tbReadDrv = tool("tbReadDrv", "Read from Drive");
    tbPW = tool("tbPW", "Password");
    ToolButton1 = tool("ToolButton1", "?");
    bbECAM_ON_OFF = new QPushButton("Start E-CAM", this);
    bbECAM_ON_OFF->setObjectName("bbECAM_ON_OFF");
    stWorkVer = Label("stWorkVer", "", this);
    tools->addWidget(bbECAM_ON_OFF);
    tools->addWidget(stWorkVer);
    tools->addStretch();

    auto* top = new QHBoxLayout;
    bbDownloadStep1 = new QPushButton("Download", this);
    bbDownloadStep1->setObjectName("bbDownloadStep1");
    bbBurnToROM = new QPushButton("Burn to  EEPROM", this);
    bbBurnToROM->setObjectName("bbBurnToROM");
    bbDraw = new QPushButton("Draw", this);
    bbDraw->setObjectName("bbDraw");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    top->addWidget(bbDownloadStep1);
    top->addWidget(bbBurnToROM);
    top->addWidget(bbDraw);
    top->addWidget(ProgressBar1);
    top->addStretch();
    left->addLayout(top);

    auto* nav = new QHBoxLayout;
    bbPrev = new QPushButton("Previous", this);
    bbPrev->setObjectName("bbPrev");
    bbNext = new QPushButton("Next", this);
    bbNext->setObjectName("bbNext");
    stStepInf = Label("stStepInf", "", this);
    nav->addWidget(bbPrev);
    nav->addWidget(bbNext);
    nav->addWidget(stStepInf, 1);
    left->addLayout(nav);

    // The setting pages: the code switches them, their tab row is hidden
    // (the diagnostics toggle shows it).
    StaticText2 = Label("StaticText2", "", this);
    StaticText2->setFixedHeight(6);
    left->addWidget(StaticText2);
    pcSetting = new QTabWidget(this);
    pcSetting->setObjectName("pcSetting");
    pcSetting->tabBar()->hide();
    left->addWidget(pcSetting, 1);
    // The tabs appear in the order of these calls. addTab takes ownership, so the page needs no
    // parent here.
    auto page = [&](const char* name, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(name);
        pcSetting->addTab(w, caption);
        return w;
    };
    auto form = [](QWidget* w) { return new QFormLayout(w); };

    tsBlank = page("tsBlank", "Select");
    auto* blank = new QVBoxLayout(tsBlank);
    blank->addWidget(Label("lbSelectWay", "Please select one way to create E-CAM Table.", tsBlank));
    cbCreateTable = new QComboBox(tsBlank);
    cbCreateTable->setObjectName("cbCreateTable");
    cbCreateTable->addItems({"Mannually", "Profile1", "Cutting", "Cutting II", "Cutting : Dynamic Sync.",
                             "3-Polynomial", "Cutting : Printer"});
    blank->addWidget(cbCreateTable);
    blank->addStretch();

    tsTable = page("tsTable", "Table");
    auto* tbl = form(tsTable);
    edP581 = Edit("edP581", "100", tsTable);
    edAreaNo = Edit("edAreaNo", "200", tsTable);
    bbCreatTable = new QPushButton("Create", tsTable);
    bbCreatTable->setObjectName("bbCreatTable");
    edP583 = Edit("edP583", "1", tsTable);
    edP584 = Edit("edP584", "3600", tsTable);
    // The table boxes P5-81 to P5-84: the panel goes onto the page of the
    // chosen way; the area count moves to the dynamic-sync page for that
    // way, P5-83 and P5-84 to the parameter step where a way has no room.
    paTable = new QWidget(tsTable);
    paTable->setObjectName("paTable");
    auto* boxes = new QVBoxLayout(paTable);
    boxes->setContentsMargins(0, 0, 0, 0);
    const char* const boxCaptions[] = {"Start Adr. (P5-81)", "Area No. (P5-82)", "Cam cycles M (P5-83)",
                                       "Master pulses P (P5-84)"};
    // All four captions get the width of the longest plus 8 pixels, so that the boxes line up
    // although each row is a widget of its own and can be moved to another page.
    int captionWidth = 0;
    for (const char* c : boxCaptions) captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(c) + 8);
    QLineEdit* const boxEdits[] = {edP581, edAreaNo, edP583, edP584};
    const char* const boxLabels[] = {"stP581", "stP582", "stP583", "stP584"};
    for (int i = 0; i < 4; ++i) {
        auto* row = new QWidget(paTable);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* l = Label(boxLabels[i], boxCaptions[i], row);
        l->setMinimumWidth(captionWidth);
        line->addWidget(l);
        line->addWidget(boxEdits[i], 1);
        boxes->addWidget(row);
        boxRows[i] = row;
    }
    stP582 = findChild<QLabel*>("stP582");
    // An empty place for paTable. Each host of this kind needs a box layout, since PlaceTableBoxes
    // casts the host's layout to QBoxLayout; paTable itself stands in no layout until that
    // function puts it somewhere.
    tableHome = new QWidget(tsTable);
    (new QVBoxLayout(tableHome))->setContentsMargins(0, 0, 0, 0);
    tbl->addRow(tableHome);
    tbl->addRow(bbCreatTable);
    gbLoadFromTable = new QGroupBox("Load From Drive", tsTable);
    gbLoadFromTable->setObjectName("gbLoadFromTable");
    auto* load = new QFormLayout(gbLoadFromTable);
    rbLoadFromCap = new QRadioButton("Load From Capture", gbLoadFromTable);
    rbLoadFromCap->setObjectName("rbLoadFromCap");
    rbLoadFromCap->setChecked(true);
    rbLoadFromAryAdr = new QRadioButton("Assign Array Address:", gbLoadFromTable);
    rbLoadFromAryAdr->setObjectName("rbLoadFromAryAdr");
    edFromAreaNo = Edit("edFromAreaNo", "20", gbLoadFromTable);
    edAdr = Edit("edAdr", "20", gbLoadFromTable);
    edSize = Edit("edSize", "21", gbLoadFromTable);
    edSize->setReadOnly(true);
    bbRAry = new QPushButton("Read From Array", gbLoadFromTable);
    bbRAry->setObjectName("bbRAry");
    StaticText14 = Label("StaticText14", "", gbLoadFromTable);
    stCAPinf = Label("stCAPinf", "", gbLoadFromTable);
    load->addRow(rbLoadFromCap, stCAPinf);
    load->addRow(rbLoadFromAryAdr);
    load->addRow("Area Size:", edFromAreaNo);
    load->addRow("Start Address", edAdr);
    load->addRow("Point Size:", edSize);
    load->addRow(bbRAry, StaticText14);
    tbl->addRow(gbLoadFromTable);

    tsProfile1 = page("tsProfile1", "Profile1");
    auto* pro = new QGridLayout(tsProfile1);
    const char* zones[] = {"IDL1", "ACC", "CONST", "DEC", "IDL2"};
    const char* shares[] = {"8", "27", "30", "13", "22"};
    cbProfile1 = new TCategoryList(tsProfile1);
    cbProfile1->setObjectName("cbProfile1");
    cbProfile1->setButtonWidth(80);
    const int zoneCat = cbProfile1->addCategory("%  /  Point No");
    for (int k = 0; k < 5; ++k) {
        // The names run from edProfile1_S1 to edProfile1_S5 while the arrays start at 0. The
        // temporary string lives to the end of the statement, long enough for the name to be
        // copied inside Edit.
        edProfile1_S[k] = Edit(("edProfile1_S" + std::to_string(k + 1)).c_str(), shares[k], tsProfile1);
        edPoints_S[k] = Edit(("edPoints_S" + std::to_string(k + 1)).c_str(), "", tsProfile1);
        cbProfile1->addButton(zoneCat, zones[k]);
        for (QLineEdit* e : {edProfile1_S[k], edPoints_S[k]}) {
            e->setFixedWidth(70);
            cbProfile1->addBeside(zoneCat, k, e);
        }
    }
    // The whole list shows, its five zones without a scroll bar.
    cbProfile1->setFixedHeight(cbProfile1->widget()->sizeHint().height() + 2 * cbProfile1->frameWidth());
    cbProfile1->setMinimumWidth(cbProfile1->widget()->sizeHint().width() + 2 * cbProfile1->frameWidth());
    pro->addWidget(cbProfile1, 0, 0, 6, 3);
    tableProfile = new QWidget(tsProfile1);
    (new QVBoxLayout(tableProfile))->setContentsMargins(0, 0, 0, 0);
    pro->addWidget(tableProfile, 9, 0, 1, 3);
    edLead = Edit("edLead", "100000", tsProfile1);
    ed_nS = Edit("ed_nS", "10", tsProfile1);
    cbAutoMatchWay = NewDropCombo(
        tsProfile1, [this] { cbAutoMatchWayDropDown(); }, [this] { cbAutoMatchWayCloseUp(); },
        [this] { cbAutoMatchWayMouseEnter(); });
    cbAutoMatchWay->setFixedWidth(130);
    cbAutoMatchWay->setObjectName("cbAutoMatchWay");
    cbAutoMatchWay->addItems({"NONE", "Auto Match P5-84", "Auto Match Lead"});
    bbCreateProfileTB = new QPushButton("OK", tsProfile1);
    bbCreateProfileTB->setObjectName("bbCreateProfileTB");
    pro->addWidget(new QLabel("Lead", tsProfile1), 6, 0);
    pro->addWidget(edLead, 6, 1);
    pro->addWidget(new QLabel("S Curve No", tsProfile1), 7, 0);
    pro->addWidget(ed_nS, 7, 1);
    pro->addWidget(cbAutoMatchWay, 8, 0, 1, 2);
    pro->addWidget(bbCreateProfileTB, 8, 2);
    // The image is made at its full size before the view below, because the view fixes its own
    // size to the image in its constructor.
    imgProfile1 = QImage(420, 215, QImage::Format_RGB32);
    imgProfile1.fill(C(14411991));
    profileView = new CamImageView(this, &imgProfile1, false);
    profileView->setParent(tsProfile1);
    profileView->setObjectName("imgProfile1");
    pro->addWidget(profileView, 0, 3, 9, 1);

    tsCutting = page("tsCutting", "Cutting");
    auto* cut = new QGridLayout(tsCutting);
    edUnitInCutter = Edit("edUnitInCutter", "mm", tsCutting);
    edGearA = Edit("edGearA", "1", tsCutting);
    edGearB = Edit("edGearB", "1", tsCutting);
    edKnifeNo = Edit("edKnifeNo", "1", tsCutting);
    edD1 = Edit("edD1", "600", tsCutting);
    edD2 = Edit("edD2", "250", tsCutting);
    edEncoderPs = Edit("edEncoderPs", "10000", tsCutting);
    edPu = Edit("edPu", "100000", tsCutting);
    edBigL = Edit("edBigL", "2000", tsCutting);
    edVcp = Edit("edVcp", "0", tsCutting);
    cbHaveP584 = Box("cbHaveP584", "P5-84 given", false, tsCutting);
    stD1unit = Label("stD1unit", "mm,", tsCutting);
    stD2unit = Label("stD2unit", "mm,", tsCutting);
    stKnifeRUnit = Label("stKnifeRUnit", "mm", tsCutting);
    stEncoderRUnit = Label("stEncoderRUnit", "mm", tsCutting);
    stLunit = Label("stLunit", "mm", tsCutting);
    edLd1 = Edit("edLd1", "1884.939", tsCutting);
    edLd2 = Edit("edLd2", "785.398", tsCutting);
    edPL = Edit("edPL", "1", tsCutting);
    edPL->hide();
    auto* lrange = new ClickLabel("", tsCutting);
    lrange->setObjectName("stLrange");
    lrange->onDoubleClick = [this] { stLrangeDblClick(); };
    stLrange = lrange;
    stVcp = Label("stVcp", "% (-20%~20%)", tsCutting);
    bbSetPu = new QPushButton("setting...", tsCutting);
    bbSetPu->setObjectName("bbSetPu");
    // The inputs stand beside their items in one category of buttons.
    cbCutting = new TCategoryList(tsCutting);
    cbCutting->setObjectName("cbCutting");
    // Wide enough for its longest item ("Motor PUU NO. per rev").
    cbCutting->setButtonWidth(fontMetrics().horizontalAdvance("Motor PUU NO. per rev") + 24);
    cbCutting->setMinimumWidth(356);
    const int cat = cbCutting->addCategory("Rotary Cutting Table Setting");
    auto item = [&](const char* caption, std::initializer_list<QWidget*> beside) {
        cbCutting->addButton(cat, caption);
        // addButton appends, so the new button is the last one, and the widgets are attached to
        // that index. With three buttons already there the new one has index 3.
        const int index = cbCutting->buttonCount(cat) - 1;
        for (QWidget* w : beside) cbCutting->addBeside(cat, index, w);
    };
    for (QLineEdit* e : {edGearA, edGearB, edKnifeNo}) e->setFixedWidth(60);
    for (QLineEdit* e : {edUnitInCutter, edD1, edLd1, edD2, edLd2, edEncoderPs, edPu, edBigL, edVcp})
        e->setFixedWidth(70);
    item("Unit", {edUnitInCutter});
    item("Gear Ratio", {edGearA, new QLabel(":", tsCutting), edGearB});
    item("Knife No", {edKnifeNo});
    item("Knife diameter", {edD1, stD1unit, edLd1, stKnifeRUnit});
    item("Encoder Diameter", {edD2, stD2unit, edLd2, stEncoderRUnit});
    item("Encoder pulse", {edEncoderPs, new QLabel("pulse/rev", tsCutting)});
    item("Motor PUU NO. per rev", {edPu, new QLabel("PUU/rev", tsCutting), bbSetPu});
    item("L", {edBigL, stLunit});
    item("Vm", {edVcp, stVcp});
    cbCutting->setMinimumWidth(cbCutting->widget()->sizeHint().width() + cbCutting->verticalScrollBar()->sizeHint().width() + 4);
    // Every item shows; where the page is too low, the page scrolls.
    cbCutting->setMinimumHeight(cbCutting->widget()->sizeHint().height() + 2 * cbCutting->frameWidth());
    cut->addWidget(cbCutting, 0, 0, 1, 2);
    cut->addWidget(stLrange, 1, 0, 1, 2);  // the L range under the knife diameter's list
    tableCutter = new QWidget(tsCutting);
    (new QVBoxLayout(tableCutter))->setContentsMargins(0, 0, 0, 0);
    cut->addWidget(tableCutter, 2, 0, 1, 2);
    cut->addWidget(cbHaveP584, 13, 0, 1, 2);
    bbCutterOk = new QPushButton("Create Table", tsCutting);
    bbCutterOk->setObjectName("bbCutterOk");
    cut->addWidget(bbCutterOk, 14, 0, 1, 2);
    gbK = new QGroupBox("K", tsCutting);
    gbK->setObjectName("gbK");
    auto* kRow = new QHBoxLayout(gbK);
    stKmin = Label("stKmin", "", gbK);
    tbK = new QSlider(Qt::Horizontal, gbK);
    tbK->setObjectName("tbK");
    stKmax = Label("stKmax", "", gbK);
    edK = Edit("edK", "", gbK);
    edK->setMaximumWidth(60);
    BitBtn6 = new QPushButton("OK", gbK);
    BitBtn6->setObjectName("BitBtn6");
    BitBtn6->hide();
    for (QWidget* x : std::initializer_list<QWidget*>{stKmin, tbK, stKmax, edK, BitBtn6}) kRow->addWidget(x);
    gbK->hide();
    cut->addWidget(gbK, 15, 0, 1, 2);
    tsCuttingIV = new QWidget(tsCutting);
    tsCuttingIV->setObjectName("tsCuttingIV");
    auto* cut4 = new QFormLayout(tsCuttingIV);
    edPS1 = Edit("edPS1", "", tsCuttingIV);
    edPS2 = Edit("edPS2", "60", tsCuttingIV);
    edPS3 = Edit("edPS3", "30", tsCuttingIV);
    edPSS = Edit("edPSS", "100", tsCuttingIV);
    edNNS = Edit("edNNS", "20", tsCuttingIV);
    edNN1 = Edit("edNN1", "30", tsCuttingIV);
    edNN2 = Edit("edNN2", "20", tsCuttingIV);
    edNN3 = Edit("edNN3", "50", tsCuttingIV);
    edSysAdd = Edit("edSysAdd", "50", tsCuttingIV);
    stPS4 = Label("stPS4", "60", tsCuttingIV);
    stPS5 = Label("stPS5", "", tsCuttingIV);
    stCutIVinf = Label("stCutIVinf", "", tsCuttingIV);
    stCutIVinf->setWordWrap(true);
    bbCreateCutIV = new QPushButton("Create", tsCuttingIV);
    bbCreateCutIV->setObjectName("bbCreateCutIV");
    areaSync = new QWidget(tsCuttingIV);
    (new QHBoxLayout(areaSync))->setContentsMargins(0, 0, 0, 0);
    cut4->addRow(areaSync);
    cut4->addRow("Wait degrees", edPS1);
    cut4->addRow("Acc. degrees", edPS2);
    cut4->addRow("Sync. degrees", edPS3);
    cut4->addRow("Dec. degrees", stPS4);
    cut4->addRow("Wait degrees", stPS5);
    cut4->addRow("S-curve degrees", edPSS);
    cut4->addRow("S Curve No", edNNS);
    auto* hiddenRow = new QHBoxLayout;
    for (QLineEdit* e : {edNN1, edNN2, edNN3, edSysAdd}) {
        e->hide();
        hiddenRow->addWidget(e);
    }
    cut4->addRow(hiddenRow);
    cut4->addRow(bbCreateCutIV);
    cut4->addRow(stCutIVinf);
    imgCutIV = QImage(480, 200, QImage::Format_RGB32);
    imgCutIV.fill(C(0xD0DFFF));
    for (QLineEdit* e : {edPS1, edPS2, edPS3, edPSS, edNNS}) e->setMaximumWidth(90);
    cut->addWidget(tsCuttingIV, 0, 4, 16, 1);
    // The sketch of the dynamic sync under both columns: the page scrolls
    // down rather than sideways.
    cutIVView = new CamImageView(this, &imgCutIV, false);
    cutIVView->setParent(tsCutting);
    cutIVView->setObjectName("imgCutIV");
    cut->addWidget(cutIVView, 16, 0, 1, 5, Qt::AlignLeft);

    tsPoly3 = page("tsPoly3", "3-Polynomial");
    BuildPoly3Page();

    tbCutPrint = page("tbCutPrint", "Printer");
    auto* prt = new QVBoxLayout(tbCutPrint);
    veCutPtr = new QTableWidget(10, 4, tbCutPrint);
    veCutPtr->setObjectName("veCutPtr");
    veCutPtrAdv = new QTableWidget(4, 4, tbCutPrint);
    veCutPtrAdv->setObjectName("veCutPtrAdv");
    for (QTableWidget* t : {veCutPtr, veCutPtrAdv}) {
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
    }
    const char* ptrRows[][3] = {{"Key", "Value", "Unit"},
                                {"Unit", "mm", ""},
                                {"PL", "200", "mm"},
                                {"BL", "20", "mm"},
                                {"Gear Ratio A", "1", ""},
                                {"Gear Ratio B", "1", ""},
                                {"Slave Motor PUU", "100000", "PUU"},
                                {"d1", "30", "mm"},
                                {"Master Encoder Pulse", "10000", "pulse"},
                                {"Master : d2:Printer Roller Circumference", "100", "mm"}};
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 3; ++c) veCutPtr->setItem(r, c, new QTableWidgetItem(ptrRows[r][c]));
    // The unit labels beside the rows; the "Unit" row renames the length ones.
    stCutPtrL = Label("stCutPtrL", "mm", veCutPtr);
    stCutPtrBL = Label("stCutPtrBL", "mm", veCutPtr);
    StaticText15 = Label("StaticText15", "PUU/rev", veCutPtr);
    StaticText21 = Label("StaticText21", "mm", veCutPtr);
    stCutPtrPL = Label("stCutPtrPL", "pulse/rev", veCutPtr);
    stCutPtrD2 = Label("stCutPtrD2", "mm", veCutPtr);
    const std::pair<int, QLabel*> units[] = {{2, stCutPtrL},    {3, stCutPtrBL}, {6, StaticText15},
                                             {7, StaticText21}, {8, stCutPtrPL}, {9, stCutPtrD2}};
    for (auto [r, l] : units) {
        // The cell's own text is emptied because the label placed over the cell would otherwise
        // show together with it. The row numbers in units match the rows of ptrRows above, so
        // inserting a row there shifts them.
        veCutPtr->item(r, 2)->setText("");
        veCutPtr->setCellWidget(r, 2, l);
    }
    const char* advRows[][3] = {
        {"Key", "Value", "Unit"}, {"Deg1", "0", "deg"}, {"DegS", "20", "deg"}, {"DegA", "5", "deg"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) veCutPtrAdv->setItem(r, c, new QTableWidgetItem(advRows[r][c]));
    // The key column as wide as its longest key, on one line.
    for (QTableWidget* t : {veCutPtr, veCutPtrAdv}) t->resizeColumnToContents(0);
    bbCuterPrinter = new QPushButton("Create", tbCutPrint);
    bbCuterPrinter->setObjectName("bbCuterPrinter");
    prt->addWidget(veCutPtr);
    prt->addWidget(veCutPtrAdv);
    tablePrinter = new QWidget(tbCutPrint);
    (new QVBoxLayout(tablePrinter))->setContentsMargins(0, 0, 0, 0);
    prt->addWidget(tablePrinter);
    prt->addWidget(bbCuterPrinter);

    tsStep2 = page("tsStep2", "Step 2");
    auto* st2 = form(tsStep2);
    edP585 = Edit("edP585", "0", tsStep2);
    edP586 = Edit("edP586", "0", tsStep2);
    edP587 = Edit("edP587", "0", tsStep2);
    edP590 = Edit("edP590", "0", tsStep2);
    edP591 = Edit("edP591", "1", tsStep2);
    edP519 = Edit("edP519", "1.000", tsStep2);
    cbP519 = new QComboBox(tsStep2);
    cbP519->setObjectName("cbP519");
    cbP519->addItems({"1", "0.1", "0.01", "0.001", "0.0001", "0.00001", "0.000001"});
    bbDownloadStep2 = new QPushButton("Download", tsStep2);
    bbDownloadStep2->setObjectName("bbDownloadStep2");
    cbPart2 = new TCategoryList(tsStep2);
    cbPart2->setObjectName("cbPart2");
    cbPart2->setButtonWidth(110);
    const int parCat = cbPart2->addCategory("Parameters (P5-85~P5-87, P5-90, P5-91)");
    const int tblCat = cbPart2->addCategory("E-CAM table (P5-81~P5-84)");
    auto row2 = [&](int cat, const char* caption, QWidget* box, QLabel* note) {
        cbPart2->addButton(cat, caption);
        const int i = cbPart2->buttonCount(cat) - 1;
        box->setFixedWidth(110);
        cbPart2->addBeside(cat, i, box);
        if (note) cbPart2->addBeside(cat, i, note);
    };
    row2(parCat, "P5-85", edP585, new QLabel("engage offset", tsStep2));
    row2(parCat, "P5-86", edP586, new QLabel("master position", tsStep2));
    row2(parCat, "P5-87", edP587, new QLabel("lead length", tsStep2));
    row2(parCat, "P5-90", edP590, new QLabel("area number +", tsStep2));
    row2(parCat, "P5-91", edP591, new QLabel("area number -", tsStep2));
    row2(tblCat, "P5-19", edP519, new QLabel("scale", tsStep2));
    row2(tblCat, "P5-19 (Step 1)", cbP519, nullptr);
    // The slots start empty and take the boxes for P5-83 and P5-84 from PlaceTableBoxes. The row
    // widgets are remembered so that the whole line, with caption and note, can be hidden for ways
    // that keep these boxes on their own page.
    for (int i = 0; i < 2; ++i) {
        step3Slots[i] = new QWidget(tsStep2);
        (new QHBoxLayout(step3Slots[i]))->setContentsMargins(0, 0, 0, 0);
        row2(tblCat, i == 0 ? "P5-83" : "P5-84", step3Slots[i],
             new QLabel(i == 0 ? "cam cycles M" : "master pulses P", tsStep2));
        step3Rows[i] = cbPart2->row(tblCat, cbPart2->buttonCount(tblCat) - 1);
    }
    st2->addRow(cbPart2);
    st2->addRow(bbDownloadStep2);

    tsStep3 = page("tsStep3", "Step 3");
    auto* st = form(tsStep3);
    edP589 = Edit("edP589", "0", tsStep3);
    edP592V = Edit("edP592V", "0", tsStep3);
    auto combo = [&](const char* name, int count) {
        auto* c = new QComboBox(tsStep3);
        c->setObjectName(name);
        for (int i = 0; i < count; ++i) c->addItem(QString("%1:").arg(i));
        return c;
    };
    gbP588_X = combo("gbP588_X", 2);
    gbP588_Y = combo("gbP588_Y", 6);
    gbP588_Z = combo("gbP588_Z", 3);
    gbP588_S = combo("gbP588_S", 2);
    gbP588_X->hide();
    gbP588_S->hide();
    cbP588_BA = new QComboBox(tsStep3);
    cbP588_BA->setObjectName("cbP588_BA");
    cbP588_BA->addItem("0:N/A");
    // The list index equals the PR number: index 0 is no PR, index 7 reads PR07 and index 63 reads
    // PR63. An entry added in front would shift the choice that Step3 reads.
    for (int i = 1; i <= 63; ++i) cbP588_BA->addItem(QString("PR%1").arg(i, 2, 10, QChar('0')));
    cbPart3 = new TCategoryList(tsStep3);
    cbPart3->setObjectName("cbPart3");
    cbPart3->setButtonWidth(150);
    const int engCat = cbPart3->addCategory("Engage conditions (P5-88, P5-89)");
    const std::pair<const char*, QWidget*> engage[] = {
        {"Y: command source", gbP588_Y}, {"Z: engage time", gbP588_Z}, {"BA: PR at disengage", cbP588_BA}};
    for (auto [caption, box] : engage) {
        cbPart3->addButton(engCat, caption);
        cbPart3->addBeside(engCat, cbPart3->buttonCount(engCat) - 1, box);
    }
    cbPart3->setFixedHeight(100);
    st->addRow(cbPart3);
    cbP588_U_0 = Box("cbP588_U_0", "0: never", true, tsStep3);
    cbP588_U_1 = Box("cbP588_U_1", "1: DI-CAM OFF", false, tsStep3);
    cbP588_U_2 = Box("cbP588_U_2", "2: distance (ECRD)", false, tsStep3);
    cbP588_U_8 = Box("cbP588_U_8", "8: cam off after disengaging", false, tsStep3);
    rgP588_U2 = new QComboBox(tsStep3);
    rgP588_U2->setObjectName("rgP588_U2");
    rgP588_U2->addItems({"stop at a precise position", "return to LEAD", "stop after the cycle"});
    // No option is chosen at first. The choice is made in cbP588_U_1Click once a disengage
    // condition is ticked.
    rgP588_U2->setCurrentIndex(-1);
    StaticText23 = Label("StaticText23", "LEAD=", tsStep3);
    bbDownloadStep3 = new QPushButton("Download", tsStep3);
    bbDownloadStep3->setObjectName("bbDownloadStep3");
    st->addRow(cbP588_U_0);
    st->addRow(cbP588_U_1);
    st->addRow(cbP588_U_2, rgP588_U2);
    st->addRow(cbP588_U_8);
    st->addRow("P5-89", edP589);
    st->addRow(StaticText23, edP592V);
    st->addRow(bbDownloadStep3);

    tsStep4 = page("tsStep4", "Step 4");
    auto* st4 = new QVBoxLayout(tsStep4);
    cbDownloadAll = Box("cbDownloadAll", "Download all", true, tsStep4);
    cbOnlyTable = Box("cbOnlyTable", "E-CAM table (P5-81~P5-84)", true, tsStep4);
    cbOnlyPar = Box("cbOnlyPar", "Parameters (P5-85~P5-87, P5-90, P5-91)", true, tsStep4);
    cbOnlyEngage = Box("cbOnlyEngage", "Engage conditions (P5-88, P5-89)", true, tsStep4);
    bbDownload = new QPushButton("Download", tsStep4);
    bbDownload->setObjectName("bbDownload");
    bbEngageRun = new QPushButton("RUN", tsStep4);
    bbEngageRun->setObjectName("bbEngageRun");
    cbEngagePanel = Box("cbEngagePanel", "Enable E-CAM Panel", false, tsStep4);
    cbEngagePanel->hide();
    paEngagePanel = new QWidget(tsStep4);
    paEngagePanel->setObjectName("paEngagePanel");
    auto* eng = new QHBoxLayout(paEngagePanel);
    saEngageStatus = Label("saEngageStatus", "", paEngagePanel);
    saEngageStatus->setFixedSize(16, 16);
    saEngageStatus->setAutoFillBackground(true);
    lbEngageStatus = Label("lbEngageStatus", "", paEngagePanel);
    eng->addWidget(saEngageStatus);
    eng->addWidget(lbEngageStatus);
    paEngagePanel->hide();
    for (QWidget* x : std::initializer_list<QWidget*>{cbDownloadAll, cbOnlyTable, cbOnlyPar, cbOnlyEngage, bbDownload,
                                                      bbEngageRun, cbEngagePanel, paEngagePanel})
        st4->addWidget(x);
    st4->addStretch();

    // Developer pages (shown by the diagnostics toggle).
    TabSheet3 = page("TabSheet3", "Inf");
    auto* inf = new QVBoxLayout(TabSheet3);
    sgInf = new QTableWidget(15, 1, TabSheet3);
    sgInf->setObjectName("sgInf");
    sgInf->horizontalHeader()->setStretchLastSection(true);
    btInfReflash = new QPushButton("Reflash", TabSheet3);
    btInfReflash->setObjectName("btInfReflash");
    inf->addWidget(sgInf);
    inf->addWidget(btInfReflash);
    TabSheet4 = page("TabSheet4", "Setting");
    auto* set4 = new QVBoxLayout(TabSheet4);
    cbShowTableVals = Box("cbShowTableVals", "Show Table Values", false, TabSheet4);
    cbCutPtrModifyY = Box("cbCutPtrModifyY", "Cutter Printer use modify Y-Curve", true, TabSheet4);
    StaticText20 = Label("StaticText20", "", TabSheet4);
    set4->addWidget(cbShowTableVals);
    set4->addWidget(cbCutPtrModifyY);
    set4->addWidget(StaticText20);
    set4->addStretch();
    TabSheet7 = page("TabSheet7", "Show All Table Inf");
    auto* all = new QVBoxLayout(TabSheet7);
    Button4 = new QPushButton("Show All Table Inf", TabSheet7);
    Button4->setObjectName("Button4");
    Button3 = new QPushButton("Show Toall Detail Table", TabSheet7);
    Button3->setObjectName("Button3");
    StaticText13 = Label("StaticText13", "", TabSheet7);
    sgAll = new QTableView(TabSheet7);
    sgAll->setObjectName("sgAll");
    allModel = new CamTextModel(sgAll);
    sgAll->setModel(allModel);
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(Button4);
    allRow->addWidget(Button3);
    allRow->addStretch();
    all->addLayout(allRow);
    all->addWidget(StaticText13);
    all->addWidget(sgAll, 1);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    TabSheet9 = page("TabSheet9", "Test");
    auto* test9 = new QGridLayout(TabSheet9);
    BitBtn3 = new QPushButton("Test", TabSheet9);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn5 = new QPushButton("clear", TabSheet9);
    BitBtn5->setObjectName("BitBtn5");
    Memo1 = new QPlainTextEdit(TabSheet9);
    Memo1->setObjectName("Memo1");
    Memo2 = new QPlainTextEdit(TabSheet9);
    Memo2->setObjectName("Memo2");
    Memo3 = new QPlainTextEdit(TabSheet9);
    Memo3->setObjectName("Memo3");
    test9->addWidget(BitBtn3, 0, 0);
    test9->addWidget(BitBtn5, 0, 1);
    test9->addWidget(Memo1, 1, 0);
    test9->addWidget(Memo2, 1, 1);
    test9->addWidget(Memo3, 1, 2);
    TabSheet10 = page("TabSheet10", "VM");
    auto* vm = new QVBoxLayout(TabSheet10);
    sgVM = new QTableView(TabSheet10);
    sgVM->setObjectName("sgVM");
    vmModel = new CamTextModel(sgVM);
    CamTextGrid vmGrid;
    vmGrid.Resize(3001, 100);
    vmModel->reset(std::move(vmGrid));
    sgVM->setModel(vmModel);
    vm->addWidget(sgVM);
    TabSheet18 = page("TabSheet18", "Poly3 Table");
    tsPolyProp = page("tsPolyProp", "Poly3 Prop.");
    BuildPoly3DevPage();
    TabSheet5 = page("TabSheet5", "Cutter Dev.");
    auto* dev5 = new QVBoxLayout(TabSheet5);
    sgCutterRlt = new QTableWidget(11, 3, TabSheet5);
    sgCutterRlt->setObjectName("sgCutterRlt");
    dev5->addWidget(sgCutterRlt);
    // These pages are hidden and not removed, so they keep their index and also get a scroll area
    // in the loop below.
    for (QWidget* w : {TabSheet3, TabSheet4, TabSheet7, TabSheet9, TabSheet10, TabSheet18, tsPolyProp, TabSheet5})
        pcSetting->setTabVisible(pcSetting->indexOf(w), false);
    // Runs when all pages are complete. ScrollPage moves the present layout and children, so a
    // widget put on a page later has to go into the inner widget, not onto the page.
    for (int i = 0; i < pcSetting->count(); ++i) ScrollPage(pcSetting->widget(i));

    // ---- right: chart, disk, readouts, grid
    auto* right = new QVBoxLayout;
    outer->addLayout(right, 0);
    pcView = new QTabWidget(this);
    chartView = new CamImageView(this, &imgCAM, true);
    chartView->setObjectName("imgCAM");
    circuitView = new CamImageView(this, &imgCircuit, false);
    circuitView->setObjectName("imgCircuit");
    pcView->addTab(chartView, "Chart");
    pcView->addTab(circuitView, "Circuit");
    right->addWidget(pcView);

    auto* show = new QHBoxLayout;
    ckY = Box("ckY", "Y", true, this);
    ckY1 = Box("ckY1", "Y'", true, this);
    ckY2 = Box("ckY2", "Y\"", false, this);
    ckY_V0 = Box("ckY_V0", "V0(S curve)", false, this);
    ckY_V0->hide();
    cbShowPointPos = Box("cbShowPointPos", "Show Point Pos []", false, this);
    cbSecLine = Box("cbSecLine", "Show Section Line", false, this);
    cbCircuitPlusOffset = Box("cbCircuitPlusOffset", "Circuit + Offset", true, this);
    CheckBox3 = Box("CheckBox3", "II", false, this);
    CheckBox3->hide();
    ed_nDetailY_No = Edit("ed_nDetailY_No", "145", this);
    ed_nDetailY_No->setMaximumWidth(60);
    auto* label7 = new ClickLabel("Detail points/area", this);
    label7->setToolTip("nDetailY_No");
    // A click on the caption puts the value in use back into the box, for instance after the text
    // was changed but not drawn.
    label7->onClick = [this] { ed_nDetailY_No->setText(QString::number(TblInf.nDetailY_No)); };
    Label7 = label7;
    Label7->setObjectName("Label7");
    for (QWidget* w : std::initializer_list<QWidget*>{ckY, ckY1, ckY2, cbShowPointPos}) show->addWidget(w);
    auto panel = [&](const char* name, QColor c) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setFixedSize(18, 14);
        b->setStyleSheet(QString("background-color: %1").arg(c.name()));
        connect(b, &QPushButton::clicked, this, [this, b] { paPosLineClick(b); });
        return b;
    };
    paPosLine = panel("paPosLine", colY);
    paPosY1Line = panel("paPosY1Line", colV);
    paPosY2Line = panel("paPosY2Line", colA);
    paPosY1_0Line = panel("paPosY1_0Line", colV0);
    paPosY1_0Line->hide();
    // The positions count the widgets already inserted. The row starts as ckY, ckY1, ckY2,
    // cbShowPointPos; a panel at 1 follows ckY, then 3 follows ckY1, and 5 and 6 follow ckY2.
    // Changing the order of these calls would put colours beside the wrong curve.
    show->insertWidget(1, paPosLine);
    show->insertWidget(3, paPosY1Line);
    show->insertWidget(5, paPosY2Line);
    show->insertWidget(6, paPosY1_0Line);
    // The curve boxes on one row, the drawing options on the next.
    auto* show2 = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cbSecLine, cbCircuitPlusOffset, CheckBox3, Label7, ed_nDetailY_No})
        show2->addWidget(w);
    show->addStretch();
    show2->addStretch();
    right->addLayout(show);
    right->addLayout(show2);
    // Held in a function object so that it can be replaced. A cancelled dialog returns an invalid
    // colour, which paPosLineClick checks.
    pickColour = [this](const QColor& c) { return QColorDialog::getColor(c, this); };

    auto* info = new QGridLayout;
    edMaster_V = Edit("edMaster_V", "100", this);
    edPulseM = Edit("edPulseM", "100000", this);
    cbPulseM = Box("cbPulseM", "Master pulse/unit", true, this);
    stMaster_V2 = Label("stMaster_V2", "", this);
    lbMaster_V2_Unit = Label("lbMaster_V2_Unit", "mm/s", this);
    edPulseS = Edit("edPulseS", "100000", this);
    edUnit = Edit("edUnit", "mm", this);
    stY = Label("stY", "", this);
    stY2 = Label("stY2", "", this);
    lbY2_Unit = Label("lbY2_Unit", "mm", this);
    stV = Label("stV", "", this);
    stV2 = Label("stV2", "", this);
    lbV2_Unit = Label("lbV2_Unit", "mm/s", this);
    stA = Label("stA", "", this);
    stX = Label("stX", "", this);
    lbNewV = Label("lbNewV", "", this);
    stVm2_Fnt = Label("stVm2_Fnt", "", this);
    Label14 = Label("Label14", "", this);
    Label11 = Label("Label11", "", this);
    Label12 = Label("Label12", "", this);
    Label13 = Label("Label13", "", this);
    for (QLabel* l : {Label11, Label12, Label13}) l->hide();
    lbNewV->hide();
    stVm2_Fnt->hide();
    Label14->hide();
    for (QLineEdit* e : {edMaster_V, edPulseM, edPulseS, edUnit}) e->setMaximumWidth(110);
    info->addWidget(new QLabel("Master speed (pulse/s)"), 0, 0);
    info->addWidget(edMaster_V, 0, 1);
    info->addWidget(cbPulseM, 0, 2);
    info->addWidget(edPulseM, 0, 3);
    info->addWidget(stMaster_V2, 0, 4);
    info->addWidget(lbMaster_V2_Unit, 0, 5);
    info->addWidget(new QLabel("Slave pulse/unit"), 1, 0);
    info->addWidget(edPulseS, 1, 1);
    info->addWidget(new QLabel("Unit"), 1, 2);
    info->addWidget(edUnit, 1, 3);
    info->addWidget(new QLabel("X"), 2, 0);
    info->addWidget(stX, 2, 1);
    info->addWidget(new QLabel("Y (PUU)"), 3, 0);
    info->addWidget(stY, 3, 1);
    info->addWidget(stY2, 3, 2);
    info->addWidget(lbY2_Unit, 3, 3);
    info->addWidget(new QLabel("V (PUU/s)"), 4, 0);
    info->addWidget(stV, 4, 1);
    info->addWidget(stV2, 4, 2);
    info->addWidget(lbV2_Unit, 4, 3);
    info->addWidget(new QLabel("A"), 5, 0);
    info->addWidget(stA, 5, 1);
    right->addLayout(info);

    sgCAMtable = new QTableWidget(5, 7, this);
    sgCAMtable->setObjectName("sgCAMtable");
    sgCAMtable->horizontalHeader()->hide();
    sgCAMtable->verticalHeader()->hide();
    sgCAMtable->horizontalHeader()->setDefaultSectionSize(58);
    sgCAMtable->verticalHeader()->setDefaultSectionSize(16);
    sgCAMtable->setMinimumHeight(5 * 16 + 24);
    // cellEntered is sent just when mouse tracking is on, and the cursor change over the Y row
    // depends on that signal.
    sgCAMtable->setMouseTracking(true);
    sgCAMtable->viewport()->setMouseTracking(true);
    right->addWidget(sgCAMtable);

    // Diagnostic buttons (hidden until Ctrl+D).
    BitBtn1 = new QPushButton("Check input ", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Test table", this);
    BitBtn2->setObjectName("BitBtn2");
    auto* diag = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->hide();
        diag->addWidget(b);
    }
    stACCrlt = Label("stACCrlt", "ACC=", this);
    stACCrlt->hide();
    StaticText20->hide();
    for (QLabel* l : {lbNewV, stVm2_Fnt, Label11, Label12, Label13, Label14, stACCrlt}) diag->addWidget(l);
    diag->addStretch();
    right->addLayout(diag);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setInterval(800);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);

    // ---- events
    for (TCategoryList* list : {cbCutting, cbProfile1, cbPart2, cbPart3})
        connect(list, &TCategoryList::categoryCollapsed, this,
                [this, list](int category, bool collapsed) { CategoryCollapsed(list, category, collapsed); });
    connect(tbNewEdit, &QToolButton::clicked, this, [this] { tbNewEditClick(); });
    connect(ToolButton1, &QToolButton::clicked, this, [] { OpenHelpTopic(523); });
    // The button toggles: it asks for the opposite of bEcamOn. The state and the caption change
    // inside SetEcamOnOff, and there only after the drive accepted the write.
    connect(bbECAM_ON_OFF, &QPushButton::clicked, this, [this] {
        const CamDriveCall call;
        if (!SetEcamOnOff(!bEcamOn))
            CamSayFailure(GetMsg("E_CAM_F", 18, "Set E-CAM ON Failed!") + " : \n" + gLastError.get(), call);
    });
    // activated reports a choice by the user. Setting the index in code, as tbNewEditClick does
    // with -1, runs no handler, so that code places the boxes and shows the step itself.
    connect(cbCreateTable, qOverload<int>(&QComboBox::activated), this, [this] { cbCreateTableChange(); });
    connect(bbCreatTable, &QPushButton::clicked, this, [this] { bbCreatTableClick(); });
    connect(bbDraw, &QPushButton::clicked, this, [this] { bbDrawClick(); });
    connect(bbPrev, &QPushButton::clicked, this, [this] { ShowCreateStep(std::max(1, nCreateStep - 1)); });
    connect(bbNext, &QPushButton::clicked, this, [this] { ShowCreateStep(std::min(4, nCreateStep + 1)); });
    // The three curve boxes redraw everything because a curve is painted into the image and cannot
    // be taken out of it singly.
    for (QCheckBox* b : {ckY, ckY1, ckY2}) connect(b, &QCheckBox::clicked, this, [this] { bbDrawClick(); });
    connect(cbP588_U_0, &QCheckBox::clicked, this, [this] { cbP588_U_0Click(); });
    for (QCheckBox* b : {cbP588_U_1, cbP588_U_2, cbP588_U_8})
        connect(b, &QCheckBox::clicked, this, [this, b] { cbP588_U_1Click(b); });
    connect(cbPulseM, &QCheckBox::clicked, this, [this] { cbPulseMClick(); });
    connect(edMaster_V, &QLineEdit::textChanged, this, [this] { MasterSpeedChange(); });
    connect(edPulseM, &QLineEdit::textChanged, this, [this] { MasterSpeedChange(); });
    connect(edPulseS, &QLineEdit::textChanged, this, [this] {
        double v = 0;
        std::string err;
        if (CamParseFloat(S(edPulseS->text()), v, err)) dPulseS = v;
    });
    connect(edAreaNo, &QLineEdit::textChanged, this, [this] { edAreaNoChange(); });
    connect(edUnit, &QLineEdit::textChanged, this, [this] { edUnitChange(); });
    connect(edUnitInCutter, &QLineEdit::textChanged, this, [this] { edUnitInCutterChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(btInfReflash, &QPushButton::clicked, this, [this] { btInfReflashClick(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    // Fits the column after each change of a text, whether typed or set by the program. Column 0
    // is left out because InitCamTable gives it the width of its longest title.
    connect(sgCAMtable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (it->column() >= 1) FitCamTableColumn(it->column());
    });
    // Only the Y row may be edited, and not its title cell. The edit triggers belong to the whole
    // grid, so they are switched each time the current cell changes; the cursor shape in the next
    // handler follows the same rule.
    connect(sgCAMtable, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        sgCAMtable->setEditTriggers(row == 2 && col > 0 ? QAbstractItemView::AllEditTriggers
                                                        : QAbstractItemView::NoEditTriggers);
    });
    connect(sgCAMtable, &QTableWidget::cellEntered, this, [this](int row, int col) {
        sgCAMtable->viewport()->setCursor(row == 2 && col > 0 ? Qt::IBeamCursor : Qt::ArrowCursor);
    });
    connect(bbCutterOk, &QPushButton::clicked, this, [this] { bbCutterOkClick(); });
    connect(bbRAry, &QPushButton::clicked, this, [this] { bbRAryClick(); });
    connect(edFromAreaNo, &QLineEdit::textChanged, this, [this] { edFromAreaNoChange(); });
    connect(edD1, &QLineEdit::textChanged, this, [this] { edD1Change(); });
    connect(edKnifeNo, &QLineEdit::textChanged, this, [this] { edD1Change(); });
    connect(edLd1, &QLineEdit::textChanged, this, [this] { edLd1Change(); });
    connect(edD2, &QLineEdit::textChanged, this, [this] { edD2Change(); });
    connect(edLd2, &QLineEdit::textChanged, this, [this] { edLd2Change(); });
    connect(edBigL, &QLineEdit::textChanged, this, [this] { edBigLChange(); });
    connect(edP584, &QLineEdit::textChanged, this, [this] { edP584Change(); });
    connect(bbSetPu, &QPushButton::clicked, this, [this] { bbSetPuClick(); });
    for (QLineEdit* e : {edPS2, edPS3, edPSS}) connect(e, &QLineEdit::textChanged, this, [this] { edPS1Change(); });
    connect(veCutPtr, &QTableWidget::cellChanged, this, [this](int r, int c) { veCutPtrChanged(r, c); });
    connect(tbK, &QSlider::valueChanged, this, [this] { tbKChange(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    for (QLineEdit* e : {edPS1, edSysAdd}) connect(e, &QLineEdit::textChanged, this, [this] { edPS1Change(); });
    for (QLineEdit* e : {edPS1, edPS2, edPS3, edPSS, edSysAdd, edAreaNo}) e->installEventFilter(this);
    for (QLineEdit* e : {edD1, edLd1, edD2, edLd2}) e->installEventFilter(this);
    // The fifth zone has no connection here because it is no input: CamSharesToPoints and
    // CamPointsToShares derive it from the other four.
    for (int k = 0; k < 4; ++k) {
        connect(edProfile1_S[k], &QLineEdit::textChanged, this, [this] { edProfile1Change(); });
        connect(edPoints_S[k], &QLineEdit::textChanged, this, [this] { edPointsChange(); });
    }
    connect(bbCreateProfileTB, &QPushButton::clicked, this, [this] { bbCreateProfileTBClick(); });
    connect(bbDownload, &QPushButton::clicked, this, [this] { DownloadAll(); });
    connect(bbDownloadStep1, &QPushButton::clicked, this, [this] { bbDownloadStep1Click(); });
    connect(bbDownloadStep2, &QPushButton::clicked, this, [this] { bbDownloadStep2Click(); });
    connect(bbDownloadStep3, &QPushButton::clicked, this, [this] { bbDownloadStep3Click(); });
    connect(tbReadDrv, &QToolButton::clicked, this, [this] { tbReadDrvClick(); });
    connect(tbSave, &QToolButton::clicked, this, [this] { tbSaveClick(); });
    connect(tbPW, &QToolButton::clicked, this, [this] { tbPWClick(); });
    connect(cbShowTableVals, &QCheckBox::clicked, this, [this] { cbShowTableValsClick(); });
    auto* showVA = new QAction(this);
    showVA->setObjectName("ActionShowTableVA");
    // In this window Ctrl+V switches the velocity and acceleration rows of the grid.
    showVA->setShortcut(QKeySequence("Ctrl+V"));
    connect(showVA, &QAction::triggered, this, [this] { ActionShowTableVAExecute(); });
    addAction(showVA);
    connect(tbOpen, &QToolButton::clicked, this, [this] { tbOpenClick(); });
    pickFileName = [this](bool save) {
        const QString filter = "E-CAM File (*.ecd);;ALL (*.*)";
        // The window asks its own overwrite question (tbSaveClick), so the dialog asks none.
        const QString name = save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter, nullptr,
                                                                 QFileDialog::DontConfirmOverwrite)
                                  : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
        // The ending is added after the dialog has closed: cam1 becomes cam1.ecd, while a name
        // that has a suffix is kept. The overwrite question therefore has to look at this returned
        // name. A cancelled dialog gives an empty name, which gets no ending.
        if (save && !name.isEmpty() && QFileInfo(name).suffix().isEmpty()) return S(name) + ".ecd";
        return S(name);
    };
    connect(cbDownloadAll, &QCheckBox::clicked, this, [this] { cbDownloadAllClick(); });
    for (QCheckBox* b : {cbOnlyTable, cbOnlyPar, cbOnlyEngage})
        connect(b, &QCheckBox::clicked, this, [this, b] { cbOnlyTableClick(b); });
    connect(cbEngagePanel, &QCheckBox::clicked, this, [this] { cbEngagePanelClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(bbEngageRun, &QPushButton::clicked, this, [this] { bbEngageRunClick(); });
    connect(bbBurnToROM, &QPushButton::clicked, this, [this] { bbBurnToROMClick(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    askYesNo = [this](const std::string& text) {
        return QMessageBox::question(this, Q(gProductTitle.get()), Q(text), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    connect(bbCreateCutIV, &QPushButton::clicked, this, [this] { bbCreateCutIVClick(); });
    connect(bbCuterPrinter, &QPushButton::clicked, this, [this] { bbCuterPrinterClick(); });
    connect(cbHaveP584, &QCheckBox::clicked, this, [this] { cbHaveP584Click(); });
    BuildGridMenu();
    auto* debugVcl = new QAction(this);
    debugVcl->setObjectName("actShowDebugVCL");
    debugVcl->setShortcut(QKeySequence("Ctrl+Alt+T"));
    connect(debugVcl, &QAction::triggered, this, [this] { actShowDebugVCLExecute(); });
    addAction(debugVcl);
    auto* unmark = new QAction(this);
    unmark->setObjectName("ActUnMark");
    unmark->setShortcut(QKeySequence("Ctrl+D"));
    connect(unmark, &QAction::triggered, this, [this] { ActUnMarkExecute(); });
    addAction(unmark);
    // The speed boxes were filled before their signals were connected, so the master speed in
    // units is worked out once here.
    MasterSpeedChange();
}

QSize TE_CAM_F::sizeHint() const {
    // Falls back to the default until BuildForm has made the content widget.
    if (!m_content) return QWidget::sizeHint();
    // The setting pages scroll, so their hint is cut short: ask for the
    // room of the widest one.
    QSize hint = m_content->sizeHint();
    int widest = 0;
    // Looks into the scroll area that ScrollPage put on each page, asks its inner widget for the
    // real width and adds room for a scroll bar. If the widest page wants 500 pixels and the tab
    // widget's own hint is 300, the window asks for 200 more.
    for (int i = 0; i < pcSetting->count(); ++i)
        if (auto* area = pcSetting->widget(i)->findChild<QScrollArea*>(); area && area->widget())
            widest = std::max(widest, area->widget()->sizeHint().width() + area->verticalScrollBar()->sizeHint().width());
    hint.rwidth() += std::max(0, widest - pcSetting->sizeHint().width());
    return hint + QSize(4, 4);
}

// ---------------------------------------------------------------- lifecycle

void TE_CAM_F::changeEvent(QEvent* e) {
    // Losing activation is treated like leaving the editor: FormDeactivate stops the panel's timer
    // and releases the hold on the drive, so nothing keeps running behind another window.
    if (e->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    }
    QWidget::changeEvent(e);
}

void TE_CAM_F::closeEvent(QCloseEvent* e) {
    FormClose();
    QWidget::closeEvent(e);
}

void TE_CAM_F::FormActivate() {
    LoadCaptionsEx(this, "E_CAM_F");
    DrawDynamicSyncSketch();
    // A grid cell without an item returns null from item(), so the item is made on first use. The
    // same pattern returns wherever this file writes to a grid.
    auto header = [this](int row, const std::string& text) {
        if (!sgCAMtable->item(row, 0)) sgCAMtable->setItem(row, 0, new QTableWidgetItem);
        sgCAMtable->item(row, 0)->setText(Q(text));
    };
    header(2, GetMsg("E_CAM_F", 1, "Postion Y"));
    if (bShowVA) {
        header(3, GetMsg("E_CAM_F", 2, "Velocity V"));
        header(4, GetMsg("E_CAM_F", 3, "Acceleration A"));
    }
}

void TE_CAM_F::FormDeactivate() {
    // setChecked does not send clicked, so cbEngagePanelClick does not run. That is why the timer
    // and the panel are stopped and hidden by hand below. The function may run several times in a
    // row, since activation changes and closing both lead here.
    if (cbEngagePanel && cbEngagePanel->isChecked()) cbEngagePanel->setChecked(false);
    if (Timer1) Timer1->stop();
    if (paEngagePanel) paEngagePanel->hide();
    ReleaseEngageHold();
}

void TE_CAM_F::FormClose() {
    // closeEvent and the destructor both come here, and the second call must do nothing, because a
    // new editor could have been registered as open in the meantime.
    if (m_closed) return;
    m_closed = true;
    FormDeactivate();
    if (Timer2) Timer2->stop();
    SetFormOpen(FormId::E_CAM, false);
}

// ---------------------------------------------------------------- table

CamGridTexts TE_CAM_F::GridTexts() const {
    CamGridTexts g;
    // Column 0 holds the titles, so point k stands in column k + 1 and lands at index k of both
    // lists. A cell without an item gives an empty text, which keeps the two lists equally long.
    for (int c = 1; c < sgCAMtable->columnCount(); ++c) {
        auto text = [&](int r) { return sgCAMtable->item(r, c) ? S(sgCAMtable->item(r, c)->text()) : std::string(); };
        g.master.push_back(text(1));
        g.y.push_back(text(2));
    }
    return g;
}

CamStepTexts TE_CAM_F::StepTexts() const {
    // Collects the texts as they stand, without checking; the CamCheck functions do the parsing
    // and produce the errors. createWay is -1 while no way is chosen.
    CamStepTexts t;
    t.areaNo = S(edAreaNo->text());
    t.p581 = S(edP581->text());
    t.p583 = S(edP583->text());
    t.p584 = S(edP584->text());
    t.p585 = S(edP585->text());
    t.p586 = S(edP586->text());
    t.p587 = S(edP587->text());
    t.p589 = S(edP589->text());
    t.p590 = S(edP590->text());
    t.p591 = S(edP591->text());
    t.p592V = S(edP592V->text());
    t.nS = S(ed_nS->text());
    t.nNS = S(edNNS->text());
    t.createWay = cbCreateTable->currentIndex();
    return t;
}

CamStep3 TE_CAM_F::Step3() const {
    CamStep3 s;
    // A list without choice (a drive value beyond it) keeps its part of P5-88.
    const CamStep3 kept = CamStep3FromP588(nCamPara[7], s);
    // The value decoded from nCamPara[7] is the fallback for each of the three lists. The check
    // boxes below have no such fallback and count as they are shown.
    s.y = ChosenItem(gbP588_Y, kept.y);
    s.z = ChosenItem(gbP588_Z, kept.z);
    s.ba = ChosenItem(cbP588_BA, kept.ba);
    s.u.never = cbP588_U_0->isChecked();
    s.u.diCamOff = cbP588_U_1->isChecked();
    s.u.distance = cbP588_U_2->isChecked();
    s.u.offAfter = cbP588_U_8->isChecked();
    s.u.distanceOption = rgP588_U2->currentIndex();
    return s;
}

void TE_CAM_F::FillGridFromTable() {}

void TE_CAM_F::UpdateYRow() {
    // Computes left, top, right and bottom of the Y row in grid pixels. The top lies below rows 0
    // and 1 plus one grid line: with rows of 16 pixels it is 33 and the bottom is 48. The left
    // edge is the width of the title column, so the numbers have to be renewed when a column or
    // the grid's shape changes.
    const int line = sgCAMtable->showGrid() ? 1 : 0;
    int right = 0;
    for (int c = 0; c < sgCAMtable->columnCount(); ++c) right += sgCAMtable->columnWidth(c) + line;
    rcYRow = {sgCAMtable->columnWidth(0), sgCAMtable->rowHeight(0) + sgCAMtable->rowHeight(1) + line, right,
              3 * sgCAMtable->rowHeight(0)};
}

// A point's column is as wide as its widest text, and never narrower than the
// grid's default: master degrees that do not come out even show whole.
void TE_CAM_F::FitCamTableColumn(int col) {
    const int margin = sgCAMtable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sgCAMtable) + 1;
    const QFontMetricsF fm(sgCAMtable->font());
    int width = sgCAMtable->horizontalHeader()->defaultSectionSize();
    for (int r = 0; r < sgCAMtable->rowCount(); ++r)
        if (const QTableWidgetItem* it = sgCAMtable->item(r, col))
            width = std::max(width, static_cast<int>(std::ceil(fm.horizontalAdvance(it->text()))) + 2 * margin + 1);
    // Leaves early when nothing changes, which is the usual case while a whole table is being
    // filled.
    const int before = sgCAMtable->columnWidth(col);
    if (width == before) return;
    sgCAMtable->setColumnWidth(col, width);
    // Only the right edge of the Y row moves when a column changes its width, so the difference is
    // added instead of summing all the columns again for each cell.
    rcYRow[2] += width - before;
}

bool TE_CAM_F::InitCamTable() {
    // The present texts go in, and CamInitTable returns the grid for the new area count. If it
    // refuses, the visible grid has not been touched yet and stays as it was.
    CamGridTexts grid = GridTexts();
    if (!CamInitTable(S(edAreaNo->text()), TblInf, grid)) return false;
    const int n = TblInf.nArea;
    // One column per point and one for the titles: 6 areas have 7 points and need 8 columns.
    sgCAMtable->setColumnCount(TblInf.nTotP + 1);
    sgCAMtable->setRowCount(5);
    auto set = [this](int r, int c, const std::string& t) {
        auto* it = sgCAMtable->item(r, c);
        if (!it) sgCAMtable->setItem(r, c, it = new QTableWidgetItem);
        it->setText(Q(t));
    };
    set(0, 0, "");
    set(1, 0, std::string("\xCE\xB8[") + kDeg + "]");
    set(2, 0, GetMsg("E_CAM_F", 1, "Postion Y"));
    set(3, 0, bShowVA ? GetMsg("E_CAM_F", 2, "Velocity V") : "");
    set(4, 0, bShowVA ? GetMsg("E_CAM_F", 3, "Acceleration A") : "");
    // The header column is as wide as its longest title.
    int header = 50;
    // The title column is at least 50 pixels wide and otherwise follows the longest title plus 10,
    // since translated titles differ in length.
    for (int r = 0; r < 5; ++r)
        header = std::max(header, sgCAMtable->fontMetrics().horizontalAdvance(sgCAMtable->item(r, 0)->text()) + 10);
    sgCAMtable->setColumnWidth(0, header);
    // Runs to n inclusive because n areas have n + 1 points. The fitting of the columns happens on
    // the way, through the itemChanged connection.
    for (int i = 0; i <= n; ++i) {
        set(0, i + 1, std::to_string(i));
        set(1, i + 1, grid.master[i]);
        set(2, i + 1, grid.y[i]);
    }
    if (bShowVA) {
        set(3, 1, "0");
        set(4, 1, "0");
    }
    // Last, because the Y row's edges depend on the columns and widths set above.
    // FitCamTableColumn adjusts the right edge while the cells are filled, and this call sets all
    // four edges from the final state.
    UpdateYRow();
    return true;
}

// The five checks read the widgets anew at each call, so they see what is on the screen. On
// failure the reason is in gLastError, which the callers show.
bool TE_CAM_F::CheckStep1Inputs() { return CamCheckStep1(GridTexts(), StepTexts(), TblInf, nCamPara); }
bool TE_CAM_F::CheckStep2Inputs() { return CamCheckStep2(StepTexts(), TblInf, nCamPara); }
bool TE_CAM_F::CheckStep3Inputs() { return CamCheckStep3(Step3(), StepTexts(), nCamPara); }
bool TE_CAM_F::CheckStep4Inputs() { return CamCheckStep4(StepTexts(), nCamPara); }
bool TE_CAM_F::CheckStepInputs() { return CamCheckStepInputs(GridTexts(), StepTexts(), Step3(), TblInf, nCamPara); }

void TE_CAM_F::bbCreatTableClick() {
    DrawCamBackground(-1);
    DrawCircuit();
    nImgFrom = 1;
    // The scale box is text that is parsed later, so it has to be written with the decimal sign in
    // use.
    edP519->setText(IsDecimalComma() ? "1,000" : "1.000");
    if (!InitCamTable()) {
        Log(gLastError.get());
        ShowMsg(gLastError.get());
    }
    // The drawing functions paint into the images; the views show the result only after an update.
    chartView->update();
    circuitView->update();
}

// Rebuilds the chart in a fixed order: check the inputs, clear the background, compute the curves,
// draw them, draw the disk, then the labels. The labels come last because they need the maxima,
// minima and dCK that DrawCurve works out. The first step that fails stops the rest.
bool TE_CAM_F::bbDrawClick() {
    // Shared exit for every failure. The views are still updated, as the background may already
    // have been repainted, so the screen matches the image when the message appears.
    auto fail = [this] {
        chartView->update();
        circuitView->update();
        ShowMsg("Draw failed! : \n" + gLastError.get());
        return false;
    };
    if (!CheckStep1Inputs()) return fail();
    DrawCamBackground(-1);
    std::int32_t L = 0;
    std::string err;
    if (!CamParseInt(S(ed_nDetailY_No->text()), L, err)) {
        gLastError = err;
        return fail();
    }
    // Both variants take the same number of samples per area, and the code below treats their
    // results alike.
    if (!(CheckBox3->isChecked() ? TblInf.CaleCurve_II(L) : TblInf.CalcCurve(L))) return fail();
    if (!DrawCurve(0, TblInf.nTotDetailNo - 1)) return fail();
    if (!DrawCircuitCurve()) return fail();
    if (!DrawAxisLabels()) return fail();
    MasterSpeedChange();
    pressMark = QPoint(-1, -1);
    if (bShowVA) {
        for (int i = 0; i < TblInf.nTotP; ++i) {
            // The curves hold nDetailY_No samples per area, so point i lies at sample i times that
            // number: with 145 samples, point 2 is sample 290. The size tests leave a cell as it
            // was when the curve has no such sample.
            const size_t s = static_cast<size_t>(TblInf.nDetailY_No) * i;
            auto cell = [&](int r, double v) {
                if (!sgCAMtable->item(r, i + 1)) sgCAMtable->setItem(r, i + 1, new QTableWidgetItem);
                sgCAMtable->item(r, i + 1)->setText(Q(CamFloatText(v)));
            };
            if (s < TblInf.cV.pData.size()) cell(3, TblInf.cV.pData[s]);
            if (s < TblInf.cA.pData.size()) cell(4, TblInf.cA.pData[s]);
        }
    }
    chartView->update();
    circuitView->update();
    return true;
}

// Resets the editor to the values that CamNewTable gives. The boxes are filled first, since
// bbCreatTableClick reads the area count from them, and the choice of a way is cleared after that.
void TE_CAM_F::tbNewEditClick() {
    CamStepTexts t;
    CamStep3 s3;
    CamNewTable(t, s3, nCamPara);
    Device.firmware = kCamNewWorkVersion;
    edAreaNo->setText(Q(t.areaNo));
    edP583->setText(Q(t.p583));
    edP584->setText(Q(t.p584));
    edP585->setText(Q(t.p585));
    edP586->setText(Q(t.p586));
    edP587->setText(Q(t.p587));
    edP590->setText(Q(t.p590));
    edP591->setText(Q(t.p591));
    edP592V->setText(Q(t.p592V));
    stWorkVer->setText(Q(CamWorkVersionText(kCamNewWorkVersion)));
    gbP588_Y->clear();
    for (int i = 0; i < 6; ++i)
        gbP588_Y->addItem(Q(GetCaption("E_CAM_F", "gbP588_Y" + std::to_string(i), std::to_string(i) + ":")));
    for (QComboBox* c : {gbP588_X, gbP588_Y, gbP588_Z, gbP588_S}) c->setCurrentIndex(0);
    cbP588_U_0->setChecked(true);
    cbP588_U_1->setChecked(false);
    cbP588_U_2->setChecked(false);
    cbP588_U_8->setChecked(false);
    // Passing null means that no box was clicked: the call just brings the enabled state of the
    // distance inputs into line with the boxes set above.
    cbP588_U_1Click(nullptr);
    edP589->setText("0");
    edP581->setText(Q(t.p581));
    bbCreatTableClick();
    cbCreateTable->setCurrentIndex(-1);
    PlaceTableBoxes(-1);
    // A new table starts again at the choice of a way.
    ShowCreateStep(1);
    // ShowCreateStep has just enabled Next for step 1. It is switched off again because no way is
    // chosen yet; cbCreateTableChange calls ShowCreateStep once more after a choice and so enables
    // it.
    bbPrev->setEnabled(false);
    bbNext->setEnabled(false);
    bbDraw->hide();
    pcSetting->setCurrentWidget(tsBlank);
}

QWidget* TE_CAM_F::MethodPage(int way) const {
    // Three of the ways share the cutting page, and cbCreateTableChange shows or hides the parts
    // that differ. Without a way the result is null, and ShowCreateStep then leaves the current
    // page in front.
    switch (way) {
    case kCamWayManual: return tsTable;
    case kCamWayProfile1: return tsProfile1;
    case kCamWayCutting:
    case kCamWayCuttingII:
    case kCamWayDynSync: return tsCutting;
    case kCamWayPoly3: return tsPoly3;
    case kCamWayPrinter: return tbCutPrint;
    default: return nullptr;
    }
}

// Steps run from 1 to 4, and the buttons that call this keep within that range. The download, burn
// and draw buttons are hidden first and come back for step 2 alone.
void TE_CAM_F::ShowCreateStep(int step) {
    nCreateStep = step;
    bbPrev->setEnabled(step != 1);
    bbNext->setEnabled(step != 4);
    gbK->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{bbDownloadStep1, bbBurnToROM, bbDraw}) w->hide();
    const int way = cbCreateTable->currentIndex();
    std::string title;
    switch (step) {
    case 1:
        pcSetting->setCurrentWidget(tsBlank);
        title = GetMsg("E_CAM_F", 49, "Select one wate to create E-CAM Table");
        break;
    case 2:
        if (QWidget* page = MethodPage(way)) pcSetting->setCurrentWidget(page);
        for (QWidget* w : std::initializer_list<QWidget*>{bbDownloadStep1, bbBurnToROM, bbDraw}) w->show();
        // The titles of the ways have consecutive message numbers: way 0 uses 40 and way 6 uses
        // 46. A new way has to fit into that row.
        title = GetMsg("E_CAM_F", 40 + way, "Create Table");
        break;
    case 3:
        pcSetting->setCurrentWidget(tsStep2);
        // The list on this page holds powers of ten in order, so index 3 gives 10 to the power of
        // -3, which is 0.001. An index of -1 is treated as 0 and gives 1.
        if (way == kCamWayPoly3) edP519->setText(Q(CamFloatText(std::pow(10.0, -std::max(0, cbP519->currentIndex())))));
        title = GetMsg("E_CAM_F", 51, "Parameter Setting");
        break;
    case 4:
        pcSetting->setCurrentWidget(tsStep3);
        title = GetMsg("E_CAM_F", 52, "Engage Setting");
        break;
    default: return;
    }
    stStepInf->setText(cbCreateTable->currentText() + "\n\n\nStep " + QString::number(step) + "\n" + Q(title));
}

void TE_CAM_F::cbCreateTableChange(bool presets) {
    const int way = cbCreateTable->currentIndex();
    const bool cutter = way == kCamWayCutting || way == kCamWayCuttingII || way == kCamWayDynSync;
    // The locks of the previous way are taken off first, and the block below sets those that the
    // new way needs. Without this a box would stay read-only after changing from a cutting way to
    // the manual one.
    edAreaNo->setReadOnly(false);
    edAreaNo->setEnabled(true);
    edP519->setReadOnly(false);
    edP584->setEnabled(way != kCamWayPrinter);
    edPS1->setReadOnly(false);
    bbCreatTable->setVisible(way == kCamWayManual);
    gbLoadFromTable->setVisible(way == kCamWayManual);
    tsCuttingIV->setVisible(way == kCamWayDynSync);
    cutIVView->setVisible(way == kCamWayDynSync);
    bbCreateCutIV->setVisible(way == kCamWayDynSync);
    bbCutterOk->setVisible(way == kCamWayCutting || way == kCamWayCuttingII);
    // With presets false the area count and the grid's columns are kept and the boxes stay
    // unlocked, so a caller can switch the way around values that are already there.
    if ((cutter || way == kCamWayPrinter) && presets) {
        // The generators size the table themselves: the area count is their preset.
        const char* preset = way == kCamWayCuttingII ? "7"
                             : way == kCamWayDynSync ? "200"
                             : way == kCamWayPrinter ? "60"
                                                     : "6";
        // Changing the text runs edAreaNoChange, which adapts the samples per area and the
        // profile's zones. The list already shows the new way at that moment, so for the dynamic
        // sync edPS1Change runs as well.
        edAreaNo->setText(preset);
        edAreaNo->setReadOnly(way == kCamWayCutting || way == kCamWayCuttingII);
        // The two cutting ways have fixed sizes: 7 areas make 8 points and 9 columns, 6 areas make
        // 8 columns.
        sgCAMtable->setColumnCount(way == kCamWayCuttingII ? 9 : 8);
        edP519->setReadOnly(true);
        if (way == kCamWayDynSync) edPS1->setReadOnly(true);
    }
    if (way == kCamWayPoly3) {
        edAreaNo->setEnabled(false);
        Init3Poly();
    }
    // Comes before the step is shown, so the boxes already stand on the right page when the user
    // presses Next.
    PlaceTableBoxes(way);
    if (way == kCamWayDynSync) DrawDynamicSyncSketch();
    if (cutter) edLd1Change();
    ShowCreateStep(1);
}

void TE_CAM_F::PlaceTableBoxes(int way) {
    // Takes the widget out of its old layout, puts it into the host's and shows it, since a change
    // of parent hides a widget. The host must have a box layout because of the cast. A negative
    // position appends.
    auto move = [](QWidget* w, QWidget* host, int at = -1) {
        if (QWidget* old = w->parentWidget(); old && old->layout()) old->layout()->removeWidget(w);
        auto* l = static_cast<QBoxLayout*>(host->layout());
        if (at < 0)
            l->addWidget(w);
        else
            l->insertWidget(at, w);
        w->show();
    };
    QWidget* host = way == kCamWayProfile1                                 ? tableProfile
                    : way == kCamWayCutting || way == kCamWayCuttingII ||
                              way == kCamWayDynSync                        ? tableCutter
                    : way == kCamWayPoly3                                  ? tablePoly
                    : way == kCamWayPrinter                                ? tablePrinter
                                                                           : tableHome;
    // Skipped when the panel is already in place, as the three cutting ways share one host.
    if (paTable->parentWidget() != host) move(paTable, host);
    // The area count of the dynamic-sync way stands on its own page.
    if (way == kCamWayDynSync)
        move(boxRows[1], areaSync, 0);
    else if (boxRows[1]->parentWidget() != paTable)
        move(boxRows[1], paTable, 1);
    // Ways whose page has no room for P5-83 and P5-84 set them at the parameter step.
    const bool onStep3 = way == kCamWayManual || way == kCamWayPoly3 || way < 0;
    // i = 0 is P5-83 in row 2 and i = 1 is P5-84 in row 3. Moving a box to the row it is already
    // in removes it and appends it again behind its caption, so repeated calls do no harm. The
    // caption row and the parameter row are shown in turn, never both.
    for (int i = 0; i < 2; ++i) {
        QLineEdit* e = i == 0 ? edP583 : edP584;
        QWidget* row = boxRows[i + 2];
        if (onStep3) {
            move(e, step3Slots[i]);
            row->hide();
        } else {
            move(e, row);
            row->show();
        }
        step3Rows[i]->setVisible(onStep3);
    }
}

void TE_CAM_F::ActionShowTableVAExecute() {
    // setChecked does not send clicked, so the handler is called directly afterwards.
    cbShowTableVals->setChecked(!cbShowTableVals->isChecked());
    cbShowTableValsClick();
}

void TE_CAM_F::cbShowTableValsClick() {
    bShowVA = cbShowTableVals->isChecked();
    auto header = [this](int row, const std::string& text) {
        if (!sgCAMtable->item(row, 0)) sgCAMtable->setItem(row, 0, new QTableWidgetItem);
        sgCAMtable->item(row, 0)->setText(Q(text));
    };
    header(3, bShowVA ? GetMsg("E_CAM_F", 2, "Velocity V") : "");
    header(4, bShowVA ? GetMsg("E_CAM_F", 3, "Acceleration A") : "");
    // Switching off empties the two rows here, since bbDrawClick writes to them only while bShowVA
    // is set. Switching on needs no loop, because the redraw at the end fills the cells.
    if (!bShowVA)
        for (int c = 1; c < sgCAMtable->columnCount(); ++c)
            for (int r : {3, 4})
                if (sgCAMtable->item(r, c)) sgCAMtable->item(r, c)->setText("");
    bbDrawClick();
}

void TE_CAM_F::actShowDebugVCLExecute() {}

void TE_CAM_F::bbCutterOkClick() {
    bool ok = true;
    const int way = cbCreateTable->currentIndex();
    // Each of the two ways has its own generator. With another way chosen ok stays true, so the
    // click has no effect and shows no message.
    if (way == kCamWayCutting)
        ok = CreateRotaryCutterTable();
    else if (way == kCamWayCuttingII)
        ok = CreateRotaryCutterTable_II();
    if (!ok) ShowMsg(gLastError.get());
}

void TE_CAM_F::bbCreateCutIVClick() {
    const int way = cbCreateTable->currentIndex();
    bool ok = true;
    if (way == kCamWayDynSync)
        ok = CreateDynamicSyncTable();
    else if (way == kCamWayPrinter)
        ok = CreateCutterPrinterTable();
    if (!ok) ShowMsg(gLastError.get());
}

void TE_CAM_F::bbCuterPrinterClick() {
    if (!CreateCutterPrinterTable()) ShowMsg(gLastError.get());
}

// ---------------------------------------------------------------- drawing

void TE_CAM_F::DrawCamBackground(int highlight) {
    try {
        QPainter p(&imgCAM);
        const int L = rcChart[0], Tp = rcChart[1];
        p.fillRect(imgCAM.rect(), C(0xE0E6DF));
        // The chart is 468 pixels wide: 36 strips of 13 pixels, each 10 degrees, in two
        // alternating colours. The solid lines further down stand every 39 pixels, which is every
        // 30 degrees.
        for (int s = 0; s < 36; ++s) {
            unsigned c = s % 2 ? 0xE2E7DE : 0xEBDBDA;
            // Rounds the highlighted strip down to a block of three, so 7 gives 6 and tints strips
            // 6 to 8, the range from 60 to 90 degrees. Zero and negative values highlight nothing.
            const int h = highlight / 3 * 3;
            if (highlight > 0 && s >= h && s < h + 3) c = s % 2 ? 0xCFD8C9 : 0xE4CECD;
            // A QRect made from two corner points includes both, hence the -1 on each side;
            // without it neighbouring strips would overlap by a pixel.
            p.fillRect(QRect(QPoint(L + 13 * s, Tp), QPoint(L + 13 * (s + 1) - 1, Tp + 220 - 1)), C(c));
            p.setPen(QPen(C(0xC0C0C0), 1, Qt::DotLine));
            p.drawLine(L + 13 * s, Tp, L + 13 * s, Tp + 220);
        }
        p.setPen(QPen(C(0x808080), 1, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygon(
            {QPoint(L, Tp), QPoint(L + 468, Tp), QPoint(L + 468, Tp + 220), QPoint(L, Tp + 220), QPoint(L, Tp)}));
        for (int j = 1; j <= 12; ++j) p.drawLine(L + 39 * j, Tp, L + 39 * j, Tp + 220);
        // Before the first table is made there are no points or no angle range. The test keeps the
        // loop inside pDeg and the division away from zero.
        if (TblInf.nTotP > 0 && static_cast<int>(TblInf.pDeg.size()) >= TblInf.nTotP &&
            TblInf.dDegMax > TblInf.dDegMin) {
            p.setBrush(Qt::black);
            for (int k = 0; k < TblInf.nTotP; ++k) {
                // Each point gets a small triangle on the upper edge. With a range from 0 to 360
                // degrees, a point at 90 stands 117 pixels from the left edge.
                const double x = TblInf.pDeg[k] / (TblInf.dDegMax - TblInf.dDegMin) * 468 + L;
                p.drawPolygon(QPolygon({QPoint(T(x), Tp), QPoint(T(x - 5), Tp - 5), QPoint(T(x + 5), Tp - 5)}));
            }
        }
        nYDiv = CamYDivisions(TblInf.cY.dMaxV, TblInf.cY.dMinV);
        p.setPen(QPen(C(0xC0C0C0), 1, Qt::DotLine));
        for (int l = 1; l < nYDiv; ++l) {
            // The spacing is cut to whole pixels, so with 6 divisions the lines are 36 apart.
            // DrawAxisLabels also divides to whole pixels, which keeps its numbers beside the
            // lines.
            const int y = Tp + l * (220 / nYDiv);
            p.drawLine(L, y, rcChart[2], y);
        }
        // The image no longer shows a curve, so the pointer handlers and the markers have to stay
        // off until DrawCurve sets this again.
        bChartDrawn = false;
    } catch (const std::exception& e) {
        gLastError = std::string("DrawCamBackground() Failed! \n") + e.what();
    }
}

namespace {
// Needs the curve's scale, so SetScale has to be called first. Values grow upward: the maximum
// lies on the upper edge, and with d_Y = 2.2 and a maximum of 100 the value 25 lies 165 pixels
// lower. The samples first to first + n - 1 must exist.
void Polyline(QPainter& p, const CURVEINF& c, int first, int n, int left, int top) {
    QPolygon poly;
    poly << QPoint(left, T((c.dMaxV - c.pData[first]) * c.d_Y + top));
    for (int i = 1; i < n; ++i) poly << QPoint(T(i * c.d_X2 + left), T((c.dMaxV - c.pData[first + i]) * c.d_Y + top));
    p.drawPolyline(poly);
}
}  // namespace

bool TE_CAM_F::DrawCurve(int first, int last) {
    const int n = last - first + 1;
    // The range is tested against the position curve, and the velocity and acceleration curves are
    // read with the same range. They must therefore hold as many samples as cY.
    if (first < 0 || n < 1 || last >= static_cast<int>(TblInf.cY.pData.size())) {
        gLastError = "No curve to draw.";
        return false;
    }
    const int L = rcChart[0], Tp = rcChart[1];
    QPainter p(&imgCAM);
    p.setBrush(Qt::NoBrush);
    if (ckY->isChecked()) {
        // FindMaxMin has to come before SetScale, as the scale is made from the extremes of the
        // drawn range. The result stays in the curve record and serves the markers and the labels
        // later.
        TblInf.cY.FindMaxMin(first, last);
        TblInf.cY.SetScale(468, 220);
        p.setPen(QPen(colY, 1));
        Polyline(p, TblInf.cY, first, n, L, Tp);
    }
    // While the mouse button is held, only the position curve is drawn; the other curves wait
    // until it is released.
    if (ckY1->isChecked() && !bMouseDown) {
        std::int32_t mv = 0, areas = 0, cyc = 0, pulses = 0;
        std::string err;
        double v2 = 0;
        if (!CamParseInt(S(edMaster_V->text()), mv, err) || !CamParseInt(S(edAreaNo->text()), areas, err) ||
            !CamParseInt(S(edP583->text()), cyc, err) || !CamParseInt(S(edP584->text()), pulses, err)) {
            gLastError = err;
            return false;
        }
        // dCK turns the velocity curve's own unit into PUU per second. It is kept in a member
        // because the axis labels and the pointer readout multiply by it as well.
        dCK = CamDCK(mv, areas, cyc, TblInf.nDetailY_No, pulses);
        Label14->setText(Q("dCK=" + CamFloatText(dCK)));
        CURVEINF& c = TblInf.cV;
        c.FindMaxMin(first, last);
        // The reference line for the master speed needs a readable speed and a dCK other than 0,
        // since the next step divides by it. Without them the curve is drawn without the line.
        bool level = dCK != 0 && CamParseFloat(S(stMaster_V2->text()), v2, err);
        double vs = 0;
        if (level) {
            // Converts the master speed from units per second into pulses and then into the
            // curve's own unit: 2 units per second with 100000 pulses per unit and a dCK of 500
            // give 400. The extremes are widened afterwards so that the line lies inside the
            // chart.
            vs = v2 * dPulseS / dCK;
            stVm2_Fnt->setText(Q(CamFloatText(vs)));
            c.dMaxV = std::max(c.dMaxV, vs);
            c.dMinV = std::min(c.dMinV, vs);
        }
        // Leaves a tenth of the value as space, cut to whole numbers: a maximum of 1234 becomes
        // 1357, while 5 stays 5. The absolute value makes a negative maximum move up and a
        // negative minimum move down.
        c.dMaxV += std::fabs(std::trunc(c.dMaxV * 0.1));
        c.dMinV -= std::fabs(std::trunc(c.dMinV * 0.1));
        c.SetScale(468, 220);
        if (level) {
            p.setPen(QPen(colV, 1, Qt::DashDotDotLine));
            const int y = T((c.dMaxV - vs) * c.d_Y + Tp);
            p.drawLine(L, y, rcChart[2], y);
        }
        p.setPen(QPen(colV, 1, Qt::SolidLine));
        Polyline(p, c, first, n, L, Tp);
    }
    if (ckY2->isChecked() && !bMouseDown) {
        TblInf.cA.FindMaxMin(first, last);
        TblInf.cA.SetScale(468, 220);
        p.setPen(QPen(colA, 1));
        Polyline(p, TblInf.cA, first, n, L, Tp);
    }
    const int way = cbCreateTable->currentIndex();
    if (ckY_V0->isChecked() && !bMouseDown && (way == kCamWayProfile1 || way == kCamWayDynSync) &&
        last < static_cast<int>(TblInf.cV0.pData.size())) {
        CURVEINF& c = TblInf.cV0;
        // This curve takes over the limits of the velocity curve instead of finding its own, so
        // that both can be compared on one scale. The start and end are set by hand for the same
        // reason, and the velocity curve has to be scaled earlier.
        c.nStart = first;
        c.nEnd = last;
        c.dMaxV = TblInf.cV.dMaxV;
        c.dMinV = TblInf.cV.dMinV;
        c.SetScale(468, 220);
        p.setPen(QPen(colV0, 1));
        Polyline(p, c, first, n, L, Tp);
    }
    bChartDrawn = true;
    return true;
}

bool TE_CAM_F::DrawAxisLabels() {
    QPainter p(&imgCAM);
    const int L = rcChart[0], Tp = rcChart[1], R = rcChart[2], B = rcChart[3];
    // Clears the area right of and below the chart, where the labels go, and so removes the
    // previous numbers. It has to come before the text.
    p.fillRect(QRect(QPoint(R + 1, 0), QPoint(imgCAM.width() - 1, imgCAM.height() - 1)), C(0xE0E6DF));
    p.fillRect(QRect(QPoint(0, B + 1), QPoint(imgCAM.width() - 1, imgCAM.height() - 1)), C(0xE0E6DF));
    QFont f = p.font();
    f.setPointSize(8);
    p.setFont(f);
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to turn the wanted upper edge into one.
    const int asc = p.fontMetrics().ascent();
    for (int i = 0; i <= 12; ++i) p.drawText(T(39 * i + L - 3 - i), B + 5 + asc, Q(std::to_string(30 * i) + kDeg));
    f.setPointSize(7);
    p.setFont(f);
    const int asc7 = p.fontMetrics().ascent();
    const int step = (B - Tp) / nYDiv;
    // Writes one number per division, from the maximum at the top downward: limits of 100 and -100
    // with 4 divisions give 100, 50, 0, -50 and -100. The dy of -10, 0 or 10 stacks the numbers of
    // the three curves, and k converts the velocity with dCK.
    auto scale = [&](const CURVEINF& c, QColor col, int dy, double k, const char* unit) {
        p.setPen(col);
        const double w = (c.dMaxV - c.dMinV) / nYDiv;
        for (int j = 0; j <= nYDiv; ++j)
            p.drawText(R + 10, T(Tp + dy + j * step) + asc7, Q(Fmt("%0.3f", (c.dMaxV - j * w) * k) + unit));
    };
    if (ckY->isChecked()) scale(TblInf.cY, colY, -10, 1, "  (PUU)");
    if (ckY1->isChecked()) scale(TblInf.cV, colV, 0, dCK, "  (PUU/s)");
    if (ckY2->isChecked()) scale(TblInf.cA, colA, 10, 1, "");
    return true;
}

bool TE_CAM_F::DrawCircuit() {
    QPainter p(&imgCircuit);
    const int w = imgCircuit.width(), h = imgCircuit.height();
    // Half the smaller side less 15 pixels for the degree labels: 300 pixels give a radius of 135
    // and a centre of 150.
    const int r = std::min(w, h) / 2 - 15;
    rcCircle = QRect(QPoint(w / 2 - r, h / 2 - r), QPoint(w / 2 + r, h / 2 + r));
    const double cx = (rcCircle.left() + rcCircle.right()) / 2.0, cy = (rcCircle.top() + rcCircle.bottom()) / 2.0;
    p.fillRect(imgCircuit.rect(), C(0xCDC5A9));
    p.setPen(QPen(C(0xC0C0C0), 1, Qt::DotLine));
    p.setBrush(C(0xEAF0E1));
    p.drawEllipse(rcCircle);
    const int N = TblInf.nArea;
    for (int i = 1; i <= N; ++i) {
        const double a0 = (i - 1) * 360.0 / N, a1 = i * 360.0 / N;
        // With an odd number of areas the last sector would have the same colour as the first,
        // which it touches. It gets a third colour instead.
        const bool lastOdd = (N % 2) && i == N;
        const unsigned fill = lastOdd ? 0xDFECD9 : (i % 2 ? 0xE2E7DE : 0xEBDBDA);
        const unsigned arc = lastOdd ? 0x94638A : (i % 2 ? 0x9AAB8B : 0xB9817D);
        // Qt angles run counter-clockwise from 3 o'clock in 1/16 degree.
        const int start = T((90 - a1) * 16), span = T((a1 - a0) * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(C(fill));
        p.drawPie(rcCircle, start, span);
        p.setPen(QPen(C(arc), 3));
        p.setBrush(Qt::NoBrush);
        p.drawArc(rcCircle, start, span);
    }
    if (cbSecLine->isChecked() && N > 0) {
        p.setPen(QPen(C(0x02FFFF), 1, Qt::DotLine));
        for (int j = 0; j <= N; ++j) {
            // Sine for x and minus cosine for y put 0 degrees at the top and turn clockwise, as
            // the image's y axis points down. The curve and the labels use the same form.
            const double a = Rad(j * 360.0 / N);
            p.drawLine(QPointF(cx, cy), QPointF(cx + std::sin(a) * r, cy - std::cos(a) * r));
        }
    }
    p.setPen(QPen(C(0xC0C0C0), 1, Qt::DotLine));
    p.drawLine(T(cx), 0, T(cx), h);
    p.drawLine(0, T(cy), w, T(cy));
    QFont f = p.font();
    f.setPointSize(7);
    p.setFont(f);
    p.setPen(Qt::black);
    const double R = rcCircle.width() * 0.5 + 5;
    for (int k = 0; k <= 12; ++k) {
        const int d = 30 * k;
        const std::string text = std::to_string(d) + kDeg;
        double x = cx + std::sin(Rad(d)) * R, y = cy - std::cos(Rad(d)) * R;
        const int m = d % 360;
        // Labels on the left half are shifted by about half their width for 7 pixels per byte. The
        // degree sign takes two bytes, so the label for 210 counts 5 and moves 17.5 pixels.
        if (m > 180 && m < 360) x -= static_cast<double>(text.size() * 7) / 2;
        // 0 and 360 fall on the same spot at the top; moving 360 by 5 pixels sets the two texts
        // slightly apart.
        if (d == 180 || d == 360) x -= 5;
        if ((m >= 0 && m <= 89) || (m >= 271 && m <= 359)) y -= 10;
        p.drawText(T(x), T(y) + p.fontMetrics().ascent(), Q(text));
    }
    return true;
}

bool TE_CAM_F::DrawCircuitCurve() {
    if (!DrawCircuit()) return false;
    const CURVEINF& c = TblInf.cY;
    const int n = TblInf.nTotDetailNo;
    // Two samples are the least that work, since the angle step below divides by n - 1.
    if (n < 2 || static_cast<int>(c.pData.size()) < n) {
        gLastError = "Draw circuit Failed! : no curve";
        return false;
    }
    QPainter p(&imgCircuit);
    const double cx = (rcCircle.left() + rcCircle.right()) / 2.0, cy = (rcCircle.top() + rcCircle.bottom()) / 2.0;
    // Half the curve's range is added to every value, so that the smallest ones do not collapse
    // into the centre. For values from 0 to 100 the offset is 50 and the scale 135 / 150 = 0.9: 0
    // is drawn at 45 pixels and 100 at the rim, 135.
    const double offset = cbCircuitPlusOffset->isChecked() ? (c.dMaxV - c.dMinV) * 0.5 : 0;
    const double g = c.dMaxV > 0 ? c.dMaxV : 1;
    const double den = g + offset;
    const double scale = (rcCircle.height() - 1) * 0.5 / (den != 0 ? den : 1);
    QPolygon poly;
    for (int s = 0; s < n; ++s) {
        // The divisor n - 1 puts the first sample at 0 and the last at 360 degrees, so a full
        // cycle closes in angle.
        const double a = Rad(s * 360.0 / (n - 1));
        const double rho = (c.pData[s] + offset) * scale;
        poly << QPoint(T(cx + std::sin(a) * rho), T(cy - std::cos(a) * rho));
    }
    p.setPen(QPen(colY, 1));
    p.drawPolyline(poly);
    // Joins the end to the start with a dotted line, which shows the jump when the cycle does not
    // end at the value it began with.
    p.setPen(QPen(colY, 1, Qt::DotLine));
    p.drawLine(poly.last(), poly.first());
    return true;
}

// ---------------------------------------------------------------- pointer

void TE_CAM_F::imgCAMMouseDown(int x, int y) {
    // Set even when no curve is drawn or the press lies outside the chart; imgCAMMouseUp clears it
    // in any case.
    bMouseDown = true;
    if (!bChartDrawn) return;
    if (x < rcChart[0] || x > rcChart[2] || y < rcChart[1] || y > rcChart[3]) return;
    CURVEINF& c = TblInf.cY;
    const int idx = CamSampleAt(x, c, TblInf.nTotDetailNo);
    // The sample under the pointer is turned into a table point and capped at the last one, so pY
    // can be read with it below.
    c.main_pos = std::min(CamPickPoint(idx, TblInf.nDetailY_No), TblInf.nTotP - 1);
    // The way back from the point to its sample, computed in 64 bits. Point 3 with 145 samples per
    // area is sample 435, and the cap keeps the index inside the curve.
    c.SetX = std::min<std::int64_t>(static_cast<std::int64_t>(c.main_pos) * TblInf.nDetailY_No,
                                    static_cast<std::int64_t>(c.pData.size()) - 1);
    lbNewV->setText(Q("Pos:" + std::to_string(c.main_pos + 1) + ", Y:" + std::to_string(TblInf.pY[c.main_pos])));
    // Uses the scale of the last drawing, the same formula as in Polyline. The tip of the triangle
    // is set 4 pixels above the curve.
    pressMark = QPoint(T(rcChart[0] + c.SetX * c.d_X2), T((c.dMaxV - c.pData[c.SetX]) * c.d_Y + rcChart[1] - 4));
    // Brings the picked point into view in the grid. With 20 columns the scroll position stops at
    // 11, so the last columns fill the view; a grid of up to 10 columns is not scrolled.
    if (sgCAMtable->columnCount() >= 11)
        sgCAMtable->horizontalScrollBar()->setValue(std::min(sgCAMtable->columnCount() - 9, c.main_pos + 1));
    chartView->update();
}

void TE_CAM_F::imgCAMMouseUp() { bMouseDown = false; }

void TE_CAM_F::imgCAMMouseMove(int x, int y) {
    if (!bChartDrawn) return;
    if (x < rcChart[0] || x > rcChart[2] || y < rcChart[1] || y > rcChart[3]) return;
    const int idx = CamSampleAt(x, TblInf.cY, TblInf.nTotDetailNo);
    const std::string pre = cbShowPointPos->isChecked() ? "[" + std::to_string(idx) + "]=" : "";
    // The curves may have different lengths, so each is tested on its own before it is read.
    auto ok = [&](const CURVEINF& c) { return idx < static_cast<int>(c.pData.size()); };
    if (ckY->isChecked() && ok(TblInf.cY)) {
        stY->setText(Q(pre + Fmt("%0.3f", TblInf.cY.pData[idx])));
        stY2->setText(Q(Fmt("%0.3f", TblInf.cY.pData[idx] / dPulseS)));
    } else {
        stY->clear();
    }
    if (ckY1->isChecked() && ok(TblInf.cV)) {
        // The stored value is converted with dCK into PUU per second, and the second readout
        // divides by the slave pulses per unit to show it in the user's unit.
        const double v = TblInf.cV.pData[idx] * dCK;
        lbNewV->setText(Q(CamFloatText(TblInf.cV.pData[idx])));
        stV->setText(Q(pre + Fmt("%0.3f", v)));
        stV2->setText(Q(Fmt("%0.4f", v / dPulseS)));
    } else {
        stV->clear();
    }
    if (ckY2->isChecked() && ok(TblInf.cA))
        stA->setText(Q(pre + Fmt("%0.3f", TblInf.cA.pData[idx])));
    else
        stA->clear();
    // The samples span 360 degrees with one interval fewer than there are samples: with 721 of
    // them, index 180 is at 90.00 degrees.
    if (TblInf.nTotDetailNo > 1) stX->setText(Q(Fmt("%0.2f", 360.0 / (TblInf.nTotDetailNo - 1) * idx) + kDeg));
    auto inf = [this](int row, const std::string& t) {
        if (!sgInf->item(row, 0)) sgInf->setItem(row, 0, new QTableWidgetItem);
        sgInf->item(row, 0)->setText(Q(t));
    };
    if (ok(TblInf.cY) && ok(TblInf.cV) && ok(TblInf.cA)) {
        inf(12, "Y  [" + std::to_string(idx) + "]=" + CamFloatText(TblInf.cY.pData[idx]));
        inf(13, "Y' [" + std::to_string(idx) + "]=" + CamFloatText(TblInf.cV.pData[idx]));
        inf(14, "Y\" [" + std::to_string(idx) + "]=" + CamFloatText(TblInf.cA.pData[idx]));
    }
    for (auto [box, c] : {std::pair{ckY, &TblInf.cY}, std::pair{ckY1, &TblInf.cV}, std::pair{ckY2, &TblInf.cA}}) {
        if (!box->isChecked() || !ok(*c)) continue;
        // The 4 pixels taken off in both directions centre the 8 pixel square of paintEvent on the
        // curve. Curves that are not shown keep their old mark, and paintEvent skips those by
        // their check box.
        c->nMarkX = T(rcChart[0] + idx * c->d_X2 - 4);
        c->nMarkY = T((c->dMaxV - c->pData[idx]) * c->d_Y + rcChart[1] - 4);
    }
    chartView->update();
}

void TE_CAM_F::imgCAMDblClick() {
    lbNewV->setText(Q("H=" + std::to_string(imgCAM.height()) + ", W=" + std::to_string(imgCAM.width())));
}

// ---------------------------------------------------------------- switch and panel

bool TE_CAM_F::SetEcamOnOff(bool on) {
    // Switches the cam in the drive and reports whether that worked. Every failure after the lock
    // is thrown as an exception, so UnlockCom stands in one place for all errors and the text ends
    // in gLastError for the caller to show.
    if (!LockCom(COMLOCK_TOOL_FORMS)) return false;
    try {
        auto comm = GetComm();
        if (!comm) throw KivoError(GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"));
        DeviceID dev;
        if (!comm->GetDeviceCode(&dev)) throw KivoError(CamLinkFailure(""));
        // The drive's identity is stored before its type is tested, so Device describes the
        // connected drive even when the switch is then refused.
        Device = dev;
        if (dev.DeviceTypeCode() != 0x30004)
            throw KivoError(GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"));
        std::uint16_t w[2] = {0, 0};
        // The two words are read, changed by CamSwitchWords and written back, because they carry
        // other settings besides the switch. Writing without reading first would lose those.
        if (!comm->Read_N(0x05B0, 2, w))
            throw KivoError(CamLinkFailure(GetMsg("E_CAM_F", 22, "Read E-CAM Parameter P5-88 failed!") + ": \n"));
        CamSwitchWords(w[0], w[1], on);
        if (!comm->Write_N(0x05B0, 2, w)) throw KivoError(CamLinkFailure("Wrtie E-CAM ON failed! \n"));
    } catch (const std::exception& e) {
        UnlockCom();
        gLastError = e.what();
        return false;
    }
    UnlockCom();
    // Flips the stored state instead of taking it from the argument, so callers have to pass the
    // opposite of bEcamOn, as the button does.
    bEcamOn = !bEcamOn;
    ShowEcamOnOffState(bEcamOn);
    return true;
}

void TE_CAM_F::ShowEcamOnOffState(bool on) {
    bbECAM_ON_OFF->setText(Q(on ? GetMsg("E_CAM_F", 25, "Stop E-CAM") : GetMsg("E_CAM_F", 24, "Start E-CAM")));
    bbECAM_ON_OFF->setIcon(QIcon(Q(GetProgramDir() + (on ? "/icons/on_16x16.bmp" : "/icons/off_16x16.bmp"))));
}

void TE_CAM_F::cbPulseMClick() {
    const bool on = cbPulseM->isChecked();
    edPulseM->setEnabled(on);
    stMaster_V2->setVisible(on);
    lbMaster_V2_Unit->setVisible(on);
}

void TE_CAM_F::MasterSpeedChange() {
    // The label's present text is the starting value, so a speed that cannot be worked out leaves
    // it as it is. An error goes to gLastError without a message, because this runs at every
    // keystroke and a half-typed number is normal.
    std::string shown = S(stMaster_V2->text()), err;
    const bool ok = CamMasterSpeed(S(edMaster_V->text()), S(edPulseM->text()), dMasterV, shown, err);
    if (!err.empty()) {
        gLastError = err;
        return;
    }
    if (ok && !cbPulseM->isChecked()) return;
    stMaster_V2->setText(Q(shown));
}

void TE_CAM_F::edAreaNoChange() {
    // The number of samples per area follows the area count, and the box is brought into line with
    // it. The profile's zones are counted in areas, so they are worked out again, and the
    // dynamic-sync inputs too when that way is chosen.
    CamDetailForAreas(S(edAreaNo->text()), TblInf.nDetailY_No);
    ed_nDetailY_No->setText(QString::number(TblInf.nDetailY_No));
    edProfile1Change();
    if (cbCreateTable->currentIndex() == kCamWayDynSync) edPS1Change();
}

void TE_CAM_F::edUnitChange() {
    const std::string u = S(edUnit->text()).empty() ? "" : S(edUnit->text().trimmed());
    lbMaster_V2_Unit->setText(Q(CamPerSecond(u)));
    lbY2_Unit->setText(Q(u));
    lbV2_Unit->setText(Q(CamPerSecond(u)));
}

void TE_CAM_F::edUnitInCutterChange() {
    const QString u = edUnitInCutter->text();
    stD1unit->setText(u + ",");
    stD2unit->setText(u + ",");
    stKnifeRUnit->setText(u);
    stEncoderRUnit->setText(u);
    stLunit->setText(u);
    // Writing to this box runs edUnitChange, which passes the unit on to the readouts beside the
    // chart. The reverse does not happen: a change in edUnit leaves the cutter page as it is.
    edUnit->setText(u);
}

void TE_CAM_F::cbP588_U_0Click() {
    CamStep3 s = Step3();
    // CamNeverClicked settles which boxes go together, and the result is written back to all four.
    // setChecked sends no clicked signal, so this does not call itself again. The null call at the
    // end then updates the distance inputs.
    CamNeverClicked(s.u);
    cbP588_U_0->setChecked(s.u.never);
    cbP588_U_1->setChecked(s.u.diCamOff);
    cbP588_U_2->setChecked(s.u.distance);
    cbP588_U_8->setChecked(s.u.offAfter);
    cbP588_U_1Click(nullptr);
}

void TE_CAM_F::cbP588_U_1Click(QCheckBox* clicked) {
    // Ticking a condition can clear the box for never and change the distance option, so both are
    // taken from the result. Unticking, or a null pointer, skips that and just refreshes the
    // enabled state below.
    if (clicked && clicked->isChecked()) {
        CamStep3 s = Step3();
        CamOtherDisengageClicked(s.u, true);
        cbP588_U_0->setChecked(s.u.never);
        rgP588_U2->setCurrentIndex(s.u.distanceOption);
    }
    const bool dist = cbP588_U_2->isChecked();
    edP589->setEnabled(dist);
    rgP588_U2->setEnabled(dist);
    edP592V->setEnabled(dist);
    StaticText23->setEnabled(dist);
}

void TE_CAM_F::btInfReflashClick() {
    const auto lines = CamInfoLines(TblInf);
    // Line i goes into row i + 1; row 0 stays free, and the pointer readout writes to rows 12 to
    // 14 of the same grid.
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (!sgInf->item(i + 1, 0)) sgInf->setItem(i + 1, 0, new QTableWidgetItem);
        sgInf->item(i + 1, 0)->setText(Q(lines[i]));
    }
}

void TE_CAM_F::BitBtn1Click() {
    // The result is not used, because the log lines below are written whether the inputs pass or
    // not. The button's caption then shows whether Timer1 is running.
    CheckStepInputs();
    for (const auto& l : CamCheckLogLines(nCamPara, TblInf)) Log(l);
    BitBtn1->setText(Timer1->isActive() ? "1" : "0");
}

void TE_CAM_F::Button4Click() {
    for (const auto& l : CamPointDump(TblInf, nCamPara[1])) Log(l);
}

void TE_CAM_F::paPosLineClick(QPushButton* panel) {
    // Pairs each panel with the colour member it stands for, so one handler serves them all and
    // writes the choice through the pointer.
    const std::pair<QPushButton*, QColor*> panels[] = {
        {paPosLine, &colY}, {paPosY1Line, &colV}, {paPosY2Line, &colA}, {paPosY1_0Line, &colV0}};
    for (auto [b, colour] : panels) {
        if (b != panel) continue;
        const QColor c = pickColour ? pickColour(*colour) : QColor();
        // An invalid colour means that the dialog was cancelled, and nothing changes.
        if (!c.isValid()) return;
        *colour = c;
        b->setStyleSheet(QString("background-color: %1").arg(c.name()));
        if (b != paPosY1_0Line) bbDrawClick();
        return;
    }
}

void TE_CAM_F::BitBtn2Click() {
    std::int32_t n = 0;
    std::string err;
    // Limits the number of steps to 1 to 100000: the lower bound protects the division by n below,
    // the upper one the size of the grid, which gets a column per step.
    if (!CamParseInt(S(edP584->text()), n, err) || n < 1 || n > 100000) {
        ShowMsg(err.empty() ? "Input Error!" : err);
        return;
    }
    // Uses the editor's own grid and chart image for the test, so the table shown there is
    // replaced. One column holds the titles and n + 1 hold the steps, because the last step
    // repeats the first to close the circle.
    sgCAMtable->setColumnCount(n + 2);
    sgCAMtable->setRowCount(6);
    const char* heads[] = {"\xCE\xB8", "sin\xCE\xB8", "R*sin\xCE\xB8", "cos\xCE\xB8", "R*cos\xCE\xB8"};
    for (int r = 0; r < 5; ++r) sgCAMtable->setItem(r, 0, new QTableWidgetItem(heads[r]));
    const double R = 100;
    imgCAM.fill(Qt::white);
    QPainter p(&imgCAM);
    QPolygon poly;
    for (int i = 0; i <= n; ++i) {
        const double a = i * 2 * kPi / n;
        const int x = T(150 + R * std::sin(a)), y = T(150 + R * std::cos(a));
        const std::string cells[] = {std::to_string(i) + kDeg,      CamFloatText(std::sin(a)),
                                     CamFloatText(R * std::sin(a)), CamFloatText(std::cos(a)),
                                     CamFloatText(R * std::cos(a)), std::to_string(x) + ":" + std::to_string(y)};
        for (int r = 0; r < 6; ++r) sgCAMtable->setItem(r, i + 1, new QTableWidgetItem(Q(cells[r])));
        poly << QPoint(x, y);
    }
    p.setPen(Qt::black);
    p.drawPolyline(poly);
    // The image shows the test circle and no curve, so the pointer handlers must not read
    // positions from it.
    bChartDrawn = false;
    chartView->update();
}

// ---------------------------------------------------------------- main window

TE_CAM_F* OpenECamWindow(TMain_F& main) {
    // An editor that is already open is brought to the front and returned, so there is one at a
    // time. Otherwise the new form is placed in a window of the main area before its size is set.
    if (auto* open = RaiseToolWindow<TE_CAM_F>(main, FormId::E_CAM)) return open;
    auto* form = new TE_CAM_F;
    QMdiSubWindow* sub = AddToolWindow(main, form, QPoint(0, 0));
    SizeToolWindow(sub, sub->sizeHint());  // inside the window area; what does not fit scrolls
    sub->show();
    return form;
}

void ConnectECam(TMain_F& main) {
    // The functions are stored in main and refer to it, so they live no longer than the window
    // they use.
    main.openECam = [&main] { OpenECamWindow(main); };
    main.openEcdFile = [&main](const std::string& fileName) {
        TE_CAM_F* form = OpenECamWindow(main);
        // The file is loaded into the open editor if there is one, and a failure leaves that
        // window open with the reason shown.
        if (!form->OpenEcdFile(fileName)) ShowMsg(gLastError.get());
    };
}

}  // namespace kivo
