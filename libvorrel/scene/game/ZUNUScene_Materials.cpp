/*
 * Keeps materials in step with the four view modes (normal, thermal, night, psi) and builds the
 * post-effect and gui3d materials. A mapping takes a material id and a node and returns the id to
 * use: MapNormal and MapNight only switch effects on the entry, while MapThermal and MapPsi may
 * create a derived one. RemapMaterials runs one mapping over the scene graph, particle systems
 * included, then over the optimized meshes in their buckets. Effects are switched through one
 * static table whose ids CreateFxMaterials caches as its last step.
 */
#include "libvorrel/scene/game/ZUNUScene.h"

#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/scene/rendering/SceneColorTable.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

// One row of the view-mode table. The mask holds a two-bit pair per mode at bit 2 × mode: the low
// bit switches the effect on, the high bit switches it off, and 00 leaves it as it is. LIT is
// 0x99, binary 10 01 10 01, so modes 0 and 2 are on and modes 1 and 3 are off.
struct ModeEffect
{
    const char* name;
    int mask;
};

constexpr int ALL = 0x55;        // on in every mode
constexpr int LIT = 0x99;        // on in normal and night, off in thermal and psi
constexpr int LIGHTMAP = 0x95;   // off only in psi
constexpr int SPECMAP = 0x98;    // off in thermal and psi, on in night, normal untouched
constexpr int NEVER = 0xaa;      // off in every mode
constexpr int PSI = 0x6a;        // on in psi only
// Off in modes 0, 1 and 3. The pair of mode 2 is 00, so there the effect keeps whatever state it
// was given. The next two masks leave modes 1 and 3 open in the same way.
constexpr int NIGHT_GUI = 0x8a;
constexpr int INFRA_GUI = 0xa2;
constexpr int PSI_GUI = 0x2a;
constexpr int HEAT = 0xa6;       // on in thermal, off in the others

// s_modeEffectIds runs parallel to this table by index. Rows with mask 0 are switched by no mode.
const ModeEffect MODE_EFFECTS[] = {
    {"diffuseMap", ALL},        {"shadowmap", LIT},        {"lightmap", LIGHTMAP},     {"specLightmap", LIT},
    {"specularMap", SPECMAP},   {"glossMap", LIT},         {"normalMap", LIT},         {"bumpMap", LIT},
    {"selfIllumMap", LIT},      {"opacityMap", LIT},       {"defaultColor", ALL},      {"specular", LIT},
    {"sphericEnvMap", LIT},     {"envStrMap", LIT},        {"viewerLight", LIT},       {"outdoorLight", LIT},
    {"fogOfWar", NEVER},        {"lightmap_laputa", 0},    {"bump", 0},                {"bump_bot", 0},
    {"track", 0},               {"ocean", LIT},            {"base_selection", 0},      {"ground_blend3_ga", LIT},
    {"normalMap3", LIT},        {"glossMap3", LIT},        {"specular3", LIT},         {"fxPsiPassive", PSI},
    {"fxPsiActive", PSI},       {"gui3dBasic", 0},         {"gui3dOverlay", 0},        {"gui3dHilight", 0},
    {"gui3dNight", NIGHT_GUI},  {"gui3dInfra", INFRA_GUI}, {"gui3dPsi", PSI_GUI},      {"Mono3DGui", NEVER},
    {"fxPsiCompose", 0},        {"fxSmartGama3", 0},       {"fxSmartGama2B", 0},       {"fxSmartGama2", 0},
    {"fxSmartGama1", 0},        {"fxSmartGama0", 0},       {"fxSmartGama0AB", 0},      {"fxBlur2", 0},
    {"fxHdrCompose", 0},        {"fxHdrThreshold", 0},     {"fxNightStart", 0},        {"fxNightFinal", 0},
    {"fxThermoGradient", 0},    {"fxBlur", 0},             {"fxBlurV", 0},             {"fxBlurH", 0},
    {"heatEmitter", HEAT},      {"treshold", 0},           {"blurH", 0},               {"blurV", 0},
    {"glow", 0},                {"prtSmoke1", 0},
};
constexpr int MODE_EFFECT_COUNT = int(sizeof(MODE_EFFECTS) / sizeof(MODE_EFFECTS[0]));
static_assert(MODE_EFFECT_COUNT == 58, "the view-mode table has 58 entries");

// Effect ids of the table, resolved by the program manager; -1 until then.
int s_modeEffectIds[MODE_EFFECT_COUNT];
// Static storage starts as zeros, and ApplyModeEffects takes 0 for a resolved id, so without this
// fill each row would switch effect 0 until ResolveModeEffects has run. The bool exists only to
// make the fill run during static initialisation.
bool s_modeEffectIdsCleared = [] {
    std::fill(s_modeEffectIds, s_modeEffectIds + MODE_EFFECT_COUNT, -1);
    return true;
}();

