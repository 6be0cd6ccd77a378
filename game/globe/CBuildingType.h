#pragma once

// The building catalogue: what each kind of building costs, how long it takes, what it adds to
// its base and which militia it trains, read from the configuration as records "SubBuilding" of
// the list "Building". The list's position of a type is its identity for the buildings. Main
// thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstddef>
#include <vector>

class CMDSStream;

// Building kinds from the type text.
enum BuildingKind
{
    BUILDING_KIND_OTHER = 0,
    BUILDING_KIND_FACTORY = 1,
    BUILDING_KIND_LABORATORY = 2,
    BUILDING_KIND_KNOWLEDGE = 3,
    BUILDING_KIND_DEFENCE = 4,
    BUILDING_KIND_TRANSPORT = 5,
};

class CBuildingType
{
public:
    // Record "SubBuilding": the configuration keys (template content only).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The working values the configuration gives: kind, texts, buildable, the intrinsic active
    // building, militia label and build days. Does nothing unless the context is 1.
    void AfterConfigLoad(int context);

    static int KindOf(const char* typeText);   // exact text; 0 for any other
    // "ID_FACTORY" ... "ID_TRANSPORT" by kind; the key stays as it was for any other kind.
    void GetKindDisplayKey(olk::CAString& key) const;
    bool IsFactory() const { return kind == BUILDING_KIND_FACTORY; }
    bool IsLaboratory() const { return kind == BUILDING_KIND_LABORATORY; }
    bool IsKnowledge() const { return kind == BUILDING_KIND_KNOWLEDGE; }
    bool IsDefence() const { return kind == BUILDING_KIND_DEFENCE; }

    int id = -1;
    olk::CAString name;
    int race = 0;
    olk::CAString _technology_name;
    olk::CAString _race_name;
    int kind = BUILDING_KIND_OTHER;
    olk::CAString type;
    int time = 0;            // hours
    float buildDays = 0.0f;  // time / 24
    bool buildable = true;
    int intrinsic = 1;
    int activeBuildingsCount = 0;
    olk::CAString icon;
    olk::CAString thumbnail;
    olk::CAString sound;
    olk::CAString sound_unfinished;
    olk::CAString geomodel = "Strategic/Models/Geosphere/buildings/Medical_lab.txt";
    olk::CLocString displayName;
    olk::CLocString localisedName;
    olk::CLocString localisedDescription;
    int cost_hum = 0;
    int cost_cyb = 0;
    int cost_psi = 0;
    int prod_hum = 0;
    int prod_cyb = 0;
    int prod_psi = 0;
    int unit_max = 0;
    int unit_type = 0;
    olk::CAString _unit_type_name;
    int unit_time = 0;
    int unit_str = 0;
    int add_knowledge = 0;
    int req_knowledge = 0;
    int pers_resist = 0;
    float mine_hum = 0.0f;
    float mine_cyb = 0.0f;
    float mine_psi = 0.0f;
    olk::CLocString militiaLabel;
};

// Record "Building" with "ListOfBuilding": the catalogue, rebuilt from the configuration file.
class CBuildingTypes : public std::vector<CBuildingType>
{
public:
    bool IsValidIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < size(); }
    CBuildingType* GetAt(int index);   // null outside the list
    const CBuildingType* GetAt(int index) const;
    int FindByName(const char* typeName) const;   // the first exact match, or -1
    // Buildable types of the kind whose intrinsic is 1, in list order: the production screens'
    // laboratory and factory types.
    void ListIntrinsicLaboratories(std::vector<int>& out) const;
    void ListIntrinsicFactories(std::vector<int>& out) const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
