// Zeroing of the analog command inputs (T family): the speed and torque
// offsets and the drive's zeroing commands. An MDI child, one instance.
#pragma once

#include <QWidget>
#include <cstdint>

#include "link/DeviceID.h"

class QLabel;
class QPushButton;

namespace kivo {

class TMain_F;

class TAnalogZero_F : public QWidget {
    Q_OBJECT
public:
    explicit TAnalogZero_F(QWidget* parent = nullptr);
    ~TAnalogZero_F() override;

    DeviceID Device;

    void FormActivate();
    void FormClose();
    void Refresh();
    void bbSpeedClick();
    void bbTorqueClick();
    void BitBtn1Click();

    QPushButton *bbSpeed = nullptr, *bbTorque = nullptr, *BitBtn1 = nullptr;
    QLabel *StaticText1 = nullptr, *StaticText2 = nullptr, *Label1 = nullptr, *Label2 = nullptr;
    QLabel *stInfo = nullptr, *stNote = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Zero(std::uint16_t command, QPushButton* button, const char* success);
    bool m_closed = false;
    bool m_waiting = false;  // a command's 400 ms wait runs
};

TAnalogZero_F* OpenAnalogZeroWindow(TMain_F& main);
void ConnectAnalogZero(TMain_F& main);

}  // namespace kivo
