#pragma once

// A round that flies for several ticks (thrown grenades, launched grenades and rockets). It flies
// straight at 1200 units a second or on a ballistic arc (gravity 981), arms itself, triggers when
// its life time runs out (or at once once armed) and explodes: the units around the landing point
// (or, for a flung item, the one it hits directly) take the item's effect, then the ground there
// takes its area effect. Its life time ends where the path meets the scene, which is probed every
// fifth tick. The trajectory searches also answer whether a throw or a rocket reaches its target.
// Positions are world units (a field is 50); times are seconds of game time (ticks / tick rate).
// Ids come from one class-wide counter, saved with every projectile. Record "CSlowProjectile" (its
// parameter block under the same type name). Main thread.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAtomicPlan;
class CItem;
class CMDSStream;
class CProjectileMng;
class CTactGame;
class CTactScene;
class CTactUnit;
class CUnitMng;
class SceneNode;

// The attack data a projectile copies from its shot. The two counters delay arming and exploding:
// a counter below 0 counts up by one a tick, and its step waits until it reaches 0.
struct SSlowProjData
{
    float minRange = 300.0f;
    float maxRange = 600.0f;
    int32_t triggerCountDown = 0;   // arming delay
    int32_t lifeTime = 0;           // explosion delay
    float areaRadius = 100.0f;      // not saved: the blast radius the attack previews show
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CSlowProjectile
{
public:
    enum EFlight
    {
        FLIGHT_STRAIGHT = 1,
        FLIGHT_BALLISTIC = 2
    };
    enum ETrigger
    {
        TRIGGER_LIFETIME = 3,   // explodes when its life time has run out
        TRIGGER_ARMED = 4       // explodes as soon as it is armed
    };
    // Answers of the trajectory searches.
    enum EReach
    {
        REACH_OK = 0,
        REACH_TOO_FAR = 1,
        REACH_BLOCKED = 2
    };

    static constexpr float STRAIGHT_SPEED = 1200.0f;
    static constexpr float GRAVITY = 981.0f;
    static constexpr float HALF_GRAVITY = 490.5f;
    static constexpr float SQRT_GRAVITY = 31.320919f;
    static constexpr float DEFAULT_RANGE = 2000.0f;
    static constexpr float FIRST_ELEVATION = 0.5235984f;   // 30 degrees
    static constexpr float ELEVATION_STEP = 0.17453279f;   // 10 degrees
    static constexpr float LAST_ELEVATION = 1.2317295f;    // the search stops below this
    static constexpr float DROP_ELEVATION = -1.5708f;      // straight down
    static constexpr float DROP_SPEED = 10.0f;
    static constexpr float MAX_DEVIATION = 1000.0f;
    static constexpr float LAUNCH_RAISE = 150.0f;
    static constexpr float INVALID = -15000000.0f;

    static int32_t lastId;   // the id the next projectile made for a flight takes

    // What a trajectory search found.
    struct STrajectory
    {
        int result = REACH_BLOCKED;
        Vector3 end{0.0f, 0.0f, 0.0f};   // where the flight ends (moved to a near obstacle)
        float elevation = 0.0f;
        float velocity = 0.0f;
        bool hitObstacle = false;
    };

    // For the record reader: no id is taken.
    CSlowProjectile();
    CSlowProjectile(int flight, int trigger);
    virtual ~CSlowProjectile();
    CSlowProjectile(const CSlowProjectile&) = delete;
    CSlowProjectile& operator=(const CSlowProjectile&) = delete;

    // Sets the projectile up for the plan entry's attack: the launch point above the entry's field,
    // the target (the unit of an attack on a unit, else the parameter's point), the miss vector
    // drawn from the thrower's skill and the item's accuracy, and the flight toward the target.
    // Nothing without an attack parameter.
    void Create(const CAtomicPlan& plan, const SSlowProjData& data, const CItem* item);
    // Leaves the hand (or the launcher's muzzle) at the tick, toward the deviated point.
    void Launch(int32_t tick);
    // One game tick: arming, the life-time probe, triggering, exploding, motion. A move that
    // meets the scene stops there and ends the life time: the round explodes where it lands, not
    // past it in the ground or behind a wall.
    void Update(int32_t tick);
    void Explode();
    // Per frame: the drawn position between the last two ticks and the model's orientation.
    void UpdateDraw(float fraction);
    // After a load: the unit ids become links (ids naming no unit become -1).
    void ResolveUnits(CUnitMng* units);
    // The model of the flying round in the tactical scene, and its trail; nothing without a scene.
    void CreateModel();
    void CreateParticles() {}
    void RemoveModel();
    // A launched projectile without a model is drawn as a small white cylinder.
    void DrawDebug() const;

    // Where a flight from `from` at the aimed point ends, as the straight and the arc searches find
    // it against the scene's line test (CVisibilityManager's sight scene; none: nothing blocks).
    static STrajectory FindStraightTrajectory(const Vector3& from, const Vector3& to, float range, bool allowNearHit);
    static STrajectory FindArcTrajectory(const Vector3& from, const Vector3& to, float range, bool allowNearHit);
    // A point of the arc t seconds after launch.
    static Vector3 ArcPoint(const Vector3& from, const Vector3& horizontalDir, float elevation, float velocity, float t);
    // The miss vector: magnitude d x f x 0.2 / (s x accuracy / range) x r1 (at most 1000; a
    // ratio that is not positive gives 1000 x r1), angle r2 x 2 pi about the vertical (z), so the
    // miss lies on the ground plane.
    static Vector3 Deviation(float distance, float aimFactor, float skillFactor, float accuracy, float range,
                             float r1, float r2);
    // The item's flight range: its Ranged range, else its Thrown range, else 2000.
    static float ItemRange(const CItem* item);

    // The flight's present point.
    Vector3 GetPosition() const { return actPos; }
    // The points of the prepared flight every 0.1 s from the launch point, the last one where it
    // ends.
    std::vector<Vector3> FlightPath() const;
    const Matrix4& GetOrientation() const { return m_orientation; }
    SceneNode* GetModel() const { return m_model; }
    // The manager to tell when a registered projectile goes; null: none.
    void SetManager(CProjectileMng* manager) { m_manager = manager; }
    // The unit manager when no shooter leads to one (tests, a load whose shooter went).
    void SetUnits(CUnitMng* units) { m_units = units; }
    // The unit hit by the explosion, -1 none.
    int GetHitUnitId() const { return m_hitUnitId; }
    // Seconds per tick of the running game (1/30 without one).
    float SecondsPerTick() const;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // A loaded projectile can fly: a known flight and trigger kind, every figure a number.
    bool IsSound() const;

    int32_t id = 0;
    int32_t flightType = 0;
    int32_t triggerType = 0;
    std::unique_ptr<CItem> weaponItem;
    SSlowProjData slowProjData;
    bool exploded = false;
    bool expired = false;
    bool armed = false;
    bool launched = false;
    bool triggered = false;
    int32_t fromUnitId = -1;
    int32_t toUnitId = -1;
    Vector3 fromPos{0.0f, 0.0f, 0.0f};
    Vector3 lastActPos{0.0f, 0.0f, 0.0f};
    Vector3 actPos{0.0f, 0.0f, 0.0f};
    Vector3 toPos{0.0f, 0.0f, 0.0f};
    Vector3 deviation{0.0f, 0.0f, 0.0f};
    Vector3 actToPos{0.0f, 0.0f, 0.0f};
    Vector3 decalAxis{0.0f, 0.0f, 0.0f};
    Vector3 drawPos{0.0f, 0.0f, 0.0f};
    int32_t launchTick = -1;
    float flightTime = 0.0f;
    float lifeTime = 0.0f;
    float time = 0.0f;
    int32_t tickTime = -1;
    float launchElevation = 0.0f;
    float launchVelocity = 0.0f;
    Vector3 distanceVec{0.0f, 0.0f, 0.0f};
    bool registered = false;
    CTactUnit* shooter = nullptr;   // not saved
    CTactUnit* target = nullptr;    // not saved

private:
    void PrepareFlight(const Vector3& aimed, const CItem* item);
    Vector3 PointAt(float t) const;
    void ResolveHits();
    void ScatterHits();
    void DirectHit();
    void ApplyLandingEffects();
    CUnitMng* Units() const;
    CTactGame* Game() const;
    int Draw(int n) const;

    CProjectileMng* m_manager = nullptr;
    CUnitMng* m_units = nullptr;
    SceneNode* m_model = nullptr;   // owned by the scene; removed with the projectile
    CTactScene* m_modelScene = nullptr;
    Matrix4 m_orientation;
    int m_hitUnitId = -1;
    // The flight met the scene on its way of the last tick: the round lies where it met it and
    // goes off there once armed and triggered. Not saved: a loaded round finds the place again.
    bool m_landed = false;
};
