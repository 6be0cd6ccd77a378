/*
 * Checks a lightmap calculator stage by stage: cutting meshes into groups of faces, sizing and
 * packing the groups into texture pages, lighting and shadow-testing samples, weighing the light
 * layers over the ambient, and writing TGA files. The smaller tests fill the calculator's fields
 * by hand and call one stage. The bake tests run Prepare on a test room, set the ambient and the
 * lights, call BakeCpu and read texels back through FloorValue. Shadow tests also hand over a tree
 * and its optimized meshes before the bake; the calculator keeps plain pointers to them, so those
 * scenes have to stay alive while it works.
 */
#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/core/math/PerlinNoise.h"
#include "libvorrel/render/images/LightMapTextures.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"
#include "tests/libvorrel/bsp/LightMapTestMeshes.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace bsptest;
using namespace lightmaptest;

namespace {

// Passes quality 3, the setting that keeps the given density, supersample and size; qualities 0 to
// 2 would replace them with presets. The scale is 100, so a density of 6 means 6 texels for every
// 100 units.
std::unique_ptr<LightMapBase> MakeCalculator(int density, int supersample, int maxSize, int colorMode = 1)
{
    return std::make_unique<LightMapBase>(100.0f, 3, colorMode, density, supersample, maxSize, uint8_t(1));
}

// Returns a raw pointer because AddLight takes ownership, even of a light it refuses. A caller
// that does not pass the light on has to delete it.
LightmapLight* Omni(const Vector3& at, float full, float end, float grey, bool shadows = false)
{
    auto* light = new LightmapLight;
    light->position[0] = at.x;
    light->position[1] = at.y;
    light->position[2] = at.z;
    light->color[0] = light->color[1] = light->color[2] = grey;
    light->fullRadius = full;
    light->endRadius = end;
    light->kind = LightmapLight::KIND_OMNI;
    light->shadows = shadows ? 1 : 0;
    return light;
}

}  // namespace

TEST(LightMapBase, QualityPresetsPickDensitySupersampleAndSize)
{
    struct Case { int quality, density, supersample, size; };
    // Each row is constructed with 7, 2 and 128. Rows 0 to 2 therefore show a preset overriding
    // those numbers, and row 3 shows them kept.
    const Case cases[] = {{0, 2, 1, 256}, {1, 6, 3, 512}, {2, 12, 3, 1024}, {3, 7, 2, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        LightMapBase calc(100.0f, c.quality, 1, 7, 2, 128, 1);
        EXPECT_EQ(calc.texelDensity, c.density);
        EXPECT_EQ(calc.supersample, c.supersample);
        EXPECT_EQ(calc.maxTextureSize, c.size);
    }
}

// A neighbour slot names the edge opposite a corner: slot 0 is (c1, c2), slot 1 is (c0, c2), which
// leaves (c0, c1) for slot 2. The value is the index of the face across that edge within the
// group, or -1 for none.
TEST(LightMapBase, EdgeNeighboursShareAGroupAndVertexNeighboursDoNot)
{
    TestMesh mesh;
    // Two triangles sharing the edge (1, 2), and a third touching them only at vertex 2.
    mesh.positions = {Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(0, 100, 0), Vector3(100, 100, 0),
                      Vector3(-100, 100, 0), Vector3(-100, 200, 0)};
    mesh.triangles = {0, 1, 2, 1, 3, 2, 2, 5, 4};
    mesh.lit = {1, 1, 1};
    auto calc = MakeCalculator(6, 3, 512);
    Prepare(*calc, {mesh}, 1);
    ASSERT_EQ(calc->groups.size(), 2u);
    const LightmapGroup& pair = *calc->groups[0];
    ASSERT_EQ(pair.faces.size(), 2u);
    EXPECT_EQ(pair.faces[0].neighbour[0], 1);   // edge (c1, c2) of triangle 0
    EXPECT_EQ(pair.faces[1].neighbour[1], 0);   // the same edge is (c0, c2) of triangle 1
    // With -1 as the lowest value, a sum of -2 means that both remaining slots are empty; the sum
    // of -3 below works the same way for three.
    EXPECT_EQ(pair.faces[0].neighbour[1] + pair.faces[0].neighbour[2], -2);
    EXPECT_EQ(calc->groups[1]->faces.size(), 1u);
    for (const LightmapFace& face : calc->groups[1]->faces)
        EXPECT_EQ(face.neighbour[0] + face.neighbour[1] + face.neighbour[2], -3);
    // A face 100 units wide at density 6, scale 100, supersample 3: (6 + 1) x 3.
    EXPECT_EQ(pair.width, 21);
    EXPECT_EQ(pair.height, 21);
    EXPECT_EQ(pair.planar, 1);
}

// The triangles all start at the centre vertex 0, so slot 0 is the rim edge and slots 1 and 2 are
// the spokes. The last triangle (0, 4, 1) shares the spoke (0, 1) with the first, which closes the
// ring.
TEST(LightMapBase, ClosedFanFormsOneGroupWithAllNeighboursLinked)
{
    TestMesh mesh;
    mesh.positions = {Vector3(0, 0, 0), Vector3(50, 0, 0), Vector3(0, 50, 0), Vector3(-50, 0, 0), Vector3(0, -50, 0)};
    mesh.triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
    mesh.lit = {1, 1, 1, 1};
    auto calc = MakeCalculator(6, 1, 256);
    Prepare(*calc, {mesh}, 1);
    ASSERT_EQ(calc->groups.size(), 1u);
    const LightmapGroup& fan = *calc->groups[0];
    ASSERT_EQ(fan.faces.size(), 4u);
    for (const LightmapFace& face : fan.faces) {
        SCOPED_TRACE(face.triangle);
        EXPECT_EQ(face.neighbour[0], -1);       // the rim
        EXPECT_NE(face.neighbour[1], -1);
        EXPECT_NE(face.neighbour[2], -1);
    }
    // Each corner of each face has to resolve to a vertex of the group, including the corners on
    // the spoke where the ring closes.
    for (int f = 0; f < 4; ++f)
        for (int corner = 0; corner < 3; ++corner)
            EXPECT_GE(calc->groups[0]->GetCornerVertex(f, corner), 0);
}

// Bins come in pairs per axis, the negative direction first: 0 and 1 for z, 3 for +y, 5 for +x. On
// a tie z wins over y and y over x. The third case has edges (10, 0, -10) and (0, 10, -10), whose
// cross product is (100, 100, 100), so it lands in bin 1. A zero normal lands there too.
TEST(LightMapBase, DominantAxisPicksTheBin)
{
    struct Case { Vector3 a, b, c; int bin; };
    const Case cases[] = {
        {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 10, 0), 1},       // +z
        {Vector3(0, 0, 0), Vector3(0, 10, 0), Vector3(10, 0, 0), 0},       // -z
        {Vector3(0, 0, 0), Vector3(10, 0, -10), Vector3(0, 10, -10), 1},   // |x| = |y| = |z|: a z bin
        {Vector3(0, 0, 0), Vector3(0, 0, 10), Vector3(10, -10, 1), 3},     // |x| = |y| > |z|: a y bin
        {Vector3(0, 0, 0), Vector3(0, 10, 0), Vector3(0, 0, 10), 5},       // +x
        {Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), 1},         // degenerate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bin);
        TestMesh mesh;
        mesh.Triangle(c.a, c.b, c.c);
        auto calc = MakeCalculator(6, 1, 256);
        Prepare(*calc, {mesh}, 0);
        // Six bins for the directions and a seventh for the unlit faces.
        ASSERT_EQ(calc->bins.size(), 7u);
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(calc->bins[b].groups.size(), b == c.bin ? 1u : 0u) << "bin " << b;
        EXPECT_EQ(calc->bins[6].groups.size(), 1u);   // the mesh's unlit group, empty
    }
}

// Unlit faces need no texels of their own, so the whole quad collapses onto one texel: size 1 x 1
// whatever the density and supersample, area 0, and each vertex at coordinate 0.
TEST(LightMapBase, AllUnlitMeshYieldsOneSingleTexelGroup)
{
    TestMesh mesh;
    mesh.Quad(Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(100, 100, 0), Vector3(0, 100, 0), false);
    auto calc = MakeCalculator(6, 3, 512);
    Prepare(*calc, {mesh}, 1);
    ASSERT_EQ(calc->groups.size(), 1u);
    const LightmapGroup& g = *calc->groups[0];
    EXPECT_EQ(g.planar, 0);
    EXPECT_EQ(g.width, 1);
    EXPECT_EQ(g.height, 1);
    EXPECT_EQ(g.area, 0);
    EXPECT_EQ(g.faces.size(), 2u);
    ASSERT_EQ(g.vertices.size(), 4u);
    for (const LightmapGroupVertex& v : g.vertices) {
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
    }
}

