// The five small equipment tables: shapes with their picture models, attachment points, fire
// modes with their texts and keys, damage types with their groups, calibres.
#include "game/configdb/items/EquipmentTables.h"

#include "game/configdb/items/SoundMaterial.h"

#include "tests/game/configdb/ConfigTestSupport.h"
#include "tests/game/configdb/TableServices.h"

#include <gtest/gtest.h>

#include <string>

using namespace configtest;

namespace {

// GetPictureName takes 0 for the plain picture, 1 for the warning one and 2 for the alert one.
// Numbers on either side of that range, here 3 and -1, give an empty string instead of an error.
TEST(CShapeRecord, ReadsSizesAndPictureNamesAndAnswersNoneForAnotherType)
{
    TableServices services;
    CShapeTable table;
    ASSERT_EQ(LoadText(table, Fixture("Shape.txt")), 0);
    // Fixture returns an empty string for a file it cannot read, so the row count is asserted
    // before Records() is indexed. A wrong count ends the test here instead of reading past the
    // end of the vector.
    ASSERT_EQ(table.Count(), 2);
    const CShapeRecord& tall = table.Records()[1];
    EXPECT_EQ(tall.xSize, 2);
    EXPECT_EQ(tall.ySize, 3);
    const CShapeRecord& small = table.Records()[0];
    EXPECT_STREQ(small.GetPictureName(0).c_str(), "share/models/interface/shapes/s1x1.txt");
    EXPECT_STREQ(small.GetPictureName(1).c_str(), "share/models/interface/shapes/s1x1_warn.txt");
    EXPECT_STREQ(small.GetPictureName(2).c_str(), "share/models/interface/shapes/s1x1_alert.txt");
    EXPECT_STREQ(small.GetPictureName(3).c_str(), "");
    EXPECT_STREQ(small.GetPictureName(-1).c_str(), "");
    // "loadall" off: no models.
    EXPECT_TRUE(services.models.empty());
    EXPECT_FALSE(small.modelHandle);
}

// Model loading depends on loadAll and not on the pass mask: with mask 3, which suppresses text
// lookups and damage groups in the other tables, the handles are still filled. The two totals
// differ, with 6 entries in services.models but 4 releases, so neither can be derived from the
// other.
TEST(CShapeRecord, LoadsItsModelsWithLoadAllWhateverThePassMaskAndReturnsThemWithTheTable)
{
    TableServices services;
    services.loadAll = true;
    {
        CShapeTable table;
        ASSERT_EQ(LoadText(table, Fixture("Shape.txt"), 3), 0);
        const CShapeRecord& small = table.Records()[0];
        EXPECT_TRUE(small.modelHandle);
        EXPECT_TRUE(small.warnModelHandle);
        EXPECT_TRUE(small.alertModelHandle);
        EXPECT_FALSE(table.Records()[1].warnModelHandle);   // empty name: none
        EXPECT_EQ(services.models.size(), 6u);
    }
    // Read after the inner block because the table gives its models back when it is destroyed at
    // the closing brace. The services object is declared outside that block so that it outlives
    // the table and can still be asked.
    EXPECT_EQ(services.releasedModels, 4);
}

TEST(CHardPointRecord, KeepsSlotAndHelperNamesAsWritten)
{
    CHardPointTable table;
    ASSERT_EQ(LoadText(table, Fixture("HardPoint.txt")), 0);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_STREQ(table.Records()[1].slotname.c_str(), "UNDERBARREL");
    EXPECT_STREQ(table.Records()[1].helpername.c_str(), "helper_under");
}

// BuildFireModeKeys stores, for each fire mode, the position of the row whose name equals that
// mode's word, or -1 if no row does. The comparison respects case. The tooltip and caption getters
// go from mode to key to row, and return null for a mode outside the range or a key of -1.
TEST(CModeRecord, EachFireModeWordFindsItsRowAndAnUnknownWordNone)
{
    TableServices services;
    // The text key is built from the row's id, padded to three digits, and not from its position:
    // mode 1 leads to row 1, whose id gives "002". The services see it with the table name in
    // front, while GetKey() returns it without, as in "016::NAME".
    services.texts["Mode/002::TOOLTIP"] = "One shot";
    services.texts["Mode/002::CAPTION"] = "Single";
    CModeTable table;
    ASSERT_EQ(LoadText(table, Fixture("Mode.txt")), 0);
    ASSERT_EQ(table.Count(), 16);
    int keys[FIRE_MODE_COUNT];
    BuildFireModeKeys(table, keys);
    for (int mode = 0; mode < FIRE_MODE_COUNT; ++mode) {
        SCOPED_TRACE(FireModeWord(mode));
        EXPECT_EQ(keys[mode], mode);   // the fixture lists the words in fire-mode order
        EXPECT_STREQ(table.Records()[keys[mode]].name.c_str(), FireModeWord(mode));
    }
    EXPECT_EQ(FireModeWord(FIRE_MODE_COUNT), nullptr);
    EXPECT_EQ(FireModeWord(-1), nullptr);
    // "Single" (row 16) is no fire-mode word: the keys name the exact "single".
    EXPECT_EQ(keys[1], 1);
    ASSERT_NE(GetFireModeTooltip(table, keys, 1), nullptr);
    EXPECT_EQ(Narrow(GetFireModeTooltip(table, keys, 1)->GetText()), "One shot");
    EXPECT_EQ(Narrow(GetFireModeCaption(table, keys, 1)->GetText()), "Single");
    EXPECT_STREQ(table.Records()[15].nameText.GetKey().c_str(), "016::NAME");
    // Row 15 exists, but 15 is not a fire mode, so the argument is checked as a mode and not as a
    // row number.
    EXPECT_EQ(GetFireModeTooltip(table, keys, 15), nullptr);
    EXPECT_EQ(GetFireModeCaption(table, keys, -1), nullptr);

    // A table without "scan": its key is -1 and its texts none.
    table.Records().erase(table.Records().begin() + 8);
    // Keys are row positions and go stale when rows move, so they are built again after the erase.
    // Row 9 has slid down to position 8, which is why mode 9 now maps to 8.
    BuildFireModeKeys(table, keys);
    EXPECT_EQ(keys[8], -1);
    EXPECT_EQ(keys[9], 8);
    EXPECT_EQ(GetFireModeTooltip(table, keys, 8), nullptr);
}

// With mask 3 the rows are read, but the text step is skipped entirely: nothing is looked up and
// the text keys stay empty.
TEST(CModeRecord, PassMaskThreeLooksUpNoText)
{
    TableServices services;
    CModeTable table;
    ASSERT_EQ(LoadText(table, Fixture("Mode.txt"), 3), 0);
    EXPECT_TRUE(services.lookups.empty());
    EXPECT_TRUE(table.Records()[0].tooltipText.GetKey().IsEmpty());
}

// Group words are case-sensitive, so "psi" ends up as DAMAGE_GROUP_UNSET and does not join the PSI
// group of the row before it.
TEST(CDmgTypeRecord, GroupsAreMatchedExactlyAndFloatsKeptAsWritten)
{
    CDmgTypeTable table;
    ASSERT_EQ(LoadText(table, Fixture("DmgType.txt")), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Records()[0].damageGroup, DAMAGE_GROUP_PROJECTILE);
    EXPECT_EQ(table.Records()[1].damageGroup, DAMAGE_GROUP_PSI);
    EXPECT_EQ(table.Records()[2].damageGroup, DAMAGE_GROUP_UNSET);   // "psi"
    EXPECT_FLOAT_EQ(table.Records()[0].dmgPerm, 0.75f);
    EXPECT_FLOAT_EQ(table.Records()[2].dmgPerm, -2.5f);
    EXPECT_FLOAT_EQ(table.Records()[2].dmgStun, 10.0f);

    // The same file under mask 3 leaves row 0 unset, although the default mask gave it PROJECTILE.
    // The group is thus derived in a step that the mask can switch off.
    CDmgTypeTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("DmgType.txt"), 3), 0);
    EXPECT_EQ(unparsed.Records()[0].damageGroup, DAMAGE_GROUP_UNSET);
}

