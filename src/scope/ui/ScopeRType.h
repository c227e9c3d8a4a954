// The R-family FFT analyser "ScopeRType_F": records one or two internal
// drive variables through the capture thread (a triggered capture of up
// to 1024 points), transforms each record with a 1024-point real FFT and
// draws the time traces or the magnitude spectra, with a drag zoom.
//
// One instance, made when the program starts and shown modally by the gain
// window's FFT button. In active mode (the gain window's control panel on)
// the capture thread switches the servo and the test motion around the
// capture; in passive mode it leaves them.
//
// The capture thread writes the capture buffers while it runs; the window
// reads them only when the record is complete. It cannot close while the
// thread runs, and when it is freed it stops its own capture and waits for
// the thread to let go of its buffers.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>

#include "platform/fft/FFTReal.h"
#include "platform/msg/Messages.h"
#include "scope/FftAnalyser.h"
#include "scope/ScopeTypes.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kivo {

class TMain_F;
class CScpRThread;
class CRadioGroup;
class CFftPlot;

class TScopeRType_F : public QDialog {
    Q_OBJECT
public:
    // The capture thread is the program's (ScopeThread()), looked up at each use.
    explicit TScopeRType_F(QWidget* parent = nullptr);
    ~TScopeRType_F() override;

    // ---- data and view ----
    // On the heap: a thread that does not let go in time keeps them (see the destructor).
    std::unique_ptr<FFT_ARRAYS> m_data = std::make_unique<FFT_ARRAYS>();
    std::unique_ptr<std::array<CSCP_CHITEM_II, 3>> m_items = std::make_unique<std::array<CSCP_CHITEM_II, 3>>();
    FFT_ARRAYS& Data = *m_data;
    std::array<CSCP_CHITEM_II, 3>& Ch = *m_items;  // CH1, CH2, CH3 (never used)
    const float* shownA = nullptr;
    const float* shownB = nullptr;
    int nPlotW = 0, nPlotH = 0;
    std::int16_t nFirmware = 0;
    QRect rcDrag;
    QPoint ptAnchor;
    bool bDragging = false;
    FFT_SPAN View;  // first, last, top, bottom and the scales of the last drawing
    std::int32_t clBack = 0x808000;
    int nVarRow = 3;
    int nChCount = 0;
    bool bFreqDomain = false;
    bool bAdvanced = false;
    bool bLongRecord = false;
    double dPointMs = kFftShortPointMs;
    QPoint ptLastMouse{-1, -1};

    // ---- components ----
    QPlainTextEdit* reMsg = nullptr;
    CRadioGroup *rdogpVar = nullptr, *rdogpDomain = nullptr, *rdogpTrig = nullptr;
    QLineEdit *edRPM_R = nullptr, *edRPM_F = nullptr;
    QCheckBox* cbxLongTerm = nullptr;
    QPushButton *bbStartFFT = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    QProgressBar* pgBarScp = nullptr;
    CFftPlot* imgFFT = nullptr;
    QMenu* popFFT = nullptr;
    QAction *SaveFile1 = nullptr, *actFFT = nullptr, *actExit = nullptr;
    QCheckBox* ckAdvanceMode = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox *ckCh1 = nullptr, *ckCh2 = nullptr;
    QComboBox *cbxCh1 = nullptr, *cbxCh2 = nullptr;
    QPushButton *bbClose = nullptr, *Button1 = nullptr;

    const QImage& Image() const;

    // ---- handlers ----
    void FormActivate();
    void bbStartFFTClick();
    void OnFftMessage(std::intptr_t wParam, std::intptr_t lParam);
    void HandleFftEvent(int code);
    void ComputeFftArrays(bool longRecord);
    void ClearFftImage();
    void FindFftRange(int first, int last, double& top, double& bottom) const;
    void DrawFftTraces(int first, int last, bool frequency, double top, double bottom);
    void ShowFftMode(bool passive);
    void imgFFTMouseDown(int x, int y);
    void imgFFTMouseMove(int x, int y);
    void imgFFTMouseUp();
    void imgFFTDblClick();
    void rdogpDomainClick();
    void rdogpVarClick();
    void ckAdvanceModeClick();
    // The developer options' "Open FFT Extention Item".
    void ShowExtensionItems(bool on);
    bool SaveBitmap(const std::string& fileName);
    void SaveFile1Click();
    bool SaveDataFile(const std::string& fileName);
    void BitBtn2Click();
    // The close as the user asks for it: refused while the capture thread runs.
    bool CanClose();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildForm();
    bool ThreadBusy() const;
    bool Ready() const;  // the view may change (no capture of this window runs)
    void SetControlsEnabled(bool on);
    void RedrawAll();

    HWND m_handle = 0;
    FFTReal m_fft{kFftLength};
    bool m_capturing = false;  // from the start until event 9
    bool m_closing = false;
};

// Makes the analyser (the last of the start-up windows) and connects the
// gain window's FFT button and the developer options to it.
TScopeRType_F* ConnectScopeRType(TMain_F& main);

}  // namespace kivo
