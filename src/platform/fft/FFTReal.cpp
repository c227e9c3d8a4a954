#include "platform/fft/FFTReal.h"

#include <cmath>
#include <utility>

namespace kivo {

namespace {
// Parts of at most this many complex points are transformed in one go
// (their arrays fit the cache).
constexpr long kInCache = 1L << 12;
// Bits of a tile side of the bit-reversing copy (32 x 32 samples stay in
// the cache while they are reordered).
constexpr int kTile = 5;
// The self-sorting passes are used from this many complex points up to
// kSelfSortingMax; beyond it their arrays outgrow the last-level cache and
// the depth-first passes take over.
constexpr long kSelfSortingMin = 16;
constexpr long kSelfSortingMax = kInCache * 128;  // N = 2^20
// From this many complex points on, the real split is done in double precision.
constexpr long kPreciseSplit = 1L << 14;

std::uint32_t Reverse(std::uint32_t v, int bits) {
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b)
        if (v & (1u << b)) r |= 1u << (bits - 1 - b);
    return r;
}
}  // namespace

// The butterfly loops are built for the wider vector unit too where the
// processor has one; the loader picks the version at start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KIVO_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KIVO_FFT_CLONES
#endif

namespace {

KIVO_FFT_CLONES void Radix2(float* __restrict re, float* __restrict im, float* __restrict r1, float* __restrict i1,
                            const float* __restrict c, const float* __restrict s, long h) {
    for (long j = 0; j < h; ++j) {
        const float ar = re[j], ai = im[j], br = r1[j], bi = i1[j];
        re[j] = ar + br;
        im[j] = ai + bi;
        const float dr = ar - br, di = ai - bi;
        r1[j] = dr * c[j] + di * s[j];
        i1[j] = di * c[j] - dr * s[j];
    }
}

// Two radix-2 levels at once: x[j], x[j+q], x[j+2q], x[j+3q] of a block of 4q.
KIVO_FFT_CLONES void Radix4(float* __restrict r0, float* __restrict i0, float* __restrict r1, float* __restrict i1,
                            float* __restrict r2, float* __restrict i2, float* __restrict r3, float* __restrict i3,
                            const float* __restrict w, long q) {
    const float* __restrict c1 = w;
    const float* __restrict s1 = w + q;
    const float* __restrict c2 = w + 2 * q;
    const float* __restrict s2 = w + 3 * q;
    const float* __restrict c3 = w + 4 * q;
    const float* __restrict s3 = w + 5 * q;
    for (long j = 0; j < q; ++j) {
        const float a0r = r0[j], a0i = i0[j], a1r = r1[j], a1i = i1[j];
        const float a2r = r2[j], a2i = i2[j], a3r = r3[j], a3i = i3[j];
        const float sr = a0r + a2r, si = a0i + a2i;  // a0 + a2
        const float tr = a1r + a3r, ti = a1i + a3i;  // a1 + a3
        const float dr = a0r - a2r, di = a0i - a2i;  // a0 - a2
        const float er = a1r - a3r, ei = a1i - a3i;  // a1 - a3
        // c0 = s + t; c1 = (s - t) W^2j; c2 = (d - je) W^j; c3 = (d + je) W^3j; W^k = cos - j sin.
        r0[j] = sr + tr;
        i0[j] = si + ti;
        const float ur = sr - tr, ui = si - ti;
        r1[j] = ur * c2[j] + ui * s2[j];
        i1[j] = ui * c2[j] - ur * s2[j];
        const float pr = dr + ei, pi = di - er;  // d - je
        r2[j] = pr * c1[j] + pi * s1[j];
        i2[j] = pi * c1[j] - pr * s1[j];
        const float mr = dr - ei, mi = di + er;  // d + je
        r3[j] = mr * c3[j] + mi * s3[j];
        i3[j] = mi * c3[j] - mr * s3[j];
    }
}

// The last levels of every block of `l` points (8, 4 or 2) over `len` points.
void Bottom(float* __restrict re, float* __restrict im, long len, long l) {
    constexpr float h = 0.70710678118654752f;
    if (l == 2) {
        for (long b = 0; b < len; b += 2) {
            const float ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
            re[b] = ar + br;
            im[b] = ai + bi;
            re[b + 1] = ar - br;
            im[b + 1] = ai - bi;
        }
        return;
    }
    if (l == 4) {
        for (long b = 0; b < len; b += 4) {
            float* r = re + b;
            float* i = im + b;
            const float sr = r[0] + r[2], si = i[0] + i[2], tr = r[1] + r[3], ti = i[1] + i[3];
            const float dr = r[0] - r[2], di = i[0] - i[2], er = r[1] - r[3], ei = i[1] - i[3];
            r[0] = sr + tr;
            i[0] = si + ti;
            r[1] = sr - tr;
            i[1] = si - ti;
            r[2] = dr + ei;  // d - je
            i[2] = di - er;
            r[3] = dr - ei;  // d + je
            i[3] = di + er;
        }
        return;
    }
    // 8 points: radix-2 at 8 (twiddles W8^j = c - js), then the 4-point kernel on both halves.
    static const float kc[4] = {1.0f, h, 0.0f, -h};
    static const float ks[4] = {0.0f, h, 1.0f, h};
    for (long b = 0; b < len; b += 8) {
        float* r = re + b;
        float* i = im + b;
        for (int j = 0; j < 4; ++j) {
            const float ar = r[j], ai = i[j], br = r[j + 4], bi = i[j + 4];
            r[j] = ar + br;
            i[j] = ai + bi;
            const float dr = ar - br, di = ai - bi;
            r[j + 4] = dr * kc[j] + di * ks[j];
            i[j + 4] = di * kc[j] - dr * ks[j];
        }
        for (int o = 0; o < 8; o += 4) {
            float* rr = r + o;
            float* ii = i + o;
            const float sr = rr[0] + rr[2], si = ii[0] + ii[2], tr = rr[1] + rr[3], ti = ii[1] + ii[3];
            const float dr = rr[0] - rr[2], di = ii[0] - ii[2], er = rr[1] - rr[3], ei = ii[1] - ii[3];
            rr[0] = sr + tr;
            ii[0] = si + ti;
            rr[1] = sr - tr;
            ii[1] = si - ti;
            rr[2] = dr + ei;
            ii[2] = di - er;
            rr[3] = dr - ei;
            ii[3] = di + er;
        }
    }
}

// Self-sorting (Stockham) radix-4 pass: n points of each of the s
// interleaved sub-sequences (index q + s * i) from (xr, xi) into (yr, yi),
// the four quarters of each sub-sequence taken apart into positions 4p + r.
// w holds W^p, W^2p, W^3p (W = e^(-j 2 pi / n), p < n / 4) as cos and sin,
// one array after the other. The results come out in natural order, so the
// transform needs no bit reversal. The inner loop runs over q (s >= 8).
// One radix-4 butterfly of the self-sorting pass on `len` sub-sequences at
// once: inputs a, b, c, d, outputs y0 .. y3, twiddles W^p, W^2p, W^3p.
struct TW3 {
    float c1, s1, c2, s2, c3, s3;
};
inline void Butterfly4(const float* __restrict ar, const float* __restrict ai, const float* __restrict br,
                       const float* __restrict bi, const float* __restrict cr, const float* __restrict ci,
                       const float* __restrict dr, const float* __restrict di, float* __restrict y0r,
                       float* __restrict y0i, float* __restrict y1r, float* __restrict y1i, float* __restrict y2r,
                       float* __restrict y2i, float* __restrict y3r, float* __restrict y3i, const TW3 w, long len) {
    for (long q = 0; q < len; ++q) {
        const float pr = ar[q] + cr[q], pi = ai[q] + ci[q];  // a + c
        const float mr = ar[q] - cr[q], mi = ai[q] - ci[q];  // a - c
        const float tr = br[q] + dr[q], ti = bi[q] + di[q];  // b + d
        const float ur = br[q] - dr[q], ui = bi[q] - di[q];  // b - d
        y0r[q] = pr + tr;
        y0i[q] = pi + ti;
        // (a - c) - j (b - d), times W^p
        const float e1r = mr + ui, e1i = mi - ur;
        y1r[q] = e1r * w.c1 + e1i * w.s1;
        y1i[q] = e1i * w.c1 - e1r * w.s1;
        // (a + c) - (b + d), times W^2p
        const float e2r = pr - tr, e2i = pi - ti;
        y2r[q] = e2r * w.c2 + e2i * w.s2;
        y2i[q] = e2i * w.c2 - e2r * w.s2;
        // (a - c) + j (b - d), times W^3p
        const float e3r = mr - ui, e3i = mi + ur;
        y3r[q] = e3r * w.c3 + e3i * w.s3;
        y3i[q] = e3i * w.c3 - e3r * w.s3;
    }
}

KIVO_FFT_CLONES void StockhamPass4(const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                                   float* __restrict yi, const float* __restrict w, long n, long s) {
    const long m = n / 4, sm = s * m;
    for (long p = 0; p < m; ++p) {
        const TW3 t{w[p], w[m + p], w[2 * m + p], w[3 * m + p], w[4 * m + p], w[5 * m + p]};
        const long i = s * p, o = 4 * s * p;
        Butterfly4(xr + i, xi + i, xr + i + sm, xi + i + sm, xr + i + 2 * sm, xi + i + 2 * sm, xr + i + 3 * sm,
                   xi + i + 3 * sm, yr + o, yi + o, yr + o + s, yi + o + s, yr + o + 2 * s, yi + o + 2 * s,
                   yr + o + 3 * s, yi + o + 3 * s, t, s);
    }
}

// The same pass for a small stride known at compile time (1 or 4): the
// loop over p is the long one. With S = 1 the input is the real signal
// itself, its even samples the real and its odd samples the imaginary parts.
template <int S, bool kFromSignal>
KIVO_FFT_CLONES void StockhamFirst(const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                                   float* __restrict yi, const float* __restrict w, long n) {
    const long m = n / 4;
    for (long p = 0; p < m; ++p) {
        const float c1 = w[p], s1 = w[m + p], c2 = w[2 * m + p], s2 = w[3 * m + p], c3 = w[4 * m + p],
                    s3 = w[5 * m + p];
        for (int q = 0; q < S; ++q) {
            float a_r, a_i, b_r, b_i, c_r, c_i, d_r, d_i;
            if constexpr (kFromSignal) {
                a_r = xr[2 * p], a_i = xr[2 * p + 1];
                b_r = xr[2 * (p + m)], b_i = xr[2 * (p + m) + 1];
                c_r = xr[2 * (p + 2 * m)], c_i = xr[2 * (p + 2 * m) + 1];
                d_r = xr[2 * (p + 3 * m)], d_i = xr[2 * (p + 3 * m) + 1];
            } else {
                a_r = xr[q + S * p], a_i = xi[q + S * p];
                b_r = xr[q + S * (p + m)], b_i = xi[q + S * (p + m)];
                c_r = xr[q + S * (p + 2 * m)], c_i = xi[q + S * (p + 2 * m)];
                d_r = xr[q + S * (p + 3 * m)], d_i = xi[q + S * (p + 3 * m)];
            }
            const float pr = a_r + c_r, pi = a_i + c_i;
            const float mr = a_r - c_r, mi = a_i - c_i;
            const float tr = b_r + d_r, ti = b_i + d_i;
            const float ur = b_r - d_r, ui = b_i - d_i;
            const long o = q + S * (4 * p);
            yr[o] = pr + tr;
            yi[o] = pi + ti;
            const float e1r = mr + ui, e1i = mi - ur;
            yr[o + S] = e1r * c1 + e1i * s1;
            yi[o + S] = e1i * c1 - e1r * s1;
            const float e2r = pr - tr, e2i = pi - ti;
            yr[o + 2 * S] = e2r * c2 + e2i * s2;
            yi[o + 2 * S] = e2i * c2 - e2r * s2;
            const float e3r = mr - ui, e3i = mi + ur;
            yr[o + 3 * S] = e3r * c3 + e3i * s3;
            yi[o + 3 * S] = e3i * c3 - e3r * s3;
        }
    }
}

// The last pass when the length has an odd number of factors 2: two points
// of each of the s sub-sequences (no twiddles).
KIVO_FFT_CLONES void StockhamLast2(const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                                   float* __restrict yi, long s) {
    for (long q = 0; q < s; ++q) {
        const float a_r = xr[q], a_i = xi[q], b_r = xr[q + s], b_i = xi[q + s];
        yr[q] = a_r + b_r;
        yi[q] = a_i + b_i;
        yr[q + s] = a_r - b_r;
        yi[q + s] = a_i - b_i;
    }
}

// The real spectrum from Z, the transform of the even (real part) and odd
// (imaginary part) samples, for lines 1 .. m/2 - 1 and their mirrors:
// X(k) = E + W^k O with E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2j,
// W = e^(-j 2 pi / N); X(m-k) = conj(E - W^k O).
//
// Near a strong line k, E and W^k O are about as large as it while line
// m - k may be small: long transforms, whose strong lines are strongest, do
// the step in double precision (T) and round once. With `lastHalf` the last
// radix-2 pass of Z is still to do and is done here on the way
// (Z[k] = A[k] + A[k + m/2], Z[m-k] = A[m/2 - k] - A[m - k]), which saves a
// pass over the arrays; otherwise a holds Z.
template <typename T, bool lastHalf>
KIVO_FFT_CLONES void SplitReal(const float* __restrict ar, const float* __restrict ai, float* __restrict f,
                               const T* __restrict pc, const T* __restrict ps, long m) {
    const long h = m / 2;
    const float* __restrict br = ar + h;  // the second half (lastHalf only)
    const float* __restrict bi = ai + h;
    float* __restrict lo = f;      // f[k], then f[m - k] backwards
    float* __restrict hi = f + m;  // f[m + k], then f[2m - k] backwards
    for (long k = 1; k < h; ++k) {
        T zkr, zki, zmr, zmi;  // Z[k], Z[m - k]
        if constexpr (lastHalf) {
            zkr = T(ar[k]) + T(br[k]);
            zki = T(ai[k]) + T(bi[k]);
            zmr = T(ar[h - k]) - T(br[h - k]);
            zmi = T(ai[h - k]) - T(bi[h - k]);
        } else {
            zkr = ar[k];
            zki = ai[k];
            zmr = ar[m - k];
            zmi = ai[m - k];
        }
        const T er = T(0.5) * (zkr + zmr), ei = T(0.5) * (zki - zmi);
        const T orr = T(0.5) * (zki + zmi), oi = T(-0.5) * (zkr - zmr);
        const T c = pc[k], sn = ps[k];
        const T wr = c * orr + sn * oi, wi = c * oi - sn * orr;  // W^k O, W^k = c - js
        lo[k] = static_cast<float>(er + wr);
        hi[k] = static_cast<float>(-(ei + wi));
        lo[m - k] = static_cast<float>(er - wr);
        hi[m - k] = static_cast<float>(ei - wi);
    }
}

}  // namespace

