// The window-fit checker's verdicts on small windows made to fit or to fail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "WindowFit.h"

namespace kivo::test {
namespace {

// Each finding goes on its own indented line, starting with a line break, so the list stands below
// gtest's failure message. With no findings the result is empty and adds nothing to the message.
std::string Joined(const std::vector<std::string>& findings) {
    std::string s;
    for (const std::string& f : findings) s += "\n  " + f;
    return s;
}

// True when one finding names both `control` and the rule's `tag`.
bool Has(const std::vector<std::string>& findings, const std::string& control, FitRule rule) {
    // The rule's name is matched inside its brackets, and both parts must sit in the same finding,
    // so a name in one finding and a tag in another don't count. The control is matched as a plain
    // substring: a name that is part of another control's name or caption in the same window would
    // match that one too, so test names have to be distinct.
    const std::string tag = std::string("[") + FitRuleName(rule) + "]";
    for (const std::string& f : findings)
        if (f.find(control) != std::string::npos && f.find(tag) != std::string::npos) return true;
    return false;
}

// Showing a window sets off layout and show events, some of them posted to the queue. Running the
// queue here lets the geometry settle before CheckWindowFit reads it.
void Show(QWidget& w) {
    w.show();
    QApplication::processEvents();
}

// A dialog with fixed boxes, as a form designer lays them out.
struct FixedDialog {
    // The dialog has no layout, so each child keeps the box it is given, even when that box is too
    // small or lies across another. The object name "dlg" is also the window name that the
    // allowances in the last test refer to.
    FixedDialog() {
        dlg.setObjectName("dlg");
        dlg.setWindowTitle("Settings");
        dlg.setFixedSize(400, 300);
    }
    // The box is in the parent's coordinates, and without a parent the control lands on the
    // dialog. Qt's parent owns the control, so the returned pointer is good as long as the fixture
    // lives. Add controls before calling Show: a child created on a window already visible stays
    // hidden until it is shown itself.
    template <class W>
    W* Add(const char* name, QRect box, QWidget* parent = nullptr) {
        auto* w = new W(parent ? parent : &dlg);
        w->setObjectName(name);
        w->setGeometry(box);
        return w;
    }
    QDialog dlg;
};

TEST(WindowFit, TheScreenIsALaptopScreen) {
    // ASSERT rather than EXPECT, because the next line dereferences the screen and the test has to
    // stop when there is none. The tests on oversized windows depend on this screen size.
    ASSERT_NE(QApplication::primaryScreen(), nullptr);
    EXPECT_EQ(QApplication::primaryScreen()->geometry().size(), QSize(kScreenWidth, kScreenHeight));
}

TEST(WindowFit, ALaidOutWindowPasses) {
    QDialog dlg;
    dlg.setWindowTitle("Comm Setting");
    // Widgets are made without a parent here: adding them to a layout that is installed on a
    // widget hands them to that widget, and the tabs and the group box take over their pages and
    // contents the same way. The dialog thus ends up owning the whole tree.
    auto* top = new QVBoxLayout(&dlg);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    auto* group = new QGroupBox("Communication port");
    auto* g = new QVBoxLayout(group);
    g->addWidget(new QLabel("Baud rate of the serial link:"));
    auto* combo = new QComboBox;
    combo->addItems({"9600", "19200", "38400"});
    g->addWidget(combo);
    g->addWidget(new QCheckBox("Search every station number"));
    form->addWidget(group);
    auto* table = new QTableWidget(3, 3);
    table->setHorizontalHeaderLabels({"Parameter", "Value", "Description"});
    table->setItem(0, 2, new QTableWidgetItem("Control mode"));
    // Sizes each column to its header and cells. At the default width a longer text could be cut,
    // and this window must give no findings at all.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    form->addWidget(table);
    tabs->addTab(page, "Communication");
    tabs->addTab(new QWidget, "Language Set");
    top->addWidget(tabs);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton("OK"));
    buttons->addWidget(new QPushButton("Cancel"));
    buttons->addWidget(new QPushButton("Auto Detect"));
    top->addLayout(buttons);
    Show(dlg);
    const auto findings = CheckWindowFit(&dlg);
    EXPECT_TRUE(findings.empty()) << Joined(findings);
}

TEST(WindowFit, CaptionsNarrowerThanTheirTextAreCut) {
    FixedDialog f;
    // Seven controls, each too small in its own way. This label has 40 pixels for 18 characters, a
    // plain cut in width.
    f.Add<QLabel>("lbModel", {10, 10, 40, 20})->setText("KIVO-T Servo Drive");
    // Word wrap makes height the limit: at 120 pixels wide the sentence needs several lines, while
    // a height of 18 has room for about one.
    auto* wrapped = f.Add<QLabel>("lbWarn", {10, 40, 120, 18});
    wrapped->setWordWrap(true);
    wrapped->setText("The motor will move when you press Run: keep clear of the machine.");
    // The width of 200 is ample here; the height of 6 is what cuts the text.
    f.Add<QLabel>("lbLow", {10, 70, 200, 6})->setText("Speed");
    f.Add<QPushButton>("btRun", {10, 90, 30, 24})->setText("Run Analysis");
    f.Add<QCheckBox>("cbShow", {10, 120, 40, 20})->setText("Show every channel");
    f.Add<QGroupBox>("gbGain", {10, 150, 50, 60})->setTitle("Position loop gain");
    // Frame and margins take part of the 14 pixels, so even a three-digit value can't be read.
    // This is the counterpart of edPath below, whose text is also longer than its box but which
    // has room to scroll.
    f.Add<QLineEdit>("edGain", {10, 220, 14, 24})->setText("100");

    // Fitting neighbours stay quiet; a long value in a box wide enough for
    // several digits scrolls.
    f.Add<QLineEdit>("edPath", {200, 220, 120, 24})->setText("/home/user/servo/drive_settings_backup.par");
    f.Add<QLabel>("lbOk", {200, 10, 190, 20})->setText("Speed");
    f.Add<QPushButton>("btOk", {200, 90, 60, 24})->setText("OK");
    f.Add<QCheckBox>("cbOk", {200, 120, 190, 20})->setText("Show");
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    for (const char* name : {"lbModel", "lbWarn", "lbLow", "btRun", "cbShow", "gbGain", "edGain"})
        EXPECT_TRUE(Has(findings, name, FitRule::TextCut)) << name << Joined(findings);
    // The loop has shown that each of the seven names has a finding, so a total of seven also
    // proves that none is reported twice and that the four fitting controls give nothing.
    EXPECT_EQ(findings.size(), 7u) << Joined(findings);
}

TEST(WindowFit, ControlsThatSayNothingAreFound) {
    FixedDialog f;
    f.Add<QPushButton>("btBlank", {10, 10, 200, 24});
    // A colour swatch is a small button that shows its colour.
    f.Add<QPushButton>("paColour", {220, 10, 20, 14})->setStyleSheet("background-color: #00ff00");
    // A row of a set-up grid: the check box's label is beside it.
    f.Add<QCheckBox>("cbRow", {10, 50, 20, 20});
    // The label shares the check box's top and height and starts 10 pixels after its right edge
    // (10 + 20 = 30, label at 40). That neighbour serves as the caption.
    f.Add<QLabel>("lbRow", {40, 50, 60, 20})->setText("P1-37");
    // Beside buttons with captions, a bare check box still says nothing.
    f.Add<QRadioButton>("rbAll", {10, 90, 100, 20})->setText("Select all");
    // Laid out like cbRow, with a neighbour 10 pixels away (10 + 100 = 110, box at 120), but to
    // the left, and its text belongs to the radio button itself.
    f.Add<QCheckBox>("cbSec1", {120, 90, 20, 20});
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    EXPECT_TRUE(Has(findings, "btBlank", FitRule::NoCaption)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "cbSec1", FitRule::NoCaption)) << Joined(findings);
    // Two in total also clears the colour swatch and cbRow, which have no assertions of their own.
    EXPECT_EQ(findings.size(), 2u) << Joined(findings);
}

