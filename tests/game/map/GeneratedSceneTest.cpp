// A generated mission scene on a real Mesa context: the scene nodes built from the component tree
// (matrices, levels, mirroring, destructible parts), the node information and doors of the built
// scene, the level the player looks at, and what the player sees of it.

#include "game/map/areas/CAreaModelSet.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/map/GeneratedSceneFixture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Gives each test a generator, an empty fixture and a second scene for the minimap on top of the
// world, game and scene of the base class. Inside this class GeneratedScene means the test fixture
// itself, so the builder of the parts is always written with its scenetest namespace.
class GeneratedScene : public tacttest::SceneFixture
{
protected:
    // Without a GL context the skip leaves SetUp at once and the test body is not run, but
    // GoogleTest still calls TearDown, which then finds gen made by its member initialiser and no
    // world.
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        MakeGame();
        MakeScene();
        // The random state belongs to the class and not to gen, so it is dropped both here and in
        // TearDown; otherwise it would outlive the generator and reach the next test.
        CSceneGenerator::FreeRandomState();
    }
    void TearDown() override
    {
        // The generator goes first, while the world and the scene are still there. Left to its
        // member destructor it would go only after SceneFixture::TearDown had run.
        gen.reset();
        CSceneGenerator::FreeRandomState();
        SceneFixture::TearDown();
    }
    void Write(const char* path, const std::string& bytes) { tacttest::WriteFile(path, bytes); }
    void MakeFixture()
    {
        fixture.Make(*gen, [&](const char* path, const std::string& bytes) { Write(path, bytes); });
    }
    CComponentNode* Root() const { return gen->GetSelectedRoot(); }
    // The point is passed by value and transformed in place, so the caller's own point stays as it
    // was. The node must already have been built.
    static Vector3 WorldOf(SceneNode* node, Vector3 p)
    {
        node->GetWorldMatrix()->TransformPoint(p);
        return p;
    }

    std::unique_ptr<CSceneGenerator> gen = std::make_unique<CSceneGenerator>();
    scenetest::GeneratedScene fixture;
    // BuildMinimapScene fills this scene, which keeps its nodes apart from those that BuildScene
    // makes in the engine's scene.
    UScene minimap;
};

// A turn about the corner alone would carry the far corner (300, 100) to (-100, 300), outside the
// slot. The builder has to shift the turned part back, so that the 300 x 100 footprint fills
// 1000..1100 in x and 0..300 in y.
TEST_F(GeneratedScene, AQuarterTurnKeepsTheComponentInsideItsSlot)
{
    CComponent* holder = scenetest::GeneratedScene::Component(*gen, "holder", 2000, 2000, 100, 1, nullptr, 1);
    scenetest::GeneratedScene::Slot(*holder, 0, 1000, 0, 0, 0);
    CComponent* wide = scenetest::GeneratedScene::Component(*gen, "wide", 300, 100, 50, 1, nullptr, 0);
    auto root = gentest::MakeNode(holder);
    CComponentNode* child = gentest::AddCandidate(*root, 0, gentest::MakeNode(wide));
    child->rotation = 90;
    gentest::AddTree(*gen, "t", std::move(root));
    ASSERT_NE(gen->BuildScene(&Engine(), false), nullptr);
    ASSERT_NE(child->sceneNode, nullptr);
    const Vector3 a = WorldOf(child->sceneNode, Vector3(0, 0, 0));
    const Vector3 b = WorldOf(child->sceneNode, Vector3(300, 100, 0));
    // Which of the two opposite corners ends up lower depends on the direction of the turn, so the
    // test compares the smallest and largest values and not the corners themselves.
    EXPECT_NEAR(std::min(a.x, b.x), 1000.0f, 1e-3f);
    EXPECT_NEAR(std::max(a.x, b.x), 1100.0f, 1e-3f);
    EXPECT_NEAR(std::min(a.y, b.y), 0.0f, 1e-3f);
    EXPECT_NEAR(std::max(a.y, b.y), 300.0f, 1e-3f);
    EXPECT_STREQ(child->sceneNode->GetName(), "level_0");
}

