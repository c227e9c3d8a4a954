#include "tuning/Bode_ds.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "shell/Globals.h"
#include "tuning/Fft_ii.h"

namespace kivo {

namespace {

constexpr double kRadToDeg = 360.0 / (2 * std::numbers::pi);

template <typename T>
std::size_t Bytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

}  // namespace

BODE_DS::BODE_DS() = default;

double BODE_DS::BinFrequency(std::int32_t fs, std::int64_t k, std::int32_t n) {
    return static_cast<double>(static_cast<std::int64_t>(fs) * k) / n;
}

std::int32_t BODE_DS::BandOf(std::int32_t n, std::int32_t sampleRate) {
    std::int32_t k = 0;
    while (k < n && BinFrequency(sampleRate, k, n) < 2001) ++k;
    return k;
}

std::size_t BODE_DS::MemoryBytes() const {
    return Bytes(px) + Bytes(py) + Bytes(fftX.re) + Bytes(fftX.im) + Bytes(fftY.re) + Bytes(fftY.im) + Bytes(sys_mag) +
           Bytes(sys_phs) + Bytes(sys_frq) + Bytes(sys_frq_log) + Bytes(sys_phs_mod) + Bytes(sys_mag_avg);
}

bool BODE_DS::InitDataArray(std::int32_t n) {
    const std::string prefix = "BODE_DS::InitDataArray() failed! \n";
    if (!FftLengthOk(n)) {
        gLastError = prefix + "The point count " + std::to_string(n) + " is not a power of two from 2 to " +
                     std::to_string(kFftMaxPoints) + "!";
        return false;
    }
    try {
        std::vector<std::int32_t> x(static_cast<std::size_t>(n), 0), y(static_cast<std::size_t>(n), 0);
        px.swap(x);
        py.swap(y);
    } catch (const std::bad_alloc&) {
        gLastError = prefix + "Out of memory";
        return false;
    }
    for (auto* v : {&fftX.re, &fftX.im, &fftY.re, &fftY.im, &sys_mag, &sys_phs, &sys_frq, &sys_frq_log, &sys_phs_mod,
                    &sys_mag_avg})
        std::vector<double>().swap(*v);
    nBand = 0;
    nDataSize = n;
    bReady = 0;
    return true;
}

bool BODE_DS::DO_fft() {
    const std::string prefix = "BODE_DS::DO_fft() failed! \n";
    const std::int32_t n = nDataSize;
    if (!FftLengthOk(n) || px.size() != static_cast<std::size_t>(n) || py.size() != static_cast<std::size_t>(n)) {
        gLastError = prefix + "fft_II of px failed!";
        return false;
    }
    const std::int32_t band = BandOf(n, nSampleRate);
    try {
        std::vector<double> in(static_cast<std::size_t>(n)), re(static_cast<std::size_t>(n)),
            im(static_cast<std::size_t>(n));
        auto one = [&](const std::vector<std::int32_t>& samples, BODE_CPLX& out, const char* text) {
            for (std::size_t k = 0; k < in.size(); ++k) in[k] = samples[k];
            if (!fft_rec(n, in.data(), nullptr, re.data(), im.data())) throw KivoError(text);
            out.re.assign(re.begin(), re.begin() + band);
            out.im.assign(im.begin(), im.begin() + band);
        };
        one(px, fftX, "fft_II of px failed!");
        one(py, fftY, "fft_II of py failed!");
    } catch (const KivoError& e) {
        gLastError = prefix + e.what();
        return false;
    } catch (const std::bad_alloc&) {
        gLastError = prefix + "Out of memory";
        return false;
    }
    nBand = band;
    return true;
}

bool BODE_DS::DO_FFT_II() {
    const std::string prefix = "BODE_DS::DO_FFT_II() failed! \n";
    const std::int32_t N = nDataSize;
    const std::int32_t M = nBand;
    if (M < 1 || fftX.re.size() != static_cast<std::size_t>(M) || fftY.re.size() != static_cast<std::size_t>(M) ||
        BandOf(N, nSampleRate) != M) {
        gLastError = prefix + "No spectra for this sampling rate (DO_fft first)!";
        return false;
    }
    try {
        std::vector<double> mag(M), phs(M), frq(M), frqLog(M), mod(M);
        std::vector<double> wkRe(M), wkIm(M), phsWk(M);  // scratch of the unwrapping
        nJump = 0;
        nUnwrapS = 0;
        nJumpDeg = 300;
        nUnwrapE = 0;
        for (std::int32_t k = 0; k < M; ++k) {
            const double xr = fftX.re[k], xi = fftX.im[k], yr = fftY.re[k], yi = fftY.im[k];
            const double d = yr * yr + yi * yi;
            double hr = 0, hi = 0;
            if (d != 0) {
                hr = (xr * yr + xi * yi) / d;
                hi = (xi * yr - xr * yi) / d;
            }
            // Only a response of exactly 0 is shown as 0 dB and 0 degrees.
            if (hr == 0 && hi == 0) hr = 1.0;
            mag[k] = 20 * std::log10(std::sqrt(hr * hr + hi * hi));
            phs[k] = std::atan2(hi, hr) * (1 / (2 * std::numbers::pi)) * 360;
            frq[k] = BinFrequency(nSampleRate, k, N);
            frqLog[k] = frq[k] != 0 ? std::log10(frq[k]) : 0;
            wkRe[k] = hr;
            wkIm[k] = hi;
            phsWk[k] = mod[k] = phs[k];
            if (frq[k] < 2001) nUnwrapE = k;
            if (frq[k] < 11) nUnwrapS = k;
        }
        // Unwrapping by quarter turns: each pass multiplies the response by
        // j*f once more and moves the representable range down by 90 degrees.
        for (nPass = 0; nPass < 10;) {
            for (std::int32_t j = nUnwrapS; j < nUnwrapE - 6; ++j) {
                const double p = phsWk[j];
                if (phsWk[j + 1] - p > nJumpDeg && phsWk[j + 2] - p > nJumpDeg && phsWk[j + 3] - p > nJumpDeg &&
                    phsWk[j + 4] - p > nJumpDeg && phsWk[j + 5] - p > nJumpDeg) {
                    nJump = j;
                    break;
                }
            }
            for (std::int32_t k = 0; k < M; ++k) {
                const double re = wkRe[k], im = wkIm[k];
                wkRe[k] = -im * frq[k];
                wkIm[k] = re * frq[k];
                if (wkRe[k] == 0 && wkIm[k] == 0)
                    phsWk[k] = 0;
                else
                    phsWk[k] = std::atan2(wkIm[k], wkRe[k]) * 360 / (2 * std::numbers::pi) - 90.0 * (nPass + 1);
            }
            if (nJump == nUnwrapS) {
                for (std::int32_t k = nJump; k < M; ++k) mod[k] = phsWk[k];
                break;
            }
            for (std::int32_t k = nUnwrapS; k <= nJump; ++k) mod[k] = phsWk[k];
            nUnwrapS = nJump;
            ++nPass;
        }
        sys_mag.swap(mag);
        sys_phs.swap(phs);
        sys_frq.swap(frq);
        sys_frq_log.swap(frqLog);
        sys_phs_mod.swap(mod);
    } catch (const std::bad_alloc&) {
        gLastError = prefix + "Out of memory";
        return false;
    }
    bReady = 1;
    return true;
}

bool BODE_DS::Find_StartEnd() {
    if (sys_frq.empty()) {
        gLastError = "BODE_DS::Find_StartEnd() failed! \nNo frequency axis!";
        return false;
    }
    nS = 0;
    std::int32_t e = 0;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(sys_frq.size()); ++k) {
        if (sys_frq[k] > 2000) break;
        e = k;
    }
    nE = e;
    return true;
}

