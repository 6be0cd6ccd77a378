// The lookups of the configuration tables: element access, finds by name and code, the multi-key
// finds and lists, and the answers for an index outside a table or a key that matches nothing.
#include "game/configdb/core/ConfigLookup.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/items/ItemTables.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "game/configdb/tables/UnitRecords.h"
#include "game/items/Equipment.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends a default row to the table and returns it for filling.
template <class Table>
typename Table::RowType& Add(Table& table)
{
    table.Records().emplace_back();
    // Fill the row before adding the next one: a container that grows may move its rows, and the
    // reference would then be stale.
    return table.Records().back();
}

// Works only for row types with a name member. Returning the row lets a caller set one more field
// in the same statement.
template <class Table>
typename Table::RowType& AddNamed(Table& table, const char* name)
{
    typename Table::RowType& row = Add(table);
    row.name = name;
    return row;
}

// Compares the text's content, not its address; where a test wants the shared empty object itself,
// it compares addresses instead.
bool TextIs(const olk::CLocString& text, const char16_t* expected)
{
    return text.GetText() == olk::CWString(expected);
}

TEST(TableLookups, FindByNameTakesTheFirstExactMatch)
{
    CRaceTable races;
    AddNamed(races, "Humans");
    AddNamed(races, "Wargots");
    AddNamed(races, "Wargots");
    EXPECT_EQ(races.FindByName("Humans"), 0);
    // Rows 1 and 2 share the name, and the search from the front answers 1. A different case, a
    // shortened name or, with only named rows present, the empty name finds nothing.
    EXPECT_EQ(races.FindByName("Wargots"), 1);
    EXPECT_EQ(races.FindByName("wargots"), -1);
    EXPECT_EQ(races.FindByName("Wargot"), -1);
    EXPECT_EQ(races.FindByName(""), -1);

    // A row without a name buffer matches the empty name and a null argument.
    CSquadTable squads;
    AddNamed(squads, "Patrol");
    Add(squads);
    EXPECT_EQ(squads.FindByName(""), 1);
    EXPECT_EQ(squads.FindByName(nullptr), 1);

    CSituationTable situations;
    AddNamed(situations, "Combat/Scream");
    // The slash is an ordinary character of the name; the whole text has to match.
    EXPECT_EQ(situations.FindByName("Combat/Scream"), 0);
    EXPECT_TRUE(situations.IsValidIndex(0));
    // Valid indexes run from 0 to the count minus one, so with a single row 1 is already outside.
    EXPECT_FALSE(situations.IsValidIndex(1));
    EXPECT_FALSE(situations.IsValidIndex(-1));
}

TEST(TableLookups, ElementAccessOutsideTheTable)
{
    CSubRaceTable subraces;
    // An empty table still gives a row: the default one.
    EXPECT_EQ(subraces.GetAt(0).id, -1);
    // With no rows at all, the index doesn't matter: -1, 0 and 5 give the default row with its
    // size of 1, height of 2 and step sound 14.
    EXPECT_FLOAT_EQ(subraces.GetAt(-1).size, 1.0f);
    EXPECT_FLOAT_EQ(subraces.GetAt(5).height, 2.0f);
    EXPECT_EQ(subraces.GetAt(5).stepSoundType, 14);
    AddNamed(subraces, "Male").id = 3;
    AddNamed(subraces, "Female").id = 4;
    EXPECT_EQ(subraces.GetAt(1).id, 4);
    // Once the table has rows, an index outside it gives the first row instead of the default one.
    // With two rows both -1 and 2 answer id 3, so the result alone does not tell a caller that the
    // index was wrong.
    EXPECT_EQ(subraces.GetAt(-1).id, 3);
    EXPECT_EQ(subraces.GetAt(2).id, 3);

    // This table and the phase table below return pointers and answer null for an index outside,
    // so a caller has to test the result before using it.
    CSkillTable skills;
    Add(skills).skillCategory = 2;
    ASSERT_NE(skills.GetAt(0), nullptr);
    EXPECT_EQ(skills.GetAt(0)->skillCategory, 2);
    EXPECT_EQ(skills.GetAt(-1), nullptr);
    EXPECT_EQ(skills.GetAt(1), nullptr);

    CPhaseTable phases;
    AddNamed(phases, "Intro").phaseCode = PHASE_INTRO;
    ASSERT_NE(phases.GetAt(0), nullptr);
    EXPECT_STREQ(phases.GetAt(0)->name.c_str(), "Intro");
    EXPECT_EQ(phases.GetAt(1), nullptr);
}

