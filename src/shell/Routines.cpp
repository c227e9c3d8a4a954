#include "shell/Routines.h"

#include <ctime>
#include <iostream>
#include <mutex>

#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {
std::mutex gHandlerMutex;
std::function<void(const std::string&)> gShowMsgHandler;
std::function<bool(const std::string&)> gLogMemoHandler;
std::mutex gLogMutex;
}  // namespace

void SetShowMsgHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gShowMsgHandler = std::move(handler);
}

void ShowMsg(const std::string& text) {
    gLastError = text;
    std::function<void(const std::string&)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gShowMsgHandler;
    }
    if (h) h(text);
    else std::cerr << text << std::endl;
}

void SetLogMemoHandler(std::function<bool(const std::string&)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gLogMemoHandler = std::move(handler);
}

void Log(const std::string& text) {
    std::function<bool(const std::string&)> memo;
    {
        std::lock_guard lock(gHandlerMutex);
        memo = gLogMemoHandler;
    }
    if (memo && memo(text)) return;
    IniStore log = IniLog();
    if (!log) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[32], time[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    std::strftime(time, sizeof time, "%H:%M:%S", &tm);
    std::lock_guard lock(gLogMutex);
    std::string key = time;
    for (int n = 1; log->ValueExists(date, key); ++n) key = std::string(time) + "." + std::to_string(n);
    std::string line = text;  // one log entry is one line of the file
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    log->WriteString(date, key, line);
    log->Save();
}

}  // namespace kivo
