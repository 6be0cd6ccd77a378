/*
 * Turns body definitions into the text formats of the animation library, then runs that library
 * over them to get the packed result. The text builders only return strings; Generate puts some of
 * them into the data folder and all of them into a temporary archive. It then points the library's
 * global file system, skeleton manager and load flag at its own values, lets WriteType load and
 * write back each body, and restores the globals. The order matters: the archive has to be filled
 * before the library starts, and the globals restored before the archive ends.
 */
#include "tools/animgen/AnimGen.h"

#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/CFatVirtualFileSystem.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace animgen {

namespace {

namespace fs = std::filesystem;

constexpr const char* ANIMS = "Tactical/Anims/";
constexpr const char* SOURCE_FILE = "source.txt";

// Writes a number with at most six decimals. Whatever would round to zero is made plain zero
// first, so small sine and cosine remainders and negated zeros do not come out as "-0".
std::string Number(double value)
{
    if (value > -5e-7 && value < 5e-7)
        value = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    // Trailing zeros go: "12.500000" is written "12.5", "3.000000" "3".
    std::string s = text;
    // The text has six decimals here, so the loop stops at the decimal point at the latest and
    // cannot eat zeros of the whole part: "100.000000" becomes "100." and then "100".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    // A value right at the edge of the range tested above can still round to minus zero.
    return s == "-0" ? "0" : s;
}

// Nothing is escaped, so the text must not contain a quote itself.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Triple(const Vec3& v)
{
    return Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

// What one joint adds to the DOF total in BodyText. Every kind other than the two named counts as
// 1, which is how HINGE is covered. A biped has one SIX_DOF, seven BALL_SOCKET and six HINGE
// joints: 7 + 28 + 6 = 41.
int StateSize(const char* joint)
{
    // The string makes the comparisons go by content and not by pointer.
    const std::string kind = joint;
    return kind == "SIX_DOF" ? 7 : kind == "BALL_SOCKET" ? 4 : 1;
}

// A free joint gets an empty block, so the keyword pair is there for each joint. Kinds other than
// the two tested are treated as hinges and told apart by bone name alone: a new hinge takes the
// backward range unless its name contains "Forearm".
std::string Limits(const CapsuleDef& capsule)
{
    const std::string kind = capsule.joint;
    if (kind == "SIX_DOF")
        return "BEGIN_LIMITS END_LIMITS";
    if (kind == "BALL_SOCKET")
        return "BEGIN_LIMITS SWING_MIN 0 SWING_MAX 60 TWIST_MIN -30 TWIST_MAX 30 END_LIMITS";
    // Knees and feet bend backwards, elbows forwards.
    const bool elbow = capsule.bone.find("Forearm") != std::string::npos;
    return elbow ? "BEGIN_LIMITS ANGLE_MIN 0 ANGLE_MAX 130 END_LIMITS"
                 : "BEGIN_LIMITS ANGLE_MIN -120 ANGLE_MAX 0 END_LIMITS";
}

// One capsule bone and the joints of its children, indented by depth.
void AppendBone(const BodyDef& body, const CapsuleDef& capsule, const std::vector<Vec3>& rest, int depth,
                std::string& text)
{
    // Walks the capsule tree depth first and finds children by name in the whole list. The parent
    // links must form a tree, since a loop would recurse without end, and each capsule bone must
    // also be in body.bones, because the result of Find indexes rest directly.
    const std::string pad(size_t(depth) * 2, ' ');
    // Gathered before anything is written, because BEGIN_CHILDS states the count ahead of the
    // children.
    std::vector<const CapsuleDef*> children;
    for (const CapsuleDef& other : body.capsules)
        if (other.parentBone == capsule.bone)
            children.push_back(&other);
    // Half the end point is the middle of an axis that starts at the bone's own origin.
    const Vec3 centre{capsule.end.x / 2, capsule.end.y / 2, capsule.end.z / 2};
    text += pad + "BEGIN_BONE\r\n";
    text += pad + "  NAME " + Quoted(capsule.bone) + "\r\n";
    text += pad + "  ANIM_BONE_NAME " + Quoted(capsule.bone) + "\r\n";
    text += pad + "  DIMENSIONS BEGIN_DIMENSIONS AXIS " + Triple(capsule.end) + " RADIUS " + Number(capsule.radius) +
            " END_DIMENSIONS\r\n";
    text += pad + "  MASS " + Number(capsule.mass) + "\r\n";
    text += pad + "  CENTER_OF_MASS " + Triple(centre) + "\r\n";
    text += pad + "  BEGIN_CHILDS " + std::to_string(children.size()) + "\r\n";
    const int self = body.Find(capsule.bone);
    for (const CapsuleDef* child : children) {
        const int index = body.Find(child->bone);
        // The rest pose has no turns, so the joint's offset is the plain difference of two model
        // space positions. It also bridges bones without a capsule: on the unit biped the pelvis
        // is at height 95 and Bip01 Spine1 at 120, which gives 0 0 25 although Bip01 Spine lies
        // between them.
        const Vec3& a = rest[size_t(self)];
        const Vec3& b = rest[size_t(index)];
        text += pad + "    JOINT_TYPE " + child->joint + "\r\n";
        text += pad + "    BEGIN_JOINT\r\n";
        text += pad + "      TRANSFORM_FROM_PARENT 1 0 0 0 " + Triple({b.x - a.x, b.y - a.y, b.z - a.z}) + "\r\n";
        // This is the bone's place in body.bones, the same number ClipText writes in front of each
        // joint rotation.
        text += pad + "      ANIM_JOINT_INDEX " + std::to_string(index) + "\r\n";
        text += pad + "      FRICTION 1\r\n";
        text += pad + "      LIMITS " + Limits(*child) + "\r\n";
        text += pad + "      CHILD_BONE BONE_TYPE CAPSULE\r\n";
        // Four levels of two spaces set the child bone two columns deeper than the joint's own
        // lines.
        AppendBone(body, *child, rest, depth + 4, text);
        text += pad + "    END_JOINT\r\n";
    }
    text += pad + "  END_CHILDS\r\n";
    text += pad + "END_BONE\r\n";
}

// Replaces the whole file and makes missing folders first. Binary mode keeps the CR LF line ends
// exactly as they were built.
bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A stream that did not open also fails the write, so this one test covers both cases.
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Stores one file in the archive, making its folder first. The path uses forward slashes; one
// without a slash needs no folder.
bool PutArchiveFile(olk::CVirtualFileSystem& archive, const std::string& path, const std::string& bytes,
                    std::string& error)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        archive.ForceDir(path.substr(0, slash).c_str());
    const int handle = archive.Open(path.c_str(), olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE, false);
    if (handle < 0) {
        error = "cannot make " + path + " in the scratch archive";
        return false;
    }
    // A short write counts as a failure. The handle is closed in either case before the result is
    // looked at.
    const bool written = archive.Write(handle, bytes.data(), int(bytes.size())) == int(bytes.size());
    archive.Close(handle);
    if (!written)
        error = "cannot write " + path + " in the scratch archive";
    return written;
}

// The working directory for the life of the object.
class WorkingDirectory
{
public:
    // The old path is read in the initializer, before the change, and the destructor sets it again
    // on every way out of the scope. The working directory belongs to the whole process, so other
    // threads would see the change too.
    explicit WorkingDirectory(const fs::path& path) : m_previous(fs::current_path()) { fs::current_path(path); }
    ~WorkingDirectory() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

// Reads one body's source type from the scratch archive with its clips and writes it, with its
// packs, into the working directory.
bool WriteType(CSkeletonTypeManager& registry, const BodyDef& body, std::string& error)
{
    // The key is relative to the folder Generate passes to Init, for example "Cyborg/source.txt".
    const std::string key = body.name + "/" + SOURCE_FILE;
    CSkeletonType* type = registry.GetSkeletonType(key.c_str(), true);
    if (!type) {
        error = body.name + ": the library refused its source type";
        return false;
    }
    type->Prepare();
    // A type can be there and still lack clips, so each folder is compared with its definition
    // before anything is written: its node must exist, be loaded and have as many children as the
    // folder has entries.
    for (const FolderDef& folder : body.folders) {
        CAnimType* node = type->FindAnimType(folder.name.c_str());
        if (!node || !node->loaded || node->GetChildCount() != int(folder.entries.size())) {
            error = body.name + ": folder " + folder.name + " did not load all its clips";
            return false;
        }
        // The right number of children is not enough; each one must have its own clip loaded.
        for (CAnimTreeItem* child : node->children)
            if (!child->loaded) {
                error = body.name + ": an entry of " + folder.name + " has no clip";
                return false;
            }
    }
    // The output gets a file system of its own, since the global one is the scratch archive during
    // this call. The path below is relative and relies on the working directory Generate has set.
    olk::CVirtualFileSystem userDirectory;
    const std::string path = std::string(ANIMS) + body.name + "/computed.txt";
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&userDirectory, path.c_str(), false, false));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    out->WriteHeader("");
    const int result = type->Write(out.get());
    // Asked before the reset, as the stream is gone afterwards. Both this state and the type's own
    // result have to be good.
    const bool failed = out->WriteFailed();
    out.reset();
    registry.Release(type);
    if (result != 0 || failed) {
        error = body.name + ": the skeleton type or its packs could not be written";
        return false;
    }
    return true;
}

} // namespace

