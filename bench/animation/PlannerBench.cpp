// 32 humanoids of the shipped "ZUNHumanoid" body walking along a straight line of fields, one move
// plan per field, planned by the humanoid tactical planner. Each tick every unit's planner plans and
// updates (foot steps into step and carry requests), then every body assembles its pose. The counter
// "plan_per_pose" is the planners' time over the pose assembly's in the same run.

#include "animation/planners/TactHumanoidAnimPlanner.h"
#include "animation/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/CAnimSystem.h"
#include "animation/velk/CAnimType.h"
#include "animation/velk/CSkeletonType.h"
#include "animation/velk/CSubject.h"
#include "game/configdb/GameConfigDB.h"
#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"
#include "game/tact/CAnimationLink.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/CFatVirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int SUBJECTS = 32;
constexpr int FIELDS = 60;      // each unit walks 60 fields, three ticks a field, then starts again
constexpr int TICKS_PER_FIELD = 3;

// A unit walking along +x on a flat map of 50-unit fields in its own row.
class WalkingUnit : public IPlannerUnit
{
public:
    // Lays out the whole walk in advance: plan i leads from field i to i + 1 and starts at tick 3
    // * i, so the last one runs from tick 177 to 180.
    explicit WalkingUnit(int row)
    {
        for (int i = 0; i < FIELDS; ++i) {
            SPlannerPlan plan;
            plan.action = 6;
            plan.direction = plan.prevDirection = 2;
            plan.movementKind = 3;
            plan.field.x = i, plan.field.y = row;
            plan.target.x = i + 1, plan.target.y = row;
            plan.timeStart = plan.span.start = TICKS_PER_FIELD * i;
            plan.timeLength = plan.span.length = TICKS_PER_FIELD;
            plans.push_back(plan);
        }
        // The closing plan starts at tick 180, where the walk ends, and stays on the last target
        // without end. It makes FIELDS the highest valid index, one more than the last walking
        // plan.
        SPlannerPlan rest = plans.back();
        rest.action = 3;
        rest.field = rest.target;
        rest.timeStart = rest.span.start = TICKS_PER_FIELD * FIELDS;
        rest.timeLength = rest.span.length = TICK_INFINITE;
        plans.push_back(rest);
    }
    int GetPlanCount() const override { return static_cast<int>(plans.size()); }
    // Copies the plan out; an index outside the list gives false and leaves the output untouched.
    bool GetPlan(int index, SPlannerPlan& out) const override
    {
        if (index < 0 || index >= GetPlanCount())
            return false;
        out = plans[static_cast<size_t>(index)];
        return true;
    }
    int GetCurrentPlanIndex() const override { return current; }
    // Half a field in x and y, which is the middle of a 50-unit field when added to its corner.
    Vector3 GetShapeOffset(int) const override { return Vector3(25, 25, 0); }
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override
    {
        // Gives the corner of the field: column 2 in row 4 lies at (100, 200, 0).
        out = Vector3(field.x * 50.0f, field.y * 50.0f, 0.0f);
        return true;
    }
    int GetLadderKind(const SFieldId&) const override { return 0; }
    bool IsStairs(const SFieldId&) const override { return false; }
    // The ground is the plane z = 0 everywhere, so the hit is the point straight below or above
    // the start, and the end of the ray does not matter.
    bool IntersectScene(const Vector3& from, const Vector3&, Vector3& hit) const override
    {
        hit = Vector3(from.x, from.y, 0.0f);
        return true;
    }

    std::vector<SPlannerPlan> plans;
    // Set by the benchmark loop before each planning call; the unit does not advance by itself.
    int current = 0;
};

