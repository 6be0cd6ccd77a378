#pragma once

#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

#include <cstdint>
#include <vector>

class CGUIControl;
class KeywordTable;
class GUIWndManager;
class Loader;
class MDSOutStream;
class MemoryUsageReport;
class NewSoundEngine;

// The child keywords of the CONTROLS section (the writer of each control class uses its id).
KeywordTable& GUIChildKeywordTable();

// A sound that a window or control plays: a handle of the sound engine (0 = none) and its file name.
// Without an engine nothing is created, played or released.
struct CGUISoundHandle
{
    int handle = 0;
    olk::CAString fileName;

    void Create(NewSoundEngine* engine);                  // when the name is not empty
    bool Play(NewSoundEngine* engine, int emitter) const; // the engine's answer; false without engine
    void Release(NewSoundEngine* engine);                 // the handle is 0 afterwards in every case
};

// What a window hands the console lines to: game windows install one.
class CGUIConsoleInterpreter
{
public:
    virtual ~CGUIConsoleInterpreter() = default;
    // 0 when the line was handled.
    virtual int ExecuteLine(const olk::CWString& line) = 0;
};

// The GUI window: every top-level window, dialog and (through CGUIControl) control. On top of the
// drawable it owns and clones its child controls, reads and writes its description in the GUI
// definition format, holds a localisable tooltip and long tooltip and a mouse-over sound, keeps size
// limits and the resize protocol by which children follow their parent (auto-resize, resize types,
// docking), runs a console interpreter, and answers input-state queries through the window manager.
// Children are owned: the destructor deletes them. Main thread only.
class CGUIWnd : public CGUIDrawable
{
public:
    enum ResizeType { RT_NO_RESIZE = 0, RT_RESIZE = 1, RT_MOVE = 2 };
    enum DockMode { DOCK_NONE = 0, DOCK_TOP = 1 };

    explicit CGUIWnd(GUIScreen* desktop);
    // Clones every child of the source (CGUIControl::Clone) in order; the console interpreter is not
    // copied.
    CGUIWnd(const CGUIWnd& source);
    ~CGUIWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // The object as a window when its class is one, else null.
    static CGUIWnd* AsWnd(CGUIHierarchyObject* object);

    // Window level of the property table.
    void SetBoolProperty(const char* name, bool value) override;
    void SetStringProperty(const char* name, const char* text) override;
    void SetColorProperty(const char* name, int red, int green, int blue) override;
    void SetIntProperty(const char* name, int value) override;
    bool GetBoolProperty(const char* name, bool& value) override;
    olk::CAString& GetStringProperty(const char* name, olk::CAString& text) override;
    void GetColorProperty(const char* name, int& red, int& green, int& blue) override;
    int GetIntProperty(const char* name, int& value) override;
    void SetEnumProperty(const char* name, const char* valueName) override;
    olk::CAString& GetEnumProperty(const char* name, olk::CAString& valueName) override;
    std::vector<olk::CAString>& ListPropertyNames(std::vector<olk::CAString>& names) override;
    void BuildPropertyTable() override;
    void ClearPropertyTable() override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;   // false
    void OnMouseOverChanged(int event) override;

