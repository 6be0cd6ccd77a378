// 32 humanoids of the shipped "ZUNHumanoid" body walking along a straight line of fields, one move
// plan per field, planned by the humanoid tactical planner. Each tick every unit's planner plans and
// updates (foot steps into step and carry requests), then every body assembles its pose. The counter
// "plan_per_pose" is the planners' time over the pose assembly's in the same run; "plan_allocs" and
// "pose_allocs" are the heap blocks each part takes per tick (all 32 units), "plan_ns" and "pose_ns"
// the time each part takes per tick. The "Unkept" run takes
// every small block of the animation library from the allocator, as if no blocks were kept.

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "animation/velk/VelkBlocks.h"
#include "bench/support/HeapCounter.h"
#include "bench/animation/ShippedHumanoid.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/scene/CAnimationLink.h"
#include "tests/game/unitanim/planners/StraightWalk.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SUBJECTS = 32;
constexpr int FIELDS = 60;      // each unit walks 60 fields, three ticks a field, then starts again
constexpr int TICKS_PER_FIELD = 3;

struct PlannedWalkers : bench::ShippedHumanoid
{
    PlannedWalkers() : ShippedHumanoid("planner_bench")
    {
        if (!loaded)
            return;
        msPerTick = 1000.0f / 30.0f;
        for (int i = 0; i < SUBJECTS; ++i) {
            units.push_back(std::make_unique<CStratUnit>(1, 1, 0));
            walking.push_back(std::make_unique<plantest::StraightWalk>(FIELDS, 2 * i, TICKS_PER_FIELD));
            subjects.push_back(std::make_unique<CHumanoidAnimSubject>(units.back().get(), nullptr));
            planners.push_back(std::make_unique<TactHumanoidAnimPlanner>(subjects.back().get(), walking.back().get()));
            subjects.back()->SetPlanner(planners.back().get(), true);
        }
    }
    ~PlannedWalkers()
    {
        for (auto& subject : subjects)
            subject->SetPlanner(nullptr, true);
        planners.clear();
        subjects.clear();
        units.clear();
    }
    bool Ready() const
    {
        return !subjects.empty() && subjects.front()->GetSubject()->GetSkeletonType() &&
               subjects.front()->GetFolder(CHumanoidAnimSubject::WALK_MIL);
    }

    std::vector<std::unique_ptr<CStratUnit>> units;
    std::vector<std::unique_ptr<plantest::StraightWalk>> walking;
    std::vector<std::unique_ptr<CHumanoidAnimSubject>> subjects;
    std::vector<std::unique_ptr<TactHumanoidAnimPlanner>> planners;
};

// keep: the animation library's small blocks are handed from dropped requests to new ones (as in
// the game); else every one is taken from the allocator, for comparison.
void RunPlannedWalk(benchmark::State& state, bool keep)
{
    static PlannedWalkers w;
    if (!w.Ready()) {
        state.SkipWithError("no ZUNHumanoid body in the data");
        return;
    }
    velkblocks::SetKeeping(keep);
    using Clock = std::chrono::steady_clock;
    Clock::duration planning{}, posing{};
    long planAllocations = 0, poseAllocations = 0, ticks = 0;
    int tick = 0;
    for (auto _ : state) {
        if (tick >= TICKS_PER_FIELD * FIELDS + 30) {
            tick = 0;   // the walk again from the start
            for (size_t i = 0; i < w.planners.size(); ++i) {
                w.planners[i]->Reset();
                w.subjects[i]->GetSubject()->ResetQueues();
            }
        }
        const uint32_t now = TicksToAnimMs(static_cast<float>(tick));
        const long before = g_heapAllocations;
        g_heapCounting = true;
        const Clock::time_point a = Clock::now();
        for (size_t i = 0; i < w.planners.size(); ++i) {
            w.walking[i]->current = std::min(tick / TICKS_PER_FIELD, FIELDS);
            w.planners[i]->Plan(now);
            w.planners[i]->Update(now);
        }
        const Clock::time_point b = Clock::now();
        const long planned = g_heapAllocations;
        for (auto& subject : w.subjects)
            subject->GetSubject()->Update(now, true, true);
        const Clock::time_point c = Clock::now();
        g_heapCounting = false;
        planAllocations += planned - before;
        poseAllocations += g_heapAllocations - planned;
        planning += b - a;
        posing += c - b;
        ++tick;
        ++ticks;
    }
    velkblocks::SetKeeping(true);
    const double pose = std::chrono::duration<double>(posing).count();
    state.counters["plan_per_pose"] = pose > 0.0 ? std::chrono::duration<double>(planning).count() / pose : 0.0;
    state.counters["plan_ns"] = ticks > 0 ? std::chrono::duration<double, std::nano>(planning).count() / static_cast<double>(ticks) : 0.0;
    state.counters["pose_ns"] = ticks > 0 ? std::chrono::duration<double, std::nano>(posing).count() / static_cast<double>(ticks) : 0.0;
    state.counters["plan_allocs"] = ticks > 0 ? static_cast<double>(planAllocations) / static_cast<double>(ticks) : 0.0;
    state.counters["pose_allocs"] = ticks > 0 ? static_cast<double>(poseAllocations) / static_cast<double>(ticks) : 0.0;
}

void BM_PlannedWalkTick(benchmark::State& state)
{
    RunPlannedWalk(state, true);
}
BENCHMARK(BM_PlannedWalkTick);

void BM_PlannedWalkTickUnkept(benchmark::State& state)
{
    RunPlannedWalk(state, false);
}
BENCHMARK(BM_PlannedWalkTickUnkept);

} // namespace

