#pragma once

// The line-of-sight grid of the tactical scene's two line-of-sight views. The scene's box is cut
// into cells of 50 x 50 x 100 units; every mesh vertex belongs to one cell (a vertex beyond its
// cell's centre in the direction of its normal belongs to the neighbour it faces, so a wall's face
// shades with the corridor in front of it). Each cell keeps a state, unseen (0), partly seen (1)
// or seen (2), from the sight of the units considered by the view mode (0 the player's placed
// units, 1 the enemy units the player sees), and writes it into its vertices' "LOSKoef" value
// (0, 0.5, 1) that the "fogOfWar" effect darkens by. When a unit's sight changes, a pass starts
// from the border cells and spreads through a work queue; each tick handles at most 300 changed
// cells, and changed meshes are uploaded every fifth tick. Vertices are held as (object, mesh,
// vertex) and checked before each write, so a mesh rebuilt meanwhile is never written past its
// end. Main thread.

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the grid shades: the meshes of the scene's objects, and the scene's segment test.
class ICellFogScene
{
public:
    virtual ~ICellFogScene() = default;
    // GPU programs of kind 4 (the effect's programs) are available.
    virtual bool ProgramsAvailable() const = 0;
    // The scene's box recomputed; false without one.
    virtual bool GetBox(Vector3& minimum, Vector3& maximum) = 0;
    virtual int GetObjectCount() const = 0;
    virtual int GetMeshCount(int object) const = 0;
    virtual int GetVertexCount(int object, int mesh) const = 0;
    virtual bool GetVertex(int object, int mesh, int vertex, Vector3& position, Vector3& normal) const = 0;
    // The mesh's material takes the "fogOfWar" effect and the mesh a "LOSKoef" value of 0 for
    // every vertex.
    virtual void PrepareMesh(int object, int mesh) = 0;
    // Writes the value; false when the mesh or the vertex no longer exists.
    virtual bool WriteValue(int object, int mesh, int vertex, float value) = 0;
    virtual void UploadObject(int object) = 0;
    // The "fogOfWar" effect off in every mesh's material.
    virtual void DisableEffect() = 0;
    virtual bool SegmentHits(const Vector3& start, const Vector3& end) const = 0;
};

// Whose sight shades the grid: the units considered for a view mode, their eyes, their sight of a
// point (a factor, 1 or more seen) and the flag that their sight changed. The visibility manager
// answers; without one nothing is seen.
class ICellFogViewers
{
public:
    virtual ~ICellFogViewers() = default;
    virtual void CollectViewers(int viewMode, std::vector<int>& unitIds) const = 0;
    virtual bool GetEyePosition(int unitId, Vector3& out) const = 0;
    virtual float GetPointVisibility(int unitId, const Vector3& point) const = 0;
    // Whether the unit's sight changed since the flag was last cleared.
    virtual bool IsCacheChanged(int unitId) const = 0;
    virtual void ClearCacheChanged(int unitId) = 0;
};

// The meshes of a tactical scene as the grid shades them (every model leaf with a mesh).
std::unique_ptr<ICellFogScene> MakeCellFogSceneMeshes(CTactScene& scene);

class CCellFogGrid : public CTactFogGrid
{
public:
    static constexpr float CELL_XY = 50.0f;
    static constexpr float CELL_Z = 100.0f;
    static constexpr float MAX_EXTENT = 50000.0f;
    static constexpr int QUEUE_SIZE = 80000;
    static constexpr int BUDGET = 300;
    static constexpr int FLUSH_EVERY = 5;
    // Above this many cells the grid is not built (a box of 50,000 units a side would need 5e8).
    static constexpr int64_t MAX_CELLS = 4 * 1024 * 1024;
    static constexpr const char* INFO_FILE = "CellFogInfo.txt";

