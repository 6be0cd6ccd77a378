/*
 * Keeps a single global host pointer, null until one is installed.
 */
#include "libvorrel/multimedia/SoundHost.h"

namespace {
ISoundHost* s_host = nullptr;
}

void SetSoundHost(ISoundHost* host)
{
    s_host = host;
}

ISoundHost* GetSoundHost()
{
    return s_host;
}
