/*
 * Builds a soldier or drone of the strategy layer from his character and the config tables, and
 * keeps his names, model parts, voice and equipment in step. Most choices start from the
 * character's race and sub-race; where an actor index is set, the actor's record overrides the
 * pick for body, head, arms and legs. Chosen parts are held both as table indices and as names, so
 * that after a load ResolveModelParts can find the indices again by name and pick anew where a
 * name is not found. Items move by unique_ptr, and one that cannot be placed goes back through
 * itemsvc::ReturnToStore. Loading needs PrepareLoad before the read and AfterLoad after it;
 * PrepareSave fills the name texts before a save.
 */
#include "game/strat/people/CStratUnit.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/strat/people/CCharacter.h"
#include "olk/CWString.h"

#include <cstring>

namespace {

constexpr int ABILITY_DUAL_WIELD = 21;

// The head kind a sub-race borrows when it has none of its own; 0 for none.
int SubstituteHeadKind(int kind)
{
    // The result is again a sub-race kind, which ChooseHead passes to a second PickHead: kind 34
    // retries as 3. Kinds 1 to 4 give 0 and so get no second try.
    switch (kind) {
    case 5: case 32: case 36: return 1;
    case 6: case 34: return 3;
    case 7: case 35: return 4;
    case 33: return 2;
    default: return 0;
    }
}

// An actor's name as a soldier wears it: the text that the Actor table's load translated
// ("Actor/%03d::NAME"; a record read before the texts were there is translated now), under the
// record's own name as key, as a troop name is kept under its record's name. A save writes that key
// and a load finds the actor by it again. A record without a text shows its key.
olk::CLocString ActorName(const CActorRecord& record)
{
    olk::CLocString name = record.nameText;
    if (name.GetText().IsEmpty())
        itemsvc::Translate(name, "Actor");
    // The assignment through the base class replaces the key and leaves the translated text alone.
    // It comes after Translate, so that call still works with the key copied from nameText.
    if (!record.name.IsEmpty())
        static_cast<olk::CAString&>(name) = record.name;
    if (name.GetText().IsEmpty())
        name.SetTextFromKey();
    return name;
}

// The search is case-sensitive, which is why callers pass two spellings of one word. A text
// without a buffer counts as containing neither.
bool Contains(const olk::CAString& text, const char* a, const char* b)
{
    const char* s = text.c_str();
    return s && (std::strstr(s, a) || std::strstr(s, b));
}

}   // namespace

CStratUnit::CStratUnit() : CStratUnit(RACE_HUMAN, 1, 0) {}

// Methods here use character without a null check, so each constructor, and whatever replaces the
// character later, has to leave a valid one in place.
CStratUnit::CStratUnit(int race, int subRace, int originSide)
    : character(std::make_unique<CCharacter>(race, subRace, originSide))
{
    humanoid = character->IsHumanoid();
}

// The nodes are the scene's: they die with it.
CStratUnit::~CStratUnit()
{
    // The view and the tactical unit are told first, while this soldier is still whole; the
    // releases of his own resources follow.
    if (linkedView)
        linkedView->ForgetUnit();
    if (tacticalUnit)
        tacticalUnit->ForgetSoldier();
    ReleaseEmitters();
    ReleaseAnimation();
    ReleaseHeadSubject();
}

// ---- identity --------------------------------------------------------------------------------

void CStratUnit::SetCost(int kind, int value)
{
    // Kinds count from 1 and the array from 0: kind 2 is stored in costs[1], which GetCosts hands
    // out as the cyborg cost. A kind outside 1 to 3 changes nothing.
    if (kind >= 1 && kind <= 3)
        costs[kind - 1] = value;
}

void CStratUnit::GetCosts(int& human, int& cyborg, int& psionic) const
{
    human = costs[0];
    cyborg = costs[1];
    psionic = costs[2];
}

bool CStratUnit::IsDrone() const
{
    return character->race == RACE_DRONE;
}

int CStratUnit::GetBodyKind() const
{
    // Humans split in two: sub-race 1 gives 0, the other human sub-races give 1. A race not listed
    // falls back to 0, the same answer as for human sub-race 1.
    switch (character->race) {
    case RACE_HUMAN: return character->subRace == 1 ? 0 : 1;
    case RACE_CYBORG: return 2;
    case RACE_PSIONIC: return 3;
    case RACE_DRONE: return 4;
    default: return 0;
    }
}