TEST(TableLookups, FindByCodeComparesTheDerivedCode)
{
    CRaceTable races;
    AddNamed(races, "Humans").raceCode = 1;
    AddNamed(races, "Wargots").raceCode = 5;
    AddNamed(races, "Wargots too").raceCode = 5;
    // FindById compares the race code, not the id member, which these rows never set. Two rows
    // carry 5 and the first of them, row 1, is the answer.
    EXPECT_EQ(races.FindById(5), 1);
    EXPECT_EQ(races.FindById(10), -1);

    CSubRaceTable subraces;
    // For subraces the same call compares subraceClass, so 36 finds row 1 although neither row was
    // given an id.
    AddNamed(subraces, "Male").subraceClass = 1;
    AddNamed(subraces, "Militia").subraceClass = 36;
    EXPECT_EQ(subraces.FindById(36), 1);
    EXPECT_EQ(subraces.FindById(2), -1);

    CPhaseTable phases;
    AddNamed(phases, "Laputa").phaseCode = PHASE_LAPUTA;
    AddNamed(phases, "Moon").phaseCode = PHASE_MOON;
    EXPECT_EQ(phases.FindByCode(PHASE_MOON), 1);
    EXPECT_EQ(phases.FindByCode(PHASE_INTRO), -1);

    CObjectiveTable objectives;
    AddNamed(objectives, "Aid").objectiveCode = OBJECTIVE_AID;
    EXPECT_EQ(objectives.FindById(OBJECTIVE_AID), 0);
    EXPECT_EQ(objectives.FindById(OBJECTIVE_BASE), -1);

    CMissionOriginTable origins;
    AddNamed(origins, "Tutorial").originCode = MISSION_ORIGIN_TUTORIAL;
    EXPECT_EQ(origins.FindById(MISSION_ORIGIN_TUTORIAL), 0);
    EXPECT_EQ(origins.FindById(MISSION_ORIGIN_HELP_FROM_MUTANTS), -1);

    CSkillTable skills;
    Add(skills).skillCategory = 4;
    Add(skills).skillCategory = 0;
    // 0 is a proper category and not a sign of "unset": the search passes the first row with 4 and
    // finds row 1.
    EXPECT_EQ(skills.FindByCategory(0), 1);
    EXPECT_EQ(skills.FindByCategory(13), -1);

    CSituationTable situations;
    AddNamed(situations, "Combat/Scream").situationCode = 37;
    EXPECT_EQ(situations.FindByCode(37), 0);
    EXPECT_EQ(situations.FindByCode(38), -1);
    CEnemySituationTable enemySituations;
    AddNamed(enemySituations, "Taunt").enemySituationCode = 15;
    AddNamed(enemySituations, "Dying").enemySituationCode = 17;
    EXPECT_EQ(enemySituations.FindByCode(17), 1);
    EXPECT_EQ(enemySituations.FindByCode(18), -1);

    // These rows have no name to go by; the event index is the key, and a value that neither row
    // holds gives -1.
    CResEventTable resEvents;
    Add(resEvents).eventIndex = 4;
    Add(resEvents).eventIndex = 9;
    EXPECT_EQ(resEvents.FindByEvent(9), 1);
    EXPECT_EQ(resEvents.FindByEvent(-1), -1);
}

TEST(TableLookups, ResourceByKindFallsBackToTheFirstRow)
{
    CResourceTable resources;
    // Null comes back only when there is no row to fall back to.
    EXPECT_EQ(resources.FindByKind(1), nullptr);
    AddNamed(resources, "None").resourceKind = 0;
    AddNamed(resources, "Cyber").resourceKind = 2;
    ASSERT_NE(resources.FindByKind(2), nullptr);
    EXPECT_STREQ(resources.FindByKind(2)->name.c_str(), "Cyber");
    // Kind 3 is missing, so the first row is returned. A caller that needs an exact match must
    // compare resourceKind itself.
    ASSERT_NE(resources.FindByKind(3), nullptr);
    EXPECT_STREQ(resources.FindByKind(3)->name.c_str(), "None");
}

