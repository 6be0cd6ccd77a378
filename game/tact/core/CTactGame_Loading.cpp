// The mission object's side of building and leaving a mission: the managers made for a mission
// (a next phase of the same mission keeps the unit side's), the last step of loading before play,
// the landing capsule's model entries of the deployment screen and the deployment given up.

#include "game/tact/core/CTactGame.h"

#include "game/map/areas/CAreasMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>

namespace {

// The managers every mission (and every phase of it) makes anew, in the order they are made.
constexpr int PHASE_MANAGERS[] = {TMS_PLATFORM, TMS_GROUND, TMS_DOOR, TMS_PROJECTILE, TMS_PATH,
                                  TMS_AREA, TMS_NODES_INFO, TMS_NODE_INFO_TREE, TMS_AFTER_SHOT_EFFECT};
// The unit side's managers, made once per mission and kept across its phases.
constexpr int MISSION_SIDE_MANAGERS[] = {TMS_UNIT, TMS_SCENE_INTERFACE, TMS_SQUAD};

constexpr const char* CAPSULE_FILES[CTactGame::CAPSULE_ENTRIES][2] = {
    {"Tactical/Models/environments/reticul/laputa/kapsle-vrsek_minimap.txt",
     "Tactical/Models/environments/reticul/laputa/kapsle-spodek_minimap.txt"},
    {"Tactical/Models/environments/reticul/laputa/kapsle-vrsek_canplace.txt",
     "Tactical/Models/environments/reticul/laputa/kapsle-spodek_canplace.txt"},
    {"Tactical/Models/environments/reticul/laputa/kapsle-vrsek_unplace.txt",
     "Tactical/Models/environments/reticul/laputa/kapsle-spodek_unplace.txt"}};

bool ReadBoolOption(const char* path, bool fallback)
{
    ConfigFile* options = IStratServices::Get().GetConfig();
    return options ? options->GetBool(path, fallback) : fallback;
}

// The lightmap time of a mission's time of day (1 day, 2 night, 4 twilight; any other value is day).
int LightmapTimeOf(int dayTime)
{
    return dayTime == 2 ? 256 : dayTime == 4 ? 512 : CTactScene::LIGHTMAP_DAY;
}

// The generator's light file of the mission's time of day (1 day, 2 night, 4 twilight; any other
// value is day); null when the map names none or the file is missing.
const char* EnvironmentLightFile(const CSceneGenerator& generator, int dayTime)
{
    const olk::CAString& path = dayTime == 2   ? generator.mainLightsNight
                                : dayTime == 4 ? generator.mainLightsTwilight
                                               : generator.mainLightsDay;
    return !path.IsEmpty() && ArchiveFileExists(path.c_str()) ? path.c_str() : nullptr;
}

// The scene's two outdoor lights from the first two enabled parallel lights of a light file: the
// direction toward the light and the colour times the intensity (the fourth words are kept); the
// ambient light a quarter of their sum. The setup is left as it was when the file has none.
void ReadOutdoorLights(const char* file, LightSetup& setup)
{
    int found = 0;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    ForEachLight(file, [&](Light& light) {
        if (!light.enabled || light.kind != Light::KIND_PARALLEL || found >= 2)
            return;
        const float* d = light.direction;
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length <= 0.0f)
            return;
        float* direction = found == 0 ? setup.dirL0 : setup.dirL1;
        float* colour = found == 0 ? setup.colorL0 : setup.colorL1;
        for (int k = 0; k < 3; ++k) {
            direction[k] = -d[k] / length;
            colour[k] = light.color[k] * light.intensity;
            sum[k] += colour[k];
        }
        direction[3] = 0.0f;
        ++found;
    });
    if (found == 0)
        return;
    for (int k = 0; k < 3; ++k)
        setup.ambientColor[k] = 0.25f * sum[k];
}

}   // namespace

