// The parameter model: numbers, value and limit texts of both definition
// layouts, typed-text entry with exact decimal scaling, group capacities,
// group array positions of hidden groups and the deep copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "params/Para_ds.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

// A definition block from (word, value) pairs; the rest zero.
struct Def {
    bool newLayout;
    // Make writes the pairs in order, so a later pair for the same word wins. The word index is
    // not checked there and has to stay below kDefWords.
    std::vector<std::pair<int, std::uint16_t>> words;
};

// Words that d does not name stay zero, so a test states just what matters to it. Group and index
// are set before the block is loaded, and LoadDefinition leaves them alone: CodeUnitAndName loads
// at 3, 7 and reads back the name P3 - 07.
CPara_Info Make(const Def& d, int group = 0, int index = 0) {
    std::uint16_t block[kDefWords] = {};
    for (auto [w, v] : d.words) block[w] = v;
    CPara_Info p;
    p.nGroup = group;
    p.nIndex = index;
    p.nDispGroup = group;
    p.LoadDefinition(block, d.newLayout);
    return p;
}

// New layout: words 0-5 max/min/default (high, low), 6 ATTR_708, 7 ATTR_709.
Def New(std::uint16_t a708, std::initializer_list<std::pair<int, std::uint16_t>> w = {}) {
    Def d{true, w};
    d.words.push_back({6, a708});
    return d;
}
// Old layout: words 0-2 max/min/default, 3 ATTR_708, 4 ATTR_709.
Def Old(std::uint16_t a708, std::uint16_t a709, std::initializer_list<std::pair<int, std::uint16_t>> w = {}) {
    Def d{false, w};
    // The attributes go in last, so they win over pairs for words 3 and 4 in w. The signed and
    // decimals bits sit in a708, the hexadecimal bit in a709.
    d.words.push_back({3, a708});
    d.words.push_back({4, a709});
    return d;
}

// These bits are joined with OR, and the decimals code goes into the lowest bits: kS32 | 3 is
// signed 32-bit with 2 places. kU32 is kS32 and kU16 together; with no bit set the parameter is
// signed 16-bit.
constexpr std::uint16_t kU16 = 0x0080;   // new: unsigned 16-bit
constexpr std::uint16_t kU32 = 0x2080;   // new: unsigned 32-bit
constexpr std::uint16_t kS32 = 0x2000;   // new: signed 32-bit
constexpr std::uint16_t kHex = 0x4000;   // new: hex display base
constexpr std::uint16_t kOldS = 0x0002;  // old: signed

class ParaModel : public ::testing::Test {
protected:
    void SetUp() override {
        // GetValue, SetValue and GetValueText work on the slot named by this global, so each test
        // starts from slot 0 whatever ran before.
        gValueSlot = 0;
        gAxisCount = 1;
    }
    void TearDown() override { gValueSlot = 0; }
};

// The same two words give different limits by type. 0x0001 and 0x86A0 are 0x000186A0 = 100000 as
// u32, while u16 drops the high word and leaves 0x86A0 = 34464. The old layout has one word for
// each limit, so 0x8000 is -32768 signed and 32768 unsigned.
TEST_F(ParaModel, LimitNumbersOfBothLayouts) {
    struct Case {
        const char* what;
        Def def;
        std::int64_t max, min, dflt;
    } cases[] = {
        {"new u16 takes the low word alone", New(kU16, {{0, 0x0001}, {1, 0x86A0}}), 34464, 0, 0},
        {"new u32 takes both words", New(kU32, {{0, 0x0001}, {1, 0x86A0}}), 100000, 0, 0},
        {"new s16 reads through both words", New(0, {{2, 0xFFFF}, {3, 0xFF38}, {4, 0xFFFF}, {5, 0xFFFF}}), 0, -200, -1},
        {"new s32", New(kS32, {{0, 0x7FFF}, {1, 0xFFFF}, {2, 0x8000}, {3, 0x0000}}), 2147483647, -2147483648LL, 0},
        {"new u32 full range", New(kU32, {{0, 0xFFFF}, {1, 0xFFFF}}), 4294967295LL, 0, 0},
        {"new hex base makes it unsigned", New(kHex, {{0, 0xFFFF}, {1, 0xFFFF}}), 0xFFFF, 0, 0},
        {"old signed", Old(kOldS, 0, {{0, 0x7FFF}, {1, 0x8000}, {2, 0xFFFB}}), 32767, -32768, -5},
        {"old unsigned", Old(0, 0, {{0, 0xFFFF}, {1, 0x8000}, {2, 0xFFFB}}), 65535, 32768, 65531},
    };
    for (const auto& c : cases) {
        CPara_Info p = Make(c.def);
        EXPECT_EQ(p.GetMax(), c.max) << c.what;
        EXPECT_EQ(p.GetMin(), c.min) << c.what;
        EXPECT_EQ(p.GetDefault(), c.dflt) << c.what;
    }
}

