/*
 * Resets the store before a load, then carries the stored marks over to the item definitions and
 * rebuilds the filtered view.
 */
#include "game/strat/CStore.h"

#include "game/items/Equipment.h"

#include <algorithm>

void CStore::PrepareLoad()
{
    // The view points into the items, so it is emptied before they are destroyed.
    view.clear();
    items.clear();
    filterCategories.clear();
}

void CStore::AfterLoad()
{
    for (const std::unique_ptr<CStoreItem>& item : items)
        if (item && item->wasStored && item->definition)
            item->definition->wasStored = true;
    RebuildView();
}

void CStore::RebuildView()
{
    view.clear();
    for (const std::unique_ptr<CStoreItem>& item : items) {
        if (!item)
            continue;
        // Without filters an item passes even when it has no definition; with filters it needs one
        // of a listed category.
        bool passes = filterCategories.empty() ||
                      (item->definition &&
                       std::find(filterCategories.begin(), filterCategories.end(),
                                 item->definition->category) != filterCategories.end());
        if (passes)
            view.push_back(item.get());
    }
}
