#pragma once

// A BSP tree cuts space by planes into convex cells. The tree owns its root node, a plane table
// (with an optional hash of 1,024 buckets over the plane distances), a point pool and an edge pool;
// nodes refer to planes, and cell polygons to edges, by index. Each node owns its two children and
// its lists (plane materials, outlines, polyhedron, surfaces); a surface owns its own index buffer.
// Leaf type 0 is empty space, type k >= 1 a solid belonging to entry k of the owner's conversion
// table. Plane and edge references carry flags in their high bits, so they are held as uint32_t.
// Nothing here fails: out-of-pool indices are broken trees that the readers must never produce.
// Main thread only.

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

class Loader;
class Matrix4;
class MDSOutStream;
class MemoryUsageReport;
class SceneNode;
class UScene;

// Records of the queries, surfaces and render walks (BSPRecords.h) and of the scene.
class MeshBase;
class BSPTree;
struct BSPContact;
struct BSPContactPolygon;
struct BSPConversionEntry;
struct BSPDecalPair;
struct BSPSphereContact;
struct BSPSplitCache;
struct BSPSurfaceRequest;
struct BSPTriangleHit;
struct OptimizedMeshEntry;
struct OptimizedMeshRemap;
struct ViewVolume;

// Plane references: bits 0-29 the plane index, bit 30 the polygon is a cut inside the geometry (not
// real), bit 31 the cell lies behind the plane (the outward normal is the plane normal).
constexpr uint32_t BSP_PLANE_INDEX_MASK = 0x3FFFFFFFu;
constexpr uint32_t BSP_PLANE_NOT_REAL = 0x40000000u;
constexpr uint32_t BSP_PLANE_BACK = 0x80000000u;
constexpr uint32_t BSP_NO_PLANE = 0xFFFFFFFFu;      // a face of the initial box: every user skips it
// Edge references: bits 0-30 the edge index, bit 31 the edge is walked from its second point.
constexpr uint32_t BSP_EDGE_INDEX_MASK = 0x7FFFFFFFu;
constexpr uint32_t BSP_EDGE_REVERSED = 0x80000000u;

// Node flag bits.
constexpr uint32_t BSP_NODE_SURFACES_HERE = 0x1;    // surfaces kept here; render walks stop here
constexpr uint32_t BSP_NODE_SURFACES_STALE = 0x2;   // cut by a carve; own surfaces stale
constexpr uint32_t BSP_NODE_CLIP_TEST = 0x8;        // has a box tested against the view
constexpr uint32_t BSP_NODE_CLIP_NONE = 0x10;       // has a box small enough to draw untested

constexpr int BSP_HASH_BUCKETS = 1024;
constexpr float BSP_PLANE_EPSILON = 0.0005f;        // plane matching and side tests
constexpr float BSP_SPLIT_EPSILON = 1.1920929e-7f;  // side test inside polygon splitting

// A plane: the signed distance of p is normal . p + d.
struct BSPPlane
{
    Vector3 normal;
    float d;
};

struct BSPEdge
{
    int32_t first;
    int32_t second;
};

// A closed loop of edge references: the end of each edge (in walking direction) is the start of
// the next, and the last ends where the first starts.
struct BSPPolygon
{
    uint32_t plane = BSP_NO_PLANE;
    std::vector<uint32_t> edges;
};

// The first material found on a plane that bounds a leaf; the plane is compared with bit 31 ignored.
struct BSPPlaneMaterial
{
    uint32_t plane;
    int32_t material;
};

// A further material on a plane that already has one, with the outline of the surface carrying it.
struct BSPPlaneMaterialOutline
{
    uint32_t plane;
    int32_t material;
    std::vector<Vector3> points;
};

// Indices of 16 or 32 bits each, the width of the optimized mesh they index; host byte order, as the
// GL takes them.
class BSPIndexBuffer
{
public:
    BSPIndexBuffer(int elementSize, size_t count);   // elementSize 2 or 4; zero-filled

    int GetElementSize() const { return m_elementSize; }
    size_t GetCount() const { return m_bytes.size() / size_t(m_elementSize); }
    size_t GetByteSize() const { return m_bytes.size(); }
    uint32_t Get(size_t i) const;
    void Set(size_t i, uint32_t value);              // cut to 16 bits in a 16-bit buffer
    uint8_t* Data() { return m_bytes.data(); }
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    int m_elementSize;
    std::vector<uint8_t> m_bytes;
};

