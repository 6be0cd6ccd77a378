// The barracks as a save game holds them (record "Barracks": the soldiers, the squad's ids, the
// crew and the token squads), a squad file that owns its soldiers (the built-in squads and the
// squads missions bring), and the items on the ground of a tactical save (record "Ground"), each
// read from the input through the record file reader inside the returning scope, as the program
// reads them. The barracks and the ground are then used as the game would: soldiers looked up by
// the ids the squad, the crew and the token squads name, soldiers moved and dismissed, piles
// looked up by field and emptied.
#include "fuzz/RecordFuzzSupport.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CUnitCareerPanel.h"
#include "game/equipgui/CUnitTrainingPanel.h"
#include "game/equipgui/EquipPanelHost.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>
#include <vector>

FUZZ_HARNESS_START()

namespace {

struct SavedBarracks
{
    CBarracks barracks;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return barracks.LoadSave(flags, stream, "barracks", mask);
    }
};

struct SavedGround
{
    CGroundInventory ground;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return ground.LoadSave(flags, stream, "ground", mask);
    }
};

std::unique_ptr<CInventory> SmallInventory()
{
    auto inventory = std::make_unique<CInventory>();
    inventory->kind = 2;
    inventory->slots.resize(1);
    inventory->slots[0].type = 4;
    inventory->slots[0].grid.resize(1);
    inventory->slots[0].grid[0].squares.resize(1);
    inventory->slots[0].entries.resize(1);
    inventory->slots[0].entries[0].item = std::make_unique<CItem>();
    inventory->slots[0].entries[0].item->tagId = 5;
    return inventory;
}

void UseBarracks(CBarracks& barracks)
{
    for (int slot = -1; slot <= CSquad::SLOT_COUNT; ++slot)
        if (CStratUnit* unit = barracks.GetSquadUnit(slot))
            (void)unit->id;
    (void)barracks.GetActiveUnit();
    (void)barracks.GetCrewCount();
    const std::vector<int> crew = barracks.crew;
    for (int id : crew) {
        barracks.IsInSquadOrTokenSquad(id);
        barracks.RemoveUnitFromSquad(id, false);
        barracks.AddUnitToSquad(id, -1, true, false);
    }
    barracks.SelectTokenSquad(barracks.currentTokenSquadId);
    // The soldier pages read every soldier as the equipment window shows him, and the active one
    // is sent to a training and dismissed.
    {
        IEquipPanelHost host;
        CEquipmentManager rules;
        rules.barracks = &barracks;
        CUnitAttrsPanel attrs(nullptr);
        CUnitTrainingPanel training(nullptr);
        CUnitCareerPanel career(nullptr);
        attrs.SetLinks(&rules, nullptr, &training);
        training.SetRules(&rules);
        training.SetHost(&host);
        career.SetLinks(&rules, &host);
        for (int id = 0; id < barracks.GetUnitCount(); ++id) {
            CStratUnit* unit = barracks.GetUnit(id);
            if (!unit || !unit->GetCharacter())
                continue;
            rules.currentSoldier = unit;
            attrs.Refresh(unit);
            training.Refresh(unit);
            career.Refresh(unit);
            CUnitCareerPanel::EffectivityText(unit->GetCharacter()->stats.hitCount, unit->GetCharacter()->stats.missCount);
        }
        if (CStratUnit* active = barracks.GetActiveUnit()) {
            rules.currentSoldier = active;
            barracks.TakeOutForTraining(active->id);
            career.Dismiss(nullptr);
        }
    }
    std::vector<int> healed;
    barracks.HealAll(2, healed);
    barracks.AfterMission(true);
    barracks.ReselectActiveUnit();
    if (barracks.GetUnitCount() > 0)
        barracks.DeleteUnit(0);
    barracks.DeleteUnassignedUnits();
    barracks.DeleteAllUnits();
}

void UseGround(CGroundInventory& ground)
{
    for (int index = 0; index < ground.GetPileCount(); ++index) {
        const SFieldId field = ground.GetField(index);
        (void)ground.CountItemsOnField(field);
        (void)ground.GetFieldEntry(0, field);
    }
    while (ground.GetPileCount() > 0) {
        CEquipSlot* pile = ground.GetSlot(0);
        if (!pile || pile->entries.empty()) {
            ground.RemovePile(0);
            continue;
        }
        const int tag = pile->entries[0].item ? pile->entries[0].item->tagId : 0;
        if (!ground.RemoveItemFromPile(tag, 0))
            ground.RemovePile(0);
    }
}

}   // namespace

static void WriteSeeds()
{
    SavedBarracks saved;
    for (int id = 0; id < 3; ++id) {
        auto unit = std::make_unique<CStratUnit>();
        unit->SetId(id);
        unit->SetInventory(SmallInventory());
        saved.barracks.RegisterUnit(std::move(unit));
    }
    saved.barracks.crew = {0, 2};
    saved.barracks.AddUnitToSquad(1, 2, true, false);
    saved.barracks.DeleteUnit(0);
    saved.barracks.activeUnitId = 1;
    fuzzsupport::SaveRecord("barracks.txt", saved, lsmState);

    // A crafted save: a soldier of a race no table knows, his service starting after the clock,
    // hit counts at the top of the range and a training of no total time.
    SavedBarracks crafted;
    auto odd = std::make_unique<CStratUnit>(99, 1, 0);
    odd->SetId(0);
    CCharacter& c = *odd->GetCharacter();
    c.stats.hitCount = 2147483000;
    c.stats.missCount = 600;
    c.trainings.trainings[2].improving = true;
    c.trainings.trainings[2].timeToImprove = 24;
    c.trainings.trainings[2].totalTimeToImprove = 0;
    crafted.barracks.RegisterUnit(std::move(odd));   // stamps the service start: set it after
    c.stats.timestampUnitInServiceBegin = 2000000000;
    crafted.barracks.crew = {0};
    crafted.barracks.activeUnitId = 0;
    fuzzsupport::SaveRecord("barracks_crafted.txt", crafted, lsmState);

    CSquad squadFile;
    CStratUnit soldier;
    soldier.SetId(4);
    soldier.SetInventory(SmallInventory());
    squadFile.SetUnit(&soldier, 1);
    squadFile.ownUnits = true;
    fuzzsupport::SaveRecord("squad.txt", squadFile, lsmState);

    SavedGround ground;
    for (int k = 0; k < 3; ++k) {
        SFieldId field;
        field.pId = k % 2;
        field.x = k;
        field.y = 4 - k;
        auto item = std::make_unique<CItem>();
        item->tagId = 10 + k;
        ground.ground.DropItem(item, field, false);
    }
    ground.ground.tick = 9;
    fuzzsupport::SaveRecord("ground.txt", ground, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    for (int mask : {lsmState, lsmTemplate | lsmState}) {
        SavedBarracks barracks;
        LoadRecordFile(&workingDirectory, path, barracks, mask);
        UseBarracks(barracks.barracks);
        CSquad squadFile;
        squadFile.ownUnits = true;
        LoadRecordFile(&workingDirectory, path, squadFile, mask);
        (void)squadFile.TakeRandomUnit();
        SavedGround ground;
        LoadRecordFile(&workingDirectory, path, ground, mask);
        UseGround(ground.ground);
    }
    return 0;
}
