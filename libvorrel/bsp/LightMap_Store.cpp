// A calculator's lightmap records and images as a LIGHTMAP block and back.

#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/bsp/LightMapFile.h"

#include "libvorrel/core/math/PerlinNoise.h"

#include <algorithm>

namespace {

// The calculator's lightmap images: a texture id is an image index.
class ImageTextures : public LightMapTextureStore
{
public:
    // Only a reference is kept, so the vector must outlive this object, and what Create appends
    // lands directly in the calculator's own list.
    explicit ImageTextures(std::vector<LightmapImage>& images) : m_images(images) {}

    bool GetSize(int32_t id, int32_t& width, int32_t& height) const override
    {
        // An id outside the list is refused before the outputs are touched, so width and height
        // keep whatever the caller had in them.
        if (id < 0 || id >= int32_t(m_images.size()))
            return false;
        width = m_images[size_t(id)].width;
        height = m_images[size_t(id)].height;
        return true;
    }

    int32_t Create(int32_t width, int32_t height, int32_t colorMode, const uint8_t* texels) override
    {
        // The colour mode doubles as the number of bytes per texel, which is why only 1 to 3 are
        // taken.
        if (colorMode < 1 || colorMode > 3)
            return -1;
        LightmapImage image;
        image.width = width;
        image.height = height;
        image.bytesPerTexel = colorMode;
        // Each factor is widened first, so the product is not formed in 32-bit integers: 64 x 32
        // in mode 3 gives 6144 bytes.
        const size_t bytes = size_t(width) * size_t(height) * size_t(colorMode);
        if (texels)
            image.pixels.assign(texels, texels + bytes);
        else
            image.pixels.assign(bytes, 0);
        m_images.push_back(std::move(image));
        // The new image is the last one, so its id is the size less one: the first image gets 0.
        // Images are only appended here, so ids handed out earlier still fit.
        return int32_t(m_images.size()) - 1;
    }

private:
    std::vector<LightmapImage>& m_images;
};

// Copies the calculator's state out. It serves saving, and it also gives loading its starting
// values, so a value the block reader leaves alone comes back unchanged through TakeData.
LightMapFileData DataOf(const LightMapBase& calculator)
{
    LightMapFileData data;
    data.meshes.resize(calculator.lightmapMeshes.size());
    for (size_t r = 0; r < calculator.lightmapMeshes.size(); ++r) {
        const LightmapMeshRecord& record = calculator.lightmapMeshes[r];
        LightMapFileMesh& mesh = data.meshes[r];
        mesh.textureIndex = record.textureIndex;
        mesh.vertexCount = record.vertexCount;
        mesh.texCoords = record.texCoords;
        for (int k = 0; k < LIGHTMAP_LIST_COUNT; ++k)
            mesh.layers[k] = {record.lightData[k], record.x1[k], record.y1[k], record.x2[k], record.y2[k]};
        mesh.noise = record.noiseData;
    }
    for (const LightmapProfile& profile : calculator.profiles)
        data.profiles.push_back({profile.name.c_str(), profile.textureIds});
    data.currentProfile = calculator.currentProfile;
    data.textureWidth = calculator.textureWidth;
    data.textureHeight = calculator.textureHeight;
    data.colorMode = calculator.colorMode;
    data.supersample = calculator.supersample;
    // Without a generator the noise fields keep the defaults of LightMapFileData.
    if (calculator.noise) {
        data.hasNoise = true;
        data.noiseSeed = calculator.noise->seed;
        data.noiseAmplitude = calculator.noise->amplitude;
        data.noiseLowFrequency = calculator.noise->lowFrequency;
        data.noiseHighFrequency = calculator.noise->highFrequency;
    }
    data.ambientGrey = calculator.ambientGrey;
    data.ambientRed = calculator.ambientRed;
    data.ambientGreen = calculator.ambientGreen;
    data.ambientBlue = calculator.ambientBlue;
    data.lightListCount = calculator.lightListCount;
    data.loadProfileName = calculator.loadProfileName.c_str();
    return data;
}

// Brings the data back after a load. Coordinates and texture ids are moved out, so those parts of
// data are spent afterwards. The noise values are not handled here; LoadLightMap does that from
// the same data.
void TakeData(LightMapBase& calculator, LightMapFileData& data)
{
    calculator.lightmapMeshCount = int32_t(data.meshes.size());
    // Every record starts fresh, so a field that the file data does not carry falls back to its
    // default rather than keeping an old mesh's value.
    calculator.lightmapMeshes.assign(data.meshes.size(), LightmapMeshRecord());
    for (size_t r = 0; r < data.meshes.size(); ++r) {
        LightMapFileMesh& mesh = data.meshes[r];
        LightmapMeshRecord& record = calculator.lightmapMeshes[r];
        record.textureIndex = mesh.textureIndex;
        record.vertexCount = mesh.vertexCount;
        record.texCoords = std::move(mesh.texCoords);
        for (int k = 0; k < LIGHTMAP_LIST_COUNT; ++k) {
            record.lightData[k] = mesh.layers[k].texels;
            record.x1[k] = mesh.layers[k].x1;
            record.y1[k] = mesh.layers[k].y1;
            record.x2[k] = mesh.layers[k].x2;
            record.y2[k] = mesh.layers[k].y2;
        }
        record.noiseData = mesh.noise;
    }
    // The data already holds the calculator's own profiles, copied by DataOf, so appending without
    // this clear would double them.
    calculator.profiles.clear();
    for (LightMapFileProfile& profile : data.profiles) {
        LightmapProfile taken;
        taken.name = profile.name.c_str();
        taken.textureIds = std::move(profile.textureIds);
        calculator.profiles.push_back(std::move(taken));
    }
    calculator.textureWidth = data.textureWidth;
    calculator.textureHeight = data.textureHeight;
    calculator.colorMode = data.colorMode;
    calculator.supersample = data.supersample;
    calculator.ambientGrey = data.ambientGrey;
    calculator.ambientRed = data.ambientRed;
    calculator.ambientGreen = data.ambientGreen;
    calculator.ambientBlue = data.ambientBlue;
    calculator.lightListCount = data.lightListCount;
}

} // namespace

