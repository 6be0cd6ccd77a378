/*
 * Reads and writes the lines of a token-based text record format: a key, mostly a type tag, then
 * the value, together with the heads, counts and closers that enclose arrays and slots. A load
 * takes one token after another from the stream's Loader, so its reads must follow the exact order
 * in which the matching save wrote them. Single values are read into a local first and reach the
 * caller's variable only on success. How strictly numbers, wide text and closers are judged is a
 * setting of the stream, made once by OpenRecordFile and consulted at each such read. For a whole
 * file the order is OpenRecordFile, the root record's LoadSave, then CloseRecordFile, which also
 * deletes the stream.
 */
#include "libvorrel/core/MDSRecordFields.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/TextNumbers.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Turns a null key into the empty one, so that later code can look at key[0] or append the text
// without a null check.
const char* Text(const char* text)
{
    return text ? text : "";
}

using mdsrec::Literal;
using mdsrec::Name;
using mdsrec::NameOf;
using mdsrec::TokenIs;

// Compares against the ASCII range directly: the result does not depend on the locale, and a
// negative char is no problem, as it would be for std::isdigit.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Optional sign and decimal digits, nothing else, within the int32 range.
bool ParseWholeInt(const char* text, int& value)
{
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!IsDigit(*p))
        return false;
    // Held in 64 bits so that the magnitude 2147483648, needed for the smallest int32, fits before
    // the sign is applied.
    long long number = 0;
    for (; IsDigit(*p); ++p) {
        number = number * 10 + (*p - '0');
        // Tested after each digit, so however long the token is, number never exceeds about 21
        // billion and cannot overflow.
        if (number > 2147483648LL)
            return false;
    }
    if (*p)
        return false;
    if (negative)
        number = -number;
    // The loop lets 2147483648 through for both signs. With a minus it becomes INT_MIN and passes;
    // without one it is refused here.
    if (number > INT_MAX || number < INT_MIN)
        return false;
    value = int(number);
    return true;
}

// A decimal float as the writer produces it ("%.7g"), also "inf" and "nan", and nothing after it.
bool ParseWholeFloat(const char* text, float& value)
{
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    // The comparison is exact and lower case, after an optional sign. The conversion gets the
    // whole text, sign included, so "-inf" does not lose its minus.
    if (std::strcmp(p, "inf") == 0 || std::strcmp(p, "nan") == 0) {
        value = float(textnum::TextToDouble(text));
        return true;
    }
    // Set by digits on either side of the point, so ".5" and "5." both pass but a lone "." or "-"
    // does not.
    bool digits = false;
    while (IsDigit(*p)) {
        ++p;
        digits = true;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            ++p;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        // An exponent mark must be followed by at least one digit, with or without a sign between
        // them.
        if (!IsDigit(*p))
            return false;
        while (IsDigit(*p))
            ++p;
    }
    if (*p)
        return false;
    value = float(textnum::TextToDouble(text));
    return true;
}

// Reader is null when the result is MDS_NO_DIRECTION. Callers use it only after MDS_OK, when the
// next token to read is the value.
inline int ReadHead(CMDSStream* stream, Name key, Name tag, Loader*& reader)
{
    reader = mdsrec::ReaderOf(stream);
    return reader ? mdsrec::ReadFieldHead(*reader, key, tag) : MDS_NO_DIRECTION;
}

// Key must not be null, hence the Text() at the callers. An empty key writes the tag alone, which
// is the form of an array element and which ReadFieldHead accepts for an empty name.
MDSOutStream* WriteHead(CMDSStream* stream, const char* key, const char* tag)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return nullptr;
    if (key[0])
        writer->WriteWord(key);
    writer->WriteWord(tag);
    return writer;
}

// The generic value array: the element's plain field with an empty key, in place or appended.
template <class T, class LoadElement>
int LoadValueArray(CMDSStream* stream, const char* key, std::vector<T>& values, bool clear,
                   LoadElement loadElement)
{
    return mdsrec::LoadArrayElements(stream, Text(key), mdsrec::MIN_VALUE_BYTES, values, clear,
                                     loadElement);
}

// Writes, for a key K and the floats 1.5 and 2, the head "K ARRAY 2", the lines "FLT 1.5" and "FLT
// 2", then the closer END_OF_K as a quoted string. The results of the element saves are not looked
// at; a failed write shows up through WriteFailed in CloseRecordFile.
template <class T, class SaveElement>
int SaveValueArray(CMDSStream* stream, const char* key, const std::vector<T>& values,
                   SaveElement saveElement)
{
    key = Text(key);
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteContainerHead(*writer, key, "ARRAY", values.size());
    for (const T& element : values) {
        // The field savers take a pointer to a non-const value, so each gets a copy and the
        // caller's vector stays const.
        T copy = element;
        saveElement(copy);
    }
    mdsrec::WriteContainerCloser(*writer, key, true);
    return MDS_OK;
}

}   // namespace

