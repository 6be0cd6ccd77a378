#pragma once

// An item instance: a piece of equipment of one Equipment definition, with what varies from item
// to item (identifiers, grid size, shown name, rounds, the item loaded into it, the items attached
// to it, the current use mode, its sound emitters). Everything fixed comes from the record, which
// is shared and never owned. The state of each optional part of the record lives in a part object
// inside the item; the parts compute the figures combat needs from the record.
//
// The item owns its loaded item, its attached items, its display text, its animation subject and
// planner, and one reference of each of its two emitters; copies are deep and share the emitters
// by reference. After a load the item finds its record again by name (Relink); a name no record
// carries is reported and leaves the item without a record. Main thread.

#include "game/tact/scene/CSoundEffect.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class BasicModelBase;
class BasicSkeleton;
class CItem;
class CMDSStream;
class CSceneObject;
class Equipment;
class IItemAnimPlanner;
class IItemAnimSubject;
class Influencer;
class SceneNode;
class Melee;
class SubMode;
struct SFalloff;
class CItemFirearm;
std::unique_ptr<CItem> FindAmmoReceptacle(CItemFirearm& firearm, std::unique_ptr<CItem> ammo);

// The links every part keeps: the item's record and the item that owns the part (neither owned).
class CItemPart
{
public:
    Equipment* GetRecord() const { return m_record; }
    CItem* GetOwner() const { return m_owner; }
    void SetRecord(Equipment* record) { m_record = record; }
    void SetOwner(CItem* owner) { m_owner = owner; }

protected:
    Equipment* m_record = nullptr;
    CItem* m_owner = nullptr;
};

// Rounds left and pieces in the pack. Record "ItemAmmo".
class CItemAmmoState : public CItemPart
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int GetCaliber() const;
    int GetAmmoSoundType() const;
    bool IsOnePiece() const;
    int GetQuantity() const;
    int GetFullRounds() const;        // onePiece ? quantity x pieceCount : quantity
    int GetAllPiecesRounds() const;   // quantity x pieceCount
    int GetDisplayCount() const;      // onePiece ? pieceCount : rounds
    int GetPieceCount() const;
    int TakeRounds(int count);        // takes min(count, rounds); returns that number
    int ClampToRounds(int count) const;
    int TakeAllRounds();
    // The record's explosion sound at position (three floats) on its own emitters, volume 1.0.
    void PlayExplosionSound(const float* position);
    void MergeFrom(const CItemAmmoState& other);   // one piece more, the other's rounds added
    // Appends new one-piece copies of the owner that share its rounds out (owned by the list).
    void SplitIntoPieces(std::vector<std::unique_ptr<CItem>>& list) const;

    int rounds = 0;
    int pieceCount = 1;
};

// The item loaded into this one (ammunition in a firearm), owned. Record "ItemFirearm".
class CItemFirearm : public CItemPart
{
public:
    CItemFirearm() = default;
    CItemFirearm(const CItemFirearm& other);
    CItemFirearm& operator=(const CItemFirearm& other);
    ~CItemFirearm();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int GetCaliber() const;    // -1 without a Firearm part
    int GetCapacity() const;   // 0 without a Firearm part
    bool Accepts(const CItem* ammo, bool ownOnly) const;
    int GetRounds() const;      // shots' worth of rounds loaded
    int GetMaxRounds() const;   // 1 when nothing is loaded
    float GetLoadedWeight() const;
    int GetReloadTicks() const;
    int GetTotalLoadedPieces() const;
    std::unique_ptr<CItem> TakeLoaded();
    int TakeRounds(int count);                 // -1 when the loaded item is no ammunition
    int RoundsForNextUse(bool fillWhenShort);  // -1 when the loaded item is no ammunition
    // Loads ammo here or into an attached firearm that accepts it. Returns what the caller keeps:
    // ammo itself when nothing took it, a leftover or displaced item, or null.
    std::unique_ptr<CItem> Load(std::unique_ptr<CItem> ammo);
    bool UnloadAllToList(std::vector<std::unique_ptr<CItem>>& list);
    void Relink();
    // The record's reload sound at position on the loaded item's emitter (made when it has none).
    void PlayReloadSound(const float* position);