TEST(WindowFit, TabsAndHeaderSectionsNarrowerThanTheirTextAreCut) {
    QDialog dlg;
    auto* top = new QVBoxLayout(&dlg);
    auto* table = new QTableWidget(2, 2);
    table->setObjectName("grid");
    table->setHorizontalHeaderLabels({"No.", "Alarm Description"});
    // Both widths are set by hand: 60 pixels hold "No.", while 40 are too few for "Alarm
    // Description". The pair shows that sections are judged one by one and not the header as a
    // whole.
    table->horizontalHeader()->resizeSection(0, 60);
    table->horizontalHeader()->resizeSection(1, 40);
    top->addWidget(table);
    auto* tabs = new QTabWidget;
    tabs->setObjectName("pages");
    // With eliding on, a tab may shrink below the width of its text and show dots. Together with
    // the fixed width of 160 for two long captions, this gives the cut that the test looks for.
    tabs->tabBar()->setElideMode(Qt::ElideRight);
    tabs->addTab(new QWidget, "Encoder information of the motor");
    tabs->addTab(new QWidget, "Alarm history of the drive");
    tabs->setFixedWidth(160);
    top->addWidget(tabs);
    dlg.resize(300, 300);
    Show(dlg);
    const auto findings = CheckWindowFit(&dlg);
    // Header sections and tabs are not widgets with object names of their own, so the search goes
    // by their quoted text.
    EXPECT_TRUE(Has(findings, "\"Alarm Description\"", FitRule::TextCut)) << Joined(findings);
    EXPECT_FALSE(Has(findings, "\"No.\"", FitRule::TextCut)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "\"Encoder information of the motor\"", FitRule::TextCut)) << Joined(findings);
}

