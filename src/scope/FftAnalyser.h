// The arithmetic of the R-family FFT analyser: its item table, the capture
// buffers with their test signal, the spectra and the points shown, the
// value range, the span and axis ticks of a drawing, the drag zoom, the
// trigger level entry and the data file. No window, no drive.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "params/Datatype.h"

namespace kivo {

class FFTReal;

inline constexpr int kFftLength = 1024;
inline constexpr int kFftShown = 512;
inline constexpr int kFftLeftBand = 100;                        // value labels left of the plot
inline constexpr int kFftBottomBand = 50;                       // point labels and channel names below it
inline constexpr double kFftLineHz = 1.8328857421875;           // one spectrum line
inline constexpr double kFftShortPointMs = 0.5328005328005329;  // 512-point record
inline constexpr double kFftLongPointMs = 1.0656010656010657;   // 1024 points, pairs averaged

// The 19 items the analyser records (code, name, scale and "%10.0f" in the
// analyser fields of CMonItem), in list order.
const std::vector<CMonItem>& FftItems();

// Every array of one analyser.
struct FFT_ARRAYS {
    std::array<float, kFftLength> capA{}, capB{};    // written by the capture thread
    std::array<float, kFftLength> specA{}, specB{};  // FFTReal layout
    std::array<float, kFftShown> timeA{}, timeB{};
    std::array<float, kFftShown> magA{}, magB{};
};

// The start-up content of capture buffer A.
void FillFftTestSignal(std::array<float, kFftLength>& a);
// Spectra of both buffers (the whole 1024 entries), the time points (pairs
// averaged for a long record) and the magnitudes of lines 0 .. 511.
void ComputeFftArrays(FFTReal& fft, FFT_ARRAYS& d, bool longRecord);

// Top and bottom of the shown values a .. b of the used channels (a and b
// within 0 .. 511).
void FindFftRange(const float* shownA, const float* shownB, bool usedA, bool usedB, int a, int b, double& top,
                  double& bottom);

// The span of a drawing after its corrections: at least two points within
// 0 .. 511, top above bottom, and the scales.
struct FFT_SPAN {
    int first = 0, last = 511;
    double top = 0, bottom = 0;
    double xScale = 1, yScale = 1;
};
FFT_SPAN FftSpan(int a, int b, double top, double bottom, int plotW, int plotH);

struct FFT_TICK {
    int pos = 0;  // x of a point tick, y of a value tick
    double value = 0;
    std::string text;
};
// Point (or frequency) ticks below the plot and value ticks left of it.
std::vector<FFT_TICK> FftPointTicks(const FFT_SPAN& s, bool frequency, double pointMs, int plotW);
std::vector<FFT_TICK> FftValueTicks(const FFT_SPAN& s, bool frequency);
// A number as general decimal text of up to 15 significant digits.
std::string FftNumberText(double v);

// The view a drag rectangle (image pixels, normalised) selects; false when
// it is at most 2 pixels wide and high (no zoom).
struct FFT_ZOOM {
    double first = 0, last = 0, top = 0, bottom = 0;
};
bool FftZoom(int left, int top, int right, int bottom, const FFT_SPAN& view, int plotW, int plotH, FFT_ZOOM& out);

// A trigger level entry: the number truncated toward zero and made
// positive; false with the conversion's message.
bool FftTriggerLevel(const std::string& text, std::int32_t& level, std::string& error);

// The data file: [Header] FFT_DATA_SIZE=512, the magnitudes of both
// channels and the time points of both, keys "0" .. "511". Other sections
// of an existing file stay; the file is replaced whole or not at all.
bool WriteFftDataFile(const std::string& path, const FFT_ARRAYS& d, std::string& error);

}  // namespace kivo
