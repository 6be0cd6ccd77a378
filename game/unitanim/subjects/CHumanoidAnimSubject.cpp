/*
 * Binds a CHumanoidSubject to a unit and works out where its feet go. Binding resolves the unit's
 * skeleton type, fills m_folders with the animation types for its race, then samples walk, run,
 * crawl and stance poses to fill the step table, the stance offsets and the side legs. The step
 * geometry queries only read those tables, so binding has to come first, and a new skeleton type
 * or unit needs a new binding. Foot steps are made in two stages: the factory puts a step at the
 * unit's position, and placing it afterwards moves it to the foot's own position.
 */
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/SubjectMath.h"

#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CHumanoidSkeletonType.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/TactUtils.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>

namespace {

using subjectmath::RAD_PER_DEG;

// The same shortened pi that HeadingToRadians and FoldRadians use as the end of their range.
constexpr float HALF_TURN = 3.14159f;

// The folder names of each table column: H (most humanoids), R (Reticulans), W (Wargot grunts),
// V (other Wargots), in slot order; null where the column has none.
struct FolderRow
{
    const char* h;
    const char* r;
    const char* w;
    const char* v;
};
constexpr FolderRow FOLDER_TABLE[] = {
    {"MoveWalkMil/", "MoveWalk/", "MoveWalk/", "MoveWalk/"},
    {"MoveRun/", "MoveWalk/", "MoveWalk/", nullptr},
    {"MoveCrawl/", nullptr, nullptr, nullptr},
    {"MoveWalkCiv/", "MoveWalk/", "MoveWalk/", "MoveWalk/"},
    {"StanceStandMil/", "StanceStand/", "StanceStand/", "StanceStand/"},
    {"StanceStandCiv/", "StanceStand/", "StanceStand/", "StanceStand/"},
    {"StanceStandMilIdle/", "StanceStandIdle/", "StanceStandIdle/", "StanceStandIdle/"},
    {"StanceStandCivIdle/", "StanceStandIdle/", "StanceStandIdle/", "StanceStandIdle/"},
    {"IdleLook/", nullptr, nullptr, nullptr},
    {"StanceProne/", nullptr, nullptr, nullptr},
    {"StanceKneel/", nullptr, nullptr, nullptr},
    {"ChangeKneelToProne/", nullptr, nullptr, nullptr},
    {"ChangeStandToKneel/", nullptr, nullptr, nullptr},
    {"StanceStandMilCarry/", "StanceStandCarry/", nullptr, nullptr},
    {"StanceKneelCarry/", nullptr, nullptr, nullptr},
    {"StanceStandCivCarry/", "StanceStandCarry/", nullptr, nullptr},
    {"FireTrans/", "FireTrans/", "FireTrans/", "FireTrans/"},
    {"FireAim/", "FireAim/", "FireAim/", "FireAim/"},
    {"FireShot/", "FireShot/", "FireShot/", "FireShot/"},
    {"TurnMil/", "Turn/", "Turn/", "Turn/"},
    {"TurnCiv/", "Turn/", "Turn/", nullptr},
    {"MoveLadder/", nullptr, nullptr, nullptr},
    {"StanceLadder/", nullptr, nullptr, nullptr},
    {"LadderStartEndMoveFromUp/", nullptr, nullptr, nullptr},
    {"LadderStartEndMoveFromDown/", nullptr, nullptr, nullptr},
    {"EquipEquip/", "EquipEquip/", nullptr, nullptr},
    {"EquipReload/", "EquipReload/", "EquipReload/", nullptr},
    {"EquipPickStand/", nullptr, nullptr, nullptr},
    {"EquipPick/", "EquipPick/", "EquipPick/", nullptr},
    {"EquipSwap/", nullptr, nullptr, nullptr},
    {"Operate/", nullptr, nullptr, nullptr},
    {"Talk/", nullptr, "Talk/", nullptr},
    {"StandUp/", "StandUp/", "StandUp/", "StandUp/"},
    {"Throw/", nullptr, nullptr, nullptr},
    {"Melee/", nullptr, nullptr, nullptr},
    {"DuzazaAttack/", nullptr, nullptr, nullptr},
    {"Cutscenes/", nullptr, nullptr, nullptr},
};
// Checks the number of rows, not their order: FillFolders uses the slot number as the row index,
// so two swapped rows would compile and hand out the wrong folders.
static_assert(sizeof(FOLDER_TABLE) / sizeof(FOLDER_TABLE[0]) == CHumanoidAnimSubject::INTERACTION);

Vector3 Add(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
Vector3 Scaled(const Vector3& v, float s)
{
    return Vector3(v.x * s, v.y * s, v.z * s);
}
// v turned about +z by the angle in degrees.
Vector3 TurnedDeg(const Vector3& v, float degrees)
{
    // Positive angles turn +x towards +y: (30, 0, 0) turned by 90 becomes (0, 30, 0). The height
    // is kept, and the angle needs no folding first.
    const float a = degrees * RAD_PER_DEG;
    const float c = std::cos(a), s = std::sin(a);
    return Vector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}
float FoldDegrees(float d)
{
    // One remainder step is enough for a value of any size: 270 gives -90 and 725 gives 5. Both
    // ends stay as they are, so 180 and -180 are both possible results. NaN and infinity give 0.
    if (!std::isfinite(d))
        return 0.0f;
    if (d > 180.0f || d < -180.0f) {
        d = std::fmod(d, 360.0f);
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
    }
    return d;
}
// Where a move style takes the motion against the facing.
float MotionAngle(float heading, int moveStyle)
{
    // The sum is not folded: heading 350 with style 2 gives 440. Styles other than 2, 4 and 6 move
    // along the heading.
    switch (moveStyle) {
    case 2: return heading + 90.0f;
    case 4: return heading + 180.0f;
    case 6: return heading - 90.0f;
    default: return heading;
    }
}

} // namespace

using namespace subjectmath;

// ---- parameters

void SetAnimParamInt(CAnimParamValues& values, int index, int value)
{
    // A negative index is skipped, so callers can pass the indices of SubjectParams on without
    // testing each one.
    if (index >= 0)
        values.SetInt(index, value, CAnimParamValues::RUN_TIME, false);
}

void SetAnimParamFloat(CAnimParamValues& values, int index, float value)
{
    if (index >= 0)
        values.SetFloat(index, value, CAnimParamValues::RUN_TIME, false);
}

const SubjectParams& SubjectParams::Get()
{
    // One shared object, looked up again when the parameter list has a new version. The reference
    // stays valid, but the indices behind it can change on a later call, so fetch them through
    // Get() instead of keeping copies. As the cached version starts at 0, a list that still
    // reports version 0 gets the default values of p.
    static SubjectParams p;
    static uint32_t version = 0;
    if (version == GetAnimParamsVersion())
        return p;
    version = GetAnimParamsVersion();
    p.LEG = FindAnimParam("LEG");
    p.STEP_HEIGHT = FindAnimParam("STEP_HEIGHT");
    p.STEP_LENGTH = FindAnimParam("STEP_LENGTH");
    p.NEXT_STEP_LENGTH = FindAnimParam("NEXT_STEP_LENGTH");
    p.STEP_WIDTH = FindAnimParam("STEP_WIDTH");
    p.NEXT_STEP_WIDTH = FindAnimParam("NEXT_STEP_WIDTH");
    p.STEP_DIRECTION = FindAnimParam("STEP_DIRECTION");
    p.NEXT_STEP_DIRECTION = FindAnimParam("NEXT_STEP_DIRECTION");
    p.ARMOR = FindAnimParam("ARMOR");
    p.DAMAGE = FindAnimParam("DAMAGE");
    p.WEAPON_TYPE = FindAnimParam("WEAPON_TYPE");
    p.WEAPON_MODE = FindAnimParam("WEAPON_MODE");
    p.STANCE = FindAnimParam("STANCE");
    p.TYPE = FindAnimParam("TYPE");
    p.LADDER_DIRECTION = FindAnimParam("LADDER_DIRECTION");
    return p;
}

float DirectionToAngle(int direction)
{
    // A direction outside 0 to 7 gives 0, which is also the angle of direction 4, so the result
    // alone cannot tell the two apart.
    if (direction < 0 || direction > 7)
        return 0.0f;
    // Directions count against the angle: 4 gives 0, 2 gives 90 and 0 gives 180. Direction 5 would
    // give -45 and is lifted to 315, so the result lies in [0, 315].
    const int degrees = (4 - direction) * 45;
    return static_cast<float>(degrees < 0 ? degrees + 360 : degrees);
}

// ---- construction and binding

CHumanoidAnimSubject::CHumanoidAnimSubject() : CUnitAnimSubject(nullptr, nullptr)
{
    // Foot steps carry their leg in the LEG parameter of the list as it is now, whatever body
    // type was read last.
    StepParam::LookUp();
    m_humanoid = new CHumanoidSubject();
    m_subject = m_humanoid;
}

CHumanoidAnimSubject::CHumanoidAnimSubject(CStratUnit* unit, CAnimPlanner* planner) : CUnitAnimSubject(unit, planner)
{
    StepParam::LookUp();
    m_humanoid = new CHumanoidSubject();
    m_subject = m_humanoid;
    // Has to follow the creation of m_humanoid, because InitFromUnit returns early without one.
    // Inside a constructor the virtual call reaches this class's version, even when a further
    // derived object is being built.
    InitFromUnit(unit);
    m_humanoid->InitQueues(2);
    m_humanoid->breathing = false;
}

CHumanoidAnimSubject::~CHumanoidAnimSubject()
{
    // The monitor goes while the CHumanoidSubject still exists. m_subject and m_humanoid point to
    // the same object, so it is deleted once and both are cleared before the base destructors run.
    m_impactMonitor.reset();
    delete m_humanoid;
    m_humanoid = nullptr;
    m_subject = nullptr;
    m_headBone = -1;
}

void CHumanoidAnimSubject::ClearBinding()
{
    // Drops what BindToType took from the skeleton type. The unit and the measured step and stance
    // tables are not touched here; MeasureSteps overwrites them at the next binding.
    m_upperMask2 = nullptr;
    m_headBone = -1;
    std::fill(std::begin(m_folders), std::end(m_folders), nullptr);
}

void CHumanoidAnimSubject::RecreateSubject()
{
    // Pointers taken from GetSubject() before this call dangle afterwards. The new subject gets no
    // skeleton type and no InitQueues call here, while m_unit is kept, so InitFromUnit(GetUnit())
    // can bind it again.
    delete m_humanoid;
    m_humanoid = new CHumanoidSubject();
    m_subject = m_humanoid;
    ClearBinding();
    m_impactMonitor.reset();
}

void CHumanoidAnimSubject::InitFromUnit(CStratUnit* unit)
{
    // The unit is stored before any check, so a null unit is taken over too. Each early return
    // below comes before BindToType and leaves the folders, the mask and the head bone as they
    // were.
    m_unit = unit;
    if (!m_humanoid || !unit)
        return;
    olk::CAString path;
    if (!unit->GetSkeletonName(path))
        return;
    std::string name;
    // A path such as "Tactical/Anims/Body" yields the type name "Body"; a path without that prefix
    // ends the binding here.
    if (!SkeletonTypeNameFromPath(path.c_str(), name))
        return;
    m_humanoid->SetSkeletonType(name.c_str(), true);
    if (!m_humanoid->GetSkeletonType()) {
        OLK_REPORT("Cannot find skeleton type \"%s\"!\n", name.c_str());
        return;
    }
    BindToType();
}

void CHumanoidAnimSubject::RebindToUnit(CStratUnit* unit)
{
    m_unit = unit;
    // Keeps the skeleton type the subject already has, whatever skeleton the new unit names. With
    // a null unit FillFolders leaves every folder null, and the measurement falls back to its
    // fixed lengths.
    if (m_humanoid && m_humanoid->GetSkeletonType())
        BindToType();
}

void CHumanoidAnimSubject::BindToType()
{
    // Callers make sure that the subject and its skeleton type exist. The folders must be filled
    // before the measurement, which samples the animation types found in them. Style 1 is measured
    // only when both its walk and its stand folder were found.
    CSkeletonType* type = m_humanoid->GetSkeletonType();
    type->Prepare();
    m_upperMask2 = type->FindMask("UpperBodyMask2");
    m_headBone = type->GetSkeleton() ? type->GetSkeleton()->FindBone("Bip01 Head") : -1;
    FillFolders();
    RebuildImpactMonitor();
    MeasureSteps(0);
    if (m_folders[WALK_CIV] && m_folders[STAND_CIV])
        MeasureSteps(1);
}

int CHumanoidAnimSubject::RaceKind() const
{
    return UnitRaceKind(m_unit);
}

void CHumanoidAnimSubject::FillFolders()
{
    // Cleared first, so that without a unit or type, or with a race outside 1 to 10 or equal to 9,
    // all folders are null. Slots from INTERACTION on stay null in any case.
    std::fill(std::begin(m_folders), std::end(m_folders), nullptr);
    CSkeletonType* type = m_humanoid ? m_humanoid->GetSkeletonType() : nullptr;
    if (!m_unit || !type)
        return;
    const int race = RaceKind();
    if (race < 1 || race > 10 || race == 9)
        return;
    for (int slot = 0; slot < INTERACTION; ++slot) {
        const FolderRow& row = FOLDER_TABLE[slot];
        const char* name = row.h;
        // Race 5 is split by subrace: in the second table row subrace 8 gets "MoveWalk/", while
        // the others get null and so have no run folder. Race 7 takes the r column and the
        // remaining races the h column.
        if (race == 5)
            name = UnitSubraceKind(m_unit) == 8 ? row.w : row.v;
        else if (race == 7)
            name = row.r;
        m_folders[slot] = name ? type->FindAnimType(name) : nullptr;
    }
}

int CHumanoidAnimSubject::FootBone(int leg) const
{
    const CSkeletonType* type = m_humanoid ? m_humanoid->GetSkeletonType() : nullptr;
    const CAnimSkeleton* skeleton = type ? type->GetSkeleton() : nullptr;
    if (!skeleton)
        return -1;
    // Leg 1 is the right foot; any other value counts as the left one.
    return skeleton->FindBone(leg == 1 ? "Bip01 R Toe0" : "Bip01 L Toe0");
}

int CHumanoidAnimSubject::StyleOf(const CAnimType* folder) const
{
    // The null test keeps a missing folder from matching an empty slot. For race 7 the first and
    // fourth table rows both say "MoveWalk/", so both slots hold the result of the same lookup,
    // which then counts as style 1; MeasureSteps(1) has measured that folder as well.
    return folder && (folder == m_folders[WALK_CIV] || folder == m_folders[STAND_CIV]) ? 1 : 0;
}

float CHumanoidAnimSubject::GetStepTableEntry(int leg, int row, int style) const
{
    // Tolerant of bad input: a leg other than 1 reads leg 0, a row outside the table gives 0, and
    // only the lowest bit of the style counts.
    if (leg != 1)
        leg = 0;
    if (row < 0 || row >= ROWS)
        return 0.0f;
    return m_stepTable[leg][row][style & 1];
}

// ---- step measurement

CAnimBase* CHumanoidAnimSubject::Build(CAnimType* folder, const CAnimParamValues& values)
{
    // The caller owns the result; MeasureStep and MeasureStance hold it in a unique_ptr. It is
    // null without a folder or a subject, or when the choice is refused.
    if (!folder || !m_humanoid)
        return nullptr;
    // The scaled copy in a scratch set that keeps its storage from call to call; the choice reads
    // it only while it builds.
    static thread_local CAnimParamValues scaled;
    scaled.CopyFrom(values);
    // Scaling changes the copy only, so the caller's values stay unscaled and can be passed in
    // again without being scaled twice.
    m_humanoid->ScaleParams(scaled);
    return ChooseAnimation(folder, scaled, 2);
}

float CHumanoidAnimSubject::MeasureStep(CAnimType* folder, int leg, float angle)
{
    // Asks for an animation with the extreme lengths -70 and 70 in the given direction and
    // measures how far apart its feet really get. MeasureSteps has checked the subject and its
    // type beforehand. Returns 0 when no animation or work skeleton is available.
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    SetAnimParamFloat(values, p.STEP_LENGTH, -70.0f);
    SetAnimParamFloat(values, p.NEXT_STEP_LENGTH, 70.0f);
    SetAnimParamFloat(values, p.STEP_WIDTH, 0.0f);
    SetAnimParamFloat(values, p.NEXT_STEP_WIDTH, 0.0f);
    SetAnimParamFloat(values, p.STEP_HEIGHT, 0.0f);
    SetAnimParamFloat(values, p.STEP_DIRECTION, angle);
    SetAnimParamFloat(values, p.NEXT_STEP_DIRECTION, angle);
    SetAnimParamInt(values, p.LEG, leg);
    SetAnimParamInt(values, p.ARMOR, 0);
    std::unique_ptr<CAnimBase> animation(Build(folder, values));
    CAnimSkeleton* work = m_humanoid->GetSkeletonType()->GetWorkSkeleton();
    if (!animation || !work)
        return 0.0f;
    animation->Sample(1.0f, nullptr);
    // The work skeleton belongs to the type, not to this subject, and may still carry the
    // placement of an earlier use. Resetting offset, heading, angle and position makes the bone
    // positions below relative to the origin.
    work->rootOffset = Vector3(0, 0, 0);
    work->heading = 0.0f;
    work->SetAngle(0.0f);
    // The clip's own root translation stays: the crawl is measured by it.
    work->position = Vector3(0, 0, 0);
    if (animation->currentFrame)
        work->ApplyFrame(*animation->currentFrame);
    // A crawl is measured by the travel of the root, not by the gap between the toes: a root at x
    // = -38 gives a length of 38.
    if (folder == m_folders[CRAWL]) {
        Vector3 root(0, 0, 0);
        work->GetBonePosition(0, root, true);
        return -root.x;
    }
    Vector3 f(0, 0, 0), g(0, 0, 0);
    work->GetBonePosition(FootBone(leg), f, true);
    work->GetBonePosition(FootBone(OtherLeg(leg)), g, true);
    // The toes are compared along x for forward and backward steps and along y for sideways ones:
    // toes at x = 35 and x = -30 give 65. The exact comparison works because MeasureSteps passes
    // these angles as literals.
    return angle == 0.0f || angle == 180.0f ? std::fabs(f.x - g.x) : std::fabs(f.y - g.y);
}

void CHumanoidAnimSubject::MeasureStance(int style)
{
    style &= 1;
    // Zeroed first, so that a style without a stand folder, animation or work skeleton ends with
    // feet at the unit's position and side leg 0.
    m_stanceOffsets[0][style] = m_stanceOffsets[1][style] = Vector3(0, 0, 0);
    m_sideLeg[style] = 0;
    CAnimType* folder = m_folders[style == 1 ? STAND_CIV : STAND_MIL];
    if (!folder)
        return;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    SetAnimParamInt(values, p.LEG, 0);
    SetAnimParamFloat(values, p.STEP_HEIGHT, 0.0f);
    std::unique_ptr<CAnimBase> animation(Build(folder, values));
    CAnimSkeleton* work = m_humanoid->GetSkeletonType()->GetWorkSkeleton();
    if (!animation || !work)
        return;
    animation->Sample(0.0f, nullptr);
    work->rootOffset = Vector3(0, 0, 0);
    work->heading = 0.0f;
    // Posed half a turn round, unlike in MeasureStep. ComputeFootPosition turns the offsets by the
    // motion angle alone, so the half turn has to be contained in them already.
    work->SetAngle(HALF_TURN);
    work->position = Vector3(0, 0, 0);
    if (animation->currentFrame)
        work->ApplyFrame(*animation->currentFrame);
    Vector3 f0(0, 0, 0), f1(0, 0, 0);
    work->GetBonePosition(FootBone(0), f0, true);
    work->GetBonePosition(FootBone(1), f1, true);
    // Offsets are taken from the midpoint of the toes, so the two are opposite: toes at y = 10 and
    // y = -8 have their middle at 1 and give 9 and -9. The side leg is the one with the larger y,
    // here leg 0; equal values give leg 1.
    const Vector3 m = Scaled(Add(f0, f1), 0.5f);
    m_stanceOffsets[0][style] = Sub(f0, m);
    m_stanceOffsets[1][style] = Sub(f1, m);
    m_sideLeg[style] = m_stanceOffsets[1][style].y < m_stanceOffsets[0][style].y ? 0 : 1;
}

void CHumanoidAnimSubject::MeasureSteps(int style)
{
    style &= 1;
    if (!m_humanoid || !m_humanoid->GetSkeletonType())
        return;
    // Run and crawl are measured for both styles from the same folders, because GetStepLength
    // picks the style column from the folder it is given, even when it reads the run or crawl row.
    CAnimType* walk = m_folders[style == 1 ? WALK_CIV : WALK_MIL];
    CAnimType* run = m_folders[RUN];
    CAnimType* crawl = m_folders[CRAWL];
    for (int leg = 0; leg < 2; ++leg) {
        float (&rows)[ROWS][2] = m_stepTable[leg];
        if (walk) {
            rows[ROW_FORWARD][style] = MeasureStep(walk, leg, 0.0f);
            rows[ROW_BACKWARD][style] = MeasureStep(walk, leg, 180.0f);
            rows[ROW_SIDE_270][style] = MeasureStep(walk, leg, 270.0f);
            rows[ROW_SIDE_90][style] = MeasureStep(walk, leg, 90.0f);
        } else {
            // Without a walk folder the walk rows get a fixed 25. The loop relies on these rows
            // being consecutive, from ROW_FORWARD to ROW_SIDE_90.
            for (int row = ROW_FORWARD; row <= ROW_SIDE_90; ++row)
                rows[row][style] = 25.0f;
        }
        // The child count is tested as well, so a folder that exists but is empty also takes the
        // fixed length: 25 for the run, 40 for the crawl.
        rows[ROW_RUN][style] = run && run->GetChildCount() > 0 ? MeasureStep(run, leg, 0.0f) : 25.0f;
        rows[ROW_CRAWL][style] = crawl && crawl->GetChildCount() > 0 ? MeasureStep(crawl, leg, 0.0f) : 40.0f;
    }
    MeasureStance(style);
}

// ---- pose queries

void CHumanoidAnimSubject::Reset()
{
    CAnimSubject::Reset();
    if (!m_humanoid)
        return;
    // The look state sits in CHumanoidSubject, which the base class holds only as a CSubject, so
    // it is put back here. The look speed returns to 0.03, not to 0.
    m_humanoid->firstInit = true;
    m_humanoid->lookElevation = m_humanoid->lookDirection = 0.0f;
    m_humanoid->lastLookTime = 0;
    m_humanoid->lookTarget = Vector3(0, 0, 0);
    m_humanoid->lookWeight = 0.0f;
    m_humanoid->restElevation = m_humanoid->restDirection = 0.0f;
    m_humanoid->lookSpeed = 0.03f;
}

void CHumanoidAnimSubject::GetReferenceMatrix(Matrix4& out) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose)
        return;
    const float* r = pose->rootMatrix.m;
    // Determinant of the 3x3 part of the root matrix. The negated comparison below also catches
    // NaN. A uniform scale of 0.04 gives 0.000064 and falls back to the identity; 0.05 gives
    // 0.000125 and is inverted.
    const float det = r[0] * (r[5] * r[10] - r[6] * r[9]) - r[4] * (r[1] * r[10] - r[2] * r[9]) +
                      r[8] * (r[1] * r[6] - r[2] * r[5]);
    if (!(std::fabs(det) >= 0.0001f) || pose->rootMatrix.GetAffineInverse(out) != 0)
        out = MATRIX4_IDENTITY;
    Vector3 root(0, 0, 0), f0(0, 0, 0), f1(0, 0, 0);
    pose->GetBoneModelPosition(0, root, false);
    float z = 0.0f;
    const int a = FootBone(0), b = FootBone(1);
    if (a >= 0 && b >= 0 && a < pose->GetBoneCount() && b < pose->GetBoneCount()) {
        pose->GetBoneModelPosition(a, f0, false);
        pose->GetBoneModelPosition(b, f1, false);
        z = std::min(f0.z, f1.z);
    }
    // Replaces the translation of the inverse, or of the identity, by the root's model position,
    // at 5 above the lower toe: toes at 2 and 3.5 give 7. Without usable toe bones the height is
    // 5.
    out.SetTranslation(root.x, root.y, z + 5.0f);
}

