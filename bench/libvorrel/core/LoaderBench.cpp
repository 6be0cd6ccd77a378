// Throughput of the keyword loader and of named-record reading, each beside a plain fread of the
// same bytes: compare the bytes_per_second columns of the pairs.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/CVirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two generated files are each read in two ways: straight through with fread in 64 KiB pieces, and
// through the library, as tokens for the one and as typed records for the other. The files are
// made by the constructor of a shared object that the benchmarks reach through one accessor, so
// the first benchmark to run creates them before its timed loop starts. Each benchmark opens its
// file anew on every iteration and adds up the bytes covered, which the benchmark library turns
// into a rate. The record writer and the record reader must agree on field names, field order and
// record count.
constexpr size_t KEYWORD_FILE_SIZE = 32u << 20;
constexpr int RECORD_COUNT = 100000;

// The generated files live in one folder under the system's temporary folder for the whole run.
struct BenchFiles
{
    std::filesystem::path folder;
    std::string keywordFile;
    std::string recordFile;
    std::unique_ptr<olk::CVirtualFileSystem> fs;

    // The file system object must exist before WriteRecordFile, which opens its stream through it;
    // WriteKeywordFile needs only the path.
    BenchFiles()
    {
        // A folder of its own, so that runs at the same time do not share their files.
        std::string pattern = (std::filesystem::temp_directory_path() / "vorrel-loader-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of
        // pattern and returns a pointer into it, or null on failure.
        const char* made = mkdtemp(pattern.data());
        folder = made ? made : pattern;
        keywordFile = (folder / "keywords.txt").string();
        recordFile = (folder / "records.txt").string();
        fs = std::make_unique<olk::CVirtualFileSystem>();
        WriteKeywordFile();
        WriteRecordFile();
    }

    ~BenchFiles()
    {
        fs.reset();
        // The error_code overload reports a failed removal instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A material-list-like file: blocks of keywords, numbers, quoted names and comments.
    void WriteKeywordFile()
    {
        std::string text = "#!TXT#BENCH#\r\n";
        // The loop below stops after the block that reaches the limit, so the text overshoots by
        // less than one block; the spare 4096 bytes take that in without a reallocation.
        text.reserve(KEYWORD_FILE_SIZE + 4096);
        uint32_t seed = 12345;
        for (int block = 0; text.size() < KEYWORD_FILE_SIZE; ++block) {
            // Unsigned arithmetic wraps modulo 2^32, and the fixed start gives the same file on
            // every run. The first step turns 12345 into 2644521496, which yields surface_367.dds,
            // COLOR 136 and SHININESS 2522.125.
            seed = seed * 214013u + 2531011u;
            text += "MATERIAL \"material_" + std::to_string(block) + "\"\r\n";
            text += "  ; generated block\r\n";
            text += "  TEXTURE \"Share/Textures/surface_" + std::to_string(seed % 977) + ".dds\"\r\n";
            text += "  COLOR " + std::to_string(seed % 255) + " 0.25 0.5 1\r\n";
            text += "  SHININESS " + std::to_string(int(seed >> 20)) + ".125\r\n";
            text += "  TWO_SIDED TRUE\r\n";
            text += "END_OF_MATERIAL\r\n";
        }
        std::FILE* file = std::fopen(keywordFile.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    void WriteRecordFile()
    {
        CMDSStream stream(fs.get(), olk::CAString(recordFile.c_str()), true);
        stream.Writer()->WriteHeader(nullptr);
        for (int i = 0; i < RECORD_COUNT; ++i) {
            int id = i;
            // Health runs from 100 down to 1 and starts over: record 99 has 1, record 100 has 100
            // again.
            int health = 100 - i % 100;
            bool alive = i % 3 != 0;
            // The name carries double quotes of its own, as in Soldier "7", so the string field is
            // exercised with quotes inside its value.
            olk::CAString name(("Soldier \"" + std::to_string(i) + "\"").c_str());
            std::vector<int> skills = {i % 7, i % 11, i % 13};
            BeginRecord(MDS_SAVE, &stream, "Unit", "");
            SerializeIntField(MDS_SAVE, &stream, "id", &id);
            SerializeStringField(MDS_SAVE, &stream, "name", &name);
            SerializeIntField(MDS_SAVE, &stream, "health", &health);
            SerializeBoolField(MDS_SAVE, &stream, "alive", &alive);
            WriteIntArrayField(MDS_SAVE, &stream, "skills", skills);
            EndRecord(MDS_SAVE, &stream, "Unit");
        }
    }
};

BenchFiles& Files()
{
    // Built once on the first call and destroyed at normal program exit, which removes the folder;
    // the returned reference stays valid for the benchmarks in between.
    static BenchFiles files;
    return files;
}

int64_t PlainRead(const std::string& name)
{
    std::vector<char> buffer(1 << 16);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    int64_t total = 0;
    size_t n;
    // The last piece is usually shorter than the buffer, so the count returned by fread is added,
    // not the buffer size; zero ends the loop.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        benchmark::DoNotOptimize(buffer.data());
        total += int64_t(n);
    }
    std::fclose(file);
    return total;
}

void BM_KeywordFile_PlainFread(benchmark::State& state)
{
    const std::string& name = Files().keywordFile;
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += PlainRead(name);
    state.SetBytesProcessed(bytes);
}

void BM_KeywordFile_Tokenise(benchmark::State& state)
{
    BenchFiles& files = Files();
    int64_t bytes = 0;
    int64_t tokens = 0;
    for (auto _ : state) {
        std::unique_ptr<Loader> loader(OpenLoader(files.fs.get(), files.keywordFile.c_str()));
        // Taken before the first token is read, while the whole input is still ahead.
        bytes += loader->Remaining();
        // A token read gives null at the end of the input.
        while (const char* token = loader->ReadToken()) {
            benchmark::DoNotOptimize(token);
            ++tokens;
        }
    }
    state.SetBytesProcessed(bytes);
    // The count covers all iterations, so dividing gives the tokens of one pass over the file.
    state.counters["tokens"] = double(tokens) / double(state.iterations());
}

void BM_RecordFile_PlainFread(benchmark::State& state)
{
    const std::string& name = Files().recordFile;
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += PlainRead(name);
    state.SetBytesProcessed(bytes);
}

void BM_RecordFile_ReadRecords(benchmark::State& state)
{
    BenchFiles& files = Files();
    int64_t bytes = 0;
    for (auto _ : state) {
        CMDSStream stream(files.fs.get(), olk::CAString(files.recordFile.c_str()), false);
        bytes += stream.Reader()->Remaining();
        int id, health;
        bool alive;
        olk::CAString name;
        std::vector<int> skills;
        for (int i = 0; i < RECORD_COUNT; ++i) {
            // Results are joined with a bitwise or, which runs every call and keeps any nonzero
            // code, so one test after EndRecord covers the whole record.
            int result = BeginRecord(MDS_LOAD, &stream, "Unit", "");
            result |= SerializeIntField(MDS_LOAD, &stream, "id", &id);
            result |= SerializeStringField(MDS_LOAD, &stream, "name", &name);
            result |= SerializeIntField(MDS_LOAD, &stream, "health", &health);
            result |= SerializeBoolField(MDS_LOAD, &stream, "alive", &alive);
            result |= ReadIntArrayField(MDS_LOAD, &stream, "skills", skills, true);
            result |= EndRecord(MDS_LOAD, &stream, "Unit");
            if (result != 0) {
                state.SkipWithError("record did not read back");
                // Leaves the function because the timed loop must not go on after SkipWithError;
                // no byte rate is set for such a run.
                return;
            }
        }
    }
    state.SetBytesProcessed(bytes);
}

}   // namespace

BENCHMARK(BM_KeywordFile_PlainFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordFile_Tokenise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordFile_PlainFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordFile_ReadRecords)->Unit(benchmark::kMillisecond);
