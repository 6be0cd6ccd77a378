#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class RenderSurface;
class MemoryUsageReport;
class TexAnimBasic;
class TextureManager;
class Timer;
struct TextureDesc;

// Creates texture animations from descriptions by file extension, shares equal ones by reference
// count, advances their clocks in real time (10 ms steps of a timer) and in game time, and binds them
// to the fixed-function texture stage. Owns every animation it made; failures give null. Main thread.
class TexAnimManager
{
public:
    static constexpr uint32_t REAL_TIME_STEP_MS = 10;
    static constexpr uint32_t FIRST_HANDLE = 17;   // handles stay clear of texture-stage numbers 0 to 16

    // The real-time clock is a catch-up callback on realTimeTimer, or on the application's GUI timer
    // when none is given (no clock without an application).
    explicit TexAnimManager(TextureManager* textures, Timer* realTimeTimer = nullptr);
    virtual ~TexAnimManager();
    TexAnimManager(const TexAnimManager&) = delete;
    TexAnimManager& operator=(const TexAnimManager&) = delete;

    // A shared request first looks for an animation that accepts the description (gaining a
    // reference); otherwise a new one with count 1. Null when none can be made.
    TexAnimBasic* GetTexAnim(const TextureDesc& desc, bool shared);
    // Drops one reference (at zero the animation is deleted) and clears the pointer; null does nothing.
    void ReleaseTexAnim(TexAnimBasic*& anim);
    // A new animation for the description, not yet counted or listed; null when none.
    TexAnimBasic* CreateTexAnim(const TextureDesc& desc, bool shared);

    TexAnimBasic* GetTexAnimByName(const char* name, bool repeatS, bool repeatT, bool repeatR, bool noScale,
                                   bool mipmaps);
    TexAnimBasic* GetTexAnimForTexture(int textureIndex);
    // An animation showing an off-screen window's colour buffer (buffer: the render-to-texture buffer
    // name); null without a window or for an internal format the texture manager does not know.
    TexAnimBasic* GetRenderTexAnim(const char* name, RenderSurface* window, int buffer, int internalFormat);
    TexAnimBasic* CreateShadowMap(int width, int height, int depthInternalFormat, bool second);
    // Fills a description of a TextureManager texture for a combining stage; no animation is made.
    void DescribeTexture(int textureIndex, TextureDesc& desc);

    void BindTexAnim(TexAnimBasic* anim);
    void UnbindTexAnim(TexAnimBasic* anim);

    void AdvanceRealTime();               // one 10 ms step for every animation bound to real time
    void AdvanceGameTime(float stepMs);   // every animation bound to game time

    TexAnimBasic* FindByHandle(uint32_t handle) const;   // null for no animation of this manager
    TextureManager* GetTextureManager() const { return m_textures; }
    const std::vector<TexAnimBasic*>& GetShared() const { return m_shared; }
    const std::vector<TexAnimBasic*>& GetUnshared() const { return m_unshared; }
    void ReportMemory(MemoryUsageReport& report) const;

private:
    static void OnRealTimeTimer(uint32_t index, void* userData);

    std::vector<TexAnimBasic*> m_shared;     // owned
    std::vector<TexAnimBasic*> m_unshared;   // owned
    TextureManager* m_textures;              // not owned
    Timer* m_timer = nullptr;                // not owned
    uint32_t m_timerId = 0;
    std::unordered_map<uint32_t, TexAnimBasic*> m_byHandle;
    uint32_t m_nextHandle = FIRST_HANDLE;
};
