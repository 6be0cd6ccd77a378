/*
 * Gives GUI objects properties that can be listed, read and written by name. A class level adds
 * entries, each with a name, a kind and a setter and getter, and the typed accessors look up an
 * entry by name and kind and call the matching function. Their result tells whether such an entry
 * exists, not whether a value was moved; on false the class level asks its base. Entries live on
 * the heap and belong to the list until Clear deletes them. Enum properties also carry a table of
 * names and numbers, parsed from one text.
 */
#include "libvorrel/gui/objects/GUIPropertyTable.h"

#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

bool IsGUIDesignMode(const GUIScreen* desktop)
{
    // A missing desktop or manager counts as not being in design mode.
    const GUIWndManager* manager = desktop ? desktop->GetGUIWndManager() : nullptr;
    return manager && manager->IsDesignMode();
}

// Reads names separated by single spaces, each with an optional =number. A name without a number
// gets the previous value plus one, starting at 0: "None Left=5 Right" gives 0, 5 and 6. A null or
// empty list gives no values.
std::vector<GUIEnumValue> ParseGUIEnumList(const char* list)
{
    std::vector<GUIEnumValue> values;
    if (!list)
        return values;
    int32_t next = 0;
    const char* p = list;
    while (*p) {
        const char* nameEnd = p;
        // A second space in a row ends an empty name, which still takes up a number: with two
        // spaces between A and B, A is 0, the empty name 1 and B 2.
        while (*nameEnd && *nameEnd != ' ' && *nameEnd != '=')
            ++nameEnd;
        GUIEnumValue value;
        value.name.Assign(p, int(nameEnd - p));
        p = nameEnd;
        if (*p == '=') {
            const char* numberEnd = ++p;
            while (*numberEnd && *numberEnd != ' ')
                ++numberEnd;
            // Read like atoi, but a number beyond 32 bits saturates instead of being undefined.
            const long long number = std::strtoll(std::string(p, numberEnd).c_str(), nullptr, 10);
            // Text that does not start with a number, or nothing at all after the equals sign,
            // reads as 0.
            next = int32_t(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
            p = numberEnd;
        }
        value.value = next;
        // Added as unsigned because signed overflow is undefined. After 2147483647 the next
        // unnumbered name gets -2147483648.
        next = int32_t(uint32_t(next) + 1u);   // wraps at the top of the range
        values.push_back(std::move(value));
        // At the end of the text p must stay on the terminator, or the loop would read past it.
        if (*p)
            ++p;   // the separator
    }
    return values;
}

// The reference stays valid while the list grows, since the vector holds pointers and the entry
// itself does not move. Names are not checked for duplicates.
GUIPropertyEntry& GUIPropertyTable::Add(const char* name, int32_t kind)
{
    auto* entry = new GUIPropertyEntry;   // the list owns it
    entry->owner = m_owner;
    entry->name = name;
    entry->kind = kind;
    m_entries.push_back(entry);
    return *entry;
}

// Either function may be empty, here and in the other Add methods; the accessors test it before
// the call.
void GUIPropertyTable::AddInt(const char* name, std::function<void(int32_t)> setter, std::function<int32_t()> getter)
{
    GUIPropertyEntry& entry = Add(name, GUI_PROPERTY_INT);
    entry.intSetter = std::move(setter);
    entry.intGetter = std::move(getter);
}

void GUIPropertyTable::AddColor(const char* name, std::function<void(int32_t, int32_t, int32_t)> setter,
                                std::function<void(int32_t&, int32_t&, int32_t&)> getter)
{
    GUIPropertyEntry& entry = Add(name, GUI_PROPERTY_COLOR);
    entry.colorSetter = std::move(setter);
    entry.colorGetter = std::move(getter);
}

void GUIPropertyTable::AddString(const char* name, std::function<void(const char*)> setter,
                                 std::function<olk::CAString()> getter)
{
    GUIPropertyEntry& entry = Add(name, GUI_PROPERTY_STRING);
    entry.stringSetter = std::move(setter);
    entry.stringGetter = std::move(getter);
}

void GUIPropertyTable::AddBool(const char* name, std::function<void(bool)> setter, std::function<bool()> getter)
{
    GUIPropertyEntry& entry = Add(name, GUI_PROPERTY_BOOL);
    entry.boolSetter = std::move(setter);
    entry.boolGetter = std::move(getter);
}

void GUIPropertyTable::AddEnum(const char* name, const char* valueList, std::function<void(int32_t)> setter,
                               std::function<int32_t()> getter)
{
    GUIPropertyEntry& entry = Add(name, GUI_PROPERTY_ENUM);
    entry.enumSetter = std::move(setter);
    entry.enumGetter = std::move(getter);
    // Parsed once here, so that later lookups only compare names or numbers.
    entry.enumValues = ParseGUIEnumList(valueList);
}

void GUIPropertyTable::Clear()
{
    // The list holds plain pointers, so clearing the vector alone would leak the entries. A second
    // Clear finds nothing to do, and the list can be filled again.
    for (GUIPropertyEntry* entry : m_entries)
        delete entry;
    m_entries.clear();
}

const GUIPropertyEntry* GUIPropertyTable::Find(const char* name) const
{
    if (!name)
        return nullptr;
    // Compares with case, and the first of several equal names wins.
    for (const GUIPropertyEntry* entry : m_entries)
        if (std::strcmp(entry->name.c_str(), name) == 0)
            return entry;
    return nullptr;
}

const GUIPropertyEntry* GUIPropertyTable::FindKind(const char* name, int32_t kind) const
{
    const GUIPropertyEntry* entry = Find(name);
    // The kind is tested only on the entry Find returned. A later entry with the same name and the
    // right kind is not reached, so names should be unique within a list, across kinds too.
    return entry && entry->kind == kind ? entry : nullptr;
}

bool GUIPropertyTable::SetBool(const char* name, bool value) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_BOOL);
    if (!entry)
        return false;
    if (entry->boolSetter)
        entry->boolSetter(value);
    // True even without a setter: the name belongs to this level, so the write is dropped and the
    // base class is not asked.
    return true;
}

