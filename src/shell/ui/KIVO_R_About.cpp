/*
 * Builds the about box as a picture beside a table of version rows and keeps pointers to the three
 * value cells that are filled from program state. The constructor writes the version and build
 * texts known at that time. On activation the driver and version cells are refreshed, and the
 * version text is stored back in gSoftwareVersionText for its other readers.
 */
#include "shell/ui/KIVO_R_About.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/PortList.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/Globals.h"
#include "shell/ui/Pictures.h"

namespace kivo {

std::string UsbDriverVersion() { return GetUSBDriverState().version; }

TKIVO_R_About_F::TKIVO_R_About_F(QWidget* parent) : QDialog(parent) {
    // The object name serves as caption section when LoadCaptions runs on this dialog, and the
    // names given below are its keys.
    setObjectName("KIVO_R_About_F");
    setWindowTitle("Norva KIVO RX-GUI Series - KIVO-R7 Series");
    auto* outer = new QHBoxLayout(this);
    auto* side = new QLabel(this);
    side->setObjectName("imgSide");
    side->setPixmap(QPixmap::fromImage(LoadIconJpeg("About.jpg")));
    outer->addWidget(side);

    auto* right = new QVBoxLayout;
    outer->addLayout(right);
    auto* head = new QLabel("Norva KIVO RX-GUI Series ", this);
    head->setObjectName("lbSeries");
    QFont f = head->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    head->setFont(f);
    right->addWidget(head);
    auto* ver = new QLabel("Version : V4", this);
    ver->setObjectName("lbVersion");
    right->addWidget(ver);
    auto* name = new QLabel("KIVO_Soft", this);
    name->setObjectName("lbProgram");
    right->addWidget(name);

    auto* group = new QGroupBox(this);
    group->setObjectName("gbVersions");
    auto* grid = new QGridLayout(group);
    const struct {
        const char* caption;
        const char* value;
    } rows[] = {{"KIVO-Soft", nullptr}, {"Keypad Flasher", "N/A"}, {"DSP Flasher", "N/A"}, {"HELP ENG", "4.03"},
                {"HELP CHT", "4.01"},   {"HELP CHS", "4.01"},      {"Build", nullptr},     {"USB Driver", "-"}};
    // Runs on across both columns: row r gets 2r + 1 for the caption and 2r + 2 for the value. Row
    // 6 therefore holds StaticText13 and StaticText14. Inserting a row shifts the later names and
    // the row numbers tested below.
    int n = 1;
    for (int r = 0; r < 8; ++r) {
        auto* cap = new TStaticText(rows[r].caption, group);
        cap->setObjectName(QString("StaticText%1").arg(n++));
        cap->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A null value marks a cell that is filled after the loop; the "-" of the driver row
        // stands until the first activation.
        auto* val = new TStaticText(rows[r].value ? QString(rows[r].value) : QString(), group);
        val->setObjectName(QString("StaticText%1").arg(n++));
        val->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        val->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(cap, r, 0);
        grid->addWidget(val, r, 1);
        if (r == 0) StaticText2 = val;
        if (r == 6) StaticText14 = val;
        if (r == 7) StaticText16 = val;
    }
    StaticText2->setText(Q(gSoftwareVersionText.get()));
    // The build text is read only here, so it has to be set before the box is constructed;
    // FormActivate does not renew it.
    StaticText14->setText(Q(gBuildText.get()));
    right->addWidget(group);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("bbOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    right->addWidget(ok, 0, Qt::AlignRight);
}

void TKIVO_R_About_F::FormActivate() {
    // Asked anew at each activation, so a driver installed while the program runs shows up the
    // next time the box is activated.
    StaticText16->setText(Q(UsbDriverVersion()));
    const std::string text = BuildVersionText();
    StaticText2->setText(Q(text));
    gSoftwareVersionText = text;
}

bool TKIVO_R_About_F::event(QEvent* e) {
    // The event is not consumed: QDialog still has to do its own part of the activation.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

}  // namespace kivo
