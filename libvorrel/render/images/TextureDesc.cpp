/*
 * Describes one texture stage (sampler, environment, combiner, coordinate generation, matrix and
 * image source) and compares, hashes, reads and writes such descriptions. Reset sets the defaults,
 * Read changes them word by word from a text block, and Write puts out a block in the same
 * vocabulary. Both share one keyword table and do arithmetic on the order of the keyword enum. Key
 * condenses a description into 32 bits, while Equals compares the fields themselves. The optional
 * parts are owned through unique pointers, so copying goes through Assign, which duplicates them.
 */
#include "libvorrel/render/images/TextureDesc.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "olk/TextUtils.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

// The defaults multiply the stage's texture by the result of the previous stage; the third source
// only matters to functions with three arguments, such as interpolation. Read starts each combine
// block from these values, and Write falls back on them for values that have no keyword.
TexCombiner::TexCombiner()
    : combineRgb(GL_MODULATE), combineAlpha(GL_MODULATE),
      sourceRgb{GL_TEXTURE, GL_PREVIOUS_ARB, GL_CONSTANT_ARB},
      sourceAlpha{GL_TEXTURE, GL_PREVIOUS_ARB, GL_CONSTANT_ARB},
      operandRgb{GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA},
      operandAlpha{GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA}
{
}

bool TexCombiner::operator==(const TexCombiner& other) const
{
    // The arrays hold integers, so comparing bytes is comparing values; the float scales are
    // compared as numbers.
    return combineRgb == other.combineRgb && combineAlpha == other.combineAlpha &&
           std::memcmp(sourceRgb, other.sourceRgb, sizeof(sourceRgb)) == 0 &&
           std::memcmp(sourceAlpha, other.sourceAlpha, sizeof(sourceAlpha)) == 0 &&
           std::memcmp(operandRgb, other.operandRgb, sizeof(operandRgb)) == 0 &&
           std::memcmp(operandAlpha, other.operandAlpha, sizeof(operandAlpha)) == 0 &&
           scaleRgb == other.scaleRgb && scaleAlpha == other.scaleAlpha;
}

TextureDesc::TextureDesc()
{
    // With no manager to ask, the built-in defaults of Reset apply.
    Reset(nullptr);
}

TextureDesc::TextureDesc(const TextureManager* textures)
{
    Reset(textures);
}

TextureDesc::TextureDesc(const TextureDesc& other)
{
    // Assign sets the same members as Reset does, so no Reset is needed before it.
    Assign(other);
}