FFTReal::FFTReal(long length) {
    m_n = 1;
    while (m_n < length) m_n *= 2;
    m_m = m_n / 2;
    if (m_m < 2) return;
    while ((1L << m_levels) < m_m) ++m_levels;
    m_cos.resize(static_cast<std::size_t>(m_levels));
    m_sin.resize(static_cast<std::size_t>(m_levels));
    for (int l = 0; l < m_levels; ++l) {
        const long len = 2L << l;
        auto& c = m_cos[static_cast<std::size_t>(l)];
        auto& s = m_sin[static_cast<std::size_t>(l)];
        c.resize(static_cast<std::size_t>(len / 2));
        s.resize(static_cast<std::size_t>(len / 2));
        for (long j = 0; j < len / 2; ++j) {
            const double a = 2.0 * M_PI * static_cast<double>(j) / static_cast<double>(len);
            c[static_cast<std::size_t>(j)] = static_cast<float>(std::cos(a));
            s[static_cast<std::size_t>(j)] = static_cast<float>(std::sin(a));
        }
    }
    m_w4.resize(static_cast<std::size_t>(m_levels));
    for (int l = 1; l < m_levels; ++l) {
        const long len = 2L << l, q = len / 4;
        auto& w = m_w4[static_cast<std::size_t>(l)];
        w.resize(static_cast<std::size_t>(6 * q));
        for (long j = 0; j < q; ++j)
            for (int k = 1; k <= 3; ++k) {
                const double a = 2.0 * M_PI * static_cast<double>(k * j) / static_cast<double>(len);
                w[static_cast<std::size_t>((2 * (k - 1)) * q + j)] = static_cast<float>(std::cos(a));
                w[static_cast<std::size_t>((2 * (k - 1) + 1) * q + j)] = static_cast<float>(std::sin(a));
            }
    }
    // The bit reversal of the depth-first passes (the self-sorting ones need none).
    m_selfSorting = m_m >= kSelfSortingMin && m_m <= kSelfSortingMax;
    if (!m_selfSorting) {
        m_rev.resize(static_cast<std::size_t>(m_m));
        for (long i = 0; i < m_m; ++i)
            m_rev[static_cast<std::size_t>(i)] = Reverse(static_cast<std::uint32_t>(i), m_levels);
        if (m_levels >= 15) {  // smaller lengths stay in the cache anyway
            const int mid = m_levels - 2 * kTile;
            m_revTile.resize(1u << kTile);
            for (std::uint32_t i = 0; i < (1u << kTile); ++i) m_revTile[i] = Reverse(i, kTile);
            m_revMid.resize(1u << mid);
            for (std::uint32_t i = 0; i < (1u << mid); ++i) m_revMid[i] = Reverse(i, mid);
        }
    }
    m_postCos.resize(static_cast<std::size_t>(m_m / 2 + 1));
    m_postSin.resize(static_cast<std::size_t>(m_m / 2 + 1));
    for (long k = 0; k <= m_m / 2; ++k) {
        const double a = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(m_n);
        m_postCos[static_cast<std::size_t>(k)] = std::cos(a);
        m_postSin[static_cast<std::size_t>(k)] = std::sin(a);
    }
    if (m_m < kPreciseSplit) {
        m_postCosF.assign(m_postCos.begin(), m_postCos.end());
        m_postSinF.assign(m_postSin.begin(), m_postSin.end());
    }
    m_re.resize(static_cast<std::size_t>(m_m));
    m_im.resize(static_cast<std::size_t>(m_m));
    if (m_selfSorting || !m_revTile.empty()) {
        m_re2.resize(static_cast<std::size_t>(m_m));
        m_im2.resize(static_cast<std::size_t>(m_m));
    }
}

