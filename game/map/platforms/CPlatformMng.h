#pragma once

// The tactical manager of a mission's walkable map: it owns the platform list and one CPlatform
// per platform, and answers every question about fields: validity, world positions, the field
// under a point, steps, footprints of the units' shape classes, ladders, stairs, levels, random
// fields, and the per-class flag words of every field. Its saved record "PlatformMng" is empty:
// the map is rebuilt with the scene. Main thread.

#include "game/items/CGroundInventory.h"
#include "animation/velk/SFieldId.h"
#include "game/map/platforms/CPlatform.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/tact/core/CTactMngBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMDSStream;
class CTactGame;

// Where the footprint shapes come from: the unit manager's shape list.
class IFootprintShapes
{
public:
    virtual ~IFootprintShapes() = default;
    // Null for a class outside the list.
    virtual const CShape* GetShape(int footprintClass) const = 0;
    virtual int GetShapeCount() const = 0;
};

// A shape list held by value (the fourteen shapes of MakeFootprintShapes, by default).
class CFootprintShapeList : public IFootprintShapes
{
public:
    CFootprintShapeList() : shapes(MakeFootprintShapes()) {}
    const CShape* GetShape(int c) const override
    {
        return c >= 0 && c < int(shapes.size()) ? &shapes[size_t(c)] : nullptr;
    }
    int GetShapeCount() const override { return int(shapes.size()); }
    std::vector<CShape> shapes;
};

// Where the doors come from: the door manager's fields and open states.
class IDoorFields
{
public:
    virtual ~IDoorFields() = default;
    virtual int GetDoorCount() const = 0;
    // The fields the door's leaf stands on, in place of what out held; false for no such door.
    virtual bool GetDoorFields(int door, std::vector<SFieldId>& out) const = 0;
    virtual bool IsOpen(int door) const = 0;
};

class CPlatformMng : public CTactMngBase, public IGroundMap
{
public:
    // Takes the creator over (null: an empty list) and makes one platform record per definition;
    // the creator's debug lines go to the active scene's debug lists.
    CPlatformMng(CTactGame* game, std::unique_ptr<PlatformCreator> creator);
    CPlatformMng();
    ~CPlatformMng() override;
    CPlatformMng(const CPlatformMng&) = delete;
    CPlatformMng& operator=(const CPlatformMng&) = delete;

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    int GetMemorySize() const override;
    std::string GetMemoryText(int indent) const override;
    // The empty "PlatformMng" record.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // The footprint shapes (not owned, not edited while the manager uses them); none: every
    // footprint is empty.
    void SetShapes(const IFootprintShapes* shapes)
    {
        m_shapes = shapes;
        m_fillPlans.clear();
        m_footprintCache.clear();
    }
    const CShape* GetShape(int footprintClass) const
    {
        return m_shapes ? m_shapes->GetShape(footprintClass) : nullptr;
    }
    int GetShapeCount() const { return m_shapes ? m_shapes->GetShapeCount() : 0; }
    // The doors (not owned); none: no field is blocked by a door.
    void SetDoors(const IDoorFields* doors) { m_doors = doors; }

    // Taking the creator for writing (a test editing a link, the hole code reopening fields) may
    // change links: the platforms' neighbour tables are made again before the next step. A change
    // made later through a reference kept from an earlier call is not seen: take the creator again
    // or call InvalidateSteps.
    PlatformCreator& GetCreator()
    {
        InvalidateSteps();
        return *m_creator;
    }
    const PlatformCreator& GetCreator() const { return *m_creator; }
    int GetPlatformCount() const { return int(m_platforms.size()); }

