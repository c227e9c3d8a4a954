// The encoder bar-code editor: reads and writes the 16-character bar code
// of the motor encoder through the drive. An MDI child, one instance,
// reached from "Encoder Edit".
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kivo {

class TMain_F;

class TEncoderRW_F : public QWidget {
    Q_OBJECT
public:
    explicit TEncoderRW_F(QWidget* parent = nullptr);
    ~TEncoderRW_F() override;

    static std::string ByteToHex(std::uint8_t b);

    void bbReadClick();
    void bbWriteClick();
    void bbCopyClick();
    void FormActivate() {}
    void FormClose();

    QTabWidget* PageControl1 = nullptr;
    QLabel *stRead = nullptr, *stInf = nullptr;
    std::array<QLabel*, 16> stR{};  // the byte labels stR0 ... stRF
    QLineEdit* edBarCode = nullptr;
    QPushButton *bbRead = nullptr, *bbWrite = nullptr, *bbCopy = nullptr;
    QCheckBox* cbSCMD = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_closed = false;
};

TEncoderRW_F* OpenEncoderRWWindow(TMain_F& main);
void ConnectEncoderRW(TMain_F& main);

}  // namespace kivo
