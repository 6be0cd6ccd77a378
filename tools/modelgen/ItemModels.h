#pragma once

// The encyclopaedia's models of the equipment: one small model of solids per item of the equipment
// table, laid out in the x-y plane over about 160 by 120 units and a few units deep, so that a
// flat view of it shows the item's outline. Each mesh is drawn in every state of a GUI model.

#include "tools/modelgen/SceneModels.h"

#include <string>
#include <vector>

namespace modelgen {

// The items of the equipment table, by name, in the table's order.
extern const char* const ITEM_NAMES[12];

// The file of an item's encyclopaedia model.
std::string GlossModelName(const std::string& item);

std::vector<ModelFile> MakeItemModelFiles();

}   // namespace modelgen
