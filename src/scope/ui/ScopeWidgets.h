// Small widgets of the scope windows: a radio group with an item index.
#pragma once

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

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

// Runs a handler on the given events of a widget that has no signal for
// them (the event goes on to the widget).
class CEventHook : public QObject {
public:
    CEventHook(QObject* target, std::initializer_list<QEvent::Type> types, std::function<void(QEvent*)> fn)
        : QObject(target), m_types(types), m_fn(std::move(fn)) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (std::find(m_types.begin(), m_types.end(), e->type()) != m_types.end()) m_fn(e);
        return false;
    }

private:
    std::vector<QEvent::Type> m_types;
    std::function<void(QEvent*)> m_fn;
};

}  // namespace kivo
