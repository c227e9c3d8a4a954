/*
 * Pins down the values and exact message texts of the range checks, the number parser and the
 * small text helpers. The two failure helpers turn a thrown KivoError into its text, or into "<no
 * failure>" when nothing is thrown, so a single EXPECT_EQ covers both outcomes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>

#include "shell/Common.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

std::string IntFailure(const std::string& text, int max, int min) {
    try {
        CheckIntRange(text, max, min);
    } catch (const KivoError& e) {
        // The integer check must leave the same text in gLastError that it throws; the float
        // helper does not compare this.
        EXPECT_EQ(gLastError.get(), e.what());
        return e.what();
    }
    return "<no failure>";
}

std::string FloatFailure(const std::string& text, double max, double min) {
    try {
        CheckFloatRange(text, max, min);
    } catch (const KivoError& e) {
        return e.what();
    }
    return "<no failure>";
}

TEST(CheckIntRange, ValuesAndMessages) {
    EXPECT_EQ(CheckIntRange(" 12 ", 20, 0), 12);
    EXPECT_EQ(CheckIntRange("20", 20, 0), 20);
    EXPECT_EQ(CheckIntRange("0", 20, 0), 0);
    EXPECT_EQ(CheckIntRange("-5", 0, -10), -5);
    EXPECT_EQ(IntFailure("25000", 20000, 0), "25000Data Can't be Greater than  20000 !");
    EXPECT_EQ(IntFailure("-1", 20, 0), "-1Data Can't be Less than  0 !");
    EXPECT_EQ(IntFailure("12.5", 20, 0), "12.5 Not Correct Integer Number !");
    EXPECT_EQ(IntFailure("", 20, 0), " Not Correct Integer Number !");
    // Too large for an int, so it is refused as not an integer, not as greater than INT_MAX.
    EXPECT_EQ(IntFailure("99999999999", INT_MAX, 0), "99999999999 Not Correct Integer Number !");
    EXPECT_EQ(IntFailure("1 2", 20, 0), "1 2 Not Correct Integer Number !");
}

TEST(CheckFloatRange, ValuesAndMessages) {
    // Fixes '.' as the decimal point, so that accepting "2.5" and refusing "2,5" does not hinge on
    // a locale set earlier in the process.
    std::setlocale(LC_ALL, "C");
    EXPECT_DOUBLE_EQ(CheckFloatRange("1e3", 2000, 0), 1000);
    EXPECT_DOUBLE_EQ(CheckFloatRange("2.5", 20, 0), 2.5);
    EXPECT_EQ(FloatFailure("25", 20, 0), "25Data Can't be Greater than  20 !");
    EXPECT_EQ(FloatFailure("-0.5", 20, 0.25), "-0.5Data Can't be Less than  0.25 !");
    EXPECT_EQ(FloatFailure("abc", 20, 0), "abc Not Correct Float Number !");
    EXPECT_EQ(FloatFailure("inf", 20, 0), "inf Not Correct Float Number !");
    EXPECT_EQ(FloatFailure("2,5", 20, 0), "2,5 Not Correct Float Number !");
}

// Unusable text gives 0, the same as a real zero. Fractions are cut toward zero, and the 18
// characters of 0x7fffffffffffffff still fit.
TEST(StrToInt64Ex, Table) {
    struct Case {
        const char* text;
        std::int64_t want;
    } cases[] = {
        {"-123.9", -123},
        {"0x100000000", 0x100000000LL},
        {"0xFFFFFFFF", 0xFFFFFFFFLL},
        {"0x7fffffffffffffff", INT64_MAX},
        {"0x1234567890123456789", 0},  // 19 characters or more
        {"12345678901234567890", 0},   // 20 digits
        {"9223372036854775807", INT64_MAX},
        {"1234567890", 1234567890LL},
        {"123456789012345678", 123456789012345678LL},
        {"abc", 0},
        {"", 0},
        {"12a", 0},
        {"0xZZ", 0},
        {"42", 42},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt64Ex(c.text), c.want) << c.text;
}

TEST(TextHelpers, FrameBuffersAndFormats) {
    // The start is zero-based and the count follows: from index 2, two characters give "2B".
    EXPECT_EQ(CopyChars("1A2B", 2, 2), "2B");
    EXPECT_EQ(CopyChars("1A2B", 3, 4), "B");  // never past the end
    EXPECT_EQ(CopyChars("1A2B", 9, 2), "");
    std::string frame = ":01\r\n";
    ReplaceChar(frame, '\r', "\\CR");
    ReplaceChar(frame, '\n', "\\LF");
    EXPECT_EQ(frame, ":01\\CR\\LF");
    AppendChar(frame, 'x');
    EXPECT_EQ(frame, ":01\\CR\\LFx");
    EXPECT_EQ(FormatFloatStr("%10.3f", 2.5), "     2.500");
    EXPECT_EQ(FormatFloatStr("%.1f %%", 50.0), "50.0 %");
    EXPECT_EQ(FormatFloatStr("%s", 1.0), "");  // not a float conversion
    EXPECT_EQ(FormatFloatStr("%f %f", 1.0), "");
    // The format asks for 200 characters, but the result is capped at 99.
    EXPECT_LE(FormatFloatStr("%200.1f", 1.0).size(), 99u);
}

TEST(StaticTables, ModelNames) {
    EXPECT_STREQ(kModelNames[0], "KIVO-R");
    EXPECT_STREQ(kModelNames[6], "KIVO-T7J");
    // Both spaces before "Keypad" belong to the name.
    EXPECT_STREQ(kModelNames[8], "KIVO-T  Keypad A");
}

}  // namespace
}  // namespace kivo
