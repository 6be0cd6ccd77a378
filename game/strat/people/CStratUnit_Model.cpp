// The soldier's scene presence: the unit node "Unit_<id>" under the parent, the body dressed by the
// worn armour (or the unit's own armour model), the head, the backpack, the arms and legs, the
// models of held items (not on drones), the shadow and the two marks. Parts keep their nodes while
// the model they show stays the same and rebuild them when it changes.

#include "game/strat/people/CStratUnit.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/strat/people/CCharacter.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Builds one node tree in a fixed order: the unit node, then the body, then what hangs on them.
// Head, limbs, items and shadow sit below the body node and the two marks directly below the unit
// node, so a mark can show while the body is hidden. When the body node is replaced, the parts
// below it only forget their nodes, and the later steps of AttachToScene add them anew. Hiding
// (Show, the markers) and disabling (the shadow, the head not in use) are separate states of a
// node.
constexpr const char* SHADOW_MODEL = "Tactical\\Models\\Units\\shadow1x1.TXT";
constexpr const char* QUESTION_MARK_MODEL = "Tactical/Models/Marks/question.txt";
constexpr const char* WARNING_MARK_MODEL = "Tactical/Models/Marks/warning.txt";
constexpr unsigned SHADOW_NODE_FLAG = 0x40000;
constexpr float UNIT_BOX_HALF_SIZE = 150.0f;
// Compared with SubRaceKind(), not with the table index that SubRaceIndex() gives.
constexpr int SUBRACE_CLOUD = 11;

}   // namespace

// May run again on a unit already built, as SetModelMode does to change the head. The animation
// subject should exist before the call, since the parts are bound to its animated model as they
// are added.
void CStratUnit::AttachToScene(SceneNode* parent, CSceneObject* newScene, int)
{
    if (!newScene || !inventory)
        return;
    scene = newScene;
    BasicSkeleton* animatedModel = AnimatedModel();
    char unitName[32];
    std::snprintf(unitName, sizeof(unitName), "Unit_%d", id);
    AddNode(parent, olk::CAString(), unitName, parentAttachPoint.c_str(), newScene);
    // A first answer only: BuildBody replaces it by the armour row's head flag when it finds a
    // row. BuildHead reads the result, so it has to come after BuildBody.
    separateHead = !headName.IsEmpty();
    BuildBody(newScene);
    BuildHead(newScene);

    const int kind = SubRaceKind();
    const int subRaceIndex = SubRaceIndex();
    // A unit made from an actor gets no separate arms and legs here.
    if (actorIndex == -1 && g_GameConfigDB) {
        const auto& arms = g_GameConfigDB->armTable.Records();
        const auto& legs = g_GameConfigDB->legTable.Records();
        if (character->HasArms()) {
            // An index of -1 or past the end of the table gives an empty model name instead of
            // reading outside the records.
            const olk::CAString armModel =
                armIndex >= 0 && armIndex < int(arms.size()) ? arms[size_t(armIndex)].inGame : olk::CAString();
            inventory->AttachUpperLimbsModel(body.node, newScene, kind, subRaceIndex, armModel.c_str(),
                                             animatedModel);
        }
        if (character->HasLegs()) {
            const olk::CAString legModel =
                legIndex >= 0 && legIndex < int(legs.size()) ? legs[size_t(legIndex)].inGame : olk::CAString();
            inventory->AttachLowerLimbsModel(body.node, newScene, kind, subRaceIndex, legModel.c_str(),
                                             animatedModel);
        }
    }
    if (IsDrone())
        BuildDroneParts(body.node, newScene, animatedModel);
    else
        inventory->AttachModels(body.node, newScene, kind, subRaceIndex, animatedModel);
    // The view is told again after every build, since the parts it mirrors may have been replaced.
    if (linkedView)
        linkedView->AttachToOwnScene();

    // The marks are lit from the viewer so that they read alike from every side.
    if (!questionMark.node) {
        questionMark.AddChildNode(node, olk::CAString(QUESTION_MARK_MODEL), "mark_question", newScene);
        questionMark.Hide();
        if (questionMark.node && newScene->GetScene())
            newScene->GetScene()->ApplyViewerLight(questionMark.node);
    }
    if (!warningMark.node) {
        warningMark.AddChildNode(node, olk::CAString(WARNING_MARK_MODEL), "mark_warning", newScene);
        warningMark.Hide();
        if (warningMark.node && newScene->GetScene())
            newScene->GetScene()->ApplyViewerLight(warningMark.node);
    }
    // A replaced body takes its shadow along, and the new one starts disabled again. After a
    // change of armour the shadow therefore stays off until SetShadowEnabled turns it on.
    if (!shadow.node) {
        shadow.AddChildNode(body.node, olk::CAString(SHADOW_MODEL), "blob_shadow", newScene);
        if (shadow.node) {
            shadow.node->SetFlags(SHADOW_NODE_FLAG, true, true);
            newScene->DisableNode(shadow.node);   // the shadow starts off
        }
    }
    newScene->SetNodeBox(node, 0.0f, 0.0f, 0.0f, UNIT_BOX_HALF_SIZE);
    // Brings nodes added by this build to the unit's current animation time.
    newScene->SetNodeAnimTime(node, lastAnimTime);
}

