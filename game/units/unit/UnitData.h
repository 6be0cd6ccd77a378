#pragma once

// The records a tactical unit keeps besides its plan: the predicted state (where the unit stands,
// what it runs and holds now or at the end of its plan), the presentation data, the overhead label
// with the per-slot hit chances, and the fall state. Main thread.

#include "game/items/CGroundInventory.h"
#include "animation/velk/SFieldId.h"
#include "game/units/unit/AtomicPlan.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>

class CGroundInventory;
class CInventory;
class CMDSStream;
class CTactUnit;
class SceneNode;

// Record "UnitPredictData": "field", "targetField", "stance", "planTick", "tick", "planIndex",
// "action", "shapeId". The inventories are links: the soldier's and the ground's for the present
// state; a planned state may own copies of them.
class UnitPredictData
{
public:
    UnitPredictData() = default;
    UnitPredictData(CTactUnit* unit, CInventory* inv, CGroundInventory* groundInv)
        : owner(unit), inventory(inv), ground(groundInv)
    {
    }
    // Deep copies of both inventories, owned by the copy.
    UnitPredictData(const UnitPredictData& other);
    UnitPredictData& operator=(const UnitPredictData&) = delete;
    ~UnitPredictData();

    // Back to "nowhere": stance zero facing -1, both fields invalid.
    void ResetPlace();
    // The planned ground inventory: a link (not owned) or, with owned, taken over.
    void SetGround(CGroundInventory* groundInv, bool owned);
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CTactUnit* owner = nullptr;
    SFieldId field;
    SFieldId targetField;
    SStance stance;
    int32_t planTick = 0;
    int32_t tick = 0;
    int32_t planIndex = 0;
    int32_t action = PA_UNDEFINED;
    int32_t shapeId = 0;
    CInventory* inventory = nullptr;
    CGroundInventory* ground = nullptr;

private:
    std::unique_ptr<CInventory> m_ownedInventory;
    std::unique_ptr<CGroundInventory> m_ownedGround;
};

// Record "HitParameters".
struct SHitParameters
{
    Vector3 force{0.0f, 0.0f, 0.0f};
    int32_t boneId = 0;
    Vector3 point{0.0f, 0.0f, 0.0f};
    int32_t start = 0;
    int32_t stop = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Record "GrData": the presentation data.
class GrData
{
public:
    GrData();
    virtual ~GrData() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool interpolatePos = false;
    Vector3 actionBeginPos{0.0f, 0.0f, 0.0f};
    Vector3 actionMove{0.0f, 0.0f, 0.0f};
    Vector3 pos;
    Vector3 selectionPos{0.0f, 0.0f, 0.0f};
    float directionAngle = 0.0f;
    SceneNode* mmModelNode = nullptr;   // not saved
    const void* mmModelScene = nullptr;  // the scene that holds mmModelNode (it deletes the node with itself)
    int32_t mmModelNodeId = 0;           // kept by the record as read; the node is made anew after a load
    Vector3 drawFirePos1{0.0f, 0.0f, 0.0f};
    Vector3 drawFirePos2{0.0f, 0.0f, 0.0f};
    bool drawFire = false;
    SHitParameters hitParameters;
};

// Record "SUnitChanceInfo": one slot's chance to hit the unit, percent.
struct SUnitChanceInfo
{
    int32_t chanceWithOcclusion = 0;
    int32_t chance = 0;
    bool isTarget = false;
    bool operator==(const SUnitChanceInfo&) const = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Record "SUnitInfo": the overhead label's screen point and the chances of the seven slots.
struct SUnitInfo
{
    static constexpr int SLOTS = 7;
    int32_t posx = 0;
    int32_t posy = 0;
    float posz = 0.0f;
    bool visible = false;
    int32_t unitId = -1;
    SUnitChanceInfo chance[SLOTS];
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Record "SFallInfo": the fall and lying state.
struct SFallInfo
{
    bool isFallingOrLying = false;
    bool canStandUp = true;
    bool lying = false;
    // The tracking of a falling body: the last field it could stand on, the body and test points
    // then, the steps since without one, the field and direction for getting up, and the animation
    // times (ms) of the fall's start and of its first step without a valid field.
    SFieldId lastValidField;
    Vector3 lastValidPos{0.0f, 0.0f, 0.0f};
    Vector3 lastTestingPoint{0.0f, 0.0f, 0.0f};
    int32_t invalidPosNum = 0;
    SFieldId fieldAfterFall;
    int32_t dirAfterFall = 0;
    int32_t fallStart = 0;
    int32_t firstInvalidPosTime = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
