// The Myrmecol window on a desktop that is never created: the two announcements, once each per game
// also across a save, the destruction of the Myrmecol with and without its button, the lost game,
// and definitions that lack the optional controls.

#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/geosphere/CMyrmecolWnd.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/stratgui/DiplomacyFixtures.h"
#include "tests/game/stratgui/GlobeWindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Lets a test say whether a modal box is open. The window has to hold back the lost game while one
// is.
class ModalServices : public strattest::TestServices
{
public:
    bool IsModalDialogOpen() const override { return modal; }
    bool modal = false;
};

// Fixture around one window, one world and a desktop that records what is posted to it. Make opens
// the window disabled, so a test calls ActivateHome before OnUpdate has an effect, and then reads
// the posted numbers to see which step was taken.
class MyrmecolWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.config = &config;
        world.game->myrmecolPhase = true;
        // A ready soldier keeps the game going.
        CStratUnit* soldier = world.game->barracks.GetUnit(world.game->barracks.AddUnit(1, 1, 0));
        // Fatal in SetUp, so the test body does not run without its soldier.
        ASSERT_NE(soldier, nullptr);
        // This flag is what makes the soldier count as ready. The test of the lost game clears it
        // again.
        soldier->isShipped = true;
    }
    void TearDown() override
    {
        // The window manager has to let go of the window before it is destroyed, or it would keep
        // a pointer to freed memory. The check covers a test that never got as far as making one.
        if (window)
            desktop.GetGUIWndManager()->ForgetWindow(window.get());
        window.reset();
        world.game->barracks.DeleteAllUnits();
    }
    void Make(const std::string& definition)
    {
        window = std::make_unique<CMyrmecolWnd>(&desktop);
        // Zero means the definition was read. On any other result Make returns here, before the
        // window is opened.
        ASSERT_EQ(window->LoadDefinitionFromString(definition.c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        window->SetGame(world.game.get(), nullptr);
        window->Show();
    }
    CGUIWnd* Control(const char* name) const { return CGUIWnd::AsWnd(window->FindChild(name)); }
    // Sets bits 18 to 20 and leaves the others as they are. The window takes the Myrmecol as
    // beaten once these are set.
    void DestroyOrgans() { world.globe->myrmecolR |= (1u << 18) | (1u << 19) | (1u << 20); }
    // Marks both announcements as already made. OnUpdate then posts no 135 and goes straight on to
    // the later stages.
    void Announced()
    {
        world.globe->SetStepDone(1, true);
        world.globe->SetStepDone(2, true);
    }

    ModalServices services;
    ConfigFile config;
    globewnd::RecordingDesktop desktop;
    mgmttest::BaseWorld world;
    // Declared last and therefore destroyed first, while the desktop and the world it points to
    // still exist.
    std::unique_ptr<CMyrmecolWnd> window;
};

TEST_F(MyrmecolWindow, StartsDisabledWithTheOptionalControlsHidden)
{
    Make(diplotest::MyrmecolDefinition());
    EXPECT_STREQ(window->GetClassName(), "CMyrmecolWnd");
    EXPECT_TRUE(window->IsDerivedFrom("CAbstractGeosphereWnd"));
    EXPECT_TRUE(window->IsDisabled());
    for (const char* hidden : {"lTitles", "ContainerDebug", "ConsoleBox", "ButtonDestroyMyrmecol"})
        EXPECT_TRUE(Control(hidden)->IsHidden()) << hidden;
    // Disabled, it does nothing.
    window->OnUpdate();
    EXPECT_TRUE(desktop.posted.empty());
}

// Steps through both announcements one update at a time, then repeats the update on a game loaded
// from the save. The number of posts must go 1, 1, 2, 2 and stay at 2 after loading.
TEST_F(MyrmecolWindow, EachAnnouncementStartsOnceAndSurvivesASave)
{
    Make(diplotest::MyrmecolDefinition());
    window->ActivateHome();
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{135});
    EXPECT_EQ(window->GetMessageNumber(), 0);
    // The application shows the announcement with the window disabled.
    window->DeactivateHome();
    window->OnUpdate();
    // The second announcement is still due, but it has to wait while the window is disabled.
    EXPECT_EQ(desktop.posted.size(), 1u);
    window->ActivateHome();
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, (std::vector<int>{135, 135}));
    // Both announcements post the same 135, so the message number is what tells them apart: 0 for
    // the first, 1 for the second.
    EXPECT_EQ(window->GetMessageNumber(), 1);
    window->OnUpdate();
    EXPECT_EQ(desktop.posted.size(), 2u);

    // A game loaded from a save of this one announces nothing again.
    const std::string saved = strattest::Save(*world.globe);
    mgmttest::BaseWorld loaded;
    loaded.game->myrmecolPhase = true;
    // The loaded game needs a ready soldier of its own. Without one the update would end the game
    // and post a further message.
    loaded.game->barracks.GetUnit(loaded.game->barracks.AddUnit(1, 1, 0))->isShipped = true;
    ASSERT_EQ(strattest::Load(*loaded.globe, saved), 0);
    EXPECT_TRUE(loaded.globe->IsStepDone(1));
    EXPECT_TRUE(loaded.globe->IsStepDone(2));
    // The swap exchanges only the owners of the two games. The window keeps a plain pointer, so it
    // must be given the game again after each swap.
    world.game.swap(loaded.game);
    window->SetGame(world.game.get(), nullptr);
    window->OnUpdate();
    EXPECT_EQ(desktop.posted.size(), 2u);
    // Swapped back before the test ends, because the loaded world is destroyed with this scope,
    // while TearDown still uses the window and the original game.
    world.game.swap(loaded.game);
    window->SetGame(world.game.get(), nullptr);
    // TearDown empties only the fixture's own barracks, so this one is emptied here.
    loaded.game->barracks.DeleteAllUnits();
}

