/*
 * Keeps a table of shared textures, each slot holding a client-side image, its sampling settings,
 * a reference count and a reserved GL name. Loading and creating only look up or fill a slot and
 * return its index; the GL object is normally made later, when UpdateTexture first runs for that
 * index with a current context. From then on UpdateTexture both binds the texture and uploads
 * whatever the invalidate calls have marked. The keep mode decides how long the client pixels
 * live: 1 lets them go after upload, 2 lets them go after the next update, and other values keep
 * them. Releasing drops a reference, and an entry without references can stay as a cache until it
 * is purged or found again.
 */
#include "libvorrel/render/images/TextureManager.h"

#include "libvorrel/render/RenderSurface.h"
#include "platform/PlatGL.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/images/DDSImage.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/S3TCDecoder.h"
#include "libvorrel/render/images/TGAImage.h"
#include "olk/LogFacility.h"
#include "olk/TextUtils.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// None and Other are kept apart because the callers differ: loading refuses both, while creating
// takes a name without an extension as a raw image and refuses only an unknown extension.
enum class ImageKind { None, Raw, DDS, TGA, Other };

// The kind named by the extension after the last '.', compared without regard to case.
ImageKind KindOfName(const char* name)
{
    // The search takes the last dot of the whole string, so a dot in a directory counts when the
    // file name has none: "a.b/c" gives ".b/c" and ends as Other.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return ImageKind::None;
    if (olk::StrICmp(dot, ".dds") == 0)
        return ImageKind::DDS;
    if (olk::StrICmp(dot, ".tga") == 0)
        return ImageKind::TGA;
    if (olk::StrICmp(dot, ".rawImage") == 0)
        return ImageKind::Raw;
    return ImageKind::Other;
}

std::unique_ptr<RawImageBase> MakeImage(ImageKind kind)
{
    switch (kind) {
    case ImageKind::DDS:
        return std::make_unique<DDSImage>();
    case ImageKind::TGA:
        return std::make_unique<TGAImage>();
    // None lands here too, which is how unnamed and extensionless textures get a plain raw image.
    default:
        return std::make_unique<RawImageBase>();
    }
}

GLint MinFilter(int value)
{
    static const GLint filters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                    GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
    // A value outside 0 to 5 falls back to GL_LINEAR, which needs no mipmaps and so leaves the
    // texture complete with level 0 alone.
    return value >= 0 && value <= 5 ? filters[value] : GL_LINEAR;
}

GLint Wrap(int value)
{
    // Any value but 0 and 1 gives GL_CLAMP, which may blend in the border colour, unlike the clamp
    // to edge of 0.
    return value == 0 ? GL_CLAMP_TO_EDGE : (value == 1 ? GL_REPEAT : GL_CLAMP);
}

bool IsS3TC(int internalFormat)
{
    return internalFormat == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
           internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT || internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// Bytes of one pixel as the GL reads it for a format and type; 0 when unknown.
int64_t GLPixelBytes(int format, int type)
{
    int components;
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_INTENSITY:
    case GL_DEPTH_COMPONENT:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RGB:
    case GL_BGR:
        components = 3;
        break;
    case GL_RGBA:
    case GL_BGRA:
        components = 4;
        break;
    default:
        // A zero here travels through GLBytesNeeded to the upload code, which then hands no client
        // data to the GL.
        return 0;
    }
    // Plain types store one value per component, so the count is multiplied: GL_RGB with GL_FLOAT
    // is 3 * 4 = 12 bytes. The packed types further down hold a whole pixel in one value, so the
    // component count no longer matters: GL_RGBA with GL_UNSIGNED_SHORT_4_4_4_4 is 2 bytes.
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
        return components * 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return components * 4;
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
        return 2;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return 4;
    default:
        return 0;
    }
}

// Bytes the GL reads from client memory for a (x, y, width, height) piece of rows of rowLength
// pixels, with an alignment of 4; 0 when the format is unknown.
int64_t GLBytesNeeded(int format, int type, int64_t rowLength, int64_t x, int64_t y, int64_t width, int64_t height)
{
    const int64_t pixel = GLPixelBytes(format, type);
    if (pixel == 0 || width <= 0 || height <= 0)
        return 0;
    // Rows are padded to a multiple of 4, the GL's default alignment. The last row counts only up
    // to its last pixel read, since the GL does not touch the padding behind it. For RGB bytes
    // with rowLength 5, a row is 15 rounded up to 16; the piece x 1, y 2, width 3, height 2 needs
    // (2 + 2 - 1) * 16 + (1 + 3) * 3 = 60 bytes from the start of the image.
    const int64_t row = (rowLength * pixel + 3) / 4 * 4;
    return (y + height - 1) * row + (x + width) * pixel;
}

// GL texture objects created and deleted here would be bracketed by the OpenGL window's GL access
// calls; in this system they do nothing, so they are not called.

} // namespace

// Decides whether a request can share an existing entry. Size, format, cube map flag and scaling
// take no part, so a request that agrees in these four fields gets the existing texture as it is.
// Names compare without regard to case.
bool TextureEntry::Matches(const TextureEntry& other) const
{
    return olk::StrICmp(name.c_str(), other.name.c_str()) == 0 && sampler == other.sampler &&
           mipmaps == other.mipmaps && keepMode == other.keepMode;
}

TextureManager::TextureManager(bool completeUpdate, bool keepImages, int textureScale)
    : m_glNameFlags(GL_NAME_COUNT, 0), m_keepImages(keepImages), m_completeUpdate(completeUpdate),
      m_textureScale(textureScale)
{
}

