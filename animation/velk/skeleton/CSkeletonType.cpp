/*
 * Reads one kind of body from a keyword file, builds its skeletons, masks, animation types and
 * physics body, and writes it back. ReadTypeBlock repeats ReadProperties until the closing word;
 * NAME fixes the folder, and the first MASKS or ANIM_TYPES loads the skeleton, so the names must
 * precede them. LoadSkeleton ties the engine bones to matrices of the animation bones, a link to
 * be cut before those matrices go. Clips are loaded later, by Prepare. A separate table maps class
 * names to factories.
 */
#include "animation/velk/skeleton/CSkeletonType.h"

#include "animation/physics/CPhysBody.h"
#include "animation/velk/clips/AnimTreeKeywords.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/BasicOglWnd.h"

#include <algorithm>
#include <cstring>

using namespace animtree;

namespace {

struct ClassEntry
{
    std::string name;
    SkeletonTypeFactory factory;
};

std::vector<ClassEntry>& ClassTable()
{
    static std::vector<ClassEntry> table;
    return table;
}

SkeletonManager* g_installedSkeletons = nullptr;

std::string RegistryFolder()
{
    CAnimSystem* system = CAnimSystem::Instance;
    CSkeletonTypeManager* registry = system ? system->GetSkeletonTypeManager() : nullptr;
    return registry ? registry->GetFolder() : std::string();
}

std::string TokenText(Loader* loader)
{
    const char* text = loader->ReadToken();
    return text ? text : "";
}

CSkeletonType* MakeBaseType()
{
    return new CSkeletonType();
}

} // namespace

void CSkeletonType::SetEngineSkeletonManager(SkeletonManager* manager)
{
    g_installedSkeletons = manager;
}

SkeletonManager* CSkeletonType::GetEngineSkeletonManager()
{
    if (g_installedSkeletons)
        return g_installedSkeletons;
    BasicApp* app = GetApp();
    auto* window = app ? dynamic_cast<BasicOglWnd*>(app->GetMainWnd()) : nullptr;
    return window ? window->GetSkeletonManager() : nullptr;
}

CSkeletonType::CSkeletonType()
    : m_cache(std::make_unique<CAnimCache>(this)),
      m_skeleton(std::make_unique<CAnimSkeleton>()),
      m_workSkeleton(std::make_unique<CAnimSkeleton>())
{
}

// Teardown follows the dependencies: animation types go first, while the skeletons and the cache
// still exist, and the cache goes last.
CSkeletonType::~CSkeletonType()
{
    CSkeletonType::UnloadAnimTypes();
    for (CSkeletonMask* mask : m_masks)
        delete mask;
    m_masks.clear();
    m_physBody.reset();
    // The engine bones point into the animation bones: unbind and give the engine skeleton back
    // before the animation skeletons go.
    ReleaseEngineSkeleton();
    m_skeleton.reset();
    m_workSkeleton.reset();
    m_cache.reset();
}

void CSkeletonType::ReleaseEngineSkeleton()
{
    if (!m_engineSkeleton)
        return;
    // The engine skeleton may live on in its manager after being released, so its bones must first
    // stop pointing at matrices this type owns.
    for (int i = 0; i < m_engineSkeleton->GetBoneCount(); ++i)
        if (BasicBone* bone = m_engineSkeleton->GetBone(i))
            bone->SetOverride(nullptr);
    SkeletonManager* manager = m_engineSkeleton->GetManager();
    if (!manager || !manager->ReleaseSkeleton(m_engineSkeleton))
        delete m_engineSkeleton;
    m_engineSkeleton = nullptr;
}

void CSkeletonType::UnloadAnimTypes()
{
    for (CAnimType* type : m_animTypes)
        delete type;
    m_animTypes.clear();
    // Cleared so that Prepare loads the clips of types read afterwards.
    m_prepared = false;
}

CAnimType* CSkeletonType::FindAnimType(const char* name) const
{
    const char* key = name ? name : "";
    for (CAnimType* type : m_animTypes)
        if (type->name == key)
            return type;
    return nullptr;
}

