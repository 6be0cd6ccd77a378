/*
 * Keeps the registries behind material effects: effects and parameters in vectors sorted by name,
 * and programs in a table of reference-counted entries. Ids handed out for effects and parameters
 * follow the order of registration and stay fixed while the sorted vectors shift. Programs are
 * read from files and turned into GL objects when their kind is enabled, or are merely noted when
 * loading is lazy. A timer advances the clock for time parameters. SetEnabledKinds decides which
 * kinds get GL objects, so it has to come before the loads that should create them.
 */
#include "libvorrel/render/materials/ProgramManager.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/RenderLog.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"

#include "olk/CFatVirtualFileSystem.h"
#include "olk/TextUtils.h"

#include <algorithm>
#include <cstring>

namespace {
// The manager that meshes ask for the registry ids of their generic attributes.
ProgramManager* s_meshLookupManager = nullptr;

// A plain function, because MeshBase takes a function pointer and not an object. Without a manager
// it answers -1, the same as for an unknown parameter.
int FindParameterForMeshes(const char* name, int semantic, int type, int count)
{
    return s_meshLookupManager ? s_meshLookupManager->FindParameter(name, semantic, type, count) : -1;
}

// The whole file as a zero-terminated text; false when it cannot be opened or holds nothing.
bool ReadWholeFile(olk::CVirtualFileSystem* fs, const char* fileName, std::vector<char>& out)
{
    // Falls back to the global file system when the caller has none.
    if (!fs)
        fs = olk::g_vfs;
    if (!fs || !fileName)
        return false;
    const int handle = fs->Open(fileName, olk::VFS_READ);
    if (handle < 0)
        return false;
    const int length = fs->Length(handle);
    int got = -1;
    if (length > 0) {
        // One byte more than the file holds, for the closing zero.
        out.assign(size_t(length) + 1, 0);
        got = fs->Read(handle, out.data(), length);
    }
    fs->Close(handle);
    // The file is closed before the result is judged, so the failure path does not leave the
    // handle open. An empty file also ends here, as got is still -1.
    if (got <= 0)
        return false;
    // A short read shrinks the text to what arrived: 60 bytes read out of 100 leave 61 with the
    // zero.
    out.resize(size_t(got) + 1);
    out[size_t(got)] = 0;
    return true;
}

// The info log of a shader or program object, for the log.
std::string InfoLog(GLhandleARB object)
{
    GLint length = 0;
    glext::glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length), '\0');
    GLsizei written = 0;
    glext::glGetInfoLogARB(object, length, &written, text.data());
    // The length asked for counts the closing zero while written does not, so the text is cut to
    // what was really written, held between 0 and the buffer size.
    text.resize(size_t(std::max(0, std::min<GLsizei>(written, length))));
    return text;
}

// Returns the GL name of the loaded program, or 0 when GL refuses it. The target has no program
// bound afterwards, so an earlier binding is not kept.
uint32_t CreateArbProgram(GLenum target, const char* fileName, const char* source)
{
    GLuint name = 0;
    glext::glGenProgramsARB(1, &name);
    glext::glBindProgramARB(target, name);
    // Clears errors left by earlier calls; otherwise glGetError below would blame this program for
    // them.
    while (glGetError() != GL_NO_ERROR) {
    }
    glext::glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(source)), source);
    GLint errorPosition = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    // The position and the error are both read before the unbinding call, so they speak of the
    // upload. Position -1 means that GL found no error in the text.
    const GLenum error = glGetError();
    glext::glBindProgramARB(target, 0);
    if (errorPosition != -1 || error != GL_NO_ERROR) {
        // A program GL refused would fail every draw it is enabled for: it is dropped, and the
        // rest of its combination (or the fixed pipeline) draws instead.
        const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        RENDER_LOG("ARB program %s refused at %d: %s", fileName, int(errorPosition), message ? message : "");
        glext::glDeleteProgramsARB(1, &name);
        return 0;
    }
    return name;
}

