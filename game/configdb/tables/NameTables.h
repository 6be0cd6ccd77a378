#pragma once

// The fixed word tables of the configuration files: each turns a word of a row ("Humans",
// "Sniper", "Burning") into the integer code the game stores and compares. Words are compared
// exactly, case included, in table order; only the sound-type names ignore ASCII case. Functions
// named Get... answer a default code for an unknown word; those named Parse... leave the code as
// it is. Also the two static name tables of the database: sound types and fire-mode keys.

namespace olk { class CAString; }

enum RaceCode : int
{
    RACE_NONE = 0,
    RACE_HUMANS = 1,
    RACE_CYBORGS = 2,
    RACE_PSIONICS = 3,
    RACE_CULTISTS = 4,
    RACE_WARGOTS = 5,
    RACE_STARGHOSTS = 6,
    RACE_RETICULANS = 7,
    RACE_MUTANTS = 8,
    RACE_LAPUTAN = 9,
    RACE_DRONES = 11
};

enum ResourceKind : int
{
    RESOURCE_NONE = 0,
    RESOURCE_HUMAN = 1,
    RESOURCE_CYBER = 2,
    RESOURCE_PSI = 3
};

enum EnvirType : int
{
    ENVIR_RESOURCE = 1,
    ENVIR_TRACK,
    ENVIR_BASE,
    ENVIR_HVILLAGE,
    ENVIR_CVILLAGE,
    ENVIR_SPECIAL,
    ENVIR_NATURE,
    ENVIR_TEST,
    ENVIR_NONE   // 9: an unknown word
};

enum AIType : int
{
    AI_NONE = 0,
    AI_CIVILIAN = 1,
    AI_ASSAULT,
    AI_GUARD,
    AI_SNIPER,
    AI_MEDIC,
    AI_SCOUT,
    AI_SUPPORT,
    AI_ROCKETMAN,
    AI_BODYGUARD,
    AI_COMMANDER,
    AI_BEAST,
    AI_SOLDIER,
    AI_HOSTAGE,     // 13
    AI_RECRUIT,     // 14
    AI_STATIC,
    AI_LEGENDARY    // 16
};

enum SkillCategory : int
{
    SKILL_LONG_RANGE = 0,
    SKILL_RIFLES,
    SKILL_CLOSE_RANGE,
    SKILL_THROWING,
    SKILL_MECHANICAL,
    SKILL_DODGE,
    SKILL_HIT_POINTS,
    SKILL_SPEED,
    SKILL_CAPACITY,
    SKILL_STEALTH,
    SKILL_OBSERVATION,
    SKILL_PSI_POWER,
    SKILL_ENEMY,
    SKILL_MEDICAL   // 13
};

enum TrainingKind : int
{
    TRAINING_FIELD_MEDIC = 1,
    TRAINING_PHYSICIAN,
    TRAINING_LEADER,
    TRAINING_SCOUT,
    TRAINING_COMMANDO,
    TRAINING_AMBUSHER,
    TRAINING_BERSERKER,
    TRAINING_ROUGHNECK,
    TRAINING_SOLDIER,
    TRAINING_SNIPER,   // 10, also the kind of an unknown word
    TRAINING_CYBORG,
    TRAINING_PSIONIC   // 12
};

// Ability kinds run from 1 ("No training", also the kind of an unknown word) to 54 ("Dron bonus").
constexpr int ABILITY_NO_TRAINING = 1;
constexpr int ABILITY_KIND_COUNT = 54;

// Unit state kinds run from 1 ("Incapacitated", also the kind of an unknown word) to 29.
constexpr int UNIT_STATE_INCAPACITATED = 1;
constexpr int UNIT_STATE_KIND_COUNT = 29;

// Sub-race classes run from 1 ("Male") to 36 ("Militia"); 0 for none.
constexpr int SUBRACE_CLASS_COUNT = 36;

