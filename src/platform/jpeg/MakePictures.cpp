// kivo_make_pictures <folder>: draws the pictures that ship in data/icons.
//
//   Welcome.jpg  600 x 418  splash screen
//   About.jpg    160 x 300  side picture of the about box
//   MSG.jpg      286 x 300  side picture of the message box
//   ON.bmp        24 x 24   on-line indicator (green lamp)
//   OFF.bmp       24 x 24   off-line indicator (grey lamp)
//   CN3.bmp       72 x 48   the drive's RS-485/232 connector (a modular jack)
//   CN4.bmp       72 x 48   the drive's USB connector (a mini-USB socket)
//   Positive-AB.jpg, Positive-PoNaRotaion.JPG, Positive-Pulse+Sym.JPG,
//   Nagative-AB.JPG, Nagative-PoNaRotaion.JPG, Nagative-Pulse+Sym.JPG
//                240 x 110  the pulse command types of P1-00 (A/B phase
//                           pulses, CW/CCW pulses, pulse and sign) in positive
//                           and negative logic: two input lines, the forward
//                           run left of the dashed line, the reverse run right
//   DownUp1.bmp   16 x 16   the scope's channel-panel button while the panel
//                           is open (a chevron down: fold it)
//   DownUp2.bmp   16 x 16   the same button while the panel is folded (a
//                           chevron up: open it)
//
// Everything is drawn from shapes given as signed distances (negative
// inside), so edges are anti-aliased and the output is the same on every run.
// The lamps sit on the window colour (240, 240, 240), which is also the colour
// of their corner pixels for code that keys a bitmap's corner colour out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/jpeg/Jpeg.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Color {
    double r, g, b;
};

Color Mix(Color a, Color b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, Color{0, 0, 0}) {}
    int width() const { return w_; }
    int height() const { return h_; }

    // Fills every pixel with colour(x, y) (pixel centres at +0.5).
    void Fill(const std::function<Color(double, double)>& colour) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) At(x, y) = colour(x + 0.5, y + 0.5);
    }

    // Paints the shape whose signed distance is sdf(x, y) within the box
    // [x0, x1) x [y0, y1), with colour(x, y) and overall opacity `alpha`.
    void Shape(double x0, double y0, double x1, double y1, const std::function<double(double, double)>& sdf,
               const std::function<Color(double, double)>& colour, double alpha = 1.0) {
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        const int ix1 = std::min(w_, static_cast<int>(std::ceil(x1)) + 1);
        const int iy1 = std::min(h_, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const double cover = std::clamp(0.5 - sdf(cx, cy), 0.0, 1.0) * alpha;
                if (cover > 0) At(x, y) = Mix(At(x, y), colour(cx, cy), cover);
            }
    }

    // Adds a soft glow: opacity falls from `alpha` at the centre to 0 at r.
    void Glow(double cx, double cy, double r, Color c, double alpha) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
                if (d < 1) At(x, y) = Mix(At(x, y), c, alpha * (1 - d) * (1 - d));
            }
    }

    kivo::RGB_IMAGE ToImage() const {
        kivo::RGB_IMAGE img;
        img.width = w_;
        img.height = h_;
        img.rgb.reserve(px_.size() * 3);
        for (const Color& c : px_) {
            img.rgb.push_back(ToByte(c.r));
            img.rgb.push_back(ToByte(c.g));
            img.rgb.push_back(ToByte(c.b));
        }
        return img;
    }

private:
    static uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }
    Color& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }

    int w_, h_;
    std::vector<Color> px_;
};

// ---- shapes (signed distances) ---------------------------------------------

double Circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }

double RoundRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double qx = std::abs(x - cx) - ((x1 - x0) / 2 - r);
    const double qy = std::abs(y - cy) - ((y1 - y0) / 2 - r);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// Distance to the curve y = f(x), good enough for gentle curves.
