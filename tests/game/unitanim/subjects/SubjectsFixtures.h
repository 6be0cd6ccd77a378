#pragma once

// Fixtures of the animation-subject and planner tests: a scratch archive with a parameter list,
// a small "Bip01" humanoid whose left toe swings on a thigh so that a walk ends with the feet 60
// apart along both axes, a humanoid skeleton type with two-key clips in every folder a table
// column names (optionally without some), masks "UpperBodyMask", "UpperBodyMask2" and
// "ChapadlaMask", small creature, head and item types, and a configuration database with the
// sub-race and head rows that give strategic units their skeleton paths.

#include "game/unitanim/subjects/CAnimSubject.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "tests/animation/physics/PhysFixtures.h"
#include "tests/animation/velk/AnimTreeFixtures.h"
#include "tests/animation/velk/VelkTestSupport.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace subjtest {

inline constexpr int ROOT = 0, R_TOE = 1, L_THIGH = 2, L_TOE = 3, SPINE1 = 4, SPINE2 = 5, HEAD = 6;

inline const char* const PARAMS =
    "ANIM_PARAMS\n"
    "ANIM_PARAM NAME \"LEG\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"TYPE\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_DIRECTION\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP_DIRECTION\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_LENGTH\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP_LENGTH\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_WIDTH\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP_WIDTH\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_HEIGHT\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP_HEIGHT\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"ARMOR\" TYPE INT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"DAMAGE\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_TYPE\" TYPE INT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_MODE\" TYPE INT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STANCE\" TYPE INT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"LADDER_DIRECTION\" TYPE INT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_DIRECTION\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"WEAPON_HEIGHT\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"LOCATION\" TYPE INT END_OF_ANIM_PARAM\n"
    "END_OF_ANIM_PARAMS\n";

// Every folder of table column H, and the other names of columns R, W and V.
inline const std::vector<std::string>& HumanoidFolderNames()
{
    static const std::vector<std::string> names = {
        "MoveWalkMil/", "MoveRun/", "MoveCrawl/", "MoveWalkCiv/", "StanceStandMil/", "StanceStandCiv/",
        "StanceStandMilIdle/", "StanceStandCivIdle/", "IdleLook/", "StanceProne/", "StanceKneel/",
        "ChangeKneelToProne/", "ChangeStandToKneel/", "StanceStandMilCarry/", "StanceKneelCarry/",
        "StanceStandCivCarry/", "FireTrans/", "FireAim/", "FireShot/", "TurnMil/", "TurnCiv/", "MoveLadder/",
        "StanceLadder/", "LadderStartEndMoveFromUp/", "LadderStartEndMoveFromDown/", "EquipEquip/",
        "EquipReload/", "EquipPickStand/", "EquipPick/", "EquipSwap/", "Operate/", "Talk/", "StandUp/", "Throw/",
        "Melee/", "DuzazaAttack/", "Cutscenes/",
        // columns R, W, V
        "MoveWalk/", "StanceStand/", "StanceStandIdle/", "StanceStandCarry/", "Turn/"};
    return names;
}

// Bone order: 0 Bip01, 1 R Toe0 (at the root), 2 L Thigh (at the root), 3 L Toe0 (84.85 along +y of
// the thigh), 4 Spine1, 5 Spine2, 6 Head, 7 L Hand, 8 R Hand, 9 R Finger0.
inline std::string BoneFile(bool toes = true)
{
    const std::vector<velktest::FixtureBone> bones = {
        {"Bip01", nullptr, 0, 0, 0},           {"Bip01 R Toe0", "Bip01", 0, 0, 0},
        {"Bip01 L Thigh", "Bip01", 0, 0, 0},  {"Bip01 L Toe0", "Bip01 L Thigh", 0, 84.852814f, 0},
        {"Bip01 Spine1", "Bip01", 0, 0, 50},  {"Bip01 Spine2", "Bip01 Spine1", 0, 0, 60},
        {"Bip01 Head", "Bip01 Spine2", 0, 0, 80}, {"Bip01 L Hand", "Bip01 Spine2", -30, 0, 60},
        {"Bip01 R Hand", "Bip01 Spine2", 30, 0, 60}, {"Bip01 R Finger0", "Bip01 R Hand", 30, 10, 60}};
    std::string text = "SKELETON \"Bip01\"\nEXPORT_VERSION 2\n";
    for (const auto& bone : bones) {
        if (!toes && std::string(bone.name).find("Toe") != std::string::npos)
            continue;
        text += std::string("BONE \"") + bone.name + "\" PIVOT 1 0 0 " + std::to_string(bone.x) + " 0 1 0 " +
                std::to_string(bone.y) + " 0 0 1 " + std::to_string(bone.z) + " 0 0 0 1";
        if (bone.parent)
            text += std::string(" PARENT \"") + bone.parent + "\"";
        text += std::string(" END_OF_BONE \"") + bone.name + "\"\n";
    }
    return text + "END_OF_SKELETON\n";
}