std::string ParamsText()
{
    std::string text =
        "; The animation parameters: every animation and every animation request is described by\r\n"
        "; values of these, known by their position in this list. A parameter marked\r\n"
        "; PREVNEXT_SEPARATED keeps its next value in the parameter after it.\r\n"
        "ANIM_PARAMS\r\n";
    for (const ParamDef& param : Params()) {
        text += "  ANIM_PARAM\r\n";
        text += std::string("    NAME \"") + param.name + "\"\r\n";
        text += std::string("    TYPE ") + param.type + "\r\n";
        text += std::string("    INTERPRETATION ") + param.interpretation + "\r\n";
        text += std::string("    PREVNEXT_SEPARATED ") + (param.prevNextSeparated ? "TRUE" : "FALSE") + "\r\n";
        text += std::string("    SCALABLE ") + (param.scalable ? "TRUE" : "FALSE") + "\r\n";
        text += "  END_OF_ANIM_PARAM\r\n";
    }
    return text + "END_OF_ANIM_PARAMS\r\n";
}

std::string SkeletonText(const BodyDef& body)
{
    // Writes each bone's rest position in model space, not its offset from the parent, as the last
    // column of a 4x4 matrix given row by row without rotation. The parent goes by name and is
    // left out for a root. At unit scale Bip01 Spine gets height 105: 95 from the pelvis plus its
    // own 10.
    const std::vector<Vec3> rest = body.Positions(nullptr);
    std::string text = "SKELETON " + Quoted(body.skeletonName) + "\r\nEXPORT_VERSION 2\r\n";
    for (size_t i = 0; i < body.bones.size(); ++i) {
        const BoneDef& bone = body.bones[i];
        const Vec3& p = rest[i];
        text += "BONE " + Quoted(bone.name) + " PIVOT 1 0 0 " + Number(p.x) + " 0 1 0 " + Number(p.y) + " 0 0 1 " +
                Number(p.z) + " 0 0 0 1";
        if (bone.parent >= 0)
            text += " PARENT " + Quoted(body.bones[size_t(bone.parent)].name);
        text += " END_OF_BONE " + Quoted(bone.name) + "\r\n";
    }
    return text + "END_OF_SKELETON\r\n";
}

