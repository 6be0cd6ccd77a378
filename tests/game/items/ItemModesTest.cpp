// Attached items and use modes: positions and their types, replacing and re-sorting add-ons, the
// combined list of modes and its selection.
#include "game/items/CItem.h"

#include "game/configdb/tables/NameTables.h"
#include "game/items/Equipment.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace itemtest;

namespace {

class ItemModes : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(table.loadResult, 0); }

    std::unique_ptr<CItem> Make(const char* name) { return table.Make(name); }

    EquipmentFixture table;
};

// The rifle's panel offers three positions, so valid indices are 0 to 2, and a type query on
// either side of that range gives -1.
TEST_F(ItemModes, PositionsFollowTheReceptaclesHardPoints)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    CItemList& list = rifle->attachments;
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_FALSE(list.HasAny());
    EXPECT_EQ(list.GetPositionType(2), 2);
    EXPECT_EQ(list.GetPositionType(3), -1);
    EXPECT_EQ(list.GetPositionType(-1), -1);
    EXPECT_STREQ(list.GetReceptacleName().c_str(), "RiflePanel");
    EXPECT_EQ(list.FindPositionByTypeName("Underbarrel"), 2);
    EXPECT_EQ(list.FindPositionByTypeName("underbarrel"), 2);   // slot names are compared ignoring case
    EXPECT_EQ(list.FindPositionByTypeName("Underbarrels"), -1);
    // The services do know the hard point "DronChassis", unlike "Underbarrels", but no position of
    // this rifle has that type. The lookup searches the item's own positions, not the table of
    // names.
    EXPECT_EQ(list.FindPositionByTypeName("DronChassis"), -1);
    std::unique_ptr<CItem> scope = Make("Long scope");
    EXPECT_TRUE(list.CanAttachAt(1, scope.get()));
    EXPECT_FALSE(list.CanAttachAt(0, scope.get()));
    EXPECT_FALSE(list.CanAttachAt(1, Make("Medikit").get()));   // no Addon part
    EXPECT_EQ(Make("Medikit")->attachments.GetCount(), 0);
}

// Combined indices run over the rifle's own modes first and then over those of its add-ons. With
// two rifle modes, the launcher's single mode is entry 2, and its list records firstIndex 2 so
// that a combined index can be turned into its own.
TEST_F(ItemModes, AttachedModesFollowTheOwnersAndSelectionReachesTheProvider)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    EXPECT_EQ(rifle->modes.GetCount(), 2);
    EXPECT_EQ(rifle->attachments.ReplaceAt(2, Make("Grenade launcher")), nullptr);
    // ReplaceAt has taken over the launcher, so a plain pointer to it is fetched back from the
    // list, which owns it from here on.
    CItem* launcher = rifle->attachments.GetAt(2);
    ASSERT_EQ(rifle->modes.GetCount(), 3);
    EXPECT_EQ(rifle->modes.GetMode(0)->item, rifle.get());
    EXPECT_EQ(rifle->modes.GetMode(1)->item, rifle.get());
    EXPECT_EQ(rifle->modes.GetMode(2)->item, launcher);
    EXPECT_EQ(rifle->modes.GetMode(2)->GetKind(), 11);
    EXPECT_EQ(launcher->modes.firstIndex, 2);

    rifle->modes.SelectMode(2);
    EXPECT_EQ(rifle->modes.currentMode, 2);
    // The selection is passed on to the item that provides the mode, in that item's own numbering:
    // combined index 2 less firstIndex 2 gives 0.
    EXPECT_EQ(launcher->modes.currentMode, 0);
    rifle->modes.NextMode();   // the last entry wraps to the first
    EXPECT_EQ(rifle->modes.currentMode, 0);
    rifle->modes.NextMode();
    EXPECT_EQ(rifle->modes.currentMode, 1);
    // An index past the last entry selects the first one instead of being ignored. Mode 1 was
    // current just before, so the 0 expected below can only come from this call.
    rifle->modes.SelectMode(7);
    EXPECT_EQ(rifle->modes.currentMode, 0);
}

