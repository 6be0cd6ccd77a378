// LIGHTMAP blocks in keyword text or binary form. The reader bounds every count by the input left
// and every record, list and texture index by what exists, so a hostile block costs a -1 and a
// logged reason, never an oversized allocation or a read out of bounds.

#include "libvorrel/bsp/LightMapFile.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <map>

namespace {

// Writes and reads LIGHTMAP blocks as a sequence of keywords, each followed by its values.
// SaveLightMapBlock emits the sequence, and LoadLightMapBlock runs a BlockReader whose Read loop
// hands each nested block to a method of its own. The loop accepts keywords in varying order, yet
// many values need earlier ones: texel lengths depend on the colour mode, texture entries on the
// profiles and default size, and layer blocks on the records, profiles and textures. The writer's
// order satisfies all of these, so moving a line there can make the block unreadable. Any non-zero
// result ends the read at once.
enum LightMapKeyword {
    K_LIGHTMAP = 1, K_VERSION, K_MESH_COUNT, K_MESH, K_TEX_ID, K_VERTS, K_END_OF_MESH, K_FACES, K_TEX_COORDS,
    K_TEX_COORDS_BY_VERT, K_NAME, K_NTEX_ID, K_PROFILE, K_END_OF_PROFILE, K_USIZE, K_VSIZE, K_COLORED,
    K_SUPERSAMPLE, K_MULTISAMPLE, K_NOISE_SEED, K_NOISE_AMPLITUDE, K_NOISE_LOFREQ, K_NOISE_HIFREQ, K_TEX_COUNT,
    K_TEXTURE_WIDTH, K_TEXTURE_HEIGHT, K_TEXTURE_ID, K_TEXTURE, K_LMAP_AMBIENT, K_LMAP_TEXTURE, K_LMAP_LIGHT,
    K_X1, K_Y1, K_X2, K_Y2, K_LMAP_DATA, K_END_OF_LMAP_LIGHT, K_PNDATA, K_END_OF_LMAP_TEXTURE,
    K_END_OF_LIGHTMAP,
};

// Built on first use and shared by reader and writer, so both agree on each keyword's number and
// spelling. It has static storage and can be handed out by reference.
KeywordTable& LightMapKeywords()
{
    static KeywordTable table{
        {K_LIGHTMAP, "LIGHTMAP"}, {K_VERSION, "VERSION"}, {K_MESH_COUNT, "MESH_COUNT"}, {K_MESH, "MESH"},
        {K_TEX_ID, "TEX_ID"}, {K_VERTS, "VERTS"}, {K_END_OF_MESH, "END_OF_MESH"}, {K_FACES, "FACES"},
        {K_TEX_COORDS, "TEX_COORDS"}, {K_TEX_COORDS_BY_VERT, "TEX_COORDS_BY_VERT"}, {K_NAME, "NAME"},
        {K_NTEX_ID, "NTEX_ID"}, {K_PROFILE, "PROFILE"}, {K_END_OF_PROFILE, "END_OF_PROFILE"},
        {K_USIZE, "USIZE"}, {K_VSIZE, "VSIZE"}, {K_COLORED, "COLORED"}, {K_SUPERSAMPLE, "SUPERSAMPLE"},
        {K_MULTISAMPLE, "MULTISAMPLE"}, {K_NOISE_SEED, "NOISE_SEED"}, {K_NOISE_AMPLITUDE, "NOISE_AMPLITUDE"},
        {K_NOISE_LOFREQ, "NOISE_LOFREQ"}, {K_NOISE_HIFREQ, "NOISE_HIFREQ"}, {K_TEX_COUNT, "TEX_COUNT"},
        {K_TEXTURE_WIDTH, "TEXTURE_WIDTH"}, {K_TEXTURE_HEIGHT, "TEXTURE_HEIGHT"}, {K_TEXTURE_ID, "TEXTURE_ID"},
        {K_TEXTURE, "TEXTURE"}, {K_LMAP_AMBIENT, "LMAP_AMBIENT"}, {K_LMAP_TEXTURE, "LMAP_TEXTURE"},
        {K_LMAP_LIGHT, "LMAP_LIGHT"}, {K_X1, "X1"}, {K_Y1, "Y1"}, {K_X2, "X2"}, {K_Y2, "Y2"},
        {K_LMAP_DATA, "LMAP_DATA"}, {K_END_OF_LMAP_LIGHT, "END_OF_LMAP_LIGHT"}, {K_PNDATA, "PNDATA"},
        {K_END_OF_LMAP_TEXTURE, "END_OF_LMAP_TEXTURE"}, {K_END_OF_LIGHTMAP, "END_OF_LIGHTMAP"},
    };
    return table;
}

// Mode 2 also takes 3 bytes here, unlike texel blocks, whose bytes per texel equal the mode. A
// 64x32 texture has 2048 noise bytes in mode 1 and 6144 in modes 2 and 3.
int NoiseBytesPerTexel(int colorMode)
{
    return colorMode == 1 ? 1 : 3;
}

// --- writing ------------------------------------------------------------------------------------

void WriteMesh(MDSOutStream& out, const LightMapFileMesh& mesh)
{
    out.WriteKeywordLine(K_MESH);
    out.WriteKeywordInt(K_TEX_ID, mesh.textureIndex);
    if (mesh.textureIndex != -1) {
        // VERTS never promises more pairs than the array holds: a vertexCount of 10 with 16 floats
        // is written as 8, and a negative one as 0.
        const int count = int(std::min<size_t>(size_t(std::max(mesh.vertexCount, 0)), mesh.texCoords.size() / 2));
        out.WriteKeywordInt(K_VERTS, count);
        out.WriteFloats(mesh.texCoords.data(), 2 * count);
        out.NewLine();
    }
    out.WriteKeywordLine(K_END_OF_MESH);
}

// The block is labelled with the record number; the reader finds the texture through that record.
// Lists without texels are left out, and reading restores them as null layers.
void WriteTextureBlock(MDSOutStream& out, const LightMapFileData& data, int record)
{
    const LightMapFileMesh& mesh = data.meshes[size_t(record)];
    out.WriteKeywordInt(K_LMAP_TEXTURE, record);
    for (int k = 0; k < std::min(data.lightListCount, LIGHTMAP_LIST_COUNT); ++k) {
        const LightMapFileLayer& layer = mesh.layers[k];
        if (!layer.texels)
            continue;
        out.WriteKeywordInt(K_LMAP_LIGHT, k);
        // The rectangle has to come before LMAP_DATA, because the reader works out the number of
        // bytes from it.
        out.WriteKeywordInt(K_X1, layer.x1);
        out.WriteKeywordInt(K_Y1, layer.y1);
        out.WriteKeywordInt(K_X2, layer.x2);
        out.WriteKeywordInt(K_Y2, layer.y2);
        out.WriteKeywordLine(K_LMAP_DATA);
        // The bounds are inclusive, hence the + 1: x 4 to 11 and y 0 to 3 in colour mode 3 make 8
        // * 4 * 3 = 96 bytes. The clamp keeps the write within the stored block.
        const int64_t bytes = int64_t(layer.x2 - layer.x1 + 1) * (layer.y2 - layer.y1 + 1) * data.colorMode;
        out.WriteHexBytes(layer.texels->data(), int(std::clamp<int64_t>(bytes, 0, int64_t(layer.texels->size()))));
        out.NewLine();
        out.WriteKeywordLine(K_END_OF_LMAP_LIGHT);
    }
    if (mesh.noise) {
        out.WriteKeywordLine(K_PNDATA);
        out.WriteHexBytes(mesh.noise->data(), int(mesh.noise->size()));
        out.NewLine();
    }
    out.WriteKeywordLine(K_END_OF_LMAP_TEXTURE);
}

// --- reading ------------------------------------------------------------------------------------

const char* FileOf(Loader& loader)
{
    // The name goes into %s in the reports, where a null pointer would be undefined.
    return loader.FileName() ? loader.FileName() : "";
}

const char* LastWordOf(Loader& loader)
{
    return loader.LastWord() ? loader.LastWord() : "";
}

// Every value takes at least one byte of input, so a count beyond what is left is a lie.
bool CountFits(Loader& loader, int64_t count, int64_t valuesEach)
{
    // The product is formed in 64 bits, so a large count cannot wrap around into a small one. With
    // 100 bytes left and two values each, 50 passes and 51 is refused.
    return count >= 0 && count * valuesEach <= int64_t(loader.Remaining()) + 1;
}

// Carries the state of one read between the nested blocks: which record the next MESH fills and
// how many ids a profile's TEX_ID line has. It keeps only references to the loader, data and
// textures, so all three must outlive it.
class BlockReader
{
public:
    BlockReader(Loader& loader, LightMapFileData& data, LightMapTextureStore& textures)
        : m_loader(loader), m_data(data), m_textures(textures)
    {
    }

