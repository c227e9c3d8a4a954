// The scope window: full redraws, grid, scales, captions, show all and the
// saved views.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

constexpr const char* kForm = "ScopeALL_F";

// Colour integers hold red in the lowest byte, then green, then blue. 0x808000 therefore gives red
// 0, green 128 and blue 128. The cast to unsigned keeps the shifts free of a sign bit, and the top
// byte is ignored.
QColor ColourOf(std::int32_t bgr) {
    const auto u = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>(u >> 8 & 0xFF), static_cast<int>(u >> 16 & 0xFF));
}

}  // namespace

// Wraps the pixels of imgScope->image without copying them, so the result is valid just while that
// image keeps its buffer; LayoutScopeImage replaces the image, and a PLOT_IMAGE taken before that
// must not be used afterwards. The stride is counted in 32-bit pixels, not bytes, hence the
// division by 4, which relies on the RGB32 format.
PLOT_IMAGE TScopeALL_F::Plot() {
    PLOT_IMAGE p;
    QImage& img = imgScope->image;
    p.px = reinterpret_cast<std::uint32_t*>(img.bits());
    p.w = img.width();
    p.h = img.height();
    p.stride = static_cast<int>(img.bytesPerLine() / 4);
    return p;
}

// Copies the scales out of the channel, so Calculate_d_X_d_Y has to run before this or the trace
// is drawn with the factors of the previous view. The index is not checked and must be 0 to 3.
TRACE_VIEW TScopeALL_F::ViewOf(int i) const {
    const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
    TRACE_VIEW v;
    v.left = SCRLOC.Left;
    v.top = SCRLOC.Top;
    v.dX = c.d_X;
    v.dY = c.d_Y;
    v.maxV = c.MaxV;
    v.patchOn = cbEnableRep->isChecked();
    v.drawWay = rgRepDrawWay->ItemIndex();
    v.colour = PixelOf(c.nColor);
    v.patchColour = PixelOf(clRep);
    return v;
}

// Sizes the image to the panel, but not below the panel's minimum, and derives both plot
// rectangles from that size. The new QImage has undefined contents, which is why the method ends
// by clearing it. The traces of the old image are gone afterwards, so a caller that wants them has
// to redraw.
void TScopeALL_F::LayoutScopeImage() {
    const int w = std::max(paImg->width(), paImg->minimumWidth());
    const int h = std::max(paImg->height(), paImg->minimumHeight());
    imgScope->image = QImage(w, h, QImage::Format_RGB32);
    imgScope->setMinimumSize(w, h);
    // When ticked, the plot follows the image less its margins: an 800 x 500 image gives a plot of
    // 678 x 383, from (60, 15) to (738, 398). Otherwise the plot is 650 x 300 whatever the image
    // size.
    if (cbImgRamge->isChecked()) {
        nPlotW = w - 2 * 60 - 2;
        nPlotH = h - 100 - 17;
    } else {
        nPlotW = 650;
        nPlotH = 300;
    }
    stPanel1->SetFullText(QString("%1x%2").arg(nPlotW).arg(nPlotH));
    SCRLOC = {60, 15, 60 + nPlotW, 15 + nPlotH};
    // The X-Y plot is a centred square, 40 pixels smaller than the shorter image side. For 800 x
    // 500 the side is 460, from (170, 20) to (630, 480). Right and bottom are left and top plus
    // the side, so the halving cannot change its size.
    nXYSide = std::min(w, h) - 40;
    XYLOC = {w / 2 - nXYSide / 2, h / 2 - nXYSide / 2, w / 2 - nXYSide / 2 + nXYSide, h / 2 - nXYSide / 2 + nXYSide};
    ClearScopeImage();
}

// Paints the margins and the plot area of the current mode in their two colours and marks the
// image as fresh. Whatever was drawn before is lost, so this has to be the first step of a redraw.
void TScopeALL_F::ClearScopeImage() {
    QImage& img = imgScope->image;
    img.fill(ColourOf(clImage));
    PLOT_IMAGE p = Plot();
    const SCOPE_RECT& r = cbXYimg->isChecked() ? XYLOC : SCRLOC;
    p.Fill(r.Left, r.Top, r.Right, r.Bottom, PixelOf(clPlotBk));
    bImageFresh = true;
    imgScope->update();
}

// The envelopes answer for the queue contents they were last synced with. This has to run before
// an envelope is drawn from or asked for its range, as DrawDSPData_StdContinue and
// tbShowALLAdjustClick do.
void TScopeALL_F::SyncEnvelopes() {
    for (std::size_t i = 0; i < 4; ++i) Env[i].Sync(Que[i]);
}

