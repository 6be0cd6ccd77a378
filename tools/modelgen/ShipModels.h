#pragma once

// The spaceship of the construction screen, assembled from eight models hung on helper points: the
// hull ("main_ship.txt") with the engine, control, rear and module helpers, the two engines, the
// control module, the rear capsule, the extra corridor with a rear helper and four more module
// helpers, and the storage and living-quarters modules; and the camera that looks at the ship. The
// ship lies along x, its nose at +x, its modules on the side the camera sees (-y).

#include "tools/modelgen/SceneModels.h"

#include <string>
#include <vector>

namespace modelgen {

constexpr const char* SHIP_CAMERA = "Strategic/Configs/Cameras/spaceship.TXT";

struct ShipModel
{
    const char* file;                   // as the construction window names it ("Strategic/models/...")
    std::vector<const char*> helpers;   // the helper points other parts hang on
};

// The eight models with their helpers.
const std::vector<ShipModel>& ShipModelTable();

std::vector<ModelFile> MakeShipModelFiles();

}   // namespace modelgen
