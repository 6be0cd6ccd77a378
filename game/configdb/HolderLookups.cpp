/*
 * Answers lookups by scanning the rows from the start, with no index to keep up to date when rows
 * change.
 */
#include "game/configdb/HolderLookups.h"

#include "game/configdb/ConfigLookup.h"
#include "game/configdb/EventRecords.h"
#include "game/configdb/SoundMaterial.h"
#include "game/items/Equipment.h"

int FindEquipmentByName(const std::vector<Equipment>& rows, const char* name)
{
    return FindFirstRow(rows, [name](const Equipment& row) { return row.name == name; });
}

int FindEventWavByName(const std::vector<CEventWavRecord>& rows, const char* name)
{
    return FindFirstRow(rows, [name](const CEventWavRecord& row) { return row.name == name; });
}

// With 3 rows, 0 to 2 are accepted. The pointer leads into the vector and ends when its rows are
// moved or removed.
const CSoundMaterial* GetSoundMaterialAt(const std::vector<CSoundMaterial>& rows, int index)
{
    if (index < 0 || size_t(index) >= rows.size())
        return nullptr;
    return &rows[size_t(index)];
}

int FindSoundMaterialByName(const std::vector<CSoundMaterial>& rows, const char* name)
{
    return FindFirstRow(rows, [name](const CSoundMaterial& row) { return row.name == name; });
}

// Compares the row's materialKind, so the argument is neither a row position nor a separate id
// field.
int FindSoundMaterialById(const std::vector<CSoundMaterial>& rows, int materialKind)
{
    return FindFirstRow(rows, [materialKind](const CSoundMaterial& row) { return row.materialKind == materialKind; });
}