// A type's folders, each with one entry per leg playing the named clip.
inline std::string AnimTypes(const char* kind, const char* info, const std::vector<std::string>& folders,
                             const std::set<std::string>& without)
{
    std::string text = "ANIM_TYPES\n";
    for (const std::string& folder : folders) {
        if (without.count(folder))
            continue;
        std::string clip = "still";
        if (folder.rfind("MoveWalk", 0) == 0 || folder == "MoveRun/")
            clip = "walk";
        else if (folder == "MoveCrawl/")
            clip = "crawl";
        text += std::string(kind) + " NAME \"" + folder + "\" DIFF_BY \"LEG\"" +
                (clip == "crawl" ? " USE_TRANSLATIONS TRUE" : "") + " ANIMS\n";
        for (int leg = 0; leg < 2; ++leg)
            text += std::string("  ") + info + " NAME \"" + clip + "\" PARAM \"LEG\" " + std::to_string(leg) +
                    " END_OF_" + info + "\n";
        text += std::string("END_OF_ANIMS END_OF_") + kind + "\n";
    }
    return text + "END_OF_ANIM_TYPES\n";
}

inline const char* const MASKS =
    "MASKS MASK \"UpperBodyMask\" MASK \"UpperBodyMask2\" MASK \"ChapadlaMask\" END_OF_MASKS\n";

// Four capsules along z on the root, the spines and the head: the ragdoll of the humanoid.
inline std::string RagdollBody()
{
    using namespace physfix;
    const std::string head = Joint("BALL_SOCKET", CapsuleBone("0 0 10", "0 0 20", "8", "4"),
                                   "ANIM_JOINT_INDEX " + std::to_string(HEAD) + " LOD 4", "0 0 30");
    const std::string chest = Joint("BALL_SOCKET", CapsuleBone("0 0 10", "0 0 20", "10", "10", head, 1),
                                    "ANIM_JOINT_INDEX " + std::to_string(SPINE2) + " LOD 2", "0 0 10");
    const std::string spine = Joint("BALL_SOCKET", CapsuleBone("0 0 5", "0 0 10", "9", "8", chest, 1),
                                    "ANIM_JOINT_INDEX " + std::to_string(SPINE1) + " LOD 1", "0 0 45");
    const std::string pelvis = Joint("SIX_DOF", CapsuleBone("0 0 25", "0 0 50", "12", "20", spine, 1),
                                     "ANIM_JOINT_INDEX 0");
    return "BEGIN_BODY NAME \"ragdoll4\" DOF 19 RADIUS 999 APPLICABLE_FORCES 189 IS_FREE BEGIN_BONE_TREE " +
           Root(pelvis) + " END_BONE_TREE END_BODY";
}

