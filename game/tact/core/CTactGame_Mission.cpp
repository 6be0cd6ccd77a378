// The mission object's building of a mission from its phase's map, in the two stages the shell's
// loading sequences run: the deployment stage (the generator configured from the phase file and
// run, the minimap scene) and the scene stage (the main scene, the node information, the walkable
// platforms, the landing capsule, the managers of the map and of the units, the squad set down by
// its entry). Every stage reports its progress with its text key; the loading screen shows it.

#include "game/tact/core/CTactGame.h"

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/areas/CItemsArea.h"
#include "game/items/CGroundInventory.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/CPlatform.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/scene/CAnimationLink.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/FaceTree.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "olk/Alloc.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <iterator>
#include <set>
#include <string>

namespace {

// The kinds of the map's faces by the prefix of their material names: walls are the solids that
// shots cut holes into (kind 2), floors the solids that carry surfaces (kind 1); the rest kind 0.
const FaceTreeKind MAP_FACE_KINDS[] = {{"wall_", 0, 0, 2}, {"floor_", 0, 0, 1}};

CTactGame::ProgressSink g_progressSink = nullptr;

constexpr const char* DEPLOYMENT_AREA = "Deployment_area";
constexpr const char* ENTRY_AREA = "Entry_area";
constexpr const char* CAPSULE_INN = "capsule_inn";
constexpr const char* CAPSULE_BIG = "Tactical/Scenes/Generator/Environments/reticul/capsule/capsule_big.cfg";
constexpr const char* CAPSULE_SMALL = "Tactical/Scenes/Generator/Environments/reticul/capsule/capsule_small.cfg";
constexpr const char* CAPSULE_COMPONENT = "Tactical/Configs/Generator/Environments/reticul/Capsule/Capsule.txt";
constexpr const char* CAPSULE_MINIMAP = "Tactical/Models/environments/reticul/laputa/kapsle-spodek_minimap.txt";
constexpr const char* LAPUTA_FLOOR = "Tactical/Models/environments/reticul/laputa/zemeplocha2.TXT";
constexpr const char* RUNWAY_SCENES[] = {"laputa_01_runway.bin", "laputa_02_village.bin"};
constexpr const char* OLD_MILITARY_BASE = "Old military base";
constexpr float LOW_PLATFORM_DEPTH = 100000.0f;

// The generator's lightmap and area-mesh steps, as the scene's finishing step asks for them.
class GeneratorSteps : public CTactSceneGeneratorSeam
{
public:
    explicit GeneratorSteps(CSceneGenerator& generator) : m_generator(generator) {}
    void ComputeLightmaps(UScene& scene, int resolutionFlags, const char* nameBase, int, int) override
    {
        m_generator.BakeLightmaps(&scene, resolutionFlags, nameBase, false, false);
    }
    void AddAreaMeshes(UScene& scene, int) override { m_generator.CreateAreaModels(&scene, false); }

private:
    CSceneGenerator& m_generator;
};

CMission* AsMission(CShellMission* mission)
{
    return dynamic_cast<CMission*>(mission);
}

const char* TemplateNameOf(const CMission& mission)
{
    return mission.GetTemplate() ? mission.GetTemplate()->name.c_str() : mission.templateName.c_str();
}

}   // namespace

// --- progress -----------------------------------------------------------------------------------

void CTactGame::SetProgressSink(ProgressSink sink)
{
    g_progressSink = sink;
}

void CTactGame::ReportLoadProgress(int percent, const char* key)
{
    if (g_progressSink)
        g_progressSink(percent, key);
    else
        CGameRoot::ReportProgress(key, percent, percent);
}

// --- the shell's entry points -------------------------------------------------------------------

CBarracks* CTactGame::FindBarracks() const
{
    auto* strat = dynamic_cast<CStratGame*>(GetStratGame());
    return strat ? &strat->barracks : m_ownBarracks;
}

bool CTactGame::Load(CShellMission* mission, unsigned guiTime, bool fromSave)
{
    CBarracks* barracks = FindBarracks();
    // A minimap that does not build is logged and loading goes on; the main scene decides.
    GenerateDeployment(mission, fromSave);
    return LoadScene(mission, barracks ? &barracks->GetActiveSquad() : nullptr, barracks, guiTime, fromSave);
}

void CTactGame::PrepareDeployment(CShellMission* mission, int mode)
{
    (void)mode;
    // The deployment screen comes before a new mission only: its layout is drawn afresh.
    GenerateDeployment(mission, false);
    SetupCapsuleModels();
}

void CTactGame::BuildMission(CShellMission* mission, unsigned guiTime, int flag)
{
    (void)flag;
    // The deployment screen has closed: the point the player chose is the mission's landing point.
    StoreDeploymentPoint();
    CBarracks* barracks = FindBarracks();
    LoadScene(mission, barracks ? &barracks->GetActiveSquad() : nullptr, barracks, guiTime, false);
}

