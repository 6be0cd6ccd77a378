/*
 * Loads and saves records and their typed fields as a run of words on a CMDSStream. A caller
 * begins a record, handles its fields and ends it under the same class name, and must load in the
 * order it saved, since tokens are taken strictly in sequence and never searched for by name. The
 * mdsrec functions choose the direction from the flags, while the global read and write functions
 * ignore the flags and the CAString forms forward to the plain-text ones. No routine here puts a
 * token back, so after an error code the stream stands somewhere inside the field and can't simply
 * be tried again.
 */
#include "libvorrel/core/MDSRecords.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

using mdsrec::IsCloser;
using mdsrec::Literal;
using mdsrec::Name;
using mdsrec::NameOf;
using mdsrec::ReadFieldHead;
using mdsrec::ReaderOf;
using mdsrec::TokenIs;
using mdsrec::WriterOf;

// A null name reads as the empty name.
const char* Text(const char* text)
{
    return text ? text : "";
}

void WriteFieldHead(MDSOutStream& writer, const char* name, const char* typeKeyword)
{
    // Array elements have no name and come out as "INT 5". Passing the empty word on would make a
    // text stream put a stray blank before the keyword. The name itself must not be null here;
    // callers run it through Text first.
    if (name[0])
        writer.WriteWord(name);
    writer.WriteWord(typeKeyword);
}

// The token as the string's text: one allocation, and none for an empty token (which leaves the
// string without a buffer, as assigning the empty text does).
void AssignToken(olk::CAString& value, std::string_view token)
{
    if (!token.empty())
        value.Assign(token.data(), int(token.size()));
    else if (value.GetBuffer())
        value.Clear();
}

int LoadIntField(CMDSStream* stream, Name name, int* value)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    int result = ReadFieldHead(*reader, name, Literal("INT"));
    if (result != MDS_OK)
        return result;
    // The value is parsed into a local, so a failure leaves the caller's variable as it was. A
    // null target still consumes the field, which lets a caller skip it without losing its place.
    int read = 0;
    if ((result = mdsrec::ReadIntValue(stream, *reader, read)) != MDS_OK)
        return result;
    if (value)
        *value = read;
    return MDS_OK;
}

int LoadStringField(CMDSStream* stream, Name name, olk::CAString* value)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    int result = ReadFieldHead(*reader, name, Literal("STR"));
    if (result != MDS_OK)
        return result;
    // Any token is accepted as the text, also an empty one, so once the field head has matched
    // this read has no failure of its own.
    std::string_view token = reader->ReadTokenView();
    if (value)
        AssignToken(*value, token);
    return MDS_OK;
}

int LoadBoolField(CMDSStream* stream, Name name, bool* value)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    int result = ReadFieldHead(*reader, name, Literal("BOOL"));
    if (result != MDS_OK)
        return result;
    bool read = false;
    if ((result = mdsrec::ReadBoolValue(stream, *reader, read)) != MDS_OK)
        return result;
    if (value)
        *value = read;
    return MDS_OK;
}

}   // namespace

