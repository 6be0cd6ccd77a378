/*
 * Loads the game's config tables into a ShippedTables and checks them against each other and
 * against the files of the data. LoadShippedTables has to fill the tables first; the checks only
 * read them, joining rows by name through linear searches. DanglingReferences is the main check:
 * it gathers its lines in a Referee, calls CheckUnitDefinition for the squad files behind the
 * units' phases, and asks ExclamationFiles for the sound paths that should exist. LocalisedKeys
 * lists the text keys that the rows and two fixed lists call for. A reference that cannot be
 * resolved is told by its own table's check, and joins that depend on it skip the row.
 */
#include "tools/datacheck/ShippedTables.h"

#include "game/configdb/core/RecordForm.h"
#include "game/items/CItem.h"
#include "game/items/ItemServices.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <map>
#include <set>

namespace datacheck {

namespace {

// A table takes part in three places that have to agree: its path here, its entry in TableFiles,
// and its LoadTable line in LoadShippedTables with the member it fills. A path added here alone is
// never read.
const char* const RACE = "Share/Configs/Units/Race.txt";
const char* const SUB_RACE = "Share/Configs/Units/SubRace.txt";
const char* const HEAD = "Share/Configs/Units/Head.txt";
const char* const ARM = "Share/Configs/Units/Arm.txt";
const char* const LEG = "Share/Configs/Units/Leg.txt";
const char* const ACTOR = "Share/Configs/Units/Actor.txt";
const char* const RESOURCE = "Strategic/Configs/StratGame/Resource.txt";
const char* const SKILL = "Strategic/Configs/StratGame/Skill.txt";
const char* const INVENTORY = "Strategic/Configs/StratGame/Equipment/Inventory.txt";
const char* const MISSION_ENVIR = "Strategic/Configs/StratGame/MissionEnvir.txt";
const char* const MISSION_TEMPLATE = "Strategic/Configs/StratGame/MissionTemplate.txt";
const char* const SHAPE = "Strategic/Configs/StratGame/Equipment/Shape.txt";
const char* const HARD_POINT = "Strategic/Configs/StratGame/Equipment/HardPoint.txt";
const char* const MODE = "Strategic/Configs/StratGame/Equipment/Mode.txt";
const char* const ARMOUR_SR = "Share/Configs/Units/Armour_sr.txt";
const char* const EVENT = "Strategic/Configs/StratGame/Event/Event.txt";
const char* const EVENT_WAV = "Strategic/Configs/StratGame/Event/EventWav.txt";
const char* const EVENT_VIDEO = "Strategic/Configs/StratGame/Event/EventVideo.txt";
const char* const PHASE = "Strategic/Configs/StratGame/Phase.txt";
const char* const DMG_TYPE = "Strategic/Configs/StratGame/Equipment/DmgType.txt";
const char* const CALIBER = "Strategic/Configs/StratGame/Equipment/Caliber.txt";
const char* const EQUIPMENT = "Strategic/Configs/StratGame/Equipment/Equipment.txt";
const char* const RES_EVENT = "Strategic/Configs/StratGame/Event/Res_Event.txt";
const char* const EXP_LEVEL = "Strategic/Configs/StratGame/Character/ExpLevel.txt";
const char* const EXPERIENCE = "Strategic/Configs/StratGame/Character/Experience.txt";
const char* const UNIT_STATE = "Share/Configs/Units/UnitState.txt";
const char* const ABILITY = "Share/Configs/Units/Trainings/Ability.txt";
const char* const TRAIN_ABIL = "Share/Configs/Units/Trainings/Train_Abil.txt";
const char* const TRAINING = "Share/Configs/Units/Trainings/Training.txt";
const char* const TRAIN_LEVEL = "Share/Configs/Units/Trainings/Train_Level.txt";
const char* const UNIT = "Share/Configs/Units/Unit.txt";
const char* const SQUAD = "Share/Configs/Units/Squad.txt";
const char* const SQUAD_UNIT = "Share/Configs/Units/Squad_Unit.txt";
const char* const UNIT_PHASE = "Share/Configs/Units/Unit_Phase.txt";
const char* const MISSION_ORIGIN = "Share/Configs/Missions/MissionOrigin.txt";
const char* const OBJECTIVE = "Share/Configs/Missions/Objective.txt";
const char* const ORIG_OBJECT = "Share/Configs/Missions/Orig_Object.txt";
const char* const OTRS = "Share/Configs/Units/Otrs.txt";
const char* const SITUATION = "Tactical/Configs/Exclamations/Situation.txt";
const char* const VOICE_TYPE = "Tactical/Configs/Exclamations/VoiceType.txt";
const char* const SOLDIER_VOICE = "Tactical/Configs/Exclamations/SoldierVoice.txt";
const char* const SITUATION_VOICE = "Tactical/Configs/Exclamations/Situation_Voice.txt";
const char* const ENEMY_SITUATION = "Tactical/Configs/Exclamations/EnemySituation.txt";
const char* const EN_SIT_S_RACE = "Tactical/Configs/Exclamations/EnSit_SRace.txt";
const char* const RESEARCH_ITEM = "Strategic/Configs/StratGame/Research/Research_Item.txt";
const char* const TUTORIAL = "Share/Configs/Tutorial/Tutorial.txt";
const char* const SOUND_MATERIAL = "Tactical/Configs/Sound/soundmaterial.txt";
const char* const TROOP_NAME = "Share/Configs/Units/TroopName.txt";
const char* const DIPLOMACY = "Strategic/Configs/StratGame/Diplomacy.txt";
const char* const CONSTANT = "Share/Configs/Constant.txt";
const char* const DET_TYPE = "Share/Configs/Units/DetType.txt";
const char* const DET_CONST = "Share/Configs/Units/Det_Const.txt";

// Asks for the file first when a file system is given, so a missing file returns MDS_NO_DIRECTION
// without the reader being started. A null file system skips the question and goes straight to
// LoadFile.
template <class Table>
int LoadTable(olk::CVirtualFileSystem* fs, const char* path, Table& table)
{
    if (fs && fs->FileExists(path) != 1)
        return MDS_NO_DIRECTION;
    return table.LoadFile(fs, path, CONFIG_CONTENT);
}

std::string Text(const olk::CAString& text)
{
    return text.c_str() ? text.c_str() : "";
}

template <class Rows>
bool HasName(const Rows& rows, const std::string& name)
{
    for (const auto& row : rows)
        if (Text(row.name) == name)
            return true;
    return false;
}

// Gives the position of the first row with this name, or -1. It is a position in the rows, not the
// row's id, and with duplicate names the later rows are never reached.
template <class Rows>
int IndexOf(const Rows& rows, const std::string& name)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (Text(rows[i].name) == name)
            return int(i);
    return -1;
}

// Collects the lines of dangling references.
class Referee
{
public:
    // "<table> \"<row>\": <field> \"<value>\" names no <target>"
    template <class Rows>
    void Require(const char* table, const std::string& row, const char* field, const olk::CAString& value,
                 const Rows& targets, const char* target)
    {
        // An empty value is looked up like any other, and so is told unless a target row has an
        // empty name. For example, an Actor "Guard" whose _head_name is "H9", with no such Head,
        // gives: Actor "Guard": _head_name "H9" names no Head.
        if (!HasName(targets, Text(value)))
            lines.push_back(std::string(table) + " \"" + row + "\": " + field + " \"" + Text(value) + "\" names no " +
                            target);
    }
    // The same for a field that may stay empty.
    template <class Rows>
    void Optional(const char* table, const std::string& row, const char* field, const olk::CAString& value,
                  const Rows& targets, const char* target)
    {
        if (!Text(value).empty())
            Require(table, row, field, value, targets, target);
    }