std::string MaskText(const MaskDef& mask)
{
    // Only the joints listed in the mask get a line; the rest of the skeleton is not mentioned.
    std::string text = "SKELETON_MASK\r\n  NAME " + Quoted(mask.name) + "\r\n";
    for (const auto& [bone, weight] : mask.joints)
        text += "  JOINT " + Quoted(bone) + " " + Number(weight) + "\r\n";
    return text + "END_OF_SKELETON_MASK\r\n";
}

std::string BodyText(const BodyDef& body)
{
    const std::vector<Vec3> rest = body.Positions(nullptr);
    // The root is the capsule without a parent bone. With several of them the last one is taken,
    // and with none the text comes back empty.
    const CapsuleDef* root = nullptr;
    int dof = 0;
    for (const CapsuleDef& capsule : body.capsules) {
        dof += StateSize(capsule.joint);
        if (capsule.parentBone.empty())
            root = &capsule;
    }
    if (!root)
        return "";
    const int index = body.Find(root->bone);
    std::string text = "BEGIN_BODY\r\n  NAME " + Quoted(body.name) + "\r\n  SKELETON_NAME " +
                       Quoted(body.skeletonName) + "\r\n  DOF " + std::to_string(dof) +
                       "\r\n  APPLICABLE_FORCES 189\r\n  BEGIN_BONE_TREE\r\n";
    // An outer bone named "root" holds the root capsule as its single child, which gives the
    // capsule's free joint a place in the tree. The joint's offset is the bone's rest position
    // itself, 0 0 95 for the pelvis of the unit biped.
    text += "    BEGIN_BONE\r\n      NAME \"root\"\r\n      BEGIN_CHILDS 1\r\n";
    text += "        JOINT_TYPE " + std::string(root->joint) + "\r\n        BEGIN_JOINT\r\n";
    text += "          TRANSFORM_FROM_PARENT 1 0 0 0 " + Triple(rest[size_t(index)]) + "\r\n";
    text += "          ANIM_JOINT_INDEX " + std::to_string(index) + "\r\n";
    // No friction at the free root: the default would let a lying body creep.
    text += "          FRICTION 0\r\n";
    text += "          LIMITS " + Limits(*root) + "\r\n";
    text += "          CHILD_BONE BONE_TYPE CAPSULE\r\n";
    AppendBone(body, *root, rest, 6, text);
    text += "        END_JOINT\r\n      END_CHILDS\r\n    END_BONE\r\n";
    return text + "  END_BONE_TREE\r\nEND_BODY\r\n";
}

