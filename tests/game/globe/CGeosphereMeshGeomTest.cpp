/*
 * Exercises CGeosphereMeshGeom::BuildLineMesh, which joins the track segments of one draw group
 * into a single mesh and records in each segment which mesh it is in and its index range there.
 * Every test starts from a LineFixture, sometimes edits segment states, then builds and checks
 * both the segments and the mesh. The segments carry their ranges from one call to the next, so a
 * rebuild needs the same list together with the mesh of the earlier call. A non-null result holds
 * a reference for the caller, which the tests give back through ReleaseMesh.
 */
#include "game/globe/geosphere/CGeosphereMeshGeom.h"

#include "game/globe/geosphere/CGeoShapeTable.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "tests/game/globe/GlobeTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Three points along the equator joined by two track segments, and a third segment from the middle
// point north; all tracks working.
struct LineFixture
{
    GlobeArchive archive;
    // Declared before shapes, which is handed its address, so that it is destroyed after the
    // table.
    MeshManager meshes;
    std::unique_ptr<CGeoShapeTable> shapes;
    CGeoPointsList points;
    CGeoSegmentList segments;

    LineFixture()
    {
        globetest::WriteShapes(archive);
        shapes = std::make_unique<CGeoShapeTable>("Strategic/Configs/Geosphere/Shapes.txt");
        shapes->SetManagers(&meshes, nullptr);
        const int a = points.AddUnique(0, 0);
        const int b = points.AddUnique(20, 0);
        const int c = points.AddUnique(40, 0);
        const int d = points.AddUnique(20, 30);
        bool forward = false;
        segments.FindOrAddTrack(a, b, SEGMENT_LAND_TRACK, forward);
        segments.FindOrAddTrack(c, b, SEGMENT_LAND_TRACK, forward);   // runs against its track
        segments.FindOrAddTrack(b, d, SEGMENT_LAND_TRACK, forward);
        // All three tracks meet at b, so every ordered pair is registered: nine calls, i == j
        // included. The literal indices rely on these tracks being the first entries of the list.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                segments.AddNeighbours(i, j);
        for (int i = 0; i < 3; ++i)
            segments[size_t(i)].ReportState(1, LINE_TRACK_WORKING, 0, 0, true, true);
    }
};

int IndexCount(const MeshBase* mesh)
{
    // An emptied mesh may have no group at all, so that case counts as zero instead of reading
    // group 0.
    return mesh->GetGroupCount() > 0 ? mesh->GetGroup(0).count : 0;
}

// Every vertex lies on the globe's surface band (the profile is half a unit high).
void ExpectOnSphere(const MeshBase& mesh, float radius)
{
    // For radius 100 the accepted distances run from 99.8 to 101.2. A mesh without vertices
    // passes, so callers check separately that something was built. A failing ASSERT leaves only
    // this helper, not the test that called it.
    for (int v = 0; v < mesh.GetVertexCount(); ++v) {
        const float* p = mesh.GetVertex(v);
        const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        ASSERT_GE(r, radius - 0.2f) << v;   // joint cuts lie on chords
        ASSERT_LE(r, radius + 1.2f) << v;
    }
}
}   // namespace

TEST(CGeosphereMeshGeom, BuildsOneCombinedMeshWithRangesPerSegment)
{
    LineFixture f;
    MeshBase* mesh = CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, nullptr, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetTriangleCount(), 0);
    ExpectOnSphere(*mesh, 100.0f);
    // Ranges are half-open and lie back to back in list order: the first starts at 0, each next
    // one where the previous ended, and the last ends at the group's index count.
    int expectedFirst = 0;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GeoTrackSegment& s = f.segments[i];
        EXPECT_EQ(s.mesh, mesh);
        EXPECT_EQ(s.first, expectedFirst);
        EXPECT_GT(s.last, s.first);
        EXPECT_FALSE(s.dirty);
        expectedFirst = s.last;
    }
    EXPECT_EQ(f.segments[2].last, IndexCount(mesh));
    EXPECT_EQ(mesh->GetRefCount(), 1);

    // Nothing dirty: the same mesh comes back unchanged, with a reference for the caller.
    const int indices = IndexCount(mesh);
    MeshBase* again = CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, mesh, 0);
    EXPECT_EQ(again, mesh);
    EXPECT_EQ(IndexCount(mesh), indices);
    EXPECT_EQ(mesh->GetRefCount(), 2);
    // Both pointers name the same mesh, so two releases match the two references.
    f.meshes.ReleaseMesh(again, true);
    f.meshes.ReleaseMesh(mesh, true);
}

