/*
 * Measures a shown Qt window and its visible controls and returns one line of text for each layout
 * or caption fault found. CheckWindowFit builds a Checker, whose Run first tests the window
 * against its area, then walks the widget tree and hands each control to the checks for its kind.
 * The checks report through Add, which drops what an allowance covers. Sizes come from the
 * widgets' real geometry, fonts and style, so the window must be shown and laid out beforehand.
 * UseLaptopScreen prepares Qt's offscreen platform and has to run before the application object is
 * created.
 */
#include "WindowFit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusFrame>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QLayout>
#include <QImage>
#include <QHash>
#include <QApplication>
#include <QWidget>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <set>
#include <cstdlib>
#include <string>

namespace kivo::test {

// These texts appear in square brackets in each finding. The switch has no default label, so a
// compiler can warn when a new rule is given no name here.
const char* FitRuleName(FitRule rule) {
    switch (rule) {
    case FitRule::Outside: return "outside its window";
    case FitRule::OutsideParent: return "outside its parent";
    case FitRule::TextCut: return "text cut";
    case FitRule::Overlap: return "overlaps a sibling";
    case FitRule::WindowTooLarge: return "window past the work area";
    case FitRule::MinimumTooLarge: return "minimum size past the work area";
    case FitRule::CjkText: return "CJK text";
    case FitRule::Placeholder: return "placeholder text";
    case FitRule::NoCaption: return "no caption";
    case FitRule::CellCut: return "cell text cut";
    case FitRule::ScrollCut: return "cut at its scroll area's edge";
    case FitRule::StatusTall: return "status line taller than one line";
    case FitRule::CaptionUnderPicture: return "caption under a picture";
    case FitRule::DarkOnDark: return "dark text on a dark fill";
    case FitRule::Squashed: return "squashed";
    case FitRule::RoomUnused: return "columns leave room unused";
    }
    // Reached only when the value is none of the enumerators listed above.
    return "?";
}

// Tells whether any character lies in the listed East Asian blocks. One such character is enough,
// so an English sentence with a single full-width comma (U+FF0C) counts too. An empty text gives
// false.
bool HasCjk(const QString& text) {
    // UTF-16 holds characters above U+FFFF as two surrogates, and these lie outside all the ranges
    // below. U+20000, stored as D840 DC00, is found only because toUcs4 joins the pair into one
    // value.
    for (char32_t c : text.toUcs4()) {
        if ((c >= 0x1100 && c <= 0x11FF)        // Hangul Jamo
            || (c >= 0x2E80 && c <= 0x2FDF)     // CJK radicals, Kangxi radicals
            || (c >= 0x3000 && c <= 0x303F)     // CJK symbols and punctuation
            || (c >= 0x3040 && c <= 0x30FF)     // Hiragana, Katakana
            || (c >= 0x3100 && c <= 0x31FF)     // Bopomofo, Hangul compatibility jamo, ...
            || (c >= 0x3200 && c <= 0x4DBF)     // enclosed CJK, compatibility, extension A
            || (c >= 0x4E00 && c <= 0x9FFF)     // CJK unified ideographs
            || (c >= 0xA960 && c <= 0xA97F)     // Hangul Jamo extended A
            || (c >= 0xAC00 && c <= 0xD7FF)     // Hangul syllables, Jamo extended B
            || (c >= 0xF900 && c <= 0xFAFF)     // CJK compatibility ideographs
            || (c >= 0xFE30 && c <= 0xFE4F)     // CJK compatibility forms
            || (c >= 0xFF00 && c <= 0xFFEF)     // half-width and full-width forms
            || (c >= 0x20000 && c <= 0x3FFFF))  // supplementary ideographic planes
            return true;
    }
    return false;
}

// Qt reads QT_QPA_PLATFORM when the application object is built, so a later call has no effect on
// the screen. The configuration file gives the offscreen platform one screen of kScreenWidth by
// kScreenHeight at 96 dpi and a pixel ratio of 1, so that font and control sizes do not follow the
// machine's display.
void UseLaptopScreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A platform chosen from outside, such as xcb, is left alone. An unset or empty variable, or
    // one that begins with offscreen, is replaced, even where it already names a configuration
    // file.
    if (platform && *platform && std::string(platform).rfind("offscreen", 0) != 0) return;
    // Tests start in parallel: each writes its own copy and renames it over
    // the shared file in one step, so no test reads a half-written file.
    const QString path = QDir::temp().filePath(QStringLiteral("kivo_laptop_screen.json"));
    // The process number keeps the private names of tests running at the same time apart.
    // applicationPid is static and works before an application object exists.
    const QString own = path + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid());
    QFile f(own);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral(
                    R"({"windowFrameMargins":false,"screens":[{"name":"laptop","x":0,"y":0,"width":%1,"height":%2,)"
                    R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                    .arg(kScreenWidth)
                    .arg(kScreenHeight)
                    .toUtf8());
    // Closing flushes the text to disk before the rename makes it visible under the shared name.
    f.close();
    // rename replaces an existing target in one step on POSIX systems. When it fails, the private
    // copy is removed so that it does not pile up in the temporary folder.
    if (std::rename(QFile::encodeName(own).constData(), QFile::encodeName(path).constData()) != 0) QFile::remove(own);
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
}

namespace {

// Gives the class name and, where one is set, the object name, as in QPushButton#okButton. Matches
// accepts either of the two parts as a pattern, so a finding shows what an allowance can name.
QString Describe(const QWidget* w) {
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) s += QLatin1Char('#') + w->objectName();
    return s;
}

