/*
 * Turns words from configuration rows into integer codes by linear search, and maps a Mode index
 * back to a fire mode, whose number then selects an icon path. Two templates do the word lookups:
 * CodeOfWord reads explicit word/code pairs, while PositionOfWord counts from 1, so the order of a
 * plain word array is itself the code. The public lookups supply the table, the answer for an
 * unknown word and, where kinds start at 0, a shift down by one. FireModeKeys is the only mutable
 * state: until it is filled, FindFireModeOfKey finds nothing and FindKeyInTable15 answers 1 for
 * every index.
 */
#include "game/configdb/tables/NameTables.h"

#include "olk/CAString.h"

#include <cstddef>

namespace {

// For tables where the code is not simply the position counted from 1: race codes skip 10 and
// resource codes start at 0.
struct WordCode
{
    const char* word;
    int code;
};

// The code of the first word equal to the text; fallback when none is.
template <size_t N>
int CodeOfWord(const olk::CAString& text, const WordCode (&table)[N], int fallback)
{
    // N is deduced from the array, so a new entry needs no separate count. The first match ends
    // the search; a repeated word further down would not be reached.
    for (const WordCode& entry : table)
        if (text == entry.word)
            return entry.code;
    return fallback;
}

// Words numbered from 1 in table order.
template <size_t N>
int PositionOfWord(const olk::CAString& text, const char* const (&words)[N], int fallback)
{
    for (size_t k = 0; k < N; ++k)
        if (text == words[k])
            return int(k) + 1;
    // The fallback comes back as given, without the +1, so a caller can pass either a finished
    // code or a marker such as NO_MATCH.
    return fallback;
}

// Lies outside every matched result, since positions start at 1 and table codes at 0. A miss can
// therefore be told from a real 0 such as RESOURCE_NONE.
constexpr int NO_MATCH = -1;

// Entry order and code differ: Reticulans stands sixth with code 7, Starghosts seventh with code
// 6, and Drones ninth with code 11.
const WordCode RACE_WORDS[] = {
    {"Humans", RACE_HUMANS},       {"Cyborgs", RACE_CYBORGS},   {"Psionics", RACE_PSIONICS},
    {"Cultists", RACE_CULTISTS},   {"Wargots", RACE_WARGOTS},   {"Reticulans", RACE_RETICULANS},
    {"Starghosts", RACE_STARGHOSTS}, {"Mutants", RACE_MUTANTS}, {"Drones", RACE_DRONES},
    {"Laputan", RACE_LAPUTAN},
};

// The position is the class: Male gives 1, Scout 9, Militia 36. Inserting a word in the middle
// renumbers all the words after it.
const char* const SUBRACE_WORDS[] = {
    "Male",     "Female",  "Soldier",  "Seer",     "Fanatic", "Borg",      "Priestess", "Grunt",
    "Scout",    "Mech",    "Cloud",    "Star",     "Spider",  "Hover",     "Defender",  "Obelisk",
    "Alien",    "Brainman", "Kelvor",  "Flatworm", "Muckstar", "Teamster", "Atoll",     "Digger",
    "Octopus",  "Angel",   "Jet",      "Heli",     "Walker",  "Wheeled",   "Tracked",   "CivMale",
    "CivFemale", "CivSoldier", "CivSeer", "Militia",
};
// Catches a missing or extra word but not two swapped ones, so the order still has to be kept by
// hand.
static_assert(sizeof(SUBRACE_WORDS) / sizeof(SUBRACE_WORDS[0]) == SUBRACE_CLASS_COUNT);

const WordCode RESOURCE_WORDS[] = {
    {"None", RESOURCE_NONE}, {"Human", RESOURCE_HUMAN}, {"Cyber", RESOURCE_CYBER}, {"Psi", RESOURCE_PSI},
};

// Eight words give 1 to 8. ENVIR_NONE is the next value, 9, so a ninth word needs a new enumerator
// before it to stay distinct from the unknown-word answer.
const char* const ENVIR_WORDS[] = {
    "Resource", "Track", "Base", "HVillage", "CVillage", "Special", "Nature", "Test",
};

// Must run in the order of AIType from AI_CIVILIAN on: Civilian 1, Hostage 13, Legendary 16.
const char* const AI_WORDS[] = {
    "Civilian",  "Assault",   "Guard", "Sniper",  "Medic",   "Scout",  "Support", "Rocketman",
    "Bodyguard", "Commander", "Beast", "Soldier", "Hostage", "Recruit", "Static", "Legendary",
};

// In SkillCategory order, one position ahead of the code: Stealth stands tenth and becomes
// SKILL_STEALTH, 9.
const char* const SKILL_WORDS[] = {
    "Long range", "Rifles",      "Close range", "Throwing", "Mechanical", "Dodge",   "Hit points",
    "Speed",      "Capacity",    "Stealth",     "Observation", "Psi power", "Enemy", "Medical",
};

// Case counts: "Leader" does not equal "LEADER", so GetTrainingKind answers 10 for it, not 3.
const char* const TRAINING_WORDS[] = {
    "FIELD MEDIC", "PHYSICIAN", "LEADER",    "SCOUT",   "COMMANDO", "AMBUSHER",
    "BERSERKER",   "ROUGHNECK", "SOLDIER",   "SNIPER",  "CYBORG",   "PSIONIC",
};

const char* const ABILITY_WORDS[] = {
    "No training",
    "Sniper equipment",
    "Sniper bonus",
    "Target body parts",
    "Heal stun",
    "Heal unconscious",
    "Medikit equipment",
    "Medikit bonus",
    "Cure",
    "Heal permanent",
    "Stabilization",
    "Revive",
    "Enemy - fog",
    "Calculate Hit Probability",
    "Scout equipment",
    "Rocket equipment",
    "Throw bonus",
    "Rocket spotting",
    "Heavy equipment",
    "Firing through walls",
    "Ambidexterity",
    "Rifle bonus",
    "No Critical wound effect",
    "Dodge bonus",
    "Leadership",
    "Aural bonus",
    "Group bonus",
    "Enemy - plans",
    "Enemy - health",
    "Enemy - weapon",
    "Enemy - healthbar",
    "Enemy - armour",
    "Enemy - distance",
    "Commando equipment",
    "Jump",
    "Fast movement",
    "Stand-up equipment",
    "Jump packs",
    "Drones",
    "Move when red",
    "Keep standing",
    "Run overloaded",
    "Implants lvl 1",
    "Implants lvl 2",
    "Implants lvl 3",
    "Psi equip lvl 1",
    "Psi equip lvl 2",
    "Psi equip lvl 3",
    "Close combat",
    "Hit points bonus",
    "Stealth bonus",
    "Machinegun bonus",
    "Anatomy",
    "Dron bonus",
};
static_assert(sizeof(ABILITY_WORDS) / sizeof(ABILITY_WORDS[0]) == ABILITY_KIND_COUNT);

const char* const UNIT_STATE_WORDS[] = {
    "Incapacitated", "Burning",       "Stunned",     "Blinded",      "Poisoned",       "Confused",
    "Controled",     "Paralyzed",     "Skillbonused", "Cloaked",     "Stabilised",     "EMPshocked",
    "Hitbonused",    "Dmgbonused",    "Interferred", "Panicked",     "Healbonused",    "Stealthbonused",
    "Quickened",     "Willforced",    "Safetynetted", "Psiprotected", "Syphoned",      "Controling",
    "Lifedraining",  "Vividimaged",   "Lifedrained", "Leadershipped", "Enemybonused",
};
static_assert(sizeof(UNIT_STATE_WORDS) / sizeof(UNIT_STATE_WORDS[0]) == UNIT_STATE_KIND_COUNT);

// "None" is an ordinary material here, position 11 and kind 10, and is distinct from
// MATERIAL_UNKNOWN.
const char* const MATERIAL_WORDS[] = {
    "Brick", "Concrete", "Grass", "Loam", "Metal",       "Wood",         "Grit",        "Biomass",
    "Water", "Glass",    "None",  "Body", "LightArmour", "MediumArmour", "HeavyArmour", "EnergyShield",
};
// MATERIAL_UNKNOWN doubles as the word count because real kinds start at 0. A new material goes
// before it in the enum and at the same place here.
static_assert(sizeof(MATERIAL_WORDS) / sizeof(MATERIAL_WORDS[0]) == MATERIAL_UNKNOWN);

const char* const DETECTOR_WORDS[] = {"human", "psionic", "dwarf", "starghost", "bat"};

// Indexed directly by fire mode. The null at 0 keeps Single at 1 and Fling at 12, and leaves mode
// 0 without an icon.
const char* const FIRE_MODE_ICON_FILES[] = {
    nullptr,
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackSingle.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackBurst.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackThrow.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackPlace.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackHeal.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackStab.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackActivate.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackScan.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackCloak.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackAuto.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackUnderbarrel.txt",
    "Share/Models/Interface/Opt/ShareIcons/Icons/ControlAttackFling.txt",
};

// Changes only A to Z, whatever the locale; digits, underscores and non-ASCII bytes pass through.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Must come before the end test. With "Drop" and "Drops" the terminator meets 's' here and
        // the loop stops, so neither text is read past its end.
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
        // Both characters are equal at this point, so a zero in one means that both texts end
        // together.
        if (*a == 0)
            return true;
    }
}

}   // namespace

