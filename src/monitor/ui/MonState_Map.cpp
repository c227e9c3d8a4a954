// The status monitor's R7 editors: the eight block-data mapping rows, the five
// status register selections, and the page change that reads them from the
// drive.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdlib>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "monitor/MonThread.h"
#include "monitor/ui/MonState.h"
#include "monitor/ui/OffThread.h"
#include "platform/text/TextUtil.h"
#include "params/Para_ds.h"
#include "params_ui/ParaSetRules.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

// Each of the five selections fills two registers: the first four take 34 to 41, and the fifth
// starts at 34 + 8 = 42. bbWriteP017sClick writes them as these two stretches, so the two numbers
// must stay 8 apart.
constexpr std::uint16_t kRegSel = 34, kRegSel4 = 42;
constexpr int kSelectionLimit = 123;  // the highest monitor code a selection list offers

// The number between the first "[" and the first "]" of `text` (trimmed).
bool BracketNumber(const std::string& text, int& out) {
    // Only the first bracket of each kind counts, so "] [3]" fails because its "]" comes first.
    // "Name [ 12 ]" gives 12, while "[12a]" and "[]" give false. `out` keeps its value on failure.
    const auto b = text.find('['), e = text.find(']');
    if (b == std::string::npos || e == std::string::npos || e < b) return false;
    const std::string inner = Trim(text.substr(b + 1, e - b - 1));
    char* end = nullptr;
    const long v = inner.empty() ? 0 : std::strtol(inner.c_str(), &end, 10);
    // The empty text is tested before `*end`, because strtol was not called for it and `end` is
    // still null.
    if (inner.empty() || *end != '\0') return false;
    out = static_cast<int>(v);
    return true;
}

void FillNumbers(QComboBox* box, int count) {
    // The text is taken before clear(), since clearing and adding items changes the edit line. A
    // count of 4 gives the items 0 to 3. The change signals fire during the refill, so cbMapChange
    // can run before the list is complete.
    const QString text = box->currentText();
    const bool editable = box->isEditable();
    box->clear();
    for (int i = 0; i < count; ++i) box->addItem(QString::number(i));
    if (editable) box->setEditText(text);  // what the user typed stays
}

// A position past the end of the list becomes -1, which is no choice at all, so a number the list
// does not hold is not shown as some other item.
void SetPosition(QComboBox* box, int pos) { box->setCurrentIndex(pos < box->count() ? pos : -1); }

}  // namespace

void TClickLabel::mousePressEvent(QMouseEvent* e) {
    // The handler runs before the label's own handling of the press, and a label without a handler
    // acts as a plain QLabel.
    if (OnClick) OnClick();
    QLabel::mousePressEvent(e);
}