// Owns everything the walkers need and wires it together. Subjects, planners and units refer to
// each other by plain pointers, so the order of setting up and taking down matters.
struct PlannedWalkers
{
    PlannedWalkers()
    {
        // The shipped body and parameter list copied into a scratch archive, the global one meanwhile.
        namespace fs = std::filesystem;
        archivePath = fs::temp_directory_path() / ("planner_bench_" + std::to_string(::getpid()) + ".vfs");
        vfs = std::make_unique<olk::CFatVirtualFileSystem>(
            archivePath.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096, 1024, 256);
        const fs::path data = TESSARINE_DATA_DIR;
        // The parameter list lies above the body's folder, so the directory walk below does not
        // find it and it is named here.
        std::vector<fs::path> files = {data / "Tactical/Anims/AnimParams.txt"};
        for (const auto& entry : fs::recursive_directory_iterator(data / "Tactical/Anims/ZUNHumanoid"))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        for (const fs::path& file : files) {
            // Paths are stored relative to the data folder with forward slashes, which is how the
            // names given to the animation system below are written.
            const std::string inside = fs::relative(file, data).generic_string();
            vfs->ForceDir(fs::path(inside).parent_path().generic_string().c_str());
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const int handle = vfs->Open(inside.c_str(), 22, false);
            // Leaving here keeps subjects empty, which Ready reports as false.
            if (handle < 0)
                return;
            vfs->Write(handle, bytes.data(), static_cast<int>(bytes.size()));
            vfs->Close(handle);
        }
        // Has to be set before the animation system starts, which is given archive paths to read
        // from.
        olk::g_vfs = vfs.get();
        system = std::make_unique<CAnimSystem>();
        system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr);
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        CGameConfigDB::Create();
        CSubRaceRecord row;
        row.subraceClass = 1;
        row.skeleton = "Tactical/Anims/ZUNHumanoid/computed.txt";
        row.humanoid = 1;
        g_GameConfigDB->subRaceTable.Records().push_back(row);
        // Thirty ticks a second, so a field of three ticks takes 100 ms.
        msPerTick = 1000.0f / 30.0f;
        for (int i = 0; i < SUBJECTS; ++i) {
            units.push_back(std::make_unique<CStratUnit>(1, 1, 0));
            // Every second row is used, so the 32 units walk in rows 0 to 62 with an empty row
            // between neighbours.
            walking.push_back(std::make_unique<WalkingUnit>(2 * i));
            subjects.push_back(std::make_unique<CHumanoidAnimSubject>(units.back().get(), nullptr));
            planners.push_back(std::make_unique<TactHumanoidAnimPlanner>(subjects.back().get(), walking.back().get()));
            subjects.back()->SetPlanner(planners.back().get(), true);
        }
    }
    ~PlannedWalkers()
    {
        // The subjects hold plain pointers to the planners and must let go of them before those
        // are deleted. The subjects then go before the units they were made from.
        for (auto& subject : subjects)
            subject->SetPlanner(nullptr, true);
        planners.clear();
        subjects.clear();
        units.clear();
        CGameConfigDB::Destroy();
        system.reset();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        // The global pointer is cleared before the archive it points to is deleted, and the file
        // is removed only after that. The error code keeps a failed removal from throwing out of
        // the destructor.
        olk::g_vfs = nullptr;
        vfs.reset();
        std::error_code ignored;
        std::filesystem::remove(archivePath, ignored);
    }
    bool Ready() const
    {
        // The empty check comes first, as front() on an empty vector is undefined. One subject
        // stands for all, since they are made alike.
        return !subjects.empty() && subjects.front()->GetSubject()->GetSkeletonType() &&
               subjects.front()->GetFolder(CHumanoidAnimSubject::WALK_MIL);
    }

    std::filesystem::path archivePath;
    std::unique_ptr<olk::CFatVirtualFileSystem> vfs;
    SkeletonManager skeletons;
    std::unique_ptr<CAnimSystem> system;
    std::vector<std::unique_ptr<CStratUnit>> units;
    std::vector<std::unique_ptr<WalkingUnit>> walking;
    std::vector<std::unique_ptr<CHumanoidAnimSubject>> subjects;
    std::vector<std::unique_ptr<TactHumanoidAnimPlanner>> planners;
};

void BM_PlannedWalkTick(benchmark::State& state)
{
    // Static, so the copying and loading are done once, although the benchmark library may call
    // this function several times.
    static PlannedWalkers w;
    if (!w.Ready()) {
        state.SkipWithError("no ZUNHumanoid body in the data");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration planning{}, posing{};
    int tick = 0;
    for (auto _ : state) {
        // The walk takes 180 ticks and 30 more are spent on the closing plan, so tick runs from 0
        // to 209. Time then jumps back to 0, so the planners and the queues of the subjects have
        // to be emptied of what was planned for later times.
        if (tick >= TICKS_PER_FIELD * FIELDS + 30) {
            tick = 0;   // the walk again from the start
            for (size_t i = 0; i < w.planners.size(); ++i) {
                w.planners[i]->Reset();
                w.subjects[i]->GetSubject()->ResetQueues();
            }
        }
        const uint32_t now = TicksToAnimMs(static_cast<float>(tick));
        const Clock::time_point a = Clock::now();
        for (size_t i = 0; i < w.planners.size(); ++i) {
            // Ticks 0 to 2 give plan 0 and tick 179 gives plan 59. From tick 180 on the result is
            // held at 60, the closing plan, where tick 209 would otherwise give 69.
            w.walking[i]->current = std::min(tick / TICKS_PER_FIELD, FIELDS);
            w.planners[i]->Plan(now);
            w.planners[i]->Update(now);
        }
        const Clock::time_point b = Clock::now();
        // Posing runs in a loop of its own after all the planning, so the clock is read three
        // times a tick and not around each unit, and the two sums stay apart.
        for (auto& subject : w.subjects)
            subject->GetSubject()->Update(now, true, true);
        const Clock::time_point c = Clock::now();
        planning += b - a;
        posing += c - b;
        ++tick;
    }
    // Both sums cover the same ticks, so their ratio does not depend on the number of iterations.
    // The test avoids a division by zero.
    const double pose = std::chrono::duration<double>(posing).count();
    state.counters["plan_per_pose"] = pose > 0.0 ? std::chrono::duration<double>(planning).count() / pose : 0.0;
}
BENCHMARK(BM_PlannedWalkTick);

} // namespace

