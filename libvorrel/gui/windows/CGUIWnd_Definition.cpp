// The reader and writer of GUI definitions: one component (WINDOW, or a child keyword read by the
// parent), its name, PROPERTIES and CONTROLS sections in any order, and END_OF_GUI_COMPONENT with the
// same name. Every keyword is looked up in the table in force at its place, so that binary files
// carry the same ids as the text form. A failure reports its reason and makes the definition -1;
// objects added before it stay in the tree, a child whose own definition failed is discarded.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/lists/CGUIComboBox.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/windows/CGUIDraggingEdge.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/lists/CGUIMenu.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/dialogs/CGUITerminal.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/objects/CGUITimerComponent.h"
#include "libvorrel/gui/controls/CGUITrackBar.h"
#include "libvorrel/gui/dialogs/CGUITreeLog.h"
#include "libvorrel/gui/lists/CGUITreeView.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/LogFacility.h"

#include <memory>

namespace {

// These numbers recur in the other tables: 1 is PROPERTIES here, WINDOW in HeaderTable and POSX in
// PropertyTable. A number therefore means something only together with its table, and renumbering
// changes how existing binary definitions read.
enum ComponentKeyword { KW_PROPERTIES = 1, KW_CONTROLS = 2, KW_END_OF_GUI_COMPONENT = 3 };
// ReadChild accepts the range CK_CONTROL (2) to CK_TREE_LOG (29), so CK_WINDOW and CK_DEBUG have
// to stay outside it, at the two ends. A new control keyword needs an id inside the range, an
// entry in GUIChildKeywordTable and a case in ReadChild.
enum ChildKeyword
{
    CK_WINDOW = 1, CK_CONTROL, CK_CAPTION, CK_CONTAINER, CK_LABEL, CK_CUSTOM_CONTROL, CK_CUSTOM_LABEL,
    CK_DRAGGING_EDGE, CK_BUTTON, CK_CHECKBOX, CK_LISTBOX, CK_COMBOBOX, CK_EDIT, CK_RADIOBUTTON, CK_PROGRESS,
    CK_STACKEDBAR, CK_SCROLLBAR, CK_TRACKBAR, CK_TABSHEET, CK_TIMER, CK_SELECTBOX, CK_TERMINAL, CK_MAINMENU,
    CK_POPUPMENU, CK_TREE_VIEW, CK_TEXT_TREE_VIEW, CK_TEXT_COMBOBOX, CK_FLOAT_EDIT, CK_TREE_LOG, CK_DEBUG,
};
// The seven colour ids must stay consecutive, from PK_COLOR_WINDOW (18) to PK_COLOR_3DDKSHADOW
// (24), because reader and writer turn them into a colour index by subtracting or adding
// PK_COLOR_WINDOW. PK_RESIZE, PK_NO_RESIZE and PK_MOVE are values of the two resize types, not
// properties of their own.
enum PropertyKeyword
{
    PK_POSX = 1, PK_POSY, PK_WIDTH, PK_HEIGHT, PK_MODEL, PK_TEXT, PK_LAYER, PK_CLIPPING_POSX, PK_CLIPPING_POSY,
    PK_CLIPPING_WIDTH, PK_CLIPPING_HEIGHT, PK_CLIPPING_ENABLED, PK_ROOT_FOR_GRAPHICS, PK_NEVER_CLIP, PK_DISABLED,
    PK_CLEAR_OFF, PK_CLEAR_COLOR, PK_COLOR_WINDOW, PK_COLOR_HIGHLIGHT, PK_COLOR_BTNFACE, PK_COLOR_BTNSHADOW,
    PK_COLOR_BTNHIGHLIGHT, PK_COLOR_3DLIGHT, PK_COLOR_3DDKSHADOW, PK_TOOLTIP, PK_LONG_TOOLTIP,
    PK_SOUND_MOUSE_OVER_GAINED, PK_AUTO_RESIZE, PK_RESIZE_TYPE_X, PK_RESIZE_TYPE_Y, PK_RESIZE, PK_NO_RESIZE,
    PK_MOVE, PK_DUMMY_STYLE, PK_SCALE_TYPE, PK_SCALE_SIZE,
};
// The closing keywords of the skin and text blocks, with the ids of those blocks' own tables.
constexpr int END_OF_MODEL_ID = 1;
constexpr int END_OF_TEXT_ID = 6;

// The table is a local static, built on the first call and shared by later ones. The other table
// functions here work the same way.
KeywordTable& ComponentTable()
{
    static KeywordTable table = {
        {KW_PROPERTIES, "PROPERTIES"}, {KW_CONTROLS, "CONTROLS"}, {KW_END_OF_GUI_COMPONENT, "END_OF_GUI_COMPONENT"}};
    return table;
}

KeywordTable& HeaderTable()
{
    static KeywordTable table = {{1, "WINDOW"}};
    return table;
}

// END_OF_PROPERTIES has a table to itself, so ReadProperties can test for the end of the section
// before it tries the word as a property.
KeywordTable& PropertiesEndTable()
{
    static KeywordTable table = {{1, "END_OF_PROPERTIES"}};
    return table;
}

KeywordTable& ControlsEndTable()
{
    static KeywordTable table = {{1, "END_OF_CONTROLS"}};
    return table;
}

KeywordTable& ModelEndTable()
{
    static KeywordTable table = {{END_OF_MODEL_ID, "END_OF_MODEL"}};
    return table;
}

KeywordTable& TextEndTable()
{
    static KeywordTable table = {{END_OF_TEXT_ID, "END_OF_TEXT"}};
    return table;
}

KeywordTable& PropertyTable()
{
    static KeywordTable table = {
        {PK_POSX, "POSX"}, {PK_POSY, "POSY"}, {PK_WIDTH, "WIDTH"}, {PK_HEIGHT, "HEIGHT"}, {PK_MODEL, "MODEL"},
        {PK_TEXT, "TEXT"}, {PK_LAYER, "LAYER"}, {PK_CLIPPING_POSX, "CLIPPING_POSX"},
        {PK_CLIPPING_POSY, "CLIPPING_POSY"}, {PK_CLIPPING_WIDTH, "CLIPPING_WIDTH"},
        {PK_CLIPPING_HEIGHT, "CLIPPING_HEIGHT"}, {PK_CLIPPING_ENABLED, "CLIPPING_ENABLED"},
        {PK_ROOT_FOR_GRAPHICS, "ROOT_FOR_GRAPHICS"}, {PK_NEVER_CLIP, "NEVER_CLIP"}, {PK_DISABLED, "DISABLED"},
        {PK_CLEAR_OFF, "CLEAR_OFF"}, {PK_CLEAR_COLOR, "CLEAR_COLOR"}, {PK_COLOR_WINDOW, "COLOR_WINDOW"},
        {PK_COLOR_HIGHLIGHT, "COLOR_HIGHLIGHT"}, {PK_COLOR_BTNFACE, "COLOR_BTNFACE"},
        {PK_COLOR_BTNSHADOW, "COLOR_BTNSHADOW"}, {PK_COLOR_BTNHIGHLIGHT, "COLOR_BTNHIGHLIGHT"},
        {PK_COLOR_3DLIGHT, "COLOR_3DLIGHT"}, {PK_COLOR_3DDKSHADOW, "COLOR_3DDKSHADOW"}, {PK_TOOLTIP, "TOOLTIP"},
        {PK_LONG_TOOLTIP, "LONG_TOOLTIP"}, {PK_SOUND_MOUSE_OVER_GAINED, "SOUND_MOUSE_OVER_GAINED"},
        {PK_AUTO_RESIZE, "AUTO_RESIZE"}, {PK_RESIZE_TYPE_X, "RESIZE_TYPE_X"}, {PK_RESIZE_TYPE_Y, "RESIZE_TYPE_Y"},
        {PK_RESIZE, "RESIZE"}, {PK_NO_RESIZE, "NO_RESIZE"}, {PK_MOVE, "MOVE"}, {PK_DUMMY_STYLE, "DUMMY_STYLE"},
        {PK_SCALE_TYPE, "SCALE_TYPE"}, {PK_SCALE_SIZE, "SCALE_SIZE"}};
    return table;
}

const char* FileNameOf(Loader& loader)
{
    return loader.FileName() ? loader.FileName() : "";
}

// Returns -1 so that a reader can report and fail in one return statement. A null or empty word is
// printed as "(end of file)", which is why callers pass "" when a token is missing.
int ReportFailure(Loader& loader, const char* what, const char* word)
{
    OLK_REPORT("%s: %s \"%s\"\n", FileNameOf(loader), what, word && word[0] ? word : "(end of file)");
    return -1;
}

}

