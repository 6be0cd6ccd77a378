#pragma once

// A mesh of one quad for the drawing tests.

#include "libvorrel/render/mesh/MeshBase.h"

#include <cstdint>
#include <vector>

// The quad (-1, -1)..(right, 1) in the xy plane facing +z, texture coordinates (0, 0) at its bottom
// left to (1, 1) at its top right, every vertex in the colour; one quad group, or with PT_LIST two
// triangles.
inline void BuildQuad(MeshBase& mesh, float right, const float (&rgba)[4], int groupType = PT_QUADS)
{
    const int layout[7] = {3, 2, 3, 4, 0, 0, 0};
    mesh.SetVertexType(layout);
    const float corners[4][4] = {{-1, -1, 0, 0}, {right, -1, 1, 0}, {right, 1, 1, 1}, {-1, 1, 0, 1}};
    mesh.ReserveVertices(4);
    for (const auto& c : corners) {
        const float vertex[12] = {c[0], c[1], 0, c[2], c[3], 0, 0, 1, rgba[0], rgba[1], rgba[2], rgba[3]};
        mesh.AddVertex(vertex);
    }
    PrimitiveGroup group;
    group.type = groupType;
    const std::vector<uint32_t> quads = {0, 1, 2, 3};
    const std::vector<uint32_t> lists = {0, 1, 2, 0, 2, 3};
    const std::vector<uint32_t>& indices = groupType == PT_QUADS ? quads : lists;
    group.Resize(static_cast<int>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        group.SetIndex(static_cast<int>(i), indices[i]);
    mesh.ReserveGroups(1);
    mesh.SetGroupMove(group, 0);
}
