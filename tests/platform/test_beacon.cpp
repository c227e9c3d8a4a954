/*
 * Checks that one copy of a program per id holds a Unix socket and that a later copy can ask it to
 * come forward. The tests start beacons and call RaiseRunningInstance, count the callbacks in
 * raised_, and look at the folder and socket files on disk. SetUp points XDG_RUNTIME_DIR at a
 * temporary folder before a beacon is made, so copies running on the machine are not met.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/process/InstanceBeacon.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

// Each test has a runtime folder of its own.
class BeaconTest : public ::testing::Test {
protected:
    // Copies the old value, as the text getenv returned may change with setenv; the comma keeps
    // both assignments under the if, and hadRuntime_ tells an unset variable from an empty one.
    void SetUp() override {
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = v, hadRuntime_ = true;
        ::setenv("XDG_RUNTIME_DIR", runtime_.str().c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::string Folder() const { return runtime_.file("kivo"); }

    test::TempDir runtime_;
    std::string oldRuntime_;
    bool hadRuntime_ = false;
    std::atomic<int> raised_{0};
};

TEST_F(BeaconTest, SecondCopyRaisesTheFirstInsteadOfTakingOver) {
    auto first = std::make_unique<CInstanceBeacon>("Padflash", [this] { ++raised_; });
    ASSERT_TRUE(first->IsListening()) << first->Error();
    EXPECT_EQ(first->SocketPath(), Folder() + "/Padflash.sock");
    struct stat st {};
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(RaiseRunningInstance("Padflash"));
    EXPECT_EQ(raised_, 1);  // called before the answer
    EXPECT_FALSE(RaiseRunningInstance("T7Flash"));

    {
        CInstanceBeacon second("Padflash", [] { FAIL() << "the second copy was raised"; });
        EXPECT_FALSE(second.IsListening());
        EXPECT_NE(second.Error().find("already running"), std::string::npos) << second.Error();
    }
    EXPECT_TRUE(RaiseRunningInstance("Padflash"));  // the second left the first's socket alone
    EXPECT_EQ(raised_, 2);

    first.reset();
    EXPECT_FALSE(fs::exists(Folder() + "/Padflash.sock"));
    EXPECT_FALSE(RaiseRunningInstance("Padflash"));
}

TEST_F(BeaconTest, SocketOfADeadCopyIsReplaced) {
    ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
    const std::string path = InstanceSocketPath("T7Flash");
    ASSERT_EQ(path, Folder() + "/T7Flash.sock");
    {  // a copy that died: bound, never unlinked
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    // Closing a socket leaves its file behind, but nobody listens there, so the raise below has to
    // fail.
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(RaiseRunningInstance("T7Flash"));

    CInstanceBeacon beacon("T7Flash", [this] { ++raised_; });
    ASSERT_TRUE(beacon.IsListening()) << beacon.Error();
    EXPECT_TRUE(RaiseRunningInstance("T7Flash"));
    EXPECT_EQ(raised_, 1);
}

TEST_F(BeaconTest, FolderMustBePrivateAndIdsPlain) {
    // A folder of ours that others may enter is closed.
    ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
    // A separate chmod, since the umask cuts the mode given to mkdir: 0777 under umask 022 would
    // become 0755.
    ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
    {
        CInstanceBeacon beacon("Padflash", {});
        EXPECT_TRUE(beacon.IsListening()) << beacon.Error();
        struct stat st {};
        ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A link put in the folder's place is not followed.
    fs::remove_all(Folder());
    fs::create_directory(runtime_.file("elsewhere"));
    fs::create_directory_symlink(runtime_.file("elsewhere"), Folder());
    {
        CInstanceBeacon beacon("Padflash", {});
        EXPECT_FALSE(beacon.IsListening());
        EXPECT_NE(beacon.Error().find("not a folder"), std::string::npos) << beacon.Error();
    }
    // Nothing may have been written through the link; the remove that follows deletes the link and
    // not its target.
    EXPECT_TRUE(fs::is_empty(runtime_.file("elsewhere")));
    fs::remove(Folder());

    // The id becomes part of a file name: ../Padflash would leave the folder and a/b would name a
    // subfolder.
    for (const char* id : {"", "../Padflash", "a/b", ".hidden", "sp ace"}) {
        CInstanceBeacon beacon(id, {});
        EXPECT_FALSE(beacon.IsListening()) << id;
        EXPECT_FALSE(RaiseRunningInstance(id)) << id;
    }
}

TEST_F(BeaconTest, AnotherUserCannotRaise) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    CInstanceBeacon beacon("Padflash", [this] { ++raised_; });
    ASSERT_TRUE(beacon.IsListening()) << beacon.Error();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports by exit code: 0 refused, 1 raised, 2 could not change user. _exit skips
    // destructors, so the child's copy of the beacon cannot clean up the parent's socket.
    if (pid == 0) {
        // Group first: once the user is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(RaiseRunningInstance("Padflash") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(raised_, 0);
}

}  // namespace
}  // namespace kivo
