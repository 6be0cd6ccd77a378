/*
 * Collects contacts between a query sphere and the solid cells of a BSP tree, and draws the cell
 * outlines as GL lines for inspection. Query descends from the root to the leaves near the sphere,
 * where the query's mode selects either edge or face contacts, and the results gather in the query
 * object while the tree stays unchanged. Both leaf passes read the leaf polyhedra through the
 * tree's plane, point and edge pools, so cells must have been computed first: a solid leaf without
 * polygons yields nothing. Copies are built from the base class's clone, whose fields are moved
 * over.
 */
#include "libvorrel/bsp/BSPTreeWithEdges.h"

#include "libvorrel/bsp/PhysicsQuery.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <GL/gl.h>

#include <cmath>

namespace {

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 Crossed(const Vector3& a, const Vector3& b)
{
    Vector3 out;
    a.Cross(b, out);
    return out;
}

bool IsRealFace(const BSPPolygon& polygon)
{
    return polygon.plane != BSP_NO_PLANE && (polygon.plane & BSP_PLANE_NOT_REAL) == 0;
}

// Moves every field of a plain copy into an edge tree.
void TakeFields(BSPTree& to, BSPTree&& from)
{
    // The plane hash is left out, since a plain clone carries none; the receiving tree has to call
    // RebuildPlaneHash if it wants one. A field added to BSPTree must be added here too, or copies
    // lose it.
    to.root = std::move(from.root);
    to.planes = std::move(from.planes);
    to.planeCount = from.planeCount;
    to.box = from.box;
    to.cellsStale = from.cellsStale;
    to.leafTypeCount = from.leafTypeCount;
    to.debugDrawMode = from.debugDrawMode;
    to.debugDrawDepth = from.debugDrawDepth;
    to.debugDrawSwitch1 = from.debugDrawSwitch1;
    to.debugDrawSwitch2 = from.debugDrawSwitch2;
    to.points = std::move(from.points);
    to.edges = std::move(from.edges);
}

} // namespace

// --- node ---------------------------------------------------------------------------------------

std::unique_ptr<BSPNode> BSPNodeWithEdges::CreateNode() const
{
    return std::make_unique<BSPNodeWithEdges>();
}

MemoryUsageReport& BSPNodeWithEdges::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport own;
    report.Merge(BSPNode::ReportMemory(own));
    report.Add(4, "BSPNodeWithEdges");
    return report;
}

// --- tree ---------------------------------------------------------------------------------------

BSPTreeWithEdges::BSPTreeWithEdges(const BSPTreeWithEdges& other)
{
    // The qualified call bypasses virtual dispatch. A plain other.Clone() would reach
    // BSPTreeWithEdges::Clone, which calls this constructor again, without end.
    TakeFields(*this, std::move(*other.BSPTree::Clone()));
}

std::unique_ptr<BSPNode> BSPTreeWithEdges::CreateNode() const
{
    return std::make_unique<BSPNodeWithEdges>();
}

std::unique_ptr<BSPNode> BSPTreeWithEdges::CopyNode(const BSPNode& node) const
{
    // Each copied node becomes an edge node whatever kind the source was, and an absent child
    // stays null.
    auto copy = std::make_unique<BSPNodeWithEdges>();
    node.CopyFieldsTo(*copy);
    for (int i = 0; i < 2; ++i)
        if (node.children[i])
            copy->children[i] = CopyNode(*node.children[i]);
    return copy;
}

std::unique_ptr<BSPTree> BSPTreeWithEdges::Clone() const
{
    return std::make_unique<BSPTreeWithEdges>(*this);
}

void BSPTreeWithEdges::Query(PhysicsQuery& query) const
{
    if (root)
        QueryNode(root.get(), query);
}

void BSPTreeWithEdges::QueryNode(const BSPNode* node, PhysicsQuery& query) const
{
    // Recursion covers the side holding the centre, and the loop goes on into the other side only
    // if the sphere reaches the plane. With a = -3 and radius 5 the back child is visited first,
    // then the front; with radius 2 the walk ends after the back child.
    while (!node->IsLeaf()) {
        const BSPPlane& plane = planes[size_t(node->plane)];
        const float a = plane.normal.Dot(query.center) + plane.d;
        const int near = a >= 0.0f ? 0 : 1;
        if (node->children[near])
            QueryNode(node->children[near].get(), query);
        if (std::fabs(a) > query.radius || !node->children[1 - near])
            return;
        node = node->children[1 - near].get();
    }
    if (node->type == 0)
        return;
    if (query.mode == 0)
        LeafEdgeContacts(*node, query);
    else
        LeafFaceContacts(*node, query);
}