// The order of the layers matters: the grid lies under the traces, and the scales and captions
// come last because the trace methods repaint the margins and would wipe them. With refresh 1 the
// captions are just painted; other values also reload the channel controls. An exception ends the
// drawing, is kept in LastDrawError and gLastError, and does not reach the caller.
void TScopeALL_F::DrawDSPData(int refresh) {
    try {
        ClearScopeImage();
        if (cbShowGridLine->isChecked()) DrawBackGridLine();
        if (cbXYimg->isChecked())
            DrawXYchart();
        else if (ScpInf.nScopeType == SCOPE_R_CONTI)
            DrawDSPData_Continue();
        else
            DrawDSPData_StdContinue();
        DrawTimeScale();
        DrawValueScale();
        // The trace methods fill the lower margin from row SCRLOC.Bottom on, which covers the
        // lowest grid line drawn earlier, so that line is drawn again here.
        if (cbShowGridLine->isChecked() && !cbXYimg->isChecked()) {
            QPainter p(&imgScope->image);
            p.setPen(QPen(ColourOf(clGrid), 1, Qt::DotLine));
            p.drawLine(SCRLOC.Left, SCRLOC.Bottom, SCRLOC.Right, SCRLOC.Bottom);
        }
        ShowChannelCaption(refresh);
    } catch (const std::exception& e) {
        LastDrawError = std::string("DrawDSPData() Failed! : ") + e.what();
        gLastError = LastDrawError;
    }
    // Outside the try block, so that a partly drawn image is also shown after a failure.
    imgScope->update();
}

// Draws the two zero axes in X-Y mode and the division lines otherwise. The result is true on
// every path, also when no axis channel is chosen and nothing is drawn.
bool TScopeALL_F::DrawBackGridLine() {
    QPainter p(&imgScope->image);
    p.setPen(QPen(ColourOf(clGrid), 1, Qt::DotLine));
    if (cbXYimg->isChecked()) {
        if (nXCh < 0 || nYCh < 0) return true;
        // The grid is drawn before DrawXYchart computes the factors, so they have to be brought up
        // to date here; otherwise the axes would sit where the previous range had its zero.
        Calculate_d_X_d_Y_XY_chart();
        const CSCP_CHITEM_II& x = Ch[static_cast<std::size_t>(nXCh)];
        const CSCP_CHITEM_II& y = Ch[static_cast<std::size_t>(nYCh)];
        // The position of value 0. With a range of -100 to 100 and a side of 460 the factor is
        // 2.3, and the line lies 230 pixels from the left edge, in the middle of the square.
        const int vx = static_cast<int>(XYLOC.Left - x.nXYMin * x.d_XY_X);
        const int hy = static_cast<int>(XYLOC.Top + y.nXYMax * y.d_XY_Y);
        p.drawLine(vx, XYLOC.Top, vx, XYLOC.Bottom);
        p.drawLine(XYLOC.Left, hy, XYLOC.Right, hy);
        return true;
    }
    const int rows = ValueDivisions(std::as_const(*this).Items(), true, false);
    const double rs = static_cast<double>(SCRLOC.Bottom - SCRLOC.Top) / rows;
    for (int i = 0; i <= rows; ++i) {
        // The last line is set to SCRLOC.Bottom directly, since the product i * rs can come out
        // just below the whole number and would then be cut to one pixel higher.
        const int y = i == rows ? SCRLOC.Bottom : static_cast<int>(SCRLOC.Top + i * rs);
        p.drawLine(SCRLOC.Left, y, SCRLOC.Right, y);
    }
    const int cols = TimeColumns(std::as_const(*this).Items());
    // With no column there are no vertical lines, and the test also keeps the division by cols
    // away from zero.
    if (cols >= 1) {
        const double cs = static_cast<double>(nPlotW) / cols;
        for (int i = 0; i <= cols; ++i) {
            const int x = static_cast<int>(SCRLOC.Left + i * cs);
            p.drawLine(x, SCRLOC.Top, x, SCRLOC.Bottom);
        }
    }
    return true;
}

