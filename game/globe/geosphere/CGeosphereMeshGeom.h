#pragma once

// The scene object the globe scenes derive from, with the builder of the globe's line meshes: all
// segments of one list whose kinds fall in one group share one combined mesh, and only dirty
// segments and their neighbours are cut out of it and built again. Main thread.

#include "libvorrel/scene/game/CSceneObject.h"

class CGeoPointsList;
class CGeoSegmentList;
class CGeoShapeTable;
class MeshBase;
class MeshManager;
class Model;
class ModelManager;

class CGeosphereMeshGeom : public CSceneObject
{
public:
    CGeosphereMeshGeom() = default;
    ~CGeosphereMeshGeom() override;

    // Brings the combined mesh of the group up to date. current: the caller's combined mesh, or
    // null. Returns the combined mesh, with one more reference when it is the caller's, or null when
    // nothing is left to draw (a combined mesh that is not the caller's is then released).
    static MeshBase* BuildLineMesh(const CGeoPointsList& points, CGeoSegmentList& segments,
                                   const CGeoShapeTable& shapes, MeshManager& meshes, float radius,
                                   MeshBase* current, int group);
    // The same from no mesh, and the material id of the kind's shape (0 when it has none).
    static MeshBase* BuildLineMesh(const CGeoPointsList& points, CGeoSegmentList& segments,
                                   CGeoShapeTable& shapes, MeshManager& meshes, float radius, int group,
                                   int kind, int& material);

    // A shared load; a file that cannot be opened is reported ("Can't open %s!") and gives null.
    static Model* OpenModel(ModelManager& models, const char* fileName);
};
