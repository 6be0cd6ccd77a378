/*
 * Creates, finds, links, binds and releases combinations. AddCombination stores one in a slot and
 * puts its id on a leaf of the decision tree; SelectCombination and SetupMaterialEffects walk that
 * tree and add a fallback on a miss. Slots are reference counted: the leaf holds one reference,
 * and a successful acquisition adds one that the caller returns through ReleaseCombination. In
 * lazy mode GLSL linking waits for the first acquisition, which swaps the object in the slot but
 * keeps its id. Drawing is bracketed by BindCombination and UnbindCombination, and binding caches
 * parameter locations in the material's effect list.
 */
#include "libvorrel/render/materials/ProgramManager.h"

#include "libvorrel/render/RenderLog.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"

#include <algorithm>
#include <cstring>

namespace {
// Erases the first occurrence alone and leaves the list as it is when the id is absent.
void RemoveId(std::vector<int32_t>& ids, int32_t id)
{
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end())
        ids.erase(it);
}

bool Contains(const std::vector<int32_t>& ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The same name order as the effects' sorted defaults, which the binary search in
// BuildMaterialEffects depends on.
bool ByName(const ProgramParameter& a, const ProgramParameter& b)
{
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
}
}

// A negative combinationId asks for a new slot; any other must name a filled slot, whose object is
// rebuilt in place. The result is the slot id with one reference for the caller, or -1. A rebuild
// adds no reference.
int ProgramManager::CreateCombination(const std::vector<int32_t>& programIds,
                                      const std::vector<int32_t>& effectIds, int combinationId,
                                      bool fallback)
{
    if (combinationId >= 0 && !IsCombinationValid(combinationId))
        return -1;
    if (combinationId < 0) {
        for (uint32_t i = 0; i < m_combinations.size(); ++i) {
            if (!m_combinations.IsSet(i))
                continue;
            ProgramCombination* existing = m_combinations.at(i);
            // The lists are compared in order, so {2, 5} and {5, 2} count as different sets; this
            // is why callers sort the effect ids first. A match is shared by counting one more
            // reference instead of linking the same programs twice.
            if (existing->refCount > 0 && existing->programIds == programIds &&
                existing->effectIds == effectIds) {
                ++existing->refCount;
                return int(i);
            }
        }
    }
    // The kinds decide the mode below. A list that mixes ARB and GLSL programs, or names no loaded
    // program, keeps the initial mode and takes no program references.
    bool arb = false;
    bool glsl = false;
    for (int32_t id : programIds) {
        const ProgramEntry* program = GetProgram(id);
        if (!program)
            continue;
        arb |= program->kind == PK_ARB_VERTEX || program->kind == PK_ARB_FRAGMENT;
        glsl |= program->kind == PK_GLSL_VERTEX || program->kind == PK_GLSL_FRAGMENT;
    }
    auto combination = std::make_unique<ProgramCombination>();
    combination->pending = m_lazy;
    // Ids without a program stay in the stored list but take no reference. The counts taken here
    // are given back by DestroyCombination.
    auto takePrograms = [&] {
        for (int32_t id : programIds)
            if (GetProgram(id))
                ++m_programs.at(uint32_t(id))->refCount;
        combination->programIds = programIds;
    };
    if (fallback) {
        combination->mode = ProgramCombination::MODE_FALLBACK;
    } else if (arb && !glsl) {
        combination->mode = ProgramCombination::MODE_ARB;
        takePrograms();
    } else if (glsl && !arb) {
        takePrograms();
        if (m_glslPrograms) {
            combination->mode = ProgramCombination::MODE_GLSL;
            // A new combination in lazy mode is left unlinked and pending, since its programs may
            // have no GL object yet. CompleteLazyCombination comes back with the slot id, and that
            // second pass links.
            if (!(m_lazy && combinationId < 0))
                LinkCombination(*combination);
        }
    }
    combination->effectIds = effectIds;
    combination->refCount = 1;
    if (combinationId < 0) {
        if (m_combinations.IsFull())
            m_combinations.resize(m_combinations.size() + TABLE_GROWTH);
        const auto it = m_combinations.ArrayPtrAdd(combination.get());
        const uint32_t index = m_combinations.ArrayPtrIteratorIndex(it);
        // The table did not take the object, so the program references and any linked GL object
        // are given back before the unique_ptr frees the rest.
        if (index >= m_combinations.size()) {
            DestroyCombination(*combination);
            return -1;
        }
        // The table owns the object from here on, so the unique_ptr must let go without deleting
        // it.
        combination.release();
        return int(index);
    }
    // The new object took its program references above, before the old one drops its own, so a
    // program used by both does not reach zero in between. The old reference count is carried over
    // because the leaf and the materials still hold this id: with three holders before, the new
    // object also starts at three.
    std::unique_ptr<ProgramCombination> old(m_combinations.detach(uint32_t(combinationId)));
    combination->refCount = old->refCount;
    DestroyCombination(*old);
    m_combinations.Set(uint32_t(combinationId), combination.release());
    return combinationId;
}

