// The frequency-response file in its binary and text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/TextsFixture.h"
#include "tuning/DitFile.h"

namespace kivo {
namespace {

// A measured set: a sweep into a lightly damped plant, sampled at 8000 Hz.
BODE_DS MeasuredSet(int n = 4096) {
    BODE_DS s;
    s.DevId.family = 3;
    s.DevId.series = 4;
    s.DevId.subtype = 7;
    s.nLineId = 1;
    s.nRatedCurrent = 50;
    s.nCH1Idx = 122;
    s.nCH2Idx = 121;
    s.nSizePower = 12;
    s.nCatchPoints = n;
    s.nBodeType = 2;
    s.bAllowMoveMac = 1;
    s.nP231 = 5;
    s.nP232 = 11;
    // This value and the negative one after it show that neither the bytes nor the sign change on
    // the way through a file.
    s.nH100 = 0x1234;
    s.nH101 = -7;
    const char bc[] = "AB12345678901234";
    // Only the 16 characters are copied, not the terminator, so the bar code has to be read with
    // an explicit length.
    std::copy(bc, bc + 16, s.BarCode.begin());
    s.nSampleFrq = 8000;
    s.asSampleTime = "2026/12/29 06:40:00";
    // The values run from -50 to 1250 in steps of 100, all different, so an exchanged slot or a
    // lost sign would show.
    for (int i = 0; i < 14; ++i) s.nGainPar[static_cast<std::size_t>(i)] = 100 * i - 50;
    // The arrays must exist before the loop fills them. EXPECT is used because ASSERT cannot stand
    // in a function that returns a value.
    EXPECT_TRUE(s.InitDataArray(n));
    // A chirp through a lightly damped plant: y is the input, x the response.
    const double fs = 8000, wn = 2 * M_PI * 300, z = 0.1;
    double x1 = 0, v = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / fs;
        // The frequency rises from 10 to 2000 Hz over the record, 0.512 s for 4096 points. The 0.5
        // is there because the phase is the integral of the frequency.
        const double u = 1000 * std::sin(2 * M_PI * (10 * t + 0.5 * (2000 - 10) / (n / fs) * t * t));
        // Eight steps per sample make the integration step 1/64000 s. The speed is updated before
        // the position, which keeps this simple scheme stable for an oscillating plant.
        for (int k = 0; k < 8; ++k) {
            const double a = wn * wn * (u - x1) - 2 * z * wn * v;
            v += a / fs / 8;
            x1 += v / fs / 8;
        }
        s.py[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(u);
        s.px[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(x1);
    }
    // No spectra are computed here; the flag is set by hand, and the band and resonances compared
    // later come from loading.
    s.bReady = 1;
    return s;
}

// A file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
void Put(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends as they are, so a changed text differs from the good one only
    // where the test edited it.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}
// Overwrites four bytes in place, low byte first: 3000 becomes B8 0B 00 00. The string must
// already reach past at + 3.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// Files live in the fixture's own folder, and a name used again replaces the earlier file, as
// bad.dit does for each case.
class DitFileTest : public test::TextsTest {
protected:
    std::string File(const char* name) { return dir.file(name); }
    // Every field the file carries.
    static void ExpectSameFile(const BODE_DS& a, const BODE_DS& b, bool text) {
        EXPECT_EQ(a.DevId.family, b.DevId.family);
        EXPECT_EQ(a.DevId.series, b.DevId.series);
        EXPECT_EQ(a.DevId.subtype, b.DevId.subtype);
        EXPECT_EQ(a.nRatedCurrent, b.nRatedCurrent);
        EXPECT_EQ(a.nCH1Idx, b.nCH1Idx);
        EXPECT_EQ(a.nCH2Idx, b.nCH2Idx);
        EXPECT_EQ(a.nSizePower, b.nSizePower);
        EXPECT_EQ(a.nCatchPoints, b.nCatchPoints);
        EXPECT_EQ(a.nBodeType, b.nBodeType);
        EXPECT_EQ(a.nP231, b.nP231);
        EXPECT_EQ(a.nP232, b.nP232);
        EXPECT_EQ(a.nH100, b.nH100);
        EXPECT_EQ(a.nH101, b.nH101);
        EXPECT_EQ(std::string(a.BarCode.data(), 16), std::string(b.BarCode.data(), 16));
        EXPECT_EQ(a.nSampleFrq, b.nSampleFrq);
        EXPECT_EQ(a.asSampleTime, b.asSampleTime);
        EXPECT_EQ(a.nGainPar, b.nGainPar);
        EXPECT_EQ(a.px, b.px);
        EXPECT_EQ(a.py, b.py);
        // These two flags are compared for the text form only, so callers pass false after loading
        // the binary form.
        if (text) {
            EXPECT_EQ(a.bAllowMoveMac, b.bAllowMoveMac);
            EXPECT_EQ(a.bDataBad, b.bDataBad);
        }
    }
};

// Both forms into the A and the B line: the same set, the same band and resonances.
TEST_F(DitFileTest, BothFormsRoundTripIntoEitherLine) {
    BODE_DS a = MeasuredSet();
    // A value other than 0 gives the text form's flag something to carry.
    a.bDataBad = 1;
    ASSERT_TRUE(WriteDitFile(File("m.dit"), a, "KIVO-Soft V9.99 of a long version text"));
    // The samples take 4096 * 2 * 4 = 32768 bytes, which leaves 720 for everything else.
    EXPECT_EQ(Bytes(File("m.dit")).size(), 33488u);
    ASSERT_TRUE(WriteDitText(File("t.dit"), a));
    BODE_DS lineA, lineB;
    lineA.nLineId = 1;
    // The set was written with line number 1, so a 2 that is still there after loading cannot have
    // come from the file.
    lineB.nLineId = 2;
    ASSERT_TRUE(LoadDitFile(File("m.dit"), lineA)) << gLastError.get();
    ASSERT_TRUE(LoadDitFile(File("t.dit"), lineB)) << gLastError.get();
    ExpectSameFile(a, lineA, false);
    ExpectSameFile(a, lineB, true);
    EXPECT_EQ(lineA.nLineId, 1) << "the line number is the target's";
    EXPECT_EQ(lineB.nLineId, 2);
    // MeasuredSet fills only nSampleFrq; the rate the analysis works with has to match it after
    // loading.
    EXPECT_EQ(lineA.nSampleRate, 8000);
    EXPECT_TRUE(lineA.bReady && lineB.bReady);
    // The source set was never analysed, so the two loaded lines are compared with each other.
    EXPECT_EQ(lineA.nS, lineB.nS);
    EXPECT_EQ(lineA.nE, lineB.nE);
    EXPECT_EQ(lineA.dResFrq, lineB.dResFrq);
    EXPECT_EQ(lineA.dResMag, lineB.dResMag);
    // The header's version text is cut to 32 bytes.
    EXPECT_EQ(Bytes(File("m.dit")).substr(16, 32), std::string("KIVO-Soft V9.99 of a long versio"));
}

// Damaged and foreign files are refused; the line keeps its data.
TEST_F(DitFileTest, BadFilesLeaveTheLineAsItWas) {
    const BODE_DS a = MeasuredSet();
    ASSERT_TRUE(WriteDitFile(File("good.dit"), a, "v"));
    const std::string good = Bytes(File("good.dit"));
    BODE_DS line = MeasuredSet(1024);
    ASSERT_TRUE(LoadDitFile(File("good.dit"), line));
    // This snapshot is the state that every refused load below has to leave unchanged.
    const BODE_DS before = line;
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;  // part of the binary reader's text (checked through ReadDitFile)
    };
    // The cut falls in the samples at the end of the file, so the earlier sections still read well
    // and section 4 is the one that fails.
    std::string truncated = good.substr(0, good.size() - 100);
    std::string parCode = good;
    Put16(parCode, 0, 0x6A21);  // another file of the container (a renamed .par)
    std::string many = good;
    // The 16-bit word at 134 is the number of sections.
    Put16(many, 134, 11);
    std::string count3 = good;
    // 3000 is not a power of two.
    Put32(count3, 224 + 36, 3000);
    std::string countBig = good;
    // 2^23 is a power of two, but its samples would need 64 MiB, far more than the file has. The
    // count is changed at both offsets so that the two agree.
    Put32(countBig, 224 + 36, 1 << 23);
    Put32(countBig, 368 + 52, 1 << 23);
    std::string past = good;
    // Entries of 16 bytes start at 144, and the begin address lies 2 bytes into each. This address
    // is 15 below the largest signed 32-bit number, so adding a section length to it in that type
    // would overflow.
    Put32(past, 144 + 16 * 4 + 2, 0x7FFFFFF0);
    const Case cases[] = {
        {"truncated", truncated, "Read Sec4 : Data error !"},
        {"renamed .par", parCode, "Read File Code error !"},
        {"eleven sections", many, "Read Sec0 : Sec. No. error !"},
        {"3000 points", count3, "Read Sec1 : nCatchPoints error !"},
        {"2^23 points", countBig, "Read Sec1 : nCatchPoints error !"},
        {"offset past the end", past, "Seek fp of Sec4 to Sec. begin addr. Error !"},
        {"empty", "", "Read File Code error !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(File("bad.dit"), c.bytes);
        BODE_DS scratch;
        // ReadDitFile is called directly because its exact reason is lost in LoadDitFile, which
        // ends with the text reader's message for a file that neither form accepts.
        EXPECT_FALSE(ReadDitFile(File("bad.dit"), scratch));
        EXPECT_EQ(gLastError.get(), std::string("Read System Analysis File Failed! \n") + c.text);
        EXPECT_FALSE(scratch.bReady);
        EXPECT_FALSE(LoadDitFile(File("bad.dit"), line));
        EXPECT_EQ(gLastError.get(), "Open_SysDisFile_V1001() Failed! :\nUnknow file format!");
        EXPECT_TRUE(line.bReady);
        EXPECT_EQ(line.px, before.px);
        EXPECT_EQ(line.nE, before.nE);
    }
}

TEST_F(DitFileTest, TextFormRefusals) {
    const BODE_DS a = MeasuredSet(16);
    ASSERT_TRUE(WriteDitText(File("t.dit"), a));
    const std::string good = Bytes(File("t.dit"));
    // Replaces the first match in a fresh copy of the good text. EXPECT does not stop the lambda,
    // so a missing text is reported first and then replace throws out_of_range.
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // A null reason means that only the fixed first line of the message is checked. Each case
    // changes one spot: 12 is no power of two, the longer bar code has 17 characters, and 1.2.3
    // begins like a valid number.
    const Case cases[] = {
        {"old version", edit("FileVer=4098", "FileVer=4097"),
         "This is an old version format of file, it can't be open!"},
        {"other code", edit("FileCode=27184", "FileCode=27185"), "Unknow file format!"},
        {"missing data line", edit("0000000003=", "x="), nullptr},
        {"bad number", edit("0000000005=      ", "0000000005=  1.2.3"), nullptr},
        {"count not a power of two", edit("CatchPoints=16", "CatchPoints=12"), nullptr},
        {"bar code too long", edit("Barcode=AB12345678901234", "Barcode=AB123456789012345"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(File("bad.dit"), c.text);
        BODE_DS s;
        EXPECT_FALSE(Open_SysDisFile_V1001(File("bad.dit"), s));
        EXPECT_EQ(gLastError.get().rfind("Open_SysDisFile_V1001() Failed! :\n", 0), 0u) << gLastError.get();
        if (c.reason) EXPECT_EQ(gLastError.get(), std::string("Open_SysDisFile_V1001() Failed! :\n") + c.reason);
        EXPECT_FALSE(s.bReady);
        EXPECT_TRUE(s.px.empty()) << "the set stays empty";
    }
    // Without BodeType the type is 1.
    Put(File("nt.dit"), edit("BodeType=2\n", ""));
    BODE_DS s;
    ASSERT_TRUE(Open_SysDisFile_V1001(File("nt.dit"), s)) << gLastError.get();
    // The set was written with type 2, so the 1 must be the reader's default.
    EXPECT_EQ(s.nBodeType, 1);
}

// A save that fails keeps the old file; a set whose count exceeds its arrays is not written.
TEST_F(DitFileTest, FailedSaveKeepsTheOldFile) {
    BODE_DS a = MeasuredSet(64);
    ASSERT_TRUE(WriteDitFile(File("keep.dit"), a, "v"));
    const std::string old = Bytes(File("keep.dit"));
    // 128 is a valid count in itself, but the arrays hold 64 points, so writing that many would
    // read past their end.
    a.nCatchPoints = 128;  // more than the set holds
    EXPECT_FALSE(WriteDitFile(File("keep.dit"), a, "v"));
    // The failure comes only at section 4, so the old file stays whole only if the new contents do
    // not go straight into it.
    EXPECT_EQ(gLastError.get(), "Write System Analysis File Failed! \nSec[4] Data write error !");
    EXPECT_FALSE(WriteDitText(File("keep.dit"), a));
    EXPECT_EQ(Bytes(File("keep.dit")), old);
    // With the count right again, the missing folder is the only cause left for the next failure.
    a.nCatchPoints = 64;
    EXPECT_FALSE(WriteDitFile(dir.file("no/such/folder/x.dit"), a, "v"));
    EXPECT_EQ(gLastError.get().rfind("Write System Analysis File Failed! \nWrite Parameter File Init Failed !", 0), 0u);
}

}  // namespace
}  // namespace kivo
