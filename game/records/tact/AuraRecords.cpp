// Records "AuraManagerGUI" and "Slot": a unit's status icons, "slotChanged" and the "slots" in
// their order, each slot's "state" and "changed". A load reads into a list of its own, so that a
// record that fails leaves the icons as they were, and marks the icons changed: the screens lay
// them out anew.
//
// Records of the status effects: "CAuraManager" (tickCounter, gui, then every member under its
// name), the keyed lists "CAuraManagerGeneric" ("subauras" of their entry records), the single
// states, panic and confusion, and the members held per caster. Values a save can hold that the
// effects cannot run on are repaired where they are used (a length of 0, a negative count, a
// counter at its end); a list that holds a key twice keeps the first entry of it, reported. A
// loaded member rebuilds its tooltip.

#include "game/records/tact/TactRecordKeys.h"
#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/auras/CAuraManager.h"
#include "olk/LogFacility.h"

using namespace reckey;

// The keys are handed to StateRecord as a lambda. A failing RECORD_KEY leaves only the lambda,
// with its code, and the last key is returned directly so that its code arrives the same way. The
// other StateRecord bodies below follow this pattern.
int CAuraManagerGUI::Slot::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "Slot", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "state", state));
        return Bool(flags, stream, "changed", changed);
    });
}

// Saving writes straight from the members, while loading goes through local copies that replace
// the members only at the end.
int CAuraManagerGUI::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // Whatever is not a load takes this path and returns here, so the code below can assume it is
    // loading.
    if (!(flags & lsLoad)) {
        RECORD_KEY(Open(flags, stream, "AuraManagerGUI", fieldName));
        RECORD_KEY(Bool(flags, stream, "slotChanged", slotChanged));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "slots", slots, mask, true));
        return Close(flags, stream, "AuraManagerGUI");
    }
    // The stored flag has to be read because it is a key of the record, but its value is not
    // carried over: MarkChanged below decides the state after a load.
    bool changed = slotChanged;
    std::vector<Slot> read;
    RECORD_KEY(Open(flags, stream, "AuraManagerGUI", fieldName));
    RECORD_KEY(Bool(flags, stream, "slotChanged", changed));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "slots", read, mask, true));
    RECORD_KEY(Close(flags, stream, "AuraManagerGUI"));
    // Reaching this line means that every key was read and the record closed. Any earlier failure
    // has already returned with slots untouched.
    slots = std::move(read);
    // This must follow the replacement of the list, so that the mark applies to the new icons.
    MarkChanged();
    return 0;
}

// --- the status effects ---------------------------------------------------------------------------

namespace {

// The arguments go to the report macro unchanged, so their types must fit the format: the caller
// below casts its key to int for "%d".
template <class... Args>
void Report(const char* format, Args... args)
{
    // The object is named so that it lives until the function returns and covers the report. An
    // unnamed temporary would be gone before the next line.
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

}   // namespace

// These specialisations give each entry type the record name used when it is stored and when a
// repeated key is reported. The strings belong to the save format and must keep their spelling
// even if a C++ type is renamed. They have to stand before the template instantiations below that
// use them.
template <>
const char* AuraEntryRecordName<Blinded>() { return "Blinded"; }
template <>
const char* AuraEntryRecordName<Burning>() { return "Burning"; }
template <>
const char* AuraEntryRecordName<Cloak>() { return "Cloak"; }
template <>
const char* AuraEntryRecordName<EmpShock>() { return "EmpShock"; }
template <>
const char* AuraEntryRecordName<HealBonus>() { return "HealBonus"; }
template <>
const char* AuraEntryRecordName<HitBonus>() { return "HitBonus"; }
template <>
const char* AuraEntryRecordName<Interferred>() { return "Interferred"; }
template <>
const char* AuraEntryRecordName<PsiProtect>() { return "PsiProtect"; }
template <>
const char* AuraEntryRecordName<Quicken>() { return "Quicken"; }
template <>
const char* AuraEntryRecordName<StealthBonus>() { return "StealthBonus"; }
template <>
const char* AuraEntryRecordName<SkillBonus>() { return "SkillBonus"; }
template <>
const char* AuraEntryRecordName<Stabilise>() { return "Stabilise"; }
template <>
const char* AuraEntryRecordName<WillForce>() { return "WillForce"; }
template <>
const char* AuraEntryRecordName<SVividImage>() { return "SVividImage"; }

// Both strength values and both tick values are stored, so an effect saved halfway carries on from
// there and does not start again.
int Blinded::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "Blinded", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Flt(flags, stream, "maxStrength", maxStrength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}

// The full length is stored beside what remains: a fire saved with 3 of 10 ticks left comes back
// as 3 of 10, not as a new fire of 3. There is no tickCount here.
int Burning::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "Burning", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Flt(flags, stream, "permDamage", permDamage));
        RECORD_KEY(Flt(flags, stream, "tempDamage", tempDamage));
        RECORD_KEY(Flt(flags, stream, "stunDamage", stunDamage));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "ticksTotal", ticksTotal);
    });
}