// ---- pieces ---------------------------------------------------------------------------------

namespace mdsrec {

static bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' || c == '/';
}

// The text must pass two tests: well-formed base64, and an even number of decoded bytes. Four
// characters with one '=' give 3 - 1 = 2 bytes, one unit, and pass; four without padding give 3
// bytes and fail.
bool IsWideBase64(const char* text)
{
    size_t length = std::strlen(text);
    if (length % 4 != 0)
        return false;
    size_t pads = 0;
    for (size_t i = 0; i < length; ++i) {
        // Padding may stand only in the last two places, and once it has begun nothing else may
        // follow: "AA=A" fails at its last character.
        if (text[i] == '=') {
            if (i + 2 < length)
                return false;
            ++pads;
        } else if (pads > 0 || !IsBase64Char(text[i])) {
            return false;
        }
    }
    size_t bytes = length / 4 * 3 - pads;
    return bytes % 2 == 0;
}

// The two tokens are read one at a time, and a wrong key returns before the word is consumed.
int ReadContainerHead(Loader& reader, const char* key, const char* word)
{
    if (!TokenIs(reader.ReadTokenView(), NameOf(key)))
        return MDS_NAME_MISMATCH;
    if (!TokenIs(reader.ReadTokenView(), NameOf(word)))
        return MDS_NO_ARRAY;
    return MDS_OK;
}

// With 40 bytes left and minBytes 4, a count of 10 passes and 11 is refused. A count that is not a
// number in a strict stream also gives MDS_ELEMENT_FAILED here, not the MDS_TYPE_MISMATCH of a
// plain field. minBytes must be above zero, as it is a divisor.
int ReadElementCount(CMDSStream* stream, int minBytes, int& count)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    int read = 0;
    if (ReadIntValue(stream, *reader, read) != MDS_OK)
        return MDS_ELEMENT_FAILED;
    // Each element takes some bytes of the input: a count that the rest cannot hold is a lie, and
    // nothing is allocated for it.
    if (read < 0 || read > reader->Remaining() / minBytes)
        return MDS_ELEMENT_FAILED;
    count = read;
    return MDS_OK;
}

// Here the count stands before "ARRAY", the reverse of the order in WriteContainerHead, so the two
// kinds of head cannot be read by each other's functions.
int ReadFixedArrayHead(CMDSStream* stream, const char* key, int n)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    if (!TokenIs(reader->ReadTokenView(), NameOf(key)))
        return MDS_NAME_MISMATCH;
    int count = 0;
    if (int result = ReadIntValue(stream, *reader, count); result != MDS_OK)
        return result;
    if (count != n)
        return MDS_COUNT_MISMATCH;
    return TokenIs(reader->ReadTokenView(), Literal("ARRAY")) ? MDS_OK : MDS_NO_ARRAY;
}

// Must keep the token order of ReadFixedArrayHead. There is no line break, because the values
// follow on the same line.
void WriteFixedArrayHead(MDSOutStream& writer, const char* key, int n)
{
    writer.WriteWord(Text(key));
    writer.WriteInt(n);
    writer.WriteWord("ARRAY");
}

// Clamped because LoadArrayElements converts the result to size_t, where a negative number would
// become a huge one and lift the limit on the reserved room.
int InputLeft(Loader& reader)
{
    return std::max(reader.Remaining(), 0);
}

// The token is consumed in both modes, so that the next read starts after the closer; a lenient
// stream then accepts whatever it was.
int ReadContainerCloser(CMDSStream* stream, const char* key)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    const std::string_view token = reader->ReadTokenView();
    if (!stream->IsStrictReading())
        return MDS_OK;
    return IsCloser(token, NameOf(key)) ? MDS_OK : MDS_NAME_MISMATCH;
}

void WriteContainerHead(MDSOutStream& writer, const char* key, const char* word, size_t count)
{
    writer.WriteWord(Text(key));
    writer.WriteWord(word);
    writer.WriteInt(int(count));
    writer.NewLine();
}

