/*
 * Looks up a track by index, giving null outside the list.
 */
#include "game/globe/GeoTrack.h"

#include <cstddef>

GeoTrack* CGeoTracksList::Get(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size())
        return nullptr;
    return &(*this)[static_cast<std::size_t>(index)];
}
