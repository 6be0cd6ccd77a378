// Preparation passes: the calculator's mesh entries become lightmapped-mesh records, face groups
// placed in lightmap textures and meshes that carry lightmap coordinates. Calculate cuts the faces
// into planar groups and rebuilds every mesh with one primitive group per face group; the other two
// passes keep the meshes' own primitive groups or their own lightmap coordinates.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/render/RenderSurface.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr float DEG_TO_RAD = 0.017453292519943295f;
constexpr int MAX_WORKING_VERTICES = 65536;   // working triangles hold 16-bit vertex indices
// ReadNumber and PlaceholderSize both work with this limit, so a size read from a texture name
// cannot ask for an image with a longer edge.
constexpr int MAX_PLACEHOLDER_EDGE = 4096;

const int32_t TEXTURE_PARAMS[6] = {1, 1, 0, 0, 0, 1};

// Stands in for an entry's absent transform or inverse, so the passes run the same code for placed
// and unplaced meshes.
const Matrix4 IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

Vector3 ReadVector(const float* v) { return Vector3(v[0], v[1], v[2]); }

// The axis of the largest component of n, with that component's sign.
Vector3 DominantAxis(const Vector3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Both comparisons accept equality, so ties go to z first and then to y: (1, 1, 0) gives (0,
    // 1, 0), and (-3, 2, 1) gives (-1, 0, 0). A zero vector, such as the normal of a triangle
    // without area, gives (0, 0, 1).
    if (az >= ax && az >= ay)
        return Vector3(0, 0, n.z < 0 ? -1.0f : 1.0f);
    if (ay >= ax)
        return Vector3(0, n.y < 0 ? -1.0f : 1.0f, 0);
    return Vector3(n.x < 0 ? -1.0f : 1.0f, 0, 0);
}

// The decimal number at text, 0 when none; values beyond the limit stay at limit + 1.
int ReadNumber(const char* text, int limit)
{
    // The cap is applied after every digit, so a long run of digits cannot overflow the int. With
    // limit 4096, "99999" goes 9, 99, 999, 4097 and stays at 4097; the largest value formed on the
    // way is 4097 * 10 + 9.
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min(value * 10 + (*text - '0'), limit + 1);
    return value;
}

// The size a placeholder's name asks for: "dummy-<W>x<H>"; a missing or zero number gives 1024.
void PlaceholderSize(const char* name, int& width, int& height)
{
    // The defaults are set before the search, so a null name or one without the prefix leaves 1024
    // by 1024.
    width = height = 1024;
    const char* at = name ? std::strstr(name, "dummy-") : nullptr;
    if (!at)
        return;
    at += 6;
    // The pointer now stands behind the six characters of the prefix. For "dummy-512x256" the
    // digits up to the x give 512, and the height is read from the character after that x, giving
    // 256.
    const int w = ReadNumber(at, MAX_PLACEHOLDER_EDGE);
    const char* x = std::strchr(at, 'x');
    const int h = x ? ReadNumber(x + 1, MAX_PLACEHOLDER_EDGE) : 0;
    // Names come from data: an edge beyond any texture is held at the largest one.
    width = w == 0 ? 1024 : std::min(w, MAX_PLACEHOLDER_EDGE);
    height = h == 0 ? 1024 : std::min(h, MAX_PLACEHOLDER_EDGE);
}

// Tests one light against one triangle in world space. The plane is given as n and d, with n.p + d
// = 0 on its surface, and the corner order decides which side counts as the front. The cheaper
// outcomes are settled first, and the side test closes the function.
bool LightReachesTriangle(const LightmapLight& light, const Vector3* corners, const Vector3& n, float d)
{
    const Vector3 direction(light.direction[0], light.direction[1], light.direction[2]);
    // A parallel light is judged by direction alone, so it returns before range, cone and position
    // are looked at. A negative product means the light travels against the normal: direction (0,
    // 0, -1) on a face with normal (0, 0, 1) gives -1 and counts as reaching it.
    if (light.kind == LightmapLight::KIND_PARALLEL)
        return n.Dot(direction) < 0.0f;
    const Vector3 position(light.position[0], light.position[1], light.position[2]);
    // The distance is taken to the triangle and not to a corner or the centre, so a large face
    // with just one edge in range still passes. Comparing squares avoids a root; a radius of 10
    // admits squared distances up to 100.
    if (PointTriangleDistanceSquared(position, corners, nullptr, nullptr) > light.endRadius * light.endRadius)
        return false;
    // The cone is tested only for cutoffs up to 90 degrees; a light with a wider cutoff goes
    // straight on to the side test.
    if (light.cutoff2 <= 90.0f &&
        !ConeIntersectsTriangle(corners, direction, position, std::cos(light.cutoff2 * DEG_TO_RAD)))
        return false;
    // This is the signed distance of the light from the face's plane. For a floor at z = 2 with
    // normal (0, 0, 1), d is -2, so a light at z = 5 gives 3 and passes. A light lying exactly in
    // the plane gives 0 and does not.
    return n.Dot(position) + d > 0.0f;
}

}  // namespace

// Decides whether an entry may receive a lightmap. A true result also guarantees that the mesh
// pointer is set, and BuildMeshInput and CalculateFromPrimitiveGroups dereference it on that
// basis.
bool LightMapBase::TakesPart(const LightmapMeshEntry& entry, bool includeBlended) const
{
    if (!entry.mesh || entry.material <= 0 || entry.mesh->GetName().find("NO_LIGHTMAP") != std::string::npos)
        return false;
    // Without a material manager the material checks drop out, and the mesh, the material number
    // and the mesh name alone decide.
    if (MaterialManager* manager = MaterialsInUse()) {
        if (!manager->IsValid(entry.material))
            return false;
        if (!includeBlended && manager->GetRenderClass(entry.material) == 2)
            return false;
        // Screen blending rules a material out even when includeBlended is set, because this test
        // does not look at that flag.
        if (manager->GetBlendMode(entry.material) == BM_SCREEN)
            return false;
    }
    return true;
}

