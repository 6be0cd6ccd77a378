/*
 * Turns the texts read for equipment records and their parts into numbers, loads the engine
 * resources they name, and keeps the manufacture progress, sorting and filtering of records. After
 * a template load, ResolveAfterLoad maps texts through name tables in which position is meaning,
 * so table order must match the numbers used elsewhere. Influencers go the other way before a
 * save. Sounds, particle groups and models sit in shared handles whose deleters return them to the
 * item services. Progress rests on totalCost, progress and constructionSpeed: a change of time or
 * divider must pass through RecomputeRemaining so that the remaining days agree.
 */
#include "game/items/Equipment.h"

#include "game/items/CItem.h"
#include "game/items/ItemServices.h"
#include "olk/CWString.h"

#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

// The number of text among names (counted from first), or keep when none is equal.
int Lookup(const char* text, const char* const* names, int count, int first, int keep)
{
    // The first letters are compared before the whole names: most names differ there.
    for (int i = 0; i < count; ++i)
        if (names[i][0] == text[0] && std::strcmp(text, names[i]) == 0)
            return first + i;
    // Empty text also ends here: its first character is the terminator, which starts none of the
    // names. A null text must be replaced before the call.
    return keep;
}

// Numbers from 0, with the count taken from the array itself. The callers that number from 1 use
// the five-argument form above instead.
template <int N>
int Lookup(const olk::CAString& text, const char* const (&names)[N], int keep)
{
    return Lookup(text.c_str(), names, N, 0, keep);
}

// A sound type by name; "Last" and unknown names give "None".
int SoundTypeOf(const olk::CAString& text)
{
    int type = itemsvc::FindSoundType(text.c_str());
    // 15 is folded onto 14, the value that soundType starts with in the parts.
    return type == 15 ? 14 : type;
}

// In the seven tables from here to DETECTION_KINDS a name's number is its position plus one, so
// "Target" is 1 and "All" is 9. Inserting or reordering names changes the numbers of those that
// follow.
const char* const EFFECT_TARGETS[] = {"Target", "Cone", "Fragment", "Constant", "Visibility",
                                      "Owner", "VisEnemy", "VisFriend", "All"};
const char* const DAMAGE_KINDS[] = {"Ammo", "Laser", "Warp", "Plasma", "Sonic", "EMP",
                                    "Explosive", "Burn", "Friend", "None", "Psi", "Medic",
                                    "Blade", "Soft", "Hard", "<blank>"};
const char* const ATTRIBUTE_KINDS[] = {"Hit points", "Long range", "Capacity", "Dexterity",
                                       "Strength", "Close range", "Rifles", "Throwing",
                                       "Ambidext", "Agility", "Sniper", "Observation",
                                       "Intelligence", "Willpower", "Psi power", "Jump",
                                       "<blank>"};
const char* const STANCE_KINDS[] = {"Stand", "Prone", "NotStand", "NotKneel",
                                    "None", "All", "NotProne", "Kneel"};
const char* const WEAPON_CLASSES[] = {"Close", "Rifles", "Long", "Mechanical", "Launcher",
                                      "Undefined", "Psi", "Medikit", "Throw"};
const char* const USAGE_KINDS[] = {"Fire", "Throw", "Heal", "Scan", "None", "Melee", "Place"};
// The order must agree with the DetectionSense enumeration: "Visibility" is 1, "Stealth" 8 and
// "<blank>" 9.
const char* const DETECTION_KINDS[] = {"Visibility", "Heartbeat", "Movement", "Infra", "Psi",
                                       "EMP", "Sound", "Stealth", "<blank>"};

template <int N>
int Parse(const char* text, const char* const (&names)[N])
{
    // Numbering from 1 leaves 0 free to mean "not found", and null text is looked up as empty
    // text, which gives 0 too.
    return Lookup(text ? text : "", names, N, 1, 0);
}

template <int N>
const char* TextOf(int value, const char* const (&names)[N])
{
    // The inverse of Parse: with the nine effect targets, 1 gives "Target", 9 gives "All", while 0
    // and 10 give null.
    return value >= 1 && value <= N ? names[value - 1] : nullptr;
}

// A number back into its text; a number outside the table leaves the text.
void NameBack(olk::CAString& text, const char* name)
{
    // A text that no table knows has the number 0, thus a null name here, and so survives a load
    // and save unchanged.
    if (name)
        text = name;
}

