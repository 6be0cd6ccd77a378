// Impacts on a real Mesa context: which hits cut wall holes (power, spacing in mission time, the
// shooter, the mission's random draws) and where the after-shot marks go.

#include "game/tact/core/CTactDebugSeam.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/game/tact/TactSoundSupport.h"
#include "tests/game/tact/TactUnitStandIn.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"
#include "tools/modelgen/ModelText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Figures = CTactGame::SImpactFigures;

// Records the marks the after-shot effect manager is given.
class MarkSeam : public CTactDebugSeam
{
public:
    struct Mark
    {
        SceneNode* node;
        Vector3 point;
        Vector3 normal;
        float size;
        int lifetime;
    };
    void AddMark(SceneNode* node, const Vector3& point, const Vector3& normal, float size, int lifetime) override
    {
        marks.push_back({node, point, normal, size, lifetime});
    }
    std::vector<Mark> marks;
};

// A seed whose first two draws of 0..99 pass the test.
int32_t SeedWhere(const std::function<bool(int, int)>& wanted)
{
    for (int32_t seed = 1; seed < 1000000; ++seed) {
        int32_t state = seed;
        const int first = CRandomGenerator::GetRandom(state, 100);
        const int second = CRandomGenerator::GetRandom(state, 100);
        if (wanted(first, second))
            return seed;
    }
    return 0;
}

class TactImpact : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        BeforeGame();
        // The hole shapes: boxes of half size 10, 20 and 30, and a big hole 100 wide and 20 deep.
        const double halves[CTactScene::HOLE_SHAPES] = {10, 20, 30, 50};
        for (int i = 0; i < CTactScene::HOLE_SHAPES; ++i) {
            modelgen::ModelDesc shape;
            shape.name = "hole";
            const double h = halves[i];
            const double depth = i == 3 ? 10 : h;
            shape.meshes = {modelgen::Box("rim", -h, -depth, -h, h, depth, h, {0.6, 0.5, 0.4})};
            tacttest::WriteFile(CTactScene::HOLE_FILES[i], modelgen::ModelText(shape, modelgen::Light::None));
        }
        MakeGame();
        game->SetDebugSeam(&marks);
        game->SetUnitSeam(&units);
        MakeScene();
        game->ResetClock(0);
        SetTime(300);
    }

    virtual void BeforeGame() {}

    // A floor (top at z 0) and a wall along x (y -half..half, z 0..400, x -500..500).
    SceneNode* BuildRoom(float half)
    {
        const int wallMaterial = world->MakeMaterial("wall_brick", 0.9f, 0.2f, 0.1f, 1);
        const int floorMaterial = world->MakeMaterial("floor_stone", 0.2f, 0.3f, 0.9f, 1);
        SceneNode* room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        Engine().AddNode(room, nullptr);
        floor = AddBox(room, Vector3(-1000, -1000, -20), Vector3(1000, 1000, 0), floorMaterial);
        AddBox(room, Vector3(-500, -half, 0), Vector3(500, half, 400), wallMaterial);
        EXPECT_TRUE(Engine().BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0));
        seam.nodes = {room};
        return room;
    }

    // The mission time at a tick; the random state is left alone.
    void SetTime(int tick) { game->RestoreClock(tick, 2, 0, 0.1f, 0); }
    // The mission's random state as a save game would give it.
    void Seed(int32_t seed)
    {
        game->RestoreClock(game->GetGameTick(), 2, 0, game->GetTickRatio(), seed);
        game->AfterLoad();
    }
    uint32_t Now() const { return uint32_t(game->GetGameTimeMs()); }

    // The mode's kind and its target area both take the value (kind 7 is explosive; areas 2 to 4
    // leave big marks).
    static Figures Gun(float power, int modeKind = 1)
    {
        Figures figures;
        figures.present = true;
        figures.weapon = true;
        figures.modeKind = modeKind;
        figures.markArea = modeKind;
        figures.hitType = 1;
        figures.power = power;
        return figures;
    }

    MarkSeam marks;
    tacttest::UnitStandIn units;
    SceneNode* floor = nullptr;   // the floor's model node: what the queries answer
};

}   // namespace