// The raw slot and the number given to callers can differ: an old signed -5 is kept as 0xFFFB =
// 65531 and gets its sign back in GetValue. A new s16 is cut on the way in, so 70000 becomes 70000
// - 65536 = 4464 in both.
TEST_F(ParaModel, StoredValuesKeepTheirWidthAndSign) {
    struct Case {
        const char* what;
        Def def;
        // Signed even for the unsigned types: a u32 goes in as its bit pattern, so -1 stands for
        // 4294967295.
        std::int32_t stored;
        std::int64_t slot, read;
    } cases[] = {
        {"old signed keeps the raw word", Old(kOldS, 0), -5, 0xFFFB, -5},
        {"old unsigned", Old(0, 0), -5, 0xFFFB, 65531},
        {"new u16", New(kU16), -1, 0xFFFF, 65535},
        {"new s16 cuts to 16 bits", New(0), 70000, 4464, 4464},
        {"new s16 negative", New(0), -200, -200, -200},
        {"new u32", New(kU32), -1, 4294967295LL, 4294967295LL},
        {"new s32", New(kS32), -100000, -100000, -100000},
    };
    for (const auto& c : cases) {
        CPara_Info p = Make(c.def);
        // Gives the slot a known old value, so the last check can show that the second SetValue
        // moved 1 into nPrevValue.
        p.SetValue(1);
        EXPECT_EQ(p.SetValue(c.stored), c.slot) << c.what;
        EXPECT_EQ(p.nValue[0], c.slot) << c.what;
        EXPECT_EQ(p.GetValue(), c.read) << c.what;
        EXPECT_EQ(p.nPrevValue[0], 1) << c.what;
    }
}

TEST_F(ParaModel, LoadDefinitionSetsValueReferenceAndClearsState) {
    CPara_Info p = Make(New(kU32, {{14, 0x0001}, {15, 0x86A0}}));
    EXPECT_EQ(p.GetValue(), 100000);  // a 32-bit value comes in words 14:15
    EXPECT_EQ(p.nPrevValue[0], 100000);

    // New signed 16-bit: the reference keeps both words, zero-extended.
    p = Make(New(0, {{14, 0xFFFF}, {15, 0xFFFB}}));
    EXPECT_EQ(p.GetValue(), -5);
    // 0xFFFFFFFB is 4294967291, not -5: right after loading, value and reference of this type
    // differ as numbers although they come from the same words. Code that compares the two has to
    // allow for it.
    EXPECT_EQ(p.nPrevValue[0], 0xFFFFFFFBLL);

    p = Make(New(kU16, {{14, 0x1234}, {15, 0xFFFB}}));
    EXPECT_EQ(p.GetValue(), 65531);
    EXPECT_EQ(p.nPrevValue[0], 65531);

    p = Make(Old(0, 0, {{15, 0xFFFB}}));
    EXPECT_EQ(p.GetValue(), 65531);
    EXPECT_EQ(p.nPrevValue[0], -5);  // old layout: word 15 sign-extended

    // A record that held other values and was edited starts clean again.
    p.bModified = 1;
    // The value comes first and the slot second, so 7 goes to slot 2, one that gValueSlot does not
    // point at. Loading has to clear that one too, not just the current slot.
    p.SetValueAt(7, 2);
    std::uint16_t block[kDefWords] = {};
    p.LoadDefinition(block, false);
    EXPECT_EQ(p.bModified, 0);
    EXPECT_EQ(p.GetValueAt(2), 0);
}

// A slot out of range reads as 0 and gives an empty text; a write to it returns 0 and changes
// nothing. As 0 can also be a real value, gLastError is what marks the refused read.
TEST_F(ParaModel, BadValueSlotIsRefused) {
    CPara_Info p = Make(New(kS32));
    p.SetValue(42);
    gLastError.clear();
    EXPECT_EQ(p.GetValueAt(3), 0);
    EXPECT_FALSE(gLastError.get().empty());
    EXPECT_EQ(p.SetValueAt(9, -1), 0);
    gValueSlot = 7;
    EXPECT_EQ(p.GetValue(), 0);
    EXPECT_EQ(p.SetValue(9), 0);
    EXPECT_EQ(p.GetValueText('.'), "");
    gValueSlot = 0;
    // The refused SetValue(9) must not have landed in slot 0, and slot 1 still holds its initial
    // 0.
    EXPECT_EQ(p.GetValue(), 42);
    EXPECT_EQ(p.GetValueAt(1), 0);
}

