// The mission's ground material map, item effects and placed items: what they are given of the
// managers and the main scene when a mission's managers exist, the units' reports for the mission's
// statistics, and the placed items' share of the game's record.

#include "game/tact/core/CTactGame.h"

#include "game/map/grids/CCellFogGrid.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CUnitSight.h"

namespace {

// The item effects the units use now (not owned): a game takes them back only when they are its own.
const CItemEffects* g_unitEffects = nullptr;

// What the units report for the mission's statistics goes to the live game's.
class GameStatistics : public IUnitStatistics
{
public:
    void Incapacitated(int sourceId, int targetId) override
    {
        if (TactStats* stats = Stats())
            stats->RegisterIncapacitation(sourceId, targetId);
    }
    void Spotted(int sourceId, int targetId) override
    {
        if (TactStats* stats = Stats())
            stats->RegisterSpotted(sourceId, targetId);
    }
    void Shot(int shooterId, int targetId, bool missed) override
    {
        if (TactStats* stats = Stats())
            stats->RegisterShot(shooterId, targetId, missed);
    }
    void Wounded(int sourceId, int targetId) override
    {
        if (TactStats* stats = Stats())
            stats->RegisterWound(sourceId, targetId);
    }

private:
    static TactStats* Stats()
    {
        CTactGame* game = CTactGame::GetCurrent();
        return game ? &game->GetObjectives().tactStats : nullptr;
    }
};

GameStatistics g_gameStatistics;

// The units' perception in the running mission: one mission runs at a time.
CUnitSight g_unitSight;

}   // namespace

void CTactGame::ConnectItemServices()
{
    auto* units = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    auto* platforms = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    auto* nodes = dynamic_cast<CNodesInfoMng*>(m_managers[TMS_NODES_INFO]);
    // Blasts leave their fire, acid and smoke in the game's own solver, shown in the main scene.
    m_influenceAreaSolver.SetServices(units, platforms);
    m_influenceAreaSolver.SetVisuals(nullptr);
    m_influenceVisuals.reset();
    if (m_mainSceneObject) {
        m_influenceVisuals = std::make_unique<CInfluenceAreaSceneVisuals>(
            m_mainSceneObject.get(), dynamic_cast<CPathMng*>(m_managers[TMS_PATH]), platforms);
        m_influenceAreaSolver.SetVisuals(m_influenceVisuals.get());
    }
    m_itemEffects.SetServices(units, nodes, &m_influenceAreaSolver);
    // A blast without a radius damages what the user's shot hit: the shot goes again through the
    // scene's destructible parts from the user's fire point to where it ended.
    m_itemEffects.damageShotNode = [nodes](CTactUnit& user, int strength) {
        Vector3 impact;
        if (nodes && user.GetShotImpactPoint(impact))
            nodes->Shoot(user.GetId(), user.GetHandFirePoint(2), impact, strength);
    };
    m_placedItemManager.SetServices(units, platforms, &m_itemEffects);
    m_placedItemManager.SetScene(m_mainSceneObject.get());
    m_placedItemManager.SetGame(this);
    m_itemEffects.SetPlacedItems(&m_placedItemManager);
    CTactUnit::SetItemEffects(&m_itemEffects);
    CTactUnit::SetStatistics(&g_gameStatistics);
    // The line-of-sight views are shaded by this mission's units.
    m_fogViewers.SetUnits(units);
    CCellFogGrid::SetViewers(units ? &m_fogViewers : nullptr);
    g_unitEffects = &m_itemEffects;
    // The units see through this mission's scene and show the player their markers.
    g_unitSight.Connect(*this);
}

void CTactGame::ReleaseInfluenceAreas()
{
    m_influenceAreaSolver.RemoveAll();
    m_influenceAreaSolver.SetServices(nullptr, nullptr);
    m_influenceAreaSolver.SetVisuals(nullptr);
    m_influenceVisuals.reset();
    m_itemEffects.SetServices(nullptr, nullptr, nullptr);
    m_itemEffects.SetPlacedItems(nullptr);
    m_itemEffects.damageShotNode = nullptr;
}

void CTactGame::ReleaseItemEffects()
{
    if (g_unitSight.GetGame() == this)
        g_unitSight.Disconnect();
    if (g_unitEffects != &m_itemEffects)
        return;
    CTactUnit::SetItemEffects(nullptr);
    CTactUnit::SetStatistics(nullptr);
    g_unitEffects = nullptr;
}

void CTactGame::SetUpMissionItems()
{
    ConnectItemServices();
    // The play state was reset with the managers: the main scene is the active one now.
    m_groundMaterialMap.SetOwner(this);
    m_groundMaterialMap.Build();
}

int CTactGame::LoadSavePlacedItems(int flags, CMDSStream* stream, int mask)
{
    return m_placedItemManager.LoadSave(flags, stream, "placedItemManager", mask);
}
