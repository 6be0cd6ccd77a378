#pragma once

// The bubbles that scans show: a use of an item whose effect is a scan adds a wave at the scan point
// with the scan's radius; the wave's model ("Bublina", from Tactical/Models/Effects/ScannerWave.txt)
// grows to the radius through its animated material for one second of render time and is then
// removed. The program has one list (Instance), which the tactical game saves with its waves; after
// a load RebuildNodes makes their models again. Render time is the program manager's real-time
// clock. Record "CScannerWaves" ("SScannerWave"). Main thread.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class CMDSStream;
class CTactScene;
class ProgramManager;
class SceneNode;

// Record "SScannerWave".
struct SScannerWave
{
    static constexpr int32_t TICKS = 30;   // the life a wave is saved with

    SceneNode* node = nullptr;   // in the scene the list shows its waves in; not saved
    int32_t ticksLeft = TICKS;
    int32_t ticksTotal = TICKS;
    Vector3 pos{0.0f, 0.0f, 0.0f};
    float range = 0.0f;    // the radius the wave grows to
    uint32_t expiry = 0;   // render time at which it goes; not saved
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CScannerWaves
{
public:
    static constexpr const char* MODEL_FILE = "Tactical/Models/Effects/ScannerWave.txt";
    static constexpr const char* NODE_NAME = "Bublina";
    static constexpr const char* ANIMATED_EFFECT = "fxScannerWave";
    static constexpr uint32_t LIFE_MS = 1000;

    static CScannerWaves& Instance();

    CScannerWaves() = default;
    ~CScannerWaves();
    CScannerWaves(const CScannerWaves&) = delete;
    CScannerWaves& operator=(const CScannerWaves&) = delete;

    // The scene the waves are shown in (not owned; null: waves without models). A scene that goes
    // is let go first (ReleaseScene).
    void SetScene(CTactScene* scene);
    CTactScene* GetScene() const { return m_scene; }
    // The scene goes: its nodes go with it, the waves stay without models.
    void ReleaseScene(const CTactScene* scene);
    // The render clock (not owned); null: the application's program manager.
    void SetClock(const ProgramManager* clock) { m_clock = clock; }
    uint32_t Now() const;

    // A wave at the point growing to the range; it goes LIFE_MS later.
    void AddWave(const Vector3& position, float range);
    // Waves whose time is up go with their models (called every frame).
    void Update();
    // After a load: every wave's model made again, scaled by how far it had grown.
    void RebuildNodes();
    // Every wave and model goes (a mission ends).
    void Clear();

    const std::vector<SScannerWave>& GetWaves() const { return m_waves; }
    // The placement of a wave's model: at the point, scaled by progress x range x 0.01.
    static Matrix4 WaveMatrix(const Vector3& position, float progress, float range);

    // Record "CScannerWaves" with "waves"; a load drops (and reports) waves with a life of no ticks or
    // a figure that is no number, and keeps the models of the waves it replaces from leaking.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

private:
    SceneNode* CreateWaveNode(const Vector3& position, float progress, float range);
    void StartAnimation(SceneNode* node);
    void DeleteNode(SceneNode*& node);

    std::vector<SScannerWave> m_waves;
    CTactScene* m_scene = nullptr;
    const ProgramManager* m_clock = nullptr;
};
