// The diplomacy page of the base management window and its three dialogs on a desktop that is never
// created: the race items, their bars and graph, what the page's buttons post, the material dialogs'
// boxes and sliders and the reinforcement dialog's offers, costs and hires.

#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/geosphere/CDiplomacySheet.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/configdb/tables/UnitRecords.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/stratgui/DiplomacyFixtures.h"
#include "tests/game/stratgui/GlobeWindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives "(missing)" for a null control, so a wrong name shows up in the failure message.
std::u16string TextOf(const CGUIWnd* control)
{
    return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
}

// The game world and desktop every test of this file works on.
class DiplomacyBase : public ::testing::Test
{
protected:
    CDiplomacy& Diplomacy() { return world.game->diplomacy; }
    // Goes through world.globe, while Diplomacy goes through world.game. A test that exchanges the
    // game has to set world.globe again, or this returns the stocks of the other game.
    CResourcePool& Stocks() { return world.globe->resourcePool; }

    // Constructed before the desktop and the world and destroyed after them. It also collects the
    // message dialogs the code opens, which the tests count and read.
    strattest::TestServices services;
    globewnd::RecordingDesktop desktop;
    mgmttest::BaseWorld world;
};

class DiplomacyPage : public DiplomacyBase
{
protected:
    // The window is registered with the manager after its definition has loaded. A failed load
    // ends here and TearDown still finds a valid pointer to delete.
    void SetUp() override
    {
        window = new CBaseManagementWnd(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(diplotest::ManagementDefinition().c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window);
    }
    void TearDown() override
    {
        // The manager must not keep a pointer to the window once it is deleted.
        desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
    }
    // The game is set first because everything after it reads from it, and the diplomacy page is
    // selected last, on a refreshed window. Running this again rebuilds the race items, which
    // merely changing pages does not do.
    void Open()
    {
        window->SetStratGame(world.game.get());
        window->Show();
        window->Refresh();
        window->SelectSheet(CBaseManagementWnd::PAGE_DIPLOMACY);
    }
    CGUIListBox* List() const { return window->FindChildOfClass<CGUIListBox>("ListboxDiplomacy", "CGUIListBox"); }
    std::vector<std::string> ItemNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < List()->GetItemCount(); ++i)
            names.push_back(List()->GetItem(i)->GetNameText());
        return names;
    }
    // Searches inside one race item, because all items have the same child names and a search from
    // the window could not tell them apart.
    CGUIWnd* InItem(int item, const char* name) const { return CGUIWnd::AsWnd(List()->GetItem(item)->FindChild(name)); }
    // Delivers the click event, 5, directly to the window. Whether the button is disabled plays no
    // part on this way, so it tests the handler alone.
    void Press(const char* button) { window->HandleEvent(button, 5, window->FindChild(button)); }

    CBaseManagementWnd* window = nullptr;
};

// Race 1 is in relation from the start. Taking out 2 and adding 3 leaves a gap in the race
// numbers, so the second item has index 1 but race 3.
TEST_F(DiplomacyPage, ListsTheRacesInRelationInTheirOrder)
{
    Diplomacy().racesRelation[2].isRelation = false;
    Diplomacy().racesRelation[3].isRelation = true;
    Open();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"ControlHumanFaction", "ControlPsionicFaction"}));
    // The tag holds the race number. Code that needs the race must read it from there and not use
    // the item's index.
    EXPECT_EQ(List()->GetItem(1)->GetTag(), 3);
    // Filling the list selects nothing, so the buttons have no race to work on until the player
    // picks one.
    EXPECT_EQ(List()->GetSelectedIndex(), -1);
    // The page keeps its items until the window is opened again.
    Diplomacy().racesRelation[2].isRelation = true;
    window->SelectSheet(CBaseManagementWnd::PAGE_BASES);
    window->SelectSheet(CBaseManagementWnd::PAGE_DIPLOMACY);
    EXPECT_EQ(ItemNames().size(), 2u);
    Open();
    // Races 1, 2 and 3 are listed once the reopened window has rebuilt its items.
    EXPECT_EQ(ItemNames().size(), 3u);
}