TEST_F(TactImpact, ThePowerChoosesTheHoleShape)
{
    SceneNode* room = BuildRoom(60.0f);   // thick: every shape's box lies inside it
    const struct
    {
        float power;
        int shape;   // -1 no hole
    } cases[] = {{499.0f, -1}, {500.0f, 0}, {699.9f, 0}, {700.0f, 1}, {900.0f, 2}, {1999.0f, 2}, {2000.0f, 3}};
    float x = -400.0f;
    for (const auto& c : cases) {
        Seed(1);
        game->SetHoles({});   // no holes yet: every draw is below the threshold of 100
        EXPECT_EQ(game->DecideWallHole(Gun(c.power), -1, room, Vector3(x, 0, 200), -1), c.shape >= 0) << c.power;
        if (c.shape >= 0) {
            ASSERT_EQ(game->GetHoles().size(), 1u) << c.power;
            EXPECT_EQ(game->GetHoles()[0].shape, c.shape) << c.power;
        } else {
            EXPECT_TRUE(game->GetHoles().empty());
        }
        x += 120.0f;
    }
    // No item, no usable weapon or another hit type: no hole.
    game->SetHoles({});
    Figures other = Gun(5000.0f);
    other.hitType = 2;
    EXPECT_FALSE(game->DecideWallHole(other, -1, room, Vector3(0, 0, 300), -1));
    other = Gun(5000.0f);
    other.weapon = false;
    EXPECT_FALSE(game->DecideWallHole(other, -1, room, Vector3(0, 0, 300), -1));
    EXPECT_FALSE(game->DecideWallHole(Figures(), -1, room, Vector3(0, 0, 300), -1));
    EXPECT_TRUE(game->GetHoles().empty());
}

TEST_F(TactImpact, HolesAreSpacedHalfASecondAndTwoSecondsForOneShooter)
{
    SceneNode* room = BuildRoom(60.0f);
    tacttest::UnitStandIn::Unit soldier;
    soldier.id = 5;
    units.Add(soldier);
    const int32_t lucky = SeedWhere([](int first, int) { return first < 50; });
    auto holeAt = [&](uint32_t ago, int unitId) {
        game->SetHoles({{0, 0, 100, 300, 0, 300, int32_t(Now() - ago), unitId}});
    };
    const struct
    {
        uint32_t ago;
        int lastShooter;
        int shooter;
        bool cuts;
    } cases[] = {{499, -1, -1, false}, {500, -1, -1, true},  {1999, 5, 5, false},
                 {2000, 5, 5, true},   {1999, 7, 5, true},   {600, 5, -1, true}};
    for (const auto& c : cases) {
        Seed(lucky);
        holeAt(c.ago, c.lastShooter);
        EXPECT_EQ(game->DecideWallHole(Gun(500.0f), c.shooter, room, Vector3(-300, 0, 200), -1), c.cuts)
            << c.ago << " ms after a hole of " << c.lastShooter << " for " << c.shooter;
        EXPECT_EQ(game->GetHoles().size(), c.cuts ? 2u : 1u);
    }
    // A hole recorded later than now (a clock set back) blocks as a recent one.
    Seed(lucky);
    holeAt(uint32_t(-3000), -1);
    EXPECT_FALSE(game->DecideWallHole(Gun(500.0f), -1, room, Vector3(-300, 0, 200), -1));
}

TEST_F(TactImpact, AComputerShootersHitCutsOnlyAfterAFirstDrawOfTenOrLess)
{
    SceneNode* room = BuildRoom(60.0f);
    tacttest::UnitStandIn::Unit alien;
    alien.id = 9;
    alien.hostile = true;
    units.Add(alien);
    Seed(SeedWhere([](int first, int) { return first == 11; }));
    EXPECT_FALSE(game->DecideWallHole(Gun(800.0f), 9, room, Vector3(0, 0, 200), -1));
    Seed(SeedWhere([](int first, int second) { return first == 10 && second < 100; }));
    EXPECT_TRUE(game->DecideWallHole(Gun(800.0f), 9, room, Vector3(0, 0, 200), -1));
    // A unit the unit side does not know counts as a computer's.
    Seed(SeedWhere([](int first, int) { return first == 50; }));
    game->SetHoles({});
    EXPECT_FALSE(game->DecideWallHole(Gun(800.0f), 1234, room, Vector3(200, 0, 200), -1));
}