// Joins the compiled shader objects into one GLSL program object. On failure the info log is
// written, the object is deleted and glProgram is left unset, so BindCombination finds nothing to
// bind.
void ProgramManager::LinkCombination(ProgramCombination& combination)
{
    // Cleared before anything can fail, so a combination that does not link is not tried again at
    // each selection.
    combination.pending = 0;
    GLhandleARB object = glext::glCreateProgramObjectARB();
    if (object == 0)
        return;
    std::string files;
    for (int32_t id : combination.programIds) {
        const ProgramEntry* program = GetProgram(id);
        if (!program || program->handle == 0)
            continue;
        glext::glAttachObjectARB(object, program->handle);
        files += files.empty() ? "" : ", ";
        files += program->fileName;
    }
    glext::glLinkProgramARB(object);
    GLint linked = 0;
    glext::glGetObjectParameterivARB(object, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (!linked) {
        GLint length = 0;
        glext::glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
        // At least one byte is reserved, so GL gets a real buffer even when it reports a length of
        // 0. The text is then cut to the characters written, which drops the terminating null.
        std::string text(size_t(std::max(length, 1)), '\0');
        GLsizei written = 0;
        glext::glGetInfoLogARB(object, GLsizei(text.size()), &written, text.data());
        text.resize(size_t(std::clamp<GLsizei>(written, 0, GLsizei(text.size()))));
        RENDER_LOG("GLSL program of %s does not link: %s", files.c_str(), text.c_str());
        glext::glDeleteObjectARB(object);
        return;
    }
    combination.glProgram = object;
}

// Returns what the combination holds outside its own memory: program references and the GL program
// object. The caller still has to free the combination itself. Emptying both fields makes a second
// call harmless.
void ProgramManager::DestroyCombination(ProgramCombination& combination)
{
    for (int32_t id : combination.programIds)
        ReleaseProgram(id);
    combination.programIds.clear();
    if (combination.glProgram != 0) {
        glext::glDeleteObjectARB(combination.glProgram);
        combination.glProgram = 0;
    }
}

// Takes over the caller's reference on each program in programIds, whether or not a combination
// results. Effect names that are not registered are left out of the set.
bool ProgramManager::AddCombination(const std::vector<std::string>& effectNames,
                                    const std::vector<int32_t>& programIds)
{
    std::vector<int32_t> effectIds;
    for (const std::string& name : effectNames) {
        const int id = GetEffectId(name.c_str());
        if (id >= 0)
            effectIds.push_back(id);
    }
    // Sorted so that equal sets compare equal in CreateCombination, whatever order the names came
    // in.
    std::sort(effectIds.begin(), effectIds.end());
    const int combinationId = CreateCombination(programIds, effectIds, -1, false);
    // This has to follow creation: the combination has taken its own references by now, so
    // programs it uses stay loaded when the caller's are dropped.
    for (int32_t id : programIds)
        ReleaseProgram(id);
    if (combinationId < 0)
        return true;
    // The leaf keeps the reference that creation gave; a combination it held before loses its own.
    const int old = InsertCombination(effectIds, combinationId);
    // If the same list is added twice, creation returns the existing id and raises its count from
    // 1 to 2, the leaf hands back that same id, and this release brings the count to 1 again.
    if (old >= 0)
        ReleaseCombination(old);
    return true;
}

// Stores the id on the leaf for this set and returns the value it replaces, -1 for none. An inner
// node's value is an effect id, with sets that contain it on the right and sets without it on the
// left; a leaf's value is a combination id. For {2, 5} with id 7, the empty root becomes a test
// for 5, its right child a test for 2, and the right child of that a leaf holding 7. Adding {5}
// with id 8 then goes right at 5, left at 2, and stores 8 there.
int ProgramManager::InsertCombination(const std::vector<int32_t>& effectIds, int combinationId)
{
    if (!m_tree)
        m_tree = std::make_unique<CombinationNode>();
    std::vector<int32_t> remaining;
    for (int32_t id : effectIds)
        if (id != -1)
            remaining.push_back(id);
    const std::vector<int32_t> set = remaining;
    CombinationNode* node = m_tree.get();
    for (;;) {
        if (!node->inner) {
            if (remaining.empty()) {
                const int32_t old = node->value;
                node->value = combinationId;
                return old;
            }
            // This leaf must turn into a test. The combination it held was stored for a set
            // without the id about to be tested, as its ids were all used up on the way here, so
            // it moves to the left child.
            if (node->value != -1) {
                node->left = std::make_unique<CombinationNode>();
                node->left->value = node->value;
            }
            // The leaf's value is overwritten by an effect id here, so the combination id must
            // already have been moved to the left.
            node->inner = true;
            node->value = remaining.back();
        }
        std::unique_ptr<CombinationNode>* next;
        if (Contains(set, node->value) && Contains(remaining, node->value)) {
            RemoveId(remaining, node->value);
            next = &node->right;
        } else {
            next = &node->left;
        }
        if (!*next)
            *next = std::make_unique<CombinationNode>();
        node = next->get();
    }
}

// Walks the tree without changing it. An id met in a test is struck off; an id still left at a
// leaf was tested nowhere on the path, so the set is unknown and the result is -1. A missing child
// means the same.
int ProgramManager::LookupCombination(const std::vector<int32_t>& effectIds) const
{
    std::vector<int32_t> remaining;
    for (int32_t id : effectIds)
        if (id != -1)
            remaining.push_back(id);
    const CombinationNode* node = m_tree.get();
    while (node) {
        if (!node->inner)
            return remaining.empty() ? node->value : -1;
        if (Contains(remaining, node->value)) {
            RemoveId(remaining, node->value);
            node = node->right.get();
        } else {
            node = node->left.get();
        }
    }
    return -1;
}

// Returns the id without adding a reference for the caller; AcquireCombination does that. Without
// a tree, meaning no combination was ever added, the result is -1 and no fallback is made.
int ProgramManager::FindCombination(const std::vector<int32_t>& effectIds)
{
    if (!m_tree)
        return -1;
    const int found = LookupCombination(effectIds);
    if (found >= 0)
        return found;
    std::vector<int32_t> set;
    for (int32_t id : effectIds)
        if (id != -1)
            set.push_back(id);
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    // A miss is remembered as a fallback without programs, so the next look-up of the set ends at
    // a leaf instead of creating again.
    const int combinationId = CreateCombination({}, set, -1, true);
    if (combinationId < 0)
        return -1;
    // The tree keeps the reference that creation gave.
    const int old = InsertCombination(set, combinationId);
    if (old >= 0 && old != combinationId)
        ReleaseCombination(old);
    return combinationId;
}

// Does the work that lazy mode put off: loads the pending programs, then rebuilds the combination
// in its slot. Pointers from GetCombination or GetCombinationEffects are invalid afterwards, while
// the id and its reference count remain.
void ProgramManager::CompleteLazyCombination(int combinationId)
{
    if (!m_lazy || !IsCombinationValid(combinationId))
        return;
    ProgramCombination* combination = m_combinations.at(uint32_t(combinationId));
    if (!combination->pending)
        return;
    for (int32_t id : combination->programIds) {
        const ProgramEntry* program = GetProgram(id);
        if (program && program->pending) {
            // Copied so that the name does not depend on the entry while ReloadProgram works on
            // that same slot.
            const std::string fileName = program->fileName;
            ReloadProgram(program->kind, fileName.c_str(), id);
        }
    }
    // Copies, because CreateCombination destroys the object that owns these lists while it still
    // has them as arguments.
    const std::vector<int32_t> programs = combination->programIds;
    const std::vector<int32_t> effects = combination->effectIds;
    CreateCombination(programs, effects, combinationId,
                      combination->mode == ProgramCombination::MODE_FALLBACK);
    // Whatever the outcome, the combination is complete now: a failure shows as a missing program.
    if (IsCombinationValid(combinationId))
        m_combinations.at(uint32_t(combinationId))->pending = 0;
}

// Leaves out disabled effects. With none enabled the result is -1 and no reference is taken;
// otherwise the caller owes one ReleaseCombination.
int ProgramManager::SelectCombination(const std::vector<MaterialEffect>& effects)
{
    std::vector<int32_t> set;
    for (const MaterialEffect& effect : effects)
        if (effect.enabled)
            set.push_back(effect.effectId);
    if (set.empty())
        return -1;
    return AcquireCombination(set);
}

int ProgramManager::AcquireCombination(const std::vector<int32_t>& effectIds)
{
    const int combinationId = FindCombination(effectIds);
    if (combinationId < 0)
        return -1;
    // Completion must come before the pointer is fetched, since it may put another object in the
    // slot.
    CompleteLazyCombination(combinationId);
    ++m_combinations.at(uint32_t(combinationId))->refCount;
    return combinationId;
}

// Gives back one reference; the last one empties the slot and frees the programs' references and
// the GL object. A combination on the tree keeps the leaf's reference, so the holders of an id
// must not release more than they acquired.
bool ProgramManager::ReleaseCombination(int combinationId)
{
    if (!IsCombinationValid(combinationId))
        return false;
    ProgramCombination* combination = m_combinations.at(uint32_t(combinationId));
    if (--combination->refCount <= 0) {
        std::unique_ptr<ProgramCombination> owned(m_combinations.detach(uint32_t(combinationId)));
        DestroyCombination(*owned);
    }
    return true;
}

bool ProgramManager::IsCombinationValid(int combinationId) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return combinationId >= 0 && uint32_t(combinationId) < m_combinations.size() &&
           m_combinations.IsSet(uint32_t(combinationId));
}