TEST(LightMapBase, WallsAreProjectedOntoTheirAxisPlane)
{
    TestMesh mesh;
    // A wall facing -x, 100 wide (y) and 50 high (z); a flat group of no width still gets one texel.
    mesh.Quad(Vector3(0, 0, 0), Vector3(0, 0, 50), Vector3(0, 100, 50), Vector3(0, 100, 0));
    auto calc = MakeCalculator(6, 3, 512);
    Prepare(*calc, {mesh}, 1);
    ASSERT_EQ(calc->groups.size(), 1u);
    const LightmapGroup& g = *calc->groups[0];
    // The test leaves open which side of the wall runs along the texture's width, so the sides are
    // compared as smaller and larger.
    const int w = std::min(g.width, g.height), h = std::max(g.width, g.height);
    // 50 units at density 6 and scale 100 make 3 texels, plus 1, times the supersample 3: 12. The
    // 100-unit side gives (6 + 1) x 3 = 21.
    EXPECT_EQ(w, (3 + 1) * 3);
    EXPECT_EQ(h, (6 + 1) * 3);
}

// SortGroupsForPacking first adds up the areas of each mesh's groups into meshArea and then sorts,
// so that the groups of one mesh stand next to each other for packing.
TEST(LightMapBase, PackingOrderKeepsMeshesTogetherLargestFirst)
{
    LightMapBase calc(100.0f, 3, 1, 1, 1, 64, 1);
    struct Row { int mesh, area, id; };
    // The totals are 30 + 10 for mesh 0, 10 + 20 + 10 for mesh 1 and 40 for mesh 2, which takes
    // the total out of the decision. Ids 0 and 5 are equal in mesh and area and leave the id as
    // the last tie-break.
    const Row rows[] = {{1, 10, 0}, {0, 30, 1}, {2, 40, 2}, {1, 20, 3}, {0, 10, 4}, {1, 10, 5}};
    for (const Row& s : rows) {
        auto g = std::make_unique<LightmapGroup>();
        g->mesh = s.mesh;
        g->area = s.area;
        g->id = s.id;
        calc.groups.push_back(std::move(g));
    }
    calc.SortGroupsForPacking();
    // Meshes 0, 1 and 2 all total 40: the smaller mesh index first, then larger area, then id.
    const int expected[] = {1, 4, 3, 0, 5, 2};
    for (size_t i = 0; i < calc.groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calc.groups[i]->id, expected[i]);
        EXPECT_EQ(calc.groups[i]->meshArea, 40);
    }
}

// A node is a rectangle of the page. Insert writes the position it found into the group's x and y,
// and usedArea of the root adds up the areas of the groups placed.
TEST(LightmapPackNode, PlacesBesideAndTakesExactLeaves)
{
    LightmapPackNode root;
    root.Init(0, 0, 96, 96);
    LightmapGroup a, b, c;
    a.width = a.height = 21;
    a.area = 441;
    b.width = 21;
    b.height = 14;
    b.area = 294;
    ASSERT_TRUE(root.Insert(&a));
    ASSERT_TRUE(root.Insert(&b));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 21);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(root.usedArea, 441 + 294);

    // Taken back in placement order, the page is empty again.
    EXPECT_TRUE(root.Remove(&a));
    EXPECT_EQ(root.usedArea, 0);
    EXPECT_EQ(root.maxFreeArea, 96 * 96);
    EXPECT_EQ(root.left, nullptr);

    // The leaf has exactly the size of b, so it takes the group without splitting: left stays
    // null, item points at the group, and the group gets the leaf's own origin (4, 5).
    LightmapPackNode exact;
    exact.Init(4, 5, 21, 14);
    ASSERT_TRUE(exact.Insert(&b));
    EXPECT_EQ(exact.left, nullptr);
    EXPECT_EQ(exact.item, &b);
    EXPECT_EQ(b.x, 4);
    EXPECT_EQ(b.y, 5);
    // With an area of 0 no comparison of areas could turn this group away, so the refusal has to
    // come from the leaf being occupied.
    c.width = c.height = 1;
    c.area = 0;
    EXPECT_FALSE(exact.Insert(&c));   // a full leaf takes nothing more
}

TEST(LightmapPackNode, RandomGroupsNeverOverlapAndStayInside)
{
    LightmapPackNode root;
    root.Init(0, 0, 128, 96);
    std::vector<LightmapGroup> groups(200);
    // A fixed seed makes the sizes the same on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator on wrapping 32-bit arithmetic. It uses the upper 16 bits
    // because the low bits of such a generator repeat after short periods. The result lies in
    // 1..range, so no group has a zero side.
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range)) + 1;
    };
    std::vector<const LightmapGroup*> placed;
    for (LightmapGroup& g : groups) {
        g.width = next(24);
        g.height = next(24);
        g.area = g.width * g.height;
        // Sides average 12.5, so 200 groups need about 31000 texels while the page has 128 x 96 =
        // 12288. Many inserts fail by design, and only the groups that were placed have a position
        // to check.
        if (root.Insert(&g))
            placed.push_back(&g);
    }
    // Guards the loops below, which would pass without checking anything if hardly a group had
    // been placed.
    ASSERT_GT(placed.size(), 10u);
    for (size_t i = 0; i < placed.size(); ++i) {
        const LightmapGroup& a = *placed[i];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, 128);
        EXPECT_LE(a.y + a.height, 96);
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const LightmapGroup& b = *placed[j];
            // Rectangles are half-open, so two groups that share a border count as apart: one of
            // width 21 at x = 0 allows a neighbour at x = 21.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

TEST(LightMapBase, LastPageShrinksToTheFirstCandidateThatHoldsItsGroups)
{
    // Mesh 0 fills a 256 x 256 page; mesh 1 (60 x 60) opens a second page that shrinks to 64 x 64.
    LightMapBase calc(100.0f, 3, 1, 1, 1, 256, 1);
    calc.textureWidth = calc.textureHeight = 256;
    calc.baseName = "room_0";
    // The profile has to be selected before AllocateTextures, which stores the new texture ids in
    // it and puts its name into the texture names.
    calc.SelectProfile("day");
    const int sizes[2][2] = {{256, 256}, {60, 60}};
    for (int m = 0; m < 2; ++m) {
        auto g = std::make_unique<LightmapGroup>();
        g->mesh = m;
        g->width = sizes[m][0];
        g->height = sizes[m][1];
        g->area = g->width * g->height;
        g->id = m;
        // The tuple is a vertex number and the point's position within the group. AllocateTextures
        // turns that position into a texture coordinate, checked at the end of the test.
        g->vertices.push_back({0, 0.0f, 0.0f});
        calc.groups.push_back(std::move(g));
        // One record per mesh and a one-to-one mapping onto the records, set up by hand because
        // Prepare is not run here.
        calc.lightmapMeshes.emplace_back();
        calc.meshToLightmap.push_back(m);
    }
    calc.AllocateTextures();
    EXPECT_EQ(calc.textureCount, 2);
    ASSERT_EQ(calc.profiles[0].textureIds.size(), 2u);
    const LightmapImage& first = calc.lightmapImages[calc.profiles[0].textureIds[0]];
    const LightmapImage& second = calc.lightmapImages[calc.profiles[0].textureIds[1]];
    EXPECT_EQ(first.width, 256);
    EXPECT_EQ(second.width, 64);
    EXPECT_EQ(second.height, 64);
    EXPECT_EQ(first.name, "room_0-day_0.tga");
    EXPECT_EQ(second.name, "room_0-day_1.tga");
    EXPECT_EQ(calc.lightmapMeshes[0].textureIndex, 0);
    EXPECT_EQ(calc.lightmapMeshes[1].textureIndex, 1);
    // Texture coordinates: the group's first point lands on the centre of its first texel.
    EXPECT_FLOAT_EQ(calc.groups[1]->vertices[0].u, 0.5f / 64.0f);

    LightMapTextures lookup;
    calc.FillLightMapTextures(lookup);
    // The lookup goes from the mesh number to the texture id in the selected profile, so mesh 1
    // must lead to the second page.
    EXPECT_EQ(GetLightmapTexture(lookup, 1), calc.profiles[0].textureIds[1]);
}

