#pragma once

// A projectile that flies for several ticks (grenades, rockets): until its own flight model exists,
// it flies straight from where it was launched to its target at a fixed speed and explodes on
// arrival. Ids come from one counter that starts at 100 and is saved with the projectile manager.
// A registered projectile withdraws its attack registration when it is destroyed. Record
// "CSlowProjectile" ("SlowProjData"). Main thread.

#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>

class CAtomicPlan;
class CItem;
class CMDSStream;
class CProjectileMng;
class CTactUnit;
class CUnitMng;

// Record "SlowProjData"; the area radius is not saved.
struct SSlowProjData
{
    float minRange = 300.0f;
    float maxRange = 600.0f;
    int32_t triggerCountDown = 0;
    int32_t lifeTime = 0;
    float areaRadius = 100.0f;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CSlowProjectile
{
public:
    static constexpr float SPEED = 25.0f;   // world units per tick
    static int32_t lastId;                  // the last id given; starts at 100

    // For the record reader: no id is taken.
    CSlowProjectile();
    CSlowProjectile(int flightType, int triggerType);
    virtual ~CSlowProjectile();
    CSlowProjectile(const CSlowProjectile&) = delete;
    CSlowProjectile& operator=(const CSlowProjectile&) = delete;

    // Nothing unless the plan entry's parameter is an attack parameter: the data, the start (the
    // shooter's position) and the target (unit, field or point) come from it.
    void Init(const CAtomicPlan& plan, const SSlowProjData& data, const CItem* weapon);
    void Launch(int32_t tick);
    void CreateModel() {}
    void CreateParticles() {}
    void ReattachAfterLoad(CUnitMng* units);
    void Update(int32_t tick);
    void UpdateVisual() {}
    void DrawDebug() const {}
    // The flight's present point.
    Vector3 GetPosition() const { return position; }
    // The manager to tell when a registered projectile goes; null: none.
    void SetManager(CProjectileMng* manager) { m_manager = manager; }

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t id = 0;
    int32_t flightType = 0;
    int32_t triggerType = 0;
    std::unique_ptr<CItem> weaponItem;
    SSlowProjData slowProjData;
    bool exploded = false;
    bool expired = false;
    bool launched = false;
    bool registered = false;
    int32_t shooterId = -1;
    int32_t targetUnitId = -1;
    Vector3 startPos{0.0f, 0.0f, 0.0f};
    Vector3 targetPos{0.0f, 0.0f, 0.0f};
    Vector3 position{0.0f, 0.0f, 0.0f};
    int32_t launchTick = -1;
    CTactUnit* shooter = nullptr;   // not saved
    CTactUnit* target = nullptr;    // not saved

private:
    CProjectileMng* m_manager = nullptr;
};
