/*
 * Builds the bodies in code: skeletons, masks, capsules and, for each animation folder, clips made
 * of a few key poses. Bodies puts it all together, and a body needs its bones first, because the
 * pose builders look bones up by name and place a standing foot with the help of Positions. Poses
 * hold local turns by bone index; Rotations and Positions carry them down the parent chain, which
 * works only with parents listed before children. The folder's name decides its poses and its
 * flag. In the skeletons x points right, y to the front and z up, and angles are in radians.
 */
#include "tools/animgen/AnimSource.h"

#include <cmath>

namespace animgen {

// A parameter is known by its position, so a row put in the middle renumbers those behind it. A
// row marked as separated, such as STEP_LENGTH, has to be followed directly by its NEXT_ partner.
// The list is built on the first call and shared from then on.
const std::vector<ParamDef>& Params()
{
    static const std::vector<ParamDef> params = {
        {"WEAPON_TYPE", "INT", "MATCH", false, false},
        {"WEAPON_MODE", "INT", "MATCH", false, false},
        {"WEAPON_DIRECTION", "FLOAT", "INTERPOLATION", false, false},
        {"WEAPON_HEIGHT", "FLOAT", "INTERPOLATION", false, true},
        {"DAMAGE", "INT", "NEAREST", false, false},
        {"ARMOR", "INT", "MATCH", false, false},
        {"IDLE_TYPE", "INT", "MATCH", false, false},
        {"LADDER_DIRECTION", "INT", "MATCH", false, false},
        {"STANCE", "INT", "MATCH", false, false},
        {"LOCATION", "INT", "MATCH", false, false},
        {"TARGET_HEIGHT", "FLOAT", "INTERPOLATION", false, true},
        {"TYPE", "INT", "MATCH", false, false},
        {"LEG", "INT", "MATCH", false, false},
        {"STEP_DIRECTION", "FLOAT", "INTERPOLATION", true, false},
        {"NEXT_STEP_DIRECTION", "FLOAT", "INTERPOLATION", false, false},
        {"STEP_LENGTH", "FLOAT", "INTERPOLATION", true, true},
        {"NEXT_STEP_LENGTH", "FLOAT", "INTERPOLATION", false, true},
        {"STEP_WIDTH", "FLOAT", "INTERPOLATION", true, true},
        {"NEXT_STEP_WIDTH", "FLOAT", "INTERPOLATION", false, true},
        {"STEP_HEIGHT", "FLOAT", "INTERPOLATION", true, true},
        {"NEXT_STEP_HEIGHT", "FLOAT", "INTERPOLATION", false, true},
        {"HIT_DIRECTION", "FLOAT", "NEAREST", false, false},
        {"HIT_HEIGHT", "FLOAT", "NEAREST", false, true},
        {"HIT_TIME0", "FLOAT", "NEAREST", false, false},
        {"HIT_TIME40", "FLOAT", "NEAREST", false, false},
        {"HIT_TIME80", "FLOAT", "NEAREST", false, false},
    };
    return params;
}

// ---- small rotation helpers ---------------------------------------------------------------------

Quat AxisAngle(double ax, double ay, double az, double angle)
{
    // The axis must have length 1; otherwise the result is no unit quaternion and Rotate would
    // also change lengths. The angle is halved because Rotate applies the quaternion from both
    // sides.
    const double s = std::sin(angle / 2);
    return {std::cos(angle / 2), ax * s, ay * s, az * s};
}

// The order counts: when used in Rotate, the product turns by b first and then by a. For this
// reason callers pass the parent's rotation as a and the local turn as b.
Quat Multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// Multiplies q, the vector as a quaternion without real part, and the conjugate of q, which is the
// inverse only when q has length 1. A quarter turn about z takes (1, 0, 0) to (0, 1, 0).
Vec3 Rotate(const Quat& q, const Vec3& v)
{
    const Quat p{0, v.x, v.y, v.z};
    const Quat r = Multiply(Multiply(q, p), Quat{q.w, -q.x, -q.y, -q.z});
    return {r.x, r.y, r.z};
}

// Compares whole names from the front and gives -1 when there is no such bone. Several callers use
// the result as an index at once, so the names they pass must be in the list.
int BodyDef::Find(const std::string& bone) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == bone)
            return int(i);
    return -1;
}

// Gives each bone's rotation in model space by putting the parent's finished rotation in front of
// the local turn. One pass is enough only because a parent has a lower index than its children.
std::vector<Quat> BodyDef::Rotations(const KeyPose& pose) const
{
    std::vector<Quat> rotation(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        // A bone without a turn keeps the default Quat. If a bone is listed twice, the last turn
        // counts.
        Quat local;
        for (const auto& [bone, q] : pose.turns)
            if (bone == int(i))
                local = q;
        rotation[i] = bones[i].parent < 0 ? local : Multiply(rotation[size_t(bones[i].parent)], local);
    }
    return rotation;
}

