/*
 * Publishes an object's name, hidden state and disabled state as named properties that can be read
 * and written by text key. BuildPropertyTable fills m_properties with entries whose callbacks call
 * the object's own methods, and ClearPropertyTable empties it. Before the first call and after the
 * second, the accessors find nothing here and pass each request to CGUIHierarchyObject.
 */
#include "libvorrel/gui/objects/CGUICmdTarget.h"

// The command target's level of the property table. Every accessor answers from this level's list
// and otherwise asks the level below.

GUIPropertyTable CGUICmdTarget::Properties()
{
    // The view is a temporary made anew for each call; the entries themselves stay in m_properties
    // between calls.
    return GUIPropertyTable(this, m_properties);
}

void CGUICmdTarget::BuildPropertyTable()
{
    // The callbacks capture this, so the entries must not be used after the object is destroyed.
    Properties().AddString(
        "Name", [this](const char* text) { SetName(text); }, [this] { return GetName(); });
    Properties().AddBool(
        "Hidden",
        [this](bool hidden) {
            // Both calls are virtual, so writing the property runs a derived class's override. For
            // example, SetBoolProperty("Hidden", false) ends in Show(), whose bool result is
            // dropped here.
            if (hidden)
                Hide();
            else
                Show();
        },
        [this] { return IsHidden(); });
    Properties().AddBool(
        "Disabled", [this](bool disabled) { SetDisabled(disabled); }, [this] { return IsDisabled(); });
}

void CGUICmdTarget::ClearPropertyTable()
{
    Properties().Clear();
}

void CGUICmdTarget::SetBoolProperty(const char* name, bool value)
{
    if (!Properties().SetBool(name, value))
        CGUIHierarchyObject::SetBoolProperty(name, value);
}

void CGUICmdTarget::SetStringProperty(const char* name, const char* text)
{
    if (!Properties().SetString(name, text))
        CGUIHierarchyObject::SetStringProperty(name, text);
}

void CGUICmdTarget::SetColorProperty(const char* name, int red, int green, int blue)
{
    if (!Properties().SetColor(name, red, green, blue))
        CGUIHierarchyObject::SetColorProperty(name, red, green, blue);
}

void CGUICmdTarget::SetIntProperty(const char* name, int value)
{
    if (!Properties().SetInt(name, value))
        CGUIHierarchyObject::SetIntProperty(name, value);
}

bool CGUICmdTarget::GetBoolProperty(const char* name, bool& value)
{
    // The lookup result only picks the level; the caller gets the property's value, so false does
    // not mean the name was unknown.
    if (Properties().GetBool(name, value))
        return value;
    return CGUIHierarchyObject::GetBoolProperty(name, value);
}

olk::CAString& CGUICmdTarget::GetStringProperty(const char* name, olk::CAString& text)
{
    if (Properties().GetString(name, text))
        return text;
    return CGUIHierarchyObject::GetStringProperty(name, text);
}

void CGUICmdTarget::GetColorProperty(const char* name, int& red, int& green, int& blue)
{
    if (!Properties().GetColor(name, red, green, blue))
        CGUIHierarchyObject::GetColorProperty(name, red, green, blue);
}

int CGUICmdTarget::GetIntProperty(const char* name, int& value)
{
    if (Properties().GetInt(name, value))
        return value;
    return CGUIHierarchyObject::GetIntProperty(name, value);
}

void CGUICmdTarget::SetEnumProperty(const char* name, const char* valueName)
{
    if (!Properties().SetEnum(name, valueName))
        CGUIHierarchyObject::SetEnumProperty(name, valueName);
}

olk::CAString& CGUICmdTarget::GetEnumProperty(const char* name, olk::CAString& valueName)
{
    if (Properties().GetEnum(name, valueName))
        return valueName;
    return CGUIHierarchyObject::GetEnumProperty(name, valueName);
}

std::vector<olk::CAString>& CGUICmdTarget::ListPropertyNames(std::vector<olk::CAString>& names)
{
    // Both levels receive the same vector, this one first.
    Properties().ListNames(names);
    return CGUIHierarchyObject::ListPropertyNames(names);
}
