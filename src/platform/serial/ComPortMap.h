// COM numbers for serial devices.
//
// The suite names its ports "COM<n>" (in settings, lists and messages); on
// this system a port is a device path (/dev/ttyUSB0, /dev/ttyS0, a
// pseudo-terminal). The map gives each path a number once and keeps it in
// section [Ports] of the settings store, keys "COM<n>=<path>", so that a
// device keeps its number across runs. Every look-up reads the section from
// the file again, so an entry added by hand while the program runs counts.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kivo {

class CMemIniFile;

class CComPortMap {
public:
    static constexpr const char* kSection = "Ports";

    explicit CComPortMap(CMemIniFile& store);

    // Device path of COM<comNumber>, empty when that number is not given out.
    std::string DevicePath(int comNumber) const;
    // Number given to `path` (exact text), 0 when it has none.
    int ComNumberOf(const std::string& path) const;
    // The number of `path`: the one it already has, or else the lowest free
    // number from 1 on, which is written to the store and saved. 0 for an
    // empty path. When the save fails the number still holds for this run
    // and LastError() tells why.
    int Assign(const std::string& path);
    // All (number, path) pairs in rising order of number.
    std::vector<std::pair<int, std::string>> Entries() const;
    std::string LastError() const;

private:
    CMemIniFile& m_store;
    mutable std::mutex m_mutex;
    std::string m_error;
};

}  // namespace kivo