// Takes the same walk as Rotations and adds up places on the way. Without a pose it gives the rest
// positions: at unit scale the left toe comes to (-10, 14, 0), as the heights 95 - 5 - 44 - 42 - 4
// leave it on the ground.
std::vector<Vec3> BodyDef::Positions(const KeyPose* pose) const
{
    std::vector<Quat> rotation(bones.size());
    std::vector<Vec3> position(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        Quat local;
        if (pose)
            for (const auto& [bone, q] : pose->turns)
                if (bone == int(i))
                    local = q;
        const BoneDef& bone = bones[i];
        if (bone.parent < 0) {
            // The pose's translation is added at a root alone; the other bones receive it through
            // their parent's position.
            position[i] = bone.offset;
            if (pose) {
                position[i].x += pose->translation.x;
                position[i].y += pose->translation.y;
                position[i].z += pose->translation.z;
            }
            rotation[i] = local;
        } else {
            // The offset is turned by the parent's rotation only, so a bone's own turn moves its
            // children and not the bone itself.
            const Vec3 turned = Rotate(rotation[size_t(bone.parent)], bone.offset);
            const Vec3& from = position[size_t(bone.parent)];
            position[i] = {from.x + turned.x, from.y + turned.y, from.z + turned.z};
            rotation[i] = Multiply(rotation[size_t(bone.parent)], local);
        }
    }
    return position;
}

// ---- folders ------------------------------------------------------------------------------------

const std::vector<std::string>& HumanFolders()
{
    // Column H in full: the operating, talking, cutscene-gesture and special-attack folders are told
    // apart by TYPE, every other folder by LEG.
    static const std::vector<std::string> folders = {
        "MoveWalkMil/", "MoveRun/", "MoveCrawl/", "MoveWalkCiv/", "StanceStandMil/", "StanceStandCiv/",
        "StanceStandMilIdle/", "StanceStandCivIdle/", "IdleLook/", "StanceProne/", "StanceKneel/",
        "ChangeKneelToProne/", "ChangeStandToKneel/", "StanceStandMilCarry/", "StanceKneelCarry/",
        "StanceStandCivCarry/", "FireTrans/", "FireAim/", "FireShot/", "TurnMil/", "TurnCiv/", "MoveLadder/",
        "StanceLadder/", "LadderStartEndMoveFromUp/", "LadderStartEndMoveFromDown/", "EquipEquip/",
        "EquipReload/", "EquipPickStand/", "EquipPick/", "EquipSwap/", "Operate/", "Talk/", "StandUp/", "Throw/",
        "Melee/", "DuzazaAttack/", "Cutscenes/"};
    return folders;
}

// BipedFolder picks the poses by the words in each name. "MoveWalk/" has neither Mil nor Civ in it
// and so gets the same swing and length as "MoveWalkMil/".
const std::vector<std::string>& WargotFolders()
{
    // Columns V and W together.
    static const std::vector<std::string> folders = {
        "MoveWalk/", "StanceStand/", "StanceStandIdle/", "FireTrans/", "FireAim/", "FireShot/", "Turn/",
        "EquipReload/", "EquipPick/", "Talk/", "StandUp/"};
    return folders;
}

// Creature compares these names whole. One without a case of its own there, such as "Ladder/",
// gets just the small leg swing that is the default.
const std::vector<std::string>& CreatureFolders()
{
    static const std::vector<std::string> folders = {
        "Stance/", "Move/", "StanceCarry/", "FireTrans/", "FireAim/", "FireShot/", "Turn/", "Attack/", "Idle/",
        "Death/", "Equip/", "Ladder/", "LadderApproachExit/", "StandUp/"};
    return folders;
}

// Head tests for the first two names; whatever else is listed gets the slow sideways turn of
// "Idle/".
const std::vector<std::string>& HeadFolders()
{
    static const std::vector<std::string> folders = {"Speech/", "Acknowledgement/", "Idle/"};
    return folders;
}

