#include "link/Scope_ds.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "shell/Globals.h"
#include "shell/Routines.h"

namespace kivo {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

CQueue_Short::CQueue_Short() = default;
CQueue_Short::~CQueue_Short() = default;

// ---- set-up ----

bool CQueue_Short::SetSize(std::int32_t capacity) {
    m_allocated = false;
    m_values.reset();
    m_steps.reset();
    m_flags.reset();
    m_capacity = 0;
    Clear();
    if (capacity < 1) {
        gLastError = "CQueue_Short::SetSize(" + std::to_string(capacity) + "): no slots";
        return false;
    }
    try {
        m_values.reset(new std::int32_t[static_cast<std::size_t>(capacity)]());
        m_steps.reset(new float[static_cast<std::size_t>(capacity)]());
        m_flags.reset(new std::uint8_t[static_cast<std::size_t>(capacity)]());
    } catch (const std::exception& e) {
        m_values.reset();
        m_steps.reset();
        m_flags.reset();
        gLastError = e.what();
        return false;
    }
    m_capacity = capacity;
    m_allocated = true;
    return true;
}

void CQueue_Short::Clear() {
    m_state.store(0, std::memory_order_release);
    m_readCursor = 0;
    m_spare = 0;
    m_oldest = 0;
    m_spanStart = 0;
    m_spanEnd = 0;
}

// ---- slots ----

void CQueue_Short::StoreValue(std::int32_t pos, std::int32_t v) {
    std::atomic_ref<std::int32_t>(m_values[static_cast<std::size_t>(pos)]).store(v, kRelaxed);
}
void CQueue_Short::StoreStep(std::int32_t pos, float v) {
    std::atomic_ref<float>(m_steps[static_cast<std::size_t>(pos)]).store(v, kRelaxed);
}
void CQueue_Short::StoreFlag(std::int32_t pos, std::uint8_t v) {
    std::atomic_ref<std::uint8_t>(m_flags[static_cast<std::size_t>(pos)]).store(v, kRelaxed);
}
std::int32_t CQueue_Short::LoadValue(std::int32_t pos) const {
    return std::atomic_ref<std::int32_t>(m_values[static_cast<std::size_t>(pos)]).load(kRelaxed);
}
float CQueue_Short::LoadStep(std::int32_t pos) const {
    return std::atomic_ref<float>(m_steps[static_cast<std::size_t>(pos)]).load(kRelaxed);
}
std::uint8_t CQueue_Short::LoadFlag(std::int32_t pos) const {
    return std::atomic_ref<std::uint8_t>(m_flags[static_cast<std::size_t>(pos)]).load(kRelaxed);
}

std::int32_t CQueue_Short::ValueAt(std::int32_t pos) const { return m_allocated && ValidPos(pos) ? LoadValue(pos) : 0; }
float CQueue_Short::TimeStepAt(std::int32_t pos) const { return m_allocated && ValidPos(pos) ? LoadStep(pos) : 0.0f; }
std::uint8_t CQueue_Short::FlagAt(std::int32_t pos) const { return m_allocated && ValidPos(pos) ? LoadFlag(pos) : 0; }

std::int32_t CQueue_Short::Wrap(std::int32_t p) const {
    if (p < 0) return p + m_capacity;
    if (p >= m_capacity) return p - m_capacity;
    return p;
}

std::int32_t CQueue_Short::Mod(std::int64_t p) const {
    if (m_capacity <= 0) return 0;
    std::int64_t r = p % m_capacity;
    if (r < 0) r += m_capacity;
    return static_cast<std::int32_t>(r);
}

// ---- appending ----

void CQueue_Short::IN_1(std::int32_t value) {
    if (!m_allocated) return;
    const std::uint64_t s = m_state.load(kRelaxed);  // only this thread writes it
    std::int32_t write = WriteOf(s);
    std::int32_t count = CountOf(s);
    if (write >= m_capacity) write = 0;
    if (count < m_capacity) ++count;
    StoreFlag(write, 1);
    StoreValue(write, value);
    m_state.store(Pack(write + 1, count), std::memory_order_release);
}

template <class Put>
void CQueue_Short::AppendBlock(std::int32_t n, Put&& put) {
    if (!m_allocated || n <= 0) return;
    const std::uint64_t s = m_state.load(kRelaxed);
    std::int32_t write = WriteOf(s);
    std::int32_t k = 0;
    while (k < n) {
        if (write >= m_capacity) write = 0;
        const std::int32_t chunk = std::min(n - k, m_capacity - write);
        for (std::int32_t j = 0; j < chunk; ++j) put(write + j, k + j);
        write += chunk;
        k += chunk;
        if (write >= m_capacity) write = 0;
    }
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(CountOf(s)) + n, m_capacity);
    m_state.store(Pack(write, static_cast<std::int32_t>(count)), std::memory_order_release);
}