// The detection kinds of ranged parts and range improvers: 1 to 8, without "<blank>".
int DetectionOf(const olk::CAString& text, int keep)
{
    // The count of 8 stops the search before the ninth name, so "<blank>" is treated like an
    // unknown text and keeps the old number. ParseDetectionKind searches the whole table and gives
    // 9 for it.
    int kind = Lookup(text.c_str(), DETECTION_KINDS, 8, 1, 0);
    return kind ? kind : keep;
}

}   // namespace

int ParseEffectTarget(const char* text) { return Parse(text, EFFECT_TARGETS); }
const char* EffectTargetText(int value) { return TextOf(value, EFFECT_TARGETS); }
int ParseDamageKind(const char* text) { return Parse(text, DAMAGE_KINDS); }
const char* DamageKindText(int value) { return TextOf(value, DAMAGE_KINDS); }
int ParseAttributeKind(const char* text) { return Parse(text, ATTRIBUTE_KINDS); }
const char* AttributeKindText(int value) { return TextOf(value, ATTRIBUTE_KINDS); }
int ParseStanceKind(const char* text) { return Parse(text, STANCE_KINDS); }
const char* StanceKindText(int value) { return TextOf(value, STANCE_KINDS); }
int ParseWeaponClass(const char* text) { return Parse(text, WEAPON_CLASSES); }
const char* WeaponClassText(int value) { return TextOf(value, WEAPON_CLASSES); }
int ParseUsageKind(const char* text) { return Parse(text, USAGE_KINDS); }
const char* UsageKindText(int value) { return TextOf(value, USAGE_KINDS); }
int ParseDetectionKind(const char* text) { return Parse(text, DETECTION_KINDS); }
const char* DetectionKindText(int value) { return TextOf(value, DETECTION_KINDS); }

SharedResource LoadSharedParticle(const char* fileName)
{
    BasicModelBase* particle = itemsvc::LoadParticle(fileName);
    // Without this return the shared pointer would own a null and still run its deleter on it. The
    // empty handle lets holders test for a missing particle group.
    if (!particle)
        return nullptr;
    // The deleter runs once, when the last copy of the handle goes, so copies of a part can share
    // the particle group.
    return SharedResource(particle, [](BasicModelBase* p) { itemsvc::ReleaseParticle(p); });
}

bool IsParticleInUse(const olk::CAString& file)
{
    return !file.IsEmpty() && !file.StringEqualsNoCase(olk::CAString("tactical/particles/na-use.pgrp"));
}

SharedResource LoadSharedModel(const char* fileName)
{
    BasicModelBase* model = itemsvc::LoadModel(fileName);
    if (!model)
        return nullptr;
    // As with particle groups, the last holder gives the model back through the item services.
    return SharedResource(model, [](BasicModelBase* m) { itemsvc::ReleaseModel(m); });
}

// ---- parts ----------------------------------------------------------------------------------

void Firearm::ResolveAfterLoad(int mask)
{
    // The mask is compared as a whole, not tested as a bit: a mask of 3 resolves nothing. The
    // other parts use the same test.
    if (mask == 1)
        reloadSound.Load();
}

void Selfammo::ResolveAfterLoad(int mask)
{
    if (mask == 1)
        explosionSound.Load();
}

void Ammo::ResolveAfterLoad(int mask)
{
    if (mask != 1)
        return;
    onePiece = onepiece == "T";
    explosionSound.Load();
    // Assigned unconditionally, so a second load replaces the earlier number, unlike the lookups
    // that keep the old value for an unknown text.
    soundType = SoundTypeOf(soundTypeText);
}

void Thrown::ResolveAfterLoad(int mask)
{
    if (mask == 1)
        soundType = SoundTypeOf(soundTypeText);
}

void Melee::ResolveAfterLoad(int mask)
{
    if (mask == 1)
        soundType = SoundTypeOf(soundTypeText);
}

void Ranged::ResolveAfterLoad(int mask)
{
    if (mask != 1)
        return;
    static const char* const TYPES[] = {"Gun", "Grenade", "Rocket"};
    int kind = Lookup(type.c_str(), TYPES, 3, 1, 0);
    // 0 means an unknown type, and projectileKind then keeps its value; "Rocket" gives 3.
    if (kind)
        projectileKind = kind;
    detectionKind = DetectionOf(detection, detectionKind);
    // The placeholder file is filtered out before the engine is asked to load it. Assigning the
    // new handle drops this part's hold on the previous one.
    if (IsParticleInUse(flightParticleFile))
        flightParticle = LoadSharedParticle(flightParticleFile.c_str());
    if (IsParticleInUse(trailParticleFile))
        trailParticle = LoadSharedParticle(trailParticleFile.c_str());
}

