// Decals: a textured quad laid along a direction onto the faces of the solid cells it reaches, cut
// to each face, gathered into one "Decal" mesh per scene object.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPPolygonClip.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPSceneLink.h"
#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Compared with the dot product of the face's inward normal and the decal direction. That value is
// later a divisor, so the bound also keeps edge-on faces from giving huge projection distances.
constexpr float DECAL_FACING = 0.0005f;   // a face must turn at least this much towards the decal
constexpr float DECAL_RANGE = 1e8f;       // coordinates beyond this mean a broken projection

// The arguments of one AddDecal call, handed down the walk. It holds references to the tree and
// the output list, so it must not outlive that call. Width and height are already scaled.
struct DecalRequest
{
    const BSPTree& tree;
    std::vector<BSPDecalPair>& out;
    Vector3 centre;
    Vector3 direction;
    float width;
    float height;
    bool withNormals;
    // May be null; the decal then goes into a single pair instead of one per object.
    const BSPConversionEntry* table;
};

// The mesh of one clipped polygon: position, texture coordinates and, when asked, the normal; a fan
// of triangles in one 16-bit triangle list.
MeshBase* MakeDecalMesh(MeshManager& manager, const std::vector<BSPDecalVertex>& polygon, bool withNormals)
{
    MeshBase* mesh = manager.CreateMesh(0, 0);
    if (!mesh)
        return nullptr;
    mesh->SetName("Decal");
    // Position, texture coordinates and optional normal, so a vertex has 5 or 8 floats. The normal
    // comes last in the array below, which leaves the first five the same in both cases.
    int layout[VC_COUNT] = {3, 2, withNormals ? 3 : 0, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    for (const BSPDecalVertex& v : polygon) {
        const float floats[8] = {v.position.x, v.position.y, v.position.z, v.u, v.v,
                                 v.normal.x, v.normal.y, v.normal.z};
        mesh->AppendVertex(floats);
        mesh->GrowBoundingBox(floats);
    }
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.indexSize = 2;
    // Needs at least three vertices, which DecalOnPolygon ensures. Five vertices give three
    // triangles and nine indices: 0 1 2, 0 2 3, 0 3 4.
    const int triangles = int(polygon.size()) - 2;
    group.Resize(triangles * 3);
    for (int i = 1; i <= triangles; ++i) {
        group.SetIndex((i - 1) * 3, 0);
        group.SetIndex((i - 1) * 3 + 1, uint32_t(i));
        group.SetIndex((i - 1) * 3 + 2, uint32_t(i + 1));
    }
    mesh->SetGroupMove(group, 0);
    return mesh;
}

void DecalOnPolygon(const DecalRequest& r, const BSPPolygon& polygon, BSPDecalPair& pair)
{
    if ((polygon.plane & BSP_PLANE_NOT_REAL) || polygon.plane == BSP_NO_PLANE || polygon.edges.empty())
        return;
    // N points into the cell.
    const BSPPlane& plane = r.tree.GetPlane(polygon.plane);
    Vector3 n = plane.normal;
    float d = plane.d;
    // Normal and distance must flip together to describe the same plane from its other side.
    if (polygon.plane & BSP_PLANE_BACK) {
        n.Set(-n.x, -n.y, -n.z);
        d = -d;
    }
    const float k = n.Dot(r.direction);
    if (!(k > DECAL_FACING))
        return;

    Vector3 v, u;
    r.direction.Cross(Vector3(0.0f, 0.0f, -1.0f), v);
    // A direction along the z axis makes the cross product vanish, so a fixed axis stands in
    // before anything is normalized.
    if (v.Dot(v) <= 1e-6f)
        v.Set(0.0f, 1.0f, 0.0f);
    r.direction.Cross(v, u);
    u.Normalize();
    v.Normalize();
    u.Scale(r.width * 0.5f);
    v.Scale(r.height * 0.5f);

    const Vector3& c = r.centre;
    const float su[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float sv[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    std::vector<BSPDecalVertex> quad(4);
    for (int i = 0; i < 4; ++i) {
        Vector3 corner(c.x + su[i] * u.x + sv[i] * v.x, c.y + su[i] * u.y + sv[i] * v.y,
                       c.z + su[i] * u.z + sv[i] * v.z);
        // Slides the corner along the decal direction, not along the normal, until it meets the
        // face's plane. With n (0,0,-1), d 5, direction (0,0,-1) and a corner at z 7, k is 1 and t
        // is 2, which puts the vertex at z 5.
        const float t = -(n.Dot(corner) + d) / k;
        quad[size_t(i)].position.Set(corner.x + r.direction.x * t, corner.y + r.direction.y * t,
                                     corner.z + r.direction.z * t);
        quad[size_t(i)].normal.Set(-n.x, -n.y, -n.z);
        quad[size_t(i)].u = su[i] > 0.0f ? 1.0f : 0.0f;
        quad[size_t(i)].v = sv[i] > 0.0f ? 1.0f : 0.0f;
    }

    // Each edge's side plane keeps the face's side of it.
    for (uint32_t edge : polygon.edges) {
        const Vector3& a = r.tree.EdgeStart(edge);
        const Vector3& b = r.tree.EdgeEnd(edge);
        Vector3 along(b.x - a.x, b.y - a.y, b.z - a.z), side;
        along.Cross(n, side);
        side.Normalize();
        BSPClipDecalPolygon(quad, side, -side.Dot(a));
        // Nothing of the quad is left on this face; the walk goes on with the next one.
        if (quad.size() < 3)
            return;
    }

    for (BSPDecalVertex& vertex : quad) {
        Vector3& p = vertex.position;
        // Steps back by one whole direction vector, out of the cell, so the decal does not lie in
        // the face's own plane. The length of the direction thus sets the gap.
        p.Set(p.x - r.direction.x, p.y - r.direction.y, p.z - r.direction.z);
        // Written as a negated range test so that NaN fails it too. One bad coordinate drops the
        // whole polygon before a mesh is made.
        for (float value : {p.x, p.y, p.z})
            if (!(value >= -DECAL_RANGE && value <= DECAL_RANGE))
                return;
    }

    MeshManager* manager = SceneResources::Get().meshes;
    if (!manager)
        return;
    MeshBase* mesh = MakeDecalMesh(*manager, quad, r.withNormals);
    if (!mesh)
        return;
    // The first polygon's mesh becomes the pair's own; later ones are merged into it and their
    // temporary mesh goes back to the manager.
    if (pair.mesh) {
        pair.mesh->AppendMeshUnique(*mesh, false);
        manager->ReleaseMesh(mesh, true);
    } else {
        pair.mesh = mesh;
    }
}

BSPDecalPair* PairFor(const DecalRequest& r, SceneNode* object)
{
    for (BSPDecalPair& pair : r.out)
        if (pair.object == object)
            return &pair;
    // Growing the list can move its pairs, so a pointer returned earlier must not be used after
    // this. DecalWalk fetches its pair only at a leaf and finishes with it there.
    r.out.push_back(BSPDecalPair{nullptr, object});
    return &r.out.back();
}

void DecalWalk(const DecalRequest& r, const BSPNode* node)
{
    // The larger side covers the quad's half diagonal: for 2 by 1, reach is 2 and the half
    // diagonal about 1.12.
    const float reach = std::max(r.width, r.height);
    while (node && !node->IsLeaf()) {
        const BSPPlane& plane = r.tree.GetPlane(uint32_t(node->plane));
        const float s = plane.normal.Dot(r.centre) + plane.d;
        // Within reach of the plane both children are visited: the front one by recursion, the
        // back one by the loop. Farther away only the centre's side is.
        if (s >= -reach)
            DecalWalk(r, node->children[0].get());
        if (s > reach)
            return;
        node = node->children[1].get();
    }
    if (!node || node->type < 1)
        return;
    BSPDecalPair* pair;
    if (r.table) {
        // Solid leaf types start at 1, the table at 0. A null object still gets a pair of its own.
        SceneNode* object = r.table[node->type - 1].object;
        if (object && BSPSceneLink::IsDisabled(*object))
            return;
        pair = PairFor(r, object);
    } else {
        if (r.out.empty())
            r.out.push_back(BSPDecalPair{});
        pair = &r.out.front();
    }
    for (const BSPPolygon& polygon : node->polyhedron)
        DecalOnPolygon(r, polygon, *pair);
}

} // namespace

// The list is not cleared, so further calls add to the meshes already in it. A pair is made before
// its faces are tested and may end up with a null mesh, which callers must expect. Buffers are
// uploaded once, after the walk has gathered the geometry.
void BSPTree::AddDecal(std::vector<BSPDecalPair>& out, const Vector3& centre, const Vector3& direction, float width,
                       float height, float scale, bool withNormals, const BSPConversionEntry* table) const
{
    const DecalRequest request{*this, out, centre, direction, width * scale, height * scale, withNormals, table};
    DecalWalk(request, root.get());
    for (BSPDecalPair& pair : out)
        if (pair.mesh)
            pair.mesh->UploadBuffers();
}
