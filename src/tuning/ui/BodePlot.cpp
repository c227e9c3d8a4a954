#include "tuning/ui/BodePlot.h"

#include <QFontDatabase>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "tuning/Bode_view.h"

namespace kivo {

namespace {

constexpr int L = gPlotRect.left, T = gPlotRect.top, R = gPlotRect.right, B = gPlotRect.bottom;

QFont PlotFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(10);
    return f;
}

// Text with its top-left corner at (x, y) on a filled background.
void Text(QPainter& p, int x, int y, const QString& s, const QColor& fg, const QColor& bg) {
    const QFontMetrics fm(p.font());
    const QRect r(x, y, fm.horizontalAdvance(s), fm.height());
    p.fillRect(r, bg);
    p.setPen(fg);
    p.drawText(x, y + fm.ascent(), s);
}

void Dotted(QPainter& p, const QColor& c, int x0, int y0, int x1, int y1) {
    QPen pen(c);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawLine(x0, y0, x1, y1);
}

int Tr(double v) {
    if (!std::isfinite(v)) return v > 0 ? 1 << 20 : -(1 << 20);
    v = std::clamp(v, -1e6, 1e6);
    return static_cast<int>(v);
}

// A polyline through (x(k), y(k)) for k = first .. last, drawn as one
// vertical run per pixel column: the points of one column span from their
// lowest to their highest y, and each column joins the next with a segment.
template <class X, class Y>
void Curve(QPainter& p, std::int32_t first, std::int32_t last, X x, Y y) {
    if (last < first) return;
    int cx = x(first), y0 = y(first), lo = y0, hi = y0, yl = y0;
    for (std::int32_t k = first + 1; k <= last; ++k) {
        const int nx = x(k), ny = y(k);
        if (nx == cx) {
            lo = std::min(lo, ny);
            hi = std::max(hi, ny);
            yl = ny;
            continue;
        }
        if (hi != lo) p.drawLine(cx, lo, cx, hi);
        p.drawLine(cx, yl, nx, ny);
        cx = nx;
        lo = hi = yl = ny;
    }
    if (hi != lo) p.drawLine(cx, lo, cx, hi);
    if (first == last) p.drawPoint(cx, y0);
}

// The magnitude and phase curves of one line over the same frequency axis,
// as `Curve` draws them, in one pass. The frequencies rise with the index, so
// the column of a point never falls: a column's last point is found by
// doubling steps and halving back, and within a column only the extreme
// values are kept and mapped when the column ends. The mappings are
// monotonic, so that gives the pixels mapping every point would. A NaN has no
// level: it does not widen a column it falls in, and as a column's first
// point or an end of a joining segment it maps to the top, as +inf does.
template <class X, class YM, class YP>
void LineCurves(QPainter* pm, QPainter* pp, std::int32_t first, std::int32_t last, X x, const double* m,
                const double* ph, YM ym, YP yp) {
    if (last < first || (!pm && !pp)) return;
    const auto key = [](double v) { return std::isnan(v) ? HUGE_VAL : v; };
    const auto run = [](QPainter* p, double lo, double hi, int col, auto y) {
        const int a = y(lo), b = y(hi);
        if (a != b) p->drawLine(col, std::min(a, b), col, std::max(a, b));
    };
    std::int64_t k0 = first;
    int cx = x(first);
    for (;;) {
        std::int64_t k1 = k0, step = 1;
        while (k1 + step <= last && x(static_cast<std::int32_t>(k1 + step)) == cx) {
            k1 += step;
            step *= 2;
        }
        for (std::int64_t out = std::min<std::int64_t>(k1 + step, std::int64_t{last} + 1); out - k1 > 1;) {
            const std::int64_t mid = k1 + (out - k1) / 2;
            (x(static_cast<std::int32_t>(mid)) == cx ? k1 : out) = mid;
        }
        if (pm) {
            double lo = key(m[k0]), hi = lo;
            for (std::int64_t k = k0 + 1; k <= k1; ++k) {
                const double v = m[k];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            run(pm, lo, hi, cx, ym);
        }
        if (pp) {
            double lo = key(ph[k0]), hi = lo;
            for (std::int64_t k = k0 + 1; k <= k1; ++k) {
                const double v = ph[k];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            run(pp, lo, hi, cx, yp);
        }
        if (k1 >= last) break;
        const int nx = x(static_cast<std::int32_t>(k1 + 1));
        if (pm) pm->drawLine(cx, ym(m[k1]), nx, ym(m[k1 + 1]));
        if (pp) pp->drawLine(cx, yp(ph[k1]), nx, yp(ph[k1 + 1]));
        cx = nx;
        k0 = k1 + 1;
    }
    if (first == last) {
        if (pm) pm->drawPoint(cx, ym(m[first]));
        if (pp) pp->drawPoint(cx, yp(ph[first]));
    }
}

void DrawLine(QPainter& pm, QPainter& pp, const BODE_DS& line, const BODE_DS& P, const QColor& c,
              const BODE_PLOT_OPTS& o) {
    const std::int32_t s = P.nS, e = std::min(P.nE, line.nBand - 1);
    if (s > e || s < 0) return;
    const std::vector<double>& phs = line.bModPhase ? line.sys_phs_mod : line.sys_phs;
    if (line.sys_mag.size() <= static_cast<std::size_t>(e) || phs.size() <= static_cast<std::size_t>(e) ||
        line.sys_frq_log.size() <= static_cast<std::size_t>(e))
        return;
    const double* f = line.sys_frq_log.data();
    auto x = [&](std::int32_t k) { return Tr(L + (f[k] - P.dMinLogF) * P.dSclF); };
    pm.setPen(c);
    pp.setPen(c);
    LineCurves(
        o.magLines ? &pm : nullptr, o.phsLines ? &pp : nullptr, s, e, x, line.sys_mag.data(), phs.data(),
        [&](double v) { return Tr(T + (P.dMaxMag - v) * P.dSclMag); },
        [&](double v) { return Tr(T + (P.dMaxPhs - v) * P.dSclPhs); });
}

void DrawTraces(QPainter& pm, QPainter& pp, const BODE_DS& a, const BODE_DS& P, const BODE_PLOT_OPTS& o) {
    const std::int32_t s = P.nS, e = std::min<std::int32_t>(P.nE, static_cast<std::int32_t>(a.px.size()) - 1);
    if (s > e || s < 0) return;
    auto x = [&](std::int32_t k) { return Tr(L + k * P.dSclT); };
    if (o.ch1Trace) {
        pm.setPen(o.ch1Colour);
        Curve(pm, s, e, x,
              [&](std::int32_t k) { return Tr(T + (P.dMaxX - a.px[static_cast<std::size_t>(k)]) * P.dSclX); });
    }
    if (o.ch2Trace) {
        pp.setPen(o.ch2Colour);
        Curve(pp, s, e, x,
              [&](std::int32_t k) { return Tr(T + (P.dMaxY - a.py[static_cast<std::size_t>(k)]) * P.dSclY); });
    }
}

}  // namespace

QColor TColorToQColor(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
std::uint32_t QColorToTColor(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

void ClearPlots(QImage& mag, QImage& phs) {
    mag.fill(Qt::black);
    phs.fill(Qt::black);
    QPainter pm(&mag), pp(&phs);
    pm.fillRect(QRect(QPoint(L, T), QPoint(R - 1, B - 1)), TColorToQColor(0xC08080));
    pp.fillRect(QRect(QPoint(L, T), QPoint(R - 1, B - 1)), TColorToQColor(0xC08000));
}

std::vector<BODE_AXIS_LABEL> FrequencyAxisLabels(const BODE_DS& p, const QFontMetrics& fm) {
    std::vector<BODE_AXIS_LABEL> out;
    if (!p.bReady || p.nE >= p.nBand || p.nS < 0 || p.nS > p.nE) return out;
    const auto S = static_cast<std::size_t>(p.nS), E = static_cast<std::size_t>(p.nE);
    if (p.sys_frq_log.size() <= E || p.sys_frq.size() <= E) return out;
    const auto& fl = p.sys_frq_log;
    const auto& fr = p.sys_frq;
    // Each decade's label starts 5 pixels left of its line; the decades run
    // on while the band holds all nine lines of the one before.
    for (int d = static_cast<int>(fl[S]); d <= static_cast<int>(fl[E]) + 1; ++d) {
        const auto f = static_cast<std::int64_t>(std::pow(10.0, d));
        const int x = Tr(L + (std::log10(static_cast<double>(f)) - p.dMinLogF) * p.dSclF);
        if (x > L - 10) out.push_back({x - 5, QString::number(f)});
        bool ends = false;
        for (int l = 1; l <= 9 && !ends; ++l) {
            const double line = std::pow(10.0, d) * l;
            ends = line >= fr[S] && static_cast<double>(static_cast<std::int64_t>(line)) > fr[E];
        }
        if (ends) break;
    }
    // The band's ends where no decade's label stands in their way (with a
    // space's gap between labels).
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    auto clear = [&](const BODE_AXIS_LABEL& e) {
        const int right = e.x + fm.horizontalAdvance(e.text);
        for (const BODE_AXIS_LABEL& l : out)
            if (l.x < right + gap && e.x < l.x + fm.horizontalAdvance(l.text) + gap) return false;
        return true;
    };
    const BODE_AXIS_LABEL first{L - 5, QString::number(static_cast<std::int64_t>(fr[S]))};
    const BODE_AXIS_LABEL last{R - 5, QString::number(static_cast<std::int64_t>(fr[E]))};
    const bool showFirst = clear(first), showLast = clear(last);
    if (showFirst) out.push_back(first);
    if (showLast && (!showFirst || last.x >= first.x + fm.horizontalAdvance(first.text) + gap)) out.push_back(last);
    return out;
}

bool DrawGrid(QImage& mag, QImage& phs, const BODE_DS* p, const BODE_PLOT_OPTS& o) {
    try {
        QPainter pm(&mag), pp(&phs);
        pm.setFont(PlotFont());
        pp.setFont(PlotFont());
        const QColor g = o.gridColour;
        const QColor black(Qt::black);
        auto both = [&](auto f) {
            f(pm);
            f(pp);
        };
        if (o.grid) {
            both([&](QPainter& q) {
                q.setPen(g);
                for (int i = 1; i <= 10; ++i) q.drawLine(L + 50 * i, T - 1, L + 50 * i, T - 6);
            });
            if (o.tickLabels && p)
                for (int i = 1; i <= 10; ++i) {
                    const QString s = QString::number((p->nE - p->nS) / 10 * i);
                    both([&](QPainter& q) { Text(q, L + 50 * i - 10, T - 16, s, g, black); });
                }
            if (p && p->bReady && p->nE < p->nBand && p->nS >= 0 && p->nS <= p->nE) {
                const auto& fl = p->sys_frq_log;
                const auto& fr = p->sys_frq;
                const auto S = static_cast<std::size_t>(p->nS), E = static_cast<std::size_t>(p->nE);
                for (const BODE_AXIS_LABEL& l : FrequencyAxisLabels(*p, QFontMetrics(pm.font())))
                    both([&](QPainter& q) { Text(q, l.x, B + 6, l.text, g, black); });
                bool done = false;
                for (int d = static_cast<int>(fl[S]); d <= static_cast<int>(fl[E]) + 1 && !done; ++d)
                    for (int l = 1; l <= 9; ++l) {
                        const auto fl2 = static_cast<std::int64_t>(std::pow(10.0, d) * l);
                        if (static_cast<double>(fl2) < fr[S]) continue;
                        if (static_cast<double>(fl2) > fr[E]) {
                            done = true;
                            break;
                        }
                        const int xl = Tr(L + (std::log10(static_cast<double>(fl2)) - p->dMinLogF) * p->dSclF);
                        both([&](QPainter& q) { Dotted(q, g, xl, T + 1, xl, B + 6); });
                    }
            } else {
                const double q = 500 / std::log10(2000.0);
                for (int d = 1; d <= 5; ++d) {
                    const QString s = QString::number(static_cast<int>(std::pow(10.0, d) / 10));
                    const int x = Tr(L + (d - 1) * q) - 5;
                    both([&](QPainter& qp) { Text(qp, x, B + 6, s, g, black); });
                    for (int l = 1; l <= 9; ++l) {
                        const int xl = Tr(L + (std::log10(static_cast<double>(l)) + d - 1) * q);
                        if (xl > R) break;
                        both([&](QPainter& qp) { Dotted(qp, g, xl, T + 1, xl, B + 6); });
                    }
                }
            }
            // The level lines and the zero line need a set's limits.
            if (p && p->bReady) {
                for (int m = 0; m <= 6; ++m) {
                    const double sm = (p->dMaxMag - p->dMinMag) / 6 * m;
                    const int ym = Tr(T + sm * p->dSclMag);
                    pm.setPen(g);
                    pm.drawLine(L - 10, ym, L, ym);
                    Dotted(pm, g, L, ym, R, ym);
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%8.2f", p->dMaxMag - sm);
                    Text(pm, 0, ym - 6, buf, o.aColour, black);
                    const double sp = (p->dMaxPhs - p->dMinPhs) / 6 * m;
                    const int yp = Tr(T + sp * p->dSclPhs);
                    pp.setPen(g);
                    pp.drawLine(L - 10, yp, L, yp);
                    Dotted(pp, g, L, yp, R, yp);
                    std::snprintf(buf, sizeof buf, "%8.2f", p->dMaxPhs - sp);
                    Text(pp, 0, yp - 6, buf, o.aColour, black);
                }
                const int y0 = Tr(T + p->dMaxMag * p->dSclMag);
                pm.setPen(g);
                pm.drawLine(L, y0, R, y0);
                Text(pm, L - 12, y0 - 6, "0", g, black);
            }
        }
        Text(pm, L, 6, "dB", g, black);
        Text(pp, L, 6, "deg", g, black);
        both([&](QPainter& q) { Text(q, R, B - 12, "Hz", g, black); });
        return true;
    } catch (...) {
        return false;
    }
}

BODE_DS* DrawBode(QImage& mag, QImage& phs, BODE_DS& a, BODE_DS& b, const BODE_PLOT_OPTS& o, std::string* status) {
    try {
        BODE_DS* P = a.bReady ? &a : b.bReady ? &b : nullptr;
        if (!P) return nullptr;
        if (!FindMinMax(*P) || !CalcScales(*P)) return nullptr;
        ClearPlots(mag, phs);
        DrawGrid(mag, phs, P, o);
        a.nMarkYMag = a.nMarkYPhs = b.nMarkYMag = b.nMarkYPhs = -100;
        {
            QPainter pm(&mag), pp(&phs);
            pm.setClipRect(0, 0, mag.width(), mag.height());
            for (int digit : {o.drawOrder / 10 % 10, o.drawOrder % 10}) {
                if (digit == 2) {
                    if (o.showB && b.bReady) DrawLine(pm, pp, b, *P, o.bColour, o);
                } else if (o.showA && a.bReady) {
                    DrawTraces(pm, pp, a, *P, o);
                    DrawLine(pm, pp, a, *P, o.aColour, o);
                }
            }
        }
        if (status) {
            status->clear();
            if (a.bDataBad) *status += "A-Line Data is not perfect! Including lost data!";
            if (b.bDataBad) *status += "B-Line Data is not perfect! Including lost data!";
        }
        return P;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace kivo
