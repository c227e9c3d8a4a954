#include "ecam/CamTransfer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::atomic<std::uint64_t> gLinkFailures{0};

std::string LinkFailure(const std::string& text) { return CamLinkFailure(text); }

// Holds the lock taken by CamOpenDrive until the command ends.
class Held {
public:
    ~Held() {
        if (held_) UnlockCom();
    }
    bool Open(DeviceID& dev, std::string& err) { return held_ = CamOpenDrive(dev, err); }
    bool Lock(std::string& err) {
        held_ = LockCom(COMLOCK_TOOL_FORMS);
        if (!held_) err = gLastError.get();
        return held_;
    }

private:
    bool held_ = false;
};

std::uint16_t Lo(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); }
std::uint16_t Hi(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16); }

bool WriteInts(std::uint16_t addr, std::initializer_list<std::int32_t> values, const std::string& fail,
               std::string& err) {
    std::vector<std::uint16_t> words;
    for (std::int32_t v : values) {
        words.push_back(Lo(v));
        words.push_back(Hi(v));
    }
    auto comm = GetComm();
    if (!comm->Write_N(addr, static_cast<std::uint16_t>(words.size()), words.data())) {
        err = LinkFailure(fail);
        return false;
    }
    return true;
}

bool ReadInt(std::uint16_t addr, std::int32_t& v, const std::string& fail, std::string& err) {
    if (!GetComm()->Read_N_INT(addr, 1, &v)) {
        err = LinkFailure(fail);
        return false;
    }
    return true;
}

// P5-88 with the cam command off, or the refusal.
bool CamIsOff(const std::string& readFail, const std::string& onText, std::string& err) {
    std::int32_t p588 = 0;
    if (!ReadInt(kCamRegP588, p588, readFail, err)) return false;
    if ((p588 & 0xF) != 0) {
        err = onText;
        return false;
    }
    return true;
}

const std::string kIsOnText = "E-CAM is ON! Please turn it off, and then download again!";
std::string ReadP588Text() { return "Wrtie CAM : Read CAM Parameter P5-88 failed! \n"; }
std::string ReadP588Step13() { return GetMsg("E_CAM_F", 22, "Read CAM Parameter P5-88 failed!") + ": \n"; }
std::string CommandOnText() { return GetMsg("E_CAM_F", 23, "E-CAM command now is ON!"); }

bool ReadArraySize(std::int32_t& size, std::string& err) {
    return ReadInt(kCamRegP510, size, "Wrtie CAM : Read CAM Parameter P5-10 failed! \n", err);
}

}  // namespace

bool CamOpenDrive(DeviceID& dev, std::string& err) {
    if (!LockCom(COMLOCK_TOOL_FORMS)) {
        err = gLastError.get();
        return false;
    }
    auto comm = GetComm();
    DeviceID d;
    if (!comm->GetDeviceCode(&d)) {
        err = LinkFailure("");
        UnlockCom();
        return false;
    }
    dev = d;
    if (d.DeviceTypeCode() != 0x30004) {
        err = GetMsg("PrMode_F", 14, "The connected device is NOT KIVO-R7 device!");
        UnlockCom();
        return false;
    }
    return true;
}

bool CamWriteTable(const std::vector<std::int32_t>& values, std::string& err) {
    auto comm = GetComm();
    const std::size_t n = values.size();
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const std::uint16_t w[4] = {Lo(values[i]), Hi(values[i]), Lo(values[i + 1]), Hi(values[i + 1])};
        if (!comm->Write_N(kCamRegP512, 4, w)) {
            err = LinkFailure("Wrtie CAM table data failed! \n");
            return false;
        }
    }
    if (n % 2) {
        const std::uint16_t w[2] = {Lo(values[n - 1]), Hi(values[n - 1])};
        if (!comm->Write_N(kCamRegP512, 2, w)) {
            err = LinkFailure("Wrtie CAM table data failed! \n");
            return false;
        }
    }
    return true;
}

bool CamReadTable(std::int32_t count, std::vector<std::int32_t>& values, std::string& err) {
    auto comm = GetComm();
    std::vector<std::int32_t> got;
    got.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (std::int32_t i = 0; i + 1 < count; i += 2) {
        std::int32_t v[2] = {0, 0};
        if (!comm->Read_N_INT(kCamRegP512, 2, v)) {
            err = LinkFailure("Read CAM Table Data failed! \n");
            return false;
        }
        got.push_back(v[0]);
        got.push_back(v[1]);
    }
    if (count > 0 && count % 2) {
        std::int32_t v = 0;
        if (!comm->Read_N_INT(kCamRegP512, 1, &v)) {
            err = LinkFailure("Read CAM Table Data failed! \n");
            return false;
        }
        got.push_back(v);
    }
    values = std::move(got);
    return true;
}

