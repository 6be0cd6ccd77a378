#pragma once

#include "libvorrel/render/images/TextureSampler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RenderSurface;
class GLExtensions;
class MemoryUsageReport;
class RawImageBase;

// The one table of GL textures of an OpenGL window. Every texture the game draws with (read from a
// ".dds", ".tga" or ".rawImage" file, or created empty) is an entry of this table, known to its
// users by its texture index, the entry's slot (0 to 4,095). The manager keeps each texture's source
// image as long as its keep mode asks, creates the GL texture lazily at the first bind, uploads
// changed regions on the next bind, shares equal textures by reference count, and can re-read and
// re-create all GL textures. Loads answer -1 on any failure and keep nothing. Main thread only; GL
// calls use the context current at the time.
//
// GL texture names are the manager's own: name = GL name index + 1, handed out round-robin.

struct TextureRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct TextureEntry
{
    static constexpr int MAX_RECTS = 8;
    static constexpr int KEPT_RECTS = 7;

    // Same name (without regard to case), sampler, mipmaps flag and keep mode.
    bool Matches(const TextureEntry& other) const;

    std::string name;
    int32_t sourceKind = 0;   // 0 file, 1 created with a name, 2 created without
    std::unique_ptr<RawImageBase> image;
    int32_t glNameIndex = -1;
    bool updateWhole = false;
    bool updateRects = false;
    int32_t keepMode = 1;     // 0 mutable, 1 static, 2 static but held until the next upload
    int32_t refCount = 0;
    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool mipmaps = false;
    TextureRect rects[MAX_RECTS];
    int16_t rectCount = 0;
    TextureSampler sampler;
    bool cubeMap = false;
    bool noScale = false;
    bool creationPending = false;
    bool volume = false;
    bool glCreated = false;   // the GL texture object exists under the entry's name
    // The texture shows the colour buffer of an off-screen window: the window draws straight into it
    // (attached), or, where the window cannot take it, a copy of the buffer is made at every bind.
    bool offScreen = false;
    bool offScreenAttached = false;
    RenderSurface* offScreenWindow = nullptr;   // not owned
    void* offScreenHandle = nullptr;          // the window's platform handle, taken at creation
    int32_t offScreenBuffer = 0;              // the render-to-texture buffer name
};

// What TextureManager::CreateTexture is given.
struct TextureCreateDesc
{
    const char* name = nullptr;
    int width = 0;
    int height = 0;
    uint8_t fill = 0;
    int internalFormat = 0;
    int keepMode = 1;
    int byteOrder = 0;                   // 0 RGB order, non-zero BGR order
    const TextureSampler* sampler = nullptr;   // null: the manager's default
    bool mipmaps = false;
};

class TextureManager
{
public:
    static constexpr int INITIAL_SLOTS = 1024;
    static constexpr int GROW_SLOTS = 512;
    static constexpr int MAX_SLOTS = 4096;
    static constexpr int GL_NAME_COUNT = 4096;

    struct FormatInfo
    {
        int format = 0;
        int type = 0;
        int components = 0;
        int bytesPerPixel = 0;   // compressed formats: bytes of one 4x4 block
        bool packed = false;
    };

    // completeUpdate: "complete_texture_update"; keepImages: "force_texs_mutable"; textureScale: a power
    // of two by which file textures are reduced.
    TextureManager(bool completeUpdate, bool keepImages, int textureScale);
    virtual ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Keeps what the manager needs of the extension record (null: no extensions): whether 3D textures
    // and S3TC blocks can be uploaded; without S3TC, blocks are decoded here and uploaded as RGBA.
    // anisotropy above 0 becomes the default and the maximum anisotropy.
    void Init(const GLExtensions* extensions, int anisotropy);

    void SetDefaultFilters(int minification, int magnification);
    void SetDefaultMipmaps(bool mipmaps) { m_defaultMipmaps = mipmaps; }
    bool GetDefaultMipmaps() const { return m_defaultMipmaps; }
    int GetDefaultKeepMode() const { return m_defaultKeepMode; }
    TextureSampler& GetDefaultSampler() { return m_defaultSampler; }   // callers may change it
    const TextureSampler& GetDefaultSampler() const { return m_defaultSampler; }
    int GetMaxAnisotropy() const { return m_maxAnisotropy; }
    int GetTextureScale() const { return m_textureScale; }
    void SetTextureScale(int scale) { m_textureScale = scale; }   // takes effect at RefreshTextures

