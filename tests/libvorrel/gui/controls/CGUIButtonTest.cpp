/*
 * Exercises CGUIButton inside a recording test window: press and click notifications, sounds,
 * dragging off and back, auto-repeat timers, text colour states, definition text, cloning, memory
 * reporting and the placeholder look. Events land in the window's log as "name:code", with "@ms"
 * added when withTime is set, so most behaviour is checked by comparing whole logs. Tests with
 * timers use a ControlTestDesktop and move its clock by Advance, which makes firing times exact.
 * Input enters either through OnInput, which also brings the generic notifications, or straight
 * through the button's hooks, which log the button's own events alone.
 */
#include "libvorrel/gui/controls/CGUIButton.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The rectangle starts at (10, 10) and is 40 by 20, so (15, 15) is inside and (100, 100) outside.
// The button joins the parent's children; a test that deletes it must call RemoveChild first.
CGUIButton* AddButton(CGUIWnd& parent, const char* name)
{
    auto* button = new CGUIButton(&parent);
    button->SetName(name);
    button->SetRect(10, 10, 40, 20);
    parent.AddChild(button, true);
    return button;
}

// Goes through OnInput, so the generic notifications are logged as well; tests that want the
// button's own events alone call OnLeftDownHook.
void Press(CGUIButton& button)
{
    button.OnInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0);
}

void Release(CGUIButton& button)
{
    button.OnInput(CGUICmdTarget::IN_LEFT_UP, 15, 15, 0);
}

// A window manager whose started sound engine plays on OpenAL's null device; the sounds it is told
// of land in the window's event log as "sound:<file>", between the notifications.
class SoundingManager : public GUIWndManager
{
public:
    // Sounds reported before a test has set the log are dropped.
    void RecordSoundEvent(const char* fileName) override
    {
        if (log)
            log->push_back(std::string("sound:") + fileName);
    }

    // Borrowed from the test window, which must outlive any sound reported here.
    std::vector<std::string>* log = nullptr;
};

class SoundingDesktop : public ControlTestDesktop
{
public:
    // The recording manager has to be in place before StartEngines, so that the engine started is
    // its own. The typed pointer is taken before the move, since m_manager knows it only by its
    // base type.
    SoundingDesktop()
    {
        auto manager = std::make_unique<SoundingManager>();
        sounds = manager.get();
        m_manager = std::move(manager);
        m_manager->StartEngines();
    }
    // Runs before the base class destroys the manager, so the engines stop while it still exists.
    // The sound host is set through a free function rather than held by this desktop, so it is
    // cleared to keep it from reaching the next test.
    ~SoundingDesktop() override
    {
        m_manager->StopEngines();
        SetSoundHost(nullptr);
    }

    SoundingManager* sounds = nullptr;
};

}