void CStratUnit::SetName(const olk::CLocString& text)
{
    // The shown text is rebuilt from the key, whatever text came in with it. The nick is copied
    // afterwards so that both show the same.
    name = text;
    name.SetTextFromKey();
    nick = name;
}

// ---- table access ----------------------------------------------------------------------------

const CSubRaceRecord* CStratUnit::SubRace() const
{
    return character->GetSubRaceRecord();
}

int CStratUnit::SubRaceKind() const
{
    return character->subRace;
}

// The character's index counts only while its sub-race record can be found; otherwise the table
// lookups that take this index receive -1.
int CStratUnit::SubRaceIndex() const
{
    return SubRace() ? character->subRaceIndex : -1;
}

const CHeadRecord* CStratUnit::HeadRecord() const
{
    return g_GameConfigDB ? g_GameConfigDB->headTable.GetAt(headIndex) : nullptr;
}

const CArmourSrRecord* CStratUnit::ArmourModelRecord(int index) const
{
    // The model lookups answer -1 for "nothing fits", and the records are indexed directly below,
    // so the range test is what turns that -1 into null.
    if (!g_GameConfigDB || index < 0 || index >= g_GameConfigDB->armourSrTable.Count())
        return nullptr;
    return &g_GameConfigDB->armourSrTable.Records()[size_t(index)];
}

// The body without worn armour: an actor's own body goes before the base armour of his character.
// An actor index without a record gives -1 and does not fall back to the character.
int CStratUnit::ArmourOfUnit() const
{
    if (actorIndex >= 0) {
        const CActorRecord* actor = g_GameConfigDB ? g_GameConfigDB->actorTable.GetAt(actorIndex) : nullptr;
        return actor ? actor->bodyIndex : -1;
    }
    return character->GetBaseArmourIndex();
}

// ---- model parts and voice -------------------------------------------------------------------

int CStratUnit::GetArmourVariant(const CItem* item) const
{
    if (!g_GameConfigDB)
        return -1;
    // An item asks for the variant of that armour on this sub-race; null asks for the bare body.
    // An item that is no armour has no variant.
    if (item) {
        if (!item->IsArmour())
            return -1;
        return g_GameConfigDB->armourSrTable.PickVariant(item->GetTableIndex(), SubRaceIndex(), false);
    }
    if (actorIndex >= 0) {
        const CActorRecord* actor = g_GameConfigDB->actorTable.GetAt(actorIndex);
        return actor ? actor->variant : -1;
    }
    return g_GameConfigDB->armourSrTable.PickVariant(character->GetBaseArmourIndex(), SubRaceIndex(), false);
}

int CStratUnit::GetArmourModelIndex(const CItem* item) const
{
    if (!g_GameConfigDB)
        return -1;
    // For the bare body the stored variant is used instead of a new pick, so
    // baseArmourSubraceVariant must be set before this is called with null. SetupModelParts and
    // ResolveModelParts both keep to that order.
    const int variant = item ? GetArmourVariant(item) : baseArmourSubraceVariant;
    if (variant == -1)
        return -1;
    const int armour = item ? item->GetTableIndex() : ArmourOfUnit();
    return g_GameConfigDB->armourSrTable.Find(armour, SubRaceIndex(), variant);
}

olk::CAString CStratUnit::GetTorsoName() const
{
    if (!inventory)
        return olk::CAString();
    // With no armour worn the item is null, and the lookup then yields the torso of the bare body.
    const CItem* worn = inventory->GetBodyArmourItem();
    const CArmourSrRecord* record = ArmourModelRecord(GetArmourModelIndex(worn));
    return record ? record->torso : olk::CAString();
}

bool CStratUnit::GetSkeletonName(olk::CAString& out) const
{
    return character->GetSkeletonName(out);
}

olk::CAString CStratUnit::GetHeadModelFile() const
{
    const CHeadRecord* record = HeadRecord();
    return record ? record->inGame : olk::CAString();
}

olk::CAString CStratUnit::GetMimicHeadFile() const
{
    const CHeadRecord* record = HeadRecord();
    return record ? record->interface : olk::CAString();
}