double NearCurve(double x, double y, const std::function<double(double)>& f, double halfWidth) {
    const double d = std::abs(y - f(x));
    const double slope = (f(x + 0.5) - f(x - 0.5));
    return d / std::sqrt(1 + slope * slope) - halfWidth;
}

// ---- colours ----------------------------------------------------------------

const Color kNavyTop{8, 20, 44};
const Color kNavyBottom{20, 52, 100};
const Color kGlowBlue{60, 120, 200};
const Color kAccent{90, 200, 240};
const Color kSteelDark{46, 52, 62};
const Color kSteelLight{170, 180, 192};

// Vertical shading of a cylinder lit from above: dark rim, bright band.
Color Cylinder(double y, double top, double bottom, Color dark, Color light) {
    const double t = std::clamp((y - top) / (bottom - top), 0.0, 1.0);
    const double lit = std::pow(std::sin(kPi * t), 0.8) * (1 - 0.35 * t);
    const double band = std::exp(-std::pow((t - 0.3) / 0.08, 2)) * 0.35;
    return Mix(dark, light, std::clamp(lit * 0.8 + band, 0.0, 1.0));
}

void Background(Canvas& c, double glowX, double glowY, double glowR) {
    const double h = c.height();
    c.Fill([&](double, double y) { return Mix(kNavyTop, kNavyBottom, y / h); });
    c.Glow(glowX, glowY, glowR, kGlowBlue, 0.35);
}

// A thin trace of a damped sine, as on a scope screen.
void Trace(Canvas& c, double x0, double x1, double y0, double amp, double periods, double alpha) {
    auto f = [=](double x) {
        const double t = (x - x0) / (x1 - x0);
        return y0 - amp * std::exp(-2.2 * t) * std::sin(2 * kPi * periods * t);
    };
    c.Shape(
        x0, y0 - amp - 2, x1, y0 + amp + 2,
        [&](double x, double y) { return std::max(NearCurve(x, y, f, 0.8), std::max(x0 - x, x - x1)); },
        [](double, double) { return kAccent; }, alpha);
}

void Line(Canvas& c, double x0, double x1, double y, double halfWidth, Color col, double alpha) {
    c.Shape(
        x0, y - 2, x1, y + 2,
        [&](double x, double yy) { return RoundRect(x, yy, x0, y - halfWidth, x1, y + halfWidth, halfWidth); },
        [&](double, double) { return col; }, alpha);
}

// Servo motor seen from the side, shaft to the left. (ox, oy) is the top-left
// corner of its 360 x 200 box, s the scale.
void MotorSide(Canvas& c, double ox, double oy, double s) {
    auto X = [=](double v) { return ox + v * s; };
    auto Y = [=](double v) { return oy + v * s; };
    auto box = [&](double x0, double y0, double x1, double y1, double r, Color dark, Color light) {
        const double ax0 = X(x0), ay0 = Y(y0), ax1 = X(x1), ay1 = Y(y1), ar = r * s;
        c.Shape(
            ax0, ay0, ax1, ay1, [=](double x, double y) { return RoundRect(x, y, ax0, ay0, ax1, ay1, ar); },
            [=](double, double y) { return Cylinder(y, ay0, ay1, dark, light); });
    };
    // shadow on the floor
    c.Shape(
        X(10), Y(178), X(350), Y(202),
        [&](double x, double y) {
            const double rx = 165 * s, ry = 9 * s;
            const double nx = (x - X(185)) / rx, ny = (y - Y(190)) / ry;
            return (std::sqrt(nx * nx + ny * ny) - 1) * std::min(rx, ry);
        },
        [](double, double) {
            return Color{2, 8, 20};
        },
        0.55);
    // shaft with its key
    box(0, 80, 60, 104, 4, Color{60, 66, 76}, Color{220, 226, 234});
    box(12, 80, 44, 85, 1.5, Color{40, 44, 52}, Color{90, 96, 106});
    // flange plate and pilot ring
    box(56, 70, 66, 114, 2, kSteelDark, kSteelLight);
    box(64, 10, 96, 174, 5, Color{38, 44, 54}, Color{150, 160, 174});
    // body
    box(94, 26, 276, 158, 10, Color{24, 28, 36}, Color{112, 122, 138});
    // grooves around the body
    for (double gx : {140.0, 190.0, 240.0}) box(gx, 27, gx + 3, 157, 1.5, Color{14, 16, 22}, Color{54, 60, 72});
    // band in the accent colour
    c.Shape(
        X(254), Y(26), X(262), Y(158),
        [&](double x, double y) { return RoundRect(x, y, X(254), Y(26), X(262), Y(158), 1.5 * s); },
        [&](double, double y) {
            return Cylinder(y, Y(26), Y(158), Color{10, 60, 90}, kAccent);
        });
    // encoder cap at the rear
    box(274, 40, 332, 144, 16, Color{30, 34, 44}, Color{128, 138, 154});
    // connector housing with its plug on top
    box(196, 4, 244, 28, 4, Color{34, 38, 48}, Color{140, 150, 166});
    box(206, -8, 234, 6, 3, Color{26, 30, 38}, Color{100, 108, 122});
}

