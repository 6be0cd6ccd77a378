/*
 * Holds the settings that describe one texture and gives them defaults, deep copies, comparison
 * and a 32-bit key. Two constructors go through Reset, while the copy constructor and assignment
 * go through Assign, so a new field has to be added to both. Key adds the fields up modulo 2^32,
 * so different descriptions can share a key and equal keys do not prove equal textures.
 */
#include "libvorrel/render/TextureDesc.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/RawImageBase.h"
#include "libvorrel/render/TextureManager.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <strings.h>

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
    return combineRgb == other.combineRgb && combineAlpha == other.combineAlpha &&
           std::memcmp(sourceRgb, other.sourceRgb, sizeof(sourceRgb)) == 0 &&
           std::memcmp(sourceAlpha, other.sourceAlpha, sizeof(sourceAlpha)) == 0 &&
           std::memcmp(operandRgb, other.operandRgb, sizeof(operandRgb)) == 0 &&
           std::memcmp(operandAlpha, other.operandAlpha, sizeof(operandAlpha)) == 0 &&
           scaleRgb == other.scaleRgb && scaleAlpha == other.scaleAlpha;
}

TextureDesc::TextureDesc()
{
    Reset(nullptr);
}

TextureDesc::TextureDesc(const TextureManager* textures)
{
    Reset(textures);
}

TextureDesc::TextureDesc(const TextureDesc& other)
{
    Assign(other);
}

