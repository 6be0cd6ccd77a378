// Skeleton-type files with their masks and animation trees (plain and humanoid), read through the
// registry, prepared and written back; and packed animation data files read into a small tree,
// whose clips are then resolved and written again. A patch archive can carry both.
#include "fuzz/FuzzSupport.h"
#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include <cstring>
#include <memory>
#include <string>

// Splits inputs into two uses: a skeleton-type file or a packed animation data file. Prepare
// builds a small game folder in the global archive and loads a base type from it, which later
// supplies the clips and skeleton for packs. A type input is stored in the archive, fetched
// through the registry, exercised and released. A pack input is stored too, but is loaded into a
// tree freshly read from TREE, then resolved and written out. The archive, registry and globals
// outlive each run, so a run has to undo what it changes in them.
FUZZ_HARNESS_START()

namespace {

// D, I, LEG and the HIT names are the ones the trees below refer to, so this file must be loaded
// before them. Several entries leave out TYPE or INTERPRETATION, which exercises the defaults.
const char* const PARAMS =
    "ANIM_PARAMS\r\n"
    "ANIM_PARAM NAME \"D\" TYPE FLOAT INTERPRETATION NEAREST END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"I\" TYPE FLOAT INTERPRETATION INTERPOLATION END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"LEG\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"STEP_LENGTH\" TYPE FLOAT END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"HIT_DIRECTION\" END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"HIT_HEIGHT\" END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"HIT_TIME0\" END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"HIT_TIME40\" END_OF_ANIM_PARAM\r\n"
    "ANIM_PARAM NAME \"HIT_TIME80\" END_OF_ANIM_PARAM\r\n"
    "END_OF_ANIM_PARAMS\r\n";

const char* const BONES =
    "SKELETON \"Bip01\"\r\n"
    "BONE \"Bip01\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 40 0 0 0 1 END_OF_BONE \"Bip01\"\r\n"
    "BONE \"Bip01 L Toe0\" PIVOT 1 0 0 -10 0 1 0 0 0 0 1 0 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 L Toe0\"\r\n"
    "BONE \"Bip01 R Toe0\" PIVOT 1 0 0 10 0 1 0 0 0 0 1 0 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 R Toe0\"\r\n"
    "BONE \"Bip01 R Finger0\" PIVOT 1 0 0 20 0 1 0 0 0 0 1 60 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 R Finger0\"\r\n"
    "END_OF_SKELETON\r\n";

// Each frame turns a single joint, index 1, while the translation moves from 0 to 10 along the
// first axis over the clip's length of 1000.
const char* const CLIP =
    "ANIMATION NAME \"walk\" SKELETON \"Bip01\" LENGTH 1000 FRAME_TIMES 2 0 1 FRAMES\r\n"
    "FRAME TRANSLATION 0 0 0 JOINTS 1 1 0.7071 0 0 0.7071 END_OF_JOINTS END_OF_FRAME\r\n"
    "FRAME TRANSLATION 10 0 0 JOINTS 1 1 1 0 0 0 END_OF_JOINTS END_OF_FRAME\r\n"
    "END_OF_FRAMES END_OF_ANIMATION\r\n";

// Entries pick a clip by NAME or a single frame by FRAME; walk has two frames, so 0 and 1 are both
// in range. The nested type takes its frame set from the outer one through COPY_FRAME_SET.
const char* const TYPE =
    "HUMANOID_SKELETON_TYPE NAME \"F\" VRLFILENAME \"bip01.vrl\"\r\n"
    "MASKS MASK \"Upper\" END_OF_MASKS\r\n"
    "ANIM_TYPES\r\n"
    "HUMANOID_ANIM_TYPE NAME \"Walk/fast\" FLAG \"WALK\" FLAG \"ATTACK\" FRAME_SET \"walk\" DIFF_BY \"I\" ANIMS\r\n"
    "  HUMANOID_ANIM_INFO NAME \"walk\" PARAM \"I\" 0 PARAM \"LEG\" 1 PARAM \"HIT_DIRECTION\" 10 "
    "PARAM \"HIT_HEIGHT\" 50 END_OF_HUMANOID_ANIM_INFO\r\n"
    "  HUMANOID_ANIM_INFO FRAME 1 PARAM \"I\" 90 END_OF_HUMANOID_ANIM_INFO\r\n"
    "  HUMANOID_ANIM_TYPE NAME \"inner\" COPY_FRAME_SET MASK \"Upper\" ANIMS\r\n"
    "    HUMANOID_ANIM_INFO FRAME 0 PARAM \"I\" 180 END_OF_HUMANOID_ANIM_INFO\r\n"
    "  END_OF_ANIMS END_OF_HUMANOID_ANIM_TYPE\r\n"
    "END_OF_ANIMS END_OF_HUMANOID_ANIM_TYPE\r\n"
    "END_OF_ANIM_TYPES\r\n"
    "END_OF_HUMANOID_SKELETON_TYPE\r\n";

// Gives the pack something to be loaded into: named clips, a frame of a frame set and a nested
// type.
const char* const TREE =
    "ANIM_TYPE NAME \"pack\" FRAME_SET \"walk\" DIFF_BY \"D\" ANIMS\r\n"
    "  ANIM_INFO NAME \"a\" PARAM \"D\" 0 END_OF_ANIM_INFO\r\n"
    "  ANIM_INFO FRAME 0 PARAM \"D\" 5 END_OF_ANIM_INFO\r\n"
    "  ANIM_TYPE NAME \"n\" ANIMS ANIM_INFO NAME \"b\" END_OF_ANIM_INFO END_OF_ANIMS END_OF_ANIM_TYPE\r\n"
    "END_OF_ANIMS END_OF_ANIM_TYPE\r\n";

SkeletonManager* g_skeletons = nullptr;
CAnimSystem* g_system = nullptr;
// Null if base.txt could not be loaded; the runs check it before anything else.
CSkeletonType* g_packType = nullptr;

void Prepare()
{
    fuzzsupport::GlobalArchive()->ForceDir("Tactical/Anims/F/_Masks");
    fuzzsupport::PutArchiveFile("Tactical/Anims/AnimParams.txt", PARAMS);
    fuzzsupport::PutArchiveFile("Tactical/Anims/F/bip01.vrl", BONES);
    fuzzsupport::PutArchiveFile("Tactical/Anims/F/walk", CLIP);
    fuzzsupport::PutArchiveFile("Tactical/Anims/F/_Masks/Upper.txt",
                                "SKELETON_MASK NAME \"Upper\" JOINT \"Bip01 R Finger0\" 1 END_OF_SKELETON_MASK\r\n");
    fuzzsupport::PutArchiveFile("Tactical/Anims/F/base.txt", TYPE);
    // The skeleton manager is handed to CSkeletonType before any type is loaded, and the
    // parameters are read by Init before base.txt names them.
    g_skeletons = new SkeletonManager();
    CSkeletonType::SetEngineSkeletonManager(g_skeletons);
    g_system = new CAnimSystem();
    g_system->Init("Tactical/Anims/", "AnimParams.txt", true, nullptr);
    // Set before the base type is fetched; the pack path switches it off for its own load and puts
    // it back.
    g_animLoadOnDemand = true;
    g_packType = g_system->GetSkeletonTypeManager()->GetSkeletonType("F/base.txt", true);
    // Written packs stay in the scratch archive, not in the working directory.
    CStdAnimType::SetPackFileSystem(fuzzsupport::GlobalArchive());
}

void Exercise(CSkeletonType& type)
{
    type.Prepare();
    CAnimParamValues request;
    // With the seed type, 100 lies just past the outer entry at 90 and below the nested one at
    // 180, so the request matches no entry exactly.
    request.SetFloat(FindAnimParam("I"), 100.0f, CAnimParamValues::RUN_TIME, false);
    for (CAnimType* animType : type.GetAnimTypes()) {
        animType->AfterLoad();
        // Starts as null so that the delete below is harmless when no animation is built; a built
        // one belongs to this function.
        CCustomAnimation* built = nullptr;
        animType->BuildCustomAnimation(request, built, false);
        delete built;
        float value = 0.0f;
        animType->GetParamValue(request, 0, value, false);
        animType->ApplyMask(nullptr);
    }
    MDSTextOutStream out(false);
    type.Write(&out);
}

} // namespace

