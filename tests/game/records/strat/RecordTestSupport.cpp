/*
 * Finds equipment rows in the vector a test attached, by exact name or by index, and returns null
 * when there is no vector, no such name or an index out of range.
 */
#include "tests/game/records/strat/RecordTestSupport.h"

#include "game/items/Equipment.h"

#include <cstring>

namespace rectest {

Equipment* TestServices::FindEquipment(const char* name)
{
    if (!equipment)
        return nullptr;
    for (Equipment& row : *equipment)
        if (std::strcmp(row.name.c_str(), name) == 0)
            return &row;
    return nullptr;
}

Equipment* TestServices::EquipmentAt(int index)
{
    if (!equipment || index < 0 || size_t(index) >= equipment->size())
        return nullptr;
    return &(*equipment)[size_t(index)];
}

}   // namespace rectest
