// Volume queries: the surface triangles inside a triangle swept along a direction or inside a
// tetrahedron, found by pushing the convex volume down the tree and cutting it at the planes it
// spans; and the contact polygons where faces of kind 1 solids lie against kind 2 faces.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPPolygonClip.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// A face of a query volume: its plane faces out of the volume, its points are its convex outline.
using VolumeFace = BSPBoundingPlane;
using Volume = std::vector<VolumeFace>;

Vector3 Minus(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Plus(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 Cross(const Vector3& a, const Vector3& b)
{
    Vector3 r;
    a.Cross(b, r);
    return r;
}
Vector3 Negated(const Vector3& a) { return Vector3(-a.x, -a.y, -a.z); }

// The span of a point set along an axis. It starts inverted, lo above hi, so the first point sets
// both ends: points at 2, -1 and 3 give lo -1 and hi 3.
struct Interval
{
    float lo = std::numeric_limits<float>::max();
    float hi = -std::numeric_limits<float>::max();
};

Interval Project(const Vector3& axis, const Vector3* points, int count)
{
    Interval r;
    for (int i = 0; i < count; ++i) {
        const float p = axis.Dot(points[i]);
        r.lo = std::min(r.lo, p);
        r.hi = std::max(r.hi, p);
    }
    return r;
}

// A zero axis projects everything onto 0 and would separate by touching; it says nothing, so it is
// skipped.
bool IsZero(const Vector3& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }

// The query in the form its separating-axis test needs.
class VolumeQuery
{
public:
    virtual ~VolumeQuery() = default;
    virtual bool Separated(const Vector3 t[3]) const = 0;
};

// Separating-axis test between a triangle and the endless prism that m_p sweeps out along m_v. The
// prism is never built: only its three start corners are projected, and SweepSeparates accounts
// for the open end.
class SweptTriangleQuery : public VolumeQuery
{
public:
    SweptTriangleQuery(const Vector3 p[3], const Vector3& v) : m_v(v)
    {
        for (int i = 0; i < 3; ++i)
            m_p[i] = p[i];
        m_e[0] = Minus(p[1], p[0]);
        m_e[1] = Minus(p[2], p[1]);
        m_e[2] = Minus(p[0], p[2]);
        m_normal = Cross(m_e[0], Minus(p[2], p[0]));
        // Each side normal is perpendicular to v, so the sweep does not widen the prism along it
        // and the three corners give its full extent there. An edge parallel to v yields a zero
        // vector, which Separated skips.
        for (int i = 0; i < 3; ++i)
            m_side[i] = Cross(m_e[i], v);
    }

    bool Separated(const Vector3 t[3]) const override
    {
        const Vector3 m = Cross(Minus(t[1], t[0]), Minus(t[2], t[0]));
        // On face normals touching counts as apart, so a triangle lying in the plane of the start
        // triangle is no hit.
        if (SweepSeparates(m, t, true) || SweepSeparates(m_normal, t, true))
            return true;
        for (const Vector3& side : m_side) {
            if (IsZero(side))
                continue;
            const Interval q = Project(side, m_p, 3), s = Project(side, t, 3);
            if (q.hi <= s.lo || s.hi <= q.lo)
                return true;
        }
        const Vector3 f[3] = {Minus(t[1], t[0]), Minus(t[2], t[1]), Minus(t[0], t[2])};
        for (const Vector3& edge : f) {
            // On edge axes only a real gap parts the shapes; spans that just touch do not. m_v is
            // included because the prism's lengthwise edges run along it.
            const Vector3 axes[4] = {Cross(edge, m_e[0]), Cross(edge, m_e[1]), Cross(edge, m_e[2]),
                                     Cross(edge, m_v)};
            for (const Vector3& axis : axes)
                if (SweepSeparates(axis, t, false))
                    return true;
        }
        return false;
    }

private:
    // The query stands for its triangle swept without end along v: the side towards which the sweep
    // runs is never separated.
    bool SweepSeparates(const Vector3& axis, const Vector3 t[3], bool touching) const
    {
        if (IsZero(axis))
            return false;
        const Interval q = Project(axis, m_p, 3), s = Project(axis, t, 3);
        // Only the end of q that the sweep leaves behind stays fixed. With q at 0..1 and along
        // positive, a triangle at 3..4 lies in the path and is not parted, while one at -2..-1 is
        // behind and is. When along is 0, a gap on either side counts.
        const float along = axis.Dot(m_v);
        const bool below = touching ? q.hi <= s.lo : q.hi < s.lo;   // query below the triangle
        const bool above = touching ? s.hi <= q.lo : s.hi < q.lo;
        return (along <= 0.0f && below) || (along >= 0.0f && above);
    }

    Vector3 m_p[3];
    Vector3 m_e[3];
    Vector3 m_v;
    Vector3 m_normal;
    Vector3 m_side[3];
};

class TetrahedronQuery : public VolumeQuery
{
public:
    TetrahedronQuery(const Vector3 p[4], const Vector3 faceNormals[4])
    {
        for (int i = 0; i < 4; ++i) {
            m_p[i] = p[i];
            m_normal[i] = faceNormals[i];
        }
        m_e[0] = Minus(p[1], p[0]);
        m_e[1] = Minus(p[2], p[0]);
        m_e[2] = Minus(p[3], p[0]);
        m_e[3] = Minus(p[2], p[1]);
        m_e[4] = Minus(p[3], p[1]);
        m_e[5] = Minus(p[3], p[2]);
    }

    bool Separated(const Vector3 t[3]) const override
    {
        const Vector3 m = Cross(Minus(t[1], t[0]), Minus(t[2], t[0]));
        if (Separates(m, t, true))
            return true;
        for (const Vector3& n : m_normal)
            if (Separates(n, t, true))
                return true;
        const Vector3 f[3] = {Minus(t[1], t[0]), Minus(t[2], t[1]), Minus(t[0], t[2])};
        for (const Vector3& edge : f)
            for (const Vector3& e : m_e)
                if (Separates(Cross(edge, e), t, false))
                    return true;
        return false;
    }

private:
    bool Separates(const Vector3& axis, const Vector3 t[3], bool touching) const
    {
        if (IsZero(axis))
            return false;
        const Interval tri = Project(axis, t, 3), tet = Project(axis, m_p, 4);
        // With the tetrahedron at 0..1 and the triangle at 1..2, touching set reports them as
        // parted, because 1 > 1 fails; with it clear they overlap, because 1 >= 1 holds.
        const bool overlap = touching ? (tet.hi > tri.lo && tet.lo < tri.hi) : (tet.hi >= tri.lo && tet.lo <= tri.hi);
        return !overlap;
    }

    Vector3 m_p[4];
    Vector3 m_normal[4];
    Vector3 m_e[6];
};

// The face plane through a, b, c, turned to face away from the point inside.
VolumeFace FaceThrough(const Vector3& a, const Vector3& normalDirection, const Vector3& inside)
{
    VolumeFace face;
    Vector3 n = normalDirection;
    n.Normalize();
    float d = -n.Dot(a);
    // Example: a at z 2 with normal (0, 0, 1) gives d -2. An inside point at z 5 scores 3, so the
    // plane is flipped to (0, 0, -1) with d 2, and that point scores -3.
    if (n.Dot(inside) + d > 0.0f) {
        n = Negated(n);
        d = -d;
    }
    face.plane.normal = n;
    face.plane.d = d;
    return face;
}

// The same volume with every plane turned inwards, for clipping to its inside.
std::vector<BSPBoundingPlane> Inward(const Volume& volume)
{
    std::vector<BSPBoundingPlane> inward(volume.size());
    for (size_t i = 0; i < volume.size(); ++i) {
        inward[i].plane.normal = Negated(volume[i].plane.normal);
        inward[i].plane.d = -volume[i].plane.d;
    }
    return inward;
}

// Reads one triangle of a surface; false when its indices or the mesh do not allow it.
bool SurfaceTriangle(const BSPSurface& surface, const MeshBase& mesh, size_t triangle, Vector3 out[3])
{
    // firstIndex shares its word with the class flag, so the flag is masked off before the rest
    // serves as a position. Triangle 2 of a surface starting at 30 reads indices 36, 37 and 38.
    const size_t first = (surface.firstIndex & BSPSurface::FIRST_MASK) + triangle * 3;
    for (size_t k = 0; k < 3; ++k) {
        uint32_t index;
        if (surface.ownIndices) {
            if (first + k >= surface.ownIndices->GetCount())
                return false;
            index = surface.ownIndices->Get(first + k);
        } else {
            if (mesh.GetGroupCount() == 0 || first + k >= size_t(mesh.GetGroup(0).count))
                return false;
            index = mesh.GetGroup(0).GetIndex(int(first + k));
        }
        if (index >= uint32_t(mesh.GetVertexCount()))
            return false;
        const float* v = mesh.GetVertex(int(index));
        out[k].Set(v[0], v[1], v[2]);
    }
    return true;
}

// Walks one query through the tree. The volume handed down is cut ever smaller and only decides
// which children are visited; the hit test itself uses the whole, uncut query.
struct VolumeWalk
{
    const BSPTree& tree;
    const VolumeQuery& query;
    const std::vector<OptimizedMeshEntry>& meshes;
    std::vector<BSPTriangleHit>& hits;
    bool added = false;

    void TestSurfaces(const BSPNode& node)
    {
        for (const BSPSurface& surface : node.surfaces) {
            if (surface.mesh < 0 || size_t(surface.mesh) >= meshes.size() || !meshes[size_t(surface.mesh)].mesh)
                continue;
            const MeshBase& mesh = *meshes[size_t(surface.mesh)].mesh;
            const size_t count = surface.indexCount > 0 ? size_t(surface.indexCount) / 3 : 0;
            for (size_t t = 0; t < count; ++t) {
                Vector3 corners[3];
                if (!SurfaceTriangle(surface, mesh, t, corners) || query.Separated(corners))
                    continue;
                BSPTriangleHit hit;
                hit.mesh = surface.mesh;
                hit.firstIndex = int32_t((surface.firstIndex & BSPSurface::FIRST_MASK) + t * 3);
                // This pointer is borrowed from the surface: it is null when the indices come from
                // the mesh, and it dangles once the surface drops its buffer, as CommitSurfaces
                // and WidenSurfaceIndices make it do.
                hit.ownIndices = surface.ownIndices.get();
                hits.push_back(hit);
                added = true;
            }
        }
    }

    void Walk(const BSPNode* node, const Volume& volume)
    {
        while (node) {
            TestSurfaces(*node);
            if (node->IsLeaf())
                return;
            const BSPPlane& plane = tree.GetPlane(uint32_t(node->plane));
            // Points within BSP_PLANE_EPSILON of the plane vote for neither side, so a volume that
            // merely rests against the plane is not split.
            bool front = false, back = false;
            for (const VolumeFace& face : volume) {
                for (const Vector3& p : face.points) {
                    const float s = plane.normal.Dot(p) + plane.d;
                    if (s > BSP_PLANE_EPSILON)
                        front = true;
                    else if (s < -BSP_PLANE_EPSILON)
                        back = true;
                }
                if (front && back)
                    break;
            }
            if (front && !back) {
                node = node->children[0].get();
            } else if (back && !front) {
                node = node->children[1].get();
            } else if (!front && !back) {
                // No point is clearly off the plane: the volume is flat against it or has no
                // outline points at all. Neither child can be ruled out, so both get the volume
                // uncut, one by recursion and the other by the next turn of the loop.
                Walk(node->children[0].get(), volume);
                node = node->children[1].get();
            } else {
                Volume frontVolume, backVolume;
                Split(volume, plane, frontVolume, backVolume);
                Walk(node->children[0].get(), frontVolume);
                Walk(node->children[1].get(), backVolume);
                return;
            }
        }
    }

    static void Split(const Volume& volume, const BSPPlane& plane, Volume& front, Volume& back)
    {
        for (const VolumeFace& face : volume) {
            VolumeFace f{face.plane, {}}, b{face.plane, {}};
            BSPSplitPolygon(face.points, plane.normal, plane.d, f.points, b.points);
            if (!f.points.empty())
                front.push_back(std::move(f));
            if (!b.points.empty())
                back.push_back(std::move(b));
        }
        // The cap closes both halves where the plane cuts the volume.
        std::vector<Vector3> cap;
        // The index -1 matches no face: the cutting plane is not one of the volume's own, so the
        // faces of the uncut volume all limit the cap.
        BSPPlanePolygon(-1, plane.normal, plane.d, Inward(volume), cap);
        if (cap.empty())
            return;
        VolumeFace frontCap;
        // The front half lies on the positive side, so its outward normal is the reversed plane
        // normal; for the back half the plane already points outwards. The back outline is
        // reversed to match its opposite facing.
        frontCap.plane.normal = Negated(plane.normal);
        frontCap.plane.d = -plane.d;
        frontCap.points = cap;
        front.push_back(std::move(frontCap));
        VolumeFace backCap;
        backCap.plane = plane;
        backCap.points.assign(cap.rbegin(), cap.rend());
        back.push_back(std::move(backCap));
    }
};

// Gives each face without an outline the part of its plane inside the other faces.
void FillOutlines(Volume& volume)
{
    const std::vector<BSPBoundingPlane> inward = Inward(volume);
    for (size_t i = 0; i < volume.size(); ++i)
        if (volume[i].points.empty())
            BSPPlanePolygon(int(i), volume[i].plane.normal, volume[i].plane.d, inward, volume[i].points);
}

// Collects the leaves a polygon may touch. The polygon is passed on whole, not cut, so leaves it
// does not really reach can be listed too; FindContactPolygons still clips against each face.
void PushToLeaves(const BSPTree& tree, const BSPNode* node, const std::vector<Vector3>& points,
                  std::vector<const BSPNode*>& leaves)
{
    while (node && !node->IsLeaf()) {
        const BSPPlane& plane = tree.GetPlane(uint32_t(node->plane));
        bool front = false, back = false;
        for (const Vector3& p : points) {
            const float s = plane.normal.Dot(p) + plane.d;
            // A point with s exactly 0 counts for both sides. A face lying in a splitting plane
            // thus goes down both branches, which is how the solid on its far side is found.
            front = front || s >= 0.0f;
            back = back || s <= 0.0f;
        }
        if (front && back) {
            PushToLeaves(tree, node->children[0].get(), points, leaves);
            node = node->children[1].get();
        } else {
            node = node->children[front ? 0 : 1].get();
        }
    }
    if (node)
        leaves.push_back(node);
}

bool IsKind(const BSPNode& leaf, int kind, const BSPConversionEntry* table)
{
    // Leaf types count from 1: type 3 uses table[2]. Types below 1 have no entry, so that check
    // must come before the table is read.
    return leaf.IsLeaf() && leaf.type >= 1 && table[leaf.type - 1].kind == kind;
}

} // namespace

// Builds the prism from the start triangle and three side faces, with none at the far end, then
// walks it. direction is used at its given length, so startOffset is a multiple of it: offset 2
// with (0, 0, -3) moves the corners by -6 in z. The result tells whether this call added hits;
// earlier entries are kept.
bool BSPTree::CollectSweptTriangle(const Vector3 corners[3], float startOffset, const Vector3& direction,
                                   const std::vector<OptimizedMeshEntry>& meshes,
                                   std::vector<BSPTriangleHit>& hits) const
{
    Vector3 p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = corners[i];
        if (startOffset != 0.0f)
            p[i].Set(p[i].x + startOffset * direction.x, p[i].y + startOffset * direction.y,
                     p[i].z + startOffset * direction.z);
    }
    if (!root)
        return false;
    // The start face looks against the sweep; each side face contains the direction and looks away
    // from the corner it does not hold.
    Volume volume;
    const Vector3 ahead = Plus(p[0], direction);
    VolumeFace start = FaceThrough(p[0], Cross(Minus(p[1], p[0]), Minus(p[2], p[0])), ahead);
    start.points.assign(p, p + 3);
    volume.push_back(std::move(start));
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = p[i];
        const Vector3& b = p[(i + 1) % 3];
        volume.push_back(FaceThrough(a, Cross(Minus(b, a), direction), p[(i + 2) % 3]));
    }
    // The side faces have no outlines yet, and Walk places a volume by its outline points alone,
    // so this must come before the walk.
    FillOutlines(volume);
    const SweptTriangleQuery query(p, direction);
    VolumeWalk walk{*this, query, meshes, hits};
    walk.Walk(root.get(), volume);
    return walk.added;
}

