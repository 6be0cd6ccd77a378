/*
 * Creates animations from texture descriptions, shares them by reference count, advances their
 * clocks and applies them to the active texture unit. GetTexAnim is the centre: the helpers for
 * names, existing textures, render targets and shadow maps fill in a description and pass it
 * there. An animation it creates goes into the shared or the unshared list and into the handle
 * table, and ReleaseTexAnim takes it out of both when its count reaches 0. BindTexAnim and
 * UnbindTexAnim work as a pair around drawing.
 */
#include "libvorrel/render/texanim/TexAnimManager.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/render/RenderSurface.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/texanim/TexAnimImage.h"
#include "libvorrel/render/texanim/TexAnimScript.h"
#include "libvorrel/render/texanim/TexAnimVideoOgg.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/images/TextureManager.h"
#include "olk/TextUtils.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace {

// Looks only at the text from the last dot on and ignores case, so "a.b.TGA" matches ".tga"; a
// name without a dot matches nothing.
bool HasExtension(const std::string& name, const char* extension)
{
    const char* dot = std::strrchr(name.c_str(), '.');
    return dot && olk::StrICmp(dot, extension) == 0;
}

} // namespace

TexAnimManager::TexAnimManager(TextureManager* textures, Timer* realTimeTimer)
    : m_textures(textures), m_timer(realTimeTimer)
{
    // With neither a timer given nor application services, no callback is set up, and real time
    // moves only when AdvanceRealTime is called.
    if (!m_timer && AppServices::Get())
        m_timer = AppServices::Get()->GetGuiTimer();
    if (m_timer)
        m_timerId = m_timer->AddCallback(REAL_TIME_STEP_MS, true, &TexAnimManager::OnRealTimeTimer, this);
}

TexAnimManager::~TexAnimManager()
{
    // The callback holds a bare pointer to this manager, so it must go before anything is torn
    // down.
    if (m_timer)
        m_timer->RemoveTimer(m_timerId);
    // Script frames release themselves through the manager while the lists are emptied.
    while (!m_shared.empty() || !m_unshared.empty()) {
        // Both lists are looked at afresh each round, since a delete may shrink them. Init runs
        // before an animation is listed, so new ones it obtains through the manager stand earlier
        // in their list; taking from the back deletes the owner before them. Reference counts are
        // ignored here, so no pointer handed out may be used afterwards.
        std::vector<TexAnimBasic*>& list = !m_unshared.empty() ? m_unshared : m_shared;
        TexAnimBasic* anim = list.back();
        list.pop_back();
        m_byHandle.erase(anim->m_handle);
        delete anim;
    }
}

void TexAnimManager::OnRealTimeTimer(uint32_t, void* userData)
{
    static_cast<TexAnimManager*>(userData)->AdvanceRealTime();
}

// Picks the class by content first and file extension second: an embedded image wins whatever the
// name is, which lets names such as "shadowMap" work without an extension. Returns null for an
// empty name, an unknown extension or a failed Init.
TexAnimBasic* TexAnimManager::CreateTexAnim(const TextureDesc& desc, bool shared)
{
    TexAnimBasic* anim = nullptr;
    if (desc.image) {
        anim = new TexAnimImage(this);
    } else if (desc.fileName.empty()) {
        return nullptr;
    } else if (HasExtension(desc.fileName, ".tga") || HasExtension(desc.fileName, ".dds") ||
               HasExtension(desc.fileName, ".rawImage")) {
        anim = new TexAnimImage(this);
    } else if (HasExtension(desc.fileName, ".anim")) {
        anim = new TexAnimScript(this);
    } else if (HasExtension(desc.fileName, ".video")) {
        anim = new TexAnimVideoOgg(this);
    } else {
        return nullptr;
    }
    anim->m_shared = shared;
    if (anim->Init(desc) != 0) {
        // A plain delete is enough, as the animation is not yet in a list or in the handle table.
        delete anim;
        return nullptr;
    }
    return anim;
}

