// The parameter list's printing: the print buffer table (every parameter, or
// those off their default for the difference report) and the report printed
// or previewed through Qt's print support as a text document, so that a PDF
// holds searchable text. Also the file names the list's Open and Save take.
#include <QFileInfo>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolButton>

#include "params/Datatype.h"
#include "params_ui/ParaList.h"
#include "params_ui/ParaListRules.h"
#include "platform/db/Db.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"

namespace kivo {

namespace {

// Section under which the texts of the list are looked up; each call also passes the English text
// as the default, so the number and its default belong together.
constexpr const char* kSection = "ParaList_F";
// The print buffer: one row per printed parameter, emptied by every print.
constexpr const char* kPrintTable = "Para_List";
// An existing table is left as it is, so a column added here does not reach a database that
// already holds Para_List. The insert and the select name their columns, so the order in this text
// does not matter to them.
constexpr const char* kCreatePrintTable =
    "CREATE TABLE IF NOT EXISTS Para_List (para_gp INTEGER, para_no INTEGER, val TEXT, pads TEXT, paun TEXT, "
    "desp TEXT, defv TEXT)";

std::string Txt(int id, const std::string& def) { return GetMsg(kSection, id, def); }

// The extension tests compare with lower-case words, so "PAR" and "par" have to come out the same
// here.
std::string Lower(const std::string& ext) { return S(Q(ext).toLower()); }

}  // namespace

// Expects the extension without its dot: "par" passes, ".par" and an empty text do not.
bool IsParaFileExt(const std::string& ext) {
    const std::string e = Lower(ext);
    return e == "par" || e == "txt" || e == "doc" || e == "docx" || e == "xls" || e == "xlsx";
}

// Picks the save job from the text after the last dot and returns the name to save under. The job
// is written on every call, and 0 tells the caller that the extension is missing or is none of the
// known ones. "pump.txt" gives PJOB_SAVE_TEXT and comes back unchanged.
std::string ExchangeSaveName(const std::string& name, int& job) {
    const QFileInfo fi(Q(name));
    const std::string ext = Lower(S(fi.suffix()));
    job = ext == "par"                    ? PJOB_SAVE_PAR
          : ext == "txt"                  ? PJOB_SAVE_TEXT
          : ext == "doc" || ext == "docx" ? PJOB_SAVE_WORD
          : ext == "xls" || ext == "xlsx" ? PJOB_SAVE_EXCEL
                                          : 0;
    // The old and the new extension share one job, so the old names are moved to the new form by
    // one letter: "pump.xls" becomes "pump.xlsx".
    if (ext == "doc" || ext == "xls") return name + "x";
    return name;
}

// Held in a std::function so that another output can take the place of the preview. This default
// returns true even when the user closes the preview without printing, and it leaves the error
// text alone. The click handlers also accept an empty function and then show nothing.
std::function<bool(QWidget*, QTextDocument&, const std::string&, const std::string&, std::string*)>
    TParaList_F::printReport = [](QWidget* parent, QTextDocument& report, const std::string& setupTitle,
                                  const std::string& previewTitle, std::string*) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(Q(setupTitle));
        QPrintPreviewDialog preview(&printer, parent);
        preview.setWindowTitle(Q(previewTitle));
        // The preview asks for the pages again whenever it has to redraw them, for instance after
        // a change of paper. Holding the report by reference works because exec() does not return
        // before the preview is closed.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&report](QPrinter* p) { report.print(p); });
        preview.exec();
        return true;
    };

