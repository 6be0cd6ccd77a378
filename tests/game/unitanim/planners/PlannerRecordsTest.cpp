// The planners' records in a tactical save: a humanoid saved mid-walk and a creature saved with its
// poses read back into fresh planners with the same steps, poses, segment and bookkeeping, their
// folders found again by name and the saved text reproduced; a cut or corrupted record fails with
// the planner reset (its old plan gone, nothing half read taken), and values outside their ranges
// come back in range. The parameters are one line of integers that must end the record.

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/clips/CAnimType.h"
#include "game/tact/scene/CAnimationLink.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/LogFacility.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace plantest;
using namespace subjtest;
using H = CHumanoidAnimSubject;
using N = CNonHumanoidAnimSubject;
using mdstest::Reading;
using mdstest::WriteText;

namespace {

template <class Planner>
std::string Save(Planner& planner)
{
    return WriteText([&](CMDSStream* s) { EXPECT_EQ(planner.LoadSave(14, s, "planner", lsmState), 0); });
}

template <class Planner>
int Load(Planner& planner, const std::string& text)
{
    Reading in(text, true);
    return planner.LoadSave(13, &in.stream, "planner", lsmState);
}

struct PlannerRecordsTest : testing::Test
{
    void SetUp() override
    {
        msPerTick = 100.0f;
        unit = unitWorld.MakeUnit(1, 1);
        human = std::make_unique<H>(unit.get(), nullptr);
        planner = std::make_unique<TactHumanoidAnimPlanner>(human.get(), &scripted);
        human->SetPlanner(planner.get(), true);
        other = std::make_unique<H>(unit.get(), nullptr);
        back = std::make_unique<TactHumanoidAnimPlanner>(other.get(), &scripted);
        other->SetPlanner(back.get(), true);
        scripted.hasScene = false;
    }
    void TearDown() override
    {
        human->SetPlanner(nullptr, true);
        other->SetPlanner(nullptr, true);
    }
    // A six-field walk along +x planned at its start.
    void Walk()
    {
        for (int i = 0; i < 6; ++i)
            scripted.AddMove(Field(i, 1), Field(i + 1, 1), 2, 10 + 3 * i);
        scripted.AddPlan(3, Field(6, 1), 28, 30, 2);
        planner->Plan(1000);
        planner->Update(1000);
    }

