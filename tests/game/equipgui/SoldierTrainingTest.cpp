// The training page: which trainings a soldier may start or continue, the completed slots, the
// attribute buttons of a point distribution, the requirement bars, and starting and stopping with
// their refusals and questions.

#include "tests/game/equipgui/SoldierPagesSupport.h"

#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/lists/CGUIListBox.h"

using namespace pagestest;

namespace {

// Follows the names the panel looks up, taking the attribute controls from the panel's own arrays
// so the two cannot drift apart. Some inner names repeat on purpose: ControlIconName and
// LabelLevel occur in the attribute containers and in the requirement containers.
std::string TrainingDefinition()
{
    // The list's row: a name and a bar. Startable looks for this ProgressTraining in the item of a
    // training.
    const std::string item = Labelled("CONTROL", "Training", 0, 0, 200, 20,
                                      Labelled("CONTROL", "ControlTrainName") +
                                          Component("PROGRESS", "ProgressTraining", Props(0, 10, 100, 8)));
    std::string children =
        Component("LISTBOX", "ListboxAvailTrains", Props(0, 0, 216, 200, "VERTICAL"),
                  Component("SCROLLPANEL", "Panel", Props(0, 0, 200, 200), item));
    std::string slots;
    // The names join slot and level: slot 2, level 1 is "ControlTrain201" inside
    // "ContainerCompleteTrain02".
    for (int k = 1; k <= 3; ++k) {
        std::string boxes;
        for (int b = 1; b <= 3; ++b)
            boxes += Labelled("CHECKBOX", "ControlTrain" + std::to_string(k) + "0" + std::to_string(b), 0, 0, 20, 20,
                              Labelled("CONTROL", "Icon"));
        slots += Labelled("CONTAINER", "ContainerCompleteTrain0" + std::to_string(k), 0, 0, 100, 20, boxes);
    }
    children += Component("CONTAINER", "ContainerCompleteTrains", Props(0, 200, 300, 60), slots);
    for (const char* button : {"ButtonStartTrain", "ButtonStopTrain", "ButtonLevelUp"})
        children += Labelled("BUTTON", button);
    children += Labelled("LABEL", "LabelLevelUps", 0, 0, 60, 20, Labelled("LABEL", "Label"));
    for (int i = 0; i < CUnitTrainingPanel::ATTRIBUTES; ++i) {
        children += Labelled("BUTTON", CUnitTrainingPanel::UP_BUTTONS[i]) +
                    Labelled("BUTTON", CUnitTrainingPanel::DOWN_BUTTONS[i]);
        children += Component("CONTAINER", CUnitTrainingPanel::CONTAINERS[i], Props(0, 0, 200, 20),
                              Component("PROGRESS", CUnitTrainingPanel::BARS[i], Props(0, 0, 100, 10)) +
                                  Labelled("CONTROL", "ControlIconName") + Labelled("LABEL", "LabelLevel"));
    }
    std::string reqs;
    // There is room for three requirements, Container1 to Container3, though a training may ask
    // for six attributes.
    for (int k = 1; k <= 3; ++k)
        reqs += Component("CONTAINER", "Container" + std::to_string(k), Props(0, 20 * k, 200, 20),
                          Labelled("CONTROL", "ControlIconName") + Labelled("LABEL", "LabelLevel") +
                              Component("PROGRESS", "ProgressLevel", Props(0, 0, 100, 10)));
    children += Labelled("LABEL", "LabelTrainingName") + Component("CONTAINER", "PanelReqs", Props(0, 300, 200, 80), reqs);
    children += Component("LISTBOX", "ListboxTrainingDesc", Props(0, 400, 216, 100, "VERTICAL"),
                          Component("SCROLLPANEL", "Panel", Props(0, 0, 200, 100), Labelled("LABEL", "Text")));
    return Window(Component("UNIT_TRAINING_PANEL", "PanelTraining", Props(0, 0, 600, 600), children));
}

// The panel must be bound before its list is asked for, and rules and host must be set before a
// test refreshes it. Both pointers belong to the window. Tests find a list row through the
// CUnitTraining it stands for, not through its position.
class TrainingPage : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        Load(TrainingDefinition());
        panel = Panel<CUnitTrainingPanel>("PanelTraining", "CUnitTrainingPanel");
        ASSERT_NE(panel, nullptr);
        panel->BindControls();
        panel->SetRules(&rules);
        panel->SetHost(&host);
        host.training = panel;
        list = panel->GetTrainingList();
        ASSERT_NE(list, nullptr);
    }
    // A Train_Level row asking the value of every attribute.
    void Require(int type, int level, int value, float days = 2.0f)
    {
        CTrainLevelRecord row;
        row.trainingKind = type;
        row.level = level;
        row.time = days;
        // One value goes to all six attributes, so 0 makes a training anyone meets and 7 one that
        // a soldier with the usual level 3 fails throughout.
        row.strength = row.agility = row.dexterity = row.willpower = row.intelligence = row.perception = value;
        db().trainLevelTable.Records().push_back(row);
    }
    // The row's user data is the address of the soldier's own training entry, so identity is
    // compared and not type or level. The tests ask again after a change instead of keeping the
    // row. Null means that the training is not listed.
    CGUIControl* ItemOf(const CUnitTraining& entry)
    {
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItem(i)->GetUserData() == &entry)
                return list->GetItem(i);
        return nullptr;
    }
    // Whether the entry is listed, and whether its bar shows.
    bool Listed(const CUnitTraining& entry) { return ItemOf(entry) != nullptr; }
    // The page shows the bar only on rows that may be started or continued, so the bar's
    // visibility stands for the permission. A training that is not listed gives false.
    bool Startable(const CUnitTraining& entry)
    {
        CGUIControl* item = ItemOf(entry);
        CGUIWnd* bar = item ? CGUIWnd::AsWnd(item->FindChild("ProgressTraining")) : nullptr;
        return bar && !bar->IsHidden();
    }
    bool Shown(const char* name) { return Find(name) && !Find(name)->IsHidden(); }
    // Event 5 goes directly to the panel, with the button as sender; whether the button is visible
    // makes no difference here.
    void Click(const char* name) { panel->HandleEvent(name, 5, Find(name)); }

    CUnitTrainingPanel* panel = nullptr;
    CGUIListBox* list = nullptr;
};

}   // namespace