TextureManager::~TextureManager()
{
    // Entries without references go first, through the normal path; the GL names of the rest are
    // gathered and deleted in one call. The names must be copied out before the entries are
    // cleared. A GL context has to be current if any texture was created.
    PurgeUnused();
    std::vector<GLuint> names;
    for (std::unique_ptr<TextureEntry>& entry : m_entries)
        if (entry && entry->glCreated)
            names.push_back(static_cast<GLuint>(entry->glNameIndex + 1));
    m_entries.clear();
    if (!names.empty())
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

// Call it before loading anything: indices handed out earlier lose their entries, and no GL object
// is deleted here.
void TextureManager::Init(const GLExtensions* extensions, int anisotropy)
{
    m_entries.clear();
    m_entries.resize(INITIAL_SLOTS);
    m_usedCount = 0;
    std::fill(m_glNameFlags.begin(), m_glNameFlags.end(), 0);
    m_nameCursor = 0;
    // An extension counts only when the driver reports it and its entry point was found, because
    // the flag later guards a call through that pointer.
    m_texture3D = extensions && extensions->Has(GLExtensions::EXT_texture3D) && glext::glTexImage3DEXT;
    m_s3tc = extensions && extensions->Has(GLExtensions::EXT_texture_compression_s3tc) &&
             extensions->Has(GLExtensions::ARB_texture_compression) && glext::glCompressedTexImage2DARB;
    // Zero or a negative value leaves both the default sampler and the stored maximum as they
    // were.
    if (anisotropy > 0) {
        m_defaultSampler.anisotropy = anisotropy;
        m_maxAnisotropy = anisotropy;
    }
    m_initialised = true;
}

// Entries copy the default sampler when they are made, so this affects later loads and not
// textures already in the table.
void TextureManager::SetDefaultFilters(int minification, int magnification)
{
    m_defaultSampler.minFilter = minification;
    m_defaultSampler.magFilter = magnification;
}

TextureEntry* TextureManager::Slot(int index)
{
    // -1 is what a failed load returns, so it passes quietly and callers may hand it on unchecked.
    // Any other index outside the table is reported. An empty slot inside the table gives null
    // without a report.
    if (index == -1)
        return nullptr;
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        OLK_REPORT("ErrorArrayPtr");
        return nullptr;
    }
    return m_entries[index].get();
}

bool TextureManager::IsGLNameInUse(int nameIndex) const
{
    return nameIndex >= 0 && nameIndex < GL_NAME_COUNT && m_glNameFlags[nameIndex] != 0;
}

// Reserves a number in the flag table and makes no GL call. The search goes on from the last name
// taken instead of from the start, so a name just freed is not reused at once. Returns -1 when all
// are taken.
int TextureManager::AllocTexId()
{
    auto take = [this](int index) {
        m_glNameFlags[index] = 1;
        m_nameCursor = index + 1;
        return index;
    };
    for (int i = m_nameCursor; i < GL_NAME_COUNT; ++i)
        if (!m_glNameFlags[i])
            return take(i);
    // The second pass covers the part before the cursor, where names may have been freed since.
    for (int i = 0; i < std::min(m_nameCursor, GL_NAME_COUNT); ++i)
        if (!m_glNameFlags[i])
            return take(i);
    // With the cursor at the end, the next call skips the first loop and searches the whole range
    // in the second.
    m_nameCursor = GL_NAME_COUNT;
    return -1;
}

void TextureManager::FreeGLName(TextureEntry& entry)
{
    // The index may be -1, when no name was available at the time, so the range is checked before
    // the flag is cleared. The GL object itself is not touched; DeleteGLTexture has to run before
    // this, while the index is still known.
    if (entry.glNameIndex >= 0 && entry.glNameIndex < GL_NAME_COUNT)
        m_glNameFlags[entry.glNameIndex] = 0;
    entry.glNameIndex = -1;
}

int TextureManager::FindTexture(const TextureEntry& entry)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        TextureEntry* existing = m_entries[i].get();
        if (existing && existing->Matches(entry)) {
            // A hit counts as a new reference here, so callers must not add one, and each
            // successful lookup needs its own ReleaseTexture. An entry whose count had fallen to 0
            // is brought back to life this way.
            existing->refCount += 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Common end of loading and creating: fills the fields that derive from the finished image and
// puts the entry in the table with one reference. The image must already be loaded or created.
int TextureManager::StoreImageEntry(std::unique_ptr<TextureEntry> entry)
{
    entry->volume = entry->image->IsVolume();
    entry->creationPending = true;
    // Only a number is reserved here, so no GL context is needed. If none is free the index is -1
    // and CreateGLTexture tries again.
    entry->glNameIndex = AllocTexId();
    entry->updateWhole = entry->updateRects = false;
    entry->refCount = 1;
    entry->bitsPerPixel = entry->image->GetBitsPerPixel();
    entry->width = entry->image->GetWidth();
    entry->height = entry->image->GetHeight();
    // Compressed images are forced to mode 1, whatever was asked for. Invalidate, InvalidateRect
    // and ReadBack then all refuse to change them.
    if (entry->image->IsCompressed())
        entry->keepMode = 1;
    return StoreEntry(std::move(entry));
}

// Takes ownership of the entry. Growing the vector moves only the pointers, so addresses of
// existing entries stay valid. On failure the entry is destroyed and its reserved name must be
// given back, or the name would stay marked as taken.
int TextureManager::StoreEntry(std::unique_ptr<TextureEntry> entry)
{
    if (m_entries.empty())
        m_entries.resize(INITIAL_SLOTS);
    if (m_usedCount >= static_cast<int>(m_entries.size())) {
        if (m_entries.size() < MAX_SLOTS) {
            m_entries.resize(std::min<size_t>(m_entries.size() + GROW_SLOTS, MAX_SLOTS));
        } else {
            // At the size limit, cached entries without references are given up to make room. This
            // deletes GL textures, so it can need a current context even though storing otherwise
            // does not.
            PurgeUnused();
            if (m_usedCount >= static_cast<int>(m_entries.size())) {
                OLK_REPORT("too many textures!");
                FreeGLName(*entry);
                return -1;
            }
        }
    }
    // Takes the lowest empty slot, so the index of a freed texture can come to mean a different
    // one later.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i]) {
            m_entries[i] = std::move(entry);
            m_usedCount += 1;
            return static_cast<int>(i);
        }
    }
    FreeGLName(*entry);
    return -1;
}

int TextureManager::LoadTexture(const char* name)
{
    return LoadFromFile(name, m_defaultKeepMode, m_defaultMipmaps, 0, m_defaultSampler, false, false, false);
}

int TextureManager::LoadTextureEx(const char* name, int eightBitMode, bool repeatS, bool repeatT, int keepMode,
                                  bool mipmaps, bool cubeMap, bool noScale)
{
    // A false repeat flag does not switch repeating off; it leaves the default wrap mode in place.
    TextureSampler sampler = m_defaultSampler;
    if (repeatS)
        sampler.wrapS = 1;
    if (repeatT)
        sampler.wrapT = 1;
    return LoadFromFile(name, keepMode, mipmaps, eightBitMode, sampler, false, cubeMap, noScale);
}