// The entries stand in the order of the ids, without gaps. ReadChild relies on this when it
// fetches a name by keyword - 1, for example CK_CONTROL (2) at index 1.
KeywordTable& GUIChildKeywordTable()
{
    static KeywordTable table = {
        {CK_WINDOW, "WINDOW"}, {CK_CONTROL, "CONTROL"}, {CK_CAPTION, "CAPTION"}, {CK_CONTAINER, "CONTAINER"},
        {CK_LABEL, "LABEL"}, {CK_CUSTOM_CONTROL, "CUSTOM_CONTROL"}, {CK_CUSTOM_LABEL, "CUSTOM_LABEL"},
        {CK_DRAGGING_EDGE, "DRAGGING_EDGE"}, {CK_BUTTON, "BUTTON"}, {CK_CHECKBOX, "CHECKBOX"},
        {CK_LISTBOX, "LISTBOX"}, {CK_COMBOBOX, "COMBOBOX"}, {CK_EDIT, "EDIT"}, {CK_RADIOBUTTON, "RADIOBUTTON"},
        {CK_PROGRESS, "PROGRESS"}, {CK_STACKEDBAR, "STACKEDBAR"}, {CK_SCROLLBAR, "SCROLLBAR"},
        {CK_TRACKBAR, "TRACKBAR"}, {CK_TABSHEET, "TABSHEET"}, {CK_TIMER, "TIMER"}, {CK_SELECTBOX, "SELECTBOX"},
        {CK_TERMINAL, "TERMINAL"}, {CK_MAINMENU, "MAINMENU"}, {CK_POPUPMENU, "POPUPMENU"},
        {CK_TREE_VIEW, "TREE_VIEW"}, {CK_TEXT_TREE_VIEW, "TEXT_TREE_VIEW"}, {CK_TEXT_COMBOBOX, "TEXT_COMBOBOX"},
        {CK_FLOAT_EDIT, "FLOAT_EDIT"}, {CK_TREE_LOG, "TREE_LOG"}, {CK_DEBUG, "DEBUG"}};
    return table;
}

