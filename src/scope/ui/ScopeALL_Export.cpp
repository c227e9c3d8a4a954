// The scope window's exports (the column texts, the workbook, the bitmap,
// the printed page), its image popup, the developer pages with the value
// grids and the queue dumps into the main window's debug grids.
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "scope/ScopeExport.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"

namespace kivo {

namespace {

constexpr const char* kForm = "ScopeALL_F";

std::string Txt(int id, const std::string& def) { return GetFormMsg(kForm, id, def); }

// The developer value grids: 11 columns, row and column numbers in row 0
// and column 0, sample k in column k % 10 + 1, row k / 10 + 1. The cells are
// made when they are shown, so a recording of millions of samples costs
// nothing until it is scrolled to.
class CScopeGridModel : public QAbstractTableModel {
public:
    // The window is the parent and so deletes the model. With values false the grid shows its
    // numbers but leaves the sample cells empty.
    CScopeGridModel(TScopeALL_F* w, bool values) : QAbstractTableModel(w), m_w(w), m_values(values) {}
    // The reset makes the attached view drop its old rows and ask again. 1234 samples give 128
    // rows, enough for the number row and the last partial row; the upper limit keeps the count
    // within an int.
    void Fill(std::int64_t samples) {
        beginResetModel();
        m_samples = samples;
        m_rows = static_cast<int>(std::min<std::int64_t>(samples / 10 + 5, 1 << 30));
        endResetModel();
    }
    // A valid parent means a cell, and cells have no children in a flat table, so both counts are
    // 0 there, as Qt expects.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 11; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid()) return {};
        const int r = i.row(), c = i.column();
        if (r == 0 && c == 0) return m_values && m_rows > 0 ? QString("pChQue") : QString();
        if (r == 0) return c;
        if (c == 0) return r;
        // Row 3, column 4 holds sample 23. sgVSelectCell uses the same layout in its tooltip, so
        // the two formulas have to change together.
        const std::int64_t k = static_cast<std::int64_t>(r - 1) * 10 + (c - 1);
        if (!m_values || k >= m_samples) return QString();
        return Q(ScopeGridCell(std::as_const(*m_w).Items(), k));
    }

private:
    TScopeALL_F* m_w;
    bool m_values;
    std::int64_t m_samples = 0;
    int m_rows = 5;
};

// A file name from the window's save dialogs with the overwrite question;
// empty: cancelled or answered No.
std::string AskSaveName(QWidget* parent, const QString& filter, const QString& proposed, const QString& suffix,
                        const std::string& question, const std::string& title, bool questionIcon) {
    QFileDialog dlg(parent, QString(), proposed, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(suffix);
    // Qt's own overwrite question is switched off because the one below asks with the window's
    // texts; otherwise the user would be asked twice.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    const QString name = dlg.selectedFiles().front();
    if (QFileInfo::exists(name)) {
        QMessageBox box(questionIcon ? QMessageBox::Question : QMessageBox::NoIcon, Q(title), Q(question),
                        QMessageBox::Yes | QMessageBox::No, parent);
        // Closing the box without choosing Yes counts as No.
        if (box.exec() != QMessageBox::Yes) return {};
    }
    return S(name);
}

// The text dialog proposes its last name cut before its first "." (of the
// file name: a dot in a folder name keeps the folder).
QString ProposedTextName(const std::string& last) {
    // For "/data.v1/run.3.txt" the search starts after the last slash, finds the dot behind "run"
    // and proposes "/data.v1/run". A name without a dot, and thus also an empty one, gives no
    // proposal.
    const std::size_t slash = last.rfind('/');
    const std::size_t dot = last.find('.', slash == std::string::npos ? 0 : slash + 1);
    return dot == std::string::npos ? QString() : Q(last.substr(0, dot));
}

}  // namespace

// The entries are in channel order and cover unused channels too, so that a caller can index them
// with the channel number.
std::array<std::string, 4> TScopeALL_F::ItemNames() const {
    std::array<std::string, 4> names;
    for (std::size_t i = 0; i < 4; ++i) names[i] = GetSysMsg(Ch[i].asMonSection, Ch[i].nIdx, Ch[i].asChName);
    return names;
}

// Creates the image popup, the print menu and the developer pages and connects them to their
// methods. The image, the tool buttons, paButton and ContentLayout are used without a test and
// must exist already. A second call would build everything again and chain a second popup onto the
// release handler, so call it once per window.
void TScopeALL_F::BuildExportCommands() {
    popmuScope = new QMenu(this);
    popmuScope->setObjectName("popmuScope");
    auto item = [this](const char* name, const char* caption) {
        QAction* a = popmuScope->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    pmSaveBMP = item("pmSaveBMP", "Save as *.bmp");
    mpDataTxt = item("mpDataTxt", "Save Data as *.txt");
    acSaveDataOnlyNow = item("acSaveDataOnlyNow", "Save Data of Current Display as *.txt");
    SaveasExcel1 = item("SaveasExcel1", "Save as Excel");
    // Hidden, but connected below like the other items, so showing it is enough to put it into
    // service.
    SaveasExcel1->setVisible(false);
    popmuScope->addSeparator();
    muParameterSetting = item("muParameterSetting", "Parameter Setting ...");
    muServoTuning = item("muServoTuning", "Servo Tuning ...");
    connect(pmSaveBMP, &QAction::triggered, this, [this] { actSaveBMPExecute(); });
    connect(mpDataTxt, &QAction::triggered, this, [this] { actSaveDataTxtExecute(); });
    connect(acSaveDataOnlyNow, &QAction::triggered, this, [this] { acSaveDataOnlyNowClick(); });
    connect(SaveasExcel1, &QAction::triggered, this, [this] { SaveasExcel1Click(); });
    // The main window and its callback are looked up at the time of the click, and the click is
    // ignored if either is missing.
    connect(muParameterSetting, &QAction::triggered, this, [] {
        if (TMain_F* m = MainForm(); m && m->openParaList) m->openParaList(std::string());
    });
    connect(muServoTuning, &QAction::triggered, this, [] {
        if (TMain_F* m = MainForm(); m && m->openGainJog) m->openGainJog();
    });
    // The popup follows the release of the right button, after the image
    // has taken the click (the press makes no context menu of its own, and
    // none of the windows around it).
    imgScope->setContextMenuPolicy(Qt::PreventContextMenu);
    // The handler set so far is copied and called first, so the image keeps its own handling.
    // Assigning onRelease again after this without such a chain would lose the popup.
    auto release = imgScope->onRelease;
    imgScope->onRelease = [this, release](QMouseEvent* e) {
        if (release) release(e);
        if (e->button() == Qt::RightButton) popmuScope->popup(e->globalPosition().toPoint());
    };

    connect(tbPrinter, &QToolButton::clicked, this, [this] { tbPrinterClick(); });
    auto* printMenu = new QMenu(tbPrinter);
    printMenu->setObjectName("pmPrint");
    QAction* preview = printMenu->addAction("Print Preview ...");
    preview->setObjectName("acPrintPreview");
    connect(preview, &QAction::triggered, this, [this] { PrintScopePreview(); });
    tbPrinter->setMenu(printMenu);
    // In this mode a click on the button itself prints, and its arrow opens the menu with the
    // preview.
    tbPrinter->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tbHelp, &QToolButton::clicked, this, [this] { tbHelpClick(); });
    ToolButton4 = new QToolButton(this);
    ToolButton4->setObjectName("ToolButton4");
    ToolButton4->setToolTip("Print  (X)");
    ToolButton4->hide();
    connect(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });

    // The developer pages (shown with the developer information).
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setFixedHeight(160);
    TabSheet5 = new QWidget(PageControl1);
    TabSheet5->setObjectName("TabSheet5");
    auto* l5 = new QVBoxLayout(TabSheet5);
    CheckBox4 = new QCheckBox("Save Scp File as INI Files", TabSheet5);
    CheckBox4->setObjectName("CheckBox4");
    l5->addWidget(CheckBox4);
    Label15 = new QLabel("Label15", TabSheet5);
    Label15->setObjectName("Label15");
    Label15->hide();
    l5->addWidget(Label15);
    Button1 = new QPushButton("Show Scope Info.", TabSheet5);
    Button1->setObjectName("Button1");
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    l5->addWidget(Button1);
    l5->addStretch(1);
    // A label has no click signal, so its mouse releases are caught instead. The cast to a mouse
    // event holds because this is the one event type asked for; add others and the cast needs a
    // test.
    new CEventHook(Label15, {QEvent::MouseButtonRelease}, [this](QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) Label15Click();
    });
    PageControl1->addTab(TabSheet5, "Files");
    // Builds one page with a value grid and stores the page through the reference. Both grids use
    // the same model class and layout, so a cell position of one can be looked up in the other.
    auto grid = [this](const char* page, const char* caption, const char* name, QWidget*& sheet, bool values) {
        sheet = new QWidget(PageControl1);
        sheet->setObjectName(page);
        auto* l = new QVBoxLayout(sheet);
        l->setContentsMargins(0, 0, 0, 0);
        auto* v = new QTableView(sheet);
        v->setObjectName(name);
        v->setModel(new CScopeGridModel(this, values));
        v->horizontalHeader()->hide();
        v->verticalHeader()->hide();
        l->addWidget(v);
        PageControl1->addTab(sheet, caption);
        return v;
    };
    sgV = grid("TabSheet6", "Values", "sgV", TabSheet6, true);
    sgTv = grid("TabSheet8", "Times", "sgTv", TabSheet8, false);
    sgV->setColumnWidth(0, 30);
    connect(sgV, &QTableView::doubleClicked, this, [this] { sgVDblClick(); });
    // The selection model belongs to the table model that was set, so this connection has to
    // follow setModel and would be lost with a new model.
    connect(sgV->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { sgVSelectCell(i.column(), i.row()); });
    PageControl1->hide();
    ContentLayout->insertWidget(ContentLayout->indexOf(paButton) + 1, PageControl1);
}

