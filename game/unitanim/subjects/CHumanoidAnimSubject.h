#pragma once

// The animation subject of every humanoid unit (soldiers, civilians, humanoid aliens). It owns a
// CHumanoidSubject with two queues: queue 0 carries whole-body requests (stances, steps, turns,
// stance changes), queue 1 upper-body requests (carrying, aiming, equipment actions) masked to
// the upper body. It knows which animation types (folders) the body has, by the race of the unit's
// character; how long a step is for a leg, a direction of motion and a gait, measured once on the
// walking animations; where a foot lands; how foot steps are made and placed; and how each kind of
// movement or stance change becomes one request. Builders whose folder is missing, whose steps are
// missing or whose choice is refused add nothing and leave nothing behind. Headings in degrees are
// plan headings (0 towards +y, clockwise); rotations of requests are radians. Main thread only.

#include "game/unitanim/subjects/CAnimSubject.h"

class CHumanoidSubject;
class CSkeletonMask;

class CHumanoidAnimSubject : public CUnitAnimSubject
{
public:
    enum Folder {
        WALK_MIL, RUN, CRAWL, WALK_CIV, STAND_MIL, STAND_CIV, IDLE_STANCE_MIL, IDLE_STANCE_CIV, IDLE_LOOK, PRONE,
        KNEEL, KNEEL_TO_PRONE, STAND_TO_KNEEL, CARRY_MIL, CARRY_KNEEL, CARRY_CIV, FIRE_TRANS, FIRE_AIM, FIRE_SHOT,
        TURN_MIL, TURN_CIV, LADDER, LADDER_STANCE, LADDER_FROM_UP, LADDER_FROM_DOWN, EQUIP, RELOAD, PICK_STAND,
        PICK, SWAP, OPERATE, TALK, STAND_UP, THROW, MELEE, CREATURE_ATTACK, CUTSCENES,
        // Filled by no table row: the interaction, special-action and relocation folders, one unused.
        INTERACTION, SPECIAL_ACTION, RELOCATION, UNUSED,
        FOLDER_COUNT
    };
    // Rows of the step-length table.
    enum { ROW_FORWARD, ROW_BACKWARD, ROW_SIDE_270, ROW_SIDE_90, ROW_RUN, ROW_CRAWL, ROWS };

    CHumanoidAnimSubject();   // empty, for loading
    CHumanoidAnimSubject(CStratUnit* unit, CAnimPlanner* planner);
    ~CHumanoidAnimSubject() override;

    void Reset() override;
    void InitFromUnit(CStratUnit* unit) override;
    void GetReferenceMatrix(Matrix4& out) const override;
    void GetHeadPosition(Vector3& out) const override;
    void GetFootPosition(Vector3& out) const override;

    void RebindToUnit(CStratUnit* unit);
    void RecreateSubject();
    void FillFolders();
    void MeasureSteps(int style);

    CHumanoidSubject* GetHumanoidSubject() const { return m_humanoid; }
    CAnimType* GetFolder(int slot) const { return slot >= 0 && slot < FOLDER_COUNT ? m_folders[slot] : nullptr; }
    CSkeletonMask* GetUpperBodyMask2() const { return m_upperMask2; }
    int GetHeadBone() const { return m_headBone; }
    // The toe bone that moves with the leg (leg 0 the left toe; an unset leg counts as leg 0); -1 none.
    int FootBone(int leg) const;
    int StyleOf(const CAnimType* folder) const;   // 1 for the civilian walk or stand folder
    float GetStepTableEntry(int leg, int row, int style) const;
    const Vector3& GetStanceOffset(int foot, int style) const { return m_stanceOffsets[foot & 1][style & 1]; }
    int GetSideLeg(int style) const { return m_sideLeg[style & 1]; }

    // --- step geometry
    float GetStepLength(const CAnimType* folder, int leg, int moveStyle, int gait, int posture) const;
    float SignedHalfStep(const CAnimType* folder, int leg, int moveStyle, int gait, int posture) const;
    float LateralOffset(const CAnimType* folder, int leg, float angleA, int styleA, int gaitA, float angleB,
                        int styleB, int gaitB) const;
    float LateralOffsetByDirection(const CAnimType* folder, int leg, int dirA, int styleA, int gaitA, int dirB,
                                   int styleB, int gaitB) const;
    float LateralOffsetForStep(const FootStep& step, int nextDir, int nextStyle, int nextGait) const;
    struct StepParams
    {
        float length = 0.0f;
        float speed = 1.0f;
        CAnimType* folder = nullptr;
    };
    StepParams GetStepParams(int leg, int gait, int speedLevel, int moveStyle, float factor) const;
    Vector3 ComputeFootPosition(const CAnimType* folder, int leg, const Vector3& unitPos, float heading, int moveStyle,
                                int gait, int posture, bool ladder, bool useLateral, float nextHeading,
                                int nextMoveStyle) const;