namespace mdsrec {

int BeginRecord(int flags, CMDSStream* stream, Name className, Name fieldName)
{
    if (flags & MDS_LOAD) {
        Loader* reader = ReaderOf(stream);
        if (!reader)
            return MDS_NO_DIRECTION;
        std::string_view token = reader->ReadTokenView();
        // With a field name two names stand before the keyword: field "pos" of class "Vec" reads
        // as "pos Vec RECORD". Without one, the first token must already be the class name.
        if (fieldName.length) {
            if (!TokenIs(token, fieldName))
                return MDS_NAME_MISMATCH;
            token = reader->ReadTokenView();
        }
        if (!TokenIs(token, className))
            return MDS_NAME_MISMATCH;
        // Both names have matched by now, so a wrong word here is reported as a type mismatch, not
        // a name mismatch.
        return TokenIs(reader->ReadTokenView(), Literal("RECORD")) ? MDS_OK : MDS_TYPE_MISMATCH;
    }
    if (flags & MDS_SAVE) {
        MDSOutStream* writer = WriterOf(stream);
        if (!writer)
            return MDS_NO_DIRECTION;
        if (fieldName.length)
            writer->WriteWord(fieldName.text);
        writer->WriteWord(className.text);
        writer->WriteWord("RECORD");
        writer->NewLine();
        // The text stream applies the indent when the first word of a line is written, so raising
        // it here moves the members but not the header line. Each saved BeginRecord needs its
        // EndRecord, or all later lines stay shifted.
        writer->IncIndent();
        return MDS_OK;
    }
    return MDS_NO_DIRECTION;
}

int EndRecord(int flags, CMDSStream* stream, Name className)
{
    if (flags & MDS_LOAD) {
        Loader* reader = ReaderOf(stream);
        if (!reader)
            return MDS_NO_DIRECTION;
        return IsCloser(reader->ReadTokenView(), className) ? MDS_OK : MDS_NAME_MISMATCH;
    }
    if (flags & MDS_SAVE) {
        MDSOutStream* writer = WriterOf(stream);
        if (!writer)
            return MDS_NO_DIRECTION;
        // Class "Door" is closed by "END_OF_Door", so the class name must be the one given to
        // BeginRecord.
        std::string closer = std::string("END_OF_") + className.text;
        // The indent has to drop before the closer is written, otherwise the closer would line up
        // with the members instead of with the header.
        writer->DecIndent();
        writer->WriteWord(closer.c_str());
        writer->NewLine();
        return MDS_OK;
    }
    return MDS_NO_DIRECTION;
}

int IntField(int flags, CMDSStream* stream, Name name, int* value)
{
    if (flags & MDS_LOAD)
        return LoadIntField(stream, name, value);
    // Saving goes through the public writer, which needs only the text of the name; the length
    // serves the comparison of tokens on loading.
    if (flags & MDS_SAVE)
        return WriteIntField(flags, stream, name.text, value);
    return MDS_NO_DIRECTION;
}

int StringField(int flags, CMDSStream* stream, Name name, olk::CAString* value)
{
    if (flags & MDS_LOAD)
        return LoadStringField(stream, name, value);
    if (flags & MDS_SAVE)
        return WriteStringField(flags, stream, name.text, value);
    return MDS_NO_DIRECTION;
}

int BoolField(int flags, CMDSStream* stream, Name name, bool* value)
{
    if (flags & MDS_LOAD)
        return LoadBoolField(stream, name, value);
    if (flags & MDS_SAVE)
        return WriteBoolField(flags, stream, name.text, value);
    return MDS_NO_DIRECTION;
}

}   // namespace mdsrec

int ReadIntField(int, CMDSStream* stream, const char* name, int* value)
{
    return LoadIntField(stream, NameOf(name), value);
}

int WriteIntField(int, CMDSStream* stream, const char* name, int* value)
{
    // Null has to become the empty text before WriteFieldHead looks at the first character.
    name = Text(name);
    MDSOutStream* writer = WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    WriteFieldHead(*writer, name, "INT");
    // A null value is written as 0, not left out: the reader expects the fields in sequence and
    // would otherwise meet the next field's name here.
    writer->WriteInt(value ? *value : 0);
    writer->NewLine();
    return MDS_OK;
}

int ReadStringField(int, CMDSStream* stream, const char* name, olk::CAString* value)
{
    return LoadStringField(stream, NameOf(name), value);
}

int WriteStringField(int, CMDSStream* stream, const char* name, olk::CAString* value)
{
    name = Text(name);
    MDSOutStream* writer = WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    WriteFieldHead(*writer, name, "STR");
    // A null value is written as the empty string. A text stream puts it in quotes, so a token
    // still stands in the value's place.
    writer->WriteString(value ? value->c_str() : "");
    writer->NewLine();
    return MDS_OK;
}

int ReadBoolField(int, CMDSStream* stream, const char* name, bool* value)
{
    return LoadBoolField(stream, NameOf(name), value);
}

int WriteBoolField(int, CMDSStream* stream, const char* name, bool* value)
{
    name = Text(name);
    MDSOutStream* writer = WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    WriteFieldHead(*writer, name, "BOOL");
    writer->WriteBool(value ? *value : false);
    writer->NewLine();
    return MDS_OK;
}