// The groups of a mesh have to share one texture. Each 30 x 30 group would fit a 32 x 32 page
// alone, but two need 1800 texels of the 1024 there, so the mesh ends with texture index -1.
TEST(LightMapBase, MeshTooLargeForAPageGetsNoTexture)
{
    LightMapBase calc(100.0f, 3, 1, 1, 1, 32, 1);
    calc.textureWidth = calc.textureHeight = 32;
    for (int i = 0; i < 2; ++i) {
        auto g = std::make_unique<LightmapGroup>();
        g->mesh = 0;
        g->width = 30;
        g->height = 30;
        g->area = 900;
        g->id = i;
        calc.groups.push_back(std::move(g));
    }
    calc.lightmapMeshes.emplace_back();
    calc.meshToLightmap.push_back(0);
    calc.AllocateTextures();
    EXPECT_EQ(calc.lightmapMeshes[0].textureIndex, -1);
}

// The name is built as base, profile and texture number. Slashes, backslashes and double dots are
// dropped from both parts, so "../maps/room" becomes "mapsroom" and the profile becomes "day", and
// the file cannot land in another directory.
TEST(LightMapBase, NamesLoseSeparatorsAndParentSteps)
{
    LightMapBase calc(100.0f, 3, 1, 1, 1, 32, 1);
    calc.baseName = "../maps/room";
    EXPECT_EQ(calc.FormatTextureName(32, 32, "d\\a..y", 2), "mapsroom-day_2.tga");
    // With sizeInNames set, width and height are inserted between the base name and the profile.
    calc.sizeInNames = 1;
    EXPECT_EQ(calc.FormatTextureName(64, 32, "day", 0), "mapsroom-64x32-day_0.tga");
}

TEST(LightMapBase, RasterHelpers)
{
    const float a[2] = {0, 0}, b[2] = {10, 0};
    struct Case { float px, py, ex, ey; };
    // The projection onto the segment is clamped to its ends: p = (5, 3) gives the parameter 0.5,
    // (-4, 1) gives -0.4 and is held at the first end, (14, -2) gives 1.4 and is held at the
    // second.
    const Case cases[] = {{5, 3, 5, 0}, {-4, 1, 0, 0}, {14, -2, 10, 0}};
    for (const Case& c : cases) {
        const float p[2] = {c.px, c.py};
        float out[2];
        LightMapBase::ClosestPointOnSegment2D(p, a, b, out);
        EXPECT_FLOAT_EQ(out[0], c.ex);
        EXPECT_FLOAT_EQ(out[1], c.ey);
    }

    // The sample (0.25, 0.5) in texture space has the corner weights 0.25, 0.25 and 0.5, so x =
    // 0.25 x 10 = 2.5 and y = 0.5 x 20 = 10.
    const float tex[6] = {0, 0, 1, 0, 0, 1};
    const Vector3 pos[3] = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 20, 0)};
    const Vector3 nrm[3] = {Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)};
    Vector3 p, n;
    LightMapBase::InterpolatePositionNormal(tex, pos, nrm, 0.25f, 0.5f, p, n);
    EXPECT_FLOAT_EQ(p.x, 2.5f);
    EXPECT_FLOAT_EQ(p.y, 10.0f);
    EXPECT_FLOAT_EQ(n.z, 1.0f);

    // 3 x 3 grey grid: only the centre and the top right texel are covered.
    const uint8_t grey[9] = {0, 0, 90, 0, 30, 0, 0, 0, 0};
    // The mask has one bit per texel, row by row: bit 4 is row 1, column 1 and bit 2 is row 0,
    // column 2.
    const uint32_t mask[1] = {(1u << 4) | (1u << 2)};
    // The texel is given row first. Row 0, column 1 touches both covered texels, so the result is
    // the mean (90 + 30) / 2 = 60. Row 2, column 0 in the next check is the bottom left corner,
    // which touches only the centre.
    EXPECT_EQ(LightMapBase::DilateTexel(grey, mask, 3, 3, 0, 1, 1), 60u);   // both neighbours
    EXPECT_EQ(LightMapBase::DilateTexel(grey, mask, 3, 3, 2, 0, 1), 30u);   // corner: centre only
    // With no covered neighbour there is nothing to average, and the result has to be 0 rather
    // than a division by zero.
    const uint32_t none[1] = {0};
    EXPECT_EQ(LightMapBase::DilateTexel(grey, none, 3, 3, 0, 0, 1), 0u);
    // A 16-bit texel is stored low byte first. Texel 1 has texel 0 as its single neighbour and
    // must get its value back without loss.
    const uint8_t packed[4] = {0xFE, 0xFF, 0, 0};   // texel 0 = 0xFFFE
    const uint32_t first[1] = {1u};
    EXPECT_EQ(LightMapBase::DilateTexel(packed, first, 2, 1, 0, 1, 2), 0xFFFEu);
}

TEST(LightMapBase, OmniAndSpotTerms)
{
    auto calc = MakeCalculator(6, 1, 64);
    calc->AddLight(Omni(Vector3(0, 0, 200), 100, 300, 1.0f), 0);
    uint8_t out = 0;
    const Vector3 up(0, 0, 1);
    // The light fades linearly from the full to the end radius: (300 - 200) / (300 - 100) = 0.5,
    // and 127.5 is cut to 127.
    calc->LightTexel(&out, Vector3(0, 0, 0), up);   // distance 200: half
    EXPECT_EQ(out, 127);
    calc->LightTexel(&out, Vector3(0, 0, -101), up);   // beyond the end radius
    EXPECT_EQ(out, 0);
    calc->LightTexel(&out, Vector3(0, 0, 150), Vector3(0, 0, -1));   // facing away
    EXPECT_EQ(out, 0);
    // LightTexel adds up the lights in the lists, so the omni light has to go before the spot is
    // measured.
    calc->ClearLights(1);

    auto* spot = new LightmapLight;
    spot->kind = LightmapLight::KIND_SPOT;
    spot->position[2] = 100;
    spot->direction[0] = 0;
    spot->direction[1] = 0;
    spot->direction[2] = -1;
    spot->cutoff = 30;
    spot->cutoff2 = 40;
    // Radii far beyond the scene keep the distance term at 1, so the readings below show the cone
    // alone.
    spot->fullRadius = 1000;
    spot->endRadius = 2000;
    spot->color[0] = spot->color[1] = spot->color[2] = 1.0f;
    calc->AddLight(spot, 0);
    // 35 degrees off the axis with the surface turned to face the light: cone factor 0.5.
    const float angle = 35.0f * 3.14159265f / 180.0f;
    // The light is 100 above the floor, so a point 100 x tan(35 degrees) = 70 to the side is seen
    // 35 degrees off the axis. That is midway between the cutoffs 30 and 40.
    const Vector3 at(100 * std::tan(angle), 0, 0);
    // Using the direction to the light as the surface normal makes the angle term 1, which leaves
    // only the cone factor.
    Vector3 toLight(-at.x, 0, 100);
    toLight.Normalize();
    calc->LightTexel(&out, at, toLight);
    EXPECT_NEAR(out, 127, 1);
    const float beyond = 41.0f * 3.14159265f / 180.0f;
    calc->LightTexel(&out, Vector3(100 * std::tan(beyond), 0, 0), up);
    EXPECT_EQ(out, 0);
}

// LightTexel adds the lights and clamps, while LightTexelTraced lets each light fill a share of
// what is left up to 255. The two calls take the normal with opposite signs at the same sample: up
// for the plain one, down for the traced one.
TEST(LightMapBase, PlainAndTracedSumsOfTwoLights)
{
    auto calc = MakeCalculator(6, 1, 64);
    calc->AddLight(Omni(Vector3(0, 0, 10), 100, 200, 0.6f), 0);
    // Placed half a unit higher because AddLight would drop a light equal to the first one.
    calc->AddLight(Omni(Vector3(0, 0, 10.5f), 100, 200, 0.6f), 0);
    uint8_t out = 0;
    calc->LightTexel(&out, Vector3(0, 0, 0), Vector3(0, 0, 1));
    EXPECT_EQ(out, 255);   // 153 + 153, clamped
    // One work entry per light, in the order of the light list. A light whose reachesFace is 0 is
    // skipped, as the last check shows.
    std::vector<LightmapLightWork> work(2);
    work[0].reachesFace = work[1].reachesFace = 1;
    calc->LightTexelTraced(&out, Vector3(0, 0, 0), Vector3(0, 0, -1), work, 0);
    EXPECT_EQ(out, 214);   // 153, then 153 + 102 x 0.6
    work[1].reachesFace = 0;
    calc->LightTexelTraced(&out, Vector3(0, 0, 0), Vector3(0, 0, -1), work, 0);
    EXPECT_EQ(out, 153);
}

