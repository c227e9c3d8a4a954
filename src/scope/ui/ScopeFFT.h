// The spectrum window "FFT": the magnitude spectrum of up to four scope
// channels over a span of samples, with zoom, shifts, a bitmap export and
// the hidden text export of the span's samples. Modal; one instance made at
// program start and reused by every caller:
//
//   fft.SetChannels(4, items);      // the items stay the caller's
//   fft.pScpInf = &info;            // only nScopeType is read
//   float** in; fft.PrepareBuffers(&in, n);  // write n floats per channel, set nFFTStart
//   fft.ShowSpectrum();
#pragma once

#include <QDialog>
#include <QImage>

#include "scope/ScopeSpectrum.h"
#include "scope/ScopeTypes.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace kivo {

class CFftImage;

class TScopeFFT_F : public QDialog {
    Q_OBJECT
public:
    explicit TScopeFFT_F(QWidget* parent = nullptr);

    bool SetChannels(int count, CSCP_CHITEM_II** items) { return m_spec.SetChannels(count, items); }
    bool PrepareBuffers(float*** inputs, int n) { return m_spec.PrepareBuffers(inputs, n); }
    // Computes and draws the spectrum; with `modal` the window is then shown
    // modally (tests draw without showing it).
    void ShowSpectrum(bool modal = true);
    const CSCP_INF* pScpInf = nullptr;

    // ---- view ----
    void ClearSpectrumImage();
    void DrawSpectrum(long a, long b, double top, double bottom);
    void tbFFTshowAllClick();
    void tbFFTzoomInClick();
    void tbFFTzoomOutClick();
    void tbFFTshiftLeftClick();
    void tbFFTshiftRightClick();
    void tbFFTshiftUpClick();
    void tbFFTshiftDownClick();
    // Mouse zoom in image coordinates: the press, then the release.
    void DragStart(QPoint p);
    void DragMove(QPoint p);
    void DragEnd(QPoint p);
    // Exports; false with the text shown.
    bool SaveBitmap(const std::string& fileName);
    bool SaveDataText(const std::string& fileName) { return m_spec.SaveDataText(fileName); }
    void muSaveFileBmpClick();
    void miSaveTxtClick();
    void Action1Execute();  // Ctrl+D: shows or hides the text export

    const CScopeSpectrum& Spectrum() const { return m_spec; }
    const QImage& Image() const;
    double FromLine() const { return m_from; }
    double ToLine() const { return m_to; }
    double TopMag() const { return m_top; }
    double BottomMag() const { return m_bottom; }
    // The frequency labels of the last draw, left to right.
    const std::vector<double>& FrequencyLabels() const { return m_freqLabels; }
    QAction* miSaveTxt = nullptr;

private:
    void Redraw(long a, long b, double top, double bottom);

    CScopeSpectrum m_spec;
    CFftImage* imgFFT = nullptr;
    QToolButton *tbFFTshowAll = nullptr, *tbFFTzoomIn = nullptr, *tbFFTzoomOut = nullptr, *tbFFTprivous = nullptr;
    QToolButton *tbFFTshiftLeft = nullptr, *tbFFTshiftRight = nullptr, *tbFFTshiftUp = nullptr,
                *tbFFTshiftDown = nullptr;
    QPushButton* bbClose = nullptr;
    QMenu* popFFT = nullptr;
    int m_plotW = 497, m_plotH = 300;
    std::int32_t clFFTBk = 0x808000;
    double m_from = 0, m_to = 1, m_top = 0, m_bottom = 0;
    double m_pixPerLine = 1, m_pixPerMag = 1;
    bool m_dragging = false;
    QPoint m_dragStart, m_dragEnd;
    std::vector<double> m_freqLabels;
};

}  // namespace kivo