// Returns 0 only when GL gives no object. A compile error is logged and the object is still
// returned.
uint32_t CreateShaderObject(GLenum kind, const char* fileName, const char* source)
{
    const GLhandleARB shader = glext::glCreateShaderObjectARB(kind);
    if (shader == 0) {
        RENDER_LOG("GLSL shader %s: no shader object", fileName);
        return 0;
    }
    const GLcharARB* text = source;
    glext::glShaderSourceARB(shader, 1, &text, nullptr);
    glext::glCompileShaderARB(shader);
    GLint compiled = 0;
    glext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled)
        RENDER_LOG("GLSL shader %s does not compile: %s", fileName, InfoLog(shader).c_str());
    return shader;   // kept even when broken: the link of its combination fails
}
}

ProgramManager::ProgramManager(Timer* timer) : m_timer(timer)
{
    // The first manager made serves the meshes; one made while it lives does not take its place.
    // The destructor gives the role up only if it is held by this object.
    if (!s_meshLookupManager) {
        s_meshLookupManager = this;
        MeshBase::SetParameterLookup(&FindParameterForMeshes);
    }
    // The timer keeps a plain pointer to this object, which is why the destructor has to remove
    // the callback.
    if (m_timer)
        m_timerId = m_timer->AddCallback(CLOCK_PERIOD, true, &ProgramManager::OnTimer, this);
}

ProgramManager::~ProgramManager()
{
    if (s_meshLookupManager == this) {
        s_meshLookupManager = nullptr;
        MeshBase::SetParameterLookup(nullptr);
    }
    if (m_timer)
        m_timer->RemoveTimer(m_timerId);
    // Each leaf of the tree holds one reference of its combination.
    std::vector<CombinationNode*> stack;
    // Walks the tree with a stack of its own and notes the leaf ids, because the tree is freed
    // before the combinations are released.
    if (m_tree)
        stack.push_back(m_tree.get());
    std::vector<int32_t> leaves;
    while (!stack.empty()) {
        CombinationNode* node = stack.back();
        stack.pop_back();
        if (!node->inner) {
            if (node->value >= 0)
                leaves.push_back(node->value);
            continue;
        }
        if (node->left)
            stack.push_back(node->left.get());
        if (node->right)
            stack.push_back(node->right.get());
    }
    m_tree.reset();
    // Gives back the tree's references first; the loops below then remove whatever is still in the
    // tables, whatever its count.
    for (int32_t id : leaves)
        ReleaseCombination(id);
    // Combinations go before programs because they hold program references, and the program table
    // must still be filled while they are taken down.
    for (uint32_t i = 0; i < m_combinations.size(); ++i)
        if (ProgramCombination* combination = m_combinations.detach(i)) {
            DestroyCombination(*combination);
            delete combination;
        }
    for (uint32_t i = 0; i < m_programs.size(); ++i)
        if (ProgramEntry* entry = m_programs.detach(i)) {
            DestroyProgram(*entry);
            delete entry;
        }
}

// A kind is on when the caller wants it and the driver has its extension; with null extensions
// they are all off. Programs already loaded are not touched here.
void ProgramManager::SetEnabledKinds(const GLExtensions* extensions, bool vertexPrograms,
                                     bool fragmentPrograms, bool vertexShaders, bool fragmentShaders)
{
    m_extensions = extensions;
    auto has = [extensions](GLExtensions::Extension extension) {
        return extensions && extensions->Has(extension);
    };
    m_arbVertex = vertexPrograms && has(GLExtensions::ARB_vertex_program);
    m_arbFragment = fragmentPrograms && has(GLExtensions::ARB_fragment_program);
    // GLSL shaders need the shader objects' entry points as well as their own.
    m_glslVertex = vertexShaders && has(GLExtensions::ARB_vertex_shader) && has(GLExtensions::ARB_shader_objects);
    m_glslFragment = fragmentShaders && has(GLExtensions::ARB_fragment_shader) &&
                     has(GLExtensions::ARB_shader_objects);
    // Needs both shader kinds, so a driver with vertex shaders alone leaves this off.
    m_glslPrograms = m_glslVertex && m_glslFragment;
}

