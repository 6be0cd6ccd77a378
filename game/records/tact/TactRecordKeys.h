#pragma once

// The key forms the tactical records share beyond those of RecordKeys.h.

#include "game/records/strat/RecordKeys.h"
#include "libvorrel/core/math/Vector3.h"

namespace reckey {

// A vector saved as its three coordinates.
inline int Vec3(int flags, CMDSStream* stream, const char* key, Vector3& v)
{
    float xyz[3] = {v.x, v.y, v.z};
    if (flags & lsLoad) {
        RECORD_KEY(LoadVector3Field(flags, stream, key, xyz));
        v.Set(xyz[0], xyz[1], xyz[2]);
        return 0;
    }
    if (flags & lsSave)
        return SaveVector3Field(flags, stream, key, xyz);
    return MDS_NO_DIRECTION;
}

}   // namespace reckey
