// The scope window: cursors and readouts, the drag zoom and the spectrum
// span, the double click, the view commands (zoom, previous view, shifts,
// time match), the sample tools, "Not Send P3-08" and the panel button.
//
// Markers and the rubber band are an overlay painted over the plot image,
// so they come and go without touching the traces.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "scope/ui/ScopeALL.h"
#include "platform/process/ProgramDir.h"
#include "scope/ui/ScopeFFT.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

// Turns mouse input and view commands into changes of each channel's view (start, end, MaxV, MinV)
// and of its cursor position x_pos. A press notes the reference values, a move updates the cursors
// or the rubber band, and a release either sets the time reference or zooms to the dragged area.
// In SCOPE_R_CONTI positions are slots of the ring queue and wrap at nQueSize; elsewhere the views
// count from the oldest sample. Most commands test Guard first, so the view stays put during a
// capture, and those that change the view finish with DrawDSPData(0).
constexpr const char* kForm = "ScopeALL_F";

// Three decimals, padded on the left to eight characters, so 12.5 gives two spaces and then
// 12.500.
std::string Fmt83(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%8.03f", v);
    return b;
}

// Numbers of the trace rows (general format).
std::string G(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}
// A plain int would match this overload and the double one equally well and fail to compile, which
// is why callers widen it with std::int64_t{...}.
std::string G(std::int64_t v) { return std::to_string(v); }

// The step through a signed 64-bit integer lets negative values come out in two's complement: -1
// gives 0xFFFFFFFF. A negative double converted straight to unsigned would be undefined.
std::string Hex8(double v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(static_cast<std::int64_t>(v)));
    return b;
}

// The sample at offset p from the oldest one; 0 outside the samples held.
std::int32_t ValueAtOffset(const CQueue_Short& q, std::int64_t p) {
    const std::int32_t n = q.Count(), cap = q.Capacity();
    if (cap <= 0 || p < 0 || p >= n) return 0;
    // The oldest sample sits Count slots behind the write index. With capacity 100, write index 10
    // and 30 samples, offset 5 gives 10 - 30 + 5 = -15. The remainder keeps the minus sign in C++,
    // so the capacity is added to reach slot 85.
    std::int64_t s = (static_cast<std::int64_t>(q.WriteIndex()) - n + p) % cap;
    if (s < 0) s += cap;
    return q.ValueAt(static_cast<std::int32_t>(s));
}

}  // namespace

// Precondition of most handlers here: no capture is running and the base channel's queue is ready
// to be read.
bool TScopeALL_F::Guard() const { return gScopeRunning.load() != 1 && QueueReady(nBaseCh); }

// With fine tune off every channel follows a command; with it on, only those whose box is checked.
bool TScopeALL_F::InChannelChoice(int i) const {
    return !cbFineTune->isChecked() || cbCH_F[static_cast<std::size_t>(i)]->isChecked();
}
// Whether a command may change the channel's time span. ValueSelected is the counterpart for the
// value range, and both may hold at once.
bool TScopeALL_F::TimeSelected(int i) const {
    return InChannelChoice(i) && (!cbFineTune->isChecked() || ckByTime->isChecked());
}
bool TScopeALL_F::ValueSelected(int i) const {
    return InChannelChoice(i) && (!cbFineTune->isChecked() || ckByValue->isChecked());
}

// ---------------------------------------------------------------- the mouse

// Each mouse handler keeps how far it got in a location code; an exception
// inside it ends in one log line with that code, and the window stays usable.
void TScopeALL_F::imgScopeMouseDown(int x, int y) {
    std::string code = "-200001";
    try {
        // The code is passed by reference, so after an exception it still holds the last step that
        // was reached.
        MouseDown(x, y, code);
    } catch (const std::exception& e) {
        Log(std::string(e.what()) + "\n ScpMDEr=" + code);
    }
}

void TScopeALL_F::MouseDown(int x, int y, std::string& code) {
    if (!Guard()) return;
    code = "-200002";
    nDownX = x;
    nDownY = y;
    // The rectangle starts with no extent. A press released without movement therefore measures 0
    // by 0 and counts as a click.
    rcDrag = {x, y, x, y};
    code = "-200003";
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        const CQueue_Short& q = Que[static_cast<std::size_t>(i)];
        // The reference value is taken at x_pos, where the last mouse move put the cursor, and not
        // worked out from the pressed pixel.
        if (!c.bUsed) continue;
        if (ScpInf.nScopeType == SCOPE_RP_HS) {
            // This type and SCOPE_R_CONTI read the queue by slot and keep the low 16 bits as a
            // signed number, so 65535 becomes -1. The remaining types go through ValueAtOffset at
            // full width.
            c.BaseValue = static_cast<std::int16_t>(q.ValueAt(c.x_pos));
            code = "-200003." + std::to_string(i);
        } else if (!IsPartner(i, c)) {
            c.BaseValue = ScpInf.nScopeType == SCOPE_R_CONTI ? static_cast<std::int16_t>(q.ValueAt(c.x_pos))
                                                             : ValueAtOffset(q, c.x_pos);
        }
    }
    code = "-200004";
    if (bDebugInf) {
        DebugRow(6, "====== IMG MouseDown() ====== ScpInf->nScopeType=" + std::to_string(ScpInf.nScopeType));
        std::string row = "BaseValue=>";
        for (int i = 0; i < 4; ++i) {
            const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            row += "CH" + std::to_string(i) +
                   (c.bUsed ? "=" + G(std::int64_t{c.BaseValue}) + "(" + G(c.BaseValue * c.dCH_Scaler) + ")," : "--,");
        }
        DebugRow(7, row + ",");
    }
    Refresh_Relative_Info();
    code = "-200005";
    // The drag begins only once everything above has succeeded. An exception on the way leaves no
    // rubber band behind.
    bMouseDrag = true;
    imgScope->update();
}

