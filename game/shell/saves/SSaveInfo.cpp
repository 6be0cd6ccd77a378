/*
 * Turns a save's description into a keyword block and back. Write and Read set the same keyword
 * table, so both use one spelling for each key. ReadFromArchive opens the archive part and passes
 * its loader to Read, which fills the record key by key until the end keyword or the first report.
 */
#include "game/shell/saves/SSaveInfo.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <memory>

namespace {

enum
{
    KW_SAVE_INFO = 1,
    KW_END_OF_SAVE_INFO = 2,
    KW_NAME = 3,
    KW_REAL_TIME = 4,
    KW_GAME_TIME = 5,
    KW_FILENAME = 6,
    KW_FILENAME_NUMBER = 7,
    KW_SAVE_TYPE = 8,
    KW_CONFIG_MD5 = 9
};

// 32 hex digits, as CGameConfigDB::TablesFingerprint gives them.
bool IsFingerprint(const char* text)
{
    // The length test inside the loop rejects a 33rd character at once; shorter text, such as 31
    // digits or none, leaves the loop and fails the final comparison.
    size_t length = 0;
    for (; text[length] != 0; ++length) {
        const char c = text[length];
        if (length == 32 || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return length == 32;
}

KeywordTable& SaveInfoKeywords()
{
    static KeywordTable table{{KW_SAVE_INFO, "SAVE_INFO"},       {KW_END_OF_SAVE_INFO, "END_OF_SAVE_INFO"},
                              {KW_NAME, "NAME"},                 {KW_REAL_TIME, "REAL_TIME"},
                              {KW_GAME_TIME, "GAME_TIME"},       {KW_FILENAME, "FILENAME"},
                              {KW_FILENAME_NUMBER, "FILENAME_NUMBER"}, {KW_SAVE_TYPE, "SAVE_TYPE"},
                              {KW_CONFIG_MD5, "CONFIG_MD5"}};
    return table;
}

} // namespace

void SSaveInfo::Write(MDSOutStream& out) const
{
    out.SetKeywordTable(SaveInfoKeywords());
    out.WriteKeywordLine(KW_SAVE_INFO);
    out.IncIndent();
    out.WriteKeywordString(KW_NAME, name.encoded);
    out.WriteKeywordInt(KW_REAL_TIME, realTime);
    out.WriteKeywordInt(KW_GAME_TIME, gameTime);
    out.WriteKeywordString(KW_FILENAME, fileName);
    out.WriteKeywordInt(KW_FILENAME_NUMBER, fileNumber);
    out.WriteKeywordInt(KW_SAVE_TYPE, saveType);
    // Read rejects a fingerprint that is not 32 digits, so writing an empty one would make the
    // whole block unreadable.
    if (!tablesFingerprint.IsEmpty())
        out.WriteKeywordString(KW_CONFIG_MD5, tablesFingerprint);
    out.DecIndent();
    out.WriteKeywordLine(KW_END_OF_SAVE_INFO);
}

int SSaveInfo::Read(Loader& loader)
{
    loader.SetKeywordTable(SaveInfoKeywords());
    if (loader.ReadKeyword() != KW_SAVE_INFO)
        return OLK_REPORT("invalid header in save info file\n");
    // Members are assigned as their keys arrive: a repeated key overwrites the earlier value, and
    // a read that fails midway leaves the record partly filled.
    for (;;) {
        const int keyword = loader.ReadKeyword();
        switch (keyword) {
        case KW_NAME:
            if (const char* token = loader.ReadToken())
                name.encoded = token;
            break;
        case KW_FILENAME:
            if (const char* token = loader.ReadToken())
                fileName = token;
            break;
        case KW_REAL_TIME: realTime = loader.ReadInt(); break;
        case KW_GAME_TIME: gameTime = loader.ReadInt(); break;
        case KW_FILENAME_NUMBER: fileNumber = loader.ReadInt(); break;
        case KW_SAVE_TYPE: saveType = loader.ReadInt(); break;
        case KW_CONFIG_MD5: {
            const char* token = loader.ReadToken();
            if (!token || !IsFingerprint(token))
                return OLK_REPORT("CONFIG_MD5: invalid fingerprint in save info file\n");
            tablesFingerprint = token;
            break;
        }
        case KW_END_OF_SAVE_INFO:
            // Decoding waits for the end keyword because NAME may stand anywhere in the block; a
            // failed read never gets here, so the wide text is not updated.
            name.DecodeText();
            return 0;
        default: {
            const char* token = loader.LastWord();
            return OLK_REPORT("%s: invalid key in save info file\n", token ? token : "");
        }
        }
    }
}

int SSaveInfo::ReadFromArchive(olk::CVirtualFileSystem* archive)
{
    // Declared before the loader so that reports from opening and from parsing both return here as
    // codes.
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(archive, "info"));
    if (!loader)
        return OLK_REPORT("can't open save info file\n");
    return Read(*loader);
}