// The flange of a servo motor seen from the front: square plate, four bolt
// holes, pilot ring and shaft.
void MotorFront(Canvas& c, double cx, double cy, double s) {
    const double half = 56 * s, r = 9 * s;
    auto plate = [&](double x, double y) { return RoundRect(x, y, cx - half, cy - half, cx + half, cy + half, r); };
    // drop shadow
    c.Shape(
        cx - half, cy - half, cx + half + 8 * s, cy + half + 8 * s,
        [&](double x, double y) { return plate(x - 5 * s, y - 6 * s) + 3 * s; },
        [](double, double) {
            return Color{2, 8, 20};
        },
        0.5);
    c.Shape(cx - half, cy - half, cx + half, cy + half, plate, [&](double x, double y) {
        const double t = ((x - cx) + (y - cy)) / (4 * half) + 0.5;  // lit from the top left
        return Mix(Color{150, 160, 176}, Color{40, 46, 58}, std::clamp(t, 0.0, 1.0));
    });
    for (double dx : {-1.0, 1.0})
        for (double dy : {-1.0, 1.0}) {
            const double hx = cx + dx * 40 * s, hy = cy + dy * 40 * s, hr = 6 * s;
            c.Shape(
                hx - hr, hy - hr, hx + hr, hy + hr, [&](double x, double y) { return Circle(x, y, hx, hy, hr); },
                [](double, double) {
                    return Color{12, 16, 24};
                });
            c.Shape(
                hx - hr, hy - hr, hx + hr, hy + hr,
                [&](double x, double y) {
                    return std::max(Circle(x, y, hx, hy, hr), -Circle(x, y, hx + 1.2 * s, hy + 1.2 * s, hr));
                },
                [](double, double) {
                    return Color{170, 180, 196};
                },
                0.6);
        }
    const double ring = 33 * s;
    c.Shape(
        cx - ring, cy - ring, cx + ring, cy + ring, [&](double x, double y) { return Circle(x, y, cx, cy, ring); },
        [&](double x, double y) {
            const double t = ((x - cx) + (y - cy)) / (4 * ring) + 0.5;
            return Mix(Color{70, 78, 92}, Color{190, 198, 210}, std::clamp(t, 0.0, 1.0));
        });
    const double inner = 27 * s;
    c.Shape(
        cx - inner, cy - inner, cx + inner, cy + inner, [&](double x, double y) { return Circle(x, y, cx, cy, inner); },
        [&](double x, double y) {
            const double t = ((x - cx) + (y - cy)) / (4 * inner) + 0.5;
            return Mix(Color{150, 160, 176}, Color{44, 50, 62}, std::clamp(t, 0.0, 1.0));
        });
    const double shaft = 11 * s;
    c.Shape(
        cx - shaft, cy - shaft, cx + shaft, cy + shaft, [&](double x, double y) { return Circle(x, y, cx, cy, shaft); },
        [&](double x, double y) {
            const double d = std::hypot(x - (cx - 4 * s), y - (cy - 4 * s)) / (2 * shaft);
            return Mix(Color{235, 240, 246}, Color{90, 98, 112}, std::clamp(d, 0.0, 1.0));
        });
    // the shaft's key
    c.Shape(
        cx - 2 * s, cy - shaft, cx + 2 * s, cy - shaft + 5 * s,
        [&](double x, double y) {
            return std::max(RoundRect(x, y, cx - 2.2 * s, cy - shaft - 1, cx + 2.2 * s, cy - shaft + 5 * s, 0.5),
                            Circle(x, y, cx, cy, shaft));
        },
        [](double, double) {
            return Color{40, 44, 52};
        });
    // accent ring around it all
    c.Shape(
        cx - half - 14 * s, cy - half - 14 * s, cx + half + 14 * s, cy + half + 14 * s,
        [&](double x, double y) { return std::abs(Circle(x, y, cx, cy, half * 1.414 + 10 * s)) - 0.7; },
        [](double, double) { return kAccent; }, 0.35);
}

