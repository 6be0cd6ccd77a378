/*
 * Plays named sound effects by pairing an idle sound handle with an idle emitter, so that one
 * effect can overlap itself. A play request makes sure the file is loaded, asks the sound set for
 * a free handle and the emitter set for a free emitter, then passes both to PlayOnEmitter, which
 * works out the gain and starts the sound. Both sets grow on demand up to their limit and then
 * answer 0. Copies of an effect share the file's handle but make and release their own duplicates
 * and emitters.
 */
#include "game/tact/scene/CSoundEffect.h"

#include "game/items/ItemServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"

#include <cctype>
#include <string>

// ---- CSoundSet ------------------------------------------------------------------------------

CSoundSet::CSoundSet(const CSoundSet& other) : owns(other.owns), maxDuplicates(other.maxDuplicates)
{
}

CSoundSet& CSoundSet::operator=(const CSoundSet& other)
{
    if (this != &other) {
        // Clear has to run before owns is overwritten: it reads the old flag to decide whether the
        // old main handle is released or just forgotten.
        Clear();
        maxDuplicates = other.maxDuplicates;
        owns = other.owns;
    }
    return *this;
}

CSoundSet::~CSoundSet()
{
    Clear();
}

void CSoundSet::Attach(int sound, bool ownsSound)
{
    // Overwrites the handle without releasing the old one, so a set that owns its handle must be
    // cleared first.
    handle = sound;
    owns = ownsSound;
}

void CSoundSet::Clear()
{
    // The engine is looked up just when there is something to give back. A borrowed main handle is
    // not released here, and the set ends empty even when there is no engine.
    if ((owns && handle) || !duplicates.empty()) {
        if (NewSoundEngine* engine = itemsvc::GetSoundEngine()) {
            if (owns && handle)
                engine->ReleaseSound(handle);
            for (int duplicate : duplicates)
                engine->ReleaseSound(duplicate);
        }
    }
    handle = 0;
    duplicates.clear();
}

void CSoundSet::StopAll()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return;
    if (handle && engine->IsValidSound(handle))
        engine->StopSound(handle);
    for (int duplicate : duplicates)
        if (engine->IsValidSound(duplicate))
            engine->StopSound(duplicate);
}

int CSoundSet::GetFreeSound()
{
    if (!handle)
        return 0;
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return 0;
    if (!engine->IsSoundPlaying(handle))
        return handle;
    // Reserves the full size once; the check also keeps a negative maximum from turning into a
    // huge size_t.
    if (maxDuplicates > 0)
        duplicates.reserve(size_t(maxDuplicates));
    for (int duplicate : duplicates)
        if (!engine->IsSoundPlaying(duplicate))
            return duplicate;
    // With a maximum of 10 an effect can sound 11 times at once, the main handle included. Zero or
    // less allows no duplicates.
    if (int(duplicates.size()) >= maxDuplicates)
        return 0;
    int duplicate = engine->DuplicateSound(handle);
    if (!duplicate)
        return 0;
    duplicates.push_back(duplicate);
    return duplicate;
}

// ---- CSoundEmitterSet -----------------------------------------------------------------------

CSoundEmitterSet::CSoundEmitterSet(const CSoundEmitterSet& other)
    : maxExtra(other.maxExtra), fadeGain(other.fadeGain), referenceDistance(other.referenceDistance),
      maxDistance(other.maxDistance), looping(other.looping)
{
}

CSoundEmitterSet& CSoundEmitterSet::operator=(const CSoundEmitterSet& other)
{
    if (this != &other) {
        ReleaseAll();
        maxExtra = other.maxExtra;
        fadeGain = other.fadeGain;
        referenceDistance = other.referenceDistance;
        maxDistance = other.maxDistance;
        looping = other.looping;
    }
    return *this;
}

CSoundEmitterSet::~CSoundEmitterSet()
{
    ReleaseAll();
}

void CSoundEmitterSet::ReleaseAll()
{
    if (emitter || !extraEmitters.empty()) {
        if (NewSoundEngine* engine = itemsvc::GetSoundEngine()) {
            if (emitter)
                engine->ReleaseEmitter(emitter);
            for (int extra : extraEmitters)
                engine->ReleaseEmitter(extra);
        }
    }
    emitter = 0;
    extraEmitters.clear();
}

void CSoundEmitterSet::ApplySettings()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return;
    // MakeEmitter copies the settings at creation, so later changes to the fields reach existing
    // emitters through here. The fade gain set here lasts until the next play, which writes its
    // own.
    auto apply = [&](int id) {
        engine->SetEmitterFadeGain(id, fadeGain);
        engine->SetEmitterReferenceDistance(id, referenceDistance);
        engine->SetEmitterMaxDistance(id, maxDistance);
        engine->SetEmitterLooping(id, looping);
        engine->ApplyEmitter(id);
    };
    if (emitter)
        apply(emitter);
    for (int extra : extraEmitters)
        apply(extra);
}

// groupFirst decides just whether the group is set before or after the volume. The effects volume
// is read once, at creation.
int CSoundEmitterSet::MakeEmitter(bool groupFirst) const
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return 0;
    int id = engine->CreateEmitter(false);
    if (!id) {
        // Id 0 means none to every caller; the engine's very first emitter is not usable here.
        engine->ReleaseEmitter(id);
        return 0;
    }
    if (groupFirst)
        engine->SetEmitterGroup(id, 8);
    engine->SetEmitterVolume(id, itemsvc::GetFxVolume());
    if (!groupFirst)
        engine->SetEmitterGroup(id, 8);
    engine->SetEmitterFadeGain(id, fadeGain);
    engine->SetEmitterReferenceDistance(id, referenceDistance);
    engine->SetEmitterMaxDistance(id, maxDistance);
    engine->SetEmitterLooping(id, looping);
    engine->ApplyEmitter(id);
    return id;
}

