/*
 * Maintains a tree's table of shared planes and the nodes, leaf faces and edges that refer to
 * their data by index. A plane from a polygon or a merged subtree is looked up first, in either
 * direction, and appended when it is new; a side bit in the result tells that the stored plane
 * faces the other way. planeCount, not the size of the vector, bounds the valid entries, and once
 * a hash exists each added plane must be entered there too. Merging maps the incoming planes first
 * and then renumbers the subtree, turning nodes around where the direction differs. The rest
 * copies nodes, measures memory and marks which leaf faces are real.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// The normals are compared by squared distance, the constants by plain difference, so the same
// epsilon is looser for the normals.
bool PlanesMatch(const BSPPlane& stored, const Vector3& n, float d)
{
    float dx = stored.normal.x - n.x;
    float dy = stored.normal.y - n.y;
    float dz = stored.normal.z - n.z;
    return dx * dx + dy * dy + dz * dz < BSP_PLANE_EPSILON &&
           std::fabs(stored.d - d) < BSP_PLANE_EPSILON;
}

// Negating both normal and d describes the same plane seen from behind, so the sums must vanish:
// (0, 0, 1) with -4 against (0, 0, -1) with 4 gives zero throughout.
bool PlanesOpposite(const BSPPlane& stored, const Vector3& n, float d)
{
    float sx = stored.normal.x + n.x;
    float sy = stored.normal.y + n.y;
    float sz = stored.normal.z + n.z;
    return sx * sx + sy * sy + sz * sz < BSP_PLANE_EPSILON &&
           std::fabs(stored.d + d) < BSP_PLANE_EPSILON;
}

uint32_t Bytes(size_t n)
{
    return static_cast<uint32_t>(n);
}

// A deep copy made of plain nodes, whatever kind the source nodes are.
std::unique_ptr<BSPNode> CopyPlain(const BSPNode& node)
{
    auto copy = std::make_unique<BSPNode>();
    node.CopyFieldsTo(*copy);
    for (int i = 0; i < 2; ++i)
        if (node.children[i])
            copy->children[i] = CopyPlain(*node.children[i]);
    return copy;
}

} // namespace

// --- index buffer -------------------------------------------------------------------------------

BSPIndexBuffer::BSPIndexBuffer(int elementSize, size_t count)
    : m_elementSize(elementSize == 4 ? 4 : 2), m_bytes(count * size_t(elementSize == 4 ? 4 : 2), 0)
{
}

// Copying through memcpy avoids reading the byte storage through a pointer of another type. The
// index counts elements, not bytes, and is not checked.
uint32_t BSPIndexBuffer::Get(size_t i) const
{
    if (m_elementSize == 4) {
        uint32_t v;
        std::memcpy(&v, m_bytes.data() + 4 * i, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, m_bytes.data() + 2 * i, 2);
    return v;
}

// Two-byte buffers keep the low 16 bits, so 65537 would read back as 1; choose four-byte elements
// for larger indices.
void BSPIndexBuffer::Set(size_t i, uint32_t value)
{
    if (m_elementSize == 4) {
        std::memcpy(m_bytes.data() + 4 * i, &value, 4);
        return;
    }
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(m_bytes.data() + 2 * i, &v, 2);
}

// --- node ---------------------------------------------------------------------------------------

BSPNode::~BSPNode()
{
    children[0].reset();
    children[1].reset();
}

std::unique_ptr<BSPNode> BSPNode::CreateNode() const
{
    return std::make_unique<BSPNode>();
}

void BSPNode::ClearPolyhedra()
{
    // Clearing keeps the vector's capacity, so ReportMemory still counts the array itself, though
    // no longer the edge lists of its polygons.
    polyhedron.clear();
    for (auto& child : children)
        if (child)
            child->ClearPolyhedra();
}

MemoryUsageReport& BSPNode::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(Bytes(sizeof(BSPNode)), "BSPNode");

    // Sizes are taken from capacity, which is what the vectors really hold, and indices count here
    // only when the surface has its own buffer.
    size_t surfaceBytes = surfaces.capacity() * sizeof(BSPSurface);
    for (const BSPSurface& s : surfaces)
        if (s.ownIndices)
            surfaceBytes += s.ownIndices->GetByteSize();
    report.Add(Bytes(surfaceBytes), "BSPNode-surfaces");

    size_t polyBytes = polyhedron.capacity() * sizeof(BSPPolygon);
    for (const BSPPolygon& p : polyhedron)
        polyBytes += p.edges.capacity() * sizeof(uint32_t);
    report.Add(Bytes(polyBytes), "BSPNode-polyhedr");

    size_t matBytes = planeMaterials.capacity() * sizeof(BSPPlaneMaterial) +
                      outlines.capacity() * sizeof(BSPPlaneMaterialOutline);
    for (const BSPPlaneMaterialOutline& o : outlines)
        matBytes += o.points.capacity() * sizeof(Vector3);
    report.Add(Bytes(matBytes), "BSPNode-plane_mat");

    for (const auto& child : children) {
        if (child) {
            MemoryUsageReport childReport;
            report.Merge(child->ReportMemory(childReport));
        }
    }
    return report;
}

// Children and surfaces are left out: the copying functions recurse for the children themselves.
// Plane indices are copied unchanged, so the target must belong to a tree with the same plane
// numbering.
void BSPNode::CopyFieldsTo(BSPNode& target) const
{
    target.center = center;
    target.halfDiag = halfDiag;
    target.radius = radius;
    target.plane = plane;
    target.type = type;
    target.flags = flags;
    target.planeMaterials = planeMaterials;
    target.outlines = outlines;
    target.polyhedron = polyhedron;
}

void BSPNode::SetBox(const AABBox& box)
{
    // The box is stored as centre and half extents, whose length is the radius of the enclosing
    // sphere. A box from (0, 0, 0) to (6, 8, 0) gives centre (3, 4, 0), half extents (3, 4, 0) and
    // radius 5.
    center.Set((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
               (box.min.z + box.max.z) * 0.5f);
    halfDiag.Set((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                 (box.max.z - box.min.z) * 0.5f);
    radius = halfDiag.Length();
    if (halfDiag.x <= 50.0f && halfDiag.y <= 50.0f && halfDiag.z <= 50.0f)
        flags = (flags & BSP_NODE_CLIP_TEST) | BSP_NODE_CLIP_NONE;
    else
        flags = (flags & BSP_NODE_CLIP_NONE) | BSP_NODE_CLIP_TEST;
}

void BSPNode::GrowBox(const std::vector<Vector3>& pts)
{
    // Without points and without an earlier box, the inverted empty box would reach SetBox and
    // overflow its extents.
    if (pts.empty())
        return;
    AABBox box = BSPEmptyBox();
    if (HasBox())
        box.AddCenterExtent(center, halfDiag);
    for (const Vector3& p : pts)
        box.AddPoint(p);
    SetBox(box);
}

// The map is indexed by old plane number and must cover each one used below this node. Its values
// are new indices, with the side bit set where the new plane faces the other way.
void BSPNode::RenumberPlanes(BSPNode* node, const uint32_t* map)
{
    while (node) {
        if (node->IsLeaf()) {
            // Material faces and outlines store the bare index; the direction is dropped.
            for (BSPPlaneMaterial& m : node->planeMaterials)
                m.plane = map[m.plane & BSP_EDGE_INDEX_MASK] & ~BSP_PLANE_BACK;
            for (BSPPlaneMaterialOutline& o : node->outlines)
                o.plane = map[o.plane & BSP_EDGE_INDEX_MASK] & ~BSP_PLANE_BACK;
            return;
        }
        uint32_t ref = map[uint32_t(node->plane)];
        // What was in front of the old plane is behind its opposite, so the children trade places.
        // An entry of 7 with the side bit gives plane 7 and swapped children.
        if (ref & BSP_PLANE_BACK)
            std::swap(node->children[0], node->children[1]);
        node->plane = int32_t(ref & ~BSP_PLANE_BACK);
        // Recursion takes the front child and the loop the back one, so a long chain of back
        // children costs no stack.
        RenumberPlanes(node->children[0].get(), map);
        node = node->children[1].get();
    }
}

// --- tree ---------------------------------------------------------------------------------------

BSPTree::BSPTree() : box(BSPEmptyBox())
{
}

BSPTree::~BSPTree()
{
    planes.clear();
    planeHash.reset();
    root.reset();
}

std::unique_ptr<BSPNode> BSPTree::CreateNode() const
{
    return std::make_unique<BSPNode>();
}

// Unlike CopyPlain, takes its nodes from CreateNode. The copy shares this tree's plane numbering.
std::unique_ptr<BSPNode> BSPTree::CopyNode(const BSPNode& node) const
{
    std::unique_ptr<BSPNode> copy = CreateNode();
    node.CopyFieldsTo(*copy);
    for (int i = 0; i < 2; ++i)
        if (node.children[i])
            copy->children[i] = CopyNode(*node.children[i]);
    return copy;
}

std::unique_ptr<BSPTree> BSPTree::Clone() const
{
    auto tree = std::make_unique<BSPTree>();
    if (root)
        tree->root = CopyPlain(*root);
    // The table is copied in the same order, so the plane indices in the copied nodes stay valid.
    // The hash is not copied: lookups in the clone scan the table until RebuildPlaneHash is
    // called.
    tree->planes = planes;
    tree->planeCount = planeCount;
    tree->box = box;
    tree->cellsStale = cellsStale;
    tree->leafTypeCount = leafTypeCount;
    tree->debugDrawMode = debugDrawMode;
    tree->debugDrawDepth = debugDrawDepth;
    tree->debugDrawSwitch1 = debugDrawSwitch1;
    tree->debugDrawSwitch2 = debugDrawSwitch2;
    tree->points = points;
    tree->edges = edges;
    return tree;
}

MemoryUsageReport& BSPTree::ReportMemory(MemoryUsageReport& report) const
{
    size_t bytes = sizeof(BSPTree) + planes.capacity() * sizeof(BSPPlane);
    if (planeHash) {
        bytes += sizeof(PlaneHash);
        for (const auto& bucket : *planeHash)
            bytes += bucket.capacity() * sizeof(int32_t);
    }
    bytes += points.capacity() * sizeof(Vector3) + edges.capacity() * sizeof(BSPEdge);
    report.Add(Bytes(bytes), "BSPTree");
    if (root) {
        MemoryUsageReport rootReport;
        report.Merge(root->ReportMemory(rootReport));
    }
    return report;
}

// --- plane table --------------------------------------------------------------------------------

int BSPTree::HashBucket(float d)
{
    // The sign is dropped so that a plane and its opposite, with d and -d, fall into the same
    // bucket, where LookUpPlane can find either.
    float a = std::fabs(d);
    // Distances beyond the int range (and NaN) convert to the integer-indefinite value, whose
    // bucket is 0.
    if (!(a < 2147483648.0f))
        return 0;
    // Buckets are 8 units wide and repeat: d = -20 gives 20 / 8 = 2. The mask needs a power of two
    // as bucket count.
    return (static_cast<int32_t>(a) / 8) & (BSP_HASH_BUCKETS - 1);
}

void BSPTree::RebuildPlaneHash()
{
    planeHash = std::make_unique<PlaneHash>();
    // Runs to planeCount, since slots reserved beyond it hold no plane yet.
    for (int32_t i = 0; i < planeCount; ++i)
        (*planeHash)[HashBucket(planes[i].d)].push_back(i);
}

// Returns the index, the index with the side bit when the stored plane faces the other way, or -1.
// A result with bit 31 set is negative too, so compare with -1 rather than testing the sign.
int32_t BSPTree::LookUpPlane(const Vector3& normal, float d) const
{
    auto test = [&](int32_t i) -> int32_t {
        const BSPPlane& p = planes[i];
        if (PlanesMatch(p, normal, d))
            return i;
        if (PlanesOpposite(p, normal, d))
            return int32_t(uint32_t(i) | BSP_PLANE_BACK);
        return -1;
    };
    if (planeHash) {
        for (int32_t i : (*planeHash)[HashBucket(d)]) {
            int32_t r = test(i);
            if (r != -1)
                return r;
        }
        return -1;
    }
    for (int32_t i = 0; i < planeCount; ++i) {
        int32_t r = test(i);
        if (r != -1)
            return r;
    }
    return -1;
}

int32_t BSPTree::FindOrAddPlane(const Vector3& normal, float d)
{
    int32_t found = LookUpPlane(normal, d);
    // The side is dropped, so a caller that needs the direction must use LookUpPlane.
    if (found != -1)
        return int32_t(uint32_t(found) & ~BSP_PLANE_BACK);
    // Ends the table right after the new plane, which also removes reserved slots beyond it.
    planes.resize(size_t(planeCount) + 1);
    planes[planeCount] = BSPPlane{normal, d};
    if (planeHash)
        (*planeHash)[HashBucket(d)].push_back(planeCount);
    return planeCount++;
}

void BSPTree::ReservePlanes(int total)
{
    // Enlarges the vector itself, not just its capacity, so its size may exceed planeCount
    // afterwards.
    if (total > 0 && planes.size() < size_t(total))
        planes.resize(size_t(total));
}

// Needs three points that are not on one line. The result may carry the side bit when an existing
// plane is reused.
int32_t BSPTree::AddPlane(const Vector3* pts)
{
    Vector3 normal;
    float d;
    int32_t found = FindPlaneOfPolygon(pts[0], pts[1], pts[2], normal, d);
    // Valid indices lie below planeCount, so this value can stand for a plane that was not found,
    // and it is also the slot the new one takes.
    if (found == planeCount) {
        // The caller reserves the room; a caller that did not still gets a valid table.
        if (planes.size() <= size_t(planeCount))
            planes.resize(size_t(planeCount) + 1);
        planes[planeCount] = BSPPlane{normal, d};
        if (planeHash)
            (*planeHash)[HashBucket(d)].push_back(planeCount);
        ++planeCount;
    }
    return found;
}

// Expects dest to use the numbering of the given array. That array must not lie in this tree's own
// table, since the resize may move it.
void BSPTree::MergePlanes(BSPNode* dest, const BSPPlane* given, int count, const Matrix4* mat)
{
    if (count <= 0)
        return;
    // Makes room for the case that none of the planes is known yet.
    planes.resize(size_t(planeCount) + size_t(count));
    std::vector<uint32_t> map(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        BSPPlane p;
        TransformPlane(p, given[i], mat);
        // Planes added earlier in this loop are found as well, so repeats share an entry. With 10
        // planes stored, a new plane given twice maps to 10 both times.
        int32_t found = LookUpPlane(p.normal, p.d);
        if (found != -1) {
            map[i] = uint32_t(found);
            continue;
        }
        planes[planeCount] = p;
        if (planeHash)
            (*planeHash)[HashBucket(p.d)].push_back(planeCount);
        map[i] = uint32_t(planeCount++);
    }
    // Must run once per subtree: afterwards its indices belong to this tree, and the map no longer
    // fits them.
    BSPNode::RenumberPlanes(dest, map.data());
}

// --- plane helpers ------------------------------------------------------------------------------

void BSPTree::PlaneOfTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                              Vector3& normal, float& d)
{
    Vector3 e1, e2, r;
    p1.Sub(e1, p0);
    p2.Sub(e2, p0);
    e1.Cross(e2, r);
    // Three equal coordinates mean an axis-aligned plane, which gets an exact normal and constant
    // free of rounding; BSPCutPoint relies on a component of exactly +-1. Points (2, 0, 0), (2, 1,
    // 0) and (2, 0, 1) give normal (1, 0, 0) and d = -2.
    if (p0.x == p1.x && p0.x == p2.x) {
        float s = r.x > 0.0f ? 1.0f : -1.0f;
        normal.Set(s, 0.0f, 0.0f);
        d = s > 0.0f ? -p0.x : p0.x;
        return;
    }
    if (p0.y == p1.y && p0.y == p2.y) {
        float s = r.y > 0.0f ? 1.0f : -1.0f;
        normal.Set(0.0f, s, 0.0f);
        d = s > 0.0f ? -p0.y : p0.y;
        return;
    }
    if (p0.z == p1.z && p0.z == p2.z) {
        float s = r.z > 0.0f ? 1.0f : -1.0f;
        normal.Set(0.0f, 0.0f, s);
        d = s > 0.0f ? -p0.z : p0.z;
        return;
    }
    // True when the two points differ at most along the axis skip, that is, when their edge runs
    // parallel to it.
    auto share = [](const Vector3& a, const Vector3& b, int skip) {
        bool sx = a.x == b.x, sy = a.y == b.y, sz = a.z == b.z;
        if (skip == 0) return sy && sz;
        if (skip == 1) return sx && sz;
        return sx && sy;
    };
    auto anyPair = [&](int skip) {
        return share(p0, p1, skip) || share(p0, p2, skip) || share(p1, p2, skip);
    };
    // A plane containing an edge parallel to an axis has no normal component along that axis, so a
    // rounding remainder is removed before normalizing. Edges along two axes would share the third
    // coordinate and have returned above, so one axis is enough.
    if (anyPair(0))
        r.x = 0.0f;
    else if (anyPair(1))
        r.y = 0.0f;
    else if (anyPair(2))
        r.z = 0.0f;
    r.Normalize();
    normal = r;
    d = -p0.Dot(r);
}

// The normal and d handed back are the polygon's own, even when the table holds the opposite
// plane.
int32_t BSPTree::FindPlaneOfPolygon(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                    Vector3& normal, float& d) const
{
    PlaneOfTriangle(p0, p1, p2, normal, d);
    int32_t found = LookUpPlane(normal, d);
    return found == -1 ? planeCount : found;
}

void BSPTree::TransformPlane(BSPPlane& out, const BSPPlane& plane, const Matrix4* mat)
{
    if (!mat) {
        out = plane;
        return;
    }
    const Matrix4& m = *mat;
    const Vector3& n = plane.normal;
    // Rotates the normal by the upper 3x3 part, which keeps it a unit normal only if the matrix
    // does not scale.
    Vector3 r(m[0] * n.x + m[4] * n.y + m[8] * n.z, m[1] * n.x + m[5] * n.y + m[9] * n.z,
              m[2] * n.x + m[6] * n.y + m[10] * n.z);
    Vector3 t(m[12], m[13], m[14]);
    out.normal = r;
    // Moving the plane by t shifts its constant by the part of t along the new normal: z = 5 (d =
    // -5) moved up by 3 gives d = -8, so z = 8.
    out.d = plane.d - r.Dot(t);
}

// Returns 0 for front, 1 for back, 2 for both sides and 3 when no point leaves the plane, which
// includes a count of zero. Points within the epsilon do not vote: distances 0, 2 and 5 give 0.
int BSPTree::ClassifyPolygon(const Vector3& normal, float d, const Vector3* pts, int count)
{
    bool front = false, back = false;
    for (int i = 0; i < count; ++i) {
        float s = normal.Dot(pts[i]) + d;
        if (s > BSP_PLANE_EPSILON)
            front = true;
        else if (s < -BSP_PLANE_EPSILON)
            back = true;
        if (front && back)
            return 2;
    }
    if (back)
        return 1;
    if (front)
        return 0;
    return 3;
}

void BSPTree::KeepLongerEdge(int32_t& best, int32_t edge) const
{
    if (best == -1) {
        best = edge;
        return;
    }
    auto lengthSq = [this](int32_t ref) {
        const BSPEdge& e = edges[uint32_t(ref) & BSP_EDGE_INDEX_MASK];
        return points[e.first].DistanceSquared(points[e.second]);
    };
    // On equal lengths the newer edge wins. Squared lengths order the same way and save the roots.
    if (lengthSq(edge) >= lengthSq(best))
        best = edge;
}

// --- real and virtual faces ---------------------------------------------------------------------

void BSPTree::MarkVirtualFaces(BSPNode* node)
{
    if (!node)
        return;
    if (!node->IsLeaf()) {
        MarkVirtualFaces(node->children[0].get());
        MarkVirtualFaces(node->children[1].get());
        return;
    }
    for (BSPPolygon& poly : node->polyhedron) {
        // The marker for no plane must stay intact; setting a flag in it could break later
        // comparisons.
        if (poly.plane == BSP_NO_PLANE)
            continue;
        // A face counts as virtual until a material on the same plane of this leaf proves it real.
        // The two sides of the comparison use different masks because their references carry
        // different flag bits.
        poly.plane |= BSP_PLANE_NOT_REAL;
        for (const BSPPlaneMaterial& m : node->planeMaterials) {
            if ((m.plane & BSP_EDGE_INDEX_MASK) == (poly.plane & BSP_PLANE_INDEX_MASK)) {
                poly.plane &= ~BSP_PLANE_NOT_REAL;
                break;
            }
        }
    }
}

// Clears the flag that MarkVirtualFaces sets. The face travels down whole, never cut, and a leaf
// polygon matches by plane index alone, not by overlap.
void BSPTree::MarkRealFaces(BSPNode* node, const BSPBuildPolygon& face)
{
    uint32_t faceIndex = face.plane & BSP_EDGE_INDEX_MASK;
    while (node) {
        if (node->IsLeaf()) {
            for (BSPPolygon& poly : node->polyhedron)
                if (poly.plane != BSP_NO_PLANE && (poly.plane & BSP_PLANE_INDEX_MASK) == faceIndex)
                    poly.plane &= ~BSP_PLANE_NOT_REAL;
            return;
        }
        const BSPPlane& p = planes[node->plane];
        bool above = false, below = false;
        for (const Vector3& q : face.points) {
            float s = p.normal.Dot(q) + p.d;
            // No tolerance here: a point slightly off the plane sends the face to that side too,
            // so rounding adds leaves to visit.
            if (s > 0.0f)
                above = true;
            else if (s < 0.0f)
                below = true;
        }
        // A face on the splitting plane can border leaves on both sides, so it goes both ways
        // whatever the signs say.
        bool same = faceIndex == uint32_t(node->plane);
        bool toFront = above || same;
        bool toBack = below || same;
        if (toFront && toBack) {
            MarkRealFaces(node->children[0].get(), face);
            node = node->children[1].get();
        } else if (toFront) {
            node = node->children[0].get();
        } else if (toBack) {
            node = node->children[1].get();
        } else {
            return;
        }
    }
}

// --- pools --------------------------------------------------------------------------------------

int32_t BSPTree::EdgeStartIndex(uint32_t ref) const
{
    // The reversed bit swaps the ends: edge {3, 8} runs from 8 to 3 when the reference has it set.
    const BSPEdge& e = edges[ref & BSP_EDGE_INDEX_MASK];
    return (ref & BSP_EDGE_REVERSED) ? e.second : e.first;
}

int32_t BSPTree::EdgeEndIndex(uint32_t ref) const
{
    const BSPEdge& e = edges[ref & BSP_EDGE_INDEX_MASK];
    return (ref & BSP_EDGE_REVERSED) ? e.first : e.second;
}

// The reference points into the pool and is lost when points grows.
const Vector3& BSPTree::EdgeStart(uint32_t ref) const
{
    return points[EdgeStartIndex(ref)];
}

const Vector3& BSPTree::EdgeEnd(uint32_t ref) const
{
    return points[EdgeEndIndex(ref)];
}

// Does not look for an existing edge between the two points. The returned index, without the
// reversed bit, runs from first to second.
int32_t BSPTree::AddEdge(int32_t first, int32_t second)
{
    edges.push_back(BSPEdge{first, second});
    return int32_t(edges.size() - 1);
}

// Inverted on purpose, with min above max, so that the first point added sets both corners.
AABBox BSPEmptyBox()
{
    AABBox box;
    box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    return box;
}