TEST(CGUIButton, IdentityAndDefaults)
{
    ControlTestWindow window;
    CGUIButton* button = AddButton(window, "Ok");
    EXPECT_STREQ(button->GetClassName(), "CGUIButton");
    EXPECT_TRUE(button->IsClass("CGUIButton"));
    for (const char* base : {"CGUIControl", "CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(button->IsDerivedFrom(base)) << base;
    // A class does not count as derived from itself; IsClass answers that question.
    EXPECT_FALSE(button->IsDerivedFrom("CGUIButton"));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->IsActive());
    EXPECT_TRUE(button->GetFrameWhenPressed());
    EXPECT_TRUE(button->GetNotifyReleaseOnLeave());
    EXPECT_FALSE(button->GetNotifyPressOnReenter());
    // -1 stands for no timer, here and after cloning.
    EXPECT_EQ(button->GetFirstRepeatTimer(), -1);
    EXPECT_EQ(button->GetNextRepeatTimer(), -1);
}

TEST(CGUIButton, PressAndReleaseSendPressedThenClicked)
{
    ControlTestWindow window;
    CGUIButton* button = AddButton(window, "Ok");
    Press(*button);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->GetTextColorState(), CGUIDrawable::TS_PRESSED);
    Release(*button);
    EXPECT_FALSE(button->IsPressed());
    // Code 4 is the press and 5 the click. ControlEvents leaves out the generic codes 35, 26, 27
    // and 36 that the full log below contains.
    EXPECT_EQ(window.ControlEvents(), (Log{"Ok:4", "Ok:5"}));
    EXPECT_EQ(window.lastSender, button);
    // The generic notifications come as well, the button's own after its hooks.
    EXPECT_EQ(window.events, (Log{"Ok:4", "Ok:35", "Ok:26", "Ok:27", "Ok:5", "Ok:36"}));

    // A release over a button that is not pressed does nothing of its own.
    window.events.clear();
    // Calls the hook directly, because OnInput would add generic notifications and the log could
    // not stay empty.
    button->OnLeftUpHook(15, 15);
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUIButton, PressSoundComesWithThePressAndClickSoundAfterTheClick)
{
    SoundArchive archive;
    WavFormat format;
    format.dataBytes = 17640;   // 0.1 s
    archive.Write("press.wav", MakeWav(format));
    archive.Write("click.wav", MakeWav(format));
    SoundingDesktop desktop;
    ControlTestWindow window(&desktop);
    // Sharing the window's log puts sounds and notifications into one sequence, which is what lets
    // the test check their order.
    desktop.sounds->log = &window.events;
    ASSERT_NE(desktop.GetGUIWndManager()->GetSoundEngine(), nullptr);
    ASSERT_TRUE(desktop.GetGUIWndManager()->GetSoundEngine()->IsStarted());
    CGUIButton* button = AddButton(window, "Ok");
    button->SetPressSound("press.wav");
    button->SetClickSound("click.wav");
    EXPECT_NE(button->GetPressSound().handle, 0);
    EXPECT_NE(button->GetClickSound().handle, 0);
    button->OnLeftDownHook(5, 5);
    button->OnLeftUpHook(5, 5);
    // The press sound precedes its notification, while the click sound follows the click, so a
    // click handler has already run when that sound is reported.
    EXPECT_EQ(window.events, (Log{"sound:press.wav", "Ok:4", "Ok:5", "sound:click.wav"}));

    // Replacing a sound releases the old handle; the destructor releases the rest.
    NewSoundEngine* engine = desktop.GetGUIWndManager()->GetSoundEngine();
    // The number is saved first, since SetClickSound overwrites the handle in the button.
    const int old = button->GetClickSound().handle;
    button->SetClickSound("press.wav");
    EXPECT_FALSE(engine->IsValidSound(old));
    const int press = button->GetPressSound().handle;
    // Taken out of the window before the delete, so the window is not left with a pointer to a
    // destroyed child.
    window.RemoveChild(button);
    delete button;
    EXPECT_FALSE(engine->IsValidSound(press));
}

