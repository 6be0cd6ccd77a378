#pragma once

// Small trees made by hand through the data model, for the query, surface, walk and algebra tests.

#include "libvorrel/bsp/BSPTree.h"

#include <memory>
#include <vector>

namespace bsptest {

std::unique_ptr<BSPNode> Leaf(int type);
std::unique_ptr<BSPNode> Split(int plane, std::unique_ptr<BSPNode> front, std::unique_ptr<BSPNode> back);

// Appends a cell polygon with those corners to the node, wound counter-clockwise about the cell's
// outward normal.
void AddCellPolygon(BSPTree& tree, BSPNode& node, uint32_t planeWord, std::vector<Vector3> corners);

// Sets the node's box and its clip bits through the data model.
void SetNodeBox(BSPNode& node, const Vector3& lo, const Vector3& hi);

// A tree of one plane z = 0: child 0 (z >= 0) empty, child 1 a solid of the given type whose cell is
// the box -10..10 x -10..10 x -10..0 with its top face real; the other faces are virtual.
std::unique_ptr<BSPTree> TwoLeafTree(int solidType = 1);

// A closed cube +-100: six planes (x = 100, x = -100, y = 100, …) nested on their back sides, the
// innermost back leaf solid of type 1 with its six real faces; every other leaf empty. Every node
// has its box.
std::unique_ptr<BSPTree> CubeTree();

}  // namespace bsptest
