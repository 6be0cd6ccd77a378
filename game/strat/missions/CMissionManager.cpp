#include "game/strat/missions/CMissionManager.h"

#include "game/configdb/tables/MissionRecords.h"
#include "olk/LogFacility.h"

CMissionManager::CMissionManager() = default;
CMissionManager::~CMissionManager() = default;

int CMissionManager::AddMission(std::unique_ptr<CMission> mission)
{
    const int id = int(missionList.size());
    if (mission)
        mission->id = id;
    missionList.push_back(std::move(mission));
    return id;
}

CMission* CMissionManager::FindMission(int id, int* position) const
{
    for (size_t k = 0; k < missionList.size(); ++k)
        if (missionList[k] && missionList[k]->id == id) {
            if (position)
                *position = int(k);
            return missionList[k].get();
        }
    if (position)
        *position = int(missionList.size());
    return nullptr;
}

CMission* CMissionManager::GetMission(int index) const
{
    if (index < 0 || size_t(index) >= missionList.size())
        return nullptr;
    return missionList[size_t(index)].get();
}

void CMissionManager::RelinkTemplates()
{
    for (auto& mission : missionList) {
        if (!mission || mission->templateName.IsEmpty())
            continue;
        // The layouts a save holds are the phases' draws of a started mission: a mission loaded
        // mid-play rebuilds its map from them. They stay when they are one per phase of the linked
        // template, as that template gave them; otherwise the mission takes the template's defaults.
        std::vector<SMissionVariant> saved = std::move(mission->variants);
        mission->SetTemplate(m_templates ? m_templates->GetUsable(mission->templateName.c_str()) : nullptr);
        if (saved.size() == mission->variants.size())
            mission->variants = std::move(saved);
        const int phases = mission->GetPhaseCount();
        if (phases > 0 && (mission->missionPhase < 0 || mission->missionPhase >= phases))
            OLK_REPORT("Mission %d: phase %d outside the %d of template %s\n", mission->id,
                       mission->missionPhase, phases, mission->templateName.c_str());
    }
}

void CMissionManager::MinuteUpdate(CMissionExpiryHooks& hooks)
{
    // By index: the hooks may add missions, which wait for the next minute.
    const size_t count = missionList.size();
    for (size_t k = 0; k < count && k < missionList.size(); ++k) {
        CMission* mission = missionList[k].get();
        if (!mission || mission->missionDone || mission->IsNeverExpiringOrigin())
            continue;
        if ((!mission->isStoryMission && mission->lifeTime <= 0) || mission->forceExpiry) {
            if (mission->missionOrigin != 21)
                mission->playerVictory = false;
            if (!mission->shown)
                hooks.OnMissionRemoved(int(k));
            hooks.OnMissionFinished(*mission, 0);
        } else if (!mission->isStoryMission) {
            --mission->lifeTime;
        }
    }
}