// Empties the handles inside this object, so every record sharing this Ranged part loses them at
// once. Equipment::ReleaseParts therefore checks that it is the last holder before calling.
void Ranged::ReleaseParticles()
{
    flightParticle.reset();
    trailParticle.reset();
}

void RangeImprover::ResolveAfterLoad(int mask)
{
    if (mask == 1)
        detectionKind = DetectionOf(detection, detectionKind);
}

void Autonom::ResolveAfterLoad(int mask)
{
    if (mask != 1)
        return;
    // Any other text leaves activationKind as it is.
    if (activation == "Contact")
        activationKind = 1;
    else if (activation == "None")
        activationKind = 2;
}

void SubMode::ResolveAfterLoad(int mask)
{
    static const char* const RULES[] = {"Prov", "Req", "No", "Self"};
    // These numbers start at 0, so "Prov" is 0 and "Self" is 3. An unknown or empty text gives 2,
    // the same as "No", rather than keeping the earlier number.
    if (mask == 1)
        ammoProvision = Lookup(isammo, RULES, 2);
}

void Influencer::ResolveAfterLoad(int mask)
{
    if (mask != 1)
        return;
    // Parsing yields 0 for an unknown text; skipping it keeps the number already held instead of
    // wiping it.
    auto set = [](int& number, int parsed) {
        if (parsed)
            number = parsed;
    };
    set(areaKind, ParseEffectTarget(area.c_str()));
    set(stanceKind, ParseStanceKind(stance.c_str()));
    set(usageKind, ParseUsageKind(animation.c_str()));
    set(damageKind, ParseDamageKind(damage.c_str()));
    set(attributeKind, ParseAttributeKind(skill.c_str()));
    set(detectionKind, ParseDetectionKind(detection.c_str()));
    set(weaponClass, ParseWeaponClass(weaponClassText.c_str()));
    // The old sound is let go first, so a record without a sound name, or with one that cannot be
    // created, ends with an empty handle.
    useSound.reset();
    if (!CSoundEffect::IsEmptySoundName(useSoundFile.c_str())) {
        // A sound is a plain number, with 0 for none, so it is boxed on the heap to gain shared
        // ownership.
        if (int sound = itemsvc::CreateSound(useSoundFile.c_str()))
            useSound = std::shared_ptr<const int>(new int(sound), [](const int* id) {
                // The number must be read for the release before its box is deleted.
                itemsvc::ReleaseSound(*id);
                delete id;
            });
    }
    if (IsParticleInUse(useParticleFile))
        useParticle = LoadSharedParticle(useParticleFile.c_str());
    if (IsParticleInUse(aimParticleFile))
        aimParticle = LoadSharedParticle(aimParticleFile.c_str());
    if (IsParticleInUse(impactParticleFile))
        impactParticle = LoadSharedParticle(impactParticleFile.c_str());
}

// Reverses the mapping of ResolveAfterLoad so that the saved texts follow numbers changed since
// the load. For example, damageKind 6 writes "EMP", while 0 leaves the text alone.
void Influencer::NamesBeforeSave()
{
    NameBack(area, EffectTargetText(areaKind));
    NameBack(stance, StanceKindText(stanceKind));
    NameBack(animation, UsageKindText(usageKind));
    NameBack(damage, DamageKindText(damageKind));
    NameBack(skill, AttributeKindText(attributeKind));
    NameBack(detection, DetectionKindText(detectionKind));
    NameBack(weaponClassText, WeaponClassText(weaponClass));
}

// Drops this influencer's own handles. A copy made earlier has its own, so a resource goes back to
// the engine once the last of them is gone.
void Influencer::ReleaseResources()
{
    useSound.reset();
    useParticle.reset();
    aimParticle.reset();
    impactParticle.reset();
}

// ---- the definition -------------------------------------------------------------------------

