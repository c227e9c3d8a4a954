/*
 * Writes workbooks and table documents as Office Open XML, reads both back, and reads older binary
 * workbooks through a helper program. Each reader picks its path from the file's first bytes: a
 * zip is opened with ZipIn and its parts are parsed and walked by local element names, while an
 * OLE2 workbook goes to the helper, whose framed answer is decoded. Both writers build the file in
 * a ScratchFile and call Publish last, so an earlier failure leaves the target as it was. Failures
 * return false with a sentence in *error, which may be null. The helper's path is the one
 * changeable global and has its own mutex.
 */
#include "platform/office/Office.h"

#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>

#include "platform/file/SafeFile.h"
#include "platform/office/XlsFrames.h"
#include "platform/process/Process.h"
#include "platform/process/ProgramDir.h"

namespace kivo::office {

namespace {

// No part of an exchange file comes near this; a larger one is a damaged or
// hostile archive and is not inflated.
constexpr zip_uint64_t kMaxPartSize = 64u * 1024u * 1024u;

// The last branch takes every step that is not named before it, so a new SafeWriteStep value would
// be reported as a failed replacement until it gets a branch here.
std::string SafeStepText(const SAFE_WRITE_ERROR& e) {
    const char* step = e.step == SafeWriteStep::Create  ? "the file could not be created"
                       : e.step == SafeWriteStep::Write ? "the file could not be written"
                       : e.step == SafeWriteStep::Flush ? "the file could not be flushed to the disk"
                                                        : "the file could not replace the old one";
    return std::string(step) + " (" + std::strerror(e.error) + ")";
}

// A temporary file of the system's temporary folder, removed with the object.
class ScratchFile {
public:
    // mkstemp creates the file and writes the final name over the X's, so it needs a writable copy
    // of the template. The descriptor is closed at once because the zip and workbook libraries
    // open the file again by its path.
    ScratchFile() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivo_office_XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        // The vector holds just the characters of the string, and mkstemp needs a terminated one.
        buf.push_back('\0');
        const int fd = ::mkstemp(buf.data());
        if (fd >= 0) {
            ::close(fd);
            // Set only on success: an empty path is what ok() reports as failure and what keeps
            // the destructor from unlinking anything.
            m_path = buf.data();
        }
    }
    ~ScratchFile() {
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    // A copy would unlink the same file a second time, or while the other object still uses it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return m_path; }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

// Streaming an empty file sets the fail bit of s and not of f, so an empty file gives an empty
// text and true.
bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return static_cast<bool>(f) || f.eof();
}

// Moves the finished scratch file's bytes over the target in one rename.
bool Publish(const ScratchFile& scratch, const std::string& path, std::string* error) {
    // The bytes go through memory because a rename cannot cross file systems, and the temporary
    // folder may lie on another one than the target.
    std::string bytes;
    if (!ReadWhole(scratch.path(), bytes)) {
        if (error) *error = "The file being written could not be read back!";
        return false;
    }
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(path, bytes.data(), bytes.size(), &e)) {
        if (error) *error = "Save to \"" + path + "\" failed: " + SafeStepText(e);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- zip

class ZipIn {
public:
    // Must have returned true before Part or Has is called, as they use m_zip unchecked.
    // ZIP_CHECKCONS adds libzip's consistency checks, so an archive whose directory and entries
    // disagree is refused here and not halfway through reading.
    bool Open(const std::string& path, std::string* error) {
        int err = 0;
        m_zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            if (error)
                *error = std::string("The file is not a whole Office Open XML file (") + zip_error_strerror(&ze) + ")!";
            // Comes after the message is built, because the text from zip_error_strerror belongs
            // to ze.
            zip_error_fini(&ze);
            return false;
        }
        return true;
    }
    // Discarding closes the archive without writing, which fits one opened read-only.
    ~ZipIn() {
        if (m_zip) zip_discard(m_zip);
    }
    // False when the part is missing or damaged (then *error says which).
    bool Part(const std::string& name, std::string& out, std::string* error) const {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, name.c_str(), 0, &st) != 0) {
            if (error) *error = "The file has no part \"" + name + "\"!";
            return false;
        }
        // The size is the one the archive declares, and it is tested before the buffer is
        // allocated, so a small compressed entry cannot ask for a huge buffer. 67108864 bytes
        // still pass, one more is refused.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartSize) {
            if (error) *error = "The part \"" + name + "\" is too large!";
            return false;
        }
        zip_file_t* f = zip_fopen(m_zip, name.c_str(), 0);
        if (!f) {
            if (error) *error = "The part \"" + name + "\" cannot be read!";
            return false;
        }
        // An empty part skips the read: n is 0, equals the declared size, and the result is an
        // empty text and true.
        out.assign(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t n = out.empty() ? 0 : zip_fread(f, out.data(), st.size);
        zip_fclose(f);
        // Fewer bytes than declared count as damage just like a read error, so true means that out
        // holds the whole part.
        if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
            if (error) *error = "The part \"" + name + "\" is damaged!";
            return false;
        }
        return true;
    }
    // Tells an absent optional part from a damaged one, since Part returns false for both.
    bool Has(const std::string& name) const { return zip_name_locate(m_zip, name.c_str(), 0) >= 0; }

