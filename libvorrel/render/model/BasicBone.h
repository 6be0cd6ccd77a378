#pragma once

// Bones of a skeleton. A bone has a name, an optional parent named in the file, a pivot matrix and
// (a Bone) an optional keyframe animation. Pivots and key frames are whole-model transforms; a bone's
// relative transform expresses it in its parent's frame. The skeleton owns its bones; a bone owns
// its animation, not its override matrix. Main thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "olk/CAString.h"

#include <memory>

class Animation;
class Loader;
class MDSOutStream;
class MemoryUsageReport;

class BasicBone
{
public:
    BasicBone();
    virtual ~BasicBone();
    BasicBone(const BasicBone&) = delete;
    BasicBone& operator=(const BasicBone&) = delete;

    virtual int Load(Loader& loader);                    // -1: a plain bone has no file form
    virtual Matrix4 GetTransform(float time) const;      // the pivot
    // Without a parent the transform; with one, inverse(parent transform) · own transform, which is
    // also kept as the result.
    virtual Matrix4 GetRelativeTransform(float time);
    virtual void SetOverride(const Matrix4* matrix);     // ignored by a plain bone
    virtual void SetPivot(const Matrix4& pivot);
    virtual void ReportMemory(MemoryUsageReport& report) const;

    void SetName(const char* name);                      // a copy; nullptr for none
    void SetParentName(const char* name);
    const char* GetName() const { return m_name.GetBuffer(); }              // nullptr for none
    const char* GetParentName() const { return m_parentName.GetBuffer(); }  // nullptr for none
    BasicBone* GetParent() const { return m_parent; }
    void SetParent(BasicBone* parent) { m_parent = parent; }
    const Matrix4& GetPivot() const { return m_pivot; }
    const Matrix4& GetResult() const { return m_result; }

protected:
    Matrix4 m_pivot = MATRIX4_IDENTITY;
    Matrix4 m_result = MATRIX4_IDENTITY;
    olk::CAString m_name;
    olk::CAString m_parentName;
    BasicBone* m_parent = nullptr;   // not owned: a bone of the same skeleton
};

class Bone : public BasicBone
{
public:
    Bone();
    ~Bone() override;

    // The BONE block after its keyword: the name, then PARENT, PIVOT and ANIMATION entries up to
    // END_OF_BONE with the same name. 0, or -1 on any other keyword or a different closing name.
    int Load(Loader& loader) override;
    // The animation at time when there is one, else the override when set, else the pivot.
    Matrix4 GetTransform(float time) const override;
    void SetOverride(const Matrix4* matrix) override { m_override = matrix; }
    void ReportMemory(MemoryUsageReport& report) const override;
    virtual int Save(MDSOutStream& out) const;
    // Takes the name, parent name, pivot and animation of other, as a load of the same BONE block
    // gives them; the override and the parent link are left alone.
    void CopyFileForm(const Bone& other);

    Animation* GetAnimation() const { return m_animation.get(); }
    void SetAnimation(std::unique_ptr<Animation> animation);

private:
    std::unique_ptr<Animation> m_animation;
    const Matrix4* m_override = nullptr;   // not owned
};
