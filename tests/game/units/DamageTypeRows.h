// Test support: an even damage-type table for the fixtures that weigh hits and heals.
#pragma once

#include "game/configdb/core/GameConfigDB.h"

namespace unittest {

// Thirteen damage types, each half permanent, 0.3 temporary and 0.2 stun.
inline void GiveEvenDamageTypes(CDmgTypeTable& table)
{
    table.Records().clear();
    for (int d = 0; d < 13; ++d) {
        CDmgTypeRecord row;
        row.id = d + 1;
        row.dmgPerm = 0.5f;
        row.dmgTemp = 0.3f;
        row.dmgStun = 0.2f;
        table.Records().push_back(row);
    }
}

} // namespace unittest
