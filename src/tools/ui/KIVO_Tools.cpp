/*
 * Builds a window with three pages: an INI viewer with scratch pad and workbook export, the
 * loading of workbook texts into INI files, and a drive test. On the first page Button1Click loads
 * the file, Button2Click lists a section, Button3Click copies that list to the scratch pad and
 * Button4Click saves the pad. The handlers of the second page pass the edit fields to the
 * conversion functions and spread the returned logs over Memo4 to Memo6. Workbook imports run on a
 * second thread through RunImport, and the window refuses to close meanwhile. The drive page works
 * through m_drive, which FormClose restores.
 */
#include "tools/ui/KIVO_Tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QEventLoop>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <cstring>
#include <sstream>

#include "platform/file/SafeFile.h"
#include "platform/ini/MemIniFile.h"
#include "platform/text/TextUtil.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"
#include "tools/LangConvert.h"
#include "tools/LangWorkbook.h"

namespace kivo {

namespace {

// Gives a widget its object name and hands it back with its own type, so that one expression can
// create, name and store it.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

QPushButton* Btn(QWidget* parent, const char* name, const char* caption) {
    return Named(new QPushButton(QString::fromUtf8(caption), parent), name);
}

QPlainTextEdit* Memo(QWidget* parent, const char* name) {
    auto* m = Named(new QPlainTextEdit(parent), name);
    // A new memo shows its own object name until it is cleared or given other text; lines that are
    // only appended go below that name.
    m->setPlainText(name);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& text) {
    return Named(new QLineEdit(text, parent), name);
}

std::vector<std::string> MemoLines(const QPlainTextEdit* m) {
    std::vector<std::string> out;
    const QString text = m->toPlainText();
    // Splitting an empty string would give one empty line, so an empty memo is answered here with
    // no lines at all. A line break at the end does count: "a\nb\n" gives "a", "b" and "".
    if (text.isEmpty()) return out;
    for (const QString& l : text.split('\n')) out.push_back(S(l));
    return out;
}

void Append(QPlainTextEdit* m, const std::vector<std::string>& lines, bool replace) {
    // With replace set and no lines to add, the memo ends up empty; without it the lines go below
    // those of earlier runs.
    if (replace) m->clear();
    for (const std::string& l : lines) m->appendPlainText(Q(l));
}

}  // namespace

TKIVO_Tools_F::TKIVO_Tools_F(QWidget* parent) : QWidget(parent) {
    setObjectName("KIVO_Tools_F");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("KIVO Tool");
    // Taller than the window area while the message pane is open: it scrolls.
    QWidget* content = ScrollingContent(this);
    auto* outer = new QVBoxLayout(content);
    PageControl1 = Named(new QTabWidget(content), "PageControl1");
    outer->addWidget(PageControl1);
    BuildEditPage();
    BuildLoadPage();
    BuildTestPage();
    PageControl1->setCurrentWidget(TabSheet2);
    // pickFile and askYesNo are members that can be exchanged, and their callers check that they
    // are set. The overwrite flag is read when the dialog opens, not here, so Button4Click can
    // switch it for a single call. A cancelled dialog gives an empty string, which the callers
    // take as no choice.
    pickFile = [this](bool save) {
        // A save that asks its own question before it covers a file keeps
        // the dialog from asking it too.
        const QFileDialog::Options own = m_asksOverwrite ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options();
        const QString f = save ? QFileDialog::getSaveFileName(this, {}, {}, {}, nullptr, own)
                               : QFileDialog::getOpenFileName(this);
        return S(f);
    };
    askYesNo = [this](const std::string& q) {
        // Only Yes counts as consent; closing the box with Escape gives No.
        return QMessageBox::question(window(), QString(), Q(q), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    SetFormOpen(FormId::KIVO_Tools, true);
    // Comes after the three builders, because the widgets must exist before their captions can be
    // loaded.
    LoadCaptions(this);
}

// Covers a window that is destroyed without a close event, for instance together with its parent.
// After a normal close FormClose has already run and returns at once.
TKIVO_Tools_F::~TKIVO_Tools_F() { FormClose(); }

void TKIVO_Tools_F::BuildEditPage() {
    TabSheet1 = Named(new QWidget, "TabSheet1");
    PageControl1->addTab(TabSheet1, QString::fromUtf8("Language File Editor"));
    auto* v = new QVBoxLayout(TabSheet1);
    auto* g = Named(new QGroupBox(QString::fromUtf8("Export the Languages of an INI File to Excel"), TabSheet1), "GroupBox1");
    auto* gl = new QGridLayout(g);
    BitBtn1 = Btn(g, "BitBtn1", "Source");
    Edit1 = Edit(g, "Edit1", "Message_1.ini");
    Button1 = Btn(g, "Button1", "Show INI File");
    BitBtn2 = Btn(g, "BitBtn2", "Destination");
    Edit2 = Edit(g, "Edit2", QString());
    CheckBox1 = Named(new QCheckBox("Caption Files", g), "CheckBox1");
    gl->addWidget(BitBtn1, 0, 0);
    gl->addWidget(Edit1, 0, 1);
    gl->addWidget(Button1, 0, 2);
    gl->addWidget(BitBtn2, 1, 0);
    gl->addWidget(Edit2, 1, 1);
    gl->addWidget(CheckBox1, 1, 2);
    v->addWidget(g);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    Label1 = Named(new QLabel("Names Of Sections ", TabSheet1), "Label1");
    ListBox1 = Named(new QListWidget(TabSheet1), "ListBox1");
    Button2 = Btn(TabSheet1, "Button2", "=== List All Values of this Section ==>");
    Button3 = Btn(TabSheet1, "Button3", "=== Add All Values of this Section to the Scratch Pad ==>");
    Button5 = Btn(TabSheet1, "Button5", "Export the INI File to Excel by Language");
    CheckBox2 = Named(new QCheckBox("Alarm.ini", TabSheet1), "CheckBox2");
    Label2 = Named(new QLabel(TabSheet1), "Label2");  // the export's notices
    Label3 = Named(new QLabel(TabSheet1), "Label3");
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, ListBox1, Button2, Button3, Button5, CheckBox2, Label2, Label3})
        left->addWidget(w);
    row->addLayout(left, 1);
    PageControl2 = Named(new QTabWidget(TabSheet1), "PageControl2");
    TabSheet4 = Named(new QWidget, "TabSheet4");
    Memo1 = Memo(TabSheet4, "Memo1");
    (new QVBoxLayout(TabSheet4))->addWidget(Memo1);
    PageControl2->addTab(TabSheet4, QString::fromUtf8("Source File"));
    TabSheet5 = Named(new QWidget, "TabSheet5");
    ListBox3 = Named(new QListWidget(TabSheet5), "ListBox3");
    (new QVBoxLayout(TabSheet5))->addWidget(ListBox3);
    PageControl2->addTab(TabSheet5, QString::fromUtf8("Preview"));
    TabSheet6 = Named(new QWidget, "TabSheet6");
    ListBox2 = Named(new QListWidget(TabSheet6), "ListBox2");
    (new QVBoxLayout(TabSheet6))->addWidget(ListBox2);
    PageControl2->addTab(TabSheet6, "List");
    TabSheet7 = Named(new QWidget, "TabSheet7");
    auto* t7 = new QVBoxLayout(TabSheet7);
    auto* panel = new QHBoxLayout;
    Clear = Btn(TabSheet7, "Clear", "Clear");
    Button4 = Btn(TabSheet7, "Button4", "Save");
    panel->addWidget(Clear);
    panel->addWidget(Button4);
    panel->addStretch();
    t7->addLayout(panel);
    Memo2 = Memo(TabSheet7, "Memo2");
    // Removes the name that Memo puts in, so that a saved scratch pad holds only what was added to
    // it.
    Memo2->clear();
    t7->addWidget(Memo2);
    PageControl2->addTab(TabSheet7, QString::fromUtf8("Destination Scratch Pad"));
    Message = Named(new QWidget, "Message");
    Memo3 = Memo(Message, "Memo3");
    (new QVBoxLayout(Message))->addWidget(Memo3);
    PageControl2->addTab(Message, "Message");
    PageControl2->setCurrentWidget(Message);
    row->addWidget(PageControl2, 3);
    v->addLayout(row, 1);

    // The connections come last, when every widget that the handlers use on this page has been
    // created.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Clear, &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
}

void TKIVO_Tools_F::BuildLoadPage() {
    TabSheet2 = Named(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet2, QString::fromUtf8("Load Languages into INI"));
    auto* v = new QVBoxLayout(TabSheet2);
    auto* g = Named(new QGroupBox(QString::fromUtf8("Excel File to INI"), TabSheet2), "GroupBox2");
    auto* gl = new QGridLayout(g);
    BitBtn3 = Btn(g, "BitBtn3", "xls Source");
    Edit3 = Edit(g, "Edit3", "Lang.xlsx");
    BitBtn4 = Btn(g, "BitBtn4", "Source INI");
    Edit4 = Edit(g, "Edit4", QString());
    BitBtn5 = Btn(g, "BitBtn5", "TEM INI");
    Edit5 = Edit(g, "Edit5", "TMP.ini");
    BitBtn6 = Btn(g, "BitBtn6", "Destination INI");
    Edit6 = Edit(g, "Edit6", "New.ini");
    CheckBox3 = Named(new QCheckBox(QString::fromUtf8("Language Code"), g), "CheckBox3");
    CheckBox3->setChecked(true);
    Edit8 = Edit(g, "Edit8", "3");
    CheckBox5 = Named(new QCheckBox("Alarm.ini", g), "CheckBox5");
    int r = 0;
    // Each button and its edit share a row, as r goes up only after the edit is placed. The pairs
    // take rows 0 to 3, and r is 4 for the language code row below. An edit spans three columns,
    // so it reaches as far as Memo6 does.
    for (auto [b, e] : {std::pair{BitBtn3, Edit3}, {BitBtn4, Edit4}, {BitBtn5, Edit5}, {BitBtn6, Edit6}}) {
        gl->addWidget(b, r, 0);
        gl->addWidget(e, r++, 1, 1, 3);
    }
    gl->addWidget(CheckBox3, r, 0);
    gl->addWidget(Edit8, r, 1);
    gl->addWidget(CheckBox5, r++, 2);
    Memo4 = Memo(g, "Memo4");
    Memo4->setLayoutDirection(Qt::RightToLeft);
    Memo5 = Memo(g, "Memo5");
    Memo6 = Memo(g, "Memo6");
    gl->addWidget(Memo4, r, 0, 1, 2);
    gl->addWidget(Memo5, r, 2);
    gl->addWidget(Memo6, r++, 3);
    BitBtn11 = Btn(g, "BitBtn11", "Clear All Memo");
    gl->addWidget(BitBtn11, r++, 0);
    v->addWidget(g, 1);

    PageControl3 = Named(new QTabWidget(TabSheet2), "PageControl3");
    TabSheet8 = Named(new QWidget, "TabSheet8");
    auto* t8 = new QHBoxLayout(TabSheet8);
    auto* g3 = Named(new QGroupBox(TabSheet8), "GroupBox3");
    auto* g3l = new QVBoxLayout(g3);
    Button6 = Btn(g3, "Button6", "Method 1");
    Button7 = Btn(g3, "Button7", "Method 2");
    Button8 = Btn(g3, "Button8", "Method 3");
    auto* g4 = Named(new QGroupBox(TabSheet8), "GroupBox4");
    auto* g4l = new QVBoxLayout(g4);
    Button9 = Btn(g4, "Button9", "1. Third Language xls TO TMP.int");
    Button10 = Btn(g4, "Button10", "2. Add TMP.ini to the Source INI and Save As");
    for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10}) b->setEnabled(false);
    for (QPushButton* b : {Button6, Button7, Button8}) g3l->addWidget(b);
    for (QPushButton* b : {Button9, Button10}) g4l->addWidget(b);
    t8->addWidget(g3);
    t8->addWidget(g4);
    PageControl3->addTab(TabSheet8, "Test1");
    TabSheet9 = Named(new QWidget, "TabSheet9");
    auto* t9 = new QHBoxLayout(TabSheet9);
    auto* g5 = Named(new QGroupBox(TabSheet9), "GroupBox5");
    auto* g5l = new QGridLayout(g5);
    Label4 = Named(new QLabel("Total Lag. No ", g5), "Label4");
    Edit7 = Edit(g5, "Edit7", "4");
    Button11 = Btn(g5, "Button11", "Reserved");
    Button11->setEnabled(false);
    Button12 = Btn(g5, "Button12", "2. Create an Empty INI");
    Button13 = Btn(g5, "Button13", "3. Convert Each Language File into the Destination");
    Button14 = Btn(g5, "Button14", "Reserved");
    Button15 = Btn(g5, "Button15", "1. Third Language xls TO TMP.int");
    g5l->addWidget(Label4, 0, 0);
    g5l->addWidget(Edit7, 0, 1);
    g5l->addWidget(Button15, 1, 0, 1, 2);
    g5l->addWidget(Button12, 2, 0, 1, 2);
    g5l->addWidget(Button13, 3, 0, 1, 2);
    g5l->addWidget(Button11, 4, 0);
    g5l->addWidget(Button14, 4, 1);
    auto* g6 = Named(new QGroupBox(TabSheet9), "GroupBox6");
    Button16 = Btn(g6, "Button16", "Store the Source INI in the Destination INI");
    (new QVBoxLayout(g6))->addWidget(Button16);
    t9->addWidget(g5);
    t9->addWidget(g6);
    PageControl3->addTab(TabSheet9, "Test2");
    TabSheet10 = Named(new QWidget, "TabSheet10");
    auto* t10 = new QVBoxLayout(TabSheet10);
    Memo8 = Memo(TabSheet10, "Memo8");
    // The help text's lines are kept in the caption file with "\n" between them.
    Memo8->setPlainText(Q(GetCaption("KIVO_Tools_F", "Memo8",
                                     "Notes\\nThe source XLS file must hold the new language,\\n"
                                     "with its data on Sheet1;\\n"
                                     "column 1 holds the English section name and key,\\n"
                                     "by which each text goes under the chosen new language code;\\n"
                                     "column 2 holds the new language's texts (the English texts may be left out)"))
                            .replace("\\n", "\n"));
    BitBtn10 = Btn(TabSheet10, "BitBtn10", "START");
    t10->addWidget(Memo8);
    t10->addWidget(BitBtn10);
    PageControl3->addTab(TabSheet10, "Test3");
    PageControl3->setCurrentWidget(TabSheet10);
    v->addWidget(PageControl3);

    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    connect(Button14, &QPushButton::clicked, this, [this] { Button14Click(); });
    // Button15 carries the same caption as Button9 and runs the same handler, so a change to
    // Button9Click changes what this button does.
    connect(Button15, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    connect(Button13, &QPushButton::clicked, this, [this] { Button13Click(); });
    connect(Button16, &QPushButton::clicked, this, [this] { Button16Click(); });
}

