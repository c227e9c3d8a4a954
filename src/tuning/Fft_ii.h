// The complex radix-2 FFT of the frequency-response analysis: the forward
// transform X[k] = sum over m of x[m] * e^(-j*2*pi*k*m/n), unscaled, in
// natural order, on complex arrays held as a real and an imaginary array.
// The twiddle factors come from a table made once per length.
#pragma once

#include <cstdint>

namespace kivo {

// Largest length the transform takes.
inline constexpr int kFftMaxPoints = 1 << 26;

// True when n is a power of two from 2 to kFftMaxPoints.
bool FftLengthOk(std::int64_t n);

// Forward DFT of length n from (inRe, inIm) to (outRe, outIm); inIm may be
// null for a real input. The output must not overlap the input. False (no
// text) for a length that is not a power of two from 2 up, or when memory
// runs out.
bool fft_rec(int n, const double* inRe, const double* inIm, double* outRe, double* outIm);

}  // namespace kivo
