// The career page: the statistics with their sound answers for odd saves, the status line of
// healing, training and neither, the nickname and the dismissal of soldiers and drones.

#include "tests/game/equipgui/SoldierPagesSupport.h"

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "libvorrel/gui/controls/CGUIEdit.h"

#include <climits>

using namespace pagestest;

namespace {

// Every statistic uses the same inner name LabelValue, so a value is told apart only by the parent
// label around it. The face stands in a container of its own beside the career panel, which gives
// the dismissal test a face outside the panel to lose.
std::string CareerDefinition()
{
    std::string stats;
    for (const char* parent : CUnitCareerPanel::VALUE_PARENTS)
        stats += Labelled("LABEL", parent, 0, 0, 100, 20, Labelled("LABEL", "LabelValue"));
    const std::string disability =
        Labelled("CONTROL", "ControlIconDisability") + Labelled("LABEL", "LabelETAProgress") +
        Component("PROGRESS", "ProgressDisability", Props(0, 0, 100, 10));
    std::string children = Component("CONTAINER", "ContainerDisability", Props(0, 0, 200, 60), disability) +
                           Component("CONTAINER", "ContainerStatistics", Props(0, 60, 200, 200), stats) +
                           Labelled("EDIT", "EditboxNick", 0, 300, 120, 20) + Labelled("BUTTON", "ButtonChangeNick") +
                           Labelled("BUTTON", "ButtonDismiss");
    return Window(Component("UNIT_CAREER_PANEL", "PanelCareer", Props(0, 0, 400, 400), children) +
                  Component("CONTAINER", "Squad", Props(500, 0, 200, 100),
                            Component("XICHT_PANEL", "Face", Props(0, 0, 64, 64))));
}

// The order in SetUp matters: the base prepares the barracks and texts, Load creates the controls,
// and only then can the panel be found and bound. The panel belongs to the window and dies with it
// in TearDown, so the pointer is never deleted here.
class CareerPage : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        Load(CareerDefinition());
        panel = Panel<CUnitCareerPanel>("PanelCareer", "CUnitCareerPanel");
        ASSERT_NE(panel, nullptr);
        panel->BindControls();
        panel->SetLinks(&rules, &host);
        host.career = panel;
        // Race 1 is the one race put into the table here. The last test of the file relies on race
        // 11 having no row.
        CRaceRecord human;
        human.id = 1;
        human.name = "Human";
        human.raceCode = 1;
        db().raceTable.Records().push_back(human);
        // The dismissal costs what this row says: with -3.0 the standing of the race drops by 3,
        // which the dismissal test compares with the value it read before.
        CDiplomacyRecord dismissal;
        dismissal.diplomacyCode = 20;
        dismissal.value = -3.0f;
        db().diplomacyTable.Records().push_back(dismissal);
        diplomacy.SetRelation(1, true);
    }
    std::u16string Value(CUnitCareerPanel::Value value) { return TextOf(panel->GetValueLabel(value)); }
    // A control that cannot be found counts as not shown, so the null pointer is not followed.
    bool Shown(const char* name) { return Find(name) && !Find(name)->IsHidden(); }
    // Hands event 5 straight to the panel with the control as its sender, so no mouse input and no
    // dispatch by the window takes part.
    void Click(const char* name) { panel->HandleEvent(name, 5, Find(name)); }

    CUnitCareerPanel* panel = nullptr;
};

}   // namespace

