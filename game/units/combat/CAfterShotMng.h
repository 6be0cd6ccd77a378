#pragma once

// The short-lived marks shots leave in the mission scene (where a bullet strikes a surface). The
// manager loads one model file of marks, places instances of it through the tactical scene when a
// shot hits, keeps each with its span of mission time and drops it once the mission time leaves
// that span (looked at every tenth game tick). At most 500 marks live: a new one first drops the
// oldest. Nothing is saved: a loaded mission starts without marks. Main thread.

#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class BasicModelBase;
class SceneNode;

class CAfterShotMng : public CTactMngBase
{
public:
    static constexpr const char* MODEL_FILE = "Tactical/Models/effects/fx_aftershoot_v01.txt";
    static constexpr int MAX_EFFECTS = 500;
    static constexpr int MAX_EVICTIONS = 10000;

    struct SEffect
    {
        SceneNode* node = nullptr;   // the scene's; deleted with the entry
        int32_t tag = 0;
        int32_t modelIndex = 0;
        int32_t start = 0;           // mission time, ms
        int32_t duration = 0;        // ms
    };

    // Bound to the game; the models are loaded at once (when there is a model manager).
    explicit CAfterShotMng(CTactGame* game);
    ~CAfterShotMng() override;
    CAfterShotMng(const CAfterShotMng&) = delete;
    CAfterShotMng& operator=(const CAfterShotMng&) = delete;

    // The game makes one for every mission (and every phase of it).
    static void RegisterFactory();

    // Instances of the model at the position, turned onto the direction and scaled by size, living
    // durationMs of mission time. False when disabled, without a game or scene, for a model index
    // beyond the loaded models or when the scene placed nothing.
    bool Spawn(int modelIndex, int tag, const Vector3& position, const Vector3& direction, float size, int durationMs);
    // The marks whose span no longer holds the mission time go.
    void Tick();
    // True when a model was loaded now or before; false without a model manager.
    bool LoadModels();
    void ReleaseModels();
    void RemoveAll();
    // The mark with the smallest start time (the first of equal ones) goes.
    void EvictOldest();

    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    bool AreModelsLoaded() const { return m_modelsLoaded; }
    int GetModelCount() const { return int(m_models.size()); }
    const std::vector<SEffect>& GetEffects() const { return m_effects; }
    int GetMemorySize() const override;

private:
    int32_t Now() const;
    void Drop(size_t index);

    std::vector<BasicModelBase*> m_models;   // the model manager's; released with ReleaseModels
    std::vector<SEffect> m_effects;          // in spawn order
    bool m_modelsLoaded = false;
    bool m_enabled = true;
};