void CHumanoidAnimSubject::GetHeadPosition(Vector3& out) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    // Leaves out unchanged when there is no pose or head bone, so callers should set it
    // beforehand. The index comes from the type's skeleton and is therefore checked against the
    // bone count of the pose.
    if (m_headBone < 0 || !pose || m_headBone >= pose->GetBoneCount())
        return;
    pose->GetBonePosition(m_headBone, out, false);
}

void CHumanoidAnimSubject::GetFootPosition(Vector3& out) const
{
    // The root position is the fallback; with both toes known, only its height is replaced, by
    // that of the lower toe.
    GetRootPosition(out);
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    const int a = FootBone(0), b = FootBone(1);
    if (!pose || a < 0 || b < 0 || a >= pose->GetBoneCount() || b >= pose->GetBoneCount())
        return;
    Vector3 f0, f1;
    pose->GetBonePosition(a, f0, false);
    pose->GetBonePosition(b, f1, false);
    out.z = std::min(f0.z, f1.z);
}

// ---- step geometry

float CHumanoidAnimSubject::GetStepLength(const CAnimType* folder, int leg, int moveStyle, int gait, int posture) const
{
    // The first match wins: a run ignores move style and posture, then a crawl by gait or posture,
    // and only gait 1 tells the move styles apart. Gait 3 with style 4 reads the forward row, as
    // does gait 2 without a run folder unless posture 2 selects the crawl.
    int row = ROW_FORWARD;
    if (gait == 2 && m_folders[RUN])
        row = ROW_RUN;
    else if ((gait == 4 || posture == 2) && m_folders[CRAWL])
        row = ROW_CRAWL;
    else if (gait == 1)
        row = moveStyle == 2 ? ROW_SIDE_90 : moveStyle == 4 ? ROW_BACKWARD : moveStyle == 6 ? ROW_SIDE_270 : ROW_FORWARD;
    return GetStepTableEntry(leg, row, StyleOf(folder));
}