void CTactGame::OnResume()
{
    ReadEventOptions();
    // The first resume after a load enters the running mission: the scene is finished then.
    if (m_generator && !m_sceneReady && m_mainSceneObject && m_mainSceneObject->GetMainNode())
        FinishLoadedScene();
}

void CTactGame::FinishLoadedScene()
{
    if (m_generator) {
        GeneratorSteps steps(*m_generator);
        FinalizeScene(&steps);
    } else {
        FinalizeScene(nullptr);
    }
    m_generator.reset();
    m_minimapShown = false;
}

void CTactGame::ReleaseMission()
{
    // The units leave the map while the map's managers still exist (a next phase sets them down
    // on its own map).
    if (m_ownSeam)
        m_ownSeam->ReleaseUnits();
    ReleaseManagers();
    m_generator.reset();
    m_playerEntryAreaId = -1;
    if (!m_nextMissionPhase && m_ownSeam) {
        if (m_seam == m_ownSeam.get())
            m_seam = nullptr;
        if (m_units == m_ownSeam.get())
            m_units = nullptr;
        if (m_debugSeam == m_ownSeam.get())
            m_debugSeam = nullptr;
        m_ownSeam.reset();
    }
}

bool CTactGame::HasMap() const
{
    // A generator without trees has no layout: asking it for one is a fault it reports.
    return m_generator && (m_generator->savedMode || !m_generator->trees.empty());
}

bool CTactGame::IsDeploymentPrepared() const
{
    return HasMap() && m_mission && m_mission->HasDeployment();
}

void CTactGame::ResolveTactEventIds()
{
    m_tactEventList.ResolveConfigIds();
}

// --- the first stage ------------------------------------------------------------------------------

bool CTactGame::GenerateDeployment(CShellMission* shellMission, bool fromSave)
{
    ReportLoadProgress(20, "ID_LOAD_GENERATING_DEPLOYMENT");
    std::unique_ptr<CTactScene> minimap;
    if (!m_nextMissionPhase) {
        minimap = std::make_unique<CTactScene>();
        minimap->Init(this, false);
    }
    m_mission = shellMission;
    m_generator = std::make_unique<CSceneGenerator>();
    CMission* mission = AsMission(shellMission);
    if (mission) {
        const int phase = mission->missionPhase;
        const CMissionPhase& info = mission->GetPhaseInfo(phase);
        if (!info.templatePhase.IsEmpty())
            m_generator->LoadConfig(info.templatePhase.c_str(), mission->dayTime);
        if (!HasMap())
            GEN_LOG("The phase %d of the mission has no map to generate", phase);
        else if (phase >= 0 && phase < int(mission->variants.size())) {
            SMissionVariant& variant = mission->variants[size_t(phase)];
            // A phase that draws its own layout records the draws, so a save rebuilds the same map:
            // a mission restored from a save takes the recorded text as it stands. Drawing again
            // there would lay out another map (the draws come from the process's seed sequence,
            // which a save does not hold) under the saved node tree, units and doors.
            if (variant.useVariant && !fromSave)
                mission->SetVariant(phase, m_generator->GetVariantText());
            const olk::CAString text = variant.variant;
            m_generator->ApplyVariantString(text);
        } else {
            m_generator->ApplyVariantString(m_generator->MakeVariantString());
        }
    }
    ReportLoadProgress(23, "ID_LOAD_GENERATING_MINIMAP");
    CTactScene* target = minimap ? minimap.get() : m_minimapScene.get();
    bool built = false;
    if (target && target->GetScene() && HasMap()) {
        SceneNode* node = m_generator->BuildMinimapScene(target->GetScene(), false);
        built = node && target->SetMainNode(node);
        if (!built)
            GEN_LOG("Main node of generated minimap scene is NULL");
        target->ResetRendering();
        // The playable area shows on the minimap; limits that were never set mark nothing.
        const AABBox& limits = m_generator->GetCameraLimits().box;
        if (built && limits.min.x <= limits.max.x && limits.min.y <= limits.max.y)
            target->MarkMinimapArea(limits);
    }
    // A mission without a map keeps no minimap: there is nothing to show on it.
    if (minimap && HasMap())
        SetMinimapScene(std::move(minimap));
    ReportLoadProgress(28, "ID_LOAD_LOADING_TACTICAL_SCENE");
    return built;
}

// --- the second stage -----------------------------------------------------------------------------