CSkeletonMask* CSkeletonType::FindMask(const char* name) const
{
    const char* key = name ? name : "";
    for (CSkeletonMask* mask : m_masks)
        if (mask->name == key)
            return mask;
    return nullptr;
}

// The VRL name moves to m_fileName before the load, so the message for a failed load can name it
// and WriteProperties later finds it there.
int CSkeletonType::LoadSkeletonFiles()
{
    const std::string path = m_cache->GetFolder() + m_vrlFileName;
    m_fileName = m_vrlFileName;
    m_vrlFileName.clear();
    return LoadSkeleton(path.c_str(), nullptr);
}

// The engine skeleton is read from path even when a joint file supplies the animation skeleton. If
// only the engine skeleton fails, -1 is returned with the animation skeleton already replaced.
int CSkeletonType::LoadSkeleton(const char* path, const char* jointFile)
{
    const int read = jointFile ? m_skeleton->LoadJoints(jointFile) : m_skeleton->LoadBones(path);
    if (read != 0)
        return -1;
    m_workSkeleton->CopyFrom(*m_skeleton);
    ReleaseEngineSkeleton();
    SkeletonManager* manager = GetEngineSkeletonManager();
    m_engineSkeleton = manager ? manager->LoadSkeleton(path, false) : nullptr;
    if (!m_engineSkeleton) {
        VELK_LOG("Skeleton type \"%s\": no engine skeleton from \"%s\"", m_name.c_str(), path ? path : "");
        return -1;
    }
    // The engine skeleton may have fewer bones than the animation skeleton.
    const int count = std::min(m_skeleton->GetBoneCount(), m_engineSkeleton->GetBoneCount());
    // Bones are paired by index alone, so both skeletons must list them in the same order: with 52
    // animation and 50 engine bones, 0 to 49 are tied. The animation bones must not move in memory
    // while the tie exists.
    for (int i = 0; i < count; ++i)
        if (BasicBone* bone = m_engineSkeleton->GetBone(i))
            bone->SetOverride(&m_skeleton->GetBone(i)->worldMatrix);
    return 0;
}

CAnimType* CSkeletonType::CreateAnimType(Loader* loader)
{
    loader->SetKeywordTable(Table());
    if (loader->ReadKeyword() == K_ANIM_TYPE)
        return new CAnimType(this, nullptr);
    loader->PushBack();
    return nullptr;
}

// The physics body is loaded only after the closing word, when NAME and PHYSBODY_FILENAME are
// known in whatever order they stood.
int CSkeletonType::ReadTypeBlock(Loader* loader, int closing)
{
    const int result = ReadUntilClosing(loader, closing, [&] {
        const int before = loader->Remaining();
        const int read = ReadProperties(loader);
        // ReadProperties also returns 0 when it recognises nothing. If no input was used up, the
        // next word is neither a property nor the closing word, and without this test the same
        // word would be tried forever.
        if (read == 0 && loader->Remaining() == before) {
            const char* word = loader->ReadToken();
            VELK_LOG("Skeleton type \"%s\": unexpected \"%s\"", m_name.c_str(), word ? word : "");
            return -1;
        }
        return read;
    });
    return result == 0 ? LoadPhysBody() : -1;
}

int CSkeletonType::Read(Loader* loader)
{
    return ReadTypeBlock(loader, K_END_OF_SKELETON_TYPE);
}

// Types read before a failure stay in m_animTypes and are deleted with the others by
// UnloadAnimTypes; the failing one is not in the list yet and is deleted here.
bool CSkeletonType::ReadAnimTypes(Loader* loader)
{
    for (;;) {
        CAnimType* type = CreateAnimType(loader);
        if (!type) {
            loader->SetKeywordTable(Table());
            if (loader->ReadKeyword() == K_END_OF_ANIM_TYPES)
                return true;
            loader->PushBack();
            VELK_LOG("Skeleton type \"%s\": ANIM_TYPES not closed by END_OF_ANIM_TYPES", m_name.c_str());
            return false;
        }
        if (type->Read(loader) != 0) {
            VELK_LOG("Skeleton type \"%s\": animation type \"%s\" could not be read", m_name.c_str(),
                     type->name.c_str());
            delete type;
            return false;
        }
        m_animTypes.push_back(type);
    }
}