// At most three trainings may be under way, and those at level 1 or 2 count. With three begun, a
// fourth at level 0 stays in the list but loses its bar, while the three themselves go on. Race
// limits work the same way: listed, not startable. Level 3 is complete and leaves the list
// altogether.
TEST_F(TrainingPage, WhoMayStartOrContinueWhichTraining)
{
    struct Case
    {
        const char* what;
        int race, subRace;
        // Trainings that are given a level before the refresh; all others keep what a new soldier
        // has.
        std::vector<std::pair<int, int>> levels;   // (entry, level)
        // The one training whose row is checked, as an index, so type 12 is entry 11.
        int entry;
        bool listed, startable;
    };
    // Entries 0..11 are the types 1..12.
    const Case cases[] = {
        {"three started: a fourth at level 0 may not start", 1, 1, {{0, 1}, {1, 2}, {2, 1}}, 5, true, false},
        {"three started: level 1 goes on", 1, 1, {{0, 1}, {1, 2}, {2, 1}}, 0, true, true},
        {"three started: level 2 goes on", 1, 1, {{0, 1}, {1, 2}, {2, 1}}, 1, true, true},
        {"two started: a third may start", 1, 1, {{0, 1}, {1, 2}}, 5, true, true},
        {"the psionic training is for psionics", 1, 1, {}, 11, true, false},
        {"the psionic training of a psionic", 3, 20, {{11, 1}}, 11, true, true},
        {"the cyborg training is for cyborgs", 1, 1, {}, 10, true, false},
        {"the cyborg training of a cyborg", 2, 13, {{10, 1}}, 10, true, true},
        {"level 3 is not listed", 1, 1, {{4, 3}}, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new soldier for each case, so levels from one case do not count towards the three of
        // the next.
        CStratUnit* soldier = Soldier(c.race, c.subRace);
        for (auto [entry, level] : c.levels)
            soldier->GetCharacter()->trainings.trainings[size_t(entry)].level = level;
        panel->Refresh(soldier);
        const CUnitTraining& entry = soldier->GetCharacter()->trainings.trainings[size_t(c.entry)];
        EXPECT_EQ(Listed(entry), c.listed);
        EXPECT_EQ(Startable(entry), c.startable);
    }
}

TEST_F(TrainingPage, ADroneSeesNoTrainingsAndNoButtons)
{
    CStratUnit* drone = Soldier(11, 28);
    // The points are given on purpose: a soldier with two to spend would see the up buttons, so
    // their absence comes from the unit being a drone.
    drone->GetCharacter()->pointToDistributeCount = drone->GetCharacter()->pointToDistributeCountTotal = 2;
    panel->Refresh(drone);
    panel->UpdateAttributeButtons(drone);
    EXPECT_FALSE(Shown("ListboxAvailTrains"));
    EXPECT_FALSE(Shown("ContainerCompleteTrains"));
    EXPECT_FALSE(Shown("ButtonStartTrain"));
    EXPECT_FALSE(Shown("ButtonStopTrain"));
    EXPECT_FALSE(Shown("LabelLevelUps"));
    EXPECT_FALSE(Shown("ButtonLevelUp"));
    for (int i = 0; i < CUnitTrainingPanel::ATTRIBUTES; ++i) {
        EXPECT_FALSE(Shown(CUnitTrainingPanel::UP_BUTTONS[i]));
        EXPECT_FALSE(Shown(CUnitTrainingPanel::DOWN_BUTTONS[i]));
    }
}

TEST_F(TrainingPage, ALevelThreeTrainingFillsItsCompletedSlot)
{
    CStratUnit* soldier = Soldier(1, 1);
    auto& entries = soldier->GetCharacter()->trainings.trainings;
    // Slots are filled in the order of the entries without gaps. Entry 2 is complete and takes
    // slot 1 with all three boxes, entry 7 at level 1 takes slot 2 with one box, and slot 3 stays
    // hidden.
    entries[2].level = 3;
    entries[7].level = 1;
    panel->Refresh(soldier);
    EXPECT_TRUE(Shown("ContainerCompleteTrain01"));
    for (const char* box : {"ControlTrain101", "ControlTrain102", "ControlTrain103"})
        EXPECT_TRUE(Shown(box)) << box;
    // A box carries the level as its tag and the training as its user data, which is all the page
    // needs to show the information of that level.
    EXPECT_EQ(Find("ControlTrain103")->GetTag(), 3);
    EXPECT_EQ(Find("ControlTrain103")->GetUserData(), &entries[2]);
    EXPECT_TRUE(Shown("ControlTrain201"));
    EXPECT_FALSE(Shown("ControlTrain202"));
    EXPECT_FALSE(Shown("ContainerCompleteTrain03"));

    // Checking a completed level shows its information and clears the list's selection.
    auto* box = CGUICheckBox::AsCheckBox(Find("ControlTrain102"));
    ASSERT_NE(box, nullptr);
    // The state is set first and the notice sent by hand afterwards, as the handler works on a box
    // that has already changed.
    box->SetChecked(true, false);
    panel->HandleEvent("ControlTrain102", 10, box);
    EXPECT_TRUE(Shown("LabelTrainingName"));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    box->SetChecked(false, false);
    // Unchecking sends 11 instead of 10, and the information goes away with it.
    panel->HandleEvent("ControlTrain102", 11, box);
    EXPECT_FALSE(Shown("PanelReqs"));
}

// Follows two points through the distribution: raised on trial, one taken back, the rest
// confirmed. Until the confirmation only the distributed level changes and the real level stays 3.
TEST_F(TrainingPage, WithEveryPointSpentOnlyTheRaisedAttributesGoDown)
{
    CStratUnit* soldier = Soldier(1, 1, 3);
    CCharacter& c = *soldier->GetCharacter();
    c.pointToDistributeCount = c.pointToDistributeCountTotal = 2;
    panel->UpdateAttributeButtons(soldier);
    for (int i = 0; i < CUnitTrainingPanel::ATTRIBUTES; ++i) {
        // With points left every attribute may go up. None may go down, since no distributed level
        // is above its real one.
        EXPECT_TRUE(Shown(CUnitTrainingPanel::UP_BUTTONS[i])) << i;
        EXPECT_FALSE(Shown(CUnitTrainingPanel::DOWN_BUTTONS[i])) << i;
    }
    EXPECT_FALSE(Shown("ButtonLevelUp"));
    // Two clicks take dexterity from 3 to 5 and the free points from 2 to 0, which hides every up
    // button.
    Click("ButtonLevelUpDex");
    Click("ButtonLevelUpDex");
    EXPECT_EQ(c.pointToDistributeCount, 0);
    EXPECT_EQ(c.GetAttribute(2).GetDistLevel(), 5);
    for (int i = 0; i < CUnitTrainingPanel::ATTRIBUTES; ++i) {
        EXPECT_FALSE(Shown(CUnitTrainingPanel::UP_BUTTONS[i])) << i;
        // Only dexterity, index 2, has something to give back.
        EXPECT_EQ(Shown(CUnitTrainingPanel::DOWN_BUTTONS[i]), i == 2) << i;
    }
    EXPECT_TRUE(Shown("ButtonLevelUp"));
    EXPECT_EQ(TextOf(FindIn("LabelLevelUps", "Label")), u"0");
    // The bar is measured against 7 with integer division: 5 * 100 / 7 = 71.
    EXPECT_EQ(GetBarPercent(Find("ProgressLevelDex")), 5 * 100 / 7);
    EXPECT_EQ(FindIn("ContainerDexterity", "ControlIconName")->GetTag(), 5);
    // One point goes back, so the distributed level is 4 and one point is free again.
    Click("ButtonLevelDownDex");
    EXPECT_EQ(c.pointToDistributeCount, 1);
    // Confirming makes 4 the real level and takes the one spent point from the total, 2 - 1 = 1.
    // The two levels are equal again, so neither the confirm button nor the down button has
    // anything to act on.
    Click("ButtonLevelUp");
    EXPECT_EQ(c.GetAttribute(2).level, 4);
    EXPECT_EQ(c.pointToDistributeCountTotal, 1);
    EXPECT_FALSE(Shown("ButtonLevelUp"));
    EXPECT_FALSE(Shown(CUnitTrainingPanel::DOWN_BUTTONS[2]));
}

// The percentage is a whole number cut downwards against a cap of 19999: 199 * 100 / 19999 stays
// below 1 and gives 0, 200 just reaches 1. A requirement above the cap, such as 30000, is held at
// 100.
TEST_F(TrainingPage, ARequirementBarCountsAgainstTheAttributeCap)
{
    struct Case { int required, percent; };
    const Case cases[] = {{7, 0}, {199, 0}, {200, 1}, {19999, 100}, {30000, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(CUnitTrainingPanel::RequirementPercent(c.required), c.percent) << c.required;

    Require(3, 1, 7);
    CStratUnit* soldier = Soldier(1, 1, 3);
    // ShowTrainingInfo is given the training but no soldier, so the page has to know his
    // attributes beforehand.
    panel->RefreshAttributeBars(soldier);
    panel->ShowTrainingInfo(&soldier->GetCharacter()->trainings.trainings[2], 1);
    EXPECT_TRUE(Shown("PanelReqs"));
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "Container" + std::to_string(k);
        EXPECT_TRUE(Shown(name.c_str()));
        // The search starts at the container because each of the three holds controls of the same
        // names.
        CGUIWnd* container = Find(name.c_str());
        EXPECT_EQ(GetBarPercent(CGUIWnd::AsWnd(container->FindChild("ProgressLevel"))), 0);
        EXPECT_TRUE(CGUIWnd::AsWnd(container->FindChild("ControlIconName"))->IsCheckedLook());   // 3 < 7
    }
    // Strength, dexterity and agility are shown; willpower and the rest find no room.
    EXPECT_TRUE(FindIn("ContainerStrength", "ControlIconName")->IsCheckedLook());
    EXPECT_TRUE(FindIn("ContainerAgility", "ControlIconName")->IsCheckedLook());
    // All six attributes are below 7, yet only those listed in the three containers are marked, so
    // willpower stays plain.
    EXPECT_FALSE(FindIn("ContainerWillpower", "ControlIconName")->IsCheckedLook());
}

// Stopping throws the progress away, unlike pausing, which the last test covers.
TEST_F(TrainingPage, StoppingHalfwayAndStartingAgainTakesTheWholeTime)
{
    // The values of 0 keep requirements out of the way, and 2 days become 2 * 24 = 48 hours to
    // improve.
    Require(1, 1, 0, 2.0f);
    CStratUnit* soldier = Soldier(1, 1);
    CUnitTraining& first = soldier->GetCharacter()->trainings.trainings[0];
    panel->Refresh(soldier);
    list->SelectItemObject(ItemOf(first), true);
    // The selection handler is called by hand, so the buttons fit the selected row before one is
    // pressed.
    panel->OnTrainingSelected(list);
    ASSERT_TRUE(Shown("ButtonStartTrain"));
    Click("ButtonStartTrain");
    EXPECT_TRUE(first.improving);
    EXPECT_EQ(first.timeToImprove, 48);
    EXPECT_TRUE(Shown("ButtonStopTrain"));
    EXPECT_TRUE(host.Called("RefreshFaceIcons"));
    // Half the time passes, 48 - 24 = 24 hours left, so a restart can be told from a continuation.
    first.Advance(24);

    // After No the training must run on with its 24 hours untouched.
    dialogs.answer = 8;   // No
    Click("ButtonStopTrain");
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].flags, 0x2000C);
    EXPECT_EQ(dialogs.dialogs[0].caption, u"ID_CAPTION_TEXT_STOP_TRAINING");
    EXPECT_TRUE(first.improving);
    EXPECT_EQ(first.timeToImprove, 24);

    dialogs.answer = 4;   // Yes
    Click("ButtonStopTrain");
    EXPECT_FALSE(first.improving);
    // The row is looked up and selected again, since stopping changes the page.
    list->SelectItemObject(ItemOf(first), true);
    panel->OnTrainingSelected(list);
    Click("ButtonStartTrain");
    EXPECT_TRUE(first.improving);
    // Had the old progress been kept, 24 would stand here.
    EXPECT_EQ(first.timeToImprove, 48);
    EXPECT_EQ(first.GetProgressPercent(), 0);
}