void TScopeALL_F::imgScopeMouseMove(int x, int y) {
    try {
        MouseMove(x, y);
    } catch (const std::exception& e) {
        Log(std::string("IMG Scope Move Error:\n") + e.what());
    }
}

void TScopeALL_F::MouseMove(int x, int y) {
    // Folding comes before the capture test, so an auto-hidden panel also folds while a capture
    // runs.
    if (AutoHide()) SetPanelWidth(30);
    if (gScopeRunning.load() == 1) return;
    // Repeated events for the same pixel are dropped before any readout is computed.
    if (x == ptLastMove.x() && y == ptLastMove.y()) return;
    ptLastMove = QPoint(x, y);
    if (bMouseDrag) {
        // The corners are sorted, so Left <= Right and Top <= Bottom whichever way the mouse is
        // dragged. DragDone relies on this order.
        rcDrag = {std::min(nDownX, x), std::min(nDownY, y), std::max(nDownX, x), std::max(nDownY, y)};
        imgScope->update();
        return;
    }
    // In the XY picture the two readouts show the X and Y values under the mouse, with no channel
    // cursors. For Left = 50, d_XY_X = 2 and nXYMin = -100, pixel 150 reads 100 / 2 - 100 = -50. Y
    // counts down from nXYMax, since pixel rows grow downwards.
    if (cbXYimg->isChecked() && nXCh >= 0 && nYCh >= 0) {
        if (x >= XYLOC.Left && x <= XYLOC.Right && y >= XYLOC.Top && y <= XYLOC.Bottom) {
            const CSCP_CHITEM_II& px = Ch[static_cast<std::size_t>(nXCh)];
            const CSCP_CHITEM_II& py = Ch[static_cast<std::size_t>(nYCh)];
            stData[0]->setText(QString::number(static_cast<long long>((x - XYLOC.Left) / px.d_XY_X + px.nXYMin)));
            stData[1]->setText(QString::number(static_cast<long long>(py.nXYMax - (y - XYLOC.Top) / py.d_XY_Y)));
        }
        return;
    }
    if (!Guard() || x < SCRLOC.Left || x > SCRLOC.Right || y < SCRLOC.Top || y > SCRLOC.Bottom) return;
    // Lets PaintOverlay draw the markers, which it holds back while the image is fresh.
    bImageFresh = false;
    const bool type1 = ScpInf.nScopeType == SCOPE_R_CONTI;
    if (!type1) SetStateColour(0x00FFFF);
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        CQueue_Short& q = Que[static_cast<std::size_t>(i)];
        auto& marker = Markers[static_cast<std::size_t>(i)];
        // A partner channel has no reading of its own. The marker at -1 tells PaintOverlay to
        // leave it out.
        if (!type1 && IsPartner(i, c)) {
            stData[static_cast<std::size_t>(i)]->setText("---");
            stR[static_cast<std::size_t>(i)]->setText("---");
            marker = QPoint(-1, -1);
            continue;
        }
        if (!c.bUsed) {
            stData[static_cast<std::size_t>(i)]->setText("");
            continue;
        }
        double v = 0;
        if (type1) {
            // Here the samples are placed by time, so the queue itself converts pixels to a slot
            // and back. The 4 taken off centres the marker of 8 pixels on the sample.
            c.x_pos = q.GetPosByTime(c.start, x - SCRLOC.Left, c.fPixPerMs);
            const float t = q.GetTimeDur(c.start, c.x_pos);
            const int mx = c.x_pos == c.start ? SCRLOC.Left - 4 : static_cast<int>(SCRLOC.Left + t * c.fPixPerMs - 4);
            v = static_cast<std::int16_t>(q.ValueAt(c.x_pos));
            // Pixel rows grow downwards, hence the distance from MaxV. With MaxV 1000, a value of
            // 400, d_Y 0.2 and Top 10 the row is 600 * 0.2 + 10 - 4 = 126.
            marker = QPoint(mx, static_cast<int>((static_cast<double>(c.MaxV) - v) * c.d_Y + SCRLOC.Top - 4));
        } else {
            // Adding 0.5 rounds to the nearest sample. With start 100 and 4 pixels per sample, 11
            // pixels from the left give 100 + 2.75 + 0.5, cut to 103. The marker is then placed
            // from that sample, at 12 pixels, so it snaps to samples instead of following the
            // mouse.
            c.x_pos = static_cast<std::int32_t>(c.start + (x - SCRLOC.Left) / c.d_X + 0.5);
            const int mx = static_cast<int>(SCRLOC.Left + (c.x_pos - c.start) * c.d_X - 4);
            v = ValueAtOffset(q, c.x_pos);
            marker = QPoint(mx, static_cast<int>((static_cast<double>(c.MaxV) - v) * c.d_Y + SCRLOC.Top - 4));
        }
        stData[static_cast<std::size_t>(i)]->setText(Q(ScopeValueText(c.asFormat, v * c.dCH_Scaler)));
        // The hex field is filled only in show mode 2, from the scaled value with its fraction cut
        // off.
        if (c.nShowMode == 2) stHEX[static_cast<std::size_t>(i)]->setText(Q(Hex8(std::trunc(v * c.dCH_Scaler))));
    }
    const CSCP_CHITEM_II& base = Ch[static_cast<std::size_t>(nBaseCh)];
    // Under fine tune the channels can have views of their own, so a single time would not hold
    // for all of them and dots are shown.
    if (cbFineTune->isChecked()) {
        stTime->setText(".....");
    } else if (type1) {
        CQueue_Short& q = Que[static_cast<std::size_t>(nBaseCh)];
        stTime->setText(Q(Fmt83(q.GetTimeDur(q.SpanStart(), base.x_pos))));
    } else {
        // With cbShowInPoint checked the factor is 1 and the readout is a sample number instead of
        // a time.
        const double u = cbShowInPoint->isChecked() ? 1.0 : dDSP_Data_Ts;
        stTime->setText(Q(Fmt83(u * base.x_pos)));
    }
    // Runs after the loop because the differences depend on the new x_pos of the channels.
    Refresh_Relative_Info();
    if (bDebugInf) {
        DebugRow(11, "====== IMG MouseMove() ====== ScpInf->nScopeType=" + std::to_string(ScpInf.nScopeType));
        std::string marks = "(x1[], y_pic[])=", pos;
        for (int i = 0; i < 4; ++i) {
            const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            const QPoint m = Markers[static_cast<std::size_t>(i)];
            marks += "CH" + std::to_string(i) +
                     (c.bUsed ? "=(" + std::to_string(m.x()) + "," + std::to_string(m.y()) + ")," : "--,");
        }
        DebugRow(12, marks);
        if (ScpInf.nScopeType == SCOPE_RP_HS) {
            pos = "-----";
            for (int i = 0; i < 4; ++i)
                if (Ch[static_cast<std::size_t>(i)].bUsed)
                    pos += "CH" + std::to_string(i) + "=" +
                           std::to_string(
                               Que[static_cast<std::size_t>(i)].ValueAt(Ch[static_cast<std::size_t>(i)].x_pos)) +
                           ",";
        } else {
            pos = "dDSP_Data_Ts=" + G(dDSP_Data_Ts) + ", x_pos=>";
            for (int i = 0; i < 4; ++i)
                pos +=
                    "CH" + std::to_string(i + 1) + "=" + std::to_string(Ch[static_cast<std::size_t>(i)].x_pos) + ", ";
        }
        DebugRow(13, pos);
    }
    imgScope->update();
}