void TKIVO_Tools_F::BuildTestPage() {
    TabSheet3 = Named(new QWidget, "TabSheet3");
    PageControl1->addTab(TabSheet3, "SVPWM");
    auto* v = new QVBoxLayout(TabSheet3);
    auto* row = new QHBoxLayout;
    Label5 = Named(new QLabel("H2-15", TabSheet3), "Label5");
    edH215 = Edit(TabSheet3, "edH215", "0");
    CheckBox4 = Named(new QCheckBox("Force Servo On", TabSheet3), "CheckBox4");
    BitBtn7 = Btn(TabSheet3, "BitBtn7", "SVPWM");
    BitBtn8 = Btn(TabSheet3, "BitBtn8", "Clear ALE13");
    BitBtn9 = Btn(TabSheet3, "BitBtn9", "Reset (P2-08=10)");
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, edH215, BitBtn7, CheckBox4, BitBtn8, BitBtn9})
        row->addWidget(w);
    row->addStretch();
    v->addLayout(row);
    Memo7 = Memo(TabSheet3, "Memo7");
    v->addWidget(Memo7, 1);
    // The clicked signal comes from the user's click and not from setChecked, so setting the box
    // from code sends nothing to the drive.
    connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
}

// ---------------------------------------------------------------- pickers

