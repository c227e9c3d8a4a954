/*
 * Implements a scrollable list of collapsible categories, each a caption button over a body of
 * rows, where a row is a button with room for further widgets beside it. Categories and rows are
 * addressed by their position in m_cats and in the category's rows, so a category has to be added
 * before its buttons, and a button before the widgets beside it. A click on a caption folds its
 * body; a click on a row button moves the single selection and then emits buttonClicked. Colours
 * are applied as style sheets, which Restyle() rebuilds from the selection and the stored colours.
 */
#include "motion/ui/CategoryList.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kivo {

namespace {

// A list button that lets the list's hook draw over it.
class TListButton : public QToolButton {
public:
    TListButton(TCategoryList* list, int category, int index, QWidget* parent)
        : QToolButton(parent), m_list(list), m_cat(category), m_index(index) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        // The normal button is painted first so that the hook draws on top of it. The painter is
        // created only when a hook is set, and the hook gets the button's own rectangle and its
        // position in the list.
        QToolButton::paintEvent(e);
        if (!m_list->paintHook()) return;
        QPainter p(this);
        m_list->paintHook()(p, rect(), m_cat, m_index);
    }

private:
    TCategoryList* m_list;
    int m_cat, m_index;
};

// Gives the form #rrggbb, so a colour's transparency is dropped.
QString Css(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

TCategoryList::TCategoryList(QWidget* parent) : QScrollArea(parent) {
    auto* inner = new QWidget;
    m_layout = new QVBoxLayout(inner);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);
    // The stretch stays the last item and pushes the categories to the top; addCategory() relies
    // on it being there.
    m_layout->addStretch(1);
    setWidget(inner);
    setWidgetResizable(true);
}

int TCategoryList::addCategory(const QString& caption, const QColor& color) {
    const int c = categoryCount();
    Cat cat;
    cat.caption = new QToolButton;
    cat.caption->setText(caption);
    cat.caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = cat.caption->font();
    f.setBold(true);
    cat.caption->setFont(f);
    cat.caption->setAutoRaise(false);
    cat.color = color;
    // An invalid colour means the category follows the list's common caption colours. One with its
    // own colour gets black text, and setCaptionColors() later leaves it alone.
    const QColor back = color.isValid() ? color : m_capBack;
    cat.caption->setStyleSheet("QToolButton { background: " + Css(back) + "; color: " +
                               Css(color.isValid() ? QColor(Qt::black) : m_capText) + "; text-align: left; }");
    cat.body = new QWidget;
    cat.layout = new QVBoxLayout(cat.body);
    cat.layout->setContentsMargins(0, 0, 0, 0);
    cat.layout->setSpacing(1);
    // Inserting at count() - 1 puts the item just before the closing stretch. With only the
    // stretch present the caption goes to 0 and the body to 1; the next category then gets 2 and
    // 3.
    m_layout->insertWidget(m_layout->count() - 1, cat.caption);
    m_layout->insertWidget(m_layout->count() - 1, cat.body);
    // The lambda keeps the index, not a reference to the Cat, because m_cats may move its elements
    // when it grows.
    connect(cat.caption, &QToolButton::clicked, this, [this, c] { setCollapsed(c, !collapsed(c)); });
    m_cats.push_back(cat);
    return c;
}

// Returns the new button, or nullptr for an unknown category. The index is the number of rows
// before the addition, so rows count from 0 in the order they are added.
QToolButton* TCategoryList::addButton(int category, const QString& caption) {
    if (category < 0 || category >= categoryCount()) return nullptr;
    Cat& cat = m_cats[static_cast<std::size_t>(category)];
    const int index = static_cast<int>(cat.rows.size());
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* b = new TListButton(this, category, index, row);
    b->setText(caption);
    b->setFixedWidth(m_buttonWidth);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(b);
    layout->addStretch(1);
    cat.layout->addWidget(row);
    cat.rows.push_back({row, layout, b});
    connect(b, &QToolButton::clicked, this, [this, category, index] {
        // The selection changes before buttonClicked is emitted, so receivers already see the new
        // one. Clicking the selected button again emits buttonClicked but not selectedChanged.
        setSelected(category, index);
        emit buttonClicked(category, index);
    });
    // Has to follow the push_back above, since Restyle() looks the button up by its position and
    // does nothing if it is not found.
    Restyle(category, index);
    return b;
}