// Every mirror reverses the winding, so an odd number of set bits leaves it clockwise: 1 and 7 do,
// 0 and 3 do not.
TEST_F(GeneratedScene, OneMirrorTurnsTheWindingAndTwoDoNot)
{
    CComponent* c = scenetest::GeneratedScene::Component(*gen, "c", 100, 200, 50, 1, nullptr, 0);
    struct Case { int flags; bool clockwise; };
    for (Case m : {Case{0, false}, Case{1, true}, Case{3, false}, Case{7, true}}) {
        SCOPED_TRACE(m.flags);
        CComponentNode node;
        node.component = c;
        node.mirrorFlags = m.flags;
        // The node is built directly, with no tree and no parent, so its world matrix holds just
        // its own mirroring and the shift that goes with it.
        node.BuildSceneNodes(&Engine(), nullptr, nullptr, 0, false, false);
        ASSERT_NE(node.sceneNode, nullptr);
        EXPECT_EQ(node.sceneNode->HasFlag(SceneNode::FLAG_CLOCKWISE), m.clockwise);
        // The mirrored box is brought back to where it was.
        const Vector3 p = WorldOf(node.sceneNode, Vector3(10, 20, 0));
        // Bit 1 mirrors x within the size of 100, taking 10 to 90, and bit 2 mirrors y within 200,
        // taking 20 to 180. Bit 4 changes neither of them.
        EXPECT_NEAR(p.x, (m.flags & 1) ? 90.0f : 10.0f, 1e-3f);
        EXPECT_NEAR(p.y, (m.flags & 2) ? 180.0f : 20.0f, 1e-3f);
    }
}

TEST_F(GeneratedScene, AParticleVariantIsAnEmptyGroupUnlessAllCandidatesAreBuilt)
{
    Write("Models/spark.txt", scenetest::BoxModel("spark", Vector3(0, 0, 0), Vector3(1, 1, 1), 1, 1, 1));
    CComponent* c = scenetest::GeneratedScene::Component(*gen, "fx", 10, 10, 10, 1, nullptr, 0);
    // The fourth argument marks the variant as a particle one; the fixture's own components pass
    // false there.
    c->AddVariant("Models/spark.txt", 0.0f, 0, true, true);
    // The nodes are built directly and the generator is not asked to load the variant's files, so
    // the test puts the loaded model into the variant itself.
    c->variants[0].model = reinterpret_cast<BasicModelBase*>(world->models.LoadModel("Models/spark.txt", true));
    CComponentNode normal;
    normal.component = c;
    normal.BuildSceneNodes(&Engine(), nullptr, nullptr, 0, false, false);
    ASSERT_NE(normal.sceneNode, nullptr);
    EXPECT_TRUE(normal.sceneNode->GetChildren().empty());
    CComponentNode all;
    all.component = c;
    // Only the last argument differs from the build above, and it alone makes the particle model
    // appear as a child.
    all.BuildSceneNodes(&Engine(), nullptr, nullptr, 0, false, true);
    ASSERT_NE(all.sceneNode, nullptr);
    EXPECT_EQ(all.sceneNode->GetChildren().size(), 1u);
}

TEST_F(GeneratedScene, TheMinimapBuildResetsAnOutOfRangeVariantAndBuildsTheLevels)
{
    MakeFixture();
    // The yard has a single variant, so 0 is the only valid index and 5 must be put back before
    // the variant is used.
    Root()->variantIndex = 5;
    ASSERT_NE(gen->BuildMinimapScene(&minimap, false), nullptr);
    EXPECT_EQ(Root()->variantIndex, 0);
    ASSERT_NE(gen->BuildScene(&Engine(), false), nullptr);
    CComponentNode* house = Root()->ChosenChild(0);
    // ChosenChild takes the slot number: slot 0 of the yard is the first house, and slot 1 of the
    // house holds the upper floor with start level 1.
    EXPECT_STREQ(house->ChosenChild(1)->sceneNode->GetName(), "level_1");
    EXPECT_STREQ(house->ChosenChild(0)->sceneNode->GetName(), "level_0");
    // The door's areas were made with the minimap, placed at the door.
    ASSERT_EQ(gen->GetAreaSet().Count(), 2);
    Vector3 centre;
    ASSERT_TRUE(gen->GetAreaSet().GetCentre(0, centre));
    // Points are field corners: the squares 25..75 and 75..125 of the door.
    EXPECT_NEAR(centre.x, scenetest::DOOR_X + 75, 1e-3f);
    EXPECT_FALSE(Root()->sceneNode->HasFlag(SceneNode::FLAG_OPTIMIZABLE));
}

