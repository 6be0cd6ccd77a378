// The animation system's start-up on the shipped data: the parameter list and the seven preloaded
// body and head types read with load-on-demand off, their packs loaded and every type prepared,
// against a plain read of the bytes of the very files the start-up opened, in the same run. The
// counter "startup_per_read" is the start-up's time over the plain read's.

#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/CFatVirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The scratch archive, noting the name of every file opened through it.
class RecordingArchive : public olk::CFatVirtualFileSystem
{
public:
    using olk::CFatVirtualFileSystem::CFatVirtualFileSystem;
    int Open(const char* path, int mode, bool useHash = true) override
    {
        const int handle = olk::CFatVirtualFileSystem::Open(path, mode, useHash);
        if (handle >= 0 && path && recording)
            opened.insert(path);
        return handle;
    }
    std::set<std::string> opened;
    bool recording = false;
};

struct ShippedAnims
{
    ShippedAnims()
    {
        namespace fs = std::filesystem;
        archivePath = fs::temp_directory_path() / ("anim_startup_bench_" + std::to_string(::getpid()) + ".vfs");
        vfs = std::make_unique<RecordingArchive>(archivePath.c_str(),
                                                 olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096, 1024, 256);
        const fs::path data = TESSARINE_DATA_DIR;
        for (const auto& entry : fs::recursive_directory_iterator(data / "Tactical/Anims")) {
            if (!entry.is_regular_file())
                continue;
            const std::string inside = fs::relative(entry.path(), data).generic_string();
            vfs->ForceDir(fs::path(inside).parent_path().generic_string().c_str());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const int handle = vfs->Open(inside.c_str(), 22, false);
            if (handle < 0)
                return;
            vfs->Write(handle, bytes.data(), static_cast<int>(bytes.size()));
            vfs->Close(handle);
        }
        olk::g_vfs = vfs.get();
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        CBasicAnimSystem::SetProgressSink([](int, int, const char*) {});
        ready = true;
    }
    ~ShippedAnims()
    {
        CBasicAnimSystem::Destroy();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        olk::g_vfs = nullptr;
        vfs.reset();
        std::error_code ignored;
        std::filesystem::remove(archivePath, ignored);
    }

    // The system made anew with its seven types, each prepared; the number of types it holds.
    int StartUp()
    {
        CBasicAnimSystem::Create(true);
        int loaded = 0;
        if (const SHumanoidSkeletonTypes* types = CBasicAnimSystem::Get()->GetSkeletonTypes())
            for (CSkeletonType* type : types->types)
                if (type) {
                    type->Prepare();
                    ++loaded;
                }
        CBasicAnimSystem::Destroy();
        return loaded;
    }
    // Every byte of the files the start-up opened, read through the archive.
    size_t PlainRead()
    {
        size_t total = 0;
        for (const std::string& path : vfs->opened) {
            const int handle = vfs->Open(path.c_str(), 1, true);
            if (handle < 0)
                continue;
            int got;
            while ((got = vfs->Read(handle, buffer, sizeof buffer)) > 0)
                total += static_cast<size_t>(got);
            vfs->Close(handle);
        }
        return total;
    }

    std::filesystem::path archivePath;
    std::unique_ptr<RecordingArchive> vfs;
    SkeletonManager skeletons;
    char buffer[65536];
    bool ready = false;
};

void BM_AnimSystemStartUp(benchmark::State& state)
{
    static ShippedAnims shipped;
    if (!shipped.ready) {
        state.SkipWithError("the shipped animation data cannot be copied");
        return;
    }
    shipped.vfs->recording = true;
    if (shipped.StartUp() != 7) {
        state.SkipWithError("the seven preloaded types did not load");
        return;
    }
    shipped.vfs->recording = false;
    using Clock = std::chrono::steady_clock;
    Clock::duration starting{}, reading{};
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        benchmark::DoNotOptimize(shipped.StartUp());
        const Clock::time_point b = Clock::now();
        benchmark::DoNotOptimize(shipped.PlainRead());
        const Clock::time_point c = Clock::now();
        starting += b - a;
        reading += c - b;
    }
    const double read = std::chrono::duration<double>(reading).count();
    state.counters["startup_per_read"] = read > 0.0 ? std::chrono::duration<double>(starting).count() / read : 0.0;
    state.counters["files"] = static_cast<double>(shipped.vfs->opened.size());
}
BENCHMARK(BM_AnimSystemStartUp)->Unit(benchmark::kMillisecond);

} // namespace
