// Records of equipment definitions: "SubEquipment" with its thirteen optional parts, the fire
// modes with their melee, vehicle, guided and influencer parts, and the Equipment table's record
// "Equipment". All parts are template content; a definition's construction state is state content.

#include "game/items/Equipment.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

namespace {

// A part slot: "PTR" and the part's record with the key as its field name.
template <class Part>
int PartSlot(int flags, CMDSStream* stream, const char* key, std::shared_ptr<Part>& part,
             int mask)
{
    // Passes the mask on unchanged, so the part's own LoadSave decides whether it has content for
    // this pass. SubMode and Equipment send all their optional parts through here, which keeps the
    // slot format in one place.
    return LoadSavePointerField(flags, stream, key, part, mask);
}

}   // namespace

// ---- weapon parts ---------------------------------------------------------------------------

int Firearm::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Without template content the part returns success before Open, so the stream is not touched
    // and a state-only pass holds no trace of the record. The other parts below start with the
    // same test.
    if (!(mask & lsmTemplate))
        return 0;
    // One sequence of calls serves loading and saving, so a key added here is read and written at
    // the same place. Each RECORD_KEY leaves the method at the first failure, and the keys after
    // it keep their old values.
    RECORD_KEY(Open(flags, stream, "Firearm", fieldName));
    RECORD_KEY(Int(flags, stream, "caliber", caliber));
    RECORD_KEY(Int(flags, stream, "capacity", capacity));
    RECORD_KEY(Int(flags, stream, "reload_time", reloadTime));
    // Only the file name of the sound belongs to the record; its other settings are not carried by
    // it.
    RECORD_KEY(Str(flags, stream, "reload_sound", reloadSound.fileName));
    RECORD_KEY(Flt(flags, stream, "consumption", consumption));
    // Runs once all keys of the part are in, so it can rely on the complete set, but before Close:
    // a record whose end fails has been resolved already. Saves skip it.
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Firearm");
}

// Has a capacity of its own, separate from the one in Firearm, and no caliber key to match against
// Ammo.
int Selfammo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Selfammo", fieldName));
    RECORD_KEY(Int(flags, stream, "capacity", capacity));
    RECORD_KEY(Bool(flags, stream, "recharging", recharging));
    RECORD_KEY(Str(flags, stream, "explosion_sound", explosionSound.fileName));
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Selfammo");
}

int Ammo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Ammo", fieldName));
    RECORD_KEY(Int(flags, stream, "caliber", caliber));
    RECORD_KEY(Int(flags, stream, "speed", speed));
    RECORD_KEY(Str(flags, stream, "onepiece", onepiece));
    RECORD_KEY(Int(flags, stream, "quantity", quantity));
    // The sound type travels as text. A save writes soundTypeText as it stands, so code that
    // changes the sound type has to change this text as well for the change to reach the record.
    RECORD_KEY(Str(flags, stream, "sound_type", soundTypeText));
    RECORD_KEY(Str(flags, stream, "explosion_sound", explosionSound.fileName));
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Ammo");
}

// The values are read straight into the part, not into a copy as StratGameDialogMessage does it.
// If, say, "longshot" fails, range and mass are already the new ones, while snapshot and the sound
// type are still the old ones and ResolveAfterLoad has not run.
int Thrown::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Thrown", fieldName));
    RECORD_KEY(Flt(flags, stream, "range", range));
    RECORD_KEY(Flt(flags, stream, "mass", mass));
    RECORD_KEY(Flt(flags, stream, "longshot", longshot));
    RECORD_KEY(Flt(flags, stream, "snapshot", snapshot));
    RECORD_KEY(Str(flags, stream, "sound_type", soundTypeText));
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Thrown");
}

int Ranged::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Ranged", fieldName));
    RECORD_KEY(Flt(flags, stream, "range", range));
    RECORD_KEY(Flt(flags, stream, "accuracy", accuracy));
    RECORD_KEY(Flt(flags, stream, "time", time));
    RECORD_KEY(Flt(flags, stream, "recoil", recoil));
    RECORD_KEY(Str(flags, stream, "type", type));
    RECORD_KEY(Str(flags, stream, "detection", detection));
    RECORD_KEY(Bool(flags, stream, "propelled", propelled));
    RECORD_KEY(Flt(flags, stream, "power", power));
    RECORD_KEY(Flt(flags, stream, "longshot", longshot));
    RECORD_KEY(Flt(flags, stream, "snapshot", snapshot));
    // Both particle keys are plain file names to this method; anything made from them on a load
    // has to come from ResolveAfterLoad below.
    RECORD_KEY(Str(flags, stream, "flight_particle", flightParticleFile));
    RECORD_KEY(Str(flags, stream, "trail_particle", trailParticleFile));
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Ranged");
}