// The quoted form is what SaveValueArray asks for. The key must be the one given to the head,
// since a strict load rebuilds the expected text from its own key.
void WriteContainerCloser(MDSOutStream& writer, const char* key, bool quoted)
{
    std::string closer = std::string("END_OF_") + Text(key);
    if (quoted)
        writer.WriteString(closer.c_str());
    else
        writer.WriteWord(closer.c_str());
    writer.NewLine();
}

int ReadSlotHead(CMDSStream* stream, bool& set)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    if (!TokenIs(reader->ReadTokenView(), Literal("PTR")))
        return MDS_ELEMENT_FAILED;
    int value = 0;
    if (ReadIntValue(stream, *reader, value) != MDS_OK)
        return MDS_ELEMENT_FAILED;
    // Any number other than 1, such as 0 or 2, means an unset slot and is not an error.
    set = value == 1;
    return MDS_OK;
}

void WriteSlotHead(MDSOutStream& writer, bool set)
{
    writer.WriteWord("PTR");
    writer.WriteInt(set ? 1 : 0);
    writer.NewLine();
}

// The token is handed on as a C string without its length, so this depends on the reader keeping a
// terminating null right after the token. The float and bool versions depend on it too.
int ReadStrictIntValue(Loader& reader, int& value)
{
    return ParseWholeInt(reader.ReadTokenView().data(), value) ? MDS_OK : MDS_TYPE_MISMATCH;
}

int ReadStrictFloatValue(Loader& reader, float& value)
{
    return ParseWholeFloat(reader.ReadTokenView().data(), value) ? MDS_OK : MDS_TYPE_MISMATCH;
}

// Only these exact upper-case words count: "true" and "1" are a type mismatch.
int ReadStrictBoolValue(Loader& reader, bool& value)
{
    const char* token = reader.ReadTokenView().data();
    if (std::strcmp(token, "TRUE") == 0)
        value = true;
    else if (std::strcmp(token, "FALSE") == 0)
        value = false;
    else
        return MDS_TYPE_MISMATCH;
    return MDS_OK;
}

// The caller owns the returned stream and must hand it to CloseRecordFile, whatever the record's
// LoadSave returned.
CMDSStream* OpenRecordFile(olk::CVirtualFileSystem* fs, const olk::CAString& name, bool writing,
                           int mask)
{
    auto* stream = new CMDSStream(fs, name, writing);
    if ((writing && !stream->Writer()) || (!writing && !stream->Reader())) {
        delete stream;   // the stream reported the file it could not open
        return nullptr;
    }
    // Strict only for a load whose mask is exactly lsmState. A mask of 3, template and state
    // together, reads leniently.
    stream->SetStrictReading(!writing && mask == lsmState);
    return stream;
}

// Everything taken from the stream, the file name, the last token and the write status, is used
// before the delete, as the reader and writer are reached through it.
int CloseRecordFile(CMDSStream* stream, int result)
{
    if (Loader* reader = stream->Reader(); reader && result != MDS_OK) {
        // The token buffer still holds the token that did not match.
        const char* last = reader->TokenBuffer();
        OLK_REPORT("Record file \"%s\": load failed with %d at \"%.64s\"\n", reader->FileName(),
                   result, last ? last : "");
    }
    // A write failure replaces only a success; an error code already returned by the record is
    // kept.
    if (MDSOutStream* writer = stream->Writer(); writer && writer->WriteFailed() && result == 0)
        result = MDS_NO_DIRECTION;
    delete stream;
    return result;
}

}   // namespace mdsrec

// ---- plain fields ---------------------------------------------------------------------------

namespace {

// A null value still consumes the field, which keeps the reader in step with the lines that
// follow.
int LoadFloat(CMDSStream* stream, Name key, float* value)
{
    Loader* reader = nullptr;
    int result = ReadHead(stream, key, Literal("FLT"), reader);
    if (result != MDS_OK)
        return result;
    float read = 0.0f;
    if ((result = mdsrec::ReadFloatValue(stream, *reader, read)) != MDS_OK)
        return result;
    if (value)
        *value = read;
    return MDS_OK;
}

}   // namespace

int LoadFloatField(int, CMDSStream* stream, const char* key, float* value)
{
    return LoadFloat(stream, NameOf(key), value);
}

// A null value writes 0, so the line keeps its full shape and can be loaded again.
int SaveFloatField(int, CMDSStream* stream, const char* key, float* value)
{
    MDSOutStream* writer = WriteHead(stream, Text(key), "FLT");
    if (!writer)
        return MDS_NO_DIRECTION;
    writer->WriteFloat(value ? *value : 0.0f);
    writer->NewLine();
    return MDS_OK;
}