// The effects each gui3d material carries. Index 0 must stay gui3dBasic: creation switches off the
// entries from index 1 on, and MapThermal and MapPsi recognise a gui3d material by that effect.
const char* const GUI3D_EFFECTS[] = {"gui3dBasic", "gui3dOverlay", "gui3dHilight", "gui3dInfra",
                                     "gui3dNight", "gui3dPsi", "gui3dHide"};

constexpr const char* FX = "Share/Textures/Fx/";

std::string FxTexture(const char* file)
{
    return std::string(FX) + file;
}

// A material's own parameter of that name, or null.
const ProgramParameter* FindParameter(const Material& material, const char* name)
{
    // The first match wins. The result points into the material's own list, so it has to be read
    // before parameters are added to that material.
    for (const ProgramParameter& parameter : material.parameters)
        if (parameter.name == name)
            return &parameter;
    return nullptr;
}

// Case is ignored, so hazeMap.dds and HazeMap.dds count as the same file. The stored name is
// compared whole, so pass the full path that FxTexture builds.
bool HasStageWithFile(const Material& material, const std::string& file)
{
    for (int i = 0; i < material.stageCount; ++i)
        if (strcasecmp(material.Stage(i).fileName.c_str(), file.c_str()) == 0)
            return true;
    return false;
}

void SetVector(Material& material, const char* name, const Vector4& value)
{
    const float data[4] = {value.x, value.y, value.z, value.w};
    material.SetParameter(name, PS_VALUE, PT_FLOAT_VEC4, 1, data);
}

// Fixed values use the default semantic; timers pass PS_TIME or PS_GAME_TIME with 0 as their
// starting value.
void SetFloat(Material& material, const char* name, float value, int semantic = PS_VALUE)
{
    material.SetParameter(name, semantic, PT_FLOAT, 1, &value);
}

}

// --- the view-mode table -----------------------------------------------------------------------

const char* ZUNUScene::GetModeEffectName(int index)
{
    return index >= 0 && index < MODE_EFFECT_COUNT ? MODE_EFFECTS[index].name : nullptr;
}

// An index outside the table gives 0, the same answer as a row that no mode touches. A caller that
// must tell the two apart can check the index against GetModeEffectCount.
int ZUNUScene::GetModeEffectMask(int index)
{
    return index >= 0 && index < MODE_EFFECT_COUNT ? MODE_EFFECTS[index].mask : 0;
}

int ZUNUScene::GetModeEffectCount()
{
    return MODE_EFFECT_COUNT;
}

// Maps heat factors -5 to 3 onto rows 0 to 8 by adding 5. Values outside are clamped first, so the
// index cannot leave the array. Factor 0 gives row 5, (0.55, 0.5, 0.2, 10); factor 7 becomes 3 and
// gives row 8.
Vector4 ZUNUScene::ThermalRow(int heatFactor)
{
    static const Vector4 rows[9] = {
        {0.35f, 0.08f, -0.04f, 10}, {0.35f, 0.08f, -0.04f, 10}, {0.4f, 0.1f, 0.1f, 10},
        {0.45f, 0.4f, 0.15f, 10},   {0.5f, 0.45f, 0.2f, 10},    {0.55f, 0.5f, 0.2f, 10},
        {0.6f, 0.55f, 0.2f, 10},    {0.65f, 0.6f, 0.2f, 10},    {0.55f, 0.5f, 0.2f, 10},
    };
    return rows[std::clamp(heatFactor, -5, 3) + 5];
}

// Looks each row's name up once so that ApplyModeEffects need not. Without a program manager the
// rows go back to -1. The cache is static, so one set of ids serves all scenes.
void ZUNUScene::ResolveModeEffects()
{
    for (int i = 0; i < MODE_EFFECT_COUNT; ++i)
        s_modeEffectIds[i] = m_programs ? m_programs->GetEffectId(MODE_EFFECTS[i].name) : -1;
}

