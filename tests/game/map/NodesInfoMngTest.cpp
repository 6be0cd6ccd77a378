// Scene node information and doors without a game: levels, damage stages, explosions, shots,
// random fields, doors on fields and footprints, teleports and the saved records. Scene nodes are
// plain nodes of a scene made by the test; the platforms are floors built in code.

#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/map/MapSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using maptest::Floor;

namespace {

// Reads in binary mode so that comparing two saves compares the bytes on disk, with no newline
// translation. A file that cannot be opened gives an empty string, so the callers first assert
// that the save itself returned 0.
std::string ReadDisk(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The nodes carry no model data. The tests use them as identities that tie a piece to the scene,
// and read back their disabled flag to see what is shown.
SceneNode* NewNode(UScene& scene, SceneNode* parent = nullptr)
{
    return scene.CreateModelNode(parent, nullptr, nullptr, -1, false);
}

// Builds a piece with no parent; the link is made later by AddChild. The manager's SetRoot takes
// the unique_ptr itself, while AddChild is given a raw pointer, so a piece made here is passed to
// it with release().
std::unique_ptr<CNodeInfo> General(SceneNode* node, int level, int levels, Vector3 at = Vector3(0, 0, 0),
                                   Vector3 size = Vector3(100, 100, 100))
{
    return std::make_unique<CNodeInfo>(nullptr, node, level, levels, at, size, false);
}

// The crate takes its parent's level, so AddChild has no reason to shift it. The returned pointer
// is for looking at the piece and changing it: the crate has been handed to the parent and the
// caller must not delete it. With `destroyed` true the last entry of `models` becomes the
// destroyed model instead of a damage stage.
CNodeInfoDestruct* Crate(CNodeInfo& parent, SceneNode* node, const std::vector<SceneNode*>& models, bool destroyed,
                         Vector3 at = Vector3(0, 0, 0))
{
    auto* crate = new CNodeInfoDestruct(&parent, node, parent.level, 1, at, Vector3(100, 100, 100), false, 1, models,
                                        destroyed);
    parent.AddChild(crate);
    return crate;
}

// Scripted units for the manager.
struct Units : INodeInfoUnits
{
    // One placed unit with id 0 that is not the player's and stands on field {0, 0, 0}.
    int GetUnitCount() const override { return 1; }
    int GetUnitId(int) const override { return 0; }
    bool IsPlaced(int) const override { return true; }
    bool IsPlayerUnit(int) const override { return false; }
    SFieldId GetField(int) const override { return field; }
    int GetFootprintClass(int) const override { return 0; }
    int GetDirection(int) const override { return 0; }
    // Reads the same member that SetBuilding writes, so a test can put the unit in a building and
    // then see whether the manager took it out again.
    CNodeInfoBuilding* GetBuilding(int) const override { return building; }
    void SetBuilding(int, CNodeInfoBuilding* b) override { building = b; }
    void RefreshUnits() override { ++refreshes; }
    SFieldId field{0, 0, 0};
    CNodeInfoBuilding* building = nullptr;
    int refreshes = 0;
};

class NodesInfo : public testing::Test
{
protected:
    // Declared before the manager, so it is destroyed after it and the nodes outlive the pieces
    // that point to them.
    UScene scene;
    CNodesInfoMng mng;
};

TEST_F(NodesInfo, AChildBelowItsParentIsShiftedWithItsSubtreeAndRaisesTheLevelsCount)
{
    auto root = General(NewNode(scene), 2, 1);
    // The child starts at level 0 with its own child at level 1, both built before the root at
    // level 2 is known. Attaching it moves the child up by 2, and the same shift has to reach the
    // grandchild: 1 + 2 = 3. The root's count of 1 rises to the child's 3.
    auto* child = new CNodeInfo(nullptr, NewNode(scene), 0, 3, Vector3(0, 0, 0), Vector3(1, 1, 1), false);
    child->AddChild(new CNodeInfo(nullptr, NewNode(scene), 1, 1, Vector3(0, 0, 0), Vector3(1, 1, 1), false));
    root->AddChild(child);
    EXPECT_EQ(child->level, 2);
    EXPECT_EQ(child->GetChild(0)->level, 3);
    EXPECT_EQ(root->levelsCount, 3);
}

TEST_F(NodesInfo, ThreeStagesFollowTheHitPointsAndTheDestroyedModelReplacesThem)
{
    auto root = General(NewNode(scene), 0, 1);
    SceneNode* piece = NewNode(scene);
    // Three stage models hang under the piece's node and the fourth stands outside it. On
    // destruction the whole piece node is disabled, so a destroyed model placed under it would
    // vanish with the stages.
    std::vector<SceneNode*> models = {NewNode(scene, piece), NewNode(scene, piece), NewNode(scene, piece),
                                      NewNode(scene)};
    CNodeInfoDestruct* crate = Crate(*root, piece, models, true);
    ASSERT_EQ(crate->stageModels.size(), 3u);
    EXPECT_EQ(crate->destroyedModel, models[3]);
    // With a maximum of 100 the hit points below read directly as percentages.
    crate->hpMax = 100;
    struct Case { int hp, stage; };
    // The cases sit on both sides of each limit: 80 and above is stage 0, 40 to 79 is stage 1,
    // below 40 is stage 2. Hit points written straight to 0 still give stage 2; the destroyed
    // model appears further down, after TakeDamage has marked the piece as destroyed.
    for (Case c : {Case{100, 0}, Case{80, 0}, Case{79, 1}, Case{40, 1}, Case{39, 2}, Case{1, 2}, Case{0, 2}}) {
        SCOPED_TRACE(c.hp);
        crate->hp = c.hp;
        mng.UpdateDestructModel(crate, true);
        EXPECT_EQ(crate->activeModel, c.stage);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(models[size_t(k)]->IsDisabled(), k != c.stage);
    }
    // From the first stage straight to the destroyed model: more than half the stages, a big sound.
    crate->hp = 100;
    mng.UpdateDestructModel(crate, true);
    // 150 against 100 hit points answers 0, neither -50 nor the 50 left over.
    EXPECT_EQ(crate->TakeDamage(150), 0);
    EXPECT_TRUE(crate->isDestroyedNow);
    bool big = false;
    mng.onDestroySound = [&](const Vector3&, bool b) { big = b; };
    mng.UpdateDestructModel(crate, false);
    EXPECT_EQ(crate->activeModel, 3);
    EXPECT_FALSE(models[3]->IsDisabled());
    EXPECT_TRUE(piece->IsDisabled());
    EXPECT_TRUE(big);
    EXPECT_EQ(crate->TakeDamage(10), 0);   // a destroyed piece takes nothing
}

TEST_F(NodesInfo, HitPointsOfAHugeSturdyPieceStayInTheIntRange)
{
    // The hit points grow with size and sturdiness, and here the product is beyond what an int
    // holds. It must stop at INT32_MAX, since a wrapped value could turn negative and leave a huge
    // piece destroyed from the start.
    CNodeInfoDestruct huge(nullptr, nullptr, 0, 1, Vector3(0, 0, 0), Vector3(1e5f, 1e5f, 1e5f), false, 1000, {}, false);
    EXPECT_EQ(huge.hp, INT32_MAX);
    CNodeInfoDestruct small(nullptr, nullptr, 0, 1, Vector3(0, 0, 0), Vector3(100, 0, 0), false, 2, {}, false);
    EXPECT_EQ(small.hp, 120);   // 2 x 15 x 2 squared
}

TEST_F(NodesInfo, ShotsGoThroughWeakPiecesWithWhatIsLeft)
{
    auto root = General(NewNode(scene), 0, 1);
    SceneNode* wallNode = NewNode(scene);
    root->AddChild(General(wallNode, 0, 1).release());
    SceneNode* crateNode = NewNode(scene);
    CNodeInfoDestruct* crate = Crate(*root, crateNode, {NewNode(scene, crateNode)}, false);
    mng.SetRoot(std::move(root));
    // The cast below answers with scene nodes, so the manager has to know which piece each node
    // belongs to before the first shot.
    mng.Build();
    int castCount = 0;
    // A scripted world on the x axis: a cast starting before x = 100 meets the crate at 100, and
    // one starting at 100 or beyond meets the wall at 300. The second cast therefore reaches the
    // wall only if the shot goes on from the crate's hit point and does not start over.
    mng.castSegment = [&](const Vector3& start, const Vector3&, SShotHit& hit) {
        ++castCount;
        hit.node = start.x < 100.0f ? crateNode : wallNode;
        hit.point = Vector3(start.x < 100.0f ? 100.0f : 300.0f, 0, 0);
        return true;
    };
    int wallDamage = -1;
    // Keeps the damage of the last reported hit. The -1 set before each shot shows whether a hit
    // was reported at all.
    mng.onHit = [&](int, const SShotHit&, int damage, CNodeInfo*) { wallDamage = damage; };
    crate->hp = 10;
    // The crate's 10 hit points use up 10 of the 30 damage, and the remaining 20 go on to the
    // wall: two casts in total.
    mng.ShootThrough(0, Vector3(0, 0, 0), Vector3(1000, 0, 0), 30);
    EXPECT_EQ(crate->hp, 0);
    EXPECT_EQ(wallDamage, 20);
    EXPECT_EQ(castCount, 2);

    castCount = 0;
    wallDamage = -1;
    crate->hp = 40;
    // Now the crate outlasts the shot: 40 - 30 = 10 hit points remain and no damage is left, so
    // there is no second cast and the wall is not hit.
    mng.ShootThrough(0, Vector3(0, 0, 0), Vector3(1000, 0, 0), 30);
    EXPECT_EQ(crate->hp, 10);
    EXPECT_EQ(wallDamage, -1);
    EXPECT_EQ(castCount, 1);
}

TEST_F(NodesInfo, APieceThatKeepsBlockingAtZeroEndsTheShotAfterABoundedNumberOfSteps)
{
    auto root = General(NewNode(scene), 0, 1);
    SceneNode* crateNode = NewNode(scene);
    CNodeInfoDestruct* crate = Crate(*root, crateNode, {NewNode(scene, crateNode)}, false);
    mng.SetRoot(std::move(root));
    mng.Build();
    crate->hp = 0;
    int castCount = 0;
    // The cast keeps answering the crate at the very point it started from, so the shot makes no
    // progress. At 0 hit points the crate takes no damage off it either, so neither distance nor
    // damage can end the loop and the step limit has to.
    mng.castSegment = [&](const Vector3& start, const Vector3&, SShotHit& hit) {
        ++castCount;
        hit.node = crateNode;
        hit.point = start;
        return true;
    };
    mng.ShootThrough(0, Vector3(0, 0, 0), Vector3(1000, 0, 0), 30);
    EXPECT_EQ(castCount, CNodesInfoMng::MAX_SHOT_STEPS);
}

TEST_F(NodesInfo, ExplosionsHarmOnlyWithinTheirRadius)
{
    // The root's box reaches from -1000 to 4000 on each axis, so it encloses both the crate and
    // the explosions at the origin.
    auto root = General(nullptr, 0, 1, Vector3(-1000, -1000, -1000), Vector3(5000, 5000, 5000));
    // The box spans x from 25 to 125 and y and z from -50 to 50. Its point nearest to the origin
    // is (25, 0, 0), on the face and not at a corner, which gives the distance of 25 used below.
    CNodeInfoDestruct* crate = Crate(*root, NewNode(scene), {}, false, Vector3(25, -50, -50));
    mng.SetRoot(std::move(root));
    crate->hp = 1000;
    mng.ApplyExplosionAt(Vector3(0, 0, 0), 50, 100.0f);   // d = 25
    EXPECT_EQ(crate->hp, 975);
    mng.ApplyExplosionAt(Vector3(0, 0, 0), 50, 25.0f);    // the boxes meet, the radius is not above d
    EXPECT_EQ(crate->hp, 975);
}

TEST_F(NodesInfo, TheMainLevelHidesUpperSinglePiecesAndAUnitLeavingABuildingResetsIt)
{
    auto root = General(NewNode(scene), 0, 1);
    auto* building = new CNodeInfoBuilding(nullptr, NewNode(scene), 0, 3, Vector3(0, 0, 0), Vector3(1, 1, 1), false);
    SceneNode* floors[3];
    // One single-level piece for each level 0, 1 and 2, with its node kept in `floors` so that its
    // visibility can be checked.
    for (int i = 0; i < 3; ++i)
        building->AddChild(General(floors[i] = NewNode(scene), i, 1).release());
    root->AddChild(building);
    Units units;
    mng.SetServices(nullptr, nullptr, nullptr, &units);
    int oldLevel = -1, newLevel = -1;
    mng.onLevelChanged = [&](int o, int n) { oldLevel = o, newLevel = n; };
    mng.SetRoot(std::move(root));
    mng.Build();
    // The root was made with one level; the building's three raise it. The main level starts at
    // the top one, 3 - 1 = 2.
    EXPECT_EQ(mng.GetLevelsCount(), 3);
    EXPECT_EQ(mng.GetActualMainLevel(), 2);
    // Valid levels are 0 to 2. A refused level leaves the current one as it was.
    EXPECT_FALSE(mng.SetActualMainLevel(3));
    EXPECT_EQ(mng.GetActualMainLevel(), 2);
    EXPECT_TRUE(mng.SetActualMainLevel(0));
    EXPECT_EQ(oldLevel, 2);
    EXPECT_EQ(newLevel, 0);
    EXPECT_FALSE(floors[0]->IsDisabled());
    EXPECT_TRUE(floors[1]->IsDisabled());
    EXPECT_TRUE(floors[2]->IsDisabled());
    EXPECT_EQ(building->currentLevel, 0);

    // The unit was inside with the upper floors shown; it has left: the building is reset.
    mng.SetVisibleLevel(building, 2);
    units.building = building;
    // Resetting takes the building back to the main level, which is 0 here, so the top floor shown
    // a moment ago is hidden again and the unit's link to the building is cleared.
    mng.UpdateForUnit(0, false);
    EXPECT_EQ(units.building, nullptr);
    EXPECT_EQ(building->currentLevel, 0);
    EXPECT_TRUE(floors[2]->IsDisabled());
    std::vector<CNodeInfo*> found;
    // The kinds are bits that can be combined in one mask. The root and the three floors are
    // general pieces and stay out of the result.
    mng.CollectByKind(NIK_BUILDING | NIK_DESTRUCT, found);
    EXPECT_EQ(found, std::vector<CNodeInfo*>{building});
}

TEST_F(NodesInfo, RandomFieldsComeFromThePiecesPlatformsAndAFreeFieldMayFail)
{
    std::vector<SPlatformDef> floors = {Floor(2, 2), Floor(1, 1, Vector3(500, 0, 0))};
    SceneNode* a = NewNode(scene);
    SceneNode* b = NewNode(scene);
    // A platform belongs to the piece that has the same scene node: platform 0 with its 2 x 2
    // fields to the root, platform 1 with its single field to the child.
    floors[0].node = a;
    floors[1].node = b;
    floors[1].passable = 0;
    auto creator = std::make_unique<PlatformCreator>();
    creator->platforms = floors;
    CPlatformMng platforms(nullptr, std::move(creator));
    CFootprintShapeList shapes;
    platforms.SetShapes(&shapes);
    platforms.ComputeAllFieldFlags();
    auto root = General(a, 0, 1);
    CNodeInfo* blocked = General(b, 0, 1).release();
    root->AddChild(blocked);
    mng.SetServices(nullptr, &platforms, nullptr, nullptr);
    mng.SetRoot(std::move(root));
    mng.Build();
    // Own fields are those of the piece's own platforms, 4 here; the total adds the child's single
    // field, 4 + 1 = 5.
    EXPECT_EQ(mng.GetRoot()->ownFieldCount, 4);
    EXPECT_EQ(mng.GetRoot()->totalFieldCount, 5);
    SFieldId field;
    // The draw is random, so it is repeated. With the last argument false the child's platform 1
    // must not come up.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(mng.GetRandomField(mng.GetRoot(), field, false));
        EXPECT_EQ(field.pId, 0);
        EXPECT_TRUE(field.x >= 0 && field.x < 2 && field.y >= 0 && field.y < 2);
    }
    // The piece has a single field and it is not passable, yet the answer is true and that field
    // is handed out. True means that a field was found, not that it is free.
    EXPECT_TRUE(mng.GetRandomFreeField(blocked, 0, 0xFFFFFFFFu, field, false, 1));
    EXPECT_EQ(field, (SFieldId{1, 0, 0}));
    EXPECT_FALSE(platforms.IsPassable(field, 0, 0xFFFFFFFFu));
    CNodeInfo empty(NIK_GENERAL);
    EXPECT_FALSE(mng.GetRandomField(&empty, field, true));
}

// --- records -------------------------------------------------------------------------------------------

struct SavedNodes
{
    CNodesInfoMng manager;
    // Gives the record file helpers the interface they call. The name they pass is ignored in
    // favour of a fixed one, the same that the text made by ChainSave starts with.
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager.LoadSave(flags, stream, "nodesInfoMng", mask);
    }
};