enum MaterialKind : int
{
    MATERIAL_BRICK = 0,
    MATERIAL_CONCRETE,
    MATERIAL_GRASS,
    MATERIAL_LOAM,
    MATERIAL_METAL,
    MATERIAL_WOOD,
    MATERIAL_GRIT,
    MATERIAL_BIOMASS,
    MATERIAL_WATER,
    MATERIAL_GLASS,
    MATERIAL_NONE,
    MATERIAL_BODY,
    MATERIAL_LIGHT_ARMOUR,
    MATERIAL_MEDIUM_ARMOUR,
    MATERIAL_HEAVY_ARMOUR,
    MATERIAL_ENERGY_SHIELD,
    MATERIAL_UNKNOWN   // 16
};

// The detector kinds of a sub-race's "detection" and a detection constant's "dettype_name".
enum DetectorKind : int
{
    DETECTOR_HUMAN = 1,   // also the kind of an unknown word
    DETECTOR_PSIONIC,
    DETECTOR_DWARF,
    DETECTOR_STARGHOST,
    DETECTOR_BAT
};

// Sound types: the sound sets of a sound material, and the step and body sounds of sub-races.
enum SoundType : int
{
    SOUND_DESTROY_BIG = 0,
    SOUND_DESTROY_SMALL,
    SOUND_LEGS_SOFT,
    SOUND_LEGS_METAL,
    SOUND_LEGS_INSECT,
    SOUND_WHEELED,
    SOUND_TRACKED,
    SOUND_PROJECTILE,
    SOUND_PROJ_EXPLOSIVE,
    SOUND_PELLET,
    SOUND_BLADE,
    SOUND_DROP,
    SOUND_BODY_SOFT,
    SOUND_BODY_METAL,
    SOUND_NONE,   // 14
    SOUND_LAST,   // 15: no name matched
    SOUND_TYPE_COUNT = 16
};

int GetRaceCode(const olk::CAString& name);          // 0 for an unknown word
void ParseSubraceClass(const olk::CAString& name, int& code);
void ParseResourceKind(const olk::CAString& name, int& code);
int GetEnvirType(const olk::CAString& name);         // ENVIR_NONE (9) for an unknown word
void ParseAIType(const olk::CAString& name, int& code);
void ParseSkillCategory(const olk::CAString& name, int& code);
int GetTrainingKind(const olk::CAString& name);      // TRAINING_SNIPER (10) for an unknown word
bool IsValidTrainingKind(int kind);                  // 1 <= kind <= 12
int GetAbilityKind(const olk::CAString& name);       // 1 for an unknown word
int GetUnitStateKind(const olk::CAString& name);     // 1 for an unknown word
int GetMaterialKind(const olk::CAString& name);      // MATERIAL_UNKNOWN (16) for an unknown word
int GetDetectionKind(const olk::CAString& name);     // DETECTOR_HUMAN (1) for an unknown word

// The sixteen names "Destroy_Big" ... "None", "Last", by sound type.
extern const char* const SoundTypeNames[SOUND_TYPE_COUNT];
// The first of the names 0..14 equal to the text ignoring ASCII case; SOUND_LAST (15) when none is
// ("Last" itself never matches). Null reads as the empty text.
int GetSoundTypeFromName(const char* name);

// Fire-mode keys: entry i is the Mode-table index of the row named by the i-th fire-mode word, -1
// where the Mode table lacks the word. Filled by CModeTable::BuildFireModeKeys; all -1 before.
constexpr int FIRE_MODE_KEY_COUNT = 15;   // the fire modes 0..14
extern int FireModeKeys[FIRE_MODE_KEY_COUNT];
// The first fire mode 0..14 whose key equals the Mode index; -1 when none does (also for a
// negative index).
int FindFireModeOfKey(int modeIndex);
// The same with 1 (single) when none does.
int FindKeyInTable15(int modeIndex);
// The interface model file of the fire mode's button ("Share/Models/Interface/Opt/ShareIcons/
// Icons/ControlAttackSingle.txt" for 1 ... ControlAttackFling.txt for 12); null for any other.
const char* GetFireModeIconFile(int fireMode);
