// The frequency-response file (.dit) in its two forms: the binary sectioned
// file (file code 0x6A31, version 0x1001) and the INI text (FileCode 27184,
// FileVer 4098). No Qt.
//
// The readers fill the set they are given and leave its ready flag clear on
// any failure; LoadDitFile reads and analyses into a scratch copy and gives
// the target the result only when all of it succeeded. Both writers replace
// the file whole or not at all (temporary file and rename).
#pragma once

#include <cstdint>
#include <string>

#include "tuning/Bode_ds.h"

namespace kivo {

inline constexpr std::uint16_t kDitFileCode = 0x6A31;
inline constexpr std::uint16_t kDitFileVersion = 0x1001;
inline constexpr int kDitTextFileCode = 27184;
inline constexpr int kDitTextFileVersion = 4098;
inline constexpr int kDitMaxSections = 10;

// The gain parameters of a set, in the order of nGainPar: group and index.
struct DIT_GAIN_PAR {
    int group, index;
    const char* code;
};
extern const DIT_GAIN_PAR kDitGainPars[14];

// Binary form. False with "Read System Analysis File Failed! \n" + the step's
// text (the reader) or "Write System Analysis File Failed! \n" + the step's
// text (the writer) in gLastError. `softwareVersion` goes into the header (cut
// to 32 bytes).
bool ReadDitFile(const std::string& fileName, BODE_DS& set);
bool WriteDitFile(const std::string& fileName, const BODE_DS& set, const std::string& softwareVersion);
// The binary form's bytes (what WriteDitFile writes); false as WriteDitFile.
bool DitFileBytes(const BODE_DS& set, const std::string& softwareVersion, std::string& out);

// Text form. False with "Open_SysDisFile_V1001() Failed! :\n" + the reason
// (the reader) or "Save File Failed! :\n" + the reason (the writer).
bool Open_SysDisFile_V1001(const std::string& fileName, BODE_DS& set);
bool WriteDitText(const std::string& fileName, const BODE_DS& set);

// Opening a .dit into `target`: the binary form, else the text form (its
// text is the one kept); the analysis sampling rate of the device (8000 R7,
// 4000 T7, else the target's own), the analysis (FFT, response, band,
// resonances). `target` changes only when everything succeeded.
bool LoadDitFile(const std::string& fileName, BODE_DS& target);

}  // namespace kivo