int SaveLightMap(const LightMapBase& calculator, MDSOutStream& out)
{
    // The store wants a mutable vector because its Create appends; the cast lets a const
    // calculator offer its images through the same class.
    ImageTextures textures(const_cast<std::vector<LightmapImage>&>(calculator.lightmapImages));
    return SaveLightMapBlock(out, DataOf(calculator), textures);
}

int LoadLightMap(LightMapBase& calculator, Loader& loader)
{
    LightMapFileData data = DataOf(calculator);
    // MESH_COUNT replaces the records and the profiles a block names join those the calculator
    // has; the noise generator is replaced only by a block with NOISE_ values.
    data.hasNoise = false;
    ImageTextures textures(calculator.lightmapImages);
    const int result = LoadLightMapBlock(loader, data, textures);
    // Taken back before the result is tested, so after a failed read the calculator holds what
    // data contained at that point; the noise generator and the composed textures are then left as
    // they were.
    TakeData(calculator, data);
    if (result != 0)
        return -1;
    if (data.hasNoise) {
        calculator.noise = std::make_unique<PerlinNoise>();
        calculator.noise->Init(data.noiseSeed, data.noiseAmplitude, data.noiseLowFrequency, data.noiseHighFrequency);
    }
    // TakeData must have run by now, because the profiles and the current index are read from the
    // calculator. The texture count is only raised: with 5 ids in the profile a count of 2 becomes
    // 5, while 8 stays 8.
    if (data.layersRead) {
        // A calculator that was not prepared knows no texture count: the current profile's is taken,
        // so that a loaded block composes its textures.
        if (calculator.currentProfile >= 0 && calculator.currentProfile < int32_t(calculator.profiles.size()))
            calculator.textureCount = std::max(calculator.textureCount,
                int32_t(calculator.profiles[size_t(calculator.currentProfile)].textureIds.size()));
        // The factors of the lists in use are zeroed before composing, so none left from earlier
        // enters the textures.
        for (int k = 0; k < calculator.lightListCount; ++k)
            calculator.listFactors[k] = 0.0f;
        calculator.ComposeTextures(1.0f, 1.0f, 1.0f, 1.0f);
    }
    return 0;
}
