/*
 * Checks how a language and a window id become the path of a help topic, and how the help file is
 * handed to a viewer. The path has the form folder/file::/HTML/topic; ShowHelp has to take the
 * file out of it, name it when it is missing, and otherwise start xdg-open, here replaced by the
 * argv helper.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HelperProgram.h"
#include "TempDir.h"
#include "platform/help/Help.h"
#include "platform/process/ProgramDir.h"

namespace kivo {
namespace {

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(dir_.str()); }
    void TearDown() override { SetProgramDir(""); }
    test::TempDir dir_;
};

TEST_F(HelpTest, TopicPathOfLanguageAndWindow) {
    // An id without a topic, such as 517 or 1028, still gives the file and /HTML/ with nothing
    // after it.
    struct TOPIC_CASE {
        int id;
        const char* topic;
    } topics[] = {
        {258, "110ComPort.htm"},
        {273, "110ComPort.htm"},
        {274, "120Language.htm"},
        {513, "210Scope.htm"},
        {514, "220Gain.htm"},
        {515, "230DIO.htm"},
        {516, "240mon.htm"},
        {517, ""},
        {518, "210Scope.htm"},
        {519, "210Scope.htm"},
        {520, "210Scope.htm"},
        {521, "220Gain.htm"},
        {522, "220Gain.htm"},
        {523, "260E_CAM.htm"},
        {770, "320Alarm.htm"},
        {1025, "410Para_List.htm"},
        {1026, "420SetupWizard.htm"},
        {1027, "430PrModeSetup.htm"},
        {0, ""},
        {257, ""},
        {1028, ""},
    };
    struct LANGUAGE_CASE {
        int language;
        const char* file;
    } languages[] = {{1, "KIVO_Soft_CHT.chm"},
                     {2, "KIVO_Soft_CHS.chm"},
                     {0, "KIVO_Soft_ENG.chm"},
                     {3, "KIVO_Soft_ENG.chm"},
                     {5, "KIVO_Soft_ENG.chm"}};
    // For language 2 and id 514 the path ends in /KIVO_Soft_CHS.chm::/HTML/220Gain.htm.
    for (const LANGUAGE_CASE& l : languages)
        for (const TOPIC_CASE& t : topics)
            EXPECT_EQ(HelpTopicPath(l.language, t.id), dir_.str() + "/" + l.file + "::/HTML/" + t.topic)
                << l.language << " " << t.id;
}

TEST_F(HelpTest, MissingHelpFileIsNamed) {
    std::string error;
    // No help file was written to dir_, so each call fails; the message gives the file name
    // without folder or topic.
    EXPECT_FALSE(ShowHelp("KIVO_Soft_ENG.chm", "/HTML/210Scope.htm", &error));
    EXPECT_EQ(error, "Help file not found: KIVO_Soft_ENG.chm");
    EXPECT_FALSE(ShowHelp(HelpTopicPath(1, 513), "", &error));
    EXPECT_EQ(error, "Help file not found: KIVO_Soft_CHT.chm");
    EXPECT_FALSE(ShowHelpTopic(2, 514, &error));
    EXPECT_EQ(error, "Help file not found: KIVO_Soft_CHS.chm");
}

TEST_F(HelpTest, ViewerGetsTheFileBesideTheProgram) {
    dir_.write("KIVO_Soft_CHS.chm", "ITSF");
    std::filesystem::create_directory(dir_.file("bin"));
    // PATH is cut down to bin below, so the helper is found as xdg-open and no real viewer starts.
    test::InstallHelper(dir_, "bin/xdg-open");
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", dir_.file("bin").c_str(), 1);
    ::setenv("KIVO_HELPER_OUT", dir_.file("out.txt").c_str(), 1);
    std::string error;
    const bool shown = ShowHelp(HelpTopicPath(2, 1026), "", &error);
    ::setenv("PATH", saved.c_str(), 1);
    // Asserted only after PATH is restored, as a failed ASSERT leaves the test at once.
    ASSERT_TRUE(shown) << error;
    const test::HELPER_RUN run = test::WaitForHelper(dir_, "out.txt");
    ASSERT_TRUE(run.ran);
    // The topic part ::/HTML/420SetupWizard.htm is gone: the viewer gets one argument, the bare
    // file.
    EXPECT_EQ(run.args, std::vector<std::string>{dir_.file("KIVO_Soft_CHS.chm")});
}

}  // namespace
}  // namespace kivo
