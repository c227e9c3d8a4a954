// The two Bode images of the frequency-response window: magnitude (dB) and
// phase (degrees) over a logarithmic frequency axis, with their grid,
// labels, the A and B lines in the chosen order and colours, the raw channel
// traces and the scale readout. Drawn with QPainter on QImages; a long band
// is drawn as one vertical run per pixel column, so a redraw costs one pass
// over the shown points.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <vector>

#include "tuning/Bode_ds.h"

namespace kivo {

// Image size of both plots (the plot area is gPlotRect inside).
inline constexpr int kBodeImageW = 620, kBodeImageH = 172;

struct BODE_PLOT_OPTS {
    bool grid = true;         // cbGridLine
    bool magLines = true;     // cbCH1_X "dB"
    bool phsLines = true;     // cbCH2_Y "Deg"
    bool ch1Trace = false;    // cbCH1x
    bool ch2Trace = false;    // cbCH2y
    bool showA = true;        // cbShowAline
    bool showB = false;       // cbShowBline
    bool tickLabels = false;  // the developer group is shown
    int drawOrder = 21;       // first digit drawn first; 2 is the B line
    QColor gridColour{192, 192, 192};
    QColor aColour{0, 255, 0};
    QColor bColour{255, 255, 0};
    QColor ch1Colour{0, 128, 128};
    QColor ch2Colour{255, 0, 128};
};

// Colours of the images (blue-green-red words as the window's own).
QColor TColorToQColor(std::uint32_t bgr);
std::uint32_t QColorToTColor(const QColor& c);

// A label under the frequency axis: its text and its left edge.
struct BODE_AXIS_LABEL {
    int x;
    QString text;
};
// The frequency axis's labels for a ready set `p` in `fm`'s font: each
// decade's, and the band's first and last frequency at the axis's ends where
// they clear the decades' labels. None for a set that is not ready.
std::vector<BODE_AXIS_LABEL> FrequencyAxisLabels(const BODE_DS& p, const QFontMetrics& fm);

// Both images black, the plot areas in their plot colours.
void ClearPlots(QImage& mag, QImage& phs);
// The grid, axes and labels from `p` (null: the fixed 1 .. 2000 Hz axis).
bool DrawGrid(QImage& mag, QImage& phs, const BODE_DS* p, const BODE_PLOT_OPTS& o);
// The whole redraw: the axis set (the A line when ready, else the B line;
// null when neither is: nothing drawn), its limits and scales, both lines
// by the draw order. The markers of both lines are hidden. `status` gets the
// lost-data text (empty: none).
BODE_DS* DrawBode(QImage& mag, QImage& phs, BODE_DS& a, BODE_DS& b, const BODE_PLOT_OPTS& o, std::string* status);

}  // namespace kivo