// Catches its own exceptions, so a failure in the relative readouts does not cut short the mouse
// handler that called it.
void TScopeALL_F::Refresh_Relative_Info() {
    try {
        RelativeInfo();
    } catch (const std::exception& e) {
        Log(std::string("Refresh_Relative_Info() Error:") + e.what() + ", ReReInf=-100000");
    }
}

void TScopeALL_F::RelativeInfo() {
    if (ScpInf.nScopeType == SCOPE_R_CONTI) {
        if (cbFineTune->isChecked()) {
            stInterval->setText(".....");
            return;
        }
        if (!QueueReady(nBaseCh)) return;
        CQueue_Short& q = Que[static_cast<std::size_t>(nBaseCh)];
        const CSCP_CHITEM_II& b = Ch[static_cast<std::size_t>(nBaseCh)];
        // Both times are measured from the start of the held span, so their difference is the time
        // from the click reference to the cursor. It is negative when the cursor lies before the
        // reference.
        stInterval->setText(Q(Fmt83(q.GetTimeDur(q.SpanStart(), b.x_pos) - q.GetTimeDur(q.SpanStart(), b.nTimeBase))));
        return;
    }
    double interval = 0;
    const double u = cbShowInPoint->isChecked() ? 1.0 : dDSP_Data_Ts;
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bUsed || IsPartner(i, c)) continue;
        // The difference is taken on raw samples and scaled afterwards. A cursor outside the held
        // samples reads as 0, so the result is then minus the reference.
        const double rel = static_cast<double>(ValueAtOffset(Que[static_cast<std::size_t>(i)], c.x_pos)) - c.BaseValue;
        stR[static_cast<std::size_t>(i)]->setText(Q(ScopeValueText(c.asFormat, rel * c.dCH_Scaler)));
        // Each channel overwrites the interval, so the last used one that is not a partner decides
        // it. With x_pos 260, nTimeBase 200 and a step of 0.5 it is 30.
        interval = u * (c.x_pos - c.nTimeBase);
    }
    stInterval->setText(cbFineTune->isChecked() ? QString(".....") : Q(Fmt83(interval)));
}

void TScopeALL_F::imgScopeMouseUp(int x, int y) {
    (void)x;
    (void)y;
    std::string code = "-300001";
    try {
        MouseUp(code);
    } catch (const std::exception& e) {
        // Cleared here as well, because an exception may come before MouseUp has ended the drag,
        // and the rubber band would stay on the plot.
        bMouseDrag = false;
        Log(std::string("IMG MOUSE UP Error:") + e.what() + ", ScpMUEr=" + code);
    }
}

