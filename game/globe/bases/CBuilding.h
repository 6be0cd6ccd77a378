#pragma once

// One building slot of a base: the building type it holds (at most one at a time), the
// construction of that type and the militia the building trains. The base owns its slots and
// drives them. Main thread.

#include "game/globe/bases/CConstructable.h"

#include "olk/CAString.h"

class CBuildingType;
class CMDSStream;
class SceneNode;

// Work states of a building for the base screen.
enum BuildingWorkState
{
    BUILDING_WORK_UNDER_CONSTRUCTION = 1,
    BUILDING_WORK_IDLE = 2,
    BUILDING_WORK_WORKING = 3,
    BUILDING_WORK_CUT_OFF = 4,
};

// Building states.
enum BuildingState
{
    BUILDING_EMPTY = 0,
    BUILDING_UNDER_CONSTRUCTION = 1,
    BUILDING_COMPLETE = 2,
};

// Slot kinds of a building.
enum BuildingSlotType
{
    BUILDING_SLOT_ORDINARY = 0,
    BUILDING_SLOT_TERMINAL = 1,
    BUILDING_SLOT_PORT = 2,
};

class CBuilding : public CConstructable
{
public:
    CBuilding();   // empty and held

    void Reset();          // empty and held
    void MarkComplete() { state = BUILDING_COMPLETE; }
    // A game day is 725,760 work units; a building advances 504 a game minute.
    void SetBuildDays(float days);
    // One game hour of militia training: a unit every unit time x 24 hours while below the maximum.
    void ProduceMilitia();
    int TakeUnits(int wanted);   // the number removed, never more than present
    // The node is the building's slot node or its building node (null is neither).
    bool HasNode(const SceneNode* node) const;

    bool IsOccupied() const;
    bool IsUnderConstruction() const;
    // Remaining days of the construction: (100 - percent) hundredths of the build days.
    float GetRemainingBuildDays() const;
    // Under construction: its own percent and remaining days. Otherwise idle, or, when its type
    // (null: none) has work, the type's work, cut off when the base's area is not connected.
    void GetStatus(const CBuildingType* buildingType, bool areaConnected, int& workState, int& percent,
                   float& remainingDays) const;

    // Record "Building": the construction, type, slot record, state, slot kind and militia (state
    // content only). The base checks the type and slot record indices it was given.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int buildingDataId = -1;      // building type index; -1 empty slot
    int slotIndex = -1;           // the slot record of the base layout
    int buildingForSlotId = -1;   // the record giving this type's models on this slot
    olk::CAString modelName;
    olk::CAString slotName;
    olk::CAString helper;   // the slot's attachment point on the fence, from the base layout
    int type = BUILDING_SLOT_ORDINARY;
    bool selected = false;
    bool refresh = true;
    bool justCompleted = false;
    float buildDays = 0.0f;
    int unitMax = 0;
    int unitTime = 0;   // days per militia unit
    int currentUnitsCount = 0;
    int unitStrength = 0;
    int unitProdTicksCount = 0;   // hours spent on the next unit
    int state = BUILDING_EMPTY;
    // The base view's nodes of this slot: the scene's, null while the base has no scene.
    SceneNode* slotNode = nullptr;
    SceneNode* buildingNode = nullptr;
    SceneNode* slotDummyNode = nullptr;
    SceneNode* buildingDummyNode = nullptr;
};
