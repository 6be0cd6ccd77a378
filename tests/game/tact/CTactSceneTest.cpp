// The tactical scene on a real Mesa context: the hole shapes read from their files, the vision modes,
// building levels, the segment queries over a room of BSP walls, the picture of the room, and wall
// holes cut, recorded and cut again after a load through the mission object.

#include "game/tact/scene/CTactScene.h"

#include "animation/physics/CPhysBody.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/ragdoll/CCollisionCache.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/items/CItem.h"
#include "game/tact/scene/CAnimationLink.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/physics/PhysicsScene.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/FaceTree.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/animation/physics/PhysFixtures.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactSoundSupport.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/game/tact/TactTestSupport.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tests/support/VfsFiles.h"
#include "tools/modelgen/ModelText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using tacttest::WriteFile;

// The hole shapes as boxes of half size 10, 20 and 30, and the big hole: 100 wide and high and as
// deep as the test wall is thick (its rim lies wholly in the wall).
void WriteHoleShapes(bool withShape2 = true)
{
    // The entry's index is the shape's number, and the tests' arithmetic rests on these sizes:
    // shape 0 placed at x -100 opens the wall from -110 to -90, shape 3 placed at 100 from 50 to
    // 150.
    const double halves[CTactScene::HOLE_SHAPES] = {10, 20, 30, 50};
    for (int i = 0; i < CTactScene::HOLE_SHAPES; ++i) {
        // The file is left out rather than written empty, so that the scene meets a shape it
        // cannot load.
        if (i == 2 && !withShape2)
            continue;
        const double h = halves[i];
        // The big shape is 10 deep on either side, which matches the wall from y -10 to 10, so the
        // cut goes right through. With its half size of 50 as depth the rim would stick out.
        const double depth = i == 3 ? 10 : h;
        modelgen::ModelDesc shape;
        shape.name = "hole";
        shape.meshes = {modelgen::Box("rim", -h, -depth, -h, h, depth, h, {0.6, 0.5, 0.4})};
        WriteFile(CTactScene::HOLE_FILES[i], modelgen::ModelText(shape, modelgen::Light::None));
    }
}

// The fixture prepares a scene with hole shapes and dust but no geometry. A test calls BuildRoom
// when it needs walls, which lets it change the wall's thickness first.
class TactScene : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        // The shapes are read while the scene is made, so their files must exist before MakeScene.
        WriteHoleShapes(withShape2);
        WriteFile("Tactical/Particles/special fx_group/dust.prt",
                  "PARTICLE \"\"\r\n END_TIME_MS 2000\r\n NUM_OF_PARTICLES 6\r\n LIFE_TIME 500\r\n"
                  " BOUNDBOX 10 10 10 -10 -10 -10\r\nEND_OF_PARTICLE\r\n");
        // Both particle groups lead to the same small particle, so a hole that raises dust leaves
        // a particle node which CountParticleNodes can find.
        for (const char* group : {CTactGame::WALL_PARTICLES, CTactGame::WINDOW_PARTICLES})
            WriteFile(group, "PARTICLEGR \"\" PARTICLE_GROUP NAME \"Tactical/Particles/special fx_group/dust.prt\" "
                             "END_OF_PARTICLE_GROUP END_OF_PARTICLEGR\r\n");
        MakeGame();
        MakeScene();
    }

    // A floor and one wall 20 thick along x (y -10..10, z 0..200), their BSP tree built.
    SceneNode* BuildRoom()
    {
        wallMaterial = world->MakeMaterial("wall_brick", 0.9f, 0.2f, 0.1f, 1);
        floorMaterial = world->MakeMaterial("floor_stone", 0.2f, 0.3f, 0.9f, 1);
        SceneNode* room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        Engine().AddNode(room, nullptr);
        AddBox(room, Vector3(-400, -400, -20), Vector3(400, 400, 0), floorMaterial);
        wall = AddBox(room, Vector3(-200, -wallHalf, 0), Vector3(200, wallHalf, 200), wallMaterial);
        // The tree is built from the faces below the room, so both boxes have to be there first.
        // The segment queries and the hole cuts work on this tree.
        EXPECT_TRUE(Engine().BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0));
        // This makes the room known to the node information, where the tests meet it as node 100.
        // A cut into a node missing from this list is made but not recorded.
        seam.nodes = {room};
        return room;
    }

    void AddCamera(const Vector3& eye, const Vector3& target)
    {
        // Same viewport as the target, so projected points are pixels of the picture.
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->LookAt(eye, target, Vector3(0, 0, 1));
        scene->AddActiveCamera(camera);
    }

    std::vector<uint8_t> Draw(SceneTarget& target)
    {
        target.Clear();
        // This draws the scene directly and not through the mission, so neither the ready flag nor
        // the managers play a part.
        scene->Render();
        return target.Read();
    }

    int CountParticleNodes()
    {
        int count = 0;
        // Only the root's own children are looked at; a particle hung below another node would not
        // be counted.
        for (SceneNode* child : Engine().GetSceneRoot()->GetChildren())
            count += child->GetType() == SceneNode::TYPE_PARTICLE;
        return count;
    }

    // True means the way from a to b is blocked, so a hole shows as a change from true to false.
    bool SegmentHits(const Vector3& a, const Vector3& b)
    {
        Vector3 point;
        int index = 0;
        return scene->IntersectSegment(a, b, &point, &index) != nullptr;
    }

    // SetUp reads this, so a test body is too late to change it; a derived fixture has to set it
    // before calling the base.
    bool withShape2 = true;
    // BuildRoom reads this when called, so a test can still set it in its body.
    float wallHalf = 10.0f;
    SceneNode* wall = nullptr;   // the wall's model node: what the queries answer
    int wallMaterial = -1;
    int floorMaterial = -1;
};

class TactSceneMissingShape : public TactScene
{
protected:
    // The flag is set before the base runs because the base writes the shape files and makes the
    // scene at once.
    void SetUp() override
    {
        withShape2 = false;
        TactScene::SetUp();
    }
};

}   // namespace

TEST_F(TactScene, HoleShapesComeFromTheirFiles)
{
    for (int kind = 0; kind < CTactScene::HOLE_SHAPES; ++kind)
        EXPECT_TRUE(scene->HasHoleShape(kind)) << kind;
    // The boxes are in the shape's own coordinates, centred on the origin: half size 50 for shape
    // 3, 10 for shape 0.
    const AABBox big = scene->GetHoleBox(3);
    EXPECT_NEAR(big.max.x, 50.0f, 1e-3f);
    EXPECT_NEAR(big.min.z, -50.0f, 1e-3f);
    EXPECT_NEAR(scene->GetHoleBox(0).max.y, 10.0f, 1e-3f);
    // Numbers on either side of the valid 0 to 3 answer false, so a caller can ask about an
    // unchecked kind.
    EXPECT_FALSE(scene->HasHoleShape(4));
    EXPECT_FALSE(scene->HasHoleShape(-1));
}

TEST_F(TactSceneMissingShape, AShapeWhoseFileFailedCutsNothing)
{
    // The missing file leaves a gap at its own index. Shape 3, read after it, keeps its number and
    // does not move up.
    EXPECT_TRUE(scene->HasHoleShape(1));
    EXPECT_FALSE(scene->HasHoleShape(2));
    EXPECT_TRUE(scene->HasHoleShape(3));
    SceneNode* room = BuildRoom();
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(Vector3(0, 0, 100));
    // The scene reports 0 faces cut, and the mission turns that into false and records nothing, so
    // a later load has no such hole to repeat.
    EXPECT_EQ(scene->MakeHole(2, room, &place, nullptr), 0);
    EXPECT_FALSE(game->MakeHole(2, room, Vector3(0, 0, 100), -1, -1));
    EXPECT_TRUE(game->GetHoles().empty());
}

