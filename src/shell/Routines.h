// Shared message, log and pane routines of the main program. Any thread
// may call them; the main window installs the handlers that reach its
// panes and message boxes in the user-interface thread.
#pragma once

#include <functional>
#include <string>

namespace kivo {

// Shows a text in a message box and stores it as gLastError. Without an
// installed box the text is written to stderr.
void ShowMsg(const std::string& text);
void SetShowMsgHandler(std::function<void(const std::string&)> handler);

// Writes a log line: into the debug memo while the debug pages are
// visible, otherwise into the log file of the language (section = date,
// key = time, value = the message). Two lines in the same second get keys
// of their own ("21:04:05", "21:04:05.1", ...), so none overwrites another.
void Log(const std::string& text);
// The same line written twice: by date and time, and in section "LogInf"
// under a running line number.
void LogInf(const std::string& text);
// Resets every key of the log's section "DEGINF" to "-1".
void ClearDegInf();

// The main window's panes.
enum class ShellPane {
    LogMemo,     // debug memo; its handler returns false while the pages are hidden
    AddMsg,      // message memo, showing the project pane first
    AppendMain,  // message memo, nothing shown
    AppendErr,   // error memo, showing the message pane first
    ClearMain,   // clears the message memo
    RemoveMain,  // takes every line equal to the text out of the message memo
};
void SetPaneHandler(ShellPane pane, std::function<bool(const std::string&)> handler);

void AddMsg(const std::string& text);
void AppendMainMsg(const std::string& text);
void AppendErrMsg(const std::string& text);
void ClearMainMsg();
// Takes every line equal to `line` out of the message memo.
void RemoveMainMsg(const std::string& line);

// Shows the help topic of a window (ids as the COM-lock owner ids) in the
// help file of the language; a missing help file is reported. Returns 1.
// Opens a document that ships beside the program (a help file, the version
// history) with the desktop. A missing file is said plainly: which file, that
// it is not shipped with the program, and the folder it goes in. False, with
// the text shown, when it cannot be opened.
bool OpenProgramDocument(const std::string& fileName, bool help);
int OpenHelpTopic(int windowId);

// A register address as "0x%04X".
std::string FormatId16(unsigned address);

}  // namespace kivo
