// The soldier's sounds on OpenAL Soft's null device: situation speech in the unit's voice, enemy
// speech in the sub-race's voice, the duplicates that speak while a sound still plays, step and
// body sounds of a sound material, and the release of emitters and duplicates.
#include "game/strat/people/CStratUnit.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CCharacter.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace soldiertest;

namespace {

// The sound types "Legs_soft" and "Body_soft".
constexpr int SOUND_TYPE_LEGS_SOFT = 2;
constexpr int SOUND_TYPE_BODY_SOFT = 12;

// Situation rows 0 "HIT" and 1 "DIE"; the male voice (type 0) has two samples of HIT and one of
// DIE, so every situation has two slots. Enemy situation rows 0 "SEE" and 1 "RUN"; the male
// sub-race (exclamation id 3) has one sample of RUN. Sound material row 0 has two soft steps and
// a soft body sound. Every sound lasts two seconds, so nothing ends while a test runs.
class SoldierSounds : public Soldiers
{
protected:
    // The order matters: files first, then the running engine, then the service pointers, and the
    // tables last, because building their sounds needs all of these.
    void SetUp() override
    {
        Soldiers::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        // Parents are listed before their children, so each folder is made inside one that exists.
        for (const char* folder : {"Share", "Share/Sound", "Share/Sound/Wavs", "Share/Sound/Wavs/Exclamation",
                                   "Share/Sound/Wavs/ExclamEnemy"})
            archive.Archive().MakeDir(folder, true);
        // The names must match what the database puts together from the rows: "VM_HIT_1" is the
        // voice sign, the situation sign and the sample number, and "E03_RUN_0" has the
        // exclamation id 3 written with two digits.
        for (const char* file :
             {"Share/Sound/Wavs/Exclamation/VM_HIT_0.wav", "Share/Sound/Wavs/Exclamation/VM_HIT_1.wav",
              "Share/Sound/Wavs/Exclamation/VM_DIE_0.wav", "Share/Sound/Wavs/ExclamEnemy/E03_RUN_0.wav",
              "step0.wav", "step1.wav", "body.wav"})
            archive.Write(file, MakeSineWav(1, 22050, 440.0, 2.0));
        // Turned off before Init, so no background thread changes the engine's state between two
        // checks.
        engine.SetWatcherThread(false);
        ASSERT_TRUE(engine.Init(nullptr));
        // Units read emitter id 0 as having no emitter. Using it up here keeps a unit from being
        // given 0 and taking its own emitter for a missing one.
        engine.CreateEmitter(false);   // the engine's emitter 0 reads as none
        // The engine is reachable through two service sets. Both are set and cleared together, so
        // that units and tables see the same state.
        services.engine = &engine;
        table.services.engine = &engine;
        FillSoundTables();
    }
    // Takes things down in the reverse order of need: the unit first, because its destructor
    // releases emitters, then the database with its sounds, then the pointers, and the engine
    // last.
    void TearDown() override
    {
        male.reset();
        Soldiers::TearDown();   // the database releases its sounds while the engine runs
        services.engine = nullptr;
        table.services.engine = nullptr;
        engine.Shutdown();
    }

    // Fills the rows and builds the sounds from them. Each Build call comes after the rows it
    // reads, and the unit is made last so that ChooseVoice finds the voice row.
    void FillSoundTables()
    {
        CGameConfigDB& d = db();
        for (const char* sign : {"HIT", "DIE"}) {
            CSituationRecord situation;
            situation.sign = sign;
            d.situationTable.Records().push_back(situation);
        }
        d.voiceTypeTable.Records().push_back(CVoiceTypeRecord());
        CSoldierVoiceRecord& voice = d.soldierVoiceTable.Records()[0];
        voice.sign = "VM";
        voice.voiceTypeIndex = 0;
        // The pairs are situation index and sample count: two samples for HIT and one for DIE.
        for (auto [situation, count] : {std::pair{0, 2}, std::pair{1, 1}}) {
            CSituationVoiceRecord row;
            row.situationIndex = situation;
            row.voiceTypeIndex = 0;
            row.count = count;
            d.situationVoiceTable.Records().push_back(row);
        }
        d.BuildExclamationSounds();

        for (const char* sign : {"SEE", "RUN"}) {
            CEnemySituationRecord situation;
            situation.sign = sign;
            d.enemySituationTable.Records().push_back(situation);
        }
        CSubRaceRecord& maleRow = d.subRaceTable.Records()[size_t(SubRaceRow(1))];
        maleRow.exclamId = 3;
        maleRow.stepSoundType = SOUND_TYPE_LEGS_SOFT;
        maleRow.bodySoundType = SOUND_TYPE_BODY_SOFT;
        CEnSitSRaceRecord enemyRow;
        // Only RUN, index 1, gets a row. SEE stays without samples and serves as the empty case.
        enemyRow.enemySituationIndex = 1;
        enemyRow.subraceIndex = SubRaceRow(1);
        enemyRow.count = 1;
        d.enSitSRaceTable.Records().push_back(enemyRow);
        d.BuildEnemyExclamationSounds();

        d.soundMaterialTable.Records().emplace_back();
        // The reference is taken after the row is added, since adding another could move the rows
        // and leave it dangling.
        CSoundMaterial& material = d.soundMaterialTable.Records().back();
        material.legsSoft.resize(2);
        material.legsSoft[0].sound.fileName = "step0.wav";
        material.legsSoft[1].sound.fileName = "step1.wav";
        material.bodySoft.fileName = "body.wav";

        male = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
        male->ChooseVoice();
    }

