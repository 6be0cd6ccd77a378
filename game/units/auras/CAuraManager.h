#pragma once

// Every status effect that can act on a tactical unit, good or bad: one member per kind, the
// unit's status icons (`gui`) and a tick counter that spreads the members' updates over ten game
// ticks, so that each member is updated once every ten ticks with an elapsed time of 10. Item
// influencers name the member they act on by effect id (12 to 32); the aura casters apply and
// withdraw them through that table. Record "CAuraManager". Main thread.

#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/auras/AuraLists.h"
#include "game/units/auras/AuraStates.h"

#include <cstdint>

class CTactUnit;

// What an influencer lays on a unit's member: its strength, the skill it raises, the sensing kind
// it cloaks from and the unit that cast it.
struct SAuraEffect
{
    float strength = 0.0f;
    int skill = 0;
    int detection = 0;
    int casterId = -1;
};

class CAuraManager
{
public:
    static constexpr int TICK_GROUPS = 10;

    CAuraManager();
    virtual ~CAuraManager() = default;
    CAuraManager(const CAuraManager&) = delete;
    CAuraManager& operator=(const CAuraManager&) = delete;

    // The unit, and every member's back pointers.
    void SetOwner(CTactUnit* unit);
    void LinkMembers();
    CTactUnit* GetOwner() const { return m_owner; }

    // One game tick: the counter steps (after 2147483647 it goes on at 0) and the members of the
    // group counter % 10 are updated with 10 elapsed ticks; group 9 and a negative counter update
    // nothing.
    void Tick();

    // --- the effect ids of item influencers --------------------------------------------------
    // Ids 12, 14 to 18, 20 to 27, 31 and 32 have a member; all others none.
    static bool HasEffectMember(int effect);
    // The members held per casting unit (damage bonus, safety net, leadership, enemy bonus): keyed
    // by the caster's unit id.
    static bool IsKeyedByCaster(int effect) { return effect == 18 || effect == 26 || effect == 31 || effect == 32; }
    // Whether the effect's member holds an entry under the key.
    bool HasEffect(int effect, int key) const;
    // Adds the effect's infinite entry under the key (false, nothing added, for an id without a
    // member).
    bool ApplyEffect(int effect, int key, const SAuraEffect& values);
    // Removes the key's entry from the effect's member.
    bool RemoveEffect(int effect, int key);
    // The smallest key the effect's member does not hold (0 for an id without a member).
    int FirstFreeKey(int effect) const;

    // The tooltip of the member that shows the status type; null for a type no member shows.
    const olk::CLocString* GetStatusTooltip(int type) const;

    // "tickCounter", "gui", then the members under their names in declaration order.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t tickCounter = 0;
    CAuraManagerGUI gui;

    CAuraManagerBlinded blinded;
    CAuraManagerBurning burning;
    CAuraManagerCloaked cloaked;
    CAuraManagerConfused confused;
    CAuraManagerControlled controlled;
    CAuraManagerControlling controlling;
    CAuraManagerDmgBonused dmgBonused;
    CAuraManagerEmpShocked empShocked;
    CAuraManagerHealBonused healBonused;
    CAuraStrengthList<HitBonus> hitBonused;
    CAuraManagerIncapacitated incapacitated;
    CAuraStrengthList<Interferred> interferred;
    CAuraManagerPanicked panicked;
    CAuraManagerParalyzed paralyzed;
    CAuraManagerPoisoned poisoned;
    CAuraStrengthList<PsiProtect> psiProtected;
    CAuraStrengthList<Quicken> quickened;
    CAuraManagerSafetyNetted safetyNetted;
    CAuraManagerSkillBonused skillBonused;
    CAuraManagerStabilised stabilised;
    CAuraStrengthList<StealthBonus> stealthBonused;
    CAuraManagerStunned stunned;
    CAuraManagerSyphoned syphoned;
    CAuraPresenceList<WillForce> willForced;
    CAuraManagerLeadershipped leadershipped;
    CAuraManagerEnemyBonused enemyBonused;
    CAuraPresenceList<SVividImage> vividImaged;

private:
    void UpdateGroup(int group);
    CTactUnit* m_owner = nullptr;
};
