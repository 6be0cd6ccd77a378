#pragma once
// LIGHTMAP blocks: the lightmap texture coordinates of every lightmapped mesh, the lighting
// profiles with their texture lists, texture sizes, colour mode, noise settings, ambient light,
// and per lightmap texture the texel block of each light list plus the noise layer.
//
// The block is read into and written from LightMapFileData, which holds plain arrays; textures
// are reached through LightMapTextureStore so that the calculator can hand over the texture
// manager and tests a table of sizes. Blocks can come from stored scenes that a patch replaces,
// so the reader checks every count and index before it trusts it and answers -1 on any fault.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Loader;
class MDSOutStream;

constexpr int LIGHTMAP_FILE_VERSION = 10;
constexpr int LIGHTMAP_LIST_COUNT = 4;

// One list's texel block within a texture: bytes per texel = colour mode, rows of the inclusive
// rectangle x1..x2, y1..y2 one after the other. Records that share a texture share the blocks.
struct LightMapFileLayer
{
    std::shared_ptr<std::vector<uint8_t>> texels;   // null when the list adds nothing
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct LightMapFileMesh
{
    int32_t textureIndex = -1;                 // index within a profile's texture ids, -1 none
    int32_t vertexCount = 0;
    std::vector<float> texCoords;              // u, v per vertex
    LightMapFileLayer layers[LIGHTMAP_LIST_COUNT];
    // Noise layer of the whole texture: width x height x (1 in colour mode 1, else 3) bytes.
    std::shared_ptr<std::vector<uint8_t>> noise;
};

struct LightMapFileProfile
{
    std::string name;
    std::vector<int32_t> textureIds;
};

struct LightMapFileData
{
    std::vector<LightMapFileMesh> meshes;
    std::vector<LightMapFileProfile> profiles;
    int32_t currentProfile = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t colorMode = 3;
    int32_t supersample = 3;
    bool hasNoise = false;
    int32_t noiseSeed = 0;
    float noiseAmplitude = 0.0f, noiseLowFrequency = 0.0f, noiseHighFrequency = 0.0f;
    uint8_t ambientGrey = 0, ambientRed = 0, ambientGreen = 0, ambientBlue = 0;
    int32_t lightListCount = 0;
    // Set by a read that met LMAP_TEXTURE blocks: the textures are to be composed from the layers.
    bool layersRead = false;
    // When not empty, a read keeps only the profile of this name.
    std::string loadProfileName;

    // The texture id a record's texture index stands for in the current profile, -1 for none.
    int32_t TextureIdOf(const LightMapFileMesh& mesh) const;
};

// The textures behind the ids.
class LightMapTextureStore
{
public:
    virtual ~LightMapTextureStore() = default;
    // Size of the texture's image; false when the id names no texture.
    virtual bool GetSize(int32_t id, int32_t& width, int32_t& height) const = 0;
    // A new texture of that size in the data's colour mode; texels (width x height x colour mode
    // bytes) or null for an empty one. Returns its id, -1 when none could be made.
    virtual int32_t Create(int32_t width, int32_t height, int32_t colorMode, const uint8_t* texels) = 0;
};

// Writes the block; returns 0.
int SaveLightMapBlock(MDSOutStream& out, const LightMapFileData& data, const LightMapTextureStore& textures);

// Reads a block into data (which keeps its constructed supersample when the block has none);
// 0 on success, -1 with a logged reason on any fault. What was read before a fault stays.
int LoadLightMapBlock(Loader& loader, LightMapFileData& data, LightMapTextureStore& textures);

class LightMapBase;

// The calculator's records, profiles, settings and layers as a LIGHTMAP block; the texture sizes
// come from its lightmap images. Returns 0.
int SaveLightMap(const LightMapBase& calculator, MDSOutStream& out);

// Reads a block into the calculator: records, profiles (only the one named by loadProfileName
// when that is set), new unnamed lightmap images for the listed textures, settings, noise and
// layers, then composes the current profile's textures from the layers. 0 on success, -1 with a
// logged reason; what was read before a fault stays in the calculator.
int LoadLightMap(LightMapBase& calculator, Loader& loader);