TEST_F(TactScene, VisionModesSwitchTheSkyAndKeepUnknownModes)
{
    SceneNode* sky = Engine().GetSkyBoxRoot();
    // Shown by hand first, so that the hidden sky below can be put down to the mode.
    sky->Unhide();
    scene->SetVisionMode(5);
    EXPECT_TRUE(sky->IsHidden());
    // The same mode again changes nothing: the sky shown by hand stays shown.
    sky->Unhide();
    scene->SetVisionMode(5);
    EXPECT_FALSE(sky->IsHidden());
    // Hidden by hand, because the sky was left visible and the next check would pass without the
    // mode doing anything.
    sky->Hide();
    // Leaving psi for infra shows the sky again.
    scene->SetVisionMode(3);
    EXPECT_FALSE(sky->IsHidden());
    EXPECT_EQ(scene->GetVisionMode(), 3);
    // A mode outside 0..6 is kept without touching the scene.
    sky->Hide();
    scene->SetVisionMode(9);
    EXPECT_EQ(scene->GetVisionMode(), 9);
    EXPECT_TRUE(sky->IsHidden());
    // A scene made anew starts at the normal mode.
    scene->CreateScene(false);
    EXPECT_EQ(scene->GetVisionMode(), 0);
}

TEST_F(TactScene, LevelsHideFromAndShowUpToTheirNumber)
{
    SceneNode* root = Engine().GetSceneRoot();
    auto add = [&](SceneNode* parent, const char* name) {
        SceneNode* node = parent->AddChild(new SceneNode, nullptr);
        node->SetName(name, false);
        return node;
    };
    // A level needs the prefix with its underscore and a number after it, so "level2" and "level_"
    // are left alone by both calls.
    SceneNode* one = add(root, "level_1");
    SceneNode* two = add(root, "level_2");
    SceneNode* ten = add(root, "level_10");
    SceneNode* plain = add(root, "level2");
    SceneNode* bare = add(root, "level_");
    SceneNode* inner = add(ten, "level_3");   // below a node that gets hidden: still walked
    // Hides levels 2 and above. The walk goes on below a node it has just hidden, so level_3 under
    // level_10 gets its own flag.
    scene->HideLevelsFrom(root, 2);
    EXPECT_FALSE(one->IsHidden());
    EXPECT_TRUE(two->IsHidden());
    EXPECT_TRUE(ten->IsHidden());
    EXPECT_FALSE(plain->IsHidden());
    EXPECT_FALSE(bare->IsHidden());
    EXPECT_TRUE(inner->IsHidden());
    // Shows levels 3 and below. Numbers are compared, not text: as text "10" would sort before "3"
    // and level_10 would appear. IsHidden tells of the node's own flag, so level_3 reads as shown
    // under its hidden parent.
    scene->ShowLevelsUpTo(root, 3);
    EXPECT_FALSE(two->IsHidden());
    EXPECT_FALSE(inner->IsHidden());
    EXPECT_TRUE(ten->IsHidden());
    scene->HideLevelsFrom(nullptr, 0);   // nothing to walk
}

TEST_F(TactScene, QueriesFindTheNearerWallAndPolylinesNeedTwoPoints)
{
    BuildRoom();
    Vector3 point;
    int index = 7;
    // The answer is the wall's model node and not the room above it. The hit nearest to the start
    // wins, so the same line gives y -10 from the front and y 10 from behind.
    EXPECT_EQ(scene->IntersectSegment(Vector3(0, -300, 100), Vector3(0, 300, 100), &point, &index), wall);
    EXPECT_NEAR(point.y, -10.0f, 1e-2f);
    EXPECT_EQ(scene->IntersectSegment(Vector3(0, 300, 100), Vector3(0, -300, 100), &point, &index), wall);
    EXPECT_NEAR(point.y, 10.0f, 1e-2f);

    // One point or none makes no segment, so there is nothing to hit.
    EXPECT_FALSE(scene->IntersectPolyline({Vector3(0, -300, 100)}, &point, &index));
    EXPECT_FALSE(scene->IntersectPolyline({}, &point, &index));
    // The second leg crosses the wall.
    EXPECT_TRUE(scene->IntersectPolyline({Vector3(300, -300, 100), Vector3(0, -300, 100), Vector3(0, 300, 100)},
                                         &point, &index));
    EXPECT_NEAR(point.y, -10.0f, 1e-2f);

    // Without a scene every query misses.
    CTactScene empty;
    EXPECT_EQ(empty.IntersectSegment(Vector3(0, -300, 100), Vector3(0, 300, 100), &point, &index), nullptr);
    // A miss writes -1 over the index left by the earlier hits, so callers must not expect their
    // old value to survive.
    EXPECT_EQ(index, -1);
    Vector3 a, b;
    EXPECT_FALSE(empty.GetPickSegment(0.5f, 0.5f, a, b));
}

TEST_F(TactScene, TheRoomIsDrawnWhereItsCornersProject)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    BuildRoom();
    AddCamera(Vector3(300, -700, 450), Vector3(0, 0, 60));
    scene->UpdateSceneBox();
    const std::vector<uint8_t> normal = Draw(target);
    EXPECT_FALSE(scenepicture::WritePng(normal, "tact_room.png").empty());

    // The wall's top front corner (200, -10, 200): just inside it the wall's red, just outside the
    // background.
    float x = 0, y = 0, depth = 0;
    // Projection uses the camera as it was last drawn, so the drawing has to come first.
    Engine().ProjectPoint(Vector3(196, -10, 196), &x, &y, &depth);
    ASSERT_GT(x, 2.0f);
    ASSERT_LT(x, SceneTarget::SIZE - 3.0f);
    const std::array<int, 3> inside = SceneTarget::At(normal, int(x), int(y));
    EXPECT_GT(inside[0], 120);
    EXPECT_LT(inside[2], 100);
    Engine().ProjectPoint(Vector3(200, -10, 215), &x, &y, &depth);
    // Rows are counted from the bottom, so adding 2 moves up and away from the wall's edge.
    const std::array<int, 3> above = SceneTarget::At(normal, int(x), int(y) + 2);
    EXPECT_LT(above[0], 60);

    // An unknown vision mode draws as the normal one.
    scene->SetVisionMode(9);
    // Mode 9 is stored as it is, yet the pictures match byte for byte, so drawing has to treat an
    // unknown number like mode 0.
    EXPECT_EQ(Draw(target), normal);

    // The pick segment through the middle of the view crosses the scene box.
    Vector3 start, end;
    // The camera aims at (0, 0, 60), a point inside the wall, so the segment through the middle of
    // the view has to hit something.
    ASSERT_TRUE(scene->GetPickSegment(0.5f, 0.5f, start, end));
    EXPECT_TRUE(SegmentHits(start, end));
}

