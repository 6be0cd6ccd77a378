/*
 * Lets the player split a stock between two counts with a slider and writes the split back when
 * confirmed. SetItems or SetExtra names the records, SetButtons then starts a run by copying the
 * counts into members in whole units, and OnAmountChanged shifts units between them while their
 * sum stays the same. The record itself is untouched until ApplyCounts, so cancelling needs no
 * undo. ApplyCounts looks the record up again, so the pointers must stay valid and unchanged for
 * the whole run.
 */
#include "game/shell/screens/CLoadItemsDialogWnd.h"
#include "game/shell/dialogs/ShellControls.h"

#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "olk/CWString.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int VK_RETURN = 0x0D;

// Clamps to the 32-bit range, so that a large product or sum ends at the limit instead of wrapping
// round to the other sign.
int32_t Saturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

CLoadItemsDialogWnd::CLoadItemsDialogWnd(const char* definitionFile, GUIScreen* desktop)
    : CGUIDialogWnd(definitionFile, desktop)
{
    // The dialog owns these bindings and frees them in its destructor. HandleEvent takes the first
    // one that matches, so of two bindings for the same event and sender the later would never
    // run.
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadItemsDialogWnd::ApplyCounts, BUTTON_CLICKED, "ButtonYes"));
    m_bindings.push_back(new CGUICmdBinding(static_cast<CGUIDialogWnd*>(this), &CGUIDialogWnd::Cancel,
                                            BUTTON_CLICKED, "ButtonCancel"));
    m_bindings.push_back(
        new CGUICmdBinding(this, &CLoadItemsDialogWnd::OnAmountChanged, AMOUNT_CHANGED, "sbAmount"));
}

CLoadItemsDialogWnd::~CLoadItemsDialogWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CLoadItemsDialogWnd::GetClassName() const
{
    return "CLoadItemsDialogWnd";
}

bool CLoadItemsDialogWnd::IsClass(const char* name) const
{
    return name && (std::strcmp(name, "CLoadItemsDialogWnd") == 0 || std::strcmp(name, "CGUIDialogWnd") == 0);
}

bool CLoadItemsDialogWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    for (const CGUICmdBinding* binding : m_bindings)
        if (binding && binding->Matches(type, senderName)) {
            binding->Invoke(senderName, sender);
            return true;
        }
    // Only events without a binding here reach the base class; a bound event is used up above.
    return CGUIDialogWnd::HandleEvent(senderName, type, sender);
}

// Return acts as a click on ButtonYes, but only while that button can be used. A run started
// without FLAG_OK hides the button and so cannot be confirmed from the keyboard either.
int CLoadItemsDialogWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    if ((key & 0xFFFF) == VK_RETURN) {
        const CGUIWnd* yes = AsWnd(FindDirectChild("ButtonYes"));
        if (yes && !yes->IsHidden() && !yes->IsDisabled())
            ApplyCounts(nullptr);
    }
    return 0;
}

bool CLoadItemsDialogWnd::Show()
{
    const bool shown = CGUIDialogWnd::Show();
    SetDefaultCursor();
    return shown;
}

// The records stay the caller's. This must come before SetButtons, which reads the counts once at
// the start of a run.
void CLoadItemsDialogWnd::SetItems(LoadItemsCounts* itemA, LoadItemsCounts* itemB)
{
    m_itemA = itemA;
    m_itemB = itemB;
}

void CLoadItemsDialogWnd::SetExtra(void* extra)
{
    // The cast checks nothing, so the caller must pass a LoadItemsCounts or null. A record set
    // here takes the place of both items until it is set to null again.
    m_extra = static_cast<LoadItemsCounts*>(extra);
}

LoadItemsCounts* CLoadItemsDialogWnd::GetRunItem() const
{
    if (m_extra)
        return m_extra;
    return m_useB ? m_itemB : m_itemA;
}

// The number of rounds that make up one step of the slider. It is at least 1, so SetButtons can
// divide by it even without a record or with an ammoValue of 0 or less.
int CLoadItemsDialogWnd::AmmoUnit() const
{
    const LoadItemsCounts* item = GetRunItem();
    if (!item || !item->ammo || item->ammoValue <= 0)
        return 1;
    return item->ammoValue;
}