void TScopeALL_F::MouseUp(std::string& code) {
    // A capture may have started while the button was held. The drag is then dropped and the view
    // left alone.
    if (!Guard()) {
        bMouseDrag = false;
        return;
    }
    code = "-300002";
    // More than 12 pixels in either direction make a drag; exactly 12 is still a click. The
    // rectangle comes from the last move, not from the release position.
    const bool drag = std::abs(rcDrag.Left - rcDrag.Right) > 12 || std::abs(rcDrag.Top - rcDrag.Bottom) > 12;
    bMouseDrag = false;
    code = "-300003";
    if (!drag) {
        // A click makes the cursor position the time reference. Together with the BaseValue taken
        // at the press it forms the point that the relative readouts refer to.
        for (CSCP_CHITEM_II& c : Ch) c.nTimeBase = c.x_pos;
        Refresh_Relative_Info();
        imgScope->update();
    } else {
        DragDone(code);
    }
    if (!bDebugInf) return;
    DebugRow(16, "======IMG MouseUp()====== ScpInf->nScopeType=" + std::to_string(ScpInf.nScopeType) +
                     (drag ? "\n Mouse Is Drag" : "\n Mouse Is NOT Drag, nTimeBase(--)"));
    std::string pos = " x_pos=>", view = "(start, end, MaxV, MinV)=", scale = "(d_X, d_Y)=";
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i + 1);
        pos += "CH" + n + ":" + std::to_string(c.x_pos) + ", ";
        view += "\n CH[" + n + "]: start=" + std::to_string(c.start) + ", end=" + std::to_string(c.end) +
                ", MaxV=" + G(c.MaxV) + ", MinV=" + G(c.MinV);
        scale += "Ch=" + n + "=(" + G(c.d_X) + "," + G(c.d_Y) + "), ";
    }
    DebugRow(17, pos);
    DebugRow(18, view);
    DebugRow(19, scale);
}

void TScopeALL_F::DragDone(std::string& code) {
    // The view is copied before anything changes, but enters the history only if the drag ends as
    // a zoom and not as a spectrum.
    const VIEW_ENTRY noted = CurrentView(Items());
    const bool spectrum = ckFFT->isChecked();
    if (ScpInf.nScopeType == SCOPE_R_CONTI) {
        code = "-320001";
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            CQueue_Short& q = Que[static_cast<std::size_t>(i)];
            // Both ends are worked out from the old c.start and c.fPixPerMs, so c.start must not
            // be written until ne is known.
            std::int32_t ns = q.GetPosByTime(c.start, rcDrag.Left - SCRLOC.Left, c.fPixPerMs);
            code = "-320002";
            std::int32_t ne = q.GetPosByTime(c.start, rcDrag.Right - SCRLOC.Left, c.fPixPerMs);
            code = "-320003";
            std::int64_t mx =
                static_cast<std::int64_t>(static_cast<double>(c.MaxV) - (rcDrag.Top - SCRLOC.Top) / c.d_Y);
            code = "-320004";
            std::int64_t mn =
                static_cast<std::int64_t>(static_cast<double>(c.MaxV) - (rcDrag.Bottom - SCRLOC.Top) / c.d_Y);
            code = "-320005";
            // A flat drag can give a range without height, which is opened by one unit: 100 and
            // 100 become 101 and 100, while at the upper limit 32767 stays and the lower value
            // drops to 32766. If neither side can give way, the old range is kept.
            if (mx <= mn) {
                if (mx < 32767)
                    ++mx;
                else if (mn > -32768)
                    --mn;
                else {
                    mx = c.MaxV;
                    mn = c.MinV;
                }
                Log("CH" + std::to_string(i + 1) + "newMax<=newMin => do some adjust!");
            }
            std::int64_t span = static_cast<std::int64_t>(ne) - ns;
            // A span across the end of the ring comes out negative. With 10000 slots, 9990 to 10
            // gives -9980 + 10000 = 20 samples.
            if (span < 0) span += nQueSize;
            code = "-320006";
            // Fewer than three samples are too little to zoom to. The old time span stays, while
            // the new value range is still taken.
            if (span < 3) {
                ns = c.start;
                ne = c.end;
            }
            code = "-320007";
            // Corrects by one queue length at most, which is enough for positions less than one
            // length beyond the end. Negative ones go to slot 0.
            auto wrap = [&](std::int32_t p) {
                if (p < 0) return 0;
                return p >= nQueSize ? static_cast<std::int32_t>(p - nQueSize) : p;
            };
            c.start = wrap(ns);
            c.end = wrap(ne);
            code = "-320008";
            c.MaxV = mx;
            c.MinV = mn;
            // In this type the new span becomes the visible view and the spectrum span at the same
            // time.
            c.nFFTStart = c.start;
            c.nFFTEnd = c.end;
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            if (!c.bUsed || IsPartner(i, c) || !InChannelChoice(i)) continue;
            std::int32_t ns = c.start, ne = c.end;
            std::int64_t mx = c.MaxV, mn = c.MinV;
            if (TimeSelected(i)) {
                // The offsets widen the span to take in samples cut by the edges of the rectangle.
                // With start 100 and 4 pixels per sample, a drag from pixel 10 to 30 gives 102 - 0
                // and 100 + 1.5 + 7.5 = 109.
                ns = static_cast<std::int32_t>(c.start - 0.5 + (rcDrag.Left - SCRLOC.Left) / c.d_X);
                ne = static_cast<std::int32_t>(c.start + 1.5 + (rcDrag.Right - SCRLOC.Left) / c.d_X);
                // Time and value are checked apart, so a refused time span falls back to the old
                // one while a good value range still takes effect.
                if (!CheckStartEnd(ns, ne)) {
                    ns = c.start;
                    ne = c.end;
                }
            }
            if (ValueSelected(i)) {
                mx = static_cast<std::int64_t>(static_cast<double>(c.MaxV) - (rcDrag.Top - SCRLOC.Top) / c.d_Y);
                mn = static_cast<std::int64_t>(static_cast<double>(c.MaxV) - (rcDrag.Bottom - SCRLOC.Top) / c.d_Y);
                if (!CheckMaxMin(c.B32() || bHas32Bit, mx, mn)) {
                    mx = c.MaxV;
                    mn = c.MinV;
                }
            }
            // With the spectrum option on, the drag fills only the spectrum fields and the visible
            // view stays as it is.
            if (spectrum) {
                c.nFFTStart = ns;
                c.nFFTEnd = ne;
                c.nFFTMax = static_cast<std::int32_t>(mx);
                c.nFFTMin = static_cast<std::int32_t>(mn);
            } else {
                c.start = ns;
                c.end = ne;
                c.MaxV = mx;
                c.MinV = mn;
            }
        }
    }
    if (spectrum) {
        ShowSpanSpectrum();
    } else {
        PushViewHistory(noted);
        DrawDSPData(0);
        code = "-342009";
    }
}

