// One tactical unit of a save ("TactUnit" with its plan queue, graphic and prediction data, fall
// state, building node, screen information, planners, attack infos, status effects, aura caster,
// statistics, visibility, mind-control link, unit AI and, for a placed unit, its body's HUMANOID or
// SUBJECT block), read from the input through the record file reader inside the returning scope, as
// the program reads a save. A unit that reads is attached to a soldier of its kind, which takes its
// body, gives up the building node it read for another, and is saved again.
#include "animation/velk/subject/CHumanoidSubject.h"
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct SavedUnit
{
    std::unique_ptr<CTactUnit> unit = std::make_unique<CTactUnit>();
    ~SavedUnit()
    {
        // The unit leaves the map it never stood on before it goes.
        if (unit)
            unit->placed = false;
    }
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask) { return unit->LoadSave(flags, stream, "", mask); }
};

// A soldier of the kind, with a body of that kind when asked.
std::unique_ptr<CStratUnit> Soldier(bool humanoid, bool body)
{
    auto soldier = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    soldier->humanoid = humanoid;
    if (body && humanoid) {
        auto subject = std::make_unique<CHumanoidAnimSubject>();
        subject->GetHumanoidSubject()->lookSpeed = 0.5f;
        subject->GetHumanoidSubject()->SetLookTarget(Vector3(10.0f, 20.0f, 30.0f), 0.5f);
        soldier->animSubject = std::move(subject);
    } else if (body) {
        soldier->animSubject = std::make_unique<CNonHumanoidAnimSubject>();
    }
    return soldier;
}

// A unit of the soldier placed with a short plan, named inside a building with a room.
void SaveSeed(const char* name, bool humanoid, bool placed, CNodeInfoBuilding* building)
{
    std::unique_ptr<CStratUnit> soldier = Soldier(humanoid, true);
    SavedUnit saved;
    saved.unit = std::make_unique<CTactUnit>(nullptr, 3, soldier.get());
    CTactUnit& unit = *saved.unit;
    unit.isHumanoid = humanoid;
    unit.AppendWait(20);
    unit.AppendKneel(2);
    unit.AppendIdle();
    unit.SetBuildingNode(building);
    unit.placed = placed;
    fuzzsupport::SaveRecord(name, saved, lsmState);
}

}   // namespace

static void WriteSeeds()
{
    CNodeInfoBuilding building;
    building.level = 1;
    building.name = "house";
    CNodeInfo* room = CNodeInfo::CreateOfKind(NIK_INNER);
    room->name = "room";
    building.AddChild(room);
    SaveSeed("humanoid.txt", true, true, &building);
    SaveSeed("creature.txt", false, true, nullptr);
    SaveSeed("unplaced.txt", true, false, &building);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedUnit saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    CTactUnit& unit = *saved.unit;
    std::unique_ptr<CStratUnit> soldier = Soldier(unit.isHumanoid, false);
    unit.AttachStratUnit(soldier.get());
    CNodeInfoBuilding other;
    unit.SetBuildingNode(&other);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    unit.SetBuildingNode(nullptr);
    unit.placed = false;
    // The soldier's body and the unit go before the soldier.
    saved.unit.reset();
    return 0;
}