namespace {

constexpr double PI = 3.14159265358979323846;

Vec3 Scaled(double s, double x, double y, double z)
{
    return {x * s, y * s, z * s};
}

// The biped: the root on the ground between the feet, the pelvis above it. width widens the hips
// and shoulders.
std::vector<BoneDef> BipedBones(double s, double width)
{
    // Each row holds the parent's index in this same list and the offset from that parent, so a
    // row put in the middle shifts the parent numbers behind it. Only the sideways offsets of the
    // thighs and upper arms take the width, on top of the scale: the Wargot's hip joint is 10 *
    // 1.35 * 1.3 = 17.55 from the middle.
    const double hip = 10 * width, shoulder = 15 * width;
    return {
        {"Bip01", -1, {0, 0, 0}},
        {"Bip01 Pelvis", 0, Scaled(s, 0, 0, 95)},
        {"Bip01 Spine", 1, Scaled(s, 0, 0, 10)},
        {"Bip01 Spine1", 2, Scaled(s, 0, 0, 15)},
        {"Bip01 Spine2", 3, Scaled(s, 0, 0, 15)},
        {"Bip01 Neck", 4, Scaled(s, 0, 0, 15)},
        {"Bip01 Head", 5, Scaled(s, 0, 0, 10)},
        {"Bip01 L Clavicle", 4, Scaled(s, -5, 0, 13)},
        {"Bip01 L UpperArm", 7, Scaled(s, -shoulder, 0, 0)},
        {"Bip01 L Forearm", 8, Scaled(s, 0, 0, -30)},
        {"Bip01 L Hand", 9, Scaled(s, 0, 0, -26)},
        {"Bip01 R Clavicle", 4, Scaled(s, 5, 0, 13)},
        {"Bip01 R UpperArm", 11, Scaled(s, shoulder, 0, 0)},
        {"Bip01 R Forearm", 12, Scaled(s, 0, 0, -30)},
        {"Bip01 R Hand", 13, Scaled(s, 0, 0, -26)},
        {"Bip01 R Finger0", 14, Scaled(s, 0, 4, -8)},
        {"Bip01 L Thigh", 1, Scaled(s, -hip, 0, -5)},
        {"Bip01 L Calf", 16, Scaled(s, 0, 0, -44)},
        {"Bip01 L Foot", 17, Scaled(s, 0, 0, -42)},
        {"Bip01 L Toe0", 18, Scaled(s, 0, 14, -4)},
        {"Bip01 R Thigh", 1, Scaled(s, hip, 0, -5)},
        {"Bip01 R Calf", 20, Scaled(s, 0, 0, -44)},
        {"Bip01 R Foot", 21, Scaled(s, 0, 0, -42)},
        {"Bip01 R Toe0", 22, Scaled(s, 0, 14, -4)},
    };
}

std::vector<MaskDef> BipedMasks()
{
    // The two upper body masks differ in where the half weight sits. The first has it at Bip01
    // Spine, with full weight from Bip01 Spine1 upwards; the second leaves Bip01 Spine out and has
    // the half at Bip01 Spine1. The third covers the right arm alone.
    const std::vector<std::string> upper = {"Bip01 Spine1", "Bip01 Spine2", "Bip01 Neck", "Bip01 Head",
                                            "Bip01 L Clavicle", "Bip01 L UpperArm", "Bip01 L Forearm",
                                            "Bip01 L Hand", "Bip01 R Clavicle", "Bip01 R UpperArm",
                                            "Bip01 R Forearm", "Bip01 R Hand", "Bip01 R Finger0"};
    MaskDef first{"UpperBodyMask", {{"Bip01 Spine", 0.5}}};
    MaskDef second{"UpperBodyMask2", {}};
    for (const std::string& bone : upper) {
        first.joints.push_back({bone, 1.0});
        second.joints.push_back({bone, bone == "Bip01 Spine1" ? 0.5 : 1.0});
    }
    MaskDef guard{"UpperBodyRightHandGuardMask",
                  {{"Bip01 R Clavicle", 1.0}, {"Bip01 R UpperArm", 1.0}, {"Bip01 R Forearm", 1.0},
                   {"Bip01 R Hand", 1.0}, {"Bip01 R Finger0", 1.0}}};
    return {first, second, guard};
}

// A row names its bone and the capsule bone it hangs from, which may skip bones without a capsule:
// Bip01 Spine1 hangs from the pelvis. The ends of the arm, thigh and calf capsules repeat the next
// bone's offset in BipedBones, such as -30 for the upper arm, so both lists must change together.
// The width applies to the trunk only, and the last number of a row is not scaled.
std::vector<CapsuleDef> BipedCapsules(double s, double width)
{
    return {
        {"Bip01 Pelvis", "", "SIX_DOF", Scaled(s, 0, 0, 12), 12 * s * width, 14},
        {"Bip01 Spine1", "Bip01 Pelvis", "BALL_SOCKET", Scaled(s, 0, 0, 15), 11 * s * width, 12},
        {"Bip01 Spine2", "Bip01 Spine1", "BALL_SOCKET", Scaled(s, 0, 0, 18), 12 * s * width, 18},
        {"Bip01 Head", "Bip01 Spine2", "BALL_SOCKET", Scaled(s, 0, 0, 16), 9 * s, 5},
        {"Bip01 L UpperArm", "Bip01 Spine2", "BALL_SOCKET", Scaled(s, 0, 0, -30), 5 * s, 3},
        {"Bip01 L Forearm", "Bip01 L UpperArm", "HINGE", Scaled(s, 0, 0, -26), 4 * s, 2},
        {"Bip01 R UpperArm", "Bip01 Spine2", "BALL_SOCKET", Scaled(s, 0, 0, -30), 5 * s, 3},
        {"Bip01 R Forearm", "Bip01 R UpperArm", "HINGE", Scaled(s, 0, 0, -26), 4 * s, 2},
        {"Bip01 L Thigh", "Bip01 Pelvis", "BALL_SOCKET", Scaled(s, 0, 0, -44), 8 * s, 8},
        {"Bip01 L Calf", "Bip01 L Thigh", "HINGE", Scaled(s, 0, 0, -42), 6 * s, 4},
        {"Bip01 L Foot", "Bip01 L Calf", "HINGE", Scaled(s, 0, 12, -2), 4 * s, 1},
        {"Bip01 R Thigh", "Bip01 Pelvis", "BALL_SOCKET", Scaled(s, 0, 0, -44), 8 * s, 8},
        {"Bip01 R Calf", "Bip01 R Thigh", "HINGE", Scaled(s, 0, 0, -42), 6 * s, 4},
        {"Bip01 R Foot", "Bip01 R Calf", "HINGE", Scaled(s, 0, 12, -2), 4 * s, 1},
    };
}

// A positive angle swings a hanging bone to the front: under a thigh pitch of 0.35 the calf's
// offset (0, 0, -44) becomes about (0, 15.1, -41.3). Bending a knee therefore takes a negative
// angle and bending an elbow a positive one.
Quat Pitch(double angle)
{
    return AxisAngle(1, 0, 0, angle);
}

// Seen from above, a positive angle turns counterclockwise, from the front towards the left.
Quat Yaw(double angle)
{
    return AxisAngle(0, 0, 1, angle);
}

// A biped pose: thigh and knee pitches of each leg, arm swings and a body turn; the root moves so
// that the planted toe (of leg `planted`: 0 left, 1 right, -1 none) stays at the origin.
struct BipedPose
{
    double time = 0;
    // Each angle is local to its parent bone, and all zeros mean the plain standing pose.
    double thighL = 0, thighR = 0, calfL = 0, calfR = 0;
    double armL = 0, armR = 0, elbowL = 0, elbowR = 0;
    // lower takes the root down by a plain distance that is not multiplied by the body's scale. It
    // has no effect when a toe is planted.
    double spine = 0, turn = 0, lower = 0;
    int planted = -1;
};

KeyPose MakeBipedKey(const BodyDef& body, const BipedPose& p)
{
    KeyPose key;
    key.time = p.time;
    // Bones the body lacks are passed over, so no turn gets the index -1.
    auto turn = [&](const char* bone, const Quat& q) {
        const int index = body.Find(bone);
        if (index >= 0)
            key.turns.push_back({index, q});
    };
    if (p.turn != 0)
        turn("Bip01", Yaw(p.turn));
    turn("Bip01 L Thigh", Pitch(p.thighL));
    turn("Bip01 R Thigh", Pitch(p.thighR));
    turn("Bip01 L Calf", Pitch(p.calfL));
    turn("Bip01 R Calf", Pitch(p.calfR));
    // The feet stay level with the ground.
    turn("Bip01 L Foot", Pitch(-(p.thighL + p.calfL)));
    // The turns along a leg share one axis, so their angles simply add up: a thigh at 1.2 and a
    // calf at -1.6 need 0.4 at the foot to come to zero.
    turn("Bip01 R Foot", Pitch(-(p.thighR + p.calfR)));
    turn("Bip01 L UpperArm", Pitch(p.armL));
    turn("Bip01 R UpperArm", Pitch(p.armR));
    turn("Bip01 L Forearm", Pitch(p.elbowL));
    turn("Bip01 R Forearm", Pitch(p.elbowR));
    turn("Bip01 Spine1", Pitch(p.spine));
    key.translation = {0, 0, -p.lower};
    if (p.planted >= 0) {
        const int toe = body.Find(p.planted == 0 ? "Bip01 L Toe0" : "Bip01 R Toe0");
        // Measures the toe with the root at the origin and then moves the root by the opposite
        // amount. This replaces the drop set from lower and puts the toe at zero in height as
        // well. The body must have both toe bones, as the index is used directly.
        KeyPose still = key;
        still.translation = {0, 0, 0};
        const Vec3 at = body.Positions(&still)[size_t(toe)];
        key.translation = {-at.x, -at.y, -at.z};
    }
    return key;
}

// One foot step of leg `leg` (0 left, 1 right): the other foot stands at the origin, the moving one
// swings from behind to in front. swing: thigh pitch at the ends.
EntryDef StepEntry(const BodyDef& body, const std::string& clip, int leg, double swing, double lift, int length)
{
    // One leg's step ends with the same joint turns the other leg's step begins with, so left and
    // right clips can follow each other. With a swing of 0.35 the left step ends with the left
    // thigh at 0.35 and the right at -0.35, which is where the right step starts.
    EntryDef entry;
    entry.clip = clip;
    entry.params = {{"LEG", double(leg)}};
    entry.lengthMs = length;
    const int standing = leg == 0 ? 1 : 0;
    auto pose = [&](double t, double moving, double planted, double knee, double arm) {
        BipedPose p;
        p.time = t;
        // Planting the standing foot in each key makes the body travel over it while that thigh
        // goes from swing to -swing.
        p.planted = standing;
        (leg == 0 ? p.thighL : p.thighR) = moving;
        (leg == 0 ? p.thighR : p.thighL) = planted;
        (leg == 0 ? p.calfL : p.calfR) = knee;
        // The arms swing against the legs: arm has the sign of the moving thigh, and the arm on
        // that side takes the opposite sign.
        p.armL = leg == 0 ? -arm : arm;
        p.armR = -p.armL;
        p.elbowL = p.elbowR = 0.2;
        return MakeBipedKey(body, p);
    };
    // In the middle key the knee bends back by twice the lift, so thigh and calf lean equally far
    // to either side and the foot passes almost below the hip. With a lift of 0.5 at unit scale it
    // comes up by 86 * (1 - cos 0.5), about 10.5.
    entry.keys = {pose(0.0, -swing, swing, 0.0, -swing * 0.5), pose(0.5, lift, 0.0, -2.0 * lift, 0.0),
                  pose(1.0, swing, -swing, 0.0, swing * 0.5)};
    return entry;
}

// Two key poses of a posture held or changed, one entry per leg.
EntryDef PostureEntry(const BodyDef& body, const std::string& clip, int leg, const BipedPose& from,
                      const BipedPose& to, int length)
{
    EntryDef entry;
    entry.clip = clip;
    entry.params = {{"LEG", double(leg)}};
    entry.lengthMs = length;
    // Works on copies, so the caller can use the same two poses for both legs. The times are set
    // here, whatever the poses held before.
    BipedPose a = from, b = to;
    a.time = 0;
    b.time = 1;
    // The leg that leads stands a little forward.
    const double lead = leg == 0 ? 0.08 : -0.08;
    a.thighL += lead;
    a.thighR -= lead;
    b.thighL += lead;
    b.thighR -= lead;
    entry.keys = {MakeBipedKey(body, a), MakeBipedKey(body, b)};
    return entry;
}

// Cuts off the last character without looking at it, so the folder's name must end in its slash:
// "MoveRun/" with "_L" gives "MoveRun_L".
std::string ClipName(const std::string& folder, const char* suffix)
{
    std::string name = folder.substr(0, folder.size() - 1);
    return name + suffix;
}

// The folders whose entries are variants chosen by TYPE: operating (0 a door, 1 a device), talking
// (three gestures), cutscene gestures (four; the fourth is the elder's speech) and the two special
// attacks. Each variant moves the arms and the upper body its own way from the standing pose.
FolderDef GestureFolder(const BodyDef& body, const std::string& name)
{
    FolderDef folder;
    folder.name = name;
    folder.diffBy = "TYPE";
    // One row of the tables below: the pose in the middle of the clip and the clip's length in
    // milliseconds.
    struct Variant
    {
        double armL, armR, elbowL, elbowR, spine, turn;
        int length;
    };
    // A row's place in its table is both its TYPE value and its clip's suffix. The second row of
    // "Operate/" becomes "Operate_1" with TYPE 1, so moving rows changes what a request for a TYPE
    // finds.
    std::vector<Variant> variants;
    if (name == "Operate/") {
        variants = {{0.2, 1.3, 0.3, 0.6, 0.1, 0.0, 900}, {0.9, 0.9, 1.2, 1.2, 0.2, 0.0, 1200}};
    } else if (name == "Talk/") {
        variants = {{0.4, 0.0, 1.3, 0.1, 0.0, 0.1, 2500},
                    {0.0, 0.5, 0.1, 1.2, 0.05, -0.1, 3000},
                    {0.6, 0.6, 1.4, 1.4, 0.1, 0.0, 2000}};
    } else if (name == "Cutscenes/") {
        variants = {{1.8, 0.0, 0.2, 0.1, 0.0, 0.0, 1500},
                    {0.7, 0.7, 1.5, 1.5, 0.3, 0.0, 1800},
                    {0.0, 2.4, 0.1, 0.3, -0.1, 0.2, 1600},
                    {0.5, 0.5, 1.0, 1.0, 0.15, 0.0, 2400}};
    } else {   // the special attacks: an overhead swing and a lunge
        // Of the names BipedFolder passes on, only "DuzazaAttack/" gets here. It is also the only
        // gesture folder with a flag.
        variants = {{2.2, 2.2, 0.4, 0.4, -0.2, 0.0, 900}, {1.2, 1.4, 0.0, 0.0, 0.5, 0.0, 700}};
        folder.flag = "ATTACK";
    }
    for (size_t type = 0; type < variants.size(); ++type) {
        const Variant& v = variants[type];
        EntryDef entry;
        entry.clip = ClipName(name, ("_" + std::to_string(type)).c_str());
        entry.params = {{"TYPE", double(type)}};
        entry.lengthMs = v.length;
        // rest is left at zero, and its copy closes the clip. The gesture thus begins and ends in
        // the same standing pose and is at its fullest halfway; the legs do not move.
        BipedPose rest, gesture;
        rest.time = 0.0;
        gesture.time = 0.5;
        gesture.armL = v.armL;
        gesture.armR = v.armR;
        gesture.elbowL = v.elbowL;
        gesture.elbowR = v.elbowR;
        gesture.spine = v.spine;
        gesture.turn = v.turn;
        BipedPose back = rest;
        back.time = 1.0;
        entry.keys = {MakeBipedKey(body, rest), MakeBipedKey(body, gesture), MakeBipedKey(body, back)};
        folder.entries.push_back(entry);
    }
    return folder;
}

FolderDef BipedFolder(const BodyDef& body, const std::string& name)
{
    // These folders are matched by their whole name and handled first, since their entries differ
    // by TYPE and not by LEG.
    if (name == "Operate/" || name == "Talk/" || name == "Cutscenes/" || name == "DuzazaAttack/")
        return GestureFolder(body, name);
    FolderDef folder;
    folder.name = name;
    folder.diffBy = "LEG";
    auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    const bool walk = has("MoveWalk"), run = has("MoveRun");
    // Walking and running use steps of three keys with a planted toe. The folders after this
    // block, crawling included, use postures of two keys.
    if (walk || run) {
        folder.flag = run ? "RUN" : "WALK";
        const double swing = run ? 0.5 : has("Civ") ? 0.3 : 0.35;
        const int length = run ? 500 : has("Civ") ? 800 : 700;
        for (int leg = 0; leg < 2; ++leg)
            folder.entries.push_back(
                StepEntry(body, ClipName(name, leg == 0 ? "_L" : "_R"), leg, swing, run ? 0.7 : 0.5, length));
        return folder;
    }
    // The branches below are tried from top to bottom and the first match wins, so their order is
    // part of the rules. "StanceStandMilIdle/" contains both Idle and Stance and has to meet the
    // idle branch first; likewise "StanceProne/" the prone one. Angles and distances a branch does
    // not set stay zero.
    BipedPose from, to;
    int length = 1000;
    if (has("Crawl")) {
        folder.flag = "CRAWL";
        from.lower = to.lower = 70;
        from.spine = to.spine = 0.3;
        // The raised thigh changes sides between the two keys.
        from.thighL = 0.6;
        to.thighR = 0.6;
    } else if (has("Idle") || has("IdleLook")) {
        folder.flag = "IDLESTANCE";
        to.turn = has("Look") ? 0.4 : 0.1;
        length = 2000;
    } else if (has("Prone")) {
        folder.flag = "STANCE";
        from.lower = to.lower = 80;
        from.spine = to.spine = 0.2;
    } else if (has("Kneel") || has("Change")) {
        folder.flag = "STANCE";
        // "ChangeStandToKneel/" starts at full height and sinks to 45; the other folders in this
        // branch start already lowered.
        from.lower = has("ToKneel") ? 0 : 45;
        to.lower = has("ToProne") ? 80 : 45;
        to.thighL = 1.2;
        to.calfL = -1.6;
        to.calfR = -1.8;
    } else if (has("Stance")) {
        folder.flag = "STANCE";
        to.armR = has("Carry") ? 0.9 : 0.0;
        to.elbowR = has("Carry") ? 0.8 : 0.1;
    } else if (has("Fire")) {
        folder.flag = has("Shot") ? "ATTACK" : "GUARD";
        // "FireTrans/" raises the right arm from rest to 1.4. Aiming and shooting have it there
        // from the first key, so the upper arm carries on where the raise ended.
        from.armR = has("Trans") ? 0.0 : 1.4;
        to.armR = 1.4;
        to.elbowR = has("Shot") ? 0.1 : 0.2;
        length = has("Shot") ? 300 : 600;
    } else if (has("Turn")) {
        // The body yaws 45 degrees to the left. This branch sets no flag, so TypeSourceText writes
        // none for the folder.
        to.turn = PI / 4;
        length = 600;
    } else if (has("Ladder")) {
        folder.flag = "CLIMB";
        // An arm pitched beyond PI / 2 points above the shoulder, so both hands stay overhead in
        // both keys.
        from.armL = from.armR = 2.2;
        to.armL = to.armR = 2.6;
        to.thighL = 0.9;
        to.calfL = -1.2;
    } else if (has("StandUp")) {
        folder.flag = "STANDUP";
        // The second pose is left at zero, so the body rises from 80 below to standing.
        from.lower = 80;
        from.spine = 0.4;
    } else if (has("Melee") || has("Throw")) {
        folder.flag = "ATTACK";
        // A negative pitch points the arm backwards; from there it swings through the front and
        // up.
        from.armR = -0.8;
        to.armR = 2.0;
        length = 700;
    } else {   // equipping, picking up, reloading, swapping, talking
        from.armL = 0.3;
        to.armL = 0.9;
        to.armR = 0.6;
        to.elbowL = to.elbowR = 1.1;
        from.spine = 0.0;
        to.spine = has("Pick") ? 0.7 : 0.1;
    }
    // The two entries share poses and length and differ in the LEG value, the clip's suffix and
    // the leg that leads.
    for (int leg = 0; leg < 2; ++leg)
        folder.entries.push_back(
            PostureEntry(body, ClipName(name, leg == 0 ? "_L" : "_R"), leg, from, to, length));
    return folder;
}

// The folders stay empty here. BipedFolder looks up names in the finished bone list, so Bodies
// adds them afterwards.
BodyDef Biped(const std::string& name, double scale, double width)
{
    BodyDef body;
    body.name = name;
    body.typeClass = "HUMANOID_SKELETON_TYPE";
    body.skeletonName = "Bip01";
    body.bones = BipedBones(scale, width);
    body.masks = BipedMasks();
    body.capsules = BipedCapsules(scale, width);
    return body;
}

BodyDef Head(const std::string& name, double scale)
{
    // A head is a body of its own, with the head bone as its root. Each folder holds a single clip
    // without parameters, which is why it differs by NO_PARAM.
    BodyDef body;
    body.name = name;
    body.typeClass = "SKELETON_TYPE";
    body.skeletonName = "Bip01 Head";
    body.bones = {{"Bip01 Head", -1, {0, 0, 0}},
                  {"Bip01 Jaw", 0, Scaled(scale, 0, 4, 2)},
                  {"Bip01 L Brow", 0, Scaled(scale, -3, 8, 9)},
                  {"Bip01 R Brow", 0, Scaled(scale, 3, 8, 9)}};
    body.capsules = {{"Bip01 Head", "", "SIX_DOF", Scaled(scale, 0, 0, 16), 9 * scale, 5}};
    for (const std::string& folderName : HeadFolders()) {
        FolderDef folder;
        folder.name = folderName;
        folder.diffBy = "NO_PARAM";
        EntryDef entry;
        entry.clip = ClipName(folderName, "_0");
        const bool speech = folderName == "Speech/", nod = folderName == "Acknowledgement/";
        // a and c stay without turns, so each clip starts and ends at rest and has its peak at b.
        KeyPose a, b, c;
        a.time = 0;
        b.time = 0.5;
        c.time = 1;
        // The indices are places in the bone list above: 0 the head, 1 the jaw, 2 and 3 the brows.
        // They have to follow any change in that list. The negative pitch tips the front of the
        // jaw down, and a turn by 0.0 has no effect.
        b.turns = {{1, Pitch(speech ? -0.35 : 0.0)},
                   {0, nod ? Pitch(0.3) : Yaw(speech ? 0.0 : 0.25)},
                   {2, Pitch(nod ? 0.1 : 0.0)},
                   {3, Pitch(nod ? 0.1 : 0.0)}};
        entry.keys = {a, b, c};
        entry.lengthMs = speech ? 600 : 1500;
        folder.entries.push_back(entry);
        body.folders.push_back(folder);
    }
    return body;
}

// A four-legged ground creature: a long body on front and back pairs of legs, with a raised head.
BodyDef Creature()
{
    // The spine runs forward along y, and the front legs use the arm names. At rest a hind foot is
    // at height 60 - 5 - 28 - 27 = 0.
    BodyDef body;
    body.name = "Duzaza";
    body.typeClass = "SKELETON_TYPE";
    body.skeletonName = "Bip01";
    body.bones = {{"Bip01", -1, {0, 0, 0}},
                  {"Bip01 Pelvis", 0, {0, -40, 60}},
                  {"Bip01 Spine", 1, {0, 45, 5}},
                  {"Bip01 Spine1", 2, {0, 40, 0}},
                  {"Bip01 Head", 3, {0, 30, 20}},
                  {"Bip01 L Thigh", 1, {-20, 0, -5}},
                  {"Bip01 L Calf", 5, {0, 0, -28}},
                  {"Bip01 L Foot", 6, {0, 0, -27}},
                  {"Bip01 R Thigh", 1, {20, 0, -5}},
                  {"Bip01 R Calf", 8, {0, 0, -28}},
                  {"Bip01 R Foot", 9, {0, 0, -27}},
                  {"Bip01 L UpperArm", 3, {-20, 0, -5}},
                  {"Bip01 L Forearm", 11, {0, 0, -28}},
                  {"Bip01 L Hand", 12, {0, 0, -27}},
                  {"Bip01 R UpperArm", 3, {20, 0, -5}},
                  {"Bip01 R Forearm", 14, {0, 0, -28}},
                  {"Bip01 R Hand", 15, {0, 0, -27}}};
    body.masks = {{"UpperBodyMask", {{"Bip01 Spine1", 1.0}, {"Bip01 Head", 1.0}}}};
    body.capsules = {{"Bip01 Pelvis", "", "SIX_DOF", {0, 45, 5}, 16, 20},
                     {"Bip01 Spine1", "Bip01 Pelvis", "BALL_SOCKET", {0, 30, 10}, 14, 15},
                     {"Bip01 Head", "Bip01 Spine1", "BALL_SOCKET", {0, 18, 4}, 10, 5}};
    // The sides have equal limbs, so each pass adds one hind and one front leg. The joined strings
    // must give names that are in the bone list, because BodyText looks them up there; hands and
    // feet get no capsule.
    for (const char* side : {"L", "R"}) {
        const std::string s = side;
        body.capsules.push_back({"Bip01 " + s + " Thigh", "Bip01 Pelvis", "BALL_SOCKET", {0, 0, -28}, 6, 5});
        body.capsules.push_back({"Bip01 " + s + " Calf", "Bip01 " + s + " Thigh", "HINGE", {0, 0, -27}, 5, 3});
        body.capsules.push_back({"Bip01 " + s + " UpperArm", "Bip01 Spine1", "BALL_SOCKET", {0, 0, -28}, 6, 5});
        body.capsules.push_back({"Bip01 " + s + " Forearm", "Bip01 " + s + " UpperArm", "HINGE", {0, 0, -27}, 5, 3});
    }
    const char* legs[4] = {"Bip01 L Thigh", "Bip01 R Thigh", "Bip01 L UpperArm", "Bip01 R UpperArm"};
    for (const std::string& folderName : CreatureFolders()) {
        FolderDef folder;
        folder.name = folderName;
        folder.diffBy = "NO_PARAM";
        // A folder outside these four gets an empty flag, and no FLAG is written for it.
        folder.flag = folderName == "Move/" ? "WALK" : folderName == "Attack/" ? "ATTACK"
                    : folderName == "Stance/" ? "STANCE" : folderName == "Idle/" ? "IDLESTANCE" : "";
        EntryDef entry;
        entry.clip = ClipName(folderName, "_0");
        const double swing = folderName == "Move/" ? 0.4 : folderName == "Attack/" ? 0.2 : 0.1;
        for (int k = 0; k < 3; ++k) {
            KeyPose key;
            key.time = k * 0.5;
            // The swing is reversed in the middle key, and the last key repeats the leg turns of
            // the first, so the legs end where they began.
            const double phase = k == 1 ? -1.0 : 1.0;
            // leg % 3 is zero for 0 and 3, the left hind and the right front leg. These two swing
            // together and the other diagonal pair against them.
            for (int leg = 0; leg < 4; ++leg)
                key.turns.push_back({body.Find(legs[leg]), Pitch(swing * phase * ((leg % 3) == 0 ? 1 : -1))});
            if (folderName == "Attack/")
                key.turns.push_back({body.Find("Bip01 Head"), Pitch(k == 1 ? -0.6 : 0.0)});
            // With k from 0 to 2, "Death/" sinks through 0, -15 and -30, while "StandUp/" comes
            // back through -30, -15 and 0.
            if (folderName == "Death/" || folderName == "StandUp/")
                key.translation = {0, 0, folderName == "Death/" ? -30.0 * k / 2 : -30.0 * (2 - k) / 2};
            // Index 0 is the root, so the whole body yaws through 0, 22.5 and 45 degrees.
            if (folderName == "Turn/")
                key.turns.push_back({0, Yaw(PI / 4 * k / 2)});
            // The root moves forward evenly, 15 by the middle key and 30 by the end of the clip.
            if (folderName == "Move/")
                key.translation = {0, 30.0 * k / 2, 0};
            entry.keys.push_back(key);
        }
        entry.lengthMs = folderName == "Move/" ? 800 : 1200;
        folder.entries.push_back(entry);
        body.folders.push_back(folder);
    }
    return body;
}

} // namespace