TEST_F(GeneratedScene, DestructPicksTheSameSequenceInEveryRun)
{
    // Three "Destruct" files: the choice comes from a generator of its own, started at 1, so the
    // picks are the draws of that generator in order.
    for (const char* name : {"Models/x0.txt", "Models/x1.txt", "Models/x2.txt"})
        Write(name, scenetest::BoxModel(name, Vector3(0, 0, 0), Vector3(1, 1, 1), 0, 0, 0));
    Write("Models/box.txt", scenetest::BoxModel("box", Vector3(0, 0, 0), Vector3(1, 1, 1), 1, 1, 1));
    CComponent* c = scenetest::GeneratedScene::Component(*gen, "c", 10, 10, 10, 1, "Models/box.txt", 0);
    c->properties.push_back(scenetest::IntProperty("Sturdiness", {1}));
    c->properties.push_back(scenetest::FileProperty("Destruct", {"Models/x0.txt", "Models/x1.txt", "Models/x2.txt"}));
    // The nodes below are built outside any tree, so the files of variant 0 and of the properties
    // have to be loaded here first.
    gen->LoadVariantResources(c, 0, false, false);
    // GetRandom advances this value with each call, so replaying from 1 gives the whole sequence
    // from its start without touching the generator that the builds use.
    int32_t replay = 1;
    // Earlier tests of this process may have drawn already: follow the generator from here on by
    // reading the first pick, then predict the next ones.
    std::vector<std::string> picks;
    for (int i = 0; i < 4; ++i) {
        CComponentNode node;
        node.component = c;
        node.BuildSceneNodes(&Engine(), nullptr, nullptr, 0, false, false);
        ASSERT_NE(node.sceneNode, nullptr);
        // For a component with a "Destruct" file the built node gets a parent that holds two
        // children: the intact model first and the picked destroyed model second, whose file name
        // shows the choice.
        SceneNode* outer = node.sceneNode->GetParent();
        ASSERT_EQ(outer->GetChildren().size(), 2u);
        picks.push_back(outer->GetChildren()[1]->GetFileName());
    }
    // The sequence of a generator seeded 1 contains these picks in order.
    std::vector<std::string> expected;
    for (int i = 0; i < 64; ++i)
        expected.push_back(std::string("Models/x") + std::to_string(CRandomGenerator::GetRandom(replay, 3)) + ".txt");
    bool found = false;
    // The bound keeps std::equal inside the list: the last start is 60, which reads draws 60 to
    // 63. The replay therefore covers up to 60 draws made earlier in the process.
    for (size_t start = 0; start + 4 <= expected.size() && !found; ++start)
        found = std::equal(picks.begin(), picks.end(), expected.begin() + long(start));
    EXPECT_TRUE(found) << picks[0] << picks[1] << picks[2] << picks[3];
}