// The controls that sit beside the buttons of categories 1 and 2; the items
// and their widgets were made anew by the table choice.
void TMonState_F::BuildMapControls() {
    QTreeWidgetItem* blocks = cbMonItem->topLevelItem(1);
    QTreeWidgetItem* status = cbMonItem->topLevelItem(2);
    // With either category missing no controls are made at all, and the members keep what they
    // held.
    if (!blocks || !status) return;
    auto combo = [](QWidget* parent, const QString& name, bool editable, int width) {
        auto* c = new TDropCombo(parent);
        c->setObjectName(name);
        c->setEditable(editable);
        c->setFixedWidth(width);
        return c;
    };
    auto label = [](QWidget* parent, const QString& name, const QString& text) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    for (int r = 0; r < 8 && r < blocks->childCount(); ++r) {
        TMapRow& m = MapRow[static_cast<std::size_t>(r)];
        const QString n = QString::number(r + 1);
        // The box has no parent until setItemWidget gives it to the tree, which owns it from then
        // on. The controls are children of the box and are deleted with it.
        m.box = new QWidget;
        auto* l = new QHBoxLayout(m.box);
        l->setContentsMargins(0, 0, 0, 0);
        m.stMapH = label(m.box, "stMap" + n + "H", r == 0 ? "High Word Item P:" : "High Word Item");
        m.cbMapG = combo(m.box, "cbMapG_" + n, true, 56);
        m.stBarH = label(m.box, "stBarH" + n, "-");
        m.cbMapP = combo(m.box, "cbMapP_" + n, true, 62);
        m.stMapL = label(m.box, "stMap" + n + "L", r == 0 ? "Low Word Item P:" : "Low Word Item");
        m.cbMapLG = combo(m.box, "cbMapLG_" + n, true, 56);
        m.stBarL = label(m.box, "stBarL" + n, "-");
        m.cbMapLP = combo(m.box, "cbMapLP_" + n, true, 62);
        m.cbM32 = new QCheckBox("32bit", m.box);
        m.cbM32->setObjectName("cbM32_" + n);
        for (QWidget* w : std::initializer_list<QWidget*>{m.stMapH, m.cbMapG, m.stBarH, m.cbMapP, m.stMapL, m.cbMapLG,
                                                          m.stBarL, m.cbMapLP, m.cbM32})
            l->addWidget(w);
        // Connected only now, when the four lists and the check box of the row exist, because
        // cbMapChange uses all five. Picking an item and typing a text both lead there, and `r` is
        // captured by value since the loop goes on.
        for (TDropCombo* c : {m.cbMapG, m.cbMapP, m.cbMapLG, m.cbMapLP}) {
            connect(c, &QComboBox::currentIndexChanged, this, [this, r] { cbMapChange(r); });
            connect(c, &QComboBox::editTextChanged, this, [this, r] { cbMapChange(r); });
        }
        // The length of an item list depends on the group chosen beside it, so it is filled at the
        // moment it opens.
        m.cbMapP->OnDropDown = [this, r] { cbMapPDropDown(r, true); };
        m.cbMapLP->OnDropDown = [this, r] { cbMapPDropDown(r, false); };
        // clicked() comes from the user alone. The setChecked() calls in cbMapChange, cbM32Click
        // and ShowPage do not emit it, so they cannot start cbM32Click and copy the low word over
        // the high one.
        connect(m.cbM32, &QCheckBox::clicked, this, [this, r] { cbM32Click(r); });
        // One button serves all eight rows and merely sits in the fourth.
        if (r == 3) {
            bbUpdateMap = new QPushButton("Update", m.box);
            bbUpdateMap->setObjectName("bbUpdateMap");
            connect(bbUpdateMap, &QPushButton::clicked, this, [this] { bbUpdateMapClick(); });
            l->addWidget(bbUpdateMap);
        }
        l->addStretch(1);
        cbMonItem->setItemWidget(blocks->child(r), 1, m.box);
    }
    const char* names[5] = {"cbP017", "cbP018", "cbP019", "cbP020", "cbP021"};
    for (int k = 0; k < 5 && k < status->childCount(); ++k) {
        auto* box = new QWidget;
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        // Not editable, so the current text is either an item of the list or empty.
        // bbWriteP017sClick relies on this when it takes the number out of the brackets.
        cbP0[static_cast<std::size_t>(k)] = combo(box, names[k], false, 320);
        l->addWidget(cbP0[static_cast<std::size_t>(k)]);
        if (k == 2) {
            bbWriteP017s = new QPushButton("Update", box);
            bbWriteP017s->setObjectName("bbWriteP017s");
            connect(bbWriteP017s, &QPushButton::clicked, this, [this] { bbWriteP017sClick(); });
            l->addWidget(bbWriteP017s);
        }
        l->addStretch(1);
        cbMonItem->setItemWidget(status->child(k), 1, box);
    }
}

void TMonState_F::RefillSelectionLists() {
    // Before a table is chosen and its boxes are built there is nothing to refill.
    if (!m_table || !cbP0[0]) return;
    const IniStore cap = IniCaption();
    const std::string section = m_table.section;
    const auto items = MonitorItems(
        cap ? cap->ReadSection(section) : std::vector<std::string>{}, kSelectionLimit,
        [&](int n) { return GetCaptionMsg(section, n, "< Empty Item >"); }, nullptr);
    for (TDropCombo* box : cbP0) {
        // The choice is carried over by position and not by text, so it survives when the same
        // items come back with other captions. A position past the end of a shorter list leaves
        // the box without a choice.
        const int pos = box->currentIndex();
        box->clear();
        for (const SET_ITEM& it : items) box->addItem(Q(it.text));
        box->setCurrentIndex(pos < box->count() ? pos : -1);
    }
}

