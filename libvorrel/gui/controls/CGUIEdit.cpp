/*
 * Runs a text entry and a numeric variant of it on top of a text block, which holds the characters
 * and the caret. Mouse, key and character handlers change the text block and the selection pair
 * m_selAnchor/m_selCaret; UpdateCaret then moves the cursor child or restarts the blink, and
 * m_canvasDirty records that the picture is stale. DrawDummy builds the field, selection and caret
 * from that shared state. RefreshLook has to run before the edit is used, because it decides
 * between a cursor child and a blink timer. The numeric variant filters the characters and turns
 * text into a clamped value and back.
 */
#include "libvorrel/gui/controls/CGUIEdit.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/text/GUIClipboard.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"
#include "libvorrel/gui/drawables/GUIResources.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstdio>
#include <cstring>

namespace {

// ReadProperty and WriteProperties share these ids through EditKeywordTable, so a new property
// needs an id here, a table row, a read case and a write.
enum EditKeyword { EK_ALLOW_SELECTION = 1, EK_ALLOW_OVERWRITE, EK_ALLOW_AUTOENTER, EK_AUTO_CURSOR_POS_Y };

KeywordTable& EditKeywordTable()
{
    // Built on the first call and kept until the program ends, so the reference handed to a loader
    // or a stream stays valid.
    static KeywordTable table = {{EK_ALLOW_SELECTION, "ALLOW_SELECTION"},
                                 {EK_ALLOW_OVERWRITE, "ALLOW_OVERWRITE"},
                                 {EK_ALLOW_AUTOENTER, "ALLOW_AUTOENTER"},
                                 {EK_AUTO_CURSOR_POS_Y, "AUTO_CURSOR_POS_Y"}};
    return table;
}

// Ids looked up in GUIChildKeywordTable by the two WriteHeader methods; they must agree with that
// table's entries.
enum { CHILD_EDIT = 13, CHILD_FLOAT_EDIT = 28 };

// Virtual keys and characters the edit handles.
constexpr int VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D, VK_DELETE = 0x2E;
constexpr int CH_COPY = 3, CH_BACKSPACE = 8, CH_TAB = 9, CH_LINE_FEED = 10, CH_ENTER = 13, CH_PASTE = 22;
constexpr int CH_CUT = 24, CH_ESCAPE = 27;

const char* const CURSOR_TIMER = "Cursor timer";

// Returns null as soon as one link of the chain object, desktop, manager is absent. Callers take
// null to mean that there is no timer to work with.
GUITimerTable* TimersOf(const CGUIHierarchyObject* object)
{
    const GUIScreen* desktop = object ? object->GetDesktop() : nullptr;
    GUIWndManager* manager = desktop ? desktop->GetGUIWndManager() : nullptr;
    return manager ? &manager->GetTimers() : nullptr;
}

Canvas::Colour SystemColour(int index)
{
    float rgb[3];
    GUISystemColourFloats(index, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

// The skin slice models of the object and of everything below it get their material textures
// running again.
void PrepareSkinMaterials(CGUIHierarchyObject* object)
{
    // Objects that are no drawable, drawables without a skin and slices that are not a DummyModel
    // are passed over, but the walk still goes on to their children.
    if (CGUIDrawable* drawable = CGUIDrawable::AsDrawable(object))
        if (CGUIModel* skin = drawable->GetSkin())
            for (int slice = 0; slice < CGUIModel::SLICES; ++slice)
                if (auto* model = dynamic_cast<DummyModel*>(skin->GetSliceModel(slice)))
                    model->ResumeTexAnims();
    for (int i = 0; i < object->GetChildCount(); ++i)
        PrepareSkinMaterials(object->GetChild(i));
}

} // namespace

// ---- Construction --------------------------------------------------------------------------------

CGUIEdit::CGUIEdit(CGUIWnd* parent) : CGUIControl(parent)
{
    // Inside a constructor the virtual call resolves to CGUIEdit's own version, so this fills
    // m_editProperties only.
    BuildPropertyTable();
}

// The property entries, the timer id and the cursor child are deliberately not taken over. The
// entries capture the source's this pointer and are owned by it, the timer id would let the clone
// delete the source's timer, and the child belongs to the source. BuildPropertyTable and
// RefreshLook give the clone its own.
CGUIEdit::CGUIEdit(const CGUIEdit& source)
    : CGUIControl(source),
      m_forbiddenChars(source.m_forbiddenChars),
      m_allowOverwrite(source.m_allowOverwrite),
      m_overwriteMode(source.m_overwriteMode),
      m_allowAutoEnter(source.m_allowAutoEnter),
      m_autoCursorPosY(source.m_autoCursorPosY)
{
    BuildPropertyTable();
    RefreshLook();
}

CGUIEdit::~CGUIEdit()
{
    // The running timer holds this object as its owner, so it has to go before the object does.
    DeleteCursorTimer();
    ClearPropertyTable();
}

const char* CGUIEdit::GetClassName() const
{
    return "CGUIEdit";
}

bool CGUIEdit::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIEdit") == 0;
}

// Answers for base classes only, not for CGUIEdit itself; that is why AsEdit asks IsClass as well.
bool CGUIEdit::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIEdit* CGUIEdit::AsEdit(CGUIHierarchyObject* object)
{
    // The static_cast below rests on this name test alone. A plain edit passes through IsClass, a
    // CGUIFloatEdit through IsDerivedFrom, so a further subclass must keep its IsDerivedFrom
    // chained to this one.
    if (!object || !(object->IsClass("CGUIEdit") || object->IsDerivedFrom("CGUIEdit")))
        return nullptr;
    return static_cast<CGUIEdit*>(object);
}

CGUIControl* CGUIEdit::Clone()
{
    return new CGUIEdit(*this);
}

// ---- Properties ----------------------------------------------------------------------------------

void CGUIEdit::BuildPropertyTable()
{
    // The entries exist in design mode only. The check for a filled list keeps a second call from
    // adding each property twice.
    if (!IsGUIDesignMode(GetDesktop()) || !m_editProperties.empty())
        return;
    GUIPropertyTable(this, m_editProperties)
        .AddBool("Overwrite", [this](bool on) { m_allowOverwrite = on; }, [this] { return m_allowOverwrite; });
    GUIPropertyTable(this, m_editProperties)
        .AddBool("Selection", [this](bool on) { m_allowSelection = on; }, [this] { return m_allowSelection; });
    GUIPropertyTable(this, m_editProperties)
        .AddBool("Auto enter", [this](bool on) { m_allowAutoEnter = on; }, [this] { return m_allowAutoEnter; });
    GUIPropertyTable(this, m_editProperties)
        .AddBool("Auto cursor pos Y", [this](bool on) { m_autoCursorPosY = on; }, [this] { return m_autoCursorPosY; });
}

void CGUIEdit::ClearPropertyTable()
{
    GUIPropertyTable(this, m_editProperties).Clear();
}

void CGUIEdit::SetBoolProperty(const char* name, bool value)
{
    // The edit's own table is asked first; a name it does not know goes on to CGUIControl.
    if (!GUIPropertyTable(this, m_editProperties).SetBool(name, value))
        CGUIControl::SetBoolProperty(name, value);
}

bool CGUIEdit::GetBoolProperty(const char* name, bool& value)
{
    if (GUIPropertyTable(this, m_editProperties).GetBool(name, value))
        return value;
    return CGUIControl::GetBoolProperty(name, value);
}

std::vector<olk::CAString>& CGUIEdit::ListPropertyNames(std::vector<olk::CAString>& names)
{
    GUIPropertyTable(this, m_editProperties).ListNames(names);
    return CGUIControl::ListPropertyNames(names);
}

// ---- Text and caret ------------------------------------------------------------------------------

const olk::CWString& CGUIEdit::GetEditText() const
{
    return m_text->GetText().GetText();
}

int CGUIEdit::TextLength() const
{
    return GetEditText().GetLength();
}

int CGUIEdit::GetModelCursor() const
{
    // The caret counts from the first visible character: with 3 characters scrolled off and the
    // caret at 4, the index in the whole text is 7.
    return m_text->GetFirstVisible() + m_text->GetCaret();
}

void CGUIEdit::SetForbiddenChars(const char16_t* chars)
{
    m_forbiddenChars = chars;
}

void CGUIEdit::CollapseSelection()
{
    // Both ends go to the lower index, whichever way the selection was made: anchor 5 and caret 2
    // both become 2.
    m_selAnchor = m_selCaret = GetSelStart();
}

void CGUIEdit::TextChanged()
{
    RemoveGeometry(true, false, false);
    MarkGeometryDirty(true, false);
    m_canvasDirty = true;
}

int CGUIEdit::IndexAtPointer(int x) const
{
    // Turns the desktop x into a distance from the start of the text. For a pointer at 150, an
    // edit at 100 and text that begins at 4, the offset is 46.
    int offset = x - GetAbsPosX() - m_text->GetX();
    const TextPrinter* printer = GetGUITextPrinter(this);
    if (!printer)
        return 0;
    return printer->HitTest(m_text->GetFont(), GetEditText().c_str(), offset);
}

void CGUIEdit::UpdateCaret()
{
    // With a cursor child the child is moved to the caret and nothing blinks. Its height is left
    // to the definition when m_autoCursorPosY is off.
    if (CGUIDrawable* cursor = AsDrawable(m_cursorChild)) {
        cursor->SetPosX(m_text->GetX() + m_text->GetCaretOffset());
        if (m_autoCursorPosY)
            cursor->SetPosY(m_text->GetY());
        return;
    }
    // The caret is made visible and the blink period restarted, so that it can be seen right after
    // it moves instead of falling into a dark phase.
    m_caretVisible = true;
    ArmCursorTimer();
    m_canvasDirty = true;
}

// ---- Cursor timer --------------------------------------------------------------------------------

void CGUIEdit::OnBlink(CGUICmdTarget* owner, uint32_t /*periods*/)
{
    CGUIEdit* edit = AsEdit(owner);
    // The callback gets only the timer's owner, so the edit is recovered from it; an edit with a
    // cursor child has no caret of its own to toggle.
    if (!edit || edit->m_cursorChild)
        return;
    edit->m_caretVisible = !edit->m_caretVisible;
    edit->m_canvasDirty = true;
}

void CGUIEdit::ArmCursorTimer()
{
    if (GUITimerTable* timers = TimersOf(this); timers && m_cursorTimer >= 0)
        timers->RestartTimer(CARET_BLINK_MS, m_cursorTimer, true);
}

void CGUIEdit::StopCursorTimer()
{
    if (GUITimerTable* timers = TimersOf(this); timers && m_cursorTimer >= 0)
        timers->StopTimer(m_cursorTimer);
}

void CGUIEdit::DeleteCursorTimer()
{
    if (m_cursorTimer < 0)
        return;
    // The table takes the id off this object's list; without a manager the list dies with the object.
    if (GUITimerTable* timers = TimersOf(this); timers && timers->FindTimer(m_cursorTimer))
        timers->DeleteTimer(m_cursorTimer);
    m_cursorTimer = -1;
}

// ---- Life cycle ----------------------------------------------------------------------------------

void CGUIEdit::RefreshLook()
{
    // The child is looked up by name again on each refresh, since the pointer is not owned and the
    // children may have changed.
    m_cursorChild = FindDirectChild("_Cursor");
    if (m_cursorChild) {
        // A definition that gained a cursor child gives up the blinking caret.
        DeleteCursorTimer();
        // The cursor child is shown only while the edit is active; Activate brings it back.
        if (!IsActive())
            if (CGUICmdTarget* cursor = FromObject(m_cursorChild))
                cursor->Hide();
    } else {
        // One blink timer per edit: a new look replaces the one running, so blinks never double.
        DeleteCursorTimer();
        if (GUITimerTable* timers = TimersOf(this)) {
            m_cursorTimer = timers->StartTimer(CARET_BLINK_MS, this, &OnBlink, CURSOR_TIMER, true);
            if (m_cursorTimer >= 0) {
                // The id is also kept in the object's own timer list, from which it is removed
                // when the timer is deleted.
                m_timerIds.push_back(m_cursorTimer);
                // An inactive edit keeps its timer stopped but not deleted, so ArmCursorTimer can
                // restart it by id on activation.
                if (!IsActive())
                    timers->StopTimer(m_cursorTimer);
            }
        }
    }
    m_selectAllPending = false;
    m_text->SetEditable(false);
    CGUIControl::RefreshLook();
}

int CGUIEdit::Activate(bool notify)
{
    const int result = CGUIControl::Activate(notify);
    if (CGUICmdTarget* cursor = FromObject(m_cursorChild)) {
        if (cursor->IsHidden())
            cursor->Show();
    } else {
        m_caretVisible = true;
        ArmCursorTimer();
    }
    const int length = TextLength();
    // The whole text is selected, so the first typed character replaces it. For "abc" the anchor
    // is 0 and the caret end 3. Without selection both ends sit at the end of the text.
    m_selAnchor = m_allowSelection ? 0 : length;
    m_selCaret = length;
    // Tells the mouse handlers that the click which activated the edit must not undo this
    // selection.
    m_selectAllPending = true;
    m_overwriteMode = false;
    // Changes are counted from here, so Deactivate reports only what was edited during this
    // activation.
    m_modified = false;
    m_text->SetCaret(0);
    UpdateCaret();
    return result;
}

int CGUIEdit::Deactivate(bool notify)
{
    const int result = CGUIControl::Deactivate(notify);
    if (CGUICmdTarget* cursor = FromObject(m_cursorChild)) {
        if (!cursor->IsHidden())
            cursor->Hide();
    } else {
        StopCursorTimer();
    }
    CollapseSelection();
    m_canvasDirty = true;
    if (m_modified && m_allowAutoEnter) {
        // Cleared before the parent is told, so a handler that leads back into Deactivate does not
        // send EV_ENTER again.
        m_modified = false;
        Notify(EV_ENTER);
    }
    return result;
}

void CGUIEdit::SetCaption(const olk::CLocString& text, bool translate)
{
    CollapseSelection();
    CGUIControl::SetCaption(text, translate);
    // The old caret index could lie past the end of the new text, so the caret returns to the
    // start.
    m_text->SetCaret(0);
    UpdateCaret();
}

// ---- Mouse ---------------------------------------------------------------------------------------

bool CGUIEdit::OnLeftDown(int x, int /*y*/)
{
    // While the select-all is pending the press is taken but changes nothing; OnLeftUp then ends
    // the pending state.
    if (m_selectAllPending)
        return true;
    const int index = IndexAtPointer(x);
    m_text->SetCaret(index);
    UpdateCaret();
    m_selAnchor = m_selCaret = index;
    return true;
}

void CGUIEdit::OnLeftDrag(int x, int /*y*/, bool inside)
{
    // Dragging outside the edit leaves the selection as it was at the last point inside.
    if (!inside)
        return;
    m_selCaret = IndexAtPointer(x);
    // Without selection the anchor follows the pointer, so the range stays empty.
    if (!m_allowSelection)
        m_selAnchor = m_selCaret;
    m_canvasDirty = true;
}

bool CGUIEdit::OnLeftUp(int x, int /*y*/)
{
    if (m_selectAllPending && m_selAnchor != m_selCaret) {
        m_selectAllPending = false;   // the activating click keeps the whole text selected
        return true;
    }
    m_selCaret = IndexAtPointer(x);
    if (!m_allowSelection)
        m_selAnchor = m_selCaret;
    // The anchor may be older than the present text. With anchor 9, caret 2 and 5 characters, the
    // span of 7 is too long and collapses to 2.
    if (m_selAnchor != m_selCaret && GetSelEnd() - GetSelStart() > TextLength())
        CollapseSelection();
    m_text->SetCaret(m_selCaret);
    UpdateCaret();
    return true;
}

bool CGUIEdit::OnLeftDoubleClick(int /*x*/, int /*y*/)
{
    const int length = TextLength();
    m_selAnchor = m_allowSelection ? 0 : length;
    m_selCaret = length;
    // The button release that follows the double click would otherwise set the caret and drop the
    // selection just made.
    m_selectAllPending = true;
    m_canvasDirty = true;
    return false;
}

// ---- Keys and characters -------------------------------------------------------------------------

void CGUIEdit::CopySelection()
{
    const int start = GetSelStart();
    // The second argument is a count, not an end index: a selection from 2 to 5 copies 3
    // characters.
    CopyTextToClipboard(m_text->Substring(start, GetSelEnd() - start));
}

void CGUIEdit::DeleteSelection()
{
    // The range must be deleted before the collapse, which throws away its upper end.
    m_text->DeleteRange(GetSelStart(), GetSelEnd());
    CollapseSelection();
    TextChanged();
}

void CGUIEdit::Paste()
{
    // Removes the selected text first, so that the clipboard text takes its place.
    if (m_selAnchor != m_selCaret)
        DeleteSelection();
    CollapseSelection();
    m_text->InsertText(GetTextFromClipboard());   // stops at the first character that does not fit
    TextChanged();
    UpdateCaret();
    m_modified = true;
    // The caret is read back from the text block because the number of characters really inserted
    // is not known here.
    m_selAnchor = m_selCaret = GetModelCursor();
}

void CGUIEdit::PrepareCursorMaterials()
{
    // A shown cursor child is the caret: its skin's animated textures must run while typing.
    CGUICmdTarget* cursor = FromObject(m_cursorChild);
    if (cursor && !cursor->IsHidden())
        PrepareSkinMaterials(m_cursorChild);
}

int CGUIEdit::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    PrepareCursorMaterials();
    const bool shift = IsShiftDown();
    const bool ctrl = IsCtrlDown();
    // Taken before the switch, since the cases below change the selection.
    const bool selection = m_selAnchor != m_selCaret;
    switch (key) {
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        if (!selection && shift)
            m_selAnchor = m_selCaret = GetModelCursor();   // a Shift selection starts at the caret
        if (key == VK_END)
            m_text->CaretToEnd();
        else if (key == VK_HOME)
            m_text->CaretToStart();
        else if (key == VK_LEFT)
            m_text->CaretLeft();
        else
            m_text->CaretRight();
        break;
    case VK_UP:
        Notify(EV_UP);
        break;
    case VK_DOWN:
        Notify(EV_DOWN);
        break;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes. Insert with neither toggles the overwrite
        // mode, which OnChar obeys only when m_allowOverwrite is set.
        if (selection && ctrl)
            CopySelection();
        else if (shift)
            Paste();
        else
            m_overwriteMode = !m_overwriteMode;
        break;
    case VK_DELETE:
        if (selection) {
            // Shift+Delete is a cut, so the copy has to come before the deletion.
            if (shift)
                CopySelection();
            DeleteSelection();
        } else {
            m_text->DeleteAtCaret();
            TextChanged();
        }
        m_modified = true;
        break;
    default:
        // Leaves before the caret and selection are touched, so a key that is not handled has no
        // effect on them.
        return 1;
    }
    UpdateCaret();
    // A plain key collapses the selection to the caret; with Shift the anchor stays. Shift+Left
    // from 5 sets the anchor to 5 and the caret to 4, which selects one character. Insert leaves
    // the anchor alone here.
    if (!shift && key != VK_INSERT)
        m_selAnchor = m_selCaret = GetModelCursor();
    m_selCaret = GetModelCursor();
    if (!m_allowSelection)
        m_selAnchor = m_selCaret;
    m_canvasDirty = true;
    return 0;
}

