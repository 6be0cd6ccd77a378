// A unit's statistics of a tactical save: the record "CTactCharacter" with its lists of attributes,
// skills, armour coefficients, flagrancy modifiers ("SFlagrancyModifier") and detection records
// ("CUnitDetection"), read from the input through the record file reader inside the returning
// scope, as the program reads a save. What reads is bound to a placed unit of a small floor, runs
// its schedule for two rounds, is asked every indexed value and saved again.
#include "fuzz/FloorFuzzWorld.h"
#include "fuzz/RecordFuzzSupport.h"
#include "game/units/unit/CTactCharacter.h"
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
        units->CreateUnit(nullptr)->Place(SFieldId{0, 2, 2}, 0);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void Use(CTactCharacter& c)
{
    c.AfterLoad(TheWorld().units->GetUnit(0));
    for (int i = 0; i < 60; ++i)
        c.Update();
    c.RecomputeFlagrancies();
    c.ComputeDetection(true);
    for (int i = -1; i <= 14; ++i) {
        c.GetSkillValue(i), c.GetSkillLevel(i), c.GetSkillFactor(i, 1), c.GetArmourCoeff(i), c.GetClassArmour(i);
        c.GetFlagrancy(i), c.GetEyeHeight(i);
        const CUnitDetection& d = c.GetDetectionRecord(i);
        d.HasAngle(i), d.GetFullAngle(i), d.GetFalloffAngle(i);
    }
    c.GetEffectiveSize(), c.GetCurrentEyeHeight(), c.GetCarryingCapacity();
    c.Bind(nullptr);
}

}   // namespace

static void WriteSeeds()
{
    CTactCharacter c;
    c.attributes.resize(CTactCharacter::ATTRIBUTES);
    c.speed = 2.5f;
    c.armourCoeff.assign(CTactCharacter::DAMAGE_TYPES, 0.75f);
    c.flagrancyModifiers = {{1.0f, 0.5f, 2.0f, 10}, {0.0f, 0.0f, 4.0f, 31}};
    CUnitDetection& sight = c.DetectionRecord(0);
    sight.isAble = true;
    sight.range = 4000.0f;
    sight.hasRunAngle = true;
    sight.runAngleFull = 2.0943936f;
    sight.runAngleFalloff = 0.5235984f;
    c.DetectionRecord(9).RaiseRange(1000.0f);
    fuzzsupport::SaveRecord("character.txt", c, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheWorld();
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    CTactCharacter c;
    if (LoadRecordFile(&workingDirectory, path, c, lsmState) != 0)
        return 0;
    Use(c);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, c, lsmState);
    return 0;
}