// Sets each effect whose pair holds exactly one of the two requested bits. For mode 1 the bits are
// 4 and 8: LIT (0x99) contains 8 but not 4 and goes off, HEAT (0xa6) contains 4 but not 8 and goes
// on. The switch is made on the material entry, so it shows wherever that id is used.
void ZUNUScene::ApplyModeEffects(int materialId, int onBits, int offBits)
{
    if (!m_materials)
        return;
    for (int i = 0; i < MODE_EFFECT_COUNT; ++i) {
        const int mask = MODE_EFFECTS[i].mask;
        const bool on = (mask & onBits) != 0;
        const bool off = (mask & offBits) != 0;
        // Both clear means the mode leaves this effect alone. A pair with both bits set would
        // contradict itself and is passed over too.
        if (on == off)
            continue;
        // A row still at -1 is looked up by name on each call, so switching also works before
        // ResolveModeEffects has run. An id that stays negative is skipped.
        const int effectId = s_modeEffectIds[i] >= 0 ? s_modeEffectIds[i]
                             : m_programs        ? m_programs->GetEffectId(MODE_EFFECTS[i].name)
                                                 : -1;
        if (effectId >= 0)
            m_materials->SetEffectEnabled(materialId, effectId, on);
    }
}

// --- effect materials ----------------------------------------------------------------------------

