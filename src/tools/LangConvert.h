// Conversions of language INI files: the empty skeleton for n languages,
// the copy of every text into UTF-8, and the copy of every entry (or of
// one language's texts). No window code.
#pragma once

#include <string>
#include <vector>

namespace kivo {

struct LANG_CONVERT_LOG {
    std::vector<std::string> memo4, memo5, memo6;
    bool ok = false;
    std::string message;  // for a message box: "OK" or the refusal; empty for none
};

// "2. 建立空的INI": every English entry of `source` becomes empty entries of
// the languages 0..n-1 in `dest`; other lines are copied or reported. The
// destination is replaced only once the whole run succeeded.
LANG_CONVERT_LOG MakeLangSkeleton(const std::string& source, const std::string& dest, const std::string& countText);

// "3. 將各語言檔轉到目的檔": every text of `source` into `dest` as UTF-8. Text
// that is not UTF-8 is decoded from the legacy code page of the file's
// language set (the number after the last "_" of its name; else the program's
// language).
LANG_CONVERT_LOG CopyLangUtf8(const std::string& source, const std::string& dest);

// "將來源INI的內存到目的INI": every entry of `source` into `dest`; with
// `onlyCode`, the texts of keys whose last character is the language code,
// every other key written empty.
LANG_CONVERT_LOG CopyLangEntries(const std::string& source, const std::string& dest, bool onlyCode,
                                 const std::string& codeText);

// The language set of a language file's name ("Message_3.ini" is 3); 0 when
// the name has none.
int LangSetOfFile(const std::string& path);

}  // namespace kivo
