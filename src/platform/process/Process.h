// Starting programs and opening documents, always by argv (never through a
// shell, so no character of a name or argument has a meaning of its own).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The running-copy beacon (RaiseRunningInstance) belongs to this layer too.
#include "platform/process/InstanceBeacon.h"

namespace kivo {

// Starts the program `name` from the program folder (GetProgramDir()) with
// `args` after argv[0]. The program runs on its own, in a session of its own;
// it is reaped when it ends, so it never stays a zombie of ours. False, with
// the reason in *error, when the file is missing, is not an executable file
// or could not be started.
bool StartProgram(const std::string& name, const std::vector<std::string>& args, std::string* error);

// Asks the desktop to open a file or URL with its usual program (xdg-open,
// looked up in PATH). False when xdg-open is absent or cannot be started; what
// the desktop then does is not waited for.
bool OpenDocument(const std::string& pathOrUrl, std::string* error);

// How a program run by RunCaptured ended.
struct CAPTURED_RUN {
    bool exited = false;  // it ended by itself: exitCode holds its status
    int exitCode = 0;
    int signal = 0;         // the signal that ended it (0: none)
    bool timedOut = false;  // killed at the time limit
    bool tooLong = false;   // killed: it wrote more than allowed
    std::string out;        // what it wrote to its standard output
    std::string err;        // what it wrote to its standard error (the first 64 KiB)
    bool Succeeded() const { return exited && exitCode == 0 && !timedOut && !tooLong; }
    // What went wrong, in words ("it ended on signal 11 (Segmentation fault)");
    // empty for a run that succeeded.
    std::string Cause() const;
};

// Runs the program file `path` (argv[0] = path, then `args`; never through a
// shell) with no input, its standard output and error caught, and waits for
// its end. A program still running after `timeoutMs`, or that writes more
// than `maxOut` bytes, is killed. False, with the reason in *error, when it
// could not be started; otherwise true, and `run` tells how it ended.
bool RunCaptured(const std::string& path, const std::vector<std::string>& args, int timeoutMs, std::size_t maxOut,
                 CAPTURED_RUN& run, std::string* error);

}  // namespace kivo