namespace mdsrec {

// Load wins if both bits are set; the open and close bits play no part here. Saving passes on
// key.text alone, so that text must end with a null at key.length.
int FloatField(int flags, CMDSStream* stream, Name key, float* value)
{
    if (flags & lsLoad)
        return LoadFloat(stream, key, value);
    if (flags & lsSave)
        return SaveFloatField(flags, stream, key.text, value);
    return MDS_NO_DIRECTION;
}

}   // namespace mdsrec

int LoadSimpleTypeField(int, CMDSStream* stream, const char* key, int* value)
{
    Loader* reader = nullptr;
    int result = ReadHead(stream, NameOf(key), Literal("ERROR_SIMPLE_TYPE"), reader);
    if (result != MDS_OK)
        return result;
    int read = 0;
    if ((result = mdsrec::ReadIntValue(stream, *reader, read)) != MDS_OK)
        return result;
    if (value)
        *value = read;
    return MDS_OK;
}

int SaveSimpleTypeField(int, CMDSStream* stream, const char* key, int* value)
{
    MDSOutStream* writer = WriteHead(stream, Text(key), "ERROR_SIMPLE_TYPE");
    if (!writer)
        return MDS_NO_DIRECTION;
    writer->WriteInt(value ? *value : 0);
    writer->NewLine();
    return MDS_OK;
}

int LoadSaveSimpleTypeField(int flags, CMDSStream* stream, const char* key, int* value)
{
    if (flags & lsLoad)
        return LoadSimpleTypeField(flags, stream, key, value);
    if (flags & lsSave)
        return SaveSimpleTypeField(flags, stream, key, value);
    return MDS_NO_DIRECTION;
}

// The token is taken as it is, whether or not the stream reads strictly: there is no number to
// check.
int LoadSimpleTypeStringField(int, CMDSStream* stream, const char* key, olk::CAString* value)
{
    Loader* reader = nullptr;
    int result = ReadHead(stream, NameOf(key), Literal("ERROR_SIMPLE_TYPE"), reader);
    if (result != MDS_OK)
        return result;
    const char* token = reader->ReadTokenView().data();
    if (value)
        *value = token;
    return MDS_OK;
}

int SaveSimpleTypeStringField(int, CMDSStream* stream, const char* key, olk::CAString* value)
{
    MDSOutStream* writer = WriteHead(stream, Text(key), "ERROR_SIMPLE_TYPE");
    if (!writer)
        return MDS_NO_DIRECTION;
    writer->WriteString(value ? value->c_str() : "");
    writer->NewLine();
    return MDS_OK;
}

// With no type tag, the key alone identifies the line. The three floats are gathered aside, so a
// failure at the second or third leaves xyz unchanged.
int LoadVector3Field(int, CMDSStream* stream, const char* key, float* xyz)
{
    Loader* reader = mdsrec::ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    if (!TokenIs(reader->ReadTokenView(), NameOf(key)))
        return MDS_NAME_MISMATCH;
    float read[3] = {};
    for (float& value : read)
        if (int result = mdsrec::ReadFloatValue(stream, *reader, value); result != MDS_OK)
            return result;
    if (xyz)
        std::memcpy(xyz, read, sizeof read);
    return MDS_OK;
}

int SaveVector3Field(int, CMDSStream* stream, const char* key, const float* xyz)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    const float zero[3] = {};
    writer->WriteWord(Text(key));
    writer->WriteFloats(xyz ? xyz : zero, 3);
    writer->NewLine();
    return MDS_OK;
}

int LoadVector4Field(int, CMDSStream* stream, const char* key, float* xyzw)
{
    Loader* reader = mdsrec::ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    const Name name = NameOf(key);
    // The key token is read even when no key is given: it is then dropped unseen.
    if (const std::string_view token = reader->ReadTokenView(); name.length && !TokenIs(token, name))
        return MDS_NAME_MISMATCH;
    float read[4] = {};
    for (float& value : read)
        if (int result = mdsrec::ReadFloatValue(stream, *reader, value); result != MDS_OK)
            return result;
    if (xyzw)
        std::memcpy(xyzw, read, sizeof read);
    return MDS_OK;
}

int SaveVector4Field(int, CMDSStream* stream, const char* key, const float* xyzw)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    const float zero[4] = {};
    if (Text(key)[0])
        writer->WriteWord(key);
    writer->WriteFloats(xyzw ? xyzw : zero, 4);
    writer->NewLine();
    return MDS_OK;
}

