// Runs a check script under Debian's own Python (/usr/bin/python3, where
// python3-openpyxl and python3-docx live) and returns what it printed.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace kivo::test {

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `script` is written to `scriptPath`; `args` reach it as sys.argv[1:].
// The exit status (0 when all went well) lands in *status.
inline std::string RunPython(const std::string& scriptPath, const std::string& script,
                             const std::vector<std::string>& args, int* status = nullptr) {
    {
        std::ofstream f(scriptPath);
        f << script;
    }
    std::string cmd = "/usr/bin/python3 " + ShellQuote(scriptPath);
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    cmd += " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int rc = ::pclose(p);
        if (status) *status = rc;
    } else if (status) {
        *status = -1;
    }
    return out;
}

}  // namespace kivo::test