TextureDesc& TextureDesc::operator=(const TextureDesc& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

TextureDesc::~TextureDesc() = default;

// Brings every member that Assign copies back to its default and frees the owned parts. Sampler,
// keep mode and mipmapping come from the manager when there is one, so its defaults must be set
// before descriptions are reset from it.
void TextureDesc::Reset(const TextureManager* textures)
{
    if (textures) {
        sampler = textures->GetDefaultSampler();
        keepMode = textures->GetDefaultKeepMode();
        mipmaps = textures->GetDefaultMipmaps();
    } else {
        sampler = TextureSampler{};
        // 1 is the value that the word IMMUTABLE reads as.
        keepMode = 1;
        mipmaps = true;
    }
    std::fill(envColour, envColour + 4, 0.0f);
    textureFormat = 0;
    envMode = MODULATE;
    combiner.reset();
    fileName.clear();
    image.reset();
    for (int i = 0; i < 4; ++i) {
        genMode[i] = GEN_NONE;
        genPlane[i].reset();
    }
    cubeMap = false;
    matrix.reset();
    noScale = false;
    offScreen = false;
    offScreenWindow = nullptr;
    offScreenBuffer = 0;
}

// Makes this an independent copy: combiner, image, planes and matrix are duplicated, and a part
// that the other lacks is freed here. The off-screen window is copied as a reference, so both
// descriptions then name the same window.
void TextureDesc::Assign(const TextureDesc& other)
{
    if (this == &other)
        return;
    sampler = other.sampler;
    keepMode = other.keepMode;
    std::copy(other.envColour, other.envColour + 4, envColour);
    textureFormat = other.textureFormat;
    envMode = other.envMode;
    combiner = other.combiner ? std::make_unique<TexCombiner>(*other.combiner) : nullptr;
    mipmaps = other.mipmaps;
    fileName = other.fileName;
    // The copy is a plain RawImageBase, even when the source points to a derived class.
    image = other.image ? std::make_unique<RawImageBase>(*other.image) : nullptr;
    for (int i = 0; i < 4; ++i) {
        genMode[i] = other.genMode[i];
        // Cleared first, so that no old plane survives where the other has none.
        genPlane[i].reset();
        if (other.genPlane[i]) {
            genPlane[i].reset(new float[4]);
            std::copy(other.genPlane[i].get(), other.genPlane[i].get() + 4, genPlane[i].get());
        }
    }
    cubeMap = other.cubeMap;
    matrix = other.matrix ? std::make_unique<Matrix4>(*other.matrix) : nullptr;
    noScale = other.noScale;
    offScreen = other.offScreen;
    offScreenWindow = other.offScreenWindow;
    offScreenBuffer = other.offScreenBuffer;
}

// Compares field by field, with file names matched without regard to case. The raw image takes no
// part. Optional parts must be present in both or absent in both: a missing matrix is not equal to
// an identity matrix.
bool TextureDesc::Equals(const TextureDesc& other) const
{
    if (olk::StrICmp(fileName.c_str(), other.fileName.c_str()) != 0 || !(sampler == other.sampler) ||
        keepMode != other.keepMode || mipmaps != other.mipmaps || envMode != other.envMode)
        return false;
    for (int i = 0; i < 4; ++i)
        if (genMode[i] != other.genMode[i])
            return false;
    // A combiner only has an effect in COMBINE mode, so one left over from an earlier mode does
    // not make two descriptions differ.
    if (envMode == COMBINE && other.envMode == COMBINE) {
        if (bool(combiner) != bool(other.combiner) || (combiner && !(*combiner == *other.combiner)))
            return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (bool(genPlane[i]) != bool(other.genPlane[i]))
            return false;
        // Planes are compared bit by bit, so 0.0 and -0.0 count as different here, while the
        // environment colour below is compared by value.
        if (genPlane[i] && std::memcmp(genPlane[i].get(), other.genPlane[i].get(), 4 * sizeof(float)) != 0)
            return false;
    }
    if (cubeMap != other.cubeMap || textureFormat != other.textureFormat || noScale != other.noScale)
        return false;
    for (int i = 0; i < 4; ++i)
        if (envColour[i] != other.envColour[i])
            return false;
    if (bool(matrix) != bool(other.matrix) || (matrix && !(*matrix == *other.matrix)))
        return false;
    if (offScreen != other.offScreen)
        return false;
    // Window and buffer only count when the stage is off-screen.
    return !offScreen || (offScreenWindow == other.offScreenWindow && offScreenBuffer == other.offScreenBuffer);
}

namespace {

// Float to integer as the stage key wants it: truncation towards zero, low 32 bits kept.
uint32_t Truncate(double value)
{
    // Only NaN differs from itself; it has no integer value and counts as 0.
    if (!(value == value))
        return 0;
    // Just inside the 64-bit range of about 9.22e18, because a cast from beyond that range is
    // undefined. Infinities end here too.
    if (value >= 9.2e18 || value <= -9.2e18)
        return 0;
    // Going through 64 bits makes negative and large sums wrap: -1.0 gives 0xFFFFFFFF and
    // 4294967301.0 gives 5.
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

// Adds weighted fields into a 32-bit number that wraps on overflow. The unsigned arithmetic is
// deliberate in effect: signed overflow would be undefined. Where floats enter, the sum is formed
// in double, which holds 32-bit integers exactly, and then cut back by Truncate. Changing a
// weight, a cast or the order of the truncations changes the resulting keys.
uint32_t TextureDesc::Key() const
{
    // The name's last 20 characters as signed bytes; a position before the start counts as a blank.
    int32_t n = 0;
    // The length is made signed because the loop starts below zero for short names. For "a.tga" i
    // runs from -15 to 4: 15 blanks give 480, the letters 459, so n is 939.
    const int length = static_cast<int>(fileName.size());
    for (int i = length - 20; i < length; ++i)
        n += i < 0 ? 32 : static_cast<int32_t>(static_cast<signed char>(fileName[i]));

    // With magFilter 1, minFilter 5, wrapS, wrapT, keepMode and anisotropy all 1, the bracket is
    // 16 + 160 + 256 + 512 + 1024 + 1 = 1969. wrapR is not part of the key.
    const uint32_t u = (uint32_t(16 * sampler.magFilter + 32 * sampler.minFilter + 256 * sampler.wrapS +
                                 512 * sampler.wrapT + 1024 * keepMode + sampler.anisotropy)) * 2540u + uint32_t(n);
    // Each weight is 255 shifted by one more byte, so components from 0 to 1 spread over the four
    // bytes of the word; red 1 adds 255, green 1 adds 65280.
    uint32_t k = Truncate(double(u) + 255.0 * envColour[0] + 65280.0 * envColour[1] + 16711680.0 * envColour[2] +
                          4278190080.0 * envColour[3]);
    k += uint32_t(textureFormat + 30 * (mipmaps ? 1 : 0) + 5 * envMode) * 7802880u;
    if (combiner) {
        const TexCombiner& c = *combiner;
        // The RGB sum is shifted up by 15 bits against the alpha sum. Within each sum the order of
        // sources and operands is lost, so swapping two sources gives the same key.
        const uint32_t rgb = uint32_t(c.combineRgb + c.sourceRgb[0] + c.sourceRgb[1] + c.sourceRgb[2] + c.operandRgb[0] +
                                      c.operandRgb[1] + c.operandRgb[2]) * 32768u;
        const uint32_t alpha = uint32_t(c.combineAlpha + c.sourceAlpha[0] + c.sourceAlpha[1] + c.sourceAlpha[2] +
                                        c.operandAlpha[0] + c.operandAlpha[1] + c.operandAlpha[2]);
        k += Truncate(double(rgb + alpha) + 65536.0 * c.scaleAlpha + 262144.0 * c.scaleRgb);
    }
    uint32_t g = 0;
    for (int i = 0; i < 4; ++i) {
        if (!genPlane[i])
            continue;
        const float* c = genPlane[i].get();
        // The running value is fed back in and truncated on each round, so g stays within 32 bits
        // however many planes there are.
        g = Truncate(255.0 * c[0] + 65280.0 * c[1] + 16711680.0 * c[2] + 4278190080.0 * c[3] + double(g));
    }
    // The generation modes are read as digits in base 6, so each combination of modes 0 to 5 has
    // its own sum: modes 1 and 2 for S and T with none for R and Q give 1 + 12 = 13.
    const uint32_t h = uint32_t(genMode[0] + 6 * genMode[1] + 36 * genMode[2] + 216 * genMode[3]) * 468172800u + g +
                       (cubeMap ? 1161560064u : 0u);
    if (matrix) {
        const Matrix4& m = *matrix;
        // The nine elements of the upper 3 x 3 part are scaled by 100 so that two decimals survive
        // the truncation; the others count once. An identity matrix adds 300 + 1 = 301, so its key
        // differs from that of a stage with no matrix.
        k = Truncate(100.0 * (double(m[0]) + m[1] + m[2] + m[4] + m[5] + m[6] + m[8] + m[9] + m[10]) + m[3] + m[7] +
                     m[11] + m[12] + m[13] + m[14] + m[15] + double(uint32_t(k + h)));
    } else {
        k += h;
    }
    // Window and buffer are left out, so off-screen stages that differ only in those share a key
    // and need Equals to tell them apart.
    if (offScreen)
        k += 524288u;
    return k;
}

namespace {

// The order matters: Read and Write compute with runs of neighbouring words, namely the S, T, R, Q
// groups, the filter words, the generation modes and the SRC and OP groups. TK_TEX_GEN_S + 2, for
// example, has to be TK_TEX_GEN_R. A word inserted into such a run shifts the results. Counting
// starts at 1, and -1 is what ReadCombiner tests for at the end of the input.
enum TextureKeyword
{
    TK_RAW_IMAGE = 1, TK_FILE_NAME, TK_U_WRAP, TK_U_CLAMP, TK_V_WRAP, TK_V_CLAMP, TK_W_WRAP, TK_W_CLAMP,
    TK_MIN_FILTER, TK_MAG_FILTER, TK_ANISO_LEVEL, TK_TEX_ENV_COLOR, TK_MODE, TK_MIPMAP_OFF, TK_MIPMAP_ON,
    TK_MUTABLE, TK_IMMUTABLE, TK_TEX_GEN_S, TK_TEX_GEN_T, TK_TEX_GEN_R, TK_TEX_GEN_Q, TK_TEX_GEN_S_KOEFS,
    TK_TEX_GEN_T_KOEFS, TK_TEX_GEN_R_KOEFS, TK_TEX_GEN_Q_KOEFS, TK_CUBE_MAP, TK_TEX_MATRIX, TK_TEXFORMAT,
    TK_DONT_SCALE, TK_END_OF_TEXTURE,
    // filter words, in the order of their values
    TK_NEAREST, TK_LINEAR, TK_NEAREST_MIPMAP_NEAREST, TK_LINEAR_MIPMAP_NEAREST, TK_NEAREST_MIPMAP_LINEAR,
    TK_LINEAR_MIPMAP_LINEAR,
    // environment modes and combine functions
    TK_MODULATE, TK_REPLACE, TK_DECAL, TK_BLEND, TK_ADD, TK_COMBINE, TK_ADD_SIGNED, TK_INTERPOLATE,
    TK_SUBTRACT, TK_DOT3_RGB, TK_DOT3_RGBA,
    // generation modes, in the order of their values from 1
    TK_OBJECT_LINEAR, TK_EYE_LINEAR, TK_SPHERE_MAP, TK_REFLECTION_MAP, TK_NORMAL_MAP,
    // texture formats
    TK_DEFAULT, TK_RGB, TK_RGBA, TK_LUMINANCE, TK_ALPHA,
    // the combine block
    TK_COMBINE_PARAMS_BEGIN, TK_COMBINE_PARAMS_END, TK_COMBINE_RGB, TK_COMBINE_ALPHA, TK_SRC0_RGB, TK_SRC1_RGB,
    TK_SRC2_RGB, TK_SRC0_ALPHA, TK_SRC1_ALPHA, TK_SRC2_ALPHA, TK_OP0_RGB, TK_OP1_RGB, TK_OP2_RGB, TK_OP0_ALPHA,
    TK_OP1_ALPHA, TK_OP2_ALPHA, TK_SCALE_RGB, TK_SCALE_ALPHA, TK_TEXTURE, TK_TEXTURE_N, TK_CONSTANT,
    TK_PRIMARY_COLOR, TK_PREVIOUS, TK_SRC_COLOR, TK_ONE_MINUS_SRC_COLOR, TK_SRC_ALPHA, TK_ONE_MINUS_SRC_ALPHA,
};

// One table serves both directions, so a word is written with the spelling it is read by. It is
// built on the first call and lives until the program ends. A new keyword needs an enum entry and
// a row here.
KeywordTable& TextureKeywords()
{
    static KeywordTable table{
        {TK_RAW_IMAGE, "RAW_IMAGE"}, {TK_FILE_NAME, "FILE_NAME"}, {TK_U_WRAP, "U_WRAP"}, {TK_U_CLAMP, "U_CLAMP"},
        {TK_V_WRAP, "V_WRAP"}, {TK_V_CLAMP, "V_CLAMP"}, {TK_W_WRAP, "W_WRAP"}, {TK_W_CLAMP, "W_CLAMP"},
        {TK_MIN_FILTER, "MIN_FILTER"}, {TK_MAG_FILTER, "MAG_FILTER"}, {TK_ANISO_LEVEL, "ANISO_LEVEL"},
        {TK_TEX_ENV_COLOR, "TEX_ENV_COLOR"}, {TK_MODE, "MODE"}, {TK_MIPMAP_OFF, "MIPMAP_OFF"},
        {TK_MIPMAP_ON, "MIPMAP_ON"}, {TK_MUTABLE, "MUTABLE"}, {TK_IMMUTABLE, "IMMUTABLE"},
        {TK_TEX_GEN_S, "TEX_GEN_S"}, {TK_TEX_GEN_T, "TEX_GEN_T"}, {TK_TEX_GEN_R, "TEX_GEN_R"},
        {TK_TEX_GEN_Q, "TEX_GEN_Q"}, {TK_TEX_GEN_S_KOEFS, "TEX_GEN_S_KOEFS"}, {TK_TEX_GEN_T_KOEFS, "TEX_GEN_T_KOEFS"},
        {TK_TEX_GEN_R_KOEFS, "TEX_GEN_R_KOEFS"}, {TK_TEX_GEN_Q_KOEFS, "TEX_GEN_Q_KOEFS"}, {TK_CUBE_MAP, "CUBE_MAP"},
        {TK_TEX_MATRIX, "TEX_MATRIX"}, {TK_TEXFORMAT, "TEXFORMAT"}, {TK_DONT_SCALE, "DONT_SCALE"},
        {TK_END_OF_TEXTURE, "END_OF_TEXTURE"},
        {TK_NEAREST, "NEAREST"}, {TK_LINEAR, "LINEAR"}, {TK_NEAREST_MIPMAP_NEAREST, "NEAREST_MIPMAP_NEAREST"},
        {TK_LINEAR_MIPMAP_NEAREST, "LINEAR_MIPMAP_NEAREST"}, {TK_NEAREST_MIPMAP_LINEAR, "NEAREST_MIPMAP_LINEAR"},
        {TK_LINEAR_MIPMAP_LINEAR, "LINEAR_MIPMAP_LINEAR"},
        {TK_MODULATE, "MODULATE"}, {TK_REPLACE, "REPLACE"}, {TK_DECAL, "DECAL"}, {TK_BLEND, "BLEND"}, {TK_ADD, "ADD"},
        {TK_COMBINE, "COMBINE"}, {TK_ADD_SIGNED, "ADD_SIGNED"}, {TK_INTERPOLATE, "INTERPOLATE"},
        {TK_SUBTRACT, "SUBTRACT"}, {TK_DOT3_RGB, "DOT3_RGB"}, {TK_DOT3_RGBA, "DOT3_RGBA"},
        {TK_OBJECT_LINEAR, "OBJECT_LINEAR"}, {TK_EYE_LINEAR, "EYE_LINEAR"}, {TK_SPHERE_MAP, "SPHERE_MAP"},
        {TK_REFLECTION_MAP, "REFLECTION_MAP"}, {TK_NORMAL_MAP, "NORMAL_MAP"},
        {TK_DEFAULT, "DEFAULT"}, {TK_RGB, "RGB"}, {TK_RGBA, "RGBA"}, {TK_LUMINANCE, "LUMINANCE"}, {TK_ALPHA, "ALPHA"},
        {TK_COMBINE_PARAMS_BEGIN, "COMBINE_PARAMS_BEGIN"}, {TK_COMBINE_PARAMS_END, "COMBINE_PARAMS_END"},
        {TK_COMBINE_RGB, "COMBINE_RGB"}, {TK_COMBINE_ALPHA, "COMBINE_ALPHA"}, {TK_SRC0_RGB, "SRC0_RGB"},
        {TK_SRC1_RGB, "SRC1_RGB"}, {TK_SRC2_RGB, "SRC2_RGB"}, {TK_SRC0_ALPHA, "SRC0_ALPHA"},
        {TK_SRC1_ALPHA, "SRC1_ALPHA"}, {TK_SRC2_ALPHA, "SRC2_ALPHA"}, {TK_OP0_RGB, "OP0_RGB"}, {TK_OP1_RGB, "OP1_RGB"},
        {TK_OP2_RGB, "OP2_RGB"}, {TK_OP0_ALPHA, "OP0_ALPHA"}, {TK_OP1_ALPHA, "OP1_ALPHA"}, {TK_OP2_ALPHA, "OP2_ALPHA"},
        {TK_SCALE_RGB, "SCALE_RGB"}, {TK_SCALE_ALPHA, "SCALE_ALPHA"}, {TK_TEXTURE, "TEXTURE"},
        {TK_TEXTURE_N, "TEXTURE_N"}, {TK_CONSTANT, "CONSTANT"}, {TK_PRIMARY_COLOR, "PRIMARY_COLOR"},
        {TK_PREVIOUS, "PREVIOUS"}, {TK_SRC_COLOR, "SRC_COLOR"}, {TK_ONE_MINUS_SRC_COLOR, "ONE_MINUS_SRC_COLOR"},
        {TK_SRC_ALPHA, "SRC_ALPHA"}, {TK_ONE_MINUS_SRC_ALPHA, "ONE_MINUS_SRC_ALPHA"},
    };
    return table;
}

// A keyword and the value it stands for.
struct WordValue
{
    int keyword;
    int32_t value;
};

// COMBINE is the one mode here that is followed by a parameter block.
constexpr WordValue MODE_WORDS[] = {{TK_REPLACE, TextureDesc::REPLACE}, {TK_MODULATE, TextureDesc::MODULATE},
                                    {TK_DECAL, TextureDesc::DECAL},     {TK_BLEND, TextureDesc::BLEND},
                                    {TK_ADD, TextureDesc::ADD},         {TK_COMBINE, TextureDesc::COMBINE}};
// The value 0 is the default format, which Write leaves out.
constexpr WordValue FORMAT_WORDS[] = {{TK_DEFAULT, 0}, {TK_RGB, 1}, {TK_RGBA, 2}, {TK_ALPHA, 3}, {TK_LUMINANCE, 4}};
// From here on the values are GL constants, kept in the combiner as they are.
constexpr WordValue COMBINE_WORDS[] = {{TK_REPLACE, GL_REPLACE},         {TK_MODULATE, GL_MODULATE},
                                       {TK_ADD, GL_ADD},                 {TK_ADD_SIGNED, GL_ADD_SIGNED_ARB},
                                       {TK_INTERPOLATE, GL_INTERPOLATE_ARB}, {TK_SUBTRACT, GL_SUBTRACT_ARB},
                                       {TK_DOT3_RGB, GL_DOT3_RGB_ARB},   {TK_DOT3_RGBA, GL_DOT3_RGBA_ARB}};
// Numbered texture units have no row; TEXTURE_N with its number is handled separately in
// ReadCombiner and Write.
constexpr WordValue SOURCE_WORDS[] = {{TK_TEXTURE, GL_TEXTURE}, {TK_CONSTANT, GL_CONSTANT_ARB},
                                      {TK_PRIMARY_COLOR, GL_PRIMARY_COLOR_ARB}, {TK_PREVIOUS, GL_PREVIOUS_ARB}};
constexpr WordValue OPERAND_WORDS[] = {{TK_SRC_COLOR, GL_SRC_COLOR}, {TK_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
                                       {TK_SRC_ALPHA, GL_SRC_ALPHA}, {TK_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
// GL names the units GL_TEXTURE0 to GL_TEXTURE31. Reading and writing use the same limit, so a
// unit that is written as a number is also accepted again.
constexpr int MAX_TEXTURE_UNIT = 31;

// Looks up what a keyword stands for. On a miss the value is left untouched, which the callers use
// to keep the earlier setting; only the environment mode treats a miss as an error.
template <size_t N>
bool ValueOfWord(const WordValue (&table)[N], int keyword, int32_t& value)
{
    for (const WordValue& row : table) {
        if (row.keyword == keyword) {
            value = row.value;
            return true;
        }
    }
    return false;
}

// The word of a value; the fallback's word when the value has none, so that what is written reads back.
template <size_t N>
int WordOfValue(const WordValue (&table)[N], int32_t value, int32_t fallback)
{
    for (const WordValue& row : table)
        if (row.value == value)
            return row.keyword;
    // Reached when the value has no word; the first row is the last resort should the fallback
    // have none either.
    for (const WordValue& row : table)
        if (row.value == fallback)
            return row.keyword;
    return table[0].keyword;
}

// Relies on the six filter words standing in the order of their values: 0 gives NEAREST, 5
// LINEAR_MIPMAP_LINEAR. A value out of range is written as LINEAR.
int FilterWord(int32_t value)
{
    return value >= 0 && value <= 5 ? TK_NEAREST + value : TK_LINEAR;
}

void ReadPlane(Loader* loader, std::unique_ptr<float[]>& plane)
{
    // An existing plane is reused, so repeated coefficients overwrite the earlier ones.
    if (!plane)
        plane.reset(new float[4]{0, 0, 0, 0});
    for (int i = 0; i < 4; ++i)
        plane[i] = loader->ReadFloat();
}

// The values after COMBINE_PARAMS_BEGIN up to COMBINE_PARAMS_END; false at the end of the input.
bool ReadCombiner(Loader* loader, TexCombiner& c)
{
    // Reads one source word, with the unit number behind it for TEXTURE_N: "TEXTURE_N 2" becomes
    // GL_TEXTURE0_ARB + 2. The number is consumed even when it is out of range, and the source
    // then keeps its value.
    auto readSource = [loader](int32_t& value) {
        const int word = loader->ReadKeyword();
        if (word == TK_TEXTURE_N) {
            const int unit = loader->ReadInt();
            if (unit >= 0 && unit <= MAX_TEXTURE_UNIT)
                value = GL_TEXTURE0_ARB + unit;
            return;
        }
        ValueOfWord(SOURCE_WORDS, word, value);
    };
    // The entries may come in any order and a repeated one overrides the first; whatever is not
    // mentioned keeps the value the combiner came with.
    for (;;) {
        const int keyword = loader->ReadKeyword();
        switch (keyword) {
        case TK_COMBINE_PARAMS_END: return true;
        case TK_COMBINE_RGB: ValueOfWord(COMBINE_WORDS, loader->ReadKeyword(), c.combineRgb); break;
        case TK_COMBINE_ALPHA: ValueOfWord(COMBINE_WORDS, loader->ReadKeyword(), c.combineAlpha); break;
        case TK_SRC0_RGB: readSource(c.sourceRgb[0]); break;
        case TK_SRC1_RGB: readSource(c.sourceRgb[1]); break;
        case TK_SRC2_RGB: readSource(c.sourceRgb[2]); break;
        case TK_SRC0_ALPHA: readSource(c.sourceAlpha[0]); break;
        case TK_SRC1_ALPHA: readSource(c.sourceAlpha[1]); break;
        case TK_SRC2_ALPHA: readSource(c.sourceAlpha[2]); break;
        case TK_OP0_RGB: ValueOfWord(OPERAND_WORDS, loader->ReadKeyword(), c.operandRgb[0]); break;
        case TK_OP1_RGB: ValueOfWord(OPERAND_WORDS, loader->ReadKeyword(), c.operandRgb[1]); break;
        case TK_OP2_RGB: ValueOfWord(OPERAND_WORDS, loader->ReadKeyword(), c.operandRgb[2]); break;
        case TK_OP0_ALPHA: ValueOfWord(OPERAND_WORDS, loader->ReadKeyword(), c.operandAlpha[0]); break;
        case TK_OP1_ALPHA: ValueOfWord(OPERAND_WORDS, loader->ReadKeyword(), c.operandAlpha[1]); break;
        case TK_OP2_ALPHA: ValueOfWord(OPERAND_WORDS, loader->ReadKeyword(), c.operandAlpha[2]); break;
        case TK_SCALE_RGB: c.scaleRgb = loader->ReadFloat(); break;
        case TK_SCALE_ALPHA: c.scaleAlpha = loader->ReadFloat(); break;
        default:
            // Both conditions are needed: -1 alone can be a word that is not in the table, which
            // is skipped. Without this exit a block that is cut off would loop forever.
            if (keyword == -1 && loader->Eof())
                return false;
            break;   // other words inside the block are skipped
        }
    }
}

} // namespace

// Applies one texture block to the current settings without resetting them, so words that do not
// occur leave their fields alone. It returns 0 only at END_OF_TEXTURE. After -1 the fields read up
// to that point stay changed, so the description is then a mixture of old and new.
int TextureDesc::Read(Loader* loader, int maxAnisotropy)
{
    if (!loader)
        return -1;
    loader->SetKeywordTable(TextureKeywords());
    for (;;) {
        const int keyword = loader->ReadKeyword();
        switch (keyword) {
        case TK_RAW_IMAGE:
            image = std::make_unique<RawImageBase>();
            image->Read(loader);
            // The image reader works on the same loader and may have set its own keywords, so the
            // table is put back before the next word is read.
            loader->SetKeywordTable(TextureKeywords());
            // No keyword stands for 2. A MUTABLE or IMMUTABLE further down still replaces it.
            keepMode = 2;
            break;
        case TK_FILE_NAME: {
            const char* token = loader->ReadToken();
            fileName = token ? token : "";
            break;
        }
        case TK_U_WRAP: sampler.wrapS = 1; break;
        case TK_U_CLAMP: sampler.wrapS = 0; break;
        case TK_V_WRAP: sampler.wrapT = 1; break;
        case TK_V_CLAMP: sampler.wrapT = 0; break;
        case TK_W_WRAP: sampler.wrapR = 1; break;
        case TK_W_CLAMP: sampler.wrapR = 0; break;
        case TK_MIN_FILTER:
        case TK_MAG_FILTER: {
            const int word = loader->ReadKeyword();
            // The distance from TK_NEAREST is the filter value, so LINEAR gives 1; any other word
            // counts as NEAREST.
            const int32_t value = word >= TK_NEAREST && word <= TK_LINEAR_MIPMAP_LINEAR ? word - TK_NEAREST : 0;
            (keyword == TK_MIN_FILTER ? sampler.minFilter : sampler.magFilter) = value;
            break;
        }
        // The number has to be consumed, or the loop would take it for the next keyword.
        case TK_ANISO_LEVEL:
            // The written level is informative only: a stage always gets the highest anisotropy.
            loader->ReadFloat();
            sampler.anisotropy = maxAnisotropy;
            break;
        case TK_TEX_ENV_COLOR:
            for (float& c : envColour)
                c = loader->ReadFloat();
            break;
        case TK_MODE: {
            // An unknown mode ends the read, since it cannot be known whether a parameter block
            // follows.
            if (!ValueOfWord(MODE_WORDS, loader->ReadKeyword(), envMode))
                return -1;
            if (envMode == COMBINE) {
                loader->ReadKeyword();   // COMBINE_PARAMS_BEGIN
                // Read into a fresh object, so that a second COMBINE starts from the defaults and
                // a block that is cut off does not damage the combiner already held.
                auto read = std::make_unique<TexCombiner>();
                if (!ReadCombiner(loader, *read))
                    return -1;
                combiner = std::move(read);
            }
            break;
        }
        case TK_MIPMAP_OFF: mipmaps = false; break;
        case TK_MIPMAP_ON: mipmaps = true; break;
        case TK_MUTABLE: keepMode = 0; break;
        case TK_IMMUTABLE: keepMode = 1; break;
        case TK_TEX_GEN_S:
        case TK_TEX_GEN_T:
        case TK_TEX_GEN_R:
        case TK_TEX_GEN_Q: {
            const int word = loader->ReadKeyword();
            // The range test works because the five mode words are neighbours in the enum.
            if (word < TK_OBJECT_LINEAR || word > TK_NORMAL_MAP)
                return -1;
            // The distance from the first word of each group gives index and value: TEX_GEN_T sets
            // genMode[1].
            genMode[keyword - TK_TEX_GEN_S] = word - TK_OBJECT_LINEAR + GEN_OBJECT_LINEAR;
            break;
        }
        case TK_TEX_GEN_S_KOEFS:
        case TK_TEX_GEN_T_KOEFS:
        case TK_TEX_GEN_R_KOEFS:
        case TK_TEX_GEN_Q_KOEFS:
            // Planes may come before or after their mode; whether they are kept is settled at
            // END_OF_TEXTURE.
            ReadPlane(loader, genPlane[keyword - TK_TEX_GEN_S_KOEFS]);
            break;
        case TK_CUBE_MAP: cubeMap = true; break;
        case TK_TEX_MATRIX: {
            float m[16] = {};
            // The sixteen numbers go into the matrix in the order in which the loader delivers
            // them.
            loader->ReadMatrix(m);
            matrix = std::make_unique<Matrix4>(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10],
                                               m[11], m[12], m[13], m[14], m[15]);
            break;
        }
        case TK_TEXFORMAT:
            // Unlike an unknown mode, an unknown format is passed over and the earlier one stays.
            ValueOfWord(FORMAT_WORDS, loader->ReadKeyword(), textureFormat);
            break;
        case TK_DONT_SCALE: noScale = true; break;
        case TK_END_OF_TEXTURE:
            // Done last because MIPMAP_ON or MIPMAP_OFF may come after the filter lines, and the
            // filter has to fit the final setting.
            sampler.FixFilterForMipmaps(mipmaps);
            for (int i = 0; i < 4; ++i)
                if (genMode[i] != GEN_OBJECT_LINEAR && genMode[i] != GEN_EYE_LINEAR)
                    genPlane[i].reset();
            // Only object and eye linear generation use a plane. The others have been dropped, so
            // that a stray coefficient line does not make two equal stages differ in Equals and
            // Key.
            return 0;
        default:
            return -1;   // an unknown word, a word out of place, or the end of the input
        }
    }
}

// Puts the settings out as a block that ends where Read stops. Values at their built-in default
// are partly left out, so the block should be read into a freshly reset description. The raw image
// and the off-screen settings are not written.
void TextureDesc::Write(MDSOutStream* out, int stageIndex, int maxAnisotropy) const
{
    if (!out)
        return;
    out->SetKeywordTable(TextureKeywords());
    // -1 means no number. Read has no case for a leading stage number, so whoever reads the block
    // has to take it off first.
    if (stageIndex != -1)
        out->WriteIntLine(stageIndex);
    out->IncIndent();
    if (!fileName.empty())
        out->WriteKeywordString(TK_FILE_NAME, fileName.c_str());
    out->WriteKeywordLine(sampler.wrapS == 1 ? TK_U_WRAP : TK_U_CLAMP);
    out->WriteKeywordLine(sampler.wrapT == 1 ? TK_V_WRAP : TK_V_CLAMP);
    out->WriteKeywordLine(sampler.wrapR == 1 ? TK_W_WRAP : TK_W_CLAMP);
    out->WriteKeyword(TK_MAG_FILTER);
    out->WriteKeyword(FilterWord(sampler.magFilter));
    out->NewLine();
    out->WriteKeyword(TK_MIN_FILTER);
    out->WriteKeyword(FilterWord(sampler.minFilter));
    out->NewLine();
    // Level 16 of 16 is written as 15 / 16 = 0.9375 and level 1 as 0; a maximum of 0 would divide
    // by zero. Read ignores the figure.
    out->WriteKeywordFloat(TK_ANISO_LEVEL,
                           maxAnisotropy != 0 ? float(sampler.anisotropy - 1) / float(maxAnisotropy) : 0.0f);
    // All zero is what Reset sets, so that colour needs no line.
    if (envColour[0] != 0 || envColour[1] != 0 || envColour[2] != 0 || envColour[3] != 0)
        out->WriteKeyword4Floats(TK_TEX_ENV_COLOR, envColour);
    out->WriteKeywordLine(mipmaps ? TK_MIPMAP_ON : TK_MIPMAP_OFF);
    // Two words cover three values: a keepMode of 2 is written as IMMUTABLE and reads back as 1.
    out->WriteKeywordLine(keepMode != 0 ? TK_IMMUTABLE : TK_MUTABLE);
    for (int i = 0; i < 4; ++i) {
        // GEN_NONE has no word, and Read would reject anything outside this range, so such modes
        // get no line.
        if (genMode[i] >= GEN_OBJECT_LINEAR && genMode[i] <= GEN_NORMAL_MAP) {
            out->WriteKeyword(TK_TEX_GEN_S + i);
            out->WriteKeyword(TK_OBJECT_LINEAR + genMode[i] - GEN_OBJECT_LINEAR);
            out->NewLine();
        }
    }
    for (int i = 0; i < 4; ++i)
        if (genPlane[i])
            out->WriteKeyword4Floats(TK_TEX_GEN_S_KOEFS + i, genPlane[i].get());
    if (cubeMap)
        out->WriteKeywordLine(TK_CUBE_MAP);
    // The default format 0 gets no line.
    if (textureFormat >= 1 && textureFormat <= 4) {
        out->WriteKeyword(TK_TEXFORMAT);
        out->WriteKeyword(WordOfValue(FORMAT_WORDS, textureFormat, 0));
        out->NewLine();
    }
    out->WriteKeyword(TK_MODE);
    // An unknown mode is written as MODULATE, since Read gives up on a mode it does not know.
    out->WriteKeyword(WordOfValue(MODE_WORDS, envMode, MODULATE));
    out->NewLine();
    if (envMode == COMBINE) {
        const TexCombiner defaults;
        // Read expects a parameter block after COMBINE, so one is written from the defaults even
        // when no combiner is set.
        const TexCombiner& c = combiner ? *combiner : defaults;
        out->IncIndent();
        out->WriteKeywordLine(TK_COMBINE_PARAMS_BEGIN);
        auto word = [out](int keyword, int value) {
            out->WriteKeyword(keyword);
            out->WriteKeyword(value);
            out->NewLine();
        };
        word(TK_COMBINE_RGB, WordOfValue(COMBINE_WORDS, c.combineRgb, defaults.combineRgb));
        word(TK_COMBINE_ALPHA, WordOfValue(COMBINE_WORDS, c.combineAlpha, defaults.combineAlpha));
        // The counterpart of readSource: a numbered unit becomes TEXTURE_N and its number, so
        // GL_TEXTURE0_ARB + 2 is written as 2. Everything else goes through the table.
        auto source = [out, &word](int keyword, int32_t value, int32_t fallback) {
            if (value >= GL_TEXTURE0_ARB && value <= GL_TEXTURE0_ARB + MAX_TEXTURE_UNIT) {
                out->WriteKeyword(keyword);
                out->WriteKeyword(TK_TEXTURE_N);
                out->WriteInt(value - GL_TEXTURE0_ARB);
                out->NewLine();
            } else {
                word(keyword, WordOfValue(SOURCE_WORDS, value, fallback));
            }
        };
        // Adding i to the first word of a group relies on the three SRC or OP words following one
        // another in the enum.
        for (int i = 0; i < 3; ++i)
            source(TK_SRC0_RGB + i, c.sourceRgb[i], defaults.sourceRgb[i]);
        for (int i = 0; i < 3; ++i)
            source(TK_SRC0_ALPHA + i, c.sourceAlpha[i], defaults.sourceAlpha[i]);
        for (int i = 0; i < 3; ++i)
            word(TK_OP0_RGB + i, WordOfValue(OPERAND_WORDS, c.operandRgb[i], defaults.operandRgb[i]));
        for (int i = 0; i < 3; ++i)
            word(TK_OP0_ALPHA + i, WordOfValue(OPERAND_WORDS, c.operandAlpha[i], defaults.operandAlpha[i]));
        out->WriteKeywordFloat(TK_SCALE_RGB, c.scaleRgb);
        out->WriteKeywordFloat(TK_SCALE_ALPHA, c.scaleAlpha);
        out->WriteKeywordLine(TK_COMBINE_PARAMS_END);
        out->DecIndent();
    }
    if (matrix) {
        out->WriteKeyword(TK_TEX_MATRIX);
        // Passes the address of the first element, so the sixteen elements must lie next to each
        // other in memory.
        out->WriteMatrix(&(*matrix)[0]);
        out->NewLine();
    }
    if (noScale)
        out->WriteKeywordLine(TK_DONT_SCALE);
    // The indent is taken back first, so that the end word stands one level further out than the
    // settings. It must be the last line, as Read returns on it.
    out->DecIndent();
    out->WriteKeywordLine(TK_END_OF_TEXTURE);
}