bool CTactGame::LoadScene(CShellMission* shellMission, CSquad* squad, CBarracks* barracks, uint32_t now,
                          bool fromSavedGame)
{
    ReportLoadProgress(28, "ID_LOAD_LOADING_TACTICAL_SCENE");
    m_mission = shellMission;
    CMission* mission = AsMission(shellMission);
    if (!HasMap()) {
        // Without the first stage, or when it found no map, there is nothing to build (logged);
        // the mission stays empty.
        GEN_LOG("The scene stage ran without a generated deployment");
        return false;
    }
    if (!m_nextMissionPhase || !m_mainSceneObject) {
        auto main = std::make_unique<CTactScene>();
        main->Init(this, true);
        SetMainScene(std::move(main));
    }
    CTactScene* main = m_mainSceneObject.get();
    UScene* engine = main->GetScene();
    SceneNode* mainNode = engine ? m_generator->BuildScene(engine, false) : nullptr;
    if (!mainNode || !main->SetMainNode(mainNode)) {
        // A map that builds no scene cannot be played: the stage fails, with the reason logged.
        GEN_LOG("Main node of generated scene is NULL");
        return false;
    }

    ReportLoadProgress(44, "ID_LOAD_LOADING_NODE_INFO_TREE");
    ReportLoadProgress(44, "ID_LOAD_LOADING_NODE_INFO_TREE");
    std::unique_ptr<CNodeInfo> infoTree(m_generator->BuildNodeInfoTree(engine));

    ReportLoadProgress(49, "ID_LOAD_LOADING_PLATFORMS");
    std::unique_ptr<PlatformCreator> platforms;
    m_generator->BuildPlatforms(engine, platforms, true, false);
    if (!platforms)
        platforms = std::make_unique<PlatformCreator>();
    if (mission && std::strcmp(TemplateNameOf(*mission), OLD_MILITARY_BASE) == 0 && mission->missionPhase == 1)
        RemoveLowPlatforms(*platforms, m_generator->GetCameraLimits().box.min.z);

    ReportLoadProgress(55, "ID_LOAD_ADDING_LANDING_CAPSULE");
    AddLandingCapsule(infoTree.get(), *platforms, fromSavedGame);
    if (!m_generator->savedMode)
        main->ResetRendering();

    ReportLoadProgress(59, "ID_LOAD_CREATING_TACTICAL_MANAGERS");
    CreateMissionManagers(std::move(platforms), now);

    ReportLoadProgress(67, "ID_LOAD_COUNTING_PASSABILITY");
    auto* platformMng = static_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    auto* doorMng = static_cast<CDoorMng*>(m_managers[TMS_DOOR]);
    auto* unitMng = static_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (platformMng) {
        platformMng->SetShapes(unitMng);
        platformMng->SetDoors(doorMng);
        platformMng->ComputeAllFieldFlags();
    }

    ReportLoadProgress(77, "ID_LOAD_UPDATING_AUXILIARY_STRUCTURES");
    auto* nodesMng = static_cast<CNodesInfoMng*>(m_managers[TMS_NODES_INFO]);
    if (nodesMng && infoTree)
        nodesMng->SetRoot(std::move(infoTree));
    if (auto* areaMng = static_cast<CAreaMng*>(m_managers[TMS_AREA]))
        areaMng->SetAreaSet(m_generator->TakeAreaSet());
    if (nodesMng)
        nodesMng->Build();
    if (doorMng) {
        doorMng->BuildDoors();
        doorMng->ApplyAll();
    }

    ReportLoadProgress(84, "ID_LOAD_COUNTING_COLLISION_STRUCTURES");
    engine->BuildFaceTree(engine->GetSceneRoot(), 0, MAP_FACE_KINDS, int(std::size(MAP_FACE_KINDS)), 0);

    ReportLoadProgress(95, "ID_LOAD_CREATING_UNITS");
    SetHdrParameters();
    AddLaputaFloor();

    if (!m_nextMissionPhase) {
        if (!m_managers[TMS_CAMERA])
            if (ManagerFactory make = ManagerFactoryOf(TMS_CAMERA))
                SetManager(TMS_CAMERA, make(*this));
        m_mainScene = main;
        BindManagers();
        // A camera manager made for the minimap learns the main scene now.
        if (CCameraMng* cameras = GetCameraMng()) {
            cameras->Bind(this);
            cameras->SetupCameras();
        }
        if (m_animationLink)
            m_animationLink->SetScene(dynamic_cast<PhysicsScene*>(engine));
        m_minimapShown = false;
    }
    BindManagers();
    if (unitMng && mission)
        unitMng->SetMissionPhase(mission->missionPhase);
    (void)barracks;

    if (!fromSavedGame) {
        m_holes.clear();
        SpawnPlayerSquad(squad);
        // The objectives need the world of the units and areas; without it they stay undecided
        // rather than deciding a mission over an empty world.
        if (m_objectives.HasWorld())
            m_objectives.Init(false);
    }

    if (CCameraMng* cameras = GetCameraMng())
        cameras->SetCameraLimits(m_generator->GetCameraLimits().box);

    if (!fromSavedGame && unitMng) {
        const CTactUnit* first = nullptr;
        for (int i = 0; i < unitMng->GetUnitCount() && !first; ++i)
            if (unitMng->GetSelection().Contains(i) && unitMng->GetUnit(i) && unitMng->GetUnit(i)->IsPlaced())
                first = unitMng->GetUnit(i);
        if (first)
            if (CCameraMng* cameras = GetCameraMng()) {
                const Vector3 at = first->GetWorldPosition();
                cameras->JumpToUnit(&at);
            }
    }
    return true;
}

