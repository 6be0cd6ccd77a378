// Reading a generated 64 MB pack (half of the files compressed, half plain, 1 KB to 4 MB each)
// through the archive, beside plain reads of the same files from a folder, and the compressed half
// beside zlib's uncompress of the same blocks. One run prints: plain folder reads, stored archive
// reads, compressed archive reads (with their time as a share of zlib's, "vs_zlib") and zlib's
// uncompress of the same blocks.
#include "olk/CFatVirtualFileSystem.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t TOTAL = 64u << 20;
constexpr size_t WINDOW = 50000;

struct PackFile
{
    std::string name;
    size_t size;
    bool compressed;
};

struct Pack
{
    std::string folder;
    std::vector<PackFile> files;
    std::vector<std::vector<unsigned char>> blocks;   // the compressed half, as zlib makes it
    std::unique_ptr<olk::CFatVirtualFileSystem> archive;

    ~Pack()
    {
        archive.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Text-like bytes: words from a small vocabulary, so that zlib has something to do.
std::string MakeBytes(size_t size, uint32_t& seed)
{
    static const char* words[] = {"unit ", "squad ", "base ", "area ", "12 ", "0.5 ", "KEY ", "END_OF_KEY\r\n",
                                  "texture ", "model ", "health ", "armour ", "x ", "y ", "z ", "\r\n"};
    std::string bytes;
    bytes.reserve(size + 16);
    while (bytes.size() < size) {
        seed = seed * 1103515245u + 12345u;
        bytes += words[(seed >> 16) & 15];
        if (((seed >> 8) & 7) == 0)
            bytes += char('a' + (seed >> 20) % 26);
    }
    bytes.resize(size);
    return bytes;
}

Pack& GetPack()
{
    static Pack pack;
    if (!pack.files.empty())
        return pack;
    char pattern[] = "/tmp/olk-bench-XXXXXX";
    pack.folder = mkdtemp(pattern);
    std::filesystem::create_directories(pack.folder + "/plain");
    uint32_t seed = 7;
    size_t total = 0;
    for (int i = 0; total < TOTAL; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Sizes spread evenly over the powers of two from 1 KB to 4 MB.
        size_t size = size_t(1024) << ((seed >> 16) % 13);
        size += (seed >> 4) % size;
        size = std::min<size_t>(std::min<size_t>(size, 4u << 20), TOTAL - total);
        total += size;
        std::string name = "f";
        name += std::to_string(i);
        name += ".bin";
        pack.files.push_back({name, size, i % 2 == 0});
    }
    long clusters = long(TOTAL / 1024) + 4 * long(pack.files.size()) + 64;
    std::string archiveName = pack.folder + "/pack.vfs";
    {
        olk::CFatVirtualFileSystem archive(archiveName.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE,
                                           int(clusters), 1024, 1024);
        for (const PackFile& file : pack.files) {
            std::string bytes = MakeBytes(file.size, seed);
            std::ofstream(pack.folder + "/plain/" + file.name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            const int mode = olk::VFS_READ | olk::VFS_WRITE | olk::VFS_TRUNCATE
                             | (file.compressed ? olk::VFS_COMPRESSED : olk::VFS_CREATE);
            int handle = archive.Open(file.name.c_str(), mode, true);
            archive.Write(handle, bytes.data(), int(bytes.size()));
            archive.Close(handle);
            if (!file.compressed)
                continue;
            for (size_t at = 0; at <= bytes.size(); at += WINDOW) {
                size_t piece = std::min(WINDOW, bytes.size() - at);
                std::vector<unsigned char> block(compressBound(WINDOW));
                uLongf length = block.size();
                compress(block.data(), &length, reinterpret_cast<const Bytef*>(bytes.data() + at), uLong(piece));
                block.resize(length);
                pack.blocks.push_back(std::move(block));
                if (piece < WINDOW)
                    break;
            }
        }
    }
    // Rewritten in one piece, as an archive arrives from a download, the way the plain files were
    // written: how a file was written shapes how the page cache holds it, and a copy made inside
    // the kernel (as std::filesystem::copy_file makes it) read back about 1.3 times slower than
    // the plain files here, whatever the reader did.
    std::string copyName = pack.folder + "/copy.vfs";
    {
        std::ifstream in(archiveName, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(copyName, std::ios::binary).write(all.data(), std::streamsize(all.size()));
    }
    pack.archive = std::make_unique<olk::CFatVirtualFileSystem>(copyName.c_str(), olk::VFS_READ | olk::VFS_NO_CHECK);
    return pack;
}

std::vector<char>& Buffer()
{
    static std::vector<char> buffer(4u << 20);
    return buffer;
}

enum class Half { All, Plain, Compressed };

bool Wanted(const PackFile& file, Half half)
{
    return half == Half::All || (half == Half::Compressed) == file.compressed;
}

size_t ReadArchiveOnce(Pack& pack, Half half)
{
    std::vector<char>& buffer = Buffer();
    size_t bytes = 0;
    for (const PackFile& file : pack.files) {
        if (!Wanted(file, half))
            continue;
        int handle = pack.archive->Open(file.name.c_str(), olk::VFS_READ, true);
        int got = pack.archive->Read(handle, buffer.data(), int(file.size));
        pack.archive->Close(handle);
        benchmark::DoNotOptimize(got);
        bytes += file.size;
    }
    return bytes;
}

size_t UncompressOnce(Pack& pack)
{
    static std::vector<unsigned char> window(WINDOW);
    size_t bytes = 0;
    for (const std::vector<unsigned char>& block : pack.blocks) {
        uLongf produced = WINDOW;
        uncompress(window.data(), &produced, block.data(), uLong(block.size()));
        bytes += produced;
    }
    return bytes;
}

void ReadArchive(benchmark::State& state, Half half)
{
    Pack& pack = GetPack();
    size_t bytes = 0;
    for (auto _ : state)
        bytes += ReadArchiveOnce(pack, half);
    state.SetBytesProcessed(int64_t(bytes));
}

// The better of three passes each, taken in turns, so that both sides see the same machine.
double ShareOfZlib(Pack& pack)
{
    using Clock = std::chrono::steady_clock;
    double archive = 1e30, zlib = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        Clock::time_point start = Clock::now();
        ReadArchiveOnce(pack, Half::Compressed);
        Clock::time_point middle = Clock::now();
        UncompressOnce(pack);
        Clock::time_point end = Clock::now();
        archive = std::min(archive, std::chrono::duration<double>(middle - start).count());
        zlib = std::min(zlib, std::chrono::duration<double>(end - middle).count());
    }
    return archive / zlib;
}

void ReadFolder(benchmark::State& state, Half half)
{
    Pack& pack = GetPack();
    std::vector<char>& buffer = Buffer();
    size_t bytes = 0;
    for (auto _ : state) {
        for (const PackFile& file : pack.files) {
            if (!Wanted(file, half))
                continue;
            int fd = open((pack.folder + "/plain/" + file.name).c_str(), O_RDONLY);
            ssize_t got = read(fd, buffer.data(), file.size);
            close(fd);
            benchmark::DoNotOptimize(got);
            bytes += file.size;
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
}

// Every file: the archive against plain reads of the same files (the compressed half of the
// archive is bound by zlib, see below).
void BM_ArchiveAll(benchmark::State& state)
{
    ReadArchive(state, Half::All);
}

void BM_FolderAll(benchmark::State& state)
{
    ReadFolder(state, Half::All);
}

// The plain half: what the archive's clusters cost against plain reads.
void BM_ArchivePlainHalf(benchmark::State& state)
{
    ReadArchive(state, Half::Plain);
}

void BM_FolderPlainHalf(benchmark::State& state)
{
    ReadFolder(state, Half::Plain);
}

// The compressed half against zlib's uncompress of the same blocks.
void BM_ArchiveCompressedHalf(benchmark::State& state)
{
    ReadArchive(state, Half::Compressed);
    state.counters["vs_zlib"] = ShareOfZlib(GetPack());   // measured after the timed loop
}

void BM_ZlibCompressedHalf(benchmark::State& state)
{
    Pack& pack = GetPack();
    size_t bytes = 0;
    for (auto _ : state)
        bytes += UncompressOnce(pack);
    state.SetBytesProcessed(int64_t(bytes));
}

BENCHMARK(BM_ArchiveAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchivePlainHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderPlainHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveCompressedHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompressedHalf)->Unit(benchmark::kMillisecond);

} // namespace