// The share is hits out of hits plus misses: 3 and 1 give 75%. With INT_MAX hits the sum no longer
// fits an int, and a single miss must still keep the text at 99% although the share is almost 100.
// Negative misses count as none, while negative hits give the dash, as no shots do.
TEST_F(CareerPage, EffectivityWithoutShotsWithoutMissesAndNearTheLimit)
{
    struct Case { int hits, misses; const char16_t* text; };
    const Case cases[] = {{0, 0, u"-"},         {5, 0, u"100%"},       {3, 1, u"75%"},
                          {INT_MAX, 1, u"99%"}, {INT_MAX, INT_MAX, u"50%"}, {7, -2, u"100%"},
                          {-5, 2, u"-"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(CUnitCareerPanel::EffectivityText(c.hits, c.misses).GetText().GetBuffer()), c.text)
            << c.hits << "/" << c.misses;
}

TEST_F(CareerPage, TheStatisticsOfASoldierAndAServiceStartInTheFuture)
{
    CStratUnit* soldier = Soldier(1, 1);
    CUnitStats& s = soldier->GetCharacter()->stats;
    // The six hits and two misses give 8 shots and 6 / 8 = 75% effectivity.
    s.enemyKillCount = 4;
    s.hitCount = 6;
    s.missCount = 2;
    s.injuryCount = 1;
    s.survivedMissionCount = 3;
    // Hours are split by 24 for display: 50 is 2 * 24 + 2, so "2 days 2 hours", and 24 is exactly
    // "1 days 0 hours".
    s.hoursOfHealing = 50;
    s.hoursOfTrainings = 24;
    s.timestampUnitInServiceBegin = 10;
    // The host's clock counts seconds and the start of service counts hours. 60 * 3600 seconds are
    // hour 60, and 60 - 10 leaves 50 hours of service.
    host.clockSeconds = 60 * 3600;
    panel->Refresh(soldier);
    EXPECT_EQ(Value(CUnitCareerPanel::KILLS), u"4");
    EXPECT_EQ(Value(CUnitCareerPanel::EFFECTIVITY), u"75%");
    EXPECT_EQ(Value(CUnitCareerPanel::SHOTS), u"8");
    EXPECT_EQ(Value(CUnitCareerPanel::INJURIES), u"1");
    EXPECT_EQ(Value(CUnitCareerPanel::SERVICE), u"2 days 2 hours");
    EXPECT_EQ(Value(CUnitCareerPanel::MISSIONS), u"3");
    EXPECT_EQ(Value(CUnitCareerPanel::SICKBAY), u"2 days 2 hours");
    EXPECT_EQ(Value(CUnitCareerPanel::TRAINING), u"1 days 0 hours");

    s.timestampUnitInServiceBegin = 500;   // later than the clock: a crafted save
    // Hour 500 lies 440 hours after the clock's hour 60. The difference is held at zero, so no
    // negative days are shown.
    panel->Refresh(soldier);
    EXPECT_EQ(Value(CUnitCareerPanel::SERVICE), u"0 days 0 hours");

    // A drone has neither part of the page, so both containers must vanish on the same panel that
    // has just shown a soldier.
    CStratUnit* drone = Soldier(11, 28);
    panel->Refresh(drone);
    EXPECT_FALSE(Shown("ContainerDisability"));
    EXPECT_FALSE(Shown("ContainerStatistics"));
}

// One soldier passes through the states in turn, and each Refresh reads them anew. Healing goes
// before training, training shows when healing does not apply, and the last state has neither.
TEST_F(CareerPage, TheStatusLineShowsHealingTrainingOrNeither)
{
    CStratUnit* soldier = Soldier(1, 1);
    CCharacter& c = *soldier->GetCharacter();
    CUnitTraining& training = c.trainings.trainings[3];
    training.improving = true;
    // 50 of 100 hours are left, so the bar stands at 50 and the label reads 2 * 24 + 2 hours as "2
    // days 2 hours".
    training.timeToImprove = 50;
    training.totalTimeToImprove = 100;
    panel->Refresh(soldier);
    EXPECT_STREQ(panel->GetStatusModel().c_str(), CUnitCareerPanel::TRAINING_ICON);
    EXPECT_EQ(TextOf(Find("LabelETAProgress")), u"2 days 2 hours");
    EXPECT_TRUE(Shown("ProgressDisability"));
    EXPECT_EQ(GetBarPercent(Find("ProgressDisability")), 50);

    training.totalTimeToImprove = 0;   // a crafted save
    // The total is the divisor of the progress, so zero needs an answer of its own: the bar is
    // full.
    panel->Refresh(soldier);
    EXPECT_EQ(GetBarPercent(Find("ProgressDisability")), 100);

    // The training is still improving here, which shows that the wound wins. Healing keeps the
    // time label but has no bar.
    c.health.AddDamage(10, 0, 0);
    panel->Refresh(soldier);
    EXPECT_STREQ(panel->GetStatusModel().c_str(), CUnitCareerPanel::HEALING_ICON);
    EXPECT_EQ(TextOf(Find("ControlIconDisability")), u"ID_HEALING");
    EXPECT_FALSE(Shown("ProgressDisability"));
    EXPECT_TRUE(Shown("LabelETAProgress"));

    host.myrmecol = true;   // no healing in the Myrmecol phase
    // The wound is still there. With healing out of the question the running training comes back
    // to the line.
    panel->Refresh(soldier);
    EXPECT_STREQ(panel->GetStatusModel().c_str(), CUnitCareerPanel::TRAINING_ICON);
    training.improving = false;
    panel->Refresh(soldier);
    EXPECT_EQ(TextOf(Find("ControlIconDisability")), u"ID_DISABILITY_NONE");
    EXPECT_FALSE(Shown("LabelETAProgress"));
    EXPECT_FALSE(Shown("ProgressDisability"));
}

TEST_F(CareerPage, ANewNickIsTakenAndAnEmptyOneIsNot)
{
    CStratUnit* soldier = Soldier(1, 1);
    soldier->nick.SetText(olk::CWString(u"Hawk"));
    auto* edit = window->FindChildOfClass<CGUIEdit>("EditboxNick", "CGUIEdit");
    ASSERT_NE(edit, nullptr);
    // A default CLocString is the empty caption. The click must leave the old nick in place.
    edit->SetCaption(olk::CLocString(), false);
    Click("ButtonChangeNick");
    EXPECT_EQ(std::u16string(soldier->nick.GetText().GetBuffer()), u"Hawk");
    olk::CLocString text;
    text.SetText(olk::CWString(u"Falcon"));
    edit->SetCaption(text, false);
    Click("ButtonChangeNick");
    EXPECT_EQ(std::u16string(soldier->nick.GetText().GetBuffer()), u"Falcon");
    EXPECT_TRUE(host.Called("RedrawSquadFaces"));
    EXPECT_TRUE(host.Called("RedrawAvailableFaces"));
}

// The same button is pressed twice, first answered with No and then with Yes, so the first half
// proves that nothing happens before the question is answered.
TEST_F(CareerPage, DismissingASoldierReturnsHisItemsAndForgetsHim)
{
    CStratUnit* soldier = Soldier(1, 1);
    // The id is copied now because the soldier no longer exists after the dismissal, and his
    // pointer must not be followed then.
    const int id = soldier->id;
    ASSERT_NE(soldier->GetInventory(), nullptr);
    auto rifle = table.Make("Assault rifle");
    // The rifle is moved into the soldier's hand, so the test no longer owns it. The store is
    // counted after this, and its later growth comes from the dismissal.
    ASSERT_TRUE(soldier->PlaceItem(std::move(rifle), SLOT_RIGHT_HAND));
    const size_t storedBefore = store.items.size();
    CXichtPanel* face = window->FindChildOfClass<CXichtPanel>("Face", "CXichtPanel");
    ASSERT_NE(face, nullptr);
    face->SetUnit(0, soldier, 0);
    // The face is both in the window and in the host's list. The panel asks the host for it, and
    // the host gives it up to be deleted.
    host.faces.push_back(face);
    const int before = diplomacy.GetRelationValue(1);

    dialogs.answer = 8;
    Click("ButtonDismiss");
    EXPECT_EQ(barracks.GetUnit(id), soldier);
    EXPECT_EQ(diplomacy.GetRelationValue(1), before);
    EXPECT_EQ(store.items.size(), storedBefore);

    dialogs.answer = 4;
    Click("ButtonDismiss");
    // The refused question is entry 0, so the accepted one is entry 1.
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[1].caption, u"ID_CAPTION_TEXT_DISMISS_UNIT");
    EXPECT_EQ(dialogs.dialogs[1].flags, 0x2000C);
    EXPECT_EQ(barracks.GetUnit(id), nullptr);
    EXPECT_GT(store.items.size(), storedBefore);
    EXPECT_EQ(window->FindChild("Face"), nullptr);
    EXPECT_EQ(diplomacy.GetRelationValue(1), before - 3);
    ASSERT_FALSE(diplomacy.racesRelation[1].relationLog.empty());
    EXPECT_EQ(std::string(diplomacy.racesRelation[1].relationLog.back().c_str()), CDiplomacy::LOG_SOLDIER_DISMISS);
    EXPECT_TRUE(host.Called("SelectFirstUnit"));
    EXPECT_TRUE(host.Called("FillStoreList"));
    EXPECT_TRUE(host.Called("ScrollAvailableListToTop"));
}

TEST_F(CareerPage, DismissingADroneReturnsItsBodyAndASoldierOfNoKnownRaceChangesNoStanding)
{
    CStratUnit* drone = Soldier(11, 28);
    drone->SetInventory(MakeDroneInventory());
    std::unique_ptr<CItem> body = table.Make("Assault rifle");
    ASSERT_TRUE(drone->GetInventory()->PlaceAt(body, 0, 0, SLOT_RIGHT_HAND));
    const size_t storedBefore = store.items.size();
    const int before = diplomacy.GetRelationValue(1);
    // No answer is set in this test, so the default of 4, Yes, applies to any question.
    Click("ButtonDismiss");
    EXPECT_TRUE(host.Called("FinishDroneComposition"));
    // The item placed as the drone's body is the one thing to come back, so the count grows by
    // exactly one.
    EXPECT_EQ(store.items.size(), storedBefore + 1);
    EXPECT_EQ(diplomacy.GetRelationValue(1), before);   // race 11 is not in the Race table
}
