#pragma once

// Models: renderable resources made of meshes with one material each (DummyModel) and, for full
// models (Model), named helpers and a skeleton that drives the animated meshes. BasicModelBase is
// also the base of the particle systems of the scene. Models are made, registered, shared and
// deleted by the ModelManager only; meshes, materials and the skeleton are references into their
// managers, helpers are owned. Main thread only; drawing needs the window's GL context.

#include "libvorrel/core/math/AABBox.h"
#include "olk/CAString.h"

#include <vector>

class BasicSkeleton;
class Helper;
class Loader;
class MaterialSource;
class Matrix4;
class MDSOutStream;
class MemoryUsageReport;
class MeshBase;
class ModelManager;
class Vector3;

class BasicModelBase
{
public:
    enum Kind
    {
        KIND_PARTICLE = 82,
        KIND_PARTICLE_GROUP = 146,
        KIND_DUMMY_MODEL = 256,
        KIND_MODEL = 257,
    };

    BasicModelBase(ModelManager* owner, int kind);
    virtual ~BasicModelBase();
    BasicModelBase(const BasicModelBase&) = delete;
    BasicModelBase& operator=(const BasicModelBase&) = delete;

    // The manager's AcquireModel: a clone (copy) or one more reference of a shared model.
    virtual BasicModelBase* Acquire(bool copy, bool deep);
    virtual void Translate(float x, float y, float z);
    virtual int Load(Loader& loader);                  // 0
    virtual void Animate(float time);
    virtual void AnimateHelpers(float time);
    virtual int SetBindPose(const BasicSkeleton* skeleton, float time);   // -1
    virtual int Render(int pass, bool skipBlended);
    virtual int RenderBlended(int pass);
    virtual int RenderAt(int pass, const Vector3& position, bool skipBlended);
    virtual int GetTriangleCount() const;
    virtual int GetVertexCount() const;
    // Writes through a new stream on the global archive and sets the name; -1 when the file cannot
    // be made, else Save's result.
    virtual int SaveToFile(const char* fileName, bool binary);
    virtual int Save(MDSOutStream& out);               // -1
    // The ray origin + t direction for t in tMin..tMax; normal (when given) receives the hit face's
    // normal; hits whose face normal has a dot product with facing below minFacing are ignored.
    virtual bool IntersectRay(const Vector3& origin, const Vector3& direction, Vector3& hit, float tMin, float tMax,
                              Vector3* normal, const Vector3* facing, float minFacing) const;
    virtual void SetColour(float red, float green, float blue, float alpha);
    virtual int GetMeshCount() const;
    virtual MeshBase* GetMesh(int i) const;            // nullptr outside the range
    virtual void GetTransform(Matrix4& out) const;     // the identity
    virtual int GetHelperCount() const;
    virtual Helper* GetHelper(int i) const;
    virtual int FindHelperIndex(const char* name) const;
    virtual int AttachSkeleton(BasicSkeleton* skeleton);   // -1
    virtual int DetachSkeleton();
    virtual int DropSkeleton();
    virtual BasicSkeleton* GetSkeleton() const;
    virtual void CollectBoneNames(std::vector<olk::CAString>& names) const;
    virtual void ReleaseMeshBuffers();
    virtual void UploadMeshBuffers();
    virtual void RecomputeBoundingBox(bool updateMeshes);
    virtual MaterialSource* GetMaterialSource() const;
    virtual int GetMeshMaterial(int i) const;          // the mesh index must be valid
    virtual bool SetMeshMaterial(int i, int materialId);
    virtual int GetMeshMaterialClass(int i) const;
    virtual int GetMeshBlendMode(int i) const;
    virtual const void* GetMeshMaterialEntry(int i) const;
    virtual void ReportMemory(MemoryUsageReport& report) const;
    // Reads the file (without its leading MODEL keyword) from the global archive; -1 when it cannot
    // be opened.
    virtual int LoadFromFile(const char* fileName);
    virtual BasicModelBase* Clone(bool deep) const = 0;   // a new unregistered model, or nullptr

    int GetKind() const { return m_kind; }
    ModelManager* GetManager() const { return m_manager; }
    int GetRefCount() const { return m_refCount; }
    void SetRefCount(int count) { m_refCount = count; }   // for the managers
    const char* GetName() const { return m_name.GetBuffer(); }             // nullptr for none
    void SetName(const char* name);
    const char* GetModelName() const { return m_modelName.GetBuffer(); }   // nullptr for none
    void SetModelName(const char* name);
    const AABBox& GetBoundingBox() const { return m_box; }
    void SetBoundingBox(const AABBox& box) { m_box = box; }
    void EmptyBoundingBox();
    void SetHugeBoundingBox() { m_box.max.Set(1e6f, 1e6f, 1e6f); m_box.min.Set(-1e6f, -1e6f, -1e6f); }   // never culled
    void GrowBoundingBox(const float* max, const float* min);   // each minimum lowered, maximum raised

protected:
    // Copies kind, box, both names and the reference count (what every clone shares).
    void CopyBaseFrom(const BasicModelBase& other);

    ModelManager* m_manager;   // not owned
    olk::CAString m_modelName;
    olk::CAString m_name;
    AABBox m_box;
    int m_refCount = -1;
    int m_kind;
};