// The decimals code picks the places: in the new layout code 3 means 2 and code 4 means 3, in the
// old layout 0x0200 means 2 and 0x0300 means 3. So 12345 gives 123.45. Hexadecimal texts ignore
// places and separator and have 4 or 8 digits by width. Group 5, index 19 is a case of its own: in
// the new 32-bit layout 1500000 shows as 1.500000 even with the hex bit set.
TEST_F(ParaModel, ValueTexts) {
    struct Case {
        const char* what;
        Def def;
        int group, index;
        std::int32_t value;
        char sep;
        const char* text;
    } cases[] = {
        {"code 3 = 2 places", New(kS32 | 3), 1, 0, 12345, '.', "123.45"},
        {"code 1 = none", New(kS32 | 1), 1, 0, 12345, '.', "12345"},
        {"code 0 = none", New(kS32), 1, 0, 12345, '.', "12345"},
        {"decimal comma", New(kS32 | 3), 1, 0, 12345, ',', "123,45"},
        {"negative below one", New(kS32 | 3), 1, 0, -5, '.', "-0.05"},
        {"zero with places", New(kS32 | 4), 1, 0, 0, '.', "0.000"},
        {"u32 above 2^31", New(kU32 | 3), 1, 0, static_cast<std::int32_t>(3000000001u), '.', "30000000.01"},
        {"old decimal places", Old(kOldS | 0x0300, 0), 1, 0, -1234, ',', "-1,234"},
        {"new hex 32", New(kS32 | kHex), 1, 0, 123456, '.', "0x0001E240"},
        {"new hex 16", New(kHex | 3), 1, 0, 0xAB, ',', "0x00AB"},
        {"old hex shows the word", Old(kOldS, 0x2000), 1, 0, -5, '.', "0xFFFB"},
        {"hex text ignores the comma", New(kU32 | kHex), 1, 0, 0x12345678, ',', "0x12345678"},
        {"P5-19 new 32-bit: 6 places, not hex", New(kS32 | kHex), 5, 19, 1500000, '.', "1.500000"},
        {"P5-19 comma", New(kS32), 5, 19, 1500000, ',', "1,500000"},
        {"P5-19 old layout: own places", Old(0x0200, 0x2000), 5, 19, 1500, '.', "15.00"},
        {"P5-18 is hex as usual", New(kS32 | kHex), 5, 18, 1500000, '.', "0x0016E360"},
    };
    for (const auto& c : cases) {
        CPara_Info p = Make(c.def, c.group, c.index);
        p.SetValue(c.value);
        EXPECT_EQ(p.GetValueText(c.sep), c.text) << c.what;
        EXPECT_EQ(p.GetValueTextAt(0, c.sep), c.text) << c.what;
    }
}

TEST_F(ParaModel, LimitTexts) {
    CPara_Info oldHex = Make(Old(0, 0x2000, {{0, 0x00FF}, {1, 0x00FF}, {2, 0x0010}}));
    EXPECT_EQ(oldHex.GetMaxText('.'), "0x00FF");
    EXPECT_EQ(oldHex.GetMinText('.'), "0x00FF");  // no blank inside the hexadecimal text
    EXPECT_EQ(oldHex.GetDefaultText('.'), "0x0010");

    CPara_Info newHex = Make(New(kU32 | kHex, {{0, 0x0001}, {1, 0x0002}}));
    EXPECT_EQ(newHex.GetMaxText('.'), "0x00010002");
    EXPECT_EQ(newHex.GetMinText('.'), "0x00000000");

    // Limits are scaled like values: 10000 is 100,00, the words 0xFFFF 0xFFFF are -1 and so -0.01,
    // and 150 is 1.50.
    CPara_Info dec = Make(New(kS32 | 3, {{0, 0}, {1, 10000}, {2, 0xFFFF}, {3, 0xFFFF}, {4, 0}, {5, 150}}));
    EXPECT_EQ(dec.GetMaxText(','), "100,00");
    EXPECT_EQ(dec.GetMinText('.'), "-0.01");
    EXPECT_EQ(dec.GetDefaultText('.'), "1.50");

    // P5-19 has no rule of its own for the limits.
    CPara_Info p519 = Make(New(kS32, {{0, 0x0016}, {1, 0xE360}}), 5, 19);
    EXPECT_EQ(p519.GetMaxText('.'), "1500000");

    // The device-dependent default shows the language text whatever the words hold.
    CPara_Info devDef = Make(New(kS32 | 0x0008 | 3, {{4, 0x1234}, {5, 0x5678}}));
    // Bit 0x0008 replaces the default text alone. It lies next to the decimals code, and the
    // maximum 0.00 shows that code 3 is still read as 2 places with the bit set.
    EXPECT_EQ(devDef.GetDefaultText('.'), "Depend on Devices");
    EXPECT_EQ(devDef.GetMaxText('.'), "0.00");
    // Bit 3 of the old layout means something else.
    CPara_Info oldBit3 = Make(Old(0x0008, 0, {{2, 7}}));
    EXPECT_EQ(oldBit3.GetDefaultText('.'), "7");
}

