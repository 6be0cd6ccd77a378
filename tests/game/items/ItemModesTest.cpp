// Attached items and use modes: positions and their types, replacing and re-sorting add-ons, the
// combined list of modes and its selection.
#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace itemtest;

namespace {

class ItemModes : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(table.loadResult, 0); }

    std::unique_ptr<CItem> Make(const char* name) { return table.Make(name); }

    EquipmentFixture table;
};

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
    EXPECT_EQ(list.FindPositionByTypeName("underbarrel"), -1);
    EXPECT_EQ(list.FindPositionByTypeName("DronChassis"), -1);
    std::unique_ptr<CItem> scope = Make("Long scope");
    EXPECT_TRUE(list.CanAttachAt(1, scope.get()));
    EXPECT_FALSE(list.CanAttachAt(0, scope.get()));
    EXPECT_FALSE(list.CanAttachAt(1, Make("Medikit").get()));   // no Addon part
    EXPECT_EQ(Make("Medikit")->attachments.GetCount(), 0);
}

TEST_F(ItemModes, AttachedModesFollowTheOwnersAndSelectionReachesTheProvider)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    EXPECT_EQ(rifle->modes.GetCount(), 2);
    EXPECT_EQ(rifle->attachments.ReplaceAt(2, Make("Grenade launcher")), nullptr);
    CItem* launcher = rifle->attachments.GetAt(2);
    ASSERT_EQ(rifle->modes.GetCount(), 3);
    EXPECT_EQ(rifle->modes.GetMode(0)->item, rifle.get());
    EXPECT_EQ(rifle->modes.GetMode(1)->item, rifle.get());
    EXPECT_EQ(rifle->modes.GetMode(2)->item, launcher);
    EXPECT_EQ(rifle->modes.GetMode(2)->GetKind(), 11);
    EXPECT_EQ(launcher->modes.firstIndex, 2);

    rifle->modes.SelectMode(2);
    EXPECT_EQ(rifle->modes.currentMode, 2);
    EXPECT_EQ(launcher->modes.currentMode, 0);
    rifle->modes.NextMode();   // the last entry wraps to the first
    EXPECT_EQ(rifle->modes.currentMode, 0);
    rifle->modes.NextMode();
    EXPECT_EQ(rifle->modes.currentMode, 1);
    rifle->modes.SelectMode(7);
    EXPECT_EQ(rifle->modes.currentMode, 0);
}

TEST_F(ItemModes, ReplaceAndDetachReturnThePreviousAddonAndRebuildTheModes)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->modes.SelectMode(1);
    std::unique_ptr<CItem> first = Make("Grenade launcher");
    CItem* firstPtr = first.get();
    EXPECT_EQ(rifle->attachments.ReplaceAt(2, std::move(first)), nullptr);
    EXPECT_EQ(rifle->modes.GetCount(), 3);
    EXPECT_EQ(rifle->modes.currentMode, 1);   // still a valid entry
    std::unique_ptr<CItem> previous = rifle->attachments.ReplaceAt(2, Make("Compensator"));
    EXPECT_EQ(previous.get(), firstPtr);
    EXPECT_EQ(rifle->modes.GetCount(), 2);   // the compensator only has its own effect
    std::unique_ptr<CItem> outside = Make("Long scope");
    CItem* outsidePtr = outside.get();
    EXPECT_EQ(rifle->attachments.ReplaceAt(3, std::move(outside)).get(), outsidePtr);
    std::unique_ptr<CItem> detached = rifle->attachments.DetachAt(2);
    ASSERT_TRUE(detached);
    EXPECT_STREQ(detached->definitionName.c_str(), "Compensator");
    EXPECT_FALSE(rifle->attachments.HasAny());
    EXPECT_EQ(rifle->attachments.DetachAt(9), nullptr);
}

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
    rifle.reset();   // nothing in the copy points into the source
    EXPECT_EQ(GetModeWeapon(copy, 2)->GetRoundsPerUse(), 1);
    EXPECT_TRUE(copy.SameModeKinds(&copy));
}

TEST_F(ItemModes, ResortMovesMisplacedAddonsAndDropsWhatFitsNowhere)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    rifle->attachments.ReplaceAt(0, Make("Compensator"));
    CItem* scope = rifle->attachments.GetAt(1);
    CItem* compensator = rifle->attachments.GetAt(0);
    rifle->SortAttachments();   // everything fits: nothing moves
    EXPECT_EQ(rifle->attachments.GetAt(1), scope);
    EXPECT_EQ(rifle->attachments.GetAt(0), compensator);

    std::unique_ptr<CItem> other = Make("Assault rifle");
    other->attachments.ReplaceAt(2, Make("Long scope"));    // a scope under the barrel
    other->attachments.ReplaceAt(1, Make("Medikit"));       // no add-on at all
    other->SortAttachments();
    EXPECT_EQ(other->attachments.GetAt(0), nullptr);
    ASSERT_TRUE(other->attachments.GetAt(1));
    EXPECT_STREQ(other->attachments.GetAt(1)->definitionName.c_str(), "Long scope");
    EXPECT_EQ(other->attachments.GetAt(2), nullptr);
}

}   // namespace
