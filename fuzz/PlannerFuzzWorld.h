/*
 * Prepare writes the text constants into the global archive, starts the animation system over
 * them, adds a sub-race row for each body and creates the units, leaving them in globals the
 * harnesses use. The order matters: archive files come before the system that loads them, and a
 * row comes before the unit built for it.
 */
#pragma once
// The animation world the planner harnesses share: the parameter list, a four-bone skeleton and
// a still clip under "Tactical/Anims/", and the units whose planners they drive.
#include "fuzz/FuzzSupport.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include <string>

namespace plannerfuzz {

// LEG is the parameter the generated type files use, both in DIFF_BY and to tell a folder's two
// clips apart; the other four are declared but get no values there.
inline const char* const PARAMS =
    "ANIM_PARAMS ANIM_PARAM NAME \"LEG\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM "
    "ANIM_PARAM NAME \"TYPE\" TYPE INT END_OF_ANIM_PARAM ANIM_PARAM NAME \"STEP_HEIGHT\" TYPE FLOAT END_OF_ANIM_PARAM "
    "ANIM_PARAM NAME \"STEP_LENGTH\" TYPE FLOAT END_OF_ANIM_PARAM ANIM_PARAM NAME \"WEAPON_TYPE\" TYPE INT "
    "END_OF_ANIM_PARAM END_OF_ANIM_PARAMS";

// A PIVOT is a 4x4 matrix written row by row with the offset in the fourth column: the right toe
// sits at (10, 0, 0), the left at (-10, 30, 0) and the head at (0, 0, 80).
inline const char* const BONES =
    "SKELETON \"Bip01\" EXPORT_VERSION 2 "
    "BONE \"Bip01\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE \"Bip01\" "
    "BONE \"Bip01 R Toe0\" PIVOT 1 0 0 10 0 1 0 0 0 0 1 0 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 R Toe0\" "
    "BONE \"Bip01 L Toe0\" PIVOT 1 0 0 -10 0 1 0 30 0 0 1 0 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 L Toe0\" "
    "BONE \"Bip01 Head\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 80 0 0 0 1 PARENT \"Bip01\" END_OF_BONE \"Bip01 Head\" "
    "END_OF_SKELETON";

// Despite its name the clip holds movement: the second of its two frames carries a TRANSLATION of
// 20 0 0. SKELETON repeats the name given in BONES.
inline const char* const CLIP =
    "ANIMATION NAME \"still\" SKELETON \"Bip01\" LENGTH 1000 FRAME_TIMES 2 0 1 FRAMES "
    "FRAME JOINTS 1 0 1 0 0 0 END_OF_JOINTS END_OF_FRAME FRAME TRANSLATION 20 0 0 JOINTS 1 0 1 0 0 0 "
    "END_OF_JOINTS END_OF_FRAME END_OF_FRAMES END_OF_ANIMATION";

// Prepare gives each entry an animation type. A humanoid folder that a harness expects to find
// must be listed here with the same spelling, trailing slash included.
inline const char* const FOLDERS[] = {"MoveWalkMil/", "MoveWalkCiv/", "MoveRun/", "MoveCrawl/", "StanceStandMil/",
                               "StanceProne/", "StanceKneel/", "ChangeStandToKneel/", "ChangeKneelToProne/",
                               "StanceStandMilCarry/", "StanceKneelCarry/", "TurnMil/", "FireTrans/", "FireAim/",
                               "FireShot/", "Throw/", "Melee/", "Operate/", "MoveLadder/", "StanceLadder/",
                               "StanceStandMilIdle/", "IdleLook/", "StandUp/", "LadderStartEndMoveFromUp/",
                               "LadderStartEndMoveFromDown/"};


// Null until Prepare runs, then kept for the whole process. A second call would allocate another
// set and append the rows again, so a caller that may come first checks g_human.
inline CStratUnit* g_unit = nullptr;
inline CHumanoidAnimSubject* g_human = nullptr;
inline CStratUnit* g_creatureUnit = nullptr;

// The animation system over an archive of our own: one humanoid type ("Body") and one creature
// type ("Creature") of the same four bones, every folder a planner asks for holding a still clip;
// a humanoid soldier (sub-race class 1) with its subject and a creature (class 13).
inline void Prepare()
{
    fuzzsupport::GlobalArchive()->ForceDir("Tactical/Anims/Body");
    fuzzsupport::PutArchiveFile("Tactical/Anims/AnimParams.txt", std::string(PARAMS));
    fuzzsupport::PutArchiveFile("Tactical/Anims/Body/bip01.vrl", std::string(BONES));
    fuzzsupport::PutArchiveFile("Tactical/Anims/Body/still", std::string(CLIP));
    std::string type = "HUMANOID_SKELETON_TYPE NAME \"Body\" VRLFILENAME \"bip01.vrl\" ANIM_TYPES ";
    // Both entries name the same clip and differ only in LEG, 0 and 1, so either foot has one in
    // each folder.
    for (const char* folder : FOLDERS)
        type += std::string("HUMANOID_ANIM_TYPE NAME \"") + folder +
                "\" DIFF_BY \"LEG\" ANIMS HUMANOID_ANIM_INFO NAME \"still\" PARAM \"LEG\" 0 END_OF_HUMANOID_ANIM_INFO "
                "HUMANOID_ANIM_INFO NAME \"still\" PARAM \"LEG\" 1 END_OF_HUMANOID_ANIM_INFO END_OF_ANIMS "
                "END_OF_HUMANOID_ANIM_TYPE ";
    fuzzsupport::PutArchiveFile("Tactical/Anims/Body/computed.txt", type + "END_OF_ANIM_TYPES END_OF_HUMANOID_SKELETON_TYPE");
    // Static because its address is handed to the skeleton type class and has to stay valid after
    // Prepare returns.
    static SkeletonManager skeletons;
    CSkeletonType::SetEngineSkeletonManager(&skeletons);
    g_animLoadOnDemand = true;
    auto* system = new CAnimSystem();
    system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr);
    CGameConfigDB::Create();
    CSubRaceRecord row;
    row.subraceClass = 1;
    row.skeleton = "Tactical/Anims/Body/computed.txt";
    row.humanoid = 1;
    g_GameConfigDB->subRaceTable.Records().push_back(row);
    // The second argument, 1, equals the subraceClass of the row just added; the creature pairs 13
    // with 13 in the same way.
    g_unit = new CStratUnit(1, 1, 0);
    g_human = new CHumanoidAnimSubject(g_unit, nullptr);