// Builds two index maps that are inverse to each other, plus one fresh record per entry that is
// not a pure caster. For three entries of which the second is a caster, meshToLightmap becomes 0,
// -1, 1 and lightmapToMesh becomes 0, 2.
void LightMapBase::BuildMeshRecords()
{
    lightmapToMesh.clear();
    meshToLightmap.assign(meshes.size(), -1);
    for (size_t e = 0; e < meshes.size(); ++e) {
        // A pure caster keeps the -1 set above. Code that goes from an entry to its record has to
        // test for a negative index first.
        if (meshes[e].casterOnly)
            continue;
        meshToLightmap[e] = static_cast<int32_t>(lightmapToMesh.size());
        lightmapToMesh.push_back(static_cast<int32_t>(e));
    }
    // Clearing before resizing replaces the old records with new ones. RebuildMeshes adds to
    // vertexCount, so values left over from an earlier preparation would be counted again.
    lightmapMeshes.clear();
    lightmapMeshes.resize(lightmapToMesh.size());
    lightmapMeshCount = static_cast<int32_t>(lightmapToMesh.size());
    meshInputCount = static_cast<int32_t>(meshes.size());
}

// Gathers one entry's geometry into world-space working arrays. Exactly one record is pushed on
// each path, because the other methods use the same index for meshes and meshInputs. RebuildMeshes
// later fills the mesh from these arrays, so whatever must survive the rebuild has to be copied
// here.
void LightMapBase::BuildMeshInput(size_t e, bool takesPart, bool allFacesLit)
{
    LightmapMeshInput input;
    const LightmapMeshEntry& entry = meshes[e];
    const MeshBase* mesh = entry.mesh;
    std::vector<MeshTriangle> triangles;
    // A mesh of exactly 65536 vertices still fits, since its highest index is 65535. A larger one
    // gets no triangles and ends up with an empty record.
    if (takesPart && mesh->GetVertexCount() <= MAX_WORKING_VERTICES)
        mesh->BuildTriangleList(triangles);
    const int vertexCount = mesh ? mesh->GetVertexCount() : 0;
    for (const MeshTriangle& t : triangles)
        for (uint32_t v : t.v)
            if (v >= static_cast<uint32_t>(vertexCount))
                triangles.clear();   // a broken mesh takes no part
    // An entry that stays out still gets its empty record, otherwise the records of all later
    // entries would shift by one.
    if (triangles.empty()) {
        meshInputs.push_back(std::move(input));
        return;
    }

    const Matrix4& transform = entry.transform ? *entry.transform : IDENTITY;
    input.vertexCount = vertexCount;
    input.triangleCount = static_cast<int32_t>(triangles.size());
    input.material = entry.material;
    input.triangles.reserve(triangles.size() * 3);
    for (const MeshTriangle& t : triangles) {
        // Swapping the first and third corner reverses the winding: (4, 5, 6) is stored as (6, 5,
        // 4). Normals computed from the stored corners then point to the other side.
        const bool flip = entry.flipWinding != 0;
        input.triangles.push_back(static_cast<uint16_t>(flip ? t.v[2] : t.v[0]));
        input.triangles.push_back(static_cast<uint16_t>(t.v[1]));
        input.triangles.push_back(static_cast<uint16_t>(flip ? t.v[0] : t.v[2]));
    }

    // Positions are kept in world space, where lights and face planes are compared. RebuildMeshes
    // brings them back with the entry's inverse transform.
    input.positions.resize(static_cast<size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v)
        transform.TransformPoint(ReadVector(mesh->GetVertex(v)), input.positions[static_cast<size_t>(v)]);

    const bool hasNormals = mesh->HasVertexComponent(VC_NORMAL, 3);
    const int normalOffset = mesh->GetComponentOffset(VC_NORMAL);
    // Normals are stored per triangle corner and not per vertex: corner c of triangle t is at t *
    // 3 + c. That way a vertex shared by several faces can have a different normal in each when
    // the mesh has none of its own.
    input.normals.resize(input.triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        const uint16_t* tri = input.triangles.data() + t * 3;
        Vector3 faceNormal;
        if (!hasNormals) {
            // Without normals in the mesh, all three corners take the flat face normal. It comes
            // from the stored corner order, so it already follows a flipped winding.
            Sub(input.positions[tri[1]], input.positions[tri[0]])
                .Cross(Sub(input.positions[tri[2]], input.positions[tri[0]]), faceNormal);
            faceNormal.Normalize();
        }
        for (int c = 0; c < 3; ++c) {
            Vector3 n = faceNormal;
            if (hasNormals) {
                // The index comes from the stored triangle, after any swap, so each normal stays
                // with the corner it belongs to.
                n = ReadVector(mesh->GetVertex(tri[c]) + normalOffset);
                transform.RotateVector(n);
            }
            input.normals[t * 3 + static_cast<size_t>(c)] = n;
        }
    }

    // Pulls one component out of the interleaved vertices into a tight array in which vertex v
    // starts at v * floats.
    auto copyComponent = [mesh, vertexCount](int component, int floats, std::vector<float>& out) {
        const int offset = mesh->GetComponentOffset(component);
        out.resize(static_cast<size_t>(vertexCount) * static_cast<size_t>(floats));
        for (int v = 0; v < vertexCount; ++v)
            std::copy_n(mesh->GetVertex(v) + offset, floats, out.begin() + static_cast<std::ptrdiff_t>(v) * floats);
    };
    // Texture coordinates exist for every working mesh, as zeros if need be, because RebuildMeshes
    // copies them without checking for an empty array. The second set and the colours may stay
    // empty and are tested there before use.
    if (mesh->HasVertexComponent(VC_TEX0, 2))
        copyComponent(VC_TEX0, 2, input.texCoords);
    else
        input.texCoords.assign(static_cast<size_t>(vertexCount) * 2, 0.0f);
    if (mesh->HasVertexComponent(VC_TEX2, 2))
        copyComponent(VC_TEX2, 2, input.texCoords2);
    if (mesh->HasVertexComponent(VC_COLOUR, 4))
        copyComponent(VC_COLOUR, 4, input.colors);
    // Each generic attribute takes four floats per vertex, so 100 vertices with 2 attributes need
    // 800. If the mesh holds fewer, nothing is copied and the rebuild leaves the attributes out.
    const size_t attributeFloats = static_cast<size_t>(vertexCount) * static_cast<size_t>(mesh->GetPerVertexCount()) * 4;
    if (attributeFloats > 0 && mesh->GetPerVertexData().size() >= attributeFloats)
        input.attributes.assign(mesh->GetPerVertexData().begin(),
                                mesh->GetPerVertexData().begin() + static_cast<std::ptrdiff_t>(attributeFloats));

    // One flag per triangle. With allFacesLit every face is marked without looking at the lights;
    // otherwise a face starts at 0 and needs one enabled light that reaches it.
    input.lit.assign(triangles.size(), allFacesLit ? 1 : 0);
    if (!allFacesLit) {
        // The clamp keeps the loop below inside the lightLists array, whatever count is set.
        const int lists = std::clamp(lightListCount, 0, LIGHT_LISTS);
        for (size_t t = 0; t < triangles.size(); ++t) {
            const uint16_t* tri = input.triangles.data() + t * 3;
            const Vector3 corners[3] = {input.positions[tri[0]], input.positions[tri[1]], input.positions[tri[2]]};
            Vector3 n;
            // The plane is derived from the corners and not from the mesh's normals, which may be
            // smoothed and would not describe the flat face.
            Sub(corners[1], corners[0]).Cross(Sub(corners[2], corners[0]), n);
            n.Normalize();
            const float d = -n.Dot(corners[0]);
            // The break further down leaves just the loop over one list, so the flag is tested
            // here as well to stop going through the remaining lists.
            for (int k = 0; k < lists && !input.lit[t]; ++k)
                for (const LightmapLight* light : lightLists[k])
                    if (light->enabled && LightReachesTriangle(*light, corners, n, d)) {
                        input.lit[t] = 1;
                        break;
                    }
        }
    }
    meshInputs.push_back(std::move(input));
}

