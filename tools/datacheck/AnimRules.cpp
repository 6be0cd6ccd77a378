/*
 * Checks animation data by running it through the game's own readers and comparing the result with
 * the skeletons it refers to. Each check returns true, or false with the reason in why, and stops
 * at the first fault it finds. CheckTypeFile, CheckBody and CheckSkeletonPath build a temporary
 * AnimWorld, which swaps process-wide settings and puts them back when it goes, so checks must not
 * run at the same time on several threads. The two table checks share one template that sends the
 * skeleton path of each row through CheckSkeletonPath.
 */
#include "tools/datacheck/AnimRules.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/configdb/tables/RaceRecords.h"
#include "libvorrel/core/Loader.h"
#include "olk/CVirtualFileSystem.h"

#include <cctype>
#include <memory>

namespace animrules {

namespace {

// Both constants are lower case because they are compared with lowered paths.
constexpr const char* ANIMS = "tactical/anims/";
constexpr const char* NO_SKELETON = "tactical/anims/no_skel.txt";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "zunhumanoid" of "tactical/anims/zunhumanoid/_masks/x.txt"; empty outside a type's folder.
std::string TypeFolder(const std::string& path)
{
    const std::string lower = Lower(path);
    if (lower.rfind(ANIMS, 0) != 0)
        return "";
    const size_t start = std::string(ANIMS).size();
    const size_t slash = lower.find('/', start);
    // The search runs on the lowered copy but the result is cut from the original, so the folder
    // keeps its letter case. Lowering changes no lengths, so positions agree: here start is 15 and
    // the slash after "zunhumanoid" is at 26. A file directly in the anims folder has no further
    // slash and gives an empty text.
    return slash == std::string::npos ? "" : path.substr(start, slash - start);
}

// The animation library as the game makes it, over the archive the checker reads: the parameter
// list, an empty registry and the engine skeletons of the checker, clips from the packs only.
class AnimWorld
{
public:
    // The old settings are saved before anything changes. The skeleton manager is set before the
    // system is made and initialised, so that both steps run with the checker's manager.
    explicit AnimWorld(SkeletonManager* skeletons)
        : m_previousSkeletons(CSkeletonType::GetEngineSkeletonManager()), m_previousLoad(g_animLoadOnDemand)
    {
        CSkeletonType::SetEngineSkeletonManager(skeletons);
        m_system = std::make_unique<CAnimSystem>();
        m_ready = m_system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr) == 0;
        g_animLoadOnDemand = false;
    }
    ~AnimWorld()
    {
        // The system goes first, while the settings it worked with are still in place; only then
        // do the previous ones return.
        m_system.reset();
        g_animLoadOnDemand = m_previousLoad;
        CSkeletonType::SetEngineSkeletonManager(m_previousSkeletons);
    }
    // The type read from the file of the registry key (below "Tactical/Anims/"), not prepared (no
    // pack loaded yet), or null with the reason.
    CSkeletonType* Type(const std::string& key, std::string& why)
    {
        if (!m_ready) {
            why = "the parameter list Tactical/Anims/AnimParams.txt does not read";
            return nullptr;
        }
        // The type comes from this world's own system, so callers keep the world alive for as long
        // as they use the pointer.
        CSkeletonType* type = m_system->GetSkeletonTypeManager()->GetSkeletonType(key.c_str(), true);
        if (!type) {
            why = "the skeleton type " + key + " does not read";
            return nullptr;
        }
        return type;
    }

private:
    SkeletonManager* m_previousSkeletons;
    bool m_previousLoad;
    std::unique_ptr<CAnimSystem> m_system;
    bool m_ready = false;
};

} // namespace

