#pragma once

// Which member of a unit's status effects holds an effect id. WithAuraList calls a function with
// that member (false for an id without one); HasEffect asks through it, and a caster testing every
// unit on the map against its effects uses it inline. Main thread.

#include "game/units/auras/CAuraManager.h"

template <class Manager, class Visit>
inline bool WithAuraList(Manager& manager, int effect, Visit&& visit)
{
    switch (effect) {
    case 12: return visit(manager.skillBonused);
    case 14: return visit(manager.cloaked);
    case 15: return visit(manager.stabilised);
    case 16: return visit(manager.empShocked);
    case 17: return visit(manager.hitBonused);
    case 18: return visit(manager.dmgBonused);
    case 20: return visit(manager.interferred);
    case 21: return visit(manager.vividImaged);
    case 22: return visit(manager.healBonused);
    case 23: return visit(manager.stealthBonused);
    case 24: return visit(manager.quickened);
    case 25: return visit(manager.willForced);
    case 26: return visit(manager.safetyNetted);
    case 27: return visit(manager.psiProtected);
    case 31: return visit(manager.leadershipped);
    case 32: return visit(manager.enemyBonused);
    default: return false;
    }
}

// Whether the member of the effect id holds an entry under the key.
inline bool AuraListHolds(const CAuraManager& manager, int effect, int key)
{
    return WithAuraList(manager, effect, [key](const auto& list) { return list.Contains(key); });
}
