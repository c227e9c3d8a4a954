// kivo_xls_reader PATH: reads an Excel 97-2003 workbook with libfreexl and
// writes its sheets' cells to the standard output in the framed form of
// platform/office/XlsFrames.h. The office layer runs it as a process of its
// own, so a damaged file that takes libfreexl down takes only this program
// with it. It limits its own processor time and memory first; the caller
// also stops it after a few seconds.
#include <freexl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/office/XlsFrames.h"

using namespace kivo::office;

namespace {

constexpr rlim_t kCpuSeconds = 5;
constexpr rlim_t kMemoryBudget = 1024ull * 1024 * 1024;  // address space beyond what the program starts with

// The address space in use now, from /proc/self/statm (pages).
rlim_t AddressSpaceNow() {
    std::ifstream f("/proc/self/statm");
    unsigned long long pages = 0;
    f >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

void Limit(int what, rlim_t soft, rlim_t hard) {
    const rlimit l{soft, hard};
    ::setrlimit(what, &l);
}

// Processor time, memory (measured from what is mapped at the start, so a
// build whose runtime maps a large shadow area up front still starts), no
// core file, no files written.
void LimitOurselves() {
    Limit(RLIMIT_CPU, kCpuSeconds, kCpuSeconds + 1);
    const rlim_t as = AddressSpaceNow() + kMemoryBudget;
    Limit(RLIMIT_AS, as, as);
    Limit(RLIMIT_CORE, 0, 0);
    Limit(RLIMIT_FSIZE, 0, 0);
}

std::string NumberText(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return buf;
    }
    char buf[40];
    for (int prec = 15; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}

// libfreexl's name of one of its error codes.
std::string CodeName(int rc) {
    static const char* const kNames[] = {
        "FREEXL_OK",
        "FREEXL_FILE_NOT_FOUND",
        "FREEXL_NULL_HANDLE",
        "FREEXL_INVALID_HANDLE",
        "FREEXL_INSUFFICIENT_MEMORY",
        "FREEXL_NULL_ARGUMENT",
        "FREEXL_INVALID_INFO_ARG",
        "FREEXL_INVALID_CFBF_HEADER",
        "FREEXL_CFBF_READ_ERROR",
        "FREEXL_CFBF_SEEK_ERROR",
        "FREEXL_CFBF_INVALID_SIGNATURE",
        "FREEXL_CFBF_INVALID_SECTOR_SIZE",
        "FREEXL_CFBF_EMPTY_FAT_CHAIN",
        "FREEXL_CFBF_ILLEGAL_FAT_ENTRY",
        "FREEXL_BIFF_INVALID_BOF",
        "FREEXL_BIFF_INVALID_SST",
        "FREEXL_BIFF_ILLEGAL_SST_INDEX",
        "FREEXL_BIFF_WORKBOOK_NOT_FOUND",
        "FREEXL_BIFF_ILLEGAL_SHEET_INDEX",
        "FREEXL_BIFF_UNSELECTED_SHEET",
        "FREEXL_INVALID_CHARACTER",
        "FREEXL_UNSUPPORTED_CHARSET",
        "FREEXL_ILLEGAL_CELL_ROW_COL",
        "FREEXL_ILLEGAL_RK_VALUE",
        "FREEXL_INVALID_MINI_STREAM",
        "FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY",
        "FREEXL_CRAFTED_FILE",
    };
    if (rc <= 0 && -rc < static_cast<int>(std::size(kNames))) return kNames[-rc];
    return "libfreexl error " + std::to_string(rc);
}

// Every cell that holds something, as text; false with the reason in *why.
// Stops as soon as the cells or their texts go beyond the bounds (then
// `budget` says which).
bool ReadXls(const std::string& path, std::vector<WB_READ_SHEET>& sheets, std::string* why, CWorkbookBudget& budget) {
    const void* h = nullptr;
    const int rc = freexl_open(path.c_str(), &h);
    std::unique_ptr<const void, void (*)(const void*)> guard(h, [](const void* p) {
        if (p) freexl_close(p);
    });
    auto fail = [&](const std::string& what) {
        *why = what;
        return false;
    };
    // libfreexl gives up on some damage (a text longer than its record, a
    // cell outside its sheet) without an error code.
    if (rc != FREEXL_OK) return fail("damaged or of an unknown kind (" + CodeName(rc) + ")");
    if (!h) return fail("damaged or of an unknown kind (libfreexl refused it without naming a cause)");
    auto failed = [&](const std::string& what, int code) { return fail(what + " (" + CodeName(code) + ")"); };
    unsigned int count = 0;
    if (const int e = freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count); e != FREEXL_OK)
        return failed("no worksheet list", e);
    for (unsigned short i = 0; i < count; ++i) {
        WB_READ_SHEET out;
        const char* name = nullptr;
        if (const int e = freexl_get_worksheet_name(h, i, &name); e != FREEXL_OK)
            return failed("a worksheet without a name", e);
        out.name = name ? name : "";
        if (!budget.TakeText(out.name.size())) return false;
        if (const int e = freexl_select_active_worksheet(h, i); e != FREEXL_OK)
            return failed("worksheet " + out.name, e);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (const int e = freexl_worksheet_dimensions(h, &rows, &cols); e != FREEXL_OK)
            return failed("worksheet " + out.name, e);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (const int e = freexl_get_cell_value(h, r, c, &v); e != FREEXL_OK)
                    return failed("a cell of " + out.name, e);
                std::string text;
                switch (v.type) {
                case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = NumberText(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: text = v.value.text_value ? v.value.text_value : ""; break;
                default: break;
                }
                if (text.empty()) continue;
                if (!budget.TakeCells(1) || !budget.TakeText(text.size())) return false;
                out.cells[{static_cast<int>(r) + 1, c + 1}] = text;
                out.rows = std::max(out.rows, static_cast<int>(r) + 1);
            }
        }
        sheets.push_back(std::move(out));
    }
    return true;
}

bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kivo_xls_reader WORKBOOK.xls\n");
        return 2;
    }
    LimitOurselves();
    std::vector<WB_READ_SHEET> sheets;
    std::string why;
    CWorkbookBudget budget;
    const bool read = ReadXls(argv[1], sheets, &why, budget);
    const std::string answer = read                ? EncodeXlsSheets(sheets)
                               : budget.Exceeded() ? EncodeXlsTooLarge(budget.Bound())
                                                   : EncodeXlsRefusal(why);
    return WriteAll(answer) ? 0 : 3;
}
