#include "tools/squadgen/SquadDefinitions.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "olk/Random.h"

#include <memory>

namespace squadgen {

const char* const DEFINITION_FOLDER = "Share/Configs/Units/Definitions";

namespace {

// The loads a soldier carries: a rifle in the right hand with its clip loaded, a grenade in the
// other hand, a knife, a kit or a scanner on the belt, a kit in the backpack, armour. A kit on the
// belt is the soldier's own; one in the backpack is what a squad's medic reaches for to treat a
// mate.
const DefinitionItem RIFLE{"Vessel rifle", SLOT_RIGHT_HAND};
const DefinitionItem CLIP{"Vessel clip", LOADED_IN_RIGHT_HAND};
const DefinitionItem GRENADE{"Shard grenade", SLOT_LEFT_HAND};
const DefinitionItem KNIFE{"Tallow knife", SLOT_RIGHT_HAND};
const DefinitionItem SCANNER{"Pulse scanner", SLOT_BELT};
const DefinitionItem MENDER{"Mender kit", SLOT_BELT};
const DefinitionItem MEDIC_KIT{"Mender kit", SLOT_BACKPACK};
const DefinitionItem VEST{"Weave vest", SLOT_ARMOR};
const DefinitionItem PLATE{"Bastion plate", SLOT_ARMOR};

std::string Folder(const char* name)
{
    return std::string(DEFINITION_FOLDER) + "/" + name + ".txt";
}

} // namespace

const std::vector<Definition>& Definitions()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names;
        for (const char* name : {"chieftain_full", "cutthroat_basic", "cutthroat_heavy", "digger_beast",
                                 "fanatic_assault", "farmer_plain", "hauler_basic", "hauler_heavy",
                                 "markswoman_basic", "markswoman_heavy", "raider_basic", "raider_heavy",
                                 "recruit_basic", "recruit_heavy", "seer_basic", "trader_plain", "watcher_basic",
                                 "watcher_heavy"})
            names.push_back(Folder(name));
        return names;
    }();
    static const std::vector<Definition> definitions = {
        // Kelvor: the Wargots' warriors; the chieftain is the one of his kind.
        {files[0].c_str(), "Kelvor", 2, 1, {RIFLE, CLIP, GRENADE, MENDER}},
        // The Cinder road gang: human cutthroats with knives, later rifles, and their markswomen.
        {files[1].c_str(), "Male", 2, 3, {KNIFE, GRENADE}},
        {files[2].c_str(), "Male", 2, 3, {VEST, RIFLE, CLIP, GRENADE}},
        // The diggers the Kelvor bring along: beasts that carry nothing and fight with their bodies.
        {files[3].c_str(), "Digger", 2, 3, {}},
        // The cult's fanatics: the assault men the game fields where a unit cannot be built.
        {files[4].c_str(), "Male", 2, 3, {VEST, RIFLE, CLIP, KNIFE}},
        // Fennick's farmers join the militia with what they have.
        {files[5].c_str(), "Male", 1, 3, {KNIFE}},
        // Grunts haul for the Saltmarsh crew and fight with a knife, later a rifle.
        {files[6].c_str(), "Grunt", 2, 3, {KNIFE}},
        {files[7].c_str(), "Grunt", 2, 3, {RIFLE, CLIP}},
        {files[8].c_str(), "Female", 2, 3, {RIFLE, CLIP}},
        {files[9].c_str(), "Female", 2, 3, {PLATE, RIFLE, CLIP, SCANNER}},
        {files[10].c_str(), "Kelvor", 2, 3, {RIFLE, CLIP}},
        {files[11].c_str(), "Kelvor", 2, 3, {RIFLE, CLIP, GRENADE}},
        // Fennick's recruits, armoured once the war has come.
        {files[12].c_str(), "Female", 1, 3, {RIFLE, CLIP}},
        {files[13].c_str(), "Female", 1, 3, {VEST, RIFLE, CLIP}},
        // The grove's seers carry nothing but their kits.
        {files[14].c_str(), "Seer", 2, 2, {MENDER}},
        // A trader taken hostage carries nothing at all.
        {files[15].c_str(), "Male", 1, 3, {}},
        // The raiding party's watchers keep its wounded on their feet.
        {files[16].c_str(), "Kelvor", 2, 3, {RIFLE, CLIP, MEDIC_KIT}},
        {files[17].c_str(), "Kelvor", 2, 3, {RIFLE, CLIP, SCANNER}},
    };
    return definitions;
}

const char* const UNIT_PHASE_TABLE = "Share/Configs/Units/Unit_Phase.txt";

