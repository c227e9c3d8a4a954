// Drawing of the scope's traces into a 32-bit pixel buffer (the window wraps
// it in its image and adds grid, scales and captions), and the view rules of
// the drawing: grid and scale divisions, the spans and ranges of show all.
//
// Pixel coordinates are computed in floating point and truncated toward
// zero. A trace is a polyline through one point per sample; one drawn from
// the envelope (one vertical run per pixel column and the joins between
// columns) lights exactly the same pixels, at a cost that follows the pixel
// columns instead of the samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kivo {

class CQueue_Short;
class CScopeEnvelope;
class CSCP_CHITEM_II;

// 0x00BBGGRR (the stored colour values) to 0xFFRRGGBB pixels.
inline std::uint32_t PixelOf(std::int32_t bgr) {
    const auto u = static_cast<std::uint32_t>(bgr);
    return 0xFF000000u | (u & 0xFFu) << 16 | (u & 0xFF00u) | (u >> 16 & 0xFFu);
}

struct PLOT_IMAGE {
    std::uint32_t* px = nullptr;
    int w = 0, h = 0;
    int stride = 0;  // pixels per row
    // Lines light pixels only inside [clipL, clipR) x [clipT, clipB) (and the image).
    int clipL = 0, clipT = 0, clipR = 1 << 30, clipB = 1 << 30;
    bool Inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && x >= clipL && y >= clipT && x < clipR && y < clipB;
    }
    void Set(int x, int y, std::uint32_t c) {
        if (Inside(x, y)) px[static_cast<std::size_t>(y) * stride + x] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t c);  // [x0, x1) x [y0, y1), clipped
};

// A line with both ends, clipped to the image.
void DrawSeg(PLOT_IMAGE& img, int x0, int y0, int x1, int y1, std::uint32_t c);

// How one channel's samples become points.
struct TRACE_VIEW {
    double left = 60, top = 15;
    double dX = 1, dY = 1;
    std::int64_t maxV = 32767;
    bool patchOn = true;  // cbEnableRep
    int drawWay = 2;      // rgRepDrawWay: 0 gaps, 1 patch colour, 2 not shown
    std::uint32_t colour = 0xFFFFFFFF, patchColour = 0xFFFF0000;
    int X(std::int64_t k) const;      // column of the k-th sample after start
    int Y(std::int32_t value) const;  // kept within -1000 .. 30000
};

// The samples at offsets start .. end from the oldest sample, one after the
// other (the reference), and through the envelope (same pixels). Offsets
// are bounded to the samples the queue holds.
void DrawTracePolyline(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, std::int32_t start,
                       std::int32_t end);
void DrawTraceEnvelope(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, const CScopeEnvelope& env,
                       std::int32_t start, std::int32_t end);

// Scope type 1: the ring positions start .. end (wrapping), each sample at
// left + (sum of the time steps before it) * pixels per ms.
void DrawTraceTimed(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, std::int32_t start, std::int32_t end,
                    std::int32_t queSize, float pixPerMs);

// A run of the newest samples while a capture runs: positions a .. b back
// from the newest, drawn from x leftwards by dX. Returns the last (oldest)
// sample read.
std::int32_t DrawChannelRun(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, std::int32_t a, double x,
                            std::int32_t b);
// Moves the plot rectangle [left, right) x [top, bottom) left by `shift`
// pixels and fills the freed columns.
void ScrollPlot(PLOT_IMAGE& img, int left, int top, int right, int bottom, int shift, std::uint32_t fill);

// ---- view rules ----

// Grid rows and value divisions: 10, or a smaller positive difference of
// the low 32 bits of MaxV and MinV among the given channels.
int ValueDivisions(const std::array<const CSCP_CHITEM_II*, 4>& ch, bool usedOnly, bool shownOnly);
// Grid columns: 10, or a smaller span end - start among the shown channels.
int TimeColumns(const std::array<const CSCP_CHITEM_II*, 4>& ch);
// A channel is a partner: CH3 or CH4 with its own 32-bit flag.
bool IsPartner(int channel, const CSCP_CHITEM_II& c);
// end bounded to the samples the queue holds and a span of two widened to
// three (before a full redraw of a fixed-rate type).
void BoundSpan(CSCP_CHITEM_II& c, std::int32_t count);
// The fitted range of show all with adjustment.
void AdjustRange(std::int64_t& max, std::int64_t& min);

// Value texts: a channel's printf format when it is one floating
// conversion, "%0.2f" otherwise.
std::string ScopeValueText(const std::string& format, double value);

}  // namespace kivo