TEST(TableLookups, UsableTemplateIsTheFirstOfItsName)
{
    CMissionTemplateTable templates;
    AddNamed(templates, "Ambush").use = 0;
    AddNamed(templates, "Ambush").use = 1;
    AddNamed(templates, "Raid").use = 1;
    // The name is looked up first and only its first row is checked for use. Row 0 has use 0, so
    // the answer is -1 although row 1 has the same name and is usable. The order of rows in the
    // table therefore decides.
    EXPECT_EQ(templates.FindUsable("Ambush"), -1);
    EXPECT_EQ(templates.GetUsable("Ambush"), nullptr);
    EXPECT_EQ(templates.FindUsable("Raid"), 2);
    // GetUsable points at the row inside the table, not at a copy, and turns the -1 of FindUsable
    // into null.
    EXPECT_EQ(templates.GetUsable("Raid"), &templates.Records()[2]);
    EXPECT_EQ(templates.FindUsable("Nope"), -1);
}

TEST(TableLookups, MultiKeyFinds)
{
    CUnitPhaseTable unitPhases;
    CUnitPhaseRecord& a = Add(unitPhases);
    a.unitIndex = 2;
    a.phaseCode = 3;
    a.phaseName = "Explore";
    CUnitPhaseRecord& b = Add(unitPhases);
    b.unitIndex = 2;
    b.phaseCode = 4;
    b.phaseName = "Cultist";
    // Both rows have unit 2, so only the phase code separates them. With unit 3 the phase still
    // matches, but one matching key isn't enough.
    EXPECT_EQ(unitPhases.FindByUnitAndPhase(2, 4), 1);
    EXPECT_EQ(unitPhases.FindByUnitAndPhase(3, 4), -1);
    EXPECT_EQ(unitPhases.FindByUnitAndPhaseName(2, "Explore"), 0);
    // The phase name is compared with case, as in the plain finds by name.
    EXPECT_EQ(unitPhases.FindByUnitAndPhaseName(2, "explore"), -1);

    COtrsTable otrs;
    COtrsRecord& first = Add(otrs);
    first.originCode = 1;
    first.envirType = 3;
    first.raceCode = 5;
    COtrsRecord& second = Add(otrs);
    second.originCode = 1;
    second.envirType = 4;
    second.raceCode = 5;
    // The two rows agree in origin and race and differ only in envirType, so 4 picks row 1. Race 6
    // fails although the other two keys match.
    EXPECT_EQ(otrs.Find(1, 4, 5), 1);
    EXPECT_EQ(otrs.Find(1, 4, 6), -1);

    CArmourSrTable armours;
    CArmourSrRecord& look = Add(armours);
    look.armourIndex = 7;
    look.subraceIndex = 1;
    look.variant = 2;
    EXPECT_EQ(armours.Find(7, 1, 2), 0);
    // Armour and subrace match but the variant doesn't, so all three keys count.
    EXPECT_EQ(armours.Find(7, 1, 1), -1);

    CSituationVoiceTable voices;
    CSituationVoiceRecord& voice = Add(voices);
    voice.situationIndex = 0;
    voice.voiceTypeIndex = 1;
    EXPECT_EQ(voices.Find(0, 1), 0);
    // The same two numbers in swapped order must fail, which pins the order of the arguments:
    // situation first, then voice type.
    EXPECT_EQ(voices.Find(1, 0), -1);
    CEnSitSRaceTable enemyVoices;
    CEnSitSRaceRecord& enemyVoice = Add(enemyVoices);
    enemyVoice.enemySituationIndex = 3;
    enemyVoice.subraceIndex = 2;
    EXPECT_EQ(enemyVoices.Find(3, 2), 0);
    EXPECT_EQ(enemyVoices.Find(3, 3), -1);
}

