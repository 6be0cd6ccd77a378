/*
 * Answers what a mission's stored codes and its linked template mean: which phases exist, what
 * each is played for, whether the squad deploys and who the enemy is. SetTemplate makes the link
 * and sizes the variants to it; until then there are no phases and the phase queries fall back to
 * a default row. GetPhaseInfo is the checked way to a template row, used for the phase's file name
 * and its deployment. The origin number decides visibility, faction and the origin tests. The
 * remaining methods keep tallies of squads, unit types and races and check their indices.
 */
#include "game/strat/missions/CMission.h"

#include "game/configdb/tables/MissionRecords.h"

#include <algorithm>
#include <cstring>

namespace {
// Lives as long as the program, so GetPhaseInfo can return a reference to it when there is no row.
const CMissionPhase DEFAULT_PHASE{};

bool OneOf(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}
}   // namespace

CMission::CMission() = default;

// The comparison is case-sensitive, and an unknown name gives the same 0 as "Elim", so a caller
// cannot tell the two apart.
int CMission::ObjectiveKindOfName(const char* name)
{
    static const struct
    {
        const char* name;
        int kind;
    } KINDS[] = {{"Elim", MISSION_OBJECTIVE_ELIM},       {"Capture", MISSION_OBJECTIVE_CAPTURE},
                 {"Destroy", MISSION_OBJECTIVE_DESTROY}, {"Rescue", MISSION_OBJECTIVE_RESCUE},
                 {"Recover", MISSION_OBJECTIVE_RECOVER}, {"Protect", MISSION_OBJECTIVE_PROTECT},
                 {"Aid", MISSION_OBJECTIVE_AID},         {"Base", MISSION_OBJECTIVE_BASE},
                 {"Kill", MISSION_OBJECTIVE_KILL},       {"Reach", MISSION_OBJECTIVE_REACH}};
    if (!name)
        return MISSION_OBJECTIVE_ELIM;
    for (const auto& entry : KINDS)
        if (std::strcmp(entry.name, name) == 0)
            return entry.kind;
    return MISSION_OBJECTIVE_ELIM;
}
CMission::~CMission() = default;

void CMission::SetTemplate(const CMissionTemplateRecord* row)
{
    // The template is set first because GetPhaseCount reads it. The assign drops layouts already
    // drawn; RelinkTemplates moves them out beforehand to keep them.
    m_template = row;
    variants.assign(size_t(GetPhaseCount()), SMissionVariant());
}

void CMission::PrepareSave()
{
    // The name stands in for the pointer in a save; RelinkTemplates looks the template up by it
    // after a load.
    if (m_template)
        templateName = m_template->name;
    else
        templateName = "";
}

int CMission::GetPhaseCount() const
{
    if (!m_template)
        return 0;
    // The template's rows are the phases that exist; a count beyond them has no rows.
    return std::clamp(m_template->phases, 0, int(m_template->phaseList.size()));
}

int CMission::PhaseObjective(int phase) const
{
    int objective = missionObjective;
    // With three phases and Eliminate the phases are Reach, Reach, Eliminate; with Capture they
    // are Capture, Capture, Eliminate. A single phase keeps the mission's objective.
    if (GetPhaseCount() > 1) {
        if (phase + 1 >= GetPhaseCount())
            objective = MISSION_OBJECTIVE_ELIM;
        else if (objective == MISSION_OBJECTIVE_ELIM)
            objective = MISSION_OBJECTIVE_REACH;
    }
    // Comes last so that the story rules override the general one. Origin 22 leaves its phase 1
    // with the result from above.
    switch (missionStoryOrigin) {
    case 22:
        if (phase == 0)
            objective = MISSION_OBJECTIVE_REACH;
        else if (phase == 2)
            objective = MISSION_OBJECTIVE_ELIM;
        break;
    case 26: objective = MISSION_OBJECTIVE_REACH; break;
    case 30: objective = phase == 1 ? MISSION_OBJECTIVE_DESTROY : MISSION_OBJECTIVE_REACH; break;
    default: break;
    }
    return objective;
}

const CMissionPhase& CMission::GetPhaseInfo(int phase) const
{
    // The phase comes from save games too: one outside the template's gets the default row.
    if (!m_template || phase < 0 || phase >= GetPhaseCount())
        return DEFAULT_PHASE;
    return m_template->phaseList[size_t(phase)];
}

