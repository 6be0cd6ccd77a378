#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CScannerWaves.h"

#include "game/tact/scene/CCameraMng.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/scene/CAnimationLink.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/units/combat/CAfterShotMng.h"
#include "game/tact/story/CTactObjectivesWorld.h"
#include "game/tact/story/CTactStatsWorld.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/physics/PhysicsScene.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/BasicWnd.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

CTactGame* g_currentGame = nullptr;
CTactGame::ManagerFactory g_managerFactories[TMS_COUNT] = {};

int StepMsOf(float rate)
{
    return rate == 0.0f ? 0 : int(std::ceil(1000.0f / rate));
}

// The tick rate of a game speed: 0 paused, 1 a quarter of the default rate, 2 the default, 3 twice
// it; any other speed keeps the rate there is.
float TickRateOfSpeed(int speed, float defaultRate, float current)
{
    switch (speed) {
    case 0: return 0.0f;
    case 1: return defaultRate * 0.25f;
    case 2: return defaultRate;
    case 3: return defaultRate * 2.0f;
    default: return current;
    }
}

// The managers whose estimates the game's own estimate and dump include, in that order.
constexpr int ESTIMATED_MANAGERS[] = {TMS_PLATFORM, TMS_UNIT, TMS_GROUND, TMS_DOOR, TMS_PROJECTILE, TMS_PATH};

// What ReleaseManagers deletes for every mission, in its order, and what only at the end of the
// whole mission.
constexpr int MISSION_MANAGERS[] = {TMS_GROUND, TMS_DOOR,       TMS_PROJECTILE,     TMS_PATH,
                                    TMS_PLATFORM, TMS_AREA,     TMS_NODES_INFO,     TMS_NODE_INFO_TREE,
                                    TMS_AFTER_SHOT_EFFECT};
constexpr int KEPT_PHASE_MANAGERS[] = {TMS_SCENE_INTERFACE, TMS_UNIT, TMS_CAMERA, TMS_SQUAD};

// The order RecreateManagers makes missing managers in: the camera, unit and scene-interface
// managers first (the animation link learns the tick rate between), then the others.
constexpr int FIRST_MANAGERS[] = {TMS_CAMERA, TMS_UNIT, TMS_SCENE_INTERFACE};
constexpr int LATER_MANAGERS[] = {TMS_GROUND, TMS_DOOR,  TMS_PROJECTILE,       TMS_PATH,
                                  TMS_AREA,   TMS_NODES_INFO, TMS_SQUAD, TMS_NODE_INFO_TREE,
                                  TMS_AFTER_SHOT_EFFECT};

}   // namespace

CTactGame::CTactGame()
{
    g_currentGame = this;
    m_debugTextVisible.fill(false);
    m_animationLink = std::make_unique<CAnimationLink>(this);
    ResetDebugTexts();
    ResetPlayState();
    m_logger.LoadEventTypesFile(CLogger::DEFAULT_TYPES_FILE);
    m_missionRandom = std::make_unique<int32_t>(IStratServices::Get().NewRandomSeed());
    if (ManagerFactory make = g_managerFactories[TMS_CUTSCENE])
        SetManager(TMS_CUTSCENE, make(*this));
    // The event list comes from the archive, where a patch may replace it: a broken file leaves
    // what was read before it (logged) and the game runs without the rest.
    m_tactEventList.LoadFile(nullptr, olk::CAString(TactEvent::FILE_NAME));
    if (ParticleManager* particles = SceneResources::Get().particles) {
        m_wallParticles = particles->LoadParticle(WALL_PARTICLES, false, false);
        m_windowParticles = particles->LoadParticle(WINDOW_PARTICLES, false, false);
    }
    m_explosionSound.SetFileName(EXPLOSION_SOUND);
    m_objectives.SetGame(this);
    m_objectivesWorld = std::make_unique<CTactObjectivesWorld>(*this);
    m_statsWorld = std::make_unique<CTactGameStatsWorld>(*this);
    m_objectives.SetWorld(m_objectivesWorld.get());
    m_objectives.tactStats.SetWorld(m_statsWorld.get());
}