void CTactGame::RemoveLowPlatforms(PlatformCreator& platforms, float top)
{
    // Floors wholly within the depth below the camera box's floor are the second area's cellar,
    // which the phase does not use; links to them go with them.
    std::vector<int> removed;
    platforms.CollectFloorsInBand(removed, top - LOW_PLATFORM_DEPTH, top);
    if (removed.empty())
        return;
    platforms.UnlinkPlatforms(removed);
    platforms.RemovePlatforms(removed);
}

void CTactGame::AddLaputaFloor()
{
    CTactScene* main = m_mainSceneObject.get();
    UScene* engine = main ? main->GetScene() : nullptr;
    if (!engine)
        return;
    std::string name = engine->GetName();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* runway : RUNWAY_SCENES) {
        if (name.find(runway) == std::string::npos)
            continue;
        if (SceneNode* floor = main->AddStaticModel(LAPUTA_FLOOR, engine->GetSceneRoot())) {
            (void)floor;
            engine->GetSceneRoot()->UnhideRecursive();
            HdrComposeParams = Vector4(0.5f, 0.3f, 0.5f, 0.15f);
        }
        return;
    }
}

// --- managers of a mission -------------------------------------------------------------------------

void CTactGame::CreateMissionManagers(std::unique_ptr<PlatformCreator> platforms, uint32_t now)
{
    CreateManagers(now);
    // The map's managers this program has: those a factory did not make are made here.
    if (!m_managers[TMS_PLATFORM] || !dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]))
        SetManager(TMS_PLATFORM, new CPlatformMng(this, std::move(platforms)));
    if (!m_nextMissionPhase && !m_managers[TMS_UNIT])
        SetManager(TMS_UNIT, new CUnitMng(this));
    // The items lying on the map, shown in the main scene, and the rounds under way.
    if (!m_managers[TMS_GROUND])
        SetManager(TMS_GROUND, new CGroundMng(this));
    if (!m_managers[TMS_DOOR])
        SetManager(TMS_DOOR, new CDoorMng(this));
    if (!m_managers[TMS_PROJECTILE])
        SetManager(TMS_PROJECTILE, new CProjectileMng(this));
    if (!m_managers[TMS_PATH])
        SetManager(TMS_PATH, new CPathMng(this));
    if (!m_managers[TMS_AREA])
        SetManager(TMS_AREA, new CAreaMng(this));
    if (!m_managers[TMS_NODES_INFO])
        SetManager(TMS_NODES_INFO, new CNodesInfoMng(this));
    // The squads live through the phases of a mission: made once, after the unit manager.
    if (!m_nextMissionPhase && !m_managers[TMS_SQUAD])
        SetManager(TMS_SQUAD, new CSquadMng(this));
    // The navigation graph is made anew from every map's node-information tree.
    if (auto* nodesMng = dynamic_cast<CNodesInfoMng*>(m_managers[TMS_NODES_INFO]))
        nodesMng->buildNavigation = [this](CNodeInfo* root) { BuildNavGraph(root); };
    BindManagers();
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (unitMng) {
        unitMng->BindItemRules();
        // The units kept from the phase before stand on this phase's ground.
        CGroundInventory* ground = unitMng->GetGroundInventory();
        for (const auto& unit : unitMng->GetUnits())
            if (unit && unit->currentData)
                unit->currentData->ground = ground;
    }
    auto* platformMng = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    if (auto* paths = dynamic_cast<CPathMng*>(m_managers[TMS_PATH]))
        paths->SetUnits(unitMng);
    // The areas find their fields by casting into the main scene, whichever scene is shown now.
    if (auto* areaMng = dynamic_cast<CAreaMng*>(m_managers[TMS_AREA]))
        areaMng->SetMapServices(platformMng, m_mainSceneObject ? m_mainSceneObject->GetScene() : nullptr);
    // The unit side answers the mission's per-step work, the orders and the unit drawing, unless
    // another seam was installed.
    if (unitMng && !m_seam && !m_units) {
        m_ownSeam = std::make_unique<CUnitMngSeam>();
        m_seam = m_ownSeam.get();
        m_units = m_ownSeam.get();
        if (!m_debugSeam)
            m_debugSeam = m_ownSeam.get();
    }
    if (m_ownSeam) {
        m_ownSeam->SetUnits(unitMng);
        m_ownSeam->SetPlatforms(platformMng);
        m_ownSeam->SetDoors(dynamic_cast<CDoorMng*>(m_managers[TMS_DOOR]));
        auto* nodesMng = dynamic_cast<CNodesInfoMng*>(m_managers[TMS_NODES_INFO]);
        m_ownSeam->SetNodes(nodesMng);
        // The node tree asks the units where they stand, which building holds them and shows them
        // anew when the level changes.
        if (nodesMng)
            nodesMng->SetServices(GetActiveScene(), platformMng, nullptr, m_ownSeam->GetNodeLinks());
    }
    SetUpMissionItems();
}