// Sets the pixels per value and per horizontal unit that ViewOf passes on. The horizontal unit is
// a millisecond for SCOPE_R_CONTI and a sample for the other types: a plot 650 wide showing
// samples 0 to 1300 gets d_X 0.5. For those other types an unused channel keeps its former
// factors.
void TScopeALL_F::Calculate_d_X_d_Y() {
    for (std::size_t i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[i];
        std::int64_t dv = c.MaxV - c.MinV;
        // A flat range counts as 1, so that the division below stays defined.
        if (dv == 0) dv = 1;
        if (ScpInf.nScopeType == SCOPE_R_CONTI) {
            c.d_Y = static_cast<double>(nPlotH) / static_cast<double>(dv);
            // The nominal window length serves until there is data; once the base channel is valid
            // and this queue holds samples, the measured time between start and end replaces it.
            // With 20000 ms and a plot width of 650 the factor is 0.0325 pixels per ms.
            float t = static_cast<float>(ScpInf.nScopeSec * 20000.0);
            if (nBaseCh >= 0 && nBaseCh < 4 && Que[i].Count() > 0) t = Que[i].GetTimeDur(c.start, c.end);
            if (t == 0) t = 1;
            c.fSpanMs = t;
            c.fPixPerMs = static_cast<float>(nPlotW / t);
            c.d_X = c.fPixPerMs;
        } else if (c.bUsed) {
            std::int64_t ds = static_cast<std::int64_t>(c.end) - c.start;
            if (ds == 0) ds = 1;
            c.d_X = static_cast<double>(nPlotW) / static_cast<double>(ds);
            c.d_Y = static_cast<double>(nPlotH) / static_cast<double>(dv);
        }
    }
    if (!bDebugInf) return;
    std::string dx = "d_X: ", dy = "d_Y: ";
    for (std::size_t i = 0; i < 4; ++i) {
        dx += ",[" + std::to_string(i) + "]" + QString::number(Ch[i].d_X, 'g', 15).toStdString();
        dy += ",[" + std::to_string(i) + "]" + QString::number(Ch[i].d_Y, 'g', 15).toStdString();
    }
    DebugRow(21, "====== Calculate_d_X_d_Y() ====== ScpInf->nScopeType=" + std::to_string(ScpInf.nScopeType));
    DebugRow(22, dx);
    DebugRow(23, dy);
}

// The horizontal factor is stored in the X channel and the vertical one in the Y channel, in
// separate fields, so choosing the same channel for both axes works too. If an axis is not chosen,
// the old factors stay.
void TScopeALL_F::Calculate_d_X_d_Y_XY_chart() {
    if (nXCh < 0 || nYCh < 0) return;
    CSCP_CHITEM_II& x = Ch[static_cast<std::size_t>(nXCh)];
    CSCP_CHITEM_II& y = Ch[static_cast<std::size_t>(nYCh)];
    std::int64_t dx = x.nXYMax - x.nXYMin, dy = y.nXYMax - y.nXYMin;
    x.d_XY_X = nXYSide / static_cast<double>(dx == 0 ? 1 : dx);
    y.d_XY_Y = nXYSide / static_cast<double>(dy == 0 ? 1 : dy);
}

// Draws the recordings whose horizontal position is the sample number. The spans are bounded
// first, because the scales, the range boxes and the traces are all derived from start and end;
// the envelopes are synced before the first trace is drawn from them.
void TScopeALL_F::DrawDSPData_StdContinue() {
    PLOT_IMAGE img = Plot();
    for (std::size_t i = 0; i < 4; ++i) {
        if (Que[i].Count() > 0) BoundSpan(Ch[i], Que[i].Count());
    }
    Calculate_d_X_d_Y();
    SyncEnvelopes();
    // The Assign Range boxes show the view of every used channel.
    for (std::size_t i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[i];
        if (!c.bUsed || !edRange[i][0]) continue;
        // The order must match the boxes: start time, end time, upper value, lower value. Sample
        // numbers become times through dDSP_Data_Ts, and raw values become shown values through
        // dCH_Scaler.
        const double v[4] = {c.start * dDSP_Data_Ts, c.end * dDSP_Data_Ts, static_cast<double>(c.MaxV) * c.dCH_Scaler,
                             static_cast<double>(c.MinV) * c.dCH_Scaler};
        for (std::size_t k = 0; k < 4; ++k) edRange[i][k]->setText(QString::number(v[k], 'g', 15));
    }
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        // DrawValueScale applies the same three tests, so a trace and its value labels appear and
        // vanish together. Change them in both places.
        if (!c.bUsed || !c.bShow || IsPartner(i, c)) continue;
        DrawTraceEnvelope(img, ViewOf(i), Que[static_cast<std::size_t>(i)], Env[static_cast<std::size_t>(i)], c.start,
                          c.end);
    }
    if (bDebugInf) {
        auto g = [](double v) { return QString::number(v, 'g', 15).toStdString(); };
        std::string scale = "(d_X, d_Y)=", view = "(start, end, MaxV, MinV)=";
        for (const CSCP_CHITEM_II& c : Ch) {
            scale += "(" + g(c.d_X) + "," + g(c.d_Y) + ")";
            view += "(" + std::to_string(c.start) + "," + std::to_string(c.end) + "," + std::to_string(c.MaxV) + "," +
                    std::to_string(c.MinV) + ")";
        }
        DebugRow(28, "====== DrawDSPData_StdContinue() ====== ScpInf->nScopeType=" + std::to_string(ScpInf.nScopeType));
        DebugRow(29, "SCRLOC.top=" + std::to_string(SCRLOC.Top) + ", x_base0=" + std::to_string(SCRLOC.Left));
        DebugRow(30, scale);
        DebugRow(31, view);
    }
    // The traces are not cut at the plot edge beforehand, so what spills over the left, top or
    // bottom edge is painted over here. Scales and captions therefore have to be drawn after this
    // method.
    const std::uint32_t m = PixelOf(clImage);
    img.Fill(0, 0, SCRLOC.Left, img.h, m);
    img.Fill(0, 0, img.w, SCRLOC.Top, m);
    img.Fill(0, SCRLOC.Bottom, img.w, img.h, m);
}

