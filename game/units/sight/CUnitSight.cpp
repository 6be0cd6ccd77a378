/*
 * Joins a mission's game to the static hooks of the perception code. Connect installs the line
 * test, the marker view, the active view manager and this object as the unit manager's visibility;
 * Disconnect undoes that. The two nested objects hold no game of their own: they read m_game
 * through their owner at each call, so with none connected they answer with defaults.
 */
#include "game/units/sight/CUnitSight.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/scene/graph/SceneNode.h"

namespace {

// The program kind of the special views.
constexpr int SPECIAL_VIEW_PROGRAMS = 4;

}   // namespace

CUnitSight::~CUnitSight()
{
    Disconnect();
}

void CUnitSight::Connect(CTactGame& game)
{
    // A unit manager given before may be gone already (the managers were released): it is not
    // asked; it took its pointer to this with it.
    m_game = &game;
    m_units = dynamic_cast<CUnitMng*>(game.GetManager(TMS_UNIT));
    if (m_units)
        m_units->SetVisibility(this);
    CVisibilityManager::SetSightScene(&m_sight);
    CVisibilityManager::SetMarkerView(&m_markers);
    CViewManager& views = game.GetViewManager();
    views.SetUnits(m_units);
    const ProgramManager* programs = SceneResources::Get().programs;
    views.SetProgramsEnabled(programs && programs->IsKindEnabled(SPECIAL_VIEW_PROGRAMS));
    SetActiveViewManager(&views);
}

void CUnitSight::Disconnect()
{
    // Makes a second call harmless, such as the destructor's after an explicit Disconnect.
    if (!m_game)
        return;
    // Only what is still this mission's is taken back: another game may have installed its own.
    if (CVisibilityManager::GetSightScene() == &m_sight)
        CVisibilityManager::SetSightScene(nullptr);
    if (CVisibilityManager::GetMarkerView() == &m_markers)
        CVisibilityManager::SetMarkerView(nullptr);
    if (GetActiveViewManager() == &m_game->GetViewManager())
        SetActiveViewManager(nullptr);
    // The manager is fetched from the game again because m_units may point to one already
    // released; the old pointer is only compared, not followed. The game itself must still exist
    // here.
    auto* units = dynamic_cast<CUnitMng*>(m_game->GetManager(TMS_UNIT));
    if (units && units == m_units && units->GetVisibility() == this)
        units->SetVisibility(nullptr);
    m_game = nullptr;
    m_units = nullptr;
}

void CUnitSight::UpdateCache(CTactUnit& unit)
{
    unit.visibility.UpdateCache();
}

void CUnitSight::ResetTables(CTactUnit& unit)
{
    unit.visibility.ResetTables();
}

void CUnitSight::UpdateAllTables(CTactUnit& unit)
{
    unit.visibility.UpdateAllTables();
}

void CUnitSight::UpdateMarker(CTactUnit& unit)
{
    // This comes first because it refreshes a cache marked for update and turns markerRot, which
    // UpdateMarker then hands to the marker view.
    unit.visibility.FrameUpdate();
    unit.visibility.UpdateMarker();
}

bool CUnitSight::SceneSight::IntersectRay(const Vector3& from, const Vector3& to, float& hitDistance) const
{
    const CTactScene* scene = m_owner.m_game ? m_owner.m_game->GetOwnMainScene() : nullptr;
    // Without a scene this reports no hit, which LosToPoint reads as a clear line. hitDistance is
    // then left as the caller set it.
    return scene && CTactSceneSight(scene).IntersectRay(from, to, hitDistance);
}

int CUnitSight::MissionMarkers::GetVisibleLevel() const
{
    const auto* nodes =
        m_owner.m_game ? dynamic_cast<const CNodesInfoMng*>(m_owner.m_game->GetManager(TMS_NODES_INFO)) : nullptr;
    // Without node information the map is one level, all of it shown.
    return nodes ? nodes->GetActualMainLevel() : CStratUnitMarkers::GetVisibleLevel();
}

void CUnitSight::MissionMarkers::TriggerHint(int hint)
{
    CStratUnitMarkers::TriggerHint(hint);
    CTactGame* game = m_owner.m_game;
    if (!game)
        return;
    const CShellMission* mission = game->GetMission();
    if (mission && mission->GetStoryOrigin() == STORY_WITHOUT_MARK_HINTS)
        return;
    CTutorialList* tutorials = game->GetTutorialList();
    // UpdateMarker asks again whenever a mark of type 0 or 1 newly stands, so the processed check
    // keeps a finished tutorial from being raised again.
    if (tutorials && tutorials->IsValidIndex(hint) && !tutorials->IsProcessed(hint))
        tutorials->Trigger(hint);
}
