// Finds, in the program's sources, every language look-up whose section,
// number (or component name) and built-in English text are written out in
// the call, directly or through a small forwarding helper of the same file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kivo::test {

// The shipped file family a look-up reads.
enum class TextStore { Message, SysMessage, Caption };

struct TextUse {
    TextStore store = TextStore::Message;
    std::string section;
    std::string key;  // without the ".<language>" suffix: "12", "Cap", "bbOK.Cap"
    std::string english;
    std::string where;  // file:line
};

struct TextScan {
    std::vector<TextUse> uses;
    std::vector<std::string> computed;  // file:line of calls with an argument worked out at run time
};

// Scans every .cpp and .h below `srcDir`.
TextScan ScanTextUses(const std::string& srcDir);

// "Message", "SysMessage" or "Caption".
const char* StoreFileStem(TextStore store);

// Splits a C++ source into tokens (comments dropped, string literals decoded);
// exposed for the scanner's own tests.
struct SrcToken {
    enum Kind { Ident, Number, String, Punct } kind = Punct;
    std::string text;
    int line = 0;
};
std::vector<SrcToken> TokenizeSource(const std::string& text);

}  // namespace kivo::test
