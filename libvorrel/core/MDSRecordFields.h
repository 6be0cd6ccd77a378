#pragma once

// The field forms and container helpers that the game's save records add to the named records of
// MDSRecords.h: FLT, ERROR_SIMPLE_TYPE, WSTR and the untagged three-float field, value arrays of
// floats and strings, and the pieces (heads, counts, closers) that the generic record, pointer and
// slot containers of MDSRecordContainers.h are built from. LoadRecordFile and SaveRecordFile run a
// root record over a whole file.
//
// Every operation takes the mode flags first and returns 0 or the code of what did not match
// (MDSRecordResult). Game-state loads read strictly (CMDSStream::SetStrictReading): a number must
// be the whole token (else -3) and a container's closing token must be "END_OF_" + key (else -2);
// configuration files keep the lenient reading of the keyword loader. Writers return -1 when the
// stream has no writer or its file could not be created; what reaches the disk is checked once, by
// SaveRecordFile. Main thread.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <string_view>
#include <vector>

namespace olk { class CAString; class CWString; class CVirtualFileSystem; }

// Mode flags of LoadSave and of every field and container operation.
constexpr int lsLoad = MDS_LOAD;
constexpr int lsSave = MDS_SAVE;
constexpr int lsOpen = MDS_OPEN;
constexpr int lsClose = MDS_CLOSE;

// Content mask of LoadSave: what configuration files hold, what save games hold.
constexpr int lsmTemplate = 1;
constexpr int lsmState = 2;

// ---- plain fields -----------------------------------------------------------------------------

int LoadFloatField(int flags, CMDSStream* stream, const char* key, float* value);
int SaveFloatField(int flags, CMDSStream* stream, const char* key, float* value);   // "%.7g"
namespace mdsrec {
int FloatField(int flags, CMDSStream* stream, Name key, float* value);   // load or save by flags
}
[[gnu::always_inline]] inline int LoadSaveFloatField(int flags, CMDSStream* stream,
                                                     const char* key, float* value)
{
    return mdsrec::FloatField(flags, stream, mdsrec::NameOf(key), value);
}

// A value whose type has no tag of its own (enumerations, game times), held as an int32.
int LoadSimpleTypeField(int flags, CMDSStream* stream, const char* key, int* value);
int SaveSimpleTypeField(int flags, CMDSStream* stream, const char* key, int* value);
int LoadSaveSimpleTypeField(int flags, CMDSStream* stream, const char* key, int* value);
int LoadSimpleTypeStringField(int flags, CMDSStream* stream, const char* key, olk::CAString* value);
int SaveSimpleTypeStringField(int flags, CMDSStream* stream, const char* key, olk::CAString* value);

// Key and three floats, no tag; the key is always present.
int LoadVector3Field(int flags, CMDSStream* stream, const char* key, float* xyz);
int SaveVector3Field(int flags, CMDSStream* stream, const char* key, const float* xyz);

// Key and four floats (a colour, a rotation), no tag. Save writes the key only when it is not
// empty; load always reads a key token and compares it only when the key is not empty.
int LoadVector4Field(int flags, CMDSStream* stream, const char* key, float* xyzw);
int SaveVector4Field(int flags, CMDSStream* stream, const char* key, const float* xyzw);
int LoadSaveVector4Field(int flags, CMDSStream* stream, const char* key, float* xyzw);

// The base64 text of the UTF-16LE units, quoted. Text that is not base64 (or whose bytes do not
// make whole UTF-16 units) fails a strict load with -3; a lenient load decodes what it can.
int LoadWideStringField(int flags, CMDSStream* stream, const char* key, olk::CWString* value);
int SaveWideStringField(int flags, CMDSStream* stream, const char* key, olk::CWString* value);

// ---- value arrays -----------------------------------------------------------------------------

int LoadFloatArrayField(int flags, CMDSStream* stream, const char* key, std::vector<float>& values,
                        bool clear);
int SaveFloatArrayField(int flags, CMDSStream* stream, const char* key,
                        const std::vector<float>& values);
int LoadStringArrayField(int flags, CMDSStream* stream, const char* key,
                         std::vector<olk::CAString>& values, bool clear);
int SaveStringArrayField(int flags, CMDSStream* stream, const char* key,
                         const std::vector<olk::CAString>& values);

