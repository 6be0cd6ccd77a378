#pragma once

// The models of the units in a tactical scene: the bodies of every armour look, their torsos,
// backpacks, separate arms and legs, the heads and the four-legged creature, built from boxes and
// ellipsoids and skinned to the skeletons of the animation data, every vertex following one bone.
// A body is modelled in the rest pose of the skeleton it is bound to (the bone positions come from
// the animation source itself); a head is modelled about its own head bone, so that it fits every
// body and the mimic head skeleton alike; it rests where the head of the body it is made for rests,
// so that it shows on the shoulders before a skeleton carries it. The items held in the hand are made
// about the right hand's bone in the same way, resting in a man's hand.

#include "tools/modelgen/SceneModels.h"

#include <string>
#include <vector>

namespace modelgen {

constexpr const char* UNIT_MODELS = "Tactical/Models/Units/";

// What a unit model is made for, so that a test can check it against the skeleton it binds to.
struct UnitModelInfo
{
    std::string path;       // below the data folder
    std::string skeleton;   // the animation body it rests on ("ZUNHumanoid", "Wargot", ...)
};

// The file of the model an item of the equipment table shows in the hand.
std::string HandModelName(const std::string& item);

std::vector<UnitModelInfo> UnitModelList();
std::vector<ModelFile> MakeUnitModelFiles();

}   // namespace modelgen
