// Small services of the strategic game for the windows, the event-script interpreter, the debug
// console and the diplomacy: headings of scripted actors, hiring, items that become known, the
// console's soldiers and listings.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/ConfigFile.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Only y enters acos, so the direction should be about unit length: a longer or shorter one gives
// a wrong angle instead of an error.
float CStratGame::HeadingOfDirection(float x, float y)
{
    // The heading of -y is 0 and grows clockwise: +x 90, +y 180, -x 270. A direction that is not
    // quite of unit length stays inside acos's domain.
    const float cosine = std::clamp(-y, -1.0f, 1.0f);
    float heading = std::acos(cosine) * 57.295826f;
    // acos covers just the half circle 0 to 180, so the -x half is mirrored: (-1, 0) gives acos(0)
    // = 90 and then 270. A direction a hair to the -x side of -y can come out as 360 instead of 0;
    // HeadingDifference treats the two as the same.
    if (x < 0.0f)
        heading = 360.0f - heading;
    return heading;
}

float CStratGame::HeadingDifference(float currentHeading, float targetHeading)
{
    // Headings are angles on a circle: 359 and 1 lie 2 degrees apart, not 358. fmod keeps the
    // sign of its first argument, so the first step gives (-360, 360) and the second folds that
    // into (-180, 180]; a half turn either way counts as +180.
    float difference = std::fmod(targetHeading - currentHeading, 360.0f);
    // The sign tells the way to turn, positive being clockwise. From 10 to 350 the raw difference
    // is 340, which folds to -20, the short way back across 0.
    if (difference > 180.0f)
        difference -= 360.0f;
    else if (difference <= -180.0f)
        difference += 360.0f;
    return difference;
}

// Differences below 5 degrees are tolerated, and 5 itself already asks for a turn: 358 to 2 is 4
// and needs none, 358 to 3 is 5 and does.
bool CStratGame::IsTurnNeeded(float currentHeading, float targetHeading)
{
    return std::fabs(HeadingDifference(currentHeading, targetHeading)) >= 5.0f;
}

// The research unlock for race 3 comes before the soldier is looked up, so it takes effect even
// when the id has no unit or the unit has no inventory.
void CStratGame::AfterHire(int soldierId, int race)
{
    if (race == 3 && research) {
        research->UnlockStoryResearch(CResearch::STORY_PSIONIC_EQUIPMENT);
        research->UnlockStoryResearch(CResearch::STORY_PSI_ITEM);
    }
    const CStratUnit* soldier = barracks.GetUnit(soldierId);
    if (!soldier || !soldier->inventory)
        return;
    for (const CEquipSlot& slot : soldier->inventory->slots)
        for (const InventoryItem& entry : slot.entries)
            RegisterItemKnown(entry.item.get());
}

// Makes an item's kind known to both the research and the store, then calls itself for each
// attached item. A null item ends the descent. An item without a record marks nothing itself, but
// its attachments are still visited.
void CStratGame::RegisterItemKnown(const CItem* item)
{
    if (!item)
        return;
    if (const Equipment* record = item->GetRecord()) {
        UnlockResearchFor(record->name.c_str());
        store.MarkKindStored(record);
    }
    const CItemList& attached = item->GetAttachments();
    for (int index = 0; index < attached.GetCount(); ++index)
        RegisterItemKnown(attached.GetAt(index));
}

void CStratGame::RecomputeSpaceshipLoad()
{
    SpaceShip* ship = &spaceShip;
    ship->livingActual = barracks.CountShipped();
    // The sum is formed in double so that two large weights cannot overflow an integer. It is
    // clamped before the cast because converting an out-of-range double to int is undefined. The
    // cast cuts the fraction: 2999 becomes 2.
    const double weight = double(barracks.GetShippedWeight()) + double(store.GetShippedWeight());
    ship->storeActual = int(std::clamp(weight * 0.001, double(INT32_MIN), double(INT32_MAX)));
}

void CStratGame::SetAllShipped(bool flag)
{
    store.ShipAll(flag);
    barracks.SetAllShipped(flag);
    // Must come last: it reads the shipped count and weights that the two calls above have just
    // changed.
    RecomputeSpaceshipLoad();
}