    // All return the texture index or -1.
    int LoadTexture(const char* name);
    // eightBitMode 4 makes 8-bit TGA images luminance, any other value alpha.
    int LoadTextureEx(const char* name, int eightBitMode, bool repeatS, bool repeatT, int keepMode, bool mipmaps,
                      bool cubeMap, bool noScale);
    int LoadFromFile(const char* name, int keepMode, bool mipmaps, int eightBitMode, const TextureSampler& sampler,
                     bool topDown, bool cubeMap, bool noScale);
    int CreateTexture(const TextureCreateDesc& desc);
    int CreateTextureFull(const char* name, int width, int height, uint8_t fill, int internalFormat, int format,
                          int components, int bytesPerPixel, bool packed, int type, int keepMode,
                          const TextureSampler& sampler, bool mipmaps);
    // A static texture of the off-screen window's size that shows the window's colour buffer. Its GL
    // texture is made at once (in the current context, which shares objects with the window's) and
    // becomes the image the window draws into, so a bind samples what was drawn without a copy;
    // where the window cannot take it (no framebuffer object) every bind copies the buffer in. The
    // texture outlives the window and keeps the last image. -1 without a window or for an unknown
    // internal format.
    int CreateRenderTexture(const char* name, RenderSurface* window, int internalFormat, int buffer);

    // Binds the texture for drawing, creating the GL texture and uploading pending changes first.
    // Index -1 and empty slots do nothing. Always 0.
    int UpdateTexture(int index);
    void UnbindTexture(int index);
    bool Invalidate(int index);   // false for an empty slot or a static texture
    bool InvalidateRect(int index, int x, int y, int width, int height);
    bool ReadBack(int index);     // static textures only: their level 0 comes back from the GL

    bool AddRef(int index);   // false for an empty slot
    // 0, or -1 for an empty slot; at count 0 with deleteNow the entry and its GL texture go.
    int ReleaseTexture(int index, bool deleteNow);

    RawImageBase* GetTextureImage(int index);   // null for an empty slot
    const char* GetTextureName(int index);      // null for an empty slot
    TextureSampler* GetSampler(int index);      // null for an empty slot; used at the next creation
    bool HasMipmaps(int index);
    int GetKeepMode(int index);                 // -1 for an empty slot
    const TextureEntry* GetEntry(int index);    // null for an empty slot
    unsigned GetGLName(int index);              // 0 while the entry holds none

    // An entry equal to the given one gains a reference; -1 when there is none.
    int FindTexture(const TextureEntry& entry);

    void PurgeUnused();
    void RefreshTextures();
    void RecreateAll();
    void ReloadTexture(int index);
    void ReportMemory(MemoryUsageReport& report) const;

    int GetSlotCount() const { return static_cast<int>(m_entries.size()); }
    int GetUsedCount() const { return m_usedCount; }
    bool IsGLNameInUse(int nameIndex) const;

    // The upload format of an internal format; false (all 0) for formats the table lacks.
    static bool GetFormatInfo(int internalFormat, int byteOrder, FormatInfo& info);

private:
    TextureEntry* Slot(int index);   // null for an empty slot; an index beyond the table is reported
    int AllocTexId();
    void FreeGLName(TextureEntry& entry);
    int StoreEntry(std::unique_ptr<TextureEntry> entry);
    // An entry whose image is made: size and format from the image, a GL name to come, one reference;
    // then stored as StoreEntry does.
    int StoreImageEntry(std::unique_ptr<TextureEntry> entry);
    void CreateGLTexture(TextureEntry& entry);
    void UploadWhole(TextureEntry& entry, unsigned target);
    void UploadRect(TextureEntry& entry, const TextureRect& rect);
    void UploadRectWithMipmaps(TextureEntry& entry, TextureRect rect);
    bool ReloadFromFile(TextureEntry& entry);
    void DeleteGLTexture(TextureEntry& entry);
    void FreeEntry(int index);

    std::vector<std::unique_ptr<TextureEntry>> m_entries;   // size: the table's slot count
    int m_usedCount = 0;
    std::vector<uint32_t> m_glNameFlags;
    int m_nameCursor = 0;
    TextureSampler m_defaultSampler;
    bool m_initialised = false;
    bool m_defaultMipmaps = true;
    int m_defaultKeepMode = 1;
    bool m_keepImages = false;
    bool m_completeUpdate = false;
    int m_maxAnisotropy = 1;
    int m_textureScale = 1;
    bool m_texture3D = false;   // GL_EXT_texture3D with its entry point
    bool m_s3tc = false;        // GL_EXT_texture_compression_s3tc and glCompressedTexImage2DARB
    uint32_t m_anonymousCounter = 0;
};