TEST_F(ItemModes, ReplaceAndDetachReturnThePreviousAddonAndRebuildTheModes)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    // A selection other than the default is made first, so that the check after attaching can tell
    // a kept selection from one reset to 0.
    rifle->modes.SelectMode(1);
    std::unique_ptr<CItem> first = Make("Grenade launcher");
    // The address is noted before the move, because the unique_ptr is null afterwards. Comparing
    // it later shows that the very same object comes back, not a copy.
    CItem* firstPtr = first.get();
    EXPECT_EQ(rifle->attachments.ReplaceAt(2, std::move(first)), nullptr);
    EXPECT_EQ(rifle->modes.GetCount(), 3);
    EXPECT_EQ(rifle->modes.currentMode, 1);   // still a valid entry
    std::unique_ptr<CItem> previous = rifle->attachments.ReplaceAt(2, Make("Compensator"));
    EXPECT_EQ(previous.get(), firstPtr);
    EXPECT_EQ(rifle->modes.GetCount(), 2);   // the compensator only has its own effect
    std::unique_ptr<CItem> outside = Make("Long scope");
    CItem* outsidePtr = outside.get();
    // Position 3 is one past the end. The list does not take the item and hands it back to the
    // caller, so a result equal to the argument means refused, while nullptr from the earlier call
    // meant that the position was empty before.
    EXPECT_EQ(rifle->attachments.ReplaceAt(3, std::move(outside)).get(), outsidePtr);
    std::unique_ptr<CItem> detached = rifle->attachments.DetachAt(2);
    ASSERT_TRUE(detached);
    EXPECT_STREQ(detached->definitionName.c_str(), "Compensator");
    EXPECT_FALSE(rifle->attachments.HasAny());
    EXPECT_EQ(rifle->attachments.DetachAt(9), nullptr);
}

// Mode entries hold plain pointers to the items that provide them, so copying an item has to
// rebuild those links. The copy's entries 0 and 2 must name the copy itself and the copy's own
// launcher, and the weapon part inside an entry must follow suit.
TEST_F(ItemModes, ModeListsOfCopiesPointIntoTheCopy)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->attachments.ReplaceAt(2, Make("Grenade launcher"));
    rifle->modes.SelectMode(2);
    CItem copy(*rifle);
    ASSERT_EQ(copy.modes.GetCount(), 3);
    EXPECT_EQ(copy.modes.currentMode, 2);
    EXPECT_EQ(copy.modes.GetMode(0)->item, &copy);
    EXPECT_EQ(copy.modes.GetMode(2)->item, copy.attachments.GetAt(2));
    EXPECT_EQ(copy.modes.GetMode(2)->weapon.GetOwner(), copy.attachments.GetAt(2));
    // With the source destroyed, a link left over from it would dangle, and the weapon read on the
    // next line goes through exactly such a link.
    rifle.reset();   // nothing in the copy points into the source
    EXPECT_EQ(GetModeWeapon(copy, 2)->GetRoundsPerUse(), 1);
    EXPECT_TRUE(copy.SameModeKinds(&copy));
}

// SortAttachments keeps add-ons that already fit their position, moves a misplaced one to a
// position that accepts it and removes those that no position accepts.
TEST_F(ItemModes, ResortMovesMisplacedAddonsAndDropsWhatFitsNowhere)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    rifle->attachments.ReplaceAt(0, Make("Compensator"));
    // Addresses are compared after sorting, so the test also notices an add-on that was taken out
    // and replaced by an equal one.
    CItem* scope = rifle->attachments.GetAt(1);
    CItem* compensator = rifle->attachments.GetAt(0);
    rifle->SortAttachments();   // everything fits: nothing moves
    EXPECT_EQ(rifle->attachments.GetAt(1), scope);
    EXPECT_EQ(rifle->attachments.GetAt(0), compensator);

    std::unique_ptr<CItem> other = Make("Assault rifle");
    // ReplaceAt puts an item at any existing position without asking whether it fits, which is how
    // this wrong arrangement can be built. The scope's proper position 1 is then occupied by the
    // medikit, so sorting has to clear that position as well as move the scope from 2 to 1.
    other->attachments.ReplaceAt(2, Make("Long scope"));    // a scope under the barrel
    other->attachments.ReplaceAt(1, Make("Medikit"));       // no add-on at all
    other->SortAttachments();
    EXPECT_EQ(other->attachments.GetAt(0), nullptr);
    ASSERT_TRUE(other->attachments.GetAt(1));
    EXPECT_STREQ(other->attachments.GetAt(1)->definitionName.c_str(), "Long scope");
    EXPECT_EQ(other->attachments.GetAt(2), nullptr);
}

}   // namespace

