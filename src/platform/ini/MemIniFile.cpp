/*
 * Holds an INI file in memory as ordered sections and keys with case-folded indexes, and logs each
 * write, delete and erase as a pending change. Open parses the file and empties the log. Save and
 * Reload read the file again, replay the log in order on its raw lines through IniLines, and parse
 * the result back into memory; only Save writes it and empties the log. Look-ups share m_mutex and
 * changes hold it alone, while methods ending in Locked rely on the caller to hold it.
 */
#include "platform/ini/MemIniFile.h"

#include "platform/file/SafeFile.h"
#include "platform/text/TextUtil.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

std::string FoldCase(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        // Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8
        // characters pass through intact.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

bool IsValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        size_t len;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length and the first payload bits. A stray continuation
        // byte (0x80 to 0xBF) or a lead of 0xF8 and up matches no branch and makes the text
        // invalid.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else
            return false;
        // A sequence cut off by the end of the text is invalid; this test also keeps the loop
        // below inside the buffer.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then
            // 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

// Leaves `out` untouched when the code page is unknown; when a later byte fails, `out` holds what
// was converted before it, so callers should use it only on true.
bool ConvertToUtf8(const std::string& in, const std::string& codePage, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    // iconv wants a non-const input pointer, so it walks over a copy.
    std::string src = in;
    char* inPtr = src.data();
    size_t inLeft = src.size();
    char buf[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf, sizeof buf - outLeft);
        // E2BIG only means that `buf` is full: iconv has advanced inPtr and inLeft, and the next
        // round continues there with an empty buffer. Other errors, such as an invalid or
        // incomplete character, end the conversion.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

namespace {

// Reads a whole file as UTF-8 text: a byte-order mark is dropped, and a file
// that is not valid UTF-8 is decoded from `codePage` (or else Windows-1252).
// `existed` tells whether the file is there; false when it is there but
// cannot be read, with errno in `err`.
bool ReadIniText(const std::string& path, const std::string& codePage, std::string& text, bool& existed, int& err) {
    text.clear();
    existed = false;
    err = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a path whose parent is not a folder, counts as success with `existed`
        // false, so the caller can start from an empty store.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        existed = true;  // there, but cannot be opened
        err = errno ? errno : EIO;
        return false;
    }
    existed = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR) {
            // errno is taken before close, which may change it.
            err = errno ? errno : EIO;
            ::close(fd);
            text.clear();
            return false;
        }
    }
    ::close(fd);
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    // Valid UTF-8 wins over the given code page. If neither conversion succeeds, the bytes stay as
    // they were read. Since Save writes this text back, a file decoded here is UTF-8 from then on.
    if (!IsValidUtf8(text)) {
        std::string converted;
        if (!codePage.empty() && ConvertToUtf8(text, codePage, converted))
            text = converted;
        else if (ConvertToUtf8(text, "WINDOWS-1252", converted))
            text = converted;
    }
    return true;
}

// The file's lines, patched change by change. Section and key names compare
// as the parser compares them; a section may appear more than once.
class IniLines {
public:
    explicit IniLines(const std::string& text) {
        // One Windows line end anywhere makes new and changed lines end in "\r\n"; untouched lines
        // keep their own "\r" as part of their text.
        m_eol = text.find("\r\n") != std::string::npos ? "\r" : "";
        size_t pos = 0;
        // A final newline does not produce an extra empty line, and Text() ends each line with
        // one: "a\nb" and "a\nb\n" both come out as "a\nb\n".
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            m_lines.push_back(text.substr(pos, nl - pos));
            pos = nl + 1;
        }
    }

    std::string Text() const {
        std::string out;
        for (const auto& l : m_lines) out += l + "\n";
        return out;
    }

    void Write(const std::string& section, const std::string& key, const std::string& value) {
        const auto ranges = Sections(section);
        // The first match over all occurrences of the section is changed, because that is the one
        // ParseLocked keeps; changing a later duplicate would have no effect on the next read.
        for (const auto& [b, e] : ranges)
            for (size_t i = b + 1; i < e; ++i)
                if (KeyOf(i) == FoldCase(key)) {
                    const std::string& l = m_lines[i];
                    // The key keeps the spelling it has in the file; only the value comes from the
                    // caller.
                    m_lines[i] = Trim(l.substr(0, l.find('='))) + "=" + value + m_eol;
                    return;
                }
        const std::string line = key + "=" + value + m_eol;
        if (ranges.empty()) {
            // A blank line sets the new section apart unless the file is empty or already ends
            // with one.
            if (!m_lines.empty() && !Trim(m_lines.back()).empty()) m_lines.push_back(m_eol);
            m_lines.push_back("[" + section + "]" + m_eol);
            m_lines.push_back(line);
            return;
        }
        // After the last line of the first occurrence that is not blank.
        size_t at = ranges.front().first + 1;
        // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, `at` ends as 2,
        // so the new key goes before the blank. A section without content gets it right below its
        // header.
        for (size_t i = at; i < ranges.front().second; ++i)
            if (!Trim(m_lines[i]).empty()) at = i + 1;
        m_lines.insert(m_lines.begin() + static_cast<long>(at), line);
    }

    void Delete(const std::string& section, const std::string& key) {
        const auto ranges = Sections(section);
        // Every duplicate goes, or a later one would come to light on the next read. Working from
        // the back keeps the positions still to be visited valid after each erase.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            for (size_t i = it->second; i-- > it->first + 1;)
                if (KeyOf(i) == FoldCase(key)) m_lines.erase(m_lines.begin() + static_cast<long>(i));
    }

    void Erase(const std::string& section) {
        const auto ranges = Sections(section);
        // Whole ranges go, including comments and blank lines up to the next header, last range
        // first so that the earlier positions still hold.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            m_lines.erase(m_lines.begin() + static_cast<long>(it->first),
                          m_lines.begin() + static_cast<long>(it->second));
    }

