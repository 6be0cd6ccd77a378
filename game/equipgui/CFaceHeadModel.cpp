/*
 * Builds and places a small 3D model in a scene object: the inherited node is the head, or a
 * drone's body, with the torso and worn items as separate parts. AttachToScene remembers the scene
 * object, creates the parts and ends in Place, which sets the matrix and culling box of the main
 * node. ShowItem swaps that node alone and places it again. The scene object is kept after a
 * detach, so AttachToOwnScene can build the parts anew.
 */
#include "game/equipgui/CFaceHeadModel.h"

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"

namespace {

// A FindSlot result of -1 means there is no slot of that kind; that and a null inventory both give
// null, so callers test only the item.
CItem* SlotItem(CInventory* inventory, int kind)
{
    if (!inventory)
        return nullptr;
    const int slot = inventory->FindSlot(kind);
    return slot == -1 ? nullptr : inventory->GetSlotItem(0, kind);
}

}   // namespace

CFaceHeadModel::CFaceHeadModel(CStratUnit* unit, float x, float y, float z) : m_unit(unit), m_offset{x, y, z} {}

CFaceHeadModel::~CFaceHeadModel()
{
    // The link is cleared only while it still points here, so a view that has since taken this
    // one's place stays linked.
    if (m_unit && m_unit->linkedView == this)
        m_unit->SetLinkedView(nullptr);
    DetachFromScene();
}

int CFaceHeadModel::CountWornParts() const
{
    int count = 0;
    for (const CModelObject& part : m_worn)
        count += part.node ? 1 : 0;
    return count;
}

void CFaceHeadModel::AttachToScene(CSceneObject* sceneObject)
{
    if (!m_unit || !sceneObject || !m_unit->GetCharacter())
        return;
    m_sceneObject = sceneObject;
    if (m_unit->IsDrone()) {
        m_angle = 180.0f;
        // An existing node is kept, so attaching again does not create a second body model.
        if (!node)
            if (CItem* bodyItem = m_unit->GetDroneBody())
                node = bodyItem->CreateModel(sceneObject, nullptr, nullptr, true, -1, 0, false, 0);
        if (node)
            scene = sceneObject;
    } else {
        const olk::CAString head = m_unit->GetHeadModelFile();
        if (head.IsEmpty())
            return;
        // The head comes first because its node is handed to the torso and the worn items below.
        AddNode(nullptr, head, "Interface_Head", nullptr, sceneObject);
        const olk::CAString torso = m_unit->GetTorsoName();
        if (torso.IsEmpty())
            m_torso.RemoveNode(sceneObject);
        else
            m_torso.AddNode(node, torso, "Interface_Torso", nullptr, sceneObject);
        CInventory* inventory = m_unit->GetInventory();
        const int race = m_unit->GetCharacter()->race;
        int worn = 0;
        // Worn parts fill from the front and a missing item takes no place: a psionic with a
        // circlet but no collar has it in m_worn[0].
        auto wear = [&](int kind) {
            CItem* item = SlotItem(inventory, kind);
            if (item && worn < WORN_PARTS)
                m_worn[worn++].ShowItem(item, sceneObject, node, nullptr, 0, m_unit->GetCharacter()->subRace, 0);
        };
        if (race == RACE_PSIONIC) {
            wear(SLOT_COLLAR);
            wear(SLOT_CIRCLET);
        } else if (race == RACE_CYBORG) {
            wear(SLOT_EYES);
        }
    }
    Place();
}

void CFaceHeadModel::Place()
{
    if (!m_sceneObject || !node)
        return;
    Matrix4 matrix;
    matrix.MakeRotationDeg(m_angle, Vector3(0.0f, 0.0f, 1.0f));
    matrix.SetTranslation(m_offset[0], m_offset[1], m_offset[2]);
    m_sceneObject->SetNodeMatrix(node, &matrix);
    // A culling box of half size 100 round the model's own centre: an interface head stands at the
    // body's head height, far above the origin, and a box round the origin would leave it outside
    // the head camera's narrow view.
    Vector3 centre(0.0f, 0.0f, 0.0f);
    // The centre is the midpoint of the model's box: z from 150 to 190 gives 170. Without a valid
    // box it stays at the origin.
    if (const AABBox* own = m_sceneObject->GetNodeBox(node); own && SceneNode::IsBoxValid(*own))
        centre = Vector3((own->min.x + own->max.x) * 0.5f, (own->min.y + own->max.y) * 0.5f,
                         (own->min.z + own->max.z) * 0.5f);
    m_sceneObject->SetNodeBox(node, centre.x, centre.y, centre.z, 100.0f);
}

void CFaceHeadModel::DetachFromScene()
{
    ForgetNode();
    m_torso.ForgetNode();
    for (CModelObject& part : m_worn)
        part.ForgetNode();
}

// Only pointers change here; no node is created or removed, and a part without a scene stays
// without one.
void CFaceHeadModel::MoveToSceneObject(CSceneObject* sceneObject)
{
    m_sceneObject = sceneObject;
    auto move = [sceneObject](CModelObject& part) {
        if (part.scene)
            part.scene = sceneObject;
    };
    move(*this);
    move(m_torso);
    for (CModelObject& part : m_worn)
        move(part);
}

void CFaceHeadModel::AttachToOwnScene()
{
    AttachToScene(m_sceneObject);
}

void CFaceHeadModel::ShowItem(CItem* item)
{
    if (!m_sceneObject || !item)
        return;
    // The old node goes first because the next line overwrites its pointer. If no model comes
    // back, scene is cleared too and Place does nothing.
    RemoveNode(m_sceneObject);
    node = item->CreateModel(m_sceneObject, nullptr, nullptr, true, -1, 0, false, 0);
    scene = node ? m_sceneObject : nullptr;
    Place();
}

void CFaceHeadModel::RefreshAnimTime(int time)
{
    if (m_unit)
        m_unit->UpdateHeadAnimation(time, false);
}
