// The animation blocks of saves: CUSTOM_ANIMATION, ADV_CUSTOM_ANIMATION and FRAME_SET, read against
// a small skeleton type with one cached clip, sampled and written again after a successful read.
#include "fuzz/FuzzSupport.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/clips/CFrameSetAnimation.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <memory>
#include <string>

// Runs each input through one of three animation classes, chosen by the input's first keyword.
// Prepare runs first and fills the global archive with a tiny joint skeleton and clip, then loads
// one skeleton type from them into g_type. Each run borrows that type's skeleton and clip cache,
// so the setup cost is paid once and the animation is the part built anew. WriteSeeds supplies one
// valid block for each keyword, and these refer to the same archived files by name.
FUZZ_HARNESS_START()

namespace {

// CHILD_JOINTS 1 announces the single nested joint, so the skeleton has two joints, which the clip
// below addresses as 0 and 1.
const char* const JOINTS =
    "SKELETON NAME \"body\" JOINTS JOINT NAME root TRANSLATION 0 0 40 CHILD_JOINTS 1 "
    "JOINT NAME spine TRANSLATION 0 0 20 JOINT_END CHILD_JOINTS_END JOINT_END JOINTS_END SKELETON_END";

// After JOINTS come the count and then, for each joint, its index and four rotation numbers: "2 0
// 1 0 0 0 1 0.7 0 0 0.7" leaves joint 0 unturned and gives joint 1 about a quarter turn. The text
// serves both as the archived nod.txt and as an inline clip in the seeds.
const char* const CLIP =
    "ANIMATION NAME \"nod.txt\" SKELETON \"body\" LENGTH 400 FRAME_TIMES 2 0 1 FRAMES "
    "FRAME JOINTS 2 0 1 0 0 0 1 1 0 0 0 END_OF_JOINTS END_OF_FRAME "
    "FRAME TRANSLATION 1 0 0 JOINTS 2 0 1 0 0 0 1 0.7 0 0 0.7 END_OF_JOINTS END_OF_FRAME END_OF_FRAMES END_OF_ANIMATION";

// "FUZZ_TYPE NAME <name>": a type whose skeleton is the fixed joint file of its folder.
class FuzzSkeletonType : public CSkeletonType
{
public:
    // Fields may come in any order and may repeat. Success is reported only at
    // END_OF_SKELETON_TYPE; a word outside the table or a failed joint load gives -1.
    int Read(Loader* loader) override
    {
        static KeywordTable table{{1, "NAME"}, {2, "END_OF_SKELETON_TYPE"}};
        for (;;) {
            loader->SetKeywordTable(table);
            switch (loader->ReadKeyword()) {
            case 1: {
                // A null token becomes an empty name, since a std::string must not be assigned
                // from null.
                const char* name = loader->ReadToken();
                m_name = name ? name : "";
                // The folder must be set before LoadJoints, whose path is built from it. No
                // separator is put between the manager's folder and the name, so that folder has
                // to end in one already.
                m_cache->SetFolder(CAnimSystem::Instance->GetSkeletonTypeManager()->GetFolder() + m_name + "/");
                if (m_skeleton->LoadJoints((m_cache->GetFolder() + "body.txt").c_str()) != 0)
                    return -1;
                break;
            }
            case 2:
                return 0;
            default:
                return -1;
            }
        }
    }
};

// Stays null if the type could not be loaded, and each run then returns at once.
CSkeletonType* g_type = nullptr;

// The files and the FUZZ_TYPE class must be in place before GetSkeletonType asks for computed.txt,
// which opens with that keyword.
void Prepare()
{
    fuzzsupport::GlobalArchive()->ForceDir("Anims/Body");
    fuzzsupport::PutArchiveFile("Anims/params.txt", std::string("ANIM_PARAMS END_OF_ANIM_PARAMS"));
    fuzzsupport::PutArchiveFile("Anims/Body/computed.txt", std::string("FUZZ_TYPE NAME Body END_OF_SKELETON_TYPE"));
    fuzzsupport::PutArchiveFile("Anims/Body/body.txt", std::string(JOINTS));
    fuzzsupport::PutArchiveFile("Anims/Body/nod.txt", std::string(CLIP));
    RegisterSkeletonTypeClass("FUZZ_TYPE", [] { return static_cast<CSkeletonType*>(new FuzzSkeletonType()); });
    auto* system = new CAnimSystem();
    system->Init("Anims", "params.txt", false, nullptr);
    g_type = system->GetSkeletonTypeManager()->GetSkeletonType("Body/computed.txt", true);
}

FUZZ_HARNESS_PREPARE(Prepare)

} // namespace