bool CamTableFits(std::int64_t start, std::int64_t count, std::int64_t size) {
    return start >= 0 && count >= 0 && start + count <= size;
}

std::string CamFitText(std::int32_t size) {
    return GetMsg("E_CAM_F", 37, "Start address+ Data no. must <= P5-10(" + std::to_string(size) + ")");
}

bool CamDownloadAll(const CamParaArray& para, const std::vector<std::int32_t>& pY, CamDownloadParts parts,
                    DeviceID& dev, std::string& err) {
    Held held;
    if (!held.Open(dev, err)) return false;
    std::int32_t size = 0;
    if (!ReadArraySize(size, err)) return false;
    // The table's N + 1 values from the start address must lie in the array.
    if (!CamTableFits(para[0], static_cast<std::int64_t>(para[1]) + 1, size)) {
        err = "Start address+ Data no. must <= P5-10(" + std::to_string(size) + ")";
        return false;
    }
    if (!CamIsOff(ReadP588Text(), kIsOnText, err)) return false;
    if (parts.table) {
        if (!WriteInts(0x05A4, {para[1], para[2], para[3]}, "Wrtie E-CAM Table Para. setting failed! \n", err) ||
            !WriteInts(kCamRegP581, {para[0]}, "Wrtie P5-81 CAM setting failed! \n", err) ||
            !WriteInts(kCamRegP511, {para[0]}, "Wrtie P5-11 CAM setting failed! \n", err) || !CamWriteTable(pY, err))
            return false;
    }
    if (parts.par) {
        if (!WriteInts(0x05AA, {para[4], para[5], para[6]}, "Wrtie E-CAM Para. setting failed! \n", err) ||
            !WriteInts(0x05B4, {para[9], para[10]}, "Wrtie E-CAM Para. setting failed! \n", err))
            return false;
    }
    if (parts.engage && !WriteInts(kCamRegP588, {para[7], para[8]}, "Wrtie E-CAM Para. setting failed! \n", err))
        return false;
    return true;
}

bool CamReadStep1(const CamGridTexts& grid, const CamStepTexts& t, bool withMP, int scaleIndex, CamStep1Data& d,
                  std::string& err) {
    CamStep1Data r;
    std::string why;
    if (!CamParseInt(t.p581, r.start, why) || !CamParseInt(t.areaNo, r.n, why) ||
        (withMP && (!CamParseInt(t.p583, r.m, why) || !CamParseInt(t.p584, r.p, why)))) {
        err = "P5-82: " + GetMsg("E_CAM_F", 11, "Input error, check again please!");
        return false;
    }
    r.withMP = withMP;
    r.scaleIndex = scaleIndex < 0 || scaleIndex > 6 ? 0 : scaleIndex;
    std::vector<double> deg;
    for (int i = 0; i < grid.Columns(); ++i) {
        double y = 0, m = 0;
        const bool yOk = CamParseFloat(grid.y[i], y, why) && std::abs(std::trunc(y)) <= 2147483647.0;
        const bool mOk = i < static_cast<int>(grid.master.size()) && CamParseMaster(grid.master[i], m, why);
        std::string order;
        if (mOk)
            for (double before : deg)
                if (!(m > before))
                    order = "Point " + std::to_string(i) + GetMsg("E_CAM_F", 14, "can't large thna previous points!");
        if (!yOk || !mOk || !order.empty()) {
            err = "Point " + std::to_string(i) + " : " + GetMsg("E_CAM_F", 11, "Input error, check again please!") +
                  order;
            return false;
        }
        deg.push_back(m);
        r.pY.push_back(static_cast<std::int32_t>(std::trunc(y)));
    }
    // The points are the table's: a grid of another size is not this N's table.
    if (static_cast<std::int64_t>(r.pY.size()) != static_cast<std::int64_t>(r.n) + 1) {
        err = "P5-82: " + GetMsg("E_CAM_F", 11, "Input error, check again please!");
        return false;
    }
    d = std::move(r);
    return true;
}