private:
    zip_t* m_zip = nullptr;
};

// load_buffer parses a copy of its input, so callers may reuse the same text buffer for the next
// part while doc is still in use.
bool ParseXml(const std::string& text, pugi::xml_document& doc, const std::string& part, std::string* error) {
    const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
    if (!r) {
        if (error) *error = "The part \"" + part + "\" is no valid XML (" + r.description() + ")!";
        return false;
    }
    return true;
}

// Name without its namespace prefix.
const char* Local(const pugi::xml_node& n) {
    // "w:tbl" and "tbl" both give "tbl". The result points into the node's own name, so it lives
    // no longer than the document.
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
// Files may bind any prefix to a namespace, so the prefix is ignored; the namespace itself is not
// compared.
bool Is(const pugi::xml_node& n, const char* local) { return std::strcmp(Local(n), local) == 0; }
// Looks at direct children and returns the first match, or a null node. pugixml lets a null node
// be queried like an empty one, which is why calls can be nested without a test at each level.
pugi::xml_node Child(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_node c : n.children())
        if (Is(c, local)) return c;
    return {};
}
// A missing attribute and an empty one both give "", never a null pointer, so callers can pass the
// result straight to strcmp or a std::string.
const char* Attr(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_attribute a : n.attributes()) {
        const char* name = a.name();
        const char* colon = std::strrchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0) return a.value();
    }
    return "";
}

// ---------------------------------------------------------------- .xlsx reading

// "BC12" -> row 12, column 55. False when it is no cell reference.
bool CellRef(const char* ref, int& row, int& col) {
    // Letters are digits of base 26 with A as 1: for "BC12", B gives 2, then C gives 2 * 26 + 3 =
    // 55, and the digits give 12. row and col are written only on success, so the caller's
    // defaults survive a failure.
    int c = 0, r = 0;
    const char* p = ref;
    while (*p >= 'A' && *p <= 'Z') c = c * 26 + (*p++ - 'A' + 1);
    // 16384 is column XFD, the last one of a sheet: 24 * 676 + 6 * 26 + 4.
    if (p == ref || c > 16384) return false;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p++ - '0');
        // Tested after every digit, not once at the end, so a long run of digits cannot overflow
        // r.
        if (r > 1048576) return false;
    }
    // Refuses a reference without digits, such as "BC", and one with anything after them, such as
    // "BC12x".
    if (p == digits || *p) return false;
    row = r;
    col = c;
    return true;
}

// Serves both an entry of the shared text table and a cell's inline text, which have the same
// shape. Two runs "Vol" and "tage" give "Voltage"; a run without text adds nothing.
std::string InlineText(const pugi::xml_node& si) {
    // <t> directly, or the <t> of every run <r>; phonetic runs are left out.
    std::string s;
    for (pugi::xml_node c : si.children()) {
        if (Is(c, "t"))
            s += c.text().get();
        else if (Is(c, "r"))
            s += Child(c, "t").text().get();
    }
    return s;
}

// The cells of a sheet's part that hold a value or an inline text.
std::size_t ValueCells(const pugi::xml_node& sheetData) {
    // Lets ReadXlsx charge a whole sheet to the budget before it stores the first cell. Cells that
    // carry only a format are not counted, and the reading loop skips them too.
    std::size_t n = 0;
    for (pugi::xml_node row : sheetData.children())
        if (Is(row, "row"))
            for (pugi::xml_node c : row.children())
                if (Is(c, "c") && (Child(c, "v") || Child(c, "is"))) ++n;
    return n;
}