QString Rect(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Strips mnemonic markers the way a button or labelled control draws them.
QString Shown(QString text) {
    // The doubled marker is parked as a control character first, because removing single markers
    // would otherwise take both halves of it. "Save && &Exit" becomes "Save \x01 &Exit", then
    // "Save \x01 Exit", and at last "Save & Exit".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Compares an allowance's pattern with a widget's object name or the name of any class it derives
// from, so "QAbstractButton" covers push buttons and check boxes alike. The comparison is exact
// and knows no wildcards.
bool Matches(const std::string& pattern, const QWidget* w) {
    // An empty pattern matches even a null widget. This order matters for findings about the
    // window itself, which pass no control: only an allowance with an empty control pattern can
    // cover them.
    if (pattern.empty()) return true;
    if (!w) return false;
    const QString p = QString::fromStdString(pattern);
    if (w->objectName() == p) return true;
    for (const QMetaObject* m = w->metaObject(); m; m = m->superClass())
        if (p == QLatin1String(m->className())) return true;
    return false;
}

// Holds the state of one check of one window. CheckWindow fills m_area, which CheckScrollRoom
// reads later during the walk, and the first contrast check takes the picture that the following
// ones share.
class Checker {
public:
    Checker(QWidget* window, const FitOptions& options) : m_opt(options) {
        // The caller may pass an MDI subwindow or the form inside it. Both lead to the same pair:
        // m_window is the outer frame that is measured, m_form the content that names the
        // findings. For a top-level window the two are the same widget.
        m_sub = qobject_cast<QMdiSubWindow*>(window);
        if (!m_sub && window->parentWidget()) m_sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        m_window = m_sub ? static_cast<QWidget*>(m_sub) : window;
        m_form = m_sub && m_sub->widget() ? m_sub->widget() : m_window;
    }

    std::vector<std::string> Run() {
        // An allowance must say why it exists. One without a reason is a finding of its own,
        // pushed directly and not through Add, so that no allowance can silence it.
        for (const FitAllowance& a : m_opt.allow)
            if (a.why.empty())
                m_findings.push_back("an allowance for " + a.window + " " + a.control + " [" + FitRuleName(a.rule) +
                                     "] gives no reason");
        // This has to come before the walk, because it sets m_area.
        CheckWindow();
        CheckText(m_window->windowTitle(), m_window, QStringLiteral("window title"));
        // A subwindow and its form each have a title property, and the two can differ, so both are
        // read.
        if (m_sub) CheckText(m_form->windowTitle(), m_form, QStringLiteral("window title"));
        Walk(m_window);
        // The findings are moved out, so a Checker is good for one run.
        return std::move(m_findings);
    }

private:
    // All findings about the window pass through here. One is dropped when a single allowance
    // matches its rule, its window (by form or by frame) and its control together; a match spread
    // over two allowances does not count.
    void Add(FitRule rule, const QWidget* control, const QString& text, const QString& reason) {
        for (const FitAllowance& a : m_opt.allow)
            if (a.rule == rule && (Matches(a.window, m_form) || Matches(a.window, m_window)) &&
                Matches(a.control, control))
                return;
        QString line = Describe(m_form) + QStringLiteral(": ");
        // The control is named only when it is not the window itself, whose name already opens the
        // line.
        if (control && control != m_window && control != m_form) line += Describe(control) + QLatin1Char(' ');
        if (!text.isEmpty())
            line += QLatin1Char('"') + text.left(80).replace(QLatin1Char('\n'), QStringLiteral(" / ")) +
                    QStringLiteral("\" ");
        line += QStringLiteral("[") + QLatin1String(FitRuleName(rule)) + QStringLiteral("] ") + reason;
        m_findings.push_back(line.toStdString());
    }

    // The smallest size the window manager can give the window.
    static QSize SmallestSize(const QWidget* w) {
        // Takes the larger of the set minimum and the minimum size hint in each direction. With a
        // set minimum of 300x200 and a hint of 420x150 the result is 420x200. A direction with the
        // Ignored policy leaves the hint out, and so does an invalid hint.
        QSize s = w->minimumSize();
        const QSize hint = w->minimumSizeHint();
        if (hint.isValid() && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
            s.setWidth(qMax(s.width(), hint.width()));
        if (hint.isValid() && w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored)
            s.setHeight(qMax(s.height(), hint.height()));
        return s;
    }

    // Asks two separate things: whether the window lies inside its area as it now stands, and
    // whether its smallest size could fit there at all. A window can pass the first and fail the
    // second, or the other way round.
    void CheckWindow() {
        // A top-level window is held against the work area in screen coordinates. For a subwindow
        // these values are replaced below by the MDI viewport in the viewport's own coordinates,
        // the system its geometry is given in.
        QRect area = m_opt.workArea;
        QString where = QStringLiteral("the work area ") + Rect(area);
        QRect minArea = area;
        QString minWhere = where;
        bool scrollsH = false, scrollsV = false;
        if (m_sub && m_sub->mdiArea()) {
            QMdiArea* mdi = m_sub->mdiArea();
            QWidget* vp = mdi->viewport();
            area = QRect(QPoint(0, 0), vp->size());
            where = QStringLiteral("its window area ") + Rect(area);
            // The minimum size is judged against the window area the options state, if they give
            // one, since the MDI area of a test may be larger or smaller than that. Without one
            // the present viewport counts.
            minArea = m_opt.windowArea.isEmpty() ? area : QRect(QPoint(0, 0), m_opt.windowArea);
            minWhere = QStringLiteral("the window area ") + Rect(minArea);
            // An MDI area with scroll bars brings any part of a window into view.
            scrollsH = mdi->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            scrollsV = mdi->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            // The MDI area itself must also lie on the work area; otherwise a subwindow could fit
            // its viewport and still be off the screen.
            const QRect global(vp->mapToGlobal(QPoint(0, 0)), vp->size());
            if (!m_opt.workArea.contains(global))
                Add(FitRule::WindowTooLarge, mdi, {},
                    QStringLiteral("the window area ") + Rect(global) + QStringLiteral(" reaches past the work area ") +
                        Rect(m_opt.workArea));
        }
        // Kept for CheckScrollRoom, in the same coordinates as the frame it compares.
        m_area = area;
        const QRect frame = m_sub ? m_sub->geometry() : m_window->frameGeometry();
        // QRect's right and bottom are the last pixel inside, so equal edges still fit. A frame
        // 1024 wide at x 0 ends at 1023, exactly like an area of that width.
        const bool insideH = frame.left() >= area.left() && frame.right() <= area.right();
        const bool insideV = frame.top() >= area.top() && frame.bottom() <= area.bottom();
        // A maximised top-level window is as large as the window manager makes it.
        if (!(m_window->isMaximized() && !m_sub) && !m_window->isMinimized() &&
            ((!insideH && !scrollsH) || (!insideV && !scrollsV)))
            Add(FitRule::WindowTooLarge, nullptr, {},
                QStringLiteral("the window ") + Rect(frame) + QStringLiteral(" reaches past ") + where);
        // Scroll bars do not excuse this one, nor does a maximised state: a window that cannot be
        // made small enough is reported even when its present frame passes.
        const QSize smallest = SmallestSize(m_window);
        if (smallest.width() > minArea.width() || smallest.height() > minArea.height())
            Add(FitRule::MinimumTooLarge, nullptr, {},
                QStringLiteral("the minimum size %1x%2 does not fit %3")
                    .arg(smallest.width())
                    .arg(smallest.height())
                    .arg(minWhere));
    }

    // Controls Qt stacks or lays over each other itself.
    static bool OwnsItsChildren(const QWidget* parent) {
        // For these parents Walk skips the overlap check among the direct children. Their children
        // are still visited and checked one by one, so a control deeper down is not exempt.
        return qobject_cast<const QTabWidget*>(parent) || qobject_cast<const QAbstractScrollArea*>(parent) ||
               qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent) ||
               qobject_cast<const QMdiSubWindow*>(parent) || qobject_cast<const QSplitter*>(parent) ||
               qobject_cast<const QTabBar*>(parent);
    }
    static bool Plumbing(const QWidget* w) {
        // Covers Qt's helper widgets by type and its internal ones by the "qt_" prefix of their
        // object names. Walk treats the two kinds differently, while the overlap and scroll checks
        // skip both.
        return qobject_cast<const QSizeGrip*>(w) || qobject_cast<const QRubberBand*>(w) ||
               qobject_cast<const QFocusFrame*>(w) || w->objectName().startsWith(QLatin1String("qt_"));
    }
    // A bare line or tick mark (a frame at most 3 pixels thick, with nothing
    // in it) drawn over another control on purpose.
    static bool IsMarkerLine(const QWidget* w) {
        // The class name is compared exactly because QLabel and the scroll areas derive from
        // QFrame, and a cast would let a thin label with text pass as a line.
        if (qstrcmp(w->metaObject()->className(), "QFrame") != 0 || !w->children().isEmpty()) return false;
        return w->width() <= 3 || w->height() <= 3;
    }
    // A control whose box is a visual frame for the controls laid on it.
    static bool IsBackdrop(const QWidget* w) {
        if (qobject_cast<const QGroupBox*>(w)) return true;
        // Again the exact class: a custom control derived from QWidget is no backdrop, and
        // something lying on it is an overlap.
        const char* cls = w->metaObject()->className();
        if (qstrcmp(cls, "QWidget") == 0 || qstrcmp(cls, "QFrame") == 0) return true;
        // A label without text counts as a backdrop, which includes one that shows only a picture.
        if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().isEmpty();
        return false;
    }

    // True when `w` sits in content that scrolls inside an ancestor below the window.
    bool Scrolls(const QWidget* w) const {
        // Climbs from the control to the window and looks for an ancestor that is the viewport of
        // a scroll area. The test is made on each ancestor's parent, so the climb stops short of
        // the window itself.
        for (const QWidget* p = w->parentWidget(); p && p != m_window; p = p->parentWidget())
            if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
                if (area->viewport() == p) return true;
        return false;
    }

    // Collects the children that count, checks each one's place and content, then compares them
    // with each other, and only then goes down a level. Findings therefore come parent first,
    // level by level along each branch.
    void Walk(QWidget* parent) {
        std::vector<QWidget*> shown;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // Child dialogs and other top-level widgets have their own coordinates and are no part
            // of this window. Hidden widgets, such as those on a tab page that is not in front,
            // are not checked; a test must bring each page forward to cover it.
            if (!w || w->isWindow() || !w->isVisible()) continue;
            if (qobject_cast<QMdiSubWindow*>(w)) continue;  // checked as windows of their own
            // Size grips, rubber bands and focus frames are dropped, but widgets with a "qt_" name
            // stay. Scroll area viewports carry such names, and dropping them would leave all the
            // scrolled content unvisited.
            if (Plumbing(w) && !w->objectName().startsWith(QLatin1String("qt_"))) continue;
            shown.push_back(w);
        }
        // When the parent is a viewport, its children may be larger than it and stand at negative
        // positions, so neither the box check nor the overlap check applies to them here.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        const bool scrolledContent = area && area->viewport() == parent;
        for (QWidget* w : shown) {
            if (w->width() <= 0 || w->height() <= 0) continue;
            // At most one of the two box findings is made per control. The test against the window
            // runs only for a control inside its parent, and catches one whose parent itself
            // reaches too far.
            if (!scrolledContent && !parent->rect().contains(w->geometry()))
                Add(FitRule::OutsideParent, w, Caption(w),
                    QStringLiteral("its box ") + Rect(w->geometry()) + QStringLiteral(" reaches past its parent ") +
                        Describe(parent) + QLatin1Char(' ') + Rect(parent->rect()));
            else if (!Scrolls(w)) {
                const QRect inWindow(w->mapTo(m_window, QPoint(0, 0)), w->size());
                if (!m_window->rect().contains(inWindow))
                    Add(FitRule::Outside, w, Caption(w),
                        QStringLiteral("its box ") + Rect(inWindow) + QStringLiteral(" reaches past the window ") +
                            Rect(m_window->rect()));
            }
            // The checks from here on run even for a control whose box was just reported, so one
            // control can give several findings.
            CheckControl(w);
            CheckSquashed(w);
            if (auto* s = qobject_cast<QScrollArea*>(w)) CheckScrollRoom(s);
            if (auto* bar = qobject_cast<QStatusBar*>(w)) CheckStatusLines(bar);
            CheckContrast(w);
        }
        if (!OwnsItsChildren(parent) && !scrolledContent) CheckOverlaps(shown);
        CheckUnlabelled(shown);
        for (QWidget* w : shown)
            if (!qobject_cast<QMdiArea*>(w)) Walk(w);
    }

    // A check box or radio button without text needs a label on its row,
    // close beside it; one in an item view's cell takes its column's header.
    void CheckUnlabelled(const std::vector<QWidget*>& shown) {
        // Only siblings are searched, so a label inside another container does not count as the
        // caption.
        for (QWidget* w : shown) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            if (!b || !(qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) || !b->text().isEmpty() ||
                !b->icon().isNull() || InItemView(b))
                continue;
            const QRect r = b->geometry();
            bool labelled = false;
            for (QWidget* o : shown) {
                auto* l = qobject_cast<QLabel*>(o);
                if (!l || l->text().isEmpty()) continue;
                const QRect lr = l->geometry();
                // The gap is measured on whichever side the label lies. A box that ends at x 30
                // and a label that starts at 42 are 12 apart. Overlapping boxes give a negative
                // gap, which passes the limit.
                const int gap = lr.left() >= r.right() ? lr.left() - r.right() : r.left() - lr.right();
                // The centres may differ by half the taller control's height plus 4 pixels. With
                // heights of 20 and 16 that allows 14, enough for controls aligned by their tops
                // but not for the next row.
                if (qAbs(lr.center().y() - r.center().y()) <= qMax(r.height(), lr.height()) / 2 + 4 && gap <= 150) {
                    labelled = true;
                    break;
                }
            }
            if (!labelled) Add(FitRule::NoCaption, b, {}, QStringLiteral("no caption and no label beside it"));
        }
    }
    static bool InItemView(const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<const QAbstractItemView*>(p)) return true;
        return false;
    }

    void CheckOverlaps(const std::vector<QWidget*>& shown) {
        // Each pair is compared once, and the finding is filed under the widget that comes first
        // among the children. An allowance for an overlap must therefore name that one; naming
        // only the other has no effect.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                QWidget* a = shown[i];
                QWidget* b = shown[j];
                if (Plumbing(a) || Plumbing(b) || IsMarkerLine(a) || IsMarkerLine(b)) continue;
                const QRect ra = a->geometry(), rb = b->geometry();
                if (ra.isEmpty() || rb.isEmpty() || !ra.intersects(rb)) continue;
                // A backdrop is excused only when it contains the other box completely. A control
                // that sticks out over the edge of its group box is still reported.
                if ((rb.contains(ra) && IsBackdrop(b)) || (ra.contains(rb) && IsBackdrop(a))) continue;
                // For boxes (0,0 100x20) and (90,0 50x20) the shared part is 10x20 pixels.
                const QRect common = ra & rb;
                Add(FitRule::Overlap, a, Caption(a),
                    QStringLiteral("its box ") + Rect(ra) + QStringLiteral(" and ") + Describe(b) +
                        (Caption(b).isEmpty() ? QString() : QStringLiteral(" \"") + Caption(b) + QLatin1Char('"')) +
                        QLatin1Char(' ') + Rect(rb) +
                        QStringLiteral(" share %1x%2 pixels").arg(common.width()).arg(common.height()));
            }
    }

    // Gives the text that makes a control recognisable in a finding. Kinds other than labels,
    // buttons and group boxes give an empty text, which Add leaves out of the line.
    static QString Caption(const QWidget* w) {
        if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) return Shown(b->text());
        if (auto* g = qobject_cast<const QGroupBox*>(w)) return Shown(g->title());
        return {};
    }

    // `caption`: a text the program gives, not data the user or a file brings.
    void CheckText(const QString& text, const QWidget* w, const QString& what, bool caption = true) {
        if (text.isEmpty()) return;
        // The language test applies to both captions and data; the tests below apply to captions
        // only, because a user's value may well look like a name.
        if (HasCjk(text)) Add(FitRule::CjkText, w, text, what + QStringLiteral(" is not English"));
        if (!caption) return;
        // Matches a caption that is nothing but a control kind and a number, such as Label1 or
        // Button_12. "Label" alone or "Label 1" with a space passes. Being static, both
        // expressions are built once.
        static const QRegularExpression defaultName(QStringLiteral(
            "^(TabSheet|Label|Button|BitBtn|SpeedButton|GroupBox|CheckBox|RadioButton|RadioGroup|Panel|Edit|"
            "StaticText|Memo|ComboBox|Caption|TextLabel|PushButton|ToolButton|Tab)_?\\d+$"));
        // Matches a key shown in place of its text, such as dlg_Title: a small first letter, then
        // an underscore with more behind it. "P0_XX" passes because of its capital letter.
        static const QRegularExpression textKey(QStringLiteral("^[a-z][A-Za-z0-9]*_[A-Za-z0-9_]+$"));
        const QString t = text.trimmed();
        // A caption equal to the object name is a fault only with an underscore in it, so a button
        // named Start may also read "Start".
        if (defaultName.match(t).hasMatch() || textKey.match(t).hasMatch() ||
            (t == w->objectName() && t.contains(QLatin1Char('_'))))
            Add(FitRule::Placeholder, w, text, what + QStringLiteral(" shows a name, not a caption"));
    }

    // Sends a control to the first kind that fits. The order carries meaning: QHeaderView is
    // itself an item view, so it must be caught before the general view branch. A kind not listed
    // here gets no text check.
    void CheckControl(QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w)) return CheckLabel(l);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return CheckButton(b);
        if (auto* g = qobject_cast<QGroupBox*>(w)) return CheckGroupBox(g);
        if (auto* t = qobject_cast<QTabBar*>(w)) return CheckTabBar(t);
        if (auto* h = qobject_cast<QHeaderView*>(w)) return CheckHeader(h);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            // All items are read, not just the current one, so a wrong text shows up without
            // opening the list.
            for (int i = 0; i < c->count(); ++i) CheckText(c->itemText(i), c, QStringLiteral("item %1").arg(i), false);
            // An editable box holds a line edit as a child, which Walk reaches and measures by
            // itself. Only the fixed kind needs its text field asked from the style, which leaves
            // out the arrow and the frame.
            if (!c->isEditable()) {
                QStyleOptionComboBox opt;
                opt.initFrom(c);
                opt.editable = false;
                opt.currentText = c->currentText();
                const QRect field =
                    c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
                CheckEntryWidth(c, c->currentText(), field.width());
            }
            return;
        }
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            CheckText(e->text(), e, QStringLiteral("text"), false);
            CheckText(e->placeholderText(), e, QStringLiteral("placeholder"), false);
            // In the other echo modes the text on screen is not the value, so its width would say
            // nothing.
            if (e->echoMode() == QLineEdit::Normal) {
                const QMargins m = e->textMargins();
                const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
                // QLineEdit keeps two pixels on each side of its text.
                CheckEntryWidth(e, e->text(), e->width() - 2 * frame - m.left() - m.right() - 4);
            }
            return;
        }
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            // Only the first 20000 characters are searched, which bounds the work on a long log.
            if (HasCjk(e->toPlainText().left(20000)))
                Add(FitRule::CjkText, e, e->toPlainText().left(60), QStringLiteral("text is not English"));
            return;
        }
        if (auto* e = qobject_cast<QTextEdit*>(w)) {
            if (HasCjk(e->toPlainText().left(20000)))
                Add(FitRule::CjkText, e, e->toPlainText().left(60), QStringLiteral("text is not English"));
            return;
        }
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            // The language check covers all item views; the two calls after it return at once for
            // kinds they do not handle.
            CheckViewText(v);
            CheckColumnRoom(v);
            return CheckCells(v);
        }
        if (auto* m = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : m->actions()) CheckMenu(a, m);
            return;
        }
    }

    // An entry box or list box must show its whole value or at least five
    // digits of it; a longer value may scroll.
    void CheckEntryWidth(QWidget* w, const QString& text, int have) {
        if (text.isEmpty()) return;
        const QFontMetrics fm(w->font());
        // With digits 8 pixels wide, "7" needs 8 pixels and "1234567" needs 40, not 56. The
        // smaller of the two widths is taken, so a short value must show whole.
        const int need = qMin(fm.horizontalAdvance(text), fm.horizontalAdvance(QStringLiteral("00000")));
        if (need > have)
            Add(FitRule::TextCut, w, text,
                QStringLiteral("shows %1 pixels of its value, which needs %2").arg(qMax(0, have)).arg(need));
    }

    // Reads the actions and not the drawn menu, so the menus need not be open. The depth limit
    // ends the descent after four levels of submenus below the bar's own entries. A hidden entry
    // hides its whole submenu from the check.
    void CheckMenu(QAction* a, const QWidget* bar, int depth = 0) {
        if (!a->isVisible() || a->isSeparator() || depth > 4) return;
        CheckText(Shown(a->text()), bar, QStringLiteral("menu item"));
        if (QMenu* m = a->menu())
            for (QAction* sub : m->actions()) CheckMenu(sub, bar, depth + 1);
    }

    void CheckLabel(QLabel* l) {
        const QString text = l->text();
        if (text.isEmpty()) return;
        // Qt's automatic format decides by the look of the text, and the same test is repeated
        // here. Tags measured as plain text would make the label seem far too narrow.
        const bool rich =
            l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QString plain = rich ? PlainOf(text) : text;
        // A label treats the ampersand as a mnemonic marker only when it has a buddy; without one
        // it is drawn and must be counted.
        if (l->buddy()) plain = Shown(plain);
        CheckText(plain, l, QStringLiteral("label"));
        // What remains for the text after the frame, the contents margins and the label's own
        // margin, which applies on all four sides.
        const QRect box = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QFontMetrics fm(l->font());
        if (l->wordWrap()) {
            // Wrapping trades width for height, so the height needed at the present width is
            // compared with the height the label has.
            const int need = l->heightForWidth(l->width());
            if (need > l->height())
                Add(FitRule::TextCut, l, plain,
                    QStringLiteral("wrapped, it needs %1 pixels of height and has %2").arg(need).arg(l->height()));
            int widest = 0;
            // Wrapping breaks between words, so the widest single word sets the least width. A
            // label can have height enough and still cut a long word.
            for (const QString& word : plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                widest = qMax(widest, fm.horizontalAdvance(word));
            if (widest > box.width())
                Add(FitRule::TextCut, l, plain,
                    QStringLiteral("a word needs %1 pixels and the label has %2").arg(widest).arg(box.width()));
            return;
        }
        int width = 0;
        int lines = 0;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            // A text document keeps a margin of its own around the text by default, which would be
            // counted as if the text needed it.
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            width = qCeil(doc.idealWidth());
            lines = qMax(1, doc.blockCount());
        } else {
            for (const QString& line : plain.split(QLatin1Char('\n'))) {
                width = qMax(width, fm.horizontalAdvance(line));
                ++lines;
            }
        }
        // The indent is negative unless it has been set, so only a set one adds to the width.
        if (l->indent() > 0) width += l->indent();
        if (width > box.width())
            Add(FitRule::TextCut, l, plain,
                QStringLiteral("needs %1 pixels of width and has %2").arg(width).arg(box.width()));
        // Cut when not even the letters' upper part of every line shows.
        const int height = (lines - 1) * fm.lineSpacing() + fm.ascent();
        if (height > box.height())
            Add(FitRule::TextCut, l, plain,
                QStringLiteral("needs %1 pixels of height and has %2").arg(height).arg(box.height()));
    }

    static QString PlainOf(const QString& html) {
        QTextDocument doc;
        doc.setHtml(html);
        return doc.toPlainText();
    }

    // A button's text must lie inside the part of the button the style
    // leaves for its label (inside the bevel), beside its icon and menu arrow.
    void CheckButton(QAbstractButton* b) {
        const QString text = Shown(b->text());
        auto* tool = qobject_cast<QToolButton*>(b);
        // A colour swatch: a small button that shows its colour through a
        // style sheet (a wide blank button is a missing caption all the same).
        const bool swatch = b->styleSheet().contains(QLatin1String("background")) && b->width() <= 48;
        // Check boxes and radio buttons are not meant here, since CheckUnlabelled looks for a
        // label beside them. A tool button that draws an arrow has a picture of its own even
        // though its icon is null.
        if (text.isEmpty() && b->icon().isNull() && !swatch &&
            (qobject_cast<QPushButton*>(b) || (tool && tool->arrowType() == Qt::NoArrow)) &&
            !b->objectName().startsWith(QLatin1String("qt_")))
            Add(FitRule::NoCaption, b, {}, QStringLiteral("a button with neither a caption nor a picture"));
        if (text.isEmpty()) return;
        CheckText(text, b, QStringLiteral("caption"));
        const QFontMetrics fm(b->font());
        const int textWidth = fm.size(Qt::TextShowMnemonic, text).width();
        QStyle* style = b->style();
        int need = 0, have = b->width();
        if (auto* p = qobject_cast<QPushButton*>(b)) {
            // The style works out the contents rectangle from this option, and a default or
            // auto-default button can have a wider border. The flags must therefore follow the
            // button's real state.
            QStyleOptionButton opt;
            opt.initFrom(p);
            opt.features = QStyleOptionButton::None;
            if (p->isFlat()) opt.features |= QStyleOptionButton::Flat;
            if (p->menu()) opt.features |= QStyleOptionButton::HasMenu;
            if (p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
            if (p->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
            opt.text = p->text();
            opt.icon = p->icon();
            opt.iconSize = p->iconSize();
            // The 4 pixels are the space between icon and text. A caption of 60 pixels beside a 16
            // pixel icon needs 80.
            need = textWidth + (p->icon().isNull() ? 0 : p->iconSize().width() + 4);
            if (p->menu()) need += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, p);
            have = style->subElementRect(QStyle::SE_PushButtonContents, &opt, p).width();
        } else if (auto* t = qobject_cast<QToolButton*>(b)) {
            const bool icon = !t->icon().isNull();
            // The style of a tool button matters only when it has an icon; without one the text is
            // drawn whatever the style says. An icon-only button does not draw its text, so it
            // leaves here and skips the height check too.
            switch (icon ? t->toolButtonStyle() : Qt::ToolButtonTextOnly) {
            case Qt::ToolButtonIconOnly: return;
            case Qt::ToolButtonTextBesideIcon: need = t->iconSize().width() + 4 + textWidth; break;
            case Qt::ToolButtonTextUnderIcon: need = qMax(t->iconSize().width(), textWidth); break;
            default: need = textWidth; break;
            }
            have = t->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
            // In this mode the arrow has a separate part at the side, which the caption cannot
            // use.
            if (t->popupMode() == QToolButton::MenuButtonPopup)
                have -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, t);
        } else {
            // Check boxes and radio buttons: indicator, spacing and text.
            need = b->sizeHint().width();
        }
        // A picture beside the caption that leaves it too little room is drawn over it.
        const bool picture = !b->icon().isNull() && (qobject_cast<QPushButton*>(b) || tool);
        if (need > have)
            Add(picture ? FitRule::CaptionUnderPicture : FitRule::TextCut, b, text,
                QStringLiteral("needs %1 pixels of width%2 and has %3")
                    .arg(need)
                    .arg(picture ? QStringLiteral(" beside its picture") : QString())
                    .arg(have));
        // Height is judged separately, so a button too small both ways gives two findings.
        CheckButtonHeight(b, text);
    }

    // The whole line of a caption, its descenders and underscores with it,
    // must show inside the part of the button left for it.
    void CheckButtonHeight(QAbstractButton* b, const QString& text) {
        const QFontMetrics fm(b->font());
        const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
        // Unlike CheckLabel this counts the full height of the last line. Two lines with a spacing
        // of 16 and a height of 15 need 16 + 15 = 31 pixels.
        const int need = (lines - 1) * fm.lineSpacing() + fm.height();
        int have = b->height();
        // Each kind has its own usable part: the style's contents rectangle for check boxes, radio
        // buttons and push buttons, and for the rest the height less the frame above and below.
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            have = b->style()
                       ->subElementRect(qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents
                                                                   : QStyle::SE_RadioButtonContents,
                                        &opt, b)
                       .height();
        } else if (auto* p = qobject_cast<QPushButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(p);
            if (p->isFlat()) opt.features |= QStyleOptionButton::Flat;
            have = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p).height();
        } else {
            have -= 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        }
        if (need > have)
            Add(FitRule::TextCut, b, text, QStringLiteral("needs %1 pixels of height and has %2").arg(need).arg(have));
    }

    void CheckGroupBox(QGroupBox* g) {
        const QString title = Shown(g->title());
        if (title.isEmpty()) return;
        CheckText(title, g, QStringLiteral("title"));
        const QFontMetrics fm(g->font());
        // The width is built up from the title, a space after it and, for a checkable box, the
        // indicator with its spacing. The style then adds the frame in sizeFromContents, and only
        // the resulting width is compared.
        int w = fm.horizontalAdvance(title + QLatin1Char(' '));
        int h = fm.height();
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) {
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
            w += g->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, g) +
                 g->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, g);
            h = qMax(h, g->style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, g));
        }
        const int need = g->style()->sizeFromContents(QStyle::CT_GroupBox, &opt, QSize(w, h), g).width();
        if (need > g->width())
            Add(FitRule::TextCut, g, title,
                QStringLiteral("the title needs %1 pixels of width and the box has %2").arg(need).arg(g->width()));
    }

    void CheckTabBar(QTabBar* bar) {
        const QFontMetrics fm(bar->font());
        for (int i = 0; i < bar->count(); ++i) {
            // A hidden tab takes no room, so its rectangle would look like a cut one.
            if (!bar->isTabVisible(i)) continue;
            const QString text = Shown(bar->tabText(i));
            CheckText(text, bar, QStringLiteral("tab %1").arg(i));
            if (text.isEmpty()) continue;
            QStyleOptionTab opt;
            opt.initFrom(bar);
            opt.text = bar->tabText(i);
            opt.icon = bar->tabIcon(i);
            opt.iconSize = bar->iconSize();
            opt.shape = bar->shape();
            // On a bar at the left or right side the text runs along the tab's height. The content
            // size is turned for the style, and afterwards the heights are compared and not the
            // widths. A text of 60 with 24 of spacing goes in as 15x84 when the line is 15 high.
            const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast ||
                                  bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
            int w = fm.size(Qt::TextShowMnemonic, text).width();
            if (!opt.icon.isNull()) w += opt.iconSize.width() + 4;
            const int hspace = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, bar);
            QSize content(w + hspace, fm.height());
            if (vertical) content.transpose();
            QSize need = bar->style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, content, bar);
            const QRect r = bar->tabRect(i);
            const int have = vertical ? r.height() : r.width();
            const int want = vertical ? need.height() : need.width();
            if (want > have)
                Add(FitRule::TextCut, bar, text,
                    QStringLiteral("tab %1 needs %2 pixels and has %3").arg(i).arg(want).arg(have));
        }
    }

    void CheckHeader(QHeaderView* h) {
        QAbstractItemModel* model = h->model();
        if (!model) return;
        const int n = h->count();
        // maxViewRows bounds the columns of a horizontal header as well as the rows of a vertical
        // one. The sections are taken by logical index, so moved columns keep their own text and
        // size.
        for (int logical = 0; logical < n && logical < m_opt.maxViewRows; ++logical) {
            if (h->isSectionHidden(logical) || h->sectionSize(logical) <= 0) continue;
            const QString text = model->headerData(logical, h->orientation(), Qt::DisplayRole).toString();
            CheckText(text, h, QStringLiteral("header %1").arg(logical));
            if (text.isEmpty()) continue;
            QStyleOptionHeader opt;
            opt.initFrom(h);
            QFont font = h->font();
            // The model can give a section its own font, for instance a bold one, that is wider
            // than the header's.
            const QVariant f = model->headerData(logical, h->orientation(), Qt::FontRole);
            if (f.canConvert<QFont>()) font = qvariant_cast<QFont>(f);
            opt.fontMetrics = QFontMetrics(font);
            opt.text = text;
            opt.section = logical;
            opt.orientation = h->orientation();
            // The sort arrow takes room beside the text, so the sorted column needs more than its
            // neighbours.
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == logical)
                opt.sortIndicator = QStyleOptionHeader::SortDown;
            const QSize need = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h);
            // A section's size runs along the header. In a vertical header that is the row's
            // height, so the room for the text is the width of the header itself.
            const int have = h->orientation() == Qt::Horizontal ? h->sectionSize(logical) : h->width();
            if (need.width() > have)
                Add(FitRule::TextCut, h, text,
                    QStringLiteral("section %1 needs %2 pixels and has %3").arg(logical).arg(need.width()).arg(have));
        }
    }

    void CheckViewText(QAbstractItemView* v) {
        QAbstractItemModel* model = v->model();
        if (!model) return;
        // Only rows directly under the view's root are read; the children of a tree's entries are
        // not. Up to 64 columns and maxViewRows rows keep a large model from slowing the check.
        const int rows = qMin(model->rowCount(v->rootIndex()), m_opt.maxViewRows);
        const int cols = qMin(model->columnCount(v->rootIndex()), 64);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const QString text = model->index(r, c, v->rootIndex()).data(Qt::DisplayRole).toString();
                if (HasCjk(text)) {
                    Add(FitRule::CjkText, v, text, QStringLiteral("cell %1,%2 is not English").arg(r).arg(c));
                    return;  // one finding per view is enough to point at it
                }
            }
    }

    // A control laid out by its parent's layout must get at least the size
    // the layout takes as its least (its minimum size hint, or its size hint
    // where its policy does not let it shrink): less, and the parent has been
    // given too little room, so the control is squashed.
    void CheckSquashed(QWidget* w) {
        QWidget* parent = w->parentWidget();
        // Applies only to a widget the layout itself manages. One placed by hand, or sitting in a
        // nested widget, is not in this layout's index and has no least size to be held to.
        if (w->isWindow() || !parent || !parent->layout() || parent->layout()->indexOf(w) < 0 || !w->isVisible())
            return;
        // A container is judged by what it shows: a tab or stacked page takes
        // the room of its largest page, shown or not, and an MDI area that of
        // its windows, which are checked on their own; their controls are
        // checked where they lie.
        if (w->layout() || qobject_cast<QTabWidget*>(w) || qobject_cast<QStackedWidget*>(w) ||
            qobject_cast<QMdiArea*>(w))
            return;
        const QSizePolicy policy = w->sizePolicy();
        const QSize hint = w->sizeHint(), minHint = w->minimumSizeHint();
        // A set minimum decides alone, even when the hint is larger. Ignored must be tested before
        // the shrink flag, since that policy contains the flag too. With a hint of 80 and a
        // minimum hint of 50, Preferred gives 50 and Fixed gives 80.
        auto least = [](QSizePolicy::Policy p, int h, int m, int set) {
            if (set > 0) return set;
            if (p == QSizePolicy::Ignored) return 0;
            return (p & QSizePolicy::ShrinkFlag) ? qMax(0, m) : qMax(h, m);
        };
        const int needW = least(policy.horizontalPolicy(), hint.width(), minHint.width(), w->minimumWidth());
        // Where the height depends on the width, the hints do not give the height needed at the
        // present width, so the height is left out.
        const int needH = w->hasHeightForWidth()
                              ? 0
                              : least(policy.verticalPolicy(), hint.height(), minHint.height(), w->minimumHeight());
        // A pixel or two less leaves a box's text whole (what a text needs
        // is checked on its own); more, and the control is drawn cut.
        constexpr int kSlack = 2;
        // With a need of 80 pixels a control of 78 passes and one of 77 is reported. Either
        // direction alone is enough for a finding.
        if (w->width() + kSlack >= needW && w->height() + kSlack >= needH) return;
        Add(FitRule::Squashed, w, Caption(w),
            QStringLiteral("its layout gives it %1x%2 and it needs at least %3x%4")
                .arg(w->width())
                .arg(w->height())
                .arg(needW)
                .arg(needH));
    }

    // A scroll area whose content the window could show whole, had it opened
    // large enough for it inside its area, must not cut a control at its edge.
    void CheckScrollRoom(QScrollArea* s) {
        QWidget* content = s->widget();
        QWidget* vp = s->viewport();
        // A maximised window cannot be opened any larger, so scrolling is the only way left to
        // reach the rest.
        if (!content || !content->isVisible() || m_window->isMaximized()) return;
        const QRect frame = m_sub ? m_sub->geometry() : m_window->frameGeometry();
        // Content 700 wide in a viewport of 600 lacks 100 pixels. If the frame ends at x 900 and
        // the area at 1023, the window could have been 100 wider where it stands, and a control
        // cut at the side is a finding.
        const int moreW = content->width() - vp->width(), moreH = content->height() - vp->height();
        // Room where the window stands: grown right and down within its area.
        const bool roomW = moreW > 0 && frame.right() + moreW <= m_area.right();
        const bool roomH = moreH > 0 && frame.bottom() + moreH <= m_area.bottom();
        if (!roomW && !roomH) return;
        const QRect view = vp->rect();
        for (QWidget* c : content->findChildren<QWidget*>()) {
            // Only controls without child widgets are judged, because a container can cross the
            // edge with nothing but empty space.
            if (!c->isVisible() || Plumbing(c) || !c->findChildren<QWidget*>().isEmpty()) continue;
            // The part that shows something: a control stretched past what
            // it needs (a caption bar, say) is not cut where it is empty.
            const QSize shown = c->size().boundedTo(c->sizeHint().expandedTo(c->minimumSizeHint()).expandedTo({1, 1}));
            const QRect r(c->mapTo(vp, QPoint(0, 0)), shown);
            if (r.isEmpty()) continue;
            // A cut counts only in the direction in which the window had room to grow.
            const bool cutW = roomW && (r.right() > view.right() || r.left() < view.left());
            const bool cutH = roomH && (r.bottom() > view.bottom() || r.top() < view.top());
            if (!cutW && !cutH) continue;
            Add(FitRule::ScrollCut, c, Caption(c),
                QStringLiteral("its box %1 reaches past the view %2 of %3, whose content %4x%5 the window could "
                               "open large enough to show")
                    .arg(Rect(r), Rect(view), Describe(s))
                    .arg(content->width())
                    .arg(content->height()));
            return;  // one control points at the area
        }
    }

    // A status bar keeps to one line of text: a text of more lines makes the
    // bar taller and takes that height from the window's content, which then
    // scrolls. A text label of the bar whose text asks for more than one line
    // is the fault (not one the bar stretches beside a taller control).
    void CheckStatusLines(QStatusBar* bar) {
        for (QLabel* l : bar->findChildren<QLabel*>()) {
            // A label with a picture may rightly be taller than a line of text.
            if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
            const QFontMetrics fm(l->font());
            const QMargins m = l->contentsMargins();
            const int oneLine = fm.height() + m.top() + m.bottom() + 2 * l->margin();
            const int need = l->hasHeightForWidth() ? l->heightForWidth(l->width()) : l->sizeHint().height();
            // Half a line of tolerance separates padding from a second line. With one line taking
            // 15 and a spacing of 16 the limit is 23, which a two-line text of 31 exceeds.
            if (need <= oneLine + fm.lineSpacing() / 2) continue;
            Add(FitRule::StatusTall, l, Shown(l->text()),
                QStringLiteral("its text asks for %1 pixels of height in the status bar, where one line takes %2; "
                               "the window's content loses the rest")
                    .arg(need)
                    .arg(oneLine));
        }
    }

    // A table's columns must use the width its view is given: when they end
    // well short of the view's right edge (a fifth of it, and 40 pixels) and
    // no column stretches to the edge, the window was given room (enlarged,
    // or laid out wider) that its columns leave empty.
    void CheckColumnRoom(QAbstractItemView* v) {
        auto* table = qobject_cast<QTableView*>(v);
        if (!m_opt.columnRoom || !table || !table->model() ||
            table->model()->columnCount(table->rootIndex()) == 0)
            return;
        const QHeaderView* h = table->horizontalHeader();
        if (h->stretchLastSection()) return;
        // One visible stretching column takes up whatever is left, so no room can stay unused.
        for (int i = 0; i < h->count(); ++i)
            if (!h->isSectionHidden(i) && h->sectionResizeMode(i) == QHeaderView::Stretch) return;
        const int room = table->viewport()->width();
        const int used = h->length();
        const int unused = room - used;
        // Both limits must be passed. In a view of 600 pixels, columns of 500 leave 100, and 100 *
        // 5 = 500 is not more than 600; columns of 470 leave 130, and 650 is.
        if (unused > 40 && unused * 5 > room)
            Add(FitRule::RoomUnused, v, {},
                QStringLiteral("its columns take %1 of the %2 pixels of its view").arg(used).arg(room));
    }

    // The text of a table's or a tree's cell must show whole in its column
    // at the width the view has (wrapped where the view wraps its cells).
    void CheckCells(QAbstractItemView* v) {
        auto* table = qobject_cast<QTableView*>(v);
        auto* tree = qobject_cast<QTreeView*>(v);
        QAbstractItemModel* model = v->model();
        if ((!table && !tree) || !model) return;
        const bool wrap = table ? table->wordWrap() : tree->wordWrap();
        const QModelIndex root = v->rootIndex();
        const int rows = qMin(model->rowCount(root), m_opt.maxViewRows);
        const int cols = qMin(model->columnCount(root), 64);
        for (int c = 0; c < cols; ++c) {
            if (table ? table->isColumnHidden(c) : tree->isColumnHidden(c)) continue;
            int cut = 0;
            QString first;
            int firstRow = 0, firstNeed = 0, firstHave = 0;
            for (int r = 0; r < rows; ++r) {
                if (table ? table->isRowHidden(r) : tree->isRowHidden(r, root)) continue;
                const QModelIndex index = model->index(r, c, root);
                const QString text = index.data(Qt::DisplayRole).toString();
                // A widget set on a cell covers its text. It is a child widget of the view's
                // content, and Walk checks it there.
                if (text.isEmpty() || v->indexWidget(index)) continue;
                const QRect cell = v->visualRect(index);
                if (cell.width() <= 0 || cell.height() <= 0) continue;
                const QSize need = CellNeeds(v, index, text, cell, wrap);
                // CellNeeds gives a height of 0 for text on a single line, so for such a cell only
                // the width decides.
                if (need.width() <= cell.width() && need.height() <= cell.height()) continue;
                if (cut++ == 0) {
                    first = text;
                    firstRow = r;
                    firstNeed = need.width();
                    firstHave = cell.width();
                }
            }
            if (cut == 0) continue;
            const QString head = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            Add(FitRule::CellCut, v, first,
                QStringLiteral("column %1%2: row %3 needs %4 pixels and has %5%6")
                    .arg(c)
                    .arg(head.isEmpty() ? QString() : QStringLiteral(" \"") + head + QLatin1Char('"'))
                    .arg(firstRow)
                    .arg(firstNeed)
                    .arg(firstHave)
                    .arg(cut > 1 ? QStringLiteral(" (%1 cells cut)").arg(cut) : QString()));
        }
    }

    // What a cell's text needs to show whole, as the view's style draws it:
    // the text inside the style's margins, beside its picture and check box;
    // wrapped at the cell's width where the view wraps. The height counts
    // only where the text is wrapped (a single line shows its upper part).
    static QSize CellNeeds(QAbstractItemView* v, const QModelIndex& index, const QString& text, const QRect& cell,
                           bool wrap) {
        QStyle* style = v->style();
        // With a focus margin of 2 the text has 3 pixels on each side. An icon of 16 then adds 16
        // + 6, which makes 28 pixels beside the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        int beside = 2 * margin;
        if (!index.data(Qt::DecorationRole).isNull()) {
            // A view without a set icon size is taken to draw its pictures at 16x16.
            const QSize icon = v->iconSize().isValid() ? v->iconSize() : QSize(16, 16);
            beside += icon.width() + 2 * margin;
        }
        if ((index.flags() & Qt::ItemIsUserCheckable) && index.data(Qt::CheckStateRole).isValid())
            beside += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, v) + 2 * margin;
        QFont font = v->font();
        const QVariant f = index.data(Qt::FontRole);
        if (f.canConvert<QFont>()) font = qvariant_cast<QFont>(f);
        const QFontMetricsF fm(font);
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (!wrap) {
            qreal widest = 0;
            for (const QString& line : lines) widest = qMax(widest, fm.horizontalAdvance(line));
            // The hundredth taken off keeps rounding noise from costing a pixel: 40.005 gives 40
            // and not 41. Line breaks in the text still split it here, so the widest line counts
            // and not the sum.
            return {qCeil(widest - 0.01) + beside, 0};
        }
        // The wrapping is played through word by word in this width. At 100 pixels, words of 60
        // and 50 with a space of 4 would need 114, so the second word opens a new row and the
        // running width becomes 50.
        const qreal width = cell.width() - beside;
        qreal widest = 0;
        int rows = 0;
        for (const QString& line : lines) {
            qreal at = 0;
            ++rows;
            for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const qreal w = fm.horizontalAdvance(word);
                widest = qMax(widest, w);
                // The first word of a line never opens a new row, however wide it is. Such a word
                // is caught through widest, which makes the needed width larger than the cell.
                if (at > 0 && at + fm.horizontalAdvance(QLatin1Char(' ')) + w > width) {
                    ++rows;
                    at = w;
                } else {
                    at += (at > 0 ? fm.horizontalAdvance(QLatin1Char(' ')) : 0) + w;
                }
            }
        }
        // Cut when not even the letters' upper part of the last line shows.
        return {qCeil(widest - 0.01) + beside, rows == 1 ? 0 : qCeil((rows - 1) * fm.lineSpacing() + fm.ascent())};
    }

    // Relative luminance of a colour, as contrast ratios take it.
    static double Luminance(const QColor& c) {
        // Undoes the sRGB encoding of one channel, so that the weighted sum below is proportional
        // to light. The result runs from 0 for black to 1 for white.
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    }
    static double Contrast(const QColor& a, const QColor& b) {
        // The lighter colour goes on top, so the order of the arguments does not matter. The ratio
        // runs from 1 for equal colours to 21 for black and white, as 1.05 / 0.05.
        const double la = Luminance(a), lb = Luminance(b);
        return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
    }

    // Text on a dark fill (a fill darker than mid-grey) must stand out from
    // it. The fill is read from the window as drawn; the text takes its
    // colour from the control's palette, as style sheets set it.
    void CheckContrast(QWidget* w) {
        QString text;
        QRect box = w->rect();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            box = l->contentsRect();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            text = e->text();
            // The inset keeps the frame's pixels out of the count of fill colours.
            box = e->rect().adjusted(3, 3, -3, -3);
        }
        // Disabled text is faint on purpose, and the text colour below is read from the active
        // colour group, which it does not use.
        if (text.trimmed().isEmpty() || !w->isEnabled() || box.isEmpty()) return;
        // Without a style sheet or a palette set on the way up to the window, the control has the
        // style's own colours and is not measured. This also spares plain windows the grab.
        bool styled = !qApp->styleSheet().isEmpty();
        for (const QWidget* p = w; p && !styled; p = p->parentWidget()) {
            styled = !p->styleSheet().isEmpty() || p->testAttribute(Qt::WA_SetPalette);
            if (p == m_window) break;
        }
        if (!styled) return;
        // One picture serves all controls of the window, since a grab redraws everything. The
        // 32-bit format lets the scan lines below be read directly as QRgb values.
        if (!m_shotTaken) {
            m_shotTaken = true;
            m_shot = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        // Clips the control to the picture and to the part of it that is visible, so that a
        // control half scrolled away is not judged by the pixels of its neighbours.
        const QRect r = QRect(w->mapTo(m_window, box.topLeft()), box.size()) & m_shot.rect() &
                        QRect(w->mapTo(m_window, w->visibleRegion().boundingRect().topLeft()),
                              w->visibleRegion().boundingRect().size());
        if (r.isEmpty()) return;
        // The fill: the most common colour, in steps of 16 of each channel
        // so that a gentle gradient counts as one colour.
        struct Bucket {
            int n = 0;
            qint64 r = 0, g = 0, b = 0;
        };
        QHash<QRgb, Bucket> counts;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(m_shot.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                // The mask drops the low four bits of each channel: 0x23 and 0x2F fall into the
                // same bucket, 0x30 into the next. The full values are summed beside the count, so
                // the average is not rounded to these steps.
                Bucket& b = counts[line[x] & 0xF0F0F0u];
                ++b.n;
                b.r += qRed(line[x]);
                b.g += qGreen(line[x]);
                b.b += qBlue(line[x]);
            }
        }
        Bucket most;
        // The fill is taken to cover more pixels than any one shade of the letters. The rectangle
        // is not empty here, so at least one bucket has a count and the division below has a
        // divisor above zero.
        for (const Bucket& b : counts)
            if (b.n > most.n) most = b;
        const QColor back(int(most.r / most.n), int(most.g / most.n), int(most.b / most.n));
        // The colour comes from the palette and not from the picture, where smoothed letter edges
        // are mixtures of text and fill.
        const QColor fore = w->palette().color(QPalette::Active, w->foregroundRole());
        // Just below this limit white text still reaches 1.05 / 0.23, about 4.57 to 1, so white
        // passes on every fill judged here. Lighter fills are left unjudged.
        if (Luminance(back) >= 0.18) return;
        const double ratio = Contrast(fore, back);
        if (ratio < 4.5)
            Add(FitRule::DarkOnDark, w, Shown(text),
                QStringLiteral("%1 text on %2 stands out %3:1 from it, less than 4.5:1")
                    .arg(fore.name(), back.name())
                    .arg(ratio, 0, 'f', 1));
    }

    // Held by reference, so the options must outlive the Checker. CheckWindowFit uses it only
    // within one expression, which its caller's options survive.
    const FitOptions& m_opt;
    QRect m_area;            // where the window opens: the work area or its MDI area
    QImage m_shot;           // the window as shown, grabbed when first needed
    // A flag of its own, because a failed grab leaves a null image, which would otherwise be tried
    // again for each control.
    bool m_shotTaken = false;
    // Null for a top-level window; the size and position checks choose their coordinates by it.
    QMdiSubWindow* m_sub = nullptr;
    QWidget* m_window = nullptr;
    QWidget* m_form = nullptr;
    std::vector<std::string> m_findings;
};

}  // namespace

std::vector<std::string> CheckWindowFit(QWidget* window, const FitOptions& options) {
    // A missing window is reported as a finding. An empty list would read as a window without
    // faults, and a test that failed to open its window would pass.
    if (!window) return {"no window to check"};
    return Checker(window, options).Run();
}

}  // namespace kivo::test