bool ProgramManager::IsKindEnabled(int kind) const
{
    switch (kind) {
    case PK_ARB_VERTEX:
        return m_arbVertex;
    case PK_ARB_FRAGMENT:
        return m_arbFragment;
    case PK_GLSL_VERTEX:
        return m_glslVertex;
    case PK_GLSL_FRAGMENT:
        return m_glslFragment;
    default:
        return false;
    }
}

void ProgramManager::OnTimerTick()
{
    // The clock wraps to stay below CLOCK_MODULUS, so it can jump back to a small value.
    m_realTime = (m_realTime + CLOCK_PERIOD) % CLOCK_MODULUS;
}

void ProgramManager::OnTimer(uint32_t, void* manager)
{
    if (manager)
        static_cast<ProgramManager*>(manager)->OnTimerTick();
}

// The first four bytes of the parameter's data are its period in clock units. The result rises
// from 0 towards 1 and starts again: clock 2500 with period 1000 gives 500 / 1000 = 0.5. With a
// period of 0, or too little data, the raw clock is returned.
float ProgramManager::TimeValue(uint32_t clock, const ProgramParameter& parameter)
{
    uint32_t period = 0;
    // memcpy is used because the data is a run of bytes that need not be aligned for a 32-bit
    // read.
    if (parameter.data.size() >= sizeof period)
        std::memcpy(&period, parameter.data.data(), sizeof period);
    if (period == 0)
        return float(clock);
    return float(clock % period) / float(period);
}

const char* ProgramManager::GetQualityName(int level)
{
    static const char* const NAMES[] = {"very_high", "high", "medium", "low", "very_low"};
    // Level 0 is the best quality and 4 the lowest; a level outside 0 to 4 gives null.
    return level >= 0 && level < 5 ? NAMES[level] : nullptr;
}

// Opens the file named prefix, quality, suffix and loads each effect list it names. Asking for the
// quality already set returns -1 without reading, as does a null name or a file that cannot be
// opened. A list that fails is logged and the others still load, so 0 does not promise that all of
// them were read.
int ProgramManager::LoadQuality(const char* quality, const char* prefix)
{
    if (!quality || m_quality == quality)
        return -1;
    const std::string path = std::string(prefix ? prefix : m_prefix.c_str()) + quality + m_suffix;
    std::unique_ptr<Loader> loader(OpenLoader(m_fs, path.c_str()));
    if (!loader)
        return -1;
    // Prefix and quality change only after the file has opened, so a failed switch leaves the
    // former setting in force.
    if (prefix)
        m_prefix = prefix;
    m_quality = quality;
    std::vector<std::string> lists;
    // The names are copied out and the loader is closed before the lists, which open files of
    // their own, are loaded.
    while (const char* token = loader->ReadToken())
        lists.emplace_back(token);
    loader.reset();
    for (const std::string& list : lists)
        if (LoadEffectList(list.c_str()) != 0)
            RENDER_LOG("effect list %s of %s not read", list.c_str(), path.c_str());
    return 0;
}

