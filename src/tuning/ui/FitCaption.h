// A button never narrower than its caption with the frame's margins.
#pragma once

#include <QAbstractButton>
#include <QStyle>

namespace kivo {

inline void FitCaption(QAbstractButton* b) {
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) +
                       2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + 4);
}

}  // namespace kivo
