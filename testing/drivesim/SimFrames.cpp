/*
 * Builds and checks the byte frames for Modbus RTU, Modbus ASCII and a separate stream packet
 * format. The frame builders take the message without its checksum and append it themselves.
 * AsciiDecode reverses AsciiFrame once the leading colon and the line end are removed, and
 * RtuRequestLength tells a receiver how many bytes a request will occupy. The functions keep no
 * state between calls.
 */
#include "SimFrames.h"

namespace kivo::sim {

// Works from the lowest bit up with the reflected polynomial 0xA001. Empty input returns the start
// value 0xFFFF.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t len) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = (crc & 1) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (out) crc ^= 0xA001;
        }
    }
    return crc;
}

std::uint8_t Lrc(const std::uint8_t* data, std::size_t len) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < len; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
    // The two's complement makes the bytes and their LRC add up to 0 modulo 256: 0x01 and 0x03 sum
    // to 0x04, so the LRC is 0xFC.
    return static_cast<std::uint8_t>(-sum);
}

Bytes RtuFrame(const Bytes& pdu) {
    Bytes out = pdu;
    const std::uint16_t crc = Crc16(pdu.data(), pdu.size());
    // Modbus RTU sends the CRC low byte first, so 0x1234 goes out as 0x34, 0x12.
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

void StreamChecks(const std::uint8_t* data, std::size_t len, std::uint8_t& check1, std::uint8_t& check2) {
    std::uint8_t x = 0xFF;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < len; ++i) {
        // The shift follows the cast to 8 bits, so the top bit of the result is always 0: 0xFF ^
        // 0x01 = 0xFE becomes 0x7F.
        x = static_cast<std::uint8_t>((x ^ data[i]) & 0xFF) >> 1;
        sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    check1 = x;
    check2 = sum;
}

Bytes StreamPacket(std::uint8_t type, const Bytes& payload) {
    Bytes body;
    body.reserve(payload.size() + 3);
    body.push_back(type);
    body.insert(body.end(), payload.begin(), payload.end());
    std::uint8_t c1 = 0, c2 = 0;
    StreamChecks(body.data(), body.size(), c1, c2);
    body.push_back(c1);
    body.push_back(c2);
    // The length counts type, payload and both checks, but not the start byte or itself: an empty
    // payload gives 3. It is one byte, so a payload may hold at most 252 bytes.
    Bytes out{kStreamStart, static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

namespace {
const char kHex[] = "0123456789ABCDEF";

void PutHex(std::string& s, std::uint8_t b) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 0x0F]);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string AsciiFrame(const Bytes& pdu) {
    std::string s = ":";
    for (std::uint8_t b : pdu) PutHex(s, b);
    PutHex(s, Lrc(pdu.data(), pdu.size()));
    s += "\r\n";
    return s;
}

// Accepts hex digits of either case and returns the message without its LRC. Odd length, a foreign
// character or a wrong LRC gives nullopt.
std::optional<Bytes> AsciiDecode(std::string_view body) {
    if (body.size() % 2 != 0 || body.size() < 6) return std::nullopt;  // station, function, LRC
    Bytes bytes;
    bytes.reserve(body.size() / 2);
    for (std::size_t i = 0; i < body.size(); i += 2) {
        const int hi = HexDigit(body[i]);
        const int lo = HexDigit(body[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    const std::uint8_t lrc = bytes.back();
    bytes.pop_back();
    if (Lrc(bytes.data(), bytes.size()) != lrc) return std::nullopt;
    return bytes;
}

// Returns the full frame length, 0 while too few bytes have arrived to tell, or -1 for an unknown
// function code.
int RtuRequestLength(const std::uint8_t* data, std::size_t len) {
    if (len < 2) return 0;
    switch (data[1]) {
    case kFnReadHolding:
    case kFnWriteSingle:
    case kFnIdentify:
    case kFnDescribe: return 8;  // station, function, two 16-bit fields, CRC
    case kFnWriteMultiple:
        if (len < 7) return 0;
        // Writing two registers has a byte count of 4, so the frame is 7 + 4 + 2 = 13 bytes.
        return 7 + data[6] + 2;  // header, byte count, values, CRC
    default: return -1;
    }
}

}  // namespace kivo::sim
