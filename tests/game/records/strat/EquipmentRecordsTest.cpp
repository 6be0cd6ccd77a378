/*
 * Reads the equipment table from text, inspects the rows and writes them back. The fixture loads
 * four rows from a template file and offers a short accessor for each; the tests look at numbers
 * derived from the rows' texts, at the optional parts held by a row, and at what a save writes. A
 * mask selects template content, state content, both or neither, and in these tests numbers are
 * derived only when a load uses the template mask alone. Copies of a row share its parts, so the
 * tests also follow when parts and their sounds are released. Broken texts check the error codes.
 */
#include "game/items/Equipment.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/records/strat/RecordTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace rectest;
using olk::CAString;

namespace {

// The Equipment table as the configuration database reads it.
struct EquipmentTable
{
    // The rows own their data by value, so a reference taken from this vector ends when it
    // reallocates or is cleared.
    std::vector<Equipment> rows;
    int LoadSave(int flags, CMDSStream* stream, const char* field, int mask)
    {
        return LoadSaveEquipmentList(flags, stream, field, rows, mask);
    }
};

class EquipmentRecords : public testing::Test
{
protected:
    void SetUp() override
    {
        services.texts["Equipment/005::NAME"] = "Assault rifle AR-5";
        WriteFile("Equipment.txt", Fixture("Equipment.txt"));
        ASSERT_EQ(LoadRecordFile(&fs, CAString("Equipment.txt"), table, lsmTemplate), 0);
        // The accessors below index rows 0 to 3 without a check, so the count has to be settled
        // before a test body runs.
        ASSERT_EQ(table.rows.size(), 4u);
    }

    std::string Save(int mask)
    {
        return WriteText([&](CMDSStream* s) { table.LoadSave(14, s, "", mask); });
    }

    // The row is looked up on each call, so Rifle() stays usable after the vector has moved its
    // rows; GrowingTheTableMovesRowsWithoutCopying depends on that.
    Equipment& Rifle() { return table.rows[0]; }
    Equipment& Clip() { return table.rows[1]; }
    Equipment& Grenade() { return table.rows[2]; }
    Equipment& Vest() { return table.rows[3]; }

