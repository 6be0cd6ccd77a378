// A unit's plan of a tactical save: the queue record ("TactUnit" under "plan") with its entries
// ("CAtomicPlan") and their door, fall, equip and attack parameters, read from the input through
// the record file reader inside the returning scope, as the program reads a save. What reads is
// given to a placed unit of a small floor, its links resolved, searched by time, cut and saved
// again.
#include "fuzz/FloorFuzzWorld.h"
#include "fuzz/RecordFuzzSupport.h"
#include "game/units/manager/CUnitMng.h"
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
        units->GetSquads() = {SUnitSquad{0, true, false}};
        for (int i = 0; i < 2; ++i)
            units->CreateUnit(nullptr)->Place(SFieldId{0, 2 + 3 * i, 2}, 0);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

struct SavedPlan
{
    CAtomicPlanQueue plan;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask) { return plan.LoadSave(flags, stream, "plan", mask); }
};

void Use(SavedPlan& saved)
{
    CAtomicPlanQueue& q = saved.plan;
    q.owner = TheWorld().units->GetUnit(0);
    q.ResolveUnitLinks();
    q.ResolveAttackRegistrations();
    q.GetMemorySize();
    for (int32_t t : {-1, 0, 15, 100, 0xFFFFFFF})
        q.FindIndexByTime(t), q.FindPlanAt(t);
    if (const CAtomicPlan* last = q.Back())
        q.TruncateAfter(last->timeStart);
    q.owner = nullptr;
}

}   // namespace

static void WriteSeeds()
{
    SavedPlan saved;
    const SStance s{0, 1, 0, 2, 0};
    const SFieldId a{0, 2, 2}, b{0, 3, 2};
    auto entry = [&](int action, int32_t start, int32_t length, std::unique_ptr<CActionParam> p) {
        saved.plan.PushBack(CAtomicPlan(action, start, length, std::move(p), s, s, a, b, 0, 0, false, true));
    };
    entry(PA_WAIT, 10, 1, nullptr);
    entry(PA_MOVE, 11, 20, nullptr);
    SEquipTransaction t;
    t.simple.push_back(SEquipTransactionSimpleData());
    entry(PA_EQUIP, 31, 30, std::make_unique<CEquipParam>(t));
    entry(PA_USE_DOOR, 61, 30, std::make_unique<CUseDoorParam>(true, 4));
    auto attack = std::make_unique<CAttackParam>(nullptr, a, Vector3(1.0f, 2.0f, 3.0f));
    attack->targetUnitId = 1;
    attack->slowProjId = 3;
    entry(PA_USE, 91, 10, std::move(attack));
    entry(PA_FALL, 101, 0xFFFFFFF, std::make_unique<CFallParam>(Vector3(0.0f, 1.0f, 0.0f), 2.5f, 5));
    fuzzsupport::SaveRecord("plan.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheWorld();
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedPlan saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    Use(saved);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
