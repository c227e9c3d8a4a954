/*
 * Builds a tabbed Qt window that browses, edits, copies, compares and searches database tables,
 * imports alarm texts and sends raw console requests. The constructor assembles the pages once and
 * wires their signals; the handlers then read the input widgets, call helper functions that report
 * failure through an error string, and write the outcome to grids, memos or a message box. Four
 * connection slots, m_db1 to m_db4, are each paired with an alias string, and Connect decides
 * whether a slot can be reused or must be reopened. DBGrid1 is shared by the main and the second
 * database, and the last editable ShowTable call determines where its cell edits are written. On
 * the alarm page the rows for several languages must be created by Button11Click before
 * Button12Click can read anything from them.
 */
#include "tools/ui/ParaConfgTool.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <tuple>
#include <algorithm>

#include "platform/db/Db.h"
#include "platform/process/ProgramDir.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"
#include "tools/AlarmDocs.h"
#include "tools/Console_ds.h"
#include "tools/ParaCfgDb.h"

namespace kivo {

namespace {

// Returns the widget in its own type, so creating, naming and storing it fit in one expression
// without a cast.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// The literals are decoded as UTF-8, so captions outside ASCII must be stored in that encoding.
// The parent p owns the button, and nothing here has to delete it.
QPushButton* Btn(QWidget* p, const char* name, const char* caption) {
    return Named(new QPushButton(QString::fromUtf8(caption), p), name);
}

QLineEdit* Edit(QWidget* p, const char* name, const char* text) {
    return Named(new QLineEdit(QString::fromUtf8(text), p), name);
}

// setChecked does not emit clicked, the signal the handlers of this window listen to. Setting the
// start state therefore runs no handler.
QCheckBox* Check(QWidget* p, const char* name, const char* caption, bool checked = false, bool enabled = true) {
    auto* c = Named(new QCheckBox(QString::fromUtf8(caption), p), name);
    c->setChecked(checked);
    c->setEnabled(enabled);
    return c;
}

// The edit text is set after the items, because adding the first item to an empty combo box makes
// it current and would replace the text. A text such as "Select Table" need not be one of the
// items; it just stands in the edit field until something is chosen.
TDropCombo* Combo(QWidget* p, const char* name, const QStringList& items, const QString& text) {
    auto* c = Named(new TDropCombo(p), name);
    c->setEditable(true);
    c->addItems(items);
    c->setEditText(text);
    return c;
}

// The memo starts with its own object name as text, so the first appended line lands below that
// name and not at the top.
QPlainTextEdit* Memo(QWidget* p, const char* name) {
    auto* m = Named(new QPlainTextEdit(p), name);
    m->setPlainText(name);
    return m;
}

// Clicking selects whole rows by default; the console page switches its grid back to single cells,
// since input is typed cell by cell there.
QTableWidget* Grid(QWidget* p, const char* name) {
    auto* g = Named(new QTableWidget(p), name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

QLabel* Label(QWidget* p, const char* caption) { return new QLabel(QString::fromUtf8(caption), p); }

// Grows the grid as needed, so a caller can append by passing the current rowCount() as the row:
// with 2 rows, row 2 makes the count 3. The grid takes ownership of the new item and deletes the
// one it replaces.
void SetCell(QTableWidget* g, int row, int col, const std::string& text) {
    if (row >= g->rowCount()) g->setRowCount(row + 1);
    if (col >= g->columnCount()) g->setColumnCount(col + 1);
    g->setItem(row, col, new QTableWidgetItem(Q(text)));
}

// A cell that was never filled has no item at all, so a null pointer is normal here and reads as
// an empty string.
std::string CellText(const QTableWidget* g, int row, int col) {
    const QTableWidgetItem* it = g->item(row, col);
    return it ? S(it->text()) : std::string();
}

// Start text of edSQL and Edit7 and one of the choices of edSQL2. Because edSQL and edSQL2 both
// begin with it, the two fields agree before the first change.
constexpr const char* kSqlTemplate =
    "update para_Cfg.db set attr_709='0x' where  version='100' and  para_gp='0' and para_no='0'";

}  // namespace

// Qt deletes the window when it is closed, so pointers to it must not be kept past that moment.
TParaConfgTool_F::TParaConfgTool_F(QWidget* parent) : QWidget(parent) {
    setObjectName("ParaConfgTool_F");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Para. Cfg. Tool");
    // The pages are taller than a laptop's screen (the alarm page's language
    // rows grow with their number): the window's content scrolls.
    QWidget* content = ScrollingContent(this);
    auto* outer = new QVBoxLayout(content);
    auto* top = new QWidget(content);
    BuildTop(top);
    outer->addWidget(top);
    PageControl1 = Named(new QTabWidget(content), "PageControl1");
    outer->addWidget(PageControl1, 1);
    // Tabs appear in the order in which these calls add them, so moving a call moves its tab.
    // Members such as TabSheet15 are null until the matching Build method has run.
    BuildEditPage();
    BuildQuickPage();
    BuildSearchPage();
    BuildViewPage();
    for (const char* name : {"TabSheet2", "TabSheet3"}) PageControl1->addTab(Named(new QWidget, name), "------");
    TabSheet5 = Named(new QWidget, "TabSheet5");
    auto* t5 = new QVBoxLayout(TabSheet5);
    Memo2 = Memo(TabSheet5, "Memo2");
    t5->addWidget(Memo2);
    t5->addWidget(Btn(TabSheet5, "Button4", "Create New Version"));
    PageControl1->addTab(TabSheet5, "Log");
    PageControl1->addTab(Named(new QWidget, "TabSheet7"), "-------");
    BuildAlarmPage();
    BuildIniPage();
    BuildConsolePage();
    // Must come after BuildConsolePage, which creates TabSheet15; the window opens on the console
    // tab.
    PageControl1->setCurrentWidget(TabSheet15);
    // A replaceable hook, so the file dialog can be swapped out. An empty result means that the
    // user cancelled.
    pickFile = [this] { return S(QFileDialog::getOpenFileName(this)); };
    // The window is marked open once its pages exist; FormClose is the counterpart that clears the
    // mark. LoadCaptions comes last, when the widgets it is given are all in place.
    SetFormOpen(FormId::ParaConfgTool, true);
    LoadCaptions(this);
}

// Covers a window that is destroyed without a close event. After a normal close the call does
// nothing, because FormClose runs its body once.
TParaConfgTool_F::~TParaConfgTool_F() { FormClose(); }

// Fills the combo boxes first and connects them afterwards, so the initial texts trigger no
// handler and building the page opens no database.
void TParaConfgTool_F::BuildTop(QWidget* top) {
    auto* h = new QHBoxLayout(top);
    auto* g1 = new QGroupBox("Main DB/ TB", top);
    auto* g1l = new QGridLayout(g1);
    cbDBM = Combo(g1, "cbDBM", {"KIVO_Ovrak", "KIVO_R7", "KIVO_ALL", "KIVOR", "KIVOT_DATA"}, "KIVO_Ovrak");
    cbTBM = Combo(g1, "cbTBM", {}, "Select Table");
    g1l->addWidget(Label(g1, "DBName(BDE Alias)"), 0, 0);
    g1l->addWidget(cbDBM, 0, 1);
    g1l->addWidget(cbTBM, 1, 1);
    auto* g2 = new QGroupBox("2nd DB/TB", top);
    auto* g2l = new QGridLayout(g2);
    cbDB2 = Combo(g2, "cbDB2", {"KIVOR", "KIVOT_DATA"}, "KIVOR");
    cbTB2 = Combo(g2, "cbTB2", {}, "Select Table");
    g2l->addWidget(Label(g2, "DB Name(BDE Alias)"), 0, 0);
    g2l->addWidget(cbDB2, 0, 1);
    g2l->addWidget(cbTB2, 1, 1);
    StaticText3 = Named(new QLabel(top), "StaticText3");
    StaticText3->setWordWrap(true);
    h->addWidget(g1);
    h->addWidget(g2);
    h->addWidget(StaticText3, 1);
    // This signal also fires for each typed character, which is why cbDBMChange connects quietly
    // instead of showing a message for each half-typed alias.
    connect(cbDBM, &QComboBox::currentTextChanged, this, [this] { cbDBMChange(); });
    // The table list is fetched when the box is dropped down, so it reflects the alias entered at
    // that moment.
    cbTBM->OnDropDown = [this] { cbTBMDropDown(); };
    // textActivated is emitted for a choice by the user and not for changes made in code.
    // FillTables can thus clear and refill the box without loading a table.
    connect(cbTBM, &QComboBox::textActivated, this, [this] { cbTBMChange(); });
    cbTB2->OnDropDown = [this] { cbTB2DropDown(); };
    connect(cbTB2, &QComboBox::textActivated, this, [this] { cbTB2Change(); });
}

void TParaConfgTool_F::BuildEditPage() {
    TabSheet8 = Named(new QWidget, "TabSheet8");
    PageControl1->addTab(TabSheet8, "DB Edit");
    auto* v = new QVBoxLayout(TabSheet8);
    auto* row = new QHBoxLayout;
    cbFixedFieldWidth = Check(TabSheet8, "cbFixedFieldWidth", "Fixed Field Width");
    edFixFieldWIdth = Edit(TabSheet8, "edFixFieldWIdth", "60");
    cbEditing = Check(TabSheet8, "cbEditing", "Editing");
    row->addWidget(cbFixedFieldWidth);
    row->addWidget(edFixFieldWIdth);
    row->addWidget(cbEditing);
    row->addWidget(Check(TabSheet8, "CheckBox11", "Reserved"));
    row->addStretch();
    v->addLayout(row);
    DBGrid1 = Grid(TabSheet8, "DBGrid1");
    v->addWidget(DBGrid1, 1);
    edSQL = Edit(TabSheet8, "edSQL", kSqlTemplate);
    edSQL2 = Named(new QComboBox(TabSheet8), "edSQL2");
    edSQL2->setEditable(true);
    edSQL2->addItems({"delete from para_Cfg.db where dev1='196612' and version='1002'",
                      "delete from para_Cfg.db where dev1='' and version=''", kSqlTemplate,
                      "update para_Cfg.db set Version='0' where  version='0'"});
    edSQL2->setEditText(kSqlTemplate);
    Button2 = Btn(TabSheet8, "Button2", "Execute SQL");
    auto* sql = new QHBoxLayout;
    sql->addWidget(edSQL, 1);
    sql->addWidget(Button2);
    v->addLayout(sql);
    v->addWidget(edSQL2);
    connect(cbFixedFieldWidth, &QCheckBox::clicked, this, [this] { cbFixedFieldWidthClick(); });
    connect(cbEditing, &QCheckBox::clicked, this, [this] { cbEditingClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Return is passed on as key code 13, the one value edSQLKeyUp reacts to.
    connect(edSQL, &QLineEdit::returnPressed, this, [this] { edSQLKeyUp(13); });
    // Connected after setEditText above, so the start text is not copied through edSQL2Change
    // while the page is being built.
    connect(edSQL2, &QComboBox::currentTextChanged, this, [this] { edSQL2Change(); });
    // cellChanged fires for cells set by code as well as for user edits. GridCellChanged tells
    // them apart by m_filling, so code that fills DBGrid1 must set that flag.
    connect(DBGrid1, &QTableWidget::cellChanged, this, [this](int r, int c) { GridCellChanged(r, c); });
}

void TParaConfgTool_F::BuildQuickPage() {
    TabSheet1 = Named(new QWidget, "TabSheet1");
    PageControl1->addTab(TabSheet1, "Quick Add and Edit of Parameter Rows");
    auto* v = new QVBoxLayout(TabSheet1);
    auto* common = Named(new QGroupBox("Common Input", TabSheet1), "GroupBoxCommon");
    auto* cl = new QGridLayout(common);
    edVER = Edit(common, "edVER", "1022");
    edGP = Edit(common, "edGP", "0");
    edNO = Edit(common, "edNO", "0");
    Edit1 = Edit(common, "Edit1", "");
    Edit10 = Edit(common, "Edit10", "");
    int c = 0;
    // The first entry is a full std::tuple and gives the list its element type, which the plain
    // braced entries after it then use. Captions go to row 0 and fields to row 1; after five
    // entries c is 5, so Button1 lands in column 5 and the note below spans 6 columns.
    for (auto [cap, name, e] : {std::tuple{"Drive Version", "lbVER", edVER},
                                {"Group", "lbGP", edGP},
                                {"Para. NO", "lbNO", edNO},
                                {"Type Code", "lbTypeCode", Edit1},
                                {"Machine", "lbMachine", Edit10}}) {
        cl->addWidget(Named(Label(common, cap), name), 0, c);
        cl->addWidget(e, 1, c++);
    }
    Button1 = Btn(common, "Button1", "create");
    Button1->setEnabled(false);
    cl->addWidget(Button1, 1, c);
    cl->addWidget(Named(Label(common, "Creates all parameters of the group at once from \"Group\" and \"Para. NO\""),
                        "StaticText1"),
                  2, 0, 1, c + 1);
    v->addWidget(common);
    auto* attr = new QGroupBox("DB source :  Main DB/TB", TabSheet1);
    auto* al = new QGridLayout(attr);
    cbAttr708 = Check(attr, "cbAttr708", "ATTR_708", true);
    cbAttr709 = Check(attr, "cbAttr709", "ATTR_709");
    cbFastInputP708_9 = Check(attr, "cbFastInputP708_9", "Fast Input 708/709");
    Edit7 = Edit(attr, "Edit7", kSqlTemplate);
    Button7 = Btn(attr, "Button7", "Execute SQL");
    Button7->setEnabled(false);
    al->addWidget(cbAttr708, 0, 0);
    al->addWidget(cbAttr709, 0, 1);
    al->addWidget(cbFastInputP708_9, 0, 2);
    al->addWidget(Named(Label(attr, "Makes the HEX SQL of Attr708/709 below for the VER entered above"), "StaticText2"),
                  1, 0, 1, 3);
    al->addWidget(Edit7, 2, 0, 1, 3);
    al->addWidget(Button7, 2, 3);
    auto* copy1 = new QGroupBox("DB source :  Main DB/TB", TabSheet1);
    auto* c1 = new QGridLayout(copy1);
    Edit11 = Edit(copy1, "Edit11", "1");
    Edit15 = Edit(copy1, "Edit15", "0");
    Edit4 = Edit(copy1, "Edit4", "1009");
    Edit5 = Edit(copy1, "Edit5", "1022");
    Button3 = Btn(copy1, "Button3", "Copy");
    // The counter is reused for this group's own grid; the four fields take columns 0 to 3 and
    // Button3 follows in column 4.
    c = 0;
    for (auto [cap, e] : {std::pair{"DEV1", Edit11}, {"DEV2", Edit15}, {"From", Edit4}, {"to New", Edit5}}) {
        c1->addWidget(Label(copy1, cap), 0, c);
        c1->addWidget(e, 1, c++);
    }
    c1->addWidget(Button3, 1, c);
    auto* copy2 = new QGroupBox(
        "DB source : ( Main DB/TB) and (2nd DB/TB)  => Copy all the parameter of Main DB to 2nd DB", TabSheet1);
    auto* c2 = new QGridLayout(copy2);
    Edit8 = Edit(copy2, "Edit8", "1009");
    Edit9 = Edit(copy2, "Edit9", "1022");
    Button14 = Btn(copy2, "Button14", "Copy");
    c2->addWidget(Label(copy2, "Main DB Version"), 0, 0);
    c2->addWidget(Edit8, 1, 0);
    c2->addWidget(Label(copy2, "to 2nd DB/TB as Version:"), 0, 1);
    c2->addWidget(Edit9, 1, 1);
    c2->addWidget(Button14, 1, 2);
    v->addWidget(attr);
    v->addWidget(copy1);
    v->addWidget(copy2);
    v->addStretch();
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button14, &QPushButton::clicked, this, [this] { Button14Click(); });
}

void TParaConfgTool_F::BuildSearchPage() {
    TabSheet6 = Named(new QWidget, "TabSheet6");
    PageControl1->addTab(TabSheet6, "Look Up Attributes 708/709");
    auto* split = new QSplitter(TabSheet6);
    (new QVBoxLayout(TabSheet6))->addWidget(split);
    auto* panel = Named(new QWidget(split), "Panel8");
    auto* pl = new QGridLayout(panel);
    Edit13 = Edit(panel, "Edit13", "4");
    Edit14 = Edit(panel, "Edit14", "0");
    Edit6 = Edit(panel, "Edit6", "1022");
    // r runs down the panel's grid: the fields take rows 0 to 2, the check box row 3, the buttons
    // row 4, and the inner tab control ends up in row 8. A widget inserted in between must advance
    // r, or later ones overlap it.
    int r = 0;
    for (auto [cap, e] : {std::pair{"Dev1", Edit13}, {"Dev2", Edit14}, {"Version", Edit6}}) {
        pl->addWidget(Label(panel, cap), r, 0);
        pl->addWidget(e, r++, 1);
    }
    CheckBox8 = Check(panel, "CheckBox8", "inverse");
    Button6 = Btn(panel, "Button6", "Find");
    Button8 = Btn(panel, "Button8", "Show Statistics");
    Label15 = Named(Label(panel, "Total no"), "Label15");
    Label16 = Named(Label(panel, "Resultl No:"), "Label16");
    edSG2Width = Edit(panel, "edSG2Width", "60");
    pl->addWidget(CheckBox8, r++, 0);
    pl->addWidget(Button6, r, 0);
    pl->addWidget(Button8, r++, 1);
    pl->addWidget(Named(Label(panel, "DB source :  Main DB/TB"), "StaticText4"), r++, 0, 1, 2);
    pl->addWidget(Label15, r, 0);
    pl->addWidget(Label16, r++, 1);
    pl->addWidget(Named(Label(panel, "Col. Width:"), "Label7"), r, 0);
    pl->addWidget(edSG2Width, r++, 1);
    PageControl2 = Named(new QTabWidget(panel), "PageControl2");
    RadioGroup1 = Named(new TRadioGroup, "RadioGroup1");
    QStringList items;
    // The captions follow the order of AttrBits16(), and Button6Click passes the index of the
    // chosen entry to the search. Sorting or filtering the captions here would make that index
    // point at a different bit.
    for (const ATTR_BIT& b : AttrBits16()) items << b.caption;
    RadioGroup1->setItems(items);
    RadioGroup1->setItemIndex(0);
    // This tab must stay at index 0. Button6Click takes index 0 as the 16-bit list and any other
    // index as the 32-bit list, which includes the "Captions" tab that is in front when the window
    // opens.
    PageControl2->addTab(RadioGroup1, "16bit");
    RadioGroup3 = Named(new TRadioGroup, "RadioGroup3");
    RadioGroup3->setTitle("32-bit attribute bits");
    items.clear();
    for (const ATTR_BIT& b : AttrBits32()) items << b.caption;
    RadioGroup3->setItems(items);
    RadioGroup3->setItemIndex(0);
    PageControl2->addTab(RadioGroup3, "32bit");
    auto* t13 = Named(new QWidget, "TabSheet13");
    auto* t13l = new QVBoxLayout(t13);
    BitBtn1 = Btn(t13, "BitBtn1", "Display all version's Parameters' Cap");
    Memo5 = Memo(t13, "Memo5");
    t13l->addWidget(BitBtn1);
    t13l->addWidget(Memo5);
    PageControl2->addTab(t13, "Captions");
    PageControl2->addTab(Named(new QWidget, "TabSheet14"), "Spare");
    PageControl2->setCurrentWidget(t13);
    pl->addWidget(PageControl2, r, 0, 1, 2);
    sg2 = Grid(split, "sg2");
    sg2->setRowCount(2);
    sg2->setColumnCount(5);
    const int widths[5] = {30, 53, 39, 30, 30};
    for (int i = 0; i < 5; ++i) sg2->setColumnWidth(i, widths[i]);
    split->setStretchFactor(1, 1);
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // cellClicked delivers row and column, while sg2SelectCell takes the column first, so the
    // arguments are swapped on purpose.
    connect(sg2, &QTableWidget::cellClicked, this, [this](int row, int col) { sg2SelectCell(col, row); });
    connect(edSG2Width, &QLineEdit::textChanged, this, [this] { edSG2WidthChange(); });
}

// Lays out three parts side by side: the first table, a second table in GroupBox4 and the compare
// panel Panel6. The last two start hidden; CheckBox5 opens the second table and enables CheckBox7,
// which in turn opens the panel. Both table grids refuse editing, in line with the ShowTable calls
// that fill them as not editable.
void TParaConfgTool_F::BuildViewPage() {
    TabSheet4 = Named(new QWidget, "TabSheet4");
    PageControl1->addTab(TabSheet4, "View Table");
    auto* h = new QHBoxLayout(TabSheet4);
    auto* part1 = new QWidget(TabSheet4);
    auto* p1 = new QVBoxLayout(part1);
    cbDB3 = Combo(part1, "cbDB3", {"KIVOR", "KIVOT_DATA"}, "KIVOR");
    cbTB3 = Combo(part1, "cbTB3", {}, "Select Table");
    CheckBox4 = Check(part1, "CheckBox4", "show HEX", false, false);
    CheckBox5 = Check(part1, "CheckBox5", "Show Part II");
    CheckBox7 = Check(part1, "CheckBox7", "Enable Compare", false, false);
    p1->addWidget(Label(part1, "DB Name(BDE Alias)"));
    p1->addWidget(cbDB3);
    p1->addWidget(cbTB3);
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* b : {CheckBox4, CheckBox5, CheckBox7}) boxes->addWidget(b);
    p1->addLayout(boxes);
    DBGrid2 = Grid(part1, "DBGrid2");
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p1->addWidget(DBGrid2, 1);
    GroupBox4 = Named(new QGroupBox(TabSheet4), "GroupBox4");
    GroupBox4->setEnabled(false);
    GroupBox4->hide();
    auto* p2 = new QVBoxLayout(GroupBox4);
    // "Alias" is not one of the items, so cbTB4's list stays empty until a listed alias is chosen
    // here.
    cbDB4 = Combo(GroupBox4, "cbDB4", {"KIVOR", "KIVOT_DATA"}, "Alias");
    cbTB4 = Combo(GroupBox4, "cbTB4", {}, "Select Table");
    DBGrid3 = Grid(GroupBox4, "DBGrid3");
    DBGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p2->addWidget(Label(GroupBox4, "Database Name(BDE Alias)"));
    p2->addWidget(cbDB4);
    p2->addWidget(cbTB4);
    p2->addWidget(DBGrid3, 1);
    Panel6 = Named(new QWidget(TabSheet4), "Panel6");
    Panel6->hide();
    auto* p6 = new QVBoxLayout(Panel6);
    Edit2 = Edit(Panel6, "Edit2", "1009");
    Edit3 = Edit(Panel6, "Edit3", "Edit3");
    Button5 = Btn(Panel6, "Button5", "Start");
    Memo1 = Memo(Panel6, "Memo1");
    sgc = Grid(Panel6, "sgc");
    p6->addWidget(Named(Label(Panel6, "Version to Compare"), "lbCmpVer"));
    p6->addWidget(Edit2);
    p6->addWidget(Edit3);
    p6->addWidget(Button5);
    p6->addWidget(Memo1);
    p6->addWidget(sgc, 1);
    h->addWidget(part1, 1);
    h->addWidget(GroupBox4, 1);
    h->addWidget(Panel6, 1);
    cbTB3->OnDropDown = [this] { cbTB3DropDown(); };
    connect(cbTB3, &QComboBox::textActivated, this, [this] { cbTB3Change(); });
    cbTB4->OnDropDown = [this] { cbTB4DropDown(); };
    connect(cbTB4, &QComboBox::textActivated, this, [this] { cbTB4Change(); });
    connect(CheckBox5, &QCheckBox::clicked, this, [this] { CheckBox5Click(); });
    connect(CheckBox7, &QCheckBox::clicked, this, [this] { CheckBox7Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
}

void TParaConfgTool_F::BuildAlarmPage() {
    TabSheet10 = Named(new QWidget, "TabSheet10");
    PageControl1->addTab(TabSheet10, "Alarm Ini Maker");
    auto* v = new QVBoxLayout(TabSheet10);
    RadioGroup2 = Named(new TRadioGroup(TabSheet10), "RadioGroup2");
    RadioGroup2->setItems({"Format1: all names and contents in the top table",
                           "Format2: all names and tables in each alarm's table"});
    // Index 0 is read as Format1 and any other selected entry as Format2 when an import starts, so
    // the order of the two items matters.
    RadioGroup2->setItemIndex(0);
    v->addWidget(RadioGroup2);
    CheckBox1 = Check(TabSheet10, "CheckBox1", "Format1: all names and contents in the top table", false, false);
    CheckBox2 = Check(TabSheet10, "CheckBox2", "Format2: all names and tables in each alarm's table", false, false);
    CheckBox3 = Check(TabSheet10, "CheckBox3", "Delete every alarm but CODE=0", false, false);
    CheckBox9 = Check(TabSheet10, "CheckBox9", "Reserved", false, false);
    for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3, CheckBox9}) v->addWidget(b);
    auto* g8 = Named(new QGroupBox("Load One Language", TabSheet10), "GroupBox8");
    auto* g8l = new QGridLayout(g8);
    Button9 = Btn(g8, "Button9", "Choose File to Load");
    edAlarmFile = Edit(g8, "edAlarmFile", "edAlarmFile");
    edAlarmLag = Edit(g8, "edAlarmLag", "0");
    Button10 = Btn(g8, "Button10", "Start Loading");
    g8l->addWidget(Button9, 0, 0);
    g8l->addWidget(edAlarmFile, 0, 1);
    g8l->addWidget(Named(Label(g8, "Language No. (0: English, 1: Trad. Chinese, 2: Simp. Chinese)"), "lbAlarmLag"), 1, 0);
    g8l->addWidget(edAlarmLag, 1, 1);
    g8l->addWidget(Button10, 2, 0);
    v->addWidget(g8);
    GroupBox7 = Named(new QGroupBox("Load Several Languages", TabSheet10), "GroupBox7");
    auto* g7l = new QGridLayout(GroupBox7);
    Button11 = Btn(GroupBox7, "Button11", "Number of Languages:");
    Edit12 = Edit(GroupBox7, "Edit12", "3");
    // An empty frame at first; Button11Click puts one file field and one number field per language
    // into it at fixed positions, without a layout.
    GroupBox2 = Named(new QGroupBox(GroupBox7), "GroupBox2");
    GroupBox2->setMinimumSize(300, 0);
    Button12 = Btn(GroupBox7, "Button12", "Start Loading");
    Button12->setStyleSheet("font-weight: bold; color: red;");
    g7l->addWidget(Button11, 0, 0);
    g7l->addWidget(Edit12, 0, 1);
    g7l->addWidget(GroupBox2, 1, 0, 1, 2);
    g7l->addWidget(Button12, 2, 0);
    v->addWidget(GroupBox7);
    v->addStretch();
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
}

void TParaConfgTool_F::BuildIniPage() {
    TabSheet11 = Named(new QWidget, "TabSheet11");
    PageControl1->addTab(TabSheet11, "Para_Cfg to INI");
    auto* v = new QVBoxLayout(TabSheet11);
    CheckBox10 = Check(TabSheet11, "CheckBox10", "Chosen Version", true);
    ComboBox1 = Combo(TabSheet11, "ComboBox1", {}, "");
    Button13 = Btn(TabSheet11, "Button13", "Convert to INI DB (unfinished)");
    Memo3 = Memo(TabSheet11, "Memo3");
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox10, ComboBox1, Button13, Memo3}) v->addWidget(w);
    // The versions are read from the main database each time the list is dropped down, so the box
    // stays empty until then.
    ComboBox1->OnDropDown = [this] { ComboBox1DropDown(); };
    connect(Button13, &QPushButton::clicked, this, [this] { Button13Click(); });
}

void TParaConfgTool_F::BuildConsolePage() {
    TabSheet15 = Named(new QWidget, "TabSheet15");
    PageControl1->addTab(TabSheet15, "Console");
    auto* v = new QVBoxLayout(TabSheet15);
    auto* row = new QHBoxLayout;
    edAddr = Edit(TabSheet15, "edAddr", "0x0000");
    edDNo = Edit(TabSheet15, "edDNo", "1");
    // The index of the chosen entry is sent as the command of the request, so the order of these
    // items is part of the interface to RunConsoleRequest.
    rgCmd = Named(new TRadioGroup(TabSheet15), "rgCmd");
    rgCmd->setTitle("rgCmd");
    rgCmd->setItems({"03 : Read_N", "06 : Write_1", "10 : Write_N", "F0 : Config", "67 : Device ID"});
    rgCmd->setItemIndex(0);
    BitBtn2 = Btn(TabSheet15, "BitBtn2", "OK");
    BitBtn3 = Btn(TabSheet15, "BitBtn3", "asErrTxt");
    BitBtn4 = Btn(TabSheet15, "BitBtn4", "asDegErrTxt");
    auto* fields = new QGridLayout;
    fields->addWidget(Label(TabSheet15, "Addr."), 0, 0);
    fields->addWidget(edAddr, 0, 1);
    fields->addWidget(Label(TabSheet15, "Data no"), 1, 0);
    fields->addWidget(edDNo, 1, 1);
    fields->addWidget(BitBtn2, 2, 0, 1, 2);
    fields->addWidget(BitBtn3, 3, 0);
    fields->addWidget(BitBtn4, 3, 1);
    row->addLayout(fields);
    row->addWidget(rgCmd);
    row->addStretch();
    v->addLayout(row);
    sg1 = Grid(TabSheet15, "sg1");
    sg1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Row 0 holds the word numbers, row 1 the input and row 2 the results. Column 0 is kept for
    // the prompt and the status, so data begins in column 1.
    sg1->setRowCount(3);
    sg1->setColumnCount(kConsoleColumns);
    for (int c = 0; c < kConsoleColumns; ++c) sg1->setColumnWidth(c, 60);
    // The first column holds the row's prompt ("Input data Here=>") whole.
    sg1->setColumnWidth(0, std::max(60, sg1->fontMetrics().horizontalAdvance("Input data Here=>") + 12));
    sg1->verticalHeader()->setDefaultSectionSize(18);
    // Three rows of 18 pixels plus 40 for the header and frame give 94 pixels, which keeps the
    // memo below as the part that grows with the window.
    sg1->setFixedHeight(3 * 18 + 40);
    v->addWidget(sg1);
    Memo4 = Memo(TabSheet15, "Memo4");
    v->addWidget(Memo4, 1);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Connected after setItemIndex(0), so the prompt in the input row appears at the first change
    // of command and not while the page is being built.
    connect(rgCmd, &TRadioGroup::itemIndexChanged, this, [this] { rgCmdClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
}

// ---------------------------------------------------------------- aliases and tables

bool TParaConfgTool_F::Connect(std::unique_ptr<CDatabase>& db, std::string& holds, const std::string& alias,
                               bool quiet) {
    // The slot is reused when it is open and already holds this alias, compared without
    // surrounding blanks: " KIVOR " matches a stored "KIVOR". A caller that wants a fresh
    // connection has to reset the pointer first.
    if (db && holds == Trim(alias)) return true;
    std::string error;
    // The new connection is opened before the old one is given up, so a failure leaves both db and
    // holds as they were. The false result is what tells the caller not to go on with the old
    // connection.
    auto fresh = OpenToolAlias(alias, error);
    if (!fresh) {
        if (!quiet) ShowMsg(error);
        return false;
    }
    db = std::move(fresh);
    // The alias is stored trimmed. Callers that compare it directly, such as cbTBMDropDown, must
    // trim their own text as well.
    holds = Trim(alias);
    return true;
}

// clear() empties the edit field and the first addItem would put its own text there, so the
// current text is saved and restored around the refill. With a null database the list ends up
// empty, but the text is kept.
void TParaConfgTool_F::FillTables(TDropCombo* box, CDatabase* db) {
    const QString text = box->currentText();
    box->clear();
    if (db)
        for (const std::string& t : ToolTables(*db)) box->addItem(Q(t));
    box->setEditText(text);
}

// Reads the whole table before it touches the grid, so on failure the previous contents stay
// visible and a message is shown.
void TParaConfgTool_F::ShowTable(QTableWidget* grid, CDatabase* db, const std::string& table, bool editable) {
    TOOL_TABLE t;
    std::string error;
    if (!db || !BrowseTable(*db, table, t, error)) {
        ShowMsg(db ? error : "No database is connected.");
        return;
    }
    // Setting items emits cellChanged. Without this flag GridCellChanged would take the filling
    // for user edits and write the cells back to the database.
    m_filling = true;
    // clear() removes items and headers but keeps the row and column counts, so both are set again
    // for the new table.
    grid->clear();
    grid->setColumnCount(static_cast<int>(t.columns.size()));
    grid->setRowCount(static_cast<int>(t.rows.size()));
    QStringList heads;
    for (const std::string& c : t.columns) heads << Q(c);
    grid->setHorizontalHeaderLabels(heads);
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        for (std::size_t c = 0; c < t.rows[r].size(); ++c)
            grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Q(DbText(t.rows[r][c]))));
    m_filling = false;
    // Remembers where edits in the grid belong. Read-only grids skip this, so showing a table on
    // the view page does not redirect the edits of DBGrid1.
    if (editable) {
        m_gridDb = db;
        m_gridTable = FindToolTable(*db, table);
        // Entry r is the row id of grid row r. The grid must therefore keep the order of t.rows;
        // sorting it would send an edit to the wrong record.
        m_gridRowids = t.rowids;
    }
}

// Writes one edited cell to the table last shown as editable. Changes made while filling, before a
// table is loaded, or in rows without a known row id are ignored.
void TParaConfgTool_F::GridCellChanged(int row, int col) {
    if (m_filling || !m_gridDb || row < 0 || row >= static_cast<int>(m_gridRowids.size())) return;
    // The header text serves as the column name for the update, so the headers of DBGrid1 must
    // remain the plain database names. If the update fails, the typed text still stands in the
    // cell.
    const QTableWidgetItem* head = DBGrid1->horizontalHeaderItem(col);
    std::string error;
    if (!UpdateCell(*m_gridDb, m_gridTable, head ? S(head->text()) : std::string(),
                    m_gridRowids[static_cast<std::size_t>(row)], CellText(DBGrid1, row, col), error))
        ShowMsg(error);
}

// Opens the alias as soon as the text names one that works. For a text that cannot be opened,
// m_db1 and the parameter text keep their previous state and no message appears.
void TParaConfgTool_F::cbDBMChange() {
    if (Connect(m_db1, m_alias1, S(cbDBM->currentText()), true))
        StaticText3->setText(Q(AliasParamText(S(cbDBM->currentText()))));
}

void TParaConfgTool_F::cbTBMDropDown() {
    const QString text = cbDBM->currentText().trimmed();
    // An alias typed by hand is added to the list once, so it can be chosen again later; the
    // comparison ignores surrounding blanks.
    bool known = false;
    for (int i = 0; i < cbDBM->count(); ++i) known = known || cbDBM->itemText(i).trimmed() == text;
    if (!known) {
        cbDBM->addItem(text);
        cbDBM->setEditText(text);
    }
    // An alias that is already open as the second database is refused here, before m_db1 is
    // touched.
    if (m_db2 && m_alias2 == S(text)) {
        ShowMsg("Database1 Name is the same as DataBase2");
        return;
    }
    // Dropping the connection first forces Connect to open the alias anew instead of taking its
    // early return. m_alias1 still holds the old text at this point, which does no harm because
    // Connect tests the pointer before the alias. If opening fails, m_db1 stays empty.
    m_db1.reset();
    if (!Connect(m_db1, m_alias1, S(text), false)) return;
    StaticText3->setText(Q(AliasParamText(S(text))));
    FillTables(cbTBM, m_db1.get());
}

void TParaConfgTool_F::cbTBMChange() {
    // Does nothing more than check the alias if the drop-down has just opened it; otherwise the
    // connection is made here, with a message on failure.
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), false)) return;
    ShowTable(DBGrid1, m_db1.get(), S(cbTBM->currentText()), true);
}