const char* CMission::GetPhaseFileName() const
{
    const olk::CAString& file = GetPhaseInfo(missionPhase).templatePhase;
    // The default row has no name, so a missing template or an outside phase also ends as null.
    // The pointer belongs to the template's row.
    return file.IsEmpty() ? nullptr : file.c_str();
}

bool CMission::HasNextPhase() const
{
    return m_template && missionPhase < GetPhaseCount() - 1;
}

bool CMission::NeedsDeployment() const
{
    // These origins and Protect missions never deploy, whatever the template's row says.
    if ((missionOrigin >= 4 && missionOrigin <= 7) || missionObjective == MISSION_OBJECTIVE_PROTECT)
        return false;
    if (!m_template)
        return false;
    return GetPhaseInfo(missionPhase).deploy == 1;
}

void CMission::SetMissionOrigin(int origin)
{
    missionOrigin = origin;
    // Origins 10 to 17, 22 to 25 and from 28 up stay hidden, as does any negative one.
    isVisible = (origin >= 0 && origin <= 9) || (origin >= 18 && origin <= 21) || origin == 26 || origin == 27;
    lifeTime = NEW_LIFETIME;
}

int CMission::GetFaction() const
{
    // For a story mission the story origin alone decides; missionOrigin is not looked at.
    if (isStoryMission)
        return missionStoryOrigin == 7 ? 6 : 9;
    if (OneOf(missionOrigin, {0, 4, 8, 14}))
        return 8;
    if (OneOf(missionOrigin, {1, 5, 9, 10, 11, 16}))
        return 4;
    if (OneOf(missionOrigin, {2, 6}))
        return 5;
    if (OneOf(missionOrigin, {3, 7, 15, 17}))
        return 6;
    return 9;
}

bool CMission::IsFactionAreaOrigin() const { return missionOrigin >= 0 && missionOrigin <= 3; }
bool CMission::IsPlayerAreaOrigin() const { return missionOrigin >= 4 && missionOrigin <= 7; }
bool CMission::IsFurtherPlayerAreaOrigin() const { return missionOrigin == 8 || missionOrigin == 9; }
bool CMission::IsRequestedOrigin() const { return missionOrigin >= 18 && missionOrigin <= 20; }
bool CMission::IsCultistOrigin() const { return OneOf(missionOrigin, {1, 5, 9, 19}); }
bool CMission::IsMutantOrigin() const { return OneOf(missionOrigin, {0, 4, 8, 20}); }
bool CMission::IsLaputaStoryOrigin() const { return missionOrigin == 24 || missionOrigin == 28; }
bool CMission::IsNeverExpiringOrigin() const { return missionOrigin == 25 || missionOrigin == 31; }

void CMission::AddAISquadInfo(const char* unitType, int aiType, int phase, int list)
{
    // The order here is the meaning of the list number: 0 friend, 1 first foe, 2 second foe, 3
    // special.
    std::vector<SAISquadInfo>* const lists[] = {&aiSquadsInfo.friendSquad, &aiSquadsInfo.foe1Squad,
                                                &aiSquadsInfo.foe2Squad, &aiSquadsInfo.specialSquad};
    if (list < 0 || list > 3)
        return;
    SAISquadInfo info;
    info.unitTypeStringId = unitType ? unitType : "";
    info.aiType = aiType;
    info.missionPhase = phase;
    lists[list]->push_back(info);
}

void CMission::AddUnitTypeCount(const char* name, int n)
{
    if (n <= 0 || !name)
        return;
    // Adding to an existing entry keeps one entry per name: 2 and then 3 of the same type give a
    // single entry of 5, at the place of the first.
    for (auto& entry : unitTypeCounts)
        if (entry.first == name) {
            entry.second += n;
            return;
        }
    unitTypeCounts.emplace_back(name, n);
}

int CMission::GetUnitTypeCount(int index) const
{
    if (index < 0 || index >= GetUnitTypeCountSize())
        return 0;
    return unitTypeCounts[size_t(index)].second;
}

const char* CMission::GetUnitTypeName(int index) const
{
    if (index < 0 || index >= GetUnitTypeCountSize())
        return "";
    // The pointer is into the entry's own string, so it must not be kept across a change of
    // unitTypeCounts.
    return unitTypeCounts[size_t(index)].first.c_str();
}

int CMission::GetRaceCount(int race) const
{
    if (race < 0 || size_t(race) >= playerUnitsRaces.size())
        return 0;
    return playerUnitsRaces[size_t(race)];
}

void CMission::CountRace(int race)
{
    if (race >= 0 && size_t(race) < playerUnitsRaces.size())
        ++playerUnitsRaces[size_t(race)];
}