// The pointer lasts until the combination is released for good or rebuilt by lazy completion, so
// callers should keep the id instead.
const ProgramCombination* ProgramManager::GetCombination(int combinationId) const
{
    return IsCombinationValid(combinationId) ? m_combinations.at(uint32_t(combinationId)) : nullptr;
}

bool ProgramManager::CombinationUsesPrograms(int combinationId) const
{
    const ProgramCombination* combination = GetCombination(combinationId);
    return combination && (combination->mode == ProgramCombination::MODE_GLSL ||
                           combination->mode == ProgramCombination::MODE_ARB);
}

bool ProgramManager::IsFallbackCombination(int combinationId) const
{
    const ProgramCombination* combination = GetCombination(combinationId);
    return combination && combination->mode == ProgramCombination::MODE_FALLBACK;
}

const std::vector<int32_t>* ProgramManager::GetCombinationEffects(int combinationId) const
{
    const ProgramCombination* combination = GetCombination(combinationId);
    return combination ? &combination->effectIds : nullptr;
}

// Fills out with one entry per known effect, each starting from a copy of the effect's defaults,
// then lays the material's values over them by name. Disabled effects receive values too, so these
// are in place if the effect is enabled later. A value that matches no parameter is dropped.
void ProgramManager::BuildMaterialEffects(const std::vector<int32_t>& enabledIds,
                                          const std::vector<ProgramParameter>& values,
                                          const std::vector<int32_t>& disabledIds,
                                          std::vector<MaterialEffect>& out) const
{
    out.clear();
    bool anyParameter = false;
    auto addGroup = [&](const std::vector<int32_t>& ids, uint8_t enabled) {
        for (int32_t id : ids) {
            const EffectEntry* effect = GetEffect(id);
            if (!effect)
                continue;
            MaterialEffect materialEffect;
            materialEffect.effectId = id;
            materialEffect.parameters = effect->defaults;
            materialEffect.enabled = enabled;
            anyParameter |= !effect->defaults.empty();
            out.push_back(std::move(materialEffect));
        }
    };
    addGroup(enabledIds, 1);
    addGroup(disabledIds, 0);
    // The sort is stable, so an id present in both lists keeps its enabled entry ahead of the
    // disabled one.
    std::stable_sort(out.begin(), out.end(), [](const MaterialEffect& a, const MaterialEffect& b) {
        return a.effectId < b.effectId;
    });
    // No effect has a parameter that a value could match.
    if (!anyParameter && !values.empty())
        return;
    for (const ProgramParameter& value : values) {
        for (MaterialEffect& effect : out) {
            // The search needs the parameters sorted by name, and it stays valid while values are
            // written because a match is given the name it already had.
            auto it = std::lower_bound(effect.parameters.begin(), effect.parameters.end(), value, ByName);
            if (it == effect.parameters.end() || it->name != value.name)
                continue;
            it->Set(value.name.c_str(), value.semantic, value.type, value.count,
                    value.data.empty() ? nullptr : value.data.data());
            it->id = value.id;
            if (value.isDefault)
                it->isDefault = value.isDefault;
        }
    }
}

