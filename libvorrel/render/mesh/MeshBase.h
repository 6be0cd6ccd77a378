#pragma once

// A mesh: interleaved vertices in a layout of up to seven fixed components, optional generic vertex
// attributes for shader programs, primitive groups of indices and a bounding box. The mesh owns all of
// it in system memory and mirrors it into up to three blocks of the current VertexArrayManager, which
// it creates lazily when drawn and frees when released or destroyed. Meshes are created, shared and
// deleted by the MeshManager. Main thread only; GL work happens in Render and the upload and release
// operations, which need the drawing context to be current.
//
// Index data is 16-bit while the vertex count allows it and 32-bit beyond 65,536 vertices; every
// operation here reads and writes indices at their own width and never cuts a 32-bit index.

#include "libvorrel/core/KeywordTable.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class LinkInfo;
class Loader;
class MaterialSource;
class Matrix4;
class MDSOutStream;
class MemoryUsageReport;
class Vector3;
class VertexArrayManager;
struct VertexAttribRequest;

// Slots of the vertex layout, in the order the components follow each other inside a vertex.
enum MeshVertexComponent
{
    VC_POSITION = 0,
    VC_TEX0 = 1,
    VC_NORMAL = 2,
    VC_COLOUR = 3,
    VC_TEX1 = 4,
    VC_TEX2 = 5,
    VC_TEX3 = 6,
    VC_COUNT = 7,
};

enum PrimitiveType
{
    PT_UNKNOWN = 0,
    PT_LIST = 1,
    PT_STRIP = 2,
    PT_FAN = 3,
    PT_QUADS = 4,
};

enum GenericAttribSemantic
{
    GAS_TANGENT = 0,
    GAS_BINORMAL = 1,
    GAS_GENERIC = 2,
};

// One primitive group: its indices at their width (2 or 4 bytes each), in host byte order as GL
// reads them. All groups of a mesh share one index size.
struct PrimitiveGroup
{
    int type = PT_UNKNOWN;
    int count = 0;
    int indexSize = 2;
    std::vector<uint8_t> data;   // count × indexSize bytes

    uint32_t GetIndex(int i) const;
    void SetIndex(int i, uint32_t value);   // a 16-bit group keeps the low 16 bits
    void Resize(int newCount);              // keeps the first indices
    void Widen();                           // rewrites a 16-bit group with 32-bit indices
};

struct MeshGenericAttrib
{
    int id = -1;                     // the program manager's parameter id, -1 when unknown
    std::string name;
    int semantic = GAS_GENERIC;
    int storageIndex = -1;           // per-vertex slot 0, 1, …; state-only -(slot + 2)
    bool stateOnly = false;
};

// Three vertex indices of a triangle of the triangle list.
struct MeshTriangle
{
    uint32_t v[3];
};

// Looks a program parameter up by name, semantic, type and element count (the program manager's
// FindParameter); -1 when no program declares it. Meshes ask it for the ids of their generic
// attributes. Without one every attribute id is -1.
using MeshParameterLookup = int (*)(const char* name, int semantic, int type, int count);

// A range of indices inside a primitive group: first index and index count.
struct MeshIndexRange
{
    int first = 0;
    int count = 0;
};

class MeshBase
{
public:
    static constexpr int UNIT_COUNT = 16;
    static constexpr float BOX_EMPTY_MAX = -3.4028235e38f;
    static constexpr float BOX_EMPTY_MIN = 3.4028235e38f;

    MeshBase();
    MeshBase(const MeshBase& other);   // block ids -1, reference count 0
    MeshBase& operator=(const MeshBase&) = delete;
    virtual ~MeshBase();

