#pragma once

// A sound effect of the game as configuration tables describe it: a sound file with a volume in
// percent and a random spread, the set of handles that lets it sound several times at once, and the
// emitter settings it plays with. Only the configuration values live here so far; loading and
// playing the sound come with the tactical sound code.

#include "olk/CAString.h"

#include <vector>

// The main sound handle of a file and its duplicates for overlapping playback (0: none).
struct CSoundSet
{
    int handle = 0;
    bool owns = false;
    int maxDuplicates = 0;
    std::vector<int> duplicates;
};

// The effects emitter an effect plays on and its settings; emitters are made on first use.
struct CSoundEmitterSet
{
    int emitter = 0;
    int maxExtra = 0;
    float fadeGain = 1.0f;
    float referenceDistance = 1000.0f;
    float maxDistance = 9000.0f;
    bool looping = false;
    std::vector<int> extraEmitters;
};

class CSoundEffect
{
public:
    static constexpr int MAX_COPIES = 10;

    CSoundEffect() { sounds.maxDuplicates = MAX_COPIES; }

    int percent = 100;   // volume
    int spread = 0;      // random deviation of the volume
    olk::CAString fileName;
    CSoundSet sounds;
    CSoundEmitterSet emitters;
};