    std::unique_ptr<CItem> loadedAmmo;

private:
    friend std::unique_ptr<CItem> FindAmmoReceptacle(CItemFirearm& firearm, std::unique_ptr<CItem> ammo);
    float Consumption() const;   // rounds one shot takes from one-piece ammunition
    std::unique_ptr<CItem> LoadOnePiece(std::unique_ptr<CItem> ammo);
    std::unique_ptr<CItem> LoadOntoLoaded(std::unique_ptr<CItem> ammo);
    std::unique_ptr<CItem> LoadReplace(std::unique_ptr<CItem> ammo);
};

// Charge of self-charging ammunition: full whenever the record is set.
class CItemSelfammo : public CItemPart
{
public:
    int GetCapacity() const;
    int TakeCharge(int count);   // takes min(count, charge); returns that number
    void PlayExplosionSound(const float* position);   // as the ammunition's

    int charge = 0;
};

// The figures of one mode of use: the Influencer of the SubMode at modeIndex of the record.
class CItemWeapon : public CItemPart
{
public:
    const SubMode* GetSubMode() const;        // null outside the record's modes
    const Influencer* GetInfluencer() const;  // null when the mode has none
    bool IsAuto() const;
    int GetAreaKind(bool noChain) const;
    int GetDamageKind() const;
    int GetEffect(bool noChain) const;
    int GetAttributeKind() const;
    int GetDetectionKind() const;
    int GetWeaponClass() const;
    int GetStanceKind() const;
    int GetUsageKind() const;
    int GetRoundsPerUse() const;
    // The mode's particle groups, loaded with the record (not owned); null when it names none.
    BasicModelBase* GetUseParticle() const;
    BasicModelBase* GetAimParticle() const;
    BasicModelBase* GetImpactParticle(bool noChain) const;
    int GetUseTicks(bool noChain) const;
    int GetPellets() const;
    float GetStrength(bool noModifiers) const;
    float GetNoise(bool noModifiers) const;
    float GetLight(bool noModifiers) const;
    float GetInfra(bool noModifiers) const;
    float GetRadiusPercent(bool noModifiers) const;
    float GetFalloffDecay() const;
    float GetFalloffScale(float decay) const;
    // The blast radius (x 100) of the owner's current fire mode (this part's own mode when the owner
    // has none); with raw the mode's own value, else improved by the attached improvers and the
    // loaded item. Slow projectiles and hit-chance previews take it as their area radius.
    float GetImprovedPercentStat(bool raw) const;
    // The weapon part of the eligible loaded item: something with its own effect is loaded into
    // the owner's firearm. Null when there is none.
    const CItemWeapon* EligibleLoaded() const;
    // The mode's use sound at position on the owner's emitter (made when it has none), at the
    // mode's volume less a random part of its deviation; nothing when all copies of the sound
    // still play.
    void PlayUseSound(const float* position);

    int modeIndex = 0;
    CSoundSet useSounds{5};   // the mode's use sound and its copies; empty in a copy of the part

private:
    float ChainedFigure(float Influencer::*field, bool noModifiers) const;
    const CItemWeapon* ChainEnd() const;
};

// Figures of a ranged weapon, improved by attached range improvers and the loaded item's.
class CItemRangedStats : public CItemPart
{
public:
    float GetRangePercent(bool noModifiers) const;
    float GetAccuracyPercent(bool noModifiers) const;
    float GetRecoil(bool noModifiers) const;
    // The improved range in world units (the range percentage: a range value of 1 reaches 100).
    float GetRange() const { return GetRangePercent(false); }
    int GetAimTicks() const;
    int GetLongshotTicks() const;
    int GetTypeKind() const;
    // The Ranged part's particle groups (not owned); null when it names none.
    BasicModelBase* GetFlightParticle() const;
    BasicModelBase* GetTrailParticle() const;
    float GetFalloffDecay() const;
    float GetFalloffScale(float decay) const;

private:
    template <class Apply>
    void ForEachImprover(Apply apply) const;
};

