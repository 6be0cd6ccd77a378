#pragma once

// The story of the strategic game as data: the strategic events read from
// "Strategic/Configs/StratGame/Event/StratEvent.txt" and the story missions of
// "Strategic/Configs/StratGame/Event/MissionList.txt". Each event names a row of the Event table
// and says what arms it (a predecessor, a technology, a first mission of a kind, the start of the
// game); the strategic game links the names to indices, counts armed events down every game minute
// and fires them (CStratGame_Events.cpp). A save game keeps only the state of each event, matched
// to the configured events by position. Both lists are held by value in the strategic game. Main
// thread only.

#include "olk/CAString.h"

#include <cstdint>
#include <vector>

class CMDSStream;

// Trigger kinds of the keywords of StratEvent.txt; TRIGGER_UNKNOWN for any other keyword.
enum StratTriggerKind : int
{
    TRIGGER_UNKNOWN = 0,
    TRIGGER_WAIT = 1,
    TRIGGER_NOT_MISSION = 2,
    TRIGGER_AFTER_MISSION = 3,
    TRIGGER_X_FIRST_MISSION = 4,
    TRIGGER_X_FIRST_CYBORG = 5,
    TRIGGER_X_FIRST_PSI = 6,
    TRIGGER_X_ATTACK_MISSION = 7,
    TRIGGER_X_NONE = 8,
    TRIGGER_TECH = 9,
    TRIGGER_COND_TECH = 10,
    TRIGGER_FAIL_TECH = 11,
    TRIGGER_X_NMS = 12,
    TRIGGER_NOT_TECH = 13,
    TRIGGER_X_START = 14,
    TRIGGER_SIZE = 15,
    TRIGGER_X_MYRMECOL = 16,
    TRIGGER_X_NMS_RETURN = 17,
};

// The kind of a trigger keyword, compared exactly; TRIGGER_UNKNOWN for null or an unknown text.
int StratTriggerKindOf(const char* keyword);

// Whether the mission of an event was played, and whether it was won: the two flags of
// CStratGame::ChainEvents. Their own types keep callers from swapping them.
enum class MissionPlayed : bool { No = false, Yes = true };
enum class MissionWon : bool { No = false, Yes = true };

// Names that stand for "none" in StratEvent.txt.
constexpr const char* NO_PREDECESSOR_EVENT = "Impossible event";
constexpr const char* NO_TECHNOLOGY = "Unresearchable technology";

class SubStratEvent
{
public:
    // Record "SubStratEvent": the file keys with the template content, the state keys with the
    // state content. After a load of exactly the template content the trigger keyword is turned
    // into triggerKind (and an X_START event is prepared).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // Counting down time hours in whole minutes; prepared at once when that is 0.
    void Arm();
    // Passed without firing (no execGeoTime).
    void Skip();

    int32_t id = -1;
    olk::CAString name;
    int32_t order = -1;
    float time = 0.0f;   // game hours between arming and firing
    olk::CAString trigger;
    olk::CAString event;
    olk::CAString tech1;
    olk::CAString tech2;
    int32_t triggerKind = TRIGGER_UNKNOWN;
    int32_t nameEventId = -1;
    int32_t predecessorEventId = -1;
    int32_t tech1Index = -1;
    int32_t tech2Index = -1;
    bool isCountingDown = false;
    bool isPrepared = false;
    bool isPassed = false;
    int32_t countDown = -1;     // game minutes left
    int32_t execGeoTime = -1;   // clock seconds when passed
};

// The strategic events in configuration order; the order is an event's identity in a save game.
class CStratEventList : public std::vector<SubStratEvent>
{
public:
    // Record "StratEvent": "ListOfStratEvent" (template content, read with clear), then
    // "stratEventList" (state content, read in place by position).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    SubStratEvent* GetAt(int index);   // null out of range
    const SubStratEvent* GetAt(int index) const;
    int FindByTriggerKind(int kind) const;         // -1 when none
    int FindByName(const char* name) const;        // -1 when none
    int FindByNameEventId(int eventRow) const;     // -1 when none
    // Events armed by the Event row: every event with that predecessor but X_NONE, in order.
    std::vector<int> CollectFollowers(int eventRow) const;
    // Events of the technology: every event with that tech1Index but X_NONE, in order.
    std::vector<int> CollectTechEvents(int technology) const;
    // The distinct (nameEventId, execGeoTime) pairs of the passed events, sorted by time.
    struct PassedEvent
    {
        int32_t nameEventId;
        int32_t execGeoTime;
    };
    std::vector<PassedEvent> CollectPassedEvents() const;
    int CountPassedEvents() const { return int(CollectPassedEvents().size()); }
};

class SubMissionList
{
public:
    // Record "SubMissionList" (template content only).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t id = -1;
    olk::CAString _event_name;
    olk::CAString name;   // the story mission's name
    int32_t eventId = -1; // row of _event_name in the Event table
};

class CMissionList : public std::vector<SubMissionList>
{
public:
    // Record "MissionList": nothing at all without the template content.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    int FindByEventId(int eventRow) const;   // -1 when none
};
