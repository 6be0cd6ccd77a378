#include "libvorrel/render/shapes/Shape2D.h"

#include "tests/libvorrel/render/MaterialTestTextures.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "tests/libvorrel/render/GLTestScreen.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/images/TextureManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;

// Profiles of the kind the globe sweeps into tracks: a flat band, a band with sharp edges and colours,
// and a textured open line. The band lies on the surface (y from 0 up), 2 units across.
const char* const PROFILES =
    "LIST_OF_2D_OBJECTS 3\r\n"
    "BOUNDING_BOX 0 0 100 100\r\n"
    "OBJECT \"Profile_Smooth\"\r\n"
    "  CLOSED NORMALS_SMOOTH\r\n"
    "  VERTICES 4 -1 0.5 -1 0 1 0 1 0.5 END_OF_VERTICES\r\n"   // clockwise: turned at load
    "END_OF_OBJECT\r\n"
    "OBJECT \"Profile_Sharp\"\r\n"
    "  CLOSED NORMALS_SHARP\r\n"
    "  VERTICES 4 -1 0 1 0 1 0.5 -1 0.5 END_OF_VERTICES\r\n"
    "  COLORS 4 1 0 0 1 0 1 0 1 0 0 1 1 1 1 1 1 END_OF_COLORS\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"Profile_Line\"\r\n"
    "  OPEN NORMALS_SHARP\r\n"
    "  TEXTURE \"textures/track.dds\"\r\n"
    "  SHAPES_IN_TEXTURE 4 CURRENT_TEXTURE_SHAPE 1\r\n"
    "  VERTICES 3 -1 0 0 0.5 1 0 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

enum { SMOOTH = 0, SHARP = 1, LINE = 2 };

struct Fixture
{
    Shape2D shape;
    MeshManager meshes;

    Fixture()
    {
        TextLoader loader(PROFILES);
        EXPECT_EQ(shape.Load(loader), 0);
        shape.SetManagers(&meshes, nullptr);
    }
};

const float* Position(const MeshBase& mesh, int v)
{
    return mesh.GetVertex(v);
}

void TriangleNormal(const MeshBase& mesh, const MeshTriangle& t, double out[3])
{
    const float* a = Position(mesh, static_cast<int>(t.v[0]));
    const float* b = Position(mesh, static_cast<int>(t.v[1]));
    const float* c = Position(mesh, static_cast<int>(t.v[2]));
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    out[0] = u[1] * w[2] - u[2] * w[1];
    out[1] = u[2] * w[0] - u[0] * w[2];
    out[2] = u[0] * w[1] - u[1] * w[0];
}