void TKIVO_Tools_F::Pick(QLineEdit* edit, bool save) {
    // An empty answer means that the dialog was cancelled or that no picker is set; the edit then
    // keeps its text.
    const std::string f = pickFile ? pickFile(save) : std::string();
    if (!f.empty()) edit->setText(Q(f));
}

void TKIVO_Tools_F::BitBtn1Click() { Pick(Edit1, false); }
// Picking only fills the edit; no file is written here. The flag m_asksOverwrite is off, so the
// dialog itself asks about a name that already exists.
void TKIVO_Tools_F::BitBtn2Click() { Pick(Edit2, true); }
void TKIVO_Tools_F::BitBtn3Click() { Pick(Edit3, false); }
void TKIVO_Tools_F::BitBtn4Click() { Pick(Edit4, true); }
void TKIVO_Tools_F::BitBtn5Click() { Pick(Edit5, true); }
void TKIVO_Tools_F::BitBtn6Click() { Pick(Edit6, true); }

// ---------------------------------------------------------------- viewer and scratch pad

void TKIVO_Tools_F::Button1Click() {
    const std::string path = S(Edit1->text());
    // The view INI and the section list are renewed before the file is checked. When the path is
    // refused below, both already belong to the new path, while Memo1 still shows the earlier
    // text.
    m_viewIni = std::make_unique<CMemIniFile>(path);
    ListBox1->clear();
    for (const std::string& s : m_viewIni->ReadSections()) ListBox1->addItem(Q(s));
    std::error_code ec;
    // The form with an error code reports failure as false instead of throwing. A folder is
    // refused as well, since it is not a regular file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        ShowMsg("Can't access File");
        return;
    }
    // Binary mode passes the bytes on unchanged, so that the encoding check sees exactly what the
    // file holds.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    // Text that is not valid UTF-8 is taken as CP1252. A lone byte E9 between ASCII letters, for
    // example, is invalid UTF-8 and becomes an e with an acute accent. If the conversion fails,
    // the bytes go on as they were read.
    if (!IsValidUtf8(text)) {
        std::string decoded;
        if (ConvertToUtf8(text, "CP1252", decoded)) text = decoded;
    }
    Memo1->setPlainText(Q(text));
    PageControl2->setCurrentWidget(TabSheet4);
}