// ---- Loading -------------------------------------------------------------------------------------

int CGUIWnd::LoadDefinition(const char* fileName)
{
    olk::CAssertReturnScope scope;
    // A null name is treated as an empty one. The unique_ptr frees the loader on every return,
    // including a failed read.
    std::unique_ptr<Loader> loader(OpenLoaderByString(nullptr, olk::CAString(fileName ? fileName : "")));
    if (!loader) {
        OLK_REPORT("Unable to open file: %s\n", fileName ? fileName : "");
        return -1;
    }
    return ReadDefinition(*loader);
}

// Reads a definition held in memory through the same ReadDefinition as a file. Null text is
// reported and gives -1 before a loader is built.
int CGUIWnd::LoadDefinitionFromString(const char* text)
{
    olk::CAssertReturnScope scope;
    if (!text) {
        OLK_REPORT("Unable to open string\n");
        return -1;
    }
    TextLoader loader(text);
    return ReadDefinition(loader);
}

// ---- Reader --------------------------------------------------------------------------------------

int CGUIWnd::ReadDefinition(Loader& loader)
{
    loader.SetKeywordTable(ComponentTable());
    if (ReadHeader(loader) == -1)
        return -1;
    // ReadHeader leaves HeaderTable in force, so the component table has to be put back before
    // reading goes on.
    loader.SetKeywordTable(ComponentTable());
    SetTextColorState(TS_DEFAULT);
    const char* name = loader.ReadToken();
    if (!name)
        return ReportFailure(loader, "a GUI component ends before its name", "");
    SetName(name);
    // PROPERTIES and CONTROLS may each be missing or occur more than once; the loop ends at the
    // closing keyword or at a failure. The table is set on every pass because the section readers
    // leave their own tables behind.
    for (;;) {
        loader.SetKeywordTable(ComponentTable());
        char word[64] = "";
        switch (loader.ReadKeyword(word, sizeof word)) {
        case KW_PROPERTIES:
            if (ReadProperties(loader) == -1)
                return -1;
            break;
        case KW_CONTROLS:
            if (ReadControls(loader) == -1)
                return -1;
            break;
        case KW_END_OF_GUI_COMPONENT: {
            // The closing name must equal the opening one, which catches a component whose end was
            // lost: the end of an outer component would otherwise close the inner one.
            const char* closing = loader.ReadToken();
            if (!closing || GetName() != closing) {
                OLK_REPORT("%s: component \"%s\" closes with \"%s\"\n", FileNameOf(loader), GetNameText(),
                           closing ? closing : "(end of file)");
                return -1;
            }
            // Named slices get their models only after the whole component has been read and its
            // closing name has matched, so properties that follow MODEL are already in place. A
            // skin without any named slice skips both the sizing and the geometry update.
            if (m_skin) {
                bool named = false;
                for (int slice = 0; slice < CGUIModel::SLICES; ++slice) {
                    const olk::CAString sliceName = m_skin->GetSliceName(slice);
                    if (!sliceName.IsEmpty()) {
                        m_skin->SetSliceModel(slice, sliceName.c_str());
                        named = true;
                    }
                }
                if (named) {
                    SizeFromSkin();
                    MarkGeometryDirty(false, true);
                }
            }
            return 0;
        }
        default:
            return ReportFailure(loader, "unexpected keyword in a GUI component:", word);
        }
    }
}