kivo::RGB_IMAGE Welcome() {
    Canvas c(600, 418);
    Background(c, 420, 150, 380);
    // faint rings behind the motor
    for (double r : {150.0, 190.0, 230.0})
        c.Shape(
            300 - r, 180 - r, 300 + r, 180 + r,
            [&](double x, double y) { return std::abs(Circle(x, y, 300, 180, r)) - 0.6; },
            [](double, double) { return kAccent; }, 0.08);
    MotorSide(c, 120, 92, 1.0);
    Trace(c, 40, 560, 340, 16, 6, 0.65);
    Line(c, 40, 560, 372, 0.7, kAccent, 0.45);
    return c.ToImage();
}

kivo::RGB_IMAGE About() {
    Canvas c(160, 300);
    Background(c, 60, 80, 220);
    MotorFront(c, 80, 110, 0.95);
    Trace(c, 16, 144, 232, 12, 3, 0.65);
    Line(c, 16, 144, 262, 0.6, kAccent, 0.45);
    return c.ToImage();
}

kivo::RGB_IMAGE Message() {
    Canvas c(286, 300);
    Background(c, 200, 70, 260);
    MotorSide(c, 30, 70, 0.62);
    Trace(c, 24, 262, 232, 14, 4, 0.65);
    Line(c, 24, 262, 262, 0.6, kAccent, 0.45);
    return c.ToImage();
}

kivo::RGB_IMAGE Lamp(bool on) {
    Canvas c(24, 24);
    c.Fill([](double, double) { return Color{240, 240, 240}; });
    const Color rim = on ? Color{0, 96, 24} : Color{96, 96, 96};
    const Color light = on ? Color{150, 245, 150} : Color{226, 226, 226};
    const Color dark = on ? Color{16, 160, 44} : Color{132, 132, 132};
    c.Shape(
        0, 0, 24, 24, [](double x, double y) { return Circle(x, y, 12, 12, 10); }, [&](double, double) { return rim; });
    c.Shape(
        0, 0, 24, 24, [](double x, double y) { return Circle(x, y, 12, 12, 8.8); },
        [&](double x, double y) { return Mix(light, dark, std::clamp(std::hypot(x - 9.5, y - 9) / 11.0, 0.0, 1.0)); });
    c.Shape(
        0, 0, 24, 24, [](double x, double y) { return Circle(x, y, 9.3, 8.6, 2.6); },
        [](double, double) {
            return Color{255, 255, 255};
        },
        0.7);
    return c.ToImage();
}

