#pragma once

#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/drawables/Canvas.h"

#include <vector>

// The base of every control. Its control type decides hit testing and the look drawn without a
// skin: a container is hit only through its children, a label never. A debug control stays hidden.
// A control is made with the window it will belong to as its parent (before it is added there) and
// takes that window's desktop. Every control class overrides Clone with its own copy constructor, so
// cloning copies the whole subtree. Main thread only.
class CGUIControl : public CGUIWnd
{
public:
    enum ControlType
    {
        CT_PLAIN = 0, CT_CONTAINER = 1, CT_LABEL = 2, CT_CUSTOM_CONTROL = 3, CT_CUSTOM_LABEL = 4,
        CT_CUSTOM_CONTAINER = 5,
    };

    explicit CGUIControl(CGUIWnd* parent);
    CGUIControl(const CGUIControl& source);
    ~CGUIControl() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // The object as a control when its class is one, else null.
    static CGUIControl* AsControl(CGUIHierarchyObject* object);

    // Control level of the property table.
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

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void RefreshLook() override;
    bool HitTest(int x, int y, bool withModalChildren) override;
    bool IsDebug() const override { return m_debug; }
    void RefreshTextColors() override;
    void DrawDummy() override;
    int ReadHeader(Loader& loader) override;   // 0: a control's keyword is read by its parent
    int ReadProperties(Loader& loader) override;
    int ReadProperty(Loader& loader) override;   // CONTROL_TYPE CONTAINER / LABEL
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;

    // Operations added by the control, in slot order.
    virtual void Refresh();
    virtual CGUIControl* Clone();
    virtual CGUIControl* RemoveFromParent();

    void MakePlainControl() { m_controlType = CT_PLAIN; }
    void MakeContainer() { m_controlType = CT_CONTAINER; }
    void MakeLabel() { m_controlType = CT_LABEL; }
    void SetControlType(int type) { m_controlType = type; }
    int GetControlType() const { return m_controlType; }
    bool IsContainerType() const { return m_controlType == CT_CONTAINER || m_controlType == CT_CUSTOM_CONTAINER; }
    bool IsLabelType() const { return m_controlType == CT_LABEL || m_controlType == CT_CUSTOM_LABEL; }
    void SetCustomClassName(const char* name) { m_customClassName = name ? name : ""; }
    const olk::CAString& GetCustomClassName() const { return m_customClassName; }
    void MakeDebug();

protected:
    // The canvas, cleared, for drawing the look without a skin; null, with the empty canvas uploaded,
    // for a container, a label or a control that draws no dummy.
    Canvas* BeginDummyCanvas();
    // One of the control's interface colours as a canvas colour.
    Canvas::Colour CanvasColour(int index) const;

    std::vector<GUIPropertyEntry*> m_properties;   // owned; deleted by ClearPropertyTable
    bool m_debug = false;
    int m_controlType = CT_PLAIN;
    olk::CAString m_customClassName;
};

// A control whose children, as read from its definition, serve as templates: items are made at run
// time by cloning a template found by name. Every refresh appends a clone of each child to the
// templates. The panel owns its templates.
class CGUIControlPanel : public CGUIControl
{
public:
    explicit CGUIControlPanel(CGUIWnd* parent);
    CGUIControlPanel(const CGUIControlPanel& source);   // the templates are cloned in order
    ~CGUIControlPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void OnParentChanged() override;
    void RefreshLook() override;
    void Relocalise(const char* section) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    CGUIControl* FindTemplate(const char* name) const;   // the first of that name, null when none
    CGUIControl* CloneTemplate(int index) const;         // null outside the list
    int GetTemplateCount() const { return static_cast<int>(m_templates.size()); }
    CGUIControl* GetTemplate(int index) const;           // null outside the list
    // POSY of each child becomes the sum of the heights of the children before it.
    void StackVertically();

protected:
    std::vector<CGUIControl*> m_templates;   // owned
};
