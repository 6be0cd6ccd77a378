#pragma once

#include "libvorrel/render/mesh/VertexAttribRequest.h"

#include <vector>

class MeshBase;
struct MeshIndexRange;

// Draws one mesh with the vertex arrays of the current VertexArrayManager: the position array always;
// normals when vertexFlags has a bit of 2, colours of 3, texture-coordinate set 0 of 1 (on every unit
// whose unitMap entry is 0) and sets 1, 2, 3 of 4, 5, 6 (on the units whose entry is that set); for
// each request the mesh's generic attribute of the request's parameter id at the request's location
// (tangents are computed first when a request names them and the mesh has none). It draws the index
// ranges given, or the whole group (every group for groupIndex -1), then disables what it enabled.
// unitMap holds 16 values; ranges and requests may be null.
void DrawMeshArrays(MeshBase* mesh, int groupIndex, int vertexFlags, const int* unitMap,
                    const std::vector<MeshIndexRange>* ranges,
                    const std::vector<VertexAttribRequest>* requests);
