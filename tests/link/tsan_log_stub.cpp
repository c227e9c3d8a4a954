// The ThreadSanitizer build of the queue stress test links none of the
// program's libraries (they are built with AddressSanitizer), so the log
// routine the queue calls on bad positions is a quiet one here.
#include <string>

#include "shell/Routines.h"

namespace kivo {
void Log(const std::string&) {}
}  // namespace kivo
