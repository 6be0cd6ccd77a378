/*
 * Gives windows the behaviour shared by all controls, and adds a panel that keeps spare controls
 * to clone. Property calls try the control's own table first and fall back to the window level.
 * Definitions are read the other way round: each property is offered to the window level, then to
 * this level, then to the derived class. The control type set along the way steers hit testing,
 * the look without a skin and what is written back. A panel's templates live in a list apart from
 * its children, so changes of parent, language or memory reports have to be passed to them
 * explicitly.
 */
#include "libvorrel/gui/controls/CGUIControl.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

enum ControlTypeKeyword { TK_CONTROL_TYPE = 1, TK_CONTAINER = 2, TK_LABEL = 3 };
// Ids in the child keyword table that WriteHeader selects, a different table from the one for the
// ids above.
enum { CHILD_CONTROL = 2, CHILD_CAPTION = 3, CHILD_CUSTOM_CONTROL = 6 };

KeywordTable& ControlTypeTable()
{
    static KeywordTable table = {{TK_CONTROL_TYPE, "CONTROL_TYPE"}, {TK_CONTAINER, "CONTAINER"}, {TK_LABEL, "LABEL"}};
    return table;
}

KeywordTable& PropertiesEndTable()
{
    static KeywordTable table = {{1, "END_OF_PROPERTIES"}};
    return table;
}

}

// Sets the parent pointer without adding the control to the parent's children. A null parent is
// accepted and leaves the control without a desktop, and with no text model to inherit from.
CGUIControl::CGUIControl(CGUIWnd* parent) : CGUIWnd(parent ? parent->GetDesktop() : nullptr)
{
    m_parent = parent;
    m_posX = 0;
    m_posY = 0;
    m_zOffset = 2;
    m_width = 0;
    m_height = 0;
    m_active = false;
    m_dragEnabled = false;
    m_customChildrenByParent = parent && parent->GetCustomChildrenByParent();
    SetPasses(false, true, false);
    m_minWidth = 1;
    m_minHeight = 1;
    if (parent && parent->GetTextModel())
        m_text->InheritFrom(parent->GetTextModel());
    // During construction this virtual call reaches the version of this class, not an override in
    // a derived one.
    BuildPropertyTable();
}

CGUIControl::CGUIControl(const CGUIControl& source)
    : CGUIWnd(source),
      m_debug(source.m_debug),
      m_controlType(source.m_controlType),
      m_customClassName(source.m_customClassName)
{
    // The table is rebuilt, not copied. Its entries hold functions bound to one object and are
    // deleted by their owner, so shared entries would change the source and be deleted twice.
    BuildPropertyTable();
}

CGUIControl::~CGUIControl()
{
    ClearPropertyTable();
}

const char* CGUIControl::GetClassName() const
{
    return "CGUIControl";
}

bool CGUIControl::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIControl") == 0;
}

bool CGUIControl::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

CGUIControl* CGUIControl::AsControl(CGUIHierarchyObject* object)
{
    if (!object || !object->IsOfKind(KIND_CONTROL, "CGUIControl"))
        return nullptr;
    return static_cast<CGUIControl*>(object);
}

// ---- Property table ------------------------------------------------------------------------------

void CGUIControl::BuildPropertyTable()
{
    // Outside design mode the table stays empty, and property calls then fall through to the
    // window level.
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    // The names stand in the order of the ControlType values: Label is at position 2, like
    // CT_LABEL, and CustomContainer at 5.
    GUIPropertyTable(this, m_properties)
        .AddEnum("Control Type", "Control Container Label CustomControl CustomLabel CustomContainer",
                 [this](int32_t type) { m_controlType = type; }, [this] { return int32_t(m_controlType); });
}

void CGUIControl::ClearPropertyTable()
{
    GUIPropertyTable(this, m_properties).Clear();
}

void CGUIControl::SetBoolProperty(const char* name, bool value)
{
    // False means that the table has no such entry to set, so the window level gets its turn. The
    // other setters follow the same pattern.
    if (!GUIPropertyTable(this, m_properties).SetBool(name, value))
        CGUIWnd::SetBoolProperty(name, value);
}

void CGUIControl::SetStringProperty(const char* name, const char* text)
{
    if (!GUIPropertyTable(this, m_properties).SetString(name, text))
        CGUIWnd::SetStringProperty(name, text);
}

void CGUIControl::SetColorProperty(const char* name, int red, int green, int blue)
{
    if (!GUIPropertyTable(this, m_properties).SetColor(name, red, green, blue))
        CGUIWnd::SetColorProperty(name, red, green, blue);
}

