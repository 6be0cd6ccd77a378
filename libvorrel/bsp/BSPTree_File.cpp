// BSPTREE records: a tree's box, planes, pools and nodes with their surfaces, as keyword text or
// binary. The files come from scenes and map tiles that a patch can replace, so the reader checks
// every count against the input left and every reference against its pool before the tree changes.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPSceneLink.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Deeper nesting than any built tree reaches; it keeps a hostile file from exhausting the stack.
constexpr int MAX_NODE_DEPTH = 1000;

// Numbers for the words at the top level of a record. The three enums each start at 1 and overlap:
// BSPNODE is 10 here but 1 in NodeKeyword, and 1 here is BSPTREE. A number means something only
// together with the table set on the loader or stream, so each function sets its own table first,
// and callers set theirs again after a nested record.
enum TreeKeyword {
    T_BSPTREE = 1, T_BOUNDBOX, T_PLANES, T_PLANE, T_END_OF_PLANES, T_POINTS, T_END_OF_POINTS, T_EDGES,
    T_END_OF_EDGES, T_BSPNODE, T_END_OF_BSPTREE,
};

// Also covers the POLY and PLANE_MAT_POINTS blocks inside a node, which is why ReadPolygon and
// ReadOutline work without setting a table. PLANE_NUM is used both for a node's split plane and
// for an outline's plane.
enum NodeKeyword {
    N_BSPNODE = 1, N_PLANE_NUM, N_PLANE_MAT, N_PLANE_MAT_POINTS, N_MAT_ID, N_POINTS, N_END_OF_PLANE_MAT_POINTS,
    N_TYPE, N_SURFACES, N_END_OF_SURFACES, N_CLIP_TYPE, N_CENTER, N_HALF_DIAG, N_POLYHEDR, N_POLY,
    N_PLANE_AND_REAL, N_EDGES, N_END_OF_EDGES, N_END_OF_POLY, N_END_OF_POLYHEDR, N_CHILD0, N_CHILD1,
    N_END_OF_BSPNODE, N_ID,
};

// REND_MODE_TYPE and HIDDEN are known to the reader, which skips their values; WriteSurface does
// not write them.
enum SurfaceKeyword {
    S_SURFACE = 1, S_OPTIMIZED_MESHES_ID, S_STREAM_ID, S_INDEX, S_NUM_INDICES, S_REND_MODE_TYPE, S_HIDDEN,
    S_END_OF_SURFACE,
};

// The table is built on the first call and lives until the program ends, so a loader or stream can
// go on using it after this function returns. A keyword added to the enum needs its entry here as
// well.
KeywordTable& TreeKeywords()
{
    static KeywordTable table{
        {T_BSPTREE, "BSPTREE"}, {T_BOUNDBOX, "BOUNDBOX"}, {T_PLANES, "PLANES"}, {T_PLANE, "PLANE"},
        {T_END_OF_PLANES, "END_OF_PLANES"}, {T_POINTS, "POINTS"}, {T_END_OF_POINTS, "END_OF_POINTS"},
        {T_EDGES, "EDGES"}, {T_END_OF_EDGES, "END_OF_EDGES"}, {T_BSPNODE, "BSPNODE"},
        {T_END_OF_BSPTREE, "END_OF_BSPTREE"},
    };
    return table;
}

KeywordTable& NodeKeywords()
{
    static KeywordTable table{
        {N_BSPNODE, "BSPNODE"}, {N_PLANE_NUM, "PLANE_NUM"}, {N_PLANE_MAT, "PLANE_MAT"},
        {N_PLANE_MAT_POINTS, "PLANE_MAT_POINTS"}, {N_MAT_ID, "MAT_ID"}, {N_POINTS, "POINTS"},
        {N_END_OF_PLANE_MAT_POINTS, "END_OF_PLANE_MAT_POINTS"}, {N_TYPE, "TYPE"}, {N_SURFACES, "SURFACES"},
        {N_END_OF_SURFACES, "END_OF_SURFACES"}, {N_CLIP_TYPE, "CLIP_TYPE"}, {N_CENTER, "CENTER"},
        {N_HALF_DIAG, "HALF_DIAG"}, {N_POLYHEDR, "POLYHEDR"}, {N_POLY, "POLY"},
        {N_PLANE_AND_REAL, "PLANE_AND_REAL"}, {N_EDGES, "EDGES"}, {N_END_OF_EDGES, "END_OF_EDGES"},
        {N_END_OF_POLY, "END_OF_POLY"}, {N_END_OF_POLYHEDR, "END_OF_POLYHEDR"}, {N_CHILD0, "CHILD0"},
        {N_CHILD1, "CHILD1"}, {N_END_OF_BSPNODE, "END_OF_BSPNODE"}, {N_ID, "ID"},
    };
    return table;
}

