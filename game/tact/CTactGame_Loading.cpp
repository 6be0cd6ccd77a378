// The mission object's side of building and leaving a mission: the managers made for a mission
// (a next phase of the same mission keeps the unit side's), the last step of loading before play,
// the landing capsule's model entries of the deployment screen and the deployment given up.

#include "game/tact/CTactGame.h"

#include "game/map/CSceneGenerator.h"
#include "game/strat/CMission.h"
#include "game/strat/StratServices.h"
#include "game/tact/CTactManagerSeam.h"
#include "game/tact/CTactScene.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/scene/uscene/UScene.h"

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
    if (main && main->GetScene()) {
        // Without a generator its steps (lightmaps, area meshes) are skipped.
        if (generator && !ReadBoolOption("no_lightmaps", false))
            main->ComputeLightmaps(*generator);
        main->ApplyGroundBlendFallback();
        if (generator)
            main->AddGeneratorAreas(*generator);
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
}

void CTactGame::CancelDeployment()
{
    if (auto* mission = dynamic_cast<CMission*>(m_mission); mission && mission->HasDeployment()) {
        mission->deploymentAreaId = m_capsuleModels[1].areaId;
        mission->deploymentPointIndex = m_capsuleModels[1].pointIndex;
    }
    m_minimapShown = false;
    m_minimapScene.reset();
    m_generator.reset();
}