void TParaConfgTool_F::cbTB2DropDown() {
    const QString text = cbDB2->currentText().trimmed();
    bool known = false;
    for (int i = 0; i < cbDB2->count(); ++i) known = known || cbDB2->itemText(i).trimmed() == text;
    if (!known) {
        cbDB2->addItem(text);
        cbDB2->setEditText(text);
    }
    // When both boxes name the same alias, the tables are listed through the main connection and
    // no second one is opened.
    if (m_db1 && m_alias1 == S(text)) {
        FillTables(cbTB2, m_db1.get());
        return;
    }
    m_db2.reset();
    if (Connect(m_db2, m_alias2, S(text), false)) FillTables(cbTB2, m_db2.get());
}

void TParaConfgTool_F::cbTB2Change() {
    if (m_db1 && m_alias1 == Trim(S(cbDB2->currentText()))) {
        ShowTable(DBGrid1, m_db1.get(), S(cbTBM->currentText()), true);
        return;
    }
    // The second database is shown in DBGrid1 too, as editable, so from here on cell edits go to
    // this table and no longer to the main one.
    if (Connect(m_db2, m_alias2, S(cbDB2->currentText()), false))
        ShowTable(DBGrid1, m_db2.get(), S(cbTB2->currentText()), true);
}

void TParaConfgTool_F::cbTB3DropDown() {
    const int i = cbDB3->findText(cbDB3->currentText());
    if (i == 0 || i == 1) FillTables(cbTB3, i == 0 ? m_db1.get() : m_db2.get());
}

