// The add-on editor's ends: closing on a soldier's item or on a store item, cancelling, stripping
// the add-ons into the store, and the soldier's view following the working copy.
#include "game/items/CItemModifier.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace itemtest;

namespace {

// A store that keeps what it is handed and records the pieces taken out of it.
class TestStore : public IItemHandlingRules
{
public:
    bool TakeOneFromStore(const CItem& item) override
    {
        taken.emplace_back(item.definitionName.c_str());
        return true;
    }
    CItem* HandToStore(std::unique_ptr<CItem>& item) override
    {
        if (refuse)
            return nullptr;
        items.push_back(std::move(item));
        return items.back().get();
    }

    // The record names of what was handed in, each with its add-ons after a colon.
    std::vector<std::string> Handed() const
    {
        std::vector<std::string> names;
        for (const std::unique_ptr<CItem>& item : items) {
            std::string name = item->definitionName.c_str();
            for (const std::unique_ptr<CItem>& addon : item->attachments.items)
                if (addon)
                    name += std::string(":") + addon->definitionName.c_str();
            names.push_back(name);
        }
        return names;
    }

    std::vector<std::unique_ptr<CItem>> items;
    std::vector<std::string> taken;
    bool refuse = false;
};

class Soldier : public ILinkedItemView
{
public:
    void ShowLinkedItem(CItem* item) override { shown.push_back(item); }
    std::vector<CItem*> shown;
};

using Names = std::vector<std::string>;

class ItemModifier : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        modifier.SetHandlingRules(&store);
    }

    std::unique_ptr<CItem> Make(const char* name) { return table.Make(name); }

    // A rifle with a compensator at the muzzle and a launcher under the barrel.
    std::unique_ptr<CItem> FittedRifle()
    {
        std::unique_ptr<CItem> rifle = Make("Assault rifle");
        rifle->attachments.ReplaceAt(0, Make("Compensator"));
        rifle->attachments.ReplaceAt(2, Make("Grenade launcher"));
        return rifle;
    }

    EquipmentFixture table;
    TestStore store;
    Soldier soldier;
    CItemModifier modifier;
};

TEST_F(ItemModifier, TheSoldierShowsTheWorkingCopyAfterEveryRefit)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    modifier.Begin(rifle.get(), 4, &soldier, nullptr);
    ASSERT_EQ(soldier.shown.size(), 1u);
    EXPECT_EQ(soldier.shown[0], modifier.GetWorkingCopy());
    EXPECT_NE(soldier.shown[0], rifle.get());
    EXPECT_EQ(modifier.Attach("Visor", Make("Long scope")), nullptr);
    EXPECT_NE(modifier.Detach("Visor"), nullptr);
    ASSERT_EQ(soldier.shown.size(), 3u);
    EXPECT_EQ(soldier.shown[2], modifier.GetWorkingCopy());
}

TEST_F(ItemModifier, ClosingOnAStoreItemPutsTheCopyInPlaceOfOnePiece)
{
    std::unique_ptr<CItem> stored = Make("Assault rifle");   // the store's item kind
    modifier.Begin(stored.get(), 0, &soldier, nullptr);
    EXPECT_EQ(modifier.sourceLocation, 0);
    EXPECT_EQ(modifier.Attach("Visor", Make("Long scope")), nullptr);
    CItem* result = modifier.Close(false);
    ASSERT_EQ(store.items.size(), 1u);
    EXPECT_EQ(result, store.items[0].get());
    EXPECT_EQ(store.Handed(), Names{"Assault rifle:Long scope"});
    EXPECT_EQ(store.taken, Names{"Assault rifle"});
    EXPECT_EQ(modifier.GetWorkingCopy(), nullptr);
    EXPECT_FALSE(modifier.modified);
    EXPECT_FALSE(stored->attachments.HasAny());   // the store item itself is not changed
}

TEST_F(ItemModifier, AStoreThatRefusesTheCopyKeepsItsPiece)
{
    std::unique_ptr<CItem> stored = Make("Assault rifle");
    modifier.Begin(stored.get(), 0, nullptr, nullptr);
    EXPECT_EQ(modifier.Attach("Visor", Make("Long scope")), nullptr);
    store.refuse = true;
    EXPECT_EQ(modifier.Close(false), nullptr);
    EXPECT_TRUE(store.taken.empty());
    ASSERT_NE(modifier.GetWorkingCopy(), nullptr);   // nothing is lost
    EXPECT_NE(modifier.GetAttached("Visor"), nullptr);
}

