/*
 * Turns a material entry into GL state for one draw and puts that state back afterwards.
 * BeginMaterial sets culling, colour, textures, blending and alpha test in turn, then binds the
 * program combination, and reports through vertexFlags and unitMap which coordinate sets the mesh
 * must supply. Textures take one of two routes: one unit per effect sampler when the combination
 * uses programs, otherwise fixed units for the base, ground blend and lightmap textures. The units
 * used are remembered in members that EndMaterial reads, so the two calls must come in pairs, with
 * the same id and flags.
 */
#include "libvorrel/render/materials/MaterialManager.h"

#include "libvorrel/render/materials/MaterialTextures.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/render/images/TextureManager.h"

#include <algorithm>

namespace mt = material_textures;

namespace {
// Also keeps the program combination from being bound, since BeginMaterial tests it together with
// FLAG_NO_PROGRAMS.
constexpr int FLAG_NO_TEXTURES = 0x2;
constexpr int FLAG_KEEP_LIGHTMAP_TEXTURES = 0x4;
constexpr int FLAG_KEEP_VERTEX_ARRAYS = 0x20;
constexpr int FLAG_NO_LIGHTMAP_TEXTURE = 0x40;
constexpr int FLAG_WHITE = 0x80;
// Skips only the binding and unbinding of the combination; textures are still laid out per sampler
// when the combination uses programs.
constexpr int FLAG_NO_PROGRAMS = 0x800;

// The vertex-array bit and unit-map value of a texture-coordinate set; false for no such set.
bool SetBits(int set, int& bits)
{
    // A set outside 0 to 3 leaves bits untouched, so callers must test the result before using it,
    // either as a mask or to justify indexing unitMap by the set.
    switch (set) {
    case 0: bits = 1; return true;
    case 1: bits = 4; return true;
    case 2: bits = 5; return true;
    case 3: bits = 6; return true;
    default: return false;
    }
}

bool Has(const GLExtensions* extensions, GLExtensions::Extension extension)
{
    // A null pointer counts as having no extensions, which is the case when the manager has no
    // program manager.
    return extensions && extensions->Has(extension);
}

void ActiveTexture(const GLExtensions* extensions, int unit)
{
    // The unit enumerants are consecutive, so unit 2 selects GL_TEXTURE2_ARB. Without the
    // extension the call does nothing and the current unit stays selected.
    if (Has(extensions, GLExtensions::ARB_multitexture))
        glext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
}

bool IsDefaultFactors(const BlendParams& blend)
{
    // These are the factors EndMaterial restores, so they are in force between materials and need
    // no call when a material asks for them.
    return blend.sourceRGB == GL_SRC_ALPHA && blend.destinationRGB == GL_ONE_MINUS_SRC_ALPHA &&
           blend.sourceAlpha == GL_SRC_ALPHA && blend.destinationAlpha == GL_ONE_MINUS_SRC_ALPHA;
}

bool HasBlendColour(const BlendParams& blend)
{
    // All zeros is GL's initial blend colour and the value EndMaterial restores, so only another
    // colour has to be sent.
    return blend.colour[0] != 0 || blend.colour[1] != 0 || blend.colour[2] != 0 || blend.colour[3] != 0;
}
}