// Channels are scaled by 255 and cut, not rounded, so 0.5 gives 127, and the grey value is the
// mean of the three.
TEST(LightMapBase, AmbientIsClampedAndGreyIsTheMean)
{
    LightMapBase calc(100.0f, 0, 3, 0, 0, 0, 1);
    const float rgb[3] = {1.0f, 0.5f, 0.0f};
    calc.SetAmbient(rgb);
    EXPECT_EQ(calc.ambientRed, 255);
    EXPECT_EQ(calc.ambientGreen, 127);
    EXPECT_EQ(calc.ambientBlue, 0);
    EXPECT_EQ(calc.ambientGrey, 127);
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so the clamp has
    // to come before the conversion. NaN ends at 0.
    const float wild[3] = {3.0f, -2.0f, NAN};
    calc.SetAmbient(wild);
    EXPECT_EQ(calc.ambientRed, 255);
    EXPECT_EQ(calc.ambientGreen, 0);
    EXPECT_EQ(calc.ambientBlue, 0);
}

// lightListCount is the highest list used plus one. AddLight refuses the indices -1 and 4 and
// frees the light in that case, as it does with a duplicate, so the caller never deletes a light
// after the call.
TEST(LightMapBase, AddLightKeepsOneOfEqualLightsAndFreesRefusedOnes)
{
    LightMapBase calc(100.0f, 0, 1, 0, 0, 0, 1);
    calc.AddLight(Omni(Vector3(1, 2, 3), 10, 20, 1.0f), 0);
    calc.AddLight(Omni(Vector3(1, 2, 3.000001f), 10, 20, 1.0f), 0);   // equal within 1e-5
    EXPECT_EQ(calc.lightLists[0].size(), 1u);
    EXPECT_EQ(calc.lightListCount, 1);
    calc.AddLight(Omni(Vector3(1, 2, 3), 10, 20, 1.0f), 1);
    EXPECT_EQ(calc.lightListCount, 2);
    calc.AddLight(Omni(Vector3(1, 2, 3), 10, 20, 1.0f), 4);    // refused: freed, not listed
    calc.AddLight(Omni(Vector3(1, 2, 3), 10, 20, 1.0f), -1);
    EXPECT_EQ(calc.lightListCount, 2);
    auto* spot = Omni(Vector3(0, 0, 0), 1, 2, 1.0f);
    // The direction (3, 0, 4) has length 5 and is stored as (0.6, 0, 0.8). The light still has the
    // omni kind from the helper, so the normalizing does not depend on the kind.
    spot->direction[0] = 3;
    spot->direction[1] = 0;
    spot->direction[2] = 4;
    calc.AddLight(spot, 2);
    EXPECT_FLOAT_EQ(calc.lightLists[2][0]->direction[0], 0.6f);
    EXPECT_FLOAT_EQ(calc.lightLists[2][0]->direction[2], 0.8f);
    // Clearing empties the lists but leaves lightListCount at 3.
    calc.ClearLights(1);
    EXPECT_TRUE(calc.lightLists[0].empty());
    EXPECT_EQ(calc.lightListCount, 3);
}

namespace {

// A calculator with one 4 x 4 texture used by record 0 and grey layers for lists 0 and 1.
std::unique_ptr<LightMapBase> ComposeFixture(int colorMode)
{
    auto calc = MakeCalculator(1, 1, 4, colorMode);
    calc->SelectProfile("day");
    calc->profiles[0].textureIds.push_back(calc->CreateLightmapImage("t", 4, 4));
    calc->textureCount = 1;
    LightmapMeshRecord record;
    record.textureIndex = 0;
    // The colour mode doubles as the number of bytes per texel here: 1 is grey, 2 a packed 16-bit
    // texel.
    const int bytes = colorMode;
    record.lightData[0] = std::make_shared<std::vector<uint8_t>>(16 * bytes, 200);
    // The rectangle's corners are inclusive, so 0..3 covers all 4 texels of a row. A layer holds
    // only its rectangle: list 0 has 16 texels, list 1 with 1..2 has 4.
    record.x2[0] = record.y2[0] = 3;
    // List 1 covers only the 2 x 2 block at (1, 1).
    record.lightData[1] = std::make_shared<std::vector<uint8_t>>(4 * bytes, 100);
    record.x1[1] = record.y1[1] = 1;
    record.x2[1] = record.y2[1] = 2;
    calc->lightmapMeshes.push_back(std::move(record));
    // Set by hand because the layers are filled without adding lights; it tells the compose step
    // how many lists to look at.
    calc->lightListCount = 2;
    // The extra 0.001 keeps the product with 255 just above 40, so that cutting off the fraction
    // cannot give 39.
    const float ambient[3] = {40.0f / 255.0f + 0.001f, 40.0f / 255.0f + 0.001f, 40.0f / 255.0f + 0.001f};
    calc->SetAmbient(ambient);
    return calc;
}

}  // namespace

TEST(LightMapBase, ComposeWeighsListsOverTheAmbient)
{
    auto calc = ComposeFixture(1);
    // One factor per light list. List 1 counts half, so its 100 adds 50 inside its block.
    calc->ComposeTextures(1.0f, 0.5f, 1.0f, 1.0f);
    const LightmapImage& image = calc->lightmapImages[0];
    EXPECT_EQ(image.pixels[0], 240);            // 40 + 200
    EXPECT_EQ(image.pixels[1 * 4 + 1], 255);    // 40 + 200 + 50
    // The dirty rectangle reaches to x = 4 after a full redraw and is reset to 0 by a call that
    // draws nothing.
    EXPECT_EQ(image.dirty[2], 4);

    // The same factors again: nothing is redrawn.
    calc->lightmapImages[0].pixels[0] = 7;
    calc->ComposeTextures(1.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(image.pixels[0], 7);
    EXPECT_EQ(image.dirty[2], 0);

    // Only list 0 changes to 0: its rectangle is redrawn from all lists, with the noise taken off.
    calc->noise = std::make_unique<PerlinNoise>();
    // One noise byte per texel, zero except at (2, 2). That texel lies inside list 1's block and
    // ends at 40 + 100 x 0.5 - 30 = 60.
    calc->lightmapMeshes[0].noiseData = std::make_shared<std::vector<uint8_t>>(16, 0);
    (*calc->lightmapMeshes[0].noiseData)[2 * 4 + 2] = 30;
    calc->ComposeTextures(0.0f, 0.5f, 1.0f, 1.0f);
    // The ambient alone, which also shows that the 7 planted above has been overwritten.
    EXPECT_EQ(image.pixels[0], 40);
    EXPECT_EQ(image.pixels[1 * 4 + 1], 90);     // 40 + 100 x 0.5
    EXPECT_EQ(image.pixels[2 * 4 + 2], 60);     // less the noise
}

TEST(LightMapBase, ComposeUnpacksSixteenBitLayers)
{
    auto calc = ComposeFixture(2);
    std::vector<uint8_t>& layer = *calc->lightmapMeshes[0].lightData[0];
    // Fills the layer with 0xFFFE, low byte first: all five bits of each channel set and the
    // lowest bit clear.
    for (size_t i = 0; i < layer.size(); i += 2) {
        layer[i] = 0xFE;
        layer[i + 1] = 0xFF;
    }
    // A list without a layer is left out of the sum, so the result comes from list 0 alone.
    calc->lightmapMeshes[0].lightData[1].reset();
    const float black[3] = {0, 0, 0};
    calc->SetAmbient(black);
    calc->ComposeTextures(1.0f, 1.0f, 1.0f, 1.0f);
    const std::vector<uint8_t>& pixels = calc->lightmapImages[0].pixels;
    // Each channel unpacks to 31 x 8 = 248. Packing gives 0xF800 for red, 31 << 6 = 0x07C0 for
    // green and 248 >> 2 = 0x003E for blue, together 0xFFFE again.
    const int texel = pixels[0] | (pixels[1] << 8);
    // (248, 248, 248) packed again.
    EXPECT_EQ(texel, ((248 & 0xF8) << 8) | ((248 / 8) << 6) | (248 >> 2));
    EXPECT_EQ(texel & 1, 0);
}

namespace {

// The composed value (grey, or one colour channel) at a floor point; the floor group's coordinates
// are linear in x and y.
int FloorValue(const LightMapBase& calc, float x, float y, int channel = 0)
{
    const LightmapMeshRecord& record = calc.lightmapMeshes[0];
    const float u0 = record.texCoords[0], v0 = record.texCoords[1];   // (-100, -100)
    const float u2 = record.texCoords[4], v2 = record.texCoords[5];   // (100, 100)
    // Interpolates between two opposite corners of the floor: x = 0 is halfway from u0 to u2, x =
    // -90 a twentieth of the way.
    const float u = u0 + (x + 100) / 200 * (u2 - u0);
    const float v = v0 + (y + 100) / 200 * (v2 - v0);
    const int id = calc.GetTextureId(0);
    const LightmapImage& image = calc.lightmapImages[id];
    // A coordinate of 1 would give the column just past the last one, so the index is held inside
    // the image.
    const int tx = std::clamp(static_cast<int>(u * image.width), 0, image.width - 1);
    const int ty = std::clamp(static_cast<int>(v * image.height), 0, image.height - 1);
    return image.pixels[(static_cast<size_t>(ty) * image.width + tx) * image.bytesPerTexel + channel];
}

}  // namespace

TEST(LightMapBase, CpuBakeLightsTexelsNearTheLightMore)
{
    auto calc = MakeCalculator(8, 2, 64);
    // Prepare without a stage number goes on to packing and allocating the textures, which the
    // bake below needs.
    Prepare(*calc, Room());
    for (const LightmapMeshRecord& record : calc->lightmapMeshes)
        for (float t : record.texCoords) {
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, 1.0f);
        }
    const float ambient[3] = {0.1f, 0.1f, 0.1f};
    calc->SetAmbient(ambient);
    calc->AddLight(Omni(Vector3(0, 0, 60), 50, 400, 1.0f), 0);
    calc->BakeCpu();
    // The centre is 60 from the light, while the corner at (-90, -90) is about 141 away and sees
    // it at a flatter angle.
    const int centre = FloorValue(*calc, 0, 0);
    const int corner = FloorValue(*calc, -90, -90);
    EXPECT_GT(centre, corner);
    // An ambient of 0.1 is stored as 25, so a higher value proves that the light arrives here too.
    EXPECT_GT(corner, 25);   // more than the ambient alone
    // The wall takes light too.
    const LightmapImage& image = calc->lightmapImages[calc->GetTextureId(1)];
    EXPECT_GT(*std::max_element(image.pixels.begin(), image.pixels.end()), 25);
}