void CQueue_Short::IN_N(const std::int32_t* values, std::int32_t n, std::uint8_t flag) {
    if (!values) return;
    AppendBlock(n, [&](std::int32_t slot, std::int32_t k) {
        StoreValue(slot, values[k]);
        StoreFlag(slot, flag);
    });
}

void CQueue_Short::IN_N_Flags(const std::int32_t* values, std::int32_t n, const std::uint8_t* flags) {
    if (!values || !flags) return;
    AppendBlock(n, [&](std::int32_t slot, std::int32_t k) {
        StoreValue(slot, values[k]);
        StoreFlag(slot, flags[k]);
    });
}

void CQueue_Short::IN_N_Time(const std::int32_t* values, const float* steps, std::int32_t n) {
    if (!values || !steps) return;
    AppendBlock(n, [&](std::int32_t slot, std::int32_t k) {
        StoreValue(slot, values[k]);
        StoreStep(slot, steps[k]);
    });
}

void CQueue_Short::IN_N_16(const std::int16_t* values, std::int32_t n, float step) {
    if (!values) return;
    AppendBlock(n, [&](std::int32_t slot, std::int32_t k) {
        StoreValue(slot, values[k]);
        StoreStep(slot, step);
    });
}

// ---- reading with the cursor ----

std::int32_t CQueue_Short::OUT() {
    if (!Readable()) return 0;
    const std::int32_t v = LoadValue(m_readCursor);
    Advance();
    return v;
}

std::int32_t CQueue_Short::OUT_WithFlag(std::uint8_t* flag) {
    if (!Readable()) {
        if (flag) *flag = 0;
        return 0;
    }
    const std::int32_t v = LoadValue(m_readCursor);
    if (flag) *flag = LoadFlag(m_readCursor);
    Advance();
    return v;
}

float CQueue_Short::OUT_Time() {
    if (!Readable()) return 0.0f;
    const float t = LoadStep(m_readCursor);
    Advance();
    return t;
}

bool CQueue_Short::OUT_16WithFlag(std::int16_t* value, std::uint8_t* flag) {
    if (!Readable()) return false;
    if (value) *value = static_cast<std::int16_t>(LoadValue(m_readCursor));
    if (flag) *flag = LoadFlag(m_readCursor);
    Advance();
    return true;
}

bool CQueue_Short::OUT_16WithTime(std::int16_t* value, float* step) {
    if (!Readable()) return false;
    if (value) *value = static_cast<std::int16_t>(LoadValue(m_readCursor));
    if (step) *step = LoadStep(m_readCursor);
    Advance();
    return true;
}

std::int32_t CQueue_Short::OUT_Back() {
    if (!Readable()) return 0;
    const std::int32_t v = LoadValue(m_readCursor);
    m_readCursor = m_readCursor - 1 < 0 ? m_capacity - 1 : m_readCursor - 1;
    return v;
}

std::int32_t CQueue_Short::SeekFromOldest(std::int32_t i) {
    if (!Readable()) return 0;
    const std::uint64_t s = m_state.load(std::memory_order_acquire);
    const std::int32_t oldest = Wrap(WriteOf(s) - CountOf(s));
    m_readCursor = Mod(static_cast<std::int64_t>(oldest) + i);
    return LoadValue(m_readCursor);
}

std::int32_t CQueue_Short::SeekFromNewest(std::int32_t i) {
    if (!Readable()) return 0;
    const std::int32_t write = WriteIndex();
    m_readCursor = Mod(static_cast<std::int64_t>(write) - i - 1);
    return LoadValue(m_readCursor);
}

// ---- positions and time ----

std::int32_t CQueue_Short::GetOldestPos() {
    const std::uint64_t s = m_state.load(std::memory_order_acquire);
    m_oldest = m_capacity > 0 ? Wrap(WriteOf(s) - CountOf(s)) : 0;
    return m_oldest;
}