private:
    // The folded section name of a header line, or nothing.
    bool Header(size_t i, std::string& name) const {
        const std::string l = Trim(m_lines[i]);
        if (l.size() < 2 || l.front() != '[' || l.back() != ']') return false;
        name = FoldCase(Trim(l.substr(1, l.size() - 2)));
        return true;
    }
    // The folded key of a key line, or an empty text.
    std::string KeyOf(size_t i) const {
        // A line without '=' is a key as a whole, since substr up to npos keeps all of it;
        // ParseLocked reads it the same way.
        const std::string l = Trim(m_lines[i]);
        if (l.empty() || l[0] == ';' || (l.front() == '[' && l.back() == ']')) return {};
        return FoldCase(Trim(l.substr(0, l.find('='))));
    }
    // [header, end) of every occurrence of the section, in file order.
    std::vector<std::pair<size_t, size_t>> Sections(const std::string& section) const {
        std::vector<std::pair<size_t, size_t>> out;
        const std::string want = FoldCase(section);
        std::string name;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (!Header(i, name)) continue;
            // An end of 0 marks a range still open, which is unambiguous because a real end lies
            // after its header. Any header closes it, even one of the same name: "[A]", "x=1",
            // "[B]", "[a]", "y=2" gives [0,2) and [3,5) for "a".
            if (!out.empty() && out.back().second == 0) out.back().second = i;
            if (name == want) out.emplace_back(i, 0);
        }
        if (!out.empty() && out.back().second == 0) out.back().second = m_lines.size();
        return out;
    }

    std::vector<std::string> m_lines;
    std::string m_eol;  // "\r" when the file has Windows line ends
};

}  // namespace

// The result of Open is dropped here; OpenError tells whether the file could be read.
CMemIniFile::CMemIniFile(std::string path, const std::string& fallbackCodePage) { Open(path, fallbackCodePage); }

bool CMemIniFile::Open(const std::string& path, const std::string& fallbackCodePage) {
    std::string text;
    bool existed = false;
    int err = 0;
    // The file is read before the lock is taken, so other threads can go on using the old content
    // meanwhile.
    const bool ok = ReadIniText(path, fallbackCodePage, text, existed, err);
    std::unique_lock lock(m_mutex);
    m_path = path;
    m_codePage = fallbackCodePage;
    m_existed = existed;
    m_openErrno = err;
    // Pending changes belonged to the previous content and must not be replayed on the newly
    // opened file.
    m_changes.clear();
    ParseLocked(text);
    return ok;
}

void CMemIniFile::SetText(const std::string& text) {
    std::unique_lock lock(m_mutex);
    ParseLocked(text);
}

std::string CMemIniFile::GetText() const {
    std::shared_lock lock(m_mutex);
    return TextLocked();
}

void CMemIniFile::ParseLocked(const std::string& text) {
    m_sections.clear();
    m_sectionIndex.clear();
    Section* cur = nullptr;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // Adding a section may move the vector's elements, but `cur` is set anew on each
            // header, so it never points to an old place. A repeated header returns to the first
            // section of that name, and its keys are merged there.
            cur = &GetOrAddLocked(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        if (!cur) continue;  // key lines before any section are ignored
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". A line without one is
        // a key with an empty value.
        size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? line : Trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
        if (key.empty()) continue;
        std::string folded = FoldCase(key);
        if (cur->index.count(folded)) continue;  // the first of duplicated keys holds
        cur->index[folded] = cur->entries.size();
        cur->entries.push_back({key, value});
    }
}

