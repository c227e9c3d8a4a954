// The capture/compare page's settings sheet: a category list with the
// capture and the compare category, whose controls stand beside their rows.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "motion/ui/CapCmp.h"
#include "motion/ui/CategoryList.h"
#include "shell/ui/Controls.h"

namespace kivo {

namespace {

// Returns the pointer with its own type, so a widget can be created, named and assigned to a
// member in one expression.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// The width is fixed so that the row's stretch, not the edit, takes up the spare space.
QLineEdit* Edit(const char* name, int width = 80) {
    auto* e = Named(new QLineEdit, name);
    e->setFixedWidth(width);
    return e;
}

QLabel* Label(const char* name, const char* text) { return Named(new QLabel(text), name); }
QPushButton* Button(const char* name, const char* text) { return Named(new QPushButton(text), name); }
QCheckBox* Check(const char* name, const char* text) { return Named(new QCheckBox(text), name); }

TRadioGroup* Radio(const char* name, const char* title, const QStringList& items) {
    auto* g = Named(new TRadioGroup, name);
    g->setTitle(title);
    g->setItems(items);
    // Set after the items, because the index refers to an entry of that list; each group thus
    // starts on its first entry.
    g->setItemIndex(0);
    return g;
}

// The order is part of the protocol with the drive: the item index goes into the control word as
// Y, and the write handlers compare it with 0 and 3. New or moved entries would change the values
// sent.
const QStringList kAxle = {"0 : Capture Disable", "1 : AUX ENC", "2 : Pulse Cmd", "3 : Main ENC"};
const QStringList kLogic = {"0 : NO", "1 : NC"};

}  // namespace

// Builds both categories as eleven rows each, places the controls beside the row buttons and then
// hides the rows that stayed empty. It also assigns the control pointers that the page's other
// methods use, so it has to run before them.
void TCapCmp_F::BuildCapCmpSheet() {
    auto* lay = new QVBoxLayout(paSheet);
    lay->setContentsMargins(0, 0, 0, 0);
    cbCAPCMP = Named(new TCategoryList(paSheet), "cbCAPCMP");
    lay->addWidget(cbCAPCMP);
    const char* const capRows[] = {"P5-36 : Capture Array Start Address", "P5-37 : Capture counter ",
                                   "P5-38 : Capture amount", "P5-39 : Capture Enable Control"};
    const char* const cmpRows[] = {"P5-56 : Compare Array Start Address", "P5-57 : Compare counter",
                                   "P5-58 : Compare amount", "P5-59 : Compare Enable Control"};
    const char* const* rows[2] = {capRows, cmpRows};
    cbCAPCMP->addCategory("Capture Parameters Setting");
    cbCAPCMP->addCategory("Compare Parameters Setting");
    // Set before the buttons are added; the list remembers the width and gives it to each button
    // created later.
    cbCAPCMP->setButtonWidth(270);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 11; ++i) {
            // Only rows 0 to 3 have captions. The test on i also keeps the index inside the
            // four-entry arrays, as the loop runs to 10.
            QToolButton* b = cbCAPCMP->addButton(c, i < 4 ? rows[c][i] : "");
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
            b->setMinimumHeight(30);
            // A row without its own caption carries controls that have
            // theirs (or only spacing): no blank button, the column stays.
            if (i >= 4) {
                QSizePolicy keep = b->sizePolicy();
                // A hidden button normally gives up its place in the layout. Retaining its size
                // keeps the 270 pixel column, so controls in rows without a caption line up with
                // those above.
                keep.setRetainSizeWhenHidden(true);
                b->setSizePolicy(keep);
                b->hide();
            }
        }
    // Widgets appear in a row from left to right in the order of these calls, and the row becomes
    // their parent.
    auto beside = [this](int c, int i, QWidget* w) { cbCAPCMP->addBeside(c, i, w); };