// The keys are those of SValidStrengthEntry below with "type" added after the id, which is why
// this entry has a method of its own. The idValid flag goes with the id, so an entry without a
// valid id is restored as such.
int Cloak::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "Cloak", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "idValid", idValid));
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Int(flags, stream, "type", type));
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}

// One body serves several effects that have the same fields. The tag makes them distinct types,
// and the record name comes from the specialisation for that type, not from a literal here.
template <int Tag>
int SValidStrengthEntry<Tag>::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, AuraEntryRecordName<SValidStrengthEntry<Tag>>(), fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "idValid", idValid));
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}
// The template's body is in a source file, so other files can link only to the tags instantiated
// here. A new tag needs its line here and a record name above.
template struct SValidStrengthEntry<0>;
template struct SValidStrengthEntry<1>;

// This is the same set of keys as the template above but without idValid: the id is stored with no
// flag beside it.
template <int Tag>
int SStrengthEntry<Tag>::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, AuraEntryRecordName<SStrengthEntry<Tag>>(), fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}
// Five effects share this shape. As above, each tag must be listed to have a LoadSave that other
// files can link to.
template struct SStrengthEntry<0>;
template struct SStrengthEntry<1>;
template struct SStrengthEntry<2>;
template struct SStrengthEntry<3>;
template struct SStrengthEntry<4>;

// Two ids are involved: the entry's own id, and the caster's id with a flag telling whether it is
// valid. As the caster keys come last, tickCount is an ordinary checked key here and not the
// returned one.
int SkillBonus::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SkillBonus", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "id", id));
        // The cast is part of the key's text, not an expression. Tidying the string would change
        // the stored name, and existing saves would no longer match it.
        RECORD_KEY(Int(flags, stream, "(int&)skill", skill));
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        RECORD_KEY(Int(flags, stream, "tickCount", tickCount));
        RECORD_KEY(Bool(flags, stream, "casterIdValid", casterIdValid));
        return Int(flags, stream, "casterId", casterId);
    });
}

// These entries have no strength to store: such an effect is either there or not, for a time or
// without end.
template <int Tag>
int SPresenceEntry<Tag>::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, AuraEntryRecordName<SPresenceEntry<Tag>>(), fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}
// Three effects use the shape without a strength; a further one needs its tag added to this list.
template struct SPresenceEntry<0>;
template struct SPresenceEntry<1>;
template struct SPresenceEntry<2>;