    // --- foot-step factory
    std::unique_ptr<FootStep> CreateFootStep(CAnimType* folder, const Vector3& unitPos, int leg, uint32_t time,
                                             uint32_t length, float heading, int moveStyle, int gait, int posture,
                                             const SFieldId& field) const;
    std::unique_ptr<FootStep> CreateFootStepByDirection(CAnimType* folder, const Vector3& unitPos, int leg,
                                                        uint32_t time, uint32_t length, int direction, int moveStyle,
                                                        int gait, int posture, const SFieldId& field) const;
    void PlaceFootStep(FootStep& step, float heading, bool useLateral, float nextHeading, int nextMoveStyle) const;
    void PlaceFootStepByDirection(FootStep& step, int direction, bool useLateral, int nextDirection,
                                  int nextMoveStyle) const;

    // --- request builders (the request queued, or null)
    CAnimRequest* AddUpperBodyRequest(CAnimType* folder, const CAnimParamValues& params, uint32_t start,
                                      uint32_t duration, uint32_t blendIn, uint32_t blendOut, bool inverted);
    CAnimRequest* AddEmptyUpperRequest(uint32_t start, uint32_t duration, uint32_t blendIn, uint32_t blendOut);
    CAnimRequest* AddCarryStanceRequest(int leg, float height, int kneeling, int weaponKind, uint32_t start,
                                        uint32_t duration, bool civilian, uint32_t blendIn, uint32_t blendOut);
    CAnimRequest* AddCarryStanceForSteps(const FootStep& previous, const FootStep& step, int weaponKind,
                                         uint32_t blendIn, uint32_t blendOut);
    CAnimRequest* AddCarryBlendRequest(int legA, int legB, float heightA, float heightB, int weaponKind, int kneeling,
                                       bool civilianA, bool civilianB, uint32_t start, uint32_t duration, bool force);
    CAnimRequest* AddCarryForSteps(const FootStep& a, const FootStep& b, const FootStep& c, int weaponKind,
                                   bool useCTime, uint32_t start, uint32_t duration, bool force);
    CAnimRequest* AddPlacedAnimation(CAnimType* folder, const CAnimParamValues& params, uint32_t start,
                                     uint32_t duration, const Vector3& position, float rotation, bool inverted);
    CAnimRequest* AddFootFittedRequest(CAnimType* folder, int leg, const Vector3& from, const Vector3& to,
                                       const CAnimParamValues& params, float rotation, uint32_t start,
                                       uint32_t duration, bool inverted);
    CAnimRequest* AddStanceShiftRequest(int leg, const Vector3& from, const Vector3& to, float rotation,
                                        uint32_t start, uint32_t duration);
    CAnimRequest* AddTurnStepRequest(CAnimType* folder, const FootStep& a, const FootStep& b, const FootStep& c,
                                     const FootStep& d, float angle, uint32_t start, uint32_t duration);
    // Both feet planted: the other foot starts and ends at the position, the leg's foot ends at its
    // height above it; the position becomes where the leg's foot ends.
    CAnimRequest* AddPlantedShiftRequest(Vector3& position, int leg, float rotation, float height, uint32_t start,
                                         uint32_t duration);
    CAnimRequest* AddKneelTurnRequest(CAnimType* folder, const FootStep& a, const FootStep& b, float heightA,
                                      float heightB, float angle, uint32_t start, uint32_t duration);
    CAnimRequest* AddProneTurnRequest(CAnimType* folder, const FootStep& a, const FootStep& b, float angle,
                                      uint32_t start, uint32_t duration);
    CAnimRequest* AddKneelChangeRequest(const FootStep& step, float height, uint32_t start, uint32_t duration,
                                        bool inverted);
    CAnimRequest* AddKneelStanceRequest(const FootStep& step, float height, uint32_t start, uint32_t duration);
    CAnimRequest* AddKneelToProneRequest(const FootStep& a, const FootStep& b, const FootStep& c, float height,
                                         uint32_t start, uint32_t duration);
    CAnimRequest* AddProneToKneelRequest(const FootStep& a, const FootStep& b, const FootStep& c, float height,
                                         uint32_t start, uint32_t duration);
    CAnimRequest* AddLieDownRequest(const FootStep* a, const FootStep* b, const FootStep* c, uint32_t start,
                                    uint32_t duration);
    CAnimRequest* AddStandUpStepRequest(int typeValue, const FootStep& c, const FootStep& r, const FootStep& p,
                                        uint32_t start, uint32_t duration, float weight);
    CAnimRequest* AddProneStanceRequest(const FootStep& step);
    CAnimRequest* AddCrawlStepRequest(const FootStep& a, const FootStep& b);
    CAnimRequest* AddLadderApproachRequest(const FootStep* a, const FootStep* b, const FootStep* c);
    CAnimRequest* AddLadderStanceRequest(const FootStep* a, const FootStep* b, const FootStep* c);
    CAnimRequest* AddStandUpTurnRequest(int typeValue, const Vector3& from, float rotation, const FootStep& s2,
                                        const FootStep& s, uint32_t start, uint32_t duration, float weight);
    // Two sub-animations of the folder for the leg, blended by w; null when either is refused.
    CAnimBase* CreateTwoLegAnimation(CAnimType* folder, int leg, float height, float w);
    void SetCarriedWeaponParams(CAnimParamValues& params, const CAnimType* folder) const;

private:
    void ClearBinding();
    void BindToType();   // mask, head bone, folders, impact monitor, step tables
    float MeasureStep(CAnimType* folder, int leg, float angle);
    void MeasureStance(int style);
    // Chooses the folder's animation for the values, scaled; null when refused.
    CAnimBase* Build(CAnimType* folder, const CAnimParamValues& values);
    CAnimRequest* FinishAndQueue(CAnimRequest* request, uint32_t start, uint32_t duration, int queue);
    CAnimRequest* AddLadderRequest(const FootStep* a, const FootStep* b, const FootStep* c, bool stance);
    // Two animations of the folders (B may be another folder) blended into one request at the
    // weight; null when either is refused.
    CAnimRequest* BuildPair(CAnimType* folderA, const CAnimParamValues& a, CAnimType* folderB,
                            const CAnimParamValues& b, SSubAnimPlay playB, float weight = 1.0f);
    void AddUpperRotation(CAnimRequest& request, const Quaternion& from, const Quaternion& to, bool animate);
    // A turn on the spot leading with the leg: two animations of the folder in the stance, with
    // the step heights of their halves, at the rotation and turning by the angle (degrees).
    CAnimRequest* BuildTurn(CAnimType* folder, int leg, int stance, float heightA, float heightB, float rotation,
                            float angle);
    // A lying body turned from A's tilt to B's, its root 20 above A's place at the start and above
    // B's at the end; false when it cannot be placed.
    bool PlaceLyingBetween(CAnimRequest* request, const FootStep& a, const FootStep& b);
    // Getting up (TYPE) blended from 0.4 on into the step of the folder's step towards the leg's step.
    CAnimRequest* BuildStandUpPair(int typeValue, const FootStep& folderStep, const FootStep& legStep, float weight);
    // Between kneeling and lying on the kneel-to-prone folder, either way.
    CAnimRequest* AddKneelProneRequest(const FootStep& a, const FootStep& b, const FootStep& c, float height,
                                       uint32_t start, uint32_t duration, bool toProne);
    int RaceKind() const;