// Picks the Armour_sr row of the worn armour, or the unit's own row when nothing is worn or the
// armour has no row. The body node is replaced only when the key of the shown armour changes, and
// the parts below it are then forgotten so that they get built again.
void CStratUnit::BuildBody(CSceneObject* inScene)
{
    if (!inScene)
        return;
    CItem* worn = useWornArmour && inventory ? inventory->GetBodyArmourItem() : nullptr;
    int modelIndex = worn ? GetArmourModelIndex(worn) : -1;
    if (modelIndex == -1) {
        modelIndex = armourModelIndex;
        // From here on the unit counts as wearing nothing, which gives key 0 and skips the
        // armour's attached items.
        worn = nullptr;
    }
    const CArmourSrRecord* record = ArmourModelRecord(modelIndex);
    BasicSkeleton* animatedModel = AnimatedModel();
    if (!record) {
        body.RemoveNode(inScene);
        // An empty body node still gives the head, limbs and items a parent to hang on.
        body.AddChildNode(node, olk::CAString(), "Body", inScene, animatedModel);
        body.modelKey = 0;
        DetachParts();
        return;
    }
    separateHead = record->head != 0;
    bool shownFromItem = false;
    // Armour with items attached to it is shown through ShowItem, which gets the whole item and
    // not just the row's model name.
    if (worn && !IsDrone() && worn->HasAttachedItems()) {
        shownFromItem =
            body.ShowItem(worn, inScene, node, nullptr, 2, SubRaceIndex(), GetArmourVariant(worn), animatedModel);
        bodyFromItem = true;
        if (shownFromItem)
            DetachParts();
    }
    // The key is the item's tagId, or 0 for the unit's own model. Changing from armour 7 to armour
    // 9 finds 7 != 9, removes the node and builds a new one with key 9; taking the armour off
    // leads to key 0 in the same way.
    const int key = worn ? worn->tagId : 0;
    bool rebuilt = false;
    if (body.modelKey != key || !body.node) {
        if (body.node && body.modelKey != key) {
            body.RemoveNode(inScene);
            DetachParts();
        }
        body.AddChildNode(node, record->inGame, "Body", inScene, animatedModel);
        body.modelKey = key;
        bodyFromItem = false;
        rebuilt = true;
        // The effect hangs below the body node, so a new body needs it started again.
        if (record->particleHandle)
            ShowParticle(inScene, record->particleHandle.get());
    }
    // The backpack is decided only for a new body. It needs both the backpack flag of the armour's
    // equipment and a backpack model in the row.
    if (rebuilt || shownFromItem) {
        const Equipment* armour = record->armourIndex >= 0 ? itemsvc::EquipmentAt(record->armourIndex) : nullptr;
        if (armour && armour->armour && armour->armour->backpack && !record->backpack.IsEmpty())
            backpack.AddChildNode(body.node, record->backpack, "Backpack", inScene, animatedModel);
        else
            backpack.RemoveNode(inScene);
    }
    // For a dead unit this call lets the running effect fade out. The test of particle.node
    // matters: without a node ShowParticle would start a new effect on the dead body.
    if (character->health.GetState() == CUnitHealth::STATE_DEAD && particle.node)
        ShowParticle(inScene, record->particleHandle.get());
}

