#pragma once

// Equipment definitions: one Equipment record describes a kind of item (names, slot, category,
// costs, models) and carries optional parts that make it a firearm, ammunition, armour, a container,
// a thrown or ranged weapon and so on. The configuration database reads them from
// "Strategic/Configs/StratGame/Equipment/Equipment.txt" (record "SubEquipment" in "ListOfEquipment");
// a manufacture entry keeps its own record with the construction state only.
//
// Parts are shared: copies of a record (the table copies each row it reads; a mode entry is held by
// value) point to the same part objects, which are freed with the last holder, once. A part's
// sounds, particle groups and models go back to the engine the same way. Texts are turned into
// numbers by ResolveAfterLoad after a template load, and influencers turn theirs back before a save.
// Main thread.

#include "game/globe/bases/CConstructable.h"
#include "game/tact/scene/CSoundEffect.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class BasicModelBase;
class CMDSStream;

// A particle group or a model of the engine, released through the item services with its last
// holder.
using SharedResource = std::shared_ptr<BasicModelBase>;
SharedResource LoadSharedParticle(const char* fileName);
SharedResource LoadSharedModel(const char* fileName);
// Whether a particle file names an effect: not empty and not the "not in use" placeholder
// "tactical/particles/na-use.pgrp" in any letter case.
bool IsParticleInUse(const olk::CAString& file);

// ---- weapon parts ---------------------------------------------------------------------------

class Firearm
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    int caliber = -1;       // ammunition fits when its caliber is equal
    int capacity = -1;
    int reloadTime = -1;
    CSoundEffect reloadSound;
    float consumption = 1.0f;
};

class Selfammo
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    int capacity = 0;
    bool recharging = false;
    CSoundEffect explosionSound;
};

class Ammo
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    int caliber = -1;
    int speed = -1;
    olk::CAString onepiece;
    bool onePiece = false;    // "onepiece" is exactly "T"
    int quantity = -1;
    olk::CAString soundTypeText;
    CSoundEffect explosionSound;
    int soundType = 14;       // "None"
};

class Thrown
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    float range = 0.0f;
    float mass = 0.0f;
    float longshot = 0.0f;
    float snapshot = 0.0f;
    olk::CAString soundTypeText;
    int soundType = 14;
};

class Ranged
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);
    void ReleaseParticles();

    float range = 0.0f;
    float accuracy = 0.0f;
    float time = 0.0f;
    float recoil = 0.0f;
    float power = 0.0f;
    float snapshot = 0.0f;
    float longshot = 0.0f;
    olk::CAString type;
    int projectileKind = 0;   // 1 Gun, 2 Grenade, 3 Rocket
    olk::CAString detection;
    int detectionKind = 0;
    bool propelled = false;
    olk::CAString flightParticleFile;
    olk::CAString trailParticleFile;
    SharedResource flightParticle;
    SharedResource trailParticle;
};

class RangeImprover
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    float range = 0.0f;
    float accuracy = 0.0f;
    float recoil = 0.0f;
    float power = 0.0f;
    olk::CAString detection;
    int detectionKind = 0;
};

// ---- protection, container and list parts ----------------------------------------------------

class Armours
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The mean protection over the first 13 damage types whose damage class is damageClass; 0
    // when none of them has that class.
    float MeanProtection(int damageClass) const;

    bool backpack = false;
    olk::CAString soundMaterialName;
    std::vector<float> protection;   // one value per damage type, in the DmgType table's order
    int soundMaterial = -1;          // set when the configuration database links its tables
    int soundMaterialKind = 16;
};

class Recepts
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    olk::CAString inventoryPanel;
    std::vector<int> receptPoints;
};

class Addons
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<int> addonPoints;
};

class Upgrades
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<int> upgrades;
};

class Autonom
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    olk::CAString activation;
    int activationKind = 0;   // 1 Contact, 2 None
};

class SubPrerequisity
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int index = -1;
};