// Draws the continuous type, where the horizontal position comes from the time of a sample instead
// of its number. Start and end are ring positions here, and end may be smaller than start once the
// window wraps; so the spans are not bounded as in DrawDSPData_StdContinue, and the ring size is
// passed along.
void TScopeALL_F::DrawDSPData_Continue() {
    PLOT_IMAGE img = Plot();
    Calculate_d_X_d_Y();
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bUsed) continue;
        DrawTraceTimed(img, ViewOf(i), Que[static_cast<std::size_t>(i)], c.start, c.end,
                       static_cast<std::int32_t>(nQueSize), c.fPixPerMs);
    }
    const std::uint32_t m = PixelOf(clImage);
    img.Fill(0, 0, SCRLOC.Left, img.h, m);
    img.Fill(0, 0, img.w, SCRLOC.Top, m);
    img.Fill(0, SCRLOC.Bottom, img.w, img.h, m);
}

// Joins the points made of the k-th sample of both channels, each counted from its own start.
// Without two axis channels it leaves an error text and returns normally, so the rest of
// DrawDSPData still runs.
void TScopeALL_F::DrawXYchart() {
    if (nXCh < 0 || nYCh < 0) {
        LastDrawError = "DrawXYchart() Failed! : Please set X-axis or Y-axis";
        gLastError = LastDrawError;
        return;
    }
    Calculate_d_X_d_Y_XY_chart();
    const CSCP_CHITEM_II& x = Ch[static_cast<std::size_t>(nXCh)];
    const CSCP_CHITEM_II& y = Ch[static_cast<std::size_t>(nYCh)];
    const CQueue_Short& qx = Que[static_cast<std::size_t>(nXCh)];
    const CQueue_Short& qy = Que[static_cast<std::size_t>(nYCh)];
    // As many pairs as both queues hold from their start.
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(qx.Count()) - x.start,
                                                  static_cast<std::int64_t>(qy.Count()) - y.start);
    // Covers empty queues and a start behind the last sample; the first point below is read
    // without a further test.
    if (n <= 0) return;
    PLOT_IMAGE img = Plot();
    // Turns a position counted from the oldest sample into a ring slot. With capacity 100, write
    // index 10 and 30 samples, position 0 gives -20 and so slot 80, while position 25 gives slot
    // 5. The remainder keeps the sign of a negative number in C++, hence the added capacity.
    auto slot = [](const CQueue_Short& q, std::int64_t p) {
        const std::int64_t cap = q.Capacity();
        std::int64_t s = (static_cast<std::int64_t>(q.WriteIndex()) - q.Count() + p) % cap;
        return static_cast<std::int32_t>(s < 0 ? s + cap : s);
    };
    auto px = [&](std::int64_t k) {
        return static_cast<int>(XYLOC.Left + (qx.ValueAt(slot(qx, x.start + k)) - x.nXYMin) * x.d_XY_X);
    };
    // Counted down from the maximum, because image rows grow downwards while values grow upwards.
    auto py = [&](std::int64_t k) {
        return static_cast<int>(XYLOC.Top + (y.nXYMax - qy.ValueAt(slot(qy, y.start + k))) * y.d_XY_Y);
    };
    int ox = px(0), oy = py(0);
    for (std::int64_t k = 1; k < n; ++k) {
        const int nx = px(k), ny = py(k);
        DrawSeg(img, ox, oy, nx, ny, PixelOf(0x008000));
        ox = nx;
        oy = ny;
    }
}