// Who a surface belongs to: nothing, a scene node (or, in an object record, the registered object),
// or, until the owners are resolved after loading, the node's saved stream id.
using BSPSurfaceOwner = std::variant<std::monostate, SceneNode*, int32_t>;

// A drawable index range kept at a node, or (mesh -1) an object record.
struct BSPSurface
{
    static constexpr uint32_t CLASS_FLAG = 0x80000000u;   // bit 31 of firstIndex
    static constexpr uint32_t FIRST_MASK = 0x7FFFFFFFu;

    int32_t mesh = -1;                       // optimized mesh index; -1 marks an object record
    BSPSurfaceOwner owner;
    uint32_t firstIndex = 0;                 // bits 0-30 position, bit 31 class flag
    int32_t indexCount = 0;                  // a multiple of 3
    std::unique_ptr<BSPIndexBuffer> ownIndices;   // owned; absent when the mesh's buffer is used
    BSPSurface* link = nullptr;              // chains surfaces during a render walk; never saved
};

class BSPNode
{
public:
    BSPNode() = default;
    virtual ~BSPNode();                      // children first, then the lists
    BSPNode(const BSPNode&) = delete;
    BSPNode& operator=(const BSPNode&) = delete;

    virtual std::unique_ptr<BSPNode> CreateNode() const;   // an empty node of the same kind
    virtual void ClearPolyhedra();           // this node's and every node's below
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    bool IsLeaf() const { return plane == -1; }
    bool HasBox() const { return (flags & (BSP_NODE_CLIP_TEST | BSP_NODE_CLIP_NONE)) != 0; }
    // Copies box, radius, plane, type, flags, plane materials, outlines and polyhedron into target;
    // surfaces and children are not copied.
    void CopyFieldsTo(BSPNode& target) const;
    // Sets centre, half diagonal and radius and then the clip bits: half-extents all <= 50 give
    // (flags & 8) | 0x10, else (flags & 0x10) | 8; every other bit is cleared.
    void SetBox(const AABBox& box);
    // Grows the node's box (when it has one; else starts empty) by the points, then SetBox. An empty
    // array changes nothing.
    void GrowBox(const std::vector<Vector3>& points);
    int32_t MaxLeafType() const;             // the highest leaf type in the subtree
    // Renumbers a subtree whose planes were merged into another table: map[p] is the new reference
    // of plane p (bit 31: the opposite plane, so the node's children swap).
    static void RenumberPlanes(BSPNode* node, const uint32_t* map);

    // --- queries, tests and algebra of one node (BSPTree_Query.cpp, BSPTree_Algebra.cpp) --------
    bool LeafSphereContacts(const Vector3& centre, float radius, std::vector<BSPSphereContact>& contacts,
                            const std::vector<BSPPlane>& planes, const std::vector<Vector3>& points,
                            const std::vector<BSPEdge>& edges) const;
    bool BoxContains(const AABBox& box) const;   // false without a box
    // False when the box lies outside; planeMask loses the planes the box lies fully inside.
    bool TestAgainstView(const ViewVolume& view, int& planeMask) const;
    bool IsPointInCellPolygon(int polygonIndex, const Vector3& point, const Vector3& normal,
                              const std::vector<Vector3>& points, const std::vector<BSPEdge>& edges) const;
    bool SegmentApproachTest(const Vector3& a, const Vector3& b, float radius, const Vector3& normal,
                             int polygonIndex, float& t, Vector3& direction, const std::vector<BSPPlane>& planes,
                             const std::vector<Vector3>& points, const std::vector<BSPEdge>& edges) const;
    bool BoxPolygonTest(const Vector3& normal, int polygonIndex, const Vector3& centre, const Vector3& half,
                        const Vector3 axes[3], int& axisId, float& depth, Vector3& outNormal,
                        const std::vector<Vector3>& points, const std::vector<BSPEdge>& edges) const;
    void AddTypeOffset(int offset);              // non-zero leaf types of the subtree
    void AddObjectRecord(SceneNode* object);     // an object record {-1, object} in the surfaces
    void InheritPlaneMaterials(const BSPNode& source);
    // Hands a solid leaf's surfaces down into the solid leaves below node, which become empty.
    static void AssignSurfaces(BSPNode* node, const BSPNode& otherLeaf, std::vector<BSPSurface>&& surfaces,
                               BSPTree& tree, std::vector<OptimizedMeshEntry>& meshes, int kindFilter,
                               const BSPConversionEntry* table);
    // Merges alike sibling leaves bottom-up; cache null: merged leaves get no cell.
    static void Collapse(BSPNode* node, BSPSplitCache* cache, std::vector<BSPEdge>& edges,
                         std::vector<Vector3>& points, std::vector<OptimizedMeshEntry>* meshes,
                         bool dropInternalSurfaces);

