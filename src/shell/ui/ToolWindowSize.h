// The opening size of a tool window in the main window's window area.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSize>

namespace kivo {

// Gives a new tool window `wanted`, or as much of it as a 1366 x 695 work
// area (and the window area, when it is shown) leaves from the window's place.
inline void SizeToolWindow(QMdiSubWindow* sub, QSize wanted) {
    QSize room = QSize(1366, 695) - QSize(sub->x(), sub->y());
    if (QMdiArea* area = sub->mdiArea(); area && area->isVisible())
        room = room.boundedTo(area->viewport()->size() - QSize(sub->x(), sub->y()));
    sub->resize(wanted.boundedTo(room));
}

// Keeps the tool window that shows `form` within that room; a form that is
// not in a window of the window area is left alone.
inline void FitToolWindow(QWidget* form) {
    if (auto* sub = form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr) SizeToolWindow(sub, sub->size());
}

}  // namespace kivo
