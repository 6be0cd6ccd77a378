/*
 * Reads and writes the text form of a material list. Reading goes from the list loop to one
 * material at a time, which gathers the words of a block into a Material, hands it to
 * CreateMaterial and records the resulting id in m_loadedIds. Writing goes the other way: it
 * renumbers the caller's ids into list positions and prints the entry behind each distinct id.
 * Both directions share two keyword tables, and the code that switches to the factor table, or
 * hands the stream to another reader or writer, must put the list table back before the next list
 * word.
 */
#include "libvorrel/render/materials/MaterialManager.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/materials/MaterialTextures.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/RenderLog.h"
#include "libvorrel/render/images/TextureDesc.h"

#include <algorithm>

namespace mt = material_textures;

namespace {
// The values are the ids in ListKeywords and must stay in step with it. Several runs are used as
// ranges, so their order matters too: BM_NONE to BM_MULTIPLY, FUNC_ADD to MAX and NEVER to
// NOTEQUAL are turned into an index by subtracting the first of the run.
enum ListKeyword
{
    LK_MATERIAL = 1, LK_END_OF_MATERIAL_LIST, LK_END_OF_MATERIAL, LK_AMBIENT_COLOR, LK_DIFFUSE_COLOR,
    LK_SPECULAR_COLOR, LK_SELF_ILLUM_COLOR, LK_SPECULAR_LEVEL, LK_TWO_SIDED, LK_TEXTURE, LK_BLENDMODE,
    LK_BM_NONE, LK_BM_DEFAULT, LK_BM_CUSTOM, LK_BM_SCREEN, LK_BM_MULTIPLY, LK_BLEND_PARAMS_BEGIN,
    LK_BLENDEQUATION, LK_FUNC_ADD, LK_FUNC_SUBTRACT, LK_FUNC_REVERSE_SUBTRACT, LK_MIN, LK_MAX, LK_SRCRGB,
    LK_DSTRGB, LK_SRCALPHA, LK_DSTALPHA, LK_BLENDCOLOR, LK_BLEND_PARAMS_END, LK_ALPHATEST, LK_ALPHAFUNC,
    LK_NEVER, LK_ALWAYS, LK_LESS, LK_LEQUAL, LK_EQUAL, LK_GEQUAL, LK_GREATER, LK_NOTEQUAL, LK_ALPHAREF,
    LK_PROGRAM, LK_FIXED_PASS, LK_STARTS_AT, LK_REQUIRES_COLOR, LK_REQUIRED_TEXCOORDS, LK_LIGHTMAP
};

// One table built on first use and shared by reading and writing. It is returned by non-const
// reference because that is how the loader and the stream are given it.
KeywordTable& ListKeywords()
{
    static KeywordTable table{
        {1, "MATERIAL"}, {2, "END_OF_MATERIAL_LIST"}, {3, "END_OF_MATERIAL"}, {4, "AMBIENT_COLOR"},
        {5, "DIFFUSE_COLOR"}, {6, "SPECULAR_COLOR"}, {7, "SELF_ILLUM_COLOR"}, {8, "SPECULAR_LEVEL"},
        {9, "TWO_SIDED"}, {10, "TEXTURE"}, {11, "BLENDMODE"}, {12, "BM_NONE"}, {13, "BM_DEFAULT"},
        {14, "BM_CUSTOM"}, {15, "BM_SCREEN"}, {16, "BM_MULTIPLY"}, {17, "BLEND_PARAMS_BEGIN"},
        {18, "BLENDEQUATION"}, {19, "FUNC_ADD"}, {20, "FUNC_SUBTRACT"}, {21, "FUNC_REVERSE_SUBTRACT"},
        {22, "MIN"}, {23, "MAX"}, {24, "SRCRGB"}, {25, "DSTRGB"}, {26, "SRCALPHA"}, {27, "DSTALPHA"},
        {28, "BLENDCOLOR"}, {29, "BLEND_PARAMS_END"}, {30, "ALPHATEST"}, {31, "ALPHAFUNC"}, {32, "NEVER"},
        {33, "ALWAYS"}, {34, "LESS"}, {35, "LEQUAL"}, {36, "EQUAL"}, {37, "GEQUAL"}, {38, "GREATER"},
        {39, "NOTEQUAL"}, {40, "ALPHAREF"}, {41, "PROGRAM"}, {42, "FIXED_PASS"}, {43, "STARTS_AT"},
        {44, "REQUIRES_COLOR"}, {45, "REQUIRED_TEXCOORDS"}, {46, "LIGHTMAP"}};
    return table;
}

// Kept apart from the list words because its ids overlap them: 1 is ZERO here but MATERIAL in the
// list table. A factor id therefore means something only while this table is the one set.
KeywordTable& FactorKeywords()
{
    static KeywordTable table{
        {1, "ZERO"}, {2, "ONE"}, {3, "SRC_COLOR"}, {4, "ONE_MINUS_SRC_COLOR"}, {5, "DST_COLOR"},
        {6, "ONE_MINUS_DST_COLOR"}, {7, "SRC_ALPHA"}, {8, "ONE_MINUS_SRC_ALPHA"}, {9, "DST_ALPHA"},
        {10, "ONE_MINUS_DST_ALPHA"}, {11, "CONSTANT_COLOR"}, {12, "ONE_MINUS_CONSTANT_COLOR"},
        {13, "CONSTANT_ALPHA"}, {14, "ONE_MINUS_CONSTANT_ALPHA"}, {15, "SRC_ALPHA_SATURATE"}};
    return table;
}

// GL values of the factor keywords 1 to 15.
constexpr int32_t FACTORS[] = {0, 0, 1, 0x0300, 0x0301, 0x0306, 0x0307, 0x0302, 0x0303, 0x0304, 0x0305,
                               0x8001, 0x8002, 0x8003, 0x8004, 0x0308};

// GL values of NEVER ... NOTEQUAL (keywords 32 to 39).
constexpr int32_t ALPHA_FUNCS[] = {0x0200, 0x0207, 0x0201, 0x0203, 0x0202, 0x0206, 0x0204, 0x0205};

// GL values of FUNC_ADD ... MAX (keywords 19 to 23).
constexpr int32_t EQUATIONS[] = {0x8006, 0x800A, 0x800B, 0x8007, 0x8008};

// Turns a GL factor back into its keyword id, or -1 when no keyword has that value. The search
// starts at 1 because slot 0 is a filler that also holds 0; GL's ZERO must come out as keyword 1.
// For example 0x0302 is found at 7, SRC_ALPHA.
int FactorKeyword(int32_t value)
{
    for (int id = 1; id <= 15; ++id)
        if (FACTORS[id] == value)
            return id;
    return -1;
}

// Expects the list table to be set on entry and sets it again on exit. A word that is not a factor
// leaves the caller's value as it was, so the default of BlendParams stays.
void ReadFactor(Loader& loader, int32_t& factor)
{
    loader.SetKeywordTable(FactorKeywords());
    const int id = loader.ReadKeyword();
    if (id >= 1 && id <= 15)
        factor = FACTORS[id];
    loader.SetKeywordTable(ListKeywords());
}

bool AtEnd(Loader& loader)
{
    // Eof alone is not enough, since the last word may reach the end of the input while it still
    // has to be handled. The token buffer must be empty as well.
    return loader.Eof() && loader.TokenBuffer()[0] == 0;
}
}

