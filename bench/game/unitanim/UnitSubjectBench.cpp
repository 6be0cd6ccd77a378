// 64 walking humanoids of the shipped "ZUNHumanoid" body, each with a walking step on its base
// queue and a carried weapon on its upper-body queue: once through the unit animation subject's
// update (the gate, the planner hooks, the runaway check) and once through the CSubject's pose
// update called directly. The pair shows what the subject layer adds to a frame.

#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "bench/animation/ShippedHumanoid.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SUBJECTS = 64;

struct Walkers : bench::ShippedHumanoid
{
    Walkers() : ShippedHumanoid("unit_subject_bench")
    {
        if (!loaded)
            return;
        const SubjectParams& p = SubjectParams::Get();
        for (int i = 0; i < SUBJECTS; ++i) {
            units.push_back(std::make_unique<CStratUnit>(1, 1, 0));
            auto subject = std::make_unique<CHumanoidAnimSubject>(units.back().get(), nullptr);
            CAnimParamValues walk;
            SetAnimParamInt(walk, p.LEG, i % 2);
            subject->AddPlacedAnimation(subject->GetFolder(CHumanoidAnimSubject::WALK_MIL), walk, 0, 1000000,
                                        Vector3(static_cast<float>(i) * 60.0f, 0, 0), 0.3f, false);
            subject->AddCarryStanceRequest(i % 2, 0.0f, 0, 3, 0, 1000000, false, 0, 0);
            subjects.push_back(std::move(subject));
        }
    }
    ~Walkers()
    {
        subjects.clear();
        units.clear();
    }
    bool Ready() const
    {
        return !subjects.empty() && subjects.front()->GetSubject()->GetSkeletonType() &&
               subjects.front()->GetFolder(CHumanoidAnimSubject::WALK_MIL);
    }

    std::vector<std::unique_ptr<CStratUnit>> units;
    std::vector<std::unique_ptr<CHumanoidAnimSubject>> subjects;
};

Walkers& TheWalkers()
{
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
        t = t >= 500000 ? 1000 : t + 7;
    }
}
BENCHMARK(BM_DirectPoseUpdate);

} // namespace