KeywordTable& SurfaceKeywords()
{
    static KeywordTable table{
        {S_SURFACE, "SURFACE"}, {S_OPTIMIZED_MESHES_ID, "OPTIMIZED_MESHES_ID"}, {S_STREAM_ID, "STREAM_ID"},
        {S_INDEX, "INDEX"}, {S_NUM_INDICES, "NUM_INDICES"}, {S_REND_MODE_TYPE, "REND_MODE_TYPE"},
        {S_HIDDEN, "HIDDEN"}, {S_END_OF_SURFACE, "END_OF_SURFACE"},
    };
    return table;
}

// Passing a null pointer to %s is undefined, so a missing name becomes an empty string in the
// messages.
const char* FileOf(Loader& loader)
{
    return loader.FileName() ? loader.FileName() : "";
}

const char* LastWordOf(Loader& loader)
{
    return loader.LastWord() ? loader.LastWord() : "";
}

// Every value takes at least one byte of input, so a count beyond what is left is a lie.
bool CountFits(Loader& loader, int count, int valuesEach)
{
    // The product is formed in 64 bits so that a large count cannot wrap around to a small one.
    // For example, 3 points of 3 values are 9 values and need at least 8 bytes left. This check
    // comes before the memory for a count is reserved.
    return count >= 0 && int64_t(count) * valuesEach <= int64_t(loader.Remaining()) + 1;
}

Vector3 ReadVector(Loader& loader)
{
    float v[3];
    loader.ReadFloats(v, 3);
    return Vector3(v[0], v[1], v[2]);
}

// --- writing ------------------------------------------------------------------------------------

void WriteVector(MDSOutStream& out, const Vector3& v)
{
    const float xyz[3] = {v.x, v.y, v.z};
    out.Write3Floats(xyz);
}

// Leaves the surface table set on the stream, so the caller has to set its own again before
// writing another keyword.
void WriteSurface(MDSOutStream& out, const BSPSurface& surface)
{
    out.SetKeywordTable(SurfaceKeywords());
    out.WriteKeywordLine(S_SURFACE);
    out.WriteKeywordInt(S_OPTIMIZED_MESHES_ID, surface.mesh);
    int32_t streamId = 0;
    // The owner is nothing, a stream id or a scene node. A node is written as its id, so a surface
    // read back holds the id and not the pointer.
    if (const int32_t* id = std::get_if<int32_t>(&surface.owner))
        streamId = *id;
    else if (SceneNode* const* node = std::get_if<SceneNode*>(&surface.owner))
        streamId = *node ? BSPSceneLink::GetStreamId(**node) : 0;
    // An id of 0 stands for no owner and is left out; ReadSurface starts from the same state and
    // also ignores a 0.
    if (streamId != 0)
        out.WriteKeywordInt(S_STREAM_ID, streamId);
    // Without a mesh there is no index range to write, and the reader's defaults of 0 take its
    // place.
    if (surface.mesh != -1) {
        out.WriteKeywordInt(S_INDEX, int32_t(surface.firstIndex));
        out.WriteKeywordInt(S_NUM_INDICES, surface.indexCount);
    }
    out.WriteKeywordLine(S_END_OF_SURFACE);
}

