// The keypad's parameter-ROM blocks: block count, block header, delete,
// rename and job 12, which writes a whole parameter set into one block.
//
// Keypad registers: 0x715 block count, 0x716 block select (for the block
// registers below), 0x80B delete (n + 100). A block: 0 in-use marker 0x5A5A,
// 1 one, 2 and 3 the set's keypad words, 4 to 8 the slot counts of groups 0
// to 4, 15 and 16 the name's characters, values from 256 (each group right
// after the slots of the one before, a parameter at its group's start plus
// its index number).
#include <chrono>
#include <thread>

#include "params/ParaJobParts.h"
#include "params/ParaThread.h"
#include "shell/Texts.h"

namespace kivo {

using namespace parajob;

namespace {

constexpr std::uint16_t kRegBlockCount = 0x715;
constexpr std::uint16_t kRegBlockSelect = 0x716;
constexpr std::uint16_t kRegDelete = 0x80B;
constexpr std::uint16_t kInUse = 0x5A5A;
constexpr std::uint16_t kRegName = 15;
constexpr std::uint16_t kValueStart = 256;
constexpr int kMaxBlocks = 100;
constexpr int kHeaderGroups = 5;

std::string Txt(int number, const char* def) { return GetMsg("ParaThread", number, def); }

// The slots a group takes in a block: its last record's index number + 1.
int SlotCount(const PARA_CLASS& set, int g) {
    const int count = set.GetGroupCount(g);
    if (count <= 0) return 0;
    const CPara_Info* last = set.GetPara(g, count - 1);
    return last ? last->nIndex + 1 : 0;
}

}  // namespace

bool CParaThread::KeypadBlockOk(int block) const {
    if (block < 0 || block >= kMaxBlocks) {
        gLastError = "Out of max ROM index!";
        return false;
    }
    if (block >= KeypadBlockCount.load()) {
        gLastError = "The keypad has no ROM block " + std::to_string(block) + "!";
        return false;
    }
    return true;
}

bool CParaThread::Get_Keypad_Rom_Block_Size(std::int16_t& count) {
    ComHold hold;
    std::uint16_t w = 0;
    const bool ok = [&] {
        if (!Lock_Comm()) return false;
        hold.Taken();
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        if (!comm->Read_N(kRegBlockCount, 1, &w)) {
            gLastError = LinkFailure(*comm);
            return false;
        }
        return true;
    }();
    hold.Release();
    if (!ok) {
        gLastError = Txt(7, "Get Keypad Rom Block size failed !") + "\n\n" + gLastError.get();
        return false;
    }
    count = static_cast<std::int16_t>(w);
    KeypadBlockCount = count;
    return true;
}

bool CParaThread::Get_Keypad_File_Info(std::int16_t block, std::uint16_t (&words)[5], char (&name)[3]) {
    ComHold hold;
    const bool ok = [&] {
        if (!KeypadBlockOk(block) || !Lock_Comm()) return false;
        hold.Taken();
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        if (!comm->Write_1(kRegBlockSelect, static_cast<std::uint16_t>(block)))
            return gLastError = LinkFailure(*comm), false;
        for (std::uint16_t r = 0; r < 5; ++r)
            if (!comm->Read_N(r, 1, &words[r])) return gLastError = LinkFailure(*comm), false;
        for (int k = 0; k < 2; ++k) {
            std::uint16_t c = 0;
            if (!comm->Read_N(static_cast<std::uint16_t>(kRegName + k), 1, &c))
                return gLastError = LinkFailure(*comm), false;
            name[k] = static_cast<char>(c & 0xFF);
        }
        name[2] = 0;
        return true;
    }();
    if (!ok) gLastError = Txt(8, "Get Keypad File Info failed !") + "\n\n" + gLastError.get();
    return ok;
}

bool CParaThread::Delete_Keypad_Rom_Block(int block) {
    if (!KeypadBlockOk(block)) return false;
    ComHold hold;
    if (!Lock_Comm()) return false;
    hold.Taken();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    if (!comm->Write_1(kRegDelete, static_cast<std::uint16_t>(block + 100))) {
        gLastError = LinkFailure(*comm);
        return false;
    }
    return true;
}

bool CParaThread::Rename_Keypad_File(int block, char first, char second) {
    ComHold hold;
    const bool ok = [&] {
        if (!KeypadBlockOk(block) || !Lock_Comm()) return false;
        hold.Taken();
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        // A character's code sign-extended to 16 bits, as the keypad keeps it.
        const auto word = [](char c) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(c)); };
        if (!comm->Write_1(kRegBlockSelect, static_cast<std::uint16_t>(block)) ||
            !comm->Write_1(kRegName, word(first)) || !comm->Write_1(kRegName + 1, word(second)))
            return gLastError = LinkFailure(*comm), false;
        return true;
    }();
    // A text of its own: the write error has another number.
    if (!ok) gLastError = Txt(31, "Rename KeyPad Name Error !") + "\n\n" + gLastError.get();
    return ok;
}

