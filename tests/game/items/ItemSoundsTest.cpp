// The sounds items make on OpenAL Soft's null device: a mode's use sound on the item's emitter,
// the reload sound on the loaded item's emitter and the explosion sounds of ammunition.
#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace itemtest;

namespace {

// Tests play sounds through a real engine and then read its emitters and playing counts. Items are
// locals of the test bodies, so they give back their emitters and sound copies before TearDown
// runs. The engine is declared before the table and therefore outlives it.
class ItemSounds : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        // Two seconds: nothing ends while a test runs, and the watcher is off.
        archive.Write("shot.wav", MakeSineWav(1, 22050, 440.0, 2.0));
        archive.Write("reload.wav", MakeSineWav(1, 22050, 220.0, 2.0));
        archive.Write("boom.wav", MakeSineWav(1, 22050, 110.0, 2.0));
        engine.SetWatcherThread(false);
        ASSERT_TRUE(engine.Init(nullptr));
        engine.CreateEmitter(false);   // the engine's emitter 0 reads as none to items
        // The table was loaded by its constructor while the services had no engine, so CreateSound
        // returned 0 for every record. Only sounds requested from here on are real ones.
        table.services.engine = &engine;
    }
    void TearDown() override
    {
        table.rows.clear();   // the records release their sounds while the engine runs
        // The engine may be unlinked only after the rows are gone, since ReleaseSound does nothing
        // without one, and it must be unlinked before Shutdown.
        table.services.engine = nullptr;
        engine.Shutdown();
    }

    // The rifle's first mode uses the file at the volume and deviation given.
    Influencer& RifleUseSound(const char* file, int volume, int deviation)
    {
        Influencer& influencer = *table.Row("Assault rifle").mode->entries[0].influencer;
        influencer.useSoundFile = file;
        influencer.soundVolume = volume;
        influencer.volumeDeviation = deviation;
        // Resolving a second time is what turns the new file name into a sound, as no engine was
        // linked when the table was loaded.
        influencer.ResolveAfterLoad(1);
        return influencer;
    }

    const SoundEmitter* Emitter(int id) { return engine.GetEmitter(id); }

    SoundArchive archive;
    NewSoundEngine engine;
    EquipmentFixture table;
    const std::array<float, 3> at{{100.0f, 200.0f, 300.0f}};
};

TEST_F(ItemSounds, UseSoundPlaysOnTheItemsEmitterAtTheModesVolume)
{
    Influencer& influencer = RifleUseSound("shot.wav", 80, 0);
    ASSERT_TRUE(influencer.useSound);
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    // An item starts without an emitter, which 0 stands for, and gets one with the first sound it
    // plays.
    ASSERT_EQ(rifle->emitter, 0);
    rifle->weapon.PlayUseSound(at.data());
    ASSERT_NE(rifle->emitter, 0);
    const SoundEmitter* emitter = Emitter(rifle->emitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->groupMask, 8);
    EXPECT_FLOAT_EQ(emitter->fadeGain, 0.8f);
    EXPECT_FLOAT_EQ(emitter->position[0], 100.0f);
    EXPECT_FLOAT_EQ(emitter->position[2], 300.0f);
    EXPECT_TRUE(engine.IsSoundPlaying(*influencer.useSound));
    EXPECT_TRUE(engine.IsEmitterPlaying(rifle->emitter));
    // With a deviation of 0 the volume is used as it is, 80 giving a gain of 0.8, and no random
    // number is drawn.
    EXPECT_TRUE(table.services.randomRanges.empty());
}