int TextureManager::LoadFromFile(const char* name, int keepMode, bool mipmaps, int eightBitMode,
                                 const TextureSampler& sampler, bool topDown, bool cubeMap, bool noScale)
{
    if (!name)
        return -1;
    auto entry = std::make_unique<TextureEntry>();
    entry->name = name;
    entry->sourceKind = 0;
    entry->mipmaps = mipmaps;
    entry->sampler = sampler;
    // The sampler is adjusted before the lookup because stored samplers went through the same
    // adjustment. Comparing an unadjusted one could miss an entry that is in fact the same.
    entry->sampler.FixFilterForMipmaps(mipmaps);
    entry->cubeMap = cubeMap;
    entry->keepMode = keepMode;

    // The lookup comes before any file access, so a repeated request costs no load. The size, cube
    // map and eight-bit arguments of such a request have no effect.
    const int existing = FindTexture(*entry);
    if (existing >= 0)
        return existing;

    const ImageKind kind = KindOfName(name);
    if (kind == ImageKind::None || kind == ImageKind::Other)
        return -1;
    entry->image = MakeImage(kind);
    if (entry->image->Load(name, mipmaps, eightBitMode, topDown) != 0)
        return -1;
    entry->noScale = noScale;
    // Scaling happens before the entry is stored, since StoreImageEntry copies width and height
    // from the image.
    if (!noScale)
        entry->image->ScaleDown(m_textureScale);
    return StoreImageEntry(std::move(entry));
}

// Translates a sized internal format into the client format and type that fit it. A nonzero
// byteOrder picks the BGR columns where a row has them; for the others both columns are equal.
bool TextureManager::GetFormatInfo(int internalFormat, int byteOrder, FormatInfo& info)
{
    const bool bgr = byteOrder != 0;
    struct Row { int internalFormat, format, bgrFormat, type, bgrType, components, bytes; bool packed; };
    // For the S3TC rows the byte column holds the size of a 4 x 4 block, 8 for DXT1 and 16 for
    // DXT3 and DXT5, not of a pixel. A packed row stores its components in fewer bytes than one
    // each would need: GL_RGBA4 has 4 components in 2 bytes.
    static const Row rows[] = {
        {GL_ALPHA8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 1, false},
        {GL_LUMINANCE8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 1, false},
        {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 2, 1, true},
        {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 2, 2, false},
        {GL_INTENSITY8, GL_INTENSITY, GL_INTENSITY, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 1, false},
        {GL_RGB8, GL_RGB, GL_BGR, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 3, 3, false},
        {GL_RGBA4, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4, GL_UNSIGNED_SHORT_4_4_4_4_REV, 4, 2, true},
        {GL_RGB5_A1, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1, GL_UNSIGNED_SHORT_1_5_5_5_REV, 4, 2, true},
        {GL_RGBA8, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 4, 4, false},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 2, false},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 3, false},
        {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 4, false},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 3, 8, false},
        {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 4, 8, false},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 4, 16, false},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 4, 16, false},
        {GL_RGBA_FLOAT32_ATI, GL_RGBA, GL_RGBA, GL_FLOAT, GL_FLOAT, 4, 16, false},
        {GL_RGB_FLOAT32_ATI, GL_RGB, GL_RGB, GL_FLOAT, GL_FLOAT, 3, 12, false},
        {GL_ALPHA_FLOAT32_ATI, GL_ALPHA, GL_ALPHA, GL_FLOAT, GL_FLOAT, 1, 4, false},
        {GL_INTENSITY_FLOAT32_ATI, GL_INTENSITY, GL_INTENSITY, GL_FLOAT, GL_FLOAT, 1, 4, false},
        {GL_LUMINANCE_FLOAT32_ATI, GL_LUMINANCE, GL_LUMINANCE, GL_FLOAT, GL_FLOAT, 1, 4, false},
        {GL_LUMINANCE_ALPHA_FLOAT32_ATI, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_FLOAT, GL_FLOAT, 2, 8, false},
        {GL_RGBA_FLOAT16_ATI, GL_RGBA, GL_RGBA, GL_FLOAT, GL_FLOAT, 4, 8, true},
        {GL_RGB_FLOAT16_ATI, GL_RGB, GL_RGB, GL_FLOAT, GL_FLOAT, 3, 6, true},
        {GL_ALPHA_FLOAT16_ATI, GL_ALPHA, GL_ALPHA, GL_FLOAT, GL_FLOAT, 1, 2, true},
        {GL_INTENSITY_FLOAT16_ATI, GL_INTENSITY, GL_INTENSITY, GL_FLOAT, GL_FLOAT, 1, 2, true},
        {GL_LUMINANCE_FLOAT16_ATI, GL_INTENSITY, GL_INTENSITY, GL_FLOAT, GL_FLOAT, 1, 2, true},
        {GL_LUMINANCE_ALPHA_FLOAT16_ATI, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_FLOAT, GL_FLOAT, 2, 4, true},
    };
    for (const Row& row : rows) {
        if (row.internalFormat == internalFormat) {
            info.format = bgr ? row.bgrFormat : row.format;
            info.type = bgr ? row.bgrType : row.type;
            info.components = row.components;
            info.bytesPerPixel = row.bytes;
            info.packed = row.packed;
            return true;
        }
    }
    // The result is cleared so that a caller that ignores the return value does not work with
    // stale values.
    info = FormatInfo{};
    return false;
}

int TextureManager::CreateTexture(const TextureCreateDesc& desc)
{
    FormatInfo info;
    GetFormatInfo(desc.internalFormat, desc.byteOrder, info);
    return CreateTextureFull(desc.name, desc.width, desc.height, desc.fill, desc.internalFormat, info.format,
                             info.components, info.bytesPerPixel, info.packed, info.type, desc.keepMode,
                             desc.sampler ? *desc.sampler : m_defaultSampler, desc.mipmaps);
}

