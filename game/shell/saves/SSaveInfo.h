#pragma once

// The description of one save game: its name (shown and compared as the wide text, stored as the
// base64 of that text), the real and the game time it was written at, its file name and number and
// its kind, and the fingerprint of the configuration tables it was written with. Stored as the keyword block SAVE_INFO: the whole archive part "info" of a save and the
// element of the save list "savenfo.txt". Both come from the player's folder, outside the shipped
// data: a bad block is reported inside the caller's report scope and fails the read. Main thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

class Loader;
class MDSOutStream;
namespace olk { class CVirtualFileSystem; }

struct SSaveInfo
{
    // The block, indented 2 more columns inside; the name's base64 part as it stands.
    void Write(MDSOutStream& out) const;
    // One block: keywords in any order, a missing one leaves its member as it was; then the wide
    // name from its base64 part. 0, or -1 after a report: no SAVE_INFO first ("invalid header in
    // save info file"), or a token that is no keyword of the block ("%s: invalid key in save info
    // file"), the end of the input included, or a CONFIG_MD5 that is not 32 hex digits ("CONFIG_MD5:
    // invalid fingerprint in save info file").
    int Read(Loader& loader);
    // The part "info" of an open save archive, read inside the report scope; -1 when it cannot be
    // opened ("can't open save info file") or does not read.
    int ReadFromArchive(olk::CVirtualFileSystem* archive);

    olk::CLocString name;
    int realTime = 0;        // seconds of the C library's clock
    int gameTime = 0;        // the strategic clock's value
    olk::CAString fileName;
    int fileNumber = 0;      // 0: none
    int saveType = 0;        // 0 strategic, 1 tactical
    // CGameConfigDB::TablesFingerprint of the game that wrote the save; empty (and not written)
    // for none, as in saves written before the key existed.
    olk::CAString tablesFingerprint;
    int sortKind = 3;        // not stored
    bool found = true;       // not stored
};
