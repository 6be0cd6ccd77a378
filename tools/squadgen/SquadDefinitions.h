#pragma once

// The unit definitions the game builds its computer-controlled soldiers from: for each unit type of
// the Unit table and campaign phase, the Unit_Phase table names one squad file, and the game takes
// one soldier of that squad at random (CBarracks::CreateUnitFromDefinition). Each file here is a
// squad of a few soldiers of one sub-race, each with its own head and attributes, all carrying the
// same items. The soldiers are made as the game makes a new soldier (CStratUnit with the sub-race's
// race and class, its appearance, the sub-race's inventory), the items put where the game puts them,
// and the squad written as the game writes a squad file. The process random state is seeded anew
// and the item tags restarted for each file, so every run writes the same bytes.

#include <string>
#include <vector>

namespace squadgen {

// An item of the definition and the inventory slot kind it goes into (SLOT_RIGHT_HAND ...), or
// LOADED_IN_RIGHT_HAND for ammunition loaded into the weapon held in the right hand.
constexpr int LOADED_IN_RIGHT_HAND = -1;

struct DefinitionItem
{
    const char* equipment;
    int slot;
};

struct Definition
{
    const char* file;       // below the data folder, as the Unit_Phase table names it
    const char* subRace;    // the SubRace row of every soldier
    int side;               // the soldiers' side of origin: 1 the player's friends, 2 his foes
    int soldiers;           // how many variants the game chooses from
    std::vector<DefinitionItem> items;
};

// The folder below the data folder that holds the definitions.
extern const char* const DEFINITION_FOLDER;

// Every definition the tables use, in file-name order.
const std::vector<Definition>& Definitions();

// The definitions a unit type of the Unit table is built from: one for the early phases of the
// campaign, another from phase code LATE_PHASE_FROM on ("Cultist", when the war has come).
constexpr int LATE_PHASE_FROM = 4;

struct UnitDefinitions
{
    const char* unit;    // the Unit row
    const char* early;   // the definitions' names: files of that name in the definitions folder
    const char* late;
};

// The file of the Unit_Phase table, below the data folder.
extern const char* const UNIT_PHASE_TABLE;

// Every unit type that a squad, an objective or the game's own code builds, in table order.
const std::vector<UnitDefinitions>& UnitPhaseDefinitions();

// The Unit_Phase table: for each unit type, in order, one row for every phase of the phase table
// given (the Phase rows' names and codes, in table order), naming the definition of that phase.
// The text of the keyword file, CR LF lines.
struct PhaseName
{
    std::string name;
    int code;
};
std::string UnitPhaseTableText(const std::vector<PhaseName>& phases);

// Makes the soldiers of one definition over the configuration database (g_GameConfigDB, loaded)
// and writes the squad file below the working directory. Empty on success; otherwise what failed
// (an unknown sub-race or item, an item that finds no place, a file that cannot be written).
std::string WriteDefinition(const Definition& definition);

} // namespace squadgen
