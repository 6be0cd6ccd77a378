#pragma once

// The material source for geometry that needs nothing but one texture per material (dummy models and
// the scene objects built from them). A material is a name and an optional texture of the window's
// TextureManager; colours, blending, effects and animations are not kept. Ids are negative so that
// they never meet the material manager's: slot s has id -(s + 2), -1 is no material. Slot 0 holds the
// "empty material", which is never deleted. The table holds at most 3,000 materials. Main thread only.

#include "libvorrel/render/materials/MaterialSource.h"

#include <memory>
#include <string>
#include <vector>

struct SimpleMaterialEntry
{
    std::string name;
    int refCount = 0;
    int texture = -1;   // TextureManager index holding one texture reference, or -1
};

class SimpleMaterialList : public MaterialSource
{
public:
    static constexpr int INITIAL_SLOTS = 200;
    static constexpr int SLOTS_STEP = 10;
    static constexpr int MAX_SLOTS = 3000;

    explicit SimpleMaterialList(TextureManager* textures = nullptr);
    ~SimpleMaterialList() override;

    void SetTextureManager(TextureManager* textures) { m_textures = textures; }

    int FindByName(const char* name) const;   // slot, or -1
    // The id of the material of that name, made when new; -1 when all 3,000 slots are in use.
    int AddMaterial(const char* name, const char* textureFile);
    int GetSlotCount() const { return static_cast<int>(m_entries.size()); }

    int ReadList(Loader& loader) override;
    int WriteList(MDSOutStream& stream, std::vector<int>& ids) override;
    const void* GetEntry(int id) const override;   // a SimpleMaterialEntry, null for a bad id
    const SimpleMaterialEntry* GetMaterial(int id) const;
    bool Release(int id, bool deleteAtZero) override;
    bool AddRef(int id) override;
    const std::vector<int>& GetLoadedIds() const override { return m_loadedIds; }
    bool EndOfList() override;
    TextureManager* GetTextureManager() override { return nullptr; }
    int BeginMaterial(int id, int flags, int& vertexFlags, int* unitMap,
                      std::vector<VertexAttribRequest>& requests) override;
    void EndMaterial(int, int) override {}
    void ResumeTextures(int) override {}
    void StopTextures(int) override {}
    bool AreTexturesPlaying(int) override { return false; }
    bool SetTextureTime(int, int, float) override { return false; }
    bool SetTextureLength(int, int, float) override { return false; }
    int GetTextureCount(int) override { return 0; }
    int GetTextureIndex(int, int) override { return -1; }
    int GetRenderClass(int) override { return 0; }
    int GetStageWrapS(int, int) override { return 0; }
    int GetStageWrapT(int, int) override { return 0; }
    int GetBlendMode(int) override { return 0; }
    bool GetAlphaTest(int) override { return false; }
    void SetColour(int, float, float, float, float) override {}
    const float* GetColourPtr(int) override { return nullptr; }
    void GetColour(int, float*) override {}
    void PurgeUnused() override;

private:
    SimpleMaterialEntry* EntryOf(int id) const;   // null for an id above -2, past the table or empty
    void DeleteEntry(int slot);

    std::vector<std::unique_ptr<SimpleMaterialEntry>> m_entries;   // slots; empty ones are null
    std::vector<int> m_loadedIds;
    TextureManager* m_textures = nullptr;
};