int TextureManager::CreateTextureFull(const char* name, int width, int height, uint8_t fill, int internalFormat,
                                      int format, int components, int bytesPerPixel, bool packed, int type,
                                      int keepMode, const TextureSampler& sampler, bool mipmaps)
{
    // A name that already exists returns the existing texture with one more reference, without
    // comparing the size or format asked for.
    auto entry = std::make_unique<TextureEntry>();
    if (name && *name) {
        entry->name = name;
        entry->sourceKind = 1;
    } else {
        char anonymous[16];
        // The counter makes each unnamed texture distinct, so the lookup below does not merge two
        // of them: the first is "*1", the tenth "*a". A count of 32 bits needs at most 10
        // characters with the terminator.
        std::snprintf(anonymous, sizeof(anonymous), "*%x", ++m_anonymousCounter);
        entry->name = anonymous;
        entry->sourceKind = 2;
    }
    // The size was given by the caller and must not be reduced by the manager's texture scale.
    entry->noScale = true;
    entry->mipmaps = mipmaps;
    entry->sampler = sampler;
    entry->sampler.FixFilterForMipmaps(mipmaps);
    entry->keepMode = keepMode;

    const int existing = FindTexture(*entry);
    if (existing >= 0)
        return existing;

    // The extension picks the image class although no file is read. The generated name of an
    // unnamed texture is not examined.
    const ImageKind kind = entry->sourceKind == 1 ? KindOfName(name) : ImageKind::None;
    if (kind == ImageKind::Other) {
        OLK_REPORT("unsupported format");
        return -1;
    }
    entry->image = MakeImage(kind);
    entry->image->SetName(entry->name.c_str());
    if (entry->image->Create(width, height, components, bytesPerPixel, packed, type, fill, format, internalFormat,
                             mipmaps, false, keepMode == 1) != 0)
        return -1;
    return StoreImageEntry(std::move(entry));
}

// Makes or reuses a texture that shows an off-screen window. Where possible the GL object is
// created at once and attached to the window, so drawing goes straight into it; otherwise it is
// created at its first UpdateTexture and filled by copying.
int TextureManager::CreateRenderTexture(const char* name, RenderSurface* window, int internalFormat, int buffer)
{
    if (!window)
        return -1;
    int width = window->GetClientWidth();
    int height = window->GetClientHeight();
    // A pbuffer may have come out smaller than asked ("largest"); the platform knows its real size.
    int actualWidth = 0, actualHeight = 0;
    if (plat::GetClientSize(window->GetWindowHandle(), actualWidth, actualHeight) && actualWidth > 0 &&
        actualHeight > 0) {
        width = actualWidth;
        height = actualHeight;
    }
    FormatInfo info;
    if (!GetFormatInfo(internalFormat, 0, info))
        return -1;
    // Mode 1 without mipmaps: the pixels are no more than a starting value, since the content
    // comes from the window.
    const int index = CreateTextureFull(name, width, height, 0, internalFormat, info.format, info.components,
                                        info.bytesPerPixel, info.packed, info.type, 1, m_defaultSampler, false);
    TextureEntry* entry = index >= 0 ? m_entries[index].get() : nullptr;
    if (!entry)
        return index;
    if (entry->offScreen) {
        // Another reference to a render texture that is still in use: it keeps its window.
        if (entry->refCount > 1)
            return index;
        // A render texture nobody held any more: the window it showed may be gone and a new one
        // made under the same name. The texture shows the window given now, attached to it again.
        entry->offScreenWindow = window;
        entry->offScreenHandle = window->GetWindowHandle();
        entry->offScreenBuffer = buffer;
        entry->offScreenAttached = false;
        // Without a GL object there is nothing to attach. The flag then stays false and
        // UpdateTexture copies from the window instead.
        if (entry->glCreated && plat::HasGLLibrary())
            entry->offScreenAttached = window->AttachColorTexture(static_cast<unsigned>(entry->glNameIndex + 1));
        return index;
    }
    entry->offScreen = true;
    entry->offScreenWindow = window;
    entry->offScreenHandle = window->GetWindowHandle();
    entry->offScreenBuffer = buffer;
    if (entry->creationPending && plat::HasGLLibrary() && plat::GetCurrentGLContext()) {
        // Creating the texture binds it, so the 2D binding of the caller is saved and put back.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        CreateGLTexture(*entry);
        if (!m_keepImages)
            entry->image->DropPixels();
        entry->creationPending = false;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        if (entry->glCreated)
            entry->offScreenAttached = window->AttachColorTexture(static_cast<unsigned>(entry->glNameIndex + 1));
    }
    return index;
}

// Turns a reserved name into a GL object with its parameters and data. It needs a current context
// and leaves the texture bound. If no name is free it returns early with glCreated still false.
void TextureManager::CreateGLTexture(TextureEntry& entry)
{
    // Repeated here because GetSampler hands out a pointer through which the filter may have been
    // changed since the entry was made.
    entry.sampler.FixFilterForMipmaps(entry.mipmaps);
    // A name that GL code outside the manager has taken meanwhile stays reserved for it.
    if (entry.glNameIndex >= 0 && !entry.glCreated && glIsTexture(static_cast<GLuint>(entry.glNameIndex + 1)))
        entry.glNameIndex = -1;
    if (entry.glNameIndex < 0) {
        entry.glNameIndex = AllocTexId();
        // Each rejected name keeps its flag, so the search moves on and must end after at most
        // GL_NAME_COUNT steps.
        while (entry.glNameIndex >= 0 && glIsTexture(static_cast<GLuint>(entry.glNameIndex + 1)))
            entry.glNameIndex = AllocTexId();
        if (entry.glNameIndex < 0) {
            OLK_REPORT("no avail texid found!\n");
            return;
        }
    }
    RawImageBase& image = *entry.image;
    // UpdateTexture and UnbindTexture choose the target by the same test. They must agree, because
    // the GL ties a name to the target it was first bound to.
    const bool volume = entry.volume && m_texture3D;
    const GLenum target = volume ? GL_TEXTURE_3D : (entry.cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    const GLuint glName = static_cast<GLuint>(entry.glNameIndex + 1);
    glBindTexture(target, glName);
    // The first bind is what makes the object exist, so from here on it has to be deleted, even if
    // an upload brings no data.
    entry.glCreated = true;

    glTexParameteri(target, GL_TEXTURE_WRAP_S, Wrap(entry.sampler.wrapS));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, Wrap(entry.sampler.wrapT));
    if (volume)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, Wrap(entry.sampler.wrapR));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, MinFilter(entry.sampler.minFilter));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, entry.sampler.magFilter == 0 ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, entry.sampler.anisotropy);

    UploadWhole(entry, target);

    // Turns lookups in a depth texture into a comparison, as shadow mapping needs: the result is 1
    // where the r coordinate is less than or equal to the stored depth and 0 elsewhere, delivered
    // as intensity in all channels.
    if (image.GetFormat() == GL_DEPTH_COMPONENT) {
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
        glTexParameteri(target, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
    }
}