// Returns 0 once END_OF_MATERIAL_LIST is read and -1 on a foreign word or a material that fails.
// After a failure the materials read before it remain created, and their ids remain in
// m_loadedIds.
int MaterialManager::ReadList(Loader& loader)
{
    TexAnimRefScope scope(m_animations);
    // The ids describe the latest list read, so those of an earlier call are dropped here without
    // being released.
    m_loadedIds.clear();
    loader.SetKeywordTable(ListKeywords());
    bool first = true;
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == LK_END_OF_MATERIAL_LIST)
            return 0;
        if (keyword != LK_MATERIAL) {
            RENDER_LOG("material list %s: \"%s\" where %s was expected", loader.FileName(), loader.TokenBuffer(),
                       first ? "MATERIAL or END_OF_MATERIAL_LIST" : "MATERIAL or END_OF_MATERIAL_LIST after a material");
            return -1;
        }
        first = false;
        // The MATERIAL word is already consumed at this point; ReadMaterial goes on from the
        // position number and reads up to and including END_OF_MATERIAL.
        if (ReadMaterial(loader) != 0)
            return -1;
    }
}

// Fills a local Material and creates the real one only at END_OF_MATERIAL, so a failure on the way
// leaves no half-read material behind. The words may come in any order, and what the text does not
// mention keeps the value that Reset gave it.
int MaterialManager::ReadMaterial(Loader& loader)
{
    Material material(GetTextureManager());
    material.Reset(GetTextureManager());
    // The number is read to move past it but is not checked; a material's place follows from the
    // order of reading.
    loader.ReadInt();   // the position in the list
    const char* name = loader.ReadToken();
    material.name = name ? name : "";
    // Logs the file, the material and the current token, and returns -1 so that callers can write
    // return fail(...).
    auto fail = [&](const char* reason) {
        RENDER_LOG("material list %s, material \"%s\": %s (\"%s\")", loader.FileName(), material.name.c_str(), reason,
                   loader.TokenBuffer());
        return -1;
    };
    for (;;) {
        const int keyword = loader.ReadKeyword();
        switch (keyword) {
        case LK_AMBIENT_COLOR:
        case LK_DIFFUSE_COLOR:
        case LK_SPECULAR_COLOR:
        case LK_SELF_ILLUM_COLOR: {
            // The colours and the specular level are accepted and dropped. Their numbers must
            // still be read, or the next ReadKeyword would meet a number and end the material as
            // an unexpected word.
            float ignored[3];
            loader.ReadFloats(ignored, 3);
            break;
        }
        case LK_SPECULAR_LEVEL:
            loader.ReadFloat();
            break;
        case LK_TWO_SIDED:
            material.twoSided = 1;
            break;
        case LK_TEXTURE: {
            const int stage = loader.ReadInt();
            // The stage is checked before Stage(stage) is used as an index, and the count is
            // checked so that no more than MAX_STAGES TEXTURE blocks are taken.
            if (stage < 0 || stage >= Material::MAX_STAGES || material.stageCount >= Material::MAX_STAGES)
                return fail("texture stage outside 0 to 15");
            const int result = material.Stage(stage).Read(&loader, mt::MaxAnisotropy(m_animations));
            // The description reader works on the same loader, so the list table is set again
            // before the result is looked at; both the success and the failure path leave with it
            // in place.
            loader.SetKeywordTable(ListKeywords());
            ++material.stageCount;
            if (result != 0)
                return fail("texture description not read");
            break;
        }
        case LK_BLENDMODE: {
            const int mode = loader.ReadKeyword();
            // The stored mode is the distance from BM_NONE: BM_CUSTOM is keyword 14 and gives 14 -
            // 12 = 2. Another word leaves the mode unchanged.
            if (mode >= LK_BM_NONE && mode <= LK_BM_MULTIPLY)
                material.blendMode = mode - LK_BM_NONE;
            break;
        }
        case LK_BLEND_PARAMS_BEGIN: {
            // Collected in an object of its own and moved into the material at BLEND_PARAMS_END;
            // if the input ends first, the unfinished parameters go away with the pointer.
            auto blend = std::make_unique<BlendParams>();
            for (bool open = true; open;) {
                const int inner = loader.ReadKeyword();
                switch (inner) {
                case LK_BLENDEQUATION: {
                    const int equation = loader.ReadKeyword();
                    // FUNC_REVERSE_SUBTRACT is keyword 21, so the index is 21 - 19 = 2 and the
                    // value 0x800B.
                    if (equation >= LK_FUNC_ADD && equation <= LK_MAX)
                        blend->equation = EQUATIONS[equation - LK_FUNC_ADD];
                    break;
                }
                case LK_SRCRGB: ReadFactor(loader, blend->sourceRGB); break;
                case LK_DSTRGB: ReadFactor(loader, blend->destinationRGB); break;
                case LK_SRCALPHA: ReadFactor(loader, blend->sourceAlpha); break;
                case LK_DSTALPHA: ReadFactor(loader, blend->destinationAlpha); break;
                case LK_BLENDCOLOR: loader.ReadFloats(blend->colour, 4); break;
                case LK_BLEND_PARAMS_END: open = false; break;
                case -1:
                    // Unknown words inside the block are skipped, but at the end of the input
                    // ReadKeyword would yield nothing new and the loop would not finish, so that
                    // case is told apart here.
                    if (AtEnd(loader))
                        return fail("the input ends inside BLEND_PARAMS_BEGIN");
                    break;
                default:
                    break;
                }
            }
            material.blendParams = std::move(blend);
            break;
        }
        case LK_ALPHATEST:
            material.alphaTest = loader.ReadInt() != 0;
            break;
        case LK_ALPHAFUNC: {
            const int function = loader.ReadKeyword();
            // GEQUAL is keyword 37, which gives index 5 and the GL value 0x0206. A word outside
            // the run keeps the default function.
            if (function >= LK_NEVER && function <= LK_NOTEQUAL)
                material.alphaFunc = ALPHA_FUNCS[function - LK_NEVER];
            break;
        }
        case LK_ALPHAREF:
            material.alphaRef = loader.ReadFloat();
            break;
        case LK_PROGRAM:
            if (m_programs)
                m_programs->ReadMaterialEffects(loader, material.parameters, material.enabledEffects,
                                                material.disabledEffects);
            // ReadMaterialEffects parses its own words from the loader, so the list table is set
            // again before the loop continues.
            loader.SetKeywordTable(ListKeywords());
            break;
        case LK_FIXED_PASS: {
            // The pass number is read and dropped; the start values are kept in the order in which
            // they appear.
            loader.ReadInt();
            if (loader.ReadKeyword() != LK_STARTS_AT)
                return fail("FIXED_PASS without STARTS_AT");
            material.fixedPasses.push_back(loader.ReadInt());
            break;
        }
        case LK_REQUIRES_COLOR:
            // Sets both low bits. WriteMaterial writes the word back when either of them is set.
            material.flags = 3;
            break;
        case LK_REQUIRED_TEXCOORDS: {
            const int count = loader.ReadInt();
            if (count < 0 || count > Material::MAX_STAGES)
                return fail("REQUIRED_TEXCOORDS count outside 0 to 16");
            // The vector gets its full size first because ReadInts writes straight into its
            // storage. The check above keeps a negative count from becoming a huge size_t.
            material.texCoordSets.assign(size_t(count), 0);
            loader.ReadInts(material.texCoordSets.data(), count);
            break;
        }
        case LK_LIGHTMAP:
            material.lightmapStage = loader.ReadInt();
            break;
        case LK_END_OF_MATERIAL: {
            // A material with one texture and no enabled effects gets the diffuseMap effect, with
            // its diffuseTex sampler pointing at texture unit 0. If no such effect is registered,
            // GetEffectId gives -1 and the material stays without effects.
            if (material.stageCount == 1 && material.enabledEffects.empty() && m_programs) {
                const int diffuse = m_programs->GetEffectId("diffuseMap");
                if (diffuse >= 0) {
                    material.AddEffect(diffuse);
                    const int32_t stage = 0;
                    material.SetParameter("diffuseTex", PS_VALUE, PT_SAMPLER_2D, 1, &stage);
                }
            }
            const int id = CreateMaterial(material, false);
            if (id < 0)
                return fail("no room for the material");
            m_loadedIds.push_back(id);
            return 0;
        }
        default:
            // An unknown word is an error at this level, unlike inside the blend parameters, where
            // it is skipped.
            return fail(AtEnd(loader) ? "the input ends inside the material" : "unexpected word");
        }
    }
}

