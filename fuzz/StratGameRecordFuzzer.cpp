// The strategic part of a save game ("strat_game"), which a player can edit: the whole record
// "StratGame" read strictly into a fresh strategic game inside the returning scope, as a load
// reads it, then written again when it loaded.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PlainGlobeFuzzSupport.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const LOG_TYPES = "LOG_EVENT_TYPES\r\nPACKAGE \"LogMessages\"\r\n"
                              "EVENT_TYPE\r\n NAME \"ALL\"\r\n PARENT \"NULL\"\r\nEND_OF_EVENT_TYPE\r\n"
                              "EVENT_TYPE\r\n NAME \"NEW_MISSION\"\r\n PARENT \"ALL\"\r\n MESSAGE \"New ##1\"\r\n"
                              " PARAM \"STRING\"\r\nEND_OF_EVENT_TYPE\r\nEND_OF_LOG_EVENT_TYPES\r\n";

// The archive the strategic game reads its configuration from holds the log's event types only.
void Prepare()
{
    fuzzsupport::GlobalArchive()->ForceDir("Tactical/Configs/Log");
    fuzzsupport::PutArchiveFile(CLogger::DEFAULT_TYPES_FILE, LOG_TYPES);
}

} // namespace

FUZZ_HARNESS_PREPARE(Prepare)

// The game's save, made over an archive of its own outside the seed folder, after the set-up.
static std::string SavedGame(const std::function<void(CStratGame&)>& setUp)
{
    const std::filesystem::path archivePath =
        std::filesystem::temp_directory_path() / ("tessarine-seed-" + std::to_string(::getpid()) + ".vfs");
    std::string text;
    {
        olk::CFatVirtualFileSystem archive(archivePath.string().c_str(),
                                           olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_NO_CHECK);
        archive.ForceDir("Tactical/Configs/Log");
        const int handle = archive.Open(CLogger::DEFAULT_TYPES_FILE, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
        archive.Write(handle, LOG_TYPES, int(std::char_traits<char>::length(LOG_TYPES)));
        archive.Close(handle);
        olk::g_vfs = &archive;
        {
            CStratGame game(nullptr);
            setUp(game);
            MDSTextOutStream writer(false);
            CMDSStream stream(&writer);
            game.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState);
            text.assign(writer.MemoryText(), writer.MemoryTextLength());
        }
        olk::g_vfs = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove(archivePath, ignored);
    return text;
}

static void WriteSeeds()
{
    // A game with a soldier, a log event and a queued message.
    fuzzsupport::WriteFile("stratgame.txt", SavedGame([](CStratGame& game) {
        game.barracks.AddUnit(1, 1, 0);
        game.LogEvent("NEW_MISSION", u"\u03A9x");
        game.QueueDialogMessage(0x400, "ID_CAPTION", olk::CLocString("ID_BODY"), 3, "healing_completed", "pause", 5, 2);
        game.myrmecolArrivalTime = 9000000;
    }));
    // The item tag counter one short of its top: the next move that needs two tags must be refused.
    const int counter = CEquipmentManager::GetItemIdCounter();
    fuzzsupport::WriteFile("stratgame-counter.txt", SavedGame([](CStratGame& game) {
        game.barracks.AddUnit(1, 1, 0);
        CEquipmentManager::SetItemIdCounter(INT_MAX - 1);
    }));
    CEquipmentManager::SetItemIdCounter(counter);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    auto game = std::make_unique<CStratGame>(nullptr);
    TextLoader reader(reinterpret_cast<const char*>(data), size);
    CMDSStream stream(&reader);
    stream.SetStrictReading(true);
    if (game->LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState) == 0) {
        MDSTextOutStream writer(false);
        CMDSStream out(&writer);
        game->LoadSave(lsSave | lsOpen | lsClose, &out, "", lsmState);
    }
    return 0;
}
