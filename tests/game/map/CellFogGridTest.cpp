// The line-of-sight grid: cell geometry, which cell a vertex belongs to, the visibility of a cell,
// the passes that spread a change through the queue, the budget, the flushes and the dump.

#include "game/map/grids/CCellFogGrid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace {

// Meshes as plain vertex lists: one object per entry, one mesh each; values as written.
class Meshes : public ICellFogScene
{
public:
    struct Vertex
    {
        Vector3 p, n;
        // The -1 marks a vertex that was never touched. Preparing the mesh sets 0, so a test can
        // tell an unprepared vertex from a dark one.
        float value = -1.0f;
    };
    bool ProgramsAvailable() const override { return programs; }
    bool GetBox(Vector3& lo, Vector3& hi) override
    {
        lo = boxMin;
        hi = boxMax;
        return true;
    }
    int GetObjectCount() const override { return int(objects.size()); }
    int GetMeshCount(int) const override { return 1; }
    int GetVertexCount(int o, int) const override { return int(objects[size_t(o)].size()); }
    bool GetVertex(int o, int, int v, Vector3& p, Vector3& n) const override
    {
        p = objects[size_t(o)][size_t(v)].p;
        n = objects[size_t(o)][size_t(v)].n;
        return true;
    }
    void PrepareMesh(int o, int) override
    {
        prepared.push_back(o);
        for (Vertex& v : objects[size_t(o)])
            v.value = 0.0f;
    }
    bool WriteValue(int o, int, int v, float value) override
    {
        // The range is checked against the present size of the mesh, so an index from before a
        // mesh shrank is refused. Only accepted writes are counted.
        if (o < 0 || o >= int(objects.size()) || v < 0 || v >= int(objects[size_t(o)].size()))
            return false;
        objects[size_t(o)][size_t(v)].value = value;
        ++writes;
        return true;
    }
    void UploadObject(int o) override { uploads.push_back(o); }
    void DisableEffect() override { effectOff = true; }
    bool SegmentHits(const Vector3& a, const Vector3& b) const override { return wall && wall(a, b); }

    bool programs = true;
    // The grid widens this box to 0..100 on each axis. With cells of 50 x 50 x 100 that gives two
    // columns, two rows and one layer.
    Vector3 boxMin{1.0f, 1.0f, 1.0f}, boxMax{99.0f, 99.0f, 99.0f};
    std::vector<std::vector<Vertex>> objects;
    std::vector<int> prepared;
    std::vector<int> uploads;
    int writes = 0;
    bool effectOff = false;
    std::function<bool(const Vector3&, const Vector3&)> wall;
};

// Viewers whose sight of a point is a function; the changed flags as set.
class Eyes : public ICellFogViewers
{
public:
    void CollectViewers(int mode, std::vector<int>& ids) const override
    {
        // The lists of modes and the counter below are mutable because the interface asks through
        // const methods, and the tests want to see what was asked.
        modesAsked.push_back(mode);
        ids.clear();
        for (const auto& [id, eye] : eyes)
            if (mode == 0 ? id < 100 : id >= 100)
                ids.push_back(id);
    }
    bool GetEyePosition(int id, Vector3& out) const override
    {
        const auto it = eyes.find(id);
        if (it == eyes.end())
            return false;
        out = it->second;
        return true;
    }
    float GetPointVisibility(int id, const Vector3& p) const override
    {
        ++asked;
        // Without a sight function a viewer sees nothing, so a test that sets none works with a
        // dark grid.
        return sight ? sight(id, p) : 0.0f;
    }
    bool IsCacheChanged(int id) const override
    {
        const auto it = changed.find(id);
        // An id without an entry counts as unchanged. A test therefore has to raise the flag
        // itself after it alters what a viewer sees.
        return it != changed.end() && it->second;
    }
    void ClearCacheChanged(int id) override { changed[id] = false; }
    std::map<int, Vector3> eyes;
    std::map<int, bool> changed;
    std::function<float(int, const Vector3&)> sight;
    mutable std::vector<int> modesAsked;
    mutable int asked = 0;
};

} // namespace

class FogGrid : public testing::Test
{
protected:
    // The update counter is static and shared by all grids. It is reset on both sides of a test,
    // or the fifth update that flushes would fall on a different call depending on the tests run
    // before.
    void SetUp() override { CCellFogGrid::ResetShared(); }
    void TearDown() override { CCellFogGrid::ResetShared(); }

    Meshes meshes;
    Eyes eyes;
    // Declared last and so destroyed first: the grid is built with pointers to meshes and eyes,
    // which have to outlive it.
    CCellFogGrid grid;
};

