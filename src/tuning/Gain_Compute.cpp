#include "tuning/Gain_Compute.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "params/Para_ds.h"
#include "platform/text/TextUtil.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

const GAIN_MOTOR kGainMotorTable[kGainMotorCount] = {
    {"100 W (L)", 3.0f, 3.0e-6f, 0.32f},    {"200 W (L)", 4.9f, 1.8e-5f, 0.39f},
    {"400 W (L)", 9.3f, 3.4e-5f, 0.40f},    {"750 W (L)", 14.1f, 1.08e-4f, 0.50f},
    {"1000 W (L)", 18.7f, 2.6e-4f, 0.56f},  {"1500 W (L)", 26.7f, 3.6e-4f, 0.56f},
    {"2000 W (L)", 38.4f, 4.7e-4f, 0.54f},  {"3000 W (L)", 55.0f, 1.16e-3f, 0.581f},
    {"1000 W (M)", 17.6f, 5.98e-4f, 0.91f}, {"1500 W (M)", 30.3f, 8.79e-4f, 0.73f},
    {"2000 W (M)", 31.4f, 1.58e-3f, 0.77f}, {"3000 W (M)", 42.3f, 4.33e-3f, 0.86f},
};

const int kP249FreqTable[32] = {2500, 2250, 2100, 2000, 1800, 1600, 1500, 1400, 1300, 1200, 1100,
                                1000, 950,  900,  850,  800,  750,  700,  650,  600,  550,  500,
                                450,  400,  350,  300,  250,  200,  175,  150,  125,  100};

const int kMotorCodeRows[3][8] = {
    {-1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 2, 3, 4, 6, 7, 5},
    {-1, -1, -1, -1, 8, 10, 11, 9},
};

int MotorRowOfCode(int kind, int powerCode) {
    if (kind < 0 || kind > 2 || powerCode < 0 || powerCode > 7) return -1;
    return kMotorCodeRows[kind][powerCode];
}

int MachineTypeOfDevice(const DeviceID& d) {
    if (d.family != 3) return MAC_NONE;
    if (d.series == 1) {
        if (d.subtype == 0) return MAC_R;
        if (d.subtype == 1) return MAC_R_PLUS;
        if (d.subtype == 4) return MAC_RT;
    }
    if (d.series == 2 && d.subtype == 0) return MAC_T;
    if (d.series == 4 && (d.subtype == 0 || d.subtype == 3 || d.subtype == 6 || d.subtype == 7 || d.subtype == 9))
        return MAC_R7;
    if (d.series == 5 && d.subtype == 0) return MAC_T7;
    if (d.series == 5 && d.subtype == 1) return MAC_T7J;
    return MAC_NONE;
}

namespace {

const char* kForm = "Gain_Jog_F";

struct TYPE_ROW {
    int bwMin, bwMax;
    bool jRange;  // J checked against 0..200
    std::int16_t series, subtype;
};
const TYPE_ROW kTypes[kMachineTypeCount] = {
    {1, 650, true, 1, 0},   {1, 650, true, 1, 1},   {1, 650, true, 1, 4},   {1, 1023, false, 2, 0},
    {1, 1023, false, 4, 0}, {1, 1023, false, 5, 0}, {1, 1023, false, 5, 1},
};

// J and R are taken with either decimal separator; the check then reads the
// user's own.
std::string Separators(std::string t) {
    const bool comma = IsDecimalComma();
    for (char& c : t)
        if (c == '.' || c == ',') c = comma ? ',' : '.';
    return t;
}

// A result must fit its 16-bit slot.
std::int16_t Slot(const char* name, double v) {
    if (!std::isfinite(v) || v > 32767.0 || v < -32768.0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", std::isfinite(v) ? std::trunc(v) : 0.0);
        const std::string shown = std::isfinite(v) ? buf : "(no number)";
        throw KivoError(
            std::string(name) + " = " + shown +
            GetFormMsg(kForm, 130, " does not fit its 16-bit value (-32768 .. 32767)! Nothing was changed."));
    }
    return static_cast<std::int16_t>(std::trunc(v));
}

struct MOTOR_DATA {
    double A, Jm, Kt;
};

// Reads the RT motor from the drive; the caller holds the COM-port lock.
MOTOR_DATA ReadRtMotor() {
    std::uint16_t w1 = 0, w2 = 0;
    if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2))
        throw KivoError(gLastError.get());
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    std::uint16_t a = 0, jm = 0, kt = 0;
    const bool ok = comm->Write_1(kHiddenUnlockAddr, w1) && comm->Write_1(kHiddenUnlockAddr, w2) &&
                    comm->Read_N(kRtRegA, 1, &a) && comm->Read_N(kRtRegJm, 1, &jm) && comm->Read_N(kRtRegKt, 1, &kt);
    // The access is closed again also after a failed read; the first failure's text is kept.
    const std::string firstError = gLastError.get();
    const bool relocked = comm->Write_1(kHiddenUnlockAddr, kHiddenRelockWord) && comm->Write_1(kHiddenUnlockAddr, w2);
    if (!ok) throw KivoError(firstError);
    if (!relocked) throw KivoError(gLastError.get());
    return {static_cast<std::int16_t>(a) * 0.01, static_cast<std::int16_t>(jm) * 1e-7,
            static_cast<std::int16_t>(kt) * 0.001};
}

}  // namespace

std::string BandwidthOfP204(const std::string& text) {
    const std::optional<std::int64_t> v = DecimalInteger(Trim(text));
    if (!v) return "";
    return std::to_string(static_cast<long long>(std::trunc(static_cast<double>(*v) * 0.1592356687898089 + 0.5)));
}