// Labels the value divisions of the shown channels, CH1 and CH2 at the left edge and CH3 and CH4
// right of the plot. It has no effect in X-Y mode. A failure is caught here, so the captions are
// still drawn.
void TScopeALL_F::DrawValueScale() {
    if (cbXYimg->isChecked()) return;
    try {
        QPainter p(&imgScope->image);
        QFont f = p.font();
        f.setPointSize(7);
        p.setFont(f);
        const int count = ValueDivisions(std::as_const(*this).Items(), true, true);
        const double step = static_cast<double>(SCRLOC.Bottom - SCRLOC.Top) / count;
        p.setPen(Qt::white);
        for (int i = 0; i <= count; ++i) {
            const int y = static_cast<int>(SCRLOC.Top + i * step);
            p.drawLine(SCRLOC.Right, y, SCRLOC.Right + 10, y);
            p.drawLine(SCRLOC.Left - 10, y, SCRLOC.Left, y);
        }
        for (int c = 0; c < 4; ++c) {
            const CSCP_CHITEM_II& ch = Ch[static_cast<std::size_t>(c)];
            if (!ch.bUsed || !ch.bShow || IsPartner(c, ch)) continue;
            p.setPen(ColourOf(ch.nColor));
            // The value between two labels. A range of 100 to -100 with 10 divisions gives 20, so
            // the labels run 100, 80 and so on down to -100, before dCH_Scaler is applied.
            const float vs = static_cast<float>(static_cast<double>(ch.MaxV - ch.MinV) / count);
            for (int i = 0; i <= count; ++i) {
                const std::string t =
                    ScopeValueText(ch.asFormat, (ch.MaxV - i * static_cast<double>(vs)) * ch.dCH_Scaler);
                const int x = c < 2 ? 0 : SCRLOC.Right + 10;
                // The second channel of each side sits 10 pixels lower, so that both labels of a
                // division can be read.
                const int y = static_cast<int>(SCRLOC.Top + i * step + (c % 2) * 10 - 13);
                p.drawText(x, y + 10, Q(t));
            }
        }
        p.setPen(ColourOf(clGrid));
        p.drawText(SCRLOC.Left + 5, 11, "(value)");
    } catch (const std::exception& e) {
        gLastError = std::string("Draw Value Scale Failed! \n") + e.what();
    }
}

// Draws the ticks below the plot and one row of time labels per channel, in the channel's colour.
// The number of divisions is 10 or the shortest span in samples, so that a division is not finer
// than a sample: a view from 5 to 9 gets 4 divisions.
void TScopeALL_F::DrawTimeScale() {
    if (cbXYimg->isChecked()) return;
    try {
        QPainter p(&imgScope->image);
        QFont f = p.font();
        f.setPointSize(7);
        p.setFont(f);
        int count = 10;
        for (int c = 0; c < 4; ++c) {
            CSCP_CHITEM_II& ch = Ch[static_cast<std::size_t>(c)];
            if (!ch.bUsed || IsPartner(c, ch)) continue;
            // A negative end is replaced in the channel itself, not in a copy, so later steps see
            // the new value as well.
            if (ch.end < 0) ch.end = static_cast<std::int32_t>(nQueSize);
            const std::int64_t s = static_cast<std::int64_t>(ch.end) - ch.start;
            // A wrapped or reversed span counts as 0 here, and the lower limit of 1 after the loop
            // keeps the step and the labels from dividing by zero.
            if (s < count) count = static_cast<int>(std::max<std::int64_t>(s, 0));
        }
        if (count < 1) count = 1;
        const double step = static_cast<double>(nPlotW) / count;
        p.setPen(Qt::white);
        for (int i = 0; i <= count; ++i) {
            const int x = static_cast<int>(SCRLOC.Left + i * step);
            p.drawLine(x, SCRLOC.Bottom, x, SCRLOC.Bottom + 5);
        }
        int row = 0;
        char buf[64];
        if (ScpInf.nScopeType == SCOPE_R_CONTI) {
            // The channels share the duration T of the base channel; without data, or with a
            // duration below 0.1, it is 20000. What differs per channel is t0, the time from
            // SpanStart() to the channel's own start.
            float T = 20000;
            if (nBaseCh >= 0 && nBaseCh < 4 && Que[static_cast<std::size_t>(nBaseCh)].Count() > 0) {
                const CSCP_CHITEM_II& b = Ch[static_cast<std::size_t>(nBaseCh)];
                T = Que[static_cast<std::size_t>(nBaseCh)].GetTimeDur(b.start, b.end);
                if (T < 0.1f) T = 20000;
            }
            for (int c = 0; c < 4; ++c) {
                const CSCP_CHITEM_II& ch = Ch[static_cast<std::size_t>(c)];
                if (!ch.bUsed || !ch.bShow) continue;
                CQueue_Short& q = Que[static_cast<std::size_t>(c)];
                const float t0 = q.Count() > 0 ? q.GetTimeDur(q.SpanStart(), ch.start) : 0.0f;
                p.setPen(ColourOf(ch.nColor));
                for (int i = 0; i <= count; ++i) {
                    std::snprintf(buf, sizeof buf, "%4.3f", i * T / count + t0);
                    p.drawText(static_cast<int>(SCRLOC.Left + i * step - 10), SCRLOC.Bottom + row * 10 + 17, buf);
                }
                ++row;
            }
        } else {
            for (int c = 0; c < 4; ++c) {
                const CSCP_CHITEM_II& ch = Ch[static_cast<std::size_t>(c)];
                if (!ch.bUsed || IsPartner(c, ch)) continue;
                // With a sample time of 0.5, start 100 and end 300 the span is 100, and ten
                // divisions are labelled from 50.000 to 150.000 in steps of 10.
                const double span = ch.end * dDSP_Data_Ts - ch.start * dDSP_Data_Ts;
                p.setPen(ColourOf(ch.nColor));
                for (int i = 0; i <= count; ++i) {
                    std::snprintf(buf, sizeof buf, "%4.3f", i * span / count + ch.start * dDSP_Data_Ts);
                    p.drawText(static_cast<int>(SCRLOC.Left + i * step - 10), SCRLOC.Bottom + row * 10 + 17, buf);
                }
                ++row;
            }
        }
        // The unit goes on a row of its own below the labels, so it never
        // covers the last label of a row.
        p.setPen(ColourOf(clGrid));
        p.drawText(SCRLOC.Right + 30, SCRLOC.Bottom + std::max(row, 1) * 10 + 17, "(ms)");
    } catch (const std::exception& e) {
        gLastError = std::string("Draw Time Scale Falied! \n") + e.what();
    }
}

