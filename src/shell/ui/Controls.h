// A few controls that Qt has no direct widget for: a group of radio
// buttons chosen by index, a static text with a hint, categorised buttons
// and a key/value list. Windows use them like any other Qt widget.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QTableWidget>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <vector>

namespace kivo {

class TStaticText : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    void setItems(const QStringList& items);
    int count() const { return static_cast<int>(m_buttons.size()); }
    QString itemText(int i) const;
    void setItemText(int i, const QString& text);
    int itemIndex() const;  // -1 when none is chosen
    void setItemIndex(int i);  // an index outside the items chooses none
    QRadioButton* button(int i) const;
signals:
    void itemIndexChanged(int index);

private:
    QVBoxLayout* m_layout;
    QButtonGroup* m_group;
    std::vector<QRadioButton*> m_buttons;
};

// The item chosen in a list; with none chosen the value's own part `kept`
// (a list without choice never stands for 0 or its first entry).
int ChosenItem(const QComboBox* list, int kept);
int ChosenItem(const TRadioGroup* list, int kept);

class TCategoryButtons : public QToolBox {
    Q_OBJECT
public:
    using QToolBox::QToolBox;
    int addCategory(const QString& caption);
    QToolButton* addButton(int category, const QString& caption);
    int categoryCount() const { return count(); }
    int buttonCount(int category) const;
    QToolButton* button(int category, int i) const;
    QString categoryCaption(int category) const { return itemText(category); }
    void setCategoryCaption(int category, const QString& text) { setItemText(category, text); }

private:
    std::vector<std::vector<QToolButton*>> m_buttons;
};

// Two columns, key and value; data rows are numbered from 1 as in a grid
// with one fixed title row.
class TValueListEditor : public QTableWidget {
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget* parent = nullptr);
    int rowCountWithTitle() const { return rowCount() + 1; }
    void insertRow(const QString& key, const QString& value);
    QString key(int row) const;  // row >= 1
    void setKey(int row, const QString& key);
    QString value(int row) const;
    void setValue(int row, const QString& value);
};

// A combo box that reports its drop-down before the list opens and its
// close-up after the list closed.
class TDropCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown, OnCloseUp;
    void showPopup() override {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (OnCloseUp) OnCloseUp();
    }
};

// `r` moved (and, where it is larger, cut to size) so that it lies inside `area`.
QRect KeepInside(QRect r, const QRect& area);

// Gives every push button under `root` room for its whole caption: the
// text and the style's margins on both sides, as its minimum width. Run it
// after the captions are set (a language change can lengthen them).
void FitButtonCaptions(QWidget* root);

}  // namespace kivo
