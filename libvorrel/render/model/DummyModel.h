#pragma once

// A model of meshes and materials only: no helpers, no animation. Its materials come from the
// simple material list, a Model's from the material manager; both through MaterialSource. Every
// mesh holds one MeshManager reference and its material one material reference.

#include "libvorrel/render/model/BasicModelBase.h"

#include <string>
#include <vector>

class KeywordTable;
class Material;
class MaterialManager;
class MeshManager;

class DummyModel : public BasicModelBase
{
public:
    DummyModel(ModelManager* owner, MaterialSource* materials, MeshManager* meshes);
    ~DummyModel() override;

    int Load(Loader& loader) override;
    int Render(int pass, bool skipBlended) override;
    int GetTriangleCount() const override;
    int GetVertexCount() const override;
    int Save(MDSOutStream& out) override;
    bool IntersectRay(const Vector3& origin, const Vector3& direction, Vector3& hit, float tMin, float tMax,
                      Vector3* normal, const Vector3* facing, float minFacing) const override;
    int GetMeshCount() const override { return static_cast<int>(m_meshes.size()); }
    MeshBase* GetMesh(int i) const override;
    void ReleaseMeshBuffers() override;
    void UploadMeshBuffers() override;
    void RecomputeBoundingBox(bool updateMeshes) override;
    MaterialSource* GetMaterialSource() const override { return m_materials; }
    int GetMeshMaterial(int i) const override { return m_materialIds[i]; }
    bool SetMeshMaterial(int i, int materialId) override;
    int GetMeshMaterialClass(int i) const override;
    int GetMeshBlendMode(int i) const override;
    const void* GetMeshMaterialEntry(int i) const override;
    void ReportMemory(MemoryUsageReport& report) const override;
    BasicModelBase* Clone(bool deep) const override;
    virtual int GetMaterialCount() const { return static_cast<int>(m_materialIds.size()); }

    // Appends the mesh (its reference passes to the model), takes a reference on the material and
    // grows the box by the mesh's box.
    void AddMesh(MeshBase* mesh, int materialId);
    void RemoveMesh(int i);
    const char* GetMeshName(int i) const;
    void GetMeshPixelSize(int i, int& width, int& height) const;
    bool MeshContainsPoint(float x, float y, int i) const;
    void SnapMeshVertices();
    void ResumeTexAnims();
    void StopTexAnims();
    bool IsTexAnimPlaying() const;
    bool HasAnimatedMesh() const;
    // Every material gets the effect (an effect id of the program manager) added, through variants
    // made by the material manager; a model whose materials come from elsewhere is left as it is.
    void AddEffectToMaterials(int effect);
    MeshManager* GetMeshManager() const { return m_meshManager; }
    const std::string& GetTimestamp() const { return m_timestamp; }

protected:
    // Gives back every mesh (deleted when unused) and its material.
    void ReleaseMeshes();
    // Shares or copies the other model's meshes and materials into this empty one.
    void CopyMeshesFrom(const DummyModel& other, bool deep);
    int LoadBody(Loader& loader, bool full);
    int SaveBody(MDSOutStream& out, bool full);
    virtual int LoadHelper(Loader& loader, bool linked);   // -1: no helpers here
    virtual void SaveHelpers(MDSOutStream& out);
    static KeywordTable& KeywordsFor(bool full);   // the model or the dummy-model table
    // The material source when it is the material manager, which can make variants; else null.
    MaterialManager* GetVariantSource() const;
    // Mesh i takes the manager's material equal to the given one (one reference) and gives back its old one.
    void ReplaceMaterial(int i, Material& material, MaterialManager& manager);

    MaterialSource* m_materials;   // not owned
    MeshManager* m_meshManager;    // not owned
    std::vector<MeshBase*> m_meshes;
    std::vector<int> m_materialIds;
    std::string m_timestamp;
};