    SubjectsWorld world;
    UnitWorld unitWorld;
    ScriptedUnit scripted;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<H> human, other;
    std::unique_ptr<TactHumanoidAnimPlanner> planner, back;
};

TEST_F(PlannerRecordsTest, AHumanoidSavedMidWalkReadsBackStepForStep)
{
    Walk();
    ASSERT_GE(planner->steps.Count(), 4);
    ASSERT_FALSE(planner->segment.parts.empty());
    const std::string saved = Save(*planner);
    for (const char* key : {"planner TactHumanoidAnimPlanner RECORD", "animPlanInfo AnimPlanInfo RECORD",
                            "moveSegment MoveSegment RECORD", "segmentParts ARRAY", "SegPart RECORD",
                            "footStepQueue FootStepQueue RECORD", "footSteps PARRAY", "FootStep RECORD",
                            "params AnimParams RECORD", "aT STR \"MoveWalkMil/\"", "rPosIS FLT"})
        EXPECT_NE(saved.find(key), std::string::npos) << key;

    ASSERT_EQ(Load(*back, saved), 0);
    ASSERT_EQ(back->steps.Count(), planner->steps.Count());
    for (int i = 0; i < planner->steps.Count(); ++i) {
        SCOPED_TRACE(i);
        const FootStep& a = *planner->steps.At(i);
        const FootStep& b = *back->steps.At(i);
        // Found again by name in the other body's type.
        ASSERT_NE(b.aT, nullptr);
        EXPECT_EQ(b.aT->name, a.aT->name);
        EXPECT_EQ(b.time, a.time);
        EXPECT_EQ(b.lng, a.lng);
        EXPECT_EQ(CHumanoidSubject::GetLeg(b), CHumanoidSubject::GetLeg(a));
        EXPECT_FLOAT_EQ(b.pos.x, a.pos.x);
        EXPECT_FLOAT_EQ(b.pos.y, a.pos.y);
        EXPECT_FLOAT_EQ(b.rPosIS, a.rPosIS);
        EXPECT_EQ(b.proc, a.proc);
        EXPECT_EQ(b.field, a.field);
    }
    EXPECT_EQ(back->currentLeg, planner->currentLeg);
    EXPECT_EQ(back->info.lastPA, planner->info.lastPA);
    EXPECT_EQ(back->info.movePTP, planner->info.movePTP);
    ASSERT_EQ(back->segment.parts.size(), planner->segment.parts.size());
    EXPECT_FLOAT_EQ(back->segment.totalLength, planner->segment.totalLength);   // computed again
    EXPECT_EQ(back->segment.totalTime, planner->segment.totalTime);
    EXPECT_EQ(Save(*back), saved);
}

TEST_F(PlannerRecordsTest, ACutOrBrokenRecordFailsWithThePlannerReset)
{
    Walk();
    const std::string saved = Save(*planner);
    // The second planner plants its own feet first.
    scripted.plans.clear();
    scripted.AddPlan(3, Field(2, 2), 0, 30);
    back->Plan(500);
    ASSERT_EQ(back->steps.Count(), 2);
    std::string broken = saved;
    broken.replace(broken.find("FootStep RECORD"), 15, "FootStep RECORX");
    for (const std::string& text : {saved.substr(0, saved.size() / 2), saved.substr(0, saved.rfind("END_OF")), broken}) {
        back->Plan(500);
        ASSERT_EQ(back->steps.Count(), 2);
        EXPECT_NE(Load(*back, text), 0);
        EXPECT_EQ(back->steps.Count(), 0);
        EXPECT_TRUE(back->segment.parts.empty());
    }
}

TEST_F(PlannerRecordsTest, SavedValuesOutOfRangeComeBackInRange)
{
    Walk();
    std::string saved = Save(*planner);
    auto replace = [&saved](const std::string& from, const std::string& to) {
        const size_t at = saved.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        saved.replace(at, from.size(), to);
    };
    replace("currentLeg INT ", "currentLeg INT 7");
    replace("lastDir INT ", "lastDir INT 12");
    replace("uDir INT ", "uDir INT 40");
    replace("ladderInfo INT ", "ladderInfo INT 9");
    replace("aT STR \"MoveWalkMil/\"", "aT STR \"NoSuchFolder/\"");
    ASSERT_EQ(Load(*back, saved), 0);
    EXPECT_TRUE(back->currentLeg == 0 || back->currentLeg == 1);
    EXPECT_GE(back->info.lastDir, -1);
    EXPECT_LE(back->info.lastDir, 7);
    bool unknown = false;
    for (int i = 0; i < back->steps.Count(); ++i) {
        const FootStep& s = *back->steps.At(i);
        EXPECT_GE(s.uDir, -1);
        EXPECT_LE(s.uDir, 7);
        EXPECT_GE(s.ladderInfo, 0);
        EXPECT_LE(s.ladderInfo, 4);
        unknown = unknown || s.aT == nullptr;
    }
    EXPECT_TRUE(unknown);   // a folder the type lacks is none
}

TEST(CreaturePlannerRecords, ACreatureSavedWithItsPosesReadsBackPoseForPose)
{
    SubjectsWorld world;
    UnitWorld unitWorld;
    ScriptedUnit scripted;
    scripted.hasScene = false;
    msPerTick = 100.0f;
    auto unit = unitWorld.MakeUnit(4, 20);
    auto body = std::make_unique<N>(unit.get(), nullptr);
    auto planner = std::make_unique<TactNonHumanoidAnimPlanner>(body.get(), &scripted);
    body->SetPlanner(planner.get(), true);
    auto otherBody = std::make_unique<N>(unit.get(), nullptr);
    auto back = std::make_unique<TactNonHumanoidAnimPlanner>(otherBody.get(), &scripted);
    otherBody->SetPlanner(back.get(), true);
    for (int i = 0; i < 4; ++i)
        scripted.AddMove(Field(i, 1), Field(i + 1, 1), 2, 10 + 3 * i, 1);
    planner->Plan(1000);
    planner->Update(1000);
    ASSERT_GE(planner->poses.Count(), 2);
    const std::string saved = Save(*planner);
    for (const char* key : {"planner TactNonHumanoidAnimPlanner RECORD", "animPosQueue AnimPosQueue RECORD",
                            "animPoses PARRAY", "AnimPos RECORD", "soundFlag INT", "aMask STR"})
        EXPECT_NE(saved.find(key), std::string::npos) << key;
    ASSERT_EQ(Load(*back, saved), 0);
    ASSERT_EQ(back->poses.Count(), planner->poses.Count());
    for (int i = 0; i < planner->poses.Count(); ++i) {
        SCOPED_TRACE(i);
        const AnimPos& a = *planner->poses.At(i);
        const AnimPos& b = *back->poses.At(i);
        ASSERT_NE(b.aT, nullptr);
        EXPECT_EQ(b.aT->name, a.aT->name);
        EXPECT_EQ(b.time, a.time);
        EXPECT_FLOAT_EQ(b.uPos.x, a.uPos.x);
        EXPECT_EQ(b.soundFlag, a.soundFlag);
    }
    EXPECT_EQ(Save(*back), saved);
    body->SetPlanner(nullptr, true);
    otherBody->SetPlanner(nullptr, true);
}

// The tactical unit's record carries its planner: a planner read before the unit has a body waits
// with its folder names, is written again as it was read, and finds its folders once it is given
// the body's subject.
std::string SaveUnit(CTactUnit& unit)
{
    return WriteText([&](CMDSStream* s) { EXPECT_EQ(unit.LoadSave(14, s, "unit", lsmState), 0); });
}

int LoadUnit(CTactUnit& unit, const std::string& text)
{
    olk::CAssertReturnScope returning;
    Reading in(text, true);
    return unit.LoadSave(13, &in.stream, "unit", lsmState);
}

// A unit whose body planner is one read from the planner's saved text, without a body.
void GivePlanner(CTactUnit& unit, std::unique_ptr<CAnimPlanner> planner)
{
    unit.animation = std::make_unique<CTactUnitAnimation>(unit);
    unit.animation->AdoptPlanner(std::move(planner));
}

TEST_F(PlannerRecordsTest, TheUnitRecordCarriesItsPlannerUntilTheBodyTakesIt)
{
    Walk();
    const std::string walked = Save(*planner);
    auto read = std::make_unique<TactHumanoidAnimPlanner>(nullptr, nullptr);
    ASSERT_EQ(Load(*read, walked), 0);
    ASSERT_EQ(read->steps.Count(), planner->steps.Count());
    EXPECT_EQ(read->steps.At(0)->aT, nullptr);   // no body: the names wait
    EXPECT_EQ(Save(*read), walked);
    CTactUnit unit;
    unit.isHumanoid = true;
    GivePlanner(unit, std::move(read));
    const std::string saved = SaveUnit(unit);
    for (const char* key : {"humanoidAnimPlanner TactHumanoidAnimPlanner RECORD", "aT STR \"MoveWalkMil/\""})
        EXPECT_NE(saved.find(key), std::string::npos) << key;
    EXPECT_EQ(saved.find("nonHumanoidAnimPlanner TactNonHumanoidAnimPlanner"), std::string::npos);

    CTactUnit copy;
    ASSERT_EQ(LoadUnit(copy, saved), 0);
    ASSERT_NE(copy.animation, nullptr);
    auto* loaded = dynamic_cast<TactHumanoidAnimPlanner*>(copy.animation->GetPlanner());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetOwner(), nullptr);
    EXPECT_EQ(SaveUnit(copy), saved);

