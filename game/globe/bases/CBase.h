#pragma once

// The bases of the globe: one per base site of the bases shape file, each lying in one area. A
// base is set up when the player gains its area, becomes operational when a track brings it a
// terminal, and then takes buildings in the slots its base type lays out. It adds up what its
// complete buildings give (knowledge, mining factor, militia defence) and keeps them working only
// while its area is connected to the player's network. The bases list owns the bases; a base owns
// its terminal, its port and its slot buildings. Indices from the configuration and from saves are
// checked where they are used: a base with no store, area or layout does nothing. Main thread.

#include "game/globe/bases/CBuilding.h"
#include "game/globe/bases/CConstructable.h"
#include "game/globe/bases/GeoBasesSeam.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class CBaseScene;
class CBuildingType;
class CMDSStream;
class SceneCamera;
class GeoGameStructItems;
class SceneNode;
struct SubSlot;

// Base states.
enum BaseState
{
    BASE_EMPTY = 0,
    BASE_SETTING_UP = 1,
    BASE_SET_UP = 2,
    BASE_OPERATIONAL = 3,
};

// One upgrade of a base's defence.
struct CDefenceUpgrade
{
    int number = 0;
    olk::CAString text;
    int defenceLevel = 0;
    int postIndex = 0;   // the defence post it applies to

    // Record "DefenceUpgrade" (state content only).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// One row of the base screen's building list: an occupied slot building with its status.
struct CBuildingStatusEntry
{
    olk::CLocString areaName;
    int areaIndex = -1;
    olk::CAString typeName;
    olk::CLocString localisedName;
    int typeIndex = -1;
    SceneNode* node = nullptr;   // the building's node in the base view; not owned
    bool underConstruction = false;
    int workState = 0;
    int percent = -1;
    float remainingDays = -1.0f;
    int kind = 0;
    int sortKey = 0;   // 0 area, 1 type name, 2 kind, 3 work state, 4 percent, 5 remaining days
    bool ascending = true;

    // By this entry's sort key and direction; ties go by the other names in the same direction,
    // then by a fixed order of the nodes that is the same in both directions.
    bool Before(const CBuildingStatusEntry& other) const;
    // True for rows equal in area, type name, work state, percent, remaining days and kind.
    bool NotAfter(const CBuildingStatusEntry& other) const;
};

// Militia units of one defence building type.
struct CMilitiaCount
{
    int buildingType = -1;
    int units = 0;
};

class CBase : public CConstructable
{
public:
    CBase();   // for loading: no store
    // A base site of the bases shape file: inactive, with no area, ground or base type yet.
    CBase(GeoGameStructItems* store, const char* name, const float colour[4], int positionPoint,
          int markPoint);
    ~CBase() override;
    CBase(const CBase&) = delete;
    CBase& operator=(const CBase&) = delete;

    // Builds the terminal, port and slot buildings from the country's base type and environment.
    // False when the base has no area or its configuration is missing; a base type without a
    // terminal slot is reported (bases are made operational through their terminal) and gives no
    // layout.
    bool SetUpLayout();
    void SetState(int newState, bool refresh);
    bool MinuteTick();   // true when a building was completed
    void HourTick();     // militia training and defence strength
    // Knowledge, mining factor and defence from the buildings and their types; every building and
    // the base scene marked for refresh.
    void Recalculate();

    bool PlaceTerminal(int buildingType, bool refresh);
    bool PlacePort(int buildingType);
    void CompletePort();
    void MakeOperational(bool refresh);
    bool PlaceBuilding(int buildingType);   // on the selected slot; the caller pays
    bool CompleteBuilding(int slot);
    int DemolishSelectedBuilding();   // the building's state before, 0 when nothing was demolished
    void CompleteAllBuildings();
    void DemolishAllBuildings();
    void Connect();
    void Disconnect();
    // False when removing b would leave another slot building short of its required knowledge.
    bool CanRemoveBuilding(const CBuilding* building) const;
    // Brings the base view in line with the state and the marked buildings (nothing shown while
    // the base has no scene).
    void Refresh();
    // The base view made anew through the camera (not owned), every building marked for refresh
    // and shown again.
    void ResetScene(SceneCamera* camera);
    // A pick in the base view: 0 nothing selected (or the area cut off), 1 terminal or port, 2 an
    // empty slot, 3 an occupied slot that may be removed, 4 one that may not.
    int SelectSlotByNode(SceneNode* node);
    // SelectSlotByNode with the hovered building's slot node, which comes back in node: 1 for
    // terminal or port, 3 occupied, 2 empty, 0 when nothing is hovered.
    int ReselectHovered(SceneNode*& node);
    // Loses trunc(units x fraction + 1) militia units per defence building type.
    void LoseMilitia(float fraction);
    void CollectMilitia(std::vector<CMilitiaCount>& list) const;   // adds to the list
    void SetDefenceDebug(int value);   // -1 cycles 0 to 3
    // The first slot building just completed (its mark cleared) and its type; -1 and null when none.
    int TakeCompletedBuilding(CBuilding*& building);