    int Read();

private:
    int ReadProfile();
    int ReadMesh();
    int ReadTextureList();
    int ReadTextureBlock();
    int ReadLight(int record, int list, int32_t width, int32_t height);
    int ReadBytes(std::vector<uint8_t>& bytes, int64_t count, const char* what);
    int Unexpected(const char* where)
    {
        return OLK_REPORT("unexpected keyword \"%s\" in %s in %s", LastWordOf(m_loader), where, FileOf(m_loader));
    }

    Loader& m_loader;
    LightMapFileData& m_data;
    LightMapTextureStore& m_textures;
    // Index of the record that the next MESH block fills; records are matched by order, as MESH
    // carries no number.
    int m_recordCounter = 0;
    int m_textureIdCount = 0;   // NTEX_ID
};

// The colour mode is checked here, at the point of use, because the callers derive their lengths
// from it. The count is compared with the remaining input before the resize, which bounds the
// allocation by the size of the input.
int BlockReader::ReadBytes(std::vector<uint8_t>& bytes, int64_t count, const char* what)
{
    if (m_data.colorMode < 1 || m_data.colorMode > 3)
        return OLK_REPORT("%s with colour mode %d in %s", what, m_data.colorMode, FileOf(m_loader));
    if (count <= 0 || !CountFits(m_loader, count, 1))
        return OLK_REPORT("%s of %lld bytes beyond the input in %s", what, (long long)count, FileOf(m_loader));
    bytes.resize(size_t(count));
    m_loader.ReadBytes(bytes.data(), int(count));
    return 0;
}

int BlockReader::ReadProfile()
{
    const char* token = m_loader.ReadToken();
    if (!token)
        return OLK_REPORT("PROFILE without a name in %s", FileOf(m_loader));
    LightMapFileProfile profile;
    profile.name = token;
    // An empty loadProfileName takes every profile. If the name matches none, profiles gains
    // nothing and a later LMAP_TEXTURE can fail for want of a texture.
    const bool taken = m_data.loadProfileName.empty() || m_data.loadProfileName == profile.name;
    for (;;) {
        const int keyword = m_loader.ReadKeyword();
        if (keyword == K_END_OF_PROFILE)
            break;
        if (keyword != K_TEX_ID)
            return Unexpected("PROFILE");
        // The count comes from the NTEX_ID line, which has to precede the profile; without one it
        // is 0 and the ids themselves would be taken for keywords.
        if (!CountFits(m_loader, m_textureIdCount, 1))
            return OLK_REPORT("bad NTEX_ID %d for a PROFILE in %s", m_textureIdCount, FileOf(m_loader));
        for (int i = 0; i < m_textureIdCount; ++i) {
            // The ids of a profile that is not wanted are still read, or the next ReadKeyword
            // would start in the middle of them.
            const int id = m_loader.ReadInt();
            if (taken)
                profile.textureIds.push_back(id);
        }
    }
    if (taken)
        m_data.profiles.push_back(std::move(profile));
    return 0;
}

int BlockReader::ReadMesh()
{
    if (m_recordCounter >= int(m_data.meshes.size()))
        return OLK_REPORT("MESH block %d beyond MESH_COUNT %d in %s", m_recordCounter, int(m_data.meshes.size()),
                          FileOf(m_loader));
    LightMapFileMesh& mesh = m_data.meshes[size_t(m_recordCounter)];
    // Clears what an earlier MESH_COUNT or read left, so a field missing from the block has its
    // default value.
    mesh = LightMapFileMesh();
    int faces = 0;
    for (;;) {
        switch (m_loader.ReadKeyword()) {
        case K_END_OF_MESH:
            ++m_recordCounter;
            return 0;
        case K_FACES:
            faces = m_loader.ReadInt();
            break;
        case K_TEX_ID:
            mesh.textureIndex = m_loader.ReadInt();
            // Only the lower bound can be tested here. Profiles may follow the records, so the
            // upper bound waits for END_OF_LIGHTMAP.
            if (mesh.textureIndex < -1)
                return OLK_REPORT("negative TEX_ID %d in MESH in %s", mesh.textureIndex, FileOf(m_loader));
            break;
        case K_TEX_COORDS: {
            // The older per-face coordinates are read and dropped.
            if (!CountFits(m_loader, faces, 6))
                return OLK_REPORT("bad FACES count %d in MESH in %s", faces, FileOf(m_loader));
            // Six floats per face, a u and v for each of three corners. The 64-bit counter keeps
            // faces * 6 from overflowing.
            for (int64_t i = 0; i < int64_t(faces) * 6; ++i)
                m_loader.ReadFloat();
            break;
        }
        case K_VERTS: {
            // The count is tested before the array is sized: each vertex needs two values of
            // input.
            const int count = m_loader.ReadInt();
            if (!CountFits(m_loader, count, 2))
                return OLK_REPORT("bad VERTS count %d in MESH in %s", count, FileOf(m_loader));
            mesh.vertexCount = count;
            mesh.texCoords.assign(size_t(count) * 2, 0.0f);
            m_loader.ReadFloats(mesh.texCoords.data(), 2 * count);
            break;
        }
        default:
            return Unexpected("MESH");
        }
    }
}

// Creates a texture for each entry that a kept profile uses and then replaces the saved ids in the
// profiles by the new ones. PROFILE blocks must come first, otherwise no entry counts as listed
// and nothing is created.
int BlockReader::ReadTextureList()
{
    const int count = m_loader.ReadInt();
    if (!CountFits(m_loader, count, 2))
        return OLK_REPORT("bad TEX_COUNT %d in %s", count, FileOf(m_loader));
    std::map<int32_t, int32_t> created;   // saved id -> new id
    for (int entry = 0; entry < count; ++entry) {
        // Each entry starts again from USIZE and VSIZE, so a size given for one texture does not
        // carry over to the next.
        int32_t width = m_data.textureWidth;
        int32_t height = m_data.textureHeight;
        int keyword = m_loader.ReadKeyword();
        if (keyword == K_TEXTURE_WIDTH) {
            width = m_loader.ReadInt();
            keyword = m_loader.ReadKeyword();
        }
        if (keyword == K_TEXTURE_HEIGHT) {
            height = m_loader.ReadInt();
            keyword = m_loader.ReadKeyword();
        }
        if (keyword != K_TEXTURE && keyword != K_TEXTURE_ID)
            return OLK_REPORT("texture entry %d does not end in TEXTURE or TEXTURE_ID but \"%s\" in %s", entry,
                              LastWordOf(m_loader), FileOf(m_loader));
        const int32_t savedId = m_loader.ReadInt();
        if (width <= 0 || height <= 0)
            return OLK_REPORT("texture %d of size %d x %d in %s", savedId, width, height, FileOf(m_loader));
        bool listed = false;
        for (const LightMapFileProfile& profile : m_data.profiles)
            listed = listed || std::find(profile.textureIds.begin(), profile.textureIds.end(), savedId) !=
                                   profile.textureIds.end();
        std::vector<uint8_t> texels;
        // TEXTURE has its texels in the block, TEXTURE_ID has none and yields an empty texture.
        // Texels are read even for an unlisted texture so that the loader stands at the next
        // entry.
        if (keyword == K_TEXTURE &&
            ReadBytes(texels, int64_t(width) * height * m_data.colorMode, "TEXTURE texels") != 0)
            return -1;
        if (!listed)
            continue;
        // A saved id that occurs twice ends up mapped to the texture made last.
        created[savedId] =
            m_textures.Create(width, height, m_data.colorMode, keyword == K_TEXTURE ? texels.data() : nullptr);
    }
    // The ids are replaced only after all entries are read, because the listed test compares saved
    // ids. If saved 5 became 7 at once and 7 was also a saved id mapped to 8, the first would
    // wrongly turn into 8 too.
    for (LightMapFileProfile& profile : m_data.profiles) {
        for (int32_t& id : profile.textureIds) {
            auto found = created.find(id);
            if (found != created.end())
                id = found->second;
        }
    }
    return 0;
}

// Expects the list index and record to be checked by the caller. The texels stay in a local vector
// until END_OF_LMAP_LIGHT, so a layer whose block breaks off has no texels; a block without
// LMAP_DATA also gives a null layer.
int BlockReader::ReadLight(int record, int list, int32_t width, int32_t height)
{
    LightMapFileLayer& layer = m_data.meshes[size_t(record)].layers[list];
    layer = LightMapFileLayer();
    std::vector<uint8_t> texels;
    bool haveData = false;
    for (;;) {
        switch (m_loader.ReadKeyword()) {
        case K_X1: layer.x1 = m_loader.ReadInt(); break;
        case K_Y1: layer.y1 = m_loader.ReadInt(); break;
        case K_X2: layer.x2 = m_loader.ReadInt(); break;
        case K_Y2: layer.y2 = m_loader.ReadInt(); break;
        case K_LMAP_DATA: {
            // Being inclusive, x2 and y2 must be below the size: on a 64 wide texture 63 is the
            // last valid x2. The test comes before the product, whose differences are then small
            // and positive.
            if (layer.x1 < 0 || layer.y1 < 0 || layer.x2 < layer.x1 || layer.y2 < layer.y1 || layer.x2 >= width ||
                layer.y2 >= height)
                return OLK_REPORT("LMAP_LIGHT rectangle %d, %d - %d, %d outside the %d x %d texture in %s", layer.x1,
                                  layer.y1, layer.x2, layer.y2, width, height, FileOf(m_loader));
            const int64_t bytes = int64_t(layer.x2 - layer.x1 + 1) * (layer.y2 - layer.y1 + 1) * m_data.colorMode;
            if (ReadBytes(texels, bytes, "LMAP_DATA") != 0)
                return -1;
            haveData = true;
            break;
        }
        case K_END_OF_LMAP_LIGHT:
            // Comparing the byte counts as well catches a rectangle that is still inside the
            // texture but no longer matches the data, such as 8x4 widened to 16x4.
            if (haveData) {
                // The rectangle may have changed after the data; the block must still cover it.
                const int64_t bytes =
                    int64_t(layer.x2 - layer.x1 + 1) * (layer.y2 - layer.y1 + 1) * m_data.colorMode;
                if (layer.x1 < 0 || layer.y1 < 0 || layer.x2 < layer.x1 || layer.y2 < layer.y1 ||
                    layer.x2 >= width || layer.y2 >= height || bytes != int64_t(texels.size()))
                    return OLK_REPORT("LMAP_LIGHT rectangle changed after its data in %s", FileOf(m_loader));
                layer.texels = std::make_shared<std::vector<uint8_t>>(std::move(texels));
            }
            return 0;
        default:
            return Unexpected("LMAP_LIGHT");
        }
    }
}

// Reads the layers and noise of one texture into the named record and then shares them with later
// records of the same texture. The rectangle limits and noise length come from the texture's real
// size, so the texture list has to be read before it.
int BlockReader::ReadTextureBlock()
{
    const int record = m_loader.ReadInt();
    if (record < 0 || record >= int(m_data.meshes.size()))
        return OLK_REPORT("LMAP_TEXTURE record %d outside the %d records in %s", record, int(m_data.meshes.size()),
                          FileOf(m_loader));
    m_data.layersRead = true;
    LightMapFileMesh& mesh = m_data.meshes[size_t(record)];
    // Old layers are dropped first; otherwise lists absent from this block would keep texels from
    // an earlier one.
    for (LightMapFileLayer& layer : mesh.layers)
        layer = LightMapFileLayer();
    mesh.noise.reset();
    int32_t width = 0, height = 0;
    const int32_t id = m_data.TextureIdOf(mesh);
    // Besides a record without a texture, this catches an id of -1 that the store returned when it
    // could not create one.
    if (id == -1 || !m_textures.GetSize(id, width, height) || width <= 0 || height <= 0)
        return OLK_REPORT("LMAP_TEXTURE record %d has no texture in the current profile in %s", record,
                          FileOf(m_loader));
    for (;;) {
        switch (m_loader.ReadKeyword()) {
        case K_LMAP_LIGHT: {
            const int list = m_loader.ReadInt();
            if (list < 0 || list >= LIGHTMAP_LIST_COUNT)
                return OLK_REPORT("LMAP_LIGHT %d outside the %d light lists in %s", list, LIGHTMAP_LIST_COUNT,
                                  FileOf(m_loader));
            // The count covers the highest list seen, not the number of lists present: lists 0 and
            // 2 give 3, with list 1 left null.
            m_data.lightListCount = std::max(m_data.lightListCount, list + 1);
            if (ReadLight(record, list, width, height) != 0)
                return -1;
            break;
        }
        case K_PNDATA: {
            std::vector<uint8_t> noise;
            if (ReadBytes(noise, int64_t(width) * height * NoiseBytesPerTexel(m_data.colorMode), "PNDATA") != 0)
                return -1;
            mesh.noise = std::make_shared<std::vector<uint8_t>>(std::move(noise));
            break;
        }
        case K_END_OF_LMAP_TEXTURE:
            // Only records after this one are visited, as the writer puts the block at the first
            // record of a texture. Copying the layers copies shared pointers, so the texels exist
            // once and a change through one record shows in all of them.
            for (size_t later = size_t(record) + 1; later < m_data.meshes.size(); ++later) {
                LightMapFileMesh& other = m_data.meshes[later];
                if (other.textureIndex != mesh.textureIndex)
                    continue;
                std::copy(std::begin(mesh.layers), std::end(mesh.layers), std::begin(other.layers));
                other.noise = mesh.noise;
            }
            return 0;
        default:
            return Unexpected("LMAP_TEXTURE");
        }
    }
}

int BlockReader::Read()
{
    if (m_loader.ReadKeyword() != K_LIGHTMAP)
        return OLK_REPORT("LIGHTMAP expected in %s", FileOf(m_loader));
    if (m_loader.ReadKeyword() != K_VERSION)
        return OLK_REPORT("VERSION expected after LIGHTMAP in %s", FileOf(m_loader));
    // The version number is read to move past it; nothing below depends on its value.
    m_loader.ReadInt();
    // Reset because ReadTextureBlock only ever raises it, and a count from earlier data would
    // survive.
    m_data.lightListCount = 0;
    for (;;) {
        switch (m_loader.ReadKeyword()) {
        case K_PROFILE:
            if (ReadProfile() != 0)
                return -1;
            break;
        case K_NTEX_ID: m_textureIdCount = m_loader.ReadInt(); break;
        case K_USIZE: m_data.textureWidth = m_loader.ReadInt(); break;
        case K_VSIZE: m_data.textureHeight = m_loader.ReadInt(); break;
        case K_COLORED: m_data.colorMode = m_loader.ReadInt(); break;
        case K_SUPERSAMPLE:
        case K_MULTISAMPLE: m_data.supersample = m_loader.ReadInt(); break;
        case K_MESH_COUNT: {
            const int count = m_loader.ReadInt();
            // The check comes before assign, so the number of records is limited by the input
            // left. Records without a MESH block of their own keep texture index -1.
            if (!CountFits(m_loader, count, 1))
                return OLK_REPORT("bad MESH_COUNT %d in %s", count, FileOf(m_loader));
            m_data.meshes.assign(size_t(count), LightMapFileMesh());
            m_recordCounter = 0;
            break;
        }
        case K_MESH:
            if (ReadMesh() != 0)
                return -1;
            break;
        // Any one of the four noise keywords turns noise on; settings that are missing keep the
        // value already in data.
        case K_NOISE_SEED: m_data.noiseSeed = m_loader.ReadInt(); m_data.hasNoise = true; break;
        case K_NOISE_AMPLITUDE: m_data.noiseAmplitude = m_loader.ReadFloat(); m_data.hasNoise = true; break;
        case K_NOISE_LOFREQ: m_data.noiseLowFrequency = m_loader.ReadFloat(); m_data.hasNoise = true; break;
        case K_NOISE_HIFREQ: m_data.noiseHighFrequency = m_loader.ReadFloat(); m_data.hasNoise = true; break;
        case K_TEX_COUNT:
            if (ReadTextureList() != 0)
                return -1;
            break;
        case K_LMAP_TEXTURE:
            if (ReadTextureBlock() != 0)
                return -1;
            break;
        case K_LMAP_AMBIENT:
            // COLORED must have been read by now, as the mode decides whether one value or three
            // follow. With three, grey is their integer mean: 30, 60 and 91 give 181 / 3 = 60.
            if (m_data.colorMode == 1) {
                m_data.ambientGrey = uint8_t(std::clamp(m_loader.ReadInt(), 0, 255));
            } else {
                m_data.ambientRed = uint8_t(std::clamp(m_loader.ReadInt(), 0, 255));
                m_data.ambientGreen = uint8_t(std::clamp(m_loader.ReadInt(), 0, 255));
                m_data.ambientBlue = uint8_t(std::clamp(m_loader.ReadInt(), 0, 255));
                m_data.ambientGrey = uint8_t((m_data.ambientRed + m_data.ambientGreen + m_data.ambientBlue) / 3);
            }
            break;
        case K_END_OF_LIGHTMAP:
            // A record may only name a texture that every profile has.
            for (size_t r = 0; r < m_data.meshes.size(); ++r) {
                for (const LightMapFileProfile& profile : m_data.profiles) {
                    // The size is cast to a signed type so that -1, a record without a texture,
                    // passes; as an unsigned number it would exceed every size.
                    if (m_data.meshes[r].textureIndex >= int32_t(profile.textureIds.size()))
                        return OLK_REPORT("record %d names texture %d beyond the %d of profile \"%s\" in %s", int(r),
                                          m_data.meshes[r].textureIndex, int(profile.textureIds.size()),
                                          profile.name.c_str(), FileOf(m_loader));
                }
            }
            return 0;
        default:
            return Unexpected("LIGHTMAP");
        }
    }
}

} // namespace

