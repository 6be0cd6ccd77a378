// The sounds of the ground areas on OpenAL Soft's null device: a fire area loops the fire sound at
// its centre, acid and smoke play their own, and once every area is removed nothing plays.

#include "animation/velk/SFieldId.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/tact/TactSoundSupport.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

namespace {

class AreaSounds : public testing::Test
{
protected:
    void SetUp() override
    {
        // Long enough that nothing ends while a test runs.
        archive.Archive().ForceDir("Share/Sound/Wavs/FX");
        archive.Write(CInfluenceAreaSolver::FIRE_SOUND, MakeSineWav(1, 22050, 220.0, 2.0));
        archive.Write(CInfluenceAreaSolver::ACID_SOUND, MakeSineWav(1, 22050, 330.0, 2.0));
        archive.Write(CInfluenceAreaSolver::SMOKE_SOUND, MakeSineWav(1, 22050, 440.0, 2.0));
        engine.SetWatcherThread(false);
        ASSERT_TRUE(engine.Init(nullptr));
        engine.CreateEmitter(false);   // the engine's emitter 0 reads as none to the game
        visuals = std::make_unique<CInfluenceAreaSceneVisuals>(nullptr, nullptr, nullptr);
        solver.SetVisuals(visuals.get());
    }
    void TearDown() override
    {
        solver.RemoveAll();
        visuals.reset();
        engine.Shutdown();
    }

    SoundArchive archive;
    NewSoundEngine engine;
    tacttest::SoundServices services{&engine};
    std::unique_ptr<CInfluenceAreaSceneVisuals> visuals;
    CInfluenceAreaSolver solver;
};

} // namespace

TEST_F(AreaSounds, EveryAreaSoundsUntilItIsRemoved)
{
    solver.AddFire(SFieldId{0, 1, 1}, 100.0f, false, 50, 1, 1, 1);
    ASSERT_EQ(solver.GetEffects().size(), 1u);
    const int fire = solver.GetEffects()[0].sound;
    ASSERT_NE(fire, 0);
    EXPECT_TRUE(engine.IsSoundPlaying(fire));
    EXPECT_EQ(engine.GetPlayingCount(), 1);

    solver.AddAcid(SFieldId{0, 5, 5}, 100.0f, false, 50, 1, 1, 1);
    solver.AddSmoke(SFieldId{0, 9, 9}, 100.0f, false, 3, 0.5f, 0);
    EXPECT_EQ(engine.GetPlayingCount(), 3);
    EXPECT_NE(solver.GetEffects()[1].sound, fire);

    // The smoke runs out in its third tick and its sound goes with it.
    const int smoke = solver.GetEffects()[2].sound;
    ASSERT_NE(smoke, 0);
    for (int tick = 0; tick < 3; ++tick)
        solver.Tick();
    EXPECT_EQ(solver.GetEffects().size(), 2u);
    EXPECT_FALSE(engine.IsSoundPlaying(smoke));
    EXPECT_EQ(engine.GetPlayingCount(), 2);

    solver.RemoveAll();
    EXPECT_TRUE(solver.GetEffects().empty());
    EXPECT_EQ(engine.GetPlayingCount(), 0);
}
