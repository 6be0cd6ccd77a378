#pragma once

// The editable description of how a surface is drawn: up to 16 texture stages, two-sided drawing,
// blending, alpha testing, a colour, texture-coordinate sets, a lightmap stage and the shader
// effects enabled or disabled on it with their parameter values. Code fills a Material and hands it
// to the MaterialManager, which shares equal materials under one material id; to change a material,
// code gets a Material back from the manager, edits it and creates a new one.

#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/materials/ProgramParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ProgramManager;
class TexAnimBasic;
class TexAnimManager;
struct TextureDesc;
class TextureManager;

enum BlendMode : int32_t
{
    BM_NONE = 0,
    BM_DEFAULT = 1,
    BM_CUSTOM = 2,
    BM_SCREEN = 3,
    BM_MULTIPLY = 4
};

struct BlendParams
{
    int32_t equation = 0x8006;                 // GL_FUNC_ADD
    int32_t sourceRGB = 0x0302;                // GL_SRC_ALPHA
    int32_t destinationRGB = 0x0303;           // GL_ONE_MINUS_SRC_ALPHA
    int32_t sourceAlpha = 0x0302;
    int32_t destinationAlpha = 0x0303;
    float colour[4] = {0, 0, 0, 0};

    bool operator==(const BlendParams&) const = default;
};

class Material
{
public:
    static constexpr int MAX_STAGES = 16;
    static constexpr int32_t DEFAULT_ALPHA_FUNC = 0x0204;   // GL_GREATER
    static constexpr float DEFAULT_ALPHA_REF = 0.5f;

    // The managers of the application's GL window, which materials use when none is given (the
    // texture manager) and to find effects, parameters and shared textures by name. Set by the window.
    // The first material manager made installs its own when none are set, and removes them again.
    static void SetDefaultManagers(TextureManager* textures, TexAnimManager* animations, ProgramManager* programs);
    static TexAnimManager* GetDefaultTexAnimManager();
    static ProgramManager* GetDefaultProgramManager();

    // Stages are reset for the texture manager given, or that of the application's GL window.
    explicit Material(TextureManager* textureManager = nullptr);
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material();

    void Init(TextureManager* textureManager);
    void Reset(TextureManager* textureManager);
    void AddEffect(int effectId);
    void AddEffectByName(const char* name);
    void SetParameter(const char* name, int semantic, int type, int count, const void* data);
    // Stage or -1 when 16 stages are in use.
    int AddTextureStage(const char* fileName, int textureFormat, bool repeat, bool mipmaps, bool noScale);
    int AddTextureStageFromAnim(const TexAnimBasic* animation);
    void AddTextureSampler(const char* parameterName, const TexAnimBasic* animation);
    void AddTexture(const char* parameterName, const char* fileName, bool repeatS, bool repeatT, bool repeatR,
                    bool noScale, bool mipmaps);
    void Normalize();
    uint32_t Key() const;

    TextureDesc& Stage(int index);               // 0..15
    const TextureDesc& Stage(int index) const;
    TextureManager* GetTextureManager() const { return m_textureManager; }

    std::string name;
    std::vector<int32_t> fixedPasses;
    std::vector<int32_t> texCoordSets;
    int32_t stageCount = 0;
    int32_t twoSided = 0;
    int32_t blendMode = BM_NONE;
    std::unique_ptr<BlendParams> blendParams;
    uint8_t alphaTest = 0;
    int32_t alphaFunc = DEFAULT_ALPHA_FUNC;
    float alphaRef = DEFAULT_ALPHA_REF;
    int32_t lightmapStage = -1;
    int32_t shadowMapStage = -1;
    Vector4 colour{1, 1, 1, 1};
    int32_t flags = 0;                     // 3: the mesh must supply vertex colours
    std::vector<int32_t> enabledEffects;
    std::vector<int32_t> disabledEffects;
    std::vector<ProgramParameter> parameters;

private:
    void SetDefaults();

    TextureManager* m_textureManager = nullptr;
    std::unique_ptr<TextureDesc[]> m_stages;
};
