// The help files (compiled HTML, one per language) and their topics.
#pragma once

#include <string>

namespace kivo {

// "KIVO_Soft_CHT.chm" (language 1), "KIVO_Soft_CHS.chm" (language 2) or
// "KIVO_Soft_ENG.chm" (any other language).
std::string HelpFileName(int language);
// The topic page of a window id ("210Scope.htm"); empty for an id without a
// page of its own, which shows the file's first page.
std::string HelpTopicName(int windowId);
// <program folder>/<help file of the language>::/HTML/<topic of the id>
std::string HelpTopicPath(int language, int windowId);

// Opens a help file with the desktop. `helpFile` is a file name, looked for
// beside the program, or a path; a "::/..." part after the file name, as
// HelpTopicPath composes it, is taken as the topic. Viewers on Linux are given
// the file only (a desktop opener has no way to pass the topic on).
// False with "Help file not found: <name>" when the file is missing.
bool ShowHelp(const std::string& helpFile, const std::string& topic, std::string* error);
// ShowHelp of the help file and topic of a language and window id.
bool ShowHelpTopic(int language, int windowId, std::string* error);

}  // namespace kivo