    Vector3 center{0.0f, 0.0f, 0.0f};
    Vector3 halfDiag{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;                     // length of halfDiag
    int32_t plane = -1;                      // index into the tree's plane table; -1 for a leaf
    std::unique_ptr<BSPNode> children[2];    // 0 front (distance >= 0), 1 back
    int32_t type = 0;
    uint32_t flags = 0;
    std::vector<BSPPlaneMaterial> planeMaterials;
    std::vector<BSPPlaneMaterialOutline> outlines;
    std::vector<BSPPolygon> polyhedron;
    std::vector<BSPSurface> surfaces;
};

// Cached edge splits of one cell computation: bucket (edge index & 1023) holds records whose halves
// and t are given in the edge's own direction.
struct BSPSplitRecord
{
    int32_t edge;
    uint32_t firstHalf;
    uint32_t secondHalf;
    float t;
};

struct BSPSplitCache
{
    std::array<std::vector<BSPSplitRecord>, BSP_HASH_BUCKETS> buckets;
};

// A polygon given to the tree builder: its plane reference (already in the plane table; bit 31 for
// the opposite orientation) and its points.
struct BSPBuildPolygon
{
    uint32_t plane = 0;
    std::vector<Vector3> points;
};

class BSPTree
{
public:
    using PlaneHash = std::array<std::vector<int32_t>, BSP_HASH_BUCKETS>;

    BSPTree();
    virtual ~BSPTree();
    BSPTree(const BSPTree&) = delete;
    BSPTree& operator=(const BSPTree&) = delete;

    virtual std::unique_ptr<BSPNode> CreateNode() const;
    virtual std::unique_ptr<BSPNode> CopyNode(const BSPNode& node) const;   // deep, without surfaces
    // A copy with plain nodes, without surfaces and without a plane hash.
    virtual std::unique_ptr<BSPTree> Clone() const;
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    // --- plane table ----------------------------------------------------------------------------
    static int HashBucket(float d);          // (int(|d|) / 8) & 1023; 0 for out-of-range values
    void RebuildPlaneHash();
    // The index of a plane matching (n, d) or its opposite; appends it when none matches.
    int32_t FindOrAddPlane(const Vector3& normal, float d);
    // The plane lookup: the first stored plane matching (n, d) directly (its index) or as its
    // opposite (index | bit 31); -1 when none matches.
    int32_t LookUpPlane(const Vector3& normal, float d) const;
    // Adds the plane of the polygon when the table lacks it, into room the caller reserved with
    // ReservePlanes. Returns the lookup's result: an index, index | bit 31, or the old plane count.
    int32_t AddPlane(const Vector3* points);
    // Appends count planes, transformed by mat when given, that the table lacks, and renumbers the
    // subtree of dest to the new references.
    void MergePlanes(BSPNode* dest, const BSPPlane* planes, int count, const Matrix4* mat);
    // Makes the plane block hold at least total planes; the count is left as it is.
    void ReservePlanes(int total);
    const BSPPlane& GetPlane(uint32_t ref) const { return planes[ref & BSP_PLANE_INDEX_MASK]; }

