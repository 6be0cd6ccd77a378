// Game sound effects on OpenAL Soft's null device: sound sets and their duplicates, emitter sets,
// and an effect's volume, spread and playback.
#include "game/tact/scene/CSoundEffect.h"

#include "game/items/ItemServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CLocString.h"
#include "tests/game/tact/TactSoundSupport.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using tacttest::SoundServices;

// Plays a generated tone through an engine and checks the handles that come back. A CSoundEffect
// joins a sound set, which hands out the file's sound or a duplicate while that is busy, with an
// emitter set, which does the same for emitters; a play needs one of each, and 0 means none.
// Effects reach the engine through the item services, which also supply random numbers and the
// effects volume. The services hold a pointer to the engine, so they are declared after it and
// destroyed before it.
class SoundEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        // Two seconds: nothing ends while a test runs, and the watcher is off.
        archive.Write("shot.wav", MakeSineWav(1, 22050, 440.0, 2.0));
        engine.SetWatcherThread(false);
        ASSERT_TRUE(engine.Init(nullptr));
        // The engine's emitter 0 reads as none to the game; the program's own come first.
        engine.CreateEmitter(false);
    }
    void TearDown() override { engine.Shutdown(); }

    // Returned by value: data() of an unnamed result is valid only until the end of the full
    // expression that uses it.
    static std::array<float, 3> At(float x, float y, float z) { return {x, y, z}; }

    SoundArchive archive;
    NewSoundEngine engine;
    SoundServices services{&engine};
};

TEST_F(SoundEffects, EmptyNamesNeverMakeASound)
{
    // The base name decides, whatever the directory, extension or letter case; an empty name and
    // null count too.
    for (const char* name : {"", "sounds/Empty.wav", "EMPTY.WAV", "x/empty.ogg"}) {
        SCOPED_TRACE(name);
        CSoundEffect effect;
        effect.SetFileName(name);
        EXPECT_TRUE(effect.loaded);
        EXPECT_EQ(effect.GetSound(), 0);
        EXPECT_EQ(effect.Play(1.0f, false, nullptr), 0);
        // Emitter 0 would give 0 for a real sound as well, so a non-zero number is passed.
        EXPECT_EQ(effect.PlayOn(1, 1.0f, false, nullptr), 0);
    }
    EXPECT_TRUE(CSoundEffect::IsEmptySoundName(nullptr));
    EXPECT_FALSE(CSoundEffect::IsEmptySoundName("fx/emptyish.wav"));
    EXPECT_EQ(services.createCalls, 0);
    EXPECT_EQ(engine.GetSoundCount(), 0);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
}

TEST_F(SoundEffects, PlayLoadsOnFirstUseAndPlaysOnTheEffectsEmitter)
{
    CSoundEffect effect;
    // Setting the field leaves the effect unloaded, where SetFileName would load at once. GetSound
    // does not load either, so the first Play has to.
    effect.fileName = "shot.wav";
    EXPECT_EQ(effect.GetSound(), 0);
    const auto at = At(10.0f, 20.0f, 30.0f);
    const int sound = effect.Play(1.0f, true, at.data());
    ASSERT_NE(sound, 0);
    EXPECT_EQ(sound, effect.GetSound());
    EXPECT_TRUE(engine.IsSoundPlaying(sound));

    const int emitter = effect.emitters.emitter;
    ASSERT_NE(emitter, 0);
    EXPECT_TRUE(engine.IsEmitterPlaying(emitter));
    const SoundEmitter* state = engine.GetEmitter(emitter);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->groupMask, 8);
    EXPECT_FLOAT_EQ(state->volume, 0.75f);   // the effects volume when it was made
    EXPECT_FLOAT_EQ(state->referenceDistance, 1000.0f);
    EXPECT_FLOAT_EQ(state->maxDistance, 9000.0f);
    EXPECT_FLOAT_EQ(state->fadeGain, 1.0f);
    EXPECT_FLOAT_EQ(state->position[0], 10.0f);
    EXPECT_FLOAT_EQ(state->position[2], 30.0f);

    // Not positional: the emitter stays where it was.
    effect.Stop();
    EXPECT_FALSE(engine.IsSoundPlaying(sound));
    EXPECT_EQ(effect.Play(1.0f, false, At(1, 1, 1).data()), sound);
    EXPECT_FLOAT_EQ(engine.GetEmitter(emitter)->position[0], 10.0f);

    CSoundEffect missing;
    missing.fileName = "missing.wav";
    EXPECT_EQ(missing.Play(1.0f, false, nullptr), 0);
    EXPECT_EQ(missing.Play(1.0f, false, nullptr), 0);   // tried again, still nothing
    // One request for shot.wav, whose second play reused the sound, and one for each failed play
    // of missing.wav: 1 + 2 = 3.
    EXPECT_EQ(services.createCalls, 3);
}