TEST(WindowFit, CellsNarrowerOrLowerThanTheirTextAreCut) {
    QDialog dlg;
    auto* top = new QVBoxLayout(&dlg);
    auto* table = new QTableWidget(3, 4);
    table->setObjectName("grid");
    table->setHorizontalHeaderLabels({"Min", "Max", "Note", "Unit"});
    table->setItem(0, 0, new QTableWidgetItem("-2147483648"));  // cut in its column's opening width
    table->setItem(0, 1, new QTableWidgetItem("100"));
    table->setItem(1, 2, new QTableWidgetItem("Master : d2:Printer Roller Circumference"));  // wraps in a low row
    table->setItem(2, 3, new QTableWidgetItem("rpm"));
    table->setColumnWidth(0, 60);
    table->setColumnWidth(1, 60);
    table->setColumnWidth(2, 120);
    table->setColumnWidth(3, 60);
    top->addWidget(table);
    // A column sized to its contents and a row tall enough for its lines pass.
    auto* fits = new QTableWidget(2, 2);
    // The name doubles as the search word further down: a CellCut finding that mentions "fits"
    // would belong to this table. Both tables hold the same two long texts, so the text alone
    // couldn't tell them apart.
    fits->setObjectName("fits");
    fits->setItem(0, 0, new QTableWidgetItem("-2147483648"));
    fits->setItem(1, 1, new QTableWidgetItem("Master : d2:Printer Roller Circumference"));
    fits->resizeColumnToContents(0);
    // The width is set before the rows are sized, because row height is worked out from the text
    // as it wraps at the current column width.
    fits->setColumnWidth(1, 120);
    fits->resizeRowsToContents();
    top->addWidget(fits);
    dlg.resize(500, 400);
    Show(dlg);
    const auto findings = CheckWindowFit(&dlg);
    EXPECT_TRUE(Has(findings, "\"-2147483648\"", FitRule::CellCut)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "\"Master : d2:Printer Roller Circumference\"", FitRule::CellCut)) << Joined(findings);
    EXPECT_FALSE(Has(findings, "fits", FitRule::CellCut)) << Joined(findings);
    EXPECT_EQ(findings.size(), 2u) << Joined(findings);
}