// --- the landing capsule ----------------------------------------------------------------------------

bool CTactGame::MakeDeploymentArea(int area)
{
    CMission* mission = AsMission(m_mission);
    if (!mission || area < 0 || !m_generator)
        return false;
    const int points = m_generator->GetAreaSet().GetPointCount(area);
    mission->deploymentAreaId = area;
    mission->deploymentPointIndex = points > 0 ? DrawMissionRandom(points) : 0;
    return true;
}

bool CTactGame::AddLandingCapsule(CNodeInfo* infoTree, PlatformCreator& platforms, bool fromSavedGame)
{
    CMission* mission = AsMission(m_mission);
    if (!m_generator || !mission)
        return false;
    CAreasMng& areas = m_generator->GetAreaSet();
    Vector3 position;
    auto pointOf = [&] {
        return mission->deploymentAreaId >= 0 && mission->deploymentPointIndex >= 0 &&
               mission->deploymentPointIndex < areas.GetPointCount(mission->deploymentAreaId) &&
               areas.GetUseName(mission->deploymentAreaId) == DEPLOYMENT_AREA &&
               areas.GetPoint(mission->deploymentAreaId, mission->deploymentPointIndex, position);
    };
    // The capsule is a scene of its own when the data has the capsule's scenes; without them it
    // becomes a component of the map's tree.
    const char* sceneFile = mission->biggerCapsule ? CAPSULE_BIG : CAPSULE_SMALL;
    const bool capsuleScenes = olk::g_vfs && olk::g_vfs->FileExists(sceneFile) == 1;
    if (fromSavedGame && capsuleScenes) {
        // A saved game brings its capsule back whether or not the phase has a deployment screen:
        // at the landing point the saved mission holds (the squad stands by it), else at a point
        // drawn in the map's next landing area.
        if (!pointOf()) {
            const int area = areas.FindAreaFrom(0, DEPLOYMENT_AREA);
            if (MakeDeploymentArea(area))
                GEN_LOG("The saved mission names no landing point of this map: area %d point %d is taken", area,
                        mission->deploymentPointIndex);
        }
    } else if (!fromSavedGame && !mission->HasDeployment()) {
        return false;
    }
    if (!pointOf()) {
        for (int area = areas.FindAreaFrom(0, DEPLOYMENT_AREA); area >= 0;
             area = areas.FindAreaFrom(area + 1, DEPLOYMENT_AREA))
            if (areas.GetPointCount(area) > 0) {
                MakeDeploymentArea(area);
                break;
            }
        if (!pointOf())
            return false;
    }
    const float angle = float(areas.GetPointRotation(mission->deploymentAreaId, mission->deploymentPointIndex));
    Matrix4 placement;
    placement.MakeRotationDeg(angle, Vector3(0.0f, 0.0f, 1.0f));
    Matrix4 move;
    move.MakeTranslation(position);
    placement.PostMultiply(move);
    CTactScene* main = m_mainSceneObject.get();
    UScene* minimap = m_minimapScene ? m_minimapScene->GetScene() : nullptr;
    olk::CAString component;
    if (!main || !main->GetScene() || !areas.GetComponentName(mission->deploymentAreaId, component))
        return false;
    if (!capsuleScenes) {
        // The small capsule of the component library hangs into the map's own tree, under the
        // component of the landing area; a map without a tree (a fixed scene) gets none.
        if (m_generator->trees.empty())
            return false;
        // The map's areas are made again with the capsule's among them: the landing area is found
        // again by its place among the landing areas.
        int ordinal = 0;
        for (int a = areas.FindAreaFrom(0, DEPLOYMENT_AREA); a >= 0 && a < mission->deploymentAreaId;
             a = areas.FindAreaFrom(a + 1, DEPLOYMENT_AREA))
            ++ordinal;
        const bool added = m_generator->AddCapsuleComponent(main->GetScene(), minimap, CAPSULE_COMPONENT, placement,
                                                            component.c_str(), platforms);
        int area = areas.FindAreaFrom(0, DEPLOYMENT_AREA);
        for (int k = 0; k < ordinal && area >= 0; ++k)
            area = areas.FindAreaFrom(area + 1, DEPLOYMENT_AREA);
        if (area >= 0)
            mission->deploymentAreaId = area;
        if (!added)
            GEN_LOG("The capsule component of %s was not added in full", CAPSULE_COMPONENT);
        return added;
    }
    if (!infoTree)
        return false;
    const int area = mission->deploymentAreaId, point = mission->deploymentPointIndex;
    const bool added = m_generator->AddCapsuleScene(main->GetScene(), minimap, infoTree, platforms,
                                                    component.c_str(), sceneFile, placement);
    if (minimap)
        areas.PlaceModelAt(area, point, minimap, CAPSULE_MINIMAP);
    return added;
}

// --- the squad ----------------------------------------------------------------------------------------