void ZUNUScene::CreateFxMaterials()
{
    // Builds once, until ReleaseFxMaterials clears m_fxMade. Render target textures are fetched
    // here, so the targets have to exist first: a sampler whose target has no texture is left out
    // and nothing here adds it later.
    if (m_fxMade || !m_materials)
        return;
    auto rt = [](int target) { return GetRenderTargetTexture(target); };
    struct Sampler { const char* parameter; int target; };
    struct File { const char* parameter; const char* file; bool s, t, r, noScale, mipmaps; };
    struct Vec { const char* parameter; Vector4 value; };
    // One row of the build list. Its position becomes its index in m_fxMaterials, and the loop
    // below treats rows 0 and 4 specially, so rows must not be reordered without changing those
    // tests.
    struct EffectMaterial
    {
        const char* name;
        const char* effect;
        std::vector<Sampler> samplers;
        std::vector<File> files;
        std::vector<Vec> vectors;
        const char* timer;   // a float parameter the shader clock advances, or null
        // Passed on to CreateMaterial. Only areaMat, the first row, leaves it false.
        bool unique;
    };
    const Vector4 none(0, 0, 0, 0);
    // Rows that share an effect differ in their source targets or vectors. For example, fxBlur2H
    // reads RT_B with (1/1024, 1/512), while fxBlur2V reads RT_C with the two numbers swapped and
    // the second negated, (1/512, -1/1024).
    const std::vector<EffectMaterial> effectMaterials = {
        {"areaMat", "fxArea", {},
         {{"fxAreaTex0", "exitArea.dds", 1, 1, 1, 1, 1}, {"fxAreaTex1", "exitAreaWave.dds", 1, 1, 1, 1, 1},
          {"fxAreaTex2", "ScanlinesEffect.dds", 1, 1, 1, 1, 1}}, {}, "fxAreaTime", false},
        {"treshold", "treshold", {{"srcTex", RT_A}}, {}, {}, nullptr, true},
        {"blurH", "blurH", {{"srcTex", RT_B}}, {}, {}, nullptr, true},
        {"blurV", "blurV", {{"srcTex", RT_C}}, {}, {}, nullptr, true},
        {"glow", "glow", {{"imgTex", RT_A}, {"glowTex", RT_B}}, {}, {}, nullptr, true},
        {"fxHdrThreshold", "fxHdrThreshold", {{"fxHdrThresholdSrcTex", RT_A}}, {}, {}, nullptr, true},
        {"fxBlur2H", "fxBlur2", {{"fxBlur2SrcTex", RT_B}}, {},
         {{"fxBlur2Params", {0.0009765625f, 0.001953125f, 1, 0}}}, nullptr, true},
        {"fxBlur2V", "fxBlur2", {{"fxBlur2SrcTex", RT_C}}, {},
         {{"fxBlur2Params", {0.001953125f, -0.0009765625f, 1, 0}}}, nullptr, true},
        {"fxHdrComposeA", "fxHdrCompose",
         {{"fxHdrComposeSrcTex0", RT_G0A}, {"fxHdrComposeSrcTex1", RT_A}, {"fxHdrComposeSrcTex2", RT_B}},
         {{"fxHdrGradient", "HdrGradient.dds", 0, 0, 0, 1, 0}}, {}, nullptr, true},
        {"fxHdrComposeB", "fxHdrCompose",
         {{"fxHdrComposeSrcTex0", RT_G0B}, {"fxHdrComposeSrcTex1", RT_A}, {"fxHdrComposeSrcTex2", RT_B}},
         {{"fxHdrGradient", "HdrGradient.dds", 0, 0, 0, 1, 0}}, {}, nullptr, true},
        {"fxSmartGamma3", "fxSmartGama3", {{"fxSmartGama3Tex", RT_B}}, {}, {}, nullptr, true},
        {"fxSmartGamma2", "fxSmartGama2", {{"fxSmartGama2Tex", RT_G3}}, {}, {}, nullptr, true},
        {"fxSmartGamma2B", "fxSmartGama2B", {{"fxSmartGama2BTex", RT_G3}}, {}, {}, nullptr, true},
        {"fxSmartGamma1", "fxSmartGama1", {{"fxSmartGama1Tex", RT_G2}}, {}, {}, nullptr, true},
        {"fxSmartGamma0", "fxSmartGama0", {{"fxSmartGama0Tex", RT_G1}}, {}, {}, nullptr, true},
        {"fxSmartGamma0A", "fxSmartGama0AB", {{"fxSmartGama0ABTex0", RT_G0A}, {"fxSmartGama0ABTex1", RT_G0X}},
         {}, {}, nullptr, true},
        {"fxSmartGamma0B", "fxSmartGama0AB", {{"fxSmartGama0ABTex0", RT_G0B}, {"fxSmartGama0ABTex1", RT_G0X}},
         {}, {}, nullptr, true},
        {"fxBlurInfraH", "fxBlurInfra", {{"fxBlurInfraTex", RT_B}}, {},
         {{"fxBlurInfraParams", {0.001953125f, 0.001953125f, 1, 0}}}, nullptr, true},
        {"fxBlurInfraV", "fxBlurInfra", {{"fxBlurInfraTex", RT_C}}, {},
         {{"fxBlurInfraParams", {0.001953125f, -0.001953125f, 1, 0}}}, nullptr, true},
        {"fxNightCompose", "fxNightCompose", {{"fxNightComposeTex0", RT_C}},
         {{"fxNightComposeTex1", "NightGradient.dds", 0, 0, 0, 1, 0},
          {"fxNightComposeTex2", "ScanlinesEffect.dds", 1, 1, 1, 1, 0}}, {}, "fxNightComposeTimer", true},
        {"fxNightPost1", "fxNightPost1", {{"fxNightPost1Tex0", RT_B}}, {}, {}, nullptr, true},
        {"fxBlurNightH", "fxBlurNight", {{"fxBlurNightTex", RT_C}}, {},
         {{"fxBlurNightParams", {0.001953125f, 0.0025390625f, 1, 0}}}, nullptr, true},
        {"fxBlurNightV", "fxBlurNight", {{"fxBlurNightTex", RT_B}}, {},
         {{"fxBlurNightParams", {0.001953125f, -0.0025390625f, 1, 0}}}, nullptr, true},
        {"fxBlurPsi1", "fxBlurPsi", {{"fxBlurPsiTex", RT_B}}, {},
         {{"fxBlurPsiParams", {0.001953125f, 0.0025390625f, 1, 0}}}, nullptr, true},
        {"fxBlurPsi2", "fxBlurPsi2", {{"fxBlurPsi2Tex0", RT_C}, {"fxBlurPsi2Tex1", RT_D}}, {},
         {{"fxBlurPsiParams", {0.001953125f, -0.0025390625f, 1, 0}}}, nullptr, true},
        {"fxPsiCompose", "fxPsiCompose", {{"fxPsiComposeTex0", RT_B}},
         {{"fxPsiComposeTex1", "PsiGradient2.dds", 0, 0, 0, 1, 0},
          {"fxPsiComposeTex2", "ScanlinesEffect.dds", 1, 1, 1, 1, 0},
          {"fxPsiComposeTex3", "HazeMap.dds", 1, 1, 1, 0, 1},
          {"fxPsiComposeTex4", "PsiStars.dds", 1, 1, 1, 1, 0}}, {}, "fxPsiComposeTimer", true},
        {"fxThermoGradient", "fxThermoGradient", {{"fxThermoGradientTxtr0", RT_B}},
         {{"fxThermoGradientTxtr1", "ThermoGradient.dds", 0, 0, 0, 1, 0},
          {"fxThermoGradientTxtr2", "ScanlinesEffect.dds", 1, 1, 1, 1, 0},
          {"fxThermoGradientTxtr3", "hazeMap.dds", 1, 1, 1, 0, 1}}, {}, "fxThermoGradientTimer", true},
        {"fxPsiStore", "fxPsiStore", {{"fxPsiStoreTex0", RT_B}}, {}, {}, nullptr, true},
    };
    static_assert(FX_MATERIAL_COUNT == 28);
    // FX_MATERIAL_COUNT has to follow the length of the list: this loop stores one id per row, and
    // ReleaseFxMaterials walks FX_MATERIAL_COUNT ids.
    for (size_t i = 0; i < effectMaterials.size(); ++i) {
        const EffectMaterial& entry = effectMaterials[i];
        Material material(m_textures);
        material.name = entry.name;
        // The other rows keep the blend mode a new Material starts with.
        if (i == 0)
            material.blendMode = BM_DEFAULT;
        material.AddEffectByName(entry.effect);
        for (const Sampler& sampler : entry.samplers)
            if (TexAnimBasic* texture = rt(sampler.target))
                material.AddTextureSampler(sampler.parameter, texture);
        for (const File& file : entry.files)
            material.AddTexture(file.parameter, FxTexture(file.file).c_str(), file.s, file.t, file.r, file.noScale,
                                file.mipmaps);
        // The compose's bloom source comes after its gradient, as its list names it.
        if (std::string(entry.effect) == "fxHdrCompose")
            if (TexAnimBasic* texture = rt(RT_G2B))
                material.AddTextureSampler("fxHdrComposeSrcTex3", texture);
        for (const Vec& vec : entry.vectors)
            SetVector(material, vec.parameter, vec.value);
        if (entry.timer)
            SetFloat(material, entry.timer, 0.0f, PS_TIME);
        // Row 4 is the glow material, the one row that needs a glowStr value.
        if (i == 4)
            SetFloat(material, "glowStr", 1.0f);
        const int id = m_materials->CreateMaterial(material, entry.unique);
        // A created entry holds no reference of its own. This one belongs to the scene and is
        // given back in ReleaseFxMaterials.
        m_materials->AddRef(id);
        m_fxMaterials[i] = id;
    }
    m_areaMaterial = m_fxMaterials[0];
    m_fxMade = true;
    ResolveModeEffects();
}

