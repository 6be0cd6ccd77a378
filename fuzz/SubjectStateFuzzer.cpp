// Saved subject states: SUBJECT and HUMANOID blocks and the ANIM_QUEUE, REQUEST and PHYS_REQUEST
// blocks inside them, read against a small humanoid skeleton type with masks and a clip; a block
// that reads is assembled at a few times and written again.
#include "fuzz/FuzzSupport.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>

// Drives one saved block per input through its reader, an assembly step for the subject and queue
// blocks, and its writer. Prepare fills the global archive with a matching set of files and leaves
// the loaded skeleton type in g_type, which both the seeds and the inputs depend on. The first
// keyword of an input picks the reader, and the output text is written to memory and dropped.
// Seeds come partly from a humanoid that is built, played and written here, partly from fixed
// text.
FUZZ_HARNESS_START()

namespace {

// Each PIVOT is a 4 x 4 matrix by rows with the offset in the fourth column, so the right hand has
// x 30 and z 60. Parents stand before their children, and the order matters because CLIP names
// joints by number.
const char* const BONES =
    "SKELETON \"Bip01\"\nEXPORT_VERSION 2\n"
    "BONE \"Bip01\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE \"Bip01\"\n"
    "BONE \"Bip01 Spine1\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 50 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 Spine1\"\n"
    "BONE \"Bip01 Spine2\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 60 0 0 0 1 PARENT \"Bip01 Spine1\" END_OF_BONE \"Bip01 Spine2\"\n"
    "BONE \"Bip01 Head\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 80 0 0 0 1 PARENT \"Bip01 Spine2\" END_OF_BONE \"Bip01 Head\"\n"
    "BONE \"Bip01 R Hand\" PIVOT 1 0 0 30 0 1 0 0 0 0 1 60 0 0 0 1 PARENT \"Bip01 Spine2\" END_OF_BONE \"Bip01 R Hand\"\n"
    "BONE \"Bip01 L Toe0\" PIVOT 1 0 0 -20 0 1 0 40 0 0 1 0 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 L Toe0\"\n"
    "END_OF_SKELETON\n";

// A joint is its number, then a rotation with the real part first. Counting BONES from 0, joint 4
// is the right hand; it goes from no turn to 0.7 0 0 0.7, about 90 degrees round z.
const char* const CLIP =
    "ANIMATION NAME \"raise\" SKELETON \"Bip01\" LENGTH 400 FRAME_TIMES 2 0 1 FRAMES "
    "FRAME JOINTS 2 0 1 0 0 0 4 1 0 0 0 END_OF_JOINTS END_OF_FRAME "
    "FRAME TRANSLATION 1 0 0 JOINTS 2 0 1 0 0 0 4 0.7 0 0 0.7 END_OF_JOINTS END_OF_FRAME END_OF_FRAMES END_OF_ANIMATION";

// The file and mask names here have to match what Prepare puts in the archive under Anims/Body.
const char* const TYPE =
    "HUMANOID_SKELETON_TYPE NAME \"Body\" VRLFILENAME \"bip01.vrl\" PHYSBODY_FILENAME \"ragdoll.txt\" "
    "MASKS MASK \"UpperBodyMask\" END_OF_MASKS END_OF_HUMANOID_SKELETON_TYPE";

// Two capsules: a free pelvis on "Bip01" and a spine on "Bip01 Spine1".
const char* const RAGDOLL =
    "BEGIN_BODY NAME \"ragdoll\" DOF 11 RADIUS 999 APPLICABLE_FORCES 189 IS_FREE BEGIN_BONE_TREE "
    "BEGIN_BONE NAME \"root\" BEGIN_CHILDS 1 "
    "JOINT_TYPE SIX_DOF BEGIN_JOINT FRICTION 0 TRANSFORM_FROM_PARENT 1 0 0 0 0 0 0 ANIM_JOINT_INDEX 0 CHILD_BONE "
    "BONE_TYPE CAPSULE BEGIN_BONE NAME \"b\" DIMENSIONS BEGIN_DIMENSIONS AXIS 0 0 50 RADIUS 12 END_DIMENSIONS "
    "MASS 20 CENTER_OF_MASS 0 0 25 BEGIN_CHILDS 1 "
    "JOINT_TYPE BALL_SOCKET BEGIN_JOINT FRICTION 0 TRANSFORM_FROM_PARENT 1 0 0 0 0 0 25 ANIM_JOINT_INDEX 1 "
    "LOD 3 CHILD_BONE BONE_TYPE CAPSULE BEGIN_BONE NAME \"b\" DIMENSIONS BEGIN_DIMENSIONS AXIS 0 0 10 RADIUS 9 "
    "END_DIMENSIONS MASS 8 CENTER_OF_MASS 0 0 5 BEGIN_CHILDS 0 END_CHILDS END_BONE END_JOINT "
    "END_CHILDS END_BONE END_JOINT END_CHILDS END_BONE END_BONE_TREE END_BODY";

// Set by Prepare and shared by all inputs; while it is null, inputs are ignored.
CSkeletonType* g_type = nullptr;

void Prepare()
{
    fuzzsupport::GlobalArchive()->ForceDir("Anims/Body/_Masks");
    fuzzsupport::PutArchiveFile("Anims/params.txt", std::string("ANIM_PARAMS END_OF_ANIM_PARAMS"));
    fuzzsupport::PutArchiveFile("Anims/Body/computed.txt", std::string(TYPE));
    fuzzsupport::PutArchiveFile("Anims/Body/bip01.vrl", std::string(BONES));
    fuzzsupport::PutArchiveFile("Anims/Body/raise", std::string(CLIP));
    fuzzsupport::PutArchiveFile("Anims/Body/ragdoll.txt", std::string(RAGDOLL));
    fuzzsupport::PutArchiveFile("Anims/Body/_Masks/UpperBodyMask.txt",
                                std::string("SKELETON_MASK NAME \"UpperBodyMask\" JOINT \"Bip01 Spine2\" 1 "
                                            "JOINT \"Bip01 R Hand\" 0.5 END_OF_SKELETON_MASK"));
    // The files are in place before this point because Init and GetSkeletonType look them up. The
    // managers are not freed here, since g_type has to outlast every input.
    CSkeletonType::SetEngineSkeletonManager(new SkeletonManager());
    auto* system = new CAnimSystem();
    system->Init("Anims", "params.txt", false, new CAnimPhysSystem());
    // The path is relative to the "Anims" folder given to Init, so it means
    // Anims/Body/computed.txt.
    g_type = system->GetSkeletonTypeManager()->GetSkeletonType("Body/computed.txt", true);
}

FUZZ_HARNESS_PREPARE(Prepare)

// A humanoid with two layers, a masked overlay with a modifier, a fade and a physics request.
std::string GoldenHumanoid()
{
    CHumanoidSubject subject;
    if (subject.SetSkeletonType("Body/computed.txt", true) != 0)
        return {};
    subject.InitQueues(2);
    // Adds a "raise" request to queue q and returns the raw pointer, so the caller can still set
    // lift, mask or modifiers before the first Update.
    auto queue = [&subject](int q, uint32_t start, uint32_t length) {
        auto* r = new CAnimRequest();
        r->SetOwner(&subject);
        r->GetAnimation()->AddSubAnim(g_type->GetAnimCache()->GetAnimation("raise", nullptr, true), 0, 1, 0, 1, 1, 1,
                                      false, false, 0, 1);
        r->start = start;
        r->SetDuration(length);
        subject.GetQueue(q)->Add(r, false);
        return r;
    };
    // The base layer runs 100 to 700 and then 700 to 2700 without a gap; the overlay runs 650 to
    // 1150, across that change.
    queue(0, 100, 600);
    queue(0, 700, 2000)->lift = Vector3(0, 0, -5);
    CAnimRequest* overlay = queue(1, 650, 500);
    overlay->mask = g_type->FindMask("UpperBodyMask");
    overlay->blendToPrev = 100;
    auto modifier = std::make_unique<CRotAnimModifier>();
    modifier->maskName = "UpperBodyMask";
    overlay->AddModifier(std::move(modifier));
    subject.SetLookTarget(Vector3(10, 100, 120), 0.7f);
    // Time only moves forward: 300 lies in the first request, 700 is the change to the second, and
    // 720 lies just after it with the overlay still running.
    subject.Update(300, true, true);
    subject.Update(700, true, true);
    subject.Update(720, true, true);
    // A fall, then a blended recovery that is running when the state is written.
    subject.AddFallRequest(760, 900, false, false, 10);
    subject.AddRecoverRequest(900, 1500, 900, 1200);
    // 800 and 880 fall within the fall's 760 to 900; 920 and 960 come after the recovery's start
    // at 900 and before 1200.
    for (uint32_t t : {800u, 880u, 920u, 960u})
        subject.Update(t, true, true);
    MDSTextOutStream text(false);
    subject.WriteHumanoid(&text);
    return std::string(text.MemoryText(), text.MemoryTextLength());
}

} // namespace

