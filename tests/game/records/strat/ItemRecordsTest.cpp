/*
 * Checks the record text of items and stores. The fixture holds three equipment definitions and
 * builds a rifle with nested items, which the tests save with flags 14 and load with flags 13,
 * alone or inside a store. Loading does more than fill fields: items find their definition by
 * name, an out-of-range mode is corrected and the store's list of visible items is rebuilt.
 * Several tests fill the target first, so that what the load replaces can be told from what it
 * leaves alone.
 */
#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "game/strat/economy/CStore.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace rectest;
using olk::CWString;

namespace {

class ItemRecords : public testing::Test
{
protected:
    void SetUp() override
    {
        // The definitions otherwise keep their defaults; in particular the rifle gets no modes,
        // which the round trip relies on. There is no row for "Scope", so the item of that name in
        // Rifle() finds no definition.
        definitions.resize(3);
        definitions[0].name = "Combat knife";
        definitions[1].name = "Assault rifle";
        definitions[1].nameText = "005::NAME";
        definitions[1].nameText.SetText(CWString(u"Sturmgewehr"));
        definitions[2].name = "Rifle clip";
        services.equipment = &definitions;
    }

    // A rifle with a clip loaded and a scope attached beside an empty attachment point.
    static std::unique_ptr<CStoreItem> Rifle()
    {
        auto rifle = std::make_unique<CStoreItem>();
        rifle->definitionName = "Assault rifle";
        // The omega does not fit in 8 bits, so the name comes back intact only if the saved form
        // keeps 16-bit characters.
        rifle->name.SetText(CWString(u"\u03A9-gun"));
        rifle->storeItemId = 4;
        rifle->tagId = 17;
        rifle->width = 3;
        rifle->height = 1;
        rifle->tooltip = "ID_TIP_RIFLE";
        rifle->count = 3;
        rifle->wasStored = true;
        rifle->modes.currentMode = 1;
        rifle->firearm.loadedAmmo = std::make_unique<CItem>();
        rifle->firearm.loadedAmmo->definitionName = "Rifle clip";
        rifle->firearm.loadedAmmo->ammoState.rounds = 12;
        rifle->attachments.items.push_back(std::make_unique<CItem>());
        rifle->attachments.items.push_back(nullptr);
        rifle->attachments.items[0]->definitionName = "Scope";
        return rifle;
    }

    std::string SaveStore(CStore& store)
    {
        return WriteText([&](CMDSStream* s) { store.LoadSave(14, s, "store", lsmState); });
    }