void TKIVO_Tools_F::Button2Click() {
    // With no section chosen there is nothing to list.
    if (!ListBox1->currentItem()) return;
    ListBox3->clear();
    const std::string name = Trim(S(ListBox1->currentItem()->text()));
    // m_viewIni is null until Button1Click has run. With no INI or an empty name, the list stays
    // cleared.
    if (!name.empty() && m_viewIni)
        for (const auto& [k, val] : m_viewIni->ReadSectionValues(name)) ListBox3->addItem(Q(k + "=" + val));
    PageControl2->setCurrentWidget(TabSheet5);
}

void TKIVO_Tools_F::Button3Click() {
    if (!ListBox1->currentItem()) return;
    // The heading comes from the chosen section but the entries come from ListBox3, so
    // Button2Click must have listed that same section first. The pad then gets "[Name]" followed
    // by the "key=value" lines.
    Memo2->appendPlainText(Q("[" + Trim(S(ListBox1->currentItem()->text())) + "]"));
    for (int i = 0; i < ListBox3->count(); ++i) Memo2->appendPlainText(ListBox3->item(i)->text());
    PageControl2->setCurrentWidget(TabSheet7);
}

void TKIVO_Tools_F::ClearClick() { Memo2->clear(); }

void TKIVO_Tools_F::Button4Click() {
    // The flag is on only while the picker runs, so that the question about covering a file is
    // asked once, below, and the other pickers keep the dialog's own.
    m_asksOverwrite = true;
    const std::string path = pickFile ? pickFile(true) : std::string();
    m_asksOverwrite = false;
    if (path.empty()) return;
    std::error_code ec;
    // An existing file is covered only after a Yes. If no askYesNo is set, the condition also ends
    // the save and the file stays as it is.
    if (std::filesystem::exists(path, ec) && !(askYesNo && askYesNo("File Exist!\n Cover it?"))) return;
    std::string text;
    // Every line ends in a line feed, the last one too: "a" and "b" become the four bytes
    // "a\nb\n". An empty pad gives a text of size 0.
    for (const std::string& l : MemoLines(Memo2)) text += l + "\n";
    SAFE_WRITE_ERROR err;
    if (!WriteFileReplacing(path, text.data(), text.size(), &err))
        ShowMsg("Cannot create file \"" + path + "\". " + std::strerror(err.error));
}