bool CStratUnit::GetHeadSubjectFile(olk::CAString& out) const
{
    // The out text is written only on success; on false the caller's string keeps its old content.
    const CHeadRecord* record = HeadRecord();
    if (!character->HasHead() || !record || !record->hasSkeleton)
        return false;
    out = record->skeleton;
    return true;
}

int CStratUnit::ChooseHead() const
{
    if (!g_GameConfigDB || !character->HasHead())
        return -1;
    const CHeadTable& heads = g_GameConfigDB->headTable;
    int found = -1;
    if (actorIndex >= 0) {
        const CActorRecord* actor = g_GameConfigDB->actorTable.GetAt(actorIndex);
        found = actor ? actor->headIndex : -1;
    } else {
        found = heads.PickHead(SubRaceKind(), false);
    }
    // The substitute is tried for an actor without a head as well as for a failed pick, but only
    // once a body model is known, so armourModelIndex must be settled before this runs. Sub-race
    // kind 32 without a head of its own gets one picked for kind 1.
    if (found == -1 && armourModelIndex != -1) {
        const int substitute = SubstituteHeadKind(SubRaceKind());
        if (substitute != 0)
            found = heads.PickHead(substitute, false);
    }
    return found;
}

// A keep flag means the caller has already found that index and it must not be picked again. The
// names are rewritten from the indices in either case, so that index and name describe the same
// part.
void CStratUnit::ChooseArmsAndLegs(bool keepArms, bool keepLegs)
{
    if (!g_GameConfigDB)
        return;
    const CActorRecord* actor = actorIndex >= 0 ? g_GameConfigDB->actorTable.GetAt(actorIndex) : nullptr;
    if (!keepArms) {
        if (!character->HasArms())
            armIndex = -1;
        else
            armIndex = actor ? actor->armIndex : g_GameConfigDB->armTable.PickArm(SubRaceKind());
    }
    if (!keepLegs) {
        if (!character->HasLegs())
            legIndex = -1;
        else
            legIndex = actor ? actor->legIndex : g_GameConfigDB->legTable.PickLeg(SubRaceKind());
    }
    const auto& arms = g_GameConfigDB->armTable.Records();
    const auto& legs = g_GameConfigDB->legTable.Records();
    // The index may come from an actor record, from a pick or from the caller, so it is checked
    // against the table before use; one out of range gives an empty name.
    armsName = armIndex >= 0 && armIndex < int(arms.size()) ? arms[size_t(armIndex)].name : olk::CAString();
    legsName = legIndex >= 0 && legIndex < int(legs.size()) ? legs[size_t(legIndex)].name : olk::CAString();
    // A part without a name counts as no part. Resetting the index keeps the pair consistent,
    // since ResolveModelParts reads an empty name as "not chosen yet".
    if (armsName.IsEmpty())
        armIndex = -1;
    if (legsName.IsEmpty())
        legIndex = -1;
}

void CStratUnit::SetupAppearance()
{
    SetupModelParts();
    ChooseVoice();
}

// The order matters: the body variant feeds the model index, and ChooseHead reads the model index
// to decide whether a substitute head may be tried.
void CStratUnit::SetupModelParts()
{
    humanoid = character->IsHumanoid();
    baseArmourSubraceVariant = GetArmourVariant(nullptr);
    armourModelIndex = GetArmourModelIndex(nullptr);
    headIndex = ChooseHead();
    const CHeadRecord* record = HeadRecord();
    headName = record ? record->name : olk::CAString();
    ChooseArmsAndLegs(false, false);
}

void CStratUnit::ChooseVoice()
{
    voiceIndex = -1;
    soldierVoiceName = "";
    const int kind = SubRaceKind();
    // Voice and name are cleared first, so a sub-race kind outside 1 to 4 that is no drone, or a
    // missing database, ends with -1 and an empty name rather than the former voice.
    if (!g_GameConfigDB || !((kind >= 1 && kind <= 4) || IsDrone()))
        return;
    const CSoldierVoiceTable& voices = g_GameConfigDB->soldierVoiceTable;
    voiceIndex = voices.PickVoice(SubRaceIndex());
    if (voiceIndex >= 0)
        soldierVoiceName = voices.Records()[size_t(voiceIndex)].name;
}