bool CamDownloadStep1(const CamStep1Data& d, DeviceID& dev, std::string& err) {
    Held held;
    if (!held.Open(dev, err)) return false;
    std::int32_t size = 0;
    if (!ReadArraySize(size, err)) return false;
    if (!CamTableFits(d.start, static_cast<std::int64_t>(d.n) + 1, size)) {
        err = CamFitText(size);
        return false;
    }
    if (!CamIsOff(ReadP588Step13(), CommandOnText(), err)) return false;
    std::int32_t scale = 1;
    for (int i = d.scaleIndex; i < 6; ++i) scale *= 10;
    if (!WriteInts(kCamRegP519, {scale}, "Wrtie P5-19 CAM setting failed! \n", err) ||
        !WriteInts(kCamRegP581, {d.start}, "Wrtie P5-81 CAM setting failed! \n", err) ||
        !WriteInts(kCamRegP511, {d.start}, "Wrtie P5-11 CAM setting failed! \n", err) ||
        !WriteInts(0x05A4, {d.n}, "Wrtie P5-82 failed! \n", err))
        return false;
    if (d.withMP && !WriteInts(0x05A6, {d.m, d.p}, "Wrtie P5-83~P5-84 failed! \n", err)) return false;
    return CamWriteTable(d.pY, err);
}

bool CamReadStep2(const CamStepTexts& t, const std::string& p519Text, bool withMP, CamStep2Data& d, std::string& err) {
    CamStep2Data r;
    r.withMP = withMP;
    std::string why;
    struct Field {
        const char* label;
        const std::string* text;
        std::int32_t* out;
    };
    std::vector<Field> fields;
    if (withMP) {
        fields.push_back({"P5-83:", &t.p583, &r.m});
        fields.push_back({"P5-84:", &t.p584, &r.p});
    }
    for (Field f :
         {Field{"P5-85:", &t.p585, &r.p585}, Field{"P5-86:", &t.p586, &r.p586}, Field{"P5-87:", &t.p587, &r.p587},
          Field{"P5-90:", &t.p590, &r.p590}, Field{"P5-91:", &t.p591, &r.p591}})
        fields.push_back(f);
    for (const Field& f : fields) {
        if (!CamParseInt(*f.text, *f.out, why)) {
            err = std::string(f.label) + " Input Error!";
            return false;
        }
    }
    if (!CamParseFloat(p519Text, r.p519, why)) {
        err = "P5-19: Input Error!";
        return false;
    }
    d = r;
    return true;
}

bool CamScaleP519(double value, std::uint16_t attr708, std::int32_t& out, std::string& err) {
    err.clear();
    if (attr708 & 0x0400) return false;  // read only
    double scale = 1e6;
    if (!(attr708 & 0x2000)) {
        const int code = attr708 & 0x7;
        scale = std::pow(10.0, code > 0 ? code - 1 : 0);
    }
    const double v = std::trunc(value * scale);
    if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())) {
        err = "P5-19: Input Error!";
        return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
}

bool CamDownloadStep2(const CamStep2Data& d, DeviceID& dev, std::string& err) {
    Held held;
    if (!held.Open(dev, err)) return false;
    if (!CamIsOff(ReadP588Text(), kIsOnText, err)) return false;
    if (d.withMP && !WriteInts(0x05A6, {d.m, d.p}, "Wrtie P5-83~P5-84 failed! \n", err)) return false;
    if (!WriteInts(0x05AA, {d.p585, d.p586, d.p587}, "Wrtie P5-85~P5-87 failed! \n", err) ||
        !WriteInts(0x05B4, {d.p590, d.p591}, "Wrtie P5-90~P5-91 failed! \n", err))
        return false;
    std::uint16_t block[16] = {};
    if (!GetComm()->Read_CFG(kCamP519Number, 16, block)) {
        // Reported, not passed over: P5-19 was not written.
        err = LinkFailure("Read P5-19 definition failed! \n");
        return false;
    }
    std::int32_t p519 = 0;
    if (!CamScaleP519(d.p519, block[6], p519, err)) return err.empty();
    return WriteInts(kCamRegP519, {p519}, "Wrtie P5-19 failed! \n", err);
}