CTactGame::~CTactGame()
{
    m_generator.reset();
    ReleaseInfluenceAreas();
    // The mines' models go with the scene they lie in; the units lose the effects with the game.
    m_placedItemManager.RemoveAll();
    if (CScannerWaves::Instance().GetScene() == m_mainSceneObject.get()) {
        CScannerWaves::Instance().Clear();
        CScannerWaves::Instance().SetScene(nullptr);
    }
    ReleaseItemEffects();
    if (m_seam)
        m_seam->ReleaseUnits();
    for (int slot = 0; slot < TMS_COUNT; ++slot) {
        delete m_managers[slot];
        m_managers[slot] = nullptr;
    }
    m_mainScene = nullptr;
    m_mainSceneObject.reset();
    m_minimapScene.reset();
    m_missionRandom.reset();
    m_animationLink.reset();
    if (g_currentGame == this)
        g_currentGame = nullptr;
    if (ParticleManager* particles = SceneResources::Get().particles) {
        if (m_wallParticles)
            particles->ReleaseParticle(m_wallParticles);
        if (m_windowParticles)
            particles->ReleaseParticle(m_windowParticles);
    }
}

std::unique_ptr<CTactGameSeam> CTactGame::Create(CGameRoot& root)
{
    auto game = std::make_unique<CTactGame>();
    game->SetTutorialList(root.GetTutorialList());
    return game;
}

void CTactGame::SetManagerFactory(int slot, ManagerFactory factory)
{
    if (slot >= 0 && slot < TMS_COUNT)
        g_managerFactories[slot] = factory;
}

CTactGame::ManagerFactory CTactGame::ManagerFactoryOf(int slot)
{
    return slot >= 0 && slot < TMS_COUNT ? g_managerFactories[slot] : nullptr;
}

CTactGame* CTactGame::GetCurrent()
{
    return g_currentGame;
}

// --- clock ------------------------------------------------------------------------------------

void CTactGame::SetTickRate(float rate)
{
    m_tickRate = rate;
    m_stepMs = StepMsOf(rate);
}

void CTactGame::ResetClock(uint32_t now)
{
    m_defaultTickRate = DEFAULT_TICK_RATE;
    m_stepClock = now;
    m_lastFrameTime = now;
    m_tickRatio = 0.1f;
    m_currentGameSpeed = 0;
    m_stepMs = StepMsOf(DEFAULT_TICK_RATE);
    m_tickRate = 0.0f;
}

void CTactGame::StartClock()
{
    m_tickRate = m_defaultTickRate;
    m_currentGameSpeed = 2;
    m_gameSpeedBeforePause = 2;
    m_stepMs = StepMsOf(m_tickRate);
    m_gameTick = 0;
    SetGameSpeed(0);
    SetAnimTickRate();
}

void CTactGame::SetAnimTickRate()
{
    m_msPerTick = m_defaultTickRate == 0.0f ? 0.0f : 1000.0f / m_defaultTickRate;
    if (m_animationLink)
        m_animationLink->SetTickRate();
}

void CTactGame::SetGameSpeed(int speed)
{
    if (speed == m_currentGameSpeed)
        return;
    if (speed == 0) {
        m_gameSpeedBeforePause = m_currentGameSpeed;
        m_logger.AddLogEvent("GAME_PAUSE", 0);
        m_clockRunning = false;
    } else if (speed == 4) {
        speed = m_gameSpeedBeforePause;
        if (speed < 1 || speed > 3) {
            // The remembered speed comes from a save game: a pause never remembers anything but
            // a running speed, so anything else resumes at normal speed instead of a clock that
            // cannot step.
            olk::CAssertReturnScope returning;
            OLK_REPORT("tactical clock: remembered speed %d is no running speed; resuming at normal speed\n",
                       speed);
            speed = 2;
        }
        m_logger.AddLogEvent("GAME_UNPAUSE", 0);
        m_stepClock = m_lastFrameTime;
        m_clockRunning = true;
    } else {
        m_logger.AddLogEvent("GAME_SPEED_CHANGE", 0, {LogValue::Float(double(speed))});
        if (m_currentGameSpeed == 0) {
            m_stepClock = m_lastFrameTime;
            m_clockRunning = true;
        }
    }
    m_currentGameSpeed = speed;
    m_tickRate = TickRateOfSpeed(speed, m_defaultTickRate, m_tickRate);
    m_stepMs = StepMsOf(m_tickRate);
}