// ---------------------------------------------------------------- column texts

void TScopeALL_F::actSaveDataTxtExecute() {
    // The dialog and the writing are kept apart, so that a text can be saved under a known name
    // without asking: SaveAsExcelTo uses SaveDataTxtTo that way.
    const std::string name = AskSaveName(this, "*.txt (*.txt);;ALL (*)", ProposedTextName(asTextName), "txt",
                                         Txt(0, "File already Existed ! Overwrite ?"), "KVR-T S/W", true);
    if (!name.empty()) SaveDataTxtTo(name);
}

bool TScopeALL_F::SaveDataTxtTo(const std::string& name) {
    // Remembered before the writing, so the next dialog proposes this name even if the save fails.
    asTextName = name;
    // The base channel decides how many samples are written. It is tested before it is used as an
    // index; if its queue is not ready, the count is 0.
    const std::int64_t n = QueueReady(nBaseCh) ? Que[static_cast<std::size_t>(nBaseCh)].Count() : 0;
    const bool ok = SaveScopeText(name, std::as_const(*this).Items(), ItemNames(), n);
    ShowMsg(ok ? Txt(7, "Scope Data File Save OK !") : gLastError.get());
    return ok;
}

void TScopeALL_F::acSaveDataOnlyNowClick() {
    const std::string name = AskSaveName(this, "*.txt (*.txt);;ALL (*)", ProposedTextName(asTextName), "txt",
                                         Txt(0, "File already Existed ! Overwrite ?"), "KVR-T S/W", true);
    if (!name.empty()) SaveDataOnlyNowTo(name);
}

// Saves the part that is on display. Unlike SaveDataTxtTo it reports just failures, with the text
// it gets through its own error string, and is silent on success.
bool TScopeALL_F::SaveDataOnlyNowTo(const std::string& name) {
    asTextName = name;
    std::string error;
    if (SaveScopeDisplayText(name, std::as_const(*this).Items(), ItemNames(), ScpInf.nScopeType, nBaseCh, &error))
        return true;
    ShowMsg(error);
    return false;
}

// ---------------------------------------------------------------- workbook and bitmap