TEST(LightMapBase, CpuBakeWithoutShadowsCountsTheAmbientOnce)
{
    auto calc = MakeCalculator(8, 2, 64);
    Prepare(*calc, Room());
    const float ambient[3] = {0.1f, 0.1f, 0.1f};
    calc->SetAmbient(ambient);
    // The end radius is 40 and the point (80, 80) is over 226 away, so it must show exactly the
    // ambient; adding the ambient once per pass or list would show up as a larger value.
    calc->AddLight(Omni(Vector3(-80, -80, 10), 10, 40, 1.0f), 0);
    calc->BakeCpu();
    EXPECT_EQ(FloorValue(*calc, 80, 80), calc->ambientGrey);   // beyond the light's reach
    EXPECT_GT(FloorValue(*calc, -80, -80), calc->ambientGrey + 40);
}

namespace {

// A shadow scene: a slab under the room built into a tree, and one optimized mesh with a square
// lid 60 units over the floor at x 30..90, y -30..30, stored in the empty cell above the slab. A
// textured lid carries first texture coordinates 0..uvScale over the square.
struct ShadowScene
{
    BSPTree tree;
    MeshBase mesh;
    std::vector<OptimizedMeshEntry> meshes;

    explicit ShadowScene(bool textured = false, float uvScale = 1.0f)
    {
        std::vector<BSPBuildPolygon> faces;
        // The slab lies well below the floor. It only gives the tree planes to split on and an
        // empty cell above, where the lid's triangles are stored.
        AddBoxFaces(tree, Vector3(-300, -300, -50), Vector3(300, 300, -40), true, faces);
        tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
        const int layout[VC_COUNT] = {3, textured ? 2 : 0, 0, 0, 0, 0, 0};
        mesh.SetVertexType(layout);
        const Vector3 corners[4] = {Vector3(30, -30, 30), Vector3(90, -30, 30), Vector3(90, 30, 30),
                                    Vector3(30, 30, 30)};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            // An untextured vertex has three floats, and the last two of the array then go unused.
            const float v[5] = {corners[k].x, corners[k].y, corners[k].z, uv[k][0] * uvScale, uv[k][1] * uvScale};
            mesh.AppendVertex(v);
        }
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = 2;
        group.Resize(6);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            group.SetIndex(i, indices[i]);
        mesh.SetGroupMove(group, 0);
        BSPNode* leaf = const_cast<BSPNode*>(FindLeaf(tree, Vector3(60, 0, 30)));
        // Two surfaces, one per triangle of the lid, whose indices start at 0 and 3.
        for (uint32_t t = 0; t < 2; ++t) {
            BSPSurface surface;
            surface.mesh = 0;
            surface.firstIndex = t * 3;
            surface.indexCount = 3;
            leaf->surfaces.push_back(std::move(surface));
        }
        OptimizedMeshEntry entry;
        // Points at this object's own member, so a ShadowScene must not be copied or moved: the
        // copy's entry would still refer to the original mesh.
        entry.mesh = &mesh;
        meshes.push_back(std::move(entry));
    }
};

}  // namespace

TEST(LightMapBase, TracedBakeLeavesTexelsBehindAnOccluderAtTheAmbient)
{
    // Declared before the calculator and so destroyed after it, which keeps the stored pointers
    // valid throughout.
    ShadowScene scene;
    auto calc = MakeCalculator(8, 2, 64);
    Prepare(*calc, Room());
    calc->shadowTrees.push_back(&scene.tree);
    calc->occluderMeshes = &scene.meshes;
    const float ambient[3] = {0.1f, 0.1f, 0.1f};
    calc->SetAmbient(ambient);
    calc->AddLight(Omni(Vector3(0, 0, 100), 50, 500, 1.0f, true), 0);
    calc->BakeCpu();
    // The ray from (60, 0, 0) to the light crosses z = 30 at x = 42: under the lid.
    EXPECT_EQ(FloorValue(*calc, 60, 0), calc->ambientGrey);
    EXPECT_GT(FloorValue(*calc, -60, 0), calc->ambientGrey + 40);
    // The ray from (60, 60, 0) passes z = 30 at (42, 42), outside the lid's y range -30..30.
    EXPECT_GT(FloorValue(*calc, 60, 60), calc->ambientGrey + 40);   // beside the lid

    // The same light without shadows lights the texel under the lid like its mirror image.
    calc->ClearLights(1);
    // The same position and radii with shadows off. The difference to the first bake can only come
    // from the occluder test.
    calc->AddLight(Omni(Vector3(0, 0, 100), 50, 500, 1.0f, false), 0);
    calc->BakeCpu();
    // Texel centres need not lie at exactly mirrored points, hence a small tolerance.
    EXPECT_NEAR(FloorValue(*calc, 60, 0), FloorValue(*calc, -60, 0), 3);
}

namespace {

constexpr int TEXEL_TYPE = 0x1401;        // GL_UNSIGNED_BYTE
constexpr int TEXEL_FORMAT = 0x1908;      // GL_RGBA
constexpr int TEXEL_INTERNAL = 0x8058;    // GL_RGBA8

// The lid of a shadow scene drawn with a material whose one texture, a 4 x 4 image with or without
// mipmaps, holds one colour and alpha in every texel. With repeat the stage repeats the texture,
// which the lid's coordinates (0..uvScale) span uvScale times.
struct TexturedLid
{
    ModelMaterials materials;
    ShadowScene scene;
    int material = -1;

    // Builds the material first and then links it to the lid through the mesh entry's materialId,
    // which is how the shadow test gets from a hit triangle to its texture.
    TexturedLid(bool alphaTest, int blendMode, const uint8_t rgba[4], bool mipmaps, bool repeat = false,
                float uvScale = 1.0f)
        : scene(true, uvScale)
    {
        Material m(&materials.textures);
        m.name = "lid";
        TextureDesc& stage = m.Stage(0);
        stage.fileName = "lid_texture";
        stage.mipmaps = mipmaps;
        stage.sampler.wrapS = stage.sampler.wrapT = repeat ? 1 : 0;
        stage.image = std::make_unique<RawImageBase>();
        stage.image->Create(4, 4, 4, 4, false, TEXEL_TYPE, 0, TEXEL_FORMAT, TEXEL_INTERNAL, false, false, false);
        for (int i = 0; i < 16; ++i)
            std::copy(rgba, rgba + 4, stage.image->GetPixels() + i * 4);
        m.stageCount = 1;
        m.alphaTest = alphaTest ? 1 : 0;
        m.blendMode = blendMode;
        material = materials.materials.CreateMaterial(m, true);
        // The reference taken here is given back in the destructor, whose body runs while the
        // materials member still exists.
        materials.materials.AddRef(material);
        scene.meshes[0].materialId = material;
    }
    ~TexturedLid() { materials.materials.Release(material, false); }