// Reads the name, ARRAY, the count, the elements and the closer in that order, and changes the
// vector only when all of them have passed.
int ReadIntArrayField(int, CMDSStream* stream, const char* name, std::vector<int>& values,
                      bool clear)
{
    name = Text(name);
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    if (!TokenIs(reader->ReadTokenView(), NameOf(name)))
        return MDS_NAME_MISMATCH;
    if (!TokenIs(reader->ReadTokenView(), Literal("ARRAY")))
        return MDS_NO_ARRAY;
    // Each element is at least "INT" and a value: a count beyond what is left is a lie.
    int count = 0;
    if (mdsrec::ReadElementCount(stream, mdsrec::MIN_VALUE_BYTES, count) != MDS_OK)
        return MDS_ELEMENT_FAILED;
    // The elements are read aside first, so that a failure leaves the vector as it was; short
    // arrays (the usual case) need no allocation for that.
    constexpr int SHORT_ARRAY = 16;
    int shortArray[SHORT_ARRAY];
    std::vector<int> longArray;
    int* read = shortArray;
    // Up to 16 elements stay in the local array; a count of 17 is the first to go to the heap.
    if (count > SHORT_ARRAY) {
        longArray.assign(size_t(count), 0);
        read = longArray.data();
    }
    // Elements are ordinary unnamed INT fields. Whatever goes wrong in one, the caller gets
    // MDS_ELEMENT_FAILED and not the element's own code.
    for (int k = 0; k < count; ++k)
        if (LoadIntField(stream, Name{"", 0}, &read[k]) != MDS_OK)
            return MDS_ELEMENT_FAILED;
    // The closer is checked only by strict (game-state) reading.
    if (int closed = mdsrec::ReadContainerCloser(stream, name); closed != MDS_OK)
        return closed;
    if (clear)
        values.clear();
    // Existing elements are overwritten and the rest appended. Reading 7, 8 into {1, 2, 3, 4}
    // gives {7, 8, 3, 4} without clear; with clear the vector is empty at this point, so
    // everything is appended and the result is {7, 8}.
    for (size_t k = 0; k < size_t(count); ++k) {
        if (k < values.size())
            values[k] = read[k];
        else
            values.push_back(read[k]);
    }
    return MDS_OK;
}

// An array "ids" of {5, 9} becomes the line "ids ARRAY 2", then "INT 5" and "INT 9" on lines of
// their own, then the closer with END_OF_ids. The elements are not indented.
int WriteIntArrayField(int flags, CMDSStream* stream, const char* name,
                       const std::vector<int>& values)
{
    name = Text(name);
    MDSOutStream* writer = WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    writer->WriteWord(name);
    writer->WriteWord("ARRAY");
    writer->WriteInt(int(values.size()));
    writer->NewLine();
    // The loop works on a copy of each element, because WriteIntField takes a non-const pointer
    // and the vector is const.
    for (int element : values)
        WriteIntField(flags, stream, "", &element);
    std::string closer = std::string("END_OF_") + name;
    // This closer goes out as a string, so a text stream puts it in quotes, unlike the bare word
    // that EndRecord writes.
    writer->WriteString(closer.c_str());
    writer->NewLine();
    return MDS_OK;
}

// ---- names as CAStrings --------------------------------------------------------------------

int BeginRecord(int flags, CMDSStream* stream, const olk::CAString& className,
                const olk::CAString& fieldName)
{
    // Passing c_str() selects the overload for plain texts; passing the CAStrings on would call
    // this same function again. The forms below work the same way.
    return BeginRecord(flags, stream, className.c_str(), fieldName.c_str());
}

int EndRecord(int flags, CMDSStream* stream, const olk::CAString& className)
{
    return EndRecord(flags, stream, className.c_str());
}

int SerializeIntField(int flags, CMDSStream* stream, const olk::CAString& name, int* value)
{
    return SerializeIntField(flags, stream, name.c_str(), value);
}

int SerializeStringField(int flags, CMDSStream* stream, const olk::CAString& name,
                         olk::CAString* value)
{
    return SerializeStringField(flags, stream, name.c_str(), value);
}

int SerializeBoolField(int flags, CMDSStream* stream, const olk::CAString& name, bool* value)
{
    return SerializeBoolField(flags, stream, name.c_str(), value);
}

int ReadIntField(int flags, CMDSStream* stream, const olk::CAString& name, int* value)
{
    return ReadIntField(flags, stream, name.c_str(), value);
}

int WriteIntField(int flags, CMDSStream* stream, const olk::CAString& name, int* value)
{
    return WriteIntField(flags, stream, name.c_str(), value);
}

int ReadStringField(int flags, CMDSStream* stream, const olk::CAString& name, olk::CAString* value)
{
    return ReadStringField(flags, stream, name.c_str(), value);
}

int WriteStringField(int flags, CMDSStream* stream, const olk::CAString& name, olk::CAString* value)
{
    return WriteStringField(flags, stream, name.c_str(), value);
}

int ReadBoolField(int flags, CMDSStream* stream, const olk::CAString& name, bool* value)
{
    return ReadBoolField(flags, stream, name.c_str(), value);
}

int WriteBoolField(int flags, CMDSStream* stream, const olk::CAString& name, bool* value)
{
    return WriteBoolField(flags, stream, name.c_str(), value);
}

int ReadIntArrayField(int flags, CMDSStream* stream, const olk::CAString& name,
                      std::vector<int>& values, bool clear)
{
    return ReadIntArrayField(flags, stream, name.c_str(), values, clear);
}

int WriteIntArrayField(int flags, CMDSStream* stream, const olk::CAString& name,
                       const std::vector<int>& values)
{
    return WriteIntArrayField(flags, stream, name.c_str(), values);
}
