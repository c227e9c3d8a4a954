// The folder of the running program: files that ship beside the executable
// (language texts, KIVO_SOFT.ini, the Data folder, icons) are found here.
#pragma once

#include <string>

namespace kivo {

// Directory part of the executable's full path, with no trailing slash.
// The environment variable KIVO_DATA_DIR, when set, takes its place (the
// tests use it to run against the build's data folder).
std::string GetProgramDir();
// Makes GetProgramDir return `dir` from now on (an empty text undoes it).
void SetProgramDir(const std::string& dir);
// The folder of the running executable itself, whatever GetProgramDir says
// (programs that ship with it, such as its helper readers, lie here).
std::string ExecutableDir();
// GetProgramDir() + "/" + name.
std::string ProgramFile(const std::string& name);

}  // namespace kivo
