#pragma once

// Short forms for the keys of the game's records: each picks the load or the save of its field by
// the flags (load when lsLoad is set, else save when lsSave is set, else -1), and RECORD_KEY ends
// the record at the first non-zero result. The frames of the records and tables follow them.

#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "olk/CAString.h"

#include <vector>

#define RECORD_KEY(expression)                \
    do {                                      \
        if (int result_ = (expression); result_ != 0) \
            return result_;                   \
    } while (0)

namespace reckey {

[[gnu::always_inline]] inline int Int(int flags, CMDSStream* stream, const char* key,
                                      int& value)
{
    return SerializeIntField(flags, stream, key, &value);
}

[[gnu::always_inline]] inline int Str(int flags, CMDSStream* stream, const char* key,
                                      olk::CAString& value)
{
    return SerializeStringField(flags, stream, key, &value);
}

[[gnu::always_inline]] inline int Bool(int flags, CMDSStream* stream, const char* key,
                                       bool& value)
{
    return SerializeBoolField(flags, stream, key, &value);
}

[[gnu::always_inline]] inline int Flt(int flags, CMDSStream* stream, const char* key,
                                      float& value)
{
    return LoadSaveFloatField(flags, stream, key, &value);
}

inline int SimpleStr(int flags, CMDSStream* stream, const char* key, olk::CAString& value)
{
    if (flags & lsLoad)
        return LoadSimpleTypeStringField(flags, stream, key, &value);
    if (flags & lsSave)
        return SaveSimpleTypeStringField(flags, stream, key, &value);
    return MDS_NO_DIRECTION;
}

// A list of strings, emptied before a load.
inline int StrArray(int flags, CMDSStream* stream, const char* key, std::vector<olk::CAString>& values)
{
    if (flags & lsLoad)
        return LoadStringArrayField(flags, stream, key, values, true);
    if (flags & lsSave)
        return SaveStringArrayField(flags, stream, key, values);
    return MDS_NO_DIRECTION;
}

inline int IntArray(int flags, CMDSStream* stream, const char* key, std::vector<int>& values,
                    bool clear)
{
    if (flags & lsLoad)
        return ReadIntArrayField(flags, stream, key, values, clear);
    if (flags & lsSave)
        return WriteIntArrayField(flags, stream, key, values);
    return MDS_NO_DIRECTION;
}

inline int FloatArray(int flags, CMDSStream* stream, const char* key, std::vector<float>& values,
                      bool clear)
{
    if (flags & lsLoad)
        return LoadFloatArrayField(flags, stream, key, values, clear);
    if (flags & lsSave)
        return SaveFloatArrayField(flags, stream, key, values);
    return MDS_NO_DIRECTION;
}

[[gnu::always_inline]] inline int Open(int flags, CMDSStream* stream, const char* type,
                                       const char* field)
{
    return (flags & lsOpen) ? BeginRecord(flags, stream, type, field) : 0;
}

[[gnu::always_inline]] inline int Close(int flags, CMDSStream* stream, const char* type)
{
    return (flags & lsClose) ? EndRecord(flags, stream, type) : 0;
}

// A record's member that points at the stream of the load or save in progress, for the length of
// the record; cleared however the record ends.
struct HeldStream
{
    HeldStream(CMDSStream*& member, CMDSStream* stream) : held(member) { held = stream; }
    ~HeldStream() { held = nullptr; }
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;
    CMDSStream*& held;
};

// The frame of a record: its opening key, the keys `keys` reads or writes in their order (0, or
// the first failing code), its closing key, and, after a load that read the whole record, what
// `loaded` derives from it. 0 or the first failing code: a record that fails derives nothing.
template <class Keys, class Loaded>
int Record(int flags, CMDSStream* stream, const char* type, const char* fieldName, Keys&& keys, Loaded&& loaded)
{
    RECORD_KEY(Open(flags, stream, type, fieldName));
    RECORD_KEY(keys());
    RECORD_KEY(Close(flags, stream, type));
    if (flags & lsLoad)
        loaded();
    return 0;
}

inline void NothingDerived() {}

// A record of saved-game content: nothing outside the state pass.
template <class Keys, class Loaded = void (&)()>
int StateRecord(int flags, CMDSStream* stream, const char* type, const char* fieldName, int mask, Keys&& keys,
                Loaded&& loaded = NothingDerived)
{
    if (!(mask & lsmState))
        return 0;
    return Record(flags, stream, type, fieldName, keys, loaded);
}

// A record of a configuration table: nothing outside the template pass. The record's `stream`
// member holds the stream while its keys are read or written and while a load derives what it
// needs (the models of the configuration load through it); a record that fails keeps it.
template <class Element, class Keys, class Loaded = void (&)()>
int TemplateRecord(Element& element, int flags, CMDSStream* stream, const char* type, const char* fieldName,
                   int context, Keys&& keys, Loaded&& loaded = NothingDerived)
{
    if (!(context & lsmTemplate))
        return 0;
    element.stream = stream;
    RECORD_KEY(Record(flags, stream, type, fieldName, keys, loaded));
    element.stream = nullptr;
    return 0;
}

// A configuration table: the record of the table's name around the array "ListOf" + name of its
// records, which a load empties first. A table whose records hold models gives them back before a
// load replaces them.
template <class Table>
int ConfigTable(Table& table, int flags, CMDSStream* stream, const char* fieldName, int context,
                const char* tableName, const char* arrayName)
{
    if (!(context & lsmTemplate))
        return 0;
    table.stream = stream;
    if constexpr (requires { table.ReleaseModels(); })
        if (flags & lsLoad)
            table.ReleaseModels();
    RECORD_KEY(Open(flags, stream, tableName, fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, arrayName, table.records, context, true));
    RECORD_KEY(Close(flags, stream, tableName));
    table.stream = nullptr;
    return 0;
}

}   // namespace reckey

// The LoadSave of a configuration table class whose record is the name and whose array is "ListOf"
// and the name (reckey::ConfigTable).
#define CONFIG_TABLE_RECORD(TableClass, name)                                                       \
    int TableClass::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context)     \
    {                                                                                               \
        return reckey::ConfigTable(*this, flags, stream, fieldName, context, name, "ListOf" name); \
    }
