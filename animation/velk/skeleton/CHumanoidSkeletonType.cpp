/*
 * Adds leg and step handling to the generic skeleton types and animation tree: it shifts and turns
 * imported clips and measures step sizes from them. Loading the skeleton resolves fixed bone names
 * to indices. Tree nodes create their children by keyword, and an entry poses the type's shared
 * work skeleton after loading to derive its step parameters. A separate set compares two frames
 * joint by joint and averages their twist about z.
 */
#include "animation/velk/skeleton/CHumanoidSkeletonType.h"

#include "animation/velk/clips/AnimTreeKeywords.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace animtree;

namespace StepParam {
int LEG = -1;
int STEP_DIRECTION = -1;
int NEXT_STEP_DIRECTION = -1;
int STEP_LENGTH = -1;
int NEXT_STEP_LENGTH = -1;
int STEP_WIDTH = -1;
int NEXT_STEP_WIDTH = -1;
int STEP_HEIGHT = -1;
int NEXT_STEP_HEIGHT = -1;

void LookUp()
{
    LEG = FindAnimParam("LEG");
    STEP_DIRECTION = FindAnimParam("STEP_DIRECTION");
    NEXT_STEP_DIRECTION = FindAnimParam("NEXT_STEP_DIRECTION");
    STEP_LENGTH = FindAnimParam("STEP_LENGTH");
    NEXT_STEP_LENGTH = FindAnimParam("NEXT_STEP_LENGTH");
    STEP_WIDTH = FindAnimParam("STEP_WIDTH");
    NEXT_STEP_WIDTH = FindAnimParam("NEXT_STEP_WIDTH");
    STEP_HEIGHT = FindAnimParam("STEP_HEIGHT");
    NEXT_STEP_HEIGHT = FindAnimParam("NEXT_STEP_HEIGHT");
}
} // namespace StepParam

CSkeletonType* MakeHumanoidSkeletonType()
{
    return new (std::nothrow) CHumanoidSkeletonType();
}