TEST_F(TactScene, AHoleLetsASegmentThroughAndIsRecorded)
{
    SceneNode* room = BuildRoom();
    // The line runs along y at x 0 and height 100, through the centre of the hole cut below.
    const Vector3 through(0, -300, 100);
    const Vector3 beyond(0, 300, 100);
    ASSERT_TRUE(SegmentHits(through, beyond));

    EXPECT_FALSE(game->MakeHole(9, room, Vector3(0, 0, 100), -1, 7));    // no such shape
    EXPECT_FALSE(game->MakeHole(-1, room, Vector3(0, 0, 100), -1, 7));
    EXPECT_FALSE(game->MakeHole(3, nullptr, Vector3(0, 0, 100), -1, 7)); // no node
    EXPECT_TRUE(game->GetHoles().empty());

    // The arguments after the place are the sound material's index and the unit that made the
    // hole; -1 means there is none, and the 7 comes back in the record.
    ASSERT_TRUE(game->MakeHole(3, room, Vector3(0, 0, 100), -1, 7));
    EXPECT_FALSE(SegmentHits(through, beyond));                       // through the hole
    EXPECT_EQ(CountParticleNodes(), 0);                               // 8 faces: no dust
    EXPECT_TRUE(SegmentHits(Vector3(150, -300, 100), Vector3(150, 300, 100)));   // beside it
    ASSERT_EQ(game->GetHoles().size(), 1u);
    const SHoleRecord& hole = game->GetHoles()[0];
    EXPECT_EQ(hole.zero, 0);
    EXPECT_EQ(hole.shape, 3);
    // 100 is the number the node information gives the room. The record holds this number and not
    // the pointer, which would mean nothing after a load.
    EXPECT_EQ(hole.nodeId, 100);
    EXPECT_FLOAT_EQ(hole.z, 100.0f);
    EXPECT_EQ(hole.unitId, 7);
    // The platform fields under the hole's box are refreshed.
    ASSERT_EQ(seam.refreshedBoxes.size(), 1u);
    // The box is the shape's own box moved to the hole: 100 + 50 = 150 at the top and 0 - 50 = -50
    // at the left.
    EXPECT_NEAR(seam.refreshedBoxes[0].max.z, 150.0f, 1e-3f);
    EXPECT_NEAR(seam.refreshedBoxes[0].min.x, -50.0f, 1e-3f);

    // A cut into a node the node information does not know is made but not recorded.
    seam.nodes.clear();
    // At x 120 the hole covers 70 to 170, clear of the first one's -50 to 50, so it has solid wall
    // to cut.
    EXPECT_TRUE(game->MakeHole(3, room, Vector3(120, 0, 100), -1, -1));
    EXPECT_EQ(game->GetHoles().size(), 1u);
}

TEST_F(TactScene, LoadingCutsTheRecordedHolesAgain)
{
    SceneNode* room = BuildRoom();
    const Vector3 through(0, -300, 100);
    const Vector3 beyond(0, 300, 100);
    // What a save game gave: one good record, one with an unknown shape, one with an unknown node.
    std::vector<SHoleRecord> saved = {{0, 3, 100, 0, 0, 100, 500, 4}, {0, 7, 100, 150, 0, 100, 0, -1},
                                      {0, 3, 999, -150, 0, 100, 0, -1}};
    // SetHoles just stores the list; the walls stay whole until AfterLoad cuts them.
    game->SetHoles(saved);
    game->AfterLoad();
    EXPECT_TRUE(game->IsSceneReady());
    EXPECT_FALSE(SegmentHits(through, beyond));
    // These two lines pass where the bad records lie, x 150 and -150. The wall still stands there,
    // and the good record was cut although bad ones followed it.
    EXPECT_TRUE(SegmentHits(Vector3(150, -300, 100), Vector3(150, 300, 100)));
    EXPECT_TRUE(SegmentHits(Vector3(-150, -300, 100), Vector3(-150, 300, 100)));
    // Cutting again must not record again, or the list would grow with each save and load. The two
    // bad records are kept as well.
    EXPECT_EQ(game->GetHoles().size(), 3u);   // no records added
    // The fields are refreshed a single time for the whole load, not once for each record.
    EXPECT_EQ(seam.Count("refresh fields"), 1);
    (void)room;
}

TEST_F(TactScene, AHoleOfMoreThanTenFacesRaisesDust)
{
    // Set before BuildRoom, which reads it. Shape 1 at y 30 reaches from 10 to 50, inside the
    // wall's -60 to 60, so all six sides are cut, two triangles each. In the thin wall the big
    // shape leaves four sides, 8 faces, which is too few for dust.
    wallHalf = 60;   // a thick wall: the small shape's whole box (12 faces) lies inside it
    SceneNode* room = BuildRoom();
    ASSERT_TRUE(game->MakeHole(1, room, Vector3(40, 30, 120), -1, -1));
    EXPECT_EQ(CountParticleNodes(), 1);
    EXPECT_EQ(game->GetHoles().size(), 1u);
}