constexpr int BOTH = lsmTemplate | lsmState;

// A description with the state (both contents) read into an empty manager builds the whole tree.
TEST(NodeInfoRecords, SaveLoadSaveIsByteIdenticalWithEveryKind)
{
    ScratchFolder scratch;
    olk::CVirtualFileSystem disk;
    SavedNodes saved;
    // A root of a derived kind is kept as its plain record.
    auto root = std::make_unique<CNodeInfoInner>(nullptr, nullptr, 0, 2, Vector3(1, 2, 3), Vector3(400, 300, 200),
                                                 false, olk::CAString("yard_lights.txt"));
    root->name = "yard";
    root->logInfo = 1;
    auto* building = new CNodeInfoBuilding(nullptr, nullptr, 0, 2, Vector3(0, 0, 0), Vector3(1, 1, 1), false);
    building->currentLevel = 1;
    building->AddChild(new CNodeInfoInner(nullptr, nullptr, 1, 1, Vector3(0, 0, 0), Vector3(2, 2, 2), true,
                                          olk::CAString("Lights/room.txt")));
    auto* door = new CNodeInfoDoor(nullptr, nullptr, 0, Vector3(5, 5, 0), Vector3(50, 10, 100), 3);
    building->AddChild(door);
    root->AddChild(building);
    CNodeInfoDestruct* crate = Crate(*root, nullptr, {}, false);
    crate->stageModelIds = {};
    // Set by hand after construction, so that a loaded 7 can come from the file and not from hit
    // points worked out anew from the size.
    crate->hp = 7;
    saved.manager.SetRoot(std::move(root));
    olk::CAString first("first.txt"), second("second.txt");
    ASSERT_EQ(SaveRecordFile(&disk, first, saved, BOTH), 0);

    SavedNodes loaded;
    ASSERT_EQ(LoadRecordFile(&disk, first, loaded, BOTH), 0) << ReadDisk("first.txt");
    CNodeInfo* back = loaded.manager.GetRoot();
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name.c_str(), "yard");
    EXPECT_EQ(back->kind, NIK_GENERAL);
    ASSERT_EQ(back->ChildCount(), 2);
    EXPECT_EQ(back->GetChild(0)->kind, NIK_BUILDING);
    EXPECT_EQ(static_cast<CNodeInfoBuilding*>(back->GetChild(0))->currentLevel, 1);
    EXPECT_EQ(back->GetChild(0)->GetChild(0)->kind, NIK_INNER);
    EXPECT_EQ(back->GetChild(0)->GetChild(0)->parent, back->GetChild(0));
    EXPECT_EQ(static_cast<CNodeInfoDoor*>(back->GetChild(0)->GetChild(1))->areaIndex, 3);
    EXPECT_EQ(static_cast<CNodeInfoDestruct*>(back->GetChild(1))->hp, 7);
    // Position 5 plus size 50: the far corner has to be right again after loading.
    EXPECT_EQ(back->GetChild(0)->GetChild(1)->box.max.x, 55.0f);
    ASSERT_EQ(SaveRecordFile(&disk, second, loaded, BOTH), 0);
    // Comparing the two files also covers the saved values that have no check of their own above.
    EXPECT_EQ(ReadDisk("second.txt"), ReadDisk("first.txt"));
}