// The counterpart of SetupModelParts and ChooseVoice for a soldier who already has his parts: a
// name that is still in its table wins, and a new part is picked only where the lookup fails. This
// keeps his looks across a load even if the table's order has changed.
void CStratUnit::ResolveModelParts()
{
    if (!g_GameConfigDB)
        return;
    const CSoldierVoiceTable& voices = g_GameConfigDB->soldierVoiceTable;
    voiceIndex = voices.FindByName(soldierVoiceName.c_str());
    if (voiceIndex == -1)
        voiceIndex = voices.PickVoice(SubRaceIndex());
    soldierVoiceName = voiceIndex >= 0 ? voices.Records()[size_t(voiceIndex)].name : olk::CAString();

    humanoid = character->IsHumanoid();
    // A variant that is already set stays, because a new pick could give him a different body.
    if (baseArmourSubraceVariant == -1)
        baseArmourSubraceVariant = GetArmourVariant(nullptr);
    armourModelIndex = GetArmourModelIndex(nullptr);

    // This follows the model index above because ChooseHead depends on it when the name is not
    // found.
    headIndex = g_GameConfigDB->headTable.FindByName(headName.c_str());
    if (headIndex == -1)
        headIndex = ChooseHead();
    const CHeadRecord* record = HeadRecord();
    headName = record ? record->name : olk::CAString();

    // An index of -1, from an empty name or one that is not found, turns the keep flag below off
    // and lets ChooseArmsAndLegs choose that part.
    armIndex = armsName.IsEmpty() ? -1 : g_GameConfigDB->armTable.FindByName(armsName.c_str());
    legIndex = legsName.IsEmpty() ? -1 : g_GameConfigDB->legTable.FindByName(legsName.c_str());
    ChooseArmsAndLegs(armIndex != -1, legIndex != -1);
}

// ---- actors, troop names, drones -------------------------------------------------------------

void CStratUnit::MakeFromActor(int actor)
{
    // Set before anything else, since the choice of body, head, arms and legs below reads it to
    // find the actor's record.
    actorIndex = actor;
    const CActorRecord* record = g_GameConfigDB ? g_GameConfigDB->actorTable.GetAt(actor) : nullptr;
    if (!record || record->subraceIndex < 0 || record->subraceIndex >= g_GameConfigDB->subRaceTable.Count())
        return;
    const CSubRaceRecord& subRace = g_GameConfigDB->subRaceTable.GetAt(record->subraceIndex);
    // The former character is destroyed here, with all it held; pointers to it taken earlier are
    // no longer valid.
    character = std::make_unique<CCharacter>(subRace.raceCode, subRace.subraceClass, 4);
    SetupModelParts();
    ChooseVoice();
    // An inventory he already has is kept, and only a soldier without one gets the default of his
    // new sub-race.
    if (!inventory)
        EquipDefault(false);
    name = ActorName(*record);
    nick = name;
    Equipment* rightHand = record->rightHandIndex >= 0 ? itemsvc::EquipmentAt(record->rightHandIndex) : nullptr;
    // The record of this name is not turned into an item. Any other goes through PlaceItem, which
    // returns to the store both an item that does not fit and one that is displaced.
    if (rightHand && !(rightHand->name == "Dummy mutant long range"))
        PlaceItem(CItem::CreateItem(rightHand), SLOT_RIGHT_HAND);
}

void CStratUnit::SetTroopName(int troopNameIndex, bool keepNick)
{
    // Index -1 names him after his sub-race. keepNick applies only to a real troop name; here name
    // and nick are both set.
    if (troopNameIndex == -1) {
        const CSubRaceRecord* subRace = SubRace();
        const int number = subRace ? subRace->id : -1;
        itemsvc::TranslateNumbered(name, number, "NAME", "Subrace");
        itemsvc::TranslateNumbered(nick, number, "NAME", "Subrace");
        return;
    }
    const CTroopNameRecord* record = g_GameConfigDB ? g_GameConfigDB->troopNameTable.GetAt(troopNameIndex) : nullptr;
    // An index without a usable record leaves both names as they were.
    if (!record || record->id == -1)
        return;
    itemsvc::TranslateNumbered(name, record->id, "NAME", "TroopName");
    // Only the key changes, the translated text stays. PrepareSave stores this key and AfterLoad
    // looks the troop name up by it.
    static_cast<olk::CAString&>(name) = record->name;
    if (!keepNick)
        itemsvc::TranslateNumbered(nick, record->id, "SIGN", "TroopName");
}

