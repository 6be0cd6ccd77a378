// The attached items of an item and its list of use modes.

#include "game/items/CItem.h"

#include "game/configdb/tables/NameTables.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"

#include <cstring>
#include <strings.h>

// ---- attached items --------------------------------------------------------------------------

CItemList::CItemList(const CItemList& other) : CItemPart(other)
{
    CopyFrom(other);
}

CItemList& CItemList::operator=(const CItemList& other)
{
    // Takes over the attached items alone: the base part is not assigned, so the owner and record
    // links stay those of this item.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CItemList::~CItemList() = default;

void CItemList::DeleteAll()
{
    items.clear();
}

// Deep-copies the list slot by slot. Empty slots are copied as null, because an index in the list
// is a position of the receptacle. The copies are finished before the old items go, so a throwing
// copy leaves this list as it was. The use modes are not rebuilt here.
void CItemList::CopyFrom(const CItemList& other)
{
    std::vector<std::unique_ptr<CItem>> copies;
    copies.reserve(other.items.size());
    for (const std::unique_ptr<CItem>& item : other.items)
        copies.push_back(item ? std::make_unique<CItem>(*item) : nullptr);
    DeleteAll();
    items.swap(copies);
}

// Sizes the list to one empty slot per receptacle point, destroying what was attached. Without a
// receptacle the list ends up empty, and ReplaceAt then refuses what it is given.
void CItemList::ResetPositions()
{
    DeleteAll();
    if (m_record && m_record->receptacle)
        items.resize(m_record->receptacle->receptPoints.size());
}

CItem* CItemList::GetAt(int index) const
{
    return index >= 0 && size_t(index) < items.size() ? items[size_t(index)].get() : nullptr;
}

bool CItemList::HasAny() const
{
    for (const std::unique_ptr<CItem>& item : items)
        if (item)
            return true;
    return false;
}

int CItemList::GetPositionType(int index) const
{
    if (!m_record || !m_record->receptacle)
        return -1;
    const std::vector<int>& points = m_record->receptacle->receptPoints;
    return index >= 0 && size_t(index) < points.size() ? points[size_t(index)] : -1;
}

olk::CAString CItemList::GetReceptacleName() const
{
    return m_record && m_record->receptacle ? m_record->receptacle->inventoryPanel : olk::CAString();
}

// Compares without regard to case and returns the first match, so a second position of the same
// type is not reached by name.
int CItemList::FindPositionByTypeName(const char* name) const
{
    if (!m_record || !m_record->receptacle || !name)
        return -1;
    const std::vector<int>& points = m_record->receptacle->receptPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const char* typeName = itemsvc::GetHardPointName(points[i]);
        if (typeName && strcasecmp(typeName, name) == 0)
            return int(i);
    }
    return -1;
}

bool CItemList::CanAttachAt(int index, const CItem* item) const
{
    return item && item->IsAddon() && item->addon.Accepts(GetPositionType(index));
}

// Has to follow a change of the list: the owner's mode entries hold plain pointers to attached
// items and would otherwise still name one that has left.
void CItemList::OwnerChanged()
{
    if (!m_owner)
        return;
    m_owner->modes.Rebuild();
    m_owner->InvalidateDisplayText();
}

// Makes no fitting test. The former item, or null from an empty slot, goes to the caller; with an
// index out of range the caller gets its own item back.
std::unique_ptr<CItem> CItemList::ReplaceAt(int index, std::unique_ptr<CItem> item)
{
    if (index < 0 || size_t(index) >= items.size())
        return item;
    std::unique_ptr<CItem> previous = std::move(items[size_t(index)]);
    items[size_t(index)] = std::move(item);
    OwnerChanged();
    return previous;
}

// Leaves a null slot instead of shortening the list, so the other positions keep their indices and
// a loop over them may detach as it goes.
std::unique_ptr<CItem> CItemList::DetachAt(int index)
{
    if (index < 0 || size_t(index) >= items.size())
        return nullptr;
    std::unique_ptr<CItem> previous = std::move(items[size_t(index)]);
    OwnerChanged();
    return previous;
}

