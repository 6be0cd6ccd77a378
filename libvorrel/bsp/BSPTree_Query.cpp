// The read-only questions of a tree: plane helpers, transforms of the whole tree, point and segment
// queries, sphere contacts, box and view tests, kind tests of polygons and the overlap tests of one
// cell polygon.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPSceneLink.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/ViewVolume.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 Scaled(const Vector3& a, float s) { return Vector3(a.x * s, a.y * s, a.z * s); }
Vector3 Neg(const Vector3& a) { return Vector3(-a.x, -a.y, -a.z); }
Vector3 CrossOf(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float LengthSq(const Vector3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

float PlaneDistance(const BSPPlane& plane, const Vector3& p)
{
    return plane.normal.Dot(p) + plane.d;
}

// The entry of a solid leaf type, or null without a table.
const BSPConversionEntry* EntryOf(const BSPConversionEntry* table, int type)
{
    // Solid leaf types count from 1, so type 1 reads table[0]. Type 0 or a negative type gives
    // null instead of an index before the table.
    return table && type >= 1 ? &table[type - 1] : nullptr;
}

// No table, or an entry without an object, counts as not disabled, so a solid leaf stays solid
// unless its object says otherwise.
bool EntryDisabled(const BSPConversionEntry* entry)
{
    return entry && entry->object && BSPSceneLink::IsDisabled(*entry->object);
}

// Same rule as EntryDisabled, but on the hidden state; the queries choose between the two through
// consultDisabled.
bool EntryHidden(const BSPConversionEntry* entry)
{
    return entry && entry->object && BSPSceneLink::IsHidden(*entry->object);
}

// Start and end points of an edge reference in walking direction.
void EdgeEnds(uint32_t reference, const std::vector<Vector3>& points, const std::vector<BSPEdge>& edges,
              Vector3& a, Vector3& b)
{
    // A reference packs the edge index and a direction bit into one word, so the index must be
    // masked out before the lookup. Two cells can then share one edge and walk it in opposite
    // directions.
    const BSPEdge& edge = edges[reference & BSP_EDGE_INDEX_MASK];
    if (reference & BSP_EDGE_REVERSED) {
        a = points[uint32_t(edge.second)];
        b = points[uint32_t(edge.first)];
    } else {
        a = points[uint32_t(edge.first)];
        b = points[uint32_t(edge.second)];
    }
}

// What one segment query carries through its recursion. The hit, normal and material pointers lead
// to the caller's own outputs, which are overwritten at each plane crossing and leaf lookup.
struct SegmentQuery
{
    const BSPTree* tree;
    const BSPConversionEntry* table;
    bool consultDisabled;
    const std::vector<int>* exclusions;   // the filtered form only
    Vector3* hit;
    Vector3* normal;
    int* material;
};

int SegmentDescent(SegmentQuery& q, const BSPNode* node, const Vector3& start, const Vector3& end,
                   int lastPlane);

// Decides whether a leaf stops the segment: its type if so, 0 to let the descent go on behind it.
// The descent has already stored the hit point and normal of the plane through which the leaf was
// entered.
int SegmentLeaf(SegmentQuery& q, const BSPNode* leaf, int lastPlane)
{
    if (leaf->type == 0)
        return 0;
    const BSPConversionEntry* entry = EntryOf(q.table, leaf->type);
    if (q.consultDisabled ? EntryDisabled(entry) : EntryHidden(entry))
        return 0;
    // No plane has been crossed yet, so the segment starts inside this leaf. The outputs still
    // hold the defaults of SegmentHit: the start point, a zero normal and material 0.
    if (lastPlane == -1)
        return leaf->type;
    bool matched = false;
    // The side bit is dropped because lastPlane is a bare node plane index. The first entry for
    // the plane wins.
    for (const BSPPlaneMaterial& pm : leaf->planeMaterials)
        if ((uint32_t(pm.plane) & ~BSP_PLANE_BACK) == uint32_t(lastPlane)) {
            *q.material = pm.material;
            matched = true;
            break;
        }
    // Outlines are looked up after the plane-wide materials, so an outline that holds the hit
    // point overrides the material found above. The hit must therefore be stored before the leaf
    // is visited.
    for (const BSPPlaneMaterialOutline& outline : leaf->outlines) {
        const uint32_t plane = uint32_t(outline.plane) & ~BSP_PLANE_BACK;
        if (plane != uint32_t(lastPlane))
            continue;
        if (BSPTree::IsPointInPolygon(outline.points, *q.hit, q.tree->GetPlane(plane).normal)) {
            *q.material = outline.material;
            matched = true;
            break;
        }
    }
    // The exclusion list is applied only to a material found for this plane. A leaf without a
    // match stops the segment even in the filtered form.
    if (!q.exclusions || !matched)
        return leaf->type;
    // Returning 0 makes an excluded surface transparent: the descent carries on as if the leaf
    // were empty.
    for (int excluded : *q.exclusions)
        if (excluded == *q.material)
            return 0;
    return leaf->type;
}

// Walks the leaves in order from start to end, so the first leaf that returns a type is the
// nearest hit. One-sided nodes are handled by the loop; recursion is needed only where the plane
// cuts the segment.
int SegmentDescent(SegmentQuery& q, const BSPNode* node, const Vector3& start, const Vector3& end,
                   int lastPlane)
{
    while (node->plane != -1) {
        const BSPPlane& plane = q.tree->GetPlane(node->plane);
        const float s0 = PlaneDistance(plane, start);
        const float s1 = PlaneDistance(plane, end);
        // A segment lying in the plane goes to the front only, as this test comes first. An end
        // that merely touches the plane makes no cut: s0 = 0 and s1 = -5 fails here and goes
        // wholly to the back below.
        if (s0 >= -BSP_PLANE_EPSILON && s1 >= -BSP_PLANE_EPSILON) {
            node = node->children[0].get();
            continue;
        }
        if (s0 < BSP_PLANE_EPSILON && s1 < BSP_PLANE_EPSILON) {
            node = node->children[1].get();
            continue;
        }
        // Here one distance is below -BSP_PLANE_EPSILON and the other is at least
        // +BSP_PLANE_EPSILON, so the divisor can't be zero. With s0 = 3 and s1 = -1, t is 3 / 4,
        // three quarters of the way to the end.
        const float t = s0 / (s0 - s1);
        const Vector3 m = Add(start, Scaled(Sub(end, start), t));
        const int nearSide = s0 < 0.0f ? 1 : 0;
        // The near half keeps lastPlane, because it is still entered through the same plane as the
        // whole piece. The crossing may be stored only after this half has found nothing, or it
        // would replace a nearer hit.
        if (const int type = SegmentDescent(q, node->children[nearSide].get(), start, m, lastPlane))
            return type;
        *q.hit = m;
        *q.normal = s0 < 0.0f ? Neg(plane.normal) : plane.normal;
        // The far half is entered through this node's plane, so that plane is passed on for the
        // material lookup. The stored normal was turned towards the side the segment comes from.
        return SegmentDescent(q, node->children[1 - nearSide].get(), m, end, node->plane);
    }
    return SegmentLeaf(q, node, lastPlane);
}

// Common body of the three public segment forms. The return value decides whether the outputs
// count: after a 0, hit and normal may still hold the last plane crossed rather than the defaults
// set here.
int SegmentHit(const BSPTree* tree, const Vector3& start, const Vector3& end, Vector3& hit, Vector3& normal,
               int& material, const BSPConversionEntry* table, bool consultDisabled,
               const std::vector<int>* exclusions)
{
    hit = start;
    normal.Set(0.0f, 0.0f, 0.0f);
    material = 0;
    if (!tree->root)
        return 0;
    SegmentQuery q{tree, table, consultDisabled, exclusions, &hit, &normal, &material};
    return SegmentDescent(q, tree->root.get(), start, end, -1);
}

// Kind-one test: a leaf passes when it is empty, no table is given or its entry's kind is 1.
bool LeafInKindOne(const BSPNode* leaf, const BSPConversionEntry* table)
{
    if (leaf->type == 0 || !table)
        return true;
    return table[leaf->type - 1].kind == 1;
}

// True only if every leaf the polygon reaches passes LeafInKindOne. The points come through
// pointAt, so that mesh polygons and plain point lists share one descent.
template <typename PointAt>
bool InKindOne(const BSPTree* tree, const BSPNode* node, int count, PointAt pointAt, uint32_t planeWord,
               const BSPConversionEntry* table)
{
    while (node->plane != -1) {
        // The polygon lies in this node's plane, so no distances are measured. It goes to the side
        // behind its facing: the back child normally, the front child when the word carries
        // BSP_PLANE_BACK.
        if (uint32_t(node->plane) == (planeWord & ~BSP_PLANE_BACK)) {
            node = node->children[(planeWord & BSP_PLANE_BACK) ? 0 : 1].get();
            continue;
        }
        const BSPPlane& plane = tree->GetPlane(node->plane);
        bool front = false;
        bool back = false;
        for (int i = 0; i < count; ++i) {
            const float s = PlaneDistance(plane, pointAt(i));
            if (s > BSP_PLANE_EPSILON)
                front = true;
            else if (s < -BSP_PLANE_EPSILON)
                back = true;
        }
        // The polygon is not cut at the plane: both sides get all its points. Leaves that the
        // polygon itself doesn't enter can thus be tested too, which can only turn the answer to
        // false.
        if (front && back)
            return InKindOne(tree, node->children[0].get(), count, pointAt, planeWord, table) &&
                   InKindOne(tree, node->children[1].get(), count, pointAt, planeWord, table);
        // When all points lie within the tolerance neither flag is set, and the polygon goes to
        // the back child. An empty polygon takes the same way.
        node = node->children[front ? 0 : 1].get();
    }
    return LeafInKindOne(node, table);
}

}  // namespace

// --- tree transforms ------------------------------------------------------------------------------

void BSPTree::Transform(const Matrix4* matrix)
{
    if (!matrix)
        return;
    for (int i = 0; i < planeCount; ++i) {
        // The plane is copied first because TransformPlane writes into the slot it would otherwise
        // be reading from.
        const BSPPlane plane = planes[size_t(i)];
        TransformPlane(planes[size_t(i)], plane, matrix);
    }
    AABBox moved;
    // The box starts inside out, so that its bounds come from the moved box alone and not from a
    // default corner.
    moved.max.Set(-1e9f, -1e9f, -1e9f);
    moved.min.Set(1e9f, 1e9f, 1e9f);
    moved.AddBox(box, matrix);
    box = moved;
    // Only the planes and the tree's box were moved. Points, node boxes and outlines keep their
    // old places here, so the cells are marked as out of date.
    cellsStale = true;
}

namespace {

// The bounds of a node box (centre +- half diagonal) under a matrix, written back as centre and half
// diagonal; the radius is left as it was.
void TransformNodeBox(BSPNode* node, const Matrix4& matrix)
{
    AABBox box;
    box.max = Add(node->center, node->halfDiag);
    box.min = Sub(node->center, node->halfDiag);
    box.SetTransformed(box, matrix);
    node->center = Scaled(Add(box.max, box.min), 0.5f);
    node->halfDiag = Scaled(Sub(box.max, box.min), 0.5f);
}

void TransformNodesBelow(BSPNode* node, const Matrix4& matrix)
{
    // Only nodes with one of these flags have a box; BoxContains follows the same rule. Outlines
    // are moved regardless of the flags.
    if (node->flags & (BSP_NODE_CLIP_TEST | BSP_NODE_CLIP_NONE)) {
        TransformNodeBox(node, matrix);
        const Vector3& h = node->halfDiag;
        // TransformNodeBox leaves the radius alone, so it is taken again from the new half
        // diagonal: (1, 2, 2) gives 3. The sphere case of TestAgainstView relies on it to enclose
        // the box.
        node->radius = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    }
    for (BSPPlaneMaterialOutline& outline : node->outlines)
        for (Vector3& p : outline.points)
            matrix.TransformPoint(p);
    for (auto& child : node->children)
        if (child)
            TransformNodesBelow(child.get(), matrix);
}

}  // namespace

// Unlike Transform, this also moves the points, node boxes and outlines, and leaves cellsStale as
// it is. Edges need no work, since they hold only indices into the points.
void BSPTree::TransformAll(const Matrix4* matrix)
{
    if (!matrix)
        return;
    for (int i = 0; i < planeCount; ++i) {
        const BSPPlane plane = planes[size_t(i)];
        TransformPlane(planes[size_t(i)], plane, matrix);
    }
    box.SetTransformed(box, *matrix);
    for (Vector3& p : points)
        matrix->TransformPoint(p);
    if (!root)
        return;
    // Every node box, leaf box and outline moves with the planes and points, so that the render
    // walks and the material lookups of the segment queries keep matching the moved planes.
    TransformNodesBelow(root.get(), *matrix);
}

// --- point and segment queries --------------------------------------------------------------------

int BSPTree::PointType(const BSPNode* node, const Vector3& point, const BSPConversionEntry* table) const
{
    // The node is read at once, so it must not be null. A disabled leaf reports 0 like an empty
    // one, which lets a point on a plane still find a solid leaf on the other side.
    if (node->plane == -1) {
        if (node->type == 0)
            return 0;
        return EntryDisabled(EntryOf(table, node->type)) ? 0 : node->type;
    }
    const float s = PlaneDistance(GetPlane(node->plane), point);
    // A point exactly on the plane passes both tests: the front is asked first, and the back only
    // if the front gave 0. No tolerance is used here, unlike in the segment queries.
    if (s >= 0.0f)
        if (const int type = PointType(node->children[0].get(), point, table))
            return type;
    if (s <= 0.0f)
        if (const int type = PointType(node->children[1].get(), point, table))
            return type;
    return 0;
}

// Asks whether the segment meets a leaf of the given kind anywhere along its length. Solid leaves
// of another kind don't end the search, so a hit may lie behind them. Without a table the answer
// is always false.
bool BSPTree::SegmentHitsKind(const BSPNode* node, const Vector3& start, const Vector3& end, int kind,
                              const BSPConversionEntry* table, bool consultDisabled) const
{
    if (node->plane == -1) {
        if (node->type == 0 || !table)
            return false;
        const BSPConversionEntry* entry = EntryOf(table, node->type);
        if (consultDisabled ? EntryDisabled(entry) : EntryHidden(entry))
            return false;
        return entry->kind == kind;
    }
    const BSPPlane& plane = GetPlane(node->plane);
    const float s0 = PlaneDistance(plane, start);
    const float s1 = PlaneDistance(plane, end);
    // The same side rules as in SegmentDescent: a segment in the plane goes to the front only, and
    // a cut is made only when the ends lie clearly on opposite sides.
    if (s0 >= -BSP_PLANE_EPSILON && s1 >= -BSP_PLANE_EPSILON)
        return SegmentHitsKind(node->children[0].get(), start, end, kind, table, consultDisabled);
    if (s0 < BSP_PLANE_EPSILON && s1 < BSP_PLANE_EPSILON)
        return SegmentHitsKind(node->children[1].get(), start, end, kind, table, consultDisabled);
    const float t = s0 / (s0 - s1);
    const Vector3 m = Add(start, Scaled(Sub(end, start), t));
    const int nearSide = s0 < 0.0f ? 1 : 0;
    // Either half may answer, so walking the near one first affects only how soon the search ends,
    // not the result.
    if (SegmentHitsKind(node->children[nearSide].get(), start, m, kind, table, consultDisabled))
        return true;
    return SegmentHitsKind(node->children[1 - nearSide].get(), m, end, kind, table, consultDisabled);
}

// Passes through leaves whose object is hidden; the disabled state is not looked at.
int BSPTree::SegmentHit1(const Vector3& start, const Vector3& end, Vector3& hit, Vector3& normal, int& material,
                         const BSPConversionEntry* table) const
{
    return SegmentHit(this, start, end, hit, normal, material, table, false, nullptr);
}

// Passes through leaves whose object is disabled; the hidden state is not looked at.
int BSPTree::SegmentHit2(const Vector3& start, const Vector3& end, Vector3& hit, Vector3& normal, int& material,
                         const BSPConversionEntry* table) const
{
    return SegmentHit(this, start, end, hit, normal, material, table, true, nullptr);
}

// The caller picks the state to consult and may also let materials through. An empty exclusion
// list behaves like the unfiltered forms.
int BSPTree::SegmentHitFiltered(const Vector3& start, const Vector3& end, Vector3& hit, Vector3& normal,
                                int& material, const BSPConversionEntry* table, const std::vector<int>& exclusions,
                                bool consultDisabled) const
{
    return SegmentHit(this, start, end, hit, normal, material, table, consultDisabled, &exclusions);
}

// --- sphere and box tests -------------------------------------------------------------------------

namespace {

bool SphereDescent(const BSPTree* tree, const BSPNode* node, const Vector3& centre, float radius,
                   std::vector<BSPSphereContact>& contacts)
{
    while (node->plane != -1) {
        const float s = PlaneDistance(tree->GetPlane(node->plane), centre);
        // The sphere goes down one side only if it clears the plane, give or take the tolerance.
        // With radius 2, a centre at distance 5 goes to the front alone, while one at distance 1
        // visits both children.
        if (s >= radius - BSP_PLANE_EPSILON) {
            node = node->children[0].get();
        } else if (s < BSP_PLANE_EPSILON - radius) {
            node = node->children[1].get();
        } else {
            // Both calls are made before the results are joined. Putting them straight into the ||
            // would skip the front child after a hit at the back and lose its contacts.
            const bool back = SphereDescent(tree, node->children[1].get(), centre, radius, contacts);
            const bool front = SphereDescent(tree, node->children[0].get(), centre, radius, contacts);
            return back || front;
        }
    }
    if (node->type == 0)
        return false;
    return node->LeafSphereContacts(centre, radius, contacts, tree->planes, tree->points, tree->edges);
}

}  // namespace

// Contacts are appended and the list is not cleared, so the caller must empty it between queries.
// The result can be true with no contact added, when the centre lies deep inside a solid cell.
bool BSPTree::SphereContacts(const Vector3& centre, float radius, std::vector<BSPSphereContact>& contacts) const
{
    if (!root)
        return false;
    return SphereDescent(this, root.get(), centre, radius, contacts);
}

// Tests the sphere against each polygon of the cell, adding at most one contact for each: on its
// face if the centre projects into it, otherwise at the nearest point of its edges.
bool BSPNode::LeafSphereContacts(const Vector3& centre, float sphereRadius, std::vector<BSPSphereContact>& contacts,
                                 const std::vector<BSPPlane>& planes, const std::vector<Vector3>& points,
                                 const std::vector<BSPEdge>& edges) const
{
    if (polyhedron.empty())
        return false;
    bool added = false;
    bool inside = true;
    for (size_t i = 0; i < polyhedron.size(); ++i) {
        const BSPPolygon& polygon = polyhedron[i];
        const uint32_t word = polygon.plane;
        // Polygons without a plane, or with one marked as not real, give no contact and have no
        // say in whether the centre is inside.
        if (word == 0xffffffffu || (word & BSP_PLANE_NOT_REAL))
            continue;
        const BSPPlane& stored = planes[word & BSP_PLANE_INDEX_MASK];
        Vector3 n = stored.normal;
        float d = stored.d;
        // Normal and distance must be flipped together; the pair then describes the same plane
        // seen from the polygon's own side.
        if (word & BSP_PLANE_BACK) {
            n = Neg(n);
            d = -d;
        }
        const float g = n.Dot(centre) + d;
        // The cell lies on the non-negative side of its polygons' planes, so one negative distance
        // is enough to put the centre outside.
        if (g < 0.0f)
            inside = false;
        if (std::fabs(g) >= sphereRadius)
            continue;
        // The normal handed on points from the plane towards the centre. This matters because
        // IsPointInCellPolygon accepts only one winding, and turning the normal reverses its
        // answer.
        const Vector3 facing = g >= 0.0f ? n : Neg(n);
        if (IsPointInCellPolygon(int(i), centre, facing, points, edges)) {
            BSPSphereContact contact;
            contact.distanceSq = g * g;
            contact.point = Add(centre, Scaled(n, std::fabs(g)));
            contact.normal = n;
            contact.planeD = d;
            contacts.push_back(contact);
            added = true;
            continue;
        }
        // The starting value doubles as the mark for "no edge in reach", which is tested after the
        // loop.
        float best = 1e12f;
        Vector3 bestPoint(0.0f, 0.0f, 0.0f);
        for (uint32_t reference : polygon.edges) {
            Vector3 a;
            Vector3 b;
            EdgeEnds(reference, points, edges, a, b);
            const Vector3 ab = Sub(b, a);
            const float lengthSq = LengthSq(ab);
            // Position of the closest point along the edge, then clamped to its ends. For an edge
            // from x = 0 to x = 4 and a centre at x = 1, t is 4 / 16 = 0.25. An edge of zero
            // length takes its start point, avoiding a division by zero.
            float t = lengthSq > 0.0f ? -Sub(a, centre).Dot(ab) / lengthSq : 0.0f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const Vector3 closest = Add(a, Scaled(ab, t));
            const float distSq = LengthSq(Sub(closest, centre));
            if (distSq < sphereRadius * sphereRadius && distSq < best) {
                best = distSq;
                bestPoint = closest;
            }
        }
        if (best < 1e12f) {
            BSPSphereContact contact;
            contact.distanceSq = best;
            contact.point = bestPoint;
            contact.normal = n;
            contact.planeD = d;
            contacts.push_back(contact);
            added = true;
        }
    }
    // A centre inside the cell counts as touching even if every face is farther away than the
    // radius. The flag also stays true when all polygons were skipped above.
    return added || inside;
}

bool BSPNode::BoxContains(const AABBox& box) const
{
    // A node without a box contains nothing, which makes RegisterObject stop at its parent.
    // Touching bounds count as contained in the test below.
    if (!(flags & (BSP_NODE_CLIP_TEST | BSP_NODE_CLIP_NONE)))
        return false;
    const Vector3 lo = Sub(center, halfDiag);
    const Vector3 hi = Add(center, halfDiag);
    return lo.x <= box.min.x && lo.y <= box.min.y && lo.z <= box.min.z && hi.x >= box.max.x &&
           hi.y >= box.max.y && hi.z >= box.max.z;
}

// Bit i of planeMask says that view plane i still has to be tested. Bits are cleared for planes
// the box lies wholly inside, so a caller can hand the mask down and spare the nodes below those
// tests.
bool BSPNode::TestAgainstView(const ViewVolume& view, int& planeMask) const
{
    if (view.unbounded) {
        // 63 sets bits 0 to 5, so the plane tests stay switched on for whoever uses the mask next.
        planeMask = 63;
        return true;
    }
    if (view.kind == ViewVolume::KIND_SPHERE) {
        // Two spheres are compared by squared distance, which saves a root. With a far distance of
        // 10 and a node radius of 2, the node is dropped once the centres are more than 12 apart.
        const float reach = view.farDistance + radius;
        if (reach * reach < LengthSq(Sub(view.origin, center)))
            return false;
        planeMask = 63;
        return true;
    }
    for (int i = 0; i < ViewVolume::PLANE_COUNT; ++i) {
        if (!(planeMask & (1 << i)))
            continue;
        const Vector3& a = view.absNormals[i];
        // How far the box reaches from its centre along the plane normal. Taking absolute
        // components picks the farthest corner without visiting all eight.
        const float e = a.x * halfDiag.x + a.y * halfDiag.y + a.z * halfDiag.z;
        const float c = view.planes[i].normal.Dot(center) + view.planes[i].d;
        // Even the corner farthest inside is behind this plane. Earlier planes may already have
        // cleared bits, so the mask should not be reused after a false.
        if (c + e < 0.0f)
            return false;
        if (c - e >= 0.0f)
            planeMask &= ~(1 << i);
    }
    return true;
}

bool BSPTree::PolygonInKindOne(const BSPNode* node, const std::vector<int>& indices, const MeshBase& mesh,
                               int planeWord, const BSPConversionEntry* table) const
{
    auto pointAt = [&](int i) {
        const float* v = mesh.GetVertex(indices[size_t(i)]);
        return Vector3(v[0], v[1], v[2]);
    };
    return InKindOne(this, node, int(indices.size()), pointAt, uint32_t(planeWord), table);
}

bool BSPTree::PointsInKindOne(const BSPNode* node, const std::vector<Vector3>& polygon, int planeWord,
                              const BSPConversionEntry* table) const
{
    auto pointAt = [&](int i) { return polygon[size_t(i)]; };
    return InKindOne(this, node, int(polygon.size()), pointAt, uint32_t(planeWord), table);
}

// Works for a convex outline of either winding: the point is inside if no two edges disagree about
// its side. A point on an edge gives 0 there and does not count against it.
bool BSPTree::IsPointInPolygon(const std::vector<Vector3>& outline, const Vector3& point, const Vector3& normal)
{
    if (outline.size() < 3)
        return false;
    bool negative = false;
    bool positive = false;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vector3& a = outline[i];
        const Vector3& b = outline[(i + 1) % outline.size()];
        // The cross product lies across the edge within the plane, so any height of the point
        // along the normal drops out. For the edge (0,0) to (2,0) with normal +z, the point (1,1)
        // gives 2 and (1,-1) gives -2.
        const float value = CrossOf(Sub(b, a), normal).Dot(Sub(a, point));
        if (value < 0.0f)
            negative = true;
        else if (value > 0.0f)
            positive = true;
        if (negative && positive)
            return false;
    }
    return true;
}

