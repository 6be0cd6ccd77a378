/*
 * Implements an item as an Equipment record plus a fixed set of parts; which parts the record
 * defines decides what the item can do. SetTemplate stores the record and LinkParts passes it to
 * the parts, so both must run again whenever the record changes, as after a copy or a load. Items
 * form a tree through the loaded ammunition and the attachments, and many queries and changes walk
 * it recursively. The display text is cached and rebuilt on request. Sound emitters are shared
 * between copies by reference, while the animation belongs to one item alone.
 */
#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"

#include <cstdint>
#include <cstring>

namespace {

// Run-time tags of items made by CreateItem; never saved, apart from the equipment manager's
// counter and the store's ids.
constexpr int FIRST_CREATED_TAG = 1005000;
// Keeps rising until ResetCreatedTags: the first item made gets 1005000, the next 1005001.
int s_createdItems = 0;

// Gives Format a valid pointer when a text has no buffer.
const char16_t* TextOf(const olk::CWString& text)
{
    return text.GetBuffer() ? text.GetBuffer() : u"";
}

}   // namespace

// ---- construction, copy, destruction ---------------------------------------------------------

CItem::CItem()
{
    LinkParts();
}

// The record is linked first because the positions, the modes and the number of full rounds depend
// on it. Ammunition starts full.
CItem::CItem(Equipment* record, int width_, int height_) : width(width_), height(height_)
{
    LinkParts();
    SetTemplate(record);
    attachments.ResetPositions();
    SelectDefaultWeaponMode();
    modes.Rebuild();
    if (IsAmmo())
        ammoState.rounds = ammoState.GetFullRounds();
}

// The copy keeps the tagId, so original and copy cannot be told apart by tag. The model node, the
// animation and the display text are not taken over.
CItem::CItem(const CItem& other)
    : markFlag(other.markFlag),
      storeItemId(other.storeItemId),
      tagId(other.tagId),
      width(other.width),
      height(other.height),
      name(other.name),
      nameTextCopy(other.nameTextCopy),
      groundNode(other.groundNode),
      definitionName(other.definitionName),
      tooltip(other.tooltip),
      cacheCounter(other.cacheCounter)
{
    ShareEmittersOf(other);
    LinkParts();
    SetTemplate(other.definition);
    // Must follow SetTemplate, which fills the self-charging ammunition to capacity; this call
    // puts the source's charge back.
    CopyStateFrom(other);
}

CItem& CItem::operator=(const CItem& other)
{
    // Without this test, self-assignment would release the emitters and then copy back the zeroed
    // handles.
    if (this == &other)
        return *this;
    DestroyAnimSubject();
    modelNode = nullptr;
    markFlag = other.markFlag;
    storeItemId = other.storeItemId;
    tagId = other.tagId;
    groundNode = other.groundNode;
    definitionName = other.definitionName;
    width = other.width;
    height = other.height;
    nameTextCopy = other.nameTextCopy;
    tooltip = other.tooltip;
    cacheCounter = other.cacheCounter;
    // This item's own references are given up before the handles are overwritten; afterwards they
    // could no longer be released.
    ReleaseEmitters();
    ShareEmittersOf(other);
    // Set ahead of the copying because LinkParts, called in there, hands this record to the parts.
    definition = other.definition;
    CopyStateFrom(other);
    // The shown name stays this item's own (SetTemplate gives the record's when there is none),
    // and the self-charging ammunition is full again.
    SetTemplate(other.definition);
    definitionName = other.definitionName;
    modes.Rebuild();
    displayText.reset();
    return *this;
}

CItem::~CItem()
{
    ReleaseEmitters();
    DestroyAnimSubject();
}

// Expects definition to be set already. The parts are linked again after the assignments so that
// they point to this item and its record, and the mode list is rebuilt last from the linked parts.
void CItem::CopyStateFrom(const CItem& other)
{
    ammoState.rounds = other.ammoState.rounds;
    ammoState.pieceCount = other.ammoState.pieceCount;
    // Assignment of the selfammo part would keep the full charge SetTemplate gave; a copy keeps
    // the source's.
    selfammo.charge = other.selfammo.charge;
    firearm = other.firearm;
    attachments = other.attachments;
    modes.currentMode = other.modes.currentMode;
    modes.firstIndex = other.modes.firstIndex;
    weapon.modeIndex = other.weapon.modeIndex;
    LinkParts();
    modes.Rebuild();
}