// The combination is chosen from enabledIds alone; values and disabled effects have no part in it.
// A result of 0 or more carries a reference that the caller must release.
int ProgramManager::SetupMaterialEffects(const std::vector<int32_t>& enabledIds,
                                         const std::vector<ProgramParameter>& values,
                                         const std::vector<int32_t>& disabledIds,
                                         std::vector<MaterialEffect>& out)
{
    BuildMaterialEffects(enabledIds, values, disabledIds, out);
    return AcquireCombination(enabledIds);
}

// True means that the id is valid, not that a program was bound: a fallback or a failed link
// returns true as well. Binding stores locations in effects, so a list resolved for one
// combination must not be passed on to another with its locations kept. Attribute requests are
// appended to whatever requests already holds.
bool ProgramManager::BindCombination(int combinationId, std::vector<VertexAttribRequest>& requests,
                                     std::vector<MaterialEffect>& effects,
                                     const std::vector<TexAnimRef>& textures)
{
    if (!IsCombinationValid(combinationId))
        return false;
    ProgramCombination& combination = *m_combinations.at(uint32_t(combinationId));
    if (combination.mode == ProgramCombination::MODE_ARB)
        BindArb(combination, effects);
    else if (combination.glProgram != 0)
        BindGlsl(combination, requests, effects, textures);
    return true;
}