TEST_F(TactScene, EachShapeCutsWithItsOwnTreeAndKeepsItForTheNextCut)
{
    // The wall is 20 thick, as deep as shapes 0 and 3 (half sizes 10 and 50): both go right through.
    SceneNode* room = BuildRoom();
    // Kept for comparison after the cuts, which must leave the shape itself as it was.
    const AABBox before = scene->GetHoleBox(0);
    // Tells whether a line along y at this x and at height 100 gets through the wall.
    auto passes = [this](float x) { return !SegmentHits(Vector3(x, -300, 100), Vector3(x, 300, 100)); };
    Matrix4 left = MATRIX4_IDENTITY;
    left.SetTranslation(Vector3(-100, 0, 100));
    Matrix4 right = MATRIX4_IDENTITY;
    right.SetTranslation(Vector3(100, 0, 100));
    // The result is the number of faces cut; above 0 means that the wall was changed.
    EXPECT_GT(scene->MakeHole(0, room, &left, nullptr), 0);
    EXPECT_GT(scene->MakeHole(3, room, &right, nullptr), 0);
    struct Case
    {
        float x;
        // Shape 0 at -100 is open from -110 to -90, so -95 passes and -85 does not. Shape 3 at 100
        // is open from 50 to 150, so 140 passes and 155 does not. Swapped trees would fail at -85
        // and at 140.
        bool through;
    } cases[] = {{-100, true}, {-95, true}, {-85, false}, {100, true}, {140, true}, {155, false}, {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(passes(c.x), c.through) << c.x;

    // The cut works on a copy: the shape's tree is whole and cuts the same hole again.
    const AABBox after = scene->GetHoleBox(0);
    EXPECT_EQ(after.min.x, before.min.x);
    EXPECT_EQ(after.max.z, before.max.z);
    Matrix4 middle = MATRIX4_IDENTITY;
    middle.SetTranslation(Vector3(0, 0, 100));
    EXPECT_GT(scene->MakeHole(0, room, &middle, nullptr), 0);
    // The third hole reaches from -10 to 10. At 15 the wall still stands, since the big hole
    // begins at 50.
    EXPECT_TRUE(passes(5));
    EXPECT_FALSE(passes(15));
}

TEST_F(TactScene, ACutMakesTheBodiesMeetTheChangedWalls)
{
    // The hooks have to be in place before Create, which uses them to make the physics system.
    CBasicAnimSystem::SetPhysicsHooks({[]() -> CAnimPhysSystem* { return new CAnimPhysSystem(); },
                                       [](CAnimPhysSystem* physics) { delete physics; }, nullptr});
    CBasicAnimSystem::Create(true);
    CAnimPhysSystem* physics = CBasicAnimSystem::Instance->GetPhysSystem();
    ASSERT_NE(physics, nullptr);
    CPhysBody body;
    const std::string text = physfix::Ragdoll15();
    // The loader is given a bare pointer and a length, so the text is kept in a named string while
    // the body is read.
    TextLoader loader(text.data(), text.size());
    ASSERT_EQ(body.ReadBody(loader), 0);
    const int index = physics->AddBody(&body);
    ASSERT_GE(index, 0);
    CBoneSceneContacts* contacts = physics->GetContacts(body.GetBone(0));
    ASSERT_NE(contacts, nullptr);
    // As if the bone had gathered the faces around it: its lists are complete for a small radius.
    contacts->ends[0].faces.completeRadius = 40.0f;
    contacts->edges.completeRadius = 40.0f;

    SceneNode* room = BuildRoom();
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(Vector3(0, 0, 100));
    ASSERT_GT(scene->MakeHole(3, room, &place, nullptr), 0);
    // Both lists must be open again after the cut, so that they are gathered anew. Otherwise the
    // bone would go on meeting faces that are gone and miss the rim of the hole.
    EXPECT_EQ(contacts->ends[0].faces.completeRadius, CCollisionCache::OPEN_RADIUS);
    EXPECT_EQ(contacts->edges.completeRadius, CCollisionCache::OPEN_RADIUS);

    // The body is a local variable the physics system knows about, so it is taken out first. The
    // hooks go last because Destroy needs the one that deletes the system.
    physics->RemoveBody(index);
    CBasicAnimSystem::Destroy();
    CBasicAnimSystem::SetPhysicsHooks({});
}

namespace {

// A segment emitter of 10 particles living 500 ms whose template runs from x 0 to x templateEnd.
std::string SegmentTracer(int templateEnd)
{
    // START_POSITION holds a kind, the start point, the end point and three further numbers. The 1
    // 2 3 at the end are there to show that a tracer leaves those three alone.
    return "PARTICLE \"\"\r\n END_TIME_MS 2000\r\n NUM_OF_PARTICLES 10\r\n LIFE_TIME 500\r\n"
           " START_POSITION 8 0 0 0 " + std::to_string(templateEnd) + " 0 0 1 2 3\r\n"
           " BOUNDBOX 10 10 10 -10 -10 -10\r\nEND_OF_PARTICLE\r\n";
}

ParticleBase* SystemOf(SceneNode* node)
{
    auto* particle = dynamic_cast<SceneParticleNode*>(node);
    // Null for a missing node, for a node of another type and for another kind of system, so a
    // failed EmitTracer can be passed straight in.
    return particle ? dynamic_cast<ParticleBase*>(particle->GetSystem()) : nullptr;
}

}   // namespace

TEST_F(TactScene, TracersStretchTheirBeamAndStopAtTheLimit)
{
    WriteFile("tracer.prt", SegmentTracer(1000));
    WriteFile("flat.prt", SegmentTracer(0));
    // A gun away from the origin shows that the beam is placed in the world: it has to start at x
    // 10 and not at the template's 0.
    const Matrix4 gunPlace = [] {
        Matrix4 m = MATRIX4_IDENTITY;
        m.SetTranslation(Vector3(10, 20, 30));
        return m;
    }();
    SceneNode* gun = Engine().GetSceneRoot()->AddChild(new SceneNode, &gunPlace);

    // The target shares the gun's y and z, so the beam's length is targetX - 10, and the scale is
    // that length divided by the template's 1,000.
    struct Case { const char* file; float targetX; float endX; int count; int life; };
    const Case cases[] = {
        {"tracer.prt", 20010, 15010, 150, 500},   // 20,000 away: 15,000 long, more particles, same life
        {"tracer.prt", 510, 510, 5, 250},         // half the template: both scaled down
        {"tracer.prt", 11, 11, 1, 1},             // never below 1
        {"flat.prt", 5010, 5010, 10, 500},        // a template without length: unscaled
    };
    // The particle count follows the scale both ways, the life time only downwards. At 15,000 the
    // scale is 15: 150 particles, still 500 ms. At 500 it is 0.5: 5 particles, 250 ms. At 1 both
    // results would fall below one and are held at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetX);
        SceneNode* tracer = scene->EmitTracer(gun, c.file, Vector3(c.targetX, 20, 30));
        ASSERT_NE(tracer, nullptr);
        ParticleBase* system = SystemOf(tracer);
        ASSERT_NE(system, nullptr);
        int kind = 0;
        float p[9];
        system->GetStartPosition(kind, p);
        // The template's kind 8 has become 9, with the start in p[0] to p[2] and the end in p[3]
        // to p[5].
        EXPECT_EQ(kind, 9);
        EXPECT_FLOAT_EQ(p[0], 10.0f);
        EXPECT_NEAR(p[3], c.endX, 0.05f);
        EXPECT_FLOAT_EQ(p[4], 20.0f);
        EXPECT_FLOAT_EQ(p[6], 1.0f);   // the last three parameters stay
        EXPECT_FLOAT_EQ(p[8], 3.0f);
        EXPECT_EQ(system->GetParticleCount(), c.count);
        EXPECT_EQ(system->GetLifeTime(), c.life);
        // The template ends at 2,000 ms with a life of 500, and this ratio of 4 is kept whatever
        // the new life time is.
        EXPECT_EQ(system->GetEndTime(), 4 * c.life);
    }
    // A target at the start, or a particle that cannot be had: no tracer.
    EXPECT_EQ(scene->EmitTracer(gun, "tracer.prt", Vector3(10, 20, 30)), nullptr);
    EXPECT_EQ(scene->EmitTracer(gun, "missing.prt", Vector3(500, 20, 30)), nullptr);
}

TEST_F(TactScene, ATracerLeavingTheSceneEndsAtItsBox)
{
    WriteFile("tracer.prt", SegmentTracer(1000));
    BuildRoom();
    // Without this the beam would not be bounded by the room, as in the test before, where the far
    // tracer runs its full 15,000.
    scene->UpdateSceneBox();
    SceneNode* gun = Engine().GetSceneRoot()->AddChild(new SceneNode, nullptr);
    SceneNode* tracer = scene->EmitTracer(gun, "tracer.prt", Vector3(20000, 0, 0));
    ParticleBase* system = SystemOf(tracer);
    ASSERT_NE(system, nullptr);
    int kind = 0;
    float p[9];
    system->GetStartPosition(kind, p);
    // The tracer starts at the origin and the floor ends at x 400, so the scale is 0.4: 4 of 10
    // particles and 200 of 500 ms. The scaling uses the shortened length, not the distance to the
    // target.
    EXPECT_NEAR(p[3], 400.0f, 0.05f);   // the floor's edge bounds the scene
    EXPECT_EQ(system->GetParticleCount(), 4);
    EXPECT_EQ(system->GetLifeTime(), 200);
}

TEST_F(TactScene, AnAimedTracerLivesAsLongAsItsParticlesFly)
{
    // CYCLE is on in the template, so that the check for respawning below shows the tracer
    // switching it off.
    const char* const aimed = "PARTICLE \"\"\r\n END_TIME_MS 2000\r\n NUM_OF_PARTICLES 10\r\n LIFE_TIME 500\r\n"
                              " CYCLE TRUE\r\n START_VELOCITY 0 1000 0 0\r\n BOUNDBOX 10 10 10 -10 -10 -10\r\n"
                              "END_OF_PARTICLE\r\n";
    const char* const still = "PARTICLE \"\"\r\n END_TIME_MS 2000\r\n NUM_OF_PARTICLES 10\r\n LIFE_TIME 500\r\n"
                              " BOUNDBOX 10 10 10 -10 -10 -10\r\nEND_OF_PARTICLE\r\n";
    WriteFile("aimed.prt", aimed);
    WriteFile("still.prt", still);
    SceneNode* gun = Engine().GetSceneRoot()->AddChild(new SceneNode, nullptr);

    // 1,050 away at 1,000 a second: 1 + 1000 x (1050 - 50) / 1000 ms.
    ParticleBase* system = SystemOf(scene->EmitTracer(gun, "aimed.prt", Vector3(1050, 0, 0)));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetLifeTime(), 1001);
    // The end time is set to the life time in place of the template's 2,000, so the system ends
    // when its particles arrive.
    EXPECT_EQ(system->GetEndTime(), 1001);
    EXPECT_FALSE(system->IsRespawning());

    // Without a start speed the particles fly at 3,200 along the tracer.
    system = SystemOf(scene->EmitTracer(gun, "still.prt", Vector3(1050, 0, 0)));
    ASSERT_NE(system, nullptr);
    EXPECT_FLOAT_EQ(system->GetTypicalStartSpeed(), 3200.0f);
    // The division is a whole-number one: 1,000,000 / 3,200 is 312, and with the 1 added the life
    // time is 313 ms.
    EXPECT_EQ(system->GetLifeTime(), 1 + 1000 * 1000 / 3200);
}

