#pragma once

// The compact source of the animation and physics data: the parameter list, the bodies (bones in
// their rest pose, masks, capsules), and for every animation folder of a body the few key poses its
// clips are made of. World units are centimetres with z up; a body stands at the origin facing +y
// with +x to its right. Rest poses have no rotation: a bone's offset is where it lies from its
// parent, and a key pose turns bones about their parents.

#include <string>
#include <vector>

namespace animgen {

struct ParamDef
{
    const char* name;
    const char* type;             // "INT" or "FLOAT"
    const char* interpretation;   // "MATCH", "NEAREST" or "INTERPOLATION"
    bool prevNextSeparated;
    bool scalable;
};

// Every parameter the trees, the animation library and the planners name, in list order.
const std::vector<ParamDef>& Params();

struct Vec3
{
    double x = 0, y = 0, z = 0;
};

struct Quat
{
    double w = 1, x = 0, y = 0, z = 0;
};

Quat AxisAngle(double ax, double ay, double az, double angle);
Quat Multiply(const Quat& a, const Quat& b);
Vec3 Rotate(const Quat& q, const Vec3& v);

struct BoneDef
{
    std::string name;
    int parent;   // -1 for the root
    Vec3 offset;  // from the parent, in the rest pose
};

// A ragdoll capsule from a bone to the point where its end lies (the next bone's rest position, or
// an explicit end), joined to the capsule of the parent bone.
struct CapsuleDef
{
    std::string bone;
    std::string parentBone;   // empty for the root capsule
    const char* joint;        // "SIX_DOF", "BALL_SOCKET" or "HINGE"
    Vec3 end;                 // end point relative to the bone, in the rest pose
    double radius;
    double mass;
};

struct MaskDef
{
    std::string name;
    std::vector<std::pair<std::string, double>> joints;
};

// A key pose: the time (0..1 of the clip), the root's offset from its rest position and bone turns.
struct KeyPose
{
    double time = 0;
    Vec3 translation;
    std::vector<std::pair<int, Quat>> turns;   // bone index, rotation relative to the parent
};

struct EntryDef
{
    std::string clip;                                       // the clip's name in the cache
    std::vector<std::pair<std::string, double>> params;     // PARAM lines
    std::vector<KeyPose> keys;
    int lengthMs = 1000;
};

struct FolderDef
{
    std::string name;           // the folder's key, ending in "/"
    std::string flag;           // a motion kind, or empty
    std::string diffBy;         // DIFF_BY parameter or "NO_PARAM"
    std::string mask;           // empty for none
    std::vector<EntryDef> entries;
};

struct BodyDef
{
    std::string name;           // the type's folder below "Tactical/Anims/"
    std::string typeClass;      // "HUMANOID_SKELETON_TYPE" or "SKELETON_TYPE"
    std::string skeletonName;   // of the VRL file
    std::vector<BoneDef> bones;
    std::vector<MaskDef> masks;
    std::vector<CapsuleDef> capsules;
    std::vector<FolderDef> folders;

    int Find(const std::string& bone) const;   // -1 when missing
    // Model-space positions of every bone for a pose (the rest pose without one).
    std::vector<Vec3> Positions(const KeyPose* pose) const;
    // Model-space rotations of every bone for a pose: each bone turned with its parent.
    std::vector<Quat> Rotations(const KeyPose& pose) const;
};

// The seven preloaded types, the Wargot and the creature, in a fixed order.
std::vector<BodyDef> Bodies();

// The column-H folder names of the humanoid bodies that get animations.
const std::vector<std::string>& HumanFolders();
const std::vector<std::string>& WargotFolders();
const std::vector<std::string>& CreatureFolders();
const std::vector<std::string>& HeadFolders();

// Where the moving toe of a walking entry starts and ends relative to the standing toe, from the
// source's own poses; false for an entry that is not a step.
bool StepOffsets(const BodyDef& body, const EntryDef& entry, Vec3& start, Vec3& end);

} // namespace animgen
