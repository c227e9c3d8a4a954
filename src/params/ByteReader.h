// A bounds-checked little-endian cursor over the bytes of a file held in
// memory. Every read, skip and seek that would leave the bytes throws a
// KivoError with the step's text, so a damaged file is refused with the text
// of the field that could not be read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/Globals.h"

namespace kivo {

class CByteReader {
public:
    // The bytes stay owned by the caller and must outlive the reader.
    explicit CByteReader(const std::vector<std::uint8_t>& bytes) : m_data(bytes.data()), m_size(bytes.size()) {}
    CByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t Pos() const { return m_pos; }
    std::size_t Size() const { return m_size; }
    std::size_t Left() const { return m_size - m_pos; }

    const std::uint8_t* Take(std::size_t n, const std::string& text) {
        if (n > Left()) throw KivoError(text);
        const std::uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    std::uint8_t U8(const std::string& text) { return *Take(1, text); }
    std::uint16_t U16(const std::string& text) {
        const std::uint8_t* p = Take(2, text);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::int16_t S16(const std::string& text) { return static_cast<std::int16_t>(U16(text)); }
    std::uint32_t U32(const std::string& text) {
        const std::uint8_t* p = Take(4, text);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::int32_t S32(const std::string& text) { return static_cast<std::int32_t>(U32(text)); }
    double F64(const std::string& text) {
        const std::uint8_t* p = Take(8, text);
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
    // n little-endian words.
    void Words(std::uint16_t* out, int n, const std::string& text) {
        const std::uint8_t* p = Take(static_cast<std::size_t>(n) * 2, text);
        for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    }
    void Skip(std::uint64_t n, const std::string& text) {
        if (n > Left()) throw KivoError(text);
        m_pos += static_cast<std::size_t>(n);
    }
    // Skips forward to an absolute offset; an offset behind the position
    // (a length field smaller than what was already read) is damage.
    void SkipTo(std::uint64_t offset, const std::string& text) {
        if (offset < m_pos) throw KivoError(text);
        Skip(offset - m_pos, text);
    }
    void Seek(std::uint64_t offset, const std::string& text) {
        if (offset > m_size) throw KivoError(text);
        m_pos = static_cast<std::size_t>(offset);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace kivo