int CGUIEdit::OnChar(int code, int /*flags*/)
{
    // Tested before anything else, so control characters can be forbidden too. An empty list lets
    // everything through.
    for (int i = 0; i < m_forbiddenChars.GetLength(); ++i)
        if (m_forbiddenChars.c_str()[i] == code)
            return 1;
    PrepareCursorMaterials();
    const bool ctrl = IsCtrlDown();
    const bool selection = m_selAnchor != m_selCaret;
    switch (code) {
    // Ctrl+C, Ctrl+V and Ctrl+X arrive as the control characters 3, 22 and 24, so the clipboard
    // commands are handled here and not in OnKeyDown.
    case CH_COPY:
        if (selection && ctrl)
            CopySelection();
        break;
    case CH_BACKSPACE:
        if (selection) {
            DeleteSelection();
        } else {
            m_text->DeleteBeforeCaret();
            TextChanged();
        }
        UpdateCaret();
        m_selAnchor = m_selCaret = GetModelCursor();
        m_modified = true;
        break;
    case CH_TAB:
        // Tab is left to the owner; the early return also skips EV_CHAR.
        return 1;
    case CH_LINE_FEED:
        // A line feed is accepted without being inserted, and the parent still hears EV_CHAR.
        break;
    case CH_ENTER:
        Notify(EV_ENTER);
        break;
    case CH_PASTE:
        if (ctrl)
            Paste();
        break;
    case CH_CUT:
        if (selection && ctrl) {
            CopySelection();
            DeleteSelection();
            m_modified = true;
        }
        break;
    case CH_ESCAPE:
        Notify(EV_ESCAPE);
        break;
    default:
        // A selection is replaced as a whole. Only without one does overwrite mode remove the
        // character at the caret, so typing X at index 1 of "abc" gives "aXc" and no extra
        // character is lost.
        if (selection)
            DeleteSelection();
        else if (m_allowOverwrite && m_overwriteMode)
            m_text->DeleteAtCaret();
        // The text block takes single 16-bit units. Without the range check the cast would drop
        // the high bits, turning 0x1F600 into 0xF600.
        if (code > 0 && code <= 0xFFFF)
            m_text->InsertChar(static_cast<char16_t>(code));   // refused silently when the text is full
        TextChanged();
        m_selAnchor = m_selCaret = GetModelCursor();
        UpdateCaret();
        m_modified = true;
        break;
    }
    m_canvasDirty = true;
    // Sent last, so the parent sees the text after the change. Enter and Escape send their own
    // event first and then this one.
    Notify(EV_CHAR);
    return 0;
}

