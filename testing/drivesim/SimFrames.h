// Modbus serial framing as the drive sees it: CRC-16 and LRC, ASCII text frames,
// and the length of an RTU request by its function code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::sim {

using Bytes = std::vector<std::uint8_t>;

// Modbus CRC-16 (start 0xFFFF, reflected polynomial 0xA001); sent low byte first.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t len);
// Two's complement of the 8-bit sum of the bytes.
std::uint8_t Lrc(const std::uint8_t* data, std::size_t len);

// pdu (station, function, data) + CRC, low byte first.
Bytes RtuFrame(const Bytes& pdu);
// ":" + hex pairs of pdu + LRC + CR LF, upper-case hex.
std::string AsciiFrame(const Bytes& pdu);

// Decodes the text between ":" and CR LF (both excluded): hex pairs, the last pair
// being the LRC. Returns the bytes without the LRC, or nothing when the text is not
// an even count of hex digits, is too short or the LRC does not match.
std::optional<Bytes> AsciiDecode(std::string_view body);

// Length in bytes (CRC included) of the RTU request that starts the buffer:
// > 0 the length; 0 the buffer is too short to tell yet; -1 a function whose
// requests have no length of their own (the frame ends at the line's silence).
int RtuRequestLength(const std::uint8_t* data, std::size_t len);

// Stream packets of the streaming link (drives of the newer series on their USB
// port): [0xFE][L][type][payload][check 1][check 2], L = the bytes after the length
// byte (type, payload and both checks), 3 to 100. Both checks cover the type byte
// and the payload: check 1 starts at 0xFF and takes (check 1 XOR b) >> 1 for each
// byte b, check 2 is the 8-bit sum.
constexpr std::uint8_t kStreamStart = 0xFE;
constexpr std::size_t kStreamMaxLength = 100;
void StreamChecks(const std::uint8_t* data, std::size_t len, std::uint8_t& check1, std::uint8_t& check2);
// The whole packet; the payload must leave L within 100 (at most 97 bytes).
Bytes StreamPacket(std::uint8_t type, const Bytes& payload);

// Modbus function codes the drive knows.
enum : std::uint8_t {
    kFnReadHolding = 0x03,
    kFnWriteSingle = 0x06,
    kFnWriteMultiple = 0x10,
    kFnIdentify = 0x67,
    kFnDescribe = 0xF0,
};

}  // namespace kivo::sim
