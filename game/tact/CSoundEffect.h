#pragma once

// A sound effect of the game named by a file: the handle the sound engine gives for the file, with
// the volume and spread it is played with. Item definitions keep only the file name in their
// records; Load makes the handle. The handle is released when the last copy of the effect goes.
// Main thread.

#include "olk/CAString.h"

#include <memory>

class CSoundEffect
{
public:
    // The handle: none for an empty name or one containing "empty." in any letter case, else the
    // sound engine's for the file (not preloaded). Nothing is reported.
    void Load();
    int GetSound() const { return m_sound ? *m_sound : 0; }
    static bool IsEmptySoundName(const char* fileName);

    int volumePercent = 100;
    int randomSpread = 0;
    olk::CAString fileName;
    int maxDuplicates = 10;
    float fadeGain = 1.0f;
    float referenceDistance = 1000.0f;
    float maxDistance = 9000.0f;
    bool loaded = false;

private:
    std::shared_ptr<const int> m_sound;   // released through the item services
};
