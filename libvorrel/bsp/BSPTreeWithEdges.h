#pragma once

// The BSP tree of scenes whose geometry answers the collision volumes of characters: the real faces
// of solid cells give face contacts, and the convex edges where two real faces of one cell meet give
// edge contacts. The data is that of a plain tree; only the node kind differs. Contacts go to the
// query object, which owns those it accepts. Main thread only.

#include "libvorrel/bsp/BSPTree.h"

class PhysicsQuery;

class BSPNodeWithEdges : public BSPNode
{
public:
    std::unique_ptr<BSPNode> CreateNode() const override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
};

class BSPTreeWithEdges : public BSPTree
{
public:
    // Every distance is reduced by this reach before it is compared with the query's radius.
    static constexpr float COLLISION_REACH = 0.1f;

    BSPTreeWithEdges() = default;
    BSPTreeWithEdges(const BSPTreeWithEdges& other);   // nodes copied as plain nodes, no surfaces

    std::unique_ptr<BSPNode> CreateNode() const override;
    std::unique_ptr<BSPNode> CopyNode(const BSPNode& node) const override;
    std::unique_ptr<BSPTree> Clone() const override;

    // Face contacts (mode != 0) or edge contacts (mode 0) of every solid leaf near the query's sphere.
    void Query(PhysicsQuery& query) const;
    // Draws the faces of solid cells and their edges with GL immediate mode; needs a current context.
    void DrawEdges() const;

private:
    void QueryNode(const BSPNode* node, PhysicsQuery& query) const;
    void LeafFaceContacts(const BSPNode& leaf, PhysicsQuery& query) const;
    void LeafEdgeContacts(const BSPNode& leaf, PhysicsQuery& query) const;
    void DrawNodeEdges(const BSPNode* node) const;
};
