// The player's profile and save files, read as the profile manager reads them at start-up: the
// profile list "Profiles/profilesnfo.txt", a profile's "profilenfo.txt", the save index
// "savenfo.txt", the "info" part of a save archive (a stray one and the quick save) and the bytes of
// a whole archive. The first byte picks the file; the rest is its content. Each input starts from a
// valid profile with one save.
#include "fuzz/FuzzSupport.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/saves/SSaveInfo.h"
#include "libvorrel/core/MDSStream.h"

#include <filesystem>
#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const LIST =
    "#!TXT##\r\nCURRENT_PROFILE 0\r\nPROFILE_INFOS 1\r\n  PROFILE_INFO\r\n    NAME \"QQBuAG4A\"\r\n"
    "    DIR_NAME \"Ann\"\r\n    DIR_NAME_NUMBER 0\r\n    DIFFICULTY 1\r\n    SYSTEM_TIME 100\r\n"
    "    LAST_MODIFIED 200\r\n  END_OF_PROFILE_INFO\r\nEND_OF_PROFILE_INFOS\r\n";

const char* const ANN =
    "PROFILE_INFO\r\n  NAME \"QQBuAG4A\"\r\n  DIR_NAME \"Ann\"\r\n  DIR_NAME_NUMBER 0\r\n"
    "  DIFFICULTY 1\r\n  SYSTEM_TIME 100\r\n  LAST_MODIFIED 200\r\nEND_OF_PROFILE_INFO\r\n";

const char* const PROFILE =
    "PROFILE_INFO\r\n  NAME \"UwB0AHIAYQB5AA==\"\r\n  DIR_NAME \"Stray\"\r\n  DIR_NAME_NUMBER 0\r\n"
    "  DIFFICULTY 2\r\n  SYSTEM_TIME 100\r\n  LAST_MODIFIED 200\r\nEND_OF_PROFILE_INFO\r\n";

const char* const INFO =
    "SAVE_INFO\r\n  NAME \"QgBhAHMAZQAgAE8AbgBlAA==\"\r\n  REAL_TIME 200\r\n  GAME_TIME 7\r\n"
    "  FILENAME \"Base_One\"\r\n  FILENAME_NUMBER 0\r\n  SAVE_TYPE 1\r\n"
    "  CONFIG_MD5 \"00112233445566778899aabbccddeeff\"\r\nEND_OF_SAVE_INFO\r\n";

const char* const INDEX_HEAD = "#!TXT##\r\nSAVE_INFOS 1\r\n";
const char* const INDEX_TAIL = "END_OF_SAVE_INFOS\r\n";

const char* const SAVES = "Profiles/Ann/Saves/";

void WriteArchive(const std::string& path, const std::string& info)
{
    olk::CFatVirtualFileSystem archive(path.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4, 4096, 64);
    const int handle = archive.Open("info", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_COMPRESSED);
    if (handle < 0)
        return;
    archive.Write(handle, info.data(), static_cast<int>(info.size()));
    archive.Close(handle);
}

void LayOut()
{
    std::error_code ignored;
    std::filesystem::remove_all("Profiles", ignored);
    std::filesystem::create_directories(std::string(SAVES));
    std::filesystem::create_directories("Profiles/Stray");
    fuzzsupport::WriteFile("Profiles/profilesnfo.txt", LIST);
    fuzzsupport::WriteFile("Profiles/Ann/profilenfo.txt", ANN);
    fuzzsupport::WriteFile("Profiles/Stray/profilenfo.txt", PROFILE);
    fuzzsupport::WriteFile((std::string(SAVES) + "savenfo.txt").c_str(), std::string(INDEX_HEAD) + INFO + INDEX_TAIL);
    WriteArchive(std::string(SAVES) + "Base_One.vfs", INFO);
}

void Prepare()
{
    fuzzsupport::GlobalArchive();   // where the default option and key-map lists are looked for
}

FUZZ_HARNESS_PREPARE(Prepare)

} // namespace

static void WriteSeeds()
{
    const std::string seeds[] = {LIST, PROFILE, std::string(INDEX_HEAD) + INFO + INDEX_TAIL, INFO, INFO};
    for (int kind = 0; kind < 5; ++kind)
        fuzzsupport::WriteFile(("seed" + std::to_string(kind)).c_str(), std::string(1, char(kind)) + seeds[kind]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    LayOut();
    const std::string saves(SAVES);
    switch (data[0] % 6) {
    case 0: fuzzsupport::WriteFile("Profiles/profilesnfo.txt", text); break;
    case 1: fuzzsupport::WriteFile("Profiles/Stray/profilenfo.txt", text); break;
    case 2: fuzzsupport::WriteFile((saves + "savenfo.txt").c_str(), text); break;
    case 3: WriteArchive(saves + "Found.vfs", text); break;
    case 4: WriteArchive(saves + "quicksave.vfs", text); break;
    default: fuzzsupport::WriteFile((saves + "Found.vfs").c_str(), text); break;
    }
    CProfileManager profiles;
    profiles.Init();
    if (CSaveManager* manager = profiles.GetSaveManager()) {
        manager->QuickSaveExists();
        for (int kind = 0; kind < 5; ++kind)
            manager->SetSortKind(kind);
        manager->SaveIndex();
        // Every listed save is deleted: only archives inside the saves folder may go.
        while (manager->GetSaveCount() > 0)
            manager->DeleteSave(0);
    }
    for (int kind = 0; kind < 5; ++kind)
        profiles.SetSortKind(kind);
    return 0;
}
