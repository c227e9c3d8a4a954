#include "platform/process/InstanceBeacon.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kivo {

namespace {

constexpr char kRaise[] = "raise";
constexpr char kDone[] = "ok";
constexpr int kReplyTimeoutMs = 2000;
constexpr int kRequestTimeoutMs = 1000;

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 64 || id[0] == '.') return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string BeaconFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/kivo";
    return "/tmp/kivo-" + std::to_string(::geteuid());
}

// The folder must be a real folder of ours that nobody else can enter. With
// `create` it is made (or its mode corrected) when needed.
bool CheckPrivateFolder(const std::string& dir, bool create, std::string* error) {
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail(error, ErrnoText("Cannot create", dir));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return Fail(error, ErrnoText("Cannot use", dir));
    if (!S_ISDIR(st.st_mode)) return Fail(error, dir + " is not a folder");
    if (st.st_uid != ::geteuid()) return Fail(error, dir + " belongs to another user");
    if ((st.st_mode & 077) != 0 && (!create || ::chmod(dir.c_str(), 0700) != 0))
        return Fail(error, dir + " is open to other users");
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == ::geteuid();
}

// Connects to the socket at `path`; an invalid Fd when nobody listens there.
Fd ConnectTo(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return Fd();
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return Fd();
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Fd();
    return fd;
}

bool SendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads one short line ("\n" not included) within `timeoutMs`; stops early
// when `stopFd` becomes readable. False on time-out, end of data or stop.
bool ReadLine(int fd, int stopFd, int timeoutMs, std::string& line) {
    line.clear();
    char buf[16];
    while (line.size() < 32) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int n = ::poll(fds, stopFd >= 0 ? 2 : 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || (stopFd >= 0 && fds[1].revents)) return false;
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        line.append(buf, static_cast<size_t>(got));
        const size_t nl = line.find('\n');
        if (nl != std::string::npos) {
            line.resize(nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
    }
    return false;
}

// Holds an flock on the program's lock file, so that two copies starting at
// once do not both decide that a socket is stale.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_.valid())
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {}
    }
    bool ok() const { return fd_.valid(); }

private:
    Fd fd_;  // closing it releases the lock
};

}  // namespace

std::string InstanceSocketPath(const std::string& id, std::string* error) {
    if (!ValidId(id)) {
        Fail(error, "Not a usable program id: \"" + id + "\"");
        return {};
    }
    const std::string path = BeaconFolder() + "/" + id + ".sock";
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        Fail(error, "Socket path too long: " + path);
        return {};
    }
    return path;
}

struct CInstanceBeacon::Impl {
    std::string id;
    RaiseCallback onRaise;
    std::string path, lockPath, error;
    Fd listenFd;
    Fd wakeRead, wakeWrite;
    dev_t dev = 0;
    ino_t ino = 0;
    std::thread thread;

    bool Start();
    void Run();
    void Serve(int fd);
};

bool CInstanceBeacon::Impl::Start() {
    path = InstanceSocketPath(id, &error);
    if (path.empty()) return false;
    const std::string dir = path.substr(0, path.rfind('/'));
    if (!CheckPrivateFolder(dir, true, &error)) return false;
    lockPath = dir + "/" + id + ".lock";
    FolderLock lock(lockPath);
    if (!lock.ok()) return Fail(&error, ErrnoText("Cannot open", lockPath));

    sockaddr_un addr;
    FillAddress(path, addr);
    listenFd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listenFd.valid()) return Fail(&error, ErrnoText("Cannot make a socket for", path));
    auto bindIt = [&] { return ::bind(listenFd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0; };
    if (!bindIt()) {
        if (errno != EADDRINUSE) return Fail(&error, ErrnoText("Cannot bind", path));
        if (ConnectTo(path).valid()) return Fail(&error, id + " is already running");
        // Nobody listens: the socket of a copy that died.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            return Fail(&error, path + " is in the way and is not a socket");
        if (::unlink(path.c_str()) != 0) return Fail(&error, ErrnoText("Cannot remove", path));
        if (!bindIt()) return Fail(&error, ErrnoText("Cannot bind", path));
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) dev = st.st_dev, ino = st.st_ino;
    if (::listen(listenFd.get(), 8) != 0) {
        ::unlink(path.c_str());
        return Fail(&error, ErrnoText("Cannot listen on", path));
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::unlink(path.c_str());
        return Fail(&error, ErrnoText("Cannot make a pipe for", path));
    }
    wakeRead.reset(pipeFds[0]);
    wakeWrite.reset(pipeFds[1]);
    thread = std::thread([this] { Run(); });
    return true;
}

void CInstanceBeacon::Impl::Run() {
    for (;;) {
        pollfd fds[2] = {{listenFd.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            Fd client(::accept4(listenFd.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.valid()) Serve(client.get());
        }
    }
}

void CInstanceBeacon::Impl::Serve(int fd) {
    if (!PeerIsUs(fd)) return;
    std::string request;
    if (!ReadLine(fd, wakeRead.get(), kRequestTimeoutMs, request) || request != kRaise) return;
    try {
        if (onRaise) onRaise();
    } catch (...) {
        // The asking copy is told all the same: it must not start twice.
    }
    SendAll(fd, std::string(kDone) + "\n");
}

CInstanceBeacon::CInstanceBeacon(const std::string& id, RaiseCallback onRaise) : d_(std::make_unique<Impl>()) {
    d_->id = id;
    d_->onRaise = std::move(onRaise);
    if (!d_->Start()) d_->listenFd.reset();
}

CInstanceBeacon::~CInstanceBeacon() {
    if (!d_->thread.joinable()) return;
    const char stop = 'x';
    while (::write(d_->wakeWrite.get(), &stop, 1) < 0 && errno == EINTR) {}
    d_->thread.join();
    d_->listenFd.reset();
    // Remove the socket only when it is still the one we bound: a copy that
    // took over a socket we had lost must keep its own.
    FolderLock lock(d_->lockPath);
    struct stat st {};
    if (::lstat(d_->path.c_str(), &st) == 0 && st.st_dev == d_->dev && st.st_ino == d_->ino) ::unlink(d_->path.c_str());
}

bool CInstanceBeacon::IsListening() const { return d_->thread.joinable(); }
const std::string& CInstanceBeacon::Error() const { return d_->error; }
const std::string& CInstanceBeacon::SocketPath() const { return d_->path; }

bool RaiseRunningInstance(const std::string& id) {
    const std::string path = InstanceSocketPath(id);
    if (path.empty() || !CheckPrivateFolder(path.substr(0, path.rfind('/')), false, nullptr)) return false;
    Fd fd = ConnectTo(path);
    if (!fd.valid() || !PeerIsUs(fd.get())) return false;
    if (!SendAll(fd.get(), std::string(kRaise) + "\n")) return false;
    std::string reply;
    return ReadLine(fd.get(), -1, kReplyTimeoutMs, reply) && reply == kDone;
}

}  // namespace kivo
