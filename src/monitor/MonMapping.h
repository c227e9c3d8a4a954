// The R7's block-data mapping words P0-35..P0-42 and status register
// selections P0-17..P0-21, with the group sizes that check a mapping.
// Drive work here runs with the COM-port lock held by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/DeviceID.h"

namespace kivo {

class BASE_COMM;

struct R7MonConfig {
    // Bits 0-7 low index, 8-15 low group, 16-23 high index, 24-31 high group.
    std::array<std::uint32_t, 8> map{};
    std::array<std::int32_t, 5> sel{};
    std::vector<int> groupSizes;  // one entry per parameter group; empty until read
};

// The full read: the unlock pair, the group count and sizes, the mapping words
// and the selections, then the closing pair whenever the unlock was written.
// False when the unlock words are unset (nothing is written then) or any
// step failed; values whose read failed stay as they were.
bool ReadR7MonConfig(BASE_COMM& comm, R7MonConfig& cfg);

// The texts of one mapping row's four drop-downs.
struct MapRowText {
    std::string hg, hi, lg, li;
};

// Checks the eight rows against the group sizes. True with the new words in
// `words`; false with the reason in `error` (the row's name and the range
// text, or the conversion error) and `words` untouched.
bool CheckMapRows(const std::array<MapRowText, 8>& rows, const std::vector<int>& sizes,
                  std::array<std::uint32_t, 8>& words, std::string& error);
// Writes the eight words (low word first) at registers 70 and 78.
bool WriteMapWords(BASE_COMM& comm, const std::array<std::uint32_t, 8>& words);

// The grid's description of a mapping word: " [Pg-i:text]", with the high
// part " [PG-I:text], " before it when the halves differ.
std::string DescribeMapWord(std::uint32_t word, const DeviceID& id);

}  // namespace kivo