// Success is 1 here, not 0 as in the section readers; ReadDefinition compares the result with -1
// alone.
int CGUIWnd::ReadHeader(Loader& loader)
{
    loader.SetKeywordTable(HeaderTable());
    char word[64] = "";
    if (loader.ReadKeyword(word, sizeof word) == 1)
        return 1;
    return ReportFailure(loader, "a window definition must start with WINDOW, not", word);
}

// Each word is first tried as END_OF_PROPERTIES, then pushed back and read again by ReadProperty
// with the property table. The word is kept in a local buffer so that the report can still name it
// after the second read.
int CGUIWnd::ReadProperties(Loader& loader)
{
    for (;;) {
        loader.SetKeywordTable(PropertiesEndTable());
        char word[64] = "";
        if (loader.ReadKeyword(word, sizeof word) == 1)
            return 0;
        loader.PushBack();
        // The flag separates a failure that was already reported inside a property from an unknown
        // keyword, which ReadProperty signals with 0 and which is reported here. It is cleared for
        // each property so that an earlier failure cannot count against a later one.
        m_blockFailed = false;
        if (ReadProperty(loader) == 0 || m_blockFailed)
            return m_blockFailed ? -1 : ReportFailure(loader, "unknown property", word);
    }
}

// The resize words belong to PropertyTable, so that table must be in force when this is called, as
// it is from ReadProperty. Any other word returns false and leaves type as it was.
bool CGUIWnd::ReadResizeWord(Loader& loader, int& type)
{
    switch (loader.ReadKeyword()) {
    case PK_NO_RESIZE:
        type = RT_NO_RESIZE;
        return true;
    case PK_RESIZE:
        type = RT_RESIZE;
        return true;
    case PK_MOVE:
        type = RT_MOVE;
        return true;
    default:
        return false;
    }
}