bool CheckParams(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, path.c_str()));
    if (!loader) {
        why = "it cannot be opened";
        return false;
    }
    // The parameter list is global, so entries from an earlier read must go first or an empty file
    // would seem to have some.
    ClearAnimParams();
    const int result = ReadAnimParamList(loader.get());
    // Asked before the second clear, which empties the list again for whoever comes next. A file
    // that reads without error but yields no entries is refused as well.
    const bool typed = !GetAnimParams().empty();
    ClearAnimParams();
    if (result != 0 || !typed) {
        why = "the parameter-list reader refused it";
        return false;
    }
    return true;
}

bool CheckTypeFile(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path, std::string& why)
{
    const std::string folder = TypeFolder(path);
    if (folder.empty()) {
        why = "it lies outside a skeleton type's folder";
        return false;
    }
    // A skeleton-type file is read itself; a mask or a pack through its folder's "computed.txt".
    const std::string lower = Lower(path);
    // A path with "/_masks/" is a mask whatever its ending; of the others, the ones ending in
    // ".animpack" are packs and the rest count as type files.
    const bool mask = lower.find("/_masks/") != std::string::npos;
    const bool typeFile = !mask && !(lower.size() >= 9 && lower.compare(lower.size() - 9, 9, ".animpack") == 0);
    AnimWorld world(skeletons);
    // A type file's key is its path without the first 15 characters, such as
    // "zunhumanoid/computed.txt". A mask or pack in that folder gets the same key through the
    // folder name.
    CSkeletonType* type = world.Type(typeFile ? path.substr(std::string(ANIMS).size()) : folder + "/computed.txt", why);
    if (!type)
        return false;
    if (mask) {
        bool read = false;
        // Rebuilds the path of each mask the type has read and compares it in lower case. Inside
        // this loop the name mask means the mask object and hides the flag above.
        for (const CSkeletonMask* mask : type->GetMasks())
            read = read || Lower(std::string(ANIMS) + folder + "/_masks/" + mask->name + ".txt") == lower;
        if (!read) {
            why = "no mask of its skeleton type is read from it";
            return false;
        }
        // The mask reader passes over a bone the skeleton lacks; a shipped mask names none.
        std::unique_ptr<Loader> loader(OpenLoader(fs, path.c_str()));
        for (const char* token = loader ? loader->ReadToken() : nullptr; token; token = loader->ReadToken()) {
            if (std::string(token) != "JOINT")
                continue;
            const char* bone = loader->ReadToken();
            // The word after JOINT must be a bone name. A file that ends right after JOINT gives
            // null here and is refused with an empty name.
            if (!bone || type->GetSkeleton()->FindBone(bone) < 0) {
                why = std::string("JOINT \"") + (bone ? bone : "") + "\" is not a bone of the skeleton";
                return false;
            }
        }
        return true;
    }
    // The type file loads every pack; a pack only its own folder, so that a broken pack fails
    // itself and its type, not the other packs.
    bool found = false;
    if (typeFile)
        type->Prepare();
    for (CAnimType* root : type->GetAnimTypes()) {
        // One pack may hold several folders of the type, so the loop goes on after a match and
        // checks each of them.
        const bool mine = Lower(root->dataFileName) == lower;
        if (!mine && !typeFile)
            continue;
        found = true;
        if (!typeFile) {
            root->Prepare();
            root->LoadAll();
        }
        // Loading reports no result here, so the flags are read afterwards: first the folder's
        // own, then that of each entry in it.
        if (!root->loaded) {
            why = "the folder \"" + root->name + "\" does not load its clips";
            return false;
        }
        for (CAnimTreeItem* child : root->children)
            if (!child->loaded) {
                why = "an entry of the folder \"" + root->name + "\" has no clip";
                return false;
            }
    }
    // Only a pack has to match a folder. A type file without folders passes, since there is
    // nothing to load.
    if (!found && !typeFile) {
        why = "no folder of its skeleton type is packed in it";
        return false;
    }
    return true;
}

