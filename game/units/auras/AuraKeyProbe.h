#pragma once

// Which member of a unit's status effects holds an effect id, as a function that answers whether
// the member holds a key. HasEffect asks it; a caster testing every unit on the map against one of
// its effects resolves it once per update instead of once per unit. Main thread.

class CAuraManager;

using AuraHoldsKey = bool (*)(const CAuraManager& manager, int key);

// Null for an effect id without a member.
AuraHoldsKey AuraHolderOf(int effect);
