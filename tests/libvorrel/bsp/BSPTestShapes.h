#pragma once

// Small authored polygon sets and checks shared by the BSP tests.

#include "libvorrel/bsp/BSPTree.h"

#include <vector>

namespace bsptest {

// A polygon with its plane found in (or added to) the tree's table; bit 31 when the tree holds the
// opposite plane.
BSPBuildPolygon MakePolygon(BSPTree& tree, std::vector<Vector3> points);

// The six faces of the box lo..hi, each facing out of the box (solid) or into it (room).
void AddBoxFaces(BSPTree& tree, const Vector3& lo, const Vector3& hi, bool facingOut,
                 std::vector<BSPBuildPolygon>& out);

// The leaf whose cell holds the point (front side on the plane).
const BSPNode* FindLeaf(const BSPTree& tree, const Vector3& p);

void CollectLeaves(const BSPNode* node, std::vector<const BSPNode*>& out);

// Volume of a cell from its outward-wound loops; negative when the winding is inside out.
double CellVolume(const BSPTree& tree, const BSPNode& leaf);
Vector3 CellCentroid(const BSPTree& tree, const BSPNode& leaf);

// Every loop closes, and inside each cell every edge is walked once in each direction.
void ExpectClosedCells(const BSPTree& tree);

} // namespace bsptest