// A described manager whose root holds a chain of `depth` general pieces, the innermost with
// `tail` in place of its child count.
std::string ChainSave(int depth, const std::string& tail = "childNum INT 0 ")
{
    // The fields are written in the order in which the reader expects them; the child count comes
    // last and is added by the code below.
    const std::string body = "nodeId INT 0 level INT 0 levelsCount INT 1 furniture BOOL FALSE sizeX FLT 0 "
                             "sizeY FLT 0 sizeZ FLT 0 positionX FLT 0 positionY FLT 0 positionZ FLT 0 "
                             "name STR \"\" logInfo INT 0 ";
    std::string text = "nodesInfoMng NodesInfoMng RECORD PTR 1 NodeInfo NodeInfo RECORD ";
    // Each turn writes one piece and opens the record of its single child, leaving its own record
    // open. A depth of 2 gives three nested pieces: the root, its child and the innermost one.
    for (int i = 0; i < depth; ++i)
        text += body + "childNum INT 1 childType INT 1 PTR 1 ChildGeneral NodeInfo RECORD ";
    text += body + tail;
    // The closing marks number depth + 1 because the root's record was opened before the loop.
    for (int i = 0; i <= depth; ++i)
        text += "END_OF_NodeInfo ";
    return text + "actualMainLevel INT 0 END_OF_NodesInfoMng";
}