void ZUNUScene::ReleaseFxMaterials()
{
    // The flag guards the ids: without it a second call would release references the scene no
    // longer holds. Clearing it at the end lets CreateFxMaterials build the set again.
    if (!m_fxMade)
        return;
    for (int i = 0; i < FX_MATERIAL_COUNT; ++i)
        if (m_materials)
            m_materials->Release(m_fxMaterials[i], false);
    m_fxMade = false;
}

// --- gui3d materials ----------------------------------------------------------------------------

void ZUNUScene::CreateGui3dMaterials()
{
    // Builds two sets of materials over the same colours. The first set fills the slots below
    // GUI3D_COLOR_COUNT, and the second repeats each colour at slot + GUI3D_COLOR_COUNT.
    if (m_gui3dMade || !m_materials)
        return;
    for (int i = 0; i < GUI3D_COLOR_COUNT; ++i) {
        Vector4 color;
        // Slots 0 to 6 take the table colours, 7 the highlight colour, and later ones the neutral
        // colour. Callers of GetGui3dMaterial reach slot 8 by passing -1.
        if (i < 7)
            color = *SceneColorTable::GetColor(i);
        else if (i == 7)
            color = *SceneColorTable::GetHighlightColor();
        else
            color = *SceneColorTable::GetNeutralColor();
        // Replaces whatever alpha the colour table holds, so all gui3d colours share one opacity
        // value.
        color.w = 0.9f;
        m_gui3d.basicColor[i] = color;
        m_gui3d.overlayParameter[i] = Vector4(1, 1, 1, i < 7 ? 0.08f : i == 7 ? 0.1f : 0.2f);
        m_gui3d.highlightColor[i] = Vector4(1, 1, 1, i < 7 ? 0.8f : 1.0f);
        // Creation clears the highlight flags, so a highlight has to be set after the materials
        // exist if it is to last.
        m_highlight[i] = false;
    }
    for (int slot = 0; slot < GUI3D_MATERIAL_COUNT; ++slot) {
        const int colorSlot = slot % GUI3D_COLOR_COUNT;
        Material material(m_textures);
        char name[32];
        // The prefix has 9 characters and an int prints as at most 11, so with the terminator a
        // name needs 21 bytes at most and fits.
        std::snprintf(name, sizeof(name), "gui3dMat_%d", slot);
        material.name = name;
        for (const char* effect : GUI3D_EFFECTS)
            material.AddEffectByName(effect);
        material.AddTexture("gui3dBasicTex", "Share/Textures/Interface/Gui3D.dds", false, false, false, true, true);
        SetVector(material, "gui3dBasicCol", m_gui3d.basicColor[colorSlot]);
        SetVector(material, "gui3dOverlayPar", m_gui3d.overlayParameter[colorSlot]);
        SetVector(material, "gui3dHilightCol", m_gui3d.highlightColor[colorSlot]);
        SetFloat(material, "gui3dHilightTimer", 0.0f, PS_TIME);
        material.blendMode = BM_DEFAULT;
        material.twoSided = 0;
        // Unique: the two sets of one colour slot take different overlay states in the same frame,
        // which two names of one shared entry could not.
        const int id = m_materials->CreateMaterial(material, true);
        m_materials->AddRef(id);
        m_gui3d.materials[slot] = id;
        // All seven effects were added above so that they can be switched by name later. Starting
        // at 1 turns off all but gui3dBasic.
        for (size_t e = 1; e < sizeof(GUI3D_EFFECTS) / sizeof(GUI3D_EFFECTS[0]); ++e)
            m_materials->SetEffectEnabledByName(id, GUI3D_EFFECTS[e], false);
    }
    m_gui3dMade = true;
}