    // Public because DanglingReferences also adds its own lines, for rules that are not a plain
    // name lookup, and returns the whole list in the order the checks ran.
    std::vector<std::string> lines;
};

template <class Rows, class Record>
bool AnyOf(const Rows& rows, Record test)
{
    for (const auto& row : rows)
        if (test(row))
            return true;
    return false;
}

// The race code of a sub-race, through its Race row as the database links it; -1 when the race is
// not in the table (a reference that is told by itself).
int RaceCodeOf(const ShippedTables& t, const CSubRaceRecord& subRace)
{
    // The sub-race holds only the race's name. The position found in the Race table leads to the
    // row, and the row's raceCode is the number that a soldier's race is compared with; position
    // and code need not be equal.
    const int race = IndexOf(t.race.Records(), Text(subRace.raceName));
    return race < 0 ? -1 : t.race.Records()[size_t(race)].raceCode;
}

// The race whose humanoid bodies find no animation folders in a mission.
constexpr int RACE_WITHOUT_MISSION_ANIMATIONS = 9;

// The race and the sub-race class of the target a Kill phase makes: an Obelisk of the Starghosts.
constexpr int KILL_TARGET_RACE = 6;
// Compared with a row's subraceClass, not with its position or id. The check wants this class and
// the race code above on the same row, because a class match under another race would not be the
// target.
constexpr int KILL_TARGET_SUB_RACE = 16;

// The unit the game builds, in the cult's phase, for a squad member whose unit cannot be built.
const char* const STAND_IN_UNIT = "Fanatic_assault";

// Item services that know the items of the tables and nothing else: what a squad file's items are
// linked to while the check reads it, when no configuration database serves the items.
class TableItemServices : public IItemServices
{
public:
    // Keeps a reference to the Equipment rows instead of a copy, so the tables must outlive the
    // object and must not be reloaded while squad items point at the rows.
    explicit TableItemServices(const ShippedTables& t) : m_equipment(t.equipment.Records()) {}

    void Translate(olk::CLocString&, const char*) override {}
    // Gives one fixed index for every name, as does FindAbilityIndex, so the reader gets an answer
    // without any sound or ability table behind it. A name that does not exist cannot be noticed
    // through these two.
    int FindSoundType(const char*) override { return 15; }
    int FindAbilityIndex(const char*) override { return 1; }
    Equipment* FindEquipment(const char* name) override
    {
        const int index = IndexOf(m_equipment, name ? name : "");
        return EquipmentAt(index);
    }
    // The sign is tested before the cast to size_t, since -1 cast first would become a huge
    // number. The pointer leads into the table's own vector, so the caller must not delete it.
    Equipment* EquipmentAt(int index) override
    {
        // The reader links items to their rows without changing them.
        return index >= 0 && size_t(index) < m_equipment.size() ? const_cast<Equipment*>(&m_equipment[size_t(index)])
                                                                : nullptr;
    }
    bool LoadAllResources() override { return false; }
    int CreateSound(const char*) override { return 0; }
    void ReleaseSound(int) override {}
    BasicModelBase* LoadParticle(const char*) override { return nullptr; }
    void ReleaseParticle(BasicModelBase*) override {}
    BasicModelBase* LoadModel(const char*) override { return nullptr; }
    void ReleaseModel(BasicModelBase*) override {}

private:
    const std::vector<Equipment>& m_equipment;
};

// The squads that fight in missions: every squad an Otrs row names, but the empty one. Sorted.
std::set<std::string> FightingSquads(const ShippedTables& t)
{
    // A set, because several rows can name the same squad: each squad is then checked once and the
    // lines come out in name order.
    std::set<std::string> squads;
    for (const COtrsRecord& row : t.otrs.Records())
        for (const olk::CAString* name : {&row.friendSquadName, &row.foe1SquadName, &row.foe2SquadName}) {
            // A name without a Squad row is left out here; the Otrs check in DanglingReferences
            // tells it. For a row with friend "A", foe1 "B" and the empty squad as foe2, the set
            // gains "A" and "B".
            const int squad = IndexOf(t.squad.Records(), Text(*name));
            if (squad >= 0 && !t.squad.Records()[size_t(squad)].isNoSquad)
                squads.insert(Text(*name));
        }
    return squads;
}

} // namespace

const std::vector<std::string>& TableFiles()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order is that of the loads in LoadShippedTables.
    static const std::vector<std::string> files = {
        RACE, SUB_RACE, HEAD, ARM, LEG, ACTOR, RESOURCE, SKILL, INVENTORY, MISSION_ENVIR, MISSION_TEMPLATE, SHAPE,
        HARD_POINT, MODE, ARMOUR_SR, EVENT, EVENT_WAV, EVENT_VIDEO, PHASE, DMG_TYPE, CALIBER, EQUIPMENT, RES_EVENT,
        EXP_LEVEL, EXPERIENCE, UNIT_STATE, ABILITY, TRAIN_ABIL, TRAINING, TRAIN_LEVEL, UNIT, SQUAD, SQUAD_UNIT,
        UNIT_PHASE, MISSION_ORIGIN, OBJECTIVE, ORIG_OBJECT, OTRS, SITUATION, VOICE_TYPE, SOLDIER_VOICE,
        SITUATION_VOICE, ENEMY_SITUATION, EN_SIT_S_RACE, RESEARCH_ITEM, TUTORIAL, SOUND_MATERIAL, TROOP_NAME,
        DIPLOMACY, CONSTANT, DET_TYPE, DET_CONST};
    return files;
}

