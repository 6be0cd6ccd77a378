// 64 walking humanoids of the shipped "ZUNHumanoid" body, each with a walking step on its base
// queue and a carried weapon on its upper-body queue: once through the unit animation subject's
// update (the gate, the planner hooks, the runaway check) and once through the CSubject's pose
// update called directly. The pair shows what the subject layer adds to a frame.

#include "animation/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/CAnimSystem.h"
#include "animation/velk/CAnimType.h"
#include "animation/velk/CSkeletonType.h"
#include "animation/velk/CSubject.h"
#include "game/configdb/GameConfigDB.h"
#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/CFatVirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One static fixture copies the body's files into a scratch archive, points the animation globals
// at it, and gives 64 units a subject each with a walk and a carry request. Both benchmarks fetch
// that fixture, skip if it is not ready, and advance the same subjects along the same clock, so
// their times differ by the call made on each subject. Since the fixture is shared, whichever
// benchmark runs second takes over the subjects as the first left them.
constexpr int SUBJECTS = 64;

struct Walkers
{
    Walkers()
    {
        // The shipped body and parameter list copied into a scratch archive, the global one meanwhile.
        namespace fs = std::filesystem;
        // The process id in the name keeps two runs at the same time from writing to one archive.
        archivePath = fs::temp_directory_path() / ("unit_subject_bench_" + std::to_string(::getpid()) + ".vfs");
        vfs = std::make_unique<olk::CFatVirtualFileSystem>(
            archivePath.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096, 1024, 256);
        const fs::path data = TESSARINE_DATA_DIR;
        std::vector<fs::path> files = {data / "Tactical/Anims/AnimParams.txt"};
        for (const auto& entry : fs::recursive_directory_iterator(data / "Tactical/Anims/ZUNHumanoid"))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        // Files keep their path relative to the data folder, so the "Tactical/Anims/..." names
        // given to Init and to the sub-race row below match names inside the archive.
        for (const fs::path& file : files) {
            const std::string inside = fs::relative(file, data).generic_string();
            vfs->ForceDir(fs::path(inside).parent_path().generic_string().c_str());
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const int handle = vfs->Open(inside.c_str(), 22, false);
            // Returning here leaves subjects empty, which Ready reports as false, and the
            // benchmarks then skip.
            if (handle < 0)
                return;
            vfs->Write(handle, bytes.data(), static_cast<int>(bytes.size()));
            vfs->Close(handle);
        }
        // The global is a plain pointer; vfs keeps ownership, so the destructor clears the global
        // before freeing the archive.
        olk::g_vfs = vfs.get();
        system = std::make_unique<CAnimSystem>();
        system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr);
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        CGameConfigDB::Create();
        CSubRaceRecord row;
        row.subraceClass = 1;
        row.skeleton = "Tactical/Anims/ZUNHumanoid/computed.txt";
        row.humanoid = 1;
        // The row goes in before the first unit is made below.
        g_GameConfigDB->subRaceTable.Records().push_back(row);
        const SubjectParams& p = SubjectParams::Get();
        for (int i = 0; i < SUBJECTS; ++i) {
            units.push_back(std::make_unique<CStratUnit>(1, 1, 0));
            auto subject = std::make_unique<CHumanoidAnimSubject>(units.back().get(), nullptr);
            CAnimParamValues walk;
            // Even units get LEG 0 and odd ones LEG 1, so the crowd is split between two parameter
            // values; the carry stance below alternates in the same way.
            SetAnimParamInt(walk, p.LEG, i % 2);
            // Units stand 60 apart along x, from 0 to 3780 for unit 63. The 1000000 is well past
            // the largest time the benchmarks pass, so the requests need no renewal inside the
            // loop.
            subject->AddPlacedAnimation(subject->GetFolder(CHumanoidAnimSubject::WALK_MIL), walk, 0, 1000000,
                                        Vector3(static_cast<float>(i) * 60.0f, 0, 0), 0.3f, false);
            subject->AddCarryStanceRequest(i % 2, 0.0f, 0, 3, 0, 1000000, false, 0, 0);
            subjects.push_back(std::move(subject));
        }
    }
    ~Walkers()
    {
        // Each subject was built on a raw pointer to its unit, so the subjects go first, and both
        // go before the database and the animation system.
        subjects.clear();
        units.clear();
        CGameConfigDB::Destroy();
        system.reset();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        olk::g_vfs = nullptr;
        vfs.reset();
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the program from inside a destructor.
        std::filesystem::remove(archivePath, ignored);
    }
    // Looks at the first subject alone, as all of them are set up the same way. The empty test
    // comes first because front() on an empty vector is undefined.
    bool Ready() const
    {
        return !subjects.empty() && subjects.front()->GetSubject()->GetSkeletonType() &&
               subjects.front()->GetFolder(CHumanoidAnimSubject::WALK_MIL);
    }

    std::filesystem::path archivePath;
    std::unique_ptr<olk::CFatVirtualFileSystem> vfs;
    SkeletonManager skeletons;
    std::unique_ptr<CAnimSystem> system;
    std::vector<std::unique_ptr<CStratUnit>> units;
    std::vector<std::unique_ptr<CHumanoidAnimSubject>> subjects;
};

Walkers& TheWalkers()
{
    // Built on the first call, which both benchmarks make before their timed loop, so loading is
    // not measured.
    static Walkers walkers;
    return walkers;
}

void BM_UnitSubjectUpdate(benchmark::State& state)
{
    Walkers& w = TheWalkers();
    if (!w.Ready()) {
        state.SkipWithError("no ZUNHumanoid body in the data");
        return;
    }
    uint32_t t = 1000;
    for (auto _ : state) {
        for (auto& subject : w.subjects)
            subject->Update(t, false);
        // Starting at 1000, the clock climbs by 7 to 500002, the first value not below 500000, and
        // then jumps back to 1000.
        t = t >= 500000 ? 1000 : t + 7;
    }
}
BENCHMARK(BM_UnitSubjectUpdate);

void BM_DirectPoseUpdate(benchmark::State& state)
{
    Walkers& w = TheWalkers();
    if (!w.Ready()) {
        state.SkipWithError("no ZUNHumanoid body in the data");
        return;
    }
    uint32_t t = 1000;
    for (auto _ : state) {
        for (auto& subject : w.subjects)
            subject->GetSubject()->Update(t, true, true);
        // Must stay the same as the clock in BM_UnitSubjectUpdate, or the two loops would sample
        // different poses and the pair could not be compared.
        t = t >= 500000 ? 1000 : t + 7;
    }
}
BENCHMARK(BM_DirectPoseUpdate);

} // namespace