// Each successful call gives the caller one reference, to be returned through ReleaseTexAnim. An
// unshared request skips the search and makes a new animation even if an equal one exists.
TexAnimBasic* TexAnimManager::GetTexAnim(const TextureDesc& desc, bool shared)
{
    if (shared) {
        for (TexAnimBasic* anim : m_shared) {
            if (anim->Equals(desc)) {
                anim->AddRef();
                return anim;
            }
        }
    }
    TexAnimBasic* anim = CreateTexAnim(desc, shared);
    if (!anim)
        return nullptr;
    anim->m_refCount = 1;
    anim->m_handle = m_nextHandle++;
    // When the 32-bit counter wraps to 0 it restarts at FIRST_HANDLE, so the values below that
    // never name an animation.
    if (m_nextHandle < FIRST_HANDLE)
        m_nextHandle = FIRST_HANDLE;
    m_byHandle[anim->m_handle] = anim;
    (shared ? m_shared : m_unshared).push_back(anim);
    return anim;
}

// Gives back one reference and nulls the caller's pointer. With a count of 2 the first release
// leaves 1 and the second deletes the animation.
void TexAnimManager::ReleaseTexAnim(TexAnimBasic*& anim)
{
    if (!anim)
        return;
    std::vector<TexAnimBasic*>& list = anim->m_shared ? m_shared : m_unshared;
    auto it = std::find(list.begin(), list.end(), anim);
    if (it != list.end()) {
        anim->m_refCount -= 1;
        if (anim->m_refCount <= 0) {
            // The entry goes before the delete, because a destructor that releases further
            // animations changes the lists and would leave the iterator invalid.
            list.erase(it);
            m_byHandle.erase(anim->m_handle);
            delete anim;
        }
    }
    anim = nullptr;
}

TexAnimBasic* TexAnimManager::GetTexAnimByName(const char* name, bool repeatS, bool repeatT, bool repeatR,
                                               bool noScale, bool mipmaps)
{
    TextureDesc desc(m_textures);
    desc.fileName = name ? name : "";
    // A false flag leaves the description's default wrap mode in place.
    if (repeatS)
        desc.sampler.wrapS = 1;
    if (repeatT)
        desc.sampler.wrapT = 1;
    if (repeatR)
        desc.sampler.wrapR = 1;
    desc.noScale = noScale;
    desc.mipmaps = mipmaps;
    return GetTexAnim(desc, true);
}

TexAnimBasic* TexAnimManager::GetTexAnimForTexture(int textureIndex)
{
    const TextureEntry* entry = m_textures->GetEntry(textureIndex);
    if (!entry)
        return nullptr;
    TextureDesc desc(m_textures);
    desc.sampler = entry->sampler;
    desc.mipmaps = entry->mipmaps;
    desc.keepMode = entry->keepMode;
    desc.fileName = entry->name;
    // The description owns its image and MakeTexture consumes it, so it gets a copy and the
    // texture entry keeps its own.
    if (entry->image)
        desc.image = std::make_unique<RawImageBase>(*entry->image);
    return GetTexAnim(desc, true);
}

TexAnimBasic* TexAnimManager::GetRenderTexAnim(const char* name, RenderSurface* window, int buffer, int internalFormat)
{
    TextureManager::FormatInfo info;
    if (!window || !TextureManager::GetFormatInfo(internalFormat, 0, info))
        return nullptr;
    TextureDesc desc(m_textures);
    desc.sampler.minFilter = 1;
    desc.sampler.anisotropy = 1;
    desc.keepMode = 1;
    desc.mipmaps = false;
    desc.fileName = name ? name : "";
    // The image carries the window's client size and the pixel format; MakeTexture takes the
    // internal format for the render texture from it.
    desc.image = std::make_unique<RawImageBase>();
    if (desc.image->Create(window->GetClientWidth(), window->GetClientHeight(), info.components, info.bytesPerPixel,
                           info.packed, info.type, 0, info.format, internalFormat, false, false, true) != 0)
        return nullptr;
    desc.offScreen = true;
    desc.offScreenWindow = window;
    desc.offScreenBuffer = buffer;
    return GetTexAnim(desc, true);
}