void TKIVO_Tools_F::BitBtn11Click() {
    Memo4->clear();
    Memo5->clear();
    Memo6->clear();
}

// ---------------------------------------------------------------- workbooks and conversions

void TKIVO_Tools_F::Button5Click() {
    // The export works on the text in Memo1, not on the file. Button1Click must therefore have
    // loaded it, and anything edited in the memo since then is exported as well.
    const LANG_EXPORT_RESULT r = ExportLangWorkbook(MemoLines(Memo1), CheckBox2->isChecked(), S(Edit2->text()));
    // A refused export only puts its notice in Label2; Memo3, Label3 and the message box are left
    // alone.
    if (r.refusedBusy) {
        Label2->setText(Q(r.busyText));
        return;
    }
    Append(Memo3, r.unsorted, false);
    if (!r.progress.empty()) Label3->setText(Q(r.progress));
    ShowMsg(r.message);
}

void TKIVO_Tools_F::Logs(const std::vector<std::string>& m4, const std::vector<std::string>& m5,
                         const std::vector<std::string>& m6, bool replace4, bool replace5, bool replace6) {
    // Each memo has its own replace flag, because some callers renew one log while they let
    // another grow.
    Append(Memo4, m4, replace4);
    Append(Memo5, m5, replace5);
    Append(Memo6, m6, replace6);
}

