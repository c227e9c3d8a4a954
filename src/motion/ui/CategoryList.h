// A vertical list of button categories: each category has a caption bar that
// collapses and expands it, and rows of buttons; the controls that belong to
// a button stand beside it in its row, so they scroll, hide and show with it.
// One button of the list is the selected one. A paint hook draws over a
// button after the button itself is drawn (symbols, marks).
#pragma once

#include <QColor>
#include <QScrollArea>
#include <QToolButton>
#include <functional>
#include <vector>

class QVBoxLayout;
class QHBoxLayout;

namespace kivo {

class TCategoryList : public QScrollArea {
    Q_OBJECT
public:
    using PaintHook = std::function<void(QPainter& p, const QRect& button, int category, int index)>;

    explicit TCategoryList(QWidget* parent = nullptr);

    int addCategory(const QString& caption, const QColor& color = QColor());
    QToolButton* addButton(int category, const QString& caption);
    // Puts `w` beside button `index` of `category`, after the controls already there.
    void addBeside(int category, int index, QWidget* w);

    int categoryCount() const { return static_cast<int>(m_cats.size()); }
    int buttonCount(int category) const;
    QToolButton* button(int category, int index) const;
    QString categoryCaption(int category) const;
    void setCategoryCaption(int category, const QString& text);
    QWidget* row(int category, int index) const;

    bool collapsed(int category) const;
    // Collapses or expands; categoryCollapsed follows when the state changes.
    void setCollapsed(int category, bool collapsed);

    // The selected button (-1, -1: none). setSelected emits selectedChanged
    // when the selection changes, whoever changes it.
    int selectedCategory() const { return m_selCat; }
    int selectedIndex() const { return m_selBtn; }
    void setSelected(int category, int index);

    void setButtonWidth(int w);
    void setButtonColors(const QColor& button, const QColor& selected);
    void setCaptionColors(const QColor& background, const QColor& text);
    void setPaintHook(PaintHook hook) { m_hook = std::move(hook); }
    const PaintHook& paintHook() const { return m_hook; }

signals:
    void selectedChanged(int category, int index);
    void buttonClicked(int category, int index);
    void categoryCollapsed(int category, bool collapsed);

private:
    struct Row {
        QWidget* row;
        QHBoxLayout* layout;
        QToolButton* button;
    };
    struct Cat {
        QToolButton* caption;
        QWidget* body;
        QVBoxLayout* layout;
        std::vector<Row> rows;
        QColor color;
    };
    void Restyle(int category, int index);
    QVBoxLayout* m_layout;
    std::vector<Cat> m_cats;
    int m_selCat = -1, m_selBtn = -1;
    int m_buttonWidth = 120;
    QColor m_button{0xD9, 0xE2, 0xEA}, m_selected{0x00, 0x80, 0xC0};
    QColor m_capBack{0x76, 0x76, 0x3A}, m_capText{Qt::white};
    PaintHook m_hook;
};

}  // namespace kivo