TEST(CGeosphereMeshGeom, RebuildsOnlyDirtySegmentsAndTheirNeighbours)
{
    LineFixture f;
    MeshBase* mesh = CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, nullptr, 0);
    ASSERT_NE(mesh, nullptr);
    // Taken before the rebuild, which overwrites first and last.
    const int firstLength = f.segments[0].last - f.segments[0].first;
    const int secondLength = f.segments[1].last - f.segments[1].first;

    // The second segment turns into a territory border, drawn in group 1.
    f.segments[1].segmentState = LINE_PLAYER_TERRITORY_BORDER;
    // The state is written straight into the field, so the flag that makes the next build look at
    // this segment is set by hand.
    f.segments[1].dirty = true;
    MeshBase* rebuilt = CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, mesh, 0);
    ASSERT_EQ(rebuilt, mesh);
    EXPECT_EQ(f.segments[1].mesh, nullptr);
    EXPECT_EQ(f.segments[1].first, 0);
    EXPECT_EQ(f.segments[1].last, 0);
    // Both neighbours were cut out and built again after each other.
    EXPECT_EQ(f.segments[0].mesh, mesh);
    EXPECT_EQ(f.segments[2].mesh, mesh);
    EXPECT_EQ(f.segments[0].first, 0);
    EXPECT_EQ(f.segments[2].first, f.segments[0].last);
    EXPECT_EQ(f.segments[2].last, IndexCount(mesh));
    EXPECT_GT(f.segments[0].last, 0);
    // The count equals segment 2's end, so its length cancels out: segment 0's new length may be
    // at most the old lengths of segments 0 and 1 together.
    EXPECT_LT(IndexCount(mesh), firstLength + secondLength + (f.segments[2].last - f.segments[2].first) + 1);
    // An index left over from before the cut could point past the remaining vertices.
    for (int i = 0; i < IndexCount(mesh); ++i)
        ASSERT_LT(mesh->GetGroup(0).GetIndex(i), static_cast<uint32_t>(mesh->GetVertexCount()));
    ExpectOnSphere(*mesh, 100.0f);

    // A null mesh with group 1 starts a separate mesh, whose only range is the border segment's.
    MeshBase* borders = CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, nullptr, 1);
    ASSERT_NE(borders, nullptr);
    EXPECT_EQ(f.segments[1].mesh, borders);
    EXPECT_EQ(f.segments[1].last, IndexCount(borders));
    ExpectOnSphere(*borders, 100.0f);

    f.meshes.ReleaseMesh(borders, true);
    f.meshes.ReleaseMesh(rebuilt, true);
    f.meshes.ReleaseMesh(mesh, true);
}

TEST(CGeosphereMeshGeom, KindsWithoutShapeOrPointsAreNeverBuilt)
{
    LineFixture f;
    f.segments[0].segmentState = LINE_TRACK_NOT_BUILT;   // no shape
    f.segments[1].segmentState = LINE_NONE;
    f.segments[2].pointB = 99;                           // a point past the list
    EXPECT_EQ(CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, nullptr, 0),
              nullptr);
    for (const GeoTrackSegment& s : f.segments)
        EXPECT_EQ(s.mesh, nullptr);
    // Nothing to draw must not leave an empty mesh behind in the manager.
    EXPECT_EQ(f.meshes.GetMeshCount(), 0);
}

TEST(CGeosphereMeshGeom, EverythingCutOutLeavesNoMesh)
{
    LineFixture f;
    MeshBase* mesh = CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, nullptr, 0);
    ASSERT_NE(mesh, nullptr);
    for (GeoTrackSegment& s : f.segments) {
        s.segmentState = LINE_TRACK_NOT_BUILT;
        s.dirty = true;
    }
    // The caller's mesh is emptied but stays the caller's to release.
    EXPECT_EQ(CGeosphereMeshGeom::BuildLineMesh(f.points, f.segments, *f.shapes, f.meshes, 100.0f, mesh, 0), nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 0);
    // Returning null adds no reference, unlike returning the unchanged mesh, so a single release
    // is due.
    EXPECT_EQ(mesh->GetRefCount(), 1);
    f.meshes.ReleaseMesh(mesh, true);
}
