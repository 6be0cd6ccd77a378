#pragma once

// The tactical manager that keeps account of every attack under way. Units register the shots,
// throws and blows they prepare or carry out; from the registrations the manager keeps every
// unit's list of attack infos current (who aims at the unit, how often, with what chance). It owns
// the slow projectiles: those prepared for a unit's plan and not yet fired, and those in flight,
// which it advances once per game tick and deletes when they have exploded or expired. Its
// EvaluateAttack turns one attack query into the chances of every unit the attack can reach.
// Record "CProjectileMng" ("CAttackReg", "TSlowProjKeyVal"). Main thread; the evaluation lists are
// shared and the operations are not re-entrant.

#include "animation/velk/SFieldId.h"
#include "game/tact/core/CTactMngBase.h"
#include "game/units/combat/CombatTypes.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAttackParam;
class CAtomicPlan;
class CItem;
class CMDSStream;
class CSlowProjectile;
class CTactUnit;
class CUnitMng;

// One registration of an attack. While it refers to the shooter's plan parameter,
// fromAttackParamId is that parameter's id and the parameter is not owned; from the launch of its
// projectile on it owns a copy and is found by fromSlowProjId.
class CAttackReg
{
public:
    CAttackReg() = default;
    CAttackReg(CAttackReg&&) noexcept = default;
    CAttackReg& operator=(CAttackReg&&) noexcept = default;
    virtual ~CAttackReg();

    // The parameter, owned or not.
    CAttackParam* GetParam() const { return attackParam; }
    void SetBorrowedParam(CAttackParam* param);
    void SetOwnedParam(std::unique_ptr<CAttackParam> param);
    bool OwnsParam() const { return m_ownedParam != nullptr; }
    // The target unit of an attack on a unit (3 or 12 with a target), else -1.
    int TargetKey() const;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t fromAttackParamId = 0;
    int32_t fromUnitId = -1;
    Vector3 fromPos{-15000000.0f, -15000000.0f, -15000000.0f};
    SFieldId fromField;
    int32_t fromTick = -1;
    int32_t hand = 2;
    SAccuracyData accuracyData;
    int32_t shshooter = 15;
    int32_t recoil = 0;
    int32_t roundCount = 1;
    bool melee = false;
    int32_t fromSlowProjId = 0;
    bool explosion = false;
    int32_t aimMode = 0;
    int32_t bodyPart = 4;
    CAttackParam* attackParam = nullptr;
    CSlowProjectile* slowProj = nullptr;   // found by fromSlowProjId after a load; never saved
    bool stale = false;   // its parameter went: withdrawn at the next update; never saved

private:
    std::unique_ptr<CAttackParam> m_ownedParam;
};

// Record "TSlowProjKeyVal": one projectile under its id; the list owns it.
struct TSlowProjKeyVal
{
    int32_t key = 0;
    std::unique_ptr<CSlowProjectile> val;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CProjectileMng : public CTactMngBase
{
public:
    static constexpr float INVALID_POS = -15000000.0f;

    explicit CProjectileMng(CTactGame* game);
    CProjectileMng();   // for the record reader
    // The launched projectiles are deleted; the prepared ones are deleted too when their plans did
    // not take them back (they can no longer reach this manager).
    ~CProjectileMng() override;
    CProjectileMng(const CProjectileMng&) = delete;
    CProjectileMng& operator=(const CProjectileMng&) = delete;

    // Without a game (tests, tools) the unit manager is given here.
    void SetUnits(CUnitMng* units) { m_units = units; }
    CUnitMng* GetUnits() const;

    // --- registrations ----------------------------------------------------------------------------
    void RegisterAttack(int fromAttackParamId, CAttackParam* attackParam, int fromUnitId, const Vector3& fromPos,
                        const SFieldId& fromField, int fromTick, const SAccuracyData& accuracyData, int shshooter,
                        int recoil, int roundCount, int hand, bool explosion, int bodyPart, bool melee);
    void UnregisterAttack(int fromAttackParamId);
    void UnregisterSlowProjectileAttack(int slowProjId);
    void AddAttackInfosForUnit(int unitIndex);
    void UpdateAttackInfos();
    const std::vector<CAttackReg>& GetRegistrations() const { return attackRegs; }

    // An attack parameter goes: every live manager withdraws its registration and deletes the
    // projectile prepared for it.
    static void ReleaseAttackParam(const CAttackParam& param);

    // --- slow projectiles -------------------------------------------------------------------------
    CSlowProjectile* CreateSlowProjectile(const CItem* weapon, const CAtomicPlan& plan);
    void LaunchRegisteredSlowProjectile(int fromAttackParamId, const CItem* weapon);
    void LaunchSlowProjectile(int id, const CItem* weapon);
    void DeletePreparedSlowProjectile(int id);
    void Tick();
    // Per frame, with the fraction of the tick gone (the drawn positions and models).
    void UpdateProjectileVisuals(float fraction);
    void DrawProjectilesDebug() const;
    CSlowProjectile* FindPrepared(int id) const;
    CSlowProjectile* FindLaunched(int id) const;
    const std::vector<TSlowProjKeyVal>& GetLaunched() const { return caredSlowProjectiles; }
    const std::vector<TSlowProjKeyVal>& GetPrepared() const { return preparedSlowProjectiles; }

    // --- evaluation ------------------------------------------------------------------------------
    // The chances of every unit the attack can reach (results left as they were when it cannot be
    // evaluated).
    void EvaluateAttack(const CAttackQuery& query, std::vector<SHitChance>& results) const;
    void EvaluateRegistration(const CAttackReg& reg, std::vector<SHitChance>& results) const;
    // Where an attack on the unit aims: the hardpoint of its body; without a body (until units have
    // animated bodies) its model's reference point.
    static Vector3 AimPointOnUnit(const CTactUnit& unit);

    // --- persistence -----------------------------------------------------------------------------
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void FixUpAfterLoad();
    int GetMemorySize() const override;
    std::string GetMemoryText(int indent) const override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    int32_t slowProjTick = -1;

private:
    void AddAttackInfo(CTactUnit& unit, const CAttackReg& reg) const;
    void RemoveAttackInfo(CTactUnit& unit, const CAttackReg& reg) const;
    void DistributeResults(const CAttackReg& reg, const std::vector<SHitChance>& results) const;
    void WithdrawAt(size_t index, bool deleteParam);
    static void InsertByKey(std::vector<TSlowProjKeyVal>& list, std::unique_ptr<CSlowProjectile> projectile);
    static std::vector<TSlowProjKeyVal>::iterator FindKey(std::vector<TSlowProjKeyVal>& list, int key);
    // Saved lists put right: keys equal to their projectile's id, sorted, no doubles (reported).
    static void RepairKeyList(std::vector<TSlowProjKeyVal>& list, const char* name);

    std::vector<CAttackReg> attackRegs;
    std::vector<TSlowProjKeyVal> caredSlowProjectiles;
    std::vector<TSlowProjKeyVal> preparedSlowProjectiles;
    CUnitMng* m_units = nullptr;
    bool m_destroying = false;
};
