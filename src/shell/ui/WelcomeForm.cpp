/*
 * Loads the picture once at construction; each repaint stretches it over the fixed-size window, or
 * fills a plain colour when it is null.
 */
#include "shell/ui/WelcomeForm.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "shell/ui/Pictures.h"

namespace kivo {

TWelcomeForm_F::TWelcomeForm_F(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(LoadIconJpeg("Welcome.jpg")) {
    setObjectName("WelcomeForm_F");
    setFixedSize(600, 418);
    // Needs the fixed size set first: on a 1920 x 1080 screen at the origin, (959, 539) - (299,
    // 208) gives (660, 331).
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TWelcomeForm_F::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_picture.isNull())
        p.fillRect(rect(), QColor(16, 40, 84));
    else
        p.drawImage(rect(), m_picture);
}

}  // namespace kivo