CItem* CStratUnit::SlotItem(int slot) const
{
    return inventory ? inventory->GetSlotItem(0, slot) : nullptr;
}

void CStratUnit::EquipDroneBody(std::unique_ptr<CItem> newBody, bool replace)
{
    if (!inventory)
        return;
    CEquipSlot* hand = inventory->SlotOfKind(SLOT_RIGHT_HAND);
    CEquipSlot* armour = inventory->SlotOfKind(SLOT_ARMOR);
    if (!hand || !armour)
        return;
    // The slot-7 item is the copy of the body that dresses the drone: it always goes. With
    // replace the old body is the drone itself and goes too; without, a body still in the right
    // hand is a player's item and goes back to the store.
    armour->DeleteAll();
    if (replace)
        hand->DeleteAll();
    // Without a new body the call only strips: the armour copy is gone and, with replace, the
    // right-hand body too.
    if (!newBody)
        return;
    // After replace the hand is already empty and the loop does nothing; otherwise each item still
    // there goes back to the store.
    while (std::unique_ptr<CItem> old = hand->RemoveFirst())
        itemsvc::ReturnToStore(old);
    // The copy and the raw pointer are taken before PlaceAt, which may take newBody over and leave
    // it null.
    std::unique_ptr<CItem> copy = std::make_unique<CItem>(*newBody);
    CItem* placed = newBody.get();
    // If the hand refuses the body, the armour slot stays empty as well, and the unused copy is
    // destroyed on return.
    if (!hand->PlaceAt(newBody, 0, 0)) {
        itemsvc::ReturnToStore(newBody);
        return;
    }
    armour->PlaceAt(copy, 0, 0);
    // GetDroneType reads the right-hand item, so the type is set after placing, and only if the
    // first item in the hand is the new body.
    if (hand->GetItem(0) == placed)
        character->SetDroneType(GetDroneType());
}

// The type comes from a word in the item's definition name, tested in the order defender, fighter,
// scout, so the first match wins. An empty hand or a name with none of them gives 0.
int CStratUnit::GetDroneType() const
{
    const CItem* item = GetRightHandItem();
    if (!item)
        return 0;
    if (Contains(item->definitionName, "defender", "Defender"))
        return 1;
    if (Contains(item->definitionName, "fighter", "Fighter"))
        return 2;
    if (Contains(item->definitionName, "scout", "Scout"))
        return 3;
    return 0;
}

// Treats the right-hand body as the original and rebuilds the armour-slot copy from it, so
// whatever the armour slot held is discarded. The body is taken out, copied and put back at the
// slot's origin; with an empty hand the armour slot stays empty too.
void CStratUnit::SyncDroneBody()
{
    if (!inventory)
        return;
    CEquipSlot* hand = inventory->SlotOfKind(SLOT_RIGHT_HAND);
    CEquipSlot* armour = inventory->SlotOfKind(SLOT_ARMOR);
    if (!hand || !armour)
        return;
    armour->DeleteAll();
    std::unique_ptr<CItem> first = hand->RemoveFirst();
    if (!first)
        return;
    std::unique_ptr<CItem> copy = std::make_unique<CItem>(*first);
    hand->PlaceAt(first, 0, 0);
    armour->PlaceAt(copy, 0, 0);
}

void CStratUnit::NameDroneFromBody()
{
    const CItem* drone = GetDroneBody();
    if (!drone)
        return;
    // The name is the body's full name. The nick starts as the same and then has its text cut to
    // the first word: a body named "Heavy Fighter" gives the nick "Heavy".
    name = drone->GetName();
    nick = drone->GetName();
    std::vector<olk::CLocString> pieces;
    drone->GetName().Split(olk::CWString(u" "), pieces);
    if (!pieces.empty())
        nick.SetText(pieces.front().GetText());
}

CItem* CStratUnit::GetDroneBody() const
{
    return IsDrone() ? GetRightHandItem() : nullptr;
}