    virtual int GetKind() const;
    // Reads a MESH block. Malformed input (indices past the vertex count, counts larger than what is
    // left of the file, groups out of order or of the wrong size) gives -1 and leaves the mesh as it
    // was; otherwise 0.
    virtual int Load(Loader& loader);
    virtual int Save(MDSOutStream& out);
    virtual void UploadBuffers();
    virtual void ReleaseVertexBuffer();
    virtual void UploadGenericBuffer();
    virtual void ReleaseGenericBuffer();
    virtual void Draw(MaterialSource* materialSource, int pass, int materialId, int extra);
    // unitMap: for each of the 16 texture units the texture-coordinate set it reads (0..3), anything
    // else for none. requests may be null.
    virtual void Render(int pass, bool full, int vertexFlags, const int* unitMap,
                        const std::vector<VertexAttribRequest>* requests);
    virtual LinkInfo* GetLinkInfo();
    // A new mesh of the same kind made by its copy constructor (the caller owns it).
    virtual MeshBase* CreateCopy() const;

    // --- process-wide services -------------------------------------------------------------
    static void SetParameterLookup(MeshParameterLookup lookup);
    static int FindParameter(const char* name, int semantic, int type, int count);

    // --- identity and reference count ------------------------------------------------------
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetRefCount() const { return m_refCount; }
    void SetRefCount(int count) { m_refCount = count; }

    // --- layout ----------------------------------------------------------------------------
    int GetVertexTypeCount(int i) const;
    bool HasVertexComponent(int i, int n) const;
    bool HasVertexType(const int* layout) const;
    void SetVertexType(const int* layout);
    int GetFloatsPerVertex() const { return m_floatsPerVertex; }
    int GetComponentOffset(int component) const;   // in floats from the start of a vertex

    // --- vertices --------------------------------------------------------------------------
    int GetVertexCount() const { return m_vertexCount; }
    int GetVertexRoom() const { return m_vertexRoom; }
    const float* GetVertexData() const { return m_vertexData.data(); }
    float* GetVertexData() { return m_vertexData.data(); }
    const float* GetVertex(int i) const { return m_vertexData.data() + static_cast<size_t>(i) * m_floatsPerVertex; }
    float* GetVertex(int i) { return m_vertexData.data() + static_cast<size_t>(i) * m_floatsPerVertex; }
    void ReserveVertices(int n);
    void ReserveVertexData(int n);
    void AddVertex(const float* floats);   // into reserved room; grows the box
    void AppendVertex(const float* floats);
    void AppendVertices(int n, const float* vertexData, const float* genericData);

    // --- groups ----------------------------------------------------------------------------
    int GetGroupCount() const { return m_groupCount; }
    const PrimitiveGroup& GetGroup(int i) const { return m_groups[i]; }
    PrimitiveGroup& GetGroup(int i) { return m_groups[i]; }
    void AllocGroups(int n);
    void ReserveGroups(int n);
    void SetGroupCopy(const PrimitiveGroup& group, int i);
    void SetGroupMove(PrimitiveGroup& group, int i);
    int GetGroupTriangleCount(const PrimitiveGroup& group) const;
    int GetTriangleCount() const;
    int GetIndexSize() const;   // of the first group; 2 without groups
    void SetIndexSize(int size);

    // --- bounding box ----------------------------------------------------------------------
    const float* GetBoxMax() const { return m_boxMax; }
    const float* GetBoxMin() const { return m_boxMin; }
    void RecomputeBoundingBox();
    void EmptyBoundingBox();
    void GrowBoundingBox(const float* position);

    // --- generic attributes ----------------------------------------------------------------
    const std::vector<MeshGenericAttrib>& GetGenericAttribs() const { return m_attribs; }
    int GetPerVertexCount() const { return m_perVertexCount; }
    int GetStateOnlyCount() const { return m_stateOnlyCount; }
    const std::vector<float>& GetPerVertexData() const { return m_perVertexData; }
    const std::vector<float>& GetStateOnlyData() const { return m_stateOnlyData; }
    float* GetGenericAttribPtr(int vertex, int id);
    int GetGenericAttribOffset(const char* name) const;
    bool HasGenericAttrib(const char* name) const;
    const MeshGenericAttrib* FindGenericAttrib(int id) const;
    void AddGenericAttrib(const MeshGenericAttrib& attribute, bool stateOnly, const float* value);
    void CopyGenericLayout(const MeshBase& other);
    int GetTangentAttribId() const { return m_tangentId; }
    void ComputeTangents(int id, int texSet);

