#pragma once

// A small material source for model tests while neither real material list is part of the build:
// materials are names with reference counts, id 0 is the empty material that is never deleted, and
// a material whose name starts with "glass" is blended. Its list block is the count, then the names.

#include "libvorrel/render/MaterialSource.h"

#include <map>
#include <string>
#include <vector>

class TestMaterialList : public MaterialSource
{
public:
    TestMaterialList();

    int ReadList(Loader& loader) override;
    int WriteList(MDSOutStream& stream, std::vector<int>& ids) override;
    const void* GetEntry(int id) const override;
    bool Release(int id, bool deleteAtZero) override;
    bool AddRef(int id) override;
    const std::vector<int>& GetLoadedIds() const override { return m_loadedIds; }
    bool EndOfList() override;
    TextureManager* GetTextureManager() override { return nullptr; }
    int BeginMaterial(int id, int flags, int& vertexFlags, int* unitMap,
                      std::vector<VertexAttribRequest>& requests) override;
    void EndMaterial(int, int) override {}
    void ResumeTextures(int id) override { m_playing[id] = true; }
    void StopTextures(int id) override { m_playing[id] = false; }
    bool AreTexturesPlaying(int id) override { return m_playing[id]; }
    bool SetTextureTime(int id, int, float time) override { m_times[id] = time; return true; }
    bool SetTextureLength(int, int, float) override { return true; }
    int GetTextureCount(int) override { return 0; }
    int GetTextureIndex(int, int) override { return -1; }
    int GetRenderClass(int id) override;
    int GetStageWrapS(int, int) override { return 0; }
    int GetStageWrapT(int, int) override { return 0; }
    int GetBlendMode(int id) override { return GetRenderClass(id) == 2 ? 1 : 0; }
    bool GetAlphaTest(int) override { return false; }
    void SetColour(int, float, float, float, float) override {}
    const float* GetColourPtr(int) override { return nullptr; }
    void GetColour(int, float*) override {}
    void PurgeUnused() override;

    int FindByName(const std::string& name) const;   // -1 when none
    int GetRefCount(int id) const;                    // -1 for an unknown id
    int GetMaterialCount() const { return static_cast<int>(m_entries.size()); }
    std::map<int, float> m_times;
    std::vector<int> m_begun;   // the ids BeginMaterial was called with

private:
    struct Entry
    {
        std::string name;
        int refCount = 0;
    };
    std::map<int, Entry> m_entries;
    std::map<int, bool> m_playing;
    std::vector<int> m_loadedIds;
    int m_nextId = 1;
};