// The position is (100 - relation) / 200 with the relation held between -100 and 100. So 50 gives
// 0.25, 0 gives the middle at 0.5, and 150 counts as 100 and gives 0.
TEST_F(DiplomacyPage, TheRelationBarIsInvertedAndHeldInItsRange)
{
    Open();
    auto* bar = static_cast<CGUIScrollBar*>(InItem(0, "ScrollBarRelation"));
    ASSERT_NE(bar, nullptr);
    const struct { int relation; float position; } cases[] = {{100, 0.0f}, {0, 0.5f}, {-100, 1.0f}, {150, 0.0f}, {-150, 1.0f}, {50, 0.25f}};
    for (const auto& c : cases) {
        Diplomacy().racesRelation[1].relationValue = c.relation;
        // The bars do not follow the data by themselves; this call carries the new relation into
        // the existing items.
        window->UpdateDiplomacyItems();
        EXPECT_FLOAT_EQ(bar->GetPosition(), c.position) << c.relation;
    }
}

// The history is stored oldest first and drawn from its end: bar 0 shows 70, bar 1 shows 10, bar 2
// shows -40. With three values the bars 3 to 9 are hidden.
TEST_F(DiplomacyPage, TheGraphShowsTheLastValuesNewestFirst)
{
    Diplomacy().racesRelation[1].relationHistory = {-40, 10, 70};
    Open();
    CGUIWnd* graph = InItem(0, "ControlViewGraph");
    ASSERT_NE(graph, nullptr);
    for (int i = 0; i < 10; ++i) {
        CGUIWnd* bar = CGUIWnd::AsWnd(graph->FindChild(("Progress" + std::to_string(i)).c_str()));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->IsHidden(), i >= 3) << i;
    }
    // The same history once more, given directly to the static function, so the choice of the
    // value is tested apart from the drawing.
    const std::vector<int32_t> history = {-40, 10, 70};
    const int expected[] = {70, 10, -40};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        ASSERT_TRUE(CDiplomacySheet::GraphBarValue(history, i, value));
        EXPECT_EQ(value, expected[i]);
    }
    // An index past the history or below zero returns false and leaves the output alone, so the
    // caller must look at the result before using the value.
    int untouched = 12345;
    EXPECT_FALSE(CDiplomacySheet::GraphBarValue(history, 3, untouched));
    EXPECT_FALSE(CDiplomacySheet::GraphBarValue(history, -1, untouched));
    EXPECT_EQ(untouched, 12345);
}

// The limit is strict: a relation of 0 still disables the button and 1 enables it.
TEST_F(DiplomacyPage, AskingForMaterialNeedsAPositiveRelation)
{
    Open();
    for (const auto& [relation, disabled] : {std::pair{0, true}, std::pair{1, false}, std::pair{-5, true}}) {
        Diplomacy().racesRelation[1].relationValue = relation;
        window->UpdateDiplomacyItems();
        EXPECT_EQ(InItem(0, "ButtonAskMat")->IsDisabled(), disabled) << relation;
    }
}

// The handlers have to check for a selection themselves: no message is posted, the window stays
// enabled and the partner remains 0.
TEST_F(DiplomacyPage, WithoutASelectedRaceTheButtonsDoNothing)
{
    Open();
    for (const char* button : {"ButtonAskMat", "ButtonSendMat", "ButtonAskPeople"})
        Press(button);
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(window->IsDisabled());
    EXPECT_EQ(Diplomacy().partnerRace, 0);
    EXPECT_TRUE(services.dialogs.empty());
}

// The second item stands for race 3, so the partner can only be right if it comes from the item's
// tag. Sending posts 131 and asking posts 129.
TEST_F(DiplomacyPage, TheMaterialButtonsMakeTheRaceThePartnerAndOpenTheirDialogs)
{
    Diplomacy().racesRelation[3].isRelation = true;
    Open();
    List()->SelectItem(1, true);
    EXPECT_EQ(window->GetDiplomacySheet().GetSelectedRace(), 3);
    Press("ButtonSendMat");
    EXPECT_EQ(Diplomacy().partnerRace, 3);
    EXPECT_TRUE(window->IsDisabled());
    EXPECT_EQ(desktop.posted, std::vector<int>{131});
    // Opening a dialog disables the management window. No dialog really runs here to enable it
    // again, so the test does that before the next press.
    window->Enable();
    List()->SelectItem(0, true);
    Press("ButtonAskMat");
    EXPECT_EQ(Diplomacy().partnerRace, 1);
    EXPECT_EQ(desktop.posted.back(), 129);
}