TEST_F(TactScene, ModelsAndParticlesAreAddedWhereAsked)
{
    modelgen::ModelDesc crate;
    crate.name = "crate";
    crate.meshes = {modelgen::Box("crate", -5, -5, 0, 5, 5, 10, {0.5, 0.5, 0.5})};
    // The helper sits at height 8, below the crate's top at 10, so a model placed at the helper
    // cannot be mistaken for one placed on the top.
    crate.helpers = {modelgen::Helper("point-f", 0, 0, 8)};
    WriteFile("crate.txt", modelgen::ModelText(crate, modelgen::Light::None));
    WriteFile("dust.prt", "PARTICLE \"\"\r\n END_TIME_MS 2000\r\n NUM_OF_PARTICLES 6\r\n LIFE_TIME 500\r\n"
                          " BOUNDBOX 10 10 10 -10 -10 -10\r\nEND_OF_PARTICLE\r\n");

    SceneNode* hidden = scene->AddHiddenModel("crate.txt", nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->IsHidden());
    EXPECT_TRUE(hidden->HasFlag(SceneNode::FLAG_BSP_OBJECT));
    // The model goes below the hidden crate and comes back hidden too.
    SceneNode* fixed = scene->AddStaticModel("crate.txt", hidden);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetParent(), hidden);
    EXPECT_TRUE(fixed->IsHidden());
    EXPECT_EQ(scene->AddStaticModel("missing.txt", nullptr), nullptr);

    // A model at the crate's helper: 8 above the crate's place.
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(Vector3(100, 0, 0));
    // This load is matched by the ReleaseModel below, which comes after the last use of the
    // pointer.
    BasicModelBase* model = world->models.Load("crate.txt", true);
    ASSERT_NE(model, nullptr);
    SceneNode* holder = Engine().CreateModelNode(nullptr, model, &place, -1, false);
    SceneNode* onTop = scene->AddModelAtHelper(holder, model);
    ASSERT_NE(onTop, nullptr);
    ASSERT_NE(onTop->GetWorldMatrix(), nullptr);
    // Elements 12, 13 and 14 of the matrix are the x, y and z of its translation.
    EXPECT_FLOAT_EQ((*onTop->GetWorldMatrix())[12], 100.0f);
    EXPECT_FLOAT_EQ((*onTop->GetWorldMatrix())[14], 8.0f);
    EXPECT_EQ(scene->AddModelAtHelper(holder, nullptr), nullptr);
    world->models.ReleaseModel(model, false);

    SceneNode* dust = scene->AddParticle(nullptr, "dust.prt", Vector3(1, 2, 3));
    ASSERT_NE(dust, nullptr);
    // The function hands back the same node or null, so it serves as a test of the type.
    EXPECT_EQ(scene->AsParticleNode(dust), dust);
    EXPECT_EQ(scene->AsParticleNode(hidden), nullptr);
    EXPECT_FLOAT_EQ((*dust->GetWorldMatrix())[13], 2.0f);
    EXPECT_EQ(scene->AddParticle(nullptr, "missing.prt", Vector3(1, 2, 3)), nullptr);
}

TEST_F(TactScene, HolesOfMoreThanThreeFacesSoundTheirMaterial)
{
    // Two seconds of sound, so that it is still playing when the count is taken.
    WriteFile("boom.wav", MakeSineWav(1, 22050, 440.0, 2.0));
    NewSoundEngine engine;
    // Switched off before Init, so that no thread of the engine runs beside the test while it
    // counts.
    engine.SetWatcherThread(false);
    ASSERT_TRUE(engine.Init(nullptr));
    engine.CreateEmitter(false);   // the engine's emitter 0 reads as none to the game
    {
        // The services live in an inner scope so that they are gone before the engine they point
        // to is shut down.
        tacttest::SoundServices sounds(&engine);
        CGameConfigDB::Create();
        CSoundMaterial stone;
        stone.name = "stone";
        stone.destroySmall.SetFileName("boom.wav");
        // This is the first record, so the index 0 given to MakeHole below means this stone.
        g_GameConfigDB->soundMaterialTable.Records().push_back(stone);
        SceneNode* room = BuildRoom();

        // At the wall's side the small shape cuts only the face within the wall: no sound.
        ASSERT_TRUE(game->MakeHole(0, room, Vector3(0, 15, 100), 0, -1));
        EXPECT_EQ(engine.GetPlayingCount(), 0);
        // Through the wall: 8 faces, the material's small destruction sound.
        ASSERT_TRUE(game->MakeHole(3, room, Vector3(0, 0, 100), 0, -1));
        EXPECT_EQ(engine.GetPlayingCount(), 1);
        // An index outside the table plays nothing.
        ASSERT_TRUE(game->MakeHole(3, room, Vector3(120, 0, 100), 5, -1));
        EXPECT_EQ(engine.GetPlayingCount(), 1);
        // Cut again after a load: no sound.
        game->AfterLoad();
        EXPECT_EQ(engine.GetPlayingCount(), 1);

        // An item that is not thrown makes no impact sound.
        CItem rock;
        // 0 is the answer for no sound. A new item is not a thrown one, and a null item is
        // accepted and treated the same way.
        EXPECT_EQ(game->PlayThrownImpactSound(&rock, Vector3(0, -5, 100), Vector3(0, 1, 0), 0), 0);
        EXPECT_EQ(game->PlayThrownImpactSound(nullptr, Vector3(0, -5, 100), Vector3(0, 1, 0), 0), 0);
        game.reset();   // the game's own sound before the services go
        CGameConfigDB::Destroy();
    }
    engine.Shutdown();
}

TEST_F(TactScene, FieldsArePickedUnderTheCursorAndBelowPoints)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    BuildRoom();
    // Straight down onto the floor near (110, 140), a little tilted so that the view has an up.
    AddCamera(Vector3(110, 139, 600), Vector3(110, 140, 0));
    scene->UpdateSceneBox();
    Draw(target);   // the camera's frustum follows its view once drawn

    SFieldId field;
    int quarter = -1;
    ASSERT_TRUE(game->FieldUnderCursor(0.5f, 0.5f, field, quarter));
    // Fields are 50 wide, so (110, 140) lies in column 2 and row 2. Its centre is (125, 125),
    // which puts the point on the lower x and higher y side.
    EXPECT_EQ(field, (SFieldId{0, 2, 2}));
    EXPECT_EQ(quarter, 2);   // the -x, +y quarter
    SFieldId picked;
    ASSERT_TRUE(game->PickField(0.5f, 0.5f, picked));
    EXPECT_EQ(picked, field);

    // The block of four toward that quarter: the field, its -x neighbour, its +y neighbour, the diagonal.
    Vector3 corners[4];
    ASSERT_TRUE(game->PickQuadUnderCursor(0.5f, 0.5f, picked, corners));
    // The order is fixed: the field, its neighbour in x, its neighbour in y, the diagonal one.
    // Each entry is a field's centre, 50 from the next.
    const float expected[4][2] = {{125, 125}, {75, 125}, {125, 175}, {75, 175}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corners[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(corners[i].y, expected[i][1]) << i;
    }
    // At the grid's edge the block has no neighbour there.
    seam.width = 3;
    seam.height = 3;
    EXPECT_FALSE(game->PickQuadUnderCursor(0.5f, 0.5f, picked, corners));

    // The search goes down from the point: (60, 60) at height 150 finds field (1, 1) on the floor,
    // while a start at -100 is already below the floor's underside at -20.
    ASSERT_TRUE(game->FieldBelowPoint(Vector3(60, 60, 150), picked));
    EXPECT_EQ(picked, (SFieldId{0, 1, 1}));
    EXPECT_FALSE(game->FieldBelowPoint(Vector3(60, 60, -100), picked));   // nothing below the floor
}

