#pragma once

// The two configuration tables whose rows are objects of the item subsystem: the Equipment table
// (item definitions, record "Equipment", list "ListOfEquipment") and the Inventory table (inventory
// templates, record "InventoryTemplateList", list "ListOfInventory"). Same shape and load as every
// other table holder (ConfigTable.h): the rows by value in file order and the stream of the load in
// progress. Main thread.

#include "game/items/CInventory.h"
#include "game/items/Equipment.h"

#include <memory>
#include <vector>

class CMDSStream;
namespace olk { class CVirtualFileSystem; }

// One row of a list built over the Equipment table: the record, its building index
// (Equipment::factoryIndex) and a value the caller chose (the manufacture screen sorts by it).
struct CEquipmentEntry
{
    Equipment* equipment = nullptr;
    int buildingIndex = -1;
    int value = 0;
};

class CEquipmentTable
{
public:
    static constexpr const char* TABLE_NAME = "Equipment";

    CEquipmentTable() = default;
    CEquipmentTable(const CEquipmentTable&) = delete;
    CEquipmentTable& operator=(const CEquipmentTable&) = delete;
    // Frees every row's parts and model references, then the rows.
    virtual ~CEquipmentTable();

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    int LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask);

    // Unchecked: callers pass an index below Count(), from the table's own lookups.
    Equipment& GetAt(int index) { return m_records[size_t(index)]; }
    const Equipment& GetAt(int index) const { return m_records[size_t(index)]; }
    // The first row whose name equals the text byte for byte (null reads as empty), or -1.
    int FindByName(const char* name) const;
    // Appends one entry per record, in table order, each with the given value; the entries
    // already there stay.
    void CollectEntries(std::vector<CEquipmentEntry>& entries, int value);

    std::vector<Equipment>& Records() { return m_records; }
    const std::vector<Equipment>& Records() const { return m_records; }
    int Count() const { return int(m_records.size()); }
    CMDSStream* StreamInProgress() const { return m_stream; }

private:
    CMDSStream* m_stream = nullptr;
    std::vector<Equipment> m_records;
};

class CInventoryTable
{
public:
    static constexpr const char* TABLE_NAME = "InventoryTemplateList";
    static constexpr const char* LIST_NAME = "ListOfInventory";

    CInventoryTable() = default;
    CInventoryTable(const CInventoryTable&) = delete;
    CInventoryTable& operator=(const CInventoryTable&) = delete;
    virtual ~CInventoryTable() = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    int LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask);

    // The first template of the inventory kind, or null.
    const CInventory* FindById(int kind) const;
    // A new inventory copied from the first template of the kind, owned by the caller; null
    // when no template has the kind.
    std::unique_ptr<CInventory> CreateInventory(int kind) const;

    std::vector<CInventory>& Records() { return m_records; }
    const std::vector<CInventory>& Records() const { return m_records; }
    int Count() const { return int(m_records.size()); }
    CMDSStream* StreamInProgress() const { return m_stream; }

private:
    CMDSStream* m_stream = nullptr;
    std::vector<CInventory> m_records;
};
