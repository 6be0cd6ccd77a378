#pragma once

// Fixtures of the animation-tree and skeleton-type tests: a parameter list, a small "Bip01"
// humanoid bone file with masks, clips with known toe and finger positions, and a scratch archive
// with an animation system and a skeleton manager for the engine skeletons.

#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace velktest {

// Indices 0..: D (FLOAT NEAREST), I (FLOAT INTERPOLATION), M (INT MATCH), LEG (INT MATCH),
// STEP_DIRECTION, STEP_LENGTH, NEXT_STEP_LENGTH, STEP_WIDTH, NEXT_STEP_WIDTH, STEP_HEIGHT,
// NEXT_STEP_HEIGHT, HIT_DIRECTION, HIT_HEIGHT, HIT_TIME0, HIT_TIME40, HIT_TIME80 (all FLOAT, none).
inline const char* const TREE_PARAMS =
    "ANIM_PARAMS\n"
    "ANIM_PARAM NAME \"D\" TYPE FLOAT INTERPRETATION NEAREST END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"I\" TYPE FLOAT INTERPRETATION INTERPOLATION END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"M\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"LEG\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_DIRECTION\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_LENGTH\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP_LENGTH\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_WIDTH\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP_WIDTH\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP_HEIGHT\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP_HEIGHT\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"HIT_DIRECTION\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"HIT_HEIGHT\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"HIT_TIME0\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"HIT_TIME40\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"HIT_TIME80\" END_OF_ANIM_PARAM\n"
    "END_OF_ANIM_PARAMS\n";

struct FixtureBone
{
    const char* name;
    const char* parent;
    float x, y, z;
};

// Bone order: 0 Bip01, 1 R Toe0, 2 L Leg, 3 L Toe0, 4 Spine1, 5 Spine2, 6 Head, 7 L Hand, 8 R Hand,
// 9 R Finger0. The left toe hangs 35 in front of the leg, which stands at (-20, 5, 0).
inline const std::vector<FixtureBone>& HumanoidBones()
{
    static const std::vector<FixtureBone> bones = {
        {"Bip01", nullptr, 0, 0, 0},          {"Bip01 R Toe0", "Bip01", 0, 0, 0},
        {"Bip01 L Leg", "Bip01", -20, 5, 0},  {"Bip01 L Toe0", "Bip01 L Leg", -20, 40, 0},
        {"Bip01 Spine1", "Bip01", 0, 0, 50},  {"Bip01 Spine2", "Bip01 Spine1", 0, 0, 60},
        {"Bip01 Head", "Bip01 Spine2", 0, 0, 80}, {"Bip01 L Hand", "Bip01 Spine2", -30, 0, 60},
        {"Bip01 R Hand", "Bip01 Spine2", 30, 0, 60}, {"Bip01 R Finger0", "Bip01 R Hand", 30, 10, 60}};
    return bones;
}

inline std::string HumanoidBoneFile()
{
    std::string text = "SKELETON \"Bip01\"\nEXPORT_VERSION 2\n";
    for (const FixtureBone& bone : HumanoidBones()) {
        text += std::string("BONE \"") + bone.name + "\" PIVOT 1 0 0 " + std::to_string(bone.x) + " 0 1 0 " +
                std::to_string(bone.y) + " 0 0 1 " + std::to_string(bone.z) + " 0 0 0 1";
        if (bone.parent)
            text += std::string(" PARENT \"") + bone.parent + "\"";
        text += std::string(" END_OF_BONE \"") + bone.name + "\"\n";
    }
    return text + "END_OF_SKELETON\n";
}

struct KeyFrame
{
    float time;
    float tx, ty, tz;              // root translation
    std::vector<std::pair<int, float>> turns;   // joint, angle about z in radians
};

inline std::string ClipFile(const char* name, const std::vector<KeyFrame>& keys, int length = 1000)
{
    std::string text = std::string("ANIMATION NAME \"") + name + "\" SKELETON \"Bip01\" LENGTH " +
                       std::to_string(length) + " FRAME_TIMES " + std::to_string(keys.size());
    for (const KeyFrame& key : keys)
        text += " " + std::to_string(key.time);
    text += " FRAMES\n";
    for (const KeyFrame& key : keys) {
        text += "FRAME TRANSLATION " + std::to_string(key.tx) + " " + std::to_string(key.ty) + " " +
                std::to_string(key.tz) + " JOINTS " + std::to_string(key.turns.size() + 1) + " 0 1 0 0 0";
        for (const auto& [joint, angle] : key.turns) {
            const Quaternion q = AboutZ(angle);
            text += " " + std::to_string(joint) + " " + std::to_string(q.w) + " 0 0 " + std::to_string(q.z);
        }
        text += " END_OF_JOINTS END_OF_FRAME\n";
    }
    return text + "END_OF_FRAMES END_OF_ANIMATION\n";
}

// The left toe from (-20, -30, 0) at the start to (-20, 40, 0) at the end; the right toe stays at 0.
inline std::string WalkClip(const char* name = "walk")
{
    return ClipFile(name, {{0.0f, 0, 0, 0, {{2, 3.14159265f}}}, {1.0f, 0, 0, 0, {{2, 0.0f}}}});
}

// The whole body slides along -x so that the right finger, at (30, 10, 60) at rest, crosses the
// line x = 0 at half time.
inline std::string SwingClip(const char* name = "swing")
{
    return ClipFile(name, {{0.0f, 30, 0, 0, {}}, {0.5f, -30, 0, 0, {}}, {1.0f, -90, 0, 0, {}}});
}

inline std::string StillClip(const char* name)
{
    return ClipFile(name, {{0.0f, 0, 0, 0, {}}, {1.0f, 0, 0, 0, {}}});
}

// A scratch archive under "Tactical/Anims/" with the parameter list, the "Bip01" bone file of the
// "ZUNWoman" folder with its masks and clips; an animation system and a skeleton manager for the
// engine skeletons while it lives.
struct AnimWorld
{
    AnimWorld()
    {
        data.Write("Tactical/Anims/AnimParams.txt", TREE_PARAMS);
        const std::string folder = "Tactical/Anims/ZUNWoman/";
        data.Write(folder + "bip01.vrl", HumanoidBoneFile());
        data.Write(folder + "_Masks/UpperBodyMask.txt",
                   "SKELETON_MASK NAME \"UpperBodyMask\" JOINT \"Bip01 Spine1\" 1 JOINT \"Bip01 Head\" 1 "
                   "END_OF_SKELETON_MASK\n");
        data.Write(folder + "walk", WalkClip());
        data.Write(folder + "run", WalkClip("run"));
        data.Write(folder + "swing", SwingClip());
        data.Write(folder + "stand", StillClip("stand"));
        data.Write(folder + "sequence", "ANIM_SEQUENCE NAME x END_OF_ANIM_SEQUENCE\n");
        system = std::make_unique<CAnimSystem>();
        system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr);
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        g_animLoadOnDemand = true;
    }
    ~AnimWorld()
    {
        system.reset();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        g_animLoadOnDemand = false;
    }
    // A type read from a file of the folder; null when the registry refuses it.
    CSkeletonType* Load(const std::string& file, const std::string& text)
    {
        data.Write("Tactical/Anims/" + file, text);
        return system->GetSkeletonTypeManager()->GetSkeletonType(file.c_str(), true);
    }

    ScratchData data;
    SkeletonManager skeletons;
    std::unique_ptr<CAnimSystem> system;
};

} // namespace velktest
