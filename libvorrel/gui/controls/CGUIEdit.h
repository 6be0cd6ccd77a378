#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"
#include "olk/CWString.h"

#include <cstdint>

class CGUIHierarchyObject;

// A single-line text entry: the text block holds the edited text, with a caret (the text block's
// caret, the "model cursor"), a selection [min, max) of two character indices, insert and overwrite
// modes, clipboard copy, cut and paste, and a caret that blinks on a repeating GUI timer or, when the
// definition gives a child named "_Cursor", is shown by that child. The parent hears 12 (Enter, or a
// changed text losing the focus with auto-enter), 13 (Escape), 14 / 15 (cursor up / down) and 3
// after every handled character. Keys and characters it does not handle answer 1 so that they go on
// to the owner. Main thread only.
class CGUIEdit : public CGUIControl
{
public:
    enum EditEvent { EV_CHAR = 3, EV_ENTER = 12, EV_ESCAPE = 13, EV_UP = 14, EV_DOWN = 15 };
    static constexpr uint32_t CARET_BLINK_MS = 530;   // the period of the self-drawn caret's blink

    explicit CGUIEdit(CGUIWnd* parent);
    CGUIEdit(const CGUIEdit& source);   // a clone: the selection, modes and timer start afresh
    ~CGUIEdit() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    static CGUIEdit* AsEdit(CGUIHierarchyObject* object);   // null when the object is no edit

    void SetBoolProperty(const char* name, bool value) override;
    bool GetBoolProperty(const char* name, bool& value) override;
    std::vector<olk::CAString>& ListPropertyNames(std::vector<olk::CAString>& names) override;
    void BuildPropertyTable() override;
    void ClearPropertyTable() override;

    void RefreshLook() override;
    int Activate(bool notify) override;
    int Deactivate(bool notify) override;
    bool OnLeftUp(int x, int y) override;
    bool OnLeftDown(int x, int y) override;
    bool OnLeftDoubleClick(int x, int y) override;
    void OnLeftDrag(int x, int y, bool inside) override;
    int OnKeyDown(int key, int repeat, int flags) override;   // 0 handled, 1 not
    int OnChar(int code, int flags) override;                 // 0 handled, 1 not
    bool CanLoseFocus() override { return false; }
    void SetCaption(const olk::CLocString& text, bool translate) override;
    void DrawDummy() override;
    int ReadProperty(Loader& loader) override;
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void Relocalise(const char* section) override;
    void MemoryReport(MemoryUsageReport& report) override;
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    CGUIControl* Clone() override;

    void SetForbiddenChars(const char16_t* chars);   // null or empty: nothing is forbidden
    void UpdateCaret();
    void CollapseSelection();

    // The selection and modes, for the owner and the tests.
    int GetSelAnchor() const { return m_selAnchor; }
    int GetSelCaret() const { return m_selCaret; }
    int GetSelStart() const { return m_selAnchor < m_selCaret ? m_selAnchor : m_selCaret; }
    int GetSelEnd() const { return m_selAnchor < m_selCaret ? m_selCaret : m_selAnchor; }
    int GetModelCursor() const;   // the text block's absolute caret
    bool IsOverwriteMode() const { return m_overwriteMode; }
    bool IsModified() const { return m_modified; }
    bool IsCaretVisible() const { return m_caretVisible; }
    bool IsSelectAllPending() const { return m_selectAllPending; }
    int GetCursorTimer() const { return m_cursorTimer; }
    CGUIHierarchyObject* GetCursorChild() const { return m_cursorChild; }
    const olk::CWString& GetEditText() const;
    void SetAllowOverwrite(bool on) { m_allowOverwrite = on; }
    bool GetAllowOverwrite() const { return m_allowOverwrite; }
    void SetAllowSelection(bool on) { m_allowSelection = on; }
    bool GetAllowSelection() const { return m_allowSelection; }
    void SetAllowAutoEnter(bool on) { m_allowAutoEnter = on; }
    bool GetAllowAutoEnter() const { return m_allowAutoEnter; }
    void SetAutoCursorPosY(bool on) { m_autoCursorPosY = on; }
    bool GetAutoCursorPosY() const { return m_autoCursorPosY; }

protected:
    static void OnBlink(CGUICmdTarget* owner, uint32_t periods);
    int TextLength() const;
    int IndexAtPointer(int x) const;      // the character boundary nearest to the desktop x
    void TextChanged();                   // the caption geometry and the canvas are rebuilt
    void CopySelection();
    void DeleteSelection();
    void Paste();
    void ArmCursorTimer();
    void StopCursorTimer();
    void DeleteCursorTimer();
    void PrepareCursorMaterials();        // the cursor child's skin textures run again, when it is shown

    std::vector<GUIPropertyEntry*> m_editProperties;   // owned; deleted by ClearPropertyTable
    olk::CWString m_forbiddenChars;
    bool m_caretVisible = true;
    bool m_selectAllPending = false;
    bool m_allowOverwrite = true;
    bool m_overwriteMode = false;
    int m_cursorTimer = -1;
    int m_selAnchor = 0;
    int m_selCaret = 0;
    bool m_allowSelection = true;
    CGUIHierarchyObject* m_cursorChild = nullptr;   // not owned: a child of this edit
    bool m_allowAutoEnter = false;
    bool m_autoCursorPosY = true;
    bool m_modified = false;
};

// An edit of one number: only digits, '.', ',' (taken as '.') and '-' are typed; the text is parsed
// when the focus leaves or on a line feed, clamped to [minValue, maxValue] and shown again with a
// fixed number of decimals. Its clone is a plain CGUIEdit.
class CGUIFloatEdit : public CGUIEdit
{
public:
    explicit CGUIFloatEdit(CGUIWnd* parent);
    ~CGUIFloatEdit() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void RefreshLook() override;
    int Deactivate(bool notify) override;
    int OnChar(int code, int flags) override;
    void WriteHeader(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;

    void FormatValue();
    void ParseValue();
    float GetValue() const { return m_value; }
    void SetValue(float value) { m_value = value; }
    void SetRange(float minValue, float maxValue) { m_minValue = minValue, m_maxValue = maxValue; }
    void SetFormat(unsigned width, unsigned decimals) { m_fieldWidth = width, m_decimals = decimals; }

private:
    float m_value = 0.0f;
    unsigned m_decimals = 2;
    unsigned m_fieldWidth = 0;
    float m_minValue = -999999.0f;
    float m_maxValue = 999999.0f;
};