void TParaConfgTool_F::cbTB4DropDown() {
    const int i = cbDB4->findText(cbDB4->currentText());
    if (i == 0 || i == 1) FillTables(cbTB4, i == 0 ? m_db1.get() : m_db2.get());
}

void TParaConfgTool_F::cbTB3Change() {
    // The reset makes each choice read through a new connection, even when the alias is unchanged.
    m_db3.reset();
    if (Connect(m_db3, m_alias3, S(cbDB3->currentText()), false))
        ShowTable(DBGrid2, m_db3.get(), S(cbTB3->currentText()), false);
}

void TParaConfgTool_F::cbTB4Change() {
    m_db4.reset();
    if (Connect(m_db4, m_alias4, S(cbDB4->currentText()), false))
        ShowTable(DBGrid3, m_db4.get(), S(cbTB4->currentText()), false);
}

// Works once, on the columns present at the click. Unchecking the box does not restore the former
// widths.
void TParaConfgTool_F::cbFixedFieldWidthClick() {
    if (!cbFixedFieldWidth->isChecked()) return;
    const auto w = DecimalInteger(Trim(S(edFixFieldWIdth->text())));
    // DecimalInteger yields no value for text that is not a number, and that case must be tested
    // first, before *w is read. The limit of 10000 also keeps the cast to int below in range.
    if (!w || *w < 0 || *w > 10000) {
        ShowMsg("'" + S(edFixFieldWIdth->text()) + "' is not a valid integer value");
        return;
    }
    for (int c = 0; c < DBGrid1->columnCount(); ++c) DBGrid1->setColumnWidth(c, static_cast<int>(*w));
}