// Looks at the item behind the body's current mode: 1 if it is a firearm with modes, 0 for
// anything else, including a unit that is no drone.
int CStratUnit::GetDroneWeaponKind() const
{
    const CItem* drone = GetDroneBody();
    if (!drone || !drone->HasAttachedItems() || !drone->HasModes())
        return 0;
    const CItemModeEntry* mode = drone->GetModes().GetCurrentMode();
    const CItem* gun = mode ? mode->item : nullptr;
    return gun && gun->HasModes() && gun->IsFirearm() ? 1 : 0;
}

// ---- equipment -------------------------------------------------------------------------------

void CStratUnit::EquipDefault(bool keepInventory)
{
    // release() gives up ownership without destroying anything, so the caller must already hold
    // the inventory before passing true. Without the flag the old inventory and its items are
    // destroyed.
    if (keepInventory)
        (void)inventory.release();   // handed to another soldier by the caller
    inventory.reset();
    const CSubRaceRecord* subRace = SubRace();
    if (!subRace || !g_GameConfigDB)
        return;
    const int kind = FindContainerKind(subRace->equipName.c_str());
    // A container kind outside 0 to 11 leaves him without an inventory, which the hand getters
    // report as empty hands.
    if (kind >= 0 && kind < 12)
        inventory = g_GameConfigDB->inventoryTable.CreateInventory(kind);
}

std::unique_ptr<CInventory> CStratUnit::ReleaseInventory()
{
    return std::move(inventory);
}

void CStratUnit::SetInventory(std::unique_ptr<CInventory> newInventory)
{
    inventory = std::move(newInventory);
}

// Takes the item over whatever the outcome: it ends in the slot or in the store, and the caller
// gets nothing back. True means it was placed; a displaced item goes to the store.
bool CStratUnit::PlaceItem(std::unique_ptr<CItem> item, int slot)
{
    if (!item)
        return false;
    if (!inventory) {
        itemsvc::ReturnToStore(item);
        return false;
    }
    int x = 0, y = 0, kind = slot;
    if (!inventory->CanPlaceItem(item.get(), x, y, kind, false)) {
        itemsvc::ReturnToStore(item);
        return false;
    }
    std::unique_ptr<CItem> displaced = inventory->PlaceItem(item, kind);
    if (displaced)
        itemsvc::ReturnToStore(displaced);
    if (item) {   // not taken after all
        itemsvc::ReturnToStore(item);
        return false;
    }
    return true;
}

CItem* CStratUnit::GetLeftHandItem() const
{
    return inventory ? inventory->GetLeftHandItem() : nullptr;
}

CItem* CStratUnit::GetRightHandItem() const
{
    return inventory ? inventory->GetRightHandItem() : nullptr;
}

// Both are needed: the trained ability, and two held items that can fire together.
bool CStratUnit::CanDualWield() const
{
    return character->trainings.HasAbility(ABILITY_DUAL_WIELD) &&
           CanFireTogether(GetLeftHandItem(), GetRightHandItem());
}

namespace {

constexpr int EFFECT_EQUIPMENT_BONUS = 12;

// What an improving item raises, by its mode's attribute kind: an attribute or a skill and its
// index; kind 0 none.
struct SBonusTarget
{
    int kind;   // 0 none, 1 attribute, 2 skill
    int index;
};

// Several kinds may raise the same thing: 2 and 11 both give skill 0. Kind 4 gives attribute 2,
// while a kind that is not listed, such as 9, gives target kind 0, which AddItemBonuses passes
// over.
SBonusTarget BonusTargetOf(int attributeKind)
{
    switch (attributeKind) {
    case 1: return {2, 6};
    case 2:
    case 11: return {2, 0};
    case 3: return {2, 8};
    case 4: return {1, 2};
    case 5: return {1, 0};
    case 6: return {2, 2};
    case 7: return {2, 1};
    case 8: return {2, 3};
    case 10: return {1, 1};
    case 12: return {2, 10};
    case 13: return {1, 4};
    case 14: return {1, 3};
    case 15: return {2, 11};
    default: return {0, 0};
    }
}

void AddItemBonuses(const CItem& item, CCharacter& character, int depth)
{
    // Attachments nest only a few levels in any real item; the bound keeps a crafted save from
    // recursing without end.
    if (depth > 16)
        return;
    // Only the mode currently selected counts; a bonus on another mode of the same item has no
    // effect until that mode is chosen and the bonuses are recomputed.
    if (const CItemModeEntry* mode = item.GetModes().GetCurrentMode()) {
        const CItemWeapon* weapon = mode->GetWeapon();
        if (weapon && weapon->GetEffect(false) == EFFECT_EQUIPMENT_BONUS) {
            const SBonusTarget target = BonusTargetOf(weapon->GetAttributeKind());
            // The fraction is dropped, not rounded: a strength of 7.9 adds 7.
            const int value = int(weapon->GetStrength(false));
            if (target.kind == 1)
                character.AddAttributeBonus(target.index, value);
            else if (target.kind == 2)
                character.AddSkillBonus(target.index, value);
        }
    }
    if (!item.IsReceptacle())
        return;
    // Attached items add their own bonuses whether or not the item holding them has one.
    for (const std::unique_ptr<CItem>& held : item.GetAttachments().items)
        if (held)
            AddItemBonuses(*held, character, depth + 1);
}

}   // namespace