// The drive's front panel around a connector.
void Panel(Canvas& c) {
    c.Fill([](double, double) { return Color{240, 240, 240}; });
    c.Shape(
        2, 2, 70, 46, [](double x, double y) { return RoundRect(x, y, 2, 2, 70, 46, 5); },
        [](double, double y) {
            return Mix(Color{72, 76, 82}, Color{40, 42, 46}, std::clamp((y - 2) / 44, 0.0, 1.0));
        });
}

// CN3: a modular jack with its latch notch and eight gold contacts.
kivo::RGB_IMAGE ConnectorCN3() {
    Canvas c(72, 48);
    Panel(c);
    const Color metal{200, 204, 210}, hole{18, 18, 20}, gold{214, 170, 60};
    c.Shape(
        0, 0, 72, 48, [](double x, double y) { return RoundRect(x, y, 18, 9, 54, 41, 2); },
        [&](double, double) { return metal; });
    c.Shape(
        0, 0, 72, 48,
        [](double x, double y) {
            const double body = RoundRect(x, y, 21, 12, 51, 34, 1);
            const double notch = RoundRect(x, y, 30, 30, 42, 39, 1);
            return std::min(body, notch);
        },
        [&](double, double) { return hole; });
    for (int i = 0; i < 8; ++i) {
        const double x0 = 23.5 + i * 3.3;
        c.Shape(
            0, 0, 72, 48, [x0](double x, double y) { return RoundRect(x, y, x0, 13, x0 + 1.6, 20, 0.4); },
            [&](double, double) { return gold; });
    }
    return c.ToImage();
}

// CN4: a mini-USB socket, a trapezoid opening with its tongue.
kivo::RGB_IMAGE ConnectorCN4() {
    Canvas c(72, 48);
    Panel(c);
    const Color metal{200, 204, 210}, hole{18, 18, 20}, tongue{236, 236, 232};
    // Wider at the top than at the bottom, its lower corners cut.
    auto trapezoid = [](double x, double y, double x0, double x1, double y0, double y1, double cut) {
        const double cx = (x0 + x1) / 2;
        const double t = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
        const double half = (x1 - x0) / 2 - t * cut;
        return std::max({std::abs(x - cx) - half, y0 - y, y - y1});
    };
    c.Shape(
        0, 0, 72, 48, [&](double x, double y) { return trapezoid(x, y, 16, 56, 14, 35, 5); },
        [&](double, double) { return metal; });
    c.Shape(
        0, 0, 72, 48, [&](double x, double y) { return trapezoid(x, y, 19, 53, 17, 32, 4); },
        [&](double, double) { return hole; });
    c.Shape(
        0, 0, 72, 48, [](double x, double y) { return RoundRect(x, y, 24, 21, 48, 25, 0.8); },
        [&](double, double) { return tongue; });
    return c.ToImage();
}

// ---- pulse command types -----------------------------------------------------

// A digital line: its level from x on, for each change (the first from 0).
using Levels = std::vector<std::pair<double, int>>;

// Square pulses of `period` from x0 to x1, high for the first half of each
// period and `shift` (a part of the period) late; low elsewhere.
Levels Pulses(double x0, double x1, double period, double shift) {
    Levels l{{0, 0}};
    for (double x = x0 + shift * period; x + period / 2 <= x1 + 0.01; x += period) {
        l.push_back({x, 1});
        l.push_back({x + period / 2, 0});
    }
    return l;
}

// `left` before x = at, `right` from there on.
Levels Join(const Levels& left, const Levels& right, double at) {
    Levels l;
    for (const auto& p : left)
        if (p.first < at) l.push_back(p);
    for (const auto& p : right)
        if (p.first >= at) l.push_back(p);
    return l;
}