    // Reading the record again fills the unit's planner in place.
    ASSERT_EQ(LoadUnit(copy, saved), 0);
    EXPECT_EQ(copy.animation->GetPlanner(), loaded);

    // Given the body, the steps find their folders and the planner plans for the unit.
    other->SetPlanner(nullptr, true);
    loaded->Attach(other.get(), &scripted);
    EXPECT_EQ(loaded->GetOwner(), other.get());
    EXPECT_EQ(loaded->GetPlannerUnit(), &scripted);
    ASSERT_EQ(loaded->steps.Count(), planner->steps.Count());
    for (int i = 0; i < loaded->steps.Count(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(loaded->steps.At(i)->aT, nullptr);
        EXPECT_EQ(loaded->steps.At(i)->aT->name, planner->steps.At(i)->aT->name);
    }
    EXPECT_EQ(Save(*loaded), walked);
    // Made the body's active planner, it goes on from the steps it read rather than planning anew.
    other->SetPlanner(loaded, false);
    EXPECT_EQ(Save(*loaded), walked);
    other->SetPlanner(nullptr, true);
    copy.animation->Release();
    copy.animation.reset();
}

TEST_F(PlannerRecordsTest, AUnitRecordWithBothPlannersKeepsTheOneOfItsKind)
{
    Walk();
    auto read = std::make_unique<TactHumanoidAnimPlanner>(nullptr, nullptr);
    ASSERT_EQ(Load(*read, Save(*planner)), 0);
    CTactUnit unit;
    GivePlanner(unit, std::move(read));
    std::string saved = SaveUnit(unit);
    // The creature slot filled with a creature planner's record.
    TactNonHumanoidAnimPlanner creature(nullptr, nullptr);
    creature.currentLeg = 1;
    creature.lastPA = 17;
    const std::string record =
        WriteText([&](CMDSStream* s) { EXPECT_EQ(creature.LoadSave(14, s, "nonHumanoidAnimPlanner", lsmState), 0); });
    const size_t slot = saved.find("PTR 0", saved.find("END_OF_TactHumanoidAnimPlanner"));
    ASSERT_NE(slot, std::string::npos);
    const std::string both = saved.substr(0, slot) + "PTR 1\n" + record + saved.substr(slot + 6);
    for (const bool humanoid : {true, false}) {
        SCOPED_TRACE(humanoid);
        std::string text = both;
        const size_t flag = text.find("isHumanoid BOOL FALSE");
        ASSERT_NE(flag, std::string::npos);
        text.replace(flag, 21, humanoid ? "isHumanoid BOOL TRUE" : "isHumanoid BOOL FALSE");
        CTactUnit copy;
        ASSERT_EQ(LoadUnit(copy, text), 0);
        ASSERT_NE(copy.animation, nullptr);
        CAnimPlanner* taken = copy.animation->GetPlanner();
        if (humanoid) {
            EXPECT_NE(dynamic_cast<TactHumanoidAnimPlanner*>(taken), nullptr);
        } else {
            auto* other = dynamic_cast<TactNonHumanoidAnimPlanner*>(taken);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->currentLeg, 1);
            EXPECT_EQ(other->lastPA, 17);
        }
    }
    // A cut planner record fails the unit's record.
    CTactUnit cut;
    EXPECT_NE(LoadUnit(cut, saved.substr(0, saved.find("END_OF_FootStepQueue"))), 0);
}