float CItemList::GetWeight() const
{
    float weight = 0.0f;
    for (const std::unique_ptr<CItem>& item : items)
        if (item)
            weight += item->GetWeight();
    return weight;
}

void CItemList::RelinkAll()
{
    for (const std::unique_ptr<CItem>& item : items)
        if (item)
            item->Relink();
}

// Leaves the list alone when each item fits where it is. Otherwise it takes them out and gives
// each, in the old order, the first free position that accepts it: with position types 3 and 5
// holding a type 5 and a type 3 add-on, the two change places.
void CItemList::Resort()
{
    bool allFit = true;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && !CanAttachAt(int(i), items[i].get()))
            allFit = false;
    if (allFit)
        return;
    std::vector<std::unique_ptr<CItem>> taken;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i])
            taken.push_back(DetachAt(int(i)));
    for (std::unique_ptr<CItem>& item : taken)
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i] && CanAttachAt(int(i), item.get())) {
                ReplaceAt(int(i), std::move(item));
                break;
            }
    // What found no position is destroyed with the list of taken items.
}

// ---- use modes -------------------------------------------------------------------------------

const SubMode* CItemModeLinks::GetSubMode() const
{
    if (!m_record || !m_record->mode)
        return nullptr;
    const std::vector<SubMode>& list = m_record->mode->entries;
    return modeIndex >= 0 && size_t(modeIndex) < list.size() ? &list[size_t(modeIndex)] : nullptr;
}

const Melee* CItemMelee::GetMelee() const
{
    const SubMode* mode = GetSubMode();
    return mode ? mode->melee.get() : nullptr;
}

// Seconds become ticks at 30 a second, truncated: 1.25 s is 37.5 and gives 37.
int CItemMelee::GetTimeTicks() const
{
    const Melee* melee = GetMelee();
    return melee ? int(melee->time * 30.0f) : 0;
}

int CItemMelee::GetLongshotTicks() const
{
    const Melee* melee = GetMelee();
    return melee ? int(melee->longshot * 30.0f) : 0;
}

int CItemMelee::GetSnapshotTicks() const
{
    const Melee* melee = GetMelee();
    return melee ? int(melee->snapshot * 30.0f) : 0;
}

int CItemMelee::GetSoundType() const
{
    const Melee* melee = GetMelee();
    return melee ? melee->soundType : 14;
}

// The four parts are listed by hand here and in SetRecordLink and SetIndexLink; a further part
// needs adding in the three of them, or its links would not follow.
void CItemModeEntry::SetItemLink(CItem* performer)
{
    item = performer;
    for (CItemPart* part : {static_cast<CItemPart*>(&firstPart), static_cast<CItemPart*>(&weapon),
                            static_cast<CItemPart*>(&melee), static_cast<CItemPart*>(&fourthPart)})
        part->SetOwner(performer);
}

void CItemModeEntry::SetRecordLink(Equipment* modeRecord)
{
    record = modeRecord;
    for (CItemPart* part : {static_cast<CItemPart*>(&firstPart), static_cast<CItemPart*>(&weapon),
                            static_cast<CItemPart*>(&melee), static_cast<CItemPart*>(&fourthPart)})
        part->SetRecord(modeRecord);
}

void CItemModeEntry::SetIndexLink(int index)
{
    subModeIndex = index;
    firstPart.modeIndex = index;
    weapon.modeIndex = index;
    melee.modeIndex = index;
    fourthPart.modeIndex = index;
}

const SubMode* CItemModeEntry::GetSubMode() const
{
    if (!record || !record->mode)
        return nullptr;
    const std::vector<SubMode>& list = record->mode->entries;
    return subModeIndex >= 0 && size_t(subModeIndex) < list.size() ? &list[size_t(subModeIndex)] : nullptr;
}

int CItemModeEntry::GetKind() const
{
    const SubMode* mode = GetSubMode();
    return mode ? ModeKindOf(*mode) : 1;
}