    // Where the grid of a tactical scene finds its meshes and viewers (the tactical game installs
    // both makers); without them a scene's grid cannot be built.
    using SceneMaker = std::unique_ptr<ICellFogScene> (*)(CTactScene& scene);
    static void SetSceneMaker(SceneMaker maker);
    static void SetViewers(ICellFogViewers* viewers);
    // The view mode a tactical scene's grid is built with (the view buttons set it before the
    // scene switches to the view: 0 the player's, 1 the enemy's).
    static void RequestViewMode(int mode);
    // Installs the grid as the tactical scene's fog grid, over the scene's meshes unless another
    // maker was set.
    static void Install();

    CCellFogGrid();
    ~CCellFogGrid() override;

    // --- the tactical scene's grid ---------------------------------------------------------------
    bool Build(CTactScene& scene) override;
    void Update() override;
    void Reset() override;
    void Release() override;
    // The dump goes to "CellFogInfo.txt" in the working directory whatever path is given.
    void DumpCounts(const char* path) override;
    void Draw() override { DrawDebug(); }

    bool Build(ICellFogScene* scene, ICellFogViewers* viewers);
    void SetViewMode(int mode) { m_viewMode = mode == 1 ? 1 : 0; }
    int GetViewMode() const { return m_viewMode; }
    bool IsBuilt() const { return m_built; }
    void DrawDebug() const;
    bool WriteInfo(const char* fileName) const;

    // --- geometry and state (tests, the debug view) ----------------------------------------------
    int GetCountX() const { return m_nx; }
    int GetCountY() const { return m_ny; }
    int GetCountZ() const { return m_nz; }
    int64_t GetCellCount() const { return int64_t(m_nx) * m_ny * m_nz; }
    int CellIndex(int x, int y, int z) const { return x + (y + z * m_ny) * m_nx; }
    Vector3 CellCentre(int index) const;
    int CellOfVertex(const Vector3& position, const Vector3& normal) const;
    int CellOfPoint(const Vector3& point) const;   // -1 outside
    int GetState(int cell) const { return cell >= 0 && cell < int(m_states.size()) ? m_states[size_t(cell)] : -1; }
    int ComputeVisibility(int cell) const;
    const std::vector<int>& GetSeeds() const { return m_seeds; }
    int GetQueueLength() const { return m_queueCount; }
    int GetCellVertexCount(int cell) const;
    bool IsMarked(int cell) const { return m_marks[size_t(cell)] != 0; }
    // The changed cells of the last ProcessQueue call.
    int GetLastSpent() const { return m_lastSpent; }
    int GetFlushCount() const { return m_flushes; }
    static int GetUpdateCounter();
    static void ResetShared();

    void CollectSeeds();
    void StartPass();
    void ProcessQueue(int budget);
    void Flush();

private:
    struct SVertexRef
    {
        int object;
        int mesh;
        int vertex;
    };
    void Neighbours(int cell, int out[6]) const;   // -1 outside, in the order x+1, x-1, y+1, y-1, z+1, z-1
    void WriteCell(int cell);
    bool Enqueue(int cell);
    void ClearAll();
    // The units the view mode considers, asked once per build, pass and update.
    void RefreshViewers();

    ICellFogScene* m_scene = nullptr;
    std::unique_ptr<ICellFogScene> m_ownedScene;
    ICellFogViewers* m_viewers = nullptr;
    std::vector<int> m_viewerIds;
    std::vector<int> m_seeds;
    Vector3 m_min{0.0f, 0.0f, 0.0f};
    Vector3 m_max{0.0f, 0.0f, 0.0f};
    int m_nx = 0, m_ny = 0, m_nz = 0;
    std::vector<uint8_t> m_states;
    std::vector<uint8_t> m_marks;
    int m_viewMode = 0;
    bool m_built = false;
    std::vector<int> m_queue;
    int m_read = 0, m_write = 0, m_queueCount = 0;
    std::vector<int> m_cellStart;   // per cell, and one past the last
    std::vector<SVertexRef> m_refs;
    std::vector<uint8_t> m_dirty;
    int m_lastSpent = 0;
    int m_flushes = 0;
};