// Returns false in every case so that a caller can report the exceeded bound and leave in one
// statement.
bool TooLarge(const CWorkbookBudget& budget, std::string* error) {
    if (error) *error = WorkbookTooLargeText(budget.Bound());
    return false;
}

// The workbook part lists the sheets by relationship id, the relationships turn an id into a part
// name, and cells may refer to the shared text table, so these three are loaded before any sheet.
// On failure, sheets read so far stay in the vector; ReadWorkbook clears them.
bool ReadXlsx(const std::string& path, std::vector<WB_READ_SHEET>& sheets, std::string* error) {
    ZipIn zip;
    if (!zip.Open(path, error)) return false;
    std::string text;
    pugi::xml_document wb, rels;
    if (!zip.Part("xl/workbook.xml", text, error) || !ParseXml(text, wb, "xl/workbook.xml", error)) return false;
    std::map<std::string, std::string> targets;
    if (zip.Part("xl/_rels/workbook.xml.rels", text, error) &&
        ParseXml(text, rels, "xl/_rels/workbook.xml.rels", error)) {
        for (pugi::xml_node r : Child(rels, "Relationships").children()) {
            // A target is relative to the xl folder unless it starts with a slash, and zip entries
            // have no leading slash. "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml"
            // therefore both become "xl/worksheets/sheet1.xml".
            std::string t = Attr(r, "Target");
            if (!t.empty() && t[0] == '/')
                t.erase(0, 1);
            else
                t = "xl/" + t;
            targets[Attr(r, "Id")] = t;
        }
    } else {
        return false;
    }
    // A shared text counts again for every cell that names it: a short table
    // may fill many cells with one long text.
    CWorkbookBudget budget, table;
    std::vector<std::string> shared;
    // The table is optional, as a workbook may hold just numbers or inline texts. If it is there,
    // it must be readable.
    if (zip.Has("xl/sharedStrings.xml")) {
        pugi::xml_document ss;
        if (!zip.Part("xl/sharedStrings.xml", text, error) || !ParseXml(text, ss, "xl/sharedStrings.xml", error))
            return false;
        for (pugi::xml_node si : Child(ss, "sst").children()) {
            if (!Is(si, "si")) continue;
            // Empty texts are stored as well, because cells name a text by its position and
            // dropping one would shift all later ones.
            shared.push_back(InlineText(si));
            // The table is charged to a budget of its own while it grows, so its size is bounded
            // even if no cell uses it.
            if (!table.TakeCells(1) || !table.TakeText(shared.back().size())) return TooLarge(table, error);
        }
    }
    const pugi::xml_node sheetList = Child(Child(wb, "workbook"), "sheets");
    for (pugi::xml_node s : sheetList.children()) {
        if (!Is(s, "sheet")) continue;
        WB_READ_SHEET out;
        out.name = Attr(s, "name");
        // Names are charged too, so they cannot add unbounded text beside the cells.
        if (!budget.TakeText(out.name.size())) return TooLarge(budget, error);
        // Finds the prefixed relationship id of the sheet; sheetId is not mistaken for it, since
        // the whole local name is compared.
        const auto t = targets.find(Attr(s, "id"));
        if (t == targets.end()) {
            if (error) *error = "The sheet \"" + out.name + "\" has no part!";
            return false;
        }
        pugi::xml_document sx;
        if (!zip.Part(t->second, text, error) || !ParseXml(text, sx, t->second, error)) return false;
        const pugi::xml_node sheetData = Child(Child(sx, "worksheet"), "sheetData");
        // Done before the loop so that a sheet with too many cells is refused before its map is
        // filled.
        if (!budget.TakeCells(ValueCells(sheetData))) return TooLarge(budget, error);
        int nextRow = 0;
        for (pugi::xml_node row : sheetData.children()) {
            if (!Is(row, "row")) continue;
            const char* rAttr = Attr(row, "r");
            // The row number is optional: after row 5, a row without one is row 6. atoi gives 0
            // for text that is no number, and the range test below then refuses it.
            const int r = *rAttr ? std::atoi(rAttr) : nextRow + 1;
            if (r < 1 || r > 1048576) {
                if (error) *error = "The sheet \"" + out.name + "\" has a damaged row!";
                return false;
            }
            nextRow = r;
            int nextCol = 0;
            for (pugi::xml_node c : row.children()) {
                if (!Is(c, "c")) continue;
                // A cell without a reference takes the column after the previous cell: after B3
                // comes column 3. A reference, when present, replaces both numbers, so it also
                // wins over the number of its row.
                int rr = r, cc = nextCol + 1;
                if (const char* ref = Attr(c, "r"); *ref && !CellRef(ref, rr, cc)) {
                    if (error)
                        *error = std::string("The sheet \"") + out.name + "\" has a damaged cell \"" + ref + "\"!";
                    return false;
                }
                // Set before empty cells are skipped, because they still take up a column for the
                // cells after them.
                nextCol = cc;
                const std::string type = Attr(c, "t");
                std::string value;
                if (type == "inlineStr") {
                    value = InlineText(Child(c, "is"));
                } else {
                    const pugi::xml_node v = Child(c, "v");
                    // No stored value, for example a cell that only has a format. Values of the
                    // types not handled below, such as numbers, are kept as the text written in
                    // the file.
                    if (!v) continue;
                    value = v.text().get();
                    if (type == "s") {
                        char* end = nullptr;
                        const long k = std::strtol(value.c_str(), &end, 10);
                        // Trailing characters or an index outside the table are refused before the
                        // lookup: with three shared texts, 0 to 2 are valid.
                        if (*end || k < 0 || static_cast<std::size_t>(k) >= shared.size()) {
                            if (error) *error = "The sheet \"" + out.name + "\" names a text it does not hold!";
                            return false;
                        }
                        value = shared[static_cast<std::size_t>(k)];
                    } else if (type == "b") {
                        value = value == "1" ? "TRUE" : "FALSE";
                    }
                }
                // Empty values are not stored and do not raise out.rows; WB_READ_SHEET::Cell gives
                // an empty text for them anyway.
                if (value.empty()) continue;
                if (!budget.TakeText(value.size())) return TooLarge(budget, error);
                // If two cells name the same place, the later one replaces the earlier, though
                // both were charged to the budget.
                out.cells[{rr, cc}] = value;
                out.rows = std::max(out.rows, rr);
            }
        }
        sheets.push_back(std::move(out));
    }
    return true;
}