// Columns that end well short of their table's view leave the room a window
// gives them unused; a last column that stretches, or columns too wide for
// the view (they scroll), pass.
TEST(WindowFit, ColumnsLeavingTheirViewsRoomUnusedAreFound) {
    QDialog dlg;
    auto* top = new QVBoxLayout(&dlg);
    // The tables share one layout and so get the same width, about 600 pixels less the margins.
    // What differs is how far the columns reach: 3 x 100 = 300 for "narrow", 3 x 170 = 510 for
    // "nearlyFull" and 8 x 120 = 960 for "wide".
    auto table = [&](const char* name, int cols, int width) {
        auto* t = new QTableWidget(2, cols);
        t->setObjectName(name);
        for (int c = 0; c < cols; ++c) t->setColumnWidth(c, width);
        top->addWidget(t);
        return t;
    };
    table("narrow", 3, 100);
    table("stretched", 3, 100)->horizontalHeader()->setStretchLastSection(true);
    // Stretch mode shares the view's width among the columns and overrides the 100 pixels set in
    // the lambda.
    table("shared", 3, 100)->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table("wide", 8, 120);
    table("nearlyFull", 3, 170);  // a narrow strip is left: scroll bar room, a margin
    dlg.resize(600, 500);
    Show(dlg);
    FitOptions o;
    // The rule has to be asked for; the last check of this test runs with default options and
    // expects silence on the same table.
    o.columnRoom = true;
    const auto findings = CheckWindowFit(&dlg, o);
    EXPECT_TRUE(Has(findings, "#narrow", FitRule::RoomUnused)) << Joined(findings);
    for (const char* fits : {"#stretched", "#shared", "#wide", "#nearlyFull"})
        EXPECT_FALSE(Has(findings, fits, FitRule::RoomUnused)) << fits << Joined(findings);
    // Not asked for, the rule stays quiet.
    EXPECT_FALSE(Has(CheckWindowFit(&dlg), "#narrow", FitRule::RoomUnused));
}

TEST(WindowFit, AControlCutAtItsScrollAreasEdgeIsFoundWhereTheWindowHadRoom) {
    QDialog dlg;
    dlg.setObjectName("dlg");
    auto* top = new QVBoxLayout(&dlg);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("sbContent");
    // A resizable content widget follows the size of the view but doesn't go below the minimum its
    // layout asks for. In a narrow window it therefore stays wider than the view, and its right
    // part is cut.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    // The spacing pushes the button to the view's edge: it starts a little past 300 and can't end
    // inside a dialog 340 wide, so part of it shows and part doesn't.
    row->addSpacing(300);
    auto* read = new QPushButton("Read CAP Pars");
    read->setObjectName("bbReadCAP");
    row->addWidget(read);
    scroll->setWidget(content);
    top->addWidget(scroll);
    dlg.resize(340, 200);  // the button runs past the view's right edge
    Show(dlg);
    // The second call in the message runs only when the check fails, since gtest evaluates the
    // streamed part on failure alone.
    EXPECT_TRUE(Has(CheckWindowFit(&dlg), "bbReadCAP", FitRule::ScrollCut)) << Joined(CheckWindowFit(&dlg));
    // Opened wide enough, nothing is cut; content wider than the screen
    // scrolls as it must (see ContentThatScrollsPasses).
    dlg.resize(520, 200);
    // The window is already visible, so the new size has to work its way through the layouts and
    // the scroll area before the next check measures them.
    QApplication::processEvents();
    EXPECT_TRUE(CheckWindowFit(&dlg).empty()) << Joined(CheckWindowFit(&dlg));
}

// A status text of several lines makes the bar as tall and takes the height
// from the content above it; the same text on one line fits.
TEST(WindowFit, AStatusBarTextOfSeveralLinesIsFound) {
    QDialog dlg;
    dlg.setObjectName("dlg");
    auto* top = new QVBoxLayout(&dlg);
    top->addWidget(new QLabel("Channel readouts"));
    auto* bar = new QStatusBar;
    auto* state = new QLabel("W=0, L=2");
    state->setObjectName("stPanel0");
    // Three line breaks make four lines, one of them blank.
    auto* error = new QLabel("Error Type:2=>Check Data Formation Error !\n\n#SErr12001 .0111\nScope Error !");
    error->setObjectName("stPanel1");
    bar->addWidget(state, 1);
    bar->addWidget(error, 2);
    top->addWidget(bar);
    dlg.resize(600, 200);
    Show(dlg);
    auto findings = CheckWindowFit(&dlg);
    EXPECT_TRUE(Has(findings, "stPanel1", FitRule::StatusTall)) << Joined(findings);
    // Both labels sit in the same tall bar, but the first holds a single line. The finding must
    // name the label whose text makes the bar tall, not each label in it.
    EXPECT_FALSE(Has(findings, "stPanel0", FitRule::StatusTall)) << Joined(findings);
    error->setText("Error Type:2=>Check Data Formation Error !");
    QApplication::processEvents();
    findings = CheckWindowFit(&dlg);
    EXPECT_FALSE(Has(findings, "stPanel1", FitRule::StatusTall)) << Joined(findings);
}

