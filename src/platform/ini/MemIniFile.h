// In-memory INI store: the whole file is read when the store is opened, every
// look-up works on memory, and the file is only rewritten by an explicit Save.
// A Save writes only what this store changed since it was opened (or last
// saved) on top of the file as it is on disk at that moment, so lines that
// someone else added meanwhile, comments and the file's order survive.
//
// Rules:
//  - lines are trimmed; a line starting with ';' is a comment;
//  - "[name]" starts a section; "key=value" lines (blanks around '=' dropped)
//    belong to the section above them;
//  - section and key names compare without regard to (ASCII) case;
//  - sections and keys keep the order of the file; new ones are appended;
//  - an absent key gives the caller's default, a key present with an empty
//    value gives an empty text;
//  - text is UTF-8. A file that is not valid UTF-8 is decoded from the
//    fallback code page given to Open (an iconv name such as "BIG5").
//
// The store is safe to read from several threads while one thread writes.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace kivo {

class CMemIniFile {
public:
    CMemIniFile() = default;
    // Opens `path`; a missing file gives an empty store (no error).
    explicit CMemIniFile(std::string path, const std::string& fallbackCodePage = "");
    CMemIniFile(const CMemIniFile&) = delete;
    CMemIniFile& operator=(const CMemIniFile&) = delete;

    // Reads `path` into memory, replacing the content. Returns false when the
    // file exists but cannot be read (the store is then empty); a missing file
    // is not a failure.
    bool Open(const std::string& path, const std::string& fallbackCodePage = "");
    // Parses text that is already in memory (UTF-8).
    void SetText(const std::string& text);
    std::string GetText() const;

    const std::string& FileName() const { return m_path; }
    bool FileExisted() const { return m_existed; }
    // errno of the last failed Open (0 after a good one).
    int OpenError() const { return m_openErrno; }

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Integers are decimal, or hexadecimal with a leading "0x"; an empty or
    // non-numeric value gives `def`.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

    // Writes this store's changes into its file: the file is read again,
    // the keys written, deleted or erased here since the last Open or Save
    // are applied to its lines (everything else stays as it is on disk),
    // and the result replaces the file through a temporary file and a
    // rename, so a failed save leaves the old file whole. Memory then holds
    // the saved text. A missing file is written from memory. Returns false
    // and fills `error` on failure; the changes stay pending then.
    bool Save(std::string* error = nullptr);
    // Writes the whole store to another file (an export), the same way.
    bool SaveAs(const std::string& path, std::string* error = nullptr) const;
    // Reads the file again and applies the changes not yet saved on top of
    // it, without writing. False (memory unchanged) when it cannot be read.
    bool Reload(std::string* error = nullptr);

    // Parses an integer by the store's rules; false when not a number.
    static bool ParseInt(const std::string& text, long long& out);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::map<std::string, size_t> index;  // folded key -> entry position
    };

    // One change since the last Open or Save, kept to be applied to the
    // file as it is on disk when saving.
    struct Change {
        enum Kind { Write, Delete, Erase } kind;
        std::string section, key, value;
    };

    void ParseLocked(const std::string& text);
    // The file's text with the pending changes applied; false when the
    // file exists but cannot be read. A missing file gives memory's text.
    bool MergedTextLocked(std::string& out, std::string* error) const;
    const Section* FindLocked(const std::string& section) const;
    Section& GetOrAddLocked(const std::string& section);
    std::string TextLocked() const;

    mutable std::shared_mutex m_mutex;
    mutable std::mutex m_saveMutex;
    std::string m_path;
    bool m_existed = false;
    int m_openErrno = 0;
    std::string m_codePage;         // fallback code page of Open
    std::vector<Change> m_changes;  // since the last Open or Save
    std::vector<Section> m_sections;
    std::map<std::string, size_t> m_sectionIndex;  // folded name -> position
};

// ASCII case folding used for section and key names.
std::string FoldCase(const std::string& s);
// Whether the bytes are valid UTF-8.
bool IsValidUtf8(const std::string& s);
// Converts bytes from `codePage` (iconv name) to UTF-8; false on failure.
bool ConvertToUtf8(const std::string& in, const std::string& codePage, std::string& out);

}  // namespace kivo
