// The logger object kept for the whole run beside the "log.txt" name.
// The program logs through Log(); nothing writes through this object.
#pragma once

#include <cstdio>
#include <string>

namespace kivo {

class CMyLog {
public:
    CMyLog() = default;
    ~CMyLog() {
        if (m_file) std::fclose(m_file);
    }
    CMyLog(const CMyLog&) = delete;
    CMyLog& operator=(const CMyLog&) = delete;

private:
    std::string m_fileName;
    std::FILE* m_file = nullptr;
    int m_state = -1;
};

inline const char* const kLogFileName = "log.txt";

}  // namespace kivo
