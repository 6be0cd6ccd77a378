#pragma once

// Who perceives a unit. Every tactical unit owns one visibility manager that records which other
// units, squads and sides perceive it in each of seven perception modes (0 normal sight, 1 sound,
// 2 infra, 3 psi, 4 night vision, 5 heartbeat, 6 the seventh sense) and in the enemy line-of-sight
// table (mode 9), with the tick since which and the last tick at which each of them did. In
// queries mode 8 means "any of the seven". The tables are recomputed every 10 ticks for a placed
// player unit and every 20 otherwise, from a per-unit phase. The manager also decides how the
// player is shown the unit (its model, a marker for a unit seen in another view, a marker for a
// unit only sensed) and holds the line tests of combat. Records "CVisibilityManager",
// "SModeTable", "SSeenByUnit", "SSeenByGroup"; the view manager is "CViewManager". Main thread;
// the tables' random draws come from one state shared by every manager.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class CMDSStream;
class CPlatformMng;
class CTactScene;
class CTactUnit;
class CUnitMng;

constexpr int32_t VIS_TICK_INFINITE = 0x0FFFFFFF;

// Record "SSeenByUnit": one observer unit.
struct SSeenByUnit
{
    int32_t fromTick = VIS_TICK_INFINITE;   // seen without a break since; infinite when not seen
    int32_t lastSeen = VIS_TICK_INFINITE;   // when sight was last lost; infinite when never
    bool visible = false;
    bool operator==(const SSeenByUnit&) const = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Record "SSeenByGroup": one squad or side.
struct SSeenByGroup
{
    bool visible = false;
    int32_t byUnit = -1;   // a unit of the group that sees the owner
    int32_t fromTick = VIS_TICK_INFINITE;
    int32_t lastSeen = 0;
    bool operator==(const SSeenByGroup&) const = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Record "SModeTable": one perception mode's view of the owner.
struct SModeTable
{
    static constexpr int SIDES = 7;
    SModeTable() : seenBySides(SIDES) {}
    std::vector<SSeenByUnit> seenByUnits;     // by unit id
    std::vector<SSeenByGroup> seenBySquads;   // by squad index, sized to the unit count
    std::vector<SSeenByGroup> seenBySides;    // 7
    bool operator==(const SModeTable&) const = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// The scene's line test: true when something lies on the segment, with its distance from `from`.
class ISightScene
{
public:
    virtual ~ISightScene() = default;
    virtual bool IntersectRay(const Vector3& from, const Vector3& to, float& hitDistance) const = 0;
};

// The tactical scene's collision list (the level and the platforms) as the line test.
class CTactSceneSight : public ISightScene
{
public:
    explicit CTactSceneSight(const CTactScene* scene) : m_scene(scene) {}
    bool IntersectRay(const Vector3& from, const Vector3& to, float& hitDistance) const override;

private:
    const CTactScene* m_scene;
};

// What the player's views show of units that are not seen plainly.
class IUnitMarkerView
{
public:
    virtual ~IUnitMarkerView() = default;
    // The level the player looks at (everything above is hidden).
    virtual int GetVisibleLevel() const = 0;
    virtual bool IsShowingAllUnits() const { return false; }
    // The tutorial hint of that number (each is given once).
    virtual void TriggerHint(int hint) { (void)hint; }
    // Shows the unit as its model (type 2 with modelShown), hidden (type 2), or as the seen (1) or
    // sensed (0) marker in place of the model, turned by the angle about the vertical axis.
    virtual void ShowMarker(CTactUnit& unit, int type, bool modelShown, float rotation) = 0;
};

class CVisibilityManager
{
public:
    static constexpr int MODES = 7;
    static constexpr int ANY_MODE = 8;
    static constexpr int ENEMY_LOS = 9;

    explicit CVisibilityManager(CTactUnit* owner = nullptr);
    virtual ~CVisibilityManager() = default;

    // The owner; the cache is refreshed at the next frame.
    void Bind(CTactUnit* unit);
    CTactUnit* GetOwner() const { return m_owner; }

    // --- per tick and per frame ---------------------------------------------------------------
    void Tick();
    // Once a frame: the cache when forced, and the marker's turn by the game time since the last call.
    void FrameUpdate();
    void UpdateCache();
    // The tables sized to the unit count (kept entries keep their values); the owner sees itself.
    void ResetTables();
    void UpdateAllTables();
    // How the player is shown the owner: its model, the seen marker (type 1) or the sensed (type 0).
    void UpdateMarker();
    // The owner reveals itself to the observer: the observer's entries in table 0 become visible.
    void RevealTo(CTactUnit& observer);
    // The tick counter (a random phase 0..39 after construction).
    int GetTickCounter() const { return m_tickCounter; }
    void SetTickCounter(int n) { m_tickCounter = n; }