void ZUNUScene::ReleaseGui3dMaterials()
{
    if (!m_gui3dMade)
        return;
    for (int& id : m_gui3d.materials) {
        if (m_materials)
            m_materials->Release(id, false);
        // If the materials cannot be rebuilt later, GetGui3dMaterial then returns -1 and not an id
        // that was released.
        id = -1;
    }
    m_gui3dMade = false;
}

// Builds the materials on first use and returns the id without taking a reference for the caller.
// Slot -1 is an alias for 8; other slots outside the range give -1.
int ZUNUScene::GetGui3dMaterial(int slot, bool firstSet)
{
    if (slot == -1)
        slot = 8;
    CreateGui3dMaterials();
    if (slot < 0 || slot >= GUI3D_COLOR_COUNT)
        return -1;
    return m_gui3d.materials[firstSet ? slot : slot + GUI3D_COLOR_COUNT];
}

// Stores the flag, but switches gui3dHilight on the first-set material only. The second set reads
// the flag in SetOverlayMode, so a change made while the overlay is on reaches it at the next
// SetOverlayMode(true).
void ZUNUScene::SetGui3dHighlight(int slot, bool on)
{
    if (slot == -1)
        slot = 8;
    if (slot < 0 || slot >= GUI3D_COLOR_COUNT)
        return;
    m_highlight[slot] = on;
    if (m_gui3dMade && m_materials)
        m_materials->SetEffectEnabledByName(m_gui3d.materials[slot], "gui3dHilight", on);
}

bool ZUNUScene::GetGui3dHighlight(int slot) const
{
    return slot >= 0 && slot < GUI3D_COLOR_COUNT && m_highlight[slot];
}

// Switches one effect on both sets alike. A call made before the materials exist has no effect and
// is not remembered.
void ZUNUScene::SetGui3dEffect(const char* effect, bool on)
{
    if (!m_gui3dMade || !m_materials)
        return;
    for (int id : m_gui3d.materials)
        m_materials->SetEffectEnabledByName(id, effect, on);
}

// With the overlay on, the whole first set shows gui3dOverlay. A second-set material shows it only
// if its colour is highlighted and otherwise gets gui3dHide, so exactly one of those two effects
// is on for it.
void ZUNUScene::SetOverlayMode(bool on)
{
    if (!m_gui3dMade || !m_materials)
        return;
    for (int slot = 0; slot < GUI3D_MATERIAL_COUNT; ++slot) {
        const int id = m_gui3d.materials[slot];
        // Both effects are cleared on both sets, whatever the flags say, so highlights changed
        // while the overlay was on cannot leave a material hidden.
        if (!on) {
            m_materials->SetEffectEnabledByName(id, "gui3dOverlay", false);
            m_materials->SetEffectEnabledByName(id, "gui3dHide", false);
        } else if (slot < GUI3D_COLOR_COUNT) {
            m_materials->SetEffectEnabledByName(id, "gui3dOverlay", true);
        } else {
            // Both sets share one flag per colour, so the second-set slot is brought back into the
            // range of the first.
            const bool highlighted = m_highlight[slot - GUI3D_COLOR_COUNT];
            m_materials->SetEffectEnabledByName(id, "gui3dOverlay", highlighted);
            m_materials->SetEffectEnabledByName(id, "gui3dHide", !highlighted);
        }
    }
}

