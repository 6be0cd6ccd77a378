#pragma once

// A full model: a DummyModel with helpers and animated meshes driven by a skeleton. The skeleton is
// held with one SkeletonManager reference, given back when it is detached or the model is released.

#include "libvorrel/render/model/DummyModel.h"

#include <memory>
#include <vector>

class Helper;

class Model : public DummyModel
{
public:
    Model(ModelManager* owner, MaterialSource* materials, MeshManager* meshes);
    ~Model() override;

    int Load(Loader& loader) override;
    void Animate(float time) override;
    void AnimateHelpers(float time) override;
    int SetBindPose(const BasicSkeleton* skeleton, float time) override;
    int Render(int pass, bool skipBlended) override;
    int RenderBlended(int pass) override;
    int RenderAt(int pass, const Vector3& position, bool skipBlended) override;
    int Save(MDSOutStream& out) override;
    void SetColour(float red, float green, float blue, float alpha) override;
    int GetHelperCount() const override { return static_cast<int>(m_helpers.size()); }
    Helper* GetHelper(int i) const override;
    int FindHelperIndex(const char* name) const override;
    // Binds every animated mesh and helper by bone name and takes a reference on the skeleton (kept
    // also when a binding failed); 0 when every binding succeeded.
    int AttachSkeleton(BasicSkeleton* skeleton) override;
    int DetachSkeleton() override;
    int DropSkeleton() override;
    BasicSkeleton* GetSkeleton() const override { return m_skeleton; }
    void CollectBoneNames(std::vector<olk::CAString>& names) const override;
    void ReportMemory(MemoryUsageReport& report) const override;
    BasicModelBase* Clone(bool deep) const override;

    virtual void SetTexturesTime(float time);
    virtual void SetTexturesLength(float length);
    virtual Helper* FindHelper(const char* name) const;   // nullptr when none

    void AddHelper(std::unique_ptr<Helper> helper);

protected:
    int LoadHelper(Loader& loader, bool linked) override;
    void SaveHelpers(MDSOutStream& out) override;

private:
    std::vector<std::unique_ptr<Helper>> m_helpers;
    BasicSkeleton* m_skeleton = nullptr;   // one SkeletonManager reference
};