// Needs the tool buttons, muPrint and popmuPara to exist already. The order of the entry calls is
// the order in the menu, and muPrint runs the same handler as the print button.
void TParaList_F::BuildPrintAndFupCommands() {
    SetCommand(tbParaPrint, [this] { tbParaPrintClick(); });
    SetCommand(tbParaDif, [this] { tbParaDifClick(); });
    SetCommand(tbFUP, [this] { tbFUPClick(); });
    connect(muPrint, &QAction::triggered, this, &TParaList_F::tbParaPrintClick);
    auto entry = [this](const char* name, const char* caption) {
        QAction* a = popmuPara->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    popmuPara->addSeparator();
    OpenFUP1 = entry("OpenFUP1", "OpenFUP");
    CloseFUP1 = entry("CloseFUP1", "Close FUP");
    EditFUP1 = entry("EditFUP1", "Edit FUP");
    AddToFUP = entry("AddToFUP", "Add To F.U.P.");
    DeleteFromFUP1 = entry("DeleteFromFUP1", "Delete From FUP");
    Moveup1 = entry("Moveup1", "Move up");
    Movedown1 = entry("Movedown1", "Move down");
    ReflashFUP1 = entry("ReflashFUP1", "Reflash FUP");
    ReflashFUP1->setVisible(false);
    connect(OpenFUP1, &QAction::triggered, this, &TParaList_F::OpenFUP1Click);
    connect(CloseFUP1, &QAction::triggered, this, &TParaList_F::CloseFUP1Click);
    connect(EditFUP1, &QAction::triggered, this, &TParaList_F::EditFUP1Click);
    connect(AddToFUP, &QAction::triggered, this, &TParaList_F::AddToFUPClick);
    connect(DeleteFromFUP1, &QAction::triggered, this, &TParaList_F::DeleteFromFUP1Click);
    connect(Moveup1, &QAction::triggered, this, &TParaList_F::Moveup1Click);
    connect(Movedown1, &QAction::triggered, this, &TParaList_F::Movedown1Click);
    connect(popmuPara, &QMenu::aboutToShow, this, &TParaList_F::popmuParaPopup);
    // The handler that runs before each opening of the menu is run once here as well. It has to
    // stay below the entry calls, which set the action pointers.
    popmuParaPopup();
    SetToolBarEnabled(true);
}

// ---------------------------------------------------------------- print buffer

bool TParaList_F::AddParaToDBForPrint(bool changedOnly) {
    try {
        CDatabase db;
        // The table is created before the transaction starts, so the delete and the inserts below
        // can count on it.
        if (!db.Open(kOvrakAlias) || !db.Exec(kCreatePrintTable)) throw KivoError(db.LastError());
        // One transaction: a failure leaves the table as it was, never half filled.
        CTransaction tx(db);
        if (!tx.Active()) throw KivoError(db.LastError());
        if (!db.Exec(std::string("DELETE FROM ") + kPrintTable)) throw KivoError(db.LastError());
        const std::string insert = std::string("INSERT INTO ") + kPrintTable +
                                   " (para_gp, para_no, val, pads, paun, desp, defv) VALUES (?, ?, ?, ?, ?, ?, ?)";
        for (int g = 0; g < ParaMain.nTotGpNo; ++g) {
            for (int j = 0; j < ParaMain.GetGroupCount(g); ++j) {
                const CPara_Info* p = ParaMain.GetPara(g, j);
                if (!p) continue;
                // Value, default, group and number of a row come from this one copy of the record.
                const CPara_Info rec = *p;
                // The numbers are compared, not their texts, so formatting plays no part in what
                // counts as changed.
                if (changedOnly && rec.GetValue() == rec.GetDefault()) continue;
                const std::string def = rec.GetDefaultText();
                const std::string desc = ParaMain.GetDescription(g, j);
                const std::string unit = ParaMain.GetUnitText(g, j);
                const std::string code = ParaMain.Get_ParCode(g, j);
                const std::string val = ParaShownValue(rec, gValueSlot.load());  // blank while unread
                // A negative display group is stored with its sign instead of the real group.
                // BuildParaReport reads the sign back to choose the letter of the name.
                const std::int64_t group = rec.nDispGroup < 0 ? rec.nDispGroup : rec.nGroup;
                // The values follow the column list of the insert, in which pads takes the code
                // and paun the unit.
                if (!db.Exec(insert, {group, static_cast<std::int64_t>(rec.nIndex), val, code, unit, desc, def}))
                    throw KivoError(db.LastError());
            }
        }
        if (!tx.Commit()) throw KivoError(db.LastError());
        return true;
    } catch (const std::exception& e) {
        gLastError = std::string("TParaList_F::AddParaToDBForPrint() Failed! \n:") + e.what();
        return false;
    }
}

// Reads back what AddParaToDBForPrint stored, so that call has to come first. Failures are thrown,
// and the click handlers turn them into a message.
void TParaList_F::BuildParaReport(QTextDocument& doc, bool difference) {
    CDatabase db;
    if (!db.Open(kOvrakAlias)) throw KivoError(db.LastError());
    // The rows come back in the order they were inserted, by group and then by position in the
    // group. The select order matters too: columns 0 and 1 form the name, and 2 to 6 are the cells
    // in the order of the headings.
    const auto rows = db.Query(std::string("SELECT para_gp, para_no, pads, val, defv, paun, desp FROM ") + kPrintTable +
                               " ORDER BY rowid");
    if (!rows) throw KivoError(db.LastError());
    // Texts are escaped before they enter the HTML, otherwise a "<" in a description would be read
    // as the start of a tag.
    auto h = [](const std::string& s) { return Q(s).toHtmlEscaped(); };
    auto text = [](const DbValue& v) {
        if (const auto* s = std::get_if<std::string>(&v)) return *s;
        if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
        return std::string();
    };
    QString html = "<html><body>";
    html += "<h2>" + h(GetDeviceName(ParaMain.Device)) + "</h2>";
    if (difference) html += "<h3>" + h(Txt(218, "Compare Result")) + "</h3>";
    html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>";
    const std::string heads[] = {Txt(212, difference ? "Parameter" : "Para."),
                                 Txt(213, "Code"),
                                 Txt(214, "Value"),
                                 Txt(215, "Default"),
                                 Txt(216, "Unit"),
                                 Txt(217, "Description")};
    for (const std::string& t : heads) html += "<th align=\"left\">" + h(t) + "</th>";
    html += "</tr>";
    for (const DbRow& r : *rows) {
        // A cell that holds no integer counts as 0; a bare std::get would throw here.
        const std::int64_t g = std::holds_alternative<std::int64_t>(r[0]) ? std::get<std::int64_t>(r[0]) : 0;
        const std::int64_t i = std::holds_alternative<std::int64_t>(r[1]) ? std::get<std::int64_t>(r[1]) : 0;
        char name[32];
        // The sign only selects the letter. Group 1 with number 44 gives "P1-44", and a stored
        // group of -1 with number 3 gives "H1-03".
        std::snprintf(name, sizeof name, g < 0 ? "H%lld-%02lld" : "P%lld-%02lld",
                      static_cast<long long>(g < 0 ? -g : g), static_cast<long long>(i));
        html += "<tr><td>" + h(name) + "</td>";
        for (int c = 2; c <= 6; ++c) html += "<td>" + h(text(r[static_cast<std::size_t>(c)])) + "</td>";
        html += "</tr>";
    }
    html += "</table></body></html>";
    doc.setHtml(html);
}

// ---------------------------------------------------------------- commands

namespace {

void PrintFailed(const std::string& what) { ShowMsg(std::string("@4-1-0.muPrintClick() fail! \n:") + what); }

}  // namespace

// Fills the buffer, builds the document from it and hands it to printReport. SetupDBAlias runs
// first because both steps open the database through the alias. Every failure on the way ends in
// the one message of PrintFailed.
void TParaList_F::tbParaPrintClick() {
    if (!DataLoaded) {
        ShowMsg(Txt(43, "No Parameters Opened !"));
        return;
    }
    try {
        if (TMain_F* m = MainForm()) m->SetupDBAlias();
        // The buffer function reports by its result, so its text is thrown on to reach the same
        // catch as the other failures.
        if (!AddParaToDBForPrint(false)) throw KivoError(gLastError.get());
        QTextDocument doc;
        BuildParaReport(doc, false);
        std::string error;
        if (printReport &&
            !printReport(this, doc, Txt(204, "Parameter Print"), Txt(205, "Parameter Print Preview"), &error))
            throw KivoError(error);
    } catch (const std::exception& e) {
        PrintFailed(e.what());
    }
}

// Takes the same path as tbParaPrintClick, with both flags true: only changed rows enter the
// buffer and the report gets its extra title. The buffer is shared, so it holds just these rows
// until the next print.
void TParaList_F::tbParaDifClick() {
    if (!DataLoaded) {
        ShowMsg(Txt(43, "No Parameters Opened !"));
        return;
    }
    try {
        if (TMain_F* m = MainForm()) m->SetupDBAlias();
        if (!AddParaToDBForPrint(true)) throw KivoError(gLastError.get());
        QTextDocument doc;
        BuildParaReport(doc, true);
        std::string error;
        if (printReport &&
            !printReport(this, doc, Txt(204, "Parameter Print"), Txt(205, "Parameter Print Preview"), &error))
            throw KivoError(error);
    } catch (const std::exception& e) {
        // The failure's own text, not only a system code.
        PrintFailed(e.what());
    }
}

}  // namespace kivo
