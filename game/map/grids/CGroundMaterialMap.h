#pragma once

// Which surface material lies on the ground of a tactical scene, one byte per field of 50 x 50
// units. The ground is drawn with blended meshes whose material mixes three ground textures by a
// per-vertex weight pair ("koef"); the collision geometry only knows "terrain", so the map is
// computed once per mission from those meshes and the game's surface-material query consults it
// whenever a ray hits terrain. Ids: 1 asphalt, concrete, rock; 2 grass; 3 clay, sand, forest
// floor; 4 metal; 6 sterk; 7 biomass; 10 nothing known here (the caller falls back on the hit's
// own material). A failed build leaves the map empty and every lookup answers 10; nothing is
// reported. The map is never saved: it is built again when a mission is loaded. Member of the
// mission object. Main thread.

#include "olk/CAString.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTactGame;
class CTactScene;
class MaterialManager;
class MeshBase;
class ProgramManager;
class UScene;
struct OptimizedMeshEntry;

class CGroundMaterialMap
{
public:
    static constexpr int NO_MATERIAL = 10;
    static constexpr float FIELD_SIZE = 50.0f;
    static constexpr unsigned MAX_FIELDS = 1000;   // along either axis
    static constexpr const char* GROUND_EFFECT = "ground_blend3_ga";
    static constexpr const char* WEIGHT_PARAMETER = "koef";

    // One blended ground mesh as the fill reads it: the mesh and the name of its material.
    struct SGroundMesh
    {
        const MeshBase* mesh = nullptr;
        std::string materialName;
    };

    CGroundMaterialMap();
    virtual ~CGroundMaterialMap();
    CGroundMaterialMap(const CGroundMaterialMap&) = delete;
    CGroundMaterialMap& operator=(const CGroundMaterialMap&) = delete;

    // The game (not owned) and its active tactical scene; null forgets both.
    void SetOwner(CTactGame* owner);
    CTactGame* GetOwner() const { return m_owner; }
    // The map built anew from the owner's scene and the main window's material and program
    // managers. Nothing happens without an owner, a scene or a node-information manager.
    void Build();
    // The same over an engine scene and managers given here; false when the map ended empty.
    bool BuildFromScene(UScene& scene, MaterialManager* materials, ProgramManager* programs);
    void Clear();

    // The material id at a world point; 10 outside the map and for an empty map. The column and
    // row are not bounded one by one: a column beyond the width runs into the next row, and a
    // point less than a field below the origin still falls into column or row 0. Inline: every
    // footstep and impact asks.
    int Lookup(float x, float y) const
    {
        // -1 turns into the largest count, and the count is 0 while there is no data.
        const uint64_t index = uint64_t(IndexAt(x, y));
        return index < m_count ? m_data[size_t(index)] : NO_MATERIAL;
    }
    // The id of one ground texture name: the first of the known words it contains, ignoring case.
    static int MaterialIdFromName(const olk::CAString& name);
    static int MaterialIdFromName(const char* name);
    // The view of the map drawn in immediate-mode GL at debugHeight while the owner's ground
    // material overlay is on (or always, without an owner).
    void DrawDebug() const;

    // --- the steps of a build, in order -----------------------------------------------------
    // The grid over the box: the origin one field away from zero below the minimum corner, the
    // field counts from there to the maximum. False, and the map cleared, when either count
    // exceeds 1000 or is negative or not a number.
    bool SetExtent(float minX, float minY, float maxX, float maxY);
    // The blended ground meshes of an engine mesh list: those whose material exists and uses the
    // ground effect (enabled or not). Empty when the effect or the weight parameter is unknown;
    // koefId receives the parameter's id (-1 then).
    static std::vector<SGroundMesh> CollectGroundMeshes(const std::vector<OptimizedMeshEntry>& meshes,
                                                        MaterialManager& materials, ProgramManager& programs,
                                                        int& koefId);
    // Writes the layers of every mesh's triangles into the fields under their vertices and their
    // centres; later writes win. False when the list is empty (no mesh used).
    bool FillFromMeshes(const std::vector<SGroundMesh>& meshes, int koefId);
    // One pass over the fields, column by column: a field still at 10 takes the first known
    // neighbour (left, right, previous row, next row, then the four diagonals); values written
    // earlier in the pass count.
    void FillGaps();

    // --- state ------------------------------------------------------------------------------
    float GetOriginX() const { return m_originX; }
    float GetOriginY() const { return m_originY; }
    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }
    unsigned GetCount() const { return m_count; }
    bool IsEmpty() const { return !m_data; }
    const uint8_t* GetData() const { return m_data.get(); }
    // The field at column and row within the grid; 10 outside it.
    int GetField(unsigned column, unsigned row) const;
    void SetField(unsigned column, unsigned row, int id);

    float debugHeight = 200.0f;

private:
    // The field index under a world point; -1 when it lies outside 0 .. count - 1. The column and
    // row are cut toward zero by the conversion (a coordinate beyond any field, or not a number,
    // is refused first, so the conversion is always defined; both are tested at once, without a
    // branch each).
    int64_t IndexAt(float x, float y) const
    {
        constexpr float PER_FIELD = 0.02f;
        constexpr float FAR_AWAY = 1.0e9f;
        const float column = (x - m_originX) * PER_FIELD;
        const float row = (y - m_originY) * PER_FIELD;
        if (!((std::fabs(column) < FAR_AWAY) & (std::fabs(row) < FAR_AWAY)))
            return -1;
        const int64_t index = int64_t(column) + int64_t(row) * int64_t(m_width);
        return uint64_t(index) < uint64_t(m_count) ? index : -1;
    }
    void WriteAt(float x, float y, int id);

    CTactGame* m_owner = nullptr;
    CTactScene* m_scene = nullptr;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_count = 0;
    std::unique_ptr<uint8_t[]> m_data;
};