void ProgramManager::BindArb(ProgramCombination& combination, std::vector<MaterialEffect>& effects)
{
    // The programs are bound first, so that the local parameters reach the programs of this
    // combination and not those bound before.
    for (int32_t id : combination.programIds) {
        const ProgramEntry* program = GetProgram(id);
        if (!program || program->handle == 0)
            continue;
        // Testing for one kind is enough, because CreateCombination gives the ARB mode only to
        // lists whose loaded programs are all ARB.
        const GLenum target = program->kind == PK_ARB_VERTEX ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
        glext::glBindProgramARB(target, program->handle);
        glEnable(target);
    }
    for (MaterialEffect& effect : effects) {
        if (!effect.enabled)
            continue;
        for (ProgramParameter& parameter : effect.parameters) {
            // Here -2 marks a name that none of the programs declares, so later binds skip the
            // search.
            if (parameter.location == -2)
                continue;
            GLenum target = 0;
            int index = -1;
            // The first program in list order that declares the name takes the value, and its kind
            // picks the GL target.
            for (int32_t id : combination.programIds) {
                const ProgramEntry* program = GetProgram(id);
                if (!program || !program->localParameters)
                    continue;
                for (const ProgramLocalParameter& local : *program->localParameters)
                    if (local.name == parameter.name) {
                        index = local.index;
                        break;
                    }
                if (index >= 0) {
                    target = program->kind == PK_ARB_VERTEX ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
                    break;
                }
            }
            if (index < 0) {
                parameter.location = -2;
                continue;
            }
            parameter.location = index;
            switch (parameter.semantic) {
            case PS_TIME:
            case PS_GAME_TIME: {
                const uint32_t clock = parameter.semantic == PS_TIME ? m_realTime : m_gameTime;
                glext::glProgramLocalParameter4fARB(target, GLuint(index), TimeValue(clock, parameter), 0, 0, 0);
                break;
            }
            case PS_COLOR:
            case PS_VALUE: {
                // Components without data stay 0: 8 bytes of float data give (x, y, 0, 0), while
                // 64 bytes are cut to the first four floats.
                float values[4] = {0, 0, 0, 0};
                const size_t floats = ProgramParameter::Kind(parameter.type) == ProgramParameter::CK_FLOAT
                                          ? std::min<size_t>(4, parameter.data.size() / 4) : 0;
                std::memcpy(values, parameter.data.data(), floats * 4);
                glext::glProgramLocalParameter4fvARB(target, GLuint(index), values);
                parameter.dirty = 0;
                break;
            }
            default:
                break;
            }
        }
    }
}