// The unit table has no recruits for this race, so instead of the dialog a message appears. The
// partner is set before that is known and stays set.
TEST_F(DiplomacyPage, AnEmptyOfferShowsTheMessageAndKeepsTheWindow)
{
    Open();
    List()->SelectItem(0, true);
    Press("ButtonAskPeople");
    EXPECT_EQ(Diplomacy().partnerRace, 1);
    EXPECT_TRUE(desktop.posted.empty());
    // Nothing opens that could enable the window again later, so it must not be disabled on this
    // way.
    EXPECT_FALSE(window->IsDisabled());
    ASSERT_EQ(services.dialogs.size(), 1u);
    EXPECT_EQ(services.dialogs[0].flags, 1024);
    EXPECT_EQ(services.dialogs[0].kind, 4);
    // No text is registered for these keys, so the key itself is shown.
    EXPECT_EQ(services.dialogs[0].caption, u"ID_CAPTION_NO_REINFORCEMENTS");
    EXPECT_EQ(services.dialogs[0].body, u"ID_BODY_NO_REINFORCEMENTS");
}

// A recruit whose coefficient equals the relation is offered: the page passes the relation itself.
TEST(DiplomacyRecruits, ARecruitOfTheRelationsCoefficientIsOffered)
{
    CUnitTable units;
    CUnitRecord recruit;
    recruit.raceCode = 1;
    recruit.aiType = 14;
    // The coefficient sits exactly on the limit: a relation of 7 offers the recruit and 6 does
    // not.
    recruit.diplomacycoef = 7;
    units.Records().push_back(recruit);
    std::vector<int> offered;
    units.CollectRecruits(1, CDiplomacySheet::RecruitLimit(7), offered);
    // The result holds positions in the unit table, and the only record is at 0.
    EXPECT_EQ(offered, std::vector<int>{0});
    // Emptied so that the second check cannot see the result of the first.
    offered.clear();
    units.CollectRecruits(1, CDiplomacySheet::RecruitLimit(6), offered);
    EXPECT_TRUE(offered.empty());
}

// A save can name any race: a race without an item of its own is left out with a logged line, and
// history values far outside the range fill their bars and no more.
TEST_F(DiplomacyPage, AnOddSaveFillsThePageWithoutTheUnknownRace)
{
    // Slot 5 is in relation but names race 99, for which the list has no template. The values of
    // 500 and -500 lie outside the range the bars can show.
    Diplomacy().racesRelation[5].isRelation = true;
    Diplomacy().racesRelation[5].raceType = 99;
    Diplomacy().racesRelation[1].relationHistory = {500, -500, 500};
    Open();
    EXPECT_EQ(ItemNames(), std::vector<std::string>{"ControlHumanFaction"});
}

// ---- The material dialogs ------------------------------------------------------------------------

class MaterialDialogs : public DiplomacyBase
{
protected:
    template <class W>
    std::unique_ptr<W> Make(const std::string& definition)
    {
        // Builds any of the material dialogs from its definition and gives it the game, but does
        // not show it, so tests can change data or controls first. The load is checked without a
        // fatal assertion because the function returns a value. The caller owns the dialog.
        auto window = std::make_unique<W>(&desktop);
        EXPECT_EQ(window->LoadDefinitionFromString(definition.c_str()), 0);
        window->SetStratGame(world.game.get());
        return window;
    }
    static CGUICheckBox* Box(CGUIWnd& window, const char* name)
    {
        return window.FindChildOfClass<CGUICheckBox>(name, "CGUICheckBox");
    }
    static CGUIScrollBar* Slider(CGUIWnd& window, const char* name)
    {
        return window.FindChildOfClass<CGUIScrollBar>(name, "CGUIScrollBar");
    }
};