// Every handle taken over adds one reference, which ReleaseEmitters later gives back. Without an
// engine the handles are copied but not counted.
void CItem::ShareEmittersOf(const CItem& other)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    emitter = other.emitter;
    secondEmitter = other.secondEmitter;
    if (!engine)
        return;
    if (emitter)
        engine->AddEmitterRef(emitter);
    if (secondEmitter)
        engine->AddEmitterRef(secondEmitter);
}

// The parts hold plain pointers to the item and the record, so a part left out here would go on
// using the old record.
void CItem::LinkParts()
{
    CItemPart* parts[] = {&ammoState, &firearm, &selfammo, &attachments, &armour, &addon,
                          &thrown, &ranged, &rangeImprover, &modes, &weapon};
    for (CItemPart* part : parts) {
        part->SetOwner(this);
        part->SetRecord(definition);
    }
}

// Null without a record. An unknown shape still gives an item, but of size 0 by 0, which FitsAt
// refuses in belt and backpack.
std::unique_ptr<CItem> CItem::CreateItem(Equipment* record)
{
    if (!record)
        return nullptr;
    int xSize = 0, ySize = 0;
    if (!itemsvc::GetShapeSize(record->shape, xSize, ySize))
        xSize = ySize = 0;
    // An item measures half its shape in each direction, rounded down: a 4 by 2 shape gives 2 by
    // 1.
    auto item = std::make_unique<CItem>(record, xSize / 2, ySize / 2);
    item->tagId = FIRST_CREATED_TAG + s_createdItems++;
    return item;
}

std::unique_ptr<CItem> CItem::CreateItemByName(const char* name)
{
    return CreateItem(itemsvc::FindEquipment(name ? name : ""));
}

// Tags repeat from here on, so items made earlier must no longer be looked up by tag together with
// new ones.
void CItem::ResetCreatedTags()
{
    s_createdItems = 0;
}

// ---- record and relinking --------------------------------------------------------------------

void CItem::SetTemplate(Equipment* record)
{
    // A null record leaves definitionName and the shown name alone, so that Relink can still look
    // for the kind later.
    definition = record;
    if (record) {
        definitionName = record->name;
        // Only an empty name is filled in; a name the item already has survives.
        if (name.GetText().IsEmpty())
            name = record->nameText;
    }
    LinkParts();
    // Every call with such a record refills the charge. A caller that wants to keep the old charge
    // must set it afterwards, as the copy constructor does.
    if (record && record->selfammo)
        selfammo.charge = record->selfammo->capacity;
}

// Finds the record again by name and then relinks the loaded and attached items. The result speaks
// for this item only; a missing record among its contents does not show in it.
bool CItem::Relink()
{
    Equipment* record = itemsvc::FindEquipment(definitionName.c_str());
    bool found = record != nullptr;
    if (found) {
        SetTemplate(record);
        SelectDefaultWeaponMode();
    } else {
        // An item whose kind is gone is kept as it is, never turned into another kind.
        OLK_REPORT("Item \"%s\" names no Equipment record\n", definitionName.c_str());
        SetTemplate(nullptr);
    }
    firearm.Relink();
    attachments.RelinkAll();
    modes.Rebuild();
    return found;
}

// Only mask 2 stores the name, as encoded text in nameTextCopy, from which AfterLoad decodes it.
void CItem::PrepareSave(int mask)
{
    if (mask != 2)
        return;
    name.encoded = "";
    name.EncodeText();
    nameTextCopy = name.encoded;
}

void CItem::AfterLoad(int mask)
{
    if (mask == 2) {
        name.encoded = nameTextCopy;
        name.text = olk::CWString();
        // Must come before Relink: SetTemplate would take a name that is still empty for a missing
        // one and fill in the record's.
        name.DecodeText();
    }
    Relink();
    // Any animation is dropped, and the next CreateAnimSubject makes a new one for the loaded
    // item.
    DestroyAnimSubject();
    cacheCounter = 0;
}