    ScratchFolder folder;
    olk::CVirtualFileSystem fs;
    TestServices services;
    // Members are destroyed in reverse order. The table comes last so that its rows go first and
    // release their sounds while services still exists.
    EquipmentTable table;
};

TEST_F(EquipmentRecords, TemplateLoadDerivesNumbersFromTexts)
{
    // A category that was not derived reads 19, as the state and both-bits tests show, so 14
    // proves that the text was turned into a number.
    EXPECT_EQ(Rifle().category, 14);    // "Firearm"
    EXPECT_EQ(Rifle().slotClass, 1);    // "Hand"
    EXPECT_EQ(Rifle().animKind, 6);     // empty
    EXPECT_STREQ(Rifle().rightHandHelper.c_str(), "parent_palm_right");
    EXPECT_STREQ(Rifle().leftHandHelper.c_str(), "parent_palm_left");
    EXPECT_STREQ(Clip().rightHandHelper.c_str(), "clip_node");
    EXPECT_EQ(Rifle().originKind, 1);
    EXPECT_EQ(Grenade().originKind, 0);   // "alien" is no origin
    EXPECT_EQ(Clip().animKind, 1);
    EXPECT_EQ(Grenade().animKind, 4);
    EXPECT_EQ(Vest().animKind, 0);
    EXPECT_EQ(Vest().category, 7);
    EXPECT_EQ(Vest().slotClass, 4);
    EXPECT_TRUE(Rifle().hasSkeleton);
    EXPECT_FALSE(Clip().hasSkeleton);
    EXPECT_EQ(Rifle().abilityIndex, 3);   // "Sniper bonus"
    EXPECT_EQ(Clip().abilityIndex, 1);
    // The key is kept without its table: the text registered in SetUp as "Equipment/005::NAME" is
    // found through "005::NAME".
    EXPECT_STREQ(Rifle().nameText.GetKey().c_str(), "005::NAME");
    EXPECT_EQ(Narrow(Rifle().nameText.GetText()), "Assault rifle AR-5");
    EXPECT_STREQ(Clip().shortNameText.GetKey().c_str(), "006::SHORT_NAME");
    EXPECT_STREQ(Clip().shortDescriptionText.GetKey().c_str(), "006::SHORT_DESCRIPTION");
    EXPECT_TRUE(Rifle().usable);
    EXPECT_FALSE(Grenade().usable);       // "Unusable handling"
    EXPECT_EQ(Rifle().currentTime, 24.0f);
    EXPECT_EQ(Rifle().weight, 3.5f);
}

TEST_F(EquipmentRecords, PartsAreReadWithTheirDerivedKinds)
{
    // Parts are optional and held by pointer, so each is asserted before use; a plain EXPECT would
    // go on and dereference null.
    ASSERT_TRUE(Rifle().firearm);
    EXPECT_EQ(Rifle().firearm->capacity, 30);
    EXPECT_NE(Rifle().firearm->reloadSound.GetSound(), 0);
    ASSERT_TRUE(Rifle().ranged);
    EXPECT_EQ(Rifle().ranged->projectileKind, 1);
    EXPECT_EQ(Rifle().ranged->detectionKind, 7);
    EXPECT_EQ(Rifle().ranged->longshot, 2.0f);
    EXPECT_EQ(Rifle().ranged->snapshot, 0.8f);
    // The placeholder particle is not loaded; the trail is.
    EXPECT_EQ(services.particles,
              (std::vector<std::string>{"Tactical/Particles/trail.pgrp",
                                        "Tactical/Particles/muzzle.pgrp"}));
    ASSERT_TRUE(Rifle().receptacle);
    EXPECT_EQ(Rifle().receptacle->receptPoints, (std::vector<int>{17, 19}));
    ASSERT_TRUE(Rifle().prerequisity);
    ASSERT_EQ(Rifle().prerequisity->entries.size(), 1u);
    EXPECT_EQ(Rifle().prerequisity->entries[0].index, 2);

    ASSERT_TRUE(Clip().ammo);
    // Case matters in this flag text: "T" sets onePiece, while "t" leaves it false.
    EXPECT_FALSE(Clip().ammo->onePiece);      // "t"
    EXPECT_EQ(Clip().ammo->soundType, 12);    // "body_soft"
    EXPECT_EQ(Clip().ammo->explosionSound.GetSound(), 0);   // "empty."
    ASSERT_TRUE(Grenade().ammo);
    EXPECT_TRUE(Grenade().ammo->onePiece);    // "T"
    EXPECT_EQ(Grenade().ammo->soundType, 14); // "Last"
    ASSERT_TRUE(Grenade().thrown);
    EXPECT_EQ(Grenade().thrown->soundType, 11);
    ASSERT_TRUE(Grenade().autonom);
    EXPECT_EQ(Grenade().autonom->activationKind, 1);

    ASSERT_TRUE(Vest().armour);
    EXPECT_STREQ(Vest().armour->soundMaterialName.c_str(), "kevlar");
    EXPECT_EQ(Vest().armour->protection, (std::vector<float>{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(Vest().armour->soundMaterialKind, 16);
    ASSERT_TRUE(Vest().addon);
    EXPECT_TRUE(Vest().addon->addonPoints.empty());
    EXPECT_EQ(Vest().upgrade->upgrades, (std::vector<int>{4}));
    EXPECT_FALSE(Vest().firearm);
}

TEST_F(EquipmentRecords, ModesAndInfluencersResolveTheirTexts)
{
    ASSERT_TRUE(Rifle().mode);
    const std::vector<SubMode>& modes = Rifle().mode->entries;
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].ammoProvision, 1);   // "Req"
    EXPECT_EQ(modes[1].ammoProvision, 2);   // empty leaves it
    // An entry holds just the parts its text gives: the first mode has an influencer and the
    // second has melee instead.
    ASSERT_TRUE(modes[0].influencer);
    const Influencer& effect = *modes[0].influencer;
    EXPECT_EQ(effect.areaKind, 2);
    EXPECT_EQ(effect.damageKind, 1);
    EXPECT_EQ(effect.attributeKind, 7);
    EXPECT_EQ(effect.detectionKind, 7);
    EXPECT_EQ(effect.stanceKind, 6);
    EXPECT_EQ(effect.usageKind, 1);
    EXPECT_EQ(effect.weaponClass, 2);
    EXPECT_TRUE(effect.useSound);
    EXPECT_FALSE(effect.aimParticle);
    ASSERT_TRUE(modes[1].melee);
    EXPECT_EQ(modes[1].melee->soundType, 10);
    EXPECT_FALSE(modes[1].influencer);
}

TEST_F(EquipmentRecords, TemplateResaveIsTheCanonicalFixture)
{
    std::string canonical = Fixture("Equipment.canonical.txt");
    // The fixture that was loaded need not be in canonical form; the first save brings it there.
    // Loading that output and saving it again must then change nothing.
    EXPECT_EQ(Save(lsmTemplate), canonical);
    // The canonical form reads back to itself.
    EquipmentTable again;
    Reading in(canonical);
    ASSERT_EQ(again.LoadSave(13, &in.stream, "", lsmTemplate), 0);
    EXPECT_EQ(WriteText([&](CMDSStream* s) { again.LoadSave(14, s, "", lsmTemplate); }),
              canonical);
}

TEST_F(EquipmentRecords, StateContentHoldsExactlyTheFourStateKeys)
{
    Rifle().progress = 11;
    Rifle().currentTime = 2.5f;
    // With the state mask the row writes its construction progress, its times and its name, the
    // last under the key itemTemplateStringId. Texts and parts from the template are left out.
    std::string text =
        WriteText([&](CMDSStream* s) { Rifle().LoadSave(14, s, "itemTemplate", lsmState); });
    EXPECT_EQ(text,
              "itemTemplate SubEquipment RECORD\r\n"
              "  constructable Constructable RECORD\r\n"
              "    constructionSpeed INT 12096000\r\n"
              "    totalCost INT 725760000\r\n"
              "    progress INT 11\r\n"
              "    onHold BOOL FALSE\r\n"
              "    inConstruction BOOL FALSE\r\n"
              "  END_OF_Constructable\r\n"
              "  time FLT 2.5\r\n"
              "  timeDivider FLT 1\r\n"
              "  itemTemplateStringId STR \"Assault rifle\"\r\n"
              "END_OF_SubEquipment\r\n");
    // A fresh row shows what the state text alone restores: the name returns through
    // itemTemplateStringId, but no firearm appears.
    Equipment entry;
    Reading in(text, true);
    ASSERT_EQ(entry.LoadSave(13, &in.stream, "itemTemplate", lsmState), 0);
    EXPECT_STREQ(entry.name.c_str(), "Assault rifle");
    EXPECT_EQ(entry.progress, 11);
    EXPECT_EQ(entry.currentTime, 2.5f);
    EXPECT_FALSE(entry.firearm);
    EXPECT_EQ(entry.category, 19);   // nothing derived
}

TEST_F(EquipmentRecords, MaskZeroWritesOnlyTheFrameAndMaskThreeDerivesNothing)
{
    EXPECT_EQ(WriteText([&](CMDSStream* s) { Rifle().LoadSave(14, s, "", 0); }),
              "SubEquipment RECORD\r\nEND_OF_SubEquipment\r\n");
    std::string both = WriteText([&](CMDSStream* s) { Rifle().LoadSave(14, s, "", 3); });
    Equipment back;
    Reading in(both);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "", 3), 0);
    // The text "Firearm" has been read, yet category stays 19 instead of becoming 14: with both
    // bits set the fields are loaded but the step that derives numbers does not run.
    EXPECT_STREQ(back.sortcode.c_str(), "Firearm");
    EXPECT_EQ(back.category, 19);
    EXPECT_TRUE(back.firearm);
    EXPECT_EQ(back.firearm->reloadSound.GetSound(), 0);   // no hook with both bits
}

