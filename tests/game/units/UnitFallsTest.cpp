// Falls: the field tracking of a falling body, getting up on a free field, when a lying unit leaves
// its equipment, the carry links, and the fall record.

#include "game/items/CGroundInventory.h"
#include "game/tact/scene/CAnimationLink.h"
#include "olk/LogFacility.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

// Drives the fall state of a unit by hand, without a running animation, and checks what the unit
// then allows. Tracking starts from the unit's current field and position, and later body
// positions either move that last valid place or count as invalid. The place decides where the
// unit can get up, while the falling and lying flags decide whether it may drop its equipment, be
// carried or stop lying. Carry links join two units and are kept at both ends, which the save
// tests rely on. The remaining tests write state to text and load it into a fresh object.
class UnitFalls : public UnitWorld
{
};

}   // namespace

TEST_F(UnitFalls, ABodyThatHardlyMovedKeepsItsField)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    ada.StartFallTracking(false);
    EXPECT_TRUE(ada.fallInfo.isFallingOrLying);
    EXPECT_FALSE(ada.fallInfo.canStandUp);
    EXPECT_EQ(ada.fallInfo.lastValidField, F(4, 4));
    // Copied, because tracking overwrites the stored position and the checks need the old one.
    const Vector3 p = ada.fallInfo.lastValidPos;
    // Moved by less than 1 on every axis: valid, and nothing changes.
    EXPECT_TRUE(ada.TrackFall(Vector3(p.x + 0.9f, p.y - 0.9f, p.z + 0.5f), Vector3(p.x + 0.9f, p.y - 0.9f, p.z + 0.5f)));
    EXPECT_EQ(ada.currentData->field, F(4, 4));
    EXPECT_EQ(ada.fallInfo.lastValidPos.x, p.x);
    EXPECT_EQ(ada.fallInfo.invalidPosNum, 0);
    // Rolled two fields on: the body's field and the last valid field follow.
    const Vector3 q = map->GetFieldPosition(F(4, 8));
    // The new place differs by far more than 1 in y, so this time the stored position is replaced.
    EXPECT_TRUE(ada.TrackFall(q, q));
    EXPECT_EQ(ada.fallInfo.lastValidPos.y, q.y);
    EXPECT_NE(ada.currentData->field, F(4, 4));
}