// A load works in two stages: the whole record is read into a local list, then its entries are
// copied across one by one, dropping repeated keys. A save writes the list as it stands.
template <class T>
int CAuraManagerGeneric<T>::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (!(flags & lsLoad)) {
        RECORD_KEY(Open(flags, stream, "CAuraManagerGeneric", fieldName));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "subauras", subauras, mask, true));
        return Close(flags, stream, "CAuraManagerGeneric");
    }
    // Reading into a local list keeps the current effects intact if an entry or the closing of the
    // record fails.
    std::vector<T> read;
    RECORD_KEY(Open(flags, stream, "CAuraManagerGeneric", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "subauras", read, mask, true));
    RECORD_KEY(Close(flags, stream, "CAuraManagerGeneric"));
    // The old effects go only now, when nothing that follows can return an error code.
    subauras.clear();
    for (const T& e : read) {
        // Entries whose key does not count (a timed heal bonus) may stand side by side.
        bool held = false;
        // Matching an entry against its own id tests whether its key counts at all. Only then is
        // it compared with the entries already kept. Stored ids 5, 7, 5 with counting keys end as
        // 5, 7: the last 5 meets the first one and is dropped. If the key does not count, both 5s
        // stay.
        if (KeyMatches(e, e.id))
            for (const T& kept : subauras)
                held = held || KeyMatches(kept, e.id);
        // A repeated key is reported and skipped but does not fail the load, so one bad entry does
        // not cost the player the save.
        if (held) {
            Report("%s: key %d held twice; the first entry is kept", AuraEntryRecordName<T>(), int(e.id));
            continue;
        }
        // Appending keeps the stored order, which also settles that the earliest of several equal
        // keys wins.
        subauras.push_back(e);
    }
    // The tooltip is not a key of the record and is made anew from the loaded entries. With an
    // empty list this step is left out.
    if (!subauras.empty())
        RefreshTooltip();
    return 0;
}
// Each entry type needs its instantiation here, because the template's body is not visible to
// other files. It also needs a record name above and a LoadSave of its own for the array elements.
template class CAuraManagerGeneric<Blinded>;
template class CAuraManagerGeneric<Burning>;
template class CAuraManagerGeneric<Cloak>;
template class CAuraManagerGeneric<EmpShock>;
template class CAuraManagerGeneric<HealBonus>;
template class CAuraManagerGeneric<HitBonus>;
template class CAuraManagerGeneric<Interferred>;
template class CAuraManagerGeneric<PsiProtect>;
template class CAuraManagerGeneric<Quicken>;
template class CAuraManagerGeneric<StealthBonus>;
template class CAuraManagerGeneric<SkillBonus>;
template class CAuraManagerGeneric<Stabilise>;
template class CAuraManagerGeneric<WillForce>;
template class CAuraManagerGeneric<SVividImage>;

// This state is a single set of values, not a list, so there are no keys to compare. The second
// lambda is the step after a load that rebuilds the tooltip, which the record does not hold.
int CAuraManagerParalyzed::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerParalyzed", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "paralyzed", paralyzed));
        RECORD_KEY(Int(flags, stream, "paralyzeTicksTotal", paralyzeTicksTotal));
        RECORD_KEY(Int(flags, stream, "paralyzeTicksLeft", paralyzeTicksLeft));
        RECORD_KEY(Int(flags, stream, "paralyzeTickCheck", paralyzeTickCheck));
        RECORD_KEY(Flt(flags, stream, "paralyzeStrength", paralyzeStrength));
        return Flt(flags, stream, "paralyzeProbability", paralyzeProbability);
    }, [&] { BuildTooltip(); });
}

// The keys mirror those of the paralysed state under their own prefix, but no second lambda is
// passed, so no tooltip is built from here.
int CAuraManagerControlled::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerControlled", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "controlled", controlled));
        RECORD_KEY(Int(flags, stream, "controlledTicksTotal", controlledTicksTotal));
        RECORD_KEY(Int(flags, stream, "controlledTicksLeft", controlledTicksLeft));
        RECORD_KEY(Int(flags, stream, "controlledTickCheck", controlledTickCheck));
        RECORD_KEY(Flt(flags, stream, "controlledStrength", controlledStrength));
        return Flt(flags, stream, "controlledProbability", controlledProbability);
    });
}