TEST_F(SoundEffects, OverlappingPlaysUseDuplicatesUpToTheMaximum)
{
    CSoundEffect effect;
    // The maximum leaves out the main sound, so 1 + 2 = 3 plays can overlap and the fourth gets 0.
    effect.sounds.maxDuplicates = 2;
    effect.SetFileName("shot.wav");
    std::vector<int> played;
    for (int i = 0; i < 3; ++i)
        played.push_back(effect.Play(1.0f, false, nullptr));
    EXPECT_EQ(played[0], effect.GetSound());
    EXPECT_NE(played[1], 0);
    EXPECT_NE(played[2], 0);
    EXPECT_NE(played[1], played[0]);
    EXPECT_NE(played[2], played[1]);
    EXPECT_EQ(effect.sounds.duplicates.size(), 2u);
    // Three at once also rules out that the third play repeated the first, which the comparisons
    // above do not cover.
    EXPECT_EQ(engine.GetPlayingCount(), 3);
    // Each overlapping play needed an emitter of its own.
    EXPECT_EQ(effect.emitters.extraEmitters.size(), 2u);

    EXPECT_EQ(effect.Play(1.0f, false, nullptr), 0);   // not heard
    EXPECT_EQ(engine.GetPlayingCount(), 3);

    // A duplicate that ended is used again rather than a new one made.
    engine.StopSound(played[1]);
    EXPECT_EQ(effect.Play(1.0f, false, nullptr), played[1]);
    EXPECT_EQ(effect.sounds.duplicates.size(), 2u);
}

TEST_F(SoundEffects, GainIsVolumeTimesPercentLessARandomPartOfTheSpread)
{
    struct Case
    {
        int percent, spread, random;
        float volume;
        float gain;   // 0: nothing plays
    };
    // The gain is volume * (percent + spread - random) / 100: for 100, 10 and 19 at 0.5 that is
    // 0.5 * 91 / 100 = 0.455. The random number stays below twice the spread, so percent + spread
    // can occur but percent - spread is missed by 1. Only a gain above 0.0001 is heard, and 0.01 *
    // 1 / 100 just fails.
    const Case cases[] = {
        {100, 0, 0, 0.5f, 0.5f},
        {100, 10, 0, 0.5f, 0.55f},       // percent + spread
        {100, 10, 19, 0.5f, 0.455f},     // percent - spread + 1
        {80, 0, 0, 1.0f, 0.8f},
        {100, 0, 0, 0.00005f, 0.0f},     // volume below 0.0001
        {1, 0, 0, 0.01f, 0.0f},          // gain 0.0001 exactly
        {0, 0, 0, 1.0f, 0.0f},           // no volume and no spread
        {0, 1, 1, 1.0f, 0.0f},           // spread gives 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " " << c.spread << " " << c.random << " " << c.volume);
        CSoundEffect effect;
        effect.volumePercent = c.percent;
        effect.randomSpread = c.spread;
        effect.SetFileName("shot.wav");
        const int emitter = engine.CreateEmitter(false);
        // No case produces 0.25, so finding it afterwards proves that a refused play left the
        // emitter alone.
        engine.SetEmitterFadeGain(emitter, 0.25f);
        services.nextRandom = c.random;
        services.ranges.clear();
        const int sound = effect.PlayOn(emitter, c.volume, false, nullptr);
        EXPECT_EQ(sound, effect.GetSound());   // the handle is the result even when not heard
        if (c.gain > 0.0f) {
            EXPECT_TRUE(engine.IsSoundPlaying(sound));
            EXPECT_NEAR(engine.GetEmitter(emitter)->fadeGain, c.gain, 1e-6f);
        } else {
            EXPECT_FALSE(engine.IsSoundPlaying(sound));
            EXPECT_FLOAT_EQ(engine.GetEmitter(emitter)->fadeGain, 0.25f);
        }
        // One number is drawn, from a range of twice the spread, and none without a spread or when
        // the volume is already too low. The case 0, 1, 1 does draw, because its gain becomes 0
        // only through the number.
        if (c.spread > 0 && c.volume >= 0.0001f)
            EXPECT_EQ(services.ranges, std::vector<int>{2 * c.spread});
        else
            EXPECT_TRUE(services.ranges.empty());
        effect.Stop();
        engine.ReleaseEmitter(emitter);
    }
    CSoundEffect effect;
    effect.SetFileName("shot.wav");
    // Without an emitter the result is 0, while a play that is merely too quiet returns the
    // handle.
    EXPECT_EQ(effect.PlayOn(0, 1.0f, false, nullptr), 0);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
}

