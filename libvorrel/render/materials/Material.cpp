/*
 * Holds the state a surface is drawn with (texture stages, blending, alpha test, effects and named
 * parameters) and reduces part of it to a 32-bit key. Stages fill from index 0 upwards, stageCount
 * being both the number in use and the next free slot. Effect names, parameters and texture
 * animations are resolved through default managers shared by all materials, set once through
 * SetDefaultManagers. Normalize belongs before Key when keys are to be compared, because it drops
 * the repeated effect ids that Key would count twice.
 */
#include "libvorrel/render/materials/Material.h"

#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureDesc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The low 32 bits of a double truncated towards zero.
uint32_t Truncate(double value)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // here. The bound lies just below the int64_t limit, beyond which the cast would be undefined.
    if (!(std::fabs(value) < 9.0e18))
        return 0;   // not a number or out of any range a material produces
    // Going through int64_t makes negative values wrap instead of being undefined: -1.0 gives
    // 0xFFFFFFFF, and 4294967301.0 gives 5.
    return uint32_t(uint64_t(int64_t(value)));
}

// Widens a term to double so that a sum of several can pass 32 bits before Truncate wraps it once.
double U(uint32_t value)
{
    return double(value);
}

// Borrowed pointers, never deleted here. A material takes the texture manager when it is
// initialised or reset, so a later change does not reach it, while the other two are looked up at
// each call.
TextureManager* s_defaultTextures = nullptr;
TexAnimManager* s_defaultAnimations = nullptr;
ProgramManager* s_defaultPrograms = nullptr;
}

void Material::SetDefaultManagers(TextureManager* textures, TexAnimManager* animations, ProgramManager* programs)
{
    s_defaultTextures = textures;
    s_defaultAnimations = animations;
    s_defaultPrograms = programs;
}

TexAnimManager* Material::GetDefaultTexAnimManager()
{
    return s_defaultAnimations;
}

ProgramManager* Material::GetDefaultProgramManager()
{
    return s_defaultPrograms;
}

Material::Material(TextureManager* textureManager)
{
    Init(textureManager);
}

Material::Material(const Material& other)
{
    // The assignment writes into the stage array, so Init has to allocate it first.
    Init(other.m_textureManager);
    *this = other;
}

Material& Material::operator=(const Material& other)
{
    if (this == &other)
        return *this;
    m_textureManager = other.m_textureManager;
    for (int i = 0; i < MAX_STAGES; ++i)
        m_stages[i].Assign(other.m_stages[i]);
    name = other.name;
    fixedPasses = other.fixedPasses;
    texCoordSets = other.texCoordSets;
    stageCount = other.stageCount;
    twoSided = other.twoSided;
    blendMode = other.blendMode;
    // Each material owns its blend parameters, so they are cloned; a source without any clears
    // those held here.
    blendParams = other.blendParams ? std::make_unique<BlendParams>(*other.blendParams) : nullptr;
    alphaTest = other.alphaTest;
    alphaFunc = other.alphaFunc;
    alphaRef = other.alphaRef;
    lightmapStage = other.lightmapStage;
    shadowMapStage = other.shadowMapStage;
    colour = other.colour;
    flags = other.flags;
    enabledEffects = other.enabledEffects;
    disabledEffects = other.disabledEffects;
    parameters = other.parameters;
    return *this;
}

Material::~Material() = default;

// The index is not checked and must lie in 0 to MAX_STAGES - 1. Stages from stageCount on exist
// but do not count towards Key.
TextureDesc& Material::Stage(int index)
{
    return m_stages[index];
}

const TextureDesc& Material::Stage(int index) const
{
    return m_stages[index];
}

// Leaves the name, the stage contents, the effect lists and the parameters alone; Reset clears
// those itself.
void Material::SetDefaults()
{
    stageCount = 0;
    twoSided = 0;
    blendMode = BM_NONE;
    blendParams.reset();
    alphaTest = 0;
    alphaFunc = DEFAULT_ALPHA_FUNC;
    alphaRef = DEFAULT_ALPHA_REF;
    lightmapStage = -1;
    shadowMapStage = -1;
    colour = Vector4(1, 1, 1, 1);
    flags = 0;
}