void TCategoryList::addBeside(int category, int index, QWidget* w) {
    if (category < 0 || category >= categoryCount() || index < 0 || index >= buttonCount(category)) return;
    Row& r = m_cats[static_cast<std::size_t>(category)].rows[static_cast<std::size_t>(index)];
    // Inserted before the row's stretch, so widgets follow the button in call order: the first
    // goes to position 1, the second to 2. With a bad position the function returns early and w
    // gets no parent from it.
    r.layout->insertWidget(r.layout->count() - 1, w);
}

int TCategoryList::buttonCount(int category) const {
    if (category < 0 || category >= categoryCount()) return 0;
    return static_cast<int>(m_cats[static_cast<std::size_t>(category)].rows.size());
}

QToolButton* TCategoryList::button(int category, int index) const {
    // buttonCount() is 0 for an unknown category, so this one test covers both a bad category and
    // a bad index.
    if (index < 0 || index >= buttonCount(category)) return nullptr;
    return m_cats[static_cast<std::size_t>(category)].rows[static_cast<std::size_t>(index)].button;
}

QWidget* TCategoryList::row(int category, int index) const {
    if (index < 0 || index >= buttonCount(category)) return nullptr;
    return m_cats[static_cast<std::size_t>(category)].rows[static_cast<std::size_t>(index)].row;
}

QString TCategoryList::categoryCaption(int category) const {
    if (category < 0 || category >= categoryCount()) return {};
    return m_cats[static_cast<std::size_t>(category)].caption->text();
}

void TCategoryList::setCategoryCaption(int category, const QString& text) {
    if (category < 0 || category >= categoryCount()) return;
    m_cats[static_cast<std::size_t>(category)].caption->setText(text);
}

bool TCategoryList::collapsed(int category) const {
    if (category < 0 || category >= categoryCount()) return false;
    // isHidden() asks for the body's own hidden state, so a category does not count as collapsed
    // merely because the window around it is not on screen.
    return m_cats[static_cast<std::size_t>(category)].body->isHidden();
}

void TCategoryList::setCollapsed(int category, bool c) {
    // An unchanged state returns early, so categoryCollapsed is emitted only for a real change.
    if (category < 0 || category >= categoryCount() || collapsed(category) == c) return;
    m_cats[static_cast<std::size_t>(category)].body->setHidden(c);
    emit categoryCollapsed(category, c);
}

void TCategoryList::setSelected(int category, int index) {
    if (category == m_selCat && index == m_selBtn) return;
    const int oldCat = m_selCat, oldBtn = m_selBtn;
    // Both members must be set before the two Restyle() calls, which compare against them: the old
    // button then loses its highlight and the new one gains it. A position without a button, such
    // as -1, -1, clears the highlight and still emits selectedChanged.
    m_selCat = category;
    m_selBtn = index;
    Restyle(oldCat, oldBtn);
    Restyle(category, index);
    if (QToolButton* b = button(category, index)) ensureWidgetVisible(b);
    emit selectedChanged(category, index);
}

void TCategoryList::setButtonWidth(int w) {
    // Stored for buttons added later, while the loop adjusts those already there.
    m_buttonWidth = w;
    for (int c = 0; c < categoryCount(); ++c)
        for (int i = 0; i < buttonCount(c); ++i) button(c, i)->setFixedWidth(w);
}

void TCategoryList::setButtonColors(const QColor& b, const QColor& selected) {
    m_button = b;
    m_selected = selected;
    for (int c = 0; c < categoryCount(); ++c)
        for (int i = 0; i < buttonCount(c); ++i) Restyle(c, i);
}

void TCategoryList::setCaptionColors(const QColor& background, const QColor& text) {
    m_capBack = background;
    m_capText = text;
    for (Cat& cat : m_cats)
        if (!cat.color.isValid())
            cat.caption->setStyleSheet("QToolButton { background: " + Css(background) + "; color: " + Css(text) +
                                       "; text-align: left; }");
}

void TCategoryList::Restyle(int category, int index) {
    QToolButton* b = button(category, index);
    if (!b) return;
    const bool sel = category == m_selCat && index == m_selBtn;
    // Replaces the button's whole style sheet, so a style set on it from outside lasts only until
    // the next restyle.
    b->setStyleSheet("QToolButton { background: " + Css(sel ? m_selected : m_button) +
                     "; color: " + (sel ? QString("white") : QString("black")) + "; text-align: left; }");
}

}  // namespace kivo