// The recoil figure is kept with the other ranged figures (GetRecoil).
using CItemRecoilStats = CItemRangedStats;

// The factors a range improver (a scope, or ammunition) applies to a ranged weapon: the fields of
// its record's RangeImprover part; 0 without one.
class CItemRangeImprover : public CItemPart
{
public:
    float GetRange() const;
    float GetAccuracy() const;
    float GetRecoil() const;
};

class CItemThrown : public CItemPart
{
public:
    float GetThrowRangePercent() const;
    int GetThrowSoundType() const;
};

class CItemArmour : public CItemPart
{
public:
    float GetProtection(int damageType) const;
    float GetClassProtection(int damageClass) const;
    int GetSoundMaterialKind() const;
};

// The attachment test of an add-on.
class CItemAddon : public CItemPart
{
public:
    bool Accepts(int positionType) const;   // the Addon part lists the position type
};

// The attached items, one position per attachment point of the record, owned; null where nothing
// is attached. Record "ItemReceptacle".
class CItemList : public CItemPart
{
public:
    CItemList() = default;
    CItemList(const CItemList& other);
    CItemList& operator=(const CItemList& other);
    ~CItemList();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void DeleteAll();
    void CopyFrom(const CItemList& other);
    void ResetPositions();
    int GetCount() const { return int(items.size()); }
    CItem* GetAt(int index) const;   // null for an empty position or one out of range
    bool IsEmptyAt(int index) const { return GetAt(index) == nullptr; }
    bool HasAny() const;
    int GetPositionType(int index) const;   // -1 without a Receptacle part or out of range
    olk::CAString GetReceptacleName() const;
    int FindPositionByTypeName(const char* name) const;   // -1 when none
    bool CanAttachAt(int index, const CItem* item) const;
    // The previous item of the position, or null. For an index out of range nothing changes
    // and item itself comes back.
    std::unique_ptr<CItem> ReplaceAt(int index, std::unique_ptr<CItem> item);
    std::unique_ptr<CItem> DetachAt(int index);
    float GetWeight() const;
    void RelinkAll();
    void Resort();

    std::vector<std::unique_ptr<CItem>> items;

private:
    void OwnerChanged();
};

// The three links that a use mode's entry and each of its parts keep: the record whose SubMode
// list describes the modes, the item that carries the mode out, and the SubMode's position.
class CItemModeLinks : public CItemPart
{
public:
    const SubMode* GetSubMode() const;   // null outside the record's SubMode list

    int modeIndex = 0;
};

// The melee values of a mode: its SubMode's Melee record, in ticks.
class CItemMelee : public CItemModeLinks
{
public:
    const Melee* GetMelee() const;   // null when the mode has no Melee record
    int GetTimeTicks() const;        // 0 without a Melee record
    int GetLongshotTicks() const;
    int GetSnapshotTicks() const;
    int GetSoundType() const;        // 14 without a Melee record
};

// One use mode of an item: a SubMode of the record of the item that provides it (the item itself
// or one attached to it), with the parts that read the mode's values. The links are set through
// the setters, which hand each value on to the four parts; the list of modes sets the item, then
// the record, then the index. A position outside the record's SubMode list (a saved mode list may
// name one) reads as a single shot that needs no ammunition, without melee or influencer.
class CItemModeEntry
{
public:
    void SetItemLink(CItem* performer);
    void SetRecordLink(Equipment* modeRecord);
    void SetIndexLink(int index);

