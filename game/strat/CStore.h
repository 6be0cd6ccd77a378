#pragma once

// The strategic store: the items the player owns outside soldiers and bases, each with a count of
// pieces in store and on their way. The store owns its items; its filtered view points into them
// and is rebuilt after a load. Main thread.

#include "game/items/CItem.h"

#include <memory>
#include <vector>

class CMDSStream;

// An item kind in the store. Record "StoreItem", which holds the item's own record "Item".
class CStoreItem : public CItem
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int count = 0;       // pieces in store
    int shipped = 0;     // pieces on their way
    bool wasStored = false;
};

class CStore
{
public:
    // Record "Store": the state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void PrepareLoad();          // every item deleted, the filters cleared
    void AfterLoad();            // definitions marked as stored, the view rebuilt
    void RebuildView();

    std::vector<std::unique_ptr<CStoreItem>> items;
    int lastUniqStoreItemId = 0;
    std::vector<CStoreItem*> view;      // the items the filters let through, not owned
    std::vector<int> filterCategories;  // empty: every item passes
};