namespace {

// The selections, the mapping words and the group sizes of an R7, read on a
// thread of the pool under the COM-port lock.
MON_PAGE_READ ReadPage(const DeviceID& id, const R7MonConfig& config, bool pollFailing) {
    // This runs on a pool thread, so it touches no widget and no member of the window: it gets
    // copies and returns one result. In that result step 1 means the lock was not had, step 2 that
    // an access word was not had, and step 0 with `ok` false that the drive read itself failed.
    MON_PAGE_READ r;
    r.config = config;
    if (!LockCom(COMLOCK_MONITOR)) {
        r.step = 1;
        r.error = gLastError.get();
        r.portGone = LinkLossSaid();
        // The polling holds the lock while it waits for a drive that does not answer.
        r.silent = pollFailing && !r.portGone;
        return r;
    }
    r.ok = true;
    if (id.DeviceTypeCode() == DEV_R7) {
        std::uint16_t w = 0;
        const auto comm = GetComm();
        if (!ReadDriveAccessWord(kUnlockWord1Key, w) || !ReadDriveAccessWord(kUnlockWord2Key, w)) {
            r.step = 2;  // nothing is written while the pair is unset
            r.error = gLastError.get();
            r.ok = false;
        } else if (!comm || !ReadR7MonConfig(*comm, r.config)) {
            r.ok = false;
            r.error = gLastError.get();
            // These two tell a drive that stays silent from a port that has gone, and PageReadDone
            // picks its message and its way on by them.
            r.silent = comm && LinkNoAnswer(*comm);
            r.portGone = comm && LinkPortGone(*comm);
        }
    }
    // Each way on from the successful LockCom passes here. The return above it comes before the
    // lock is held and must not unlock.
    UnlockCom();
    return r;
}

}  // namespace

void TMonState_F::pcMonSetChange() {
    try {
        BuildGrid();
        const bool selection = pcMonSet->currentWidget() == tsSelItem;
        // Off-line, or on the other page, there is nothing to read, so the page is shown at once
        // from the Config already held.
        if (!selection || !gOnLine.load()) return ShowPage(selection, false);
        // The page answers at once; the drive's values follow from a thread
        // of the pool, however long the drive or the lock takes.
        const unsigned generation = ++m_pageGeneration;
        ++m_pageReads;
        stMonInf->setText(Q(std::string("Reading the selections from the drive ...")));
        // The id, the configuration and the polling state are copied here on the window's thread,
        // so the pool thread never reads members that may change meanwhile.
        RunOffThread(
            this, [id = m_id, config = Config, failing = m_pollFailing] { return ReadPage(id, config, failing); },
            [this, generation](const MON_PAGE_READ& r) { PageReadDone(generation, r); });
    } catch (const std::exception& e) {
        ShowMsg(std::string("pcMonSetChange() Error!0 :") + e.what());
    }
}

void TMonState_F::PageReadDone(unsigned generation, const MON_PAGE_READ& r) {
    // Counted down before the test below, so that answers which came too late are counted too and
    // m_pageReads returns to 0.
    --m_pageReads;
    if (generation != m_pageGeneration || m_closed) return;
    stMonInf->clear();
    if (r.portGone) {
        // The main window has said it and gone off-line.
        stMonInf->setText(Q("pcMonSetChange() Error! :\n" + r.error));
        return;
    }
    if (r.silent) {
        ShowMsg("pcMonSetChange() Error! :\nThe drive does not answer! The selections and the mapping were not read.");
        // With step 1 the lock was never had and the page stays as it was. With step 0 the drive
        // was asked in vain, and ShowPage below still has to empty the mapping rows.
        if (r.step != 0) return;
    } else if (r.step != 0) {
        ShowMsg("pcMonSetChange() Error!" + std::to_string(r.step) + " :" + r.error);
        return;
    }
    Config = r.config;
    try {
        // The current page is asked for again, because the user may have changed it while the read
        // ran.
        ShowPage(pcMonSet->currentWidget() == tsSelItem, !r.ok);
    } catch (const std::exception& e) {
        ShowMsg(std::string("pcMonSetChange() Error!0 :") + e.what());
    }
}

