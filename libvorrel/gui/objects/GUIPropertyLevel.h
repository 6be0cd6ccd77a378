#pragma once

#include "libvorrel/gui/objects/GUIPropertyTable.h"

// The eleven typed property accessors of a class level that keeps its own list in m_properties:
// each asks the level's own entries first and then the base class level. Used inside a .cpp file.
#define GUI_PROPERTY_LEVEL_ACCESSORS(Class, Base) GUI_PROPERTY_LEVEL_ACCESSORS_OF(Class, Base, m_properties)

// The same for a level whose own list is the member table.
#define GUI_PROPERTY_LEVEL_ACCESSORS_OF(Class, Base, table)                                              \
    void Class::SetBoolProperty(const char* name, bool value)                                            \
    {                                                                                                    \
        if (!GUIPropertyTable(this, table).SetBool(name, value))                                         \
            Base::SetBoolProperty(name, value);                                                          \
    }                                                                                                    \
    void Class::SetStringProperty(const char* name, const char* text)                                    \
    {                                                                                                    \
        if (!GUIPropertyTable(this, table).SetString(name, text))                                        \
            Base::SetStringProperty(name, text);                                                         \
    }                                                                                                    \
    void Class::SetColorProperty(const char* name, int red, int green, int blue)                         \
    {                                                                                                    \
        if (!GUIPropertyTable(this, table).SetColor(name, red, green, blue))                             \
            Base::SetColorProperty(name, red, green, blue);                                              \
    }                                                                                                    \
    void Class::SetIntProperty(const char* name, int value)                                              \
    {                                                                                                    \
        if (!GUIPropertyTable(this, table).SetInt(name, value))                                          \
            Base::SetIntProperty(name, value);                                                           \
    }                                                                                                    \
    bool Class::GetBoolProperty(const char* name, bool& value)                                           \
    {                                                                                                    \
        if (GUIPropertyTable(this, table).GetBool(name, value))                                          \
            return value;                                                                                \
        return Base::GetBoolProperty(name, value);                                                       \
    }                                                                                                    \
    olk::CAString& Class::GetStringProperty(const char* name, olk::CAString& text)                       \
    {                                                                                                    \
        if (GUIPropertyTable(this, table).GetString(name, text))                                         \
            return text;                                                                                 \
        return Base::GetStringProperty(name, text);                                                      \
    }                                                                                                    \
    void Class::GetColorProperty(const char* name, int& red, int& green, int& blue)                      \
    {                                                                                                    \
        if (!GUIPropertyTable(this, table).GetColor(name, red, green, blue))                             \
            Base::GetColorProperty(name, red, green, blue);                                              \
    }                                                                                                    \
    int Class::GetIntProperty(const char* name, int& value)                                              \
    {                                                                                                    \
        if (GUIPropertyTable(this, table).GetInt(name, value))                                           \
            return value;                                                                                \
        return Base::GetIntProperty(name, value);                                                        \
    }                                                                                                    \
    void Class::SetEnumProperty(const char* name, const char* valueName)                                 \
    {                                                                                                    \
        if (!GUIPropertyTable(this, table).SetEnum(name, valueName))                                     \
            Base::SetEnumProperty(name, valueName);                                                      \
    }                                                                                                    \
    olk::CAString& Class::GetEnumProperty(const char* name, olk::CAString& valueName)                    \
    {                                                                                                    \
        if (GUIPropertyTable(this, table).GetEnum(name, valueName))                                      \
            return valueName;                                                                            \
        return Base::GetEnumProperty(name, valueName);                                                   \
    }                                                                                                    \
    std::vector<olk::CAString>& Class::ListPropertyNames(std::vector<olk::CAString>& names)              \
    {                                                                                                    \
        GUIPropertyTable(this, table).ListNames(names);                                                  \
        return Base::ListPropertyNames(names);                                                           \
    }                                                                                                    \
    void Class::ClearPropertyTable()                                                                     \
    {                                                                                                    \
        GUIPropertyTable(this, table).Clear();                                                           \
    }

// The declarations that go with it, inside the class.
#define GUI_PROPERTY_LEVEL_DECLARATIONS                                                                  \
    void SetBoolProperty(const char* name, bool value) override;                                         \
    void SetStringProperty(const char* name, const char* text) override;                                 \
    void SetColorProperty(const char* name, int red, int green, int blue) override;                      \
    void SetIntProperty(const char* name, int value) override;                                           \
    bool GetBoolProperty(const char* name, bool& value) override;                                        \
    olk::CAString& GetStringProperty(const char* name, olk::CAString& text) override;                    \
    void GetColorProperty(const char* name, int& red, int& green, int& blue) override;                   \
    int GetIntProperty(const char* name, int& value) override;                                           \
    void SetEnumProperty(const char* name, const char* valueName) override;                              \
    olk::CAString& GetEnumProperty(const char* name, olk::CAString& valueName) override;                 \
    std::vector<olk::CAString>& ListPropertyNames(std::vector<olk::CAString>& names) override;           \
    void BuildPropertyTable() override;                                                                  \
    void ClearPropertyTable() override;