std::vector<std::string> LoadShippedTables(olk::CVirtualFileSystem* fs, ShippedTables& t)
{
    std::vector<std::string> failed;
    // Adds a line only for a result other than MDS_OK. The loads after a failed one still run, so
    // one call tells every table that failed, and the checks can still be run on the tables that
    // did load.
    auto note = [&](const char* path, int result) {
        if (result != MDS_OK)
            failed.push_back(std::string(path) + ": record error " + std::to_string(result));
    };
    note(RACE, LoadTable(fs, RACE, t.race));
    note(SUB_RACE, LoadTable(fs, SUB_RACE, t.subRace));
    note(HEAD, LoadTable(fs, HEAD, t.head));
    note(ARM, LoadTable(fs, ARM, t.arm));
    note(LEG, LoadTable(fs, LEG, t.leg));
    note(ACTOR, LoadTable(fs, ACTOR, t.actor));
    note(RESOURCE, LoadTable(fs, RESOURCE, t.resource));
    note(SKILL, LoadTable(fs, SKILL, t.skill));
    note(INVENTORY, LoadTable(fs, INVENTORY, t.inventory));
    note(MISSION_ENVIR, LoadTable(fs, MISSION_ENVIR, t.missionEnvir));
    note(MISSION_TEMPLATE, LoadTable(fs, MISSION_TEMPLATE, t.missionTemplate));
    note(SHAPE, LoadTable(fs, SHAPE, t.shape));
    note(HARD_POINT, LoadTable(fs, HARD_POINT, t.hardPoint));
    note(MODE, LoadTable(fs, MODE, t.mode));
    note(ARMOUR_SR, LoadTable(fs, ARMOUR_SR, t.armourSr));
    note(EVENT, LoadTable(fs, EVENT, t.event));
    note(EVENT_WAV, LoadTable(fs, EVENT_WAV, t.eventWav));
    note(EVENT_VIDEO, LoadTable(fs, EVENT_VIDEO, t.eventVideo));
    note(PHASE, LoadTable(fs, PHASE, t.phase));
    note(DMG_TYPE, LoadTable(fs, DMG_TYPE, t.dmgType));
    note(CALIBER, LoadTable(fs, CALIBER, t.caliber));
    note(EQUIPMENT, LoadTable(fs, EQUIPMENT, t.equipment));
    note(RES_EVENT, LoadTable(fs, RES_EVENT, t.resEvent));
    note(EXP_LEVEL, LoadTable(fs, EXP_LEVEL, t.expLevel));
    note(EXPERIENCE, LoadTable(fs, EXPERIENCE, t.experience));
    note(UNIT_STATE, LoadTable(fs, UNIT_STATE, t.unitState));
    note(ABILITY, LoadTable(fs, ABILITY, t.ability));
    note(TRAIN_ABIL, LoadTable(fs, TRAIN_ABIL, t.trainAbil));
    note(TRAINING, LoadTable(fs, TRAINING, t.training));
    note(TRAIN_LEVEL, LoadTable(fs, TRAIN_LEVEL, t.trainLevel));
    note(UNIT, LoadTable(fs, UNIT, t.unit));
    note(SQUAD, LoadTable(fs, SQUAD, t.squad));
    note(SQUAD_UNIT, LoadTable(fs, SQUAD_UNIT, t.squadUnit));
    note(UNIT_PHASE, LoadTable(fs, UNIT_PHASE, t.unitPhase));
    note(MISSION_ORIGIN, LoadTable(fs, MISSION_ORIGIN, t.missionOrigin));
    note(OBJECTIVE, LoadTable(fs, OBJECTIVE, t.objective));
    note(ORIG_OBJECT, LoadTable(fs, ORIG_OBJECT, t.origObject));
    note(OTRS, LoadTable(fs, OTRS, t.otrs));
    note(SITUATION, LoadTable(fs, SITUATION, t.situation));
    note(VOICE_TYPE, LoadTable(fs, VOICE_TYPE, t.voiceType));
    note(SOLDIER_VOICE, LoadTable(fs, SOLDIER_VOICE, t.soldierVoice));
    note(SITUATION_VOICE, LoadTable(fs, SITUATION_VOICE, t.situationVoice));
    note(ENEMY_SITUATION, LoadTable(fs, ENEMY_SITUATION, t.enemySituation));
    note(EN_SIT_S_RACE, LoadTable(fs, EN_SIT_S_RACE, t.enSitSRace));
    note(RESEARCH_ITEM, LoadTable(fs, RESEARCH_ITEM, t.researchItem));
    note(TUTORIAL, LoadTable(fs, TUTORIAL, t.tutorial));
    note(SOUND_MATERIAL, LoadTable(fs, SOUND_MATERIAL, t.soundMaterial));
    note(TROOP_NAME, LoadTable(fs, TROOP_NAME, t.troopName));
    note(DIPLOMACY, LoadTable(fs, DIPLOMACY, t.diplomacy));
    note(CONSTANT, LoadTable(fs, CONSTANT, t.constant));
    note(DET_TYPE, LoadTable(fs, DET_TYPE, t.detType));
    note(DET_CONST, LoadTable(fs, DET_CONST, t.detConst));
    return failed;
}