    // --- plane helpers --------------------------------------------------------------------------
    // The plane of a triangle; corners sharing a coordinate exactly give an exactly axis-aligned
    // normal (or a zero component).
    static void PlaneOfTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                Vector3& normal, float& d);
    // The plane of the first three points looked up in the table: an index, index | bit 31 for the
    // opposite plane, or the plane count when absent.
    int32_t FindPlaneOfPolygon(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                               Vector3& normal, float& d) const;
    static void TransformPlane(BSPPlane& out, const BSPPlane& plane, const Matrix4* mat);
    // 0 front, 1 back, 2 spanning, 3 on the plane (tolerance 0.0005).
    static int ClassifyPolygon(const Vector3& normal, float d, const Vector3* points, int count);
    // Replaces best (-1 = none) by edge when edge is at least as long; bit 31 of both is ignored.
    void KeepLongerEdge(int32_t& best, int32_t edge) const;

    // --- real and virtual cell faces --------------------------------------------------------------
    void MarkVirtualFaces(BSPNode* node);    // bit 30 on leaf polygons their plane materials don't name
    void MarkRealFaces(BSPNode* node, const BSPBuildPolygon& face);   // clears bit 30 where face lies

    // --- building from polygons -----------------------------------------------------------------
    void BuildFromPolygons(const BSPBuildPolygon* list, int count, int gridSize);
    void BuildNode(BSPNode* node, const BSPBuildPolygon* list, int count, const AABBox& box,
                   int gridSize, int depth);
    int32_t ChooseSplitter(const BSPBuildPolygon* list, int count, const AABBox& box, int gridSize);

    // --- cell polyhedra -------------------------------------------------------------------------
    void ComputeCells();
    void ComputeCellsIn(BSPNode* root, bool dropNodeCuts, float margin, const AABBox& box,
                        const Matrix4* mat, BSPSplitCache& cache);
    void DistributePolyhedron(BSPNode* node, const std::vector<BSPPolygon>& polyhedron,
                              bool dropNodeCuts, BSPSplitCache& cache);
    bool SplitPolyhedron(int32_t planeIndex, const std::vector<BSPPolygon>& polyhedron,
                         std::vector<BSPPolygon>& front, std::vector<BSPPolygon>& back,
                         BSPSplitCache& cache);
    // Replaces front and back by the loops of the two sides; cutEdge: -1 when none is reported.
    void SplitLoopPolygon(const Vector3& normal, float d, const BSPPolygon& polygon,
                          std::vector<uint32_t>& front, std::vector<uint32_t>& back,
                          int32_t& cutEdge, BSPSplitCache& cache, int32_t firstReusableEdge);
    void SplitEdge(const Vector3& normal, float d, uint32_t edgeRef, float t, BSPSplitCache& cache,
                   uint32_t& firstHalf, uint32_t& secondHalf, int32_t& newPoint);

    // --- construction (BSPTree_Construct.cpp) ---------------------------------------------------
    // Types the empty leaves below node whose cell centroid lies inside the closed faces; raises the
    // leaf type count to type. The cells must be current.
    void FillLeaves(BSPNode* node, const BSPBuildPolygon* faces, int count, int type, bool& ambiguous);
    // Five votes of rays into the upper half space (directions drawn from a generator started from the
    // point, so the answer depends on the point and the faces only); ambiguous is set
    // when the votes disagree and never cleared. False without faces.
    bool IsPointInside(const Vector3& point, const BSPBuildPolygon* faces, int count, bool& ambiguous) const;
    // False when the ray grazes the face; otherwise crossed tells whether the ray passes through it.
    bool RayCrossesFace(const Vector3& origin, const Vector3& direction, const BSPBuildPolygon& face,
                        bool& crossed) const;
    static void ComputeNodeBoxes(BSPNode* node);   // internal nodes from their children, bottom-up
    // Bit 0 on the leaves and on the small internal nodes (edges below 5,000, pairwise products
    // below 2.5e7, with a table only over empty and kind 1 leaves) where surfaces are gathered.
    static void MarkSurfaceNodes(BSPNode* node, const BSPConversionEntry* table);
    static bool IsSubtreeKindOne(const BSPNode* node, const BSPConversionEntry* table);   // table null: true
    // Joins the other tree's solids into this tree (other gives up nodes); this tree's cells become
    // stale and its leaf type count grows by the other's.
    void MergeFrom(BSPTree& other, const Matrix4* mat);