TEST_F(UnitFalls, OnlyTheFirstStepWithoutAValidFieldIsTimed)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    // A default field id stands for no valid field, which makes every step below fail.
    ada.fallInfo.lastValidField = SFieldId();
    // The tick is set by hand so that the expected time can be computed exactly.
    ada.currentData->tick = 10;
    EXPECT_FALSE(ada.TrackFall(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    const int32_t first = ada.fallInfo.firstInvalidPosTime;
    EXPECT_EQ(first, int32_t(AnimNowMs(10, 0.0f)));
    ada.currentData->tick = 20;
    EXPECT_FALSE(ada.TrackFall(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    // Tick 20 has passed, but the time of tick 10 stays; only the counter goes from 1 to 2.
    EXPECT_EQ(ada.fallInfo.firstInvalidPosTime, first);
    EXPECT_EQ(ada.fallInfo.invalidPosNum, 2);
    // A body far off the map: the valid field stays, the count goes on.
    ada.fallInfo.lastValidField = F(4, 4);
    // Reset so that the single step off the map must give exactly 1.
    ada.fallInfo.invalidPosNum = 0;
    EXPECT_FALSE(ada.TrackFall(Vector3(-9000, -9000, -5000), Vector3(-9000, -9000, -5000)));
    EXPECT_EQ(ada.fallInfo.lastValidField, F(4, 4));
    EXPECT_EQ(ada.fallInfo.invalidPosNum, 1);
}

TEST_F(UnitFalls, GettingUpOnAnOccupiedFieldGoesToTheNearestFreeOne)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    SFieldId out;
    ada.fallInfo.lastValidField = SFieldId();
    EXPECT_FALSE(ada.FindStandUpField(out));
    // Even on failure the output is filled, with the unit's current field.
    EXPECT_EQ(out, ada.currentData->field);
    ada.StartFallTracking(false);
    ASSERT_TRUE(ada.FindStandUpField(out));
    EXPECT_EQ(out, F(4, 4)) << "free: where it fell";
    // Someone stands on the valid field now.
    ada.fallInfo.lastValidField = F(8, 8);
    // Field and position are changed together so that they describe the same place.
    ada.fallInfo.lastValidPos = map->GetFieldPosition(F(8, 8));
    Soldier(PLAYER_SQUAD, u"Bo", F(8, 8));
    ASSERT_TRUE(ada.FindStandUpField(out));
    EXPECT_NE(out, F(8, 8));
    EXPECT_TRUE(ada.CanStandAt(out, true));
    // The distance is the sum of both axes: (10, 9) gives 2 + 1 = 3 and passes, (12, 12) gives 8
    // and fails.
    EXPECT_LE(std::abs(out.x - 8) + std::abs(out.y - 8), 6);
}

TEST_F(UnitFalls, LyingUnitsDropTheirEquipmentAndMayBeCarried)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(8, 4));
    EXPECT_FALSE(ada.NeedsInventoryDrop(false)) << "standing";
    EXPECT_FALSE(ada.CanBePickedUp());
    // A fall is imitated by setting the flags directly; all three are set before the unit is
    // expected to drop its equipment, get up or be picked up.
    ada.falling = true;
    ada.fallInfo.isFallingOrLying = true;
    ada.fallInfo.canStandUp = true;
    EXPECT_TRUE(ada.NeedsInventoryDrop(false));
    EXPECT_FALSE(ada.NeedsInventoryDrop(true)) << "already dropped";
    EXPECT_TRUE(ada.CanGetUp());
    EXPECT_TRUE(ada.CanBePickedUp());
    // One call writes both ends: the carrier's id in the carried unit and the carried unit's id in
    // the carrier. Unlinking sets both back to -1.
    ada.LinkCarried(bo.id, true);
    EXPECT_EQ(ada.carriedBy, bo.id);
    EXPECT_EQ(bo.carrying, ada.id);
    EXPECT_FALSE(ada.NeedsInventoryDrop(false)) << "carried";
    EXPECT_FALSE(ada.CanGetUp());
    EXPECT_FALSE(ada.CanBePickedUp());
    ada.LinkCarried(bo.id, false);
    EXPECT_EQ(ada.carriedBy, -1);
    EXPECT_EQ(bo.carrying, -1);
    // An unknown id leaves the link at -1 instead of storing 99.
    ada.LinkCarried(99, true);
    EXPECT_EQ(ada.carriedBy, -1) << "no such carrier";
}

TEST_F(UnitFalls, TheFallRecordReadsBackByteForByte)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    ada.StartFallTracking(false);
    // The values differ from one another, so fields mixed up on loading would change the second
    // text.
    ada.fallInfo.invalidPosNum = 3;
    ada.fallInfo.fieldAfterFall = F(5, 4);
    ada.fallInfo.dirAfterFall = 6;
    const int SAVE = lsSave | lsOpen | lsClose, LOAD = lsLoad | lsOpen | lsClose;
    const std::string text = mdstest::WriteText([&](CMDSStream* s) { ada.fallInfo.LoadSave(SAVE, s, "fallInfo", lsmState); });
    EXPECT_NE(text.find("lastValidField"), std::string::npos);
    SFallInfo copy;
    {
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        ASSERT_EQ(copy.LoadSave(LOAD, &in.stream, "fallInfo", lsmState), 0);
    }
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { copy.LoadSave(SAVE, s, "fallInfo", lsmState); }), text);
    // Equal texts alone would not reveal a field left out of both writes, so two fields are also
    // checked directly.
    EXPECT_EQ(copy.dirAfterFall, 6);
    EXPECT_EQ(copy.lastValidField, F(4, 4));
}

