// Foot steps, poses and move-segment parts with the values a saved planner may carry: the names of
// folders and masks, directions, ladder kinds, legs, postures, times and lengths, and positions,
// bound again after loading, truncated and emitted into a humanoid's requests at several times.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PlannerFuzzWorld.h"
#include "game/unitanim/planners/AnimRecords.h"
#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/unitanim/planners/MoveSegment.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonType.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

// Decodes one input into up to eight foot steps, binds each to the shared humanoid's skeleton type
// and appends it to a planner, which emits the steps at up to four times and then truncates them.
// A loose pose and a move segment follow from the same provider, so adding or removing a read
// changes what later reads receive. The humanoid comes from Prepare and outlives each input, so a
// run ends by updating and resetting it.
FUZZ_HARNESS_START()

namespace {

using plannerfuzz::g_human;
using plannerfuzz::Prepare;

// The folders of the shared humanoid body the steps name (the walking, crawling, stance, carry and
// ladder start and end folders).
const char* const STEP_FOLDERS[] = {"MoveWalkMil/", "MoveCrawl/", "StanceProne/", "StanceKneel/",
                                    "StanceStandMilCarry/", "StanceKneelCarry/", "LadderStartEndMoveFromUp/",
                                    "LadderStartEndMoveFromDown/"};

class FuzzPlanner : public CUnitAnimPlanner
{
public:
    using CUnitAnimPlanner::CUnitAnimPlanner;
    void Plan(uint32_t) override {}
    void Update(uint32_t time) override { EmitSteps(time); }
    void Deactivate() override {}
    void Activate() override {}
};

FUZZ_HARNESS_PREPARE(Prepare)

Vector3 Position(FuzzedDataProvider& in)
{
    // Named locals fix the order in which the coordinates are read; constructor arguments could be
    // evaluated in any order. The provider yields finite floats over the whole range, so huge
    // values occur but not NaN.
    const float x = in.ConsumeFloatingPoint<float>();
    const float y = in.ConsumeFloatingPoint<float>();
    const float z = in.ConsumeFloatingPoint<float>();
    return Vector3(x, y, z);
}

std::string FolderName(FuzzedDataProvider& in)
{
    // Picks 0 to 7 index the folders; 8 and 9 give a free string of at most 24 characters, which
    // may name no folder at all.
    const int pick = in.ConsumeIntegralInRange<int>(0, 9);
    if (pick < 8)
        return STEP_FOLDERS[pick];
    return in.ConsumeRandomLengthString(24);
}

} // namespace

static void WriteSeeds()
{
    std::string walk;
    // Each run is a lead byte and 40 filler bytes: 1, 8, 15, then 22. The provider takes integers
    // from the end, so the 22s give a count of 22 % 9 = 4, a first leg of -1 + 22 % 5 = 1 and
    // folder 22 % 10 = 2.
    for (int i = 0; i < 4; ++i)
        walk += std::string(1, char(i)) + std::string(40, char(7 * i + 1));
    fuzzsupport::WriteFile("walk.bin", walk);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_human || !g_human->GetSubject()->GetSkeletonType())
        return 0;
    FuzzedDataProvider in(data, size);
    CSkeletonType* type = g_human->GetSubject()->GetSkeletonType();
    FuzzPlanner planner(g_human);
    planner.groundSnap = in.ConsumeBool();
    const int count = in.ConsumeIntegralInRange<int>(0, 8);
    // An exhausted provider keeps returning the lowest value of a range, so the byte check stops
    // the loop from padding the list with identical steps.
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        auto step = std::make_unique<FootStep>();
        // -1 leaves the leg as constructed; 2 and 3 are legs for which the shared world lists no
        // clip.
        const int leg = in.ConsumeIntegralInRange<int>(-1, 3);
        if (leg >= 0)
            CHumanoidSubject::SetLeg(*step, leg);
        step->aTName = FolderName(in);
        step->uDir = in.ConsumeIntegral<int32_t>();
        step->ladderInfo = in.ConsumeIntegral<int32_t>();
        step->lAnim = in.ConsumeIntegralInRange<int32_t>(-1, 4);
        step->mS = in.ConsumeIntegralInRange<int32_t>(-1, 6);
        step->sS = in.ConsumeIntegralInRange<int32_t>(-1, 3);
        step->kUBA = in.ConsumeBool();
        step->chn = in.ConsumeBool();
        step->zCom = in.ConsumeBool();
        step->flags = in.ConsumeIntegral<int32_t>();
        step->time = in.ConsumeIntegral<uint32_t>();
        step->lng = in.ConsumeIntegral<uint32_t>();
        step->bRot = in.ConsumeFloatingPoint<float>();
        step->aMK = in.ConsumeFloatingPoint<float>();
        step->pos = Position(in);
        step->pPos = Position(in);
        step->uPos = Position(in);
        // Binding follows the field assignments, since it works on the loaded values, and precedes
        // the move, which gives the step away.
        BindAfterLoad(*step, type);
        planner.steps.Append(std::move(step));
    }
    for (int i = 0; i < 4 && in.remaining_bytes() > 0; ++i)
        planner.EmitSteps(in.ConsumeIntegral<uint32_t>());
    planner.steps.TruncateSteps(in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>());

    AnimPos pose;
    pose.aTName = FolderName(in);
    pose.aMaskName = in.ConsumeRandomLengthString(16);
    pose.lad = in.ConsumeIntegral<int32_t>();
    pose.uDir = in.ConsumeIntegral<int32_t>();
    BindAfterLoad(pose, type);

    MoveSegment segment;
    segment.ladderInfo = ValidLadderKind(in.ConsumeIntegral<int32_t>());
    segment.direction = ValidDirection(in.ConsumeIntegral<int32_t>());
    const int parts = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < parts; ++i) {
        SegPart part;
        part.position = Position(in);
        part.time = in.ConsumeIntegral<uint32_t>();
        part.planIndex = in.ConsumeIntegral<int>();
        segment.parts.push_back(part);
    }
    // Runs once the parts are in; there may be none, and their plan indices can be negative or out
    // of order.
    segment.Recompute();
    segment.TruncateAtPlan(in.ConsumeIntegral<int>());

    g_human->Update(in.ConsumeIntegral<uint32_t>(), true);
    g_human->Reset();
    return 0;
}
