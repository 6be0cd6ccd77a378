#pragma once

// One light source of a scene (omni, parallel, spot or omni flare) and the scene node that places
// it. Lights are read and written as LIGHT records; Load returns 0 or -1 (reported, with the
// reason, through the assertion facility) and keeps what it read before a failure.

#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/CAString.h"

class LightMapBase;
class Loader;
class MDSOutStream;

class Light
{
public:
    static constexpr int KIND_NONE = 0;
    static constexpr int KIND_SPOT = 1;
    static constexpr int KIND_PARALLEL = 2;
    static constexpr int KIND_OMNI = 3;
    static constexpr int KIND_OMNI_FLARE = 4;

    Light();
    Light(const Light& other);
    Light& operator=(const Light&) = delete;
    virtual ~Light();

    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    int Save(MDSOutStream& out) const;   // -1, writing nothing, for a kind outside 1..4
    int Load(Loader& loader);
    void DrawGizmo(bool selected, bool showRanges) const;
    // Hands a lightmap record of this light, placed by matrix (or as it stands), to light list
    // `list` of the calculator, which takes it. The record's colour takes the intensity clamped to
    // 0..2; the light itself is left as it is.
    void AddToLightmap(LightMapBase* calculator, int list, const Matrix4* matrix);

    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float color[3] = {0, 0, 0};
    float intensity = 1.0f;
    bool enabled = false;
    bool shadows = false;
    float fullRadius = 0.0f;
    float endRadius = 0.0f;
    float cutoff = 0.0f;      // degrees
    float cutoff2 = 0.0f;     // degrees
    olk::CAString name;
    int kind = KIND_NONE;
};

class SceneLightNode : public SceneNode
{
public:
    SceneLightNode();
    ~SceneLightNode() override;

    SceneNode* Clone() const override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    int Save(MDSOutStream& out, SceneNodeSaveArgs& args) override;   // LIGHT_NODE record
    int Load(Loader& loader, SceneNodeLoadArgs& args) override;

    void SetLight(Light* light);   // the node owns the light; the previous one is deleted
    Light* GetLight() const { return m_light; }
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

private:
    SceneLightNode(const SceneLightNode& other);

    Light* m_light = nullptr;   // owned
    int m_tag = 0;
};
