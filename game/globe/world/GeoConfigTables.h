#pragma once

// The globe's territory-side configuration tables, read once from their text files: countries,
// area neighbourhoods, base environments and event cameras. A record's index in its table is its
// identity everywhere else on the globe. Lookups by name compare exactly (case-sensitive) and give
// -1 when nothing matches. Loads keep the records read before a malformed element. Main thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstddef>
#include <vector>

class CMDSStream;

struct SubCountry
{
    CMDSStream* stream = nullptr;   // transient: the stream being read or written
    int id = -1;
    olk::CAString name;
    olk::CLocString localized_name;   // "%03d::NAME" of the id in the package "Country"
    olk::CAString capitol;            // text id of the capital area
    int base_type = -1;
    int environ = -1;
    olk::CAString _base_type_name;
    olk::CAString _environ_name;
    olk::CAString map;
    std::vector<int> areas;           // area indices, linked after the areas are read

    // Record "SubCountry"; configuration content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubTerNeighbor
{
    CMDSStream* stream = nullptr;
    olk::CAString ter1;
    olk::CAString ter2;
    int ter1_index = -1;   // resolved area indices; -1 for a text id no area has
    int ter2_index = -1;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubEnviron
{
    CMDSStream* stream = nullptr;
    int id = -1;
    olk::CAString name;
    int build_slot = -1;
    olk::CAString _build_slot_name;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubCamera
{
    CMDSStream* stream = nullptr;
    int id = 0;
    olk::CAString name;
    olk::CAString path;
    int scene_camera_id = -1;
    bool is_default_event = false;   // named exactly "EventDefault"
    int dynamic = 0;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

// The common table shape: a record "<Name>" with the array "ListOf<Name>" of "Sub<Name>" records.
template <class Record>
class CGeoConfigTable
{
public:
    virtual ~CGeoConfigTable() = default;

    int size() const { return static_cast<int>(records.size()); }
    Record& GetAt(int index) { return records[static_cast<std::size_t>(index)]; }   // index must be valid
    const Record* Find(int index) const   // null outside the table
    {
        return index >= 0 && index < size() ? &records[static_cast<std::size_t>(index)] : nullptr;
    }
    int FindByName(const char* text) const
    {
        const char* wanted = text ? text : "";
        for (int i = 0; i < size(); ++i)
            if (records[static_cast<std::size_t>(i)].name == wanted)
                return i;
        return -1;
    }

    CMDSStream* stream = nullptr;   // transient
    std::vector<Record> records;
};

class CCountryTable : public CGeoConfigTable<SubCountry>
{
public:
    void AddArea(int country, int area);   // nothing for a country outside the table
    // Record "Country" with "ListOfCountry".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CTerNeighborTable : public CGeoConfigTable<SubTerNeighbor>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CGeoEnvironTable : public CGeoConfigTable<SubEnviron>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CCameraTable : public CGeoConfigTable<SubCamera>
{
public:
    int FindDefaultEvent() const;   // the first camera named exactly "EventDefault", or -1
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};