// ---------------------------------------------------------------- .xls reading

// libfreexl can crash on a damaged file, so a program of its own reads it
// (kivo_xls_reader, beside the executable) and hands the cells back framed.
constexpr const char* kXlsReader = "kivo_xls_reader";
constexpr int kXlsReaderMs = 10000;

// Guards gXlsReader, which one thread may set while another starts a read. It is held only while
// the path is worked out, not while the reader runs.
std::mutex gXlsReaderMutex;
std::string gXlsReader;  // empty: kXlsReader beside the executable

// Empty when the program's own folder cannot be read: the reader is then
// not started (never one of the current folder).
std::string XlsReader() {
    // The path is returned by value, so it stays valid after the lock is released even if
    // SetXlsReaderProgram changes the global.
    std::lock_guard lock(gXlsReaderMutex);
    if (!gXlsReader.empty()) return gXlsReader;
    const std::string dir = ExecutableDir();
    return dir.empty() ? std::string() : dir + "/" + kXlsReader;
}

// Runs the reader with the workbook's path as its one argument and decodes what it wrote. Every
// failure becomes a message here, so a crash of the reader costs this call and not the program.
bool ReadXls(const std::string& path, std::vector<WB_READ_SHEET>& sheets, std::string* error) {
    // Adds the common beginning and the exclamation mark, so callers pass a bare phrase without an
    // end mark.
    auto fail = [&](const std::string& what) {
        if (error) *error = "The Excel 97-2003 workbook could not be read: " + what + "!";
        return false;
    };
    const std::string reader = XlsReader();
    if (reader.empty())
        return fail(std::string("the program's own folder cannot be read, so its reader ") + kXlsReader +
                    " is not started");
    CAPTURED_RUN run;
    std::string why;
    // No answer within the bounds is longer than kXlsAnswerLimit; a reader
    // that writes more is stopped there.
    if (!RunCaptured(reader, {path}, kXlsReaderMs, kXlsAnswerLimit, run, &why)) return fail(why);
    // Tested before Succeeded, so that an answer that was cut off is reported as a workbook that
    // is too large and not as a failure of the reader.
    if (run.tooLong) {
        if (error) *error = WorkbookTooLargeText(WorkbookBound::Answer);
        return false;
    }
    if (!run.Succeeded()) return fail("its reader failed, " + run.Cause());
    switch (DecodeXlsAnswer(run.out, sheets, &why)) {
    case XlsAnswer::Sheets: return true;
    // This text is already a full sentence about the exceeded bound and is passed on without the
    // wording of fail. The two cases below leave the switch and get that wording.
    case XlsAnswer::TooLarge:
        if (error) *error = why;
        return false;
    case XlsAnswer::Refused:
    case XlsAnswer::Malformed: break;
    }
    return fail(why);
}

