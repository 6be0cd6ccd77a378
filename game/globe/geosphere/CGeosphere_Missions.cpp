// The globe model's missions and Myrmecol phase: the current mission, a finished mission's
// consequences, the Myrmecol marks on the globe's two masks, and the debug operations of the
// strategic console that act on the globe.

#include "game/globe/geosphere/CGeosphere.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "olk/LogFacility.h"

// Hands the marks' request to the strategic AI, with the origin narrowed to one flag: true for
// ORIGIN_MYRMECOL_THREAD, false for any other value. Without a game nothing is created.
void CGeosphere::MyrmecolGame::CreateMyrmecolMission(int locationId, int origin)
{
    if (m_globe.game)
        m_globe.game->strategicAI.CreateMyrmecolMission(locationId, origin == CMyrmecolMarks::ORIGIN_MYRMECOL_THREAD);
}

// The store shows what is shipped; the won mission's items are unlocked and stored.
void CGeosphere::MyrmecolGame::OnMyrmecolMissionWon(int locationId)
{
    (void)locationId;
    CStratGame* game = m_globe.game;
    if (!game)
        return;
    // Set before the check of won, so the store's view changes even when no mission's rewards are
    // being handed out.
    game->storeViewFilter = 2;
    // UpdateMyrmecolMarks sets won just for the time of its call into the marks. A win reported by
    // another route, such as ResolveAllMarks, finds it null and gives out no items.
    if (!won)
        return;
    // Research is unlocked for each unit type of the mission, whether or not the equipment table
    // knows it; storing below is stricter.
    for (const auto& entry : won->unitTypeCounts)
        game->UnlockResearchFor(entry.first.c_str());
    if (!g_GameConfigDB)
        return;
    const CEquipmentTable& equipment = g_GameConfigDB->equipmentTable;
    for (const auto& [name, count] : won->unitTypeCounts) {
        const int index = equipment.FindByName(name.c_str());
        // The index is tested first because a name the table does not hold must not reach GetAt.
        // Items that are not usable stay out of the store, though their research was unlocked
        // above.
        if (index >= 0 && equipment.GetAt(index).usable)
            game->store.AddItemByName(name.c_str(), count);
    }
}

// --- current mission ---------------------------------------------------------------------------------

CMission* CGeosphere::GetCurrentMission() const
{
    CGameRoot* root = game ? game->gameRoot : nullptr;
    // The root holds a mission of a more general type, so the cast gives null both for no mission
    // and for one that is not a CMission.
    return root ? dynamic_cast<CMission*>(root->GetMission()) : nullptr;
}

void CGeosphere::SetCurrentMission(CMission* mission)
{
    if (CGameRoot* root = game ? game->gameRoot : nullptr)
        root->SetMission(mission);
}

// Looks for a mission that has a location but no globe point (geoPointId -1) and makes the first
// match current. When none matches, the current mission stays as it was and the result is false.
bool CGeosphere::SelectMissionAtSite(int locationId)
{
    if (!game)
        return false;
    for (int m = 0; m < game->missionManager.GetMissionCount(); ++m) {
        CMission* mission = game->missionManager.GetMission(m);
        if (mission && mission->geoPointId == -1 && mission->locationId == locationId) {
            SetCurrentMission(mission);
            return true;
        }
    }
    return false;
}

// Looks at the area's mission slot 0 alone. With filter set, a visible mission of origin 0 to 3 or
// 18 to 20 counts only once it is also shown: origin 19 not yet shown gives false, origin 5 not
// yet shown gives true. Without filter, being visible is enough.
bool CGeosphere::HasVisibleAreaMission(int area, bool filter) const
{
    const SubTerritory* record = geoGameStruct.geoAreasList.GetArea(area);
    if (!record || !game || !record->IsMissionSlotOccupied(0))
        return false;
    const CMission* mission = game->missionManager.FindMission(record->GetMissionSlot(0));
    if (!mission || !mission->isVisible)
        return false;
    if (!filter)
        return true;
    const int origin = mission->missionOrigin;
    return mission->shown || !((origin >= 0 && origin <= 3) || (origin >= 18 && origin <= 20));
}

void CGeosphere::FlyToCurrentMission()
{
    if (const CMission* mission = GetCurrentMission())
        FlyToMission(*mission);
}

void CGeosphere::FlyToMission(const CMission& mission)
{
    if (const GeoPoint* point = geoGameStruct.geoPointsList.Get(mission.geoPointId))
        laputaController.FlyTo(*point);
}