// The refusal is a plain notice and has to come before any change: the training does not start and
// the host is not asked to take away a face.
TEST_F(TrainingPage, AWoundedSoldierIsToldHeCannotTrain)
{
    CStratUnit* soldier = Soldier(1, 1);
    soldier->GetCharacter()->health.AddDamage(5, 0, 0);
    CUnitTraining& first = soldier->GetCharacter()->trainings.trainings[0];
    panel->Refresh(soldier);
    list->SelectItemObject(ItemOf(first), true);
    Click("ButtonStartTrain");
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].flags, 0x20400);
    EXPECT_EQ(dialogs.dialogs[0].kind, 4);
    EXPECT_EQ(dialogs.dialogs[0].caption, u"ID_CAPTION_TEXT_CAN_NOT_TRAIN");
    EXPECT_EQ(dialogs.dialogs[0].body, u"ID_BODY_TEXT_CAN_NOT_TRAIN");
    EXPECT_FALSE(first.improving);
    EXPECT_FALSE(host.Called("RemoveFaceOfUnit"));
}

TEST_F(TrainingPage, ASquadSoldierSentToTrainingLeavesTheSquadAndItsFaces)
{
    CStratUnit* soldier = Soldier(1, 1);
    // AddUnit may already have placed him, so he is taken out first and then put into squad place
    // 0 for certain.
    barracks.RemoveUnitFromSquad(soldier->id, false);
    ASSERT_TRUE(barracks.AddUnitToSquad(soldier->id, 0, true, false));
    panel->Refresh(soldier);
    list->SelectItemObject(ItemOf(soldier->GetCharacter()->trainings.trainings[0]), true);
    Click("ButtonStartTrain");
    // Starting a training takes him out of the squad and sets him aside, where the barracks can
    // find him again. The host is told to remove his face.
    EXPECT_FALSE(barracks.IsInSquadOrTokenSquad(soldier->id));
    EXPECT_NE(barracks.FindSetAside(soldier->id), -1);
    EXPECT_TRUE(host.Called("RemoveFaceOfUnit"));
}

