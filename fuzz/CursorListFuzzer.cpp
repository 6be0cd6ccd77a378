// The cursor list file ("Cursor" record of "SubCursor" entries) from the global archive, in any form
// the record stream reads, as the cursor sets load it; the list read is written again.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "olk/LogFacility.h"

#include <vector>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    std::vector<SubCursor> list(2);
    list[0].id = 1, list[0].name = "Strateg Default", list[0].file = "Share/Cursors/arrow.cur";
    list[1].id = 2, list[1].name = "Strateg Busy", list[1].context = "wait", list[1].file = "Share/Cursors/busy.ani";
    olk::CVirtualFileSystem workingDirectory;
    {
        MDSTextOutStream text("Cursor.txt", &workingDirectory);
        CMDSStream stream(&text);
        SerializeCursorList(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, list);
    }
    MDSBinOutStream binary("Cursor.bin", &workingDirectory);
    CMDSStream stream(&binary);
    SerializeCursorList(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, list);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("Cursor.txt", data, size);
    std::vector<SubCursor> entries;
    if (LoadCursorList(fuzzsupport::GlobalArchive(), "Cursor.txt", entries) == 0) {
        MDSTextOutStream out(false);
        CMDSStream stream(&out);
        SerializeCursorList(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, entries);
    }
    return 0;
}
