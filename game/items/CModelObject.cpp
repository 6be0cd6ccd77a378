/*
 * Keeps one scene node in step with the model a game object should show. AddNode works from a
 * model file and ShowItem from an item; both record the scene that the later hide, move and matrix
 * calls use. ShowItem also stores the item's tag in modelKey, so that repeated calls don't rebuild
 * the node. The animation subject is separate state, advanced by time and released on its own.
 */
#include "game/items/CModelObject.h"

#include "game/items/CItem.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <cstring>

// MoveToScene calls this to build the node in the new scene; with this empty version the part
// arrives there without one.
void CModelObject::AttachToScene(SceneNode*, CSceneObject*, int) {}

void CModelObject::ForgetNode()
{
    node = nullptr;
    modelKey = 0;
}

void CModelObject::UpdateAnimation(int time, bool force)
{
    if (!animSubject)
        return;
    // After an advance to 500, another call with 500 is skipped unless forced; while lastAnimTime
    // is 0 even a repeated 0 goes through.
    if (time != lastAnimTime || lastAnimTime == 0 || force) {
        animSubject->AdvanceTo(time, force);
        lastAnimTime = time;
    }
}

void CModelObject::ResetAnimation()
{
    if (animSubject)
        animSubject->RequestReset();
}

void CModelObject::ReleaseAnimation()
{
    animSubject.reset();
}

void CModelObject::AddNode(SceneNode* parent, const olk::CAString& modelFile, const char* nodeName,
                           const char* attachPoint, CSceneObject* inScene, BasicSkeleton* animatedModel)
{
    if (!inScene)
        return;
    scene = inScene;
    const olk::CAString nameText(nodeName ? nodeName : "");
    if (!node) {
        olk::CAString helper;
        // A name the parent lacks leaves helper empty.
        if (attachPoint && *attachPoint && inScene->NodeHasHelper(parent, attachPoint))
            helper = attachPoint;
        node = inScene->AddModelFromFiles(parent, helper, modelFile, olk::CAString(), nullptr, nameText, nullptr,
                                          nodeFlags);
        if (!node)
            return;
    } else if (!modelFile.IsEmpty()) {
        inScene->SetNodeName(node, nameText);
        const char* shown = inScene->GetNodeFileName(node);
        // Changing the model only when the file name differs spares a reload; the comparison is
        // case-sensitive.
        if (!shown || std::strcmp(shown, modelFile.c_str()) != 0)
            inScene->ChangeNodeModel(node, nullptr, modelFile, olk::CAString(), true);
    } else {
        // An empty file name leaves an existing node as it is, with no new name or skeleton.
        return;
    }
    inScene->SetNodeBSPObject(node, true);
    inScene->SetNodeOpaque(node, true, true);
    if (animatedModel)
        inScene->SetNodeModel(node, nullptr, animatedModel);
}

void CModelObject::AddChildNode(SceneNode* parent, const olk::CAString& modelFile, const char* nodeName,
                                CSceneObject* inScene, BasicSkeleton* animatedModel)
{
    AddNode(parent, modelFile, nodeName, nullptr, inScene, animatedModel);
}

bool CModelObject::ShowItem(CItem* item, CSceneObject* inScene, SceneNode* parent, const char* attachName,
                            int flags, int subRace, int variant, BasicSkeleton* animatedModel)
{
    if (!inScene)
        return false;
    if (!item) {
        const bool had = node != nullptr;
        RemoveNode(inScene);
        modelKey = 0;
        return had;
    }
    // Only the item's tag is compared, so a new subRace, variant or flags alone doesn't rebuild
    // the node.
    if (node && item->tagId == modelKey)
        return false;
    RemoveNode(inScene);
    scene = inScene;
    node = item->CreateModel(inScene, parent, attachName ? attachName : "", false, subRace, variant, false, flags,
                             animatedModel);
    // Stored even if CreateModel gave null; the node test above then makes the next call try
    // again.
    modelKey = item->tagId;
    return true;
}

void CModelObject::RemoveNode(CSceneObject* inScene)
{
    if (inScene && node)
        inScene->DeleteNode(node);
    node = nullptr;
}

void CModelObject::MoveToScene(CSceneObject* newScene, SceneNode* parent, bool deleteOldNode)
{
    if (!newScene || newScene == scene)
        return;
    // Saved first because ForgetNode and AttachToScene overwrite the members, and the old node
    // must be deleted from its own scene.
    CSceneObject* oldScene = scene;
    SceneNode* oldNode = node;
    ForgetNode();
    scene = newScene;
    AttachToScene(parent, newScene, 0);
    if (deleteOldNode && oldScene && oldNode)
        oldScene->DeleteNode(oldNode);
}

void CModelObject::RemoveFromScene()
{
    if (scene && node)
        scene->DeleteNode(node);
    ForgetNode();
    scene = nullptr;
}

void CModelObject::Hide()
{
    if (scene)
        scene->HideNode(node);
}

void CModelObject::UnhideSubtree()
{
    if (scene)
        scene->UnhideNodeRecursive(node);
}

void CModelObject::SetPosition(const Vector3& position)
{
    Matrix4 matrix;
    matrix.MakeTranslation(position);
    SetMatrix(matrix);
}

void CModelObject::SetMatrix(const Matrix4& matrix)
{
    if (scene)
        scene->SetNodeMatrix(node, &matrix);
}