// Makes the GL objects anew under the same ids, so holders of ids need no update. Programs come
// first because the GLSL combinations are linked again from their new shader objects. Pending
// entries are passed over: they have nothing to recreate yet.
void ProgramManager::RecreateAll()
{
    for (uint32_t i = 0; i < m_programs.size(); ++i) {
        if (!m_programs.IsSet(i))
            continue;
        const ProgramEntry* entry = m_programs.at(i);
        if (!entry->pending) {
            // Copied because ReloadProgram deletes the entry that owns the name.
            const std::string fileName = entry->fileName;
            ReloadProgram(entry->kind, fileName.c_str(), int(i));
        }
    }
    for (uint32_t i = 0; i < m_combinations.size(); ++i) {
        if (!m_combinations.IsSet(i))
            continue;
        const ProgramCombination* combination = m_combinations.at(i);
        // Combinations of the other modes have no linked object, so nothing in them is rebuilt
        // here.
        if (combination->mode == ProgramCombination::MODE_GLSL && !combination->pending) {
            const std::vector<int32_t> programs = combination->programIds;
            const std::vector<int32_t> effects = combination->effectIds;
            CreateCombination(programs, effects, int(i), false);
        }
    }
}

// --- effects and the parameter registry ---

size_t ProgramManager::EffectLowerBound(const char* name) const
{
    // Uses strcmp order, the same order in which RegisterEffect inserts; another comparison would
    // break the binary search.
    return size_t(std::lower_bound(m_effects.begin(), m_effects.end(), name,
                                   [](const EffectEntry& entry, const char* key) {
                                       return std::strcmp(entry.name.c_str(), key) < 0;
                                   }) - m_effects.begin());
}

int ProgramManager::GetEffectId(const char* name) const
{
    if (!name)
        return -1;
    const size_t at = EffectLowerBound(name);
    // The lower bound may be the next larger name, so the name is compared once more.
    return at < m_effects.size() && m_effects[at].name == name ? m_effects[at].id : -1;
}

// Goes from the id through m_effectPositions to the place in the sorted vector. The pointer holds
// until the next new effect, since the insertion moves entries.
const EffectEntry* ProgramManager::GetEffect(int effectId) const
{
    if (effectId < 0 || size_t(effectId) >= m_effectPositions.size())
        return nullptr;
    return &m_effects[size_t(m_effectPositions[size_t(effectId)])];
}

// Returns the id of the effect, making it if the name is new. For a known name the defaults passed
// in are ignored and the first ones stay.
int ProgramManager::RegisterEffect(const char* name, const std::vector<ProgramParameter>* defaults)
{
    if (!name)
        name = "";
    const int existing = GetEffectId(name);
    if (existing >= 0)
        return existing;
    EffectEntry entry;
    entry.name = name;
    entry.id = int(m_effects.size());
    if (defaults) {
        entry.defaults = *defaults;
        // Parameters with equal names keep the order they were given in.
        std::stable_sort(entry.defaults.begin(), entry.defaults.end(),
                         [](const ProgramParameter& a, const ProgramParameter& b) {
                             return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
                         });
        for (ProgramParameter& parameter : entry.defaults)
            RegisterParameterOf(parameter);
    }
    const size_t at = EffectLowerBound(name);
    // Entries at or after the insertion point move up by one, so their recorded positions must
    // too. With "b" as id 0 at position 0, adding "a" puts it at 0 with id 1 and the positions
    // become {1, 0}.
    for (int32_t& position : m_effectPositions)
        if (size_t(position) >= at)
            ++position;
    m_effectPositions.push_back(int32_t(at));
    const int id = entry.id;
    m_effects.insert(m_effects.begin() + std::ptrdiff_t(at), std::move(entry));
    return id;
}

size_t ProgramManager::ParameterLowerBound(const char* name) const
{
    return size_t(std::lower_bound(m_parameters.begin(), m_parameters.end(), name,
                                   [](const ParameterKey& key, const char* wanted) {
                                       return std::strcmp(key.name.c_str(), wanted) < 0;
                                   }) - m_parameters.begin());
}

int ProgramManager::FindParameter(const char* name, int semantic, int type, int count) const
{
    if (!name)
        return -1;
    // One name may be registered with several semantics, types or counts, so the whole run of
    // equal names is searched.
    for (size_t i = ParameterLowerBound(name); i < m_parameters.size() && m_parameters[i].name == name; ++i) {
        const ParameterKey& key = m_parameters[i];
        if (key.semantic == semantic && key.type == type && key.count == count)
            return key.id;
    }
    return -1;
}

