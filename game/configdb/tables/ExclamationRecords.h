#pragma once

// Rows of the exclamation tables: what soldiers and enemies shout about, the voice types and
// voices of soldiers, and how many spoken variants a voice type has for a situation or a sub-race
// for an enemy situation. Every row knows its own position in its table.

#include "game/configdb/core/ConfigLookup.h"
#include "olk/CAString.h"

#include <vector>

class CMDSStream;

constexpr int SITUATION_NONE = 38;
constexpr int ENEMY_SITUATION_NONE = 18;

// The position of every row, set after a list read without error.
template <class Row>
void NumberRows(std::vector<Row>& rows)
{
    for (size_t k = 0; k < rows.size(); ++k)
        rows[k].ownIndex = int(k);
}

class CSituationRecord
{
public:
    static constexpr const char* TABLE_NAME = "Situation";
    static constexpr const char* LIST_NAME = "ListOfSituation";
    static constexpr const char* RECORD_KEY = "SubSituation";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the code of the name, compared exactly; another name keeps
    // the code the row has.
    void OnLoaded(int passMask);
    static void OnTableLoaded(std::vector<CSituationRecord>& rows, int) { NumberRows(rows); }

    int id = -1;
    olk::CAString name;
    olk::CAString sign;
    olk::CAString description;

    int situationCode = SITUATION_NONE;
    int ownIndex = -1;
};

class CVoiceTypeRecord
{
public:
    static constexpr const char* TABLE_NAME = "VoiceType";
    static constexpr const char* LIST_NAME = "ListOfVoiceType";
    static constexpr const char* RECORD_KEY = "SubVoiceType";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    static void OnTableLoaded(std::vector<CVoiceTypeRecord>& rows, int) { NumberRows(rows); }

    int id = -1;
    olk::CAString name;

    int ownIndex = -1;
};

class CSoldierVoiceRecord
{
public:
    static constexpr const char* TABLE_NAME = "SoldierVoice";
    static constexpr const char* LIST_NAME = "ListOfSoldierVoice";
    static constexpr const char* RECORD_KEY = "SubSoldierVoice";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    static void OnTableLoaded(std::vector<CSoldierVoiceRecord>& rows, int) { NumberRows(rows); }

    int id = -1;
    olk::CAString name;
    olk::CAString sign;
    olk::CAString subraceName;
    olk::CAString voicetypeName;

    int subraceIndex = -1;     // linked
    int voiceTypeIndex = -1;   // linked
    int ownIndex = -1;
};

// "id" and "localization_id" both address the one identifier: the second read is kept, and both
// keywords are written with it.
class CSituationVoiceRecord
{
public:
    static constexpr const char* TABLE_NAME = "Situation_Voice";
    static constexpr const char* LIST_NAME = "ListOfSituation_Voice";
    static constexpr const char* RECORD_KEY = "SubSituation_Voice";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    static void OnTableLoaded(std::vector<CSituationVoiceRecord>& rows, int) { NumberRows(rows); }

    int id = -1;
    int count = 0;
    olk::CAString situationName;
    olk::CAString voicetypeName;

    int situationIndex = -1;   // linked
    int voiceTypeIndex = -1;   // linked
    int situationCode = SITUATION_NONE;
    int ownIndex = -1;
};

class CEnemySituationRecord
{
public:
    static constexpr const char* TABLE_NAME = "EnemySituation";
    static constexpr const char* LIST_NAME = "ListOfEnemySituation";
    static constexpr const char* RECORD_KEY = "SubEnemySituation";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the code of the name, compared exactly; another name keeps
    // the code the row has.
    void OnLoaded(int passMask);
    static void OnTableLoaded(std::vector<CEnemySituationRecord>& rows, int) { NumberRows(rows); }

    int id = -1;
    olk::CAString name;
    olk::CAString sign;
    olk::CAString description;
    olk::CAString signmutant;

    int enemySituationCode = ENEMY_SITUATION_NONE;
    int ownIndex = -1;
};

// As CSituationVoiceRecord, "id" and "localization_id" address one identifier.
class CEnSitSRaceRecord
{
public:
    static constexpr const char* TABLE_NAME = "EnSit_SRace";
    static constexpr const char* LIST_NAME = "ListOfEnSit_SRace";
    static constexpr const char* RECORD_KEY = "SubEnSit_SRace";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    static void OnTableLoaded(std::vector<CEnSitSRaceRecord>& rows, int) { NumberRows(rows); }

    int id = -1;
    int count = 0;
    olk::CAString ensitName;
    olk::CAString subraceName;

    int enemySituationIndex = -1;   // linked
    int subraceIndex = -1;          // linked
    int enemySituationCode = ENEMY_SITUATION_NONE;
    int ownIndex = -1;
};

class CSituationTable : public CLookupTable<CSituationRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::IsValidIndex;
    int FindByCode(int situationCode) const;   // -1 for none
};

class CVoiceTypeTable : public CLookupTable<CVoiceTypeRecord>
{
public:
    using CLookupTable::FindByName;
};

class CSoldierVoiceTable : public CLookupTable<CSoldierVoiceRecord>
{
public:
    using CLookupTable::FindByName;
    // A random voice of the sub-race; -1 for none.
    int PickVoice(int subraceIndex) const;
};

class CSituationVoiceTable : public CLookupTable<CSituationVoiceRecord>
{
public:
    using CLookupTable::GetAt;
    int Find(int situationIndex, int voiceTypeIndex) const;   // -1 for none
    // A random variant below the "count" of the pair's row; -1 for no row or a count of 0 or less.
    int PickVariant(int situationIndex, int voiceTypeIndex) const;
};

class CEnemySituationTable : public CLookupTable<CEnemySituationRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    using CLookupTable::IsValidIndex;
    int FindByCode(int enemySituationCode) const;   // -1 for none
};

class CEnSitSRaceTable : public CLookupTable<CEnSitSRaceRecord>
{
public:
    using CLookupTable::GetAt;
    int Find(int enemySituationIndex, int subraceIndex) const;   // -1 for none
    // As CSituationVoiceTable::PickVariant.
    int PickVariant(int enemySituationIndex, int subraceIndex) const;
};