// Common start of the three preparation passes. On false the caller has to stop at once;
// ReleaseGroups has already run by then, so an unsuccessful call does not leave the state as it
// was.
bool LightMapBase::BeginPreparation(const char* name)
{
    ReleaseGroups();
    // An empty entry list also satisfies none_of, so having no entries and having only entries
    // without a mesh both end here.
    if (std::none_of(meshes.begin(), meshes.end(), [](const LightmapMeshEntry& e) { return e.mesh != nullptr; }))
        return false;
    std::copy(std::begin(TEXTURE_PARAMS), std::end(TEXTURE_PARAMS), textureParams);
    baseName = name ? name : "";
    textureWidth = textureHeight = maxTextureSize;
    // The window is replaced only when the scene has one; otherwise the value set earlier stays in
    // use.
    if (RenderSurface* glWindow = SceneResources::Get().glWindow)
        window = glWindow;
    return true;
}

// Runs the full pass in a fixed order: working arrays, sorted faces, groups, textures, vertex
// records, and finally the rebuilt meshes. With groupsOnly the meshes are still regrouped, but no
// textures are allocated and no lightmap coordinates are written.
void LightMapBase::Calculate(const char* name, uint8_t includeBlended, uint8_t allFacesLit, uint8_t namesWithSizes,
                             uint8_t groupsOnly)
{
    if (!BeginPreparation(name))
        return;
    sizeInNames = namesWithSizes;
    nameFormat = sizeInNames ? "%s-%dx%d-%s_%d.tga" : "%s-%s_%d.tga";

    BuildMeshRecords();
    oldToNewFace.clear();
    newToOldFace.clear();
    faceMapCount = 0;
    meshInputs.reserve(meshes.size());
    std::vector<bool> takesPart(meshes.size());
    for (size_t e = 0; e < meshes.size(); ++e) {
        takesPart[e] = TakesPart(meshes[e], includeBlended != 0);
        BuildMeshInput(e, takesPart[e], allFacesLit != 0);
    }
    // Bit 1 asks for the map from old to new triangle numbers and bit 2 for the reverse. Both
    // start at -1, which remains for a triangle that ends up in no group. The maps are sized here,
    // while triangleCount still holds the count before the rebuild.
    if (faceMapFlags & 3) {
        faceMapCount = static_cast<int32_t>(meshes.size());
        for (size_t e = 0; e < meshes.size(); ++e) {
            const size_t count = static_cast<size_t>(meshInputs[e].triangleCount);
            if (faceMapFlags & 1)
                oldToNewFace.emplace_back(count, -1);
            if (faceMapFlags & 2)
                newToOldFace.emplace_back(count, -1);
        }
    }

    // Four parallel arrays, one element per entry, hand the working arrays to SortFaces as raw
    // pointers. They are filled only after every record has been pushed and stay valid until
    // RebuildMeshes replaces the arrays.
    std::vector<int32_t> counts;
    std::vector<const uint16_t*> lists;
    std::vector<const Vector3*> points;
    std::vector<const uint8_t*> flags;
    for (const LightmapMeshInput& input : meshInputs) {
        counts.push_back(input.triangleCount);
        lists.push_back(input.triangles.data());
        points.push_back(input.positions.data());
        flags.push_back(input.lit.data());
    }
    SortFaces(counts.data(), lists.data(), points.data(), flags.data());
    BuildGroups();
    SortGroupsForPacking();
    if (!groupsOnly)
        AllocateTextures();
    // The return values are not needed. The calls are made for their effect on the group, and they
    // must come before RebuildMeshes, which counts the vertex records and reads cornerVertex.
    for (auto& group : groups) {
        for (int f = 0; f < static_cast<int>(group->faces.size()); ++f)
            for (int c = 0; c < 3; ++c)
                group->GetCornerVertex(f, c);
        group->ComputeBounds();
    }
    RebuildMeshes(groupsOnly != 0);
    TakeSceneOccluders();
    prepared = 1;
}