// Writes the node and, recursively, its children. Mode 0 gives the structure and the materials,
// mode 1 adds surfaces and clip boxes, and mode 2 adds the polygons of the leaves.
void WriteNode(MDSOutStream& out, const BSPNode& node, int mode)
{
    out.SetKeywordTable(NodeKeywords());
    out.WriteKeywordLine(N_BSPNODE);
    out.WriteKeywordInt(N_PLANE_NUM, node.plane);
    if (!node.planeMaterials.empty()) {
        out.WriteKeywordInt(N_PLANE_MAT, int(node.planeMaterials.size()));
        for (const BSPPlaneMaterial& m : node.planeMaterials) {
            // The side bit travels inside the number. The casts between int32_t and uint32_t keep
            // the bits, so a word with its top bit set is written as a negative number and read
            // back unchanged.
            out.WriteInt(int32_t(m.plane));
            out.WriteInt(m.material);
        }
        out.NewLine();
    }
    for (const BSPPlaneMaterialOutline& outline : node.outlines) {
        out.AddIndent(1);
        out.WriteKeywordLine(N_PLANE_MAT_POINTS);
        out.WriteKeywordInt(N_PLANE_NUM, int32_t(outline.plane));
        out.WriteKeywordInt(N_MAT_ID, outline.material);
        out.WriteKeywordInt(N_POINTS, int(outline.points.size()));
        for (const Vector3& p : outline.points)
            WriteVector(out, p);
        out.WriteKeywordLine(N_END_OF_PLANE_MAT_POINTS);
        out.AddIndent(-1);
    }
    // An internal node writes no type; ValidateNode refuses one whose type is not 0.
    if (node.IsLeaf())
        out.WriteKeywordInt(N_TYPE, node.type);
    if (mode >= 1) {
        if (!node.surfaces.empty()) {
            out.AddIndent(2);
            out.WriteKeywordInt(N_SURFACES, int(node.surfaces.size()));
            for (const BSPSurface& surface : node.surfaces)
                WriteSurface(out, surface);
            // WriteSurface has switched the table, and END_OF_SURFACES exists only in the node's.
            out.SetKeywordTable(NodeKeywords());
            out.WriteKeywordLine(N_END_OF_SURFACES);
            out.AddIndent(-2);
        }
        // If both flags are set, the clip test wins and 1 is written. The box follows only for a
        // value other than 0.
        const int clip = (node.flags & BSP_NODE_CLIP_TEST) ? 1 : (node.flags & BSP_NODE_CLIP_NONE) ? 2 : 0;
        out.WriteKeywordInt(N_CLIP_TYPE, clip);
        if (clip != 0) {
            const float centre[3] = {node.center.x, node.center.y, node.center.z};
            const float half[3] = {node.halfDiag.x, node.halfDiag.y, node.halfDiag.z};
            out.WriteKeywordVector(N_CENTER, centre);
            out.WriteKeywordVector(N_HALF_DIAG, half);
        }
    }
    // The edge references mean something only next to the pools, which Save writes under the same
    // mode limit.
    if (mode >= 2 && node.IsLeaf() && !node.polyhedron.empty()) {
        out.AddIndent(2);
        out.WriteKeywordInt(N_POLYHEDR, int(node.polyhedron.size()));
        for (const BSPPolygon& polygon : node.polyhedron) {
            out.WriteKeywordLine(N_POLY);
            out.WriteKeywordInt(N_PLANE_AND_REAL, int32_t(polygon.plane));
            out.WriteKeywordInt(N_EDGES, int(polygon.edges.size()));
            for (uint32_t reference : polygon.edges)
                out.WriteInt(int32_t(reference));
            out.NewLine();
            out.WriteKeywordLine(N_END_OF_EDGES);
            out.WriteKeywordLine(N_END_OF_POLY);
        }
        out.WriteKeywordLine(N_END_OF_POLYHEDR);
        out.AddIndent(-2);
    }
    // Each child is a complete BSPNODE record behind its own keyword, so a missing child needs no
    // placeholder.
    for (int i = 0; i < 2; ++i) {
        if (!node.children[i])
            continue;
        out.AddIndent(1);
        out.WriteKeywordLine(i == 0 ? N_CHILD0 : N_CHILD1);
        WriteNode(out, *node.children[i], mode);
        out.SetKeywordTable(NodeKeywords());
        out.AddIndent(-1);
    }
    out.WriteKeywordLine(N_END_OF_BSPNODE);
}

// --- reading ------------------------------------------------------------------------------------