std::string ClipText(const BodyDef& body, const EntryDef& entry)
{
    // Key times are written as they stand, as fractions from 0 to 1 in the definitions, while
    // LENGTH is in milliseconds. Each frame lists every bone, also those the key does not turn, so
    // the joint count equals the bone count.
    std::string text = "ANIMATION\r\n  NAME " + Quoted(entry.clip) + "\r\n  SKELETON " + Quoted(body.skeletonName) +
                       "\r\n  LENGTH " + std::to_string(entry.lengthMs) + "\r\n  FRAME_TIMES " +
                       std::to_string(entry.keys.size());
    for (const KeyPose& key : entry.keys)
        text += " " + Number(key.time);
    text += "\r\n  FRAMES\r\n";
    for (const KeyPose& key : entry.keys) {
        text += "    FRAME TRANSLATION " + Triple(key.translation) + " JOINTS " + std::to_string(body.bones.size());
        // A frame holds each joint's rotation in model space, stored inverted (the library turns
        // row vectors).
        const std::vector<Quat> rotations = body.Rotations(key);
        for (size_t i = 0; i < body.bones.size(); ++i) {
            // For a unit quaternion, negating x, y and z gives the inverse. A rotation of 0.2
            // about x has w 0.995004 and x 0.099833 and is written "0.995004 -0.099833 0 0".
            const Quat& q = rotations[i];
            text += " " + std::to_string(i) + " " + Number(q.w) + " " + Number(-q.x) + " " + Number(-q.y) + " " +
                    Number(-q.z);
        }
        text += " END_OF_JOINTS END_OF_FRAME\r\n";
    }
    return text + "  END_OF_FRAMES\r\nEND_OF_ANIMATION\r\n";
}

std::string TypeSourceText(const BodyDef& body)
{
    // The type class picks the keywords for folders and entries. Each END_OF_ word is made from
    // the same string as its opening word, so the two stay in step.
    const bool humanoid = body.typeClass == "HUMANOID_SKELETON_TYPE";
    const std::string node = humanoid ? "HUMANOID_ANIM_TYPE" : "ANIM_TYPE";
    const std::string entry = humanoid ? "HUMANOID_ANIM_INFO" : "ANIM_INFO";
    std::string text = body.typeClass + "\r\n  NAME " + Quoted(body.name) + "\r\n  VRLFILENAME " +
                       Quoted(SKELETON_FILE) + "\r\n  PHYSBODY_FILENAME " + Quoted(BODY_FILE) + "\r\n  MASKS\r\n";
    for (const MaskDef& mask : body.masks)
        text += "    MASK " + Quoted(mask.name) + "\r\n";
    text += "  END_OF_MASKS\r\n  ANIM_TYPES\r\n";
    for (const FolderDef& folder : body.folders) {
        text += "    " + node + " NAME " + Quoted(folder.name) + " DIFF_BY " + Quoted(folder.diffBy) +
                " USE_TRANSLATIONS TRUE";
        // An empty flag or mask is left out altogether and not written as an empty name.
        if (!folder.flag.empty())
            text += " FLAG " + Quoted(folder.flag);
        if (!folder.mask.empty())
            text += " MASK " + Quoted(folder.mask);
        text += " ANIMS\r\n";
        for (const EntryDef& e : folder.entries) {
            // Generate stores the clip in the archive under this same name, so both places must go
            // on using entry.clip unchanged.
            text += "      " + entry + " NAME " + Quoted(e.clip);
            for (const auto& [name, value] : e.params)
                text += " PARAM " + Quoted(name) + " " + Number(value);
            text += " END_OF_" + entry + "\r\n";
        }
        text += "    END_OF_ANIMS END_OF_" + node + "\r\n";
    }
    return text + "  END_OF_ANIM_TYPES\r\nEND_OF_" + body.typeClass + "\r\n";
}