// Clears before it adds, so it can be called repeatedly without bonuses piling up, and a soldier
// without an inventory loses his old ones. The skills are recomputed last, once every bonus is in.
void CStratUnit::RecomputeEquipmentBonuses()
{
    character->ClearAttributeBonuses();
    character->ClearSkillBonuses();
    if (inventory)
        for (const CEquipSlot& slot : inventory->slots)
            for (const InventoryItem& entry : slot.entries)
                if (entry.item)
                    AddItemBonuses(*entry.item, *character, 0);
    character->RecomputeSkills();
}

float CStratUnit::GetInventoryWeight() const
{
    return inventory ? inventory->GetWeight() : 0.0f;
}

float CStratUnit::GetCarryCapacity() const
{
    return float(double(character->GetCarryingCapacity()) * double(character->GetSkillFactor(8, 1)));
}

int GetLoadPenalty(float ratio)
{
    return CStratUnit::GetLoadCategory(ratio, 1.0f);
}

// Each limit belongs to the heavier category: weight 30 at capacity 24 is exactly 1.25 and gives
// 2. The result steps from 3 to 5, so 4 does not occur. With capacity 0 and a weight of 0 or more
// no comparison holds, and the answer is 5.
int CStratUnit::GetLoadCategory(float weight, float capacity)
{
    const double r = double(weight) / double(capacity);
    if (r < 1.0)
        return 0;
    if (r < 1.25)
        return 1;
    if (r < 1.5)
        return 2;
    if (r < 2.0)
        return 3;
    return 5;
}

bool CStratUnit::IsFitForDuty() const
{
    // Only damage layer 1 is weighed against the maximum: of 100 points, 20 damage is still fit
    // and 21 is not. A maximum of 0 or less counts as unfit and is caught before the division.
    const int maximum = character->health.GetMaxHitPoints();
    if (maximum <= 0)
        return false;
    // The limit is the single-precision 0.2, a little above a fifth: exactly a fifth is fit.
    return double(character->health.GetDamageLayer(1)) / double(maximum) < double(0.2f);
}

int CStratUnit::GetArmourSoundMaterial() const
{
    if (!inventory)
        return 16;
    const CItem* worn = inventory->GetBodyArmourItem();
    if (worn) {
        // The first item attached to the worn armour decides the sound in its place; the armour's
        // own record is used only when nothing is attached.
        const CItem* held = nullptr;
        for (int i = 0; !held && worn->HasAttachedItems() && i < worn->GetAttachments().GetCount(); ++i)
            held = worn->GetAttachments().GetAt(i);
        const Equipment* record = (held ? held : worn)->GetRecord();
        return record && record->armour ? record->armour->soundMaterial : -1;
    }
    // Without worn armour the body model decides, traced back from armourModelIndex to the
    // equipment record of its armour.
    const CArmourSrRecord* model = ArmourModelRecord(armourModelIndex);
    const Equipment* equipment = model && model->armourIndex >= 0 ? itemsvc::EquipmentAt(model->armourIndex) : nullptr;
    return equipment && equipment->armour ? equipment->armour->soundMaterial : -1;
}