int CSoundEmitterSet::GetEmitter()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return 0;
    if (!emitter) {
        // A failed creation leaves 0 here, so the next call tries again.
        emitter = MakeEmitter(false);
        return emitter;
    }
    if (!engine->IsEmitterPlaying(emitter))
        return emitter;
    if (maxExtra > 0)
        extraEmitters.reserve(size_t(maxExtra));
    for (int extra : extraEmitters)
        if (!engine->IsEmitterPlaying(extra))
            return extra;
    if (int(extraEmitters.size()) >= maxExtra)
        return 0;
    int extra = MakeEmitter(true);
    if (extra)
        extraEmitters.push_back(extra);
    return extra;
}

// ---- CSoundEffect ---------------------------------------------------------------------------

CSoundEffect::CSoundEffect(const CSoundEffect& other)
    : volumePercent(other.volumePercent), randomSpread(other.randomSpread), fileName(other.fileName),
      loaded(other.loaded), sounds(other.sounds), emitters(other.emitters), emitterSet(other.emitterSet),
      m_sound(other.m_sound)
{
    // Copying the set brings no handle, so the shared one is attached here as borrowed. A given
    // emitterSet pointer is copied as it is: both effects then play on the same outside set, which
    // must outlive them.
    sounds.Attach(m_sound ? *m_sound : 0, false);
}

CSoundEffect& CSoundEffect::operator=(const CSoundEffect& other)
{
    if (this != &other) {
        volumePercent = other.volumePercent;
        randomSpread = other.randomSpread;
        fileName = other.fileName;
        loaded = other.loaded;
        // This releases the old duplicates while the old m_sound still holds their main handle;
        // replacing m_sound first could release that handle before them.
        sounds = other.sounds;
        emitters = other.emitters;
        emitterSet = other.emitterSet;
        m_sound = other.m_sound;
        sounds.Attach(m_sound ? *m_sound : 0, false);
    }
    return *this;
}

bool CSoundEffect::IsEmptySoundName(const char* name)
{
    if (!name || !name[0])
        return true;
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("empty.") != std::string::npos;
}

void CSoundEffect::Load()
{
    // The main handle is shared by every copy of the effect; the set only borrows it, so that
    // its duplicates can be made and released per copy.
    sounds.Clear();
    m_sound.reset();
    if (!IsEmptySoundName(fileName.c_str())) {
        int sound = itemsvc::CreateSound(fileName.c_str());
        if (sound)
            m_sound = std::shared_ptr<const int>(new int(sound), [](const int* id) {
                itemsvc::ReleaseSound(*id);
                delete id;
            });
    }
    sounds.Attach(m_sound ? *m_sound : 0, false);
    // Set after a failed load too: it tells that a load was tried. EnsureSound goes by the handle
    // instead.
    loaded = true;
}

void CSoundEffect::SetFileName(const char* name)
{
    fileName = name ? name : "";
    Load();
}

bool CSoundEffect::EnsureSound()
{
    if (sounds.handle)
        return true;
    if (fileName.IsEmpty())
        return false;
    Load();
    return sounds.handle != 0;
}

int CSoundEffect::Play(float volume, bool positional, const float* position)
{
    if (!EnsureSound())
        return 0;
    int sound = sounds.GetFreeSound();
    if (!sound)
        return 0;
    int emitterId = (emitterSet ? emitterSet : &emitters)->GetEmitter();
    if (!emitterId)
        return 0;
    PlayOnEmitter(emitterId, sound, volume, positional, position);
    return sound;
}

// Unlike Play, this does not ask whether the emitter is already playing; that is left to the
// caller.
int CSoundEffect::PlayOn(int emitterId, float volume, bool positional, const float* position)
{
    if (!emitterId || !EnsureSound())
        return 0;
    int sound = sounds.GetFreeSound();
    if (!sound)
        return 0;
    PlayOnEmitter(emitterId, sound, volume, positional, position);
    return sound;
}

void CSoundEffect::PlayOnEmitter(int emitterId, int sound, float volume, bool positional, const float* position)
{
    if (!sound || !emitterId || volume < 0.0001f || (volumePercent == 0 && randomSpread == 0))
        return;
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return;
    int percent = volumePercent;
    // With 80 percent and a spread of 10 the result is 90 minus the draw: a draw of 0 gives 90, a
    // draw of 10 gives 80.
    if (randomSpread > 0)
        percent = volumePercent + randomSpread - itemsvc::RandomInt(2 * randomSpread);
    float gain = volume * float(percent) * 0.01f;
    // A spread wider than the percentage can make the gain negative: 5 percent, spread 10 and a
    // draw of 18 give -3 percent, which is not played.
    if (gain <= 0.0001f)
        return;
    // The gain replaces the emitter's fade gain, so it must be set before the emitter is applied
    // and the sound started.
    engine->SetEmitterFadeGain(emitterId, gain);
    if (positional && position)
        engine->SetEmitterPosition(emitterId, position);
    engine->ApplyEmitter(emitterId);
    engine->PlaySound(emitterId, sound);
}

void CSoundEffect::Stop()
{
    // The main handle is shared, so this also stops another copy of the effect that is playing on
    // it; that copy's duplicates go on.
    sounds.StopAll();
}
