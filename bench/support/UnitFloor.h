#pragma once

// A square passable floor of one platform with its path manager, and a strategic soldier for each
// unit a bench places on it: the world the unit benches build once and share between their runs.

#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CStratUnit.h"

#include <memory>
#include <vector>

struct UnitFloor
{
    UnitFloor(int side, int soldierCount)
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = side;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        map = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        map->SetShapes(&shapes);
        map->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, map.get());
        for (int i = 0; i < soldierCount; ++i)
            soldiers.push_back(std::make_unique<CStratUnit>(1, 1, 0));
    }
    CFootprintShapeList shapes;
    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CPathMng> paths;
    std::vector<std::unique_ptr<CStratUnit>> soldiers;
};