float CHumanoidAnimSubject::SignedHalfStep(const CAnimType* folder, int leg, int moveStyle, int gait, int posture) const
{
    const float h = GetStepLength(folder, leg, moveStyle, gait, posture) * 0.5f;
    // A crawl has no leading or trailing foot here: both legs get the same positive half.
    if (gait == 4 || posture == 2)
        return h;
    const int side = m_sideLeg[StyleOf(folder)];
    // The sign says on which side of the unit the foot lands. With a length of 60 and style 0, leg
    // 0 gets 30 and leg 1 gets -30; style 4 swaps them. Sideways the measured side leg decides,
    // and style 6 mirrors style 2.
    switch (moveStyle) {
    case 0: return leg == 0 ? h : leg == 1 ? -h : h;
    case 4: return leg == 0 ? -h : leg == 1 ? h : h;
    case 2: return leg == side ? -h : h;
    case 6: return leg == side ? h : -h;
    default: return h;
    }
}

float CHumanoidAnimSubject::LateralOffset(const CAnimType* folder, int leg, float angleA, int styleA, int gaitA,
                                          float angleB, int styleB, int gaitB) const
{
    if (gaitA == 4)
        return 0.0f;
    const float hA = SignedHalfStep(folder, leg, styleA, gaitA, 0);
    const float hB = SignedHalfStep(folder, leg, styleB, gaitB, 0);
    // Equal angles give 90 and opposite ones -90, where the cosine below becomes 0; everything
    // within one degree of that returns 0 instead of a huge quotient.
    const float o = FoldDegrees(90.0f - (angleA - angleB));
    if (std::fabs(std::fabs(o) - 90.0f) < 1.0f)
        return 0.0f;
    const float r = o * RAD_PER_DEG;
    // With both halves 30, a turn from 90 to 0 gives o = 0 and an offset of 30; a turn from 45 to
    // 0 gives o = 45 and 42.4 - 30 = 12.4.
    return hB / std::cos(r) - hA * std::tan(r);
}

