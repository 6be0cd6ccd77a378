#pragma once

// Named records on a CMDSStream: an object is framed by "[field] Class RECORD" and "END_OF_Class",
// each member is a field line "[name] TYPE value". One routine per record type loads and saves,
// steered by the flags; these primitives return 0 or the code of what did not match.

#include <vector>

namespace olk { class CAString; }
class CMDSStream;

enum MDSRecordFlags : int
{
    MDS_LOAD = 1,    // read: wins when both directions are set
    MDS_SAVE = 2,    // write
    MDS_OPEN = 4,    // the record routine frames the record with BeginRecord
    MDS_CLOSE = 8    // the record routine closes it with EndRecord
};

enum MDSRecordResult : int
{
    MDS_OK = 0,
    MDS_NO_DIRECTION = -1,     // neither MDS_LOAD nor MDS_SAVE (also: no reader or writer)
    MDS_NAME_MISMATCH = -2,    // field name, class name or END_OF_ closer
    MDS_TYPE_MISMATCH = -3,    // INT, STR, BOOL or RECORD
    MDS_NO_ARRAY = -4,         // the ARRAY keyword is missing
    MDS_ELEMENT_FAILED = -5    // an array element, or a count larger than the input
};

// Every operation also takes its names as zero-terminated texts (null is the empty name), so that
// a record routine passes literal names without building strings; the forms with CAString names
// read the same.
int BeginRecord(int flags, CMDSStream* stream, const char* className, const char* fieldName);
int EndRecord(int flags, CMDSStream* stream, const char* className);
int SerializeIntField(int flags, CMDSStream* stream, const char* name, int* value);
int SerializeStringField(int flags, CMDSStream* stream, const char* name, olk::CAString* value);
int SerializeBoolField(int flags, CMDSStream* stream, const char* name, bool* value);
int ReadIntField(int flags, CMDSStream* stream, const char* name, int* value);
int WriteIntField(int flags, CMDSStream* stream, const char* name, int* value);
int ReadStringField(int flags, CMDSStream* stream, const char* name, olk::CAString* value);
int WriteStringField(int flags, CMDSStream* stream, const char* name, olk::CAString* value);
int ReadBoolField(int flags, CMDSStream* stream, const char* name, bool* value);
int WriteBoolField(int flags, CMDSStream* stream, const char* name, bool* value);
int ReadIntArrayField(int flags, CMDSStream* stream, const char* name, std::vector<int>& values,
                      bool clear);
int WriteIntArrayField(int flags, CMDSStream* stream, const char* name,
                       const std::vector<int>& values);

int BeginRecord(int flags, CMDSStream* stream, const olk::CAString& className,
                const olk::CAString& fieldName);
int EndRecord(int flags, CMDSStream* stream, const olk::CAString& className);

int SerializeIntField(int flags, CMDSStream* stream, const olk::CAString& name, int* value);
int SerializeStringField(int flags, CMDSStream* stream, const olk::CAString& name,
                         olk::CAString* value);
int SerializeBoolField(int flags, CMDSStream* stream, const olk::CAString& name, bool* value);

// The two directions, whatever the flags say.
int ReadIntField(int flags, CMDSStream* stream, const olk::CAString& name, int* value);
int WriteIntField(int flags, CMDSStream* stream, const olk::CAString& name, int* value);
int ReadStringField(int flags, CMDSStream* stream, const olk::CAString& name, olk::CAString* value);
int WriteStringField(int flags, CMDSStream* stream, const olk::CAString& name, olk::CAString* value);
int ReadBoolField(int flags, CMDSStream* stream, const olk::CAString& name, bool* value);
int WriteBoolField(int flags, CMDSStream* stream, const olk::CAString& name, bool* value);

// Without clear, elements beyond the count read stay in the vector. A failed read leaves it as it
// was.
int ReadIntArrayField(int flags, CMDSStream* stream, const olk::CAString& name,
                      std::vector<int>& values, bool clear);
int WriteIntArrayField(int flags, CMDSStream* stream, const olk::CAString& name,
                       const std::vector<int>& values);