// Builds the paths of the sounds that the tables promise, without looking for them;
// DanglingReferences does that. The first part joins a situation with the soldier voices of its
// voice type, the second an enemy situation with a sub-race. A path is listed again when two joins
// lead to it.
std::vector<std::string> ExclamationFiles(const ShippedTables& t)
{
    std::vector<std::string> files;
    char path[1024];
    const auto& situations = t.situation.Records();
    const auto& voiceTypes = t.voiceType.Records();
    for (const CSituationVoiceRecord& row : t.situationVoice.Records()) {
        // A row whose situation or voice type does not resolve promises no files.
        // DanglingReferences tells such a row from its own Situation_Voice check.
        const int s = IndexOf(situations, Text(row.situationName));
        const int type = IndexOf(voiceTypes, Text(row.voicetypeName));
        if (s < 0 || type < 0)
            continue;
        for (const CSoldierVoiceRecord& voice : t.soldierVoice.Records()) {
            // Both sides are compared as positions in the VoiceType table. Since type is at least
            // 0 here, a soldier voice with an unknown voice type gives -1 and never matches.
            if (IndexOf(voiceTypes, Text(voice.voicetypeName)) != type)
                continue;
            // The variants are numbered from 0, so count 3 with voice sign "ab" and situation sign
            // "hit" gives ab_hit_0.wav, ab_hit_1.wav and ab_hit_2.wav. A count of 0 gives no file.
            for (int j = 0; j < row.count; ++j) {
                std::snprintf(path, sizeof path, "%s/%s_%s_%d.wav", "Share/Sound/Wavs/Exclamation",
                              Text(voice.sign).c_str(), Text(situations[size_t(s)].sign).c_str(), j);
                files.push_back(path);
            }
        }
    }
    const auto& enemySituations = t.enemySituation.Records();
    const auto& subRaces = t.subRace.Records();
    for (const CEnSitSRaceRecord& row : t.enSitSRace.Records()) {
        const int e = IndexOf(enemySituations, Text(row.ensitName));
        const int r = IndexOf(subRaces, Text(row.subraceName));
        if (e < 0 || r < 0)
            continue;
        const CSubRaceRecord& subRace = subRaces[size_t(r)];
        const CEnemySituationRecord& situation = enemySituations[size_t(e)];
        // The sub-race's signmutant is a flag, the situation's signmutant is a text: the flag
        // picks which of the situation's two signs goes into the file name.
        const std::string sign = Text(subRace.signmutant != 0 ? situation.signmutant : situation.sign);
        for (int j = 0; j < row.count; ++j) {
            // The exclamId is padded to two digits: id 7 with sign "dead" and j 0 gives
            // E07_dead_0.wav, while id 12 gives E12_dead_0.wav.
            std::snprintf(path, sizeof path, "%s/E%02d_%s_%d.wav", "Share/Sound/Wavs/ExclamEnemy", subRace.exclamId,
                          sign.c_str(), j);
            files.push_back(path);
        }
    }
    return files;
}