TEST(TableLookups, UnitsByTypeAndRace)
{
    CUnitTable units;
    auto add = [&](int aiType, int raceCode, int diplomacy) {
        CUnitRecord& row = Add(units);
        row.aiType = aiType;
        row.raceCode = raceCode;
        row.diplomacycoef = diplomacy;
    };
    add(14, 1, 5);    // recruit, humans
    add(16, 2, 0);    // legendary, cyborgs
    add(13, 1, 0);    // hostage, humans
    add(14, 1, 20);   // recruit, humans, too dear
    add(14, 2, 0);    // recruit, cyborgs
    add(16, 1, 0);    // legendary, humans
    // Row 1 has the legendary type too but belongs to race 2, so the search for race 1 goes on to
    // row 5. Type and race must both match.
    EXPECT_EQ(units.FindLegendary(1), 5);
    EXPECT_EQ(units.FindLegendary(2), 1);
    EXPECT_EQ(units.FindHostage(1), 2);
    EXPECT_EQ(units.FindHostage(2), -1);
    // The 99 put in beforehand shows that CollectRecruits appends and does not clear the list.
    std::vector<int> recruits = {99};
    // With a limit of 10, row 0 (5) is taken and row 3 (20) is left out; row 4 is within the limit
    // but of another race.
    units.CollectRecruits(1, 10, recruits);
    EXPECT_EQ(recruits, (std::vector<int>{99, 0}));
    // The limit is inclusive, so 20 now admits row 3. Since the list is not cleared, row 0 is in
    // it twice after this second call.
    units.CollectRecruits(1, 20, recruits);
    EXPECT_EQ(recruits, (std::vector<int>{99, 0, 0, 3}));
}

TEST(TableLookups, CollectingListsEmptyOrKeepTheOutputAsEachSays)
{
    CSubRaceTable subraces;
    Add(subraces).raceCode = 1;
    Add(subraces).raceCode = 2;
    Add(subraces).raceCode = 1;
    std::vector<int> out = {7};
    // The last argument decides whether the output is emptied first. With false the 7 stays and
    // rows 0 and 2 follow it; with true, in the next call, only row 1 remains.
    subraces.CollectByRace(1, out, false);
    EXPECT_EQ(out, (std::vector<int>{7, 0, 2}));
    subraces.CollectByRace(2, out, true);
    EXPECT_EQ(out, (std::vector<int>{1}));

    COrigObjectTable origObjects;
    COrigObjectRecord& first = Add(origObjects);
    first.originCode = 4;
    first.objectiveCode = 8;
    COrigObjectRecord& second = Add(origObjects);
    second.originCode = 5;
    second.objectiveCode = 10;
    COrigObjectRecord& third = Add(origObjects);
    third.originCode = 4;
    third.objectiveCode = 0;
    out = {7};
    // The list receives objective codes, not row indexes, and is emptied first. Rows 0 and 2 have
    // origin 4 and give 8 and 0, so a code of 0 is listed like any other.
    origObjects.CollectObjectives(4, out);
    EXPECT_EQ(out, (std::vector<int>{8, 0}));

    CResearchItemTable research;
    CResearchItemRecord& r1 = Add(research);
    r1.equipItemName = "Rifle";
    r1.researchIndex = 3;
    CResearchItemRecord& r2 = Add(research);
    r2.equipItemName = "Pistol";
    r2.researchIndex = 4;
    CResearchItemRecord& r3 = Add(research);
    r3.equipItemName = "Rifle";
    r3.researchIndex = 9;
    out = {7};
    // What is collected is the researchIndex of the matching rows, 3 and 9, not their positions 0
    // and 2.
    research.CollectResearchForItem("Rifle", out);
    EXPECT_EQ(out, (std::vector<int>{3, 9}));
    // The item name is matched with case. Finding nothing still empties the list, so no earlier
    // result remains in it.
    research.CollectResearchForItem("rifle", out);
    EXPECT_TRUE(out.empty());

    CHardPointTable points;
    Add(points).slotname = "Barrel";
    Add(points).slotname = "Scope";
    Add(points).slotname = "BARREL";
    out = {7};
    // Slot names are compared without regard to case, unlike the item names above: "barrel" finds
    // both Barrel and BARREL. The output holds row indexes and is emptied first.
    points.CollectBySlot("barrel", out);
    EXPECT_EQ(out, (std::vector<int>{0, 2}));
    points.CollectBySlot("Stock", out);
    EXPECT_TRUE(out.empty());
}