void BSPTreeWithEdges::LeafFaceContacts(const BSPNode& leaf, PhysicsQuery& query) const
{
    const Vector3& c = query.center;
    for (const BSPPolygon& polygon : leaf.polyhedron) {
        if (!IsRealFace(polygon))
            continue;
        const BSPPlane& plane = GetPlane(polygon.plane);
        const float g = std::fabs(plane.normal.Dot(c) + plane.d);
        if (g - COLLISION_REACH > query.radius)
            continue;
        std::unique_ptr<FaceContact> contact = query.MakeFaceContact(polygon, *this);
        if (!contact || !contact->IsUsable())
            continue;
        // Over the polygon's interior the plane distance is the true distance. Elsewhere the plane
        // may be close while the polygon is far away, so the distance to its outline decides
        // instead.
        if (contact->ContainsPoint(c)) {
            query.AddFaceContact(std::move(contact), g);
            continue;
        }
        const float outline = contact->DistanceToEdges(c) - COLLISION_REACH;
        if (query.IsWithinReach(outline))
            query.AddFaceContact(std::move(contact), outline);
    }
}

void BSPTreeWithEdges::LeafEdgeContacts(const BSPNode& leaf, PhysicsQuery& query) const
{
    const Vector3& c = query.center;
    const size_t count = leaf.polyhedron.size();
    for (size_t i = 0; i < count; ++i) {
        const BSPPolygon& face = leaf.polyhedron[i];
        if (!IsRealFace(face))
            continue;
        const BSPPlane& plane1 = GetPlane(face.plane);
        if (std::fabs(plane1.normal.Dot(c) + plane1.d) - COLLISION_REACH > query.radius)
            continue;
        const Vector3& n1 = plane1.normal;

        for (uint32_t reference : face.edges) {
            const uint32_t edgeIndex = reference & BSP_EDGE_INDEX_MASK;
            const BSPEdge& edge = edges[edgeIndex];
            const Vector3& first = points[size_t(edge.first)];
            // The direction is the whole edge, not a unit vector, so parameters 0 and 1 are its
            // end points.
            LineSeg3 segment(first, Minus(points[size_t(edge.second)], first));
            const float delta = segment.DistanceToPointClamped(c, 0.0f, 1.0f, nullptr);
            if (delta - COLLISION_REACH > query.radius)
                continue;

            // The copy is turned to the way this face walks the edge, because the sign of the
            // cross product test below depends on it. The segment keeps the stored direction and
            // length.
            Vector3 u = segment.direction;
            if (reference & BSP_EDGE_REVERSED)
                u.Set(-u.x, -u.y, -u.z);
            u.Normalize();

            // Each pair of real faces is handled once, from the lower index; a virtual neighbour
            // is found at any index and stops the edge.
            const BSPPolygon* neighbour = nullptr;
            for (size_t j = 0; j < count && !neighbour; ++j) {
                const BSPPolygon& other = leaf.polyhedron[j];
                // BSP_NO_PLANE has bit 30 set as well, so without this test a face of the initial
                // box would pass for a virtual neighbour.
                if (j == i || other.plane == BSP_NO_PLANE)
                    continue;
                if ((other.plane & BSP_PLANE_NOT_REAL) == 0 && j < i)
                    continue;
                for (uint32_t otherRef : other.edges)
                    if ((otherRef & BSP_EDGE_INDEX_MASK) == edgeIndex) {
                        neighbour = &other;
                        break;
                    }
            }
            if (!neighbour || (neighbour->plane & BSP_PLANE_NOT_REAL))
                continue;

            const Vector3& n2 = GetPlane(neighbour->plane).normal;
            // For unit normals this is the sine of the turn between the faces, signed by the
            // walking direction. Edges turning the other way are dropped, and so are nearly flat
            // ones, below about 5.7 degrees.
            if (Crossed(n1, n2).Dot(u) < 0.1f)
                continue;

            Vector3 normal((n1.x + n2.x) * 0.5f, (n1.y + n2.y) * 0.5f, (n1.z + n2.z) * 0.5f);
            // The mean of two unit normals has length cos(turn / 2), which falls below 0.1 past
            // about 168.5 degrees, too short to give a steady direction. The in-plane vectors
            // pointing outward across the edge are then nearly parallel, so their mean is used.
            if (normal.Length() < 0.1f) {
                const Vector3 a = Crossed(n2, u);
                const Vector3 b = Crossed(u, n1);
                normal.Set((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
            }
            normal.Normalize();

            auto contact = std::make_unique<SceneEdge>();
            contact->segment = segment;
            contact->normal = normal;
            // The smaller of cos and sin of half the turn: about 0.707 for a right angle, 0.5 for
            // a turn of 60 degrees.
            contact->convexity = std::fmin(normal.Dot(n1), normal.Dot(Crossed(u, n1)));
            contact->edge = int32_t(edgeIndex);
            query.AddEdgeContact(std::move(contact), delta);
        }
    }
}

void BSPTreeWithEdges::DrawEdges() const
{
    // Lighting and texturing are read before glBegin, as GL allows no such query inside the pair,
    // and restored afterwards. Depth writes end up enabled whatever they were before.
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (root) {
        glBegin(GL_LINES);
        DrawNodeEdges(root.get());
        glEnd();
    }
    if (lighting)
        glEnable(GL_LIGHTING);
    if (texturing)
        glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}

void BSPTreeWithEdges::DrawNodeEdges(const BSPNode* node) const
{
    if (!node->IsLeaf()) {
        for (const auto& child : node->children)
            if (child)
                DrawNodeEdges(child.get());
        return;
    }
    if (node->type == 0)
        return;
    for (const BSPPolygon& polygon : node->polyhedron) {
        if (polygon.plane == BSP_NO_PLANE)
            continue;
        const bool real = (polygon.plane & BSP_PLANE_NOT_REAL) == 0;
        const Vector3& n = GetPlane(polygon.plane).normal;
        const Vector3 along(n.x * 40.0f, n.y * 40.0f, n.z * 40.0f);
        float base[3] = {real ? 0.1f : 0.0f, real ? 0.1f : 0.0f, real ? 0.1f : 0.0f};
        for (size_t e = 0; e < polygon.edges.size(); ++e) {
            const uint32_t reference = polygon.edges[e];
            const Vector3& p = EdgeStart(reference);
            const Vector3& q = EdgeEnd(reference);
            if (e > 0) {
                // A corner turning against the face normal marks the rest of the loop red.
                const Vector3& s = EdgeStart(polygon.edges[e - 1]);
                // Equals (p - s) x (q - p), the turn at corner p, because the part of s - q
                // parallel to q - p drops out.
                Vector3 turn = Crossed(Minus(q, p), Minus(s, q));
                if (turn.Length() > 0.001f) {
                    turn.Normalize();
                    // The normal was scaled to 40, so for a unit normal -0.9 means a cosine below
                    // -0.0225, just past a right angle.
                    if (turn.Dot(along) < -0.9f) {
                        base[0] = 0.5f;
                        base[1] = 0.0f;
                        base[2] = 0.0f;
                    }
                }
            }
            if (!real)
                continue;
            const bool forward = (reference & BSP_EDGE_REVERSED) == 0;
            // Edges walked forward lean red and reversed ones green: 0.6, 0.1, 0.1 against 0.1,
            // 0.6, 0.1 until a bad corner changes the base. The normal line below uses the same
            // scheme for bit 31, with blue added.
            glColor3f(base[0] + (forward ? 0.5f : 0.0f), base[1] + (forward ? 0.0f : 0.5f), base[2]);
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(q.x, q.y, q.z);
            const bool behind = (polygon.plane & BSP_PLANE_BACK) != 0;
            glColor3f(base[0] + (behind ? 0.5f : 0.0f), base[1] + (behind ? 0.0f : 0.5f), base[2] + 0.3f);
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(p.x + along.x, p.y + along.y, p.z + along.z);
        }
    }
}
