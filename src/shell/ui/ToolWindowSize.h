// The opening size of a tool window in the main window's window area.
#pragma once

#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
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

// Fills `form` with a scroll area (named "sbContent") and returns the widget
// inside it, for a window whose content is taller or wider than a laptop's
// window area: the content keeps its size and scrolls.
inline QWidget* ScrollingContent(QWidget* form) {
    auto* frame = new QVBoxLayout(form);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(form);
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