// Stricter than IsPointInPolygon: a negative value rejects at once, so the edges must wind to suit
// the given normal. Points on an edge still pass.
bool BSPNode::IsPointInCellPolygon(int polygonIndex, const Vector3& point, const Vector3& normal,
                                   const std::vector<Vector3>& points, const std::vector<BSPEdge>& edges) const
{
    const BSPPolygon& polygon = polyhedron[size_t(polygonIndex)];
    if (polygon.edges.size() < 3)
        return false;
    for (uint32_t reference : polygon.edges) {
        Vector3 a;
        Vector3 b;
        EdgeEnds(reference, points, edges, a, b);
        if (CrossOf(Sub(b, a), normal).Dot(Sub(a, point)) < 0.0f)
            return false;
    }
    return true;
}

// --- overlap tests of one cell polygon --------------------------------------------------------------

bool BSPTree::ClipSegmentToPlane(Vector3& a, Vector3& b, const Vector3& normal, float distance)
{
    const float da = normal.Dot(a) + distance;
    const float db = normal.Dot(b) + distance;
    // The side kept is the one with distance 0 or more. A segment wholly behind is refused and its
    // ends are left untouched.
    if (da < 0.0f && db < 0.0f)
        return false;
    if (!((da > 0.0f && db < 0.0f) || (da < 0.0f && db > 0.0f)))
        return true;
    // The ends have strictly opposite signs here, so the divisor isn't zero. With da = -1 and db =
    // 3, t is 1 / 4 and a moves a quarter of the way towards b.
    const float t = -da / (db - da);
    const Vector3 crossing = Add(a, Scaled(Sub(b, a), t));
    if (da < 0.0f)
        a = crossing;
    else
        b = crossing;
    return true;
}