// The complex transform of the even and odd samples of x through the
// self-sorting passes; zr, zi point at it, in natural order.
bool FFTReal::SelfSorting(const float* x, const float*& zr, const float*& zi) {
    float* ar = m_re.data();
    float* ai = m_im.data();
    float* br = m_re2.data();
    float* bi = m_im2.data();
    auto twiddles = [&](long n) {
        int l = 0;
        while ((2L << l) < n) ++l;
        return m_w4[static_cast<std::size_t>(l)].data();
    };
    long n = m_m, s = 1;
    StockhamFirst<1, true>(x, nullptr, ar, ai, twiddles(n), n);
    n /= 4;
    s = 4;
    for (; n >= 4; n /= 4, s *= 4) {
        if (s == 4)
            StockhamFirst<4, false>(ar, ai, br, bi, twiddles(n), n);
        else
            StockhamPass4(ar, ai, br, bi, twiddles(n), n, s);
        std::swap(ar, br);
        std::swap(ai, bi);
    }
    // The last radix-2 pass, when there is one, is left to a precise split.
    const bool leave = n == 2 && m_m >= kPreciseSplit;
    if (n == 2 && !leave) {
        StockhamLast2(ar, ai, br, bi, s);
        std::swap(ar, br);
        std::swap(ai, bi);
    }
    zr = ar;
    zi = ai;
    return leave;
}

