/*
 * Puts values into the controls of the management windows as captions, tooltips, icons and
 * progress bars, and defines the sort order of their list rows. The helpers that take a control
 * pointer accept null and then do nothing, so callers can pass on the result of a failed lookup.
 * Numbers are formatted as plain text and widened by WidenText; durations go through
 * FormatDuration, which the progress bar and the tooltip helper share.
 */
#include "game/stratgui/WndDisplayHelpers.h"

#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/CWString.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The label must not be null; the callers have checked it.
void SetPlainText(CGUIDrawable* label, const char* text)
{
    olk::CLocString caption;
    caption.SetText(WidenText(text));
    label->SetCaption(caption, false);
}

// -1, 0 or 1 as a's displayed name sorts before, with or after b's.
int CompareNames(const SSheetListRow& a, const SSheetListRow& b)
{
    const int order = a.name.GetText().Compare(b.name.GetText().c_str());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The key order of a row kind: -1, 0 or 1.
template <class T>
int CompareKeys(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

void ShowIf(CGUIWnd* control, bool shown)
{
    if (!control)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

void ShowRequestedMessage(CGeosphere& globe, const char* textGroup)
{
    if (!globe.messageBoxRequested)
        return;
    // The request is cleared before the dialog is shown, so it is served once even if this
    // function is called again while the dialog is up.
    globe.messageBoxRequested = false;
    olk::CWString caption, body;
    IStratServices& services = IStratServices::Get();
    services.Translate(textGroup, globe.messageBoxCaption.c_str(), caption);
    services.Translate(textGroup, globe.messageBoxBody.c_str(), body);
    services.ShowMessageDialog(globe.messageBoxKind == 4 ? 0x400 : 1, globe.messageBoxKind, caption.c_str(),
                               body.c_str());
}

olk::CWString WidenText(const char* text)
{
    std::u16string wide;
    // Each byte becomes one character, without any UTF-8 decoding. The cast to unsigned char
    // matters where char is signed: byte 0xE9 would otherwise widen to 0xFFE9.
    for (const char* c = text ? text : ""; *c; ++c)
        wide += char16_t(static_cast<unsigned char>(*c));
    return olk::CWString(wide.c_str());
}

void FormatDuration(float days, olk::CLocString& out, bool doneText)
{
    out.Clear();
    // The value -1 stands for no duration and leaves the text empty. The range test has to come
    // before the casts to int, which are undefined for NaN, infinity or values an int can't hold.
    if (days == -1.0f || !std::isfinite(days) || days >= float(INT_MAX) || days <= float(INT_MIN))
        return;
    if (days == 0.0f && doneText) {
        olk::CWString text;
        IStratServices::Get().Translate("ManagementWnd", "ID_TEXT_DONE", text);
        out = "ID_TEXT_DONE";
        out.SetText(text);
        return;
    }
    // Whole days are cut off and the rest is rounded to the nearest hour: 2.5 days gives "2d 12h",
    // 2.3 days gives "2d 7h".
    const int whole = int(days);
    const int hours = int((days - float(whole)) * 24.0f + 0.5f);
    char text[48];
    std::snprintf(text, sizeof text, "%dd %dh", whole, hours);
    out.SetText(WidenText(text));
}

void SetStatusIcon(CGUIWnd* icon, int state)
{
    if (!icon)
        return;
    static const char* const TEMPLATES[] = {"BuildingInConstruction", "BuildingIdle", "BuildingWork", "BuildingFault"};
    // States 1 to 4 pick a template by position, so state 3 takes "BuildingWork". The order of the
    // table is therefore part of the meaning of the state.
    if (state < 1 || state > 4)
        return;   // the icon is its own template
    // The templates are looked up from the top window, so the icon may sit at any depth below it.
    CGUIHierarchyObject* top = icon->GetTopWindow();
    CGUIHierarchyObject* container = top ? top->FindChild("ContainerIcons") : nullptr;
    CGUIWnd* model = CGUIWnd::AsWnd(container ? container->FindChild(TEMPLATES[state - 1]) : nullptr);
    if (!model) {
        icon->SetModel("");
        return;
    }
    icon->SetModel(model->GetModelName().c_str());
    // The tooltip is taken over only when the template has a key or a text; otherwise the icon
    // keeps the one it had.
    if (!model->GetTooltip().GetKey().IsEmpty() || !model->GetTooltip().GetText().IsEmpty())
        icon->SetTooltip(model->GetTooltip());
}

void SetProgressWithDuration(int percent, CGUIProgressBar* bar, float days)
{
    if (!bar)
        return;
    if (percent <= 0) {
        bar->Hide();
        bar->SetPercent(0);
        return;
    }
    bar->Show();
    bar->SetPercent(percent);
    olk::CLocString tooltip;
    if (days > 0.0f)
        FormatDuration(days, tooltip, false);
    // The tooltip is set even when days is not positive. It is empty then and replaces the
    // duration of an earlier call.
    bar->SetTooltip(tooltip);
}

void SetDurationTooltip(float days, CGUIWnd* control)
{
    if (!control)
        return;
    olk::CLocString tooltip;
    // A duration of 0 is shown as "0d 0h" here, while SetProgressWithDuration leaves its tooltip
    // empty for it.
    FormatDuration(days, tooltip, false);
    control->SetTooltip(tooltip);
}

void SetPercentLabel(int value, CGUIDrawable* label)
{
    if (!label)
        return;
    if (value <= 0) {
        label->Hide();
        return;
    }
    SetPercentText(label, value);
    label->Show();
}

// Unlike SetPercentLabel this leaves the label's visibility alone and also writes "0%" or a
// negative value.
void SetPercentText(CGUIDrawable* label, int value)
{
    if (!label)
        return;
    char text[24];
    std::snprintf(text, sizeof text, "%d%%", value);
    SetPlainText(label, text);
}

void SetNumberLabel(CGUIDrawable* label, int value, bool selected)
{
    if (!label)
        return;
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    SetPlainText(label, text);
    label->SetSelectedState(selected);
}

// The kind and direction come from this row alone, so all rows of one list must carry the same
// settings for a sort to be consistent.
bool SSheetListRow::Precedes(const SSheetListRow& other) const
{
    int order = 0;
    switch (sortKind) {
    case BY_NAME:
        order = CompareNames(*this, other);
        // Numbers are compared as unsigned, so a negative one such as -1 comes after all the
        // others in ascending order.
        if (order == 0)
            order = CompareKeys(uint32_t(number), uint32_t(other.number));
        break;
    case BY_BUSY: order = CompareKeys(busy, other.busy); break;
    case BY_TIME: order = CompareKeys(time, other.time); break;
    case BY_NUMBER: order = CompareKeys(uint32_t(number), uint32_t(other.number)); break;
    default: return false;
    }
    // Equal keys fall back to the name, and names fall back to the number above. The fallback is
    // reversed along with the key in a descending list.
    if (order == 0 && sortKind != BY_NAME)
        order = CompareNames(*this, other);
    // Descending reverses the order strictly: equal rows stay unordered either way.
    return ascending ? order < 0 : order > 0;
}

// Rows alike in all four fields count as in order here, where Precedes says false. Since it is
// true for a row against itself, it can't serve as the comparison of std::sort.
bool SSheetListRow::PrecedesOrEqual(const SSheetListRow& other) const
{
    if (name.GetText() == other.name.GetText() && number == other.number && busy == other.busy && time == other.time)
        return true;
    return Precedes(other);
}
