// The soldier's sounds: speech (situation exclamations in the unit's voice, enemy exclamations in
// the sub-race's voice, the lines an event script gives an actor) on a speech emitter, steps and
// body sounds on an effects emitter. Both emitters are made on first need. A situation sound that
// is still playing is not cut off: a duplicate of it, made once per (situation, sample) and kept
// until ReleaseSoundCaches, speaks instead.

#include "game/strat/people/CStratUnit.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/NameTables.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"

#include <cstdint>

namespace {

constexpr int SPEECH_GROUP = 4;
constexpr int FX_GROUP = 8;
constexpr float EMITTER_REFERENCE_DISTANCE = 1000.0f;
constexpr float EMITTER_MAX_DISTANCE = 9000.0f;

// Speech relative to the listener, and speech at the unit.
constexpr int SPEECH_AT_UNIT = 1;
constexpr int SPEECH_AT_LISTENER = 2;

// Entries that are 0 are slots never filled and are skipped. Without an engine the handles are
// simply dropped. The vector ends up empty in either case, which is what makes Speak lay out a new
// table at the next duplicate.
void ReleaseCache(NewSoundEngine* engine, std::vector<int>& cache)
{
    if (engine)
        for (int sound : cache)
            if (sound)
                engine->ReleaseSound(sound);
    cache.clear();
    cache.shrink_to_fit();
}

// Where the unit is and speaks: the origin, as long as no animation subject moves the unit.
void UnitPosition(float (&position)[3])
{
    position[0] = position[1] = position[2] = 0.0f;
}

// An index outside the table gives null. The result points into the table's own vector, so it must
// not be kept across a change of the table.
const CSoldierVoiceRecord* VoiceRecord(const CGameConfigDB& db, int voiceIndex)
{
    const std::vector<CSoldierVoiceRecord>& voices = db.soldierVoiceTable.Records();
    return voiceIndex >= 0 && size_t(voiceIndex) < voices.size() ? &voices[size_t(voiceIndex)] : nullptr;
}

}   // namespace

// The volume option is read only when the emitter is created here. A stored id is returned as it
// is, so this method picks up a changed option only after ReleaseEmitters has cleared the id.
// Without an engine the answer is 0 even if an id is stored.
int CStratUnit::MakeSpeechEmitter()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return 0;
    if (speechEmitter)
        return speechEmitter;
    const int id = engine->CreateEmitter(false);
    if (!id) {
        // Id 0 reads as "none": the engine's very first emitter cannot serve the unit.
        engine->ReleaseEmitter(id);
        return 0;
    }
    engine->SetEmitterVolume(id, AppServices::ReadFloat("options/multimedia/speech_volume", 1.0f));
    engine->SetEmitterGroup(id, SPEECH_GROUP);
    engine->SetEmitterReferenceDistance(id, EMITTER_REFERENCE_DISTANCE);
    engine->SetEmitterMaxDistance(id, EMITTER_MAX_DISTANCE);
    engine->ApplyEmitter(id);
    speechEmitter = id;
    return speechEmitter;
}

int CStratUnit::MakeFxEmitter()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return 0;
    if (fxEmitter)
        return fxEmitter;
    const int id = engine->CreateEmitter(false);
    if (!id) {
        engine->ReleaseEmitter(id);
        return 0;
    }
    engine->SetEmitterVolume(id, itemsvc::GetFxVolume());
    engine->SetEmitterGroup(id, FX_GROUP);
    // The distances are set and applied only if the engine accepts the id as a valid emitter.
    if (engine->IsValidEmitter(id)) {
        engine->SetEmitterReferenceDistance(id, EMITTER_REFERENCE_DISTANCE);
        engine->SetEmitterMaxDistance(id, EMITTER_MAX_DISTANCE);
        engine->ApplyEmitter(id);
    }
    fxEmitter = id;
    return fxEmitter;
}

// In listener mode the position is an offset from the listener, so the zero vector means right at
// the ear. Every other mode uses world coordinates from UnitPosition. The relative flag decides
// how the coordinates are read, so it has to be set together with them, and ApplyEmitter comes
// last.
void CStratUnit::PositionSpeech()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine || !speechEmitter)
        return;
    float position[3] = {0.0f, 0.0f, 0.0f};
    if (speechPositionMode == SPEECH_AT_LISTENER) {
        engine->SetEmitterRelative(speechEmitter, true);
    } else {
        engine->SetEmitterRelative(speechEmitter, false);
        UnitPosition(position);
    }
    engine->SetEmitterPosition(speechEmitter, position);
    engine->ApplyEmitter(speechEmitter);
}

