/*
 * Builds small triangle meshes by hand and loads them into a LightMapBase, so that a lightmap test
 * starts from known geometry. TestMesh gathers quads and triangles, and Prepare copies them into
 * the calculator's working arrays and runs its steps in a fixed order up to the wanted stage. Room
 * returns a ready scene of two meshes for it. The calculator is left holding its own copies, so
 * the caller's meshes may go away afterwards.
 */
#pragma once

// Authored meshes for the lightmap tests, handed to a calculator as a preparation pass would.

#include "libvorrel/bsp/LightMapBase.h"

#include <cstdint>
#include <vector>

namespace lightmaptest {

// One mesh of authored triangles: positions per vertex, one flat normal per triangle corner.
struct TestMesh
{
    std::vector<Vector3> positions;
    std::vector<uint16_t> triangles;
    // One flag per triangle, not per vertex, so Quad has to add two.
    std::vector<uint8_t> lit;

    // The corners go round the outline. The quad is cut along a-c into (a, b, c) and (a, c, d),
    // and the turning direction decides which way FaceNormal points.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, bool isLit = true)
    {
        // Taken before the insert, so it is the index of the first new vertex: a second quad gets
        // base 4 and the indices 4 5 6, 4 6 7. Indices have 16 bits, which limits one mesh to
        // 65,536 vertices.
        const uint16_t base = static_cast<uint16_t>(positions.size());
        positions.insert(positions.end(), {a, b, c, d});
        triangles.insert(triangles.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                           uint16_t(base + 3)});
        lit.insert(lit.end(), {uint8_t(isLit), uint8_t(isLit)});
    }
    void Triangle(const Vector3& a, const Vector3& b, const Vector3& c, bool isLit = true)
    {
        const uint16_t base = static_cast<uint16_t>(positions.size());
        positions.insert(positions.end(), {a, b, c});
        triangles.insert(triangles.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
        lit.push_back(uint8_t(isLit));
    }
};

// Cross product of the edges a-b and a-c, scaled to length 1. The wall in Room has edges (0, 0,
// 100) and (0, 200, 100), which give (-20000, 0, 0) and so -x.
inline Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Vector3 e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z), n;
    e1.Cross(e2, n);
    n.Normalize();
    return n;
}

// Hands the meshes to the calculator as the preparation pass would: working arrays, one
// lightmapped record per mesh, faces sorted into bins, then (stage 1) groups built and sized, then
// (stage 2) packed and mapped.
inline void Prepare(LightMapBase& calc, const std::vector<TestMesh>& meshes, int stage = 2)
{
    calc.meshInputs.clear();
    calc.lightmapMeshes.clear();
    calc.lightmapToMesh.clear();
    calc.meshToLightmap.clear();
    calc.textureWidth = calc.textureHeight = calc.maxTextureSize;
    std::vector<int32_t> counts;
    std::vector<const uint16_t*> lists;
    std::vector<const Vector3*> points;
    std::vector<const uint8_t*> flags;
    for (size_t m = 0; m < meshes.size(); ++m) {
        LightmapMeshInput input;
        input.positions = meshes[m].positions;
        input.triangles = meshes[m].triangles;
        input.lit = meshes[m].lit;
        input.vertexCount = static_cast<int32_t>(input.positions.size());
        input.triangleCount = static_cast<int32_t>(input.triangles.size() / 3);
        for (size_t t = 0; t < input.triangles.size(); t += 3) {
            const Vector3 n = FaceNormal(input.positions[input.triangles[t]], input.positions[input.triangles[t + 1]],
                                         input.positions[input.triangles[t + 2]]);
            // Three copies, because normals are stored per triangle corner and run parallel to the
            // index list.
            input.normals.insert(input.normals.end(), {n, n, n});
        }
        calc.meshInputs.push_back(std::move(input));
        // Both tables are the identity here: mesh m has lightmap record m.
        calc.lightmapToMesh.push_back(static_cast<int32_t>(m));
        calc.meshToLightmap.push_back(static_cast<int32_t>(m));
        LightmapMeshRecord record;
        record.vertexCount = static_cast<int32_t>(meshes[m].positions.size());
        record.texCoords.assign(meshes[m].positions.size() * 2, 0.0f);
        calc.lightmapMeshes.push_back(std::move(record));
    }
    // Pointers are collected in a loop of their own, after the last push_back, so that growth of
    // meshInputs cannot move what they point to.
    for (const LightmapMeshInput& input : calc.meshInputs) {
        counts.push_back(input.triangleCount);
        lists.push_back(input.triangles.data());
        points.push_back(input.positions.data());
        flags.push_back(input.lit.data());
    }
    calc.SortFaces(counts.data(), lists.data(), points.data(), flags.data());
    if (stage < 1)
        return;
    calc.BuildGroups();
    if (stage < 2)
        return;
    calc.AllocateTextures();
    for (auto& group : calc.groups) {
        group->ComputeBounds();
        LightmapMeshRecord& record = calc.lightmapMeshes[group->mesh];
        // Coordinates are stored as u, v pairs, so vertex 3 fills slots 6 and 7. A vertex that no
        // group holds keeps the 0 it was given above.
        for (const LightmapGroupVertex& v : group->vertices) {
            record.texCoords[v.vertex * 2] = v.u;
            record.texCoords[v.vertex * 2 + 1] = v.v;
        }
    }
}

// A floor 200 x 200 at z = 0 and a wall at x = 100 facing -x.
inline std::vector<TestMesh> Room()
{
    TestMesh floor;
    floor.Quad(Vector3(-100, -100, 0), Vector3(100, -100, 0), Vector3(100, 100, 0), Vector3(-100, 100, 0));
    TestMesh wall;
    wall.Quad(Vector3(100, -100, 0), Vector3(100, -100, 100), Vector3(100, 100, 100), Vector3(100, 100, 0));
    return {floor, wall};
}

} // namespace lightmaptest