TEST(NodeInfoRecords, CraftedSavesFailWithALoggedReason)
{
    ScratchFolder scratch;
    olk::CVirtualFileSystem disk;
    // A null reason marks the case that must load; the others must fail and leave their reason in
    // the log.
    struct Case { const char* name; std::string text; const char* reason; };
    const Case cases[] = {
        {"a chain of 10 reads", ChainSave(10), nullptr},
        {"deep nesting", ChainSave(200), "nested deeper than 64"},
        {"negative childNum", ChainSave(2, "childNum INT -4 "), "childNum -4"},
        {"childNum past the input", ChainSave(2, "childNum INT 2000000000 childType INT 1 "), ""},
        {"a record of another kind", ChainSave(2, "childNum INT 1 childType INT 2 PTR 1 ChildBuilding NodeInfo "), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The stream lives in its own block, so it is closed and the text is on disk before
            // the load opens the file.
            std::ofstream out("crafted.txt", std::ios::binary);
            out << c.text;
        }
        maptest::ReportLog log;
        SavedNodes loaded;
        olk::CAString path("crafted.txt");
        // Saves are read inside a returning scope: a bad one is reported, never fatal.
        olk::CAssertReturnScope returning;
        const int result = LoadRecordFile(&disk, path, loaded, BOTH);
        if (!c.reason) {
            EXPECT_EQ(result, 0);
            int depth = 0;
            // Counts the links and not the pieces: a chain of depth 10 has 11 pieces, and the
            // innermost has no child to follow.
            for (CNodeInfo* n = loaded.manager.GetRoot(); n && n->ChildCount() == 1; n = n->GetChild(0))
                ++depth;
            EXPECT_EQ(depth, 10);
            continue;
        }
        EXPECT_NE(result, 0);
        EXPECT_TRUE(log.Mentions(c.reason)) << (log.Reports().empty() ? "" : log.Reports()[0]);
    }
}

