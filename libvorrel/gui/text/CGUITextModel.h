#pragma once

#include "olk/CLocString.h"

class BasicModelBase;
class CGUIHierarchyObject;
class Loader;
class MDSOutStream;
class MemoryUsageReport;
class TextPrinter;

// The text block of a drawable GUI object: a localisable text with its font, position and alignment
// inside the owner, width and height limits, a colour and a shadow flag per text-colour state, an
// alpha and, for edit fields, a caret with a scrolled view onto the text. Plain text is printed
// through the desktop window's text printer; hypertext is parsed, laid out and built into a model
// of the window's model manager, which the block owns through that manager. The owner creates and
// deletes the block and keeps its width up to date (SetOwnerWidth). Without a desktop window, or
// before it has a printer, the block measures 0 and draws nothing. Main thread.
class CGUITextModel
{
public:
    static constexpr int STATES = 12;
    static constexpr int NONE = -1;   // no width or height limit

    // Colour of one text-colour state; components 0..255. Origin: 0 unset, 1 given (definition or
    // setter), 2 inherited from the parent's block, 3 defaulted.
    struct StateColour
    {
        int r = 0, g = 0, b = 0;
        int origin = 0;
    };

    explicit CGUITextModel(CGUIHierarchyObject* owner);
    CGUITextModel(const CGUITextModel& source, CGUIHierarchyObject* newOwner);
    CGUITextModel(const CGUITextModel&) = delete;
    CGUITextModel& operator=(const CGUITextModel&) = delete;
    ~CGUITextModel();

    void SetText(const olk::CLocString& text);
    void Translate(const char* context);
    const olk::CLocString& GetText() const { return m_text; }
    const olk::CLocString& GetDisplayText();
    void SetFontByName(const char* name);
    void SetFontIndex(int index);
    void SetAlpha(float alpha);
    void SetWidthIfUnset(int width);
    void SetHeightIfUnset(int height);
    void SetCentred() { m_alignment = 1; }
    void SetStateColour(int state, int r, int g, int b);   // a state outside 0..11 is ignored
    void InheritFrom(const CGUITextModel* parent);
    void ReportMemory(MemoryUsageReport& report) const;

    int GetHeight();   // pixels of the shown text from the first visible character on
    int GetWidth();
    void ApplyAlignment();
    bool Rebuild();   // false when hypertext markup does not parse or lay out
    // A changed text is rebuilt and placed by its alignment; an unchanged one is left as it is.
    void LayOutIfChanged()
    {
        if (m_dirty) {
            Rebuild();
            ApplyAlignment();
        }
    }
    void Draw(int state, float depth);

    int GetCaretOffset();
    int GetCharOffset(int index);
    void SetCaret(int position);
    void CaretLeft();
    void CaretRight();
    void CaretToStart();
    void CaretToEnd();
    bool InsertChar(char16_t c);
    int InsertText(const olk::CWString& text);   // characters inserted before the first refusal
    void DeleteBeforeCaret();
    void DeleteAtCaret();
    void DeleteRange(int a, int b);
    olk::CWString Substring(int from, int count) const;

    // 0, or -1 on a keyword that does not belong where it stands (logged); fields read before the
    // failure keep their new values and the text stays as it was.
    int ReadDefinition(Loader& loader);
    void WriteDefinition(MDSOutStream& out);

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void SetPosition(int x, int y) { m_x = x, m_y = y, m_margin = x; }
    int GetMargin() const { return m_margin; }
    void SetMargin(int margin) { m_margin = margin; }
    int GetAlignment() const { return m_alignment; }   // 0 left, 1 centre, 2 right
    int GetWidthLimit() const { return m_widthLimit; }
    int GetHeightLimit() const { return m_heightLimit; }
    void SetLimits(int width, int height, int alignment) { m_widthLimit = width, m_heightLimit = height, m_alignment = alignment; }
    float GetAlpha() const { return m_alpha; }
    int GetFont() const { return m_font; }
    int GetFontOrigin() const { return m_fontOrigin; }
    bool IsHypertext() const { return m_hypertext; }
    void SetHypertext(bool on) { m_hypertext = on, m_dirty = true; }
    bool IsDirty() const { return m_dirty; }
    void SetLiteral(bool on) { m_literal = on, m_dirty = true; }
    void SetSingleLine(bool on) { m_singleLine = on, m_dirty = true; }
    bool IsEditable() const { return m_editable; }
    void SetEditable(bool on) { m_editable = on; }
    int GetCaret() const { return m_caret; }                 // relative to the first visible character
    int GetFirstVisible() const { return m_firstVisible; }
    bool GetColoursFromWindow() const { return m_coloursFromWindow; }
    bool GetColoursGiven() const { return m_coloursGiven; }
    const StateColour& GetStateColour(int state) const { return m_colours[ClampState(state)]; }
    bool IsShaded(int state) const { return m_shaded[ClampState(state)]; }
    void SetShaded(int state, bool on) { m_shaded[ClampState(state)] = on; }
    const int* GetShadeColour() const { return m_shadeColour; }
    BasicModelBase* GetLaidOutModel() const { return m_model; }
    CGUIHierarchyObject* GetOwner() const { return m_owner; }
    int GetOwnerWidth() const { return m_ownerWidth; }
    void SetOwnerWidth(int width) { m_ownerWidth = width, m_dirty = true; }

private:
    static int ClampState(int state) { return state < 0 ? 0 : state >= STATES ? STATES - 1 : state; }
    TextPrinter* Printer() const;
    void ReleaseModel();
    void ScrollToCaret();
    int FitToWidth(olk::CLocString& display);
    int MeasureFromFirstVisible(int to) const;
    bool ModelExtent(float& width, float& height) const;
    int ReadColourBlock(Loader& loader);
    int ReadShadingBlock(Loader& loader);
    void SystemColour(int state, StateColour& colour) const;

    int m_x = 0;
    int m_y = 0;
    olk::CLocString m_text;
    olk::CLocString m_displayText;
    int m_firstVisible = 0;
    bool m_viewChanged = false;
    int m_lastLength = 0;
    int m_widthLimit = NONE;    // compared unsigned: NONE never limits
    int m_heightLimit = NONE;   // stored and written only
    bool m_hypertext = false;
    bool m_dirty = false;
    bool m_literal = false;
    bool m_singleLine = false;
    float m_alpha = 1.0f;
    bool m_editable = false;
    BasicModelBase* m_model = nullptr;   // held through the owner's model manager
    int m_font = 0;
    int m_fontOrigin = 0;       // 0 none, 1 set, 2 inherited
    int m_margin = 0;
    CGUIHierarchyObject* m_owner;   // not owned
    int m_ownerWidth = 0;
    int m_caret = 0;
    int m_alignment = 0;
    bool m_coloursFromWindow = false;
    StateColour m_colours[STATES];
    bool m_coloursGiven = false;
    bool m_shaded[STATES] = {};
    int m_shadeColour[3] = {255, 255, 255};
};