// A null soldier, or one without a character, counts as not dead, so RemoveDeadSoldiers leaves
// such units in the barracks.
bool CStratGame::IsSoldierDead(const CStratUnit* soldier)
{
    const CCharacter* character = soldier ? soldier->GetCharacter() : nullptr;
    return character && character->health.GetState() == CUnitHealth::STATE_DEAD;
}

int CStratGame::GetSlotEntryCount(const CEquipSlot* slot)
{
    return slot ? int(slot->entries.size()) : 0;
}

namespace {

// The slot is clamped and not rejected: -1 reaches slot 0 and 9 reaches slot 6. An empty slot
// gives null, on which the callers below do nothing.
CCharacter* SquadCharacter(CStratGame& game, int slot)
{
    const CStratUnit* soldier = game.GetSquad().GetUnit(std::clamp(slot, 0, 6));
    return soldier ? soldier->GetCharacter() : nullptr;
}

}   // namespace

void CStratGame::AddSquadExperience(int slot, int n)
{
    if (CCharacter* character = SquadCharacter(*this, slot)) {
        character->AddExperience(n);
        // Comes after AddExperience so that the level is worked out from the new total.
        character->UpdateLevel();
    }
}

void CStratGame::AdvanceSquadTraining(int slot, const char* trainingName)
{
    if (CCharacter* character = SquadCharacter(*this, slot))
        character->trainings.AdvanceByName(olk::CAString(trainingName ? trainingName : ""));
}

void CStratGame::ResetSquadLevels(int slot)
{
    if (CCharacter* character = SquadCharacter(*this, slot))
        character->Reset();
}

void CStratGame::ResetSquadTrainings(int slot)
{
    if (CCharacter* character = SquadCharacter(*this, slot))
        character->trainings.ResetTrainings();
}

// Creates count units of one race, sub-race and side and returns the id of the last one only; a
// count of 0 or less creates nobody and returns -1.
int CStratGame::AddUnits(int count, const char* raceName, const char* subRaceName, const char* sideName)
{
    int race = 1;
    int subRace = 1;
    if (g_GameConfigDB) {
        const int raceRow = g_GameConfigDB->raceTable.FindByName(raceName ? raceName : "");
        const int subRaceRow = g_GameConfigDB->subRaceTable.FindByName(subRaceName ? subRaceName : "");
        // Race and sub-race are taken over as a pair. If either name is unknown both stay at 1, so
        // a valid race with a misspelt sub-race does not keep its race.
        if (raceRow >= 0 && subRaceRow >= 0) {
            race = g_GameConfigDB->raceTable.Records()[size_t(raceRow)].raceCode;
            subRace = g_GameConfigDB->subRaceTable.Records()[size_t(subRaceRow)].subraceClass;
        }
    }
    const int side = SideOfName(sideName);
    int last = -1;
    for (int k = 0; k < count; ++k)
        last = barracks.AddUnit(race, subRace, side);
    return last;
}

// An unknown phase name, or a missing configuration, creates nobody. The unit name is not checked
// here but handed on to the barracks.
void CStratGame::CreateSoldierForPhase(const char* unitName, const char* phaseName)
{
    if (!g_GameConfigDB)
        return;
    const int row = g_GameConfigDB->phaseTable.FindByName(phaseName ? phaseName : "");
    if (row < 0)
        return;
    barracks.CreateUnitFromDefinition(unitName ? unitName : "", g_GameConfigDB->phaseTable.Records()[size_t(row)].phaseCode,
                                      false);
}

// Case does not matter. Anything other than the two names, null and the empty string included, is
// side 2.
int CStratGame::SideOfName(const char* sideName)
{
    const char* name = sideName ? sideName : "";
    if (strcasecmp(name, "Friend") == 0)
        return 0;
    if (strcasecmp(name, "Neutral") == 0)
        return 1;
    return 2;
}

// Only the first character counts, and only in lower case: "night" gives 2, while "Night" falls to
// the default 1, as null and empty text do.
int CStratGame::DayTimeOfLetter(const char* text)
{
    switch (text ? text[0] : '\0') {
    case 'd': return 1;
    case 'n': return 2;
    case 't': return 4;
    default: return 1;
    }
}