void CStratUnit::BuildHead(CSceneObject* inScene)
{
    if (!inScene)
        return;
    if (!separateHead) {
        // The body model has no separate head here, so the head node of the current mode is
        // switched off.
        inScene->DisableNode(modelMode == 1 ? mimicHead.node : head.node);
    } else if (modelMode == 1) {
        mimicHead.AttachToScene(body.node, inScene, 0);
        // The other head is switched off only on a change of mode. Going from 0 to 1,
        // shownModelMode is still 0 and the plain head is disabled; the next build finds 1 and 1
        // and leaves it alone.
        if (shownModelMode != modelMode)
            inScene->DisableNode(head.node);
        inScene->EnableNode(mimicHead.node);
        // A head attached while a marker stands in for the model must be hidden as well, or it
        // would float there without a body.
        if (IsBodyHidden())
            inScene->HideNode(mimicHead.node);
    } else {
        const olk::CAString file = GetHeadModelFile();
        if (!file.IsEmpty())
            head.AddChildNode(body.node, file, "Head", inScene, AnimatedModel());
        if (shownModelMode != modelMode)
            inScene->DisableNode(mimicHead.node);
        inScene->EnableNode(head.node);
        if (IsBodyHidden())
            inScene->HideNode(head.node);
    }
    // Set last, because the tests above need the mode that was shown before.
    shownModelMode = modelMode;
}

// Drops the node pointers of everything below the body without removing nodes itself. Call it only
// when the body node has gone or is going, or the parts would stay in the scene untracked. The
// marks are left out because they hang on the unit node.
void CStratUnit::DetachParts()
{
    head.ForgetNode();
    mimicHead.ForgetNode();
    backpack.ForgetNode();
    particle.ForgetNode();
    shadow.ForgetNode();
    droneGun.ForgetNode();
    for (CModelObject& part : droneSensors)
        part.ForgetNode();
    for (CModelObject& part : droneAttachments)
        part.ForgetNode();
    if (inventory)
        inventory->ForgetNode();
}

void CStratUnit::ForgetNode()
{
    CModelObject::ForgetNode();
    body.ForgetNode();
    DetachParts();
    questionMark.ForgetNode();
    warningMark.ForgetNode();
}

void CStratUnit::DetachFromScene()
{
    ForgetNode();
}

void CStratUnit::Show()
{
    if (!scene)
        return;
    // Update skips posing a hidden body, so the pose is brought up to date before the body
    // appears.
    if (IsBodyHidden()) {
        UpdateNodeFromSubject(true);
        CounterRotateParticle();
    }
    // The recursive call uncovers the marks too, since they sit below the unit node; they must be
    // hidden after it, not before.
    scene->UnhideNodeRecursive(node);
    questionMark.Hide();
    warningMark.Hide();
}

void CStratUnit::HideNodes()
{
    // The body and marks are hidden one by one as well, because a marker call later unhides the
    // unit node above them.
    Hide();
    body.Hide();
    questionMark.Hide();
    warningMark.Hide();
}

