// A temporary program folder with the text and settings stores open, for
// benchmarks that need the link's texts; removed again at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process/ProgramDir.h"
#include "shell/Texts.h"

namespace kivo::bench {

class CBenchProgramDir {
public:
    CBenchProgramDir() {
        char tmpl[] = "/tmp/kivo_bench_XXXXXX";
        if (const char* d = mkdtemp(tmpl)) {
            m_dir = d;
            SetProgramDir(m_dir);
            Reload_INI_File();
        }
    }
    ~CBenchProgramDir() {
        if (m_dir.empty()) return;
        Free_INI_File();
        SetProgramDir("");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    CBenchProgramDir(const CBenchProgramDir&) = delete;
    CBenchProgramDir& operator=(const CBenchProgramDir&) = delete;

    bool Ok() const { return !m_dir.empty(); }
    const std::string& Path() const { return m_dir; }

private:
    std::string m_dir;
};

}  // namespace kivo::bench