void TParaConfgTool_F::cbEditingClick() {
    DBGrid1->setEditTriggers(cbEditing->isChecked()
                                 ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
}

// ---------------------------------------------------------------- SQL console

void TParaConfgTool_F::Button2Click() {
    // The statement runs on the main database, whichever table DBGrid1 shows. The grid is not
    // reloaded afterwards, so it goes on showing the rows read earlier.
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), false)) return;
    std::string error;
    if (!RunConsoleSql(*m_db1, S(edSQL->text()), error)) ShowMsg(error);
}

// Return in edSQL first records the statement in the list of edSQL2 and then runs it. Clicking
// Button2 goes straight to running and records nothing.
void TParaConfgTool_F::edSQLKeyUp(int key) {
    if (key != 13) return;
    // The match is exact and case sensitive: running the same text twice leaves one entry, while a
    // variant that differs in case gets its own.
    if (edSQL2->findText(edSQL->text(), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        const QString text = edSQL->text();
        // Signals are blocked so that adding the entry cannot run edSQL2Change and overwrite the
        // statement about to be executed.
        edSQL2->blockSignals(true);
        edSQL2->addItem(text);
        edSQL2->blockSignals(false);
    }
    Button2Click();
}

// The copy goes one way, from the list to the line that is executed; typing in edSQL does not
// change edSQL2.
void TParaConfgTool_F::edSQL2Change() { edSQL->setText(edSQL2->currentText()); }

// ---------------------------------------------------------------- copies and comparison

void TParaConfgTool_F::Log(const std::string& line) { Memo2->appendPlainText(Q(line)); }

// Copies rows under a new version number, with the same table name for source and target. The
// target has a connection of its own, opened with the alias in cbDB3 on the view page and closed
// when the method returns. With the start values, the rows with Dev1 1, dev2 0 and version 1009
// are requested as version 1022.
void TParaConfgTool_F::Button3Click() {
    std::unique_ptr<CDatabase> to;
    std::string holds;
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), false) ||
        !Connect(to, holds, S(cbDB3->currentText()), false))
        return;
    std::vector<std::string> log;
    std::string error;
    const bool ok =
        CopyVersionRows(*m_db1, S(cbTBM->currentText()),
                        {{"Dev1", S(Edit11->text())}, {"dev2", S(Edit15->text())}, {"version", S(Edit4->text())}}, *to,
                        S(cbTBM->currentText()), S(Edit5->text()), log, error);
    // The log is written before the result is checked, so the steps reported up to a failure can
    // still be read on the log page.
    for (const std::string& l : log) Log(l);
    if (!ok) ShowMsg(error);
}