void CGUIControl::SetIntProperty(const char* name, int value)
{
    if (!GUIPropertyTable(this, m_properties).SetInt(name, value))
        CGUIWnd::SetIntProperty(name, value);
}

bool CGUIControl::GetBoolProperty(const char* name, bool& value)
{
    // The result is the property's value, not a sign that it was found: a property that exists and
    // is off also returns false.
    if (GUIPropertyTable(this, m_properties).GetBool(name, value))
        return value;
    return CGUIWnd::GetBoolProperty(name, value);
}

olk::CAString& CGUIControl::GetStringProperty(const char* name, olk::CAString& text)
{
    if (GUIPropertyTable(this, m_properties).GetString(name, text))
        return text;
    return CGUIWnd::GetStringProperty(name, text);
}

void CGUIControl::GetColorProperty(const char* name, int& red, int& green, int& blue)
{
    if (!GUIPropertyTable(this, m_properties).GetColor(name, red, green, blue))
        CGUIWnd::GetColorProperty(name, red, green, blue);
}

int CGUIControl::GetIntProperty(const char* name, int& value)
{
    if (GUIPropertyTable(this, m_properties).GetInt(name, value))
        return value;
    return CGUIWnd::GetIntProperty(name, value);
}

void CGUIControl::SetEnumProperty(const char* name, const char* valueName)
{
    if (!GUIPropertyTable(this, m_properties).SetEnum(name, valueName))
        CGUIWnd::SetEnumProperty(name, valueName);
}

olk::CAString& CGUIControl::GetEnumProperty(const char* name, olk::CAString& valueName)
{
    if (GUIPropertyTable(this, m_properties).GetEnum(name, valueName))
        return valueName;
    return CGUIWnd::GetEnumProperty(name, valueName);
}

std::vector<olk::CAString>& CGUIControl::ListPropertyNames(std::vector<olk::CAString>& names)
{
    GUIPropertyTable(this, m_properties).ListNames(names);
    // The window level receives the same list, after this level's names have been put in.
    return CGUIWnd::ListPropertyNames(names);
}

// ---- Behaviour -----------------------------------------------------------------------------------

void CGUIControl::MakeDebug()
{
    m_debug = true;
    Hide();
}

bool CGUIControl::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    // A control does not consume events; it hands them to its parent with sender and type
    // unchanged.
    PassEventToParent(senderName, type, sender);
    return false;
}

void CGUIControl::RefreshLook()
{
    // The desktop taken at construction may be out of date once the control sits in another
    // window, so it is renewed before the base refresh. Without a top window the old one stays.
    if (CGUIHierarchyObject* top = GetTopWindow())
        SetDesktop(top->GetDesktop());
    CGUIWnd::RefreshLook();
}

void CGUIControl::RefreshTextColors()
{
    if (!m_text)
        return;
    const CGUIDrawable* parent = GetDrawableParent();
    // Without a drawable parent the text model is told to inherit from null.
    m_text->InheritFrom(parent ? parent->GetTextModel() : nullptr);
}

bool CGUIControl::HitTest(int x, int y, bool withModalChildren)
{
    if (IsHidden())
        return false;
    // A container's own area does not count: a point in the gap between two children gives false.
    // The search stops at the first child hit, and a nested container applies the same rule to its
    // own children.
    if (IsContainerType()) {
        for (CGUIHierarchyObject* object : GetChildren()) {
            CGUICmdTarget* child = FromObject(object);
            if (child && child->HitTest(x, y, withModalChildren))
                return true;
        }
        return false;
    }
    // With false for a label, the point stays open to whatever else is tested there.
    if (IsLabelType())
        return false;
    return CGUIWnd::HitTest(x, y, withModalChildren);
}

Canvas* CGUIControl::BeginDummyCanvas()
{
    // Created on first use and then reused; the control keeps ownership of the pointer returned
    // below.
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    // Cleared before the type test, so a control that has since become a label or container
    // uploads an empty picture instead of its old one.
    m_canvas->Clear();
    if (IsContainerType() || IsLabelType() || m_dummyStyle == DS_NO_DUMMY) {
        m_canvas->Upload();
        return nullptr;
    }
    return m_canvas.get();
}