namespace {

// A record whose SubModes carry the given kind keys and ammunition words; "-" leaves isammo out.
std::unique_ptr<Equipment> ModeRecord(std::initializer_list<std::pair<int, const char*>> modes)
{
    auto record = std::make_unique<Equipment>();
    record->mode = std::make_shared<Modes>();
    for (const auto& [key, isammo] : modes) {
        SubMode sub;
        sub.index = key;
        if (std::string(isammo) != "-")
            sub.isammo = isammo;
        // Resolving comes before push_back because the vector stores a copy, and that copy has to
        // carry the resolved values.
        sub.ResolveAfterLoad(1);
        record->mode->entries.push_back(sub);
    }
    return record;
}

// The fire-mode kinds' keys as the Mode table of a database would set them, put back afterwards.
struct FireModeKeysScope
{
    // Kind k gets the key 100 + k, so key 112 reads back as kind 12, and a small number such as 7
    // matches no kind at all.
    FireModeKeysScope()
    {
        std::copy(std::begin(FireModeKeys), std::end(FireModeKeys), saved);
        for (int kind = 0; kind < FIRE_MODE_KEY_COUNT; ++kind)
            FireModeKeys[kind] = 100 + kind;
    }
    // FireModeKeys is global to the process. Restoring it in the destructor covers a test that
    // returns early on a failed ASSERT too, so later tests see the keys they expect.
    ~FireModeKeysScope() { std::copy(std::begin(saved), std::end(saved), FireModeKeys); }
    int saved[FIRE_MODE_KEY_COUNT];
};

}   // namespace