    // The database's own sound id for voice type 0, to tell the shared original from a unit's
    // duplicate.
    int Exclamation(int situation, int sample) { return db().GetExclamationSound(0, situation, sample); }
    const SoundEmitter* Emitter(int id) { return engine.GetEmitter(id); }

    SoundArchive archive;
    NewSoundEngine engine;
    std::unique_ptr<CStratUnit> male;
};

TEST_F(SoldierSounds, AUnitWithoutAVoicePlaysNothing)
{
    CStratUnit bare(RACE_HUMAN, 5, 0);
    bare.ChooseVoice();
    ASSERT_EQ(bare.voiceIndex, -1);
    EXPECT_EQ(bare.PlaySituation(0, 0), 0);
    EXPECT_EQ(bare.PlaySituation(0, -1), 0);
    EXPECT_EQ(bare.GetSituationSampleCount(0), 0);
    // The unit gives up before it makes an emitter, so a silent unit costs the engine nothing.
    EXPECT_EQ(bare.speechEmitter, 0);
    EXPECT_FALSE(bare.IsSoundPlaying());
    EXPECT_EQ(engine.GetPlayingCount(), 0);
    EXPECT_TRUE(bare.speechSounds.empty());
}

TEST_F(SoldierSounds, SituationSpeechPlaysRelativeToTheListener)
{
    ASSERT_EQ(male->voiceIndex, 0);
    const int sound = Exclamation(0, 1);
    ASSERT_NE(sound, 0);
    const int length = male->PlaySituation(0, 1);
    // The length comes back in milliseconds: a two-second file gives 2000, with 2 allowed for
    // rounding.
    EXPECT_NEAR(length, 2000, 2);
    ASSERT_NE(male->speechEmitter, 0);
    const SoundEmitter* emitter = Emitter(male->speechEmitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->groupMask, 4);
    // On a relative emitter the position counts from the listener, so 0 puts the voice right at
    // the listener wherever the unit stands.
    EXPECT_TRUE(emitter->relative);
    EXPECT_FLOAT_EQ(emitter->referenceDistance, 1000.0f);
    EXPECT_FLOAT_EQ(emitter->maxDistance, 9000.0f);
    EXPECT_FLOAT_EQ(emitter->volume, 1.0f);   // "options/multimedia/speech_volume" without an application
    EXPECT_FLOAT_EQ(emitter->position[0], 0.0f);
    // Mode 2 goes with speech at the listener and mode 1 with speech at the unit, as the enemy
    // speech test shows.
    EXPECT_EQ(male->speechPositionMode, 2);
    EXPECT_TRUE(engine.IsSoundPlaying(sound));
    EXPECT_FALSE(engine.IsSoundPlaying(Exclamation(0, 0)));
    EXPECT_TRUE(male->IsSoundPlaying());
    EXPECT_TRUE(male->speechSounds.empty());   // nothing was duplicated
}

// PlaySituation tries the database's sound first, then the unit's copy in that slot, which it
// makes once when needed. With both busy it returns 0, so one unit can sound the same line at most
// twice at a time.
TEST_F(SoldierSounds, ASoundStillPlayingSpeaksThroughOneDuplicatePerSlot)
{
    const int sound = Exclamation(1, 0);
    ASSERT_GT(male->PlaySituation(1, 0), 0);
    // Counted after the first play, so the difference of one below is the duplicate alone.
    const int soundsBefore = engine.GetSoundCount();
    ASSERT_GT(male->PlaySituation(1, 0), 0);
    // Two samples per situation, two situations; DIE sample 0 is slot 1 × 2 + 0.
    ASSERT_EQ(male->speechSounds.size(), 4u);
    const int duplicate = male->speechSounds[2];
    ASSERT_NE(duplicate, 0);
    EXPECT_NE(duplicate, sound);
    EXPECT_TRUE(engine.IsSoundPlaying(sound));
    EXPECT_TRUE(engine.IsSoundPlaying(duplicate));
    EXPECT_EQ(engine.GetSoundCount(), soundsBefore + 1);
    // Both copies busy: nothing more sounds and no further copy is made.
    EXPECT_EQ(male->PlaySituation(1, 0), 0);
    EXPECT_EQ(male->speechSounds[2], duplicate);
    EXPECT_EQ(engine.GetSoundCount(), soundsBefore + 1);
    EXPECT_EQ(male->speechSounds[0], 0);
    // Once the copy is quiet it speaks again while the original still plays.
    engine.StopSound(duplicate);
    ASSERT_GT(male->PlaySituation(1, 0), 0);
    EXPECT_EQ(male->speechSounds[2], duplicate);
    EXPECT_TRUE(engine.IsSoundPlaying(duplicate));
    EXPECT_EQ(engine.GetSoundCount(), soundsBefore + 1);
}

TEST_F(SoldierSounds, SituationsAndSamplesWithoutASoundPlayNothing)
{
    struct Case { int situation, sample; };
    // Pair 1, 1 has a slot but no sample. Pair 0, 2 is past the end of its situation: as a bare
    // slot number 0 × 2 + 2 = 2 it would land on DIE sample 0, so the sample must be checked by
    // itself. Of the negative samples only -1 asks for a random one, and even that needs a valid
    // situation. The huge values must be turned away before they index anything.
    for (Case c : {Case{-1, 0}, Case{2, 0}, Case{1, 1}, Case{0, 2}, Case{0, -2}, Case{-1, -1}, Case{2, -1},
                   Case{0, 1000000}, Case{1000000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.situation << ", " << c.sample);
        EXPECT_EQ(male->PlaySituation(c.situation, c.sample), 0);
        EXPECT_EQ(engine.GetPlayingCount(), 0);
        EXPECT_TRUE(male->speechSounds.empty());
    }
}

TEST_F(SoldierSounds, AVoiceTypeOfNoneSaysNothing)
{
    // The unit keeps the voice it chose in SetUp. Only the row's type is gone, so the lookup has
    // to check the type as well as the voice index.
    db().soldierVoiceTable.Records()[0].voiceTypeIndex = -1;
    EXPECT_EQ(male->PlaySituation(0, 0), 0);
    EXPECT_EQ(male->GetSituationSampleCount(0), 0);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
}

TEST_F(SoldierSounds, ARandomSampleIsOneTheVoiceHas)
{
    EXPECT_EQ(male->GetSituationSampleCount(0), 2);
    EXPECT_EQ(male->GetSituationSampleCount(1), 1);
    EXPECT_EQ(male->GetSituationSampleCount(2), 0);
    // DIE has a single sample, so the random draw must give 0 and the check is exact. HIT has two,
    // so either is accepted.
    ASSERT_GT(male->PlaySituation(1, -1), 0);
    EXPECT_TRUE(engine.IsSoundPlaying(Exclamation(1, 0)));
    ASSERT_GT(male->PlaySituation(0, -1), 0);
    EXPECT_TRUE(engine.IsSoundPlaying(Exclamation(0, 0)) || engine.IsSoundPlaying(Exclamation(0, 1)));

    // A pair without a row has no sample to draw.
    db().situationVoiceTable.Records().pop_back();
    // The last row added was the one for DIE. The count is read from the rows at the time of the
    // call, so nothing needs to be rebuilt.
    EXPECT_EQ(male->GetSituationSampleCount(1), 0);
    // Silences the earlier speech, so that a playing count of 0 speaks for the next call alone.
    engine.StopAllSounds(false);
    EXPECT_EQ(male->PlaySituation(1, -1), 0);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
}

TEST_F(SoldierSounds, EnemySpeechPlaysAtTheUnitInTheSubRacesVoice)
{
    EXPECT_EQ(male->GetEnemySituationSampleCount(1), 1);
    EXPECT_EQ(male->GetEnemySituationSampleCount(0), 0);
    // SEE has no samples, so a random draw has nothing to choose from, and no emitter is made for
    // it.
    EXPECT_EQ(male->PlayEnemySituation(0, -1), 0);
    EXPECT_EQ(male->PlayEnemySituation(-1, 0), 0);
    EXPECT_EQ(male->speechEmitter, 0);

    const int sound = db().GetEnemyExclamationSound(SubRaceRow(1), 1, 0);
    ASSERT_NE(sound, 0);
    EXPECT_NEAR(male->PlayEnemySituation(1, -1), 2000, 2);
    EXPECT_TRUE(engine.IsSoundPlaying(sound));
    EXPECT_EQ(male->speechPositionMode, 1);
    const SoundEmitter* emitter = Emitter(male->speechEmitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_FALSE(emitter->relative);
    EXPECT_EQ(emitter->groupMask, 4);

    // A sub-race voice needs no soldier voice; the duplicate goes to the enemy cache.
    CStratUnit silent(RACE_HUMAN, 1, 0);
    ASSERT_EQ(silent.voiceIndex, -1);
    // The male unit is still playing the shared sound, so this unit has to speak through a
    // duplicate.
    ASSERT_GT(silent.PlayEnemySituation(1, 0), 0);
    // Two enemy situations with at most one sample each make two slots, and RUN sample 0 is slot 1
    // × 1 + 0 = 1.
    ASSERT_EQ(silent.enemySounds.size(), 2u);
    EXPECT_NE(silent.enemySounds[1], 0);
    EXPECT_TRUE(silent.speechSounds.empty());

    // Speaking to the listener afterwards turns the same emitter relative.
    ASSERT_GT(male->PlaySituation(0, 0), 0);
    EXPECT_TRUE(Emitter(male->speechEmitter)->relative);
}

TEST_F(SoldierSounds, TheFrameUpdatePlacesSpeechOnlyWhileItPlays)
{
    ASSERT_GT(male->PlayEnemySituation(1, 0), 0);
    const int speech = male->speechEmitter;
    const float elsewhere[3] = {5.0f, 6.0f, 7.0f};
    // The emitter is put out of place by hand, so a correction by the update can be seen.
    engine.SetEmitterRelative(speech, true);
    engine.SetEmitterPosition(speech, elsewhere);
    male->UpdateSpeechPosition();
    EXPECT_FALSE(Emitter(speech)->relative);
    // The unit is in no scene, and its speech goes back to 0.
    EXPECT_FLOAT_EQ(Emitter(speech)->position[0], 0.0f);

    engine.StopAllSounds(false);
    ASSERT_FALSE(male->IsSoundPlaying());
    engine.SetEmitterRelative(speech, true);
    engine.SetEmitterPosition(speech, elsewhere);
    male->UpdateSpeechPosition();
    // With nothing playing the update leaves the emitter as it was set, so the wrong values 5, 6,
    // 7 stay.
    EXPECT_TRUE(Emitter(speech)->relative);
    EXPECT_FLOAT_EQ(Emitter(speech)->position[0], 5.0f);
}

TEST_F(SoldierSounds, StepAndBodySoundsPlayOnTheEffectsEmitter)
{
    CSoundMaterial& material = db().soundMaterialTable.Records()[0];
    male->PlayStepSound(0, 1);
    ASSERT_NE(male->fxEmitter, 0);
    // Steps and speech use separate emitters, with group masks 8 and 4, so a step neither cuts off
    // a voice nor counts as speech.
    EXPECT_EQ(male->speechEmitter, 0);
    const SoundEmitter* emitter = Emitter(male->fxEmitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->groupMask, 8);
    EXPECT_FLOAT_EQ(emitter->referenceDistance, 1000.0f);
    EXPECT_FLOAT_EQ(emitter->maxDistance, 9000.0f);
    // Sounds of a material are loaded when first played: step 1 has an id now, while step 0 still
    // reads 0.
    ASSERT_NE(material.legsSoft[1].sound.GetSound(), 0);
    EXPECT_TRUE(engine.IsSoundPlaying(material.legsSoft[1].sound.GetSound()));
    EXPECT_EQ(material.legsSoft[0].sound.GetSound(), 0);   // never loaded

    male->PlayBodySound(0, 0);
    ASSERT_NE(material.bodySoft.GetSound(), 0);
    EXPECT_TRUE(engine.IsSoundPlaying(material.bodySoft.GetSound()));
    EXPECT_FALSE(male->IsSoundPlaying());   // the speech emitter is another
}

TEST_F(SoldierSounds, StepSoundsNeedAMaterialRowAndASubRace)
{
    // The table has one row, so 1 is the first index past its end. A bad index must be turned away
    // before an emitter is made, which the checks on fxEmitter show.
    for (int material : {-1, 1, 1000}) {
        SCOPED_TRACE(material);
        male->PlayStepSound(material, 0);
        male->PlayBodySound(material, 0);
    }
    CStratUnit nobody(RACE_HUMAN, 99, 0);   // a kind no sub-race row has
    nobody.PlayStepSound(0, 0);
    nobody.PlayBodySound(0, 0);
    EXPECT_EQ(male->fxEmitter, 0);
    EXPECT_EQ(nobody.fxEmitter, 0);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
}

TEST_F(SoldierSounds, ReleasingLetsGoOfEmittersAndDuplicates)
{
    ASSERT_GT(male->PlaySituation(0, 0), 0);
    // The second call finds the sound still playing and makes the duplicate in slot 0 × 2 + 0 = 0.
    ASSERT_GT(male->PlaySituation(0, 0), 0);
    male->PlayStepSound(0, 0);
    // Ids are copied first, because the release sets the unit's fields to 0 and the engine has to
    // be asked about the old ones.
    const int speech = male->speechEmitter;
    const int fx = male->fxEmitter;
    const int duplicate = male->speechSounds.at(0);
    ASSERT_NE(speech, 0);
    ASSERT_NE(fx, 0);
    ASSERT_NE(duplicate, 0);

    male->ReleaseEmitters();
    EXPECT_EQ(male->speechEmitter, 0);
    EXPECT_EQ(male->fxEmitter, 0);
    EXPECT_TRUE(male->speechSounds.empty());
    EXPECT_FALSE(engine.IsValidEmitter(speech));
    EXPECT_FALSE(engine.IsValidEmitter(fx));
    EXPECT_FALSE(engine.IsValidSound(duplicate));
    EXPECT_TRUE(engine.IsValidSound(Exclamation(0, 0)));   // the database keeps its own

    // The unit speaks again on a new emitter.
    EXPECT_GT(male->PlaySituation(1, 0), 0);
    // The release does not end the unit's use: the next speech makes the emitter again on demand.
    EXPECT_NE(male->speechEmitter, 0);
}

TEST_F(SoldierSounds, PreparingALoadDropsTheDuplicatesButKeepsTheEmitters)
{
    ASSERT_GT(male->PlayEnemySituation(1, 0), 0);
    // Played twice to get a duplicate, which lands in enemy slot 1.
    ASSERT_GT(male->PlayEnemySituation(1, 0), 0);
    const int duplicate = male->enemySounds.at(1);
    ASSERT_NE(duplicate, 0);
    // Unlike ReleaseEmitters this drops only the copied sounds, and the speech emitter stays valid
    // for the unit.
    male->PrepareLoad();
    EXPECT_TRUE(male->enemySounds.empty());
    EXPECT_FALSE(engine.IsValidSound(duplicate));
    EXPECT_TRUE(engine.IsValidEmitter(male->speechEmitter));
}

TEST_F(SoldierSounds, AUnitGoneReleasesItsEmitters)
{
    ASSERT_GT(male->PlaySituation(0, 0), 0);
    const int speech = male->speechEmitter;
    ASSERT_TRUE(engine.IsValidEmitter(speech));
    // Destroys the unit while the engine still runs, so the id can be checked afterwards. TearDown
    // resets the empty pointer again without effect.
    male.reset();
    EXPECT_FALSE(engine.IsValidEmitter(speech));
}

TEST_F(SoldierSounds, WithoutASoundEngineNothingPlays)
{
    services.engine = nullptr;
    table.services.engine = nullptr;
    EXPECT_EQ(male->PlaySituation(0, 0), 0);
    EXPECT_EQ(male->PlayEnemySituation(1, 0), 0);
    male->PlayStepSound(0, 0);
    EXPECT_EQ(male->speechEmitter, 0);
    EXPECT_EQ(male->fxEmitter, 0);
    EXPECT_FALSE(male->IsSoundPlaying());
    // Put back before TearDown, which destroys the unit and lets the database release its sounds
    // through the engine.
    services.engine = &engine;
    table.services.engine = &engine;
}

}   // namespace