// Reads one property with its value. The result is 1 when it was handled, 0 when the keyword is
// not a property, and -1 when its value could not be read. The table is set on each call because
// the end test in ReadProperties has just replaced it.
int CGUIWnd::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(PropertyTable());
    char word[64] = "";
    const int keyword = loader.ReadKeyword(word, sizeof word);
    switch (keyword) {
    case PK_POSX:
        SetPosX(loader.ReadInt());
        return 1;
    case PK_POSY:
        SetPosY(loader.ReadInt());
        return 1;
    // The width also goes to m_text, which must exist before any properties are read: unlike the
    // skin, it is not created here. HEIGHT works the same way.
    case PK_WIDTH: {
        const int width = loader.ReadInt();
        SetWidth(width);
        m_text->SetWidthIfUnset(width);
        return 1;
    }
    case PK_HEIGHT: {
        const int height = loader.ReadInt();
        SetHeight(height);
        m_text->SetHeightIfUnset(height);
        return 1;
    }
    // The geometry is removed while the previous skin still exists; the assignment then replaces
    // that skin. A second MODEL therefore replaces the first instead of adding to it.
    case PK_MODEL:
        RemoveGeometry(false, false, true);
        m_skin = std::make_unique<CGUIModel>(this);
        if (m_skin->ReadDefinition(loader) < 0) {
            m_blockFailed = true;
            return -1;
        }
        return 1;
    case PK_TEXT:
        if (m_text->ReadDefinition(loader) < 0) {
            m_blockFailed = true;
            return -1;
        }
        MarkGeometryDirty(true, true);
        return 1;
    case PK_LAYER:
        SetLayer(loader.ReadInt());
        return 1;
    case PK_CLIPPING_POSX:
        m_clipX = loader.ReadInt();
        return 1;
    case PK_CLIPPING_POSY:
        m_clipY = loader.ReadInt();
        return 1;
    case PK_CLIPPING_WIDTH:
        m_clipWidth = loader.ReadInt();
        return 1;
    case PK_CLIPPING_HEIGHT:
        m_clipHeight = loader.ReadInt();
        return 1;
    case PK_CLIPPING_ENABLED:
        SetClippingEnabled(true);
        return 1;
    case PK_ROOT_FOR_GRAPHICS:
        SetGraphicsRoot(true);
        return 1;
    case PK_NEVER_CLIP:
        SetNeverClip(true);
        return 1;
    case PK_DISABLED:
        Disable(false);
        return 1;
    // Accepted without effect, and WriteProperties does not write it. Without this case the word
    // would count as an unknown property and the whole definition would fail.
    case PK_CLEAR_OFF:
        return 1;
    case PK_CLEAR_COLOR: {
        float rgb[3] = {};
        loader.ReadFloats(rgb, 3);
        SetClearColor(rgb[0], rgb[1], rgb[2]);
        SetClearColorGiven(true);
        return 1;
    }
    case PK_COLOR_WINDOW:
    case PK_COLOR_HIGHLIGHT:
    case PK_COLOR_BTNFACE:
    case PK_COLOR_BTNSHADOW:
    case PK_COLOR_BTNHIGHLIGHT:
    case PK_COLOR_3DLIGHT:
    case PK_COLOR_3DDKSHADOW: {
        int rgb[3] = {};
        loader.ReadInts(rgb, 3);
        // The index is the distance from the first colour keyword: COLOR_BTNFACE is 20 and
        // COLOR_WINDOW 18, which gives 2. The casts below keep the low eight bits, so a component
        // of 300 is passed on as 44.
        const int index = keyword - PK_COLOR_WINDOW;
        SetColor(index, static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2]));
        SetColorGiven(index, true);
        return 1;
    }
    case PK_TOOLTIP:
    case PK_LONG_TOOLTIP:
    case PK_SOUND_MOUSE_OVER_GAINED: {
        const char* text = loader.ReadToken();
        // No token means that the input ended after the keyword. The flag is set because the
        // reason is reported here, and ReadProperties must not report it again as an unknown
        // property.
        if (!text) {
            m_blockFailed = true;
            return ReportFailure(loader, "a value is missing after", word);
        }
        if (keyword == PK_TOOLTIP)
            SetTooltip(olk::CLocString(text));
        else if (keyword == PK_LONG_TOOLTIP)
            SetLongTooltip(olk::CLocString(text));
        else
            SetMouseOverSound(text);
        return 1;
    }
    case PK_AUTO_RESIZE:
        m_autoResize = true;
        return 1;
    case PK_RESIZE_TYPE_X:
        return ReadResizeWord(loader, m_resizeTypeX) ? 1 : -1;
    case PK_RESIZE_TYPE_Y:
        return ReadResizeWord(loader, m_resizeTypeY) ? 1 : -1;
    case PK_DUMMY_STYLE:
        SetDummyStyle(loader.ReadInt());
        return 1;
    case PK_SCALE_TYPE:
        SetScaleType(loader.ReadInt());
        return 1;
    case PK_SCALE_SIZE:
        // The scale is set with the type known so far, so SCALE_TYPE has to come before SCALE_SIZE
        // in a definition. WriteProperties writes them in that order.
        SetScale(loader.ReadFloat(), m_scaleType);
        return 1;
    default:
        return 0;
    }
}

// Each child keyword is offered to up to three readers in turn: the end test, ReadCustomChild and
// ReadChild. Between them the word is pushed back, so every one of them starts at the same place.
int CGUIWnd::ReadControls(Loader& loader)
{
    for (;;) {
        loader.SetKeywordTable(ControlsEndTable());
        char word[64] = "";
        if (loader.ReadKeyword(word, sizeof word) == 1)
            return 0;
        loader.PushBack();
        if (ReadCustomChild(loader) > 0)
            continue;
        // A root is its own originator, since no parent names one for it. This is set again for
        // each child because a nested window that forwards to this one leaves the field null when
        // it is done.
        if (IsRoot())
            m_customChildOriginator = this;
        loader.SetKeywordTable(ControlsEndTable());
        // Takes back the one word that ReadCustomChild consumed before it declined. A
        // ReadCustomChild that returns 0 must therefore have read exactly one word, or ReadChild
        // would start at the wrong place.
        loader.PushBack();
        const int result = ReadChild(loader);
        // The loader's last word is preferred to the local one because ReadChild may have moved
        // on: after a DEBUG prefix the local buffer still holds DEBUG, while the word that did not
        // fit is the next one.
        if (result == 0)
            return ReportFailure(loader, "not a control keyword:", loader.LastWord() ? loader.LastWord() : word);
        if (result < 0)
            return -1;
    }
}