// Fills the four control records first and applies them once afterwards, then paints the captions
// under the plot. With refresh 1 the channel boxes are left alone and just the tags and the
// captions are renewed. It catches its own exceptions, so a failure here does not show in
// LastDrawError.
void TScopeALL_F::ShowChannelCaption(int refresh) {
    try {
        for (int c = 0; c < 4; ++c) {
            CSCP_CHITEM_II& ch = Ch[static_cast<std::size_t>(c)];
            SCOPE_CH_CONTROLS& ctl = Controls[static_cast<std::size_t>(c)];
            ctl.comboTag = c + 1 + (ch.ExtItem() ? kComboExtFlag : 0);
            if (refresh != 1)
                SetChComobBoxItems(c, ch.B32(), ch.ByAdr(), ScpInf.nScopeType, ch.ExtItem(), ch.nIdx, ctl, ch);
        }
        if (refresh != 1) ApplyControls();
        QPainter p(&imgScope->image);
        QFont f = p.font();
        f.setPointSize(8);
        p.setFont(f);
        int k = 0;
        for (int c = 0; c < 4; ++c) {
            const CSCP_CHITEM_II& ch = Ch[static_cast<std::size_t>(c)];
            if (!ch.bUsed || IsPartner(c, ch)) continue;
            std::string name;
            // A channel read by address has no name to look up and shows its index in hex: 255
            // becomes 0x00FF.
            if (ch.ByAdr()) {
                char b[16];
                std::snprintf(b, sizeof b, "0x%04X", static_cast<unsigned>(ch.nIdx));
                name = b;
            } else {
                name = GetSysMsg(ch.asMonSection, ch.nIdx, ch.asChName);
            }
            const int x = c < 2 ? SCRLOC.Left + 10 : SCRLOC.Left + nPlotW / 2 + 10;
            const int y = c < 2 ? SCRLOC.Bottom + 50 + 12 * k : SCRLOC.Bottom + 50 + 12 * (k - 2);
            p.setPen(ColourOf(ch.nColor));
            p.drawText(x, y + 10, Q("CH" + std::to_string(c + 1) + " : " + name));
            ++k;
        }
    } catch (const std::exception&) {
        gLastError = "Show Channel Caption Failded!";
    }
}

void TScopeALL_F::PushViewHistory(const VIEW_ENTRY& v) {
    ViewHistory.Push(v);
    RebuildViewHistoryMenu();
}

// Clearing the menu deletes the actions it owns, together with their connections. The caption is
// captured by value, since the loop variable is gone when the click comes.
void TScopeALL_F::RebuildViewHistoryMenu() {
    pmBackNext->clear();
    for (const std::string& caption : ViewHistory.MenuCaptions()) {
        QAction* a = pmBackNext->addAction(Q(caption));
        connect(a, &QAction::triggered, this, [this, caption] { ViewHistoryItemClick(caption); });
    }
}

// The menu hands back just its text, so the slot is found from the caption; one that names no slot
// is ignored. Redrawing with 0 also brings the channel controls in line with the restored view.
void TScopeALL_F::ViewHistoryItemClick(const std::string& caption) {
    const int n = CViewHistory::SlotOfCaption(caption);
    if (n < 0) return;
    RestoreView(ViewHistory.Slot(n), Items());
    DrawDSPData(0);
}

