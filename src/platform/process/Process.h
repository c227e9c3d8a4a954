// Starting programs and opening documents, always by argv (never through a
// shell, so no character of a name or argument has a meaning of its own).
#pragma once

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

}  // namespace kivo