static void WriteSeeds()
{
    // GoldenHumanoid takes its clip and mask from g_type, so the type has to be loaded first.
    Prepare();
    const std::string humanoid = GoldenHumanoid();
    fuzzsupport::WriteFile("humanoid.txt", humanoid);
    // The same without the humanoid's head and breathing groups.
    const size_t body = humanoid.find('\n') + 1;
    const size_t head = humanoid.find("  HEAD");
    const size_t end = humanoid.find("END_OF_HUMANOID");
    std::string subject = "SUBJECT\r\n";
    // If no humanoid could be built the text is empty: the searches find nothing, body wraps round
    // to 0, and subject.txt gets just its opening and closing lines.
    if (head != std::string::npos && end != std::string::npos)
        subject += humanoid.substr(body, head - body);
    subject += "END_OF_SUBJECT\r\n";
    fuzzsupport::WriteFile("subject.txt", subject);
    const size_t queue = humanoid.find("ANIM_QUEUE");
    const size_t queueEnd = humanoid.find("END_OF_ANIM_QUEUE");
    // Cuts out the first queue alone; 17 is the length of "END_OF_ANIM_QUEUE", which keeps the
    // closing keyword in the seed.
    if (queue != std::string::npos && queueEnd != std::string::npos)
        fuzzsupport::WriteFile("queue.txt", humanoid.substr(queue, queueEnd + 17 - queue));
    fuzzsupport::WriteFile("request.txt",
                           "REQUEST ADV_CUSTOM_ANIMATION MAX_SUBANIMS 2 SUBANIMS SUBANIM WEIGHT 1 ANIM_NAME \"raise\" "
                           "END_OF_SUBANIM END_OF_SUBANIMS END_OF_ADV_CUSTOM_ANIMATION START_ROTATION 0 0 0 1 "
                           "END_ROTATION 0 0 1 0 START_TIME 10 END_TIME 300 ROT_ANIM_MODIFIER REL_START 0.5 MASK \"NULL\" "
                           "END_OF_ROT_ANIM_MODIFIER END_OF_REQUEST\n");
    // The goal state's TIME 300 equals the end of the blend, while the request itself lasts until
    // 900.
    fuzzsupport::WriteFile("physrequest.txt",
                           "PHYS_REQUEST TYPE 9 START_TIME 10 END_TIME 900 BLEND_INFO DT 10 BEGIN_TIME 10 END_TIME 300 "
                           "BLEND_FUNCTION 0 END_OF_BLEND_INFO GOAL_STATE BEGIN_PHYS_ANIM_STATE_INFO POS "
                           "BEGIN_PHYS_ANIM_POS_INFO SO_VEC 1 2 3 OF_MAT 1 0 0 0 1 0 0 0 1 SCALE 2 "
                           "END_PHYS_ANIM_POS_INFO FRAME FRAME JOINTS 1 0 1 0 0 0 END_OF_JOINTS END_OF_FRAME TIME 300 "
                           "END_PHYS_ANIM_STATE_INFO END_OF_PHYS_REQUEST\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_type)
        return 0;
    olk::CAssertReturnScope returning;
    // The numbers are the case labels of the switch below, so the two have to change together.
    static KeywordTable table{{1, "SUBJECT"}, {2, "HUMANOID"}, {3, "ANIM_QUEUE"}, {4, "REQUEST"}, {5, "PHYS_REQUEST"}};
    TextLoader loader(data, size);
    loader.SetKeywordTable(table);
    const int kind = loader.ReadKeyword();
    // The keyword is only peeked at; each reader gets the block from its opening word.
    loader.PushBack();
    CHumanoidSubject subject;
    MDSTextOutStream out(false);
    switch (kind) {
    case 1:
    case 2: {
        const int result = kind == 1 ? subject.ReadState(&loader, true) : subject.ReadHumanoid(&loader, true);
        if (result == 0) {
            // Copied before the loop so that all three times count from what the read left, even
            // if Update changes the field. The sums are unsigned and wrap: from 4294967290, adding
            // 40 gives 34.
            const uint32_t last = subject.lastAssemblyTime;
            for (uint32_t t : {last, last + 40u, last + 3000u})
                subject.Update(t, true, true);
            if (subject.GetSkeletonType())
                kind == 1 ? subject.WriteState(&out) : subject.WriteHumanoid(&out);
        }
        break;
    }
    case 3: {
        // A lone queue needs a subject set up for it, with the type set before the queues are
        // made, as in GoldenHumanoid.
        if (subject.SetSkeletonType("Body/computed.txt", true) != 0)
            return 0;
        subject.InitQueues(1);
        if (subject.GetQueue(0)->Read(&loader) == 0) {
            subject.Update(500, true, true);
            subject.GetQueue(0)->Write(&out);
        }
        break;
    }
    case 4:
    case 5: {
        if (subject.SetSkeletonType("Body/computed.txt", true) != 0)
            return 0;
        // Declared after the subject, whose address it holds, so it is destroyed first.
        std::unique_ptr<CQueueRequest> request;
        if (kind == 4) {
            request = std::make_unique<CAnimRequest>();
            request->SetOwner(&subject);
        } else {
            // This kind takes its subject in the constructor, the other through SetOwner; both
            // have it before Read. Neither is put in a queue or assembled.
            request = std::make_unique<CPhysRequest>(&subject);
        }
        if (request->Read(&loader) == 0)
            request->Write(&out, true);
        break;
    }
    default:
        break;
    }
    return 0;
}