    CHumanoidSubject* m_humanoid = nullptr;   // owned; m_subject points to it too
    CSkeletonMask* m_upperMask2 = nullptr;
    float m_stepTable[2][ROWS][2] = {};
    Vector3 m_stanceOffsets[2][2];            // [foot][style]
    int m_sideLeg[2] = {0, 0};
    int m_headBone = -1;
    CAnimType* m_folders[FOLDER_COUNT] = {};
};

// Sets an animation parameter by name lookup index (nothing for a parameter the list lacks).
void SetAnimParamInt(CAnimParamValues& values, int index, int value);
void SetAnimParamFloat(CAnimParamValues& values, int index, float value);
// Parameter indices the subjects set, looked up in the global list; -1 when missing.
struct SubjectParams
{
    int LEG, STEP_HEIGHT, STEP_LENGTH, NEXT_STEP_LENGTH, STEP_WIDTH, NEXT_STEP_WIDTH, STEP_DIRECTION,
        NEXT_STEP_DIRECTION, ARMOR, DAMAGE, WEAPON_TYPE, WEAPON_MODE, STANCE, TYPE, LADDER_DIRECTION;
    static const SubjectParams& Get();   // looked up again when the parameter list changed
};
// The map direction of an angle in degrees (0 = +y, clockwise), and back; -1 gives 0.
float DirectionToAngle(int direction);