void TScopeALL_F::SaveasExcel1Click() {
    const std::string name =
        AskSaveName(this, "Scope as Excel [*.xlsx] (*.xlsx *.xls);;Text File [*.txt] (*.txt);;ALL [*.*] (*)", QString(),
                    "xlsx", Txt(5, "File Existed, Overwrite it ?"), Txt(6, "Write Parameter file"), true);
    if (!name.empty()) SaveAsExcelTo(name);
}

bool TScopeALL_F::SaveAsExcelTo(const std::string& name) {
    // The ending of the name decides the format, not the filter picked in the dialog. Case does
    // not matter, and the part after the last dot counts: "RUN.XLSX" is a workbook and "a.b.txt" a
    // text. Other endings, or none, give a message and false.
    const std::string ext = S(QFileInfo(Q(name)).suffix().trimmed().toLower());
    if (ext == "xls" || ext == "xlsx") {
        const bool ok = SaveScopeExcel(name, FileInput(), ItemNames(), nShownCount);
        ShowMsg(ok ? Txt(7, "Scope Data File Save OK !") : gLastError.get());
        return ok;
    }
    // A text name writes the column text, as the Save button does.
    if (ext == "txt") return SaveDataTxtTo(name);
    ShowMsg(Txt(84, "Don't support this file format!"));
    return false;
}

void TScopeALL_F::actSaveBMPExecute() {
    const std::string name = AskSaveName(this, "Bit Map File [ *.bmp ] (*.bmp)", QString(), "bmp",
                                         Txt(0, "File Existed,Overwrite it ?"), Txt(1, "Write BMP file"), false);
    if (!name.empty()) SaveBMPTo(name);
}

bool TScopeALL_F::SaveBMPTo(const std::string& name) {
    const bool ok = SaveScopeBitmap(name);
    ShowMsg(ok ? Txt(7, "Scope Data File Save OK !") : gLastError.get());
    return ok;
}

// ---------------------------------------------------------------- printing

void TScopeALL_F::PrintScope() {
    // Nothing is printed, and nothing is said, while the scope runs or there is no data in the
    // base queue. PrintScopePreview keeps the same rule.
    if (gScopeRunning.load() == 1 || !QueueReady(nBaseCh)) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setResolution(600);
    printer.setFullPage(true);
    // If choosePrinter is set, it takes the place of the print dialog and decides with its result
    // whether to go on. Otherwise the dialog is shown, with printing to a file allowed.
    const bool chosen = choosePrinter ? choosePrinter(printer) : [&] {
        QPrintDialog dlg(&printer, this);
        dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
        return dlg.exec() == QDialog::Accepted;
    }();
    if (!chosen) return;
    // Set again because the choice above can have changed the orientation, and the page layout
    // needs the width of landscape.
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!PaintScopePage(printer)) ShowMsg(Txt(62, "Printer Error!"));
}

void TScopeALL_F::PrintScopePreview() {
    if (gScopeRunning.load() == 1 || !QueueReady(nBaseCh)) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setResolution(600);
    printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, this);
    bool failed = false;
    // The preview asks for the page again whenever its settings change, so this can run many times
    // and paints the page afresh. A failure is just noted here and reported once after the dialog
    // has closed. The captured flag outlives the calls, because exec returns before it goes out of
    // scope.
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &failed](QPrinter* p) {
        p->setPageOrientation(QPageLayout::Landscape);
        if (!PaintScopePage(*p)) failed = true;
    });
    preview.exec();
    if (failed) ShowMsg(Txt(62, "Printer Error!"));
}

