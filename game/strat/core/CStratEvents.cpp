/*
 * Maps trigger keywords to kinds, moves a strategic event through its states and answers searches
 * over the two story lists. Arm leads an event either into the countdown or straight to prepared,
 * while Skip ends both and marks it passed. The searches scan in list order, so a Find method
 * gives the first match or -1, and the Collect methods keep list order unless they sort by time.
 * Indices are positions in the list and hold only while the list is not reordered.
 */
#include "game/strat/core/CStratEvents.h"

#include <algorithm>
#include <cstring>

// The position in the table plus one is the kind, so the keywords must stay in the order of
// StratTriggerKind: "WAIT" at 0 gives 1 and "X_NMS_RETURN" at 16 gives 17. A keyword inserted in
// the middle would shift the kinds of those after it.
int StratTriggerKindOf(const char* keyword)
{
    static const char* const KEYWORDS[] = {"WAIT",          "NOT_MISSION",   "AFTER_MISSION", "X_FIRST_MISSION",
                                           "X_FIRST_CYBORG", "X_FIRST_PSI",   "X_ATTACK_MISSION",
                                           "X_NONE",        "TECH",          "COND_TECH",     "FAIL_TECH",
                                           "X_NMS",         "NOT_TECH",      "X_START",       "SIZE",
                                           "X_MYRMECOL",    "X_NMS_RETURN"};
    if (!keyword)
        return TRIGGER_UNKNOWN;
    for (size_t k = 0; k < std::size(KEYWORDS); ++k)
        if (std::strcmp(keyword, KEYWORDS[k]) == 0)
            return int(k) + 1;
    return TRIGGER_UNKNOWN;
}

void SubStratEvent::Arm()
{
    // Truncated toward zero: 1.5 hours count 90 minutes, 0.01 hours none. A time from a patched
    // file that is no number or beyond the counter's range is clamped first.
    const float minutes = time * 60.0f;
    // Only a NaN differs from itself; it becomes 0, so the event is prepared at once. The bounds
    // lie inside int32_t, because converting a float beyond that range is undefined.
    countDown = minutes == minutes ? int32_t(std::clamp(minutes, -2.0e9f, 2.0e9f)) : 0;
    isPrepared = countDown == 0;
    isCountingDown = countDown != 0;
}

void SubStratEvent::Skip()
{
    // execGeoTime is left alone: while it is -1, CollectPassedEvents leaves the skipped event out
    // although isPassed is set.
    isCountingDown = false;
    isPrepared = false;
    isPassed = true;
}

SubStratEvent* CStratEventList::GetAt(int index)
{
    // The pointer goes into the vector's own storage, so it must not be kept across anything that
    // adds or removes events.
    return index >= 0 && size_t(index) < size() ? &(*this)[size_t(index)] : nullptr;
}

const SubStratEvent* CStratEventList::GetAt(int index) const
{
    return index >= 0 && size_t(index) < size() ? &(*this)[size_t(index)] : nullptr;
}

int CStratEventList::FindByTriggerKind(int kind) const
{
    for (size_t k = 0; k < size(); ++k)
        if ((*this)[k].triggerKind == kind)
            return int(k);
    return -1;
}

int CStratEventList::FindByName(const char* name) const
{
    // A null name is compared as the empty text and so finds the first event without a name.
    for (size_t k = 0; k < size(); ++k)
        if ((*this)[k].name == (name ? name : ""))
            return int(k);
    return -1;
}

int CStratEventList::FindByNameEventId(int eventRow) const
{
    for (size_t k = 0; k < size(); ++k)
        if ((*this)[k].nameEventId == eventRow)
            return int(k);
    return -1;
}

std::vector<int> CStratEventList::CollectFollowers(int eventRow) const
{
    std::vector<int> found;
    // A row of -1 would match the events whose predecessor was not found or not linked, since that
    // is the field's default.
    for (size_t k = 0; k < size(); ++k)
        if ((*this)[k].triggerKind != TRIGGER_X_NONE && (*this)[k].predecessorEventId == eventRow)
            found.push_back(int(k));
    return found;
}

std::vector<int> CStratEventList::CollectTechEvents(int technology) const
{
    std::vector<int> found;
    for (size_t k = 0; k < size(); ++k)
        if ((*this)[k].triggerKind != TRIGGER_X_NONE && (*this)[k].tech1Index == technology)
            found.push_back(int(k));
    return found;
}

std::vector<CStratEventList::PassedEvent> CStratEventList::CollectPassedEvents() const
{
    std::vector<PassedEvent> found;
    for (const SubStratEvent& event : *this) {
        if (event.execGeoTime == -1)
            continue;
        // Several strategic events can name one Event row. Two with row 5 passed at second 900
        // give one entry, while row 5 at 900 and again at 1200 gives two.
        const bool known = std::any_of(found.begin(), found.end(), [&event](const PassedEvent& seen) {
            return seen.nameEventId == event.nameEventId && seen.execGeoTime == event.execGeoTime;
        });
        if (!known)
            found.push_back({event.nameEventId, event.execGeoTime});
    }
    // The stable sort keeps events of the same second in list order.
    std::stable_sort(found.begin(), found.end(),
                     [](const PassedEvent& a, const PassedEvent& b) { return a.execGeoTime < b.execGeoTime; });
    return found;
}

int CMissionList::FindByEventId(int eventRow) const
{
    for (size_t k = 0; k < size(); ++k)
        if ((*this)[k].eventId == eventRow)
            return int(k);
    return -1;
}