int LoadSaveVector4Field(int flags, CMDSStream* stream, const char* key, float* xyzw)
{
    if (flags & lsLoad)
        return LoadVector4Field(flags, stream, key, xyzw);
    if (flags & lsSave)
        return SaveVector4Field(flags, stream, key, xyzw);
    return MDS_NO_DIRECTION;
}

// ---- fixed-count arrays ---------------------------------------------------------------------

int LoadFixedIntArrayField(int, CMDSStream* stream, const char* key, int* values, int, int n)
{
    if (int result = mdsrec::ReadFixedArrayHead(stream, key, n); result != MDS_OK)
        return result;
    // No null check is needed: ReadFixedArrayHead has already failed if the stream has no reader.
    Loader* reader = mdsrec::ReaderOf(stream);
    // Read aside first: a value that fails leaves the array as it was.
    std::vector<int> read(size_t(std::max(n, 0)));
    for (int& value : read)
        if (int result = mdsrec::ReadIntValue(stream, *reader, value); result != MDS_OK)
            return result;
    if (values && !read.empty())
        std::memcpy(values, read.data(), read.size() * sizeof(int));
    return MDS_OK;
}

// Three values 5, 0 and 7 under a key K give the single line "K 3 ARRAY 5 0 7". Null values write
// n zeros, so the count still matches what follows.
int SaveFixedIntArrayField(int, CMDSStream* stream, const char* key, const int* values, int, int n)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteFixedArrayHead(*writer, key, n);
    for (int i = 0; i < n; ++i)
        writer->WriteInt(values ? values[i] : 0);
    writer->NewLine();
    return MDS_OK;
}

int LoadSaveFixedIntArrayField(int flags, CMDSStream* stream, const char* key, int* values,
                               int mask, int n)
{
    if (flags & lsLoad)
        return LoadFixedIntArrayField(flags, stream, key, values, mask, n);
    if (flags & lsSave)
        return SaveFixedIntArrayField(flags, stream, key, values, mask, n);
    return MDS_NO_DIRECTION;
}

int LoadWideStringField(int, CMDSStream* stream, const char* key, olk::CWString* value)
{
    Loader* reader = nullptr;
    int result = ReadHead(stream, NameOf(key), Literal("WSTR"), reader);
    if (result != MDS_OK)
        return result;
    const char* token = reader->ReadTokenView().data();
    // Checked before decoding, since DecodeText gives no result that is looked at here.
    if (stream->IsStrictReading() && !mdsrec::IsWideBase64(token))
        return MDS_TYPE_MISMATCH;
    olk::CLocString scratch;
    scratch.encoded = token;
    scratch.DecodeText();
    if (value)
        *value = scratch.text;
    return MDS_OK;
}

int SaveWideStringField(int, CMDSStream* stream, const char* key, olk::CWString* value)
{
    MDSOutStream* writer = WriteHead(stream, Text(key), "WSTR");
    if (!writer)
        return MDS_NO_DIRECTION;
    olk::CLocString scratch;
    if (value)
        scratch.text = *value;
    scratch.EncodeText();
    writer->WriteString(scratch.encoded.c_str());
    writer->NewLine();
    return MDS_OK;
}

// ---- value arrays ---------------------------------------------------------------------------

int LoadFloatArrayField(int, CMDSStream* stream, const char* key, std::vector<float>& values,
                        bool clear)
{
    // The empty name makes ReadFieldHead skip the key comparison, so each element starts directly
    // at its "FLT" tag.
    return LoadValueArray(stream, key, values, clear, [&](float& element) {
        return LoadFloat(stream, Name{"", 0}, &element);
    });
}

int SaveFloatArrayField(int flags, CMDSStream* stream, const char* key,
                        const std::vector<float>& values)
{
    return SaveValueArray(stream, key, values, [&](float& element) {
        return SaveFloatField(flags, stream, "", &element);
    });
}

int LoadStringArrayField(int flags, CMDSStream* stream, const char* key,
                         std::vector<olk::CAString>& values, bool clear)
{
    // Elements go through the ordinary string field with an empty key. Without clear, existing
    // strings are overwritten from the front, and those past the count stay.
    return LoadValueArray(stream, key, values, clear, [&](olk::CAString& element) {
        return ReadStringField(flags, stream, "", &element);
    });
}

int SaveStringArrayField(int flags, CMDSStream* stream, const char* key,
                         const std::vector<olk::CAString>& values)
{
    return SaveValueArray(stream, key, values, [&](olk::CAString& element) {
        return WriteStringField(flags, stream, "", &element);
    });
}
