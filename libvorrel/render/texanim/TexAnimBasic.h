#pragma once

#include "libvorrel/render/images/TextureDesc.h"

#include <cstdint>

class MemoryUsageReport;
class TexAnimManager;

// What a material or a shader parameter puts on a texture unit: an object that owns a texture
// description and answers at any time which texture of the TextureManager it shows. The
// TexAnimManager creates, shares, counts and deletes animations and advances their clocks (times and
// lengths in milliseconds). A 32-bit handle (17 and up) names an animation where a 32-bit word must
// refer to one (TexAnimManager::FindByHandle).
class TexAnimBasic
{
public:
    enum Kind { KIND_IMAGE = 1, KIND_VIDEO = 2, KIND_SCRIPT = 3 };

    TexAnimBasic(TexAnimManager* manager, int kind);
    virtual ~TexAnimBasic();
    TexAnimBasic(const TexAnimBasic&) = delete;
    TexAnimBasic& operator=(const TexAnimBasic&) = delete;

    virtual const TextureDesc& GetDesc() const;
    virtual const TextureDesc& GetStageDesc() const;   // the description to bind now
    virtual bool Equals(const TextureDesc& desc) const = 0;   // may this animation serve it
    virtual int Init(const TextureDesc& desc) = 0;            // 0 or -1
    virtual int Save(bool binary) = 0;
    virtual void Play() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Unload() = 0;
    virtual void Resume() = 0;
    virtual float GetLength() const = 0;
    virtual float GetTime() const = 0;
    virtual void SetLength(float length) = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual void Pause() = 0;
    virtual void SetTime(float time) = 0;
    virtual void Advance(float step) = 0;
    virtual void ReportMemory(MemoryUsageReport& report) const;

    // Deep copy of the own description; a null target is reported ("descOut").
    void GetDescription(TextureDesc* out) const;
    void AddRef() { m_refCount += 1; }

    int GetTextureIndex() const { return m_textureIndex; }   // -1 when none
    int GetKind() const { return m_kind; }
    bool IsShared() const { return m_shared; }
    int GetRefCount() const { return m_refCount; }
    bool IsBoundToRealTime() const { return m_realTime; }
    bool IsBoundToGameTime() const { return m_gameTime; }
    void SetClocks(bool realTime, bool gameTime)
    {
        m_realTime = realTime;
        m_gameTime = gameTime;
    }
    uint32_t GetHandle() const { return m_handle; }
    TexAnimManager* GetManager() const { return m_manager; }

protected:
    // Moves a playing clock of the given length on by step; past its end it wraps round (to 0 for a
    // length of 0 or less). True when it reached the end.
    static bool AdvanceClock(float& time, float length, float step);
    bool IsBoundToNoClock() const { return !m_realTime && !m_gameTime; }

    int32_t m_textureIndex = -1;
    int32_t m_kind;
    TexAnimManager* m_manager;   // not owned
    bool m_shared = false;
    int32_t m_refCount = 0;
    TextureDesc m_desc;
    bool m_realTime = true;
    bool m_gameTime = false;

private:
    friend class TexAnimManager;
    uint32_t m_handle = 0;
};