// Shares the keys "range", "recoil", "accuracy", "power" and "detection" with Ranged, but in
// another order. The two lists are independent, so a key renamed in one does not follow in the
// other.
int RangeImprover::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "RangeImprover", fieldName));
    RECORD_KEY(Flt(flags, stream, "range", range));
    RECORD_KEY(Flt(flags, stream, "recoil", recoil));
    RECORD_KEY(Flt(flags, stream, "accuracy", accuracy));
    RECORD_KEY(Flt(flags, stream, "power", power));
    RECORD_KEY(Str(flags, stream, "detection", detection));
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "RangeImprover");
}

// ---- protection, container and list parts ----------------------------------------------------

int Armours::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Armours", fieldName));
    RECORD_KEY(Bool(flags, stream, "backpack", backpack));
    RECORD_KEY(Str(flags, stream, "sound_material", soundMaterialName));
    // The number of values is not checked here, so the length of protection after a load follows
    // the record. There is also no ResolveAfterLoad call in this part: the sound material simply
    // stays a name.
    RECORD_KEY(FloatArray(flags, stream, "ListOfProtection", protection, true));
    return Close(flags, stream, "Armours");
}

int Recepts::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Recepts", fieldName));
    RECORD_KEY(Str(flags, stream, "inventorypanel", inventoryPanel));
    // The points are bare integers in the order of the record, and nothing here sorts them or
    // removes duplicates.
    RECORD_KEY(IntArray(flags, stream, "ListOfReceptPoint", receptPoints, true));
    return Close(flags, stream, "Recepts");
}

int Addons::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Addons", fieldName));
    // Same form as the recept points, but under its own key and in its own record, so the two
    // lists can differ in length.
    RECORD_KEY(IntArray(flags, stream, "ListOfAddonPoint", addonPoints, true));
    return Close(flags, stream, "Addons");
}

int Upgrades::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Upgrades", fieldName));
    // Upgrades are written as plain integers, unlike the prerequisites below, where each integer
    // is wrapped in a record of its own.
    RECORD_KEY(IntArray(flags, stream, "ListOfUpgrade", upgrades, true));
    return Close(flags, stream, "Upgrades");
}

int Autonom::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Autonom", fieldName));
    RECORD_KEY(Str(flags, stream, "activation", activation));
    // The activation is stored as text, and this is the point where a load can turn it into a
    // working value.
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Autonom");
}

// A record around a single integer. It exists because Preqs stores its entries as a record array,
// which needs a LoadSave for each element; further keys could be added here without changing the
// list's form.
int SubPrerequisity::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "SubPrerequisity", fieldName));
    RECORD_KEY(Int(flags, stream, "index", index));
    return Close(flags, stream, "SubPrerequisity");
}

int Preqs::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Preqs", fieldName));
    // The last argument makes a load build the list from the record instead of refreshing existing
    // entries by position; CBuildingTypes::LoadSave uses both forms. The entries get the same
    // mask, so their own template test passes.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfPrerequisity", entries, mask, true));
    return Close(flags, stream, "Preqs");
}

// ---- fire modes and effect templates ---------------------------------------------------------

int Melee::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Melee", fieldName));
    RECORD_KEY(Flt(flags, stream, "time", time));
    RECORD_KEY(Flt(flags, stream, "longshot", longshot));
    RECORD_KEY(Flt(flags, stream, "snapshot", snapshot));
    // Sound type as text again, as in Ammo and Thrown; it has to be read before ResolveAfterLoad
    // is called.
    RECORD_KEY(Str(flags, stream, "sound_type", soundTypeText));
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Melee");
}

// The slot is optional, so there are three cases to tell apart: no vehicle part at all, a part
// with isCarrier false, and a part with isCarrier true.
int Vehicle::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Vehicle", fieldName));
    RECORD_KEY(Bool(flags, stream, "isCarrier", isCarrier));
    return Close(flags, stream, "Vehicle");
}

int Guided::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Guided", fieldName));
    // The guide type stays text after a load, as this part has no resolving step of its own.
    RECORD_KEY(Str(flags, stream, "guide_type", guideType));
    RECORD_KEY(Int(flags, stream, "max_range", maxRange));
    return Close(flags, stream, "Guided");
}

