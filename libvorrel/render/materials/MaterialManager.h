#pragma once

// The OpenGL window's table of shared materials. Callers describe a material as a Material and get
// back a material id; equal materials share one entry, which holds the material's textures (texture
// animations, one reference each), its render state, its shader effects with their parameter copies
// and the selected program combination. Meshes and models store material ids and draw through the
// manager, which sets a material's GL state before a mesh is drawn and restores it afterwards.
//
// Id 0 is the empty material: never deleted, never written, always white, drawing nothing. New
// entries start with no reference: their users take one with AddRef and give it back with Release.
// A texture that cannot be made leaves its material without textures, effects and combination.
// Texture references are handles of the manager's own TexAnimManager (TexAnimRef.h): the first
// material manager makes its animation manager the one that resolves them, and every operation that
// takes or gives back references resolves them through its own while it runs.
// Misuse of an id (beyond the table, an empty slot where an entry is required) is reported by the
// slot table. Main thread only; drawing is not re-entrant (one material at a time).

#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/materials/ProgramCombination.h"
#include "libvorrel/render/texanim/TexAnimRef.h"

#include "olk/array_ptr"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class MemoryUsageReport;
class ProgramManager;
class TexAnimBasic;
class TexAnimManager;

struct MaterialEntry
{
    std::string name;
    std::vector<TexAnimRef> textures;          // one reference each
    std::vector<int32_t> fixedPasses;
    std::vector<int32_t> texCoordSets;         // one per texture
    int32_t textureCount = 0;                  // 0 when any stage's texture could not be made
    int32_t twoSided = 0;
    int32_t blendMode = BM_NONE;
    std::unique_ptr<BlendParams> blendParams;
    uint8_t alphaTest = 0;
    int32_t alphaFunc = Material::DEFAULT_ALPHA_FUNC;
    float alphaRef = Material::DEFAULT_ALPHA_REF;
    int32_t lightmapStage = -1;
    int32_t shadowMapStage = -1;
    Vector4 colour{1, 1, 1, 1};
    int32_t flags = 0;
    int32_t combination = -1;                  // one reference of a program combination
    std::vector<MaterialEffect> effects;       // sorted by effect id
    int32_t refCount = 0;
    uint8_t unique = 0;
    TexAnimManager* animations = nullptr;
    uint32_t key = 0;
};

class MaterialManager : public MaterialSource
{
public:
    static constexpr uint32_t INITIAL_SLOTS = 500;
    static constexpr uint32_t SLOT_GROWTH = 100;
    static constexpr uint32_t MAX_SLOTS = 10000;
    static constexpr uint32_t BUCKET_COUNT = 1597;

    MaterialManager(TexAnimManager* animations, ProgramManager* programs);
    ~MaterialManager() override;
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    // MaterialSource
    int ReadList(Loader& loader) override;
    int WriteList(MDSOutStream& stream, std::vector<int>& ids) override;
    const void* GetEntry(int id) const override;   // the MaterialEntry
    bool Release(int id, bool deleteAtZero) override;
    bool AddRef(int id) override;
    const std::vector<int>& GetLoadedIds() const override { return m_loadedIds; }
    bool EndOfList() override;
    TextureManager* GetTextureManager() override;
    int BeginMaterial(int id, int flags, int& vertexFlags, int* unitMap,
                      std::vector<VertexAttribRequest>& requests) override;
    void EndMaterial(int id, int flags) override;
    void ResumeTextures(int id) override;
    void StopTextures(int id) override;
    bool AreTexturesPlaying(int id) override;
    bool SetTextureTime(int id, int stage, float time) override;
    bool SetTextureLength(int id, int stage, float length) override;
    int GetTextureCount(int id) override;
    int GetTextureIndex(int id, int stage) override;
    int GetRenderClass(int id) override;
    int GetStageWrapS(int id, int stage) override;
    int GetStageWrapT(int id, int stage) override;
    int GetBlendMode(int id) override;
    bool GetAlphaTest(int id) override;
    void SetColour(int id, float red, float green, float blue, float alpha) override;
    const float* GetColourPtr(int id) override;
    void GetColour(int id, float* colour) override;
    void PurgeUnused() override;
    int GetAlphaFunc(int id);
    float GetAlphaRef(int id);
    void SetName(int id, const char* name);
    void ReleaseMaterial(int id) { Release(id, false); }

