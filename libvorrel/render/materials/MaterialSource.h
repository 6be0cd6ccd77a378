#pragma once

// The material interface through which models, meshes and scenes reach materials without knowing
// which kind of list holds them: the material manager (ids 0 and up) and the simple material list
// (ids -2 and down) implement it. -1 means no material. Drawing goes BeginMaterial, the mesh's draw,
// EndMaterial; one material is drawn at a time. Main thread only.

#include "libvorrel/render/mesh/VertexAttribRequest.h"

#include <vector>

class Loader;
class MDSOutStream;
class MeshBase;
class TextureManager;
struct MeshIndexRange;

class MaterialSource
{
public:
    static constexpr int UNIT_COUNT = 16;

    virtual ~MaterialSource() = default;

    virtual int ReadList(Loader& loader) = 0;                           // 0 or -1
    // Writes the materials of ids and turns every id into its 0-based position in the written list.
    virtual int WriteList(MDSOutStream& stream, std::vector<int>& ids) = 0;
    virtual const void* GetEntry(int id) const = 0;                     // the implementation's record
    virtual bool Release(int id, bool deleteAtZero) = 0;
    virtual bool AddRef(int id) = 0;
    virtual const std::vector<int>& GetLoadedIds() const = 0;
    virtual bool EndOfList() = 0;
    virtual TextureManager* GetTextureManager() = 0;
    // Draws a group of a mesh (all groups for -1), or only the index ranges given, with a material.
    virtual void DrawMesh(MeshBase* mesh, int materialId, int flags, int groupIndex,
                          const std::vector<MeshIndexRange>* ranges);
    // Draws the mesh through its Render with the material applied; id 0 draws it without material.
    virtual void DrawObject(MeshBase* mesh, int flags, int materialId, int value);
    // Applies the material: puts the vertex arrays it needs into vertexFlags, the texture-coordinate
    // set of each of the 16 units into unitMap and the program's attribute wishes into requests.
    virtual int BeginMaterial(int id, int flags, int& vertexFlags, int* unitMap,
                              std::vector<VertexAttribRequest>& requests) = 0;
    virtual void EndMaterial(int id, int flags) = 0;
    virtual void ResumeTextures(int id) = 0;
    virtual void StopTextures(int id) = 0;
    virtual bool AreTexturesPlaying(int id) = 0;
    virtual bool SetTextureTime(int id, int stage, float time) = 0;
    virtual bool SetTextureLength(int id, int stage, float length) = 0;
    virtual int GetTextureCount(int id) = 0;
    virtual int GetTextureIndex(int id, int stage) = 0;
    virtual int GetRenderClass(int id) = 0;                             // 0 opaque, 1 alpha-tested, 2 blended
    virtual int GetStageWrapS(int id, int stage) = 0;
    virtual int GetStageWrapT(int id, int stage) = 0;
    virtual int GetBlendMode(int id) = 0;
    virtual bool GetAlphaTest(int id) = 0;
    virtual void SetColour(int id, float red, float green, float blue, float alpha) = 0;
    virtual const float* GetColourPtr(int id) = 0;                      // four floats, or null
    virtual void GetColour(int id, float* colour) = 0;
    virtual void PurgeUnused() = 0;

protected:
    // The vertex flags a draw starts from before the material adds its own.
    virtual int GetInitialVertexFlags(int id);
};
