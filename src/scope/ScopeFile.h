// The .scp recording of the scope window, version 0x1002: the bytes of a
// file built from the window's records and queues, and its save through a
// temporary file and a rename (a failed save leaves an old file whole).
// Reading is CFileObj's (params/FileObj.h); ScopeFileRecording turns what
// it read into a recording the window can take whole or refuse.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "link/DeviceID.h"
#include "scope/ScopeTypes.h"

namespace kivo {

class CFileObj;

inline constexpr std::uint16_t kScpVersion1002 = 0x1002;

// 1 while the scope window reads a file into its channels.
extern std::atomic<std::uint8_t> gScopeFileLoading;

// Bytes of the padded blocks: pad16(x) is 1 .. 16, block16(x) = x + pad16(x).
inline std::uint32_t Pad16(std::uint64_t x) { return static_cast<std::uint32_t>(16 - x % 16); }
inline std::uint64_t Block16(std::uint64_t x) { return x + Pad16(x); }
// The flag block of n samples: 16 * ((n / 8 + 1) / 16 + 1).
inline std::uint64_t FlagBlock(std::uint64_t n) { return 16 * ((n / 8 + 1) / 16 + 1); }

struct SCOPE_FILE_IN {
    DeviceID dev;              // the window's drive identity
    std::uint16_t fwWord = 0;  // P0-00 read at the last Run
    std::string version;       // the program's version text (cut at 32 bytes)
    CSCP_INF inf;
    std::string note;
    std::array<const CSCP_CHITEM_II*, 4> ch{};  // with their queues
    int baseCh = -1;
};

// The file's bytes: the used channels that hold samples (all used ones of
// an empty recording).
std::vector<std::uint8_t> BuildScopeFileV1002(const SCOPE_FILE_IN& in);
// Writes it; false with " Save_Scope_Data_V1002 Error  !\n\n" and the
// reason in gLastError.
bool Save_Scope_Data_V1002(const std::string& fileName, const SCOPE_FILE_IN& in, const std::string& formName);

// The column text of a recording: a heading per used, non-partner channel
// ("CHn:" and the item name, or "CHn: Addr.=" and the address in eight hex
// digits), two empty lines, the title line ("%35s" per channel) and `lines`
// data lines ("%35d" per channel, oldest sample first, or from the offsets
// in *from); CR LF line ends. A line past a channel's samples gives 0.
std::string ScopeColumnText(const std::array<const CSCP_CHITEM_II*, 4>& ch, const std::array<std::string, 4>& names,
                            std::int64_t lines, const std::array<std::int64_t, 4>* from = nullptr);
// Writes it through a temporary file and a rename; false with the reason
// in gLastError.
bool SaveScopeText(const std::string& fileName, const std::array<const CSCP_CHITEM_II*, 4>& ch,
                   const std::array<std::string, 4>& names, std::int64_t lines);

// One channel of a loaded recording.
struct SCOPE_FILE_CH {
    int ch = 0;  // 0..3
    std::int32_t nIdx = 0;
    std::int32_t nChFlag = 0;
    double scale = 1.0;
    std::string format, name;
    std::vector<std::int32_t> values;
    std::vector<float> steps;         // scope type 1
    std::vector<std::uint8_t> flags;  // empty: every sample measured
};
struct SCOPE_RECORDING {
    CSCP_INF inf;
    DeviceID dev;
    std::string note;
    std::vector<SCOPE_FILE_CH> channels;  // file order, numbers 1..4 only
    std::int16_t shownCount = 0;
};
// Checks and converts what CFileObj read: the code must be 0x6630 (else
// message 34), the scope type one the window knows, and the type and time
// factor must give a valid queue. False with the text in *error.
// The sample arrays are moved out of `f`, not copied.
bool ScopeFileRecording(CFileObj&& f, SCOPE_RECORDING& out, std::string* error, const std::string& formName);

}  // namespace kivo