TEST_F(TrainingPage, ARunningTrainingIsSelectedByTheListAndOffersStop)
{
    Require(5, 1, 0, 3.0f);
    CStratUnit* soldier = Soldier(1, 1);
    CUnitTraining& running = soldier->GetCharacter()->trainings.trainings[4];
    // The training is started on the entry itself and not through the page, as if it had been
    // running before the page was opened.
    running.StartImproving();
    // 3 days are 72 hours, and 36 of them are half, which gives the bar its 50.
    running.Advance(36);
    panel->Refresh(soldier);
    // The list's own selection notice reaches the page through its bindings.
    ASSERT_NE(list->GetSelectedItem(), nullptr);
    EXPECT_EQ(list->GetSelectedItem()->GetUserData(), &running);
    EXPECT_TRUE(Shown("ButtonStopTrain"));
    EXPECT_FALSE(Shown("ButtonStartTrain"));
    EXPECT_TRUE(Shown("LabelTrainingName"));
    CGUIWnd* bar = CGUIWnd::AsWnd(list->GetSelectedItem()->FindChild("ProgressTraining"));
    EXPECT_EQ(GetBarPercent(bar), 50);

    // A paused one is offered to go on.
    running.paused = true;
    // A paused training counts as one to start, so the buttons change places after the refresh.
    panel->Refresh(soldier);
    EXPECT_FALSE(Shown("ButtonStopTrain"));
    EXPECT_TRUE(Shown("ButtonStartTrain"));
    Click("ButtonStartTrain");
    EXPECT_FALSE(running.paused);
    // A restart would have set the full 72 hours again.
    EXPECT_EQ(running.timeToImprove, 36);   // resumed, not restarted
}