TEST(TableLookups, DetectionConstantsAnswerTheFirstRowWhenNoneMatches)
{
    CDetConstTable constants;
    auto add = [&](int type, int detection, int daytime) {
        CDetConstRecord& row = Add(constants);
        row.detTypeKind = type;
        row.detectionCode = detection;
        row.daytimeCode = daytime;
    };
    add(1, 1, 2);
    add(1, 1, 1);
    add(2, 5, 1);
    // Row 0 has the same type and detection but daytime 2, so the find passes over it and answers
    // row 1.
    EXPECT_EQ(constants.Find(1, 1, 1), 1);
    EXPECT_EQ(constants.Find(1, 1, 4), 1);   // daytime 4 reads as day
    // No row has this combination, and the answer is 0, just as for a true hit on the first row.
    // Contains is the call that tells the two apart.
    EXPECT_EQ(constants.Find(2, 5, 2), 0);
    // Contains applies the same daytime rule as Find: 4 is looked up as 1 and matches row 2.
    // Daytime 2 is taken as it is and finds nothing for this type.
    EXPECT_TRUE(constants.Contains(2, 5, 4));
    EXPECT_FALSE(constants.Contains(2, 5, 2));
    EXPECT_FALSE(constants.Contains(3, 1, 1));
    EXPECT_EQ(constants.Find(3, 1, 1), 0);
}

TEST(TableLookups, ValuesByKeyWithTheirDefaults)
{
    CConstantTable constants;
    AddNamed(constants, "Speed").value = 2.5f;
    AddNamed(constants, "Speed").value = 9.0f;
    // Of two constants with one name the first counts, so 2.5 and not 9.
    EXPECT_FLOAT_EQ(constants.GetValue("Speed"), 2.5f);
    // A constant that isn't found reads as 1, not 0, and so does any name in an empty table.
    EXPECT_FLOAT_EQ(constants.GetValue("Nope"), 1.0f);
    EXPECT_FLOAT_EQ(CConstantTable().GetValue("Speed"), 1.0f);

    CDiplomacyTable diplomacy;
    CDiplomacyRecord& accept = AddNamed(diplomacy, "Accept");
    accept.diplomacyCode = DIPLOMACY_HR_ACCEPT_SUCCESS;
    accept.value = -4.0f;
    EXPECT_FLOAT_EQ(diplomacy.GetValue(DIPLOMACY_HR_ACCEPT_SUCCESS), -4.0f);
    // Here a code without a row gives 0, unlike the constants, whose default is 1.
    EXPECT_FLOAT_EQ(diplomacy.GetValue(DIPLOMACY_SOLDIER_DISMISSED), 0.0f);

    CExperienceTable experience;
    CExperienceRecord& kill = Add(experience);
    kill.id = 6;
    kill.experience = 40;
    // Looks for the row whose id is 6, which is not its position: it is the only row, at index 0.
    EXPECT_EQ(experience.GetExperienceById(6), 40);
    EXPECT_EQ(experience.GetExperienceById(7), 0);

    CUnitStateTable states;
    CUnitStateRecord& burning = Add(states);
    burning.unitStateKind = 2;
    burning.iconname = "icons/burning.txt";
    EXPECT_STREQ(states.GetIconById(2).c_str(), "icons/burning.txt");
    // Comparing addresses shows that a miss returns a reference to the one shared empty string and
    // not to a temporary that would be gone after the call.
    EXPECT_EQ(&states.GetIconById(3), &EmptyConfigString());
    EXPECT_TRUE(states.GetIconById(3).IsEmpty());

    CDmgTypeTable damage;
    CDmgTypeRecord& laser = Add(damage);
    laser.dmgPerm = 1.5f;
    laser.dmgTemp = 0.5f;
    laser.dmgStun = 0.25f;
    laser.damageGroup = DAMAGE_GROUP_ENERGY;
    EXPECT_FLOAT_EQ(damage.GetPermanentDamage(0), 1.5f);
    EXPECT_FLOAT_EQ(damage.GetTemporaryDamage(0), 0.5f);
    EXPECT_FLOAT_EQ(damage.GetStunDamage(0), 0.25f);
    EXPECT_EQ(damage.GetClass(0), DAMAGE_GROUP_ENERGY);
    // These getters take a row index. Outside the table they answer 0 instead of falling back to
    // the first row.
    EXPECT_EQ(damage.GetClass(1), 0);
    EXPECT_FLOAT_EQ(damage.GetStunDamage(-1), 0.0f);
}