// A slider starts at 0.2 and shows the whole units it stands for: a fifth of 57 is 11.4 and shows
// 11. A stock of zero or below disables its slider and leaves it at 0.
TEST_F(MaterialDialogs, SlidersStartAtAFifthOfTheirStockAndShowTheAmount)
{
    Stocks().human = 57, Stocks().cyborg = 0, Stocks().psionic = -20;
    Diplomacy().partnerRace = 4;
    auto window = Make<CSendMaterialWnd>(diplotest::SendMaterialDefinition());
    window->Show();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_FALSE(window->IsAccepted());
    EXPECT_FLOAT_EQ(Slider(*window, "sbHuman")->GetPosition(), 0.2f);
    EXPECT_EQ(TextOf(Slider(*window, "sbHuman")), u"11");
    for (const char* empty : {"sbCyber", "sbPsionic"}) {
        EXPECT_TRUE(Slider(*window, empty)->IsDisabled()) << empty;
        EXPECT_FLOAT_EQ(Slider(*window, empty)->GetPosition(), 0.0f);
        EXPECT_EQ(TextOf(Slider(*window, empty)), u"0");
    }
    Slider(*window, "sbHuman")->SetPosition(1.0f);
    // Setting the position does not by itself deliver an event in this test, so the slider event,
    // 3, is sent by hand and the text follows.
    window->HandleEvent("sbHuman", 3, Slider(*window, "sbHuman"));
    EXPECT_EQ(TextOf(Slider(*window, "sbHuman")), u"57");
    // A slider moved while disabled still sends nothing from a stock below zero.
    Slider(*window, "sbPsionic")->SetPosition(1.0f);
    // Amounts are numbered from 0, so 2 is psionic. At full position a stock of -20 would give
    // -20, and sending that would add to the stock; the amount is held at 0 instead.
    EXPECT_EQ(window->Amount(2), 0);

    // Enter sends the amounts as they are.
    const int before = Diplomacy().racesRelation[4].relationLog.size();
    EXPECT_EQ(window->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0), 0);
    // The slider was at its end, so all 57 are gone. The negative psionic stock is unchanged
    // because nothing was sent from it.
    EXPECT_EQ(Stocks().human, 0);
    EXPECT_EQ(Stocks().cyborg, 0);
    EXPECT_EQ(Stocks().psionic, -20);
    // One sending writes one line into the log, however many resources it contains.
    EXPECT_EQ(int(Diplomacy().racesRelation[4].relationLog.size()), before + 1);
    EXPECT_TRUE(window->IsAccepted());
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(desktop.posted, std::vector<int>{132});
}

TEST_F(MaterialDialogs, EnterAndYesSendTheSameAndCancelChangesNothing)
{
    for (bool byKey : {true, false}) {
        // Each pass works on a new game, so stocks and relations changed by the key cannot affect
        // the pass with the button.
        mgmttest::BaseWorld fresh;
        world.game.swap(fresh.game);
        // The globe pointer still points into the game that was swapped out, so it has to follow;
        // Stocks reads through it.
        world.globe = static_cast<CGeosphere*>(world.game->geosphere.get());
        Stocks().human = 100, Stocks().cyborg = 30, Stocks().psionic = 10;
        Diplomacy().partnerRace = 4;
        auto window = Make<CSendMaterialWnd>(diplotest::SendMaterialDefinition());
        window->Show();
        // The other sliders stay at 0.2. From 100 human 20 are sent, from 30 cyborg half, which is
        // 15, and from 10 psionic 2, leaving 80, 15 and 8.
        Slider(*window, "sbCyber")->SetPosition(0.5f);
        if (byKey)
            window->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);
        else
            window->HandleEvent("ButtonYes", 5, window->FindChild("ButtonYes"));
        EXPECT_EQ(Stocks().human, 80) << byKey;
        EXPECT_EQ(Stocks().cyborg, 15) << byKey;
        EXPECT_EQ(Stocks().psionic, 8) << byKey;
        // The games are exchanged back before the new world ends, so each world destroys the game
        // it created.
        world.game.swap(fresh.game);
        world.globe = static_cast<CGeosphere*>(world.game->geosphere.get());
    }
    auto window = Make<CSendMaterialWnd>(diplotest::SendMaterialDefinition());
    Stocks().human = 100;
    window->Show();
    // Removes the messages of the two sendings, so that only the one from Escape is compared
    // below.
    desktop.posted.clear();
    EXPECT_EQ(window->OnKeyDown(CDiplomacyDialog::KEY_ESCAPE, 0, 0), 0);
    EXPECT_EQ(Stocks().human, 100);
    EXPECT_FALSE(window->IsAccepted());
    EXPECT_EQ(desktop.posted, std::vector<int>{132});
    // The result 1 means the key was not used by the dialog, in contrast to the 0 of Escape and
    // Enter.
    EXPECT_EQ(window->OnKeyDown('A', 0, 0), 1);
}

