#include "SimParaSet.h"

namespace kivo::sim {

namespace {

constexpr std::uint16_t kR7 = 1u << 4, kT7 = 1u << 5, kR7S = 1u << 8;
constexpr std::uint16_t kBoth = kR7 | kT7 | kR7S;
// ATTR_708 of the new layout (see SimRegisters.cpp): 7 unsigned, 13 32-bit,
// 14-15 display base.
constexpr std::uint16_t kHex16 = 0x4000;
constexpr std::uint16_t kHex32 = 0x6000;
constexpr std::uint16_t kS32 = 0x2000;
constexpr std::uint16_t kU16 = 0x0080;

constexpr std::int32_t kMax = 2147483647;

const ParamDef kRows[] = {
    // P0-25..P0-32: the values of the mapped items (high word, low word);
    // P0-35..P0-42: the mapping words naming them (group and index of each).
    {kBoth, 0, 25, -kMax, kMax, 0, kS32, 0, "MAP1", ""},
    {kBoth, 0, 26, -kMax, kMax, 0, kS32, 0, "MAP2", ""},
    {kBoth, 0, 27, -kMax, kMax, 0, kS32, 0, "MAP3", ""},
    {kBoth, 0, 28, -kMax, kMax, 0, kS32, 0, "MAP4", ""},
    {kBoth, 0, 29, -kMax, kMax, 0, kS32, 0, "MAP5", ""},
    {kBoth, 0, 30, -kMax, kMax, 0, kS32, 0, "MAP6", ""},
    {kBoth, 0, 31, -kMax, kMax, 0, kS32, 0, "MAP7", ""},
    {kBoth, 0, 32, -kMax, kMax, 0, kS32, 0, "MAP8", ""},
    {kBoth, 0, 35, 0, kMax, 0x00010002, kHex32, 0, "MAP1A", ""},
    {kBoth, 0, 36, 0, kMax, 0, kHex32, 0, "MAP2A", ""},
    {kBoth, 0, 37, 0, kMax, 0, kHex32, 0, "MAP3A", ""},
    {kBoth, 0, 38, 0, kMax, 0, kHex32, 0, "MAP4A", ""},
    {kBoth, 0, 39, 0, kMax, 0, kHex32, 0, "MAP5A", ""},
    {kBoth, 0, 40, 0, kMax, 0, kHex32, 0, "MAP6A", ""},
    {kBoth, 0, 41, 0, kMax, 0, kHex32, 0, "MAP7A", ""},
    {kBoth, 0, 42, 0, kMax, 0, kHex32, 0, "MAP8A", ""},
    // P3-09: four digits of 0..15.
    {kBoth, 3, 9, 0, 0xFFFF, 0x3511, kHex16, 0, "SYNC", ""},
    // P5-39 capture, P5-59 compare (pulse width in bits 16-27), P5-76 the
    // capture's first position, P5-88 the cam word and its P5-89, P5-92.
    {kBoth, 5, 39, 0, 0xFFFF, 0x2010, kHex16, 0, "CACT", ""},
    {kBoth, 5, 59, 0, 0x0FFFFFFF, 0x00640010, kHex32, 0, "CMCT", ""},
    {kBoth, 5, 76, -kMax, kMax, 0, kS32, 0, "CPRS", "PUU"},
    {kBoth, 5, 88, 0, 0x00FFFFF0, 0, kHex32, 0, "ECON", ""},
    {kBoth, 5, 89, -kMax, kMax, 0, kS32, 0, "ECRD", ""},
    {kBoth, 5, 92, 0, 65535, 0, kU16, 0, "ECLD", ""},
    // T7: the set-up wizard's parameters reach up to P1-55 and P2-62 (the
    // DI/DO function words P2-10..P2-22, P2-36..P2-41 and the others between
    // are plain parameters of their own).
    {kT7, 1, 55, 0, 6000, 5000, kU16, 0, "MAXSP", "r/min"},
    {kT7, 2, 62, 1, 536870911, 16, kS32, 0, "GR4", "pulse"},
    // P5-98, P5-99: the PR paths started by the event inputs.
    {kBoth, 5, 98, 0, 0xDDDD, 0, kHex16, 0, "EVON", ""},
    {kBoth, 5, 99, 0, 0xDDDD, 0, kHex16, 0, "EVOF", ""},
};

const ParamDef kWizardRows[] = {
    {kR7, 1, 55, 0, 6000, 5000, kU16, 0, "MAXSP", "r/min"},
    {kR7, 2, 62, 1, 536870911, 16, kS32, 0, "GR4", "pulse"},
    // P2-65: a word of special bits, each a switch of its own.
    {kR7, 2, 65, 0, 0xFFFF, 0, kHex16, 0, "GBIT", ""},
};

}  // namespace

std::span<const ParamDef> ParaSetRows() { return kRows; }
std::span<const ParamDef> WizardRows() { return kWizardRows; }

}  // namespace kivo::sim