bool BODE_DS::FindResonances() {
    dResFrq = {};
    dResMag = {};
    if (sys_mag.empty() || nE < 0 || nE >= static_cast<std::int32_t>(sys_mag.size()) || nS < 0 || nS > nE) return false;
    const std::int32_t count = nE - nS + 1;
    std::vector<double> P, avg;
    try {
        P.reserve(static_cast<std::size_t>(count) + 10);
        avg.assign(sys_mag.size(), 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < 5; ++i) P.push_back(sys_mag[0]);
    for (std::int32_t i = 0; i < count; ++i) P.push_back(sys_mag[i]);
    for (int i = 0; i < 5; ++i) P.push_back(sys_mag[count - 1]);
    double sum = 0;
    for (int i = 0; i <= 10; ++i) sum += P[i];
    avg[0] = sum * (1.0 / 11);

    bool started = false, seekTrough = true, inPeak = false;
    double trough = 0.0, peak = -1000, cand = -1000;
    std::int32_t peakIdx = 0, candIdx = 0;
    double lv[3] = {-1000, -1000, -1000};
    std::int32_t ix[3] = {0, 0, 0};
    constexpr double T = 3.0, kMerge = 100;
    auto insertByLevel = [&](double level, std::int32_t index) {
        if (lv[0] < level) {
            lv[2] = lv[1], ix[2] = ix[1];
            lv[1] = lv[0], ix[1] = ix[0];
            lv[0] = level, ix[0] = index;
        } else if (lv[1] < level) {
            lv[2] = lv[1], ix[2] = ix[1];
            lv[1] = level, ix[1] = index;
        } else if (lv[2] < level) {
            lv[2] = level, ix[2] = index;
        }
    };
    const std::vector<double>& S = avg;
    for (std::int32_t i = 1; i < nE; ++i) {
        double s = 0;
        for (int j = 0; j <= 10; ++j) s += P[static_cast<std::size_t>(i + j)];
        avg[i] = s * (1.0 / 11);
        if (sys_frq[i] > 50 && S[i] < 0) started = true;
        if (!started || !(S[i] > S[i - 1])) continue;
        if (seekTrough) {
            if (S[i] < trough) trough = S[i];
            if (S[i] - trough > T) {
                inPeak = true;
                seekTrough = false;
                peak = S[i];
            }
        }
        if (inPeak) {
            if (S[i] > peak) {
                peak = S[i];
                peakIdx = i;
            }
            if (peak - S[i] > T) {
                cand = peak;
                candIdx = peakIdx;
                seekTrough = true;
                inPeak = false;
                trough = S[i];
                const double f = sys_frq[candIdx];
                if (f - sys_frq[ix[2]] < kMerge) {
                    if (lv[2] < cand) lv[2] = cand, ix[2] = candIdx;
                } else if (f - sys_frq[ix[1]] < kMerge) {
                    if (lv[1] < cand) lv[1] = cand, ix[1] = candIdx;
                } else if (f - sys_frq[ix[0]] < kMerge) {
                    if (lv[0] < cand) lv[0] = cand, ix[0] = candIdx;
                } else {
                    insertByLevel(cand, candIdx);
                }
            }
        }
    }
    if (sys_frq[peakIdx] > 1500 && sys_frq[peakIdx] != sys_frq[candIdx]) insertByLevel(peak, peakIdx);
    for (int r = 0; r < 3; ++r) {
        if (lv[r] == -1000) continue;
        dResFrq[r] = sys_frq[ix[r]];
        dResMag[r] = sys_mag[ix[r]];
    }
    sys_mag_avg.swap(avg);
    return true;
}

bool BODE_DS::CopyFrom(const BODE_DS& src) {
    if (!src.bReady) {
        gLastError = "Source Bode is not ready!";
        return false;
    }
    if (&src == this) return true;
    try {
        // The arrays first: when memory runs out the target is as it was.
        std::vector<std::int32_t> x = src.px, y = src.py;
        BODE_CPLX fx = src.fftX, fy = src.fftY;
        std::vector<double> mag = src.sys_mag, phs = src.sys_phs, mod = src.sys_phs_mod, frq = src.sys_frq,
                            frqLog = src.sys_frq_log, avg = src.sys_mag_avg;
        bReady = 0;
        px.swap(x);
        py.swap(y);
        fftX = std::move(fx);
        fftY = std::move(fy);
        sys_mag.swap(mag);
        sys_phs.swap(phs);
        sys_phs_mod.swap(mod);
        sys_frq.swap(frq);
        sys_frq_log.swap(frqLog);
        sys_mag_avg.swap(avg);
    } catch (const std::bad_alloc&) {
        gLastError = "BODE_DS::CopyFrom() failed! \nOut of memory";
        return false;
    }
    nBand = src.nBand;
    nDataSize = src.nDataSize;
    nS = src.nS;
    nE = src.nE;
    dResFrq = src.dResFrq;  // all three resonances and their levels
    dResMag = src.dResMag;
    bDataBad = src.bDataBad;
    DevId.family = src.DevId.family;
    DevId.series = src.DevId.series;
    DevId.subtype = src.DevId.subtype;
    DevId.extra = 0;
    nH100 = src.nH100;
    nH101 = src.nH101;
    nP231 = src.nP231;
    nP232 = src.nP232;
    nSampleFrq = src.nSampleFrq;
    nGainPar = src.nGainPar;
    asSampleTime = src.asSampleTime;
    BarCode = src.BarCode;
    nFreqStart = src.nFreqStart;
    nFreqStop = src.nFreqStop;
    nFreqStep = src.nFreqStep;
    nAmpStep = src.nAmpStep;
    nRatedCurrent = src.nRatedCurrent;
    nBodeType = src.nBodeType;
    nCatchPoints = src.nCatchPoints;
    bAllowMoveMac = src.bAllowMoveMac;
    nChNo = src.nChNo;
    nQueueSize = src.nQueueSize;
    nRecvCount = src.nRecvCount;
    nCH1Idx = src.nCH1Idx;
    nCH2Idx = src.nCH2Idx;
    dMaxX = src.dMaxX, dMinX = src.dMinX, dMaxY = src.dMaxY, dMinY = src.dMinY;
    dMaxMag = src.dMaxMag, dMaxPhs = src.dMaxPhs, dMaxLogF = src.dMaxLogF;
    dMinMag = src.dMinMag, dMinPhs = src.dMinPhs, dMinLogF = src.dMinLogF;
    dSclT = src.dSclT, dSclX = src.dSclX, dSclY = src.dSclY, dSclF = src.dSclF;
    dSclMag = src.dSclMag, dSclPhs = src.dSclPhs;
    bReady = 1;
    return true;
}

}  // namespace kivo
