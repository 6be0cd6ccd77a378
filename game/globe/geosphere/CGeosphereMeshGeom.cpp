/*
 * Keeps track segments on the globe merged into one line mesh per shape group and rebuilds only
 * the parts that changed. Each segment remembers its mesh and its index range there, so a change
 * first cuts ranges out and then appends newly shaped ones at the end. The ranges are shared
 * bookkeeping: each cut shifts those behind it, and they must match the mesh's first group at each
 * step. Points supply the end positions, the shape table decides what is drawn, and the mesh
 * manager counts references.
 */
#include "game/globe/geosphere/CGeosphereMeshGeom.h"

#include "game/globe/geosphere/CGeoShapeTable.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <vector>

CGeosphereMeshGeom::~CGeosphereMeshGeom() = default;

namespace {
// Only the first group is counted, as segment ranges are positions in it; no mesh or no groups
// gives 0.
int IndexCount(const MeshBase* mesh)
{
    return mesh && mesh->GetGroupCount() > 0 ? mesh->GetGroup(0).count : 0;
}

// Cuts a segment's range out of its mesh and moves the ranges behind it down.
void CutOut(CGeoSegmentList& segments, size_t index, std::vector<MeshBase*>& touched)
{
    GeoTrackSegment& segment = segments[index];
    MeshBase* mesh = segment.mesh;
    if (!mesh)
        return;
    // The range is half-open. With ranges 0-6, 6-12 and 12-18, cutting the middle one removes 6
    // indices and the last becomes 6-12.
    const int removed = segment.last - segment.first;
    mesh->RemoveIndexRange(segment.first, segment.last, false);
    if (std::find(touched.begin(), touched.end(), mesh) == touched.end())
        touched.push_back(mesh);
    for (GeoTrackSegment& other : segments) {
        if (&other == &segment || other.mesh != mesh || other.first <= segment.first)
            continue;
        other.first -= removed;
        other.last -= removed;
        other.dirty = false;
    }
    segment.ClearMesh();
    segment.dirty = false;
}

// The range check must come first, since the kind is then used to look up the table. A kind
// outside it, without a shape or of another group counts as not drawn.
bool Drawn(const CGeoShapeTable& shapes, int kind, int group)
{
    return kind >= 0 && kind < LINE_KIND_COUNT && shapes.GetShape(kind) && shapes.GetGroup(kind) == group;
}
}   // namespace

