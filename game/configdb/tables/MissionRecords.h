#pragma once

// Rows of the mission tables: mission environments, their scene templates with up to three phases,
// mission origins and objective kinds with their codes, the objectives of an origin, and the
// squads of a mission by origin, environment type and race.

#include "game/configdb/core/ConfigLookup.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <vector>

class CMDSStream;

class CMissionEnvirRecord
{
public:
    static constexpr const char* TABLE_NAME = "MissionEnvir";
    static constexpr const char* LIST_NAME = "ListOfMissionEnvir";
    static constexpr const char* RECORD_KEY = "SubMissionEnvir";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1, after a table read without error: every row's environment
    // type from its type name.
    static void OnTableLoaded(std::vector<CMissionEnvirRecord>& rows, int passMask);

    int id = -1;
    olk::CAString name;
    olk::CAString typeName;
    olk::CAString raceName;
    olk::CAString resourceName;

    int envirType = 9;      // derived from "_type_name"
    int resourceKind = 0;   // linked through "_resource_name"
    int raceCode = 0;       // linked through "_race_name"
};


// One phase of a mission template.
struct CMissionPhase
{
    olk::CAString templatePhase;
    int deploy = 0;
    bool active = false;
};

class CMissionTemplateRecord
{
public:
    static constexpr const char* TABLE_NAME = "MissionTemplate";
    static constexpr const char* LIST_NAME = "ListOfMissionTemplate";
    static constexpr const char* RECORD_KEY = "SubMissionTemplate";
    static constexpr int PHASE_COUNT = 3;

    CMissionTemplateRecord() : phaseList(PHASE_COUNT) {}
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: activates the first "phases" entries, never more than the
    // three that exist.
    void ActivatePhases(int passMask);

    int id = -1;
    olk::CAString name;
    olk::CAString missionEnvirName;
    olk::CAString climate;
    int use = 1;
    int phases = 0;
    std::vector<CMissionPhase> phaseList;   // always three entries, phase 1 first
};

// Codes of the mission origins; MISSION_ORIGIN_NONE for a name that is none of them.
enum MissionOriginCode : int
{
    MISSION_ORIGIN_HELP_FROM_MUTANTS = 0,
    MISSION_ORIGIN_TUTORIAL = 22,
    MISSION_ORIGIN_NONE = 32
};

class CMissionOriginRecord
{
public:
    static constexpr const char* TABLE_NAME = "MissionOrigin";
    static constexpr const char* LIST_NAME = "ListOfMissionOrigin";
    static constexpr const char* RECORD_KEY = "SubMissionOrigin";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the code of the name, compared exactly; another name keeps
    // the code the row has.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;

    int originCode = MISSION_ORIGIN_NONE;
};

// Codes of the objective kinds; OBJECTIVE_NONE for none.
enum ObjectiveCode : int
{
    OBJECTIVE_ELIMINATE = 0,
    OBJECTIVE_AID = 8,
    OBJECTIVE_BASE = 10,
    OBJECTIVE_NONE = 13
};

class CObjectiveRecord
{
public:
    static constexpr const char* TABLE_NAME = "Objective";
    static constexpr const char* LIST_NAME = "ListOfObjective";
    static constexpr const char* RECORD_KEY = "SubObjective";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1 the code of the name (compared exactly; another name keeps the
    // code the row has); with any mask the objective and fail texts are emptied, so that the next
    // request looks them up again.
    void OnLoaded(int passMask);

    // The texts "%03d::TEXT" and "%03d::FAIL" of the id, section "Objective", looked up on the
    // first request after a load.
    const olk::CLocString& GetObjectiveText();
    const olk::CLocString& GetFailText();
    // The briefing "%03d::BRIEFING" of origin id x 100 + id (+ 50 for a variant other than 1),
    // section "Briefing", looked up on every request.
    const olk::CLocString& GetBriefingText(int originId, int variant);

    int id = -1;
    olk::CAString name;

    int objectiveCode = OBJECTIVE_NONE;
    olk::CLocString objectiveText;
    olk::CLocString failText;
    olk::CLocString briefingText;
};

class COrigObjectRecord
{
public:
    static constexpr const char* TABLE_NAME = "Orig_Object";
    static constexpr const char* LIST_NAME = "ListOfOrig_Object";
    static constexpr const char* RECORD_KEY = "SubOrig_Object";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    olk::CAString originName;
    olk::CAString objectiveName;

    int originCode = MISSION_ORIGIN_NONE;   // linked
    int objectiveCode = OBJECTIVE_NONE;     // linked
};

class COtrsRecord
{
public:
    static constexpr const char* TABLE_NAME = "Otrs";
    static constexpr const char* LIST_NAME = "ListOfOtrs";
    static constexpr const char* RECORD_KEY = "SubOtrs";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1 a first enemy squad "Wargot defense" becomes "Wargot Myrmecol
    // defense".
    void OnLoaded(int passMask);

    olk::CAString originName;
    olk::CAString envirTypeName;
    olk::CAString raceName;
    olk::CAString friendSquadName;
    olk::CAString foe1SquadName;
    olk::CAString foe2SquadName;

    int originCode = MISSION_ORIGIN_NONE;   // linked
    int envirType = 9;
    int raceCode = 0;
    int friendSquadIndex = -1;
    int foe1SquadIndex = -1;
    int foe2SquadIndex = -1;
    bool hasFriendSquad = false;
    bool hasFoe1Squad = false;
    bool hasFoe2Squad = false;
};

class CMissionEnvirTable : public CLookupTable<CMissionEnvirRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    // Empties out, then writes every environment's name in table order, separated by ",".
    void ListNames(olk::CAString& out) const;
    // Append (without emptying out) every environment of the type and resource kind (and race)
    // other than "Freighter".
    void CollectByTypeAndResource(int envirType, int resourceKind, std::vector<int>& out) const;
    void CollectByTypeResourceAndRace(int envirType, int resourceKind, int raceCode,
                                      std::vector<int>& out) const;
};

class CMissionTemplateTable : public CLookupTable<CMissionTemplateRecord>
{
public:
    using CLookupTable::GetAt;
    // The index of the first template of the name when its "use" is 1, else -1 (later templates
    // of the name are not looked at).
    int FindUsable(const char* name) const;
    const CMissionTemplateRecord* GetUsable(const char* name) const;   // null for none
    // A random usable template of the environment other than "Freighter", of the climate or
    // "Indoor" when checkClimate is set; -1 for none.
    int PickRandom(const char* envirName, const char* climate, bool checkClimate) const;
    // GetUsable (name) with byName set, else the template PickRandom gives for name as the
    // environment; null for none.
    const CMissionTemplateRecord* Choose(const char* name, const char* climate, bool checkClimate,
                                         bool byName) const;
    // Empties out, then writes "name(phases)" for every usable template of the environment,
    // separated by ", ".
    void ListForEnvir(const char* envirName, olk::CAString& out) const;
};

class CMissionOriginTable : public CLookupTable<CMissionOriginRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    int FindById(int originCode) const;   // -1 for none
};

class CObjectiveTable : public CLookupTable<CObjectiveRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    int FindById(int objectiveCode) const;   // -1 for none
};

class COrigObjectTable : public CLookupTable<COrigObjectRecord>
{
public:
    // Empties out, then appends the objective code of every row of the origin.
    void CollectObjectives(int originCode, std::vector<int>& out) const;
};

class COtrsTable : public CLookupTable<COtrsRecord>
{
public:
    int Find(int originCode, int envirType, int raceCode) const;   // -1 for none
};