    // Operations added by the window, in slot order.
    // The definition reader: 0 / 1 / -1 as each operation documents in CGUIWnd_Definition.cpp.
    virtual int ReadDefinition(Loader& loader);
    virtual int ReadControls(Loader& loader);
    virtual int ReadCustomChild(Loader& loader);
    virtual int ReadChild(Loader& loader);
    virtual int ReadProperties(Loader& loader);
    virtual int ReadProperty(Loader& loader);
    virtual int ReadHeader(Loader& loader);
    // The writer of the same format.
    virtual void WriteDefinition(MDSOutStream& stream);
    virtual void WriteHeader(MDSOutStream& stream);
    virtual void WriteProperties(MDSOutStream& stream);
    virtual void WriteChildren(MDSOutStream& stream);
    // Reads the named definition through the global file system: the reader's result, -1 when the
    // file cannot be opened (reported).
    virtual int LoadDefinition(const char* fileName);
    virtual void Relocalise(const char* section);
    virtual void MemoryReport(MemoryUsageReport& report);
    virtual void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart);
    virtual void SetAutoResize(bool on, bool ignored);
    virtual void DockChildren(int dx, int dy, int dw, int dh);
    virtual void Dock(int dx, int dy, int dw, int dh);

    // A definition held in memory: the reader's result, -1 when the loader cannot be made.
    int LoadDefinitionFromString(const char* text);

    // Tooltips.
    void SetTooltip(const olk::CLocString& tooltip);
    const olk::CLocString& GetTooltip() const { return m_tooltip; }
    void TranslateTooltip();
    void SetLongTooltip(const olk::CLocString& tooltip);
    const olk::CLocString& GetLongTooltip() const { return m_longTooltip; }
    void TranslateLongTooltip();
    const olk::CLocString& GetTooltipAt(int x, int y);

    // Mouse-over sound.
    void SetMouseOverSound(const char* fileName);
    const olk::CAString& GetMouseOverSound() const { return m_mouseOverSound.fileName; }
    int GetMouseOverSoundHandle() const { return m_mouseOverSound.handle; }

    // Size limits and the resize protocol.
    void SetMinSize(int w, int h);
    void SetMaxSize(int w, int h);
    int GetMinWidth() const { return m_minWidth; }
    int GetMinHeight() const { return m_minHeight; }
    int GetMaxWidth() const { return m_maxWidth; }
    int GetMaxHeight() const { return m_maxHeight; }
    // Moves by (dx, dy) and adds (dw, dh) to the wanted size, clamped to the limits; dw and dh come
    // back as the change applied. True (blocked) when both dimensions were clamped to no change.
    bool ResizeBy(int dx, int dy, int& dw, int& dh, bool restart);
    // Each delta becomes the change that clamping the wanted size would let through.
    void ClampResizeDelta(int& dw, int& dh) const;
    int GetWantedWidth() const { return m_referenceWidth; }
    int GetWantedHeight() const { return m_referenceHeight; }
    bool IsAutoResize() const { return m_autoResize; }
    void SetResizeType(int x, int y) { m_resizeTypeX = x, m_resizeTypeY = y; }
    int GetResizeTypeX() const { return m_resizeTypeX; }
    int GetResizeTypeY() const { return m_resizeTypeY; }
    void SetDocked(bool on) { m_docked = on; }
    bool IsDocked() const { return m_docked; }
    void SetDockMode(int mode) { m_dockMode = mode; }
    int GetDockMode() const { return m_dockMode; }
    void SetStretch(bool horizontally, bool vertically) { m_stretchHorizontally = horizontally, m_stretchVertically = vertically; }
    bool IsStretchedHorizontally() const { return m_stretchHorizontally; }
    bool IsStretchedVertically() const { return m_stretchVertically; }

    // Stacking wishes that the window manager honours.
    void SetStaysInFront(bool on) { m_staysInFront = on; }
    bool StaysInFront() const { return m_staysInFront; }
    void SetStaysBehind(bool on) { m_staysBehind = on; }
    bool StaysBehind() const { return m_staysBehind; }

    // Custom children read from a definition may be made by an ancestor (see ReadCustomChild).
    void SetCustomChildrenByParent(bool on) { m_customChildrenByParent = on; }
    bool GetCustomChildrenByParent() const { return m_customChildrenByParent; }
    CGUIWnd* GetCustomChildOriginator() const { return m_customChildOriginator; }
    void SetCustomChildOriginator(CGUIWnd* window) { m_customChildOriginator = window; }

    // Tags and user data.
    void SetTag(int tag) { m_tag = tag; }
    int GetTag() const { return m_tag; }
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    CGUIWnd* FindDirectChildWithTag(const char* name, int tag) const;
    CGUIWnd* FindChildWithTag(const char* name, int tag) const;

    // Whether the point lies on one of the children (hidden ones never pass the hit test).
    bool AnyChildHit(int x, int y);

    // The console interpreter (owned; null removes it).
    void SetConsoleInterpreter(CGUIConsoleInterpreter* interpreter);
    CGUIConsoleInterpreter* GetConsoleInterpreter() const { return m_consoleInterpreter; }
    bool ExecuteConsoleLine(const olk::CWString& line);

    // The interface-drawing switch: while off, the window manager draws the window's own content
    // (OnCustomDraw, e.g. a 3D scene) but not its 2D interface (its look and its children). On at
    // construction.
    void SetDrawInterface(bool on) { m_drawInterface = on; }
    bool IsInterfaceDrawn() const { return m_drawInterface; }
    bool ToggleDrawInterface() { return m_drawInterface = !m_drawInterface; }

    // Input state and services of the window manager (neutral answers without one).
    int GetMouseX() const;
    int GetMouseY() const;
    bool IsShiftDown() const;
    bool IsCtrlDown() const;
    bool IsAltDown() const;
    bool IsLeftButtonDown() const;
    bool IsRightButtonDown() const;
    int GetModifierFlags() const;   // shift 4 | ctrl 2 | alt 1
    uint32_t GetGUITime() const;
    NewSoundEngine* GetSoundEngine() const;
    int GetGUIEmitter() const;
    void ConsolePrint(const olk::CWString& text, bool hypertext = false);
    void SetDefaultCursor();

protected:
    GUIWndManager* GetManager() const;
    // The name of the top window, the section of this window's localised texts ("" without one).
    const char* GetTopWindowName() const;
    CGUIWnd* GetWndChild(int index) const { return AsWnd(GetChild(index)); }
    // Reads one of NO_RESIZE, RESIZE, MOVE into type: false (type unchanged) for any other word.
    static bool ReadResizeWord(Loader& loader, int& type);

    std::vector<GUIPropertyEntry*> m_properties;   // owned; deleted by ClearPropertyTable
    bool m_staysInFront = false;
    bool m_staysBehind = false;
    bool m_customChildrenByParent = false;
    bool m_docked = false;
    bool m_autoResize = false;
    int m_resizeTypeX = RT_RESIZE;
    int m_resizeTypeY = RT_RESIZE;
    int m_dockMode = DOCK_NONE;
    bool m_stretchVertically = false;
    bool m_stretchHorizontally = false;
    int m_tag = 0;
    void* m_userData = nullptr;           // not owned
    olk::CLocString m_tooltip;
    olk::CLocString m_longTooltip;
    CGUIWnd* m_customChildOriginator = nullptr;   // not owned
    CGUISoundHandle m_mouseOverSound;
    CGUIConsoleInterpreter* m_consoleInterpreter = nullptr;   // owned
    bool m_blockFailed = false;   // a MODEL or TEXT block (or a value) failed: the section fails at once
    bool m_drawInterface = true;
};
