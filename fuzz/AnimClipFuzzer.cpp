// Animation clips in both formats (ANIMATION blocks and imported bone hierarchies) over a fixed
// skeleton, sampled and written again after a successful read.
#include "fuzz/FuzzSupport.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

// A chain of three joints, each the child of the one before. The clip seed addresses them by
// index, 0 to 2; the import seed names root and spine.
const char* const JOINTS =
    "SKELETON NAME \"body\" JOINTS JOINT NAME root TRANSLATION 0 0 40 CHILD_JOINTS 1 "
    "JOINT NAME spine TRANSLATION 0 0 20 CHILD_JOINTS 1 JOINT NAME head TRANSLATION 0 0 10 JOINT_END "
    "CHILD_JOINTS_END JOINT_END CHILD_JOINTS_END JOINT_END JOINTS_END SKELETON_END";

// The skeleton is read on the first call and kept for the life of the process, so all inputs play
// on the same object.
CAnimSkeleton& Body()
{
    static CAnimSkeleton* body = [] {
        auto* made = new CAnimSkeleton();
        TextLoader loader(JOINTS);
        made->ReadJoints(&loader);
        return made;
    }();
    return *body;
}

void Play(CAnimation& clip)
{
    CFrame out;
    // The seed's keys lie at 0 and 1, so these times fall before, on, between and after them. The
    // frame is reused, so ApplyFrame gets what it holds after the sample at 1.5.
    for (float t : {-0.5f, 0.0f, 0.3f, 0.5f, 1.0f, 1.5f}) {
        clip.Sample(t, &out);
        Vector3 root;
        clip.SampleTranslation(t, root);
    }
    clip.SampleAtTime(123, nullptr);
    Body().ApplyFrame(out);
    Body().UpdatePose(true, true);
    MDSTextOutStream text(false);
    clip.Write(&text);
}

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("clip.txt", std::string(
        "ANIMATION\r\n  NAME \"nod\"\r\n  SKELETON \"body\"\r\n  LENGTH 400\r\n  FRAME_TIMES 2 0 1\r\n  FRAMES\r\n"
        "    FRAME TRANSLATION 0 0 0 USE_TRANSLATIONS FALSE JOINTS 3 0 1 0 0 0 1 1 0 0 0 2 1 0 0 0 END_OF_JOINTS "
        "END_OF_FRAME\r\n"
        "    FRAME TRANSLATION 1 0 0 USE_TRANSLATIONS TRUE JOINTS 3 0 1 0 0 0 0 0 0 1 0.7 0.7 0 0 0 0 20 2 1 0 0 0 "
        "0 0 10 END_OF_JOINTS END_OF_FRAME\r\n"
        "  END_OF_FRAMES\r\nEND_OF_ANIMATION\r\n"));
    fuzzsupport::WriteFile("import.txt", std::string(
        "SKELETON body EXPORT_VERSION 1 NORM 1\r\n"
        "BONE root PIVOT 1 0 0 0 0 1 0 0 0 0 1 40 0 0 0 1 END_OF_BONE root\r\n"
        "BONE spine PARENT root ANIMATION 2 1 0 0 0 0 1 0 0 0 0 1 60 0 0 0 1 0 -1 0 0 1 0 0 0 0 0 1 60 0 0 0 1 "
        "END_OF_ANIMATION END_OF_BONE spine\r\nEND_OF_SKELETON\r\n"));
}

// Each format gets its own clip and loader, so a read that fails halfway leaves nothing behind for
// the other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CAnimation clip(&Body());
        TextLoader loader(data, size);
        if (clip.Read(&loader) == 0)
            Play(clip);
    }
    {
        CAnimation clip(&Body());
        // The flag comes from the low bit of a byte the loader also reads as text: a leading 'S'
        // (0x53) sets it. The size test keeps an empty input from being indexed.
        clip.useTranslations = size > 0 && (data[0] & 1);
        TextLoader loader(data, size);
        if (clip.ReadBoneHierarchy(&loader, nullptr) == 0)
            Play(clip);
    }
    return 0;
}