// ---------------------------------------------------------------- .docx

const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";
// Leads from the package to its main part. The target must match the entry name that WriteDocument
// uses.
const char* kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";
// Targets here are relative to the word folder, so "styles.xml" means the entry "word/styles.xml".
const char* kDocRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";
const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The mask keeps the number to six digits, which with the terminator fit in buf: 0xFF80 gives
// "00FF80".
std::string Hex6(std::uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06X", rgb & 0xFFFFFFu);
    return buf;
}
// A twip is a twentieth of a point, the unit for widths and margins in the file: 56.7 points give
// "1134".
std::string Twips(double points) { return std::to_string(static_cast<long>(std::lround(points * 20.0))); }

// Raw format adds no line breaks or indentation between elements. The declaration comes from the
// node that DocumentXml appended.
std::string XmlText(const pugi::xml_document& d) {
    std::ostringstream s;
    d.save(s, "", pugi::format_raw, pugi::encoding_utf8);
    return s.str();
}

// Font sizes are stored in half points, so 10.5 becomes 21. As the document default it also covers
// paragraphs without a run, which DocumentXml writes for empty cells.
std::string StylesXml(double fontSize) {
    const std::string half = std::to_string(static_cast<long>(std::lround(fontSize * 2)));
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"") +
           kWordNs + "\"><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"" + half + "\"/><w:szCs w:val=\"" + half +
           "\"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>";
}