// Passes the request up to the parent when m_customChildrenByParent is set; this body builds no
// child itself. Without the flag or a parent it consumes one word and returns 0, since both
// callers push one word back after a refusal.
int CGUIWnd::ReadCustomChild(Loader& loader)
{
    CGUIWnd* parent = IsRoot() ? nullptr : AsWnd(GetParent());
    if (!m_customChildrenByParent || !parent) {
        loader.ReadKeyword();
        return 0;
    }
    // The originator is the window where the request began, not the last one to forward it. If C
    // asks its parent P and P forwards to G, then P and G both get C. The field is valid for the
    // length of the call and is cleared afterwards.
    parent->m_customChildOriginator = m_customChildOriginator ? m_customChildOriginator : this;
    const int result = parent->ReadCustomChild(loader);
    parent->m_customChildOriginator = nullptr;
    return result;
}

// Builds the control for one child keyword, lets it read its own definition and adds it to this
// window. Returns 1 when a child was read, 0 when the word is not a control keyword, and -1 after
// a failure.
int CGUIWnd::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(GUIChildKeywordTable());
    int keyword = loader.ReadKeyword();
    bool debug = false;
    // DEBUG is a prefix: the real keyword follows it, and the mark is applied once the child is
    // finished.
    if (keyword == CK_DEBUG) {
        debug = true;
        keyword = loader.ReadKeyword();
    }
    // This shuts out unknown words, a nested WINDOW (1) and a second DEBUG (30). ReadControls
    // reports the 0.
    if (keyword < CK_CONTROL || keyword > CK_TREE_LOG)
        return 0;
    CGUIControl* child = nullptr;
    switch (keyword) {
    case CK_CUSTOM_CONTROL:
    case CK_CUSTOM_LABEL: {
        // The word after the keyword is the class name, and a parent may build the control from
        // it. If none does, that word has been consumed, so it is pushed back and read again as a
        // plain token for a generic CGUIControl.
        if (ReadCustomChild(loader) >= 1)
            return 1;
        loader.SetKeywordTable(GUIChildKeywordTable());
        loader.PushBack();
        const char* className = loader.ReadToken();
        if (!className)
            return ReportFailure(loader, "a custom control has no class name", "");
        child = new CGUIControl(this);
        child->SetControlType(keyword == CK_CUSTOM_CONTROL ? CGUIControl::CT_CUSTOM_CONTROL
                                                           : CGUIControl::CT_CUSTOM_LABEL);
        child->SetCustomClassName(className);
        break;
    }
    case CK_CONTROL:
    case CK_CAPTION:
        child = new CGUIControl(this);
        break;
    case CK_CONTAINER:
        // The kind is set before the definition is read, so the child's own properties are applied
        // on top of it.
        child = new CGUIControl(this);
        child->MakeContainer();
        break;
    case CK_LABEL:
        child = new CGUIControl(this);
        child->MakeLabel();
        break;
    case CK_DRAGGING_EDGE:
        child = new CGUIDraggingEdge(this);
        break;
    case CK_BUTTON:
        child = new CGUIButton(this);
        break;
    case CK_CHECKBOX:
        child = new CGUICheckBox(this);
        break;
    case CK_RADIOBUTTON:
        child = new CGUIRadioButton(this);
        break;
    case CK_PROGRESS:
        child = new CGUIProgressBar(this);
        break;
    case CK_STACKEDBAR:
        child = new CGUIStackedBar(this);
        break;
    case CK_SCROLLBAR:
        child = new CGUIScrollBar(this);
        break;
    case CK_TRACKBAR:
        child = new CGUITrackBar(this);
        break;
    case CK_LISTBOX:
        child = new CGUIListBox(this);
        break;
    case CK_TABSHEET:
        child = new CGUITabSheet(this);
        break;
    case CK_TERMINAL:
        child = new CGUITerminal(this);
        break;
    case CK_TIMER:
        child = new CGUITimerComponent(this);
        break;
    case CK_EDIT:
        child = new CGUIEdit(this);
        break;
    case CK_FLOAT_EDIT:
        child = new CGUIFloatEdit(this);
        break;
    case CK_MAINMENU:
        child = new CGUIMenu(this, CGUIMenu::MK_MAIN);
        break;
    case CK_POPUPMENU:
        child = new CGUIMenu(this, CGUIMenu::MK_POPUP);
        break;
    case CK_COMBOBOX:
        child = new CGUIComboBox(this);
        break;
    case CK_TEXT_COMBOBOX:
        child = new CGUITextComboBox(this);
        break;
    case CK_SELECTBOX:
        child = new CGUISelectBox(this);
        break;
    case CK_TREE_VIEW:
        child = new CGUITreeView(this);
        break;
    case CK_TEXT_TREE_VIEW:
        child = new CGUITextTreeView(this);
        break;
    case CK_TREE_LOG:
        child = new CGUITreeLog(this);
        break;
    // Every keyword in the accepted range has a case at present, so this is reached when an id is
    // added to the enum and the range without a class to build. Ids start at 1 and the names at 0,
    // hence the subtraction.
    default: {
        const char* const* names = GUIChildKeywordTable().Names();
        return ReportFailure(loader, "no control class is built for", names[keyword - 1]);
    }
    }
    // Until AddChild the child belongs to this method alone, so a failed definition has to delete
    // it here.
    if (child->ReadDefinition(loader) == -1) {
        delete child;
        return -1;
    }
    // A caption gets its fixed name and docking after its definition is read. Set earlier, the
    // name would be overwritten by the one in the definition, and the closing name is checked
    // against that one.
    if (keyword == CK_CAPTION) {
        child->SetName("_Caption");
        child->SetDocked(true);
        child->SetDockMode(DOCK_TOP);
        child->SetStretch(true, false);
    }
    AddChild(child, true);
    // Both keywords create a CGUIMenu, which makes the cast valid. The menu is arranged when its
    // definition is complete and it has been added to this window.
    if (keyword == CK_MAINMENU || keyword == CK_POPUPMENU)
        static_cast<CGUIMenu*>(child)->Arrange();
    if (debug)
        child->MakeDebug();
    return 1;
}