    // --- basic access ---------------------------------------------------------------------------
    CPlatform* GetPlatform(int pId)
    {
        return unsigned(pId) < m_platformCount ? &m_platformBlock[size_t(pId)] : nullptr;
    }
    const CPlatform* GetPlatform(int pId) const
    {
        return unsigned(pId) < m_platformCount ? &m_platformBlock[size_t(pId)] : nullptr;
    }
    // False when the field's platform does not exist or the step leads nowhere.
    bool GetNeighbourField(const SFieldId& field, int d, SFieldId& out) const
    {
        // One test for both "the platform exists" and "its neighbour table is up to date".
        if (unsigned(field.pId) < m_stepsReadyCount)
            return m_platformBlock[size_t(field.pId)].GetNeighbour(field, d, out);
        // The fields go by value both ways, so that no caller's field has to live in memory.
        const SStaleStep step = GetNeighbourFieldWhenStale(field.pId, field.x, field.y, d);
        if (step.ok == 1)
            out = step.field;
        return step.ok != 0;
    }
    // The class word has 0x100 and shares a bit with the mask; false off a platform.
    bool IsPassable(const SFieldId& field, int footprintClass, uint32_t mask) const;
    bool IsValidField(const SFieldId& field) const;
    bool IsFieldOpen(const SFieldId& field) const;
    // The class word of a valid field, 0 otherwise.
    uint32_t GetClassWord(const SFieldId& field, int footprintClass) const;
    // Null for a field off the platforms.
    SSearchCell* GetSearchCell(const SFieldId& field, int* mark);
    bool CanMoveInDirection(const SFieldId& field, int footprintClass, uint32_t heightBit, int d) const;
    void ResetSearchCells();
    void ResetSearchCosts();
    void SetSearchCellCosts(const std::vector<SFieldId>& fields, uint32_t value);

    // --- the ground's map -------------------------------------------------------------------------
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override;
    SceneNode* GetPlatformNode(int pId) const override;
    // The world matrix of the platform's node; the identity without one.
    Matrix4 GetPlatformTransform(int pId) const override;
    CSceneObject* GetTacticalScene() const override;

    // --- positions ------------------------------------------------------------------------------
    Vector3 GetFieldPosition(const SFieldId& field) const;
    bool GetFieldAtPosition(const Vector3& point, SFieldId& out) const;
    bool FieldFromIndex(int platform, int index, SFieldId& out) const;
    Vector3 GetFootprintWorldPoint(const SFieldId& field, int footprintClass) const;
    static const Vector3 INVALID_POSITION;

    // --- steps ----------------------------------------------------------------------------------
    bool GetFieldAtDistance(const SFieldId& field, int d, int count, SFieldId& out) const;
    bool GetNeighbourOrDetour(const SFieldId& field, int d, SFieldId& out) const;
    bool HasOpenRun(const SFieldId& field, int d, SFieldId& out) const;
    bool WalkToLadder(const SFieldId& field, int d, SFieldId& out) const;
    SFieldId FindCornerField(const std::vector<SFieldId>& list) const;
    // A prone unit (stand 2) turning: its field moves one step against its facing, then one step in
    // the new direction, and its class becomes the prone class of the new direction; false (nothing
    // changed) when a step fails. Other stances change nothing.
    bool GetPivotField(int stand, int facing, int newDirection, SFieldId& field, int& footprintClass) const;

    // --- footprints -----------------------------------------------------------------------------
    void CollectFootprintFields(const SFieldId& field, int footprintClass, std::vector<SFieldId>& list,
                                bool skipStart) const;
    void CollectFootprintFieldsFromOpMain(const SFieldId& field, int footprintClass, std::vector<SFieldId>& list,
                                          bool skipStart) const;
    // 0 nothing, 1 blocked, 2 fits.
    int CheckShape(const SFieldId& field, int footprintClass, int requiredDirection) const;
    bool CanPlaceShape(const SFieldId& field, int footprintClass) const;
    void ExpandFieldsByFootprint(std::vector<SFieldId>& list, int footprintClass) const;
    bool GetMainFieldForCell(int footprintClass, int column, int row, const SFieldId& field, SFieldId& out) const;
    bool FindPlacementNearPoint(int footprintClass, const SFieldId& field, const Vector3& point, SFieldId& out) const;
    bool CanCoverField(const SFieldId& field, int footprintClass, uint32_t mask) const;
    // 1e30 when either footprint is empty.
    float GetFootprintDistance(const SFieldId& a, int classA, const SFieldId& b, int classB) const;

