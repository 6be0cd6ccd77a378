// The "UnitMng" record: a mission's units mid-move with a selection and groups are written, read
// back and written again byte for byte, and both copies go on alike; damaged saves fail or fall
// back with a report, never reading out of bounds.

#include "tests/game/units/UnitTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace unittest;

namespace {

// Writes a manager's state to text, builds fresh managers from that text and compares what comes
// back. The fixture sets up three soldiers with orders under way; Save and Load call the same
// LoadSave and differ only in the flags passed. Every loaded manager shares the fixture's map,
// paths and soldiers. Damage alters one place in the text, so a test can check whether the read is
// refused or goes on with a replaced value.
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

class UnitRecords : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
        CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2), 2);
        CTactUnit& c = Soldier(ENEMY_SQUAD, u"Foe", F(14, 4), 4);
        mng->AssignSquadSlot(0, a.id);
        mng->AssignSquadSlot(1, b.id);
        ASSERT_EQ(mng->MoveUnit(a.id, SPathRequest::ForTarget(F(2, 14)), false), 0);
        ASSERT_EQ(mng->MoveUnit(c.id, SPathRequest::ForTarget(F(18, 12)), false), 0);
        ASSERT_EQ(mng->Turn(b.id, 5), 0);
        // Forty ticks leave unit 0 still inside its move, so the saved plan has a current entry
        // that is partly done.
        Ticks(40);
        mng->GetSelection().Add(a.id);
        mng->GetSelection().Add(b.id);
        mng->StoreSelectionGroup(0);
        // Group 0 keeps units 0 and 1 while the live selection shrinks to unit 1, so a mix-up of
        // the two after loading would show.
        mng->GetSelection().SetSingle(b.id);
        mng->StoreSelectionGroup(2);
        mng->SetMissionPhase(2);
        mng->GetSlotInfo(1).color[2] = 0.25f;
    }

    static std::string Save(CUnitMng& m)
    {
        return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(m.LoadSave(SAVE, s, "unitMng", lsmState), 0); });
    }

    // A manager over the same map read from the text; its units play the same soldiers.
    std::unique_ptr<CUnitMng> Load(const std::string& text, int& result)
    {
        auto m = std::make_unique<CUnitMng>();
        m->SetMap(map.get(), paths.get());
        m->SetLogger(&logger);
        // The squads are taken from mng before the read, so each loaded manager starts with the
        // same squad list.
        m->GetSquads() = mng->GetSquads();
        {
            // The inner block ends this scope and the reader before any soldier is attached, so
            // the scope covers the read alone.
            olk::CAssertReturnScope returning;
            mdstest::Reading in(text, true);
            result = m->LoadSave(LOAD, &in.stream, "unitMng", lsmState);
        }
        // Soldiers are matched to units by index, which relies on the fixture having created both
        // in the same order. After a failed read nothing is attached, and the manager is still
        // returned, so callers must check result first.
        if (result == 0)
            for (int i = 0; i < m->GetUnitCount() && i < int(soldiers.size()); ++i)
                m->GetUnit(i)->AttachStratUnit(soldiers[size_t(i)].get());
        return m;
    }

    // The text with the first match of the pattern replaced.
    static std::string Damage(const std::string& text, const char* pattern, const char* replacement)
    {
        // A pattern that matches nothing gives the text back unchanged.
        return std::regex_replace(text, std::regex(pattern), replacement, std::regex_constants::format_first_only);
    }
};

}   // namespace