void CTactGame::ResumeGame()
{
    if (!m_clockRunning)
        SetGameSpeed(4);
}

void CTactGame::PauseAndCheckObjectives()
{
    if (!m_clockRunning)
        return;
    m_objectives.CheckMissionEnd(false);
    if (m_seam)
        m_seam->CheckMissionEnd(0);
    SetGameSpeed(0);
}

int64_t CTactGame::GetGameTimeMs() const
{
    if (m_defaultTickRate == 0.0f)
        return 0;
    return int64_t((double(m_gameTick) + double(m_tickRatio)) * (1000.0 / double(m_defaultTickRate)));
}

void CTactGame::Update(uint32_t now)
{
    if (m_seam)
        m_seam->UpdateCameras(now);
    if (CCameraMng* cameras = GetCameraMng())
        cameras->Update();
    // The window calls this every frame, also before a mission scene exists: the quiet lookup.
    if (CTactScene* scene = FindActiveScene()) {
        const float factor = m_defaultTickRate == 0.0f ? 0.0f : m_tickRate / m_defaultTickRate;
        scene->Update(int(now - m_lastFrameTime), factor);
    }
    RunSteps(now);
    m_lastFrameTime = now;
}

void CTactGame::RunSteps(uint32_t now)
{
    if (m_sceneReady) {
        int32_t d = int32_t(now - m_stepClock);
        int32_t period = m_stepMs;
        // The loop needs a step above 0: a clock running at speed 0 or a zero rate runs nothing.
        if (m_clockRunning && period > 0) {
            const float speedFactor = m_defaultTickRate == 0.0f ? 0.0f : m_tickRate / m_defaultTickRate;
            int32_t bound = int32_t(speedFactor * float(4 * period));
            if (bound < period)
                bound = period;
            if (d > bound) {
                m_stepClock = now - uint32_t(bound);
                d = bound;
            }
            while (d >= period) {
                bool stopped = false;
                if (!StepOnce(now, d, stopped))
                    return;   // the mission ended inside the step: nothing more this frame
                period = m_stepMs;
                if (stopped || period <= 0)
                    break;
            }
            period = m_stepMs;
            if (period > 0 && d >= 0)
                m_tickRatio = float(d % period) / float(period);
        }
    }
    if (m_debugTextVisible[1] && m_seam)
        m_debugTexts[1] = m_seam->GetUnitInfoText();
    if (m_sceneReady)
        RunStoryChecks(now);
    UpdateDebugTexts();
}

bool CTactGame::StepOnce(uint32_t now, int32_t& d, bool& stopped)
{
    if (m_seam) {
        m_seam->RunPlanSteps();
        m_seam->HandleDeadUnits();
        m_seam->StandUpFallenUnits();
        m_seam->RefreshUnitPlans();
        RunSquadStep();
        m_seam->UnitStep();
        if (!m_seam->IsMissionGoing()) {
            PauseAndCheckObjectives();
            return false;
        }
    }
    Tick();
    const int32_t period = m_stepMs;
    m_stepClock += uint32_t(period);
    d = int32_t(now - m_stepClock);
    stopped = !m_clockRunning;
    return true;
}

void CTactGame::Tick()
{
    if (m_seam) {
        m_seam->ProjectileTick();
        m_seam->UnitTick();
        if (m_gameTick % 10 == 0)
            m_seam->AfterShotUpdate(GetGameTimeMs());
        m_seam->InfluenceTick();
    }
    m_influenceAreaSolver.Tick();
    if (m_seam)
        m_seam->PlacedItemTick();
    // The marks of shots whose time is up leave the scene every tenth tick.
    if (m_gameTick % 10 == 0)
        if (auto* marks = dynamic_cast<CAfterShotMng*>(m_managers[TMS_AFTER_SHOT_EFFECT]))
            marks->Tick();
    m_placedItemManager.Tick();
    m_objectives.Tick();
    if (m_seam)
        m_seam->ObjectivesTick();
    ++m_gameTick;
    m_debugTexts[0].Format("%d", m_gameTick);
}