    // --- ladders, stairs, heights and levels ----------------------------------------------------
    int GetPlatformLadderSide(const SFieldId& field) const;
    int FindLadderSide(const SFieldId& field, int footprintClass) const;
    int GetLadderSide(const SFieldId& field, int footprintClass) const;
    bool IsStairsField(const SFieldId& field) const;
    int GetLadderLength(const SFieldId& field) const;
    int GetLadderExtent(const SFieldId& field, int footprintClass) const;
    void WalkLadder(int d, const SFieldId& field, int footprintClass, int& count, SFieldId& out) const;
    void WalkLadderBack(int d, const SFieldId& field, int footprintClass, int& count, SFieldId& out) const;
    int GetMinCeiling(const SFieldId& field, int footprintClass) const;
    bool IsOnStairStep(const SFieldId& field, int footprintClass) const;
    float GetFootprintHeightSpan(const SFieldId& field, int footprintClass) const;
    int GetPlatformLevel(int platform) const;
    // -1 when the start field lies on no platform.
    int GetLevelAhead(const SFieldId& field, int d, int count, SceneNode** node) const;
    int GetFootprintLevel(const SFieldId& field, int footprintClass, SceneNode** node) const;

    // --- random fields --------------------------------------------------------------------------
    bool GetRandomField(SFieldId& out);
    bool GetRandomPassableField(SFieldId& out, int footprintClass, uint32_t mask);

    // --- flag words -----------------------------------------------------------------------------
    void ComputeFieldFlags(const SFieldId& field, int footprintClass);
    void ComputeAllFieldFlags();
    void RecomputePlatformFlags(const std::vector<int>& platforms);
    // The fields of the listed platforms refreshed after the map changed under them (a wall hole):
    // their flag words computed anew.
    void RefreshFields(const std::vector<int>& platforms) { RecomputePlatformFlags(platforms); }
    // The links changed: every platform's neighbour table is made again before the next step.
    void InvalidateSteps()
    {
        m_stepsStale = true;
        m_stepsReadyCount = 0;
    }
    // The map position of a cell of the platform structure (platform, field x, field y); false (out
    // cleared) when the cell is no field of the map.
    bool CellToField(int platform, int x, int y, SFieldId& out) const;
    // The search cells of every field from which a footprint of the class would touch a closed
    // door get cost 0. Nothing while the mission has no doors.
    void BlockClosedDoors(int footprintClass);
    // The same for the closed doors of the given door list.
    void BlockClosedDoors(const IDoorFields& doors, int footprintClass);

    // --- debug drawing (immediate-mode GL) ----------------------------------------------------------
    void DrawFieldLinks() const;
    // For a footprint class (class 0 without a selected unit).
    void DrawCeilingMarkers(int footprintClass) const;
    // Quads per field up to the visible level: a checkerboard of 10-field blocks, or blue where the
    // class word of a unit's class has 0x100 and its height bit (classWord >= 0), grey otherwise.
    void DrawPlatforms(bool checker, int visibleLevel, int footprintClass, uint32_t heightBit) const;
    void DrawFieldMarker(const SFieldId& field, const float colour[3]) const;

private:
    void Fill(const SFieldId& field, int footprintClass, bool fromOpMain, std::vector<SFieldId>& list,
              bool skipStart) const;
    uint32_t ComputeClassWord(const SFieldId& field, int footprintClass) const;
    uint32_t C0(const SFieldId& field) const { return GetClassWord(field, 0); }
    int RandomBelow(int bound);
    // Fills every platform's neighbour table from the links as they stand (and drops the kept
    // footprints, which were found over the old links).
    void BuildSteps() const;
    // The step when the tables are stale or the platform does not exist: ok 0 no step, 1 a step to
    // field, 2 a step that leaves the field where it is (direction -1, out not written).
    struct SStaleStep
    {
        SFieldId field;
        int32_t ok = 0;
    };
    SStaleStep GetNeighbourFieldWhenStale(int pId, int x, int y, int d) const;
    void ComputePlatforms(const std::vector<int>& platforms);