// Shows the whole recording at the full 16-bit or 32-bit value range. It does nothing while the
// scope runs or the base queue is not ready. The current view is pushed to the history before the
// first change, so that the user can go back to it.
void TScopeALL_F::tbShowALLClick() {
    try {
        if (gScopeRunning.load() == 1 || !QueueReady(nBaseCh)) return;
        bHas32Bit = false;
        PushViewHistory(CurrentView(Items()));
        for (const CSCP_CHITEM_II& c : Ch) bHas32Bit = bHas32Bit || c.B32();
        const int t = ScpInf.nScopeType;
        for (std::size_t i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[i];
            if (t == SCOPE_R_CONTI) {
                Que[i].GetSPos(&c.start, &c.end, ScpInf.nScopeSec * 20000.0);
                c.MaxV = 32767;
                c.MinV = -32768;
                continue;
            }
            // SCOPE_R7_OLD takes in the four channels regardless of use. For the others an unused
            // channel is skipped, and with fine tuning on, so is a channel whose box is not
            // ticked.
            if (t != SCOPE_R7_OLD && !c.bUsed) continue;
            if (t != SCOPE_R7_OLD && cbFineTune->isChecked() && !cbCH_F[i]->isChecked()) continue;
            c.start = 0;
            // The end is inclusive: 1000 samples give 0 to 999, and an empty queue gives -1.
            c.end = Que[i].Count() - 1;
            c.ResetValueRange();
        }
        // With a common coordinate a single shown 32-bit channel makes the range wide for the rest
        // too, so that equal heights mean equal values. This takes a pass of its own before the
        // first range is set.
        bool any32 = false;
        for (int i = 0; i < 4; ++i) {
            const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            if (c.bUsed && c.bShow && !IsPartner(i, c)) any32 = any32 || c.B32();
        }
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            if (!c.bUsed || !c.bShow || IsPartner(i, c)) continue;
            const bool wide = rgSameCoordinate->ItemIndex() == 1 ? any32 : c.B32();
            c.MaxV = wide ? 2147483647LL : 32767;
            c.MinV = wide ? -2147483648LL : -32768;
        }
        if (cbXYimg->isChecked() && nXCh >= 0 && nYCh >= 0) {
            CSCP_CHITEM_II& x = Ch[static_cast<std::size_t>(nXCh)];
            CSCP_CHITEM_II& y = Ch[static_cast<std::size_t>(nYCh)];
            // The range is made symmetric around zero, which puts the axes in the middle of the
            // square: -32768 to 32767 becomes -32768 to 32768. The absolute values are 64-bit,
            // because that of -2147483648 does not fit in 32 bits.
            const std::int64_t h =
                std::max({std::llabs(x.MaxV), std::llabs(x.MinV), std::llabs(y.MaxV), std::llabs(y.MinV)});
            x.nXYMax = y.nXYMax = h;
            x.nXYMin = y.nXYMin = -h;
        }
        DrawDSPData(0);
    } catch (const std::exception& e) {
        gLastError = gLastError.get() + "\n\nShow Trigger Scope All Error!\n" + e.what();
        ShowMsg(gLastError.get());
    }
}

// Shows the whole recording like tbShowALLClick, but fits the value range to the data. The spans
// are set first, then the envelopes are synced, and after that the extremes of each span can be
// asked for.
void TScopeALL_F::tbShowALLAdjustClick() {
    try {
        if (gScopeRunning.load() == 1 || !QueueReady(nBaseCh)) return;
        PushViewHistory(CurrentView(Items()));
        for (std::size_t i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[i];
            if (!c.bUsed) continue;
            if (cbFineTune->isChecked() && !cbCH_F[i]->isChecked()) continue;
            if (ScpInf.nScopeType == SCOPE_R_CONTI) {
                Que[i].GetSPos(&c.start, &c.end, ScpInf.nScopeSec * 20000.0);
            } else {
                c.start = 0;
                c.end = Que[i].Count() - 1;
            }
            c.ResetValueRange();
        }
        SyncEnvelopes();
        auto span = [&](int i) {
            const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            const CQueue_Short& q = Que[static_cast<std::size_t>(i)];
            if (ScpInf.nScopeType == SCOPE_R_CONTI) {
                std::int64_t n = static_cast<std::int64_t>(c.end) - c.start + 1;
                // A wrapped window: start 900 and end 99 in a ring of 1000 give -800, and adding
                // the ring size makes it 200 samples.
                if (n < 1) n += nQueSize;
                return Env[static_cast<std::size_t>(i)].Range(q, c.start, static_cast<std::int32_t>(n));
            }
            const std::int32_t s = std::clamp(c.start, 0, std::max(q.Count() - 1, 0));
            const std::int32_t e = std::clamp(c.end, s, std::max(q.Count() - 1, 0));
            // The ring slot of the oldest sample, with the capacity added beforehand so that the
            // remainder is not negative. The lower limit of 1 avoids a remainder by zero.
            const std::int64_t oldest =
                (static_cast<std::int64_t>(q.WriteIndex()) - q.Count() + q.Capacity()) % std::max(q.Capacity(), 1);
            return Env[static_cast<std::size_t>(i)].Range(q, static_cast<std::int32_t>(oldest + s), e - s + 1);
        };
        const bool same = rgSameCoordinate->ItemIndex() == 1;
        std::int64_t gmax = 0, gmin = 0;
        // The first channel with data sets both limits. Starting from 0 instead would pull zero
        // into the range of data lying between 500 and 600.
        bool first = true;
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            if (!c.bUsed || !c.bShow || IsPartner(i, c)) continue;
            const CScopeEnvelope::Span s = span(i);
            if (!s.any) continue;
            if (same) {
                gmax = first ? s.max : std::max<std::int64_t>(gmax, s.max);
                gmin = first ? s.min : std::min<std::int64_t>(gmin, s.min);
                first = false;
            } else {
                std::int64_t mx = s.max, mn = s.min;
                AdjustRange(mx, mn);
                c.MaxV = mx;
                c.MinV = mn;
            }
        }
        // The common range also goes to shown channels that had no data. If none had any, the
        // ranges set by ResetValueRange stay.
        if (same && !first) {
            AdjustRange(gmax, gmin);
            for (int i = 0; i < 4; ++i) {
                CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
                if (!c.bUsed || !c.bShow || IsPartner(i, c)) continue;
                c.MaxV = gmax;
                c.MinV = gmin;
            }
        }
        if (cbXYimg->isChecked() && nXCh >= 0 && nYCh >= 0) {
            CSCP_CHITEM_II& x = Ch[static_cast<std::size_t>(nXCh)];
            CSCP_CHITEM_II& y = Ch[static_cast<std::size_t>(nYCh)];
            // Both axes get one range that covers both channels, so a unit has the same length on
            // either axis; unlike in tbShowALLClick, it need not be centred on zero.
            x.nXYMax = y.nXYMax = std::max(x.MaxV, y.MaxV);
            x.nXYMin = y.nXYMin = std::min(x.MinV, y.MinV);
        }
        DrawDSPData(0);
    } catch (const std::exception& e) {
        gLastError = gLastError.get() + "\n\nShow Trigger Scope All Error!\n" + e.what();
        ShowMsg(gLastError.get());
    }
}

