/*
 * Builds texts for the soldier panels and changes captions and bars on controls that may be
 * missing. SetBarFill and GetBarFillModel choose the fill control by the same rule, so the model
 * read back is the one that was set; the two must change together.
 */
#include "game/equipgui/PanelTexts.h"

#include "game/items/ItemServices.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/CWString.h"

#include <cstring>

olk::CLocString FormatInt(const char16_t* format, int value)
{
    olk::CWString text;
    text.Format(format, value);
    olk::CLocString out;
    out.SetText(text);
    return out;
}

olk::CLocString FormatTwoInts(int first, int second)
{
    // For example, 3 and 10 give "3 / 10".
    olk::CWString text;
    text.Format(u"%d / %d", first, second);
    olk::CLocString out;
    out.SetText(text);
    return out;
}

olk::CLocString TranslatedText(const char* section, const char* key)
{
    olk::CLocString text(key);
    itemsvc::Translate(text, section);
    return text;
}

void SetChildText(CGUIWnd* parent, const char* name, const olk::CLocString& text, bool deep)
{
    if (!parent)
        return;
    CGUIWnd* child = CGUIWnd::AsWnd(deep ? parent->FindChild(name) : parent->FindDirectChild(name));
    if (child)
        child->SetCaption(text, false);
}

namespace {

// Checks the class by name before the static cast; null or another control gives null. Both
// questions are needed where a class's IsDerivedFrom names only its bases, as CXichtPanel's does.
CGUIProgressBar* AsBar(const CGUIWnd* bar)
{
    return bar && (bar->IsClass("CGUIProgressBar") || bar->IsDerivedFrom("CGUIProgressBar")) ? const_cast<CGUIProgressBar*>(static_cast<const CGUIProgressBar*>(bar))
                                                         : nullptr;
}

}   // namespace

void SetBarFill(CGUIWnd* bar, const char* model, int percent)
{
    if (!bar)
        return;
    CGUIProgressBar* progress = AsBar(bar);
    // A bar without a growing part, or a plain control, takes the model itself.
    CGUIWnd* fill = progress && progress->GetBar0() ? progress->GetBar0() : bar;
    // A null model changes the percentage only, and a model already in place is not set again.
    if (model && std::strcmp(fill->GetModelName().c_str(), model) != 0)
        fill->SetModel(model);
    if (progress)
        progress->SetPercent(percent);
}

int GetBarPercent(const CGUIWnd* bar)
{
    const CGUIProgressBar* progress = AsBar(bar);
    return progress ? progress->GetPercent() : -1;
}

const char* GetBarFillModel(const CGUIWnd* bar)
{
    if (!bar)
        return "";
    const CGUIProgressBar* progress = AsBar(bar);
    const CGUIWnd* fill = progress && progress->GetBar0() ? progress->GetBar0() : bar;
    return fill->GetModelName().c_str();
}