void CTactGame::CreateManagers(uint32_t now)
{
    ResetPlayState();
    ResetClock(now);
    if (!m_nextMissionPhase) {
        StartClock();
        m_debugTexts[0].Format("%d", m_gameTick);
        for (int slot : MISSION_SIDE_MANAGERS)
            if (ManagerFactory make = ManagerFactoryOf(slot))
                SetManager(slot, make(*this));
    }
    for (int slot : PHASE_MANAGERS) {
        ManagerFactory make = ManagerFactoryOf(slot);
        SetManager(slot, make ? make(*this) : nullptr);
    }
    m_missionStartEventChecked = false;
    BindManagers();
}

void CTactGame::FinalizeScene(CTactSceneGeneratorSeam* generator)
{
    CTactScene* main = m_mainSceneObject.get();
    UScene* engine = main ? main->GetScene() : nullptr;
    if (engine) {
        if (ReadBoolOption("system/smart_gamma", false))
            if (auto* game = dynamic_cast<ZUNUScene*>(engine))
                game->SetHdrEnabled(1);
        const auto* mission = dynamic_cast<const CMission*>(m_mission);
        const int dayTime = mission ? mission->dayTime : 1;
        // Without a generator its steps (lightmaps, area meshes, lights) are skipped. The lightmaps
        // are those of the mission's time of day: a night mission is lit by the map's night lights.
        if (generator && !ReadBoolOption("no_lightmaps", false))
            main->ComputeLightmaps(*generator, LightmapTimeOf(dayTime));
        main->ApplyGroundBlendFallback();
        // The outdoor lights of the mission's time of day (the scene's defaults without them).
        const char* lights = m_generator ? EnvironmentLightFile(*m_generator, dayTime) : nullptr;
        LightSetup setup = engine->GetLightSetup();
        if (lights)
            ReadOutdoorLights(lights, setup);
        engine->SetLighting(&setup);
        if (generator)
            main->AddGeneratorAreas(*generator);
        // The environment's lights go to the scene as its light nodes.
        if (lights) {
            Matrix4 offset;
            offset.MakeTranslation(m_generator->lightsOffset[0], m_generator->lightsOffset[1],
                                   m_generator->lightsOffset[2]);
            LoadLightsIntoNode(engine->GetSceneRoot(), lights, &offset, true);
        }
    }
    m_nextMissionPhase = false;
    m_difficultyDamage.Load();
    m_sceneReady = true;
}

void CTactGame::SetupCapsuleModels()
{
    if (!m_mission || !m_mission->HasDeployment())
        return;
    for (int k = 0; k < CAPSULE_ENTRIES; ++k) {
        SCapsuleModelEntry& entry = m_capsuleModels[size_t(k)];
        entry.areaId = -1;
        entry.pointIndex = -1;
        entry.topModel = CAPSULE_FILES[k][0];
        entry.bottomModel = CAPSULE_FILES[k][1];
    }
    // A deployment left without starting kept its chosen point in the mission: offered again as the
    // chosen one while the map still has that landing point.
    const auto* mission = dynamic_cast<const CMission*>(m_mission);
    if (mission && m_generator && mission->deploymentAreaId >= 0 && mission->deploymentPointIndex >= 0) {
        const CAreasMng& areas = m_generator->GetAreaSet();
        if (mission->deploymentPointIndex < areas.GetPointCount(mission->deploymentAreaId) &&
            areas.GetUseName(mission->deploymentAreaId) == "Deployment_area") {
            m_capsuleModels[1].areaId = mission->deploymentAreaId;
            m_capsuleModels[1].pointIndex = mission->deploymentPointIndex;
        }
    }
    ShowDeploymentAreas(m_minimapScene.get());
}

void CTactGame::CancelDeployment()
{
    if (auto* mission = dynamic_cast<CMission*>(m_mission); mission && mission->HasDeployment()) {
        mission->deploymentAreaId = m_capsuleModels[1].areaId;
        mission->deploymentPointIndex = m_capsuleModels[1].pointIndex;
    }
    HideDeploymentAreas(m_minimapScene.get());
    m_minimapShown = false;
    m_minimapScene.reset();
    m_generator.reset();
}
