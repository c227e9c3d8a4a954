/*
 * Implements a radio group chosen by index, a tool box of button categories and a key/value table,
 * plus helpers that fit rectangles and buttons to their room. Qt's parent-child tree owns the
 * widgets; the vectors beside it only give access by index, so both have to change together.
 * Getters answer an index out of range with an empty value, null or zero, and setters ignore it,
 * except setItemIndex, which then clears the choice.
 */
#include "shell/ui/Controls.h"

#include <QPushButton>
#include <algorithm>
#include <QStyle>
#include <QStyleOptionButton>

#include <QHeaderView>

namespace kivo {

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), m_layout(new QVBoxLayout(this)), m_group(new QButtonGroup(this)) {
    // idClicked reports clicks only, so setItemIndex changes the choice without emitting
    // itemIndexChanged.
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::itemIndexChanged);
}

void TRadioGroup::setItems(const QStringList& items) {
    // Deleting a button also takes it out of the group and the layout. The choice goes with it, so
    // itemIndex() is -1 after setItems.
    for (QRadioButton* b : m_buttons) delete b;
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The explicit id makes checkedId() equal to the item index; ids that Qt assigns itself
        // are negative.
        m_group->addButton(b, i);
        m_layout->addWidget(b);
        m_buttons.push_back(b);
    }
}

QString TRadioGroup::itemText(int i) const {
    return i >= 0 && i < count() ? m_buttons[static_cast<size_t>(i)]->text() : QString();
}

void TRadioGroup::setItemText(int i, const QString& text) {
    if (i >= 0 && i < count()) m_buttons[static_cast<size_t>(i)]->setText(text);
}

int TRadioGroup::itemIndex() const { return m_group->checkedId(); }

void TRadioGroup::setItemIndex(int i) {
    if (i >= 0 && i < count()) return m_buttons[static_cast<size_t>(i)]->setChecked(true);
    // No item: the choice shown before is cleared, not left standing.
    if (QAbstractButton* b = m_group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // this one step.
        m_group->setExclusive(false);
        b->setChecked(false);
        m_group->setExclusive(true);
    }
}

// With kept = 7 a list at index 2 gives 2, and a list at -1 gives 7.
int ChosenItem(const QComboBox* list, int kept) { return list->currentIndex() >= 0 ? list->currentIndex() : kept; }
int ChosenItem(const TRadioGroup* list, int kept) { return list->itemIndex() >= 0 ? list->itemIndex() : kept; }

QRadioButton* TRadioGroup::button(int i) const {
    return i >= 0 && i < count() ? m_buttons[static_cast<size_t>(i)] : nullptr;
}

int TCategoryButtons::addCategory(const QString& caption) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    // Comes before addItem, which can emit currentChanged for the first page; a slot that asks for
    // buttonCount() then finds the entry.
    m_buttons.emplace_back();
    return addItem(page, caption);
}

QToolButton* TCategoryButtons::addButton(int category, const QString& caption) {
    if (category < 0 || category >= count()) return nullptr;
    QWidget* page = widget(category);
    auto* b = new QToolButton(page);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The cast relies on the page coming from addCategory, which gives it this layout.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    // Inserts before the trailing stretch, which keeps the buttons at the top: with two buttons
    // and the stretch, count() is 3 and the new button goes to position 2.
    layout->insertWidget(layout->count() - 1, b);
    m_buttons[static_cast<size_t>(category)].push_back(b);
    return b;
}

int TCategoryButtons::buttonCount(int category) const {
    return category >= 0 && category < count() ? static_cast<int>(m_buttons[static_cast<size_t>(category)].size()) : 0;
}

QToolButton* TCategoryButtons::button(int category, int i) const {
    if (i < 0 || i >= buttonCount(category)) return nullptr;
    return m_buttons[static_cast<size_t>(category)][static_cast<size_t>(i)];
}

TValueListEditor::TValueListEditor(QWidget* parent) : QTableWidget(0, 2, parent) {
    setHorizontalHeaderLabels({"Key", "Value"});
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

void TValueListEditor::insertRow(const QString& key, const QString& value) {
    int r = rowCount();
    setRowCount(r + 1);
    setItem(r, 0, new QTableWidgetItem(key));
    setItem(r, 1, new QTableWidgetItem(value));
}

QString TValueListEditor::key(int row) const {
    // Row 1 is table row 0. A row outside the table has no item and gives an empty text.
    auto* it = item(row - 1, 0);
    return it ? it->text() : QString();
}

void TValueListEditor::setKey(int row, const QString& key) {
    if (row < 1 || row > rowCount()) return;
    if (auto* it = item(row - 1, 0))
        it->setText(key);
    else
        setItem(row - 1, 0, new QTableWidgetItem(key));
}

QString TValueListEditor::value(int row) const {
    auto* it = item(row - 1, 1);
    return it ? it->text() : QString();
}

void TValueListEditor::setValue(int row, const QString& value) {
    if (row < 1 || row > rowCount()) return;
    if (auto* it = item(row - 1, 1))
        it->setText(value);
    else
        setItem(row - 1, 1, new QTableWidgetItem(value));
}

QRect KeepInside(QRect r, const QRect& area) {
    // The size is cut first so that the moves below can satisfy both edges. With an area from 0 to
    // 99, a rectangle at 80 of width 50 ends at 129 and is moved to 50.
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

void FitButtonCaptions(QWidget* root) {
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        QString text = b->text();
        // The mnemonic mark is not drawn as a character, so it must not count towards the width.
        text.remove('&');
        if (text.isEmpty()) continue;
        QStyleOptionButton opt;
        opt.initFrom(b);
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
        // A caption of 60 pixels with margin 8 and frame 2 gives 60 + 16 + 4 = 80.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 2 * margin + 2 * frame);
    }
}

}  // namespace kivo
