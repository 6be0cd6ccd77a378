#pragma once

// Records of the volume queries and decals of a BSPTree: the triangles of the render surfaces found
// inside a query volume, the contact polygons where kind 1 faces lie against kind 2 faces, and the
// decal meshes made per scene object. The caller owns the lists and the meshes in them.

#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class BSPIndexBuffer;
class MeshBase;
class SceneNode;

// One surface triangle inside a query volume: its optimized mesh and the position of its first
// index (the surface's first index without its class flag, plus three per triangle before it) in
// the surface's own index buffer when it has one (`ownIndices`, owned by the tree's surface), else
// in the mesh's first group.
struct BSPTriangleHit
{
    int32_t mesh = 0;
    int32_t firstIndex = 0;
    const BSPIndexBuffer* ownIndices = nullptr;
};

// Where a face of a kind 1 solid lies against the opposite face of a kind 2 solid.
struct BSPContactPolygon
{
    int32_t planeWord = 0;          // of the kind 1 face
    std::vector<Vector3> points;
    int32_t leafType = 0;           // of the kind 1 cell
    int32_t material = -1;          // of the kind 1 face, -1 when none
};

// A decal mesh named "Decal" and the scene object it serves; either may be absent.
struct BSPDecalPair
{
    MeshBase* mesh = nullptr;       // made through the mesh manager; the caller releases it
    SceneNode* object = nullptr;
};
