#pragma once

// The animations of the library behind one interface, CAnimBase: sampled at a normalised time into
// a frame. CAnimation is the key-framed clip: key frames of one skeleton at ascending normalised
// times in [0, 1] and a length in milliseconds, read from ANIMATION blocks (also written) or imported
// from bone-hierarchy files (a matrix per bone and frame). Clips loaded from files are shared
// through a skeleton type's CAnimCache, which counts their users; a cached clip's current frame is
// shared too, so sampling without an output frame is for the main thread only. Readers return 0 or
// -1 and log nothing themselves.

#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/VelkBlocks.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAnimCache;
class CAnimSkeleton;
class CAnimTreeItem;
class CSkeletonMask;
class Loader;
class Matrix4;
class MDSOutStream;
class MemoryUsageReport;

// The name of a clip made at run time: writers put such a clip in full where they would name it.
inline constexpr const char* DONT_PERSIST_NAME = "#DONT_PERSIST";

class CAnimBase
{
public:
    enum TypeId { TYPE_BASE = 0, TYPE_CUSTOM = 1, TYPE_ADV_CUSTOM = 2, TYPE_FILE = 3, TYPE_ANIMATION = 4,
                  TYPE_FRAME_SET = 6 };

    VELK_KEPT_BLOCKS

    CAnimBase() = default;
    CAnimBase(const CAnimBase&) = delete;
    CAnimBase& operator=(const CAnimBase&) = delete;
    virtual ~CAnimBase();

    virtual int GetTypeId() const { return TYPE_BASE; }
    virtual bool IsA(int id) const { return id == TYPE_BASE; }
    // t = time / length; a clip of length 0 samples t = 0 into the frame asked for.
    virtual void SampleAtTime(uint32_t time, CFrame* out);
    virtual void Sample(float t, CFrame* out) = 0;   // out nullptr: into the current frame
    virtual void SampleTranslation(float t, Vector3& out) = 0;
    virtual void SetSkeleton(CAnimSkeleton* newSkeleton) { skeleton = newSkeleton; }
    virtual int Read(Loader* loader) = 0;
    virtual int Write(MDSOutStream* out) = 0;
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const { return report; }

    // Holders of an animation owned by composed animations: a copy shares it, the last one deletes it.
    void AddHolder() { ++m_holders; }
    static void ReleaseHolder(CAnimBase* animation);

    uint32_t length = 0;                  // milliseconds
    CFrame* currentFrame = nullptr;       // owned unless a frame set points it at a source's frame
    CAnimSkeleton* skeleton = nullptr;    // not owned
    bool useTranslations = false;

protected:
    void MakeOwnFrame();                  // a fresh owned current frame for the skeleton

private:
    std::optional<CFrame> m_ownFrame;     // inside the animation: no block of its own to take
    int m_holders = 1;
};

class CFileAnimation : public CAnimBase
{
public:
    int GetTypeId() const override { return TYPE_FILE; }
    bool IsA(int id) const override { return id == TYPE_BASE || id == TYPE_FILE; }

    int Load(const char* path);           // -1 when the file cannot be opened
    void SetName(const char* newName) { name = newName ? newName : ""; }
    virtual void RotateAboutVertical(float angle) = 0;
    virtual void Translate(const Vector3& v) = 0;

    std::string name;
    std::string fileName;
    int refCount = 0;                     // kept by the CAnimCache
    CAnimCache* heldBy = nullptr;         // the cache that holds the clip, none when not held
};

class CAnimation : public CFileAnimation
{
public:
    CAnimation();
    explicit CAnimation(CAnimSkeleton* skeleton);
    ~CAnimation() override;

    int GetTypeId() const override { return TYPE_ANIMATION; }
    bool IsA(int id) const override { return id == TYPE_BASE || id == TYPE_FILE || id == TYPE_ANIMATION; }
    void Sample(float t, CFrame* out) override;   // a clip without key frames leaves out alone
    void SampleTranslation(float t, Vector3& out) override;
    void SetSkeleton(CAnimSkeleton* newSkeleton) override;
    int Read(Loader* loader) override;
    int Write(MDSOutStream* out) override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    void RotateAboutVertical(float angle) override;
    void Translate(const Vector3& v) override;
    virtual void SetCurrentToKeyFrame(int index);

    int LoadBoneHierarchy(const char* path, const CAnimTreeItem* node);
    int ReadBoneHierarchy(Loader* loader, const CAnimTreeItem* node);
    void Reserve(int count);
    void AddKeyFrame(const CFrame& frame, float time);
    CFrame& GetKeyFrame(int index) { return m_keyFrames[index]; }
    const CFrame& GetKeyFrame(int index) const { return m_keyFrames[index]; }
    float GetKeyTime(int index) const { return m_keyTimes[index]; }
    float KeyFrameDuration(int index) const;   // milliseconds
    void ApplyMask(const CSkeletonMask& mask);
    // lower and upper key frames around t (clamped to [0, 1]) and the fraction between them.
    void FindKeyFrames(float t, int& lower, int& upper, float& fraction) const;
    int GetKeyCount() const { return static_cast<int>(m_keyCount); }

private:
    void ReleaseKeys();
    int Fail();

    uint32_t m_keyCount = 0;
    uint32_t m_capacity = 0;
    std::vector<CFrame> m_keyFrames;
    std::vector<float> m_keyTimes;
};

// A name from a save may be handed to the file system: refused when it could leave the data folders
// (".." anywhere, a leading '/' or '\', a drive letter).
bool IsSafeDataName(const char* name);