// No reference is taken here, unlike for the fx and gui3d materials: the caller has to hold and
// release its own. The two arguments reach the shader as x and y of fxScannerWaveParam. Without a
// material manager the result is -1.
int ZUNUScene::CreateScannerWaveMaterial(unsigned a, unsigned b)
{
    if (!m_materials)
        return -1;
    Material material(m_textures);
    material.name = "scannerWave";
    material.blendMode = BM_SCREEN;
    material.twoSided = 1;
    material.AddEffectByName("fxScannerWave");
    material.AddTexture("fxScannerWaveTex0", FxTexture("Scanner0.dds").c_str(), true, true, true, false, true);
    material.AddTexture("fxScannerWaveTex1", FxTexture("Scanner1.dds").c_str(), false, false, false, true, true);
    SetFloat(material, "fxScannerWaveTime", 0.0f, PS_TIME);
    SetFloat(material, "fxScannerGameTime", 0.0f, PS_GAME_TIME);
    SetVector(material, "fxScannerWaveParam", Vector4(float(a), float(b), 0, 0));
    return m_materials->CreateMaterial(material, true);
}

// --- view mappings ------------------------------------------------------------------------------

int ZUNUScene::MapNormal(int materialId, SceneNode*)
{
    // For mode m the on bit is 1 << 2m and the off bit 2 << 2m; mode 3 gives 0x40 and 0x80. The id
    // comes back unchanged, so a node keeps a copy that MapThermal or MapPsi gave it earlier, and
    // the table switches that copy's heat and psi effects off.
    ApplyModeEffects(materialId, 1 << (2 * MODE_NORMAL), 2 << (2 * MODE_NORMAL));
    return materialId;
}

int ZUNUScene::MapNight(int materialId, SceneNode*)
{
    // This does not turn gui3dNight on: its pair for this mode is 00, so that effect is left to
    // other callers.
    ApplyModeEffects(materialId, 1 << (2 * MODE_NIGHT), 2 << (2 * MODE_NIGHT));
    return materialId;
}

int ZUNUScene::MapThermal(int materialId, SceneNode*)
{
    if (!m_materials || !m_programs)
        return materialId;
    // Gui3d materials are switched in place and get no heat copy, so the ids kept in m_gui3d go on
    // naming the materials in use.
    if (m_materials->HasEffectByName(materialId, "gui3dBasic", false)) {
        m_materials->SetEffectEnabledByName(materialId, "gui3dNight", false);
        m_materials->SetEffectEnabledByName(materialId, "gui3dPsi", false);
        m_materials->SetEffectEnabledByName(materialId, "gui3dInfra", true);
        return materialId;
    }
    ApplyModeEffects(materialId, 1 << (2 * MODE_THERMAL), 2 << (2 * MODE_THERMAL));
    // The heat parameters go into a copy, so the source entry keeps its own. If the copy cannot be
    // filled, the node stays on its old material.
    Material copy(m_textures);
    if (!m_materials->GetMaterial(copy, materialId))
        return materialId;
    // The lowest factor, which selects row 0. It stands when the material has no heatEmitter
    // effect or no stored factor is found.
    int heatFactor = -5;
    const int heatEffect = m_programs->GetEffectId("heatEmitter");
    // The material's own heatFactor comes first, then the effect's value. Both are read as a
    // 32-bit integer, which matches the PT_INT parameter written below.
    if (heatEffect >= 0 && m_materials->HasEffect(materialId, heatEffect, false)) {
        if (const ProgramParameter* own = FindParameter(copy, "heatFactor"); own && !own->data.empty()) {
            heatFactor = *reinterpret_cast<const int32_t*>(own->data.data());
        } else {
            const int index = m_materials->FindEffectParameter(materialId, heatEffect, "heatFactor");
            if (const void* data = index >= 0 ? m_materials->GetEffectParameterData(materialId, heatEffect, index)
                                              : nullptr)
                heatFactor = *static_cast<const int32_t*>(data);
        }
    } else {
        copy.AddEffectByName("heatEmitter");
        const std::string noise = FxTexture("ThermoNoise.dds");
        // A material that already samples the noise texture does not get a second stage for it.
        if (!HasStageWithFile(copy, noise))
            copy.AddTexture("thermoTxtr0", noise.c_str(), true, true, true, false, true);
    }
    // ThermalRow clamps as well, but here the clamped value is also stored, so heatFactor and
    // thermoPar agree: 9 is stored as 3 and goes with row 8.
    heatFactor = std::clamp(heatFactor, -5, 3);
    copy.SetParameter("heatFactor", PS_VALUE, PT_INT, 1, &heatFactor);
    SetVector(copy, "thermoPar", ThermalRow(heatFactor));
    return m_materials->CreateMaterial(copy, false);
}

