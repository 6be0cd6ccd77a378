/*
 * Publishes a command target's name and its hidden and disabled states as named properties.
 * BuildPropertyTable ties each name to a setter and a getter, and the typed accessors then look
 * names up in m_properties. Setters report nothing back, and getters return the value rather than
 * whether the name was found.
 */
#include "libvorrel/gui/CGUICmdTarget.h"

// The command target's level of the property table. Every accessor answers from this level's table
// and otherwise asks the level below.

void CGUICmdTarget::BuildPropertyTable()
{
    // The lambdas capture this, so the entries act on this one object and must not be called once
    // it is gone.
    m_properties.AddString(
        "Name", [this](const char* text) { SetName(text); }, [this] { return GetName(); });
    // Writing the property goes through Hide and Show, so it has the same effects as calling them
    // directly.
    m_properties.AddBool(
        "Hidden",
        [this](bool hidden) {
            if (hidden)
                Hide();
            else
                Show();
        },
        [this] { return IsHidden(); });
    m_properties.AddBool(
        "Disabled", [this](bool disabled) { SetDisabled(disabled); }, [this] { return IsDisabled(); });
}

void CGUICmdTarget::ClearPropertyTable()
{
    m_properties.Clear();
}

void CGUICmdTarget::SetBoolProperty(const char* name, bool value)
{
    // The class name in the fallback call is needed: without it the method would call itself again
    // without end. The same holds for the other accessors.
    if (!m_properties.SetBool(name, value))
        CGUIHierarchyObject::SetBoolProperty(name, value);
}

void CGUICmdTarget::SetStringProperty(const char* name, const char* text)
{
    if (!m_properties.SetString(name, text))
        CGUIHierarchyObject::SetStringProperty(name, text);
}

void CGUICmdTarget::SetColorProperty(const char* name, int red, int green, int blue)
{
    if (!m_properties.SetColor(name, red, green, blue))
        CGUIHierarchyObject::SetColorProperty(name, red, green, blue);
}

void CGUICmdTarget::SetIntProperty(const char* name, int value)
{
    if (!m_properties.SetInt(name, value))
        CGUIHierarchyObject::SetIntProperty(name, value);
}

bool CGUICmdTarget::GetBoolProperty(const char* name, bool& value)
{
    // GetBool tells whether the name was found, while this method returns the property's value, so
    // a false returned here means a property that was found and is false, not a failed lookup.
    if (m_properties.GetBool(name, value))
        return value;
    return CGUIHierarchyObject::GetBoolProperty(name, value);
}

olk::CAString& CGUICmdTarget::GetStringProperty(const char* name, olk::CAString& text)
{
    // The reference returned is to the caller's own string and lives only as long as that does.
    if (m_properties.GetString(name, text))
        return text;
    return CGUIHierarchyObject::GetStringProperty(name, text);
}

void CGUICmdTarget::GetColorProperty(const char* name, int& red, int& green, int& blue)
{
    if (!m_properties.GetColor(name, red, green, blue))
        CGUIHierarchyObject::GetColorProperty(name, red, green, blue);
}

int CGUICmdTarget::GetIntProperty(const char* name, int& value)
{
    if (m_properties.GetInt(name, value))
        return value;
    return CGUIHierarchyObject::GetIntProperty(name, value);
}

void CGUICmdTarget::SetEnumProperty(const char* name, const char* valueName)
{
    if (!m_properties.SetEnum(name, valueName))
        CGUIHierarchyObject::SetEnumProperty(name, valueName);
}

olk::CAString& CGUICmdTarget::GetEnumProperty(const char* name, olk::CAString& valueName)
{
    if (m_properties.GetEnum(name, valueName))
        return valueName;
    return CGUIHierarchyObject::GetEnumProperty(name, valueName);
}

std::vector<olk::CAString>& CGUICmdTarget::ListPropertyNames(std::vector<olk::CAString>& names)
{
    // This level's names are listed before the level below is asked to handle the same vector.
    m_properties.ListNames(names);
    return CGUIHierarchyObject::ListPropertyNames(names);
}