void Material::Init(TextureManager* textureManager)
{
    if (!textureManager)
        textureManager = s_defaultTextures;
    m_textureManager = textureManager;
    name.clear();
    m_stages = std::make_unique<TextureDesc[]>(MAX_STAGES);
    for (int i = 0; i < MAX_STAGES; ++i)
        m_stages[i].Reset(textureManager);
    SetDefaults();
}

// Reuses the stage array that Init allocated, and also empties the lists that Init does not touch.
void Material::Reset(TextureManager* textureManager)
{
    if (!textureManager)
        textureManager = s_defaultTextures;
    m_textureManager = textureManager;
    name.clear();
    for (int i = 0; i < MAX_STAGES; ++i)
        m_stages[i].Reset(textureManager);
    fixedPasses.clear();
    texCoordSets.clear();
    enabledEffects.clear();
    disabledEffects.clear();
    parameters.clear();
    SetDefaults();
}

// Ignores an id already enabled. The disabled list is not consulted; Normalize settles an id found
// in both.
void Material::AddEffect(int effectId)
{
    if (effectId < 0)
        return;   // an effect name that no effect list registered
    if (std::find(enabledEffects.begin(), enabledEffects.end(), effectId) == enabledEffects.end())
        enabledEffects.push_back(effectId);
}

void Material::AddEffectByName(const char* effectName)
{
    ProgramManager* programs = s_defaultPrograms;
    AddEffect(programs ? programs->GetEffectId(effectName) : -1);
}

// Overwrites the first parameter of that name in place or appends a new one; a null name counts as
// the empty string.
void Material::SetParameter(const char* parameterName, int semantic, int type, int count, const void* data)
{
    ProgramManager* programs = s_defaultPrograms;
    for (ProgramParameter& parameter : parameters) {
        if (parameter.name == (parameterName ? parameterName : "")) {
            // A changed value comes back without its registry id: name, type or count may differ.
            parameter.Set(parameterName, semantic, type, count, data);
            // An id that is still set means the registration holds, so the registry is asked only
            // after a change.
            if (parameter.id == -1 && programs)
                programs->RegisterParameterOf(parameter);
            return;
        }
    }
    ProgramParameter parameter;
    parameter.Set(parameterName, semantic, type, count, data);
    if (programs)
        programs->RegisterParameterOf(parameter);
    parameters.push_back(std::move(parameter));
}

// Records the description only; no texture is loaded here. Returns the index of the stage filled,
// so the first call gives 0 and leaves stageCount at 1, or -1 when all stages are taken. Fields
// not assigned here, such as wrapR, keep what the stage held.
int Material::AddTextureStage(const char* fileName, int textureFormat, bool repeat, bool mipmaps, bool noScale)
{
    if (stageCount < 0 || stageCount >= MAX_STAGES)
        return -1;
    TextureDesc& stage = m_stages[stageCount];
    stage.fileName = fileName ? fileName : "";
    stage.keepMode = 1;
    stage.textureFormat = textureFormat;
    stage.sampler.wrapS = repeat ? 1 : 0;
    stage.sampler.wrapT = repeat ? 1 : 0;
    stage.mipmaps = mipmaps;
    stage.noScale = noScale;
    stage.envMode = 1;
    return stageCount++;
}

int Material::AddTextureStageFromAnim(const TexAnimBasic* animation)
{
    if (!animation || stageCount < 0 || stageCount >= MAX_STAGES)
        return -1;
    animation->GetDescription(&m_stages[stageCount]);
    return stageCount++;
}

// The parameter's value is the index of the stage just added, which ties the sampler name to its
// texture.
void Material::AddTextureSampler(const char* parameterName, const TexAnimBasic* animation)
{
    const int32_t stage = AddTextureStageFromAnim(animation);
    SetParameter(parameterName, PS_VALUE, PT_SAMPLER_2D, 1, &stage);
}