TEST_F(ItemModifier, CancellingHandsTheCopysAddonsInAndTakesTheSourcesBack)
{
    std::unique_ptr<CItem> rifle = FittedRifle();
    modifier.Begin(rifle.get(), 4, nullptr, nullptr);
    EXPECT_EQ(modifier.Attach("Visor", Make("Long scope")), nullptr);
    std::unique_ptr<CItem> removed = modifier.Detach("Muzzle");
    ASSERT_NE(removed, nullptr);
    rifle->GetDisplayText();
    ASSERT_NE(rifle->displayText, nullptr);

    EXPECT_EQ(modifier.Close(true), rifle.get());
    EXPECT_EQ(modifier.GetWorkingCopy(), nullptr);
    // The copy's launcher and the new scope went to the store; the source keeps its compensator
    // and launcher, one piece of each coming out of the store again.
    EXPECT_EQ(store.Handed(), (Names{"Long scope", "Grenade launcher"}));
    EXPECT_EQ(store.taken, (Names{"Compensator", "Grenade launcher"}));
    EXPECT_STREQ(rifle->attachments.GetAt(0)->definitionName.c_str(), "Compensator");
    EXPECT_EQ(rifle->attachments.GetAt(1), nullptr);
    EXPECT_EQ(rifle->modes.GetCount(), 3);
    EXPECT_EQ(rifle->displayText, nullptr);   // shown again from its state
}

TEST_F(ItemModifier, CancellingOnAStoreItemLeavesTheStoreItemWhole)
{
    std::unique_ptr<CItem> stored = FittedRifle();   // a composed store item
    modifier.Begin(stored.get(), 0, nullptr, nullptr);
    EXPECT_EQ(modifier.Attach("Visor", Make("Long scope")), nullptr);
    EXPECT_EQ(modifier.Close(true), stored.get());
    // The copy's parts went in; the stored rifle's own two came out again; no bare rifle appeared.
    EXPECT_EQ(store.Handed(), (Names{"Compensator", "Long scope", "Grenade launcher"}));
    EXPECT_EQ(store.taken, (Names{"Compensator", "Grenade launcher"}));
    EXPECT_NE(stored->attachments.GetAt(0), nullptr);
    EXPECT_NE(stored->attachments.GetAt(2), nullptr);
    EXPECT_EQ(modifier.GetWorkingCopy(), nullptr);
}

TEST_F(ItemModifier, StrippingASoldiersItemHandsItsAddonsToTheStore)
{
    std::unique_ptr<CItem> rifle = FittedRifle();
    rifle->modes.SelectMode(2);   // the launcher's mode
    ASSERT_EQ(rifle->modes.GetCount(), 3);
    modifier.Begin(rifle.get(), 4, nullptr, nullptr);
    EXPECT_EQ(modifier.Attach("Visor", Make("Long scope")), nullptr);   // on the copy only

    EXPECT_EQ(modifier.Strip(false), rifle.get());
    EXPECT_EQ(modifier.GetWorkingCopy(), nullptr);
    EXPECT_EQ(store.Handed(), (Names{"Compensator", "Grenade launcher"}));
    EXPECT_TRUE(store.taken.empty());
    EXPECT_FALSE(rifle->attachments.HasAny());
    EXPECT_EQ(rifle->modes.GetCount(), 2);
    EXPECT_EQ(rifle->modes.currentMode, 0);
}

TEST_F(ItemModifier, StrippingAStoreItemStoresTheBareCopyInPlaceOfOnePiece)
{
    std::unique_ptr<CItem> stored = FittedRifle();
    modifier.Begin(stored.get(), 0, nullptr, nullptr);
    CItem* result = modifier.Strip(false);
    EXPECT_EQ(store.Handed(), (Names{"Compensator", "Grenade launcher", "Assault rifle"}));
    ASSERT_EQ(store.items.size(), 3u);
    EXPECT_EQ(result, store.items[2].get());
    EXPECT_EQ(result->modes.GetCount(), 2);
    EXPECT_EQ(store.taken, Names{"Assault rifle"});
    EXPECT_TRUE(stored->attachments.HasAny());
}

TEST_F(ItemModifier, AddonsTheStoreRefusesStayAttached)
{
    std::unique_ptr<CItem> rifle = FittedRifle();
    modifier.Begin(rifle.get(), 4, nullptr, nullptr);
    store.refuse = true;
    EXPECT_EQ(modifier.Strip(false), rifle.get());
    EXPECT_NE(rifle->attachments.GetAt(0), nullptr);
    EXPECT_NE(rifle->attachments.GetAt(2), nullptr);
    EXPECT_EQ(rifle->modes.GetCount(), 3);
}

}   // namespace
