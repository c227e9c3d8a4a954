// Small widgets of the scope windows: a radio group with an item index, an
// event hook and a one-line status text.
#pragma once

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>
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

// A text of the status bar: one line at the height of one line, cut with an
// ellipsis at the width the bar gives it, so that a long or multi-line text
// (a failure's whole story) never makes the bar taller and so never takes
// room from the window's content. The whole text is its tooltip.
class CStatusText : public QLabel {
public:
    explicit CStatusText(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void SetFullText(const QString& text) {
        if (text == m_full) return;  // the same text is fitted already
        m_full = text;
        Refit();
    }
    const QString& FullText() const { return m_full; }
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        return {std::min(fontMetrics().horizontalAdvance(OneLine()), 300) + m.left() + m.right() + 2 * margin(),
                minimumSizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        const QMargins m = contentsMargins();
        return {0, fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        Refit();
    }

private:
    QString OneLine() const {
        QString s = m_full;
        s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s.simplified();
    }
    void Refit() {
        const QString shown = fontMetrics().elidedText(OneLine(), Qt::ElideRight, contentsRect().width());
        QLabel::setText(shown);
        setToolTip(shown == m_full ? QString() : m_full);
    }

    QString m_full;
};

}  // namespace kivo
