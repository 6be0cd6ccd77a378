#pragma once

#include "libvorrel/gui/windows/CGUIWnd.h"

// Shows or hides a control of a shell window; a control the definition lacks (null) is left alone.
inline void ShowIf(CGUIWnd* control, bool show)
{
    if (!control)
        return;
    if (show)
        control->Show();
    else
        control->Hide();
}
