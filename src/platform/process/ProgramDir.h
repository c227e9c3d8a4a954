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
// When the executable's own path cannot be read, GetProgramDir gives "."
// (data files are looked for in the current folder).
// The folder programs are started from: GetProgramDir's override or
// KIVO_DATA_DIR, else ExecutableDir(); empty when neither is known, and then
// nothing is started (never a program of the current folder).
std::string ProgramRunDir();
// The folder of the running executable itself, whatever GetProgramDir says
// (programs that ship with it, such as its helper readers, lie here); empty
// when the executable's own path cannot be read.
std::string ExecutableDir();
// Tests: reads the executable's path from `link` instead of /proc/self/exe
// (an empty text undoes it).
void SetSelfLinkForTest(const std::string& link);
// GetProgramDir() + "/" + name.
std::string ProgramFile(const std::string& name);

}  // namespace kivo