Canvas::Colour CGUIControl::CanvasColour(int index) const
{
    const InterfaceColor& c = m_colors[index];
    // Scales bytes to the range 0 to 1, so 128 becomes about 0.5. The index must be a valid
    // position in m_colors.
    return Canvas::Colour{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}

void CGUIControl::DrawDummy()
{
    Canvas* dummy = BeginDummyCanvas();
    if (!dummy)
        return;
    Canvas& canvas = *dummy;
    // Coordinates of the last column and row. At 100 by 20 the face fills from (1,1) to (99,19),
    // and the frame runs along 0 and 99 and along 0 and 19.
    const float right = static_cast<float>(m_width - 1), bottom = static_cast<float>(m_height - 1);
    auto colour = [this](int index) { return CanvasColour(index); };
    // The style is tested bit by bit, so face and border can be drawn together or alone.
    if (m_dummyStyle & DS_FULL) {
        const Canvas::Colour face = colour(CI_BTNFACE);
        canvas.SetColour(face.r, face.g, face.b);
        canvas.AddQuad({1, 1, 0}, {1, bottom, 0}, {right, bottom, 0}, {right, 1, 0});
    }
    if (m_dummyStyle & DS_BORDER) {
        // Black while it has the focus, and while it is the selected item of a list: a window that
        // gives the focus to a dialog or to another of its controls still shows which row is chosen.
        const bool marked = IsActive() || IsCheckedLook();
        const Canvas::Colour frame = marked ? Canvas::Colour{0.0f, 0.0f, 0.0f} : colour(CI_BTNSHADOW);
        canvas.AddFrame(0, right, 0, bottom, 0, frame, frame);
    }
    canvas.Upload();
}

void CGUIControl::Refresh()
{
    RefreshLook();
}

CGUIControl* CGUIControl::Clone()
{
    return new CGUIControl(*this);
}

CGUIControl* CGUIControl::RemoveFromParent()
{
    // A control that is its own parent is treated as having none.
    if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this)
        parent->RemoveChild(this);
    return this;
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIControl::ReadHeader(Loader& loader)
{
    (void)loader;
    return 0;
}

int CGUIControl::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(ControlTypeTable());
    if (loader.ReadKeyword() != TK_CONTROL_TYPE)
        return 0;
    switch (loader.ReadKeyword()) {
    case TK_CONTAINER:
        // The custom variant is kept when the type was CT_CUSTOM_CONTROL before this line was
        // read: CONTAINER turns 3 into 5, but 0 into 1. The custom type therefore has to be set
        // before the properties are read.
        m_controlType = m_controlType == CT_CUSTOM_CONTROL ? CT_CUSTOM_CONTAINER : CT_CONTAINER;
        return 1;
    case TK_LABEL:
        m_controlType = m_controlType == CT_CUSTOM_CONTROL ? CT_CUSTOM_LABEL : CT_LABEL;
        return 1;
    default:
        return 0;
    }
}

int CGUIControl::ReadProperties(Loader& loader)
{
    for (;;) {
        // This table knows a single word, so a result of 1 can only mean the end of the block.
        loader.SetKeywordTable(PropertiesEndTable());
        char word[64] = "";
        if (loader.ReadKeyword(word, sizeof word) == 1)
            return 0;
        // The word was read just to test for the end, so it goes back for the levels below to read
        // with their own tables. Its text stays in word for the error report.
        loader.PushBack();
        // Reset for every property, so a failure seen below belongs to this one.
        m_blockFailed = false;
        int result = CGUIWnd::ReadProperty(loader);
        if (m_blockFailed)
            return -1;
        // Zero means that the level does not know the keyword; the word is returned before the
        // next level tries it.
        if (result == 0) {
            loader.PushBack();
            // The qualified call asks this level even when a derived class overrides ReadProperty;
            // the unqualified call further down then reaches that override. A CHECKED line that
            // the window level does not know is refused here and accepted by the check box.
            result = CGUIControl::ReadProperty(loader);
        }
        if (result == 0) {
            loader.PushBack();
            result = ReadProperty(loader);
            if (m_blockFailed)
                return -1;
        }
        // No level knew the word, so reading stops with -1. An empty word is reported as the end
        // of the file.
        if (result == 0) {
            OLK_REPORT("%s: unknown property \"%s\" in \"%s\"\n", loader.FileName() ? loader.FileName() : "",
                       word[0] ? word : "(end of file)", GetNameText());
            return -1;
        }
    }
}