float CHumanoidAnimSubject::LateralOffsetByDirection(const CAnimType* folder, int leg, int dirA, int styleA,
                                                     int gaitA, int dirB, int styleB, int gaitB) const
{
    const float a = dirA < 0 ? 0.0f : DirectionToAngle(dirA);
    // A negative next direction means no turn: both angles are then equal and the offset is 0.
    const float b = dirB < 0 ? a : DirectionToAngle(dirB);
    return LateralOffset(folder, leg, a, styleA, gaitA, b, styleB, gaitB);
}

float CHumanoidAnimSubject::LateralOffsetForStep(const FootStep& step, int nextDir, int nextStyle, int nextGait) const
{
    return LateralOffsetByDirection(step.aT, Leg(step), step.uDir, step.mSty, step.mS, nextDir, nextStyle, nextGait);
}

CHumanoidAnimSubject::StepParams CHumanoidAnimSubject::GetStepParams(int leg, int gait, int speedLevel, int moveStyle,
                                                                     float factor) const
{
    StepParams out;
    if (!m_unit)
        return out;
    float base = UnitNormalStepLength(m_unit);
    // A run or crawl without its folder becomes gait 1 before the switch, so its length and speed
    // follow that gait too.
    if ((gait == 2 && !m_folders[RUN]) || (gait == 4 && !m_folders[CRAWL]))
        gait = 1;
    float lengthFactor = 1.0f;
    switch (gait) {
    case 1:
        out.folder = m_folders[WALK_CIV];
        lengthFactor = speedLevel != 0 ? 0.85f : 0.7f;
        break;
    case 2:
        out.folder = speedLevel == 0 ? m_folders[WALK_MIL] : m_folders[RUN];
        lengthFactor = speedLevel == 0 ? 0.85f : speedLevel == 1 ? 1.6f : 1.9f;
        break;
    case 3:
        out.folder = m_folders[WALK_MIL];
        lengthFactor = speedLevel != 0 ? 1.0f : 0.75f;
        break;
    case 4:
        out.folder = m_folders[CRAWL];
        // Replaces the unit's own step length, so a crawl step is 30 times the factor for every
        // unit.
        base = 30.0f;
        break;
    default:
        out.folder = m_folders[WALK_MIL];
        break;
    }
    if (!out.folder)
        out.folder = m_folders[WALK_MIL];
    float length = lengthFactor * base * factor;
    const int side = m_sideLeg[StyleOf(out.folder)];
    // Sideways one leg takes a short, quick step and the other a long, slow one. From a length of
    // 75 the first gets 12 (12.5 truncated) at 1.3 times the speed, the second 56 (56.25
    // truncated) at 0.7 times.
    if ((moveStyle == 6 && leg == side) || (moveStyle == 2 && leg != side)) {
        length = std::trunc(length * 0.16666667f);
        out.speed *= 1.3f;
    } else if (moveStyle == 2 || moveStyle == 6) {
        out.speed *= 0.7f;
        length = std::trunc(length * 0.75f);
    }
    // Keeps the length at 2 or more, also for a zero or negative factor and for a non-finite
    // result.
    out.length = length < 2.0f || !std::isfinite(length) ? 2.0f : length;
    return out;
}