// Writes every group back as one primitive group with vertices of its own, then lets all working
// data describe the new meshes. The groups of one mesh must be adjacent in the list: each change
// of mesh restarts the layout and the counters, so a mesh met a second time would start again from
// vertex 0.
void LightMapBase::RebuildMeshes(bool groupsOnly)
{
    // The totals are needed before the main loop, which reserves vertices and writes coordinates
    // by index. Two groups with 6 and 4 vertex records give a mesh of 10 vertices and 20
    // coordinate floats.
    for (const auto& group : groups) {
        const int32_t lm = meshToLightmap[static_cast<size_t>(group->mesh)];
        if (lm >= 0)
            lightmapMeshes[static_cast<size_t>(lm)].vertexCount += static_cast<int32_t>(group->vertices.size());
    }
    for (LightmapMeshRecord& record : lightmapMeshes)
        record.texCoords.assign(static_cast<size_t>(record.vertexCount) * 2, 0.0f);
    std::vector<int> groupsPerMesh(meshes.size(), 0);
    for (const auto& group : groups)
        ++groupsPerMesh[static_cast<size_t>(group->mesh)];

    // The working arrays of the rebuilt meshes replace the old ones once all groups are done.
    std::vector<LightmapMeshInput> rebuilt(meshInputs.size());
    // Meshes without groups are never marked and keep their old working arrays at the end.
    std::vector<bool> isRebuilt(meshInputs.size(), false);
    MeshBase* current = nullptr;
    int32_t currentMesh = -1;
    const Matrix4* inverse = &IDENTITY;
    int32_t vertexBase = 0;
    int32_t newTriangle = 0;
    int primitiveGroup = 0;
    int layout[VC_COUNT] = {};
    int offsets[VC_COUNT] = {};
    std::vector<float> vertex;

    for (auto& group : groups) {
        const int32_t m = group->mesh;
        const LightmapMeshInput& input = meshInputs[static_cast<size_t>(m)];
        LightmapMeshEntry& entry = meshes[static_cast<size_t>(m)];
        // The first group of a mesh sets up everything its later groups rely on: layout, offsets,
        // inverse transform and counters.
        if (m != currentMesh) {
            if (current)
                current->ReleaseBuffers();
            // The pointer stays null when the mesh is skipped, so the remaining groups of that
            // mesh are passed over by the check further down.
            current = nullptr;
            currentMesh = m;
            if (input.triangleCount == 0 || !entry.mesh)
                continue;
            current = entry.mesh;
            for (int c = 0; c < VC_COUNT; ++c)
                layout[c] = current->GetVertexTypeCount(c);
            // The existing layout is kept and the lightmap coordinates are added as a pair of
            // floats, if they are not there already.
            if (!groupsOnly)
                layout[VC_TEX1] = 2;
            // The offsets have to be read after this call, since adding a component can move the
            // others. From here on the vertex data comes from the working arrays and no longer
            // from the mesh.
            current->SetVertexType(layout);
            for (int c = 0; c < VC_COUNT; ++c)
                offsets[c] = current->GetComponentOffset(c);
            vertex.assign(static_cast<size_t>(current->GetFloatsPerVertex()), 0.0f);
            const int32_t lm = meshToLightmap[static_cast<size_t>(m)];
            // A pure caster has no record and therefore no total. The count then is 0, which
            // affects the reservation alone; its vertices are still added one by one.
            const int32_t count = lm >= 0 ? lightmapMeshes[static_cast<size_t>(lm)].vertexCount : 0;
            current->EmptyBoundingBox();
            current->ReserveVertices(count);
            current->ReserveGroups(groupsPerMesh[static_cast<size_t>(m)]);
            inverse = entry.inverseTransform ? entry.inverseTransform.get() : &IDENTITY;
            vertexBase = 0;
            newTriangle = 0;
            primitiveGroup = 0;
            isRebuilt[static_cast<size_t>(m)] = true;
            LightmapMeshInput& out = rebuilt[static_cast<size_t>(m)];
            out.material = input.material;
            out.prelit[0] = input.prelit[0];
            out.prelit[1] = input.prelit[1];
        }
        if (!current)
            continue;
        LightmapMeshInput& out = rebuilt[static_cast<size_t>(m)];
        const int32_t lm = meshToLightmap[static_cast<size_t>(m)];
        LightmapMeshRecord* record = lm >= 0 ? &lightmapMeshes[static_cast<size_t>(lm)] : nullptr;

        // The normal of a vertex record is the one of the first face using it.
        std::vector<int32_t> firstCorner(group->vertices.size(), -1);
        // Turns each vertex record into an index into the per-corner normals: triangle 7, corner 2
        // gives 23. The triangle numbers are still the old ones here, because they are renumbered
        // only when the indices are written below.
        for (size_t f = 0; f < group->faces.size(); ++f)
            for (int c = 0; c < 3; ++c) {
                const int32_t r = group->faces[f].cornerVertex[c];
                if (r >= 0 && firstCorner[static_cast<size_t>(r)] < 0)
                    firstCorner[static_cast<size_t>(r)] = group->faces[f].triangle * 3 + c;
            }

        const int perVertex = current->GetPerVertexCount();
        // Each group adds all its vertex records, so a vertex used by two groups appears twice in
        // the new mesh, each time with the lightmap coordinates of its own group.
        for (size_t k = 0; k < group->vertices.size(); ++k) {
            const LightmapGroupVertex& source = group->vertices[k];
            const size_t v = static_cast<size_t>(source.vertex);
            // The buffer is reused for every vertex. Without clearing it, a component that is not
            // written below would carry over the previous vertex's value.
            std::fill(vertex.begin(), vertex.end(), 0.0f);
            Vector3 p;
            // The mesh stores positions in its own space, while the working copy remains in world
            // space.
            inverse->TransformPoint(input.positions[v], p);
            vertex[static_cast<size_t>(offsets[VC_POSITION])] = p.x;
            vertex[static_cast<size_t>(offsets[VC_POSITION]) + 1] = p.y;
            vertex[static_cast<size_t>(offsets[VC_POSITION]) + 2] = p.z;
            if (layout[VC_TEX0] == 2)
                std::copy_n(input.texCoords.begin() + static_cast<std::ptrdiff_t>(v * 2), 2,
                            vertex.begin() + offsets[VC_TEX0]);
            if (layout[VC_TEX2] == 2 && !input.texCoords2.empty())
                std::copy_n(input.texCoords2.begin() + static_cast<std::ptrdiff_t>(v * 2), 2,
                            vertex.begin() + offsets[VC_TEX2]);
            if (layout[VC_COLOUR] == 4 && !input.colors.empty())
                std::copy_n(input.colors.begin() + static_cast<std::ptrdiff_t>(v * 4), 4,
                            vertex.begin() + offsets[VC_COLOUR]);
            // A vertex record that no face uses keeps this zero normal.
            Vector3 worldNormal(0, 0, 0);
            if (firstCorner[k] >= 0)
                worldNormal = input.normals[static_cast<size_t>(firstCorner[k])];
            if (layout[VC_NORMAL] == 3) {
                Vector3 n = worldNormal;
                inverse->RotateVector(n);
                vertex[static_cast<size_t>(offsets[VC_NORMAL])] = n.x;
                vertex[static_cast<size_t>(offsets[VC_NORMAL]) + 1] = n.y;
                vertex[static_cast<size_t>(offsets[VC_NORMAL]) + 2] = n.z;
            }
            // The record's position within the group becomes its position in the mesh once the
            // vertices of the earlier groups are added.
            const size_t newIndex = static_cast<size_t>(vertexBase) + k;
            if (!groupsOnly) {
                vertex[static_cast<size_t>(offsets[VC_TEX1])] = source.u;
                vertex[static_cast<size_t>(offsets[VC_TEX1]) + 1] = source.v;
                // The same coordinates are kept in the lightmapped-mesh record, in mesh vertex
                // order. Pure casters have no record, and the size test keeps the write inside the
                // array.
                if (record && (newIndex + 1) * 2 <= record->texCoords.size()) {
                    record->texCoords[newIndex * 2] = source.u;
                    record->texCoords[newIndex * 2 + 1] = source.v;
                }
            }
            // The vertex must be added before its generic attributes are looked up, since they are
            // addressed by the new index.
            current->AddVertex(vertex.data());
            if (perVertex > 0 && !input.attributes.empty())
                for (const MeshGenericAttrib& attribute : current->GetGenericAttribs()) {
                    // Attributes without per-vertex storage have no values to copy.
                    if (attribute.stateOnly || attribute.storageIndex < 0 || attribute.storageIndex >= perVertex)
                        continue;
                    float* target = current->GetGenericAttribPtr(static_cast<int>(newIndex), attribute.id);
                    // Vertex 5 with 3 attributes per vertex and storage index 1 starts at (5 * 3 +
                    // 1) * 4 = 64.
                    const size_t from = (v * static_cast<size_t>(perVertex) + static_cast<size_t>(attribute.storageIndex)) * 4;
                    if (target && from + 4 <= input.attributes.size())
                        std::copy_n(input.attributes.begin() + static_cast<std::ptrdiff_t>(from), 4, target);
                }
            // The world position is taken from the old array and not from the value converted for
            // the mesh, so it picks up no rounding from the transforms.
            out.positions.push_back(input.positions[v]);
            out.texCoords.insert(out.texCoords.end(), input.texCoords.begin() + static_cast<std::ptrdiff_t>(v * 2),
                                 input.texCoords.begin() + static_cast<std::ptrdiff_t>(v * 2 + 2));
            if (!input.texCoords2.empty())
                out.texCoords2.insert(out.texCoords2.end(),
                                      input.texCoords2.begin() + static_cast<std::ptrdiff_t>(v * 2),
                                      input.texCoords2.begin() + static_cast<std::ptrdiff_t>(v * 2 + 2));
            if (!input.colors.empty())
                out.colors.insert(out.colors.end(), input.colors.begin() + static_cast<std::ptrdiff_t>(v * 4),
                                  input.colors.begin() + static_cast<std::ptrdiff_t>(v * 4 + 4));
            if (perVertex > 0 && !input.attributes.empty()) {
                const size_t from = v * static_cast<size_t>(perVertex) * 4;
                out.attributes.insert(out.attributes.end(),
                                      input.attributes.begin() + static_cast<std::ptrdiff_t>(from),
                                      input.attributes.begin() + static_cast<std::ptrdiff_t>(from) + perVertex * 4);
            }
        }

        PrimitiveGroup indices;
        indices.type = PT_LIST;
        // The choice goes by the mesh's vertex room and not by this group's own highest index.
        indices.indexSize = current->GetVertexRoom() > 65535 ? 4 : 2;
        indices.Resize(static_cast<int>(group->faces.size()) * 3);
        for (size_t f = 0; f < group->faces.size(); ++f) {
            LightmapFace& face = group->faces[f];
            // The old number is needed for the normals, the lit flag and both maps, so it is saved
            // before the face is renumbered at the end of the loop.
            const int32_t old = face.triangle;
            for (int c = 0; c < 3; ++c) {
                // Corner numbers count within the group and are moved up by the vertices already
                // in the mesh. A negative corner number falls back to the group's first vertex.
                const uint32_t index = static_cast<uint32_t>(std::max(face.cornerVertex[c], 0) + vertexBase);
                indices.SetIndex(static_cast<int>(f * 3) + c, index);
                out.triangles.push_back(static_cast<uint16_t>(index));
                out.normals.push_back(input.normals[static_cast<size_t>(old) * 3 + static_cast<size_t>(c)]);
            }
            out.lit.push_back(input.lit[static_cast<size_t>(old)]);
            // If old triangle 7 is the third one written, oldToNewFace gets 2 at index 7 and
            // newToOldFace gets 7 at index 2.
            if (faceMapFlags & 1) {
                std::vector<int32_t>& map = oldToNewFace[static_cast<size_t>(m)];
                if (static_cast<size_t>(old) < map.size())
                    map[static_cast<size_t>(old)] = newTriangle;
            }
            if (faceMapFlags & 2) {
                std::vector<int32_t>& map = newToOldFace[static_cast<size_t>(m)];
                if (static_cast<size_t>(newTriangle) < map.size())
                    map[static_cast<size_t>(newTriangle)] = old;
            }
            face.triangle = newTriangle++;
        }
        current->SetGroupMove(indices, primitiveGroup);
        // The group remembers which primitive group it became, so the two can be matched later.
        group->faceSet = primitiveGroup++;
        // Only now may the vertex numbers change: until this point they served as indices into the
        // old working arrays.
        for (size_t k = 0; k < group->vertices.size(); ++k)
            group->vertices[k].vertex = vertexBase + static_cast<int32_t>(k);
        vertexBase += static_cast<int32_t>(group->vertices.size());
    }
    // Inside the loop a mesh is finished when the next one begins, so the last one has to be
    // finished here.
    if (current)
        current->ReleaseBuffers();

    // The working arrays, the triangle corners and the groups now describe the rebuilt meshes.
    for (size_t m = 0; m < meshInputs.size(); ++m) {
        if (!isRebuilt[m])
            continue;
        LightmapMeshInput& out = rebuilt[m];
        out.vertexCount = static_cast<int32_t>(out.positions.size());
        out.triangleCount = static_cast<int32_t>(out.triangles.size() / 3);
        // The move discards the old arrays. Pointers the groups held into them are invalid until
        // the loop below sets them again.
        meshInputs[m] = std::move(out);
        // Corner positions are stored three per triangle, in the new triangle order, so they have
        // to be refilled together with the triangles.
        if (m < groupCorners.size()) {
            const LightmapMeshInput& input = meshInputs[m];
            std::vector<Vector3>& corners = groupCorners[m];
            corners.resize(input.triangles.size());
            for (size_t i = 0; i < input.triangles.size(); ++i)
                corners[i] = input.positions[input.triangles[i]];
        }
    }
    for (auto& group : groups) {
        const size_t m = static_cast<size_t>(group->mesh);
        group->triangles = meshInputs[m].triangles.data();
        group->positions = meshInputs[m].positions.data();
        group->corners = m < groupCorners.size() ? groupCorners[m].data() : nullptr;
    }
    // The triangle list of each entry with a mesh is read again, since the rebuild has changed
    // both vertex numbers and triangle order.
    for (LightmapMeshEntry& entry : meshes) {
        entry.triangles.clear();
        if (!entry.mesh)
            continue;
        std::vector<MeshTriangle> triangles;
        entry.mesh->BuildTriangleList(triangles);
        for (const MeshTriangle& t : triangles)
            for (uint32_t v : t.v)
                entry.triangles.push_back(static_cast<uint16_t>(v));
    }
}

