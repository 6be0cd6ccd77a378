#pragma once

// Rows of the strategic and detection tables: resources, research items, diplomacy events with
// their codes, named constants, detector types and the detection constants of a detector type,
// sense and time of day.

#include "game/configdb/core/ConfigLookup.h"
#include "game/items/Equipment.h"
#include "olk/CAString.h"

#include <vector>

class CMDSStream;

class CResourceRecord
{
public:
    static constexpr const char* TABLE_NAME = "Resource";
    static constexpr const char* LIST_NAME = "ListOfResource";
    static constexpr const char* RECORD_KEY = "SubResource";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // After every load: the kind of the name and the four models.
    void OnLoaded();

    int id = -1;
    olk::CAString name;
    olk::CAString stratModel;
    olk::CAString icon;
    olk::CAString stratModelTemp;
    olk::CAString iconTemp;

    int resourceKind = 0;   // derived from the name
    SharedResource stratModelHandle;
    SharedResource iconHandle;
    SharedResource stratModelTempHandle;
    SharedResource iconTempHandle;
};

class CResearchItemRecord
{
public:
    static constexpr const char* TABLE_NAME = "Research_Item";
    static constexpr const char* LIST_NAME = "ListOfResearch_Item";
    static constexpr const char* RECORD_KEY = "SubResearch_Item";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    olk::CAString resItemName;
    olk::CAString equipItemName;

    int researchIndex = -1;   // set by the research manager, not by the table
};

// Codes of the diplomacy events; DIPLOMACY_NONE for a name that is none of them.
enum DiplomacyCode : int
{
    DIPLOMACY_HR_ACCEPT_SUCCESS = 1,
    DIPLOMACY_SOLDIER_DISMISSED = 20,
    DIPLOMACY_NONE = 21
};

class CDiplomacyRecord
{
public:
    static constexpr const char* TABLE_NAME = "Diplomacy";
    static constexpr const char* LIST_NAME = "ListOfDiplomacy";
    static constexpr const char* RECORD_KEY = "SubDiplomacy";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the code of the name, compared exactly; another name keeps
    // the code it has.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    float value = 0.0f;

    int diplomacyCode = DIPLOMACY_NONE;
};

class CConstantRecord
{
public:
    static constexpr const char* TABLE_NAME = "Constant";
    static constexpr const char* LIST_NAME = "ListOfConstant";
    static constexpr const char* RECORD_KEY = "SubConstant";

    virtual ~CConstantRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = 0;
    olk::CAString name;
    float value = 0.0f;
};

class CDetTypeRecord
{
public:
    static constexpr const char* TABLE_NAME = "DetType";
    static constexpr const char* LIST_NAME = "ListOfDetType";
    static constexpr const char* RECORD_KEY = "SubDetType";

    virtual ~CDetTypeRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = 0;
    olk::CAString name;
};

// Times of day of the detection constants; DAYTIME_UNSET until a row names "Day" or "Night".
enum DaytimeCode : int
{
    DAYTIME_UNSET = 0,
    DAYTIME_DAY = 1,
    DAYTIME_NIGHT = 2
};

class CDetConstRecord
{
public:
    static constexpr const char* TABLE_NAME = "Det_Const";
    static constexpr const char* LIST_NAME = "ListOfDet_Const";
    static constexpr const char* RECORD_KEY = "SubDet_Const";

    virtual ~CDetConstRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the sense code of "detection" and the daytime code of
    // "daytime", each compared exactly; a text that names none keeps the code it has.
    void OnLoaded(int passMask);

    olk::CAString dettypeName;
    olk::CAString detection;
    olk::CAString daytime;
    int basicDistance = 0;
    int runAngleFull = 0;
    int runAngleFalloff = 0;
    int walkAngleFull = 0;
    int walkAngleFalloff = 0;
    int standAngleFull = 0;
    int standAngleFalloff = 0;

    int detTypeKind = 0;     // derived from "dettype_name"
    int detectionCode = 0;
    int daytimeCode = DAYTIME_UNSET;
};

class CResourceTable : public CLookupTable<CResourceRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    // The first row of the kind; the first row when none is of it; null for an empty table.
    const CResourceRecord* FindByKind(int resourceKind) const;
};

class CResearchItemTable : public CLookupTable<CResearchItemRecord>
{
public:
    // Empties out, then appends the research index of every row whose equipment item name equals
    // the text.
    void CollectResearchForItem(const char* equipItemName, std::vector<int>& out) const;
};

class CDiplomacyTable : public CLookupTable<CDiplomacyRecord>
{
public:
    float GetValue(int diplomacyCode) const;   // the value of the first row of the code; 0 for none
};

class CConstantTable : public CLookupTable<CConstantRecord>
{
public:
    float GetValue(const char* name) const;   // the value of the first row of the name; 1 for none
};

using CDetTypeTable = CConfigTable<CDetTypeRecord>;

class CDetConstTable : public CLookupTable<CDetConstRecord>
{
public:
    using CLookupTable::GetAt;
    // The first row of the detector type, sense and daytime (a daytime of 4 is looked up as 1);
    // 0, the first index, when none matches: callers always get a row of a non-empty table.
    int Find(int detTypeKind, int detectionCode, int daytimeCode) const;
    bool Contains(int detTypeKind, int detectionCode, int daytimeCode) const;
};
