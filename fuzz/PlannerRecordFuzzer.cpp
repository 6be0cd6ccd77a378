// The unit animation planners' records as a tactical save holds them (a humanoid planner with its
// foot steps and move segment, a creature planner with its poses), read from the input through the
// record file reader inside the returning scope, as the program reads a save. Planners that read
// plan and update a walk over 60 ticks and are saved again: no request may come out with a time
// that wrapped or a span that ends before it starts, and no step at a position that is not a number.
#include "fuzz/RecordFuzzSupport.h"
#include "fuzz/PlannerFuzzWorld.h"
#include "tests/game/unitanim/planners/StraightWalk.h"
#include "game/unitanim/planners/AnimRecords.h"
#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/scene/CAnimationLink.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

FUZZ_HARNESS_START()

namespace {

using plannerfuzz::g_creatureUnit;
using plannerfuzz::g_human;
using plannerfuzz::g_unit;
using plannerfuzz::Prepare;

FUZZ_HARNESS_PREPARE(Prepare)

// A unit walking six 50-unit fields along +x from (0, 1), three ticks a field, then standing.
struct WalkingUnit : plantest::StraightWalk
{
    WalkingUnit() : StraightWalk(6, 1, 3) {}
};

struct SavedPlanners
{
    TactHumanoidAnimPlanner* human = nullptr;
    TactNonHumanoidAnimPlanner* creature = nullptr;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        RECORD_KEY(human->LoadSave(flags, stream, "human", mask));
        return creature->LoadSave(flags, stream, "creature", mask);
    }
};

// Every request of every queue starts in time and ends after it starts (or never).
void CheckRequests(CSubject* subject)
{
    for (int q = 0; q < subject->GetQueueCount(); ++q) {
        const CAnimQueue& queue = *subject->GetQueue(q);
        for (int i = 0; i < queue.Count(); ++i) {
            const CQueueRequest* r = queue.Get(i);
            if (!r->IsOpenEnded() && r->end < r->start)
                __builtin_trap();
        }
    }
}

void CheckSteps(const TactHumanoidAnimPlanner& planner)
{
    for (int i = 0; i < planner.steps.Count(); ++i) {
        const FootStep& s = *planner.steps.At(i);
        if (!std::isfinite(s.pos.x) || !std::isfinite(s.pos.y) || !std::isfinite(s.pos.z) || !std::isfinite(s.bRot))
            __builtin_trap();
    }
}

// The two planners walking from tick `from` for `ticks` ticks.
void Walk(SavedPlanners& saved, WalkingUnit& unit, CSubject* human, CSubject* creature, int from, int ticks)
{
    for (int t = from; t < from + ticks; ++t) {
        unit.current = std::min(t / 3, static_cast<int>(unit.plans.size()) - 1);
        const uint32_t now = TicksToAnimMs(static_cast<float>(t));
        saved.human->Plan(now);
        saved.human->Update(now);
        saved.creature->Plan(now);
        saved.creature->Update(now);
        CheckRequests(human);
        CheckRequests(creature);
        CheckSteps(*saved.human);
    }
}

} // namespace

static void WriteSeeds()
{
    if (!g_human)
        Prepare();   // the seeds are written before the harness prepares its world
    if (!g_human || !g_human->GetSubject()->GetSkeletonType())
        return;
    msPerTick = 100.0f;
    WalkingUnit unit;
    CNonHumanoidAnimSubject body(g_creatureUnit, nullptr);
    TactHumanoidAnimPlanner human(g_human, &unit);
    TactNonHumanoidAnimPlanner creature(&body, &unit);
    g_human->SetPlanner(&human, true);
    body.SetPlanner(&creature, true);
    SavedPlanners saved{&human, &creature};
    Walk(saved, unit, g_human->GetSubject(), body.GetSubject(), 0, 8);
    fuzzsupport::SaveRecord("midwalk.txt", saved, lsmState);
    g_human->SetPlanner(nullptr, true);
    body.SetPlanner(nullptr, true);
    g_human->Reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_human || !g_human->GetSubject()->GetSkeletonType())
        return 0;
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    msPerTick = 100.0f;
    WalkingUnit unit;
    CNonHumanoidAnimSubject body(g_creatureUnit, nullptr);
    TactHumanoidAnimPlanner human(g_human, &unit);
    TactNonHumanoidAnimPlanner creature(&body, &unit);
    g_human->SetPlanner(&human, true);
    body.SetPlanner(&creature, true);
    SavedPlanners saved{&human, &creature};
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) == 0) {
        unit.current = std::max(0, std::min(human.info.lastPN, static_cast<int>(unit.plans.size()) - 1));
        Walk(saved, unit, g_human->GetSubject(), body.GetSubject(), 4, 60);
        olk::CAString out;
        out = "output.txt";
        SaveRecordFile(&workingDirectory, out, saved, lsmState);
    }
    g_human->SetPlanner(nullptr, true);
    body.SetPlanner(nullptr, true);
    g_human->Reset();
    return 0;
}
