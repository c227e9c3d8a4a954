// Every test process gets lock files and instance slots of its own.
//
// The port lock and the instance slots are per user on purpose: they
// serialise the running copies of the program. Test processes are not such
// copies. Each one talks to its own simulated drive, and CI may run two
// builds side by side, so a shared folder would let one test wait out
// another's transaction and fail on a busy machine. A test that needs a
// shared folder sets KIVO_LOCK_DIR or XDG_RUNTIME_DIR itself; children
// inherit this process's folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ProcessLockDir {
public:
    ProcessLockDir() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "kivo-test-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) return;
        path_ = pattern;
        if (!std::getenv("KIVO_LOCK_DIR")) ::setenv("KIVO_LOCK_DIR", path_.c_str(), 1);
        if (!std::getenv("XDG_RUNTIME_DIR")) ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~ProcessLockDir() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::string path_;
};

const ProcessLockDir gProcessLockDir;

}  // namespace
