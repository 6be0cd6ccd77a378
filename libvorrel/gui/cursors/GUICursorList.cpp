/*
 * Reads and writes the cursor list as nested records, with one SerializeSubCursor for both
 * directions so that the field order cannot differ between them. LoadCursorList opens a stream and
 * runs the outer record, which leads through the array functions to the elements. Each level stops
 * at the first error and passes a code up. Loading collects into temporary vectors, so
 * LoadCursorList hands over a complete list or nothing.
 */
#include "libvorrel/gui/cursors/GUICursorList.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <string>

namespace {

// Turns a null token into an empty string, so that callers can compare it without a null check.
const char* NextToken(Loader& reader)
{
    const char* token = reader.ReadToken();
    return token ? token : "";
}

} // namespace

int SerializeSubCursor(int flags, CMDSStream* stream, SubCursor& entry)
{
    int result = BeginRecord(flags, stream, "SubCursor", "");
    if (result == MDS_OK)
        result = SerializeIntField(flags, stream, "id", &entry.id);
    if (result == MDS_OK)
        result = SerializeStringField(flags, stream, "name", &entry.name);
    if (result == MDS_OK)
        result = SerializeStringField(flags, stream, "context", &entry.context);
    if (result == MDS_OK)
        result = SerializeStringField(flags, stream, "file", &entry.file);
    if (result == MDS_OK)
        result = EndRecord(flags, stream, "SubCursor");
    return result;
}

int ReadSubCursorArray(int flags, CMDSStream* stream, const char* name, std::vector<SubCursor>& entries,
                       bool clear)
{
    name = name ? name : "";
    Loader* reader = stream ? stream->Reader() : nullptr;
    if (!reader)
        return MDS_NO_DIRECTION;
    if (std::strcmp(NextToken(*reader), name) != 0)
        return MDS_NAME_MISMATCH;
    if (std::strcmp(NextToken(*reader), "ARRAY") != 0)
        return MDS_NO_ARRAY;
    // The remaining length is asked for after the count has been read: with 100 bytes left, at
    // most 25 elements are accepted.
    const int count = reader->ReadInt();
    // An element takes far more than four bytes: a count beyond that is a lie, found before any work.
    if (count < 0 || count > reader->Remaining() / 4)
        return MDS_ELEMENT_FAILED;
    std::vector<SubCursor> read;
    // The direction is forced whatever the caller's flags say, because this function has already
    // committed itself to the reader.
    const int loadFlags = (flags | MDS_LOAD) & ~MDS_SAVE;
    for (int k = 0; k < count; ++k) {
        SubCursor entry;
        if (SerializeSubCursor(loadFlags, stream, entry) != MDS_OK)
            return MDS_ELEMENT_FAILED;
        read.push_back(std::move(entry));
    }
    // The closer is compared before entries is touched, so a wrong one still leaves the caller's
    // vector as it was.
    const std::string closer = std::string("END_OF_") + name;
    if (closer != NextToken(*reader))
        return MDS_NAME_MISMATCH;
    if (clear)
        entries.clear();
    // Without clear, elements are replaced by position: three read into a vector of five overwrite
    // the first three and keep the last two.
    for (size_t k = 0; k < read.size(); ++k) {
        if (k < entries.size())
            entries[k] = read[k];
        else
            entries.push_back(read[k]);
    }
    return MDS_OK;
}

int WriteSubCursorArray(int flags, CMDSStream* stream, const char* name, const std::vector<SubCursor>& entries)
{
    name = name ? name : "";
    MDSOutStream* writer = stream ? stream->Writer() : nullptr;
    if (!writer)
        return MDS_NO_DIRECTION;
    writer->WriteWord(name);
    writer->WriteWord("ARRAY");
    writer->WriteInt(static_cast<int>(entries.size()));
    writer->NewLine();
    const int saveFlags = (flags | MDS_SAVE) & ~MDS_LOAD;
    for (const SubCursor& entry : entries) {
        // SerializeSubCursor takes a non-const reference because it also loads, so a const entry
        // has to be copied for saving.
        SubCursor copy = entry;
        const int result = SerializeSubCursor(saveFlags, stream, copy);
        if (result != MDS_OK)
            return result;
    }
    const std::string closer = std::string("END_OF_") + name;
    writer->WriteWord(closer.c_str());
    writer->NewLine();
    return MDS_OK;
}

int SerializeCursorList(int flags, CMDSStream* stream, std::vector<SubCursor>& entries)
{
    int result = BeginRecord(flags, stream, "Cursor", "");
    if (result == MDS_OK)
        result = (flags & MDS_LOAD) ? ReadSubCursorArray(flags, stream, "ListOfCursor", entries, true)
                                    : WriteSubCursorArray(flags, stream, "ListOfCursor", entries);
    if (result == MDS_OK)
        result = EndRecord(flags, stream, "Cursor");
    return result;
}

int LoadCursorList(olk::CVirtualFileSystem* fs, const char* fileName, std::vector<SubCursor>& entries)
{
    olk::CAssertReturnScope returning;
    olk::CAString path;
    path = fileName ? fileName : "";
    CMDSStream stream(fs, path, false);
    if (!stream.Reader())
        return -1;   // reported by the stream
    // The separate vector keeps entries unchanged even when the array loads but the end of the
    // record around it fails.
    std::vector<SubCursor> read;
    const int result = SerializeCursorList(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, read);
    if (result != MDS_OK) {
        OLK_REPORT("%s: not a cursor list (record error %d)\n", path.c_str(), result);
        return -1;
    }
    entries.swap(read);
    return 0;
}