std::vector<std::string> DanglingReferences(const ShippedTables& t, olk::CVirtualFileSystem* fs)
{
    Referee ref;
    const auto& races = t.race.Records();
    const auto& subRaces = t.subRace.Records();
    const auto& equipment = t.equipment.Records();
    for (const CSubRaceRecord& row : subRaces) {
        const std::string name = Text(row.name);
        ref.Require("SubRace", name, "_race_name", row.raceName, races, "Race");
        ref.Require("SubRace", name, "_base_armour_name", row.baseArmourName, equipment, "Equipment");
        // A body with separate parts needs at least one of each part made for it.
        auto partOf = [&](const auto& parts) {
            // Works for Head, Arm and Leg rows alike, as each has a subraceName. It asks the
            // reverse of the usual question: not whether this row's reference exists, but whether
            // some part refers back to this row.
            return AnyOf(parts, [&](const auto& part) { return Text(part.subraceName) == name; });
        };
        if (row.head && !partOf(t.head.Records()))
            ref.lines.push_back("SubRace \"" + name + "\": head 1 but no Head names it");
        if (row.arm && !partOf(t.arm.Records()))
            ref.lines.push_back("SubRace \"" + name + "\": arm 1 but no Arm names it");
        if (row.leg && !partOf(t.leg.Records()))
            ref.lines.push_back("SubRace \"" + name + "\": leg 1 but no Leg names it");
    }
    for (const CHeadRecord& row : t.head.Records())
        ref.Require("Head", Text(row.name), "_subrace_name", row.subraceName, subRaces, "SubRace");
    for (const CArmRecord& row : t.arm.Records())
        ref.Require("Arm", Text(row.name), "_subrace_name", row.subraceName, subRaces, "SubRace");
    for (const CLegRecord& row : t.leg.Records())
        ref.Require("Leg", Text(row.name), "_subrace_name", row.subraceName, subRaces, "SubRace");
    for (const CActorRecord& row : t.actor.Records()) {
        const std::string name = Text(row.name);
        // The arms, legs and right hand may be left empty, while the sub-race, head and body must
        // each name a row.
        ref.Optional("Actor", name, "arms", row.arms, t.arm.Records(), "Arm");
        ref.Optional("Actor", name, "legs", row.legs, t.leg.Records(), "Leg");
        ref.Require("Actor", name, "_subrace_name", row.subraceName, subRaces, "SubRace");
        ref.Require("Actor", name, "_head_name", row.headName, t.head.Records(), "Head");
        ref.Require("Actor", name, "_body_name", row.bodyName, equipment, "Equipment");
        ref.Optional("Actor", name, "_right_hand_name", row.rightHandName, equipment, "Equipment");
    }
    for (const CArmourSrRecord& row : t.armourSr.Records()) {
        const std::string name = Text(row.armourName) + "/" + Text(row.subraceName);
        ref.Require("Armour_sr", name, "_armour_name", row.armourName, equipment, "Equipment");
        ref.Require("Armour_sr", name, "_subrace_name", row.subraceName, subRaces, "SubRace");
    }
    for (const CTroopNameRecord& row : t.troopName.Records())
        ref.Require("TroopName", Text(row.name), "_subrace_name", row.subraceName, subRaces, "SubRace");
    for (const CMissionEnvirRecord& row : t.missionEnvir.Records()) {
        ref.Require("MissionEnvir", Text(row.name), "_race_name", row.raceName, races, "Race");
        ref.Require("MissionEnvir", Text(row.name), "_resource_name", row.resourceName, t.resource.Records(),
                    "Resource");
    }
    for (const CMissionTemplateRecord& row : t.missionTemplate.Records())
        ref.Require("MissionTemplate", Text(row.name), "_missionenvir_name", row.missionEnvirName,
                    t.missionEnvir.Records(), "MissionEnvir");
    for (const CEventWavRecord& row : t.eventWav.Records()) {
        ref.Require("EventWav", Text(row.name), "_event_name", row.eventName, t.event.Records(), "Event");
        ref.Require("EventWav", Text(row.name), "_speaker_name", row.speakerName, t.actor.Records(), "Actor");
        if (fs && fs->FileExists(Text(row.file).c_str()) != 1)
            ref.lines.push_back("EventWav \"" + Text(row.name) + "\": file \"" + Text(row.file) + "\" is not in the data");
    }
    for (const CEventVideoRecord& row : t.eventVideo.Records())
        ref.Require("EventVideo", Text(row.name), "_event_name", row.eventName, t.event.Records(), "Event");
    for (const CResEventRecord& row : t.resEvent.Records())
        ref.Require("Res_Event", Text(row.researchName), "_event_name", row.eventName, t.event.Records(), "Event");
    for (const CUnitRecord& row : t.unit.Records())
        ref.Require("Unit", Text(row.name), "_subrace_name", row.subraceName, subRaces, "SubRace");
    for (const CSquadUnitRecord& row : t.squadUnit.Records()) {
        const std::string name = Text(row.squadName) + "/" + Text(row.unitName);
        ref.Require("Squad_Unit", name, "_squad_name", row.squadName, t.squad.Records(), "Squad");
        ref.Require("Squad_Unit", name, "_unit_name", row.unitName, t.unit.Records(), "Unit");
    }
    // Each unit definition is read once for each sub-race that uses it.
    std::map<std::string, std::string> definitions;
    for (const CUnitPhaseRecord& row : t.unitPhase.Records()) {
        const std::string name = Text(row.unitName) + "/" + Text(row.phaseName);
        ref.Require("Unit_Phase", name, "_unit_name", row.unitName, t.unit.Records(), "Unit");
        ref.Require("Unit_Phase", name, "_phase_name", row.phaseName, t.phase.Records(), "Phase");
        const std::string file = Text(row.equipcfg);
        if (file.empty()) {
            ref.lines.push_back("Unit_Phase \"" + name + "\": equipcfg names no unit definition");
            continue;
        }
        const int unit = IndexOf(t.unit.Records(), Text(row.unitName));
        // The definition is checked against the sub-race of the row's unit, reached through the
        // Unit table. If either step finds no row, the definition is not read; the lost name is
        // told by the Unit_Phase or the Unit check.
        const int subRace = unit < 0 ? -1 : IndexOf(subRaces, Text(t.unit.Records()[size_t(unit)].subraceName));
        if (!fs || subRace < 0)
            continue;
        // The verdict depends on the file and on the sub-race, so both make the key: one file used
        // by units of sub-races 2 and 5 is read twice, while ten units of sub-race 2 share one
        // reading. The newline keeps the path and the number apart.
        const std::string key = file + "\n" + std::to_string(subRace);
        if (!definitions.count(key))
            definitions[key] = CheckUnitDefinition(t, fs, file, &subRaces[size_t(subRace)]);
        // The stored verdict is empty when nothing is wrong. Otherwise every Unit_Phase row that
        // uses the definition repeats it, so each affected unit and phase is named.
        if (!definitions[key].empty())
            ref.lines.push_back("Unit_Phase \"" + name + "\": equipcfg \"" + file + "\": " + definitions[key]);
    }
    // A squad that fights holds units, and each of its units, and each unit that an objective
    // brings (the hostages and the legendary ones), can be built in every phase of the campaign.
    std::set<std::string> built;
    // Gathers the member units of all fighting squads in built, which later steps extend and then
    // hold against every phase. A squad that Squad_Unit fills but no Otrs row names is not looked
    // at here.
    for (const std::string& squad : FightingSquads(t)) {
        bool members = false;
        for (const CSquadUnitRecord& member : t.squadUnit.Records())
            if (Text(member.squadName) == squad) {
                members = true;
                built.insert(Text(member.unitName));
            }
        if (!members)
            ref.lines.push_back("Squad \"" + squad + "\": an Otrs row names it but no Squad_Unit row fills it");
    }
    // A squad member of a race that has no animations in a mission would stand there without a
    // body: the squads that fight hold humans, Wargots and their creatures.
    for (const std::string& squad : FightingSquads(t))
        for (const CSquadUnitRecord& member : t.squadUnit.Records()) {
            const int unit = Text(member.squadName) == squad ? IndexOf(t.unit.Records(), Text(member.unitName)) : -1;
            const int subRace = unit < 0 ? -1 : IndexOf(subRaces, Text(t.unit.Records()[size_t(unit)].subraceName));
            if (subRace >= 0 && RaceCodeOf(t, subRaces[size_t(subRace)]) == RACE_WITHOUT_MISSION_ANIMATIONS)
                ref.lines.push_back("Squad \"" + squad + "\": unit \"" + Text(member.unitName) + "\" is of race " +
                                    std::to_string(RACE_WITHOUT_MISSION_ANIMATIONS) +
                                    ", which has no animations in a mission");
        }
    // Every phase row is a phase of the campaign; the game builds units by phase number in two
    // phases whatever the table's order: the opening mission's and the one of the unit it builds
    // for a squad member that cannot be built.
    for (const CPhaseRecord& phase : t.phase.Records())
        if (phase.phaseCode == PHASE_NONE)
            ref.lines.push_back("Phase \"" + Text(phase.name) + "\": the name is no phase of the campaign");
    for (const PhaseCode wanted : {PHASE_LAPUTA, PHASE_CULTIST})
        if (!AnyOf(t.phase.Records(), [&](const CPhaseRecord& phase) { return phase.phaseCode == wanted; }))
            ref.lines.push_back("Phase: no row of phase " + std::to_string(int(wanted)) + " (\"" +
                                (wanted == PHASE_LAPUTA ? "Laputa" : "Cultist") + "\"), in which the game builds units");
    // The target a Kill phase makes is built by number: the race code and the sub-race class.
    if (!AnyOf(t.race.Records(), [](const CRaceRecord& race) { return race.raceCode == KILL_TARGET_RACE; }))
        ref.lines.push_back("Race: no row of race " + std::to_string(KILL_TARGET_RACE) +
                            ", the race of the target a Kill phase makes");
    if (!AnyOf(subRaces, [&](const CSubRaceRecord& row) {
            return row.subraceClass == KILL_TARGET_SUB_RACE && RaceCodeOf(t, row) == KILL_TARGET_RACE;
        }))
        ref.lines.push_back("SubRace: no row of class " + std::to_string(KILL_TARGET_SUB_RACE) +
                            " of race " + std::to_string(KILL_TARGET_RACE) + ", the target a Kill phase makes");
    // When the row exists the unit joins built, so it too needs a definition in each phase.
    if (!HasName(t.unit.Records(), STAND_IN_UNIT))
        ref.lines.push_back(std::string("Unit: no row \"") + STAND_IN_UNIT +
                            "\", the unit the game builds for a squad member that cannot be built");
    else
        built.insert(STAND_IN_UNIT);
    for (const CUnitRecord& unit : t.unit.Records())
        if (Text(unit.aitypeName) == "Hostage" || Text(unit.aitypeName) == "Legendary")
            built.insert(Text(unit.name));
    for (const std::string& unit : built) {
        if (!HasName(t.unit.Records(), unit))
            continue;   // told with the Squad_Unit row
        // Each unit is paired with each phase, and each pair needs a Unit_Phase row: with 5 phases
        // and rows for 4 of them, the unit gets one line for the fifth. An empty Phase table gives
        // no pairs and no lines.
        for (const CPhaseRecord& phase : t.phase.Records())
            if (!AnyOf(t.unitPhase.Records(), [&](const CUnitPhaseRecord& row) {
                    return Text(row.unitName) == unit && Text(row.phaseName) == Text(phase.name);
                }))
                ref.lines.push_back("Unit \"" + unit + "\": no Unit_Phase row gives it a definition in phase \"" +
                                    Text(phase.name) + "\"");
    }
    for (const COrigObjectRecord& row : t.origObject.Records()) {
        const std::string name = Text(row.originName) + "/" + Text(row.objectiveName);
        ref.Require("Orig_Object", name, "_origin_name", row.originName, t.missionOrigin.Records(), "MissionOrigin");
        ref.Require("Orig_Object", name, "_objective_name", row.objectiveName, t.objective.Records(), "Objective");
    }
    for (const COtrsRecord& row : t.otrs.Records()) {
        const std::string name = Text(row.originName) + "/" + Text(row.envirTypeName) + "/" + Text(row.raceName);
        ref.Require("Otrs", name, "_origin_name", row.originName, t.missionOrigin.Records(), "MissionOrigin");
        ref.Require("Otrs", name, "_race_name", row.raceName, races, "Race");
        // The three squad fields are required, so a side without a squad is written as the name of
        // a Squad row marked isNoSquad; a field left empty is normally told as a lost name.
        ref.Require("Otrs", name, "_friend_squad_name", row.friendSquadName, t.squad.Records(), "Squad");
        ref.Require("Otrs", name, "_foe1_squad_name", row.foe1SquadName, t.squad.Records(), "Squad");
        ref.Require("Otrs", name, "_foe2_squad_name", row.foe2SquadName, t.squad.Records(), "Squad");
    }
    for (const CSoldierVoiceRecord& row : t.soldierVoice.Records()) {
        ref.Require("SoldierVoice", Text(row.name), "_subrace_name", row.subraceName, subRaces, "SubRace");
        ref.Require("SoldierVoice", Text(row.name), "_voicetype_name", row.voicetypeName, t.voiceType.Records(),
                    "VoiceType");
    }
    for (const CSituationVoiceRecord& row : t.situationVoice.Records()) {
        const std::string name = std::to_string(row.id);
        ref.Require("Situation_Voice", name, "_situation_name", row.situationName, t.situation.Records(), "Situation");
        ref.Require("Situation_Voice", name, "_voicetype_name", row.voicetypeName, t.voiceType.Records(), "VoiceType");
    }
    for (const CEnSitSRaceRecord& row : t.enSitSRace.Records()) {
        const std::string name = std::to_string(row.id);
        ref.Require("EnSit_SRace", name, "_ensit_name", row.ensitName, t.enemySituation.Records(), "EnemySituation");
        ref.Require("EnSit_SRace", name, "_subrace_name", row.subraceName, subRaces, "SubRace");
    }
    for (const CResearchItemRecord& row : t.researchItem.Records())
        ref.Require("Research_Item", Text(row.resItemName), "_equip_item_name", row.equipItemName, equipment,
                    "Equipment");
    for (const Equipment& item : equipment)
        if (item.armour)
            ref.Require("Equipment", Text(item.name), "sound_material", item.armour->soundMaterialName,
                        t.soundMaterial.Records(), "soundmaterial");
    // Every item's shape is a row of the Shape table (counted from 0) whose size, in half squares,
    // gives the item at least one whole square each way, and the item's squares fit the grid of some
    // slot that takes it, so that its picture lies on the slot's squares (the mouse bag and the
    // ground take anything whatever its size).
    const auto& shapes = t.shape.Records();
    for (const Equipment& row : equipment) {
        const std::string name = "Equipment \"" + Text(row.name) + "\": ";
        // The sign is tested first because size_t would turn a negative shape into a huge number.
        // With 10 rows the shapes 0 to 9 pass and 10 is told. The continue is needed, as the next
        // step indexes the table with this number.
        if (row.shape < 0 || size_t(row.shape) >= shapes.size()) {
            ref.lines.push_back(name + "shape " + std::to_string(row.shape) + " is no row of the Shape table (" +
                                std::to_string(shapes.size()) + " rows, counted from 0)");
            continue;
        }
        const CShapeRecord& shape = shapes[size_t(row.shape)];
        // Whole squares are half squares divided by 2 with the remainder dropped: 4x6 gives 2x3,
        // 3x2 gives 1x1, and 1x4 gives a width of 0 and is told as covering no whole square.
        const int width = shape.xSize / 2, height = shape.ySize / 2;
        if (width < 1 || height < 1) {
            ref.lines.push_back(name + "shape \"" + Text(shape.name) + "\" of " + std::to_string(shape.xSize) + "x" +
                                std::to_string(shape.ySize) + " half squares covers no whole square");
            continue;
        }
        // A temporary item on the table row, made only so that a slot's Accepts can be asked about
        // it. The constructor is handed a non-const row, hence the cast.
        CItem item(const_cast<Equipment*>(&row), width, height);
        bool fits = false;
        for (const CInventory& inventory : t.inventory.Records())
            for (const CEquipSlot& slot : inventory.slots) {
                // Once a fit is found the remaining slots are passed over, as one is enough. The
                // mouse bag and the ground are left out because their taking the item would prove
                // nothing about its size.
                if (fits || slot.type == SLOT_MOUSE_BAG || slot.type == SLOT_GROUND || !slot.Accepts(&item))
                    continue;
                int columns = 0, rows = 0;
                slot.GetGridSize(columns, rows);
                // Tries every square of the grid as the item's place until one fits. A slot with a
                // grid of 0 columns or rows tries none and leaves fits false.
                for (int y = 0; y < rows && !fits; ++y)
                    for (int x = 0; x < columns && !fits; ++x)
                        fits = slot.FitsAt(x, y, width, height, -1);
            }
        if (!fits)
            ref.lines.push_back(name + "its shape \"" + Text(shape.name) + "\" fits the grid of no slot that takes it");
    }
    // The spaceship's inventory holds a slot for each module kind of the construction screen's grid,
    // and the equipment a module of each kind that goes into them.
    constexpr int SHIP_INVENTORY = 11, FIRST_SHIP_SLOT = 33, LAST_SHIP_SLOT = 38;
    // One line is enough when the whole template is missing; the six slots 33 to 38 are asked for
    // only when there is an inventory to hold them.
    if (const CInventory* ship = t.inventory.FindById(SHIP_INVENTORY)) {
        for (int kind = FIRST_SHIP_SLOT; kind <= LAST_SHIP_SLOT; ++kind)
            if (!ship->HasSlot(kind))
                ref.lines.push_back(std::string("Inventory \"Spaceship\": no slot \"") + GetSlotName(kind) +
                                    "\", which the ship's modules are fitted into");
    } else {
        ref.lines.push_back("Inventory: no template \"Spaceship\", the spaceship's inventory");
    }
    const char* const MODULE_CLASSES[] = {"NMSLiving", "NMSStore", "NMSEngine", "NMSControl"};
    // The class numbers 16 to 19 index the names from 0, so 16 is "NMSLiving" and 19 is
    // "NMSControl". The loop bounds and the array have to change together, or the subtraction runs
    // past the array's end.
    for (int moduleClass = 16; moduleClass <= 19; ++moduleClass)
        if (!AnyOf(equipment, [&](const Equipment& item) { return item.slotClass == moduleClass; }))
            ref.lines.push_back(std::string("Equipment: no module of the slot class \"") +
                                MODULE_CLASSES[moduleClass - 16] + "\", which the spaceship is built of");
    // Each missing path gets its own line, and a path that ExclamationFiles lists twice is told
    // twice. Without a file system the list is not even built.
    if (fs)
        for (const std::string& file : ExclamationFiles(t))
            if (fs->FileExists(file.c_str()) != 1)
                ref.lines.push_back("exclamation sound \"" + file + "\" is not in the data");
    return ref.lines;
}

