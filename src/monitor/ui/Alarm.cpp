#include "monitor/ui/Alarm.h"

#include <QCheckBox>
#include <QTimer>

#include "monitor/Encoder_ds.h"
#include "shell/ui/MainGod.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "link/ComLock.h"
#include "monitor/Alarm_ds.h"
#include "platform/ini/MemIniFile.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

namespace {

constexpr int kHelpTopic = 770;

// Data cells of the alarm grid: word-wrapped and vertically centred; a row is
// as tall as its tallest text + 5 pixels (at least the default height).
class WrapDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() == 0 || index.column() == 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        p->fillRect(option.rect, selected ? QColor(0x5B, 0x73, 0x5F) : pal.color(QPalette::Base));
        p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                    index.data().toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* view = qobject_cast<const QTableWidget*>(parent());
        const int w = view ? view->columnWidth(index.column()) : option.rect.width();
        const QRect r = option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, w - 4), 100000), Qt::TextWordWrap,
                                                        index.data().toString());
        return {w, std::max(20, r.height() + 5)};
    }
};

}  // namespace

QTableWidget* MakeAlarmGrid(QWidget* parent, const char* name, int cols, int rows) {
    auto* g = new QTableWidget(rows, cols, parent);
    g->setObjectName(name);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setDefaultSectionSize(120);
    // The last column takes the room the others leave, however wide the window.
    g->horizontalHeader()->setStretchLastSection(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

namespace {

QLabel* Boxed(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Box);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel* Heading(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

TAlarm_f::TAlarm_f(QWidget* parent) : QWidget(parent) {
    setObjectName("Alarm_f");
    setAttribute(Qt::WA_DeleteOnClose);
    BuildForm();
    Device.Clear();
    m_texts = std::make_unique<CMemIniFile>(ProgramFile("AlarmInf.ini"));
    for (const char* name : kAlarmSeriesNames) cbType->addItem(name);
    cbType->setCurrentIndex(-1);
    cbTypeChange();
    SetFormOpen(FormId::Alarm, true);
}

TAlarm_f::~TAlarm_f() { FormClose(); }

void TAlarm_f::BuildForm() {
    setWindowTitle("Drive Alarm Information");
    // The pages scroll when the window area is lower than they are (the
    // message pane open on a laptop screen).
    auto* outer = new QVBoxLayout(ScrollingContent(this));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setStyleSheet("QTabBar::tab { min-width: 120px; }");
    outer->addWidget(PageControl1, 1);

    tbAlarm = new QWidget;
    tbAlarm->setObjectName("tbAlarm");
    auto* a = new QGridLayout(tbAlarm);
    stALEcode = Heading(tbAlarm, "stALEcode", "Alarm Number");
    stALEname = Heading(tbAlarm, "stALEname", "Alarm Name");
    stALEcontent = Heading(tbAlarm, "stALEcontent", "Alarm Content");
    stCode = Boxed(tbAlarm, "stCode");
    stName = Boxed(tbAlarm, "stName");
    stCont = Boxed(tbAlarm, "stCont");
    imgAlarm = new QLabel(tbAlarm);
    imgAlarm->setObjectName("imgAlarm");
    imgAlarm->setScaledContents(true);
    imgAlarm->setFixedSize(160, 120);
    btAlarmReset = new QPushButton("Reset", tbAlarm);
    btAlarmReset->setObjectName("btAlarmReset");
    bbShow = new QPushButton("Show", tbAlarm);
    bbShow->setObjectName("bbShow");
    a->addWidget(stALEcode, 0, 0);
    a->addWidget(stCode, 0, 1);
    a->addWidget(stALEname, 1, 0);
    a->addWidget(stName, 1, 1);
    a->addWidget(stALEcontent, 2, 0);
    a->addWidget(stCont, 2, 1);
    a->addWidget(imgAlarm, 0, 2, 3, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btAlarmReset);
    buttons->addWidget(bbShow);
    buttons->addStretch();
    a->addLayout(buttons, 0, 3, 3, 1);
    sgAlarm = MakeAlarmGrid(tbAlarm, "sgAlarm", 4, 11);
    sgAlarm->setItemDelegate(new WrapDelegate(sgAlarm));
    sgAlarm->viewport()->installEventFilter(this);
    a->addWidget(sgAlarm, 3, 0, 1, 4);
    a->setRowStretch(3, 1);
    a->setColumnStretch(1, 1);
    PageControl1->addTab(tbAlarm, "Alarm");

    tbHistory = new QWidget;
    tbHistory->setObjectName("tbHistory");
    auto* h = new QVBoxLayout(tbHistory);
    h->setContentsMargins(0, 0, 5, 0);
    sgALMhistory = MakeAlarmGrid(tbHistory, "sgALMhistory", 4, 6);
    h->addWidget(sgALMhistory);
    PageControl1->addTab(tbHistory, "History Alarm");
    BuildEncPages();

    auto* search = new QHBoxLayout;
    lbSerAlarm = Heading(this, "lbSerAlarm", "Search Alarm Code:");
    cbType = new QComboBox(this);
    cbType->setObjectName("cbType");
    lb0x = Heading(this, "lb0x", "ALE : ");
    Edit1 = new QLineEdit("1", this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(6);
    BitBtn1 = new QPushButton("Help", this);
    BitBtn1->setObjectName("BitBtn1");
    search->addWidget(lbSerAlarm);
    search->addWidget(cbType);
    search->addWidget(lb0x);
    search->addWidget(Edit1);
    search->addStretch();
    search->addWidget(BitBtn1);
    outer->addLayout(search);
    resize(720, 560);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(bbShow, &QPushButton::clicked, this, [this] { bbShowClick(); });
    connect(btAlarmReset, &QPushButton::clicked, this, [this] { btAlarmResetClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(cbType, &QComboBox::activated, this, [this] { cbTypeChange(); });
}

void TAlarm_f::SetCell(QTableWidget* g, int row, int col, const std::string& text) {
    QTableWidgetItem* it = g->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        if (row == 0 || col == 0) it->setFlags(Qt::ItemIsEnabled);
        g->setItem(row, col, it);
    }
    it->setText(Q(text));
}

void TAlarm_f::SelectEntry(int entry) {
    const QSignalBlocker block(cbType);
    cbType->setCurrentIndex(entry);
}

// ---------------------------------------------------------------- life cycle

void TAlarm_f::FormActivate() {
    if (m_busy || m_closed) return;
    LoadCaptions(this);
    InitGrids();
    InitEncGrid("Error Group %02d");
    ShowEncPages();
    RefreshPage();
}

void TAlarm_f::FormClose() {
    if (m_closed) return;
    m_closed = true;
    // A table read in progress ends here and lets the port go.
    if (Timer1) Timer1->stop();
    if (m_encStep) m_encStep->stop();
    m_encJob.reset();
    m_encBusy = false;
    m_texts.reset();
    SetFormOpen(FormId::Alarm, false);
}

void TAlarm_f::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

void TAlarm_f::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PageControl1Resize();
}

// ---------------------------------------------------------------- grids

void TAlarm_f::InitGrids() {
    {
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(0);
    }
    SetCell(sgAlarm, 0, 1, S(GetFormMsg(this, 201, "Alarm Reason")));
    SetCell(sgAlarm, 0, 2, S(GetFormMsg(this, 202, "Alarm Check")));
    SetCell(sgAlarm, 0, 3, S(GetFormMsg(this, 203, "Alarm Handle")));
    SetCell(sgAlarm, 0, 0, "");
    for (int r = 1; r <= 10; ++r) SetCell(sgAlarm, r, 0, std::string(1, static_cast<char>(64 + r)));
    sgAlarm->setColumnWidth(0, 12);
    PageControl1Resize();

    SetCell(sgALMhistory, 0, 0, "");
    SetCell(sgALMhistory, 0, 1, S(GetFormMsg(this, 204, "Alarm Code")));
    SetCell(sgALMhistory, 0, 2, S(GetFormMsg(this, 205, "Alarm Name")));
    SetCell(sgALMhistory, 0, 3, S(GetFormMsg(this, 206, "Alarm Content0")));
    for (int r = 1; r <= 5; ++r) SetCell(sgALMhistory, r, 0, std::to_string(r));
    // 10, 60 and 100 pixels, or what a heading needs in this font.
    const QFontMetrics fm(sgALMhistory->font());
    auto fit = [&](int c, int least) {
        const QTableWidgetItem* it = sgALMhistory->item(0, c);
        return std::max(least, it ? fm.horizontalAdvance(it->text()) + 12 : least);
    };
    const int w1 = fit(1, 60), w2 = fit(2, 100);
    sgALMhistory->setColumnWidth(0, std::max(10, fm.horizontalAdvance("5") + 10));
    sgALMhistory->setColumnWidth(1, w1);
    sgALMhistory->setColumnWidth(2, w2);
    sgALMhistory->setColumnWidth(3, std::max(fit(3, 60), sgALMhistory->width() - 20 - w1 - w2));

    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 3; ++c) SetCell(sgAlarm, r, c, "");
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 3; ++c) SetCell(sgALMhistory, r, c, "");
    sgAlarm->resizeRowsToContents();
}

void TAlarm_f::PageControl1Resize() {
    if (!sgAlarm) return;
    // Columns 1 to 3 share the grid's room; the last one takes what the
    // division leaves.
    const int w = std::max(30, (sgAlarm->viewport()->width() - sgAlarm->columnWidth(0)) / 3);
    for (int c = 1; c <= 2; ++c) sgAlarm->setColumnWidth(c, w);
    sgAlarm->resizeRowsToContents();
}

bool TAlarm_f::eventFilter(QObject* o, QEvent* e) {
    // The grid gets its new size after the window's own resize: its columns follow the grid.
    if (sgAlarm && o == sgAlarm->viewport() && e->type() == QEvent::Resize) PageControl1Resize();
    return QWidget::eventFilter(o, e);
}

void TAlarm_f::ClearTexts() {
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 3; ++c) {
            SetCell(sgAlarm, r, c, "");
            SetCell(sgALMhistory, r, c, "");
        }
    stCode->clear();
    stName->clear();
    stCont->clear();
    sgAlarm->resizeRowsToContents();
}

void TAlarm_f::PageControl1Change() {
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 3; ++c) {
            SetCell(sgAlarm, r, c, "");
            SetCell(sgALMhistory, r, c, "");
        }
    if (PageControl1->currentIndex() == 0)
        ReadCurrentAlarm();
    else if (PageControl1->currentIndex() == 1)
        ReadAlarmHistory();
}

void TAlarm_f::RefreshPage() {
    if (PageControl1->currentIndex() == 1)
        ReadAlarmHistory();
    else
        ReadCurrentAlarm();
}

// ---------------------------------------------------------------- drive

void TAlarm_f::ReadCurrentAlarm() {
    std::string error;
    std::int16_t code = CurrentCode;
    m_busy = true;
    if (!ReadCurrentAlarmCode(Device, code, error)) {
        ClearTexts();
        SelectEntry(6);
        ShowMsg(error);
        m_busy = false;
        return;
    }
    m_busy = false;
    CurrentCode = code;
    SelectEntry(AlarmEntryForCurrent(Device));
    ShowAlarmText(std::to_string(code));
    stCode->setText(Q(FormatCurrentAlarmCode(Device, code)));
}

void TAlarm_f::ReadAlarmHistory() {
    std::array<ALARM_HISTORY_ENTRY, 5> entries;
    std::string error;
    m_busy = true;
    const bool ok = ReadAlarmHistoryCodes(Device, entries, error);
    m_busy = false;
    if (!ok) {
        m_busy = true;
        ShowMsg(error);
        m_busy = false;
        return;
    }
    const std::string prefix = AlarmHistoryPrefix(Device);
    SelectEntry(AlarmEntryForHistory(Device));
    const std::string l = std::to_string(gLanguage.load());
    for (int i = 0; i < 5; ++i) {
        if (!entries[i].read) continue;
        const std::string section = prefix + std::to_string(entries[i].code);
        SetCell(sgALMhistory, i + 1, 1, FormatHistoryAlarmCode(Device, entries[i].code));
        SetCell(sgALMhistory, i + 1, 2, m_texts ? m_texts->ReadString(section, "Name" + l, "") : "");
        SetCell(sgALMhistory, i + 1, 3, m_texts ? m_texts->ReadString(section, "Content" + l, "") : "");
    }
}

void TAlarm_f::ShowAlarmText(const std::string& code) {
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 3; ++c) SetCell(sgAlarm, r, c, "");
    stName->clear();
    stCont->clear();
    const std::string section = AlarmCurrentPrefix(Device, code) + code;

    const std::string picture = AlarmPicturePath(Device, code);
    RGB_IMAGE img;
    if (!picture.empty() && DecodeJpegFile(picture, img, nullptr)) {
        const QImage q(img.rgb.data(), img.width, img.height, 3 * img.width, QImage::Format_RGB888);
        imgAlarm->setPixmap(QPixmap::fromImage(q.copy()));
    } else {
        imgAlarm->clear();
    }

    ALARM_TEXTS t;
    if (m_texts) t = ReadAlarmTexts(*m_texts, section, gLanguage.load());
    stCode->setText("---");
    stName->setText(Q(t.name));
    stCont->setText(Q(t.content));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) SetCell(sgAlarm, r + 1, c + 1, t.causes[r][c]);
    sgAlarm->resizeRowsToContents();
}

