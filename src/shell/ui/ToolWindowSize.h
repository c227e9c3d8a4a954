// The opening size of a tool window in the main window's window area.
#pragma once

#include <QEvent>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QSize>
#include <QVBoxLayout>

namespace kivo {

// Gives a new tool window `wanted`, or as much of it as a 1366 x 695 work
// area (and the window area, when it is shown) leaves from the window's place.
inline void SizeToolWindow(QMdiSubWindow* sub, QSize wanted) {
    QSize room = QSize(1366, 695) - QSize(sub->x(), sub->y());
    if (QMdiArea* area = sub->mdiArea(); area && area->isVisible())
        room = room.boundedTo(area->viewport()->size() - QSize(sub->x(), sub->y()));
    sub->resize(wanted.boundedTo(room));
}

// The room a window may take on `screen`: its work area, and no more than a
// 1366 x 695 laptop's.
inline QSize LaptopRoom(const QScreen* screen) {
    return screen->availableGeometry().size().boundedTo(QSize(1366, 695));
}

// A scroll area that prefers the size showing its whole content (a plain one
// prefers no more than 36 x 24 lines of text), so that a window opens large
// enough for it where there is room; it still shrinks and scrolls.
class TContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        QWidget* content = widget();
        if (!content) return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        const QSize want = content->sizeHint().expandedTo(content->minimumSizeHint()) + QSize(f, f);
        const QScreen* s = screen();
        if (!s) return want;
        return want.boundedTo((LaptopRoom(s) - m_reserve).expandedTo(QSize(f, f)));
    }
    // Room the rest of the window takes beside the area on the screen: the
    // area prefers no more than the work area less this.
    void setReserve(QSize reserve) {
        m_reserve = reserve;
        updateGeometry();
    }

protected:
    // A content that lays itself out again may want another size: so may this.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }

private:
    QSize m_reserve{0, 0};
};

// Grows the window that shows `form` (a tool window in the window area, or
// a window of its own) to show the whole content it has now, as far as the
// room lets it; it never shrinks.
inline void SizeToolWindowToContent(QMdiSubWindow* sub, QSize least = {});
inline void GrowToContent(QWidget* form) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        SizeToolWindowToContent(sub, sub->size());
    } else if (form->isWindow() && form->screen()) {
        if (QLayout* l = form->layout()) l->activate();
        form->resize(form->size().expandedTo(form->sizeHint()).boundedTo(LaptopRoom(form->screen())));
    }
}

// The size at which `window` shows the whole content of its scroll areas:
// its size grown by what each content needs beyond its view. Lay the window
// out first (show it, or activate its layouts).
inline QSize WholeContentSize(QWidget* window) {
    QSize more(0, 0);
    for (QScrollArea* s : window->findChildren<QScrollArea*>()) {
        if (!s->isVisible() || !s->widget()) continue;
        const QSize need = s->widget()->sizeHint().expandedTo(s->widget()->minimumSizeHint());
        more = more.expandedTo(need - s->viewport()->size());
    }
    return window->size() + more;
}

// Gives a new tool window the size that shows its whole content, or as much
// of it as SizeToolWindow leaves, and never less than `least`.
inline void SizeToolWindowToContent(QMdiSubWindow* sub, QSize least) {
    if (QLayout* l = sub->layout()) l->activate();
    if (QWidget* form = sub->widget(); form && form->layout()) form->layout()->activate();
    SizeToolWindow(sub, WholeContentSize(sub).expandedTo(least));
}

// Fills `form` with a scroll area (named "sbContent") and returns the widget
// inside it, for a window whose content is taller or wider than a laptop's
// window area: the content keeps its size and scrolls.
inline QWidget* ScrollingContent(QWidget* form) {
    auto* frame = new QVBoxLayout(form);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TContentScrollArea(form);
    scroll->setObjectName("sbContent");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    scroll->setWidget(content);
    frame->addWidget(scroll);
    return content;
}

// Keeps the tool window that shows `form` within that room; a form that is
// not in a window of the window area is left alone.
inline void FitToolWindow(QWidget* form) {
    if (auto* sub = form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr) SizeToolWindow(sub, sub->size());
}

}  // namespace kivo
