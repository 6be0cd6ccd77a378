#pragma once

// A never-created desktop for the log viewer and console tests: its window manager answers the
// input dialog from a script and notes every dialog instead of running it modally, and the test
// places the pointer by hand.

#include "olk/CAString.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <string>
#include <vector>

class ScriptedDialogManager : public GUIWndManager
{
public:
    struct Shown
    {
        int index = 0;
        std::u16string caption;
        std::u16string text;
        std::string prefilled;   // the input dialog's answer string as it came in
    };

    int ShowDialog(int kind, int index, const char16_t* caption, const char16_t* text, void* owner,
                   void* extra) override
    {
        (void)kind, (void)owner;
        Shown shown{index, caption ? caption : u"", text ? text : u"", ""};
        auto* answer = static_cast<olk::CAString*>(extra);
        if (index == 1 && answer) {
            shown.prefilled = answer->c_str();
            *answer = this->answer.c_str();
        }
        dialogs.push_back(shown);
        return index == 1 ? result : 2;
    }

    std::string answer;
    int result = 2;   // confirm
    std::vector<Shown> dialogs;
};

class LogTestDesktop : public ControlTestDesktop
{
public:
    LogTestDesktop()
    {
        m_manager.reset(new ScriptedDialogManager);
        GetGUIWndManager()->GetTimers().SetEngineTimer(&engine);
    }
    ScriptedDialogManager& Dialogs() { return static_cast<ScriptedDialogManager&>(*m_manager); }
    void SetMouse(int x, int y) { m_mouseX = static_cast<int16_t>(x), m_mouseY = static_cast<int16_t>(y); }
};