// Builds one table, an empty paragraph and the page setup. The format fixes the order of many
// child elements, for instance properties before content and tcW before shd, so keep the order of
// the append calls.
std::string DocumentXml(const DOCUMENT& doc) {
    pugi::xml_document d;
    pugi::xml_node decl = d.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node root = d.append_child("w:document");
    root.append_attribute("xmlns:w") = kWordNs;
    pugi::xml_node body = root.append_child("w:body");
    pugi::xml_node tbl = body.append_child("w:tbl");
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    pugi::xml_node tw = tblPr.append_child("w:tblW");
    // Type "auto" leaves the table width to the word processor; the widths that count are those of
    // the columns and cells.
    tw.append_attribute("w:w") = "0";
    tw.append_attribute("w:type") = "auto";
    pugi::xml_node borders = tblPr.append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val") = "single";
        // Border widths are in eighths of a point, so this is half a point.
        b.append_attribute("w:sz") = "4";
        b.append_attribute("w:space") = "0";
        b.append_attribute("w:color") = "auto";
    }
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (double w : doc.colWidths) grid.append_child("w:gridCol").append_attribute("w:w") = Twips(w).c_str();
    const std::string half = std::to_string(static_cast<long>(std::lround(doc.fontSize * 2)));
    for (const std::vector<DOC_CELL>& row : doc.rows) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        // colWidths decides the number of cells in every row. With three widths, a row of two
        // cells gets an empty third one, and a row of five loses its last two.
        for (std::size_t c = 0; c < doc.colWidths.size(); ++c) {
            static const DOC_CELL kEmpty;
            const DOC_CELL& cell = c < row.size() ? row[c] : kEmpty;
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcPr = tc.append_child("w:tcPr");
            pugi::xml_node tcW = tcPr.append_child("w:tcW");
            tcW.append_attribute("w:w") = Twips(doc.colWidths[c]).c_str();
            tcW.append_attribute("w:type") = "dxa";
            // Must be tested before Hex6, whose mask would turn the marker for no colour into a
            // real colour.
            if (cell.shade != kNoColour) {
                pugi::xml_node shd = tcPr.append_child("w:shd");
                shd.append_attribute("w:val") = "clear";
                shd.append_attribute("w:color") = "auto";
                shd.append_attribute("w:fill") = Hex6(cell.shade).c_str();
            }
            // Written before the test for empty text, because a table cell must contain at least
            // one paragraph.
            pugi::xml_node p = tc.append_child("w:p");
            if (cell.centre) p.append_child("w:pPr").append_child("w:jc").append_attribute("w:val") = "center";
            if (cell.text.empty()) continue;
            pugi::xml_node r = p.append_child("w:r");
            pugi::xml_node rPr = r.append_child("w:rPr");
            if (cell.bold) rPr.append_child("w:b");
            if (cell.colour != kNoColour)
                rPr.append_child("w:color").append_attribute("w:val") = Hex6(cell.colour).c_str();
            rPr.append_child("w:sz").append_attribute("w:val") = half.c_str();
            // A text element cannot carry a line break, so the text is split at each one: "a\nb"
            // becomes text a, a break, text b. ReadCell turns the break back into a newline.
            std::size_t from = 0;
            while (true) {
                const std::size_t nl = cell.text.find('\n', from);
                const std::string piece =
                    cell.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
                pugi::xml_node t = r.append_child("w:t");
                // Without this, word processors may drop spaces at the ends of a piece.
                t.append_attribute("xml:space") = "preserve";
                t.text().set(piece.c_str());
                if (nl == std::string::npos) break;
                r.append_child("w:br");
                from = nl + 1;
            }
        }
    }
    body.append_child("w:p");
    // The section properties must be the last child of the body.
    pugi::xml_node sect = body.append_child("w:sectPr");
    pugi::xml_node pgSz = sect.append_child("w:pgSz");
    // Page size in twips: 11906 by 16838 is A4 portrait, 210 by 297 mm.
    pgSz.append_attribute("w:w") = "11906";
    pgSz.append_attribute("w:h") = "16838";
    pugi::xml_node mar = sect.append_child("w:pgMar");
    mar.append_attribute("w:top") = Twips(doc.marginTop).c_str();
    mar.append_attribute("w:right") = Twips(doc.marginRight).c_str();
    mar.append_attribute("w:bottom") = Twips(doc.marginBottom).c_str();
    mar.append_attribute("w:left") = Twips(doc.marginLeft).c_str();
    mar.append_attribute("w:header") = "708";
    mar.append_attribute("w:footer") = "708";
    mar.append_attribute("w:gutter") = "0";
    return XmlText(d);
}

// Reverse of Hex6: "1F4E79" gives 0x1F4E79. Missing, "auto" and text that is not hexadecimal to
// its end all mean no colour, so a bad value costs the colour and not the document.
std::uint32_t ParseHex(const char* s) {
    if (!*s || std::strcmp(s, "auto") == 0) return kNoColour;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, 16);
    return *end ? kNoColour : static_cast<std::uint32_t>(v & 0xFFFFFFu);
}

// On/off properties count as on by mere presence: a bold element without a value is on, one with
// "0", "false" or "off" is off, and a missing element is off.
bool OnFlag(const pugi::xml_node& n) {
    if (!n) return false;
    const std::string v = Attr(n, "val");
    return v.empty() || (v != "0" && v != "false" && v != "off");
}

// The text is gathered from all paragraphs of the cell, but the format is reduced to one per cell:
// centring from the first paragraph, bold and colour from the first run. A table nested in the
// cell is not read.
DOC_CELL ReadCell(const pugi::xml_node& tc) {
    DOC_CELL cell;
    const pugi::xml_node tcPr = Child(tc, "tcPr");
    cell.shade = ParseHex(Attr(Child(tcPr, "shd"), "fill"));
    bool firstPara = true, firstRun = true;
    for (pugi::xml_node p : tc.children()) {
        if (!Is(p, "p")) continue;
        // The newline goes in front of each paragraph after the first, so paragraphs "a" and "b"
        // give "a\nb" and a single paragraph gets no newline at its end.
        if (!firstPara) cell.text += '\n';
        if (firstPara) cell.centre = std::strcmp(Attr(Child(Child(p, "pPr"), "jc"), "val"), "center") == 0;
        firstPara = false;
        for (pugi::xml_node r : p.children()) {
            if (!Is(r, "r")) continue;
            // The flag outlives the paragraph loop: if the first paragraph has no run, the first
            // run of a later one sets the format.
            if (firstRun) {
                const pugi::xml_node rPr = Child(r, "rPr");
                cell.bold = OnFlag(Child(rPr, "b"));
                cell.colour = ParseHex(Attr(Child(rPr, "color"), "val"));
                firstRun = false;
            }
            for (pugi::xml_node x : r.children()) {
                if (Is(x, "t"))
                    cell.text += x.text().get();
                else if (Is(x, "br") || Is(x, "cr"))
                    cell.text += '\n';
                else if (Is(x, "tab"))
                    cell.text += '\t';
            }
        }
    }
    return cell;
}

}  // namespace

