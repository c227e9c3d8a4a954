// The language files the program ships with, in a test's program folder.
#pragma once

#include <filesystem>
#include <string>

namespace kivo::test {

// Copies the shipped text files (Caption, Message, SysMessage, ... INI) into
// `folder`; the texts are read from there when the stores are opened next.
inline void CopyShippedTexts(const std::string& folder) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(KIVO_SHIPPED_DATA))
        if (e.is_regular_file() && e.path().extension() == ".ini")
            fs::copy_file(e.path(), fs::path(folder) / e.path().filename(), fs::copy_options::overwrite_existing);
}

}  // namespace kivo::test