// ---- queries ---------------------------------------------------------------------------------

int CItem::GetRecordId() const
{
    return definition ? definition->id : -1;
}

int CItem::GetTableIndex() const
{
    return definition ? definition->tableIndex : -1;
}

bool CItem::IsAmmo() const { return definition && definition->ammo; }
bool CItem::IsFirearm() const { return definition && definition->firearm; }
bool CItem::IsSelfammo() const { return definition && definition->selfammo; }
bool CItem::IsReceptacle() const { return definition && definition->receptacle; }
bool CItem::IsArmour() const { return definition && definition->armour; }
bool CItem::IsAddon() const { return definition && definition->addon; }
bool CItem::IsThrown() const { return definition && definition->thrown; }
bool CItem::IsRanged() const { return definition && definition->ranged; }
bool CItem::IsRangeImprover() const { return definition && definition->rangeImprover; }

// GetFireBlock gives 0 when nothing prevents the attack.
bool CItem::CanAttack(int mode) const
{
    return GetFireBlock(*this, mode) == 0;
}

olk::CAString CItem::GetCameraName() const
{
    return definition ? definition->camera : olk::CAString();
}

const olk::CLocString* CItem::GetRecordShortDescription() const
{
    return definition ? &definition->shortDescriptionText : nullptr;
}

bool CItem::IsTwoHanded() const
{
    return definition && definition->twoHanded;
}

// 0 without a record; no row of the slot table uses that class.
int CItem::GetSlotClass() const
{
    return definition ? definition->slotClass : 0;
}

// Only modes of kind 0 count, the kind SelectDefaultWeaponMode looks for.
bool CItem::HasOwnEffect() const
{
    if (!definition || !definition->mode)
        return false;
    for (const SubMode& mode : definition->mode->entries)
        if (ModeKindOf(mode) == 0 && mode.influencer)
            return true;
    return false;
}

bool CItem::HasAttachedItems() const
{
    return IsReceptacle() && attachments.HasAny();
}

// Looks at the item and its direct attachments, not deeper.
bool CItem::HasFirearmAnywhere() const
{
    if (IsFirearm())
        return true;
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item && item->IsFirearm())
            return true;
    return false;
}

bool CItem::IsDroneBody() const
{
    // IsReceptacle comes first because it also proves that there is a record to read.
    return IsReceptacle() && definition->slotClass == 3 && definition->category == 4;
}

CItem* CItem::GetDroneChassis() const
{
    if (!IsDroneBody())
        return nullptr;
    int index = attachments.FindPositionByTypeName("DronChassis");
    return attachments.GetAt(index);
}

CItem* CItem::GetMuzzleItem() const
{
    if (!IsReceptacle())
        return nullptr;
    return attachments.GetAt(attachments.FindPositionByTypeName("Muzzle"));
}

bool CItem::IsHeavyArmour() const
{
    return IsArmour() && definitionName == "Heavy armour";
}

// Depth first, the item itself before its attachments; the first match wins.
const CItem* CItem::FindArmourOfSoundKind15() const
{
    if (IsArmour() && definition->armour->soundMaterialKind == 15)
        return this;
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item)
            if (const CItem* found = item->FindArmourOfSoundKind15())
                return found;
    return nullptr;
}

// Loaded ammunition counts by its record's weight, however many rounds are left in it. Without a
// record the weight is 0, whatever the item contains.
float CItem::GetWeight() const
{
    if (!definition)
        return 0.0f;
    float weight = definition->weight;
    if (IsFirearm() && firearm.loadedAmmo)
        weight += firearm.loadedAmmo->GetWeight();
    if (IsReceptacle())
        weight += attachments.GetWeight();
    return weight;
}

// The item's own firearm goes before the attached ones, as in Unload, so both mean the same
// ammunition. It still belongs to the firearm.
CItem* CItem::GetLoadedItem() const
{
    if (firearm.loadedAmmo)
        return firearm.loadedAmmo.get();
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item && item->IsFirearm() && item->firearm.loadedAmmo)
            return item->firearm.loadedAmmo.get();
    return nullptr;
}