Vector3 CHumanoidAnimSubject::ComputeFootPosition(const CAnimType* folder, int leg, const Vector3& unitPos,
                                                  float heading, int moveStyle, int gait, int posture, bool ladder,
                                                  bool useLateral, float nextHeading, int nextMoveStyle) const
{
    const float h = SignedHalfStep(folder, leg, moveStyle, gait, posture);
    const float motion = MotionAngle(heading, moveStyle);
    // A moving, climbing or prone foot lies half a step along the heading: from (100, 100, 0) with
    // heading 90 and a half step of 30 it lands at (100, 130, 0). The lateral shift is added only
    // for a moving foot whose heading or move style changes next.
    if (gait != 0 || ladder || posture == 2) {
        const Vector3 v = TurnedDeg(Vector3(h, 0, 0), heading);
        if (gait != 0 && useLateral && (heading != nextHeading || moveStyle != nextMoveStyle)) {
            const float w = LateralOffset(folder, leg, heading, moveStyle, gait, nextHeading, nextMoveStyle, gait);
            return Add(Add(unitPos, v), Scaled(TurnedDeg(Vector3(0, -1, 0), heading), w));
        }
        return Add(unitPos, v);
    }
    const int foot = leg == 1 ? 1 : 0;
    // A standing foot uses the measured stance instead, turned by the motion angle, so here the
    // move style counts as well.
    return Add(unitPos, TurnedDeg(m_stanceOffsets[foot][StyleOf(folder)], motion));
}