TEST(CItemModeEntry, ReadsKindIconAndAmmunitionUsageOfItsSubMode)
{
    FireModeKeysScope keys;
    const std::string icons = "Share/Models/Interface/Opt/ShareIcons/Icons/";
    struct Case
    {
        const char* what;
        int key;
        const char* isammo;
        int kind;
        const char* icon;   // null: no icon
        int usage;
    };
    // The four known ammunition words map to 0 to 3 in the order Prov, Req, No, Self, and a
    // missing or unknown word reads as No, 2. A key outside 100 to 114 falls back to kind 1,
    // single. Kinds 0 and 14 have no icon.
    const Case cases[] = {
        {"burst, provided", 102, "Prov", 2, "ControlAttackBurst.txt", 0},
        {"fling, required", 112, "Req", 12, "ControlAttackFling.txt", 1},
        {"none, no ammunition", 100, "No", 0, nullptr, 2},
        {"alien close, self-charged", 114, "Self", 14, nullptr, 3},
        {"an unknown key counts as single, isammo absent", 7, "-", 1, "ControlAttackSingle.txt", 2},
        {"single, an unknown word", 101, "xyz", 1, "ControlAttackSingle.txt", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Equipment> record = ModeRecord({{c.key, c.isammo}});
        CItemModeEntry entry;
        entry.SetRecordLink(record.get());
        entry.SetIndexLink(0);
        EXPECT_EQ(entry.GetKindKey(), c.key);
        EXPECT_EQ(entry.GetKindIndex(), c.kind);
        // GetIconFile may return null, from which a std::string cannot be built, so both sides use
        // the word "none" for a missing icon.
        EXPECT_EQ(entry.GetIconFile() ? std::string(entry.GetIconFile()) : std::string("none"),
                  c.icon ? icons + c.icon : std::string("none"));
        EXPECT_EQ(entry.GetAmmoUsage(), c.usage);
        EXPECT_FALSE(entry.HasInfluencer());
        EXPECT_FALSE(entry.HasMelee());
    }
}

// An entry is made of four parts that each keep their own owner, record and mode index. The
// setters of the entry must update all of them together, or one part would go on answering for
// another mode.
TEST(CItemModeEntry, OneLinkSetReachesAllFourPartsAndAnIndexOutsideTheListReadsAsASingleShot)
{
    FireModeKeysScope keys;
    std::unique_ptr<Equipment> record = ModeRecord({{110, "Prov"}, {106, "No"}});
    record->mode->entries[1].melee = std::make_shared<Melee>();
    record->mode->entries[1].melee->time = 0.5f;
    record->mode->entries[1].melee->soundType = 3;
    record->mode->entries[0].influencer = std::make_shared<Influencer>();
    CItem performer;
    CItemModeEntry entry;
    entry.SetItemLink(&performer);
    entry.SetRecordLink(record.get());
    entry.SetIndexLink(1);
    // The casts give the list's elements one common type, without which the braced list could not
    // be deduced from parts of different classes.
    for (const CItemPart* part : {static_cast<const CItemPart*>(&entry.firstPart),
                                  static_cast<const CItemPart*>(&entry.GetStats()),
                                  static_cast<const CItemPart*>(&entry.GetMeleePart()),
                                  static_cast<const CItemPart*>(&entry.fourthPart)}) {
        EXPECT_EQ(part->GetOwner(), &performer);
        EXPECT_EQ(part->GetRecord(), record.get());
    }
    EXPECT_EQ(entry.firstPart.modeIndex, 1);
    EXPECT_EQ(entry.GetStats().modeIndex, 1);
    EXPECT_EQ(entry.GetMeleePart().modeIndex, 1);
    EXPECT_EQ(entry.fourthPart.modeIndex, 1);
    ASSERT_TRUE(entry.HasMelee());
    // Melee time is turned into ticks at 30 to the unit, so the 0.5 set above gives 15.
    EXPECT_EQ(entry.GetMeleePart().GetTimeTicks(), 15);
    EXPECT_EQ(entry.GetMeleeSoundType(), 3);
    EXPECT_EQ(entry.GetKindIndex(), 6);
    EXPECT_FALSE(entry.HasInfluencer());

    // Moving the index alone switches every answer to the other sub mode: entry 0 has an
    // influencer and no melee, and its key 110 is kind 10. Nothing may be remembered from entry 1.
    entry.SetIndexLink(0);
    EXPECT_TRUE(entry.HasInfluencer());
    EXPECT_FALSE(entry.HasMelee());
    EXPECT_EQ(entry.GetMeleePart().GetTimeTicks(), 0);
    EXPECT_EQ(entry.GetKindIndex(), 10);

    // A saved mode list may name a position the record does not have.
    entry.SetIndexLink(5);
    // Index 5 lies beyond the record's two entries. Each query then gives its fallback: key -1,
    // kind 1, ammunition usage 2, no melee or influencer, and melee sound type 14.
    EXPECT_EQ(entry.GetKindKey(), -1);
    EXPECT_EQ(entry.GetKindIndex(), 1);
    EXPECT_EQ(entry.GetAmmoUsage(), 2);
    EXPECT_FALSE(entry.HasMelee());
    EXPECT_FALSE(entry.HasInfluencer());
    EXPECT_EQ(entry.GetMeleeSoundType(), 14);
}

// Checks on a list built by the game code what the test above checks on an entry linked by hand.
TEST_F(ItemModes, TheListSetsEveryLinkOfItsEntries)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    ASSERT_EQ(rifle->attachments.ReplaceAt(2, Make("Grenade launcher")), nullptr);
    const CItemModeEntry* attached = rifle->modes.GetMode(2);
    ASSERT_NE(attached, nullptr);
    CItem* launcher = rifle->attachments.GetAt(2);
    EXPECT_EQ(attached->GetMeleePart().GetOwner(), launcher);
    EXPECT_EQ(attached->fourthPart.GetRecord(), launcher->GetRecord());
    EXPECT_EQ(attached->GetStats().GetOwner(), launcher);
    // The part's index counts within the launcher's own record, so it is compared with
    // subModeIndex and not with 2, the entry's position in the combined list.
    EXPECT_EQ(attached->firstPart.modeIndex, attached->subModeIndex);
}