// The page in units of 1/600 inch: the plot 4620 x 2340 units 600 from the
// right edge, the note, captions and scale texts around it.
bool TScopeALL_F::PaintScopePage(QPrinter& printer) {
    // The layers have an order: background, traces, white margins, then the texts, the frame and
    // the scales. The traces are not clipped; the margins cover what runs out of the plot, so
    // nothing in them may be drawn earlier.
    QPainter p;
    if (!p.begin(&printer)) return false;
    // Scaling keeps the coordinates below independent of the printer: at 1200 dots per inch the
    // unit is 2 device dots, at 600 it is 1.
    const double unit = printer.resolution() / 600.0;
    p.scale(unit, unit);
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    // The page size is turned back into the scaled units. A page 7016 units wide puts the left
    // edge of the plot at 1796 and the right one at 6416.
    const int PW = static_cast<int>(page.width() / unit), PH = static_cast<int>(page.height() / unit);
    const int left = PW - 600 - 4620, right = PW - 600, top = 200, bottom = 2540;
    auto font = [&](double points) {
        QFont f = p.font();
        // The painter's scale also enlarges fonts, so the size is divided by it to come out at the
        // wanted number of points on paper.
        f.setPointSizeF(points / unit);
        p.setFont(f);
    };
    auto text = [&](int x, int y, const std::string& t) {
        // The rectangle just fixes the upper left corner; longer text runs on, since clipping is
        // off.
        p.drawText(QRect(x, y, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, Q(t));
    };
    p.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), QColor(240, 240, 180));
    p.setPen(QPen(Qt::black, 0));
    std::vector<int> cols;  // used, non-partner channels
    for (int i = 0; i < 4; ++i)
        if (Ch[static_cast<std::size_t>(i)].bUsed && !IsPartner(i, Ch[static_cast<std::size_t>(i)])) cols.push_back(i);
    for (int i : cols) {
        if (!Ch[static_cast<std::size_t>(i)].bShow) continue;
        const std::vector<std::array<int, 2>> pts =
            PrintTracePoints(Ch[static_cast<std::size_t>(i)], ScpInf.nScopeType, left, top);
        // Starting at 1 means that a trace with one point or none draws nothing.
        for (std::size_t k = 1; k < pts.size(); ++k) p.drawLine(pts[k - 1][0], pts[k - 1][1], pts[k][0], pts[k][1]);
    }
    // Qt rectangles built from two corner points include both, hence the +1 and -1 on the other
    // sides. This band does cover column left itself, which the frame drawn later restores.
    p.fillRect(QRect(QPoint(0, 0), QPoint(left, PH)), Qt::white);
    p.fillRect(QRect(QPoint(right + 1, 0), QPoint(PW, PH)), Qt::white);
    p.fillRect(QRect(QPoint(0, 0), QPoint(PW, top - 1)), Qt::white);
    p.fillRect(QRect(QPoint(0, bottom + 1), QPoint(PW, PH)), Qt::white);
    font(10);
    text(left, bottom + 600, S(edTitle->text()));
    int row = 0;
    const std::array<std::string, 4> names = ItemNames();
    for (int i : cols) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bShow) continue;
        char adr[24];
        std::snprintf(adr, sizeof adr, "0x%04X", static_cast<unsigned>(c.nIdx));
        // The row counts shown channels, so a hidden one leaves no gap in the list.
        text(
            left, bottom + 700 + 100 * row++,
            "CH" + std::to_string(i + 1) + " : " + (c.ByAdr() ? std::string(adr) : names[static_cast<std::size_t>(i)]));
    }
    p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    font(7);
    // Time axis.
    int d = 10;
    // Ten divisions, or fewer if a channel spans fewer samples: a span of 4 gives 4 divisions of
    // 1155 units. Empty and reversed spans are passed over, so d stays at least 1 and the step
    // below is defined.
    for (int i : cols) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        const std::int64_t span = static_cast<std::int64_t>(c.end) - c.start;
        if (span > 0 && span < d) d = static_cast<int>(span);
    }
    const double xStep = 4620.0 / d;
    for (int l = 0; l < d; ++l) {
        const int x = static_cast<int>(left + l * xStep);
        p.drawLine(x, bottom, x, bottom + 50);
    }
    int r = 0;
    for (int i : cols) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        const double t0 = c.start * dDSP_Data_Ts;
        // The time between two labels. With a sample time of 0.5, start 100, end 300 and 10
        // divisions it is 10, and the labels run from 50.0 to 150.0.
        const double span = (static_cast<double>(c.end) - c.start) * dDSP_Data_Ts / d;
        for (int k = 0; k <= d; ++k) {
            char b[48];
            std::snprintf(b, sizeof b, "%4.1f", k * span + t0);
            text(static_cast<int>(left + k * xStep) - 5, bottom + 107 + 100 * r, b);
        }
        ++r;
    }
    // Value axis.
    int dv = 10;
    // The same idea for the values: a range of fewer than 10 units gets one division per unit, and
    // an empty range does not bring dv down to 0. Ten divisions are 234 units apart.
    for (int i : cols) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        const std::int64_t range =
            static_cast<std::int32_t>(c.MaxV) - static_cast<std::int64_t>(static_cast<std::int32_t>(c.MinV));
        if (range > 0 && range < dv) dv = static_cast<int>(range);
    }
    const double yStep = 2340.0 / dv;
    for (int k = 0; k <= dv; ++k) {
        const int y = static_cast<int>(top + k * yStep);
        p.drawLine(left - 50, y, left, y);
        p.drawLine(right, y, right + 50, y);
    }
    for (int i : cols) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        const double vStep = static_cast<double>(c.MaxV - c.MinV) / dv;
        const int x = i >= 2 ? right + 50 : left - 800;
        for (int k = 0; k <= dv; ++k) {
            // The second channel of each side is set 100 units lower than the first, so the two
            // labels of a division stand one above the other: at the top line CH1 starts at 100
            // and CH2 at 200.
            const int y = static_cast<int>(top + k * yStep) + 100 * (i % 2) - 100;
            text(x, y,
                 "[CH" + std::to_string(i + 1) + "]" +
                     ScopeValueText(c.asFormat, (static_cast<double>(c.MaxV) - k * vStep) * c.dCH_Scaler));
        }
    }
    text(left, top - 80, "(ms)");
    text(right, bottom + 550, "(value)");
    // Ending the painter finishes the print job; a failure there reaches the caller as false and
    // leads to its error message.
    return p.end();
}