    int CreateMaterial(Material& material, bool unique);
    bool GetMaterial(Material& material, int id);
    const MaterialEntry* FindEntry(int id) const;   // null for a bad id or an empty slot
    bool HasEffect(int id, int effectId, bool enabledOnly);
    bool HasEffectByName(int id, const char* name, bool enabledOnly);
    bool SetEffectEnabled(int id, int effectId, bool enabled);
    bool SetEffectEnabledByName(int id, const char* name, bool enabled);
    bool SetAllEffectsEnabled(int id, bool enabled);
    int FindEffectParameter(int id, int effectId, const char* name);
    void SetEffectParameter(int id, int effectId, int parameterIndex, int count, int offset, const void* data);
    void SetEffectParameterByName(int id, const char* effectName, const char* parameterName, const void* data);
    const void* GetEffectParameterData(int id, int effectId, int parameterIndex);
    int RemoveEffect(int id, int effectId);
    int RemoveEffectByName(int id, const char* name);
    int AddLightmap(int id, int textureIndex, int texCoordSet);
    int SetBlended(int id, bool blended);
    int CreateShadowVariant(int id, TexAnimBasic* shadowMap);
    bool AddTextureToEntry(int id, TexAnimBasic* animation, int texCoordSet);
    int Compare(int a, int b);
    bool IsValid(int id) const { return FindEntry(id) != nullptr; }
    int GetCombination(int id);
    int GetFlags(int id);
    void ChangeQuality(const char* quality);
    void InvalidateLocations();
    void RecreateAll();
    void ReportMemory(MemoryUsageReport& report) const;
    void ListMaterials() const;

    uint32_t GetSlotCount() const { return m_entries.size(); }
    ProgramManager* GetProgramManager() const { return m_programs; }
    TexAnimManager* GetTexAnimManager() const { return m_animations; }

protected:
    int GetInitialVertexFlags(int id) override;

private:
    MaterialEntry* Entry(int id);          // reported by the slot table when bad
    MaterialEntry* Lookup(int id);         // null for -1, out of range or empty
    std::unique_ptr<MaterialEntry> MakeEntry(Material& material, bool unique, uint32_t key);
    int FileEntry(std::unique_ptr<MaterialEntry> entry);
    void DeleteEntry(int id);
    bool Matches(const MaterialEntry& entry, const Material& material);
    int FindEqual(const Material& material, uint32_t key);
    int CreateVariant(Material& material, bool lookUp);
    void Reselect(MaterialEntry& entry);
    void ConvertSamplers(MaterialEntry& entry, MaterialEffect& effect, bool enabling);
    int EffectIdOf(int32_t& cached, const char* name);
    int ReadMaterial(Loader& loader);
    void WriteMaterial(MDSOutStream& stream, const MaterialEntry& entry, int position);

    TexAnimManager* m_animations;
    ProgramManager* m_programs;
    olk::array_ptr<MaterialEntry> m_entries;
    std::vector<std::unique_ptr<std::vector<int32_t>>> m_buckets;
    std::deque<int32_t> m_freeIds;
    std::vector<int> m_loadedIds;
    std::vector<TexAnimRef> m_samplerTextures;          // of the material being drawn
    std::vector<VertexAttribRequest> m_requests;
    int32_t m_lightmapEffect = -1;
    int32_t m_groundBlendEffect = -1;
    // What BeginMaterial changed, for EndMaterial.
    int32_t m_boundLightmapUnit = -1;
    TexAnimRef m_boundLightmap = NO_TEX_ANIM;
    bool m_boundGroundBlend = false;
    bool m_installedRefManager = false;   // this manager's animations resolve references
    bool m_installedDefaults = false;     // Material's default managers are this manager's
};