// Both limits are passed by reference and may come back changed. The trace rows are written only
// for a span that was accepted, and DebugRow ignores them unless the developer view is on.
bool TScopeALL_F::CheckStartEnd(std::int32_t& ns, std::int32_t& ne) {
    if (!CheckNew_start_end(ns, ne, static_cast<std::int32_t>(nQueSize))) return false;
    DebugRow(38, "====== IMG CheckNew_start_end() ======");
    DebugRow(39, "newS=" + std::to_string(ns) + ", newE=" + std::to_string(ne));
    return true;
}

bool TScopeALL_F::CheckMaxMin(bool b32, std::int64_t& mx, std::int64_t& mn) {
    if (!CheckNew_Max_Min(b32, mx, mn)) return false;
    DebugRow(40, "====== IMG CheckNew_Max_Min() ======");
    DebugRow(41, "newMax=" + G(mx) + ", newMin=" + G(mn));
    return true;
}

// The spectrum of the span chosen by the drag. Only samples a channel holds
// are read; "Do Value Average" subtracts the mean of the values read.
void TScopeALL_F::ShowSpanSpectrum() {
    if (!SpectrumWindow) return;
    CSCP_CHITEM_II* items[4] = {&Ch[0], &Ch[1], &Ch[2], &Ch[3]};
    SpectrumWindow->SetChannels(4, items);
    SpectrumWindow->pScpInf = &ScpInf;
    const CSCP_CHITEM_II& base = Ch[static_cast<std::size_t>(nBaseCh)];
    // The base channel's span sets the length for all channels, though each reads from its own
    // nFFTStart. The minimum of 1 keeps the buffers from being asked for with no or a negative
    // size.
    const int n = std::max(1, base.nFFTEnd - base.nFFTStart);
    float** in = nullptr;
    // The buffers have to exist before the loop writes to them, so a failure ends the method with
    // the stored error text.
    if (!SpectrumWindow->PrepareBuffers(&in, n)) {
        ShowMsg(gLastError.get());
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[i];
        if (!c.bUsed || !c.bShow) continue;
        const CQueue_Short& q = Que[i];
        std::int64_t sum = 0;
        int read = 0;
        for (int k = 0; k < n; ++k) {
            const std::int64_t p = static_cast<std::int64_t>(c.nFFTStart) + k;
            // Reading ends at the first position the channel does not hold. The count in read then
            // limits the averaging to values really copied.
            if (p < 0 || p >= q.Count()) break;
            const std::int32_t v = ValueAtOffset(q, p);
            in[i][k] = static_cast<float>(v);
            sum += v;
            ++read;
        }
        if (cbDoFFTavg->isChecked() && read > 0) {
            // The division is done in integers and cuts the fraction: samples 3 and 4 have a sum
            // of 7 and a mean of 3, leaving 0 and 1. The test for read > 0 prevents a division by
            // zero.
            const float mean = static_cast<float>(sum / read);
            for (int k = 0; k < read; ++k) in[i][k] -= mean;
        }
    }
    imgScope->update();
    SpectrumWindow->ShowSpectrum(SpectrumModal);
}