    TestServices services;
    std::vector<Equipment> definitions;
};

TEST_F(ItemRecords, StoreWithOneItemHasTheDocumentedShape)
{
    CStore store;
    store.lastUniqStoreItemId = 12;
    store.items.push_back(std::make_unique<CStoreItem>());
    store.items[0]->count = 3;
    store.items[0]->wasStored = true;
    store.items[0]->definitionName = "Combat knife";
    // The whole text is fixed here, line ends and white space included. Indentation grows by two
    // columns per level; at ten columns it is a tab and two spaces, at eight still eight spaces,
    // so an editor that converts tabs would break the match.
    EXPECT_EQ(SaveStore(store),
              "store Store RECORD\r\n"
              "  lastUniqStoreItemId INT 12\r\n"
              "  items PARRAY 1\r\n"
              "    PTR 1\r\n"
              "    StoreItem RECORD\r\n"
              "      count INT 3\r\n"
              "      shipped INT 0\r\n"
              "      wasStored BOOL TRUE\r\n"
              "      Item Item RECORD\r\n"
              "        itemTemplateStringId STR \"Combat knife\"\r\n"
              "        loadSaveMimeName STR \"\"\r\n"
              "        storeItemId INT 0\r\n"
              "        tagId INT 0\r\n"
              "        width INT 0\r\n"
              "        height INT 0\r\n"
              "        toolTipString ERROR_SIMPLE_TYPE \"\"\r\n"
              "        itemAmmo ItemAmmo RECORD\r\n"
              "\t  rounds INT 0\r\n"
              "\t  pieceCount INT 1\r\n"
              "        END_OF_ItemAmmo\r\n"
              "        itemFirearm ItemFirearm RECORD\r\n"
              "\t  PTR 0\r\n"
              "        END_OF_ItemFirearm\r\n"
              "        itemReceptacle ItemReceptacle RECORD\r\n"
              "\t  items PARRAY 0\r\n"
              "\t  END_OF_items\r\n"
              "        END_OF_ItemReceptacle\r\n"
              "        itemModes ItemModes RECORD\r\n"
              "\t  currentMode INT 0\r\n"
              "        END_OF_ItemModes\r\n"
              "      END_OF_Item\r\n"
              "    END_OF_StoreItem\r\n"
              "  END_OF_items\r\n"
              "END_OF_Store\r\n");
}

TEST_F(ItemRecords, StoreRoundTripsItemsWithLoadedAndAttachedItems)
{
    CStore store;
    store.lastUniqStoreItemId = 9;
    store.items.push_back(Rifle());
    std::string text = SaveStore(store);

    CStore back;
    back.items.push_back(std::make_unique<CStoreItem>());   // replaced by the load
    back.items.push_back(std::make_unique<CStoreItem>());
    back.slotFilter = {3};
    // The category comes from the rifle's own definition, so the loaded item passes the filter and
    // visible gets its index, 0.
    back.categoryFilter = {definitions[1].category};
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "store", lsmState), 0);
    ASSERT_EQ(back.items.size(), 1u);
    const CStoreItem& rifle = *back.items[0];
    EXPECT_EQ(rifle.count, 3);
    EXPECT_TRUE(rifle.wasStored);
    EXPECT_EQ(rifle.storeItemId, 4);
    EXPECT_EQ(rifle.tagId, 17);
    EXPECT_EQ(rifle.width, 3);
    EXPECT_STREQ(rifle.tooltip.GetKey().c_str(), "ID_TIP_RIFLE");
    // The definition has no modes: the saved mode 1 is out of range and falls back to 0.
    EXPECT_EQ(rifle.modes.currentMode, 0);
    EXPECT_TRUE(rifle.name.GetText() == CWString(u"\u03A9-gun"));   // the name it was saved with
    EXPECT_EQ(rifle.GetRecord(), &definitions[1]);
    ASSERT_TRUE(rifle.firearm.loadedAmmo);
    EXPECT_EQ(rifle.firearm.loadedAmmo->ammoState.rounds, 12);
    EXPECT_EQ(rifle.firearm.loadedAmmo->GetRecord(), &definitions[2]);
    ASSERT_EQ(rifle.attachments.items.size(), 2u);
    ASSERT_TRUE(rifle.attachments.items[0]);
    EXPECT_FALSE(rifle.attachments.items[1]);
    // "Scope" is no definition: the item keeps its name and stays without a record.
    EXPECT_EQ(rifle.attachments.items[0]->GetRecord(), nullptr);
    EXPECT_STREQ(rifle.attachments.items[0]->definitionName.c_str(), "Scope");
    EXPECT_EQ(back.lastUniqStoreItemId, 9);
    EXPECT_TRUE(definitions[1].wasStored);
    EXPECT_TRUE(back.slotFilter.empty());                 // the load clears the slot filter
    EXPECT_EQ(back.visible, std::vector<int>{0});         // and applies the category filter
}

TEST_F(ItemRecords, ItemWithoutShownNameTakesTheDefinitionsName)
{
    CItem item;
    item.definitionName = "Assault rifle";
    // No name was set, so loadSaveMimeName is written empty and the load has to fall back on the
    // text of definitions[1].
    std::string text = WriteText([&](CMDSStream* s) { item.LoadSave(14, s, "Item", 2); });
    CItem back;
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "Item", 2), 0);
    EXPECT_TRUE(back.name.GetText() == CWString(u"Sturmgewehr"));
}

TEST_F(ItemRecords, EmptyStoreLoadsBackEmpty)
{
    CStore store;
    store.lastUniqStoreItemId = 31;
    std::string text = SaveStore(store);
    EXPECT_NE(text.find("items PARRAY 0\r\n"), std::string::npos);
    CStore back;
    // Starts with an item, so an empty result shows that a count of 0 clears the list.
    back.items.push_back(Rifle());
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "store", lsmState), 0);
    EXPECT_TRUE(back.items.empty());
    EXPECT_EQ(back.lastUniqStoreItemId, 31);
}

