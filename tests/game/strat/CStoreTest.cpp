#include "game/strat/economy/CStore.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/GameItemServices.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/items/CInventory.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecords.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using itemtest::Narrow;

class Store : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(fixture.loadResult, 0);
        store.countKind = 1;
    }

    std::unique_ptr<CItem> Make(const char* name) { return fixture.Make(name); }
    Equipment& Row(const char* name) { return fixture.Row(name); }

    std::unique_ptr<CItem> ScopedRifle()
    {
        std::unique_ptr<CItem> rifle = Make("Assault rifle");
        EXPECT_EQ(rifle->attachments.ReplaceAt(1, Make("Long scope")), nullptr);
        return rifle;
    }

    std::unique_ptr<CItem> LoadedRifle(int rounds)
    {
        std::unique_ptr<CItem> rifle = Make("Assault rifle");
        std::unique_ptr<CItem> magazine = Make("Rifle magazine");
        magazine->ammoState.rounds = rounds;
        EXPECT_EQ(rifle->Load(std::move(magazine)), nullptr);
        return rifle;
    }

    itemtest::EquipmentFixture fixture;
    CStore store;
};

std::string DisplayText(const CStoreItem& entry)
{
    return entry.displayText ? Narrow(entry.displayText->GetText()) : std::string();
}

TEST(StoreItem, CountOperationsFollowTheCountKind)
{
    struct Case
    {
        const char* what;
        int count, shipped;
        void (*apply)(CStoreItem&, int&);
        int wantCount, wantShipped, wantResult;
    };
    const Case cases[] = {
        {"take 3 of 5 from both", 3, 4, [](CStoreItem& e, int& r) { r = e.TakeCount(3, 5); }, 0, 2, 5},
        {"take both, more than there is", 3, 4, [](CStoreItem& e, int& r) { r = e.TakeCount(3, 20); }, 0, 0, 7},
        {"take 1 beyond the count", 2, 4, [](CStoreItem& e, int& r) { r = e.TakeCount(1, 5); }, 0, 4, 2},
        {"take 2", 2, 4, [](CStoreItem& e, int& r) { r = e.TakeCount(2, 3); }, 2, 1, 3},
        {"take an unknown kind", 2, 4, [](CStoreItem& e, int& r) { r = e.TakeCount(4, 3); }, 2, 4, 0},
        {"add both", 1, 1, [](CStoreItem& e, int&) { e.AddCount(3, 4); }, 5, 1, 0},
        {"add shipped", 1, 1, [](CStoreItem& e, int&) { e.AddCount(2, 4); }, 1, 5, 0},
        {"add an unknown kind", 1, 1, [](CStoreItem& e, int&) { e.AddCount(0, 4); }, 1, 1, 0},
        {"set both", 1, 1, [](CStoreItem& e, int&) { e.SetCount(3, 7); }, 7, 1, 0},
        {"set shipped", 1, 1, [](CStoreItem& e, int&) { e.SetCount(2, 7); }, 1, 7, 0},
        {"clear both", 6, 9, [](CStoreItem& e, int&) { e.ClearCount(3); }, 0, 0, 0},
        {"clear shipped", 6, 9, [](CStoreItem& e, int&) { e.ClearCount(2); }, 6, 0, 0},
        {"ship all", 6, 9, [](CStoreItem& e, int&) { e.ShipAll(true); }, 0, 15, 0},
        {"unship all", 6, 9, [](CStoreItem& e, int&) { e.ShipAll(false); }, 15, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStoreItem entry;
        entry.count = c.count;
        entry.shipped = c.shipped;
        int result = 0;
        c.apply(entry, result);
        EXPECT_EQ(entry.count, c.wantCount);
        EXPECT_EQ(entry.shipped, c.wantShipped);
        EXPECT_EQ(result, c.wantResult);
    }
    CStoreItem entry;
    entry.count = 3;
    entry.shipped = 4;
    EXPECT_EQ(entry.GetCount(1), 3);
    EXPECT_EQ(entry.GetCount(2), 4);
    EXPECT_EQ(entry.GetCount(3), 7);
    EXPECT_EQ(entry.GetCount(0), 0);
    EXPECT_EQ(entry.GetCount(4), 0);
}

TEST_F(Store, NewKindWithNoneGetsAnEntryButIsNotStored)
{
    Equipment& medikit = Row("Medikit");
    EXPECT_EQ(store.AddItem(Make("Medikit"), 0), 1);
    ASSERT_EQ(store.items.size(), 1u);
    const CStoreItem& entry = *store.items[0];
    EXPECT_EQ(entry.count, 0);
    EXPECT_EQ(entry.shipped, 0);
    EXPECT_FALSE(entry.wasStored);
    EXPECT_FALSE(medikit.wasStored);
    EXPECT_EQ(entry.storeItemId, 1);
    EXPECT_EQ(entry.tagId, 1);
    EXPECT_EQ(store.visible, std::vector<int>{0});

    // The first piece makes the kind known as stored, through this entry.
    EXPECT_EQ(store.AddItem(Make("Medikit"), 2), 1);
    EXPECT_EQ(entry.count, 2);
    EXPECT_TRUE(entry.wasStored);
    EXPECT_TRUE(medikit.wasStored);
    EXPECT_EQ(store.lastUniqStoreItemId, 1);
}

TEST_F(Store, LoadedAndEmptyRiflesMergeAndTheRoundsStayInTheStore)
{
    // The magazine is taken out first and gets the first entry.
    EXPECT_EQ(store.AddItem(LoadedRifle(17), 1), 2);
    EXPECT_EQ(store.AddItem(Make("Assault rifle"), 1), 2);
    CStoreItem* rifle = store.FindByTemplateName("Assault rifle");
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->count, 2);
    EXPECT_EQ(rifle->GetLoadedItem(), nullptr);   // an entry holds no ammunition
    CStoreItem* magazines = store.FindByTemplateName("Rifle magazine");
    ASSERT_NE(magazines, nullptr);
    EXPECT_EQ(magazines->count, 17);

    // A second loaded rifle adds its rounds to the magazines' entry.
    store.AddItem(LoadedRifle(30), 1);
    EXPECT_EQ(rifle->count, 3);
    EXPECT_EQ(magazines->count, 47);
    EXPECT_EQ(store.items.size(), 2u);
}