    RawImageBase* Image()
    {
        return materials.textures.GetTextureImage(materials.materials.GetTextureIndex(material, 0));
    }

    // Bakes the room on the CPU under a shadow-casting light over the centre, the lid as occluder.
    void Bake(LightMapBase& calc)
    {
        // Prepare comes first because it builds the groups and textures. The pointers set after it
        // refer to this lid, so the lid has to outlive the bake.
        Prepare(calc, Room());
        calc.shadowTrees.push_back(&scene.tree);
        calc.occluderMeshes = &scene.meshes;
        calc.materials = &materials.materials;
        calc.textureManager = &materials.textures;
        const float ambient[3] = {0.1f, 0.1f, 0.1f};
        calc.SetAmbient(ambient);
        calc.AddLight(Omni(Vector3(0, 0, 100), 50, 500, 1.0f, true), 0);
        calc.BakeCpu();
    }
};

}  // namespace

// The light reaching (60, 0) through the lid is compared with the light at its mirror point (-60,
// 0), with the ambient taken off both. Each case runs with and without mipmaps and has to give the
// same share.
TEST(LightMapBase, OccluderTexturesBlockAndTintTheLightWithOrWithoutMipmaps)
{
    // share: the part of the light that the texel under the lid gets, against its mirror image
    // beside the light, channel by channel (grey mode has one channel).
    struct Case
    {
        const char* what;
        int colorMode;
        bool alphaTest;
        int blendMode;
        uint8_t rgba[4];
        float share[3];
    };
    // The alpha test blocks from 128 upwards and passes 127. At alpha 128 a blended texel tints: a
    // channel keeps about 1 - a + a x c, so red passes whole and green and blue at half. Full
    // alpha blocks outright, even for white, and an alpha test combined with blending blocks like
    // the alpha test alone.
    const Case cases[] = {
        {"alpha-tested, opaque", 1, true, BM_NONE, {255, 255, 255, 255}, {0.0f}},
        {"alpha-tested, alpha 128", 1, true, BM_NONE, {255, 255, 255, 128}, {0.0f}},
        {"alpha-tested, alpha 127", 1, true, BM_NONE, {255, 255, 255, 127}, {1.0f}},
        {"blended, alpha 1", 1, false, BM_DEFAULT, {255, 255, 255, 255}, {0.0f}},
        {"blended, alpha 0", 1, false, BM_DEFAULT, {0, 0, 0, 0}, {1.0f}},
        {"blended black, alpha 0.5", 1, false, BM_DEFAULT, {0, 0, 0, 128}, {0.5f}},
        {"blended red, alpha 0.5, colour", 3, false, BM_DEFAULT, {255, 0, 0, 128}, {1.0f, 0.5f, 0.5f}},
        {"alpha-tested and blended, alpha 0.5", 1, true, BM_DEFAULT, {0, 0, 0, 128}, {0.0f}},
        {"screen-blended casts no shadow", 1, false, BM_SCREEN, {255, 255, 255, 255}, {1.0f}},
    };
    for (const Case& c : cases) {
        for (bool mipmaps : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (mipmaps ? ", mipmaps" : ", no mipmaps"));
            TexturedLid lid(c.alphaTest, c.blendMode, c.rgba, mipmaps);
            const RawImageBase* image = lid.Image();
            ASSERT_TRUE(image && image->GetPixels());
            ASSERT_EQ(image->GetLevels().empty(), !mipmaps);   // without mipmaps no level table
            auto calc = MakeCalculator(8, 2, 64, c.colorMode);
            lid.Bake(*calc);
            const int channels = c.colorMode == 1 ? 1 : 3;
            // In grey mode the only channel is compared with the grey ambient; the other two
            // entries are then not read.
            const int ambient[3] = {c.colorMode == 1 ? calc->ambientGrey : calc->ambientRed, calc->ambientGreen,
                                    calc->ambientBlue};
            for (int ch = 0; ch < channels; ++ch) {
                SCOPED_TRACE(ch);
                // The ray from (60, 0, 0) to the light crosses the lid; (-60, 0, 0) is lit freely.
                const int under = FloorValue(*calc, 60, 0, ch) - ambient[ch];
                const int free = FloorValue(*calc, -60, 0, ch) - ambient[ch];
                // Without enough light at the free point the tolerance of 3 could hide a wrong
                // share.
                ASSERT_GT(free, 40);
                EXPECT_NEAR(under, c.share[ch] * free, 3.0f);
            }
        }
    }
}

TEST(LightMapBase, OccluderTexelsAreReadByPixelTypeFormatAndWrap)
{
    // The lid's first triangle has coordinates (0, 0), (2, 0), (2, 2): a hit at weight b towards
    // its second corner reads u = 2b, v = 0 in a 4 x 1 image, texel floor(4u + 0.5).
    constexpr int RGBA = 0x1908, BGRA = 0x80E1, UNSIGNED_BYTE = 0x1401;
    constexpr int SHORT_1555_REV = 0x8366, SHORT_5551 = 0x8034, SHORT_565 = 0x8363;
    struct Case
    {
        const char* what;
        int type;
        int format;
        uint32_t texels[4];   // 16- or 32-bit, stored little-endian
        bool repeat;
        float b;
        bool alphaTested;
        bool blended;
        bool opaque;
        float colour[4];      // -1: none written
    };
    // With b = 0.1, u is 0.2 and floor(0.8 + 0.5) picks texel 1. With b = 0.6, u is 1.2: repeated
    // it becomes 0.2 and texel 1 again, clamped it becomes 1 and is held at texel 3. With b =
    // 0.495, floor(3.96 + 0.5) = 4 is held at 3 as well. The word 0x281E140A is stored as the
    // bytes 10, 20, 30, 40, which BGRA reads with red and blue exchanged.
    const Case cases[] = {
        {"alpha 128", UNSIGNED_BYTE, RGBA, {0x80000000u, 0x80000000u, 0, 0}, false, 0.1f, true, false, true, {-1}},
        {"alpha 127", UNSIGNED_BYTE, RGBA, {0x7F000000u, 0x7FFFFFFFu, 0, 0}, false, 0.1f, true, false, false, {-1}},
        {"1555, bit 15", SHORT_1555_REV, BGRA, {0, 0x8000, 0, 0}, false, 0.1f, true, false, true, {-1}},
        {"1555, no bit 15", SHORT_1555_REV, BGRA, {0, 0x7FFF, 0, 0}, false, 0.1f, true, false, false, {-1}},
        {"5551, bit 0", SHORT_5551, RGBA, {0, 0x0001, 0, 0}, false, 0.1f, true, false, true, {-1}},
        {"5551, no bit 0", SHORT_5551, RGBA, {0, 0xFFFE, 0, 0}, false, 0.1f, true, false, false, {-1}},
        {"565 has no alpha", SHORT_565, RGBA, {0, 0xFFFF, 0, 0}, false, 0.1f, true, false, false, {-1}},
        {"blended RGBA colour", UNSIGNED_BYTE, RGBA, {0, 0x281E140Au, 0, 0}, false, 0.1f, false, true, false,
         {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f}},
        {"blended BGRA colour", UNSIGNED_BYTE, BGRA, {0, 0x281E140Au, 0, 0}, false, 0.1f, false, true, false,
         {30 / 255.0f, 20 / 255.0f, 10 / 255.0f, 40 / 255.0f}},
        {"alpha-tested blend gives no colour", UNSIGNED_BYTE, RGBA, {0, 0xFF1E140Au, 0, 0}, false, 0.1f, true, true,
         true, {-1}},
        {"u 1.2 repeated reads texel 1", UNSIGNED_BYTE, RGBA, {0, 0xFF000000u, 0, 0}, true, 0.6f, true, false, true,
         {-1}},
        {"u 1.2 clamped reads texel 3", UNSIGNED_BYTE, RGBA, {0, 0xFF000000u, 0, 0}, false, 0.6f, true, false, false,
         {-1}},
        {"u 0.99 rounds onto the last texel", UNSIGNED_BYTE, RGBA, {0, 0, 0, 0xFF000000u}, false, 0.495f, true, false,
         true, {-1}},
    };
    const uint8_t white[4] = {255, 255, 255, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lid's own white texture only gets the material set up; Create below replaces the
        // image with the 4 x 1 texels of the case. Alpha test and blending are passed straight to
        // SampleOccluderTexture.
        TexturedLid lid(false, BM_NONE, white, false, c.repeat, 2.0f);
        RawImageBase* image = lid.Image();
        ASSERT_TRUE(image);
        const bool wide = c.type == UNSIGNED_BYTE;
        const int internal = wide ? 0x8058 : 0x8057;   // GL_RGBA8, GL_RGB5_A1
        ASSERT_EQ(image->Create(4, 1, wide ? 4 : 3, wide ? 4 : 2, !wide, c.type, 0, c.format, internal, false, false,
                                false),
                  0);
        // Writes each texel low byte first by shifting, which gives the same bytes on a machine of
        // either byte order.
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < (wide ? 4 : 2); ++k)
                image->GetPixels()[x * (wide ? 4 : 2) + k] = static_cast<uint8_t>(c.texels[x] >> (8 * k));
        auto calc = MakeCalculator(8, 1, 64);
        calc->occluderMeshes = &lid.scene.meshes;
        calc->materials = &lid.materials.materials;
        calc->textureManager = &lid.materials.textures;
        BSPTriangleHit hit;
        hit.mesh = 0;
        hit.firstIndex = 0;
        // -1 is no possible colour, so any channel still at -1 was not written. A case that
        // expects no colour checks all four that way.
        float colour[4] = {-1, -1, -1, -1};
        EXPECT_EQ(calc->SampleOccluderTexture(hit, 0.0f, c.b, c.alphaTested, c.blended, colour), c.opaque);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(colour[k], c.colour[0] < 0 ? -1.0f : c.colour[k], 1e-6f) << k;
    }
}

