/*
 * Turns a texture description into one texture of the TextureManager and runs a one-shot clock
 * beside it. Init copies the description and calls MakeTexture, which picks the way by what the
 * description holds: pixels, an off-screen source, bare storage or a file name. m_textureIndex
 * links the parts: -1 means there is no texture, Unload sets it back to -1 and Start then tries
 * MakeTexture again. The TextureManager must outlive the animation, because the destructor
 * releases the texture through it.
 */
#include "libvorrel/render/texanim/TexAnimImage.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureManager.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

TexAnimImage::TexAnimImage(TexAnimManager* manager)
    : TexAnimBasic(manager, KIND_IMAGE)
{
}

TexAnimImage::~TexAnimImage()
{
    if (m_textureIndex >= 0 && m_manager)
        m_manager->GetTextureManager()->ReleaseTexture(m_textureIndex, false);
}

bool TexAnimImage::Equals(const TextureDesc& desc) const
{
    return m_desc.Equals(desc);
}

int TexAnimImage::Init(const TextureDesc& desc)
{
    m_desc.Assign(desc);
    MakeTexture();
    return m_textureIndex >= 0 ? 0 : -1;
}

// Without a TextureManager the index keeps its value, so a first Init returns -1.
void TexAnimImage::MakeTexture()
{
    TextureManager* textures = m_manager ? m_manager->GetTextureManager() : nullptr;
    if (!textures)
        return;
    TextureDesc& d = m_desc;
    if (d.image) {
        RawImageBase& image = *d.image;
        TextureCreateDesc create;
        create.name = d.fileName.c_str();
        create.width = image.GetWidth();
        create.height = image.GetHeight();
        create.fill = 0;
        create.internalFormat = image.GetInternalFormat();
        create.sampler = &d.sampler;
        create.mipmaps = d.mipmaps;
        // Pixels are tested before offScreen, so an off-screen description reaches
        // CreateRenderTexture only if its image carries none.
        if (image.GetPixels()) {
            // Held until the first upload, then dropped as a static texture would be.
            const int keepMode = d.keepMode;
            if (d.keepMode == 1)
                d.keepMode = 2;
            create.keepMode = d.keepMode;
            create.byteOrder = image.GetFormat() == GL_BGRA || image.GetFormat() == GL_BGR ? 1 : 0;
            m_textureIndex = textures->CreateTexture(create);
            if (RawImageBase* target = textures->GetTextureImage(m_textureIndex); target && target->GetPixels()) {
                // The three sizes may differ, and the smallest bounds the copy: with 4096 bytes in
                // the source and room for 1024 in the target, 1024 are copied.
                const int64_t bytes = std::min<int64_t>({image.GetDataSize(), image.GetPixelBytes(), target->GetPixelBytes()});
                std::memcpy(target->GetPixels(), image.GetPixels(), bytes);
                textures->Invalidate(m_textureIndex);
            }
            // The changed mode was only for CreateTexture; the description gets its own value
            // back.
            if (keepMode == 1)
                d.keepMode = 1;
        } else if (d.offScreen) {
            m_textureIndex = textures->CreateRenderTexture(d.fileName.c_str(), d.offScreenWindow,
                                                           image.GetInternalFormat(), d.offScreenBuffer);
        } else {
            // Storage only, as render targets and shadow maps need.
            create.keepMode = d.keepMode;
            create.byteOrder = 0;
            m_textureIndex = textures->CreateTexture(create);
        }
        d.image.reset();
        return;
    }
    m_textureIndex = textures->LoadFromFile(d.fileName.c_str(), d.keepMode, d.mipmaps, d.textureFormat, d.sampler, false,
                                            d.cubeMap, d.noScale);
}

int TexAnimImage::Save(bool)
{
    return 0;
}

void TexAnimImage::Play()
{
    m_playing = true;
}

// Makes the texture again only after an Unload or an earlier failure, and the clock starts even if
// that fails.
void TexAnimImage::Start()
{
    if (m_textureIndex == -1)
        MakeTexture();
    m_playing = true;
}

void TexAnimImage::Stop()
{
    m_playing = false;
}

bool TexAnimImage::IsPlaying() const
{
    return m_playing;
}

// Does nothing while the clock plays, so Stop has to come first.
void TexAnimImage::Unload()
{
    if (m_playing)
        return;
    if (m_textureIndex >= 0 && m_manager)
        m_manager->GetTextureManager()->ReleaseTexture(m_textureIndex, false);
    m_textureIndex = -1;
}

void TexAnimImage::Resume()
{
    Start();
}

float TexAnimImage::GetLength() const
{
    return m_length;
}

float TexAnimImage::GetTime() const
{
    return m_time;
}

void TexAnimImage::SetLength(float length)
{
    m_length = length;
    if (m_time >= length)
        m_time = length - FLT_MIN;
}

void TexAnimImage::SetLoop(bool)
{
}

void TexAnimImage::Pause()
{
}

// Ignored while the real-time or game-time clock drives the animation.
void TexAnimImage::SetTime(float time)
{
    if (IsBoundToNoClock())
        m_time = time;
}

// The clock stops at its end but keeps the wrapped time: from 95 of 100, a step of 10 leaves it
// stopped at 5.
void TexAnimImage::Advance(float step)
{
    if (!m_playing)
        return;
    if (AdvanceClock(m_time, m_length, step))
        m_playing = false;
}

void TexAnimImage::ReportMemory(MemoryUsageReport& report) const
{
    TexAnimBasic::ReportMemory(report);
    report.Add(static_cast<uint32_t>(sizeof(TexAnimImage) - sizeof(TexAnimBasic) + m_desc.fileName.size() + 1),
               "TexAnimImage");
}