double Length(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double TotalArea(const MeshBase& mesh)
{
    std::vector<MeshTriangle> triangles;
    mesh.BuildTriangleList(triangles);
    double total = 0;
    for (const MeshTriangle& t : triangles) {
        double n[3];
        TriangleNormal(mesh, t, n);
        total += Length(n) / 2;
    }
    return total;
}

// Every triangle faces the way its corners' normals point.
void ExpectFacesOutwards(const MeshBase& mesh)
{
    const int normalOffset = mesh.GetComponentOffset(VC_NORMAL);
    std::vector<MeshTriangle> triangles;
    mesh.BuildTriangleList(triangles);
    ASSERT_FALSE(triangles.empty());
    int checked = 0;
    for (const MeshTriangle& t : triangles) {
        double n[3];
        TriangleNormal(mesh, t, n);
        if (Length(n) < 1e-6)
            continue;
        for (uint32_t v : t.v) {
            const float* stored = mesh.GetVertex(static_cast<int>(v)) + normalOffset;
            EXPECT_GT(n[0] * stored[0] + n[1] * stored[1] + n[2] * stored[2], 0.0);
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

Vector3 OnSphere(double longitude, double latitude, double radius)
{
    return Vector3(static_cast<float>(radius * std::cos(latitude * DEG) * std::cos(longitude * DEG)),
                   static_cast<float>(radius * std::cos(latitude * DEG) * std::sin(longitude * DEG)),
                   static_cast<float>(radius * std::sin(latitude * DEG)));
}
}

TEST(Shape2DMesh, SweptBandCoversItsSurfaceOfRevolution)
{
    Fixture f;
    const float radius = 20.0f;
    // The translation puts the circle's centre at the origin, where the cuts pass.
    Matrix4 centre;
    centre.MakeTranslation(0, radius, 0);
    MeshBase* mesh = nullptr;
    f.shape.BuildSweptMesh(mesh, SMOOTH, radius, 30.0f, 5.0f, 0, 0, 0, 0, &centre);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    MeshBase* found = f.meshes.FindMesh("shape", -1);
    EXPECT_EQ(found, mesh);
    f.meshes.ReleaseMesh(found, false);
    EXPECT_EQ(mesh->GetVertexBufferId(), -1);   // made again when drawn
    ASSERT_EQ(mesh->GetGroupCount(), 1);
    EXPECT_EQ(mesh->GetGroup(0).type, PT_LIST);
    const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
    EXPECT_TRUE(mesh->HasVertexType(layout));

    // Rings every 360/73 degrees from -0.5 (the start margin); the cuts at 0 and 30 degrees replace
    // the first and the last ring, which leaves 8 rings of the 4 profile corners and 7 bands of quads.
    std::vector<double> angles = {0.0};
    for (int r = 1; r * 360.0 / 73 - 0.5 < 30.0; ++r)
        angles.push_back(r * 360.0 / 73 - 0.5);
    angles.push_back(30.0);
    ASSERT_EQ(angles.size(), 8u);
    EXPECT_EQ(mesh->GetVertexCount(), 8 * 4);
    EXPECT_EQ(mesh->GetTriangleCount(), 7 * 4 * 2);
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        // In the centred frame every vertex sits at its ring angle about the X axis.
        const float* p = mesh->GetVertex(v);
        const double angle = std::atan2(double(p[2]), double(p[1])) / DEG;
        double nearest = 1e9;
        for (double a : angles)
            nearest = std::min(nearest, std::fabs(a - angle));
        EXPECT_LT(nearest, 1e-3) << "vertex " << v << " at " << angle;
    }

    // Chord areas: the bands at distance 20 and 20.5 from the axis, 2 across, and the two side walls.
    double expected = 0;
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        const double step = (angles[i + 1] - angles[i]) * DEG;
        expected += 2.0 * 2 * 20.5 * std::sin(step / 2) + 2.0 * 2 * 20.0 * std::sin(step / 2);
        expected += 2 * 0.5 * std::sin(step) * (20.5 * 20.5 - 20.0 * 20.0);
    }
    EXPECT_NEAR(TotalArea(*mesh), expected, 1e-3 * expected);
    ExpectFacesOutwards(*mesh);
    EXPECT_TRUE(f.meshes.ReleaseMesh(mesh, true));
}

TEST(Shape2DMesh, SharpNormalsFollowTheirFacesAndColoursTheirCorners)
{
    Fixture f;
    Matrix4 centre;
    centre.MakeTranslation(0, 50, 0);
    MeshBase* mesh = nullptr;
    f.shape.BuildSweptMesh(mesh, SHARP, 50.0f, 20.0f, 5.0f, 0, 0, 0, 0, &centre);
    ASSERT_NE(mesh, nullptr);
    const int layout[VC_COUNT] = {3, 0, 3, 4, 0, 0, 0};
    ASSERT_TRUE(mesh->HasVertexType(layout));
    // Each corner appears once per edge it ends: 8 vertices a ring.
    EXPECT_EQ(mesh->GetVertexCount() % 8, 0);
    const int normalOffset = mesh->GetComponentOffset(VC_NORMAL);
    const int colourOffset = mesh->GetComponentOffset(VC_COLOUR);
    std::vector<MeshTriangle> triangles;
    mesh->BuildTriangleList(triangles);
    for (const MeshTriangle& t : triangles) {
        double n[3];
        TriangleNormal(*mesh, t, n);
        const double length = Length(n);
        ASSERT_GT(length, 0.0);
        for (uint32_t v : t.v) {
            const float* stored = mesh->GetVertex(static_cast<int>(v)) + normalOffset;
            // Within half a ring's turn of the face: the rings are 360/73 degrees apart.
            EXPECT_GT((n[0] * stored[0] + n[1] * stored[1] + n[2] * stored[2]) / length, std::cos(2.5 * DEG));
        }
    }
    // The corner at (1, 0.5) is blue in the file; after the sweep it sits at x = 1 and 50.5 from the axis.
    int blue = 0;
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        const float* p = mesh->GetVertex(v);
        if (std::fabs(p[0] - 1.0f) < 1e-4f && std::fabs(std::hypot(p[1], p[2]) - 50.5f) < 1e-3f) {
            EXPECT_EQ(p[colourOffset + 2], 1.0f);
            EXPECT_EQ(p[colourOffset + 3], 1.0f);
            ++blue;
        }
    }
    EXPECT_GT(blue, 0);
    f.meshes.ReleaseMesh(mesh, true);
}