const CItemWeapon* CItemModeEntry::GetWeapon() const
{
    const SubMode* mode = GetSubMode();
    return mode && mode->influencer ? &weapon : nullptr;
}

int CItemModeEntry::GetKindKey() const
{
    const SubMode* mode = GetSubMode();
    return mode ? mode->index : -1;
}

int CItemModeEntry::GetKindIndex() const
{
    return FindKeyInTable15(GetKindKey());
}

const char* CItemModeEntry::GetIconFile() const
{
    return GetFireModeIconFile(GetKindIndex());
}

int CItemModeEntry::GetAmmoUsage() const
{
    const SubMode* mode = GetSubMode();
    return mode ? mode->ammoProvision : 2;
}

bool CItemModeEntry::HasInfluencer() const
{
    const SubMode* mode = GetSubMode();
    return mode && mode->influencer;
}

bool CItemModeEntry::HasMelee() const
{
    const SubMode* mode = GetSubMode();
    return mode && mode->melee;
}

const CItemModeEntry* CItemModes::GetMode(int index) const
{
    return index >= 0 && size_t(index) < entries.size() ? &entries[size_t(index)] : nullptr;
}

const CItemModeEntry* CItemModes::GetCurrentMode() const
{
    return GetMode(currentMode);
}

// Appends this item's modes, then those of its attached items in slot order, going down through
// nested attachments. firstIndex records where this item's part of the list begins: with 2 modes
// of its own and attachments of 1 and 2 modes, the three items get 0, 2 and 3.
void CItemModes::AppendOwnModes(std::vector<CItemModeEntry>& list)
{
    firstIndex = int(list.size());
    if (m_record && m_record->mode) {
        const std::vector<SubMode>& own = m_record->mode->entries;
        for (size_t i = 0; i < own.size(); ++i) {
            if (ModeKindOf(own[i]) == 0)   // the item's own effect, not a mode of use
                continue;
            CItemModeEntry entry;
            entry.SetItemLink(m_owner);
            entry.SetRecordLink(m_record);
            // Index in the record, which differs from the place in the list once an own effect was
            // skipped: kinds 0, 1, 1 give entry 0 the index 1.
            entry.SetIndexLink(int(i));
            list.push_back(entry);
        }
    }
    if (m_owner && m_owner->IsReceptacle())
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items)
            if (item && item->HasModes())
                item->modes.AppendOwnModes(list);
}

// Keeps the current mode by number, not by identity: number 2 survives a cut from four entries to
// three, while 3 falls back to 0. firstIndex becomes 0 too, since the list starts empty.
int CItemModes::Rebuild()
{
    entries.clear();
    AppendOwnModes(entries);
    bool keep = (entries.empty() && currentMode == 0) ||
                (currentMode >= 0 && size_t(currentMode) < entries.size());
    if (!keep)
        currentMode = 0;
    return int(entries.size());
}

void CItemModes::SelectMode(int index)
{
    currentMode = index >= 0 && size_t(index) < entries.size() ? index : 0;
    if (!m_owner || !m_owner->IsReceptacle() || entries.empty())
        return;
    // A mode that an attached item provides is selected there as well, so that item's own modes
    // agree with the choice. The test against m_owner stops the item from calling itself without
    // end.
    CItem* provider = entries[size_t(currentMode)].item;
    if (provider && provider != m_owner && provider->HasModes())
        provider->modes.SelectModeFromOwner(currentMode);
}

// Turns an index of the holder's list into one of this item's: with firstIndex 2, index 3 becomes
// 1. It relies on the firstIndex set by the holder's last Rebuild; a result outside the own
// entries selects 0.
void CItemModes::SelectModeFromOwner(int index)
{
    int own = index - firstIndex;
    SelectMode(own >= 0 && size_t(own) < entries.size() ? own : 0);
}

void CItemModes::NextMode()
{
    if (entries.empty())
        return;
    currentMode = (currentMode + 1) % int(entries.size());
    SelectMode(currentMode);
}