TEST(WindowFit, ACaptionUnderAPictureIsFound) {
    FixedDialog f;
    QPixmap glyph(16, 16);
    // A new pixmap has undefined content until it is filled.
    glyph.fill(Qt::darkBlue);
    // A picture 16 pixels wide leaves 4 of the button's 20 for the caption and the borders, so the
    // two can't stand side by side.
    auto* panel = f.Add<QPushButton>("bbPanelHide", {10, 10, 20, 20});
    panel->setText("v");
    panel->setIcon(QIcon(glyph));
    // The same size and picture without a caption: nothing is covered, and the picture also spares
    // the button a NoCaption finding.
    auto* bare = f.Add<QPushButton>("bbGlyph", {40, 10, 20, 20});
    bare->setIcon(QIcon(glyph));
    auto* wide = f.Add<QPushButton>("bbOpen", {70, 10, 120, 26});
    wide->setText("Open");
    wide->setIcon(QIcon(glyph));
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    EXPECT_TRUE(Has(findings, "bbPanelHide", FitRule::CaptionUnderPicture)) << Joined(findings);
    // One finding in total means that bbPanelHide is not reported as TextCut as well, and that the
    // other two buttons are quiet.
    EXPECT_EQ(findings.size(), 1u) << Joined(findings);
}

TEST(WindowFit, DarkTextOnADarkFillIsFound) {
    FixedDialog f;
    auto* state = f.Add<QLabel>("stState", {10, 10, 80, 20});
    state->setText("320");
    // The sheet sets the background alone, so the text keeps its default dark colour. The same
    // holds for bbDark below.
    state->setStyleSheet("background: #008000");
    // Cases near the rule's limits that must pass. stGreenWhite has the failing label's fill with
    // light text, and stRed has the default text on a brighter fill, so neither a dark fill nor a
    // missing text colour is enough by itself.
    struct Fine {
        const char* name;
        const char* sheet;
    } fine[] = {{"stGreenWhite", "background: #008000; color: white"},
                {"stRed", "background: #ff0000"},
                {"stYellowOnBlack", "background: black; color: yellow"},
                {"stGrey", "color: #c0c0c0"}};
    int y = 40;
    for (const Fine& c : fine) {
        auto* l = f.Add<QLabel>(c.name, {10, y, 80, 20});
        l->setText("320");
        l->setStyleSheet(c.sheet);
        y += 30;
    }
    auto* button = f.Add<QPushButton>("bbDark", {200, 10, 80, 24});
    button->setText("Run");
    button->setStyleSheet("background: #202060");
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    EXPECT_TRUE(Has(findings, "stState", FitRule::DarkOnDark)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "bbDark", FitRule::DarkOnDark)) << Joined(findings);
    // The two names above make up the whole list, which clears the four labels of the loop.
    EXPECT_EQ(findings.size(), 2u) << Joined(findings);
}

TEST(WindowFit, ControlsSquashedByTooSmallARoomAreFound) {
    FixedDialog f;
    // A page given less height than its rows need: the check box's
    // underscore falls off its foot.
    auto* page = f.Add<QWidget>("paBarcode", {10, 10, 300, 40});
    auto* rows = new QVBoxLayout(page);
    auto* read = new QPushButton("Read", page);
    read->setObjectName("bbRead");
    rows->addWidget(read);
    auto* scmd = new QCheckBox("Set S_CMD", page);
    scmd->setObjectName("cbSCMD");
    rows->addWidget(scmd);
    // Room enough: nothing said.
    auto* roomy = f.Add<QWidget>("paRoomy", {10, 100, 300, 90});
    auto* ok = new QVBoxLayout(roomy);
    ok->addWidget(new QPushButton("Write", roomy));
    ok->addWidget(new QCheckBox("Set S_CMD", roomy));
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    EXPECT_TRUE(Has(findings, "cbSCMD", FitRule::Squashed)) << Joined(findings);
    // One cause gives two findings on the same control: it is lower than it needs to be, and its
    // text is cut as a result.
    EXPECT_TRUE(Has(findings, "cbSCMD", FitRule::TextCut)) << Joined(findings);
    EXPECT_FALSE(Has(findings, "paRoomy", FitRule::Squashed)) << Joined(findings);
    // The button in the roomy panel has no object name, so its caption is what to search for. The
    // check box beside it can't be checked this way, as it shares its caption with cbSCMD.
    for (const std::string& s : findings) EXPECT_EQ(s.find("Write"), std::string::npos) << s;
}