int ProgramManager::RegisterParameter(const char* name, int semantic, int type, int count)
{
    if (!name)
        name = "";
    // Attributes are stored as one float whatever the caller declares, so declarations of
    // different sizes share an id. FindParameter does not adjust its arguments, so a lookup of an
    // attribute must pass PT_FLOAT and 1 itself.
    if (ProgramParameter::IsAttribSemantic(semantic)) {
        type = PT_FLOAT;
        count = 1;
    }
    const int found = FindParameter(name, semantic, type, count);
    if (found >= 0)
        return found;
    size_t at = ParameterLowerBound(name);
    // Goes in behind the last equal name, which keeps the vector sorted and older keys first.
    while (at < m_parameters.size() && m_parameters[at].name == name)
        ++at;
    ParameterKey key;
    // The id is the number of parameters so far, not the place in the vector. It stays unique as
    // long as no key is removed.
    key.id = int32_t(m_parameters.size());
    key.name = name;
    key.semantic = semantic;
    key.type = type;
    key.count = count;
    m_parameters.insert(m_parameters.begin() + std::ptrdiff_t(at), key);
    return key.id;
}

bool ProgramManager::RegisterParameterOf(ProgramParameter& parameter)
{
    parameter.id = RegisterParameter(parameter.name.c_str(), parameter.semantic, parameter.type,
                                     parameter.count);
    return parameter.id != -1;
}

// --- programs ---

std::unique_ptr<ProgramEntry> ProgramManager::MakeProgram(int kind, const char* fileName, bool lazy)
{
    // Returns null for an unknown kind, a missing name or a file that cannot be read. A new entry
    // starts with one reference, the caller's.
    if (kind < PK_ARB_VERTEX || kind > PK_GLSL_FRAGMENT || !fileName)
        return nullptr;
    auto entry = std::make_unique<ProgramEntry>();
    entry->fileName = fileName;
    entry->kind = kind;
    entry->refCount = 1;
    // A lazy entry records just the name and kind. Its files are not opened, so a missing file
    // goes unnoticed at this point.
    if (lazy) {
        entry->pending = 1;
        return entry;
    }
    std::vector<char> source;
    const bool arb = kind == PK_ARB_VERTEX || kind == PK_ARB_FRAGMENT;
    // ARB programs need their parameter file beside them: for glow.vp it is glow.vp.desc. Without
    // it the program is not loaded at all. GLSL shaders skip this step.
    if (arb) {
        entry->localParameters = std::make_unique<std::vector<ProgramLocalParameter>>();
        const std::string descName = std::string(fileName) + ".desc";
        if (ReadProgramParameterFile(descName.c_str(), *entry->localParameters, m_fs) != 0) {
            RENDER_LOG("program %s: parameter file %s not read", fileName, descName.c_str());
            return nullptr;
        }
    }
    if (!ReadWholeFile(m_fs, fileName, source)) {
        RENDER_LOG("program %s not read", fileName);
        return nullptr;
    }
    // A disabled kind gets no GL object but still yields an entry with a usable id; RecreateAll
    // can make the object later, once the kind is enabled.
    switch (kind) {
    case PK_ARB_VERTEX:
        if (m_arbVertex)
            entry->handle = CreateArbProgram(GL_VERTEX_PROGRAM_ARB, fileName, source.data());
        break;
    case PK_ARB_FRAGMENT:
        if (m_arbFragment)
            entry->handle = CreateArbProgram(GL_FRAGMENT_PROGRAM_ARB, fileName, source.data());
        break;
    case PK_GLSL_VERTEX:
        if (m_glslVertex)
            entry->handle = CreateShaderObject(GL_VERTEX_SHADER_ARB, fileName, source.data());
        break;
    case PK_GLSL_FRAGMENT:
        if (m_glslFragment)
            entry->handle = CreateShaderObject(GL_FRAGMENT_SHADER_ARB, fileName, source.data());
        break;
    }
    return entry;
}