// The whole fixture as the player sees it: ground, two buildings, a crate and a door.
TEST_F(GeneratedScene, TheFixtureShowsItsPartsAndReactsToLevelsDoorsAndDamage)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    MakeFixture();
    // The minimap build comes first because it makes the door's areas, which the door's node
    // information refers to by index.
    ASSERT_NE(gen->BuildMinimapScene(&minimap, false), nullptr);
    SceneNode* main = gen->BuildScene(&Engine(), false);
    ASSERT_NE(main, nullptr);
    scene->SetMainNode(main);
    std::unique_ptr<CNodeInfo> root(gen->BuildNodeInfoTree(&Engine()));
    ASSERT_NE(root, nullptr);
    CNodesInfoMng nodes;
    nodes.SetServices(scene, nullptr, nullptr, nullptr);
    // Ownership of the information tree passes to the manager here, so later steps reach the nodes
    // through the manager.
    nodes.SetRoot(std::move(root));
    nodes.Build();
    // One list serves all the queries, and CollectByKind has to start it afresh each time: if it
    // only appended, the expected sizes 2, 1, 1, 1 would come out as 2, 3, 4, 5.
    std::vector<CNodeInfo*> kinds;
    nodes.CollectByKind(NIK_BUILDING, kinds);
    EXPECT_EQ(kinds.size(), 2u);
    nodes.CollectByKind(NIK_INNER, kinds);
    EXPECT_EQ(kinds.size(), 1u);
    nodes.CollectByKind(NIK_DESTRUCT, kinds);
    ASSERT_EQ(kinds.size(), 1u);
    auto* crate = static_cast<CNodeInfoDestruct*>(kinds[0]);
    // The two stages are the intact crate and its "Damaged" model; the "Destruct" model is kept
    // apart as the destroyed one.
    EXPECT_EQ(crate->stageModels.size(), 2u);
    EXPECT_NE(crate->destroyedModel, nullptr);
    nodes.CollectByKind(NIK_DOOR, kinds);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(static_cast<CNodeInfoDoor*>(kinds[0])->areaIndex, 0);
    EXPECT_EQ(nodes.GetLevelsCount(), 3);

    CDoorMng doors;
    doors.SetServices(scene, &nodes, nullptr, nullptr);
    // Doors are made from the door nodes, so the manager of the nodes must have been built before
    // this call. Closing the door after ApplyAll settles which of its two models the pictures
    // show.
    doors.BuildDoors();
    ASSERT_EQ(doors.GetDoorCount(), 1);
    doors.ApplyAll();
    doors.Close(0);

    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    // The camera stands high up on the low y side, so it sees the tops of the boxes and the faces
    // turned towards smaller y.
    camera->LookAt(Vector3(800, -900, 1800), Vector3(800, 600, 0), Vector3(0, 0, 1));
    scene->AddActiveCamera(camera);
    scene->UpdateSceneBox();
    auto render = [&](const char* picture) {
        target.Clear();
        scene->Render();
        std::vector<uint8_t> pixels = target.Read();
        EXPECT_FALSE(scenepicture::WritePng(pixels, picture).empty());
        return pixels;
    };
    auto at = [&](const std::vector<uint8_t>& pixels, Vector3 p) {
        float px = 0, py = 0, depth = 0;
        // World points are projected to pixels, so the checks below follow the camera when it is
        // moved, as long as the points stay in view and nothing hides them.
        Engine().ProjectPoint(p, &px, &py, &depth);
        return SceneTarget::At(pixels, int(px), int(py));
    };
    const Vector3 crateTop(scenetest::CRATE_X + 50, scenetest::CRATE_Y + 50, 100);
    // The closed door begins at y 40 of its component, so this point lies on the face turned to
    // the camera, halfway across and at three quarters of the height.
    const Vector3 doorFace(scenetest::DOOR_X + 50, scenetest::DOOR_Y + 40, 150);
    // The upper floor starts at 250 and is 200 high, which gives 450. The lower roof at 200 comes
    // into view only when the upper floor is hidden.
    const Vector3 upperRoof(scenetest::HOUSE_X + 200, scenetest::HOUSE_Y + 200, 450);
    const Vector3 lowerRoof(scenetest::HOUSE_X + 200, scenetest::HOUSE_Y + 200, 200);

    std::vector<uint8_t> pixels = render("generated_scene.png");
    auto crateColour = at(pixels, crateTop);
    // The checks compare channels with a wide margin and not exact values, since shading may
    // change the brightness of a model's colour.
    EXPECT_GT(crateColour[0], crateColour[2] + 60) << "the crate is orange";
    auto doorColour = at(pixels, doorFace);
    EXPECT_GT(doorColour[0], doorColour[2] + 60) << "the closed door is yellow";
    EXPECT_GT(doorColour[1], doorColour[2] + 60);
    auto roof = at(pixels, upperRoof);
    EXPECT_GT(roof[2], roof[0] + 40) << "the upper floor is blue";

    ASSERT_TRUE(nodes.SetActualMainLevel(0));
    // Damage equal to all its hit points destroys the crate; the model shown in the scene is then
    // brought up to date by the separate call that follows.
    crate->TakeDamage(crate->hp);
    nodes.UpdateDestructModel(crate, false);
    pixels = render("generated_scene_level0.png");
    roof = at(pixels, lowerRoof);
    EXPECT_GT(roof[0], roof[2] + 40) << "the lower floor's brown shows where the upper floor was";
    // The destroyed model is only 10 high, so the point is moved down to its top. At a height of
    // 100 the same x and y would project onto something behind it.
    crateColour = at(pixels, Vector3(crateTop.x, crateTop.y, 10));
    // The limit of 80 separates the crate's 0.1 from the ground's grey of 0.4, about 102 before
    // shading, and the next check rules out the orange of the intact crate.
    EXPECT_LT(crateColour[0], 80) << "the destroyed crate is dark";
    EXPECT_LT(std::abs(crateColour[0] - crateColour[2]), 30);
}