// Like burning, poison stores three kinds of damage and both the remaining and the total ticks, so
// progress through the effect survives a save. The tooltip is rebuilt from these values.
int CAuraManagerPoisoned::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerPoisoned", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "poisoned", poisoned));
        RECORD_KEY(Flt(flags, stream, "poisonPermDamage", poisonPermDamage));
        RECORD_KEY(Flt(flags, stream, "poisonTempDamage", poisonTempDamage));
        RECORD_KEY(Flt(flags, stream, "poisonStunDamage", poisonStunDamage));
        RECORD_KEY(Int(flags, stream, "poisonTicksLeft", poisonTicksLeft));
        return Int(flags, stream, "poisonTicksTotal", poisonTicksTotal);
    }, [&] { BuildTooltip(); });
}

// With a single key, the lambda needs no RECORD_KEY: the code of that key is the result of the
// whole body.
int CAuraManagerIncapacitated::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerIncapacitated", fieldName, mask,
                       [&] { return Bool(flags, stream, "incapacitated", incapacitated); });
}

int CAuraManagerStunned::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerStunned", fieldName, mask,
                       [&] { return Bool(flags, stream, "stunned", stunned); });
}

// The target is stored by id and not as a pointer, so this record can be read without the target
// unit being present yet.
int CAuraManagerControlling::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerControlling", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "controlling", controlling));
        return Int(flags, stream, "controllingTargetId", controllingTargetId);
    });
}

// No ticks are stored, only the flag and the strength, so this record restores no remaining time.
int CAuraManagerSyphoned::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerSyphoned", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "syphoned", syphoned));
        return Flt(flags, stream, "syphonStrength", syphonStrength);
    });
}

// This is the element of the "panickeds" list. Unlike the keyed entries above it stores no id, so
// a loaded entry cannot be told from another by a key.
int Panicked::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "Panicked", fieldName, mask, [&] {
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}

// The array's own code is the result of the body. The tooltip step comes as the second lambda
// because it needs the entries in place.
int CAuraManagerPanicked::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerPanicked", fieldName, mask,
                       [&] { return LoadSaveRecordArrayField(flags, stream, "panickeds", panickeds, mask, true); },
                       [&] { BuildTooltip(); });
}

// These are the same six values as for paralysis, each with its own key name, followed by the same
// tooltip step.
int CAuraManagerConfused::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerConfused", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "confused", confused));
        RECORD_KEY(Int(flags, stream, "confuseTicksTotal", confuseTicksTotal));
        RECORD_KEY(Int(flags, stream, "confuseTicksLeft", confuseTicksLeft));
        RECORD_KEY(Int(flags, stream, "confuseTickCheck", confuseTickCheck));
        RECORD_KEY(Flt(flags, stream, "confuseStrength", confuseStrength));
        return Flt(flags, stream, "confuseProbability", confuseProbability);
    }, [&] { BuildTooltip(); });
}

// The entry is tied to the unit that cast it through casterId and has no separate id of its own.
int DamageBonus::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "DamageBonus", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "casterId", casterId));
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}

// The unit id is the whole content: the entry has neither strength nor duration to restore.
int SafetyNet::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SafetyNet", fieldName, mask,
                       [&] { return Int(flags, stream, "unitId", unitId); });
}

// In contrast to the safety net, this entry carries a strength and a duration beside the unit id,
// so both survive a save.
int SLeadership::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SLeadership", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "unitId", unitId));
        RECORD_KEY(Flt(flags, stream, "strength", strength));
        RECORD_KEY(Bool(flags, stream, "infinite", infinite));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        return Int(flags, stream, "tickCount", tickCount);
    });
}

// As with the safety net, only the unit id is stored.
int SEnemyBonus::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SEnemyBonus", fieldName, mask,
                       [&] { return Int(flags, stream, "unitId", unitId); });
}

// The list is one array key inside the state record. The second lambda calls RefreshTooltip, as
// the generic lists do, where the single states call BuildTooltip.
int CAuraManagerDmgBonused::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerDmgBonused", fieldName, mask,
                       [&] { return LoadSaveRecordArrayField(flags, stream, "damageBonuses", damageBonuses, mask, true); },
                       [&] { RefreshTooltip(); });
}