// ---- Drawing -------------------------------------------------------------------------------------

void CGUIEdit::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    if (IsContainerType() || IsLabelType() || m_dummyStyle == DS_NO_DUMMY) {
        // The emptied canvas is still uploaded, which replaces whatever was drawn before.
        canvas.Upload();
        return;
    }
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    const Canvas::Colour window = SystemColour(SC_WINDOW);
    canvas.SetColour(window.r, window.g, window.b);
    // The field leaves room for two nested one-unit frames. At width 100 it spans 2 to 98, the
    // outer frame 0 to 99 and the inner one 1 to 98.
    canvas.AddQuad({2, 2, 0}, {2, h - 2, 0}, {w - 2, h - 2, 0}, {w - 2, 2, 0});
    canvas.AddFrame(0, w - 1, 0, h - 1, 0, SystemColour(SC_BTNSHADOW), SystemColour(SC_BTNHIGHLIGHT));
    canvas.AddFrame(1, w - 2, 1, h - 2, 0, SystemColour(SC_3DDKSHADOW), SystemColour(SC_3DLIGHT));
    const float textX = static_cast<float>(m_text->GetX());
    // Drawn after the field and before the caret. GetSelStart and GetSelEnd put the ends in order,
    // so left belongs to the lower index even for a backward selection.
    if (m_selAnchor != m_selCaret) {
        const float left = textX + static_cast<float>(m_text->GetCharOffset(GetSelStart()));
        const float right = textX + static_cast<float>(m_text->GetCharOffset(GetSelEnd()));
        canvas.SetColour(100 / 255.0f, 100 / 255.0f, 1.0f);
        canvas.AddQuad({left, 2, 0}, {left, h - 2, 0}, {right, h - 2, 0}, {right, 2, 0});
    }
    if (IsActive() && !m_cursorChild && m_caretVisible) {
        const TextPrinter* printer = GetGUITextPrinter(this);
        // Without a printer the line height is unknown and the caret quad gets no height.
        const float fontHeight = printer ? static_cast<float>(printer->GetLineHeight(m_text->GetFont())) : 0.0f;
        const float x = textX + static_cast<float>(m_text->GetCaretOffset());
        const float top = static_cast<float>(m_text->GetY());
        canvas.SetColour(0.0f, 0.0f, 0.0f);
        canvas.AddQuad({x, top, 1.5f}, {x, top + fontHeight, 1.5f}, {x + 2, top + fontHeight, 1.5f}, {x + 2, top, 1.5f});
    }
    canvas.Upload();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIEdit::ReadProperty(Loader& loader)
{
    // Must be set before ReadKeyword, which turns the next word into an id by means of this table.
    loader.SetKeywordTable(EditKeywordTable());
    switch (loader.ReadKeyword()) {
    case EK_ALLOW_SELECTION:
        m_allowSelection = loader.ReadBool();
        return 1;
    case EK_ALLOW_OVERWRITE:
        m_allowOverwrite = loader.ReadBool();
        return 1;
    case EK_ALLOW_AUTOENTER:
        m_allowAutoEnter = loader.ReadBool();
        return 1;
    case EK_AUTO_CURSOR_POS_Y:
        m_autoCursorPosY = loader.ReadBool();
        return 1;
    default:
        return 0;   // the window and control levels had their turn before this one
    }
}

