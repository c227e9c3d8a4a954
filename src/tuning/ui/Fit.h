// Helpers that keep the tuning windows usable on a small screen.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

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

// The form's content goes into the returned widget, which scrolls when the
// form is smaller than the content needs (nothing is squeezed or covered).
inline QWidget* ScrollBody(QWidget* form, QScrollArea** area = nullptr) {
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(form);
    scroll->setObjectName("sbBody");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setObjectName("pnlBody");
    scroll->setWidget(body);
    if (area) *area = scroll;
    return body;
}

}  // namespace kivo