// Also returns -1 when the profile itself holds -1, so callers need just one test for a missing
// texture.
int32_t LightMapFileData::TextureIdOf(const LightMapFileMesh& mesh) const
{
    if (mesh.textureIndex < 0 || currentProfile < 0 || currentProfile >= int32_t(profiles.size()))
        return -1;
    const std::vector<int32_t>& ids = profiles[size_t(currentProfile)].textureIds;
    return mesh.textureIndex < int32_t(ids.size()) ? ids[size_t(mesh.textureIndex)] : -1;
}

int SaveLightMapBlock(MDSOutStream& out, const LightMapFileData& data, const LightMapTextureStore& textures)
{
    out.SetKeywordTable(LightMapKeywords());
    out.WriteKeywordLine(K_LIGHTMAP);
    out.WriteKeywordInt(K_VERSION, LIGHTMAP_FILE_VERSION);
    out.WriteKeywordInt(K_MESH_COUNT, int(data.meshes.size()));
    for (const LightMapFileMesh& mesh : data.meshes)
        WriteMesh(out, mesh);
    // A single count serves every PROFILE when read back, so all profiles must list the same
    // number of ids.
    if (!data.profiles.empty())
        out.WriteKeywordInt(K_NTEX_ID, int(data.profiles.front().textureIds.size()));
    int textureTotal = 0;
    for (const LightMapFileProfile& profile : data.profiles) {
        out.WriteKeywordString(K_PROFILE, profile.name.c_str());
        // An empty profile gets no TEX_ID line; ReadProfile accepts END_OF_PROFILE straight after
        // the name.
        if (!profile.textureIds.empty()) {
            out.WriteKeyword(K_TEX_ID);
            out.WriteInts(profile.textureIds.data(), int(profile.textureIds.size()));
            out.NewLine();
        }
        out.WriteKeywordLine(K_END_OF_PROFILE);
        textureTotal += int(profile.textureIds.size());
    }
    out.WriteKeywordInt(K_USIZE, data.textureWidth);
    out.WriteKeywordInt(K_VSIZE, data.textureHeight);
    out.WriteKeywordInt(K_COLORED, data.colorMode);
    // 3 is the constructed value and is left out, since a read into fresh data keeps it.
    if (data.supersample != 3)
        out.WriteKeywordInt(K_SUPERSAMPLE, data.supersample);
    if (data.hasNoise) {
        out.WriteKeywordInt(K_NOISE_SEED, data.noiseSeed);
        out.WriteKeywordFloat(K_NOISE_AMPLITUDE, data.noiseAmplitude);
        out.WriteKeywordFloat(K_NOISE_LOFREQ, data.noiseLowFrequency);
        out.WriteKeywordFloat(K_NOISE_HIFREQ, data.noiseHighFrequency);
    }
    // The total counts an id once for each profile that lists it, exactly as the loops below write
    // the entries; the reader takes that many and no more.
    out.WriteKeywordInt(K_TEX_COUNT, textureTotal);
    for (const LightMapFileProfile& profile : data.profiles) {
        for (int32_t id : profile.textureIds) {
            int32_t width = data.textureWidth, height = data.textureHeight;
            textures.GetSize(id, width, height);
            // Just the sides that differ are written. With 256x256 pages and a last page of
            // 256x128, the last entry gets only TEXTURE_HEIGHT 128.
            if (width != data.textureWidth)
                out.WriteKeywordInt(K_TEXTURE_WIDTH, width);
            if (height != data.textureHeight)
                out.WriteKeywordInt(K_TEXTURE_HEIGHT, height);
            out.WriteKeywordInt(K_TEXTURE_ID, id);
        }
    }
    if (data.colorMode == 1) {
        out.WriteKeywordInt(K_LMAP_AMBIENT, data.ambientGrey);
    } else {
        out.WriteKeyword3Ints(K_LMAP_AMBIENT, data.ambientRed, data.ambientGreen, data.ambientBlue);
    }
    int lastTexture = -1;
    for (size_t r = 0; r < data.meshes.size(); ++r) {
        // Starting at -1 makes this skip records without a texture. A record that repeats the
        // texture just written is skipped as well, because the reader copies the layers to it.
        if (data.meshes[r].textureIndex <= lastTexture)
            continue;
        lastTexture = data.meshes[r].textureIndex;
        WriteTextureBlock(out, data, int(r));
    }
    out.WriteKeywordLine(K_END_OF_LIGHTMAP);
    return 0;
}

// The keyword table has to be set before the first ReadKeyword. On failure data is not rolled
// back, so a caller that needs the old contents must read into a separate object.
int LoadLightMapBlock(Loader& loader, LightMapFileData& data, LightMapTextureStore& textures)
{
    olk::CAssertReturnScope scope;
    loader.SetKeywordTable(LightMapKeywords());
    BlockReader reader(loader, data, textures);
    return reader.Read();
}