TEST(TableLookups, AbilityAndTrainingTextsByKind)
{
    CAbilityTable abilities;
    CAbilityRecord& jump = AddNamed(abilities, "Jump");
    jump.abilityKind = 35;
    jump.nameText.SetText(olk::CWString(u"Jump"));
    jump.tooltipText.SetText(olk::CWString(u"Leaps"));
    jump.descriptionText.SetText(olk::CWString(u"Leaps over walls"));
    AddNamed(abilities, "Anatomy").abilityKind = 53;
    EXPECT_EQ(abilities.GetCount(), 2);
    // GetCount and GetKindAt let a caller walk the rows by position; the kind found there is the
    // key for the text getters.
    EXPECT_EQ(abilities.GetKindAt(1), 53);
    EXPECT_TRUE(TextIs(abilities.GetNameById(35), u"Jump"));
    EXPECT_TRUE(TextIs(abilities.GetTooltipById(35), u"Leaps"));
    EXPECT_TRUE(TextIs(abilities.GetDescriptionById(35), u"Leaps over walls"));
    // An unknown kind gives the shared empty text, so the reference is valid and callers need no
    // null check.
    EXPECT_EQ(&abilities.GetNameById(1), &EmptyConfigText());
    EXPECT_TRUE(abilities.GetDescriptionById(1).GetText().IsEmpty());

    CTrainingTable trainings;
    CTrainingRecord& medic = AddNamed(trainings, "FIELD MEDIC");
    medic.trainingKind = 1;
    medic.nameText.SetText(olk::CWString(u"Field medic"));
    EXPECT_EQ(trainings.GetCount(), 1);
    EXPECT_EQ(trainings.GetKindAt(0), 1);
    EXPECT_TRUE(TextIs(trainings.GetNameById(1), u"Field medic"));
    // The code name is the row's name member from the table, separate from the localized text that
    // GetNameById returns.
    EXPECT_STREQ(trainings.GetCodeNameById(1).c_str(), "FIELD MEDIC");
    EXPECT_TRUE(trainings.GetNameById(2).GetText().IsEmpty());
    EXPECT_EQ(&trainings.GetCodeNameById(2), &EmptyConfigString());
}

TEST(TableLookups, AbilitiesOfATrainingLevelAndTrainingsOfAnAbility)
{
    CTrainAbilTable table;
    auto add = [&](int training, int level, int ability) {
        CTrainAbilRecord& row = Add(table);
        row.trainingKind = training;
        row.level = level;
        row.abilityKind = ability;
    };
    add(10, 1, 2);
    add(10, 2, 3);
    add(10, 1, 14);
    add(4, 3, 14);
    // Training 10 at level 1 has rows 0 and 2; row 1 is level 2 and does not count.
    EXPECT_EQ(table.CountAbilities(10, 1), 2);
    EXPECT_EQ(table.GetAbility(10, 1, 0), 2);
    // The third argument counts matching rows, not table rows: number 1 is the second match, row
    // 2, with ability 14.
    EXPECT_EQ(table.GetAbility(10, 1, 1), 14);
    // With two matches, 2 and -1 are outside and give 1, an ability none of these rows has. The
    // value looks like any other kind, so callers should keep within CountAbilities.
    EXPECT_EQ(table.GetAbility(10, 1, 2), 1);
    EXPECT_EQ(table.GetAbility(10, 1, -1), 1);
    EXPECT_EQ(table.CountAbilities(11, 1), 0);
    EXPECT_EQ(table.CountTrainings(14), 2);
    // The reverse lookup starts from the ability. 14 is in row 2 (training 10, level 1) and row 3
    // (training 4, level 3), so match number 1 gives training 4 and level 3.
    EXPECT_EQ(table.GetTraining(14, 1), 4);
    EXPECT_EQ(table.GetLevel(14, 1), 3);
    // Past the last match the training getter answers 5 and the level getter 0; CountTrainings
    // gives the valid range.
    EXPECT_EQ(table.GetTraining(14, 2), 5);
    EXPECT_EQ(table.GetLevel(14, 2), 0);
}

