/*
 * Times two ways of hashing one pseudo-random buffer: in this process through olk::Cmd5sum, and
 * through a shell that runs the md5sum tool on a file written from that buffer. The buffer and the
 * file are made on first use and kept for the rest of the run; asking for the file's path also
 * builds the buffer. Both benchmarks count the same number of bytes per iteration, so their rates
 * compare directly, but the tool's figure includes starting a shell and a process.
 */
#include "olk/Cmd5sum.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// MD5 of 256 MB in memory against coreutils md5sum reading the same bytes from a warm file.
namespace {

constexpr size_t DATA_SIZE = size_t(256) << 20;

const std::vector<unsigned char>& Data()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(DATA_SIZE);
        uint64_t state = 0x9E3779B97F4A7C15ull;   // fixed seed
        // Stepping by 8 without a check inside is in bounds because DATA_SIZE is a multiple of 8.
        for (size_t i = 0; i < bytes.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            for (size_t k = 0; k < 8; ++k)
                bytes[i + k] = static_cast<unsigned char>(state >> (8 * k));
        }
        return bytes;
    }();
    return data;
}

const std::string& DataFile()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string name = std::string(dir && dir[0] ? dir : "/tmp") + "/olk_md5_bench.bin";
        if (FILE* file = std::fopen(name.c_str(), "wb")) {
            std::fwrite(Data().data(), 1, Data().size(), file);
            std::fclose(file);
        }
        // One unmeasured run warms the page cache.
        std::string warm = "md5sum '" + name + "' > /dev/null";
        if (std::system(warm.c_str()) != 0)
            std::fprintf(stderr, "md5sum failed\n");
        return name;
    }();
    return path;
}

void Md5InMemory(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Data();
    unsigned char digest[16];
    for (auto _ : state) {
        olk::Cmd5sum md5;
        md5.Update(data.data(), data.size());
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void Md5sumToolOnWarmFile(benchmark::State& state)
{
    // Calling DataFile() here keeps writing and warming the file out of the timed loop.
    std::string command = "md5sum '" + DataFile() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("md5sum failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DATA_SIZE));
}

} // namespace

BENCHMARK(Md5InMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Md5sumToolOnWarmFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