// --- doors -----------------------------------------------------------------------------------------

class Doors : public testing::Test
{
protected:
    // A tree of n door pieces, each with an open and a closed model.
    void MakeDoors(int n, bool destructible = false)
    {
        auto root = General(NewNode(scene), 0, 1);
        for (int i = 0; i < n; ++i) {
            auto* door = new CNodeInfoDoor(nullptr, NewNode(scene), 0, Vector3(0, 0, 0), Vector3(50, 50, 100), -1);
            // Child 0 is the model of the open door and child 1 that of the closed one; the tests
            // rely on this order.
            for (int k = 0; k < 2; ++k) {
                SceneNode* model = NewNode(scene, door->nodeId);
                if (destructible)
                    Crate(*door, model, {NewNode(scene, model)}, false);
                else
                    door->AddChild(General(model, 0, 1).release());
            }
            root->AddChild(door);
        }
        // The doors are built from the finished tree, so the root has to be set and built, and the
        // services given, before BuildDoors.
        nodes.SetRoot(std::move(root));
        nodes.Build();
        doors.SetServices(nullptr, &nodes, nullptr, &platforms);
        doors.BuildDoors();
    }
    SceneNode* Model(int door, int k) const { return doors.GetDoor(door)->piece->GetChild(k)->nodeId; }

