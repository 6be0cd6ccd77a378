#pragma once

#include "libvorrel/render/images/TextureSampler.h"

#include <cstdint>
#include <memory>
#include <string>

class RenderSurface;
class Loader;
class MDSOutStream;
class Matrix4;
class RawImageBase;
class TextureManager;

// How the previous texture unit and this one are combined in GL_COMBINE_ARB mode: sixteen values,
// all GL enumerants but the two scales.
struct TexCombiner
{
    int32_t combineRgb;
    int32_t combineAlpha;
    int32_t sourceRgb[3];
    int32_t sourceAlpha[3];
    int32_t operandRgb[3];
    int32_t operandAlpha[3];
    float scaleRgb = 1.0f;
    float scaleAlpha = 1.0f;

    TexCombiner();
    bool operator==(const TexCombiner& other) const;
};

// One texture stage: which texture, how it is sampled, generated and combined with the unit before.
// Owns its embedded image, combiner, planes and matrix. The TEXTURE block is its keyword format.
struct TextureDesc
{
    enum Mode { REPLACE = 0, MODULATE = 1, DECAL = 2, BLEND = 3, ADD = 4, COMBINE = 5 };
    enum TexGen { GEN_NONE = 0, GEN_OBJECT_LINEAR = 1, GEN_EYE_LINEAR = 2, GEN_SPHERE_MAP = 3,
                  GEN_REFLECTION_MAP = 4, GEN_NORMAL_MAP = 5 };

    TextureDesc();
    explicit TextureDesc(const TextureManager* textures);   // Reset with the manager's defaults
    TextureDesc(const TextureDesc& other);                  // deep copy
    TextureDesc& operator=(const TextureDesc& other);       // deep copy
    ~TextureDesc();

    // The manager's sampler, keep mode and mipmaps flag; everything else cleared. Null: the built-in
    // defaults of a new manager.
    void Reset(const TextureManager* textures);
    void Assign(const TextureDesc& other);   // deep copy, the embedded image too
    // May one texture serve both descriptions? The embedded image does not take part.
    bool Equals(const TextureDesc& other) const;
    // A number that orders and compares stages; wraps around in 32 bits.
    uint32_t Key() const;

    // The TEXTURE block after its opening keyword, up to END_OF_TEXTURE: 0, or -1 for an unknown
    // keyword, an unknown MODE or generation word, or the end of the input.
    int Read(Loader* loader, int maxAnisotropy);
    // stageIndex -1: no index line first.
    void Write(MDSOutStream* out, int stageIndex, int maxAnisotropy) const;

    TextureSampler sampler;
    int32_t keepMode = 1;
    float envColour[4] = {0, 0, 0, 0};
    int32_t textureFormat = 0;   // 0 default, 1 RGB, 2 RGBA, 3 alpha, 4 luminance
    int32_t envMode = MODULATE;
    std::unique_ptr<TexCombiner> combiner;   // only with COMBINE
    bool mipmaps = true;
    std::string fileName;
    std::unique_ptr<RawImageBase> image;     // embedded image or null
    int32_t genMode[4] = {0, 0, 0, 0};       // s, t, r, q
    std::unique_ptr<float[]> genPlane[4];    // four floats each; only for object and eye linear
    bool cubeMap = false;
    std::unique_ptr<Matrix4> matrix;
    bool noScale = false;
    bool offScreen = false;
    RenderSurface* offScreenWindow = nullptr;  // not owned
    int32_t offScreenBuffer = 0;
};