void CGUIEdit::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_EDIT);
}

void CGUIEdit::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(EditKeywordTable());
    stream.WriteKeyword(EK_ALLOW_OVERWRITE);
    stream.WriteBool(m_allowOverwrite);
    stream.NewLine();
    stream.WriteKeyword(EK_ALLOW_SELECTION);
    stream.WriteBool(m_allowSelection);
    stream.NewLine();
    stream.WriteKeyword(EK_ALLOW_AUTOENTER);
    stream.WriteBool(m_allowAutoEnter);
    stream.NewLine();
    // Written only when it differs from the member's initial value of true, so a definition
    // without the keyword reads back as true.
    if (!m_autoCursorPosY) {
        stream.WriteKeyword(EK_AUTO_CURSOR_POS_Y);
        stream.WriteBool(false);
        stream.NewLine();
    }
    CGUIControl::WriteProperties(stream);
}

void CGUIEdit::Relocalise(const char* /*section*/)
{
    CGUIControl::Relocalise("");
    // The new text can have other character widths, so the caret position is worked out again.
    UpdateCaret();
}

void CGUIEdit::MemoryReport(MemoryUsageReport& report)
{
    CGUIControl::MemoryReport(report);
    // Counts only what this class adds to CGUIControl, after the base has made its own report,
    // plus two bytes for each forbidden character.
    report.Add(static_cast<uint32_t>(sizeof(CGUIEdit) - sizeof(CGUIControl) + 2 * m_forbiddenChars.GetLength()),
               "GUIEdit");
}

