#pragma once

// The scene whose geometry answers the collision queries of the character physics: its BSP trees are
// trees with edges, and two queries run a physics query object over the edge trees of all its BSP
// nodes, one of them consulting a terrain hook as well. It keeps a list of collision lines for a debug
// drawing. Main thread only.

#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <memory>
#include <vector>

class BSPTree;
class MemoryUsageReport;
class PhysicsQuery;

// A line of the physics debug drawing: from start to start + delta, pushed out along the normal.
struct CollisionLine
{
    Vector3 start{0.0f, 0.0f, 0.0f};
    Vector3 delta{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    bool contact = false;
};

// The terrain hook of a physics scene.
class PhysicsTerrainBase
{
public:
    virtual ~PhysicsTerrainBase() = default;
    virtual bool Test(float x, float y) const = 0;   // whether the terrain answers first at (x, y)
    virtual void Collide(PhysicsQuery& query) = 0;
    virtual bool IsOwnedByScene() const = 0;         // the scene deletes it when true
    virtual bool TestSecond(float x, float y) const = 0;
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const = 0;
};

// The scene's own terrain: no terrain at all.
class PhysicsTerrain : public PhysicsTerrainBase
{
public:
    bool Test(float x, float y) const override;                  // false
    void Collide(PhysicsQuery& query) override;                  // nothing
    bool IsOwnedByScene() const override { return true; }
    bool TestSecond(float x, float y) const override;            // false
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
};

// An object held by the scene's table or its second list; neither is filled by the scene itself.
class PhysicsSceneItem
{
public:
    virtual ~PhysicsSceneItem() = default;
};

// Buckets of owned items, deleted with the table.
class PhysicsSceneTable
{
public:
    virtual ~PhysicsSceneTable() = default;
    std::vector<std::vector<std::unique_ptr<PhysicsSceneItem>>> buckets;
};

class PhysicsScene : public UScene
{
public:
    PhysicsScene();
    ~PhysicsScene() override;

    BSPTree* CreateBSPTree() const override;   // a BSPTreeWithEdges
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    // Only queries of mode 1: the terrain first when its test at the query's x and y says so, else
    // the edge trees first.
    void QueryWithTerrain(PhysicsQuery& query);
    // Only queries of mode 0: the edge trees.
    void QueryEdgeTrees(PhysicsQuery& query);
    // The edge trees of the BSP nodes with GL immediate mode; needs a current context.
    void DrawEdgeTrees();
    // The collision lines as GL lines, unlit and untextured; needs a current context.
    void DrawCollisionLines() const;
    void ClearCollisionLines();
    void ClearSecondList();

    std::vector<std::unique_ptr<CollisionLine>>& GetCollisionLines() { return m_collisionLines; }
    std::vector<std::unique_ptr<PhysicsSceneItem>>& GetSecondList() { return m_secondList; }
    PhysicsTerrainBase* GetTerrain() const { return m_terrain; }

protected:
    // A derived scene may put its own terrain here; the scene deletes it when the terrain says so.
    PhysicsTerrainBase* m_terrain = nullptr;

private:
    void QueryEdgeTreesOfNodes(PhysicsQuery& query);

    PhysicsSceneTable m_table;
    std::vector<std::unique_ptr<CollisionLine>> m_collisionLines;
    std::vector<std::unique_ptr<PhysicsSceneItem>> m_secondList;
};