// One radix-2 decimation-in-frequency pass over `len` points (2^(level+1)).
void FFTReal::Pass(float* re, float* im, long len, int level) {
    const long h = len / 2;
    Radix2(re, im, re + h, im + h, m_cos[static_cast<std::size_t>(level)].data(),
           m_sin[static_cast<std::size_t>(level)].data(), h);
}

// Two passes at once over `len` points (len >= 4): the same result as Pass
// at len and at len / 2 on both halves.
void FFTReal::Pass4(float* re, float* im, long len, int level) {
    const long q = len / 4;
    Radix4(re, im, re + q, im + q, re + 2 * q, im + 2 * q, re + 3 * q, im + 3 * q,
           m_w4[static_cast<std::size_t>(level)].data(), q);
}

void FFTReal::Dif(float* re, float* im, long len, int level) {
    if (len <= kInCache) {
        // Breadth-first inside the cache, two levels per pass down to
        // blocks of 8, 4 or 2 points, which one unrolled loop finishes.
        long l = len;
        int lv = level;
        for (; l > 8; l /= 4, lv -= 2)
            for (long b = 0; b < len; b += l) Pass4(re + b, im + b, l, lv);
        Bottom(re, im, len, l);
        return;
    }
    Pass4(re, im, len, level);
    const long q = len / 4;
    for (int k = 0; k < 4; ++k) Dif(re + k * q, im + k * q, q, level - 2);
}