class Preqs
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SubPrerequisity> entries;
};

// ---- fire modes and effect templates ---------------------------------------------------------

class Melee
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    float time = 0.0f;
    float longshot = 0.0f;
    float snapshot = 0.0f;
    olk::CAString soundTypeText;
    int soundType = 14;
};

class Vehicle
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool isCarrier = false;
};

class Guided
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    olk::CAString guideType;
    int maxRange = -1;
};

// The effect of a mode. A copy shares the sound and particle handles with its source.
class Influencer
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);   // seven numbers from their texts, sound, particle groups
    void NamesBeforeSave();            // the seven numbers back into their texts
    void ReleaseResources();

    bool isAuto = false;
    olk::CAString area;
    int areaKind = 0;          // effect target
    olk::CAString damage;
    int damageKind = 0;
    int effect = 0;
    float time = 0.0f;
    float strength = 0.0f;
    float radius = 0.0f;
    int pellets = -1;
    olk::CAString skill;
    int attributeKind = 0;
    olk::CAString isdamage;    // read and written, never mapped
    olk::CAString detection;
    int detectionKind = 0;
    int rounds = -1;
    float noise = -1.0f;
    float light = -1.0f;
    float infra = 0.0f;
    olk::CAString stance;
    int stanceKind = 0;
    olk::CAString animation;
    int usageKind = 0;
    olk::CAString weaponClassText;   // key "class"
    int weaponClass = 0;
    olk::CAString useParticleFile;
    olk::CAString aimParticleFile;
    olk::CAString impactParticleFile;
    olk::CAString useSoundFile;
    SharedResource useParticle;
    SharedResource aimParticle;
    SharedResource impactParticle;
    int soundVolume = 0;
    int volumeDeviation = 0;
    std::shared_ptr<const int> useSound;   // released through the item services
};

// A mode entry. Copies share the four parts.
class SubMode
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void ResolveAfterLoad(int mask);

    int index = -1;
    olk::CAString isammo;
    int ammoProvision = 2;   // 0 Prov, 1 Req, 2 No, 3 Self
    std::shared_ptr<Melee> melee;
    std::shared_ptr<Vehicle> vehicle;
    std::shared_ptr<Guided> guided;
    std::shared_ptr<Influencer> influencer;
};

class Modes
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SubMode> entries;
};

// ---- the definition ---------------------------------------------------------------------------

class Equipment : public CConstructable
{
public:
    // Record "SubEquipment": the opening and closing lines under any mask, the template keys
    // under lsmTemplate, the construction state under lsmState.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // Numbers, texts and models from the texts read; only with exactly the template content.
    void ResolveAfterLoad(int mask);
    // Drops this record's parts and models (freed with their last holder).
    void ReleaseParts();

    // Manufacture progress, counted in units of 1/725,760 of a day (504 a game minute).
    void SetTime(float days);             // currentTime and totalCost, then RecomputeRemaining
    void SetTimeDivider(float divider);   // timeDivider, then RecomputeRemaining
    void RecomputeRemaining();
    bool AdvanceProduction();             // true when this step completed the work
    float GetRemainingDays() const;       // 0 once progress has reached totalCost
    void ResetProduction();