TEST(LightMapBase, TheBlockingOccluderIsTestedFirstNextTime)
{
    // The lid's two triangles as candidates, split by its diagonal y = x - 60: a ray from under
    // (80, -10) crosses only the first, one from under (40, 20) only the second.
    ShadowScene scene;
    // IsShadowed is called directly, with the candidate list that a bake would collect for a face,
    // so no groups or textures are prepared.
    auto calc = MakeCalculator(8, 1, 64);
    calc->occluderMeshes = &scene.meshes;
    std::vector<BSPTriangleHit> candidates(2);
    candidates[0].firstIndex = 0;
    candidates[1].firstIndex = 3;
    float colour[3] = {1, 1, 1};
    float intensity = 1.0f;
    const Vector3 down(0, 0, -100);   // from a light straight above to the sample
    // The arguments are the sample, the direction from the light and the distance. The sample (80,
    // -10) lies on the side y < x - 60, which belongs to the first triangle.
    EXPECT_TRUE(calc->IsShadowed(Vector3(80, -10, 0), down, 100.0f, colour, intensity, candidates));
    EXPECT_EQ(candidates[0].firstIndex, 0);
    EXPECT_TRUE(calc->IsShadowed(Vector3(40, 20, 0), down, 100.0f, colour, intensity, candidates));
    EXPECT_EQ(candidates[0].firstIndex, 3);   // the blocker moved to the front
    EXPECT_EQ(candidates[1].firstIndex, 0);
    // The point (0, 0) is outside the lid's x range 30..90, and a miss leaves the order as it was.
    EXPECT_FALSE(calc->IsShadowed(Vector3(0, 0, 0), down, 100.0f, colour, intensity, candidates));
    EXPECT_EQ(candidates[0].firstIndex, 3);
}

namespace {

// A wall across the middle of the room's floor (x = 0, y -100..100, z 0..50) kept as the scene's
// trees keep their triangles: a surface of the tree with its own index buffer over an optimized mesh
// whose triangle list is empty.
struct WallScene
{
    BSPTree tree;
    MeshBase mesh;
    std::vector<OptimizedMeshEntry> meshes;

    WallScene()
    {
        const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
        mesh.SetVertexType(layout);
        for (const Vector3& p : {Vector3(0, -100, 0), Vector3(0, 100, 0), Vector3(0, 100, 50), Vector3(0, -100, 50)}) {
            const float v[3] = {p.x, p.y, p.z};
            mesh.AppendVertex(v);
        }
        // The group stays empty, so the wall's triangles can be found only through the index
        // buffer that the tree's surface owns.
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = 2;
        mesh.SetGroupMove(group, 0);
        OptimizedMeshEntry entry;
        entry.mesh = &mesh;
        meshes.push_back(std::move(entry));
        // A single node serves as the whole tree, so the wall is stored at the root without being
        // cut by any plane.
        tree.root = std::make_unique<BSPNode>();
        BSPSurfaceRequest request;
        // The corner numbers of the wall in the mesh's vertex buffer, in order around the outline.
        request.polygon = {0, 1, 2, 3};
        request.meshIndex = 0;
        request.mesh = &meshes[0];
        request.growBox = true;
        tree.InsertSurfacePolygon(tree.root.get(), request);
    }
};

}  // namespace

TEST(LightMapBase, AWallOfTheScenesTreeShadowsTheFloorBehindIt)
{
    WallScene scene;
    // The whole quad has become one surface with its own indices, the kind of storage this test is
    // about.
    ASSERT_EQ(scene.tree.root->surfaces.size(), 1u);
    ASSERT_TRUE(scene.tree.root->surfaces[0].ownIndices);
    auto calc = MakeCalculator(8, 2, 64);
    Prepare(*calc, Room());
    calc->shadowTrees.push_back(&scene.tree);
    calc->occluderMeshes = &scene.meshes;
    const float ambient[3] = {0.1f, 0.1f, 0.1f};
    calc->SetAmbient(ambient);
    // A light low on the wall's west side: the ray from (60, y, 0) crosses x = 0 at z 22, under the
    // wall's top; (90, y, 0) at z 14.
    for (bool shadows : {true, false}) {
        SCOPED_TRACE(shadows);
        // Removes the light of the previous pass, which would otherwise still cast its light or
        // shadow in this one.
        calc->ClearLights(1);
        calc->AddLight(Omni(Vector3(-50, 0, 40), 50, 500, 1.0f, shadows), 0);
        calc->BakeCpu();
        const int lit = FloorValue(*calc, -60, 0);
        EXPECT_GT(lit, calc->ambientGrey + 40);
        // The ray from (60, 60, 0) meets the wall at y = 60 x 50 / 110 = 27, well inside its span
        // -100..100, so all three points are behind it.
        for (float y : {-60.0f, 0.0f, 60.0f}) {
            SCOPED_TRACE(y);
            if (shadows) {
                EXPECT_EQ(FloorValue(*calc, 60, y), calc->ambientGrey);
                EXPECT_EQ(FloorValue(*calc, 90, y), calc->ambientGrey);
            } else {
                EXPECT_GT(FloorValue(*calc, 60, y), calc->ambientGrey + 20);
            }
        }
    }
}

TEST(LightMapBase, WritesEveryTextureOfTheProfileAsTrueColourTga)
{
    // WriteTextures uses names relative to the working directory, so the test moves into a
    // temporary one and goes back after reading the file.
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lightmap_write_test";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    auto calc = MakeCalculator(8, 2, 64);
    calc->baseName = "room_0";
    // Selected before Prepare, so that the textures allocated there belong to "day" and carry its
    // name.
    calc->SelectProfile("day");
    Prepare(*calc, Room());
    calc->AddLight(Omni(Vector3(0, 0, 60), 50, 400, 1.0f), 0);
    calc->BakeCpu();
    EXPECT_EQ(calc->WriteTextures(), 0);
    calc->SelectProfile("night");   // a second profile gets textures of the same sizes
    ASSERT_EQ(calc->profiles[1].textureIds.size(), calc->profiles[0].textureIds.size());

    std::ifstream in("room_0-day_0.tga", std::ios::binary);
    // Read completely into memory, since the directory is removed before the contents are checked.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);

    const LightmapImage& image = calc->lightmapImages[calc->profiles[0].textureIds[0]];
    const LightmapImage& night = calc->lightmapImages[calc->profiles[1].textureIds[0]];
    EXPECT_EQ(night.name, "room_0-night_0.tga");
    EXPECT_EQ(night.width, image.width);
    // A TGA header of 18 bytes and then 3 bytes per texel. Width and height stand at bytes 12 to
    // 15, low byte first, and byte 16 is the number of bits per texel.
    ASSERT_EQ(bytes.size(), 18u + static_cast<size_t>(image.width) * image.height * 3);
    EXPECT_EQ(bytes[2], 2);    // uncompressed true colour
    EXPECT_EQ(bytes[16], 24);
    EXPECT_EQ(bytes[12] | (bytes[13] << 8), image.width);
    EXPECT_EQ(bytes[14] | (bytes[15] << 8), image.height);
    // The image has one grey byte per texel and the file three, so texel i is found at 18 + 3i, in
    // the same row order.
    for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i)
        ASSERT_EQ(bytes[18 + i * 3], image.pixels[i]) << i;
}

