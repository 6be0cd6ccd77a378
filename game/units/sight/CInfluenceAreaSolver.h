#pragma once

// The ground areas that burning phosphorus, acid and smoke leave behind: each a circle around a
// field with a radius, a lifetime in ticks and a strength. Every game tick the solver lays its
// aura on every placed living unit inside 0.9 of the radius (burning with a share of the damage,
// blinded or cloaked with the strength) under the area's id, withdraws it from units outside, and
// removes the area, its particles and its looping sound when its ticks run out. Particles and
// sounds are never saved; they are made again after a load. Record "CInfluenceAreaSolver".
// Main thread, inside the tactical tick.

#include "animation/velk/SFieldId.h"
#include "game/tact/scene/CSoundEffect.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMDSStream;
class CPathMng;
class CPlatformMng;
class CTactScene;
class CUnitMng;

// One ground area.
struct SEffect
{
    enum Kind
    {
        BURNING = 2,
        BLINDED = 7,
        CLOAKED = 14
    };

    int id = 0;
    int effect = BURNING;
    int detection = 0;
    bool isAcid = false;
    SFieldId field;
    Vector3 position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    bool fragment = false;
    int tickCount = 1;
    int ticksLeft = 1;
    float strength = 0.0f;
    float permDamage = 0.0f;
    float tempDamage = 0.0f;
    float stunDamage = 0.0f;
    int sound = 0;                   // not saved
    std::vector<int> particles;      // not saved

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// What the areas show through: the fields round a centre, particle groups in the scene and
// looping sounds. The scene form below serves the running game; handles are 0 for "none".
class IInfluenceAreaVisuals
{
public:
    virtual ~IInfluenceAreaVisuals() = default;
    virtual void FieldsInRadius(const SFieldId& centre, float radius, std::vector<SFieldId>& out) = 0;
    virtual Vector3 FieldPosition(const SFieldId& field) = 0;
    virtual int AddParticles(const char* file, const Vector3& position) = 0;
    // Stops the emitters of the group when it still exists.
    virtual void StopParticles(int handle) = 0;
    // Sound kinds: 0 fire, 1 acid, 2 smoke.
    virtual int PlaySound(int kind, const Vector3& position) = 0;
    virtual void StopSound(int handle) = 0;
};

class CInfluenceAreaSolver
{
public:
    static constexpr int FIRST_ID = 1000;
    static constexpr const char* FIRE_SOUND = "Share/Sound/Wavs/FX/Fire.wav";
    static constexpr const char* ACID_SOUND = "Share/Sound/Wavs/FX/Acid.wav";
    static constexpr const char* SMOKE_SOUND = "Share/Sound/Wavs/FX/Smoke.wav";
    static constexpr const char* FIRE_CENTRE = "Tactical/Particles/fire groups/phosphorus_fire01.pgrp";
    static constexpr const char* FIRE_NEAR = "Tactical/Particles/fire groups/phosphorus_fire02-midi.pgrp";
    static constexpr const char* FIRE_FAR = "Tactical/Particles/smokes_n_fires/phosp fire02.pcfg";
    static constexpr const char* ACID = "Tactical/Particles/other expl/acid_fire.pgrp";
    static constexpr const char* SMOKE = "Tactical/Particles/other expl/smoke_gran.pgrp";

    CInfluenceAreaSolver();
    ~CInfluenceAreaSolver();
    CInfluenceAreaSolver(const CInfluenceAreaSolver&) = delete;
    CInfluenceAreaSolver& operator=(const CInfluenceAreaSolver&) = delete;

    // The units the areas act on and the map that gives field positions (not owned).
    void SetServices(CUnitMng* units, CPlatformMng* platforms)
    {
        m_units = units;
        m_platforms = platforms;
    }
    // Where particles and sounds go (not owned); without any the areas show nothing.
    void SetVisuals(IInfluenceAreaVisuals* visuals) { m_visuals = visuals; }

    int AddFire(const SFieldId& field, float radius, bool fragment, int ticks, float permDamage, float tempDamage,
                float stunDamage);
    int AddAcid(const SFieldId& field, float radius, bool fragment, int ticks, float permDamage, float tempDamage,
                float stunDamage);
    int AddSmoke(const SFieldId& field, float radius, bool fragment, int ticks, float strength, int detection);

    void Tick();
    bool IsInAnyArea(const SFieldId& field, int footprintClass) const;
    void RemoveAll();
    void RecreateVisuals();

    // True when the area expired.
    bool UpdateArea(size_t i);
    void RemoveArea(size_t i);

    const std::vector<SEffect>& GetEffects() const { return effects; }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int idData = FIRST_ID;
    std::vector<SEffect> effects;

private:
    int AddArea(SEffect effect);
    void MakeVisuals(SEffect& effect);
    void WithdrawFromAll(const SEffect& effect);
    void Withdraw(class CTactUnit& unit, const SEffect& effect);

    CUnitMng* m_units = nullptr;
    CPlatformMng* m_platforms = nullptr;
    IInfluenceAreaVisuals* m_visuals = nullptr;
};

// The areas' particles in a tactical scene, their fields from the path manager's radius query and
// their sounds from the three FX sounds (fire looping). Groups are kept by handle; a group the
// scene has deleted since is not touched.
class CInfluenceAreaSceneVisuals : public IInfluenceAreaVisuals
{
public:
    CInfluenceAreaSceneVisuals(CTactScene* scene, CPathMng* paths, CPlatformMng* platforms);
    ~CInfluenceAreaSceneVisuals() override;

    void FieldsInRadius(const SFieldId& centre, float radius, std::vector<SFieldId>& out) override;
    Vector3 FieldPosition(const SFieldId& field) override;
    int AddParticles(const char* file, const Vector3& position) override;
    void StopParticles(int handle) override;
    int PlaySound(int kind, const Vector3& position) override;
    void StopSound(int handle) override;

private:
    struct SGroup
    {
        int handle;
        class SceneNode* node;
    };
    CTactScene* m_scene;
    CPathMng* m_paths;
    CPlatformMng* m_platforms;
    CSoundEffect m_sounds[3];
    std::vector<SGroup> m_groups;
    int m_nextHandle = 1;
};