bool GUIPropertyTable::SetString(const char* name, const char* text) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_STRING);
    if (!entry)
        return false;
    if (entry->stringSetter)
        entry->stringSetter(text ? text : "");
    // A null text has become an empty string by now, so a setter does not receive null.
    return true;
}

bool GUIPropertyTable::SetColor(const char* name, int red, int green, int blue) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_COLOR);
    if (!entry)
        return false;
    if (entry->colorSetter)
        entry->colorSetter(red, green, blue);
    return true;
}

bool GUIPropertyTable::SetInt(const char* name, int value) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_INT);
    if (!entry)
        return false;
    if (entry->intSetter)
        entry->intSetter(value);
    return true;
}

bool GUIPropertyTable::GetBool(const char* name, bool& value) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_BOOL);
    if (!entry)
        return false;
    if (entry->boolGetter)
        value = entry->boolGetter();
    // Without a getter the caller's value stays as it was, yet the property counts as found.
    return true;
}

bool GUIPropertyTable::GetString(const char* name, olk::CAString& text) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_STRING);
    if (!entry)
        return false;
    if (entry->stringGetter)
        text = entry->stringGetter();
    return true;
}

bool GUIPropertyTable::GetColor(const char* name, int& red, int& green, int& blue) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_COLOR);
    if (!entry)
        return false;
    if (entry->colorGetter) {
        // The getter takes int32_t references, which need not be the same type as int. The locals
        // start with the caller's values, so a component the getter leaves alone survives the copy
        // back.
        int32_t r = red, g = green, b = blue;
        entry->colorGetter(r, g, b);
        red = r, green = g, blue = b;
    }
    return true;
}

bool GUIPropertyTable::GetInt(const char* name, int& value) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_INT);
    if (!entry)
        return false;
    if (entry->intGetter)
        value = entry->intGetter();
    return true;
}

bool GUIPropertyTable::SetEnum(const char* name, const char* valueName) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_ENUM);
    if (!entry)
        return false;
    // A null or unknown name leaves this at 0, and the setter is still called with it.
    int32_t value = 0;
    for (const GUIEnumValue& candidate : entry->enumValues)
        if (valueName && candidate.name == valueName)
            value = candidate.value;   // the last equal name wins
    if (entry->enumSetter)
        entry->enumSetter(value);
    return true;
}

bool GUIPropertyTable::GetEnum(const char* name, olk::CAString& valueName) const
{
    const GUIPropertyEntry* entry = FindKind(name, GUI_PROPERTY_ENUM);
    if (!entry)
        return false;
    if (!entry->enumGetter)
        return true;
    const int32_t value = entry->enumGetter();
    const GUIEnumValue* found = nullptr;
    // With "A=1 B=1" the value 1 reads back as B, even after it was set through A.
    for (const GUIEnumValue& candidate : entry->enumValues)
        if (candidate.value == value)
            found = &candidate;   // the last entry with the value wins
    // A number that has no name leaves the caller's text unchanged, and the result is still true.
    if (found)
        valueName = found->name;
    return true;
}

void GUIPropertyTable::ListNames(std::vector<olk::CAString>& names) const
{
    // Appends without clearing, so that the names of several class levels gather in one list.
    for (const GUIPropertyEntry* entry : m_entries)
        names.push_back(entry->name);
}