    // The selected slot's building, else the terminal or the port when selected; -1 or null.
    int GetSelectedBuildingType() const;
    CBuilding* GetSelectedBuilding();
    int GetSelectedSlotRecord() const;   // the slot record of the selected building, -1 none
    // Types of the working laboratories and the factories not in construction, appended.
    void ListLaboratoryTypes(std::vector<int>& out) const;
    void ListFactoryTypes(std::vector<int>& out) const;

    bool IsTerminalUnderConstruction() const;
    bool IsTerminalPending() const;   // operational, or the terminal under construction
    bool IsPortUnderConstruction() const;
    bool HasPort() const;             // a port that is ready or under construction
    bool IsActive() const { return inactive == 0; }
    bool TakeMarkRefresh();           // the mark refresh flag, cleared
    const olk::CLocString* GetAreaText() const;   // the display name of the base's area; null without one

    // Appends a row for each occupied slot building, in slot order, sorted by the key and direction,
    // then sorts the whole list.
    void FillBuildingList(std::vector<CBuildingStatusEntry>& list, int sortKey, bool ascending) const;

    CBuilding* GetSlot(int index);   // null outside the slots
    int GetSlotCount() const { return static_cast<int>(buildingSlots.size()); }

    // Save hooks: the upgrades go before a load; after it the saved indices and states are checked
    // against the configuration (false, reported, for one outside it) and the values recomputed.
    void ClearDefenceUpgrades() { defenceUpgrades.clear(); }
    bool AfterLoad();

    // Record "Base" (state content only).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int inactive = 1;   // 0 only for the capital base of its country
    bool shown = false;
    bool isConnected = false;
    int positionPoint = -1;
    int markPoint = -1;
    int areaIndex = -1;
    int groundIndex = -1;
    int baseTypeIndex = -1;
    int defenceStrength = 0;
    int maxDefenceStrength = 0;
    int knowledge = 0;
    float miningFactor = 1.0f;
    olk::CAString stringId;
    float colour[4] = {1, 1, 1, 1};
    bool markRefresh = false;
    int state = BASE_EMPTY;
    bool stateChanged = true;
    bool portReady = false;
    std::unique_ptr<CBuilding> terminal;
    std::unique_ptr<CBuilding> port;
    std::vector<std::unique_ptr<CBuilding>> buildingSlots;   // null: an empty slot from a save
    std::vector<CDefenceUpgrade> defenceUpgrades;
    bool slotsChanged = false;
    bool rebuildScene = false;
    int selectedSlot = -1;
    CBuilding* hoveredBuilding = nullptr;   // one of this base's buildings, or null
    std::unique_ptr<CBaseScene> baseScene;  // made by the first ResetScene
    GeoGameStructItems* store = nullptr;   // not owned

private:
    void ShowState();
    void UpdateNodes(CBuilding& building);
    CBuildingType* TypeOf(const CBuilding* building) const;   // null without a valid type
    const SubSlot* SlotOf(const CBuilding* building) const;   // null without a valid slot record
    bool IsComplete(const CBuilding* building) const;         // typed and progress at its total
    void TakeType(CBuilding& building, int buildingType);
    void ShowFull(CBuilding& building);
    bool IsAreaConnected() const;
    void RecomputeKnowledge();
};

// The bases in creation order, with the store they belong to. Answers the track network through
// the bases seam; a base index outside the list, or a null entry left by a save, answers as an
// inactive base and takes no work.
class CBasesList : public CGeoBasesSeam
{
public:
    // Makes the default base camera from "Strategic/Configs/Bases/Cameras/DefaultBaseCamera.TXT"
    // with the clip range 100 to 60,000, whatever the file held.
    explicit CBasesList(GeoGameStructItems* owner = nullptr);
    ~CBasesList() override;
    CBasesList(const CBasesList&) = delete;
    CBasesList& operator=(const CBasesList&) = delete;

    int AddBase(GeoGameStructItems* baseStore, const char* name, const float colour[4],
                int positionPoint, int markPoint);   // the new base's index
    int FindByStringId(const char* text) const;      // the first exact match, or -1
    CBase* Get(int index);                           // null outside the list
    const CBase* Get(int index) const;
    // The base's view made anew with the default base camera; nothing outside the list.
    void InitBaseScene(int index);
    SceneCamera* GetDefaultCamera() const { return defaultCamera.get(); }

    // Record "BasesList" (state content only): bases are refreshed by position.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int Count() const override { return static_cast<int>(bases.size()); }
    bool IsActive(int base) const override;
    int GetArea(int base) const override;
    float GetMiningFactor(int base) const override;
    int GetState(int base) const override;
    bool IsOperational(int base) const override;
    bool IsGettingTerminal(int base) const override;
    bool HasPort(int base) const override;
    bool IsPortReady(int base) const override;
    void PlaceTerminal(int base) override;
    void PlacePort(int base) override;
    void MakeOperational(int base) override;
    void CompletePort(int base) override;
    void Refresh(int base) override;
    void Connect(int base) override;
    void Disconnect(int base) override;
    void GetLaboratoryUpkeep(int out[3]) const override;

    CMDSStream* stream = nullptr;   // transient
    std::vector<std::unique_ptr<CBase>> bases;
    GeoGameStructItems* store = nullptr;   // not owned
    // Every base view shows through it; taken out of a base's scene before that scene goes.
    std::unique_ptr<SceneCamera> defaultCamera;
};
