// Helpers that keep the tuning windows usable on a small screen.
#pragma once

#include <QAbstractButton>
#include <QStyle>
#include <QTabWidget>

namespace kivo {

// A button never narrower than its caption with the frame's margins.
inline void FitCaption(QAbstractButton* b) {
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) +
                       2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + 4);
}

// A page control as large as the page it shows, not as its largest page.
inline void FitPagesToCurrent(QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        const QSizePolicy::Policy p = i == tabs->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        tabs->widget(i)->setSizePolicy(p, p);
    }
    tabs->updateGeometry();
}

}  // namespace kivo