// ---- Writer --------------------------------------------------------------------------------------

void CGUIWnd::WriteDefinition(MDSOutStream& stream)
{
    // DEBUG is written before the header because ReadChild looks for it in front of the control
    // keyword.
    if (IsDebug()) {
        stream.SetKeywordTable(GUIChildKeywordTable());
        stream.WriteKeyword(CK_DEBUG);
    }
    WriteHeader(stream);
    stream.WriteString(GetName());
    stream.IncIndent();
    stream.NewLine();
    stream.SetKeywordTable(ComponentTable());
    stream.WriteKeyword(KW_PROPERTIES);
    stream.IncIndent();
    stream.NewLine();
    WriteProperties(stream);
    stream.DecIndent();
    stream.NewLine();
    // The end keyword is 1 in its own table. With the component table still in force, the same
    // number would stand for PROPERTIES.
    stream.SetKeywordTable(PropertiesEndTable());
    stream.WriteKeyword(1);
    // Without children the section is left out, which ReadDefinition accepts. If none of the
    // children is a window, an empty section is written, and ReadControls accepts that too.
    if (GetChildCount() > 0) {
        stream.NewLine();
        stream.SetKeywordTable(ComponentTable());
        stream.WriteKeyword(KW_CONTROLS);
        stream.IncIndent();
        stream.NewLine();
        WriteChildren(stream);
        stream.DecIndent();
        stream.NewLine();
        stream.SetKeywordTable(ControlsEndTable());
        stream.WriteKeyword(1);
    }
    stream.DecIndent();
    stream.NewLine();
    stream.SetKeywordTable(ComponentTable());
    stream.WriteKeyword(KW_END_OF_GUI_COMPONENT);
    // The name is repeated because ReadDefinition compares it with the one after the header.
    stream.WriteString(GetName());
}

void CGUIWnd::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(HeaderTable());
    stream.WriteKeyword(1);
}

// Children are written in list order, and objects that are not windows are skipped. The line break
// goes between two written children, so a skipped object leaves no empty line and WriteDefinition
// adds the break after the last one.
void CGUIWnd::WriteChildren(MDSOutStream& stream)
{
    bool first = true;
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUIWnd* child = AsWnd(object);
        if (!child)
            continue;
        if (!first)
            stream.NewLine();
        first = false;
        child->WriteDefinition(stream);
    }
}

