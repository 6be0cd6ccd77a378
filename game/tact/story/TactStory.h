#pragma once

// What the story and tutorial triggers of a running mission read and ask: the strategic mission's
// facts, and the seam through which they reach the event list, the squads, units and areas of the
// mission and the application's command queue (each operation does nothing or answers "no" by
// default, which is what a mission without those managers runs on). Main thread.

#include <cstdint>

struct STactMissionFacts
{
    int32_t phase = 0;
    int32_t origin = -1;
    int32_t storyOrigin = -1;
    int32_t objective = -1;
    bool isStoryMission = false;
    bool isFirstCyborgMission = false;
    bool isFirstPsionicMission = false;
    bool isSecondMission = false;
    bool isCultistsMentionWargotsMission = false;
    bool playerVictory = false;
};

class CTactStorySeam
{
public:
    virtual ~CTactStorySeam() = default;
    // The tactical event list: the index of a name (-1 none) and its passed flag.
    virtual int FindTactEvent(const char* name) const { (void)name; return -1; }
    virtual bool IsTactEventPassed(int index) const { (void)index; return false; }
    virtual void SetTactEventPassed(int index) { (void)index; }
    // The squad manager exists; the units of its current squad.
    virtual bool HasSquadManager() const { return false; }
    virtual int CountCurrentSquadUnits() const { return 0; }
    // The squads hold, between them, units of both character kinds.
    virtual bool SquadsHoldCharacterKinds(int a, int b) const { (void)a, (void)b; return false; }
    virtual bool HasAreaNamed(const char* name) const { (void)name; return false; }
    // Some unit of the player's squad is carrying out a plan of the kind.
    virtual bool AnyPlayerUnitRunsPlan(int kind) const { (void)kind; return false; }
    // Some placed player-controlled unit is seen by a living unit of relation 2.
    virtual bool AnyPlayerUnitSeenByEnemy() const { return false; }
    // Some placed unit that is not player-controlled has a dead character.
    virtual bool AnyOtherUnitDead() const { return false; }
    // A unit of the current squad carries an item of equipment kind 13 that is not thrown.
    virtual bool CurrentSquadHasWeaponTutorialItem() const { return false; }
    virtual void ChooseEntryMarker() {}
    virtual void PostCommand(int code) { (void)code; }
};