void CTactGame::UpdateFrame()
{
    if (CTactScene* scene = FindActiveScene())
        if (UScene* engine = scene->GetScene())
            engine->ApplyCameraTransform();
    if (m_sceneReady && m_seam)
        m_seam->UpdateFrame(m_minimapShown);
    if (m_sceneReady) {
        m_objectives.UpdateMarkers(m_lastFrameTime - m_markerClock);
        m_markerClock = m_lastFrameTime;
        // The 3D cursor follows the pointer: its place in the window, clamped to the window.
        int x = 0, y = 0, width = 0, height = 0;
        if (ReadPointer(x, y, width, height) && width > 0 && height > 0) {
            const float u = float(std::clamp(x, 0, width)) / float(width);
            const float v = float(std::clamp(y, 0, height)) / float(height);
            UpdateCursor(u, v, false);
        }
    }
}

namespace {

bool AppPointer(int& x, int& y, int& width, int& height)
{
    BasicApp* app = GetApp();
    BasicWnd* window = app ? app->GetMainWnd() : nullptr;
    if (!window)
        return false;
    x = window->GetMouseX();
    y = window->GetMouseY();
    // While a replay runs, the recorded pointer that the window manager holds.
    if (const auto* screen = dynamic_cast<const GUIScreen*>(window))
        if (const GUIWndManager* manager = screen->GetGUIWndManager(); manager && manager->IsReplaying()) {
            x = manager->GetInputState().x;
            y = manager->GetInputState().y;
        }
    width = window->GetClientWidth();
    height = window->GetClientHeight();
    return true;
}

CTactGame::PointerSource g_pointerSource = nullptr;

}   // namespace

void CTactGame::SetPointerSource(PointerSource source)
{
    g_pointerSource = source;
}

bool CTactGame::ReadPointer(int& x, int& y, int& width, int& height)
{
    return g_pointerSource ? g_pointerSource(x, y, width, height) : AppPointer(x, y, width, height);
}

void CTactGame::RestoreClock(int32_t gameTick, int32_t speedBeforePause, int32_t currentSpeed, float tickRatio,
                             int32_t randSeed)
{
    m_gameTick = gameTick;
    m_gameSpeedBeforePause = speedBeforePause;
    m_currentGameSpeed = currentSpeed;
    m_tickRatio = tickRatio;
    m_randSeed = randSeed;
    // The clock runs at the saved speed: a game saved while running goes on running once its
    // scene is ready, stepping from the present frame; one saved paused stays paused. Setting the
    // speed alone would leave the clock stopped under a running speed, which no speed button
    // could start again.
    m_clockRunning = currentSpeed != 0;
    m_tickRate = TickRateOfSpeed(currentSpeed, m_defaultTickRate, m_tickRate);
    m_stepMs = StepMsOf(m_tickRate);
    m_stepClock = m_lastFrameTime;
}

// --- random -----------------------------------------------------------------------------------

int CTactGame::DrawMissionRandom(int n)
{
    if (!m_missionRandom)
        m_missionRandom = std::make_unique<int32_t>(0);
    return CRandomGenerator::GetRandom(*m_missionRandom, n);
}

void CTactGame::RenewRandomSeed()
{
    int32_t state = m_missionRandom ? *m_missionRandom : 0;
    state = int32_t(uint32_t(state) * 214013u + 2531011u);
    m_randSeed = (state >> 16) & 0x7FFF;
    m_missionRandom = std::make_unique<int32_t>(m_randSeed);
}

// --- managers and scenes ----------------------------------------------------------------------

void CTactGame::SetManager(int slot, CTactMngBase* manager)
{
    if (slot < 0 || slot >= TMS_COUNT) {
        delete manager;
        return;
    }
    if (m_managers[slot] != manager)
        delete m_managers[slot];
    m_managers[slot] = manager;
}

void CTactGame::BindManagers()
{
    m_game = this;
    m_mainScene = m_mainSceneObject.get();
    for (int slot = 0; slot < TMS_COUNT; ++slot)
        if (slot != TMS_CAMERA && m_managers[slot])
            m_managers[slot]->Bind(this);
}