std::int32_t CQueue_Short::GetDistance(std::int32_t a, std::int32_t b) const {
    const std::int32_t d = b - a;
    return d < 0 ? d + m_capacity : d;
}

float CQueue_Short::GetTimeDur(std::int32_t a, std::int32_t b) {
    if (!m_allocated || !ValidPos(a) || !ValidPos(b)) {
        Log("CQueue_Short::GetTimeDur() Error:position out of range (" + std::to_string(a) + ", " + std::to_string(b) +
            ")");
        return 0.0f;
    }
    float sum = 0.0f;
    for (std::int32_t p = a, n = GetDistance(a, b); n > 0; --n) {
        sum += LoadStep(p);
        p = p + 1 >= m_capacity ? 0 : p + 1;
    }
    return sum;
}

float CQueue_Short::GetSPos(std::int32_t* start, std::int32_t* end, double ms) {
    GetOldestPos();
    const std::uint64_t s = m_state.load(std::memory_order_acquire);
    const std::int32_t write = WriteOf(s);
    const std::int32_t count = CountOf(s);
    if (count == 0 || !m_allocated) {
        m_spanStart = m_spanEnd = write;
        return 0.0f;
    }
    const float limit = static_cast<float>(ms);
    std::int32_t e = Newest(write);
    m_spanStart = m_spanEnd = e;
    if (start) *start = e;
    if (end) *end = e;
    if (count == 1) return 0.0f;
    std::int32_t p = Wrap(e - 1);
    float sum = LoadStep(p);
    for (std::int32_t i = 2; i < count && limit >= sum; ++i) {
        p = Wrap(p - 1);
        sum += LoadStep(p);
    }
    m_spanStart = p;
    if (start) *start = p;
    return sum;
}

std::int32_t CQueue_Short::GetPosBackByTime(double ms) {
    const std::uint64_t s = m_state.load(std::memory_order_acquire);
    const std::int32_t write = WriteOf(s);
    const std::int32_t count = CountOf(s);
    if (count < 2 || !m_allocated) return write - 1;
    const float limit = static_cast<float>(ms);
    std::int32_t p = Wrap(write - 2);
    float sum = LoadStep(p);
    for (std::int32_t i = 2; i < count && limit >= sum; ++i) {
        p = Wrap(p - 1);
        sum += LoadStep(p);
    }
    return p;
}

std::int32_t CQueue_Short::GetPosByTime(std::int32_t position, double ms, double factor) {
    if (!m_allocated || !ValidPos(position)) {
        Log("CQueue_Short::GetPosByTime() Error:position out of range (" + std::to_string(position) + ")");
        return position;
    }
    const std::int32_t newest = Newest(WriteIndex());
    std::int32_t n = GetDistance(position, newest);
    float sum = 0.0f;
    std::int32_t p = position;
    for (; n > 0; --n) {
        sum += LoadStep(p);
        const double whole = static_cast<double>(static_cast<std::int64_t>(sum));  // toward zero
        if (ms < factor * whole) break;
        p = p + 1 >= m_capacity ? 0 : p + 1;
    }
    return p;
}

std::int32_t CQueue_Short::DisFromHead(std::int32_t p) {
    const std::int32_t h = GetPosBackByTime(20000);
    if (Count() >= m_capacity) {
        const std::int32_t d = p - h;
        return d < 0 ? d + m_capacity : d;
    }
    if (p < h) Log("CQueue_Short::DisFromHead() : NowPos" + std::to_string(p) + " < TimeH" + std::to_string(h));
    return std::abs(p - h);
}

std::int32_t CQueue_Short::DisFromTail(std::int32_t p) {
    const std::uint64_t s = m_state.load(std::memory_order_acquire);
    const std::int32_t write = WriteOf(s);
    const std::int32_t count = CountOf(s);
    const std::int32_t last = count < 1 ? write : Newest(write);
    if (count >= m_capacity) {
        const std::int32_t d = last - p;
        return d < 0 ? d + m_capacity : d;
    }
    if (last < p) Log("CQueue_Short::DisFromTail() : LasO" + std::to_string(last) + " < iNowPos" + std::to_string(p));
    return std::abs(last - p);
}

}  // namespace kivo
