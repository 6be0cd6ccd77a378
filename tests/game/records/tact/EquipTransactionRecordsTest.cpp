/*
 * Pins the text form of an equipment transaction by running its LoadSave in both directions, 14 to
 * write and 13 to read. Save turns a transaction into text, and BeltReload supplies a filled one
 * for the tests that need more than defaults. That text is then read into a fresh object, or
 * damaged first to see which code the load returns. The last test covers the mask under which
 * LoadSave does nothing.
 */
#include "game/items/SEquipTransaction.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace rectest;

namespace {

std::string Save(SEquipTransaction& transaction)
{
    // The return code is not checked here, so a write that fails shows only through the text the
    // caller compares.
    return WriteText([&](CMDSStream* s) { transaction.LoadSave(14, s, "transaction", lsmState); });
}

// A belt reload that took out one magazine and dropped the old one.
SEquipTransaction BeltReload()
{
    SEquipTransaction transaction;
    // Leaves one default entry in simple, which makes the index 0 below valid. The push_back then
    // brings the count to two, the "simple ARRAY 2" that a damaged case searches for.
    transaction.ResetSimple();
    // The values follow the order of the saved keys: x 1, y 2, prevX 3, prevY 0, then item 41
    // going from location 5 to 28.
    transaction.simple[0] = {1, 2, 3, 0, 41, 5, 28};
    transaction.simple.push_back({0, 0, 1, 1, 42, 28, 5});
    transaction.reload = true;
    transaction.dontShowMessage = true;
    transaction.reloadWeaponId = 40;
    transaction.reloadAmmoId = 43;
    transaction.unloadCount = 1;
    transaction.internal = 5;
    transaction.startHandheld = 2;
    transaction.endHandheld = 0;
    transaction.time = 31;
    return transaction;
}

TEST(EquipTransactionRecords, WritesTheDocumentedShape)
{
    SEquipTransaction transaction;
    transaction.ResetSimple();
    // Compares the whole text, so key order, indentation, line ends and defaults are all fixed. Of
    // the flags only reEquipTokenUnits starts TRUE.
    EXPECT_EQ(Save(transaction),
              "transaction SEquipTransaction RECORD\r\n"
              "  simple ARRAY 1\r\n"
              "    SEquipTransactionSimpleData RECORD\r\n"
              "      x INT 0\r\n"
              "      y INT 0\r\n"
              "      prevX INT 0\r\n"
              "      prevY INT 0\r\n"
              "      itemId INT -1\r\n"
              "      sourceLocation INT 39\r\n"
              "      targetLocation INT 39\r\n"
              "    END_OF_SEquipTransactionSimpleData\r\n"
              "  END_OF_simple\r\n"
              "  quickEquip BOOL FALSE\r\n"
              "  reload BOOL FALSE\r\n"
              "  unload BOOL FALSE\r\n"
              "  reEquipTokenUnits BOOL TRUE\r\n"
              "  dontShowMessage BOOL FALSE\r\n"
              "  reloadWeaponId INT -1\r\n"
              "  reloadAmmoId INT -1\r\n"
              "  unloadCount INT 0\r\n"
              "  internal INT 39\r\n"
              "  startHandheld INT -1\r\n"
              "  endHandheld INT -1\r\n"
              "  time INT 0\r\n"
              "END_OF_SEquipTransaction\r\n");
}

TEST(EquipTransactionRecords, RoundTripsByteIdentical)
{
    SEquipTransaction transaction = BeltReload();
    const std::string text = Save(transaction);
    SEquipTransaction back;
    back.simple.resize(4);   // replaced by the load
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "transaction", lsmState), 0);
    ASSERT_EQ(back.simple.size(), 2u);
    EXPECT_EQ(back.simple[0].y, 2);
    EXPECT_EQ(back.simple[0].prevX, 3);
    EXPECT_EQ(back.simple[0].itemId, 41);
    EXPECT_EQ(back.simple[1].sourceLocation, 28);
    EXPECT_EQ(back.simple[1].targetLocation, 5);
    EXPECT_TRUE(back.reload);
    EXPECT_TRUE(back.dontShowMessage);
    EXPECT_EQ(back.reloadAmmoId, 43);
    EXPECT_EQ(back.unloadCount, 1);
    EXPECT_EQ(back.internal, 5);
    EXPECT_EQ(back.GetEndHandheld(), 0);
    EXPECT_EQ(back.GetTime(), 31);
    // Also covers the fields not checked one by one above, such as reloadWeaponId and
    // startHandheld.
    EXPECT_EQ(Save(back), text);
}

TEST(EquipTransactionRecords, DamagedRecordsFailWithTheirCodes)
{
    SEquipTransaction transaction = BeltReload();
    const std::string text = Save(transaction);
    struct Case { const char* what; std::string from, to; int result; };
    // A bad key inside an entry of the array comes back as MDS_ELEMENT_FAILED, while faults at the
    // record's own level keep their specific code.
    const Case cases[] = {
        {"a move with a bad key", "itemId INT 42", "itemID INT 42", MDS_ELEMENT_FAILED},
        {"a flag that is no bool", "unload BOOL FALSE", "unload INT 0", MDS_TYPE_MISMATCH},
        {"a missing array", "simple ARRAY 2", "simple RECORD 2", MDS_NO_ARRAY},
        {"a wrong closer", "END_OF_SEquipTransaction\r\n", "END_OF_Transaction\r\n", MDS_NAME_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = text;
        // Only the first match is damaged. The closer's pattern includes its line end, since
        // "END_OF_SEquipTransaction" alone would first match the entries'
        // END_OF_SEquipTransactionSimpleData.
        const size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, c.from.size(), c.to);
        SEquipTransaction back;
        Reading in(damaged, true);
        EXPECT_EQ(back.LoadSave(13, &in.stream, "transaction", lsmState), c.result);
    }
}

TEST(EquipTransactionRecords, TemplateMaskReadsAndWritesNothing)
{
    SEquipTransaction transaction = BeltReload();
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(transaction.LoadSave(14, s, "t", lsmTemplate), 0); }), "");
    // Text that is no record at all: a result of 0 with both moves still in place shows the load
    // returned before parsing.
    Reading in("garbage");
    EXPECT_EQ(transaction.LoadSave(13, &in.stream, "t", lsmTemplate), 0);
    EXPECT_EQ(transaction.simple.size(), 2u);
}

}   // namespace