// Unlike Button3Click, this selects by version alone and names the target table separately,
// through cbTB2. Both connections are opened quietly and errors go to the log page, so no message
// box interrupts the copy.
void TParaConfgTool_F::Button14Click() {
    std::unique_ptr<CDatabase> to;
    std::string holds;
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), true) ||
        !Connect(to, holds, S(cbDB2->currentText()), true)) {
        Log("Copy: the databases cannot be opened.");
        return;
    }
    std::vector<std::string> log;
    std::string error;
    const bool ok = CopyVersionRows(*m_db1, S(cbTBM->currentText()), {{"version", S(Edit8->text())}}, *to,
                                    S(cbTB2->currentText()), S(Edit9->text()), log, error);
    for (const std::string& l : log) Log(l);
    if (!ok) Log(error);
}

// Panel6 depends on CheckBox7 alone. Closing the second part disables that box but leaves an open
// compare panel visible, which is why Button5Click checks CheckBox5 again.
void TParaConfgTool_F::CheckBox5Click() {
    const bool on = CheckBox5->isChecked();
    GroupBox4->setEnabled(on);
    GroupBox4->setVisible(on);
    CheckBox7->setEnabled(on);
}

void TParaConfgTool_F::CheckBox7Click() { Panel6->setVisible(CheckBox7->isChecked()); }