void TScopeALL_F::imgScopeDblClick() {
    if (!Guard()) return;
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        CQueue_Short& q = Que[static_cast<std::size_t>(i)];
        if (!c.bUsed) continue;
        // The value under the last press becomes the centre. MaxV and MinV are then set one full
        // old range away on either side, which doubles the visible height: 0 to 1000 centred on
        // 400 becomes -600 to 1400.
        const std::int64_t cv = static_cast<std::int64_t>(static_cast<double>(c.MaxV) - (nDownY - SCRLOC.Top) / c.d_Y);
        const std::int64_t r =
            static_cast<std::int64_t>(static_cast<std::int32_t>(c.MaxV)) - static_cast<std::int32_t>(c.MinV);
        if (ScpInf.nScopeType == SCOPE_R_CONTI) {
            c.MaxV = std::min<std::int64_t>(cv + r, 32767);
            c.MinV = std::max<std::int64_t>(cv - r, -32768);
            const std::int32_t s = q.GetDistance(c.start, c.end);
            // The span grows by its old length on both sides of the cursor, but no further than
            // the queue's distances to its two ends allow. The result may leave the slot range and
            // is wrapped just below.
            c.start = c.x_pos - std::min(s, q.DisFromHead(c.x_pos));
            c.end = c.x_pos + std::min(s, q.DisFromTail(c.x_pos));
            if (c.start < 0) c.start += static_cast<std::int32_t>(nQueSize);
            if (c.end >= nQueSize) c.end -= static_cast<std::int32_t>(nQueSize);
            continue;
        }
        if (!InChannelChoice(i)) continue;
        const std::int64_t s = ScpInf.nScopeType == SCOPE_RP_HS ? static_cast<std::int64_t>(c.end) - c.start
                                                                : q.GetDistance(c.start, c.end);
        // The limits are those of 16-bit samples unless this channel or the scope as a whole works
        // with 32-bit values.
        const bool wide = c.B32() || bHas32Bit;
        c.MaxV = std::min<std::int64_t>(cv + r, wide ? 2147483647LL : 32767);
        c.MinV = std::max<std::int64_t>(cv - r, wide ? -2147483648LL : -32768);
        // Positions count from the oldest sample here, so they are cut at the ends instead of
        // wrapped. Near an end the span grows less on that side.
        c.start = static_cast<std::int32_t>(std::max<std::int64_t>(c.x_pos - s, 0));
        c.end = static_cast<std::int32_t>(std::min<std::int64_t>(c.x_pos + s, nQueSize - 1));
    }
    DrawDSPData(0);
    DebugRow(0, "======IMG DblClick()======ScpInf->nScopeType=" + std::to_string(ScpInf.nScopeType));
    DebugRow(1, "start=" + std::to_string(Ch[0].start) + ", end=" + std::to_string(Ch[0].end));
    DebugRow(2, "MaxV=" + G(Ch[0].MaxV) + ", MinV=" + G(Ch[0].MinV));
}

void TScopeALL_F::PaintOverlay(QPainter& p) {
    // A fresh image shows no markers until the mouse has moved over the plot and given them new
    // positions.
    if (!bImageFresh) {
        for (std::size_t i = 0; i < 4; ++i) {
            const QPoint m = Markers[i];
            // A negative x means no marker. An unused channel is tested separately, because the
            // mouse handler does not reset its old marker.
            if (m.x() < 0 || !Ch[i].bUsed) continue;
            const QColor c(static_cast<int>(Ch[i].nColor & 0xFF), static_cast<int>(Ch[i].nColor >> 8 & 0xFF),
                           static_cast<int>(Ch[i].nColor >> 16 & 0xFF));
            if (!MarkerBitmaps[i].isNull()) {
                p.drawImage(m, MarkerBitmaps[i]);
            } else {
                p.setPen(c);
                // The 8-pixel box stands in when a channel has no marker picture, and matches the
                // 4-pixel offset used when markers are placed.
                p.drawRect(m.x(), m.y(), 8, 8);
            }
        }
    }
    if (bMouseDrag) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(rcDrag.Left, rcDrag.Top, rcDrag.Right - rcDrag.Left, rcDrag.Bottom - rcDrag.Top);
    }
}

// ---------------------------------------------------------------- view commands

bool TScopeALL_F::ReadZoomFactor(int& out) {
    try {
        out = CheckIntRange(S(edZoomMultiple->text()), 2147483647, -2147483647);
    } catch (const std::exception& e) {
        ShowMsg(e.what());
        return false;
    }
    // The number is a percentage that Zoom divides by, so 0 cannot be allowed. nZoomMultiple takes
    // only accepted values.
    if (out <= 0) {
        ShowMsg(GetFormMsg(kForm, 122, "The zoom factor must be greater than 0 !"));
        return false;
    }
    nZoomMultiple = out;
    return true;
}

// The offset counts samples for the horizontal shifts and raw, unscaled units for the vertical
// ones. Rejected text leaves the former offset in place.
bool TScopeALL_F::ReadShiftOffset() {
    try {
        nShiftOffset = CheckIntRange(S(edShiftOffset->text()), 2147483647, -2147483647);
    } catch (const std::exception& e) {
        ShowMsg(e.what());
        return false;
    }
    return true;
}

void TScopeALL_F::Zoom(bool in) {
    if (!Guard()) return;
    int z = 0;
    // A factor of 0 or below is refused before any view is saved.
    if (!ReadZoomFactor(z)) return;
    PushViewHistory(CurrentView(Items()));
    // The factor is a percentage: 200 gives 0.5 when zooming in and 2 when zooming out. A view of
    // 100 to 300 has its middle at 200 and a half width of 100, so zooming in by 200 shows 150 to
    // 250. Below 100 the two directions change places.
    const double f = in ? 1.0 / (z * 0.01) : z * 0.01;
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bUsed || !InChannelChoice(i)) continue;
        if (TimeSelected(i)) {
            const std::int32_t mid = (c.end + c.start) / 2;
            const double half = (c.end - c.start) * 0.5 * f;
            std::int32_t ns = static_cast<std::int32_t>(mid - half), ne = static_cast<std::int32_t>(mid + half);
            // Time and value are accepted or refused on their own. A limit reached on one axis
            // does not stop the zoom on the other.
            if (CheckStartEnd(ns, ne)) {
                c.start = ns;
                c.end = ne;
            }
        }
        if (ValueSelected(i)) {
            const std::int64_t mid = (c.MaxV + c.MinV) / 2;
            const double half = static_cast<double>(c.MaxV - c.MinV) * 0.5 * f;
            std::int64_t mx = static_cast<std::int64_t>(mid + half), mn = static_cast<std::int64_t>(mid - half);
            if (CheckMaxMin(c.B32(), mx, mn)) {
                c.MaxV = mx;
                c.MinV = mn;
            }
        }
    }
    DrawDSPData(0);
}

