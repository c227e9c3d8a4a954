// One running copy of a program: the first copy listens on a local socket
// named after the program, and a copy started later asks it to come to the
// front instead of starting a second time.
//
// The sockets live in $XDG_RUNTIME_DIR/kivo or, without that variable, in
// /tmp/kivo-<uid>; the folder is the user's own (0700) and a peer of another
// user is neither answered nor believed.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kivo {

class CInstanceBeacon {
public:
    using RaiseCallback = std::function<void()>;

    // Starts listening for program `id` (letters, digits, '.', '_', '-').
    // `onRaise` is called on the beacon's own thread when another copy asks
    // this one to raise its window; a window forwards it to its own thread.
    // The socket of a copy that died is replaced; the socket of a live copy is
    // left alone, and then IsListening() is false.
    CInstanceBeacon(const std::string& id, RaiseCallback onRaise);
    // Stops listening and removes the socket (when it is still ours).
    ~CInstanceBeacon();
    CInstanceBeacon(const CInstanceBeacon&) = delete;
    CInstanceBeacon& operator=(const CInstanceBeacon&) = delete;

    bool IsListening() const;
    // Why the beacon does not listen.
    const std::string& Error() const;
    const std::string& SocketPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Asks the running copy of program `id` to raise itself. True when a copy of
// this user answered that it did.
bool RaiseRunningInstance(const std::string& id);

// The socket path of program `id`; empty (and *error says why) when the id
// is not usable.
std::string InstanceSocketPath(const std::string& id, std::string* error = nullptr);

}  // namespace kivo
