// Office exchange files without an office application: workbooks and
// documents written and read as Office Open XML (.xlsx, .docx), legacy
// binary workbooks (.xls) read. No window code here.
//
// Writers build the whole file beside the target and replace it in one
// rename (platform/file), so a failed save leaves an old file whole.
// Readers take the file's content, not its name, to decide its kind: a
// .xls name holding an Office Open XML workbook is read as one, a legacy
// binary Word document (.doc) is refused with a clear text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kivo::office {

// What the first bytes of a file say it is.
enum class FileKind { Missing, Zip, Ole2, Other };
FileKind SniffFile(const std::string& path);

// ------------------------------------------------------------ workbooks

// One worksheet to write. Cells are texts by (row, column), both from 1.
struct WB_SHEET {
    std::string name;
    std::map<std::pair<int, int>, std::string> cells;
    std::vector<double> colWidths;  // column 1 first; 0 leaves the default
    int captionRow = 0;             // this row is bold on the caption fill (0: none)
    void Set(int row, int col, const std::string& text) { cells[{row, col}] = text; }
};

// Excel's palette colour 36 of the default palette: the caption fill.
inline constexpr std::uint32_t kCaptionFill36 = 0xFFFF99;

// Writes the sheets in their order. False with the reason in *error.
bool WriteWorkbook(const std::string& path, const std::vector<WB_SHEET>& sheets, std::string* error);

// One worksheet as read: every cell that holds something, as text (a number
// as the shortest text that reads back to it).
struct WB_READ_SHEET {
    std::string name;
    std::map<std::pair<int, int>, std::string> cells;
    int rows = 0;  // last used row
    const std::string& Cell(int row, int col) const;
};

// What one workbook may bring in, far above any parameter or language
// workbook: cells that hold something, and the bytes of their texts and of
// the sheet names. Reading counts both as it goes and refuses a workbook
// beyond either with "The workbook is too large: " and the bound.
inline constexpr std::size_t kWorkbookCellLimit = std::size_t{1} << 20;
inline constexpr std::size_t kWorkbookTextLimit = std::size_t{64} << 20;

// Reads a workbook (.xlsx content or a legacy binary .xls). False with the
// reason in *error for a damaged, unknown or too large file. A legacy .xls is read by
// the program kivo_xls_reader beside the executable, in a process of its own
// under a time and memory limit: a reader that crashes, hangs or answers
// garbage gives "The Excel 97-2003 workbook could not be read: " and the
// cause, and nothing of this process is touched.
bool ReadWorkbook(const std::string& path, std::vector<WB_READ_SHEET>& sheets, std::string* error);

// Another program in place of kivo_xls_reader (empty: the one beside the
// executable again); the tests give readers that fail on purpose.
void SetXlsReaderProgram(const std::string& path);

// ------------------------------------------------------------ documents

inline constexpr std::uint32_t kNoColour = 0xFFFFFFFF;

struct DOC_CELL {
    std::string text;  // "\n" is a line break
    bool bold = false;
    bool centre = false;
    std::uint32_t shade = kNoColour;   // background, 0xRRGGBB
    std::uint32_t colour = kNoColour;  // font colour, 0xRRGGBB
};

// A document of one table, as the exchange files need it.
struct DOCUMENT {
    double fontSize = 10;                                                         // points
    double marginLeft = 72, marginRight = 72, marginTop = 72, marginBottom = 72;  // points
    std::vector<double> colWidths;                                                // points
    std::vector<std::vector<DOC_CELL>> rows;                                      // every row as wide as colWidths
};

bool WriteDocument(const std::string& path, const DOCUMENT& doc, std::string* error);

// The tables of a document as read: texts and shading of every cell.
struct DOC_READ {
    std::vector<std::vector<std::vector<DOC_CELL>>> tables;  // [table][row][cell]
};

// Reads a .docx document. A legacy binary .doc is refused with a text that
// says so. False with the reason in *error.
bool ReadDocument(const std::string& path, DOC_READ& doc, std::string* error);

}  // namespace kivo::office