void CStratGame::ListMissionEnvironments(olk::CAString& text) const
{
    std::string out;
    if (g_GameConfigDB)
        for (const CMissionEnvirRecord& row : g_GameConfigDB->missionEnvirTable.Records()) {
            if (!out.empty())
                out += ",";
            out += row.name.c_str();
        }
    // The caller's text is replaced, and becomes empty without a configuration;
    // ListMissionTemplates appends instead.
    text = out.c_str();
}

void CStratGame::ListMissionTemplates(const char* environmentName, olk::CAString& text) const
{
    // Starts from the caller's text, so calls for several environments build up one list: "A(2)"
    // passed in and a matching row B with 3 phases give "A(2), B(3)".
    std::string out = text.c_str();
    if (g_GameConfigDB)
        for (const CMissionTemplateRecord& row : g_GameConfigDB->missionTemplateTable.Records()) {
            if (row.use != 1 || row.missionEnvirName != (environmentName ? environmentName : ""))
                continue;
            if (!out.empty())
                out += ", ";
            char count[16];
            std::snprintf(count, sizeof count, "(%d)", row.phases);
            out += std::string(row.name.c_str()) + count;
        }
    text = out.c_str();
}

// Checks the three effects afresh on each call instead of only the one just completed. An effect
// that is not researched is left alone, not reset.
void CStratGame::ApplyResearchEffects()
{
    if (!research)
        return;
    if (research->IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA))
        SetActiveSquadCapacity(7);
    if (research->IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_RANGE))
        ShowGreaterLaputaRange();
    if (research->IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_SPEED))
        SetLaputaSpeed(CResearch::GREATER_LAPUTA_SPEED);
}

void CStratGame::CompleteTechnology(const char* technologyName)
{
    // A missing research object and an unknown name both end as -1 and change nothing.
    const int index = research ? research->technologies.FindByName(technologyName) : -1;
    if (index < 0)
        return;
    research->technologies.GetAt(index).Complete();
    ApplyResearchEffects();
}

void CStratGame::CompleteAllTechnologies()
{
    if (!research)
        return;
    for (CTechnology& technology : research->technologies)
        technology.Complete();
    for (CResearchTemplate& entry : research->researchTemplates)
        entry.isAvailable = true;
    // Follows the completion loop, because the effects are read from the technologies' completed
    // state.
    ApplyResearchEffects();
}

void CStratGame::MakeTemplateAvailable(const char* templateName)
{
    const int index = FindResearchTemplate(templateName);
    if (index < 0)
        return;
    research->researchTemplates.GetAt(index).isAvailable = true;
    // The flag is set first so that the refresh already sees the template as available.
    research->RefreshTechnologies();
}

// Acts only while storeViewFilter is 1, and then asks the store for 500 of each equipment record.
void CStratGame::FillStore()
{
    if (storeViewFilter != 1 || !g_GameConfigDB)
        return;
    for (Equipment& row : g_GameConfigDB->equipmentTable.Records())
        store.AddItemFromRecord(&row, 500);
}

int CStratGame::SaveActiveInventory(const char* fileName)
{
    CStratUnit* soldier = barracks.GetActiveUnit();
    if (!soldier || !soldier->GetInventory() || !fileName || !fileName[0])
        return -1;
    // The file is the player's: a failed write is reported and the game goes on.
    olk::CAssertReturnScope returning;
    return CStratUnit::SaveInventoryToFile(*soldier->GetInventory(), fileName);
}

// Looks in two steps: the unit's row by name, then the phase among that unit's rows. The result
// indexes unitPhaseTable, not unitTable; -1 means that one of the names, or the configuration, was
// not found.
int CStratGame::FindUnitPhaseRow(const char* unitName, const char* phaseName)
{
    if (!g_GameConfigDB)
        return -1;
    const int unitRow = g_GameConfigDB->unitTable.FindByName(unitName ? unitName : "");
    return unitRow >= 0 ? g_GameConfigDB->unitPhaseTable.FindByUnitAndPhaseName(unitRow, phaseName ? phaseName : "")
                        : -1;
}