bool CParaThread::Write_Keypad() {
    constexpr int job = PJOB_WRITE_KEYPAD;
    PARA_CLASS* set = PrimarySet;
    const int block = Group & 0xFFFF;
    ComHold hold;
    auto failed = [&](const std::string& text) {
        gLastError = Txt(18, "Write KeyPad Error !") + "\n\n" + text;
        hold.Release();
        Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    if (!set) return failed("No parameter set given!");
    if (!KeypadBlockOk(block)) return failed(gLastError.get());
    // Every value must fit a 16-bit slot; a cut value would load wrongly into a drive.
    for (int g = 0; g < set->nTotGpNo; ++g)
        for (int k = 0; k < set->GetGroupCount(g); ++k)
            if (const CPara_Info* rec = set->GetPara(g, k)) {
                const std::int64_t v = rec->GetValue();
                if (v < -32768 || v > 65535)
                    return failed("P" + std::to_string(g) + "-" + std::to_string(rec->nIndex) + " = " +
                                  std::to_string(v) + ": the value does not fit a keypad slot!");
            }
    if (!Lock_Comm()) return failed(gLastError.get());
    hold.Taken();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    auto write = [&](std::uint16_t reg, std::uint16_t w) {
        if (comm->Write_1(reg, w)) return true;
        gLastError = LinkFailure(*comm);
        return false;
    };
    if (!write(kRegBlockSelect, static_cast<std::uint16_t>(block))) return failed(gLastError.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The block is marked unused until its last value is in.
    if (!write(0, 0) || !write(1, 1) || !write(2, static_cast<std::uint16_t>(set->nKpdWord[0])) ||
        !write(3, static_cast<std::uint16_t>(set->nKpdWord[1])))
        return failed(gLastError.get());
    for (int g = 0; g < kHeaderGroups; ++g)
        if (!write(static_cast<std::uint16_t>(4 + g),
                   static_cast<std::uint16_t>(g < set->nTotGpNo ? SlotCount(*set, g) : 0)))
            return failed(gLastError.get());
    const auto nameWord = [](char c) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(c)); };
    if (!write(kRegName, nameWord(set->szKpdName[0])) || !write(kRegName + 1, nameWord(set->szKpdName[1])))
        return failed(gLastError.get());
    int start = kValueStart;
    for (int g = 0; g < set->nTotGpNo; ++g) {
        if (!Running(job)) return false;
        gSyncPageIndex = g;
        ShowGroupPage();
        for (int k = 0; k < set->GetGroupCount(g); ++k) {
            if (!Running(job)) return false;
            const CPara_Info* rec = set->GetPara(g, k);
            if (!rec) continue;
            const auto reg = static_cast<std::uint16_t>(start + rec->nIndex);
            if (!write(reg, static_cast<std::uint16_t>(rec->GetValue() & 0xFFFF)))
                return failed("P" + std::to_string(g) + "-" + std::to_string(rec->nIndex) + " Write Error ! " +
                              gLastError.get());
            Post(PEV_WRITTEN, ParaItem(g, k));
        }
        start += SlotCount(*set, g);
    }
    if (!Running(job)) return false;
    if (!write(0, kInUse)) return failed(gLastError.get());
    Post(PEV_WRITE_DONE, 0);
    return true;
}

}  // namespace kivo
