#include "shell/DebugTools.h"

#include <cstdio>

#include "link/Comm_base.h"
#include "link/Comm_kivo.h"
#include "shell/Common.h"

namespace kivo {

std::string DebugCrcText(const std::vector<std::uint8_t>& bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "CRC=0x%X", CKIVO_COMM::Crc16(bytes.data(), bytes.size()));
    return buf;
}

std::string DebugLrcText(const std::vector<std::uint8_t>& bytes) {
    const std::string frame(bytes.begin(), bytes.end());
    if (frame.size() < 8) return "";
    unsigned sum = 0;
    // Pairs from after ':' up to the two LRC characters and CR LF.
    for (size_t i = 1; i + 1 < frame.size() - 4; i += 2) {
        const std::string pair = CopyChars(frame, static_cast<int>(i), 2);
        sum += static_cast<unsigned>(std::stoul(pair, nullptr, 16));
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "LRC=%2.2X", static_cast<unsigned>((0x100 - (sum & 0xFF)) & 0xFF));
    return buf;
}

std::vector<std::string> DcbDumpLines(const DCB& d) {
    std::vector<std::string> out;
    out.push_back(std::string(52, '='));
    auto num = [&](const char* label, unsigned long v) { out.push_back(label + std::to_string(v)); };
    auto chr = [&](const char* label, char c) {
        out.push_back(std::string(label) + c + ",=>" + std::to_string(static_cast<int>(static_cast<unsigned char>(c))));
    };
    num("DCBlength        (DW)   =", d.DCBlength);
    num("BaudRate         (DW)   =", d.BaudRate);
    num("fBinary          (DW:1) =", d.fBinary);
    num("fParity          (DW:1) =", d.fParity);
    num("fOutxCtsFlow     (DW:1) =", d.fOutxCtsFlow);
    num("fOutxDsrFlow     (DW:1) =", d.fOutxDsrFlow);
    num("fDtrControl      (DW:2) =", d.fDtrControl);
    num("fDsrSensitivity  (DW:1) =", d.fDsrSensitivity);
    num("fTXContinueOnXoff(DW:1) =", d.fTXContinueOnXoff);
    num("fOutX            (DW:1) =", d.fOutX);
    num("fInX             (DW:1) =", d.fInX);
    num("fErrorChar       (DW:1) =", d.fErrorChar);
    num("fNull            (DW:1) =", d.fNull);
    num("fRtsControl      (DW:2) =", d.fRtsControl);
    num("fAbortOnError    (DW:1) =", d.fAbortOnError);
    num("fDummy2          (DW:17)=", 0);
    num("wReserved        (WD)   =", 0);
    num("XonLim           (WD)   =", d.XonLim);
    num("XoffLim          (WD)   =", d.XoffLim);
    num("ByteSize         (BT)   =", d.ByteSize);
    num("Parity           (BT)   =", d.Parity);
    num("StopBits         (BT)   =", d.StopBits);
    chr("XonChar          (CH)   =", d.XonChar);
    chr("XoffChar         (CH)   =", d.XoffChar);
    chr("ErrorChar        (CH)   =", d.ErrorChar);
    chr("EofChar          (CH)   =", d.EofChar);
    chr("EvtChar          (CH)   =", d.EvtChar);
    num("wReserved1       (WD)   =", 0);
    return out;
}

std::string SysInfLine(const std::string& text) {
    const std::int64_t v = StrToInt64Ex(text);
    return text + "=" + std::to_string(v) + "=" + std::to_string(static_cast<std::uint64_t>(v));
}

}  // namespace kivo
