#pragma once

// Bone trees and bodies for the physics tests and benchmarks, read from keyword text through the
// readers, and the text a writer gives back.

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysJointKinds.h"
#include "animation/physics/CPhysSystem.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <string>

namespace physfix {

// Reads the text's "BEGIN_BONE" block as the root bone of the body, after giving it dof state values.
inline int ReadTree(CPhysBody& body, int dof, const std::string& text)
{
    if (!body.AllocateStates(dof))
        return -2;
    TextLoader loader(text.data(), text.size());
    return body.RootBone().Read(loader);
}

template <class Write>
std::string WriteText(Write write)
{
    MDSTextOutStream out(false);
    write(out);
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// A capsule bone block: centre, axis, radius and mass, children (joint blocks) inside.
inline std::string CapsuleBone(const std::string& centre, const std::string& axis, const std::string& radius,
                               const std::string& mass, const std::string& children = "", int childCount = 0)
{
    return "BEGIN_BONE NAME \"b\" DIMENSIONS BEGIN_DIMENSIONS AXIS " + axis + " RADIUS " + radius +
           " END_DIMENSIONS MASS " + mass + " CENTER_OF_MASS " + centre + " BEGIN_CHILDS " +
           std::to_string(childCount) + " " + children + " END_CHILDS END_BONE";
}

// A joint of the kind ("HINGE", "BALL_SOCKET", "SIX_DOF") with its child bone; extra keys inside.
inline std::string Joint(const std::string& kind, const std::string& childBone, const std::string& extra = "",
                         const std::string& translation = "0 0 0")
{
    return "JOINT_TYPE " + kind + " BEGIN_JOINT FRICTION 0 TRANSFORM_FROM_PARENT 1 0 0 0 " + translation + " " +
           extra + " CHILD_BONE BONE_TYPE CAPSULE " + childBone + " END_JOINT ";
}

// The root bone with the given joints below it.
inline std::string Root(const std::string& joints, int count = 1)
{
    return "BEGIN_BONE NAME \"root\" BEGIN_CHILDS " + std::to_string(count) + " " + joints + " END_CHILDS END_BONE";
}

// Three bones: a six-DOF pelvis, a ball-socket thigh and a hinge shin; 7 + 4 + 1 = 12 values.
inline std::string Ragdoll3(const std::string& head = "DOF 12 RADIUS 999 APPLICABLE_FORCES 189",
                     const std::string& tail = "")
{
    const std::string shin = Joint("HINGE", CapsuleBone("0 0 -20", "0 0 40", "4", "4"),
                                   "FRICTION 0 LIMITS BEGIN_LIMITS ANGLE_MIN -150 ANGLE_MAX 0 END_LIMITS", "0 0 -20");
    const std::string thigh = Joint("BALL_SOCKET", CapsuleBone("0 0 -20", "0 0 40", "6", "8", shin, 1),
                                    "FRICTION 0", "0 10 -5");
    const std::string pelvis = Joint("SIX_DOF", CapsuleBone("0 0 5", "0 20 0", "10", "20", thigh, 1), "FRICTION 0");
    return "BEGIN_BODY NAME \"ragdoll3\" SKELETON_NAME \"walker\" " + head + " IS_FREE BEGIN_BONE_TREE " +
           Root(pelvis) + " END_BONE_TREE " + tail + " END_BODY";
}

// A 15-bone ragdoll lying level along y: pelvis (six-DOF), a spine of abdomen, chest, neck and
// head (ball-sockets), arms of upper arm (ball) and forearm (hinge), legs of thigh (ball), shin and
// foot (hinges). Every bone a capsule along y.
inline std::string Ragdoll15()
{
    auto bone = [](float length, float radius, float mass, const std::string& children, int count) {
        return CapsuleBone("0 " + std::to_string(length / 2) + " 0", "0 " + std::to_string(length) + " 0",
                           std::to_string(radius), std::to_string(mass), children, count);
    };
    auto joint = [](const char* kind, const std::string& child, const std::string& at, const char* limits) {
        return Joint(kind, child, std::string("FRICTION 1 LIMITS ") + limits, at);
    };
    const char* ball = "BEGIN_LIMITS SWING_MIN 0 SWING_MAX 60 TWIST_MIN -30 TWIST_MAX 30 END_LIMITS";
    const char* hinge = "BEGIN_LIMITS ANGLE_MIN -120 ANGLE_MAX 0 END_LIMITS";
    // Offsets are from the parent's centre of mass, which lies half a length along +y.
    const std::string head = joint("BALL_SOCKET", bone(18, 9, 5, "", 0), "0 3 0", ball);
    const std::string neck = joint("BALL_SOCKET", bone(6, 5, 1, head, 1), "0 12 0", ball);
    auto arm = [&](float x) {
        const std::string fore = joint("HINGE", bone(26, 4, 2, "", 0), "0 14 0", hinge);
        return joint("BALL_SOCKET", bone(28, 5, 3, fore, 1), std::to_string(x) + " 6 0", ball);
    };
    const std::string chest = joint("BALL_SOCKET", bone(24, 12, 20, neck + arm(-20) + arm(20), 3), "0 10 0", ball);
    const std::string abdomen = joint("BALL_SOCKET", bone(20, 11, 12, chest, 1), "0 10 0", ball);
    auto leg = [&](float x) {
        const std::string foot = joint("HINGE", bone(20, 4, 1, "", 0), "0 -22 0", hinge);
        const std::string shin = joint("HINGE", bone(-44, 6, 4, foot, 1), "0 -22 0", hinge);
        return joint("BALL_SOCKET", bone(-44, 8, 8, shin, 1), std::to_string(x) + " -10 0", ball);
    };
    const std::string pelvis = Joint("SIX_DOF", bone(20, 12, 12, abdomen + leg(-10) + leg(10), 3), "FRICTION 1");
    return "BEGIN_BODY NAME \"ragdoll15\" DOF 70 APPLICABLE_FORCES 189 BEGIN_BONE_TREE " + Root(pelvis) +
           " END_BONE_TREE END_BODY";
}

// One evaluation's passes run by hand on the subtree of the root's first child: transforms,
// velocities, inertias, the bias forces (with what the caller added to the wrenches) and the
// accelerations. Base acceleration: gravity upward.
template <class AddForces>
void RunPasses(CPhysBody& body, AddForces addForces)
{
    CPhysBone& root = body.RootBone();
    root.UpdateTransforms();
    root.SetBaseAcceleration(0.00098f);
    CPhysBone* first = root.childBones[0];
    first->VelocityPass();
    first->InertiaPass();
    for (int i = 0; i < body.BoneCount(); ++i)
        body.GetBone(i)->appliedWrench.Set(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < body.JointCount(); ++i)
        body.GetJoint(i)->ClearForce();
    addForces();
    for (int i = 0; i < body.BoneCount(); ++i)
        body.GetBone(i)->ComputeBiasForce();
    first->BiasPass();
    first->AccelerationPass();
}

inline void RunPasses(CPhysBody& body)
{
    RunPasses(body, [] {});
}

}   // namespace physfix
