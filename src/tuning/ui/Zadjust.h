// The Z-position adjustment window: puts an R7 into its Z adjustment,
// raises the adjustment setting in ten steps, shows the Z position on a
// coarse and a fine scale with the acceptance band, the output current and
// the alarm, frees the inputs of the functions 0x21..0x23, and on close
// takes the drive out of the mode and gives the inputs back. An MDI child,
// one instance; the drive work is CZadjust's.
#pragma once

#include <QWidget>

#include "tuning/Zadjust_ds.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QStatusBar;
class QTimer;
class QToolButton;
class QWidget;

namespace kivo {

class TMain_F;

class TZadjust_F : public QWidget {
    Q_OBJECT
public:
    explicit TZadjust_F(QWidget* parent = nullptr);
    ~TZadjust_F() override;

    CZadjust Z;

    void FormActivate();
    void FormClose();
    void sbStartClick();
    void sbStopClick();
    void sbClearEMGSClick();
    void Timer1Timer();
    void actDugExecute();
    void FormResize();
    // Shows what a handler read.
    void ShowView(const ZADJUST_VIEW& v);

    QSlider *tbZpos = nullptr, *tbZposII = nullptr;
    QLabel *stM4 = nullptr, *stP4 = nullptr, *stZero = nullptr, *stZpos = nullptr, *stRange = nullptr,
           *stCurrent = nullptr, *stAlarm = nullptr;
    QFrame *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr;
    QProgressBar* pbTorque = nullptr;
    QWidget* paAction = nullptr;
    QToolButton *sbStart = nullptr, *sbStop = nullptr, *sbClearEMGS = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildForm();
    void Memo(const char* prefix, const std::string& text);
    bool m_closed = false;
};

TZadjust_F* OpenZadjustWindow(TMain_F& main);
// "Z-pos adjustment".
void ConnectZadjust(TMain_F& main);

}  // namespace kivo
