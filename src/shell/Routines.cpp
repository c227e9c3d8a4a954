/*
 * Routes messages from any thread to the installed window handlers, to the log store or to stderr.
 * Log offers its text to the debug memo first and writes to the file when no handler takes it;
 * LogInf goes straight to the file. gHandlerMutex guards the handlers and gLogMutex the writing of
 * log entries, and neither is held while a handler runs. The document and help functions report
 * their failures through ShowMsg.
 */
#include "shell/Routines.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/help/Help.h"
#include "platform/process/Process.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::mutex gHandlerMutex;
std::function<void(const std::string&)> gShowMsgHandler;
// The enumerator value is the index, so a new ShellPane needs a larger array.
std::array<std::function<bool(const std::string&)>, 6> gPaneHandlers;
std::mutex gLogMutex;
// Guarded by gLogMutex. It starts at 0 in each run, so the first line is numbered 1 again.
int gLogInfLine = 0;

bool CallPane(ShellPane pane, const std::string& text) {
    std::function<bool(const std::string&)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        // The handler is copied under the lock and called after its release. A handler that itself
        // shows a message or installs a handler would otherwise deadlock.
        h = gPaneHandlers[static_cast<size_t>(pane)];
    }
    // A pane without a handler counts as false, which sends the text of Log on to the file.
    return h && h(text);
}

// Date and time texts of a log line.
void Now(std::string& date, std::string& time) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own tm; localtime would share one buffer between threads.
    localtime_r(&now, &tm);
    char d[32], t[32];
    std::strftime(d, sizeof d, "%Y-%m-%d", &tm);
    std::strftime(t, sizeof t, "%H:%M:%S", &tm);
    date = d;
    time = t;
}

std::string OneLine(const std::string& text) {
    std::string line = text;  // one log entry is one line of the file
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

// Writes under date/time with a key of its own; the caller holds gLogMutex.
void WriteDated(CMemIniFile& log, const std::string& line) {
    std::string date, time;
    Now(date, time);
    std::string key = time;
    // The search and the write need one hold of gLogMutex, or two threads could pick the same free
    // key.
    for (int n = 1; log.ValueExists(date, key); ++n) key = time + "." + std::to_string(n);
    log.WriteString(date, key, line);
}

void SaveLog(CMemIniFile& log) {
    std::string err;
    if (!log.Save(&err)) gLastError = err;
}

}  // namespace

void SetShowMsgHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gShowMsgHandler = std::move(handler);
}

void ShowMsg(const std::string& text) {
    // Stored before the handler runs, so the text is already there while a message box is open.
    gLastError = text;
    std::function<void(const std::string&)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gShowMsgHandler;
    }
    if (h)
        h(text);
    else
        std::cerr << text << std::endl;
}

void SetPaneHandler(ShellPane pane, std::function<bool(const std::string&)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gPaneHandlers[static_cast<size_t>(pane)] = std::move(handler);
}

void Log(const std::string& text) {
    // The memo gets the text with its line breaks; only the file entry is flattened to one line.
    if (CallPane(ShellPane::LogMemo, text)) return;
    IniStore log = IniLog();
    if (!log) return;
    std::lock_guard lock(gLogMutex);
    WriteDated(*log, OneLine(text));
    SaveLog(*log);
}

void LogInf(const std::string& text) {
    IniStore log = IniLog();
    if (!log) return;
    std::lock_guard lock(gLogMutex);
    const std::string line = OneLine(text);
    ++gLogInfLine;
    WriteDated(*log, line);
    log->WriteString("LogInf", std::to_string(gLogInfLine), line);
    SaveLog(*log);
}

void ClearDegInf() {
    IniStore log = IniLog();
    if (!log) return;
    std::lock_guard lock(gLogMutex);
    // The keys stay in the section; only their values are reset.
    for (const std::string& key : log->ReadSection("DEGINF")) log->WriteString("DEGINF", key, "-1");
    SaveLog(*log);
}

void AddMsg(const std::string& text) { CallPane(ShellPane::AddMsg, text); }
void AppendMainMsg(const std::string& text) { CallPane(ShellPane::AppendMain, text); }
void AppendErrMsg(const std::string& text) { CallPane(ShellPane::AppendErr, text); }
void ClearMainMsg() { CallPane(ShellPane::ClearMain, std::string()); }
void RemoveMainMsg(const std::string& line) { CallPane(ShellPane::RemoveMain, line); }

bool OpenProgramDocument(const std::string& fileName, bool help) {
    const std::string path = ProgramFile(fileName);
    struct stat st {};
    // A folder of that name counts as missing too.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const std::string what = help ? GetFormMsg("Main_F", 140, "The help file is not installed:")
                                      : GetFormMsg("Main_F", 141, "The version history is not installed:");
        ShowMsg(what + " " + fileName + "\n\n" +
                GetFormMsg("Main_F", 142, "It is not shipped with the program. Put it in the program folder:") +
                "\n" + GetProgramDir());
        return false;
    }
    std::string err;
    if (OpenDocument(path, &err)) return true;
    ShowMsg(err);
    return false;
}

int OpenHelpTopic(int windowId) {
    // The file is looked for first: the viewer gets the file only.
    const std::string file = HelpFileName(gLanguage.load());
    // access returns 0 when the file exists. Otherwise OpenProgramDocument is called for its
    // missing-file message.
    if (!::access(ProgramFile(file).c_str(), F_OK)) {
        std::string err;
        if (!ShowHelpTopic(gLanguage.load(), windowId, &err)) ShowMsg(err);
    } else {
        OpenProgramDocument(file, true);
    }
    return 1;
}

// Bits above 16 are dropped and short values padded: 0x12345 gives "0x2345", 5 gives "0x0005".
std::string FormatId16(unsigned address) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", address & 0xFFFFu);
    return buf;
}

}  // namespace kivo
