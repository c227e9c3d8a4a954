// The transform runs in three steps: the input is copied into the output in
// bit-reversed order, blocks that fit the first-level cache are transformed
// in place stage by stage, and the larger stages combine the blocks
// depth-first, so that each block is finished while it is still in cache.
// The twiddle factors come from one table of e^(-j*2*pi*k/n), k < n/2, per
// length, with a contiguous copy for the small stages.
#include "tuning/Fft_ii.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <vector>

namespace kivo {

namespace {

// Points of a block transformed stage by stage (re and im: 64 KB, within
// the second-level cache).
constexpr int kBlock = 4096;
// Stages up to this length take their twiddles from contiguous copies.
constexpr int kContiguousUpTo = 1 << 16;

struct TWIDDLES {
    int n = 0;
    std::vector<double> re, im;  // e^(-j*2*pi*k/n), k < n/2
    // Stage of length m (half h = m/2, m <= kContiguousUpTo): entries h-1 .. 2h-2.
    std::vector<double> sre, sim;
    // Bit reversal: of every index (n <= kFullReverseUpTo), else of the middle
    // bits of a tile index (see BitReverseCopy).
    std::vector<std::uint32_t> rev;
};

constexpr int kFullReverseUpTo = 1 << 16;
constexpr int kTileBits = 3;

std::uint32_t Reverse(std::uint32_t i, int bits) {
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b)
        if (i & (1u << b)) r |= 1u << (bits - 1 - b);
    return r;
}

int Log2(int n) {
    int b = 0;
    while ((1 << b) < n) ++b;
    return b;
}

std::mutex gTableMutex;
std::shared_ptr<const TWIDDLES> gTable;  // the last length's table

std::shared_ptr<const TWIDDLES> TableFor(int n) {
    {
        std::lock_guard lock(gTableMutex);
        if (gTable && gTable->n == n) return gTable;
    }
    auto t = std::make_shared<TWIDDLES>();
    t->n = n;
    const int half = n / 2;
    t->re.resize(static_cast<std::size_t>(half));
    t->im.resize(static_cast<std::size_t>(half));
    // Each factor from its own angle: no error builds up along the table.
    const double step = 2 * std::numbers::pi / n;
    for (int k = 0; k < half; ++k) {
        t->re[static_cast<std::size_t>(k)] = std::cos(step * k);
        t->im[static_cast<std::size_t>(k)] = -std::sin(step * k);
    }
    const int top = std::min(n, kContiguousUpTo);
    t->sre.resize(static_cast<std::size_t>(top));
    t->sim.resize(static_cast<std::size_t>(top));
    for (int h = 1; h <= top / 2; h *= 2) {
        const int stride = half / h;
        for (int k = 0; k < h; ++k) {
            t->sre[static_cast<std::size_t>(h - 1 + k)] = t->re[static_cast<std::size_t>(k * stride)];
            t->sim[static_cast<std::size_t>(h - 1 + k)] = t->im[static_cast<std::size_t>(k * stride)];
        }
    }
    const int bits = Log2(n);
    if (n <= kFullReverseUpTo) {
        t->rev.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) t->rev[static_cast<std::size_t>(i)] = Reverse(static_cast<std::uint32_t>(i), bits);
    } else {
        const int midBits = bits - 2 * kTileBits;
        t->rev.resize(std::size_t{1} << midBits);
        for (std::uint32_t m = 0; m < (1u << midBits); ++m) t->rev[m] = Reverse(m, midBits);
    }
    std::lock_guard lock(gTableMutex);
    gTable = t;
    return t;
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define KIVO_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KIVO_FFT_CLONES
#endif

// One stage of length 2h over `count` points: butterflies (a[k], a[k+h]) with
// the twiddles w[k], k < h; `wstride` steps through the table.
KIVO_FFT_CLONES
void Stage(double* __restrict re, double* __restrict im, int count, int h, const double* __restrict wr,
           const double* __restrict wi, int wstride) {
    for (int g = 0; g < count; g += 2 * h) {
        double* __restrict ar = re + g;
        double* __restrict ai = im + g;
        double* __restrict br = re + g + h;
        double* __restrict bi = im + g + h;
        if (wstride == 1) {
#pragma GCC ivdep
            for (int k = 0; k < h; ++k) {
                const double tr = wr[k] * br[k] - wi[k] * bi[k];
                const double ti = wr[k] * bi[k] + wi[k] * br[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        } else {
#pragma GCC ivdep
            for (int k = 0; k < h; ++k) {
                const double c = wr[static_cast<std::size_t>(k) * wstride];
                const double s = wi[static_cast<std::size_t>(k) * wstride];
                const double tr = c * br[k] - s * bi[k];
                const double ti = c * bi[k] + s * br[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
    }
}

// The first two stages together (twiddles 1 and -j).
KIVO_FFT_CLONES
void FirstStages(double* __restrict re, double* __restrict im, int count) {
    if (count == 2) {
        const double r0 = re[0], i0 = im[0];
        re[0] = r0 + re[1];
        im[0] = i0 + im[1];
        re[1] = r0 - re[1];
        im[1] = i0 - im[1];
        return;
    }
    for (int g = 0; g < count; g += 4) {
        const double ar = re[g] + re[g + 1], ai = im[g] + im[g + 1];
        const double br = re[g] - re[g + 1], bi = im[g] - im[g + 1];
        const double cr = re[g + 2] + re[g + 3], ci = im[g + 2] + im[g + 3];
        const double dr = re[g + 2] - re[g + 3], di = im[g + 2] - im[g + 3];
        re[g] = ar + cr;
        im[g] = ai + ci;
        re[g + 2] = ar - cr;
        im[g + 2] = ai - ci;
        // d times -j is (di, -dr).
        re[g + 1] = br + di;
        im[g + 1] = bi - dr;
        re[g + 3] = br - di;
        im[g + 3] = bi + dr;
    }
}

// Two stages at once (halves h and 2h) over `count` points: groups of 4h
// points, with the twiddles w of the first stage (w[k], k < h) and u of the
// second (u[k]; u[k + h] = -j u[k]).
template <bool kUnit>
inline void Stage4Body(double* __restrict re, double* __restrict im, int count, int h, const double* __restrict wr,
                       const double* __restrict wi, std::size_t ws, const double* __restrict ur,
                       const double* __restrict ui, std::size_t us) {
    if constexpr (kUnit) ws = us = 1;
    for (int g = 0; g < count; g += 4 * h) {
        double* __restrict r0 = re + g;
        double* __restrict i0 = im + g;
        double* __restrict r1 = r0 + h;
        double* __restrict i1 = i0 + h;
        double* __restrict r2 = r1 + h;
        double* __restrict i2 = i1 + h;
        double* __restrict r3 = r2 + h;
        double* __restrict i3 = i2 + h;
#pragma GCC ivdep
        for (int k = 0; k < h; ++k) {
            const double c = wr[k * ws], s = wi[k * ws];
            const double ar = c * r1[k] - s * i1[k], ai = c * i1[k] + s * r1[k];
            const double br = c * r3[k] - s * i3[k], bi = c * i3[k] + s * r3[k];
            const double b0r = r0[k] + ar, b0i = i0[k] + ai, b1r = r0[k] - ar, b1i = i0[k] - ai;
            const double b2r = r2[k] + br, b2i = i2[k] + bi, b3r = r2[k] - br, b3i = i2[k] - bi;
            const double uc = ur[k * us], usn = ui[k * us];
            const double tr = uc * b2r - usn * b2i, ti = uc * b2i + usn * b2r;
            // v = -j u: v * b3 = -j (u * b3).
            const double qr = uc * b3r - usn * b3i, qi = uc * b3i + usn * b3r;
            r0[k] = b0r + tr;
            i0[k] = b0i + ti;
            r2[k] = b0r - tr;
            i2[k] = b0i - ti;
            r1[k] = b1r + qi;
            i1[k] = b1i - qr;
            r3[k] = b1r - qi;
            i3[k] = b1i + qr;
        }
    }
}

KIVO_FFT_CLONES
void Stage4(double* __restrict re, double* __restrict im, int count, int h, const double* __restrict wr,
            const double* __restrict wi, std::size_t ws, const double* __restrict ur, const double* __restrict ui,
            std::size_t us) {
    if (ws == 1 && us == 1)
        Stage4Body<true>(re, im, count, h, wr, wi, ws, ur, ui, us);
    else
        Stage4Body<false>(re, im, count, h, wr, wi, ws, ur, ui, us);
}

// Twiddles of the stage with half h (length 2h): pointers and step.
struct TW {
    const double *re, *im;
    std::size_t step;
};
TW TwiddlesOf(const TWIDDLES& t, int h) {
    if (2 * h <= kContiguousUpTo)
        return {&t.sre[static_cast<std::size_t>(h - 1)], &t.sim[static_cast<std::size_t>(h - 1)], 1};
    return {t.re.data(), t.im.data(), static_cast<std::size_t>(t.n / (2 * h))};
}

// Stages with halves from h up to (not including) m / 2 * 2 = m, in pairs.
void Stages(double* re, double* im, int count, int h, int m, const TWIDDLES& t) {
    for (; 4 * h <= m; h *= 4) {
        const TW w = TwiddlesOf(t, h), u = TwiddlesOf(t, 2 * h);
        Stage4(re, im, count, h, w.re, w.im, w.step, u.re, u.im, u.step);
    }
    if (2 * h <= m) {
        const TW w = TwiddlesOf(t, h);
        Stage(re, im, count, h, w.re, w.im, static_cast<int>(w.step));
    }
}

// A block of up to kBlock points whose first two stages are done.
void Block(double* re, double* im, int m, const TWIDDLES& t) { Stages(re, im, m, 4, m, t); }

// Depth-first: the quarters (or halves), then the stages that join them.
void Combine(double* re, double* im, int m, const TWIDDLES& t) {
    if (m <= kBlock) return Block(re, im, m, t);
    if (m / 4 >= kBlock) {
        const int q = m / 4;
        for (int i = 0; i < 4; ++i) Combine(re + i * q, im + i * q, q, t);
        const TW w = TwiddlesOf(t, q), u = TwiddlesOf(t, 2 * q);
        Stage4(re, im, m, q, w.re, w.im, w.step, u.re, u.im, u.step);
        return;
    }
    const int h = m / 2;
    Combine(re, im, h, t);
    Combine(re + h, im + h, h, t);
    const TW w = TwiddlesOf(t, h);
    Stage(re, im, m, h, w.re, w.im, static_cast<int>(w.step));
}

// out[rev(i)] = in[i]. Long transforms go by tiles of 8 x 8 points (the
// three lowest and highest bits), so that reads and writes both come in runs
// of 8 neighbouring points.
void BitReverseCopy(int n, const TWIDDLES& t, const double* __restrict inRe, const double* __restrict inIm,
                    double* __restrict outRe, double* __restrict outIm) {
    const std::uint32_t* rev = t.rev.data();
    if (n <= kFullReverseUpTo) {
        if (n < 4) {
            for (int i = 0; i < n; ++i) {
                outRe[i] = inRe[rev[i]];
                outIm[i] = inIm ? inIm[rev[i]] : 0.0;
            }
            FirstStages(outRe, outIm, n);
            return;
        }
        // The first two stages on the points as they are fetched.
        for (int g = 0; g < n; g += 4) {
            const std::uint32_t a = rev[g], b = rev[g + 1], c = rev[g + 2], d = rev[g + 3];
            const double x0r = inRe[a], x1r = inRe[b], x2r = inRe[c], x3r = inRe[d];
            const double x0i = inIm ? inIm[a] : 0.0, x1i = inIm ? inIm[b] : 0.0;
            const double x2i = inIm ? inIm[c] : 0.0, x3i = inIm ? inIm[d] : 0.0;
            const double ar = x0r + x1r, ai = x0i + x1i, br = x0r - x1r, bi = x0i - x1i;
            const double cr = x2r + x3r, ci = x2i + x3i, dr = x2r - x3r, di = x2i - x3i;
            outRe[g] = ar + cr;
            outIm[g] = ai + ci;
            outRe[g + 2] = ar - cr;
            outIm[g + 2] = ai - ci;
            outRe[g + 1] = br + di;
            outIm[g + 1] = bi - dr;
            outRe[g + 3] = br - di;
            outIm[g + 3] = bi + dr;
        }
        return;
    }
    constexpr int q = kTileBits, Q = 1 << q;
    const int bits = Log2(n);
    const int midBits = bits - 2 * q;
    std::uint32_t r3[Q];
    for (std::uint32_t i = 0; i < Q; ++i) r3[i] = Reverse(i, q);
    for (std::uint32_t mid = 0; mid < (1u << midBits); ++mid) {
        const std::uint32_t rmid = rev[mid];
        for (std::uint32_t hi = 0; hi < Q; ++hi) {
            const std::uint32_t src = (hi << (bits - q)) | (mid << q);
            for (std::uint32_t lo = 0; lo < Q; ++lo) {
                const std::uint32_t dst = (r3[lo] << (bits - q)) | (rmid << q) | r3[hi];
                outRe[dst] = inRe[src + lo];
                outIm[dst] = inIm ? inIm[src + lo] : 0.0;
            }
        }
    }
    FirstStages(outRe, outIm, n);
}

}  // namespace

bool FftLengthOk(std::int64_t n) { return n >= 2 && n <= kFftMaxPoints && (n & (n - 1)) == 0; }

bool fft_rec(int n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
    if (!FftLengthOk(n) || !inRe || !outRe || !outIm) return false;
    try {
        const std::shared_ptr<const TWIDDLES> t = TableFor(n);
        BitReverseCopy(n, *t, inRe, inIm, outRe, outIm);
        Combine(outRe, outIm, n, *t);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace kivo
