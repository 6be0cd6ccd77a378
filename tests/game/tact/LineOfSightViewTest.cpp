// The player's line-of-sight view of a room on Mesa: the scene's line-of-sight grid shades a finely
// cut floor and a wall by what one soldier sees, with the shipped "fogOfWar" effect. Bright round
// the soldier, dark behind the wall, half lit in the ring where the sight fades; after the soldier
// has walked round the wall and some ticks have passed, the lit region has followed.

#include "game/map/grids/CCellFogGrid.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/render/ShaderTestFiles.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "libvorrel/scene/rendering/SceneCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float HALF = 400.0f;        // the floor: -400 .. 400 both ways
constexpr float WALL_HALF = 15.0f;    // the wall: x -250 .. 250, y -15 .. 15, 200 high
constexpr float SIGHT = 260.0f;       // seen within this
constexpr float FADE = 360.0f;        // partly seen up to this

// One soldier's sight: a wall between eye and point hides it; within SIGHT seen, up to FADE partly.
class Soldier : public ICellFogViewers
{
public:
    void CollectViewers(int mode, std::vector<int>& ids) const override
    {
        ids.clear();
        if (mode == 0)
            ids.push_back(1);
    }
    bool GetEyePosition(int, Vector3& out) const override
    {
        out = eye;
        return true;
    }
    float GetPointVisibility(int, const Vector3& p) const override
    {
        const float d = std::hypot(p.x - eye.x, p.y - eye.y);
        if (d > FADE || Behind(p))
            return 0.0f;
        return d <= SIGHT ? 1.0f : 0.4f;
    }
    bool IsCacheChanged(int) const override { return changed; }
    void ClearCacheChanged(int) override { changed = false; }
    // Whether the wall stands between the eye and the point (seen from above).
    bool Behind(const Vector3& p) const
    {
        if ((eye.y + WALL_HALF) * (p.y + WALL_HALF) > 0.0f && (eye.y - WALL_HALF) * (p.y - WALL_HALF) > 0.0f)
            return false;   // both on one side of the wall's band
        if (std::fabs(p.y - eye.y) < 1e-3f)
            return std::fabs(p.y) <= WALL_HALF && std::fabs(p.x) <= 250.0f;
        const float t = (0.0f - eye.y) / (p.y - eye.y);
        const float x = eye.x + (p.x - eye.x) * t;
        return t > 0.0f && t < 1.0f && std::fabs(x) <= 250.0f;
    }
    Vector3 eye{0.0f, -200.0f, 60.0f};
    bool changed = false;
};

// A flat grid of n x n quads over the square, facing up: vertices close enough for the shading.
MeshBase* MakeFloorMesh(MeshManager& meshes, float half, int n)
{
    MeshBase* mesh = meshes.CreateMesh(0, 0);
    const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    mesh->ReserveVertices((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float v[6] = {-half + 2.0f * half * float(i) / float(n), -half + 2.0f * half * float(j) / float(n),
                                0.0f, 0.0f, 0.0f, 1.0f};
            mesh->AddVertex(v);
        }
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.indexSize = 4;
    group.Resize(n * n * 6);
    int at = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint32_t a = uint32_t(j * (n + 1) + i), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
            for (uint32_t k : {a, b, d, a, d, c})
                group.SetIndex(at++, k);
        }
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    mesh->SetRefCount(1);
    return mesh;
}

