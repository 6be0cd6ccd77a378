/*
 * Sets up one test's worth of globe screen: a game that owns a geosphere, a desktop that stands in
 * for the real one, and a window built from text and put on that desktop's stack. SetUp stops
 * before the window is given the game, so a test arranges the game first, calls Attach, then
 * drives the screen through Send and Run. Results are read back from control captions and from the
 * codes the desktop has recorded. The game, the window and the desktop are joined by plain
 * pointers, so the order of setting up and tearing down matters.
 */
#pragma once

// The globe window on a desktop that is never created, whose GUI timers the test's engine timer
// measures and whose posted commands are recorded, with a strategic game of its own (an empty
// globe, the test's strategic services and configuration). The window reads a small definition of
// the test's. Time moves only when the test advances it.

#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/globe/GlobeArchive.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace globewnd {

class RecordingDesktop : public ControlTestDesktop
{
public:
    // Nothing is forwarded or carried out here, so a command the window posts has no effect beyond
    // the two lists; a test that needs its consequence must bring it about itself.
    int PostCommand(int code, void* sender) override
    {
        // Both lists grow together, so posted[i] and senders[i] always describe the same call.
        posted.push_back(code);
        senders.push_back(sender);
        return 0;
    }
    // Frames of stepMs until ms have passed: the GUI clock moves as the frame tick moves it, then
    // the engine timer's frame fires the timers.
    void Run(uint32_t ms, uint32_t stepMs)
    {
        // Whole steps only, so the time passed is rounded up: Run(100, 30) steps at done = 0, 30,
        // 60 and 90 and moves the clock by 120 ms. With ms at 0 nothing runs; stepMs must not be
        // 0, or done never reaches ms.
        for (uint32_t done = 0; done < ms; done += stepMs) {
            // Set relative to the present reading, so successive calls to Run carry on from one
            // another. It comes before Advance so that handlers fired in this step already read
            // the new time.
            GUITimerTable::SetGUITime(::GetGUITime() + stepMs);
            Advance(stepMs, stepMs);
        }
    }
    // Codes in the order they were posted; they pile up for the whole test unless the test clears
    // them.
    std::vector<int> posted;
    // Pointers as they were passed, not owned; good for comparing with a control, not for use once
    // that control is gone.
    std::vector<void*> senders;
};

// A definition with every control the window finds by name; PERIOD 1000 is overridden to 10 ms.
inline const char* const DEFINITION = R"(WINDOW "GeosphereWnd"
  PROPERTIES POSX 0 POSY 0 WIDTH 1024 HEIGHT 768 END_OF_PROPERTIES
  CONTROLS
    TIMER "StrategicGameTimer" PROPERTIES PERIOD 1000 END_OF_PROPERTIES END_OF_GUI_COMPONENT "StrategicGameTimer"
    CONTAINER "ContainerSpeed" PROPERTIES POSX 10 POSY 10 WIDTH 200 HEIGHT 60 END_OF_PROPERTIES
      CONTROLS
        DRAGGING_CONTROL "ControlMoveSpeed" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 10 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ControlMoveSpeed"
        LABEL "LabelTime" PROPERTIES POSX 4 POSY 12 WIDTH 190 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "LabelTime"
        BUTTON "ButtonStop" PROPERTIES POSX 4 POSY 36 WIDTH 40 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonStop"
        BUTTON "ButtonSpeed01" PROPERTIES POSX 48 POSY 36 WIDTH 40 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonSpeed01"
        BUTTON "ButtonSpeed02" PROPERTIES POSX 92 POSY 36 WIDTH 40 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonSpeed02"
        BUTTON "ButtonSpeed03" PROPERTIES POSX 136 POSY 36 WIDTH 40 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonSpeed03"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "ContainerSpeed"
    CONTAINER "ContainerResources" PROPERTIES POSX 10 POSY 80 WIDTH 200 HEIGHT 70 END_OF_PROPERTIES
      CONTROLS
        DRAGGING_CONTROL "ControlMoveResources" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 10 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ControlMoveResources"
        LABEL "ResourceA" PROPERTIES POSX 4 POSY 12 WIDTH 190 HEIGHT 18 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ResourceA"
        LABEL "ResourceB" PROPERTIES POSX 4 POSY 30 WIDTH 190 HEIGHT 18 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ResourceB"
        LABEL "ResourceC" PROPERTIES POSX 4 POSY 48 WIDTH 190 HEIGHT 18 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ResourceC"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "ContainerResources"
    CONTAINER "ContainerPanning" PROPERTIES POSX 10 POSY 300 WIDTH 100 HEIGHT 100 END_OF_PROPERTIES
      CONTROLS
        BUTTON "ButtonTurnWest" PROPERTIES POSX 4 POSY 40 WIDTH 30 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonTurnWest"
        BUTTON "ButtonZoomIn" PROPERTIES POSX 4 POSY 70 WIDTH 30 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonZoomIn"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "ContainerPanning"
    CONTAINER "ContainerInfo" PROPERTIES POSX 800 POSY 80 WIDTH 200 HEIGHT 200 END_OF_PROPERTIES
      CONTROLS
        CONTAINER "BaseInfo" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 100 END_OF_PROPERTIES
          CONTROLS
            LABEL "LabelAreaName" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "LabelAreaName"
          END_OF_CONTROLS
        END_OF_GUI_COMPONENT "BaseInfo"
        CONTAINER "AreaInfo" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 100 END_OF_PROPERTIES END_OF_GUI_COMPONENT "AreaInfo"
        CONTAINER "Unexplored" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 100 END_OF_PROPERTIES END_OF_GUI_COMPONENT "Unexplored"
        CONTAINER "Incognito" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 100 END_OF_PROPERTIES END_OF_GUI_COMPONENT "Incognito"
        CHECKBOX "CheckboxInduceMission" PROPERTIES POSX 0 POSY 110 WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "CheckboxInduceMission"
        CHECKBOX "CheckboxMoveLaputa" PROPERTIES POSX 0 POSY 134 WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "CheckboxMoveLaputa"
        CHECKBOX "CheckboxBuildTrack" PROPERTIES POSX 0 POSY 158 WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "CheckboxBuildTrack"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "ContainerInfo"
    BASE_VIEW_PANEL "ControlView" PROPERTIES POSX 800 POSY 300 WIDTH 200 HEIGHT 150 END_OF_PROPERTIES
      CONTROLS
        DRAGGING_CONTROL "ControlMoveView" PROPERTIES POSX 0 POSY 0 WIDTH 200 HEIGHT 10 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ControlMoveView"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "ControlView"
    CONTAINER "ContainerManagements" PROPERTIES POSX 200 POSY 700 WIDTH 600 HEIGHT 60 END_OF_PROPERTIES
      CONTROLS
        BUTTON "ButtonBases" PROPERTIES POSX 0 POSY 10 WIDTH 90 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonBases"
        BUTTON "ButtonResearch" PROPERTIES POSX 100 POSY 10 WIDTH 90 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonResearch"
        BUTTON "ButtonLaunchMission" PROPERTIES POSX 200 POSY 10 WIDTH 90 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonLaunchMission"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "ContainerManagements"
    LOG_CONSOLE "ConsoleBox" PROPERTIES POSX 10 POSY 560 WIDTH 300 HEIGHT 100 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ConsoleBox"
    LABEL "lTitles" PROPERTIES POSX 262 POSY 650 WIDTH 500 HEIGHT 24 TEXT "" POSX 2 POSY 2 FONT "normal" END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT "lTitles"
  END_OF_CONTROLS
