// A unit's AI of a tactical save: the record "SquadAI" with its two task blocks "GT", read from the
// input through the record file reader inside the returning scope, as the program reads a save.
// What reads is bound to a placed unit of a small floor, turns its ids into links, checks its
// task's progress and is saved again.
#include "fuzz/FloorFuzzWorld.h"
#include "fuzz/RecordFuzzSupport.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct World : FloorFuzzWorld
{
    World() : FloorFuzzWorld(8)
    {
        units->GetSquads() = {SUnitSquad{2, false, true}};
        units->CreateUnit(nullptr)->Place(SFieldId{0, 2, 2}, 0);
        units->CreateUnit(nullptr)->Place(SFieldId{0, 5, 5}, 0);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

}   // namespace

static void WriteSeeds()
{
    CUnitAI ai;
    ai.thinkDelay = 12;
    ai.curWeaponDesc = {4, 0, 1, 0};
    ai.myNearestEnemyId = 1;
    ai.squadTask.SetFight();
    ai.unitTask.type = UT_ATTACK;
    ai.unitTargetUnitId = 1;
    ai.unitTask.targetField = SFieldId{0, 3, 3};
    ai.unitTask.waitType = WAIT_PLAN_AND_TIME;
    ai.unitTask.waitTime = 15;
    fuzzsupport::SaveRecord("unitai.txt", ai, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& world = TheWorld();
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    CTactUnit* unit = world.units->GetUnit(0);
    CUnitAI ai(unit);
    if (LoadRecordFile(&workingDirectory, path, ai, lsmState) != 0)
        return 0;
    ai.AfterLoad();
    ai.IsWaiting();
    ai.CheckTaskProgress();
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, ai, lsmState);
    return 0;
}
