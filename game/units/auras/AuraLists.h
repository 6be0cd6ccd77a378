#pragma once

// The keyed status-effect lists: each holds independent entries of one kind (two bonus auras, a
// burning area and a burning hit), one per key. Applying again under a key replaces that key's
// entry; the readers combine the entries (a sum, a product or their presence). Timed entries count
// down by the elapsed ticks or by one per update, as each kind does; infinite ones last until their
// applier removes them. Records "CAuraManagerGeneric" ("subauras") of the entry records. Main
// thread.

#include "game/units/auras/AuraMember.h"

#include <cstdint>
#include <vector>

// --- entry records (fields in record order) ------------------------------------------------------

struct Blinded
{
    static constexpr bool HAS_ID_VALID = false;
    int32_t id = 0;
    float strength = 0.0f;
    float maxStrength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct Burning
{
    static constexpr bool HAS_ID_VALID = false;
    int32_t id = 0;
    float permDamage = 0.0f;
    float tempDamage = 0.0f;
    float stunDamage = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t ticksTotal = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct Cloak
{
    static constexpr bool HAS_ID_VALID = true;
    bool idValid = false;
    int32_t id = 0;
    int32_t type = 0;
    float strength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// An entry with a strength whose key counts only while idValid is set.
template <int Tag>
struct SValidStrengthEntry
{
    static constexpr bool HAS_ID_VALID = true;
    bool idValid = false;
    int32_t id = 0;
    float strength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
using EmpShock = SValidStrengthEntry<0>;
using HealBonus = SValidStrengthEntry<1>;

// An entry with a strength.
template <int Tag>
struct SStrengthEntry
{
    static constexpr bool HAS_ID_VALID = false;
    int32_t id = 0;
    float strength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
using HitBonus = SStrengthEntry<0>;
using Interferred = SStrengthEntry<1>;
using PsiProtect = SStrengthEntry<2>;
using Quicken = SStrengthEntry<3>;
using StealthBonus = SStrengthEntry<4>;

struct SkillBonus
{
    static constexpr bool HAS_ID_VALID = false;
    int32_t id = 0;
    int32_t skill = 0;
    float strength = 0.0f;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    bool casterIdValid = false;
    int32_t casterId = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// An entry that is there or not.
template <int Tag>
struct SPresenceEntry
{
    static constexpr bool HAS_ID_VALID = false;
    int32_t id = 0;
    bool infinite = false;
    int32_t ticksLeft = 0;
    int32_t tickCount = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
using Stabilise = SPresenceEntry<0>;
using WillForce = SPresenceEntry<1>;
using SVividImage = SPresenceEntry<2>;

// The record name of each entry kind.
template <class T>
const char* AuraEntryRecordName();

// --- the list -----------------------------------------------------------------------------------

template <class T>
class CAuraManagerGeneric : public CAuraMember
{
public:
    ~CAuraManagerGeneric() override = default;
    virtual void Update(int elapsed) = 0;
    virtual void RefreshTooltip() = 0;

    // Whether an entry has the key as its id (idValid is not looked at).
    bool Contains(int key) const
    {
        for (const T& e : subauras)
            if (e.id == key)
                return true;
        return false;
    }
    // The smallest non-negative integer no entry uses as its id.
    int FirstFreeKey() const
    {
        for (int key = 0;; ++key)
            if (!Contains(key))
                return key;
    }
    bool IsActive() const { return !subauras.empty(); }
    int GetStatusType() const { return m_statusType; }

    // "subauras"; a list holding a key twice keeps the first entry of it (logged).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<T> subauras;

protected:
    CAuraManagerGeneric(int statusType, bool countsElapsed) : m_statusType(statusType), m_countsElapsed(countsElapsed) {}

    static bool KeyMatches(const T& e, int key)
    {
        if constexpr (T::HAS_ID_VALID)
            return e.idValid && e.id == key;
        else
            return e.id == key;
    }
    // Takes the entry of the key out; true when there was one.
    bool EraseKey(int key)
    {
        for (size_t i = 0; i < subauras.size(); ++i)
            if (KeyMatches(subauras[i], key)) {
                subauras.erase(subauras.begin() + long(i));
                return true;
            }
        return false;
    }
    // Entries remain: the tooltip anew and the icons marked; none: the type hidden.
    void IconStep()
    {
        if (!subauras.empty()) {
            RefreshTooltip();
            MarkChanged();
        } else {
            HideType(m_statusType);
        }
    }
    // Remove with its icon step; true when an entry went.
    bool RemoveKey(int key)
    {
        if (!EraseKey(key))
            return false;
        IconStep();
        return true;
    }
    // Appends the entry, rebuilds the tooltip and shows the type.
    void AppendShown(const T& entry)
    {
        subauras.push_back(entry);
        RefreshTooltip();
        ShowType(m_statusType);
    }
    // The countdown of the timed entries (by the elapsed ticks or by one); entries at 0 or less
    // go. True when one went (the caller does the icon step).
    bool CountDown(int elapsed)
    {
        const int step = m_countsElapsed ? elapsed : 1;
        bool removed = false;
        for (size_t i = 0; i < subauras.size();) {
            T& e = subauras[i];
            if (!e.infinite) {
                e.ticksLeft = e.ticksLeft < INT32_MIN + step ? INT32_MIN : e.ticksLeft - step;
                if (e.ticksLeft <= 0) {
                    subauras.erase(subauras.begin() + long(i));
                    removed = true;
                    continue;
                }
            }
            ++i;
        }
        return removed;
    }

    int m_statusType;
    bool m_countsElapsed;
};

// --- the kinds ----------------------------------------------------------------------------------

// The lists of entries with a strength, an infinite flag and a duration: hitBonused, interferred,
// psiProtected, quickened, stealthBonused. The tooltip shows nothing, the sum or the product.
template <class T>
class CAuraStrengthList : public CAuraManagerGeneric<T>
{
public:
    enum TooltipValue
    {
        NO_VALUE,
        SUM,
        PRODUCT
    };
    CAuraStrengthList(int statusType, bool countsElapsed, const char* key, TooltipValue value)
        : CAuraManagerGeneric<T>(statusType, countsElapsed), m_key(key), m_value(value)
    {
    }
    void Add(int key, float strength, bool infinite, int ticks)
    {
        Remove(key);
        T e;
        e.id = key;
        e.strength = strength;
        e.infinite = infinite;
        e.ticksLeft = e.tickCount = ticks;
        this->AppendShown(e);
    }
    bool Remove(int key)
    {
        const bool removed = this->RemoveKey(key);
        if (removed)
            AfterRemoval();
        return removed;
    }
    void Update(int elapsed) override
    {
        if (this->CountDown(elapsed)) {
            this->IconStep();
            AfterRemoval();
        }
    }
    void RefreshTooltip() override;
    float Sum() const
    {
        float s = 0.0f;
        for (const T& e : this->subauras)
            s += e.strength;
        return s;
    }
    float Product() const
    {
        float p = 1.0f;
        for (const T& e : this->subauras)
            p *= e.strength;
        return p;
    }
    // Quickening changes the unit's movement speed at once when an entry goes.
    bool recomputesSpeed = false;

private:
    void AfterRemoval();
    const char* m_key;
    TooltipValue m_value;
};

// The lists of entries that are only there or not: stabilised, willForced, vividImaged.
template <class T>
class CAuraPresenceList : public CAuraManagerGeneric<T>
{
public:
    CAuraPresenceList(int statusType, bool countsElapsed, const char* key)
        : CAuraManagerGeneric<T>(statusType, countsElapsed), m_key(key)
    {
    }
    void Add(int key, bool infinite, int ticks)
    {
        Remove(key);
        T e;
        e.id = key;
        e.infinite = infinite;
        e.ticksLeft = e.tickCount = ticks;
        this->AppendShown(e);
    }
    bool Remove(int key) { return this->RemoveKey(key); }
    void Update(int elapsed) override
    {
        if (this->CountDown(elapsed))
            this->IconStep();
    }
    void RefreshTooltip() override { this->TranslateTooltip(m_key); }

protected:
    const char* m_key;
};

class CAuraManagerBlinded : public CAuraManagerGeneric<Blinded>
{
public:
    CAuraManagerBlinded() : CAuraManagerGeneric<Blinded>(4, true) {}
    void Add(int key, float strength, bool infinite, int ticks);
    bool Remove(int key) { return RemoveKey(key); }
    // Every entry goes at once.
    void Cure();
    void Update(int elapsed) override;
    void RefreshTooltip() override;
    float Sum() const;
};

class CAuraManagerBurning : public CAuraManagerGeneric<Burning>
{
public:
    CAuraManagerBurning() : CAuraManagerGeneric<Burning>(2, true) {}
    // The damages are those per tick, before the unit's armour against burning.
    void Add(int key, float permDamage, float tempDamage, float stunDamage, bool infinite, int ticks);
    bool Remove(int key) { return RemoveKey(key); }
    // Every entry burns the soldier for the elapsed ticks and alerts the squad; then the countdown.
    void Update(int elapsed) override;
    void RefreshTooltip() override;
};

class CAuraManagerCloaked : public CAuraManagerGeneric<Cloak>
{
public:
    CAuraManagerCloaked() : CAuraManagerGeneric<Cloak>(10, false) {}
    void Add(int key, int type, float strength);
    bool Remove(int key) { return RemoveKey(key); }
    void Update(int elapsed) override;
    void RefreshTooltip() override { TranslateTooltip("ID_TOOLTIP_CLOAKED"); }
    // The product of the strengths of the entries of the sensing kind.
    float Product(int type) const;
};

class CAuraManagerEmpShocked : public CAuraManagerGeneric<EmpShock>
{
public:
    CAuraManagerEmpShocked() : CAuraManagerGeneric<EmpShock>(12, true) {}
    void Add(int key, float strength);
    bool Remove(int key) { return RemoveKey(key); }
    void Update(int elapsed) override;
    void RefreshTooltip() override { TranslateTooltip("ID_TOOLTIP_EMP_SHOCKED"); }
};

class CAuraManagerHealBonused : public CAuraManagerGeneric<HealBonus>
{
public:
    CAuraManagerHealBonused() : CAuraManagerGeneric<HealBonus>(17, false) {}
    void Add(int key, float strength);
    // An entry of no key that stacks and ends only by time.
    void AddTimed(float strength, int ticks);
    bool Remove(int key) { return RemoveKey(key); }
    void Update(int elapsed) override;
    void RefreshTooltip() override;
    float Product() const;
};

class CAuraManagerSkillBonused : public CAuraManagerGeneric<SkillBonus>
{
public:
    CAuraManagerSkillBonused() : CAuraManagerGeneric<SkillBonus>(9, false) {}
    void Add(int key, int skill, float strength, bool infinite, int ticks, bool casterIdValid, int casterId);
    bool Remove(int key);
    void Update(int elapsed) override;
    void RefreshTooltip() override;
    // The sum of the strengths of the entries of the skill.
    float Sum(int skill) const;
    // The key of the skill's line ("INFLUENCE_SKILL_HITPOINTS" for an unknown skill).
    static const char* SkillKey(int skill);
};

// Stabilisation shows its icon only on an incapacitated unit, in place of the incapacitation's.
class CAuraManagerStabilised : public CAuraPresenceList<Stabilise>
{
public:
    CAuraManagerStabilised() : CAuraPresenceList<Stabilise>(11, true, "ID_TOOLTIP_STABILISED") {}
    void Add(int key, bool infinite, int ticks);
    bool Remove(int key);
    void Update(int elapsed) override;

private:
    void LastGone();
};