bool CSkeletonType::ReadMasks(Loader* loader)
{
    for (;;) {
        loader->SetKeywordTable(Table());
        const int keyword = loader->ReadKeyword();
        if (keyword == K_END_OF_MASKS)
            return true;
        // A -1 alone means a word outside the table, which is skipped like any keyword other than
        // MASK; only together with the end of the file is it an error.
        if (keyword == -1 && loader->Eof()) {
            VELK_LOG("Skeleton type \"%s\": MASKS not closed", m_name.c_str());
            return false;
        }
        if (keyword != K_MASK)
            continue;
        const std::string maskName = TokenText(loader);
        // With registry folder "Bodies/", type "Man" and mask "Arms" this gives
        // "Bodies/Man/_Masks/Arms.txt". The registry folder must end in a separator, as none is
        // added.
        const std::string path = RegistryFolder() + m_name + "/_Masks/" + maskName + ".txt";
        auto* mask = new CSkeletonMask(m_skeleton.get());
        if (mask->Load(path.c_str()) != 0) {
            VELK_LOG("Skeleton type \"%s\": mask \"%s\" could not be read", m_name.c_str(), path.c_str());
            delete mask;
            return false;
        }
        // A mask file without NAME goes by the name the type gave it.
        if (mask->name.empty())
            mask->name = maskName;
        m_masks.push_back(mask);
    }
}

int CSkeletonType::ReadProperties(Loader* loader)
{
    bool masksRead = false;
    // Masks are sized by the bone count and animation types are read against the skeleton, so the
    // first section of either kind loads it; later ones find the bones present.
    auto ensureSkeleton = [this]() {
        if (m_skeleton->GetBoneCount() > 0)
            return true;
        if (LoadSkeletonFiles() == 0)
            return true;
        VELK_LOG("Skeleton type \"%s\": skeleton \"%s\" could not be loaded (NAME and VRLFILENAME must "
                 "come first)", m_name.c_str(), m_fileName.c_str());
        return false;
    };
    for (;;) {
        // Set on every pass, because reading an animation type may change the loader's table.
        loader->SetKeywordTable(Table());
        switch (loader->ReadKeyword()) {
        case K_NAME:
            m_name = TokenText(loader);
            // Skeleton and physics body paths start from the cache folder, so NAME has to be read
            // before either is loaded.
            m_cache->SetFolder(RegistryFolder() + m_name + "/");
            break;
        case K_FILENAME:
            m_fileName = TokenText(loader);
            break;
        case K_VRLFILENAME:
            m_vrlFileName = TokenText(loader);
            break;
        case K_PHYSBODY_FILENAME:
            m_physBodyFileName = TokenText(loader);
            break;
        case K_ANIM_TYPES:
            if (!ensureSkeleton() || !ReadAnimTypes(loader))
                return -1;
            break;
        case K_MASKS:
            if (!ensureSkeleton())
                return -1;
            if (!masksRead) {
                if (!ReadMasks(loader))
                    return -1;
                masksRead = true;
            }
            break;
        default:
            // The closing keyword also ends up here; put back, it is found by the loop in
            // ReadTypeBlock.
            loader->PushBack();
            return 0;
        }
    }
}

// Having no physics body is valid and returns 0; a named one that fails to load fails the whole
// type, and the partly read object is dropped.
int CSkeletonType::LoadPhysBody()
{
    if (m_physBodyFileName.empty())
        return 0;
    m_physBody = std::make_unique<CPhysBody>();
    if (m_physBody->LoadFromFile((m_cache->GetFolder() + m_physBodyFileName).c_str()) != 0) {
        m_physBody.reset();
        return -1;
    }
    return 0;
}

int CSkeletonType::WriteTypeBlock(MDSOutStream* out, int opening, int closing)
{
    return animtree::WriteBlock(out, opening, closing, [&] { return WriteProperties(out); });
}