int CStratUnit::GetWeaponPose() const
{
    if (IsDrone())
        return GetDroneWeaponKind();
    const int race = character->race;
    if (race == 5)
        return 0;
    const CItem* right = GetRightHandItem();
    // A pose needs a right-hand item with a record and an empty left hand; anything else is 0.
    if (!right || GetLeftHandItem() || !right->GetRecord())
        return 0;
    const int t = right->GetRecord()->animKind;
    // Race 7 has one pose for animation kinds 3 to 5, so kind 4 gives 3 here, while the races
    // handled below get 4.
    if (race == 7)
        return t >= 3 && t <= 5 ? 3 : 0;
    return t >= 3 && t <= 5 ? t : 0;
}

int CStratUnit::GetHandsPose(int mode) const
{
    if (IsDrone())
        return GetDroneWeaponKind();
    if (!inventory)
        return 0;
    const int race = character->race;
    const CItem* left = GetLeftHandItem();
    const CItem* right = GetRightHandItem();
    // A lone left-hand item is treated like a pair that can be fired together. Two items that
    // cannot be fired together skip both branches and end at 1.
    if (left && (!right || CanDualWield())) {
        if (race == 5)
            return 2;
        if (race == 7)
            return 1;
        return mode == 2 ? 1 : 2;
    }
    if (right && !left) {
        const int t = right->GetRecord() ? right->GetRecord()->animKind : 0;
        if (race == 7 && t >= 3 && t <= 5)
            return 3;
        if (race != 5 && race != 7) {
            // Kinds 3 and 4 share pose 3 here, unlike in GetWeaponPose, which keeps them apart.
            if (t == 3 || t == 4)
                return 3;
            if (t == 5)
                return 5;
        }
    }
    return 1;
}

// ---- save hooks ------------------------------------------------------------------------------

void CStratUnit::PrepareSave()
{
    // An empty nick is saved empty, not with the encoded form of an older text.
    if (nick.GetText().IsEmpty())
        nick.encoded = "";
    else
        nick.EncodeText();
    // Copied after the encoding above, so the saved text matches the current nick. Of the name
    // only the key is saved; AfterLoad makes the text from it again.
    nickText = nick.encoded;
    nameText = name.GetKey();
}

void CStratUnit::PrepareLoad()
{
    // The read starts from an empty inventory and a default character, so nothing of the former
    // soldier mixes with the loaded one. Item and character pointers fetched before this call
    // become invalid.
    inventory = std::make_unique<CInventory>();
    character = std::make_unique<CCharacter>();
    ReleaseSoundCaches();
    ReleaseAnimation();
    mimicHead.ReleaseAnimation();
    ReleaseHeadSubject();
}

void CStratUnit::AfterLoad(int mask)
{
    // The names are restored for this exact mask only; the model parts and the drone's body below
    // are renewed for every mask.
    if (mask == 2) {
        nick.Clear();
        nick.encoded = nickText;
        nick.DecodeText();
        // The saved name is the troop-name key. An empty one is a soldier who never had a name:
        // he keeps none, rather than taking his sub-race's key, which a later save would write
        // in place of the empty name. A name that no troop bears but an Actor record does is a
        // story actor's: he keeps the actor's name instead of his sub-race's.
        if (nameText.IsEmpty()) {
            name.Clear();
        } else {
            // Tested after the decoding above: a nick that was saved with text must survive the
            // naming below.
            const bool keepNick = !nick.GetText().IsEmpty();
            const int troopName =
                g_GameConfigDB ? g_GameConfigDB->troopNameTable.FindByName(nameText.c_str()) : -1;
            // Troop names go first; the actor table is searched only when no troop name matches.
            const CActorRecord* actor =
                troopName == -1 && g_GameConfigDB
                    ? g_GameConfigDB->actorTable.GetAt(g_GameConfigDB->actorTable.FindByName(nameText.c_str()))
                    : nullptr;
            if (actor) {
                name = ActorName(*actor);
                if (!keepNick)
                    nick = name;
            } else {
                SetTroopName(troopName, keepNick);
            }
        }
    }
    humanoid = character->IsHumanoid();
    ResolveModelParts();
    modelMode = 0;
    // The drone's body is synced before the naming. Names restored above are then overwritten by
    // those of the right-hand body, if there is one.
    if (IsDrone()) {
        SyncDroneBody();
        NameDroneFromBody();
    }
}

