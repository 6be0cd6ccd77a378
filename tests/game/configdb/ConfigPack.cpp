/*
 * Builds the files of a configuration pack in memory, writes them into an archive and opens that
 * archive as the global file system. The constructor fills a map of path to bytes from the
 * fixtures, then adds three tables made in code and saved as text. A test changes the map before
 * Open, which writes it out, reads it back and sets g_vfs last. Patch archives have to be in the
 * folder before Open, because the patch mask is applied there.
 */
#include "tests/game/configdb/ConfigPack.h"

#include "game/configdb/items/ItemTables.h"
#include "game/configdb/tables/TutorialList.h"

#include <gtest/gtest.h>

namespace configtest {

namespace {

constexpr int MODE_CREATE = 7;
constexpr int MODE_READ = 65;

std::string EquipmentFile()
{
    CEquipmentTable table;
    // The sample has "Rifle" twice, under ids 1 and 5, and two materials that differ only in case.
    // Rows with a null material get no armour object at all.
    const char* const names[] = {"Rifle", "Vest", "Plate", "Skin", "Rifle"};
    const char* const materials[] = {nullptr, "Metal", "metal", nullptr, nullptr};
    for (int k = 0; k < 5; ++k) {
        Equipment row;
        row.id = k + 1;
        row.name = names[k];
        if (materials[k]) {
            row.armour = std::make_shared<Armours>();
            row.armour->soundMaterialName = materials[k];
        }
        table.Records().push_back(row);
    }
    return TableFile(table);
}

std::string InventoryFile()
{
    CInventoryTable table;
    const char* const kinds[] = {"Mouse", "Human", "Ground"};
    for (const char* kind : kinds) {
        CInventory row;
        row.name = kind;
        row.kind = FindContainerKind(kind);   // a save writes the name of the kind
        CEquipSlot slot;
        slot.name = "Backpack";
        slot.type = FindSlotKind("Backpack");
        slot.grid.resize(2);
        for (SSlotRow& gridRow : slot.grid)
            gridRow.squares.resize(3);
        // Of the 2 by 3 squares only the middle one of the first row is marked; the others keep
        // their default.
        slot.grid[0].squares[1].valid = true;
        row.slots.push_back(slot);
        table.Records().push_back(row);
    }
    return TableFile(table);
}

std::string TutorialFile()
{
    CTutorialList list;
    const char* const names[] = {"Welcome Strat Main", "Tact Deploy hints"};
    for (int k = 0; k < 2; ++k) {
        SubTutorial topic;
        topic.id = k;
        topic.name = names[k];
        topic.situation = "start";
        list.Topics().push_back(topic);
    }
    return SaveText(list, 1, MDS_SAVE | MDS_OPEN | MDS_CLOSE);
}

void WriteFiles(const char* archiveName, const std::map<std::string, std::string>& files)
{
    olk::CFatVirtualFileSystem archive(archiveName, MODE_CREATE, 8192, 1024, 512);
    // A failed ASSERT leaves only this function, not its caller.
    ASSERT_TRUE(archive.IsValid()) << archiveName;
    for (const auto& [path, bytes] : files) {
        char dir[512];
        // The folder of a path is made before its file; a path without a folder gives an empty dir
        // and needs none.
        olk::SplitPath(path.c_str(), dir, nullptr, nullptr, sizeof dir, 0, 0);
        if (dir[0])
            archive.ForceDir(dir);
        WriteVfsFile(archive, path.c_str(), bytes);
    }
}

}   // namespace

ConfigPackFiles::ConfigPackFiles()
{
    for (const PackTable& table : PACK_TABLES) {
        if (table.fixture)
            files[table.path] = Fixture(table.fixture);
    }
    files["Strategic/Configs/StratGame/Equipment/Equipment.txt"] = EquipmentFile();
    files["Strategic/Configs/StratGame/Equipment/Inventory.txt"] = InventoryFile();
    files["Share/Configs/Tutorial/Tutorial.txt"] = TutorialFile();
}

void ConfigPackFiles::WriteArchive(const char* archiveName) const
{
    WriteFiles(archiveName, files);
}

ConfigPack::~ConfigPack()
{
    // This runs before the members are destroyed, so g_vfs does not outlive the archive it points
    // to. A file system that someone else has set since stays in place.
    if (olk::g_vfs == m_archive.get())
        olk::g_vfs = nullptr;
}

void ConfigPack::Open(const char* patchMask)
{
    files.WriteArchive("GameData.vfs");
    m_archive = std::make_unique<olk::CFatVirtualFileSystem>("GameData.vfs", MODE_READ);
    ASSERT_TRUE(m_archive->IsValid());
    if (patchMask) {
        ASSERT_EQ(m_archive->InitPatchManager(patchMask, false), 0);
    }
    olk::g_vfs = m_archive.get();
}

void ConfigPack::WriteArchive(const char* archiveName, const std::map<std::string, std::string>& files) const
{
    WriteFiles(archiveName, files);
}

}   // namespace configtest