std::vector<BodyDef> Bodies()
{
    // Only the bodies that use the human folders are in the list at this point, so the loop below
    // can fill all of it. The heads, the Wargot and the creature come after the loop because they
    // have folders of their own.
    std::vector<BodyDef> bodies = {Biped("ZUNHumanoid", 1.0, 1.0), Biped("ZUNWoman", 0.92, 0.9),
                                   Biped("Cyborg", 1.06, 1.1)};
    for (BodyDef& body : bodies)
        for (const std::string& folder : HumanFolders())
            body.folders.push_back(BipedFolder(body, folder));
    bodies.push_back(Head("HeadMan", 1.0));
    bodies.push_back(Head("HeadWoman", 0.92));
    bodies.push_back(Head("HeadCyborg", 1.06));
    bodies.push_back(Head("HeadPsionic", 1.12));
    bodies.push_back(Head("HeadWargot", 1.3));   // not preloaded: loaded when a Wargot's head needs it
    // This body has the same bone names, masks and capsule tree as the other bipeds, with a larger
    // scale and width and a shorter folder list.
    BodyDef wargot = Biped("Wargot", 1.3, 1.35);
    for (const std::string& folder : WargotFolders())
        wargot.folders.push_back(BipedFolder(wargot, folder));
    bodies.push_back(wargot);
    bodies.push_back(Creature());
    return bodies;
}