void CGUIEdit::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    // The text limits follow the size change only when ResizeBy answers false. With dw at 20 a
    // width limit of 100 becomes 120.
    if (ResizeBy(dx, dy, dw, dh, restart))
        return;
    const int widthLimit = m_text->GetWidthLimit();
    const int heightLimit = m_text->GetHeightLimit();
    m_text->SetLimits(widthLimit + dw, heightLimit + dh, m_text->GetAlignment());
}

// ---- Float edit ----------------------------------------------------------------------------------

CGUIFloatEdit::CGUIFloatEdit(CGUIWnd* parent) : CGUIEdit(parent) {}

CGUIFloatEdit::~CGUIFloatEdit() = default;

const char* CGUIFloatEdit::GetClassName() const
{
    return "CGUIFloatEdit";
}

bool CGUIFloatEdit::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIFloatEdit") == 0;
}

// Adds the direct base and hands the rest up the chain; AsEdit depends on this to accept a float
// edit.
bool CGUIFloatEdit::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIEdit") == 0) || CGUIEdit::IsDerivedFrom(name);
}

void CGUIFloatEdit::RefreshLook()
{
    CGUIEdit::RefreshLook();
    // Comes after the base call because FormatValue ends in UpdateCaret, which needs the cursor
    // child or timer that the base has just set up.
    FormatValue();
}