// Separating axis test between the polygon and a capsule around the segment a to b. False as soon
// as one axis keeps them apart; t and direction may have been written by then and count only after
// a true.
bool BSPNode::SegmentApproachTest(const Vector3& a, const Vector3& b, float capsuleRadius, const Vector3& normal,
                                  int polygonIndex, float& t, Vector3& direction, const std::vector<BSPPlane>& planes,
                                  const std::vector<Vector3>& points, const std::vector<BSPEdge>& edges) const
{
    (void)planes;   // the polygon's points come through the pools
    const BSPPolygon& polygon = polyhedron[size_t(polygonIndex)];
    // The segment is handled as midpoint and half vector, so that on an axis g it spans plus or
    // minus |g.s| around zero.
    const Vector3 s = Scaled(Sub(b, a), 0.5f);
    const Vector3 m = Scaled(Add(a, b), 0.5f);
    float bestSeparation = -1e12f;

    // One axis: false when it separates; otherwise the best separation so far picks N and t.
    auto axisStep = [&](Vector3 g, bool preferred) {
        // Unit length is needed so that the radius can be added to the projections and separations
        // of different axes can be compared.
        g.Normalize();
        float lo = 3.4028235e38f;
        float hi = -3.4028235e38f;
        for (uint32_t reference : polygon.edges) {
            Vector3 start;
            Vector3 end;
            EdgeEnds(reference, points, edges, start, end);
            const float p = g.Dot(Sub(start, m));
            lo = p < lo ? p : lo;
            hi = p > hi ? p : hi;
        }
        const float c = (hi + lo) * 0.5f;
        const float w = (hi - lo) * 0.5f;
        // Gap between the two intervals. A polygon from 3 to 5 has c = 4 and w = 1; with a half
        // length of 1 and a radius of 1 the gap is 4 - 3 = 1, so the axis separates.
        const float separation = std::fabs(c) - (std::fabs(g.Dot(s)) + capsuleRadius + w);
        if (separation > 0.0f)
            return false;
        if (separation > bestSeparation) {
            bestSeparation = separation;
            // Of the overlapping axes, the one with the least overlap sets the result. Direction
            // is turned towards the polygon, except for the preferred axis, which keeps its sign;
            // t is the polygon's near end along it, measured from the midpoint.
            if (c >= 0.0f || preferred) {
                direction = g;
                t = c - w;
            } else {
                direction = Neg(g);
                t = -w - c;
            }
        }
        return true;
    };
    // A nearly zero vector has no usable direction to normalise, so it is passed over as not
    // separating.
    auto candidate = [&](const Vector3& g) { return LengthSq(g) <= 0.001f || axisStep(g, false); };

    if (!axisStep(Neg(normal), true))
        return false;
    for (uint32_t reference : polygon.edges) {
        Vector3 start;
        Vector3 end;
        EdgeEnds(reference, points, edges, start, end);
        if (!candidate(CrossOf(s, Sub(end, start))))
            return false;
    }
    for (uint32_t reference : polygon.edges) {
        Vector3 start;
        Vector3 end;
        EdgeEnds(reference, points, edges, start, end);
        const Vector3 e = Sub(end, start);
        // Axes for the capsule's round ends: the double cross product is the perpendicular from
        // the edge's line to a segment end, and the differences join the corner to each end.
        if (!candidate(CrossOf(CrossOf(Sub(a, start), e), e)) || !candidate(CrossOf(CrossOf(Sub(b, start), e), e)) ||
            !candidate(Sub(start, a)) || !candidate(Sub(start, b)))
            return false;
    }
    return true;
}