    // --- queries (false, -1 or 0 outside the tables and for another mode) ----------------------
    bool IsSeenByUnit(int unitId, int mode) const;
    bool IsSeenBySquad(int squad, int mode) const;
    bool IsSeenBySide(int side, int mode) const;
    int32_t LastSeenBySquad(int squad, int mode) const;
    bool IsSeenByPlayer(int mode) const;
    int32_t LastSeenByPlayer(int mode) const;
    int32_t LatestSightingBySquad(int squad) const;
    int CountSeenLivingUnits(int relation) const;
    CTactUnit* NextSeenUnit(int relation, int& cursor) const;
    CTactUnit* PrevSeenUnit(int relation, int& cursor) const;
    CTactUnit* NextSeenEnemy() { return NextSeenUnit(2, lastSeenUnitId); }
    CTactUnit* PrevSeenEnemy() { return PrevSeenUnit(2, lastSeenUnitId); }
    bool IsCacheChanged() const { return m_cacheChanged; }
    void ClearCacheChanged() { m_cacheChanged = false; }
    float GetPointVisibility(const Vector3& point) const;
    const SModeTable& GetTable(int mode) const { return mode == ENEMY_LOS ? enemyLoSTable : modeTables[mode]; }
    // A table to write: the next update looks at every observer's entries again. Writes to the
    // tables go through here (or a load), never to the members directly.
    SModeTable& Table(int mode)
    {
        TablesWritten();
        return mode == ENEMY_LOS ? enemyLoSTable : modeTables[mode];
    }
    void TablesWritten()
    {
        ++m_tableEdits;
        NoteChanged();
    }
    // What the units' sight index holds of the owner may have changed other than by its own tick:
    // it was placed, taken away or moved, its senses or their skill changed, or it joined another
    // squad (another unit's action within the same round of the manager's tick, say). The index
    // reads the owner again before its next query.
    void NoteChanged();
    // What bounds the owner's perception for the sight index: the cached point its eye scores
    // measure from, how far its world point lies from that, the farthest reach of its seven senses
    // before a target's flagrancy and stealth (the eye senses' fading fifth included), and the enemy
    // line of sight's range.
    void GetSightBounds(Vector3& eyes, float& slack, float& senseReach, float& losReach) const;
    // Whether a table update finds the observers that may perceive the owner through the sight index
    // (the default) or by looking at every unit; both give the same tables and draws.
    static void UseSightIndex(bool on);

    // --- scoring, with the owner as the observer -------------------------------------------------
    // How well the owner perceives the target in the mode (0..1); 0 for a mode outside 0..6 and 9.
    float Score(int mode, const CTactUnit& target, bool lineOfSight) const;
    // The mode's range for the owner, scaled by the target's flagrancy when one is given.
    float ModeRange(int mode, const CTactUnit* target) const;
    float ConeFactor(int mode, const Vector3& direction) const;

    // The mission statistics count one sighting, by the units' tactical ids (none without a receiver).
    static void AddSightingStat(const CTactUnit& observer, const CTactUnit& seen);

    // --- line tests (no owner needed) -----------------------------------------------------------
    static bool IsLineFree(const Vector3& from, const Vector3& to, float tolerance);
    static bool IsFireLineFree(const CPlatformMng& map, const SFieldId& fieldA, int shapeA, float heightA,
                               const SFieldId& fieldB, int shapeB, float heightB);
    static bool LosToPoint(const Vector3& from, const Vector3& to);
    // The scene the line tests ask; none: every line is free. Not owned.
    static void SetSightScene(const ISightScene* scene);
    static const ISightScene* GetSightScene();
    // The shared generator of the table updates starts again from the seed.
    static void SeedRandom(uint32_t seed);
    // The view that the marker update reads; none: everything on one level. Not owned.
    static void SetMarkerView(IUnitMarkerView* view);
    static IUnitMarkerView* GetMarkerView();

    // The owner's eye points: the first and second sight points of its model.
    Vector3 SightPoint(int which) const;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // After a load: the tables fit the mission's unit count and name only its units (reported).
    void FitTablesAfterLoad();

    // --- members (keys of the record where named so) -------------------------------------------
    SModeTable modeTables[MODES];
    SModeTable enemyLoSTable;
    int32_t lastSeenUnitId = 0;
    bool forceUpdateCache = true;
    SFieldId fogFieldId;
    Vector3 cachedPosition{0.0f, 0.0f, 0.0f};
    Vector3 cachedDirection{0.0f, 1.0f, 0.0f};
    bool cachedPlaced = false;
    bool cachedLive = false;
    bool cachedUnderPlayerControl = false;
    float activeFOV = 0.0f;
    float passiveFOV = 0.0f;
    int32_t markerType = 2;   // 0 sensed marker, 1 seen-in-another-view marker, 2 none
    float markerRot = 0.0f;

