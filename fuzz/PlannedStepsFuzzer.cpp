// Foot steps, poses and move-segment parts with the values a saved planner may carry: the names of
// folders and masks, directions, ladder kinds, legs, postures, times and lengths, and positions,
// bound again after loading, truncated and emitted into a humanoid's requests at several times.
#include "fuzz/FuzzSupport.h"
#include "animation/planners/AnimRecords.h"
#include "animation/planners/CAnimPlanner.h"
#include "animation/planners/MoveSegment.h"
#include "animation/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/CAnimSystem.h"
#include "animation/velk/CHumanoidSubject.h"
#include "animation/velk/CSkeletonType.h"
#include "game/configdb/GameConfigDB.h"
#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const PARAMS =
    "ANIM_PARAMS ANIM_PARAM NAME \"LEG\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM "
    "ANIM_PARAM NAME \"TYPE\" TYPE INT END_OF_ANIM_PARAM ANIM_PARAM NAME \"STEP_HEIGHT\" TYPE FLOAT END_OF_ANIM_PARAM "
    "ANIM_PARAM NAME \"STEP_LENGTH\" TYPE FLOAT END_OF_ANIM_PARAM ANIM_PARAM NAME \"WEAPON_TYPE\" TYPE INT "
    "END_OF_ANIM_PARAM END_OF_ANIM_PARAMS";

const char* const BONES =
    "SKELETON \"Bip01\" EXPORT_VERSION 2 "
    "BONE \"Bip01\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE \"Bip01\" "
    "BONE \"Bip01 R Toe0\" PIVOT 1 0 0 10 0 1 0 0 0 0 1 0 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 R Toe0\" "
    "BONE \"Bip01 L Toe0\" PIVOT 1 0 0 -10 0 1 0 30 0 0 1 0 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 L Toe0\" "
    "BONE \"Bip01 Head\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 80 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 Head\" "
    "END_OF_SKELETON";

const char* const CLIP =
    "ANIMATION NAME \"still\" SKELETON \"Bip01\" LENGTH 1000 FRAME_TIMES 2 0 1 FRAMES "
    "FRAME JOINTS 1 0 1 0 0 0 END_OF_JOINTS END_OF_FRAME FRAME TRANSLATION 20 0 0 JOINTS 1 0 1 0 0 0 "
    "END_OF_JOINTS END_OF_FRAME END_OF_FRAMES END_OF_ANIMATION";

const char* const FOLDERS[] = {"MoveWalkMil/", "MoveCrawl/", "StanceProne/", "StanceKneel/", "StanceStandMilCarry/",
                               "StanceKneelCarry/", "LadderStartEndMoveFromUp/", "LadderStartEndMoveFromDown/"};

CStratUnit* g_unit = nullptr;
CHumanoidAnimSubject* g_human = nullptr;

class FuzzPlanner : public CUnitAnimPlanner
{
public:
    using CUnitAnimPlanner::CUnitAnimPlanner;
    void Plan(uint32_t) override {}
    void Update(uint32_t time) override { EmitSteps(time); }
    void Deactivate() override {}
    void Activate() override {}
};

void Prepare()
{
    fuzzsupport::GlobalArchive()->ForceDir("Tactical/Anims/Body");
    fuzzsupport::PutArchiveFile("Tactical/Anims/AnimParams.txt", std::string(PARAMS));
    fuzzsupport::PutArchiveFile("Tactical/Anims/Body/bip01.vrl", std::string(BONES));
    fuzzsupport::PutArchiveFile("Tactical/Anims/Body/still", std::string(CLIP));
    std::string type = "HUMANOID_SKELETON_TYPE NAME \"Body\" VRLFILENAME \"bip01.vrl\" ANIM_TYPES ";
    for (const char* folder : FOLDERS)
        type += std::string("HUMANOID_ANIM_TYPE NAME \"") + folder +
                "\" DIFF_BY \"LEG\" ANIMS HUMANOID_ANIM_INFO NAME \"still\" PARAM \"LEG\" 0 END_OF_HUMANOID_ANIM_INFO "
                "HUMANOID_ANIM_INFO NAME \"still\" PARAM \"LEG\" 1 END_OF_HUMANOID_ANIM_INFO END_OF_ANIMS "
                "END_OF_HUMANOID_ANIM_TYPE ";
    fuzzsupport::PutArchiveFile("Tactical/Anims/Body/computed.txt", type + "END_OF_ANIM_TYPES END_OF_HUMANOID_SKELETON_TYPE");
    static SkeletonManager skeletons;
    CSkeletonType::SetEngineSkeletonManager(&skeletons);
    g_animLoadOnDemand = true;
    auto* system = new CAnimSystem();
    system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr);
    CGameConfigDB::Create();
    CSubRaceRecord row;
    row.subraceClass = 1;
    row.skeleton = "Tactical/Anims/Body/computed.txt";
    row.humanoid = 1;
    g_GameConfigDB->subRaceTable.Records().push_back(row);
    g_unit = new CStratUnit(1, 1, 0);
    g_human = new CHumanoidAnimSubject(g_unit, nullptr);
}

FUZZ_HARNESS_PREPARE(Prepare)

Vector3 Position(FuzzedDataProvider& in)
{
    const float x = in.ConsumeFloatingPoint<float>();
    const float y = in.ConsumeFloatingPoint<float>();
    const float z = in.ConsumeFloatingPoint<float>();
    return Vector3(x, y, z);
}

std::string FolderName(FuzzedDataProvider& in)
{
    const int pick = in.ConsumeIntegralInRange<int>(0, 9);
    if (pick < 8)
        return FOLDERS[pick];
    return in.ConsumeRandomLengthString(24);
}

} // namespace

static void WriteSeeds()
{
    std::string walk;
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
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        auto step = std::make_unique<FootStep>();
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
    segment.Recompute();
    segment.TruncateAtPlan(in.ConsumeIntegral<int>());

    g_human->Update(in.ConsumeIntegral<uint32_t>(), true);
    g_human->Reset();
    return 0;
}
