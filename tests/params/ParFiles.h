// Building .par files byte by byte for the loader tests: a little-endian
// byte builder and the sectioned container (header, directory, sections).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kivo::parfile {

// A little-endian byte builder.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& u8(unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& u16(unsigned v) {
        u8(v & 0xFF);
        return u8((v >> 8) & 0xFF);
    }
    Bytes& u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        return u16(v >> 16);
    }
    Bytes& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& padTo(std::size_t off) {
        EXPECT_LE(b.size(), off) << "layout overlaps";
        if (b.size() < off) zeros(off - b.size());
        return *this;
    }
    Bytes& add(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

// x rounded up to the next multiple of 16, a full 16 more when it is one.
inline std::uint64_t P16(std::uint64_t x) { return (x / 16 + 1) * 16; }
// x rounded down to a multiple of 16.
inline std::uint64_t F16(std::uint64_t x) { return x / 16 * 16; }

// Sectioned files (0x6730 v0x1003 and v0x1005): the 128-byte header (caller
// kind 1, subtype 0, no version text), the directory, then the sections in
// the given order, each behind its 16-byte head.
inline Bytes Sectioned(std::uint16_t ver, std::uint32_t dev, const std::vector<std::pair<int, Bytes>>& sections) {
    const std::size_t n = sections.size() + 1;
    Bytes f;
    f.u16(0x6730).u16(ver).u16(0).u32(dev).u16(0).u16(1).padTo(128);
    f.u16(0).u32(static_cast<std::uint32_t>(16 * n + 16)).u16(static_cast<unsigned>(n)).zeros(8);
    std::size_t at = 144 + 16 * n;
    f.u16(0).u32(128).zeros(10);
    for (const auto& [id, body] : sections) {
        f.u16(static_cast<unsigned>(id)).u32(static_cast<std::uint32_t>(at)).zeros(10);
        at += 16 + body.size();
    }
    for (const auto& [id, body] : sections) {
        f.u16(static_cast<unsigned>(id)).u32(static_cast<std::uint32_t>(16 + body.size())).zeros(10);
        f.add(body);
    }
    return f;
}

}  // namespace kivo::parfile