TexAnimBasic* TexAnimManager::CreateShadowMap(int width, int height, int depthInternalFormat, bool second)
{
    TextureDesc desc(m_textures);
    desc.sampler.minFilter = 1;
    desc.sampler.anisotropy = 1;
    desc.mipmaps = false;
    desc.keepMode = 1;
    desc.fileName = second ? "shadowMap2" : "shadowMap";
    // Bytes per depth value: 2 for the 16-bit format, 4 for the 32-bit one and 3 for any other.
    const int bytes = depthInternalFormat == GL_DEPTH_COMPONENT16 ? 2 : (depthInternalFormat == GL_DEPTH_COMPONENT32 ? 4 : 3);
    desc.image = std::make_unique<RawImageBase>();
    if (desc.image->Create(width, height, 1, bytes, false, GL_UNSIGNED_BYTE, 0, GL_DEPTH_COMPONENT, depthInternalFormat,
                           false, false, true) != 0)
        return nullptr;
    // The four planes are the rows of an identity matrix, so s, t, r and q receive x, y, z and w
    // unchanged, in the space set by the modelview matrix at the time the planes are loaded.
    for (int i = 0; i < 4; ++i) {
        desc.genMode[i] = TextureDesc::GEN_EYE_LINEAR;
        desc.genPlane[i].reset(new float[4]{0, 0, 0, 0});
        desc.genPlane[i][i] = 1.0f;
    }
    return GetTexAnim(desc, true);
}

// Fills a description in place and leaves it untouched when the index has no entry. The combiner
// doubles the colour, so a combined 0.4 becomes 0.8 and 0.7 is clamped to 1, while alpha passes
// through from the previous unit.
void TexAnimManager::DescribeTexture(int textureIndex, TextureDesc& desc)
{
    const TextureEntry* entry = m_textures->GetEntry(textureIndex);
    if (!entry)
        return;
    desc.sampler = entry->sampler;
    desc.keepMode = 1;
    desc.noScale = true;
    desc.textureFormat = entry->image && entry->image->GetFormat() == GL_LUMINANCE ? 4 : 1;
    desc.envMode = TextureDesc::COMBINE;
    desc.combiner = std::make_unique<TexCombiner>();
    desc.combiner->scaleRgb = 2.0f;
    desc.combiner->combineAlpha = GL_REPLACE;
    desc.combiner->sourceAlpha[0] = GL_PREVIOUS_ARB;
    desc.mipmaps = entry->image && entry->image->IsMipmapped();
    desc.fileName = entry->name;
    desc.image = entry->image ? std::make_unique<RawImageBase>(*entry->image) : nullptr;
}