// dst[rev(i)] = src[i] for the m_m samples, tile by tile: i = a | m | c
// (high, middle and low bits) goes to rev(c) | rev(m) | rev(a).
void FFTReal::BitReverseInto(const float* src, float* dst) const {
    if (m_revTile.empty()) {
        for (long i = 0; i < m_m; ++i) dst[m_rev[static_cast<std::size_t>(i)]] = src[i];
        return;
    }
    const int hiShift = m_levels - kTile;
    const std::uint32_t side = 1u << kTile;
    const auto mids = static_cast<std::uint32_t>(m_revMid.size());
    float tile[32][32];
    static_assert(kTile == 5, "the tile buffer is 32 x 32");
    for (std::uint32_t m = 0; m < mids; ++m) {
        const std::uint32_t rm = m_revMid[m] << kTile;
        const std::uint32_t mm = m << kTile;
        // Rows in, reordered in the cache, rows out: no strided access.
        for (std::uint32_t a = 0; a < side; ++a) {
            const float* s = src + ((a << hiShift) | mm);
            const std::uint32_t ra = m_revTile[a];
            for (std::uint32_t c = 0; c < side; ++c) tile[m_revTile[c]][ra] = s[c];
        }
        for (std::uint32_t c = 0; c < side; ++c) {
            float* d = dst + ((c << hiShift) | rm);
            for (std::uint32_t a = 0; a < side; ++a) d[a] = tile[c][a];
        }
    }
}