    // What scoring reads of an observer and of a target, gathered once per table update.
    struct SObserverView
    {
        const CTactUnit* unit = nullptr;
        Vector3 cached{0.0f, 0.0f, 0.0f};
        Vector3 facing{0.0f, 1.0f, 0.0f};
        Vector3 world{0.0f, 0.0f, 0.0f};
        bool healthy = false;
        bool alive = false;
        bool los = false;
        float rangeFactor = 1.0f;
        int move = 0;
    };
private:
    struct STargetView
    {
        Vector3 model{0.0f, 0.0f, 0.0f};
        Vector3 world{0.0f, 0.0f, 0.0f};
        Vector3 sight{0.0f, 0.0f, 0.0f};
        float stealth = 1.0f;
        float flagrancy[7] = {};
    };
    SObserverView ObserverView() const;
    STargetView TargetView() const;
    static float ScoreOf(int mode, const SObserverView& observer, const STargetView& target, bool lineOfSight);
    Vector3 WorldPosition() const;
    // The next unit of the relation that the owner sees, walking the unit list by direction (+1, -1).
    CTactUnit* WalkSeenUnits(int relation, int& cursor, int direction) const;
    void UpdateModeTable(SModeTable& table, int scoringMode, bool announce, int tableIndex);
    // Which of `count` units' entries are not quiet after an update at tick t (those of `lookIds`,
    // or without them those marked in m_awakeLook, are looked at; the others are kept, or all are
    // looked at when `known` is false), and which are named by a group.
    void RememberAwake(bool known, int32_t t, int squadLimit, std::size_t count, const std::vector<int>* lookIds);
    void SetAwake(std::size_t id, bool awake);
    // The sighting tests and effects of a squad starting to see the owner.
    void OnSquadSighting(CTactUnit& observer, int32_t t, bool announce, int tableIndex, bool requireUnhurt);
    int PlayerSquad() const;
    CUnitMng* Units() const;

    CTactUnit* m_owner = nullptr;
    int m_tickCounter = 0;
    bool m_cacheChanged = true;
    uint32_t m_lastFrameMs = 0;   // the game time of the last frame update, in ms
    bool m_frameStarted = false;
    STargetView m_target;
    mutable Vector3 m_worldPosition{0.0f, 0.0f, 0.0f};
    mutable SFieldId m_worldField;
    mutable int m_worldShape = -1;
    mutable bool m_worldValid = false;
    // By unit id: whether the unit's entries in some table were not quiet, or a group entry named
    // it, after the last update; valid while m_awakeEdits is m_tableEdits.
    mutable float m_rangeSkill = 0.0f;
    mutable float m_rangeFactor = 1.0f;
    mutable bool m_rangeFactorKnown = false;
    // Bit AWAKE of an id's byte: the unit is awake; bit LISTED: the id is in m_awakeIds, which
    // holds every awake id (and ids that were, until the next update drops them).
    static constexpr uint8_t AWAKE = 1, LISTED = 2;
    std::vector<uint8_t> m_awake;
    std::vector<int> m_awakeIds;
    std::vector<uint8_t> m_awakeLook;
    uint32_t m_tableEdits = 0;
    uint32_t m_awakeEdits = 0;
    int32_t m_awakeTick = 0;
    int m_awakeSquads = 0;
};

// Record "CViewManager": which special views the player may switch to and which one is active
// (0 normal, 3 infra, 4 night, 5 psi).
class CViewManager
{
public:
    CViewManager() = default;
    virtual ~CViewManager() = default;
    // The units whose senses decide the views; not owned.
    void SetUnits(const CUnitMng* units) { m_units = units; }
    // Whether the special-view programs (program kind 4) can run.
    void SetProgramsEnabled(bool on) { m_programsEnabled = on; }

    void SetNormalView() { actualMode = 0; }
    void SetInfraView() { actualMode = 3; }
    void SetNightView() { actualMode = 4; }
    void SetPsiView() { actualMode = 5; }
    void ShowEnemyLoS() { actualMode = 0; }
    void HideEnemyLoS() { actualMode = 0; }
    void Refresh();
    void ToggleDebugMode();
    void ClearVisibilityChanged() { buttonVisibilityChanged = false; }
    // Whether more than one view became available with the last refresh (the views hint).
    bool WantsViewsHint() const { return m_wantsHint; }

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool debugMode = false;
    bool buttonVisibilityChanged = true;
    bool buttonInfra = false;
    bool buttonNight = false;
    bool buttonPsi = false;
    bool buttonLoS = false;
    bool buttonEnemy = false;
    int32_t actualMode = 0;

private:
    const CUnitMng* m_units = nullptr;
    bool m_programsEnabled = false;
    bool m_wantsHint = false;
};

// The active view manager that the marker updates read (none: the normal view). Not owned.
void SetActiveViewManager(CViewManager* views);
CViewManager* GetActiveViewManager();
