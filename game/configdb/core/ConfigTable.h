#pragma once

// The holder of one configuration table: its rows by value in file order (a row's position is the
// index that links and lookups use) and the stream of the load or save in progress.
//
// A table file holds one record named after the table, holding one list "ListOf" + table name of
// rows "Sub" + table name:
//
//     Race RECORD
//       ListOfRace ARRAY 2
//         SubRace RECORD
//           id INT 1
//           ...
//         END_OF_SubRace
//         ...
//       END_OF_ListOfRace
//     END_OF_Race
//
// The row type names its table (TABLE_NAME, LIST_NAME) and reads and writes itself with
// int LoadSave(int flags, CMDSStream*, const char* fieldName, int passMask). A table whose rows
// need completing as a whole gives its row type a static OnTableLoaded(std::vector<Row>&, int
// passMask), run after a list read without error.
//
// Results are the record codes of MDSRecords.h: 0; -1 neither load nor save; -2 the table's name,
// its list's name or its closing token differs; -3 "RECORD" missing; -4 "ARRAY" missing; -5 a row
// failed. A failed load keeps the rows read before the failing one and drops that one. Main thread.

#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSRecords.h"

#include <vector>

class CMDSStream;
namespace olk { class CVirtualFileSystem; }

// Opens the file, reads the table with the flags 13 and logs the reason of a failure; the code
// of the read, or -1 when the file cannot be opened (reported: the program's own data).
int LoadConfigTableFile(olk::CVirtualFileSystem* fs, const char* fileName, const char* tableName,
                        int (*load)(void* table, CMDSStream* stream, int passMask), void* table,
                        int passMask);

template <class Row>
class CConfigTable
{
public:
    using RowType = Row;

    // fieldName: the name the table stands under in a parent record; table files have none.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // Reads one table file from the file system (null: the global archive).
    int LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask);

    std::vector<Row>& Records() { return m_records; }
    const std::vector<Row>& Records() const { return m_records; }
    int Count() const { return int(m_records.size()); }
    CMDSStream* StreamInProgress() const { return m_stream; }   // null while no LoadSave runs

private:
    CMDSStream* m_stream = nullptr;
    std::vector<Row> m_records;
};

template <class Row>
int CConfigTable<Row>::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & 1))
        return MDS_OK;   // saved state only: tables hold none
    // The stream is kept only while the operation runs: after a failure it is not kept either, so
    // that the holder never points to a stream its caller has destroyed.
    struct InProgress
    {
        CMDSStream*& kept;
        ~InProgress() { kept = nullptr; }
    } inProgress{m_stream};
    m_stream = stream;
    if (flags & MDS_OPEN) {
        int result = BeginRecord(flags, stream, Row::TABLE_NAME, fieldName);
        if (result != MDS_OK)
            return result;
    }
    int result = MDS_NO_DIRECTION;
    if (flags & MDS_LOAD)
        result = LoadRecordArrayField(flags, stream, Row::LIST_NAME, m_records, passMask, true);
    else if (flags & MDS_SAVE)
        result = SaveRecordArrayField(flags, stream, Row::LIST_NAME, m_records, passMask);
    if (result != MDS_OK)
        return result;
    if constexpr (requires(std::vector<Row>& rows) { Row::OnTableLoaded(rows, passMask); }) {
        if (flags & MDS_LOAD)
            Row::OnTableLoaded(m_records, passMask);
    }
    if (flags & MDS_CLOSE)
        return EndRecord(flags, stream, Row::TABLE_NAME);
    return MDS_OK;
}

template <class Row>
int CConfigTable<Row>::LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask)
{
    auto load = [](void* table, CMDSStream* stream, int mask) {
        return static_cast<CConfigTable*>(table)->LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, stream, "", mask);
    };
    return LoadConfigTableFile(fs, fileName, Row::TABLE_NAME, load, this, passMask);
}
