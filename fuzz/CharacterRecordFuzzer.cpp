// A soldier as a save game holds it: the record "Character" with its health, trainings,
// statistics, attributes and skills, and the whole soldier, the record "StratUnit" with its names,
// model parts, character and inventory, each read from the input through the record file reader
// (game-state content strictly), inside the returning scope, as the program reads a save. A small
// configuration database gives the soldier's names and model parts something to resolve against.
// The character and the soldier are then used as the game would: derived values, texts, healing,
// load and fitness.
#include "fuzz/FuzzSupport.h"
#include "game/equipgui/CUnitCareerPanel.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedCharacter
{
    CCharacter character{3, 12, 1};
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return character.LoadSave(flags, stream, "character", mask);
    }
};

struct SavedUnit
{
    CStratUnit unit;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return unit.LoadSave(flags, stream, "unit", mask);
    }
};

void MakeDatabase()
{
    if (g_GameConfigDB)
        return;
    CGameConfigDB::Create();
    CSubRaceRecord male;
    male.id = 1;
    male.subraceClass = 1;
    male.raceCode = 1;
    male.head = male.arm = male.leg = 1;
    male.equipName = "Human";
    male.carryingCapacity = 30;
    g_GameConfigDB->subRaceTable.Records().push_back(male);
    CHeadRecord head;
    head.name = "HeadMale";
    head.subraceClass = 1;
    g_GameConfigDB->headTable.Records().push_back(head);
    CLegRecord leg;
    leg.name = "LegsMale";
    leg.subraceClass = 1;
    g_GameConfigDB->legTable.Records().push_back(leg);
    CTroopNameRecord troop;
    troop.id = 7;
    troop.name = "TroopHawk";
    g_GameConfigDB->troopNameTable.Records().push_back(troop);
}

} // namespace

static void WriteSeeds()
{
    SavedCharacter saved;
    saved.character.health.AddDamage(100, 250, 30);
    saved.character.health.GetTooltip();
    saved.character.stats.AddHits(3);
    saved.character.trainings.trainings[2].StartImproving();
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "character.txt";
    SaveRecordFile(&workingDirectory, path, saved, lsmState);

    // A crafted save: hit counts at the top of the range, the service starting after the clock and
    // a running training of no total time.
    SavedCharacter crafted;
    crafted.character.stats.hitCount = 2147483000;
    crafted.character.stats.missCount = 600;
    crafted.character.stats.timestampUnitInServiceBegin = 2000000000;
    crafted.character.trainings.trainings[2].improving = true;
    crafted.character.trainings.trainings[2].timeToImprove = 24;
    crafted.character.trainings.trainings[2].totalTimeToImprove = 0;
    path = "character_crafted.txt";
    SaveRecordFile(&workingDirectory, path, crafted, lsmState);

    MakeDatabase();
    SavedUnit soldier;
    soldier.unit.SetupAppearance();
    soldier.unit.SetInventory(std::make_unique<CInventory>());
    soldier.unit.name = "TroopHawk";
    soldier.unit.nick.SetText(olk::CWString(u"Hawk"));
    soldier.unit.GetCharacter()->health.AddDamage(20, 0, 0);
    path = "character_unit.txt";
    SaveRecordFile(&workingDirectory, path, soldier, lsmState);
    CGameConfigDB::Destroy();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedCharacter saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) == 0) {
        CCharacter& c = saved.character;
        c.RecomputeSkills();
        c.health.Heal(5, 1.0f);
        c.health.GetTooltip();
        c.health.GetHealTimeText(2.0f);
        c.health.GetHealthLevel();
        c.GetAccuracyText();
        c.GetExperienceText();
        c.UpdateLevel();
        c.RaiseAttribute(1);
        c.ConfirmDistribution();
        c.trainings.IsTraining();
        c.health.FormatHealingTime(3.0f);
        CUnitCareerPanel::EffectivityText(c.stats.hitCount, c.stats.missCount);
        CUnitCareerPanel::DurationText(int64_t(1000) - c.stats.timestampUnitInServiceBegin);
        CUnitCareerPanel::DurationText(c.stats.hoursOfHealing);
        if (CUnitTraining* t = c.trainings.GetCurrentTraining()) {
            t->GetProgressPercent();
            t->GetTimeText();
            t->FormatTimeLeft();
            t->Advance(7);
        }
        for (int i = 0; i < 16; ++i)
            c.GetSkillFactor(i, i % 4);
    }
    MakeDatabase();
    SavedUnit soldier;
    if (LoadRecordFile(&workingDirectory, path, soldier, lsmState) == 0) {
        CStratUnit& u = soldier.unit;
        u.GetLoadCategory(u.GetInventoryWeight());
        u.IsFitForDuty();
        u.GetArmourSoundMaterial();
        u.GetWeaponPose();
        u.GetHandsPose(2);
        u.GetTorsoName();
        u.GetDroneType();
        u.PrepareSave();
    }
    return 0;
}
