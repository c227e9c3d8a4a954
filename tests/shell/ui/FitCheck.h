// Checks that a window is usable on a 1366 x 768 screen: every visible
// control lies inside its parent, no two visible sibling controls overlap,
// captions fit their controls, the window fits the work area, and the
// English interface shows no Chinese, Japanese or Korean text.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

namespace kivo::test {

// The ranges cover radicals, kana, ideographs, Hangul syllables and the compatibility forms. CJK
// punctuation such as U+3002 and full-width Latin letters count too, since they also give away an
// untranslated text.
inline bool HasCjk(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Reads the text through the property system, so it works for any widget; a class without a text
// property shows empty quotes. Forty characters are enough to recognise a control in the test
// output.
inline QString Describe(const QWidget* w) {
    return QString("%1 (%2) '%3'")
        .arg(w->objectName().isEmpty() ? QString("<unnamed>") : w->objectName())
        .arg(w->metaObject()->className())
        .arg(w->property("text").toString().left(40));
}

// An ampersand marks the shortcut letter and takes no room of its own, so it is removed before
// measuring. Lines are measured one by one: "&Read\nAll" needs the wider of "Read" and "All", not
// their sum.
inline int TextWidth(const QFontMetrics& fm, QString text) {
    text.remove('&');
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The problems found in `top` and its visible children; empty when it fits.
inline std::vector<std::string> FitProblems(QWidget* top, QSize workArea = QSize(1366, 695)) {
    // Problems are collected, not returned at the first one, so a single run lists all that has to
    // be corrected in a window.
    std::vector<std::string> out;
    auto add = [&](const QString& s) { out.push_back(s.toStdString()); };
    // The frame geometry includes the title bar and borders, which take up room in the work area
    // as well.
    const QSize frame = top->frameGeometry().size();
    if (frame.width() > workArea.width() || frame.height() > workArea.height())
        add(QString("%1 is %2 x %3, larger than the work area").arg(Describe(top)).arg(frame.width()).arg(frame.height()));
    if (HasCjk(top->windowTitle())) add("window title in CJK: " + top->windowTitle());

    const QList<QWidget*> all = top->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Hidden widgets are passed over, so the window must be shown first, and a tab page is
        // only checked while it is the current one. Child windows are left out because their
        // position is not relative to the parent.
        if (!w->isVisible() || w->isWindow()) continue;
        QWidget* parent = w->parentWidget();
        if (!parent) continue;
        // What a scroll area holds may be larger than its view; it scrolls.
        const bool scrolled = qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) &&
                              parent == static_cast<QAbstractScrollArea*>(parent->parentWidget())->viewport();
        // Names starting with "qt_" belong to helpers that Qt creates and places itself.
        const bool internal = w->objectName().startsWith("qt_");
        // A widget's geometry is given in its parent's coordinates, so it can be compared directly
        // with the parent's own rectangle, which starts at 0,0.
        if (!scrolled && !internal && !parent->rect().contains(w->geometry()))
            add(QString("%1 at (%2,%3 %4x%5) runs outside its parent %6 (%7x%8)")
                    .arg(Describe(w))
                    .arg(w->x())
                    .arg(w->y())
                    .arg(w->width())
                    .arg(w->height())
                    .arg(Describe(parent))
                    .arg(parent->width())
                    .arg(parent->height()));
        const QFontMetrics fm(w->font());
        // The style works out its metrics from the state of the widget, so the option has to be
        // filled from it before the calls below.
        QStyleOption opt;
        opt.initFrom(w);
        QStyle* st = w->style();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (HasCjk(l->text())) add("CJK text: " + Describe(w));
            // Rich text is not measured, because its tags would be counted as visible characters.
            if (!l->text().isEmpty() && l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text())) {
                // A label on fixed lines can only be too narrow, while a wrapped one can only be
                // too low. The wrapped height is allowed to miss by one pixel for rounding.
                if (!l->wordWrap() && TextWidth(fm, l->text()) > l->contentsRect().width())
                    add(QString("%1 text %2 px in %3").arg(Describe(w)).arg(TextWidth(fm, l->text())).arg(l->contentsRect().width()));
                if (l->wordWrap() && l->heightForWidth(l->width()) > l->height() + 1)
                    add(QString("%1 wrapped text needs %2 px height, has %3")
                            .arg(Describe(w))
                            .arg(l->heightForWidth(l->width()))
                            .arg(l->height()));
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (HasCjk(b->text())) add("CJK text: " + Describe(w));
            int need = TextWidth(fm, b->text());
            // Controls draw more than the caption: an indicator and its gap, or a margin. If the
            // style reports 13 and 5 pixels for a check box, a 60 pixel text needs 78. A tool
            // button that shows only its icon never draws the text, so its need goes back to 0.
            if (need > 0) {
                if (qobject_cast<QCheckBox*>(w))
                    need += st->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w) +
                            st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, w);
                else if (qobject_cast<QRadioButton*>(w))
                    need += st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, w) +
                            st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, w);
                else if (qobject_cast<QPushButton*>(w))
                    need += 2 * st->pixelMetric(QStyle::PM_ButtonMargin, &opt, w);
                else if (auto* tb = qobject_cast<QToolButton*>(w); tb && !tb->icon().isNull() &&
                                                                   tb->toolButtonStyle() == Qt::ToolButtonIconOnly)
                    need = 0;
                if (need > b->width())
                    add(QString("%1 caption needs %2 px, has %3").arg(Describe(w)).arg(need).arg(b->width()));
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (HasCjk(g->title())) add("CJK title: " + g->title());
            int need = TextWidth(fm, g->title());
            if (g->isCheckable()) need += st->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w) + 6;
            // Twelve pixels are kept for the two ends of the title. A checkable group with a 100
            // pixel title and a 13 pixel indicator needs 100 + 13 + 6 + 12 = 131.
            if (need > 0 && need + 12 > g->width())
                add(QString("group %1 title needs %2 px, has %3").arg(g->title()).arg(need + 12).arg(g->width()));
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                // A hidden tab has no useful rectangle to compare with.
                if (!tabs->isTabVisible(i)) continue;
                if (HasCjk(tabs->tabText(i))) add("CJK tab: " + tabs->tabText(i));
                if (TextWidth(fm, tabs->tabText(i)) > tabs->tabRect(i).width())
                    add("tab text clipped: " + tabs->tabText(i));
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // All items are looked at, not just the current one, since the others appear when the
            // list is opened.
            for (int i = 0; i < combo->count(); ++i)
                if (HasCjk(combo->itemText(i))) add("CJK item in " + Describe(w) + ": " + combo->itemText(i));
        }
    }
    // Visible siblings of one parent do not overlap (a few pixels of frame aside).
    QList<QWidget*> parents{top};
    // Each widget has one parent, so going through the window and all its descendants visits every
    // group of siblings once.
    for (QWidget* w : all) parents.append(w);
    for (QWidget* p : parents) {
        // A scroll area places its viewport and scroll bars itself. The viewport is in the list in
        // its own right, so the controls on it are still compared.
        if (!p->isVisible() || qobject_cast<QAbstractScrollArea*>(p)) continue;
        QList<QWidget*> kids;
        // children() gives direct children only, unlike findChildren above; a control must not be
        // compared with one nested inside its sibling.
        for (QObject* o : p->children())
            if (auto* k = qobject_cast<QWidget*>(o); k && k->isVisible() && !k->isWindow() && !k->objectName().startsWith("qt_"))
                kids.append(k);
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                const QRect r = kids[i]->geometry().intersected(kids[j]->geometry());
                // Both sides must exceed two pixels: a shared edge of 2 x 200 passes, an overlap
                // of 3 x 3 is reported. As j starts after i, a pair is reported once.
                if (r.width() > 2 && r.height() > 2)
                    add(QString("%1 and %2 overlap by %3 x %4").arg(Describe(kids[i])).arg(Describe(kids[j])).arg(r.width()).arg(r.height()));
            }
    }
    return out;
}

// Ends each line with a line break; no problems give an empty string.
inline std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace kivo::test
