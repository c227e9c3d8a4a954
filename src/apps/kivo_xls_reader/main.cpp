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

// Every cell that holds something, as text; false with the reason in *why.
bool ReadXls(const std::string& path, std::vector<WB_READ_SHEET>& sheets, std::string* why) {
    const void* h = nullptr;
    const int rc = freexl_open(path.c_str(), &h);
    std::unique_ptr<const void, void (*)(const void*)> guard(h, [](const void* p) {
        if (p) freexl_close(p);
    });
    auto fail = [&](const std::string& what) {
        *why = what;
        return false;
    };
    if (rc != FREEXL_OK || !h) return fail("damaged or of an unknown kind (" + std::to_string(rc) + ")");
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return fail("no worksheet list");
    for (unsigned short i = 0; i < count; ++i) {
        WB_READ_SHEET out;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, i, &name) != FREEXL_OK) return fail("a worksheet without a name");
        out.name = name ? name : "";
        if (freexl_select_active_worksheet(h, i) != FREEXL_OK) return fail("worksheet " + out.name);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) return fail("worksheet " + out.name);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) return fail("a cell of " + out.name);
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
    const std::string answer = ReadXls(argv[1], sheets, &why) ? EncodeXlsSheets(sheets) : EncodeXlsRefusal(why);
    return WriteAll(answer) ? 0 : 3;
}
