#pragma once

// Rows of the unit and squad tables: the unit types of the non-player forces, the squads with
// their size limits, the unit types of each squad with their odds, and the equipment of a unit
// type in each campaign phase.

#include "game/configdb/core/ConfigLookup.h"
#include "olk/CAString.h"

#include <vector>

class CMDSStream;

class CUnitRecord
{
public:
    static constexpr const char* TABLE_NAME = "Unit";
    static constexpr const char* LIST_NAME = "ListOfUnit";
    static constexpr const char* RECORD_KEY = "SubUnit";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the AI type of "_aitype_name"; another text keeps the type.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    int strength = 0;
    int diplomacycoef = 0;
    int phase = 0;
    int costboostperphase = 0;
    olk::CAString subraceName;
    olk::CAString aitypeName;

    int aiType = 0;         // derived from "_aitype_name"
    int raceCode = 0;       // linked through "_subrace_name"
    int subraceClass = 0;   // linked through "_subrace_name"
};

class CSquadRecord
{
public:
    static constexpr const char* TABLE_NAME = "Squad";
    static constexpr const char* LIST_NAME = "ListOfSquad";
    static constexpr const char* RECORD_KEY = "SubSquad";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: marks the squad named exactly "No squad"; a mark once set
    // stays.
    void OnLoaded(int passMask);
    // member_min plus a draw of the shared random state over member_max - member_min + 1 (a range
    // of none or less gives member_min; the state still steps).
    int RandomMemberCount() const;

    int id = -1;
    olk::CAString name;
    int memberMin = 0;
    int memberMax = 0;
    float phaseBoost = 0.0f;

    bool isNoSquad = false;
};

class CSquadUnitRecord
{
public:
    static constexpr const char* TABLE_NAME = "Squad_Unit";
    static constexpr const char* LIST_NAME = "ListOfSquad_Unit";
    static constexpr const char* RECORD_KEY = "SubSquad_Unit";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    olk::CAString squadName;
    olk::CAString unitName;
    int prob = 0;
    int min = 0;

    int squadIndex = -1;   // linked
    int unitIndex = -1;    // linked
};

class CUnitPhaseRecord
{
public:
    static constexpr const char* TABLE_NAME = "Unit_Phase";
    static constexpr const char* LIST_NAME = "ListOfUnit_Phase";
    static constexpr const char* RECORD_KEY = "SubUnit_Phase";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    olk::CAString unitName;
    olk::CAString phaseName;
    olk::CAString equipcfg;

    int phaseCode = 0;     // linked through "_phase_name"
    int unitIndex = -1;    // linked through "_unit_name"
};

class CUnitTable : public CLookupTable<CUnitRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    int FindLegendary(int raceCode) const;   // the first legendary unit of the race; -1 for none
    int FindHostage(int raceCode) const;     // the first hostage unit of the race; -1 for none
    // Appends (without emptying out) every recruit unit of the race whose "diplomacycoef" is at
    // most limit.
    void CollectRecruits(int raceCode, int limit, std::vector<int>& out) const;
};

class CSquadTable : public CLookupTable<CSquadRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
};

class CSquadUnitTable : public CLookupTable<CSquadUnitRecord>
{
public:
    using CLookupTable::GetAt;
    // Appends the units of the squad until out holds wanted entries: first each row's unit "min"
    // times, then units drawn from the shared random state, a row with a higher "prob" taking part
    // in more draws. Ends with what it has when no row of the squad has a "prob" of 1 or more.
    // The list never grows past MAX_COMPOSED_UNITS entries, whatever a patched table asks for.
    void ComposeSquad(int squadIndex, int wanted, std::vector<int>& out) const;

    // Far above any squad of the shipped data (at most six members).
    static constexpr size_t MAX_COMPOSED_UNITS = 256;
};

class CUnitPhaseTable : public CLookupTable<CUnitPhaseRecord>
{
public:
    int FindByUnitAndPhase(int unitIndex, int phaseCode) const;              // -1 for none
    int FindByUnitAndPhaseName(int unitIndex, const char* phaseName) const;   // -1 for none
};