namespace {

// The position in this list is the slot in m_bones, so the order must match what reads the slots.
constexpr const char* BONE_NAMES[CHumanoidSkeletonType::BONE_SLOTS] = {
    "Bip01 L Toe0", "Bip01 R Toe0", "Bip01 R Finger0", "Bip01 L Hand"};

constexpr float HALF_TURN = 3.14159f;
constexpr float FULL_TURN = 6.28319f;

Vector3 TranslationOf(const Matrix4& m)
{
    return Vector3(m.m[12], m.m[13], m.m[14]);
}

// Counter-clockwise seen from +z: (0, 1) turned by 90 degrees becomes (-1, 0). The height is
// untouched.
Vector3 TurnedAboutZ(const Vector3& v, float degrees)
{
    const float a = degrees * 0.01745328f;
    const float c = std::cos(a), s = std::sin(a);
    return Vector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

} // namespace

// ---- skeleton type ----------------------------------------------------------------------------

CHumanoidSkeletonType::CHumanoidSkeletonType()
{
    StepParam::LookUp();
}

CHumanoidSkeletonType::~CHumanoidSkeletonType() = default;

int CHumanoidSkeletonType::LoadSkeleton(const char* path, const char* jointFile)
{
    const int result = CSkeletonType::LoadSkeleton(path, jointFile);
    if (result != 0)
        return result;
    // The search needs the skeleton that the base class has just loaded. A name that is not found
    // leaves -1 in its slot and loading still succeeds, so users of a slot must check it.
    for (int i = 0; i < BONE_SLOTS; ++i)
        m_bones[i] = m_skeleton->FindBone(BONE_NAMES[i]);
    return 0;
}

CAnimType* CHumanoidSkeletonType::CreateAnimType(Loader* loader)
{
    loader->SetKeywordTable(Table());
    if (loader->ReadKeyword() == K_HUMANOID_ANIM_TYPE)
        return new CHumanoidAnimType(this, nullptr);
    loader->PushBack();
    return CSkeletonType::CreateAnimType(loader);
}

int CHumanoidSkeletonType::Read(Loader* loader)
{
    return ReadTypeBlock(loader, K_END_OF_HUMANOID_SKELETON_TYPE);
}

int CHumanoidSkeletonType::Write(MDSOutStream* out)
{
    return WriteTypeBlock(out, K_HUMANOID_SKELETON_TYPE, K_END_OF_HUMANOID_SKELETON_TYPE);
}

// ---- animation types --------------------------------------------------------------------------

int CHumanoidAnimType::Read(Loader* loader)
{
    lowerBounds.Clear();
    upperBounds.Clear();
    return ReadBlock(loader, K_END_OF_HUMANOID_ANIM_TYPE);
}

int CHumanoidAnimType::Write(MDSOutStream* out)
{
    return WriteBlock(out, K_HUMANOID_ANIM_TYPE, K_END_OF_HUMANOID_ANIM_TYPE);
}

CAnimTreeItem* CHumanoidAnimType::CreateChild(Loader* loader)
{
    loader->SetKeywordTable(Table());
    switch (loader->ReadKeyword()) {
    case K_HUMANOID_ANIM_INFO:
        return new CHumanoidAnimInfo(this);
    case K_HUMANOID_ANIM_TYPE:
        return new CHumanoidAnimType(skeletonType, this);
    default:
        loader->PushBack();
        return nullptr;
    }
}

int CHumanoidAnimType::GetStandingToe() const
{
    const auto* type = dynamic_cast<const CHumanoidSkeletonType*>(skeletonType);
    if (!type)
        return -1;
    const int leg = StepParam::LEG >= 0 ? lowerBounds.GetInt(StepParam::LEG, false) : 1;
    return type->StandingToe(leg);
}

void CHumanoidAnimType::GetImportCorrection(const char*, const CAnimSkeleton&, int frameCount,
                                            std::vector<Matrix4>& boneMatrices, Matrix4& correction) const
{
    const int toe = GetStandingToe();
    // Matrices lie bone after bone, each with its run of frames: with 10 frames, bone 2 at frame 4
    // is entry 24. No frames counts as no bones, which also avoids dividing by zero.
    const int boneCount = frameCount > 0 ? static_cast<int>(boneMatrices.size()) / frameCount : 0;
    auto at = [&](int bone, int frame) -> Matrix4& {
        return boneMatrices[static_cast<size_t>(bone) * frameCount + static_cast<size_t>(frame)];
    };
    // Without the standing toe (or frames) the toe-based corrections are left out.
    const bool haveToe = toe >= 0 && toe < boneCount && frameCount > 0;
    const uint8_t* kinds = flags.kinds;
    // The kinds are tried in this order and the first match decides. Walks and runs are shifted as
    // a whole, so the standing toe starts at the origin and the motion that follows is kept.
    if (kinds[MK_WALK] || kinds[MK_RUN]) {
        if (haveToe) {
            const Vector3 p = TranslationOf(at(toe, 0));
            correction.MakeTranslation(-p.x, -p.y, -p.z);
        }
    } else if (kinds[MK_STANCE]) {
        if (haveToe) {
            for (int f = 0; f < frameCount; ++f) {
                // Read before the inner loop, which moves the toe's own matrix too. Shifting frame
                // by frame pins the toe to the origin throughout a stance.
                const Vector3 p = TranslationOf(at(toe, f));
                Matrix4 shift;
                shift.MakeTranslation(-p.x, -p.y, -p.z);
                for (int b = 0; b < boneCount; ++b)
                    at(b, f).PostMultiply(shift);
            }
        }
    } else if (kinds[MK_CLIMB]) {
        const std::string& root = FindRoot()->name;
        if (root == "Climb/twohand-endstep") {
            if (haveToe)
                correction.MakeTranslation(0.0f, 0.0f, -TranslationOf(at(toe, frameCount - 1)).z);
        } else if (root == "Climb/jump-pullup") {
            correction.MakeTranslation(0.0f, 0.0f, -346.0f);
        }
    } else if (kinds[MK_CRAWL]) {
        if (boneCount > 0 && frameCount > 0) {
            const Vector3 p = TranslationOf(at(0, 0));
            correction.MakeTranslation(-p.x, -p.y, -p.z);
        }
    }
    Matrix4 turn;
    turn.MakeRotation(HALF_TURN, Vector3(0, 0, 1));
    // Applied to every kind, including those that got no shift; there the turn is multiplied onto
    // what the caller passed in, so correction must arrive as a valid matrix.
    correction.PostMultiply(turn);
}

// ---- entries -----------------------------------------------------------------------------------

int CHumanoidAnimInfo::Read(Loader* loader)
{
    params.Clear();
    return ReadBlock(loader, K_END_OF_HUMANOID_ANIM_INFO);
}

int CHumanoidAnimInfo::Write(MDSOutStream* out)
{
    return WriteBlock(out, K_HUMANOID_ANIM_INFO, K_END_OF_HUMANOID_ANIM_INFO);
}

int CHumanoidAnimInfo::AfterLoad()
{
    CAnimInfo::AfterLoad();
    ComputeStepParams();
    return 0;
}

// Measures steps by posing the clip at its start and end and comparing toe positions. Missing
// flags, clip, skeleton or toes leave the parameters as they were.
void CHumanoidAnimInfo::ComputeStepParams()
{
    const SMotionFlags* kinds = GetFlags();
    auto* type = dynamic_cast<CHumanoidSkeletonType*>(GetSkeletonType());
    if (!kinds || !type)
        return;
    const bool walk = kinds->kinds[MK_WALK], run = kinds->kinds[MK_RUN];
    const bool stance = kinds->kinds[MK_STANCE] || kinds->kinds[MK_IDLESTANCE];
    if (!walk && !run && !stance)
        return;
    CAnimBase* clip = PeekAnimation();
    CAnimSkeleton* work = type->GetWorkSkeleton();
    if (!clip || !work)
        return;
    const int leg = StepParam::LEG >= 0 ? params.GetInt(StepParam::LEG, false) : 0;
    const int moving = type->MovingToe(leg);
    const int standing = type->StandingToe(leg);
    // A missing toe bone leaves the step unmeasured.
    if (moving < 0 || standing < 0 || moving >= work->GetBoneCount() || standing >= work->GetBoneCount())
        return;

    auto poseAt = [&](float t) {
        // Clears the placement left by earlier use, so that it does not enter the measurement.
        // Sample must run before its frame is applied, and UpdatePose last, since positionOf reads
        // the world matrices.
        work->position = Vector3(0, 0, 0);
        work->rootOffset = Vector3(0, 0, 0);
        work->angle = 0.0f;
        work->heading = 0.0f;
        work->orientation = Quaternion(0, 0, 0, 1);
        clip->Sample(t, nullptr);
        if (clip->currentFrame)
            work->ApplyFrame(*clip->currentFrame);
        work->UpdatePose(true, true);
    };
    auto positionOf = [&](int bone) {
        return TranslationOf(work->GetBone(bone)->worldMatrix);
    };
    auto store = [this](int index, float value) {
        if (index >= 0)
            params.SetFloat(index, value, CAnimParamValues::DERIVED, false);
    };
    const bool hasDirection = StepParam::STEP_DIRECTION >= 0 && params.GetFlag(StepParam::STEP_DIRECTION) != 0;
    const float direction = hasDirection ? params.GetFloat(StepParam::STEP_DIRECTION, false) : 0.0f;

    // Both poses share one skeleton, so the start positions are copied out before the second call
    // overwrites them.
    poseAt(0.0f);
    const Vector3 s = positionOf(standing);
    const Vector3 m0 = positionOf(moving);
    poseAt(1.0f);
    const Vector3 m1 = positionOf(moving);
    // Both offsets are taken from the standing toe at the start. With s = (1, 0, 0), m0 = (-1, -4,
    // 0) and m1 = (-1, 5, 0), a is (-2, -4, 0) and b is (-2, 5, 0), so a walk without direction
    // stores length -4 and next length 5.
    Vector3 a(m0.x - s.x, m0.y - s.y, m0.z - s.z);
    Vector3 b(m1.x - s.x, m1.y - s.y, m1.z - s.z);
    auto storeSteps = [&store](const Vector3& step, const Vector3& next) {
        store(StepParam::STEP_LENGTH, step.y);
        store(StepParam::STEP_WIDTH, step.x);
        store(StepParam::STEP_HEIGHT, step.z);
        store(StepParam::NEXT_STEP_LENGTH, next.y);
        store(StepParam::NEXT_STEP_WIDTH, next.x);
        store(StepParam::NEXT_STEP_HEIGHT, next.z);
    };
    if (walk)
        storeSteps(hasDirection ? TurnedAboutZ(a, direction) : a, hasDirection ? TurnedAboutZ(b, direction) : b);
    if (run) {
        const Vector3 tb = hasDirection ? TurnedAboutZ(b, direction) : b;
        // A run derives its first step from the second by mirroring y and z: b = (-2, 5, 0) gives
        // lengths -5 and 5.
        storeSteps(Vector3(tb.x, -tb.y, -tb.z), tb);
    }
    // The three tests are not exclusive: with several kinds set, the later one overwrites the
    // earlier values.
    if (stance)
        storeSteps(a, a);
}

// ---- joint twist set --------------------------------------------------------------------------

Quaternion CJointTwistSet::RotationIn(const CFrame* frame, int joint)
{
    if (!frame)
        return Quaternion(0, 0, 0, 1);
    for (int i = 0; i < frame->GetJointCount(); ++i)
        if (frame->Joint(i).jointIndex == joint)
            return frame->Joint(i).rotation;
    return Quaternion(0, 0, 0, 1);
}

void CJointTwistSet::AddJoint(int jointIndex)
{
    // A failed bone lookup of -1 can be passed straight in. A joint added twice counts twice in
    // the averages.
    if (jointIndex < 0)
        return;
    Item item;
    item.joint = jointIndex;
    item.a = RotationIn(m_frameA, jointIndex);
    item.b = RotationIn(m_frameB, jointIndex);
    m_items.push_back(item);
    m_dirty = true;
}

void CJointTwistSet::SetFrameA(const CFrame* frame)
{
    // Rotations are copied, so later edits to the frame need another call here. The pointer is
    // kept for AddJoint and must remain valid as long as joints are added.
    m_frameA = frame;
    for (Item& item : m_items)
        item.a = RotationIn(frame, item.joint);
    m_dirty = true;
}

void CJointTwistSet::SetFrameB(const CFrame* frame)
{
    m_frameB = frame;
    for (Item& item : m_items)
        item.b = RotationIn(frame, item.joint);
    m_dirty = true;
}

void CJointTwistSet::Compute()
{
    m_dirty = false;
    if (m_items.empty()) {
        m_averageAngle = 0.0f;
        m_averageDeviation = 0.0f;
        return;
    }
    // Angles a full turn apart mean the same twist, so each is brought within half a turn of the
    // one before. 3.0 followed by -3.0 becomes 3.0 and 3.28319, averaging about 3.14 rather than
    // 0. The first joint is compared with 0, and the order of adding matters.
    float previous = 0.0f, angleSum = 0.0f, deviationSum = 0.0f;
    for (Item& item : m_items) {
        float angle = 0.0f, deviation = 0.0f;
        item.a.GetTwistZ(item.b, angle, deviation);
        while (angle > previous + HALF_TURN)
            angle -= FULL_TURN;
        while (angle < previous - HALF_TURN)
            angle += FULL_TURN;
        item.angle = angle;
        item.deviation = deviation;
        previous = angle;
        angleSum += angle;
        deviationSum += deviation;
    }
    m_averageAngle = angleSum / static_cast<float>(m_items.size());
    m_averageDeviation = deviationSum / static_cast<float>(m_items.size());
}

float CJointTwistSet::GetAverageAngle()
{
    // Computed on demand: changes merely set the flag, and one Compute serves both averages.
    if (m_dirty)
        Compute();
    return m_averageAngle;
}

float CJointTwistSet::GetAverageDeviation()
{
    if (m_dirty)
        Compute();
    return m_averageDeviation;
}