// ---------------------------------------------------------------- public

FileKind SniffFile(const std::string& path) {
    // Goes by content, so a wrong file extension does not matter. Missing stands for any file that
    // cannot be opened, also one that exists but may not be read.
    std::ifstream f(path, std::ios::binary);
    if (!f) return FileKind::Missing;
    unsigned char b[8] = {};
    f.read(reinterpret_cast<char*>(b), 8);
    // A file shorter than eight bytes makes the read fail, but gcount still tells how many bytes
    // arrived, and the tests below depend on it.
    const std::streamsize n = f.gcount();
    if (n >= 4 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4) return FileKind::Zip;
    static const unsigned char kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (n == 8 && std::memcmp(b, kOle, 8) == 0) return FileKind::Ole2;
    return FileKind::Other;
}

// Returns a reference, either into cells or to one shared empty text, so it is valid only while
// the sheet keeps that cell.
const std::string& WB_READ_SHEET::Cell(int row, int col) const {
    static const std::string kEmpty;
    const auto it = cells.find({row, col});
    return it == cells.end() ? kEmpty : it->second;
}

// An empty path brings back the default reader beside the executable. A read that has already
// fetched its path is not affected.
void SetXlsReaderProgram(const std::string& path) {
    std::lock_guard lock(gXlsReaderMutex);
    gXlsReader = path;
}

// The library writes the file when the workbook is closed, so some errors show up only then.
// Publishing comes after that, and the scratch file is removed on every return.
bool WriteWorkbook(const std::string& path, const std::vector<WB_SHEET>& sheets, std::string* error) {
    ScratchFile scratch;
    if (!scratch.ok()) {
        if (error) *error = std::string("No temporary file for the workbook (") + std::strerror(errno) + ")!";
        return false;
    }
    lxw_workbook* wb = workbook_new(scratch.path().c_str());
    if (!wb) {
        if (error) *error = "The workbook could not be started!";
        return false;
    }
    lxw_format* caption = workbook_add_format(wb);
    // Formats belong to the workbook and are freed when it is closed.
    format_set_bold(caption);
    format_set_pattern(caption, LXW_PATTERN_SOLID);
    format_set_bg_color(caption, static_cast<lxw_color_t>(kCaptionFill36));
    std::string failure;
    for (const WB_SHEET& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.c_str());
        if (!ws) {
            failure = "The worksheet \"" + s.name + "\" could not be added!";
            break;
        }
        // A width of zero or less leaves the column at its default width.
        for (std::size_t c = 0; c < s.colWidths.size(); ++c)
            if (s.colWidths[c] > 0)
                worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), s.colWidths[c], nullptr);
        for (const auto& [rc, text] : s.cells) {
            // Rows and columns count from 1 here and from 0 in the library, so cell 1,1 is written
            // to 0,0. Numbers below 1 are skipped, since the unsigned casts would turn them into
            // huge positions.
            if (rc.first < 1 || rc.second < 1) continue;
            lxw_format* fmt = rc.first == s.captionRow ? caption : nullptr;
            const lxw_error e = worksheet_write_string(ws, static_cast<lxw_row_t>(rc.first - 1),
                                                       static_cast<lxw_col_t>(rc.second - 1), text.c_str(), fmt);
            if (e != LXW_NO_ERROR) {
                failure = "Cell " + std::to_string(rc.first) + "," + std::to_string(rc.second) + " of \"" + s.name +
                          "\": " + lxw_strerror(e);
                // Leaves only the loop over the cells; the test after it ends the loop over the
                // sheets.
                break;
            }
        }
        if (!failure.empty()) break;
    }
    // Called after a failure too, because it is also what frees the workbook. The incomplete file
    // then goes no further than the scratch file, and the first failure is the one reported.
    const lxw_error closed = workbook_close(wb);
    if (failure.empty() && closed != LXW_NO_ERROR)
        failure = std::string("The workbook could not be written: ") + lxw_strerror(closed);
    if (!failure.empty()) {
        if (error) *error = failure;
        return false;
    }
    return Publish(scratch, path, error);
}