TEST_F(TactImpact, WithFortyHolesAboutOneHitInFiveCuts)
{
    SceneNode* room = BuildRoom(60.0f);
    std::vector<SHoleRecord> old(40, SHoleRecord{0, 0, 100, 0, 0, -1000, 0, -1});
    Seed(4321);
    game->SetHoles(old);
    int cut = 0;
    for (int hit = 0; hit < 100; ++hit) {
        SetTime(300 + 30 * (hit + 1));   // a second apart
        const Vector3 at(-450.0f + 100.0f * float(hit % 10), 0.0f, 20.0f + 40.0f * float(hit / 10));
        cut += game->DecideWallHole(Gun(500.0f), -1, room, at, -1) ? 1 : 0;
    }
    EXPECT_GE(cut, 8);
    EXPECT_LE(cut, 34);
    EXPECT_EQ(int(game->GetHoles().size()), 40 + cut);

    // However many holes a save game lists, the chance stays 20 in 100.
    SetTime(100000);
    Seed(SeedWhere([](int first, int) { return first == 19; }));
    game->SetHoles(std::vector<SHoleRecord>(100000, SHoleRecord{0, 0, 100, 0, 0, -1000, 0, -1}));
    EXPECT_TRUE(game->DecideWallHole(Gun(500.0f), -1, room, Vector3(450, 0, 380), -1));
}

TEST_F(TactImpact, AZeroDirectionProbesFromFiftyAboveToAHundredBelow)
{
    BuildRoom(10.0f);
    Figures bullet = Gun(100.0f);
    // The floor's top is at z 0: a hit 99 above it reaches it, one 101 above does not.
    game->ShowImpact(bullet, -1, Vector3(300, 300, 99), false, true, nullptr, Vector3(0, 0, 0));
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_EQ(marks.marks[0].node, floor);
    EXPECT_EQ(marks.marks[0].point.z, 99.0f);
    EXPECT_EQ(marks.marks[0].lifetime, 120000);
    EXPECT_EQ(marks.marks[0].size, 1.5f);
    game->ShowImpact(bullet, -1, Vector3(300, 300, 101), false, true, nullptr, Vector3(0, 0, 0));
    EXPECT_EQ(marks.marks.size(), 1u);
    // Neither a hole nor a mark asked for: nothing probed.
    game->ShowImpact(bullet, -1, Vector3(300, 300, 50), false, false, nullptr, Vector3(0, 0, 0));
    EXPECT_EQ(marks.marks.size(), 1u);
}

TEST_F(TactImpact, AMarkWithNothingBehindTheHoleIsPlacedOnlyWhenBig)
{
    SceneNode* room = BuildRoom(10.0f);
    // A shot along +y through the thin wall: the big hole leaves nothing behind within the probe.
    Seed(1);
    game->ShowImpact(Gun(2000.0f, 1), -1, Vector3(0, 0, 200), true, true, room, Vector3(0, 5, 0));
    ASSERT_EQ(game->GetHoles().size(), 1u);
    EXPECT_TRUE(marks.marks.empty());   // kind 1: a small mark, not placed

    SetTime(600);
    Seed(SeedWhere([](int first, int) { return first < 90; }));
    game->ShowImpact(Gun(2000.0f, 3), -1, Vector3(-300, 0, 200), true, true, room, Vector3(0, 5, 0));
    ASSERT_EQ(game->GetHoles().size(), 2u);
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_EQ(marks.marks[0].size, 5.0f);
    EXPECT_EQ(marks.marks[0].point.x, -300.0f);
    EXPECT_EQ(marks.marks[0].point.z, 200.0f);
    EXPECT_EQ(marks.marks[0].normal.x, 0.0f);
    EXPECT_EQ(marks.marks[0].normal.y, 0.0f);
    EXPECT_EQ(marks.marks[0].normal.z, -1.0f);
    EXPECT_EQ(marks.marks[0].lifetime, CTactGame::MARK_LIFETIME_MS);

    // Without a hole the mark goes to the hit point with the direction as its normal.
    game->ShowImpact(Gun(100.0f, 3), -1, Vector3(300, -10, 100), true, true, room, Vector3(0, 2, 0));
    ASSERT_EQ(marks.marks.size(), 2u);
    EXPECT_EQ(marks.marks[1].point.x, 300.0f);
    EXPECT_EQ(marks.marks[1].normal.y, 1.0f);
}

