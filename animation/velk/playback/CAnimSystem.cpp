/*
 * Loads skeleton types by file name, counts their references and sets up the animation system
 * around that registry. A lookup tries the loaded types first and reads the file only on request;
 * the reference it hands out goes back through Release. The registry comes into being in Init, so
 * types can be asked for only after that call.
 */
#include "animation/velk/playback/CAnimSystem.h"

#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>
#include <memory>

bool g_animLoadOnDemand = false;
bool g_persistPhysicsState = true;

namespace {

bool EqualsNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

CSkeletonTypeManager::CSkeletonTypeManager(bool ownsTypes) : m_ownsTypes(ownsTypes) {}

// The registry holds a reference of its own only when m_ownsTypes is false, and only then does it
// delete the listed types. They go whatever count remains, so pointers handed out earlier must no
// longer be used.
CSkeletonTypeManager::~CSkeletonTypeManager()
{
    if (!m_ownsTypes) {
        for (CSkeletonType* type : m_types) {
            type->UnloadAnimTypes();
            --type->refCount;
            delete type;
        }
    }
    m_types.clear();
}

void CSkeletonTypeManager::SetFolder(const char* folder)
{
    m_folder = folder ? folder : "";
    if (!m_folder.empty() && m_folder.back() != '/' && m_folder.back() != '\\')
        m_folder += '/';
}

CSkeletonType* CSkeletonTypeManager::GetSkeletonType(const char* fileName, bool load)
{
    if (!fileName)
        return nullptr;
    for (CSkeletonType* type : m_types) {
        if (EqualsNoCase(type->registryKey, fileName)) {
            ++type->refCount;
            return type;
        }
    }
    if (!load)
        return nullptr;
    const std::string path = m_folder + fileName;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path.c_str()));
    if (!loader)
        return nullptr;
    // The type stays in this pointer until it has been read completely. A file that fails is not
    // listed, so a later call tries it again.
    std::unique_ptr<CSkeletonType> type(CreateFromLoader(loader.get()));
    if (!type)
        return nullptr;   // logged by CreateFromLoader
    if (type->Read(loader.get()) != 0) {
        VELK_LOG("Skeleton type file \"%s\" could not be read; the type is discarded", path.c_str());
        return nullptr;
    }
    // The key is the name as passed in, without the folder, because the search above compares it
    // with that.
    type->registryKey = fileName;
    m_types.push_back(type.get());
    ++type->refCount;
    // The registry keeps every type it loaded until it goes itself.
    if (!m_ownsTypes)
        ++type->refCount;
    return type.release();
}

// The standard class has its own keyword. Any other first word is pushed back and read again as
// plain text, then used as a class name, so the type's Read continues after that word.
CSkeletonType* CSkeletonTypeManager::CreateFromLoader(Loader* loader)
{
    static KeywordTable table{{1, "SKELETON_TYPE"}};
    loader->SetKeywordTable(table);
    if (loader->ReadKeyword() == 1)
        return CreateSkeletonTypeByClassName("SKELETON_TYPE");
    loader->PushBack();
    const char* token = loader->ReadToken();
    const std::string word = token ? token : "";
    CSkeletonType* type = CreateSkeletonTypeByClassName(word.c_str());
    if (!type)
        VELK_LOG("Skeleton type file \"%s\": unregistered class \"%s\"", loader->FileName(), word.c_str());
    return type;
}

CSkeletonType* CSkeletonTypeManager::AddRef(CSkeletonType* type)
{
    if (!type || std::find(m_types.begin(), m_types.end(), type) == m_types.end())
        return nullptr;
    ++type->refCount;
    return type;
}

void CSkeletonTypeManager::Release(CSkeletonType*& type)
{
    auto it = std::find(m_types.begin(), m_types.end(), type);
    if (!type || it == m_types.end())
        return;
    // While the registry holds its own reference, balanced calls don't bring the count to 0, and
    // the type stays loaded for the next request. Otherwise the last user's release deletes it,
    // after it has left the list.
    if (--type->refCount <= 0) {
        m_types.erase(it);
        type->UnloadAnimTypes();
        delete type;
    }
    type = nullptr;
}

CAnimSystem::CAnimSystem()
{
    Instance = this;
    RegisterStandardSkeletonTypeClasses();
}

CAnimSystem::~CAnimSystem()
{
    delete m_registry;
    m_registry = nullptr;
    ClearAnimParams();
    // The test keeps the destruction of an older system from clearing the pointer to a newer one.
    if (Instance == this)
        Instance = nullptr;
}

// A repeated call replaces the registry, with the consequences its destructor has for listed
// types. When the parameter file can't be opened, the new registry and the physics pointer stay in
// place despite the -1.
int CAnimSystem::Init(const char* folder, const char* paramFile, bool ownsTypes, CAnimPhysSystem* physics)
{
    delete m_registry;
    m_registry = new CSkeletonTypeManager(ownsTypes);
    m_registry->SetFolder(folder);
    m_physics = physics;
    const std::string path = m_registry->GetFolder() + (paramFile ? paramFile : "");
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path.c_str()));
    if (!loader) {
        OLK_REPORT("Could not open file with anim params definitions.");
        return -1;
    }
    // A malformed list keeps the parameters read before the fault.
    ReadAnimParamList(loader.get());
    return 0;
}
