// A blast a soldier sets off on himself in the tutorial's opening mission: looking down from the
// blast's centre it finds the ground of the map under him and leaves the explosive's ground effect
// on his own field, rather than exploding in the air.

#include "game/items/CItem.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "tests/game/tact/TactWindowFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records where the blast's effects go.
class RecordingEffects : public IUnitItemEffects
{
public:
    void ExplodeAt(CTactUnit&, const CItem&, const Vector3&) override { ++explosions; }
    void CreateGroundEffect(CTactUnit&, const CItem&, const SFieldId& at) override
    {
        field = at;
        ++groundEffects;
    }
    int explosions = 0;
    int groundEffects = 0;
    SFieldId field;
};

class RunningBlast : public tacttest::TactWindowFixture
{
};

}   // namespace

TEST_F(RunningBlast, ABlastLeavesItsGroundEffectOnTheFieldUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettledMission());
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    CTactUnit* soldier = FirstPlacedPlayerUnit(*units);
    ASSERT_NE(soldier, nullptr);
    SFieldId standing;
    int shape = 0;
    units->GetStandingPlace(soldier->GetId(), standing, shape);
    const std::unique_ptr<CItem> grenade = CItem::CreateItemByName("Shard grenade");
    ASSERT_NE(grenade, nullptr);

    RecordingEffects effects;
    CTactUnit::SetItemEffects(&effects);
    soldier->Blast(SAccuracyData{1.0e6f, 0.0f, 0.0f, 0.0f}, 0.0f, 1, false, grenade.get());
    CTactUnit::SetItemEffects(&game->GetItemEffects());
    EXPECT_EQ(effects.explosions, 0) << "the blast found no ground under it";
    ASSERT_EQ(effects.groundEffects, 1);
    const CPlatformMng* map = units->GetPlatforms();
    ASSERT_NE(map, nullptr);
    EXPECT_LT(map->GetFieldPosition(effects.field).Distance(map->GetFieldPosition(standing)), 60.0f)
        << "the ground effect lies where the soldier stood";
}