int Influencer::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    // Called ahead of Open so that members it changes are up to date before the first key is
    // written. With both flags set the pass counts as a load and this is skipped. No other record
    // in this group of parts has such a step, so their texts are written as they stand.
    if (!(flags & lsLoad) && (flags & lsSave))
        NamesBeforeSave();
    RECORD_KEY(Open(flags, stream, "Influencer", fieldName));
    // "auto" and "class" are reserved words in C++, which is why their members have other names.
    // The key strings are the stored format and must stay.
    RECORD_KEY(Bool(flags, stream, "auto", isAuto));
    RECORD_KEY(Str(flags, stream, "area", area));
    RECORD_KEY(Str(flags, stream, "damage", damage));
    RECORD_KEY(Int(flags, stream, "effect", effect));
    RECORD_KEY(Flt(flags, stream, "time", time));
    RECORD_KEY(Flt(flags, stream, "strength", strength));
    RECORD_KEY(Flt(flags, stream, "radius", radius));
    RECORD_KEY(Int(flags, stream, "pellets", pellets));
    RECORD_KEY(Str(flags, stream, "skill", skill));
    RECORD_KEY(Str(flags, stream, "detection", detection));
    RECORD_KEY(Int(flags, stream, "rounds", rounds));
    RECORD_KEY(Flt(flags, stream, "noise", noise));
    RECORD_KEY(Flt(flags, stream, "light", light));
    RECORD_KEY(Flt(flags, stream, "infra", infra));
    RECORD_KEY(Str(flags, stream, "stance", stance));
    RECORD_KEY(Str(flags, stream, "animation", animation));
    RECORD_KEY(Str(flags, stream, "class", weaponClassText));
    // Carried as a string, not through Bool as "auto" is, so the member must stay text to keep the
    // format.
    RECORD_KEY(Str(flags, stream, "isdamage", isdamage));
    RECORD_KEY(Str(flags, stream, "use_particle", useParticleFile));
    RECORD_KEY(Str(flags, stream, "aim_particle", aimParticleFile));
    RECORD_KEY(Str(flags, stream, "impact_particle", impactParticleFile));
    // Here the sound is spread over three keys, for file, volume and deviation, where the other
    // parts store just a file name.
    RECORD_KEY(Str(flags, stream, "use_sound", useSoundFile));
    RECORD_KEY(Int(flags, stream, "sound_volume", soundVolume));
    RECORD_KEY(Int(flags, stream, "volume_dev", volumeDeviation));
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "Influencer");
}

int SubMode::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "SubMode", fieldName));
    RECORD_KEY(Int(flags, stream, "index", index));
    // Also a string despite its name; the true flags of these records, such as isCarrier, go
    // through Bool.
    RECORD_KEY(Str(flags, stream, "isammo", isammo));
    // The four slots are independent of each other, and nothing here insists that exactly one is
    // filled. A part that fails to load ends the whole mode with its error.
    RECORD_KEY(PartSlot(flags, stream, "Melee", melee, mask));
    RECORD_KEY(PartSlot(flags, stream, "Vehicle", vehicle, mask));
    RECORD_KEY(PartSlot(flags, stream, "Guided", guided, mask));
    RECORD_KEY(PartSlot(flags, stream, "Influencer", influencer, mask));
    // The parts above have finished by now, including their own resolving. For a mode with an
    // influencer the order is Influencer's ResolveAfterLoad first, then this one, so this step may
    // use resolved parts.
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "SubMode");
}

int Modes::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Modes", fieldName));
    // A load builds the list anew, as for the prerequisites. Modes has no resolving step; each
    // entry does that for itself while it is being read.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfMode", entries, mask, true));
    return Close(flags, stream, "Modes");
}

// ---- the definition -------------------------------------------------------------------------