void CStratUnit::ShowSensedMarker()
{
    if (!scene)
        return;
    // Unhides the unit node alone, not recursively, so that the other parts keep their own state.
    // Hiding the body also covers the head, items and shadow below it.
    scene->UnhideNode(node);
    scene->UnhideNode(questionMark.node);
    body.Hide();
    warningMark.Hide();
}

void CStratUnit::ShowSeenMarker()
{
    if (!scene)
        return;
    scene->UnhideNode(node);
    scene->UnhideNode(warningMark.node);
    body.Hide();
    questionMark.Hide();
}

void CStratUnit::SetShadowEnabled(bool on)
{
    if (!scene)
        return;
    // Works on the enabled state, so a shadow switched off here is not switched on by the unhiding
    // in Show.
    if (on)
        scene->EnableNode(shadow.node);
    else
        scene->DisableNode(shadow.node);
}

bool CStratUnit::IsBodyHidden() const
{
    // Without a scene the answer is false: the unit counts as not hidden, though IsInView is false
    // as well.
    return scene && scene->IsNodeHidden(body.node);
}

bool CStratUnit::AreBodyAndMarksHidden() const
{
    // IsBodyHidden must stay first: it is true only with a scene, which the other two tests use
    // unchecked.
    return IsBodyHidden() && scene->IsNodeHidden(questionMark.node) && scene->IsNodeHidden(warningMark.node);
}

namespace {

// Whether a shown part of the subtree was found in view 0 by the last cull: a node the cull left
// visible with no shown parts below it, or any of its shown parts.
bool AnyShownPartInView(const SceneNode* node)
{
    if (node->IsHidden() || node->IsDisabled() || (node->GetVisibilityMask() & 1u) == 0)
        return false;
    bool shownChildren = false;
    for (const SceneNode* child : node->GetChildren()) {
        if (child->IsHidden() || child->IsDisabled())
            continue;
        shownChildren = true;
        if (AnyShownPartInView(child))
            return true;
    }
    // With shown children the answer rests on them alone: if the head is in view and the weapon is
    // not, the head decides; if all of them were culled, the result is false. A node whose
    // children are all hidden or disabled counts by its own visibility.
    return !shownChildren;
}

}   // namespace

bool CStratUnit::IsInView() const
{
    if (!scene || !node)
        return false;
    // The tree is walked only when the scene reports the unit as out of view.
    if (!scene->IsNodeOutOfView(node))
        return true;
    // The scene counts the unit as out of view as soon as one part is (a weapon past the edge of
    // the screen, a head the cull left out): then the rest would stop being posed while it walks
    // on in sight. The unit is seen while any of its shown parts is; never without a camera.
    const UScene* uscene = scene->GetScene();
    return uscene && uscene->GetCurrentCamera() && AnyShownPartInView(node);
}