MeshBase* CGeosphereMeshGeom::BuildLineMesh(const CGeoPointsList& points, CGeoSegmentList& segments,
                                            const CGeoShapeTable& shapes, MeshManager& meshes, float radius,
                                            MeshBase* current, int group)
{
    // The flags are copied up front because CutOut clears them on segments it merely shifts; read
    // live, a changed segment behind a cut one would be skipped.
    std::vector<bool> dirty(segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
        dirty[i] = segments[i].dirty;

    std::vector<MeshBase*> touched;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (!dirty[i] || !segments[i].mesh)
            continue;
        const std::vector<int> neighbours = segments[i].neighbours;
        CutOut(segments, i, touched);
        // The joints of the neighbours were shaped against this segment.
        for (int n : neighbours)
            if (n >= 0 && static_cast<size_t>(n) < segments.size() && segments[static_cast<size_t>(n)].mesh)
                CutOut(segments, static_cast<size_t>(n), touched);
    }
    // Vertices are dropped once per mesh, after all cuts.
    for (MeshBase* mesh : touched)
        mesh->RemoveUnusedVertices(false);

    MeshBase* combined = current;
    for (size_t i = 0; i < segments.size(); ++i) {
        GeoTrackSegment& segment = segments[i];
        // Whatever still has a mesh is kept as it is; the rest, cut above or never built, is
        // shaped now.
        if (segment.mesh || !Drawn(shapes, segment.segmentState, group))
            continue;
        const int fromIndex = segment.orientation ? segment.pointA : segment.pointB;
        const int toIndex = segment.orientation ? segment.pointB : segment.pointA;
        const GeoPoint* from = points.Get(fromIndex);
        const GeoPoint* to = points.Get(toIndex);
        if (!from || !to)
            continue;   // a segment whose points are not in the list has nothing to draw
        std::vector<float> before, after;
        for (int n : segment.neighbours) {
            if (n < 0 || static_cast<size_t>(n) >= segments.size())
                continue;
            const GeoTrackSegment& other = segments[static_cast<size_t>(n)];
            if (!Drawn(shapes, other.segmentState, group))
                continue;
            // For a segment from point 4 to 7, a neighbour 7-9 touches only the far end, so point
            // 9 goes into "after". One touching both ends or neither gives no joint direction.
            const bool atFrom = other.pointA == fromIndex || other.pointB == fromIndex;
            const bool atTo = other.pointA == toIndex || other.pointB == toIndex;
            if (atFrom == atTo)
                continue;
            const int joint = atFrom ? fromIndex : toIndex;
            const GeoPoint* far = points.Get(other.pointA == joint ? other.pointB : other.pointA);
            if (!far)
                continue;
            std::vector<float>& list = atFrom ? before : after;
            list.push_back(far->longitude);
            list.push_back(far->latitude);
        }
        Shape2D* shape = shapes.GetShape(segment.segmentState);
        MeshBase* built = nullptr;
        shape->BuildTrackMesh(built, 0, from->longitude, from->latitude, to->longitude, to->latitude, radius,
                              &before, &after);
        if (!built)
            continue;
        int firstIndex = 0;
        if (!combined) {
            combined = built;
        } else {
            // Taken before the mesh grows: with 36 indices present and 12 added, the segment gets
            // 36-48.
            firstIndex = IndexCount(combined);
            const auto& objects = shape->GetObjects();
            const bool welded = !objects.empty() && objects[0].filled && !segment.neighbours.empty();
            if (welded) {
                std::vector<int> starts, ends;
                for (int n : segment.neighbours) {
                    if (n < 0 || static_cast<size_t>(n) >= segments.size())
                        continue;
                    const GeoTrackSegment& other = segments[static_cast<size_t>(n)];
                    // Only neighbours already in this mesh have a range to weld to; one built
                    // later welds to this segment in its own turn.
                    if (other.mesh == combined) {
                        starts.push_back(other.first);
                        ends.push_back(other.last);
                    }
                }
                combined->WeldMesh(*built, starts.data(), ends.data(), static_cast<int>(starts.size()), false);
            } else {
                combined->AppendMesh(*built, false);
            }
            // The geometry now lives in the combined mesh, so the temporary one is given back.
            meshes.ReleaseMesh(built, true);
        }
        segment.mesh = combined;
        segment.first = firstIndex;
        segment.last = IndexCount(combined);
        segment.dirty = false;
    }

    if (!combined)
        return nullptr;
    if (combined->GetTriangleCount() > 0) {
        combined->ReleaseBuffers();
        combined->RecomputeBoundingBox();
        // A mesh made here already carries a reference, so reusing the caller's adds one; either
        // way the result comes with a reference of its own.
        if (combined == current)
            meshes.AddRef(combined);
        return combined;
    }
    // An empty mesh is released only if it was made here; the caller's reference to its own stays
    // untouched.
    if (combined != current)
        meshes.ReleaseMesh(combined, true);
    return nullptr;
}

MeshBase* CGeosphereMeshGeom::BuildLineMesh(const CGeoPointsList& points, CGeoSegmentList& segments,
                                            CGeoShapeTable& shapes, MeshManager& meshes, float radius, int group,
                                            int kind, int& material)
{
    // Set even when no mesh results. The material follows the kind, while the segments are chosen
    // by group.
    material = shapes.ShapeMaterial(kind);
    return BuildLineMesh(points, segments, shapes, meshes, radius, nullptr, group);
}

Model* CGeosphereMeshGeom::OpenModel(ModelManager& models, const char* fileName)
{
    Model* model = models.LoadModel(fileName, true);
    if (!model)
        OLK_REPORT("Can't open %s!", fileName ? fileName : "");
    return model;
}
