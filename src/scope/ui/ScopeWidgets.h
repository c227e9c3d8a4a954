// Small widgets of the scope windows: a radio group with an item index.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

namespace kivo {

class CRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    CRadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent, int columns = 1)
        : QGroupBox(title, parent), m_group(new QButtonGroup(this)) {
        setObjectName(name);
        auto* l = new QGridLayout(this);
        l->setContentsMargins(4, 2, 4, 2);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], this);
            m_group->addButton(b, i);
            l->addWidget(b, i / columns, i % columns);
        }
        connect(m_group, &QButtonGroup::idClicked, this, [this](int) { emit Clicked(); });
    }
    int ItemIndex() const { return m_group->checkedId(); }
    void SetItemIndex(int i) {
        if (QAbstractButton* b = m_group->button(i)) b->setChecked(true);
    }
    QRadioButton* Item(int i) const { return qobject_cast<QRadioButton*>(m_group->button(i)); }
    void SetItems(const QStringList& items) {
        for (int i = 0; i < items.size(); ++i)
            if (QAbstractButton* b = m_group->button(i)) b->setText(items[i]);
    }

signals:
    void Clicked();

private:
    QButtonGroup* m_group;
};

}  // namespace kivo