TEST(Shape2DMesh, OpenTexturedProfileSpreadsItsShapeAcrossTheTexture)
{
    Fixture f;
    Matrix4 centre;
    centre.MakeTranslation(0, 10, 0);
    MeshBase* mesh = nullptr;
    f.shape.BuildSweptMesh(mesh, LINE, 10.0f, 45.0f, 5.0f, 0, 0, 0, 0, &centre);
    ASSERT_NE(mesh, nullptr);
    const int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
    ASSERT_TRUE(mesh->HasVertexType(layout));
    const int texOffset = mesh->GetComponentOffset(VC_TEX0);
    // Shape 1 of 4: u runs from 0.25 at the left of the profile to 0.5 at its right.
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        const float* p = mesh->GetVertex(v);
        EXPECT_NEAR(p[texOffset], ((p[0] + 1.0f) / 2.0f + 1.0f) / 4.0f, 1e-5);
        EXPECT_EQ(p[texOffset + 1], 0.0f);
    }
    // Two slopes, no closing edge: 2 quads a band, and the open ends' corners appear once.
    EXPECT_EQ(mesh->GetVertexCount() % 4, 0);
    EXPECT_EQ(mesh->GetTriangleCount(), (mesh->GetVertexCount() / 4 - 1) * 2 * 2);
    ExpectFacesOutwards(*mesh);
    f.meshes.ReleaseMesh(mesh, true);
}

TEST(Shape2DMesh, TrackFollowsTheGreatCircleBetweenItsEnds)
{
    Fixture f;
    const float radius = 100.0f;
    struct Case { float lon1, lat1, lon2, lat2; };
    const Case cases[] = {{0, 0, 90, 0}, {10, 20, 60, 45}, {-170, -30, 150, 10}, {30, 50, 30, -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon1 << "," << c.lat1 << " -> " << c.lon2 << "," << c.lat2);
        MeshBase* mesh = nullptr;
        f.shape.BuildTrackMesh(mesh, SMOOTH, c.lon1, c.lat1, c.lon2, c.lat2, radius, nullptr, nullptr);
        ASSERT_NE(mesh, nullptr);
        const Vector3 p1 = OnSphere(c.lon1, c.lat1, 1), p2 = OnSphere(c.lon2, c.lat2, 1);
        Vector3 axis;
        p1.Cross(p2, axis);
        axis.Normalize();
        Vector3 forward;   // the direction of travel at p1
        axis.Cross(p1, forward);
        const double arc = std::acos(std::clamp(p1.Dot(p2), -1.0f, 1.0f)) / DEG;
        double least = 1e9, most = -1e9;
        for (int v = 0; v < mesh->GetVertexCount(); ++v) {
            const float* p = mesh->GetVertex(v);
            const Vector3 q(p[0], p[1], p[2]);
            const double distance = q.Length();
            // On the sphere or up to the band's height above; the cuts put vertices on chords.
            EXPECT_GE(distance, radius - 0.1);
            EXPECT_LE(distance, radius + 0.55);
            EXPECT_LE(std::fabs(q.Dot(axis)), 1.0 + 1e-3);   // at most half the width off the circle
            const double along = std::atan2(double(q.Dot(forward)), double(q.Dot(p1))) / DEG;
            least = std::min(least, along);
            most = std::max(most, along);
        }
        EXPECT_NEAR(least, 0.0, 1e-2);
        EXPECT_NEAR(most, arc, 1e-2);
        ExpectFacesOutwards(*mesh);
        f.meshes.ReleaseMesh(mesh, true);
    }
    EXPECT_EQ(f.meshes.GetMeshCount(), 0);
}

