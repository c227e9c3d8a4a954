#include "shell/ui/MSG.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/Pictures.h"

namespace kivo {

TMSG_F::TMSG_F(QWidget* parent) : QDialog(parent) {
    setObjectName("MSG_F");
    setFixedSize(286, 347);
    setStyleSheet("background: white;");
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName("imgMsg");
    picture->setPixmap(QPixmap::fromImage(LoadIconJpeg("MSG.jpg")));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture, 1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("bbOK");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace kivo