void CStratUnit::UpdateSpeechPosition()
{
    // A silent emitter needs no update, because Speak and PlayVoiceLine place it again before they
    // play.
    if (IsSoundPlaying())
        PositionSpeech();
}

bool CStratUnit::IsSoundPlaying() const
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    return engine && speechEmitter && engine->IsEmitterPlaying(speechEmitter);
}

// Plays a sound on the speech emitter and returns its length, or 0 if nothing was started. The
// cache is a flat table of duplicates with one entry per slot; slots is its full size and slot the
// entry for this sound. Both matter only when the sound is already playing, so a bad slot does not
// stop a sound that is free.
int CStratUnit::Speak(int sound, std::vector<int>& cache, int slots, int slot, int positionMode)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine || !sound)
        return 0;
    // The question is about the sound, not about this unit's emitter. The sounds come from the
    // shared config database, so another unit with the same voice can be the one using it.
    if (engine->IsSoundPlaying(sound)) {
        if (slots <= 0 || slot < 0 || slot >= slots)
            return 0;
        // The table gets its size only while it is empty. A caller must therefore pass the same
        // slots for a given cache until ReleaseSoundCaches empties it.
        if (cache.empty())
            cache.assign(size_t(slots), 0);
        int& duplicate = cache[size_t(slot)];
        // A failed duplication leaves 0 in the entry, so the next call tries again.
        if (!duplicate)
            duplicate = engine->DuplicateSound(sound);
        sound = duplicate;
        if (!sound)
            return 0;
    }
    if (!MakeSpeechEmitter())
        return 0;
    // The mode must be stored first, since PositionSpeech reads it, and UpdateSpeechPosition
    // relies on it while the speech runs.
    speechPositionMode = positionMode;
    PositionSpeech();
    if (!engine->PlaySound(speechEmitter, sound))
        return 0;
    return engine->GetSoundLength(sound);
}

// The voice gives the voice type, which together with the situation selects the variant; the sound
// itself is then looked up by voice, not by type. A sample of -1 asks the table to pick one, and
// any other negative sample plays nothing.
int CStratUnit::PlaySituation(int situation, int sample)
{
    if (!g_GameConfigDB || voiceIndex < 0)
        return 0;
    CGameConfigDB& db = *g_GameConfigDB;
    const CSoldierVoiceRecord* voice = VoiceRecord(db, voiceIndex);
    if (!voice)
        return 0;
    const int voiceType = voice->voiceTypeIndex;
    if (voiceType < 0 || situation < 0)
        return 0;
    if (sample == -1)
        sample = db.situationVoiceTable.PickVariant(situation, voiceType);
    if (sample < 0)
        return 0;
    const int sound = db.GetExclamationSound(voiceIndex, situation, sample);
    const int perSituation = db.exclamationVariants;
    // Slots run through the situations, with exclamationVariants entries for each. With 3 variants
    // and 10 situations there are 30 slots, and situation 2, sample 1 gets slot 2 * 3 + 1 = 7. The
    // products are formed in 64 bits so that they cannot wrap before the range checks.
    const int64_t slots = int64_t(perSituation) * db.situationTable.Count();
    const int64_t slot = int64_t(situation) * perSituation + sample;
    if (slots > INT32_MAX)
        return 0;
    // A slot beyond int range is passed as -1, which Speak refuses only when it needs a duplicate.
    return Speak(sound, speechSounds, int(slots), slot <= INT32_MAX ? int(slot) : -1, SPEECH_AT_LISTENER);
}

// Bypasses Speak, so there is no duplicate: the given sound itself is played even if it is already
// running. The result tells whether it started.
bool CStratUnit::PlayVoiceLine(int sound)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine || !sound || !MakeSpeechEmitter())
        return false;
    speechPositionMode = SPEECH_AT_LISTENER;
    PositionSpeech();
    return engine->PlaySound(speechEmitter, sound);
}

