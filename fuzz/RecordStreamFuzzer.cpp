// Named records on a structured stream, as a saved game is read: the stream opens a file of the
// global archive in any of its forms, and a record routine reads fields of every kind, a nested
// record and an array; inside the returning scope, as the program reads saves.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <vector>

// One pair of routines both writes the seeds and reads the input, with the flags choosing the
// direction. SerializeSquad opens its record, handles the fields in a fixed order, hands the
// nested position to SerializePosition and closes the record. The first result other than MDS_OK
// stops the chain and is returned. The order of the calls is the order in the file, so it must
// stay the same for both directions.
FUZZ_HARNESS_START()

namespace {

struct Position
{
    int x = 3;
    int y = -7;
};

struct Squad
{
    // The quotes inside the name make the writer and the reader deal with quotes within a quoted
    // string.
    Squad() { name = "Alpha \"one\""; }
    int id = 42;
    olk::CAString name;
    bool active = true;
    std::vector<int> members{1, 2, 3, 5, 8};
    Position position;
};

int SerializePosition(int flags, CMDSStream* stream, const char* field, Position& position)
{
    int result = BeginRecord(flags, stream, "CPosition", field);
    if (result == MDS_OK)
        result = SerializeIntField(flags, stream, "x", &position.x);
    if (result == MDS_OK)
        result = SerializeIntField(flags, stream, "y", &position.y);
    // The closing step is skipped after a failure, so a broken nested record also ends the squad
    // that holds it.
    if (result == MDS_OK)
        result = EndRecord(flags, stream, "CPosition");
    return result;
}

int SerializeSquad(int flags, CMDSStream* stream, Squad& squad)
{
    int result = BeginRecord(flags, stream, "CSquad", "squad");
    if (result == MDS_OK)
        result = SerializeIntField(flags, stream, "id", &squad.id);
    if (result == MDS_OK)
        result = SerializeStringField(flags, stream, "name", &squad.name);
    if (result == MDS_OK)
        result = SerializeBoolField(flags, stream, "active", &squad.active);
    if (result == MDS_OK)
        result = (flags & MDS_LOAD) ? ReadIntArrayField(flags, stream, "members", squad.members, true)
                                    : WriteIntArrayField(flags, stream, "members", squad.members);
    if (result == MDS_OK)
        result = SerializePosition(flags, stream, "position", squad.position);
    if (result == MDS_OK)
        result = EndRecord(flags, stream, "CSquad");
    return result;
}

} // namespace

static void WriteSeeds()
{
    olk::CVirtualFileSystem workingDirectory;
    Squad squad;
    {
        MDSTextOutStream text("squad.txt", &workingDirectory);
        CMDSStream stream(&text);
        SerializeSquad(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, squad);
    }
    MDSBinOutStream binary("squad.bin", &workingDirectory);
    CMDSStream stream(&binary);
    SerializeSquad(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, squad);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("squad.sav", data, size);
    olk::CAssertReturnScope returning;
    olk::CAString path;
    path = "squad.sav";
    // The stream opens the file on construction, so the input must already be in the archive.
    CMDSStream stream(fuzzsupport::GlobalArchive(), path, false);
    Squad squad;
    SerializeSquad(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, squad);
    return 0;
}