    // --- files (BSPTree_File.cpp) ------------------------------------------------------------
    // Mode 0: header, planes and node skeleton; 1: also surfaces, clip types and boxes; 2: also
    // points, edges and leaf polyhedra. -1 (nothing written) without a root, else 0.
    int Save(MDSOutStream& out, int mode) const;
    // -1 when the file cannot be created.
    int SaveFile(const char* fileName, bool binary, int mode) const;
    // One BSPTREE record. Every reference is checked before the tree is replaced: -1 (reported,
    // the tree left as it was) for a malformed or inconsistent record. Cells are stale afterwards
    // and the plane hash is left as it was.
    int Load(Loader& loader);
    int LoadFile(const char* fileName);      // -1 when the file cannot be opened or read

    // --- pools ----------------------------------------------------------------------------------
    const Vector3& EdgeStart(uint32_t edgeRef) const;   // in walking direction
    const Vector3& EdgeEnd(uint32_t edgeRef) const;
    int32_t EdgeStartIndex(uint32_t edgeRef) const;
    int32_t EdgeEndIndex(uint32_t edgeRef) const;
    int32_t AddEdge(int32_t first, int32_t second);     // the new edge's index

    // --- queries and transforms (BSPTree_Query.cpp) ----------------------------------------------
    // Planes and bounding box only; the cells become stale. Null does nothing.
    void Transform(const Matrix4* mat);
    // Planes, bounding box, point pool, and every node box and outline. Null does nothing.
    void TransformAll(const Matrix4* mat);
    // The solid type at a point (0 = empty); a point on a plane is looked up front first.
    int PointType(const BSPNode* node, const Vector3& point, const BSPConversionEntry* table) const;
    bool SegmentHitsKind(const BSPNode* node, const Vector3& start, const Vector3& end, int kind,
                         const BSPConversionEntry* table, bool consultDisabled) const;
    // The type of the first solid along the segment, 0 when none; hidden solids pass.
    int SegmentHit1(const Vector3& start, const Vector3& end, Vector3& hit, Vector3& normal, int& material,
                    const BSPConversionEntry* table) const;
    // As SegmentHit1, but disabled solids pass.
    int SegmentHit2(const Vector3& start, const Vector3& end, Vector3& hit, Vector3& normal, int& material,
                    const BSPConversionEntry* table) const;
    // Surfaces whose material is excluded let the segment pass.
    int SegmentHitFiltered(const Vector3& start, const Vector3& end, Vector3& hit, Vector3& normal, int& material,
                           const BSPConversionEntry* table, const std::vector<int>& exclusions,
                           bool consultDisabled) const;
    // Appends the contacts of a sphere with the solid cells; true when one was added or the centre
    // lies inside a solid cell.
    bool SphereContacts(const Vector3& centre, float radius, std::vector<BSPSphereContact>& contacts) const;
    bool PolygonInKindOne(const BSPNode* node, const std::vector<int32_t>& indices, const MeshBase& mesh,
                          int planeWord, const BSPConversionEntry* table) const;
    bool PointsInKindOne(const BSPNode* node, const std::vector<Vector3>& points, int planeWord,
                         const BSPConversionEntry* table) const;
    static bool IsPointInPolygon(const std::vector<Vector3>& outline, const Vector3& point, const Vector3& normal);
    // Keeps the part of the segment in front of the plane; false when all of it lies behind.
    static bool ClipSegmentToPlane(Vector3& a, Vector3& b, const Vector3& normal, float d);

    // --- volume queries and decals (BSPTree_Volume.cpp, BSPDecal.cpp; records in BSPVolume.h) ----
    bool CollectSweptTriangle(const Vector3 corners[3], float startOffset, const Vector3& direction,
                              const std::vector<OptimizedMeshEntry>& meshes, std::vector<BSPTriangleHit>& hits) const;
    bool CollectTetrahedron(const Vector3 corners[4], const std::vector<OptimizedMeshEntry>& meshes,
                            std::vector<BSPTriangleHit>& hits) const;
    void FindContactPolygons(const BSPNode* node, std::vector<BSPContactPolygon>& out,
                             const BSPConversionEntry* table) const;
    void AddDecal(std::vector<BSPDecalPair>& out, const Vector3& centre, const Vector3& direction, float width,
                  float height, float scale, bool withNormals, const BSPConversionEntry* table) const;