END_OF_GUI_COMPONENT "GeosphereWnd")";

// GoogleTest builds a new fixture for each test, so the game, the window and the recorded commands
// are not carried from one test to the next.
class GlobeWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services keep a bare pointer to the fixture's own configuration, and it is in place
        // before the game is constructed.
        services.config = &config;
        game = std::make_unique<CStratGame>(nullptr);
        auto globe = std::make_unique<CGeosphere>();
        globe->game = game.get();
        // The local variable hides the member of the same name, hence this->. The plain pointer
        // has to be taken before the move below, which leaves the local one null.
        this->globe = globe.get();
        game->geosphere = std::move(globe);
        MakeWindow();
    }
    void TearDown() override
    {
        // The manager must drop the window before it is deleted, or its stack would keep a
        // dangling pointer. A test that disposes of the window itself must set the member to null;
        // both steps then do nothing.
        if (window)
            desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
    }
    // The window as the game application makes it: read from the definition, put on the stack,
    // then given the game and returned to, and shown.
    void MakeWindow(const char* definition = DEFINITION)
    {
        // Overwrites the member, and TearDown deals only with the last window. Since SetUp has
        // already made one, a test that wants another definition must first forget and delete that
        // one.
        window = new CGeosphereWnd(&desktop);
        window->LoadDefinitionFromString(definition);
        desktop.GetGUIWndManager()->OpenWindow(window);
        window->SetKeyBindings(&bindings);
    }
    void Attach()
    {
        // The game comes before Return and Show, so both run on a window that already has it.
        window->SetGame(game.get(), nullptr);
        window->Return();
        window->Show();
    }
    CGUIWnd* Control(const char* name) const { return CGUIWnd::AsWnd(window->FindChild(name)); }
    std::u16string TextOf(const char* name) const
    {
        CGUIWnd* control = Control(name);
        // The marker keeps a control that was not found apart from one whose caption is empty, so
        // a misspelt name cannot pass a check for empty text.
        return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
    }
    // The control sends its event to the window as the toolkit does.
    void Send(const char* name, int event) { window->HandleEvent(name, event, Control(name)); }

    // Members are destroyed in reverse order, after TearDown has deleted the window: the game goes
    // first, then the bindings and the desktop, and the configuration and services it was built on
    // go last.
    strattest::TestServices services;
    ConfigFile config;
    GlobeArchive archive;
    RecordingDesktop desktop;
    CKeyBindings bindings;
    std::unique_ptr<CStratGame> game;
    // Borrowed: the game owns the geosphere, so this is valid only while the game keeps it.
    CGeosphere* globe = nullptr;
    // Owned by the fixture through a plain pointer and deleted in TearDown.
    CGeosphereWnd* window = nullptr;
};

} // namespace globewnd