bool CamDownloadStep3(const CamStep3& s3, const std::string& p589Text, const std::string& p592Text, DeviceID& dev,
                      std::string& err) {
    Held held;
    if (!held.Open(dev, err)) return false;
    if (!CamIsOff(ReadP588Step13(), CommandOnText(), err)) return false;
    const std::string prefix = "Please cheack step 3 input value again! \n";
    std::int32_t p589 = 0, p592 = 0;
    std::string why;
    const bool distance = !s3.u.never && s3.u.distance;
    const bool lead = distance && s3.u.distanceOption == 1;
    // Every text is read before the first write.
    if ((distance && !CamParseInt(p589Text, p589, why)) || (lead && !CamParseInt(p592Text, p592, why))) {
        err = prefix + why;
        return false;
    }
    if (!WriteInts(kCamRegP588, {CamComposeP588(s3)}, prefix + "Wrtie P5-88 failed! \n", err)) return false;
    if (distance && !WriteInts(kCamRegP589, {p589}, prefix + "Wrtie P5-89 failed! \n", err)) return false;
    if (lead && !WriteInts(kCamRegP592, {p592}, prefix + "Wrtie P5-92 failed! \n", err)) return false;
    return true;
}

bool CamUpload(DeviceID& dev, CamUploadData& out, std::string& err) {
    Held held;
    if (!held.Open(dev, err)) return false;
    auto comm = GetComm();
    if (dev.firmware > 1025) {
        std::uint16_t prot = 0;
        if (!comm->Read_N(kCamRegProtect, 1, &prot)) {
            err = LinkFailure("");
            return false;
        }
        if (prot == 0) {
            err = GetGlobalSysMsg(28, "Password protection has been enabled!") + "\n" +
                  GetGlobalSysMsg(27, "It can't load parameter from Drive!");
            return false;
        }
    }
    CamUploadData r;
    for (int i = 0; i < 12; ++i)
        if (!ReadInt(static_cast<std::uint16_t>(kCamRegP581 + 2 * i), r.para[static_cast<std::size_t>(i)],
                     "Read CAM Parameter P5-" + std::to_string(81 + i) + " failed! \n", err))
            return false;
    std::string why;
    std::int32_t n = 0;
    if (!CamReadAreaNo(std::to_string(r.para[1]), n)) {
        err = gLastError.get();
        return false;
    }
    if (!WriteInts(kCamRegP511, {r.para[0]}, "Wrtie P5-11 CAM setting failed! \n", err) ||
        !CamReadTable(n + 1, r.pY, err))
        return false;
    std::int32_t p588 = 0;
    if (!ReadInt(kCamRegP588, p588, GetMsg("E_CAM_F", 22, "Read E-CAM Parameter P5-88 failed!") + ": \n", err))
        return false;
    r.camOn = (p588 & 0xF) != 0;
    out = std::move(r);
    return true;
}

CamStep3 CamStep3FromP588(std::int32_t p588, const CamStep3& before) {
    const auto w = static_cast<std::uint32_t>(p588);
    CamStep3 s = before;
    s.y = static_cast<int>((w >> 4) & 0xF);
    s.z = static_cast<int>((w >> 8) & 0xF);
    s.ba = static_cast<int>((w >> 16) & 0xFF);
    const unsigned u = (w >> 12) & 0xF;
    s.u.never = u == 0;
    s.u.diCamOff = (u & 1) != 0;
    s.u.distance = (u & 6) != 0;
    if (u & 6) s.u.distanceOption = static_cast<int>(((u & 6) >> 1) - 1);
    s.u.offAfter = (u & 8) != 0;
    return s;
}

bool CamReadP588(std::int32_t& p588, std::string& err) {
    Held held;
    if (!held.Lock(err)) return false;
    return ReadInt(kCamRegP588, p588, GetMsg("E_CAM_F", 22, "Read E-CAM Parameter P5-88 failed!") + ": \n", err);
}

bool CamToggleRun(std::int32_t& written, std::string& err) {
    Held held;
    if (!held.Lock(err)) return false;
    std::int32_t p588 = 0;
    if (!ReadInt(kCamRegP588, p588, GetMsg("E_CAM_F", 22, "Read E-CAM Parameter P5-88 failed!") + ": \n", err))
        return false;
    auto w = static_cast<std::uint32_t>(p588) & 0x0FFFFFFFu;
    w = (p588 & 0xF) ? (w & ~0xFu) : ((w & ~0xFu) | 1u);
    if (!WriteInts(kCamRegP588, {static_cast<std::int32_t>(w)}, "Set E-CAM RUN/STOP failed! \n", err)) return false;
    written = static_cast<std::int32_t>(w);
    return true;
}

