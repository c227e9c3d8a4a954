// Shared data types of the parameter engine: the model names of a drive
// identity, the monitor and scope item record and the scope channel record
// of a scope file.
#pragma once

#include <cstdint>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

// Model name of a drive identity ("KIVO-R7 Servo"), for captions, messages,
// reports and file headers.
std::string GetDeviceName(const DeviceID& id);
// Short series code ("R", "T", "R7", "T7", "K", "R7S"; "Unknown" otherwise).
std::string GetSeriesCode(const DeviceID& id);
// Series code, "-Ver" and the firmware version in decimal ("R7-Ver1003"): the
// section under which the text definition store keeps that firmware's set.
std::string GetVersionText(const DeviceID& id);

// One row of the model name table: a series of family 3 and, where the
// series has several models, the subtype (-1: any subtype).
struct MODEL_NAME_ROW {
    std::int16_t series;
    std::int16_t subtype;
    const char* name;
};
// Rows in the order they are matched; the first match wins. A series with
// rows but no match for the subtype is kUnknownServoType; a series without
// rows is "Unknown Servo Type![family],[series],[subtype]".
inline constexpr MODEL_NAME_ROW kModelNameRows[] = {
    {1, 0, "KIVO-R Servo"},  {1, 1, "KIVO-R+ Servo"},   {1, 4, "KIVO-RT Servo"},  {2, 0, "KIVO-T Servo"},
    {2, 1, "KIVO-VX Servo"}, {4, -1, "KIVO-R7 Servo"},  {5, 1, "KIVO-T7J Servo"}, {5, -1, "KIVO-T7 Servo"},
    {6, -1, "KIVO-K Servo"}, {8, -1, "KIVO-R7S Servo"},
};
// Firmware of the R series that is the plain R whatever subtype it reports.
inline constexpr std::int32_t kRFirmwareAlwaysR = 3203;

// Series codes of the series of family 3.
struct SERIES_CODE_ROW {
    std::int16_t series;
    const char* code;
};
inline constexpr SERIES_CODE_ROW kSeriesCodeRows[] = {
    {1, "R"}, {2, "T"}, {4, "R7"}, {5, "T7"}, {6, "K"}, {8, "R7S"},
};

inline constexpr const char* kNotKivoProduct = "Not KIVO Servo Product!";
inline constexpr const char* kUnknownServoType = "Unknown Servo Type";
inline constexpr const char* kUnknownSeries = "Unknown";

// A drive variable that can be monitored or recorded. The scale is shared by
// the item form and the frequency-analyser form.
class CMonItem {
public:
    // Item form with scale 1.0 and format "%10.0f".
    CMonItem(std::int32_t code, std::string name);
    // Item form with all four given.
    CMonItem(std::int32_t code, double scale, std::string format, std::string name);
    // Frequency-analyser form; the item code is 0 and the item texts are empty.
    CMonItem(std::int32_t fftCode, std::string fftName, double scale, std::string fftFormat);

    std::int32_t nFftIdx = 0;  // item code in the analyser form
    std::string asFftName;     // display name in the analyser form
    std::string asFftFormat;   // printf format in the analyser form
    std::int32_t nIdx = 0;     // the drive's number of the variable
    double dScale = 1.0;       // raw drive value * scale = shown value
    std::string asFormat;      // printf format of the scaled value
    std::string asName;        // English display name
};

// One recorded channel of a scope file, as the data-file container reads it.
struct SSCP_CHITEM {
    std::uint16_t nIdx = 0;        // item index in files before version 0x1002
    std::uint16_t nCH_N = 0;       // scope channel of the record
    std::uint32_t nIdx_32bit = 0;  // item index in version 0x1002 files
    std::uint32_t nChFlag = 0;     // the channel's flags as the scope stored them
    std::string asName;            // item name
    std::string asFormat;          // printf format of the item
    double dScale = 0.0;           // raw sample * scale = shown value
};

}  // namespace kivo