int ZUNUScene::MapPsi(int materialId, SceneNode* node)
{
    if (!m_materials || !m_programs)
        return materialId;
    if (m_materials->HasEffectByName(materialId, "gui3dBasic", false)) {
        m_materials->SetEffectEnabledByName(materialId, "gui3dInfra", false);
        m_materials->SetEffectEnabledByName(materialId, "gui3dNight", false);
        m_materials->SetEffectEnabledByName(materialId, "gui3dPsi", true);
        return materialId;
    }
    ApplyModeEffects(materialId, 1 << (2 * MODE_PSI), 2 << (2 * MODE_PSI));
    // RemapMaterials passes a null node for optimized meshes, so these take the passive effect.
    const bool active = node && GetNodeTag(node)->kind == TAG_PSI_ACTIVE;
    const char* effect = active ? "fxPsiActive" : "fxPsiPassive";
    // ApplyModeEffects has just switched the effect on, since both psi effects are on in this
    // mode, so no copy is needed. This also keeps repeated mapping from adding the effect and its
    // textures again.
    if (m_materials->HasEffectByName(materialId, effect, false))
        return materialId;
    Material copy(m_textures);
    if (!m_materials->GetMaterial(copy, materialId))
        return materialId;
    copy.AddEffectByName(effect);
    const std::string gradient = FxTexture("PsiGradient.dds");
    if (active) {
        copy.AddTexture("fxPsiActiveTex0", gradient.c_str(), true, true, false, true, true);
    } else {
        copy.AddTexture("fxPsiPassiveTex0", FxTexture("PsiNoise.dds").c_str(), true, true, true, true, true);
        copy.AddTexture("fxPsiPassiveTex1", gradient.c_str(), true, true, false, true, true);
    }
    return m_materials->CreateMaterial(copy, false);
}

// --- re-mapping the scene -----------------------------------------------------------------------

namespace {

// Carries the scene and the mapping through the void pointer of Walk. It lives on the stack of
// RemapNodeMaterials, so nothing may keep the pointer after the walk.
struct RemapContext
{
    ZUNUScene* scene;
    ZUNUScene::Mapping mapping;
};

}

bool ZUNUScene::RemapWalker(void* argument, SceneNode* node)
{
    auto* context = static_cast<RemapContext*>(argument);
    // Mesh nodes with flag 0x20 keep the material they have.
    if (node->IsMeshNode() && !node->HasFlag(0x20)) {
        auto* leaf = static_cast<SceneDummyModelLeaf*>(node);
        const int materialId = leaf->GetMaterialId();
        if (materialId >= 0) {
            const int mapped = (context->scene->*context->mapping)(materialId, node);
            // SetMaterial takes the leaf's reference on the new id, which a freshly created
            // material needs because it starts with none.
            if (mapped != materialId)
                leaf->SetMaterial(mapped);
        }
    } else if ((node->GetType() & SceneNode::TYPE_PARTICLE) != 0) {
        // The node goes along so that MapPsi can read its tag for the particle materials too.
        if (ParticleInterface* system = static_cast<SceneParticleNode*>(node)->GetSystem())
            context->scene->RemapParticleMaterials(system, node, context->mapping);
    }
    return true;
}

void ZUNUScene::RemapMaterials(Mapping mapping)
{
    // The graph is mapped even when there are no buckets, which only the optimized meshes use.
    RemapNodeMaterials(m_sceneRoot, mapping);
    if (!m_buckets || !mapping)
        return;
    // Optimized meshes of the face tree, each bucket last to first: a mesh whose material changes
    // moves to the bucket of the new one, behind the positions still to visit.
    for (int bucket = 0; bucket < m_bucketCount; ++bucket) {
        for (size_t position = m_buckets[bucket].size(); position-- > 0;) {
            // MoveMeshToBucket takes meshes out of the bucket being walked, so the position is
            // tested against the current size each time.
            if (position >= m_buckets[bucket].size())
                continue;
            const int index = m_buckets[bucket][position];
            if (index < 0 || size_t(index) >= m_optimizedMeshes.size())
                continue;
            const int materialId = m_optimizedMeshes[size_t(index)].materialId;
            if (materialId <= 0)
                continue;
            // A mesh moved into a later bucket is visited again there with its new id, so a
            // mapping has to cope with its own result. MapPsi does so by returning an id that
            // already has the effect.
            const int mapped = (this->*mapping)(materialId, nullptr);
            if (mapped != materialId)
                MoveMeshToBucket(bucket, int(position), mapped);
        }
    }
    // Runs once after all the moves, because they change what the buckets contain.
    RebuildBucketOrder();
}

// Maps one subtree and leaves the buckets alone; a null subtree or mapping is ignored.
void ZUNUScene::RemapNodeMaterials(SceneNode* subtree, Mapping mapping)
{
    if (!subtree || !mapping)
        return;
    RemapContext context{this, mapping};
    subtree->Walk(&context, RemapWalker, true);
}