// Separating axis test of an oriented box against the polygon. It keeps the axis of least overlap:
// axisId 1 is the polygon's plane, 2 to 4 are the box axes, and from 5 on come the edge and axis
// pairs.
bool BSPNode::BoxPolygonTest(const Vector3& normal, int polygonIndex, const Vector3& centre, const Vector3& half,
                             const Vector3 axes[3], int& axisId, float& depth, Vector3& outNormal,
                             const std::vector<Vector3>& points, const std::vector<BSPEdge>& edges) const
{
    const BSPPolygon& polygon = polyhedron[size_t(polygonIndex)];
    const float h[3] = {half.x, half.y, half.z};
    depth = 3.4028235e38f;
    axisId = 0;
    if (polygon.edges.empty())
        return false;
    std::vector<Vector3> corners;
    corners.reserve(polygon.edges.size());
    std::vector<Vector3> edgeVectors;
    edgeVectors.reserve(polygon.edges.size());
    for (uint32_t reference : polygon.edges) {
        Vector3 start;
        Vector3 end;
        EdgeEnds(reference, points, edges, start, end);
        // Only the start points are collected, since in a closed polygon each end is the start of
        // the next edge.
        corners.push_back(start);
        edgeVectors.push_back(Sub(end, start));
    }
    auto project = [&](const Vector3& axis, float& lo, float& hi) {
        lo = 3.4028235e38f;
        hi = -3.4028235e38f;
        for (const Vector3& p : corners) {
            const float v = axis.Dot(Sub(p, centre));
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    };

    float e = 0.0f;
    for (int k = 0; k < 3; ++k)
        e += std::fabs(normal.Dot(axes[k])) * h[k];
    const float l = normal.Dot(Sub(centre, corners[0]));
    // e is the box's reach along the normal and l its centre's distance from the plane; the box
    // misses the plane when |l| exceeds e.
    if (l + e < 0.0f || e - l < 0.0f)
        return false;
    depth = e - l;
    axisId = 1;
    outNormal = Neg(normal);

    for (int k = 0; k < 3; ++k) {
        float lo;
        float hi;
        project(axes[k], lo, hi);
        if (h[k] - lo < 0.0f || hi + h[k] < 0.0f)
            return false;
        // Picks the side on which the polygon lies, so that outNormal points from the box towards
        // it. With h = 1 and a polygon from 0.5 to 3, the overlap is 0.5 along the positive axis.
        const bool negative = hi < -lo;
        const float c = negative ? hi + h[k] : h[k] - lo;
        if (c < depth) {
            depth = c;
            axisId = 2 + k;
            outNormal = negative ? Neg(axes[k]) : axes[k];
        }
    }

    for (size_t j = 0; j < edgeVectors.size(); ++j)
        for (int k = 0; k < 3; ++k) {
            const Vector3 a = CrossOf(edgeVectors[j], axes[k]);
            // An edge parallel to a box axis gives a zero vector. It can't separate anything, and
            // its overlap of 0 would wrongly win as the smallest.
            if (std::fabs(a.x) <= BSP_PLANE_EPSILON && std::fabs(a.y) <= BSP_PLANE_EPSILON && std::fabs(a.z) <= BSP_PLANE_EPSILON)
                continue;
            float lo;
            float hi;
            project(a, lo, hi);
            float extent = 0.0f;
            for (int i = 0; i < 3; ++i)
                extent += std::fabs(a.Dot(axes[i])) * h[i];
            if (extent - lo < 0.0f || extent + hi < 0.0f)
                return false;
            const bool negative = hi < -lo;
            const float c = negative ? extent + hi : extent - lo;
            // An edge pair must beat the best overlap by a clear margin, which favours the face
            // axes when values are close: against a depth of 3, c has to be below 2.
            if (1.5f * c < depth) {
                depth = c;
                // Packs the pair into one number: edge 2 with box axis 1 gives 5 + 6 + 1 = 12.
                axisId = 5 + 3 * int(j) + k;
                outNormal = negative ? Neg(a) : a;
            }
        }
    return true;
}