LANG_IMPORT_LOG TKIVO_Tools_F::RunImport(std::function<LANG_IMPORT_LOG()> job) {
    // Runs the job on a second thread while a local event loop keeps the window painted, and
    // returns when the job has ended. The job must not touch widgets, which belong to the GUI
    // thread, so the callers read the edits first and capture copies. Only the job's thread writes
    // the log until the join.
    LANG_IMPORT_LOG log;
    if (m_importing) return log;  // the buttons are held meanwhile
    m_importing = true;
    // The earlier state is kept so that a form which was already disabled is not enabled at the
    // end.
    const bool wasEnabled = isEnabled();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::atomic<bool> done{false};
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    // The timer fires on the GUI thread, so the worker never has to touch the loop; it only sets
    // done. If the job ends between the check before exec and exec itself, the next tick, about 20
    // ms later, still finds done set and ends the loop.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load()) loop.quit();
    });
    std::thread reader([&] {
        // An exception that leaves a thread's function ends the whole program. It is turned into
        // the log's message here, and whatever the log held before is dropped.
        try {
            log = job();
        } catch (const std::exception& e) {
            log = LANG_IMPORT_LOG{};
            log.message = e.what();
        }
        // Set last, after the log is complete, and also after an exception; otherwise the loop
        // would wait for ever.
        done = true;
    });
    poll.start();
    if (!done.load()) loop.exec();
    // The join must come before the log is returned, and before the thread object goes out of
    // scope, since destroying a joinable thread ends the program.
    reader.join();
    poll.stop();
    // Override cursors are stacked, so each one set needs exactly one restore.
    QApplication::restoreOverrideCursor();
    setEnabled(wasEnabled);
    m_importing = false;
    return log;
}

void TKIVO_Tools_F::Button9Click() {
    // The edits are read here on the GUI thread and captured by value, so the job works on its own
    // copies.
    const std::string book = S(Edit3->text()), tmp = S(Edit5->text());
    const LANG_IMPORT_LOG log = RunImport([book, tmp] { return ImportThirdLanguage(book, tmp); });
    Logs(log.memo4, log.memo5, log.memo6);
    ShowMsg(log.message);
}

void TKIVO_Tools_F::BitBtn10Click() {
    LANG_START_INPUT in;
    in.workbook = S(Edit3->text());
    in.sourceIni = S(Edit4->text());
    in.destIni = S(Edit6->text());
    in.useCode = CheckBox3->isChecked();
    in.code = S(Edit8->text());
    in.alarmForm = CheckBox5->isChecked();
    // The job gets a copy of the whole input, for the same reason as in Button9Click.
    const LANG_IMPORT_LOG log = RunImport([in] { return ImportStartSheet(in); });
    Logs(log.memo4, log.memo5, log.memo6);
    ShowMsg(log.message);
}

