/*
 * Runs the logging, message and document routines against stores opened in the temporary folder.
 * Log tests read their entries back through IniLog, while message tests install lambdas that
 * record what would be shown. Those handlers outlive a single call, so each test that sets one
 * clears it again.
 */
#include <gtest/gtest.h>

#include <functional>

#include <thread>

#include "TextsFixture.h"
#include "shell/Routines.h"

namespace kivo::test {
namespace {

using Routines = TextsTest;

TEST_F(Routines, LogLinesNeverOverwriteEachOther) {
    Open(0);
    // A line break inside a log text must come back as a space, keeping each entry on one INI
    // line.
    for (int i = 0; i < 5; ++i) Log("line " + std::to_string(i) + "\nsecond part");
    IniStore log = IniLog();
    const auto days = log->ReadSections();
    ASSERT_EQ(days.size(), 1u);
    const auto lines = log->ReadSectionValues(days[0]);
    ASSERT_EQ(lines.size(), 5u);  // same second, keys of their own
    EXPECT_EQ(lines[4].second, "line 4 second part");
    // Saved at once: the file on disk has them too.
    Open(0);
    EXPECT_EQ(IniLog()->ReadSectionValues(days[0]).size(), 5u);
}

TEST_F(Routines, LogInfAndClearDegInf) {
    // Written before Open, so that the store loads these counters.
    dir.write("LOG_1.ini", "[DEGINF]\na=3\nb=7\n");
    Open(0);
    LogInf("first");
    LogInf("second");
    IniStore log = IniLog();
    EXPECT_EQ(log->ReadString("LogInf", "1", ""), "first");
    EXPECT_EQ(log->ReadString("LogInf", "2", ""), "second");
    // The keys stay and only their values change: a=3 and b=7 both become -1.
    ClearDegInf();
    EXPECT_EQ(log->ReadString("DEGINF", "a", ""), "-1");
    EXPECT_EQ(log->ReadString("DEGINF", "b", ""), "-1");
}

TEST_F(Routines, ShowMsgAndPanes) {
    Open(0);
    std::vector<std::string> shown, added;
    // The lambdas hold references to locals, so both handlers must be reset before this test
    // returns.
    SetShowMsgHandler([&](const std::string& t) { shown.push_back(t); });
    SetPaneHandler(ShellPane::AddMsg, [&](const std::string& t) {
        added.push_back(t);
        return true;
    });
    // A stale value, to show that even an empty message replaces gLastError.
    gLastError = "old";
    ShowMsg("");
    EXPECT_EQ(shown.size(), 1u);  // an empty text still shows a box
    EXPECT_EQ(gLastError.get(), "");
    AddMsg("to the pane");
    EXPECT_EQ(added, std::vector<std::string>{"to the pane"});
    SetShowMsgHandler(nullptr);
    SetPaneHandler(ShellPane::AddMsg, nullptr);
    AddMsg("no pane: dropped");
    EXPECT_EQ(FormatId16(0x11), "0x0011");
    EXPECT_EQ(FormatId16(0xFD00), "0xFD00");
}

// A document that is not installed says which file is missing, that it is
// not shipped, and the folder it goes in.
TEST_F(Routines, MissingDocumentsSayWhatIsMissingAndWhereItGoes) {
    std::string shown;
    SetShowMsgHandler([&](const std::string& t) { shown = t; });
    const struct {
        int language;
        std::function<void()> open;
        const char* file;
        // The language 1 row repeats the file name here, so its translated wording is not checked.
        const char* says;
    } cases[] = {
        {0, [] { OpenHelpTopic(1025); }, "KIVO_Soft_ENG.chm", "The help file is not installed:"},
        {1, [] { OpenHelpTopic(1025); }, "KIVO_Soft_CHT.chm", "KIVO_Soft_CHT.chm"},
        {0, [] { OpenProgramDocument("ENG_Version.pdf", false); }, "ENG_Version.pdf",
         "The version history is not installed:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The language has to be set first, as it decides which help file the same topic 1025 asks
        // for.
        Open(c.language);
        // Without this, a case that shows nothing would be checked against the previous case's
        // text.
        shown.clear();
        c.open();
        EXPECT_NE(shown.find(c.file), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
        EXPECT_NE(shown.find(dir.str()), std::string::npos) << "names the program folder:\n" << shown;
    }
    SetShowMsgHandler(nullptr);
}

}  // namespace
}  // namespace kivo::test