// Each element holds only a unit id, so the tooltip has to be rebuilt from the list of ids after a
// load.
int CAuraManagerSafetyNetted::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerSafetyNetted", fieldName, mask,
                       [&] { return LoadSaveRecordArrayField(flags, stream, "safetyNets", safetyNets, mask, true); },
                       [&] { RefreshTooltip(); });
}

int CAuraManagerLeadershipped::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerLeadershipped", fieldName, mask,
                       [&] { return LoadSaveRecordArrayField(flags, stream, "leaderships", leaderships, mask, true); },
                       [&] { RefreshTooltip(); });
}

int CAuraManagerEnemyBonused::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAuraManagerEnemyBonused", fieldName, mask,
                       [&] { return LoadSaveRecordArrayField(flags, stream, "enemyBonuses", enemyBonuses, mask, true); },
                       [&] { RefreshTooltip(); });
}

// Every member is a nested record under its own key, and saving and loading share this one
// sequence. The first failing member ends the record with its code. Members read before it keep
// their loaded values, because nothing here puts them back.
int CAuraManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "CAuraManager", fieldName));
    RECORD_KEY(Int(flags, stream, "tickCounter", tickCounter));
    // The status icons come before the effects and are loaded from their own record; they are not
    // derived here from the effects that follow.
    RECORD_KEY(gui.LoadSave(flags, stream, "gui", mask));
    RECORD_KEY(blinded.LoadSave(flags, stream, "blinded", mask));
    RECORD_KEY(burning.LoadSave(flags, stream, "burning", mask));
    RECORD_KEY(cloaked.LoadSave(flags, stream, "cloaked", mask));
    RECORD_KEY(confused.LoadSave(flags, stream, "confused", mask));
    RECORD_KEY(controlled.LoadSave(flags, stream, "controlled", mask));
    RECORD_KEY(controlling.LoadSave(flags, stream, "controlling", mask));
    RECORD_KEY(dmgBonused.LoadSave(flags, stream, "dmgBonused", mask));
    RECORD_KEY(empShocked.LoadSave(flags, stream, "empShocked", mask));
    RECORD_KEY(healBonused.LoadSave(flags, stream, "healBonused", mask));
    RECORD_KEY(hitBonused.LoadSave(flags, stream, "hitBonused", mask));
    RECORD_KEY(incapacitated.LoadSave(flags, stream, "incapacitated", mask));
    RECORD_KEY(interferred.LoadSave(flags, stream, "interferred", mask));
    RECORD_KEY(panicked.LoadSave(flags, stream, "panicked", mask));
    RECORD_KEY(paralyzed.LoadSave(flags, stream, "paralyzed", mask));
    RECORD_KEY(poisoned.LoadSave(flags, stream, "poisoned", mask));
    RECORD_KEY(psiProtected.LoadSave(flags, stream, "psiProtected", mask));
    RECORD_KEY(quickened.LoadSave(flags, stream, "quickened", mask));
    RECORD_KEY(safetyNetted.LoadSave(flags, stream, "safetyNetted", mask));
    RECORD_KEY(skillBonused.LoadSave(flags, stream, "skillBonused", mask));
    RECORD_KEY(stabilised.LoadSave(flags, stream, "stabilised", mask));
    RECORD_KEY(stealthBonused.LoadSave(flags, stream, "stealthBonused", mask));
    RECORD_KEY(stunned.LoadSave(flags, stream, "stunned", mask));
    RECORD_KEY(syphoned.LoadSave(flags, stream, "syphoned", mask));
    RECORD_KEY(willForced.LoadSave(flags, stream, "willForced", mask));
    // The members above run in alphabetical order, but these last three do not. Sorting them in
    // would change the order in which the keys are written and read.
    RECORD_KEY(leadershipped.LoadSave(flags, stream, "leadershipped", mask));
    RECORD_KEY(enemyBonused.LoadSave(flags, stream, "enemyBonused", mask));
    RECORD_KEY(vividImaged.LoadSave(flags, stream, "vividImaged", mask));
    return Close(flags, stream, "CAuraManager");
}