// Lists the section and key of each text that the tables call for, numbered by the ids of their
// rows, and then two fixed lists of keys. It does not check that the texts exist, and it drops no
// duplicates.
std::vector<TextKey> LocalisedKeys(const ShippedTables& t)
{
    std::vector<TextKey> keys;
    auto numbered = [&](const char* section, int id, std::initializer_list<const char*> kinds) {
        char key[64];
        for (const char* kind : kinds) {
            // The id is padded to three digits: id 7 with NAME gives 007::NAME, and id 1234 gives
            // 1234::NAME.
            std::snprintf(key, sizeof key, "%03d::%s", id, kind);
            keys.push_back({section, key});
        }
    };
    for (const CRaceRecord& row : t.race.Records())
        numbered("Race", row.id, {"NAME", "PLURAL"});
    for (const CSubRaceRecord& row : t.subRace.Records())
        numbered("Subrace", row.id, {"NAME", "DESCRIPTION"});
    for (const CActorRecord& row : t.actor.Records())
        numbered("Actor", row.id, {"NAME"});
    for (const CModeRecord& row : t.mode.Records())
        numbered("Mode", row.id, {"NAME", "TOOLTIP", "CAPTION"});
    for (const CAbilityRecord& row : t.ability.Records())
        numbered("Ability", row.id, {"NAME", "TOOLTIP", "DESCRIPTION"});
    for (const CTrainingRecord& row : t.training.Records())
        numbered("Training", row.id, {"NAME"});
    for (const Equipment& row : t.equipment.Records())
        numbered("Equipment", row.id, {"NAME", "SHORT_NAME", "SHORT_DESCRIPTION"});
    for (const CObjectiveRecord& row : t.objective.Records())
        numbered("Objective", row.id, {"TEXT", "FAIL"});
    // A briefing is numbered origin id x 100 + objective id, plus 50 for the second variant.
    for (const COrigObjectRecord& row : t.origObject.Records()) {
        const int origin = IndexOf(t.missionOrigin.Records(), Text(row.originName));
        const int objective = IndexOf(t.objective.Records(), Text(row.objectiveName));
        // An objective link that lost either name has no number and so no briefing key; the
        // Orig_Object check in DanglingReferences tells it.
        if (origin < 0 || objective < 0)
            continue;
        // Origin id 3 with objective id 12 gives 312, and 362 for the second variant. The numbers
        // stay apart as long as objective ids are below 50: an objective 62 of the same origin
        // would also give 362.
        const int number = t.missionOrigin.Records()[size_t(origin)].id * 100 + t.objective.Records()[size_t(objective)].id;
        numbered("Briefing", number, {"BRIEFING"});
        numbered("Briefing", number + 50, {"BRIEFING"});
    }
    // The briefing of each origin, in its two variants (a second enemy or not).
    for (const CMissionOriginRecord& row : t.missionOrigin.Records())
        numbered("MissionOrigin", row.id, {"BRIEFING1", "BRIEFING2"});
    for (const CTroopNameRecord& row : t.troopName.Records())
        numbered("TroopName", row.id, {"NAME", "SIGN"});
    for (const SubTutorial& row : t.tutorial.Topics())
        numbered("Tutorial", row.id, {"TEXT"});
    // These keys belong to no table row and so are listed by hand, like those of the next list; a
    // key that is not written here is not covered.
    for (const char* key : {"ID_LEVEL_AWFUL", "ID_LEVEL_POOR", "ID_LEVEL_AVERAGE", "ID_LEVEL_GOOD", "ID_LEVEL_VERY_GOOD",
                            "ID_LEVEL_EXCELLENT", "ID_LEVEL_HEROIC", "ID_LEVEL_SUPER_HEROIC", "ID_TIP_TRAIN_01",
                            "ID_TIP_TRAIN_02", "ID_TIP_TRAIN_03", "ID_DISABILITY_NONE", "ID_DISABILITY_TIME",
                            "ID_DISABILITY_TRAINING", "ID_TIME_SHORT", "ID_NO_AMMO_TOOLTIP"})
        keys.push_back({"TeamManagementWnd", key});
    for (const char* key :
         {"ID_LOAD_CREATING_GAME", "ID_LOAD_CREATING_SHARED_DATA", "ID_LOAD_CREATING_STRATEGIC_GAME",
          "ID_LOAD_CREATING_TACTICAL_GAME", "ID_LOAD_CREATING_TACTICAL_MANAGERS", "ID_LOAD_CREATING_TACTICAL_WINDOWS",
          "ID_LOAD_CREATING_UNITS", "ID_LOAD_CREATING_BASE_SCENE_NODES", "ID_LOAD_CREATING_BASE_VIEW_SCENES",
          "ID_LOAD_ADDING_LANDING_CAPSULE", "ID_LOAD_BUILDING_GEOSPHERE_STRUCTURES",
          "ID_LOAD_COUNTING_COLLISION_STRUCTURES", "ID_LOAD_COUNTING_PASSABILITY", "ID_LOAD_FINILIZING_GEOSPHERE_SCENE",
          "ID_LOAD_GENERATING_DEPLOYMENT", "ID_LOAD_GENERATING_MINIMAP", "ID_LOAD_INITIALIZING_GEOSPHERE_SCENE",
          "ID_LOAD_INITIALIZING_LAPUTA_SCENE", "ID_LOAD_LOADING_ALL_DONE", "ID_LOAD_LOADING_BASES_CONFIGS",
          "ID_LOAD_LOADING_GEOSPHERE_CONFIGS", "ID_LOAD_LOADING_GEOSPHERE_INTERFACE",
          "ID_LOAD_LOADING_HUMANOID_SKELETONS", "ID_LOAD_LOADING_NODE_INFO_TREE", "ID_LOAD_LOADING_PLATFORMS",
          "ID_LOAD_LOADING_SHAPES", "ID_LOAD_LOADING_TACTICAL_SCENE", "ID_LOAD_UPDATING_AUXILIARY_STRUCTURES"})
        keys.push_back({"LOADING_MESSAGES", key});
    return keys;
}