TEST(WindowFit, OverlappingSiblingsAreFoundButControlsOnABackdropAreNot) {
    FixedDialog f;
    f.Add<QPushButton>("btRead", {10, 10, 80, 24})->setText("Read");
    // btRead reaches from 10 to 90 and this button starts at 60, so they share 30 pixels.
    f.Add<QPushButton>("btWrite", {60, 10, 80, 24})->setText("Write");
    // A frame drawn behind the controls laid on it.
    auto* frame = f.Add<QFrame>("frBack", {10, 50, 300, 100});
    frame->setFrameShape(QFrame::Box);
    f.Add<QPushButton>("btOnFrame", {20, 60, 80, 24})->setText("Stop");
    // A tick mark drawn across a slider.
    f.Add<QSlider>("tbPos", {10, 160, 300, 24});
    // One pixel wide and 32 high, it crosses the slider completely (156 to 188 against 160 to
    // 184), yet hides next to nothing of it.
    f.Add<QFrame>("shZero", {160, 156, 1, 32})->setFrameShape(QFrame::VLine);
    // A label that covers part of a combo box is a fault.
    f.Add<QComboBox>("cbMode", {10, 200, 120, 24});
    f.Add<QLabel>("lbMode", {100, 200, 60, 24})->setText("Mode");
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    EXPECT_TRUE(Has(findings, "btRead", FitRule::Overlap)) << Joined(findings);
    // Either control may be the one named, as the test doesn't fix which of an overlapping pair
    // the finding starts from.
    EXPECT_TRUE(Has(findings, "cbMode", FitRule::Overlap) || Has(findings, "lbMode", FitRule::Overlap))
        << Joined(findings);
    EXPECT_FALSE(Has(findings, "btOnFrame", FitRule::Overlap)) << Joined(findings);
    EXPECT_FALSE(Has(findings, "frBack", FitRule::Overlap)) << Joined(findings);
    EXPECT_FALSE(Has(findings, "tbPos", FitRule::Overlap)) << Joined(findings);
}

TEST(WindowFit, ControlsPastTheirWindowOrParentAreFound) {
    FixedDialog f;
    // Past the dialog on both sides: 350 + 80 = 430 against a width of 400, and 280 + 24 = 304
    // against a height of 300.
    f.Add<QPushButton>("btFar", {350, 280, 80, 24})->setText("Close");
    auto* panel = f.Add<QFrame>("paLeft", {10, 10, 100, 100});
    // The box counts from the panel: 50 + 90 = 140 runs past the panel's width of 100, though in
    // the dialog the label ends at 150 of 400. The check therefore has to measure against the
    // direct parent as well as the window.
    f.Add<QLabel>("lbAlarm", {50, 10, 90, 20}, panel)->setText("AL");
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    EXPECT_TRUE(Has(findings, "btFar", FitRule::OutsideParent)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "lbAlarm", FitRule::OutsideParent)) << Joined(findings);
}

TEST(WindowFit, ContentThatScrollsPasses) {
    QDialog dlg;
    dlg.resize(300, 200);
    auto* top = new QVBoxLayout(&dlg);
    auto* scroll = new QScrollArea;
    auto* content = new QWidget;
    // The fixed size makes the content far larger than its view, and the scroll area leaves it so
    // because widgetResizable is off by default.
    content->setFixedSize(1600, 1400);
    for (int i = 0; i < 20; ++i) {
        auto* b = new QPushButton(QString("Item %1").arg(i), content);
        // The buttons step down diagonally, 60 pixels apart and 24 high, so none overlap. The last
        // one (i = 19) ends at 1405 across and 1164 down, still inside the content; what lies out
        // of view is there by scrolling alone.
        b->setGeometry(10 + 70 * i, 60 * i, 65, 24);
    }
    scroll->setWidget(content);
    top->addWidget(scroll);
    Show(dlg);
    const auto findings = CheckWindowFit(&dlg);
    EXPECT_TRUE(findings.empty()) << Joined(findings);
}