int CTactGame::FindSquadEntryArea() const
{
    auto* areaMng = dynamic_cast<CAreaMng*>(m_managers[TMS_AREA]);
    CAreasMng* areas = areaMng ? areaMng->GetAreaSet() : nullptr;
    if (!areas)
        return -1;
    int last = -1;
    for (int area = areas->FindAreaFrom(0, ENTRY_AREA), n = 0; area >= 0 && n < 999;
         area = areas->FindAreaFrom(area + 1, ENTRY_AREA), ++n) {
        olk::CAString component;
        if (areas->GetComponentName(area, component) && std::strcmp(component.c_str(), CAPSULE_INN) == 0)
            return area;
        last = area;
    }
    return last;
}

void CTactGame::SpawnPlayerSquad(CSquad* squad)
{
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (!unitMng)
        return;
    if (m_nextMissionPhase) {
        // The squad of the phase before is not made again: it is set down on this phase's entry.
        std::vector<int> kept;
        for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
            if (unitMng->GetSlotUnitId(slot) >= 0)
                kept.push_back(unitMng->GetSlotUnitId(slot));
        const std::vector<int> joined = SwapTutorialUnits(squad);
        for (int id : joined)
            if (std::find(kept.begin(), kept.end(), id) == kept.end())
                kept.push_back(id);
        m_playerEntryAreaId = FindSquadEntryArea();
        PlaceSquadAtEntry(kept);
        if (CSquadMng* squads = GetSquadMng()) {
            ConnectSquadServices();
            // A soldier who joins the squad here becomes one of its members, as one who joins
            // during a mission does: the objectives count him with the squad (in the exit area too).
            for (int id : joined) {
                CTactUnit* unit = unitMng->GetUnit(id);
                if (!unit || squads->FindSquadOfUnit(id))
                    continue;
                squads->AddTactUnit(*unit);
                if (CTactSquad* player = squads->GetPlayerSquad())
                    player->SpawnLast();
            }
            // The new area has squads of its own, set up as the mission's first area had them.
            squads->SetUpNextAreaSquads();
        }
        m_endOfMission = false;
        return;
    }
    const std::vector<int> excluded = m_objectives.GetExcludedUnits();
    // The soldiers go into squad 0: the player's squad, which the squad manager makes first when
    // the squads are set up below.
    std::vector<int> spawned;
    if (squad) {
        for (int slot = 0; slot < squad->GetSlotCount() && slot < CUnitMng::SLOTS; ++slot) {
            CStratUnit* soldier = squad->GetUnit(slot);
            if (!soldier || std::find(excluded.begin(), excluded.end(), soldier->id) != excluded.end())
                continue;
            CTactUnit* unit = unitMng->CreateUnit(soldier);
            unit->actSquad = unit->origSquad = 0;
            unitMng->AssignSquadSlot(slot, unit->id);
            spawned.push_back(unit->id);
        }
    }
    for (int id : SwapTutorialUnits(squad))
        if (std::find(spawned.begin(), spawned.end(), id) == spawned.end())
            spawned.push_back(id);
    m_playerEntryAreaId = FindSquadEntryArea();
    PlaceSquadAtEntry(spawned);
    SetUpSquads(squad, excluded);
    CMission* mission = AsMission(m_mission);
    if (mission && mission->HasDeployment() && m_playerEntryAreaId >= 0)
        PlaceEntryMarker(m_playerEntryAreaId, GetCapsuleDirection());
    else
        ChooseEntryMarker();
    unitMng->SelectFirstReadySlot();
    m_endOfMission = false;
}

bool CTactGame::CopyCharacter(const CStratUnit& from, CStratUnit& to)
{
    CCharacter* source = from.GetCharacter();
    CCharacter* target = to.GetCharacter();
    if (!source || !target || source == target)
        return false;
    // The character's whole saved record is the character data: it is copied through it.
    MDSTextOutStream out(true);
    CMDSStream writing(&out);
    source->LoadSave(lsSave | lsOpen | lsClose, &writing, "", lsmState);
    const std::string text(out.MemoryText() ? out.MemoryText() : "", out.MemoryTextLength());
    olk::Release(out.MemoryText());
    TextLoader loader(text.c_str());
    CMDSStream reading(&loader);
    olk::CAssertReturnScope returning;
    return target->LoadSave(lsLoad | lsOpen | lsClose, &reading, "", lsmState) == 0;
}