const olk::CLocString* CItem::GetShortLabel() const
{
    if (!definition)
        return nullptr;
    return HasAttachedItems() ? &name : &definition->shortNameText;
}

// Joins the name, the ammunition and, for a receptacle, the texts of its attachments on lines of
// their own. An item without a record gets an empty text.
void CItem::BuildDisplayText()
{
    if (!displayText)
        displayText = std::make_unique<olk::CLocString>();
    olk::CWString text;
    if (definition) {
        text = name.GetText();
        olk::CWString part;
        if (IsFirearm()) {
            const CItem* loaded = firearm.loadedAmmo.get();
            if (loaded && loaded->IsAmmo()) {
                const olk::CWString& loadedName = loaded->name.GetText();
                // With 10 rounds and a capacity of 40 the suffix reads "(name 10/40)"; one-piece
                // ammunition with a pieceCount of 3 reads "(name 3(10)/40)".
                if (loaded->ammoState.IsOnePiece())
                    part.Format(u" (%s %d(%d)/%d)", TextOf(loadedName), loaded->ammoState.pieceCount,
                                loaded->ammoState.rounds, firearm.GetCapacity());
                else
                    part.Format(u" (%s %d/%d)", TextOf(loadedName), loaded->ammoState.rounds,
                                firearm.GetCapacity());
                text.Append(part);
            } else if (!loaded) {
                // The translation is placed as text, never used as a format.
                olk::CLocString noAmmo;
                noAmmo = "ID_NO_AMMO_TOOLTIP";
                itemsvc::Translate(noAmmo, "TeamManagementWnd");
                text.Append(u"(");
                text.Append(noAmmo.GetText());
                text.Append(u")");
            }
        }
        if (IsAmmo()) {
            part.Format(u" (%d)", ammoState.rounds);
            text.Append(part);
        }
        if (IsSelfammo()) {
            part.Format(u" (%d)", selfammo.charge);
            text.Append(part);
        }
        if (IsReceptacle())
            for (const std::unique_ptr<CItem>& item : attachments.items)
                if (item) {
                    text.Append(u"<BR>");
                    // Asks for the attached item's cached text, building it when needed, so that
                    // afterwards each direct attachment has one.
                    text.Append(item->GetDisplayText().GetText());
                }
    }
    displayText->SetText(text);
}

// This text contains those of the attachments, so an attachment without a text means that this one
// is outdated too. One rebuild covers them all, hence the break. The reference holds until the
// text is dropped.
const olk::CLocString& CItem::GetDisplayText()
{
    if (IsReceptacle())
        for (const std::unique_ptr<CItem>& item : attachments.items)
            if (item && !item->displayText) {
                BuildDisplayText();
                break;
            }
    if (!displayText)
        BuildDisplayText();
    return *displayText;
}

// Equal means the same record, the same loaded ammunition, the same rounds and matching
// attachments at the same positions. Tags and names play no part.
bool CItem::SameForStacking(const CItem& other) const
{
    if (definition != other.definition)
        return false;
    if (IsFirearm()) {
        const CItem* a = firearm.loadedAmmo.get();
        const CItem* b = other.firearm.loadedAmmo.get();
        // Once both are known to be present or absent together, a non-null a proves that b can be
        // dereferenced.
        if ((a == nullptr) != (b == nullptr))
            return false;
        if (a && !a->SameForStacking(*b))
            return false;
    }
    if (IsAmmo() && ammoState.rounds != other.ammoState.rounds)
        return false;
    if (!IsReceptacle())
        return true;
    if (attachments.items.size() != other.attachments.items.size())
        return false;
    for (size_t i = 0; i < attachments.items.size(); ++i) {
        const CItem* a = attachments.items[i].get();
        const CItem* b = other.attachments.items[i].get();
        if ((a == nullptr) != (b == nullptr))
            return false;
        if (a && !a->SameForStacking(*b))
            return false;
    }
    return true;
}