TEST_F(ParaModel, CodeUnitAndName) {
    // Words 5 to 9 are the code and 10 to 14 the unit, one character a word. The high byte 0x41 in
    // word 6 is dropped, and the zero in word 8 hides the X behind it. The unit fills all five
    // words, so no zero ends it and it has to stop by count.
    Def d = Old(0, 0,
                {{5, 'R'},
                 {6, 'P' | 0x4100},
                 {7, 'M'},
                 {8, 0},
                 {9, 'X'},
                 {10, 'r'},
                 {11, 'p'},
                 {12, 'm'},
                 {13, 'x'},
                 {14, 'y'}});
    CPara_Info p = Make(d, 3, 7);
    EXPECT_STREQ(p.Get_Code(), "RPM");  // low bytes only, a zero ends the text
    EXPECT_STREQ(p.GetUnit(), "rpmxy");
    EXPECT_EQ(p.GetName(), "P3 - 07");
    // The name follows nDispGroup and not nGroup, which is still 3: a negative display group gives
    // the H form with its sign dropped.
    p.nDispGroup = -1;
    EXPECT_EQ(p.GetName(), "H1 - 07");

    // Word 5 is zero, so the text ends at once whatever word 6 holds, and it comes back as one
    // blank, not as an empty string.
    CPara_Info empty = Make(Old(0, 0, {{6, 'A'}}));
    EXPECT_STREQ(empty.Get_Code(), " ");
    CPara_Info newer = Make(New(kS32, {{8, 0x4142}, {11, 0x4344}}));
    EXPECT_STREQ(newer.Get_Code(), " ");
    EXPECT_STREQ(newer.GetUnit(), " ");
}

// ------------------------------------------------------------ typed entry