const char* const SoundTypeNames[SOUND_TYPE_COUNT] = {
    "Destroy_Big", "Destroy_Small", "Legs_Soft",      "Legs_Metal", "Legs_Insect", "Wheeled",
    "Tracked",     "Projectile",    "Proj_Explosive", "Pellet",     "Blade",       "Drop",
    "Body_Soft",   "Body_Metal",    "None",           "Last",
};

// Each -1 is written out because an omitted element would become 0, which is a valid Mode index
// and would match.
int FireModeKeys[FIRE_MODE_KEY_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int GetRaceCode(const olk::CAString& name)
{
    return CodeOfWord(name, RACE_WORDS, RACE_NONE);
}

void ParseSubraceClass(const olk::CAString& name, int& code)
{
    // The result goes into a local first; assigning it straight to code would replace the caller's
    // value with -1 on an unknown word.
    if (const int found = PositionOfWord(name, SUBRACE_WORDS, NO_MATCH); found != NO_MATCH)
        code = found;
}

void ParseResourceKind(const olk::CAString& name, int& code)
{
    // "None" is a match with code 0 and overwrites the caller's value, whereas an unknown word
    // leaves it alone.
    if (const int found = CodeOfWord(name, RESOURCE_WORDS, NO_MATCH); found != NO_MATCH)
        code = found;
}

int GetEnvirType(const olk::CAString& name)
{
    return PositionOfWord(name, ENVIR_WORDS, ENVIR_NONE);
}

void ParseAIType(const olk::CAString& name, int& code)
{
    if (const int found = PositionOfWord(name, AI_WORDS, NO_MATCH); found != NO_MATCH)
        code = found;
}

void ParseSkillCategory(const olk::CAString& name, int& code)
{
    // The categories count from 0.
    if (const int found = PositionOfWord(name, SKILL_WORDS, NO_MATCH); found != NO_MATCH)
        code = found - 1;
}

int GetTrainingKind(const olk::CAString& name)
{
    return PositionOfWord(name, TRAINING_WORDS, TRAINING_SNIPER);
}

bool IsValidTrainingKind(int kind)
{
    // Both ends are inclusive. Every result of GetTrainingKind passes, including its default of
    // 10, so this matters for numbers from elsewhere.
    return kind >= TRAINING_FIELD_MEDIC && kind <= TRAINING_PSIONIC;
}

int GetAbilityKind(const olk::CAString& name)
{
    return PositionOfWord(name, ABILITY_WORDS, ABILITY_NO_TRAINING);
}

int GetUnitStateKind(const olk::CAString& name)
{
    return PositionOfWord(name, UNIT_STATE_WORDS, UNIT_STATE_INCAPACITATED);
}

int GetMaterialKind(const olk::CAString& name)
{
    // The kinds count from 0 (Brick).
    const int found = PositionOfWord(name, MATERIAL_WORDS, NO_MATCH);
    // The miss has to be tested before the shift: Brick is position 1 and gives 0, EnergyShield is
    // position 16 and gives 15, and a miss gives 16.
    return found == NO_MATCH ? MATERIAL_UNKNOWN : found - 1;
}

int GetDetectionKind(const olk::CAString& name)
{
    return PositionOfWord(name, DETECTOR_WORDS, DETECTOR_HUMAN);
}

int GetSoundTypeFromName(const char* name)
{
    // The comparison dereferences its argument at once, so null is replaced first.
    const char* text = name ? name : "";
    // Stops before "Last", so that name falls through to the same 15 as an unknown one.
    // "LEGS_METAL" matches at index 3.
    for (int type = 0; type < SOUND_LAST; ++type)
        if (EqualsIgnoringAsciiCase(text, SoundTypeNames[type]))
            return type;
    return SOUND_LAST;
}

int FindFireModeOfKey(int modeIndex)
{
    // An entry of -1 stands for a word without a row: no Mode index matches it.
    if (modeIndex < 0)
        return -1;
    // The lowest fire mode wins if several share a Mode index. With keys {4, 7, 7, ...}, index 7
    // gives fire mode 1.
    for (int fireMode = 0; fireMode < FIRE_MODE_KEY_COUNT; ++fireMode)
        if (FireModeKeys[fireMode] == modeIndex)
            return fireMode;
    return -1;
}

int FindKeyInTable15(int modeIndex)
{
    const int fireMode = FindFireModeOfKey(modeIndex);
    // An answer of 1 can mean either a real match or none; use FindFireModeOfKey where the
    // difference matters. The result always lies within 0..14.
    return fireMode >= 0 ? fireMode : 1;
}

const char* GetFireModeIconFile(int fireMode)
{
    constexpr int count = int(sizeof(FIRE_MODE_ICON_FILES) / sizeof(FIRE_MODE_ICON_FILES[0]));
    // The 13 entries cover modes 0 to 12, fewer than the 15 fire-mode keys, so modes 13 and 14 are
    // valid keys but get null here.
    if (fireMode < 0 || fireMode >= count)
        return nullptr;
    return FIRE_MODE_ICON_FILES[fireMode];
}