TEST_F(EquipmentRecords, InfluencerSavesTheTextsOfItsNumbers)
{
    Influencer& effect = *Rifle().mode->entries[0].influencer;
    // On a save the number decides the text: 7 is written as "VisEnemy", whatever area text was
    // read before.
    effect.areaKind = 7;
    effect.damageKind = 0;     // no number: the text stays as read
    effect.damage = "Custom";
    effect.stanceKind = 99;    // outside the table
    std::string text = WriteText([&](CMDSStream* s) { effect.LoadSave(14, s, "Influencer", 1); });
    EXPECT_NE(text.find("area STR \"VisEnemy\""), std::string::npos);
    EXPECT_NE(text.find("damage STR \"Custom\""), std::string::npos);
    EXPECT_NE(text.find("stance STR \"All\""), std::string::npos);
    EXPECT_NE(text.find("isdamage STR \"T\""), std::string::npos);
}

TEST_F(EquipmentRecords, CopiesSharePartsThatAreFreedOnce)
{
    // Weak pointers watch the parts without holding them, so they expire as soon as the last row
    // or copy lets go.
    std::weak_ptr<Firearm> firearm = Rifle().firearm;
    std::weak_ptr<Influencer> influencer = Rifle().mode->entries[0].influencer;
    {
        Equipment copy = Rifle();
        EXPECT_EQ(copy.firearm.get(), Rifle().firearm.get());
        // Copying a single mode shares its influencer too, not only the parts held directly by the
        // row.
        SubMode entry = copy.mode->entries[0];
        EXPECT_EQ(entry.influencer.get(), influencer.lock().get());
    }
    EXPECT_FALSE(firearm.expired());
    // Counted after the copy is gone, so the difference below covers only what clearing the table
    // releases.
    int sounds = services.releasedSounds;
    table.rows.clear();
    EXPECT_TRUE(firearm.expired());
    EXPECT_TRUE(influencer.expired());
    // The rifle's reload and use sounds and the grenade's explosion: released once each.
    EXPECT_EQ(services.releasedSounds - sounds, 3);
}

