#pragma once

// Fixtures of the subject tests: the synthetic "Bip01" humanoid with its two body masks, two-key
// arm clips, a humanoid skeleton type with a walking animation type, and helpers that queue
// requests playing a clip.

#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/clips/CAnimCache.h"
#include "tests/animation/velk/AnimTreeFixtures.h"

#include <cmath>
#include <memory>
#include <string>

namespace velktest {

inline constexpr int ROOT = 0, R_TOE = 1, L_LEG = 2, L_TOE = 3, SPINE1 = 4, SPINE2 = 5, HEAD = 6, L_HAND = 7,
                     R_HAND = 8, R_FINGER = 9;

inline const char* const SUBJECT_TYPE =
    "HUMANOID_SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\"\n"
    "MASKS MASK \"UpperBodyMask\" MASK \"UpperBodyRightHandGuardMask\" END_OF_MASKS ANIM_TYPES\n"
    "HUMANOID_ANIM_TYPE NAME \"Walk\" FLAG \"WALK\" ANIMS\n"
    "  HUMANOID_ANIM_INFO NAME \"walk\" PARAM \"LEG\" 0 END_OF_HUMANOID_ANIM_INFO\n"
    "END_OF_ANIMS END_OF_HUMANOID_ANIM_TYPE\n"
    "HUMANOID_ANIM_TYPE NAME \"Raise\" ANIMS\n"
    "  HUMANOID_ANIM_INFO NAME \"armup\" END_OF_HUMANOID_ANIM_INFO\n"
    "END_OF_ANIMS END_OF_HUMANOID_ANIM_TYPE\n"
    "END_OF_ANIM_TYPES END_OF_HUMANOID_SKELETON_TYPE\n";

// The "Bip01" humanoid's world with arm clips and both masks.
struct SubjectWorld
{
    SubjectWorld()
    {
        const std::string folder = "Tactical/Anims/ZUNWoman/";
        // Upper body: both spines, the head and the arms; the guard mask only the right hand, half.
        world.data.Write(folder + "_Masks/UpperBodyMask.txt",
                         "SKELETON_MASK NAME \"UpperBodyMask\" JOINT \"Bip01 Spine1\" 1 JOINT \"Bip01 Spine2\" 1 "
                         "JOINT \"Bip01 Head\" 1 JOINT \"Bip01 L Hand\" 1 JOINT \"Bip01 R Hand\" 1 "
                         "JOINT \"Bip01 R Finger0\" 1 END_OF_SKELETON_MASK\n");
        world.data.Write(folder + "_Masks/UpperBodyRightHandGuardMask.txt",
                         "SKELETON_MASK NAME \"UpperBodyRightHandGuardMask\" JOINT \"Bip01 R Hand\" 0.5 "
                         "END_OF_SKELETON_MASK\n");
        // Every clip lists the leg, the lower spine and the right hand, so that each one sets them all.
        auto clip = [&](const char* name, float leg, float spine, float hand0, float hand1) {
            world.data.Write(folder + name, ClipFile(name, {{0.0f, 0, 0, 0, {{L_LEG, leg}, {SPINE1, spine}, {R_HAND, hand0}}},
                                                            {1.0f, 0, 0, 0, {{L_LEG, leg}, {SPINE1, spine}, {R_HAND, hand1}}}}));
        };
        clip("armdown", 0.0f, 0.0f, 0.0f, 0.0f);
        clip("armup", 0.0f, 0.0f, 0.0f, 1.5f);
        clip("turned", 0.8f, 0.8f, 0.8f, 0.8f);   // the whole body turned
        type = world.Load("ZUNWoman/computed.txt", SUBJECT_TYPE);
        if (type && !type->IsPrepared())
            type->Prepare();
    }
    ~SubjectWorld()
    {
        if (type)
            world.system->GetSkeletonTypeManager()->Release(type);
    }

    AnimWorld world;
    CSkeletonType* type = nullptr;
};

// A request of the subject playing the cached clip from start for the duration.
inline CAnimRequest* ClipRequest(CSubject& subject, const char* clip, uint32_t start, uint32_t duration)
{
    auto* request = new CAnimRequest();
    request->SetOwner(&subject);
    CFileAnimation* animation = subject.GetSkeletonType()->GetAnimCache()->GetAnimation(clip, nullptr, true);
    EXPECT_NE(animation, nullptr) << clip;
    if (animation)
        request->GetAnimation()->AddSubAnim(animation, 0, 1, 0.0f, 1.0f, 1.0f, 1.0f, false, false, 0.0f, 1.0f);
    request->start = start;
    request->SetDuration(duration);
    return request;
}

inline CAnimRequest* Queue(CSubject& subject, int queue, const char* clip, uint32_t start, uint32_t duration)
{
    CAnimRequest* request = ClipRequest(subject, clip, start, duration);
    EXPECT_TRUE(subject.GetQueue(queue)->Add(request, false));
    return request;
}

inline float BoneTurn(const CSubject& subject, int bone)
{
    return AngleAboutZ(subject.GetPose()->GetBone(bone)->orientation);
}

inline float Length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

inline void ExpectMatrix(const Matrix4& a, const Matrix4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

} // namespace velktest
