// The keypad's parameter-ROM blocks against a simulated keypad: block count,
// header, rename and delete, and job 12 writing a set into a block.
#include <algorithm>

#include "ParaJobTest.h"

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr std::uint16_t kInUse = 0x5A5A;

class KeypadJobTest : public ParaJobTest {
protected:
    void Start(sim::Framing framing = sim::Framing::RTU) {
        StartDrive(2, framing, 1003, [](sim::SimConfig& c) {
            c.keypad = DEV_KEYPAD_A;
            c.keypadBlocks = 10;
        });
    }
    // A 16-bit set: groups of `counts` parameters, index numbers 0.., value
    // 100 * group + index.
    void BuildSet(const std::vector<int>& counts, bool wide = false) {
        set = std::make_unique<PARA_CLASS>();
        set->SetDevice(DeviceID{3, 2, 0, 1003, 0, 0});
        set->SetGroupTotal(static_cast<int>(counts.size()));
        for (std::size_t g = 0; g < counts.size(); ++g) set->SetGroupCount(static_cast<int>(g), counts[g]);
        set->nVisibleGpNo = static_cast<int>(counts.size());
        ASSERT_TRUE(set->AllocateGroups());
        for (int g = 0; g < static_cast<int>(counts.size()); ++g)
            for (int i = 0; i < counts[g]; ++i) {
                std::uint16_t blk[16] = {0x7FFF, 0x8001, 0, 0x0002};
                if (wide) {  // signed 32-bit, full range
                    const std::uint16_t b32[16] = {0x7FFF, 0xFFFF, 0x8000, 0x0001, 0, 0, 0x2000};
                    std::copy(b32, b32 + 16, blk);
                }
                CPara_Info* r = set->GetPara(g, i);
                r->LoadDefinition(blk, wide);
                r->nGroup = g, r->nIndex = i, r->nDispGroup = g;
                r->SetValue(100 * g + i);
            }
        set->nKpdWord[0] = 1;
        set->nKpdWord[1] = 3;
        set->szKpdName[0] = '0';
        set->szKpdName[1] = '7';
    }
    std::vector<Ev> Write(int block, const std::function<bool(std::intptr_t)>& waits = {}) {
        thread->Group = block;
        return RunJob(
            PJOB_WRITE_KEYPAD, set.get(), waits ? waits : [](std::intptr_t) { return false; }, {}, 60);
    }
    bool Has(const std::vector<Ev>& ev, std::intptr_t w) {
        for (const Ev& e : ev)
            if (e.w == w) return true;
        return false;
    }
};