// Planners read and written without a body, over a list of three parameters: an integer, a float
// and an integer.
struct BarePlannerRecords : testing::Test
{
    void SetUp() override
    {
        ClearAnimParams();
        TextLoader loader("ANIM_PARAMS\n"
                          "ANIM_PARAM NAME \"A\" TYPE INT END_OF_ANIM_PARAM\n"
                          "ANIM_PARAM NAME \"B\" TYPE FLOAT END_OF_ANIM_PARAM\n"
                          "ANIM_PARAM NAME \"C\" TYPE INT END_OF_ANIM_PARAM\n"
                          "END_OF_ANIM_PARAMS\n");
        ASSERT_EQ(ReadAnimParamList(&loader), 0);
    }
    void TearDown() override { ClearAnimParams(); }

    // A planner with one step of no animation, parameter A left unset, B 1.0 and C 3, and a
    // segment of two parts rising from z 0 to z 30.
    static std::unique_ptr<TactHumanoidAnimPlanner> OneStep()
    {
        auto planner = std::make_unique<TactHumanoidAnimPlanner>(nullptr, nullptr);
        auto step = std::make_unique<FootStep>();
        step->params.SetFloat(1, 1.0f, CAnimParamValues::FROM_DATA, false);
        step->params.SetInt(2, 3, CAnimParamValues::FROM_DATA, false);
        step->time = 700;
        planner->steps.Append(std::move(step));
        for (int i = 0; i < 2; ++i) {
            SegPart part;
            part.field = SFieldId{0, i, 0};
            part.position = Vector3(50.0f * float(i), 0.0f, 30.0f * float(i));
            part.time = 500u + 200u * uint32_t(i);
            planner->segment.parts.push_back(part);
        }
        return planner;
    }
};