int CGUIFloatEdit::Deactivate(bool notify)
{
    // Parsing comes first for two reasons. It sets the caption, which restarts the blink timer
    // that the base call then stops, and an EV_ENTER sent by the base finds the value already
    // parsed and clamped.
    ParseValue();
    return CGUIEdit::Deactivate(notify);
}

int CGUIFloatEdit::OnChar(int code, int flags)
{
    // Backspace, Enter, digits, point and minus pass. Order is not checked, so "1-2" can be typed;
    // ParseValue sorts that out later.
    if (code == 8 || code == 13 || (code >= '0' && code <= '9') || code == '.' || code == '-')
        return CGUIEdit::OnChar(code, flags);
    // Converted before the base sees it, so the text holds only the decimal point that ParseValue
    // reads.
    if (code == ',')
        return CGUIEdit::OnChar('.', flags);
    if (code == 10) {
        // The value is updated before the base sends EV_CHAR, so the parent can read it in its
        // handler.
        ParseValue();
        return CGUIEdit::OnChar(code, flags);
    }
    if (code == 27) {
        FormatValue();   // the shown value comes back
        return CGUIEdit::OnChar(code, flags);
    }
    return 1;
}

void CGUIFloatEdit::FormatValue()
{
    // The width and the decimals are whole numbers in the format text ("%<width>.<decimals>f").
    char format[64];
    // Builds the format in a first pass: width 8 and 2 decimals give "%8.2f", which shows 3.14159
    // as 3.14 with four spaces in front.
    std::snprintf(format, sizeof format, "%%%u.%uf", m_fieldWidth, m_decimals);
    char text[512];
    std::snprintf(text, sizeof text, format, static_cast<double>(m_value));
    olk::CLocString caption(text);   // the number is its own key: a translation finds nothing
    olk::CWString wide;
    // The step through unsigned char keeps a negative char from being sign-extended into a wrong
    // 16-bit unit.
    for (const char* c = text; *c; ++c)
        wide.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    caption.SetText(wide);
    SetCaption(caption, true);
}

void CGUIFloatEdit::ParseValue()
{
    olk::CAString text;
    m_text->GetText().GetTextAnsi(text);
    float value = 0.0f;
    // Text that does not begin with a number, such as "" or "-", leaves m_value as it was. Reading
    // stops at the first character that does not fit, so "1-2" gives 1.
    if (std::sscanf(text.c_str(), "%f", &value) == 1)
        m_value = value;
    // The clamp also covers a value put in by SetValue. With the initial range, 1000000 becomes
    // 999999.
    if (m_value < m_minValue)
        m_value = m_minValue;
    if (m_value > m_maxValue)
        m_value = m_maxValue;
    // The text is rewritten even when parsing failed, so the display always returns to the stored
    // value.
    FormatValue();
}

void CGUIFloatEdit::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_FLOAT_EDIT);
}

void CGUIFloatEdit::MemoryReport(MemoryUsageReport& report)
{
    CGUIEdit::MemoryReport(report);
    report.Add(static_cast<uint32_t>(sizeof(CGUIFloatEdit) - sizeof(CGUIEdit)), "GUIFloatEdit");
}