// Specifies every level (only level 0 without mipmaps) of every face from the image's own data;
// the GL never generates levels. Data that would not hold what the GL reads is not handed over.
void TextureManager::UploadWhole(TextureEntry& entry, unsigned target)
{
    RawImageBase& image = *entry.image;
    const int levels = entry.mipmaps && image.IsMipmapped() ? image.GetMaxLevel() + 1 : 1;
    const uint8_t* pixels = image.GetPixels();

    // Gives a level's data only if its last byte lies within the pixel block. Null leads the GL to
    // allocate the level with undefined contents, so the texture still gets its size.
    auto levelData = [&](int face, int level, int64_t bytes) -> const uint8_t* {
        const uint8_t* data = image.GetFaceLevelData(face, level);
        if (!data || bytes <= 0 || data - pixels + bytes > image.GetPixelBytes())
            return nullptr;
        return data;
    };
    auto levelSide = [&](int face, int level, bool wide) {
        if (const RawImageBase::Level* record = image.GetLevelRecord(face, level))
            return wide ? record->width : record->height;
        // Without a record the side is halved once per level and stops at 1: a width of 20 gives 2
        // at level 3, and 1 instead of 0 at level 5.
        return std::max(1, (wide ? image.GetWidth() : image.GetHeight()) >> level);
    };
    auto specify2D = [&](GLenum faceTarget, int face, int level) {
        const int w = levelSide(face, level, true), h = levelSide(face, level, false);
        if (image.IsCompressed()) {
            const int64_t bytes = RawImageBase::CompressedBytes(w, h, image.GetBlockSize());
            const uint8_t* data = levelData(face, level, bytes);
            // Three outcomes for blocks: the driver takes them as they are, or they are decoded
            // here to four bytes per pixel, or the level is allocated empty as RGBA8. The last
            // also applies when the data would not fit its range.
            if (m_s3tc && data) {
                glext::glCompressedTexImage2DARB(faceTarget, level, image.GetInternalFormat(), w, h, 0,
                                                 static_cast<int>(bytes), data);
            } else if (data && IsS3TC(image.GetInternalFormat())) {
                std::vector<uint8_t> rgba(size_t(w) * h * 4);
                DecodeS3TC(image.GetInternalFormat(), w, h, data, rgba.data());
                glTexImage2D(faceTarget, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            } else {
                glTexImage2D(faceTarget, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            }
            return;
        }
        const int64_t bytes = GLBytesNeeded(image.GetFormat(), image.GetType(), w, 0, 0, w, h);
        glTexImage2D(faceTarget, level, image.GetInternalFormat(), w, h, 0, image.GetFormat(), image.GetType(),
                     levelData(face, level, bytes));
    };

    // An image without pixels still gets storage, but only for level 0, so that something can draw
    // or copy into it.
    if (!pixels) {
        if (target == GL_TEXTURE_3D)
            glext::glTexImage3DEXT(target, 0, image.GetInternalFormat(), image.GetWidth(), image.GetHeight(),
                                 image.GetDepth(), 0, image.GetFormat(), image.GetType(), nullptr);
        else if (target == GL_TEXTURE_CUBE_MAP)
            for (int face = 0; face < 6; ++face)
                specify2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, face, 0);
        else
            specify2D(GL_TEXTURE_2D, 0, 0);
        return;
    }
    if (target == GL_TEXTURE_CUBE_MAP) {
        for (int face = 0; face < 6; ++face)
            for (int level = 0; level < levels; ++level)
                specify2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, face, level);
        return;
    }
    if (target == GL_TEXTURE_3D) {
        if (image.IsCompressed())
            return;
        for (int level = 0; level < levels; ++level) {
            const int w = levelSide(0, level, true), h = levelSide(0, level, false);
            // The slices are taken to lie one behind the other, so the size is that of one image
            // with h * depth rows.
            const int64_t bytes = GLBytesNeeded(image.GetFormat(), image.GetType(), w, 0, 0, w, int64_t(h) * image.GetDepth());
            glext::glTexImage3DEXT(target, level, image.GetInternalFormat(), w, h, image.GetDepth(), 0, image.GetFormat(),
                                 image.GetType(), levelData(0, level, bytes));
        }
        return;
    }
    for (int level = 0; level < levels; ++level)
        specify2D(GL_TEXTURE_2D, 0, level);
}

// Sends one rectangle of level 0 to the bound 2D texture. The rectangle must already lie inside
// the image. The data pointer stays at the start of the level; row length and skip values lead the
// GL to the rectangle. They remain set afterwards, and UpdateTexture resets them once it has
// finished.
void TextureManager::UploadRect(TextureEntry& entry, const TextureRect& rect)
{
    RawImageBase& image = *entry.image;
    const int64_t bytes = GLBytesNeeded(image.GetFormat(), image.GetType(), image.GetWidth(), rect.x, rect.y,
                                        rect.width, rect.height);
    const uint8_t* data = image.GetLevelData(0);
    if (!data || bytes <= 0 || bytes > image.GetPixelBytes())
        return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.GetWidth());
    glPixelStorei(GL_UNPACK_SKIP_ROWS, rect.y);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, rect.x);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, image.GetFormat(), image.GetType(), data);
}