TEST_F(FogGrid, ABoxOf100UnitsAfterWideningHasTwoByTwoByOneCells)
{
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    EXPECT_EQ(grid.GetCountX(), 2);
    EXPECT_EQ(grid.GetCountY(), 2);
    EXPECT_EQ(grid.GetCountZ(), 1);
    EXPECT_EQ(grid.GetCellCount(), 4);
    // Cell (1, 1, 0) is the last of the four, index 3. Its centre is one and a half cells of 50
    // along x and y, which is 75, and half of 100 along z.
    EXPECT_EQ(grid.CellIndex(1, 1, 0), 3);
    const Vector3 c = grid.CellCentre(3);
    EXPECT_FLOAT_EQ(c.x, 75.0f);
    EXPECT_FLOAT_EQ(c.y, 75.0f);
    EXPECT_FLOAT_EQ(c.z, 50.0f);
    EXPECT_TRUE(grid.Build(&meshes, &eyes));   // already built
}

TEST_F(FogGrid, BuildFailsWithoutProgramsOrWithABadBox)
{
    struct Case
    {
        const char* what;
        bool programs;
        Vector3 lo, hi;
    };
    // The last row passes the limit on length but not the one on the number of cells: 49000 / 50
    // is 980 columns and as many rows, times 10 layers, which makes about 9.6 million cells.
    const Case cases[] = {
        {"no programs", false, Vector3(0, 0, 0), Vector3(100, 100, 100)},
        {"inverted", true, Vector3(0, 500, 0), Vector3(100, 100, 100)},
        {"too long", true, Vector3(0, 0, 0), Vector3(50001, 100, 100)},
        {"too many cells", true, Vector3(0, 0, 0), Vector3(49000, 49000, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Meshes m;
        m.programs = c.programs;
        m.boxMin = c.lo;
        m.boxMax = c.hi;
        CCellFogGrid g;
        EXPECT_FALSE(g.Build(&m, &eyes));
        EXPECT_FALSE(g.IsBuilt());
        g.Update();   // nothing happens unbuilt
        // On a grid that was not built, Reset must not reach the scene, so the effect stays as it
        // is. On a built one it is turned off.
        g.Reset();
        EXPECT_FALSE(m.effectOff);
    }
}

TEST_F(FogGrid, AVertexBeyondItsCellsCentreMovesAlongItsNormal)
{
    meshes.boxMin = Vector3(1, 1, 1);
    meshes.boxMax = Vector3(149, 99, 99);   // 3 x 2 x 1 cells of 0..150
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    const Vector3 px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), pz(0, 0, 1);
    struct Case
    {
        const char* what;
        Vector3 p, n;
        int cell;
    };
    // A vertex past the centre of its cell, on the side its normal faces, belongs to the next cell
    // that way: x = 30 lies past 25, so facing +x gives column 1 and facing -x keeps column 0. At
    // the border there is no next cell: x = 130 lies past 125 in column 2, the last, and stays
    // there. A point outside the grid gives -1.
    const Case cases[] = {
        {"at the centre", Vector3(25, 25, 50), px, grid.CellIndex(0, 0, 0)},
        {"normal away from the centre side", Vector3(30, 25, 50), nx, grid.CellIndex(0, 0, 0)},
        {"beyond, facing +x", Vector3(30, 25, 50), px, grid.CellIndex(1, 0, 0)},
        {"beyond, facing +x at the last column", Vector3(130, 25, 50), px, grid.CellIndex(2, 0, 0)},
        {"beyond, facing +y", Vector3(25, 30, 50), py, grid.CellIndex(0, 1, 0)},
        {"beyond, facing +z at the top", Vector3(25, 25, 60), pz, grid.CellIndex(0, 0, 0)},
        {"a tie of x and y goes along x", Vector3(30, 30, 50), Vector3(0.7f, 0.7f, 0), grid.CellIndex(1, 0, 0)},
        {"outside", Vector3(-5, 25, 50), px, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.CellOfVertex(c.p, c.n), c.cell) << c.what;
}

TEST_F(FogGrid, AFactorOfOneIsSeenAndAnySightIsPartlySeen)
{
    // Both vertices lie at the centre of their cells, so the normals do not move them: the first
    // belongs to cell 0, the second to cell 3.
    meshes.objects = {{{Vector3(25, 25, 50), Vector3(0, 0, 1)}}, {{Vector3(75, 75, 50), Vector3(0, 0, 1)}}};
    eyes.eyes[1] = Vector3(25, 25, 50);
    eyes.sight = [](int, const Vector3& p) { return p.x < 50.0f ? 1.0f : 0.01f; };
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    // The states are 0 for unseen, 1 for partly seen and 2 for seen, and the vertices receive 0,
    // 0.5 or 1. A factor of 0.01 is thus written as 0.5 and not as itself.
    EXPECT_EQ(grid.GetState(0), 2);
    EXPECT_EQ(grid.GetState(3), 1);
    EXPECT_EQ(meshes.objects[0][0].value, 1.0f);
    EXPECT_EQ(meshes.objects[1][0].value, 0.5f);
    EXPECT_EQ(meshes.prepared.size(), 2u);
    EXPECT_EQ(meshes.uploads, (std::vector<int>{0, 1}));   // flushed at the end of the build
    eyes.sight = [](int, const Vector3&) { return 0.0f; };
    // ComputeVisibility asks the viewers anew, so it gives 0 at once, without an Update.
    EXPECT_EQ(grid.ComputeVisibility(0), 0);
}

TEST_F(FogGrid, TheEnemyViewAsksForTheEnemiesThePlayerSees)
{
    meshes.objects = {{{Vector3(25, 25, 50), Vector3(0, 0, 1)}}};
    eyes.eyes[1] = Vector3(25, 25, 50);     // a player unit
    eyes.eyes[100] = Vector3(75, 75, 50);   // an enemy the player sees
    eyes.sight = [](int id, const Vector3& p) { return id == 100 && p.x > 50.0f ? 1.0f : 0.0f; };
    // The mode is set before Build, because Build already computes the first states and would
    // otherwise ask for the player's units.
    grid.SetViewMode(1);
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    // Only viewer 100 sees anything, and only beyond x = 50. Cell 0 with its centre at 25 is dark,
    // cell 3 with its centre at 75 is fully seen.
    EXPECT_EQ(grid.GetState(0), 0);
    EXPECT_EQ(eyes.modesAsked.back(), 1);
    EXPECT_EQ(grid.ComputeVisibility(3), 2);
}

TEST_F(FogGrid, APassSpreadsFromTheSeedsAndUnchangedCellsAreNotQueuedAgain)
{
    meshes.boxMin = Vector3(1, 1, 1);
    meshes.boxMax = Vector3(499, 49, 99);   // a row of 10 x 1 x 1 cells
    for (int x = 0; x < 10; ++x)
        meshes.objects.push_back({{Vector3(float(x) * 50.0f + 25.0f, 25.0f, 50.0f), Vector3(0, 0, 1)}});
    // The sight function holds reach by reference, so a later change takes effect at the next
    // question. At 100 it covers the centres 25 and 75, which are cells 0 and 1.
    float reach = 100.0f;
    eyes.eyes[1] = Vector3(25, 25, 50);
    eyes.sight = [&](int, const Vector3& p) { return p.x < reach ? 1.0f : 0.0f; };
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    EXPECT_EQ(grid.GetState(1), 2);
    EXPECT_EQ(grid.GetState(2), 0);
    // Cell 1 borders the unseen cell 2; the eye's cell 0 is appended.
    EXPECT_EQ(grid.GetSeeds(), (std::vector<int>{1, 0}));

    // The centre of cell 5 is at 275 and that of cell 6 at 325, so 320 falls between them. The
    // pass starts from the seeds, runs through cells 2 to 5 and ends at 6, which is still unseen.
    reach = 320.0f;   // cells 0 .. 5 seen now
    eyes.changed[1] = true;
    grid.Update();
    EXPECT_EQ(grid.GetState(5), 2);
    EXPECT_EQ(grid.GetState(6), 0);
    EXPECT_EQ(meshes.objects[5][0].value, 1.0f);
    // Cell 6 was found unchanged and keeps its mark: the pass does not queue it again.
    EXPECT_TRUE(grid.IsMarked(6));
    EXPECT_EQ(grid.GetQueueLength(), 0);
    EXPECT_EQ(grid.GetLastSpent(), 4);   // cells 2 to 5 changed and were charged
}

TEST_F(FogGrid, ABudgetOf300ChangedCellsPerTick)
{
    meshes.boxMin = Vector3(1, 1, 1);
    meshes.boxMax = Vector3(999, 999, 99);   // 20 x 20 cells
    eyes.eyes[1] = Vector3(25, 25, 50);
    // While this is false only cell 0 is seen, which leaves 399 of the 400 cells to change once it
    // is true.
    bool all = false;
    eyes.sight = [&](int, const Vector3& p) { return all || (p.x < 50.0f && p.y < 50.0f) ? 1.0f : 0.0f; };
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    all = true;
    eyes.changed[1] = true;
    grid.Update();
    EXPECT_EQ(grid.GetLastSpent(), 300);
    EXPECT_GT(grid.GetQueueLength(), 0);
    // No flag is raised again by the test. The second call goes on with the queue that the first
    // one left when its budget of 300 was used up.
    grid.Update();
    EXPECT_EQ(grid.GetLastSpent(), 99);   // the other 99 of the 399 unseen cells
    int seen = 0;
    for (int c = 0; c < 400; ++c)
        seen += grid.GetState(c) == 2;
    EXPECT_EQ(seen, 400);
}

TEST_F(FogGrid, EveryFifthUpdateFlushesAndRestartsTheCounter)
{
    meshes.objects = {{{Vector3(25, 25, 50), Vector3(0, 0, 1)}}};
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    // Build itself flushes at its end, so the count is taken after it and only the increase is
    // checked.
    const int flushes = grid.GetFlushCount();
    for (int i = 1; i <= 4; ++i) {
        grid.Update();
        EXPECT_EQ(CCellFogGrid::GetUpdateCounter(), i);
    }
    EXPECT_EQ(grid.GetFlushCount(), flushes);
    // The fifth call flushes and sets the counter back, so it reads 0 afterwards and not 5.
    grid.Update();
    EXPECT_EQ(CCellFogGrid::GetUpdateCounter(), 0);
    EXPECT_EQ(grid.GetFlushCount(), flushes + 1);
}

TEST_F(FogGrid, ResetDarkensEverythingAndTurnsTheEffectOff)
{
    // Reset and Release may be called on a grid that was never built.
    CCellFogGrid unbuilt;
    unbuilt.Reset();
    unbuilt.Release();
    meshes.objects = {{{Vector3(25, 25, 50), Vector3(0, 0, 1)}}};
    eyes.eyes[1] = Vector3(25, 25, 50);
    eyes.sight = [](int, const Vector3&) { return 1.0f; };
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    EXPECT_EQ(meshes.objects[0][0].value, 1.0f);
    // Build has already uploaded object 0. The list is emptied so that the entry found below can
    // only come from Reset.
    meshes.uploads.clear();
    grid.Reset();
    EXPECT_EQ(meshes.objects[0][0].value, 0.0f);
    EXPECT_TRUE(meshes.effectOff);
    EXPECT_EQ(meshes.uploads, std::vector<int>{0});
    EXPECT_TRUE(grid.GetSeeds().empty());
    grid.Release();
    EXPECT_FALSE(grid.IsBuilt());
}

TEST_F(FogGrid, AMeshRebuiltSmallerIsNotWrittenPastItsEnd)
{
    // Both vertices fall into cell 0, since x = 26 is past the centre but the normal faces along
    // z. The grid therefore has two vertices to write when this cell changes.
    meshes.objects = {{{Vector3(25, 25, 50), Vector3(0, 0, 1)}, {Vector3(26, 25, 50), Vector3(0, 0, 1)}}};
    eyes.eyes[1] = Vector3(25, 25, 50);
    float f = 0.0f;
    eyes.sight = [&](int, const Vector3&) { return f; };
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    meshes.objects[0].resize(1);   // a hole was cut: the mesh lost a vertex
    f = 1.0f;
    eyes.changed[1] = true;
    // Vertex 1 no longer exists when the cell turns seen, so exactly one more accepted write is
    // expected, the one to vertex 0.
    const int writes = meshes.writes;
    grid.Update();
    EXPECT_EQ(meshes.objects[0][0].value, 1.0f);
    EXPECT_EQ(meshes.writes, writes + 1);
}

TEST_F(FogGrid, TheDumpListsTheCounts)
{
    meshes.objects = {{{Vector3(25, 25, 50), Vector3(0, 0, 1)}}};
    eyes.eyes[1] = Vector3(25, 25, 50);
    // The two cells with x below 50 are seen and each has an unseen neighbour along x, which gives
    // the border count of 2 in the text.
    eyes.sight = [](int, const Vector3& p) { return p.x < 50.0f ? 1.0f : 0.0f; };
    ASSERT_TRUE(grid.Build(&meshes, &eyes));
    const std::string file = testing::TempDir() + "fog-info.txt";
    ASSERT_TRUE(grid.WriteInfo(file.c_str()));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // The whole text is compared, so a change to the wording, the order of the lines or the line
    // breaks of the dump shows up here. The last line ends without a full stop.
    EXPECT_EQ(text.str(), "Total cell count: 4.\nCell count X: 2.\nCell count Y: 2.\nCell count Z: 1.\n"
                          "Border cell count: 2\n");
    std::remove(file.c_str());
}