std::vector<int> CTactGame::SwapTutorialUnits(CSquad* squad)
{
    std::vector<int> made;
    CMission* mission = AsMission(m_mission);
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    CBarracks* barracks = FindBarracks();
    if (!mission || !unitMng || !barracks || !squad || !mission->isStoryMission || mission->missionStoryOrigin != 22 ||
        !mission->tutorialMissionUnits)
        return made;
    const STutorialMissionUnits& units = *mission->tutorialMissionUnits;
    // The indices come with the mission, from a save too: one that names no soldier swaps nothing.
    auto known = [&](int id) {
        if (barracks->GetUnit(id))
            return true;
        GEN_LOG("The tutorial mission names soldier %d, who is not in the barracks; no swap", id);
        return false;
    };
    auto bring = [&](int id, int slot) {
        barracks->RemoveUnitFromSquad(id, false);
        CStratUnit* soldier = barracks->GetUnit(id);
        if (!barracks->AddUnitToSquad(id, slot, true, false) || !soldier) {
            GEN_LOG("The tutorial's soldier %d cannot take squad slot %d", id, slot);
            return;
        }
        CTactUnit* unit = unitMng->FindUnitByStratUnit(id);
        if (!unit)
            unit = unitMng->CreateUnit(soldier);
        if (!unit)
            return;
        unit->actSquad = unit->origSquad = 0;
        unitMng->AssignSquadSlot(slot, unit->id);
        made.push_back(unit->id);
    };
    if (mission->missionPhase == 1 && squad->GetUnit(0) && units.unit2 != -1 && known(units.unit2) &&
        known(units.unit4)) {
        CopyCharacter(*barracks->GetUnit(units.unit4), *squad->GetUnit(0));
        bring(units.unit2, 1);
    }
    if (mission->missionPhase == 2 && units.unit3 != -1 && known(units.unit3))
        bring(units.unit3, 2);
    return made;
}

