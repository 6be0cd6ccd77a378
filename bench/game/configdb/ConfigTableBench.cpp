// Reading a configuration table beside tokenising the same file with the keyword loader alone: a
// generated SubRace table of 5,000 rows. Compare the two bytes_per_second columns; the table read
// (field checks, conversions, rows built and copied) should stay within twice the tokenising time.

#include "game/configdb/tables/RaceRecords.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/CVirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int ROW_COUNT = 5000;

// Construction writes the generated table to disk and destruction removes it, so the file lasts as
// long as the object.
struct BenchTable
{
    std::filesystem::path folder;
    std::string path;
    int64_t bytes = 0;
    std::unique_ptr<olk::CVirtualFileSystem> fs = std::make_unique<olk::CVirtualFileSystem>();

    BenchTable()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // unique name keeps simultaneous runs apart.
        std::string pattern = (std::filesystem::temp_directory_path() / "configdb-bench-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        folder = made ? made : pattern;
        path = (folder / "SubRace.txt").string();
        CSubRaceTable table;
        uint32_t seed = 12345;
        for (int i = 0; i < ROW_COUNT; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same rows on
            // every run. The first step yields 2644521496, so row 0 gets baseHp 96, Armour_1,
            // visible 0.496 and baseSpeed 2.75.
            seed = seed * 214013u + 2531011u;
            CSubRaceRecord row;
            row.id = i;
            row.name = ("SubRace " + std::to_string(i)).c_str();
            row.baseHp = int(seed % 200);
            row.raceName = i % 2 ? "Humans" : "Cyborgs";
            row.detection = "human";
            row.baseArmourName = ("Armour_" + std::to_string(seed % 31)).c_str();
            row.visible = float(seed % 1000) / 1000.0f;
            row.baseSpeed = 2.5f + float(seed % 7) * 0.25f;
            row.skeleton = "tactical/anims/human_skel.txt";
            row.soundStep = "legs_soft";
            row.soundBody = "body_soft";
            table.Records().push_back(row);
        }
        {
            // The inner scope destroys the stream before the file's size is taken below.
            CMDSStream stream(fs.get(), olk::CAString(path.c_str()), true);
            table.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 1);
        }
        bytes = int64_t(std::filesystem::file_size(path));
    }

    ~BenchTable()
    {
        // The file system goes before the folder it wrote into. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        fs.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

BenchTable& Table()
{
    // Built on the first call, which both benchmarks make ahead of their timed loops, so
    // generating the rows is not measured and both read the same file.
    static BenchTable table;
    return table;
}

void BM_SubRaceTableLoadFile(benchmark::State& state)
{
    BenchTable& file = Table();
    for (auto _ : state) {
        // A new table for each pass keeps rows from adding up, so the count must be exactly
        // ROW_COUNT. Building and freeing the rows is timed too.
        CSubRaceTable table;
        const int result = table.LoadFile(file.fs.get(), file.path.c_str(), 1);
        if (result != 0 || table.Count() != ROW_COUNT)
            state.SkipWithError("the table did not read");
        benchmark::DoNotOptimize(table.Records().data());
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

void BM_SubRaceTableTokensOnly(benchmark::State& state)
{
    BenchTable& file = Table();
    for (auto _ : state) {
        // Opening and releasing the loader falls inside the timing, as opening the file does in
        // the table read.
        std::unique_ptr<Loader> loader(OpenLoader(file.fs.get(), file.path.c_str()));
        int tokens = 0;
        while (loader && loader->ReadToken())
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    // Both sides count the same bytes per iteration, so the rates compare inversely to the times:
    // a table read of 10 ms against 5 ms of tokenising shows half the rate.
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

}   // namespace

BENCHMARK(BM_SubRaceTableLoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubRaceTableTokensOnly)->Unit(benchmark::kMillisecond);