const std::vector<UnitDefinitions>& UnitPhaseDefinitions()
{
    static const std::vector<UnitDefinitions> units = {
        {"Kelvor raider", "raider_basic", "raider_heavy"},
        {"Kelvor watcher", "watcher_basic", "watcher_heavy"},
        {"Kelvor chieftain", "chieftain_full", "chieftain_full"},
        {"Grunt hauler", "hauler_basic", "hauler_heavy"},
        {"Grove seer", "seer_basic", "seer_basic"},
        {"Fennick recruit", "recruit_basic", "recruit_heavy"},
        {"Fennick farmer", "farmer_plain", "farmer_plain"},
        {"Cinder cutthroat", "cutthroat_basic", "cutthroat_heavy"},
        {"Cinder markswoman", "markswoman_basic", "markswoman_heavy"},
        {"Hostage trader", "trader_plain", "trader_plain"},
        {"Kelvor digger", "digger_beast", "digger_beast"},
        // The unit the game builds in the cult's phase for a squad member that cannot be built.
        {"Fanatic_assault", "fanatic_assault", "fanatic_assault"},
    };
    return units;
}

std::string UnitPhaseTableText(const std::vector<PhaseName>& phases)
{
    const std::vector<UnitDefinitions>& units = UnitPhaseDefinitions();
    std::string text = "Unit_Phase RECORD\r\n  ListOfUnit_Phase ARRAY " +
                       std::to_string(units.size() * phases.size()) + "\r\n";
    for (const UnitDefinitions& unit : units)
        for (const PhaseName& phase : phases) {
            text += "    SubUnit_Phase RECORD\r\n";
            text += std::string("      _unit_name STR \"") + unit.unit + "\"\r\n";
            text += "      _phase_name STR \"" + phase.name + "\"\r\n";
            text += "      equipcfg STR \"" + Folder(phase.code >= LATE_PHASE_FROM ? unit.late : unit.early) + "\"\r\n";
            text += "    END_OF_SubUnit_Phase\r\n";
        }
    text += "  END_OF_ListOfUnit_Phase\r\nEND_OF_Unit_Phase\r\n";
    return text;
}

std::string WriteDefinition(const Definition& definition)
{
    const std::string name = definition.file;
    if (!g_GameConfigDB)
        return name + ": no configuration database";
    const CSubRaceTable& subRaces = g_GameConfigDB->subRaceTable;
    const int subRaceRow = subRaces.FindByName(definition.subRace);
    if (subRaceRow < 0 || subRaceRow >= subRaces.Count())
        return name + ": no sub-race \"" + definition.subRace + "\"";
    const CSubRaceRecord& subRace = subRaces.GetAt(subRaceRow);
    if (definition.soldiers < 1 || definition.soldiers > CSquad::SLOT_COUNT)
        return name + ": a squad file holds 1 to 7 soldiers";

    // Each file starts the random states and item tags anew: it comes out the same whatever the
    // files before it.
    olk::SRand(1);
    CGameConfigDB::CreateRandomState();
    CItem::ResetCreatedTags();
    // The squad holds the soldiers while it is written; they stay the generator's.
    std::vector<std::unique_ptr<CStratUnit>> soldiers;
    CSquad squad;
    squad.ownUnits = true;
    std::string failure;
    for (int k = 0; k < definition.soldiers && failure.empty(); ++k) {
        auto soldier = std::make_unique<CStratUnit>(subRace.raceCode, subRace.subraceClass, definition.side);
        soldier->SetId(k);
        soldier->EquipDefault(false);
        // A body whose sub-race names no container of its own carries what a human carries.
        if (!soldier->GetInventory())
            soldier->SetInventory(g_GameConfigDB->inventoryTable.CreateInventory(FindContainerKind("Human")));
        if (!soldier->GetInventory())
            failure = name + ": the sub-race \"" + definition.subRace + "\" has no inventory";
        for (const DefinitionItem& item : definition.items) {
            if (!failure.empty())
                break;
            std::unique_ptr<CItem> made = CItem::CreateItemByName(item.equipment);
            if (!made)
                failure = name + ": no equipment \"" + item.equipment + "\"";
            else if (item.slot == LOADED_IN_RIGHT_HAND) {
                CItem* weapon = soldier->GetRightHandItem();
                if (!weapon || !weapon->CanLoad(*made) || weapon->Load(std::move(made)))
                    failure = name + ": \"" + item.equipment + "\" does not load into the right hand's item";
            } else if (!soldier->PlaceItem(std::move(made), item.slot))
                failure = name + ": \"" + item.equipment + "\" finds no place in slot " + std::to_string(item.slot);
        }
        // The head, arms, legs and voice go with the armour the soldier wears.
        soldier->SetupAppearance();
        squad.SetUnit(soldier.get(), k);
        soldiers.push_back(std::move(soldier));
    }
    if (failure.empty() && squad.SaveToFile(definition.file, lsmState) != 0)
        failure = name + ": cannot be written";
    squad.ClearAllSlots();
    return failure;
}

} // namespace squadgen
