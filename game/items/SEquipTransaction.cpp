/*
 * Supplies an equip transaction's derived answers, its cost and the slot kinds it involves, and
 * prepares its list of movements.
 */
#include "game/items/SEquipTransaction.h"

#include <algorithm>

void SEquipTransaction::ResetSimple()
{
    simple.clear();
    simple.emplace_back();
}

int SEquipTransaction::GetTime() const
{
    if (time > 0)
        return time;
    return reload ? RELOAD_TIME : DEFAULT_TIME;
}

bool SEquipTransaction::InvolvesSlot(int kind) const
{
    // Kind 39 means none. Any other internal kind decides alone, without a look at the movements;
    // below, only their sources count, not their targets.
    if (internal != 39)
        return internal == kind;
    return std::any_of(simple.begin(), simple.end(),
                       [kind](const SEquipTransactionSimpleData& move) { return move.sourceLocation == kind; });
}

void SEquipTransaction::Reserve(int count)
{
    if (count > 0)
        simple.reserve(size_t(count));
}