bool CTactGame::RecreateManagers()
{
    for (int slot : FIRST_MANAGERS)
        if (!m_managers[slot] && g_managerFactories[slot]) {
            m_managers[slot] = g_managerFactories[slot](*this);
            if (slot == TMS_CAMERA && m_managers[slot])
                m_managers[slot]->Bind(this);
        }
    SetAnimTickRate();
    for (int slot : LATER_MANAGERS)
        if (!m_managers[slot] && g_managerFactories[slot])
            m_managers[slot] = g_managerFactories[slot](*this);
    BindManagers();
    // A save's placed items are read next: their models need the scene, their checks the units.
    ConnectItemServices();
    return true;
}

void CTactGame::AfterLoad()
{
    if (m_seam)
        m_seam->AfterLoad();
    m_objectives.Init(true);
    m_missionRandom = std::make_unique<int32_t>(m_randSeed);
    m_stepMs = StepMsOf(m_tickRate);
    SetAnimTickRate();
    RemakeHoles();
    CScannerWaves::Instance().SetScene(m_mainSceneObject.get());
    CScannerWaves::Instance().RebuildNodes();
    // A save made while a cutscene showed its actor holds the cutscene camera, but no cutscene
    // runs after a load to give the camera back: the player's camera is taken up again.
    if (CCameraMng* cameras = GetCameraMng())
        if (cameras->GetMode() == CCameraMng::CUTSCENE)
            cameras->SetMode(CCameraMng::PREVIOUS);
    m_sceneReady = true;
}

void CTactGame::ReleaseManagers()
{
    if (m_seam)
        m_seam->ClearInfluenceSolver();
    ReleaseInfluenceAreas();
    // The markers live in the main scene: none outlives the mission (or stays for the next phase).
    m_objectives.RemoveMarkers();
    m_mission = nullptr;
    m_sceneReady = false;
    if (m_seam && m_managers[TMS_UNIT])
        m_seam->ClearUnitMissionState();
    // The units that stay for the next phase let go of the ground that goes with this one.
    if (auto* units = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT])) {
        units->SetGroundInventory(nullptr);
        for (const auto& unit : units->GetUnits())
            if (unit && unit->currentData)
                unit->currentData->ground = nullptr;
    }
    for (int slot : MISSION_MANAGERS)
        SetManager(slot, nullptr);
    if (m_seam) {
        if (m_managers[TMS_CUTSCENE])
            m_seam->FinishCutscenes();
        m_seam->ClearMissionMaps();
    }
    m_groundMaterialMap.Clear();
    m_placedItemManager.RemoveAll();
    CScannerWaves::Instance().Clear();
    if (m_nextMissionPhase) {
        for (CTactScene* scene : {m_mainSceneObject.get(), m_minimapScene.get()})
            if (scene)
                scene->ReleaseMainNode();
    } else {
        m_logger.events.clear();
        m_logger.needsRedraw = true;
        for (int slot : KEPT_PHASE_MANAGERS)
            SetManager(slot, nullptr);
        // The animation system must not collide with a scene that is gone.
        if (m_animationLink && m_mainSceneObject && m_animationLink->GetScene() &&
            m_animationLink->GetScene() == m_mainSceneObject->GetScene())
            m_animationLink->SetScene(nullptr);
        m_mainScene = nullptr;
        m_mainSceneObject.reset();
        m_minimapScene.reset();
        m_minimapShown = false;
    }
    // The managers that stay must not keep pointers to the ones deleted.
    for (int slot = 0; slot < TMS_COUNT; ++slot)
        if (m_managers[slot])
            m_managers[slot]->Bind(this);
    ConnectItemServices();
}

void CTactGame::SetMainScene(std::unique_ptr<CTactScene> scene)
{
    // The placed items' models lie in the scene that goes: they go with it. So do the bodies,
    // shadows and markers of units standing in it: they leave the map before their scene is gone.
    if (m_mainSceneObject.get() != scene.get()) {
        m_placedItemManager.RemoveAll();
        if (m_mainSceneObject && m_seam)
            m_seam->ReleaseUnits();
    }
    if (m_mainSceneObject.get() != scene.get())
        CScannerWaves::Instance().SetScene(nullptr);   // its waves' models go with the old scene
    m_mainSceneObject = std::move(scene);
    m_mainScene = m_mainSceneObject.get();
    m_placedItemManager.SetScene(m_mainSceneObject.get());
    CScannerWaves::Instance().SetScene(m_mainSceneObject.get());
}