TEST_F(MaterialDialogs, AskingForOneKindTurnsTheRelationIntoThatResource)
{
    // The cultists' goodwill converts one to one; a relation below zero makes the asked amount grow.
    Diplomacy().partnerRace = 4;
    Diplomacy().racesRelation[4].relationValue = -30;
    Stocks().psionic = 5;
    auto window = Make<CAskForMaterialWnd>(diplotest::AskMaterialDefinition());
    // Ticked before Show on purpose: showing the dialog has to clear the boxes, or this one and
    // the psionic box would both count as asked for.
    Box(*window, "CheckboxHuman")->SetChecked(true, false);
    window->Show();
    EXPECT_FALSE(Box(*window, "CheckboxHuman")->IsChecked());   // nothing survives from the last request
    Box(*window, "CheckboxPsionic")->SetChecked(true, false);
    window->HandleEvent("ButtonYes", 5, window->FindChild("ButtonYes"));
    // The relation of -30 is subtracted from the stock: 5 - (-30) = 35. The relation is used up
    // and ends at 0.
    EXPECT_EQ(Stocks().psionic, 35);
    EXPECT_EQ(Diplomacy().racesRelation[4].relationValue, 0);
    // The message reports the delivery, so exactly one dialog belongs to a request that was
    // carried out.
    ASSERT_EQ(services.dialogs.size(), 1u);
    EXPECT_EQ(services.dialogs[0].flags, 1024);
    EXPECT_EQ(services.dialogs[0].kind, 3);
    EXPECT_EQ(services.dialogs[0].caption, u"ID_CAPTION_TEXT_MATERIAL_RETRIEVED");
    EXPECT_EQ(services.dialogs[0].body, u"ID_BODY_TEXT_MATERIAL_RETRIEVED");
    EXPECT_TRUE(window->IsAccepted());
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(desktop.posted, std::vector<int>{130});
}

// Only a single ticked box is a valid request. With two, Enter closes the dialog but converts
// nothing and shows no message, so the result is the same as with Escape.
TEST_F(MaterialDialogs, TwoBoxesOrEscapeCloseWithoutAChange)
{
    Diplomacy().partnerRace = 4;
    Diplomacy().racesRelation[4].relationValue = -30;
    auto window = Make<CAskForMaterialWnd>(diplotest::AskMaterialDefinition());
    window->Show();
    Box(*window, "CheckboxHuman")->SetChecked(true, false);
    Box(*window, "CheckboxCyber")->SetChecked(true, false);
    window->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);
    EXPECT_TRUE(services.dialogs.empty());
    EXPECT_EQ(Diplomacy().racesRelation[4].relationValue, -30);
    EXPECT_FALSE(window->IsAccepted());
    // The same dialog object is shown again, so it has to work for a second request after it was
    // closed.
    window->Show();
    EXPECT_EQ(window->OnKeyDown(CDiplomacyDialog::KEY_ESCAPE, 0, 0), 0);
    EXPECT_FALSE(window->IsAccepted());
    // Closing posts 130 whether or not anything was asked for; only IsAccepted tells the
    // difference.
    EXPECT_EQ(desktop.posted, (std::vector<int>{130, 130}));
}

// ---- The reinforcement dialog --------------------------------------------------------------------

