#pragma once

#include "olk/CAString.h"

class BasicModelBase;
class CGUIHierarchyObject;
class Loader;
class MDSOutStream;
class MemoryUsageReport;

// The skin of a drawable GUI object: three models used as slices along one axis, a start cap (0), a
// middle piece (1) that the owner stretches by the component count, and an end cap (2). Slice models
// are shared models of the owner's window's model manager, loaded by file name with unfiltered,
// unmipmapped textures; a model handed in directly (external) is never reloaded. The skin holds one
// reference per slice and gives it back when the slice changes or the skin dies. Main thread.
class CGUIModel
{
public:
    static constexpr int SLICES = 3;

    explicit CGUIModel(CGUIHierarchyObject* owner);
    CGUIModel(const CGUIModel& source, CGUIHierarchyObject* newOwner);
    CGUIModel(const CGUIModel&) = delete;
    CGUIModel& operator=(const CGUIModel&) = delete;
    ~CGUIModel();

    // The slice's new model (null for an empty name or a file that does not load).
    BasicModelBase* SetSliceModel(int slice, const char* name);
    void SetStartModel(BasicModelBase* model);   // slice 0, external; the skin takes one reference
    void Reload();
    int GetMiddleWidth() const;    // 0 without a middle model
    int GetMiddleHeight() const;

    int ReadDefinition(Loader& loader);     // 0, or -1 on a keyword that does not belong here
    void WriteDefinition(MDSOutStream& out) const;
    void ReportMemory(MemoryUsageReport& report) const;

    BasicModelBase* GetSliceModel(int slice) const;
    const olk::CAString& GetSliceName(int slice) const { return m_slices[Clamp(slice)].name; }
    bool IsSliceExternal(int slice) const { return m_slices[Clamp(slice)].external; }
    int GetComponentCount() const { return m_componentCount; }
    void SetComponentCount(int count) { m_componentCount = count; }
    bool IsCollapsible() const { return m_collapsible; }
    void SetCollapsible(bool on) { m_collapsible = on; }
    int GetOrientation() const { return m_orientation; }   // 1 left-right, 0 up-down
    void SetOrientation(int orientation) { m_orientation = orientation; }
    const float* GetColour() const { return m_colour; }
    void SetColour(float r, float g, float b, float a) { m_colour[0] = r, m_colour[1] = g, m_colour[2] = b, m_colour[3] = a; }
    CGUIHierarchyObject* GetOwner() const { return m_owner; }

private:
    struct Slice
    {
        BasicModelBase* model = nullptr;   // one reference held
        olk::CAString name;
        bool external = false;
    };

    static int Clamp(int slice) { return slice < 0 ? 0 : slice >= SLICES ? SLICES - 1 : slice; }
    void ReleaseSlice(Slice& slice);
    BasicModelBase* LoadSlice(const char* name);
    int GetMiddleExtent(bool height) const;

    bool m_collapsible = false;
    int m_componentCount = 0;
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int m_orientation = 1;
    CGUIHierarchyObject* m_owner;   // not owned
    Slice m_slices[SLICES];
};