void Equipment::ResolveAfterLoad(int mask)
{
    if (mask != 1)
        return;
    // Categories count from 0: "Ammo" is 0, "Firearm" 14 and "None" 19, the value tested below for
    // unusable items. The first 24 must stay in step with the keys in CategoryTextKey.
    static const char* const CATEGORIES[] = {
        "Ammo", "Camouflage", "Cultist", "Detection", "Dron", "Drugs", "Energy", "Equip_armour",
        "Equip_dron", "Equip_implant", "Equip_mine", "Equip_missile", "Equip_weapon", "Explosive",
        "Firearm", "HumanDress", "Implant", "Mech", "NMS", "None", "Other", "PsiDress",
        "Reticulan", "Wargot", "Mutant", "Starghost"};
    static const char* const SLOT_CLASSES[] = {
        "Hand", "Equip", "Dron", "Armour", "Helmet", "Circlet", "Collar", "Vambraces", "Suit",
        "Arm implant", "Leg implant", "Eye implant", "Body implant", "Fixture", "Backpack",
        "NMSLiving", "NMSStore", "NMSEngine", "NMSControl"};
    static const char* const ORIGINS[] = {"conventional", "reticulanic", "developed",
                                          "wargotish", "mutantish", "starghostish"};
    static const char* const ANIM_KINDS[] = {"noweapon", "one-handed", "two-one-handed",
                                             "double-handed", "shotgun", "bazooka"};
    category = Lookup(sortcode, CATEGORIES, category);
    // Slot classes and origins count from 1 and leave 0 for "not set". The counts 19 and 6 are
    // written out and must match the table lengths.
    slotClass = Lookup(equipslot.c_str(), SLOT_CLASSES, 19, 1, slotClass);
    originKind = Lookup(origin.c_str(), ORIGINS, 6, 1, originKind);
    // Kinds 0 to 5 come from the table; 6, one past its end, stands for an empty text. An unknown
    // text keeps the previous kind.
    animKind = animType.IsEmpty() ? 6 : Lookup(animType, ANIM_KINDS, animKind);
    // Exactly the placeholder name means no skeleton.
    hasSkeleton = !skeleton.IsEmpty() && !(skeleton == "tactical/anims/no_skel.txt");
    // An empty helper name gets a default palm name, so later users find a name in both fields.
    if (rightHandHelper.IsEmpty())
        rightHandHelper = "parent_palm_right";
    if (leftHandHelper.IsEmpty())
        leftHandHelper = "parent_palm_left";
    abilityIndex = itemsvc::FindAbilityIndex(useAbilityName.c_str());
    itemsvc::TranslateNumbered(nameText, id, "NAME", "Equipment");
    itemsvc::TranslateNumbered(shortDescriptionText, id, "SHORT_DESCRIPTION", "Equipment");
    itemsvc::TranslateNumbered(shortNameText, id, "SHORT_NAME", "Equipment");
    // Needs the category resolved above. An unknown sortcode on a fresh record also lands here,
    // because category starts at 19. The flag is only cleared here; nothing in this method sets it
    // back to true.
    if (category == 19 || useTech == "Unusable handling")
        usable = false;
    // The game state starts from the configured time, and SetTime can change it later without
    // touching the configuration value.
    currentTime = time;
    // Models depend on this setting, whereas the parts load their particle groups without asking
    // it.
    if (itemsvc::LoadAllResources()) {
        modelHandle = LoadSharedModel(model.c_str());
        ifaceModelHandle = LoadSharedModel(ifaceModel.c_str());
    }
}

void Equipment::ReleaseParts()
{
    prerequisity.reset();
    armour.reset();
    firearm.reset();
    receptacle.reset();
    addon.reset();
    autonom.reset();
    ammo.reset();
    upgrade.reset();
    thrown.reset();
    // Other records may share this part and still need its particle groups, so they are emptied
    // only when this record is the last holder.
    if (ranged && ranged.use_count() == 1)
        ranged->ReleaseParticles();
    ranged.reset();
    rangeImprover.reset();
    mode.reset();
    selfammo.reset();
    modelHandle.reset();
    ifaceModelHandle.reset();
}

// ---- manufacture progress -------------------------------------------------------------------

namespace {

// The two constants belong together: a day has 1440 minutes, and 1440 * 504 = 725760.
constexpr float WORK_PER_DAY = 725760.0f;
constexpr int WORK_PER_MINUTE = 504;

// Truncation toward zero, held inside the int range so that a huge or broken figure cannot
// overflow.
int TruncToInt(float value)
{
    // Only a NaN differs from itself. It must be caught first, since both range tests below are
    // false for it and the cast would be undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31; the next float up no longer fits an int.
    if (value >= 2147483520.0f)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int literal.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(value);
}

}   // namespace