TEST(CGUIButton, LeavingWhileHeldReleasesAndComingBackPressesSilently)
{
    // Code 6 reports leaving while held. Row one sends 6 on leaving and nothing on return, row two
    // adds a second 4 on return, and row three hides both. All end in a click, because the pointer
    // is inside again at the release.
    struct Case { bool pressOnReenter; bool releaseOnLeave; Log expected; };
    const Case cases[] = {
        {false, true, {"B:4", "B:6", "B:5"}},
        {true, true, {"B:4", "B:6", "B:4", "B:5"}},
        {false, false, {"B:4", "B:5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pressOnReenter) + std::to_string(c.releaseOnLeave));
        ControlTestWindow window;
        CGUIButton* button = AddButton(window, "B");
        button->SetNotifyPressOnReenter(c.pressOnReenter);
        button->SetNotifyReleaseOnLeave(c.releaseOnLeave);
        button->OnLeftDownHook(5, 5);
        // The last argument tells the button whether the pointer is over it. The pressed flag
        // drops on leaving in all three cases, even where no 6 is sent.
        button->OnLeftDrag(100, 100, false);
        EXPECT_FALSE(button->IsPressed());
        button->OnLeftDrag(101, 100, false);   // still outside: nothing more
        button->OnLeftDrag(15, 15, true);
        EXPECT_TRUE(button->IsPressed());
        button->OnLeftUpHook(15, 15);
        EXPECT_EQ(window.events, c.expected);
    }

    // Released outside: 4 and 6, no click.
    ControlTestWindow window;
    CGUIButton* button = AddButton(window, "B");
    button->OnLeftDownHook(5, 5);
    button->OnLeftDrag(100, 100, false);
    // Leaving has already cleared the pressed flag, so this release finds nothing to click.
    button->OnLeftUpHook(100, 100);
    EXPECT_EQ(window.events, (Log{"B:4", "B:6"}));
}

TEST(CGUIButton, AutoRepeatClicksWhileHeldAndStopsAtRelease)
{
    struct Case { uint32_t first, next; Log expected; };
    // Traced for 500/200: the first timer fires at 501, the first millisecond past 500. The
    // repeating one needs 201 ms from there, so 702, and keeps the extra 1 ms, so 902; its next
    // turn, 1102, lies after the release. The entry at 1000 is the ordinary click of that release.
    // A first delay of 0 starts the repeating timer at once, and a next delay of 0 gives a single
    // repeat.
    const Case cases[] = {
        // A timer fires once its period is exceeded and keeps the rest; the repeating one starts in the
        // first one's callback and counts from the next frame.
        {500, 200, {"R:4@0", "R:5@501", "R:5@702", "R:5@902", "R:5@1000"}},
        {0, 100, {"R:4@0", "R:5@101", "R:5@201", "R:5@301", "R:5@401", "R:5@501", "R:5@601", "R:5@701", "R:5@801",
                  "R:5@901", "R:5@1000"}},
        {300, 0, {"R:4@0", "R:5@301", "R:5@1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.next));
        ControlTestDesktop desktop;
        ControlTestWindow window(&desktop);
        window.withTime = true;
        CGUIButton* button = AddButton(window, "R");
        button->SetAutoRepeat(c.first, c.next);
        button->OnLeftDownHook(5, 5);
        desktop.Advance(1000);
        button->OnLeftUpHook(5, 5);
        // A second stretch of time shows that the release really ended the repetition: a timer
        // left running would add clicks after 1000.
        desktop.Advance(1000);
        EXPECT_EQ(window.events, c.expected);
        EXPECT_TRUE(button->GetTimerIds().empty());
        EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 0u);
    }
}

TEST(CGUIButton, TheRepeatTimersAreNamedAndListedWithTheButton)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    CGUIButton* button = AddButton(window, "R");
    button->SetAutoRepeat(CGUIButton::AUTO_REPEAT_FIRST_MS, CGUIButton::AUTO_REPEAT_NEXT_MS);
    // Press and Release start and stop the timers like the hooks do but send no notification
    // themselves.
    button->Press();
    GUITimerTable& timers = desktop.GetGUIWndManager()->GetTimers();
    ASSERT_NE(timers.FindTimer(button->GetFirstRepeatTimer()), nullptr);
    EXPECT_STREQ(timers.FindTimer(button->GetFirstRepeatTimer())->name.c_str(), "ButtonAutoRepeat system timer (first)");
    EXPECT_EQ(button->GetTimerIds(), std::vector<int>{button->GetFirstRepeatTimer()});
    // A second press while a repeat timer runs starts nothing more.
    button->Press();
    EXPECT_EQ(timers.GetTimerCount(), 1u);
    // One millisecond past the first delay of 500, just enough for the first timer to fire and
    // hand over to the repeating one.
    desktop.Advance(501);
    ASSERT_NE(timers.FindTimer(button->GetNextRepeatTimer()), nullptr);
    EXPECT_STREQ(timers.FindTimer(button->GetNextRepeatTimer())->name.c_str(), "ButtonAutoRepeat system timer (next)");
    // The first timer has left the list by now, so a button has at most one repeat timer in it at
    // a time.
    EXPECT_EQ(button->GetTimerIds(), std::vector<int>{button->GetNextRepeatTimer()});
    button->Release();
    EXPECT_EQ(timers.GetTimerCount(), 0u);
    // Press and Release are silent, so what is logged here is the repeated click at 501 ms.
    EXPECT_TRUE(window.events.empty() == false);
}

TEST(CGUIButton, HidingAHeldRepeatingButtonStopsItsClicks)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    CGUIButton* button = AddButton(window, "R");
    button->SetAutoRepeat(0, 100);
    button->OnLeftDownHook(5, 5);
    // Long enough for the click at 101 ms but not for the next at 201, which leaves two events in
    // the log when the button is hidden.
    desktop.Advance(150);
    // Hiding must clear the pressed state and remove the timer; otherwise the following 1000 ms
    // would bring about ten more clicks.
    button->Hide();
    EXPECT_FALSE(button->IsPressed());
    desktop.Advance(1000);
    EXPECT_EQ(window.events, (Log{"R:4", "R:5"}));
    EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 0u);
    // The release that follows finds nothing pressed.
    button->Show();
    button->OnLeftUpHook(5, 5);
    EXPECT_EQ(window.events.size(), 2u);
}