void CTactGame::PlaceSquadAtEntry(const std::vector<int>& unitIds)
{
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    auto* areaMng = dynamic_cast<CAreaMng*>(m_managers[TMS_AREA]);
    auto* platformMng = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    if (!unitMng || !platformMng || unitIds.empty())
        return;
    std::vector<SFieldId> fields;
    if (areaMng && m_playerEntryAreaId >= 0)
        areaMng->GetAreaFields(m_playerEntryAreaId, fields);
    // Points whose ground the cast does not meet are looked up on the platforms themselves.
    if (CAreasMng* areas = areaMng ? areaMng->GetAreaSet() : nullptr; fields.empty() && areas)
        for (int point = 0; point < areas->GetPointCount(m_playerEntryAreaId); ++point) {
            Vector3 centre;
            areas->GetFieldCentre(m_playerEntryAreaId, point, centre);
            SFieldId field;
            if (platformMng->GetFieldAtPosition(centre, field))
                fields.push_back(field);
        }
    const int direction = GetCapsuleDirection();
    using FieldKey = std::tuple<int, int, int>;
    auto keyOf = [](const SFieldId& f) { return FieldKey{f.pId, f.x, f.y}; };
    std::set<FieldKey> inside;
    for (const SFieldId& f : fields)
        inside.insert(keyOf(f));
    // The capsule's way out: every field outside its deck that a soldier steps onto from a deck
    // field he can stand on, with the field beyond it and the two beside it. Nobody is set down
    // there, so that a soldier on the deck always has open ground to walk out onto (soldiers set
    // down in the doorway or beside it would shut the ones inside in).
    std::set<FieldKey> wayOut;
    std::vector<SFieldId> doorways;
    olk::CAString component;
    CTactUnit* probe = unitMng->GetUnit(unitIds.front());
    if (probe && areaMng && m_playerEntryAreaId >= 0 && areaMng->GetComponentName(m_playerEntryAreaId, component) &&
        std::strcmp(component.c_str(), CAPSULE_INN) == 0)
        for (const SFieldId& f : fields) {
            if (!platformMng->IsValidField(f) || !probe->CanStandAt(f, false))
                continue;
            for (int d = 0; d < 8; d += 2) {
                SFieldId out;
                if (!platformMng->GetNeighbourField(f, d, out) || inside.count(keyOf(out)) ||
                    !probe->CanStandAt(out, false))
                    continue;
                if (wayOut.insert(keyOf(out)).second)
                    doorways.push_back(out);
                for (int e : {d, (d + 2) % 8, (d + 6) % 8}) {
                    SFieldId next;
                    if (platformMng->GetNeighbourField(out, e, next) && !inside.count(keyOf(next)))
                        wayOut.insert(keyOf(next));
                }
            }
        }
    // Every soldier set down must keep a way onto open ground while the others stand where they
    // were set down: from his field, over fields he can stand on, he reaches `need` fields off the
    // deck (a soldier in a one-field doorway, or two at the ends of a row between the capsule and
    // the map's edge, would shut the others in). `need` is half of what the doorways open onto
    // with nobody set down yet, at most OPEN_GROUND / 2.
    constexpr size_t OPEN_GROUND = 64;
    auto groundReached = [&](CTactUnit* unit, const std::vector<SFieldId>& from, size_t cap) {
        std::set<FieldKey> reached;
        std::deque<SFieldId> front;
        size_t outside = 0;
        for (const SFieldId& f : from)
            if (reached.insert(keyOf(f)).second) {
                front.push_back(f);
                outside += inside.count(keyOf(f)) == 0;
            }
        while (!front.empty() && outside < cap) {
            const SFieldId f = front.front();
            front.pop_front();
            for (int d = 0; d < 8; d += 2) {
                SFieldId n;
                if (platformMng->GetNeighbourField(f, d, n) && !reached.count(keyOf(n)) &&
                    unit->CanStandAt(n, true)) {
                    reached.insert(keyOf(n));
                    front.push_back(n);
                    outside += inside.count(keyOf(n)) == 0;
                }
            }
        }
        return outside;
    };
    size_t need = 0;
    if (!doorways.empty())
        need = std::max<size_t>(1, groundReached(probe, doorways, OPEN_GROUND) / 2);
    std::vector<std::pair<CTactUnit*, SFieldId>> standing;
    // A field for the unit: he can stand there, and off the deck his footprint leaves the capsule's
    // way out free.
    auto canTake = [&](CTactUnit* unit, const SFieldId& field) {
        if (!unit || !platformMng->IsValidField(field) || !unit->CanStandAt(field, true))
            return false;
        if (inside.count(keyOf(field)))
            return true;
        std::vector<SFieldId> covered{field};
        platformMng->CollectFootprintFields(field, unit->defaultShapeId, covered, false);
        for (const SFieldId& f : covered)
            if (wayOut.count(keyOf(f)))
                return false;
        return true;
    };
    // The unit set down there: he and everyone set down before him still walk out onto open
    // ground; otherwise he is taken off the map again.
    auto setDown = [&](CTactUnit* unit, const SFieldId& field) {
        if (!canTake(unit, field) || !unit->Place(field, direction))
            return false;
        bool open = need == 0 || groundReached(unit, {field}, need) >= need;
        for (size_t k = 0; open && k < standing.size(); ++k)
            open = groundReached(standing[k].first, {standing[k].second}, need) >= need;
        if (!open) {
            unit->Unplace();
            return false;
        }
        standing.emplace_back(unit, field);
        return true;
    };
    // The entry area's fields first, then outward from them step by step, so a small area still
    // takes the whole squad beside it.
    std::deque<SFieldId> open(fields.begin(), fields.end());
    std::set<FieldKey> seen = inside;
    size_t next = 0;
    int looked = 0;
    while (next < unitIds.size() && !open.empty() && looked < 4096) {
        const SFieldId field = open.front();
        open.pop_front();
        ++looked;
        CTactUnit* unit = unitMng->GetUnit(unitIds[next]);
        if (setDown(unit, field))
            ++next;
        for (int d = 0; d < 8; d += 2) {
            SFieldId neighbour;
            if (platformMng->GetNeighbourField(field, d, neighbour) && seen.insert({neighbour.pId, neighbour.x, neighbour.y}).second)
                open.push_back(neighbour);
        }
    }
    // An entry cut off from the ground (or too small) leaves units over: they take the nearest
    // fields they can stand on around the entry.
    if (next < unitIds.size() && !fields.empty()) {
        Vector3 centre;
        platformMng->GetFieldPosition(fields.front(), centre);
        std::vector<std::pair<float, SFieldId>> nearest;
        for (int p = 0; p < platformMng->GetPlatformCount(); ++p) {
            const CPlatform* platform = platformMng->GetPlatform(p);
            if (!platform || !platform->def)
                continue;
            for (int index = 0; index < platform->def->FieldCount(); ++index) {
                SFieldId field;
                Vector3 at;
                if (!platformMng->FieldFromIndex(p, index, field) || !platformMng->GetFieldPosition(field, at))
                    continue;
                const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
                nearest.emplace_back(dx * dx + dy * dy + dz * dz, field);
            }
        }
        std::sort(nearest.begin(), nearest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < nearest.size() && k < 4096 && next < unitIds.size(); ++k) {
            CTactUnit* unit = unitMng->GetUnit(unitIds[next]);
            if (setDown(unit, nearest[k].second))
                ++next;
        }
    }
    if (next < unitIds.size())
        GEN_LOG("Only %d of %d squad units found a field by the entry", int(next), int(unitIds.size()));
}

// --- the end of a mission --------------------------------------------------------------------------

bool CTactGame::HasNextMissionPhase() const
{
    const CMission* mission = AsMission(m_mission);
    return mission && !mission->missionDone && !m_objectives.missionEnd && mission->HasNextPhase();
}

bool CTactGame::AnyPlayerUnitInExitBox() const
{
    std::vector<int> inside;
    m_objectives.CountPlayerUnitsInBox(&inside);
    return !inside.empty();
}

void CTactGame::ConfirmMissionEnd()
{
    m_objectives.ConfirmEnd();
}

void CTactGame::AbortMission()
{
    m_objectives.AbortMission();
    m_endOfMission = false;
}

bool CTactGame::IsMissionDecided() const
{
    if (!m_endOfMission || !m_mission || HasNextMissionPhase())
        return false;
    const CCutscenePerformer* cutscenes = GetCutscenePerformer();
    return !(cutscenes && cutscenes->IsRunning());
}

bool CTactGame::TakeMissionEnd()
{
    if (!IsMissionDecided())
        return false;
    SetGameSpeed(0);
    m_endOfMission = false;
    m_objectives.FinishStatistics();
    return true;
}