    // --- GL blocks -------------------------------------------------------------------------
    int GetVertexBufferId() const { return m_vertexBuffer; }
    int GetIndexBufferId() const { return m_indexBuffer; }
    int GetGenericBufferId() const { return m_genericBuffer; }
    void UploadVertexBuffer();
    void ReleaseIndexBuffer();
    void ReleaseBuffers();
    // Draws the given group (all groups for -1) with the vertex arrays; ranges (index ranges inside
    // that group) may be null to draw the whole group.
    void DrawArrays(int groupIndex, int vertexFlags, const int* unitMap,
                    const std::vector<MeshIndexRange>* ranges,
                    const std::vector<VertexAttribRequest>* requests);

    void ReportMemory(MemoryUsageReport& report) const;

    // --- geometry operations -----------------------------------------------------------------
    void BuildTriangleList(std::vector<MeshTriangle>& out) const;
    void GetTriangleNormal(const MeshTriangle& triangle, float out[3]) const;
    bool IntersectTriangle(const MeshTriangle& triangle, const Vector3& origin, const Vector3& direction,
                           Vector3& point, float& t, float tMin, float tMax) const;
    bool IntersectRay(const Vector3& origin, const Vector3& direction, Vector3& point, float& t,
                      float tMin, float tMax, Vector3* normal, const Vector3* facing,
                      float facingLimit) const;
    void Transform(const Matrix4& matrix);
    bool ContainsPoint(float x, float y) const;
    void GetPixelSize(int& width, int& height) const;
    void RoundPositions();
    void MergeGroupsToTriangleList();
    void AppendMesh(const MeshBase& other, bool uploadNow);
    void AppendMeshUnique(const MeshBase& other, bool uploadNow);
    void WeldMesh(const MeshBase& other, const int* rangeStarts, const int* rangeEnds, int rangeCount,
                  bool uploadNow);
    void RemoveIndexRange(int first, int end, bool uploadNow);
    void RemoveUnusedVertices(bool uploadNow);
    void RemoveDegenerateTriangles(bool uploadNow);
    void QuantizeAndWeld(bool uploadNow);
    void ClipByPlane(const Vector3& normal, float distance);
    void ClipByPlane(const float normal[3], float distance);

protected:
    // The MESH block has two dialects, a mesh's and an animated mesh's: the same keywords, the
    // animated one's numbered around the ones it adds, and a few rules apart. One reader and one
    // writer serve both; the animated mesh adds its keywords and vertex links through the hooks.
    struct BlockDialect
    {
        KeywordTable* keywords;        // use counts change as files are read
        int addedAfterVerts;           // keyword ids inserted after VERTS
        int addedBeforeAttribs;        // and before GENERIC_ATTRIBS
        bool nameRequired;             // a block without a name fails
        bool narrowBinaryIndices;      // binary indices take 16 bits below 65,537 vertices
        bool indicesCheckedWhenRead;   // an index past the vertices read so far fails at once
        int groupTextValues;           // text tokens a group takes at the least