TEST(CCaliberRecord, ReadsNamesAndDefaultAmmunition)
{
    CCaliberTable table;
    ASSERT_EQ(LoadText(table, Fixture("Caliber.txt")), 0);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_STREQ(table.Records()[0].usName.c_str(), ".38");
    EXPECT_STREQ(table.Records()[0].siName.c_str(), "9x19");
    EXPECT_EQ(table.Records()[0].defaultAmmo, 4);
    // A fresh record also holds -1 here, so this value alone does not tell a row that was read
    // from one left at its default.
    EXPECT_EQ(table.Records()[1].defaultAmmo, -1);
    EXPECT_EQ(CCaliberRecord().defaultAmmo, -1);
    EXPECT_EQ(CCaliberRecord().id, -1);
}

// Each armour's soundMaterialName is searched among the materials. A hit stores the position and
// copies the kind: "Flesh" gives index 1 and kind 5. A miss resets the index to -1 but leaves the
// kind alone.
TEST(CompleteEquipmentTable, LinksArmourSoundMaterialsExactlyAndNumbersTheRecords)
{
    std::vector<CSoundMaterial> materials(2);
    materials[0].name = "Metal";
    materials[0].materialKind = 3;
    materials[1].name = "Flesh";
    materials[1].materialKind = 5;
    // Entries 1 and 3 get no armour, so the function must pass over them when linking and still
    // number them.
    std::vector<Equipment> equipment(4);
    equipment[0].armour = std::make_shared<Armours>();
    equipment[0].armour->soundMaterialName = "Flesh";
    equipment[2].armour = std::make_shared<Armours>();
    equipment[2].armour->soundMaterialName = "metal";   // differs in case only
    // Values set beforehand show what a miss changes: index 0 must become -1, while kind 9 must
    // survive.
    equipment[2].armour->soundMaterialKind = 9;
    equipment[2].armour->soundMaterial = 0;
    CompleteEquipmentTable(equipment, materials);
    EXPECT_EQ(equipment[0].armour->soundMaterial, 1);
    EXPECT_EQ(equipment[0].armour->soundMaterialKind, 5);
    EXPECT_EQ(equipment[2].armour->soundMaterial, -1);
    EXPECT_EQ(equipment[2].armour->soundMaterialKind, 9);   // kept
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(equipment[k].tableIndex, k);

    std::vector<Equipment> none;
    CompleteEquipmentTable(none, materials);
    EXPECT_TRUE(none.empty());
}

}   // namespace