void TScopeALL_F::SetToolHints() {
    struct HINT {
        QToolButton* b;
        int id;
        const char* def;
    };
    const HINT hints[] = {{tbOpen, 101, "Open a SCP file"},
                          {tbSave, 102, "Save as a SCP file"},
                          {tbShowALL, 103, "Show All Screen"},
                          {tbShowALLAdjust, 115, "Show All Screen with adjustmet"},
                          {tbZoomIn, 104, "Zoom in"},
                          {tbZoomOut, 105, "Zoom out"},
                          {tbPrivous, 106, "Privous Screen"},
                          {tbShiftLeft, 107, "Shift Left"},
                          {tbShiftRight, 108, "Shift Right"},
                          {tbShiftUp, 109, "Shift Up"},
                          {tbShiftDown, 110, "Shift Down"},
                          {tbPrinter, 111, "Print Screen"},
                          {tbSecBuff, 112, "Scree second swithe(20<->120)"},
                          {tbClear, 113, "Clear Sreen"},
                          {tbHelp, 114, "Help"}};
    // The English text is passed as the default for its message number, and a button that does not
    // exist is skipped.
    for (const HINT& h : hints)
        if (h.b) h.b->setToolTip(Q(GetFormMsg(kForm, h.id, h.def)));
}

// Clears the running flag, which the show commands test before they work, and then sets the
// controls for a stopped scope. The captions come first because they refill the channel controls;
// the enabled states below have to be set after that.
void TScopeALL_F::ShowStoppedState() {
    bbRun->setText("Run");
    gScopeRunning = 0;
    ShowChannelCaption(0);
    // The channels of the type come back; CH3 and CH4 stay off while they
    // carry the upper half of a 32-bit CH1 or CH2.
    const int t = ScpInf.nScopeType;
    // For these two types CH1 and CH2 cannot be switched on or off, although their item boxes stay
    // usable.
    const bool locked = t == SCOPE_T || t == SCOPE_RP_HS;
    for (std::size_t i = 0; i < 4; ++i) {
        const bool upperHalf = i >= 2 && ck32bit[i - 2]->isChecked() && IsStreamScopeType(t);
        const bool used = ChannelOfType(t, static_cast<int>(i)) && !upperHalf;
        ckCh[i]->setEnabled(used && !(i < 2 && locked));
        cbxCh[i]->setEnabled(used);
    }
    QPalette p = stState->palette();
    p.setColor(QPalette::Window, ColourOf(0x808000));
    stState->setPalette(p);
    stState->setProperty("colour", 0x808000);
}

// With data the window is redrawn in full. Without it just the background, the grid and the scales
// are drawn, the grid before the scales as in DrawDSPData. Ignored while the scope runs.
void TScopeALL_F::cbShowGridLineClick() {
    if (gScopeRunning.load() == 1) return;
    if (QueueReady(nBaseCh)) {
        DrawDSPData(0);
        return;
    }
    ClearScopeImage();
    if (cbShowGridLine->isChecked()) DrawBackGridLine();
    DrawValueScale();
    DrawTimeScale();
    imgScope->update();
}

}  // namespace kivo