void TScopeALL_F::ZoomInExecute() { Zoom(true); }
void TScopeALL_F::ZoomOutExecute() { Zoom(false); }

void TScopeALL_F::actPriviousExecute() {
    // Tested before the pop, so a refused call does not use up a saved view. An empty history
    // simply ends the method.
    if (!Guard()) return;
    VIEW_ENTRY v;
    if (!ViewHistory.Pop(v)) return;
    RebuildViewHistoryMenu();
    RestoreView(v, Items());
    DrawDSPData(0);
}

// Guard comes first in the condition, so during a capture the offset is not even read and no input
// message appears.
void TScopeALL_F::ShiftRightExecute() {
    if (!Guard() || !ReadShiftOffset()) return;
    if (ScpInf.nScopeType == SCOPE_R_CONTI) {
        for (std::size_t i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[i];
            CQueue_Short& q = Que[i];
            const std::int32_t cap = static_cast<std::int32_t>(nQueSize);
            // The newest sample lies one slot before the write index, and slot 0 wraps back to the
            // last slot.
            std::int32_t newest = q.Count() > 0 ? q.WriteIndex() - 1 : q.WriteIndex();
            if (newest < 0) newest += cap;
            std::int32_t room = newest - c.end;
            if (room < 0) room += cap;
            // The move stops at the newest sample. With 10000 slots, end 9990 and newest slot 50,
            // the room is -9940 + 10000 = 60, so an offset of 100 moves 60 and end wraps from
            // 10050 to 50. Both ends move by the same amount, which keeps the width.
            const std::int32_t m = std::min(room, nShiftOffset);
            c.start += m;
            c.end += m;
            if (c.start >= cap) c.start -= cap;
            if (c.end >= cap) c.end -= cap;
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            if (!c.bShow || IsPartner(i, c)) continue;
            // A channel already at its oldest sample gets a message, and the loop goes on with the
            // next one.
            if (c.start < 1) {
                ShowMsg("CH" + std::to_string(i + 1) + ":" + GetFormMsg(kForm, 120, "Out of Boundaries"));
                continue;
            }
            if (!c.bUsed || !InChannelChoice(i)) continue;
            if (c.start - nShiftOffset < 0) {
                // The end must be moved before start is cleared, since it needs the old start.
                // From 30 to 130 with an offset of 50, the view becomes 0 to 100 and keeps its
                // width.
                c.end -= c.start;
                c.start = 0;
            } else {
                c.start -= nShiftOffset;
                c.end -= nShiftOffset;
            }
        }
    }
    DrawDSPData(0);
}

void TScopeALL_F::ShiftLeftExecute() {
    if (!Guard() || !ReadShiftOffset()) return;
    if (ScpInf.nScopeType == SCOPE_R_CONTI) {
        for (std::size_t i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[i];
            CQueue_Short& q = Que[i];
            const std::int32_t cap = static_cast<std::int32_t>(nQueSize);
            const std::int32_t lower = q.GetPosBackByTime(ScpInf.nScopeSec * 20000.0);
            // Mirrors ShiftRightExecute: the room is the distance back from start to the lower
            // limit, wrapped once when the limit lies beyond the end of the ring.
            std::int32_t room = c.start - lower;
            if (room < 0) room += cap;
            const std::int32_t m = std::min(room, nShiftOffset);
            c.start -= m;
            c.end -= m;
            if (c.start < 0) c.start += cap;
            if (c.end < 0) c.end += cap;
        }
    } else {
        const std::int32_t baseCount = Que[static_cast<std::size_t>(nBaseCh)].Count();
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            if (!c.bShow || IsPartner(i, c)) continue;
            const std::int32_t count = Que[static_cast<std::size_t>(i)].Count();
            if (c.end >= count - 1) {
                ShowMsg("CH" + std::to_string(i + 1) + ":" + GetFormMsg(kForm, 120, "Out of Boundaries"));
                return;  // no redraw
            }
            if (!c.bUsed || !InChannelChoice(i)) continue;
            // The sum is formed in 64 bits, because the offset may be as large as 2147483647.
            if (static_cast<std::int64_t>(c.end) + nShiftOffset < count) {
                c.start += nShiftOffset;
                c.end += nShiftOffset;
            } else {
                // start is moved first because it needs the old end. With 1000 samples in both
                // queues and a view of 800 to 950, an offset of 100 would pass the end, so start
                // moves by 49 to 849 and end becomes 999.
                c.start += baseCount - c.end - 1;
                c.end = baseCount - 1;
            }
        }
    }
    DrawDSPData(0);
}

void TScopeALL_F::ShiftUpExecute() {
    if (!Guard() || !ReadShiftOffset()) return;
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bShow || !c.bUsed || !InChannelChoice(i)) continue;
        // Lowering both limits makes the trace appear higher, which is why the shift up subtracts.
        // The height of the range is unchanged.
        c.MaxV -= nShiftOffset;
        c.MinV -= nShiftOffset;
    }
    DrawDSPData(0);
}

void TScopeALL_F::ShiftDownExecute() {
    // Tests the capture flag and the first queue directly instead of calling Guard.
    if (gScopeRunning.load() == 1 || Que[0].Count() == 0 || !ReadShiftOffset()) return;
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bUsed || !InChannelChoice(i)) continue;
        c.MaxV += nShiftOffset;
        c.MinV += nShiftOffset;
    }
    DrawDSPData(0);
}