TEST(Shape2DMesh, TrackEndsAreMitredAgainstNeighbouringTracks)
{
    Fixture f;
    const float radius = 100.0f;
    // A track east along the equator from (0, 0); another leaves the same point due north.
    const std::vector<float> north = {0, 60};
    MeshBase* mitred = nullptr;
    f.shape.BuildTrackMesh(mitred, SMOOTH, 0, 0, 40, 0, radius, &north, nullptr);
    ASSERT_NE(mitred, nullptr);
    // At (radius, 0, 0) east is +y and north +z: the cut halves the right angle between the tracks,
    // so the north edge of the band starts a band's half-width late and the south edge as early.
    double leastAlongNorthEdge = 1e9, leastAlongSouthEdge = 1e9;
    for (int v = 0; v < mitred->GetVertexCount(); ++v) {
        const float* p = mitred->GetVertex(v);
        EXPECT_GE(p[1] - p[2], -1e-3f);
        if (std::fabs(p[2] - 1.0f) < 1e-3f)
            leastAlongNorthEdge = std::min(leastAlongNorthEdge, double(p[1]));
        if (std::fabs(p[2] + 1.0f) < 1e-3f)
            leastAlongSouthEdge = std::min(leastAlongSouthEdge, double(p[1]));
    }
    EXPECT_NEAR(leastAlongNorthEdge, 1.0, 2e-2);
    EXPECT_NEAR(leastAlongSouthEdge, -1.0, 2e-2);

    MeshBase* square = nullptr;
    f.shape.BuildTrackMesh(square, SMOOTH, 0, 0, 40, 0, radius, nullptr, nullptr);
    ASSERT_NE(square, nullptr);
    for (int v = 0; v < square->GetVertexCount(); ++v)
        EXPECT_GE(square->GetVertex(v)[1], -1e-3f);
    // The mitre gives the south edge what it takes from the north: the covered area stays.
    EXPECT_NEAR(TotalArea(*mitred), TotalArea(*square), 1e-3 * TotalArea(*square));
    f.meshes.ReleaseMesh(mitred, true);
    f.meshes.ReleaseMesh(square, true);
}

TEST(Shape2DMesh, LargeSweepsKeepThirtyTwoBitIndices)
{
    // A round profile of 1,000 points swept for 170 degrees in steps of 2: 87 rings, 87,000 vertices.
    std::string text = "LIST_OF_2D_OBJECTS 1\r\nOBJECT \"Round\"\r\nCLOSED\r\nVERTICES 1000\r\n";
    for (int i = 0; i < 1000; ++i) {
        const double a = 2 * PI * i / 1000;
        text += std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a) + 2) + "\r\n";
    }
    text += "END_OF_VERTICES\r\nEND_OF_OBJECT\r\nEND_OF_LIST_OF_2D_OBJECTS\r\n";
    Shape2D shape;
    TextLoader loader(text.c_str());
    ASSERT_EQ(shape.Load(loader), 0);
    MeshManager meshes;
    shape.SetManagers(&meshes, nullptr);
    Matrix4 centre;
    centre.MakeTranslation(0, 10, 0);
    MeshBase* mesh = nullptr;
    shape.BuildSweptMesh(mesh, 0, 10.0f, 170.0f, 2.0f, 0, 0, 0, 0, &centre);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetVertexCount(), 65536);
    EXPECT_EQ(mesh->GetIndexSize(), 4);
    uint32_t highest = 0;
    const PrimitiveGroup& group = mesh->GetGroup(0);
    for (int i = 0; i < group.count; ++i)
        highest = std::max(highest, group.GetIndex(i));
    EXPECT_EQ(highest, static_cast<uint32_t>(mesh->GetVertexCount() - 1));
    meshes.ReleaseMesh(mesh, true);
}