// Gives -1 when no area is selected or there is no game; otherwise the strategic AI's own answer
// is passed through.
int CGeosphere::RequestMissionForSelectedArea()
{
    if (selectedAreaId == -1 || !game)
        return -1;
    return game->strategicAI.RequestAreaMission(selectedAreaId);
}

// --- a finished mission ------------------------------------------------------------------------------

void CGeosphere::OnMissionFinished(CMission& mission, int result)
{
    if (!game)
        return;
    if (mission.GetFaction() == AREA_STARGHOSTS && game->GetResearch())
        game->GetResearch()->UnlockStoryResearch(CResearch::STORY_STARGHOSTS_APPEARANCE);

    // Myrmecol missions are settled by the marks, from the mission's own playerVictory and not
    // from result. Story missions are kept out of that branch even with a Myrmecol origin, and go
    // to the strategic AI like the rest.
    const int origin = mission.missionOrigin;
    if ((origin == CMyrmecolMarks::ORIGIN_MYRMECOL || origin == CMyrmecolMarks::ORIGIN_MYRMECOL_THREAD) &&
        !mission.isStoryMission)
        UpdateMyrmecolMarks(mission);
    else
        game->strategicAI.OnMissionFinished(mission, result != 0, false);

    if ((mission.isStoryMission || mission.lifeTime > 0) && mission.missionStoryOrigin != 22) {
        // The squad comes home: re-equipped from its token squad, units neither in the squad nor
        // in the crew go, the dead go, and after a defeat so do those who could not walk out.
        game->ReequipSquad();
        game->barracks.DeleteUnassignedUnits();
        game->RemoveDeadSoldiers();
        // The squad's losses follow playerVictory, while the strategic AI above was given result;
        // the two come from different places and are not compared here.
        if (!mission.playerVictory)
            game->RemoveLostSquadSoldiers();
        game->barracks.AfterMission(!game->myrmecolPhase);
        game->equipment.ReloadDrones();
    }

    if (mission.isStoryMission && mission.missionStoryOrigin == 23 && mission.playerVictory && g_GameConfigDB) {
        // IsProcessed keeps the tutorial from being triggered again, and the index is checked
        // before it is used.
        CTutorialList& tutorials = g_GameConfigDB->tutorialList;
        if (tutorials.IsValidIndex(1) && !tutorials.IsProcessed(1))
            tutorials.Trigger(1);
    }
}

// --- Myrmecol phase ----------------------------------------------------------------------------------

void CGeosphere::MarksIn()
{
    // The adapter through which the marks reach the game is made at first use and kept. It refers
    // back to this globe, so it must not outlive it.
    if (!m_myrmecolGame)
        m_myrmecolGame = std::make_unique<MyrmecolGame>(*this);
    myrmecolMarks.SetGame(m_myrmecolGame.get());
    // The masks of record are the globe's own members, and the marks work on what they are given
    // here. Each operation therefore loads them first, so that a change made to the members in
    // between is taken in.
    myrmecolMarks.SetMasks(myrmecolA, myrmecolR);
}

// Copies the marks' results back to the globe. It has to follow any operation that changes a mask,
// or the next MarksIn would put the old values over the change. The prepared flag travels this way
// only; MarksIn does not send it back.
void CGeosphere::MarksOut()
{
    myrmecolA = myrmecolMarks.GetAvailableMask();
    myrmecolR = myrmecolMarks.GetResolvedMask();
    myrmecolPrepared = myrmecolMarks.IsPrepared();
}

void CGeosphere::PrepareMyrmecolPhase()
{
    MarksIn();
    myrmecolMarks.PrepareMyrmecolPhase();
    MarksOut();
}

// A question only, so the masks are loaded but not copied back.
bool CGeosphere::IsStepDone(int step)
{
    MarksIn();
    return myrmecolMarks.IsStepDone(step);
}

void CGeosphere::SetStepDone(int step, bool on)
{
    MarksIn();
    myrmecolMarks.SetStepDone(step, on);
    MarksOut();
}

// Outside the Myrmecol phase the answer is false, whatever the masks hold.
bool CGeosphere::AllOrgansDestroyed()
{
    MarksIn();
    return game && game->myrmecolPhase && myrmecolMarks.AllOrgansDestroyed();
}

void CGeosphere::UpdateMyrmecolMarks(CMission& mission)
{
    MarksIn();
    // MarksIn has made the adapter by now, so it can be used unchecked. won lets
    // OnMyrmecolMissionWon, which gets just a location id, reach the mission's items; it is
    // cleared straight after because the mission belongs to the caller.
    m_myrmecolGame->won = &mission;
    myrmecolMarks.UpdateMyrmecolMarks(mission.locationId, mission.playerVictory);
    m_myrmecolGame->won = nullptr;
    MarksOut();
}