void TScopeALL_F::btTimeTuneClick() {
    int base = -1;
    for (int i = 0; i < 4; ++i)
        if (cbCH_F[static_cast<std::size_t>(i)]->isChecked()) base = i;
    if (base < 0) {
        ShowMsg(GetFormMsg(kForm, 121, "Please select one Channel to be a base!"));
        return;
    }
    PushViewHistory(CurrentView(Items()));
    // All four channels take the base's span, whether or not they are used. Their value ranges are
    // left alone.
    for (CSCP_CHITEM_II& c : Ch) {
        c.start = Ch[static_cast<std::size_t>(base)].start;
        c.end = Ch[static_cast<std::size_t>(base)].end;
    }
    DrawDSPData(0);
}

// ---------------------------------------------------------------- sample tools

void TScopeALL_F::bbFindRepPointClick() {
    for (int i = 0; i < 4; ++i) {
        if (!Ch[static_cast<std::size_t>(i)].bShow) continue;
        const CQueue_Short& q = Que[static_cast<std::size_t>(i)];
        const std::int32_t n = q.Count(), cap = q.Capacity();
        for (std::int32_t j = 0; j < n; ++j) {
            // The same mapping from age to slot as in ValueAtOffset, written out because the flag
            // is needed and not the value. Position 0 is the oldest sample.
            std::int64_t s = (static_cast<std::int64_t>(q.WriteIndex()) - n + j) % cap;
            if (s < 0) s += cap;
            if (q.FlagAt(static_cast<std::int32_t>(s)) == 0) {
                char t[32];
                std::snprintf(t, sizeof t, "%.15g", j * dDSP_Data_Ts);
                Memo3->appendPlainText(
                    Q("CH" + std::to_string(i + 1) + " pos=" + std::to_string(j) + " Time=" + t + " is Inter point"));
            }
        }
    }
}

void TScopeALL_F::bbShowPointsClick() {
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bUsed) continue;
        const CQueue_Short& q = Que[static_cast<std::size_t>(i)];
        const std::int32_t n = q.Count(), cap = q.Capacity();
        // Lists only the part of the view that the channel holds; a start below 0 begins at the
        // oldest sample.
        for (std::int32_t j = std::max(c.start, 0); j <= c.end && j < n; ++j) {
            std::int64_t s = (static_cast<std::int64_t>(q.WriteIndex()) - n + j) % cap;
            if (s < 0) s += cap;
            Log("CH" + std::to_string(i + 1) + ", Pos=" + std::to_string(j) +
                " V=" + std::to_string(q.ValueAt(static_cast<std::int32_t>(s))) +
                ", B=" + std::to_string(q.FlagAt(static_cast<std::int32_t>(s))));
        }
    }
}

// Differences in storage order: nothing while a capture fills the queues,
// nothing on a channel with fewer than two samples.
void TScopeALL_F::bbMinusPointClick() {
    if (gScopeRunning.load() == 1) return;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!Ch[i].bUsed) continue;
        CQueue_Short& q = Que[i];
        const std::int32_t n = q.Count();
        if (n < 2) continue;
        // Works in place from the front, so slot j + 1 still holds its original value when it is
        // read. 5, 8, 6 becomes 3, -2, and the last slot, which has no successor, repeats the -2.
        for (std::int32_t j = 0; j + 1 < n; ++j) q.ReplaceValue(j, q.ValueAt(j + 1) - q.ValueAt(j));
        q.ReplaceValue(n - 1, q.ValueAt(n - 2));
        // The envelope was built from the old samples and is emptied so that it does not describe
        // values that are gone.
        Env[i] = CScopeEnvelope{};
    }
}

// ---------------------------------------------------------------- Not Send P3-08

void TScopeALL_F::cbNotSendP308Click() {
    if (!LockCom(COMLOCK_TOOL_FORMS)) {
        ShowMsg(gLastError.get());
        return;
    }
    // Failures are collected as text so that every path after the lock reaches the single
    // UnlockCom. The message is shown only after the line has been released.
    std::string failure;
    auto comm = GetComm();
    std::uint16_t w[2] = {0, 0};
    // The missing link is tested first, so no read is tried on a null object.
    if (!comm || !comm->Read_N(0x0000, 2, w)) {
        failure = "P0-00 failed! \n" + gLastError.get();
    } else if (w[0] >= 1013) {
        const std::uint16_t on[2] = {7, 0}, off[2] = {0xFFF9, 0};
        // The checked box writes 7, the cleared one 0xFFF9, which is -7 as a signed 16-bit word;
        // the second word is 0 in both cases.
        if (!comm->Write_N(0x023C, 2, cbNotSendP308->isChecked() ? on : off))
            failure = "Wrtie P2-30 failed! \n" + gLastError.get();
    }
    UnlockCom();
    if (!failure.empty()) ShowMsg(failure);
}

void TScopeALL_F::bbPanelHideClick() {
    const std::string dir = GetProgramDir();
    // The state is read from the panel's height and not kept in a flag, so the two fixed heights
    // must stay on either side of the 120 tested here.
    if (paButton->height() < 120) {
        paButton->setFixedHeight(120);
        bbPanelHide->setIcon(QIcon(Q(dir + "/icons/DownUp1.bmp")));
    } else {
        paButton->setFixedHeight(20);
        bbPanelHide->setIcon(QIcon(Q(dir + "/icons/DownUp2.bmp")));
    }
    // The glyph takes the small button's face; the caption it had gives way.
    if (!bbPanelHide->icon().isNull()) bbPanelHide->setText(QString());
}

}  // namespace kivo