int CSkeletonType::Write(MDSOutStream* out)
{
    return WriteTypeBlock(out, K_SKELETON_TYPE, K_END_OF_SKELETON_TYPE);
}

int CSkeletonType::WriteProperties(MDSOutStream* out)
{
    out->SetKeywordTable(Table());
    out->WriteKeywordString(K_NAME, m_name.c_str());
    if (!m_vrlFileName.empty())
        out->WriteKeywordString(K_FILENAME, m_vrlFileName.c_str());
    if (m_engineSkeleton)
        out->WriteKeywordString(K_VRLFILENAME, m_fileName.c_str());
    if (!m_physBodyFileName.empty())
        out->WriteKeywordString(K_PHYSBODY_FILENAME, m_physBodyFileName.c_str());
    out->WriteKeywordLine(K_MASKS);
    out->IncIndent();
    for (CSkeletonMask* mask : m_masks)
        out->WriteKeywordString(K_MASK, mask->name.c_str());
    out->DecIndent();
    out->WriteKeywordLine(K_END_OF_MASKS);
    out->WriteKeywordLine(K_ANIM_TYPES);
    out->IncIndent();
    // One failing type does not stop the others from being written; the -1 is reported at the end.
    int result = 0;
    for (CAnimType* type : m_animTypes) {
        if (type->Write(out) != 0)
            result = -1;
        out->SetKeywordTable(Table());
        out->NewLine();
    }
    out->DecIndent();
    out->WriteKeywordLine(K_END_OF_ANIM_TYPES);
    return result;
}

void CSkeletonType::Prepare()
{
    if (m_prepared)
        return;
    // Set before the loop, so a call that comes back here while clips load returns at once.
    m_prepared = true;
    for (CAnimType* type : m_animTypes) {
        type->Prepare();
        type->LoadAll();
    }
}

// The first class registered under a name keeps it. Room grows by 16 entries: the first one
// reserves 16, the seventeenth 32.
void RegisterSkeletonTypeClass(const char* name, SkeletonTypeFactory factory)
{
    if (FindSkeletonTypeClass(name))
        return;
    std::vector<ClassEntry>& table = ClassTable();
    if (table.size() == table.capacity())
        table.reserve(table.size() + 16);
    table.push_back({name ? name : "", factory});
}

void UnregisterSkeletonTypeClass(const char* name)
{
    const char* key = name ? name : "";
    std::vector<ClassEntry>& table = ClassTable();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->name == key) {
            // The erase invalidates the iterator, so the loop must end here; one removal is enough
            // because registration refuses duplicates.
            table.erase(it);
            break;
        }
    }
    // Erasing keeps the capacity; swapping with an empty vector gives the memory back.
    if (table.empty())
        std::vector<ClassEntry>().swap(table);
}

SkeletonTypeFactory FindSkeletonTypeClass(const char* name)
{
    const char* key = name ? name : "";
    for (const ClassEntry& entry : ClassTable())
        if (entry.name == key)
            return entry.factory;
    return nullptr;
}

// Nothing here keeps the new object, so deleting it falls to the caller.
CSkeletonType* CreateSkeletonTypeByClassName(const char* name)
{
    SkeletonTypeFactory factory = FindSkeletonTypeClass(name);
    return factory ? factory() : nullptr;
}

int CountSkeletonTypeClasses()
{
    return static_cast<int>(ClassTable().size());
}

CSkeletonType* MakeHumanoidSkeletonType();   // CHumanoidSkeletonType.cpp

// A second call adds nothing, as both names are then taken.
void RegisterStandardSkeletonTypeClasses()
{
    RegisterSkeletonTypeClass("SKELETON_TYPE", &MakeBaseType);
    RegisterSkeletonTypeClass("HUMANOID_SKELETON_TYPE", &MakeHumanoidSkeletonType);
}

void UnregisterStandardSkeletonTypeClasses()
{
    UnregisterSkeletonTypeClass("SKELETON_TYPE");
    UnregisterSkeletonTypeClass("HUMANOID_SKELETON_TYPE");
}
