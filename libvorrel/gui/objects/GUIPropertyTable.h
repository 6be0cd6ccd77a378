#pragma once

#include "olk/CAString.h"

#include <cstdint>
#include <functional>
#include <vector>

class CGUIHierarchyObject;
class GUIScreen;

// Named, typed properties that one class level of a GUI object publishes, so that a tool can list,
// read and change them by name without knowing the class. Each level that publishes properties keeps
// one table, fills it in its BuildPropertyTable while the window manager's design flag is set, and
// answers the eleven typed accessors from it before it asks its base class level. An accessor whose
// kind differs from the entry's kind treats the entry as absent, so a callback is never called with
// the wrong type. Main thread only.

enum GUIPropertyKind
{
    GUI_PROPERTY_INT = 0,
    GUI_PROPERTY_COLOR = 1,
    GUI_PROPERTY_STRING = 2,
    GUI_PROPERTY_BOOL = 3,
    GUI_PROPERTY_ENUM = 4,
};

// The window manager's design flag, read through the desktop; false without desktop or manager.
bool IsGUIDesignMode(const GUIScreen* desktop);

struct GUIEnumValue
{
    int32_t value = 0;
    olk::CAString name;
};

// A list of names separated by single spaces, each optionally followed by "=" and a decimal value;
// values count up from 0 and from each given value ("A B=5 C": A 0, B 5, C 6).
std::vector<GUIEnumValue> ParseGUIEnumList(const char* list);

class GUIPropertyEntry
{
public:
    std::function<void(int32_t)> intSetter;
    std::function<int32_t()> intGetter;
    std::function<void(int32_t, int32_t, int32_t)> colorSetter;
    std::function<void(int32_t&, int32_t&, int32_t&)> colorGetter;
    std::function<void(const char*)> stringSetter;
    std::function<olk::CAString()> stringGetter;
    std::function<void(bool)> boolSetter;
    std::function<bool()> boolGetter;
    std::function<void(int32_t)> enumSetter;
    std::function<int32_t()> enumGetter;
    CGUIHierarchyObject* owner = nullptr;   // not owned: the object whose state the callbacks reach
    olk::CAString name;                     // compared exactly, case-sensitive
    int32_t kind = GUI_PROPERTY_INT;
    std::vector<GUIEnumValue> enumValues;   // enumerations only
};

// A view of one class level's list of owned entries: the level keeps the list (a vector of owned
// entry pointers, emptied and deleted by Clear) and makes a view whenever it adds or looks up entries.
class GUIPropertyTable
{
public:
    GUIPropertyTable(CGUIHierarchyObject* owner, std::vector<GUIPropertyEntry*>& entries)
        : m_owner(owner), m_entries(entries)
    {
    }

    void AddInt(const char* name, std::function<void(int32_t)> setter, std::function<int32_t()> getter);
    void AddColor(const char* name, std::function<void(int32_t, int32_t, int32_t)> setter,
                  std::function<void(int32_t&, int32_t&, int32_t&)> getter);
    void AddString(const char* name, std::function<void(const char*)> setter,
                   std::function<olk::CAString()> getter);
    void AddBool(const char* name, std::function<void(bool)> setter, std::function<bool()> getter);
    // valueList: as ParseGUIEnumList reads it.
    void AddEnum(const char* name, const char* valueList, std::function<void(int32_t)> setter,
                 std::function<int32_t()> getter);
    // Deletes every entry.
    void Clear();
    // The first entry with the name, or null.
    const GUIPropertyEntry* Find(const char* name) const;

    // Each answers false when the list has no entry of the accessor's kind under the name: the
    // caller then asks its base class level. A true answer means the entry's callback ran.
    bool SetBool(const char* name, bool value) const;
    bool SetString(const char* name, const char* text) const;
    bool SetColor(const char* name, int red, int green, int blue) const;
    bool SetInt(const char* name, int value) const;
    bool GetBool(const char* name, bool& value) const;
    bool GetString(const char* name, olk::CAString& text) const;
    bool GetColor(const char* name, int& red, int& green, int& blue) const;
    bool GetInt(const char* name, int& value) const;
    // An unknown value name sets 0.
    bool SetEnum(const char* name, const char* valueName) const;
    // A value that has no name leaves valueName unchanged (still true: the entry was found).
    bool GetEnum(const char* name, olk::CAString& valueName) const;
    // Appends the names in list order.
    void ListNames(std::vector<olk::CAString>& names) const;

private:
    GUIPropertyEntry& Add(const char* name, int32_t kind);
    const GUIPropertyEntry* FindKind(const char* name, int32_t kind) const;

    CGUIHierarchyObject* m_owner;
    std::vector<GUIPropertyEntry*>& m_entries;
};
