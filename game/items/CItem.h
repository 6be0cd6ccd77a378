#pragma once

// An item instance: a piece of equipment of one Equipment definition, with what its record keeps
// of it (identifiers, size, shown name, ammunition state, the item loaded into it, the items
// attached to it, the current fire mode). The item owns its loaded item and its attachments;
// copies are deep. After a load the item finds its definition again by name. Main thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class CItem;
class CMDSStream;
class Equipment;

// Rounds left and pieces in the pack. Record "ItemAmmo".
class CItemAmmoState
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int rounds = 0;
    int pieceCount = 0;
};

// The item loaded into this one (ammunition in a firearm), owned. Record "ItemFirearm".
class CItemFirearm
{
public:
    CItemFirearm() = default;
    CItemFirearm(const CItemFirearm& other);
    CItemFirearm& operator=(const CItemFirearm& other);
    ~CItemFirearm();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::unique_ptr<CItem> loadedAmmo;
};

// The attached items, owned; null entries allowed. Record "ItemReceptacle".
class CItemList
{
public:
    CItemList() = default;
    CItemList(const CItemList& other);
    CItemList& operator=(const CItemList& other);
    ~CItemList();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<std::unique_ptr<CItem>> items;
};

// Record "ItemModes".
class CItemModes
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int currentMode = 0;
};

class CItem
{
public:
    CItem() = default;
    CItem(const CItem& other) = default;   // deep: the parts copy their items
    CItem& operator=(const CItem& other) = default;
    virtual ~CItem();

    // Record "Item": the state content only; the parts are always given lsmState.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void PrepareSave(int mask);   // with exactly lsmState: the shown name as base64
    void AfterLoad(int mask);     // the shown name back, and the definition found by name

    Equipment* GetRecord() const { return definition; }

    int storeItemId = 0;
    int tagId = 0;
    int width = 0;
    int height = 0;
    olk::CLocString name;
    olk::CAString nameTextCopy;     // base64 of the shown name, as written
    olk::CAString definitionName;
    Equipment* definition = nullptr;   // a row of the configuration's Equipment table
    CItemAmmoState ammoState;
    CItemFirearm firearm;
    CItemList attachments;
    CItemModes modes;
    olk::CLocString tooltip;
    int cacheCounter = 0;
};