TEST_F(Store, ScopedRifleNeverMerges)
{
    const int plain = store.AddItem(Make("Assault rifle"), 1);
    const int first = store.AddItem(ScopedRifle(), 1);
    const int second = store.AddItem(ScopedRifle(), 1);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
    ASSERT_EQ(store.items.size(), 3u);
    EXPECT_NE(store.items[1]->attachments.GetAt(1), nullptr);   // the entry keeps its scope
    EXPECT_EQ(store.CountEntriesOf(&Row("Assault rifle")), 3);
    // The first entry marked the kind; later entries are copies of an item of a stored kind.
    EXPECT_TRUE(store.items[0]->wasStored);
    EXPECT_TRUE(store.items[1]->wasStored);
    // A deep search finds the scoped entry; a plain rifle still finds the plain one.
    std::unique_ptr<CItem> probe = ScopedRifle();
    EXPECT_EQ(store.FindMatching(*probe, true, false), store.items[1].get());
    EXPECT_EQ(store.FindMatching(*Make("Assault rifle"), false, false), store.items[0].get());
}

TEST_F(Store, ShippedCountKindRaisesShipped)
{
    store.countKind = 2;
    store.AddItem(Make("Medikit"), 3);
    ASSERT_EQ(store.items.size(), 1u);
    EXPECT_EQ(store.items[0]->count, 0);
    EXPECT_EQ(store.items[0]->shipped, 3);
    // needsCount asks the count of the store's count kind.
    EXPECT_NE(store.FindMatching(*Make("Medikit"), false, true), nullptr);
    store.countKind = 1;
    EXPECT_EQ(store.FindMatching(*Make("Medikit"), false, true), nullptr);
}

TEST_F(Store, AddsFromRecordsAndNames)
{
    EXPECT_EQ(store.AddItemByName("No such thing", 4), -1);
    EXPECT_EQ(store.AddItemFromRecord(nullptr, 4), -1);
    EXPECT_TRUE(store.items.empty());
    // Shape 2 is 6 x 4: the entry takes half of each.
    Equipment& rifle = Row("Assault rifle");
    rifle.shape = 2;
    EXPECT_EQ(store.AddItemByName("Assault rifle", 4), 1);
    ASSERT_EQ(store.items.size(), 1u);
    EXPECT_EQ(store.items[0]->width, 3);
    EXPECT_EQ(store.items[0]->height, 2);
    EXPECT_EQ(store.items[0]->count, 4);
    EXPECT_EQ(store.items[0]->GetRecord(), &rifle);
}

