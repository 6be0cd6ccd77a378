#pragma once

// Named records on a CMDSStream: an object is framed by "[field] Class RECORD" and "END_OF_Class",
// each member is a field line "[name] TYPE value". One routine per record type loads and saves,
// steered by the flags; these primitives return 0 or the code of what did not match.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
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
    MDS_ELEMENT_FAILED = -5,   // an array element, or a count larger than the input
    MDS_COUNT_MISMATCH = -9    // a fixed-count array holds another count than the program's
};

namespace mdsrec {

// A zero-terminated name with its length. Readers compare a token with a name by the length first
// and then by words, not byte by byte. NameOf and the forms below that take plain names are always
// inlined, so that where a record routine passes a literal the compiler finds its length.
struct Name
{
    const char* text;   // zero-terminated
    size_t length;
};

[[gnu::always_inline]] inline Name NameOf(const char* text)   // null is the empty name
{
    if (!text)
        text = "";
    return {text, std::strlen(text)};
}

template <size_t N>
constexpr Name Literal(const char (&text)[N])
{
    return {text, N - 1};
}

// The n bytes at a and at b are equal. Runs of up to 16 bytes are compared as two words that may
// overlap, which reads no byte outside either run.
inline bool SameBytes(const char* a, const char* b, size_t n)
{
    if (n >= 8) {
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n >= 4) {
        uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n == 0)
        return true;
    return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

inline bool TokenIs(std::string_view token, Name name)
{
    return token.size() == name.length && SameBytes(token.data(), name.text, name.length);
}

// The operations below on names with their lengths; the scalar fields load or save by the flags.
int BeginRecord(int flags, CMDSStream* stream, Name className, Name fieldName);
int EndRecord(int flags, CMDSStream* stream, Name className);
int IntField(int flags, CMDSStream* stream, Name name, int* value);
int StringField(int flags, CMDSStream* stream, Name name, olk::CAString* value);
int BoolField(int flags, CMDSStream* stream, Name name, bool* value);

}   // namespace mdsrec

// Every operation also takes its names as zero-terminated texts (null is the empty name), so that
// a record routine passes literal names without building strings; the forms with CAString names
// read the same.
[[gnu::always_inline]] inline int BeginRecord(int flags, CMDSStream* stream, const char* className,
                                              const char* fieldName)
{
    return mdsrec::BeginRecord(flags, stream, mdsrec::NameOf(className), mdsrec::NameOf(fieldName));
}

[[gnu::always_inline]] inline int EndRecord(int flags, CMDSStream* stream, const char* className)
{
    return mdsrec::EndRecord(flags, stream, mdsrec::NameOf(className));
}

[[gnu::always_inline]] inline int SerializeIntField(int flags, CMDSStream* stream,
                                                    const char* name, int* value)
{
    return mdsrec::IntField(flags, stream, mdsrec::NameOf(name), value);
}

[[gnu::always_inline]] inline int SerializeStringField(int flags, CMDSStream* stream,
                                                       const char* name, olk::CAString* value)
{
    return mdsrec::StringField(flags, stream, mdsrec::NameOf(name), value);
}

[[gnu::always_inline]] inline int SerializeBoolField(int flags, CMDSStream* stream,
                                                     const char* name, bool* value)
{
    return mdsrec::BoolField(flags, stream, mdsrec::NameOf(name), value);
}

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