// ---- foot-step factory

std::unique_ptr<FootStep> CHumanoidAnimSubject::CreateFootStep(CAnimType* folder, const Vector3& unitPos, int leg,
                                                               uint32_t time, uint32_t length, float heading,
                                                               int moveStyle, int gait, int posture,
                                                               const SFieldId& field) const
{
    auto step = std::make_unique<FootStep>();
    CHumanoidSubject::SetLeg(*step, leg);
    // All positions start at the unit's position; PlaceFootStep later moves pos and pPos to the
    // foot and needs uPos unchanged.
    step->uPos = step->pos = step->pPos = unitPos;
    step->aT = folder;
    const float motion = MotionAngle(heading, moveStyle);
    step->bRot = HeadingToRadians(motion);
    step->pDir = step->nDir = moveStyle;
    step->lift = Vector3(0, 0, 0);
    step->time = time;
    step->lng = length;
    step->rrS = 0.0f;
    step->rrE = 1.0f;
    step->field = field;
    step->mSty = moveStyle;
    step->mS = gait;
    step->sS = posture;
    // Stores the direction of motion, with the move style included, not the heading passed in.
    // bRot follows the motion as well.
    step->uDir = AngleToDirection8(motion);
    const SubjectParams& p = SubjectParams::Get();
    SetAnimParamInt(step->params, p.ARMOR, 0);
    SetAnimParamFloat(step->params, p.DAMAGE, 0.0f);
    return step;
}

