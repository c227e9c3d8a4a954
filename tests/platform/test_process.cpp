/*
 * Checks how programs are started, how documents are handed to xdg-open, and how a program is run
 * to its end with its output captured. The fixture makes one temp folder both program folder and
 * working folder, so a file that turns up there unasked betrays that a shell interpreted some
 * text. The tests of StartProgram and OpenDocument read back the argv that a helper reports in
 * out.txt, while those of RunCaptured write small shell scripts and inspect the CAPTURED_RUN
 * record. The working folder, PATH and the program folder belong to the whole process, so these
 * tests must not run at the same time in one process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // The old working folder is read before it is changed, since TearDown has to go back to it.
    void SetUp() override {
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.str());
        SetProgramDir(dir_.str());
        ::setenv("KIVO_HELPER_OUT", dir_.file("out.txt").c_str(), 1);
        // getenv gives null for an unset variable, and a string must not be built from null.
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        SetProgramDir("");
        // Leaves the temp folder before dir_ is destroyed with the fixture.
        std::filesystem::current_path(oldCwd_);
    }

    test::TempDir dir_;
    std::filesystem::path oldCwd_;
    std::string oldPath_;
};

TEST_F(ProcessTest, StartProgramRefusesWhatItCannotRun) {
    dir_.write("notes.txt", "not a program");
    std::filesystem::create_directory(dir_.file("folder"));
    // On a folder the execute bit means it may be entered, so a check of that bit alone would take
    // the folder for a program.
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
    // The message is compared whole and the string is new in each round, so text left from an
    // earlier case cannot pass.
    for (const CASE& c : cases) {
        std::string error;
        EXPECT_FALSE(StartProgram(c.name, {"arg"}, &error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
    // Gives a shell that was started by mistake the time to create x before its absence is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(dir_.exists("x"));
}

TEST_F(ProcessTest, StartProgramPassesArgvWithoutShellAndReapsTheChild) {
    // A valid file name that a shell would split at the semicolon, running touch x as a second
    // command.
    const std::string name = "helper; touch x";
    test::InstallHelper(dir_, name);
    // A shell would change each of these: split "a b" at the blank, run the substitutions, expand
    // the star to file names. The empty one checks that an empty argument is not dropped.
    const std::vector<std::string> args = {"a b", "$(touch y)", "`touch z`", "; touch w", "*", ""};
    std::string error;
    ASSERT_TRUE(StartProgram(name, args, &error)) << error;
    // StartProgram does not wait for the program, so the test has to wait for its report.
    const test::HELPER_RUN run = test::WaitForHelper(dir_, "out.txt");
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.args, args);
    for (const char* f : {"x", "y", "z", "w"}) EXPECT_FALSE(dir_.exists(f)) << f;

    // Once it has ended, nothing of it is left: no zombie waits for us.
    const std::string proc = "/proc/" + std::to_string(run.pid);
    // A zombie keeps its /proc entry until its parent reaps it, so the entry going away proves the
    // reaping. The wait is limited to 500 rounds of 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && std::filesystem::exists(proc); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(proc));
}

TEST_F(ProcessTest, OpenDocumentHandsTheTargetToXdgOpen) {
    // PATH will hold only this empty folder, so an xdg-open installed on the machine cannot be
    // found and the first call must fail.
    std::filesystem::create_directory(dir_.file("bin"));
    ::setenv("PATH", dir_.file("bin").c_str(), 1);
    std::string error;
    EXPECT_FALSE(OpenDocument("manual.pdf", &error));
    EXPECT_NE(error.find("xdg-open not found"), std::string::npos) << error;

    test::InstallHelper(dir_, "bin/xdg-open");
    // The target must arrive as one argument. A URL passes unchanged, while -rf becomes ./-rf,
    // which names the same file in the working folder.
    struct CASE {
        std::string target, passed;
    } cases[] = {
        {"https://example.com/a b?x=1&y=$(touch q)", "https://example.com/a b?x=1&y=$(touch q)"},
        {"-rf", "./-rf"},  // never read as an option
    };
    for (const CASE& c : cases) {
        // Without this the wait below could find the report of the round before.
        std::filesystem::remove(dir_.file("out.txt"));
        ASSERT_TRUE(OpenDocument(c.target, &error)) << error;
        const test::HELPER_RUN run = test::WaitForHelper(dir_, "out.txt");
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.args, std::vector<std::string>{c.passed});
    }
    EXPECT_FALSE(dir_.exists("q"));
}

// A shell script of the temp folder, ready to run.
std::string Script(const test::TempDir& dir, const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body + "\n");
    // The kernel runs a script only if it has execute permission.
    std::filesystem::permissions(dir.file(name), std::filesystem::perms::owner_all);
    return dir.file(name);
}

// The scripts cover each way a run can end. In the first, printf repeats its format for each
// argument, giving "a b|$HOME;x|", which shows that nothing was expanded. In the second, the cause
// quotes the ERROR line rather than the first or last line of stderr. The one that closes its
// outputs shows that end of file is not taken for the end of the program: the time limit still
// applies.
TEST_F(ProcessTest, RunCapturedTellsHowTheProgramEnded) {
    struct CASE {
        const char* name;
        std::string body;
        int timeoutMs;
        std::size_t maxOut;
        bool succeeded, timedOut, tooLong;
        int exitCode, signal;
        // causeHas is a part of the expected text; an empty one matches whatever Cause() returns.
        std::string out, causeHas;
    } const cases[] = {
        {"its argv and both outputs", "printf '%s|' \"$@\"; echo oops >&2", 30000, 1000, true, false, false, 0, 0,
         "a b|$HOME;x|", ""},
        {"an exit status", "echo part; echo first >&2; echo 'ERROR: what' >&2; echo last >&2; exit 3", 30000, 1000,
         false, false, false, 3, 0, "part\n", "exit status 3: ERROR: what"},
        {"a signal", "kill -TERM $$", 30000, 1000, false, false, false, 0, SIGTERM, "", "signal 15"},
        {"a time-out", "sleep 60", 300, 1000, false, true, false, 0, 0, "", "in time"},
        {"outputs closed, still running", "exec >&- 2>&-; sleep 60", 300, 1000, false, true, false, 0, 0, "",
         "in time"},
        {"too much output", "while :; do echo yyyyyyyyyyyyyyyy; done", 30000, 1000, false, false, true, 0, 0, "",
         "more than expected"},
    };
    int n = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Script(dir_, "s" + std::to_string(n++), c.body);
        CAPTURED_RUN run;
        std::string error;
        // True means that the program was started, not that it succeeded: a time-out or a failing
        // exit status also returns true, and the record tells them apart.
        ASSERT_TRUE(RunCaptured(path, {"a b", "$HOME;x"}, c.timeoutMs, c.maxOut, run, &error)) << error;
        EXPECT_EQ(run.Succeeded(), c.succeeded);
        EXPECT_EQ(run.timedOut, c.timedOut);
        EXPECT_EQ(run.tooLong, c.tooLong);
        // For a run that was cut off, how much output arrived depends on timing, so these fields
        // are compared only when the program ended by itself.
        if (!c.timedOut && !c.tooLong) {
            EXPECT_EQ(run.exitCode, c.exitCode);
            EXPECT_EQ(run.signal, c.signal);
            EXPECT_EQ(run.out, c.out);
        }
        if (c.succeeded) {
            EXPECT_EQ(run.err, "oops\n");
        }
        EXPECT_NE(run.Cause().find(c.causeHas), std::string::npos) << run.Cause();
    }
    CAPTURED_RUN run;
    std::string error;
    EXPECT_FALSE(RunCaptured(dir_.file("none"), {}, 1000, 1000, run, &error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

// A program that is ended at its time limit or for writing too much takes
// with it what it started: the child it forked must be gone afterwards.
TEST_F(ProcessTest, RunCapturedEndsWhatTheProgramStarted) {
    struct CASE {
        const char* name;
        // What the script does after forking: wait blocks until the 300 ms are over, while the
        // loop soon exceeds the limit of 1000 bytes.
        const char* tail;
        int timeoutMs;
    } const cases[] = {
        {"a time-out", "wait", 300},
        {"too much output", "while :; do echo yyyyyyyyyyyyyyyy; done", 30000},
    };
    int n = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pidName = "child" + std::to_string(n);
        const std::string pidFile = dir_.file(pidName);
        // The child's outputs go to /dev/null so that it does not hold the captured ones open. Its
        // pid is written before the tail runs, so the file is there when the run is cut off.
        const std::string path = Script(dir_, "f" + std::to_string(n++),
                                        "sleep 60 >/dev/null 2>&1 &\necho $! > '" + pidFile + "'\n" + c.tail);
        CAPTURED_RUN run;
        std::string error;
        ASSERT_TRUE(RunCaptured(path, {}, c.timeoutMs, 1000, run, &error)) << error;
        EXPECT_TRUE(run.timedOut || run.tooLong);
        ASSERT_TRUE(std::filesystem::exists(pidFile));
        const pid_t child = static_cast<pid_t>(std::stol(dir_.read(pidName)));
        // Killed, the child is gone or a zombie waiting for whoever adopted it.
        auto ended = [child] {
            // The stat line starts with pid, name and state. The name "(sleep)" has no blank, so
            // three reads reach the state letter; if the process is gone, the reads fail and that
            // counts as ended too.
            std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
            std::string pid, name, state;
            return !(stat >> pid >> name >> state) || state == "Z";
        };
        bool gone = false;
        for (int i = 0; i < 1000 && !gone; ++i) {
            gone = ended();
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone) << "child " << child << " still runs";
        // Keeps a failed test from leaving the sleeping child behind.
        if (!gone) ::kill(child, SIGKILL);
    }
}

}  // namespace
}  // namespace kivo