// Sets up the active texture unit from the stage description and hands the texture to the
// TextureManager last. An environment mode outside the handled cases leaves the unit's mode as it
// was.
void TexAnimManager::BindTexAnim(TexAnimBasic* anim)
{
    if (!anim)
        return;
    const TextureDesc& d = anim->GetStageDesc();
    static const GLint modes[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD};
    if (d.envMode >= 0 && d.envMode <= 4) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modes[d.envMode]);
    } else if (d.envMode == TextureDesc::COMBINE && d.combiner) {
        const TexCombiner& c = *d.combiner;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, c.combineRgb);
        for (int i = 0; i < 3; ++i) {
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB + i, c.sourceRgb[i]);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB + i, c.operandRgb[i]);
        }
        // GL accepts only 1, 2 and 4 as a scale, so the cast loses nothing for valid values.
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, static_cast<GLint>(c.scaleRgb));
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, c.combineAlpha);
        for (int i = 0; i < 3; ++i) {
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB + i, c.sourceAlpha[i]);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB + i, c.operandAlpha[i]);
        }
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, c.scaleAlpha);
    }
    // An all-zero colour is not sent; this relies on UnbindTexAnim having put the unit back to
    // zero.
    if (d.envColour[0] != 0 || d.envColour[1] != 0 || d.envColour[2] != 0 || d.envColour[3] != 0)
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, d.envColour);
    if (d.cubeMap)
        glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    if (d.matrix) {
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(&(*d.matrix)[0]);
        // Code that follows expects the modelview matrix to be the current one, so the mode is set
        // back at once.
        glMatrixMode(GL_MODELVIEW);
    }
    static const GLenum coords[] = {GL_S, GL_T, GL_R, GL_Q};
    static const GLenum enables[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    static const GLint genModes[] = {0, GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP, GL_REFLECTION_MAP_ARB,
                                     GL_NORMAL_MAP_ARB};
    for (int i = 0; i < 4; ++i) {
        if (d.genMode[i] < 1 || d.genMode[i] > 5)
            continue;
        glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, genModes[d.genMode[i]]);
        glEnable(enables[i]);
        // GL multiplies an eye plane by the inverse of the modelview matrix current at this call,
        // so that matrix must be in place before binding. Object planes are stored as given.
        if (d.genPlane[i] && d.genMode[i] == TextureDesc::GEN_EYE_LINEAR)
            glTexGenfv(coords[i], GL_EYE_PLANE, d.genPlane[i].get());
        else if (d.genPlane[i] && d.genMode[i] == TextureDesc::GEN_OBJECT_LINEAR)
            glTexGenfv(coords[i], GL_OBJECT_PLANE, d.genPlane[i].get());
    }
    m_textures->UpdateTexture(anim->GetTextureIndex());
}

// Undoes BindTexAnim by reading the stage description again, so that description must still be the
// one that was bound. The environment mode stays as set.
void TexAnimManager::UnbindTexAnim(TexAnimBasic* anim)
{
    if (!anim)
        return;
    const TextureDesc& d = anim->GetStageDesc();
    if (d.envColour[0] != 0 || d.envColour[1] != 0 || d.envColour[2] != 0 || d.envColour[3] != 0) {
        const float zero[4] = {0, 0, 0, 0};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, zero);
    }
    if (d.cubeMap)
        glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    if (d.matrix) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    static const GLenum enables[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (int i = 0; i < 4; ++i)
        if (d.genMode[i] != 0)
            glDisable(enables[i]);
    m_textures->UnbindTexture(anim->GetTextureIndex());
}

// Indices with size() read each round allow an Advance to append animations; iterators would break
// when the vector reallocates.
void TexAnimManager::AdvanceRealTime()
{
    for (std::vector<TexAnimBasic*>* list : {&m_shared, &m_unshared})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i]->IsBoundToRealTime())
                (*list)[i]->Advance(static_cast<float>(REAL_TIME_STEP_MS));
}

// The caller chooses the step, and an animation bound to both clocks is moved by both.
void TexAnimManager::AdvanceGameTime(float stepMs)
{
    for (std::vector<TexAnimBasic*>* list : {&m_shared, &m_unshared})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i]->IsBoundToGameTime())
                (*list)[i]->Advance(stepMs);
}

// Returns null for a handle that was never given out or whose animation is gone. No reference is
// added, so the result is valid only while someone else holds one.
TexAnimBasic* TexAnimManager::FindByHandle(uint32_t handle) const
{
    auto it = m_byHandle.find(handle);
    return it != m_byHandle.end() ? it->second : nullptr;
}

void TexAnimManager::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(TexAnimManager) + (m_shared.size() + m_unshared.size()) * sizeof(void*)),
               "TexAnimManager");
    for (const std::vector<TexAnimBasic*>* list : {&m_shared, &m_unshared})
        for (const TexAnimBasic* anim : *list)
            anim->ReportMemory(report);
}
