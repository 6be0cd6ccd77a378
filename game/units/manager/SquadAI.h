#pragma once

// The brain of an AI-controlled squad. Once per game tick it gathers the squad's able members,
// watches which enemies and allies the squad notices, keeps an alert level (0 unalarmed, 1 calm
// again, 2 searching, 3 combat), judges in combat whether the squad is winning and whether to
// retreat, and out of combat carries out the squad's role: patrolling from navigation node to
// navigation node through passages, roaming inside a node, holding a position or following a unit.
// Its orders are squad-unit tasks, one per member, which the members' unit AI (CUnitAI) carries out
// and whose findings the squad reads back. All random numbers come from the squad manager's shared
// generator.
// Record "SquadAI". Main thread.

#include "animation/velk/SFieldId.h"
#include "game/units/ai/CUnitAI.h"

#include <cstdint>
#include <vector>

class CMDSStream;
class CNavNode;
class CPassage;
class CTactSquad;
class CTactUnit;
class Vector3;

// What the squads ask of the visibility of the units: whether a squad sees a unit now in any
// vision mode and when it saw it last. The visibility manager answers; without one nothing is seen.
class ISquadVisibility
{
public:
    virtual ~ISquadVisibility() = default;
    virtual bool IsSeenBySquad(int squadIndex, int unitId) const = 0;
    // The game tick of the last sighting; a very old tick when never.
    virtual int32_t LastSeenBySquad(int squadIndex, int unitId) const = 0;
};

// Roles of a squad.
enum SquadRole
{
    SR_NONE = 0,
    SR_PATROL = 1,
    SR_HOLD = 2,
    SR_ROAM = 3,
    SR_FOLLOW = 4
};

// Squad task types.
enum SquadTaskType
{
    STT_NONE = 0,
    STT_MOVE_UP = 1,
    STT_GO_THROUGH = 2,
    STT_GO_TO_FIELD = 4,
    STT_GO_TO_NODE = 5,
    STT_GO_TO_NODE2 = 6,
    STT_WAIT = 7,
    STT_FOLLOW = 8,
    STT_COMBAT = 9
};

// What a squad's AI remembers of one node of the navigation graph: the game ticks of its squad's
// last visit, last failed attempt and last step on it. The node and the squad are set when the AI
// makes the record and are not saved.
struct SNI
{
    SNI() = default;
    SNI(CNavNode* n, CTactSquad* s) : node(n), squad(s) {}
    // The current game tick becomes the last visit or the last failure.
    void MarkVisited();
    void MarkFailedToVisit();
    // How much the node asks for a visit: the ticks since the last visit (since a later failure
    // twice over; halfway towards the ticks since a later step), quartered for every other squad
    // of the side that is at the node or heading there. Worked in 64 bits and kept to 32.
    int GetScore() const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CNavNode* node = nullptr;
    CTactSquad* squad = nullptr;
    int32_t lastVisited = -1000;
    int32_t lastFailedToVisit = -1000;
    int32_t lastSteppedOn = -1000;

private:
    int32_t Now() const;
};

struct SSquadTask
{
    bool changed = true;
    bool finished = false;
    int maxFailurePoints = 100;
    int failurePoints = 0;
    int hypFailurePoints = 0;
    int type = STT_NONE;
    int wait = 0;
    CNavNode* targetNode = nullptr;
    CPassage* targetPassage = nullptr;
    SFieldId targetField;
    CTactUnit* targetUnit = nullptr;
    int stance = 0;
};

class SquadAI
{
public:
    static constexpr int NOTICE_TICKS = 150;
    static constexpr int CALM_DOWN_TICKS = 900;

    explicit SquadAI(CTactSquad* squad);

    void SetRoleNone();
    void SetRolePatrol(CNavNode* node);
    void SetRoleHold(CNavNode* node);
    void SetRoleRoam(CNavNode* node);
    void SetRoleFollow(CTactUnit* unit);

    void Think();
    void RaiseAlert();

    // The visit score of a node entry at tick t (Algorithms of the patrol).
    // Which of the sorted candidates may advance: value >= 0 and >= 0.95 for a single one, else
    // >= rank / (k - 1) * 0.9 + 0.05.
    static bool MayAdvance(float value, int rank, int count);
    // The strength factor of a unit class.
    static float ClassFactor(int unitClass);

    void PrepareSave();
    void ResolveAfterLoad();
    // Rebuilds the node entries for the graph (one per node, ticks -1000).
    void BuildNodeInfos();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // The squad-unit task a member carries out (its unit AI's); a scratch task for an id that names
    // no unit with an AI.
    SSquadUnitTask& UnitTask(int unitId);
    const std::vector<CTactUnit*>& Members() const { return m_members; }
    const std::vector<CTactUnit*>& EnemiesSeen() const { return m_enemies; }
    const std::vector<CTactUnit*>& AlliesSeen() const { return m_allies; }

    bool Intialized = false;
    int AlertLevel = 0;
    int32_t AlertLevelChangeTime = 0;
    float WinRatio = 1.0f;
    bool Retreating = false;
    CNavNode* ActNode = nullptr;
    CPassage* ActPassage = nullptr;
    std::vector<SNI> NodeInfos;
    int Role = SR_NONE;
    CNavNode* AssignedNode = nullptr;
    CTactUnit* AssignedUnit = nullptr;
    int combatCountdown = 0;
    SSquadTask task;
    CNavNode* NodeToGo = nullptr;
    std::vector<CNavNode*> nodePath;
    int activeCount = 0;
    bool thinkAgain = false;
    bool retreatCalled = false;
    int callOuts = 0;   // the squad's call-outs so far (not saved)

    // Perception (part of UpdateAlert; public for the squad's tests).
    void Perceive();
    void UpdateAlert();
    void CheckTask();
    void DoRole();
    void CombatThink();
    void CombatOrders();
    void Retreat(bool first);
    void IssueOrders();
    void ComputeWinRatio();
    bool ChooseNextNode();
    void GoTowardsNode();
    bool ChooseRoamField(SFieldId& out);
    void ResetTask(int type, int wait);

private:
    int32_t Now() const;
    int Random(int n) const;
    SNI* InfoOf(const CNavNode* node);
    bool IsNoticed(const CTactUnit& unit) const;
    float Strength(const CTactUnit& unit) const;
    int SquadStance() const;
    static int MemberStance(int squadStance);
    void PatrolStep();
    void RoamStep();
    void FollowStep();
    void Arrive();
    void Initialise();

    CTactSquad* m_squad;
    std::vector<CTactUnit*> m_members;
    std::vector<CTactUnit*> m_enemies;
    std::vector<CTactUnit*> m_allies;
    SSquadUnitTask m_scratchTask;
    // Ids of the saved form.
    int m_savedActNode = -1, m_savedActPassage = -1, m_savedAssignedNode = -1, m_savedAssignedUnit = -1;
    int m_savedNodeToGo = -1, m_savedTargetNode = -1, m_savedTargetPassage = -1, m_savedTargetUnit = -1;
};
