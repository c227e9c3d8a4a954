/*
 * Keeps input, output and magnitude buffers per channel for the spectrum and works out its axes
 * and view limits. SetChannels comes first, then PrepareBuffers, whose input pointers the caller
 * fills before ComputeSpectrum; FindSpectrumRange reads the magnitudes that leaves. SaveDataText
 * goes past these buffers to the channels' queues. The free functions hold no state.
 */
#include "scope/ScopeSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "link/Scope_ds.h"
#include "platform/file/SafeFile.h"
#include "scope/ScopeDraw.h"
#include "scope/ScopeTypes.h"
#include "shell/Globals.h"

namespace kivo {

// Counts the bits of n - 1, less the first, and shifts by one more: for 1000, 999 has 10 bits and
// gives 1024; 1024 also gives 1024, and 1025 gives 2048.
long SpectrumSize(long n) {
    if (n < 1) return 0;
    long m = n - 1;
    int count = 0;
    bool first = true;
    while (m != 0) {
        m >>= 1;
        if (first)
            first = false;
        else
            ++count;
    }
    return 1L << (count + 1);
}

// PrepareBuffers must follow a change of channels, since the buffers are made for the count set
// here and later indexed by it. A negative count is taken as 0.
bool CScopeSpectrum::SetChannels(int count, CSCP_CHITEM_II** items) {
    try {
        m_items.assign(items, items + std::max(count, 0));
        m_count = std::max(count, 0);
    } catch (const std::bad_alloc&) {
        m_items.clear();
        m_count = 0;
        return false;
    }
    return true;
}

bool CScopeSpectrum::Drawn(int i) const {
    const CSCP_CHITEM_II* c = Item(i);
    return c && c->bUsed && c->bShow && !IsPartner(i, *c);
}

// The pointers handed out in *inputs belong to this object and end with the next call; on failure
// *inputs is left as it was.
bool CScopeSpectrum::PrepareBuffers(float*** inputs, long n) {
    m_in.clear();
    m_out.clear();
    m_mag.clear();
    m_inPtr.clear();
    m_fft.reset();
    m_ready = false;
    if (n < 1) {
        gLastError = "Out of Memory !";
        return false;
    }
    m_n = n;
    m_size = SpectrumSize(n);
    try {
        for (int i = 0; i < m_count; ++i) {
            // Zeros pad the input up to the transform size: 1000 samples leave the last 24 of 1024
            // at 0.
            m_in.emplace_back(static_cast<std::size_t>(m_size), 0.0f);
            m_out.emplace_back(static_cast<std::size_t>(m_size), 0.0f);
            m_mag.emplace_back(static_cast<std::size_t>(m_size / 2), 0.0f);
        }
        m_fft = std::make_unique<FFTReal>(m_size);
        for (auto& v : m_in) m_inPtr.push_back(v.data());
    } catch (const std::bad_alloc&) {
        m_in.clear();
        m_out.clear();
        m_mag.clear();
        m_inPtr.clear();
        m_fft.reset();
        gLastError = "Out of Memory !";
        return false;
    }
    m_ready = true;
    if (inputs) *inputs = m_inPtr.data();
    return true;
}

void CScopeSpectrum::ComputeSpectrum() {
    if (!m_ready) return;
    const long h = m_size / 2;
    double top = 0, bottom = 0;
    bool first = true;
    for (int c = 0; c < m_count; ++c) {
        auto& f = m_out[static_cast<std::size_t>(c)];
        auto& mag = m_mag[static_cast<std::size_t>(c)];
        m_fft->Forward(f.data(), m_in[static_cast<std::size_t>(c)].data());
        for (long m = 0; m < h; ++m) {
            mag[static_cast<std::size_t>(m)] =
                m == 0 ? std::fabs(f[0])
                       : std::sqrt(f[static_cast<std::size_t>(m)] * f[static_cast<std::size_t>(m)] +
                                   f[static_cast<std::size_t>(h + m)] * f[static_cast<std::size_t>(h + m)]);
            const double v = mag[static_cast<std::size_t>(m)];
            if (first) {
                top = bottom = v;
                first = false;
            }
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
    }
    // A spread of 0 to 50 gives 198; a flat spectrum gives 1, which avoids dividing by zero.
    m_magScale = top == bottom ? 1.0 : 9900.0 / (top - bottom);
}

// Lines outside the spectrum are clamped: with 512 lines, 600 becomes 511. Partners count here,
// though Drawn leaves them out.
void CScopeSpectrum::FindSpectrumRange(long a, long b, double& top, double& bottom) const {
    if (!m_ready || m_count == 0) {
        top = bottom = 0;
        return;
    }
    const long h = m_size / 2;
    a = std::clamp(a, 0L, h - 1);
    b = std::clamp(b, 0L, h - 1);
    top = bottom = m_mag[0][static_cast<std::size_t>(a)];
    for (int c = 0; c < m_count; ++c) {
        const CSCP_CHITEM_II* it = Item(c);
        if (!it || !it->bUsed || !it->bShow) continue;
        for (long m = a; m <= b; ++m) {
            const double v = m_mag[static_cast<std::size_t>(c)][static_cast<std::size_t>(m)];
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
    }
}

bool CScopeSpectrum::SaveDataText(const std::string& fileName) const {
    std::string text = "[Data]\r\n    Fields=";
    char buf[64];
    for (int c = 0; c < m_count; ++c) {
        const CSCP_CHITEM_II* it = Item(c);
        if (!it || !it->bShow) continue;
        std::snprintf(buf, sizeof buf, "%s,", ("          CH" + std::to_string(c)).c_str());
        text += buf;
    }
    text += "\r\n";
    for (long k = 0; k < m_n; ++k) {
        std::snprintf(buf, sizeof buf, "%010ld=", k);
        text += buf;
        for (int c = 0; c < m_count; ++c) {
            const CSCP_CHITEM_II* it = Item(c);
            if (!it || !it->bShow) continue;
            // Stays 0 for positions outside the queue's content, so that a row keeps its columns.
            std::int32_t v = 0;
            if (it->queue && it->queue->Count() > 0) {
                const std::int64_t p = static_cast<std::int64_t>(it->nFFTStart) + k;
                // Only samples the channel holds.
                if (p >= 0 && p < it->queue->Count()) {
                    const std::int64_t cap = it->queue->Capacity();
                    // p counts from the oldest sample: write index 20, count 60, capacity 100 and
                    // p 5 give -35, which wraps to 65.
                    std::int64_t s =
                        (static_cast<std::int64_t>(it->queue->WriteIndex()) - it->queue->Count() + p) % cap;
                    if (s < 0) s += cap;
                    v = it->queue->ValueAt(static_cast<std::int32_t>(s));
                }
            }
            std::snprintf(buf, sizeof buf, "                %12d,   ", v);
            text += buf;
        }
        text += "\r\n";
    }
    SAFE_WRITE_ERROR error;
    if (!WriteFileReplacing(fileName, text.data(), text.size(), &error)) {
        gLastError = "Save data as a text failed! : \n" + fileName + ": " + std::strerror(error.error);
        return false;
    }
    return true;
}

double HzPerLine(const CSCP_INF* inf, long halfSize) {
    double f = 1;
    const int type = inf ? inf->nScopeType : 0;
    switch (type) {
    case SCOPE_R7_8K: f = 4000; break;
    case SCOPE_R7_16K: f = 8000; break;
    case SCOPE_T7_2K: f = 1000; break;
    case SCOPE_T7_4K: f = 2000; break;
    case SCOPE_R7_OLD:
    case SCOPE_LOW_BAUD: {
        // With the old high baud rate 500 / 0.125 gives 4000; StartStreamCapture sets nL_T_Unit to
        // -1 in that case, so it can't be used.
        const double ts = type == SCOPE_R7_OLD && inf->nH_L_Baud_old == 1 ? 0.125 : inf->nL_T_Unit;
        // A record without its sample time (a fixed-rate stream) keeps the
        // stream's own rate.
        f = ts > 0 ? 500.0 / ts : type == SCOPE_R7_OLD ? 4000 : 500;
        break;
    }
    default: break;
    }
    return halfSize > 0 ? f / static_cast<double>(halfSize) : f;
}

// The span must be above 0. 8000 gives steps of 1000; 4000 holds only four of those and gives 500.
double FrequencyStep(double span) {
    double step = std::pow(10.0, std::trunc(std::log10(span)));
    if (span / step < 5) step /= 2;
    return step;
}

double ValueStep(double range) {
    double l = std::log10(range);
    // trunc rounds towards zero, so below 1 the exponent is lowered first: 0.3 gives 0.1, then
    // halved to 0.05.
    if (l < 0) l -= 1;
    double step = std::pow(10.0, std::trunc(l));
    if (range / step < 5) step /= 2;
    return step;
}

SPECTRUM_VIEW BoundSpectrumView(long a, long b, double t, double u, long halfSize) {
    // An empty or reversed span becomes the 20 lines before b: 100, 100 gives 80 to 100, and 0, 0
    // ends as 0 to 1.
    if (a >= b) a = b - 20;
    if (a < 0) a = 0;
    if (b > halfSize - 1) b = halfSize - 1;
    if (a == 0 && b == 0) b = 1;
    if (u > t) u = t;
    // Equal values, also after a bottom above the top was lowered to it, open by 3 each way: 5 and
    // 5 become 8 and 2, so the range isn't zero.
    if (t == u) {
        t += 3;
        u -= 3;
    }
    return {a, b, t, u};
}

}  // namespace kivo
