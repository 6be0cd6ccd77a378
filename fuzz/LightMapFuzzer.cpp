// A LIGHTMAP block in text or binary form, read against a table of texture sizes; a block that
// loads is written again in both forms and read back.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/bsp/LightMapFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <map>
#include <memory>
#include <string>

// Each input runs twice, first through the text loader and then through the binary one, each time
// with a fresh texture table and block. Sizes come from a map in memory, so no image files are
// needed. A block that loads goes to two memory streams, and the binary bytes are then loaded into
// an empty block, so the reader also meets the writer's own output.
FUZZ_HARNESS_START()

namespace {

class TableTextures : public LightMapTextureStore
{
public:
    // An unknown id returns false and leaves width and height as the caller set them.
    bool GetSize(int32_t id, int32_t& width, int32_t& height) const override
    {
        auto found = sizes.find(id);
        if (found == sizes.end())
            return false;
        width = found->second.first;
        height = found->second.second;
        return true;
    }
    // Keeps the size alone and drops the pixels; the first new texture gets id 1000, the next
    // 1001.
    int32_t Create(int32_t width, int32_t height, int32_t, const uint8_t*) override
    {
        sizes[nextId] = {width, height};
        return nextId++;
    }
    std::map<int32_t, std::pair<int32_t, int32_t>> sizes;
    // Starts well above the preset ids 7 and 8, so a created texture can't replace their sizes.
    int32_t nextId = 1000;
};

} // namespace

static void WriteSeeds()
{
    TableTextures textures;
    textures.sizes[7] = {4, 2};
    textures.sizes[8] = {2, 2};
    LightMapFileData data;
    data.textureWidth = 4;
    data.textureHeight = 2;
    data.colorMode = 3;
    data.supersample = 1;
    data.lightListCount = 1;
    data.hasNoise = true;
    data.noiseSeed = 3;
    data.profiles = {{"day", {7, 8}}};
    data.meshes.resize(3);
    data.meshes[0].textureIndex = 0;
    data.meshes[0].vertexCount = 2;
    data.meshes[0].texCoords = {0.0f, 0.0f, 1.0f, 1.0f};
    data.meshes[0].layers[0].texels = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>(6, 90));
    data.meshes[0].layers[0].x2 = 1;
    // 24 bytes is 4 x 2 x 3, the texture width, height and colour mode set above.
    data.meshes[0].noise = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>(24, 5));
    data.meshes[2].textureIndex = 1;
    olk::CVirtualFileSystem workingDirectory;
    MDSTextOutStream text("room.lmap", &workingDirectory);
    SaveLightMapBlock(text, data, textures);
    MDSBinOutStream binary("room.lmapb", &workingDirectory);
    SaveLightMapBlock(binary, data, textures);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int form : {0, 1}) {
        TableTextures textures;
        textures.sizes[7] = {4, 2};
        textures.sizes[8] = {2, 2};
        LightMapFileData read;
        // This read starts with a profile already present, while the reread below starts with
        // none.
        read.profiles = {{"day", {7, 8}}};
        std::unique_ptr<Loader> loader;
        if (form == 0)
            loader = std::make_unique<TextLoader>(data, size);
        else
            loader = std::make_unique<BinLoader>(data, size);
        if (LoadLightMapBlock(*loader, read, textures) != 0)
            continue;
        MDSTextOutStream text(false);
        SaveLightMapBlock(text, read, textures);
        MDSBinOutStream binary;
        SaveLightMapBlock(binary, read, textures);
        BinLoader again(binary.MemoryData(), binary.MemoryDataLength());
        LightMapFileData reread;
        LoadLightMapBlock(again, reread, textures);
    }
    return 0;
}