// Lightmaps of the fixture: the outside has no light files, so its batch is not baked; the lit
// interior of the first building is a group of its own and its floor takes the computed meshes.
TEST_F(GeneratedScene, OnlyGroupsWithLightsAreBaked)
{
    MakeFixture();
    Write("Lights/room_day.txt", "LIGHT NAME \"lamp\" ENABLED TRUE INTENSITY 1 POSITION 200 200 150 COLOR 1 1 1 "
                                 "FULL_RAD 100 END_RAD 400 TYPE OMNI END_OF_LIGHT\r\n");
    // The path is set before the scenes are built, and because both houses share floor0 it applies
    // to both lower floors.
    fixture.floor0->variants[0].lightsDayPath = "Lights/room_day.txt";
    ASSERT_NE(gen->BuildMinimapScene(&minimap, false), nullptr);
    ASSERT_NE(gen->BuildScene(&Engine(), false), nullptr);
    CComponentNode* lit = Root()->ChosenChild(0)->ChosenChild(0);
    CComponentNode* lit2 = Root()->ChosenChild(3)->ChosenChild(0);
    lit2->inner = true;   // both buildings' floors share the component and its light file
    CComponentNode* yard = Root();
    // Returns the address of the first model leaf's mesh, or null when the node has no model or no
    // leaf. The addresses are only compared, to see whether the bake put another mesh in place.
    auto leafMesh = [](CComponentNode* node) -> const void* {
        SceneNode* model = FindModelChild(node);
        if (!model)
            return nullptr;
        for (SceneNode* leaf : model->GetChildren())
            if (leaf->IsModelLeaf())
                return static_cast<SceneDummyModelLeaf*>(leaf)->GetMesh();
        return nullptr;
    };
    const void* litBefore = leafMesh(lit);
    const void* yardBefore = leafMesh(yard);
    ASSERT_NE(litBefore, nullptr);
    ASSERT_NE(yardBefore, nullptr);
    std::vector<SLightGroup> day;
    gen->BuildLightGroups(&Engine(), day, 128);
    // The first group is the outside, which has no light files; each inner floor then forms a
    // group with its own scene node, in slot order.
    ASSERT_EQ(day.size(), 3u);
    EXPECT_TRUE(day[0].lightFiles.empty());
    EXPECT_EQ(day[1].nodes, std::vector<SceneNode*>{lit->sceneNode});
    EXPECT_EQ(day[2].nodes, std::vector<SceneNode*>{lit2->sceneNode});

    // The bake runs on the GPU of the test's context; the shadow maps it makes for its groups are
    // given back at its end (the lightmaps stay, as textures of the lit meshes).
    TexAnimManager* animations = SceneResources::Get().texAnims;
    ASSERT_NE(animations, nullptr);
    ASSERT_NE(animations->GetTextureManager(), nullptr);
    // Counts the animations, shared and unshared, whose texture has "shadow" in its name.
    // Animations without a texture entry count as none.
    const auto shadowMaps = [animations] {
        int count = 0;
        for (const auto* list : {&animations->GetShared(), &animations->GetUnshared()})
            for (const TexAnimBasic* animation : *list) {
                const TextureEntry* entry = animations->GetTextureManager()->GetEntry(animation->GetTextureIndex());
                count += entry && entry->name.find("shadow") != std::string::npos ? 1 : 0;
            }
        return count;
    };
    // The call returns the bits it has done, so getting the same value back means that both
    // requested sets were baked.
    EXPECT_EQ(gen->BakeLightmaps(&Engine(), 128 | 256, "fixture", false, false), 128 | 256);
    EXPECT_NE(leafMesh(lit), litBefore);
    EXPECT_EQ(leafMesh(yard), yardBefore);
    EXPECT_EQ(shadowMaps(), 0);
}