class LineOfSightView : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        ProgramManager& programs = world->materials.programs;
        programs.SetEnabledKinds(&gltest::Extensions(), true, true, true, true);
        if (!programs.IsKindEnabled(PK_GLSL_FRAGMENT))
            GTEST_SKIP() << "no GLSL fragment programs";
        {
            ShaderTestFiles data(TESSARINE_DATA_DIR);
            programs.SetFileSystem(data.Fs());
            ASSERT_EQ(programs.LoadQuality("high", nullptr), 0);
            programs.SetFileSystem(nullptr);
        }
        CCellFogGrid::ResetShared();
        CCellFogGrid::SetSceneMaker(MakeCellFogSceneMeshes);
        CCellFogGrid::SetViewers(&soldier);
        CCellFogGrid::RequestViewMode(0);
        CCellFogGrid::Install();
        MakeGame();
        MakeScene();
    }
    void TearDown() override
    {
        CTactScene::SetFogGridFactory(nullptr);
        CCellFogGrid::SetViewers(nullptr);
        CCellFogGrid::SetSceneMaker(nullptr);
        SceneFixture::TearDown();
    }

    void BuildRoom()
    {
        // Shader effects draw on textured materials only (the white texel of the scene world).
        const int stone = world->MakeMaterial("floor_stone", 0.9f, 0.9f, 0.9f, 1, 0, false, true);
        const int brick = world->MakeMaterial("wall_brick", 0.9f, 0.5f, 0.3f, 1, 0, false, true);
        SceneNode* room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        Engine().AddNode(room, nullptr);
        SceneNode* model = Engine().CreateNodeOfType(SceneNode::TYPE_MODEL_NODE);
        room->AddChild(model, nullptr);
        MeshBase* floor = MakeFloorMesh(world->meshes, HALF, 64);
        meshes.push_back(floor);
        Engine().CreateLeaf(model, floor, stone, nullptr, -1);
        AddBox(room, Vector3(-250, -WALL_HALF, 0), Vector3(250, WALL_HALF, 200), brick);
        EXPECT_TRUE(Engine().BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0));
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->LookAt(Vector3(0, -1, 1400), Vector3(0, 0, 0), Vector3(0, 1, 0));
        scene->AddActiveCamera(camera);
        scene->UpdateSceneBox();
    }
    // The brightness (the sum of the channels) where the floor point projects.
    int Brightness(const std::vector<uint8_t>& pixels, float x, float y)
    {
        float px = 0, py = 0, depth = 0;
        Engine().ProjectPoint(Vector3(x, y, 0.0f), &px, &py, &depth);
        const std::array<int, 3> c = SceneTarget::At(pixels, int(px), int(py));
        return c[0] + c[1] + c[2];
    }
    std::vector<uint8_t> Draw(SceneTarget& target)
    {
        target.Clear();
        scene->Render();
        return target.Read();
    }

    Soldier soldier;
};

} // namespace

TEST_F(LineOfSightView, TheSoldiersSightLightsTheRoomAndFollowsHim)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    BuildRoom();
    const std::vector<uint8_t> normal = Draw(target);
    scene->SetVisionMode(CTactScene::VM_LOS);
    auto* grid = dynamic_cast<CCellFogGrid*>(scene->GetFogGrid());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->IsBuilt());
    const std::vector<uint8_t> lit = Draw(target);
    scenepicture::WritePng(lit, "los_view_before.png");

    const int open = Brightness(normal, 0, -200);
    EXPECT_GT(Brightness(lit, 0, -250), open * 8 / 10);      // round the soldier: bright
    EXPECT_LT(Brightness(lit, 0, 250), open * 35 / 100);      // behind the wall: dark
    const int ring = Brightness(lit, 310, -200);              // in the fading ring
    EXPECT_GT(ring, open * 35 / 100);
    EXPECT_LT(ring, open * 8 / 10);

    // The soldier walks round the wall's end to the far side; ten ticks and a flush later the lit
    // region has followed him.
    soldier.eye = Vector3(0.0f, 200.0f, 60.0f);
    soldier.changed = true;
    for (int tick = 0; tick < 15; ++tick)
        scene->UpdateFogGrid();
    const std::vector<uint8_t> after = Draw(target);
    scenepicture::WritePng(after, "los_view_after.png");
    EXPECT_GT(Brightness(after, 0, 250), open * 8 / 10);
    EXPECT_LT(Brightness(after, 0, -250), open * 35 / 100);

    // Leaving the view darkens nothing any more: the effect is off and the grid released.
    scene->SetVisionMode(CTactScene::VM_NORMAL);
    EXPECT_FALSE(grid->IsBuilt());
    EXPECT_EQ(Draw(target), normal);
}