    const SubMode* GetSubMode() const;
    int GetKind() const;                       // the Mode-table kind, 0..14
    const CItemWeapon* GetWeapon() const;      // null when the SubMode has no Influencer
    const CItemWeapon& GetStats() const { return weapon; }
    const CItemMelee& GetMeleePart() const { return melee; }   // ask HasMelee first
    int GetKindKey() const;        // the SubMode's index key; -1 outside the list
    int GetKindIndex() const;      // the fire-mode kind 0..14 of the key; 1 when no kind has it
    const char* GetIconFile() const;   // the kind's button model; null for kinds 0, 13 and 14
    int GetAmmoUsage() const;      // 0 Prov, 1 Req, 2 No, 3 Self
    bool HasInfluencer() const;
    bool HasMelee() const;
    int GetMeleeTimeTicks() const { return melee.GetTimeTicks(); }
    int GetMeleeLongshotTicks() const { return melee.GetLongshotTicks(); }
    int GetMeleeSnapshotTicks() const { return melee.GetSnapshotTicks(); }
    int GetMeleeSoundType() const { return melee.GetSoundType(); }

    Equipment* record = nullptr;   // not owned
    CItem* item = nullptr;         // the item that provides the mode; not owned
    int subModeIndex = 0;
    CItemModeLinks firstPart;
    CItemWeapon weapon;
    CItemMelee melee;
    CItemModeLinks fourthPart;
};

// The use modes of an item: its own modes followed by those of its attached items. Record
// "ItemModes".
class CItemModes : public CItemPart
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int GetCount() const { return int(entries.size()); }
    const CItemModeEntry* GetMode(int index) const;   // null out of range
    const CItemModeEntry* GetCurrentMode() const;
    int Rebuild();
    void SelectMode(int index);
    void SelectModeFromOwner(int index);
    void NextMode();

    std::vector<CItemModeEntry> entries;
    int firstIndex = 0;
    int currentMode = 0;

private:
    void AppendOwnModes(std::vector<CItemModeEntry>& list);
};

// The holder of an item's loaded ammunition (its Firearm part): the rounds and the capacity of
// what is loaded and what it accepts. An item without a Firearm part has an empty holder.
class CItemAmmoCounter
{
public:
    explicit CItemAmmoCounter(const CItemFirearm* firearm = nullptr) : m_firearm(firearm) {}
    const CItem* GetLoaded() const;   // null without a load
    int GetRounds() const;            // 0 without a load
    int GetCapacity() const;          // 1 without a load
    // Ammunition of the holder's calibre; without strict also through the firearms fitted to it.
    bool Accepts(const CItem* item, bool strict) const;

private:
    const CItemFirearm* m_firearm = nullptr;
};

// The fall-off of an effect with distance (distances and radii x 100).
struct SFalloff
{
    float scale = 0.0f;
    float decay = 0.0f;
    float outer = 0.0f;
    float inner = 0.0f;
};

class CItem
{
public:
    CItem();
    CItem(Equipment* record, int width, int height);
    CItem(const CItem& other);
    CItem& operator=(const CItem& other);
    virtual ~CItem();

    // Builds the item's display text into displayText.
    virtual void BuildDisplayText();

    // A new item of the record with the grid size of its Shape record and the next run-time tag
    // (1,005,000 upward, never saved); null without a record.
    static std::unique_ptr<CItem> CreateItem(Equipment* record);
    static std::unique_ptr<CItem> CreateItemByName(const char* name);
    static void ResetCreatedTags();   // the next CreateItem gets 1,005,000 again

    // Record "Item": the state content only; the parts are always given lsmState.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void PrepareSave(int mask);   // with exactly lsmState: the shown name as base64
    void AfterLoad(int mask);     // the shown name back, and the record found by name
    void BeforeSave(int mask) { PrepareSave(mask); }

