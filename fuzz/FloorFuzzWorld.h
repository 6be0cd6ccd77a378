#pragma once
// The small tactical world the unit record harnesses read into: one passable square floor under a
// ceiling, with its unit manager, platform manager and path manager wired to each other. Each
// harness gives it its squads and places its units.
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/manager/CUnitMng.h"

#include <memory>

struct FloorFuzzWorld
{
    explicit FloorFuzzWorld(int side)
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = side;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        units = std::make_unique<CUnitMng>(nullptr);
        platforms = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        platforms->SetShapes(units.get());
        platforms->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, platforms.get());
        paths->SetUnits(units.get());
        units->SetMap(platforms.get(), paths.get());
    }
    std::unique_ptr<CUnitMng> units;
    std::unique_ptr<CPlatformMng> platforms;
    std::unique_ptr<CPathMng> paths;
};
