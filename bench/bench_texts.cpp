// Text look-ups run for every component each time a window is activated:
// they must cost memory look-ups only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process/ProgramDir.h"
#include "shell/Texts.h"

namespace {

struct TextsFixture {
    // Sixty sections of 200 captions, so a look-up has a table of 12,000 entries to search.
    TextsFixture() {
        dir = std::filesystem::temp_directory_path() / "kivo_bench_texts";
        std::filesystem::create_directories(dir);
        std::ofstream f(dir / "Caption_1.ini");
        for (int s = 0; s < 60; ++s) {
            f << "[Form" << s << "_F]\n";
            for (int k = 0; k < 200; ++k) f << "lbItem" << k << ".Cap.0=Caption " << k << "\n";
        }
        // Closing flushes the text to disk; the file must be complete before Init_INI_File runs.
        f.close();
        kivo::SetProgramDir(dir.string());
        kivo::Init_INI_File();
    }
    ~TextsFixture() {
        kivo::Free_INI_File();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

void BM_GetCaption(benchmark::State& state) {
    // Static, because the library may call this function several times to settle the iteration
    // count.
    static TextsFixture fixture;
    // One known caption is checked first, so a table that failed to load is not timed returning
    // "default".
    if (const std::string c = kivo::GetCaption("Form31_F", "lbItem137", "default"); c != "Caption 137") {
        state.SkipWithError(("the caption came out as \"" + c + "\"").c_str());
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // Cycles through lbItem0 to lbItem199, which all exist; building the key is timed too.
        benchmark::DoNotOptimize(kivo::GetCaption("Form31_F", "lbItem" + std::to_string(i++ % 200), "default"));
    }
}
BENCHMARK(BM_GetCaption);

}  // namespace