// ---------------------------------------------------------------- developer tools

void TScopeALL_F::sgVDblClick() {
    // The sample count is taken at the double click, while the cells read the channels when they
    // are painted. After a new recording the grids keep their old size until the next double
    // click. Both models get the same count, so that they have the same shape.
    const std::int64_t n = QueueReady(nBaseCh) ? Que[static_cast<std::size_t>(nBaseCh)].Count() : 0;
    static_cast<CScopeGridModel*>(sgV->model())->Fill(n);
    static_cast<CScopeGridModel*>(sgTv->model())->Fill(n);
    sgV->setColumnWidth(0, 30);
}

void TScopeALL_F::sgVSelectCell(int col, int row) {
    // A position outside the grid gives an invalid index, whose data is an empty text, so no test
    // is needed.
    const QString val = sgV->model()->index(row, col).data().toString();
    const QString time = sgTv->model()->index(row, col).data().toString();
    sgV->setToolTip(QString::number(row * 10 + col - 11) + "\nVal:" + val + "\nTime:" + time);
}

namespace {
void SetCell(QTableWidget* g, int row, int col, const std::string& text) {
    // Grows the grid just as far as the cell needs and does not shrink it. The grid owns its
    // items, so setting a new one deletes the one it replaces.
    if (g->rowCount() <= row) g->setRowCount(row + 1);
    if (g->columnCount() <= col) g->setColumnCount(col + 1);
    g->setItem(row, col, new QTableWidgetItem(Q(text)));
}
}  // namespace

void TScopeALL_F::QueInf(QTableWidget* sgI) {
    if (!sgI) return;
    const int t = ScpInf.nScopeType;
    // The queue state takes the fixed rows 33 to 35 of the grid, the sizes in one row and the
    // positions in the next; other writers to the same grid have to stay clear of them.
    SetCell(sgI, 33, 0, "======Que Inf()======nScopeType=" + std::to_string(t));
    std::string sizes, positions;
    for (int i = 0; i < 4; ++i) {
        CQueue_Short& q = Que[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i + 1);
        sizes += "CH[" + n + "] size=" + std::to_string(q.Capacity()) + ",data_no=" + std::to_string(q.Count()) + "  ";
        // For SCOPE_RP_HS the head is read through GetOldestPos(), for the other types through
        // Oldest(), and the label tells which one it was.
        if (t == SCOPE_RP_HS)
            positions += "CH[" + n + "] pos=" + std::to_string(q.ReadCursor()) +
                         ", Get_head()=" + std::to_string(q.GetOldestPos()) +
                         ", tail=" + std::to_string(q.WriteIndex()) + ";  ";
        else
            positions += "CH[" + n + "] pos=" + std::to_string(q.ReadCursor()) +
                         ", head=" + std::to_string(q.Oldest()) + ", tail=" + std::to_string(q.WriteIndex()) + ";  ";
    }
    SetCell(sgI, 34, 0, sizes);
    SetCell(sgI, 35, 0, positions);
}