TEST_F(MyrmecolWindow, TheTitleShowsTheAnnouncementText)
{
    Make(diplotest::MyrmecolDefinition());
    olk::CLocString text;
    text.SetText(olk::CWString(u"The Myrmecol wakes"));
    world.game->SetMyrmecolMessage(text);
    // The window is still disabled here: showing the text does not depend on ActivateHome.
    window->ShowMessage();
    EXPECT_FALSE(Control("lTitles")->IsHidden());
    EXPECT_EQ(std::u16string(Control("lTitles")->GetCaption().GetText().c_str()), u"The Myrmecol wakes");
    // Once both announcements ran, the title goes.
    Announced();
    window->ActivateHome();
    window->OnUpdate();
    EXPECT_TRUE(Control("lTitles")->IsHidden());
    // The stored caption is emptied along with the title, so no old text is left in the game.
    EXPECT_TRUE(world.game->globeCaption.GetText().IsEmpty());
}

// With the organs destroyed, the update merely brings up the button. The message 114 and the
// hiding of the window wait for the click.
TEST_F(MyrmecolWindow, WithItsButtonTheMyrmecolWaitsToBeDestroyed)
{
    Make(diplotest::MyrmecolDefinition());
    Announced();
    DestroyOrgans();
    window->ActivateHome();
    window->OnUpdate();
    EXPECT_FALSE(Control("ButtonDestroyMyrmecol")->IsHidden());
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(window->IsHidden());
    window->HandleEvent("ButtonDestroyMyrmecol", 5, Control("ButtonDestroyMyrmecol"));
    EXPECT_EQ(desktop.posted, std::vector<int>{114});
    EXPECT_TRUE(window->IsHidden());
    // Unit 0 is the soldier from SetUp, who stops being ready once the Myrmecol is destroyed.
    EXPECT_FALSE(world.game->barracks.GetUnit(0)->isShipped);
}

TEST_F(MyrmecolWindow, WithoutTheButtonTheMyrmecolGoesAtOnce)
{
    // The argument leaves the button out of the definition. The same state as in the test above
    // then posts 114 on the first update, as there is nothing to click.
    Make(diplotest::MyrmecolDefinition(false));
    Announced();
    DestroyOrgans();
    window->ActivateHome();
    window->OnUpdate();
    EXPECT_EQ(desktop.posted, std::vector<int>{114});
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(MyrmecolWindow, WithoutReadySoldiersTheGameIsLostOnceNoBoxIsOpen)
{
    Make(diplotest::MyrmecolDefinition());
    Announced();
    // Takes away the only ready soldier, which is the condition for losing.
    world.game->barracks.GetUnit(0)->isShipped = false;
    services.modal = true;
    window->ActivateHome();
    window->OnUpdate();
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(world.game->gameOver);
    services.modal = false;
    // Nothing but the modal flag has changed since the last update, so the loss was put off and
    // not dropped.
    window->OnUpdate();
    EXPECT_TRUE(world.game->gameOver);
    EXPECT_EQ(desktop.posted, std::vector<int>{79});
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(MyrmecolWindow, EscapeIsNotConsumedAndClicksWithoutAMarkPickNothing)
{
    Make(diplotest::MyrmecolDefinition());
    Announced();
    window->ActivateHome();
    // 27 is the Escape key, and the result 1 leaves it to others to handle.
    EXPECT_EQ(window->OnKeyDown(27, 0, 0), 1);
    EXPECT_FALSE(window->OnLeftDown(500, 400));   // no scene: no mark
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(window->IsDisabled());
}

TEST_F(MyrmecolWindow, ADefinitionWithoutTheOptionalControlsRuns)
{
    // The second argument drops the remaining optional controls, so each call below has to cope
    // with controls it cannot find.
    Make(diplotest::MyrmecolDefinition(false, false));
    window->ActivateHome();
    // Three rounds for two announcements: the first two rounds post 135 each, and the third shows
    // that nothing follows. ShowMessage runs without a title control to write to.
    for (int frame = 0; frame < 3; ++frame) {
        window->OnUpdate();
        window->ShowMessage();
        window->DeactivateHome();
        window->ActivateHome();
    }
    EXPECT_EQ(desktop.posted, (std::vector<int>{135, 135}));
}

} // namespace
