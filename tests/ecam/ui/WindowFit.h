// What a 1366 x 768 laptop screen asks of a window, checked on the shown
// window: it fits the 1366 x 695 work area or scrolls, every visible control
// lies inside its window and its parent, no two sibling controls overlap,
// every caption fits its control, and the English interface shows no
// Chinese, Japanese or Korean characters. Each finding is one line.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

namespace kivo::test {

inline constexpr int kWorkWidth = 1366, kWorkHeight = 695;

// Tests each 16-bit unit against ranges that also cover CJK punctuation and full-width forms, so a
// full-width colon in an English text counts as well. A degree sign, 0x00B0, passes.
inline bool HasCjk(const QString& s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// The constructor does all the checking and the other public methods just report it. The window
// must be shown and laid out first, since hidden widgets are skipped and positions are read as
// they are at that moment.
class WindowFit {
public:
    explicit WindowFit(QWidget* window) : m_window(window) {
        // The larger of the layout's minimum and the one set by hand, in each direction. A window
        // may fit now and still be unable to get small enough, so both sizes are tested.
        const QSize need = window->minimumSizeHint().expandedTo(window->minimumSize());
        if (window->width() > kWorkWidth || window->height() > kWorkHeight)
            Add(window, "window " + Size(window->size()) + " is larger than the work area");
        if (need.width() > kWorkWidth || need.height() > kWorkHeight)
            Add(window, "window needs at least " + Size(need));
        if (HasCjk(window->windowTitle())) Add(window, "CJK in the title");
        Walk(window, true);
    }
    const std::vector<std::string>& Findings() const { return m_findings; }
    // Joins the findings for a test's failure message; the text is empty when there are none.
    std::string Text() const {
        std::string all;
        for (const std::string& f : m_findings) all += f + "\n";
        return all;
    }

private:
    static std::string Size(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }
    // Builds a name that helps to find the control: its object name, or its class in angle
    // brackets, after the nearest named ancestor below the window. An unnamed label in a group
    // called "axis" becomes "axis/<QLabel>".
    std::string Name(const QWidget* w) const {
        std::string n = w->objectName().toStdString();
        if (n.empty()) n = std::string("<") + w->metaObject()->className() + ">";
        const QWidget* p = w->parentWidget();
        while (p && p != m_window && p->objectName().isEmpty()) p = p->parentWidget();
        if (p && p != m_window) n = p->objectName().toStdString() + "/" + n;
        return n;
    }
    void Add(const QWidget* w, const std::string& what) { m_findings.push_back(Name(w) + ": " + what); }
    void Text(const QWidget* w, const QString& s, const char* what) {
        if (HasCjk(s)) Add(w, std::string("CJK in ") + what + " \"" + s.toStdString() + "\"");
    }
    // Returns the width of the widest line. The & that marks a shortcut key takes no room on
    // screen, so it is removed before measuring.
    static int Advance(const QWidget* w, const QString& text) {
        int most = 0;
        for (const QString& line : text.split('\n'))
            most = std::max(most, w->fontMetrics().horizontalAdvance(QString(line).remove('&')));
        return most;
    }
    void Fits(const QWidget* w, const QString& text, int room, const char* what) {
        const int need = Advance(w, text);
        if (need > room)
            Add(w, std::string(what) + " \"" + text.toStdString() + "\" needs " + std::to_string(need) + " px, has " +
                       std::to_string(room));
    }

    // Checks the text of one widget by its type; Walk calls it for each visible child. The
    // language is tested first, so texts that are then excused from the width test are still
    // covered.
    void Captions(QWidget* w) {
        QStyle* st = w->style();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            Text(l, l->text(), "label");
            // Plain font metrics would count the tags of rich text as visible characters, so it is
            // not measured.
            if (l->text().isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text())) return;
            // Margin applies on both sides, indent on one. QLabel uses a negative indent to mean
            // automatic, and without the clamp it would add room. A contents width of 100 with
            // margin 2 and indent 4 leaves 92.
            const int room = l->contentsRect().width() - 2 * std::max(0, l->margin()) - std::max(0, l->indent());
            if (l->wordWrap()) {
                // A wrapped label adapts to its width, so what can go wrong is the height that
                // this width requires.
                if (l->heightForWidth(l->width()) > l->height())
                    Add(l, "wrapped label \"" + l->text().toStdString() + "\" is cut at the bottom");
            } else {
                Fits(l, l->text(), room, "label");
                const int lines = static_cast<int>(l->text().count('\n')) + 1;
                // Two pixels of tolerance: two lines of 16 pixels still pass in a height of 30.
                if (lines * l->fontMetrics().lineSpacing() > l->contentsRect().height() + 2)
                    Add(l, "label \"" + l->text().toStdString() + "\" is cut at the bottom");
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            Text(b, b->text(), "button");
            if (b->text().isEmpty()) return;
            // The room that the button's own drawing takes from the caption: the indicator and its
            // gap, the frame on both sides, or a flat 6 pixels for other kinds.
            int extra = 0;
            if (qobject_cast<QCheckBox*>(b))
                extra = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                        st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            else if (qobject_cast<QRadioButton*>(b))
                extra = st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                        st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            else if (qobject_cast<QPushButton*>(b))
                extra = 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + 2;
            else
                extra = 6;
            if (!b->icon().isNull()) extra += b->iconSize().width() + 4;
            Fits(b, b->text(), b->width() - extra, "caption");
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            Text(g, g->title(), "group title");
            if (!g->title().isEmpty()) Fits(g, g->title(), g->width() - 16, "group title");
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            int right = 0;
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i)) continue;
                Text(t, t->tabText(i), "tab");
                if (t->tabRect(i).width() < t->fontMetrics().horizontalAdvance(t->tabText(i)) + 8)
                    Add(t, "tab \"" + t->tabText(i).toStdString() + "\" is cut");
                right = std::max(right, t->tabRect(i).right());
            }
            // QRect::right() is the last pixel inside, so tabs that exactly fill a row of 300 end
            // at 299. An overrun of one pixel passes and 301 is the first value reported. Scroll
            // buttons make an overrun harmless, as the tabs can still be reached.
            if (right >= t->width() + 1 && !t->usesScrollButtons()) Add(t, "tabs run past the tab row");
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            auto* model = h->model();
            if (!model) return;
            const int n = h->count();
            for (int i = 0; i < n; ++i) {
                if (h->isSectionHidden(i)) continue;
                const QString s = model->headerData(i, h->orientation()).toString();
                Text(h, s, "header");
                // Just horizontal headers are measured. A stretched last section is excused,
                // because it takes whatever width remains.
                if (h->orientation() == Qt::Horizontal && !s.isEmpty() &&
                    h->fontMetrics().horizontalAdvance(s) + 8 > h->sectionSize(i) &&
                    !(h->stretchLastSection() && i == n - 1))
                    Add(h, "header \"" + s.toStdString() + "\" is cut");
            }
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Goes through the whole list, since the entries that are not selected show once it
            // opens.
            for (int i = 0; i < c->count(); ++i) Text(c, c->itemText(i), "combo item");
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            Text(e, e->text(), "edit");
        }
        // Stands outside the chain above because it looks at cells, and item() returns null for a
        // cell that was not set. Cell texts are tested for language but not for width.
        if (auto* tw = qobject_cast<QTableWidget*>(w))
            for (int r = 0; r < tw->rowCount(); ++r)
                for (int c = 0; c < tw->columnCount(); ++c)
                    if (auto* it = tw->item(r, c)) Text(tw, it->text(), "cell");
    }

    // Controls whose own children are their parts, not laid out by the window.
    static bool Whole(const QWidget* w) {
        return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTabBar*>(w) ||
               qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w);
    }

    // Checks the children of one widget, then descends. laidOut says whether the window's layout
    // placed these children; once it is false it stays false further down, which switches off the
    // position and overlap checks but not the captions.
    void Walk(QWidget* parent, bool laidOut) {
        std::vector<QWidget*> kids;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // Child dialogs and popups have their own place on the screen. Hidden widgets include
            // the pages of a tab widget that are not current, so a test has to check a window once
            // per page.
            if (!w || w->isWindow() || !w->isVisible() || w->size().isEmpty()) continue;
            kids.push_back(w);
        }
        auto* area = qobject_cast<QAbstractScrollArea*>(parent);
        for (QWidget* w : kids) {
            Captions(w);
            // Inside the parent, unless the parent scrolls it (a scroll area's
            // viewport or an item view's cell widgets).
            const bool scrolled = area && w == area->viewport();
            // Here the parent is itself the viewport of an item view, whose cell widgets may be
            // scrolled out of sight. For a parent without a parent the cast gives null and the
            // test stops there.
            const bool inView = qobject_cast<QAbstractItemView*>(parent->parentWidget()) &&
                                parent == qobject_cast<QAbstractScrollArea*>(parent->parentWidget())->viewport();
            const bool inScroll = qobject_cast<QScrollArea*>(parent->parentWidget()) &&
                                  parent == qobject_cast<QScrollArea*>(parent->parentWidget())->viewport();
            // geometry() is in the parent's coordinates, as is rect(), so the two compare
            // directly.
            if (laidOut && !scrolled && !inView && !inScroll && !parent->rect().contains(w->geometry()))
                Add(w, "lies outside its parent (" + std::to_string(w->x()) + "," + std::to_string(w->y()) + " " +
                           Size(w->size()) + " in " + Size(parent->size()) + ")");
        }
        // Scroll areas and tab widgets arrange their own parts, such as scroll bars and the tab
        // row, and these may overlap by design.
        if (laidOut && !area && !qobject_cast<QTabWidget*>(parent) && !Whole(parent)) {
            for (std::size_t i = 0; i < kids.size(); ++i)
                for (std::size_t j = i + 1; j < kids.size(); ++j) {
                    // Each pair is compared once. Controls that merely touch do not count: one
                    // with x 0 and width 100 ends at pixel 99, and its neighbour may start at 100.
                    const QRect a = kids[i]->geometry(), b = kids[j]->geometry();
                    if (a.intersects(b))
                        Add(kids[i], "overlaps " + Name(kids[j]) + " by " +
                                         Size(a.intersected(b).size()));
                }
        }
        // The control's own captions were checked by the caller before it descended, so nothing is
        // lost by stopping here.
        if (Whole(parent)) return;
        for (QWidget* w : kids) {
            const bool viewport = area && w == area->viewport();
            // Below the viewport of an item view the view places the widgets by cell, so the
            // layout checks end there. The viewport of an ordinary scroll area keeps them, because
            // its content is laid out by the window.
            Walk(w, laidOut && !(viewport && qobject_cast<QAbstractItemView*>(parent)));
        }
    }

    QWidget* m_window;
    std::vector<std::string> m_findings;
};

}  // namespace kivo::test