// Works like PlaySituation, but the sub-race takes the place of the voice and its type. It needs a
// cache of its own because its slots are counted from the enemy tables, so the same number would
// mean another sound.
int CStratUnit::PlayEnemySituation(int situation, int sample)
{
    if (!g_GameConfigDB)
        return 0;
    CGameConfigDB& db = *g_GameConfigDB;
    const int subRace = SubRaceIndex();
    if (subRace < 0 || situation < 0)
        return 0;
    if (sample == -1)
        sample = db.enSitSRaceTable.PickVariant(situation, subRace);
    if (sample < 0)
        return 0;
    const int sound = db.GetEnemyExclamationSound(subRace, situation, sample);
    const int perSituation = db.enemyExclamationVariants;
    const int64_t slots = int64_t(perSituation) * db.enemySituationTable.Count();
    const int64_t slot = int64_t(situation) * perSituation + sample;
    if (slots > INT32_MAX)
        return 0;
    return Speak(sound, enemySounds, int(slots), slot <= INT32_MAX ? int(slot) : -1, SPEECH_AT_UNIT);
}

int CStratUnit::GetSituationSampleCount(int situation) const
{
    if (!g_GameConfigDB || voiceIndex < 0)
        return 0;
    const CGameConfigDB& db = *g_GameConfigDB;
    const CSoldierVoiceRecord* voice = VoiceRecord(db, voiceIndex);
    if (!voice || voice->voiceTypeIndex < 0)
        return 0;
    // The row is found by situation and voice type, the same pair PlaySituation uses to pick a
    // variant. A null row or a count below 1 gives 0.
    const CSituationVoiceRecord* row =
        db.situationVoiceTable.GetAt(db.situationVoiceTable.Find(situation, voice->voiceTypeIndex));
    return row && row->count > 0 ? row->count : 0;
}

int CStratUnit::GetEnemySituationSampleCount(int situation) const
{
    if (!g_GameConfigDB || SubRaceIndex() < 0)
        return 0;
    const CGameConfigDB& db = *g_GameConfigDB;
    const CEnSitSRaceRecord* row = db.enSitSRaceTable.GetAt(db.enSitSRaceTable.Find(situation, SubRaceIndex()));
    return row && row->count > 0 ? row->count : 0;
}

void CStratUnit::PlayMaterialSound(int material, int sample, int soundType, float volume)
{
    if (!g_GameConfigDB || !SubRace())
        return;
    CSoundMaterial* row = g_GameConfigDB->soundMaterialTable.GetAt(material);
    if (!row)
        return;
    CSoundEffect* effect = nullptr;
    if (soundType >= SOUND_LEGS_SOFT && soundType <= SOUND_PROJECTILE) {
        // The subtraction turns the sound type into a list index starting at 0, so
        // MovementSoundList must keep the same order as the types from SOUND_LEGS_SOFT to
        // SOUND_PROJECTILE.
        std::vector<CMovementSoundRecord>& variants = row->Movement(MovementSoundList(soundType - SOUND_LEGS_SOFT));
        if (sample >= 0 && size_t(sample) < variants.size())
            effect = &variants[size_t(sample)].sound;
    }
    // Reached for types without variant lists and for samples outside the list: sample 5 of 3
    // variants falls back to the material's single sound of that type.
    if (!effect)
        effect = const_cast<CSoundEffect*>(row->GetSound(soundType));   // the table's own row
    if (!effect)
        return;
    const int emitter = MakeFxEmitter();
    if (!emitter)
        return;
    float position[3];
    UnitPosition(position);
    effect->PlayOn(emitter, volume, true, position);
}

void CStratUnit::PlayStepSound(int material, int sample, float volume)
{
    if (const CSubRaceRecord* subRace = SubRace())
        PlayMaterialSound(material, sample, subRace->stepSoundType, volume);
}

void CStratUnit::PlayBodySound(int material, int sample)
{
    // No volume is passed, so the default from the method's declaration applies.
    if (const CSubRaceRecord* subRace = SubRace())
        PlayMaterialSound(material, sample, subRace->bodySoundType);
}

// The caches hold only handles returned by DuplicateSound, so the database's own sounds are not
// released here.
void CStratUnit::ReleaseSoundCaches()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    ReleaseCache(engine, speechSounds);
    ReleaseCache(engine, enemySounds);
}

// The emitters go before the duplicates they may be playing. The ids are cleared even without an
// engine, so the next sound makes new emitters.
void CStratUnit::ReleaseEmitters()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (engine) {
        if (speechEmitter)
            engine->ReleaseEmitter(speechEmitter);
        if (fxEmitter)
            engine->ReleaseEmitter(fxEmitter);
    }
    speechEmitter = 0;
    fxEmitter = 0;
    ReleaseSoundCaches();
}