TEST(ParaEntry, ExactDecimalScaling) {
    // The result is the typed number times 10 to the power of decimals, without rounding: 1.1 at 2
    // places is 110. Too many digits after the separator are refused even when they are zeros, as
    // in 1.150. Blanks around the number are allowed, blanks inside are not. Numbers too long to
    // scale come back as AboveMax or BelowMin by their sign; with 3 places 999999999999999.999
    // still fits and 1000000000000000.000 does not.
    struct Case {
        const char* text;
        int decimals;
        char sep;
        ParaEntryResult result;
        std::int64_t value;
    } cases[] = {
        {"1.15", 2, '.', ParaEntryResult::Ok, 115},  // 1.15 * 100.0 truncates to 114 in binary
        {"1,15", 2, ',', ParaEntryResult::Ok, 115},
        {"0.29", 2, '.', ParaEntryResult::Ok, 29},
        {"4.35", 2, '.', ParaEntryResult::Ok, 435},
        {"1.1", 2, '.', ParaEntryResult::Ok, 110},
        {"1.", 2, '.', ParaEntryResult::Ok, 100},
        {".5", 2, '.', ParaEntryResult::Ok, 50},
        {"-0.05", 2, '.', ParaEntryResult::Ok, -5},
        {"  +12  ", 0, '.', ParaEntryResult::Ok, 12},
        {"-0", 3, '.', ParaEntryResult::Ok, 0},
        {"007.10", 2, '.', ParaEntryResult::Ok, 710},
        {"42949672.95", 2, '.', ParaEntryResult::Ok, 4294967295LL},
        {"1.500000", 6, ',', ParaEntryResult::NotNumber, 0},  // wrong separator
        {"1,15", 2, '.', ParaEntryResult::NotNumber, 0},
        {"1.155", 2, '.', ParaEntryResult::TooManyDecimals, 0},
        {"1.150", 2, '.', ParaEntryResult::TooManyDecimals, 0},
        {"12.0", 0, '.', ParaEntryResult::TooManyDecimals, 0},
        {"1.2.3", 3, '.', ParaEntryResult::NotNumber, 0},
        {"", 0, '.', ParaEntryResult::NotNumber, 0},
        {"   ", 0, '.', ParaEntryResult::NotNumber, 0},
        {"-", 0, '.', ParaEntryResult::NotNumber, 0},
        {".", 2, '.', ParaEntryResult::NotNumber, 0},
        {"1e3", 0, '.', ParaEntryResult::NotNumber, 0},
        {"1 2", 0, '.', ParaEntryResult::NotNumber, 0},
        {"12abc", 0, '.', ParaEntryResult::NotNumber, 0},
        {"99999999999999999999", 0, '.', ParaEntryResult::AboveMax, 0},
        {"-99999999999999999999", 0, '.', ParaEntryResult::BelowMin, 0},
        {"999999999999999.999", 3, '.', ParaEntryResult::Ok, 999999999999999999LL},
        {"1000000000000000.000", 3, '.', ParaEntryResult::AboveMax, 0},
        // Hexadecimal texts are raw values, never scaled.
        {"0x1F", 2, '.', ParaEntryResult::Ok, 31},
        {"0X1f", 0, '.', ParaEntryResult::Ok, 31},
        {"$ff", 2, '.', ParaEntryResult::Ok, 255},
        {"x10", 0, '.', ParaEntryResult::Ok, 16},
        {" -0x10 ", 0, '.', ParaEntryResult::Ok, -16},
        {"0x", 0, '.', ParaEntryResult::NotNumber, 0},
        {"0xG1", 0, '.', ParaEntryResult::NotNumber, 0},
        {"0x1.5", 1, '.', ParaEntryResult::NotNumber, 0},
        {"0x7FFFFFFFFFFFFFFF", 0, '.', ParaEntryResult::Ok, INT64_MAX},
        {"0x8000000000000000", 0, '.', ParaEntryResult::AboveMax, 0},
        {"0x00000000000000001", 0, '.', ParaEntryResult::Ok, 1},
    };
    for (const auto& c : cases) {
        std::int64_t v = 0;
        ParaEntryResult r = ParseScaledText(c.text, c.decimals, c.sep, v);
        EXPECT_EQ(r, c.result) << '"' << c.text << "\" d=" << c.decimals;
        if (r == ParaEntryResult::Ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ParaEntry, FormatAndParseRoundTrip) {
    // Runs up to 6 places, the number the P5-19 value text needs. Small values test the padding:
    // -1 at 6 places becomes -0.000001, where the sign has to survive a zero whole part.
    for (int d = 0; d <= 6; ++d)
        for (std::int64_t v : {0LL, 1LL, -1LL, 9LL, 10LL, -12345LL, 4294967295LL, -2147483648LL}) {
            for (char sep : {'.', ','}) {
                std::int64_t back = 0;
                const std::string t = FormatScaled(v, d, sep);
                ASSERT_EQ(ParseScaledText(t, d, sep, back), ParaEntryResult::Ok) << t;
                EXPECT_EQ(back, v) << t;
            }
        }
}

TEST_F(ParaModel, EntryChecksRangeWithClearMessages) {
    // Signed 32-bit, 2 places, -0.50 .. 100.00.
    CPara_Info p = Make(New(kS32 | 3, {{0, 0}, {1, 10000}, {2, 0xFFFF}, {3, 0xFFCE}}));
    // In stored units the range is -50 to 10000, the minimum coming from 0xFFFF and 0xFFCE. A
    // success converts to true, carries the scaled number and leaves the message empty.
    PARA_ENTRY e = p.ParseEntry("100.00", '.');
    EXPECT_TRUE(e);
    EXPECT_EQ(e.value, 10000);
    EXPECT_TRUE(e.message.empty());
    EXPECT_EQ(p.ParseEntry("-0,5", ',').value, -50);

    gLastError.clear();
    e = p.ParseEntry("100.01", '.');
    EXPECT_EQ(e.result, ParaEntryResult::AboveMax);
    // The message begins with the text as typed. The limit in it has the decimals of the record
    // and the separator of the entry, so the comma case below reads -0,50.
    EXPECT_EQ(e.message, "100.01Data Can't be Greater than  100.00 !");
    EXPECT_EQ(gLastError.get(), e.message);

    e = p.ParseEntry("-0,51", ',');
    EXPECT_EQ(e.result, ParaEntryResult::BelowMin);
    EXPECT_EQ(e.message, "-0,51Data Can't be Less than  -0,50 !");

    e = p.ParseEntry("1.155", '.');
    EXPECT_EQ(e.result, ParaEntryResult::TooManyDecimals);
    EXPECT_NE(e.message.find("1.155"), std::string::npos);
    EXPECT_NE(e.message.find('2'), std::string::npos);

    e = p.ParseEntry("1.2x", '.');
    EXPECT_EQ(e.result, ParaEntryResult::NotNumber);
    EXPECT_EQ(e.message, "1.2x Not Correct Float Number !");
    EXPECT_FALSE(e);

    e = p.ParseEntry("99999999999999999999999", '.');
    // Too long for 64 bits, yet reported as above the maximum and not as a text that is no number.
    EXPECT_EQ(e.result, ParaEntryResult::AboveMax);

    // Integer parameter: the integer message.
    CPara_Info n = Make(Old(kOldS, 0, {{0, 100}, {1, 0xFF9C}}));
    // With no decimals the wording changes from Float to Integer. 0xFF9C is -100, which makes -100
    // the last allowed entry and -101 the first refused one.
    EXPECT_EQ(n.ParseEntry("abc", '.').message, "abc Not Correct Integer Number !");
    EXPECT_EQ(n.ParseEntry("-100", '.').value, -100);
    EXPECT_EQ(n.ParseEntry("-101", '.').result, ParaEntryResult::BelowMin);
}

TEST_F(ParaModel, HexEntryOfSignedParameterIsTwosComplement) {
    // Old signed hex, -100 .. 100: the shown text 0xFFFB goes back to -5.
    CPara_Info p = Make(Old(kOldS, 0x2000, {{0, 100}, {1, 0xFF9C}}));
    // Read as a plain number, 0xFFFB is 65531, far above the maximum 100, and the shown text could
    // not be typed back. Taken as a 16-bit pattern it is 65531 - 65536 = -5.
    p.SetValue(-5);
    ASSERT_EQ(p.GetValueText('.'), "0xFFFB");
    EXPECT_EQ(p.ParseEntry(p.GetValueText('.'), '.').value, -5);
    EXPECT_EQ(p.ParseEntry("-0x5", '.').value, -5);
    // Wider than 16 bits, so it is no pattern of this type and must not wrap round to 0, which
    // would be in range.
    EXPECT_EQ(p.ParseEntry("0x10000", '.').result, ParaEntryResult::AboveMax);

    // New signed 32-bit without hex base (only old hex can be signed) still
    // takes 0xFFFFFFFF as -1.
    CPara_Info q = Make(New(kS32, {{0, 0}, {1, 10}, {2, 0xFFFF}, {3, 0xFFF6}}));
    EXPECT_EQ(q.ParseEntry("0xFFFFFFFF", '.').value, -1);

    // Unsigned: the plain value.
    CPara_Info u = Make(New(kU32 | kHex, {{0, 0xFFFF}, {1, 0xFFFF}}));
    EXPECT_EQ(u.ParseEntry("0xFFFFFFFF", '.').value, 4294967295LL);
    EXPECT_EQ(u.ParseEntry("0x100000000", '.').result, ParaEntryResult::AboveMax);
}

// ------------------------------------------------------------ the set

TEST(ParaClass, GroupCapacities) {
    // A group gets the next step of 5 that leaves at least 3 spare records: 2 fits into 5, 3
    // already needs 10, and 98 gets 105.
    const std::pair<int, int> table[] = {{0, 5},   {2, 5},   {3, 10},   {7, 10}, {8, 15},
                                         {12, 15}, {13, 20}, {98, 105}, {-4, 5}};
    for (auto [count, cap] : table) EXPECT_EQ(GroupCapacity(count), cap) << count;
    for (int n = 0; n < 500; ++n) {
        // For 7, (7 + 2.5) * 0.2 is 1.9, cut to 1, so 1 * 5 + 5 = 10; for 8 it is 2.1, giving 15.
        // The half in 2.5 keeps the product away from whole numbers, so binary rounding cannot tip
        // the cut.
        EXPECT_EQ(GroupCapacity(n), static_cast<int>((n + 2.5) * 0.2) * 5 + 5) << n;
        EXPECT_GE(GroupCapacity(n), n + 3) << n;
    }

    // The order matters: the total first, since a count outside it is ignored, then the counts,
    // then AllocateGroups, which sizes the arrays from them.
    PARA_CLASS set;
    set.SetGroupTotal(3);
    set.SetGroupCount(0, 2);
    set.SetGroupCount(1, 8);
    set.SetGroupCount(2, 0);
    set.SetGroupCount(3, 50);  // outside the count array: ignored
    set.SetGroupCount(-1, 50);
    ASSERT_TRUE(set.AllocateGroups());
    EXPECT_EQ(set.nAllocGpNo, 3);
    EXPECT_EQ(set.GetCapacity(0), 5);
    EXPECT_EQ(set.GetCapacity(1), 15);
    EXPECT_EQ(set.GetCapacity(2), 5);
    // GetPara goes by the capacity and not by the count: group 1 counts 8 parameters, yet position
    // 14 of its 15 records can be reached, and 15 gives null.
    ASSERT_NE(set.GetPara(1, 14), nullptr);
    EXPECT_EQ(set.GetPara(1, 14)->nValue[0], 0);  // spare records are zeroed
    EXPECT_EQ(set.GetPara(1, 15), nullptr);
    EXPECT_EQ(set.GetPara(3, 0), nullptr);
    EXPECT_EQ(set.GetPara(-1, 0), nullptr);
    EXPECT_EQ(set.GetLastIndex(2), -1);  // empty group
    EXPECT_EQ(set.GetLastIndex(9), -1);
    // Position 7 is the last of the 8 counted records. GetLastIndex returns the parameter number
    // stored there, which can differ from the position, and ignores the spare records behind it.
    set.GetPara(1, 7)->nIndex = 21;
    EXPECT_EQ(set.GetLastIndex(1), 21);

    // A smaller total after allocation never lets a stale array be reached
    // past its end.
    set.SetGroupTotal(1);
    EXPECT_EQ(set.GetGroupCount(1), 0);
    EXPECT_NE(set.GetPara(0, 4), nullptr);
}

// Ten visible groups and the groups after them.
PARA_CLASS MakeSet(int series, int visible, int after) {
    // Each group counts 10 parameters and so gets 15 records. No definition is loaded and no
    // record numbered here; a test that needs them fills them in itself.
    PARA_CLASS s;
    DeviceID id;
    id.family = 3;
    id.series = static_cast<std::int16_t>(series);
    s.SetDevice(id);
    s.SetGroupTotal(visible + after);
    for (int g = 0; g < visible + after; ++g) s.SetGroupCount(g, 10);
    s.nVisibleGpNo = visible;
    s.nHiddenGpNo = after;
    s.AllocateGroups();
    return s;
}

TEST(ParaClass, HiddenGroupPositionsAndRegisters) {
    // A visible group sits at its own number. Hidden group -n follows at visible + n - 1, so with
    // 10 visible groups -3 is at 12. In this 32-bit set the register base is the group number
    // times 0x100 in 16 bits, which makes -3 give 0xFD00.
    PARA_CLASS s = MakeSet(4, 10, 3);
    struct {
        int group, index;
        int number;
        std::uint16_t base;
    } rows[] = {{0, 0, 0, 0x0000},    {3, 3, 3, 0x0300},    {9, 9, 9, 0x0900},
                {-1, 10, -1, 0xFF00}, {-2, 11, -2, 0xFE00}, {-3, 12, -3, 0xFD00}};
    for (auto r : rows) {
        EXPECT_EQ(s.GetGroupArrayIndex(r.group), r.index) << r.group;
        EXPECT_EQ(s.GetGroupNumber(r.index), r.number) << r.index;
        EXPECT_EQ(s.GetGroupRegBase(r.index), r.base) << r.index;
    }
    // INT32_MIN is in the list because it has no positive counterpart in 32 bits, so negating it
    // before a range check would overflow.
    for (int g : {-4, 13, -1000, INT32_MIN}) EXPECT_EQ(s.GetGroupArrayIndex(g), -1) << g;
    // The way back needs kNoGroup for failure, since -1 is the number of a real hidden group.
    EXPECT_EQ(s.GetGroupNumber(13), kNoGroup);
    EXPECT_EQ(s.GetGroupNumber(-1), kNoGroup);
    EXPECT_EQ(s.GetGroupRegBase(13), 0);

    // 32-bit set: two registers per parameter.
    EXPECT_EQ(s.GetParaAddress(1, 3), 0x0106);
    // The first argument is the array index, not the group number: index 10 is hidden group -1,
    // and 0xFF00 + 2 * 2 gives 0xFF04.
    EXPECT_EQ(s.GetParaAddress(10, 2), 0xFF04);
    EXPECT_EQ(s.GetParaAddress(12, 5), 0xFD0A);

    // 16-bit set: every group at its array index, the hidden ones after the
    // visible ones; one register per parameter.
    PARA_CLASS r = MakeSet(1, 7, 2);
    for (auto [index, base] : {std::pair{0, 0x0000}, {6, 0x0600}, {7, 0x0700}, {8, 0x0800}})
        EXPECT_EQ(r.GetGroupRegBase(index), base) << index;
    // The number of a hidden group stays negative in a 16-bit set, but its registers follow the
    // index: index 7 starts at 0x0700, so its parameter 4 is at 0x0704.
    EXPECT_EQ(r.GetGroupNumber(8), -2);
    EXPECT_EQ(r.GetParaAddress(7, 4), 0x0704);
    EXPECT_EQ(r.GetParaAddress(2, 5), 0x0205);
    EXPECT_EQ(r.GetGroupRegBase(9), 0);

    // The semi-hidden group (no hidden groups shown) takes the first place
    // after the visible groups.
    PARA_CLASS semi = MakeSet(4, 7, 1);
    semi.nHiddenGpNo = 0;
    semi.nSemiHiddenGpNo = 1;
    // With one group after the visible ones, -1 is at 7 and -3 does not exist. The registers
    // follow the rule for hidden groups, so parameter 5 is at 0xFF00 + 10 = 0xFF0A.
    EXPECT_EQ(semi.GetGroupArrayIndex(-1), 7);
    EXPECT_EQ(semi.GetGroupArrayIndex(-3), -1);
    EXPECT_EQ(semi.GetGroupRegBase(7), 0xFF00);
    EXPECT_EQ(semi.GetParaAddress(7, 5), 0xFF0A);
}

TEST(ParaClass, CopyIsDeepAndExact) {
    PARA_CLASS src = MakeSet(8, 2, 1);
    src.Device.firmware = 1003;
    src.Device.extra = 1;
    src.bForeignVer = true;
    src.asPrMemo[0] = "home";
    src.asPrMemo[63] = "last";
    std::uint16_t block[kDefWords] = {};
    block[6] = kS32;
    // Group and index are coded into the value, so group 2, index 9 holds 209 and a record copied
    // to the wrong place shows.
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 10; ++i) {
            CPara_Info* p = src.GetPara(g, i);
            p->LoadDefinition(block, true);
            p->nGroup = g;
            p->nIndex = i;
            p->SetValue(g * 100 + i);
        }

    // The target starts with more groups, another series and a memo of its own, so the checks
    // below show what the copy replaces and what it clears, such as memo 5.
    PARA_CLASS dst = MakeSet(1, 5, 0);
    dst.asPrMemo[5] = "old";
    ASSERT_TRUE(dst.CopyClass(src));
    EXPECT_EQ(dst.nGpLimit, -1);
    EXPECT_EQ(dst.nTotGpNo, 3);
    EXPECT_EQ(dst.nAllocGpNo, 3);
    EXPECT_EQ(dst.nVisibleGpNo, 2);
    EXPECT_EQ(dst.nHiddenGpNo, 1);
    EXPECT_TRUE(dst.bForeignVer);
    EXPECT_EQ(dst.Device.series, 8);
    EXPECT_EQ(dst.Device.firmware, 1003);
    EXPECT_EQ(dst.Device.extra, 1);  // R7S left/right: the unit and code sections depend on it
    EXPECT_EQ(dst.asPrMemo[0], "home");
    EXPECT_EQ(dst.asPrMemo[63], "last");
    EXPECT_EQ(dst.asPrMemo[5], "");
    // The copy is sized by the count, 10, where AllocateGroups made 15 records for the source.
    EXPECT_EQ(dst.GetCapacity(1), 10);  // no spare records in a copy
    EXPECT_EQ(dst.GetPara(1, 10), nullptr);
    EXPECT_EQ(dst.GetPara(2, 9)->GetValue(), 209);
    EXPECT_EQ(dst.GetLastIndex(2), 9);

    // Independent of the source afterwards.
    src.GetPara(2, 9)->SetValue(-1);
    src.asPrMemo[0] = "changed";
    EXPECT_EQ(dst.GetPara(2, 9)->GetValue(), 209);
    EXPECT_EQ(dst.asPrMemo[0], "home");

    // Source and target are one object here: freeing the old arrays before reading would destroy
    // the data to be copied.
    EXPECT_TRUE(dst.CopyClass(dst));  // onto itself: unchanged
    EXPECT_EQ(dst.GetPara(2, 9)->GetValue(), 209);
}

TEST(ParaClass, CopyNeverReadsPastTheSourceArrays) {
    PARA_CLASS src = MakeSet(4, 1, 0);  // 10 parameters, 15 records
    // The count is now 40 while the array still has 15 records, so the count cannot be the bound
    // for reading the source. The records from 15 on come up zeroed in the copy.
    src.SetGroupCount(0, 40);           // count raised after the arrays were made
    PARA_CLASS dst;
    ASSERT_TRUE(dst.CopyClass(src));
    EXPECT_EQ(dst.GetGroupCount(0), 40);
    ASSERT_NE(dst.GetPara(0, 39), nullptr);
    EXPECT_EQ(dst.GetPara(0, 39)->nValue[0], 0);
}

TEST(ParaClass, PathParameterTextsOfR7) {
    // In group 6 an even index is twice the path number, so 4 is PATH#2. In group 7 the odd
    // indices count on from path 50, so 1 is PATH#50 and 3 is path 51. The codes carry the same
    // path numbers.
    PARA_CLASS s = MakeSet(4, 8, 0);
    EXPECT_EQ(s.GetDescription(6, 4), "PATH#2  Definition");
    EXPECT_EQ(s.GetDescription(7, 1), "PATH#50  Data");
    // Index 10 has a spare record in memory, but the texts go by the count of 10.
    EXPECT_EQ(s.GetDescription(7, 10), "Not Exist!");  // past the group's count
    EXPECT_EQ(s.GetDescription(8, 0), "Not Exist!");
    EXPECT_EQ(s.GetDescription(-1, 0), "Not Exist!");
    EXPECT_EQ(s.Get_ParCode(6, 4), "PDEF2");
    EXPECT_EQ(s.Get_ParCode(7, 3), "PDAT51");
    EXPECT_EQ(s.Get_ParCode(6, 1), " ");  // not a path word: the language file (none loaded)
    EXPECT_EQ(s.GetUnitText(6, 4), " ");

    // R7S describes the paths too but keeps its codes from the language file.
    PARA_CLASS r7s = MakeSet(8, 8, 0);
    EXPECT_EQ(r7s.GetDescription(6, 2), "PATH#1  Definition");
    EXPECT_EQ(r7s.Get_ParCode(6, 2), " ");

    // Other families: code and unit from the old-layout definition.
    PARA_CLASS t = MakeSet(2, 2, 0);
    std::uint16_t block[kDefWords] = {};
    block[5] = 'S';
    block[6] = 'P';
    block[10] = 'r';
    t.GetPara(1, 0)->LoadDefinition(block, false);
    EXPECT_EQ(t.Get_ParCode(1, 0), "SP");
    EXPECT_EQ(t.GetUnitText(1, 0), "r");
    EXPECT_EQ(t.Get_ParCode(5, 0), " ");
}

}  // namespace
}  // namespace kivo