class PeopleDialog : public DiplomacyBase
{
protected:
    // The stocks are chosen so that one resource is empty: any offer that costs psionic material
    // cannot be paid.
    void SetUp() override
    {
        Stocks().human = 100, Stocks().cyborg = 50, Stocks().psionic = 0;
        Diplomacy().partnerRace = 1;
        window = std::make_unique<CAskForPeopleWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(diplotest::AskPeopleDefinition().c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
    }
    void TearDown() override
    {
        desktop.GetGUIWndManager()->ForgetWindow(window.get());
        // The window goes before the units, because its attribute panel keeps a pointer to the
        // offered unit it shows. Candidates and hired units are removed after that.
        window.reset();
        world.game->barracks.ClearCandidates();
        world.game->barracks.DeleteAllUnits();
    }
    // Puts a unit with the given price among the candidates. Costs are numbered from 1 here:
    // human, cyborg, psionic. The barracks own the unit and the returned pointer is only borrowed;
    // it ends with the unit.
    CStratUnit* Offer(int human, int cyborg, int psionic)
    {
        auto unit = std::make_unique<CStratUnit>(1, 1, 0);
        unit->SetCost(1, human);
        unit->SetCost(2, cyborg);
        unit->SetCost(3, psionic);
        world.game->barracks.candidates.push_back(std::move(unit));
        return world.game->barracks.candidates.back().get();
    }
    // The list is filled from the candidates when the dialog is shown, so offers have to be made
    // before this call.
    void Open()
    {
        window->SetStratGame(world.game.get());
        window->Show();
    }
    CGUIListBox* List() const { return window->FindChildOfClass<CGUIListBox>("ListboxOffered", "CGUIListBox"); }
    // Searches the whole window and so suits only names that occur once, such as the totals. Costs
    // inside the list are read through their item.
    std::u16string Text(const char* name) const { return TextOf(CGUIWnd::AsWnd(window->FindChild(name))); }
    std::vector<std::u16string> Texts(std::initializer_list<const char*> names) const
    {
        std::vector<std::u16string> texts;
        for (const char* name : names)
            texts.push_back(Text(name));
        return texts;
    }
    bool OkEnabled() const { return !CGUIWnd::AsWnd(window->FindChild("ButtonOK"))->IsDisabled(); }

    std::unique_ptr<CAskForPeopleWnd> window;
};

// The definition calls the panels "Attributes" and "Face". After loading they are found only under
// the names the dialog uses, even before it is shown.
TEST_F(PeopleDialog, ThePanelsOfTheDefinitionBearTheNamesTheDialogFinds)
{
    EXPECT_NE(window->FindChildOfClass<CUnitAttrsPanel>("PanelQuickInfo", "CUnitAttrsPanel"), nullptr);
    EXPECT_EQ(window->FindChild("Attributes"), nullptr);
    EXPECT_EQ(window->FindChild("Face"), nullptr);
    Offer(1, 0, 0);
    Open();
    ASSERT_EQ(List()->GetItemCount(), 1);
    CGUIHierarchyObject* face = List()->GetItem(0)->FindChild("ControlFace");
    ASSERT_NE(face, nullptr);
    // The class is checked on the cloned item and not on the template, since the clones are what
    // the dialog works with.
    EXPECT_TRUE(face->IsClass("CXichtPanel"));   // the list's clone is a face panel too
}

// With stocks of 100, 50 and 0 the first two offers can be paid, each by itself, and the third
// lacks one psionic unit. Opening selects the first: 40 and 10 leave 60 and 40.
TEST_F(PeopleDialog, TheSelectedOfferIsSummedAndTheUnaffordableDisabled)
{
    Offer(40, 10, 0);
    Offer(70, 0, 0);
    Offer(0, 0, 1);
    Open();
    ASSERT_EQ(List()->GetItemCount(), 3);
    EXPECT_EQ(TextOf(CGUIWnd::AsWnd(List()->GetItem(0)->FindChild("HumanCost"))), u"40");
    EXPECT_NE(window->GetSelectedFace(), nullptr);
    // The marked face has to belong to the selected row; every row has a face of the same name.
    EXPECT_EQ(window->GetSelectedFace()->GetParent(), List()->GetItem(0));
    EXPECT_EQ(Texts({"HumanTotal", "CyberTotal", "PsionicTotal"}), (std::vector<std::u16string>{u"40", u"10", u"0"}));
    EXPECT_EQ(Texts({"HumanRemains", "CyberRemains", "PsionicRemains"}),
              (std::vector<std::u16string>{u"60", u"40", u"0"}));
    EXPECT_FALSE(List()->GetItem(1)->IsDisabled());
    EXPECT_TRUE(List()->GetItem(2)->IsDisabled());
    // The label of the resource that falls short is disabled along with the item, which shows what
    // is missing.
    EXPECT_TRUE(CGUIWnd::AsWnd(List()->GetItem(2)->FindChild("PsionicCost"))->IsDisabled());
    EXPECT_TRUE(OkEnabled());

    // Down selects the next offer: its face alone is marked and its cost summed.
    window->OnKeyDown(CDiplomacyDialog::KEY_DOWN, 0, 0);
    EXPECT_EQ(window->GetSelectedFace()->GetParent(), List()->GetItem(1));
    // Moving the selection has to remove the mark from the old face, or two offers would look
    // selected.
    EXPECT_FALSE(CGUIWnd::AsWnd(List()->GetItem(0)->FindChild("ControlFace"))->IsCheckedLook());
    EXPECT_EQ(Text("HumanTotal"), u"70");
    // The remainder is computed from the stocks and not from the previous selection: 100 - 70 =
    // 30.
    EXPECT_EQ(Text("HumanRemains"), u"30");
}

TEST_F(PeopleDialog, OkHiresAndTheNextFrameListsTheRest)
{
    Offer(40, 10, 0);
    Offer(70, 0, 0);
    Offer(0, 0, 1);
    Open();
    window->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);
    // The first Enter leaves a refill pending, and until it is done further hires are ignored.
    // Otherwise a quick second press would act on a list that no longer matches the candidates.
    window->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);   // the same frame: no second hire
    EXPECT_EQ(world.game->barracks.GetUnitCount(), 1);
    EXPECT_EQ(world.game->barracks.candidates.size(), 2u);
    // The price is taken at once, 100 - 40 and 50 - 10, while the list follows only with the next
    // update.
    EXPECT_EQ(Stocks().human, 60);
    EXPECT_EQ(Stocks().cyborg, 40);
    EXPECT_TRUE(window->IsRefillPending());
    // Stands for the next frame: it carries out the pending refill and clears the flag.
    window->OnUpdate();
    EXPECT_FALSE(window->IsRefillPending());
    ASSERT_EQ(List()->GetItemCount(), 2);
    // 70 human is more than is left: nothing can be selected now.
    EXPECT_TRUE(List()->GetItem(0)->IsDisabled());
    EXPECT_EQ(window->GetSelectedFace(), nullptr);
    EXPECT_FALSE(OkEnabled());
    EXPECT_EQ(Text("HumanRemains"), u"60");
    // Hiring does not close the dialog, and the flag is set only when it closes.
    EXPECT_FALSE(window->IsAccepted());
}