// Changes ids in place from material ids to list positions, and gives materials used more than
// once a single block. With valid ids, {7, 3, 7} becomes {0, 1, 0} and two materials are written,
// 7 and then 3. Id 0 and ids without an entry become -1.
int MaterialManager::WriteList(MDSOutStream& stream, std::vector<int>& ids)
{
    TexAnimRefScope scope(m_animations);
    std::vector<int> distinct;
    for (int& id : ids) {
        if (id == 0 || !Lookup(id)) {
            id = -1;
            continue;
        }
        const auto at = std::find(distinct.begin(), distinct.end(), id);
        // Taken before push_back, which may move the storage and make the iterator invalid. For an
        // id not seen before, it equals the old size, which is just where push_back puts it.
        const int position = int(at - distinct.begin());
        if (at == distinct.end())
            distinct.push_back(id);
        id = position;
    }
    stream.SetKeywordTable(ListKeywords());
    stream.IncIndent();
    // Lookup was already found non-null for these ids in the loop above, so its result is
    // dereferenced without another test.
    for (size_t position = 0; position < distinct.size(); ++position)
        WriteMaterial(stream, *Lookup(distinct[position]), int(position));
    stream.DecIndent();
    stream.WriteKeywordLine(LK_END_OF_MATERIAL_LIST);
    return 0;
}

