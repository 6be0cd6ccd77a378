// The animation library's skeleton files in both formats (bone files and joint files), posed and
// copied after a successful read, and a skeleton mask read over the skeleton.
#include "fuzz/FuzzSupport.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "libvorrel/core/Loader.h"

#include <string>

// Tries each input as a bone file and then as a joint file, and puts a skeleton that loads through
// posing, frame capture and copying. Exercise is shared by both formats, so they get the same
// treatment after loading. It also reads the input once more as a mask and, if that succeeds,
// applies it to the captured frame.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // Bone pivots are placed in the whole skeleton's space, while joint translations are relative
    // to the parent: spine stands at 60 here and at 20 above a root at 40 in joints.txt, which is
    // the same height.
    fuzzsupport::WriteFile("bones.txt", std::string(
        "SKELETON \"body\"\r\nEXPORT_VERSION 3\r\n"
        "BONE root PIVOT 1 0 0 0 0 1 0 0 0 0 1 40 0 0 0 1 END_OF_BONE root\r\n"
        "BONE spine PIVOT 0 -1 0 0 1 0 0 0 0 0 1 60 0 0 0 1 PARENT root END_OF_BONE spine\r\n"
        "END_OF_SKELETON\r\n"));
    fuzzsupport::WriteFile("joints.txt", std::string(
        "SKELETON NAME \"body\" JOINTS\r\n"
        "JOINT NAME root ROTATION 1 0 0 0 TRANSLATION 0 0 40 CHILD_JOINTS 1\r\n"
        "  JOINT NAME spine ROTATION 0.7071 0 0 0.7071 TRANSLATION 0 0 20 JOINT_END\r\n"
        "CHILD_JOINTS_END JOINT_END JOINTS_END SKELETON_END\r\n"));
    fuzzsupport::WriteFile("mask.txt", std::string(
        "SKELETON_MASK NAME \"Upper\" JOINT spine 1 JOINT root 0.5 END_OF_SKELETON_MASK\r\n"));
}

static void Exercise(CAnimSkeleton& skeleton, const uint8_t* data, size_t size)
{
    skeleton.scale = 2.0f;
    skeleton.SetAngle(1.0f);
    skeleton.UpdatePose(true, true);
    for (int i = 0; i < skeleton.GetBoneCount(); ++i) {
        Vector3 at;
        skeleton.GetBonePosition(i, at, true);
    }
    CFrame frame;
    // The frame is taken from the pose just computed, so UpdatePose has to come first.
    frame.SetFromPose(skeleton, true);
    CAnimSkeleton copy(skeleton);
    copy.ApplyFrame(frame);
    copy.RecomputeBindPose();
    copy.UpdatePose(false, false);
    CSkeletonMask mask(&skeleton);
    // A new loader starts again at the first byte, independent of how far the skeleton's reader
    // got.
    TextLoader loader(data, size);
    if (mask.Read(&loader) == 0) {
        frame.ApplyWeighted(copy, mask);
        frame.RemoveZeroWeightJoints(mask);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CAnimSkeleton skeleton;
        TextLoader loader(data, size);
        if (skeleton.ReadBones(&loader) == 0)
            Exercise(skeleton, data, size);
    }
    {
        // A fresh skeleton and loader keep whatever a failed bone read left behind out of the
        // joint read.
        CAnimSkeleton skeleton;
        TextLoader loader(data, size);
        if (skeleton.ReadJoints(&loader) == 0)
            Exercise(skeleton, data, size);
    }
    return 0;
}
