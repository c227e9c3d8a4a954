#include "tools/LangConvert.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "params/Exchange.h"
#include "platform/file/SafeFile.h"
#include "platform/ini/MemIniFile.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr std::size_t npos = std::string::npos;

bool ToInt(const std::string& text, int& out, std::string& error) {
    const auto v = DecimalInteger(Trim(text));
    if (!v || *v < -2147483647LL - 1 || *v > 2147483647LL) {
        error = "'" + Trim(text) + "' is not a valid integer value";
        return false;
    }
    out = static_cast<int>(*v);
    return true;
}

// The lines of a text with their line ends ("\r\n", "\n" or none).
std::vector<std::pair<std::string, std::string>> SplitLines(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == npos ? npos : nl - at);
        std::string end = nl == npos ? "" : "\n";
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            end = "\r" + end;
        }
        out.emplace_back(std::move(line), std::move(end));
        if (nl == npos) break;
        at = nl + 1;
    }
    return out;
}

}  // namespace

int LangSetOfFile(const std::string& path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    const std::size_t u = stem.rfind('_');
    if (u == npos) return 0;
    const auto v = DecimalInteger(stem.substr(u + 1));
    return v && *v >= 0 && *v <= 99 ? static_cast<int>(*v) : 0;
}

LANG_CONVERT_LOG MakeLangSkeleton(const std::string& source, const std::string& dest, const std::string& countText) {
    LANG_CONVERT_LOG log;
    if (Trim(source).empty() || Trim(dest).empty()) {
        log.message = GetFormMsg("KIVO_Tools_F", 1, "Please enter the source and destination files!");
        return log;
    }
    int counts[10] = {};
    int n = 0;
    std::string error;
    if (!ToInt(countText, n, error)) {
        log.message = error;
        return log;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        log.memo5.push_back("Error!Open File Source Failed!");
        return log;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    std::string out;
    for (const auto& [line, end] : SplitLines(buf.str())) {
        const std::string eol = end.empty() ? "\n" : end;
        if (!line.empty() && line[0] == '[') {
            out += line + end;
            log.memo4.push_back("Get Section  Name OK=> " + line);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == npos) {
            log.memo5.push_back("Command==>" + line);
            out += line + end;
            continue;
        }
        const std::size_t cap = line.find(".Cap.");
        const std::size_t dot = line.find('.');
        if (cap == npos && dot != npos && dot >= eq) {
            log.memo5.push_back("Get Lag NULL :" + line);
            out += line + end;
            continue;
        }
        std::string index, key, prefix;
        if (cap == npos) {
            index = dot == npos ? line.substr(0, eq) : (eq > dot ? line.substr(dot + 1, eq - dot - 1) : "");
            key = dot == npos ? line.substr(0, eq) : line.substr(0, dot);
            prefix = key + ".";
        } else {
            index = eq > cap + 5 ? line.substr(cap + 5, eq - cap - 5) : "";
            key = line.substr(0, cap);
            prefix = key + ".Cap.";
        }
        index = Trim(index);
        if (index == "0") {
            ++counts[0];
            log.memo6.push_back(key);
            for (int k = 0; k < n; ++k) out += prefix + std::to_string(k) + "=" + eol;
        } else if (index == "1" || index == "2" || index == "3") {
            ++counts[index[0] - '0'];
        } else {
            log.memo5.push_back("Write Error! UNKNOWN Lag :" + line);
        }
    }
    SAFE_WRITE_ERROR werr;
    if (!WriteFileReplacing(dest, out.data(), out.size(), &werr)) {
        log.memo5.push_back("Error!Open File Destenation Failed!");
        return log;
    }
    for (int j = 0; j < 10; ++j) log.memo5.push_back("iCount[" + std::to_string(j) + "]=" + std::to_string(counts[j]));
    log.ok = true;
    log.message = "OK";
    return log;
}

LANG_CONVERT_LOG CopyLangUtf8(const std::string& source, const std::string& dest) {
    LANG_CONVERT_LOG log;
    // The source is read as its bytes: its texts are decoded here, key by key.
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        log.message = "Cannot open file \"" + source + "\".";
        return log;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    CMemIniFile src;
    src.SetText(buf.str());
    CMemIniFile dst;
    if (!dst.Open(dest)) {
        log.message = "Cannot open file \"" + dest + "\".";
        return log;
    }
    int set = LangSetOfFile(source);
    if (set == 0) set = gLanguage.load();
    log.memo6 = src.ReadSections();
    for (const std::string& section : log.memo6) {
        log.memo4 = src.ReadSection(section);
        for (const auto& [key, raw] : src.ReadSectionValues(section)) {
            std::string text;
            std::string error;
            if (!DecodeLegacyText(raw, set, text, &error)) {
                log.message = "[" + section + "] " + key + ": " + error;
                return log;
            }
            dst.WriteString(section, key, text);
        }
    }
    std::string error;
    if (!dst.Save(&error)) {
        log.message = error;
        return log;
    }
    log.ok = true;
    log.message = "OK";
    return log;
}

LANG_CONVERT_LOG CopyLangEntries(const std::string& source, const std::string& dest, bool onlyCode,
                                 const std::string& codeText) {
    LANG_CONVERT_LOG log;
    CMemIniFile src;
    CMemIniFile dst;
    if (!src.Open(source) || !dst.Open(dest)) {
        log.message = "Cannot open the INI files.";
        return log;
    }
    log.memo5 = src.ReadSections();
    int code = 0;
    std::string error;
    if (!ToInt(codeText, code, error)) {
        log.message = error;
        return log;
    }
    for (const std::string& section : log.memo5) {
        log.memo6 = src.ReadSection(section);
        for (const auto& [key, text] : src.ReadSectionValues(section)) {
            if (key.empty()) continue;
            std::string value = text;
            if (onlyCode) {
                int last = 0;
                if (!ToInt(key.substr(key.size() - 1), last, error)) {
                    log.message = "ast=" + key + " :" + error;
                    return log;
                }
                if (last != code) value.clear();
            }
            dst.WriteString(section, key, value);
            log.memo4.push_back(section + ":" + key + ":" + value);
        }
    }
    if (!dst.Save(&error)) {
        log.message = error;
        return log;
    }
    log.ok = true;
    log.message = "OK";
    return log;
}

}  // namespace kivo