TEST_F(TactScene, TheMinimapTogglesWithItsCameraModesAndTutorialTopic)
{
    CTutorialList tutorials;
    // The minimap's topic has index 21, so the list has to be longer than that.
    tutorials.Topics().resize(25);
    game->SetTutorialList(&tutorials);
    auto minimap = std::make_unique<CTactScene>();
    minimap->Init(game.get(), false);
    // Kept before the move, which empties the owning pointer; the comparisons below need the
    // address.
    CTactScene* minimapScene = minimap.get();
    game->SetMinimapScene(std::move(minimap));
    EXPECT_TRUE(game->IsMinimapShown());
    EXPECT_EQ(game->FindActiveScene(), minimapScene);

    EXPECT_FALSE(game->ToggleMinimap());   // back to the main scene: the camera's previous mode
    EXPECT_EQ(game->FindActiveScene(), scene);
    EXPECT_EQ(seam.calls.back(), "camera mode 8");
    EXPECT_TRUE(game->IsSceneReady());
    // Showing the minimap through SetMinimapScene and then leaving it does not count as having
    // seen the topic. Only the switch to it below marks it.
    EXPECT_FALSE(tutorials.IsProcessed(21));

    EXPECT_TRUE(game->ToggleMinimap());    // the minimap: camera mode 1 and its tutorial topic once
    EXPECT_EQ(game->FindActiveScene(), minimapScene);
    EXPECT_EQ(seam.Count("camera mode 1"), 1);
    EXPECT_TRUE(tutorials.IsProcessed(21));
    // The list is a local variable and the game outlives it, so the pointer is taken back before
    // the test ends.
    game->SetTutorialList(nullptr);
}

TEST_F(TactScene, TheGamesMemoryReportHoldsItsScenes)
{
    MemoryUsageReport report;
    game->ReportMemory(report);
    ASSERT_NE(report.Find("Managers"), nullptr);
    ASSERT_NE(report.Find("TactGame"), nullptr);
    EXPECT_EQ(report.Find("TactGame")->bytes, uint32_t(sizeof(CTactGame)));
    ASSERT_NE(report.Find("TactScene"), nullptr);
    // One scene is counted because no minimap was made; the report walks the game's own scenes.
    EXPECT_EQ(report.Find("TactScene")->count, 1u);
    EXPECT_NE(report.Find("SceneObject"), nullptr);
}

namespace {

// A generator that notes what the scene asks of it.
class NotingGenerator : public CTactSceneGeneratorSeam
{
public:
    void ComputeLightmaps(UScene& scene, int flags, const char* nameBase, int mode1, int mode2) override
    {
        calls.push_back("lightmaps " + std::to_string(flags) + " " + nameBase + " " + std::to_string(mode1) + " " +
                        std::to_string(mode2));
        // Just the address of the last scene is kept, enough to compare it with the scene under
        // test.
        seen = &scene;
    }
    void AddAreaMeshes(UScene& scene, int mode) override
    {
        calls.push_back("areas " + std::to_string(mode));
        seen = &scene;
    }
    std::vector<std::string> calls;
    UScene* seen = nullptr;
};

// The counter belongs to the class because the scene makes and owns the object. A test sets it to
// 0 before it counts.
class NotingSmoke : public CTactSmokeEmitters
{
public:
    explicit NotingSmoke(CTactScene& scene) : bound(&scene) { ++made; }
    CTactScene* bound;
    static inline int made = 0;
};

// The calls are kept in the class and not in the object: the scene owns the grid and deletes it,
// and the list must still be readable after that.
class NotingFogGrid : public CTactFogGrid
{
public:
    // True lets the scene treat the grid as built, so the calls that follow a good build can be
    // seen.
    bool Build(CTactScene&) override { calls.push_back("build"); return true; }
    void Update() override { calls.push_back("update"); }
    void Reset() override { calls.push_back("reset"); }
    void Release() override { calls.push_back("release"); }
    void DumpCounts(const char* path) override { calls.push_back(std::string("dump ") + path); }
    void Draw() override { calls.push_back("draw"); }
    static inline std::vector<std::string> calls;
};

}   // namespace

TEST_F(TactScene, ObjectModelsTakeTheirVisibilityAndOwner)
{
    modelgen::ModelDesc crate;
    crate.name = "crate";
    crate.meshes = {modelgen::Box("crate", -5, -5, 0, 5, 5, 10, {0.5, 0.5, 0.5})};
    WriteFile("crate.txt", modelgen::ModelText(crate, modelgen::Light::None));
    BasicModelBase* model = world->models.Load("crate.txt", true);
    ASSERT_NE(model, nullptr);

    SceneNode* shown = scene->AddObjectModel(nullptr, model, true, 5);
    SceneNode* unseen = scene->AddObjectModel(shown, model, false, 0);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(unseen, nullptr);
    // A null parent puts the model below the scene's root.
    EXPECT_EQ(shown->GetParent(), Engine().GetSceneRoot());
    EXPECT_EQ(unseen->GetParent(), shown);
    // Visits the node and everything below it with a list of its own instead of recursion, since a
    // model may bring nodes of its own and the settings have to reach them all.
    auto walk = [](SceneNode* node, auto check) {
        std::vector<SceneNode*> todo = {node};
        while (!todo.empty()) {
            SceneNode* n = todo.back();
            todo.pop_back();
            check(n);
            for (SceneNode* child : n->GetChildren())
                todo.push_back(child);
        }
    };
    walk(unseen, [](SceneNode* n) {
        EXPECT_TRUE(n->HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE));
        EXPECT_TRUE(n->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
        EXPECT_TRUE(n->HasFlag(SceneNode::FLAG_BSP_OBJECT));
        EXPECT_EQ(n->GetRenderMode(), 0);
        EXPECT_EQ(ZUNUScene::GetNodeTag(n)->kind, 0);
    });
    // Checked on this node alone and not with walk, because the unseen model hangs below it and
    // has the opposite flags.
    EXPECT_FALSE(shown->HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE));
    EXPECT_FALSE(shown->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
    EXPECT_TRUE(shown->HasFlag(SceneNode::FLAG_BSP_OBJECT));
    EXPECT_EQ(ZUNUScene::GetNodeTag(shown)->kind, 5);
    EXPECT_EQ(scene->AddObjectModel(nullptr, nullptr, true, 1), nullptr);
    world->models.ReleaseModel(model, false);
}

TEST_F(TactScene, TestParticlesAreStartedOwnCopiesOfTheirThreeFiles)
{
    // Each file gets its own particle count, so the count alone tells which file a node came from.
    const char* const sizes[] = {"4", "5", "6"};
    for (int k = 0; k < 3; ++k)
        WriteFile(CTactScene::TEST_PARTICLES[k],
                  std::string("PARTICLE \"\"\r\n END_TIME_MS 2000\r\n NUM_OF_PARTICLES ") + sizes[k] +
                      "\r\n LIFE_TIME 500\r\n BOUNDBOX 10 10 10 -10 -10 -10\r\nEND_OF_PARTICLE\r\n");
    // Kinds outside 0 to 2 end up with the third file, negative ones too: -3 and 9 both give 6
    // particles.
    const std::pair<int, int> kinds[] = {{0, 4}, {1, 5}, {2, 6}, {-3, 6}, {9, 6}};
    for (const auto& [kind, count] : kinds) {
        SCOPED_TRACE(kind);
        SceneNode* node = scene->AddTestParticle(kind);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(scene->AsParticleNode(node), node);
        EXPECT_EQ(node->GetParent(), Engine().GetSceneRoot());
        EXPECT_FALSE(node->HasFlag(SceneNode::FLAG_OPAQUE));
        EXPECT_TRUE(node->HasFlag(SceneNode::FLAG_BSP_OBJECT));
        auto* system = static_cast<ParticleBase*>(static_cast<SceneParticleNode*>(node)->GetSystem());
        ASSERT_NE(system, nullptr);
        EXPECT_TRUE(system->IsStarted());
        EXPECT_EQ(system->GetParticleCount(), count);
    }
    // Two test particles of one kind are two systems.
    auto systemOf = [](SceneNode* node) { return static_cast<SceneParticleNode*>(node)->GetSystem(); };
    // With a shared system, starting or changing one test particle would do the same to the other.
    EXPECT_NE(systemOf(scene->AddTestParticle(0)), systemOf(scene->AddTestParticle(0)));
}

