// The .scp file of the scope window: round trips of every field, the layout
// read back by an independent reader, the block sizes, and damaged files
// and failed saves that leave the window and the disk as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QPointer>
#include <QPrinter>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <regex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "PyCheck.h"
#include "TempDir.h"
#include "params/FileObj.h"
#include "platform/ini/MemIniFile.h"
#include "platform/office/Office.h"
#include "scope/ScopeFile.h"
#include "ScopeWindows.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/TextsFixture.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MainDebug.h"

namespace kivo {
namespace {

std::vector<std::uint8_t> ReadAll(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScopeFileTest : public test::ScopeWindowsTest {
protected:
    // A recording of `n` samples on the channels in `used`.
    void Record(TScopeALL_F* w, int n, std::vector<int> used, bool wide) {
        for (std::size_t i = 0; i < 4; ++i) w->Ch[i].bUsed = 0;
        for (int c : used) {
            CSCP_CHITEM_II& ch = w->Ch[static_cast<std::size_t>(c)];
            ch.bUsed = 1;
            ch.bShow = 1;
            ch.nIdx = 0x100 * c + 7;
            // A 32-bit CH1 and CH2 have CH3 and CH4 as their upper halves.
            ch.nChFlag = !wide ? 0 : c < 2 ? CHFLAG_B32 | CHFLAG_EXTITEM : CHFLAG_B32;
            ch.dCH_Scaler = 0.125 * (c + 1);
            ch.asFormat = "%10." + std::to_string(c) + "f";
            ch.asChName = "Channel " + std::to_string(c + 1);
            std::vector<std::int32_t> v;
            std::vector<std::uint8_t> f;
            std::vector<float> t;
            for (int k = 0; k < n; ++k) {
                v.push_back(wide ? -100000 * k + c : static_cast<std::int16_t>(k * 37 - 300 + c));
                f.push_back(k % 9 == 4 ? 0 : 1);
                t.push_back(0.25f * static_cast<float>(k % 5 + 1));
            }
            CQueue_Short& q = w->Que[static_cast<std::size_t>(c)];
            q.Clear();
            if (w->ScpInf.nScopeType == SCOPE_R_CONTI)
                q.IN_N_Time(v.data(), t.data(), n);
            else
                q.IN_N_Flags(v.data(), n, f.data());
        }
        w->nBaseCh = used.empty() ? -1 : used[0];
        w->edTitle->setText("a note");
    }
    static void ExpectSameRecording(TScopeALL_F* a, TScopeALL_F* b) {
        EXPECT_EQ(a->ScpInf.nFlag | 2, b->ScpInf.nFlag);
        EXPECT_EQ(a->ScpInf.nScopeSec, b->ScpInf.nScopeSec);
        EXPECT_EQ(a->ScpInf.nScopeType, b->ScpInf.nScopeType);
        EXPECT_EQ(a->ScpInf.nTrigType, b->ScpInf.nTrigType);
        EXPECT_EQ(a->ScpInf.nTrgLevel, b->ScpInf.nTrgLevel);
        EXPECT_EQ(a->ScpInf.nCatchFreqFT, b->ScpInf.nCatchFreqFT);
        EXPECT_EQ(a->ScpInf.nCatchPoins, b->ScpInf.nCatchPoins);
        EXPECT_EQ(a->ScpInf.nH_L_Baud_old, b->ScpInf.nH_L_Baud_old);
        EXPECT_EQ(a->ScpInf.nL_T_Unit, b->ScpInf.nL_T_Unit);
        EXPECT_EQ(a->edTitle->text(), b->edTitle->text());
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const CSCP_CHITEM_II &x = a->Ch[i], &y = b->Ch[i];
            EXPECT_EQ(x.bUsed, y.bUsed);
            if (!x.bUsed) continue;
            EXPECT_EQ(x.nIdx, y.nIdx);
            EXPECT_EQ(x.nChFlag, y.nChFlag);
            EXPECT_EQ(x.dCH_Scaler, y.dCH_Scaler);
            EXPECT_EQ(x.asFormat, y.asFormat);
            EXPECT_EQ(x.asChName, y.asChName);
            const CQueue_Short &p = a->Que[i], &q = b->Que[i];
            ASSERT_EQ(p.Count(), q.Count());
            for (std::int32_t k = 0; k < p.Count(); ++k) {
                auto slot = [k](const CQueue_Short& z) {
                    return (z.WriteIndex() - z.Count() + k + z.Capacity()) % z.Capacity();
                };
                ASSERT_EQ(p.ValueAt(slot(p)), q.ValueAt(slot(q))) << k;
                if (a->ScpInf.nScopeType == SCOPE_R_CONTI)
                    ASSERT_EQ(p.TimeStepAt(slot(p)), q.TimeStepAt(slot(q))) << k;
                else
                    ASSERT_EQ(p.FlagAt(slot(p)), q.FlagAt(slot(q))) << k;
            }
        }
    }
    test::TempDir tmp;
};

TEST_F(ScopeFileTest, RoundTripsKeepEveryField) {
    struct Case {
        const char* name;
        int series, subtype, combo;
        std::vector<int> used;
        bool wide;
        int samples;
    };
    const Case cases[] = {
        {"type 1 with time steps", 1, 0, 0, {0, 1, 2}, false, 300},
        {"type 2 triggered", 1, 0, 1, {0, 1}, false, 300},
        {"type 202 with a 32-bit pair", 4, 0, 4, {0, 1, 2, 3}, true, 300},
        // Longer than the reader's decoding chunks and no multiple of 8.
        {"type 202 long", 4, 0, 4, {0, 1, 2, 3}, false, 9005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScopeALL_F* a = Window(c.series, c.subtype);
        a->cbScopeType->setCurrentIndex(c.combo);
        a->cbScopeTypeChange();
        a->ScpInf.nTrigType = 2;
        a->ScpInf.nTrgLevel = 150;
        a->ScpInf.nCatchFreqFT = 12;
        a->ScpInf.nCatchPoins = 512;
        Record(a, c.samples, c.used, c.wide);
        ASSERT_EQ(a->Que[static_cast<std::size_t>(c.used[0])].Count(), c.samples);
        const std::string file = tmp.file(std::string(c.name).substr(0, 8) + ".scp");
        ASSERT_TRUE(a->SaveScopeFile(file)) << gLastError.get();
        TScopeALL_F* b = Window(c.series, c.subtype);
        ASSERT_TRUE(b->LoadScopeFile(file)) << gLastError.get();
        ExpectSameRecording(a, b);
        EXPECT_EQ(b->windowTitle().toStdString(), b->asBaseCaption + " : " + file);
        EXPECT_EQ(b->ViewHistory.Count(), 0);
    }
}

TEST_F(ScopeFileTest, AnIndependentReaderFindsTheSameValues) {
    TScopeALL_F* a = Window(4);
    Record(a, 121, {0, 2}, false);
    const std::string file = tmp.file("r.scp");
    ASSERT_TRUE(a->SaveScopeFile(file));
    const std::string script = R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
code, ver = struct.unpack_from('<HH', b, 0)
assert (code, ver) == (0x6630, 0x1002)
sid, size, count = struct.unpack_from('<HIH', b, 128)
entries = [struct.unpack_from('<HI', b, 144 + 16 * k) for k in range(count)]
start = dict(entries)
sub, sublen, ch, trig, lvl, n = struct.unpack_from('<HHHHiI', b, start[1] + 16)
assert struct.unpack_from('<H', b, start[15])[0] == 15
out = [str(ch), str(n), str(sub)]
p = start[15] + 16
for c in range(ch):
    vals = struct.unpack_from('<%di' % n, b, p)
    out.append(','.join(str(v) for v in vals[:5]))
    p += 4 * n + (16 - (4 * n) % 16)
p = start[17] + 16
flags = b[p:p + (n + 7) // 8]
out.append(''.join(str((flags[k // 8] >> (k % 8)) & 1) for k in range(10)))
blk = 16 * ((n // 8 + 1) // 16 + 1)
out.append(str(struct.unpack_from('<I', b, start[17] + 2)[0] - 16 - ch * blk))
print(' '.join(out))
)";
    const std::string got = test::RunPython(tmp.file("read.py"), script, {file});
    // 2 channels, 121 samples, sub-flag bit 1, the first samples of CH1 and CH3, CH1's flags.
    EXPECT_EQ(got, "2 121 2 -300,-263,-226,-189,-152 -298,-261,-224,-187,-150 1111011111 0\n");
}

TEST_F(ScopeFileTest, BlockSizes) {
    EXPECT_EQ(FlagBlock(120), 32u);
    EXPECT_EQ(FlagBlock(121), 32u);
    EXPECT_EQ(FlagBlock(512), 80u);
    EXPECT_EQ(FlagBlock(1024), 144u);
    SCOPE_FILE_IN in;
    in.version = std::string(40, 'v');
    const std::vector<std::uint8_t> b = BuildScopeFileV1002(in);
    // No used channel: the note alone in section 2, sections 15 and 17 of 16 bytes.
    ASSERT_EQ(b.size(), 368u + 16 + 16 + 16 + 16);
    EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 48), std::string(32, 'v'));  // cut at 32 bytes
    EXPECT_EQ(b[384], 0);
    EXPECT_EQ(b[385], 0);
    EXPECT_EQ(std::string(b.begin() + 386, b.begin() + 400), std::string(14, '0'));  // empty note: 2 + 14
    EXPECT_EQ(b[400], 15);
    EXPECT_EQ(b[402], 16);
    EXPECT_EQ(b[416], 17);
    EXPECT_EQ(b[418], 16);
}

TEST_F(ScopeFileTest, DamagedFilesLeaveTheRecordingAsItWas) {
    TScopeALL_F* a = Window(4);
    Record(a, 200, {0, 1}, false);
    const std::string good = tmp.file("good.scp");
    ASSERT_TRUE(a->SaveScopeFile(good));
    const std::vector<std::uint8_t> bytes = ReadAll(good);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* step = "";  // the reason the message gives
    };
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 700);
    std::vector<std::uint8_t> badId = bytes;
    badId[224] = 9;  // section 1 is not where the directory says
    std::vector<std::uint8_t> factor0 = bytes;
    factor0[260] = 0;  // nScopeSec 0 on a factor type
    factor0[261] = 0;
    // Section 2 (368..527): the note block at 384, the two channel records at
    // 400 and 464; section 15 from 528 to 2175.
    std::vector<std::uint8_t> channel9 = bytes;
    channel9[400] = 9;
    channel9[464] = 9;
    // A note of 142 bytes runs to 543, past the section; what is read as
    // channel records behind it (zeros here) names no channel.
    std::vector<std::uint8_t> longNote = bytes;
    longNote[384] = 142;
    std::fill(longNote.begin() + 544, longNote.begin() + 2176, 0);
    std::vector<std::uint8_t> type999 = bytes;  // nScopeType
    type999[262] = 999 & 0xFF;
    type999[263] = 999 >> 8;
    const Case cases[] = {
        {"truncated", cut},
        {"wrong section id", badId},
        {"factor 0", factor0},
        {"every channel record names channel 9", channel9, "\n Sec2: CHi CH_N error !\nForm:"},
        {"a note longer than its section", longNote, "\n Read Sec2: Title Text error !\nForm:"},
        {"a scope type the window does not know", type999, "\nUnknown Scope Type: 999 !\nForm:"},
    };
    TScopeALL_F* b = Window(4);
    Record(b, 50, {0}, false);
    const std::string before = tmp.file("before.scp");
    ASSERT_TRUE(b->SaveScopeFile(before));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = tmp.file("bad" + std::to_string(&c - cases) + ".scp");
        std::ofstream(f, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const VIEW_ENTRY view = CurrentView(b->Items());
        EXPECT_FALSE(b->LoadScopeFile(f));
        EXPECT_EQ(gLastError.get().rfind("Load Scope Data File Error !\n\n", 0), 0u) << gLastError.get();
        EXPECT_NE(gLastError.get().find(c.step), std::string::npos) << gLastError.get();
        ASSERT_EQ(b->Que[0].Count(), 50);
        EXPECT_EQ(b->Que[0].ValueAt(49), static_cast<std::int16_t>(49 * 37 - 300));
        EXPECT_EQ(b->Ch[0].bUsed, 1);
        EXPECT_EQ(b->Ch[1].bUsed, 0);
        EXPECT_EQ(b->edTitle->text(), "a note");
        EXPECT_EQ(CurrentView(b->Items()).ch, view.ch);
        const std::string after = tmp.file("after.scp");
        ASSERT_TRUE(b->SaveScopeFile(after));
        EXPECT_EQ(ReadAll(after), ReadAll(before));
    }
    // Through the Open button's route: one message, the load's text in it.
    shown.clear();
    b->OpenChosenFile(tmp.file("bad5.scp"));  // the unknown type
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Load Scope Data File (*.scp) Error !\nLoad Scope Data File Error !\n\n", 0), 0u)
        << shown[0];
    EXPECT_EQ(b->Que[0].Count(), 50);
}

// A file holds the channels that took samples and opens with those alone:
// the type's other channels stay unused and unticked, and a second save is
// the first byte for byte.
TEST_F(ScopeFileTest, AFileHoldsAndOpensWithTheChannelsThatWereRecorded) {
    struct Case {
        const char* name;
        int rate;  // 0 8K, 1 16K, -1 low baud
        std::vector<int> recorded;
        std::vector<int> usedEmpty;  // channels of the type that took no samples
    };
    const Case cases[] = {
        {"8K without CH4", 0, {0, 1, 2}, {}},
        {"low baud, one channel", -1, {1}, {}},
        // 16K sends CH1 and CH3 only.
        {"16K with CH1 and CH3", 1, {0, 2}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScopeALL_F* a = Window(4);
        if (c.rate < 0) {
            a->cbHighBaud->setChecked(false);
            a->cbHighBaudClick();
        } else {
            a->rgHRate->SetItemIndex(c.rate);
            a->cbScopeTypeChange();
        }
        Record(a, 1000, c.recorded, false);
        for (int k : c.usedEmpty) a->Ch[static_cast<std::size_t>(k)].bUsed = 1;
        const std::string first = tmp.file(std::string("first") + c.name[0] + c.name[1] + ".scp");
        const std::string second = tmp.file(std::string("second") + c.name[0] + c.name[1] + ".scp");
        ASSERT_TRUE(a->SaveScopeFile(first));
        const std::vector<std::uint8_t> bytes = ReadAll(first);
        ASSERT_GT(bytes.size(), 245u);
        EXPECT_EQ(bytes[244], c.recorded.size());  // the channel count
        a->tbClearClick();
        ASSERT_TRUE(a->LoadScopeFile(first)) << gLastError.get();
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const bool rec = std::find(c.recorded.begin(), c.recorded.end(), static_cast<int>(k)) != c.recorded.end();
            EXPECT_EQ(a->Ch[k].bUsed, rec ? 1 : 0);
            EXPECT_EQ(a->ckCh[k]->isChecked(), rec);
            EXPECT_EQ(a->Que[k].Count(), rec ? 1000 : 0);
        }
        ASSERT_TRUE(a->SaveScopeFile(second));
        EXPECT_EQ(ReadAll(second), bytes);
    }
}

// A recording's time factor must be one its window can record: a T file
// whose factor reads 30000 (1.2e9 samples a channel) is refused before any
// queue is made, and the window keeps what it shows. The queues of a
// recording that loads hold what it holds, not the whole of its window.
TEST_F(ScopeFileTest, ATimeFactorBeyondWhatTheWindowRecordsIsRefused) {
    TScopeALL_F* a = Window(2);  // T: 40000 samples a factor
    Record(a, 100, {0, 1}, false);
    a->ScpInf.nScopeSec = 400;
    const std::string good = tmp.file("long.scp");
    ASSERT_TRUE(a->SaveScopeFile(good));
    std::vector<std::uint8_t> bytes = ReadAll(good);
    bytes[260] = 30000 & 0xFF;
    bytes[261] = 30000 >> 8;
    const std::string bad = tmp.file("30000.scp");
    std::ofstream(bad, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    {
        CFileObj f(bad);
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        SCOPE_RECORDING rec;
        std::string error;
        ASSERT_FALSE(ScopeFileRecording(std::move(f), rec, &error, "ScopeALL_F"));
        EXPECT_EQ(error.rfind("Setup Scope Queue size Failed : ", 0), 0u) << error;
        EXPECT_NE(error.find("the time factor 30000 is beyond 419"), std::string::npos) << error;
    }
    TScopeALL_F* b = Window(2);
    Record(b, 50, {0}, false);
    EXPECT_FALSE(b->LoadScopeFile(bad));
    EXPECT_EQ(b->ScpInf.nScopeSec, 1);
    EXPECT_EQ(b->Que[0].Count(), 50);
    EXPECT_EQ(b->Ch[1].bUsed, 0);
    // Factor 400 is within what a T window records; its 100 samples take
    // one factor's worth of queue, not 400.
    ASSERT_TRUE(b->LoadScopeFile(good)) << gLastError.get();
    EXPECT_EQ(b->ScpInf.nScopeSec, 400);
    EXPECT_EQ(b->Que[0].Count(), 100);
    EXPECT_EQ(b->Que[0].Capacity(), 40000);
    EXPECT_EQ(b->nQueSize, 40000);
}

// The rate boxes a file ticks show and allow what their clicks would: the
// rate choice exactly with "High Baud rate", fixed with the old scope, the
// low-baud sample time without it; a fixed-rate recording leaves the
// low-baud sample time that Run takes as it was.
TEST_F(ScopeFileTest, RateBoxesSetByAFileShowTheControlsTheyGovern) {
    struct Case {
        const char* name;
        int type;
        std::int16_t hlOld, ltUnit;
        bool highBaud, oldScope;
        const char* sampleTime;  // edLScpTime after the load
    } cases[] = {
        {"low baud at 5 ms", SCOPE_LOW_BAUD, 0, 5, false, false, "5"},
        {"8K", SCOPE_R7_8K, 0, -1, true, false, "5"},
        {"old scope at high baud", SCOPE_R7_OLD, 1, -1, true, true, "5"},
        {"16K after the old scope", SCOPE_R7_16K, 0, -1, true, false, "5"},
        {"old scope at low baud", SCOPE_R7_OLD, 0, 3, false, true, "3"},
        {"8K after the old scope at low baud", SCOPE_R7_8K, 0, -1, true, false, "3"},
    };
    TScopeALL_F* b = Window(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScopeALL_F* a = Window(4);
        a->ScpInf.nScopeType = static_cast<std::int16_t>(c.type);
        a->ScpInf.nH_L_Baud_old = c.hlOld;
        a->ScpInf.nL_T_Unit = c.ltUnit;
        Record(a, 40, {0, 1}, false);
        const std::string file = tmp.file(std::string("rate") + std::to_string(c.type) + c.sampleTime + ".scp");
        ASSERT_TRUE(a->SaveScopeFile(file));
        ASSERT_TRUE(b->LoadScopeFile(file)) << gLastError.get();
        EXPECT_EQ(b->cbHighBaud->isChecked(), c.highBaud);
        EXPECT_EQ(b->ckOldScp->isChecked(), c.oldScope);
        EXPECT_EQ(b->rgHRate->isVisibleTo(b->tsScpOptA2), c.highBaud);
        EXPECT_EQ(b->rgHRate->isEnabled(), !c.oldScope);
        EXPECT_EQ(b->edLScpTime->isVisibleTo(b->tsScpOptA2), !c.highBaud);
        EXPECT_FALSE(b->edLScpTime->isEnabled());
        EXPECT_EQ(b->edLScpTime->text().toStdString(), c.sampleTime);
    }
    // The scope-type change ticks "High Baud rate" and shows the rate choice.
    b->cbScopeType->setCurrentIndex(4);
    b->cbScopeTypeChange();
    EXPECT_TRUE(b->cbHighBaud->isChecked());
    EXPECT_TRUE(b->rgHRate->isVisibleTo(b->tsScpOptA2));
    EXPECT_FALSE(b->edLScpTime->isVisibleTo(b->tsScpOptA2));
}

TEST_F(ScopeFileTest, AFailedSaveLeavesWhatWasThere) {
    TScopeALL_F* a = Window(4);
    Record(a, 100, {0}, false);
    // An unknown extension writes nothing and says so.
    EXPECT_FALSE(a->SaveChosenFile(tmp.file("x.dat")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Don't support this file format!");
    EXPECT_FALSE(std::ifstream(tmp.file("x.dat")).good());
    // A target that cannot be replaced (a folder of that name): the message,
    // the folder and its file as they were, no temporary file left.
    const std::string target = tmp.file("taken.scp");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    std::ofstream(target + "/inside") << "old content";
    EXPECT_FALSE(a->SaveScopeFile(target));
    EXPECT_EQ(gLastError.get().rfind(" Save_Scope_Data_V1002 Error  !\n\n", 0), 0u) << gLastError.get();
    std::ifstream in(target + "/inside");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "old content");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.file("")))
        entries += e.path().filename().string().find("taken.scp.tmp") == 0;
    EXPECT_EQ(entries, 0);
    // A read-only folder, where the rights are kept.
    const std::string dir = tmp.file("ro");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string file = dir + "/old.scp";
    std::ofstream(file) << "old content";
    chmod(dir.c_str(), 0555);
    if (access(dir.c_str(), W_OK) != 0) {
        EXPECT_FALSE(a->SaveScopeFile(file));
        std::ifstream old(file);
        std::stringstream o;
        o << old.rdbuf();
        EXPECT_EQ(o.str(), "old content");
    }
    chmod(dir.c_str(), 0755);
}

TEST_F(ScopeFileTest, ColumnTextOfTwoChannels) {
    TScopeALL_F* a = Window(4);
    Record(a, 3, {0, 1}, false);
    a->Ch[1].nChFlag = CHFLAG_BYADR;
    a->Ch[1].nIdx = 0x3F8012;
    const std::string file = tmp.file("cols.txt");
    shown.clear();
    ASSERT_TRUE(a->SaveChosenFile(file)) << gLastError.get();
    EXPECT_EQ(shown.back(), "Scope Data File Save OK !");
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> lines;
    std::string t = s.str(), line;
    for (std::size_t p = 0; p < t.size();) {
        const std::size_t e = t.find("\r\n", p);
        ASSERT_NE(e, std::string::npos) << "every line ends with CR LF";
        lines.push_back(t.substr(p, e - p));
        p = e + 2;
    }
    ASSERT_EQ(lines.size(), 2u + 2u + 1u + 3u);
    EXPECT_EQ(lines[0], "CH1:Channel 1");
    EXPECT_EQ(lines[1], "CH2: Addr.=0x003F8012");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    for (std::size_t k = 4; k < lines.size(); ++k) EXPECT_EQ(lines[k].size(), 70u) << k;
    EXPECT_EQ(lines[4], std::string(32, ' ') + "CH1" + std::string(32, ' ') + "CH2");
    EXPECT_EQ(std::stoi(lines[5].substr(0, 35)), -300);
    EXPECT_EQ(std::stoi(lines[7].substr(35)), -299 + 2 * 37);
}

TEST_F(ScopeFileTest, SaveButtonWritesTheWorkbookAndTheIniForm) {
    TScopeALL_F* a = Window(4);
    Record(a, 40, {0, 1}, false);
    a->Ch[0].nChFlag = CHFLAG_B32 | CHFLAG_EXTITEM;
    a->Ch[0].dCH_Scaler = 0.016276041666666668;
    // A typed .xls name is written as an Office Open XML workbook under .xlsx.
    shown.clear();
    ASSERT_TRUE(a->SaveChosenFile(tmp.file("rec.XLS"))) << gLastError.get();
    EXPECT_EQ(shown.back(), "Scope Data File Save OK !");
    std::vector<office::WB_READ_SHEET> sheets;
    std::string error;
    ASSERT_TRUE(office::ReadWorkbook(tmp.file("rec.XLSx"), sheets, &error)) << error;
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[1].name, "Channel1");
    EXPECT_EQ(sheets[1].Cell(1, 1), "0xFFFFFED4");  // -300
    EXPECT_EQ(sheets[0].Cell(17, 2), "a note");
    // The developer box writes the INI-text form under the .scp name.
    a->CheckBox4->setChecked(true);
    ASSERT_TRUE(a->SaveChosenFile(tmp.file("ini.scp"))) << gLastError.get();
    CMemIniFile ini(tmp.file("ini.scp"));
    // Each channel's flag and its scale as the INI-text form has it.
    for (int c = 0; c < 2; ++c) {
        const std::string sec = "CH" + std::to_string(c + 1);
        EXPECT_EQ(sheets[0].Cell(19 + 4 * c, 3), c == 0 ? "0x00000006" : "0x00000000");
        EXPECT_EQ(sheets[0].Cell(19 + 4 * c, 4), ini.ReadString(sec, "ChScaler", "")) << sec;
    }
    EXPECT_EQ(sheets[0].Cell(19, 4), "0.0162760416666667");
    EXPECT_EQ(ini.ReadInteger("Header", "FileCode", 0), 26166);
    EXPECT_EQ(ini.ReadInteger("SubHeader", "ScpType", 0), 202);
    EXPECT_EQ(ini.ReadString("CH2", "ChName", ""), "Channel 2");
    EXPECT_EQ(ini.ReadString("CH1Val", "1", "").substr(0, 10), "-300,-263,");
    // It is no binary file: loading it is refused and the window keeps its recording.
    EXPECT_FALSE(a->LoadScopeFile(tmp.file("ini.scp")));
    EXPECT_EQ(a->Que[0].Count(), 40);
}

TEST_F(ScopeFileTest, PrintedPageHoldsCaptionsAndTimeDivisions) {
    struct Case {
        int span;
        int labelsPerRow;
    };
    // A view of one sample and one value (span and range 0) prints like a
    // span and range of 1, with ten time divisions.
    for (const Case& c : {Case{5, 6}, Case{1000, 11}, Case{0, 11}}) {
        SCOPED_TRACE(c.span);
        TScopeALL_F* a = Window(4);
        Record(a, 1200, {0, 1, 2}, false);
        a->Ch[0].nChFlag = CHFLAG_B32;  // CH3 is its upper half
        a->Ch[2].nChFlag = CHFLAG_B32;
        a->Ch[1].nChFlag = CHFLAG_BYADR;
        a->Ch[1].nIdx = 0x212;
        for (CSCP_CHITEM_II& ch : a->Ch) {
            ch.asFormat = "%.3f";
            ch.start = 0;
            ch.end = c.span;
            ch.MaxV = c.span ? 1000 : 0;
            ch.MinV = c.span ? -1000 : 0;
        }
        const std::string pdf = tmp.file("page" + std::to_string(c.span) + ".pdf");
        a->choosePrinter = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            return true;
        };
        shown.clear();
        a->PrintScope();
        EXPECT_TRUE(shown.empty());
        const std::string text = test::RunPython(tmp.file("pdf.py"), R"(
import subprocess, sys
print(subprocess.run(['pdftotext', sys.argv[1], '-'], capture_output=True, text=True).stdout)
)",
                                                 {pdf});
        EXPECT_NE(text.find("CH1 : Channel 1"), std::string::npos) << text;
        EXPECT_NE(text.find("CH2 : 0x0212"), std::string::npos) << text;
        EXPECT_EQ(text.find("CH3 :"), std::string::npos) << text;
        EXPECT_NE(text.find("(ms)"), std::string::npos);
        EXPECT_NE(text.find("(value)"), std::string::npos);
        EXPECT_NE(text.find("a note"), std::string::npos);
        EXPECT_NE(text.find(c.span ? "[CH2]250.000" : "[CH2]0.000"), std::string::npos) << text;
        // Time labels ("%4.1f") of the two printed rows; value labels have three decimals.
        const std::regex label(R"((^|\s)-?\d+\.\d(?=\s|$))");
        const auto n = std::distance(std::sregex_iterator(text.begin(), text.end(), label), std::sregex_iterator());
        EXPECT_EQ(n, 2 * c.labelsPerRow) << text;
    }
}

TEST_F(ScopeFileTest, ValueGridAndQueueDumps) {
    TScopeALL_F* a = Window(4);
    Record(a, 25, {0, 1}, false);
    a->sgVDblClick();
    const QAbstractItemModel* m = a->sgV->model();
    EXPECT_EQ(m->rowCount(), 25 / 10 + 5);
    EXPECT_EQ(m->columnCount(), 11);
    EXPECT_EQ(m->index(0, 0).data().toString(), "pChQue");
    EXPECT_EQ(m->index(1, 0).data().toString(), "1");
    EXPECT_EQ(m->index(1, 1).data().toString(), "[1]-300(-37.5),[2]-299(-74.75),");  // sample 0
    EXPECT_EQ(m->index(2, 1).data().toString().left(8), "[1]70(8.");                 // sample 10
    EXPECT_EQ(m->index(3, 6).data().toString(), "");                                 // past sample 24
    EXPECT_EQ(a->sgTv->model()->index(1, 1).data().toString(), "");
    a->sgVSelectCell(3, 2);
    EXPECT_TRUE(a->sgV->toolTip().startsWith("12\nVal:[1]")) << a->sgV->toolTip().toStdString();

    QTableWidget sgI(10, 4), sgV1(10, 11);
    a->QueInf(&sgI);
    ASSERT_GE(sgI.rowCount(), 36);
    EXPECT_EQ(sgI.item(33, 0)->text(), "======Que Inf()======nScopeType=202");
    EXPECT_TRUE(
        sgI.item(34, 0)->text().startsWith(QString("CH[1] size=%1,data_no=25  CH[2]").arg(a->Que[0].Capacity())));
    EXPECT_TRUE(sgI.item(35, 0)->text().contains("CH[4] pos=")) << sgI.item(35, 0)->text().toStdString();
    a->DumpQueueData(&sgV1);
    EXPECT_EQ(sgV1.rowCount(), a->Que[0].Capacity() / 10 + 5);
    EXPECT_EQ(sgV1.item(0, 1)->text(), "From Head");
    EXPECT_EQ(sgV1.item(3, 0)->text(), "2");
    EXPECT_EQ(sgV1.item(1, 1)->text(), "-300,-299,0,0");
    EXPECT_EQ(sgV1.item(3, 5)->text(), QString("%1,%2,0,0").arg(24 * 37 - 300).arg(24 * 37 - 299));
    EXPECT_EQ(sgV1.item(3, 6), nullptr);
}

TEST_F(ScopeFileTest, FailedExportsSayWhyAndNoSuccess) {
    TScopeALL_F* a = Window(4);
    Record(a, 300, {0}, false);
    const std::string taken = tmp.file("taken");
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    std::ofstream(taken + "/inside") << "old";
    for (auto save : {&TScopeALL_F::SaveBMPTo, &TScopeALL_F::SaveDataTxtTo, &TScopeALL_F::SaveDataOnlyNowTo}) {
        shown.clear();
        EXPECT_FALSE((a->*save)(taken));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(taken), std::string::npos) << shown[0];
        EXPECT_EQ(shown[0].find("Save OK"), std::string::npos);
        EXPECT_TRUE(std::ifstream(taken + "/inside").good());
    }
    // The current display from 100 to 199: 100 lines from sample 100; success shows nothing.
    a->Ch[0].start = 100;
    a->Ch[0].end = 199;
    shown.clear();
    ASSERT_TRUE(a->SaveDataOnlyNowTo(tmp.file("now.txt")));
    EXPECT_TRUE(shown.empty());
    std::ifstream in(tmp.file("now.txt"), std::ios::binary);
    std::string line;
    int lines = 0, first = 0;
    while (std::getline(in, line)) {
        if (++lines == 5) first = std::stoi(line);
    }
    EXPECT_EQ(lines, 4 + 100);
    EXPECT_EQ(first, 100 * 37 - 300);
}

TEST_F(ScopeFileTest, MainWindowRoutesFilesDumpsAndThePopupWindows) {
    TScopeALL_F* a = Window(4);
    Record(a, 30, {0, 1}, false);
    ASSERT_TRUE(a->SaveScopeFile(tmp.file("route.scp")));
    setenv("KIVO_LOCK_DIR", tmp.str().c_str(), 1);
    auto main = std::make_unique<TMain_F>();
    main->showSettingsDialog = [] {};
    int lists = 0, gains = 0;
    main->openParaList = [&](const std::string& f) { lists += f.empty(); };
    main->openGainJog = [&] { ++gains; };
    ConnectScope(*main);
    // Without a scope window the grid click keeps its own stream dump.
    main->debugPages()->QueInf();
    EXPECT_EQ(main->debugPages()->sgI->item(33, 0), nullptr);
    main->OpenAllKindFile(tmp.file("route.scp"));
    TScopeALL_F* form = nullptr;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (auto* f = qobject_cast<TScopeALL_F*>(sub->widget())) form = f;
    ASSERT_TRUE(form);
    ASSERT_EQ(form->Que[1].Count(), 30);
    main->debugPages()->QueInf();
    ASSERT_NE(main->debugPages()->sgI->item(33, 0), nullptr);
    EXPECT_EQ(main->debugPages()->sgI->item(33, 0)->text(), "======Que Inf()======nScopeType=202");
    main->debugPages()->DumpQueueData();
    EXPECT_EQ(main->debugPages()->sgV1->item(0, 1)->text(), "From Head");
    form->muParameterSetting->trigger();
    form->muServoTuning->trigger();
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(gains, 1);
    EXPECT_TRUE(shown.empty()) << shown.front();
    main.reset();
    unsetenv("KIVO_LOCK_DIR");
}

}  // namespace
}  // namespace kivo