TEST(CGUIButton, AReleaseByTheFirstRepeatsHandlerEndsTheRepetition)
{
    // A window that releases the button when it hears the first repeated click.
    class ReleasingWindow : public ControlTestWindow
    {
    public:
        explicit ReleasingWindow(ControlTestDesktop* desktop) : ControlTestWindow(desktop) {}
        bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
        {
            // The base class logs first, so the click is on record before the release it causes.
            ControlTestWindow::HandleEvent(senderName, type, sender);
            if (type == CGUIButton::BE_CLICKED)
                static_cast<CGUIButton*>(sender)->Release();
            return true;
        }
    };
    ControlTestDesktop desktop;
    ReleasingWindow window(&desktop);
    CGUIButton* button = AddButton(window, "R");
    button->SetAutoRepeat(500, 200);
    button->OnLeftDownHook(5, 5);
    // The release happens inside the callback of the first timer, at 501 ms. The button must
    // notice this and not start the repeating timer afterwards, or clicks would follow at 702, 902
    // and so on within these 1500 ms.
    desktop.Advance(1500);
    EXPECT_EQ(window.events, (Log{"R:4", "R:5"}));
    EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 0u);
}

TEST(CGUIButton, DeletingAHeldButtonTakesItsTimersAlong)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    CGUIButton* button = AddButton(window, "R");
    button->SetAutoRepeat(0, 100);
    button->Press();
    EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 1u);
    window.RemoveChild(button);
    delete button;
    EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 0u);
    // A timer that survived the delete would fire at 101 ms and call into a destroyed button; the
    // empty log also shows that Press sent nothing.
    desktop.Advance(300);
    EXPECT_TRUE(window.events.empty());
}

TEST(CGUIButton, TextColourStatePutsPressedAfterDisabled)
{
    ControlTestWindow window;
    CGUIButton* button = AddButton(window, "B");
    button->RefreshState();
    EXPECT_EQ(button->GetTextColorState(), CGUIDrawable::TS_DEFAULT);
    button->Press();
    EXPECT_EQ(button->GetTextColorState(), CGUIDrawable::TS_PRESSED);
    // Disabling hides the pressed colour but does not release the button, which is why Enable
    // brings TS_PRESSED back without another Press.
    button->Disable();
    EXPECT_EQ(button->GetTextColorState(), CGUIDrawable::TS_DISABLED);
    button->Enable();
    EXPECT_EQ(button->GetTextColorState(), CGUIDrawable::TS_PRESSED);
    button->Release();
    EXPECT_EQ(button->GetTextColorState(), CGUIDrawable::TS_DEFAULT);
    button->SetSelectedState(true);
    // The colour state is computed, not read live from the selected flag, so it is refreshed
    // before the check.
    button->RefreshState();
    EXPECT_EQ(button->GetTextColorState(), CGUIDrawable::TS_CHECKED);
}

