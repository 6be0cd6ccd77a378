#pragma once

// Rows of the unit and squad tables: the unit types of the non-player forces, the squads with
// their size limits, the unit types of each squad with their odds, and the equipment of a unit
// type in each campaign phase.

#include "game/configdb/ConfigTable.h"
#include "olk/CAString.h"

class CMDSStream;

class CUnitRecord
{
public:
    static constexpr const char* TABLE_NAME = "Unit";
    static constexpr const char* LIST_NAME = "ListOfUnit";
    static constexpr const char* RECORD_KEY = "SubUnit";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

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

using CUnitTable = CConfigTable<CUnitRecord>;
using CSquadTable = CConfigTable<CSquadRecord>;
using CSquadUnitTable = CConfigTable<CSquadUnitRecord>;
using CUnitPhaseTable = CConfigTable<CUnitPhaseRecord>;