void CTactGame::SetMinimapScene(std::unique_ptr<CTactScene> scene)
{
    m_minimapScene = std::move(scene);
    m_minimapShown = true;
    // The minimap is looked at before the mission's other managers exist (the deployment screen):
    // the camera manager is made for it then and kept for the mission.
    if (!m_managers[TMS_CAMERA])
        if (ManagerFactory make = ManagerFactoryOf(TMS_CAMERA)) {
            SetManager(TMS_CAMERA, make(*this));
            if (m_managers[TMS_CAMERA])
                m_managers[TMS_CAMERA]->Bind(this);
        }
    if (CCameraMng* cameras = GetCameraMng())
        cameras->SetupMinimapCameras();
}

CTactScene* CTactGame::FindActiveScene() const
{
    CTactScene* main = m_mainSceneObject.get();
    if (main && main->GetScene() && !m_minimapShown)
        return main;
    CTactScene* minimap = m_minimapScene.get();
    if (minimap && minimap->GetScene() && m_minimapShown)
        return minimap;
    return nullptr;
}

CTactScene* CTactGame::GetActiveScene() const
{
    CTactScene* scene = FindActiveScene();
    if (!scene)
        OLK_REPORT("No scene is active, cannot return active scene!");
    return scene;
}

bool CTactGame::ToggleMinimap()
{
    m_sceneReady = false;
    if (m_minimapShown) {
        if (m_mainSceneObject)
            m_mainSceneObject->Render();
        m_minimapShown = false;
        if (m_seam)
            m_seam->SetCameraMode(8);
    } else {
        m_minimapShown = true;
        if (m_minimapScene)
            m_minimapScene->Render();
        if (m_seam)
            m_seam->SetCameraMode(1);
        if (m_tutorials && m_tutorials->IsValidIndex(21) && !m_tutorials->IsProcessed(21))
            m_tutorials->Trigger(21);
    }
    m_sceneReady = true;
    return m_minimapShown;
}

void CTactGame::CopySideTable(const std::vector<std::array<int32_t, 8>>& entries)
{
    if (!m_seam)
        return;
    const int count = std::min(int(entries.size()), m_seam->GetSideRecordCount());
    for (int j = 0; j < count; ++j)
        m_seam->SetSideRecord(j, entries[size_t(j)].data(), entries[size_t(j)].data() + 4);
}

int CTactGame::EstimateMemory() const
{
    int64_t size = int64_t(sizeof(CTactGame));
    for (int slot : ESTIMATED_MANAGERS)
        if (const CTactMngBase* manager = m_managers[slot])
            size += manager->GetMemorySize();
    return int(std::min<int64_t>(size, INT32_MAX));
}

std::string CTactGame::DumpMemory(int indent) const
{
    const std::string prefix(size_t(std::max(indent, 0)), ' ');
    char line[80];
    std::snprintf(line, sizeof line, "%sTactGame: %d\n", prefix.c_str(), EstimateMemory());
    std::string text = line;
    for (int slot : ESTIMATED_MANAGERS)
        if (const CTactMngBase* manager = m_managers[slot])
            text += manager->GetMemoryText(std::max(indent, 0) + 1);
    return text;
}

MemoryUsageReport& CTactGame::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport managers;
    CTactMngBase::ReportMemory(managers);
    report.Merge(managers);
    report.Add(uint32_t(sizeof(CTactGame)), "TactGame");
    for (const CTactScene* scene : {m_mainSceneObject.get(), m_minimapScene.get()})
        if (scene) {
            MemoryUsageReport sceneReport;
            scene->ReportMemory(sceneReport);
            report.Merge(sceneReport);
        }
    if (CTactMngBase* platforms = m_managers[TMS_PLATFORM]) {
        MemoryUsageReport platformReport;
        platforms->ReportMemory(platformReport);
        report.Merge(platformReport);
    }
    return report;
}