int MaterialManager::BeginMaterial(int id, int flags, int& vertexFlags, int* unitMap,
                                   std::vector<VertexAttribRequest>& requests)
{
    TexAnimRefScope scope(m_animations);
    MaterialEntry* entry = Entry(id);
    if (!entry)
        return -1;
    const GLExtensions* ext = m_programs ? m_programs->GetExtensions() : nullptr;
    TextureManager* textures = GetTextureManager();
    // Sampler textures are appended below and EndMaterial acts on all four members, so anything
    // left from an earlier draw must go first.
    m_samplerTextures.clear();
    m_boundLightmap = NO_TEX_ANIM;
    m_boundLightmapUnit = -1;
    m_boundGroundBlend = false;

    // Culling is taken to be on between materials: EndMaterial enables it again without having
    // saved the previous state.
    if (entry->twoSided == 1)
        glDisable(GL_CULL_FACE);
    // Clears the caller's bits 0 and 1 before the material adds its own. For example 7 becomes 4,
    // then 6 with the next step, and 7 again if a texture uses set 0.
    if (flags & FLAG_KEEP_VERTEX_ARRAYS)
        vertexFlags &= ~3;
    vertexFlags |= 2;
    if (flags & FLAG_WHITE)
        glColor4f(1, 1, 1, 1);
    else
        glColor4f(entry->colour.x, entry->colour.y, entry->colour.z, entry->colour.w);

    const bool programs = m_programs && m_programs->CombinationUsesPrograms(entry->combination);
    if ((flags & FLAG_NO_TEXTURES) || entry->textureCount == 0) {
        glDisable(GL_TEXTURE_2D);
    } else {
        // A texture's position in this list is its texture unit, here, in BindCombination and in
        // EndMaterial. Duplicates are kept, so two samplers of one texture take two units.
        // Samplers beyond MAX_STAGES get none.
        for (const MaterialEffect& effect : entry->effects)
            if (effect.enabled)
                for (const ProgramParameter& parameter : effect.parameters)
                    if (parameter.IsSampler() && IsTexAnimRef(parameter.GetSamplerValue()) &&
                        m_samplerTextures.size() < size_t(Material::MAX_STAGES))
                        m_samplerTextures.push_back(parameter.GetSamplerValue());
        // Only entries from textureCount upwards are emptied; with two textures, unitMap[0] and
        // unitMap[1] keep the caller's values unless they are written below.
        if (unitMap)
            for (int unit = std::max(entry->textureCount, 0); unit < MaterialSource::UNIT_COUNT; ++unit)
                unitMap[unit] = -1;
        if (programs) {
            for (size_t i = 0; i < m_samplerTextures.size(); ++i) {
                ActiveTexture(ext, int(i));
                if (textures)
                    textures->UpdateTexture(mt::TextureIndex(m_samplerTextures[i]));
                if (i >= entry->texCoordSets.size())
                    continue;
                // Samplers follow effect order, not stage order, so the set is found through the
                // texture. With textures A, B on sets 0, 1 and samplers B, A, unit 0 holds B and
                // yields set 1, and unit 1 holds A and yields set 0.
                const auto at = std::find(entry->textures.begin(), entry->textures.end(), m_samplerTextures[i]);
                if (at == entry->textures.end())
                    continue;
                const int set = entry->texCoordSets[size_t(at - entry->textures.begin())];
                int bits = 0;
                if (SetBits(set, bits)) {
                    vertexFlags |= bits;
                    if (unitMap)
                        unitMap[set] = set;
                }
            }
            ActiveTexture(ext, 0);
            if (unitMap) {
                // The distinct sets in order of first appearance, then -1.
                int compact[MaterialSource::UNIT_COUNT];
                // Works in a copy because the map is both source and result. For example 1, 0, 1,
                // -1 becomes 1, 0, -1, -1.
                int used = 0;
                for (int unit = 0; unit < MaterialSource::UNIT_COUNT; ++unit) {
                    const int value = unitMap[unit];
                    if (value != -1 && std::find(compact, compact + used, value) == compact + used)
                        compact[used++] = value;
                }
                for (int unit = 0; unit < MaterialSource::UNIT_COUNT; ++unit)
                    unitMap[unit] = unit < used ? compact[unit] : -1;
            }
        } else {
            // Index 0 is valid because a textureCount of 0 was handled above. Unit 0 is expected
            // to be active here, so each step below that selects another unit returns to it.
            mt::Bind(m_animations, entry->textures[0]);
            int bits = 0;
            const int set0 = entry->texCoordSets.empty() ? 0 : entry->texCoordSets[0];
            if (unitMap)
                unitMap[0] = set0;
            if (SetBits(set0, bits))
                vertexFlags |= bits;
            const int groundBlend = EffectIdOf(m_groundBlendEffect, "ground_blend3_ga");
            const int lightmap = EffectIdOf(m_lightmapEffect, "lightmap");
            bool groundOn = false;
            for (const MaterialEffect& effect : entry->effects) {
                if (!effect.enabled)
                    continue;
                if (effect.effectId == groundBlend && groundBlend >= 0 && entry->textures.size() >= 2) {
                    ActiveTexture(ext, 1);
                    glEnable(GL_TEXTURE_2D);
                    mt::Bind(m_animations, entry->textures[1]);
                    ActiveTexture(ext, 0);
                    // The second ground texture shares coordinate set 0, whatever its own entry in
                    // texCoordSets says.
                    if (unitMap)
                        unitMap[1] = 0;
                    groundOn = true;
                    m_boundGroundBlend = true;
                }
            }
            // A second pass is needed because effects are sorted by id: the lightmap may come
            // before the ground blend, yet its unit depends on whether that one is on.
            for (const MaterialEffect& effect : entry->effects) {
                if (!effect.enabled || effect.effectId != lightmap || lightmap < 0)
                    continue;
                for (const ProgramParameter& parameter : effect.parameters) {
                    if (parameter.name != "lightMapTex" || !parameter.IsSampler())
                        continue;
                    const int32_t stage = std::find(entry->textures.begin(), entry->textures.end(),
                                                    parameter.GetSamplerValue()) - entry->textures.begin();
                    // A texture that was not found gives a stage equal to the texture count, which
                    // this test rejects.
                    if (stage < 0 || stage >= int32_t(entry->textures.size()) || stage > 15)
                        continue;
                    // Unit 1 belongs to the ground blend when it is on, which moves the lightmap
                    // to unit 2.
                    const int unit = groundOn ? 2 : 1;
                    ActiveTexture(ext, unit);
                    glEnable(GL_TEXTURE_2D);
                    mt::Bind(m_animations, entry->textures[size_t(stage)]);
                    ActiveTexture(ext, 0);
                    const int set = size_t(stage) < entry->texCoordSets.size() ? entry->texCoordSets[size_t(stage)] : 0;
                    if (unitMap)
                        unitMap[unit] = set;
                    if (SetBits(set, bits))
                        vertexFlags |= bits;
                    m_boundLightmap = entry->textures[size_t(stage)];
                    m_boundLightmapUnit = unit;
                }
            }
        }
        if (entry->lightmapStage != -1 && !(flags & FLAG_KEEP_LIGHTMAP_TEXTURES) && (flags & FLAG_NO_LIGHTMAP_TEXTURE))
            glDisable(GL_TEXTURE_2D);
    }

    if (entry->blendMode != BM_NONE) {
        // An entry without its own parameters uses a default-constructed BlendParams. EndMaterial
        // makes the same choice, so both calls test the same values and undo exactly what was set.
        const BlendParams blend = entry->blendParams ? *entry->blendParams : BlendParams();
        if (blend.equation != GL_FUNC_ADD && Has(ext, GLExtensions::EXT_blend_minmax))
            glext::glBlendEquationEXT(GLenum(blend.equation));
        if (!IsDefaultFactors(blend)) {
            if (Has(ext, GLExtensions::EXT_blend_func_separate))
                glext::glBlendFuncSeparateEXT(GLenum(blend.sourceRGB), GLenum(blend.destinationRGB),
                                     GLenum(blend.sourceAlpha), GLenum(blend.destinationAlpha));
            else
                glBlendFunc(GLenum(blend.sourceRGB), GLenum(blend.destinationRGB));
        }
        if (HasBlendColour(blend) && Has(ext, GLExtensions::EXT_blend_color))
            glext::glBlendColorEXT(blend.colour[0], blend.colour[1], blend.colour[2], blend.colour[3]);
        glEnable(GL_BLEND);
    }
    if (entry->alphaTest) {
        // GL_GREATER with 0.5 is the setting kept between materials, so only a different function
        // or reference is sent.
        if (entry->alphaFunc != GL_GREATER || entry->alphaRef != 0.5f)
            glAlphaFunc(GLenum(entry->alphaFunc), entry->alphaRef);
        glEnable(GL_ALPHA_TEST);
    }
    // Comes last because it needs the finished sampler list, whose order gives the units. Fallback
    // combinations are never bound.
    if (!(flags & (FLAG_NO_PROGRAMS | FLAG_NO_TEXTURES)) && m_programs &&
        m_programs->IsCombinationValid(entry->combination) && !m_programs->IsFallbackCombination(entry->combination) &&
        programs)
        m_programs->BindCombination(entry->combination, requests, entry->effects, m_samplerTextures);
    return 0;
}

