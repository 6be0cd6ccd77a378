#pragma once

// Helpers: named attachment points of a model, at whose matrix other objects are placed. A basic
// helper keeps a fixed matrix; a linked helper follows bone 0 of its link information. The model
// owns its helpers. Main thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "olk/CAString.h"

#include <vector>

class BasicSkeleton;
class Loader;
class MDSOutStream;
class MemoryUsageReport;

class Helper
{
public:
    enum Kind
    {
        KIND_BASIC = 0,
        KIND_LINKED = 1,
    };

    Helper();
    Helper(const Helper& other);
    Helper& operator=(const Helper&) = delete;
    virtual ~Helper();

    virtual void SetTime(float time);                          // nothing for a basic helper
    virtual int BindSkeleton(const BasicSkeleton* skeleton);   // -1 for a basic helper
    virtual void UnbindSkeleton();
    virtual void GetBoneNames(std::vector<olk::CAString>& names) const;   // the list is left as it is
    virtual Helper* Clone() const;                              // a new helper; the caller owns it
    // The BASIC_HELPER block after its keyword; 0, or -1 when it does not close with END_OF_HELPER.
    virtual int Load(Loader& loader);
    virtual int Save(MDSOutStream& out) const;
    virtual void ReportMemory(MemoryUsageReport& report) const;

    int GetKind() const { return m_kind; }
    const Matrix4& GetMatrix() const { return m_matrix; }
    void SetMatrix(const Matrix4& matrix) { m_matrix = matrix; }
    const olk::CAString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }

protected:
    int m_kind = KIND_BASIC;
    Matrix4 m_matrix = MATRIX4_IDENTITY;   // the current placement
    olk::CAString m_name;
};

class LinkedHelper : public Helper
{
public:
    LinkedHelper();
    LinkedHelper(const LinkedHelper& other);
    ~LinkedHelper() override;

    // Updates the link; the matrix becomes bone 0's skinning matrix times the pivot (the pivot alone
    // when the link has no bone).
    void SetTime(float time) override;
    int BindSkeleton(const BasicSkeleton* skeleton) override;
    void UnbindSkeleton() override;
    void GetBoneNames(std::vector<olk::CAString>& names) const override;
    Helper* Clone() const override;
    // The HELPER block after its keyword; -1 on a link read failure or any unexpected keyword.
    int Load(Loader& loader) override;
    int Save(MDSOutStream& out) const override;
    void ReportMemory(MemoryUsageReport& report) const override;

    const Matrix4& GetPivot() const { return m_pivot; }
    void SetPivot(const Matrix4& pivot) { m_pivot = pivot; }
    LinkInfo& GetLinkInfo() { return m_linkInfo; }
    const LinkInfo& GetLinkInfo() const { return m_linkInfo; }

private:
    Matrix4 m_pivot = MATRIX4_IDENTITY;
    LinkInfo m_linkInfo;
};
