/*
 * Keeps a table of finished materials under integer ids, so that equal descriptions can share one
 * entry. A description is normalized and reduced to a key, the bucket for that key is searched for
 * a match, and without one an entry is built and filed under the next free id. The variant methods
 * read an entry back into a description, change that and file it again, so the id they return may
 * differ from the one passed in. Entries start with a reference count of 0, and id 0 is kept for
 * the empty material. Samplers of enabled effects hold texture references, while descriptions and
 * disabled effects hold stage numbers.
 */
#include "libvorrel/render/materials/MaterialManager.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/materials/MaterialTextures.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/RenderLog.h"
#include "libvorrel/render/images/TextureDesc.h"

#include <algorithm>
#include <cstring>

namespace mt = material_textures;

namespace {
constexpr int32_t GL_ONE_ = 1;
constexpr int32_t GL_ZERO_ = 0;
constexpr int32_t GL_DST_COLOR_ = 0x0306;
constexpr int32_t GL_ONE_MINUS_DST_COLOR_ = 0x0307;

bool ByName(const ProgramParameter& a, const ProgramParameter& b)
{
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
}

void SortUnique(std::vector<int32_t>& ids)
{
    // std::unique drops a repeat only when it stands next to its equal, so the sort has to come
    // first: 5, 2, 5 becomes 2, 5, 5 and then 2, 5.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// The position of a texture in the list, or the list's length when it is not there.
int32_t StageOf(const std::vector<TexAnimRef>& textures, int32_t textureCount, TexAnimRef ref)
{
    const auto at = std::find(textures.begin(), textures.end(), ref);
    return at == textures.end() ? textureCount : int32_t(at - textures.begin());
}

// Every texture of the material (none without an entry or textures) through one of the texture calls.
void ForEachTexture(const MaterialEntry* entry, void (*call)(TexAnimRef))
{
    // The count is tested as well as the list, because MakeEntry sets the count to 0 when one
    // texture cannot be acquired, while the list may still hold references to the others.
    if (entry && entry->textureCount != 0)
        for (TexAnimRef ref : entry->textures)
            call(ref);
}

// The texture of a stage of a material with textures, null without one.
const TexAnimRef* TextureOfStage(const MaterialEntry* entry, int stage)
{
    // With a count of 0 all stages are refused, even if the list still holds references that wait
    // for DeleteEntry.
    if (!entry || entry->textureCount == 0 || stage < 0 || stage >= int(entry->textures.size()))
        return nullptr;
    return &entry->textures[size_t(stage)];
}

// Screen and multiply blending fix how stage 0 combines with the fragment colour.
void AdjustStagesForBlend(Material& material)
{
    // CreateVariant and CreateMaterial run this before they take the key, so a lookup compares
    // stage 0 in the same form in which MakeEntry acquired the stored texture. It sets fixed
    // values, so the second run inside MakeEntry changes nothing more.
    if (material.stageCount < 1)
        return;
    TextureDesc& stage = material.Stage(0);
    if (material.blendMode == BM_SCREEN) {
        stage.envMode = 1;
    } else if (material.blendMode == BM_MULTIPLY) {
        stage.envMode = 3;
        for (float& component : stage.envColour)
            component = 1.0f;
    }
}
}

// Both managers must outlive this object, because the destructor still hands textures and effect
// combinations back through them. Global defaults are installed only where none are set, and the
// two flags remember that for the destructor.
MaterialManager::MaterialManager(TexAnimManager* animations, ProgramManager* programs)
    : m_animations(animations), m_programs(programs), m_entries(INITIAL_SLOTS), m_buckets(BUCKET_COUNT)
{
    // Ids wait in a queue, lowest first. The first entry filed, the empty material at the end of
    // this constructor, therefore gets id 0, which Release, EndOfList, PurgeUnused and SetColour
    // all rely on.
    for (uint32_t id = 0; id < INITIAL_SLOTS; ++id)
        m_freeIds.push_back(int32_t(id));
    if (m_animations && !GetTexAnimRefManager()) {
        SetTexAnimRefManager(m_animations);
        m_installedRefManager = true;
    }
    // The defaults are replaced only when neither manager is set, so a second material manager
    // leaves those of the first in place.
    if (!Material::GetDefaultTexAnimManager() && !Material::GetDefaultProgramManager()) {
        Material::SetDefaultManagers(mt::GetTextureManager(m_animations), m_animations, m_programs);
        m_installedDefaults = true;
    }
    m_samplerTextures.reserve(Material::MAX_STAGES);
    Material empty(mt::GetTextureManager(m_animations));
    empty.name = "empty material";
    const uint32_t key = empty.Key();
    FileEntry(MakeEntry(empty, false, key));
}

MaterialManager::~MaterialManager()
{
    {
        // The inner block closes this scope before the installed managers are looked at.
        // PurgeUnused takes the entries with a count of 0; the loop after it deletes the rest,
        // including id 0 and entries that still have references.
        TexAnimRefScope scope(m_animations);
        PurgeUnused();
        for (uint32_t id = 0; id < m_entries.size(); ++id)
            if (m_entries.IsSet(id))
                DeleteEntry(int(id));
    }
    // Only what this manager installed is taken away, and only while it is still in place.
    if (m_installedRefManager && GetTexAnimRefManager() == m_animations)
        SetTexAnimRefManager(nullptr);
    if (m_installedDefaults && Material::GetDefaultTexAnimManager() == m_animations &&
        Material::GetDefaultProgramManager() == m_programs)
        Material::SetDefaultManagers(nullptr, nullptr, nullptr);
}

MaterialEntry* MaterialManager::Entry(int id)
{
    // Only -1 is screened here. Other ids go straight to the table, so callers must pass the id of
    // a living material; for an id that may be stale, Lookup is the one to use.
    if (id == -1)
        return nullptr;   // no material: the callers answer with their failure value
    return m_entries.at(uint32_t(id));
}

MaterialEntry* MaterialManager::Lookup(int id)
{
    // Rejects negative ids, ids beyond the table and free slots, so a caller gets null for a
    // material that has been deleted and whose id has not been given out again.
    if (id < 0 || uint32_t(id) >= m_entries.size() || !m_entries.IsSet(uint32_t(id)))
        return nullptr;
    return m_entries.at(uint32_t(id));
}

const MaterialEntry* MaterialManager::FindEntry(int id) const
{
    if (id < 0 || uint32_t(id) >= m_entries.size() || !m_entries.IsSet(uint32_t(id)))
        return nullptr;
    return m_entries.at(uint32_t(id));
}

const void* MaterialManager::GetEntry(int id) const
{
    if (id == -1)
        return nullptr;
    return m_entries.at(uint32_t(id));
}

// --- entries ---

std::unique_ptr<MaterialEntry> MaterialManager::MakeEntry(Material& material, bool unique, uint32_t key)
{
    // Turns a description into an entry that is not yet in the table: plain values are copied,
    // blend factors derived from the mode, textures acquired and effects set up. The order
    // matters, since the samplers are resolved against the texture list filled before them. The
    // entry owns references from here on, so it must go to FileEntry, which either files it or
    // gives them back.
    auto entry = std::make_unique<MaterialEntry>();
    entry->name = material.name;
    entry->textureCount = material.stageCount;
    entry->twoSided = material.twoSided;
    entry->blendMode = material.blendMode;
    entry->alphaTest = material.alphaTest;
    entry->alphaFunc = material.alphaFunc;
    entry->alphaRef = material.alphaRef;
    entry->lightmapStage = material.lightmapStage;
    entry->shadowMapStage = material.shadowMapStage;
    entry->colour = material.colour;
    entry->flags = material.flags;
    entry->fixedPasses = material.fixedPasses;

    // Only BM_CUSTOM takes the factors of the description, falling back to the defaults when it
    // has none. The other modes ignore them, so factors left over from an earlier mode do no harm
    // when a material is read back and its mode changed.
    switch (material.blendMode) {
    case BM_DEFAULT:
        entry->blendParams = std::make_unique<BlendParams>();
        break;
    case BM_CUSTOM:
        entry->blendParams = material.blendParams ? std::make_unique<BlendParams>(*material.blendParams)
                                                  : std::make_unique<BlendParams>();
        break;
    case BM_SCREEN:
        entry->blendParams = std::make_unique<BlendParams>();
        // With the additive equation this gives s * (1 - d) + d, which brightens: a source of 0.5
        // over a destination of 0.5 becomes 0.25 + 0.5 = 0.75.
        entry->blendParams->sourceRGB = entry->blendParams->sourceAlpha = GL_ONE_MINUS_DST_COLOR_;
        entry->blendParams->destinationRGB = entry->blendParams->destinationAlpha = GL_ONE_;
        break;
    case BM_MULTIPLY:
        entry->blendParams = std::make_unique<BlendParams>();
        // Gives s * d + 0, which darkens: 0.5 over 0.5 becomes 0.25.
        entry->blendParams->sourceRGB = entry->blendParams->sourceAlpha = GL_DST_COLOR_;
        entry->blendParams->destinationRGB = entry->blendParams->destinationAlpha = GL_ZERO_;
        break;
    default:
        break;
    }
    AdjustStagesForBlend(material);

    // Stage accepts 0 to 15 only, so a count outside the range is clamped before the loop.
    const int stages = std::clamp(material.stageCount, 0, Material::MAX_STAGES);
    for (int i = 0; i < stages; ++i) {
        const TexAnimRef ref = mt::Acquire(m_animations, material.Stage(i));
        // One failed texture turns texturing off for the whole material, yet the loop goes on.
        // With three stages of which the second fails, the list ends up with two references and
        // the count stays 0, since the minimum taken below cannot raise it. DeleteEntry releases
        // by the list and so still returns both.
        if (ref == NO_TEX_ANIM) {
            entry->textureCount = 0;
            continue;
        }
        entry->textures.push_back(ref);
        // Textures and coordinate sets are pushed in pairs, so one index serves both lists. Stages
        // for which the description names no set use set 0.
        entry->texCoordSets.push_back(size_t(i) < material.texCoordSets.size() ? material.texCoordSets[size_t(i)] : 0);
    }
    entry->textureCount = std::min<int32_t>(entry->textureCount, int32_t(entry->textures.size()));

    // Without enabled effects, a usable texture or a program manager, the effect list stays as it
    // was created; the disabled effects of the description are then not recorded either.
    if (!material.enabledEffects.empty() && entry->textureCount != 0 && m_programs) {
        entry->combination = m_programs->SetupMaterialEffects(material.enabledEffects, material.parameters,
                                                              material.disabledEffects, entry->effects);
        for (MaterialEffect& effect : entry->effects)
            for (ProgramParameter& parameter : effect.parameters) {
                if (parameter.id == -1)
                    m_programs->RegisterParameterOf(parameter);
                // Parameters of a disabled effect keep their stage numbers. ConvertSamplers turns
                // them into texture references when the effect is switched on.
                if (!effect.enabled)
                    continue;
                parameter.dirty = 1;
                parameter.location = -1;
                parameter.ResolveSamplerStage(entry->textures);
            }
    }
    // The count starts at 0 and not at 1: whoever keeps the id has to call AddRef, or the next
    // PurgeUnused deletes the material.
    entry->refCount = 0;
    entry->unique = unique;
    entry->animations = m_animations;
    entry->key = key;
    return entry;
}

int MaterialManager::FileEntry(std::unique_ptr<MaterialEntry> entry)
{
    // The table grows by SLOT_GROWTH slots when no id is free, up to MAX_SLOTS. At that limit the
    // grown size equals the current one, and the entry is given up.
    if (m_freeIds.empty()) {
        const uint32_t size = m_entries.size();
        const uint32_t grown = std::min(size + SLOT_GROWTH, MAX_SLOTS);
        if (grown <= size) {
            RENDER_LOG("material table full: %u materials", unsigned(size));
            // The entry never reached the table, so DeleteEntry cannot clean it up; its sampler
            // references, textures and combination are handed back here before the caller gets -1.
            entry->effects.clear();
            for (TexAnimRef ref : entry->textures)
                ReleaseTexAnimRef(ref);
            if (m_programs && entry->combination >= 0)
                m_programs->ReleaseCombination(entry->combination);
            return -1;
        }
        m_entries.resize(grown);
        for (uint32_t id = size; id < grown; ++id)
            m_freeIds.push_back(int32_t(id));
    }
    // Ids are taken from the front and freed ones go to the back, so a deleted id is reused only
    // after those already waiting.
    const int32_t id = m_freeIds.front();
    m_freeIds.pop_front();
    // A unique entry is left out of the buckets, and since FindEqual searches nothing else, it is
    // never handed out for another description.
    if (!entry->unique) {
        std::unique_ptr<std::vector<int32_t>>& bucket = m_buckets[entry->key % BUCKET_COUNT];
        if (!bucket)
            bucket = std::make_unique<std::vector<int32_t>>();
        bucket->push_back(id);
    }
    // The table takes over ownership with this call. It comes after the bucket is filled because
    // the entry's key is needed for that.
    m_entries.Set(uint32_t(id), entry.release());
    return id;
}

void MaterialManager::DeleteEntry(int id)
{
    // Id 0 is not protected here, as the destructor deletes it this way too. Other callers have to
    // keep it out themselves.
    if (id < 0)
        return;
    // Detaching empties the slot and hands ownership back to the local pointer, so the entry is
    // destroyed when the method ends. For a slot already empty nothing else happens, and the id is
    // not queued twice.
    std::unique_ptr<MaterialEntry> entry(m_entries.detach(uint32_t(id)));
    if (!entry)
        return;
    // The bucket is found through the key stored at filing time. That key must stay as it is even
    // when the entry is edited in place, or the id would be left behind in its old bucket. A
    // unique entry is simply not found there.
    if (std::vector<int32_t>* bucket = m_buckets[entry->key % BUCKET_COUNT].get()) {
        const auto at = std::find(bucket->begin(), bucket->end(), id);
        if (at != bucket->end())
            bucket->erase(at);
    }
    if (m_programs && entry->combination >= 0)
        m_programs->ReleaseCombination(entry->combination);
    entry->effects.clear();   // gives back the samplers' references
    for (TexAnimRef ref : entry->textures)
        ReleaseTexAnimRef(ref);
    m_freeIds.push_back(id);
}

bool MaterialManager::Matches(const MaterialEntry& entry, const Material& material)
{
    // The cheap comparisons come first, so that the effect list of the description is built only
    // for entries that agree in all of these.
    if (entry.twoSided != material.twoSided || material.stageCount != entry.textureCount ||
        entry.alphaTest != material.alphaTest || entry.blendMode != material.blendMode ||
        entry.flags != material.flags)
        return false;
    // Function and reference value count only while the alpha test is on; with the test off,
    // references of 0.5 and 0.8 are treated as equal.
    if (entry.alphaTest && (entry.alphaFunc != material.alphaFunc || entry.alphaRef != material.alphaRef))
        return false;
    if (entry.colour.x != material.colour.x || entry.colour.y != material.colour.y ||
        entry.colour.z != material.colour.z || entry.colour.w != material.colour.w)
        return false;
    // For the other modes MakeEntry derives the factors from the mode alone, so comparing the mode
    // was enough. A missing set stands for the defaults, as it does there.
    if (entry.blendMode == BM_CUSTOM) {
        const BlendParams defaults;
        const BlendParams& mine = entry.blendParams ? *entry.blendParams : defaults;
        const BlendParams& theirs = material.blendParams ? *material.blendParams : defaults;
        if (!(mine == theirs))
            return false;
    }
    // An entry without textures keeps no shader effects (they were left out when it was made):
    // the description's effects do not set it apart.
    if (entry.textureCount == 0 || !m_programs)
        return entry.combination < 0 && entry.effects.empty();
    // The description's effects are expanded by the program manager into the same kind of list the
    // entry holds, so that the two can be compared position by position.
    std::vector<MaterialEffect> built;
    m_programs->BuildMaterialEffects(material.enabledEffects, material.parameters, material.disabledEffects, built);
    if (entry.combination < 0) {
        if (!material.enabledEffects.empty())
            return false;
    } else {
        const std::vector<int32_t>* ids = m_programs->GetCombinationEffects(entry.combination);
        if (!ids || *ids != material.enabledEffects)
            return false;
    }
    if (entry.effects.size() != built.size())
        return false;
    for (size_t e = 0; e < built.size(); ++e) {
        const MaterialEffect& mine = entry.effects[e];
        const MaterialEffect& theirs = built[e];
        if (mine.effectId != theirs.effectId || mine.enabled != theirs.enabled ||
            mine.parameters.size() != theirs.parameters.size())
            return false;
        for (size_t p = 0; p < theirs.parameters.size(); ++p) {
            const ProgramParameter& a = mine.parameters[p];
            const ProgramParameter& b = theirs.parameters[p];
            // The two sides store an enabled sampler differently: the entry holds a texture
            // reference, the description a stage number. The stage is therefore looked up in the
            // entry's textures first. A description value of 2 matches when the entry's sampler
            // holds the reference at index 2; a stage outside the list is no match.
            if (mine.enabled && a.IsSampler() && b.IsSampler()) {
                const int32_t stage = b.GetSamplerValue();
                if (stage < 0 || stage >= int32_t(entry.textures.size()) ||
                    a.GetSamplerValue() != entry.textures[size_t(stage)])
                    return false;
            } else if (a.id != b.id || a.data != b.data) {
                return false;
            }
        }
    }
    // Stages are compared last, by asking whether each stored texture would serve for the stage
    // described.
    for (size_t i = 0; i < entry.textures.size() && int(i) < material.stageCount; ++i)
        if (!mt::Accepts(entry.textures[i], material.Stage(int(i))))
            return false;
    return true;
}

int MaterialManager::FindEqual(const Material& material, uint32_t key)
{
    // Different keys can fall into one bucket, since only the remainder by BUCKET_COUNT picks it;
    // Matches makes the decision. Among several equal entries the one filed first wins. The
    // material must already be normalized and adjusted for its blend mode.
    const std::vector<int32_t>* bucket = m_buckets[key % BUCKET_COUNT].get();
    if (!bucket)
        return -1;
    for (int32_t id : *bucket)
        if (Matches(*m_entries.at(uint32_t(id)), material))
            return id;
    return -1;
}

int MaterialManager::CreateVariant(Material& material, bool lookUp)
{
    // Normalizing and adjusting change the caller's material and must precede the key, so that
    // equal surfaces described differently can meet in one bucket. Without lookUp a new entry is
    // made even if an equal one exists, for callers that go on to edit it.
    material.Normalize();
    AdjustStagesForBlend(material);
    const uint32_t key = material.Key();
    if (lookUp) {
        const int found = FindEqual(material, key);
        if (found >= 0)
            return found;
    }
    return FileEntry(MakeEntry(material, false, key));
}

int MaterialManager::CreateMaterial(Material& material, bool unique)
{
    TexAnimRefScope scope(m_animations);
    // The shared path may return an id that other users already hold. The unique path skips the
    // lookup and files an entry that later lookups cannot find, so it can be edited without
    // affecting them.
    if (!unique)
        return CreateVariant(material, true);
    material.Normalize();
    AdjustStagesForBlend(material);
    const uint32_t key = material.Key();
    return FileEntry(MakeEntry(material, true, key));
}

bool MaterialManager::GetMaterial(Material& material, int id)
{
    TexAnimRefScope scope(m_animations);
    // Nothing has been written to the material yet, so on a bad id the caller's description stays
    // untouched.
    MaterialEntry* entry = Lookup(id);
    if (!entry)
        return false;
    material.name = entry->name;
    material.stageCount = 0;
    // The stage count becomes one more than the last stage whose description could be copied: if
    // stages 0 and 2 succeed and 1 fails, it is 3.
    for (int i = 0; i < entry->textureCount && i < int(entry->textures.size()); ++i)
        if (mt::CopyDescription(entry->textures[size_t(i)], material.Stage(i)))
            material.stageCount = i + 1;
    material.texCoordSets = entry->texCoordSets;
    material.twoSided = entry->twoSided;
    material.blendMode = entry->blendMode;
    material.blendParams = entry->blendParams ? std::make_unique<BlendParams>(*entry->blendParams) : nullptr;
    material.alphaTest = entry->alphaTest;
    material.alphaFunc = entry->alphaFunc;
    material.alphaRef = entry->alphaRef;
    material.lightmapStage = entry->lightmapStage;
    material.shadowMapStage = entry->shadowMapStage;
    material.colour = entry->colour;
    material.flags = entry->flags;
    material.enabledEffects.clear();
    material.disabledEffects.clear();
    material.parameters.clear();
    for (const MaterialEffect& effect : entry->effects) {
        (effect.enabled ? material.enabledEffects : material.disabledEffects).push_back(effect.effectId);
        for (const ProgramParameter& parameter : effect.parameters) {
            material.parameters.push_back(parameter);
            ProgramParameter& copy = material.parameters.back();
            // Samplers go back from texture references to stage numbers, the form descriptions
            // use. If the reference is at index 1 of the list, the value becomes 1. Only the copy
            // is changed; the entry keeps its reference.
            if (effect.enabled && copy.IsSampler() && IsTexAnimRef(copy.GetSamplerValue()))
                copy.SetSamplerTexture(StageOf(entry->textures, entry->textureCount, copy.GetSamplerValue()));
        }
    }
    SortUnique(material.enabledEffects);
    SortUnique(material.disabledEffects);
    // A stable sort keeps parameters of equal name, which can come from different effects, in the
    // order of those effects.
    std::stable_sort(material.parameters.begin(), material.parameters.end(), ByName);
    return true;
}

bool MaterialManager::Release(int id, bool)
{
    TexAnimRefScope scope(m_animations);
    MaterialEntry* entry = Lookup(id);
    if (!entry)
        return false;
    // After two AddRef calls the second Release deletes the material. One whose count is already 0
    // drops to -1 and is deleted as well. Id 0 only has its count held at 0 and stays.
    if (--entry->refCount <= 0) {
        entry->refCount = 0;
        if (id != 0)
            DeleteEntry(id);
    }
    return true;
}

bool MaterialManager::AddRef(int id)
{
    MaterialEntry* entry = Lookup(id);
    if (!entry)
        return false;
    ++entry->refCount;
    return true;
}

bool MaterialManager::EndOfList()
{
    TexAnimRefScope scope(m_animations);
    bool deleted = false;
    std::vector<int> seen;
    // Goes through the ids noted during loading and deletes those nobody has taken a reference to.
    // Repeated ids are handled once, and the result tells whether at least one material went.
    for (int id : m_loadedIds) {
        if (id == 0 || std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        seen.push_back(id);
        const MaterialEntry* entry = Lookup(id);
        if (entry && entry->refCount == 0) {
            DeleteEntry(id);
            deleted = true;
        }
    }
    m_loadedIds.clear();
    return deleted;
}

void MaterialManager::PurgeUnused()
{
    TexAnimRefScope scope(m_animations);
    // Starts at 1 so that the empty material survives even with a count of 0.
    for (uint32_t id = 1; id < m_entries.size(); ++id)
        if (m_entries.IsSet(id) && m_entries.at(id)->refCount == 0)
            DeleteEntry(int(id));
}

TextureManager* MaterialManager::GetTextureManager()
{
    return mt::GetTextureManager(m_animations);
}

// --- textures ---

void MaterialManager::ResumeTextures(int id)
{
    TexAnimRefScope scope(m_animations);
    ForEachTexture(Entry(id), mt::Resume);
}

void MaterialManager::StopTextures(int id)
{
    TexAnimRefScope scope(m_animations);
    ForEachTexture(Entry(id), mt::Stop);
}

bool MaterialManager::AreTexturesPlaying(int id)
{
    TexAnimRefScope scope(m_animations);
    const MaterialEntry* entry = Entry(id);
    if (!entry || entry->textureCount == 0)
        return false;
    // One playing texture is enough for true.
    for (TexAnimRef ref : entry->textures)
        if (mt::IsPlaying(ref))
            return true;
    return false;
}

bool MaterialManager::SetTextureTime(int id, int stage, float time)
{
    TexAnimRefScope scope(m_animations);
    const TexAnimRef* texture = id == -1 ? nullptr : TextureOfStage(Entry(id), stage);
    if (texture)
        mt::SetTime(*texture, time);
    return texture != nullptr;
}

bool MaterialManager::SetTextureLength(int id, int stage, float length)
{
    TexAnimRefScope scope(m_animations);
    const TexAnimRef* texture = id == -1 ? nullptr : TextureOfStage(Entry(id), stage);
    if (texture)
        mt::SetLength(*texture, length);
    return texture != nullptr;
}

int MaterialManager::GetTextureCount(int id)
{
    const MaterialEntry* entry = Entry(id);
    return entry ? entry->textureCount : 0;
}

int MaterialManager::GetTextureIndex(int id, int stage)
{
    TexAnimRefScope scope(m_animations);
    const MaterialEntry* entry = Entry(id);
    // The list is tested here and not the count, so an index can be given for a texture that is
    // held while the count is 0.
    if (!entry || stage < 0 || stage >= int(entry->textures.size()))
        return -1;
    return mt::TextureIndex(entry->textures[size_t(stage)]);
}

int MaterialManager::GetStageWrapS(int id, int stage)
{
    TexAnimRefScope scope(m_animations);
    const MaterialEntry* entry = Entry(id);
    if (!entry || stage < 0 || stage >= int(entry->textures.size()))
        return 0;
    return mt::WrapS(entry->textures[size_t(stage)]);
}

int MaterialManager::GetStageWrapT(int id, int stage)
{
    return GetStageWrapS(id, stage);
}

bool MaterialManager::AddTextureToEntry(int id, TexAnimBasic* animation, int texCoordSet)
{
    MaterialEntry* entry = Lookup(id);
    if (!entry || !animation || entry->textures.size() >= size_t(Material::MAX_STAGES))
        return false;
    // Appends to an entry in place, keeping textures and coordinate sets paired. The key is not
    // recomputed, so the entry stays in the bucket where DeleteEntry looks for it.
    entry->textures.push_back(TexAnimRefOf(animation));
    entry->texCoordSets.push_back(texCoordSet);
    ++entry->textureCount;
    return true;
}

// --- queries ---

int MaterialManager::GetRenderClass(int id)
{
    const MaterialEntry* entry = Entry(id);
    if (!entry)
        return 0;
    // Blending takes precedence: a material that both blends and alpha tests is class 2. Alpha
    // testing alone gives 1, neither gives 0.
    return entry->blendMode != BM_NONE ? 2 : entry->alphaTest ? 1 : 0;
}

int MaterialManager::GetBlendMode(int id)
{
    const MaterialEntry* entry = Entry(id);
    return entry ? entry->blendMode : 0;
}

bool MaterialManager::GetAlphaTest(int id)
{
    const MaterialEntry* entry = Entry(id);
    return entry && entry->alphaTest;
}

int MaterialManager::GetAlphaFunc(int id)
{
    const MaterialEntry* entry = Entry(id);
    return entry ? entry->alphaFunc : Material::DEFAULT_ALPHA_FUNC;
}

float MaterialManager::GetAlphaRef(int id)
{
    const MaterialEntry* entry = Entry(id);
    return entry ? entry->alphaRef : Material::DEFAULT_ALPHA_REF;
}

void MaterialManager::SetName(int id, const char* name)
{
    if (MaterialEntry* entry = Entry(id))
        entry->name = name ? name : "";
}

void MaterialManager::SetColour(int id, float red, float green, float blue, float alpha)
{
    // The empty material keeps its colour. For others the change is made in place and shows for
    // all holders of the id; a later lookup with the former colour no longer matches this entry.
    if (id == 0)
        return;
    if (MaterialEntry* entry = Entry(id))
        entry->colour = Vector4(red, green, blue, alpha);
}

const float* MaterialManager::GetColourPtr(int id)
{
    MaterialEntry* entry = Entry(id);
    // Points into the entry, so it follows later SetColour calls and must not be used after the
    // material is deleted.
    return entry ? &entry->colour.x : nullptr;
}

void MaterialManager::GetColour(int id, float* colour)
{
    const MaterialEntry* entry = Entry(id);
    if (!entry || !colour)
        return;
    colour[0] = entry->colour.x;
    colour[1] = entry->colour.y;
    colour[2] = entry->colour.z;
    colour[3] = entry->colour.w;
}

int MaterialManager::GetCombination(int id)
{
    const MaterialEntry* entry = Entry(id);
    return entry ? entry->combination : -1;
}

int MaterialManager::GetFlags(int id)
{
    const MaterialEntry* entry = Entry(id);
    return entry ? entry->flags : 0;
}

int MaterialManager::GetInitialVertexFlags(int id)
{
    const MaterialEntry* entry = Lookup(id);
    // The two lowest bits are set whatever the material says: flags of 4 give 7, and an id not in
    // use gives 3.
    return (entry ? entry->flags : 0) | 3;
}

// --- effects ---

int MaterialManager::EffectIdOf(int32_t& cached, const char* name)
{
    // The id is looked up once and then kept. A negative answer is not final, so a name unknown
    // now is asked for again on the next call.
    if (cached < 0 && m_programs)
        cached = m_programs->GetEffectId(name);
    return cached;
}

bool MaterialManager::HasEffect(int id, int effectId, bool enabledOnly)
{
    const MaterialEntry* entry = Entry(id);
    if (!entry)
        return false;
    for (const MaterialEffect& effect : entry->effects)
        if (effect.effectId == effectId)
            return effect.enabled || !enabledOnly;
    return false;
}

bool MaterialManager::HasEffectByName(int id, const char* name, bool enabledOnly)
{
    return m_programs && HasEffect(id, m_programs->GetEffectId(name), enabledOnly);
}

void MaterialManager::Reselect(MaterialEntry& entry)
{
    if (!m_programs)
        return;
    // The new combination is selected before the old one is released, so one that stays the same
    // is not given up in between. The result may be negative, which is why releases test for that.
    const int selected = m_programs->SelectCombination(entry.effects);
    if (entry.combination >= 0)
        m_programs->ReleaseCombination(entry.combination);
    entry.combination = selected;
}

void MaterialManager::ConvertSamplers(MaterialEntry& entry, MaterialEffect& effect, bool enabling)
{
    // Keeps the rule that samplers of enabled effects hold texture references and those of
    // disabled ones hold stage numbers. When disabling, a value that is not a reference is already
    // a stage number and is left alone.
    for (ProgramParameter& parameter : effect.parameters) {
        if (!parameter.IsSampler())
            continue;
        if (enabling) {
            parameter.ResolveSamplerStage(entry.textures);
        } else if (IsTexAnimRef(parameter.GetSamplerValue())) {
            parameter.SetSamplerTexture(StageOf(entry.textures, entry.textureCount, parameter.GetSamplerValue()));
        }
    }
}

bool MaterialManager::SetEffectEnabled(int id, int effectId, bool enabled)
{
    TexAnimRefScope scope(m_animations);
    MaterialEntry* entry = Entry(id);
    if (!entry)
        return false;
    const auto effect = std::find_if(entry->effects.begin(), entry->effects.end(),
                                     [effectId](const MaterialEffect& e) { return e.effectId == effectId; });
    if (effect == entry->effects.end())
        return false;
    // Already being in the wanted state counts as success here, whereas SetAllEffectsEnabled
    // returns false when nothing changes.
    if (bool(effect->enabled) == enabled)
        return true;
    effect->enabled = enabled;
    Reselect(*entry);
    // Switching one effect can change the combination for the whole material, so stored locations
    // are dropped and values marked dirty for all enabled effects, not just the one switched.
    for (MaterialEffect& each : entry->effects)
        if (each.enabled)
            for (ProgramParameter& parameter : each.parameters) {
                parameter.dirty = 1;
                parameter.location = -1;
            }
    ConvertSamplers(*entry, *effect, enabled);
    return true;
}

bool MaterialManager::SetEffectEnabledByName(int id, const char* name, bool enabled)
{
    return m_programs && SetEffectEnabled(id, m_programs->GetEffectId(name), enabled);
}

bool MaterialManager::SetAllEffectsEnabled(int id, bool enabled)
{
    TexAnimRefScope scope(m_animations);
    MaterialEntry* entry = Entry(id);
    if (!entry)
        return false;
    bool changed = false;
    for (MaterialEffect& effect : entry->effects) {
        if (bool(effect.enabled) == enabled)
            continue;
        effect.enabled = enabled;
        ConvertSamplers(*entry, effect, enabled);
        changed = true;
    }
    if (!changed)
        return false;
    // The combination is selected once, after all effects have changed, instead of once per
    // effect.
    Reselect(*entry);
    for (MaterialEffect& effect : entry->effects)
        if (enabled || effect.enabled)
            for (ProgramParameter& parameter : effect.parameters) {
                parameter.dirty = 1;
                parameter.location = -1;
            }
    return true;
}

int MaterialManager::FindEffectParameter(int id, int effectId, const char* name)
{
    const MaterialEntry* entry = Entry(id);
    if (!entry)
        return -1;
    for (const MaterialEffect& effect : entry->effects) {
        if (effect.effectId != effectId)
            continue;
        for (size_t i = 0; i < effect.parameters.size(); ++i) {
            const std::string& parameterName = effect.parameters[i].name;
            // A null name finds the first parameter that has a name at all.
            if (name ? parameterName == name : !parameterName.empty())
                return int(i);
        }
        return -1;
    }
    return -1;
}

void MaterialManager::SetEffectParameter(int id, int effectId, int parameterIndex, int count, int offset,
                                         const void* data)
{
    TexAnimRefScope scope(m_animations);
    MaterialEntry* entry = Entry(id);
    if (!entry)
        return;
    for (MaterialEffect& effect : entry->effects)
        if (effect.effectId == effectId) {
            // Writes into the entry, so all holders of the id see the new value. An index outside
            // the list is ignored.
            if (parameterIndex >= 0 && size_t(parameterIndex) < effect.parameters.size())
                effect.parameters[size_t(parameterIndex)].SetData(count, offset, data);
            return;
        }
}

void MaterialManager::SetEffectParameterByName(int id, const char* effectName, const char* parameterName,
                                               const void* data)
{
    if (!m_programs)
        return;
    const int effectId = m_programs->GetEffectId(effectName);
    const int index = FindEffectParameter(id, effectId, parameterName);
    if (index >= 0)
        SetEffectParameter(id, effectId, index, 1, 0, data);
}

const void* MaterialManager::GetEffectParameterData(int id, int effectId, int parameterIndex)
{
    const MaterialEntry* entry = Entry(id);
    if (!entry)
        return nullptr;
    for (const MaterialEffect& effect : entry->effects)
        if (effect.effectId == effectId) {
            if (parameterIndex < 0 || size_t(parameterIndex) >= effect.parameters.size())
                return nullptr;
            // Points at the parameter's own storage, so it should not be kept across changes to
            // that parameter or the deletion of the material.
            return effect.parameters[size_t(parameterIndex)].data.data();
        }
    return nullptr;
}

// --- variants ---

int MaterialManager::RemoveEffect(int id, int effectId)
{
    TexAnimRefScope scope(m_animations);
    Material material(GetTextureManager());
    if (!GetMaterial(material, id))
        return id;
    material.enabledEffects.erase(std::remove(material.enabledEffects.begin(), material.enabledEffects.end(), effectId),
                                  material.enabledEffects.end());
    // Values are kept only for parameters that the remaining enabled effects have.
    std::vector<int32_t> kept;
    for (int32_t remaining : material.enabledEffects)
        if (const EffectEntry* effect = m_programs ? m_programs->GetEffect(remaining) : nullptr)
            for (const ProgramParameter& parameter : effect->defaults)
                kept.push_back(parameter.id);
    // The binary search below needs the ids in order. If no effects remain, the list is empty and
    // all values are dropped.
    SortUnique(kept);
    material.parameters.erase(std::remove_if(material.parameters.begin(), material.parameters.end(),
                                             [&kept](const ProgramParameter& value) {
                                                 return !std::binary_search(kept.begin(), kept.end(), value.id);
                                             }),
                              material.parameters.end());
    return CreateVariant(material, true);
}

int MaterialManager::RemoveEffectByName(int id, const char* name)
{
    return m_programs ? RemoveEffect(id, m_programs->GetEffectId(name)) : id;
}

int MaterialManager::AddLightmap(int id, int textureIndex, int texCoordSet)
{
    TexAnimRefScope scope(m_animations);
    const MaterialEntry* entry = Entry(id);
    if (!entry || entry->textures.size() >= size_t(Material::MAX_STAGES))
        return id;
    Material material(GetTextureManager());
    if (!GetMaterial(material, id))
        return id;
    // The first lightmap is appended behind the existing stages: with two in use it becomes stage
    // 2, the count 3, and the coordinate sets are filled up with 0 to match. If the material
    // already has a lightmap stage, only the texture described there is replaced.
    if (material.lightmapStage == -1) {
        const int32_t stage = material.stageCount;
        if (stage >= Material::MAX_STAGES)
            return id;
        mt::Describe(m_animations, textureIndex, material.Stage(stage));
        material.stageCount = stage + 1;
        material.lightmapStage = stage;
        if (material.texCoordSets.size() < size_t(stage) + 1)
            material.texCoordSets.resize(size_t(stage) + 1, 0);
        material.texCoordSets[size_t(stage)] = texCoordSet;
        const int effect = EffectIdOf(m_lightmapEffect, "lightmap");
        if (effect >= 0)
            material.AddEffect(effect);
        material.SetParameter("lightMapTex", PS_VALUE, PT_SAMPLER_2D, 1, &stage);
    } else if (material.lightmapStage >= 0 && material.lightmapStage < Material::MAX_STAGES) {
        mt::Describe(m_animations, textureIndex, material.Stage(material.lightmapStage));
    }
    return CreateVariant(material, true);
}

int MaterialManager::SetBlended(int id, bool blended)
{
    TexAnimRefScope scope(m_animations);
    const MaterialEntry* entry = Entry(id);
    // Any blend mode counts as blended, so asking for blending on a BM_SCREEN material returns the
    // same id and keeps its mode.
    if (!entry || (entry->blendMode != BM_NONE) == blended)
        return id;
    Material material(GetTextureManager());
    if (!GetMaterial(material, id))
        return id;
    material.blendMode = blended ? BM_DEFAULT : BM_NONE;
    return CreateVariant(material, true);
}

int MaterialManager::CreateShadowVariant(int id, TexAnimBasic* shadowMap)
{
    TexAnimRefScope scope(m_animations);
    const MaterialEntry* entry = Entry(id);
    // A material that already has a shadow map, or no room for one more texture, is returned as it
    // is.
    if (!entry || entry->shadowMapStage != -1 || entry->textures.size() >= size_t(Material::MAX_STAGES))
        return id;
    Material material(GetTextureManager());
    if (!GetMaterial(material, id))
        return id;
    const int shadowEffect = m_programs ? m_programs->GetEffectId("shadowmap") : -1;
    if (shadowEffect >= 0)
        material.AddEffect(shadowEffect);
    // The sampler names the stage just past the present ones, which is where the shadow map is
    // appended: with two textures that is stage 2.
    const int32_t stage = material.stageCount;
    material.SetParameter("shadowMapTex", PS_VALUE, PT_SAMPLER_2D_SHADOW, 1, &stage);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    material.SetParameter("shadowCam", PS_VALUE, PT_FLOAT_MAT4, 1, identity);
    // The lookup is left out because the new entry is edited below; a shared one would gain the
    // shadow map for all its holders.
    const int variant = CreateVariant(material, false);
    if (variant < 0 || !AddTextureToEntry(variant, shadowMap, -1))
        return variant;
    MaterialEntry* created = Entry(variant);
    const TexAnimRef ref = mt::AddHolder(shadowMap);
    created->shadowMapStage = int32_t(created->textures.size()) - 1;
    for (MaterialEffect& effect : created->effects) {
        if (effect.effectId != shadowEffect)
            continue;
        for (ProgramParameter& parameter : effect.parameters)
            if (parameter.name == "shadowMapTex") {
                // The sampler needs a reference of its own, since clearing the effects in
                // DeleteEntry gives it back. It is set by hand because the shadow map was not yet
                // in the texture list when MakeEntry resolved the samplers.
                AddTexAnimRef(ref);
                parameter.SetSamplerTexture(ref);
            }
    }
    return variant;
}

// --- comparison, quality, memory ---

int MaterialManager::Compare(int a, int b)
{
    const MaterialEntry* first = Entry(a);
    const MaterialEntry* second = Entry(b);
    if (!first || !second)
        return 0;
    // Orders by combination first, higher ones in front: 5 against 3 gives -1, 3 against 5 gives
    // 1. Ties are settled by samplers, then by other parameters. A result of 0 means only that no
    // difference was found in these, not that the materials are equal.
    if (first->combination != second->combination)
        return first->combination < second->combination ? 1 : -1;
    for (const MaterialEffect& mine : first->effects) {
        if (!mine.enabled)
            continue;
        const auto theirs = std::find_if(second->effects.begin(), second->effects.end(),
                                         [&mine](const MaterialEffect& e) { return e.effectId == mine.effectId; });
        if (theirs == second->effects.end())
            continue;
        for (const ProgramParameter& p : mine.parameters) {
            if (!p.IsSampler())
                continue;
            for (const ProgramParameter& q : theirs->parameters)
                if (q.IsSampler() && q.name == p.name && p.GetSamplerValue() != q.GetSamplerValue())
                    return p.GetSamplerValue() < q.GetSamplerValue() ? 1 : -1;
        }
        for (const ProgramParameter& p : mine.parameters) {
            if (p.IsSampler())
                continue;
            for (const ProgramParameter& q : theirs->parameters) {
                if (q.id != p.id || q.IsSampler())
                    continue;
                const size_t n = std::min(p.data.size(), q.data.size());
                // Compares raw bytes over the shorter length, which gives a repeatable order but
                // not one by numeric value.
                const int order = n ? std::memcmp(p.data.data(), q.data.data(), n) : 0;
                if (order != 0)
                    return order < 0 ? 1 : -1;
            }
        }
    }
    return 0;
}

void MaterialManager::ChangeQuality(const char* quality)
{
    // A result other than 0 means the quality was not loaded, and the materials keep their
    // combinations.
    if (!m_programs || m_programs->LoadQuality(quality, nullptr) != 0)
        return;
    // Selects combinations anew for materials in use; the locations stored for the former ones are
    // then dropped by InvalidateLocations, which picks materials by the same test.
    for (uint32_t id = 0; id < m_entries.size(); ++id)
        if (m_entries.IsSet(id) && m_entries.at(id)->refCount > 0)
            Reselect(*m_entries.at(id));
    InvalidateLocations();
}

void MaterialManager::InvalidateLocations()
{
    for (uint32_t id = 0; id < m_entries.size(); ++id) {
        if (!m_entries.IsSet(id) || m_entries.at(id)->refCount <= 0)
            continue;
        for (MaterialEffect& effect : m_entries.at(id)->effects)
            if (effect.enabled)
                for (ProgramParameter& parameter : effect.parameters) {
                    parameter.dirty = 1;
                    parameter.location = -1;
                }
    }
}

void MaterialManager::RecreateAll()
{
    InvalidateLocations();
    if (m_programs)
        m_programs->RecreateAll();
}

void MaterialManager::ReportMemory(MemoryUsageReport& report) const
{
    // Counts a full entry for each slot, used or free, and adds the name lengths; textures,
    // effects and parameter values are not included.
    size_t bytes = sizeof(MaterialManager) + sizeof(MaterialEntry) * size_t(m_entries.size());
    for (uint32_t id = 0; id < m_entries.size(); ++id)
        if (m_entries.IsSet(id))
            bytes += m_entries.at(id)->name.size();
    report.Add(uint32_t(bytes), "MaterialManager");
}

void MaterialManager::ListMaterials() const
{
    for (const auto& bucket : m_buckets)
        if (bucket)
            for (int32_t id : *bucket)
                (void)id;
}