    // --- box and capsule contacts with the solid cells (BSPTree_Contacts.cpp) -------------------
    bool CollideBox(const Vector3& centre, const Vector3& half, const Matrix4& orientation,
                    std::vector<BSPContact>& contacts, int maxContacts) const;
    bool CollideCapsule(const Vector3& a, const Vector3& b, float radius, std::vector<BSPContact>& contacts,
                        int maxContacts) const;

    // --- objects kept in tree nodes (BSPTree_Objects.cpp) -----------------------------------------
    void RegisterObject(SceneNode* object, const AABBox& worldBox);
    bool UnregisterObjectAt(BSPNode* node, SceneNode* object, const Vector3& point);
    bool UnregisterObject(BSPNode* node, SceneNode* object);
    // Carves the object's tree (placed by transform, may be null) into this tree's solids of the kind
    // filter (-1: any) and stores the meshes of the object node's mesh-bearing nodes as surfaces for
    // owner in the scene's optimized meshes. The object tree gives up its cells, pools and leaf
    // surfaces and is left with stale cells. The number of triangles stored. Defined with the scene
    // (scene/uscene/UScene_Objects.cpp), whose optimized meshes and buckets it fills.
    int32_t InsertObject(UScene& scene, const BSPConversionEntry* table, SceneNode* object, SceneNode* owner,
                         int32_t faceMaterial, BSPTree& objectTree, const Matrix4* transform, int32_t kindFilter,
                         Vector3* centre);

    // --- output meshes (BSPTree_AddMesh.cpp) ------------------------------------------------------
    // Finds the optimized mesh in the material's bucket with the source's layout, material, generic
    // attribute count and owner that stays within 65,535 vertices with the source's added (or makes a
    // new one), appends the source's vertices (placed by transform when given) and stores its triangle
    // lists as surfaces. settings gives the insertion switches of InsertSurfacePolygon; its checked
    // field arrives negated (set: the triangles are not checked yet). levels may be null. The number
    // of triangles stored; 0 for a material outside the buckets.
    int32_t AddMesh(MeshBase& source, int32_t materialId, SceneNode* owner, const Matrix4* transform,
                    std::vector<OptimizedMeshEntry>& meshes, std::vector<int>* buckets, int bucketCount,
                    bool reverseWinding, const BSPSurfaceRequest& settings, const std::vector<float>* levels,
                    Vector3* centre);

    // --- surface walks (BSPTree_Walks.cpp) -------------------------------------------------------
    // Saved owner ids become the scene nodes that the scene node's scene finds for them. Defined with
    // the scene's files (scene/uscene/UScene_Files.cpp).
    static void ResolveSurfaceOwners(BSPNode* node, SceneNode* sceneNode);
    // Moves every own index buffer into its optimized mesh; remap (may be null) is indexed by the old
    // mesh index.
    static void CommitSurfaces(BSPNode* node, const OptimizedMeshRemap* remap,
                               std::vector<OptimizedMeshEntry>& meshes);
    static void WidenSurfaceIndices(BSPNode* node, int mesh, int elementSize);
    static void RenumberMeshes(BSPNode* node, const std::vector<int>& removed);   // removed: ascending
    static void OffsetMeshIndices(BSPNode* node, int offset);
    static int CountTriangles(const BSPNode* node);
    static void ClearClassFlagInBox(BSPNode* node, const AABBox& box);
    // Draws the cells with GL immediate mode; needs a current context.
    void DebugDraw(const Vector3& viewer, const BSPConversionEntry* table);