TEST_F(PeopleDialog, AfterTheLastHireOkIsDisabled)
{
    Offer(10, 0, 0);
    Offer(20, 0, 0);
    Open();
    // The face is taken from the list item, so the event belongs to that offer; a double click
    // hires just as OK does.
    window->HandleEvent("ControlFace", 28, List()->GetItem(0)->FindChild("ControlFace"));   // double click
    window->OnUpdate();
    EXPECT_EQ(List()->GetItemCount(), 1);
    EXPECT_EQ(TextOf(CGUIWnd::AsWnd(List()->GetItem(0)->FindChild("HumanCost"))), u"20");
    // The refill selects again by itself, so the next click on OK has an offer to hire.
    EXPECT_NE(window->GetSelectedFace(), nullptr);   // the first affordable offer
    window->HandleEvent("ButtonOK", 5, window->FindChild("ButtonOK"));
    window->OnUpdate();
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_FALSE(OkEnabled());
    // 100 - 10 - 20 = 70: both prices have been paid once.
    EXPECT_EQ(Stocks().human, 70);
    EXPECT_EQ(world.game->barracks.GetUnitCount(), 2);
}

// The offer could be paid when the dialog opened. The hire has to look at the stocks of the
// moment, 30 against a price of 40, and not at the state shown in the list.
TEST_F(PeopleDialog, AHireTheStocksCannotPayIsRefused)
{
    Offer(40, 10, 0);
    Open();
    Stocks().human = 30;   // spent elsewhere while the dialog was open
    window->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);
    window->OnUpdate();
    EXPECT_EQ(world.game->barracks.GetUnitCount(), 0);
    EXPECT_EQ(Stocks().human, 30);
    // The refused unit remains a candidate and is still listed.
    EXPECT_EQ(List()->GetItemCount(), 1);
}