TEST_F(Store, FindsEntriesByIdAndVisiblePosition)
{
    store.AddItem(Make("Medikit"), 1);
    store.AddItem(Make("Rifle magazine"), 30);
    int index = -1;
    EXPECT_EQ(store.FindById(2, index), store.items[1].get());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(store.FindById(7, index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(store.GetVisible(1), store.items[1].get());
    EXPECT_EQ(store.GetVisible(2), nullptr);
    EXPECT_EQ(store.GetVisible(-1), nullptr);
    EXPECT_EQ(store.FindByTemplateName("Medikit"), store.items[0].get());
    EXPECT_EQ(store.FindByTemplateName("medikit"), nullptr);
    EXPECT_EQ(store.FindByTemplateName(nullptr), nullptr);
    EXPECT_EQ(store.CountEntriesOf(nullptr), 0);
    store.items[0]->TakeCount(1, 1);
    EXPECT_EQ(store.CountEntriesOf(&Row("Medikit")), 0);   // an empty entry stays, but counts not

    // After DeleteAllItems the visible list still names entries that are gone.
    store.DeleteAllItems();
    EXPECT_EQ(store.visible.size(), 2u);
    EXPECT_EQ(store.GetVisible(0), nullptr);
}

TEST_F(Store, CountTextShowsPiecesOfOnePieceAmmunition)
{
    Row("Frag grenade").ammo->quantity = 2;
    store.AddItem(Make("Frag grenade"), 5);
    store.AddItem(Make("Rifle magazine"), 45);
    CStoreItem& grenades = *store.items[0];
    CStoreItem& magazines = *store.items[1];
    grenades.shipped = 4;
    magazines.shipped = 7;
    struct Case { CStoreItem* entry; int kind; const char* text; };
    const Case cases[] = {
        {&grenades, 3, "Frag grenade (2/3)"}, {&grenades, 1, "Frag grenade (3)"},
        {&grenades, 2, "Frag grenade (2)"},   {&grenades, 0, ""},
        {&magazines, 3, "Rifle magazine (7/45)"}, {&magazines, 1, "Rifle magazine (45)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.entry->BuildCountText(c.kind);
        EXPECT_EQ(DisplayText(*c.entry), c.text);
    }
}

TEST_F(Store, ShippedWeightCountsOnePieceAmmunitionInPieces)
{
    Row("Frag grenade").ammo->quantity = 2;
    store.AddItem(Make("Frag grenade"), 1);
    store.AddItem(Make("Assault rifle"), 1);
    store.AddItem(Make("Medikit"), 4);
    store.items[0]->shipped = 5;   // 2 whole pieces of 0.25
    store.items[1]->shipped = 2;   // 2 x 3.5
    EXPECT_FLOAT_EQ(store.GetShippedWeight(), 7.5f);
    store.ShipAll(true);
    EXPECT_EQ(store.items[2]->shipped, 4);
    EXPECT_EQ(store.items[2]->count, 0);
    EXPECT_FLOAT_EQ(store.GetShippedWeight(), 0.75f + 10.5f + 4.0f);   // 6 grenades are 3 pieces
    store.ShipAll(false);
    EXPECT_FLOAT_EQ(store.GetShippedWeight(), 0.0f);
    EXPECT_EQ(store.items[0]->count, 6);
}

TEST_F(Store, CategoryFilterKeepsAmmunitionAlways)
{
    store.AddItem(Make("Assault rifle"), 1);
    store.AddItem(Make("Rifle magazine"), 30);
    store.AddItem(Make("Medikit"), 1);
    store.AddItem(Make("Heavy armour"), 1);
    EXPECT_EQ(store.visible, (std::vector<int>{0, 1, 2, 3}));   // appended whatever the filters

    store.RebuildVisible();
    EXPECT_EQ(store.visible, std::vector<int>{1});   // an empty category filter: ammunition only

    store.AddCategoryFilter(Row("Medikit").category, false);
    EXPECT_EQ(store.visible, std::vector<int>{1});   // not rebuilt yet
    store.AddCategoryFilter(Row("Assault rifle").category, true);
    EXPECT_EQ(store.visible, (std::vector<int>{0, 1, 2}));

    store.categoryFilterOn = false;
    store.RebuildVisible();
    EXPECT_EQ(store.visible, (std::vector<int>{0, 1, 2, 3}));

    store.categoryFilterOn = true;
    store.ClearCategoryFilter(true);
    EXPECT_EQ(store.visible, std::vector<int>{1});
}

TEST_F(Store, SlotFilterAsksTheSlotSetAndTheAddonTarget)
{
    store.AddItem(Make("Heavy armour"), 1);
    store.AddItem(Make("Long scope"), 1);
    store.AddItem(Make("Medikit"), 1);
    store.AddItem(Make("Rifle magazine"), 30);
    store.categoryFilterOn = false;

    CInventory soldier;
    soldier.slots.emplace_back(7);   // "Armor"
    store.slotSetTarget = &soldier;
    store.AddSlotFilter(7, true);
    EXPECT_EQ(store.visible, (std::vector<int>{0, 3}));

    // A slot filter without a target lets everything through.
    store.ClearTargets(false);
    EXPECT_TRUE(store.slotFilter.empty());
    store.AddSlotFilter(7, true);
    EXPECT_EQ(store.visible, (std::vector<int>{0, 1, 2, 3}));

    // The add-on editor's working copy accepts the scope at its "Visor".
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    CItemModifier modifier;
    modifier.Begin(rifle.get(), 3, nullptr, nullptr);
    store.ClearTargets(false);
    store.addonTarget = &modifier;
    store.categoryFilterOn = true;   // no category filter while an add-on target is set
    store.AddSlotFilter(17, false);   // "Muzzle"
    store.AddSlotFilter(18, true);    // "Visor"
    EXPECT_EQ(store.visible, (std::vector<int>{1, 3}));
    store.ClearTargets(true);
    EXPECT_EQ(store.visible, std::vector<int>{3});
    EXPECT_EQ(store.addonTarget, nullptr);
}

TEST_F(Store, ListByCategorySortsByCodeUnits)
{
    const char16_t* const names[] = {u"ab", u"B", u"A", u"Ab", u"a"};
    for (const char16_t* name : names) {
        std::unique_ptr<CItem> rifle = ScopedRifle();   // scoped rifles never merge
        rifle->name.SetText(olk::CWString(name));
        store.AddItem(std::move(rifle), 1);
    }
    store.AddItem(Make("Medikit"), 1);
    std::vector<std::pair<int, olk::CWString>> out = {{99, olk::CWString(u"old")}};
    const int firearm = Row("Assault rifle").category;
    store.ListByCategory(out, firearm, false, false);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].first, 99);
    EXPECT_EQ(out[1].first, 0);
    EXPECT_EQ(out[5].first, 4);

    store.ListByCategory(out, firearm, true, true);
    std::vector<std::string> sorted;
    std::vector<int> indices;
    for (const auto& [index, name] : out) {
        sorted.push_back(Narrow(name));
        indices.push_back(index);
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "Ab", "B", "a", "ab"}));
    EXPECT_EQ(indices, (std::vector<int>{2, 3, 1, 4, 0}));

    store.ListByCategory(out, Row("Medikit").category, true, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, 5);
}