TEST_F(TactScene, DecalsLieOnTheLevelAndAreNeverCulled)
{
    BuildRoom();
    modelgen::ModelDesc mark;
    mark.name = "mark";
    mark.meshes = {modelgen::Box("mark", -10, -10, 0, 10, 10, 1, {0.1, 0.1, 0.1})};
    WriteFile("mark.txt", modelgen::ModelText(mark, modelgen::Light::None));
    BasicModelBase* model = world->models.Load("mark.txt", true);
    ASSERT_NE(model, nullptr);
    // The list begins with one entry to show that AddDecals appends and does not clear what the
    // caller already has.
    std::vector<SceneNode*> nodes = {nullptr};
    // The mark starts 1 above the floor and is thrown straight down onto it.
    const int added = scene->AddDecals(nodes, model, Vector3(100, 100, 1), Vector3(0, 0, -1), 1.0f);
    EXPECT_GT(added, 0);
    // The result is the number of nodes appended, so a caller can find its own at the end of the
    // list.
    ASSERT_EQ(nodes.size(), size_t(added) + 1);
    EXPECT_EQ(nodes[0], nullptr);
    for (size_t i = 1; i < nodes.size(); ++i) {
        EXPECT_TRUE(nodes[i]->HasFlag(SceneNode::FLAG_BSP_OBJECT));
        EXPECT_FALSE(nodes[i]->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
        EXPECT_FALSE(nodes[i]->HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE));
        EXPECT_EQ(nodes[i]->GetRenderMode(), 0);
    }
    EXPECT_EQ(scene->AddDecals(nodes, nullptr, Vector3(100, 100, 1), Vector3(0, 0, -1), 1.0f), 0);
    world->models.ReleaseModel(model, false);
}

TEST_F(TactScene, TheGeneratorBakesLightmapsAndAddsAreasToThisScene)
{
    NotingGenerator generator;
    scene->ComputeLightmaps(generator);
    scene->AddGeneratorAreas(generator);
    // Lightmaps and areas are two separate requests, and the scene fills in the fixed arguments
    // itself; the caller supplies nothing but the generator.
    EXPECT_EQ(generator.calls, (std::vector<std::string>{"lightmaps 128 ^work/lmap 0 1", "areas 0"}));
    EXPECT_EQ(generator.seen, scene->GetScene());
}

TEST_F(TactScene, SmokeEmittersAreMadeOnceOnFirstUse)
{
    EXPECT_EQ(scene->GetSmokeEmitters(), nullptr);   // no factory: none
    // The factory is set after the scene was made and after a first request got null. It still
    // works, because each request without emitters asks the factory again.
    CTactScene::SetSmokeEmittersFactory(
        [](CTactScene& s) -> std::unique_ptr<CTactSmokeEmitters> { return std::make_unique<NotingSmoke>(s); });
    NotingSmoke::made = 0;
    CTactSmokeEmitters* smoke = scene->GetSmokeEmitters();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(scene->GetSmokeEmitters(), smoke);
    EXPECT_EQ(NotingSmoke::made, 1);
    EXPECT_EQ(static_cast<NotingSmoke*>(smoke)->bound, scene);
    // The factory is shared by all scenes, so it is taken away again before another test can meet
    // it.
    CTactScene::SetSmokeEmittersFactory(nullptr);
}

TEST_F(TactScene, TheFogGridFollowsTheLineOfSightModes)
{
    CTactScene::SetFogGridFactory([]() -> std::unique_ptr<CTactFogGrid> { return std::make_unique<NotingFogGrid>(); });
    // The grid comes from the factory in place while a scene is set up, so this test needs a scene
    // of its own; the fixture's was made earlier and keeps the default grid.
    CTactScene own;
    own.Init(game.get(), false);
    CTactScene::SetFogGridFactory(nullptr);
    // Whatever setting up the scene asked of the grid is dropped, and the list starts with the
    // first change of mode.
    NotingFogGrid::calls.clear();
    // Each mode that needs the grid builds it on entry, and leaving one resets and releases it.
    // Going from one such mode to the other does both, so the second line gives reset, release,
    // build.
    own.SetVisionMode(CTactScene::VM_LOS);
    own.SetVisionMode(CTactScene::VM_ENEMY);
    own.UpdateFogGrid();
    own.DumpFogGrid();
    own.SetVisionMode(CTactScene::VM_NORMAL);
    EXPECT_EQ(NotingFogGrid::calls, (std::vector<std::string>{"build", "reset", "release", "build", "update",
                                                              "dump c:/CellFogInfo.txt", "reset", "release"}));
    // The default grid cannot be built; the mode is set all the same.
    EXPECT_FALSE(scene->BuildFogGrid());
    scene->SetVisionMode(CTactScene::VM_LOS);
    EXPECT_EQ(scene->GetVisionMode(), CTactScene::VM_LOS);
}

TEST_F(TactScene, DebugOverlaysDrawAfterTheScene)
{
    BuildRoom();
    AddCamera(Vector3(600, -900, 700), Vector3(0, 0, 50));
    SceneTarget target;
    const std::vector<uint8_t> plain = Draw(target);
    auto yellow = [](const std::vector<uint8_t>& pixels) {
        int n = 0;
        // Four bytes make a pixel; the fourth, the alpha, is not looked at.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            n += pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] < 60;
        return n;
    };
    // The plain picture must hold no yellow, or the count below would prove nothing about the
    // outlines.
    EXPECT_EQ(yellow(plain), 0);
    scene->ToggleNodeOutlines();
    EXPECT_TRUE(scene->IsDrawingNodeOutlines());
    const std::vector<uint8_t> outlined = Draw(target);
    EXPECT_GT(yellow(outlined), 50);
    EXPECT_FALSE(scenepicture::WritePng(outlined, "tact_node_outlines.png").empty());
    scene->ToggleNodeOutlines();
    // The pictures are equal byte for byte, so switching off leaves neither lines nor changed GL
    // state behind.
    EXPECT_EQ(Draw(target), plain);

    // The other overlays draw without a physics system, contacts or a grid and change nothing.
    scene->ToggleEdgeTrees();
    scene->ToggleContactLines();
    scene->TogglePhysicsLines();
    scene->ToggleFogGridDrawing();
    EXPECT_TRUE(scene->IsDrawingEdgeTrees() && scene->IsDrawingContactLines() && scene->IsDrawingPhysicsLines() &&
                scene->IsDrawingFogGrid());
    Draw(target);
}

namespace {

// A fog grid that draws one white line over the room where the test asks.
class LineFogGrid : public CTactFogGrid
{
public:
    void Draw() override
    {
        // Without light and texture the line has exactly the colour set here, and without the
        // depth test nothing drawn earlier can cover it.
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3f(from.x, from.y, from.z);
        glVertex3f(to.x, to.y, to.z);
        glEnd();
        ++draws;
    }
    // These are class members because the scene owns the grid; the test moves the line and counts
    // the drawings without holding the object.
    static inline Vector3 from{0, 0, 0};
    static inline Vector3 to{0, 0, 0};
    static inline int draws = 0;
};

// Each channel may differ by less than 40, and all three have to fit. Alpha is skipped.
int CountPixels(const std::vector<uint8_t>& pixels, int r, int g, int b)
{
    int n = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        n += std::abs(pixels[i] - r) < 40 && std::abs(pixels[i + 1] - g) < 40 && std::abs(pixels[i + 2] - b) < 40;
    return n;
}

}   // namespace

