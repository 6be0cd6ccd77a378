// Physics-body blocks as a patch archive or a save game can carry them: the same bytes read as a
// bone tree (with the joints and capsules inside it), a "BEGIN_STATE" block and a "BEGIN_SPRING"
// block, written back when they read; as a body file; and as a saved body state and a force block
// for a body that is then advanced a few frames.
#include "fuzz/FuzzSupport.h"
#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysJointSpring.h"
#include "animation/physics/CPhysStateVector.h"
#include "animation/physics/CPhysSystem.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <string>

// Hands the same bytes to five steps in turn: a whole body file, a short simulation, a bare bone
// tree, a state vector and a joint spring. ReadAll gives each step its own objects and a loader
// that starts at the first byte, so a step that rejects the input leaves nothing behind for the
// next. Simulate differs in that its body comes from the seed tree, and the input supplies only
// the saved state and the force.
FUZZ_HARNESS_START()

namespace {

// Five bones and four joints: root leads to pelvis, pelvis to two more, and the first of those to
// another hinge. Each BEGIN_CHILDS number must match the joints that follow it, here 1, 2 and 1.
// The last three bones have no NAME, and the final one holds nothing but IS_OFF.
const char* const TREE =
    "BEGIN_BONE\r\n  NAME \"root\"\r\n  BEGIN_CHILDS 1\r\n"
    "    JOINT_TYPE SIX_DOF\r\n    BEGIN_JOINT\r\n      FRICTION 1\r\n      TRANSFORM_FROM_PARENT 1 0 0 0 0 0 0\r\n"
    "      LIMITS BEGIN_LIMITS END_LIMITS\r\n      CHILD_BONE BONE_TYPE CAPSULE\r\n"
    "      BEGIN_BONE\r\n        NAME \"pelvis\"\r\n"
    "        DIMENSIONS BEGIN_DIMENSIONS AXIS 0 0 10 RADIUS 4 END_DIMENSIONS\r\n"
    "        COLLISION_INFO BEGIN_COLLISION_INFO RIGIDITY 2 DAMPING 0.4 END_COLLISION_INFO\r\n"
    "        MASS 20 CENTER_OF_MASS 0 0 5\r\n        BEGIN_CHILDS 2\r\n"
    "          JOINT_TYPE BALL_SOCKET BEGIN_JOINT TRANSFORM_FROM_PARENT 1 0 0 0 0 0 5\r\n"
    "            LIMITS BEGIN_LIMITS SWING_LIMITS BEGIN_SPRING RIGIDITY 0.1 DAMPING 0.3 END_SPRING\r\n"
    "              SWING_MIN 0 SWING_MAX 80 TWIST_LIMITS_K 1000 TWIST_MIN -30 TWIST_MAX 30 END_LIMITS\r\n"
    "            CHILD_BONE BONE_TYPE CAPSULE BEGIN_BONE MASS 5 CENTER_OF_MASS 0 0 7\r\n"
    "              BEGIN_CHILDS 1 JOINT_TYPE HINGE BEGIN_JOINT LOD 3 TRANSFORM_FROM_PARENT 0.7071 0 0.7071 0 0 0 7\r\n"
    "                LIMITS BEGIN_LIMITS ANGLE_MIN -10 ANGLE_MAX 120 END_LIMITS\r\n"
    "                CHILD_BONE BONE_TYPE CAPSULE BEGIN_BONE MASS 2 CENTER_OF_MASS 0 0 6 END_BONE END_JOINT\r\n"
    "              END_CHILDS END_BONE END_JOINT\r\n"
    "          JOINT_TYPE HINGE BEGIN_JOINT FIXED CHILD_BONE BONE_TYPE CAPSULE BEGIN_BONE IS_OFF END_BONE END_JOINT\r\n"
    "        END_CHILDS\r\n      END_BONE\r\n    END_JOINT\r\n  END_CHILDS\r\nEND_BONE\r\n";

const char* const BODY_HEAD = "BEGIN_BODY\r\n  NAME \"fuzz\"\r\n  DOF 16\r\n  APPLICABLE_FORCES 1023\r\n  BEGIN_BONE_TREE\r\n";
const char* const BODY_TAIL = "  END_BONE_TREE\r\nEND_BODY\r\n";

// DOF 16 is the same number as in BODY_HEAD, and the X, V and A rows hold sixteen numbers each; a
// change to one needs the others changed too.
const char* const BODY_STATE =
    "BEGIN_PHYS_SYS_BODY_STATE\r\n  LAST_DT 8\r\n  BEGIN_BODY_STATE\r\n    STATE\r\n"
    "      BEGIN_STATE X V A DOF 16\r\n        X 1 0 0 0 0 0 50 1 0 0 0 0.3 0 0 0 0\r\n"
    "        V 0 0 0 0 0 0 0 0 0 0.01 0 0 0 0 0 0\r\n        A 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "        T 0\r\n      END_STATE\r\n  END_BODY_STATE\r\nEND_PHYS_SYS_BODY_STATE\r\n";
const char* const IMPULSE =
    "BEGIN_IMPULSE TIME0 0 TIME1 10 END_TIME 30 BONE_INDEX 1 FORCE 0 0.01 0.05 POINT 0 0 5 END_IMPULSE\r\n";
const char* const HAMMER =
    "BEGIN_HAMMER TIME0 0 TIME1 20 END_TIME 40 RADIUS 5 AXIS0 0 0 40 BASE0 -30 0 0 VELOCITY 2 0 0 END_HAMMER\r\n";

// Lists only X and V after BEGIN_STATE, so there is no A row, and both rows have the three numbers
// that DOF 3 announces.
const char* const STATE = "BEGIN_STATE X V DOF 3\r\n  X 1 0 0.5\r\n  V 0 0.001 0\r\n  T 16\r\nEND_STATE\r\n";
const char* const SPRING = "BEGIN_SPRING\r\n  K 0.002\r\n  C 0.01\r\nEND_SPRING\r\n";

// The seed tree as a body file.
std::string BodyFile(const std::string& tree)
{
    return BODY_HEAD + tree + BODY_TAIL;
}

// The seed body, given the bytes as its saved state and as a force, advanced over three frames.
void Simulate(const uint8_t* data, size_t size)
{
    // The text is joined once, but it is parsed into a new body for every input, so no state
    // passes from one simulation to the next.
    static const std::string body = BodyFile(TREE);
    CPhysBody template_;
    TextLoader bodyLoader(body.data(), body.size());
    if (template_.ReadBody(bodyLoader) != 0)
        return;
    // Declared after the body whose address it receives, so it is destroyed first.
    CPhysSystem system;
    const int index = system.AddBody(&template_);
    CPhysPose pose;
    pose.Allocate(0, template_.JointCount());
    pose.positions[0] = Vector3(0, 0, 40);
    pose.time = 0.0f;
    system.StartFromPose(index, pose);
    {
        // The result is not checked: bytes that are no saved state still go on to be tried as a
        // force, and the body is advanced either way.
        TextLoader loader(data, size);
        system.ReadBodyStates(index, loader);
    }
    {
        TextLoader loader(data, size);
        // A negative index means that no force was read, so there is nothing to attach.
        const int force = system.ApplyForce(loader);
        if (force >= 0)
            system.AttachForce(force, index);
    }
    system.RestartAt(index, template_.state.T, false);
    // The target time is worked out from the body's T again on each pass, so with T at 0 the first
    // target is 16. The first result other than DONE ends the run early.
    for (int frame = 1; frame <= 3; ++frame)
        if (system.Advance(index, template_.state.T + 16.0f, 40) != CPhysSystem::DONE)
            break;
}

void ReadAll(const uint8_t* data, size_t size)
{
    {
        CPhysBody body;
        TextLoader loader(data, size);
        body.ReadBody(loader);
    }
    Simulate(data, size);
    {
        CPhysBody body;
        // The tree is read here without ReadBody around it, so the states are allocated by hand
        // first, and the read is skipped if that fails.
        if (body.AllocateStates(448)) {
            TextLoader loader(data, size);
            if (body.RootBone().Read(loader) == 0) {
                MDSTextOutStream out(false);
                body.RootBone().Write(out);
            }
        }
    }
    {
        CPhysStateVector state;
        TextLoader loader(data, size);
        // Zero means the block was read; only then is it written, and the text is dropped with the
        // stream.
        if (state.Read(loader) == 0) {
            MDSTextOutStream out(false);
            state.Write(out);
        }
    }
    {
        CPhysJointSpring spring;
        TextLoader loader(data, size);
        if (spring.Read(loader) == 0) {
            MDSTextOutStream out(false);
            spring.Write(out);
        }
    }
}

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("tree.txt", std::string(TREE));
    fuzzsupport::WriteFile("state.txt", std::string(STATE));
    fuzzsupport::WriteFile("spring.txt", std::string(SPRING));
    // Wraps the tree of tree.txt in the body head and tail, so the one suits ReadBody and the
    // other the bare bone read.
    fuzzsupport::WriteFile("body.txt", BodyFile(TREE));
    fuzzsupport::WriteFile("bodystate.txt", std::string(BODY_STATE));
    fuzzsupport::WriteFile("impulse.txt", std::string(IMPULSE));
    fuzzsupport::WriteFile("hammer.txt", std::string(HAMMER));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAll(data, size);
    return 0;
}