TEST(Shape2DMesh, NothingIsBuiltFromNothing)
{
    Fixture f;
    Matrix4 centre;
    centre.MakeTranslation(0, 20, 0);
    MeshBase* mesh = reinterpret_cast<MeshBase*>(&f);   // must be cleared
    f.shape.BuildSweptMesh(mesh, 7, 20.0f, 30.0f, 5.0f, 0, 0, 0, 0, &centre);
    EXPECT_EQ(mesh, nullptr);
    f.shape.BuildSweptMesh(mesh, -1, 20.0f, 30.0f, 5.0f, 0, 0, 0, 0, &centre);
    EXPECT_EQ(mesh, nullptr);
    f.shape.BuildSweptMesh(mesh, SMOOTH, 20.0f, 30.0f, 0.0f, 0, 0, 0, 0, &centre);
    EXPECT_EQ(mesh, nullptr);
    f.shape.BuildSweptMesh(mesh, SMOOTH, 20.0f, 30.0f, NAN, 0, 0, 0, 0, &centre);
    EXPECT_EQ(mesh, nullptr);
    // A cut keeping only x <= 0 of a profile right of the axis leaves nothing: no mesh stays behind.
    Shape2D right;
    const char* const text = "LIST_OF_2D_OBJECTS 1\r\nOBJECT \"R\"\r\nCLOSED\r\n"
                             "VERTICES 4 1 0 3 0 3 1 1 1 END_OF_VERTICES\r\nEND_OF_OBJECT\r\nEND_OF_LIST_OF_2D_OBJECTS\r\n";
    TextLoader loader(text);
    ASSERT_EQ(right.Load(loader), 0);
    right.SetManagers(&f.meshes, nullptr);
    right.BuildSweptMesh(mesh, 0, 20.0f, 30.0f, 5.0f, -90.0f, -90.0f, 0, 0, &centre);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(f.meshes.GetMeshCount(), 0);
    // Equal ends give no great circle; without a mesh manager there is nowhere to put a mesh.
    f.shape.BuildTrackMesh(mesh, SMOOTH, 10, 10, 10, 10, 100.0f, nullptr, nullptr);
    EXPECT_EQ(mesh, nullptr);
    Shape2D unmanaged;
    TextLoader again(PROFILES);
    ASSERT_EQ(unmanaged.Load(again), 0);
    unmanaged.BuildSweptMesh(mesh, SMOOTH, 20.0f, 30.0f, 5.0f, 0, 0, 0, 0, &centre);
    EXPECT_EQ(mesh, nullptr);
}

TEST(Shape2DMesh, TexturedObjectsShareOneShapeMaterial)
{
    GLTestScreen gl;
    ASSERT_TRUE(gl.IsReady());
    ResourceArchive archive;
    archive.Write("sea.tga", TestTga(2, 2, std::vector<uint8_t>(16, 255)));
    TextureManager textures(false, false, 1);
    textures.Init(gl.Extensions(), 1);
    TexAnimManager animations(&textures);
    ProgramManager programs;
    MaterialManager materials(&animations, &programs);

    Shape2D shape;
    const char* const text =
        "LIST_OF_2D_OBJECTS 3\r\n"
        "OBJECT \"Plain\" VERTICES 3 0 0 1 0 0 1 END_OF_VERTICES END_OF_OBJECT\r\n"
        "OBJECT \"Sea\" TEXTURE \"sea.tga\" BORDER_COLOR 0.1 0.2 0.3 BACKGROUND_COLOR 0 0.25 0.5\r\n"
        "  VERTICES 3 0 0 1 0 0 1 END_OF_VERTICES END_OF_OBJECT\r\n"
        "OBJECT \"Sea2\" TEXTURE \"sea.tga\" BORDER_COLOR 0 0.25 0.5\r\n"
        "  VERTICES 3 0 0 2 0 0 2 END_OF_VERTICES END_OF_OBJECT\r\n"
        "END_OF_LIST_OF_2D_OBJECTS\r\n";
    TextLoader loader(text);
    ASSERT_EQ(shape.Load(loader), 0);
    EXPECT_EQ(shape.CreateShapeMaterial(1), 0);   // no material manager yet
    MeshManager meshes;
    shape.SetManagers(&meshes, &materials);
    EXPECT_EQ(shape.CreateShapeMaterial(0), 0);   // untextured
    EXPECT_EQ(shape.CreateShapeMaterial(3), 0);

    const int id = shape.CreateShapeMaterial(1);
    ASSERT_GT(id, 0);
    Material made(&textures);
    ASSERT_TRUE(materials.GetMaterial(made, id));
    EXPECT_EQ(made.name, "ShapeMat");
    ASSERT_EQ(made.stageCount, 1);
    EXPECT_EQ(made.Stage(0).fileName, "sea.tga");
    EXPECT_EQ(made.colour.x, 0.0f);
    EXPECT_EQ(made.colour.y, 0.25f);
    EXPECT_EQ(made.colour.z, 0.5f);
    EXPECT_EQ(made.colour.w, 1.0f);
    // The second object's background is its border colour, the same: the material is shared.
    EXPECT_EQ(shape.CreateShapeMaterial(2), id);
    EXPECT_EQ(materials.GetTextureCount(id), 1);
}