bool ReadDriveDevice(DeviceID& out) {
    DeviceID d;
    if (!GetComm()->GetDeviceCode(&d)) return false;
    if (d.family == 3 && d.series == 4) {
        d.subtype = 0;
        d.extra = 0;
    }
    out = d;
    return true;
}

GAIN_RESULT ComputeGains(const GAIN_INPUT& in, const GAIN_VALUES& current, const DeviceID& target) {
    GAIN_RESULT res;
    res.values = current;
    res.target = target;
    const int t = in.machineType;
    bool locked = false;
    try {
        if (t < 0 || t >= kMachineTypeCount)
            throw KivoError(GetFormMsg(kForm, 36, "This type of Device does NOT support Gain computation!"));
        const TYPE_ROW& row = kTypes[t];
        if (t == MAC_RT) {
            if (!LockCom(COMLOCK_SCOPE_ALL))
                throw KivoError(
                    gLastError.get() + "\n\n" +
                    GetFormMsg(kForm, 34, "KIVO-RT Type must be in ON-LINE state to compute Gain calculation!"));
            locked = true;
            DeviceID dev;
            if (!GetDeviceInfo(0, &dev))
                throw KivoError(GetGlobalSysMsg(103, "Connecting Device Failed!") + "\n\n" + gLastError.get());
            if (dev.family != 3 || dev.series != 1 || dev.subtype != 4)
                throw KivoError(GetFormMsg(kForm, 35, "The connected device is NOT ") + " KIVO-RT");
        }
        // A bandwidth of 0 has no P2-25 (1000 div 4 BW): every type starts at 1.
        const int BW = CheckIntRange(in.bw, row.bwMax, row.bwMin);
        const double J = row.jRange ? CheckFloatRange(Separators(in.j), 200, 0)
                                    : CheckFloatRange(Separators(in.j), DBL_MAX, -DBL_MAX);
        const double R = CheckFloatRange(Separators(in.r), 20, 0);

        double p137 = 0, p200 = std::trunc(1.57 * BW), p202 = 0, p204 = 0, p225 = 0, r = 0, rmax = 0;
        bool has137 = false;
        if (t == MAC_R || t == MAC_RT) {
            MOTOR_DATA m{};
            if (t == MAC_RT) {
                m = ReadRtMotor();
                UnlockCom();
                locked = false;
            } else {
                if (in.motorRow < 0 || in.motorRow >= kGainMotorCount)
                    throw KivoError(GetFormMsg(kForm, 131, "Select a motor type first!"));
                const GAIN_MOTOR& g = kGainMotorTable[in.motorRow];
                m = {g.A, g.Jm, g.Kt};
            }
            const double A1 = 1.732 * m.A, Kt1 = 0.5773672055427251 * m.Kt;
            p202 = 5000;
            p204 = std::trunc((J + 1) * 6.28 * BW);
            p225 = 1000 / (4 * BW);
            r = (J + 1) * m.Jm * BW / Kt1 * R * 1000;
            rmax = (256 - A1) * 0.0015923566878980893 * 1000;
        } else if (t == MAC_R_PLUS) {
            p137 = std::trunc(J * 10);
            has137 = true;
            p202 = 5000;
            p204 = std::trunc(6.28 * BW);
            p225 = 1000 / (4 * BW);
            r = BW * R;
            rmax = 1023;
        } else {
            p137 = std::trunc(J * 10);
            has137 = true;
            p202 = 50;
            p204 = std::trunc(6.28 * BW);
            p225 = 10000 / (6 * BW);
            if (p225 <= 3) p225 = 0;
            r = BW * R;
            rmax = t == MAC_T ? 511 : 1023;
        }
        double p226 = 0, p206 = 0;
        if (r > rmax) {
            p226 = std::trunc(rmax);
            p206 = std::trunc(BW * R * rmax / r);
        } else {
            p226 = std::trunc(r);
            p206 = std::trunc(BW * R);
        }
        GAIN_VALUES v = current;
        if (has137) v[SLOT_P1_37] = Slot("P1-37", p137);
        v[SLOT_P2_00] = Slot("P2-00", p200);
        v[SLOT_P2_02] = Slot("P2-02", p202);
        v[SLOT_P2_04] = Slot("P2-04", p204);
        v[SLOT_P2_06] = Slot("P2-06", p206);
        v[SLOT_P2_25] = Slot("P2-25", p225);
        v[SLOT_P2_26] = Slot("P2-26", p226);
        const std::int16_t rmaxShown = Slot("P2-26", std::trunc(rmax));

        int p249 = -1;
        if (t >= MAC_T) {
            p249 = 31;
            for (int i = 0; i < 32; ++i)
                if (kP249FreqTable[i] < 7 * BW) {
                    p249 = i > 0 ? i - 1 : 0;
                    break;
                }
            if (p249 > 15) p249 = 15;
            v[SLOT_P2_49] = static_cast<std::int16_t>(p249);
        }

        res.values = v;
        res.target.family = 3;
        res.target.series = row.series;
        res.target.subtype = row.subtype;
        res.target.extra = 0;
        if (!has137) {
            res.p137Text = "----";
        } else if (t >= MAC_R7) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%0.1f", v[SLOT_P1_37] * 0.1);
            res.p137Text = buf;
            if (IsDecimalComma())
                for (char& c : res.p137Text)
                    if (c == '.') c = ',';
        } else {
            res.p137Text = std::to_string(v[SLOT_P1_37]);
        }
        res.rMaxText = "(max=" + std::to_string(rmaxShown) + ")";
        res.bwText = BandwidthOfP204(std::to_string(v[SLOT_P2_04]));
        res.p249 = p249;
        res.ok = true;
    } catch (const std::exception& e) {
        if (locked) UnlockCom();
        res.values = current;
        res.target = target;
        res.message = e.what();
        gLastError = res.message;
    }
    return res;
}

}  // namespace kivo
