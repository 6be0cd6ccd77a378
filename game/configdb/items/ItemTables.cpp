/*
 * Reads and writes the item definition and inventory template tables and answers lookups over
 * their rows. LoadFile passes LoadSave to the shared table loader as a callback, and LoadSave
 * publishes the stream in m_stream just for the length of the operation. FindById and
 * CollectEntries hand out pointers into the row vectors, which hold only until the rows are
 * reloaded, moved or destroyed; CreateInventory gives the caller an independent copy instead.
 */
#include "game/configdb/items/ItemTables.h"

#include "game/configdb/core/ConfigLookup.h"
#include "game/configdb/core/ConfigTable.h"
#include "game/configdb/core/RecordForm.h"

namespace {

// Keeps the stream as the operation in progress while it lives.
struct InProgress
{
    // Binds to the table's own m_stream, so the destructor resets it to null on each way out of
    // LoadSave, including the early error returns.
    InProgress(CMDSStream*& kept, CMDSStream* stream) : kept(kept) { kept = stream; }
    ~InProgress() { kept = nullptr; }
    CMDSStream*& kept;
};

}   // namespace

CEquipmentTable::~CEquipmentTable()
{
    // clear() destroys the records, so their parts have to be released while the rows still exist.
    for (Equipment& record : m_records)
        record.ReleaseParts();
    m_records.clear();
}

int CEquipmentTable::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    InProgress inProgress(m_stream, stream);
    return LoadSaveEquipmentList(flags, stream, fieldName, m_records, passMask);
}

int CEquipmentTable::LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask)
{
    // The lambda captures nothing and gets the table back through the void pointer, so the cast
    // must name the same class as the object passed below.
    auto load = [](void* table, CMDSStream* stream, int mask) {
        return static_cast<CEquipmentTable*>(table)->LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, stream, "", mask);
    };
    return LoadConfigTableFile(fs, fileName, TABLE_NAME, load, this, passMask);
}

int CEquipmentTable::FindByName(const char* name) const
{
    return FindFirstRow(m_records, [name](const Equipment& row) { return row.name == name; });
}

void CEquipmentTable::CollectEntries(std::vector<CEquipmentEntry>& entries, int value)
{
    entries.reserve(entries.size() + m_records.size());
    for (Equipment& record : m_records)
        entries.push_back(CEquipmentEntry{&record, record.factoryIndex, value});
}

const CInventory* CInventoryTable::FindById(int kind) const
{
    for (const CInventory& record : m_records) {
        if (record.kind == kind)
            return &record;
    }
    return nullptr;
}

std::unique_ptr<CInventory> CInventoryTable::CreateInventory(int kind) const
{
    const CInventory* record = FindById(kind);
    return record ? std::make_unique<CInventory>(*record) : nullptr;
}

int CInventoryTable::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    InProgress inProgress(m_stream, stream);
    if (flags & MDS_OPEN) {
        const int result = BeginRecord(flags, stream, TABLE_NAME, fieldName);
        if (result != MDS_OK)
            return result;
    }
    // Stays the result when the flags hold neither load nor save; with both set, load wins.
    int result = MDS_NO_DIRECTION;
    // The final true empties m_records first, so a reload replaces the rows instead of adding to
    // them.
    if (flags & MDS_LOAD)
        result = LoadRecordArrayField(flags, stream, LIST_NAME, m_records, passMask, true);
    else if (flags & MDS_SAVE)
        result = SaveRecordArrayField(flags, stream, LIST_NAME, m_records, passMask);
    if (result != MDS_OK)
        return result;
    if (flags & MDS_CLOSE)
        return EndRecord(flags, stream, TABLE_NAME);
    return MDS_OK;
}

int CInventoryTable::LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask)
{
    auto load = [](void* table, CMDSStream* stream, int mask) {
        return static_cast<CInventoryTable*>(table)->LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, stream, "", mask);
    };
    return LoadConfigTableFile(fs, fileName, TABLE_NAME, load, this, passMask);
}
