// Small services of the strategic game for the windows, the event-script interpreter, the debug
// console and the diplomacy: headings of scripted actors, hiring, and the console's listings.

#include "game/strat/CStratGame.h"

#include "game/configdb/GameConfigDB.h"
#include "game/items/Equipment.h"
#include "libvorrel/core/ConfigFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

float CStratGame::HeadingOfDirection(float x, float y)
{
    // The heading of -y is 0 and grows clockwise: +x 90, +y 180, -x 270. A direction that is not
    // quite of unit length stays inside acos's domain.
    const float cosine = std::clamp(-y, -1.0f, 1.0f);
    // acos gives radians from 0 to pi; the factor turns them into degrees from 0 to 180.
    float heading = std::acos(cosine) * 57.295826f;
    // acos cannot tell left from right, so the sign of x decides. For (-1, 0) the cosine is 0,
    // acos gives 90, and the heading becomes 360 - 90 = 270.
    if (x < 0.0f)
        heading = 360.0f - heading;
    return heading;
}

bool CStratGame::IsTurnNeeded(float currentHeading, float targetHeading)
{
    // A difference of exactly 5 degrees already counts as a turn.
    return std::fabs(targetHeading - currentHeading) >= 5.0f;
}

void CStratGame::AfterHire(int soldierId, int race)
{
    (void)soldierId;
    // Only hiring a soldier of race 3 unlocks the two psionic entries; the soldier's id plays no
    // part.
    if (race == 3 && research) {
        research->UnlockStoryResearch(CResearch::STORY_PSIONIC_EQUIPMENT);
        research->UnlockStoryResearch(CResearch::STORY_PSI_ITEM);
    }
}

int CStratGame::SideOfName(const char* sideName)
{
    // Null is compared as an empty name and so ends up as side 2, like every name other than the
    // two below. Case is ignored.
    const char* name = sideName ? sideName : "";
    if (strcasecmp(name, "Friend") == 0)
        return 0;
    if (strcasecmp(name, "Neutral") == 0)
        return 1;
    return 2;
}

int CStratGame::DayTimeOfLetter(const char* text)
{
    // Only the first character counts, and only in lower case. Null, empty text and unknown
    // letters give 1, the same as 'd'. The values 1, 2 and 4 are separate bits.
    switch (text ? text[0] : '\0') {
    case 'd': return 1;
    case 'n': return 2;
    case 't': return 4;
    default: return 1;
    }
}

void CStratGame::ListMissionEnvironments(olk::CAString& text) const
{
    std::string out;
    if (g_GameConfigDB)
        for (const CMissionEnvirRecord& row : g_GameConfigDB->missionEnvirTable.Records()) {
            if (!out.empty())
                out += ",";
            out += row.name.c_str();
        }
    // The caller's text is replaced, and becomes empty when there is no database.
    text = out.c_str();
}

void CStratGame::ListMissionTemplates(const char* environmentName, olk::CAString& text) const
{
    // Unlike the environment list, this one appends to what the caller's text already holds, so
    // calls for several environments can build one list. Two templates with 2 and 1 phases come
    // out as "A(2), B(1)".
    std::string out = text.c_str();
    if (g_GameConfigDB)
        for (const CMissionTemplateRecord& row : g_GameConfigDB->missionTemplateTable.Records()) {
            if (row.use != 1 || row.missionEnvirName != (environmentName ? environmentName : ""))
                continue;
            if (!out.empty())
                out += ", ";
            // The longest int takes 11 characters, so with brackets and terminator 14 of the 16
            // are used.
            char count[16];
            std::snprintf(count, sizeof count, "(%d)", row.phases);
            out += std::string(row.name.c_str()) + count;
        }
    text = out.c_str();
}

// Only switches effects on, never back, and goes through all of them each time, so it may run
// again after every completed technology.
void CStratGame::ApplyResearchEffects()
{
    if (!research)
        return;
    if (research->IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA))
        SetActiveSquadCapacity(7);
    if (research->IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_RANGE))
        ShowGreaterLaputaRange();
    if (research->IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_SPEED))
        SetLaputaSpeed(CResearch::GREATER_LAPUTA_SPEED);
}

void CStratGame::CompleteTechnology(const char* technologyName)
{
    const int index = research ? research->technologies.FindByName(technologyName) : -1;
    if (index < 0)
        return;
    // Completion comes first because the effects are read from what is researched.
    research->technologies.GetAt(index).Complete();
    ApplyResearchEffects();
}

void CStratGame::CompleteAllTechnologies()
{
    if (!research)
        return;
    // Every technology and template is marked before the effects are applied once for the whole
    // tree.
    for (CTechnology& technology : research->technologies)
        technology.Complete();
    for (CResearchTemplate& entry : research->researchTemplates)
        entry.isAvailable = true;
    ApplyResearchEffects();
}

void CStratGame::MakeTemplateAvailable(const char* templateName)
{
    const int index = FindResearchTemplate(templateName);
    if (index < 0)
        return;
    // CTechnology::RequiredMet reads this flag, so it is set before the technologies are
    // refreshed.
    research->researchTemplates.GetAt(index).isAvailable = true;
    research->RefreshTechnologies();
}

void CStratGame::FillStore()
{
    // Does nothing unless the store view filter is 1. Otherwise each equipment row is added with a
    // count of 500.
    if (storeViewFilter != 1 || !g_GameConfigDB)
        return;
    for (Equipment& row : g_GameConfigDB->equipmentTable.Records())
        store.AddItemFromRecord(&row, 500);
}