// Reads one squad file and gives the first thing wrong with it, or empty text when nothing is. The
// steps go from coarse to fine: the file exists, the reader takes it, each soldier is of the right
// sub-race, has an inventory and holds known items, and at least one soldier is there. With a null
// subRace the race test is left out.
std::string CheckUnitDefinition(const ShippedTables& t, olk::CVirtualFileSystem* fs, const std::string& path,
                                const CSubRaceRecord* subRace)
{
    // A null file system is treated as a missing file here, not as the global archive.
    // DanglingReferences calls this only when it has one.
    if (!fs || fs->FileExists(path.c_str()) != 1)
        return "the file is not in the data";
    // Without the game's item services the items are linked to the rows of the tables.
    TableItemServices tableItems(t);
    // Remembered because the services are shared by the whole program: if some are already
    // installed they are used and left in place, and only the object put in here is taken away
    // again.
    IItemServices* installed = GetItemServices();
    // tableItems is local, so leaving it installed would leave a dangling pointer behind. There
    // must be no return between here and the reset at the end.
    if (!installed)
        SetItemServices(&tableItems);
    CSquad squad;
    squad.ownUnits = true;
    int result = 0;
    {
        // The inner block ends this scope object right after the read, so it covers the reader and
        // nothing else. result is declared outside to outlive it.
        olk::CAssertReturnScope returning;
        result = LoadRecordFile(fs, olk::CAString(path.c_str()), squad, lsmState);
    }
    std::string why;
    // A refused file ends the inspection: the loop below runs only while why is empty, but the
    // clean-up at the end still takes place.
    if (result != 0)
        why = "the squad reader refused it (record error " + std::to_string(result) + ")";
    int soldiers = 0;
    for (int slot = 0; slot < CSquad::SLOT_COUNT && why.empty(); ++slot) {
        // slots can be shorter than SLOT_COUNT, so the size is tested before the access. A missing
        // or null slot is passed over and not counted, yet the message numbers by slot: one
        // soldier alone in the third slot is "soldier 3".
        const CStratUnit* soldier = squad.slots.size() > size_t(slot) ? squad.slots[size_t(slot)] : nullptr;
        if (!soldier)
            continue;
        ++soldiers;
        const std::string who = "soldier " + std::to_string(slot + 1);
        const CCharacter* character = soldier->GetCharacter();
        const int race = subRace ? RaceCodeOf(t, *subRace) : -1;
        // The race is compared only when its code is known, as a lost race name is told by the
        // SubRace check; the sub-race class needs no such condition. The branches form a chain, so
        // items are looked at only for a soldier that passed the first two tests, and why keeps
        // the first unknown item.
        if (subRace && character &&
            ((race >= 0 && character->race != race) || character->subRace != subRace->subraceClass))
            why = who + " is of race " + std::to_string(character->race) + " and sub-race class " +
                  std::to_string(character->subRace) + ", not a \"" + Text(subRace->name) + "\"";
        else if (!soldier->GetInventory())
            why = who + " has no inventory";
        else
            for (const CEquipSlot& slotOfItems : soldier->GetInventory()->slots)
                for (const InventoryItem& entry : slotOfItems.entries)
                    if (why.empty() && entry.item && !HasName(t.equipment.Records(), Text(entry.item->definitionName)))
                        why = who + " holds \"" + Text(entry.item->definitionName) + "\", which names no Equipment";
    }
    // Asked last and only if nothing was found before, so a refused file is not also told as
    // empty.
    if (why.empty() && soldiers == 0)
        why = "it holds no soldier";
    // why holds its own copies of the names, so the units can go. They are deleted while the item
    // services are still installed, so that anything they ask for on the way out is still
    // answered.
    squad.DeleteUnits();
    if (!installed)
        SetItemServices(nullptr);
    return why;
}

} // namespace datacheck
