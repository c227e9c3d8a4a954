#include "ecam/CamPoints.h"

#include <algorithm>

#include "ecam/CamEdit.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr int kMaxDataNo = 799;
constexpr std::size_t kMaxValueBytes = 99;

bool Range(const std::string& fromText, const std::string& toText, bool all, int last, int& from, int& to,
           std::string& err) {
    if (all) {
        from = 0;
        to = last;
        return true;
    }
    std::string why;
    std::int32_t f = 0, t = 0;
    if (!CamParseInt(fromText, f, why) || !CamParseInt(toText, t, why) || f < 0 || t < f) {
        err = "Input Error of From or End Point !";
        return false;
    }
    from = f;
    to = t;
    return true;
}

bool IsSeparator(unsigned char c, const std::string& extra) {
    if (c == ',' || c == ';' || c == '\r' || c == '\n' || c == ' ' || c == '\t') return true;
    return (extra == "|" || extra == ",") && c == static_cast<unsigned char>(extra[0]);
}

}  // namespace

bool CamCheckFastRange(const CamFastInput& in, std::string& err) {
    std::string why;
    std::int32_t interval = 0, from = 0, to = 0;
    if (!CamParseInt(in.interval, interval, why)) {
        err = why;
        return false;
    }
    if (interval < 1) {
        err = GetMsg("CAM_FastInput_F", 1, "Interval Points Must >=1 !");
        return false;
    }
    if (!CamParseInt(in.from, from, why)) {
        err = why;
        return false;
    }
    if (from < 0 || from > kMaxDataNo) {
        err = "Start Data No out of range!";
        return false;
    }
    if (!CamParseInt(in.to, to, why)) {
        err = why;
        return false;
    }
    if (to < 0 || to > kMaxDataNo) {
        err = "End Data No out of range!";
        return false;
    }
    if (to < from) {
        err = "End Data No great then Start Data No.!";
        return false;
    }
    return true;
}

bool CamApplyFastInput(std::vector<std::string>& ys, const CamFastInput& in, std::string& err) {
    std::string why;
    std::int32_t from = 0, to = 0, interval = 0;
    double start = 0, offset = 0;
    auto fail = [&](const std::string& reason) {
        err = "Cheack Value Error! \n" + reason;
        return false;
    };
    if (!CamParseInt(in.from, from, why) || !CamParseInt(in.to, to, why)) return fail(why);
    if (from < 0 || from > kMaxDataNo) return fail("Start Data No out of range!");
    if (to < 0 || to > kMaxDataNo) return fail("End Data No out of range!");
    if (to < from) return fail("End Data No great then Start Data No.!");
    if (!CamParseInt(in.interval, interval, why)) return fail(why);
    interval = std::max(interval, 1);
    const int last = static_cast<int>(ys.size()) - 1;
    std::vector<std::string> out = ys;
    if (in.op == kCamOpCopy || in.op == kCamOpExchange) {
        const int d = interval;
        auto text = [&](const std::vector<std::string>& v, int p) {
            return p <= last ? v[static_cast<std::size_t>(p)] : std::string();
        };
        if (in.op == kCamOpCopy) {
            for (int k = 0; k <= to - from; ++k)
                if (d + k <= last) out[static_cast<std::size_t>(d + k)] = text(out, from + k);
        } else {
            std::vector<std::string> kept;
            for (int k = 0; k <= to - from; ++k) {
                kept.push_back(text(out, d + k));
                if (d + k <= last) out[static_cast<std::size_t>(d + k)] = text(out, from + k);
            }
            for (int k = 0; k <= to - from; ++k)
                if (from + k <= last) out[static_cast<std::size_t>(from + k)] = kept[static_cast<std::size_t>(k)];
        }
        ys = std::move(out);
        return true;
    }
    if ((in.op == kCamOpIncrease || in.op == kCamOpDecrease) && !CamParseFloat(in.start, start, why)) return fail(why);
    if (!CamParseFloat(in.offset, offset, why)) return fail(why);
    if (in.op == kCamOpDiv && offset == 0) return fail("Division by zero");
    for (int p = from; p <= std::min(to, last); p += interval) {
        double y = 0;
        if (in.op >= kCamOpAdd && !CamParseFloat(out[static_cast<std::size_t>(p)], y, why)) return fail(why);
        double v = 0;
        switch (in.op) {
        case kCamOpIncrease: v = start + (p - from) * offset; break;
        case kCamOpDecrease: v = start - (p - from) * offset; break;
        case kCamOpAdd: v = y + offset; break;
        case kCamOpSub: v = y - offset; break;
        case kCamOpMul: v = y * offset; break;
        case kCamOpDiv: v = y / offset; break;
        default: return fail("Unknown operation");
        }
        out[static_cast<std::size_t>(p)] = CamFloatText(v);
    }
    ys = std::move(out);
    return true;
}