// Looser than SameForStacking: loaded ammunition and rounds are ignored. Without deep, two
// receptacles match only when neither has anything attached; with deep, the attachments must match
// position by position.
bool CItem::SameForStore(const CItem& other, bool deep) const
{
    if (definition != other.definition)
        return false;
    if (!IsReceptacle())
        return true;
    if (attachments.items.size() != other.attachments.items.size())
        return false;
    for (size_t i = 0; i < attachments.items.size(); ++i) {
        const CItem* a = attachments.items[i].get();
        const CItem* b = other.attachments.items[i].get();
        if (!deep) {
            if (a || b)
                return false;
            continue;
        }
        if ((a == nullptr) != (b == nullptr))
            return false;
        if (a && !a->SameForStore(*b, true))
            return false;
    }
    return true;
}

// The kinds must agree in number and order. Items without modes never match, not even each other.
bool CItem::SameModeKinds(const CItem* other) const
{
    if (!other || !HasModes() || !other->HasModes())
        return false;
    if (modes.entries.size() != other->modes.entries.size())
        return false;
    for (size_t i = 0; i < modes.entries.size(); ++i)
        if (modes.entries[i].GetKind() != other->modes.entries[i].GetKind())
            return false;
    return true;
}

// Contains the object's address, so a copy normally has another signature and the value means
// nothing in a later run. The sums are unsigned because they may wrap.
int CItem::GetModelSignature() const
{
    // Only the object's identity, as a number: the address is never followed.
    uint32_t s = uint32_t(reinterpret_cast<uintptr_t>(this) % 10000000u);
    if (!definition)
        return int32_t(s);
    s += uint32_t(definition->tableIndex) + 10000001u;
    if (IsReceptacle()) {
        s += 10000u;
        for (size_t i = 0; i < attachments.items.size(); ++i)
            if (const CItem* item = attachments.items[i].get())
                s += uint32_t(i) + uint32_t(item->GetModelSignature()) * uint32_t(i + 1) + 1u;
    }
    return int32_t(s);
}

// Gathers the abilities of the item and everything attached, each once, in the order first met.
// Index 1 is never listed. Loaded ammunition is not asked.
std::vector<int> CItem::CollectRequiredAbilities() const
{
    std::vector<int> abilities;
    if (definition && definition->abilityIndex != 1)
        abilities.push_back(definition->abilityIndex);
    for (const std::unique_ptr<CItem>& item : attachments.items) {
        if (!item)
            continue;
        for (int ability : item->CollectRequiredAbilities()) {
            bool known = false;
            for (int have : abilities)
                known = known || have == ability;
            if (!known)
                abilities.push_back(ability);
        }
    }
    return abilities;
}

// ---- changes ---------------------------------------------------------------------------------

void CItem::SetMarkFlagAll(bool value)
{
    markFlag = value;
    if (firearm.loadedAmmo)
        firearm.loadedAmmo->SetMarkFlagAll(value);
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item)
            item->SetMarkFlagAll(value);
}

bool CItem::CanLoad(const CItem& ammo) const
{
    return firearm.Accepts(&ammo, false);
}

// What comes back belongs to the caller. It can be the replaced magazine or the ammunition passed
// in, so the caller has to compare pointers, as CommitPlacement does.
std::unique_ptr<CItem> CItem::Load(std::unique_ptr<CItem> ammo)
{
    return FindAmmoReceptacle(firearm, std::move(ammo));
}

// Empties one firearm per call and hands the ammunition to the caller; null when nothing is
// loaded.
std::unique_ptr<CItem> CItem::Unload()
{
    if (firearm.loadedAmmo)
        return firearm.TakeLoaded();
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item && item->firearm.loadedAmmo) {
            // The attached firearm's text is part of this item's text, which would otherwise still
            // show the ammunition.
            InvalidateDisplayText();
            return item->firearm.TakeLoaded();
        }
    return nullptr;
}

// Fills what is loaded here and in the attachments at every depth; an ammunition item itself is
// not refilled.
void CItem::RefillLoadedAmmo()
{
    if (CItem* loaded = firearm.loadedAmmo.get())
        loaded->ammoState.rounds = loaded->ammoState.GetFullRounds();
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item)
            item->RefillLoadedAmmo();
    InvalidateDisplayText();
}