// Position and size are written in every case, most other properties only when they differ from
// their default or were set. A new property must be added here, in PropertyTable and in
// ReadProperty, or it will not survive writing and reading back.
void CGUIWnd::WriteProperties(MDSOutStream& stream)
{
    KeywordTable& table = PropertyTable();
    stream.SetKeywordTable(table);
    stream.WriteKeywordInt(PK_POSX, m_posX);
    stream.WriteKeywordInt(PK_POSY, m_posY);
    if (m_layer != 0)
        stream.WriteKeywordInt(PK_LAYER, m_layer);
    stream.WriteKeywordInt(PK_WIDTH, m_width);
    stream.WriteKeywordInt(PK_HEIGHT, m_height);
    if (m_clippingEnabled) {
        stream.WriteKeywordInt(PK_CLIPPING_POSX, m_clipX);
        stream.WriteKeywordInt(PK_CLIPPING_POSY, m_clipY);
        stream.WriteKeywordInt(PK_CLIPPING_WIDTH, m_clipWidth);
        stream.WriteKeywordInt(PK_CLIPPING_HEIGHT, m_clipHeight);
        stream.WriteKeywordLine(PK_CLIPPING_ENABLED);
    }
    if (m_graphicsRoot)
        stream.WriteKeywordLine(PK_ROOT_FOR_GRAPHICS);
    if (m_neverClip)
        stream.WriteKeywordLine(PK_NEVER_CLIP);
    if (IsDisabled())
        stream.WriteKeywordLine(PK_DISABLED);
    if (m_skin) {
        stream.WriteKeywordLine(PK_MODEL);
        stream.IncIndent();
        m_skin->WriteDefinition(stream);
        stream.DecIndent();
        // END_OF_MODEL is 1, which is POSX in the property table, so the table is switched for
        // this one keyword and then put back for the properties that follow.
        stream.SetKeywordTable(ModelEndTable());
        stream.WriteKeywordLine(END_OF_MODEL_ID);
        stream.SetKeywordTable(table);
    }
    if (m_text && !m_text->GetText().IsEmpty()) {
        stream.WriteKeywordString(PK_TEXT, m_text->GetText().GetKey());
        stream.IncIndent();
        m_text->WriteDefinition(stream);
        stream.DecIndent();
        // The same switch as for the skin: END_OF_TEXT is 6, and 6 in the property table is TEXT.
        stream.SetKeywordTable(TextEndTable());
        stream.WriteKeywordLine(END_OF_TEXT_ID);
        stream.SetKeywordTable(table);
    }
    // A root writes its clear colour in every case, another window only when one was set.
    if (IsRoot() || m_clearColorSet) {
        stream.WriteKeyword(PK_CLEAR_COLOR);
        stream.Write3Floats(m_clearColor);
    }
    // The reverse of the index in ReadProperty: colour 6 becomes 24, COLOR_3DDKSHADOW. An eighth
    // colour would become 25, which is TOOLTIP.
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (m_colors[i].set)
            stream.WriteKeyword3Ints(PK_COLOR_WINDOW + i, m_colors[i].r, m_colors[i].g, m_colors[i].b);
    if (!m_tooltip.IsEmpty())
        stream.WriteKeywordString(PK_TOOLTIP, m_tooltip.GetKey());
    if (!m_longTooltip.IsEmpty())
        stream.WriteKeywordString(PK_LONG_TOOLTIP, m_longTooltip.GetKey());
    if (!m_mouseOverSound.fileName.IsEmpty())
        stream.WriteKeywordString(PK_SOUND_MOUSE_OVER_GAINED, m_mouseOverSound.fileName);
    if (m_autoResize) {
        // The array is indexed by the resize type, so its order must match the values of
        // RT_NO_RESIZE, RT_RESIZE and RT_MOVE. A type outside 0 to 2 is written as RESIZE. Each
        // keyword and its word share a line.
        static const int resizeWords[3] = {PK_NO_RESIZE, PK_RESIZE, PK_MOVE};
        auto word = [](int type) { return resizeWords[type < 0 || type > 2 ? 1 : type]; };
        stream.WriteKeywordLine(PK_AUTO_RESIZE);
        stream.WriteKeyword(PK_RESIZE_TYPE_X);
        stream.WriteKeywordLine(word(m_resizeTypeX));
        stream.WriteKeyword(PK_RESIZE_TYPE_Y);
        stream.WriteKeywordLine(word(m_resizeTypeY));
    }
    if (m_dummyStyle != DS_FULL_BORDER_CAPTION)
        stream.WriteKeywordInt(PK_DUMMY_STYLE, m_dummyStyle);
    if (m_scaleType != SCALE_NORMAL)
        stream.WriteKeywordIntOpen(PK_SCALE_TYPE, m_scaleType);
    if (m_scale != 1.0f)
        stream.WriteKeywordFloatOpen(PK_SCALE_SIZE, m_scale);
}