TEST(CGUIButton, DefinitionKeywordsReadAndWriteBack)
{
    const char* text = R"(WINDOW "W" CONTROLS
        BUTTON "Fast" PROPERTIES POSX 1 POSY 2 WIDTH 30 HEIGHT 12 AUTO_REPEAT FLAT TRUE
            SOUND_CLICK "Share/Sounds/Interface/Click.wav" SOUND_PRESS "Share/Sounds/Interface/Press.wav"
        END_OF_PROPERTIES END_OF_GUI_COMPONENT "Fast"
        BUTTON "Plain" END_OF_GUI_COMPONENT "Plain"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    // Without a desktop there is no sound engine: the file names are kept, but the handles stay 0.
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    ASSERT_EQ(window.GetChildCount(), 2);
    ASSERT_TRUE(window.GetChild(0)->IsClass("CGUIButton"));
    auto* fast = static_cast<CGUIButton*>(window.GetChild(0));
    // AUTO_REPEAT takes no value; the keyword alone sets the delays 500 and 200.
    EXPECT_EQ(fast->GetFirstRepeatDelay(), 500u);
    EXPECT_EQ(fast->GetNextRepeatDelay(), 200u);
    EXPECT_TRUE(fast->IsFlat());
    EXPECT_EQ(fast->GetClickSound().fileName, "Share/Sounds/Interface/Click.wav");
    EXPECT_EQ(fast->GetPressSound().fileName, "Share/Sounds/Interface/Press.wav");
    EXPECT_EQ(fast->GetClickSound().handle, 0);   // no sound engine here
    EXPECT_EQ(fast->GetWidth(), 30);

    const std::string written = Written(window);
    EXPECT_NE(written.find("BUTTON \"Fast\""), std::string::npos) << written;
    EXPECT_NE(written.find("FLAT TRUE"), std::string::npos) << written;
    EXPECT_NE(written.find("AUTO_REPEAT"), std::string::npos) << written;
    // Reads the written text into a fresh window and writes it again. Equal texts show that
    // nothing the writer puts out is lost or changed by the reader.
    CGUIWnd again(nullptr);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    EXPECT_EQ(Written(again), written);

    // Other delays than 500 and 200 are not AUTO_REPEAT; a plain button writes none of the keywords.
    fast->SetAutoRepeat(0, 100);
    const std::string changed = Written(window);
    EXPECT_EQ(changed.find("AUTO_REPEAT"), std::string::npos) << changed;
    // "Fast" comes first and does contain these keywords, so the search starts at "Plain", where a
    // hit can only belong to the plain button.
    const size_t plain = changed.find("BUTTON \"Plain\"");
    ASSERT_NE(plain, std::string::npos);
    for (const char* keyword : {"FLAT", "SOUND_CLICK", "SOUND_PRESS"})
        EXPECT_EQ(changed.find(keyword, plain), std::string::npos) << keyword;
}

TEST(CGUIButton, BrokenButtonBlocksFail)
{
    // The first text is complete but uses CHECKED, which belongs to check boxes; the other two end
    // where a keyword still needs its value.
    const char* cases[] = {
        R"(WINDOW "W" CONTROLS BUTTON "B" PROPERTIES CHECKED END_OF_PROPERTIES END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS BUTTON "B" PROPERTIES SOUND_CLICK)",
        R"(WINDOW "W" CONTROLS BUTTON "B" PROPERTIES FLAT)",
    };
    for (const char* text : cases) {
        CGUIWnd window(nullptr);
        EXPECT_EQ(window.LoadDefinitionFromString(text), -1) << text;
        // A failed load must not leave the half-read button behind in the window.
        EXPECT_EQ(window.GetChildCount(), 0) << text;
    }
}

