// The equipment manager's record "Equipment": the item tag counter, the equipment screens' last
// primary and secondary selection (record "EquipSelection" each) and the mouse bag.

#include "game/strat/economy/CEquipmentManager.h"

#include "game/items/CInventory.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace rectest;

namespace {

class EquipmentManagerRecords : public testing::Test
{
protected:
    void SetUp() override { saved = itemsvc::GetItemIdCounter(); }
    void TearDown() override { itemsvc::SetItemIdCounter(saved); }

    static std::string Save(CEquipmentManager& manager, int mask = lsmState)
    {
        return WriteText([&](CMDSStream* s) { manager.LoadSave(14, s, "equipment", mask); });
    }

    TestServices services;
    int saved = 0;
};

// The selections are written in their order, each with its slot kind and tag; what is current
// is not saved.
constexpr const char* SELECTIONS =
    "equipment Equipment RECORD\r\n"
    "  itemIdCounter INT 41\r\n"
    "  lastPrimarySelection EquipSelection RECORD\r\n"
    "    eLocation INT 8\r\n"
    "    tagInt INT 101\r\n"
    "  END_OF_EquipSelection\r\n"
    "  lastSecondarySelection EquipSelection RECORD\r\n"
    "    eLocation INT 36\r\n"
    "    tagInt INT 102\r\n"
    "  END_OF_EquipSelection\r\n";

TEST_F(EquipmentManagerRecords, TheLastSelectionsAreWrittenAndReadInTheirOrder)
{
    CEquipmentManager manager;
    manager.lastPrimarySelection = {8, 101, true};
    manager.lastSecondarySelection = {36, 102, true};
    itemsvc::SetItemIdCounter(41);
    const std::string text = Save(manager);
    EXPECT_EQ(text.rfind(SELECTIONS, 0), 0u) << text;

    CEquipmentManager back;
    itemsvc::SetItemIdCounter(7);
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "equipment", lsmState), 0);
    EXPECT_EQ(itemsvc::GetItemIdCounter(), 41);
    EXPECT_EQ(back.lastPrimarySelection.eLocation, 8);
    EXPECT_EQ(back.lastPrimarySelection.tagInt, 101);
    EXPECT_FALSE(back.lastPrimarySelection.current);
    EXPECT_EQ(back.lastSecondarySelection.eLocation, 36);
    EXPECT_EQ(back.lastSecondarySelection.tagInt, 102);
    EXPECT_FALSE(back.lastSecondarySelection.current);
    EXPECT_EQ(Save(back), text);

    // A fresh manager has no selection; saved and read back it still has none.
    CEquipmentManager fresh;
    EXPECT_TRUE(fresh.lastPrimarySelection.IsNone());
    const std::string none = Save(fresh);
    EXPECT_NE(none.find("  lastPrimarySelection EquipSelection RECORD\r\n    eLocation INT 39\r\n    tagInt INT -1\r\n"),
              std::string::npos)
        << none;
    Reading again(none, true);
    ASSERT_EQ(back.LoadSave(13, &again.stream, "equipment", lsmState), 0);
    EXPECT_TRUE(back.lastPrimarySelection.IsNone());
    EXPECT_TRUE(back.lastSecondarySelection.IsNone());
}

// Each field of a selection is checked by name, type and closer: the first failing code comes
// back.
TEST_F(EquipmentManagerRecords, BadSelectionsFailWithTheirCodes)
{
    CEquipmentManager manager;
    manager.lastPrimarySelection = {8, 101, false};
    manager.lastSecondarySelection = {36, 102, false};
    const std::string good = Save(manager);
    struct Case { const char* from; const char* to; int result; };
    const Case cases[] = {
        {"lastPrimarySelection EquipSelection RECORD", "lastPrimarySelection EquipSelection ARRAY", MDS_TYPE_MISMATCH},
        {"lastSecondarySelection EquipSelection", "lastSecondarySelection Selection", MDS_NAME_MISMATCH},
        {"lastPrimarySelection", "firstPrimarySelection", MDS_NAME_MISMATCH},
        {"eLocation INT 8", "eLocation FLT 8", MDS_TYPE_MISMATCH},
        {"eLocation INT 36", "location INT 36", MDS_NAME_MISMATCH},
        {"tagInt INT 101", "tagInt INT x", MDS_TYPE_MISMATCH},
        {"tagInt INT 102\r\n  END_OF_EquipSelection", "tagInt INT 102\r\n  END_OF_Selection", MDS_NAME_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        CEquipmentManager back;
        Reading in(text, true);
        EXPECT_EQ(back.LoadSave(13, &in.stream, "equipment", lsmState), c.result);
    }
    // Template content reads and writes no selection.
    SEquipSelection selection{8, 101, false};
    int result = -9;
    EXPECT_EQ(WriteText([&](CMDSStream* s) { result = selection.LoadSave(14, s, "selection", lsmTemplate); }), "");
    EXPECT_EQ(result, 0);
}

}   // namespace