TEST(LightMapBase, SampleLayersAndMaskCoverTheSupersampledTexture)
{
    LightMapBase calc(100.0f, 3, 3, 1, 3, 128, 1);
    calc.SelectProfile("day");
    calc.profiles[0].textureIds.push_back(calc.CreateLightmapImage("t", 128, 64));
    calc.textureCount = 1;
    calc.lightmapMeshes.resize(2);
    calc.lightmapMeshes[0].textureIndex = 0;
    calc.lightmapMeshes[1].textureIndex = 0;
    calc.lightListCount = 2;
    // The image of 128 x 64 with supersample 3 has 384 x 192 = 73728 samples. The mask needs 73728
    // / 32 = 2304 words and has one to spare; a layer has 3 bytes per sample in colour.
    calc.AllocateTexelBuffers();
    ASSERT_TRUE(calc.lightmapMeshes[0].coverageMask);
    EXPECT_EQ(calc.lightmapMeshes[0].coverageMask->size(), 2305u);   // 384 x 192 / 32 + 1
    EXPECT_EQ(calc.lightmapMeshes[0].lightData[1]->size(), 384u * 192u * 3u);
    // Records of one texture share their buffers.
    EXPECT_EQ(calc.lightmapMeshes[1].lightData[0], calc.lightmapMeshes[0].lightData[0]);
    EXPECT_EQ(calc.lightmapMeshes[1].coverageMask, calc.lightmapMeshes[0].coverageMask);
    calc.ReleaseTexelBuffers();
    // Both records have to let go of the shared buffer; one left behind would keep it alive.
    EXPECT_FALSE(calc.lightmapMeshes[1].coverageMask);
}

TEST(LightMapBase, TracedFacesWithoutLightAreCoveredAndBlack)
{
    const std::vector<OptimizedMeshEntry> noOccluders;
    auto calc = MakeCalculator(8, 1, 64);
    Prepare(*calc, Room());
    // A list that is set but empty selects the traced way of lighting without any triangle to
    // block it.
    calc->occluderMeshes = &noOccluders;
    calc->AddLight(Omni(Vector3(0, 0, -500), 10, 20, 1.0f), 0);   // far below: reaches nothing
    calc->AllocateTexelBuffers();
    for (auto& group : calc->groups)
        calc->RasterizeGroup(group.get());
    // Coverage means that a face was rasterized at a sample, lit or not. A black covered sample
    // must stay black and not be treated like a gap.
    const std::vector<uint32_t>& mask = *calc->lightmapMeshes[0].coverageMask;
    size_t covered = 0;
    for (uint32_t word : mask)
        covered += static_cast<size_t>(__builtin_popcount(word));
    EXPECT_GT(covered, 100u);
    const std::vector<uint8_t>& layer = *calc->lightmapMeshes[0].lightData[0];
    EXPECT_TRUE(std::all_of(layer.begin(), layer.end(), [](uint8_t v) { return v == 0; }));
}

TEST(LightMapBase, RasteriserStaysInsideALightLayerShorterThanItsImage)
{
    // The floor's samples rasterized into full layers, then again into a first layer that ends
    // just before the last sample the floor covers: the samples inside the layer are the same, the
    // missing one is neither written nor read (AddressSanitizer sees either), and averaging the
    // samples into texels reads only what the layer holds.
    const std::vector<OptimizedMeshEntry> noOccluders;
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "traced" : "plain");
        auto calc = MakeCalculator(8, 1, 64);
        // Takes only the floor, so record 0 and its layer belong to a single mesh.
        Prepare(*calc, {Room()[0]});
        if (traced)
            calc->occluderMeshes = &noOccluders;
        calc->AddLight(Omni(Vector3(0, 0, 60), 50, 400, 1.0f), 0);
        auto rasterize = [&] {
            for (auto& group : calc->groups)
                calc->RasterizeGroup(group.get());
        };
        calc->AllocateTexelBuffers();
        rasterize();
        // Copied by value, because the record's layer is replaced further down and the second pass
        // is compared with this one.
        const std::vector<uint8_t> full = *calc->lightmapMeshes[0].lightData[0];
        const std::vector<uint32_t>& mask = *calc->lightmapMeshes[0].coverageMask;
        size_t last = 0;
        // With supersample 1 and one byte per sample, the byte index is also the bit index in the
        // mask. The loop ends with the highest covered sample.
        for (size_t i = 0; i < full.size(); ++i)
            if (mask[i / 32] & (1u << (i % 32)))
                last = i;
        ASSERT_GT(last, 0u);
        ASSERT_GT(full[last], 0);   // the last covered sample is lit

        calc->AllocateTexelBuffers();
        // The layer has the size last, so its final valid index is last - 1 and the highest
        // covered sample falls just outside.
        auto shortLayer = std::make_shared<std::vector<uint8_t>>(last, 0);
        // Drops spare capacity, so that an access past the end leaves the allocation, where
        // AddressSanitizer can see it.
        shortLayer->shrink_to_fit();
        calc->lightmapMeshes[0].lightData[0] = shortLayer;
        rasterize();
        ASSERT_EQ(shortLayer->size(), last);
        EXPECT_TRUE(std::equal(shortLayer->begin(), shortLayer->end(), full.begin()));
        const std::vector<uint32_t>& shortMask = *calc->lightmapMeshes[0].coverageMask;
        EXPECT_TRUE(shortMask[last / 32] & (1u << (last % 32)));   // covered, though not stored

        calc->ResolveTexelBuffers();
        const LightmapImage& image = calc->lightmapImages[calc->GetTextureId(0)];
        ASSERT_TRUE(calc->lightmapMeshes[0].lightData[0]);
        // After averaging, the layer has one byte for each texel of the image, whatever the length
        // of the sample layer it was made from.
        EXPECT_EQ(calc->lightmapMeshes[0].lightData[0]->size(), static_cast<size_t>(image.width) * image.height);
    }
}

TEST(LightMapBase, OuterEdgesGetABandOfSamples)
{
    // A lone triangle 8 x 4 samples: its sloped edge runs x + 2y = 8 from the first corner's sample.
    TestMesh single;
    single.Triangle(Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(0, 50, 0));
    auto calc = MakeCalculator(8, 1, 64);
    Prepare(*calc, {single});
    calc->AddLight(Omni(Vector3(30, 30, 50), 500, 600, 1.0f), 0);
    calc->AllocateTexelBuffers();
    calc->RasterizeGroup(calc->groups[0].get());
    const LightmapImage& image = calc->lightmapImages[calc->GetTextureId(0)];
    const LightmapMeshRecord& record = calc->lightmapMeshes[0];
    const std::vector<uint32_t>& mask = *record.coverageMask;
    // Texture coordinates point at texel centres, so cutting off the fraction gives the sample of
    // the triangle's first corner, from which the offsets below are counted.
    const int x0 = static_cast<int>(record.texCoords[0] * image.width);
    const int y0 = static_cast<int>(record.texCoords[1] * image.height);
    auto index = [&](int dx, int dy) { return static_cast<size_t>(x0 + dx) + static_cast<size_t>(y0 + dy) * image.width; };
    auto covered = [&](int dx, int dy) { return (mask[index(dx, dy) / 32] & (1u << (index(dx, dy) % 32))) != 0; };
    struct Case { int dx, dy; bool covered; };
    // The sample (3, 3) gives 3 + 2 x 3 = 9, outside the edge, but its cell reaches down to (2.5,
    // 2.5) with 7.5 and so crosses it. The cell of (5, 3) begins at (4.5, 2.5) with 9.5 and stays
    // clear.
    const Case cases[] = {
        {0, 0, true}, {8, 0, true}, {0, 4, true}, {4, 2, true},   // corners and a point on the edge
        {3, 3, true},                                              // centre outside, cell across the edge
        {5, 3, false}, {8, 4, false},                              // clear of the edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(covered(c.dx, c.dy), c.covered);
        if (c.covered) {
            EXPECT_GT((*record.lightData[0])[index(c.dx, c.dy)], 0);   // lit at the nearest point of the edge
        }
    }
}