TEST(TableLookups, TrainingLevelsByTrainingAndLevel)
{
    CTrainLevelTable table;
    CTrainLevelRecord& row = Add(table);
    row.trainingKind = 10;
    row.level = 2;
    row.time = 1.5f;
    row.strength = 1;
    row.agility = 2;
    row.dexterity = 3;
    row.willpower = 4;
    row.intelligence = 5;
    row.perception = 6;
    row.icon = "icons/sniper2.txt";
    row.smallicon = "icons/sniper2s.txt";
    // The row's time is multiplied by 24: 1.5 becomes 36 hours. Without a matching row the result
    // is 24, as for a time of 1.
    EXPECT_FLOAT_EQ(table.GetTrainingHours(10, 2), 36.0f);
    EXPECT_FLOAT_EQ(table.GetTrainingHours(10, 3), 24.0f);
    // The attribute numbers follow the order in which the row is filled above: 0 is strength, 5 is
    // perception. The values 1 to 6 are all different, so a mixed-up pair would show as attribute
    // + 1 failing.
    for (int attribute = 0; attribute < 6; ++attribute)
        EXPECT_EQ(table.GetAttributeBonus(10, 2, attribute), attribute + 1) << attribute;
    // An attribute number outside 0 to 5 gives no bonus, and neither does a training without a
    // row.
    EXPECT_EQ(table.GetAttributeBonus(10, 2, 6), 0);
    EXPECT_EQ(table.GetAttributeBonus(10, 2, -1), 0);
    EXPECT_EQ(table.GetAttributeBonus(9, 2, 0), 0);
    EXPECT_STREQ(table.GetIconName(10, 2).c_str(), "icons/sniper2.txt");
    EXPECT_STREQ(table.GetSmallIconName(10, 2).c_str(), "icons/sniper2s.txt");
    // Training 10 exists, but only at level 2, so level 1 has no icon; training and level must
    // both match.
    EXPECT_TRUE(table.GetIconName(10, 1).IsEmpty());
    EXPECT_TRUE(table.GetSmallIconName(10, 1).IsEmpty());
}

TEST(TableLookups, HolderTablesAnswerTheirFinds)
{
    CEquipmentTable equipment;
    equipment.Records().resize(3);
    equipment.Records()[0].name = "Rifle";
    equipment.Records()[1].name = "Medikit";
    equipment.Records()[2].name = "Rifle";
    EXPECT_EQ(equipment.FindByName("Rifle"), 0);
    EXPECT_EQ(equipment.FindByName("Medikit"), 1);
    EXPECT_EQ(equipment.FindByName("medikit"), -1);
    // A null argument finds nothing here, where the three rows have names. In the squad table
    // above it matched the row without one.
    EXPECT_EQ(equipment.FindByName(nullptr), -1);
    // Equal addresses show that GetAt refers to the row in the table and makes no copy.
    EXPECT_EQ(&equipment.GetAt(1), &equipment.Records()[1]);

    CEventWavTable wavs;
    wavs.Records().resize(2);
    wavs.Records()[1].name = "Intro speech";
    // Row 0 was left without a name; the search passes over it and goes on.
    EXPECT_EQ(wavs.FindByName("Intro speech"), 1);
    EXPECT_EQ(wavs.FindByName("Outro"), -1);

    CSoundMaterialTable materials;
    materials.Records().resize(2);
    materials.Records()[0].name = "Wood";
    materials.Records()[0].materialKind = 5;
    materials.Records()[1].name = "Metal";
    materials.Records()[1].materialKind = 4;
    EXPECT_EQ(materials.FindByName("Metal"), 1);
    EXPECT_EQ(materials.FindByName("metal"), -1);
    // FindById compares materialKind, which here runs against the row order: kind 4 is in row 1.
    EXPECT_EQ(materials.FindById(4), 1);
    EXPECT_EQ(materials.FindById(16), -1);
    EXPECT_EQ(materials.GetAt(1), &materials.Records()[1]);
    // This table answers null outside its rows, unlike the subrace table with its fallback row.
    EXPECT_EQ(materials.GetAt(2), nullptr);
    EXPECT_EQ(materials.GetAt(-1), nullptr);
}

}   // namespace