void TScopeALL_F::DumpQueueData(QTableWidget* sgV1) {
    // Needs a grid and a valid base channel; otherwise the grid is left as it is.
    if (!sgV1 || nBaseCh < 0 || nBaseCh > 3) return;
    const CQueue_Short& base = Que[static_cast<std::size_t>(nBaseCh)];
    sgV1->clearContents();
    sgV1->setColumnCount(std::max(sgV1->columnCount(), 11));
    // Rows are reserved for the capacity and not for the present count: 1000 slots give 105 rows.
    sgV1->setRowCount(base.Capacity() / 10 + 5);
    for (int c = 1; c < 11; ++c) SetCell(sgV1, 0, c, std::to_string(c));
    // The number in front of a row is the sample number divided by 10, so the row labelled 2 holds
    // samples 20 to 29.
    for (int r = 1; r < sgV1->rowCount(); ++r) SetCell(sgV1, r, 0, std::to_string(r - 1));
    auto cell = [&](std::int64_t k, const std::string& text) {
        SetCell(sgV1, static_cast<int>(k / 10 + 1), static_cast<int>(k % 10 + 1), text);
    };
    if (ScpInf.nScopeType == SCOPE_RP_HS) {
        // Replaces the column number 1 written above, so it has to come after that loop. The
        // heading tells the reading direction.
        SetCell(sgV1, 0, 1, "From Tail 1");
        const std::int64_t n = base.Count();
        // This type is dumped backwards, the newest sample in the first cell, and just for CH1 and
        // CH2. Both cursors are placed before the loop, because the reads carry on from there.
        Que[0].SeekFromNewest(0);
        Que[1].SeekFromNewest(0);
        for (std::int64_t k = 0; k < n; ++k)
            cell(k, "CH1:" + std::to_string(Que[0].OUT_Back()) + ",CH2:" + std::to_string(Que[1].OUT_Back()));
        return;
    }
    SetCell(sgV1, 0, 1, "From Head");
    // The queues are read through their own cursors, which the dump moves; code that reads on from
    // a cursor afterwards must place it again.
    for (CQueue_Short& q : Que) q.SeekFromOldest(0);
    // The count of the first queue rules the loop, and the four queues are read once per round, so
    // the values in a cell belong to the same position.
    for (std::int64_t k = 0; k < Que[0].Count(); ++k) {
        std::string t;
        for (std::size_t i = 0; i < 4; ++i) t += (i ? "," : "") + std::to_string(Que[i].OUT());
        cell(k, t);
    }
}

void TScopeALL_F::ToolButton4Click() {
    for (int c = 0; c < 4; ++c) {
        if (!Ch[static_cast<std::size_t>(c)].bUsed) continue;
        CQueue_Short& q = Que[static_cast<std::size_t>(c)];
        const std::int32_t n = q.Count();
        for (std::int32_t j = 0; j < n; ++j) {
            // The position has to be taken before the read, which moves the cursor on. The log
            // starts wherever the cursor stands, since there is no seek, and takes as many reads
            // as the queue holds samples.
            const std::string pos = std::to_string(q.ReadCursor());
            std::uint8_t flag = 0;
            // Logged as a signed 16-bit number, so a raw 65535 appears as -1.
            const auto v = static_cast<std::int16_t>(q.OUT_WithFlag(&flag));
            Log("CH[" + std::to_string(c) + "] pData[" + pos + "]=" + std::to_string(v) + ", pBool[" + pos +
                "]=" + std::to_string(flag));
        }
    }
}

void TScopeALL_F::tbHelpClick() { OpenHelpTopic(518); }

void TScopeALL_F::Label15Click() {
    for (const char* t : {"0", "1", "2", "3", "101"}) Log(t);
}

}  // namespace kivo