bool Generate(const std::string& root, std::string& error)
{
    // Made absolute at the start, so the paths do not depend on the working directory, which
    // changes further down.
    const fs::path data = fs::absolute(root);
    const fs::path anims = data / "Tactical" / "Anims";
    // A body's name becomes its folder's name, and that folder is deleted below. The name must not
    // be empty, or the path would be the Anims folder itself.
    const std::vector<BodyDef> bodies = Bodies();

    // Each body's folder is made anew; the parameter list beside them.
    for (const BodyDef& body : bodies)
        fs::remove_all(anims / body.name);
    if (!WriteFile(anims / "AnimParams.txt", ParamsText(), error))
        return false;
    for (const BodyDef& body : bodies) {
        const fs::path folder = anims / body.name;
        if (!WriteFile(folder / SKELETON_FILE, SkeletonText(body), error) ||
            !WriteFile(folder / BODY_FILE, BodyText(body), error))
            return false;
        for (const MaskDef& mask : body.masks)
            if (!WriteFile(folder / "_Masks" / (mask.name + ".txt"), MaskText(mask), error))
                return false;
    }

    // The scratch archive the library reads the sources and clips from.
    const fs::path scratch = fs::temp_directory_path() / ("animgen-" + std::to_string(getpid()) + ".vfs");
    // The process id keeps runs at the same time apart; a file left under this name by an earlier
    // run is removed before the archive is made.
    fs::remove(scratch);
    bool ok = true;
    {
        // The archive lives only inside this block, so it is gone before its file is removed at
        // the end.
        olk::CFatVirtualFileSystem archive(scratch.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE,
                                           65536, 1024, 1024);
        ok = PutArchiveFile(archive, std::string(ANIMS) + "AnimParams.txt", ParamsText(), error);
        for (const BodyDef& body : bodies) {
            const std::string folder = std::string(ANIMS) + body.name + "/";
            // After a failure ok stops the remaining calls, so error keeps the first reason.
            ok = ok && PutArchiveFile(archive, folder + SKELETON_FILE, SkeletonText(body), error) &&
                 PutArchiveFile(archive, folder + BODY_FILE, BodyText(body), error) &&
                 PutArchiveFile(archive, folder + SOURCE_FILE, TypeSourceText(body), error);
            for (const MaskDef& mask : body.masks)
                ok = ok && PutArchiveFile(archive, folder + "_Masks/" + mask.name + ".txt", MaskText(mask), error);
            for (const FolderDef& f : body.folders)
                for (const EntryDef& entry : f.entries)
                    ok = ok && PutArchiveFile(archive, folder + entry.clip, ClipText(body, entry), error);
        }
        // The old values of the globals are kept and put back at the end of the block, because
        // archive and skeletons are locals that must not be reachable after it.
        olk::CFatVirtualFileSystem* previous = olk::g_vfs;
        olk::g_vfs = &archive;
        SkeletonManager skeletons;
        SkeletonManager* previousSkeletons = CSkeletonType::GetEngineSkeletonManager();
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        const bool previousLoad = g_animLoadOnDemand;
        g_animLoadOnDemand = true;
        if (ok) {
            // The system ends with this inner block, while the globals still point to live
            // objects.
            auto system = std::make_unique<CAnimSystem>();
            // After a failure here ok is false, and the loop below calls WriteType for no body.
            if (system->Init(ANIMS, "AnimParams.txt", false, nullptr) != 0) {
                error = "the parameter list could not be read";
                ok = false;
            }
            WorkingDirectory inData(data);
            for (const BodyDef& body : bodies)
                ok = ok && WriteType(*system->GetSkeletonTypeManager(), body, error);
        }
        g_animLoadOnDemand = previousLoad;
        CSkeletonType::SetEngineSkeletonManager(previousSkeletons);
        olk::g_vfs = previous;
    }
    fs::remove(scratch);
    return ok;
}

} // namespace animgen