int ProgramManager::StoreProgram(std::unique_ptr<ProgramEntry> entry)
{
    if (m_programs.IsFull())
        m_programs.resize(m_programs.size() + TABLE_GROWTH);
    const auto it = m_programs.ArrayPtrAdd(entry.get());
    const uint32_t index = m_programs.ArrayPtrIteratorIndex(it);
    if (index >= m_programs.size())
        return -1;
    // The table takes over the entry only after the slot is known to be valid; until then the
    // pointer still owns it.
    entry.release();
    return int(index);
}

// Shares an entry already loaded under the same file name, ignoring case, and adds a reference to
// it. The kind plays no part in the match. Each successful call needs one ReleaseProgram.
int ProgramManager::LoadProgram(int kind, const char* fileName)
{
    if (!fileName)
        return -1;
    for (uint32_t i = 0; i < m_programs.size(); ++i) {
        if (!m_programs.IsSet(i))
            continue;
        ProgramEntry* entry = m_programs.at(i);
        if (entry->refCount > 0 && olk::StrICmp(entry->fileName.c_str(), fileName) == 0) {
            ++entry->refCount;
            return int(i);
        }
    }
    return ReloadProgram(kind, fileName, -1);
}

// A negative id makes a new entry; otherwise the program under that id is replaced. Returns the
// id, or -1 with the old program still in place.
int ProgramManager::ReloadProgram(int kind, const char* fileName, int programId)
{
    if (programId >= 0 && (uint32_t(programId) >= m_programs.size() || !m_programs.IsSet(uint32_t(programId))))
        return -1;
    // Laziness applies to new entries alone: a reload builds its object at once.
    std::unique_ptr<ProgramEntry> entry = MakeProgram(kind, fileName, m_lazy && programId < 0);
    if (!entry)
        return -1;
    if (programId < 0)
        return StoreProgram(std::move(entry));
    // The old program is taken out only now that the new one exists. The count moves over because
    // the holders of the id do not change.
    std::unique_ptr<ProgramEntry> old(m_programs.detach(uint32_t(programId)));
    entry->refCount = old->refCount;
    DestroyProgram(*old);
    m_programs.Set(uint32_t(programId), entry.release());
    return programId;
}

// Shaders and ARB programs are deleted through different GL calls, so the kind must still be the
// one the handle was made with. Clearing the handle makes a second call harmless.
void ProgramManager::DestroyProgram(ProgramEntry& entry)
{
    if (entry.handle != 0) {
        if (entry.kind == PK_GLSL_VERTEX || entry.kind == PK_GLSL_FRAGMENT)
            glext::glDeleteObjectARB(entry.handle);
        else
            glext::glDeleteProgramsARB(1, &entry.handle);
        entry.handle = 0;
    }
    entry.localParameters.reset();
}

// True means that the id was valid and one reference was given back, not that the program is gone.
// It is destroyed when the count reaches 0.
bool ProgramManager::ReleaseProgram(int programId)
{
    if (programId < 0 || uint32_t(programId) >= m_programs.size() || !m_programs.IsSet(uint32_t(programId)))
        return false;
    ProgramEntry* entry = m_programs.at(uint32_t(programId));
    if (--entry->refCount <= 0) {
        std::unique_ptr<ProgramEntry> owned(m_programs.detach(uint32_t(programId)));
        DestroyProgram(*owned);
    }
    return true;
}

// Null for an id without an entry. The pointer must not be kept across a reload or the last
// release, as both delete the entry.
const ProgramEntry* ProgramManager::GetProgram(int programId) const
{
    if (programId < 0 || uint32_t(programId) >= m_programs.size() || !m_programs.IsSet(uint32_t(programId)))
        return nullptr;
    return m_programs.at(uint32_t(programId));
}