// The pointer is good only while the lock is held and no section is added or removed.
const CMemIniFile::Section* CMemIniFile::FindLocked(const std::string& section) const {
    auto it = m_sectionIndex.find(FoldCase(section));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

CMemIniFile::Section& CMemIniFile::GetOrAddLocked(const std::string& section) {
    std::string folded = FoldCase(section);
    auto it = m_sectionIndex.find(folded);
    if (it != m_sectionIndex.end()) return m_sections[it->second];
    // The index takes the size before the push, which is the position the new section gets. The
    // spelling used first is the name kept.
    m_sectionIndex[folded] = m_sections.size();
    m_sections.push_back(Section{section, {}, {}});
    return m_sections.back();
}

bool CMemIniFile::SectionExists(const std::string& section) const {
    std::shared_lock lock(m_mutex);
    return FindLocked(section) != nullptr;
}

bool CMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::shared_lock lock(m_mutex);
    const Section* s = FindLocked(section);
    return s && s->index.count(FoldCase(key));
}

std::string CMemIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    std::shared_lock lock(m_mutex);
    const Section* s = FindLocked(section);
    if (!s) return def;
    auto it = s->index.find(FoldCase(key));
    return it == s->index.end() ? def : s->entries[it->second].value;
}

bool CMemIniFile::ParseInt(const std::string& text, long long& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    bool neg = false;
    size_t i = 0;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    int base = 10;
    // "0x10" gives 16 and "-0x10" gives -16, while "010" is decimal 10. A bare "0x" has no digits
    // left and is refused below.
    if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return false;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Checking after every digit keeps `v` within 32 bits, so the next multiplication cannot
        // overflow 64 bits however long the text is.
        if (v > 0xFFFFFFFFull) return false;
    }
    long long r = static_cast<long long>(v);
    out = neg ? -r : r;
    return true;
}

int CMemIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    long long v;
    // The empty default makes an absent key fail in ParseInt just as an empty value does, so both
    // give `def`.
    if (!ParseInt(ReadString(section, key, ""), v)) return def;
    // Hexadecimal values up to 0xFFFFFFFF wrap to 32 bits, as the drive's words do.
    if (v < INT32_MIN) return def;
    // Decimal values wrap too: 4294967295 and 0xFFFFFFFF both give -1, and 3000000000 gives
    // -1294967296. Below the 32-bit minimum, -2147483649 gives `def`.
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

namespace {

// A value is one line of the file: each run of line breaks in it is written
// as one blank, so a text of several lines cannot leave stray lines behind
// that the next read takes for keys of their own.
std::string OneLine(const std::string& value) {
    if (value.find_first_of("\r\n") == std::string::npos) return value;
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] != '\r' && value[i] != '\n') {
            out += value[i++];
            continue;
        }
        while (i < value.size() && (value[i] == '\r' || value[i] == '\n')) ++i;
        // Breaks at the start or end add no blank: "\na\r\n\r\nb\n" becomes "a b".
        if (!out.empty() && i < value.size()) out += ' ';
    }
    return out;
}

}  // namespace

void CMemIniFile::WriteString(const std::string& section, const std::string& key, const std::string& text) {
    const std::string value = OneLine(text);
    std::unique_lock lock(m_mutex);
    // The log and the memory content must change under the same lock, or a Save between them would
    // see only one. Writing an unchanged value is logged as well, so it prevails over a newer
    // value on disk at the next Save.
    m_changes.push_back({Change::Write, section, key, value});
    Section& s = GetOrAddLocked(section);
    std::string folded = FoldCase(key);
    auto it = s.index.find(folded);
    if (it != s.index.end()) {
        s.entries[it->second].value = value;
    } else {
        s.index[folded] = s.entries.size();
        s.entries.push_back({key, value});
    }
}

void CMemIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void CMemIniFile::EraseSection(const std::string& section) {
    std::unique_lock lock(m_mutex);
    // Logged even if memory has no such section, because the file may have gained it since it was
    // read.
    m_changes.push_back({Change::Erase, section, {}, {}});
    auto it = m_sectionIndex.find(FoldCase(section));
    if (it == m_sectionIndex.end()) return;
    m_sections.erase(m_sections.begin() + static_cast<long>(it->second));
    // Sections after the erased one moved down by one, so the stored positions are rebuilt.
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) m_sectionIndex[FoldCase(m_sections[i].name)] = i;
}

void CMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::unique_lock lock(m_mutex);
    // Logged before the look-ups for the same reason as in EraseSection: the key may exist only on
    // disk.
    m_changes.push_back({Change::Delete, section, key, {}});
    auto sit = m_sectionIndex.find(FoldCase(section));
    if (sit == m_sectionIndex.end()) return;
    Section& s = m_sections[sit->second];
    auto it = s.index.find(FoldCase(key));
    if (it == s.index.end()) return;
    s.entries.erase(s.entries.begin() + static_cast<long>(it->second));
    // The entries behind the removed one have shifted, so their positions are numbered again.
    s.index.clear();
    for (size_t i = 0; i < s.entries.size(); ++i) s.index[FoldCase(s.entries[i].key)] = i;
}

std::vector<std::string> CMemIniFile::ReadSections() const {
    std::shared_lock lock(m_mutex);
    std::vector<std::string> r;
    for (const auto& s : m_sections) r.push_back(s.name);
    return r;
}

std::vector<std::string> CMemIniFile::ReadSection(const std::string& section) const {
    std::shared_lock lock(m_mutex);
    std::vector<std::string> r;
    if (const Section* s = FindLocked(section))
        for (const auto& e : s->entries) r.push_back(e.key);
    return r;
}

std::vector<std::pair<std::string, std::string>> CMemIniFile::ReadSectionValues(const std::string& section) const {
    std::shared_lock lock(m_mutex);
    std::vector<std::pair<std::string, std::string>> r;
    if (const Section* s = FindLocked(section))
        for (const auto& e : s->entries) r.emplace_back(e.key, e.value);
    return r;
}

// Builds the text from the parsed content alone: comments are absent, and one blank line separates
// sections.
std::string CMemIniFile::TextLocked() const {
    std::string out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (i) out += "\n";
        out += "[" + m_sections[i].name + "]\n";
        for (const auto& e : m_sections[i].entries) out += e.key + "=" + e.value + "\n";
    }
    return out;
}

namespace {

std::string SaveErrorText(const std::string& path, const SAFE_WRITE_ERROR& e) {
    return std::string(e.step == SafeWriteStep::Replace ? "Can't replace" : "Can't write") + " " + path + ": " +
           std::strerror(e.error);
}

}  // namespace

bool CMemIniFile::MergedTextLocked(std::string& out, std::string* error) const {
    std::string disk;
    bool existed = false;
    int err = 0;
    // An unreadable file is a failure, not an empty one; otherwise Save would replace its content
    // with the pending changes only.
    if (!ReadIniText(m_path, m_codePage, disk, existed, err)) {
        if (error) *error = "Can't read " + m_path + ": " + std::strerror(err);
        return false;
    }
    if (!existed) {
        // Memory already contains the pending changes, so nothing has to be replayed.
        out = TextLocked();
        return true;
    }
    IniLines lines(disk);
    // Order matters: an erase followed by a write leaves a section with just the new key, the
    // reverse order leaves none.
    for (const Change& c : m_changes) {
        if (c.kind == Change::Write)
            lines.Write(c.section, c.key, c.value);
        else if (c.kind == Change::Delete)
            lines.Delete(c.section, c.key);
        else
            lines.Erase(c.section);
    }
    out = lines.Text();
    return true;
}

bool CMemIniFile::Save(std::string* error) {
    // Saves of one store are serialised, and every save writes a temporary
    // file of its own, so two threads saving at once never mix their bytes.
    std::lock_guard saving(m_saveMutex);
    // Held through reading, writing and clearing the log; a change slipping in between would be
    // cleared without having been written. Look-ups wait for the disk during this time.
    // m_saveMutex comes first here and in SaveAs, and taking the two in opposite orders could
    // deadlock.
    std::unique_lock lock(m_mutex);
    if (m_path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    std::string text;
    if (!MergedTextLocked(text, error)) return false;
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(m_path, text.data(), text.size(), &e)) {
        if (error) *error = SaveErrorText(m_path, e);
        return false;
    }
    m_existed = true;
    // Reached only once the file is replaced, so after a failure the changes can be tried again.
    // Parsing the merged text brings in what others added to the file.
    m_changes.clear();
    ParseLocked(text);
    return true;
}

bool CMemIniFile::Reload(std::string* error) {
    std::unique_lock lock(m_mutex);
    if (m_path.empty()) return true;
    std::string text;
    if (!MergedTextLocked(text, error)) return false;
    // The log is kept, so the next Save still applies these changes to the file.
    ParseLocked(text);
    return true;
}

bool CMemIniFile::SaveAs(const std::string& path, std::string* error) const {
    std::lock_guard saving(m_saveMutex);
    // GetText copies under a shared lock and lets it go, so the store stays usable during the
    // write. The export has no comments, and the pending changes remain pending for the store's
    // own file.
    const std::string text = GetText();
    SAFE_WRITE_ERROR e;
    if (WriteFileReplacing(path, text.data(), text.size(), &e)) return true;
    if (error) *error = SaveErrorText(path, e);
    return false;
}

}  // namespace kivo
