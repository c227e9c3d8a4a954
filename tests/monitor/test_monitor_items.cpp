#include <gtest/gtest.h>

#include "monitor/MonItems.h"

namespace kivo {
namespace {

DeviceID Id(int series, int subtype) {
    DeviceID d;
    d.family = 3;
    d.series = static_cast<std::int16_t>(series);
    d.subtype = static_cast<std::int16_t>(subtype);
    return d;
}

TEST(MonItems, TableByIdentity) {
    struct Case {
        int family, series, subtype;
        const char* section;  // nullptr: no table
        int rows;
    } cases[] = {
        {3, 4, 0, "R7_Mon_Item", 32}, {3, 4, 7, "R7_Mon_Item", 32}, {3, 5, 0, "R7_Mon_Item", 32},
        {3, 5, 1, "R7_Mon_Item", 32}, {3, 5, 2, nullptr, 0},        {3, 1, 0, "R_Mon_Item", 30},
        {3, 1, 4, "R_Mon_Item", 30},  {3, 1, 1, "RP_Mon_Item", 32}, {3, 1, 2, nullptr, 0},
        {3, 2, 0, "T_Mon_Item", 29},  {3, 2, 1, nullptr, 0},        {3, 8, 0, nullptr, 0},
        {3, 6, 0, nullptr, 0},        {2, 4, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.series) + "/" + std::to_string(c.subtype));
        DeviceID d = Id(c.series, c.subtype);
        d.family = static_cast<std::int16_t>(c.family);
        const MonTable t = ChooseMonTable(d);
        if (c.section == nullptr) {
            EXPECT_FALSE(t);
            continue;
        }
        ASSERT_TRUE(t);
        EXPECT_STREQ(t.section, c.section);
        EXPECT_EQ(t.count, c.rows);
    }
}

// Every table ends with the block-data and status registers, unselected,
// after its selected variables; codes and numbers run as listed.
TEST(MonItems, RowsCodesAndNumbers) {
    struct Case {
        MonTable t;
        std::vector<int> codes, numbers;
    };
    auto run = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    };
    auto cat = [](std::vector<std::vector<int>> parts) {
        std::vector<int> v;
        for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const std::vector<int> regs = cat({run(200, 207), run(300, 304)});
    Case cases[] = {
        {MonTableR7(), cat({run(0, 18), regs}), run(0, 31)},
        {MonTableR(), cat({run(2, 16), {33, 34}, regs}), run(0, 29)},
        {MonTableRP(), cat({run(2, 16), {33, 34, 42, 43}, regs}), cat({run(0, 16), run(18, 32)})},
        {MonTableT(), cat({run(0, 15), regs}), run(0, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t.section);
        ASSERT_EQ(c.t.count, static_cast<int>(c.codes.size()));
        for (int i = 0; i < c.t.count; ++i) {
            EXPECT_EQ(c.t.items[i].code, c.codes[i]) << i;
            EXPECT_EQ(c.t.items[i].nNo, c.numbers[i]) << i;
            EXPECT_EQ(c.t.items[i].selected.load(), i < c.t.count - kMonRegisterRows) << i;
        }
    }
}

TEST(MonItems, ValueTexts) {
    auto item = [](const MonTable& t, int code) -> const CMonItemSel& {
        for (int i = 0; i < t.count; ++i)
            if (t.items[i].code == code) return t.items[i];
        throw std::runtime_error("no code");
    };
    struct Case {
        MonTable t;
        int code;
        std::int32_t value;
        const char* text;
    } cases[] = {
        {MonTableR(), 9, 150, "1.50"},
        {MonTableRP(), 16, 25, "2.5"},
        {MonTableR(), 2, -7, "-7"},
        {MonTableR7(), 7, 25, "2.5"},
        {MonTableR7(), 8, 1234, "12.34"},
        {MonTableR7(), 10, 5, "0.05"},
        {MonTableR7(), 0, 70000, "70000"},
        {MonTableT(), 14, static_cast<std::int16_t>(0xFFFB), "-0.5"},
        {MonTableT(), 7, 100, "1.00"},
        {MonTableR7(), 300, 255, "0x000000FF"},
        {MonTableR7(), 304, -1, "0xFFFFFFFF"},
        {MonTableR7(), 200, 3 << 16 | 0xFFFE, "[3],[-2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.t.section) + " " + std::to_string(c.code));
        EXPECT_EQ(FormatMonValue(item(c.t, c.code), c.value), c.text);
    }
}

}  // namespace
}  // namespace kivo
