// The argv helper (argv_helper.cpp) installed under any name, and what it
// wrote when it ran.
#pragma once

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace kivo::test {

// Copies the helper into `dir` as `name`, ready to run.
inline void InstallHelper(const TempDir& dir, const std::string& name) {
    namespace fs = std::filesystem;
    fs::copy_file(KIVO_ARGV_HELPER, dir.file(name), fs::copy_options::overwrite_existing);
    fs::permissions(dir.file(name), fs::perms::owner_all);
}

struct HELPER_RUN {
    bool ran = false;
    long pid = 0;
    std::vector<std::string> args;
};

// Waits up to 10 s for the helper's file `outName` in `dir`.
inline HELPER_RUN WaitForHelper(const TempDir& dir, const std::string& outName) {
    HELPER_RUN run;
    for (int i = 0; i < 1000 && !dir.exists(outName); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!dir.exists(outName)) return run;
    std::istringstream in(dir.read(outName));
    std::string line;
    run.ran = static_cast<bool>(std::getline(in, line));
    run.pid = run.ran ? std::stol(line) : 0;
    while (std::getline(in, line)) run.args.push_back(line);
    return run;
}

}  // namespace kivo::test