TEST_F(UnitFalls, SavedCarryLinksHoldOnlyWhenBothUnitsNameEachOther)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(8, 4));
    CTactUnit& cy = Soldier(PLAYER_SQUAD, u"Cy", F(12, 4));
    ada.LinkCarried(bo.id, true);   // a true pair
    // Only one end is set, bypassing the call that links both, to produce a one-sided link in the
    // save.
    cy.carriedBy = ada.id;          // Ada carries Bo, not Cy
    const int SAVE = lsSave | lsOpen | lsClose, LOAD = lsLoad | lsOpen | lsClose;
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(mng->LoadSave(SAVE, s, "unitMng", lsmState), 0); });
    CUnitMng copy;
    // The loading manager gets the same map, paths and squads before it reads the units.
    copy.SetMap(map.get(), paths.get());
    copy.GetSquads() = mng->GetSquads();
    {
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        ASSERT_EQ(copy.LoadSave(LOAD, &in.stream, "unitMng", lsmState), 0);
    }
    ASSERT_EQ(copy.GetUnitCount(), 3);
    // The units were created in the order Ada, Bo, Cy and are read back as 0, 1 and 2.
    EXPECT_EQ(copy.GetUnit(0)->carriedBy, 1);
    EXPECT_EQ(copy.GetUnit(1)->carrying, 0);
    EXPECT_EQ(copy.GetUnit(2)->carriedBy, -1) << "named a carrier that does not carry it";
    // The one-sided link is dropped, not completed: Ada does not start carrying anyone.
    EXPECT_EQ(copy.GetUnit(0)->carrying, -1);
    // Both managers placed units on the same map, so each takes its own off again.
    copy.UnplaceAllUnits();
    mng->UnplaceAllUnits();
}

TEST_F(UnitFalls, AUnitAtRestAfterItsFallStopsLying)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    ada.StartFallTracking(false);
    ada.falling = true;
    // The call does nothing while the body still falls; it has to be repeated once the flag is
    // cleared.
    ada.StopLying();
    EXPECT_TRUE(ada.fallInfo.isFallingOrLying) << "still falling";
    ada.falling = false;
    ada.StopLying();
    EXPECT_FALSE(ada.fallInfo.isFallingOrLying);
    EXPECT_FALSE(ada.fallInfo.canStandUp);
}

TEST_F(UnitFalls, ALyingUnitLeavesWhatItCarriesAndTakesItBackWhenItGetsUp)
{
    CGroundInventory ground;
    mng->SetGroundInventory(&ground);
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    CInventory& inv = *ada.GetStratUnit()->GetInventory();
    ASSERT_NE(inv.GetRightHandItem(), nullptr);
    const int rifleTag = inv.GetRightHandItem()->tagId;
    // Counted before the drop, as this total is compared with the saved list and again with the
    // slots after the restore.
    const int carried = inv.CountItemsInSlot(4) + inv.CountItemsInSlot(5) + inv.CountItemsInSlot(6);
    EXPECT_FALSE(ada.DropInventory()) << "standing";
    ada.falling = true;
    ada.fallInfo.isFallingOrLying = true;
    ada.fallInfo.canStandUp = true;
    ASSERT_TRUE(ada.DropInventory());
    EXPECT_EQ(inv.GetRightHandItem(), nullptr);
    EXPECT_EQ(inv.CountItemsInSlot(5) + inv.CountItemsInSlot(6), 0);
    EXPECT_EQ(int(ada.savedInventory.size()), carried);
    EXPECT_NE(ground.FindItem(rifleTag), nullptr);
    // The flag set by the drop is passed as the answer to whether it already happened, which
    // prevents a second drop.
    EXPECT_FALSE(ada.NeedsInventoryDrop(ada.hasSavedInventory)) << "dropped once";
    ada.RestoreInventory();
    ASSERT_NE(inv.GetRightHandItem(), nullptr);
    // The tag shows that the very same rifle came back, not another of its type.
    EXPECT_EQ(inv.GetRightHandItem()->tagId, rifleTag);
    EXPECT_EQ(inv.CountItemsInSlot(4) + inv.CountItemsInSlot(5) + inv.CountItemsInSlot(6), carried);
    // The rifle must also be gone from the ground, or it would exist twice.
    EXPECT_EQ(ground.FindItem(rifleTag), nullptr);
    EXPECT_FALSE(ada.hasSavedInventory);
    mng->UnplaceAllUnits();
    // The ground is local to this test, so the manager must let go of it before it is destroyed.
    mng->SetGroundInventory(nullptr);
}