// Draws a line of `levels` between the heights yHigh and yLow; with negative
// logic the levels are drawn inverted (the line idles high).
void DrawLine(Canvas& c, const Levels& levels, double x0, double x1, double yHigh, double yLow, bool negative,
              Color col) {
    auto y = [&](int level) { return (level != 0) != negative ? yHigh : yLow; };
    auto seg = [&](double ax, double ay, double bx, double by) {
        c.Shape(
            std::min(ax, bx) - 2, std::min(ay, by) - 2, std::max(ax, bx) + 2, std::max(ay, by) + 2,
            [=](double x, double yy) {
                return RoundRect(x, yy, std::min(ax, bx) - 0.9, std::min(ay, by) - 0.9, std::max(ax, bx) + 0.9,
                                 std::max(ay, by) + 0.9, 0.9);
            },
            [=](double, double) { return col; });
    };
    int level = !levels.empty() && levels.front().first <= x0 ? levels.front().second : 0;
    double from = x0;
    for (const auto& [at, next] : levels) {
        const double x = std::clamp(at, x0, x1);
        if (x > from) seg(from, y(level), x, y(level));
        if (next != level) seg(x, y(level), x, y(next));
        level = next;
        from = x;
    }
    if (x1 > from) seg(from, y(level), x1, y(level));
}

// A filled triangle pointing right (dir > 0) or left, centred on (cx, cy).
void Arrow(Canvas& c, double cx, double cy, int dir, Color col) {
    c.Shape(
        cx - 8, cy - 6, cx + 8, cy + 6,
        [=](double x, double y) {
            const double u = (x - cx) * dir;  // along the arrow
            const double v = std::abs(y - cy);
            // Inside: u within -6..6 and v below the slanted side.
            return std::max({-6 - u, v - (6 - u) * 0.5, u - 6});
        },
        [=](double, double) { return col; });
}

// type 0: A/B phase pulses, 1: CW/CCW pulses, 2: pulse and sign.
kivo::RGB_IMAGE PulseType(int type, bool negative) {
    constexpr int kW = 240, kH = 110;
    constexpr double x0 = 8, x1 = 232, mid = 120, period = 20;
    Canvas c(kW, kH);
    c.Fill([](double, double) { return Color{250, 250, 246}; });
    const Color ink{20, 40, 110}, grey{150, 150, 150}, arrow{200, 90, 40};
    // The dashed line between the forward and the reverse run.
    for (double y = 14; y < kH - 4; y += 8)
        c.Shape(
            mid - 2, y - 1, mid + 2, y + 5,
            [=](double x, double yy) { return RoundRect(x, yy, mid - 0.6, y, mid + 0.6, y + 4, 0.5); },
            [=](double, double) { return grey; });
    Arrow(c, (x0 + mid) / 2, 8, 1, arrow);
    Arrow(c, (mid + x1) / 2, 8, -1, arrow);
    Levels top, bottom;
    const double a0 = x0 + 10, a1 = mid - 10, b0 = mid + 10, b1 = x1 - 10;
    switch (type) {
    case 0:  // A leads B forward, B leads A in reverse
        top = Join(Pulses(a0, a1, period, 0), Pulses(b0, b1, period, 0.25), mid);
        bottom = Join(Pulses(a0, a1, period, 0.25), Pulses(b0, b1, period, 0), mid);
        break;
    case 1:  // forward pulses on the first line, reverse pulses on the second
        top = Pulses(a0, a1, period, 0);
        bottom = Join(Levels{{0, 0}}, Pulses(b0, b1, period, 0), mid);
        break;
    default:  // pulses on the first line, the sign (direction) on the second
        top = Join(Pulses(a0, a1, period, 0), Pulses(b0, b1, period, 0), mid);
        bottom = {{0, 1}, {mid, 0}};
        break;
    }
    DrawLine(c, top, x0, x1, 24, 48, negative, ink);
    DrawLine(c, bottom, x0, x1, 70, 94, negative, ink);
    return c.ToImage();
}

// ---- panel button ------------------------------------------------------------

