#pragma once

// The building catalogue: what each kind of building costs, how long it takes, what it adds to
// its base and which militia it trains, read from the configuration as records "SubBuilding" of
// the list "Building". The list's position of a type is its identity for the buildings. Main
// thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstddef>
#include <vector>

class BasicModelBase;
class CMDSStream;
class CTechnology;
class CTechnologyList;
class Equipment;

// One entry of a factory's queue: the item and how many of it are still wanted.
struct CManufactureItem
{
    Equipment* item = nullptr;   // the game's equipment record; not owned
    int count = 1;
};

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
    // The working values the configuration gives: icon and thumbnail models and the two sounds
    // (only while the option "loadall" is on), kind, texts, buildable, the intrinsic active
    // building, militia label and build days. Does nothing unless the context is 1.
    void AfterConfigLoad(int context);
    // Gives back the models and sounds AfterConfigLoad took; the list calls it before its types go.
    void ReleaseResources();
    // Puts the queue entries a save game named into the queues: technologies by their research
    // name in the research tree, items by name in the equipment table. Each gets its queued mark;
    // running and held states are the tree's and the table's own. False, with the entry left out
    // and a report, for a name that names nothing or an entry the queue already holds.
    bool ResolveLoadedQueues(CTechnologyList* technologies);

    // Active count +1: the queue speeds follow it, and the head item runs once the count is
    // above 0.
    void Activate();
    // Active count -1, not below 0: the queue speeds follow it, and at 0 the head item is held.
    void Deactivate();
    // A factory with something in its manufacture queue, or a laboratory with something in its
    // research queue.
    bool HasWork() const;
    // What the type's working laboratories cost an hour: (prod_hum, prod_cyb, prod_psi) x the
    // active count for a laboratory with work, else zeros.
    void GetUpkeep(int out[3]) const;
    int GetWorkState() const;    // 3 with work, 2 an idle factory or laboratory, else 0
    // The head of the queue: a laboratory's technology or a factory's item, its remaining days
    // (-1 with an empty queue) and percent (0 with an empty queue); other kinds -1 for both.
    float GetCurrentEta() const;
    int GetCurrentPercent() const;

    // The factory queue. Only the head runs; each queued item gets the active count as its speed.
    bool EnqueueManufacture(Equipment* item);   // false when already queued
    // The entry taken out: with keep the item is left as it is, else it is held and no longer
    // queued and a new head runs when the type is active. Null outside the queue.
    Equipment* RemoveManufactureAt(int index, bool keep);
    // One piece of the item finished: true when that was the last wanted and the entry went.
    bool DecrementManufacture(Equipment* item);
    int MoveManufactureUp(int index);     // the new index
    int MoveManufactureDown(int index);
    void ClearManufacture();               // every item held and no longer queued
    int FindManufacture(const Equipment* item) const;   // -1 when not queued
    Equipment* GetManufactureAt(int index) const;       // null outside the queue
    int GetManufactureCount(int index) const;           // 0 outside the queue
    void SetManufactureCount(int index, int count);
    int IncrementManufactureCount(int index);   // the new count; 0 outside the queue
    int DecrementManufactureCount(int index);   // the new count, no lower bound; 0 outside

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
    // The strategic game's technology named by _technology_name, -1 when none; set by the game
    // root once both games exist. Working state only: never read from or written to a record.
    int technologyIndex = -1;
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
    BasicModelBase* iconModel = nullptr;        // released by the list
    BasicModelBase* thumbnailModel = nullptr;
    int soundHandle = 0;                        // 0: none; released by the list
    int unfinishedSoundHandle = 0;
    std::vector<CManufactureItem> manufactureQueue;

    // A save's queue entry waiting for ResolveLoadedQueues: the name its record carried.
    struct LoadedEntry
    {
        olk::CAString name;
        int count = 1;
    };
    std::vector<LoadedEntry> loadedResearch;
    std::vector<LoadedEntry> loadedManufacture;

private:
    int TemplateKeys(int flags, CMDSStream* stream);   // the thirty configuration keys
    void UpdateQueueSpeeds();
    bool IsManufactureIndex(int index) const;

public:
    // The laboratory queue, run as the factory queue: only the head runs, each queued technology
    // gets the active count as its speed factor.
    bool EnqueueResearch(CTechnology* technology);   // false when already queued
    // The entry taken out: with keep the technology is left as it is, else it is held and no
    // longer queued and a new head runs. Null outside the queue.
    CTechnology* RemoveResearchAt(int index, bool keep);
    void RemoveResearch(CTechnology* technology);   // nothing when not queued here
    int MoveResearchUp(int index);     // the new index
    int MoveResearchDown(int index);
    void ClearResearch();               // every technology held and no longer queued
    void CompleteAllResearch();         // completes every queued technology, then clears
    int FindResearch(const CTechnology* technology) const;   // -1 when not queued
    bool IsResearchQueued(const CTechnology* technology) const { return FindResearch(technology) >= 0; }
    CTechnology* GetResearchAt(int index) const;             // null outside the queue
    // Both queues emptied, their entries left untouched: a saved game fills them next.
    void EmptyQueues();

    std::vector<CTechnology*> researchQueue;   // the research tree's technologies; not owned
};

// A building type in a list for the screens: its index and a copy of its display name.
struct CBuildingListEntry
{
    int index = -1;
    olk::CLocString displayName;
};

// Record "Building" with "ListOfBuilding": the catalogue, rebuilt from the configuration file;
// a save game refreshes the types' state by position. The list holds the models and sounds of its
// types and gives them back when a configuration load replaces the types and when it goes.
class CBuildingTypes : public std::vector<CBuildingType>
{
public:
    CBuildingTypes() = default;
    ~CBuildingTypes();
    CBuildingTypes(const CBuildingTypes&) = delete;
    CBuildingTypes& operator=(const CBuildingTypes&) = delete;

    void ReleaseResources();
    bool IsValidIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < size(); }
    CBuildingType* GetAt(int index);   // null outside the list
    const CBuildingType* GetAt(int index) const;
    int FindByName(const char* typeName) const;   // the first exact match, or -1
    // Buildable types of the kind whose intrinsic is 1, in list order: the production screens'
    // laboratory and factory types.
    void ListIntrinsicLaboratories(std::vector<int>& out) const;
    void ListIntrinsicFactories(std::vector<int>& out) const;
    // The types of the kind, in list order; without includeAll only the buildable ones whose
    // intrinsic is not 1. clear empties the list first; sort orders the whole list by the
    // translated display text, UTF-16 code unit by code unit.
    void ListByKind(int kind, std::vector<CBuildingListEntry>& out, bool includeAll, bool clear, bool sort) const;
    // A load of the state content ends by resolving the queues the save named (-5 when one named
    // something unknown or stood twice in a queue; the others stay queued).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // The research tree whose technologies the saved research queues name; not owned. Without
    // one a saved research entry resolves to nothing.
    CTechnologyList* technologies = nullptr;
};
