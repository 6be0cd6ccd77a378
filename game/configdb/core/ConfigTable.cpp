#include "game/configdb/core/ConfigTable.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

int LoadConfigTableFile(olk::CVirtualFileSystem* fs, const char* fileName, const char* tableName,
                        int (*load)(void* table, CMDSStream* stream, int passMask), void* table,
                        int passMask)
{
    olk::CAString path;
    path = fileName ? fileName : "";
    // A table file missing from the data is the program's own fault: the stream reports it, which
    // ends the program once the log facility exists.
    CMDSStream stream(fs, path, false);
    if (!stream.Reader())
        return MDS_NO_DIRECTION;
    // What the file holds may come from a patch archive: a malformed table is logged and loading
    // goes on with the rows read so far.
    olk::CAssertReturnScope returning;
    const int result = load(table, &stream, passMask);
    if (result != MDS_OK) {
        Loader* reader = stream.Reader();
        OLK_REPORT("%s: table \"%s\" not read (record error %d) at token \"%.64s\", %d bytes before the end\n",
                   path.c_str(), tableName, result, reader->TokenBuffer(), reader->Remaining());
    }
    return result;
}