TEST_F(TactScene, EachDebugListIsDrawnWhileItsSwitchIsOn)
{
    // This scene's fog grid draws a line; the physics has a collider with debug segments.
    CTactScene::SetFogGridFactory([]() -> std::unique_ptr<CTactFogGrid> { return std::make_unique<LineFogGrid>(); });
    // Makes the fixture's scene anew while the factory is set, so that it gets the line-drawing
    // grid; the one from SetUp has the default.
    MakeScene();
    CTactScene::SetFogGridFactory(nullptr);
    CBasicAnimSystem::SetPhysicsHooks({[]() -> CAnimPhysSystem* { return new CAnimPhysSystem(); },
                                       [](CAnimPhysSystem* physics) { delete physics; },
                                       [](CAnimPhysSystem* physics, PhysicsScene* collide) {
                                           physics->SetCollisionScene(collide);
                                       }});
    CBasicAnimSystem::Create(true);
    CAnimPhysSystem* physics = CBasicAnimSystem::Instance->GetPhysSystem();
    ASSERT_NE(physics, nullptr);
    auto* physicsScene = static_cast<PhysicsScene*>(scene->GetScene());
    // The scene was made before there was a physics system to connect it to, so the test connects
    // the two by hand.
    physics->SetCollisionScene(physicsScene);

    BuildRoom();
    AddCamera(Vector3(600, -900, 700), Vector3(0, 0, 50));
    // Each list's lines lie in the open air above the wall, apart from one another.
    physics->GetCollider()->debugSegments.push_back({Vector3(-150, 0, 260), Vector3(300, 0, 0)});
    auto line = std::make_unique<CollisionLine>();
    line->start = Vector3(-150, 0, 320);
    line->delta = Vector3(300, 0, 0);
    physicsScene->GetCollisionLines().push_back(std::move(line));
    LineFogGrid::from = Vector3(-150, 0, 380);
    LineFogGrid::to = Vector3(150, 0, 380);
    LineFogGrid::draws = 0;

    SceneTarget target;
    const std::vector<uint8_t> plain = Draw(target);
    struct Overlay
    {
        const char* what;
        void (CTactScene::*toggle)();
        bool (CTactScene::*drawing)() const;
        int r, g, b;   // the colour its lines are drawn in; -1: only that the picture changes
    } overlays[] = {
        {"edge trees", &CTactScene::ToggleEdgeTrees, &CTactScene::IsDrawingEdgeTrees, -1, -1, -1},
        {"contact lines", &CTactScene::ToggleContactLines, &CTactScene::IsDrawingContactLines, 178, 0, 255},
        {"node outlines", &CTactScene::ToggleNodeOutlines, &CTactScene::IsDrawingNodeOutlines, 255, 255, 0},
        {"physics lines", &CTactScene::TogglePhysicsLines, &CTactScene::IsDrawingPhysicsLines, 76, 255, 102},
        {"fog grid", &CTactScene::ToggleFogGridDrawing, &CTactScene::IsDrawingFogGrid, 255, 255, 255},
    };
    // Every overlay goes through the same round: off at first, colour absent, switched on and
    // seen, switched off, and the plain picture back. A table of member pointers keeps that round
    // in one place.
    for (const Overlay& o : overlays) {
        SCOPED_TRACE(o.what);
        EXPECT_FALSE((scene->*o.drawing)());
        if (o.r >= 0) {
            // The colour must be missing from the plain picture, or finding it later would not
            // show that the overlay drew it.
            EXPECT_EQ(CountPixels(plain, o.r, o.g, o.b), 0);
        }
        (scene->*o.toggle)();
        EXPECT_TRUE((scene->*o.drawing)());
        const std::vector<uint8_t> drawn = Draw(target);
        EXPECT_NE(drawn, plain);
        if (o.r >= 0) {
            EXPECT_GT(CountPixels(drawn, o.r, o.g, o.b), 40);
        }
        (scene->*o.toggle)();
        EXPECT_FALSE((scene->*o.drawing)());
        EXPECT_EQ(Draw(target), plain) << "switched off again, nothing of it is left";
    }
    // Eleven pictures were taken by now and the grid was drawn in one of them, so its Draw is not
    // even called while the switch is off.
    EXPECT_EQ(LineFogGrid::draws, 1);

    // All at once, the fog grid last: where its line crosses the others it stays white.
    for (const Overlay& o : overlays)
        (scene->*o.toggle)();
    // The line now stands upright at x 0 from height 200 to 420 and crosses the others, the lowest
    // of them at 260.
    LineFogGrid::from = Vector3(0, 0, 200);
    LineFogGrid::to = Vector3(0, 0, 420);
    const std::vector<uint8_t> all = Draw(target);
    EXPECT_FALSE(scenepicture::WritePng(all, "tact_debug_overlays.png").empty());
    float x = 0, y = 0, depth = 0;
    Engine().ProjectPoint(Vector3(0, 0, 260), &x, &y, &depth);
    bool white = false;
    // Looks at the pixel and its eight neighbours, because a line may be rasterised a pixel to the
    // side.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const std::array<int, 3> c = SceneTarget::At(all, int(x) + dx, int(y) + dy);
            white |= c[0] > 220 && c[1] > 220 && c[2] > 220;
        }
    EXPECT_TRUE(white);

    // Without a physics system the physics lines are not drawn; the others are.
    for (const Overlay& o : overlays)
        (scene->*o.toggle)();
    scene->TogglePhysicsLines();
    // The physics system goes while its switch is still on, so the drawing below has to check for
    // the system itself. The hooks are cleared after Destroy, which needs them.
    CBasicAnimSystem::Destroy();
    CBasicAnimSystem::SetPhysicsHooks({});
    EXPECT_EQ(CountPixels(Draw(target), 76, 255, 102), 0);
    // Drawing without the system does not turn the switch off by itself, so the test does.
    scene->TogglePhysicsLines();
}

TEST_F(TactScene, TheEndOfAMissionTakesItsSceneFromTheAnimationSystem)
{
    CAnimationLink* link = game->GetAnimationLink();
    ASSERT_NE(link, nullptr);
    // The link holds a plain pointer to the mission's scene. Suspending ends that scene, so the
    // link has to let go of it or it would point at freed memory.
    link->SetScene(static_cast<ZUNUScene*>(scene->GetScene()));
    game->OnSuspend();
    EXPECT_EQ(game->GetOwnMainScene(), nullptr);
    EXPECT_EQ(link->GetScene(), nullptr);
    // The fixture's own pointer is cleared for the same reason.
    scene = nullptr;
}

TEST_F(TactScene, FinalisingTheSceneBakesItsLightmapsAndAddsTheAreasThenItIsReady)
{
    NotingGenerator generator;
    // Set to true first, so that the false at the end can be put down to FinalizeScene.
    game->SetNextMissionPhase(true);
    game->FinalizeScene(&generator);
    // The calls and their arguments are the same as when the scene is asked directly, lightmaps
    // before areas, so the mission goes through the scene's own methods.
    EXPECT_EQ(generator.calls, (std::vector<std::string>{"lightmaps 128 ^work/lmap 0 1", "areas 0"}));
    EXPECT_EQ(generator.seen, scene->GetScene());
    EXPECT_TRUE(game->IsSceneReady());
    EXPECT_FALSE(game->IsNextMissionPhase());
}
