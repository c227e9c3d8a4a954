#include "platform/fft/FFTReal.h"

#include <cmath>

namespace kivo {

namespace {
// Parts of at most this many complex points are transformed in one go
// (their arrays fit the cache).
constexpr long kInCache = 1L << 12;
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
    m_rev.resize(static_cast<std::size_t>(m_m));
    for (long i = 0; i < m_m; ++i) {
        std::uint32_t r = 0;
        for (int b = 0; b < m_levels; ++b)
            if (i & (1L << b)) r |= 1u << (m_levels - 1 - b);
        m_rev[static_cast<std::size_t>(i)] = r;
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
void FFTReal::Pass(float* __restrict re, float* __restrict im, long len, int level) {
    const long h = len / 2;
    if (h == 1) {
        const float ar = re[0], ai = im[0], br = re[1], bi = im[1];
        re[0] = ar + br;
        im[0] = ai + bi;
        re[1] = ar - br;
        im[1] = ai - bi;
        return;
    }
    const float* __restrict c = m_cos[static_cast<std::size_t>(level)].data();
    const float* __restrict s = m_sin[static_cast<std::size_t>(level)].data();
    float* __restrict r1 = re + h;
    float* __restrict i1 = im + h;
    for (long j = 0; j < h; ++j) {
        const float ar = re[j], ai = im[j], br = r1[j], bi = i1[j];
        re[j] = ar + br;
        im[j] = ai + bi;
        const float dr = ar - br, di = ai - bi;
        r1[j] = dr * c[j] + di * s[j];
        i1[j] = di * c[j] - dr * s[j];
    }
}

void FFTReal::Dif(float* re, float* im, long len, int level) {
    if (len <= kInCache) {
        // Breadth-first inside the cache.
        for (long l = len, lv = level; l >= 2; l /= 2, --lv) {
            if (l == 2) {
                for (long b = 0; b < len; b += 2) {
                    const float ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
                    re[b] = ar + br;
                    im[b] = ai + bi;
                    re[b + 1] = ar - br;
                    im[b + 1] = ai - bi;
                }
            } else {
                for (long b = 0; b < len; b += l) Pass(re + b, im + b, l, static_cast<int>(lv));
            }
        }
        return;
    }
    Pass(re, im, len, level);
    Dif(re, im, len / 2, level - 1);
    Dif(re + len / 2, im + len / 2, len / 2, level - 1);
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
    // Z[k] sits at rev[k]. X(k) = E + W^k O with E = (Z[k] + conj Z[m-k]) / 2,
    // O = (Z[k] - conj Z[m-k]) / 2j, W = e^(-j 2 pi / N).
    const std::uint32_t* rev = m_rev.data();
    f[0] = re[0] + im[0];
    f[m] = re[0] - im[0];
    for (long k = 1; k <= m / 2; ++k) {
        const long p = rev[k], q = rev[m - k];
        const float zr = re[p], zi = im[p], yr = re[q], yi = im[q];
        const float er = 0.5f * (zr + yr), ei = 0.5f * (zi - yi);
        // O = (Z - conj Y) / 2j: (a + jb) / 2j = (b - ja) / 2 with a = zr - yr, b = zi + yi.
        const float orr = 0.5f * (zi + yi), oi = -0.5f * (zr - yr);
        const float c = m_postCos[static_cast<std::size_t>(k)], s = m_postSin[static_cast<std::size_t>(k)];
        // W^k O = (c - js)(orr + j oi)
        const float wr = c * orr + s * oi, wi = c * oi - s * orr;
        // X(k) = E + W^k O; X(m - k) = conj(E - W^k O).
        f[k] = er + wr;
        const float xi = ei + wi;
        if (k < m) f[m + k] = -xi;
        if (m - k != k) {
            f[m - k] = er - wr;
            f[m + (m - k)] = ei - wi;
        }
    }
}

}  // namespace kivo
