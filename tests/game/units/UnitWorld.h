#pragma once

// A unit manager on a walkable map made of the given platforms, with the path manager between them:
// the map takes the manager's shapes and works out its field flags, the paths know the units, and
// the manager walks the map by those paths.

#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/units/manager/CUnitMng.h"

#include <memory>
#include <utility>
#include <vector>

namespace unittest {

inline void MakeUnitWorld(std::vector<SPlatformDef> platforms, std::unique_ptr<CPlatformMng>& map,
                          std::unique_ptr<CUnitMng>& mng, std::unique_ptr<CPathMng>& paths)
{
    auto creator = std::make_unique<PlatformCreator>();
    creator->platforms = std::move(platforms);
    map = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
    mng = std::make_unique<CUnitMng>(nullptr);
    map->SetShapes(mng.get());
    map->ComputeAllFieldFlags();
    paths = std::make_unique<CPathMng>(nullptr, map.get());
    paths->SetUnits(mng.get());
    mng->SetMap(map.get(), paths.get());
}

}   // namespace unittest
