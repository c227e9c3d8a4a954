/*
 * Turns a drive identity into its model name, series code and version text by searching the
 * header's tables, and builds monitor items in their item and analyser forms.
 */
#include "params/Datatype.h"

#include <utility>

namespace kivo {

namespace {

constexpr std::int16_t kServoFamily = 3;

bool SeriesHasRows(std::int16_t series) {
    for (const auto& row : kModelNameRows)
        if (row.series == series) return true;
    return false;
}

}  // namespace

std::string GetDeviceName(const DeviceID& id) {
    if (id.family != kServoFamily) return kNotKivoProduct;
    // Must come before the table search: with this firmware, subtype 1 would otherwise match its
    // own row and be named KIVO-R+.
    if (id.series == 1 && id.firmware == kRFirmwareAlwaysR) return kModelNameRows[0].name;
    for (const auto& row : kModelNameRows)
        if (row.series == id.series && (row.subtype < 0 || row.subtype == id.subtype)) return row.name;
    // A known series with an unlisted subtype, such as series 2 with subtype 7, gets the short
    // text; the numbers are added for a series without rows.
    if (SeriesHasRows(id.series)) return kUnknownServoType;
    return std::string(kUnknownServoType) + "![" + std::to_string(id.family) + "],[" + std::to_string(id.series) +
           "],[" + std::to_string(id.subtype) + "]";
}

std::string GetSeriesCode(const DeviceID& id) {
    if (id.family != kServoFamily) return kUnknownSeries;
    for (const auto& row : kSeriesCodeRows)
        if (row.series == id.series) return row.code;
    return kUnknownSeries;
}

std::string GetVersionText(const DeviceID& id) { return GetSeriesCode(id) + "-Ver" + std::to_string(id.firmware); }

CMonItem::CMonItem(std::int32_t code, std::string name)
    : nIdx(code), dScale(1.0), asFormat("%10.0f"), asName(std::move(name)) {}

CMonItem::CMonItem(std::int32_t code, double scale, std::string format, std::string name)
    : nIdx(code), dScale(scale), asFormat(std::move(format)), asName(std::move(name)) {}

// The text in second place tells this overload from the item form, which takes the scale there.
CMonItem::CMonItem(std::int32_t fftCode, std::string fftName, double scale, std::string fftFormat)
    : nFftIdx(fftCode), asFftName(std::move(fftName)), asFftFormat(std::move(fftFormat)), dScale(scale) {}

}  // namespace kivo