void CLoadItemsDialogWnd::SetButtons(int bits)
{
    m_result = 0;
    ShowIf(AsWnd(FindDirectChild("ButtonYes")), (bits & FLAG_OK) != 0);
    // The close request ends only the runs that ask for it.
    m_closeOnOutsideClick = (bits & FLAG_CLOSABLE) != 0;
    // Has to be set before the first GetRunItem below, which chooses between the two items by it.
    m_useB = (bits & FLAG_USE_B) != 0;

    m_count1 = 0;
    m_count2 = 0;
    m_remainder = 0;
    if (const LoadItemsCounts* item = GetRunItem()) {
        // In whole units of ammunition; the rounds left over stay with count 1 when applied.
        const int unit = AmmoUnit();
        // With an ammoValue of 30 and stored counts of 70 and 45, the units are 2 and 1 and the
        // remainder is 10 + 15 = 25 rounds.
        m_count1 = item->storeCount1 / unit;
        m_count2 = item->storeCount2 / unit;
        m_remainder = item->storeCount1 % unit + item->storeCount2 % unit;
    }

    ShowIf(AsWnd(FindDirectChild("LabelLoad")), true);
    ShowIf(AsWnd(FindDirectChild("LabelUnload")), false);

    ShowAmount();
    if (auto* bar = dynamic_cast<CGUIScrollBar*>(FindDirectChild("sbAmount"))) {
        bar->SetSliderLength(0.2f);
        // Added in 64 bits, since two large counts could overflow an int. The knob shows the share
        // of count 2: units of 2 and 1 put it at 1/3.
        const int64_t total = int64_t(m_count1) + m_count2;
        // Nothing to split: the knob rests at the start.
        const float position = total > 0 ? static_cast<float>(double(m_count2) / double(total)) : 0.0f;
        bar->SetDragAnchor(position);
        bar->SetPosition(position);
    }
}

void CLoadItemsDialogWnd::ShowAmount()
{
    auto* bar = AsDrawable(FindDirectChild("sbAmount"));
    if (!bar)
        return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(m_count2));
    olk::CWString wide;
    // The text holds only digits and perhaps a minus sign, so each character can be widened as it
    // is. The 16 characters of the buffer are enough for any 32-bit number.
    for (const char* c = digits; *c; ++c)
        wide.AppendChar(char16_t(static_cast<unsigned char>(*c)));
    olk::CLocString text;
    text.SetText(wide);
    bar->SetCaption(text, false);
}

void CLoadItemsDialogWnd::OnAmountChanged(CGUIHierarchyObject*)
{
    const auto* bar = dynamic_cast<const CGUIScrollBar*>(FindDirectChild("sbAmount"));
    if (!bar)
        return;
    const double position = bar->GetPosition();
    const int64_t total = int64_t(m_count1) + m_count2;
    // Rounds to the nearest whole unit: at position 0.5 with 3 units, floor(1.5 + 0.5) gives 2 for
    // count 2 and leaves 1 for count 1. Count 1 is taken as the rest and not rounded on its own,
    // so no unit is lost or gained however often the slider moves.
    const int64_t count2 = static_cast<int64_t>(std::floor(position * double(total) + 0.5));
    m_count2 = Saturate(count2);
    m_count1 = Saturate(total - count2);
    ShowAmount();
}

void CLoadItemsDialogWnd::ApplyCounts(CGUIHierarchyObject*)
{
    if (LoadItemsCounts* item = GetRunItem()) {
        // A 64-bit unit makes the products below 64-bit as well, so they cannot overflow before
        // Saturate clamps them.
        const int64_t unit = AmmoUnit();
        // The remainder goes back here in full, which keeps the total: units 2 and 1 of 30 with 25
        // rounds over become 85 and 30, together the 115 of the original 70 and 45. The stored
        // counts can therefore change even when the slider was not moved.
        item->storeCount1 = Saturate(int64_t(m_count1) * unit + m_remainder);
        item->storeCount2 = Saturate(int64_t(m_count2) * unit);
    }
    // Comes after the counts are written, so that whatever responds to the press finds the new
    // values. It is also reached when there is no record to write to.
    Press(FLAG_OK);
}
