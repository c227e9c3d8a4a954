// The about box: program, loader and help versions, build and USB driver.
#pragma once

#include <QDialog>

class QLabel;

namespace kivo {

class TKIVO_R_About_F : public QDialog {
    Q_OBJECT
public:
    explicit TKIVO_R_About_F(QWidget* parent = nullptr);
    QLabel* StaticText2 = nullptr;   // version
    QLabel* StaticText14 = nullptr;  // build
    QLabel* StaticText16 = nullptr;  // USB driver version

    // Refreshes the version and driver cells (each time the box becomes active).
    void FormActivate();

protected:
    bool event(QEvent* e) override;
};

// Version of the installed USB-UART bridge driver ("" when not installed).
std::string UsbDriverVersion();

}  // namespace kivo