// Renumbers the contents but not the item itself, whose tag the caller sets, as RestampAfterLoad
// does.
void CItem::RestampTags()
{
    if (CItem* loaded = firearm.loadedAmmo.get()) {
        loaded->tagId = itemsvc::NextItemId();
        loaded->RestampTags();
    }
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item) {
            item->tagId = itemsvc::NextItemId();
            item->RestampTags();
        }
}

// Cuts loaded rounds down to what the firearm takes: 50 rounds with a maximum of 30 become 30,
// while 20 stay 20. One-piece ammunition is left alone.
void CItem::CapLoadedRounds()
{
    CItem* loaded = firearm.loadedAmmo.get();
    if (loaded && loaded->IsAmmo() && !loaded->ammoState.IsOnePiece()) {
        int most = firearm.GetMaxRounds();
        if (loaded->ammoState.rounds > most)
            loaded->ammoState.rounds = most;
    }
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item)
            item->CapLoadedRounds();
    InvalidateDisplayText();
}

void CItem::ResetName()
{
    if (definition)
        name = definition->nameText;
}

// Attached items do not get their own names back here, only the ammunition loaded in them;
// ResetAttachedNames does the former.
void CItem::ResetNamesOfContents()
{
    if (firearm.loadedAmmo)
        firearm.loadedAmmo->ResetName();
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item)
            item->ResetNamesOfContents();
}

void CItem::ResetAttachedNames()
{
    for (const std::unique_ptr<CItem>& item : attachments.items)
        if (item)
            item->ResetName();
}

void CItem::SortAttachments()
{
    if (IsReceptacle())
        attachments.Resort();
}

// Takes the first mode of kind 0. When there is none, modeIndex keeps its value.
void CItem::SelectDefaultWeaponMode()
{
    if (!definition || !definition->mode)
        return;
    const std::vector<SubMode>& list = definition->mode->entries;
    for (size_t i = 0; i < list.size(); ++i)
        if (ModeKindOf(list[i]) == 0) {
            weapon.modeIndex = int(i);
            return;
        }
}

void CItem::CreateEmitter()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine)
        return;
    // Gives up only this item's reference, so a copy that shares the old emitter keeps it.
    if (emitter)
        engine->ReleaseEmitter(emitter);
    emitter = engine->CreateEmitter(false);
    engine->SetEmitterGroup(emitter, 8);
    engine->SetEmitterVolume(emitter, itemsvc::GetFxVolume());
    // The distances are set only on an emitter the engine really made.
    if (engine->IsValidEmitter(emitter)) {
        engine->SetEmitterReferenceDistance(emitter, 1000.0f);
        engine->SetEmitterMaxDistance(emitter, 9000.0f);
        engine->ApplyEmitter(emitter);
    }
}

// Clearing the handles makes a second call harmless, for example when the destructor follows an
// earlier release.
void CItem::ReleaseEmitters()
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (engine) {
        if (emitter)
            engine->ReleaseEmitter(emitter);
        if (secondEmitter)
            engine->ReleaseEmitter(secondEmitter);
    }
    emitter = 0;
    secondEmitter = 0;
}

// Works on local pointers, so a failed creation leaves the item without subject and planner, and a
// later call can try again.
void CItem::CreateAnimSubject()
{
    if (animSubject)
        return;
    std::unique_ptr<IItemAnimSubject> subject;
    std::unique_ptr<IItemAnimPlanner> planner;
    IItemServices* services = GetItemServices();
    if (!services || !services->CreateItemAnimation(*this, subject, planner) || !subject)
        return;
    animSubject = std::move(subject);
    animPlanner = std::move(planner);
    // The subject gets a plain pointer; the planner stays owned by the item and must outlive the
    // subject.
    animSubject->SetPlanner(animPlanner.get());
}

void CItem::DestroyAnimSubject()
{
    // The subject goes first: it still points to the planner.
    animSubject.reset();
    animPlanner.reset();
    // Back at 0, the next SetAnimState reaches a new subject whatever state it asks for.
    animState = 0;
}

// Passes on a changed or forced state, and every request while the current state is 0. Without a
// subject the request is dropped and not remembered.
void CItem::SetAnimState(int state, bool force)
{
    if (!animSubject)
        return;
    if (state != animState || force || animState == 0) {
        animSubject->SetState(state, force);
        animState = state;
    }
}
