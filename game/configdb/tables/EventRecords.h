#pragma once

// Rows of the event and phase tables: the campaign's events with their kinds, the spoken sounds and
// videos of events, the events raised by research, and the campaign phases with their codes.

#include "game/configdb/core/ConfigLookup.h"
#include "game/tact/scene/CSoundEffect.h"
#include "olk/CAString.h"

class CMDSStream;

// Kinds of events; EVENT_KIND_NONE until the row's type names one.
enum EventKind : int
{
    EVENT_KIND_NONE = 0,
    EVENT_KIND_FMV = 1,
    EVENT_KIND_TACT_VIDEO,
    EVENT_KIND_STRAT_VIDEO,
    EVENT_KIND_MISSION,
    EVENT_KIND_PHASE
};

class CEventRecord
{
public:
    static constexpr const char* TABLE_NAME = "Event";
    static constexpr const char* LIST_NAME = "ListOfEvent";
    static constexpr const char* RECORD_KEY = "SubEvent";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the kind of "type", compared exactly; another text keeps the
    // kind the row has.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    olk::CAString area;
    olk::CAString type;
    int isTutorial = 0;
    int isResearchItem = 0;
    olk::CAString context;
    int phase = -1;

    int eventKind = EVENT_KIND_NONE;
};

class CEventWavRecord
{
public:
    static constexpr const char* TABLE_NAME = "EventWav";
    static constexpr const char* LIST_NAME = "ListOfEventWav";
    static constexpr const char* RECORD_KEY = "SubEventWav";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the sound of "file" from the sound engine, not preloaded.
    void OnLoaded(int passMask);
    int GetSound() const { return sound.GetSound(); }   // 0 for none

    int id = -1;
    olk::CAString name;
    olk::CAString eventName;
    olk::CAString speakerName;
    olk::CAString file;

    int eventIndex = -1;     // linked
    int speakerIndex = -1;   // linked
    CSoundEffect sound;      // released with the last copy of the row
};

class CEventVideoRecord
{
public:
    static constexpr const char* TABLE_NAME = "EventVideo";
    static constexpr const char* LIST_NAME = "ListOfEventVideo";
    static constexpr const char* RECORD_KEY = "SubEventVideo";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = -1;
    olk::CAString name;
    olk::CAString eventName;
    olk::CAString file;

    int eventIndex = -1;   // linked
};

class CResEventRecord
{
public:
    static constexpr const char* TABLE_NAME = "Res_Event";
    static constexpr const char* LIST_NAME = "ListOfRes_Event";
    static constexpr const char* RECORD_KEY = "SubRes_Event";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    olk::CAString eventName;
    olk::CAString researchName;

    int eventIndex = -1;      // resolved by the strategic game
    int researchIndex = -1;
};

// Campaign phases; PHASE_NONE for a name that is none of them.
enum PhaseCode : int
{
    PHASE_NONE = 0,
    PHASE_INTRO = 1,
    PHASE_LAPUTA,
    PHASE_EXPLORE,
    PHASE_CULTIST,
    PHASE_WARGOT,
    PHASE_SPACESHIP,
    PHASE_MYRMECOL,
    PHASE_STARGHOST,
    PHASE_RETICULAN,
    PHASE_MOON,
    PHASE_OUTRO,
    PHASE_INTERMEZZO
};

class CPhaseRecord
{
public:
    static constexpr const char* TABLE_NAME = "Phase";
    static constexpr const char* LIST_NAME = "ListOfPhase";
    static constexpr const char* RECORD_KEY = "SubPhase";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the code of the name, compared exactly, PHASE_NONE for
    // another name.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    float expcoeff = 0.0f;
    int unitcostcoef = 0;

    int phaseCode = PHASE_NONE;   // stays PHASE_NONE without the derivation
};

class CEventTable : public CLookupTable<CEventRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
};

class CEventWavTable : public CLookupTable<CEventWavRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
};

class CEventVideoTable : public CLookupTable<CEventVideoRecord>
{
public:
    using CLookupTable::FindByName;
};

class CResEventTable : public CLookupTable<CResEventRecord>
{
public:
    int FindByEvent(int eventIndex) const;   // -1 for none
};

class CPhaseTable : public CLookupTable<CPhaseRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    int FindByCode(int phaseCode) const;   // -1 for none
};
