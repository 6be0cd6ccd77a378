#pragma once

#include "olk/CAString.h"

#include <cstdint>
#include <vector>

// The pieces of the batched geometry of a graphics root: the GUI objects of its subtree append the
// triangles of their skins and the glyph quads of their captions to a few combined arrays, one per
// (material, depth key, clip rectangle), each drawn with one indexed draw call. A combined array keeps
// its vertices twice: as contributed, in the contributing object's local coordinates (the source),
// and transformed into the graphics root's space (the drawn copy). Indices are 16-bit, so an array
// holds at most 65535 vertices. Main thread only; the GL work needs the window's context current.

// A run of vertices of one object in a combined array.
struct GUIVertexRange
{
    int array = 0;
    int firstVertex = 0;
    int vertexCount = 0;
};

// A run of indices of one object in a combined array's triangle list, with the name of the skin part
// it came from (empty for a caption). always: drawn in every text-colour state.
struct GUIGeometryItem
{
    bool always = false;
    olk::CAString partName;
    int indexCount = 0;
    int firstIndex = 0;
    int array = 0;
};

// Where and how deep a combined array is drawn. The clip rectangle is in GL window coordinates
// (origin at the lower left, y up).
struct GUIArrayDescriptor
{
    bool clip = false;
    int clipX = 0;
    int clipY = 0;
    int clipWidth = 0;
    int clipHeight = 0;
    int depthKey = 0;
};

// The index list of a combined array selected for drawing in the current states.
struct GUIArrayState
{
    static constexpr int REBUILD_INDICES = 1;    // the index list must be rebuilt
    static constexpr int UPLOAD_VERTICES = 4;    // the drawn vertices changed

    std::vector<uint16_t> indexBuffer;   // room for every triangle of the array
    int indexCount = 0;
    int indexBufferId = -1;              // vertex-array manager memory id
    int flags = 0;
    int indexSize = 2;
};

// One combined array: its material and vertices (position x, y, z and one texture pair each) with
// their triangle list, which is the same for the source and the drawn vertices.
struct GUICombinedArray
{
    static constexpr int FLOATS_PER_VERTEX = 5;
    static constexpr int TEXCOORD_OFFSET = 3;   // in floats

    int material = -1;
    std::vector<float> source;
    std::vector<float> drawn;
    std::vector<uint16_t> indices;
    int vertexBufferId = -1;   // of the drawn vertices; -1 until uploaded

    int VertexCount() const { return static_cast<int>(source.size()) / FLOATS_PER_VERTEX; }
    int TriangleCount() const { return static_cast<int>(indices.size()) / 3; }
};

// The combined arrays of one graphics root: what the engine's combined source and drawn models hold.
struct GUICombinedGeometry
{
    static constexpr int MAX_VERTICES = 65535;
    static constexpr int OPAQUE_KEY = INT32_MIN;

    std::vector<GUICombinedArray> arrays;

    int Count() const { return static_cast<int>(arrays.size()); }
    // Releases the GL memory of every array in the current vertex-array manager.
    void ReleaseBuffers();
    // Uploads the drawn vertices of one array (a new block when the size changed).
    void UploadVertices(int array);
};
