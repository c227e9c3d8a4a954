// The raw drive console of the definition database tool: one request of the
// developer's choice (read, write one, write several, a parameter's
// description block, the identification) with its trace. The typed texts
// decide only registers and words, checked before anything is sent. No
// window code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

enum CONSOLE_CMD : int { CON_READ_N = 0, CON_WRITE_1 = 1, CON_WRITE_N = 2, CON_CONFIG = 3, CON_DEVICE_ID = 4 };

inline constexpr int kConsoleWords = 20;    // the word buffer
inline constexpr int kConsoleColumns = 50;  // columns of the grid (0 is the row title)

struct CONSOLE_REQUEST {
    int cmd = CON_READ_N;
    std::string addrText = "0x0000", countText = "1";
    std::vector<std::string> inputs;  // cells (1, 1), (2, 1), ... as typed
};

struct CONSOLE_RESULT {
    bool checked = false;  // the texts were valid: the grid was cleared and the request made
    bool ok = false;
    std::string status;                // "OK" or "Failed" for cell (0, 2)
    std::vector<std::string> results;  // cells (1, 2) ... (49, 2); empty texts are cleared cells
    std::vector<std::string> trace;    // lines for the trace memo
    std::string error;                 // a refused text, before anything was sent
};

// A whole number typed as decimal (with a sign) or hexadecimal with "0x";
// false for anything else.
bool ConsoleNumber(const std::string& text, long long& value);
CONSOLE_RESULT RunConsoleRequest(const CONSOLE_REQUEST& req);

}  // namespace kivo