    std::unique_ptr<PlatformCreator> m_creator;
    // The platform records in one block, so that a field's platform is found by its number alone
    // (no pointer to load on a walk's chain), and the list of them in order.
    std::unique_ptr<CPlatform[]> m_platformBlock;
    unsigned m_platformCount = 0;
    std::vector<CPlatform*> m_platforms;
    const IFootprintShapes* m_shapes = nullptr;
    const IDoorFields* m_doors = nullptr;
    mutable std::vector<SFieldId> m_scratch;   // shared by the footprint queries
    // The scratch mask and cell stack of the footprint fills (no fill runs inside another).
    mutable std::vector<int32_t> m_fillMask;
    struct FillItem
    {
        int cx, cy;
        SFieldId from;   // the field of the cell that reached this one
        int d;           // -1 for the anchor
    };
    mutable std::vector<FillItem> m_fillStack;
    // The order in which a fill visits a shape's cells when every step succeeds: per visited cell
    // the cell it was reached from (its index in this order, -1 for the anchor) and the direction.
    // Made once per class and anchor; a fill follows it and falls back to the full flood at the
    // first step that fails, so the fields and their order are the flood's.
    struct FillPlan
    {
        const CShape* shape = nullptr;   // the shape and its mask buffer when the plan was made
        const int32_t* mask = nullptr;
        size_t cells = 0;
        int ax = -1, ay = -1;
        std::vector<int32_t> from;
        std::vector<int8_t> direction;
        // Per visited cell the sum of the step offsets that reach it from the anchor, counted as on
        // a floor (x by direction 2, y by direction 0): a platform's orientation turns them into
        // grid offsets, so a footprint lying inside the anchor's grid needs no step at all.
        std::vector<int32_t> offsetX;
        std::vector<int32_t> offsetY;
        // The box of those offsets: an anchor whose turned box lies inside its grid has every cell
        // in the grid, so every step of the plan succeeds and each field is the anchor plus its
        // turned offset.
        int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;

        // Made for this shape, mask buffer and anchor.
        bool Fits(const CShape& s, int x, int y) const;
    };
    // The plan of a shape from an anchor, kept under key = class * 2 + (from the opposite main cell).
    const FillPlan& MakeFillPlan(const CShape& shape, size_t key, int ax, int ay) const;
    mutable std::vector<FillPlan> m_fillPlans;   // by class * 2 + fromOpMain
    mutable std::vector<SFieldId> m_planFields;
    uint32_t m_randomState = 1;
    // The neighbour tables no longer match the links (set by every path that may change them).
    mutable bool m_stepsStale = true;
    // The platform count while the tables are up to date, 0 while they are stale.
    mutable unsigned m_stepsReadyCount = 0;
    // Footprints whose plan leaves the anchor's grid (or fails), kept per plan key once found:
    // per field of the map (by m_fieldBase) the place of its footprint in the pool plus one, and
    // its length. Dropped whenever the neighbour tables are rebuilt or the plan is made again.
    struct FootprintCache
    {
        std::vector<uint32_t> start;   // 0: not found yet
        std::vector<uint16_t> length;
        std::vector<SFieldId> pool;
    };
    mutable std::vector<FootprintCache> m_footprintCache;   // by plan key
    std::vector<uint32_t> m_fieldBase;                      // per platform: its first field's number
    uint32_t m_fieldTotal = 0;
    mutable size_t m_footprintCacheFields = 0;   // the pools' fields together
    void DropFootprintCache(size_t key) const;
    // The footprint when the plan does not lie wholly inside the anchor's grid.
    void FillAcross(const SFieldId& field, int footprintClass, bool fromOpMain, std::vector<SFieldId>& list,
                    bool skipStart) const;
    mutable std::vector<SFieldId> m_cacheScratch;
};