    // Capture.
    beside(0, 0, edP536 = Edit("edP536"));
    beside(0, 0, stP536_range = Label("stP536_range", "(0~799)"));
    beside(0, 1, edP537 = Edit("edP537"));
    beside(0, 2, edP538 = Edit("edP538"));
    beside(0, 2, stP538 = Label("stP538", "1"));
    beside(0, 2, bbCAP_OK = Button("bbCAP_OK", "OK"));
    bbCAP_OK->hide();
    gbP539X = Named(new QGroupBox("X : Capture Options"), "gbP539X");
    // The layout belongs to the group box, so the widgets added to it become children of the box
    // and are enabled or disabled along with it.
    auto* x = new QHBoxLayout(gbP539X);
    x->addWidget(cbP539X1 = Check("cbP539X1", "X1"));
    x->addWidget(edP576 = Edit("edP576"));
    x->addWidget(cbP539X2 = Check("cbP539X2", "X2"));
    x->addWidget(cbP539X3 = Check("cbP539X3", "X3"));
    beside(0, 3, gbP539X);
    beside(0, 6, rgP539Y = Radio("rgP539Y", "P5-39 Y : axle source", kAxle));
    beside(0, 8, rgP539Z = Radio("rgP539Z", "P5-39 Z : Trigger Logic", kLogic));
    beside(0, 9, stP539U = Label("stP539U", "P5-39 U : Trigger Time Interval "));
    beside(0, 9, edP539U = Edit("edP539U", 50));
    beside(0, 9, stP539U_unit = Label("stP539U_unit", "(0~15ms)"));
    beside(0, 10, bbCAPon = Button("bbCAPon", ""));
    beside(0, 10, stCapStatus = Label("stCapStatus", "CAP Disabled"));
    beside(0, 10, bbWriteCAP = Button("bbWriteCAP", "Write CAP Pars"));
    beside(0, 10, cbCAPonline = Check("cbCAPonline", "Eable CAP ON-Line Operation"));
    beside(0, 10, bbReadCAP = Button("bbReadCAP", "Read CAP Pars"));

    // Compare.
    beside(1, 0, edP556 = Edit("edP556"));
    beside(1, 0, stP556_range = Label("stP556_range", "(0~799)"));
    beside(1, 1, edP557 = Edit("edP557"));
    beside(1, 2, edP558 = Edit("edP558"));
    beside(1, 2, stP558 = Label("stP558", "1"));
    beside(1, 2, bbCMP_Creake = Button("bbCMP_Creake", "Create"));
    gbP559X = Named(new QGroupBox("P5-59 X : Compare Options"), "gbP559X");
    auto* cx = new QHBoxLayout(gbP559X);
    cx->addWidget(cbP559X1 = Check("cbP559X1", "X1"));
    cx->addWidget(cbP559X2 = Check("cbP559X2", "X2"));
    beside(1, 3, gbP559X);
    // Uses the same list as the capture side, so its first entry also reads "0 : Capture Disable"
    // here, and index 0 is the one for which P5-57 is not sent.
    beside(1, 5, rgP559Y = Radio("rgP559Y", "P5-59 Y : axle source", kAxle));
    beside(1, 7, rgP559Z = Radio("rgP559Z", "P5-59 Z : Trigger Logic", kLogic));
    beside(1, 8, stP559CBA = Label("stP559CBA", "P5-59 CBA :  Output pulse (ms)"));
    beside(1, 8, edP559CBA = Edit("edP559CBA", 60));
    beside(1, 8, stP559CBA_unit = Label("stP559CBA_unit", "(1~4095)"));
    beside(1, 10, bbCMPon = Button("bbCMPon", ""));
    beside(1, 10, stCmpStatus = Label("stCmpStatus", "CMP Disabled"));
    beside(1, 10, bbReadCMP = Button("bbReadCMP", "Read CMP Pars"));
    beside(1, 10, bbWriteCMP = Button("bbWriteCMP", "Write CMP Pars"));
    beside(1, 10, cbCMPonline = Check("cbCMPonline", "Enable Immediately Upgrade"));

    // Rows that hold nothing are left out of sight.
    for (int c = 0; c < 2; ++c)
        for (int i = 4; i < 11; ++i)
            if (QWidget* r = cbCAPCMP->row(c, i); r && r->layout() && r->layout()->count() <= 2) r->hide();

    // Uses clicked, which is emitted for the user's clicks but not for setChecked(), so filling
    // the sheet from the program does not run this handler.
    connect(cbP539X1, &QCheckBox::clicked, this, [this] { cbP539X1Click(); });
    connect(bbCMP_Creake, &QPushButton::clicked, this, [this] { bbCMP_CreakeClick(); });
}

}  // namespace kivo