// Two days give a totalCost of 1451520 units. Progress already made is kept, so a changed time
// alters what is left rather than restarting the work.
void Equipment::SetTime(float days)
{
    currentTime = days;
    totalCost = TruncToInt(days * WORK_PER_DAY);
    RecomputeRemaining();
}

void Equipment::SetTimeDivider(float divider)
{
    timeDivider = divider;
    RecomputeRemaining();
}

void Equipment::RecomputeRemaining()
{
    constructionSpeed = TruncToInt(timeDivider * float(WORK_PER_MINUTE));
    // Without speed the work never ends; the remaining time stays as it was rather than divide
    // by zero.
    if (constructionSpeed <= 0)
        return;
    // Whole steps of one minute, subtracted in 64 bits so that extreme values cannot overflow.
    // With totalCost 725760, no progress and divider 2, the speed is 1008, which gives 720 steps.
    long long steps = ((long long)totalCost - progress) / constructionSpeed;
    // The factor is 1/1440, minutes to days: 720 steps become 0.5 days.
    remainingDays = float(steps) * 0.00069444446f;
}

bool Equipment::AdvanceProduction()
{
    // Work that was already complete returns false, so the completing step reports true once and
    // callers can react to it a single time.
    if (progress >= totalCost)
        return false;
    // The work only grows while it runs.
    if (inConstruction && !onHold) {
        // Added in 64 bits and capped at totalCost: with 300 units left and a speed of 504,
        // progress stops exactly at totalCost.
        long long next = (long long)progress + constructionSpeed;
        progress = next > totalCost ? totalCost : int(next);
    }
    // Also runs while the work is on hold, so the remaining days follow the current divider.
    RecomputeRemaining();
    return progress >= totalCost;
}

float Equipment::GetRemainingDays() const
{
    // remainingDays can be out of date when the speed is 0, so completion is judged by progress
    // instead.
    return progress < totalCost ? remainingDays : 0.0f;
}

void Equipment::ResetProduction()
{
    progress = 0;
    queued = false;
    Hold();
}

float Armours::MeanProtection(int damageClass) const
{
    // The engine's count is capped, so damage types from the fourteenth on do not enter the mean.
    int types = itemsvc::GetDamageTypeCount();
    if (types > 13)
        types = 13;
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < types; ++i) {
        if (itemsvc::GetDamageClass(i) != damageClass)
            continue;
        // A type without a stored value adds 0 but is still counted: 30 for one matching type and
        // nothing stored for another give a mean of 15.
        sum += size_t(i) < protection.size() ? protection[size_t(i)] : 0.0f;
        ++count;
    }
    return count ? sum / float(count) : 0.0f;
}

// The bound of 24 equals the number of keys. Categories 24 and 25, "Mutant" and "Starghost", have
// no key here and leave text untouched.
void CategoryTextKey(int category, olk::CAString& text)
{
    static const char* const KEYS[] = {
        "ID_AMMO", "ID_CAMOUFLAGE", "ID_CULTIST", "ID_DETECTION", "ID_DRON", "ID_DRUGS",
        "ID_ENERGY", "ID_EQUIP_ARMOUR", "ID_EQUIP_DRON", "ID_EQUIP_IMPLANT", "ID_EQUIP_MINE",
        "ID_EQUIP_MISSILE", "ID_EQUIP_WEAPON", "ID_EXPLOSIVE", "ID_FIREARM", "ID_HUMAN_DRESS",
        "ID_IMPLANT", "ID_MECH", "ID_NMS", "ID_NONE", "ID_OTHER", "ID_PSIDRESS", "ID_RETICULAN",
        "ID_WARGOT"};
    if (category >= 0 && category < 24)
        text = KEYS[category];
}

int ModeKindOf(const SubMode& mode)
{
    int kind = itemsvc::FindModeKind(mode.index);
    // Both a negative result and one past the last kind fall back to 1, so callers can rely on 0
    // to 14.
    return kind >= 0 && kind < 15 ? kind : 1;
}

// ---- manufacture lists ----------------------------------------------------------------------