TEST(WindowFit, WindowsPastTheWorkAreaAreFound) {
    QDialog tall;
    tall.setObjectName("tall");
    // A minimum size, unlike a current size, can't be undone by the user dragging the window
    // smaller.
    tall.setMinimumSize(600, 760);
    tall.move(0, 0);
    Show(tall);
    QDialog wide;
    wide.setObjectName("wide");
    wide.resize(800, 300);
    // The right edge comes to 700 + 800 = 1500. The dialog sets no minimum of its own, so
    // WindowTooLarge is expected without MinimumTooLarge.
    wide.move(700, 10);
    Show(wide);
    const auto t = CheckWindowFit(&tall);
    EXPECT_TRUE(Has(t, "tall", FitRule::MinimumTooLarge)) << Joined(t);
    const auto w = CheckWindowFit(&wide);
    EXPECT_TRUE(Has(w, "wide", FitRule::WindowTooLarge)) << Joined(w);
    EXPECT_FALSE(Has(w, "wide", FitRule::MinimumTooLarge)) << Joined(w);
}

TEST(WindowFit, AnMdiChildMustFitItsWindowArea) {
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1000, 600);
    Show(main);
    auto* form = new QWidget;
    form->setObjectName("TCam_F");
    // Wider than the main window's 1000 pixels, so the form can't fit the area whatever the user
    // does.
    form->setMinimumSize(1200, 300);
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->move(50, 50);
    Show(*sub);
    // The check is given the form, not the sub-window that addSubWindow wrapped around it, and
    // findings carry the form's name.
    const auto findings = CheckWindowFit(form);
    EXPECT_TRUE(Has(findings, "TCam_F", FitRule::MinimumTooLarge)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "TCam_F", FitRule::WindowTooLarge)) << Joined(findings);
    // The main window does not report its children's content.
    const auto mainFindings = CheckWindowFit(&main);
    EXPECT_TRUE(mainFindings.empty()) << Joined(mainFindings);

    // An area that scrolls brings the window's far side into view; its
    // minimum size must still fit the area with the main window's panes closed.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The minimum is lowered before the resize. The sub-window is then still larger than the area
    // (1100 x 900), but its minimum of 900 x 300 fits the 1000 x 500 given in the options.
    form->setMinimumSize(900, 300);
    sub->resize(1100, 900);
    QApplication::processEvents();
    FitOptions options;
    options.windowArea = QSize(1000, 500);
    auto scrolled = CheckWindowFit(form, options);
    EXPECT_FALSE(Has(scrolled, "TCam_F", FitRule::WindowTooLarge)) << Joined(scrolled);
    EXPECT_FALSE(Has(scrolled, "TCam_F", FitRule::MinimumTooLarge)) << Joined(scrolled);
    // Only the height changes: 600 against an area of 500. Scrolling excuses the current size of a
    // window but not a minimum that is too large.
    form->setMinimumSize(900, 600);
    QApplication::processEvents();
    scrolled = CheckWindowFit(form, options);
    EXPECT_TRUE(Has(scrolled, "TCam_F", FitRule::MinimumTooLarge)) << Joined(scrolled);
}