// All or nothing: the old contents of sheets are dropped first, and after any failure the vector
// is empty.
bool ReadWorkbook(const std::string& path, std::vector<WB_READ_SHEET>& sheets, std::string* error) {
    sheets.clear();
    bool ok = false;
    switch (SniffFile(path)) {
    case FileKind::Missing:
        if (error) *error = "The file cannot be opened!";
        return false;
    case FileKind::Zip: ok = ReadXlsx(path, sheets, error); break;
    case FileKind::Ole2: ok = ReadXls(path, sheets, error); break;
    case FileKind::Other:
        if (error) *error = "The file is no Excel workbook!";
        return false;
    }
    if (!ok) sheets.clear();
    return ok;
}

bool WriteDocument(const std::string& path, const DOCUMENT& doc, std::string* error) {
    ScratchFile scratch;
    if (!scratch.ok()) {
        if (error) *error = std::string("No temporary file for the document (") + std::strerror(errno) + ")!";
        return false;
    }
    int err = 0;
    // mkstemp has already created the file with no bytes in it, which is no archive, so
    // ZIP_TRUNCATE tells libzip to start afresh instead of reading it.
    zip_t* z = zip_open(scratch.path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        if (error) *error = "The document could not be started!";
        return false;
    }
    // The texts must live until zip_close.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", kContentTypes},     {"_rels/.rels", kRootRels},
        {"word/_rels/document.xml.rels", kDocRels}, {"word/styles.xml", StylesXml(doc.fontSize)},
        {"word/document.xml", DocumentXml(doc)},
    };
    for (const auto& [name, text] : parts) {
        // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor frees
        // it and reads it during zip_close.
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add takes over the source; after a failed one it is still ours
            // to free.
            if (src) zip_source_free(src);
            if (error) *error = "The part \"" + name + "\" could not be added: " + zip_strerror(z);
            zip_discard(z);
            return false;
        }
    }
    // This is where the entries are compressed and written. If it fails, the archive stays open,
    // so it must be discarded, but only after its error text has been copied.
    if (zip_close(z) != 0) {
        if (error) *error = std::string("The document could not be written: ") + zip_strerror(z);
        zip_discard(z);
        return false;
    }
    return Publish(scratch, path, error);
}

// Tables are added only once the last check has passed, so a failure leaves doc.tables empty.
bool ReadDocument(const std::string& path, DOC_READ& doc, std::string* error) {
    doc.tables.clear();
    switch (SniffFile(path)) {
    case FileKind::Missing:
        if (error) *error = "The file cannot be opened!";
        return false;
    case FileKind::Ole2:
        if (error)
            *error =
                "This is a Word 97-2003 document (.doc), which cannot be read: save it as a Word document "
                "(.docx) in the word processor and open that file.";
        return false;
    case FileKind::Other:
        if (error) *error = "The file is no Word document!";
        return false;
    case FileKind::Zip: break;
    }
    ZipIn zip;
    if (!zip.Open(path, error)) return false;
    std::string text;
    pugi::xml_document d;
    if (!zip.Part("word/document.xml", text, error) || !ParseXml(text, d, "word/document.xml", error)) return false;
    const pugi::xml_node body = Child(Child(d, "document"), "body");
    if (!body) {
        if (error) *error = "The document has no body!";
        return false;
    }
    // Only tables directly under the body are read; text around them is ignored.
    for (pugi::xml_node tbl : body.children()) {
        if (!Is(tbl, "tbl")) continue;
        std::vector<std::vector<DOC_CELL>> rows;
        for (pugi::xml_node tr : tbl.children()) {
            if (!Is(tr, "tr")) continue;
            // Rows keep the number of cells they have in the file, so they may differ in length; a
            // cell that spans several columns counts as one.
            std::vector<DOC_CELL> cells;
            for (pugi::xml_node tc : tr.children())
                if (Is(tc, "tc")) cells.push_back(ReadCell(tc));
            rows.push_back(std::move(cells));
        }
        doc.tables.push_back(std::move(rows));
    }
    return true;
}

}  // namespace kivo::office