    Equipment* GetRecord() const { return definition; }
    int GetRecordId() const;     // -1 without a record
    int GetTableIndex() const;   // -1 without a record
    bool IsAmmo() const;
    bool IsFirearm() const;
    bool IsSelfammo() const;
    bool IsReceptacle() const;
    bool IsArmour() const;
    bool IsAddon() const;
    bool IsThrown() const;
    bool IsRanged() const;
    bool IsRangeImprover() const;
    CItemAmmoState& GetAmmoState() { return ammoState; }
    const CItemAmmoState& GetAmmoState() const { return ammoState; }
    CItemFirearm& GetFirearm() { return firearm; }
    const CItemFirearm& GetFirearm() const { return firearm; }
    CItemSelfammo& GetSelfammo() { return selfammo; }
    const CItemSelfammo& GetSelfammo() const { return selfammo; }
    CItemList& GetAttachments() { return attachments; }
    const CItemList& GetAttachments() const { return attachments; }
    const CItemArmour& GetArmour() const { return armour; }
    const CItemAddon& GetAddonPart() const { return addon; }
    const CItemThrown& GetThrown() const { return thrown; }
    const CItemRangedStats& GetRanged() const { return ranged; }
    const CItemRangeImprover& GetRangeImprover() const { return rangeImprover; }
    CItemModes& GetModes() { return modes; }
    const CItemModes& GetModes() const { return modes; }
    CItemWeapon& GetWeapon() { return weapon; }
    const CItemWeapon& GetWeapon() const { return weapon; }
    const olk::CLocString& GetName() const { return name; }
    olk::CAString GetCameraName() const;
    const olk::CLocString* GetRecordShortDescription() const;   // null without a record
    bool IsTwoHanded() const;
    int GetSlotClass() const;
    bool HasModes() const { return !modes.entries.empty(); }
    // Whether the mode (-1: the current one) can attack now: the item has that mode, and the
    // firearm or charge that feeds it is not empty (GetFireBlock gives 0).
    bool CanAttack(int mode) const;
    bool HasOwnEffect() const;
    bool HasAttachedItems() const;
    bool HasFirearmAnywhere() const;
    bool IsDroneBody() const;
    CItem* GetDroneChassis() const;
    bool HasDroneChassis() const { return GetDroneChassis() != nullptr; }
    CItem* GetMuzzleItem() const;
    bool IsHeavyArmour() const;
    const CItem* FindArmourOfSoundKind15() const;
    float GetWeight() const;
    CItem* GetLoadedItem() const;
    const olk::CLocString* GetShortLabel() const;   // null without a record
    const olk::CLocString& GetDisplayText();
    // The item's lazily computed data: its display text, built on first use and kept until a
    // change of the item invalidates it. Never null.
    const olk::CLocString* GetCachedData() { return &GetDisplayText(); }
    bool SameForStacking(const CItem& other) const;
    bool SameForStore(const CItem& other, bool deep) const;
    bool SameModeKinds(const CItem* other) const;
    bool HasSameModeKinds(const CItem* other) const { return SameModeKinds(other); }
    // Two items one soldier may fire together from both hands: both exist, are of the same type,
    // have the same mode kinds and their current modes may fire together.
    static bool IsDualWieldPair(const CItem* a, const CItem* b);
    // The number of the item's Equipment record: equal numbers, the same type of item (-1 without).
    int GetEquipmentInt404() const { return GetRecordId(); }
    CItemAmmoCounter GetLoadedHolder() const;
    int GetModelSignature() const;   // change detection only
    std::vector<int> CollectRequiredAbilities() const;

    void SetTemplate(Equipment* record);
    bool Relink();   // false when no record carries the item's record name (reported)
    void SetMarkFlagAll(bool value);
    bool CanLoad(const CItem& ammo) const;
    std::unique_ptr<CItem> Load(std::unique_ptr<CItem> ammo);
    std::unique_ptr<CItem> Unload();
    void RefillLoadedAmmo();
    // New tags for the loaded item and every attached item (recursively) from the item services'
    // id counter; the item's own tag stays.
    void RestampTags();
    void CapLoadedRounds();
    void ResetName();
    void ResetNamesOfContents();
    void ResetAttachedNames();
    void SortAttachments();
    void SelectDefaultWeaponMode();
    void InvalidateDisplayText() { displayText.reset(); }
    void CreateEmitter();
    void ReleaseEmitters();
    void CreateAnimSubject();
    void DestroyAnimSubject();
    void SetAnimState(int state, bool force);
    // Adds the item's model under parent (at its helper parentHelper when it has one) and, at their
    // hard points' helpers, the models of the attached items. subRace -1 means none; an armour of a
    // sub-race shows that sub-race's model. With replacementModel (not owned; the nodes take a
    // reference) every node made is bound to that animated model instead of its own, so that the
    // item follows a character's skeleton. Null without a scene, without a record, for a record
    // without a model file, or when the model does not load. The nodes are the scene's.
    SceneNode* CreateModel(CSceneObject* scene, SceneNode* parent, const char* parentHelper,
                           bool useInterfaceModel, int subRace, int variant, bool rememberNode,
                           int renderFlags, BasicSkeleton* replacementModel = nullptr);

