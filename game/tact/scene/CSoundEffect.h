#pragma once

// The game's sound effects on top of the sound engine: a sound set (the handle of a file plus
// duplicates of it, so that one effect can sound several times at once), an emitter set (an
// effects emitter made on first use, plus extra emitters for overlapping use) and the effect
// itself, a named file with a volume percentage and a random spread. The types keep the engine's
// integer handles only; they reach the engine through the item services, and without an engine
// nothing plays and nothing is released. Main thread.

#include "olk/CAString.h"

#include <memory>
#include <vector>

// A sound handle and its duplicates. A copy or an assignment takes the settings (maximum, owns)
// but no handles.
class CSoundSet
{
public:
    explicit CSoundSet(int maxDuplicates = 10) : maxDuplicates(maxDuplicates) {}
    CSoundSet(const CSoundSet& other);
    CSoundSet& operator=(const CSoundSet& other);
    ~CSoundSet();

    void Attach(int sound, bool ownsSound);
    // Releases the duplicates, and the main handle when the set owns it.
    void Clear();
    void StopAll();
    // A handle of the set that is not playing: the main one, a duplicate, or a new duplicate
    // while there are fewer than maxDuplicates. 0 when all play (the sound is not heard).
    int GetFreeSound();

    int handle = 0;
    bool owns = false;
    int maxDuplicates = 10;
    std::vector<int> duplicates;
};

// The emitters an effect plays on. A copy or an assignment takes the settings but no emitters.
class CSoundEmitterSet
{
public:
    CSoundEmitterSet() = default;
    CSoundEmitterSet(const CSoundEmitterSet& other);
    CSoundEmitterSet& operator=(const CSoundEmitterSet& other);
    ~CSoundEmitterSet();

    void ReleaseAll();
    void ApplySettings();
    // An emitter of the set that is not playing, made on first use with the effects volume
    // ("options/multimedia/fx_volume") and volume group 8; further ones while fewer than maxExtra
    // extras exist. 0 when all play or there is no engine.
    int GetEmitter();

    int emitter = 0;
    int maxExtra = 10;
    float fadeGain = 1.0f;
    float referenceDistance = 1000.0f;
    float maxDistance = 9000.0f;
    bool looping = false;
    std::vector<int> extraEmitters;

private:
    int MakeEmitter(bool groupFirst) const;
};

class CSoundEffect
{
public:
    CSoundEffect() = default;
    // Copies share the loaded sound of the file; duplicates and emitters are each copy's own.
    CSoundEffect(const CSoundEffect& other);
    CSoundEffect& operator=(const CSoundEffect& other);
    ~CSoundEffect() = default;

    // The handle: none for an empty name or one containing "empty." in any letter case, else the
    // sound engine's for the file (not preloaded). Nothing is reported.
    void Load();
    void SetFileName(const char* name);
    int GetSound() const { return sounds.handle; }
    static bool IsEmptySoundName(const char* fileName);

    // Plays a free copy of the sound at volume (0..1) on the effect's emitter set (or the set
    // given to PlayOn's emitter), loading the sound on first use; with positional the emitter is
    // moved to position (three floats). Returns the sound handle used, 0 when nothing plays.
    int Play(float volume, bool positional, const float* position);
    int PlayOn(int emitterId, float volume, bool positional, const float* position);
    int PlayAt(const float* position) { return Play(1.0f, true, position); }
    int PlayOnAt(int emitterId, const float* position) { return PlayOn(emitterId, 1.0f, true, position); }
    void Stop();

    int volumePercent = 100;
    int randomSpread = 0;       // percent
    olk::CAString fileName;
    bool loaded = false;
    CSoundSet sounds;
    CSoundEmitterSet emitters;
    CSoundEmitterSet* emitterSet = nullptr;   // plays on this set when given (not owned), else emitters

private:
    bool EnsureSound();
    void PlayOnEmitter(int emitterId, int sound, float volume, bool positional, const float* position);

    std::shared_ptr<const int> m_sound;   // the loaded handle, released with the last copy
};