TEST_F(ItemRecords, FirearmWithZeroDeletesTheLoadedItem)
{
    CItem empty;
    // Saves just the firearm part, whose null pointer is written as PTR 0; reading that into a
    // loaded rifle must delete its clip.
    std::string text =
        WriteText([&](CMDSStream* s) { empty.firearm.LoadSave(14, s, "itemFirearm", 2); });
    EXPECT_EQ(text, "itemFirearm ItemFirearm RECORD\r\n  PTR 0\r\nEND_OF_ItemFirearm\r\n");
    std::unique_ptr<CStoreItem> rifle = Rifle();
    Reading in(text, true);
    ASSERT_EQ(rifle->firearm.LoadSave(13, &in.stream, "itemFirearm", 2), 0);
    EXPECT_FALSE(rifle->firearm.loadedAmmo);
}

TEST_F(ItemRecords, TemplateMaskReadsAndWritesNothing)
{
    CItem item;
    item.tagId = 5;
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(item.LoadSave(14, s, "Item", 1), 0); }),
              "");
    // Parsing this text as an item would fail, so a result of 0 shows that the stream is left
    // alone under mask 1.
    Reading in("garbage");
    EXPECT_EQ(item.LoadSave(13, &in.stream, "Item", 1), 0);
    EXPECT_EQ(item.tagId, 5);
}

TEST_F(ItemRecords, CopiesAreDeep)
{
    std::unique_ptr<CStoreItem> rifle = Rifle();
    // Copies the CItem part of the store item. The nested items are held by unique_ptr, so the
    // copy needs new objects: the pointers must differ while the contents, 12 rounds and the empty
    // second attachment, agree.
    CItem copy = *rifle;
    ASSERT_TRUE(copy.firearm.loadedAmmo);
    EXPECT_NE(copy.firearm.loadedAmmo.get(), rifle->firearm.loadedAmmo.get());
    EXPECT_EQ(copy.firearm.loadedAmmo->ammoState.rounds, 12);
    ASSERT_EQ(copy.attachments.items.size(), 2u);
    EXPECT_NE(copy.attachments.items[0].get(), rifle->attachments.items[0].get());
    EXPECT_FALSE(copy.attachments.items[1]);
}

TEST_F(ItemRecords, FailedElementKeepsWhatWasReadAndSkipsThePostLoadStep)
{
    CStore store;
    store.items.push_back(Rifle());
    store.items.push_back(Rifle());
    // Gives the second rifle a count that the first, with 3, does not have, so the search below
    // hits the second item.
    store.items[1]->count = 8;
    std::string text = SaveStore(store);
    text.replace(text.rfind("count INT 8"), 11, "cuont INT 8");
    CStore back;
    Reading in(text, true);
    EXPECT_EQ(back.LoadSave(13, &in.stream, "store", lsmState), MDS_ELEMENT_FAILED);
    // The second item fails at its first field and is dropped; the first stays. The load then
    // returns before the visible list is rebuilt.
    EXPECT_EQ(back.items.size(), 1u);
    EXPECT_TRUE(back.visible.empty());   // not rebuilt
}

TEST_F(ItemRecords, NameTextThatIsNotBase64FailsAGameStateLoad)
{
    std::unique_ptr<CStoreItem> rifle = Rifle();
    std::string text = WriteText([&](CMDSStream* s) { rifle->LoadSave(14, s, "", 2); });
    // 22 is the length of the searched text, so the position is the first character of the quoted
    // value. An asterisk is not in the base64 alphabet, so the value is no longer valid base64.
    size_t at = text.find("loadSaveMimeName STR \"") + 22;
    text.insert(at, "*");
    CStoreItem back;
    Reading strict(text, true);
    EXPECT_EQ(back.LoadSave(13, &strict.stream, "", 2), MDS_TYPE_MISMATCH);
    // The same text passes when Reading gets false: the bad name is an error in the strict mode
    // alone.
    Reading lenient(text, false);
    EXPECT_EQ(back.LoadSave(13, &lenient.stream, "", 2), 0);
}

}   // namespace