// Prints one entry in the words ReadMaterial understands. The list table must be set on entry and
// is set again after each part that may switch it.
void MaterialManager::WriteMaterial(MDSOutStream& stream, const MaterialEntry& entry, int position)
{
    stream.WriteKeyword(LK_MATERIAL);
    stream.WriteInt(position);
    stream.WriteString(entry.name.c_str());
    stream.NewLine();
    stream.IncIndent();
    for (size_t k = 0; k < entry.fixedPasses.size(); ++k) {
        stream.WriteKeyword(LK_FIXED_PASS);
        stream.WriteInt(int(k));
        stream.WriteKeyword(LK_STARTS_AT);
        stream.WriteInt(entry.fixedPasses[k]);
        stream.NewLine();
    }
    if (entry.twoSided == 1)
        stream.WriteKeywordLine(LK_TWO_SIDED);
    if (entry.flags & 3)
        stream.WriteKeywordLine(LK_REQUIRES_COLOR);
    if (!entry.texCoordSets.empty()) {
        stream.WriteKeyword(LK_REQUIRED_TEXCOORDS);
        stream.WriteInt(int(entry.texCoordSets.size()));
        stream.WriteInts(entry.texCoordSets.data(), int(entry.texCoordSets.size()));
        stream.NewLine();
    }
    // -1 stands for no lightmap stage, and the word is then left out.
    if (entry.lightmapStage != -1)
        stream.WriteKeywordInt(LK_LIGHTMAP, entry.lightmapStage);
    const int maxAnisotropy = mt::MaxAnisotropy(m_animations);
    // Bounded by the count and by the vector's size, so a count larger than the vector does not
    // index past its end.
    for (int k = 0; k < entry.textureCount && k < int(entry.textures.size()); ++k) {
        TextureDesc description;
        // Reset comes first because CopyDescription leaves its target alone when the handle has no
        // animation. Such a stage is then written with the defaults and the stages after it keep
        // their numbers.
        description.Reset(GetTextureManager());
        mt::CopyDescription(entry.textures[size_t(k)], description);
        stream.WriteKeyword(LK_TEXTURE);
        description.Write(&stream, k, maxAnisotropy);
        stream.SetKeywordTable(ListKeywords());
    }
    stream.WriteKeyword(LK_BLENDMODE);
    // Reverses the subtraction in ReadMaterial: mode 4 becomes 12 + 4 = 16, BM_MULTIPLY. The clamp
    // keeps an odd mode from naming a keyword outside the blend modes.
    stream.WriteKeyword(LK_BM_NONE + std::clamp(entry.blendMode, 0, 4));
    stream.NewLine();
    if (entry.blendMode == BM_CUSTOM) {
        // A custom mode without stored parameters is written with the defaults of BlendParams, so
        // the block is there whenever the mode is custom.
        const BlendParams blend = entry.blendParams ? *entry.blendParams : BlendParams();
        stream.WriteKeywordLine(LK_BLEND_PARAMS_BEGIN);
        stream.IncIndent();
        stream.WriteKeyword(LK_BLENDEQUATION);
        // The position in EQUATIONS gives the keyword: 0x800A matches at i = 1 and is written as
        // keyword 20, FUNC_SUBTRACT.
        for (int i = 0; i < 5; ++i)
            if (EQUATIONS[i] == blend.equation)
                stream.WriteKeyword(LK_FUNC_ADD + i);
        stream.NewLine();
        const std::pair<int, int32_t> factors[] = {{LK_SRCRGB, blend.sourceRGB}, {LK_DSTRGB, blend.destinationRGB},
                                                   {LK_SRCALPHA, blend.sourceAlpha},
                                                   {LK_DSTALPHA, blend.destinationAlpha}};
        for (const auto& [keyword, value] : factors) {
            stream.WriteKeyword(keyword);
            const int factor = FactorKeyword(value);
            if (factor > 0) {
                // The factor table is set for this one word, because the same id in the list table
                // would print a different word.
                stream.SetKeywordTable(FactorKeywords());
                stream.WriteKeyword(factor);
                stream.SetKeywordTable(ListKeywords());
            }
            stream.NewLine();
        }
        stream.WriteKeyword(LK_BLENDCOLOR);
        stream.WriteFloats(blend.colour, 4);
        stream.NewLine();
        stream.DecIndent();
        stream.WriteKeywordLine(LK_BLEND_PARAMS_END);
    }
    stream.WriteKeywordInt(LK_ALPHATEST, entry.alphaTest ? 1 : 0);
    // With the test off, the function and the reference value are left out, and reading the list
    // back gives them their defaults.
    if (entry.alphaTest) {
        stream.WriteKeyword(LK_ALPHAFUNC);
        for (int i = 0; i < 8; ++i)
            if (ALPHA_FUNCS[i] == entry.alphaFunc)
                stream.WriteKeyword(LK_NEVER + i);
        stream.NewLine();
        stream.WriteKeywordFloat(LK_ALPHAREF, entry.alphaRef);
    }
    // -1 means that the material has no program combination, so there are no effects to write.
    if (entry.combination != -1 && m_programs) {
        stream.WriteKeywordLine(LK_PROGRAM);
        m_programs->WriteMaterialEffects(stream, entry.effects, entry.textures);
        stream.SetKeywordTable(ListKeywords());
    }
    stream.DecIndent();
    stream.WriteKeywordLine(LK_END_OF_MATERIAL);
}
