#include "game/equipgui/CTactInventoryPanel.h"

#include "game/items/CInventory.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/units/manager/CUnitMng.h"
#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cstring>
#include <memory>

namespace {

// Where the units' planners pose a body for the equipment screen, away from every map: a humanoid
// stands at the point facing +y, a drone a little aside and lower.
const Vector3 POSE_POINT(0.0f, 0.0f, -100000.0f);
const Vector3 DRONE_POSE_POINT(0.0f, -80.0f, -100050.0f);

CUnitMng* UnitsOf(const CEquipmentManager* rules)
{
    const auto* state = dynamic_cast<const CTactEquipment*>(rules);
    return state ? state->GetUnitMng() : nullptr;
}

// The body stands still in its stance at the pose-preview point, away from the map, with its items
// hung on the posed bones (on), or goes back to its place in the mission at once (off). Nothing
// for a unit without a body.
void ShowEquipmentPose(CTactUnit& unit, bool on)
{
    CStratUnit* soldier = unit.GetStratUnit();
    auto* planner = dynamic_cast<CPhysAnimPlanner*>(unit.animation && unit.animation->HasBody()
                                                        ? unit.animation->GetPlanner()
                                                        : nullptr);
    if (!planner || !soldier)
        return;
    if (!on) {
        planner->ReleaseStaticPose();
        unit.SetSubjectToGrPos();
        // The pose is taken from the queues again even while the clock stands (a paused game).
        soldier->Update(int(unit.GetAnimTime()), true, false, true);
        return;
    }
    planner->ShowStaticPose();
    soldier->UpdateNodeFromSubject(true);
    soldier->Show();
}

}   // namespace

CTactInventoryPanel::CTactInventoryPanel(CGUIWnd* parent) : CInventoryPanel(parent)
{
    // The panel's own scene is never drawn: the mission's takes its place on every entry.
    sceneObject.DestroyScene();
    SetAnimateModel(false);
}

CTactInventoryPanel::~CTactInventoryPanel()
{
    // The mission's scene outlives the panel.
    sceneObject.ExchangeScene(nullptr);
}

const char* CTactInventoryPanel::GetClassName() const
{
    return "CTactInventoryPanel";
}

bool CTactInventoryPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CTactInventoryPanel") == 0;
}

bool CTactInventoryPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CInventoryPanel") == 0) || CInventoryPanel::IsDerivedFrom(name);
}

void CTactInventoryPanel::AttachScene(CSceneObject* mission)
{
    // The scene held before is the mission's too (or none): it is not the panel's to delete.
    sceneObject.ExchangeScene(mission ? mission->GetScene() : nullptr);
}

void CTactInventoryPanel::OnRefreshed()
{
    auto* state = dynamic_cast<CTactEquipment*>(m_rules);
    if (!state)
        return;
    state->AttachUnitModels(state->GetActiveSlot());
    CUnitMng* units = state->GetUnitMng();
    CTactUnit* unit = units ? units->GetSlotUnit(state->GetActiveSlot()) : nullptr;
    if (m_posedUnitId >= 0 && (!unit || unit->id != m_posedUnitId))
        ReleasePose();
    if (!unit)
        return;
    ShowEquipmentPose(*unit, true);
    m_posedUnitId = unit->id;
    m_posedDrone = unit->GetStratUnit() && unit->GetStratUnit()->IsDrone();
}

void CTactInventoryPanel::ReleasePose()
{
    CUnitMng* units = UnitsOf(m_rules);
    if (CTactUnit* unit = units && m_posedUnitId >= 0 ? units->GetUnit(m_posedUnitId) : nullptr)
        ShowEquipmentPose(*unit, false);
    m_posedUnitId = -1;
    m_posedDrone = false;
}

SceneCamera* CTactInventoryPanel::FrontCamera()
{
    UScene* scene = sceneObject.GetScene();
    if (!scene)
        return nullptr;
    // A camera added before to this very scene is found again by its place and its address.
    if (scene == m_cameraScene && m_frontCamera && scene->GetCamera(m_frontCameraIndex) == m_frontCamera)
        return m_frontCamera;
    auto camera = std::make_unique<SceneCamera>();
    camera->LoadFromFile(UNIT_CAMERA);   // its field of view; the panel aims it
    m_frontCamera = camera.get();
    m_frontCameraIndex = scene->AddCamera(camera.release(), nullptr);
    m_cameraScene = scene;
    return m_frontCamera;
}

void CTactInventoryPanel::AimFrontCamera(bool drone)
{
    if (!m_frontCamera)
        return;
    // From the front at the middle of the body (the point is at its feet), far enough back for
    // the whole body between the hands' grids.
    const Vector3 at = drone ? DRONE_POSE_POINT : POSE_POINT;
    const float middle = drone ? 50.0f : 90.0f;
    const Vector3 target(at.x, at.y, at.z + middle);
    const Vector3 eye(at.x, at.y + (drone ? 360.0f : 320.0f), at.z + middle + 10.0f);
    m_frontCamera->LookAt(eye, target, Vector3(0.0f, 0.0f, 1.0f));
}

void CTactInventoryPanel::UpdateViewport()
{
    UScene* scene = sceneObject.GetScene();
    if (scene && m_frontCamera && scene == m_cameraScene && scene->GetCurrentCamera() == m_frontCamera)
        CInventoryPanel::UpdateViewport();
}

void CTactInventoryPanel::Draw()
{
    UScene* scene = sceneObject.GetScene();
    SceneNode* root = scene ? scene->GetSceneRoot() : nullptr;
    if (!root || m_posedUnitId < 0 || !FrontCamera())
        return;
    AimFrontCamera(m_posedDrone);
    const int previous = scene->GetCurrentCameraIndex();
    const bool hidden = root->IsHidden();
    scene->SetActiveCamera(m_frontCameraIndex);
    if (hidden)
        root->Unhide();
    CInventoryPanel::Draw();
    if (hidden)
        root->Hide();
    scene->SetActiveCamera(previous);
}

void CTactInventoryPanel::OnPlace(CGUIWnd* square, CGUIWnd* dragged, bool silent, bool handsOnly)
{
    (void)handsOnly;
    CInventoryPanel::OnPlace(square, dragged, silent, true);
}

CGUIWnd* CTactInventoryPanel::PlaceItem(CItem* item, int x, int y, int kind, bool selectable)
{
    (void)selectable;
    return CInventoryPanel::PlaceItem(item, x, y, kind, kind >= SLOT_LEFT_HAND && kind <= SLOT_BACKPACK);
}

void CTactInventoryPanel::HideAllContainers()
{
    for (const char* name : {"Human", "Cyborg", "Psionic"})
        if (CGUIWnd* container = AsWnd(FindChild(name)))
            container->Hide();
}