// ---- fixed-count arrays ----------------------------------------------------------------------

// n integers whose count the program fixes: the key, n and "ARRAY", then the n values on the same
// line without tags; no closing token. A load checks the key (-2), the count against n (-9, before
// anything is read into the array), "ARRAY" (-4) and the values (a strict stream: whole numbers,
// else -3); the array is changed only when every value was read. The mask is not used.
int LoadFixedIntArrayField(int flags, CMDSStream* stream, const char* key, int* values, int mask,
                           int n);
int SaveFixedIntArrayField(int flags, CMDSStream* stream, const char* key, const int* values,
                           int mask, int n);
int LoadSaveFixedIntArrayField(int flags, CMDSStream* stream, const char* key, int* values,
                               int mask, int n);

// ---- pieces of the containers -------------------------------------------------------------------

namespace mdsrec {

inline Loader* ReaderOf(CMDSStream* stream)   // null without a reader
{
    return stream ? stream->Reader() : nullptr;
}

inline MDSOutStream* WriterOf(CMDSStream* stream)   // null without a usable writer
{
    return stream ? stream->Writer() : nullptr;
}

// The head of a field line: the name when there is one (else -2) and the type keyword (else -3).
inline int ReadFieldHead(Loader& reader, Name name, Name typeKeyword)
{
    std::string_view token = reader.ReadTokenView();
    if (name.length) {
        if (!TokenIs(token, name))
            return MDS_NAME_MISMATCH;
        token = reader.ReadTokenView();
    }
    return TokenIs(token, typeKeyword) ? MDS_OK : MDS_TYPE_MISMATCH;
}

// "END_OF_" and the name, compared without building the text.
inline bool IsCloser(std::string_view token, Name name)
{
    return token.size() == 7 + name.length && SameBytes(token.data(), "END_OF_", 7) &&
           SameBytes(token.data() + 7, name.text, name.length);
}

// The key token (-2) and the container word "ARRAY" or "PARRAY" (-4).
int ReadContainerHead(Loader& reader, const char* key, const char* word);
// The element count: -5 when it is negative or more elements than the input left can hold at
// minBytes each; count is set only on success.
int ReadElementCount(CMDSStream* stream, int minBytes, int& count);
// The key (-2), the count, which must be n (-9), and "ARRAY" (-4) of a fixed-count array.
int ReadFixedArrayHead(CMDSStream* stream, const char* key, int n);
void WriteFixedArrayHead(MDSOutStream& writer, const char* key, int n);
// Bytes of input the reader has left (0 when it cannot tell).
int InputLeft(Loader& reader);
// The closing token: compared with "END_OF_" + key (-2) only when the stream reads strictly.
int ReadContainerCloser(CMDSStream* stream, const char* key);
void WriteContainerHead(MDSOutStream& writer, const char* key, const char* word, size_t count);
void WriteContainerCloser(MDSOutStream& writer, const char* key, bool quoted);

// The "PTR" line of a slot: -5 when the token is not "PTR"; set is whether the value is 1.
int ReadSlotHead(CMDSStream* stream, bool& set);
void WriteSlotHead(MDSOutStream& writer, bool set);

// Values of a field line; a strict stream takes only a whole-token number (else -3) and "TRUE"
// or "FALSE" (else -3). value is set only on success.
// The lenient reading is inline: it is the loader's own read.
int ReadStrictIntValue(Loader& reader, int& value);
int ReadStrictFloatValue(Loader& reader, float& value);
int ReadStrictBoolValue(Loader& reader, bool& value);

inline int ReadIntValue(CMDSStream* stream, Loader& reader, int& value)
{
    if (stream && stream->IsStrictReading())
        return ReadStrictIntValue(reader, value);
    value = reader.ReadInt();
    return MDS_OK;
}

inline int ReadFloatValue(CMDSStream* stream, Loader& reader, float& value)
{
    if (stream && stream->IsStrictReading())
        return ReadStrictFloatValue(reader, value);
    value = reader.ReadFloat();
    return MDS_OK;
}

inline int ReadBoolValue(CMDSStream* stream, Loader& reader, bool& value)
{
    if (stream && stream->IsStrictReading())
        return ReadStrictBoolValue(reader, value);
    value = reader.ReadBool();
    return MDS_OK;
}

// Standard base64 with '=' padding whose bytes make whole UTF-16 units (the empty text is).
bool IsWideBase64(const char* text);

// An "ARRAY" container read element by element: the head, the count (minBytes each), then each
// element loaded by loadElement in place over the vector's existing ones and appended past them
// (after clearing the vector when clear is set), then the closing token. A failed element ends the
// read with MDS_ELEMENT_FAILED; the vector keeps what was read before it.
template <class T, class LoadElement>
int LoadArrayElements(CMDSStream* stream, const char* key, int minBytes, std::vector<T>& values,
                      bool clear, LoadElement loadElement)
{
    Loader* reader = ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    int result = ReadContainerHead(*reader, key, "ARRAY");
    if (result != MDS_OK)
        return result;
    int count = 0;
    if ((result = ReadElementCount(stream, minBytes, count)) != MDS_OK)
        return result;
    if (clear)
        values.clear();
    // The elements get their room at once instead of growing step by step (which moves every
    // element read so far at each step). The room is held to at most four times the input left,
    // so that a count the input cannot back reserves no more than that; past it the vector grows.
    if (size_t(count) > values.size()) {
        size_t room = std::min(size_t(count), size_t(InputLeft(*reader)) * 4 / sizeof(T));
        if (room > values.size())
            values.reserve(room);
    }
    for (int k = 0; k < count; ++k) {
        if (size_t(k) < values.size()) {
            if (loadElement(values[size_t(k)]) != MDS_OK)
                return MDS_ELEMENT_FAILED;
        } else {
            // Read in place at the end: an element is not copied once more to be appended. One
            // that fails is taken off again, as if it had never been appended.
            values.emplace_back();
            if (loadElement(values.back()) != MDS_OK) {
                values.pop_back();
                return MDS_ELEMENT_FAILED;
            }
        }
    }
    return ReadContainerCloser(stream, key);
}

// Bytes that the smallest element of each container takes in the text form.
// A record masked out by the content mask writes nothing, yet still counts as an element: a
// record array can only require one byte of input for each.
constexpr int MIN_RECORD_BYTES = 1;
constexpr int MIN_SLOT_BYTES = 5;       // "PTR 0"
constexpr int MIN_VALUE_BYTES = 4;      // "INT 0"

}   // namespace mdsrec

