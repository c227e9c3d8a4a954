// Shared message and log routines of the main program.
#pragma once

#include <functional>
#include <string>

namespace kivo {

// Shows a text in a message box and stores it as gLastError. The main
// window installs the box; without one the text is written to stderr.
void ShowMsg(const std::string& text);
void SetShowMsgHandler(std::function<void(const std::string&)> handler);

// Writes a log line: into the debug memo while one is installed and
// visible, otherwise into the log file of the language (section = date,
// key = time, value = the message). Two lines in the same second get keys
// of their own ("21:04:05", "21:04:05.1", ...), so none overwrites another.
void Log(const std::string& text);
// Returns true when the memo took the line.
void SetLogMemoHandler(std::function<bool(const std::string&)> handler);

}  // namespace kivo