void Material::AddTexture(const char* parameterName, const char* fileName, bool repeatS, bool repeatT,
                          bool repeatR, bool noScale, bool mipmaps)
{
    TexAnimManager* animations = s_defaultAnimations;
    if (!animations)
        return;
    TexAnimBasic* animation = animations->GetTexAnimByName(fileName, repeatS, repeatT, repeatR, noScale, mipmaps);
    if (!animation)
        return;
    AddTextureSampler(parameterName, animation);
    // Gives back the reference obtained by name, once the stage has taken its description from the
    // animation.
    animations->ReleaseTexAnim(animation);
}

// Enabled wins over disabled: enabled {5, 2, 5} with disabled {7, 2} becomes {2, 5} and {7}. With
// both lists empty it returns at once, and the parameters keep the order they were added in.
void Material::Normalize()
{
    if (enabledEffects.empty() && disabledEffects.empty())
        return;
    std::sort(enabledEffects.begin(), enabledEffects.end());
    enabledEffects.erase(std::unique(enabledEffects.begin(), enabledEffects.end()), enabledEffects.end());
    std::sort(disabledEffects.begin(), disabledEffects.end());
    disabledEffects.erase(std::unique(disabledEffects.begin(), disabledEffects.end()), disabledEffects.end());
    disabledEffects.erase(std::remove_if(disabledEffects.begin(), disabledEffects.end(),
                                         [this](int32_t id) {
                                             // Relies on the enabled list having been sorted
                                             // above.
                                             return std::binary_search(enabledEffects.begin(),
                                                                       enabledEffects.end(), id);
                                         }),
                          disabledEffects.end());
    // Sorting brings equal names together for unique, and being stable it lets the parameter added
    // first survive.
    std::stable_sort(parameters.begin(), parameters.end(), [](const ProgramParameter& a, const ProgramParameter& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    parameters.erase(std::unique(parameters.begin(), parameters.end(),
                                 [](const ProgramParameter& a, const ProgramParameter& b) { return a.name == b.name; }),
                     parameters.end());
}

// A sum of weighted fields, so different materials can share a key; swapping two stages, for
// instance, does not change it. The name, colour, flags and parameters are left out.
uint32_t Material::Key() const
{
    uint32_t k = 0;
    for (int i = 0; i < stageCount && i < MAX_STAGES; ++i)
        k += m_stages[i].Key();
    k += uint32_t(twoSided) + 2u * uint32_t(blendMode);
    if (blendParams) {
        const BlendParams& b = *blendParams;
        // The integer products wrap at 32 bits before they are widened. A blend colour of all ones
        // adds 4294967295, which after truncation amounts to subtracting 1.
        k = Truncate(U(uint32_t(b.destinationAlpha) * 65536u) + U(uint32_t(b.sourceAlpha) * 65536u) +
                     U(uint32_t(b.equation) * 32000u) + double(b.colour[3]) * 4278190080.0 +
                     double(b.colour[2]) * 16711680.0 + double(b.colour[1]) * 65280.0 +
                     double(b.colour[0]) * 255.0 + U(uint32_t(b.destinationRGB)) + U(uint32_t(b.sourceRGB)) + U(k));
    }
    k = Truncate(U(k + 10u * alphaTest + 20u * uint32_t(alphaFunc)) + double(alphaRef) * 163200000.0);
    uint32_t enabledSum = 0;
    for (int32_t id : enabledEffects)
        enabledSum += 17u * uint32_t(id);
    uint32_t disabledSum = 0;
    for (int32_t id : disabledEffects)
        disabledSum += 7u * uint32_t(id);
    // Enabled ids 1 and 2 sum to 51 and land in the upper half as 51 * 65536; the same ids
    // disabled add just 21. Only the low 16 bits of the enabled sum survive the multiplication.
    return k + enabledSum * 65536u + disabledSum;
}