// The bake builds the scene's render data for itself and releases it at its end, so that the scene
// draws the lit leaves themselves and not optimized copies of their meshes made before the bake; a
// scene that drew through render data of its own has it made again from the lit meshes.
TEST_F(GeneratedScene, TheSceneDrawsTheLitMeshesAfterTheBake)
{
    MakeFixture();
    Write("Lights/room_day.txt", "LIGHT NAME \"lamp\" ENABLED TRUE INTENSITY 1 POSITION 200 200 150 COLOR 1 1 1 "
                                 "FULL_RAD 100 END_RAD 400 TYPE OMNI END_OF_LIGHT\r\n");
    fixture.floor0->variants[0].lightsDayPath = "Lights/room_day.txt";
    ASSERT_NE(gen->BuildMinimapScene(&minimap, false), nullptr);
    ASSERT_NE(gen->BuildScene(&Engine(), false), nullptr);
    // The map's collision tree, as a mission's loading builds it before the lightmaps.
    ASSERT_TRUE(Engine().BuildFaceTree(Engine().GetSceneRoot(), 0, nullptr, 0, 0));
    CComponentNode* lit = Root()->ChosenChild(0)->ChosenChild(0);
    SceneNode* model = FindModelChild(lit);
    ASSERT_NE(model, nullptr);
    // Collects the material ids of the floor's leaves that have a lightmap stage. Leaves without a
    // material source or entry are passed over, and before a bake the set must be empty.
    const auto litMaterials = [model] {
        std::set<int> ids;
        for (SceneNode* node : model->GetChildren())
            if (node->IsModelLeaf()) {
                auto* leaf = static_cast<SceneDummyModelLeaf*>(node);
                const auto* entry = static_cast<const MaterialEntry*>(
                    leaf->GetMaterialSource() ? leaf->GetMaterialSource()->GetEntry(leaf->GetMaterialId()) : nullptr);
                if (entry && entry->lightmapStage >= 0)
                    ids.insert(leaf->GetMaterialId());
            }
        return ids;
    };
    // The callback captures nothing, so the counter reaches it through the void pointer that Walk
    // hands on with each node.
    const auto optimizedNodes = [this] {
        int count = 0;
        Engine().GetSceneRoot()->Walk(
            &count,
            [](void* counter, SceneNode* node) {
                *static_cast<int*>(counter) += node->IsOptimized() ? 1 : 0;
                return true;
            },
            true);
        return count;
    };
    ASSERT_TRUE(litMaterials().empty());

    // The pass without render data must come first, because the optimized meshes built for the
    // second pass stay in the scene. The second bake thus also starts from a floor that is already
    // lit.
    for (const bool ownRenderData : {false, true}) {
        SCOPED_TRACE(ownRenderData ? "with render data of its own" : "without render data");
        if (ownRenderData)
            Engine().BuildOptimizedMeshes(0, nullptr, 0, false);
        EXPECT_EQ(gen->BakeLightmaps(&Engine(), 128, "drawn", false, false), 128);
        const std::set<int> litIds = litMaterials();
        ASSERT_FALSE(litIds.empty());
        // The collision tree built above is expected to be gone after the first pass, although it
        // existed before the bake, and to be there after the second.
        EXPECT_EQ(Engine().HasFaceTree(), ownRenderData);
        // Optimized meshes are matched by material id: one that carries the id of a lit leaf can
        // only have been made after the bake gave the leaf that material.
        int optimizedLit = 0;
        for (const OptimizedMeshEntry& entry : Engine().GetOptimizedMeshes())
            optimizedLit += litIds.count(entry.materialId) ? 1 : 0;
        if (ownRenderData) {
            EXPECT_GT(optimizedLit, 0) << "the optimized meshes are made from the lit leaves";
            EXPECT_GT(optimizedNodes(), 0);
        } else {
            EXPECT_TRUE(Engine().GetOptimizedMeshes().empty());
            EXPECT_EQ(optimizedNodes(), 0) << "every leaf is drawn itself";
        }
    }
}