// Reads the body, then checks that each bone names a skeleton bone and carries that bone's index.
// The file system goes unused because the body's reader takes only a path.
bool CheckBody(olk::CVirtualFileSystem*, SkeletonManager* skeletons, const std::string& path, std::string& why)
{
    CPhysBody body;
    if (body.LoadFromFile(path.c_str()) != 0) {
        why = "the physics-body reader refused it";
        return false;
    }
    const std::string folder = TypeFolder(path);
    // A body outside a type's folder has no skeleton to compare with, so reading it is the whole
    // check.
    if (folder.empty())
        return true;
    AnimWorld world(skeletons);
    CSkeletonType* type = world.Type(folder + "/computed.txt", why);
    if (!type)
        return false;
    const CAnimSkeleton* skeleton = type->GetSkeleton();
    for (int i = 0; i < body.BoneCount(); ++i) {
        const CPhysCapsuleBone* bone = body.GetBone(i);
        const std::string name = bone->animBoneName.c_str() ? bone->animBoneName.c_str() : "";
        if (name.empty()) {
            why = "a bone has no ANIM_BONE_NAME";
            return false;
        }
        const int index = skeleton->FindBone(name.c_str());
        if (index < 0) {
            why = "ANIM_BONE_NAME \"" + name + "\" is not a bone of the skeleton";
            return false;
        }
        // The name and the stored index must lead to the same bone: if the name is found at 5 and
        // the file says 4, the body is refused.
        if (bone->GetAnimJointIndex() != index) {
            why = "ANIM_JOINT_INDEX of \"" + name + "\" is not that bone's index " + std::to_string(index);
            return false;
        }
    }
    return true;
}

bool CheckSkeletonPath(SkeletonManager* skeletons, const std::string& skeleton, std::string& why)
{
    // An empty text and the "no skeleton" file say the row has no body: the game makes none.
    if (skeleton.empty() || Lower(skeleton) == NO_SKELETON)
        return true;
    const size_t prefix = std::string(ANIMS).size();
    // The length test refuses the bare folder "tactical/anims/", which would leave an empty key.
    if (Lower(skeleton).rfind(ANIMS, 0) != 0 || skeleton.size() <= prefix) {
        why = "\"" + skeleton + "\" does not lie below \"" + ANIMS + "\"";
        return false;
    }
    AnimWorld world(skeletons);
    if (!world.Type(skeleton.substr(prefix), why)) {
        // The new text is put together before it replaces why, so the inner reason ends up in the
        // brackets.
        why = "\"" + skeleton + "\" names no skeleton type of the data (" + why + ")";
        return false;
    }
    return true;
}

namespace {

// Table has to offer LoadFile and Records, and Row the fields name and skeleton. Each row with a
// skeleton sets up an animation library of its own in CheckSkeletonPath, so a long table takes
// correspondingly longer.
template <class Table, class Row>
bool CheckRowSkeletons(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path,
                       std::string& why)
{
    Table table;
    if (const int result = table.LoadFile(fs, path.c_str(), 1); result != 0) {
        why = "the configuration table reader refused it (record error " + std::to_string(result) + ")";
        return false;
    }
    for (const Row& row : table.Records()) {
        // A null text counts as empty, which CheckSkeletonPath accepts as a row without a body.
        const std::string skeleton = row.skeleton.c_str() ? row.skeleton.c_str() : "";
        if (!CheckSkeletonPath(skeletons, skeleton, why)) {
            // Puts the row in front of the inner reason, so the message reads: row "name":
            // skeleton "path" names no skeleton type of the data.
            why = std::string("row \"") + (row.name.c_str() ? row.name.c_str() : "") + "\": skeleton " + why;
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckSubRaceSkeletons(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path,
                           std::string& why)
{
    return CheckRowSkeletons<CSubRaceTable, CSubRaceRecord>(fs, skeletons, path, why);
}

bool CheckHeadSkeletons(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path,
                        std::string& why)
{
    return CheckRowSkeletons<CHeadTable, CHeadRecord>(fs, skeletons, path, why);
}

} // namespace animrules
