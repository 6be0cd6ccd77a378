// The records of a unit's plan: the queue's frame, the parameter key each action takes, the type
// names the parameters write, and round trips.

#include "game/units/unit/AtomicPlan.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/LogFacility.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace {

constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

void Push(CAtomicPlanQueue& q, int action, int32_t start, int32_t length, std::unique_ptr<CActionParam> p = nullptr)
{
    const SStance s{1, 0, 0, 3, 0};
    q.PushBack(CAtomicPlan(action, start, length, std::move(p), s, s, SFieldId{0, 1, 2}, SFieldId{0, 1, 3}, 1, 2,
                           false, true));
}

std::string Save(CAtomicPlanQueue& q)
{
    return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(q.LoadSave(SAVE, s, "plan", lsmState), 0); });
}

int Load(CAtomicPlanQueue& q, const std::string& text, int mask = lsmState)
{
    olk::CAssertReturnScope returning;
    mdstest::Reading in(text, true);
    return q.LoadSave(LOAD, &in.stream, "plan", mask);
}

// The lines between the entry's "action" and its "stance".
std::string ParameterPart(const std::string& text, int action)
{
    const std::string key = "action INT " + std::to_string(action);
    const size_t from = text.find(key);
    const size_t to = text.find("stance SStance", from);
    return from == std::string::npos || to == std::string::npos ? "?" : text.substr(from + key.size(), to - from - key.size());
}

TEST(PlanRecords, AnEmptyQueueIsItsFrameAlone)
{
    CAtomicPlanQueue q;
    q.PushBack(CAtomicPlan());
    q.PopFront();
    const std::string text = Save(q);
    EXPECT_NE(text.find("plan TactUnit RECORD"), std::string::npos) << text;
    EXPECT_NE(text.find("beginIndex INT 1"), std::string::npos);
    EXPECT_NE(text.find("size INT 0"), std::string::npos);
    EXPECT_EQ(text.find("atomicPlans"), std::string::npos);
    EXPECT_NE(text.find("END_OF_TactUnit"), std::string::npos);
}

TEST(PlanRecords, EachActionWritesItsParameterUnderItsKeyAndTypeName)
{
    CAtomicPlanQueue q;
    Push(q, PA_WAIT, 10, 1);
    Push(q, PA_EQUIP, 11, 30, std::make_unique<CEquipParam>(SEquipTransaction()));
    Push(q, PA_USE_DOOR, 41, 30, std::make_unique<CUseDoorParam>(true, 4));
    Push(q, PA_FALL, 71, 0xFFFFFFF, std::make_unique<CFallParam>(Vector3(1.0f, 2.0f, 3.0f), 2.5f, 5));
    Push(q, PA_USE, 72, 10, std::make_unique<CAttackParam>(nullptr, Vector3(4.0f, 5.0f, 6.0f)));
    const std::string text = Save(q);
    EXPECT_EQ(ParameterPart(text, PA_WAIT).find_first_not_of(" \t\r\n"), std::string::npos) << ParameterPart(text, PA_WAIT);
    struct Case
    {
        int action;
        const char* opening;
    };
    const Case cases[] = {{PA_EQUIP, "equipParam CAttackParam RECORD"},
                          {PA_USE_DOOR, "useDoorParam CUseDoorParam RECORD"},
                          {PA_FALL, "fallParam CUseDoorParam RECORD"},
                          {PA_USE, "attackParam CAttackParam RECORD"}};
    for (const Case& c : cases) {
        const std::string part = ParameterPart(text, c.action);
        EXPECT_NE(part.find("PTR 1"), std::string::npos) << part;
        EXPECT_NE(part.find(c.opening), std::string::npos) << part;
        EXPECT_NE(part.find("actionParam CActionParam RECORD"), std::string::npos) << part;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') > 0, true);
    EXPECT_NE(text.find("atomicPlans[i] CAtomicPlan RECORD"), std::string::npos);

    // Loaded back and saved again, the text is the same; the parameters are of their kinds.
    CAtomicPlanQueue copy;
    ASSERT_EQ(Load(copy, text), 0);
    ASSERT_EQ(copy.Size(), 5);
    EXPECT_NE(copy.At(1)->GetParam<CEquipParam>(CActionParam::EQUIP), nullptr);
    EXPECT_EQ(copy.At(2)->GetParam<CUseDoorParam>(CActionParam::DOOR)->doorId, 4);
    EXPECT_FLOAT_EQ(copy.At(3)->GetParam<CFallParam>(CActionParam::FALL)->strengthOfImpulse, 2.5f);
    EXPECT_FLOAT_EQ(copy.At(4)->GetAttackParam()->targetPoint.y, 5.0f);
    EXPECT_EQ(copy.At(4)->GetAttackParam()->id, q.At(4)->GetAttackParam()->id);
    EXPECT_EQ(Save(copy), text);
}

TEST(PlanRecords, MisspeltKeysAndMismatchedParametersFail)
{
    CAtomicPlanQueue q;
    Push(q, PA_USE_DOOR, 10, 30, std::make_unique<CUseDoorParam>(false, 2));
    Push(q, PA_IDLE, 40, 0xFFFFFFF);
    const std::string text = Save(q);
    struct Case
    {
        const char* pattern;
        const char* replacement;
        int result;
    };
    const Case cases[] = {
        {"atomicPlans\\[i\\]", "atomicPlans[0]", -2},        // the number in the brackets
        {"useDoorParam CUseDoorParam", "equipParam CUseDoorParam", -2},
        {"action INT 11", "action INT 8", -2},              // an equip action reads "equipParam"
        {"PTR 1", "", -5},
        {"action INT 11", "action INT 99", -5},             // no such action
        {"size INT 2", "size INT -1", -5},
    };
    for (const Case& c : cases) {
        CAtomicPlanQueue copy;
        const std::string bad = std::regex_replace(text, std::regex(c.pattern), c.replacement,
                                                   std::regex_constants::format_first_only);
        EXPECT_EQ(Load(copy, bad), c.result) << c.pattern;
    }
    // The template pass reads nothing.
    CAtomicPlanQueue untouched;
    EXPECT_EQ(Load(untouched, "nothing here", lsmTemplate), 0);
    EXPECT_EQ(untouched.Size(), 0);
}

TEST(PlanRecords, ALoadedZeroLengthBecomesOneAndTheIdCounterIsRestored)
{
    CAtomicPlanQueue q;
    Push(q, PA_USE_DOOR, 10, 30, std::make_unique<CUseDoorParam>(false, 2));
    const int32_t counter = CActionParam::PeekNextId();
    std::string text = Save(q);
    text = std::regex_replace(text, std::regex("timeLength INT 30"), "timeLength INT 0");
    CUseDoorParam later(true, 1);   // moves the counter on
    CAtomicPlanQueue copy;
    ASSERT_EQ(Load(copy, text), 0);
    EXPECT_EQ(copy.At(0)->timeLength, 1);
    EXPECT_EQ(CActionParam::PeekNextId(), counter);
}

}   // namespace
