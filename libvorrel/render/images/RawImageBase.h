#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AABBox;
class Loader;
class MDSOutStream;
class Matrix4;
class MemoryUsageReport;

// The CPU-side pixel store behind every texture: one GL internal format, format and type, with an
// optional chain of mip levels, six faces of a cube map or the slices of a volume image, laid out
// exactly as the GL upload calls take it (rows padded to 4 bytes, levels and faces consecutive in one
// buffer). The raw image reads and writes the engine's RAW_IMAGE keyword format; DDSImage and
// TGAImage read their files into the same layout. The image owns its pixels and its level table.
// Loaders answer -1 and leave the image as it was on any malformed or short input.
class RawImageBase
{
public:
    struct Level
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t offset = 0;    // of the level's first byte in the pixel data
        int32_t rowSize = 0;   // bytes; 0 for compressed levels
    };

    RawImageBase();
    RawImageBase(const RawImageBase& other);   // deep copy of the level table and the pixels
    RawImageBase& operator=(const RawImageBase&) = delete;
    virtual ~RawImageBase();

    // 0, or -1 for sizes that are not positive or whose data would not fit 31 bits.
    virtual int Create(int width, int height, int components, int bytesPerPixel, bool packed, int type,
                       uint8_t fill, int format, int internalFormat, bool mipmapped, bool leaveUnfilled,
                       bool noStorage);
    // Reads a file of the image's kind; mipmapped, eightBitMode and topDown matter to some kinds only.
    // The raw image reads a RAW_IMAGE keyword file (text or binary) of the global archive.
    virtual int Load(const char* fileName, bool mipmapped, int eightBitMode, bool topDown);
    // Writes the image through Write to a new binary keyword stream on the global file system, under
    // fileName or else the image's name.
    virtual int Save(const char* fileName);
    // RAW_IMAGE keywords; Write gives the stream its keyword table and header first.
    virtual int Write(MDSOutStream* out);
    // -1 when the block does not open with RAW_IMAGE, ends early, or describes a layout that its
    // pixels do not hold; the image is unchanged then.
    virtual int Read(Loader* loader);
    virtual bool IsTopDown() const;

    // Computes the level table for the whole chain, grows the pixels to it and box-filters every level
    // from the one above. Leaves the mipmapped flag alone. False for compressed images.
    bool BuildMipmaps();
    // Reduces by a power-of-two factor by dropping the largest levels.
    void ScaleDown(int factor);
    void DropPixels();
    // Takes ownership of the buffer, which holds byteCount bytes.
    void SetPixels(std::unique_ptr<uint8_t[]> buffer, int64_t byteCount);

    int GetLevelWidth(int level) const;    // -1 for a level that does not exist
    int GetLevelHeight(int level) const;
    uint8_t* GetLevelData(int level) const;   // null for a missing level or missing pixels
    uint8_t* GetFaceLevelData(int face, int level) const;
    const Level* GetLevelRecord(int face, int level) const;   // null when there is no such record

    void ReportMemory(MemoryUsageReport& report) const;

    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    int GetComponents() const { return m_components; }
    bool IsPacked() const { return m_packed; }
    bool IsCompressed() const { return m_compressed; }
    int GetBlockSize() const { return m_blockSize; }
    int GetInternalFormat() const { return m_internalFormat; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetDepth() const { return m_depth; }
    int GetRowSize() const { return m_rowSize; }
    int GetFormat() const { return m_format; }
    int GetType() const { return m_type; }
    int GetDataSize() const { return m_dataSize; }
    uint8_t* GetPixels() const { return m_pixels.get(); }
    int64_t GetPixelBytes() const { return m_pixelBytes; }   // allocated size of the pixel buffer
    bool IsMipmapped() const { return m_mipmapped; }
    void SetMipmapped(bool mipmapped) { m_mipmapped = mipmapped; }
    int GetMaxLevel() const { return m_maxLevel; }
    const std::vector<Level>& GetLevels() const { return m_levels; }
    bool IsCubeMap() const { return m_cubeMap; }
    bool IsVolume() const { return m_volume; }
    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name = name ? name : ""; }

    // Bytes of one row of `width` pixels: rows of 1- and 2-byte components are padded to a multiple of
    // 4 bytes (the GL's default unpack alignment); 0 when the pixel size says nothing of a row.
    static int64_t RowBytes(int64_t width, int bitsPerPixel, int components, bool packed);
    // Bytes of a compressed level: whole 4x4 blocks.
    static int64_t CompressedBytes(int64_t width, int64_t height, int blockSize);
    static int MaxLevelFor(int width, int height);   // floor(log2(max(width, height)))

protected:
    void ResetLayout();   // frees pixels and level table
    bool IsConsistent() const;
    void Adopt(RawImageBase& other);   // takes every member of a freshly read image
    // Fills the level table for a chain of (maxLevel + 1) levels from the current sides, with rows
    // by the row rule; answers the total bytes, or -1 when they would not fit 31 bits.
    int64_t MakeChainTable(int faces);

    int32_t m_bitsPerPixel = 0;   // compressed: bits of a 4x4 block / 16
    int32_t m_components = 0;
    bool m_packed = false;
    bool m_compressed = false;
    uint8_t m_blockSize = 0;
    int32_t m_internalFormat = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_depth = 1;
    int32_t m_rowSize = 0;
    int32_t m_format = 0;
    int32_t m_type = 0;
    int32_t m_dataSize = 0;
    std::unique_ptr<uint8_t[]> m_pixels;
    int64_t m_pixelBytes = 0;
    bool m_mipmapped = false;
    int32_t m_maxLevel = 0;
    std::vector<Level> m_levels;   // empty: no level table
    bool m_cubeMap = false;
    bool m_volume = false;
    std::string m_name;
};

// Halves a region of one level into the next (2x2 boxes, rounded); a side of 1 takes pairs.
// Answers false on success and true when the layout is not supported (nothing is written then).
// width, height, x, y: the region in source pixels; srcRowLength: the source level's width in pixels
// (0: width). Source and destination rows follow the row rule.
bool BoxFilterRegion(int bytesPerPixel, int components, bool packed, int width, int height,
                     const uint8_t* src, uint8_t* dst, int y, int x, int srcRowLength, bool layout5551);
bool BoxFilterLevel(int bytesPerPixel, int components, bool packed, int width, int height,
                    const uint8_t* src, uint8_t* dst, bool layout5551);

bool IsPowerOfTwoSide(int value);   // exactly 1, 2, 4, ..., 4096

// How the upper-left 2x2 of a column-major matrix turns image data: quarter turns 0 to 3 and mirrors,
// for code that rotates pixels to match a mapping. Elements are compared with a tolerance of 0.00001.
int ClassifyQuarterTurn(const Matrix4& matrix, bool& mirrorU, bool& mirrorV);   // the turn

// Debug drawing of a box as wire lines in the current GL state.
void DrawBoxWire(const AABBox& box, float red, float green, float blue);
void DrawBoxWireWhite(const AABBox& box);