// Treats each primitive group as one planar lightmap group. No vertices are added or renumbered;
// the finished coordinates are written into the vertices the mesh already has.
void LightMapBase::CalculateFromPrimitiveGroups(const char* name, uint8_t includeBlended)
{
    if (!BeginPreparation(name))
        return;
    nameFormat = "%s-%s_%d.tga";
    groups.clear();
    BuildMeshRecords();
    meshInputs.reserve(meshes.size());   // the groups point into the arrays

    int32_t nextId = 0;
    for (size_t e = 0; e < meshes.size(); ++e) {
        LightmapMeshEntry& entry = meshes[e];
        LightmapMeshInput input;
        // Pure casters are left out here together with the entries TakesPart refuses. Both still
        // push an empty record to keep the indices in step.
        if (entry.casterOnly || !TakesPart(entry, includeBlended != 0)) {
            meshInputs.push_back(std::move(input));
            continue;
        }
        MeshBase& mesh = *entry.mesh;
        const Matrix4& transform = entry.transform ? *entry.transform : IDENTITY;
        input.vertexCount = mesh.GetVertexCount();
        input.material = entry.material;
        input.positions.resize(static_cast<size_t>(input.vertexCount));
        for (int v = 0; v < input.vertexCount; ++v)
            transform.TransformPoint(ReadVector(mesh.GetVertex(v)), input.positions[static_cast<size_t>(v)]);
        meshInputs.push_back(std::move(input));
        // The local record has been moved away, so the rest of the loop has to read from the
        // stored one.
        const LightmapMeshInput& stored = meshInputs.back();

        for (int g = 0; g < mesh.GetGroupCount(); ++g) {
            PrimitiveGroup& indices = mesh.GetGroup(g);
            // Fewer than three indices cannot form a triangle, and the code below reads the first
            // three. A skipped group still uses up its number, so faceSet matches the mesh's own
            // numbering.
            if (indices.count <= 2)
                continue;
            bool valid = true;
            // A single index out of range excludes the whole group, because every index is used
            // below to read a position.
            for (int i = 0; i < indices.count && valid; ++i)
                valid = indices.GetIndex(i) < static_cast<uint32_t>(stored.vertexCount);
            if (!valid)
                continue;
            // The mesh's own index data is changed here, before the normal is taken, so the
            // projection sees the turned winding.
            if (entry.flipWinding)
                for (int i = 0; i + 2 < indices.count; i += 3) {
                    const uint32_t first = indices.GetIndex(i);
                    indices.SetIndex(i, indices.GetIndex(i + 2));
                    indices.SetIndex(i + 2, first);
                }
            auto group = std::make_unique<LightmapGroup>();
            group->mesh = static_cast<int32_t>(e);
            group->faceSet = g;
            group->positions = stored.positions.data();
            // There is one record per index and not per vertex, so a vertex used by two triangles
            // has two records.
            for (int i = 0; i < indices.count; ++i)
                group->vertices.push_back({static_cast<int32_t>(indices.GetIndex(i)), 0.0f, 0.0f});
            // The first triangle stands for the whole group. Its cross product is not normalised,
            // as DominantAxis only compares the components with each other.
            const Vector3& a = stored.positions[indices.GetIndex(0)];
            const Vector3& b = stored.positions[indices.GetIndex(1)];
            const Vector3& c = stored.positions[indices.GetIndex(2)];
            Vector3 n;
            Sub(b, a).Cross(Sub(c, a), n);
            group->Project(DominantAxis(n), worldScale, texelDensity, supersample);
            group->id = nextId++;
            group->planar = 1;
            group->ComputeBounds();
            groups.push_back(std::move(group));
        }
    }
    // Textures are allocated after all groups are known, and the coordinates copied below are read
    // only after that.
    AllocateTextures();

    for (const auto& group : groups) {
        MeshBase* mesh = meshes[static_cast<size_t>(group->mesh)].mesh;
        // At most the first group of a mesh changes the layout; later ones find the component in
        // place. The other component counts are passed on as they are.
        if (!mesh->HasVertexComponent(VC_TEX1, 2)) {
            int layout[VC_COUNT];
            for (int c = 0; c < VC_COUNT; ++c)
                layout[c] = mesh->GetVertexTypeCount(c);
            layout[VC_TEX1] = 2;
            mesh->SetVertexType(layout);
        }
        // Read after the possible change of layout, which can move the component.
        const int offset = mesh->GetComponentOffset(VC_TEX1);
        for (const LightmapGroupVertex& record : group->vertices) {
            if (record.vertex < 0 || record.vertex >= mesh->GetVertexCount())
                continue;
            float* v = mesh->GetVertex(record.vertex) + offset;
            v[0] = record.u;
            v[1] = record.v;
        }
    }
    prepared = 1;
}