// The table grows by moving its rows: texts keep their buffers, parts their holders, and the
// table saves as before.
TEST_F(EquipmentRecords, GrowingTheTableMovesRowsWithoutCopying)
{
    // When a vector reallocates it moves its elements only if their move constructor cannot throw;
    // otherwise it copies those that can be copied. A new member with a throwing move would
    // therefore break this test at compile time.
    static_assert(std::is_nothrow_move_constructible_v<Equipment>);
    static_assert(std::is_nothrow_move_constructible_v<SubMode>);
    const std::string before = Save(lsmTemplate);
    const char* name = Rifle().name.GetBuffer();
    const char* model = Rifle().model.GetBuffer();
    const Firearm* firearm = Rifle().firearm.get();
    const long holders = Rifle().firearm.use_count();
    // One more than the capacity forces a reallocation. With 4 rows and a capacity of 4 this adds
    // a single row, which pop_back() takes off again; with spare capacity more rows would be added
    // than are removed, and the final comparison would fail.
    table.rows.resize(table.rows.capacity() + 1);
    EXPECT_EQ(Rifle().name.GetBuffer(), name);
    EXPECT_EQ(Rifle().model.GetBuffer(), model);
    EXPECT_EQ(Rifle().firearm.get(), firearm);
    EXPECT_EQ(Rifle().firearm.use_count(), holders);
    table.rows.pop_back();
    EXPECT_EQ(Save(lsmTemplate), before);
}