TEST(CGUIButton, CloneCopiesSettingsButNoTimers)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    CGUIButton* button = AddButton(window, "B");
    button->SetAutoRepeat(0, 100);
    button->SetFlat(true);
    button->SetNotifyReleaseOnLeave(false);
    button->SetClickSound("click.wav");
    button->Press();
    // The clone belongs to the caller and is not among the window's children.
    std::unique_ptr<CGUIControl> copy(button->Clone());
    ASSERT_TRUE(copy->IsClass("CGUIButton"));
    auto* twin = static_cast<CGUIButton*>(copy.get());
    // The pressed flag is copied although the timers are not, so a clone of a held button looks
    // pressed but does not repeat.
    EXPECT_TRUE(twin->IsPressed());
    EXPECT_TRUE(twin->IsFlat());
    EXPECT_FALSE(twin->GetNotifyReleaseOnLeave());
    EXPECT_EQ(twin->GetNextRepeatDelay(), 100u);
    EXPECT_EQ(twin->GetClickSound().fileName, "click.wav");
    EXPECT_EQ(twin->GetFirstRepeatTimer(), -1);
    EXPECT_EQ(twin->GetNextRepeatTimer(), -1);
    EXPECT_TRUE(twin->GetTimerIds().empty());
    // The one timer left is the original's; cloning neither adds to the table nor takes that timer
    // over.
    EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 1u);
}

TEST(CGUIButton, MemoryReportCountsTheSoundNames)
{
    ControlTestWindow window;
    CGUIButton* button = AddButton(window, "B");
    MemoryUsageReport bare;
    button->MemoryReport(bare);
    button->SetClickSound("abc.wav");   // 7 characters and the terminator
    MemoryUsageReport named;
    button->MemoryReport(named);
    ASSERT_NE(bare.Find("GUIButton"), nullptr);
    ASSERT_NE(named.Find("GUIButton"), nullptr);
    // The difference of two reports isolates the name: 7 + 1 = 8 bytes, whatever the rest of the
    // button takes. The unnamed report therefore has to be made before the sound is set.
    EXPECT_EQ(named.Find("GUIButton")->bytes - bare.Find("GUIButton")->bytes, 8u);
    EXPECT_NE(named.Find("GUIControl"), nullptr);
}

TEST(CGUIButton, DummyLookFramesAFlatButtonOnlyWhilePressed)
{
    // Counted in canvas vertices: the face is one quad, each frame four one-pixel lines.
    ControlTestWindow window;
    CGUIButton* button = AddButton(window, "B");
    // Redraws before counting, so each call reflects the button's current state, and sums over all
    // batches because the drawing may be split among several.
    auto vertices = [&] {
        button->DrawDummy();
        const Canvas& canvas = *button->GetCanvas();
        int count = 0;
        for (int i = 0; i < canvas.GetBatchCount(); ++i)
            count += canvas.GetBatch(i).vertexCount;
        return count;
    };
    const int raised = vertices();
    button->SetFlat(true);
    const int flat = vertices();
    EXPECT_LT(flat, raised);
    button->Press();
    // A pressed flat button gets its frame back. Equal counts show the same amount of geometry,
    // not the same colours.
    EXPECT_EQ(vertices(), raised);
    button->Release();
    button->Activate(false);
    // Released again, the flat button has lost its frame, so the extra vertices can come only from
    // the outline.
    EXPECT_GT(vertices(), flat);   // the black focus outline
    button->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    EXPECT_EQ(vertices(), 0);
}

TEST(CGUIButton, AButtonWithoutLengthOrHeightDrawsNothing)
{
    // Scroll buttons that their bar gives no length: no frame lines at their corner.
    ControlTestWindow window;
    CGUIButton* button = AddButton(window, "B");
    auto vertices = [&] {
        button->DrawDummy();
        const Canvas& canvas = *button->GetCanvas();
        int count = 0;
        for (int i = 0; i < canvas.GetBatchCount(); ++i)
            count += canvas.GetBatch(i).vertexCount;
        return count;
    };
    // One zero dimension is enough to suppress the drawing, face and frame alike.
    for (const auto& size : {std::pair{0, 20}, std::pair{20, 0}, std::pair{0, 0}}) {
        button->SetRect(0, 0, size.first, size.second);
        EXPECT_EQ(vertices(), 0) << size.first << " x " << size.second;
    }
    // One by one pixel is the smallest size that must still draw, which keeps the empty-size check
    // from reaching too far.
    button->SetRect(0, 0, 1, 1);
    EXPECT_GT(vertices(), 0);
}