    bool markFlag = true;
    int storeItemId = 0;
    int tagId = 0;
    int width = 0;
    int height = 0;
    olk::CLocString name;
    olk::CAString nameTextCopy;     // base64 of the shown name, as written
    int emitter = 0;
    int secondEmitter = 0;
    std::unique_ptr<olk::CLocString> displayText;
    std::unique_ptr<IItemAnimSubject> animSubject;
    std::unique_ptr<IItemAnimPlanner> animPlanner;
    int animState = 0;
    SceneNode* modelNode = nullptr;    // not owned
    SceneNode* groundNode = nullptr;   // not owned
    Equipment* definition = nullptr;   // a row of the configuration's Equipment table
    olk::CAString definitionName;      // the record's name, the saved reference to it
    CItemAmmoState ammoState;
    CItemFirearm firearm;
    CItemSelfammo selfammo;
    CItemList attachments;
    CItemArmour armour;
    CItemAddon addon;
    CItemThrown thrown;
    CItemRangedStats ranged;
    CItemRangeImprover rangeImprover;
    CItemModes modes;
    CItemWeapon weapon;
    olk::CLocString tooltip;
    int cacheCounter = 0;

private:
    void LinkParts();   // every part's record and owner links
    void CopyStateFrom(const CItem& other);
    void ShareEmittersOf(const CItem& other);
};

// ---- figures of items for the tactical layer (mode -1 means the current mode) ----------------

int GetProjectileKind(const CItem& item);
int ConsumeAmmo(CItem& item, int count);
int ShotsAvailable(CItem& item, bool fillWhenShort);
int GetItemShotTicks(const CItem& item, int shotKind, int mode);
int GetCurrentShotTicks(const CItem& item, int shotKind);
int GetItemAimTicks(const CItem& item, int shotKind, int mode);
int GetCurrentAimTicks(const CItem& item, int shotKind);
int GetFireBlock(const CItem& item, int mode);   // 0 ready, 1 no ammunition, 2 no modes, 3 bad mode
bool CanFire(const CItem& item);
const CItemWeapon* GetModeWeapon(const CItem& item, int mode);
const CItemWeapon* GetCurrentWeapon(const CItem& item);
bool ModeHasEffectSetA(const CItem& item, int mode);
bool ModeHasEffectSetB(const CItem& item, int mode);
bool ModeHasEffectSetC(const CItem& item, int mode);
bool CanFireTogether(const CItem* first, const CItem* second);
int GetItemUsedSkill(const CItem& item, int mode);   // 15 for none
bool UsesEffectRadius(const CItem& item, int mode);
bool CurrentUsesEffectRadius(const CItem& item);
void GetFalloff(const CItem& item, int mode, SFalloff& out);
void GetCurrentFalloff(const CItem& item, SFalloff& out);
// The reach of a thrown item: its range value x 100 (0 without a Thrown part).
float GetThrowRange(const CItemThrown& thrown);
// Whether the use of the current fire mode ends in an explosion: a blast mode (use kind 7), a
// thrown item, or a ranged weapon firing grenades or rockets (projectile kinds 2 and 3).
bool ModeExplodes(const CItem& item);
std::unique_ptr<CItem> FindAmmoReceptacle(CItemFirearm& firearm, std::unique_ptr<CItem> ammo);
