// One frequency-response data set: two captured channels of equal length
// and what the analysis makes of them, H = FFT(channel 1) / FFT(channel 2)
// as magnitude (dB), phase (degrees, raw and unwrapped) and frequency, the
// analysed band and its three strongest resonances. No Qt.
//
// Storage: the samples are kept as the drive sent them (int32), the results
// only for the bins below 2001 Hz, the analysed band 0..nE with at most one
// bin more (everything the plots, cursors, dumps, files and copies read);
// the unwrapping's scratch lives only while DO_FFT_II runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/DeviceID.h"

namespace kivo {

// A complex array as its real and imaginary parts.
struct BODE_CPLX {
    std::vector<double> re, im;
};

struct BODE_DS {
    BODE_DS();

    DeviceID DevId;
    std::int16_t nSavedCtrlMode = 0;    // P1-01 before the analysis
    std::int32_t nH100 = 0, nH101 = 0;  // H3-00, H3-01
    std::int32_t nP231 = 0, nP232 = 0;
    std::int32_t nSampleFrq = 0;  // 8000 R7, 2000 T7, else 0 (filed with the data)
    std::int32_t nLineId = 0;     // 1 A line, 2 B line
    std::int16_t nLineTag = 0;
    std::array<char, 18> BarCode{};  // 16 characters, a NUL, one spare byte
    std::string asSampleTime;
    std::int32_t nSampleRate = 0;  // of the frequency axis: 8000 R7, 4000 T7
    std::int32_t nFreqStart = 1, nFreqStop = 2000, nFreqStep = 4096, nAmpStep = 100;
    std::int32_t nRatedCurrent = 50;
    std::int32_t nBodeType = 0;  // 1 speed open loop, 2 speed closed loop
    std::int32_t nSizePower = 12;
    std::int32_t nCatchPoints = 4096;
    std::uint8_t bAllowMoveMac = 0;
    std::int32_t nChNo = 0;
    std::int32_t nQueueSize = 0;
    std::int32_t nRecvCount = 0;
    std::int32_t nCH1Idx = 0, nCH2Idx = 0;
    std::int16_t nParNo = 14;
    std::array<std::int32_t, 14> nGainPar{};  // P1-37, P2-00, ... P2-49
    std::int32_t nDataSize = 0;               // N
    std::int32_t nS = 0, nE = 0;              // the analysed band
    std::uint8_t bReady = 0;
    std::uint8_t bDataBad = 0;

    std::vector<std::int32_t> px, py;  // samples of channel 1 and 2, N each
    BODE_CPLX fftX, fftY;              // their spectra, bins 0 .. nBand - 1
    // Bins 0 .. nBand - 1:
    std::vector<double> sys_mag;      // |H| in dB
    std::vector<double> sys_phs;      // phase of H, degrees, (-180, 180]
    std::vector<double> sys_frq;      // Hz
    std::vector<double> sys_frq_log;  // log10 of sys_frq, 0 at 0 Hz
    std::vector<double> sys_phs_mod;  // unwrapped phase
    std::vector<double> sys_mag_avg;  // 11-point mean of sys_mag, valid below nE
    std::int32_t nBand = 0;           // bins held in the result arrays

    std::int32_t nPass = 0;
    std::int32_t nJump = 0, nUnwrapS = 0;
    std::int32_t nJumpDeg = 300;
    std::int32_t nUnwrapE = 0;
    std::uint8_t bModPhase = 0;
    std::array<double, 3> dResFrq{};
    std::array<double, 3> dResMag{};

    double dMaxX = 0, dMinX = 0, dMaxY = 0, dMinY = 0, dMaxMag = 0, dMaxPhs = 0, dMaxLogF = 0, dMinMag = 0, dMinPhs = 0,
           dMinLogF = 0;
    double dSclT = 0, dSclX = 0, dSclY = 0, dSclF = 0, dSclMag = 0, dSclPhs = 0;
    std::int32_t nMarkX = -10, nMarkYMag = -10, nMarkYPhs = -10;

    // Samples for n points (zeroed) and no results. Refuses n below 2 or not
    // a power of two, changing nothing.
    bool InitDataArray(std::int32_t n);
    // The spectra of both channels (kept for the bins below 2001 Hz at
    // nSampleRate).
    bool DO_fft();
    // Response, magnitude, phase, frequencies and the unwrapped phase.
    bool DO_FFT_II();
    // nS = 0, nE = the last bin at or below 2000 Hz.
    bool Find_StartEnd();
    bool FindResonances();
    // A copy of an analysed set (the B line from the A line); the target
    // keeps its line, markers, phase choice and sampling rate.
    bool CopyFrom(const BODE_DS& source);

    // Bins below 2001 Hz for n points at the sampling rate (all of them when
    // the rate is 0).
    static std::int32_t BandOf(std::int32_t n, std::int32_t sampleRate);
    // Frequency of bin k for n points: (fs * k, in 64 bits) / n.
    static double BinFrequency(std::int32_t fs, std::int64_t k, std::int32_t n);
    // Bytes the set holds in its arrays.
    std::size_t MemoryBytes() const;
};

}  // namespace kivo
