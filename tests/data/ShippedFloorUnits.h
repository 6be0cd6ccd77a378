#pragma once

// The shipped packs' game with the units' animation installed and a flat floor of 12 by 12 fields
// under a unit manager and its paths, the player's squad 0 in it: for tests that place the new
// game's soldiers as tactical units and animate their bodies.

#include "game/unitanim/subjects/UnitAnimationLayer.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/units/manager/CUnitMng.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/units/UnitWorld.h"

#include <memory>

class ShippedFloorUnits : public ShippedPackGame
{
protected:
    // `withContext`: the scene world uses the Mesa context (see ShippedPackGame).
    explicit ShippedFloorUnits(bool withContext = false) : ShippedPackGame(withContext, true) {}

    void SetUp() override
    {
        ShippedPackGame::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        InstallUnitAnimation();
        unittest::MakeUnitWorld({maptest::Floor(12, 12, Vector3(0, 0, 0))}, map, mng, paths);
        mng->GetSquads().push_back(SUnitSquad{0, true, false});
    }
    void TearDown() override
    {
        mng.reset();
        paths.reset();
        map.reset();
        RemoveUnitAnimation();
        ShippedPackGame::TearDown();
    }

    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CUnitMng> mng;
    std::unique_ptr<CPathMng> paths;
};