    // A creature of the same bones with every folder of a pose planner.
    fuzzsupport::GlobalArchive()->ForceDir("Tactical/Anims/Creature");
    fuzzsupport::PutArchiveFile("Tactical/Anims/Creature/bip01.vrl", std::string(BONES));
    fuzzsupport::PutArchiveFile("Tactical/Anims/Creature/still", std::string(CLIP));
    // The creature's type file uses the keywords without the HUMANOID_ prefix, and its row sets
    // humanoid to 0 to match.
    std::string creature = "SKELETON_TYPE NAME \"Creature\" VRLFILENAME \"bip01.vrl\" ANIM_TYPES ";
    for (const char* folder : {"Stance/", "Move/", "Turn/", "FireTrans/", "FireAim/", "FireShot/", "Attack/", "Idle/",
                               "Death/", "Equip/", "Ladder/", "LadderApproachExit/", "StandUp/"})
        creature += std::string("ANIM_TYPE NAME \"") + folder +
                    "\" DIFF_BY \"LEG\" ANIMS ANIM_INFO NAME \"still\" PARAM \"LEG\" 0 END_OF_ANIM_INFO "
                    "ANIM_INFO NAME \"still\" PARAM \"LEG\" 1 END_OF_ANIM_INFO END_OF_ANIMS END_OF_ANIM_TYPE ";
    fuzzsupport::PutArchiveFile("Tactical/Anims/Creature/computed.txt",
                                creature + "END_OF_ANIM_TYPES END_OF_SKELETON_TYPE");
    CSubRaceRecord creatureRow;
    creatureRow.subraceClass = 13;
    creatureRow.skeleton = "Tactical/Anims/Creature/computed.txt";
    creatureRow.humanoid = 0;
    g_GameConfigDB->subRaceTable.Records().push_back(creatureRow);
    g_creatureUnit = new CStratUnit(4, 13, 0);
}

}   // namespace plannerfuzz
