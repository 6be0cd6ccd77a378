// Physics-body blocks as a patch archive or a save game can carry them: the same bytes read as a
// bone tree (with the joints and capsules inside it), as a "BEGIN_STATE" block and as a
// "BEGIN_SPRING" block; what reads is written back.
#include "fuzz/FuzzSupport.h"
#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysJointSpring.h"
#include "animation/physics/CPhysStateVector.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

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

const char* const STATE = "BEGIN_STATE X V DOF 3\r\n  X 1 0 0.5\r\n  V 0 0.001 0\r\n  T 16\r\nEND_STATE\r\n";
const char* const SPRING = "BEGIN_SPRING\r\n  K 0.002\r\n  C 0.01\r\nEND_SPRING\r\n";

void ReadAll(const uint8_t* data, size_t size)
{
    {
        CPhysBody body;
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAll(data, size);
    return 0;
}
