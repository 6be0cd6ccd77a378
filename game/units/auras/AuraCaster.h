#pragma once

// The effects a unit radiates onto the units around it: worn items whose mode acts on an area (all
// within a radius, those the bearer sees, the enemies or the friends it sees), the leadership and
// group-bonus abilities, and the timed aura of an item used on oneself. Every game tick the caster
// decides for every living unit on the map whether it is inside each effect and lays the effect on
// the unit's status effects under the effect's key, or withdraws it. Items that act on their bearer
// alone or on every unit of the mission lay their effect once, directly, when the caster is set up.
// Record "AuraCaster" ("Effect"). Main thread.

#include "game/items/Equipment.h"

#include <cstdint>
#include <vector>

class CItem;
class CItemWeapon;
class CMDSStream;
class CTactUnit;
class Vector3;

class AuraCaster
{
public:
    // The area kinds of an influencer that the caster keeps in its list or applies directly.
    enum AreaKind
    {
        AREA_CONSTANT = 4,     // units closer than radius x 100 to the bearer
        AREA_VISIBILITY = 5,   // units the bearer sees
        AREA_OWNER = 6,        // the bearer, once
        AREA_VIS_ENEMY = 7,    // units the bearer sees that are hostile to it
        AREA_VIS_FRIEND = 8,   // units the bearer sees that are allied with it
        AREA_ALL = 9           // every unit of the mission, once
    };
    static constexpr int ABILITY_LEADERSHIP = 25;
    static constexpr int ABILITY_GROUP_BONUS = 27;
    static constexpr int EFFECT_LEADERSHIP = 31;
    static constexpr int EFFECT_ENEMY_BONUS = 32;

    // One emitted effect: its key on the targets, what it does, and how long it still lasts.
    // Record "Effect": the template is not saved.
    struct Effect
    {
        int32_t id = 0;
        Influencer influencer;
        bool infinite = false;
        int32_t tickLeft = 0;
        int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    };

    // The ids every caster of the program takes its new effects from; saved with every caster, the
    // last one read stands.
    static int32_t idCounter;
    static constexpr int32_t FIRST_ID = 10000;

    AuraCaster() = default;
    virtual ~AuraCaster() = default;
    AuraCaster(const AuraCaster&) = delete;
    AuraCaster& operator=(const AuraCaster&) = delete;

    // The unit is set up: the list is emptied and filled anew from the worn equipment (slots 7 to
    // 16) and the abilities. The area effects stay on their targets until the next update decides;
    // what this caster laid on units directly before is withdrawn first, so that setting a unit up
    // again (a refresh from the barracks) never stacks its item's effect.
    void Init(CTactUnit* unit);
    // After a load: the effects read from the save carry no template, so they are dropped and the
    // unit's own effects cast anew (ids continue from the counter read).
    void Attach(CTactUnit* unit) { Init(unit); }
    CTactUnit* GetOwner() const { return m_owner; }

    // Every item of the worn slots, in slot order.
    void AddEquippedAuras();
    // An item (its attached items first): an area effect is listed, an "Owner" or "All" effect
    // applied directly, the others ignored.
    void AddItemAuras(const CItem& item);
    // The timed aura of an item used on oneself: infinite when its time is below 0.3, else lasting
    // its time in ticks.
    void AddTimedEffect(const Influencer& templ);
    // The leadership and group-bonus entries, without asking the abilities (debug commands).
    void StartLeadershipAura();
    void StartEnemyBonusAura();

    // One game tick: every living placed unit is updated against every effect, then the timed
    // effects count down; one that runs out is withdrawn from every living placed unit and erased.
    void Update();
    void UpdateTarget(CTactUnit& target);
    // Whether the target lies inside the effect now.
    bool IsInside(const Effect& effect, const CTactUnit& target) const;
    void ApplyIfAbsent(CTactUnit& target, const Influencer& templ, int key);
    void RemoveEffect(CTactUnit& target, const Influencer& templ, int key);
    // The current mode's effect laid on the target under the first free key (the caster's unit id
    // for the effects held per caster), with the mode's strength as improvers and the loaded
    // weapon raise it; never withdrawn by the caster.
    void ApplyDirect(CTactUnit& target, const CItemWeapon& weapon);

    const std::vector<Effect>& GetEffects() const { return effects; }

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<Effect> effects;

private:
    // The same, with the bearer's and the target's positions of this tick given.
    void UpdateTarget(CTactUnit& target, const Vector3& from, int32_t tick);
    bool IsInside(const Effect& effect, const CTactUnit& target, const Vector3& from, const Vector3& to) const;
    void AppendInfinite(const Influencer& templ);
    // The key a target holds the effect under: the caster's unit id for the effects held per
    // caster, else the entry's id.
    int KeyFor(int effect, int entryKey) const;
    // The effects held per caster are never laid on the caster itself.
    bool RefusesSelf(int effect, const CTactUnit& target) const;

    // What this caster laid directly, on which unit (by id) under which key.
    struct SDirect
    {
        int target = -1;
        int effect = 0;
        int key = 0;
    };
    void WithdrawDirect();

    CTactUnit* m_owner = nullptr;
    CMDSStream* m_stream = nullptr;
    std::vector<SDirect> m_direct;
};