// Tells where the moving toe is in the first and the last key. An entry without LEG is taken as a
// left step. It returns false and leaves start and end untouched when there are no keys or a toe
// bone is missing, as with the heads and the creature. A left step with a swing of 0.35 at unit
// scale gives y values of about -59 and 59, from 2 * 86 * sin 0.35.
bool StepOffsets(const BodyDef& body, const EntryDef& entry, Vec3& start, Vec3& end)
{
    int leg = 0;
    for (const auto& [name, value] : entry.params)
        if (name == "LEG")
            leg = int(value);
    const int moving = body.Find(leg == 0 ? "Bip01 L Toe0" : "Bip01 R Toe0");
    const int standing = body.Find(leg == 0 ? "Bip01 R Toe0" : "Bip01 L Toe0");
    if (moving < 0 || standing < 0 || entry.keys.empty())
        return false;
    const std::vector<Vec3> first = body.Positions(&entry.keys.front());
    const std::vector<Vec3> last = body.Positions(&entry.keys.back());
    // Both ends are measured from the standing toe in the first key, so a shift of that toe during
    // the clip shows up in end.
    const Vec3& s = first[size_t(standing)];
    start = {first[size_t(moving)].x - s.x, first[size_t(moving)].y - s.y, first[size_t(moving)].z - s.z};
    end = {last[size_t(moving)].x - s.x, last[size_t(moving)].y - s.y, last[size_t(moving)].z - s.z};
    return true;
}

} // namespace animgen