TEST_F(KeypadJobTest, BlockCountHeaderRenameAndDelete) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::int16_t n = 0;
    ASSERT_TRUE(thread->Get_Keypad_Rom_Block_Size(n)) << gLastError.get();
    EXPECT_EQ(n, 10);
    for (auto [reg, v] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {0, kInUse}, {1, 7}, {2, 5}, {3, 20}, {4, 21}, {15, 'A'}, {16, 'B'}})
        drive->SetKeypadReg(3, reg, v);
    std::uint16_t words[5] = {};
    char name[3] = {};
    ASSERT_TRUE(thread->Get_Keypad_File_Info(3, words, name)) << gLastError.get();
    EXPECT_EQ(std::vector<std::uint16_t>(words, words + 5), (std::vector<std::uint16_t>{kInUse, 7, 5, 20, 21}));
    EXPECT_STREQ(name, "AB");
    ASSERT_TRUE(thread->Get_Keypad_File_Info(4, words, name));
    EXPECT_NE(words[0], kInUse);

    ASSERT_TRUE(thread->Rename_Keypad_File(3, 'C', '9'));
    EXPECT_EQ(drive->KeypadReg(3, 15), 'C');
    EXPECT_EQ(drive->KeypadReg(3, 16), '9');
    drive->ClearWriteLog();
    ASSERT_TRUE(thread->Delete_Keypad_Rom_Block(3));
    ASSERT_EQ(drive->WriteLog().size(), 1u);
    EXPECT_EQ(drive->WriteLog()[0].addr, 0x80B);
    EXPECT_EQ(drive->WriteLog()[0].value, 103);
    EXPECT_EQ(drive->KeypadReg(3, 0), 0);

    // Blocks the keypad does not have: nothing is sent.
    drive->ClearWriteLog();
    for (int block : {-1, 100, 10}) {
        SCOPED_TRACE(block);
        EXPECT_FALSE(thread->Delete_Keypad_Rom_Block(block));
        if (block != 10) EXPECT_EQ(gLastError.get(), "Out of max ROM index!");
        EXPECT_FALSE(thread->Rename_Keypad_File(block, 'A', 'B'));
        EXPECT_FALSE(thread->Get_Keypad_File_Info(static_cast<std::int16_t>(block), words, name));
        BuildSet({3});
        const auto ev = Write(block);
        EXPECT_TRUE(Has(ev, PEV_FAILED));
    }
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(KeypadJobTest, WritesTheSetAndMarksTheBlockLast) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::int16_t n = 0;
    ASSERT_TRUE(thread->Get_Keypad_Rom_Block_Size(n));
    BuildSet({21, 3});
    drive->ClearWriteLog();
    const auto ev = Write(2);
    EXPECT_FALSE(Has(ev, PEV_FAILED)) << gLastError.get();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_WRITE_DONE, 0}));
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> header = {
        {0, kInUse}, {1, 1},    {2, 1},   {3, 3},    {4, 21},    {5, 3},    {6, 0},
        {15, '0'},   {16, '7'}, {256, 0}, {276, 20}, {277, 100}, {279, 102}};
    for (auto [reg, v] : header) EXPECT_EQ(drive->KeypadReg(2, reg), v) << reg;
    // Register 0 is cleared first and marked last.
    const auto log = drive->WriteLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1].addr, 0);
    EXPECT_EQ(log[1].value, 0);
    EXPECT_EQ(log.back().addr, 0);
    EXPECT_EQ(log.back().value, kInUse);
}

// A write cut off half-way (in both framings), cancelled, or refused for a
// value that does not fit a slot leaves the block unmarked.
TEST_F(KeypadJobTest, AWriteThatDoesNotEndLeavesTheBlockUnmarked) {
    for (sim::Framing f : {sim::Framing::RTU, sim::Framing::ASCII}) {
        SCOPED_TRACE(f == sim::Framing::RTU ? "RTU" : "ASCII");
        Start(f);
        ASSERT_FALSE(HasFatalFailure());
        std::int16_t n = 0;
        ASSERT_TRUE(thread->Get_Keypad_Rom_Block_Size(n));
        drive->SetKeypadReg(4, 0, kInUse);  // an older file
        BuildSet({21, 3});
        drive->SetRegFault(256 + 5, 3);
        const auto ev = Write(4);
        EXPECT_TRUE(Has(ev, PEV_FAILED));
        EXPECT_FALSE(Has(ev, PEV_WRITE_DONE));
        EXPECT_EQ(gLastError.get().rfind("Write KeyPad Error !\n\nP0-5 Write Error ! ", 0), 0u) << gLastError.get();
        EXPECT_EQ(drive->KeypadReg(4, 0), 0);
        drive->SetRegFault(256 + 5, 0);
        ASSERT_TRUE(thread->Get_Keypad_Rom_Block_Size(n)) << gLastError.get();  // the next request is answered
    }

    std::int16_t n = 0;
    ASSERT_TRUE(thread->Get_Keypad_Rom_Block_Size(n));
    BuildSet({200, 200});
    int written = 0;
    const auto ev = Write(5, [&](std::intptr_t w) {
        if (w == PEV_WRITTEN && ++written == 3) thread->Command = 0;
        return false;
    });
    EXPECT_FALSE(Has(ev, PEV_WRITE_DONE));
    EXPECT_EQ(drive->KeypadReg(5, 0), 0);

    BuildSet({3}, true);  // a set of a 32-bit family
    set->GetPara(0, 1)->SetValue(70000);
    drive->ClearWriteLog();
    EXPECT_TRUE(Has(Write(5), PEV_FAILED));
    EXPECT_NE(gLastError.get().find("does not fit"), std::string::npos);
    EXPECT_TRUE(drive->WriteLog().empty());
}

}  // namespace
