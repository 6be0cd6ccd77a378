// The landing capsule of a new game's first mission in the running game application: its deck is part
// of the walkable map, joined to the ground beyond its open side, so that a path leads a soldier who
// stands in it out onto the field around it.

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RunningCapsule : public tacttest::RunningMissionFixture
{
protected:
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-capsule-") + name, "capsule.tga"); }
};

TEST_F(RunningCapsule, APathLeadsASoldierFromTheCapsulesDeckOntoTheGround)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFirstMission());
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    auto* platforms = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    auto* areas = dynamic_cast<CAreaMng*>(game->GetManager(TMS_AREA));
    ASSERT_NE(platforms, nullptr);
    ASSERT_NE(areas, nullptr);

    // The capsule's deck: the fields of its entry area, where the squad is set down.
    const int entry = areas->FindComponentArea("Entry_area", "capsule_inn");
    ASSERT_GE(entry, 0) << "the mission has no capsule";
    std::vector<SFieldId> deck;
    ASSERT_TRUE(areas->GetAreaFields(entry, deck));
    auto onDeck = [&](const SFieldId& field) {
        for (const SFieldId& d : deck)
            if (d == field)
                return true;
        return false;
    };

    CTactUnit* soldier = nullptr;
    for (int s = 0; s < CUnitMng::SLOTS && !soldier; ++s) {
        CTactUnit* unit = units->GetSlotUnit(s);
        if (unit && unit->IsPlaced() && onDeck(unit->GetLastPlannedField()))
            soldier = unit;
    }
    ASSERT_NE(soldier, nullptr) << "no soldier stands in the capsule";
    Frames(3);
    Picture("inside");

    // The field beyond the capsule's open side: a step from the deck down onto the ground.
    const SFieldId standing = soldier->GetLastPlannedField();
    Vector3 deckPoint;
    ASSERT_TRUE(platforms->GetFieldPosition(standing, deckPoint));
    SFieldId target;
    for (const SFieldId& field : deck)
        for (int d = 0; d < 8 && target.pId < 0; d += 2) {
            SFieldId next;
            Vector3 centre;
            if (platforms->GetNeighbourField(field, d, next) && !onDeck(next) &&
                platforms->GetFieldPosition(next, centre) && centre.z < deckPoint.z - 5.0f &&
                soldier->CanStandAt(next, false))
                target = next;
        }
    ASSERT_GE(target.pId, 0) << "no step leads from the capsule's deck (platform " << standing.pId
                             << ") to the ground";
    auto* paths = dynamic_cast<CPathMng*>(game->GetManager(TMS_PATH));
    ASSERT_NE(paths, nullptr);
    std::vector<SPathStep> steps;
    EXPECT_TRUE(paths->FindPath(standing, SPathRequest::ForTarget(target), 0, steps, soldier->GetId(), 2))
        << "no path from the deck to the field beyond the capsule's open side";
}

}   // namespace
