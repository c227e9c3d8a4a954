// The data-file container: every header form of parameter files, the scope
// file readers, the model information block, the directory search, and the
// refusal of damaged files (cut, corrupted, randomly mutated) with the
// failing step's text and without reading past the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "params/FileObj.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Little-endian writer of fixture files.
struct W {
    // Bytes written so far. Its size doubles as the current file offset, which to(), pad16() and
    // the section directories rely on.
    Bytes b;
    // Every writer returns *this so that a fixture reads as one chain in file order.
    W& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // The low byte goes first: 0x6730 becomes 0x30, 0x67. Tests that patch single bytes, or look
    // at b[1] for the high byte of the code, depend on this order.
    W& u16(std::uint16_t v) { return u8(v & 0xFF).u8(static_cast<std::uint8_t>(v >> 8)); }
    W& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(static_cast<std::uint16_t>(v >> 16)); }
    // The bits are copied into an integer and shifted out, so the byte order in the file does not
    // depend on the host. This needs a 64-bit double.
    W& f64(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    W& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Moves to an absolute offset by filling with zeros. It never shortens the buffer: if the
    // fields before it already run past off, the EXPECT_LE fails and the bytes stay, which exposes
    // a fixture whose layout no longer fits.
    W& to(std::size_t off) {
        EXPECT_LE(b.size(), off);
        if (b.size() < off) b.resize(off, 0);
        return *this;
    }
    // A size that is already a multiple of 16 still gains 16 zeros: 420 grows to 432, but 432
    // grows to 448.
    W& pad16() { return zeros(16 - b.size() % 16); }  // 16 * (floor(x / 16) + 1)
    // Writes a 16-bit length, the characters without a terminator, then zeros. The padding follows
    // the same rule as pad16() but counts from the start of this text, not of the file: "T" takes
    // 2 + 1 + 13 = 16 bytes, while 14 characters fill 16 exactly and so take 32.
    W& text(const std::string& s) {
        u16(static_cast<std::uint16_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return zeros(16 - (s.size() + 2) % 16);
    }
    W& bytes(const Bytes& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    std::size_t size() const { return b.size(); }
    // Patches a u32 at an offset already written.
    void put32(std::size_t off, std::uint32_t v) {
        // There is no bounds check, so all four bytes from off must have been written before. The
        // sectioned fixtures write zero placeholders for this.
        for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

// Neighbouring bytes differ (0xA0, 0xA1, ...), so a block read from a shifted offset cannot
// compare equal.
Bytes ModelInfo() {
    Bytes m(kModelInfoSize);
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(0xA0 + i);
    return m;
}

// Two visible groups (3 and 2 parameters) and one hidden group (1).
const std::vector<std::uint32_t> kCaps = {3, 2, 1};
// Must stay the sum of kCaps (3 + 2 + 1), because the fixtures size their parameter areas with it.
constexpr std::uint32_t kParams = 6;

// There is no 128-byte header here. The fixed fields take 8 bytes and the group sizes 12, so P0-00
// lies at 20. With 2 bytes per parameter the values end at 8 + 12 + 12 = 32, where the model block
// starts.
Bytes ParFormA() {
    W w;
    w.u16(0x2319).u16(0x0001).u16(2).u16(1);
    for (auto c : kCaps) w.u32(c);
    w.u16(1207);  // P0-00
    w.to(8 + 4 * kCaps.size() + 2 * kParams).bytes(ModelInfo()).zeros(16);
    return w.b;
}

// Form B (version 0x1002) with sub-header length 256.
Bytes ParFormB() {
    W w;
    w.u16(0x6730).u16(0x1002).u16(0x55).u32(0x30004).u16(3).to(128);
    // The sub-header starts at 128, with its length at 130. The two 32-bit versions carry extra
    // high bits on purpose: of 0x70003E9 the reader is expected to keep 0x3E9, so a test would
    // notice if the upper half leaked in.
    w.u16(1).u16(256).u32(0x70003E9).u32(0x80004B0).to(256);
    w.u16(2).u16(1);
    for (auto c : kCaps) w.u32(c);
    w.to(128 + 256);
    // Parameters take 6 bytes each here. They start at 128 + 256 = 384 and end at 420; padding
    // moves the model block to 432.
    w.zeros(6 * kParams).pad16().bytes(ModelInfo()).zeros(16);
    return w.b;
}

// Form E: code 0x231A (or 0x6730 of an unknown version), sub-header length 200.
Bytes ParFormE(std::uint16_t code, std::uint16_t version, std::uint16_t subFlag) {
    W w;
    w.u16(code).u16(version).u32(0x30001).u16(1).to(128);
    w.u16(subFlag).u16(200).to(256);
    w.u16(2).u16(1);
    for (auto c : kCaps) w.u32(c);
    // The parameter values begin where the stated sub-header length ends, at 128 + 200 = 328, so
    // the first one is P0-00.
    w.to(128 + 200).u16(1105);
    w.to(128 + 200 + 16).bytes(ModelInfo());
    // This second version value lies at 396 and is the one expected in nCfgVer. The model block
    // starts at 344, so it may be at most 52 bytes long, or to() reports an overlap.
    w.to(180 + 200 + 16).u16(1234).zeros(16);
    return w.b;
}

// Sectioned parameter file (0x1003 form C, 0x1005 form D) with sections
// 1, 2, 7 and 13; `withSection7` false leaves section 7 out.
Bytes ParSectioned(std::uint16_t version, bool withSection7 = true) {
    const bool d = version == 0x1005;
    std::vector<std::uint16_t> ids = {1, 2, 13};
    // Inserting before the last element keeps the ids ascending: 1, 2, 7, 13. The test expects
    // SecID in this order.
    if (withSection7) ids.insert(ids.begin() + 2, 7);
    W w;
    w.u16(0x6730).u16(version).u16(0x77).u32(0x30005).u16(2).to(128);
    // These 16 bytes (section 0) put the section count at offset 134 and the first directory entry
    // at 144. The corruption test patches both by these numbers.
    w.u16(0).u32(0).u16(static_cast<std::uint16_t>(ids.size())).zeros(8);
    const std::size_t dir = w.size();
    // Each entry is 16 bytes: the id, a start address of zero to be filled in later, and 10 unused
    // bytes.
    for (auto id : ids) w.u16(id).u32(0).zeros(10);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // This must come before the section is appended, since the current size is its start
        // address. The + 2 skips the id within entry k; with four entries the first section starts
        // at 144 + 4 * 16 = 208.
        w.put32(dir + 16 * k + 2, static_cast<std::uint32_t>(w.size()));
        W body;
        switch (ids[k]) {
        case 1:
            // Both variants of this body come to 128 bytes, and the 144 stored here is that plus
            // the 16-byte section header. The test expects the same 144 in nSubHeaderLen and
            // nSubHeaderTotalLen.
            body.u32(1).u32(144).u32(0x1003EB).u32(0x1004B1);
            if (d)
                body.u16(2).zeros(110);
            else
                body.zeros(112);
            break;
        case 2:
            if (d) {
                // The three leading counts are visible, semi-hidden and hidden groups, one of
                // each, and each size is preceded by its group index. The other version has two
                // counts and bare 32-bit sizes.
                body.u16(1).u16(1).u16(1).zeros(10);
                for (std::size_t g = 0; g < kCaps.size(); ++g)
                    body.u16(static_cast<std::uint16_t>(g)).u16(static_cast<std::uint16_t>(kCaps[g]));
            } else {
                body.u16(2).u16(1);
                for (auto c : kCaps) body.u32(c);
            }
            break;
        case 7: body.bytes(ModelInfo()); break;
        default: body.zeros(4 * kParams); break;
        }
        // The stored size covers header and body but not the padding behind it. Section 13 thus
        // states 16 + 24 = 40 bytes and occupies 48, a figure the opening-failure test counts back
        // from the end of the file.
        w.u16(ids[k]).u32(static_cast<std::uint32_t>(16 + body.size())).zeros(10).bytes(body.b).pad16();
    }
    return w.b;
}

// Scope channel record of the forms before 0x1002.
void Channel1001(W& w, std::uint16_t ch) {
    // The fixed part is 16 bytes, and each of the two short texts pads to 16, so a channel takes
    // 48. The values depend on ch, so channels read in the wrong order would show.
    w.u16(ch).u16(static_cast<std::uint16_t>(40 + ch)).u32(0xF0 + ch).f64(0.5 * ch);
    w.text("%8.2f").text("Speed " + std::to_string(ch));
}

// Scope file 0x6630 version 0x1001: two channels of 8 samples with time stamps.
Bytes Scp1001() {
    W w;
    w.u16(0x6630).u16(0x1001).u32(0x30004).u16(9).to(128);
    // From offset 128 on, the channel count lies at 132 and the sample count at 140; the
    // corruption test patches both, and also the title length at 256.
    w.u16(1).u16(128).u16(2).u16(3).u32(0x12345678).u32(8).u16(1000).u16(8);
    w.u16(10).u16(1).u16(30).u16(40).to(256);
    w.text("Fourteen chars");  // 2 + 14 = 16: 32 bytes
    Channel1001(w, 1);
    Channel1001(w, 2);
    for (int c = 0; c < 2; ++c) {
        // Samples are negative and stored in 16 bits, so -107 is written as 0xFF95. Reading them
        // unsigned would give 65429 instead.
        for (int j = 0; j < 8; ++j) w.u16(static_cast<std::uint16_t>(-(100 * c + j)));
        w.zeros(16);  // 8 samples of 16 bits: 16 bytes, then 16 of padding
        for (int j = 0; j < 8; ++j) w.u32(static_cast<std::uint32_t>(1000 * c + j));
        w.pad16();
    }
    return w.b;
}

Bytes Scp6528() {
    W w;
    w.u16(0x6528).u16(0).u32(0x30002).u16(4).to(128);
    // The header announces 100 samples, but none are written behind the channel record. The file
    // must still open, with Data left empty.
    w.u16(0).u16(128).u16(1).u16(1).u32(5).u32(100).u16(500).u16(100).to(256);
    w.text("Thirteen char");  // 2 + 13 = 15: 16 bytes
    Channel1001(w, 3);
    return w.b;
}

// Scope file version 0x1002: sections 1, 2, 3 (passed over), 15 and 17 with
// one channel of 10 samples.
Bytes Scp1002(std::uint16_t code = 0x6630) {
    const std::vector<std::uint16_t> ids = {1, 2, 3, 15, 17};
    W w;
    w.u16(code).u16(0x1002).u32(0x30008).u16(7).to(128);
    w.u16(0).u32(0).u16(static_cast<std::uint16_t>(ids.size())).zeros(8);
    const std::size_t dir = w.size();
    for (auto id : ids) w.u16(id).u32(0).zeros(10);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        w.put32(dir + 16 * k + 2, static_cast<std::uint32_t>(w.size()));
        W body;
        switch (ids[k]) {
        case 1:
            body.u16(1).u16(128).u16(1).u16(2).u32(77).u32(10).u16(4000).u16(10);
            body.u16(1).u16(0).u16(2).u16(3).zeros(100);
            break;
        case 2:
            body.text("T");
            body.u16(4).u16(0).u32(0xABCD).f64(0.25).u32(0x2001).zeros(12);
            body.text("%6.3f").text("Torque");
            break;
        // The 8-byte body leaves the next section at offset 488, which is not a multiple of 16.
        // Start addresses therefore have to come from the directory, not from rounding.
        case 3: body.u32(0xFFFFFFFF).u32(0xFFFFFFFF); break;
        case 15:
            // Values below -32768 need all 32 bits, so a reader that took 16-bit samples here
            // would fail the comparison.
            for (int j = 0; j < 10; ++j) body.u32(static_cast<std::uint32_t>(-70000 - j));
            body.pad16().zeros(16);
            break;
        case 17: body.u8(0xA5).u8(0x02).zeros(14); break;  // 10 marks: 2 bytes + 14
        }
        // Nothing is padded after the body, unlike in ParSectioned. Padding belongs to the bodies
        // themselves and is included in the stored size.
        w.u16(ids[k]).u32(static_cast<std::uint32_t>(16 + body.size())).zeros(10).bytes(body.b);
    }
    return w.b;
}

class FileObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files.
        // Each test creates the directory and TearDown removes it with everything in it.
        dir_ = fs::temp_directory_path() / ("kivo_fileobj_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The extension in name matters: it decides which reader CFileObj chooses. Writing the same
    // name again replaces the earlier file.
    std::string Write(const Bytes& b, const std::string& name) {
        const std::string p = (dir_ / name).string();
        // The temporary stream is destroyed at the end of this statement, so the data is flushed
        // and the file closed before the path is handed to a reader.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return p;
    }
    fs::path dir_;
};

// The same sizes as kCaps, but signed, because comparing vectors requires the element type of
// GrpCap.
std::vector<std::int32_t> Caps() { return {3, 2, 1}; }

TEST_F(FileObjTest, ParameterHeaderForms) {
    {
        CFileObj f(Write(ParFormA(), "a.par"));
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        EXPECT_EQ(f.asFormatDesc, "Parameter File of PAR Format");
        EXPECT_EQ(f.nDeviceType, 0x30002u);  // whatever the drive was
        EXPECT_EQ(f.nSubType, 0);
        EXPECT_EQ(f.nSubFlag, 1u);
        EXPECT_EQ(f.nParaVer, 1207);
        EXPECT_EQ(f.nCfgVer, 1207);
        EXPECT_EQ(f.GrpCap, Caps());
        EXPECT_EQ(f.GetHeaderSize(), 4);
        EXPECT_EQ(f.GetSubHeaderSize(), 4 * 3 + 4);
    }
    {
        CFileObj f(Write(ParFormB(), "b.par"));
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        EXPECT_EQ(f.nMainHeaderFlag, 0x55);
        EXPECT_EQ(f.nDeviceType, 0x30004u);
        EXPECT_EQ(f.nSubType, 3);
        EXPECT_EQ(f.nSubHeaderLen, 256);
        EXPECT_EQ(f.nCfgVer, 0x3E9);  // low 16 bits
        EXPECT_EQ(f.nParaVer, 0x4B0);
        EXPECT_EQ(f.nVisibleGrp, 2);
        EXPECT_EQ(f.nHiddenGrp, 1);
        EXPECT_EQ(f.GrpCap, Caps());
        EXPECT_EQ(f.GetHeaderSize(), 128);
        EXPECT_EQ(f.GetSubHeaderSize(), 256);
    }
    for (std::uint16_t version : {0x1003, 0x1005}) {
        CFileObj f(Write(ParSectioned(version), "c.par"));
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        EXPECT_EQ(f.nMainHeaderFlag, 0x77);
        EXPECT_EQ(f.nDeviceType, 0x30005u);
        EXPECT_EQ(f.nSubType, 2);
        EXPECT_EQ(f.nSecNo, 4);
        EXPECT_EQ(f.SecID, (std::vector<std::uint16_t>{1, 2, 7, 13}));
        EXPECT_EQ(f.nSubFlag, 1u);
        EXPECT_EQ(f.nSubHeaderLen, 16 + 128);  // the size of section 1
        EXPECT_EQ(f.nSubHeaderTotalLen, 144u);
        EXPECT_EQ(f.nCfgVer, 0x3EB);
        EXPECT_EQ(f.nParaVer, 0x4B1);
        EXPECT_EQ(f.GrpCap, Caps());
        EXPECT_EQ(f.nAxisNo, version == 0x1005 ? 2 : 0);
        EXPECT_EQ(f.nSemiHiddenGrp, version == 0x1005 ? 1 : 0);
        EXPECT_EQ(f.nHiddenGrp, 1);
        EXPECT_EQ(f.nVisibleGrp, version == 0x1005 ? 1 : 2);
        std::uint32_t start = 0;
        ASSERT_TRUE(f.FindSection(13, start));
        EXPECT_EQ(start, f.SecAddr[3]);
        // A failed lookup must also leave its text in gLastError, which the next line reads.
        EXPECT_FALSE(f.FindSection(9, start));
        EXPECT_EQ(gLastError.get(), "Not found Para. File Section 9 !");
    }
    // Form E: code 0x231A, and 0x6730 of a version no other form reads.
    for (std::uint16_t code : {0x231A, 0x6730}) {
        CFileObj f(Write(ParFormE(code, 0x1004, 1), "e.par"));
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        EXPECT_EQ(f.nDeviceType, 0x30001u);
        EXPECT_EQ(f.nSubType, 1);
        EXPECT_EQ(f.nSubHeaderLen, 200);
        EXPECT_EQ(f.GrpCap, Caps());
        EXPECT_EQ(f.nParaVer, 1105);
        EXPECT_EQ(f.nCfgVer, 1234);
        EXPECT_EQ(f.GetSubHeaderSize(), 200);
    }
    // Without definitions the legacy form reads nothing behind P0-00.
    Bytes noDefs = ParFormE(0x231A, 0, 0);
    // The cut leaves just the two bytes of P0-00 behind the sub-header. With a sub-flag of 0 the
    // file must open all the same, and nCfgVer then holds 0xFFFF instead of a value from the file.
    noDefs.resize(128 + 200 + 2);
    CFileObj f(Write(noDefs, "e0.par"));
    ASSERT_TRUE(f.bOpen) << gLastError.get();
    EXPECT_EQ(f.nCfgVer, 0xFFFF);
}

TEST_F(FileObjTest, ModelInformationOfEachForm) {
    const std::vector<std::pair<const char*, Bytes>> files = {{"A", ParFormA()},
                                                              {"B", ParFormB()},
                                                              {"C", ParSectioned(0x1003)},
                                                              {"D", ParSectioned(0x1005)},
                                                              {"E", ParFormE(0x231A, 0, 1)}};
    for (const auto& [name, bytes] : files) {
        CFileObj f(Write(bytes, std::string(name) + ".par"));
        ASSERT_TRUE(f.bOpen) << name << gLastError.get();
        std::uint8_t buf[kModelInfoSize] = {};
        ASSERT_TRUE(f.ReadModelInfo(buf)) << name << ": " << gLastError.get();
        EXPECT_EQ(Bytes(buf, buf + kModelInfoSize), ModelInfo()) << name;
    }
    CFileObj closed;
    std::uint8_t buf[kModelInfoSize];
    EXPECT_FALSE(closed.ReadModelInfo(buf));
    EXPECT_EQ(gLastError.get(), "File Header Not Init Ok!");

    // A file without section 7 is still a valid parameter file. Only the request for the model
    // block fails.
    CFileObj no7(Write(ParSectioned(0x1003, false), "no7.par"));
    ASSERT_TRUE(no7.bOpen);
    EXPECT_FALSE(no7.ReadModelInfo(buf));
    EXPECT_EQ(gLastError.get(), "Not found Para. File Section 7 !");

    // The block must lie wholly inside the file.
    Bytes cut = ParFormB();
    // Removes the 16 trailing zeros and the last 10 bytes of the block. Opening does not read that
    // far, so the damage surfaces only in ReadModelInfo.
    cut.resize(cut.size() - 16 - 10);
    CFileObj f(Write(cut, "cut.par"));
    ASSERT_TRUE(f.bOpen);
    EXPECT_FALSE(f.ReadModelInfo(buf));
    EXPECT_EQ(gLastError.get(), "Model Information read error!");
}

TEST_F(FileObjTest, ScopeFiles) {
    {
        CFileObj f(Write(Scp1001(), "s.scp"));
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        EXPECT_EQ(f.asFormatDesc, "Scope File of SCP Format");
        EXPECT_EQ(f.nDeviceType, 0x30004u);
        EXPECT_EQ(f.nMachineType, 9);
        EXPECT_EQ(f.nChNo, 2);
        EXPECT_EQ(f.nTrigType, 3);
        EXPECT_EQ(f.nTrigLevel, 0x12345678u);
        EXPECT_EQ(f.nDataNo, 8u);
        EXPECT_EQ(f.nCatchFreq, 1000);
        EXPECT_EQ(f.ScpSec[3], 40);
        EXPECT_EQ(f.asTitle, "Fourteen chars");
        ASSERT_EQ(f.ChItems.size(), 2u);
        EXPECT_EQ(f.ChItems[1].nCH_N, 2);
        EXPECT_EQ(f.ChItems[1].nIdx, 42);
        EXPECT_EQ(f.ChItems[1].nChFlag, 0xF2u);
        EXPECT_EQ(f.ChItems[1].dScale, 1.0);
        EXPECT_EQ(f.ChItems[1].asFormat, "%8.2f");
        EXPECT_EQ(f.ChItems[1].asName, "Speed 2");
        ASSERT_EQ(f.Data.size(), 2u);
        EXPECT_EQ(f.Data[1][7], -107);  // 16-bit samples are signed
        ASSERT_EQ(f.TimeStamp.size(), 2u);
        EXPECT_EQ(f.TimeStamp[1][7], 1007u);
    }
    {
        CFileObj f(Write(Scp6528(), "old.scp"));
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        EXPECT_EQ(f.asTitle, "Thirteen char");
        ASSERT_EQ(f.ChItems.size(), 1u);
        EXPECT_EQ(f.ChItems[0].asName, "Speed 3");
        EXPECT_TRUE(f.Data.empty());
        EXPECT_EQ(f.GetHeaderSize(), 128);
    }
    for (std::uint16_t code : {0x6529, 0x6630}) {
        CFileObj f(Write(Scp1002(code), "new.scp"));
        ASSERT_TRUE(f.bOpen) << gLastError.get();
        EXPECT_EQ(f.nSecNo, 5);
        EXPECT_EQ(f.nDataNo, 10u);
        EXPECT_EQ(f.asTitle, "T");
        ASSERT_EQ(f.ChItems.size(), 1u);
        EXPECT_EQ(f.ChItems[0].nCH_N, 4);
        EXPECT_EQ(f.ChItems[0].nIdx_32bit, 0x2001u);
        EXPECT_EQ(f.ChItems[0].dScale, 0.25);
        EXPECT_EQ(f.ChItems[0].asName, "Torque");
        ASSERT_EQ(f.Data.size(), 1u);
        EXPECT_EQ(f.Data[0][9], -70009);
        ASSERT_EQ(f.BoolMark.size(), 1u);
        // 0xA5 then bits 0-1 of 0x02: marks from bit 0 upwards.
        EXPECT_EQ(f.BoolMark[0], (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 1, 0, 1, 0, 1}));
        // This form has no fixed header size to report, so the call yields 0 and sets an error
        // text although the file itself opened.
        EXPECT_EQ(f.GetHeaderSize(), 0);
        EXPECT_EQ(gLastError.get(), "Unknown File Format!");
    }
}

TEST_F(FileObjTest, OpeningFailuresAreFramed) {
    const std::string missing = (dir_ / "none.par").string();
    CFileObj f;
    EXPECT_FALSE(f.Open(missing));
    // The two spaces are intended: the frame is "Open " + description + " Failed!", and for a file
    // that cannot be accessed the description is empty.
    EXPECT_EQ(gLastError.get(), "Open  Failed!\nCan't access File\nForm:" + missing);
    EXPECT_FALSE(f.bOpen);
    EXPECT_EQ(f.GetHeaderSize(), 0);
    EXPECT_EQ(gLastError.get(), "File not yet oepn!");

    struct Case {
        const char* name;
        Bytes bytes;
        const char* desc;
        std::string text;
    };
    Bytes badSection = ParSectioned(0x1003);
    // Section 13 is the last one and occupies 48 bytes, so this is the low byte of the id in its
    // header. The directory still says 13. The mismatch is noticed after the 16-byte header has
    // been read, hence the expected position of size - 32.
    badSection[badSection.size() - 48] = 14;  // section 13's header says 14
    Bytes scpVersion = Scp1001();
    scpVersion[2] = 0x03;  // version 0x1003
    // The first four rows are refused by extension alone. The others need the right extension
    // first: one byte is half a file code, three bytes are a code and half a version, and 0x6830
    // or 0x6527 are complete codes that the chosen reader does not know.
    const std::vector<Case> cases = {
        {"x.doc", {0}, "Word File", "Don't support this file format!"},
        {"x.xls", {0}, "Excel File", "Don't support this file format!"},
        {"x.txt", {0}, "Text File", "Don't support this file format!"},
        {"x.ECD", {0x30, 0x68, 0, 0}, ".ecd", "Don't support this file format!"},
        {"x.par", {0x30}, "Parameter File of PAR Format", "Read FILE CODE Failed !"},
        {"x.par", {0x30, 0x67, 1}, "Parameter File of PAR Format", "Read File Version ID Read Failed !"},
        {"x.par", {0x30, 0x68, 0, 0}, "Parameter File of PAR Format", "Unknown File Code"},
        {"x.par", badSection, "Parameter File of PAR Format",
         "Open Parameter File Error! \n  ftell=" + std::to_string(badSection.size() - 32) +
             "Section ID is not the same!"},
        {"x.scp", {0x27, 0x65, 0, 0}, "Scope File of SCP Format", "Unknown Scope File Type!"},
        {"x.scp", scpVersion, "Scope File of SCP Format", "Unknown Scope File Type!"},
    };
    for (const Case& c : cases) {
        const std::string p = Write(c.bytes, c.name);
        CFileObj g(p);
        EXPECT_FALSE(g.bOpen) << c.name;
        EXPECT_EQ(g.asFormatDesc, c.desc);
        EXPECT_EQ(gLastError.get(), std::string("Open ") + c.desc + " Failed!\n" + c.text + "\nForm:" + p);
    }

    // The cam check reads code and version of an .ecd file only.
    CFileObj ecd;
    ASSERT_TRUE(ecd.OpenEcamFile(Write({0x30, 0x68, 0x01, 0x10, 0xFF}, "cam.ecd")));
    EXPECT_EQ(ecd.asFormatDesc, "E-CAM File of ECD Format");
    EXPECT_EQ(ecd.nFileCode, 0x6830);
    EXPECT_EQ(ecd.nFileVer, 0x1001);
}

// Damaged counts, lengths and offsets: each refused by its step's text.
TEST_F(FileObjTest, CorruptedFieldsAreRefusedByTheirStep) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t off;
        std::vector<std::uint8_t> patch;
        const char* text;  // inside the frame; parameter texts after the position
    };
    // Each patch breaks one field and leaves the rest intact. A sub-header length of 8 would end
    // at 136, before the groups that end at 272. The two sample counts differ in effect:
    // 0xFFFFFFFF is refused when the count is read, whereas 65536 passes that check and fails only
    // when channel 1 runs out of data.
    const std::vector<Case> cases = {
        {"section start past the end",
         ParSectioned(0x1003),
         144 + 2,
         {0xFF, 0xFF, 0xFF, 0x7F},
         "Move to Section1 Start Addr error !"},
        {"section count past the directory", ParSectioned(0x1003), 134, {0xFF, 0xFF}, "Read SectionN ID error !"},
        {"huge group size", ParFormA(), 8, {0xFF, 0xFF, 0xFF, 0xFF}, "Group Cap[] Read error !"},
        {"group counts past the end", ParFormA(), 4, {0xFF, 0x7F}, "Group Cap[] Read error !"},
        {"sub-header length behind the groups", ParFormB(), 130, {8, 0}, "Skip Group Cap[]'s reserved blank error !"},
        {"legacy sub-header length past the end",
         ParFormE(0x231A, 0, 1),
         130,
         {0xFF, 0xFF},
         "Skip Group Cap[]'s reserved blank error !"},
        {"negative channel count", Scp1001(), 132, {0xFF, 0xFF}, "Read sub-header: CH NO error !"},
        {"absurd data count", Scp1001(), 140, {0xFF, 0xFF, 0xFF, 0xFF}, "Read sub-header: Data No error !"},
        {"data count past the end", Scp1001(), 140, {0x00, 0x00, 0x01, 0x00}, "Read Channel 1 Data Error !"},
        {"title length past the end", Scp1001(), 256, {0xFF, 0xFF}, " Read sub-header: Title Text error !"},
    };
    for (const Case& c : cases) {
        Bytes b = c.bytes;
        std::copy(c.patch.begin(), c.patch.end(), b.begin() + static_cast<std::ptrdiff_t>(c.off));
        // The second byte is the high byte of the file code, 0x66 for the scope fixture used here
        // and 0x67 or 0x23 for parameter files. No patch starts before offset 4, so it is still
        // intact.
        const bool scp = b[1] == 0x66;
        const std::string p = Write(b, scp ? "c.scp" : "c.par");
        CFileObj f(p);
        EXPECT_FALSE(f.bOpen) << c.what;
        // A substring search is enough because parameter errors put the file position in front of
        // the step's text.
        EXPECT_NE(gLastError.get().find(c.text), std::string::npos) << c.what << ": " << gLastError.get();
        EXPECT_EQ(gLastError.get().rfind("Open ", 0), 0u) << c.what;
    }
}

