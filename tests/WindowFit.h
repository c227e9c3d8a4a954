// What a window shows on a 1366 x 768 screen: every visible control inside
// the window and its parent, every caption within its control, no two
// sibling controls over each other, the window within the 1366 x 695 work
// area unless it scrolls, and no Chinese, Japanese or Korean text in the
// English interface. Returns one line per finding.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace kivo::test {

inline bool HasCjk(const QString& s) {
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

inline std::vector<std::string> WindowFitProblems(QWidget* window, QSize area = QSize(1366, 695)) {
    std::vector<std::string> out;
    auto name = [](const QWidget* w) {
        return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()).toStdString();
    };
    auto add = [&](const QWidget* w, const std::string& what) { out.push_back(name(w) + ": " + what); };
    auto text = [&](const QWidget* w, const QString& t) {
        if (HasCjk(t)) add(w, "Chinese, Japanese or Korean text \"" + t.toStdString() + "\"");
    };
    if (window->width() > area.width() || window->height() > area.height())
        add(window, "window " + std::to_string(window->width()) + " x " + std::to_string(window->height()) +
                        " is larger than the work area");
    text(window, window->windowTitle());

    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith("qt_")) continue;
        // Content of a scroll area may lie beyond what is shown.
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) scrolled = true;
        if (scrolled) continue;
        QWidget* parent = w->parentWidget();
        if (parent && !parent->rect().contains(w->geometry()) && parent->isVisibleTo(window) &&
            !qobject_cast<QAbstractScrollArea*>(parent))
            add(w, "lies outside its parent " + name(parent));
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w); l && l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text())) {
            text(l, l->text());
            const QRect r = l->contentsRect();
            if (l->wordWrap()) {
                if (fm.boundingRect(r, Qt::TextWordWrap | int(l->alignment()), l->text()).height() > r.height())
                    add(l, "wrapped text \"" + l->text().toStdString() + "\" is taller than the label");
            } else {
                for (const QString& line : l->text().split('\n'))
                    if (fm.horizontalAdvance(line) > r.width())
                        add(l, "text \"" + line.toStdString() + "\" is wider than the label");
                if (fm.height() * l->text().count('\n') + fm.height() > r.height() + 2)
                    add(l, "text \"" + l->text().toStdString() + "\" is taller than the label");
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text(b, b->text());
            QString t = b->text();
            t.remove('&');
            int need = fm.horizontalAdvance(t);
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                need += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
                if (t.trimmed().isEmpty()) add(b, "check box without a caption");
            } else if (!b->icon().isNull()) {
                need += b->iconSize().width() + 4;
            }
            if (!t.isEmpty() && need > b->width()) add(b, "caption \"" + t.toStdString() + "\" is wider than the button");
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text(g, g->title());
            if (fm.horizontalAdvance(g->title()) + 16 > g->width())
                add(g, "title \"" + g->title().toStdString() + "\" is wider than the box");
        } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tb->count(); ++i) {
                text(tb, tb->tabText(i));
                if (tb->isTabVisible(i) && fm.horizontalAdvance(tb->tabText(i)) + 12 > tb->tabRect(i).width())
                    add(tb, "tab \"" + tb->tabText(i).toStdString() + "\" is cut");
            }
        } else if (auto* tw = qobject_cast<QTableWidget*>(w)) {
            const QHeaderView* h = tw->horizontalHeader();
            for (int c = 0; c < tw->columnCount() && h->isVisible(); ++c) {
                const QTableWidgetItem* it = tw->horizontalHeaderItem(c);
                if (!it || h->isSectionHidden(c)) continue;
                text(tw, it->text());
                if (QFontMetrics(h->font()).horizontalAdvance(it->text()) + 8 > h->sectionSize(c))
                    add(tw, "header \"" + it->text().toStdString() + "\" is cut");
            }
            // A grid whose first row stands for its header.
            if (!h->isVisible() && tw->rowCount() > 0)
                for (int c = 0; c < tw->columnCount(); ++c) {
                    const QTableWidgetItem* it = tw->item(0, c);
                    if (!it || tw->isColumnHidden(c)) continue;
                    // A wrapping grid needs room for its longest word (and rows as tall as their text).
                    int need = 0;
                    for (const QString& part : tw->wordWrap() ? it->text().split(' ', Qt::SkipEmptyParts)
                                                              : QStringList{it->text()})
                        need = std::max(need, fm.horizontalAdvance(part));
                    if (need + 6 > tw->columnWidth(c)) add(tw, "heading \"" + it->text().toStdString() + "\" is cut");
                    if (tw->wordWrap() && fm.boundingRect(QRect(0, 0, tw->columnWidth(c) - 6, 10000), Qt::TextWordWrap,
                                                          it->text()).height() > tw->rowHeight(0))
                        add(tw, "heading \"" + it->text().toStdString() + "\" is taller than its row");
                }
            for (int r = 0; r < tw->rowCount(); ++r)
                for (int c = 0; c < tw->columnCount(); ++c)
                    if (const QTableWidgetItem* it = tw->item(r, c)) text(tw, it->text());
        }
        // Overlapping visible siblings.
        if (!parent) continue;
        for (QObject* o : parent->children()) {
            auto* s = qobject_cast<QWidget*>(o);
            if (!s || s == w || !s->isVisibleTo(window) || s->objectName().startsWith("qt_") || s->isWindow()) continue;
            if (s < w) continue;  // each pair once
            if (w->geometry().intersects(s->geometry()))
                add(w, "overlaps " + name(s));
        }
    }
    return out;
}

}  // namespace kivo::test