void CGeosphere::ResolveAllMarks()
{
    MarksIn();
    myrmecolMarks.ResolveAllMarks();
    MarksOut();
}

void CGeosphere::RefreshMyrmecolMarks()
{
    MarksIn();
    myrmecolMarks.RefreshMyrmecolMarks();
}

int CGeosphere::FindMarkAt(float x, float y)
{
    MarksIn();
    return myrmecolMarks.FindMarkAt(x, y);
}

void CGeosphere::SetMyrmecolScene(IMyrmecolMarksScene* myrmecolScene)
{
    myrmecolMarks.SetScene(myrmecolScene);
}

// --- debug operations --------------------------------------------------------------------------------

void CGeosphere::ShowOverlay(int kind)
{
    overlayShown = true;
    overlayKind = kind;
    for (SubTerritory& area : geoGameStruct.geoAreasList) {
        float value = 0.0f;
        // Two sorts of case: those that break give a plain number to be shown in white below,
        // while the overlay methods of the area go on to the next area and so skip that step.
        switch (kind) {
        case 0: value = float(area.neighbours.size()); break;
        case 1: value = float(area.playerInfluence); break;
        case 2: value = float(area.mutantInfluence); break;
        case 3: value = float(area.cultistsInfluence); break;
        case 4: value = float(area.starghostsInfluence); break;
        case 5: area.ThreatOverlay(1000.0f); continue;
        case 6: value = float(area.pmd); break;
        case 7: value = float(area.pmc); break;
        case 8: value = area.capital ? 1.0f : 0.0f; break;
        case 9: area.OwnerOverlay(); continue;
        case 10: area.ResourceOverlay(SubTerritory::PERMANENT); continue;
        case 11: area.ResourceOverlay(SubTerritory::TEMPORARY); continue;
        case 12: value = area.networkDamage; break;
        // An unknown kind leaves the areas' values and colours as they were.
        default: continue;
        }
        area.overlayValue = value;
        // Only red, green and blue are set; the fourth component keeps its value.
        area.overlayColour[0] = area.overlayColour[1] = area.overlayColour[2] = 1.0f;
    }
}

// Passes the area round in a ring: player, Starghosts, cultists, mutants, player. The last branch
// also takes an area that none of the three tested sides controls, so such an area goes to the
// player first. An index with no area is ignored.
void CGeosphere::CycleAreaOwner(int area)
{
    if (!game || !geoGameStruct.geoAreasList.GetArea(area))
        return;
    StrategicAI& ai = game->strategicAI;
    if (ai.player.AreaState(area) == AREA_CONTROLLED)
        ai.SetAreaOwner(area, AREA_STARGHOSTS);
    else if (ai.starghosts.AreaState(area) == AREA_CONTROLLED)
        ai.SetAreaOwner(area, AREA_CULTISTS);
    else if (ai.cultists.AreaState(area) == AREA_CONTROLLED)
        ai.SetAreaOwner(area, AREA_MUTANTS);   // the cultists lose it
    else
        ai.SetAreaOwner(area, AREA_PLAYER);
}

void CGeosphere::CycleAreaOwnerAt(float longitude, float latitude)
{
    CycleAreaOwner(AreaAt(longitude, latitude));
    RebuildLineMeshes();
}

void CGeosphere::CycleAllAreaOwners()
{
    for (int a = 0; a < int(geoGameStruct.geoAreasList.size()); ++a)
        CycleAreaOwner(a);
    // The line meshes are brought up to date once after the loop, not by CycleAreaOwner itself,
    // which is why both of its callers here end with this call.
    RebuildLineMeshes();
}

void CGeosphere::CompleteAllBuildingsEverywhere()
{
    CBasesList& bases = geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b)
        if (CBase* base = bases.Get(b))
            base->CompleteAllBuildings();
}

void CGeosphere::DamageAllTracks()
{
    for (size_t t = 0; t < geoGameStruct.geoTracksList.size(); ++t)
        geoGameStruct.geoTracksList[t].SetTrackState(TRACK_DAMAGED, int(t), geoGameStruct.geoTracksSegmentsList);
    // The track mesh is rebuilt once, after the last track has changed state.
    RebuildTrackMesh();
}

void CGeosphere::ReloadLaputaWays()
{
    if (scene)
        scene->ReloadWalkways();
}

void CGeosphere::CycleSelectedBaseDefence()
{
    if (CBase* base = geoGameStruct.basesList.Get(selectedBaseId))
        base->SetDefenceDebug(-1);
}