TEST_F(BarePlannerRecords, ParametersAreOneLineOfTheirBitsAndComeBackSet)
{
    auto planner = OneStep();
    const std::string saved = Save(*planner);
    EXPECT_NE(saved.find("aT STR \"\"\r\n"), std::string::npos);
    EXPECT_NE(saved.find("params AnimParams RECORD\r\n"), std::string::npos);
    EXPECT_NE(saved.find(" 0 1065353216 3\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("rotB 0 0 0 1\r\n"), std::string::npos);
    EXPECT_NE(saved.find("proc BOOL FALSE\r\n"), std::string::npos);
    // The step's keys in their order: "lift" before "pos", "uPos" after "field".
    const size_t lift = saved.find("  lift "), pos = saved.find("  pos ", saved.find("FootStep RECORD"));
    const size_t field = saved.find("field SFieldId RECORD", saved.find("FootStep RECORD")), uPos = saved.find("uPos ");
    EXPECT_LT(lift, pos);
    EXPECT_LT(field, uPos);

    TactHumanoidAnimPlanner back(nullptr, nullptr);
    ASSERT_EQ(Load(back, saved), 0);
    ASSERT_EQ(back.steps.Count(), 1);
    const CAnimParamValues& params = back.steps.At(0)->params;
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(params.GetFlag(i), 0) << i;
    EXPECT_EQ(params.GetRawInt(0), 0);
    EXPECT_EQ(params.GetRawFloat(1), 1.0f);
    EXPECT_EQ(params.GetRawInt(2), 3);
    EXPECT_EQ(back.steps.At(0)->aT, nullptr);
    EXPECT_TRUE(back.segment.goesUp);   // the parts rise
    EXPECT_EQ(back.segment.totalTime, 200u);
    EXPECT_EQ(Save(back), saved);
}

TEST_F(BarePlannerRecords, CraftedQueuesAndParametersFailOrFallBack)
{
    auto planner = OneStep();
    const std::string saved = Save(*planner);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = saved;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case
    {
        const char* name;
        std::string text;
        int expected;
        int steps;
    };
    const Case cases[] = {
        // A parameter line longer than the list is not followed by the record's end.
        // The step fails (-2 and -3 in its "AnimParams") and so its queue entry.
        {"a fourth parameter", replaced(" 0 1065353216 3\r\n", " 0 1065353216 3 9\r\n"), MDS_ELEMENT_FAILED, 0},
        {"two parameters", replaced(" 0 1065353216 3\r\n", " 0 1065353216\r\n"), MDS_ELEMENT_FAILED, 0},
        // An empty entry is left out of the queue, which holds no empty places.
        {"an empty entry", replaced("footSteps PARRAY 1\r\n", "footSteps PARRAY 2\r\nPTR 0\r\n"), 0, 1},
        {"no PTR", replaced("footSteps PARRAY 1\r\n", "footSteps PARRAY 2\r\nPTX 0\r\n"), MDS_ELEMENT_FAILED, 0},
        {"a record array", replaced("footSteps PARRAY 1\r\n", "footSteps ARRAY 1\r\n"), MDS_NO_ARRAY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        olk::CAssertReturnScope returning;
        TactHumanoidAnimPlanner back(nullptr, nullptr);
        EXPECT_EQ(Load(back, c.text), c.expected);
        EXPECT_EQ(back.steps.Count(), c.steps);
    }
}

TEST_F(BarePlannerRecords, TheCreaturePlanInfoHasSixKeys)
{
    TactNonHumanoidAnimPlanner creature(nullptr, nullptr);
    auto pose = std::make_unique<AnimPos>();
    pose->time = 100;
    creature.poses.Append(std::move(pose));
    const std::string saved = Save(creature);
    const size_t begin = saved.find("animPlanInfo AnimPlanInfo RECORD\r\n");
    const size_t end = saved.find("END_OF_AnimPlanInfo");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string keys;
    for (size_t line = saved.find("\r\n", begin) + 2; saved.find_first_not_of(" \t", line) < end;
         line = saved.find("\r\n", line) + 2) {
        const size_t word = saved.find_first_not_of(" \t", line);
        keys += saved.substr(word, saved.find(' ', word) - word) + " ";
    }
    EXPECT_EQ(keys, "lastPA movePTP lastPN lastDir lastFT lastFTE ");
    EXPECT_NE(saved.find("aMask STR \"\""), std::string::npos);
    TactNonHumanoidAnimPlanner back(nullptr, nullptr);
    ASSERT_EQ(Load(back, saved), 0);
    EXPECT_EQ(back.poses.Count(), 1);
    EXPECT_EQ(Save(back), saved);
}

} // namespace