void CStratUnit::BuildDroneParts(SceneNode* parent, CSceneObject* inScene, BasicSkeleton* animatedModel)
{
    CItem* droneBody = GetDroneBody();
    if (!inScene || !droneBody || !droneBody->HasAttachedItems() || !droneBody->HasModes())
        return;
    const CItemModeEntry* mode = droneBody->GetModes().GetCurrentMode();
    // A current mode that belongs to the body itself means that no gun is mounted.
    CItem* gun = mode && mode->item != droneBody ? mode->item : nullptr;
    if (!gun)
        return;
    const int subRaceIndex = SubRaceIndex();
    if (gun->HasModes()) {
        if (gun->IsFirearm())
            droneGun.ShowItem(gun, inScene, parent, "parent_gun", 2, subRaceIndex, 1, animatedModel);
        else
            droneGun.RemoveNode(inScene);
        const CItemModeEntry* gunMode = gun->GetModes().GetCurrentMode();
        if (gunMode && gunMode->GetKind() == 8) {
            // The sensor sits where the body's kind carries it.
            const char* bodyName = droneBody->definitionName.c_str();
            const char* point = "parent_sensor_front";
            // The search is case-sensitive, hence both spellings. A name with "scout" uses
            // parent_sensor, one with "fighter" parent_sensor_mid, and any other
            // parent_sensor_front.
            if (std::strstr(bodyName, "scout") || std::strstr(bodyName, "Scout"))
                point = "parent_sensor";
            else if (std::strstr(bodyName, "fighter") || std::strstr(bodyName, "Fighter"))
                point = "parent_sensor_mid";
            droneSensors[0].ShowItem(gun, inScene, parent, point, 2, subRaceIndex, 1, animatedModel);
        } else {
            droneSensors[0].RemoveNode(inScene);
        }
    }
    size_t shown = 0;
    for (const std::unique_ptr<CItem>& attached : droneBody->GetAttachments().items) {
        if (shown == std::size(droneAttachments))
            break;
        // Only armour uses up a slot: attachments of armour, gun, armour fill slots 0 and 1, and
        // the loop below clears slot 2. Armour beyond the third is not shown.
        if (attached && attached->IsArmour())
            droneAttachments[shown++].ShowItem(attached.get(), inScene, parent, nullptr, 2, subRaceIndex, 1,
                                               animatedModel);
    }
    for (; shown < std::size(droneAttachments); ++shown) {
        droneAttachments[shown].RemoveNode(inScene);
        droneAttachments[shown].modelKey = 0;
    }
}

bool CStratUnit::GetRightPalmPosition(Vector3& out) const
{
    if (!scene)
        return false;
    if (body.node && scene->GetHelperPosition(body.node, olk::CAString("parent_palm_right"), out))
        return true;
    if (!animSubject)
        return false;
    out = animSubject->GetPosition();
    return true;
}

void CStratUnit::SetLinkedView(IUnitLinkedView* view)
{
    linkedView = view;
    // Attached at once, as the unit may already be in a scene; AttachToScene repeats this on each
    // build. The view set before is dropped without being told.
    if (linkedView)
        linkedView->AttachToOwnScene();
}

void CStratUnit::ShowLinkedItem(CItem* item)
{
    if (!linkedView)
        return;
    linkedView->ShowItem(IsDrone() && !item ? GetDroneBody() : item);
}

void CStratUnit::ShowParticle(CSceneObject* inScene, BasicModelBase* particleSystem)
{
    if (!inScene)
        return;
    if (!particleSystem) {
        particle.RemoveNode(inScene);
        return;
    }
    // The node type is checked before the cast below; a node of another type is replaced like that
    // of a living unit.
    if (character->health.GetState() == CUnitHealth::STATE_DEAD && particle.node &&
        particle.node->GetType() == SceneNode::TYPE_PARTICLE) {
        // The effect dies out where it is; the unit no longer tracks it.
        if (ParticleInterface* system = static_cast<SceneParticleNode*>(particle.node)->GetSystem())
            system->StopEmission();
        particle.ForgetNode();
        return;
    }
    // The node takes an instance of its own from the definition.
    particle.RemoveNode(inScene);
    // AddModelNode is called on the scene directly, so the part's scene and node have to be
    // recorded by hand.
    particle.scene = inScene;
    particle.node = inScene->AddModelNode(body.node, particleSystem, nullptr, nullptr);
}

// Has to follow each change of the body's matrix, which is why Update and Show call it right after
// moving the node.
void CStratUnit::CounterRotateParticle()
{
    if (SubRaceKind() != SUBRACE_CLOUD || !particle.node || !body.node || !scene)
        return;
    const Matrix4* world = GetNodeWorldMatrix(body.node);
    if (!world)
        return;
    Matrix4 inverse;
    // The particle's matrix is relative to the body, so the inverse cancels the body's turn: a
    // body turned by 90 degrees gives the particle -90, and it keeps its direction in the world.
    world->GetInverse(inverse);
    scene->SetNodeMatrix(particle.node, &inverse);
}