void MaterialManager::EndMaterial(int id, int flags)
{
    TexAnimRefScope scope(m_animations);
    MaterialEntry* entry = Entry(id);
    if (!entry)
        return;
    const GLExtensions* ext = m_programs ? m_programs->GetExtensions() : nullptr;
    TextureManager* textures = GetTextureManager();
    const bool programs = m_programs && m_programs->CombinationUsesPrograms(entry->combination);
    if (!(flags & FLAG_NO_PROGRAMS) && programs)
        m_programs->UnbindCombination(entry->combination);
    if (entry->twoSided == 1)
        glEnable(GL_CULL_FACE);
    if ((flags & FLAG_NO_TEXTURES) || entry->textureCount == 0) {
        glEnable(GL_TEXTURE_2D);
    } else if (programs) {
        // Walks the list BeginMaterial built, so each texture is released on the unit it was bound
        // to.
        for (size_t i = 0; i < m_samplerTextures.size(); ++i) {
            ActiveTexture(ext, int(i));
            if (textures)
                textures->UnbindTexture(mt::TextureIndex(m_samplerTextures[i]));
        }
        ActiveTexture(ext, 0);
    } else {
        mt::Unbind(m_animations, entry->textures[0]);
        // Relies on what BeginMaterial recorded instead of searching the effects again, so an
        // effect switched on or off in between does not change which extra units are cleared.
        if (m_boundGroundBlend) {
            ActiveTexture(ext, 1);
            mt::Unbind(m_animations, entry->textures[1]);
            glDisable(GL_TEXTURE_2D);
        }
        if (m_boundLightmapUnit >= 0) {
            ActiveTexture(ext, m_boundLightmapUnit);
            mt::Unbind(m_animations, m_boundLightmap);
            glDisable(GL_TEXTURE_2D);
        }
        ActiveTexture(ext, 0);
    }
    if (entry->blendMode != BM_NONE) {
        const BlendParams blend = entry->blendParams ? *entry->blendParams : BlendParams();
        if (blend.equation != GL_FUNC_ADD && Has(ext, GLExtensions::EXT_blend_minmax))
            glext::glBlendEquationEXT(GL_FUNC_ADD);
        // The plain call sets the RGB and alpha factors together, so it also undoes separate
        // factors.
        if (!IsDefaultFactors(blend))
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (HasBlendColour(blend) && Has(ext, GLExtensions::EXT_blend_color))
            glext::glBlendColorEXT(0, 0, 0, 0);
        glDisable(GL_BLEND);
    }
    if (entry->alphaTest) {
        if (entry->alphaFunc != GL_GREATER || entry->alphaRef != 0.5f)
            glAlphaFunc(GL_GREATER, 0.5f);
        glDisable(GL_ALPHA_TEST);
    }
    m_samplerTextures.clear();
    m_boundGroundBlend = false;
    m_boundLightmapUnit = -1;
    m_boundLightmap = NO_TEX_ANIM;
}