TEST_F(UnitRecords, SavedManagersReadBackByteForByteAndGoOnAlike)
{
    const std::string text = Save(*mng);
    // Starting from a nonzero value means the check for 0 passes only if Load really stored a
    // result.
    int result = -9;
    std::unique_ptr<CUnitMng> copy = Load(text, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(Save(*copy), text);
    EXPECT_EQ(copy->GetUnitCount(), 3);
    EXPECT_EQ(copy->GetSlotUnitId(1), 1);
    EXPECT_EQ(copy->GetRelation(2, 0), 2);
    EXPECT_EQ(copy->GetShapeCount(), 14);
    EXPECT_EQ(copy->GetSelection().GetIds(), (std::vector<int32_t>{1}));
    EXPECT_EQ(copy->GetSavedSelection(0).GetIds(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(copy->GetMissionPhase(), 2);
    EXPECT_FLOAT_EQ(copy->GetSlotInfo(1).color[2], 1.0f);   // only squad slot 0's colours are saved
    EXPECT_EQ(copy->GetUnit(0)->GetCurrentEntry()->action, PA_MOVE);

    // The original goes on with its own units, the copy with the same soldiers: both step alike.
    mng->UnplaceAllUnits();
    // The second manager is read from the same text as the first copy, so the comparison after the
    // ticks is between two loaded managers.
    std::unique_ptr<CUnitMng> second = Load(text, result);
    ASSERT_EQ(result, 0);
    for (int t = 0; t < 60; ++t) {
        copy->Tick();
        second->Tick();
    }
    EXPECT_EQ(Save(*copy), Save(*second));
    // 40 ticks before the save plus 60 after it; a clock restarted by loading would show 60.
    EXPECT_EQ(copy->GetUnit(0)->currentData->tick, 100);
    copy->UnplaceAllUnits();
}

struct Damaged
{
    const char* what;
    const char* pattern;
    const char* replacement;
    // True means LoadSave must return nonzero; false means it must return 0 and still leave a
    // report.
    bool fails;
};

class DamagedSaves : public UnitRecords, public testing::WithParamInterface<Damaged>
{
};

TEST_P(DamagedSaves, FailOrFallBackWithAReport)
{
    const Damaged d = GetParam();
    const std::string text = Save(*mng);
    const std::string damaged = Damage(text, d.pattern, d.replacement);
    // Guards against a pattern that no longer fits the save format, which would otherwise test an
    // undamaged text.
    ASSERT_NE(damaged, text) << d.what;
    mng->UnplaceAllUnits();
    // Created just before the load, after the save and the unplacing, so the reports counted come
    // from reading the damaged text.
    maptest::ReportLog reports;
    int result = 0;
    std::unique_ptr<CUnitMng> copy = Load(damaged, result);
    EXPECT_EQ(result != 0, d.fails) << d.what;
    EXPECT_FALSE(reports.Reports().empty()) << d.what;
    if (result == 0)
        copy->UnplaceAllUnits();
}

// Where an array gains elements its count is raised too, so only the contents are wrong: the null
// unit turns 3 into 4, and the selection 1, 0, 1 is given as 3 long.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSaves,
    testing::Values(
        Damaged{"negative begin index", "beginIndex INT [0-9]+", "beginIndex INT -4", true},
        Damaged{"negative size", "size INT [0-9]+", "size INT -1", true},
        Damaged{"size beyond the input", "size INT [0-9]+", "size INT 2000000000", true},
        Damaged{"unknown action", "action INT 6", "action INT 31", true},
        Damaged{"relations of 48", "relations 49 ARRAY", "relations 48 ARRAY", true},
        Damaged{"a null unit", "units PARRAY 3", "units PARRAY 4\r\n    PTR 0", true},
        Damaged{"plan index outside", "planIndex INT [0-9]+", "planIndex INT 999", false},
        Damaged{"slot outside", "slot INT 0", "slot INT 9", false},
        Damaged{"carried by no unit", "carriedBy INT -1", "carriedBy INT 77", false},
        Damaged{"squad slot naming no unit", "squad 7 ARRAY 0 1 ", "squad 7 ARRAY 0 12 ",
                false},
        Damaged{"selection out of order", "unitsIds ARRAY 1\r\n    INT 1",
                "unitsIds ARRAY 3\r\n    INT 1\r\n    INT 0\r\n    INT 1", false}));

TEST_F(UnitRecords, FallbacksTakeTheSafeValues)
{
    std::string text = Save(*mng);
    text = Damage(text, "carriedBy INT -1", "carriedBy INT 77");
    text = Damage(text, "squad 7 ARRAY 0 1 ", "squad 7 ARRAY 0 12 ");
    // The one-element pattern passes over group 0, which holds two ids, and hits the live
    // selection. The ids 1, 0, 1, 9 must come back as 0, 1: sorted, the duplicate dropped, and 9
    // dropped because only units 0 to 2 exist.
    text = Damage(text, "unitsIds ARRAY 1\r\n    INT 1",
                  "unitsIds ARRAY 4\r\n    INT 1\r\n    INT 0\r\n    INT 1\r\n    INT 9");
    text = Damage(text, "timeLength INT [0-9]+", "timeLength INT -5");
    mng->UnplaceAllUnits();
    maptest::ReportLog reports;
    int result = -9;
    std::unique_ptr<CUnitMng> copy = Load(text, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(copy->GetUnit(0)->carriedBy, -1);
    EXPECT_EQ(copy->GetSlotUnitId(1), -1);
    EXPECT_EQ(copy->GetSelection().GetIds(), (std::vector<int32_t>{0, 1}));
    // The saved length of -5 is raised to 1, so the entry still takes time.
    EXPECT_EQ(copy->GetUnit(0)->GetPlan().At(copy->GetUnit(0)->GetPlan().Begin())->timeLength, 1);
    copy->UnplaceAllUnits();
}