// Every cut of every fixture: refused, or (where the cut lies behind all
// that the reader takes) read; never read past the end.
TEST_F(FileObjTest, EveryTruncationIsRefusedCleanly) {
    struct Fixture {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Fixture> fixtures = {{"a.par", ParFormA()},
                                           {"b.par", ParFormB()},
                                           {"c.par", ParSectioned(0x1003)},
                                           {"d.par", ParSectioned(0x1005)},
                                           {"e.par", ParFormE(0x231A, 0, 1)},
                                           {"s.scp", Scp1001()},
                                           {"o.scp", Scp6528()},
                                           {"n.scp", Scp1002()}};
    for (const Fixture& fx : fixtures) {
        // Starts with the empty file and stops one byte short of the whole fixture.
        for (std::size_t len = 0; len < fx.bytes.size(); ++len) {
            Bytes cut(fx.bytes.begin(), fx.bytes.begin() + static_cast<std::ptrdiff_t>(len));
            const std::string p = Write(cut, fx.name);
            CFileObj f(p);
            std::uint8_t buf[kModelInfoSize];
            if (f.bOpen) {
                // The result is ignored because either outcome is right for a cut file. The call
                // is made for its reads near the end of the data.
                f.ReadModelInfo(buf);
                continue;
            }
            EXPECT_EQ(gLastError.get().rfind("Open ", 0), 0u) << fx.name << " " << len;
        }
    }
    // Spot checks of the step reached by a cut.
    Bytes c = ParSectioned(0x1003);
    // Keeps the 128-byte main header and 2 of the 6 bytes that hold the id and size of section 0.
    // The reported position is 128, where the failing step began.
    c.resize(130);
    std::string p = Write(c, "c.par");
    CFileObj f(p);
    EXPECT_EQ(gLastError.get(),
              "Open Parameter File of PAR Format Failed!\nOpen Parameter File Error! \n  ftell=128"
              "Skip Section0 ID and Size blank error !\nForm:" +
                  p);
    // The file ends with 2 bytes of marks and 14 of padding. Without the last byte every sample
    // and mark can still be read, and only skipping the padding fails.
    Bytes s = Scp1002();
    s.resize(s.size() - 1);  // inside the padding of the marks
    p = Write(s, "n.scp");
    CFileObj g(p);
    EXPECT_EQ(gLastError.get(), "Open Scope File of SCP Format Failed!\nSkip CH1 Bool Mark Blank failed!\nForm:" + p);
}

// Random mutants of each fixture (fixed seed): flipped bytes, cuts and
// extensions. Under the sanitizers none may crash or read out of bounds.
TEST_F(FileObjTest, RandomMutantsNeverCrash) {
    const std::vector<std::pair<const char*, Bytes>> fixtures = {{"a.par", ParFormA()},
                                                                 {"b.par", ParFormB()},
                                                                 {"c.par", ParSectioned(0x1003)},
                                                                 {"d.par", ParSectioned(0x1005)},
                                                                 {"e.par", ParFormE(0x6730, 0x1004, 1)},
                                                                 {"s.scp", Scp1001()},
                                                                 {"o.scp", Scp6528()},
                                                                 {"n.scp", Scp1002()}};
    // A fixed seed repeats the same sequence on every run, so a failing mutant can be produced
    // again.
    std::mt19937 rng(20240611u);
    int opened = 0;
    for (const auto& [name, base] : fixtures) {
        for (int m = 0; m < 2000; ++m) {
            Bytes b = base;
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                switch (rng() % 4) {
                case 0:
                case 1: {  // flip or set a byte; favour the header region
                    const std::size_t at =
                        (rng() % 2) ? rng() % std::min<std::size_t>(b.size(), 300) : rng() % b.size();
                    b[at] = (rng() % 2) ? static_cast<std::uint8_t>(b[at] ^ (1u << (rng() % 8)))
                                        : static_cast<std::uint8_t>(rng());
                    break;
                }
                // The new length ranges from 0 up to the present size, so this edit can empty the
                // buffer or change nothing.
                case 2: b.resize(rng() % (b.size() + 1)); break;
                default: b.resize(b.size() + rng() % 64, static_cast<std::uint8_t>(rng())); break;
                }
                // A later edit takes rng() % b.size(), which would divide by zero on an empty
                // buffer.
                if (b.empty()) b.push_back(0);
            }
            CFileObj f(Write(b, name));
            std::uint8_t buf[kModelInfoSize];
            if (f.bOpen) {
                ++opened;
                f.ReadModelInfo(buf);
                std::uint32_t start;
                f.FindSection(7, start);
                // Whatever sample count a mutant claims, a file that opened must hold exactly that
                // many samples per channel. Files without sample data have an empty Data and skip
                // the loop.
                for (std::size_t c = 0; c < f.Data.size(); ++c) ASSERT_EQ(f.Data[c].size(), f.nDataNo);
            } else {
                EXPECT_EQ(gLastError.get().rfind("Open ", 0), 0u);
            }
        }
    }
    EXPECT_GT(opened, 0);  // the mutants reach past the header checks
}

}  // namespace
}  // namespace kivo
