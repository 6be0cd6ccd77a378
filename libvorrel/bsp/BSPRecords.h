#pragma once

// Records that a BSPTree's queries, surface insertion and render walks exchange with their callers:
// the entries of a conversion table, sphere contacts, the optimized-mesh entries of a scene with their
// draw ranges, and a surface insertion request. The scene owns the optimized-mesh entries; the tree only indexes them.

#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class MeshBase;
class SceneNode;

// One entry of a scene node's conversion table: leaf type k >= 1 of its BSP tree maps to entry k - 1.
struct BSPConversionEntry
{
    SceneNode* object = nullptr;
    int kind = 0;
};

// One contact of a sphere with a cell polygon. The scene node brings point, normal and plane constant
// back to world space.
struct BSPSphereContact
{
    int32_t zero = 0;
    float distanceSq = 0.0f;      // from the centre to the contact point
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    float planeD = 0.0f;          // plane constant of the normal
    int32_t further[2] = {0, 0};
    std::vector<int32_t> extra;   // left empty
};

// One index range of an optimized mesh to draw.
struct BSPDrawRange
{
    int32_t first = 0;
    int32_t count = 0;
};

// The scene's record of one optimized mesh: the mesh, its draw lists (indexed by render mode x 32 +
// pass; empty when the mesh has none), its owner and its flags. The scene owns the mesh and one
// material reference of the entry (SetMaterial and Destroy, defined with the scene); a mesh that the
// scene's mesh manager registered is one reference of the manager's, given back by Destroy.
struct OptimizedMeshEntry
{
    static constexpr int32_t FLAG_CHANGED = 0x1;   // the geometry changed: the buffers are rebuilt
    static constexpr int32_t FLAG_DRAWN = 0x2;     // a render walk took a range of it this frame

    // Takes a reference to the new material and gives back the old one (when not -1); nothing when
    // equal.
    void SetMaterial(int32_t id);
    void Destroy();                                // drops the mesh, the reference and the lists

    MeshBase* mesh = nullptr;                      // owned by the scene, or a manager's reference
    std::vector<std::vector<BSPDrawRange>> drawLists;
    SceneNode* owner = nullptr;
    int32_t flags = 0;
    int32_t materialId = -1;
};

// New index of an optimized mesh after meshes were merged, and the offset its indices move by.
struct OptimizedMeshRemap
{
    int32_t newIndex = 0;
    int32_t indexOffset = 0;
};

// One mesh polygon to place into a tree: vertex indices of one optimized mesh, convex, in winding
// order, with what the insertion needs to know about it.
struct BSPSurfaceRequest
{
    std::vector<int32_t> polygon;
    int32_t meshIndex = 0;
    OptimizedMeshEntry* mesh = nullptr;         // the entry at meshIndex
    int32_t firstShareable = 0;                 // new vertices may reuse vertices from here on
    int32_t planeRef = -1;                      // plane index with bit 31 for the opposite side; -1 unknown
    int32_t material = -1;                      // -1: only drawn; else also a material face
    int32_t kind = -1;                          // required kind of the solid; -1 any
    const BSPConversionEntry* table = nullptr;
    SceneNode* owner = nullptr;
    bool splitAllowed = false;
    int checkMode = 0;                          // 0, 1 or 2
    bool checked = false;
    bool growBox = false;
    bool classFlag = false;
    bool ownerFromTable = false;
};

// A segment query that several scene nodes answer in turn: each closer hit replaces the stored one.
// Start with best = -1 (no hit so far).
struct SceneRayQuery
{
    const Vector3* from = nullptr;
    const Vector3* to = nullptr;
    Vector3* hit = nullptr;                     // in: the hit so far; out: the closest hit
    Vector3* normal = nullptr;                  // out
    int* best = nullptr;                        // in/out: -1, or the material of the stored hit
    int mode = 0;                               // in: 0 lets hidden solids pass; out: the material
    const std::vector<int>* exclusions = nullptr;   // the filtered form: materials passed through
};
