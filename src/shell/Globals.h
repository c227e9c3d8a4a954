// Program-wide objects of the main program.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kivo {

// A text that any thread may set and read (the last-error texts).
class CSharedText {
public:
    CSharedText& operator=(const std::string& s) {
        std::lock_guard lock(m_mutex);
        m_text = s;
        return *this;
    }
    std::string get() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    operator std::string() const { return get(); }
    void clear() { *this = std::string(); }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

// A failure of a step, carrying the text to show.
class KivoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern CSharedText gLastError;      // last failure text of any routine
extern CSharedText gLastCommError;  // detail of the last drive-link failure
extern CSharedText gScopeErrCode;
extern CSharedText gProductTitle;  // application title, set by the main window
// Software version and build texts that the data-file writers store in
// their headers: the about box's version and build cells.
extern CSharedText gSoftwareVersionText;
// The version text of this build, as the about box shows it once activated
// ("Version :V" and the version, "Ver.UnKnown" without one).
std::string BuildVersionText();
extern CSharedText gBuildText;

// Language index: 0 English, 1 Traditional Chinese, 2 Simplified Chinese,
// 3 Turkish, 4 Korean, 5 Thai.
extern std::atomic<int> gLanguage;

// Name of the database alias of the definition store.
inline constexpr const char* gDbAlias = "KIVO_Ovrak";

}  // namespace kivo