    // --- render surfaces (BSPTree_Surfaces.cpp) --------------------------------------------------
    // True when some part of the polygon was stored.
    bool InsertSurfacePolygon(BSPNode* node, const BSPSurfaceRequest& request);
    bool InsertSurfacePolygonByLevels(BSPNode* node, const BSPSurfaceRequest& request,
                                      const std::vector<float>& levels, int firstLevel);
    static void AddPlaneMaterial(BSPNode* leaf, const std::vector<Vector3>& points, uint32_t planeRef,
                                 int material);
    // Splits the drawable surfaces of the node by a plane into new surfaces appended to front and
    // back; the node's own surfaces stay.
    void SplitSurfaces(BSPNode* node, int planeIndex, std::vector<BSPSurface>& front,
                       std::vector<BSPSurface>& back, std::vector<OptimizedMeshEntry>& meshes);
    void SplitSurfaceList(const std::vector<BSPSurface>& surfaces, int planeIndex, std::vector<BSPSurface>& front,
                          std::vector<BSPSurface>& back, std::vector<OptimizedMeshEntry>& meshes);
    // Cuts a polygon of mesh vertices; new vertices are appended to the mesh (or shared when equal to
    // one from firstShareable on), widening the surfaces below root past 65,535 vertices.
    static void SplitMeshPolygon(const Vector3& normal, float d, int meshIndex, OptimizedMeshEntry& entry,
                                 int firstShareable, const std::vector<int32_t>& polygon,
                                 std::vector<int32_t>& front, std::vector<int32_t>& back, BSPNode* root);
    // True when every part of the polygon lies in empty cells or cells of kind 1.
    bool IsPolygonVisible(const BSPNode* node, const MeshBase& mesh, const std::vector<int32_t>& polygon,
                          int planeRef, const BSPConversionEntry* table) const;
    bool IsPointPolygonVisible(const BSPNode* node, const std::vector<Vector3>& points, int planeRef,
                               const BSPConversionEntry* table) const;
    static void ClearSurfaces(BSPNode* node);
    // Erases the entries at the given indices and renumbers the per-pass lists and pairs; the caller
    // releases the meshes and renumbers its trees' surfaces.
    static void RemoveOptimizedMeshes(std::vector<OptimizedMeshEntry>& meshes, std::vector<int>* passLists,
                                      int passCount, std::vector<int> remove,
                                      std::vector<std::pair<int, int>>* pairs);

    // --- render walks (BSPTree_Render.cpp) -------------------------------------------------------
    // chains: one list head per pass (32).
    void CollectSurfaces(BSPNode* node, const ViewVolume& view, const std::vector<int>& passes, int viewMask,
                         std::vector<OptimizedMeshEntry>& meshes, BSPSurface** chains);
    void CollectPassSurfaces(BSPNode* node, const ViewVolume* view, int pass, int viewMask,
                             std::vector<OptimizedMeshEntry>& meshes, AABBox* box);
    void AddModelTriangles(const MeshBase& mesh, bool reverseWinding, const Matrix4* world,
                           const BSPConversionEntry* table, bool check, bool verify);
    void PushPolygonToLeaves(BSPNode* node, const std::vector<Vector3>& points, int planeRef,
                             const BSPConversionEntry* table, bool check, bool checked);

    // --- tree algebra (BSPTree_Algebra.cpp) ------------------------------------------------------
    // The parts of the subtree in front of and behind the plane as new subtrees (either may be
    // absent); meshes may be null.
    void SplitSubtree(BSPNode* node, std::unique_ptr<BSPNode>& front, std::unique_ptr<BSPNode>& back,
                      int32_t planeIndex, BSPSplitCache& cache, std::vector<OptimizedMeshEntry>* meshes);
    // Merges the other subtree's solids into this one; the other may give up children.
    void Merge(BSPNode* node, BSPNode* other, BSPSplitCache& cache);
    void Carve(BSPNode* node, BSPNode* other, BSPSplitCache& cache, std::vector<OptimizedMeshEntry>& meshes,
               int kindFilter, const BSPConversionEntry* table);
    static int32_t FindMergedEdge(const BSPSplitCache& cache, uint32_t a, uint32_t b);   // -1 when none

    std::unique_ptr<BSPNode> root;           // absent while the tree holds nothing
    std::vector<BSPPlane> planes;            // the plane block; planeCount of them are in use
    int32_t planeCount = 0;
    std::unique_ptr<PlaneHash> planeHash;    // absent until RebuildPlaneHash
    AABBox box;
    bool cellsStale = true;
    int32_t leafTypeCount = 0;
    int32_t debugDrawMode = 1;
    int32_t debugDrawDepth = -1;             // -1: every level
    bool debugDrawSwitch1 = false;
    bool debugDrawSwitch2 = false;
    std::vector<Vector3> points;
    std::vector<BSPEdge> edges;
};

// A box that any point grows: minimum at +FLT_MAX, maximum at -FLT_MAX.
AABBox BSPEmptyBox();
