// The shell's parts of a save game, which a player can edit: the save description (part "info",
// the SAVE_INFO block with the tables' fingerprint) and the game root's record with the tutorial state (part "zun_game"), each
// read from the input placed in an open archive, inside the returning scope, as a load reads them.
#include "fuzz/FuzzSupport.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/saves/SSaveInfo.h"
#include "game/strat/core/CStratGame.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CVirtualFileSystem.h"

#include <memory>
#include <string>
#include <vector>

FUZZ_HARNESS_START()

namespace {

const char* const TOPIC_NAMES[] = {"Strat Main Welcome", "Strat Equip Level-up", "Tact Main Orders"};

CGameRoot* g_root = nullptr;

// The game root once, over a database whose tutorial list has three topics.
void Prepare()
{
    fuzzsupport::GlobalArchive();   // the archive the database's tables are looked for in
    CGameRoot::SetStratGameFactory(&CStratGame::Create);
    CGameRoot::SetTactGameFactory(&CTactGame::Create);
    g_root = new CGameRoot;
    if (CTutorialList* topics = g_root->GetTutorialList())
        for (const char* name : TOPIC_NAMES) {
            SubTutorial topic;
            topic.name = name;
            topic.AfterLoad(lsmTemplate);
            topics->Topics().push_back(topic);
        }
}

// Each input starts from the configured topics with no state.
void ResetTutorialState()
{
    CTutorialList* topics = g_root->GetTutorialList();
    topics->Topics().resize(std::size(TOPIC_NAMES));
    for (SubTutorial& topic : topics->Topics()) {
        topic.processed = false;
        topic.currentPage = -1;
    }
    topics->ProcessQueue().clear();
}

} // namespace

FUZZ_HARNESS_PREPARE(Prepare)

static void WriteSeeds()
{
    olk::CVirtualFileSystem workingDirectory;
    SSaveInfo info;
    info.name.text = olk::CWString(u"Quick save");
    info.name.EncodeText();
    info.realTime = 1700000000;
    info.gameTime = 77;
    info.fileName = "Quick_save";
    info.saveType = 1;
    info.tablesFingerprint = "00112233445566778899aabbccddeeff";
    MDSTextOutStream infoOut("info.txt", &workingDirectory);
    info.Write(infoOut);

    fuzzsupport::WriteFile("zun_game.txt",
                           "ZUNGame RECORD\r\n  mission INT 3\r\n  PTR 1\r\n"
                           "  tutorialTemplateList Tutorial RECORD\r\n    ListOfTutorial ARRAY 2\r\n"
                           "      SubTutorial RECORD\r\n        processed BOOL TRUE\r\n        currentPage INT 0\r\n"
                           "      END_OF_SubTutorial\r\n      SubTutorial RECORD\r\n        processed BOOL FALSE\r\n"
                           "        currentPage INT -1\r\n      END_OF_SubTutorial\r\n    END_OF_ListOfTutorial\r\n"
                           "    processQueue ARRAY 1\r\n    INT 1\r\n    \"END_OF_processQueue\"\r\n"
                           "    tutorialEnabled BOOL TRUE\r\n    canShowTutorial BOOL FALSE\r\n  END_OF_Tutorial\r\n"
                           "END_OF_ZUNGame\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("info", data, size);
    fuzzsupport::PutArchiveFile("zun_game", data, size);
    olk::CFatVirtualFileSystem* archive = fuzzsupport::GlobalArchive();
    SSaveInfo info;
    info.ReadFromArchive(archive);
    ResetTutorialState();
    g_root->LoadFromArchive(archive, "zun_game", lsmState);
    ResetTutorialState();
    g_root->LoadFromArchive(archive, "zun_game", lsmTemplate | lsmState);
    return 0;
}