// ---------------------------------------------------------------- buttons

void TAlarm_f::bbShowClick() {
    sgAlarm->verticalHeader()->setDefaultSectionSize(20);
    if (PageControl1->currentIndex() == 0)
        ReadCurrentAlarm();
    else if (PageControl1->currentIndex() == 1)
        ReadAlarmHistory();
}

void TAlarm_f::btAlarmResetClick() {
    std::string error;
    m_busy = true;
    const bool ok = ResetDriveAlarm(Device, error);
    if (!ok) {
        ClearTexts();
        ShowMsg(error);
        m_busy = false;
        return;
    }
    m_busy = false;
    bbShowClick();
}

void TAlarm_f::BitBtn1Click() { OpenHelpTopic(kHelpTopic); }

void TAlarm_f::Edit1Change() {
    sgAlarm->verticalHeader()->setDefaultSectionSize(20);
    {
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(0);
    }
    int code = 0;
    std::string error;
    switch (ParseAlarmSearch(cbType->currentIndex(), S(Edit1->text()), Device, code, error)) {
    case AlarmSearch::Show: ShowAlarmText(std::to_string(code)); break;
    case AlarmSearch::NoNumber: Log(error); break;
    case AlarmSearch::Nothing: break;
    }
}

void TAlarm_f::cbTypeChange() {
    lb0x->setText(AlarmSeriesHex(cbType->currentIndex()) ? "ALE : 0x" : "ALE : ");
    Edit1Change();
}

// ---------------------------------------------------------------- main window

TAlarm_f* OpenAlarmWindow(TMain_F& main) {
    const bool existed = FormOpen(FormId::Alarm);
    TAlarm_f* form = OpenActivatedToolWindow<TAlarm_f>(main, FormId::Alarm);
    if (!form || existed) return form;
    // As large as its page needs (the search row at its foot included).
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) SizeToolWindowToContent(sub);
    TMainGod_F* god = main.godDialog();
    form->EncRWEnabled = [god] { return god && god->cbEncRW && god->cbEncRW->isChecked(); };
    // The developer dialog's OK shows or hides the encoder tool pages at once.
    if (god) QObject::connect(god, &QDialog::accepted, form, [form] { form->ShowEncPages(); });
    form->ShowEncPages();
    return form;
}

void ConnectAlarm(TMain_F& main) {
    main.openAlarm = [&main] { OpenAlarmWindow(main); };
}

}  // namespace kivo