// Keeps the lightmap coordinates the meshes bring along and puts a new image in place of each
// placeholder texture. Entries that share a placeholder share the image, and groups are merely
// recorded where their coordinates already lie.
void LightMapBase::CalculateFromDummyTextures(const char* name)
{
    if (!BeginPreparation(name))
        return;
    nameFormat = "%s-%s_%d.tga";
    groups.clear();
    BuildMeshRecords();
    meshInputs.resize(meshes.size());
    // The current profile's name and texture list are used below, so at least one profile has to
    // exist.
    if (profiles.empty())
        SelectProfile("");

    // The position of a pair in the list serves three times: as the number in the image name, as
    // textureIndex in the mesh record, and as the index into the profile's textureIds.
    struct Pair
    {
        int32_t placeholder;   // texture manager index
        int32_t lightmap;      // lightmap image id
    };
    std::vector<Pair> pairs;
    MaterialManager* manager = MaterialsInUse();
    TextureManager* textures = manager ? manager->GetTextureManager() : nullptr;
    int32_t nextId = 0;
    for (size_t e = 0; e < meshes.size(); ++e) {
        LightmapMeshEntry& entry = meshes[e];
        if (entry.casterOnly || !entry.mesh || !manager || !textures || !manager->IsValid(entry.material))
            continue;
        Material material(textures);
        // A material without a lightmap stage has no placeholder to replace, so the entry is
        // passed over.
        if (!manager->GetMaterial(material, entry.material) || material.lightmapStage < 0)
            continue;
        // The values for no turn and no flip remain in force for an entry without a transform.
        int turn = 0;
        bool flipU = false, flipV = false;
        if (entry.transform)
            turn = ClassifyQuarterTurn(*entry.transform, flipU, flipV);

        const int placeholder = manager->GetTextureIndex(entry.material, material.lightmapStage);
        size_t pair = 0;
        // The search ends at pairs.size() when the placeholder is new, which is also the index the
        // new pair will get.
        while (pair < pairs.size() && pairs[pair].placeholder != placeholder)
            ++pair;
        if (pair == pairs.size()) {
            int w, h;
            PlaceholderSize(textures->GetTextureName(placeholder), w, h);
            // One or three quarter turns exchange the axes, so a 512 by 256 placeholder gets a 256
            // by 512 image. The first entry that uses a placeholder settles this for all others.
            if (turn == 1 || turn == 3)
                std::swap(w, h);
            const std::string textureName =
                FormatTextureName(w, h, profiles[currentProfile].name.c_str(), static_cast<int>(pair));
            pairs.push_back({placeholder, CreateLightmapImage(textureName.c_str(), w, h)});
        }
        const LightmapImage* image = GetImage(pairs[pair].lightmap);
        const int managerTexture = image ? GetManagerTexture(pairs[pair].lightmap, *textures) : -1;
        if (managerTexture >= 0) {
            const size_t stage = static_cast<size_t>(material.lightmapStage);
            // Coordinate set 1 is used when the material lists no set for this stage.
            const int set = stage < material.texCoordSets.size() ? material.texCoordSets[stage] : 1;
            const int variant = manager->AddLightmap(entry.material, managerTexture, set);
            // When AddLightmap answers with another material, the entry's reference moves over to
            // it. The new one is acquired before the old one is released; if the number is
            // unchanged, the counts stay untouched.
            if (variant != entry.material) {
                manager->AddRef(variant);
                manager->Release(entry.material, false);
                entry.material = variant;
            }
        }
        const int32_t lm = meshToLightmap[e];
        if (lm >= 0 && image)
            lightmapMeshes[static_cast<size_t>(lm)].textureIndex = static_cast<int32_t>(pair);

        MeshBase& mesh = *entry.mesh;
        const bool hasCoords = mesh.HasVertexComponent(VC_TEX1, 2);
        const int offset = mesh.GetComponentOffset(VC_TEX1);
        // Turns the mesh's coordinates the same way as the image. From (0.25, 0.1), turn 1 gives
        // (0.9, 0.25), turn 2 gives (0.75, 0.9) and turn 3 gives (0.1, 0.75); the flips are
        // applied to that result.
        if (hasCoords && entry.transform)
            for (int v = 0; v < mesh.GetVertexCount(); ++v) {
                float* uv = mesh.GetVertex(v) + offset;
                float u = uv[0], w = uv[1];
                if (turn == 1) {
                    std::swap(u, w);
                    u = 1.0f - u;
                } else if (turn == 2) {
                    u = 1.0f - u;
                    w = 1.0f - w;
                } else if (turn == 3) {
                    std::swap(u, w);
                    w = 1.0f - w;
                }
                uv[0] = flipU ? 1.0f - u : u;
                uv[1] = flipV ? 1.0f - w : w;
            }

        const Matrix4& transform = entry.transform ? *entry.transform : IDENTITY;
        // Without an image the groups are still created, with a texture size of 0 by 0.
        const int width = image ? image->width : 0;
        const int height = image ? image->height : 0;
        for (int g = 0; g < mesh.GetGroupCount(); ++g) {
            const PrimitiveGroup& indices = mesh.GetGroup(g);
            auto group = std::make_unique<LightmapGroup>();
            group->mesh = static_cast<int32_t>(e);
            group->faceSet = g;
            group->planar = 1;
            group->id = nextId++;
            float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            // The limits start reversed so that the first coordinates between 0 and 1 replace
            // them. They keep these values when the mesh has no lightmap coordinates or the group
            // has no valid index.
            float minU = 1.0f, minV = 1.0f, maxU = 0.0f, maxV = 0.0f;
            // The flag makes the box start at the first valid vertex. Starting from the zeros
            // would stretch it to the origin for a group that lies far away.
            bool first = true;
            for (int i = 0; i < indices.count; ++i) {
                const uint32_t index = indices.GetIndex(i);
                if (index >= static_cast<uint32_t>(mesh.GetVertexCount()))
                    continue;
                Vector3 p;
                transform.TransformPoint(ReadVector(mesh.GetVertex(static_cast<int>(index))), p);
                const float c[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = first ? c[k] : std::min(lo[k], c[k]);
                    hi[k] = first ? c[k] : std::max(hi[k], c[k]);
                }
                first = false;
                if (hasCoords) {
                    // These are the coordinates after the turn and flips above, so the place fits
                    // the image as created.
                    const float* uv = mesh.GetVertex(static_cast<int>(index)) + offset;
                    minU = std::min(minU, uv[0]);
                    maxU = std::max(maxU, uv[0]);
                    minV = std::min(minV, uv[1]);
                    maxV = std::max(maxV, uv[1]);
                }
            }
            // Coordinates from data may lie anywhere: the place is held inside the texture.
            group->PlaceFromCoordinates(minU, minV, maxU, maxV, width, height, lo, hi);
            groups.push_back(std::move(group));
        }
    }

    // The list is filled in the order of the pairs, so the textureIndex values stored in the mesh
    // records point to the right image.
    std::vector<int32_t>& ids = profiles[currentProfile].textureIds;
    ids.clear();
    for (const Pair& pair : pairs)
        ids.push_back(pair.lightmap);
    textureCount = static_cast<int32_t>(pairs.size());
    prepared = 1;
}