// Leaving this dialog reports a change even when nobody was hired, whereas Escape in the material
// dialogs leaves IsAccepted false. The caller cannot conclude from the flag that a unit was added.
TEST_F(PeopleDialog, EscapeAlwaysSetsTheChangeFlag)
{
    Open();
    EXPECT_EQ(List()->GetItemCount(), 0);
    // An empty list has no selection and therefore nothing to hire, while the remainders still
    // show the stocks.
    EXPECT_FALSE(OkEnabled());
    EXPECT_EQ(Texts({"HumanRemains", "CyberRemains", "PsionicRemains"}),
              (std::vector<std::u16string>{u"100", u"50", u"0"}));
    EXPECT_EQ(window->OnKeyDown(CDiplomacyDialog::KEY_ESCAPE, 0, 0), 0);
    EXPECT_TRUE(window->IsAccepted());
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(desktop.posted, std::vector<int>{134});
    EXPECT_EQ(window->OnKeyDown('Q', 0, 0), 1);
}

// A definition without the list or the panels (a patch can ship one) offers nothing to hire.
TEST_F(PeopleDialog, ADefinitionWithoutTheListHiresNobody)
{
    // A second dialog beside the fixture's own. It is not registered with the manager, so it needs
    // no ForgetWindow and is simply destroyed at the end of the test.
    auto bare = std::make_unique<CAskForPeopleWnd>(&desktop);
    ASSERT_EQ(bare->LoadDefinitionFromString(diplotest::Window("AskPeopleWnd", diplotest::Button("ButtonOK")).c_str()), 0);
    // A unit is on offer and could be paid, so only the missing list can be what prevents the
    // hire.
    Offer(10, 0, 0);
    bare->SetStratGame(world.game.get());
    bare->Show();
    EXPECT_TRUE(CGUIWnd::AsWnd(bare->FindChild("ButtonOK"))->IsDisabled());
    bare->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);
    // An update after the ignored key must also get by without the list.
    bare->OnUpdate();
    EXPECT_EQ(world.game->barracks.GetUnitCount(), 0);
    EXPECT_EQ(Stocks().human, 100);
}

TEST_F(PeopleDialog, AttributeBarsShowTheTotalAgainstTheCap)
{
    // Needed later to compare with the unit the panel shows; the barracks own it.
    CStratUnit* unit = Offer(1, 0, 0);
    unit->GetCharacter()->GetAttribute(0).SetDistLevel(19999);
    unit->GetCharacter()->GetAttribute(1).SetDistLevel(10000);
    Open();
    auto percent = [&](const char* bar) {
        // A missing bar gives -2, which is no percentage, so the comparison fails without a null
        // pointer being read.
        auto* progress = window->FindChildOfClass<CGUIProgressBar>(bar, "CGUIProgressBar");
        return progress ? progress->GetPercent() : -2;
    };
    EXPECT_EQ(percent("ProgressLevelStr"), 100);
    EXPECT_EQ(percent("ProgressLevelAgi"), 50);
    // The cap is 19999: 10000 * 100 / 19999 is a little over 50 and 200 gives just over 1, both
    // cut to whole numbers. Totals below zero count as 0 and those above the cap as 100.
    const struct { int total, percent; } cases[] = {{19999, 100}, {10000, 50}, {0, 0}, {-5, 0}, {40000, 100}, {200, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CAskForPeopleWnd::AttributePercent(c.total), c.percent) << c.total;
    auto* panel = window->FindChildOfClass<CUnitAttrsPanel>("PanelQuickInfo", "CUnitAttrsPanel");
    ASSERT_NE(panel, nullptr);
    // The panel holds the offered unit itself and not a copy, which is why the window must be
    // destroyed before the candidates.
    EXPECT_EQ(panel->GetUnit(), unit);
    EXPECT_FALSE(TextOf(panel->GetRow(0)).empty());
}

} // namespace