TEST_F(SoundEffects, ASetReleasesOnlyWhatItOwns)
{
    const int main = engine.CreateSound(olk::CAString("shot.wav"), false);
    const int emitter = engine.CreateEmitter(false);
    std::vector<int> duplicates;
    {
        CSoundSet set(3);
        set.Attach(main, false);
        for (int i = 0; i < 3; ++i) {
            // The first round returns main, which is idle; the next two find the earlier sounds
            // busy and make a duplicate each.
            const int sound = set.GetFreeSound();
            ASSERT_NE(sound, 0);
            // The sound must be playing before the next round, or GetFreeSound could hand it out
            // again.
            ASSERT_TRUE(engine.PlaySound(emitter, sound) || engine.IsSoundPlaying(sound));
        }
        // Saved because the set is destroyed at the end of this block and its handles are checked
        // after that.
        duplicates = set.duplicates;
        ASSERT_EQ(duplicates.size(), 2u);
        // A copy takes the settings but none of the handles.
        CSoundSet copy(set);
        EXPECT_EQ(copy.handle, 0);
        EXPECT_EQ(copy.maxDuplicates, 3);
        EXPECT_FALSE(copy.owns);
        // Without a main sound there is nothing to duplicate, even though the limit of 3 would
        // allow it.
        EXPECT_EQ(copy.GetFreeSound(), 0);
    }
    EXPECT_TRUE(engine.IsValidSound(main));
    for (int duplicate : duplicates)
        EXPECT_FALSE(engine.IsValidSound(duplicate));
    {
        CSoundSet owning;
        owning.Attach(main, true);
        // Attached with true, main is released here, and the handle of 0 leaves the destructor
        // nothing to release again.
        owning.Clear();
        EXPECT_EQ(owning.handle, 0);
    }
    EXPECT_FALSE(engine.IsValidSound(main));
    engine.ReleaseEmitter(emitter);
}

TEST_F(SoundEffects, CopiesShareTheFileSoundButNotDuplicatesOrEmitters)
{
    CSoundEffect effect;
    effect.volumePercent = 70;
    effect.SetFileName("shot.wav");
    const int main = effect.GetSound();
    ASSERT_NE(main, 0);
    ASSERT_NE(effect.Play(1.0f, false, nullptr), 0);
    // The first play keeps the main sound busy, so this one makes the duplicate that the copies
    // must not share.
    ASSERT_NE(effect.Play(1.0f, false, nullptr), 0);
    ASSERT_EQ(effect.sounds.duplicates.size(), 1u);
    const int firstEmitter = effect.emitters.emitter;
    {
        CSoundEffect copy(effect);
        EXPECT_EQ(copy.GetSound(), main);
        EXPECT_EQ(copy.volumePercent, 70);
        EXPECT_TRUE(copy.sounds.duplicates.empty());
        EXPECT_EQ(copy.emitters.emitter, 0);
        EXPECT_FLOAT_EQ(copy.emitters.referenceDistance, 1000.0f);
        CSoundEffect assigned;
        assigned = effect;
        EXPECT_EQ(assigned.GetSound(), main);
        // The main sound plays, so the copy makes a duplicate of its own.
        const int copyPlayed = copy.Play(1.0f, false, nullptr);
        EXPECT_NE(copyPlayed, 0);
        EXPECT_NE(copyPlayed, effect.sounds.duplicates[0]);
        EXPECT_NE(copy.emitters.emitter, firstEmitter);
    }
    // Both copies are gone by now. They released their own duplicate and emitter, while the shared
    // sound stays because effect still uses it.
    EXPECT_TRUE(engine.IsValidSound(main));
    EXPECT_TRUE(engine.IsValidSound(effect.sounds.duplicates[0]));
    EXPECT_TRUE(engine.IsValidEmitter(firstEmitter));
    // A new file replaces the sound; the old one goes with its last user.
    effect.SetFileName("sounds/empty.wav");
    EXPECT_EQ(effect.GetSound(), 0);
    EXPECT_FALSE(engine.IsValidSound(main));
}