void TParaConfgTool_F::Button5Click() {
    if (!CheckBox5->isChecked()) return ShowMsg("Please open part II ");
    // CompareVersion receives a single table name for both databases, so the two boxes have to
    // agree.
    if (cbTB4->currentText() != cbTB3->currentText()) return ShowMsg("The two compared tabled are not the same! ");
    if (!Connect(m_db3, m_alias3, S(cbDB3->currentText()), false) ||
        !Connect(m_db4, m_alias4, S(cbDB4->currentText()), false))
        return;
    COMPARE_RESULT r;
    std::string error;
    if (!CompareVersion(*m_db3, *m_db4, S(cbTB3->currentText()), S(Edit2->text()), S(Edit3->text()), r, error))
        return ShowMsg(error);
    for (const std::string& l : r.memo) Memo1->appendPlainText(Q(l));
    sgc->clear();
    sgc->setColumnCount(static_cast<int>(r.columns.size()) + 2);
    // Row 0 takes the column names and row 1 stays blank; results are appended from row 2 onwards.
    sgc->setRowCount(2);
    // The names start in column 1, whereas a result row starts in column 0. The first cell of a
    // row thus stands to the left of the named columns, and row[1] falls under columns[0].
    for (std::size_t c = 0; c < r.columns.size(); ++c) SetCell(sgc, 0, static_cast<int>(c) + 1, r.columns[c]);
    for (const auto& row : r.rows) {
        const int at = sgc->rowCount();
        for (std::size_t c = 0; c < row.size(); ++c) SetCell(sgc, at, static_cast<int>(c), row[c]);
    }
}