// Uploads a changed rectangle and then, level by level, refilters and uploads just the part of the
// next level it affects. Each step reads what the one before it wrote, so the levels must go in
// ascending order.
void TextureManager::UploadRectWithMipmaps(TextureEntry& entry, TextureRect rect)
{
    RawImageBase& image = *entry.image;
    // Even coordinates and sides, so that each 2x2 box of the region maps onto one texel below.
    auto align = [](int32_t& pos, int32_t& size, int limit) {
        // Widening goes left first, then right: position 3 with size 4 becomes position 2 with
        // size 6, which covers 2 to 7 where 3 to 6 was asked for. If that passes the edge, the
        // region is shifted back. With a limit of 1 the shift gives -1, and the region becomes the
        // single texel.
        if (pos % 2) {
            pos -= 1;
            size += 1;
        }
        if (size % 2)
            size += 1;
        if (pos + size > limit)
            pos = limit - size;
        if (pos < 0) {
            pos = 0;
            size = limit;
        }
    };
    align(rect.x, rect.width, image.GetWidth());
    align(rect.y, rect.height, image.GetHeight());
    UploadRect(entry, rect);
    if (!image.IsMipmapped() || image.GetLevels().empty())
        return;

    const int bytesPerPixel = image.GetBitsPerPixel() / 8;
    const bool layout5551 = image.GetType() == GL_UNSIGNED_SHORT_5_5_5_1;
    int level = 0;
    // The longer side sets the number of steps: an 8 x 2 image runs through m = 8, 4, 2 and fills
    // levels 1, 2 and 3, unless the image has fewer.
    for (int m = std::max(image.GetWidth(), image.GetHeight()); m >= 2 && level < image.GetMaxLevel(); m /= 2, ++level) {
        const RawImageBase::Level* here = image.GetLevelRecord(0, level);
        const RawImageBase::Level* next = image.GetLevelRecord(0, level + 1);
        uint8_t* src = image.GetLevelData(level);
        uint8_t* dst = image.GetLevelData(level + 1);
        if (!here || !next || !src || !dst || next->offset + int64_t(next->rowSize) * next->height > image.GetPixelBytes())
            return;
        // A side of 1 stays 1, since 1 / 2 would give an empty region for long, narrow images.
        const int nextWidth = rect.width == 1 ? 1 : rect.width / 2;
        const int nextHeight = rect.height == 1 ? 1 : rect.height / 2;
        BoxFilterRegion(bytesPerPixel, image.GetComponents(), image.IsPacked(), rect.width, rect.height, src, dst,
                        rect.y, rect.x, here->width, layout5551);
        const int x = rect.x / 2, y = rect.y / 2;
        const int64_t bytes = GLBytesNeeded(image.GetFormat(), image.GetType(), next->width, x, y, nextWidth, nextHeight);
        // The filtered data already sits in the image at this point, so a failed check skips only
        // the upload of this level.
        if (bytes > 0 && next->offset + bytes <= image.GetPixelBytes()) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, next->width);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, y);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
            glTexSubImage2D(GL_TEXTURE_2D, level + 1, x, y, nextWidth, nextHeight, image.GetFormat(), image.GetType(), dst);
        }
        // The region of the next level, aligned again for the level after it.
        auto next2 = [](int32_t pos, int32_t size, int limit, int32_t& outPos, int32_t& outSize) {
            // Lowering the start to an even position needs one more texel at the front. Position 2
            // with size 6 covers texels 1 to 3 below; the size becomes 3 + 1 = 4 and the start 0,
            // so 0 to 3 is refiltered. Position 4 with size 6 covers 2 to 4, and its size of 3 is
            // rounded up to 4.
            outSize = size / 2 + ((pos & 2) ? 1 : 0);
            outPos = (pos / 2) & ~1;
            if (outSize % 2)
                outSize += 1;
            if (outSize > limit) {
                outSize = limit;
                outPos = 0;
            }
            if (outPos + outSize > limit)
                outPos = limit - outSize;
            outSize = std::max(outSize, 1);
        };
        TextureRect aligned;
        next2(rect.x, rect.width, next->width, aligned.x, aligned.width);
        next2(rect.y, rect.height, next->height, aligned.y, aligned.height);
        // Assigned only after both axes are computed, as the calls above still read the old
        // region.
        rect = aligned;
    }
}

// To be called before drawing with the texture. It creates the GL object if that is pending, then
// either uploads what was marked or simply binds. The return value is 0 in every case, also for an
// index without an entry.
int TextureManager::UpdateTexture(int index)
{
    TextureEntry* entry = Slot(index);
    if (!entry)
        return 0;
    if (entry->creationPending) {
        CreateGLTexture(*entry);
        // The pixels may go only after CreateGLTexture has uploaded them. Mode 2 keeps them,
        // because an update that is still marked needs them.
        if (entry->keepMode == 1 && !m_keepImages)
            entry->image->DropPixels();
        entry->creationPending = false;
    }
    if (entry->updateWhole || entry->updateRects) {
        RawImageBase& image = *entry->image;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(entry->glNameIndex + 1));
        if (entry->updateWhole) {
            // An image without pixels is not uploaded, so the GL texture keeps its present
            // contents instead of being replaced by undefined ones.
            if (image.GetPixels()) {
                if (!image.IsCompressed() && entry->mipmaps && image.IsMipmapped()) {
                    const int bytesPerPixel = image.GetBitsPerPixel() / 8;
                    // Level 1 is filtered from level 0, level 2 from level 1 and so on, so the
                    // order must ascend. Compressed images are left out, as their blocks cannot be
                    // averaged like pixels.
                    for (int level = 1; level <= image.GetMaxLevel(); ++level) {
                        const RawImageBase::Level* above = image.GetLevelRecord(0, level - 1);
                        const RawImageBase::Level* here = image.GetLevelRecord(0, level);
                        if (above && here && here->offset + int64_t(here->rowSize) * here->height <= image.GetPixelBytes())
                            BoxFilterLevel(bytesPerPixel, image.GetComponents(), image.IsPacked(), above->width,
                                           above->height, image.GetLevelData(level - 1), image.GetLevelData(level),
                                           image.GetType() == GL_UNSIGNED_SHORT_5_5_5_1);
                    }
                }
                UploadWhole(*entry, GL_TEXTURE_2D);
            }
        } else {
            const int width = image.GetWidth(), height = image.GetHeight();
            for (int i = 0; i < entry->rectCount; ++i) {
                // Rectangles are cut to the image: the GL would read beyond the pixels otherwise.
                TextureRect rect = entry->rects[i];
                // A rectangle at x = -4 with width 10 is cut to x = 0 and width 6. The sums are
                // formed in 64 bits so that a huge width cannot wrap around. What is left empty is
                // skipped.
                const int left = std::max(0, rect.x), top = std::max(0, rect.y);
                const int right = std::min<int64_t>(width, int64_t(rect.x) + rect.width);
                const int bottom = std::min<int64_t>(height, int64_t(rect.y) + rect.height);
                if (right <= left || bottom <= top)
                    continue;
                rect = {left, top, right - left, bottom - top};
                if (entry->mipmaps)
                    UploadRectWithMipmaps(*entry, rect);
                else
                    UploadRect(*entry, rect);
            }
            entry->rectCount = 0;
        }
        // UploadRect leaves these set. Without the reset, the next whole upload anywhere in the
        // program would read its rows with the wrong length and offset.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        // Mode 2 stands for one update with pixels at hand, as RefreshTextures arranges it.
        // Afterwards the entry is back to mode 1 and the pixels can go.
        if (entry->keepMode == 2) {
            entry->keepMode = 1;
            if (!m_keepImages)
                image.DropPixels();
        }
        entry->updateWhole = entry->updateRects = false;
        return 0;
    }
    const GLuint glName = static_cast<GLuint>(entry->glNameIndex + 1);
    if (entry->volume && m_texture3D) {
        // Enabled here and disabled again in UnbindTexture, so the two calls belong together for
        // volume textures.
        glEnable(GL_TEXTURE_3D);
        glBindTexture(GL_TEXTURE_3D, glName);
    } else if (entry->cubeMap) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, glName);
    } else {
        glBindTexture(GL_TEXTURE_2D, glName);
    }
    // A window that draws into the texture needs nothing here. Otherwise its buffer reaches the texture
    // as a copy; when it cannot (the window is gone or has no context) the texture keeps what it
    // showed last.
    if (entry->offScreen && !entry->offScreenAttached && entry->offScreenHandle)
        plat::BindPbufferImage(static_cast<plat::WindowHandle>(entry->offScreenHandle));
    return 0;
}

