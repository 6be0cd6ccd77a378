#pragma once

// What the tests of the shipped tactical maps share: a fixed seed (and options) for the scene
// generator's random state, and the scene nodes of a chosen component tree placed as the scene build
// places them (the slot's place, then the quarter turn with the box brought back into place), named
// by their level, each with the box of its component and, when asked, its chosen variant's model.

#include "game/map/areas/CComponent.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cstdio>

namespace maptestdata {

class Seed : public IStratServices
{
public:
    explicit Seed(int32_t seed) : m_seed(seed) { IStratServices::Install(this); }
    ~Seed() override { IStratServices::Install(nullptr); }
    int32_t NewRandomSeed() override { return m_seed; }
    ConfigFile* GetConfig() const override { return config; }
    ConfigFile* config = nullptr;

private:
    int32_t m_seed;
};

// The scene nodes of the chosen tree, placed as the scene build places them: the slot's place,
// then the quarter turn with the box brought back into place, named by their level; each with the
// box of its component.
inline void PlaceNodes(UScene& scene, CComponentNode* node, SceneNode* parent, const Vector3& slot, int level,
                       bool withModels = false)
{
    const CComponent& c = *node->component;
    Matrix4 m;
    m.MakeRotationDeg(node->rotation, Vector3(0, 0, 1));
    Matrix4 back;
    const int turn = int(node->rotation);
    back.MakeTranslation(turn == 90 ? float(c.sizeY) : turn == 180 ? float(c.sizeX) : 0.0f,
                         turn == 180 ? float(c.sizeY) : turn == 270 ? float(c.sizeX) : 0.0f, 0.0f);
    m.PostMultiply(back);
    Matrix4 place;
    place.MakeTranslation(slot);
    m.PostMultiply(place);
    SceneNode* sceneNode = scene.CreateModelNode(parent, nullptr, &m, -1, false);
    char name[32];
    std::snprintf(name, sizeof name, "level_%d", level);
    sceneNode->SetName(name, false);
    AABBox box;
    box.min = Vector3(0, 0, -20);
    box.max = Vector3(float(std::max(c.sizeX, 1)), float(std::max(c.sizeY, 1)), float(std::max(c.sizeZ, 1)));
    sceneNode->SetBoundingBox(box);
    node->sceneNode = sceneNode;
    node->minimapNode = sceneNode;
    if (withModels && node->variantIndex >= 0 && node->variantIndex < int(c.variants.size()) &&
        c.variants[size_t(node->variantIndex)].model)
        scene.CreateModelNode(sceneNode, c.variants[size_t(node->variantIndex)].model, nullptr, -1, false);
    if (node->SlotCount() != int(c.slots.size()))
        return;
    for (int i = 0; i < node->SlotCount(); ++i) {
        const auto& candidates = node->slotChildren[size_t(i)];
        const int choice = node->slotChoice[size_t(i)];
        if (choice < 0 || choice >= int(candidates.size()))
            continue;
        const SSubcomponentSlot& s = c.slots[size_t(i)];
        PlaceNodes(scene, candidates[size_t(choice)].get(), sceneNode, Vector3(float(s.posx), float(s.posy), float(s.posz)),
                   level + s.startlevel, withModels);
    }
}

}   // namespace maptestdata
