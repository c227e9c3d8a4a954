/*
 * Turns a language number and a window id into a help file and page, and opens the file through
 * OpenDocument. ShowHelpTopic feeds both look-ups to ShowHelp, which cuts off a topic part,
 * resolves a bare name beside the program and checks for a regular file first.
 */
#include "platform/help/Help.h"

#include <sys/stat.h>

#include "platform/process/Process.h"
#include "platform/process/ProgramDir.h"

namespace kivo {

namespace {

constexpr char kTopicSeparator[] = "::";

struct TOPIC {
    int windowId;
    const char* page;
};

// Ids may share a page, but HelpTopicName takes the first match, so a second row for the same id
// would never be reached.
constexpr TOPIC kTopics[] = {
    {258, "110ComPort.htm"},      {273, "110ComPort.htm"}, {274, "120Language.htm"},   {513, "210Scope.htm"},
    {514, "220Gain.htm"},         {515, "230DIO.htm"},     {516, "240mon.htm"},        {518, "210Scope.htm"},
    {519, "210Scope.htm"},        {520, "210Scope.htm"},   {521, "220Gain.htm"},       {522, "220Gain.htm"},
    {523, "260E_CAM.htm"},        {770, "320Alarm.htm"},   {1025, "410Para_List.htm"}, {1026, "420SetupWizard.htm"},
    {1027, "430PrModeSetup.htm"},
};

}  // namespace

std::string HelpFileName(int language) {
    switch (language) {
    case 1: return "KIVO_Soft_CHT.chm";
    case 2: return "KIVO_Soft_CHS.chm";
    default: return "KIVO_Soft_ENG.chm";
    }
}

std::string HelpTopicName(int windowId) {
    for (const TOPIC& t : kTopics)
        if (t.windowId == windowId) return t.page;
    return {};
}

std::string HelpTopicPath(int language, int windowId) {
    return ProgramFile(HelpFileName(language)) + kTopicSeparator + "/HTML/" + HelpTopicName(windowId);
}

bool ShowHelp(const std::string& helpFile, const std::string& topic, std::string* error) {
    // Without a separator find gives npos and substr keeps the whole text; "a.chm::/HTML/b.htm"
    // becomes "a.chm".
    std::string file = helpFile.substr(0, helpFile.find(kTopicSeparator));
    if (file.empty()) {
        if (error) *error = "No help file given";
        return false;
    }
    // A name with a slash is used as given, so a relative one depends on the working directory.
    if (file.find('/') == std::string::npos) file = ProgramFile(file);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = "Help file not found: " + file.substr(file.rfind('/') + 1);
        return false;
    }
    (void)topic;  // see the header: only the file reaches the viewer
    return OpenDocument(file, error);
}

bool ShowHelpTopic(int language, int windowId, std::string* error) {
    return ShowHelp(HelpFileName(language), "/HTML/" + HelpTopicName(windowId), error);
}

}  // namespace kivo
