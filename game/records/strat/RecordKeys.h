#pragma once

// Short forms for the keys of the game's records: each picks the load or the save of its field by
// the flags (load when lsLoad is set, else save when lsSave is set, else -1), and RECORD_KEY ends
// the record at the first non-zero result.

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

}   // namespace reckey