int Equipment::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Opened without a mask test, unlike the parts, because a definition has both template and
    // state content. A pass with only one of the two still writes a full "SubEquipment" record
    // around its keys.
    RECORD_KEY(Open(flags, stream, "SubEquipment", fieldName));
    if (mask & lsmTemplate) {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Str(flags, stream, "name", name));
        RECORD_KEY(Str(flags, stream, "equipslot", equipslot));
        RECORD_KEY(Str(flags, stream, "sortcode", sortcode));
        RECORD_KEY(Int(flags, stream, "hit_points", hitPoints));
        RECORD_KEY(Str(flags, stream, "building", building));
        RECORD_KEY(Flt(flags, stream, "time", time));
        RECORD_KEY(Flt(flags, stream, "weight", weight));
        RECORD_KEY(Str(flags, stream, "origin", origin));
        RECORD_KEY(Int(flags, stream, "shape", shape));
        RECORD_KEY(Bool(flags, stream, "twoHanded", twoHanded));
        RECORD_KEY(Str(flags, stream, "mfg_tech", mfgTech));
        RECORD_KEY(Str(flags, stream, "use_tech", useTech));
        RECORD_KEY(Bool(flags, stream, "ready", ready));
        RECORD_KEY(Bool(flags, stream, "empssensitive", empSensitive));
        RECORD_KEY(Int(flags, stream, "cost_hum", costHum));
        RECORD_KEY(Int(flags, stream, "cost_cyb", costCyb));
        RECORD_KEY(Int(flags, stream, "cost_psi", costPsi));
        RECORD_KEY(Int(flags, stream, "start_quant", startQuant));
        RECORD_KEY(Str(flags, stream, "anim_type", animType));
        RECORD_KEY(Str(flags, stream, "righthandhelper", rightHandHelper));
        RECORD_KEY(Str(flags, stream, "lefthandhelper", leftHandHelper));
        RECORD_KEY(Str(flags, stream, "model", model));
        RECORD_KEY(Str(flags, stream, "iface_model", ifaceModel));
        RECORD_KEY(Str(flags, stream, "camera", camera));
        RECORD_KEY(Str(flags, stream, "lights", lights));
        RECORD_KEY(Str(flags, stream, "skeleton", skeleton));
        RECORD_KEY(Str(flags, stream, "gloss_model", glossModel));
        RECORD_KEY(Str(flags, stream, "_use_ability_name", useAbilityName));
        // The key is the name of the slot, and the record inside names its own type, so the two
        // strings need not agree. The mask has the template bit here, so no part returns early.
        RECORD_KEY(PartSlot(flags, stream, "Prerequisity", prerequisity, mask));
        RECORD_KEY(PartSlot(flags, stream, "Armour", armour, mask));
        RECORD_KEY(PartSlot(flags, stream, "Firearm", firearm, mask));
        RECORD_KEY(PartSlot(flags, stream, "Selfammo", selfammo, mask));
        RECORD_KEY(PartSlot(flags, stream, "Receptacle", receptacle, mask));
        RECORD_KEY(PartSlot(flags, stream, "Addon", addon, mask));
        RECORD_KEY(PartSlot(flags, stream, "Autonom", autonom, mask));
        RECORD_KEY(PartSlot(flags, stream, "Ammo", ammo, mask));
        RECORD_KEY(PartSlot(flags, stream, "Upgrade", upgrade, mask));
        RECORD_KEY(PartSlot(flags, stream, "Thrown", thrown, mask));
        RECORD_KEY(PartSlot(flags, stream, "Ranged", ranged, mask));
        RECORD_KEY(PartSlot(flags, stream, "RangeImprover", rangeImprover, mask));
        RECORD_KEY(PartSlot(flags, stream, "Mode", mode, mask));
    }
    // Independent of the block above: a mask with both bits writes the template keys first, then
    // these. A state-only load leaves the template members alone apart from name, so the
    // definition keeps the parts it got from the configuration.
    if (mask & lsmState) {
        // The qualified name is needed: a plain LoadSave call would name this method again and
        // recurse without end.
        RECORD_KEY(CConstructable::LoadSave(flags, stream, "constructable", mask));
        // The same key as in the template block but another member: there "time" is the
        // definition's time, here it is currentTime. With both bits set the record holds "time"
        // twice, so the order of the two blocks matters.
        RECORD_KEY(Flt(flags, stream, "time", currentTime));
        RECORD_KEY(Flt(flags, stream, "timeDivider", timeDivider));
        // Repeats name under a second key because a state-only record has no "name". The
        // manufacture queue depends on it: CBuildingType's load reads a scratch Equipment, takes
        // the name that this key filled in and later queues the table's own item of that name.
        RECORD_KEY(Str(flags, stream, "itemTemplateStringId", name));
    }
    // Runs for state-only loads as well, unlike in the parts, and gets the mask so that it can
    // tell the passes apart. By now the parts have been read and resolved.
    if (flags & lsLoad)
        ResolveAfterLoad(mask);
    return Close(flags, stream, "SubEquipment");
}

// Shares the record name "Equipment" with CEquipmentManager::LoadSave; the masks keep them apart,
// as this one works on template content and that one on state. A state-only pass writes nothing
// here.
int LoadSaveEquipmentList(int flags, CMDSStream* stream, const char* fieldName,
                          std::vector<Equipment>& rows, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Equipment", fieldName));
    // A load rebuilds the rows, so pointers to earlier Equipment elements must not be kept across
    // it. The rows are filled in place: after a failure the vector is not restored to its former
    // content.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfEquipment", rows, mask, true));
    return Close(flags, stream, "Equipment");
}
