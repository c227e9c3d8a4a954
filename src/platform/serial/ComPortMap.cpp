/*
 * Translates between COM numbers and device paths kept in one section of an ini store. Look-ups
 * reload the store and then scan or read that section; Assign does the same scan, then adds an
 * entry and saves. m_mutex covers Assign and the error text it leaves.
 */
#include "platform/serial/ComPortMap.h"

#include <algorithm>
#include <set>

#include "platform/ini/MemIniFile.h"

namespace kivo {
namespace {

// "COM<n>" (any case) with n >= 1; 0 for any other key.
int ComNumberOfKey(const std::string& key) {
    if (key.size() < 4) return 0;
    // Setting bit 0x20 folds ASCII capitals to small letters, so "Com3" passes as "COM3" does.
    for (int i = 0; i < 3; ++i)
        if ((key[i] | 0x20) != "com"[i]) return 0;
    long long n = 0;
    for (std::size_t i = 3; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return 0;
        n = n * 10 + (key[i] - '0');
        // Checked after each digit, so n cannot overflow however long the key is.
        if (n > 0x7FFFFFFF) return 0;
    }
    return static_cast<int>(n);
}

std::string Key(int n) { return "COM" + std::to_string(n); }

}  // namespace

CComPortMap::CComPortMap(CMemIniFile& store) : m_store(store) {}

std::vector<std::pair<int, std::string>> CComPortMap::Entries() const {
    // A port added to the file while the program runs counts at once.
    m_store.Reload();
    std::vector<std::pair<int, std::string>> out;
    for (const auto& [key, value] : m_store.ReadSectionValues(kSection)) {
        const int n = ComNumberOfKey(key);
        if (n > 0 && !value.empty()) out.emplace_back(n, value);
    }
    // With the order by number, ComNumberOf returns the lowest number when a path is listed twice.
    std::sort(out.begin(), out.end());
    return out;
}

std::string CComPortMap::DevicePath(int comNumber) const {
    if (comNumber <= 0) return {};
    m_store.Reload();
    return m_store.ReadString(kSection, Key(comNumber), "");
}

int CComPortMap::ComNumberOf(const std::string& path) const {
    if (path.empty()) return 0;
    for (const auto& [n, p] : Entries())
        if (p == path) return n;
    return 0;
}

int CComPortMap::Assign(const std::string& path) {
    if (path.empty()) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::set<int> used;
    for (const auto& [n, p] : Entries()) {
        if (p == path) return n;
        used.insert(n);
    }
    // Gaps are filled first: with 1, 2 and 4 in use the new port gets 3.
    int n = 1;
    while (used.count(n)) ++n;
    m_store.WriteString(kSection, Key(n), path);
    std::string error;
    m_error = m_store.Save(&error) ? std::string() : error;
    return n;
}

std::string CComPortMap::LastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

}  // namespace kivo