TEST_F(EquipmentRecords, SlotWithZeroDeletesThePart)
{
    std::string text = Save(lsmTemplate);
    size_t firearm = text.find("PTR 1\r\n      Firearm Firearm RECORD");
    ASSERT_NE(firearm, std::string::npos);
    // The 16 is the length of "END_OF_Firearm" (14) plus the line break (2). The closing line has
    // to go with the part, because after "PTR 0" the reader expects the next key.
    size_t end = text.find("END_OF_Firearm\r\n", firearm) + 16;
    text.replace(firearm, end - firearm, "PTR 0\r\n");
    Reading in(text);
    // Loads into the table that already holds the rifle with its firearm, so the 0 has to clear an
    // existing part.
    ASSERT_EQ(table.LoadSave(13, &in.stream, "", lsmTemplate), 0);
    EXPECT_FALSE(Rifle().firearm);
}

TEST_F(EquipmentRecords, MismatchesFailWithTheirCodes)
{
    std::string text = Save(lsmTemplate);
    // Works on a copy, so each case breaks the good text in one place only. If the searched text
    // is missing, replace() throws on npos after the EXPECT has reported it.
    auto with = [&](const char* from, const char* to) {
        std::string broken = text;
        size_t at = broken.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        broken.replace(at, std::strlen(from), to);
        return broken;
    };
    struct Case { std::string text; int expected; };
    // An error inside a row reaches the caller as MDS_ELEMENT_FAILED, whatever its cause. Only
    // errors in the headers around the rows keep their own code, so the last case relies on its
    // first match being the outer header.
    const Case cases[] = {
        // "snapshot" before "longshot"
        {with("longshot FLT 2\r\n", "snapshot FLT 2\r\n"), MDS_ELEMENT_FAILED},
        {with("index INT 2", "indx INT 2"), MDS_ELEMENT_FAILED},
        {with("Armour Armours RECORD", "Armour Armour RECORD"), MDS_ELEMENT_FAILED},
        {with("ListOfEquipment ARRAY", "ListOfEquipment ARRAX"), MDS_NO_ARRAY},
        {with("Equipment RECORD", "Equipmant RECORD"), MDS_NAME_MISMATCH},
    };
    for (const Case& c : cases) {
        EquipmentTable back;
        Reading in(c.text);
        EXPECT_EQ(back.LoadSave(13, &in.stream, "", lsmTemplate), c.expected);
    }
    // The part's own code, before the table turns it into -5.
    Ranged ranged;
    // The text stops after snapshot and has no closing line. Reading ends at that key, since
    // longshot is expected in its place, so nothing after it is needed.
    Reading in("Ranged Ranged RECORD\r\nrange FLT 1\r\naccuracy FLT 1\r\ntime FLT 1\r\n"
               "recoil FLT 1\r\ntype STR \"\"\r\ndetection STR \"\"\r\npropelled BOOL FALSE\r\n"
               "power FLT 1\r\nsnapshot FLT 1\r\n");
    EXPECT_EQ(ranged.LoadSave(13, &in.stream, "Ranged", 1), MDS_NAME_MISMATCH);
}

TEST(EquipmentTables, InfluencerTextsAndNumbers)
{
    EXPECT_EQ(ParseEffectTarget("VisEnemy"), 7);
    EXPECT_STREQ(EffectTargetText(9), "All");
    // The number after the last text gives null, so a caller has to check before using the result
    // as a string.
    EXPECT_EQ(EffectTargetText(10), nullptr);
    EXPECT_EQ(ParseDamageKind("<blank>"), 16);
    EXPECT_EQ(ParseAttributeKind("Psi power"), 15);
    // A text that matches no entry gives 0, the same number for which a save keeps the text as
    // read.
    EXPECT_EQ(ParseStanceKind("kneel"), 0);   // exact comparison
    EXPECT_STREQ(WeaponClassText(9), "Throw");
    EXPECT_STREQ(UsageKindText(7), "Place");
    EXPECT_EQ(ParseDetectionKind("Stealth"), 8);
}

}   // namespace
