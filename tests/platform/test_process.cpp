#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "HelperProgram.h"
#include "TempDir.h"
#include "platform/process/Process.h"
#include "platform/process/ProgramDir.h"

namespace kivo {
namespace {

// The temp folder is the program folder and the working folder; the helper
// writes to out.txt there.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.str());
        SetProgramDir(dir_.str());
        ::setenv("KIVO_HELPER_OUT", dir_.file("out.txt").c_str(), 1);
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        SetProgramDir("");
        std::filesystem::current_path(oldCwd_);
    }

    test::TempDir dir_;
    std::filesystem::path oldCwd_;
    std::string oldPath_;
};

TEST_F(ProcessTest, StartProgramRefusesWhatItCannotRun) {
    dir_.write("notes.txt", "not a program");
    std::filesystem::create_directory(dir_.file("folder"));
    std::filesystem::permissions(dir_.file("folder"), std::filesystem::perms::owner_all);
    struct CASE {
        std::string name, error;
    } cases[] = {
        {"", "No program name given"},
        {"Padflash", "Program not found: " + dir_.file("Padflash")},
        {"true; touch x", "Program not found: " + dir_.file("true; touch x")},
        {"notes.txt", "Program is not executable: " + dir_.file("notes.txt")},
        {"folder", "Program is not executable: " + dir_.file("folder")},
    };
    for (const CASE& c : cases) {
        std::string error;
        EXPECT_FALSE(StartProgram(c.name, {"arg"}, &error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(dir_.exists("x"));
}

TEST_F(ProcessTest, StartProgramPassesArgvWithoutShellAndReapsTheChild) {
    const std::string name = "helper; touch x";
    test::InstallHelper(dir_, name);
    const std::vector<std::string> args = {"a b", "$(touch y)", "`touch z`", "; touch w", "*", ""};
    std::string error;
    ASSERT_TRUE(StartProgram(name, args, &error)) << error;
    const test::HELPER_RUN run = test::WaitForHelper(dir_, "out.txt");
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.args, args);
    for (const char* f : {"x", "y", "z", "w"}) EXPECT_FALSE(dir_.exists(f)) << f;

    // Once it has ended, nothing of it is left: no zombie waits for us.
    const std::string proc = "/proc/" + std::to_string(run.pid);
    for (int i = 0; i < 500 && std::filesystem::exists(proc); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(proc));
}

TEST_F(ProcessTest, OpenDocumentHandsTheTargetToXdgOpen) {
    std::filesystem::create_directory(dir_.file("bin"));
    ::setenv("PATH", dir_.file("bin").c_str(), 1);
    std::string error;
    EXPECT_FALSE(OpenDocument("manual.pdf", &error));
    EXPECT_NE(error.find("xdg-open not found"), std::string::npos) << error;

    test::InstallHelper(dir_, "bin/xdg-open");
    struct CASE {
        std::string target, passed;
    } cases[] = {
        {"https://example.com/a b?x=1&y=$(touch q)", "https://example.com/a b?x=1&y=$(touch q)"},
        {"-rf", "./-rf"},  // never read as an option
    };
    for (const CASE& c : cases) {
        std::filesystem::remove(dir_.file("out.txt"));
        ASSERT_TRUE(OpenDocument(c.target, &error)) << error;
        const test::HELPER_RUN run = test::WaitForHelper(dir_, "out.txt");
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.args, std::vector<std::string>{c.passed});
    }
    EXPECT_FALSE(dir_.exists("q"));
}

}  // namespace
}  // namespace kivo
