// The picture message window: a picture and an OK button.
#pragma once

#include <QDialog>

namespace kivo {

class TMSG_F : public QDialog {
    Q_OBJECT
public:
    explicit TMSG_F(QWidget* parent = nullptr);
};

}  // namespace kivo
