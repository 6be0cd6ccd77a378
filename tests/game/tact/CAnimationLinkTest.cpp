// The tactical game's animation link: the system it makes (and destroys) only when none exists, the
// scene it hands over for ragdoll collision, and the tick-to-millisecond conversion of the planners.

#include "game/tact/scene/CAnimationLink.h"

#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "game/tact/core/CTactGame.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The hooks are free functions and report through these globals, which SetUp resets for each test.
int g_made = 0;
int g_destroyed = 0;
PhysicsScene* g_scene = nullptr;
int g_marker = 0;

// The address of a marker stands for the system. It is not null but has no object behind it, so
// nothing may dereference it.
CAnimPhysSystem* MakePhysics()
{
    ++g_made;
    return reinterpret_cast<CAnimPhysSystem*>(&g_marker);
}
void DestroyPhysics(CAnimPhysSystem*)
{
    ++g_destroyed;
}
void SetScene(CAnimPhysSystem*, PhysicsScene* scene)
{
    g_scene = scene;
}

class AnimationLink : public testing::Test
{
protected:
    void SetUp() override
    {
        g_made = g_destroyed = 0;
        g_scene = nullptr;
        // A system left from before goes while the counting hooks are not yet set, so its end does
        // not show up in g_destroyed.
        CBasicAnimSystem::Destroy();
        CBasicAnimSystem::SetProgressSink(nullptr);
        CBasicAnimSystem::SetPhysicsHooks({&MakePhysics, &DestroyPhysics, &SetScene});
    }
    void TearDown() override
    {
        // The system is destroyed while the hook that matches its maker is still set. msPerTick is
        // global and outlives the game, so it is put back by hand for the next test.
        CBasicAnimSystem::Destroy();
        CBasicAnimSystem::SetPhysicsHooks({});
        msPerTick = 100.0f;
    }

    strattest::TestServices services;
};

} // namespace

TEST_F(AnimationLink, TicksAreTenthsOfASecondUntilTheClockStarts)
{
    CTactGame game;
    EXPECT_EQ(msPerTick, 100.0f);
    EXPECT_EQ(TicksToAnimMs(3), 300u);
    // The fraction is added to the tick before the conversion: 2.5 ticks of 100 ms are 250 ms.
    EXPECT_EQ(AnimNowMs(2, 0.5f), 250u);
    // A game whose clock has no rate yet keeps the value.
    game.GetAnimationLink()->SetTickRate();
    EXPECT_EQ(msPerTick, 100.0f);
}

TEST_F(AnimationLink, AtThirtyTicksPerSecondTicksTruncate)
{
    CTactGame game;
    game.ResetClock(1000);
    game.StartClock();
    EXPECT_FLOAT_EQ(msPerTick, 1000.0f / 30.0f);
    struct Case { float ticks; uint32_t ms; };
    // One tick is 33.33333 ms as a float. Thirty of them come to just under 1000 and truncate to
    // 999, while ninety round to 3000 in the product. Negative ticks give 0, and a result too
    // large for 32 bits stays at the largest value.
    const Case cases[] = {{10, 333}, {30, 999}, {90, 3000}, {0, 0}, {-5, 0}, {1.0e9f, 0xffffffffu}};
    for (const Case& c : cases)
        EXPECT_EQ(TicksToAnimMs(c.ticks), c.ms) << c.ticks;
}

TEST_F(AnimationLink, OnlyTheLinkThatMadeTheSystemDestroysIt)
{
    {
        // The inner scope ends the game, and its link with it, before the system is looked at
        // again.
        CTactGame game;
        ASSERT_NE(CBasicAnimSystem::Instance, nullptr);
        EXPECT_TRUE(game.GetAnimationLink()->StartedHere());
        EXPECT_EQ(g_made, 1);
    }
    EXPECT_EQ(CBasicAnimSystem::Instance, nullptr);
    EXPECT_EQ(g_destroyed, 1);

    // This system exists before the game does, so the link only uses it and must leave it alive at
    // its own end.
    CBasicAnimSystem::Create(true);
    CBasicAnimSystem* existing = CBasicAnimSystem::Instance;
    {
        CTactGame game;
        EXPECT_FALSE(game.GetAnimationLink()->StartedHere());
    }
    EXPECT_EQ(CBasicAnimSystem::Instance, existing);
}

TEST_F(AnimationLink, TheSceneGoesToThePhysicsSystem)
{
    CTactGame game;
    auto* scene = reinterpret_cast<PhysicsScene*>(&g_made);
    game.GetAnimationLink()->SetScene(scene);
    EXPECT_EQ(game.GetAnimationLink()->GetScene(), scene);
    EXPECT_EQ(g_scene, scene);
}

TEST_F(AnimationLink, TheAnimationPhysicsCollidesWithTheGivenScene)
{
    // The real hooks must be in place before the game is made, because its construction already
    // makes the physics system.
    CBasicAnimSystem::SetPhysicsHooks({[]() -> CAnimPhysSystem* { return new CAnimPhysSystem(); },
                                       [](CAnimPhysSystem* physics) { delete physics; },
                                       [](CAnimPhysSystem* physics, PhysicsScene* scene) {
                                           physics->SetCollisionScene(scene);
                                       }});
    CTactGame game;
    auto* physics = CBasicAnimSystem::Instance->GetPhysSystem();
    ASSERT_NE(physics, nullptr);
    // The collider exists only while a scene is set: there is none at first, SetScene makes it,
    // and a null scene removes it.
    EXPECT_EQ(physics->GetCollider(), nullptr);
    auto* scene = reinterpret_cast<PhysicsScene*>(&g_made);
    game.GetAnimationLink()->SetScene(scene);
    ASSERT_NE(physics->GetCollider(), nullptr);
    EXPECT_EQ(physics->GetCollider()->GetScene(), scene);
    game.GetAnimationLink()->SetScene(nullptr);
    EXPECT_EQ(physics->GetCollider(), nullptr);
}
