/*
 * Turns the raw configuration values of the research tree into working state and reapplies that
 * state after a load. Templates get their kind and availability from the values read, and
 * technologies get their name and purpose. A technology's prerequisites point into the template
 * list by position, so template availability has to be settled before RequiredMet is asked.
 */
#include "game/strat/CResearch.h"

#include "game/items/ItemServices.h"

#include <cstring>

void CResearchTemplate::AfterLoad()
{
    // A type that matches none of the three leaves the kind at its default, 0.
    if (type == "Technology")
        kind = 1;
    else if (type == "Event")
        kind = 2;
    else if (type == "Item")
        kind = 3;
    displayName = name.c_str();
    if (kind != 1 && visible != 0) {
        itemsvc::TranslateNumbered(displayName, id, "NAME", "Item");
    } else {
        displayName.SetTextFromKey();
    }
    if (id == 0) {
        isAvailable = true;
        listed = false;
    }
    if (start != 0)
        isAvailable = true;
}

int CResearchList::FindByName(const char* wanted) const
{
    for (size_t i = 0; i < size(); ++i)
        if (std::strcmp((*this)[i].name.c_str(), wanted) == 0)
            return int(i);
    return -1;
}

void CTechnology::AfterConfigLoad(int mask)
{
    if (mask != 1)
        return;
    itemsvc::TranslateNumbered(displayName, building, "NAME", "Building");
    static const char* const PURPOSES[] = {"sci", "use", "mfg", "plan"};
    // A purpose outside the table leaves purposeKind as it was, 4 by default.
    for (int i = 0; i < 4; ++i)
        if (purpose == PURPOSES[i])
            purposeKind = i;
    baseTime = time;
    Hold();
}

bool CTechnology::RequiredMet(const CResearchList& research) const
{
    // All entries must hold, and kinds other than 1 and 3 are ignored.
    for (const STechPrerequisite& entry : prerequisites) {
        if (entry.kind != 1 && entry.kind != 3)
            continue;
        // An index outside the list counts as not available, which fails a kind 1 entry but
        // satisfies a kind 3 entry.
        bool available = entry.researchIndex >= 0 && size_t(entry.researchIndex) < research.size() &&
                         research[size_t(entry.researchIndex)].isAvailable;
        if (entry.kind == 1 && !available)
            return false;
        if (entry.kind == 3 && available)
            return false;
    }
    return true;
}

void CResearch::RestoreAfterLoad(int mask)
{
    if (mask != 2)
        return;
    // The match is exact and case-sensitive; without such a template the squad gets the smaller
    // capacity, 5.
    int capsule = researchTemplates.FindByName("Bigger capsula");
    bool bigger = capsule >= 0 && researchTemplates[size_t(capsule)].isAvailable;
    if (owner)
        owner->SetActiveSquadCapacity(bigger ? 7 : 5);
    for (CTechnology& technology : technologies)
        if (technology.RequiredMet(researchTemplates))
            technology.prerequisitesMet = true;
}
