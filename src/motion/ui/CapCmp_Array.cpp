// The data array page of the capture/compare window: the work copy in its
// grid with the area colours, its read, write and burn, the area parameters,
// the block commands; and the reads it shares with the capture/compare page.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "motion/ui/CapCmp.h"
#include "motion/ui/CategoryList.h"
#include "params_ui/ParaForm.h"
#include "shell/Globals.h"
#include "shell/Mylog.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

namespace {

// Builds the data array page and runs its commands, and holds the capture and compare reads that
// the other page calls too. A drive read fills the model and ShowDataArray copies the model into
// the grid, where the row number is the element number. Edits and block commands change only the
// grid's texts; bbDownAryClick hands those texts to CcWriteDataArray, while bbWriteAryClick sends
// the area parameters. The flag m_filling is shared by the code that fills the grid, so that its
// own changes are not taken for typing. A burn starts in bbBurnToROMClick and is then carried to
// its end by the ticks of Timer2.
std::string Txt(int id, const std::string& def) { return GetMsg("CapCmp_F", id, def); }

// The lowest byte is red and the third byte is blue, the reverse of the usual RRGGBB order. So
// kOverlapColour, 255, gives QColor(255, 0, 0), which is red, and 10935272 (0xA6DBE8) gives red
// 232, green 219, blue 166.
QColor Bgr(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
constexpr unsigned kCapColour = 10935272, kCmpColour = 12310993, kEcamColour = 16043722, kOverlapColour = 255;

// The parameter fields get the same colours that PaintAreas gives the rows, so a field can be
// matched to its area in the grid.
void Tint(QLineEdit* e, unsigned colour) { e->setStyleSheet("background: " + Bgr(colour).name() + ";"); }

// Blanks around the text are dropped before it is quoted: " 12x " is reported as '12x'.
std::string NotAnInteger(const QString& text) { return "'" + S(text.trimmed()) + "' is not a valid integer value"; }

}  // namespace

QWidget* TCapCmp_F::BuildArrayPage() {
    auto* page = new QWidget;
    auto* lay = new QHBoxLayout(page);

    // The area parameters beside their captions, the commands under them.
    auto* left = new QVBoxLayout;
    auto* cbAry = new TCategoryList(page);
    cbAry->setObjectName("cbAry");
    cbAry->addCategory("Data Table Array");
    cbAry->setButtonWidth(150);
    const char* const captions[] = {"P5-10 Data Array No", "P5-11 Array Adr W/R", "P5-12 AYD0",    "P5-13 AYD1",
                                    "P5-36 CAM ADR",       "P5-38 CAM No",        "P5-56 CMP ADR", "P5-58 CMP No",
                                    "P5-81 E-CAM ADR",     "P5-82 E-CAM No "};
    // The three lists run in parallel: caption, member and object name of row i belong together,
    // and i is also the row in the category list. A new parameter needs an entry at the same place
    // in all three, and the loop's count of 10 raised.
    QLineEdit** edits[] = {&edPP510, &edPP511, &edPP512, &edPP513, &edPP536,
                           &edPP538, &edPP556, &edPP558, &edPP581, &edPP582};
    const char* const names[] = {"edPP510", "edPP511", "edPP512", "edPP513", "edPP536",
                                 "edPP538", "edPP556", "edPP558", "edPP581", "edPP582"};
    for (int i = 0; i < 10; ++i) {
        cbAry->addButton(0, captions[i]);
        auto* e = new QLineEdit;
        e->setObjectName(names[i]);
        e->setFixedWidth(90);
        // The first four, P5-10 to P5-13, are for display; bbWriteAryClick does not send them
        // either.
        if (i < 4) e->setEnabled(false);
        *edits[i] = e;
        cbAry->addBeside(0, i, e);
    }
    Tint(edPP536, kCapColour), Tint(edPP538, kCapColour);
    Tint(edPP556, kCmpColour), Tint(edPP558, kCmpColour);
    Tint(edPP581, kEcamColour), Tint(edPP582, kEcamColour);
    // Each row number must be that of an address field in the lists above: 4 is P5-36, 6 is P5-56
    // and 8 is P5-81, the fields that the three click handlers read.
    auto go = [&](QPushButton*& b, const char* name, int row) {
        b = new QPushButton("Go");
        b->setObjectName(name);
        b->setFixedWidth(40);
        cbAry->addBeside(0, row, b);
    };
    go(BitBtn1, "BitBtn1", 4);
    go(BitBtn2, "BitBtn2", 6);
    go(BitBtn3, "BitBtn3", 8);
    // The one category always stays open.
    connect(cbAry, &TCategoryList::categoryCollapsed, this, [cbAry](int c, bool collapsed) {
        if (collapsed) cbAry->setCollapsed(c, false);
    });
    cbAry->setMinimumHeight(5 * 27 + 40);  // it scrolls
    left->addWidget(cbAry, 1);
    auto button = [page](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(caption, page);
        b->setObjectName(name);
        return b;
    };
    left->addWidget(button(bbWriteAry, "bbWriteAry", "Write To Data Array"));
    left->addWidget(button(bbReadAry, "bbReadAry", "Reflash Data Array   "));
    bbReadAry->hide();
    left->addWidget(button(bbBurnToROM, "bbBurnToROM", "Burn to  EEPROM"));
    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    left->addWidget(ProgressBar1);

    // The block commands.
    rgAction = new TRadioGroup(page);
    rgAction->setObjectName("rgAction");
    rgAction->setTitle("Action");
    // The order is fixed by the handlers, which test the index: 0 is Move, 1 is Copy and 2 is
    // Swap.
    rgAction->setItems({"Move", "Copy", "Swap"});
    rgAction->setItemIndex(0);
    left->addWidget(rgAction);
    auto pair = [page](QGroupBox*& g, const char* name, const char* title, QLineEdit*& s, const char* sName,
                       const char* sText, QLineEdit*& e, const char* eName, const char* eText) {
        g = new QGroupBox(title, page);
        g->setObjectName(name);
        auto* l = new QGridLayout(g);
        s = new QLineEdit(sText);
        s->setObjectName(sName);
        e = new QLineEdit(eText);
        e->setObjectName(eName);
        l->addWidget(new QLabel("Start"), 0, 0);
        l->addWidget(s, 0, 1);
        l->addWidget(new QLabel("end"), 1, 0);
        l->addWidget(e, 1, 1);
        return g;
    };
    // The preset source 3 to 8 and destination 13 to 18 are of equal length, six elements each
    // with both ends counted.
    left->addWidget(pair(gbSrc, "gbSrc", "source", edSrcS, "edSrcS", "3", edSrcE, "edSrcE", "8"));
    left->addWidget(pair(gbDet, "gbDet", "destination", edDetS, "edDetS", "13", edDetE, "edDetE", "18"));
    // The destination box and Ok start hidden to match the preset action Move; from then on
    // rgActionClick switches them.
    gbDet->hide();
    auto* move = new QHBoxLayout;
    edN = new QLineEdit("1", page);
    edN->setObjectName("edN");
    edN->setFixedWidth(50);
    move->addWidget(edN);
    move->addWidget(button(bbUp, "bbUp", "\u25B2"));
    move->addWidget(button(bbDown, "bbDown", "\u25BC"));
    move->addWidget(button(bbOk, "bbOk", "Ok"));
    bbOk->hide();
    left->addLayout(move);
    left->addWidget(button(bbClearAry, "bbClearAry", "Clear"));
    // The commands scroll in a low window; the grid keeps its height.
    auto* commands = new QWidget;
    commands->setObjectName("paAryCommands");
    commands->setLayout(left);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(commands);
    // With the horizontal bar off, a narrower area would cut the commands off at the right, so
    // room is kept for the vertical bar too. The size hint is meaningful only now that the layout
    // is filled and set on the widget.
    scroll->setMinimumWidth(commands->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    lay->addWidget(scroll);

    // The grid with its two buttons above the value and note columns.
    auto* right = new QVBoxLayout;
    auto* above = new QWidget(page);
    above->setFixedHeight(30);
    // These two buttons are in no layout; the place lambda below positions them by hand, so they
    // follow the columns when a header section is resized.
    button(bbReflashAry, "bbReflashAry", "Reflah")->setParent(above);
    button(bbDownAry, "bbDownAry", "Write Array")->setParent(above);
    right->addWidget(above);
    sgDataAry = new QTableWidget(0, 3, page);
    sgDataAry->setObjectName("sgDataAry");
    sgDataAry->verticalHeader()->hide();
    sgDataAry->setHorizontalHeaderLabels({"", "", ""});
    sgDataAry->setColumnWidth(0, 50);
    sgDataAry->setColumnWidth(1, 110);
    sgDataAry->setColumnWidth(2, 110);
    sgDataAry->verticalHeader()->setDefaultSectionSize(16);
    sgDataAry->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    right->addWidget(sgDataAry, 1);
    lay->addLayout(right);
    // The strip above the grid starts where the grid does.
    auto place = [this] {
        const int x0 = sgDataAry->viewport()->x();
        bbReflashAry->move(x0 + sgDataAry->columnViewportPosition(1) + 8, 2);
        bbDownAry->move(x0 + sgDataAry->columnViewportPosition(2) + 8, 2);
    };
    connect(sgDataAry->horizontalHeader(), &QHeaderView::geometriesChanged, this, place);
    connect(sgDataAry->horizontalHeader(), &QHeaderView::sectionResized, this, place);
    place();
    // This signal also comes for changes made by code, which is why the methods that fill the grid
    // raise m_filling around their work.
    connect(sgDataAry, &QTableWidget::cellChanged, this, [this](int r, int c) { GridEdited(r, c); });

    connect(bbWriteAry, &QPushButton::clicked, this, [this] { bbWriteAryClick(); });
    connect(bbReadAry, &QPushButton::clicked, this, [this] { bbReadAryClick(); });
    connect(bbBurnToROM, &QPushButton::clicked, this, [this] { bbBurnToROMClick(); });
    connect(bbReflashAry, &QPushButton::clicked, this, [this] { bbReflashAryClick(); });
    connect(bbDownAry, &QPushButton::clicked, this, [this] { bbDownAryClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(rgAction, &TRadioGroup::itemIndexChanged, this, [this](int) { rgActionClick(); });
    connect(bbUp, &QPushButton::clicked, this, [this] { bbUpClick(); });
    connect(bbDown, &QPushButton::clicked, this, [this] { bbDownClick(); });
    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbClearAry, &QPushButton::clicked, this, [this] { bbClearAryClick(); });
    return page;
}

// ---------------------------------------------------------------- grid

std::vector<std::string> TCapCmp_F::GridValues() const {
    // The result has one entry per row, so index and element number stay equal; a row without a
    // value item gives an empty string instead of being left out.
    std::vector<std::string> v;
    v.reserve(static_cast<std::size_t>(sgDataAry->rowCount()));
    for (int r = 0; r < sgDataAry->rowCount(); ++r)
        v.push_back(sgDataAry->item(r, 1) ? S(sgDataAry->item(r, 1)->text()) : std::string());
    return v;
}

// Writes only as many rows as both the grid and the list have, and never changes the row count.
// Only the value column is touched.
void TCapCmp_F::SetGridValues(const std::vector<std::string>& vals) {
    m_filling = true;
    for (int r = 0; r < sgDataAry->rowCount() && r < static_cast<int>(vals.size()); ++r)
        if (QTableWidgetItem* it = sgDataAry->item(r, 1)) it->setText(Q(vals[static_cast<std::size_t>(r)]));
    m_filling = false;
}

// Typing changes neither the model nor the drive; the value stays in the grid until bbDownAryClick
// collects it.
void TCapCmp_F::GridEdited(int row, int column) {
    // A value the user typed carries the edit mark until it is written.
    if (m_filling || column != 1) return;
    m_filling = true;
    // The label is built anew from the row number, so a second edit of the same row does not add a
    // second asterisk.
    if (QTableWidgetItem* label = sgDataAry->item(row, 0)) label->setText(Q(CcLabel(row) + "*"));
    m_filling = false;
}

// Works from the area fields of the model, not from the texts in the edit fields, so a changed
// address shows here only after it has reached the model.
void TCapCmp_F::PaintAreas() {
    const CAP_CMP_MODEL& m = model;
    // The end is exclusive: start 100 and count 10 cover rows 100 to 109, and a count of zero or
    // less covers none. The sum is formed in 64 bits because a large start plus count could
    // overflow 32 bits.
    auto in = [](std::int64_t k, std::int32_t start, std::int32_t count) {
        return k >= start && k < static_cast<std::int64_t>(start) + count;
    };
    const QString overlap = Q(Txt(33, "Overlap!"));
    // A new background counts as a change of the cell; without the flag GridEdited would put the
    // edit mark on rows that were merely painted.
    m_filling = true;
    for (int r = 0; r < sgDataAry->rowCount(); ++r) {
        int areas = 0;
        unsigned colour = 0;
        // Counts the areas that hold the row. With capture at 100 for 10 and compare at 104 for 8,
        // row 105 is in two areas and gets the overlap colour and note, while row 102 is in one
        // and gets the capture colour. The colour kept is that of the last match, which matters
        // only when there is exactly one.
        for (auto [start, count, c] :
             {std::tuple{m.P5_36, m.P5_38, kCapColour}, std::tuple{m.P5_56, m.P5_58, kCmpColour},
              std::tuple{m.P5_81, m.P5_82, kEcamColour}})
            if (in(r, start, count)) ++areas, colour = c;
        QTableWidgetItem* v = sgDataAry->item(r, 1);
        QTableWidgetItem* note = sgDataAry->item(r, 2);
        if (!v || !note) continue;
        // An empty brush takes away the colour of an area that has since moved elsewhere.
        v->setBackground(areas == 0 ? QBrush() : QBrush(Bgr(areas > 1 ? kOverlapColour : colour)));
        note->setText(areas > 1 ? overlap : QString());
    }
    m_filling = false;
}

// Rebuilds the rows from the model, so unsaved grid texts and their edit marks are lost. Without
// withAreas the capture and compare address and count fields keep their texts; the E-CAM pair is
// refreshed either way. On failure the reason is in gLastError.
bool TCapCmp_F::ShowDataArray(bool withAreas) {
    // Declared outside the try block so that the handler can name the row at which filling
    // stopped.
    int i = 0;
    try {
        const CAP_CMP_MODEL& m = model;
        for (auto [e, v] : {std::pair{edPP510, m.P5_10}, std::pair{edPP511, m.P5_11}, std::pair{edPP512, m.P5_12},
                            std::pair{edPP513, m.P5_13}, std::pair{edPP581, m.P5_81}, std::pair{edPP582, m.P5_82}})
            e->setText(QString::number(v));
        if (withAreas)
            for (auto [e, v] : {std::pair{edPP536, m.P5_36}, std::pair{edPP538, m.P5_38}, std::pair{edPP556, m.P5_56},
                                std::pair{edPP558, m.P5_58}})
                e->setText(QString::number(v));
        // The smaller of the two sizes is used, so a declared size larger than the vector cannot
        // lead to a read past its end.
        const int n = std::min<int>(m.nNowArySize, static_cast<int>(m.AryVals.size()));
        m_filling = true;
        sgDataAry->setRowCount(n);
        for (i = 0; i < n; ++i) {
            auto* label = new QTableWidgetItem(Q(CcLabel(i)));
            // Label and note are made read-only; the value item keeps its default flags and is the
            // one cell of the row that can be edited.
            label->setFlags(label->flags() & ~Qt::ItemIsEditable);
            sgDataAry->setItem(i, 0, label);
            sgDataAry->setItem(i, 1, new QTableWidgetItem(Q(CcValue(m.AryVals[static_cast<std::size_t>(i)]))));
            auto* note = new QTableWidgetItem;
            note->setFlags(note->flags() & ~Qt::ItemIsEditable);
            sgDataAry->setItem(i, 2, note);
        }
        m_filling = false;
        // Must follow the filling, since the new items have neither colour nor note yet.
        PaintAreas();
        return true;
    } catch (const std::exception& e) {
        // Left raised, the flag would make GridEdited ignore everything the user types afterwards.
        m_filling = false;
        gLastError = "ShowDataArray() Error! at [" + std::to_string(i) + "] :\n" + e.what();
        return false;
    }
}

// Uses the text as it stands in the field, even if it has not been written to the drive. A text
// that is no integer gets a message; a number outside the rows is passed over silently. With 800
// rows, 799 is the last that scrolls.
void TCapCmp_F::GoToElement(QLineEdit* edit) {
    std::int32_t v = 0;
    if (!CcParseInt(S(edit->text()), v)) {
        ShowMsg(NotAnInteger(edit->text()));
        return;
    }
    if (v >= 0 && v < sgDataAry->rowCount())
        sgDataAry->scrollToItem(sgDataAry->item(v, 1), QAbstractItemView::PositionAtTop);
}

void TCapCmp_F::BitBtn1Click() { GoToElement(edPP536); }
void TCapCmp_F::BitBtn2Click() { GoToElement(edPP556); }
void TCapCmp_F::BitBtn3Click() { GoToElement(edPP581); }

// Move needs a distance and a direction, Copy and Swap need a destination range, so one set of
// controls replaces the other. The source box serves all three and stays.
void TCapCmp_F::rgActionClick() {
    const bool move = rgAction->itemIndex() == 0;
    edN->setVisible(move);
    bbUp->setVisible(move);
    bbDown->setVisible(move);
    gbDet->setVisible(!move);
    bbOk->setVisible(!move);
}

// The command works on a copy of the grid's values, and the grid is written only if BlockMoveUp
// accepts the inputs; a refusal shows its reason and leaves the grid as it was.
void TCapCmp_F::bbUpClick() {
    if (rgAction->itemIndex() != 0) return;
    std::vector<std::string> v = GridValues();
    std::string err;
    if (!BlockMoveUp(v, S(edN->text()), S(edSrcS->text()), S(edSrcE->text()), err)) return ShowMsg(err);
    SetGridValues(v);
}

void TCapCmp_F::bbDownClick() {
    if (rgAction->itemIndex() != 0) return;
    std::vector<std::string> v = GridValues();
    std::string err;
    if (!BlockMoveDown(v, S(edN->text()), S(edSrcS->text()), S(edSrcE->text()), err)) return ShowMsg(err);
    SetGridValues(v);
}

// Handles both Copy and Swap; the second argument of BlockCopySwap is true for Swap.
void TCapCmp_F::bbOkClick() {
    const int action = rgAction->itemIndex();
    if (action != 1 && action != 2) return;
    std::vector<std::string> v = GridValues();
    std::string err;
    if (!BlockCopySwap(v, action == 2, S(edSrcS->text()), S(edSrcE->text()), S(edDetS->text()), S(edDetE->text()), err))
        return ShowMsg(err);
    SetGridValues(v);
}

// Clears the grid only; model and drive keep their values until the array is written. The marks
// are set here by hand because m_filling keeps GridEdited from doing it.
void TCapCmp_F::bbClearAryClick() {
    m_filling = true;
    for (int r = 0; r < sgDataAry->rowCount(); ++r) {
        if (QTableWidgetItem* l = sgDataAry->item(r, 0)) l->setText(Q(CcLabel(r) + "*"));
        if (QTableWidgetItem* v = sgDataAry->item(r, 1)) v->setText("0000000000");
    }
    m_filling = false;
}

// ---------------------------------------------------------------- drive

bool TCapCmp_F::CheckArrayAreas() {
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function. The addresses checked are those typed on the capture/compare page, not the
    // fields of this page.
    const AREA_CHECK r = kivo::CheckArrayAreas(S(edP536->text()), S(edP556->text()), model);
    if (!r.ok) {
        Failed(r.text);
        return false;
    }
    // A warning does not refuse the areas: it is appended to the info line and the result is still
    // true.
    if (!r.warning.empty()) ShowInfo(2, true, r.warning);
    return true;
}

// Fills the model only; the grid shows the new values after a call of ShowDataArray.
bool TCapCmp_F::ReadDataArray(bool withAreas) {
    std::string err;
    if (!CcReadDataArray(model, withAreas, err)) {
        gLastError = err;
        return false;
    }
    return true;
}

void TCapCmp_F::bbReadAryClick() {
    // Must be taken before the exchange: afterwards it could not be told whether the loss was
    // reported earlier or during this very command, and DriveFailed chooses between box and info
    // line by that.
    const bool lossSaid = LinkLossSaid();
    if (!ReadDataArray(true)) {
        DriveFailed("Read From Servo Failed! \n(3)" + gLastError.get(), lossSaid);
        return;
    }
    if (!ShowDataArray(true)) Failed(gLastError.get());
    ShowInfo(1, false, Txt(12, "Read from Servo OK!"));
}

void TCapCmp_F::bbReflashAryClick() {
    // False keeps the table sizes as they are instead of fitting them to the amount read.
    if (ReadAndShowAll(false)) ShowInfo(1, false, Txt(12, "Read from Servo OK!"));
}

// Sends the six area parameters, not the array's elements, then reads the capture and compare data
// back, since new addresses and counts select other elements.
void TCapCmp_F::bbWriteAryClick() {
    ShowInfo(1, false, Txt(31, "Downloading!  Please wait ....."));
    std::string err;
    if (!CcOpenR7(COMLOCK_TOOL_FORMS, GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"),
                  model.DevId, err))
        return Failed(err);
    // The opening was only needed to check the drive; the lock is given back before the single
    // parameter writes begin.
    UnlockCom();
    std::string report;
    const std::pair<int, QLineEdit*> params[] = {{36, edPP536}, {38, edPP538}, {56, edPP556},
                                                 {58, edPP558}, {81, edPP581}, {82, edPP582}};
    // A failed write does not stop the others. Each DownloadPara overwrites the info line and
    // gLastError, so the lines are gathered here and shown together at the very end.
    for (auto [index, edit] : params) {
        DownloadPara(5, index, S(edit->text()));
        report += gLastError.get() + "\n";
    }
    ShowInfo(1, false, Txt(31, "Downloading!  Please wait ....."));
    edP536->setText(edPP536->text());
    edP538->setText(edPP538->text());
    edP556->setText(edPP556->text());
    edP558->setText(edPP558->text());
    // Comes before PaintAreas, which takes the areas from these fields.
    for (auto [field, edit] :
         {std::pair{&model.P5_36, edPP536}, std::pair{&model.P5_38, edPP538}, std::pair{&model.P5_56, edPP556},
          std::pair{&model.P5_58, edPP558}, std::pair{&model.P5_81, edPP581}, std::pair{&model.P5_82, edPP582}})
        CcParseInt(S(edit->text()), *field);  // a text that is no number keeps the field
    const std::string wait = Txt(32, "Read From Servo! Please wait.....");
    ShowInfo(1, false, wait);
    // Mode 3 is both bits, settings and table. A failed read ends the command here, so the
    // gathered report is then not shown.
    if (!Get_CAP_Data(3, true)) return Failed("(1)" + gLastError.get());
    if (!Get_CMP_Data(3, true)) return Failed("(2)" + gLastError.get());
    ShowInfo(1, false, wait);
    if (!ShowCAP(3)) Failed(gLastError.get());
    if (!ShowCMP(3)) Failed(gLastError.get());
    // Only colours and notes are renewed; the values in the grid and their edit marks stay, as the
    // array itself was not written.
    PaintAreas();
    ShowInfo(1, false, report);
}

void TCapCmp_F::bbDownAryClick() {
    ShowInfo(1, false, Txt(31, "Downloading!  Please wait ....."));
    std::string err;
    std::int32_t written = 0;
    // The grid's texts are passed, not the model's values. The count in written is used even when
    // the call fails.
    const bool ok = CcWriteDataArray(
        model, GridValues(), [](const std::string& note) { ShowMsg(note); }, written, err);
    // The rows that reached the drive lose their edit mark.
    m_filling = true;
    // Runs before the result is checked, so a partly finished write is shown as such: if 100 rows
    // were written before a failure, rows 0 to 99 lose the mark and the later ones keep theirs.
    for (int r = 0; r < written && r < sgDataAry->rowCount(); ++r)
        if (QTableWidgetItem* l = sgDataAry->item(r, 0)) l->setText(Q(CcLabel(r)));
    m_filling = false;
    if (!ok) return Failed(Txt(34, "Wirte Failed!") + "\n" + err);
    ShowInfo(1, false, Txt(10, "Write OK!"));
}

// True means that the burn was started, not that it succeeded; the outcome is reported by
// Timer2Timer. False covers a burn already running, a refused question and a failed start.
bool TCapCmp_F::bbBurnToROMClick() {
    if (bBurnRunning) return false;
    if (!Ask(Txt(48, "Burn table data?"), gProductTitle.get())) return false;
    std::string err;
    const bool lossSaid = LinkLossSaid();
    if (!CcBurnStart(model.DevId, err)) {
        DriveFailed(Txt(47, "Burn Data Array Failed!") + " : \n" + err, lossSaid);
        return false;
    }
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The state is set before the timer starts, because the first tick already reads the start
    // time and the done flag.
    bBurnDone = false;
    bBurnRunning = true;
    dwBurnStart = std::chrono::steady_clock::now();
    bbBurnToROM->setEnabled(false);
    Timer2.start();
    return true;
}

// One tick of a running burn: it either ends the burn, by success or time-out, or moves the bar on
// and, after a first waiting time, asks the drive.
void TCapCmp_F::Timer2Timer() {
    // Keeps a tick from entering while an earlier one is still at work, which can happen if a call
    // in it lets events be processed.
    if (m_inTimer2) return;
    m_inTimer2 = true;
    const auto elapsed = std::chrono::steady_clock::now() - dwBurnStart;
    if (elapsed >= std::chrono::milliseconds(kCcBurnTimeoutMs) || bBurnDone) {
        ProgressBar1->setValue(ProgressBar1->maximum());
        // Stopped before the message, so that no further ticks arrive while it is shown.
        Timer2.stop();
        // The done flag decides the text, so a burn found finished just before the time limit is
        // still reported as a success.
        if (bBurnDone)
            ShowMsg(Txt(46, "Burn Data Array OK!"));
        else
            ShowMsg(Txt(47, "Burn Data Array Failed!") + " Time out=" + "1");
        ProgressBar1->hide();
        setEnabled(true);
        bBurnRunning = false;
        bbBurnToROM->setEnabled(true);
        m_inTimer2 = false;
        return;
    }
    // The whole window is locked while the burn runs; the ending branch above unlocks it.
    setEnabled(false);
    int v = ProgressBar1->value() + 6;
    // The bar shows time passing, not real progress. It climbs in steps of 6 to 84; then 90
    // exceeds 88 and becomes 85, and each later tick gives 91 and again 85. Only the ending branch
    // fills it.
    if (v > 88) v = 85;
    ProgressBar1->setValue(v);
    if (elapsed >= std::chrono::milliseconds(kCcBurnPollAfterMs)) {
        bool done = false;
        std::string err;
        // A failed poll does not end the burn: it is logged, the window is enabled until the next
        // tick, and polling goes on until success or the time-out.
        if (!CcBurnPoll(done, err)) {
            setEnabled(true);
            Log(err);
        } else if (done) {
            // Only noted here; the next tick sees the flag and finishes.
            bBurnDone = true;
        }
    }
    m_inTimer2 = false;
}

void TCapCmp_F::bbCMP_CreakeClick() {
    stP558->setText(edP558->text());
    std::int32_t n = 0;
    if (!CcParseInt(S(edP558->text()), n)) return Failed(NotAnInteger(edP558->text()));
    // The table is shown only if it could be set up with n elements; whichever step fails, its
    // reason is taken from gLastError.
    if (!InitCMPAry(n) || !ShowCMP(2)) Failed(gLastError.get());
}

void TCapCmp_F::tbPWClick() {
    const bool lossSaid = LinkLossSaid();
    // The device is asked anew, so the check below applies to the drive connected now and not to
    // the one from an earlier command.
    if (!GetDeviceInfo(2, &model.DevId)) return DriveFailed(gLastError.get(), lossSaid);
    if (model.DevId.DeviceTypeCode() != DEV_R7) return ShowMsg(Txt(14, "The connected device is NOT KIVO-R7 device!"));
    // A callback that is set takes precedence over the parameter form; with neither present
    // nothing opens.
    if (openParaDlg)
        openParaDlg(110);
    else if (ParaForm_F)
        ParaForm_F->OpenParaDlg(110);
}

// The field can be edited only while the box is ticked; its text is kept either way.
void TCapCmp_F::cbP539X1Click() { edP576->setEnabled(cbP539X1->isChecked()); }

// ---------------------------------------------------------------- shared reads

void TCapCmp_F::RangeLabels(const std::string& text) {
    stP536_range->setText(Q(text));
    stP556_range->setText(Q(text));
}

// Labels change only after a successful read; on failure they keep the old range and the reason is
// in gLastError. The count label follows only with resize, because only then does the table take a
// new size.
bool TCapCmp_F::Get_CAP_Data(int mode, bool resize) {
    std::string range, err;
    if (!CcReadCap(model, mode, resize, range, err)) {
        gLastError = err;
        return false;
    }
    RangeLabels(range);
    if (resize) stP538->setText(QString::number(model.nTotCapNo));
    return true;
}

bool TCapCmp_F::Get_CMP_Data(int mode, bool resize) {
    std::string range, err;
    if (!CcReadCmp(model, mode, resize, range, err)) {
        gLastError = err;
        return false;
    }
    RangeLabels(range);
    if (resize) stP558->setText(QString::number(model.nTotCmpNo));
    return true;
}

// The line is filled for success and failure alike, so gLastError holds a report even after a
// write that went through; callers must go by the return value. The info line is replaced, with
// kind 1 for success and 2 for failure.
bool TCapCmp_F::DownloadPara(int group, int index, const std::string& text) {
    std::string line;
    const bool ok = CcDownloadPara(model, group, index, text, line);
    gLastError = line;
    ShowInfo(ok ? 1 : 2, false, line);
    return ok;
}

}  // namespace kivo