// The first call plays the record's own sound. While that is busy, further calls play duplicates
// kept by the item, up to five, so eight calls leave six sounds playing. The item owns its
// duplicates but not the record's sound, which other items share.
TEST_F(ItemSounds, UseSoundOverlapsWithAtMostFiveCopies)
{
    Influencer& influencer = RifleUseSound("shot.wav", 100, 0);
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    for (int i = 0; i < 8; ++i)
        rifle->weapon.PlayUseSound(at.data());
    EXPECT_EQ(engine.GetPlayingCount(), 6);   // the record's sound and five copies
    EXPECT_EQ(rifle->weapon.useSounds.handle, *influencer.useSound);
    EXPECT_FALSE(rifle->weapon.useSounds.owns);
    EXPECT_EQ(rifle->weapon.useSounds.duplicates.size(), 5u);

    // A copy of the item makes copies of its own; destroying it leaves the record's sound.
    std::vector<int> copies;
    {
        CItem copy(*rifle);
        EXPECT_TRUE(copy.weapon.useSounds.duplicates.empty());
        // Stopping the record's sound frees it for the copy's first call. The second call finds it
        // busy again and makes exactly one duplicate.
        engine.StopSound(*influencer.useSound);
        copy.weapon.PlayUseSound(at.data());
        EXPECT_TRUE(engine.IsSoundPlaying(*influencer.useSound));
        copy.weapon.PlayUseSound(at.data());
        // The ids are taken out of the copy because its list is gone at the end of this block,
        // where the duplicates must have been released.
        copies = copy.weapon.useSounds.duplicates;
        ASSERT_EQ(copies.size(), 1u);
    }
    EXPECT_FALSE(engine.IsValidSound(copies[0]));
    EXPECT_TRUE(engine.IsValidSound(*influencer.useSound));
    // This has to be a copy of the vector and not a reference, since the next line destroys the
    // item that holds it.
    const std::vector<int> own = rifle->weapon.useSounds.duplicates;
    rifle.reset();
    for (int sound : own)
        EXPECT_FALSE(engine.IsValidSound(sound));
    EXPECT_TRUE(engine.IsValidSound(*influencer.useSound));
}

// The gain is (volume + deviation - r) / 100, with r drawn from 0 to 2 * deviation - 1. For 80 and
// 10 the range is 20, so r = 19 gives 71, the lowest volume possible. A result of 0 plays nothing,
// as in the last case: 0 + 1 - 1.
TEST_F(ItemSounds, UseSoundVolumeTakesARandomPartOfTheDeviation)
{
    struct Case
    {
        int volume, deviation, random;
        float gain;   // 0: nothing plays
    };
    const Case cases[] = {
        {80, 10, 3, 0.87f},   // 80 + 10 - 3
        {80, 10, 19, 0.71f},
        {50, 0, 0, 0.5f},
        {0, 0, 0, 0.0f},      // no volume and no deviation
        {0, 1, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.deviation << " " << c.random);
        Influencer& influencer = RifleUseSound("shot.wav", c.volume, c.deviation);
        std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
        table.services.nextRandom = c.random;
        // Clearing the list lets the check below demand exactly one draw for this case.
        table.services.randomRanges.clear();
        rifle->weapon.PlayUseSound(at.data());
        EXPECT_EQ(engine.IsSoundPlaying(*influencer.useSound), c.gain > 0.0f);
        if (c.gain > 0.0f)
            EXPECT_NEAR(Emitter(rifle->emitter)->fadeGain, c.gain, 1e-6f);
        if (c.deviation > 0)
            EXPECT_EQ(table.services.randomRanges, std::vector<int>{2 * c.deviation});
        // The file lasts two seconds, so a sound left running here could make one of the silent
        // cases look as if it played.
        engine.StopSound(*influencer.useSound);
    }
}

TEST_F(ItemSounds, UseSoundNeedsAModeWithASound)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    rifle->weapon.PlayUseSound(at.data());   // the fixture's modes name no sound
    EXPECT_EQ(rifle->emitter, 0);
    RifleUseSound("shot.wav", 100, 0);
    // The first mode has a sound by now, so only the index outside the mode list can keep the
    // weapon silent.
    rifle->weapon.modeIndex = 7;             // no such mode
    rifle->weapon.PlayUseSound(at.data());
    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");   // no Modes part
    magazine->weapon.PlayUseSound(at.data());
    CItem none;
    none.weapon.PlayUseSound(at.data());
    // Emitters still at 0 show that none is created when there turns out to be nothing to play.
    EXPECT_EQ(rifle->emitter, 0);
    EXPECT_EQ(magazine->emitter, 0);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
}