TextureDesc& TextureDesc::operator=(const TextureDesc& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

TextureDesc::~TextureDesc() = default;

void TextureDesc::Reset(const TextureManager* textures)
{
    if (textures) {
        sampler = textures->GetDefaultSampler();
        keepMode = textures->GetDefaultKeepMode();
        mipmaps = textures->GetDefaultMipmaps();
    } else {
        sampler = TextureSampler{};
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

void TextureDesc::Assign(const TextureDesc& other)
{
    // Needed for direct calls: the loop below frees each plane before reading the other side's, so
    // copying an object onto itself would lose its planes.
    if (this == &other)
        return;
    sampler = other.sampler;
    keepMode = other.keepMode;
    std::copy(other.envColour, other.envColour + 4, envColour);
    textureFormat = other.textureFormat;
    envMode = other.envMode;
    // Combiner, image, planes and matrix are cloned, not shared, so either description can be
    // changed or destroyed without touching the other. The image is rebuilt as a plain
    // RawImageBase, whatever derived type it had.
    combiner = other.combiner ? std::make_unique<TexCombiner>(*other.combiner) : nullptr;
    mipmaps = other.mipmaps;
    fileName = other.fileName;
    image = other.image ? std::make_unique<RawImageBase>(*other.image) : nullptr;
    for (int i = 0; i < 4; ++i) {
        genMode[i] = other.genMode[i];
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

bool TextureDesc::Equals(const TextureDesc& other) const
{
    // File names that differ only in letter case count as the same.
    if (strcasecmp(fileName.c_str(), other.fileName.c_str()) != 0 || !(sampler == other.sampler) ||
        keepMode != other.keepMode || mipmaps != other.mipmaps || envMode != other.envMode)
        return false;
    for (int i = 0; i < 4; ++i)
        if (genMode[i] != other.genMode[i])
            return false;
    // The combiner matters in COMBINE mode only; in other modes two descriptions match whatever
    // combiners they hold.
    if (envMode == COMBINE && other.envMode == COMBINE) {
        if (bool(combiner) != bool(other.combiner) || (combiner && !(*combiner == *other.combiner)))
            return false;
    }
    for (int i = 0; i < 4; ++i) {
        // A plane on one side only is a difference. Two planes are compared by their bytes, so 0.0
        // and -0.0 differ here, while the colour comparison below takes them as equal.
        if (bool(genPlane[i]) != bool(other.genPlane[i]))
            return false;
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
    // Window and buffer count only for off-screen textures; otherwise leftover values in them are
    // ignored.
    return !offScreen || (offScreenWindow == other.offScreenWindow && offScreenBuffer == other.offScreenBuffer);
}

namespace {

// Float to integer as the stage key wants it: truncation towards zero, low 32 bits kept.
uint32_t Truncate(double value)
{
    // NaN is the one value unequal to itself, and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // The limit lies just below 2^63, about 9.22e18, beyond which the conversion to int64_t is
    // undefined. Within it, -1.5 becomes -1 and then 4294967295.
    if (value >= 9.2e18 || value <= -9.2e18)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

uint32_t TextureDesc::Key() const
{
    // The name's last 20 characters as signed bytes; a position before the start counts as a blank.
    int32_t n = 0;
    // The name "ab.tga" has 6 characters, so the loop runs from -14 to 5: 14 blanks add 448, the
    // characters 557, and n is 1005. Being a plain sum, it is the same for "ba.tga".
    const int length = static_cast<int>(fileName.size());
    for (int i = length - 20; i < length; ++i)
        n += i < 0 ? 32 : static_cast<int32_t>(static_cast<signed char>(fileName[i]));

    // Bytes above 127 count as negative, so n may drop below zero; the cast to unsigned lets it
    // wrap modulo 2^32 like the rest of the sum.
    const uint32_t u = (uint32_t(16 * sampler.magFilter + 32 * sampler.minFilter + 256 * sampler.wrapS +
                                 512 * sampler.wrapT + 1024 * keepMode + sampler.anisotropy)) * 2540u + uint32_t(n);
    // The weights are 255 times 1, 256, 65536 and 16777216, so a component of 1.0 fills one byte
    // of the key. The sum is made in double and truncated once at the end.
    uint32_t k = Truncate(double(u) + 255.0 * envColour[0] + 65280.0 * envColour[1] + 16711680.0 * envColour[2] +
                          4278190080.0 * envColour[3]);
    k += uint32_t(textureFormat + 30 * (mipmaps ? 1 : 0) + 5 * envMode) * 7802880u;
    if (combiner) {
        const TexCombiner& c = *combiner;
        const uint32_t rgb = uint32_t(c.combineRgb + c.sourceRgb[0] + c.sourceRgb[1] + c.sourceRgb[2] + c.operandRgb[0] +
                                      c.operandRgb[1] + c.operandRgb[2]) * 32768u;
        const uint32_t alpha = uint32_t(c.combineAlpha + c.sourceAlpha[0] + c.sourceAlpha[1] + c.sourceAlpha[2] +
                                        c.operandAlpha[0] + c.operandAlpha[1] + c.operandAlpha[2]);
        // The sum of rgb and alpha wraps at 32 bits before it becomes a double; the scales are
        // then added with weights 2^16 and 2^18.
        k += Truncate(double(rgb + alpha) + 65536.0 * c.scaleAlpha + 262144.0 * c.scaleRgb);
    }
    uint32_t g = 0;
    for (int i = 0; i < 4; ++i) {
        if (!genPlane[i])
            continue;
        const float* c = genPlane[i].get();
        // The running sum goes into each step, so fractions are dropped once per plane present.
        g = Truncate(255.0 * c[0] + 65280.0 * c[1] + 16711680.0 * c[2] + 4278190080.0 * c[3] + double(g));
    }
    // The weights 1, 6, 36 and 216 read the four modes as base-6 digits, so the same mode on
    // another coordinate gives another number.
    const uint32_t h = uint32_t(genMode[0] + 6 * genMode[1] + 36 * genMode[2] + 216 * genMode[3]) * 468172800u + g +
                       (cubeMap ? 1161560064u : 0u);
    if (matrix) {
        const Matrix4& m = *matrix;
        // Nine elements count a hundredfold, so that changes of a hundredth in them still reach
        // the integer key. A matrix with 1 at indices 0, 5, 10 and 15 and 0 elsewhere adds 300 + 1
        // = 301 to k + h.
        k = Truncate(100.0 * (double(m[0]) + m[1] + m[2] + m[4] + m[5] + m[6] + m[8] + m[9] + m[10]) + m[3] + m[7] +
                     m[11] + m[12] + m[13] + m[14] + m[15] + double(uint32_t(k + h)));
    } else {
        k += h;
    }
    if (offScreen)
        k += 524288u;
    return k;
}

int TextureDesc::Read(Loader*, int)
{
    return -1;
}

void TextureDesc::Write(MDSOutStream*, int, int) const
{
}
