// The container of the program's binary data files: parameter files (.par)
// and scope recordings (.scp); it also checks the file code of old cam
// files (.ecd). A 128-byte header (file code, file version, kind fields),
// in the sectioned versions a section directory at offset 128 that locates
// every section by its absolute offset.
//
// The whole file is read into memory inside a reading operation; every
// count, length and offset taken from it is checked against the file's
// size and the limits below, so a damaged file is refused with the text of
// the failing step and nothing is read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "params/Datatype.h"

namespace kivo {

// File codes.
inline constexpr std::uint16_t kFileCodePar2319 = 0x2319;  // oldest parameter form
inline constexpr std::uint16_t kFileCodePar231A = 0x231A;  // legacy parameter form
inline constexpr std::uint16_t kFileCodePar = 0x6730;
inline constexpr std::uint16_t kFileCodeScp6527 = 0x6527;  // first scope form (refused)
inline constexpr std::uint16_t kFileCodeScp6528 = 0x6528;  // scope file without samples
inline constexpr std::uint16_t kFileCodeScp6529 = 0x6529;
inline constexpr std::uint16_t kFileCodeScp = 0x6630;

// Sanity limits of what a file may declare.
inline constexpr std::size_t kMaxDataFileSize = 64u * 1024u * 1024u;

// Reads a whole data file of at most kMaxDataFileSize bytes; false when it
// cannot be opened or read, or is larger.
bool LoadDataFile(const std::string& name, std::vector<std::uint8_t>& out);
inline constexpr std::int32_t kMaxGroupSize = 0xFFFF;  // parameters in one group
inline constexpr std::int32_t kMaxScopeChannels = 64;
inline constexpr std::uint32_t kMaxScopeDataCount = 0x1000000;  // samples per channel

// Size of the block of model information in a parameter file.
inline constexpr std::size_t kModelInfoSize = 38;

class CFileObj {
public:
    CFileObj();
    explicit CFileObj(const std::string& fileName);
    ~CFileObj();
    CFileObj(const CFileObj&) = delete;
    CFileObj& operator=(const CFileObj&) = delete;

    // Reads the file; false with the framed step text in gLastError.
    bool Open(const std::string& fileName);
    // Reads only the file code and version of a .par, .scp or .ecd file.
    bool OpenEcamFile(const std::string& fileName);
    // 128 for codes 0x231A, 0x6730 and 0x6528; 4 for 0x2319; 0 otherwise.
    std::int32_t GetHeaderSize();
    // 0x231A and 0x6730: the sub-header length; 0x2319: 4 * groups + 4.
    std::int32_t GetSubHeaderSize();
    // Copies the 38-byte model information block of a parameter file.
    bool ReadModelInfo(std::uint8_t* buffer);
    // Start offset of the first directory entry with the id.
    bool FindSection(std::uint16_t id, std::uint32_t& start);

    // Common results.
    bool bOpen = false;
    std::string asFileName;
    std::string asFormatDesc;
    std::uint16_t nFileCode = 0;
    std::uint16_t nFileVer = 0;

    // Parameter-file results.
    std::uint16_t nMainHeaderFlag = 0;
    std::uint32_t nDeviceType = 0;  // family * 0x10000 + series
    std::uint16_t nSubType = 0;
    std::uint32_t nSubFlag = 0;  // bit 0: the file carries definitions
    std::uint16_t nSubHeaderLen = 0;
    std::uint16_t nCfgVer = 0;   // 0xFFFF: no definitions (legacy form)
    std::uint16_t nParaVer = 0;  // P0-00 of the drive
    std::uint16_t nVisibleGrp = 0;
    std::uint16_t nHiddenGrp = 0;
    std::uint16_t nSemiHiddenGrp = 0;
    std::vector<std::int32_t> GrpCap;  // parameters per group, file order
    std::uint16_t nSecNo = 0;
    std::vector<std::uint16_t> SecID;
    std::vector<std::uint32_t> SecAddr;
    std::uint32_t nSubHeaderTotalLen = 0;
    std::uint16_t nAxisNo = 0;

    // Scope-file results (the device type code and the directory above are
    // shared with the parameter results).
    std::uint16_t nMachineType = 0;
    std::uint16_t nScpSubFlag = 0;  // bit 0: long-term recording
    std::uint16_t nScpSubHeaderLen = 0;
    std::int16_t nChNo = 0;
    std::uint16_t nTrigType = 0;
    std::uint32_t nTrigLevel = 0;
    std::uint32_t nDataNo = 0;  // samples per channel
    std::uint16_t nCatchFreq = 0;
    std::uint16_t nCatchPoints = 0;
    std::uint16_t ScpSec[4] = {0, 0, 0, 0};  // [1] == 1: time stamps per sample
    std::string asTitle;
    std::vector<SSCP_CHITEM> ChItems;
    std::vector<std::vector<std::int32_t>> Data;        // [C][n]
    std::vector<std::vector<std::uint32_t>> TimeStamp;  // [C][n]
    std::vector<std::vector<std::uint8_t>> BoolMark;    // [C][n], 0 or 1

    // Bytes a padded block of `bytes` occupies: 16 * (floor(bytes / 16) + 1).
    static std::uint64_t Padded(std::uint64_t bytes) { return (bytes / 16 + 1) * 16; }

private:
    class Reader;
    bool OpenFile(const std::string& fileName, bool ecamOnly);
    void Reset();
    bool ReadParHeader(Reader& r);
    bool ReadScpFile(Reader& r);
    bool ReadScpV1001(Reader& r);
    bool ReadScpV1002(Reader& r);
    void ReadScpSubHeader(Reader& r, const char* subFlagText, bool withScpSec);
    void ReadScpChannelsV1001(Reader& r);
    void ReadScp16BitSamples(Reader& r);
    void ReadScpTimeStamps(Reader& r, std::size_t c);
    void CheckScopeCounts(Reader& r, std::uint64_t bytesPerSample, const std::string& text);
    std::uint64_t SumGroupSizes() const;
};

}  // namespace kivo
