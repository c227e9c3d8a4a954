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
    m_postCos.resize(static_cast<std::size_t>(m_m / 2 + 1));
    m_postSin.resize(static_cast<std::size_t>(m_m / 2 + 1));
    for (long k = 0; k <= m_m / 2; ++k) {
        const double a = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(m_n);
        m_postCos[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(a));
        m_postSin[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(a));
    }
    m_re.resize(static_cast<std::size_t>(m_m));
    m_im.resize(static_cast<std::size_t>(m_m));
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
    float* re = m_re.data();
    float* im = m_im.data();
    for (long i = 0; i < m; ++i) {
        re[i] = x[2 * i];
        im[i] = x[2 * i + 1];
    }
    Dif(re, im, m, m_levels - 1);
    // Z in natural order: large lengths are copied tile by tile into f
    // (real parts first, then imaginary), small ones are swapped in place.
    const float* zr = re;
    const float* zi = im;
    if (!m_revTile.empty()) {
        BitReverseInto(re, f);
        BitReverseInto(im, f + m);
        zr = f;
        zi = f + m;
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
    // X(k) = E + W^k O with E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2j,
    // W = e^(-j 2 pi / N); X(m-k) = conj(E - W^k O). Each step reads its four
    // values before it writes (f may hold Z).
    const float z0r = zr[0], z0i = zi[0];
    f[0] = z0r + z0i;
    f[m] = z0r - z0i;
    const float* pc = m_postCos.data();
    const float* ps = m_postSin.data();
    for (long k = 1; k <= m / 2; ++k) {
        const float ar = zr[k], ai = zi[k], yr = zr[m - k], yi = zi[m - k];
        const float er = 0.5f * (ar + yr), ei = 0.5f * (ai - yi);
        const float orr = 0.5f * (ai + yi), oi = -0.5f * (ar - yr);
        const float c = pc[k], sn = ps[k];
        const float wr = c * orr + sn * oi, wi = c * oi - sn * orr;  // W^k O, W^k = c - js
        f[k] = er + wr;
        f[m + k] = -(ei + wi);
        if (m - k != k) {
            f[m - k] = er - wr;
            f[2 * m - k] = ei - wi;
        }
    }
}

}  // namespace kivo