    UScene scene;
    CNodesInfoMng nodes;
    CDoorMng doors;
    // Declared before the platforms, which are given its address by the tests that need
    // footprints, so it outlives them.
    CFootprintShapeList shapes;
    CPlatformMng platforms{nullptr, [] {
                               auto creator = std::make_unique<PlatformCreator>();
                               creator->platforms = {Floor(6, 6)};
                               return creator;
                           }()};
};

TEST_F(Doors, ANewDoorIsOpenAndClosingTwiceStillAnswersTrue)
{
    MakeDoors(1);
    EXPECT_TRUE(doors.IsOpen(0));
    // The models are brought in line with the door's state here; Close below does it by itself.
    doors.ApplyAll();
    EXPECT_FALSE(Model(0, 0)->IsDisabled());
    EXPECT_TRUE(Model(0, 1)->IsDisabled());
    EXPECT_TRUE(doors.Close(0));
    EXPECT_TRUE(Model(0, 0)->IsDisabled());
    EXPECT_FALSE(Model(0, 1)->IsDisabled());
    EXPECT_TRUE(doors.Close(0));
    EXPECT_FALSE(doors.IsOpen(0));
    // With the door closed, its closed model leads back to the door and the hidden open model does
    // not.
    EXPECT_EQ(doors.FindDoorByNode(Model(0, 1)), 0);
    EXPECT_EQ(doors.FindDoorByNode(Model(0, 0)), -1);
    // One index below and one above the single valid index 0. The distance answered is a large
    // number, so a caller that looks for something close passes such a door over.
    for (int bad : {-1, 1}) {
        EXPECT_FALSE(doors.Close(bad));
        EXPECT_FALSE(doors.IsOpen(bad));
        EXPECT_EQ(doors.DistanceToDoor(SFieldId{0, 0, 0}, 0, bad), 10000.0f);
    }
}