// ---- whole files ------------------------------------------------------------------------------

// Reads one root record from a file with the flags 13 and the content mask; a game-state load
// (mask exactly lsmState) reads strictly. -1 when the file cannot be opened, else LoadSave's
// result. root needs int LoadSave(int, CMDSStream*, const char*, int).
template <class Root>
int LoadRecordFile(olk::CVirtualFileSystem* fs, const olk::CAString& name, Root& root, int mask);

// Writes one root record into a new text file with the flags 14; -1 when the file cannot be
// created or a write fails, else LoadSave's result.
template <class Root>
int SaveRecordFile(olk::CVirtualFileSystem* fs, const olk::CAString& name, Root& root, int mask);

namespace mdsrec {
CMDSStream* OpenRecordFile(olk::CVirtualFileSystem* fs, const olk::CAString& name, bool writing,
                           int mask);   // null when it cannot be opened (logged)
// Deletes the stream; a failed load is logged with the file name and its code, a failed write
// gives -1.
int CloseRecordFile(CMDSStream* stream, int result);
}

template <class Root>
int LoadRecordFile(olk::CVirtualFileSystem* fs, const olk::CAString& name, Root& root, int mask)
{
    CMDSStream* stream = mdsrec::OpenRecordFile(fs, name, false, mask);
    if (!stream)
        return MDS_NO_DIRECTION;
    int result = root.LoadSave(lsLoad | lsOpen | lsClose, stream, "", mask);
    return mdsrec::CloseRecordFile(stream, result);
}

template <class Root>
int SaveRecordFile(olk::CVirtualFileSystem* fs, const olk::CAString& name, Root& root, int mask)
{
    CMDSStream* stream = mdsrec::OpenRecordFile(fs, name, true, mask);
    if (!stream)
        return MDS_NO_DIRECTION;
    int result = root.LoadSave(lsSave | lsOpen | lsClose, stream, "", mask);
    return mdsrec::CloseRecordFile(stream, result);
}