void TextureManager::UnbindTexture(int index)
{
    TextureEntry* entry = Slot(index);
    if (!entry)
        return;
    if (entry->volume && m_texture3D) {
        glBindTexture(GL_TEXTURE_3D, 0);
        glDisable(GL_TEXTURE_3D);
    } else {
        glBindTexture(entry->cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0);
    }
}

bool TextureManager::Invalidate(int index)
{
    TextureEntry* entry = Slot(index);
    // Mode 1 is refused because the pixels may be gone after the upload. ReadBack can fetch them
    // and switch the entry to a mode that allows changes.
    if (!entry || entry->keepMode == 1)
        return false;
    entry->updateWhole = true;
    return true;
}

// Notes a changed rectangle for the next UpdateTexture. The list is bounded, so with many changes
// the rectangles grow and may cover more than was changed, but never less.
bool TextureManager::InvalidateRect(int index, int x, int y, int width, int height)
{
    if (m_completeUpdate)
        return Invalidate(index);
    TextureEntry* entry = Slot(index);
    if (!entry || entry->keepMode == 1)
        return false;
    // A whole update clears the flags but not the count, so a new round must start by dropping the
    // old rectangles.
    if (!entry->updateRects)
        entry->rectCount = 0;
    entry->updateRects = true;
    for (int i = 0; i < entry->rectCount; ++i) {
        const TextureRect& r = entry->rects[i];
        // A rectangle inside one already noted adds nothing. The sums are 64 bits wide against
        // overflow.
        if (x >= r.x && y >= r.y && int64_t(x) + width <= int64_t(r.x) + r.width &&
            int64_t(y) + height <= int64_t(r.y) + r.height)
            return true;
    }
    if (entry->rectCount < TextureEntry::KEPT_RECTS) {
        entry->rects[entry->rectCount++] = {x, y, width, height};
        return true;
    }
    // Eight rectangles: the pair with the smallest bounding box is merged into the first of them.
    entry->rects[TextureEntry::KEPT_RECTS] = {x, y, width, height};
    int64_t best = INT64_MAX;
    int bestI = 0, bestJ = 1;
    TextureRect bestBox;
    for (int i = 0; i < TextureEntry::MAX_RECTS; ++i) {
        for (int j = i + 1; j < TextureEntry::MAX_RECTS; ++j) {
            const TextureRect& a = entry->rects[i];
            const TextureRect& b = entry->rects[j];
            const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
            // Right and bottom are inclusive here, so the box adds 1 again: (0, 0, 2, 2) and (4,
            // 0, 2, 2) give right 5 and bottom 1, hence the box (0, 0, 6, 2).
            const int64_t right = std::max(int64_t(a.x) + a.width - 1, int64_t(b.x) + b.width - 1);
            const int64_t bottom = std::max(int64_t(a.y) + a.height - 1, int64_t(b.y) + b.height - 1);
            const int64_t area = (right - left) * (bottom - top);
            // With a strict comparison, the first of several equal pairs wins.
            if (area < best) {
                best = area;
                bestI = i;
                bestJ = j;
                bestBox = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left + 1),
                           static_cast<int32_t>(bottom - top + 1)};
            }
        }
    }
    entry->rects[bestI] = bestBox;
    // If the pair was two older rectangles, the second one's place is now free and takes the new
    // one. If the new one was itself part of the pair, it is already contained in the merged box.
    if (bestJ < TextureEntry::KEPT_RECTS)
        entry->rects[bestJ] = {x, y, width, height};
    entry->rectCount = TextureEntry::KEPT_RECTS;
    return true;
}

// Fetches level 0 from the GL into the image and makes the texture changeable. It needs a current
// context and leaves the texture bound. Only mode 1 qualifies, since in the other modes the image
// still has its own pixels.
bool TextureManager::ReadBack(int index)
{
    TextureEntry* entry = Slot(index);
    if (!entry || entry->keepMode != 1)
        return false;
    RawImageBase& image = *entry->image;
    // Blocks would come back as decoded texels that the image's layout has no room for.
    if (image.IsCompressed() || image.IsCubeMap() || image.IsVolume())
        return false;
    const int64_t bytes = int64_t(image.GetHeight()) * image.GetRowSize();
    const int64_t needed = GLBytesNeeded(image.GetFormat(), image.GetType(), image.GetWidth(), 0, 0, image.GetWidth(),
                                         image.GetHeight());
    // The GL writes rows padded to 4 bytes. An image with tight rows could be too small for that:
    // 5 x 2 RGB pixels need 16 + 15 = 31 bytes but fill only 30 with rows of 15. Such an image is
    // refused instead of being overrun.
    if (needed <= 0 || needed > bytes)
        return false;
    // The texture may not exist yet or may have a marked update, so both are settled before its
    // contents are read.
    UpdateTexture(index);
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(entry->glNameIndex + 1));
    glGetTexImage(GL_TEXTURE_2D, 0, image.GetFormat(), image.GetType(), pixels.get());
    image.SetPixels(std::move(pixels), bytes);
    if (image.IsMipmapped())
        image.BuildMipmaps();
    // The pixels now stay in memory after updates, and the invalidate calls accept this texture.
    entry->keepMode = 0;
    return true;
}

