// Contacts of an oriented box and of a capsule with the real polygons of a tree's solid cells. The
// descent visits only the leaves the shape can reach; each leaf polygon is tested on its own and the
// contacts close to one another are merged.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPContact.h"
#include "libvorrel/bsp/BSPPolygonClip.h"
#include "libvorrel/core/math/Matrix4.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Turns the overlap of a shape with the tree's solid leaves into contact points, each with a depth
// and a normal that points from the shape into the solid. CollideBox and CollideCapsule start at
// the root, their descents choose children by signed distance to each split plane, and the leaf
// functions test one polygon at a time and clip the touching feature to get the points. Every
// point goes through AddContact into the caller's vector. That vector is appended to and not
// cleared, so contacts already in it count towards maxContacts and can absorb new ones.
Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 Scaled(const Vector3& a, float s) { return Vector3(a.x * s, a.y * s, a.z * s); }
Vector3 Neg(const Vector3& a) { return Vector3(-a.x, -a.y, -a.z); }
Vector3 CrossOf(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float LengthSq(const Vector3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

bool Full(const std::vector<BSPContact>& contacts, int maxContacts)
{
    // A negative limit counts as 0, so the cast to size_t cannot turn it into a huge allowance.
    // With a limit of 0 the list is full from the start and no polygon is tested.
    return contacts.size() >= size_t(maxContacts < 0 ? 0 : maxContacts);
}

// The outward normal and distance of a cell polygon: the plane itself when the cell lies behind it.
void OutwardPlane(const BSPTree& tree, uint32_t word, Vector3& n, float& d)
{
    const BSPPlane& plane = tree.GetPlane(word);
    // The result is negative inside the solid. For the plane y = 2 (normal (0,1,0), d = -2) and a
    // cell in front of it, the back bit is clear, so n = (0,-1,0) and d = 2, and a point of the
    // cell at y = 3 gives -1.
    if (word & BSP_PLANE_BACK) {
        n = plane.normal;
        d = plane.d;
    } else {
        n = Neg(plane.normal);
        d = -plane.d;
    }
}

// Filters out polygons that must not produce contacts. The check for a non-empty edge list is also
// what lets BoxLeafContacts read edges[0] without a test of its own.
bool IsRealPolygon(const BSPPolygon& polygon)
{
    return polygon.plane != BSP_NO_PLANE && !(polygon.plane & BSP_PLANE_NOT_REAL) && !polygon.edges.empty();
}

// Clips the points by the side plane of every edge of the polygon (normal n x edge, through the
// edge's start), keeping the part over the polygon.
void ClipToPolygonSides(const BSPTree& tree, const BSPPolygon& polygon, const Vector3& n, std::vector<Vector3>& pts)
{
    for (uint32_t reference : polygon.edges) {
        if (pts.empty())
            return;
        const Vector3& start = tree.EdgeStart(reference);
        // For n = (0,0,1) and an edge along (1,0,0) the cross product is (0,1,0), the left side of
        // the edge. The edges therefore have to run counter-clockwise around n for the kept part
        // to be the polygon's inside.
        Vector3 side = CrossOf(n, Sub(tree.EdgeEnd(reference), start));
        side.Normalize();
        BSPClipPolygon(pts, side, -side.Dot(start));
    }
}

// The box in the tree's space, worked out once by CollideBox and passed unchanged through the
// whole descent. The corners serve the choice of children, the axes and half lengths the leaf
// tests.
struct BoxShape
{
    Vector3 centre;
    Vector3 half;
    // The components of half again, as an array, so that a half length can be picked by the same
    // index as its axis.
    float h[3];
    Vector3 axes[3];
    Vector3 corners[8];
};

// Tests each real polygon of a solid leaf against the box and builds points in one of three ways,
// depending on which separating axis BoxPolygonTest reports as the contact axis.
bool BoxLeafContacts(const BSPTree& tree, const BSPNode& leaf, const BoxShape& box,
                     std::vector<BSPContact>& contacts, int maxContacts)
{
    bool touched = false;
    for (size_t i = 0; i < leaf.polyhedron.size(); ++i) {
        if (Full(contacts, maxContacts))
            break;
        const BSPPolygon& polygon = leaf.polyhedron[i];
        if (!IsRealPolygon(polygon))
            continue;
        Vector3 n;
        float d;
        OutwardPlane(tree, polygon.plane, n, d);
        int axisId = 0;
        float depth = 0.0f;
        Vector3 N;
        // As used below, axisId 1 is the polygon's own normal, 2 to 4 are the box axes, and values
        // from 5 up are pairs of a polygon edge and a box axis.
        if (!leaf.BoxPolygonTest(n, int(i), box.centre, box.half, box.axes, axisId, depth, N, tree.points,
                                 tree.edges))
            continue;
        // Set before any clipping, so the leaf reports a touch even if the clipping then leaves no
        // point to add.
        touched = true;

        std::vector<BSPContact> found;
        if (axisId == 1) {
            // The box face turned most against N, clipped to the part inside the solid and over the polygon.
            float a[3];
            for (int k = 0; k < 3; ++k)
                a[k] = -N.Dot(box.axes[k]);
            // Finds the axis most nearly parallel to N. The comparisons are strict, so on a tie
            // axis 2 stays ahead of 0, and the current choice stays ahead of 1.
            int k = 2;
            if (std::fabs(a[0]) > std::fabs(a[k]))
                k = 0;
            if (std::fabs(a[1]) > std::fabs(a[k]))
                k = 1;
            const int first = k == 0 ? 1 : 0;
            const int second = k == 2 ? 1 : 2;
            // a[k] is minus the dot product of N and the axis, so a value of 0 or less means that
            // the axis runs along N and the face at its positive end is the one that meets the
            // polygon.
            const Vector3 faceCentre = a[k] <= 0.0f ? Add(box.centre, Scaled(box.axes[k], box.h[k]))
                                                     : Sub(box.centre, Scaled(box.axes[k], box.h[k]));
            const Vector3 ui = Scaled(box.axes[first], box.h[first]);
            const Vector3 uj = Scaled(box.axes[second], box.h[second]);
            std::vector<Vector3> quad = {Sub(Add(faceCentre, ui), uj), Sub(Sub(faceCentre, ui), uj),
                                         Add(Sub(faceCentre, ui), uj), Add(Add(faceCentre, ui), uj)};
            // The clipper keeps the non-negative side of a plane, so the outward plane is negated
            // to keep what lies inside the solid.
            BSPClipPolygon(quad, Neg(n), -d);
            ClipToPolygonSides(tree, polygon, n, quad);
            const Vector3& q = tree.EdgeStart(polygon.edges[0]);
            for (const Vector3& p : quad) {
                // q can be any point of the polygon, as they share one distance along N. With N =
                // (0,-1,0), q at y = 2 and p at y = 1.7 the depth is -1.7 + 2 = 0.3.
                const float value = N.Dot(p) - N.Dot(q);
                found.push_back({value > 0.0f ? value : 0.0f, N, p});
            }
        } else if (axisId <= 4) {
            // A box axis: the polygon cut to the slab of the box on the side of N.
            const int k = axisId - 2;
            // The points are taken relative to the box centre, so that each box face is a plane at
            // distance h from the origin. The centre is added back when the contact is stored.
            std::vector<Vector3> pts;
            pts.reserve(polygon.edges.size());
            for (uint32_t reference : polygon.edges)
                pts.push_back(Sub(tree.EdgeStart(reference), box.centre));
            BSPClipPolygon(pts, Neg(N), box.h[k]);
            // Cuts away what sticks out past the box along the other two axes, one clip for each
            // of the four faces.
            for (int other = 0; other < 3; ++other) {
                if (other == k)
                    continue;
                BSPClipPolygon(pts, box.axes[other], box.h[other]);
                BSPClipPolygon(pts, Neg(box.axes[other]), box.h[other]);
            }
            for (const Vector3& p : pts) {
                // The depth is how far the box face reaches past the point along N: a half length
                // of 1 and a point at 0.6 give 0.4.
                const float value = box.h[k] - N.Dot(p);
                found.push_back({value > 0.0f ? value : 0.0f, N, Add(p, box.centre)});
            }
        } else {
            // An edge pair: the closest points of the box edge and the polygon edge.
            const int j = (axisId - 5) / 3;
            const int k = (axisId - 5) % 3;
            // The box corner farthest along N, which is one end of the box edge that touches.
            Vector3 corner = box.centre;
            for (int m = 0; m < 3; ++m)
                corner = Add(corner, Scaled(box.axes[m], box.axes[m].Dot(N) >= 0.0f ? box.h[m] : -box.h[m]));
            const uint32_t reference = polygon.edges[size_t(j)];
            const Vector3& start = tree.EdgeStart(reference);
            Vector3 v = Sub(tree.EdgeEnd(reference), start);
            v.Normalize();
            const Vector3& u = box.axes[k];
            const Vector3 w = Sub(corner, start);
            const float b = u.Dot(v);
            // With unit directions u and v this is the squared sine of the angle between the
            // edges. s and t then solve for the points where the line joining both edges is
            // perpendicular to each of them.
            const float denominator = 1.0f - b * b;
            float s = 0.0f;
            float t = 0.0f;
            // Parallel edges have no single closest pair. s and t stay 0, and the corner and the
            // start of the polygon edge are used.
            if (denominator > 0.0f) {
                const float du = u.Dot(w);
                const float dv = v.Dot(w);
                s = (b * dv - du) / denominator;
                t = (dv - b * du) / denominator;
            }
            const Vector3 onBox = Add(corner, Scaled(u, s));
            const Vector3 onPolygon = Add(start, Scaled(v, t));
            found.push_back({depth, N, Scaled(Add(onBox, onPolygon), 0.5f)});
        }
        // One polygon can yield several points, so the limit is checked again before each of them.
        for (const BSPContact& contact : found) {
            if (Full(contacts, maxContacts))
                break;
            AddContact(contacts, contact);
        }
    }
    return touched;
}

// Walks down to every solid leaf the box may reach, front child first. That order decides which
// contacts are kept when the limit is hit.
bool BoxDescent(const BSPTree& tree, const BSPNode* node, const BoxShape& box, std::vector<BSPContact>& contacts,
                int maxContacts)
{
    if (!node)
        return false;
    if (node->IsLeaf()) {
        if (node->type == 0)
            return false;
        return BoxLeafContacts(tree, *node, box, contacts, maxContacts);
    }
    const BSPPlane& plane = tree.GetPlane(uint32_t(node->plane));
    bool front = false;
    bool back = false;
    // Children[0] is visited if some corner lies in front of the plane, children[1] if some corner
    // lies behind. A corner exactly on the plane asks for neither.
    for (const Vector3& corner : box.corners) {
        const float s = plane.normal.Dot(corner) + plane.d;
        front = front || s > 0.0f;
        back = back || s < 0.0f;
    }
    bool found = false;
    // The recursive call stands to the left of || so that it runs even when a contact was already
    // found; swapped, the second child would be skipped.
    if (front)
        found = BoxDescent(tree, node->children[0].get(), box, contacts, maxContacts) || found;
    if (back)
        found = BoxDescent(tree, node->children[1].get(), box, contacts, maxContacts) || found;
    return found;
}

// Gathers up to two points per polygon, one for each end of the capsule's segment. Unlike the box
// version it returns true only if a contact was handed to AddContact.
bool CapsuleLeafContacts(const BSPTree& tree, const BSPNode& leaf, const Vector3& a, const Vector3& b, float r,
                         std::vector<BSPContact>& contacts, int maxContacts)
{
    bool added = false;
    const Vector3 m = Scaled(Add(a, b), 0.5f);
    for (size_t i = 0; i < leaf.polyhedron.size(); ++i) {
        if (Full(contacts, maxContacts))
            break;
        const BSPPolygon& polygon = leaf.polyhedron[i];
        if (!IsRealPolygon(polygon))
            continue;
        Vector3 n;
        float d;
        OutwardPlane(tree, polygon.plane, n, d);
        // A capsule whose midpoint is already behind the polygon's plane gets no contact from that
        // polygon.
        if (n.Dot(m) + d < 0.0f)
            continue;
        float t = 0.0f;
        Vector3 N;
        if (!leaf.SegmentApproachTest(a, b, r, n, int(i), t, N, tree.planes, tree.points, tree.edges))
            continue;
        // Moves the segment by the radius along N, onto the side of the capsule that faces the
        // polygon. The clips below cut this shifted segment, not the axis.
        Vector3 a2 = Add(a, Scaled(N, r));
        Vector3 b2 = Add(b, Scaled(N, r));
        if (!BSPTree::ClipSegmentToPlane(a2, b2, Neg(n), -d))
            continue;
        bool kept = true;
        for (uint32_t reference : polygon.edges) {
            const Vector3& start = tree.EdgeStart(reference);
            const Vector3 side = CrossOf(n, Sub(tree.EdgeEnd(reference), start));
            if (!BSPTree::ClipSegmentToPlane(a2, b2, side, -side.Dot(start))) {
                kept = false;
                break;
            }
        }
        if (!kept)
            continue;
        // t is used as a distance from the midpoint m along N, so the depth is how far the clipped
        // end goes beyond it: 0.5 along N with t = 0.4 gives 0.1.
        const float depthA = Sub(a2, m).Dot(N) - t;
        AddContact(contacts, {depthA > 0.0f ? depthA : 0.0f, N, a2});
        added = true;
        // The first end may have taken the last free place. If both ends were clipped to nearly
        // the same point, AddContact merges them.
        if (!Full(contacts, maxContacts)) {
            const float depthB = Sub(b2, m).Dot(N) - t;
            AddContact(contacts, {depthB > 0.0f ? depthB : 0.0f, N, b2});
        }
    }
    return added;
}

// Loops while the capsule is on one side of the split plane and recurses only where it straddles
// it, which keeps the stack shallow.
bool CapsuleDescent(const BSPTree& tree, const BSPNode* node, const Vector3& a, const Vector3& b, float r,
                    std::vector<BSPContact>& contacts, int maxContacts)
{
    while (node && !node->IsLeaf()) {
        const BSPPlane& plane = tree.GetPlane(uint32_t(node->plane));
        const float sa = plane.normal.Dot(a) + plane.d;
        const float sb = plane.normal.Dot(b) + plane.d;
        // The distances belong to the segment's ends, so the radius is the margin. Leaving the
        // small epsilon aside, with r = 0.5 the distances 0.8 and 0.6 go to the front alone, while
        // 0.8 and 0.3 go to both children.
        if (sa >= r - BSP_PLANE_EPSILON && sb >= r - BSP_PLANE_EPSILON) {
            node = node->children[0].get();
        } else if (sa < BSP_PLANE_EPSILON - r && sb < BSP_PLANE_EPSILON - r) {
            node = node->children[1].get();
        } else {
            // Both results are stored before they are combined, so that a hit in the back child
            // does not skip the front one.
            const bool back = CapsuleDescent(tree, node->children[1].get(), a, b, r, contacts, maxContacts);
            const bool front = CapsuleDescent(tree, node->children[0].get(), a, b, r, contacts, maxContacts);
            return back || front;
        }
    }
    if (!node || node->type == 0)
        return false;
    return CapsuleLeafContacts(tree, *node, a, b, r, contacts, maxContacts);
}

}  // namespace

// Keeps the list free of near duplicates, which arise where neighbouring polygons or leaves report
// the same spot. The scan is linear over the contacts gathered so far.
void AddContact(std::vector<BSPContact>& contacts, const BSPContact& contact)
{
    for (BSPContact& existing : contacts) {
        // The limits are squared, so 0.001 stands for a distance of about 0.032, both between the
        // positions and between the normals.
        if (LengthSq(Sub(existing.position, contact.position)) < 0.001f &&
            LengthSq(Sub(existing.normal, contact.normal)) < 0.001f) {
            // The merged contact keeps its first position and normal and takes the smaller depth
            // of the two.
            if (contact.depth < existing.depth)
                existing.depth = contact.depth;
            return;
        }
    }
    contacts.push_back(contact);
}

// Takes half as half lengths along the box's own axes. The orientation has to be a rotation
// without scale, as its axes are used as unit vectors without being normalised.
bool BSPTree::CollideBox(const Vector3& centre, const Vector3& half, const Matrix4& orientation,
                         std::vector<BSPContact>& contacts, int maxContacts) const
{
    if (!root)
        return false;
    BoxShape box;
    box.centre = centre;
    box.half = half;
    box.h[0] = half.x;
    box.h[1] = half.y;
    box.h[2] = half.z;
    // The axes are the images of the unit axes under the orientation's rotation part.
    for (int k = 0; k < 3; ++k)
        box.axes[k] = Vector3(orientation.m[4 * k], orientation.m[4 * k + 1], orientation.m[4 * k + 2]);
    static const float SIGNS[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int c = 0; c < 8; ++c) {
        // Each corner is built around the origin, turned, and then moved to the centre.
        Vector3 p(SIGNS[c][0] * half.x, SIGNS[c][1] * half.y, SIGNS[c][2] * half.z);
        orientation.TransformPoint(p);
        box.corners[c] = Add(p, centre);
    }
    return BoxDescent(*this, root.get(), box, contacts, maxContacts);
}

// Here a and b are the ends of the inner segment, so the capsule extends past them by radius. An
// empty tree gives no contact.
bool BSPTree::CollideCapsule(const Vector3& a, const Vector3& b, float radius, std::vector<BSPContact>& contacts,
                             int maxContacts) const
{
    if (!root)
        return false;
    return CapsuleDescent(*this, root.get(), a, b, radius, contacts, maxContacts);
}