// ---------------------------------------------------------------- attribute bits and statistics

void TParaConfgTool_F::Button6Click() {
    // The separator is written before anything can fail, so each attempt leaves its mark in the
    // memo, even one that cannot connect.
    Memo5->appendPlainText(QString(62, '='));
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), false)) return;
    ATTR_SEARCH s;
    s.dev1 = S(Edit13->text());
    s.dev2 = S(Edit14->text());
    s.version = S(Edit6->text());
    // The tab in front selects the bit list, and s.item is then read from the matching radio
    // group. Both lines must use the same condition, or the index would belong to the other list.
    s.wide = PageControl2->currentIndex() != 0;
    s.item = (s.wide ? RadioGroup3 : RadioGroup1)->itemIndex();
    s.inverse = CheckBox8->isChecked();
    SEARCH_RESULT r;
    std::string error;
    // On failure the grid and the counters keep the previous search, and at most the first memo
    // line is added.
    if (!SearchAttrBit(*m_db1, S(cbTBM->currentText()), s, r, error)) {
        if (!r.memo.empty()) Memo5->appendPlainText(Q(r.memo.front()));
        return ShowMsg(error);
    }
    sg2->clear();
    sg2->setColumnCount(static_cast<int>(r.columns.size()) + 2);
    // As in the comparison, names are in row 0, row 1 is blank and hits follow from row 2. Here
    // names and cells are both shifted by one, so column 0 stays empty and row[0] stands under
    // columns[0].
    sg2->setRowCount(2);
    for (std::size_t c = 0; c < r.columns.size(); ++c) SetCell(sg2, 0, static_cast<int>(c) + 1, r.columns[c]);
    Label15->setText(Q("Total para no=" + std::to_string(r.total)));
    for (const auto& row : r.rows) {
        const int at = sg2->rowCount();
        for (std::size_t c = 0; c < row.size(); ++c) SetCell(sg2, at, static_cast<int>(c) + 1, row[c]);
    }
    for (const std::string& l : r.memo) Memo5->appendPlainText(Q(l));
    Label16->setText(Q("Find Result no=" + std::to_string(r.rows.size())));
    // A larger column count adds columns of default width, so the chosen width is applied again.
    edSG2WidthChange();
    // A search that succeeded can still carry an error text; it is shown last, once the results
    // are in place.
    if (!r.error.empty()) ShowMsg(r.error);
}

void TParaConfgTool_F::sg2SelectCell(int col, int row) {
    bool number = false;
    const std::string hint = CellHint(CellText(sg2, row, col), &number);
    // The hint is set on the grid as well as on the item, because an empty cell may have no item
    // to carry it.
    sg2->setToolTip(Q(hint));
    if (QTableWidgetItem* it = sg2->item(row, col)) it->setToolTip(Q(hint));
}

// Runs at each keystroke, so unusable input is skipped without a message. Typing 120 applies 1,
// then 12, then 120.
void TParaConfgTool_F::edSG2WidthChange() {
    const std::string t = Trim(S(edSG2Width->text()));
    if (t.empty()) return;
    const auto w = DecimalInteger(t);
    if (!w || *w < 0 || *w > 10000) return;
    for (int c = 0; c < sg2->columnCount(); ++c) sg2->setColumnWidth(c, static_cast<int>(*w));
}

void TParaConfgTool_F::Button8Click() {
    // The statistics are taken from the second database and its table, not from the main one that
    // the search uses.
    if (!Connect(m_db2, m_alias2, S(cbDB2->currentText()), false)) return;
    STATS_RESULT r;
    std::string error;
    if (!VersionStatistics(*m_db2, S(cbTB2->currentText()), r, error)) return ShowMsg(error);
    sg2->clear();
    sg2->setColumnCount(10);
    // One header row, one row per version and one blank row at the end: 3 versions give 5 rows,
    // with data in rows 1 to 3. The 10 columns are the version name plus the counts for 0 to 8, so
    // each entry of r.counts must hold at least 9 values.
    sg2->setRowCount(static_cast<int>(r.versions.size()) + 2);
    for (int g = 0; g <= 8; ++g) SetCell(sg2, 0, g + 1, std::to_string(g));
    for (std::size_t i = 0; i < r.versions.size(); ++i) {
        SetCell(sg2, static_cast<int>(i) + 1, 0, r.versions[i]);
        for (int g = 0; g <= 8; ++g)
            SetCell(sg2, static_cast<int>(i) + 1, g + 1, std::to_string(r.counts[i][static_cast<std::size_t>(g)]));
    }
}

void TParaConfgTool_F::BitBtn1Click() {
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), false)) return;
    std::vector<std::string> lines;
    std::string error;
    if (!GroupListing(*m_db1, S(cbTBM->currentText()), lines, error)) return ShowMsg(error);
    // Lines are appended, so the listing follows whatever searches have already written to this
    // memo.
    for (const std::string& l : lines) Memo5->appendPlainText(Q(l));
}

void TParaConfgTool_F::ComboBox1DropDown() {
    // The list and its text are cleared before connecting, so a failure leaves the box empty.
    // After a successful read the first version becomes the current text, replacing what was
    // chosen before.
    ComboBox1->clear();
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), false)) return;
    std::vector<std::string> versions;
    std::string error;
    if (!VersionList(*m_db1, versions, error)) return ShowMsg(error);
    for (const std::string& v : versions) ComboBox1->addItem(Q(v));
}

void TParaConfgTool_F::Button13Click() {
    if (!Connect(m_db1, m_alias1, S(cbDBM->currentText()), false)) return;
    std::string error;
    if (!IniExportDryRun(*m_db1, CheckBox10->isChecked(), S(ComboBox1->currentText()), error)) ShowMsg(error);
}

// ---------------------------------------------------------------- alarm text generator

std::string TParaConfgTool_F::AlarmIniPath() const { return GetProgramDir() + "/AlarmInf.ini"; }

