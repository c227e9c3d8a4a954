// The spectrum of the scope's spectrum window without the window: buffer
// sizing, magnitudes through FFTReal, the value range, the view limits of
// a redraw, the axis divisions and the text export of the span's samples.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fft/FFTReal.h"

namespace kivo {

class CSCP_CHITEM_II;
struct CSCP_INF;

// The smallest power of two not below n (2 for n of 1 or 2); 0 for n < 1.
long SpectrumSize(long n);

class CScopeSpectrum {
public:
    // Channels (the items stay the caller's).
    bool SetChannels(int count, CSCP_CHITEM_II** items);
    // Sizes N for n samples, makes the buffers and the transform and zeroes
    // the inputs. False for n < 1 or when memory runs out ("Out of Memory !"
    // in gLastError; nothing stays allocated).
    bool PrepareBuffers(float*** inputs, long n);
    // Magnitudes of every channel and the scale of the value axis.
    void ComputeSpectrum();
    // dTopMag / dBottomMag over lines a .. b of the used, shown channels.
    void FindSpectrumRange(long a, long b, double& top, double& bottom) const;

    int ChannelCount() const { return m_count; }
    CSCP_CHITEM_II* Item(int i) const { return m_items[static_cast<std::size_t>(i)]; }
    bool Drawn(int i) const;  // used, shown and not a partner
    long DataCount() const { return m_n; }
    long Size() const { return m_size; }
    long HalfSize() const { return m_size / 2; }
    bool Ready() const { return m_ready; }
    double MagScale() const { return m_magScale; }
    const float* Magnitudes(int ch) const { return m_mag[static_cast<std::size_t>(ch)].data(); }

    // Writes the span's raw samples as the INI-style text of section "Data"
    // through a temporary file and a rename. False with
    // "Save data as a text failed! : \n" and the reason in gLastError.
    bool SaveDataText(const std::string& fileName) const;

private:
    int m_count = 0;
    std::vector<CSCP_CHITEM_II*> m_items;
    long m_n = 0, m_size = 0;
    bool m_ready = false;
    std::vector<std::vector<float>> m_in, m_out, m_mag;
    std::vector<float*> m_inPtr;
    std::unique_ptr<FFTReal> m_fft;
    double m_magScale = 1;
};

// The frequency of one line: F / (N/2), F the half of the capture's sample
// rate: 4000 for 202, 8000 for 203, 1000 for 302, 2000 for 303; on 201 and
// 211, whose sample time the capture chose, 500 / that time in ms (201 with
// the old high baud rate 0.125 ms, else nL_T_Unit); 1 for every other type
// (the axis then runs from 0 to 1 over all lines).
double HzPerLine(const CSCP_INF* inf, long halfSize);
// The step of an axis over `span`: 10^trunc(log10 span), halved when fewer
// than five steps fit. For the value axis L - 1 is taken when log10 < 0.
double FrequencyStep(double span);
double ValueStep(double range);

// The lines and values a redraw uses, from the requested ones.
struct SPECTRUM_VIEW {
    long from = 0, to = 1;
    double top = 0, bottom = 0;
};
SPECTRUM_VIEW BoundSpectrumView(long a, long b, double top, double bottom, long halfSize);

}  // namespace kivo
