// The node-information tree of a generated scene: one record per node of the chosen component
// tree, in the same shape, telling what each placed part is, where it lies, how large it is and on
// which level.

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cstring>

namespace {

// Radians to whole degrees as the placement of records counts them.
constexpr float RECORD_ANGLE_FACTOR = 57.295826f;

// The whole type value is compared, not single bits.
bool IsModelOrDummy(const SceneNode* node)
{
    return node->GetType() == SceneNode::TYPE_MODEL_NODE || node->GetType() == SceneNode::TYPE_DUMMY_NODE;
}

} // namespace

// Builds the record of the node and, by recursion, those of its chosen children. The caller
// receives a new record and has to hand it on, as the loop below does through AddChild. Level
// counts from the top: each slot's start level is added on the way down.
CNodeInfo* CSceneGenerator::CreateNodeInfo(UScene* scene, CComponentNode* node, CNodeInfo* parent, int level)
{
    if (!node)
        return nullptr;
    const CComponent* component = node->component;
    SceneNode* sceneNode = node->sceneNode;
    Vector3 position(0.0f, 0.0f, 0.0f);
    Vector3 size(0.0f, 0.0f, 0.0f);
    if (sceneNode && component) {
        const Matrix4& world = sceneNode->GetWorldMatrix() ? *sceneNode->GetWorldMatrix() : MATRIX4_IDENTITY;
        position = Vector3(world[12], world[13], world[14]);
        size = Vector3(float(component->sizeX), float(component->sizeY), float(component->sizeZ));
        Vector3 axis;
        float angle = 0.0f;
        world.GetRotationAxisAngle(axis, angle);
        // The cast cuts off the fraction. As the factor lies slightly above 180 divided by pi, a
        // quarter turn gives about 90.00007 and becomes 90, not 89. A negative angle is brought
        // into range first, so -90 counts as 270.
        int degrees = static_cast<int>(angle * RECORD_ANGLE_FACTOR);
        while (degrees < 0)
            degrees += 360;
        degrees %= 360;
        // Moves the position from the part's turned origin to the lowest x and y corner of its
        // footprint. A part of 4 by 2 at (10, 20) goes to (8, 20) at 90 degrees, (6, 18) at 180
        // and (10, 16) at 270. Size stays unturned, and other angles leave the position alone.
        if (degrees == 90) {
            position.x -= size.y;
        } else if (degrees == 180) {
            position.x -= size.x;
            position.y -= size.y;
        } else if (degrees == 270) {
            position.y -= size.x;
        }
    }
    const SModelVariant* variant = node->ChosenVariant();
    // The text may stand anywhere in the path, so a folder name containing it also marks the part
    // as furniture.
    const bool furniture = variant && std::strstr(variant->modelPath.c_str(), "furn") != nullptr;
    const int levels = component ? component->levels : 1;

    CNodeInfo* record = nullptr;
    int sturdiness = 0, doorArea = 0;
    // The order of the tests decides the record: a component with both Sturdiness and Door_area
    // becomes a destructible part, and either property goes before the building and inner marks of
    // the node.
    if (component && component->GetIntProperty("Sturdiness", sturdiness)) {
        std::vector<SceneNode*> models;
        bool hasDestroyed = false;
        if (sceneNode) {
            sceneNode->SetFlags(SceneNode::FLAG_OPTIMIZABLE, false, false);
            const std::vector<SceneNode*>& children = sceneNode->GetChildren();
            for (size_t i = 0; i < children.size(); ++i) {
                SceneNode* child = children[i];
                if (child->GetType() == SceneNode::TYPE_MODEL_NODE)
                    models.push_back(child);
                if (IsModelOrDummy(child)) {
                    child->SetFlags(SceneNode::FLAG_OPTIMIZABLE, false, false);
                    // Only the very first child is shown. If that is neither model nor dummy, all
                    // stages are hidden at this point, and the first stage model is enabled once
                    // the record exists.
                    if (i == 0)
                        child->Enable();
                    else
                        child->Disable();
                }
            }
            const int destruct = component->FindProperty("Destruct");
            SceneNode* above = sceneNode->GetParent();
            // The destroyed look is not among the node's own children: it is the first child of
            // the parent's second child, if that is a model. It is hidden and put last in the
            // list, and hasDestroyed tells the record that it is there.
            if (destruct >= 0 && component->properties[size_t(destruct)].count >= 1 && above &&
                above->GetChildren().size() >= 2) {
                SceneNode* second = above->GetChildren()[1];
                if (second->GetType() == SceneNode::TYPE_MODEL_NODE && !second->GetChildren().empty()) {
                    SceneNode* destroyed = second->GetChildren()[0];
                    destroyed->SetFlags(SceneNode::FLAG_OPTIMIZABLE, false, false);
                    destroyed->Disable();
                    models.push_back(destroyed);
                    hasDestroyed = true;
                }
            }
        }
        auto* destruct = new CNodeInfoDestruct(parent, sceneNode, level, levels, position, size, furniture, sturdiness,
                                               models, hasDestroyed);
        if (!destruct->stageModels.empty())
            destruct->stageModels.front()->Enable();
        record = destruct;
    } else if (component && component->GetIntProperty("Door_area", doorArea)) {
        // The areas must have been made before this tree, as the door is recognised by the use
        // name of one of them. With several door areas the last one counts.
        int areaIndex = -1;
        for (int id : node->areaIds)
            if (areaSet->GetUseName(id) == "Door_area")
                areaIndex = id;
        // Without a door area among the node's areas the part gets a general record.
        if (areaIndex >= 0)
            record = new CNodeInfoDoor(parent, sceneNode, level, position, size, areaIndex);
        else
            record = new CNodeInfo(parent, sceneNode, level, levels, position, size, furniture);
    } else if (node->building) {
        record = new CNodeInfoBuilding(parent, sceneNode, level, levels, position, size, furniture);
    } else if (node->inner) {
        record = new CNodeInfoInner(parent, sceneNode, level, levels, position, size, furniture,
                                    variant ? variant->lightsPath : olk::CAString());
    } else {
        record = new CNodeInfo(parent, sceneNode, level, levels, position, size, furniture);
    }

    // Parts hung directly under a door record start hidden. Under a door that got a general record
    // they are left as they are.
    if (parent && parent->kind == NIK_DOOR && sceneNode) {
        sceneNode->SetFlags(SceneNode::FLAG_OPTIMIZABLE, false, false);
        sceneNode->Disable();
    }
    for (int i = 0; i < node->SlotCount(); ++i) {
        CComponentNode* chosen = node->ChosenChild(i);
        if (!chosen)
            continue;
        // A child beyond the component's slots starts on its parent's level. A slot starting at 2
        // under a record on level 1 gives level 3.
        const int startlevel =
            component && i < static_cast<int>(component->slots.size()) ? component->slots[size_t(i)].startlevel : 0;
        record->AddChild(CreateNodeInfo(scene, chosen, record, level + startlevel));
    }
    if (component)
        record->name = component->name;
    record->logInfo = node->logicalType;
    return record;
}

// Turns the ids held by the records into the nodes of this scene, for the record and everything
// below it. The stage list is cleared first, so a second run does not double it, and it is filled
// in the order of the ids.
void ResolveNodeInfoNodes(UScene* scene, CNodeInfo* record)
{
    if (!scene || !record)
        return;
    record->nodeId = scene->FindNodeEntry(record->nodeStreamId);
    if (record->kind == NIK_DESTRUCT) {
        auto* destruct = static_cast<CNodeInfoDestruct*>(record);
        destruct->stageModels.clear();
        for (int id : destruct->stageModelIds)
            destruct->stageModels.push_back(scene->FindNodeEntry(id));
        destruct->destroyedModel = scene->FindNodeEntry(destruct->destroyedModelId);
    }
    for (auto& child : record->children)
        ResolveNodeInfoNodes(scene, child.get());
}

// A record is tested before its children and these in order, so among equal names the first one
// met on that walk wins.
CNodeInfo* FindNodeInfo(CNodeInfo* record, const char* name)
{
    if (!record)
        return nullptr;
    if (record->name == name)
        return record;
    for (auto& child : record->children)
        if (CNodeInfo* found = FindNodeInfo(child.get(), name))
            return found;
    return nullptr;
}