TEST_F(SoundEffects, EmitterSetsMakeExtrasWhileTheirEmittersPlayAndReleaseThem)
{
    std::vector<int> made;
    {
        CSoundEmitterSet set;
        // One emitter and one extra, so a third request gets 0 while both play.
        set.maxExtra = 1;
        set.referenceDistance = 200.0f;
        set.looping = true;
        const int sound = engine.CreateSound(olk::CAString("shot.wav"), false);
        const int first = set.GetEmitter();
        ASSERT_NE(first, 0);
        EXPECT_EQ(set.GetEmitter(), first);   // not playing: the same one
        ASSERT_TRUE(engine.PlaySound(first, sound));
        services.fxVolume = 0.5f;
        const int extra = set.GetEmitter();
        ASSERT_NE(extra, 0);
        EXPECT_NE(extra, first);
        EXPECT_FLOAT_EQ(engine.GetEmitter(extra)->volume, 0.5f);
        EXPECT_FLOAT_EQ(engine.GetEmitter(first)->volume, 0.75f);   // made before the change
        EXPECT_EQ(engine.GetEmitter(extra)->groupMask, 8);
        EXPECT_FLOAT_EQ(engine.GetEmitter(extra)->referenceDistance, 200.0f);
        EXPECT_TRUE(engine.GetEmitter(extra)->looping);
        // The sound itself is busy on the first emitter, so a duplicate keeps the extra one
        // playing.
        ASSERT_TRUE(engine.PlaySound(extra, engine.DuplicateSound(sound)));
        EXPECT_EQ(set.GetEmitter(), 0);   // all play and no room for more

        set.maxDistance = 500.0f;
        // Changing the field alters only the set's setting; this call passes it to the emitters
        // already made.
        set.ApplySettings();
        EXPECT_FLOAT_EQ(engine.GetEmitter(first)->maxDistance, 500.0f);
        EXPECT_FLOAT_EQ(engine.GetEmitter(extra)->maxDistance, 500.0f);

        CSoundEmitterSet copy(set);
        EXPECT_EQ(copy.emitter, 0);
        EXPECT_TRUE(copy.extraEmitters.empty());
        EXPECT_FLOAT_EQ(copy.maxDistance, 500.0f);
        // Kept for the check after the block, where the set has been destroyed with both emitters
        // still playing.
        made = {first, extra};
    }
    for (int id : made)
        EXPECT_FALSE(engine.IsValidEmitter(id));
}

TEST_F(SoundEffects, WithoutAnEngineNothingPlaysOrIsReleased)
{
    CSoundEffect effect;
    effect.SetFileName("shot.wav");
    const int main = effect.GetSound();
    ASSERT_NE(main, 0);
    // The sound is already loaded, so the 0 from Play below comes from the lack of services and
    // not of a sound.
    SetItemServices(nullptr);
    EXPECT_EQ(effect.Play(1.0f, false, nullptr), 0);
    CSoundEmitterSet set;
    EXPECT_EQ(set.GetEmitter(), 0);
    // Restored before effect goes out of scope, because its sound can be released only while the
    // engine is reachable.
    SetItemServices(&services);
    EXPECT_TRUE(engine.IsValidSound(main));
}

}   // namespace

TEST_F(SoundEffects, NegativeLimitsAllowNoDuplicatesOrExtraEmitters)
{
    CSoundEffect effect;
    // A limit below 0 works as 0. Converted to unsigned for a comparison with a size, -3 would
    // become a huge limit instead.
    effect.sounds.maxDuplicates = -3;
    effect.emitters.maxExtra = -1;
    effect.SetFileName("shot.wav");
    EXPECT_EQ(effect.Play(1.0f, false, nullptr), effect.GetSound());
    // The main sound plays: a second play would need a duplicate and an extra emitter.
    EXPECT_EQ(effect.Play(1.0f, false, nullptr), 0);
    EXPECT_TRUE(effect.sounds.duplicates.empty());
    EXPECT_TRUE(effect.emitters.extraEmitters.empty());
    EXPECT_EQ(engine.GetPlayingCount(), 1);

    // With duplicates allowed but no extra emitter, the duplicate has nowhere to play.
    CSoundEffect other;
    other.sounds.maxDuplicates = 2;
    // The two limits are separate and the tighter one decides: three sounds could overlap here,
    // but with a single emitter only one play is heard.
    other.emitters.maxExtra = -5;
    other.SetFileName("shot.wav");
    EXPECT_NE(other.Play(1.0f, false, nullptr), 0);
    EXPECT_EQ(other.Play(1.0f, false, nullptr), 0);
    EXPECT_TRUE(other.emitters.extraEmitters.empty());
}