void TParaConfgTool_F::Button9Click() {
    // A cancelled dialog or a missing hook gives an empty string, and the file name already
    // entered is kept.
    const std::string f = pickFile ? pickFile() : std::string();
    if (!f.empty()) edAlarmFile->setText(Q(f));
}

void TParaConfgTool_F::Button10Click() {
    // Without a selected layout the index is negative. It has to be caught here, because the
    // choice below would treat it as Format2.
    if (RadioGroup2->itemIndex() < 0)
        return ShowMsg("Read Parameter Value From Word File Failed!\nMust Select One Code/Name/Content Position");
    const ALARM_IMPORT_LOG log = ImportAlarmDocument(
        AlarmIniPath(), S(edAlarmFile->text()),
        RadioGroup2->itemIndex() == 0 ? ALARM_LAYOUT::Format1 : ALARM_LAYOUT::Format2, S(edAlarmLag->text()));
    // Progress lines go to the log page, while each entry in messages opens a message box of its
    // own.
    for (const std::string& l : log.memo) Log(l);
    for (const std::string& m : log.messages) ShowMsg(m);
}

// Rebuilds the file and number fields for the requested count, from 0 to 20. Existing rows are
// deleted first, so paths already typed are lost even if the count is unchanged.
void TParaConfgTool_F::Button11Click() {
    const auto n = DecimalInteger(Trim(S(Edit12->text())));
    if (!n || *n < 0 || *n > 20) return ShowMsg("'" + S(Edit12->text()) + "' is not a valid number of languages");
    // Deleting a child widget also removes it from GroupBox2. The lists must be cleared right
    // afterwards, since Button12Click reads through these pointers.
    for (QLineEdit* e : langFiles) delete e;
    for (QLineEdit* e : langNumbers) delete e;
    langFiles.clear();
    langNumbers.clear();
    // 30 pixels a row, and never less than its last row needs.
    GroupBox2->setFixedSize(300, static_cast<int>(std::max(30 * *n, 25 * *n + 22)));
    // Row i starts at 20 + 25 * i and is 22 high. With 3 languages the last row ends at 92, and
    // the frame is max(90, 97) = 97 high; from 5 languages on, the 30 pixels per row are the
    // larger value.
    for (int i = 0; i < *n; ++i) {
        auto* f = new QLineEdit(GroupBox2);
        f->setGeometry(5, 20 + 25 * i, 220, 22);
        auto* num = new QLineEdit(QString::number(i), GroupBox2);
        num->setGeometry(230, 20 + 25 * i, 50, 22);
        // Widgets added to a parent that is already visible stay hidden until they are shown
        // explicitly.
        f->show();
        num->show();
        langFiles.push_back(f);
        langNumbers.push_back(num);
    }
}

void TParaConfgTool_F::Button12Click() {
    const auto n = DecimalInteger(Trim(S(Edit12->text())));
    if (!n) return ShowMsg("'" + S(Edit12->text()) + "' is not a valid integer value");
    // Zero or a negative count ends the method without a message, as there is nothing to load.
    if (*n < 1) return;
    if (RadioGroup2->itemIndex() < 0) return ShowMsg("Must Select One Code/Name/Content Position");
    std::vector<ALARM_LANGUAGE> langs;
    for (int k = 0; k < *n; ++k) {
        ALARM_LANGUAGE l;
        // The count is read again from Edit12 and may differ from the number of rows created. With
        // 3 rows and a count of 5, the last two entries keep their default values; with a count of
        // 2, the third row is left out.
        if (k < static_cast<int>(langFiles.size())) {
            l.document = S(langFiles[static_cast<std::size_t>(k)]->text());
            l.lang = S(langNumbers[static_cast<std::size_t>(k)]->text());
        }
        langs.push_back(l);
    }
    const ALARM_IMPORT_LOG log = ImportAlarmLanguages(
        AlarmIniPath(), langs, RadioGroup2->itemIndex() == 0 ? ALARM_LAYOUT::Format1 : ALARM_LAYOUT::Format2);
    for (const std::string& l : log.memo) Log(l);
    for (const std::string& m : log.messages) ShowMsg(m);
}

// ---------------------------------------------------------------- raw drive console

void TParaConfgTool_F::rgCmdClick() { SetCell(sg1, 1, 0, "Input data Here=>"); }

// Collects the command, address, count and input row as plain text and leaves the parsing to
// RunConsoleRequest. The input row is not changed, so the same request can be sent again.
void TParaConfgTool_F::BitBtn2Click() {
    CONSOLE_REQUEST req;
    req.cmd = rgCmd->itemIndex();
    req.addrText = S(edAddr->text());
    req.countText = S(edDNo->text());
    // Column 0 holds the prompt, so column 1 becomes inputs[0]. Untouched cells are passed as
    // empty strings, which keeps each word at its position.
    for (int c = 1; c <= kConsoleWords; ++c) req.inputs.push_back(CellText(sg1, 1, c));
    const CONSOLE_RESULT r = RunConsoleRequest(req);
    // A request that was not accepted shows its error and leaves the earlier results in the grid.
    if (!r.checked) return ShowMsg(r.error);
    for (int c = 1; c < kConsoleColumns; ++c) {
        SetCell(sg1, 0, c, std::to_string(c - 1));
        // results needs an entry for each data column, kConsoleColumns - 1 in total. The heading
        // written above is the same index, so column 1 is labelled 0.
        SetCell(sg1, 2, c, r.results[static_cast<std::size_t>(c - 1)]);
    }
    SetCell(sg1, 2, 0, r.status);
    for (const std::string& l : r.trace) Memo4->appendPlainText(Q(l));
}

void TParaConfgTool_F::BitBtn3Click() { ShowMsg(gLastError.get()); }

void TParaConfgTool_F::BitBtn4Click() { ShowMsg(gLastCommError.get()); }

// ---------------------------------------------------------------- life cycle

void TParaConfgTool_F::FormClose() {
    // Both closeEvent and the destructor come here. Deletion after a close is deferred, so a new
    // window may already be open when the old one is destroyed; a second pass would then mark the
    // new window as closed.
    if (m_closed) return;
    m_closed = true;
    SetFormOpen(FormId::ParaConfgTool, false);
}

void TParaConfgTool_F::closeEvent(QCloseEvent* e) {
    // The mark is cleared at the close itself and not at the later deletion, so the window can be
    // opened again at once.
    FormClose();
    e->accept();
}

// Keeps the tool to a single window: if one is open it is raised and returned, and a new one is
// built just when there is none.
TParaConfgTool_F* OpenParaConfgToolWindow(TMain_F& main) {
    if (auto* open = RaiseToolWindow<TParaConfgTool_F>(main, FormId::ParaConfgTool)) return open;
    auto* form = new TParaConfgTool_F;
    QMdiSubWindow* sub = AddToolWindow(main, form, QPoint(30, 30));
    // Size and position are settled before show(), so the window does not jump after it has
    // appeared.
    SizeToolWindow(sub, QSize(960, 600));
    sub->show();
    main.mdiArea()->setActiveSubWindow(sub);
    return form;
}

void ConnectParaConfgTool(TMain_F& main) {
    // The hook is stored in main itself, so the captured reference does not outlive the object it
    // refers to as long as the hook is not copied elsewhere.
    main.openParaConfgTool = [&main] { OpenParaConfgToolWindow(main); };
}

}  // namespace kivo