const char* CStratGame::SquadFileOfRow(int phaseRow)
{
    if (!g_GameConfigDB || phaseRow < 0)
        return nullptr;
    const auto& rows = g_GameConfigDB->unitPhaseTable.Records();
    // The pointer goes into the table's own record, so it is valid only while that record stays
    // unchanged.
    return size_t(phaseRow) < rows.size() ? rows[size_t(phaseRow)].equipcfg.c_str() : nullptr;
}

void CStratGame::WriteAIUnitSquad(const SquadFileWriter& writer)
{
    const char* file = SquadFileOfRow(aiUnitPhaseIndex);
    if (!file)
        return;
    // A supplied writer takes over completely: it receives the file name and the barracks' own
    // save is skipped.
    if (writer) {
        writer(file);
        return;
    }
    olk::CAssertReturnScope returning;
    barracks.SaveSquadToFile(file);
}

bool CStratGame::StartAIUnitEditing(const char* unitName, const char* phaseName)
{
    const int phaseRow = FindUnitPhaseRow(unitName, phaseName);
    if (phaseRow < 0)
        return false;
    const CUnitRecord* unitRow = g_GameConfigDB->unitTable.GetAt(g_GameConfigDB->unitTable.FindByName(unitName));
    if (!unitRow)
        return false;
    // Nothing has been changed up to here, so a failed lookup leaves barracks and store as they
    // were. From now on an index of 0 or more marks editing as running, which AddAIUnit and
    // StopAIUnitEditing test.
    aiUnitPhaseIndex = phaseRow;
    aiUnitRace = unitRow->raceCode;
    aiUnitSubRace = unitRow->subraceClass;
    // Removes the units of the whole barracks, not just the active squad.
    barracks.DeleteAllUnits();
    FillStore();
    {
        // The squad file comes from the data (or a patch): a missing or broken one loads nobody.
        olk::CAssertReturnScope returning;
        barracks.LoadSquadFromFile(SquadFileOfRow(phaseRow));
    }
    barracks.AdoptSquadUnits();
    // The flag has to be set before RebuildVisible, which makes the visible list anew;
    // StopAIUnitEditing turns it on again in the same order.
    store.categoryFilterOn = false;
    store.RebuildVisible();
    if (!barracks.GetActiveSquad().IsEmpty())
        return true;
    // Reached when the file gave no squad: each slot gets a new unit of the edited race and
    // sub-race, so editing does not start with an empty squad.
    for (int slot = 0; slot < CSquad::SLOT_COUNT; ++slot) {
        const int id = barracks.AddUnit(aiUnitRace, aiUnitSubRace, 0);
        if (id >= 0)
            barracks.AddUnitToSquad(id, slot, true, false);
    }
    return true;
}

void CStratGame::AddAIUnit()
{
    if (aiUnitPhaseIndex < 0)
        return;
    // The unit is created before the squad is checked for room, so with a full squad it still
    // joins the barracks but gets no slot.
    const int id = barracks.AddUnit(aiUnitRace, aiUnitSubRace, 0);
    if (id >= 0 && barracks.GetActiveSquad().FirstFreeSlot() >= 0)
        barracks.AddUnitToSquad(id, -1, true, false);
}

void CStratGame::SaveAIUnitEditing(const char* unitName, const char* phaseName, const SquadFileWriter& writer)
{
    // The row is looked up again from the names, so the target may differ from the one editing
    // began with. An unknown pair makes it -1: nothing is written, and AddAIUnit and
    // StopAIUnitEditing then return at once.
    aiUnitPhaseIndex = FindUnitPhaseRow(unitName, phaseName);
    WriteAIUnitSquad(writer);
}

void CStratGame::StopAIUnitEditing(const SquadFileWriter& writer)
{
    if (aiUnitPhaseIndex < 0)
        return;
    // The barracks writes the squad with its soldiers and lets go of them again afterwards.
    WriteAIUnitSquad(writer);
    store.categoryFilterOn = true;
    store.RebuildVisible();
    // Cleared only after the write, because WriteAIUnitSquad finds its file through this index.
    aiUnitPhaseIndex = -1;
}
