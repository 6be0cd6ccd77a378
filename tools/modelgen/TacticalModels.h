#pragma once

// The tactical layer's models at the paths the game opens by name: the 3D cursor in its three
// looks, the objective markers, the wall-hole shapes, a scan's bubble, and the main and minimap
// cameras.

#include "tools/modelgen/SceneModels.h"

#include <vector>

namespace modelgen {

std::vector<ModelFile> MakeTacticalModelFiles();

}   // namespace modelgen