int ReadSurface(Loader& loader, BSPSurface& surface)
{
    loader.SetKeywordTable(SurfaceKeywords());
    if (loader.ReadKeyword() != S_SURFACE)
        return OLK_REPORT("SURFACE record expected in %s", FileOf(loader));
    // The defaults describe a surface without mesh or owner, since each field may be absent from
    // the record.
    surface.mesh = -1;
    surface.owner = std::monostate{};
    surface.firstIndex = 0;
    surface.indexCount = 0;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case S_END_OF_SURFACE:
            return 0;
        case S_OPTIMIZED_MESHES_ID:
            surface.mesh = loader.ReadInt();
            break;
        case S_STREAM_ID: {
            const int32_t id = loader.ReadInt();
            if (id != 0)
                surface.owner = id;
            break;
        }
        case S_INDEX:
            surface.firstIndex = uint32_t(loader.ReadInt());
            break;
        case S_NUM_INDICES:
            surface.indexCount = loader.ReadInt();
            break;
        // The value has to be read even though it is dropped, or it would be taken for the next
        // keyword.
        case S_REND_MODE_TYPE:
            loader.ReadInt();
            break;
        case S_HIDDEN:
            loader.ReadBool();
            break;
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in SURFACE in %s", LastWordOf(loader), FileOf(loader));
        }
    }
}