std::unique_ptr<FootStep> CHumanoidAnimSubject::CreateFootStepByDirection(CAnimType* folder, const Vector3& unitPos,
                                                                          int leg, uint32_t time, uint32_t length,
                                                                          int direction, int moveStyle, int gait,
                                                                          int posture, const SFieldId& field) const
{
    return CreateFootStep(folder, unitPos, leg, time, length, DirectionToAngle(direction), moveStyle, gait, posture,
                          field);
}

void CHumanoidAnimSubject::PlaceFootStep(FootStep& step, float heading, bool useLateral, float nextHeading,
                                         int nextMoveStyle) const
{
    // Computed from uPos, which is not changed, so a step can be placed again with another next
    // heading without the shifts adding up. The heading is meant without the move style, as in
    // CreateFootStep.
    step.pos = step.pPos = ComputeFootPosition(step.aT, Leg(step), step.uPos, heading, step.mSty, step.mS, step.sS,
                                               step.ladderInfo != 0, useLateral, nextHeading, nextMoveStyle);
}

void CHumanoidAnimSubject::PlaceFootStepByDirection(FootStep& step, int direction, bool useLateral,
                                                    int nextDirection, int nextMoveStyle) const
{
    // Unlike in LateralOffsetByDirection, a negative next direction becomes angle 0 here and not
    // "no turn", so pass useLateral as false when there is no next direction.
    PlaceFootStep(step, DirectionToAngle(direction), useLateral, DirectionToAngle(nextDirection), nextMoveStyle);
}