TEST(WindowFit, CjkCharactersAreFound) {
    // The texts are UTF-8 bytes written as escapes, so the source stays plain ASCII. One literal
    // is split in two because the letter C after an escape is a hex digit and would be read as
    // part of it.
    struct Case {
        const char* text;
        bool cjk;
    } cases[] = {
        {"Speed loop gain", false},
        {"Version : 1.02", false},
        {"\xc2\xb0"
         "C, \xc2\xb5m, \xc3\xa9",
         false},                                                                 // degree, micro, accented latin
        {"\xe9\x9b\xbb\xe5\xad\x90\xe9\xbd\x92\xe8\xbc\xaa\xe6\xaf\x94", true},  // ideographs
        {"Version \xef\xbc\x9a", true},                                          // full-width colon
        {"[1]\xe3\x80\x81", true},                                               // ideographic comma
        {"\xe3\x83\xa2\xe3\x83\xbc\xe3\x82\xbf", true},                          // katakana
        {"\xea\xb2\x8c\xec\x9d\xb8", true},                                      // hangul
        {"\xef\xbd\xb1", true},                                                  // half-width katakana
    };
    for (const Case& c : cases) EXPECT_EQ(HasCjk(QString::fromUtf8(c.text)), c.cjk) << c.text;

    FixedDialog f;
    f.dlg.setWindowTitle(QString::fromUtf8("\xe5\x8f\x83\xe6\x95\xb8"));
    f.Add<QLabel>("lbVer", {10, 10, 300, 20})->setText(QString::fromUtf8("Version \xef\xbc\x9a"));
    auto* combo = f.Add<QComboBox>("cbPath", {10, 40, 300, 24});
    // The first item added becomes the current one, and it is plain ASCII. To report this box, the
    // checker must go through the list and not just the text on show.
    combo->addItems({"[0] Speed", QString::fromUtf8("[1]\xef\xbc\x9aSPEED\xe5\xae\x9a\xe9\x80\x9f")});
    auto* table = f.Add<QTableWidget>("grEnc", {10, 80, 300, 150});
    // A table made by Add starts with no rows or columns, and setItem needs its cell to exist, so
    // the counts come first. Cell (0, 0) stays without an item.
    table->setRowCount(2);
    table->setColumnCount(1);
    table->setItem(1, 0, new QTableWidgetItem(QString::fromUtf8("\xe6\xaf\x8f\xe8\xa1\x8c")));
    Show(f.dlg);
    const auto findings = CheckWindowFit(&f.dlg);
    EXPECT_TRUE(Has(findings, "window title", FitRule::CjkText)) << Joined(findings);
    for (const char* name : {"lbVer", "cbPath", "grEnc"})
        EXPECT_TRUE(Has(findings, name, FitRule::CjkText)) << name << Joined(findings);
}

TEST(WindowFit, DesignerNamesAndTextKeysShownAsCaptionsAreFound) {
    QDialog dlg;
    auto* top = new QVBoxLayout(&dlg);
    auto* tabs = new QTabWidget;
    tabs->setObjectName("pcDev");
    tabs->addTab(new QWidget, "TabSheet1");
    tabs->addTab(new QWidget, "Drive");
    top->addWidget(tabs);
    auto* key = new QLabel("nDetailY_No");
    key->setObjectName("lbDetail");
    top->addWidget(key);
    // Capitals and a full stop in an ordinary caption must not make it look like a key; the total
    // of two below holds the checker to that.
    top->addWidget(new QLabel("Motor PUU NO. per rev"));
    Show(dlg);
    const auto findings = CheckWindowFit(&dlg);
    EXPECT_TRUE(Has(findings, "\"TabSheet1\"", FitRule::Placeholder)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "lbDetail", FitRule::Placeholder)) << Joined(findings);
    EXPECT_EQ(findings.size(), 2u) << Joined(findings);
}

TEST(WindowFit, AnAllowanceExcusesOnlyItsControlAndRule) {
    FixedDialog f;
    f.Add<QLabel>("lbTrace", {10, 10, 30, 20})->setText("Trace of channel 1");
    f.Add<QLabel>("lbOther", {10, 40, 30, 20})->setText("Trace of channel 2");
    Show(f.dlg);
    FitOptions options;
    // An allowance names the window, the control, the rule and the reason. The second one has the
    // right control but another rule, so the cut in lbOther is still reported.
    options.allow.push_back({"dlg", "lbTrace", FitRule::TextCut, "drawn over the plot on purpose"});
    options.allow.push_back({"dlg", "lbOther", FitRule::Overlap, "another rule"});
    const auto findings = CheckWindowFit(&f.dlg, options);
    EXPECT_FALSE(Has(findings, "lbTrace", FitRule::TextCut)) << Joined(findings);
    EXPECT_TRUE(Has(findings, "lbOther", FitRule::TextCut)) << Joined(findings);
    // An allowance must say why.
    options.allow = {{"dlg", "lbOther", FitRule::TextCut, ""}};
    const auto unexplained = CheckWindowFit(&f.dlg, options);
    EXPECT_TRUE(Has(unexplained, "lbOther", FitRule::TextCut)) << Joined(unexplained);
    // Read with the line above: a finding tagged TextCut still names lbOther, but it doesn't quote
    // the caption as a finding about the cut text would. The quoted caption is what tells the two
    // kinds apart.
    EXPECT_FALSE(Has(unexplained, "\"Trace of channel 2\"", FitRule::TextCut)) << Joined(unexplained);
}

}  // namespace
}  // namespace kivo::test