TEST_F(ItemSounds, ReloadSoundPlaysOnTheLoadedItemsEmitter)
{
    // Only the file name is set and nothing is resolved: a CSoundEffect gets its sound from the
    // name by the time it is played.
    table.Row("Assault rifle").firearm->reloadSound.fileName = "reload.wav";
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    rifle->firearm.PlayReloadSound(at.data());   // nothing loaded
    EXPECT_EQ(engine.GetPlayingCount(), 0);

    ASSERT_EQ(rifle->Load(table.Make("Rifle magazine")), nullptr);
    // Load has taken the magazine over, so the pointer comes from the rifle. It is the magazine's
    // emitter that the reload sound must use.
    CItem* magazine = rifle->GetLoadedItem();
    ASSERT_NE(magazine, nullptr);
    ASSERT_EQ(magazine->emitter, 0);
    rifle->firearm.PlayReloadSound(at.data());
    ASSERT_NE(magazine->emitter, 0);
    EXPECT_EQ(rifle->emitter, 0);
    EXPECT_TRUE(engine.IsEmitterPlaying(magazine->emitter));
    EXPECT_EQ(Emitter(magazine->emitter)->groupMask, 8);
    // Unlike use sounds, the reload sound has no volume of its own here and plays at full gain.
    EXPECT_FLOAT_EQ(Emitter(magazine->emitter)->fadeGain, 1.0f);
    EXPECT_FLOAT_EQ(Emitter(magazine->emitter)->position[1], 200.0f);
    EXPECT_TRUE(engine.IsSoundPlaying(table.Row("Assault rifle").firearm->reloadSound.GetSound()));
}

TEST_F(ItemSounds, ExplosionSoundsPlayAtThePointOnTheEffectsEmitters)
{
    Equipment& grenadeRow = table.Row("Frag grenade");
    grenadeRow.ammo->explosionSound.fileName = "boom.wav";
    std::unique_ptr<CItem> grenade = table.Make("Frag grenade");
    grenade->ammoState.PlayExplosionSound(at.data());
    // The effect belongs to the record, so its sound and its emitters are looked up there and not
    // in the item that triggered it.
    const CSoundEffect& boom = grenadeRow.ammo->explosionSound;
    ASSERT_NE(boom.GetSound(), 0);
    EXPECT_TRUE(engine.IsSoundPlaying(boom.GetSound()));
    ASSERT_NE(boom.emitters.emitter, 0);
    EXPECT_FLOAT_EQ(Emitter(boom.emitters.emitter)->position[2], 300.0f);
    EXPECT_EQ(grenade->emitter, 0);   // not the item's own

    Equipment& pistolRow = table.Row("Plasma pistol");
    pistolRow.selfammo->explosionSound.fileName = "boom.wav";
    std::unique_ptr<CItem> pistol = table.Make("Plasma pistol");
    pistol->selfammo.PlayExplosionSound(at.data());
    EXPECT_TRUE(engine.IsEmitterPlaying(pistolRow.selfammo->explosionSound.emitters.emitter));
    // The grenade's sound still runs beside the pistol's. Both name the same file, yet each effect
    // has a sound of its own.
    EXPECT_EQ(engine.GetPlayingCount(), 2);

    // A part that belongs to no item, or an item that is no ammunition, plays nothing.
    CItemAmmoState loose;
    // The record with its explosion sound is present, so the missing owner is the only reason for
    // silence.
    loose.SetRecord(&grenadeRow);
    loose.PlayExplosionSound(at.data());
    table.Make("Assault rifle")->ammoState.PlayExplosionSound(at.data());
    EXPECT_EQ(engine.GetPlayingCount(), 2);
}

}   // namespace