// A chevron on the window colour, pointing down or up.
kivo::RGB_IMAGE PanelChevron(bool down) {
    constexpr int kSide = 16;
    Canvas c(kSide, kSide);
    c.Fill([](double, double) { return Color{240, 240, 240}; });
    const Color ink{40, 48, 64};
    // Two strokes of half-width 1.1 meeting at the tip.
    const double tipY = down ? 11.0 : 5.0, armY = down ? 5.0 : 11.0;
    auto stroke = [&](double ax, double ay, double bx, double by) {
        c.Shape(0, 0, kSide, kSide, [=](double x, double y) {
            const double dx = bx - ax, dy = by - ay;
            const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - 1.1;
        }, [=](double, double) { return ink; });
    };
    stroke(3, armY, 8, tipY);
    stroke(8, tipY, 13, armY);
    return c.ToImage();
}

// 24-bit uncompressed BMP (BITMAPINFOHEADER, rows bottom-up, padded to 4 bytes).
bool WriteBmp(const std::string& path, const kivo::RGB_IMAGE& img) {
    const uint32_t rowBytes = (static_cast<uint32_t>(img.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(img.height);
    std::vector<uint8_t> out;
    auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(14 + 40 + dataBytes);  // file size
    u32(0);                    // reserved
    u32(14 + 40);              // offset of the pixels
    u32(40);                   // BITMAPINFOHEADER
    u32(static_cast<uint32_t>(img.width));
    u32(static_cast<uint32_t>(img.height));  // positive: bottom-up
    u16(1);                                  // planes
    u16(24);                                 // bits per pixel
    u32(0);                                  // BI_RGB
    u32(dataBytes);
    u32(2835);  // 72 dpi
    u32(2835);
    u32(0);
    u32(0);
    for (int y = img.height - 1; y >= 0; --y) {
        const uint8_t* row = img.rgb.data() + static_cast<size_t>(y) * img.width * 3;
        for (int x = 0; x < img.width; ++x) {
            out.push_back(row[x * 3 + 2]);
            out.push_back(row[x * 3 + 1]);
            out.push_back(row[x * 3 + 0]);
        }
        for (uint32_t pad = static_cast<uint32_t>(img.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Jpeg {
        const char* name;
        kivo::RGB_IMAGE (*draw)();
    };
    int failures = 0;
    for (const Jpeg& j : {Jpeg{"Welcome.jpg", Welcome}, Jpeg{"About.jpg", About}, Jpeg{"MSG.jpg", Message}}) {
        std::string error;
        if (!kivo::EncodeJpegFile(dir + "/" + j.name, j.draw(), 92, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ++failures;
        }
    }
    struct Pulse {
        const char* name;
        int type;
        bool negative;
    };
    for (const Pulse& p : {Pulse{"Positive-AB.jpg", 0, false}, Pulse{"Positive-PoNaRotaion.JPG", 1, false},
                           Pulse{"Positive-Pulse+Sym.JPG", 2, false}, Pulse{"Nagative-AB.JPG", 0, true},
                           Pulse{"Nagative-PoNaRotaion.JPG", 1, true}, Pulse{"Nagative-Pulse+Sym.JPG", 2, true}}) {
        std::string error;
        if (!kivo::EncodeJpegFile(dir + "/" + p.name, PulseType(p.type, p.negative), 92, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ++failures;
        }
    }
    struct Bmp {
        const char* name;
        kivo::RGB_IMAGE image;
    };
    for (const Bmp& b : {Bmp{"ON.bmp", Lamp(true)}, Bmp{"OFF.bmp", Lamp(false)}, Bmp{"CN3.bmp", ConnectorCN3()},
                         Bmp{"CN4.bmp", ConnectorCN4()}, Bmp{"DownUp1.bmp", PanelChevron(true)},
                         Bmp{"DownUp2.bmp", PanelChevron(false)}}) {
        const std::string path = dir + "/" + b.name;
        if (!WriteBmp(path, b.image)) {
            std::fprintf(stderr, "Cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