bool BSPTree::CollectTetrahedron(const Vector3 corners[4], const std::vector<OptimizedMeshEntry>& meshes,
                                 std::vector<BSPTriangleHit>& hits) const
{
    if (!root)
        return false;
    // Each row lists the three corners of a face and then the opposite corner, which FaceThrough
    // takes as the inside point. The corners may therefore come in either winding.
    static const int FACES[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    Volume volume;
    Vector3 normals[4];
    for (int f = 0; f < 4; ++f) {
        const Vector3& a = corners[FACES[f][0]];
        const Vector3& b = corners[FACES[f][1]];
        const Vector3& c = corners[FACES[f][2]];
        VolumeFace face = FaceThrough(a, Cross(Minus(b, a), Minus(c, a)), corners[FACES[f][3]]);
        face.points = {a, b, c};
        normals[f] = face.plane.normal;
        volume.push_back(std::move(face));
    }
    const TetrahedronQuery query(corners, normals);
    VolumeWalk walk{*this, query, meshes, hits};
    walk.Walk(root.get(), volume);
    return walk.added;
}

// Visits the leaves under node but looks for partners from root, so a subtree still finds contacts
// with solids outside it. One face can yield several polygons, one for each opposing face it
// overlaps.
void BSPTree::FindContactPolygons(const BSPNode* node, std::vector<BSPContactPolygon>& out,
                                  const BSPConversionEntry* table) const
{
    if (!node || !table)
        return;
    if (!node->IsLeaf()) {
        FindContactPolygons(node->children[0].get(), out, table);
        FindContactPolygons(node->children[1].get(), out, table);
        return;
    }
    if (!IsKind(*node, 1, table))
        return;
    for (const BSPPolygon& face : node->polyhedron) {
        if (face.plane == BSP_NO_PLANE || (face.plane & BSP_PLANE_NOT_REAL) || face.edges.empty())
            continue;
        const uint32_t planeIndex = face.plane & BSP_PLANE_INDEX_MASK;
        // -1 stays when no entry names the plane. The first match wins, and the back bit is
        // ignored, so an entry for either side of the plane is taken.
        int32_t material = -1;
        for (const BSPPlaneMaterial& pm : node->planeMaterials)
            if ((pm.plane & ~BSP_PLANE_BACK) == planeIndex) {
                material = pm.material;
                break;
            }
        std::vector<Vector3> points;
        points.reserve(face.edges.size());
        for (uint32_t edge : face.edges)
            points.push_back(EdgeStart(edge));
        std::vector<const BSPNode*> leaves;
        PushToLeaves(*this, root.get(), points, leaves);
        for (const BSPNode* other : leaves) {
            if (!IsKind(*other, 2, table))
                continue;
            for (const BSPPolygon& g : other->polyhedron) {
                // Faces meet only when they use the same plane index with opposite back bits, that
                // is, when they look at each other. Equal back bits cancel to 0 in the xor and the
                // face is skipped.
                if (g.plane == BSP_NO_PLANE || (g.plane & BSP_PLANE_INDEX_MASK) != planeIndex ||
                    ((g.plane ^ face.plane) & BSP_PLANE_BACK) == 0)
                    continue;
                Vector3 n = GetPlane(g.plane).normal;
                if (g.plane & BSP_PLANE_BACK)
                    n = Negated(n);
                std::vector<Vector3> clipped = points;
                for (uint32_t edge : g.edges) {
                    const Vector3& a = EdgeStart(edge);
                    Vector3 sideNormal;
                    float sideD;
                    // Each edge of g spans a side plane with g's normal, at right angles to the
                    // face. Clipping a fresh copy of the outline by all of them leaves the part
                    // shared with g.
                    PlaneOfTriangle(a, EdgeEnd(edge), Plus(a, n), sideNormal, sideD);
                    BSPClipPolygon(clipped, sideNormal, sideD);
                    if (clipped.empty())
                        break;
                }
                if (clipped.empty())
                    continue;
                BSPContactPolygon contact;
                contact.planeWord = int32_t(face.plane);
                contact.points = std::move(clipped);
                contact.leafType = node->type;
                contact.material = material;
                out.push_back(std::move(contact));
            }
        }
    }
}
