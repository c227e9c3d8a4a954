// A program for the process tests: writes its process id and then each
// argument (argv[1]...) on a line of its own to the file named by
// $KIVO_HELPER_OUT, through a temporary file and a rename so a reader never
// sees half of it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* out = std::getenv("KIVO_HELPER_OUT");
    if (!out) return 2;
    const std::string temp = std::string(out) + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return 3;
    std::fprintf(f, "%ld\n", static_cast<long>(::getpid()));
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    if (std::fclose(f) != 0) return 4;
    return std::rename(temp.c_str(), out) == 0 ? 0 : 5;
}