        int FromPlain(int plainId) const;   // the dialect's id of a keyword of the plain block
        int ToPlain(int id) const;          // 0 for a keyword the plain block lacks
    };
    // A dialect's keyword table: the plain block's keywords renumbered around the ones the dialect
    // adds (addedAfterVerts after VERTS, addedBeforeAttribs before GENERIC_ATTRIBS), and the added
    // ones, all in id order. The added names must outlive the table.
    static KeywordTable MakeDialectKeywords(int addedAfterVerts, int addedBeforeAttribs,
                                            std::initializer_list<KeywordTable::Entry> added);
    // What the reader has taken from the block so far; the mesh changes only when all of it is read.
    struct BlockState
    {
        int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
        int floatsPerVertex = 8;
        std::vector<float> vertices;
        int vertexCount = 0;
        bool haveVertices = false;
    };
    virtual const BlockDialect& GetBlockDialect() const;
    virtual void BeginBlock() {}
    // A keyword of the block: 1 taken, 0 not one of this kind's own, -1 a failure of the block.
    virtual int ReadBlockKeyword(Loader&, int, BlockState&) { return 0; }
    virtual void CommitBlock() {}   // after the shared members took the block
    // Before the vertex layout: what this kind writes first; the result is Save's.
    virtual int WriteBlockHead(MDSOutStream&) { return 0; }
    // The vertices and per-vertex attribute data to write, given copies of the mesh's own.
    virtual void GetSavedVertices(std::vector<float>&, std::vector<float>&) const {}
    virtual int GetVertsKeyword() const;   // the dialect id of the vertex list's keyword
    virtual void WriteVertexLinks(MDSOutStream&, int) const {}

    void Finish(bool uploadNow);
    // Grows the box by the other mesh's and appends its first group's indices to the first group,
    // each mapped through map when given, else moved by offset.
    void AppendBoxAndFirstGroup(const MeshBase& other, int newCount, const std::vector<uint32_t>* map,
                                uint32_t offset);
    // Ends an append of the other mesh's vertices: the box grows, group 0 of the other mesh is
    // appended through map (its vertex index -> ours) and the count becomes next.
    void FinishAppend(const MeshBase& other, const std::vector<uint32_t>& map, int next, bool uploadNow);
    bool CompactUnusedVertices();   // false when every vertex is referenced
    void SetVertexRoom(int n);   // keeps the vertices that fit
    void FreeGroups();
    // Replaces vertices and groups in one step (used by the operations that rebuild a mesh).
    void ReplaceGeometry(std::vector<float>&& vertices, int vertexCount, std::vector<PrimitiveGroup>&& groups);
    void DrawGroups(int groupIndex, const std::vector<MeshIndexRange>* ranges);
    void DrawDebugPasses(int pass);
    // A request names the tangents of a mesh that has none yet.
    bool TangentsRequested(const std::vector<VertexAttribRequest>* requests) const;
    // Uploads what is missing and draws the mesh for the pass (black and unlit unless full); false
    // when there is nothing to draw with.
    bool DrawMainPass(int pass, bool full, int vertexFlags, const int* unitMap,
                      const std::vector<VertexAttribRequest>* requests);

    int m_refCount = -1;
    int m_layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    std::vector<MeshGenericAttrib> m_attribs;   // sorted by id
    int m_floatsPerVertex = 3;
    int m_genericBuffer = -1;
    std::string m_name;
    std::vector<float> m_vertexData;            // m_vertexRoom × m_floatsPerVertex
    int m_vertexCount = 0;
    int m_vertexRoom = 0;
    int m_perVertexCount = 0;
    std::vector<float> m_perVertexData;         // m_vertexRoom × m_perVertexCount × 4
    int m_stateOnlyCount = 0;
    std::vector<float> m_stateOnlyData;
    int m_tangentId = -1;
    int m_vertexBuffer = -1;
    int m_indexBuffer = -1;
    std::vector<PrimitiveGroup> m_groups;       // allocated records; the first m_groupCount are in use
    int m_groupCount = 0;
    float m_boxMax[3] = {BOX_EMPTY_MAX, BOX_EMPTY_MAX, BOX_EMPTY_MAX};
    float m_boxMin[3] = {BOX_EMPTY_MIN, BOX_EMPTY_MIN, BOX_EMPTY_MIN};

private:
    class BlockLoad;   // reads and checks one MESH block, then hands it to the mesh

    static MeshParameterLookup s_parameterLookup;
};

bool VertexTypesEqual(const int* a, const int* b);