// The landing capsule, a configuration of its own, inserted into a yard: its floor joins the
// yard's platforms, the fields of its "Force_connect_area" are linked to the yard beside it, its
// areas move with it, and a walk leads from its "Entry_area" out into the yard. (Path search is
// built elsewhere; a breadth-first walk over the passable steps of the platform list stands in.)
class CapsuleInYard : public GeneratedScene
{
protected:
    // Inserts the capsule; whether a walk from its entry reaches the yard.
    bool InsertAndWalk(bool forced)
    {

        // The ground's top at z 0 holds 20 x 20 fields of 50, while the capsule's 4 x 4 fields lie
        // on its roof at 120. That step in height keeps the two floors apart unless they are
        // linked.
        Write("Models/ground.txt",
              scenetest::BoxModel("ground", Vector3(0, 0, -20), Vector3(1000, 1000, 0), .4f, .4f, .4f));
        Write("Models/ground_pltbsp.txt", scenetest::PlatformFile(Vector3(0, 0, -20), Vector3(1000, 1000, 0), 20, 20,
                                                                  Vector3(25, 25, 0)));
        Write("Models/capsule.txt",
              scenetest::BoxModel("capsule", Vector3(0, 0, 0), Vector3(200, 200, 120), .8f, .8f, .8f));
        Write("Models/capsule_pltbsp.txt", scenetest::PlatformFile(Vector3(0, 0, 0), Vector3(200, 200, 120), 4, 4,
                                                                   Vector3(25, 25, 120)));
        // The points of "Force_connect_area" name the squares 150..200 in x with 50..100 and 0..50
        // in y, two fields at the capsule's edge. The other case has an area of another name
        // there, so only the linking differs.
        Write("Configs/capsule.txt",
              gentest::CrLf({"CONFIG_VERSION 15", "COMPONENTS_CONFIG", "COMPONENTS",
                             "COMPONENT NAME \"capsule\" XSIZE 200 YSIZE 200 ZSIZE 100 LEVELS 1",
                             "MODELS MDL_VARIANT MODEL_ROT 0 MODEL_MIRROR 0 MODEL_PARTICLE FALSE",
                             "MODEL \"Models/capsule.txt\" PLTBSP_MDL \"Models/capsule_pltbsp.txt\"",
                             "END_OF_MDL_VARIANT END_OF_MODELS",
                             "PROPERTIES PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0",
                             "PROPERTY \"Entry_area\" CPT_INT 4 0 50 50 120",
                             "PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0",
                             forced ? "PROPERTY \"Force_connect_area\" CPT_INT 7 0 150 50 120 150 0 120 END_OF_PROPERTIES"
                                    : "PROPERTY \"Other_area\" CPT_INT 4 0 150 50 120 END_OF_PROPERTIES",
                             "END_OF_COMPONENT END_OF_COMPONENTS",
                             "TREES TREE \"capsule\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"capsule\" END_OF_NODE",
                             "END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG",
                             "CAMERA_LIMITS BBOX_FROM -100 -100 -100 BBOX_TO 300 300 200 ZOOM_RANGE 1000 3000",
                             "ANGLE_RANGE 20 70 END_OF_CAMERA_LIMITS"}));
        CComponent* ground = scenetest::GeneratedScene::Component(*gen, "ground", 1000, 1000, 20, 1, nullptr, 0);
        ground->AddVariant("Models/ground.txt", 0.0f, 0, false, true);
        // The platform file is given to the variant added just before, so this call has to follow
        // AddVariant.
        ground->SetVariantPlatformModel("Models/ground_pltbsp.txt");
        auto root = gentest::MakeNode(ground);
        root->logicalType = 1;
        gentest::AddTree(*gen, "yard", std::move(root));
        gen->cameraLimits.Extend(Vector3(1000, 1000, 100));
        EXPECT_NE(gen->BuildMinimapScene(&minimap, false), nullptr);
        EXPECT_NE(gen->BuildScene(&Engine(), false), nullptr);
        std::unique_ptr<CNodeInfo> info(gen->BuildNodeInfoTree(&Engine()));
        // The ASSERT macros of GoogleTest need a function that returns void, so this helper uses
        // EXPECT and leaves with false where it cannot go on.
        if (!info)
            return false;
        info->name = "yard";
        std::unique_ptr<PlatformCreator> platforms;
        EXPECT_EQ(gen->BuildPlatforms(&Engine(), platforms, true, false), 0);
        if (!platforms)
            return false;
        EXPECT_EQ(platforms->Count(), 1);

        Matrix4 placement;
        // The shift places the 200 x 200 capsule over 400..600 on both axes, well inside the yard.
        // It is inserted after the yard's platforms were built, because its own floor is added to
        // that list.
        placement.MakeTranslation(400.0f, 400.0f, 0.0f);
        EXPECT_TRUE(gen->InsertSubConfig(&Engine(), &minimap, info.get(), *platforms, "yard", "Configs/capsule.txt",
                                         placement));
        if (info->ChildCount() != 1)
            return false;
        EXPECT_STREQ(info->GetChild(0)->name.c_str(), "capsule");
        EXPECT_GT(platforms->Count(), 1);
        const int entry = gen->GetAreaSet().FindArea("Entry_area");
        if (entry < 0)
            return false;
        Vector3 centre;
        EXPECT_TRUE(gen->GetAreaSet().GetCentre(entry, centre));
        // The entry point (50, 50) is the corner of the field 50..100, whose centre is 75; the
        // shift by 400 makes it 475.
        EXPECT_NEAR(centre.x, 475.0f, 1e-3f);
        SFieldPair start;
        EXPECT_TRUE(platforms->FindField(Vector3(centre.x, centre.y, 120.0f), start));
        if (!start.IsValid())
            return false;
        // The capsule's floor is a platform of its own, at its height.
        EXPECT_NEAR(platforms->GetFieldPosition(start.platform, start.field).z, 120.0f, 1e-3f);

        // Field numbers are only unique within a platform, so the set of visited fields holds the
        // platform and the field together.
        std::set<std::pair<int, int>> seen{{start.platform, start.field}};
        std::vector<SFieldPair> queue{start};
        bool yardReached = false;
        // The queue grows while it is being read, so it is walked by index: push_back may move the
        // elements and would leave iterators hanging.
        for (size_t i = 0; i < queue.size() && !yardReached; ++i)
            for (int d = 0; d < 4; ++d) {
                const SFieldPair next = platforms->GetNeighbourField(d, queue[i]);
                // An invalid neighbour means that there is no step in that direction. A failed
                // insert means the field was already visited, which also makes the walk end.
                if (!next.IsValid() || !seen.insert({next.platform, next.field}).second)
                    continue;
                const Vector3 p = platforms->GetFieldPosition(next.platform, next.field);
                // The capsule covers 400..600, so a ground field counts only when it lies more
                // than 100 away in x. With centres at 25, 75 and so on, the nearest ones that
                // count are at 275 and 725.
                yardReached = yardReached || (p.z < 1.0f && (p.x < 300.0f || p.x > 700.0f));
                queue.push_back(next);
            }
        return yardReached;
    }
};