TEST_F(Store, RaisesTutorialTopicsOnceForNewPieces)
{
    CGameConfigDB::Create();
    CTutorialList& tutorials = g_GameConfigDB->tutorialList;
    tutorials.Topics().resize(10);
    tutorials.SetEnabled(true);

    store.AddItem(Make("Neural implant"), 0);
    EXPECT_FALSE(tutorials.IsProcessed(7));   // none arrived

    store.AddItem(Make("Neural implant"), 1);
    EXPECT_TRUE(tutorials.IsProcessed(7));
    store.AddItem(Make("Scout drone"), 1);
    EXPECT_TRUE(tutorials.IsProcessed(6));   // a receptacle
    EXPECT_TRUE(tutorials.IsProcessed(9));   // a drone body
    EXPECT_FALSE(tutorials.IsProcessed(8));
    store.AddItem(Make("Neural implant"), 1);
    EXPECT_EQ(tutorials.ProcessQueue(), (std::vector<int>{7, 6, 9}));   // each topic once
    CGameConfigDB::Destroy();
}

TEST_F(Store, ClearEmptiesEntriesTargetsAndSlotFilter)
{
    store.AddItem(Make("Medikit"), 1);
    CInventory soldier;
    store.slotSetTarget = &soldier;
    store.slotFilter = {7};
    store.categoryFilter = {3};
    store.Clear();
    EXPECT_TRUE(store.items.empty());
    EXPECT_EQ(store.slotSetTarget, nullptr);
    EXPECT_TRUE(store.slotFilter.empty());
    EXPECT_EQ(store.categoryFilter, std::vector<int>{3});
}

