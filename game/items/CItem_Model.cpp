// The 3D models of items: an item's model node and those of its attached items.

#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "olk/CAString.h"

#include <cctype>

namespace {

// Model nodes for a file; an empty name gives none rather than a failed load.
SceneNode* AddModel(CSceneObject* scene, SceneNode* parent, const char* helper, const olk::CAString& file,
                    const olk::CAString& nodeName, int renderFlags)
{
    if (file.IsEmpty())
        return nullptr;
    return scene->AddModelFromFiles(parent, helper ? helper : "", file, olk::CAString(), nullptr, nodeName,
                                    nullptr, renderFlags);
}

}   // namespace

// Chooses one model file for the item: the interface model if asked for, else an armour's sub-race
// model, else the definition's own. Attached items are then built by recursion beneath the new
// node. Returns null when no node was made.
SceneNode* CItem::CreateModel(CSceneObject* scene, SceneNode* parent, const char* parentHelper,
                              bool useInterfaceModel, int subRace, int variant, bool rememberNode,
                              int renderFlags, BasicSkeleton* replacementModel)
{
    if (!scene || !definition)
        return nullptr;
    olk::CAString nodeName;
    name.GetTextAnsi(nodeName);
    SceneNode* node = nullptr;
    bool done = false;
    if (useInterfaceModel) {
        node = AddModel(scene, parent, parentHelper, definition->ifaceModel, nodeName, renderFlags);
        // Set even if the interface file name is empty, so such an item gets no node rather than
        // its ordinary model.
        done = true;
    } else if (IsArmour() && subRace >= 0 && subRace < itemsvc::GetSubRaceCount()) {
        olk::CAString model, effect;
        bool attach = false;
        IItemServices* services = GetItemServices();
        // If the lookup fails, done stays false and the ordinary model is used below.
        if (services && services->FindArmourSubRace(definition->tableIndex, subRace, variant, model, effect, attach)) {
            node = AddModel(scene, parent, parentHelper, model, nodeName, renderFlags);
            BasicModelBase* particle = effect.IsEmpty() ? nullptr : itemsvc::LoadParticle(effect.c_str());
            if (particle) {
                // The effect goes on the parent's shield helper if requested and present,
                // otherwise on the armour's own node; with neither, it is just released.
                if (parent && attach && scene->NodeHasHelper(parent, "parent_shield"))
                    scene->AddModelNode(parent, particle, "parent_shield", nullptr);
                else if (node)
                    scene->AddModelNode(node, particle, nullptr, nullptr);
                itemsvc::ReleaseParticle(particle);
            }
            done = true;
        }
    }
    if (!done)
        node = AddModel(scene, parent, parentHelper, definition->model, nodeName, renderFlags);
    if (node && replacementModel)
        scene->SetNodeModel(node, nullptr, replacementModel);
    // Attached items hang from this node, so without it none of them is created.
    if (node && IsReceptacle()) {
        for (int i = 0; i < attachments.GetCount(); ++i) {
            CItem* item = attachments.GetAt(i);
            if (!item)
                continue;
            olk::CAString helper;
            const char* helperName = itemsvc::GetHardPointHelper(attachments.GetPositionType(i));
            // Armour on a drone body keeps an empty helper name. The cast matters because tolower
            // is undefined for negative char values.
            if (helperName && !(IsDroneBody() && item->IsArmour()))
                for (const char* c = helperName; *c; ++c)
                    helper.Append(char(std::tolower((unsigned char)*c)));
            item->CreateModel(scene, node, helper.c_str(), useInterfaceModel, subRace, variant, rememberNode,
                              renderFlags, replacementModel);
        }
    }
    if (node)
        scene->SetNodeOpaque(node, true, true);
    // Also stores null when creation gave no node, whereas the early return at the top leaves the
    // old modelNode untouched.
    if (rememberNode)
        modelNode = node;
    return node;
}
