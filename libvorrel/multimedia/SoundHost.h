#pragma once

#include <cstdint>

class NewSoundEngine;

// What the sound code needs of the application's window manager, which owns the sound and music
// engines: the recorder of started sounds (input recording), the replayable generator that seeds the
// music's choice of tracks, and the sound engine that video textures play their audio on. The window
// manager installs itself with SetSoundHost; without a host sounds are not recorded, seeds come from
// the base library's generator and videos have no sound.
class ISoundHost
{
public:
    virtual ~ISoundHost() = default;
    virtual void RecordSoundEvent(const char* fileName) = 0;
    virtual uint32_t NewRandomSeed() = 0;
    virtual NewSoundEngine* GetSoundEngine() = 0;   // nullptr when there is none
};

// Not owned; nullptr removes the host. Main thread.
void SetSoundHost(ISoundHost* host);
ISoundHost* GetSoundHost();
