#pragma once

// The line kinds of the globe: for each of the 22 kinds the 2D shape it is drawn with (none: not
// drawn) and the group whose combined mesh it is built into. Read from a SHAPE_INFO keyword file;
// a missing file leaves every kind undrawn, a malformed one keeps the entries read before the
// fault. Owns its shapes. Main thread.

#include "game/globe/geosphere/GeoTrackSegment.h"

#include <memory>

class Loader;
class MaterialManager;
class MeshManager;
class Shape2D;

class CGeoShapeTable
{
public:
    // Reads fileName from the global archive when it is given.
    explicit CGeoShapeTable(const char* fileName = nullptr);
    ~CGeoShapeTable();
    CGeoShapeTable(const CGeoShapeTable&) = delete;
    CGeoShapeTable& operator=(const CGeoShapeTable&) = delete;

    int Load(Loader& loader);   // 0 at "END_OF_SHAPE_INFO", else -1 (entries read so far stay)

    // The managers each shape builds its meshes and materials with (not owned).
    void SetManagers(MeshManager* meshes, MaterialManager* materials);
    Shape2D* GetShape(int kind) const;   // null: kind not drawn, or outside 0..21
    int GetGroup(int kind) const;        // 0 outside 0..21
    // The id of the material the kind's shape makes; 0 without a shape.
    int ShapeMaterial(int kind);

private:
    std::unique_ptr<Shape2D> m_shapes[LINE_KIND_COUNT];
    int m_groups[LINE_KIND_COUNT] = {};
    MeshManager* m_meshes = nullptr;           // not owned
    MaterialManager* m_materials = nullptr;    // not owned
};