bool CamInsertPoint(std::vector<std::string>& master, std::vector<std::string>& ys, int at, std::string& err) {
    const int areas = static_cast<int>(ys.size());  // one point more: N + 1 areas
    if (at < 0 || at > static_cast<int>(ys.size()) || areas > kCamMaxAreas) {
        err = "Insert 1 point faile! :" + GetMsg("E_CAM_F", 12, "Area size out of range! Must in 5~720.");
        return false;
    }
    ys.insert(ys.begin() + at, std::string());
    master.insert(master.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(master.size())),
                  std::string());
    for (int j = 0; j <= areas; ++j) master[static_cast<std::size_t>(j)] = CamFloatText(360.0 / areas * j);
    return true;
}

bool CamDeletePoint(std::vector<std::string>& master, std::vector<std::string>& ys, int at, std::string& err) {
    const int areas = static_cast<int>(ys.size()) - 2;
    if (at < 0 || at >= static_cast<int>(ys.size()) || areas < kCamMinAreas) {
        err = "Delete 1 point failed! :" + GetMsg("E_CAM_F", 12, "Area size out of range! Must in 5~720.");
        return false;
    }
    ys.erase(ys.begin() + at);
    if (at < static_cast<int>(master.size())) master.erase(master.begin() + at);
    master.resize(ys.size());
    for (int j = 0; j <= areas; ++j) master[static_cast<std::size_t>(j)] = CamFloatText(360.0 / areas * j);
    return true;
}

bool CamImportPoints(std::vector<std::string>& ys, const std::string& bytes, bool all, const std::string& fromText,
                     const std::string& toText, const std::string& extraSeparator, bool& full, std::string& err) {
    full = false;
    const int last = static_cast<int>(ys.size()) - 1;
    int from = 0, to = 0;
    if (!Range(fromText, toText, all, last, from, to, err)) {
        err = "Import points failed! \n" + err;
        return false;
    }
    std::vector<std::string> out = ys;
    std::string value;
    int k = from;
    for (unsigned char c : bytes) {
        if (c == 0xFF) break;
        if (!IsSeparator(c, extraSeparator)) {
            value += static_cast<char>(c);
            if (value.size() > kMaxValueBytes) {
                err = "Import points failed! \nPoint " + std::to_string(k) + ": a value is longer than 99 bytes.";
                return false;
            }
            continue;
        }
        if (k > to) break;
        if (!value.empty()) {
            if (k > last) {
                full = true;
                break;
            }
            double v = 0;
            std::string why;
            if (!CamParseFloat(value, v, why)) {
                err = "Import points failed! \nPoint " + std::to_string(k) + ": " + why;
                return false;
            }
            out[static_cast<std::size_t>(k)] = value;
            ++k;
        }
        value.clear();
    }
    ys = std::move(out);
    return true;
}

bool CamExportPoints(const std::vector<std::string>& ys, bool all, const std::string& fromText,
                     const std::string& toText, int separatorIndex, const std::string& typed, bool onlyInteger,
                     std::string& bytes, std::string& err) {
    const int last = static_cast<int>(ys.size()) - 1;
    int from = 0, to = 0;
    if (!Range(fromText, toText, all, last, from, to, err)) {
        err = "Export Points Failed! \n" + err;
        return false;
    }
    to = std::min(to, last);
    const char* seps[] = {"\t", "\r\n", " ", "|", ","};
    const std::string sep = separatorIndex >= 0 && separatorIndex < 5 ? seps[separatorIndex] : typed;
    std::string b;
    for (int p = from; p <= to; ++p) {
        std::string t = ys[static_cast<std::size_t>(p)];
        if (onlyInteger) t = t.substr(0, t.find('.'));
        b += t + sep;
    }
    bytes = std::move(b);
    return true;
}

std::string CamGearPu(const std::string& p145, const std::string& p144) {
    std::int32_t a = 0, b = 0;
    std::string why;
    if (!CamParseInt(p145, a, why) || !CamParseInt(p144, b, why) || b == 0) return "Error!";
    return CamFloatText(static_cast<double>(a) * 1280000.0 / b);
}

}  // namespace kivo