// Expects that the POLY keyword has been consumed and the node table is set. A polygon without
// PLANE_AND_REAL keeps BSP_NO_PLANE, which ValidateNode accepts and the contact code passes over.
int ReadPolygon(Loader& loader, BSPPolygon& polygon)
{
    polygon.plane = BSP_NO_PLANE;
    polygon.edges.clear();
    for (;;) {
        switch (loader.ReadKeyword()) {
        case N_END_OF_POLY:
            return 0;
        case N_PLANE_AND_REAL:
            polygon.plane = uint32_t(loader.ReadInt());
            break;
        case N_EDGES: {
            const int count = loader.ReadInt();
            if (!CountFits(loader, count, 1))
                return OLK_REPORT("bad edge count %d in POLY in %s", count, FileOf(loader));
            for (int i = 0; i < count; ++i)
                polygon.edges.push_back(uint32_t(loader.ReadInt()));
            // The count fixes how many references are read, so a count that disagrees with the
            // data shows up here as a missing end keyword.
            if (loader.ReadKeyword() != N_END_OF_EDGES)
                return OLK_REPORT("END_OF_EDGES expected in POLY in %s", FileOf(loader));
            break;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in POLY in %s", LastWordOf(loader), FileOf(loader));
        }
    }
}

// Expects PLANE_MAT_POINTS to have been consumed by ReadNode. The outline carries its own points
// and does not refer to the tree's point pool.
int ReadOutline(Loader& loader, BSPPlaneMaterialOutline& outline)
{
    outline.plane = BSP_NO_PLANE;
    outline.material = -1;
    outline.points.clear();
    for (;;) {
        switch (loader.ReadKeyword()) {
        case N_END_OF_PLANE_MAT_POINTS:
            return 0;
        case N_PLANE_NUM:
            outline.plane = uint32_t(loader.ReadInt());
            break;
        case N_MAT_ID:
            outline.material = loader.ReadInt();
            break;
        case N_POINTS: {
            const int count = loader.ReadInt();
            // Each point takes three floats, so the count is checked as three values apiece.
            if (!CountFits(loader, count, 3))
                return OLK_REPORT("bad point count %d in PLANE_MAT_POINTS in %s", count, FileOf(loader));
            for (int i = 0; i < count; ++i)
                outline.points.push_back(ReadVector(loader));
            break;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in PLANE_MAT_POINTS in %s", LastWordOf(loader),
                              FileOf(loader));
        }
    }
}

// Reads a node and its subtree into an existing node. Ranges and the number of children are not
// judged here, since the pools may come later in the file; ValidateNode does that once the whole
// record is read.
int ReadNode(Loader& loader, BSPNode& node, int depth)
{
    loader.SetKeywordTable(NodeKeywords());
    if (loader.ReadKeyword() != N_BSPNODE)
        return OLK_REPORT("BSPNODE record expected in %s", FileOf(loader));
    // The root has depth 0, so depth 1000 is still accepted and 1001 is refused. As ValidateNode
    // recurses over the same nodes, this limit bounds its stack as well.
    if (depth > MAX_NODE_DEPTH)
        return OLK_REPORT("BSPNODE records nested deeper than %d in %s", MAX_NODE_DEPTH, FileOf(loader));
    for (;;) {
        const int keyword = loader.ReadKeyword();
        switch (keyword) {
        case N_END_OF_BSPNODE:
            return 0;
        case N_PLANE_NUM:
            node.plane = loader.ReadInt();
            break;
        case N_TYPE:
            node.type = loader.ReadInt();
            break;
        case N_ID:
            // The id is consumed and dropped, as nothing in the node keeps it.
            loader.ReadInt();
            break;
        case N_CLIP_TYPE: {
            const int clip = loader.ReadInt();
            if (clip == 0)
                node.flags &= ~(BSP_NODE_CLIP_TEST | BSP_NODE_CLIP_NONE);
            else if (clip == 1)
                node.flags = (node.flags & BSP_NODE_CLIP_NONE) | BSP_NODE_CLIP_TEST;
            else if (clip == 2)
                node.flags = (node.flags & BSP_NODE_CLIP_TEST) | BSP_NODE_CLIP_NONE;
            break;
        }
        case N_CENTER:
            node.center = ReadVector(loader);
            break;
        case N_HALF_DIAG:
            node.halfDiag = ReadVector(loader);
            // The radius is not stored in the file and has to follow the half diagonal: (3, 4, 0)
            // gives 5.
            node.radius = node.halfDiag.Length();
            break;
        case N_POLYHEDR:
            loader.ReadInt();   // the count; the block ends with its keyword
            // The count is not used for any allocation, so it needs no check; the polygons are
            // added one by one until the end keyword.
            for (int keyword = loader.ReadKeyword(); keyword != N_END_OF_POLYHEDR; keyword = loader.ReadKeyword()) {
                if (keyword != N_POLY)
                    return OLK_REPORT("POLY expected in POLYHEDR in %s", FileOf(loader));
                BSPPolygon polygon;
                if (ReadPolygon(loader, polygon) != 0)
                    return -1;
                node.polyhedron.push_back(std::move(polygon));
            }
            break;
        case N_PLANE_MAT: {
            const int count = loader.ReadInt();
            // Each entry is a pair, the plane word and the material, hence two values.
            if (!CountFits(loader, count, 2))
                return OLK_REPORT("bad PLANE_MAT count %d in %s", count, FileOf(loader));
            for (int i = 0; i < count; ++i) {
                BSPPlaneMaterial material;
                material.plane = uint32_t(loader.ReadInt());
                material.material = loader.ReadInt();
                node.planeMaterials.push_back(material);
            }
            break;
        }
        case N_PLANE_MAT_POINTS: {
            BSPPlaneMaterialOutline outline;
            if (ReadOutline(loader, outline) != 0)
                return -1;
            node.outlines.push_back(std::move(outline));
            break;
        }
        case N_SURFACES: {
            const int count = loader.ReadInt();
            // Even an empty surface takes two keywords, SURFACE and END_OF_SURFACE, so each counts
            // as at least two values.
            if (!CountFits(loader, count, 2))
                return OLK_REPORT("bad SURFACES count %d in %s", count, FileOf(loader));
            for (int i = 0; i < count; ++i) {
                BSPSurface surface;
                const int result = ReadSurface(loader, surface);
                // Set again before the result is looked at, so the loader is back on the node
                // table on either path and END_OF_SURFACES is recognised.
                loader.SetKeywordTable(NodeKeywords());
                if (result != 0)
                    return -1;
                node.surfaces.push_back(std::move(surface));
            }
            if (loader.ReadKeyword() != N_END_OF_SURFACES)
                return OLK_REPORT("END_OF_SURFACES expected in %s", FileOf(loader));
            break;
        }
        case N_CHILD0:
        case N_CHILD1: {
            const int side = keyword == N_CHILD1 ? 1 : 0;
            // Without this check a repeated keyword would replace a subtree that has already been
            // read.
            if (node.children[side])
                return OLK_REPORT("a second CHILD%d in BSPNODE in %s", side, FileOf(loader));
            // The child is attached before it is read, so a failure deeper down leaves a partial
            // subtree. The LoadedTree owns it and frees it when Load gives up.
            node.children[side] = node.CreateNode();
            const int result = ReadNode(loader, *node.children[side], depth + 1);
            loader.SetKeywordTable(NodeKeywords());
            if (result != 0)
                return -1;
            break;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in BSPNODE in %s", LastWordOf(loader), FileOf(loader));
        }
    }
}

// What a BSPTREE record holds, read apart from the tree it is meant for.
struct LoadedTree
{
    // Owns the nodes through the root, so abandoning a half-read record releases them all.
    std::unique_ptr<BSPNode> root;
    std::vector<BSPPlane> planes;
    // Stays 0 until a whole PLANES block has been read, and so also serves ReadTree as the sign
    // that no planes have come yet.
    int32_t planeCount = 0;
    AABBox box;
    std::vector<Vector3> points;
    std::vector<BSPEdge> edges;
};

// Every reference of the node's subtree inside its pool; the node structure as the queries walk
// it (an internal node has both children, a leaf none).
bool ValidateNode(const BSPNode& node, const LoadedTree& tree, Loader& loader)
{
    // ReadTree lets no negative count through, so the cast keeps the value and the comparisons
    // below can be unsigned.
    const uint32_t planeCount = uint32_t(tree.planeCount);
    if (node.IsLeaf()) {
        // The comma expression reports the problem and then yields false, whatever the report
        // macro returns.
        if (node.children[0] || node.children[1] || node.type < 0)
            return OLK_REPORT("leaf with children or a negative type %d in %s", node.type, FileOf(loader)), false;
    } else {
        // The sign is tested first, because a negative plane cast to unsigned would become a large
        // number.
        if (node.plane < 0 || uint32_t(node.plane) >= planeCount)
            return OLK_REPORT("node plane %d out of range in %s", node.plane, FileOf(loader)), false;
        if (!node.children[0] || !node.children[1] || node.type != 0)
            return OLK_REPORT("internal node without both children in %s", FileOf(loader)), false;
    }
    // Only the side bit is masked off here, while a polygon's word may carry further flags and is
    // cut down to its index bits.
    for (const BSPPlaneMaterial& m : node.planeMaterials)
        if ((m.plane & ~BSP_PLANE_BACK) >= planeCount)
            return OLK_REPORT("PLANE_MAT plane %u out of range in %s", m.plane, FileOf(loader)), false;
    for (const BSPPlaneMaterialOutline& o : node.outlines)
        if ((o.plane & ~BSP_PLANE_BACK) >= planeCount)
            return OLK_REPORT("PLANE_MAT_POINTS plane %u out of range in %s", o.plane, FileOf(loader)), false;
    for (const BSPPolygon& polygon : node.polyhedron) {
        // A polygon without a plane is allowed; one that has a plane needs an index inside the
        // pool.
        if (polygon.plane != BSP_NO_PLANE && (polygon.plane & BSP_PLANE_INDEX_MASK) >= planeCount)
            return OLK_REPORT("POLY plane %u out of range in %s", polygon.plane, FileOf(loader)), false;
        for (uint32_t reference : polygon.edges)
            if ((reference & BSP_EDGE_INDEX_MASK) >= tree.edges.size())
                return OLK_REPORT("POLY edge %u out of range in %s", reference, FileOf(loader)), false;
    }
    // A mesh of -1 means none. The indices come in threes, one triangle each, so a count of 7 is
    // refused.
    for (const BSPSurface& surface : node.surfaces)
        if (surface.mesh < -1 || surface.indexCount < 0 || surface.indexCount % 3 != 0)
            return OLK_REPORT("bad SURFACE (mesh %d, %d indices) in %s", surface.mesh, surface.indexCount,
                              FileOf(loader)), false;
    for (const auto& child : node.children)
        if (child && !ValidateNode(*child, tree, loader))
            return false;
    return true;
}

// Fills tree from the record and leaves the maker alone except to create the root node. The blocks
// may come in any order, because references are checked only at the end keyword, when all the
// pools are known.
int ReadTree(Loader& loader, const BSPTree& maker, LoadedTree& tree)
{
    loader.SetKeywordTable(TreeKeywords());
    if (loader.ReadKeyword() != T_BSPTREE)
        return OLK_REPORT("BSPTREE record expected in %s", FileOf(loader));
    for (;;) {
        switch (loader.ReadKeyword()) {
        case T_END_OF_BSPTREE: {
            if (!tree.root)
                return OLK_REPORT("BSPTREE without a BSPNODE in %s", FileOf(loader));
            // Edges are checked against the points first. ValidateNode then only has to compare
            // edge references with the edge pool for every polygon corner to resolve to a point.
            for (const BSPEdge& edge : tree.edges)
                if (edge.first < 0 || edge.second < 0 || size_t(edge.first) >= tree.points.size() ||
                    size_t(edge.second) >= tree.points.size())
                    return OLK_REPORT("edge point out of range in %s", FileOf(loader));
            if (!ValidateNode(*tree.root, tree, loader))
                return -1;
            return 0;
        }
        // The block may be missing; the box then stays the one Load put in beforehand.
        case T_BOUNDBOX:
            tree.box.min = ReadVector(loader);
            tree.box.max = ReadVector(loader);
            break;
        case T_PLANES: {
            const int count = loader.ReadInt();
            // Each entry is the PLANE keyword and four floats, hence five values. A count other
            // than 0 from an earlier block means a second PLANES block, which is refused.
            if (tree.planeCount != 0 || !CountFits(loader, count, 5))
                return OLK_REPORT("bad PLANES count %d in %s", count, FileOf(loader));
            // All entries are created up front and then filled by index, which is why the loop
            // tests read against count before it writes.
            tree.planes.assign(size_t(count), BSPPlane{Vector3(0.0f, 0.0f, 0.0f), 0.0f});
            int read = 0;
            for (int keyword = loader.ReadKeyword(); keyword != T_END_OF_PLANES; keyword = loader.ReadKeyword()) {
                if (keyword != T_PLANE)
                    return OLK_REPORT("PLANE expected in PLANES in %s", FileOf(loader));
                if (read == count)
                    return OLK_REPORT("more than %d PLANE entries in %s", count, FileOf(loader));
                float v[4];
                loader.ReadFloats(v, 4);
                tree.planes[size_t(read++)] = BSPPlane{Vector3(v[0], v[1], v[2]), v[3]};
            }
            // Fewer entries than announced would leave zero planes in the pool, so that is an
            // error too.
            if (read != count)
                return OLK_REPORT("%d of %d PLANE entries in %s", read, count, FileOf(loader));
            // Set last, when every plane is in place; ValidateNode measures plane indices against
            // it.
            tree.planeCount = count;
            break;
        }
        case T_POINTS: {
            const int count = loader.ReadInt();
            // A second block is refused if the first one held points, since the edges refer to the
            // points by their position in a single pool.
            if (!tree.points.empty() || !CountFits(loader, count, 3))
                return OLK_REPORT("bad POINTS count %d in %s", count, FileOf(loader));
            tree.points.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                tree.points.push_back(ReadVector(loader));
            if (loader.ReadKeyword() != T_END_OF_POINTS)
                return OLK_REPORT("END_OF_POINTS expected in %s", FileOf(loader));
            break;
        }
        case T_EDGES: {
            const int count = loader.ReadInt();
            if (!tree.edges.empty() || !CountFits(loader, count, 2))
                return OLK_REPORT("bad EDGES count %d in %s", count, FileOf(loader));
            tree.edges.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                const int32_t first = loader.ReadInt();
                const int32_t second = loader.ReadInt();
                tree.edges.push_back(BSPEdge{first, second});
            }
            if (loader.ReadKeyword() != T_END_OF_EDGES)
                return OLK_REPORT("END_OF_EDGES expected in %s", FileOf(loader));
            break;
        }
        case T_BSPNODE: {
            if (tree.root)
                return OLK_REPORT("a second root BSPNODE in %s", FileOf(loader));
            tree.root = maker.CreateNode();
            // The BSPNODE keyword was read with the tree's table. It is pushed back so that
            // ReadNode can read it again as the opening of its record, this time with the node
            // table.
            loader.PushBack();
            const int result = ReadNode(loader, *tree.root, 0);
            // ReadNode leaves the node table set, in which END_OF_BSPTREE does not exist.
            loader.SetKeywordTable(TreeKeywords());
            if (result != 0)
                return -1;
            break;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in BSPTREE in %s", LastWordOf(loader), FileOf(loader));
        }
    }
}

} // namespace

// Writes the record in the layout ReadTree expects, with the same mode levels as WriteNode. A tree
// without a root writes nothing and returns -1, because a record without a node could not be read
// back.
int BSPTree::Save(MDSOutStream& out, int mode) const
{
    if (!root)
        return -1;
    out.SetKeywordTable(TreeKeywords());
    out.WriteKeywordLine(T_BSPTREE);
    out.WriteKeyword(T_BOUNDBOX);
    // Minimum first, then maximum, the order in which ReadTree takes the two vectors.
    const float bounds[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    out.WriteFloats(bounds, 6);
    out.NewLine();
    // planeCount, not the size of the vector, decides how many planes are written.
    if (planeCount > 0) {
        out.WriteKeywordInt(T_PLANES, planeCount);
        for (int i = 0; i < planeCount; ++i) {
            const BSPPlane& plane = planes[size_t(i)];
            const float values[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d};
            out.WriteKeyword(T_PLANE);
            out.Write4Floats(values);
        }
        out.WriteKeywordLine(T_END_OF_PLANES);
    }
    // Points and edges serve the leaf polygons, so they are written only in the modes that write
    // those polygons.
    if (mode >= 2 && !points.empty()) {
        out.WriteKeywordInt(T_POINTS, int(points.size()));
        for (const Vector3& p : points)
            WriteVector(out, p);
        out.WriteKeywordLine(T_END_OF_POINTS);
    }
    if (mode >= 2 && !edges.empty()) {
        out.WriteKeywordInt(T_EDGES, int(edges.size()));
        for (const BSPEdge& edge : edges) {
            out.WriteInt(edge.first);
            out.WriteInt(edge.second);
            out.NewLine();
        }
        out.WriteKeywordLine(T_END_OF_EDGES);
    }
    WriteNode(out, *root, mode);
    // WriteNode has left the node table set, so the tree's table has to come back before the end
    // keyword.
    out.SetKeywordTable(TreeKeywords());
    out.WriteKeywordLine(T_END_OF_BSPTREE);
    return 0;
}

// Returns -1 if the stream cannot be opened, and otherwise what Save returns. The stream belongs
// to this function and is released on every return.
int BSPTree::SaveFile(const char* fileName, bool binary, int mode) const
{
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(nullptr, fileName, binary, false));
    if (!out || !out->IsOpen())
        return -1;
    out->WriteHeader("");
    return Save(*out, mode);
}

// Reads a record into a separate LoadedTree and moves it over only after ReadTree has validated
// it. Returns 0 on success and -1 on failure, in which case no member of the tree has changed.
int BSPTree::Load(Loader& loader)
{
    olk::CAssertReturnScope scope;
    // Read apart, so that a broken file leaves the tree as it was.
    LoadedTree read;
    // Seeds the box with the current one, so a record without BOUNDBOX keeps it.
    read.box = box;
    if (ReadTree(loader, *this, read) != 0)
        return -1;
    // From here on nothing can fail. Nodes, planes, points and edges are replaced together, as the
    // nodes hold indices into exactly these pools.
    root = std::move(read.root);
    planes = std::move(read.planes);
    planeCount = read.planeCount;
    box = read.box;
    points = std::move(read.points);
    edges = std::move(read.edges);
    // Derived from the new nodes, not from the file. The root is not null here, since ReadTree
    // refuses a record without one.
    leafTypeCount = root->MaxLeafType();
    // The cells have to be worked out again for the new nodes, even if the file brought polygons;
    // DebugDraw does so when it sees this flag.
    cellsStale = true;
    return 0;
}

// Opens the named file and passes it to Load. If no loader can be opened, it returns -1 and the
// tree stays as it is.
int BSPTree::LoadFile(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return -1;
    return Load(*loader);
}