TEST_F(Doors, FieldsFootprintsAndTheNearDistance)
{
    platforms.SetShapes(&shapes);
    MakeDoors(2);
    // A footprint of class 1 (more than one field): its first field on an open door, the rest on
    // a closed one; a field shared by both doors answers the first.
    std::vector<SFieldId> footprint;
    platforms.CollectFootprintFields(SFieldId{0, 2, 2}, 1, footprint, false);
    ASSERT_GE(footprint.size(), 2u);
    // Field {0, 5, 0} is given to both doors, to show that the lower index wins.
    doors.GetDoor(0)->doorFieldsId = {footprint[0], {0, 5, 0}};
    doors.GetDoor(1)->doorFieldsId.assign(footprint.begin() + 1, footprint.end());
    doors.GetDoor(1)->doorFieldsId.push_back({0, 5, 0});
    EXPECT_EQ(doors.FindDoorByField(SFieldId{0, 5, 0}), 0);
    EXPECT_EQ(doors.FindDoorByField(footprint[1]), 1);
    EXPECT_EQ(doors.FindDoorByField(SFieldId{0, 0, 5}), -1);
    // A door's fields as they were given; no door, no fields.
    std::vector<SFieldId> fields{SFieldId{0, 9, 9}};
    // The list is replaced and not added to: the {0, 9, 9} put there beforehand must be gone.
    EXPECT_TRUE(doors.GetDoorFields(1, fields));
    EXPECT_EQ(fields, doors.GetDoor(1)->doorFieldsId);
    doors.GetDoor(1)->doorFieldsId.clear();
    EXPECT_TRUE(doors.GetDoorFields(1, fields));
    EXPECT_TRUE(fields.empty());
    doors.GetDoor(1)->doorFieldsId.assign(footprint.begin() + 1, footprint.end());
    doors.GetDoor(1)->doorFieldsId.push_back({0, 5, 0});
    // A door without fields answered true with an empty list. A door that does not exist answers
    // false and leaves the caller's list untouched, which this marker shows.
    fields = {SFieldId{0, 9, 9}};
    EXPECT_FALSE(doors.GetDoorFields(2, fields));
    EXPECT_FALSE(doors.GetDoorFields(-1, fields));
    EXPECT_EQ(fields, (std::vector<SFieldId>{{0, 9, 9}}));
    doors.Close(1);
    std::vector<int> list;
    // Both the open and the closed door are listed, each once, although several of the fields may
    // belong to door 1.
    EXPECT_TRUE(doors.CollectDoorsOnFootprint(SFieldId{0, 2, 2}, 1, list));
    EXPECT_EQ(list, (std::vector<int>{0, 1}));
    // Without a door under the footprint the list holds a single -1 and is not empty, so a caller
    // has to look at the answer before using the entries as indices.
    EXPECT_FALSE(doors.CollectDoorsOnFootprint(SFieldId{0, 5, 5}, 0, list));
    EXPECT_EQ(list, std::vector<int>{-1});
    // Field centres 50 apart: a field 60 away is not near, one 50 away is.
    doors.GetDoor(0)->doorFieldsId = {{0, 0, 0}};
    const Vector3 a = platforms.GetFieldPosition(SFieldId{0, 0, 0});
    const Vector3 b = platforms.GetFieldPosition(SFieldId{0, 1, 0});
    EXPECT_FLOAT_EQ(b.x - a.x, 50.0f);
    EXPECT_TRUE(doors.IsNearDoor(SFieldId{0, 1, 0}, 0, 0));
    EXPECT_FALSE(doors.IsNearDoor(SFieldId{0, 2, 0}, 0, 0));
}

TEST_F(Doors, AClosedDoorBlocksThePathSearchCells)
{
    platforms.SetShapes(&shapes);
    MakeDoors(1);
    doors.GetDoor(0)->doorFieldsId = {{0, 3, 3}};
    platforms.ResetSearchCosts();
    doors.BlockClosedDoors(0);
    int mark = 0;
    // The cost is copied now because the blocking below changes the cell itself. A cost of 0 marks
    // a cell that the search cannot enter; an open door leaves the cell as it was.
    const uint32_t openCost = platforms.GetSearchCell(SFieldId{0, 3, 3}, &mark)->cost;
    doors.Close(0);
    doors.BlockClosedDoors(0);
    EXPECT_EQ(platforms.GetSearchCell(SFieldId{0, 3, 3}, &mark)->cost, 0u);
    EXPECT_NE(openCost, 0u);
}

TEST_F(Doors, DestroyingOneChildOfADestructibleDoorOpensIt)
{
    MakeDoors(1, true);
    auto* open = static_cast<CNodeInfoDestruct*>(doors.GetDoor(0)->piece->GetChild(0));
    auto* closed = static_cast<CNodeInfoDestruct*>(doors.GetDoor(0)->piece->GetChild(1));
    doors.Close(0);
    // Exactly the hit points it has, so it ends at 0. Apply then notices the destroyed child,
    // destroys the other one and leaves the door open.
    closed->TakeDamage(closed->hp);
    ASSERT_EQ(closed->hp, 0);
    doors.Apply(0);
    EXPECT_EQ(open->hp, 0);
    EXPECT_TRUE(doors.IsOpen(0));
}

struct SavedDoors
{
    CDoorMng manager;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager.LoadSave(flags, stream, "doorMng", mask);
    }
};