static void WriteSeeds()
{
    const std::string sub = "    SUBANIM INTERP_TYPE 0 WEIGHT_TYPE 2 REL_START 0 REL_LENGTH 1 REL_START_IN_PARENT 0\r\n"
                            "      REL_END_IN_PARENT 1 SPEED 1 WEIGHT 0.5 INVERTED 0.0 ANIM_NAME \"nod.txt\"\r\n"
                            "    END_OF_SUBANIM\r\n";
    // Three sub-animations fill MAX_SUBANIMS 3, each getting its clip another way: by cached name,
    // as a frame set, and as a clip written inline.
    fuzzsupport::WriteFile("custom.txt", "CUSTOM_ANIMATION\r\n  MAX_SUBANIMS 3\r\n  SUBANIMS\r\n" + sub +
        "    SUBANIM INVERTED 1.0 FRAME_SET FRAME_IDX 1 SOURCE_SKEL_TYPE \"Body/computed.txt\"\r\n"
        "      SOURCE_ANIMATION \"nod.txt\" END_OF_FRAME_SET END_OF_SUBANIM\r\n"
        "    SUBANIM WEIGHT 1 " + std::string(CLIP) + " END_OF_SUBANIM\r\n"
        "  END_OF_SUBANIMS\r\nEND_OF_CUSTOM_ANIMATION\r\n");
    // The two DIFF entries cover both shapes: flag 1 followed by three numbers, and flag 0 with
    // nothing after it.
    fuzzsupport::WriteFile("adv.txt", "ADV_CUSTOM_ANIMATION\r\n  MAX_SUBANIMS 2\r\n  SUBANIMS\r\n" + sub + sub +
        "  END_OF_SUBANIMS\r\n  ROTATION 1 ROT_START 0.2 ROT_END 0.6\r\n"
        "  DIFFS 2 DIFF 1 1 2 3 DIFF 0 END_OF_DIFFS\r\nEND_OF_ADV_CUSTOM_ANIMATION\r\n");
    fuzzsupport::WriteFile("frameset.txt", std::string(
        "FRAME_SET FRAME_IDX 0 SOURCE_SKEL_TYPE \"Body/computed.txt\" " + std::string(CLIP) + " END_OF_FRAME_SET\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_type)
        return 0;
    static KeywordTable table{{1, "CUSTOM_ANIMATION"}, {2, "ADV_CUSTOM_ANIMATION"}, {3, "FRAME_SET"}};
    TextLoader loader(data, size);
    loader.SetKeywordTable(table);
    std::unique_ptr<CAnimBase> animation;
    // The block's opening keyword is consumed here, so Read starts at the word after it.
    switch (loader.ReadKeyword()) {
    case 1: animation = std::make_unique<CCustomAnimation>(g_type->GetAnimCache(), 2); break;
    case 2: animation = std::make_unique<CAdvCustomAnimation>(g_type->GetAnimCache(), 2); break;
    case 3: animation = std::make_unique<CFrameSetAnimation>(); break;
    default: return 0;
    }
    animation->SetSkeleton(g_type->GetSkeleton());
    if (animation->Read(&loader) == 0) {
        CFrame out;
        // The seed clip has frames at 0 and 1, so these times hit both ends and two points between
        // them.
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
            animation->Sample(t, &out);
            Vector3 root;
            animation->SampleTranslation(t, root);
        }
        // The type check guards the static_cast, because the frame set made in case 3 is held
        // through the same base pointer.
        if (animation->IsA(CAnimBase::TYPE_CUSTOM))
            static_cast<CCustomAnimation*>(animation.get())->UpdateLength();
        MDSTextOutStream text(false);
        animation->Write(&text);
    }
    return 0;
}
