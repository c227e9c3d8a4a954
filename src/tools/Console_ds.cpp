#include "tools/Console_ds.h"

#include <cctype>

#include "platform/text/TextUtil.h"
#include "tools/ToolLink.h"

namespace kivo {

bool ConsoleNumber(const std::string& text, long long& value) {
    const std::string t = Trim(text);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        if (t.size() > 10) return false;
        long long v = 0;
        for (std::size_t i = 2; i < t.size(); ++i) {
            const int c = std::tolower(static_cast<unsigned char>(t[i]));
            if (!std::isxdigit(c)) return false;
            v = v * 16 + (std::isdigit(c) ? c - '0' : c - 'a' + 10);
        }
        value = v;
        return true;
    }
    const auto v = DecimalInteger(t.size() > 1 && t[0] == '-' ? t : t);
    if (!v) return false;
    value = *v;
    return true;
}

namespace {

bool Number(const std::string& what, const std::string& text, long long lo, long long hi, long long& out,
            std::string& error) {
    if (!ConsoleNumber(text, out)) {
        error = what + ": '" + text + "' is not a whole number (decimal, or hexadecimal with 0x).";
        return false;
    }
    if (out < lo || out > hi) {
        error = what + ": " + Trim(text) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi) + ".";
        return false;
    }
    return true;
}

}  // namespace

CONSOLE_RESULT RunConsoleRequest(const CONSOLE_REQUEST& req) {
    CONSOLE_RESULT r;
    long long addr = 0, count = 0;
    if (!Number("Data no", req.countText, 1, kConsoleWords, count, r.error) ||
        !Number("Addr.", req.addrText, 0, 0xFFFF, addr, r.error))
        return r;
    const int n = req.cmd == CON_CONFIG ? 16 : static_cast<int>(count);
    if (req.cmd != CON_CONFIG && req.cmd != CON_DEVICE_ID && addr + count > 0x10000) {
        r.error = "Addr. + Data no: the registers end past 0xFFFF.";
        return r;
    }
    std::uint16_t words[kConsoleWords] = {};
    const int inputs = req.cmd == CON_WRITE_1 ? 1 : req.cmd == CON_WRITE_N ? n : 0;
    for (int i = 0; i < inputs; ++i) {
        long long v = 0;
        const std::string text = i < static_cast<int>(req.inputs.size()) ? req.inputs[static_cast<std::size_t>(i)] : "";
        if (!Number("Input data " + std::to_string(i + 1), text, -32768, 65535, v, r.error)) return r;
        words[i] = static_cast<std::uint16_t>(v & 0xFFFF);
    }
    if (req.cmd < CON_READ_N || req.cmd > CON_DEVICE_ID) {
        r.error = "Choose a request.";
        return r;
    }
    r.checked = true;
    r.results.assign(kConsoleColumns - 1, std::string());
    r.trace.push_back("--------------------");
    const auto a = static_cast<std::uint16_t>(addr);
    {
        CToolLock lock(COMLOCK_DEV_TOOLS);
        if (!lock) {
            r.status = "Failed";
            r.trace.push_back(gLastError.get());
            return r;
        }
        const auto comm = GetComm();
        switch (req.cmd) {
        case CON_READ_N:
            r.ok = comm->Read_N(a, static_cast<std::uint16_t>(n), words);
            for (int i = 0; r.ok && i < n; ++i)
                r.results[static_cast<std::size_t>(i)] = std::to_string(static_cast<std::int16_t>(words[i]));
            break;
        case CON_WRITE_1: r.ok = comm->Write_1(a, words[0]); break;
        case CON_WRITE_N: r.ok = comm->Write_N(a, static_cast<std::uint16_t>(n), words); break;
        case CON_CONFIG:
            r.ok = comm->Read_CFG(a, 16, words);
            for (int i = 0; r.ok && i < 16; ++i)
                r.results[static_cast<std::size_t>(i)] = std::to_string(static_cast<std::int16_t>(words[i]));
            break;
        case CON_DEVICE_ID: {
            DeviceID d;
            r.ok = comm->GetDeviceCode(&d);
            if (r.ok) {
                r.results[0] = std::to_string(d.family);
                r.results[1] = std::to_string(d.series);
                r.results[2] = std::to_string(d.subtype);
            }
            break;
        }
        }
        r.status = r.ok ? "OK" : "Failed";
        r.trace.push_back(r.ok ? std::string("OK") : gLastError.get());
        r.trace.push_back(comm->GetTxText());
        r.trace.push_back(comm->GetRxText());
    }
    r.trace.push_back(gLastCommError.get());
    return r;
}

}  // namespace kivo