void TMonState_F::ShowPage(bool selectionPage, bool readFailed) {
    const bool r7 = m_id.DeviceTypeCode() == DEV_R7;
    if (selectionPage && r7)
        for (int k = 0; k < 5; ++k) {
            TDropCombo* box = cbP0[static_cast<std::size_t>(k)];
            if (!box) continue;
            for (int i = 0; i < box->count(); ++i) {
                int n = 0;
                // The item is found by the number in its brackets and not by its position: a
                // selection of 17 picks the item with "[17]" wherever it stands. Without a match
                // the box keeps its choice.
                if (BracketNumber(S(box->itemText(i)), n) && n == Config.sel[static_cast<std::size_t>(k)]) {
                    box->setCurrentIndex(i);
                    break;
                }
            }
        }
    if (!r7 || !MapRow[0].box) return;
    const int groups = static_cast<int>(Config.groupSizes.size());
    for (TMapRow& m : MapRow) {
        // All four lists are emptied, but only the group lists are filled here. The item lists
        // wait for cbMapPDropDown, which needs a chosen group.
        for (TDropCombo* c : {m.cbMapG, m.cbMapP, m.cbMapLG, m.cbMapLP}) c->clear();
        FillNumbers(m.cbMapG, groups);
        FillNumbers(m.cbMapLG, groups);
    }
    // After a failed read, or off-line, the rows keep their group numbers but show no mapping,
    // since the words in Config need not be those of the drive.
    if (!gOnLine.load() || readFailed) return;
    for (int r = 0; r < 8; ++r) {
        TMapRow& m = MapRow[static_cast<std::size_t>(r)];
        // One byte for each list, from the top: 0x02050103 is group 2 item 5 in the high word and
        // group 1 item 3 in the low word. The group must be set first, then the item list filled
        // for it, and only then the item chosen, or the item would be looked up in the wrong list.
        const std::uint32_t word = Config.map[static_cast<std::size_t>(r)];
        SetPosition(m.cbMapG, static_cast<int>(word >> 24));
        cbMapPDropDown(r, true);
        SetPosition(m.cbMapP, static_cast<int>((word >> 16) & 0xFF));
        SetPosition(m.cbMapLG, static_cast<int>((word >> 8) & 0xFF));
        cbMapPDropDown(r, false);
        SetPosition(m.cbMapLP, static_cast<int>(word & 0xFF));
        // Equal halves stand for one 32-bit item: 0x02050205 ticks the box and locks the high
        // word. This is set last because the calls above change the lists and run cbMapChange on
        // half-set rows.
        const bool one = m.cbMapG->currentIndex() == m.cbMapLG->currentIndex() &&
                         m.cbMapP->currentIndex() == m.cbMapLP->currentIndex();
        m.cbM32->setChecked(one);
        m.cbMapG->setEnabled(!one);
        m.cbMapP->setEnabled(!one);
    }
}

void TMonState_F::cbMapPDropDown(int row, bool high) {
    TMapRow& m = MapRow[static_cast<std::size_t>(row)];
    const int g = (high ? m.cbMapG : m.cbMapLG)->currentIndex();
    // Without a valid group the item list stays as it is. Otherwise a group size of 60 gives the
    // items 0 to 59.
    if (g < 0 || g >= static_cast<int>(Config.groupSizes.size())) return;
    FillNumbers(high ? m.cbMapP : m.cbMapLP, Config.groupSizes[static_cast<std::size_t>(g)]);
}

void TMonState_F::cbMapChange(int row) {
    TMapRow& m = MapRow[static_cast<std::size_t>(row)];
    if (!m.cbM32) return;
    // The comparison goes by the chosen positions and not by the texts. It also runs for changes
    // made by the code, so the check box follows each step of a refill.
    const bool one = m.cbMapG->currentIndex() == m.cbMapLG->currentIndex() &&
                     m.cbMapP->currentIndex() == m.cbMapLP->currentIndex();
    m.cbM32->setChecked(one);
    // As a click on the box would: the high word is chosen only while the box is clear.
    m.cbMapG->setEnabled(!one);
    m.cbMapP->setEnabled(!one);
}

void TMonState_F::cbM32Click(int row) {
    TMapRow& m = MapRow[static_cast<std::size_t>(row)];
    const bool on = m.cbM32->isChecked();
    if (on) {
        // The low word is copied to the high word in the same order as in ShowPage: group, list,
        // item. Each step runs cbMapChange, which can clear the box while the halves still differ,
        // so the tick is set again at the end.
        m.cbMapG->setCurrentIndex(m.cbMapLG->currentIndex());
        cbMapPDropDown(row, true);
        m.cbMapP->setCurrentIndex(m.cbMapLP->currentIndex());
        m.cbM32->setChecked(true);
    }
    m.cbMapG->setEnabled(!on);
    m.cbMapP->setEnabled(!on);
}