namespace {

bool ReadStretch(std::int32_t address, std::int32_t count, std::vector<std::int32_t>& values, std::string& err) {
    std::int32_t size = 0;
    if (!ReadInt(kCamRegP510, size, "Read P5-10 Failed! \n", err)) return false;
    if (!CamTableFits(address, count, static_cast<std::int16_t>(size & 0xFFFF))) {
        err = GetMsg("E_CAM_F", 31, "The size for reading from array is out of data array size!");
        return false;
    }
    return WriteInts(kCamRegP511, {address}, "Wrtie P5-11 CAM setting failed! \n", err) &&
           CamReadTable(count, values, err);
}

}  // namespace

bool CamReadFromCapture(DeviceID& dev, std::vector<std::int32_t>& values, std::string& capInfo, std::string& err) {
    Held held;
    if (!held.Open(dev, err)) return false;
    std::uint16_t w[6] = {};
    if (!GetComm()->Read_N(0x0548, 6, w)) {
        err = LinkFailure("Read P5-36 Failed! \n");
        return false;
    }
    const auto start = static_cast<std::int16_t>(w[0]);
    const auto count = static_cast<std::int16_t>(w[4]);
    capInfo = GetMsg("E_CAM_F", 35, "CAP array start addr.=") + std::to_string(start) + ",  " +
              GetMsg("E_CAM_F", 36, "CAP array size=") + std::to_string(count);
    if (count <= 6) {
        err = GetMsg("E_CAM_F", 34, "The CAP array size is 0, it can't be loaded!");
        return false;
    }
    if (count > kCamMaxAreas + 1) {
        err = GetMsg("E_CAM_F", 30, "Data size  must be 6~721!");
        return false;
    }
    const auto full = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[1]) << 16 | w[0]);
    return ReadStretch(full, count, values, err);
}

bool CamReadFromArray(std::int32_t address, std::int32_t count, DeviceID& dev, std::vector<std::int32_t>& values,
                      std::string& err) {
    if (count < kCamMinAreas + 1 || count > kCamMaxAreas + 1) {
        err = GetMsg("E_CAM_F", 30, "Data size  must be 6~721!");
        return false;
    }
    if (address < 0) {
        err = GetMsg("E_CAM_F", 31, "The size for reading from array is out of data array size!");
        return false;
    }
    Held held;
    if (!held.Open(dev, err)) return false;
    return ReadStretch(address, count, values, err);
}

bool CamBurnStart(DeviceID& dev, std::string& err) {
    std::uint16_t w1 = 0, w2 = 0;
    if (!ReadDriveAccessWord(kEepromBurnWord1Key, w1) || !ReadDriveAccessWord(kEepromBurnWord2Key, w2)) {
        err = gLastError.get();
        return false;
    }
    Held held;
    if (!held.Open(dev, err)) return false;
    auto comm = GetComm();
    std::uint16_t servo[2] = {0, 0};
    if (!comm->Read_N(kCamRegServo, 2, servo)) {
        err = LinkFailure("Check if Servo ON failed! \n");
        return false;
    }
    if (servo[0] & 0x0002) {
        err = GetMsg("ParaList_F", 101, "Servo is ON now! Please set Servo off!");
        return false;
    }
    for (std::uint16_t w : {w1, w2}) {
        if (!comm->Write_N(kCamRegP208, 1, &w)) {
            err = LinkFailure("Wrtie P2-08 failed! \n");
            return false;
        }
    }
    return true;
}

bool CamBurnPoll(bool& done, std::string& err) {
    Held held;
    if (!held.Lock(err)) return false;
    std::uint16_t w[2] = {0, 0};
    if (!GetComm()->Read_N(kCamRegP208, 2, w)) {
        err = LinkFailure("Read Burn EEPROM result failed! : \n");
        return false;
    }
    done = w[0] == kCamBurnDone;
    return true;
}

std::string CamLinkFailure(const std::string& text) {
    gLinkFailures.fetch_add(1);
    return text + gLastError.get();
}

std::uint64_t CamLinkFailures() { return gLinkFailures.load(); }

CamDriveCall::CamDriveCall() : lossSaid(LinkLossSaid()), linkFailures(CamLinkFailures()) {}

void CamSayFailure(const std::string& text, const CamDriveCall& start) {
    const bool lostNow = !start.lossSaid && (LinkLossSaid() || (CamLinkFailures() != start.linkFailures &&
                                                                AwaitLinkLossSaid(kCamLossVerdictMs)));
    if (!lostNow) {
        ShowMsg(text);
        return;
    }
    gLastError = text;
    AppendErrMsg(text);
}

}  // namespace kivo