bool TextureManager::AddRef(int index)
{
    TextureEntry* entry = Slot(index);
    if (!entry)
        return false;
    entry->refCount += 1;
    return true;
}

// Deletes the GL object but leaves the name index reserved, so ReloadTexture can create the
// texture again under the same name.
void TextureManager::DeleteGLTexture(TextureEntry& entry)
{
    if (entry.glCreated) {
        const GLuint glName = static_cast<GLuint>(entry.glNameIndex + 1);
        glDeleteTextures(1, &glName);
        entry.glCreated = false;
    }
}

// The index must refer to an occupied slot. The GL object goes first, because FreeGLName forgets
// the index that names it.
void TextureManager::FreeEntry(int index)
{
    TextureEntry& entry = *m_entries[index];
    DeleteGLTexture(entry);
    FreeGLName(entry);
    m_entries[index].reset();
    m_usedCount -= 1;
}

// Without deleteNow, an entry with no references stays in the table with its GL object. A later
// request for it finds it at no cost, and PurgeUnused or a full table removes it. With deleteNow
// it goes at once, but only if nobody else holds it. The count does not fall below 0.
int TextureManager::ReleaseTexture(int index, bool deleteNow)
{
    TextureEntry* entry = Slot(index);
    if (!entry)
        return -1;
    if (entry->refCount > 0)
        entry->refCount -= 1;
    if (entry->refCount == 0 && deleteNow)
        FreeEntry(index);
    return 0;
}

// The image still belongs to the entry and goes away with it. Its pixels may already have been
// dropped in mode 1.
RawImageBase* TextureManager::GetTextureImage(int index)
{
    TextureEntry* entry = Slot(index);
    return entry ? entry->image.get() : nullptr;
}

const char* TextureManager::GetTextureName(int index)
{
    TextureEntry* entry = Slot(index);
    return entry ? entry->name.c_str() : nullptr;
}

// The pointer allows changes, but sampler values reach the GL only in CreateGLTexture. A change to
// a texture that already exists therefore shows only after ReloadTexture and the next
// UpdateTexture.
TextureSampler* TextureManager::GetSampler(int index)
{
    TextureEntry* entry = Slot(index);
    return entry ? &entry->sampler : nullptr;
}

bool TextureManager::HasMipmaps(int index)
{
    TextureEntry* entry = Slot(index);
    return entry && entry->mipmaps;
}

int TextureManager::GetKeepMode(int index)
{
    TextureEntry* entry = Slot(index);
    return entry ? entry->keepMode : -1;
}

const TextureEntry* TextureManager::GetEntry(int index)
{
    return Slot(index);
}

// The number can be nonzero before the GL object exists, because the name is reserved when the
// entry is stored. 0 stands for no entry or no name.
unsigned TextureManager::GetGLName(int index)
{
    TextureEntry* entry = Slot(index);
    return entry && entry->glNameIndex >= 0 ? static_cast<unsigned>(entry->glNameIndex + 1) : 0;
}

void TextureManager::PurgeUnused()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i] && m_entries[i]->refCount == 0)
            FreeEntry(static_cast<int>(i));
}

// Loads the file again into the same image object, so pointers to the image stay valid. On failure
// the entry keeps its old width and height, although the old pixels have been dropped.
bool TextureManager::ReloadFromFile(TextureEntry& entry)
{
    RawImageBase& image = *entry.image;
    image.DropPixels();
    // LoadFromFile does not record the eight-bit mode in the entry, so it is derived from the
    // format the image has now.
    const int eightBitMode = image.GetFormat() == GL_LUMINANCE ? 4 : 0;
    if (image.Load(entry.name.c_str(), entry.mipmaps, eightBitMode, image.IsTopDown()) != 0)
        return false;
    if (!entry.noScale)
        image.ScaleDown(m_textureScale);
    entry.width = image.GetWidth();
    entry.height = image.GetHeight();
    return true;
}

// Reads all textures that came from files again, without any GL call; each one is uploaded at its
// next UpdateTexture. Created textures have no file and are passed over.
void TextureManager::RefreshTextures()
{
    for (std::unique_ptr<TextureEntry>& entry : m_entries) {
        if (!entry || entry->sourceKind != 0)
            continue;
        ReloadFromFile(*entry);
        // In mode 1 the new pixels would count as disposable before they were uploaded. Mode 2
        // holds them for that one update and then falls back to 1.
        if (entry->keepMode == 1)
            entry->keepMode = 2;
        entry->updateWhole = true;
    }
}

// Throws away the GL object and has the next UpdateTexture build it again from the image.
void TextureManager::ReloadTexture(int index)
{
    TextureEntry* entry = Slot(index);
    if (!entry)
        return;
    // A created texture in mode 1 has neither a file nor dependable pixels to be rebuilt from, so
    // it is left alone. One that is still pending will be built anyway.
    if ((entry->sourceKind != 0 && entry->keepMode == 1) || entry->creationPending)
        return;
    // In the other modes the image still holds its pixels, perhaps changed by the program, and
    // reading the file would overwrite them.
    if (entry->sourceKind == 0 && entry->keepMode == 1)
        ReloadFromFile(*entry);
    DeleteGLTexture(*entry);
    if (entry->glNameIndex >= 0)
        m_glNameFlags[entry->glNameIndex] = 1;
    entry->creationPending = true;
}

void TextureManager::RecreateAll()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i])
            ReloadTexture(static_cast<int>(i));
}

void TextureManager::ReportMemory(MemoryUsageReport& report) const
{
    uint64_t names = 0;
    for (const std::unique_ptr<TextureEntry>& entry : m_entries) {
        if (!entry)
            continue;
        if (entry->image) {
            MemoryUsageReport imageReport;
            entry->image->ReportMemory(imageReport);
            report.Merge(imageReport);
        }
        // The + 1 counts the terminating zero of the name.
        names += entry->name.size() + 1;
    }
    // Every slot is counted with the full size of an entry, empty ones too, so the figure is an
    // upper estimate for a sparsely filled table. The images were merged in above under their own
    // headings.
    report.Add(static_cast<uint32_t>(sizeof(TextureManager) + m_entries.size() * sizeof(TextureEntry) + names),
               "TextureManager");
}
