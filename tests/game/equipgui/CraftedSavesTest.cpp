// Saves crafted to break the soldier pages: a training of no total time, hit counts at the top of
// the range, a service that starts after the clock and a race no table knows. The pages show sound
// values and the dismissal changes no standing. The same saves are seeds of the character and
// barracks record fuzzers.

#include "tests/game/equipgui/SoldierPagesSupport.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/support/MDSTextStreams.h"

#include <fstream>
#include <sstream>

using namespace pagestest;

namespace {

// Gives LoadRecordFile an object with the LoadSave signature it calls, and passes the call on
// under the fixed name "barracks" in place of the name it receives. The barracks is borrowed and
// must outlive this object.
struct SavedBarracks
{
    CBarracks* barracks;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return barracks->LoadSave(flags, stream, "barracks", mask);
    }
};

std::string CraftedFixture(const char* name)
{
    return std::string(CRAFTED_FIXTURES) + "/" + name;
}

// Makes one value label for each entry of VALUE_PARENTS, so an entry added there gets its control
// here without a change.
std::string CareerDefinition()
{
    std::string stats;
    for (const char* parent : CUnitCareerPanel::VALUE_PARENTS)
        stats += Labelled("LABEL", parent, 0, 0, 100, 20, Labelled("LABEL", "LabelValue"));
    const std::string disability = Labelled("CONTROL", "ControlIconDisability") + Labelled("LABEL", "LabelETAProgress") +
                                   Component("PROGRESS", "ProgressDisability", Props(0, 0, 100, 10));
    return Window(Component("UNIT_CAREER_PANEL", "PanelCareer", Props(0, 0, 400, 400),
                            Component("CONTAINER", "ContainerDisability", Props(0, 0, 200, 60), disability) +
                                Component("CONTAINER", "ContainerStatistics", Props(0, 60, 200, 200), stats) +
                                Labelled("BUTTON", "ButtonDismiss")));
}

class CraftedSaves : public Pages
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the definition is loaded, since the panel is looked up
        // in it before it is bound and linked.
        Pages::SetUp();
        Load(CareerDefinition());
        panel = Panel<CUnitCareerPanel>("PanelCareer", "CUnitCareerPanel");
        ASSERT_NE(panel, nullptr);
        panel->BindControls();
        panel->SetLinks(&rules, &host);
        // Race 1 is the only one added here, and the saves carry race 99. The dismissal record
        // with its value of -3 is there so that unchanged standings do not merely come from a
        // missing record.
        CRaceRecord human;
        human.id = 1;
        human.raceCode = 1;
        db().raceTable.Records().push_back(human);
        CDiplomacyRecord dismissal;
        dismissal.diplomacyCode = 20;
        dismissal.value = -3.0f;
        db().diplomacyTable.Records().push_back(dismissal);
        for (int race = 0; race < CDiplomacy::RACE_COUNT; ++race)
            diplomacy.SetRelation(race, true);
    }
    // Takes the standing of each race, so a change booked to the wrong race is noticed too.
    std::vector<int> Standings()
    {
        std::vector<int> values;
        for (int race = 0; race < CDiplomacy::RACE_COUNT; ++race)
            values.push_back(diplomacy.GetRelationValue(race));
        return values;
    }
    // The career page of the soldier as the crafted character makes him, then his dismissal.
    void ShowAndDismiss(CStratUnit* soldier)
    {
        rules.currentSoldier = soldier;
        barracks.activeUnitId = soldier->id;
        soldier->GetCharacter()->health.HealAll();   // the status line then shows the training
        panel->Refresh(soldier);
        EXPECT_EQ(TextOf(panel->GetValueLabel(CUnitCareerPanel::EFFECTIVITY)), u"99%");
        // This is 47 below the largest 32-bit signed integer, so multiplying it by 100 for a
        // percentage in that type would overflow; the effectivity above must still read 99%.
        EXPECT_EQ(TextOf(panel->GetValueLabel(CUnitCareerPanel::SHOTS)), u"2147483600");
        // A start later than the clock must show as zero, not as a negative time.
        EXPECT_EQ(TextOf(panel->GetValueLabel(CUnitCareerPanel::SERVICE)), u"0 days 0 hours");
        // A training with no total time shows as a full bar.
        EXPECT_EQ(GetBarPercent(Find("ProgressDisability")), 100);
        const std::vector<int> before = Standings();
        // Copied first because the dismissal takes the soldier out of the barracks, after which
        // the pointer must not be used.
        const int id = soldier->id;
        panel->HandleEvent("ButtonDismiss", 5, Find("ButtonDismiss"));
        EXPECT_EQ(barracks.GetUnit(id), nullptr);
        EXPECT_EQ(Standings(), before);
    }

    CUnitCareerPanel* panel = nullptr;
};

}   // namespace

TEST_F(CraftedSaves, ACraftedCharacterShowsSoundFiguresAndLeavesWithoutAStandingChange)
{
    CStratUnit* soldier = Soldier(1, 1);
    std::ifstream file(CraftedFixture("character_crafted.txt"), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    mdstest::Reading reading(text.str(), true);
    ASSERT_EQ(soldier->GetCharacter()->LoadSave(13, &reading.stream, "", lsmState), 0);
    // Proves that the crafted values were really read; with a known race the check on the
    // standings would test something else.
    ASSERT_EQ(soldier->GetCharacter()->race, 99);
    ShowAndDismiss(soldier);
}

// Takes the way through a whole barracks file, so the soldier comes from the save with id 0 and is
// not made by the test beforehand.
TEST_F(CraftedSaves, ACraftedBarracksSoldierDoesTheSame)
{
    olk::CVirtualFileSystem disk;
    SavedBarracks saved{&barracks};
    ASSERT_EQ(LoadRecordFile(&disk, olk::CAString(CraftedFixture("barracks_crafted.txt").c_str()), saved, lsmState), 0);
    CStratUnit* soldier = barracks.GetUnit(0);
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(soldier->GetCharacter()->race, 99);
    ShowAndDismiss(soldier);
}