// The mark's size follows the mode's target area, not its kind: area 4 (constant) leaves a big
// mark where the kind alone would not, area 1 (target) a small one; without a usable mode the mark
// is big.
TEST_F(TactImpact, TheMarksSizeFollowsTheModesTargetArea)
{
    SceneNode* room = BuildRoom(10.0f);
    const struct
    {
        int kind;
        int area;
        float size;
    } cases[] = {{1, 4, 5.0f}, {3, 1, 1.5f}, {7, 2, 5.0f}, {1, 9, 1.5f}, {-1, -1, 5.0f}};
    size_t expected = 0;
    for (const auto& c : cases) {
        Figures figures = Gun(100.0f, c.kind);
        figures.markArea = c.area;
        game->ShowImpact(figures, -1, Vector3(300, -10, 100), false, true, room, Vector3(0, 2, 0));
        ASSERT_EQ(marks.marks.size(), ++expected);
        EXPECT_EQ(marks.marks.back().size, c.size) << c.kind << " " << c.area;
    }
}

// Only the hit type decides whether a wall is cut: an explosive mode (kind 7) of hit type 2 never
// cuts, a kind-1 mode of hit type 1 does.
TEST_F(TactImpact, OnlyHitTypeOneCutsWalls)
{
    SceneNode* room = BuildRoom(10.0f);
    Seed(1);
    Figures figures = Gun(2000.0f, 7);
    figures.hitType = 2;
    EXPECT_FALSE(game->DecideWallHole(figures, -1, room, Vector3(0, 0, 200), -1));
    EXPECT_TRUE(game->GetHoles().empty());
    figures = Gun(2000.0f, 1);
    Seed(SeedWhere([](int first, int) { return first < 90; }));
    EXPECT_TRUE(game->DecideWallHole(figures, -1, room, Vector3(0, 0, 200), -1));
    EXPECT_EQ(game->GetHoles().size(), 1u);
}

TEST(TactSurfaceSounds, TheFlagsGiveTheSoundTypeOfTheirFirstMask)
{
    const struct
    {
        int flags;
        int type;
    } cases[] = {{0, 16},      {0x4, 0},   {0x8, 1},     {0xC, 0},     {0x10, 4},  {0x18, 1}, {0x80, 4},
                 {0x100, 6},   {0x200, 8}, {0x400, 2},   {0x800, 16},  {0x20, 16}, {-1, 0},   {0x600, 8},
                 {0x180, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(CTactGame::GetSoundTypeFromFlags(c.flags), c.type) << std::hex << c.flags;
}

namespace {

// With the sound engine on OpenAL's null device and the explosion's file in the archive.
class TactImpactSound : public TactImpact
{
protected:
    void BeforeGame() override
    {
        tacttest::WriteFile(CTactGame::EXPLOSION_SOUND, MakeSineWav(1, 22050, 220.0, 2.0));
        engine.SetWatcherThread(false);
        ASSERT_TRUE(engine.Init(nullptr));
        engine.CreateEmitter(false);   // the engine's emitter 0 reads as none
        sounds = std::make_unique<tacttest::SoundServices>(&engine);
    }
    void TearDown() override
    {
        TactImpact::TearDown();   // the game gives its sound back while the engine runs
        sounds.reset();
        engine.Shutdown();
    }

    // Whether some emitter plays at the point.
    bool PlaysAt(const Vector3& at)
    {
        for (int id = 1; id < 64; ++id)
            if (const SoundEmitter* emitter = engine.GetEmitter(id))
                if (engine.IsEmitterPlaying(id) && emitter->position[0] == at.x && emitter->position[1] == at.y &&
                    emitter->position[2] == at.z)
                    return true;
        return false;
    }

    NewSoundEngine engine;
    std::unique_ptr<tacttest::SoundServices> sounds;
};

}   // namespace

TEST_F(TactImpactSound, AnExplosivesSoundPlaysAtTheHitPoint)
{
    BuildRoom(10.0f);
    const Vector3 hit(120, -300, 40);
    game->ShowImpact(Gun(100.0f, 1), -1, hit, false, false, nullptr, Vector3(0, 1, 0));
    EXPECT_FALSE(PlaysAt(hit));   // not explosive
    game->ShowImpact(Gun(100.0f, 7), -1, hit, false, false, nullptr, Vector3(0, 1, 0));
    EXPECT_TRUE(PlaysAt(hit));
}