namespace {

// -1, 0 or 1 by UTF-16 code units; a prefix comes first.
int CompareTexts(const olk::CLocString& a, const olk::CLocString& b)
{
    const olk::CWString& x = a.GetText();
    const olk::CWString& y = b.GetText();
    std::u16string_view left(x.GetBuffer() ? x.GetBuffer() : u"", size_t(x.GetLength()));
    std::u16string_view right(y.GetBuffer() ? y.GetBuffer() : u"", size_t(y.GetLength()));
    // Plain code unit order, without regard to case or language: "Z" sorts before "a".
    int result = left.compare(right);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int CompareFlags(bool a, bool b)
{
    // False sorts before true, so records that are not queued come ahead of queued ones.
    return a == b ? 0 : (a ? 1 : -1);
}

int CompareFloats(float a, float b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Hundredths of a day, truncated: 1.234 and 1.239 days both give 123 and count as equal.
int DaysKey(const Equipment& e)
{
    return TruncToInt(e.GetRemainingDays() * 100.0f);
}

}   // namespace

bool EquipmentOrder::Before(const Equipment& a, const Equipment& b) const
{
    // Keys run from most to least important, and the first that is not 0 decides. Equal names and
    // texts with differing queue flags, for instance, are settled by the flag.
    int keys[4] = {};
    switch (sortKind) {
    case 0:
        keys[0] = CompareTexts(a.extraText, b.extraText);
        keys[1] = CompareTexts(a.nameText, b.nameText);
        keys[2] = CompareFlags(a.queued, b.queued);
        keys[3] = CompareFloats(a.GetRemainingDays(), b.GetRemainingDays());
        break;
    case 1:
        keys[0] = CompareTexts(a.nameText, b.nameText);
        keys[1] = CompareTexts(a.extraText, b.extraText);
        keys[2] = CompareFlags(a.queued, b.queued);
        keys[3] = CompareFloats(a.GetRemainingDays(), b.GetRemainingDays());
        break;
    case 2:
        keys[0] = CompareFlags(a.queued, b.queued);
        keys[1] = CompareTexts(a.nameText, b.nameText);
        keys[2] = CompareTexts(a.extraText, b.extraText);
        keys[3] = CompareFloats(a.GetRemainingDays(), b.GetRemainingDays());
        break;
    // Days lead here, in whole hundredths, so that records with nearly equal times fall back to
    // name order instead of being split by tiny differences.
    case 3: {
        int x = DaysKey(a), y = DaysKey(b);
        keys[0] = x < y ? -1 : x > y ? 1 : 0;
        keys[1] = CompareTexts(a.nameText, b.nameText);
        keys[2] = CompareTexts(a.extraText, b.extraText);
        keys[3] = CompareFlags(a.queued, b.queued);
        break;
    }
    // With an unknown sort kind no record comes before another.
    default:
        return false;
    }
    for (int key : keys)
        if (key != 0)
            return key < 0;
    // Equal records give false in both directions, which keeps this a strict order as sorting
    // functions require.
    return false;
}

// Gives true for equal records, unlike Before, so it does not suit algorithms that need a strict
// order. Equality uses hundredths of a day under every sort kind: two otherwise equal records with
// 1.239 and 1.231 days pass in either direction, even where Before compares the exact floats.
bool EquipmentOrder::NotAfter(const Equipment& a, const Equipment& b) const
{
    if (CompareTexts(a.nameText, b.nameText) == 0 && CompareTexts(a.extraText, b.extraText) == 0 &&
        a.queued == b.queued && DaysKey(a) == DaysKey(b))
        return true;
    return Before(a, b);
}

bool ItemFilter::Matches(const CItem* item) const
{
    const Equipment* record = item ? item->GetRecord() : nullptr;
    // An item without a record fails even when no check is switched on; with a record and no
    // checks, the filter accepts it.
    if (!record)
        return false;
    if (checkIndex && record->tableIndex != tableIndex)
        return false;
    if (checkSlotClass && record->slotClass != slotClass)
        return false;
    if (checkCategory && record->category != category)
        return false;
    // Compares the presence of the thrown part with the wanted flag, so thrown = false selects
    // items that lack the part.
    if (checkThrown && (record->thrown != nullptr) != thrown)
        return false;
    // The name is compared with the item's own definitionName, not with the name in its record.
    return !checkName || item->definitionName == name.c_str();
}
