#pragma once

// A small debriefing definition of our own (the caption, one statistics label and the item list
// with its row template) and the filling of a debriefing window from a game's statistics, shared
// by the harnesses that read the window's definition and the mission's saved statistics.
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CDebriefingWnd.h"

namespace fuzzsupport {

constexpr const char* SMALL_DEBRIEFING =
    "WINDOW \"DebriefingWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 300 END_OF_PROPERTIES CONTROLS\n"
    "LABEL \"LabelCaption\" PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 20 END_OF_PROPERTIES "
    "END_OF_GUI_COMPONENT \"LabelCaption\"\n"
    "CONTAINER \"PanelEnemiesCaptured\" PROPERTIES POSX 0 POSY 20 WIDTH 200 HEIGHT 20 END_OF_PROPERTIES CONTROLS\n"
    "LABEL \"LabelEnemiesCapturedAmount\" PROPERTIES POSX 0 POSY 0 WIDTH 100 HEIGHT 20 END_OF_PROPERTIES "
    "END_OF_GUI_COMPONENT \"LabelEnemiesCapturedAmount\"\nEND_OF_CONTROLS END_OF_GUI_COMPONENT "
    "\"PanelEnemiesCaptured\"\n"
    "LABEL \"LabelHitRatioAmount\" PROPERTIES POSX 0 POSY 40 WIDTH 100 HEIGHT 20 END_OF_PROPERTIES "
    "END_OF_GUI_COMPONENT \"LabelHitRatioAmount\"\n"
    "LISTBOX \"ListboxItems\" PROPERTIES POSX 0 POSY 60 WIDTH 300 HEIGHT 200 VERTICAL END_OF_PROPERTIES CONTROLS\n"
    "SCROLLPANEL \"Panel\" PROPERTIES POSX 0 POSY 0 WIDTH 284 HEIGHT 200 END_OF_PROPERTIES CONTROLS\n"
    "CONTROL \"ControlItem\" PROPERTIES POSX 0 POSY 0 WIDTH 284 HEIGHT 20 END_OF_PROPERTIES CONTROLS\n"
    "LABEL \"LabelAmount\" PROPERTIES POSX 0 POSY 0 WIDTH 60 HEIGHT 20 END_OF_PROPERTIES "
    "END_OF_GUI_COMPONENT \"LabelAmount\"\n"
    "LABEL \"LabelItem\" PROPERTIES POSX 60 POSY 0 WIDTH 200 HEIGHT 20 END_OF_PROPERTIES "
    "END_OF_GUI_COMPONENT \"LabelItem\"\n"
    "END_OF_CONTROLS END_OF_GUI_COMPONENT \"ControlItem\"\n"
    "END_OF_CONTROLS END_OF_GUI_COMPONENT \"Panel\"\n"
    "END_OF_CONTROLS END_OF_GUI_COMPONENT \"ListboxItems\"\n"
    "END_OF_CONTROLS END_OF_GUI_COMPONENT \"DebriefingWnd\"\n";

// The window read from the definition filled from the game, its rows walked with the arrow keys
// and left with Enter; nothing when the definition does not read.
inline void FillDebriefing(CTactGame& game, const char* definition)
{
    CDebriefingWnd window(nullptr);
    if (window.LoadDefinitionFromString(definition) != 0)
        return;
    window.SetGame(&game);
    window.Show();
    window.Fill();
    for (int key : {CDebriefingWnd::KEY_UP, CDebriefingWnd::KEY_DOWN, CDebriefingWnd::KEY_DOWN,
                    CDebriefingWnd::KEY_UP, CDebriefingWnd::KEY_ENTER})
        window.OnKeyDown(key, 1, 0);
    window.Fill();
}

}   // namespace fuzzsupport