void ProgramManager::BindGlsl(ProgramCombination& combination, std::vector<VertexAttribRequest>& requests,
                              std::vector<MaterialEffect>& effects, const std::vector<TexAnimRef>& textures)
{
    const GLhandleARB object = combination.glProgram;
    // The program must be current before the loop, since the glUniform calls write to the program
    // in use and not to one passed as an argument.
    glext::glUseProgramObjectARB(object);
    for (MaterialEffect& effect : effects) {
        if (!effect.enabled)
            continue;
        for (ProgramParameter& parameter : effect.parameters) {
            if (parameter.location == -2)
                continue;
            const bool attribute = ProgramParameter::IsAttribSemantic(parameter.semantic);
            // The location is -1 until GL has been asked. GL also answers -1 for a name the
            // program does not use, so that answer is stored as -2 to keep it from being asked
            // again at each bind.
            if (parameter.location == -1) {
                const GLint location = attribute ? glext::glGetAttribLocationARB(object, parameter.name.c_str())
                                                 : glext::glGetUniformLocationARB(object, parameter.name.c_str());
                parameter.location = location < 0 ? -2 : location;
                if (parameter.location == -2)
                    continue;
            }
            const GLint location = parameter.location;
            const int count = parameter.count;
            const int components = ProgramParameter::Components(parameter.type);
            switch (parameter.semantic) {
            case PS_TIME:
            case PS_GAME_TIME: {
                const uint32_t clock = parameter.semantic == PS_TIME ? m_realTime : m_gameTime;
                glext::glUniform1fARB(location, TimeValue(clock, parameter));
                break;
            }
            case PS_COLOR: {
                // The comparison reads 16 bytes and the upload four floats, so a shorter value has
                // to be left out.
                if (parameter.size < 16 || count < 1)
                    break;
                bool differs = false;
                for (int i = 0; i < count && !differs; ++i) {
                    GLfloat held[16] = {};
                    glext::glGetUniformfvARB(object, location + i, held);
                    differs = std::memcmp(held, parameter.data.data(), 16) != 0;
                }
                if (differs)
                    glext::glUniform4fvARB(location, 1, parameter.Floats());
                break;
            }
            case PS_VALUE: {
                if (count < 1 || components < 1 || parameter.size <= 0)
                    break;
                const ProgramParameter::ComponentKind kind = ProgramParameter::Kind(parameter.type);
                if (parameter.IsSampler()) {
                    const int32_t value = parameter.GetSamplerValue();
                    const auto at = std::find(textures.begin(), textures.end(), value);
                    // The place in the texture list is the texture unit: with three textures and a
                    // match on the second, the sampler gets unit 1.
                    const GLint unit = at == textures.end() ? -1 : GLint(at - textures.begin());
                    if (unit < 0)
                        break;   // GL refuses a negative unit: the sampler keeps what it had
                    // With this extension the dirty flag decides whether to send; otherwise the
                    // unit that GL holds is read back and compared.
                    if (m_extensions && m_extensions->Has(GLExtensions::ATI_element_array)) {
                        if (parameter.dirty)
                            glext::glUniform1ivARB(location, 1, &unit);
                    } else {
                        GLint held[16] = {};
                        glext::glGetUniformivARB(object, location, held);
                        if (held[0] != unit)
                            glext::glUniform1ivARB(location, 1, &unit);
                    }
                    break;
                }
                // What GL holds is read back element by element; nothing is sent when all agree.
                bool same = true;
                for (int i = 0; i < count && same; ++i) {
                    if (kind == ProgramParameter::CK_FLOAT) {
                        // GL writes as many values as the uniform has components, up to 16 for a
                        // 4x4 matrix, so the buffer has to be this large whatever the parameter's
                        // own type.
                        GLfloat held[16] = {};
                        glext::glGetUniformfvARB(object, location + i, held);
                        // Elements are packed without gaps: element 1 of a vec3 array starts at
                        // byte 1 * 3 * 4 = 12.
                        same = std::memcmp(held, parameter.data.data() + size_t(i) * components * 4,
                                           size_t(components) * 4) == 0;
                    } else {
                        GLint held[16] = {};
                        glext::glGetUniformivARB(object, location + i, held);
                        for (int c = 0; c < components && same; ++c) {
                            GLint mine;
                            if (kind == ProgramParameter::CK_BOOL) {
                                // Booleans take one byte each in the data, so the index is not
                                // multiplied by 4. They are reduced to 0 or 1 because GL returns
                                // them in that form.
                                mine = parameter.data[size_t(i) * components + c] != 0;
                            } else {
                                std::memcpy(&mine, parameter.data.data() + (size_t(i) * components + c) * 4, 4);
                            }
                            same = held[c] == mine;
                        }
                    }
                }
                if (same)
                    break;
                const GLfloat* floats = parameter.Floats();
                const GLint* ints = reinterpret_cast<const GLint*>(parameter.data.data());
                const uint8_t* bools = parameter.data.data();
                switch (parameter.type) {
                case PT_FLOAT: glext::glUniform1fvARB(location, count, floats); break;
                case PT_FLOAT_VEC2: glext::glUniform2fvARB(location, count, floats); break;
                case PT_FLOAT_VEC3: glext::glUniform3fvARB(location, count, floats); break;
                case PT_FLOAT_VEC4: glext::glUniform4fvARB(location, count, floats); break;
                // GL_FALSE means no transposing, so GL reads the matrix data column by column.
                case PT_FLOAT_MAT2: glext::glUniformMatrix2fvARB(location, count, GL_FALSE, floats); break;
                case PT_FLOAT_MAT3: glext::glUniformMatrix3fvARB(location, count, GL_FALSE, floats); break;
                case PT_FLOAT_MAT4: glext::glUniformMatrix4fvARB(location, count, GL_FALSE, floats); break;
                case PT_INT: glext::glUniform1ivARB(location, count, ints); break;
                case PT_INT_VEC2: glext::glUniform2ivARB(location, count, ints); break;
                case PT_INT_VEC3: glext::glUniform3ivARB(location, count, ints); break;
                case PT_INT_VEC4: glext::glUniform4ivARB(location, count, ints); break;
                // The stored bytes cannot be passed as a GLint array, so each is widened to an int
                // argument of its own.
                case PT_BOOL: glext::glUniform1iARB(location, bools[0]); break;
                case PT_BOOL_VEC2: glext::glUniform2iARB(location, bools[0], bools[1]); break;
                case PT_BOOL_VEC3: glext::glUniform3iARB(location, bools[0], bools[1], bools[2]); break;
                case PT_BOOL_VEC4: glext::glUniform4iARB(location, bools[0], bools[1], bools[2], bools[3]); break;
                default: break;
                }
                break;
            }
            case PS_VERT_ATTRIB_TANGENT:
            case PS_VERT_ATTRIB_BINORMAL:
            case PS_VERT_ATTRIB_GENERIC: {
                // Vertex attributes have no value to upload here. The request pairs the
                // parameter's global id with the location in this program, so that the caller can
                // supply the matching vertex data.
                VertexAttribRequest request;
                request.parameterId = parameter.id;
                request.value = 2;
                request.location = location;
                requests.push_back(request);
                break;
            }
            default:
                break;
            }
            parameter.dirty = 0;
        }
    }
}

// Returns to the fixed pipeline after a draw. An id that is no longer valid also gives true, as
// there is nothing to undo for it.
bool ProgramManager::UnbindCombination(int combinationId)
{
    const ProgramCombination* combination = GetCombination(combinationId);
    if (!combination)
        return true;
    if (combination->mode == ProgramCombination::MODE_GLSL) {
        glext::glUseProgramObjectARB(0);
        return true;
    }
    bool vertex = false;
    bool fragment = false;
    for (int32_t id : combination->programIds) {
        const ProgramEntry* program = GetProgram(id);
        // The same test as in BindArb, so the targets switched off are those that binding switched
        // on. A fallback holds no programs and therefore disables nothing.
        if (!program || program->handle == 0)
            continue;
        vertex |= program->kind == PK_ARB_VERTEX;
        fragment |= program->kind == PK_ARB_FRAGMENT;
    }
    if (vertex)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (fragment)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    return true;
}