FUZZ_HARNESS_PREPARE(Prepare)

static void WriteSeeds()
{
    // The leading zero byte selects the type path. It is made with std::string(1, '\0') because a
    // zero inside a literal would end the C string.
    fuzzsupport::WriteFile("type.txt", std::string(1, '\0') + TYPE);
    // The leading byte 1 is odd and selects the pack path.
    fuzzsupport::WriteFile("pack.txt", std::string(1, '\1') +
                                           "FRAMESET_FILE \"walk\" " + CLIP + "FILE " + CLIP + "FILE_STUB FILE_STUB\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The size check comes first, as data[0] is read below.
    if (size < 1 || !g_packType)
        return 0;
    // A file as the game ships it (a text stream, a skeleton type, or a binary one, a pack) is
    // taken whole; anything else chooses by its first byte, which is not read.
    uint8_t mode;
    // The size is tested before memcmp so that a short input is not read past its end. The marker
    // stays in the data, being part of the file.
    if (size >= 6 && std::memcmp(data, "#!TXT#", 6) == 0) {
        mode = 0;
    } else if (size >= 6 && std::memcmp(data, "#!BIN#", 6) == 0) {
        mode = 1;
    } else {
        // Only the lowest bit counts: 0 and 72 give a type, 1 and 65 a pack. The remaining data
        // may be empty after this.
        mode = data[0] & 1;
        ++data;
        --size;
    }
    if (mode == 0) {
        fuzzsupport::PutArchiveFile("Tactical/Anims/F/type.txt", data, size);
        CSkeletonTypeManager* registry = g_system->GetSkeletonTypeManager();
        CSkeletonType* type = registry->GetSkeletonType("F/type.txt", true);
        if (type) {
            Exercise(*type);
            // Every run stores its bytes under the same name, so the type must not stay registered
            // when the next run asks for F/type.txt.
            registry->Release(type);   // the only reference: the type goes
        }
        return 0;
    }
    fuzzsupport::PutArchiveFile("Tactical/Anims/F/_AnimPacks/p.AnimPack", data, size);
    CAnimType root(g_packType, nullptr);
    TextLoader tree(TREE);
    static KeywordTable opening{{1, "ANIM_TYPE"}};
    tree.SetKeywordTable(opening);
    // The opening ANIM_TYPE is consumed here and Read takes the rest. Leaving at this point is
    // harmless to the next run, since the global flag has not been touched yet.
    if (tree.ReadKeyword() != 1 || root.Read(&tree) != 0)
        return 0;
    const bool onDemand = g_animLoadOnDemand;
    // Clips are to be loaded at once here rather than when first used. The old value is restored
    // on both outcomes of LoadDataFile, because later type runs share the flag.
    g_animLoadOnDemand = false;
    if (root.LoadDataFile("Tactical/Anims/F/_AnimPacks/p.AnimPack") == 0) {
        // Resolves the clips before WriteData, so the tree is written with its data loaded.
        root.LoadAll();
        MDSBinOutStream out;
        root.WriteData(&out);
    }
    g_animLoadOnDemand = onDemand;
    return 0;
}
