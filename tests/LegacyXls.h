// Excel 97-2003 workbooks written by python3-xlwt (Debian's /usr/bin/python3),
// whole and damaged, for the tests of the legacy .xls reading, and workbooks
// of both kinds that would bring in far more than their size.
#pragma once

#include <string>

#include "PyCheck.h"
#include "TempDir.h"

namespace kivo::test {

// Writes into `dir`:
//   good.xls   sheets "P0-XX" (A1 "Parameter", A2 "P0 - 00", C2 1005, G2 1.5)
//              and "Header Information" (A1 26464, B1 4097)
//   long.xls   the same with the first shared string's length set to 0x8080,
//              far beyond its record
//   cut.xls    the first half of good.xls
// Returns Python's output; *status 0 when all went well.
inline std::string WriteLegacyWorkbooks(const TempDir& dir, int* status) {
    return RunPython(dir.file("legacy_xls.py"), R"(
import sys, struct, xlwt
good, long_, cut = sys.argv[1:4]
b = xlwt.Workbook()
t = b.add_sheet('P0-XX')
t.write(0, 0, 'Parameter'); t.write(1, 0, 'P0 - 00'); t.write(1, 2, 1005); t.write(1, 6, 1.5)
h = b.add_sheet('Header Information')
h.write(0, 0, 26464); h.write(0, 1, 4097)
b.save(good)
data = bytearray(open(good, 'rb').read())
# The shared string table (SST, 0x00FC): length, total and unique counts, then
# each string as its character count, an option byte and the characters.
i = data.find(b'\xfc\x00')
while i >= 0:
    size, total, unique = struct.unpack_from('<HII', data, i + 2)
    if 8 < size <= 8224 and 0 < unique <= total:
        break
    i = data.find(b'\xfc\x00', i + 1)
assert i >= 0, 'no shared string table'
damaged = bytearray(data)
struct.pack_into('<H', damaged, i + 12, 0x8080)
open(long_, 'wb').write(damaged)
open(cut, 'wb').write(data[:len(data) // 2])
print('written')
)",
                     {dir.file("good.xls"), dir.file("long.xls"), dir.file("cut.xls")}, status);
}

// Writes `dir`/large.xls: a small file (about 500 kB) whose 3000 x 10 cells
// all name one shared text of 8300 characters, about 250 MB when read.
inline std::string WriteLargeLegacyWorkbook(const TempDir& dir, int* status) {
    return RunPython(dir.file("large_xls.py"), R"(
import sys, xlwt
b = xlwt.Workbook()
t = b.add_sheet('P0-XX')
text = 'P' * 8300
for r in range(3000):
    for c in range(10):
        t.write(r, c, text)
b.save(sys.argv[1])
print('written')
)",
                     {dir.file("large.xls")}, status);
}

// Writes `dir`/shared.xlsx (8200 cells naming one shared text of 8300
// characters, about 68 MB when read) and `dir`/many.xlsx (1025 rows of 1024
// numbers): small Office Open XML files beyond what a workbook may bring in.
inline std::string WriteLargeOpenXmlWorkbooks(const TempDir& dir, int* status) {
    return RunPython(dir.file("large_xlsx.py"), R"(
import sys, zipfile
def book(path, shared, rows):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="P0-XX" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
        if shared:
            z.writestr('xl/sharedStrings.xml', '<sst><si><t>' + shared + '</t></si></sst>')
        z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData>' + rows + '</sheetData></worksheet>')
# 8200 cells naming one text of 8300 characters; 1025 rows of 1024 numbers.
book(sys.argv[1], 'P' * 8300, ('<row>' + '<c t="s"><v>0</v></c>' * 10 + '</row>') * 820)
book(sys.argv[2], '', ('<row>' + '<c><v>1</v></c>' * 1024 + '</row>') * 1025)
print('written')
)",
                     {dir.file("shared.xlsx"), dir.file("many.xlsx")}, status);
}

}  // namespace kivo::test