void TMonState_F::bbUpdateMapClick() {
    std::array<MapRowText, 8> rows;
    for (int r = 0; r < 8; ++r) {
        const TMapRow& m = MapRow[static_cast<std::size_t>(r)];
        if (!m.box) return;
        // The texts are taken and not the positions, because the lists can be typed into.
        // CheckMapRows judges them before the port is locked, so a bad entry costs no drive
        // traffic.
        rows[static_cast<std::size_t>(r)] = {S(m.cbMapG->currentText()), S(m.cbMapP->currentText()),
                                             S(m.cbMapLG->currentText()), S(m.cbMapLP->currentText())};
    }
    std::array<std::uint32_t, 8> words = Config.map;
    std::string error;
    if (!CheckMapRows(rows, Config.groupSizes, words, error)) return ShowMsg(error);
    if (!LockCom(COMLOCK_MONITOR)) return ShowMsg(gLastError.get());
    DeviceID id;
    const auto comm = GetComm();
    // The drive is identified again under the same lock as the write, and only an R7 gets the
    // words.
    bool ok = comm && comm->GetDeviceCode(&id);
    const bool r7 = ok && id.DeviceTypeCode() == DEV_R7;
    if (r7) ok = WriteMapWords(*comm, words);
    UnlockCom();
    if (!ok) return ShowMsg(gLastError.get());
    // The window keeps the words the drive now has, and no others.
    if (r7) Config.map = words;
}

void TMonState_F::bbWriteP017sClick() {
    std::array<std::int32_t, 5> sel{};
    for (int k = 0; k < 5; ++k) {
        TDropCombo* box = cbP0[static_cast<std::size_t>(k)];
        if (!box) return;
        int n = 0;
        const std::string text = S(box->currentText());
        // A box without a choice has an empty text and ends here with '' in the message, before
        // anything is sent.
        if (!BracketNumber(text, n)) return ShowMsg("'" + text + "' is not a valid integer value");
        sel[static_cast<std::size_t>(k)] = n;
    }
    if (!LockCom(COMLOCK_MONITOR)) return ShowMsg(gLastError.get());
    DeviceID id;
    const auto comm = GetComm();
    bool ok = comm && comm->GetDeviceCode(&id);
    const bool r7 = ok && id.DeviceTypeCode() == DEV_R7;
    if (r7) {
        std::uint16_t w[10];
        for (int k = 0; k < 5; ++k) {
            // Low half first, then the high half: 70000 is 0x00011170 and goes out as 0x1170,
            // 0x0001. The cast to unsigned keeps the shift well defined for a negative number.
            w[2 * k] =
                static_cast<std::uint16_t>(static_cast<std::uint32_t>(sel[static_cast<std::size_t>(k)]) & 0xFFFF);
            w[2 * k + 1] =
                static_cast<std::uint16_t>(static_cast<std::uint32_t>(sel[static_cast<std::size_t>(k)]) >> 16);
        }
        ok = comm->Write_N(kRegSel, 8, w) && comm->Write_N(kRegSel4, 2, w + 8);
    }
    UnlockCom();
    if (!ok) return ShowMsg(gLastError.get());
    if (r7) Config.sel = sel;
}

void TMonState_F::Button1Click() {
    if (!m_thread) return;
    if (m_thread->Suspended()) {
        // State is set before Resume(), so the thread already finds the run state when it wakes.
        m_thread->State = MON_THREAD_RUN;
        m_thread->Resume();
        Button1->setText("Stop");
        Button1->setStyleSheet("color: red;");
    } else {
        // Stopping only sets the state and does not wait for the thread. The caption names what
        // the next click will do, but the branch is chosen by Suspended() and not by the caption.
        m_thread->State = MON_THREAD_STOP;
        Button1->setText("Start");
        Button1->setStyleSheet("color: blue;");
    }
}

void TMonState_F::Label2Click() {
    // The label that was clicked becomes the readout. Both numbers are pixels, and y() counts from
    // the tree's parent widget.
    Label2->setText(QString("cbMonItem Height=%1, Top=%2").arg(cbMonItem->height()).arg(cbMonItem->y()));
}

}  // namespace kivo