TEST_F(CapsuleInYard, ItsForcedLinksLeadFromTheEntryIntoTheYard)
{
    EXPECT_TRUE(InsertAndWalk(true));
}

// This is the counterpart of the test above: it shows that the way out comes from the forced links
// and not from the platforms lying next to each other.
TEST_F(CapsuleInYard, WithoutForcedLinksTheRaisedFloorIsCutOff)
{
    EXPECT_FALSE(InsertAndWalk(false));
}


TEST_F(GeneratedScene, HoleSealingMaterialsComeInTheirOrder)
{
    // The start value of -2 is no valid material id, so the check for 0 or more below fails if the
    // call leaves it untouched.
    int concrete = -2;
    std::vector<std::pair<int, int>> table;
    CSceneGenerator::CreateSealHoleMaterials(concrete, table);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].second, 8);
    EXPECT_EQ(table[1].second, 4);
    EXPECT_EQ(table[2].second, 16);
    // The last entry carries -1 in place of a material id, so code that reads the table must not
    // use its first value as a material.
    EXPECT_EQ(table[3], (std::pair<int, int>{-1, 128}));
    EXPECT_GE(concrete, 0);
    EXPECT_EQ(concrete, table[0].first);
    EXPECT_NE(table[1].first, table[0].first);
}

} // namespace
