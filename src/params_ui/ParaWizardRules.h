// Rules of the parameter set-up wizard that need no display: the model's
// mode and DI/DO lists, the encodings of the composite parameters in both
// directions, how a field's text is checked and stored, the gear ratio
// texts and which worker events the window acknowledges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "params/Para_ds.h"

namespace kivo {

// R, T and the 32-bit series (R7, T7, K, R7S; the last two as Other32).
enum class WzModel { R, T, R7, T7, Other32, Other };
WzModel WzModelOf(std::int32_t deviceTypeCode);
bool WzWide(WzModel m);

// The control-mode list of a model: section, entries, the divisor of P1-01's
// mode part and whether the T-style category list is shown.
struct WZ_MODES {
    const char* section;
    int count;
    int divisor;
    bool t7List;
};
WZ_MODES WzModes(WzModel m);

// DI/DO rows and function lists of a model; empty for models without.
struct WZ_DIO {
    int di, dout;
    const char* diSection;
    int diFuncs;
    const char* doSection;
    int doFuncs;
};
std::optional<WZ_DIO> WzDio(WzModel m, int subtype);
// The function parameter (group 2) of DI row r and DO row r.
int WzDiParam(int row);
int WzDoParam(WzModel m, int row);

// A function word: code and contact a.
struct WZ_FUNC {
    int code = 0;
    bool a = false;
};
WZ_FUNC WzDecodeFunc(bool wide, std::int64_t value);
std::int64_t WzComposeFunc(bool wide, int code, bool a);

// P1-00: pulse type X, filter Y, logic Z, U.
struct WZ_P100 {
    int x = 0, y = 0, z = 0, u = 0;
};
WZ_P100 WzDecodeP100(WzModel m, std::int64_t value);
// From the pulse type code t (type + 100 x logic), the filter and U items.
std::optional<std::int64_t> WzComposeP100(WzModel m, int t, int y, int u);
// P1-01: the mode part and the direction (true: CW, its digit not 0). The
// composed value keeps every digit of `previous` beyond the mode and the
// direction, and the direction digit itself while `cw` shows it.
int WzModePart(WzModel m, std::int64_t value);
bool WzDirectionCw(WzModel m, std::int64_t value);
std::int64_t WzComposeP101(WzModel m, std::int64_t previous, int mode, bool cw);
// P1-02: X, Y.
void WzDecodeP102(WzModel m, std::int64_t value, int& x, int& y);
std::int64_t WzComposeP102(WzModel m, int x, int y);
// P1-03: X (monitor polarity item) and the output direction (true: negative).
void WzDecodeP103(WzModel m, std::int64_t value, int& x, bool& negative);
std::int64_t WzComposeP103(WzModel m, int x, bool negative);

// The text a field shows for a parameter: its value scaled by its decimal
// places, as the check reads it back ("1.5" for raw 15 with one place).
std::string WzFieldText(const CPara_Info& p, char decimalSep);

// Checking one field's text against a parameter: 0 stored, 1 empty, 2 not a
// number, 3 out of range. The text is scaled by the parameter's decimal
// places exactly (places beyond them cut off), with the locale's separator
// only; whole numbers are taken as they are (16777217 stays 16777217), and a
// number beyond 32 bits is out of range, never wrapped.
struct WZ_CHECK {
    int result = 2;
    std::int64_t raw = 0;
};
WZ_CHECK WzCheckText(const CPara_Info& p, const std::string& text, char decimalSep);

// The gear ratio label of numerator n over denominator m: "%0.2f" when
// 0.02 < n/m < 200, otherwise `outOfRange` + "(0.02< N/M <200)"; also for a
// zero or non-numeric denominator or numerator.
std::string WzGearText(const std::string& n, const std::string& m, const std::string& outOfRange);

// The worker events the window acknowledges (the worker waits for them).
bool WzAckEvent(int event);

// The picture (icons folder) of a pulse command type code of P1-00: 0, 1, 2
// (A/B phase, CW/CCW, pulse and sign), 100 added for negative logic; null
// for any other code.
const char* WzPulsePicture(int code);

}  // namespace kivo
