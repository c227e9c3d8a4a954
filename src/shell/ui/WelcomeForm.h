// The splash window shown while the program starts.
#pragma once

#include <QWidget>

namespace kivo {

class TWelcomeForm_F : public QWidget {
    Q_OBJECT
public:
    explicit TWelcomeForm_F(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture;
};

}  // namespace kivo