// The archive, the animation system and the skeleton manager of the subjects while they live.
struct SubjectsWorld
{
    // With a physics system the humanoid has a ragdoll.
    explicit SubjectsWorld(const std::set<std::string>& without = {}, CAnimPhysSystem* physics = nullptr)
    {
        data.Write("Tactical/Anims/AnimParams.txt", PARAMS);
        for (const char* folder : {"ZUNHumanoid", "Creature", "Head", "Gun"}) {
            const std::string base = std::string("Tactical/Anims/") + folder + "/";
            data.Write(base + "bip01.vrl", BoneFile());
            for (const char* mask : {"UpperBodyMask", "UpperBodyMask2", "ChapadlaMask"})
                data.Write(base + "_Masks/" + mask + ".txt",
                           std::string("SKELETON_MASK NAME \"") + mask +
                               "\" JOINT \"Bip01 Spine1\" 1 JOINT \"Bip01 Spine2\" 1 JOINT \"Bip01 Head\" 1 "
                               "END_OF_SKELETON_MASK\n");
            // The walk swings the left toe from (0, 84.85) to (60, 60); the crawl moves the body 40
            // along -x; "still" holds the rest pose.
            data.Write(base + "walk", velktest::ClipFile("walk", {{0.0f, 0, 0, 0, {{L_THIGH, 0.0f}}},
                                                                  {1.0f, 0, 0, 0, {{L_THIGH, -0.78539816f}}}}));
            data.Write(base + "crawl", velktest::ClipFile("crawl", {{0.0f, 0, 0, 0, {}}, {1.0f, -40, 0, 0, {}}}));
            data.Write(base + "still", velktest::StillClip("still"));
        }
        data.Write("Tactical/Anims/ZUNHumanoid/computed.txt",
                   std::string("HUMANOID_SKELETON_TYPE NAME \"ZUNHumanoid\" VRLFILENAME \"bip01.vrl\"\n") +
                       (physics ? "PHYSBODY_FILENAME \"ragdoll.txt\"\n" : "") + MASKS +
                       AnimTypes("HUMANOID_ANIM_TYPE", "HUMANOID_ANIM_INFO", HumanoidFolderNames(), without) +
                       "END_OF_HUMANOID_SKELETON_TYPE\n");
        if (physics)
            data.Write("Tactical/Anims/ZUNHumanoid/ragdoll.txt", RagdollBody());
        // The same humanoid without toes (a plain type: a humanoid type needs its toes).
        data.Write("Tactical/Anims/Toeless/bip01.vrl", BoneFile(false));
        for (const char* clip : {"walk", "crawl", "still"})
            data.Write(std::string("Tactical/Anims/Toeless/") + clip,
                       velktest::StillClip(clip));
        data.Write("Tactical/Anims/Toeless/computed.txt",
                   std::string("SKELETON_TYPE NAME \"Toeless\" VRLFILENAME \"bip01.vrl\"\n") +
                       AnimTypes("ANIM_TYPE", "ANIM_INFO", HumanoidFolderNames(), without) + "END_OF_SKELETON_TYPE\n");
        data.Write("Tactical/Anims/Creature/computed.txt",
                   std::string("SKELETON_TYPE NAME \"Creature\" VRLFILENAME \"bip01.vrl\"\n") + MASKS +
                       AnimTypes("ANIM_TYPE", "ANIM_INFO",
                                 {"Stance/", "Move/", "StanceCarry/", "FireTrans/", "FireAim/", "FireShot/", "Turn/",
                                  "Attack/", "Idle/", "Death/", "Equip/", "Ladder/", "LadderApproachExit/",
                                  "StandUp/"},
                                 without) +
                       "END_OF_SKELETON_TYPE\n");
        data.Write("Tactical/Anims/Head/computed.txt",
                   std::string("SKELETON_TYPE NAME \"Head\" VRLFILENAME \"bip01.vrl\"\n") +
                       AnimTypes("ANIM_TYPE", "ANIM_INFO", {"Speech/", "Acknowledgement/", "Idle/"}, without) +
                       "END_OF_SKELETON_TYPE\n");
        data.Write("Tactical/Anims/Gun/computed.txt",
                   std::string("SKELETON_TYPE NAME \"Gun\" VRLFILENAME \"bip01.vrl\"\n") +
                       AnimTypes("ANIM_TYPE", "ANIM_INFO", {"FireTrans/", "FireAim/", "FireShot/", "Fire/", "Activate/"},
                                 without) +
                       "END_OF_SKELETON_TYPE\n");
        system = std::make_unique<CAnimSystem>();
        system->Init("Tactical/Anims/", "AnimParams.txt", false, physics);
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        g_animLoadOnDemand = true;
    }
    ~SubjectsWorld()
    {
        system.reset();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        g_animLoadOnDemand = false;
    }

    velktest::ScratchData data;
    SkeletonManager skeletons;
    std::unique_ptr<CAnimSystem> system;
};

// A configuration database whose sub-race rows name the fixture's types.
struct UnitWorld
{
    UnitWorld()
    {
        // Sub-race kinds 1 (humanoid), 8 (a Wargot grunt), 2 and 10..31 (creatures).
        AddSubRace(1, "Tactical/Anims/ZUNHumanoid/computed.txt", true);
        AddSubRace(8, "Tactical/Anims/ZUNHumanoid/computed.txt", true);
        AddSubRace(2, "tactical\\ANIMS\\ZUNHumanoid/computed.txt", true);
        AddSubRace(3, "Tactical/Anims/Toeless/computed.txt", true);
        for (int kind = 9; kind <= 32; ++kind)
            AddSubRace(kind, "Tactical/Anims/Creature/computed.txt", false);
        CHeadRecord head;
        head.skeleton = "Tactical/Anims/Head/computed.txt";
        head.hasSkeleton = true;
        database.db().headTable.Records().push_back(head);
    }
    void AddSubRace(int kind, const char* skeleton, bool humanoid)
    {
        CSubRaceRecord& row = database.AddSubRace(kind, 100);
        row.skeleton = skeleton;
        row.humanoid = humanoid ? 1 : 0;
        row.head = humanoid ? 1 : 0;
    }
    void SetSkeleton(int kind, const char* skeleton)
    {
        for (CSubRaceRecord& row : database.db().subRaceTable.Records())
            if (row.subraceClass == kind)
                row.skeleton = skeleton;
    }
    // A unit of the race and sub-race kind with a normal step length of 75.
    std::unique_ptr<CStratUnit> MakeUnit(int race, int subRace)
    {
        auto unit = std::make_unique<CStratUnit>(race, subRace, 0);
        unit->character->normalStepLength = 75.0f;
        unit->headIndex = 0;
        return unit;
    }

    unittest::Database database;
};

// Reports while it lives are collected (and return) instead of ending the test.
struct ReportScope
{
    velktest::CollectedLog log;
    olk::CAssertReturnScope scope;
};

} // namespace subjtest