    int id = 0;
    olk::CAString name;
    olk::CAString equipslot;
    int slotClass = 0;
    olk::CAString sortcode;
    int category = 19;          // "None" until a template load maps sortcode
    int hitPoints = -1;
    olk::CAString building;
    float time = 0.0f;          // manufacture time of the configuration
    float weight = 0.0f;
    olk::CAString origin;
    int originKind = 0;
    int shape = -1;
    bool twoHanded = true;
    olk::CAString mfgTech;
    olk::CAString useTech;
    bool ready = false;
    bool empSensitive = false;
    int costHum = 0;
    int costCyb = 0;
    int costPsi = 0;
    int startQuant = 0;
    olk::CAString animType;
    int animKind = 6;
    olk::CAString rightHandHelper;
    olk::CAString leftHandHelper;
    olk::CAString model;
    olk::CAString ifaceModel;
    olk::CAString camera;
    olk::CAString lights;
    olk::CAString skeleton;
    bool hasSkeleton = false;
    olk::CAString glossModel;
    olk::CAString useAbilityName;
    int abilityIndex = 1;
    olk::CLocString nameText;
    olk::CLocString shortNameText;
    olk::CLocString extraText;
    olk::CLocString shortDescriptionText;
    bool usable = true;
    float currentTime = 0.0f;   // manufacture time of the game state
    float timeDivider = 1.0f;
    int tableIndex = -1;
    bool queued = false;        // stands in a factory's manufacture queue
    float remainingDays = 0.0f;
    bool produced = false;      // a manufacture run of this kind completed
    bool wasStored = false;     // an item of this kind has been in the store
    int factoryIndex = -1;
    int mfgTechIndex = -1;
    int useTechIndex = -1;

    std::shared_ptr<Preqs> prerequisity;
    std::shared_ptr<Armours> armour;
    std::shared_ptr<Firearm> firearm;
    std::shared_ptr<Selfammo> selfammo;
    std::shared_ptr<Recepts> receptacle;
    std::shared_ptr<Addons> addon;
    std::shared_ptr<Autonom> autonom;
    std::shared_ptr<Ammo> ammo;
    std::shared_ptr<Upgrades> upgrade;
    std::shared_ptr<Thrown> thrown;
    std::shared_ptr<Ranged> ranged;
    std::shared_ptr<RangeImprover> rangeImprover;
    std::shared_ptr<Modes> mode;
    SharedResource modelHandle;
    SharedResource ifaceModelHandle;
};

// Record "Equipment" of the configuration database's Equipment table: "ListOfEquipment", a record
// array of "SubEquipment" read with clear set; only with the template content (else 0).
int LoadSaveEquipmentList(int flags, CMDSStream* stream, const char* fieldName,
                          std::vector<Equipment>& rows, int mask);

// The text key of an item category 0..23 ("ID_FIREARM" for 14); other categories leave text as it
// is.
void CategoryTextKey(int category, olk::CAString& text);

// The kind of a mode of use: the position (0..14) of the mode's Mode-table index among the mode
// kinds the configuration database keeps; 1 for an index that is none of them.
int ModeKindOf(const SubMode& mode);

class CItem;

// A test on items; a check takes part only when its flag is set.
class ItemFilter
{
public:
    bool Matches(const CItem* item) const;

    bool checkIndex = false;
    int tableIndex = -1;
    bool checkName = false;
    olk::CAString name;
    bool checkSlotClass = false;
    int slotClass = 0;
    bool checkCategory = false;
    int category = 0;
    bool checkThrown = false;
    bool thrown = false;
};

// The order of Equipment records in manufacture lists, by one of four sort kinds (0..3).
class EquipmentOrder
{
public:
    explicit EquipmentOrder(int kind = 0) : sortKind(kind) {}
    bool Before(const Equipment& a, const Equipment& b) const;
    bool NotAfter(const Equipment& a, const Equipment& b) const;

    int sortKind = 0;
};

// The text <-> number tables of influencers: numbers from 1; a text that is in no table gives 0,
// a number outside its table gives null.
int ParseEffectTarget(const char* text);
const char* EffectTargetText(int value);
int ParseDamageKind(const char* text);
const char* DamageKindText(int value);
int ParseAttributeKind(const char* text);
const char* AttributeKindText(int value);
int ParseStanceKind(const char* text);
const char* StanceKindText(int value);
int ParseWeaponClass(const char* text);
const char* WeaponClassText(int value);
int ParseUsageKind(const char* text);
const char* UsageKindText(int value);
int ParseDetectionKind(const char* text);
const char* DetectionKindText(int value);