TEST_F(Doors, SaveLoadSaveIsByteIdenticalAndFieldsOutsideTheMapAreDropped)
{
    ScratchFolder scratch;
    olk::CVirtualFileSystem disk;
    MakeDoors(2);
    doors.GetDoor(0)->doorFieldsId = {{0, 1, 1}, {0, 2, 1}};
    // The map has the single platform 0, so {3, 9, 9} lies outside it.
    doors.GetDoor(1)->doorFieldsId = {{0, 4, 4}, {3, 9, 9}};
    doors.Close(1);
    SavedDoors saved;
    saved.manager.SetServices(nullptr, &nodes, nullptr, &platforms);
    saved.manager.BuildDoors();
    for (int i = 0; i < 2; ++i) {
        saved.manager.GetDoor(i)->doorFieldsId = doors.GetDoor(i)->doorFieldsId;
        saved.manager.GetDoor(i)->open = doors.IsOpen(i);
    }
    olk::CAString first("first.txt"), second("second.txt");
    // The state alone is enough here: the loading manager starts empty and gets its two doors from
    // the file.
    ASSERT_EQ(SaveRecordFile(&disk, first, saved, lsmState), 0);
    SavedDoors loaded;
    ASSERT_EQ(LoadRecordFile(&disk, first, loaded, lsmState), 0) << ReadDisk("first.txt");
    ASSERT_EQ(loaded.manager.GetDoorCount(), 2);
    EXPECT_FALSE(loaded.manager.IsOpen(1));
    ASSERT_EQ(SaveRecordFile(&disk, second, loaded, lsmState), 0);
    EXPECT_EQ(ReadDisk("second.txt"), ReadDisk("first.txt"));

    // Only now are the pieces found again and the fields checked against the platforms. This has
    // to come after the second save, since dropping {3, 9, 9} would make the two files differ.
    loaded.manager.SetServices(nullptr, &nodes, nullptr, &platforms);
    loaded.manager.OnLoaded();
    EXPECT_EQ(loaded.manager.GetDoor(1)->doorFieldsId, (std::vector<SFieldId>{{0, 4, 4}}));
    EXPECT_EQ(loaded.manager.GetDoor(1)->piece, doors.GetDoor(1)->piece);
    EXPECT_TRUE(doors.GetDoor(1)->piece->GetChild(0)->nodeId->IsDisabled());
}

TEST(Teleports, APointInBothEndsGoesFromAToBAtTheSameLocalOffset)
{
    maptest::MapScene map;
    // Ground under the whole floor: 8 x 2 fields of 50 cover 400 by 100.
    map.AddBox(Vector3(0, 0, -100), Vector3(400, 100, 0), 1);
    auto creator = std::make_unique<PlatformCreator>();
    creator->platforms.push_back(Floor(8, 2, Vector3(25, 25, 0)));
    CPlatformMng platforms(nullptr, std::move(creator));
    CAreaMng areas;
    areas.SetMapServices(&platforms, &map.scene);
    auto set = std::make_unique<CAreasMng>();
    auto add = [&](const char* component, const char* use, std::vector<int> points) {
        set->areas.push_back(std::make_unique<CItemsArea>(olk::CAString(component), olk::CAString(use), nullptr));
        set->areas.back()->SetSettings({0, 0, 360, 0});
        set->areas.back()->SetPointsFromList(points);
    };
    // Both ends of "pad" hold the same local points, placed 200 apart; another component's B end
    // lies over the A end.
    auto place = [&](float x) {
        // Moves the area added last, so each call has to follow its own add.
        Matrix4 m;
        m.MakeTranslation(x, 0.0f, 0.0f);
        set->areas.back()->ApplyTransform(m);
    };
    // This B end covers the same field as the A end of "pad" and comes before it in the set, but
    // its component has no A end to go to. The search has to pass it by and answer index 1.
    add("other", "TPort_pointB_area", {0, 25, 25, 0});
    place(50);
    add("pad", "TPort_pointA_area", {0, 25, 25, 0, 75, 25, 0});
    place(50);
    add("pad", "TPort_pointB_area", {0, 25, 25, 0, 75, 25, 0});
    place(250);
    areas.SetAreaSet(std::move(set));
    CDoorMng doors;
    doors.SetServices(nullptr, nullptr, &areas, &platforms);

    STeleportInfo info;
    ASSERT_TRUE(doors.SetupTeleport(info, SFieldId{0, 1, 0}));
    EXPECT_STREQ(info.sourceUseName.c_str(), "TPort_pointA_area");
    EXPECT_STREQ(info.targetUseName.c_str(), "TPort_pointB_area");
    EXPECT_STREQ(info.componentName.c_str(), "pad");
    EXPECT_EQ(info.sourceArea, 1);
    // The centre of field 2 is at x = 125. The A end is shifted by 50, so the local offset is 75;
    // the B end is shifted by 250, which gives 325, the centre of field 6.
    info.point = platforms.GetFieldPosition(SFieldId{0, 2, 0});
    SFieldId field{-1, -1, -1};
    EXPECT_TRUE(doors.Teleport(info, field));
    EXPECT_EQ(field, (SFieldId{0, 6, 0}));
    // From B back to A; a field in no teleport area is none.
    ASSERT_TRUE(doors.SetupTeleport(info, SFieldId{0, 6, 0}));
    EXPECT_STREQ(info.targetUseName.c_str(), "TPort_pointA_area");
    // The same info is used again, so a failed setup has to clear the source area left by the one
    // before.
    EXPECT_FALSE(doors.SetupTeleport(info, SFieldId{0, 4, 1}));
    EXPECT_EQ(info.sourceArea, -1);
}

} // namespace