void FFTReal::Forward(float* f, const float* x) {
    if (m_n == 1) {
        f[0] = x[0];
        return;
    }
    if (m_n == 2) {
        f[0] = x[0] + x[1];
        f[1] = x[0] - x[1];
        return;
    }
    const long m = m_m;
    const float* zr = nullptr;
    const float* zi = nullptr;
    bool lastHalf = false;
    if (m_selfSorting) {
        lastHalf = SelfSorting(x, zr, zi);
    } else {
        float* re = m_re.data();
        float* im = m_im.data();
        for (long i = 0; i < m; ++i) {
            re[i] = x[2 * i];
            im[i] = x[2 * i + 1];
        }
        Dif(re, im, m, m_levels - 1);
        // Z in natural order: large lengths are copied tile by tile into the
        // second pair of arrays, small ones are swapped in place.
        zr = re;
        zi = im;
        if (!m_revTile.empty()) {
            BitReverseInto(re, m_re2.data());
            BitReverseInto(im, m_im2.data());
            zr = m_re2.data();
            zi = m_im2.data();
        } else {
            const std::uint32_t* rev = m_rev.data();
            for (long i = 0; i < m; ++i) {
                const long j = rev[i];
                if (i < j) {
                    std::swap(re[i], re[j]);
                    std::swap(im[i], im[j]);
                }
            }
        }
    }
    // Lines 0 and N/2 from Z[0], line N/4 from Z[m/2] (its own mirror), the
    // others in pairs (SplitReal).
    const long h = m / 2;
    if (m < kPreciseSplit) {
        const float z0r = zr[0], z0i = zi[0];
        f[0] = z0r + z0i;
        f[m] = z0r - z0i;
        SplitReal<float, false>(zr, zi, f, m_postCosF.data(), m_postSinF.data(), m);
        // E = Re Z[m/2], O = Im Z[m/2], W^(m/2) = c - js (c = 0, s = 1 but for rounding).
        const float c = m_postCosF[static_cast<std::size_t>(h)], sn = m_postSinF[static_cast<std::size_t>(h)];
        f[h] = zr[h] + c * zi[h];
        f[m + h] = sn * zi[h];
        return;
    }
    double z0r = zr[0], z0i = zi[0], zhr = zr[h], zhi = zi[h];
    if (lastHalf) {
        z0r += zr[h];
        z0i += zi[h];
        zhr = double(zr[0]) - zr[h];
        zhi = double(zi[0]) - zi[h];
    }
    f[0] = static_cast<float>(z0r + z0i);
    f[m] = static_cast<float>(z0r - z0i);
    if (lastHalf)
        SplitReal<double, true>(zr, zi, f, m_postCos.data(), m_postSin.data(), m);
    else
        SplitReal<double, false>(zr, zi, f, m_postCos.data(), m_postSin.data(), m);
    const double c = m_postCos[static_cast<std::size_t>(h)], sn = m_postSin[static_cast<std::size_t>(h)];
    f[h] = static_cast<float>(zhr + c * zhi);
    f[m + h] = static_cast<float>(sn * zhi);
}

}  // namespace kivo