void CGUIControl::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    // The three custom types share one keyword followed by the class name; whether it is a label
    // or a container is left to WriteProperties.
    if (m_controlType == CT_CUSTOM_CONTROL || m_controlType == CT_CUSTOM_LABEL || m_controlType == CT_CUSTOM_CONTAINER) {
        stream.WriteKeyword(CHILD_CUSTOM_CONTROL);
        stream.WriteString(m_customClassName);
    } else {
        // The caption is recognised by its name alone and has its own keyword.
        stream.WriteKeyword(GetName() == "_Caption" ? CHILD_CAPTION : CHILD_CONTROL);
    }
}

void CGUIControl::WriteProperties(MDSOutStream& stream)
{
    // Plain and custom controls write no type line. CT_CUSTOM_LABEL writes LABEL just as CT_LABEL
    // does; the custom part is carried by the header, and ReadProperty joins the two again.
    if (IsLabelType() || IsContainerType()) {
        stream.SetKeywordTable(ControlTypeTable());
        stream.WriteKeyword(TK_CONTROL_TYPE);
        stream.WriteKeyword(IsLabelType() ? TK_LABEL : TK_CONTAINER);
        stream.NewLine();
    }
    CGUIWnd::WriteProperties(stream);
}

void CGUIControl::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIWnd::MemoryReport(parts);
    report.Merge(parts);
    // Counts the members added to the window, plus the characters of the class name.
    report.Add(static_cast<uint32_t>(sizeof(CGUIControl) - sizeof(CGUIWnd) + m_customClassName.GetLength()),
               "GUIControl");
}

// ---- Control panel -------------------------------------------------------------------------------

CGUIControlPanel::CGUIControlPanel(CGUIWnd* parent) : CGUIControl(parent) {}

CGUIControlPanel::CGUIControlPanel(const CGUIControlPanel& source) : CGUIControl(source)
{
    for (CGUIControl* item : source.m_templates)
        m_templates.push_back(item->Clone());
}

CGUIControlPanel::~CGUIControlPanel()
{
    for (CGUIControl*& item : m_templates) {
        delete item;
        item = nullptr;
    }
    m_templates.clear();
}

const char* CGUIControlPanel::GetClassName() const
{
    return "CGUIControlPanel";
}

bool CGUIControlPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIControlPanel") == 0;
}

bool CGUIControlPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

void CGUIControlPanel::OnParentChanged()
{
    // Templates are not children, so a new parent does not reach them by itself. They receive the
    // panel's parent, not the panel.
    for (CGUIControl* item : m_templates)
        item->SetParent(GetParent());
}

void CGUIControlPanel::RefreshLook()
{
    CGUIControl::RefreshLook();
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIControl* child = AsControl(GetChild(i));
        if (!child)
            continue;
        m_templates.push_back(child->Clone());
        if (i < static_cast<int>(m_templates.size()))
            m_templates[i]->UpdateCanvas();
    }
}

void CGUIControlPanel::Relocalise(const char* section)
{
    // The templates are translated too, so that controls cloned later start with the current
    // texts.
    for (CGUIControl* item : m_templates)
        item->Relocalise(section);
    CGUIWnd::Relocalise(section);
}

void CGUIControlPanel::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIControl::MemoryReport(parts);
    for (CGUIControl* item : m_templates)
        item->MemoryReport(parts);
    report.Merge(parts);
    report.Add(static_cast<uint32_t>(sizeof(m_templates) + 4 * m_templates.size()), "GUIControlPanel");
}

CGUIControl* CGUIControlPanel::Clone()
{
    return new CGUIControlPanel(*this);
}

CGUIControl* CGUIControlPanel::FindTemplate(const char* name) const
{
    for (CGUIControl* item : m_templates)
        if (item->GetName() == (name ? name : ""))
            return item;
    return nullptr;
}

CGUIControl* CGUIControlPanel::GetTemplate(int index) const
{
    // The panel still owns the returned control; callers who want one of their own use
    // CloneTemplate.
    return index >= 0 && index < GetTemplateCount() ? m_templates[index] : nullptr;
}

CGUIControl* CGUIControlPanel::CloneTemplate(int index) const
{
    CGUIControl* item = GetTemplate(index);
    // The panel keeps no pointer to the new control, so it is the caller's to place or delete.
    return item ? item->Clone() : nullptr;
}

void CGUIControlPanel::StackVertically()
{
    // Heights come from definitions: the sum is kept wide and held to the int range.
    int64_t y = 0;
    // Heights of 20, 30 and 10 give positions 0, 20 and 50. Objects that are not drawable are
    // skipped and take no space, while a hidden drawable still takes its height, as visibility is
    // not tested.
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUIDrawable* child = AsDrawable(object);
        if (!child)
            continue;
        child->SetPosY(static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
        y += child->GetHeight();
    }
}