TEST_F(Store, MarkStoredKindsMarksTheRecordsOfMarkedEntries)
{
    store.AddItem(Make("Medikit"), 1);
    store.AddItem(Make("Combat helmet"), 0);
    Row("Medikit").wasStored = false;
    store.MarkStoredKinds();
    EXPECT_TRUE(Row("Medikit").wasStored);
    EXPECT_FALSE(Row("Combat helmet").wasStored);
    // A copy of an item of a stored kind starts marked.
    CStoreItem copy(*Make("Medikit"));
    EXPECT_TRUE(copy.wasStored);
    EXPECT_EQ(copy.count, 0);
}

TEST_F(Store, SaveLoadSaveIsByteIdentical)
{
    store.AddItem(ScopedRifle(), 1);
    store.AddItem(LoadedRifle(12), 2);
    store.AddItem(Make("Frag grenade"), 6);
    store.AddItem(Make("Combat helmet"), 0);
    store.items[3]->shipped = 4;   // the grenades: the magazine came out of the rifle first
    auto save = [](CStore& s) {
        return mdstest::WriteText([&](CMDSStream* stream) { s.LoadSave(14, stream, "store", lsmState); });
    };
    const std::string text = save(store);

    for (std::unique_ptr<CStoreItem>& entry : store.items)
        entry->GetRecord()->wasStored = false;
    CStore back;
    back.AddItem(Make("Medikit"), 1);   // replaced by the load
    back.categoryFilter = {Row("Assault rifle").category};
    mdstest::Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "store", lsmState), 0);
    ASSERT_EQ(back.items.size(), 5u);
    EXPECT_EQ(back.lastUniqStoreItemId, 5);
    int index = -1;
    const CStoreItem* grenades = back.FindById(4, index);
    ASSERT_NE(grenades, nullptr);
    EXPECT_EQ(grenades->count, 6);
    EXPECT_EQ(grenades->shipped, 4);
    EXPECT_NE(back.items[0]->attachments.GetAt(1), nullptr);   // the scope came back
    EXPECT_EQ(back.FindByTemplateName("Rifle magazine")->count, 24);
    // The kinds the entries stored are known again; the helmet was never stored.
    EXPECT_TRUE(Row("Assault rifle").wasStored);
    EXPECT_TRUE(Row("Frag grenade").wasStored);
    EXPECT_FALSE(Row("Combat helmet").wasStored);
    EXPECT_EQ(back.visible, (std::vector<int>{0, 1, 2, 3}));   // the rifles and the ammunition
    EXPECT_EQ(save(back), text);
}

TEST_F(Store, ReturnedItemsReachTheStoreThroughTheGameServices)
{
    CGameItemServices services;
    std::unique_ptr<CItem> helmet = Make("Combat helmet");
    EXPECT_FALSE(services.ReturnToStore(helmet));   // no store installed: the caller keeps it
    ASSERT_TRUE(helmet);

    CGameItemServices::SetStoreReturn(&store, [this](std::unique_ptr<CItem>& item) {
        store.AddReturnedItem(std::move(item));
        return true;
    });
    EXPECT_TRUE(services.ReturnToStore(helmet));
    EXPECT_FALSE(helmet);
    std::unique_ptr<CItem> magazine = Make("Rifle magazine");
    magazine->ammoState.rounds = 12;
    EXPECT_TRUE(services.ReturnToStore(magazine));
    std::unique_ptr<CItem> rifle = LoadedRifle(9);
    EXPECT_TRUE(services.ReturnToStore(rifle));
    std::unique_ptr<CItem> none;
    EXPECT_FALSE(services.ReturnToStore(none));
    CGameItemServices::RemoveStoreReturn(this);   // not the owner: the store stays
    std::unique_ptr<CItem> medikit = Make("Medikit");
    EXPECT_TRUE(services.ReturnToStore(medikit));
    CGameItemServices::RemoveStoreReturn(&store);
    medikit = Make("Medikit");
    EXPECT_FALSE(services.ReturnToStore(medikit));
    EXPECT_TRUE(medikit);

    ASSERT_EQ(store.items.size(), 4u);
    EXPECT_EQ(store.FindByTemplateName("Combat helmet")->count, 1);
    EXPECT_EQ(store.FindByTemplateName("Medikit")->count, 1);
    EXPECT_EQ(store.FindByTemplateName("Rifle magazine")->count, 21);   // rounds, not pieces
    EXPECT_EQ(store.FindByTemplateName("Assault rifle")->count, 1);
}

}   // namespace
