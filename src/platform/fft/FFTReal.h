// The real-input FFT of length N = 2^k: the unnormalised transform
// X(m) = sum of x[n] e^(-j 2 pi n m / N) of N floats, written as
//   f[m]         = Re X(m)    for m = 0 .. N/2 (f[N/2] the Nyquist line),
//   f[N/2 + m]   = -Im X(m)   for m = 1 .. N/2 - 1.
// Length 1 copies x[0]; length 2 gives x0 + x1, x0 - x1.
//
// One object per length: its twiddle tables and work arrays are made once.
// Forward computes a complex transform of N/2 points from the even and odd
// samples and splits it into the real spectrum (from 2^15 points on in
// double precision, so a weak line beside a strong one keeps its accuracy).
// Up to 2^20 points it takes self-sorting passes between two pairs of arrays
// (no bit reversal); larger lengths are split depth-first until a part fits
// the cache and reordered tile by tile.
#pragma once

#include <cstdint>
#include <vector>

namespace kivo {

class FFTReal {
public:
    // N must be a power of two from 1 up (anything else is rounded up).
    explicit FFTReal(long length);
    long Length() const { return m_n; }
    // f and x hold Length() floats each and must not overlap; x is only read.
    void Forward(float* f, const float* x);

private:
    void Dif(float* re, float* im, long len, int level);
    void Pass(float* re, float* im, long len, int level);
    void Pass4(float* re, float* im, long len, int level);

    long m_n = 1, m_m = 0;  // N and the complex length N/2
    int m_levels = 0;       // log2 of m_m
    // Per butterfly length 2^(level+1): cos and sin of 2 pi j / len, j < len / 2.
    std::vector<std::vector<float>> m_cos, m_sin;
    // Radix-4 passes of length 2^(level+1): W^j, W^2j, W^3j for j < len / 4,
    // as cos and sin, one after the other (6 arrays of len / 4).
    std::vector<std::vector<float>> m_w4;
    std::vector<std::uint32_t> m_rev;  // bit reversal of log2(m_m) bits
    // The same in tiles: low and high tile bits and the bits between.
    std::vector<std::uint32_t> m_revTile, m_revMid;
    void BitReverseInto(const float* src, float* dst) const;
    std::vector<double> m_postCos, m_postSin;   // e^(-j 2 pi k / N), k <= N/4
    std::vector<float> m_postCosF, m_postSinF;  // the same in single precision, for short lengths
    std::vector<float> m_re, m_im;
    std::vector<float> m_re2, m_im2;  // the second pair of arrays
    bool m_selfSorting = false;       // the self-sorting passes are used
    // True when Z still needs its last radix-2 pass (done by the precise split).
    bool SelfSorting(const float* x, const float*& zr, const float*& zi);
};

}  // namespace kivo
