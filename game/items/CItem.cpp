#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"

CItemFirearm::CItemFirearm(const CItemFirearm& other)
    : loadedAmmo(other.loadedAmmo ? std::make_unique<CItem>(*other.loadedAmmo) : nullptr)
{
}

CItemFirearm& CItemFirearm::operator=(const CItemFirearm& other)
{
    if (this != &other)
        loadedAmmo = other.loadedAmmo ? std::make_unique<CItem>(*other.loadedAmmo) : nullptr;
    return *this;
}

CItemFirearm::~CItemFirearm() = default;

CItemList::CItemList(const CItemList& other)
{
    *this = other;
}

CItemList& CItemList::operator=(const CItemList& other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<CItem>> copies;
    copies.reserve(other.items.size());
    for (const std::unique_ptr<CItem>& item : other.items)
        copies.push_back(item ? std::make_unique<CItem>(*item) : nullptr);
    items.swap(copies);
    return *this;
}

CItemList::~CItemList() = default;

CItem::~CItem() = default;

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
        name.DecodeText();
    }
    Equipment* record = itemsvc::FindEquipment(definitionName.c_str());
    if (!record)
        record = itemsvc::EquipmentAt(0);
    definition = record;
    if (record) {
        definitionName = record->name;
        if (name.GetText().IsEmpty())
            name = record->nameText;
    }
    cacheCounter = 0;
}
