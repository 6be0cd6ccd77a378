#pragma once

// The display helpers the strategic windows share: durations in days and hours, status icons copied
// from the named templates of "ContainerIcons", progress bars with a duration tooltip, percent and
// number labels, and the row by which the research and manufacture pages sort their laboratory and
// factory lists. Main thread only.

#include "olk/CLocString.h"
#include "olk/LogFacility.h"

#include <cstdint>

class CGeosphere;
class CGUIDrawable;
class CGUIProgressBar;
class CGUIWnd;

// A note in the log that does not end the game: what it tells of comes from the game's state, the
// configuration or a save.
template <class... Args>
void LogNote(const char* format, Args... args)
{
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

// Shows or hides the control; nothing without one.
void ShowIf(CGUIWnd* control, bool shown);

// The message box the globe asked for (its caption and body keys translated in the text group),
// shown once: the request is cleared. Nothing without a request.
void ShowRequestedMessage(CGeosphere& globe, const char* textGroup);

// The 8-bit text as displayed text, one unit per byte (numbers and formats of the windows).
olk::CWString WidenText(const char* text);

// "%dd %dh" of the whole days and the rounded hours (1.99 gives "1d 24h": hours are not carried);
// empty for -1 and for a value that has no whole-day count (NaN, infinite, beyond int); with
// doneText, 0 gives the "ManagementWnd" translation of "ID_TEXT_DONE".
void FormatDuration(float days, olk::CLocString& out, bool doneText);

// States 1 in construction, 2 idle, 3 working, 4 fault: the icon takes the model and (when it has
// one) the tooltip of that template of "ContainerIcons" in the icon's top window; a state without a
// template name leaves the icon as it is; a missing template gives it the empty model.
void SetStatusIcon(CGUIWnd* icon, int state);
// Percent 0 or less hides the bar at 0; otherwise the bar shows the percent with the duration as
// its tooltip (an empty tooltip for 0 days or less).
void SetProgressWithDuration(int percent, CGUIProgressBar* bar, float days);
void SetDurationTooltip(float days, CGUIWnd* control);
// Hidden for 0 or less, else shown with "%d%%".
void SetPercentLabel(int value, CGUIDrawable* label);
void SetPercentText(CGUIDrawable* label, int value);
// "%d" and the selected look.
void SetNumberLabel(CGUIDrawable* label, int value, bool selected);

// A row of the research and manufacture lists with what it is sorted by.
struct SSheetListRow
{
    enum SortKind { BY_NAME = 0, BY_BUSY = 1, BY_TIME = 2, BY_NUMBER = 3 };

    olk::CLocString name;   // compared by its displayed text
    int32_t number = 0;   // compared unsigned
    int32_t id = -1;
    float time = -1.0f;
    int32_t progress = 0;
    uint8_t busy = 0;
    int32_t sortKind = BY_NAME;
    bool ascending = true;

    // The row goes first: by the row's sort kind and direction, the name breaking ties (the
    // number for names). A strict order in both directions: equal rows never precede each other.
    bool Precedes(const SSheetListRow& other) const;
    bool PrecedesOrEqual(const SSheetListRow& other) const;
};