void TKIVO_Tools_F::Button12Click() {
    // The conversions, unlike the imports, run directly in the handler, so the window waits for
    // them. A message box follows only if the log carries a message.
    const LANG_CONVERT_LOG log = MakeLangSkeleton(S(Edit4->text()), S(Edit6->text()), S(Edit7->text()));
    Logs(log.memo4, log.memo5, log.memo6);
    if (!log.message.empty()) ShowMsg(log.message);
}

void TKIVO_Tools_F::Button13Click() {
    const LANG_CONVERT_LOG log = CopyLangUtf8(S(Edit4->text()), S(Edit6->text()));
    // Memo4 and Memo6 are renewed, while the lines for Memo5 go below what it already shows.
    Logs(log.memo4, log.memo5, log.memo6, true, false, true);
    if (!log.message.empty()) ShowMsg(log.message);
}

void TKIVO_Tools_F::Button16Click() {
    const LANG_CONVERT_LOG log =
        CopyLangEntries(S(Edit4->text()), S(Edit6->text()), CheckBox3->isChecked(), S(Edit8->text()));
    // Here it is Memo4 that keeps its earlier lines, while Memo5 and Memo6 are renewed.
    Logs(log.memo4, log.memo5, log.memo6, false, true, true);
    if (!log.message.empty()) ShowMsg(log.message);
}

// ---------------------------------------------------------------- drive test page

void TKIVO_Tools_F::DriveResult(bool ok, const std::string& error) {
    if (ok)
        Memo7->appendPlainText("ok!");
    else
        ShowMsg(error);
}

void TKIVO_Tools_F::CheckBox4Click() {
    std::string error;
    // DriveResult takes the error by reference, so it sees the text that the drive call has put
    // there, whichever argument is evaluated first. A parameter taken by value could be copied
    // before the call. The other three drive handlers rely on this too.
    DriveResult(m_drive.ForceServo(CheckBox4->isChecked(), error), error);
}

void TKIVO_Tools_F::BitBtn7Click() {
    std::string error;
    DriveResult(m_drive.Svpwm(S(edH215->text()), error), error);
}

void TKIVO_Tools_F::BitBtn8Click() {
    std::string error;
    DriveResult(m_drive.ClearAle13(error), error);
}

void TKIVO_Tools_F::BitBtn9Click() {
    std::string error;
    DriveResult(m_drive.Reset(error), error);
}

// ---------------------------------------------------------------- life cycle

void TKIVO_Tools_F::FormClose() {
    if (m_closed) return;
    // Set before the work, so that the destructor's call after a close does not restore the drive
    // a second time.
    m_closed = true;
    std::string error;
    // A failed restore is only logged and does not stop the closing; the open flag is cleared
    // either way.
    if (!m_drive.Restore(error)) Log("KIVO_Tools_F: the drive test page could not give the drive back: " + error);
    SetFormOpen(FormId::KIVO_Tools, false);
}

void TKIVO_Tools_F::closeEvent(QCloseEvent* e) {
    // RunImport's event loop still delivers a close request, because disabling the form does not
    // disable the MDI frame round it. Accepting it would begin the deletion of a window that
    // RunImport goes on using after its loop ends.
    if (m_importing) {
        // The import's reader ends within its time-out; the window can be
        // closed then.
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

TKIVO_Tools_F* OpenKIVOToolsWindow(TMain_F& main) {
    // At most one window: an open one is raised and returned instead of a second being made, so
    // two forms never share the one open flag.
    if (auto* open = RaiseToolWindow<TKIVO_Tools_F>(main, FormId::KIVO_Tools)) return open;
    auto* form = new TKIVO_Tools_F;
    QMdiSubWindow* sub = AddToolWindow(main, form, QPoint(20, 20));
    SizeToolWindow(sub, QSize(960, 600));
    sub->show();
    main.mdiArea()->setActiveSubWindow(sub);
    return form;
}

void ConnectKIVOTools(TMain_F& main) {
    main.openKIVOTools = [&main] { OpenKIVOToolsWindow(main); };
}

}  // namespace kivo
